/*
 * Feeds CommonFun's picture helpers with images generated in a temporary folder and checks the
 * size, alpha and colour of sampled pixels in the results. QtTest runs the slots in the order they
 * are declared, and they share m_dir as well as the process-wide current directory. topicMask
 * moves that directory into m_dir, so initTestCase records the old one and cleanupTestCase
 * restores it. The two water mark tests need more state: each builds a TestContext, attaches a
 * UserSettings record to it and only then asks for an image.
 */
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/ThemeInfo.h"
#include "common/UserSettings.h"
#include "tests/support/TestContext.h"

#include <QBitmap>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A picture whose columns (or rows) carry their index in the red channel.
QString saveStripes(const QString &path, int w, int h, bool byColumn)
{
    // RGB32 has no alpha channel, so any transparency found in a result comes from the helper
    // being tested.
    QImage image(w, h, QImage::Format_RGB32);
    // The modulo keeps the index within one colour byte: column 249 stores 249, column 300 stores
    // 44. Checks on columns from 256 up must reduce their expected value in the same way.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((byColumn ? x : y) % 256, 0, 0));
    // QImage takes the file format from the suffix. The callers use .png, which is lossless, so
    // the stripe values can later be compared exactly.
    image.save(path);
    return path;
}

QString savePlain(const QString &path, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage of a given size has undefined pixels until it is filled.
    image.fill(colour);
    image.save(path);
    return path;
}

} // namespace

// QtTest calls the private slots; a slot with a matching _data slot runs once for each row of it.
// useUserFolder sits outside the slots section so that it is not run as a test.
class TestImages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ninePatch();
    void ninePatchOddInputs();
    void stateGlyph_data();
    void stateGlyph();
    void crop_data();
    void crop();
    void cropColumns();
    void circular();
    void topicMask();
    void iconFontPixmap();
    void waterMark();
    void waterMarkWithoutFolder();

private:
    // The host's settings record of a user whose folder is msg/<user>.
    void useUserFolder(TestContext &context, UserSettings &settings, const QString &user)
    {
        // With root msg and user alice, the folder used by the water mark tests becomes msg/alice
        // inside m_dir.
        settings.setMsgfilepath(m_dir.filePath(QStringLiteral("msg")));
        settings.readUserSettings(user);
        // Only the address is passed on, so the caller's settings object has to stay alive while
        // helpers look it up through the context.
        context.data()->setUserSettings(&settings);
    }
    // Shared by every test and removed with its contents when the test object is destroyed. Tests
    // therefore use different file names unless overwriting is intended, as with crop.png.
    QTemporaryDir m_dir;
    QString m_oldCurrent;
};

void TestImages::initTestCase()
{
    // A failure here makes QtTest skip the remaining tests, none of which could write their
    // pictures.
    QVERIFY(m_dir.isValid());
    m_oldCurrent = QDir::currentPath();
}

void TestImages::cleanupTestCase()
{
    // Has to happen before m_dir is destroyed, since some platforms refuse to delete a folder that
    // is the current directory.
    QDir::setCurrent(m_oldCurrent);
}

void TestImages::ninePatch()
{
    // Each of the nine cells of a 29 x 29 source has its own colour.
    QImage source(29, 29, QImage::Format_ARGB32);
    // First and last index of each band, both inclusive: 10 + 9 + 10 = 29 pixels. The cell in row
    // 1, column 2 gets the colour (90, 50, 200), so a misplaced cell can be recognised by its red
    // and green values.
    const int bands[3][2] = {{0, 9}, {10, 18}, {19, 28}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            for (int y = bands[row][0]; y <= bands[row][1]; ++y)
                for (int x = bands[col][0]; x <= bands[col][1]; ++x)
                    source.setPixel(x, y, qRgb(40 * col + 10, 40 * row + 10, 200));
    // The target is wider and higher than the source, so the corners must keep their 10 x 10
    // pixels while the middle bands stretch from 9 to 80 columns and from 9 to 20 rows.
    const QImage frame = CommonFun::drawNinePatch(QSize(100, 40), QPixmap::fromImage(source)).toImage();
    QCOMPARE(frame.size(), QSize(100, 40));

    // R = 90 and B = 30: the bands of the target.
    const int cols[3][2] = {{0, 9}, {10, 89}, {90, 99}};
    // Counted from the target size: 100 - 10 = 90 and 40 - 10 = 30 are where the last column and
    // the last row of cells begin.
    const int rows[3][2] = {{0, 9}, {10, 29}, {30, 39}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRgb expected = qRgb(40 * col + 10, 40 * row + 10, 200);
            // Two opposite ends of each band are enough to catch a border that is off by one,
            // because 9 and 10, or 89 and 90, belong to different cells. They also show that
            // stretching blends no neighbouring colours.
            for (int y : {rows[row][0], rows[row][1]})
                for (int x : {cols[col][0], cols[col][1]})
                    QCOMPARE(frame.pixel(x, y), expected);
        }
    }
    // Looks at all pixels, because a gap between two cells would leave transparent ones that the
    // sampled ends could miss.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            QCOMPARE(qAlpha(frame.pixel(x, y)), 255);
}

