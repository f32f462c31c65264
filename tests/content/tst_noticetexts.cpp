/*
 * Checks the wording of chat notices in their two forms, HTML with names escaped and plain text
 * with names untouched. A translator installed for the whole run maps text keys to short patterns
 * such as "join(%1)", so an expected string shows which key was chosen and which name landed in
 * which place. Customer service and recall notices are table-driven, while the red packet and file
 * notices are compared directly. The names are hostile on purpose, so a missed escape or a second
 * substitution changes the result.
 */
#include "content/NoticeTexts.h"
#include "core/CustomerServiceNotice.h"
#include "tests/support/KeyTranslator.h"

#include <QtTest>

#include <memory>

namespace {

// Names that try to become markup, an attribute end and a placeholder.
const QString kUser = QStringLiteral("U<'\"&%2>");
// The %1 inside this name must survive: filling a pattern with one arg() call after another could
// take it for a place still to be filled.
const QString kAgent = QStringLiteral("A%1<i>");
const QString kGroup = QStringLiteral("G'%2");
const QString kSender = QStringLiteral("S&<");
// Written out by hand rather than computed, so the expectation doesn't depend on the escaping
// under test. The %2 stays as it is because escaping concerns only markup characters.
const QString kUserHtml = QStringLiteral("U&lt;&#39;&quot;&amp;%2&gt;");
const QString kAgentHtml = QStringLiteral("A%1&lt;i&gt;");
const QString kGroupHtml = QStringLiteral("G&#39;%2");
const QString kSenderHtml = QStringLiteral("S&amp;&lt;");

} // namespace

class NoticeTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void customerServiceNotice_data();
    void customerServiceNotice();
    void recallNotice_data();
    void recallNotice();
    void redPacket();
    void offlineFileReceived();

private:
    std::unique_ptr<KeyTranslator> m_translator;
};

void NoticeTextsTest::initTestCase()
{
    // Keys left out of this map, such as sessionClosed, are expected to come out as the key
    // itself. The patterns carry the placeholders, so a name can only appear in a notice whose key
    // is listed here.
    m_translator = std::make_unique<KeyTranslator>(QMap<QByteArray, QString>{
        {"joinSession", "join(%1)"},
        {"serviceForYou", "serve(%1)"},
        {"sessionTransferTo", "to(%1)"},
        {"sessionTransferToGroup", "toGroup(%1)"},
        {"fromAgentTransferSession", "from(%1)"},
        {"helloSessionTransferTo", "helloTo(%1)"},
        {"helloSessionTransferToGroup", "helloGroup(%1,%2)"},
        {"systemSessionTimeoutNotice", "timeout(%1,%2)"},
    });
}

void NoticeTextsTest::cleanupTestCase()
{
    m_translator.reset();
}

void NoticeTextsTest::customerServiceNotice_data()
{
    QTest::addColumn<int>("noticeType");
    QTest::addColumn<int>("clt");
    QTest::addColumn<bool>("agent");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("workGroup");
    QTest::addColumn<int>("idle");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");

    // The values must be streamed in the order of the addColumn calls. idle comes last in the
    // parameters so that it can default to 0, but is streamed before html to match its column.
    auto row = [](const char *name, int type, int clt, bool agent, bool own, const QString &group,
                  const QString &html, const QString &plain, int idle = 0) {
        QTest::newRow(name) << type << clt << agent << own << group << idle << html << plain;
    };
    row("joined, agent", 0, 0, true, false, "", "join(" + kUserHtml + ")", "join(" + kUser + ")");
    row("joined, customer", 0, 0, false, false, "", "serve(" + kAgentHtml + ")", "serve(" + kAgent + ")");
    // For a transfer of one's own, the work group decides the wording: empty names the agent,
    // filled names the group.
    row("transferred by me to an agent", 1, 0, true, true, "", "to(" + kAgentHtml + ")", "to(" + kAgent + ")");
    row("transferred by me to a group", 1, 0, true, true, kGroup, "toGroup(" + kGroupHtml + ")",
        "toGroup(" + kGroup + ")");
    // The group is filled here too, yet the notice names the sender: for an agent who didn't make
    // the transfer, the group plays no part.
    row("transferred to me", 1, 0, true, false, kGroup, "from(" + kSenderHtml + ")", "from(" + kSender + ")");
    row("customer: to an agent", 1, 0, false, false, "", "helloTo(" + kAgentHtml + ")", "helloTo(" + kAgent + ")");
    // The group first, the agent second; neither captures the other's place.
    row("customer: to a group", 1, 0, false, true, kGroup, "helloGroup(" + kGroupHtml + "," + kAgentHtml + ")",
        "helloGroup(" + kGroup + "," + kAgent + ")");
    // Close type 3 would give the agent timeout text to a customer, but an agent gets the same
    // general text.
    row("closed, agent", 2, 3, true, false, "", "thisSessionClosed", "thisSessionClosed");
    row("closed", 2, 0, false, false, "", "sessionClosed", "sessionClosed");
    row("closed by the agent", 2, 1, false, false, "", "sessionClosedByAgent", "sessionClosedByAgent");
    row("closed, user timed out", 2, 2, false, false, "", "userTimeoutSessionClosed", "userTimeoutSessionClosed");
    row("closed, agent timed out", 2, 3, false, false, "", "agentTimeoutSessionClosed", "agentTimeoutSessionClosed");
    // Close types just outside 0 to 3 on either side give empty texts, not the general closing
    // text.
    row("closed, unknown close type", 2, 4, false, false, "", "", "");
    row("closed, negative close type", 2, -1, false, false, "", "", "");
    // 125 seconds are 2 whole minutes. The 30 is the notice's cdown value, not a remainder, which
    // would be 5.
    row("timeout notice", 3, 0, false, false, "", "timeout(2,30)", "timeout(2,30)", 125);
    // Integer division gives -125 / 60 = -2, where rounding down would give -3.
    row("timeout notice, minutes toward zero", 3, 0, true, false, "", "timeout(-2,30)", "timeout(-2,30)", -125);
    // The same idle time as above, but own is true, so both texts must be empty.
    row("timeout notice of my own", 3, 0, false, true, "", "", "", 125);
    row("unknown notice", 4, 0, false, false, "", "", "");
    row("negative notice", -1, 0, true, true, "", "", "");
}

