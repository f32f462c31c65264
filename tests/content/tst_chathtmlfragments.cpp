/*
 * Checks the HTML strings that ChatHtmlFragments builds for pictures, mentions, rich text and the
 * user's font by comparing them with expected strings. initTestCase fills a temporary picture
 * folder and installs the settings, mention colour and member lookup that the builders use as
 * shared state. After that, Qt Test calls a _data function once to collect rows, then runs init
 * and the test of the same name for each row. init clears the font settings and installs the
 * settings pointer again, so a test may change either without affecting the next. cleanupTestCase
 * takes the shared state out again before the context goes.
 */
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/ThemeInfo.h"
#include "common/UserSettings.h"
#include "common/MessageFileName.h"
#include "content/ChatHtmlFragments.h"
#include "content/PictureContent.h"
#include "content/RichTextData.h"
#include "content/RoomMemberNames.h"
#include "core/MessageData.h"
#include "tests/support/TestContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using ImageMap = MessageData::ImageMap;

namespace {

// The lookup installed in initTestCase answers "wrong room" for a different room, so the mention
// rows also prove that the room reaches the lookup unchanged.
const QString kRoom = QStringLiteral("room1@c.im.example.invalid");
const QString kOnLoad = QStringLiteral("onload=\"javascript:resizeImg(this);\"");
// Has spaces around the equals sign, unlike kOnError. Stored tags are expected in this form and
// displayed ones in the other, and the comparison is exact, so the two can't be merged.
const QString kStoredOnError = QStringLiteral("onerror = \"javascript:replaceErrImg(this);\"");
const QString kOnError = QStringLiteral("onerror=\"javascript:replaceErrImg(this);\"");

// The default of 2048 is the number the expected tags carry in their size attribute; changing it
// breaks every row of pictureTags.
PictureContent picture(qint64 w, qint64 h, qint64 size = 2048)
{
    PictureContent p;
    p.width = w;
    p.height = h;
    p.size = size;
    return p;
}

// A relative path such as Resources/Image/loading.gif is resolved against the current directory,
// so the expected URL depends on where the test runs. Full encoding turns a space in the temporary
// path into %20.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// The value of the style attribute of a tag.
QString styleOf(const QString &tag)
{
    // The capture stops at the next single quote. A tag without such an attribute gives an empty
    // string, which matches no expected size and so fails the row.
    static const QRegularExpression style(QStringLiteral("style='([^']*)'"));
    return style.match(tag).captured(1);
}

} // namespace

// The tests share one m_settings object, reached by the builders through the pointer given to the
// context. userFontCss relies on this: it edits the fields after init has installed the pointer
// and expects the new values in the CSS.
class ChatHtmlFragmentsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pictureTags_data();
    void pictureTags();
    void pictureSizes_data();
    void pictureSizes();
    void textPictures_data();
    void textPictures();
    void textPicturesKeepEarlierMap();
    void textPicturesWithoutSettings();
    void mentions_data();
    void mentions();
    void richTextCss_data();
    void richTextCss();
    void userFontCss_data();
    void userFontCss();
    void styledParagraph_data();
    void styledParagraph();

private:
    // Valid only once initTestCase has set userFolder, which holds for the _data functions because
    // they run later. The result ends in a slash, so callers append a bare file name.
    QString pictureFolder() const { return m_settings.userFolder + QStringLiteral("/picRec/"); }

    // Declared first and therefore destroyed last, after the context whose log file lies inside
    // it.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
    // Destroyed before m_context, being declared after it; cleanupTestCase therefore withdraws the
    // pointer and resets the context while this object still exists.
    UserSettings m_settings;
};

