/*
 * Drives CHttpSession and its subclass HttpFileDownload against three local servers and checks
 * what the servers received, what the owner was handed and what was logged. The address file
 * written at the start names two of the servers, and the rules for cookies and redirects depend on
 * whether a host is named there. The cookie jar and the queue of running and waiting sessions are
 * shared by the whole process, so init() empties the jar and cleanup() demands an empty queue: a
 * test has to let go of its sessions before it returns. A reply that arrives with finished()
 * belongs to the test, which deletes it. Where a test claims that nothing more happens, it first
 * makes a round trip to the server and delivers the posted events.
 */
#include "common/CommonData.h"
#include "common/UrlTable.h"
#include "platform/PlatformSettings.h"
#include "transfer/CHttpSession.h"
#include "common/CPassportLoginServer.h"
#include "transfer/CSharedCookieJar.h"
#include "transfer/CTransferUrlPolicy.h"
#include "transfer/HttpFileDownload.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// An upper limit for waits that normally end much sooner. It is half the default session time-out
// of 10000 ms, so a held request does not run into that time-out within one wait.
constexpr int kWaitMs = 5000;

QNetworkRequest formRequest(const QString &url)
{
    // The braces matter: with round brackets this line would declare a function that takes a QUrl,
    // and not a request.
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return request;
}

// Gives the reply of the finished() signal with this index. The count has to be checked first, as
// at() must not be called beyond the end, and the plain pointer is good only until the reply is
// deleted.
QNetworkReply *replyOf(const QSignalSpy &spy, int index = 0)
{
    return spy.at(index).at(0).value<QNetworkReply *>();
}

} // namespace

class TestHttpSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void poolHandsOutRoundRobin();
    void poolEndsWithItsThread();
    void setTimeoutIgnoresNonPositive_data();
    void setTimeoutIgnoresNonPositive();
    void emptyPassportPutsNoCookie();
    void postCarriesBodyAndPassportCookies();
    void getIsNeverQueuedAndSendsNoBody();
    void replyCookiesReachPassport_data();
    void replyCookiesReachPassport();
    void expiredLoginFlag_data();
    void expiredLoginFlag();
    void timeoutHandsOverUnfinishedReply();
    void cutReplyIsHandedOver();
    void redirects_data();
    void redirects();
    void redirectToSameUrlCarriesKeptRawHeaders();
    void redirectChainIsBounded();
    void redirectHostRules_data();
    void redirectHostRules();
    void redirectPolicy_data();
    void redirectPolicy();
    void statusLogLines();
    void logsShowNoQuery();
    void sslErrorsAreLogged();
    void newRequestDropsOldReply();
    void queueLimitsRunningSessions();
    void queueFreesPlaceOnTimeoutAndDelete();
    void queueOffAlwaysSends();
    void workerThreadSessionSharesCookiesAndQueue();

private:
    // Comes back with a session that is either running or waiting, depending on how many places
    // are taken at the moment of the call.
    std::unique_ptr<CHttpSession> queuedSession(const QByteArray &path);

    QTemporaryDir m_settingsDir;
    TestHttpServer m_server;
    TestHttpServer m_service; // another host named by the address settings
    TestHttpServer m_foreign; // a host the settings do not name
    // Made anew by init(), so every test starts with an empty log, while m_settingsDir keeps the
    // settings for the whole run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<CPassportLoginServer> m_passport;
};

void TestHttpSession::initTestCase()
{
    // Makes the standard locations point to test folders, so the run does not touch the user's own
    // settings and data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    // The servers have to run before the address file is written, since their addresses go into
    // it.
    QVERIFY(m_server.start());
    QVERIFY(m_service.start());
    QVERIFY(m_foreign.start());
    PlatformSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("IM.ini")));
    const QString urlFile = m_settingsDir.filePath(QStringLiteral("allurl.ini"));
    QFile file(urlFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The path counts as well as the host: the passport cookies are later expected on a request to
    // /ids/upload and not on one to /center/upload of the same server.
    file.write("[Passport]\ninternalpassporturl=\"" + m_server.url(QStringLiteral("/ids/login")).toLatin1() + "\"\n");
    // This line is what makes m_service a known host for the redirect rules. m_foreign is left out
    // of the file on purpose.
    file.write("[ImFile]\nuploadFileUrl=\"" + m_service.url(QStringLiteral("/im/upload")).toLatin1() + "\"\n");
    // The file is closed first so that its text has left the buffer when the address table reads
    // it.
    file.close();
    UrlTable::instance()->reopen(urlFile);
}

void TestHttpSession::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_context = std::make_unique<TestContext>(m_dir->filePath(QStringLiteral("log.txt")));
    m_passport = std::make_unique<CPassportLoginServer>();
    // The context holds only a plain pointer. The passport object stays owned by this class and
    // has to outlive the context's use of it.
    m_context->data()->setPassportLoginServer(m_passport.get());
    // The jar lives as long as the process. A cookie left by an earlier test would go out with the
    // requests of this one and spoil the comparisons of the Cookie header.
    CHttpSession::sharedCookieJar()->clear();
    for (TestHttpServer *server : {&m_server, &m_service, &m_foreign}) {
        server->clearRequests();
        server->clearReplies();
    }
}

void TestHttpSession::cleanup()
{
    m_server.releaseHeld();
    // The sessions of a test are local to it and gone by now, so a count above 0 means that a
    // place in the queue was not given back. It would also take a place away from the tests that
    // follow.
    QCOMPARE(CHttpSession::runningCount(), 0);
    QCOMPARE(CHttpSession::waitingCount(), 0);
    // The context goes before the passport object, because it still holds the pointer given to it
    // in init().
    m_context.reset();
    m_passport.reset();
}

