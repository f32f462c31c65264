/*
 * Sends one value of each of eleven types from the test thread to a worker thread and back, to
 * prove that Qt can copy them through queued calls by type name. Echo lives on the worker and
 * returns each value through a signal; Receiver lives on the test thread and keeps a short text
 * from it. Eight of the names must already be known when the tests start, and the other three are
 * registered by registerTransferTypes() before the round trip.
 */
#include "core/CFileTransResultData.h"
#include "core/CServiceNumData.h"
#include "core/DBMessageSave.h"
#include "core/FileTransferData.h"
#include "core/FriendData.h"
#include "core/HttpRequestData.h"
#include "core/HttpResponseData.h"
#include "core/MessageData.h"
#include "core/MetaTypes.h"
#include "core/PresenceData.h"
#include "core/ServerMessageData.h"
#include "core/VcardInfo.h"

#include <QThread>
#include <QtTest>

// Lives on the worker thread: hands every value straight back.
class Echo : public QObject
{
    Q_OBJECT
public:
    // Written on the worker by takeRow() and read by the test only after all values have come
    // back, so the two threads never touch it at the same time.
    QThread *ranOn = nullptr;

public slots:
    void takeRow(DBMessageSave v) { ranOn = QThread::currentThread(); emit backRow(v); }
    void takeMessage(MessageData v) { emit backMessage(v); }
    void takeCard(VcardInfo v) { emit backCard(v); }
    void takeFriends(QList<FriendData> v) { emit backFriends(v); }
    void takeShow(PresenceData::ePcShowType v) { emit backShow(v); }
    void takeResponse(HttpResponseData v) { emit backResponse(v); }
    void takeServices(QList<CServiceNumData> v) { emit backServices(v); }
    void takeRoamed(QList<ServerMessageData> v) { emit backRoamed(v); }
    void takeRequest(HttpRequestData v) { emit backRequest(v); }
    void takeResult(CFileTransResultData v) { emit backResult(v); }
    void takeTransfer(FileTransferData v) { emit backTransfer(v); }

signals:
    void backRow(DBMessageSave);
    void backMessage(MessageData);
    void backCard(VcardInfo);
    void backFriends(QList<FriendData>);
    void backShow(PresenceData::ePcShowType);
    void backResponse(HttpResponseData);
    void backServices(QList<CServiceNumData>);
    void backRoamed(QList<ServerMessageData>);
    void backRequest(HttpRequestData);
    void backResult(CFileTransResultData);
    void backTransfer(FileTransferData);
};

// Lives on the test thread: keeps one text of each value that came back.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Texts in order of arrival; the test compares the whole list, so the order matters as well as
    // the content.
    QStringList received;
    bool allOnMainThread = true;

private:
    void got(const QString &text)
    {
        // Once false, the flag stays false, so a single delivery on the wrong thread is not hidden
        // by later correct ones. thread() is the thread this object belongs to, which is the test
        // thread.
        allOnMainThread = allOnMainThread && QThread::currentThread() == thread();
        received << text;
    }

public slots:
    // Joins two fields, so that a copy that loses either one changes the text.
    void gotRow(DBMessageSave v) { got(v.id + v.burnFlag); }
    void gotMessage(MessageData v) { got(v.msgId + v.mucNotice.invitees.value(0).id); }
    void gotCard(VcardInfo v) { got(v.nickName); }
    // value() gives a default-constructed entry when the index is out of range, so a list that
    // arrives too short yields a wrong text instead of a crash.
    void gotFriends(QList<FriendData> v) { got(v.value(1).jid); }
    void gotShow(PresenceData::ePcShowType v) { got(QString::number(v)); }
    void gotResponse(HttpResponseData v) { got(v.requestId); }
    void gotServices(QList<CServiceNumData> v) { got(v.value(0).channel.name); }
    void gotRoamed(QList<ServerMessageData> v) { got(v.value(0).mid); }
    void gotRequest(HttpRequestData v) { got(v.strSessionId); }
    void gotResult(CFileTransResultData v) { got(v.strErrorMsg); }
    void gotTransfer(FileTransferData v) { got(v.fileName); }
};

class MetaTypesTest : public QObject
{
    Q_OBJECT

private slots:
    void registeredAtLoad_data();
    void registeredAtLoad();
    void repeatedRegistrationKeepsTheId();
    void queuedRoundTrip();
};

void MetaTypesTest::registeredAtLoad_data()
{
    QTest::addColumn<QByteArray>("name");
    for (const char *name : {"DBMessageSave", "MessageData", "VcardInfo", "QList<FriendData>",
                             "PresenceData::ePcShowType", "HttpResponseData", "QList<CServiceNumData>",
                             "QList<ServerMessageData>"})
        QTest::newRow(name) << QByteArray(name);
}

void MetaTypesTest::registeredAtLoad()
{
    QFETCH(QByteArray, name);
    // The lookup goes by name alone and does not register anything. This slot is declared before
    // those that call the MetaTypes functions, and Qt Test runs slots in that order, so a name
    // found here was not registered by them.
    const int id = QMetaType::type(name.constData());
    QVERIFY2(id != QMetaType::UnknownType, name.constData());
    const QMetaType::TypeFlags flags = QMetaType::typeFlags(id);
    // The enum is the one entry without a constructor to run. The other types must carry
    // NeedsConstruction, which tells Qt to build copies with their constructors and not as raw
    // memory.
    if (name == "PresenceData::ePcShowType")
        QVERIFY(flags & QMetaType::IsEnumeration);
    else
        QVERIFY(flags & QMetaType::NeedsConstruction);
}

