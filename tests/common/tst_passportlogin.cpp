/*
 * Tests the login values held by the passport object and the request that CommonData builds from
 * them. Before each test, and each data row, a fresh log file, context and passport are wired
 * together; afterwards the context goes before the passport it points to. The tests drive the
 * passport's setters and signals, read the context's log for the expected messages, and compare
 * the headers of a built request with those of its source. Requests are only built here, not sent.
 */
#include "common/CommonData.h"
#include "common/CPassportLoginServer.h"
#include "tests/support/TestContext.h"

#include <QNetworkCookie>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QtTest>

using Header = QPair<QByteArray, QByteArray>;
using HeaderList = QList<Header>;
// QFETCH and addColumn need a registered metatype for a custom column. The alias also keeps the
// comma of the pair out of the macro's argument list.
Q_DECLARE_METATYPE(HeaderList)

class TestPassportLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void settersKeepNonEmptyValues_data();
    void settersKeepNonEmptyValues();
    void overdueSignals();
    void refreshLogMasksValues();
    void authorizedRequest_data();
    void authorizedRequest();
    void authorizedRequestWithoutPassport();

private:
    // Holds the log file that logText() checks rely on, so it has to outlive the context.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<CPassportLoginServer> m_passport;
};

void TestPassportLogin::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_context = std::make_unique<TestContext>(m_dir->filePath(QStringLiteral("log.txt")));
    m_passport = std::make_unique<CPassportLoginServer>();
    // The context receives a raw pointer; ownership stays with m_passport.
    m_context->data()->setPassportLoginServer(m_passport.get());
}

void TestPassportLogin::cleanup()
{
    // Reset first, since its data still holds the raw pointer to the passport.
    m_context.reset();
    m_passport.reset();
}

using Setter = void (CPassportLoginServer::*)(const QString &);
using Getter = QString (CPassportLoginServer::*)() const;
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Getter)

void TestPassportLogin::settersKeepNonEmptyValues_data()
{
    QTest::addColumn<Setter>("setter");
    QTest::addColumn<Getter>("getter");
    // The explicit casts give each cell exactly the column's type, which the test table checks
    // when a value is streamed in.
    QTest::newRow("auth id") << Setter(&CPassportLoginServer::setAuthId) << Getter(&CPassportLoginServer::getAuthId);
    QTest::newRow("TGC") << Setter(&CPassportLoginServer::setTGC) << Getter(&CPassportLoginServer::getTGC);
    QTest::newRow("ids") << Setter(&CPassportLoginServer::setIdsR) << Getter(&CPassportLoginServer::getIdsR);
}

void TestPassportLogin::settersKeepNonEmptyValues()
{
    QFETCH(Setter, setter);
    QFETCH(Getter, getter);
    // A new object per row guarantees the empty starting value that the first comparison expects.
    CPassportLoginServer passport;
    QCOMPARE((passport.*getter)(), QString());
    (passport.*setter)(QStringLiteral("first"));
    QCOMPARE((passport.*getter)(), QStringLiteral("first"));
    (passport.*setter)(QString());
    // Setting a null string must leave "first" in place; a later non-empty value does replace it.
    QCOMPARE((passport.*getter)(), QStringLiteral("first"));
    (passport.*setter)(QStringLiteral("second"));
    QCOMPARE((passport.*getter)(), QStringLiteral("second"));
}

// UserOverdue() alone writes a log line and emits nothing, while notifyUserOverdue() emits the
// signal. The spy's count is cumulative, so it goes from 0 to 1.
void TestPassportLogin::overdueSignals()
{
    QSignalSpy overdue(m_passport.get(), &CPassportLoginServer::signal_UserOverdue);
    m_passport->UserOverdue();
    QCOMPARE(overdue.count(), 0);
    m_passport->notifyUserOverdue();
    QCOMPARE(overdue.count(), 1);
    QVERIFY(m_context->logText().contains(QLatin1String("CPassportLoginServer::UserOverdue return direct.")));
}