// The order matters: the context must exist before data() is called on it, and userFolder must be
// set before pictureFolder() is used. A QVERIFY that fails here keeps the test functions from
// running.
void ChatHtmlFragmentsTest::initTestCase()
{
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    // Must equal the last part of userFolder below, since stored tags are expected to reach the
    // picture folder through the relative path ../alice/picRec/.
    m_settings.userFolderName = QStringLiteral("alice");
    m_settings.userFolder = m_dir.filePath(QStringLiteral("msg/alice"));
    QVERIFY(QDir().mkpath(pictureFolder()));
    // The files stay empty because the rows depend on whether a file exists, not on its content.
    // Names used elsewhere, such as a.jpg, are left out on purpose so that they count as not yet
    // downloaded.
    for (const char *name : {"present.jpg", "present.gif", "burn_b.jpg"}) {
        QFile file(pictureFolder() + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    m_context->data()->setUserSettings(&m_settings);
    // The same colour is written out in the link template of mentions_data; change both together.
    CommonFun::getThemeInfo()->setMentionColor(QStringLiteral("#1a2b3c"));
    // Returns the name from the token unless the member is known, so most mention rows expect the
    // label they were given.
    RoomMemberNames::setLookup([](const QString &memberJid, const QString &name, const QString &roomJid) {
        if (roomJid != kRoom)
            return QStringLiteral("wrong room");
        // The id is compared with its domain, though the row writes it without one, so this match
        // also shows that the domain was added before the lookup. The returned name holds
        // characters that must be escaped in HTML.
        if (memberJid == QLatin1String("bob@im.example.invalid"))
            return QStringLiteral("Bob <B&B>");
        return name;
    });
}

// The settings pointer is withdrawn while the context still exists; after the reset, m_context is
// null and data() could no longer be called through it.
void ChatHtmlFragmentsTest::cleanupTestCase()
{
    RoomMemberNames::setLookup({});
    m_context->data()->setUserSettings(nullptr);
    m_context.reset();
}

// Runs before each data row, not just once per function. Empty family, size 0 and an invalid
// colour are the unset state on which the CSS in styledParagraph_data is based.
void ChatHtmlFragmentsTest::init()
{
    m_settings.chatFontFamily.clear();
    m_settings.chatFontSize = 0;
    m_settings.chatFontBold = false;
    m_settings.chatFontItalic = false;
    m_settings.chatFontUnderline = false;
    m_settings.chatTextColor = QColor();
    // Undoes the null pointer set by textPicturesWithoutSettings, so the tests don't depend on the
    // order in which they run.
    m_context->data()->setUserSettings(&m_settings);
}

// The rows use one picture of 1000 by 500. The longer side is brought down to 256, a factor of
// 0.256, which makes the height 128, while truewidth and trueheight keep the original numbers.
void ChatHtmlFragmentsTest::pictureTags_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("path"); // relative to the picture folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString present = pictureFolder() + QStringLiteral("present.jpg");
    // The path column is empty because the stored form takes its source from a fixed relative path
    // in pictureTags.
    QTest::newRow("stored") << true << QString() << QStringLiteral("p.jpg")
                            << QStringLiteral("<img src=\"../alice/picRec/p.jpg.256x256_100.jpg\" name=\"p.jpg\" "
                                              "fileid=\"f1\" sequence=\"77\" ")
            + kOnLoad + QLatin1Char(' ') + kStoredOnError
            + QStringLiteral(" style='width:256px;height:128px;' truewidth=\"1000\" trueheight=\"500\" "
                             "size=\"2048\"/>");
    QTest::newRow("display, file present")
        << false << present << QStringLiteral("p.jpg")
        << QStringLiteral("<img src=\"") + fileUrl(present)
            + QStringLiteral("\" name=\"p.jpg\" fileid=\"f1\" sequence=\"77\" ") + kOnLoad + QLatin1Char(' ') + kOnError
            + QStringLiteral(" style='width:256px;height:128px;' truewidth=\"1000\" trueheight=\"500\" "
                             "size=\"2048\"/>");
    // Without a local file the tag shows a transparent picture over a loading animation and has no
    // onload or onerror handler. Its trueWidth and trueHeight are spelled with capitals, unlike
    // the other forms, and the comparison is case-sensitive.
    QTest::newRow("display, file missing")
        << false << pictureFolder() + QStringLiteral("missing.jpg") << QStringLiteral("p.jpg")
        << QStringLiteral("<img src=\"") + fileUrl(QStringLiteral("Resources/Image/transPic.png"))
            + QStringLiteral("\" name=\"p.jpg\" fileid=\"f1\" sequence=\"77\" style='width:256px;height:128px;"
                             "background:url(./images/picloading.gif) no-repeat center;background-color:#f2f3f5;' "
                             "trueWidth=\"1000\" trueHeight=\"500\" size=\"2048\"/>");
    // The name stands in a double-quoted attribute, so a raw double quote would end it and let the
    // rest of the name be read as markup.
    QTest::newRow("quotes in a peer's name are entities")
        << true << QString() << QStringLiteral("a\"b'<c>.jpg")
        << QStringLiteral("<img src=\"../alice/picRec/p.jpg.256x256_100.jpg\" name=\"a&quot;b&#39;&lt;c&gt;.jpg\" "
                          "fileid=\"f1\" sequence=\"77\" ")
            + kOnLoad + QLatin1Char(' ') + kStoredOnError
            + QStringLiteral(" style='width:256px;height:128px;' truewidth=\"1000\" trueheight=\"500\" "
                             "size=\"2048\"/>");
}

void ChatHtmlFragmentsTest::pictureTags()
{
    QFETCH(bool, stored);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const PictureContent p = picture(1000, 500);
    const QString tag = stored
        ? ChatHtmlFragments::buildStoredPictureTag(p, QStringLiteral("../alice/picRec/p.jpg.256x256_100.jpg"), name,
                                                   QStringLiteral("f1"), QStringLiteral("77"))
        : ChatHtmlFragments::buildDisplayPictureTag(p, path, name, QStringLiteral("f1"), QStringLiteral("77"));
    QCOMPARE(tag, expected);
}

// The three size columns are for the stored tag, the displayed tag with its file present and the
// displayed tag without it. For non-GIF pictures the rows expect the longer side to be cut to 256
// and, after that, each side to be at least 30.
void ChatHtmlFragmentsTest::pictureSizes_data()
{
    QTest::addColumn<qint64>("w");
    QTest::addColumn<qint64>("h");
    QTest::addColumn<QString>("file"); // in the picture folder
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("missing");

    const QString jpg = QStringLiteral("present.jpg");
    const QString gif = QStringLiteral("present.gif");
    // Takes the sizes as text so that a row can state a fraction such as 153.6 exactly.
    auto size = [](const char *w, const char *h) {
        return QStringLiteral("width:%1px;height:%2px;").arg(QLatin1String(w), QLatin1String(h));
    };
    QTest::newRow("wide") << qint64(1000) << qint64(500) << jpg << size("256", "128") << size("256", "128")
                          << size("256", "128");
    QTest::newRow("tall") << qint64(500) << qint64(1000) << jpg << size("128", "256") << size("128", "256")
                          << size("128", "256");
    // The factor is 256 / 500 = 0.512, and 300 * 0.512 = 153.6. Two of the forms drop the fraction
    // and give 153, not the rounded 154.
    QTest::newRow("fraction kept only while missing")
        << qint64(300) << qint64(500) << jpg << size("153", "256") << size("153", "256") << size("153.6", "256");
    // Scaling gives 10 * 0.256 = 2.56, which the minimum then raises to 30. The proportions are
    // lost here, as the height stays 256.
    QTest::newRow("narrow side raised to 30") << qint64(10) << qint64(1000) << jpg << size("30", "256")
                                              << size("30", "256") << size("30", "256");
    QTest::newRow("small") << qint64(20) << qint64(20) << jpg << size("30", "30") << size("30", "30")
                           << size("30", "30");
    // The limit is inclusive: a side of exactly 256 is left as it is, and so is the other side.
    QTest::newRow("within 256 unscaled") << qint64(256) << qint64(100) << jpg << size("256", "100")
                                         << size("256", "100") << size("256", "100");
    QTest::newRow("square") << qint64(512) << qint64(512) << jpg << size("256", "256") << size("256", "256")
                            << size("256", "256");
    // A GIF keeps its full size, where a JPEG of 1000 by 500 would become 256 by 128.
    QTest::newRow("gif") << qint64(1000) << qint64(500) << gif << size("1000", "500") << size("1000", "500")
                         << size("1000", "500");
    QTest::newRow("small gif: minimum only when stored")
        << qint64(10) << qint64(20) << gif << size("30", "30") << size("10", "20") << size("10", "20");
    // The extension is matched without regard to case. On a case-sensitive file system this file
    // doesn't exist, so pictureSizes skips the check of the present form.
    QTest::newRow("upper-case GIF") << qint64(1000) << qint64(500) << QStringLiteral("PRESENT.GIF")
                                    << size("1000", "500") << size("1000", "500") << size("1000", "500");
    // With both sides 0 there is nothing to derive a factor from; the minimum alone gives 30 by
    // 30.
    QTest::newRow("no size") << qint64(0) << qint64(0) << jpg << size("30", "30") << size("30", "30")
                             << size("30", "30");
    // A negative side ends at the minimum as well, while the valid side is still limited to 256.
    QTest::newRow("negative size") << qint64(-5) << qint64(1000) << jpg << size("30", "256")
                                   << size("30", "256") << size("30", "256");
}

void ChatHtmlFragmentsTest::pictureSizes()
{
    QFETCH(qint64, w);
    QFETCH(qint64, h);
    QFETCH(QString, file);
    QFETCH(QString, stored);
    QFETCH(QString, present);
    QFETCH(QString, missing);
    const PictureContent p = picture(w, h);
    const QString name = QStringLiteral("n");
    const QString id = QStringLiteral("f");
    QCOMPARE(styleOf(ChatHtmlFragments::buildStoredPictureTag(p, QStringLiteral("../alice/picRec/") + file, name, id,
                                                              QString())),
             stored);
    const QString presentPath = pictureFolder() + file;
    // Guards the upper-case row, whose file is found only where file names ignore case. The other
    // rows name files made by initTestCase.
    if (QFileInfo::exists(presentPath))
        QCOMPARE(styleOf(ChatHtmlFragments::buildDisplayPictureTag(p, presentPath, name, id, QString())), present);
    // The prefix gives a name that was never created but keeps the extension, on which the GIF
    // rule depends.
    const QString missingPath = pictureFolder() + QStringLiteral("gone-") + file;
    const QString missingStyle = styleOf(ChatHtmlFragments::buildDisplayPictureTag(p, missingPath, name, id, QString()));
    // The style for an absent file continues with background properties after the size, so only
    // the part before them is compared. If they were absent, indexOf would give -1 and left would
    // return the whole style.
    QCOMPARE(missingStyle.left(missingStyle.indexOf(QLatin1String("background:"))), missing);
}

// One call turns the body into two versions: display, which replaces the body, and content, which
// refers to the picture folder by relative path. picFileList joins the names with commas, and
// imageMap links a file id to the name still to be downloaded.
void ChatHtmlFragmentsTest::textPictures_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("burn");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("picFileList");
    QTest::addColumn<ImageMap>("imageMap");

    // Expected in place of a picture whose local file doesn't exist. It carries the name but no
    // file id.
    const QString loading = QStringLiteral("<img src=\"") + fileUrl(QStringLiteral("Resources/Image/loading.gif"))
        + QStringLiteral("\" name=\"%1\"/>");
    // A single arg call fills both places of %1, so this template suits names that are also valid
    // local file names. Where the two differ, the rows use storedAs.
    const QString stored = QStringLiteral("<img src=\"../alice/picRec/%1\" name=\"%1\" fileid=\"%2\" ") + kOnLoad
        + QLatin1Char(' ') + kStoredOnError + QStringLiteral("/>");
    // The values must go in with one arg call. The encoded URL may contain percent signs, and a
    // chain of calls could take them for placeholders.
    const QString shown = QStringLiteral("<img src=\"%1\" name=\"%2\" fileid=\"%3\" ") + kOnLoad + QLatin1Char(' ')
        + kOnError + QStringLiteral("/>");
    const QString presentUrl = fileUrl(pictureFolder() + QStringLiteral("present.jpg"));

    const QString a = QStringLiteral("<img src=\"x\" id=\"a.jpg\" fileid=\"f1\"/>");
    // The burn flag puts burn_ before the name, and the new name must appear alike in the tags,
    // the list and the download map; a.jpg becomes burn_a.jpg in all of them.
    QTest::newRow("burn prefix, missing file")
        << QStringLiteral("<p>hi") + a + QStringLiteral("</p>") << true
        << QStringLiteral("<p>hi") + loading.arg(QStringLiteral("burn_a.jpg")) + QStringLiteral("</p>")
        << QStringLiteral("<p>hi") + stored.arg(QStringLiteral("burn_a.jpg"), QStringLiteral("f1"))
            + QStringLiteral("</p>")
        << QStringLiteral("burn_a.jpg") << ImageMap{{QStringLiteral("f1"), QStringLiteral("burn_a.jpg")}};
    // A name that already has the prefix doesn't get a second one. The file exists, so the picture
    // is shown at once and the map stays empty.
    QTest::newRow("burn prefix only once")
        << QStringLiteral("<img src=\"x\" id=\"burn_b.jpg\" fileid=\"f4\"/>") << true
        << shown.arg(fileUrl(pictureFolder() + QStringLiteral("burn_b.jpg")), QStringLiteral("burn_b.jpg"),
                     QStringLiteral("f4"))
        << stored.arg(QStringLiteral("burn_b.jpg"), QStringLiteral("f4")) << QStringLiteral("burn_b.jpg")
        << ImageMap();
    // Both tags are replaced, but the list and the map hold the picture once, so it isn't
    // requested twice.
    QTest::newRow("same tag twice")
        << a + QStringLiteral(" and ") + a << false
        << loading.arg(QStringLiteral("a.jpg")) + QStringLiteral(" and ") + loading.arg(QStringLiteral("a.jpg"))
        << stored.arg(QStringLiteral("a.jpg"), QStringLiteral("f1")) + QStringLiteral(" and ")
            + stored.arg(QStringLiteral("a.jpg"), QStringLiteral("f1"))
        << QStringLiteral("a.jpg") << ImageMap{{QStringLiteral("f1"), QStringLiteral("a.jpg")}};
    // Attributes in single quotes are read too, and the resulting tags use double quotes.
    QTest::newRow("present file, single quotes")
        << QStringLiteral("<img src='y' id='present.jpg' fileid='f2'/>") << false
        << shown.arg(presentUrl, QStringLiteral("present.jpg"), QStringLiteral("f2"))
        << stored.arg(QStringLiteral("present.jpg"), QStringLiteral("f2")) << QStringLiteral("present.jpg")
        << ImageMap();
    // Both names enter the list, but the map has one entry per id, and the later d.jpg must not
    // overwrite c.jpg.
    QTest::newRow("repeated file id keeps the first name")
        << QStringLiteral("<img src=\"x\" id=\"c.jpg\" fileid=\"f3\"/><img src=\"x\" id=\"d.jpg\" fileid=\"f3\"/>")
        << false << loading.arg(QStringLiteral("c.jpg")) + loading.arg(QStringLiteral("d.jpg"))
        << stored.arg(QStringLiteral("c.jpg"), QStringLiteral("f3")) + stored.arg(QStringLiteral("d.jpg"), QStringLiteral("f3"))
        << QStringLiteral("c.jpg,d.jpg") << ImageMap{{QStringLiteral("f3"), QStringLiteral("c.jpg")}};
    // The sanitiser empties a source from elsewhere; the tag is still the
    // peer's picture and gets the plug-in's own tags.
    QTest::newRow("emptied source")
        << QStringLiteral("<img src=\"\" id=\"a.jpg\" fileid=\"f1\"/>") << false << loading.arg(QStringLiteral("a.jpg"))
        << stored.arg(QStringLiteral("a.jpg"), QStringLiteral("f1")) << QStringLiteral("a.jpg")
        << ImageMap{{QStringLiteral("f1"), QStringLiteral("a.jpg")}};
    // The map is keyed by file id, so without one there can be no entry, even though the file is
    // absent. The stored tag then has an empty fileid.
    QTest::newRow("no file id: not downloaded")
        << QStringLiteral("<img src=\"x\" id=\"e.jpg\"/>") << false << loading.arg(QStringLiteral("e.jpg"))
        << stored.arg(QStringLiteral("e.jpg"), QString()) << QStringLiteral("e.jpg") << ImageMap();
    // A peer's path: the local file stays in the picture folder, the tags,
    // the picture list and the download map keep the name as sent.
    const QString storedAs = QStringLiteral("<img src=\"../alice/picRec/%1\" name=\"%2\" fileid=\"%3\" ") + kOnLoad
        + QLatin1Char(' ') + kStoredOnError + QStringLiteral("/>");
    // Only the last part of the path, present.jpg, is used as the local file. That file exists,
    // which is why the picture is shown and no download is listed.
    QTest::newRow("a peer's path stays in the picture folder")
        << QStringLiteral("<img src=\"x\" id=\"../../present.jpg\" fileid=\"f5\"/>") << false
        << shown.arg(presentUrl, QStringLiteral("../../present.jpg"), QStringLiteral("f5"))
        << storedAs.arg(QStringLiteral("present.jpg"), QStringLiteral("../../present.jpg"), QStringLiteral("f5"))
        << QStringLiteral("../../present.jpg") << ImageMap();
    // Taken from the same function instead of a literal, so the row tests that the substitute is
    // used and not how it is spelled.
    const QString dotDot = MessageFileName::localName(QStringLiteral(".."));
    QTest::newRow("dot dot gets a substitute file")
        << QStringLiteral("<img src=\"x\" id=\"..\" fileid=\"f6\"/>") << false << loading.arg(QStringLiteral(".."))
        << storedAs.arg(dotDot, QStringLiteral(".."), QStringLiteral("f6")) << QStringLiteral("..")
        << ImageMap{{QStringLiteral("f6"), QStringLiteral("..")}};
    // On Windows, a letter and a colon at the start would name a drive and lead out of the picture
    // folder.
    const QString colon = MessageFileName::localName(QStringLiteral("c:evil.png"));
    QTest::newRow("a colon gets a substitute file")
        << QStringLiteral("<img src=\"x\" id=\"c:evil.png\" fileid=\"f7\"/>") << false
        << loading.arg(QStringLiteral("c:evil.png"))
        << storedAs.arg(colon, QStringLiteral("c:evil.png"), QStringLiteral("f7")) << QStringLiteral("c:evil.png")
        << ImageMap{{QStringLiteral("f7"), QStringLiteral("c:evil.png")}};
    // The file id is present, yet nothing is put in the map, as there is no name to save a
    // download under.
    QTest::newRow("an empty name has no local file")
        << QStringLiteral("<img src=\"x\" id=\"\" fileid=\"f8\"/>") << false << loading.arg(QString())
        << storedAs.arg(QString(), QString(), QStringLiteral("f8")) << QString() << ImageMap();
    // content is filled even when there is nothing to replace, so both versions equal the body.
    QTest::newRow("no picture") << QStringLiteral("<p>plain</p>") << false << QStringLiteral("<p>plain</p>")
                                << QStringLiteral("<p>plain</p>") << QString() << ImageMap();
}