void TestImages::ninePatchOddInputs()
{
    // An empty source still gives a canvas of the requested size, fully transparent in the middle,
    // whereas a target without width gives a null pixmap.
    const QImage empty = CommonFun::drawNinePatch(QSize(30, 30), QPixmap()).toImage();
    QCOMPARE(empty.size(), QSize(30, 30));
    QCOMPARE(qAlpha(empty.pixel(15, 15)), 0);
    QVERIFY(CommonFun::drawNinePatch(QSize(0, 10), QPixmap(29, 29)).isNull());
    // Smaller than the source less 9 pixels: cells overlap, nothing fails.
    QPixmap small(29, 29);
    // A QPixmap created with a size has undefined contents until it is filled.
    small.fill(Qt::blue);
    // 12 is below 29 - 9 = 20. Counted as above, the right column of cells would begin at 12 - 10
    // = 2, inside the left one that covers 0 to 9. Just the size is checked, as the overlap leaves
    // no clear expected colours.
    QCOMPARE(CommonFun::drawNinePatch(QSize(12, 12), small).size(), QSize(12, 12));
}

void TestImages::stateGlyph_data()
{
    // Each row maps a kind and a variant to the expected code point. Kinds 2 and 3 share a glyph
    // in variant 0, kind 9 there gives the same one as kind 1, and the pair -1,-1 checks that
    // values outside the usual range still give a glyph.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("code");
    QTest::newRow("0,0") << 0 << 0 << 0xE628;
    QTest::newRow("1,0") << 1 << 0 << 0xE625;
    QTest::newRow("2,0") << 2 << 0 << 0xE627;
    QTest::newRow("3,0") << 3 << 0 << 0xE627;
    QTest::newRow("4,0") << 4 << 0 << 0xE626;
    QTest::newRow("9,0") << 9 << 0 << 0xE625;
    QTest::newRow("0,1") << 0 << 1 << 0xE698;
    QTest::newRow("3,1") << 3 << 1 << 0xE6A1;
    QTest::newRow("0,2") << 0 << 2 << 0xE699;
    QTest::newRow("4,2") << 4 << 2 << 0xE69E;
    QTest::newRow("0,5") << 0 << 5 << 0xF624;
    QTest::newRow("7,5") << 7 << 5 << 0xE62D;
    QTest::newRow("-1,-1") << -1 << -1 << 0xE62D;
}

void TestImages::stateGlyph()
{
    QFETCH(int, kind);
    QFETCH(int, variant);
    QFETCH(int, code);
    // All expected codes lie below 0x10000, so one QChar holds each of them and the result is a
    // string of length one.
    QCOMPARE(CommonFun::getStateGlyph(kind, variant), QString(QChar(code)));
}

void TestImages::crop_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("target");
    // An invalid QSize() in this column stands for an expected null pixmap.
    QTest::addColumn<QSize>("result");
    // For usable targets the expected size is the smaller value on each axis: 400 x 50 into 100 x
    // 100 gives 100 x 50. A picture smaller than the target is not enlarged.
    QTest::newRow("both larger, wide") << QSize(400, 300) << QSize(100, 100) << QSize(100, 100);
    QTest::newRow("both larger, tall") << QSize(300, 400) << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("only wider") << QSize(400, 50) << QSize(100, 100) << QSize(100, 50);
    QTest::newRow("only taller") << QSize(50, 400) << QSize(100, 100) << QSize(50, 100);
    QTest::newRow("smaller") << QSize(50, 50) << QSize(100, 100) << QSize(50, 50);
    QTest::newRow("negative target") << QSize(50, 50) << QSize(-1, 10) << QSize();
    // QSize(0, 10) counts as valid in Qt, though empty, so a helper that relied on isValid() alone
    // would let it through.
    QTest::newRow("zero target") << QSize(50, 50) << QSize(0, 10) << QSize();
}

void TestImages::crop()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, target);
    QFETCH(QSize, result);
    const QString path = savePlain(m_dir.filePath(QStringLiteral("crop.png")), picture.width(),
                                   picture.height(), Qt::green);
    const QPixmap cropped = CommonFun::cropPixmapToSize(path, target);
    // Ties both outcomes together: a null result is required exactly when the row expects no size.
    QCOMPARE(cropped.isNull(), !result.isValid());
    if (result.isValid())
        QCOMPARE(cropped.size(), result);
    QVERIFY(CommonFun::cropPixmapToSize(m_dir.filePath(QStringLiteral("missing.png")), QSize(10, 10))
                .isNull());
}