// The log must show the labels of the values without their full text. ids_r is not set here, which
// is why its place reads "<empty>".
void TestPassportLogin::refreshLogMasksValues()
{
    m_passport->setAuthId(QStringLiteral("AUTHSECRET1"));
    m_passport->setTGC(QStringLiteral("TGCSECRET22"));
    m_passport->ManualRefreshAuthID();
    const QString log = m_context->logText();
    QVERIFY(log.contains(QLatin1String("ManualRefreshAuthID authid =")));
    QVERIFY(log.contains(QLatin1String(", TGC = ")));
    QVERIFY(log.contains(QLatin1String(",ids_r = <empty>")));
    QVERIFY(log.contains(QLatin1String("CPassportLoginServer::ManualRefreshAuthID return direct.")));
    QVERIFY(!log.contains(QLatin1String("AUTHSECRET1")));
    QVERIFY(!log.contains(QLatin1String("TGCSECRET22")));
}

void TestPassportLogin::authorizedRequest_data()
{
    QTest::addColumn<HeaderList>("source");
    QTest::addColumn<QString>("authId");
    QTest::addColumn<HeaderList>("expected");
    const Header type("Content-Type", "application/x-www-form-urlencoded");
    const Header range("Range", "bytes=100-");
    QTest::newRow("authorization dropped")
        << HeaderList{type, Header("Authorization", "Basic abc"), range} << "id-1" << HeaderList{type, range};
    // HTTP header names ignore case, so the lower-case spelling has to be dropped as well.
    QTest::newRow("any letter case dropped")
        << HeaderList{Header("authorization", "Bearer x"), range} << "id-1" << HeaderList{range};
    QTest::newRow("all kept without authorization") << HeaderList{type, range} << "id-2" << HeaderList{type, range};
    // The setter ignores an empty value, so this row depends on init() having made a new passport;
    // an id left from an earlier row would otherwise show up in the cookie.
    QTest::newRow("empty auth id") << HeaderList{range} << "" << HeaderList{range};
    QTest::newRow("no headers") << HeaderList{} << "id-3" << HeaderList{};
}

void TestPassportLogin::authorizedRequest()
{
    QFETCH(HeaderList, source);
    QFETCH(QString, authId);
    QFETCH(HeaderList, expected);
    m_passport->setAuthId(authId);
    const QUrl url(QStringLiteral("http://127.0.0.1:1/center/im/uploadFile.do?x=1"));
    QNetworkRequest request(url);
    for (const Header &header : source)
        request.setRawHeader(header.first, header.second);
    // Set to something other than the default so that the check at the end can tell whether the
    // priority is carried over; the built request is expected to have the normal one.
    request.setPriority(QNetworkRequest::HighPriority);

    const QNetworkRequest made = m_context->data()->makeAuthorizedRequest(request);
    QCOMPARE(made.url(), url);
    QVERIFY(!made.hasRawHeader("Authorization"));
    for (const Header &header : expected)
        QCOMPARE(made.rawHeader(header.first), header.second);
    // Counting catches extra headers that the loop above would miss: with no source headers the
    // total must be exactly 1.
    QCOMPARE(made.rawHeaderList().size(), expected.size() + 1); // and the Cookie header
    // The cookie is read both parsed and raw, so its name, its value and the exact header text are
    // all pinned.
    const auto cookies = made.header(QNetworkRequest::CookieHeader).value<QList<QNetworkCookie>>();
    QCOMPARE(cookies.size(), 1);
    QCOMPARE(cookies.first().name(), QByteArray("imAuthId"));
    QCOMPARE(cookies.first().value(), authId.toLatin1());
    QCOMPARE(made.rawHeader("Cookie"), QByteArray("imAuthId=") + authId.toLatin1());
    QCOMPARE(made.priority(), QNetworkRequest::NormalPriority);
}

// With no passport set, a request still comes back: Range is copied, the cookie is present with an
// empty value, and an error is logged.
void TestPassportLogin::authorizedRequestWithoutPassport()
{
    m_context->data()->setPassportLoginServer(nullptr);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:1/a")));
    request.setRawHeader("Range", "bytes=0-");
    const QNetworkRequest made = m_context->data()->makeAuthorizedRequest(request);
    QCOMPARE(made.rawHeader("Range"), QByteArray("bytes=0-"));
    QCOMPARE(made.rawHeader("Cookie"), QByteArray("imAuthId="));
    QVERIFY(m_context->logText().contains(QLatin1String("CommonData::makeAuthorizedRequest(),ERROR,no passport object")));
}

QTEST_GUILESS_MAIN(TestPassportLogin)
#include "tst_passportlogin.moc"