// The builder reads body and burnAfterRead and writes its results to the same message, so both
// inputs are set before the call.
void ChatHtmlFragmentsTest::textPictures()
{
    QFETCH(QString, body);
    QFETCH(bool, burn);
    MessageData message;
    message.body = body;
    message.burnAfterRead = burn;
    ChatHtmlFragments::buildImageHtml(message);
    QTEST(message.body, "display");
    QTEST(message.content, "content");
    QTEST(message.picFileList, "picFileList");
    QTEST(message.imageMap, "imageMap");
}

// The map changes only if a picture needs downloading: the first call finds its file and leaves
// the earlier entries alone.
void ChatHtmlFragmentsTest::textPicturesKeepEarlierMap()
{
    MessageData message;
    const ImageMap earlier{{QStringLiteral("old"), QStringLiteral("old.jpg")}};
    message.imageMap = earlier;
    message.body = QStringLiteral("<img src=\"x\" id=\"present.jpg\" fileid=\"f2\"/>");
    ChatHtmlFragments::buildImageHtml(message);
    QCOMPARE(message.imageMap, earlier);

    // The body has to be set again because the first call replaced it. This time the file is
    // absent, and the new map replaces the earlier one instead of being merged into it, so the
    // "old" entry is gone.
    message.body = QStringLiteral("<img src=\"x\" id=\"new.jpg\" fileid=\"f9\"/>");
    ChatHtmlFragments::buildImageHtml(message);
    QCOMPARE(message.imageMap, (ImageMap{{QStringLiteral("f9"), QStringLiteral("new.jpg")}}));
}

