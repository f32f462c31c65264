/*
 * Exercises the CommonFun and ImageKind functions that recognise image bytes, correct file
 * suffixes, build save filters and cache file type icons. Slots with a _data partner run once for
 * each of its rows, and Qt Test calls the slots in declaration order after initTestCase. That
 * first step points the application data location into the shared folder m_dir, so the icon slots
 * find and check their cache files there. The two repair slots use a temporary folder of their
 * own, so files from one row cannot take the target name of another.
 */
#include "common/CommonFun.h"
#include "common/ImageKind.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Truncates a file that already exists. Comparing with data.size() turns a short write, or the -1
// of a failed one, into false; empty data counts as success and leaves an empty file, which the
// "empty file" row of repair_data needs.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Encodes the picture in memory with Qt's own writer, so the rows hold complete files of the
// format and not just a signature.
QByteArray pictureBytes(const char *format)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

} // namespace

class TestFileTypeIcons : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void imageKind_data();
    void imageKind();
    void imageSuffix();
    void repair_data();
    void repair();
    void repairWhenTheNewNameIsTaken();
    void saveFilter_data();
    void saveFilter();
    void suffixList();
    void fileTypeIconCache();
    void cloudIcons_data();
    void cloudIcons();
    void systemFileIcon();

private:
    QString cacheFolder(const char *name) const;
    // Shared by the slots and removed when the test object is destroyed. Files of one slot remain
    // for the later ones, so a new slot has to pick names not used yet.
    QTemporaryDir m_dir;
};

void TestFileTypeIcons::initTestCase()
{
    // A failure in initTestCase keeps the other slots from running, so none of them works without
    // the temporary folder.
    QVERIFY(m_dir.isValid());
    // The application's data location lies inside the temporary folder.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The variable only counts where QStandardPaths follows the XDG rules. Elsewhere this check
    // ends the run before icons are written to the user's real data folder.
    QVERIFY(location.startsWith(m_dir.path()));
    // Only the icon folder is prepared. CloudIcon is not, so cloudIcons also requires that folder
    // to come from the code it calls.
    QVERIFY(QDir().mkpath(location + QStringLiteral("/icon")));
}

// Asks for the location at each call, so the result is right only after initTestCase has
// redirected it. There is no slash at the end; callers add their own.
QString TestFileTypeIcons::cacheFolder(const char *name) const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/')
           + QLatin1String(name);
}

void TestFileTypeIcons::imageKind_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    // Expected kinds in these rows: 1 for BMP, 2 for JFIF, 3 for GIF, 4 for PNG and 0 for content
    // that is not recognised.
    QTest::newRow("bmp file") << pictureBytes("BMP") << 1;
    // The bytes after BM do not matter, but their number does: with two more the kind is 1, while
    // the three-byte row below gives 0.
    QTest::newRow("bmp any size bytes") << QByteArray("BM\xff\xff", 4) << 1;
    // The length is passed because the literal holds a zero byte. Without it the array would end
    // there and keep four of the ten bytes.
    QTest::newRow("jfif") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) << 2;
    QTest::newRow("exif is not recognised") << QByteArray("\xFF\xD8\xFF\xE1\x00\x10", 6) << 0;
    QTest::newRow("gif") << QByteArray("GIF89a") << 3;
    QTest::newRow("png file") << pictureBytes("PNG") << 4;
    QTest::newRow("three bytes") << QByteArray("BM\x01") << 0;
    QTest::newRow("text") << QByteArray("text") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestFileTypeIcons::imageKind()
{
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    QCOMPARE(getImageKind(data), kind);
}

void TestFileTypeIcons::imageSuffix()
{
    // The name decides unless the content has a known signature but cannot be loaded: a loadable
    // PNG called .dat stays dat, while a GIF signature followed by text gives gif. Unknown content
    // and a file that does not exist keep the suffix of the name.
    const QString loadable = m_dir.filePath(QStringLiteral("loadable.dat"));
    QVERIFY(writeFile(loadable, pictureBytes("PNG")));
    QCOMPARE(CommonFun::getImageSuffix(loadable), QStringLiteral("dat"));
    const QString broken = m_dir.filePath(QStringLiteral("broken.dat"));
    QVERIFY(writeFile(broken, QByteArray("GIF89a broken")));
    QCOMPARE(CommonFun::getImageSuffix(broken), QStringLiteral("gif"));
    const QString text = m_dir.filePath(QStringLiteral("note.txt"));
    QVERIFY(writeFile(text, QByteArray("hello")));
    QCOMPARE(CommonFun::getImageSuffix(text), QStringLiteral("txt"));
    QCOMPARE(CommonFun::getImageSuffix(m_dir.filePath(QStringLiteral("missing.bmp"))), QStringLiteral("bmp"));
}