void TestImages::cropColumns()
{
    // 400 x 50 to 100 x 100: columns 150 to 249, all 50 rows.
    const QString wide = saveStripes(m_dir.filePath(QStringLiteral("wide.png")), 400, 50, true);
    // The cut is centred: (400 - 100) / 2 = 150 is the first column kept and 150 + 99 = 249 the
    // last.
    const QImage a = CommonFun::cropPixmapToSize(wide, QSize(100, 100)).toImage();
    QCOMPARE(a.size(), QSize(100, 50));
    QCOMPARE(qRed(a.pixel(0, 0)), 150);
    QCOMPARE(qRed(a.pixel(99, 49)), 249 % 256);
    // 400 x 300 to 100 x 100: the middle 300 x 300 (columns 50 to 349).
    const QString both = saveStripes(m_dir.filePath(QStringLiteral("both.png")), 400, 300, true);
    const QImage b = CommonFun::cropPixmapToSize(both, QSize(100, 100)).toImage();
    QCOMPARE(b.size(), QSize(100, 100));
    // Here the picture is also scaled down by three, so result column 0 blends source columns 50
    // to 52. The tolerance of 3 leaves room for the smoothing method.
    QVERIFY(qAbs(qRed(b.pixel(0, 50)) - 50) <= 3);
    // 50 x 400 to 100 x 100: rows 150 to 249.
    const QString tall = saveStripes(m_dir.filePath(QStringLiteral("tall.png")), 50, 400, false);
    const QImage c = CommonFun::cropPixmapToSize(tall, QSize(100, 100)).toImage();
    QCOMPARE(c.size(), QSize(50, 100));
    // The stripes run by row this time, so red 150 at the top shows that 150 rows were cut off
    // above.
    QCOMPARE(qRed(c.pixel(0, 0)), 150);
}