// Without settings there is no user folder to build paths from. The message must come back
// unchanged, with the body still holding the peer's tag, and the error must be in the log.
void ChatHtmlFragmentsTest::textPicturesWithoutSettings()
{
    m_context->data()->setUserSettings(nullptr);
    MessageData message;
    message.body = QStringLiteral("<img src=\"x\" id=\"a.jpg\" fileid=\"f1\"/>");
    ChatHtmlFragments::buildImageHtml(message);
    QCOMPARE(message.body, QStringLiteral("<img src=\"x\" id=\"a.jpg\" fileid=\"f1\"/>"));
    QVERIFY(message.content.isEmpty());
    QVERIFY(m_context->logText().contains(QLatin1String("ChatHtmlFragments::buildImageHtml(),ERROR,no user settings")));
}

// A token has the form {{@id|name}}. The flag is expected to be true only for the id "all" and for
// the user's own id, and only if the token really becomes a link.
void ChatHtmlFragmentsTest::mentions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("mentioned");

    const QString link =
        QStringLiteral("<a href='metion://urllink//%1' class='UNITECLASS' style='color:#1a2b3c'>@%2 </a>");
    // The id "all" gets no domain, and its label is a fixed text; the name in the token,
    // "whoever", is dropped.
    QTest::newRow("everybody") << QStringLiteral("hi {{@all|whoever}}!")
                               << QStringLiteral("hi ") + link.arg(QStringLiteral("all"), QStringLiteral("全体成员"))
            + QStringLiteral("!")
                               << true;
    // With no id to link to, what remains is the plain text @Tom, without the space that ends a
    // link's label.
    QTest::newRow("empty id") << QStringLiteral("{{@|Tom}} hi") << QStringLiteral("@Tom hi") << false;
    // The token has the bare id, and the link must contain it with the domain added.
    QTest::newRow("own user by id") << QStringLiteral("{{@alice|Al}}")
                                    << link.arg(QStringLiteral("alice@im.example.invalid"), QStringLiteral("Al"))
                                    << true;
    // The first id has no domain and gets one; the second has one already and must not get
    // another. The name from the lookup is escaped, not just the text from the token.
    QTest::newRow("member name escaped")
        << QStringLiteral("{{@bob|b}} and {{@carol@im.example.invalid|Carol}}")
        << link.arg(QStringLiteral("bob@im.example.invalid"), QStringLiteral("Bob &lt;B&amp;B&gt;"))
            + QStringLiteral(" and ") + link.arg(QStringLiteral("carol@im.example.invalid"), QStringLiteral("Carol"))
        << false;
    // A greedy match would run from the first opening to the last closing braces and swallow the x
    // between the two tokens.
    QTest::newRow("minimal match per token")
        << QStringLiteral("{{@|a}}x{{@|b}}") << QStringLiteral("@ax@b") << false;
    // The href is in single quotes, so the quotes in the id must become &#39;, or the onclick part
    // would turn into an attribute of its own.
    QTest::newRow("quote in an id does not end the link")
        << QStringLiteral("{{@x' onclick='y|Z}}")
        << link.arg(QStringLiteral("x&#39; onclick=&#39;y@im.example.invalid"), QStringLiteral("Z")) << false;
    QTest::newRow("no token") << QStringLiteral("{{@nobar}}") << QStringLiteral("{{@nobar}}") << false;
    // Tokens count between tags only, each within one run of text.
    QTest::newRow("token in an attribute")
        << QStringLiteral("<img id=\"{{@all|b}}\" src=\"\"/>x") << QStringLiteral("<img id=\"{{@all|b}}\" src=\"\"/>x")
        << false;
    // The token starts inside an attribute and ends in the text after the tag. Replacing it would
    // tear the tag apart and expose what the attribute enclosed, so the text must stay as it is.
    QTest::newRow("token across a tag")
        << QStringLiteral("<img id=\"{{@a\"/>|b}}&quot; src=x onerror=alert(1) x=")
        << QStringLiteral("<img id=\"{{@a\"/>|b}}&quot; src=x onerror=alert(1) x=") << false;
    QTest::newRow("token between tags")
        << QStringLiteral("<p><span style=\"color:red\">{{@all|x}} hi</span></p>")
        << QStringLiteral("<p><span style=\"color:red\">") + link.arg(QStringLiteral("all"), QStringLiteral("全体成员"))
            + QStringLiteral(" hi</span></p>")
        << true;
    // HTML links can't be nested, so the token stays plain text, and the flag remains false
    // although the id is "all".
    QTest::newRow("token inside a link stays")
        << QStringLiteral("<a href='web://urllink//www.x.cn'>{{@all|x}}</a>")
        << QStringLiteral("<a href='web://urllink//www.x.cn'>{{@all|x}}</a>") << false;
    // A line break doesn't stop the match and is written to the link as &#10;.
    QTest::newRow("line break in an id")
        << QStringLiteral("{{@a\nb|Z}}") << link.arg(QStringLiteral("a&#10;b@im.example.invalid"), QStringLiteral("Z"))
        << false;
}

