/*
 * Pushes messages built by hand through the receiving code and checks what comes out at both ends:
 * the copy a recording receiver catches on event 4248, and the rows read after the store has been
 * closed and opened again. Expected values are exact strings, put together by small tag and
 * paragraph builders, so attribute order, spacing and quoting count. init() and cleanup() give
 * each data row its own store, session manager, settings and receiver. Tables are built before
 * init() runs, so paths known only at run time stand in them as placeholders that filled()
 * resolves just before the comparison.
 */
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/ProductTeamAccount.h"
#include "common/UserSettings.h"
#include "content/TextPictureHtml.h"
#include "core/MessageData.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestFileIo.h"
#include "tests/support/TestStore.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace PeerIds;
using ImageMap = QMap<QString, QString>;

namespace {

// kinds() reads each message back from the session of these two, whichever of them sent it. A
// message from kMe is the account's own.
const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");

// Placeholders of the expected texts, filled in at run time.
const QString kTransparent = QStringLiteral("@TRANS@"); // file URL of the transparent picture
// A placeholder is needed because Qt Test calls the _data function before the first init(), when
// the store and its folder do not exist yet.
const QString kPictures = QStringLiteral("@PICS@");     // file URL of the local picture folder

// The stored and the displayed tag differ in the blanks around the equals sign of onerror. The
// comparisons are exact, so the two spellings must stay apart.
const QString kOnLoad = QStringLiteral("onload=\"javascript:resizeImg(this);\"");
const QString kStoredOnError = QStringLiteral("onerror = \"javascript:replaceErrImg(this);\"");
const QString kOnError = QStringLiteral("onerror=\"javascript:replaceErrImg(this);\"");

// A relative path is resolved against the working directory. Full encoding percent-encodes
// characters such as a line feed, so a file name that holds one can still be found in a message
// body.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// The stored tag of a JSON picture of the given thumbnail file, name and size.
QString storedTag(const QString &thumb, const QString &name, const QString &fileId, const QString &size,
                  int w, int h, int sz)
{
    // Name and file id must come already escaped for HTML, since nothing is escaped here. The
    // three-argument arg() fills its places in one pass, so a percent sign in a name is not taken
    // for a place. Sequence 7 has to match the sequenceId set in kinds().
    return QStringLiteral("<img src=\"../alice/picRec/%1\" name=\"%2\" fileid=\"%3\" sequence=\"7\" ")
               .arg(thumb, name, fileId)
        + kOnLoad + QLatin1Char(' ') + kStoredOnError
        + QStringLiteral(" style='%1' truewidth=\"%2\" trueheight=\"%3\" size=\"%4\"/>").arg(size).arg(w).arg(h).arg(sz);
}

// The display tag of a JSON picture whose thumbnail is not there yet.
QString missingTag(const QString &name, const QString &fileId, const QString &size, int w, int h, int sz)
{
    // The waiting tag has no onload or onerror handler, and its size shares one style attribute
    // with the loading background. The first arg() fills %1 to %4; each later one takes the lowest
    // number left, so w, h and sz must follow in this order.
    return QStringLiteral("<img src=\"%1\" name=\"%2\" fileid=\"%3\" sequence=\"7\" style='%4"
                          "background:url(./images/picloading.gif) no-repeat center;background-color:#f2f3f5;' "
                          "trueWidth=\"%5\" trueHeight=\"%6\" size=\"%7\"/>")
        .arg(kTransparent, name, fileId, size)
        .arg(w)
        .arg(h)
        .arg(sz);
}

// The display tag of a JSON picture whose thumbnail is there.
QString presentTag(const QString &thumb, const QString &name, const QString &fileId, const QString &size, int w,
                   int h, int sz)
{
    // Folder and file name are joined without a separator, so whatever replaces the folder
    // placeholder must end in a slash.
    return QStringLiteral("<img src=\"%1%2\" name=\"%3\" fileid=\"%4\" sequence=\"7\" ").arg(kPictures, thumb, name, fileId)
        + kOnLoad + QLatin1Char(' ') + kOnError
        + QStringLiteral(" style='%1' truewidth=\"%2\" trueheight=\"%3\" size=\"%4\"/>").arg(size).arg(w).arg(h).arg(sz);
}

// Without css there is no style attribute at all, not an empty one. The css goes in unchanged, so
// a leading blank, which the rich text rows have and the own chat font row lacks, is part of the
// expected text.
QString paragraph(const QString &text, const QString &css = QString())
{
    return (css.isEmpty() ? QStringLiteral("<p><span>") : QStringLiteral("<p><span style=\"") + css + QStringLiteral("\">"))
        + text + QStringLiteral("</span></p>\n");
}

// Display size of the 1000 by 500 test picture once its longer side is brought down to 256: 500 *
// 256 / 1000 = 128.
const QString kWide = QStringLiteral("width:256px;height:128px;");

} // namespace

