// A small HTTP/1.1 server on 127.0.0.1 for the transfer bench, run as a
// process of its own. It plays the file service and the object store:
//
//   POST /point/NAME      302 to /files/NAME?qelAccessKeyId=bench (the
//                         offline download point)
//   GET  /files/NAME      the file NAME of the root folder, with
//                         "Range: bytes=N-" answered by 206 (sendfile)
//   POST /ticket          a multipart upload ticket for /store
//   PUT  /store...        the body is read and dropped; 200 {"Key":"K"}
//   POST /complete        {"objectId":"O"}
//   POST /callback        {"code":0}
//   POST /abort           {}
//
// Usage: loopback_file_server ROOT. Prints "PORT <n>" once it listens and
// serves until it is killed or its standard input closes. One thread per
// connection; connections are kept alive.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Set once by main before a thread starts and only read afterwards, so the connection threads
// share it without a lock.
std::string g_root;

// send() may take just part of the data, so this loops until all is out; false means the
// connection is unusable.
bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; a SIGPIPE would end
        // the whole process, with every other connection.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

bool sendText(int fd, const std::string &text)
{
    return sendAll(fd, text.data(), text.size());
}

// Content-Length is written even for an empty body, since on a kept-alive connection it tells the
// client where the answer ends. Header lines in extra must each end with "\r\n".
bool reply(int fd, int status, const char *reason, const std::string &body, const std::string &extra = {})
{
    return sendText(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extra
                            + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// The name must be given in lower case, as it is sought in a lowered copy; the value is cut from
// the original and keeps its case. A missing header gives an empty string.
std::string headerValue(const std::string &head, const char *name)
{
    std::string lower = head;
    for (char &c : lower)
        c = char(tolower(static_cast<unsigned char>(c)));
    // The leading line break ties the name to the start of a line, so "range" does not match
    // inside "Content-Range:".
    const std::string key = std::string("\r\n") + name + ":";
    const size_t at = lower.find(key);
    if (at == std::string::npos)
        return {};
    size_t start = at + key.size();
    const size_t end = head.find("\r\n", start);
    while (start < end && head[start] == ' ')
        ++start;
    return head.substr(start, end - start);
}

// Reads and drops length body bytes, of which buffered already arrived.
bool dropBody(int fd, std::string &buffered, long long length)
{
    // The buffer may reach past the body into the next request, so at most length bytes go: with
    // length 100 and 30 buffered, 30 are erased and 70 received below.
    const long long have = std::min<long long>(length, (long long)buffered.size());
    buffered.erase(0, size_t(have));
    length -= have;
    // One megabyte per thread, kept off the stack.
    static thread_local char chunk[1 << 20];
    while (length > 0) {
        // Asking for no more than the rest of the body leaves a following request in the socket.
        const ssize_t got = ::recv(fd, chunk, size_t(std::min<long long>(length, sizeof chunk)), 0);
        if (got <= 0)
            return false;
        length -= got;
    }
    return true;
}

bool sendFile(int fd, const std::string &name, const std::string &range)
{
    if (name.find("..") != std::string::npos || name.find('/') != std::string::npos)
        return reply(fd, 404, "Not Found", "no such file");
    const int file = ::open((g_root + "/" + name).c_str(), O_RDONLY);
    if (file < 0)
        return reply(fd, 404, "Not Found", "no such file");
    struct stat info {};
    ::fstat(file, &info);
    const long long size = info.st_size;
    long long from = 0;
    // atoll stops at the dash, so "bytes=400-" gives 400; an end position after the dash is
    // ignored.
    if (range.rfind("bytes=", 0) == 0)
        from = std::atoll(range.c_str() + 6);
    if (from < 0 || from > size)
        from = 0;
    std::string head;
    // For a 1000-byte file and "bytes=400-" this yields 206 with "bytes 400-999/1000" and a
    // Content-Length of 600.
    if (from > 0)
        head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-"
               + std::to_string(size - 1) + "/" + std::to_string(size) + "\r\n";
    else
        head = "HTTP/1.1 200 OK\r\n";
    head += "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(size - from) + "\r\n\r\n";
    bool ok = sendText(fd, head);
    off_t offset = from;
    // sendfile advances offset itself, by at most 16 MiB a call. A file that shrinks meanwhile
    // makes it return 0, which counts as failure because the promised length can't be met.
    while (ok && offset < size) {
        const ssize_t sent = ::sendfile(fd, file, &offset, size_t(std::min<long long>(size - offset, 1 << 24)));
        ok = sent > 0;
    }
    ::close(file);
    return ok;
}

// Owns fd and closes it on each way out. Bytes received beyond one request stay in buffer for the
// next turn of the loop.
void serve(int fd, int port)
{
    std::string buffer;
    char chunk[65536];
    for (;;) {
        size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                ::close(fd);
                return;
            }
            buffer.append(chunk, size_t(got));
        }
        // Keeps the line break of the last header, which headerValue needs to find the value's
        // end; the erase then drops the blank line too.
        const std::string head = buffer.substr(0, headEnd + 2);
        buffer.erase(0, headEnd + 4);
        const std::string method = head.substr(0, head.find(' '));
        const size_t pathStart = head.find(' ') + 1;
        const std::string target = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
        // Routes are matched without the query, so "/store?x=1" is handled as "/store".
        const std::string path = target.substr(0, target.find('?'));
        const long long length = std::atoll(headerValue(head, "content-length").c_str());
        // The body must be gone before the next turn, or its bytes would be parsed as a request
        // line. Without a Content-Length header the length is 0.
        if (!dropBody(fd, buffer, length)) {
            ::close(fd);
            return;
        }
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        bool ok = true;
        if (method == "GET" && path.rfind("/files/", 0) == 0) {
            ok = sendFile(fd, path.substr(7), headerValue(head, "range"));
        } else if (path.rfind("/point/", 0) == 0) {
            ok = reply(fd, 302, "Found", "",
                       "Location: " + base + "/files/" + path.substr(7) + "?qelAccessKeyId=bench&Signature=s\r\n");
        } else if (path == "/ticket") {
            ok = reply(fd, 200, "OK",
                       "{\"code\":0,\"requestId\":\"R1\",\"url\":\"" + base
                           + "/store\",\"authorization\":\"A\",\"date\":\"D\",\"uploadId\":\"U1\","
                             "\"signature\":\"S\",\"expires\":\"E\",\"accessid\":\"K\"}");
        } else if (path == "/store") {
            ok = reply(fd, 200, "OK", "{\"Key\":\"K\"}");
        } else if (path == "/complete") {
            ok = reply(fd, 200, "OK", "{\"objectId\":\"O\"}");
        } else if (path == "/callback") {
            ok = reply(fd, 200, "OK", "{\"code\":0}");
        } else {
            ok = reply(fd, path == "/abort" ? 200 : 404, path == "/abort" ? "OK" : "Not Found", "{}");
        }
        if (!ok) {
            ::close(fd);
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0) {
        std::perror("listen");
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    const int port = ntohs(address.sin_port);
    std::printf("PORT %d\n", port);
    // Standard output to a pipe is buffered, so without the flush the parent would wait for the
    // port in vain.
    std::fflush(stdout);
    // Ends with its parent: a closed standard input stops the server.
    std::thread([]() {
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        // Skips static destructors, which would destroy g_root while connection threads may still
        // be using it.
        std::_Exit(0);
    }).detach();
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::thread(serve, fd, port).detach();
    }
}