std::unique_ptr<CHttpSession> TestHttpSession::queuedSession(const QByteArray &path)
{
    auto session = std::make_unique<CHttpSession>();
    // Has to come before post(), which is where the session either takes a running place or goes
    // to the waiting list.
    session->setQueueEnabled(true);
    session->post(formRequest(m_server.url(QString::fromLatin1(path))), QStringLiteral("n=1"));
    return session;
}

void TestHttpSession::poolHandsOutRoundRobin()
{
    // A thread of its own starts with a fresh pool.
    QList<int> positions;
    // Written by the thread and read here only after wait() has returned, so these plain locals
    // need no lock.
    bool sharedJar = true;
    std::unique_ptr<QThread> thread(QThread::create([&]() {
        QList<QNetworkAccessManager *> handedOut;
        for (int i = 0; i < 6; ++i)
            handedOut << CHttpSession::getNetworkAccessManager();
        // Asked for inside the thread, because the pool belongs to the thread that calls.
        const QList<QNetworkAccessManager *> pool = CHttpSession::pooledManagers();
        for (QNetworkAccessManager *manager : handedOut)
            positions << pool.indexOf(manager);
        for (QNetworkAccessManager *manager : pool)
            sharedJar = sharedJar && manager->cookieJar() == CHttpSession::sharedCookieJar();
        sharedJar = sharedJar && pool.size() == CHttpSession::kPoolSize;
    }));
    thread->start();
    QVERIFY(thread->wait(kWaitMs));
    // Six calls on a pool of five: the first one gives the manager at index 1, the fifth wraps
    // round to 0 and the sixth is back at 1.
    QCOMPARE(positions, (QList<int>{1, 2, 3, 4, 0, 1}));
    QVERIFY(sharedJar);
}

void TestHttpSession::poolEndsWithItsThread()
{
    // A QPointer turns null when its object is destroyed, so it shows that the managers went with
    // the thread that had made them.
    QPointer<QNetworkAccessManager> manager;
    std::unique_ptr<QThread> thread(QThread::create([&]() { manager = CHttpSession::getNetworkAccessManager(); }));
    thread->start();
    QVERIFY(thread->wait(kWaitMs));
    QVERIFY(manager.isNull());
    QVERIFY(CHttpSession::sharedCookieJar() != nullptr); // the jar stays for the process
}

void TestHttpSession::setTimeoutIgnoresNonPositive_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero") << 0 << CHttpSession::kDefaultTimeoutMs;
    QTest::newRow("negative") << -5 << CHttpSession::kDefaultTimeoutMs;
    QTest::newRow("positive") << 250 << 250;
}

void TestHttpSession::setTimeoutIgnoresNonPositive()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    CHttpSession session;
    // The number is written out here, while the rows use kDefaultTimeoutMs, so a change of the
    // constant shows up as a failure.
    QCOMPARE(session.timeout(), 10000);
    session.setTimeout(value);
    QCOMPARE(session.timeout(), expected);
}