// The text and picture kinds pushed through the endpoint onto real store
// files: the message handed on to the chat window and the row read back
// through the store, per kind.
class TestJsonTextKinds : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this pair around every data row, not just around every test function, so no row
    // sees messages or files of the one before.
    void init();
    void cleanup();

    void kinds_data();
    void kinds();
    void hostileFileNamesStayInTheirFolders();
    void richTextFailureLogsNoBody();
    void productTeamByUserPart_data();
    void productTeamByUserPart();

private:
    // Takes its text by value because the replacing works in place and the expected text of the
    // caller must stay as it was.
    QString filled(QString text) const;
    // Ends in a slash so that a file name can be appended directly. QDir::absolutePath() drops
    // that slash, which is why callers using it add one again.
    QString pictureFolder() const { return m_settings.userFolder + QStringLiteral("/picRec/"); }

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    // The store's common data holds a plain pointer to this member between init() and cleanup(),
    // so it must not be moved or replaced by another object meanwhile.
    UserSettings m_settings;
    // Filled by the handler for event 4248. It gathers over a whole test function, so tests that
    // send several messages look at the last entry or compare counts.
    QList<MessageData> m_handedOn;
};

void TestJsonTextKinds::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    // The test object lives through all rows, so the settings are put back to their defaults
    // before the needed ones are set.
    m_settings = UserSettings();
    m_settings.userFolderName = QStringLiteral("alice");
    // The folder on disk is called msg, while the stored tags are expected to say
    // ../alice/picRec/. A mix-up of the path on disk with the stored one therefore shows.
    m_settings.userFolder = m_store->accountFolder() + QStringLiteral("/msg");
    // Font and size come back in the row for own text, as font-family:'Arial' and font-size:16px.
    m_settings.chatFontFamily = QStringLiteral("Arial");
    m_settings.chatFontSize = 16;
    QVERIFY(QDir().mkpath(pictureFolder()));
    // Makes have.png the one picture whose thumbnail exists from the start. The three bytes are no
    // real image; the expected sizes come from the message, not from the file.
    QVERIFY(TestFileIo::write(pictureFolder() + QStringLiteral("have.png.256x256_100.png"), "png"));
    m_store->context().data()->setUserSettings(&m_settings);
    // Leaves no ChatDataMgr instance set from an earlier row, whose store and sessions are gone by
    // now.
    ChatDataMgr::setInstance(nullptr);
    m_handedOn.clear();
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    // Handlers are keyed by event number. Event 4161 gets a true flag as its answer; 4248 carries
    // the finished message, which goes into the list the tests inspect.
    m_receiver->answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    m_receiver->answers.insert(4248, PushedMessages::collectInto(m_handedOn));
}

// The order matters: the receiver goes first, then the raw pointers are cleared while the store
// through which the common data is reached still exists, and only then are the sessions and the
// store destroyed.
void TestJsonTextKinds::cleanup()
{
    m_receiver.reset();
    m_store->context().data()->setUserSettings(nullptr);
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
    // Set through a static call and not through the store, so destroying the store would not clear
    // it.
    ProductTeamAccount::setAccount(QString(), QString());
}

QString TestJsonTextKinds::filled(QString text) const
{
    // The path is relative, so the expected URL depends on the working directory of the test run.
    text.replace(kTransparent, fileUrl(QStringLiteral("Resources/Image/transPic.png")));
    text.replace(kPictures, fileUrl(QDir(pictureFolder()).absolutePath()) + QLatin1Char('/'));
    return text;
}

