/*
 * Checks the maps of contacts, presence, rooms and service accounts that CommonFun keeps in the
 * shared context. init() builds a fresh TestContext for each test and cleanup() destroys it, so no
 * entry passes from one test to the next. The tests store records through the update calls and
 * read them back, with a focus on how a second update merges with or replaces the first, and on
 * what empty or unknown keys give.
 */
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "tests/support/TestContext.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// The show type comes in as a plain int so that data rows can hold it; the cast does no range
// check.
PresenceData presence(const QString &jid, int showType, int value1, int value2, bool flag,
                      const QString &status = QString())
{
    PresenceData record;
    record.jid = jid;
    record.showType = PresenceData::ePcShowType(showType);
    record.presenceValue1 = value1;
    record.presenceValue2 = value2;
    record.presenceFlag = flag;
    record.statusText = status;
    return record;
}

MucRoomData room(const QString &jid, const QString &name)
{
    MucRoomData record;
    record.roomJid = jid;
    record.roomName = name;
    // Set here so that roomFlags() can see the flag being cleared.
    record.roomFlag1 = true;
    return record;
}
} // namespace

class ContextMapsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void userInfoMap();
    void headImageRequests();
    void presenceOfJids();
    void presenceMerge_data();
    void presenceMerge();
    void presenceReset();
    void ownPresence();
    void roomUpdates();
    void roomFlags();
    void serviceAccounts();
    void withoutContext();

private:
    // One folder serves all tests of the run; only the context is rebuilt for each.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

void ContextMapsTest::init()
{
    QVERIFY(m_dir.isValid());
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
}

void ContextMapsTest::cleanup()
{
    m_context.reset();
}

void ContextMapsTest::userInfoMap()
{
    FriendData bob(QStringLiteral("bob@x"));
    bob.remark = QStringLiteral("Bobby");
    QMap<QString, FriendData> contacts;
    contacts.insert(QStringLiteral("bob@x"), bob);
    CommonFun::setUserInfoMap(contacts);
    // Storing the map that the getter has just returned must not lose the contact, even if both
    // share their data.
    CommonFun::setUserInfoMap(CommonFun::getUserInfoMap());
    QCOMPARE(CommonFun::getUserInfoMap().size(), 1);

    const QMap<QString, FriendData> some =
        CommonFun::getUserInfoMap(QStringList {QStringLiteral("bob@x"), QString(), QStringLiteral("eve@x")});
    // The empty jid is skipped, while the unknown one gets an entry holding a default record,
    // whose own jid is empty. Callers therefore can't take a key in the result as proof of a known
    // contact.
    QCOMPARE(some.keys(), (QStringList {"bob@x", "eve@x"}));
    QCOMPARE(some.value(QStringLiteral("bob@x")).remark, QStringLiteral("Bobby"));
    QVERIFY(some.value(QStringLiteral("eve@x")).jid.isEmpty());
    QVERIFY(CommonFun::getUserInfoMap(QStringList()).isEmpty());
}

void ContextMapsTest::headImageRequests()
{
    CommonFun::addHeadImageRequest(QStringLiteral("bob@x"));
    CommonFun::addHeadImageRequest(QStringLiteral("bob@x"));
    // Requests are queued in order and duplicates are kept, so the list is not a set.
    QCOMPARE(CommonFun::getHeadImageRequestList(), (QStringList {"bob@x", "bob@x"}));
}