void TestHttpSession::emptyPassportPutsNoCookie()
{
    m_server.setReply("/ids/upload", TestHttpReply::ok("done"));
    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    session.post(formRequest(m_server.url(QStringLiteral("/ids/upload"))), QStringLiteral("a=1"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    // The passport holds no values in this test. It must then put nothing into the jar at all,
    // rather than cookies with empty values, even for an address under the passport path.
    QVERIFY(CHttpSession::sharedCookieJar()->storedCookies().isEmpty());
    QCOMPARE(m_server.lastRequest().header("Cookie"), QByteArray());
    replyOf(finished)->deleteLater();
}

void TestHttpSession::postCarriesBodyAndPassportCookies()
{
    m_passport->setAuthId(QStringLiteral("auth-1"));
    m_passport->setTGC(QStringLiteral("tgc-1"));
    m_passport->setIdsR(QStringLiteral("ids-1"));
    m_server.setReply("/ids/upload", TestHttpReply::ok("done"));
    m_server.setReply("/center/upload", TestHttpReply::ok("other"));

    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    // The return value 0 is that of a request sent at once. The character in the body lies outside
    // ASCII to show how the text is encoded.
    QCOMPARE(session.post(formRequest(m_server.url(QStringLiteral("/ids/upload"))), QStringLiteral("name=\u4e2d&b=2")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QNetworkReply *reply = replyOf(finished);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->readAll(), QByteArray("done"));
    reply->deleteLater();

    const TestHttpRequest request = m_server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    // The body goes out as plain UTF-8 without percent encoding, so the one character arrives as
    // three bytes.
    QCOMPARE(request.body, QStringLiteral("name=\u4e2d&b=2").toUtf8());
    const QByteArray cookie = request.header("Cookie");
    // Each cookie is looked for on its own, since their order in the header is left open.
    QVERIFY2(cookie.contains("imAuthId=auth-1") && cookie.contains("IMTGC=tgc-1") && cookie.contains("im_ids_r_me=ids-1"),
             cookie.constData());

    // The cookies belong to the passport address: a path outside it gets none.
    session.post(formRequest(m_server.url(QStringLiteral("/center/upload"))), QString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kWaitMs);
    QCOMPARE(m_server.lastRequest().header("Cookie"), QByteArray());
    replyOf(finished, 1)->deleteLater();
}

void TestHttpSession::getIsNeverQueuedAndSendsNoBody()
{
    m_server.setReply("/file", TestHttpReply::ok("content"));
    CHttpSession session;
    session.setQueueEnabled(true);
    QSignalSpy finished(&session, &CHttpSession::finished);
    QCOMPARE(session.get(QNetworkRequest(QUrl(m_server.url(QStringLiteral("/file"))))), 0);
    // The queue is switched on for this session, yet a GET takes none of its places: it is sent
    // directly and does not count towards the limit.
    QVERIFY(!session.isInRunningList());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QCOMPARE(m_server.lastRequest().method, QByteArray("GET"));
    QCOMPARE(replyOf(finished)->readAll(), QByteArray("content"));
    replyOf(finished)->deleteLater();
}

void TestHttpSession::replyCookiesReachPassport_data()
{
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<QString>("authId");
    QTest::addColumn<QString>("tgc");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<bool>("foreign"); // a host the settings do not name answers
    // The passport starts out with held-auth and held-tgc and without an ids value. A row names
    // what it holds after the reply, so a column that still shows the held value means that the
    // cookie was not taken over.
    QTest::newRow("auth id") << QByteArray("imAuthId=new-auth; Path=/") << "new-auth" << "held-tgc" << "" << false;
    QTest::newRow("tgc") << QByteArray("IMTGC=new-tgc; Path=/") << "held-auth" << "new-tgc" << "" << false;
    QTest::newRow("ids") << QByteArray("im_ids_r_me=new-ids; Path=/") << "held-auth" << "held-tgc" << "new-ids" << false;
    QTest::newRow("empty value kept out") << QByteArray("imAuthId=; Path=/") << "held-auth" << "held-tgc" << "" << false;
    QTest::newRow("name case counts") << QByteArray("IMAUTHID=x; Path=/") << "held-auth" << "held-tgc" << "" << false;
    QTest::newRow("other cookie") << QByteArray("JSESSIONID=x; Path=/") << "held-auth" << "held-tgc" << "" << false;
    QTest::newRow("foreign auth id") << QByteArray("imAuthId=evil; Path=/") << "held-auth" << "held-tgc" << "" << true;
    QTest::newRow("foreign tgc") << QByteArray("IMTGC=evil; Path=/") << "held-auth" << "held-tgc" << "" << true;
}

void TestHttpSession::replyCookiesReachPassport()
{
    QFETCH(QByteArray, setCookie);
    QFETCH(QString, authId);
    QFETCH(QString, tgc);
    QFETCH(QString, ids);
    QFETCH(bool, foreign);
    m_passport->setAuthId(QStringLiteral("held-auth"));
    m_passport->setTGC(QStringLiteral("held-tgc"));
    TestHttpReply reply = TestHttpReply::ok();
    reply.header("Set-Cookie", setCookie);
    TestHttpServer &server = foreign ? m_foreign : m_server;
    // The same path and cookie are used on both servers, so the host that answers is the only
    // difference between the foreign rows and the others.
    server.enqueueReply("/center/login", reply);

    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    session.post(formRequest(server.url(QStringLiteral("/center/login"))), QString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    replyOf(finished)->deleteLater();
    QCOMPARE(m_passport->getAuthId(), authId);
    QCOMPARE(m_passport->getTGC(), tgc);
    QCOMPARE(m_passport->getIdsR(), ids);
}

void TestHttpSession::expiredLoginFlag_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expired");
    QTest::newRow("true") << QByteArray("true") << true;
    // Only the exact text "true" marks the login as expired; the comparison heeds case.
    QTest::newRow("other case") << QByteArray("TRUE") << false;
    QTest::newRow("false") << QByteArray("false") << false;
}

void TestHttpSession::expiredLoginFlag()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, expired);
    TestHttpReply reply = TestHttpReply::ok("x");
    reply.header("passport.login.flag", value);
    // This cookie shows whether the session still read the reply: an expired login must leave the
    // passport empty, any other flag value must let "late" through.
    reply.header("Set-Cookie", "imAuthId=late; Path=/");
    m_server.setReply("/center/expiring", reply);
    m_server.setReply("/center/next", TestHttpReply::ok());

    auto session = std::make_unique<CHttpSession>();
    session->setQueueEnabled(true);
    QSignalSpy finished(session.get(), &CHttpSession::finished);
    QSignalSpy overdue(m_passport.get(), &CPassportLoginServer::signal_UserOverdue);
    QSignalSpy loginExpired(session.get(), &CHttpSession::loginExpired);
    session->post(formRequest(m_server.url(QStringLiteral("/center/expiring"))), QString());
    // An expired login is not reported through finished(). The passport's signal and
    // loginExpired() take its place, so an owner that waits for finished() alone would not notice
    // the end of its request.
    if (expired) {
        QTRY_COMPARE_WITH_TIMEOUT(overdue.count(), 1, kWaitMs);
        // The round trip and the delivery give a wrong finished() the chance to arrive before its
        // count is compared with 0.
        QVERIFY(m_server.roundTrip(kWaitMs));
        PostedEvents::deliver();
        QCOMPARE(finished.count(), 0);
        QCOMPARE(loginExpired.count(), 1); // the owner still learns of it
        QCOMPARE(m_passport->getAuthId(), QString()); // no cookie capture
        QVERIFY(!session->isInRunningList());         // the place is given back
        QVERIFY(m_context->logText().contains(QStringLiteral("HttpSession::replyFinished cookie expires, url is ")
                                   + m_server.url(QStringLiteral("/center/expiring"))));
        // The session still serves the next request.
        session->post(formRequest(m_server.url(QStringLiteral("/center/next"))), QString());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
        QCOMPARE(overdue.count(), 0);
        QCOMPARE(m_passport->getAuthId(), QStringLiteral("late"));
    }
    replyOf(finished)->deleteLater();
}

void TestHttpSession::timeoutHandsOverUnfinishedReply()
{
    m_server.setReply("/center/slow", TestHttpReply::held());
    CHttpSession session;
    session.setTimeout(200);
    QSignalSpy finished(&session, &CHttpSession::finished);
    // What the owner sees while it handles the reply.
    bool finishedWhenHanded = true;
    QVariant statusWhenHanded;
    // This runs while the signal is being emitted and notes the state at that moment. By the time
    // the test goes on, the session has already ended the reply, and neither value could be seen
    // any more.
    connect(&session, &CHttpSession::finished, this, [&](QNetworkReply *reply) {
        finishedWhenHanded = reply->isFinished();
        statusWhenHanded = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    });
    QElapsedTimer clock;
    clock.start();
    session.post(formRequest(m_server.url(QStringLiteral("/center/slow"))), QString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    // The time-out is 200 ms. The lower limit of 150 leaves room for a timer that fires a little
    // early and still shows that the session did wait.
    QVERIFY(clock.elapsed() >= 150);
    QNetworkReply *reply = replyOf(finished);
    QVERIFY(!finishedWhenHanded);
    QCOMPARE(statusWhenHanded, QVariant());
    // Then the session ends it: nothing more is read, the connection closes.
    QVERIFY(reply->isFinished());
    // The session cancels the reply after finished() has returned, so an owner that wants
    // something from the unfinished reply has to take it inside its slot.
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    // The server numbers its connections by request, so the last request has the index count - 1.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.connectionClosed(m_server.requestCount() - 1), kWaitMs);
    // A late answer reaches nobody through the session.
    m_server.releaseHeld();
    QVERIFY(m_server.roundTrip(kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(finished.count(), 1);
    reply->deleteLater();
    QVERIFY(m_context->logText().contains(QLatin1String("CHttpSession::slot_timeout(),ERROR,no reply after 200 ms")));
}

void TestHttpSession::cutReplyIsHandedOver()
{
    TestHttpReply cut = TestHttpReply::ok(QByteArray(1000, 'x'));
    // The connection ends long before the 1000 bytes of the body are through. The owner gets the
    // reply all the same and has to look at its error to know that it is incomplete.
    cut.cutAfter = 10;
    m_server.enqueueReply("/center/cut", cut);
    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    session.post(formRequest(m_server.url(QStringLiteral("/center/cut"))), QString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QNetworkReply *reply = replyOf(finished);
    QVERIFY(reply->isFinished());
    QVERIFY(reply->error() != QNetworkReply::NoError);
    reply->deleteLater();
}

void TestHttpSession::redirects_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("isGet");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");   // "@" stands for the server's base address
    QTest::addColumn<QByteArray>("secondPath"); // empty when not followed
    QTest::addColumn<int>("finalStatus");
    // The query is left out when two addresses are compared. /center/a?ticket=1 therefore counts
    // as the address just asked for, and the kept request is sent again with its own headers.
    QTest::newRow("302 same url with query re-sends")
        << false << false << 302 << QByteArray("@/center/a?ticket=1") << QByteArray("/center/a") << 200;
    QTest::newRow("302 other url posts there")
        << false << false << 302 << QByteArray("@/center/b") << QByteArray("/center/b") << 200;
    QTest::newRow("301 other url") << false << false << 301 << QByteArray("@/center/b") << QByteArray("/center/b") << 200;
    QTest::newRow("relative location") << false << false << 302 << QByteArray("/center/b") << QByteArray("/center/b") << 200;
    QTest::newRow("get stays get") << false << true << 302 << QByteArray("@/center/b") << QByteArray("/center/b") << 200;
    // Of the redirects in this table only 301 and 302 are followed. The 303 reaches the owner as
    // it is, with its status.
    QTest::newRow("303 not followed") << false << false << 303 << QByteArray("@/center/b") << QByteArray() << 303;
    QTest::newRow("download follows plain address")
        << true << true << 302 << QByteArray("@/center/b") << QByteArray("/center/b") << 200;
    // A download session does not follow an address that carries an access key in its query. The
    // owner gets the 302 and can deal with the signed address itself. The next row shows the same
    // for the other name of the key.
    QTest::newRow("download leaves storage address")
        << true << true << 302 << QByteArray("@/bucket/f?qelAccessKeyId=K&sig=S") << QByteArray() << 302;
    QTest::newRow("download leaves vexor address")
        << true << true << 302 << QByteArray("@/bucket/f?VEXORAccessKeyId=K") << QByteArray() << 302;
}

void TestHttpSession::redirects()
{
    QFETCH(bool, download);
    QFETCH(bool, isGet);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, secondPath);
    QFETCH(int, finalStatus);
    location.replace('@', m_server.baseUrl().toLatin1());
    // The replies for one path are used up in order: the first request to /center/a gets the
    // redirect, a second one gets "again". A session that re-sends therefore ends with 200 and
    // does not go round in circles.
    m_server.enqueueReply("/center/a", TestHttpReply::redirect(status, location));
    m_server.enqueueReply("/center/a", TestHttpReply::ok("again"));
    m_server.enqueueReply("/center/b", TestHttpReply::ok("there"));

    // Held by its base type, so both kinds of session run through the same steps; the virtual
    // destructor of QObject makes the deletion through it correct.
    std::unique_ptr<CHttpSession> session(download ? new HttpFileDownload : new CHttpSession);
    QSignalSpy finished(session.get(), &CHttpSession::finished);
    QNetworkRequest request = formRequest(m_server.url(QStringLiteral("/center/a")));
    // A mark that tells the two ways of following apart. A re-send of the kept request carries it,
    // while a request newly built for another address does not.
    request.setRawHeader("X-Mark", "1");
    if (isGet)
        session->get(request);
    else
        session->post(request, QStringLiteral("k=v"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    // Another request or a second finished() would have arrived after this, so the counts below
    // are final.
    QVERIFY(m_server.roundTrip(kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(finished.count(), 1);
    QNetworkReply *reply = replyOf(finished);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), finalStatus);
    reply->deleteLater();

    const QList<TestHttpRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), secondPath.isEmpty() ? 1 : 2);
    if (secondPath.isEmpty())
        return;
    const TestHttpRequest &second = requests.at(1);
    QCOMPARE(second.path, secondPath);
    QCOMPARE(second.method, isGet ? QByteArray("GET") : QByteArray("POST"));
    QCOMPARE(second.body, isGet ? QByteArray() : QByteArray("k=v"));
    if (!isGet)
        QCOMPARE(second.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // Only a re-send of the kept request carries its own headers.
    QCOMPARE(second.header("X-Mark"), secondPath == "/center/a" ? QByteArray("1") : QByteArray());
}

void TestHttpSession::redirectToSameUrlCarriesKeptRawHeaders()
{
    const QByteArray target = m_server.url(QStringLiteral("/center/a")).toLatin1();
    m_server.enqueueReply("/center/a", TestHttpReply::redirect(302, target + "?again=1"));
    m_server.enqueueReply("/center/a", TestHttpReply::ok());
    m_server.enqueueReply("/center/c", TestHttpReply::redirect(302, m_server.url(QStringLiteral("/center/b")).toLatin1()));
    m_server.enqueueReply("/center/b", TestHttpReply::ok());

    // Handed over by address, so the map is kept alive here until both requests have ended.
    const QMap<QByteArray, QByteArray> raw{{"X-Extra", "yes"}, {"X-Other", "2"}};
    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    session.postWithRedirectRaw(formRequest(QString::fromLatin1(target)), QStringLiteral("p=1"), &raw);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QList<TestHttpRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 2);
    // The extra headers are meant for the re-send alone: the first request goes out without them,
    // the one after the redirect to the same address has them.
    QCOMPARE(requests.at(0).header("X-Extra"), QByteArray()); // not on the first request
    QCOMPARE(requests.at(1).header("X-Extra"), QByteArray("yes"));
    QCOMPARE(requests.at(1).header("X-Other"), QByteArray("2"));
    QCOMPARE(requests.at(1).body, QByteArray("p=1"));
    replyOf(finished)->deleteLater();

    // A redirect to another address carries none of them.
    session.postWithRedirectRaw(formRequest(m_server.url(QStringLiteral("/center/c"))), QStringLiteral("p=2"), &raw);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kWaitMs);
    requests = m_server.requests();
    // The list goes on growing over both posts, two requests for each, so the follow-up of the
    // second post has index 3.
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests.at(3).path, QByteArray("/center/b"));
    QCOMPARE(requests.at(3).header("X-Extra"), QByteArray());
    replyOf(finished, 1)->deleteLater();
}

void TestHttpSession::redirectChainIsBounded()
{
    // The two paths point at each other, and setReply() answers as often as it is asked, so only
    // the session's own limit ends the chain.
    m_server.setReply("/center/loop", TestHttpReply::redirect(302, m_server.url(QStringLiteral("/center/loop2")).toLatin1()));
    m_server.setReply("/center/loop2", TestHttpReply::redirect(302, m_server.url(QStringLiteral("/center/loop")).toLatin1()));
    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    session.post(formRequest(m_server.url(QStringLiteral("/center/loop"))), QString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    // The first request and the followed ones together. The redirect that goes beyond the limit is
    // not followed, and the owner gets it with its 302.
    QCOMPARE(m_server.requestCount(), CHttpSession::kMaxFollowedRedirects + 1);
    QCOMPARE(replyOf(finished)->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
    replyOf(finished)->deleteLater();
}

void TestHttpSession::redirectHostRules_data()
{
    QTest::addColumn<QByteArray>("location"); // "@" this host, "&" the service host, "%" the foreign host
    QTest::addColumn<int>("followedTo");      // 0 none, 1 this host, 2 the service host
    QTest::addColumn<bool>("withBody");
    QTest::newRow("same host keeps the form") << QByteArray("@/center/b") << 1 << true;
    // The form may hold a login, so its body stays with the host it was meant for. A service host
    // named in the address file is still followed to, but with a GET and no body.
    QTest::newRow("service host gets no form") << QByteArray("&/center/b") << 2 << false;
    QTest::newRow("foreign host refused") << QByteArray("%/center/b") << 0 << false;
    QTest::newRow("local file refused") << QByteArray("file:///etc/passwd") << 0 << false;
    QTest::newRow("ftp refused") << QByteArray("ftp://127.0.0.1/center/b") << 0 << false;
}

void TestHttpSession::redirectHostRules()
{
    QFETCH(QByteArray, location);
    QFETCH(int, followedTo);
    QFETCH(bool, withBody);
    // Every occurrence of a mark is replaced, so a location in these rows cannot contain an
    // ordinary @, & or %.
    location.replace('@', m_server.baseUrl().toLatin1());
    location.replace('&', m_service.baseUrl().toLatin1());
    location.replace('%', m_foreign.baseUrl().toLatin1());
    m_server.enqueueReply("/center/a", TestHttpReply::redirect(302, location));
    // All three servers would answer here, so a redirect that was followed wrongly shows in the
    // request counts and in a status of 200.
    for (TestHttpServer *server : {&m_server, &m_service, &m_foreign})
        server->setReply("/center/b", TestHttpReply::ok("there"));

    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    session.post(formRequest(m_server.url(QStringLiteral("/center/a"))), QStringLiteral("user=alice&pwd=secret"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QNetworkReply *reply = replyOf(finished);
    // A refused redirect reaches the owner as an unfollowed one.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), followedTo ? 200 : 302);
    reply->deleteLater();
    QCOMPARE(m_foreign.requestCount(), 0);
    // Two requests where the redirect stays on this server, the first one and the follow-up. In
    // the other rows only the first one comes here.
    QCOMPARE(m_server.requestCount(), followedTo == 1 ? 2 : 1);
    QCOMPARE(m_service.requestCount(), followedTo == 2 ? 1 : 0);
    if (!followedTo)
        return;
    const TestHttpRequest second = followedTo == 1 ? m_server.lastRequest() : m_service.lastRequest();
    QCOMPARE(second.method, withBody ? QByteArray("POST") : QByteArray("GET"));
    QCOMPARE(second.body, withBody ? QByteArray("user=alice&pwd=secret") : QByteArray());
}

void TestHttpSession::redirectPolicy_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("schemeOk");
    // Going from https to http would give up the encryption and is refused, while the next row
    // shows that the step up is allowed.
    QTest::newRow("https to http") << "https://a.example/x" << "http://a.example/y" << false;
    QTest::newRow("http to https") << "http://a.example/x" << "https://a.example/y" << true;
    QTest::newRow("https to https") << "https://a.example/x" << "https://b.example/y" << true;
    QTest::newRow("to file") << "https://a.example/x" << "file:///etc/passwd" << false;
    QTest::newRow("to javascript") << "http://a.example/x" << "javascript:alert(1)" << false;
    QTest::newRow("no host") << "http://a.example/x" << "http:/y" << false;
}

void TestHttpSession::redirectPolicy()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, schemeOk);
    // The policy functions answer with the reason for a refusal, so an empty text means that the
    // redirect may be followed.
    QCOMPARE(CTransferUrlPolicy::schemeRefusal(QUrl(from), QUrl(to)).isEmpty(), schemeOk);
    // Neither example host is a service host: only the same host passes.
    const bool sameHost = CTransferUrlPolicy::isSameHost(QUrl(from), QUrl(to));
    QCOMPARE(CTransferUrlPolicy::serviceRedirectRefusal(QUrl(from), QUrl(to)).isEmpty(), schemeOk && sameHost);
}

void TestHttpSession::statusLogLines()
{
    // The access key in the location keeps the download session from following, so the logged
    // status is that of the redirect itself and no second request mixes its lines into the log.
    m_server.enqueueReply("/center/moved", TestHttpReply::redirect(301, m_server.url(QStringLiteral("/bucket/x?qelAccessKeyId=1")).toLatin1()));
    m_server.enqueueReply("/center/found", TestHttpReply::redirect(302, m_server.url(QStringLiteral("/bucket/y?qelAccessKeyId=1")).toLatin1()));
    HttpFileDownload download;
    QSignalSpy finished(&download, &CHttpSession::finished);
    download.get(QNetworkRequest(QUrl(m_server.url(QStringLiteral("/center/moved")))));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    download.get(QNetworkRequest(QUrl(m_server.url(QStringLiteral("/center/found")))));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kWaitMs);
    replyOf(finished, 0)->deleteLater();
    replyOf(finished, 1)->deleteLater();
    const QString log = m_context->logText();
    QVERIFY(log.contains(QStringLiteral("HttpSession::replyFinished status 301, ") + m_server.url(QStringLiteral("/center/moved"))));
    // A 301 gets a status line of its own in the log and a 302 does not, as it is an ordinary step
    // on the way to a file.
    QVERIFY(!log.contains(QStringLiteral("HttpSession::replyFinished status 302")));
    QVERIFY(log.contains(QStringLiteral("CHttpSession::get().url=") + m_server.url(QStringLiteral("/center/found"))));
}

void TestHttpSession::logsShowNoQuery()
{
    // One key stands in the query of the request and another in that of the redirect target, so
    // both places that log an address are covered. The path stays readable in the log, only the
    // query is dropped.
    m_server.enqueueReply("/bucket/obj", TestHttpReply::redirect(302, m_server.url(QStringLiteral("/bucket/obj2?Signature=SIGSECRET")).toLatin1()));
    m_server.enqueueReply("/bucket/obj2", TestHttpReply::ok());
    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    session.post(formRequest(m_server.url(QStringLiteral("/bucket/obj?qelAccessKeyId=KEYSECRET"))), QString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    replyOf(finished)->deleteLater();
    const QString log = m_context->logText();
    QVERIFY(log.contains(QStringLiteral("CHttpSession::post().url=") + m_server.url(QStringLiteral("/bucket/obj"))));
    QVERIFY(log.contains(QStringLiteral("HttpSession::replyFinished redirect url ") + m_server.url(QStringLiteral("/bucket/obj2"))));
    QVERIFY(!log.contains(QLatin1String("KEYSECRET")));
    QVERIFY(!log.contains(QLatin1String("SIGSECRET")));
}

void TestHttpSession::sslErrorsAreLogged()
{
    CHttpSession session;
    // The slot is called directly with made-up errors, so no encrypted connection is needed. Each
    // error of the list gets its own line, hence the count of 2.
    session.slot_sslErrors({QSslError(QSslError::CertificateExpired), QSslError(QSslError::HostNameMismatch)});
    const QString log = m_context->logText();
    QCOMPARE(log.count(QLatin1String("ssl error=")), 2);
    QVERIFY(log.contains(QStringLiteral("ssl error=") + QSslError(QSslError::CertificateExpired).errorString()));
}

void TestHttpSession::newRequestDropsOldReply()
{
    m_server.setReply("/center/held", TestHttpReply::held());
    m_server.setReply("/center/quick", TestHttpReply::ok("quick"));
    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    session.post(formRequest(m_server.url(QStringLiteral("/center/held"))), QString());
    // Waits until the server has the first request in hand. Only then does the second post really
    // replace one that is under way.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    session.post(formRequest(m_server.url(QStringLiteral("/center/quick"))), QString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    m_server.releaseHeld();
    QVERIFY(m_server.roundTrip(kWaitMs));
    PostedEvents::deliver();
    // The first reply was released after the second had ended. It must not reach the owner any
    // more, because a session reports only on its latest request.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(replyOf(finished)->readAll(), QByteArray("quick"));
    replyOf(finished)->deleteLater();
}

void TestHttpSession::queueLimitsRunningSessions()
{
    m_server.setReply("/center/held", TestHttpReply::held());
    TestHttpReply slow = TestHttpReply::ok("slow");
    // The delay keeps this session's place taken while the two waiting ones are lined up below.
    slow.delayMs = 200;
    m_server.setReply("/center/slow", slow);

    std::vector<std::unique_ptr<CHttpSession>> running;
    // Two less than the limit: 18 held sessions, the slow one and the one to be aborted together
    // take the 20 places.
    for (int i = 0; i < CHttpSession::maxRunningCount() - 2; ++i)
        running.push_back(queuedSession("/center/held"));
    auto slowSession = queuedSession("/center/slow");
    auto abortedSession = queuedSession("/center/held");
    QCOMPARE(CHttpSession::runningCount(), 20);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 20, kWaitMs);

    auto first = queuedSession("/center/held");
    auto second = queuedSession("/center/held");
    QVERIFY(first->isInWaitingList() && second->isInWaitingList());
    QCOMPARE(CHttpSession::waitingCount(), 2);
    QVERIFY(m_server.roundTrip(kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(m_server.requestCount(), 20); // nothing sent for the waiting ones

    // A finished session gives its place to the oldest waiting one.
    QSignalSpy slowFinished(slowSession.get(), &CHttpSession::finished);
    QTRY_COMPARE_WITH_TIMEOUT(slowFinished.count(), 1, kWaitMs);
    replyOf(slowFinished)->deleteLater();
    // The places are given out in order of arrival: the first of the two waiting sessions moves up
    // and the second goes on waiting until the next place is free.
    QVERIFY(first->isInRunningList());
    QVERIFY(second->isInWaitingList());
    // The 20 from before and the one of the session that moved up, so the request is really sent
    // when the place is handed over.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 21, kWaitMs);

    // An aborted one too; its owner gets the aborted reply.
    QSignalSpy abortedFinished(abortedSession.get(), &CHttpSession::finished);
    // An abort is reported like any other end, so the owner needs no separate path for it: it gets
    // finished() with a cancelled reply, which it has to delete as usual.
    abortedSession->abort();
    QTRY_COMPARE_WITH_TIMEOUT(abortedFinished.count(), 1, kWaitMs);
    QCOMPARE(replyOf(abortedFinished)->error(), QNetworkReply::OperationCanceledError);
    replyOf(abortedFinished)->deleteLater();
    QVERIFY(second->isInRunningList());
    QCOMPARE(CHttpSession::runningCount(), 20);
    QCOMPARE(CHttpSession::waitingCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 22, kWaitMs);

    // Aborting an idle session frees nothing twice.
    abortedSession->abort();
    QCOMPARE(CHttpSession::runningCount(), 20);

    // Released by hand and not left to the end of the scope, so that the count of 0 can be checked
    // while still inside the test.
    running.clear();
    first.reset();
    second.reset();
    slowSession.reset();
    abortedSession.reset();
    QCOMPARE(CHttpSession::runningCount(), 0);
}

void TestHttpSession::queueFreesPlaceOnTimeoutAndDelete()
{
    m_server.setReply("/center/held", TestHttpReply::held());

    std::vector<std::unique_ptr<CHttpSession>> running;
    // 19 held sessions and the timed one fill the 20 places, so the two that follow have to wait.
    for (int i = 0; i < CHttpSession::maxRunningCount() - 1; ++i)
        running.push_back(queuedSession("/center/held"));
    auto timing = std::make_unique<CHttpSession>();
    timing->setQueueEnabled(true);
    timing->setTimeout(150);
    QSignalSpy timedOut(timing.get(), &CHttpSession::finished);
    timing->post(formRequest(m_server.url(QStringLiteral("/center/held"))), QString());

    auto waiting1 = queuedSession("/center/held");
    auto waiting2 = queuedSession("/center/held");
    QCOMPARE(CHttpSession::waitingCount(), 2);

    QTRY_COMPARE_WITH_TIMEOUT(timedOut.count(), 1, kWaitMs);
    replyOf(timedOut)->deleteLater();
    // The place is free again as soon as the time-out was reported, although the server still
    // holds that request.
    QVERIFY(waiting1->isInRunningList());
    QCOMPARE(CHttpSession::waitingCount(), 1);

    // Deleting running sessions hands their places on as well.
    running.pop_back();
    QTRY_VERIFY_WITH_TIMEOUT(waiting2->isInRunningList(), kWaitMs);
    // The first 20 requests and one for each of the two sessions that moved up.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 22, kWaitMs);
    QCOMPARE(CHttpSession::runningCount(), 20);

    running.clear();
    waiting1.reset();
    waiting2.reset();
    timing.reset();
    QCOMPARE(CHttpSession::runningCount(), 0);
    // A deleted waiting session leaves the queue.
    auto filler = queuedSession("/center/held");
    QCOMPARE(CHttpSession::runningCount(), 1);
}

void TestHttpSession::queueOffAlwaysSends()
{
    m_server.setReply("/center/held", TestHttpReply::held());
    std::vector<std::unique_ptr<CHttpSession>> running;
    // One more than the limit, so 20 sessions run and the last one waits. The queue is full when
    // the plain session comes.
    for (int i = 0; i < CHttpSession::maxRunningCount() + 1; ++i)
        running.push_back(queuedSession("/center/held"));
    QCOMPARE(CHttpSession::waitingCount(), 1);

    CHttpSession plain;
    QSignalSpy finished(&plain, &CHttpSession::finished);
    m_server.setReply("/center/quick", TestHttpReply::ok());
    // The queue is off unless it is asked for. This session goes past the full queue and appears
    // in neither list, so it does not change the running count.
    plain.post(formRequest(m_server.url(QStringLiteral("/center/quick"))), QString());
    QVERIFY(!plain.isInRunningList() && !plain.isInWaitingList());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    replyOf(finished)->deleteLater();
    QCOMPARE(CHttpSession::runningCount(), 20);
    // While the running sessions are destroyed a place may pass to the waiting one. That one is in
    // the same vector and goes as well, so nothing is left in the lists.
    running.clear();
}

// A session of the transfer worker thread: it lives, sends and receives on
// that thread, and takes part in the same queue and cookie jar.
class WorkerSide : public QObject
{
    Q_OBJECT
public:
    // A plain string without a lock: the test sets it before the thread starts and does not touch
    // it afterwards. The atomic members below are different, as the test reads them while the
    // worker is running.
    QString url;
    std::atomic<int> finishedCount{0};
    std::atomic<int> status{0};
    std::atomic<bool> waiting{false};
    CHttpSession *session = nullptr; // worker thread

public slots:
    void start()
    {
        // Created here and not in the constructor, because the object is made on the test's thread
        // and the session has to belong to the worker's. As a child it is deleted together with
        // the worker.
        session = new CHttpSession(this);
        session->setQueueEnabled(true);
        // With the worker as context object the lambda runs on the worker's thread.
        connect(session, &CHttpSession::finished, this, [this](QNetworkReply *reply) {
            status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            // Raised last: a test that sees the count at 1 can then rely on the status being set.
            ++finishedCount;
        });
        session->post(formRequest(url), QStringLiteral("w=1"));
        // A snapshot taken right after post(). It stays true when the session gets its place later
        // on.
        waiting = session->isInWaitingList();
    }
};

void TestHttpSession::workerThreadSessionSharesCookiesAndQueue()
{
    m_server.setReply("/center/held", TestHttpReply::held());
    TestHttpReply login = TestHttpReply::ok();
    login.header("Set-Cookie", "imAuthId=from-worker; Path=/");
    m_server.setReply("/center/worker", login);

    std::vector<std::unique_ptr<CHttpSession>> running;
    // Takes every place from the main thread, so the worker's session can only wait if both
    // threads share one queue.
    for (int i = 0; i < CHttpSession::maxRunningCount(); ++i)
        running.push_back(queuedSession("/center/held"));

    QThread thread;
    auto *worker = new WorkerSide;
    worker->url = m_server.url(QStringLiteral("/center/worker"));
    // Possible only for an object without a parent, and done before the thread starts, so that
    // start() runs over there.
    worker->moveToThread(&thread);
    // The worker deletes itself on its own thread when that one ends, and its session goes with
    // it. Deleting it from here would touch objects of another thread.
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    // Called by name and queued, so the slot is run by the event loop of the worker's thread and
    // not by this one.
    QMetaObject::invokeMethod(worker, "start", Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(worker->waiting.load(), kWaitMs);
    QCOMPARE(CHttpSession::waitingCount(), 1);

    running.front()->abort(); // the place goes to the worker's session, on its thread
    QTRY_COMPARE_WITH_TIMEOUT(worker->finishedCount.load(), 1, kWaitMs);
    QCOMPARE(worker->status.load(), 200);
    // The cookie came in on the worker's thread and shows up in the one passport object that the
    // main thread uses.
    QCOMPARE(m_passport->getAuthId(), QStringLiteral("from-worker"));

    thread.quit();
    // The thread has to be at its end before the local QThread is destroyed, as Qt ends the
    // program when a running one is. After the wait the worker's session is gone too, so it cannot
    // take up one of the places freed below.
    QVERIFY(thread.wait(kWaitMs));
    running.clear();
    QCOMPARE(CHttpSession::runningCount(), 0);
}

QTEST_GUILESS_MAIN(TestHttpSession)
#include "tst_httpsession.moc"