void TestFileTypeIcons::repair_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("repairedName"); // empty: the fallback
    QTest::newRow("png named jpg") << "a.jpg" << pictureBytes("PNG") << true << "a.png";
    QTest::newRow("jfif named jpg stays") << "b.jpg" << pictureBytes("JPEG") << false << "b.jpg";
    // Only the last suffix is exchanged; the point before x stays part of the name.
    QTest::newRow("gif named png") << "c.x.png" << QByteArray("GIF89a....") << true << "c.x.gif";
    QTest::newRow("unknown content keeps its suffix") << "d.bin" << QByteArray("text") << false << "d.bin";
    // The two forms differ here: repairImageSuffix reports no change and leaves the path alone,
    // while getRepairedImagePath answers with the fallback.
    QTest::newRow("empty file") << "e.png" << QByteArray() << false << "";
    // The point in folder.d must not be taken for the start of a suffix. The new one is appended
    // to picture.
    QTest::newRow("no point in the name") << "folder.d/picture" << pictureBytes("BMP") << true
                                          << "folder.d/picture.bmp";
}

void TestFileTypeIcons::repair()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(bool, changed);
    QFETCH(QString, repairedName);
    QTemporaryDir dir;
    // A row may carry a folder part, such as folder.d/picture, and opening a file for writing does
    // not create its folder.
    QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(name)).path()));
    const QString original = dir.filePath(name);
    QVERIFY(writeFile(original, data));

    // The path form first, on a copy of the file.
    const QString copy = dir.filePath(QStringLiteral("copy_") + QFileInfo(name).fileName());
    const QString copyTarget = QFileInfo(copy).path() + QLatin1Char('/') + QStringLiteral("copy_")
                               + QFileInfo(repairedName).fileName();
    // The prefix keeps the copy's new name apart from that of the original. With a shared target
    // the second repair would meet a taken name, a case tested separately below.
    QVERIFY(QFile::copy(original, copy));
    const QString repaired = CommonFun::getRepairedImagePath(copy, QStringLiteral("fallback.png"));
    QCOMPARE(repaired, repairedName.isEmpty() ? QStringLiteral("fallback.png") : copyTarget);

    // repairImageSuffix rewrites the path it is given, so it gets a variable of its own and
    // original stays available for the checks that follow.
    QString path = original;
    QCOMPARE(CommonFun::repairImageSuffix(path), changed);
    QCOMPARE(path, changed ? dir.filePath(repairedName) : original);
    QVERIFY(QFileInfo::exists(path));
    // The file is renamed, not copied: the old name is gone exactly when a change is reported.
    QCOMPARE(QFileInfo::exists(original), !changed);
    if (changed) {
        QFile moved(path);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), data);
    }
}

void TestFileTypeIcons::repairWhenTheNewNameIsTaken()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    QVERIFY(writeFile(path, pictureBytes("PNG")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("p.png")), QByteArray("other")));
    QString repaired = path;
    // A taken target is not overwritten, yet the call returns true and hands back the taken name.
    // The caller then holds the path of p.png, whose five bytes are the text "other".
    QVERIFY(CommonFun::repairImageSuffix(repaired));
    QCOMPARE(repaired, dir.filePath(QStringLiteral("p.png")));
    // Both files stay as they were.
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("p.png"))).size(), qint64(5));

    QString missing = dir.filePath(QStringLiteral("missing.jpg"));
    QVERIFY(!CommonFun::repairImageSuffix(missing));
    QCOMPARE(CommonFun::getRepairedImagePath(missing, QStringLiteral("f")), QStringLiteral("f"));
}

void TestFileTypeIcons::saveFilter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    // The format of the name's own suffix comes first and the others follow in the order PNG,
    // JPEG, BMP. GIF is offered only for a GIF name, and tiff gives an empty filter.
    const QString png = QStringLiteral("PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp)");
    QTest::newRow("png") << "a.png" << png;
    QTest::newRow("upper-case PNG") << "A.PNG" << png;
    QTest::newRow("png and jpg") << "x.jpg.png" << png;
    QTest::newRow("jpg") << "a.jpg" << "JPEG (*.jpg *.jpeg);;PNG (*.png);;BMP (*.bmp)";
    QTest::newRow("jpeg") << "a.JPEG" << "JPEG (*.jpg *.jpeg);;PNG (*.png);;BMP (*.bmp)";
    QTest::newRow("bmp") << "a.bmp" << "BMP (*.bmp);;PNG (*.png);;JPEG (*.jpg *.jpeg)";
    QTest::newRow("gif") << "a.gif" << "GIF (*.gif);;PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp)";
    QTest::newRow("tiff") << "a.tiff" << "";
}

