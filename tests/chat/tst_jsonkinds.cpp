/*
 * Checks what each JSON body kind writes into a message and which database row that message
 * becomes. A row of kinds_data goes through ChatDataMgr::handleJsonMessage; kinds then compares
 * type, summary, the members named in the row, read through the members table, and the text made
 * by storedRow. The other tests cover bodies with members of the wrong kind, the folders that
 * names sent by a peer may lead to, and the customer service and recall notices, which are called
 * directly. They share the user folders, contact map and query answers that initTestCase sets up.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/MapService.h"
#include "common/UserSettings.h"
#include "core/FriendData.h"
#include "common/MessageConversion.h"
#include "core/MessageData.h"
#include "platform/PlatformSettings.h"
#include "store/MessageRows.h"
#include "tests/support/KeyTranslator.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
// Set on each message built here. The file kinds copy it into fileTime, which is why the rows
// expect it there.
const QString kTime = QStringLiteral("2026-12-26 10:00:00");
// Stands for a body that cannot be parsed. The kinds then go on with default values and are still
// delivered, unlike a body that parses but has a member of the wrong kind.
const QString kNotJson = QStringLiteral("not json");

using Member = std::function<QString(const MessageData &)>;

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The members the kinds write, by name.
const QMap<QString, Member> &members()
{
    // Built on the first call and kept, so the returned reference stays valid. A new member has to
    // be entered here before a row can name it.
    static const QMap<QString, Member> table = {
        {"body", [](const MessageData &m) { return m.body; }},
        {"content", [](const MessageData &m) { return m.content; }},
        {"fileId", [](const MessageData &m) { return m.fileId; }},
        {"fileName", [](const MessageData &m) { return m.fileName; }},
        {"fileSize", [](const MessageData &m) { return m.fileSize; }},
        {"fileTime", [](const MessageData &m) { return m.fileTime; }},
        {"cloudFileId", [](const MessageData &m) { return m.cloudFileId; }},
        {"receiveStatus", [](const MessageData &m) { return m.receiveStatus; }},
        {"mediaId", [](const MessageData &m) { return m.mediaId; }},
        {"mediaName", [](const MessageData &m) { return m.mediaName; }},
        {"mediaSize", [](const MessageData &m) { return m.mediaSize; }},
        {"mediaDuration", [](const MessageData &m) { return m.mediaDuration; }},
        {"mediaRotate", [](const MessageData &m) { return m.mediaRotate; }},
        {"picId", [](const MessageData &m) { return m.picId; }},
        {"picName", [](const MessageData &m) { return m.picName; }},
        {"localFilePath", [](const MessageData &m) { return m.localFilePath; }},
        {"localPicPath", [](const MessageData &m) { return m.localPicPath; }},
        {"latitude", [](const MessageData &m) { return m.latitude; }},
        {"longitude", [](const MessageData &m) { return m.longitude; }},
        {"address", [](const MessageData &m) { return m.address; }},
        {"mapUrl", [](const MessageData &m) { return m.mapUrl; }},
        {"cardName", [](const MessageData &m) { return m.cardName; }},
        {"cardJid", [](const MessageData &m) { return m.cardJid; }},
        {"cardEc", [](const MessageData &m) { return m.cardEc; }},
        {"cardAvatar", [](const MessageData &m) { return m.cardAvatar; }},
        {"cardSystemAvatar", [](const MessageData &m) { return flagText(m.cardSystemAvatar); }},
        {"vote", [](const MessageData &m) {
             // Members made of several fields are joined with '|', so a row can state them as one
             // text; "u|N|Lunch?|v9|true" is a whole vote.
             return QStringList{m.vote.uid, m.vote.n, m.vote.t, m.vote.vid, flagText(m.vote.sm)}.join('|');
         }},
        {"tid", [](const MessageData &m) { return m.tid; }},
        {"tn", [](const MessageData &m) { return m.tn; }},
        {"chatRecord", [](const MessageData &m) {
             // Gives the number of sub-messages instead of their content, between the title and
             // the picture ids.
             return m.chatRecord.title + '|' + QString::number(m.chatRecord.subMessages.size()) + '|'
                    + m.chatRecord.pictureIds.join(',');
         }},
        {"link", [](const MessageData &m) { return QStringList{m.link.title, m.link.image, m.link.link}.join('|'); }},
        {"joinValidation", [](const MessageData &m) {
             const JoinValidationContent &j = m.joinValidation;
             return QStringList{j.s, j.rn, j.usNames, j.usIds}.join('|');
         }},
        {"apply", [](const MessageData &m) { return QStringList{m.apply.reqid, m.apply.uid, m.apply.rs}.join('|'); }},
        {"videoConference", [](const MessageData &m) {
             const VideoConferenceContent &v = m.videoConference;
             return QStringList{v.rId, v.rN, v.s, v.r}.join('|');
         }},
    };
    return table;
}

// The stored row's type, content, true content and type-dependent columns.
QString storedRow(const MessageData &message)
{
    // Takes the message through both conversions that lead to storage, so an error in either shows
    // up in the row text.
    const MessageDAO row = messageRowFromMessage(messageDataToMessageSave(message), ExtensionRule::Full);
    // Seven columns, and their meaning depends on the type. In "17|||a.txt|1536|3|f1" the last
    // one, videoRotate, holds the file id, while for a video it holds the rotation, as in the
    // closing 90.
    return QStringList{QString::number(row.message_type), row.content, row.true_content, row.extension1,
                       row.extension2, row.extension3, row.videoRotate}
        .join('|');
}

} // namespace

class JsonKindsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void kinds_data();
    void kinds();
    void wrongMemberKinds_data();
    void wrongMemberKinds();
    void fileNamesStayInTheirFolder_data();
    void fileNamesStayInTheirFolder();
    void customerServiceNotice();
    void recallNotice();

private:
    MessageData message(const QString &from, int bodyKind, const QString &body, const QString &nick) const;
    QString expand(QString text, const QString &body) const;

    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<KeyTranslator> m_translator;
    RecordingReceiver m_receiver;
    // The context's data object is given the address of this member, so it has to stay in place
    // until cleanupTestCase takes the pointer back.
    UserSettings m_settings;
    ChatDataMgr m_chat;
};

void JsonKindsTest::initTestCase()
{
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    m_settings.userFolderName = QStringLiteral("alice");
    m_settings.userFolder = m_dir.filePath(QStringLiteral("msg/alice"));
    m_settings.headImageFolder = m_settings.userFolder + QStringLiteral("/designHeadImage/");
    m_context->data()->setUserSettings(&m_settings);
    // Gives a text for one key, whose %1 takes the user name in customerServiceNotice. The other
    // expected texts consist of bare keys such as "shareFile".
    m_translator = std::make_unique<KeyTranslator>(QMap<QByteArray, QString>{{"joinSession", "join(%1)"}});
    m_receiver.install();
    // Wraps whatever text query 4257 is asked with, so that a result shows it went through the
    // query: the topic "Roadmap" reaches the summary as "«Roadmap»", while the member tn keeps the
    // plain name.
    m_receiver.answers.insert(4257, [](BaseEvent &event) {
        RecordingReceiver::answerText(event, "«" + RecordingReceiver::requestText(event) + "»");
    });
    FriendData bob(kBob);
    bob.remark = QStringLiteral("Bob (work)");
    CommonFun::setUserInfoMap({{kBob, bob}});
    // The map service at its default.
    PlatformSettings::setFilePath(m_dir.filePath(QStringLiteral("IM.ini")));
}

void JsonKindsTest::cleanupTestCase()
{
    CommonFun::setUserInfoMap({});
    PlatformSettings::setFilePath(QString());
    // Has to come before the context is reset, since it is reached through m_context, and it
    // removes the pointer to m_settings from the data object.
    m_context->data()->setUserSettings(nullptr);
    m_translator.reset();
    m_context.reset();
}

// Builds a one-to-one message with Bob as peer, also when the sender is kMe. The sender alone
// decides whether a row is about an own message.
MessageData JsonKindsTest::message(const QString &from, int bodyKind, const QString &body, const QString &nick) const
{
    MessageData m;
    m.msgId = QStringLiteral("m-%1").arg(bodyKind);
    m.fromJid = from;
    m.peerJid = kBob;
    m.chatKind = 2;
    m.time = kTime;
    m.bodyKind = bodyKind;
    m.body = body;
    m.senderNickName = nick;
    return m;
}

// Fills in the folders of this run and the row's body.
QString JsonKindsTest::expand(QString text, const QString &body) const
{
    // The user folder comes without a closing slash, so the rows write one after @MSG@; the head
    // image folder brings its own.
    text.replace(QLatin1String("@MSG@"), QFileInfo(m_settings.userFolder).absoluteFilePath());
    text.replace(QLatin1String("@HEAD@"), m_settings.headImageFolder);
    text.replace(QLatin1String("@APP@"), QCoreApplication::applicationDirPath());
    // Replaced last, so that a body which happens to contain one of the other marks is compared as
    // it was sent.
    text.replace(QLatin1String("@BODY@"), body);
    return text;
}

// Most kinds have a second row with a body that is no JSON. It fixes the defaults: the type, the
// summary and the row are still made, with empty texts and zero sizes.
void JsonKindsTest::kinds_data()
{
    QTest::addColumn<bool>("own");
    QTest::addColumn<int>("bodyKind");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("expected"); // "member=value"
    QTest::addColumn<QString>("stored");

    // The size is a plain number of bytes. These three file kinds store it as "1536", whereas a
    // received offline file shows the same number as "1.5KB", since 1536 / 1024 is 1.5.
    const QString file = QStringLiteral("{\"id\":\"f1\",\"n\":\"a.txt\",\"sz\":1536}");
    const QStringList fileMembers{"fileId=f1", "fileName=a.txt", "fileSize=1536", "fileTime=" + kTime,
                                  "cloudFileId="};
    QTest::newRow("shared file") << false << 21 << file << "" << 17 << "[shareFile]" << fileMembers
                                 << "17|||a.txt|1536|3|f1";
    QTest::newRow("offline file") << false << 22 << file << "" << 1 << "[offlineFile]" << fileMembers
                                  << "1|||a.txt|1536|3|f1";
    // A cloud file carries its id twice, in fileId and cloudFileId; the shared and offline files
    // leave cloudFileId empty.
    QTest::newRow("cloud file") << false << 23 << file << "" << 14 << "[cloudFile]"
                                << QStringList{"fileId=f1", "fileSize=1536", "cloudFileId=f1"}
                                << "14|||a.txt|1536|3|f1";
    QTest::newRow("shared file, no json") << false << 21 << kNotJson << "" << 17 << "[shareFile]"
                                          << QStringList{"fileId=", "fileName=", "fileSize=0", "fileTime=" + kTime}
                                          << "17||||0|3|";

    // The name contains markup characters on purpose. In the body, which is HTML, they must be
    // escaped; the summary and fileName keep them as sent.
    const QString received = QStringLiteral("{\"fid\":\"f9\",\"n\":\"a<'b>.txt\",\"sz\":1536}");
    const QString receivedHtml = QStringLiteral("otherGetYourFileSuccess:\"a&lt;&#39;b&gt;.txt\"(1.5KB)");
    QTest::newRow("offline file received by the peer")
        << false << 25 << received << "" << 21 << "otherGetYourFileSuccess:\"a<'b>.txt\"(1.5KB)"
        << QStringList{"body=" + receivedHtml, "fileId=f9", "fileName=a<'b>.txt", "fileSize=1.5KB",
                       "fileTime=" + kTime, "receiveStatus=0"}
        << "21||" + receivedHtml + "|a<'b>.txt||1|";
    // For an own message the text is a fixed one without the file's name, but the size is still
    // read from the body.
    QTest::newRow("offline file received by me")
        << true << 25 << received << "" << 21 << "succRecvOfflineFile"
        << QStringList{"body=succRecvOfflineFile", "fileSize=1.5KB", "receiveStatus=0"}
        << "21||succRecvOfflineFile|a<'b>.txt||1|";
    QTest::newRow("offline file received, no json")
        << false << 25 << kNotJson << "" << 21 << "otherGetYourFileSuccess:\"\"(0B)"
        << QStringList{"fileId=", "fileName=", "fileSize=0B", "receiveStatus=0"}
        << "21||otherGetYourFileSuccess:\"\"(0B)|||1|";

    // Size 2048 becomes "2KB". The clip and its picture each get a path in VideoMsgRec, and both
    // paths are stored, followed by 1 and the rotation.
    QTest::newRow("video")
        << false << 13
        << "{\"id\":\"v1\",\"n\":\"clip.mp4\",\"sz\":2048,\"du\":12,\"ro\":90,"
           "\"pid\":\"p1\",\"pn\":\"clip.jpg\",\"psz\":9}"
        << "" << 4 << "[video]"
        << QStringList{"mediaId=v1", "mediaName=clip.mp4", "mediaSize=2KB", "mediaDuration=12",
                       "mediaRotate=90", "picId=p1", "picName=clip.jpg",
                       "localFilePath=@MSG@/VideoMsgRec/clip.mp4", "localPicPath=@MSG@/VideoMsgRec/clip.jpg"}
        << "4|||@MSG@/VideoMsgRec/clip.mp4|@MSG@/VideoMsgRec/clip.jpg|1|90";
    // Without names the two paths stay empty, and do not become the bare path of the folder.
    QTest::newRow("video, no json")
        << false << 13 << kNotJson << "" << 4 << "[video]"
        << QStringList{"mediaId=", "mediaSize=0B", "mediaDuration=0", "mediaRotate=0", "localFilePath=",
                       "localPicPath="}
        << "4|||||1|0";
    // Here the second extension column holds the duration, 3, where a video stores its picture
    // path.
    QTest::newRow("voice") << false << 14 << "{\"id\":\"a1\",\"n\":\"v.amr\",\"sz\":100,\"du\":3}" << "" << 3
                           << "[voiceAudio]"
                           << QStringList{"mediaId=a1", "mediaName=v.amr", "mediaSize=100B", "mediaDuration=3",
                                          "localFilePath=@MSG@/AudioMsgRec/v.amr"}
                           << "3|||@MSG@/AudioMsgRec/v.amr|3|0|";
    QTest::newRow("voice without size") << false << 14 << "{\"id\":\"a1\",\"n\":\"v.amr\",\"du\":3}" << "" << 3
                                        << "[voiceAudio]" << QStringList{"mediaSize=0B"}
                                        << "3|||@MSG@/AudioMsgRec/v.amr|3|0|";

    const QString mapBase = "web://urllink//" + MapService::kDefaultBaseAddress;
    // The title is the nick name followed by "locations", and the address is the content, both
    // percent-encoded. In "Road&x=1" the & becomes %26 and the = becomes %3D, or the address would
    // add a parameter of its own to the link. Coordinates are written with six decimals, so 32.1
    // becomes 32.100000.
    const QString mapUrl = mapBase
                           + "/marker?location=32.100000,118.800000&title=Bob%20B%E6%9D%8Elocations"
                             "&content=%E5%8D%97%E4%BA%AC%20Road%26x%3D1&output=html";
    QTest::newRow("location")
        << false << 12 << "{\"la\":32.1,\"lo\":118.8,\"ad\":\"南京 Road&x=1\"}" << "Bob B李" << 2
        << "[personlocation]"
        << QStringList{"latitude=32.100000", "longitude=118.800000", "address=南京 Road&x=1", "mapUrl=" + mapUrl}
        << "2|||" + mapUrl + "|南京 Road&x=1||";
    // The title stays empty although the row has the nick name "Bob", so the name goes into the
    // link only after a body that could be read.
    const QString emptyMapUrl =
        mapBase + "/marker?location=0.000000,0.000000&title=&content=&output=html";
    QTest::newRow("location, no json")
        << false << 12 << kNotJson << "Bob" << 2 << "[personlocation]"
        << QStringList{"latitude=0.000000", "longitude=0.000000", "address=", "mapUrl=" + emptyMapUrl}
        << "2|||" + emptyMapUrl + "|||";

    QTest::newRow("person card, system avatar")
        << false << 31 << "{\"fid\":\"s3.png\",\"sys\":1,\"uid\":\"carol\",\"n\":\"Carol\",\"ec\":\"E1\"}" << "" << 5
        << "[cardcase]"
        << QStringList{"cardName=Carol", "cardJid=carol@im.example.invalid", "cardEc=E1",
                       "cardAvatar=@APP@/Resources/SystemAvatar/s3.png", "cardSystemAvatar=true"}
        << "5|||@APP@/Resources/SystemAvatar/s3.png|Carol|carol@im.example.invalid^E1|";
    // Neither 0 nor 2 nor a missing sys makes a system avatar; all three lead to the head image
    // folder.
    for (const char *sys : {"0", "2", ""}) {
        // The whole sys member, with its comma, goes in at %1: "2" gives "sys":2, and the empty
        // text leaves the member out, so the body stays valid JSON.
        const QString body = QStringLiteral("{\"fid\":\"h.png\",%1\"uid\":\"dave@x.invalid\",\"n\":\"D\",\"ec\":\"E\"}")
                                 .arg(*sys ? QStringLiteral("\"sys\":%1,").arg(QLatin1String(sys)) : QString());
        QTest::addRow("person card, system avatar '%s'", sys)
            << false << 31 << body << "" << 5 << "[cardcase]"
            << QStringList{"cardJid=dave@x.invalid", "cardAvatar=@HEAD@h.png", "cardSystemAvatar=false"}
            << "5|||@HEAD@h.png|D|dave@x.invalid^E|";
    }
    // The ^ is stored even when both of its sides are empty, so code that splits the column has to
    // expect empty parts.
    QTest::newRow("person card, no json")
        << false << 31 << kNotJson << "" << 5 << "[cardcase]"
        << QStringList{"cardName=", "cardJid=", "cardEc=", "cardAvatar=", "cardSystemAvatar=false"} << "5|||||^|";
    // The picture id is kept as "F", without the folder a person card puts in front of it.
    QTest::newRow("service card") << false << 32 << "{\"fid\":\"F\",\"sc\":\"svc1\",\"t\":\"Service <T>\"}" << ""
                                  << 40 << "[serviceVcard]"
                                  << QStringList{"cardAvatar=F", "cardJid=svc1", "cardName=Service <T>"}
                                  << "40|||F|Service <T>|svc1|";

    // The message's content member stays empty, yet the stored content is the JSON body, so
    // storage takes it from body for this kind.
    QTest::newRow("vote") << false << 33 << "{\"uid\":\"u\",\"n\":\"N\",\"t\":\"Lunch?\",\"vid\":\"v9\",\"sm\":true}"
                          << "" << 42 << "[vote]" << QStringList{"vote=u|N|Lunch?|v9|true", "content="}
                          << "42|@BODY@|Lunch?||||";
    QTest::newRow("vote, no json") << false << 33 << kNotJson << "" << 42 << "[vote]"
                                   << QStringList{"vote=||||false"} << "42|@BODY@|||||";
    QTest::newRow("topic card") << false << 34 << "{\"id\":\"t1\",\"n\":\"Roadmap\"}" << "" << 44
                                << "[topic]«Roadmap»" << QStringList{"tid=t1", "tn=Roadmap"}
                                << "44||Roadmap|t1|Roadmap||";
    // Query 4257 is asked even with an empty topic, which leaves the two marks around nothing.
    QTest::newRow("topic card, no json") << false << 34 << kNotJson << "" << 44 << "[topic]«»"
                                         << QStringList{"tid=", "tn="} << "44||||||";
    // The body sent by the peer is thrown away and replaced by a notice made from the nick name:
    // escaped in the body, plain in the summary. An own red packet does not mention the nick name
    // at all.
    QTest::newRow("red packet from the peer")
        << false << 35 << "ignored" << "<Eve's>" << 20 << "<Eve's>receiveRedPacket"
        << QStringList{"body=&lt;Eve&#39;s&gt;receiveRedPacket"} << "20|&lt;Eve&#39;s&gt;receiveRedPacket|||||";
    QTest::newRow("red packet of mine") << true << 35 << "ignored" << "<Al>" << 20 << "youNormalreceiveRedPacket"
                                        << QStringList{"body=youNormalreceiveRedPacket"}
                                        << "20|youNormalreceiveRedPacket|||||";

    // The second sub-message has a JSON text as its body, which needs the doubled escapes. Being
    // of subtp 3, it adds its fid "p7" to the picture ids; the first, of subtp 1, is counted but
    // adds none.
    const QString record = QStringLiteral(
        "{\"tt\":\"Talk <1>\",\"subMsgs\":[{\"ctr\":\"b\",\"ctrNn\":\"B\",\"subtp\":1,\"ct\":5,\"bd\":\"hi\"},"
        "{\"subtp\":3,\"bd\":\"{\\\"fid\\\":\\\"p7\\\"}\"}]}");
    QTest::newRow("chat record") << false << 36 << record << "" << 49 << "[chatRecord]"
                                 << QStringList{"chatRecord=Talk &lt;1&gt;|2|p7", "content=@BODY@"}
                                 << "49|@BODY@|Talk &lt;1&gt;||||";
    QTest::newRow("chat record, no json") << false << 36 << kNotJson << "" << 49 << "[chatRecord]"
                                          << QStringList{"chatRecord=|0|", "content=@BODY@"} << "49|@BODY@|||||";
    // The link record is handed on as the peer gave it, but for a picture
    // or address the view may not load or follow, emptied in the record
    // and in the body it keeps.
    QTest::newRow("link") << false << 37 << "{\"t\":\"News <b>\",\"img\":\"i.png\",\"hlk\":\"https://e.example/a\"}"
                          << "" << 50 << "[link]News <b>"
                          << QStringList{"link=News <b>|i.png|https://e.example/a", "content=@BODY@"}
                          << "50|@BODY@|News <b>||||";
    // An address with the javascript scheme is emptied in three places: the link member, the kept
    // content and the stored row. Clearing the member alone would bring the address back when the
    // row is read again.
    QTest::newRow("link, script address")
        << false << 37 << "{\"t\":\"News <b>\",\"img\":\"i.png\",\"hlk\":\"javascript:alert(1)\"}" << "" << 50
        << "[link]News <b>"
        << QStringList{"link=News <b>|i.png|", "content={\"t\":\"News <b>\",\"img\":\"i.png\",\"hlk\":\"\"}"}
        << "50|{\"t\":\"News <b>\",\"img\":\"i.png\",\"hlk\":\"\"}|News <b>||||";
    QTest::newRow("link, no json") << false << 37 << kNotJson << "" << 50 << "[link]"
                                   << QStringList{"link=||", "content=@BODY@"} << "50|@BODY@|||||";
    // Two invited users show how lists are joined: the names with 、 into "A、B", the ids with a
    // comma into "a,b".
    const QString join = QStringLiteral(
        "{\"s\":\"Ann<\",\"rn\":\"R&D\",\"rid\":\"r1\","
        "\"us\":[{\"id\":\"a\",\"n\":\"A\"},{\"id\":\"b\",\"n\":\"B\"}]}");
    // The summary is put together from "Ann<", the first key, "A、B", the second key and "R&D". It
    // stays plain text, while the members and the stored true content have < and & escaped.
    QTest::newRow("join validation")
        << false << 38 << join << "" << 51 << "Ann<valiteWentInviteA、BvaliteJoinMucR&D"
        << QStringList{"joinValidation=Ann&lt;|R&amp;D|A、B|a,b", "content=@BODY@"}
        << "51|@BODY@|Ann&lt;valiteWentInviteA、BvaliteJoinMucR&amp;D||||";
    QTest::newRow("join validation, no json")
        << false << 38 << kNotJson << "" << 51 << "valiteWentInvitevaliteJoinMuc"
        << QStringList{"joinValidation=|||", "content=@BODY@"} << "51|@BODY@|valiteWentInvitevaliteJoinMuc||||";
    // The request id goes into the second extension column. The reason serves as summary and true
    // content, unescaped and without brackets.
    QTest::newRow("request notice") << false << 39 << "{\"reqid\":\"q1\",\"uid\":\"u1\",\"rs\":\"please <add>\"}"
                                    << "" << 54 << "please <add>"
                                    << QStringList{"apply=q1|u1|please <add>", "content=@BODY@"}
                                    << "54|@BODY@|please <add>||q1||";
    QTest::newRow("request notice, no json") << false << 39 << kNotJson << "" << 54 << ""
                                             << QStringList{"apply=||", "content=@BODY@"} << "54|@BODY@|||||";
    // Both content columns hold the body here, and the first extension column holds 51, the number
    // of the body kind. The summary is a fixed text that uses nothing from the body.
    QTest::newRow("video conference")
        << false << 51 << "{\"rId\":\"c1\",\"rN\":\"Weekly\",\"s\":\"S\",\"r\":\"R\"}" << "" << 52
        << "视频会议通知消息"
        << QStringList{"videoConference=c1|Weekly|S|R", "content=@BODY@"} << "52|@BODY@|@BODY@|51|||";
    QTest::newRow("video conference, no json")
        << false << 51 << kNotJson << "" << 52 << "视频会议通知消息"
        << QStringList{"videoConference=|||", "content=@BODY@"} << "52|@BODY@|@BODY@|51|||";
}

void JsonKindsTest::kinds()
{
    QFETCH(bool, own);
    QFETCH(int, bodyKind);
    QFETCH(QString, body);
    QFETCH(QString, nick);
    QFETCH(QStringList, expected);
    QFETCH(QString, stored);
    // Query 4323 has no answer in these tests, so no own name is known and the sender line of an
    // own message is expected to be empty.
    MessageData m = message(own ? kMe : kBob, bodyKind, body, nick);
    m_chat.handleJsonMessage(m);
    QTEST(m.type, "type");
    QTEST(m.summary, "summary");
    // Delivered: the sender line is set.
    QCOMPARE(m.sender, own ? QString() : QStringLiteral("Bob (work)"));
    for (const QString &entry : expected) {
        // Splits at the first '=', so a value may contain more of them, as the parameters of
        // mapUrl do.
        const int eq = entry.indexOf(QLatin1Char('='));
        const QString name = entry.left(eq);
        // A misspelt member name fails here by name. Without the check, value() would return an
        // empty function, and calling that throws.
        QVERIFY2(members().contains(name), qPrintable(name));
        QCOMPARE(name + '=' + members().value(name)(m), expand(entry, body));
    }
    QCOMPARE(storedRow(m), expand(stored, body));
}

// Bodies that parse, but have a member of an unexpected kind. The expected summaries lack the
// brackets of the kinds rows, "shareFile" against "[shareFile]", because delivery is what adds
// them.
void JsonKindsTest::wrongMemberKinds_data()
{
    QTest::addColumn<int>("bodyKind");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("content");

    // The kinds of files, media, location and cards name themselves first.
    QTest::newRow("shared file") << 21 << "{\"n\":{\"x\":1}}" << "shareFile" << "";
    QTest::newRow("video") << 13 << "{\"sz\":\"big\"}" << "video" << "";
    QTest::newRow("location") << 12 << "{\"la\":[1]}" << "personlocation" << "";
    QTest::newRow("offline file received") << 25 << "{\"n\":[1]}" << "消息格式有误" << "";
    QTest::newRow("vote") << 33 << "{\"t\":{\"a\":1}}" << "消息格式有误" << "";
    // The text is valid JSON, but an array where an object is needed. That counts as a wrong
    // member kind and not as missing JSON, so there is no delivery with defaults.
    QTest::newRow("topic card") << 34 << "[1,2]" << "消息格式有误" << "";
    // The structured kinds keep their body all the same.
    QTest::newRow("link") << 37 << "{\"t\":{\"a\":1}}" << "消息格式有误" << "{\"t\":{\"a\":1}}";
    QTest::newRow("join validation") << 38 << "{\"us\":[1]}" << "消息格式有误" << "{\"us\":[1]}";
}

void JsonKindsTest::wrongMemberKinds()
{
    QFETCH(int, bodyKind);
    QFETCH(QString, body);
    MessageData m = message(kBob, bodyKind, body, QStringLiteral("B"));
    // A value set beforehand shows that a body which cannot be used leaves fileName alone instead
    // of clearing it or writing half of the record.
    m.fileName = QStringLiteral("before");
    m_chat.handleJsonMessage(m);
    QTEST(m.summary, "summary");
    QTEST(m.content, "content");
    QCOMPARE(m.fileName, QStringLiteral("before"));
    // Not delivered.
    QVERIFY(m.sender.isEmpty());
}

// A peer chooses these names, and they end up in local paths. Of a name with folders the last part
// is kept; one whose last part is "..", or which has a drive or a control character, is replaced
// by a name the test does not fix.
void JsonKindsTest::fileNamesStayInTheirFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("localName"); // empty: a substitute name

    QTest::newRow("plain") << "clip.mp4" << "clip.mp4";
    QTest::newRow("parent folders") << "../../evil.mp4" << "evil.mp4";
    QTest::newRow("absolute") << "/etc/passwd" << "passwd";
    // Backslashes separate folders on every platform, also where the file system would take them
    // as ordinary characters.
    QTest::newRow("backslashes") << "..\\..\\win.ini" << "win.ini";
    QTest::newRow("parent alone") << ".." << "";
    QTest::newRow("ends in a parent") << "a/.." << "";
    QTest::newRow("drive") << "C:evil.mp4" << "";
    QTest::newRow("control character") << QString("a\nb.mp4") << "";
}

void JsonKindsTest::fileNamesStayInTheirFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, localName);
    // Lets Qt do the quoting and escaping by writing the name as a one-element array and cutting
    // off the brackets: ["clip.mp4"] has 12 characters, and the 10 in the middle are the quoted
    // name. The line feed and backslashes in other rows come out escaped the same way.
    const QString nameJson = QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact));
    const QString value = nameJson.mid(1, nameJson.size() - 2);
    const QString msgFolder = QFileInfo(m_settings.userFolder).absoluteFilePath();
    // A failing check returns from this lambda only. The test is marked as failed, but the
    // statements after the call still run.
    auto check = [&](const QString &path, const QString &folder) {
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        // cleanPath takes off the closing slash of the head image folder, which absolutePath does
        // not have.
        QCOMPARE(QFileInfo(path).absolutePath(), QDir::cleanPath(folder));
        QVERIFY(!QFileInfo(path).fileName().contains(QLatin1String("..")) || localName.contains(".."));
        if (!localName.isEmpty())
            QCOMPARE(QFileInfo(path).fileName(), localName);
    };

    MessageData video = message(kBob, 13, "{\"n\":" + value + ",\"pn\":" + value + "}", QString());
    m_chat.handleJsonMessage(video);
    check(video.localFilePath, msgFolder + "/VideoMsgRec");
    check(video.localPicPath, msgFolder + "/VideoMsgRec");
    // The record keeps the name as sent.
    QCOMPARE(video.mediaName, name);
    // The name as sent still contains any folder parts, so code that opens or saves the file has
    // to use localFilePath or localPicPath instead.
    QCOMPARE(video.picName, name);

    MessageData voice = message(kBob, 14, "{\"n\":" + value + "}", QString());
    m_chat.handleJsonMessage(voice);
    check(voice.localFilePath, msgFolder + "/AudioMsgRec");

    // A card's picture goes to one of two folders depending on sys, and both ways of building the
    // path are held to the same rule.
    for (int sys : {0, 1}) {
        MessageData card = message(kBob, 31, QStringLiteral("{\"fid\":%1,\"sys\":%2}").arg(value).arg(sys), QString());
        m_chat.handleJsonMessage(card);
        check(card.cardAvatar, sys ? QCoreApplication::applicationDirPath() + "/Resources/SystemAvatar"
                                   : m_settings.headImageFolder);
    }
}

void JsonKindsTest::customerServiceNotice()
{
    MessageData m = message(kBob, 0, QString(), QStringLiteral("B"));
    m.isAgentSession = true;
    m.csNotice.noticeType = 0;
    // The name contains markup: the body must have it escaped, while the summary shows it as it
    // is.
    m.csNotice.userName = QStringLiteral("<u onclick='x'>");
    m_chat.handleCustomerServiceNotice(m);
    QCOMPARE(m.type, 46);
    QCOMPARE(m.body, QStringLiteral("join(&lt;u onclick=&#39;x&#39;&gt;)"));
    QCOMPARE(m.summary, QStringLiteral("join(<u onclick='x'>)"));

    // Differs from the first case in sender, notice type and session flag together, so it does not
    // tell which of them leaves the text out. What it fixes is that type 46 is set even when body
    // and summary stay empty.
    MessageData timeout = message(kMe, 0, QString(), QStringLiteral("A"));
    timeout.csNotice.noticeType = 3;
    timeout.csNotice.idle = 125;
    m_chat.handleCustomerServiceNotice(timeout);
    QCOMPARE(timeout.type, 46);
    QVERIFY(timeout.body.isEmpty());
    QVERIFY(timeout.summary.isEmpty());
}

void JsonKindsTest::recallNotice()
{
    // The old body must be gone afterwards. The nick name is put in quotation marks, escaped in
    // the body and plain in the summary, and the stored row has the notice in its content column
    // with the true content empty.
    MessageData peer = message(kBob, 0, QStringLiteral("old"), QStringLiteral("Eve <x>"));
    m_chat.getRecallNoticeText(peer);
    QCOMPARE(peer.type, 41);
    QCOMPARE(peer.body, QStringLiteral("\"Eve &lt;x&gt;\"recallOneMsg"));
    QCOMPARE(peer.summary, QStringLiteral("\"Eve <x>\"recallOneMsg"));
    QCOMPARE(storedRow(peer), QStringLiteral("41|\"Eve &lt;x&gt;\"recallOneMsg|||||"));

    // The own notice is a fixed text without a nick name. There is nothing to escape in it, so
    // body and summary are equal.
    MessageData own = message(kMe, 0, QStringLiteral("old"), QStringLiteral("Al"));
    m_chat.getRecallNoticeText(own);
    QCOMPARE(own.body, QStringLiteral("youNormalrecallOneMsg"));
    QCOMPARE(own.summary, own.body);
}

QTEST_GUILESS_MAIN(JsonKindsTest)
#include "tst_jsonkinds.moc"