void NoticeTextsTest::customerServiceNotice()
{
    QFETCH(int, noticeType);
    QFETCH(int, clt);
    QFETCH(bool, agent);
    QFETCH(bool, own);
    QFETCH(QString, workGroup);
    QFETCH(int, idle);
    CustomerServiceNotice notice;
    notice.noticeType = noticeType;
    notice.clt = clt;
    notice.wgN = workGroup;
    notice.userName = kUser;
    notice.agentName = kAgent;
    notice.idle = idle;
    notice.cdown = 30;
    // The sender is an argument of its own, not a field of the notice. Only the "transferred to
    // me" row expects to see it.
    const NoticeTexts::Text text = NoticeTexts::customerServiceNotice(notice, agent, own, kSender);
    QTEST(text.html, "html");
    QTEST(text.plain, "plain");
}

void NoticeTextsTest::recallNotice_data()
{
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");

    // The nick is filled in to prove that it's ignored: one's own recall names nobody, so both
    // forms are equal.
    QTest::newRow("own") << true << "<me>" << "youNormalrecallOneMsg" << "youNormalrecallOneMsg";
    QTest::newRow("peer") << false << "Eve" << "\"Eve\"recallOneMsg" << "\"Eve\"recallOneMsg";
    // The quotes around the nick belong to the notice and stay literal in the HTML; only the
    // nick's own characters are escaped.
    QTest::newRow("peer with markup") << false << "<b>Eve's</b>" << "\"&lt;b&gt;Eve&#39;s&lt;/b&gt;\"recallOneMsg"
                                      << "\"<b>Eve's</b>\"recallOneMsg";
}

void NoticeTextsTest::recallNotice()
{
    QFETCH(bool, own);
    QFETCH(QString, nick);
    const NoticeTexts::Text text = NoticeTexts::recallNotice(own, nick);
    QTEST(text.html, "html");
    QTEST(text.plain, "plain");
}

void NoticeTextsTest::redPacket()
{
    const NoticeTexts::Text own = NoticeTexts::redPacket(true, QStringLiteral("<me>"));
    QCOMPARE(own.html, QStringLiteral("youNormalreceiveRedPacket"));
    QCOMPARE(own.plain, own.html);
    const NoticeTexts::Text peer = NoticeTexts::redPacket(false, QStringLiteral("<img src=x onerror='y'>"));
    // Unlike the recall notice, this one puts no quotes around the nick.
    QCOMPARE(peer.html, QStringLiteral("&lt;img src=x onerror=&#39;y&#39;&gt;receiveRedPacket"));
    QCOMPARE(peer.plain, QStringLiteral("<img src=x onerror='y'>receiveRedPacket"));
}

void NoticeTextsTest::offlineFileReceived()
{
    const NoticeTexts::Text own =
        NoticeTexts::offlineFileReceived(true, QStringLiteral("a.txt"), QStringLiteral("1KB"));
    // File name and size are both given but appear in neither form when the notice is one's own.
    QCOMPARE(own.html, QStringLiteral("succRecvOfflineFile"));
    QCOMPARE(own.plain, own.html);
    const NoticeTexts::Text peer =
        NoticeTexts::offlineFileReceived(false, QStringLiteral("a\"<b>'.txt"), QStringLiteral("1.50KB"));
    // The name's own quote becomes &quot; while the pair enclosing the name stays literal, so the
    // two can be told apart in the HTML but not in the plain text.
    QCOMPARE(peer.html, QStringLiteral("otherGetYourFileSuccess:\"a&quot;&lt;b&gt;&#39;.txt\"(1.50KB)"));
    QCOMPARE(peer.plain, QStringLiteral("otherGetYourFileSuccess:\"a\"<b>'.txt\"(1.50KB)"));
}

QTEST_GUILESS_MAIN(NoticeTextsTest)
#include "tst_noticetexts.moc"