void TestImages::circular()
{
    const QString path = savePlain(m_dir.filePath(QStringLiteral("round.png")), 30, 60, Qt::blue);
    // The 30 x 60 source is not square, which shows that the result takes its shape from the
    // requested size and not from the picture.
    const QImage round = CommonFun::getCircularPixmap(path, 40).toImage();
    QCOMPARE(round.size(), QSize(40, 40)); // stretched to the square
    // The corners lie about 28 pixels from the centre, outside the radius of 20, and must be
    // transparent; the centre keeps the picture's colour at full opacity.
    QCOMPARE(qAlpha(round.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(round.pixel(39, 39)), 0);
    QCOMPARE(qAlpha(round.pixel(20, 20)), 255);
    QCOMPARE(qBlue(round.pixel(20, 20)), 255);
    QVERIFY(CommonFun::getCircularPixmap(m_dir.filePath(QStringLiteral("none.png")), 40).isNull());
    QVERIFY(CommonFun::getCircularPixmap(path, 0).isNull());
}

void TestImages::topicMask()
{
    // The mask is looked up by a path relative to the current directory, so this makes the helper
    // search in m_dir. The setting stays in force for the tests that follow.
    QDir::setCurrent(m_dir.path());
    const QString picture = savePlain(m_dir.filePath(QStringLiteral("topic.png")), 50, 50, Qt::red);
    // Without the mask picture the result is null.
    QVERIFY(CommonFun::getTopicMaskPixmap(picture, 20).isNull());

    // Must come after the check above, which depends on the mask not being there yet.
    QVERIFY(QDir().mkpath(QStringLiteral("Resources/images/Dynamic")));
    QImage mask(10, 10, QImage::Format_RGB32);
    mask.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            mask.setPixel(x, y, qRgb(0, 0, 0)); // left half visible
    QVERIFY(mask.save(QStringLiteral("Resources/images/Dynamic/topic_mask.png")));

    // The 10 x 10 mask is stretched to 20 x 20, so its edge at column 5 moves to column 10.
    // Columns 2 and 17 are sampled well away from that edge, where smoothing cannot affect them.
    const QImage masked = CommonFun::getTopicMaskPixmap(picture, 20).toImage();
    QCOMPARE(masked.size(), QSize(20, 20));
    QCOMPARE(qAlpha(masked.pixel(2, 10)), 255);
    QCOMPARE(qRed(masked.pixel(2, 10)), 255);
    QCOMPARE(qAlpha(masked.pixel(17, 10)), 0);
    QVERIFY(CommonFun::getTopicMaskPixmap(m_dir.filePath(QStringLiteral("none.png")), 20).isNull());
}

void TestImages::iconFontPixmap()
{
    const QImage glyph =
        CommonFun::getIconFontPixmap(QStringLiteral("W"), Qt::red, QSize(24, 24), 16).toImage();
    QCOMPARE(glyph.size(), QSize(24, 24));
    QCOMPARE(qAlpha(glyph.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(glyph.pixel(23, 23)), 0);
    // The shape of the letter depends on the font available, so the test searches for any pixel
    // that is visible and more red than green instead of naming a position. Both loops stop at the
    // first hit.
    bool painted = false;
    for (int y = 0; y < 24 && !painted; ++y)
        for (int x = 0; x < 24 && !painted; ++x)
            painted = qAlpha(glyph.pixel(x, y)) > 0 && qRed(glyph.pixel(x, y)) > qGreen(glyph.pixel(x, y));
    QVERIFY(painted);
    QVERIFY(CommonFun::getIconFontPixmap(QStringLiteral("W"), Qt::red, QSize(0, 0), 16).isNull());
}

void TestImages::waterMark()
{
    TestContext context(m_dir.filePath(QStringLiteral("images.log")), QStringLiteral("alice"));
    UserSettings settings;
    useUserFolder(context, settings, QStringLiteral("alice"));
    // The folder has to exist before the image is requested; waterMarkWithoutFolder covers the
    // case where it does not.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("msg/alice/waterMark"))));

    QString path;
    QVERIFY(CommonFun::createWaterMarkImage(QStringLiteral("Sales"), QStringLiteral("Alice"), path));
    // The file name combines the user and the water mark colour, which is why the colour change
    // further down leads to a second file.
    QCOMPARE(path, m_dir.filePath(QStringLiteral("msg/alice/waterMark/alice_#e8e9eb.png")));
    const QImage tile(path);
    QVERIFY(!tile.isNull());
    QCOMPARE(tile.height(), 600); // the offscreen screen's available height
    // The bound works out at 3 * 200 * 0.96 = 576 pixels.
    QVERIFY(tile.width() > 3 * 200 * 0.96);
    QCOMPARE(qAlpha(tile.pixel(0, 0)), 0);
    // Looks for any visible pixel, as the position of the text depends on the font. Every second
    // row is enough to meet strokes taller than one pixel.
    bool painted = false;
    for (int y = 0; y < tile.height() && !painted; y += 2)
        for (int x = 0; x < tile.width() && !painted; ++x)
            painted = qAlpha(tile.pixel(x, y)) > 0;
    QVERIFY(painted);

    // Reused whatever text is asked for the second time.
    const QDateTime written = QFileInfo(path).lastModified();
    QString again;
    // The different text must have no effect: the existing file is found by its name, and the
    // unchanged modification time shows that it was not written again.
    QVERIFY(CommonFun::createWaterMarkImage(QString(), QStringLiteral("Someone else"), again));
    QCOMPARE(again, path);
    QCOMPARE(QFileInfo(path).lastModified(), written);
    QCOMPARE(QImage(path).size(), tile.size());

    // Another colour is another file.
    ThemeInfo grey = *CommonFun::getThemeInfo();
    // Works on a copy of the current theme, which takes effect through setThemeInfo. The next test
    // expects #e8e9eb again, so this colour must not outlast the TestContext of this test.
    grey.setWatermarkColor(QStringLiteral("#cccccc"));
    CommonFun::setThemeInfo(grey);
    QVERIFY(CommonFun::createWaterMarkImage(QString(), QStringLiteral("Alice"), again));
    QVERIFY(again.endsWith(QLatin1String("/alice_#cccccc.png")));
}

void TestImages::waterMarkWithoutFolder()
{
    TestContext context(m_dir.filePath(QStringLiteral("images.log")), QStringLiteral("bob"));
    UserSettings settings;
    useUserFolder(context, settings, QStringLiteral("bob"));
    QString path;
    // msg/bob/waterMark was never created, so the image cannot be saved. The path is filled in all
    // the same, and callers have to go by the return value.
    QVERIFY(!CommonFun::createWaterMarkImage(QString(), QStringLiteral("Bob"), path));
    QCOMPARE(path, m_dir.filePath(QStringLiteral("msg/bob/waterMark/bob_#e8e9eb.png")));
    // Kept for last because it detaches the settings: without them there is no user folder, and
    // the call must return false.
    context.data()->setUserSettings(nullptr);
    QVERIFY(!CommonFun::createWaterMarkImage(QString(), QStringLiteral("Bob"), path));
}

// QPixmap needs a GUI application object, which this macro creates. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestImages)
#include "tst_images.moc"
