/*
 * Checks how picture names become thumbnail and burn names, and where a thumbnail lies on disk.
 * The first two are pure string rules; the local path also needs the user settings that
 * initTestCase hands to the context. Only paths are compared, so no picture has to exist.
 */
#include "common/CommonData.h"
#include "common/UserSettings.h"
#include "content/TextPictureHtml.h"
#include "tests/support/TestContext.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Picture names of the JSON pictures: thumbnails, the burn prefix and where
// a picture's thumbnail is kept locally.
class TestTextPictureHtml : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void thumbnailName_data();
    void thumbnailName();
    void pictureName_data();
    void pictureName();
    void localThumbnailPath_data();
    void localThumbnailPath();
    void substitutesStayInTheFolder();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
    // The context is given the address of this member, so it is withdrawn in cleanupTestCase
    // before the context itself goes.
    UserSettings m_settings;
};

void TestTextPictureHtml::initTestCase()
{
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    m_settings.userFolderName = QStringLiteral("alice");
    m_settings.userFolder = m_dir.filePath(QStringLiteral("msg/alice"));
    m_context->data()->setUserSettings(&m_settings);
}

void TestTextPictureHtml::cleanupTestCase()
{
    m_context->data()->setUserSettings(nullptr);
    m_context.reset();
}

void TestTextPictureHtml::thumbnailName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("thumbnail");
    QTest::newRow("no extension") << "abc" << "abc.jpg.256x256_100.jpg";
    // The whole name is kept and its extension repeated after the size, with its case unchanged:
    // a.PNG ends in .256x256_100.PNG. A name without a dot first gets .jpg.
    QTest::newRow("extension in its own case") << "a.PNG" << "a.PNG.256x256_100.PNG";
    // A GIF has no separate thumbnail name, whatever the case of its extension.
    QTest::newRow("GIF keeps its name") << "x.GIF" << "x.GIF";
    QTest::newRow("gif in lower case") << "y.gif" << "y.gif";
    QTest::newRow("last dot counts") << "a.b.jpeg" << "a.b.jpeg.256x256_100.jpeg";
    QTest::newRow("empty") << "" << ".jpg.256x256_100.jpg";
}

void TestTextPictureHtml::thumbnailName()
{
    QFETCH(QString, name);
    QTEST(TextPictureHtml::thumbnailName(name), "thumbnail");
}

void TestTextPictureHtml::pictureName_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("burn");
    QTest::addColumn<QString>("name");
    QTest::newRow("kept") << "p.jpg" << false << "p.jpg";
    QTest::newRow("burn prefix") << "p.jpg" << true << "burn_p.jpg";
    // Adding the prefix twice changes nothing, so a name that already went through pictureName can
    // be passed again.
    QTest::newRow("no second prefix") << "burn_p.jpg" << true << "burn_p.jpg";
}

void TestTextPictureHtml::pictureName()
{
    QFETCH(QString, id);
    QFETCH(bool, burn);
    QTEST(TextPictureHtml::pictureName(id, burn), "name");
}

void TestTextPictureHtml::localThumbnailPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file"); // in the picture folder; empty for none
    QTest::newRow("plain") << "abc" << "abc.jpg.256x256_100.jpg";
    QTest::newRow("burn name") << "burn_p.jpg" << "burn_p.jpg.256x256_100.jpg";
    // Only up.png is used, so the steps upwards don't lead out of the picture folder. Backslashes
    // separate parts in the same way.
    QTest::newRow("a path's last component") << "../../up.png" << "up.png.256x256_100.png";
    QTest::newRow("backslashes") << "..\\..\\win.png" << "win.png.256x256_100.png";
    QTest::newRow("empty: no local file") << "" << "";
}

void TestTextPictureHtml::localThumbnailPath()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    const QString folder = QDir(m_settings.userFolder + QStringLiteral("/picRec")).absolutePath();
    const QString path = TextPictureHtml::localThumbnailPath(name);
    // An empty file column means that the path itself must be empty, not that it is the bare
    // folder.
    QCOMPARE(path, file.isEmpty() ? QString() : folder + QLatin1Char('/') + file);
}

// Names that are no plain file name: a substitute of their own, inside the
// folder, the same each time.
void TestTextPictureHtml::substitutesStayInTheFolder()
{
    const QString folder = QDir(m_settings.userFolder + QStringLiteral("/picRec")).absolutePath();
    // Two names for folders, one with a colon and one with a control character: none can serve as
    // a file name as it stands.
    for (const char *odd : {"..", ".", "c:x.png", "a\tb.png"}) {
        const QString substitute = TextPictureHtml::localThumbnailPath(QLatin1String(odd));
        QCOMPARE(QFileInfo(substitute).absolutePath(), folder);
        // The substitute must be repeatable, or a thumbnail stored under it would not be found
        // again.
        QCOMPARE(TextPictureHtml::localThumbnailPath(QLatin1String(odd)), substitute);
        QVERIFY(!QFileInfo(substitute).fileName().contains(QLatin1Char(':')));
    }
    // Without user settings there is no local folder.
    m_context->data()->setUserSettings(nullptr);
    QVERIFY(TextPictureHtml::localThumbnailPath(QStringLiteral("abc")).isEmpty());
    // Put back because the settings are shared by the whole test object.
    m_context->data()->setUserSettings(&m_settings);
}

QTEST_GUILESS_MAIN(TestTextPictureHtml)
#include "tst_textpicturehtml.moc"