void ContextMapsTest::presenceOfJids()
{
    QMap<QString, PresenceData> stored;
    stored.insert(QStringLiteral("a@x"), presence(QStringLiteral("a@x"), 2, 7, 1, false, QStringLiteral("away")));
    CommonFun::updatePresenceMap(stored);

    const QMap<QString, PresenceData> result =
        CommonFun::getPresenceMap(QStringList {QStringLiteral("a@x"), QString(), QStringLiteral("c@x"), QStringLiteral("c@x")});
    // Four jids give two entries: the empty one is skipped and the repeated c@x shares one key.
    QCOMPARE(result.size(), 2);
    QCOMPARE(result.value(QStringLiteral("a@x")).statusText, QStringLiteral("away"));
    QCOMPARE(result.value(QStringLiteral("a@x")).presenceValue1, 7);
    const PresenceData absent = result.value(QStringLiteral("c@x"));
    // Unlike an unknown contact, an unknown presence carries the jid that was asked for and counts
    // as offline.
    QCOMPARE(absent.jid, QStringLiteral("c@x"));
    QCOMPARE(absent.showType, PresenceData::ePcOffline);
    QCOMPARE(absent.presenceValue2, 0);
    QVERIFY(CommonFun::getPresenceMap(QStringList()).isEmpty());
}

void ContextMapsTest::presenceMerge_data()
{
    QTest::addColumn<int>("value2");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("showType");
    QTest::addColumn<int>("storedValue2");
    // The stored record: show 2, value1 1, value2 3, flag false, status "s".
    QTest::newRow("value2 given") << 5 << true << 2 << 5;
    // With value2 at 0 and the flag set, the new show state 4 is taken and the stored value2 of 3
    // stays.
    QTest::newRow("flag carries the show state") << 0 << true << 4 << 3;
    // With value2 at 0 and no flag, the show state stays 2 and the stored value2 drops from 3 to
    // 0.
    QTest::newRow("neither clears value2") << 0 << false << 2 << 0;
}

// Stores a record in the fresh context, then sends an update whose fields all differ from it
// except where a data row sets value2 or the flag. Value1 is taken in every row, 1 becoming 9;
// value2 and the flag decide between the show state and value2. The jid, status text and flag of
// the stored record survive the update.
void ContextMapsTest::presenceMerge()
{
    QFETCH(int, value2);
    QFETCH(bool, flag);
    QFETCH(int, showType);
    QFETCH(int, storedValue2);
    const QString jid = QStringLiteral("a@x");
    CommonFun::updatePresenceMap({{jid, presence(jid, 2, 1, 3, false, QStringLiteral("s"))}});
    CommonFun::updatePresenceMap({{jid, presence(QStringLiteral("other"), 4, 9, value2, flag, QStringLiteral("t"))},
                                  {QString(), presence(QString(), 4, 9, 9, true)}});

    const PresenceData merged = CommonFun::getPresenceData(jid);
    QCOMPARE(int(merged.showType), showType);
    QCOMPARE(merged.presenceValue1, 9);
    QCOMPARE(merged.presenceValue2, storedValue2);
    QCOMPARE(merged.jid, jid);
    QCOMPARE(merged.statusText, QStringLiteral("s"));
    QVERIFY(!merged.presenceFlag);
    QCOMPARE(CommonFun::getPresenceMap(QStringList {QString()}).size(), 0);
}

void ContextMapsTest::presenceReset()
{
    // The record's own jid differs from its key on purpose: after the reset the jid must be that
    // of the key, a@x and not zz.
    CommonFun::updatePresenceMap({{QStringLiteral("a@x"), presence(QStringLiteral("zz"), 4, 2, 3, false, QStringLiteral("s"))}});
    CommonFun::resetPresenceMap();
    const PresenceData reset = CommonFun::getPresenceData(QStringLiteral("a@x"));
    QCOMPARE(reset.jid, QStringLiteral("a@x"));
    QCOMPARE(reset.showType, PresenceData::ePcOffline);
    QCOMPARE(reset.presenceValue1, 0);
    QCOMPARE(reset.presenceValue2, 0);
    QVERIFY(reset.statusText.isEmpty());
    // The record was stored with the flag false, so the reset turns it on.
    QVERIFY(reset.presenceFlag);
}

void ContextMapsTest::ownPresence()
{
    const QString me = CommonFun::getMyJid();
    // Auto reply is refused until the update below stores show state 4 with the flag set for the
    // own jid.
    QVERIFY(!CommonFun::getPresenceData(me).allowsAutoReply());
    CommonFun::updatePresenceMap({{me, presence(me, 4, 0, 0, true)}});
    QVERIFY(CommonFun::getPresenceData(me).allowsAutoReply());
    QCOMPARE(CommonFun::getPresenceData(QString()).jid, QString());
}