// buildMentionHtml changes the text in place and returns the flag, so text is compared after the
// call.
void ChatHtmlFragmentsTest::mentions()
{
    QFETCH(QString, text);
    const bool mentioned = ChatHtmlFragments::buildMentionHtml(text, kRoom);
    QTEST(text, "expected");
    QTEST(mentioned, "mentioned");
}

void ChatHtmlFragmentsTest::richTextCss_data()
{
    QTest::addColumn<QStringList>("fields"); // ff, fs, cl, fw, st, td
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{"", "", "", "", "", ""} << QString();
    // Each property starts with a space, the first one included. The word "bold" isn't copied; it
    // becomes the weight 600.
    QTest::newRow("all")
        << QStringList{"SimSun", "14", "#ff0000", "bold", "italic", "underline"}
        << QStringLiteral(" font-family:'SimSun'; font-size:14px; color:#ff0000; font-weight:600; "
                          "font-style:italic; text-decoration: underline;");
    // The last three fields are tested for being non-empty, not for their meaning, so even "0" and
    // "no" switch a style on.
    QTest::newRow("any value switches a style on")
        << QStringList{"", "", "", "0", "", "no"}
        << QStringLiteral(" font-weight:600; text-decoration: underline;");
    QTest::newRow("size only") << QStringList{"", "9", "", "", "", ""} << QStringLiteral(" font-size:9px;");
}