void TestFileTypeIcons::saveFilter()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QCOMPARE(CommonFun::getSaveImageFilter(name), filter);
}

void TestFileTypeIcons::suffixList()
{
    QCOMPARE(CommonFun::getImageSuffixList(),
             QStringList({"png", "jpg", "jpeg", "bmp", "gif"}));
}

void TestFileTypeIcons::fileTypeIconCache()
{
    const QString icons = cacheFolder("icon");
    // A file that does not exist: asked through a probe in the temporary folder.
    const QString name = QStringLiteral("parlix-icon-probe-test.doc");
    // The folder does not exist, so the icon can depend on nothing but the name. The result is
    // stored under the suffix alone, as doc.png, and other.doc shares it.
    const QPixmap icon = CommonFun::getFileTypeIcon(QStringLiteral("/no/such/folder/") + name);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(QFileInfo::exists(icons + QStringLiteral("/doc.png")));
    // The leading star also finds a probe with something put before its name. An empty list means
    // that none was left in the system's temporary folder.
    QVERIFY(QDir::temp().entryList({QStringLiteral("*") + name}).isEmpty());
    // Cached: the same file again.
    QCOMPARE(CommonFun::getFileTypeIcon(QStringLiteral("other.doc")).size(), QSize(32, 32));

    QCOMPARE(CommonFun::getFileTypeIconPath(QStringLiteral("x.xls"), 32), icons + QStringLiteral("/xls.png"));
    const QString large = CommonFun::getFileTypeIconPath(QStringLiteral("x.doc"), 48);
    // Size 32 uses the bare suffix and 48 adds _x48, so the two sizes do not overwrite each other.
    QCOMPARE(large, icons + QStringLiteral("/doc_x48.png"));
    QCOMPARE(QImage(large).size(), QSize(48, 48));
    // A peer's name cannot leave the cache folder.
    const QString evil = CommonFun::getFileTypeIconPath(QStringLiteral("a.b\\..\\..\\c.txt"), 32);
    QCOMPARE(evil, icons + QStringLiteral("/txt.png"));
}

void TestFileTypeIcons::cloudIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("large");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<QString>("cacheName");
    // The large form adds B to the base name. Names without a usable suffix, including two points
    // alone, share the unknown icon.
    QTest::newRow("folder") << "docs" << false << true << "folder.png";
    QTest::newRow("large folder") << "docs" << true << true << "folderB.png";
    QTest::newRow("no point") << "README" << false << false << "unknown.png";
    QTest::newRow("no point, large") << "README" << true << false << "unknownB.png";
    QTest::newRow("suffix") << "plan.pdf" << false << false << "pdf.png";
    QTest::newRow("suffix, large") << "plan.pdf" << true << false << "pdfB.png";
    QTest::newRow("path from a peer") << "x./../../outside.txt" << false << false << "txt.png";
    QTest::newRow("dot dot") << ".." << false << false << "unknown.png";
}

void TestFileTypeIcons::cloudIcons()
{
    QFETCH(QString, name);
    QFETCH(bool, large);
    QFETCH(bool, isFolder);
    QFETCH(QString, cacheName);
    const QString folder = cacheFolder("CloudIcon");
    const QPixmap icon = CommonFun::getCloudIcon(name, large, isFolder);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.width(), large ? 48 : 16);
    QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + cacheName));
    // Nothing but cached icons in the folder, nothing next to it.
    for (const QString &entry : QDir(folder).entryList(QDir::Files))
        QVERIFY2(entry.endsWith(QLatin1String(".png")), qPrintable(entry));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("outside.txt"))));
    // By now the icon file exists, so this call covers the filled cache and must give the size of
    // the first answer.
    QCOMPARE(CommonFun::getCloudIcon(name, large, isFolder).size(), icon.size());
}

void TestFileTypeIcons::systemFileIcon()
{
    // Unlike getFileTypeIcon, which answers for a mere name, this one needs an existing file and
    // gives a null pixmap otherwise.
    QVERIFY(CommonFun::getSystemFileIcon(m_dir.filePath(QStringLiteral("none.txt")), false).isNull());
    const QString file = m_dir.filePath(QStringLiteral("some.txt"));
    QVERIFY(writeFile(file, "x"));
    QCOMPARE(CommonFun::getSystemFileIcon(file, false).size(), QSize(16, 16));
    QCOMPARE(CommonFun::getSystemFileIcon(m_dir.path(), true).size(), QSize(48, 48));
}

// QPixmap needs a GUI application object, which this macro creates. The moc include is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFileTypeIcons)
#include "tst_filetypeicons.moc"