// Values must be streamed in the order and with the exact types of the columns. An empty shown
// value is a marker: kinds() then expects the waiting tag of a picture without a name.
void TestJsonTextKinds::kinds_data()
{
    QTest::addColumn<int>("bodyKind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("autoReply");
    QTest::addColumn<bool>("burn");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("shown");   // body handed on
    QTest::addColumn<QString>("content"); // content handed on and stored
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("picFileList");
    QTest::addColumn<ImageMap>("imageMap");
    QTest::addColumn<QString>("trueContent"); // stored plain text; @OBJ@ stands for a picture

    const ImageMap none;
    // Blanks at both ends are dropped, inner double blanks become non-breaking ones and an empty
    // line becomes its own paragraph. The summary folds white space into single blanks. The final
    // blank of the plain text is not the one from the body: the row with "hi" expects "hi " as
    // well.
    QTest::newRow("text")
        << 1 << kBob << false << false << QStringLiteral("  hello  world\n\nbye ") << 0
        << paragraph("hello&nbsp;&nbsp;world") + "<p><br/></p>\n" + paragraph("bye")
        << paragraph("hello&nbsp;&nbsp;world") + "<p><br/></p>\n" + paragraph("bye")
        << QStringLiteral("hello world bye") << QString() << none << QStringLiteral("hello  world\n\nbye ");
    // Escaping belongs to the HTML forms only. Summary and plain text keep the characters as they
    // were sent.
    QTest::newRow("text, markup and quotes shown as text")
        << 1 << kBob << false << false << QStringLiteral("<img src=x onerror=alert(1)> it's \"q\" & co") << 0
        << paragraph("&lt;img src=x onerror=alert(1)&gt; it&#39;s &quot;q&quot; &amp; co")
        << paragraph("&lt;img src=x onerror=alert(1)&gt; it&#39;s &quot;q&quot; &amp; co")
        << QStringLiteral("<img src=x onerror=alert(1)> it's \"q\" & co") << QString() << none
        << QStringLiteral("<img src=x onerror=alert(1)> it's \"q\" & co ");
    // Only the account's own plain text takes the chat font from the settings; the same kind of
    // text from the peer has no style.
    QTest::newRow("own text in the own chat font")
        << 1 << kMe << false << false << QStringLiteral("hi") << 0
        << paragraph("hi", "font-family:'Arial'; font-size:16px;") << paragraph("hi", "font-family:'Arial'; font-size:16px;")
        << QStringLiteral("hi") << QString() << none << QStringLiteral("hi ");
    // The only row with a type other than 0, which makes kinds() expect the shown body in the
    // content column and an empty picture list column. The prefix appears in the summary alone.
    QTest::newRow("topic text")
        << 1001 << kBob << false << false << QStringLiteral("agenda") << 45 << paragraph("agenda") << paragraph("agenda")
        << QStringLiteral("[topic]agenda") << QString() << none << QStringLiteral("agenda ");
    // Each short key gives one property: fs 14 becomes 14px, fw 1 becomes weight 600, st 1 italic
    // and td 1 underline.
    const QString richCss = QStringLiteral(" font-family:'Arial'; font-size:14px; color:#ff0000; font-weight:600; "
                                           "font-style:italic; text-decoration: underline;");
    QTest::newRow("rich text")
        << 2 << kBob << false << false
        << QStringLiteral("{\"t\":\"Hi <b>\",\"ff\":\"Arial\",\"fs\":\"14\",\"cl\":\"#ff0000\",\"fw\":\"1\",\"st\":\"1\",\"td\":\"1\"}")
        << 0 << paragraph("Hi &lt;b&gt;", richCss) << paragraph("Hi &lt;b&gt;", richCss) << QStringLiteral("Hi <b>")
        << QString() << none << QStringLiteral("Hi <b> ");
    // A font name with a quote, a size with a unit and a colour with a semicolon could each break
    // out of the style attribute. Each is dropped alone, the text stays, and with nothing left
    // there is no style attribute.
    QTest::newRow("rich text, style values in other forms left out")
        << 2 << kBob << false << false
        << QStringLiteral("{\"t\":\"x\",\"ff\":\"a';background:url(http://e.invalid/)\",\"fs\":\"12px;x\","
                          "\"cl\":\"red;background:url(x)\"}")
        << 0 << paragraph("x") << paragraph("x") << QStringLiteral("x") << QString() << none << QStringLiteral("x ");
    // The size comes before the colour although the JSON has them the other way round: the output
    // order is fixed.
    QTest::newRow("rich text, colour word and short colour")
        << 2 << kBob << false << false << QStringLiteral("{\"t\":\"x\",\"cl\":\"teal\",\"fs\":\"9\"}") << 0
        << paragraph("x", " font-size:9px; color:teal;") << paragraph("x", " font-size:9px; color:teal;")
        << QStringLiteral("x") << QString() << none << QStringLiteral("x ");
    // An unreadable body still yields a message: one empty paragraph and an empty summary.
    QTest::newRow("rich text that is no JSON")
        << 2 << kBob << false << false << QStringLiteral("not json") << 0 << QStringLiteral("<p><br/></p>\n")
        << QStringLiteral("<p><br/></p>\n") << QString() << QString() << none << QStringLiteral("\n");
    QTest::newRow("styled auto reply")
        << 0 << kBob << true << false << QStringLiteral("{\"t\":\"away\",\"fw\":\"1\"}") << 0
        << paragraph("away", " font-weight:600;") << paragraph("away", " font-weight:600;") << QStringLiteral("away")
        << QString() << none << QStringLiteral("away ");
    // Unlike rich text, an auto reply that is not JSON is taken as HTML: the b element survives,
    // its onclick attribute does not, and no paragraph is put around it.
    QTest::newRow("styled auto reply that is no JSON")
        << 0 << kBob << true << false << QStringLiteral("<b onclick='x'>away</b>") << 0
        << QStringLiteral("<b>away</b>")
        << QStringLiteral("<b>away</b>") << QStringLiteral("away")
        << QString() << none << QStringLiteral("away");

    const QString picture = QStringLiteral("{\"id\":\"%1\",\"fid\":\"F1\",\"sz\":10,\"w\":1000,\"h\":500}");
    // A name without a dot gets .jpg before the thumbnail ending, so abc turns into
    // abc.jpg.256x256_100.jpg. The tag's name and the download map keep plain abc.
    QTest::newRow("picture")
        << 3 << kBob << false << false << picture.arg("abc") << 0 << missingTag("abc", "F1", kWide, 1000, 500, 10)
        << storedTag("abc.jpg.256x256_100.jpg", "abc", "F1", kWide, 1000, 500, 10) << QStringLiteral("[pic]")
        << QStringLiteral("abc.jpg.256x256_100.jpg") << ImageMap{{"F1", "abc"}} << QStringLiteral("@OBJ@");
    // With the thumbnail on disk the shown tag points at the file and the download map stays
    // empty. The stored tag has the same form as for a picture still to be fetched.
    QTest::newRow("picture already here")
        << 3 << kBob << false << false << picture.arg("have.png") << 0
        << presentTag("have.png.256x256_100.png", "have.png", "F1", kWide, 1000, 500, 10)
        << storedTag("have.png.256x256_100.png", "have.png", "F1", kWide, 1000, 500, 10) << QStringLiteral("[pic]")
        << QStringLiteral("have.png.256x256_100.png") << none << QStringLiteral("@OBJ@");
    // A GIF is neither scaled down nor given a thumbnail ending, and the upper-case suffix counts
    // too.
    QTest::newRow("GIF keeps its name and size")
        << 3 << kBob << false << false << picture.arg("x.GIF") << 0
        << missingTag("x.GIF", "F1", "width:1000px;height:500px;", 1000, 500, 10)
        << storedTag("x.GIF", "x.GIF", "F1", "width:1000px;height:500px;", 1000, 500, 10) << QStringLiteral("[pic]")
        << QStringLiteral("x.GIF") << ImageMap{{"F1", "x.GIF"}} << QStringLiteral("@OBJ@");
    // The burn_ prefix becomes part of the name everywhere, in the download map as well, and the
    // summary does not reveal that it was a picture.
    QTest::newRow("burn after reading")
        << 3 << kBob << false << true << picture.arg("p.jpg") << 0 << missingTag("burn_p.jpg", "F1", kWide, 1000, 500, 10)
        << storedTag("burn_p.jpg.256x256_100.jpg", "burn_p.jpg", "F1", kWide, 1000, 500, 10)
        << QStringLiteral("[阅后即焚消息]") << QStringLiteral("burn_p.jpg.256x256_100.jpg")
        << ImageMap{{"F1", "burn_p.jpg"}} << QStringLiteral("@OBJ@");
    // The file in the stored tag loses its path first, so e"v'il has no dot and gets .jpg. The
    // picture list works on the whole name: the text after its last dot, here /e"v'il from the
    // second "..", is repeated as the suffix.
    QTest::newRow("picture named with a path and a quote")
        << 3 << kBob << false << false << picture.arg("../../e\\\"v'il") << 0
        << missingTag("../../e&quot;v&#39;il", "F1", kWide, 1000, 500, 10)
        << storedTag("e&quot;v&#39;il.jpg.256x256_100.jpg", "../../e&quot;v&#39;il", "F1", kWide, 1000, 500, 10)
        << QStringLiteral("[pic]") << QStringLiteral("../../e\"v'il.256x256_100./e\"v'il")
        << ImageMap{{"F1", "../../e\"v'il"}} << QStringLiteral("@OBJ@");
    // Width and height of 0 are raised to the smallest display size of 30 by 30. Having no file id
    // and no name, the picture is not put up for download.
    QTest::newRow("picture that is no JSON")
        << 3 << kBob << false << false << QStringLiteral("oops") << 0 << QString()
        << storedTag(".jpg.256x256_100.jpg", "", "", "width:30px;height:30px;", 0, 0, 0) << QStringLiteral("[pic]")
        << QStringLiteral(".jpg.256x256_100.jpg") << none << QStringLiteral("@OBJ@");

    // Of the two pictures p1 is still to be fetched and have.png is on disk, so a row covers both
    // kinds of tag and only G1 can turn up in the download map.
    const QString two = QStringLiteral("{\"t\":\"%1\",\"fs\":\"13\",\"img\":[{\"id\":\"p1\",\"fid\":\"G1\",\"sz\":1,\"w\":20,"
                                       "\"h\":20},{\"id\":\"have.png\",\"fid\":\"G2\",\"sz\":2,\"w\":20,\"h\":20}]}");
    // Pictures of 20 by 20 are enlarged to the minimum of 30, while truewidth and trueheight keep
    // 20.
    const QString small = QStringLiteral("width:30px;height:30px;");
    const QString css = QStringLiteral(" font-size:13px;");
    const auto span = [&](const QString &text) { return "<span style=\"" + css + "\">" + text + "</span>"; };
    const QString stored1 = storedTag("p1.jpg.256x256_100.jpg", "p1", "G1", small, 20, 20, 1);
    const QString stored2 = storedTag("have.png.256x256_100.png", "have.png", "G2", small, 20, 20, 2);
    const QString shown1 = missingTag("p1", "G1", small, 20, 20, 1);
    const QString shown2 = presentTag("have.png.256x256_100.png", "have.png", "G2", small, 20, 20, 2);
    // The markers take the pictures in order and each stretch of text gets its own span. A line
    // break becomes br within the span; in the summary, picture and line break both turn into one
    // blank.
    QTest::newRow("text with pictures")
        << 4 << kBob << false << false << two.arg("a{@img}b\\nc{@img}<d>") << 0
        << span("a") + shown1 + span("b<br/>c") + shown2 + span("&lt;d&gt;")
        << span("a") + stored1 + span("b<br/>c") + stored2 + span("&lt;d&gt;") << QStringLiteral("a b c <d>")
        << QStringLiteral("p1,have.png") << ImageMap{{"G1", "p1"}} << QStringLiteral("a@OBJ@b\nc@OBJ@<d>");
    // Each stretch of text is followed by the next picture while one is left. The stretch before
    // the marker is empty and gives no span, and have.png follows "tail" without a marker of its
    // own.
    QTest::newRow("text with pictures, marker first: no empty span")
        << 4 << kBob << false << false << two.arg("{@img}tail") << 0 << shown1 + span("tail") + shown2
        << stored1 + span("tail") + stored2 << QStringLiteral("tail") << QStringLiteral("p1,have.png")
        << ImageMap{{"G1", "p1"}} << QStringLiteral("@OBJ@tail@OBJ@");
    // Without a marker there is one stretch of text and so one picture; the second is missing from
    // the tags, the picture list and the download map alike.
    QTest::newRow("text with pictures, no marker: one picture")
        << 4 << kBob << false << false << two.arg("only") << 0 << span("only") + shown1 << span("only") + stored1
        << QStringLiteral("only") << QStringLiteral("p1") << ImageMap{{"G1", "p1"}} << QStringLiteral("only@OBJ@");
    QTest::newRow("text with pictures, more markers than pictures")
        << 4 << kBob << false << false << two.arg("a{@img}b{@img}c{@img}d") << 0
        << span("a") + shown1 + span("b") + shown2 + span("d") << span("a") + stored1 + span("b") + stored2 + span("d")
        << QStringLiteral("a b d") << QStringLiteral("p1,have.png") << ImageMap{{"G1", "p1"}} << QStringLiteral("a@OBJ@b@OBJ@d");
}

void TestJsonTextKinds::kinds()
{
    QFETCH(int, bodyKind);
    QFETCH(QString, from);
    QFETCH(bool, autoReply);
    QFETCH(bool, burn);
    QFETCH(QString, body);
    QFETCH(int, type);
    QFETCH(QString, shown);
    QFETCH(QString, content);
    QFETCH(QString, summary);
    QFETCH(QString, picFileList);
    // The alias is needed here: the comma in QMap<QString, QString> would split the macro's
    // arguments.
    QFETCH(ImageMap, imageMap);
    QFETCH(QString, trueContent);

    MessageData message;
    message.msgId = QStringLiteral("m-kind");
    message.chatKind = 2;
    message.bodyKind = bodyKind;
    message.isAutoReply = autoReply;
    message.burnAfterRead = burn;
    message.body = body;
    message.fromJid = from;
    // The receiver is whichever of the two did not send, while the peer stays Bob, so own and
    // foreign messages land in the same session.
    message.toJid = from == kMe ? kBob : kMe;
    message.peerJid = kBob;
    message.senderNickName = QStringLiteral("Bob");
    message.sessionId = QStringLiteral("alice_bob");
    // The tag builders have this number written into them.
    message.sequenceId = QStringLiteral("7");
    message.time = QStringLiteral("2024-05-06 07:08:09");
    message.ztime = QStringLiteral("2024-05-06 07:08:09.123");
    PushedMessages::send(message);

    // Checked right after sending, so the message must have been handed on by the time send()
    // returns. It also guards first(), which must not be called on an empty list.
    QCOMPARE(m_handedOn.size(), 1);
    const MessageData &out = m_handedOn.first();
    QCOMPARE(out.type, type);
    QCOMPARE(out.body, filled(shown.isEmpty() ? missingTag("", "", "width:30px;height:30px;", 0, 0, 0) : shown));
    // Needs no filled(): the stored form has a relative picture path and so no placeholder.
    QCOMPARE(out.content, content);
    QCOMPARE(out.summary, summary);
    QCOMPARE(out.picFileList, picFileList);
    QCOMPARE(out.imageMap, imageMap);

    // Closing and opening again makes the row come from what was written to the store.
    m_store->close();
    QVERIFY(m_store->open());
    const QVector<DBMessageSave> rows = DBMessage::getSessionMessages(kMe, kBob);
    QCOMPARE(rows.size(), 1);
    const DBMessageSave &row = rows.first();
    QCOMPARE(row.messageid, message.msgId);
    QCOMPARE(row.message_type, type);
    QCOMPARE(row.content, type == 0 ? content : shown);
    QCOMPARE(row.textExtension1, type == 0 ? picFileList : QString());
    // The character U+FFFC marks where a picture stood in the plain text.
    QCOMPARE(row.true_content,
             trueContent.replace(QLatin1String("@OBJ@"), QChar(QChar::ObjectReplacementCharacter)));
}

// Names a peer gives its pictures: the local files the renderer points at
// and the downloads it asks for stay inside the picture folder; tags, the
// picture list and the download map keep the names as they were sent.
void TestJsonTextKinds::hostileFileNamesStayInTheirFolders()
{
    // Covers parent steps with both kinds of slash, the bare dot names, a drive prefix, a line
    // feed and an absolute path.
    const QStringList names = {QStringLiteral("../../outside"), QStringLiteral(".."), QStringLiteral("."),
                               QStringLiteral("..\\..\\win.png"), QStringLiteral("c:drive.png"),
                               QStringLiteral("a\nb.png"), QStringLiteral("/etc/passwd")};
    // The slash at the end keeps a sibling folder whose name merely begins the same from passing
    // the startsWith() check.
    const QString folder = QDir(pictureFolder()).absolutePath() + QLatin1Char('/');
    int serial = 0;
    for (const QString &name : names) {
        MessageData message;
        // Raised here once per round; the sequence number and the file id below use the same value
        // and must stay after this line.
        message.msgId = QStringLiteral("hostile-%1").arg(++serial);
        message.chatKind = 2;
        message.bodyKind = 3;
        message.fromJid = kBob;
        message.peerJid = kBob;
        message.sequenceId = QString::number(serial);
        // Building the body as a JSON object escapes the backslashes and the line feed, so each
        // name arrives exactly as listed.
        QJsonObject picture{{"id", name}, {"fid", QStringLiteral("H%1").arg(serial)}, {"w", 10}, {"h", 10}};
        message.body = QString::fromUtf8(QJsonDocument(picture).toJson(QJsonDocument::Compact));
        const int before = m_handedOn.size();
        PushedMessages::send(message);
        QCOMPARE(m_handedOn.size(), before + 1);
        // Refers into the list, so it is not used after the second send() below, which appends and
        // may move the entries.
        const MessageData &out = m_handedOn.last();
        QCOMPARE(out.imageMap.value(QStringLiteral("H%1").arg(serial)), name);

        // Where the download of this picture lands: inside the folder, and
        // the same file whatever the name was.
        const QString local = TextPictureHtml::localThumbnailPath(name);
        QVERIFY2(!local.isEmpty(), qPrintable(name));
        // cleanPath() resolves ".." steps first; without it a path that climbs out of the folder
        // would still begin with the folder's text.
        QVERIFY2(QDir::cleanPath(local).startsWith(folder), qPrintable(local));
        QCOMPARE(QFileInfo(local).absolutePath() + QLatin1Char('/'), folder);
        QCOMPARE(TextPictureHtml::localThumbnailPath(name), local);
        // Once it is there, the next message shows it.
        QVERIFY(TestFileIo::write(local, "jpg"));
        // Body and file id stay the same, so the thumbnail now on disk is what turns the waiting
        // tag into a real one and empties the download map.
        message.msgId += QStringLiteral("-again");
        PushedMessages::send(message);
        QVERIFY2(m_handedOn.last().body.contains(fileUrl(local)), qPrintable(m_handedOn.last().body));
        QVERIFY(m_handedOn.last().imageMap.isEmpty());
    }
    // Nothing was written outside the picture folder.
    QDirIterator all(m_store->dataFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        // A file with picRec in its path must lie directly in that folder, so a subfolder made
        // from a name would show up.
        if (path.contains(QLatin1String("/picRec/")))
            QCOMPARE(QFileInfo(path).absolutePath() + QLatin1Char('/'), folder);
    }
    // An empty name has no local file: the placeholder, no download.
    MessageData empty;
    empty.msgId = QStringLiteral("hostile-empty");
    empty.chatKind = 2;
    empty.bodyKind = 3;
    empty.fromJid = kBob;
    empty.peerJid = kBob;
    empty.body = QStringLiteral("{\"id\":\"\",\"fid\":\"E\"}");
    PushedMessages::send(empty);
    QVERIFY(m_handedOn.last().imageMap.isEmpty());
    QVERIFY(m_handedOn.last().body.contains(QStringLiteral("transPic.png")));
    QVERIFY(TextPictureHtml::localThumbnailPath(QString()).isEmpty());

    // The rows keep the names as sent.
    m_store->close();
    QVERIFY(m_store->open());
    QStringList stored;
    for (const DBMessageSave &row : DBMessage::getSessionMessages(kMe, kBob))
        stored << row.textExtension1;
    // For ../../outside the last dot belongs to the second "..", so its suffix is /outside; for
    // c:drive.png it is png.
    QVERIFY(stored.contains(QStringLiteral("../../outside.256x256_100./outside")));
    QVERIFY(stored.contains(QStringLiteral("c:drive.png.256x256_100.png")));
}

// A failed parse may log the message id, kind and length, but not the text. Both bodies contain
// the word "secret", so a single search of the log covers them.
void TestJsonTextKinds::richTextFailureLogsNoBody()
{
    for (const QString &body : {QStringLiteral("{secret text"), QStringLiteral("{\"t\":{\"secret\":1}}")}) {
        MessageData message;
        message.msgId = QStringLiteral("rich-bad");
        message.chatKind = 2;
        message.bodyKind = 2;
        message.fromJid = kBob;
        message.peerJid = kBob;
        message.body = body;
        PushedMessages::send(message);
    }
    const QString log = m_store->log();
    // The lengths are those of the bodies sent: {secret text has 12 characters and
    // {"t":{"secret":1}} has 18. The first fails as JSON; the second parses, but its t is an
    // object instead of a string.
    QVERIFY(log.contains(QStringLiteral("ChatDataMgr::handleRichTextMessage(),json解析失败.msgId=rich-bad,bodyKind=2,length=12")));
    QVERIFY(log.contains(QStringLiteral("RichTextData::fromJson(),ERROR,member of wrong type.key=t,length=18")));
    QVERIFY(!log.contains(QStringLiteral("secret")));
    // A body of the wrong kind: shown as text, with the malformed summary.
    QCOMPARE(m_handedOn.size(), 2);
    // The raw body is escaped and has no paragraph around it, unlike the empty paragraph for a
    // body that is not JSON.
    QCOMPARE(m_handedOn.last().body, QStringLiteral("{&quot;t&quot;:{&quot;secret&quot;:1}}"));
    QCOMPARE(m_handedOn.last().summary, QStringLiteral("消息格式有误"));
}

// The part before the @ has to match as a whole. A resource after the slash is ignored, while a
// longer user part, a match in the domain or the display name used as user part does not count.
void TestJsonTextKinds::productTeamByUserPart_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("team");
    QTest::newRow("the account") << "pelmoteam@im.example.invalid" << true;
    QTest::newRow("with a resource") << "pelmoteam@im.example.invalid/pc" << true;
    QTest::newRow("longer user part") << "xpelmoteamx@im.example.invalid" << false;
    QTest::newRow("in the domain") << "bob@pelmoteam.example.invalid" << false;
    QTest::newRow("display name alike") << "Pelmo团队@im.example.invalid" << false;
}

// For the team account the fixed display name replaces the nickname sent along; any other sender
// keeps its nickname.
void TestJsonTextKinds::productTeamByUserPart()
{
    QFETCH(QString, from);
    QFETCH(bool, team);
    MessageData message;
    message.msgId = QStringLiteral("team");
    message.chatKind = 2;
    message.bodyKind = 1;
    message.body = QStringLiteral("news");
    message.fromJid = from;
    message.peerJid = from;
    message.senderNickName = QStringLiteral("nick");
    PushedMessages::send(message);
    QCOMPARE(m_handedOn.size(), 1);
    QCOMPARE(m_handedOn.first().sender, team ? QStringLiteral("Pelmo团队") : QStringLiteral("nick"));
}

// Supplies main(). The moc file is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(TestJsonTextKinds)
#include "tst_jsontextkinds.moc"