void ChatHtmlFragmentsTest::richTextCss()
{
    QFETCH(QStringList, fields);
    RichTextData style;
    style.fontFamily = fields.at(0);
    style.fontSize = fields.at(1);
    style.color = fields.at(2);
    style.bold = fields.at(3);
    style.italic = fields.at(4);
    style.underline = fields.at(5);
    QTEST(ChatHtmlFragments::buildRichTextCss(style), "expected");
}

// Each row gives the same settings two expected results: css for buildUserFontCss, and
// paragraphCss for the style attribute written by buildStyledParagraphHtml.
void ChatHtmlFragmentsTest::userFontCss_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("paragraphCss");

    // With these values buildUserFontCss gives nothing at all, whereas the paragraph still spells
    // out family, size and colour.
    QTest::newRow("defaults") << QStringLiteral("微软雅黑") << 14.0 << QStringLiteral("#000000") << false << false
                              << false << QString()
                              << QStringLiteral(" font-family:'微软雅黑'; font-size:14px; color:#000000;");
    // A size of 0 becomes 12, which differs from the 14 of the row above and so appears in both
    // results. The empty colour is left out of both, and the empty family is replaced only in the
    // paragraph.
    QTest::newRow("unset size counts as 12")
        << QString() << 0.0 << QString() << false << false << false << QStringLiteral(" font-size:12px;")
        << QStringLiteral(" font-family:'微软雅黑'; font-size:12px;");
    // The size loses its fraction, 16.7 giving 16. The two results also differ in form: css has no
    // leading space and puts the colour before the weight, while the paragraph puts it last.
    QTest::newRow("everything")
        << QStringLiteral("Arial") << 16.7 << QStringLiteral("#ff0000") << true << true << true
        << QStringLiteral("font-family:'Arial'; font-size:16px; color:#ff0000; font-weight:600; font-style:italic; "
                          "text-decoration: underline;")
        << QStringLiteral(" font-family:'Arial'; font-size:16px; font-weight:600; font-style:italic; "
                          "text-decoration: underline; color:#ff0000;");
    // 51 characters is one over the limit, so the family is treated as if unset. The negative size
    // likewise falls back to 12.
    QTest::newRow("family longer than 50 characters")
        << QString(51, QLatin1Char('x')) << -3.0 << QString() << false << false << false
        << QStringLiteral(" font-size:12px;") << QStringLiteral(" font-family:'微软雅黑'; font-size:12px;");
}

