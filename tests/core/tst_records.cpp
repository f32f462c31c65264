/*
 * Pins down the rules built into the plain data records: default values, what counts as equal,
 * fallbacks between fields, and conversions to and from text or JSON. A typical test fills a few
 * fields, calls one method and compares the result, often once per row of a data table. Several
 * rules are unexpected, such as equality that ignores much of a record, so the rows also show what
 * callers may rely on. No test needs a network or a database.
 */
#include "core/AgentLatestFriendData.h"
#include "core/ContactBaseData.h"
#include "core/DBMessageSave.h"
#include "core/FriendData.h"
#include "core/HttpRequestData.h"
#include "core/LatestFriendData.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MessageSessionData.h"
#include "core/MucRoomData.h"
#include "core/MySessionData.h"
#include "core/PresenceData.h"
#include "core/ServerMessageData.h"
#include "core/ServiceBusinessData.h"
#include "common/CUrlInfo.h"

#include <QtTest>

#include <functional>

using RoomChange = std::function<void(MucRoomData &)>;
// Makes the function type known to QMetaType, which addColumn() and QFETCH need to store it in a
// data table. It lets each row of roomContent() carry the change it makes to a room.
Q_DECLARE_METATYPE(RoomChange)

class RecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultMessage();
    void messageEquality_data();
    void messageEquality();
    void serviceBusinessMessage_data();
    void serviceBusinessMessage();
    void copiesAreIndependent();
    void defaultRows();
    void burnFlag();
    void unreadRegion_data();
    void unreadRegion();
    void receiptWords_data();
    void receiptWords();
    void sessionItemsCompareBySessionId();
    void displayName_data();
    void displayName();
    void friendFromJid();
    void cardText11_data();
    void cardText11();
    void autoReplyPresence_data();
    void autoReplyPresence();
    void roomContent_data();
    void roomContent();
    void effectiveManager();
    void requestTypeAddress_data();
    void requestTypeAddress();
    void statusJson_data();
    void statusJson();
    void statusJsonRead();
};

void RecordsTest::defaultMessage()
{
    const MessageData message;
    // A fresh message does not start with zeros throughout: chatKind is 2 and auxNumber is 1. Code
    // that fills only some of the fields depends on these values.
    QCOMPARE(message.chatKind, 2);
    QCOMPARE(message.auxNumber, 1);
    QCOMPARE(message.type, 0);
    QCOMPARE(message.bodyKind, 0);
    QCOMPARE(message.archiveCount, 0);
    QVERIFY(!message.isAutoReply && !message.noAutoReply && !message.burnAfterRead && !message.isAgentSession);
    QVERIFY(message.toJid.isEmpty() && message.body.isEmpty() && message.msgId.isEmpty()
            && message.sequenceId.isEmpty() && message.summary.isEmpty());
    QVERIFY(message.imageMap.isEmpty() && message.atUserList.isEmpty());
    QVERIFY(!message.fileTransfer.getDateTime().isValid());

    MessageData other;
    other.body = QStringLiteral("<body/>");
    // Both messages have empty ids, so they are equal although one has a body. Two messages that
    // have not yet received ids therefore cannot be told apart with ==.
    QVERIFY(message == other);
}

void RecordsTest::messageEquality_data()
{
    QTest::addColumn<QString>("seqA");
    QTest::addColumn<QString>("idA");
    QTest::addColumn<QString>("seqB");
    QTest::addColumn<QString>("idB");
    QTest::addColumn<bool>("equal");
    // Equality needs both the sequence id and the message id to match; a difference in either one
    // is enough to make the messages unequal.
    QTest::newRow("same ids") << "12" << "m1" << "12" << "m1" << true;
    QTest::newRow("other sequence") << "12" << "m1" << "13" << "m1" << false;
    QTest::newRow("other message id") << "12" << "m1" << "12" << "m2" << false;
    QTest::newRow("both empty") << "" << "" << "" << "" << true;
}

void RecordsTest::messageEquality()
{
    QFETCH(QString, seqA);
    QFETCH(QString, idA);
    QFETCH(QString, seqB);
    QFETCH(QString, idB);
    QFETCH(bool, equal);
    MessageData a;
    a.sequenceId = seqA;
    a.msgId = idA;
    // The bodies differ in all rows, which shows that content plays no part in the comparison. One
    // message is filled through its fields and the other through setters, so both ways must lead
    // to the same state.
    a.body = QStringLiteral("first");
    MessageData b;
    b.setSequenceId(seqB);
    b.setMsgId(idB);
    b.setBody(QStringLiteral("second"));
    QCOMPARE(a == b, equal);
    QCOMPARE(a != b, !equal);
}

