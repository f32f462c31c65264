#ifndef PARLIX_HOST_DEMOFILESERVER_H
#define PARLIX_HOST_DEMOFILESERVER_H

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP server on 127.0.0.1 (port chosen by the system) that plays
// the file services for the demo host: the offline upload (ticket, object
// store, completion callback) and the offline download (download point and
// the stored file). Every request gets its answer at once and the
// connection is closed after it. Lives on the thread that creates it.
class DemoFileServer : public QObject
{
    Q_OBJECT
public:
    // Size of the file the download point hands out.
    static constexpr int kStoredFileSize = 64 * 1024;

    explicit DemoFileServer(QObject *parent = nullptr);
    ~DemoFileServer() override;

    bool start();
    QString baseUrl() const;
    // Writes the server-address file that points the plug-in's file
    // services at this server; every other address is copied from base
    // (when it names a file).
    bool writeUrlFile(const QString &path, const QString &base) const;
    int requestCount() const { return m_requestCount; }

private:
    struct Reply
    {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray location;
        QByteArray body;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    Reply replyFor(const QByteArray &path) const;

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QByteArray m_storedFile;
    int m_requestCount = 0;
};

#endif