void MetaTypesTest::repeatedRegistrationKeepsTheId()
{
    const int id = QMetaType::type("DBMessageSave");
    // Registering a known type again must return the same id and not a new one, since ids already
    // handed out would otherwise stop matching. The lookup by name and the one by C++ type have to
    // agree too.
    QCOMPARE(qRegisterMetaType<DBMessageSave>("DBMessageSave"), id);
    MetaTypes::registerLoadTypes();
    QCOMPARE(QMetaType::type("DBMessageSave"), id);
    QCOMPARE(qMetaTypeId<DBMessageSave>(), id);
}

void MetaTypesTest::queuedRoundTrip()
{
    // Has to come before the connections and calls below: a queued call copies its arguments by
    // metatype, and the three transfer types are not among the names checked at load.
    MetaTypes::registerTransferTypes();

    QThread worker;
    Echo echo;
    // Queued slots run on the thread the object belongs to, so this move is what makes Echo work
    // on the worker. moveToThread() requires an object without a parent.
    echo.moveToThread(&worker);
    Receiver receiver;
    worker.start();

    // Connected by signature text: the types are found by their names.
    const QList<QByteArray> signatures = {
        "Row(DBMessageSave)", "Message(MessageData)", "Card(VcardInfo)", "Friends(QList<FriendData>)",
        "Show(PresenceData::ePcShowType)", "Response(HttpResponseData)", "Services(QList<CServiceNumData>)",
        "Roamed(QList<ServerMessageData>)", "Request(HttpRequestData)", "Result(CFileTransResultData)",
        "Transfer(FileTransferData)"};
    for (const QByteArray &signature : signatures) {
        // The digits 2 and 1 are the prefixes that the SIGNAL() and SLOT() macros add.
        // "Row(DBMessageSave)" thus connects "2backRow(DBMessageSave)" to
        // "1gotRow(DBMessageSave)", and a misspelt type makes connect() fail at run time.
        const QByteArray back = "2back" + signature;
        const QByteArray got = "1got" + signature;
        QVERIFY2(connect(&echo, back.constData(), &receiver, got.constData(), Qt::QueuedConnection),
                 signature.constData());
    }

    DBMessageSave row;
    row.id = QStringLiteral("R1");
    row.setBurn(true);
    MessageData message;
    message.msgId = QStringLiteral("M1");
    MucInviteItem invitee;
    invitee.id = QStringLiteral("bob");
    message.mucNotice.invitees << invitee;
    VcardInfo card;
    card.nickName = QStringLiteral("Nick");
    // The second entry has a resource part, "/pc", which the constructor cuts off, so "b@x" is
    // expected back.
    QList<FriendData> friends {FriendData(QStringLiteral("a@x")), FriendData(QStringLiteral("b@x/pc"))};
    HttpResponseData response;
    response.requestId = QStringLiteral("REQ");
    CServiceNumData service;
    service.channel.name = QStringLiteral("Desk");
    ServerMessageData roamed;
    roamed.mid = QStringLiteral("SM1");
    HttpRequestData request;
    request.strSessionId = QStringLiteral("T1");
    CFileTransResultData result;
    result.strErrorMsg = QStringLiteral("E1");
    FileTransferData transfer;
    transfer.fileName = QStringLiteral("f.txt");

    // invokeMethod() returns true once the call is queued, not once it has run. All calls go to
    // one object from one thread, so they run in the order posted, and the replies keep that
    // order.
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeRow", Qt::QueuedConnection, Q_ARG(DBMessageSave, row)));
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeMessage", Qt::QueuedConnection, Q_ARG(MessageData, message)));
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeCard", Qt::QueuedConnection, Q_ARG(VcardInfo, card)));
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeFriends", Qt::QueuedConnection, Q_ARG(QList<FriendData>, friends)));
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeShow", Qt::QueuedConnection,
                                      Q_ARG(PresenceData::ePcShowType, PresenceData::ePcBusy)));
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeResponse", Qt::QueuedConnection, Q_ARG(HttpResponseData, response)));
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeServices", Qt::QueuedConnection,
                                      Q_ARG(QList<CServiceNumData>, QList<CServiceNumData> {service})));
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeRoamed", Qt::QueuedConnection,
                                      Q_ARG(QList<ServerMessageData>, QList<ServerMessageData> {roamed})));
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeRequest", Qt::QueuedConnection, Q_ARG(HttpRequestData, request)));
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeResult", Qt::QueuedConnection, Q_ARG(CFileTransResultData, result)));
    QVERIFY(QMetaObject::invokeMethod(&echo, "takeTransfer", Qt::QueuedConnection, Q_ARG(FileTransferData, transfer)));

    // The macro runs the event loop while it waits; without that the queued replies could not be
    // delivered to Receiver on this thread.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.received.size(), signatures.size(), 5000);
    // "R1T" is the row id plus the burn flag set by setBurn(true), "M1bob" the message id plus the
    // first invitee, and "4" the number of ePcBusy.
    QCOMPARE(receiver.received,
             (QStringList {"R1T", "M1bob", "Nick", "b@x", "4", "REQ", "Desk", "SM1", "T1", "E1", "f.txt"}));
    QVERIFY(receiver.allOnMainThread);
    QCOMPARE(echo.ranOn, &worker);

    // quit() only asks the worker's event loop to end, so wait() must follow: destroying a QThread
    // that is still running aborts the program.
    worker.quit();
    QVERIFY(worker.wait(5000));
}

QTEST_GUILESS_MAIN(MetaTypesTest)
#include "tst_metatypes.moc"