void RecordsTest::serviceBusinessMessage_data()
{
    QTest::addColumn<int>("chatKind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("srvCode");
    QTest::addColumn<bool>("expected");
    // The accepted case, with chatKind 2, type 38 and a service code. The link card row changes
    // only the type and the room row only the chatKind, so each of these alone is enough for a
    // refusal. The row without a code also has type 0.
    QTest::newRow("service message") << 2 << 38 << "SC1" << true;
    QTest::newRow("link card") << 2 << 39 << "SC1" << false;
    QTest::newRow("no service code") << 2 << 0 << "" << false;
    QTest::newRow("room message") << 3 << 38 << "SC1" << false;
}

void RecordsTest::serviceBusinessMessage()
{
    QFETCH(int, chatKind);
    QFETCH(int, type);
    QFETCH(QString, srvCode);
    QFETCH(bool, expected);
    MessageData message;
    message.chatKind = chatKind;
    message.type = type;
    ServiceBusinessData service;
    service.setSrvCode(srvCode);
    message.setServiceBusiness(service);
    QCOMPARE(message.isServiceBusinessMessage(), expected);
}

void RecordsTest::copiesAreIndependent()
{
    MessageData original;
    original.imageMap.insert(QStringLiteral("a"), QStringLiteral("1"));
    MucInviteItem invitee;
    invitee.id = QStringLiteral("bob");
    original.mucNotice.invitees.append(invitee);

    MessageData copy = original;
    // Changes the copy at two depths, in a map of the message and in a list inside its notice. If
    // either were shared between the two objects, the original would show two map entries or
    // "carol".
    copy.imageMap.insert(QStringLiteral("b"), QStringLiteral("2"));
    copy.mucNotice.invitees[0].id = QStringLiteral("carol");
    QCOMPARE(original.imageMap.size(), 1);
    QCOMPARE(original.getMucNotice().invitees.first().id, QStringLiteral("bob"));
    QCOMPARE(copy.getMucNotice().invitees.first().id, QStringLiteral("carol"));
}

void RecordsTest::defaultRows()
{
    const DBMessageSave row;
    QCOMPARE(row.extension3Value, QStringLiteral("1"));
    QCOMPARE(row.getBurnFlag(), QStringLiteral("F"));
    QCOMPARE(row.message_type, 0);
    QCOMPARE(row.readed, 0);
    QVERIFY(row.id.isEmpty() && row.content.isEmpty() && row.fileId.isEmpty());

    const MessageSessionData session;
    QVERIFY(session.sessionId.isEmpty());
    QVERIFY(session.localDelete.isEmpty() && session.serverRead.isEmpty() && session.recall.isEmpty());
    // QCOMPARE needs the same type on both sides, hence the qint64 around the zero.
    QCOMPARE(session.maxSeq, qint64(0));
    QVERIFY(!session.noticestatus);

    const LatestFriendData latest;
    QCOMPARE(latest.onjob, 1);
    QVERIFY(!latest.issystemnotice && !latest.isTop && !latest.isFold && !latest.isCustomerService);
    // The name is empty but not null, a difference that isEmpty() alone would not show. The
    // display time is not null either, although nothing has set it.
    QVERIFY(!latest.displayname.isNull() && latest.displayname.isEmpty());
    QVERIFY(!latest.getDisplayTime().isNull());

    const PresenceData presence;
    QCOMPARE(presence.showType, PresenceData::ePcOffline);
    QVERIFY(presence.presenceFlag);

    const MucRoomData room;
    // The version is text, and "-1" is its value before one has been set, so an isEmpty() check
    // does not find a room without a version.
    QCOMPARE(room.version, QStringLiteral("-1"));
    QCOMPARE(room.roomValue, 1500);
    QCOMPARE(room.headImage, QStringLiteral("Resources/images/CommonCtrls/tvim_muchead_max.png"));
    QVERIFY(room.localExist && room.isExist && !room.roomFlag1);
}

void RecordsTest::burnFlag()
{
    DBMessageSave row;
    QVERIFY(!row.isBurn());
    row.setBurn(true);
    QCOMPARE(row.burnFlag, QStringLiteral("T"));
    QVERIFY(row.isBurn());
    // Only the capital "T" means burn. setBurnFlag() takes the text as it is, so a lower-case "t"
    // is stored but does not count.
    row.setBurnFlag(QStringLiteral("t"));
    QVERIFY(!row.isBurn());
}

void RecordsTest::unreadRegion_data()
{
    QTest::addColumn<qint64>("archSeq");
    QTest::addColumn<qint64>("maxSeq");
    QTest::addColumn<QString>("localRead");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    // With "1-44" read and 50 as the last number, the unread part is 45 to 50. A result of 0 to 0
    // means nothing is unread, as when the read range reaches or passes maxSeq, or when archSeq
    // equals maxSeq.
    QTest::newRow("partly read") << qint64(40) << qint64(50) << "1-44" << qint64(45) << qint64(50);
    QTest::newRow("read to the end") << qint64(40) << qint64(50) << "1-50" << qint64(0) << qint64(0);
    QTest::newRow("read beyond the end") << qint64(40) << qint64(50) << "1-60" << qint64(0) << qint64(0);
    // With no read range the result starts at 1 and not at 41, so archSeq does not move the start.
    QTest::newRow("nothing read") << qint64(40) << qint64(50) << "" << qint64(1) << qint64(50);
    QTest::newRow("all archived") << qint64(50) << qint64(50) << "1-10" << qint64(0) << qint64(0);
    // Only the end of the last range matters: "1-5,20-25" gives 26 to 30, and the gap from 6 to 19
    // is not reported as unread.
    QTest::newRow("last range counts") << qint64(0) << qint64(30) << "1-5,20-25" << qint64(26) << qint64(30);
}

void RecordsTest::unreadRegion()
{
    QFETCH(qint64, archSeq);
    QFETCH(qint64, maxSeq);
    QFETCH(QString, localRead);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    MessageSessionData session;
    session.archSeq = archSeq;
    session.maxSeq = maxSeq;
    session.setLocalRead(parseSeqRegions(localRead));
    const SeqRange range = unreadSeqRegion(session);
    QCOMPARE(range.start(), start);
    QCOMPARE(range.end(), end);
}

void RecordsTest::receiptWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("backToWord");
    QTest::newRow("receive") << "receive" << 0 << "receive";
    QTest::newRow("read") << "read" << 1 << "read";
    QTest::newRow("delete") << "delete" << 2 << "delete";
    QTest::newRow("burn") << "burn" << 3 << "burn";
    QTest::newRow("recall") << "recall" << 4 << "recall";
    // A word that is not known, or has other capitals, becomes 0, the code of "receive".
    // Converting back then gives "receive", so the original word is lost.
    QTest::newRow("unknown") << "unknown" << 0 << "receive";
    QTest::newRow("case matters") << "Read" << 0 << "receive";
}

