/*
 * Runs ChatDataMgr's handlers for service messages, link cards and service cards on hand-built
 * messages and checks what they write into the message, store and hand on. ServiceProbe and
 * MediaProbe are installed as the global instances, so saving, notifying and downloading end in
 * lists. The receiver answers event 4257 with a marked text, which shows when a summary came from
 * the conversation view. The probes live for the whole run, so init() empties their lists before
 * each test or data row.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "common/CommonData.h"
#include "common/UserSettings.h"
#include "core/MessageData.h"
#include "transfer/CMediaMsgMgr.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kRoom = QStringLiteral("room1@c.im.example.invalid");

// Records what the handlers store and hand on.
class ServiceProbe : public ChatDataMgr
{
public:
    // Copies taken at the moment of the call, so a test can tell what was stored from what the
    // handler changed in the message afterwards.
    QList<MessageData> saved;
    QList<MessageData> handedOn;
    void saveReceivedMessage(const MessageData &message) override { saved << message; }
    void notifyMsgReceived(const MessageData &message) override { handedOn << message; }
};

// Records the media downloads asked for.
class MediaProbe : public CMediaMsgMgr
{
public:
    // One list serves both kinds of download: requestMediaFile() leaves the local path,
    // downloadMessageMedia() leaves a fixed text. A voice message sent down the wrong road
    // therefore fails the comparison with its path.
    QStringList paths;
    void downloadMessageMedia(const MessageData &) override { paths << QStringLiteral("chat media"); }
    void requestMediaFile(const MessageData &message) override { paths << message.localFilePath; }
};

// Peer and sender start as the same service account and chatKind is 2. Tests for a group chat or
// another sender overwrite these fields before they call the handler.
MessageData serviceMessage(int type, const QString &serviceType)
{
    MessageData message;
    message.msgId = QStringLiteral("m1");
    message.type = type;
    message.chatKind = 2;
    message.fromJid = QStringLiteral("svc1@im.example.invalid");
    message.peerJid = message.fromJid;
    message.senderNickName = QStringLiteral("Service One");
    message.serviceBusiness.srvCode = QStringLiteral("svc1");
    message.serviceBusiness.type = serviceType;
    return message;
}

} // namespace

class ServiceMessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void serviceSummary_data();
    void serviceSummary();
    void voice_data();
    void voice();
    void linkCard_data();
    void linkCard();
    void groupLinkCardMentions();
    void serviceCard();

private:
    QString voiceFolder() const;

    // Declared first, so it is destroyed last: the context below keeps its log file in this
    // folder.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
    // Filled once in initTestCase(); voiceFolder() derives the expected path from it, so no test
    // may change it.
    UserSettings m_settings;
    RecordingReceiver m_receiver;
    ServiceProbe m_probe;
    MediaProbe m_media;
};

void ServiceMessagesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    m_settings.userFolderName = QStringLiteral("alice");
    m_settings.userFolder = m_dir.filePath(QStringLiteral("msg"));
    m_context->data()->setUserSettings(&m_settings);
    m_receiver.install();
    // The conversation view's display text of some HTML.
    m_receiver.answers.insert(4257, [](BaseEvent &event) {
        // An empty request gets an empty answer without the prefix. "C" comes back as "shown:C",
        // while a message with nothing to show can still end with an empty summary.
        const QString text = RecordingReceiver::requestText(event);
        RecordingReceiver::answerText(event, text.isEmpty() ? QString() : QStringLiteral("shown:") + text);
    });
    ChatDataMgr::setInstance(&m_probe);
    CMediaMsgMgr::setInstance(&m_media);
}

// The probes and the settings are withdrawn while the context still exists, because data() is
// needed to take the settings out; the context goes last.
void ServiceMessagesTest::cleanupTestCase()
{
    CMediaMsgMgr::setInstance(nullptr);
    ChatDataMgr::setInstance(nullptr);
    m_context->data()->setUserSettings(nullptr);
    m_context.reset();
}

// Qt Test calls this before each data row, not only before each test function. Without it the
// second row would find two saved messages where one is expected.
void ServiceMessagesTest::init()
{
    m_probe.saved.clear();
    m_probe.handedOn.clear();
    m_media.paths.clear();
}

// Ends with a slash, so that a file name can be appended directly and the folder can be compared
// as a whole.
QString ServiceMessagesTest::voiceFolder() const
{
    return QFileInfo(m_settings.userFolder).absoluteFilePath() + QStringLiteral("/AudioMsgRec/");
}

// The rows show which field wins. For types 20 and 21 it is the content as it stands. Otherwise a
// title is used, with [link] in front if there is a link; without a title the view's text of the
// content is taken; with neither, a picture gives [pic] and a link gives [link].
void ServiceMessagesTest::serviceSummary_data()
{
    QTest::addColumn<QString>("serviceType");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("img");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("summary");
    QTest::newRow("notice 21 shows its content") << "21" << "" << "您创建T的申请" << "" << "" << "您创建T的申请";
    // Title and link are filled to prove that neither counts: treated like type 2, this row would
    // give the title with [link] in front instead of "C".
    QTest::newRow("notice 20 ignores its title") << "20" << "虚拟团队申请" << "C" << "" << "H" << "C";
    QTest::newRow("notice 29 shows the view's text") << "29" << "" << "您已成功加入T！" << "" << ""
                                                    << "shown:您已成功加入T！";
    QTest::newRow("notice 31 is no content notice") << "31" << "" << "C" << "" << "" << "shown:C";
    QTest::newRow("title") << "1" << "T" << "C" << "" << "" << "T";
    QTest::newRow("title with link") << "2" << "T" << "C" << "" << "H" << "[link]T";
    QTest::newRow("picture only") << "2" << "" << "" << "I" << "" << "[pic]";
    QTest::newRow("link only") << "2" << "" << "" << "" << "M" << "[link]";
    QTest::newRow("nothing") << "1" << "" << "" << "" << "" << "";
}

void ServiceMessagesTest::serviceSummary()
{
    QFETCH(QString, serviceType);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, img);
    QFETCH(QString, link);
    QFETCH(QString, summary);
    // 38 is the message's own type and the same for each row; what varies is the service type,
    // which is held as text in serviceBusiness.
    MessageData message = serviceMessage(38, serviceType);
    message.serviceBusiness.title = title;
    message.serviceBusiness.content = content;
    message.serviceBusiness.img = img;
    // The link goes into mlink here, while linkCard() fills hlink for the other handler.
    message.serviceBusiness.mlink = link;
    m_probe.handleServiceMessage(message);

    // The handler fills the message in place, so the caller's object is checked as well as the
    // copies that the probe took.
    QCOMPARE(message.summary, summary);
    QCOMPARE(message.sender, QStringLiteral("Service One"));
    QCOMPARE(message.titleColor, QStringLiteral("#446B87"));
    QCOMPARE(m_probe.saved.size(), 1);
    QCOMPARE(m_probe.handedOn.size(), 1);
    QCOMPARE(m_probe.handedOn.first().summary, summary);
    // None of the rows has the voice type 3, so nothing may be fetched, not even for the row with
    // a picture.
    QVERIFY(m_media.paths.isEmpty());
}

// Slash and backslash both count as separators, and just the last part of the name may survive:
// "../../outside.amr" has to become "outside.amr" in the voice folder.
void ServiceMessagesTest::voice_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("localName");   // empty: no file, no download
    QTest::newRow("plain name") << "v1.amr" << "v1.amr";
    QTest::newRow("path climbs out") << "../../outside.amr" << "outside.amr";
    QTest::newRow("backslash path") << "..\\..\\evil.amr" << "evil.amr";
    // The "*" leaves the resulting name open. The row still demands one download whose path lies
    // directly in the voice folder.
    QTest::newRow("dot dot") << ".." << "*";
    QTest::newRow("no name") << "" << "";
}

void ServiceMessagesTest::voice()
{
    QFETCH(QString, fileName);
    QFETCH(QString, localName);
    MessageData message = serviceMessage(38, QStringLiteral("3"));
    message.serviceBusiness.fileName = fileName;
    // Shows that the voice type outranks a title: the summary has to be the fixed [voiceAudio].
    message.serviceBusiness.title = QStringLiteral("not shown");
    m_probe.handleServiceMessage(message);

    QCOMPARE(message.summary, QStringLiteral("[voiceAudio]"));
    QCOMPARE(m_probe.saved.size(), 1);
    QCOMPARE(m_probe.handedOn.size(), 1);
    // Without a file name there is no path and no download, yet the message is still stored and
    // handed on once, as checked above.
    if (localName.isEmpty()) {
        QVERIFY(message.localFilePath.isEmpty());
        QVERIFY(m_media.paths.isEmpty());
        return;
    }
    // Whatever the name, the file lies directly in the voice folder.
    QCOMPARE(QFileInfo(message.localFilePath).absolutePath() + QLatin1Char('/'), voiceFolder());
    if (localName != QLatin1String("*"))
        QCOMPARE(message.localFilePath, voiceFolder() + localName);
    // The download request, the message and the handed-on copy have to name the same file, or the
    // view would look for the voice somewhere else than where it is saved.
    QCOMPARE(m_media.paths, QStringList {message.localFilePath});
    QCOMPARE(m_probe.handedOn.first().localFilePath, message.localFilePath);
}

// The colour follows the sender: #368760 for the account's own card, #446B87 for the others.
// storedFrom is the sender in the saved copy, which differs from fromJid where that has no user
// part.
void ServiceMessagesTest::linkCard_data()
{
    QTest::addColumn<QString>("fromJid");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("storedFrom");
    const QString svc = QStringLiteral("svc1@im.example.invalid");
    QTest::newRow("peer's card") << svc << "T" << "H" << "[link]T" << "#446B87" << svc;
    QTest::newRow("own card") << kMe << "T" << "" << "T" << "#368760" << kMe;
    QTest::newRow("untitled shows the view's text") << svc << "" << "" << "shown:C" << "#446B87" << svc;
    QTest::newRow("no user part: the account's JID") << "@im.example.invalid" << "T" << "" << "T" << "#446B87" << svc;
    QTest::newRow("no sender: the account's JID") << "" << "T" << "" << "T" << "#446B87" << svc;
}

void ServiceMessagesTest::linkCard()
{
    QFETCH(QString, fromJid);
    QFETCH(QString, title);
    QFETCH(QString, link);
    QFETCH(QString, summary);
    QFETCH(QString, color);
    QFETCH(QString, storedFrom);
    MessageData message = serviceMessage(39, QStringLiteral("2"));
    message.fromJid = fromJid;
    message.serviceBusiness.title = title;
    message.serviceBusiness.content = QStringLiteral("C");
    message.serviceBusiness.hlink = link;
    // In a group this text would count as a mention. With chatKind 2 it has to come back
    // unchanged.
    message.serviceBusiness.atText = QStringLiteral("{{@all|all}}");
    m_probe.handleServiceLinkMessage(message);

    QCOMPARE(message.summary, summary);
    QCOMPARE(message.titleColor, color);
    QCOMPARE(message.sender, QStringLiteral("Service One"));
    QVERIFY(!message.mentionsMe);   // mentions count in group chats only
    QCOMPARE(message.serviceBusiness.atText, QStringLiteral("{{@all|all}}"));
    QCOMPARE(m_probe.saved.size(), 1);
    // Read from the saved copy: an unusable sender has to be replaced before the message is
    // stored, not after.
    QCOMPARE(m_probe.saved.first().fromJid, storedFrom);
    QCOMPARE(m_probe.handedOn.size(), 1);
}

// In a group the mention text is rewritten: {{@all|all}} turns into a link, and the markup around
// it is escaped so that it shows as text. The rewritten form is what gets stored and what goes
// into the summary.
void ServiceMessagesTest::groupLinkCardMentions()
{
    MessageData message = serviceMessage(39, QStringLiteral("2"));
    message.chatKind = 3;
    message.peerJid = kRoom;
    message.fromJid = QStringLiteral("bob@im.example.invalid");
    message.senderNickName = QStringLiteral("Bob");
    message.serviceBusiness.title = QStringLiteral("T");
    message.serviceBusiness.atText = QStringLiteral("{{@all|all}} <img src=x onerror=alert(1)>");
    m_probe.handleServiceLinkMessage(message);

    QVERIFY(message.mentionsMe);
    const QString mentions = message.serviceBusiness.atText;
    QVERIFY(mentions.contains(QStringLiteral("metion://urllink//all")));
    QVERIFY(mentions.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;")));
    QVERIFY(!mentions.contains(QStringLiteral("<img")));
    // Put together from "Bob:" for the sender, "T" for the title, without [link] because hlink is
    // empty, and the view's answer to the rewritten mentions.
    QCOMPARE(message.summary, QStringLiteral("Bob:Tshown:") + mentions);
    QCOMPARE(m_probe.saved.first().serviceBusiness.atText, mentions);
    QVERIFY(m_probe.handedOn.first().mentionsMe);
}

// The card comes from the XML element: srvCode, title and photo become cardJid, cardName and
// cardAvatar. The message starts with type 0, so the 40 can only have been set by the handler.
void ServiceMessagesTest::serviceCard()
{
    QDomDocument document;
    QVERIFY(document.setContent(QStringLiteral(
        "<VCardService><srvCode>svc9</srvCode><title>News</title><photo>n.png</photo></VCardService>")));
    MessageData message = serviceMessage(0, QString());
    m_probe.handleServiceCardMessage(message, document.documentElement());

    QCOMPARE(message.type, 40);
    QCOMPARE(message.cardJid, QStringLiteral("svc9"));
    QCOMPARE(message.cardName, QStringLiteral("News"));
    QCOMPARE(message.cardAvatar, QStringLiteral("n.png"));
    QCOMPARE(message.summary, QStringLiteral("[serviceVcard]"));
    // serviceMessage() sets no body, so this text was written by the handler.
    QVERIFY(message.body.contains(QStringLiteral("serviceVcard")));
    QCOMPARE(m_probe.saved.size(), 1);
    QCOMPARE(m_probe.handedOn.size(), 1);
    QCOMPARE(m_probe.handedOn.first().cardJid, QStringLiteral("svc9"));
}

QTEST_MAIN(ServiceMessagesTest)
#include "tst_servicemessages.moc"