void ChatHtmlFragmentsTest::userFontCss()
{
    QFETCH(QString, family);
    QFETCH(double, size);
    QFETCH(QString, color);
    QFETCH(QString, paragraphCss);
    m_settings.chatFontFamily = family;
    m_settings.chatFontSize = size;
    // The colour is set from text; an empty string must leave it unset, as the rows with no colour
    // expect no color property.
    m_settings.setChatTextColor(color);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    m_settings.chatFontBold = bold;
    m_settings.chatFontItalic = italic;
    m_settings.chatFontUnderline = underline;
    QTEST(ChatHtmlFragments::buildUserFontCss(), "css");
    QCOMPARE(ChatHtmlFragments::buildStyledParagraphHtml(QStringLiteral("hello")),
             QStringLiteral("<p><span style=\"%1\">hello</span></p>").arg(paragraphCss));
}

// These rows set no font, so css is what the values cleared by init produce: the fallback family,
// size 12 and no colour.
void ChatHtmlFragmentsTest::styledParagraph_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString css = QStringLiteral(" font-family:'微软雅黑'; font-size:12px;");
    QTest::newRow("empty") << QString() << QString();
    // A text made up of just a picture is returned without the paragraph and span; the next row
    // shows that any text beside it brings them back.
    QTest::newRow("only a picture") << QStringLiteral("<img src=\"a.png\"/>") << QStringLiteral("<img src=\"a.png\"/>");
    QTest::newRow("picture and text")
        << QStringLiteral("<img src=\"a.png\"/>ok")
        << QStringLiteral("<p><span style=\"%1\"><img src=\"a.png\"/>ok</span></p>").arg(css);
    // Joined with plus signs because arg would replace the %1 in the sample text too. The row
    // makes sure that a message containing such marks isn't taken for a template.
    QTest::newRow("placeholders in the text stay")
        << QStringLiteral("100%2 %1")
        << QStringLiteral("<p><span style=\"") + css + QStringLiteral("\">100%2 %1</span></p>");
}

void ChatHtmlFragmentsTest::styledParagraph()
{
    QFETCH(QString, text);
    QTEST(ChatHtmlFragments::buildStyledParagraphHtml(text), "expected");
}

QTEST_MAIN(ChatHtmlFragmentsTest)
#include "tst_chathtmlfragments.moc"