void RecordsTest::receiptWords()
{
    QFETCH(QString, word);
    QFETCH(int, code);
    QFETCH(QString, backToWord);
    QCOMPARE(receiptKindFromText(word), code);
    QCOMPARE(receiptKindToText(code), backToWord);
    // The other direction has no such fallback: a code outside 0 to 4 gives an empty text.
    QVERIFY(receiptKindToText(7).isEmpty());
    QVERIFY(receiptKindToText(-1).isEmpty());
}

void RecordsTest::sessionItemsCompareBySessionId()
{
    MySessionData a;
    a.sessionId = QStringLiteral("alice_bob");
    a.maxSeq = 5;
    MySessionData b;
    b.sessionId = QStringLiteral("alice_bob");
    // A different maxSeq does not make two items unequal; the session id decides alone. A search
    // by == thus finds the item of a session even when its counters have changed.
    b.maxSeq = 9;
    QVERIFY(a == b);
    b.sessionId = QStringLiteral("alice_carol");
    QVERIFY(a != b);
}

void RecordsTest::displayName_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("nickName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("jid");
    QTest::addColumn<QString>("expected");
    // Each row empties one more field, which shows the order of the fallbacks: remark, nick name,
    // card name, then the part of the jid before the first "@". That is why "bob@x@y" gives "bob"
    // and not "bob@x".
    QTest::newRow("remark first") << "Bobby" << "bobnick" << "Bob B" << "bob@x" << "Bobby";
    QTest::newRow("nick name") << "" << "bobnick" << "Bob B" << "bob@x" << "bobnick";
    QTest::newRow("card name") << "" << "" << "Bob B" << "bob@x" << "Bob B";
    QTest::newRow("user part") << "" << "" << "" << "bob@x@y" << "bob";
    QTest::newRow("nothing") << "" << "" << "" << "" << "";
}

void RecordsTest::displayName()
{
    QFETCH(QString, remark);
    QFETCH(QString, nickName);
    QFETCH(QString, name);
    QFETCH(QString, jid);
    QFETCH(QString, expected);
    FriendData contact;
    contact.remark = remark;
    VcardInfo card;
    card.nickName = nickName;
    card.name = name;
    contact.setVcardInfo(card);
    contact.jid = jid;
    QCOMPARE(contact.getSenderDisplayName(), expected);
}