void ContextMapsTest::roomUpdates()
{
    const QString a = QStringLiteral("of1@c.x");
    const QString b = QStringLiteral("of2@c.x");
    CommonFun::updateRoomMap({{a, room(a, QStringLiteral("A"))}, {b, room(b, QStringLiteral("B"))}});
    // A second update replaces the record of a, leaves b alone although it is not in the new map,
    // and ignores the empty key.
    CommonFun::updateRoomMap({{a, room(a, QStringLiteral("A2"))}, {QString(), room(QString(), QStringLiteral("none"))}});

    const QMap<QString, MucRoomData> rooms = CommonFun::getRoomMap();
    QCOMPARE(rooms.keys(), (QStringList {a, b}));
    QCOMPARE(rooms.value(a).roomName, QStringLiteral("A2"));
    QCOMPARE(rooms.value(b).roomName, QStringLiteral("B"));

    const QMap<QString, MucRoomData> some = CommonFun::getRoomMap(QStringList {b, QStringLiteral("of9@c.x")});
    QCOMPARE(some.value(b).roomName, QStringLiteral("B"));
    // An unknown room yields a default record that still has a head image to show.
    QCOMPARE(some.value(QStringLiteral("of9@c.x")).headImage, MucRoomData::defaultHeadImage());
}

void ContextMapsTest::roomFlags()
{
    const QString a = QStringLiteral("of1@c.x");
    CommonFun::updateRoomMap({{a, room(a, QStringLiteral("A"))}});
    // Resetting an unknown room must not create an entry for it.
    CommonFun::resetRoomFlags(QStringLiteral("of404@c.x"));
    QCOMPARE(CommonFun::getRoomMap().size(), 1);
    CommonFun::resetRoomFlags(a);
    const MucRoomData cleared = CommonFun::getRoomMap().value(a);
    QVERIFY(!cleared.roomFlag1);
    // The reset marks the room as not existing but keeps it as locally existing, and its name
    // survives.
    QVERIFY(!cleared.isExist);
    QVERIFY(cleared.localExist);
    QCOMPARE(cleared.roomName, QStringLiteral("A"));
}

void ContextMapsTest::serviceAccounts()
{
    CServiceNumData account;
    account.iServiceCode = QStringLiteral("S1");
    account.name = QStringLiteral("News");
    CommonFun::updateServiceNumMap({{QStringLiteral("S1"), account}, {QString(), account}});
    QCOMPARE(CommonFun::getServiceNumMap().keys(), QStringList {QStringLiteral("S1")});
    QCOMPARE(CommonFun::getServiceNumMap(7).value(QStringLiteral("S1")).name, QStringLiteral("News"));
    // The map has no such key, so value() builds a default record, whose version is "-1" and not
    // empty.
    QCOMPARE(CommonFun::getServiceNumMap().value(QStringLiteral("none")).version, QStringLiteral("-1"));
}

void ContextMapsTest::withoutContext()
{
    // Drops the context early; the reset in cleanup() then finds an empty pointer and does
    // nothing.
    m_context.reset();
    QVERIFY(!CommonFun::getCommonData());
    CommonFun::addHeadImageRequest(QStringLiteral("bob@x"));
    CommonFun::updateRoomMap({{QStringLiteral("of1@c.x"), MucRoomData()}});
    QVERIFY(CommonFun::getHeadImageRequestList().isEmpty());
    QVERIFY(CommonFun::getRoomMap().isEmpty());
    // Writes are dropped without a context, yet lookups by jid still hand out default records, so
    // callers need no separate check.
    QCOMPARE(CommonFun::getPresenceData(QStringLiteral("a@x")).jid, QStringLiteral("a@x"));
    QCOMPARE(CommonFun::getUserInfoMap(QStringList {QStringLiteral("a@x")}).size(), 1);
}

QTEST_GUILESS_MAIN(ContextMapsTest)
#include "tst_contextmaps.moc"