void RecordsTest::friendFromJid()
{
    // The constructor drops the part from the slash on, so the same person on two devices gives
    // equal contacts. The remark stays empty and is not filled from the jid.
    const FriendData contact(QStringLiteral("bob@im.example.invalid/pc"));
    QCOMPARE(contact.getJid(), QStringLiteral("bob@im.example.invalid"));
    QVERIFY(contact.remark.isEmpty());
    QVERIFY(contact == FriendData(QStringLiteral("bob@im.example.invalid")));
}

void RecordsTest::cardText11_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("one part") << "sales" << "sales";
    // The setter rearranges the text before storing it: the last part moves to the front and the
    // others follow in their old order, so "a b c" becomes "c a b".
    QTest::newRow("last part first") << "a b c" << "c a b";
    // A part that is contained in what is already kept is dropped. The last "ab" comes first, and
    // then neither the other "ab" nor "b" adds anything.
    QTest::newRow("contained parts dropped") << "ab b ab" << "ab";
    // Extra blanks disappear. This text ends in a blank, and x stays before y, so the move to the
    // front seen above does not happen here.
    QTest::newRow("blanks") << "  x  y " << "x y";
}

void RecordsTest::cardText11()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    VcardInfo card;
    card.setCardText11(text);
    QCOMPARE(card.getCardText11(), stored);
}

void RecordsTest::autoReplyPresence_data()
{
    QTest::addColumn<int>("showType");
    QTest::addColumn<int>("value2");
    QTest::addColumn<bool>("replies");
    // An automatic reply needs show type 2 or 4 and also a presenceValue2 of 0. The third row
    // differs from the first only in that value and is refused.
    QTest::newRow("away") << 2 << 0 << true;
    QTest::newRow("busy") << 4 << 0 << true;
    QTest::newRow("away with value") << 2 << 1 << false;
    QTest::newRow("online") << 1 << 0 << false;
    QTest::newRow("offline") << 0 << 0 << false;
}

void RecordsTest::autoReplyPresence()
{
    QFETCH(int, showType);
    QFETCH(int, value2);
    QFETCH(bool, replies);
    PresenceData presence;
    presence.showType = PresenceData::ePcShowType(showType);
    presence.presenceValue2 = value2;
    QCOMPARE(presence.allowsAutoReply(), replies);
}

void RecordsTest::roomContent_data()
{
    using Change = RoomChange;
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("sameContent");
    // The first three rows change fields that the comparison ignores: the room jid, the version
    // and the notice. Each row changes a single field, so a wrong result points straight to it.
    QTest::newRow("room jid") << Change([](MucRoomData &r) { r.roomJid = QStringLiteral("other"); }) << true;
    QTest::newRow("version") << Change([](MucRoomData &r) { r.version = QStringLiteral("7"); }) << true;
    QTest::newRow("notice") << Change([](MucRoomData &r) { r.noticeContent = QStringLiteral("n"); }) << true;
    // managerJid starts empty and the effective manager is then the owner, so writing the owner's
    // jid into it changes nothing in effect and the rooms still count as the same.
    QTest::newRow("manager equal to owner")
        << Change([](MucRoomData &r) { r.managerJid = r.ownerJid; }) << true;
    QTest::newRow("head image") << Change([](MucRoomData &r) { r.headImage = QStringLiteral("x.png"); }) << false;
    QTest::newRow("name") << Change([](MucRoomData &r) { r.roomName = QStringLiteral("other"); }) << false;
    QTest::newRow("watermark") << Change([](MucRoomData &r) { r.isOpenWaterMark = true; }) << false;
    QTest::newRow("carried text 4") << Change([](MucRoomData &r) { r.roomText4 = QStringLiteral("t"); }) << false;
}

void RecordsTest::roomContent()
{
    QFETCH(RoomChange, change);
    QFETCH(bool, sameContent);
    MucRoomData room;
    room.roomJid = QStringLiteral("of1@c.im.example.invalid");
    room.roomName = QStringLiteral("Team");
    room.ownerJid = QStringLiteral("alice@im.example.invalid");
    // A full copy that is changed afterwards, so the row's change is the only difference between
    // the two rooms.
    MucRoomData other = room;
    change(other);
    QCOMPARE(room.hasSameContent(other), sameContent);
    // The == operator gives the same answer as hasSameContent(). Two rooms with different jids can
    // therefore be equal, so == must not be used to decide whether two records mean the same room.
    QCOMPARE(room == other, sameContent);
}

void RecordsTest::effectiveManager()
{
    MucRoomData room;
    room.ownerJid = QStringLiteral("owner@x");
    // With no manager set, the getter falls back to the owner; a manager that has been set takes
    // precedence.
    QCOMPARE(room.getManagerJid(), QStringLiteral("owner@x"));
    room.setManagerJid(QStringLiteral("manager@x"));
    QCOMPARE(room.getManagerJid(), QStringLiteral("manager@x"));
}

void RecordsTest::requestTypeAddress_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    // The expected addresses come from the same CUrlInfo getters as the code uses, so the test
    // checks which request type leads to which address and does not depend on the address text.
    const QString upload = CUrlInfo::getImFileUploadFileUrl();
    const QString download = CUrlInfo::getImFileDownloadPointUrl();
    const QString previous = QStringLiteral("http://previous.invalid/");
    for (int type : {1, 2, 3, 9, 13})
        QTest::addRow("upload %d", type) << type << upload;
    for (int type : {4, 5, 6, 14})
        QTest::addRow("download %d", type) << type << download;
    QTest::newRow("cloud download") << 10 << CUrlInfo::getCloudDowncloudfile();
    // For these types setRequestType() stores the type but leaves strUrl alone, so the address set
    // earlier stays in force. A request object that is used again can thus keep the address of its
    // previous type.
    for (int type : {0, 7, 8, 11, 12, 15})
        QTest::addRow("unchanged %d", type) << type << previous;
}

void RecordsTest::requestTypeAddress()
{
    QFETCH(int, type);
    QFETCH(QString, url);
    HttpRequestData request;
    request.strUrl = QStringLiteral("http://previous.invalid/");
    request.setRequestType(type, CUrlInfo::requestTypeUrl(type));
    QCOMPARE(request.getRequestType(), type);
    QCOMPARE(request.getUrl(), url);
}

void RecordsTest::statusJson_data()
{
    QTest::addColumn<int>("srvType");
    QTest::addColumn<QStringList>("keys");
    // With srvType 0, businessCode and status are left out of the JSON, even though the test sets
    // both. QJsonObject::keys() returns the keys sorted, so the expected lists are in alphabetical
    // order.
    QTest::newRow("no business") << 0 << QStringList {"sc", "srvType"};
    QTest::newRow("business") << 3 << QStringList {"businessCode", "sc", "srvType", "status"};
}

void RecordsTest::statusJson()
{
    QFETCH(int, srvType);
    QFETCH(QStringList, keys);
    ServiceBusinessData service;
    service.srvCode = QStringLiteral("SC9");
    service.srvType = srvType;
    service.businessCode = QStringLiteral("B1");
    service.status = 2;
    const QString json = service.toStatusJson();
    QVERIFY(json.endsWith(QLatin1Char('\n')));
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(object.keys(), keys);
    QCOMPARE(object.value(QStringLiteral("sc")).toString(), QStringLiteral("SC9"));

    // A fresh record, so a value can only come from the JSON. For srvType 0 the business code and
    // status were not written and keep their defaults, an empty text and 0.
    ServiceBusinessData back;
    back.fromStatusJson(json);
    QCOMPARE(back.srvType, srvType);
    QCOMPARE(back.srvCode, QStringLiteral("SC9"));
    QCOMPARE(back.businessCode, srvType ? QStringLiteral("B1") : QString());
    QCOMPARE(back.status, srvType ? 2 : 0);
}

void RecordsTest::statusJsonRead()
{
    ServiceBusinessData service;
    service.srvType = 4;
    service.srvCode = QStringLiteral("keep");
    // Text that does not parse, or whose top level is not an object, leaves the record as it was.
    // The value 4 is set beforehand so that a reset to 0 would be noticed.
    service.fromStatusJson(QStringLiteral("not json"));
    QCOMPARE(service.srvType, 4);
    service.fromStatusJson(QStringLiteral("[1, 2]"));
    QCOMPARE(service.srvType, 4);
    service.fromStatusJson(QString(5000, QLatin1Char('{'))); // deeper than the reader follows
    QCOMPARE(service.srvType, 4);
    // Valid JSON with wrong value types is treated field by field: a srvType that is not a number
    // becomes 0, while an sc that is not a string is ignored and the old code stays.
    service.fromStatusJson(QStringLiteral("{\"srvType\": \"x\", \"sc\": [5]}"));
    QCOMPARE(service.srvType, 0);
    QCOMPARE(service.srvCode, QStringLiteral("keep"));
    // The step before left srvType at 0, so it is set again; otherwise the last check would pass
    // without proving anything. Unlike broken JSON, an empty text does reset srvType.
    service.srvType = 4;
    service.fromStatusJson(QString());
    QCOMPARE(service.srvType, 0);
}

// Creates a main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
