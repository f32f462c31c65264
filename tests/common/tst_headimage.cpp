/*
 * Checks how a head image's name, kind and owner become a path, which default stands in for
 * unusable picture data, and how CommonFun stores pictures and stamps files. initTestCase moves
 * the documents and message folders into m_dir and hands m_settings to the context, on which the
 * getHeadImagePath slots depend. Two roots appear in the expected paths: msg/alice while the
 * message folder exists, and imFiles() when it does not or when CommonFun uses its own settings
 * record. The last slot covers the hex and SHA-1 helpers and needs none of this.
 */
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/HeadImages.h"
#include "common/UserSettings.h"
#include "platform/PlatformPaths.h"
#include "tests/support/TestContext.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kDefault = QStringLiteral("Resources/images/FriendDetail/defaultHead.png");

QByteArray pngBytes()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Writes one byte and truncates what was there, so a file left by an earlier step ends up with the
// same content.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

class TestHeadImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void headImagePath_data();
    void headImagePath();
    void folderWithoutMessageFolder();
    void systemHeadOnDisk();
    void fallback_data();
    void fallback();
    void stamp();
    void saveHeadImage();
    void hexHelpers();

private:
    // Must match the folder that the code under test derives from the documents location set in
    // initTestCase.
    QString imFiles() const { return m_dir.filePath(QStringLiteral("Documents/TavrinImFiles")); }
    QTemporaryDir m_dir;
    // Receives the address of m_settings, which as the later member would be destroyed first.
    // cleanupTestCase resets the context while the settings still exist.
    std::unique_ptr<TestContext> m_context;
    UserSettings m_settings;
};

void TestHeadImage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Test mode switches QStandardPaths to separate test locations, which keeps the run away from
    // the user's own files. It has to come before anything asks for a location.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Documents"))));
    PlatformPaths::setDocumentsLocation(m_dir.filePath(QStringLiteral("Documents")));
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("head.log")));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("msg"))));
    m_settings.setMsgfilepath(m_dir.filePath(QStringLiteral("msg")));
    // The message folder is created and set before this call. The name given here becomes the user
    // part of the expected paths, msg/alice/designHeadImage.
    m_settings.readUserSettings(QStringLiteral("alice"));
    m_context->data()->setUserSettings(&m_settings);
}

void TestHeadImage::cleanupTestCase()
{
    m_context.reset();
    PlatformPaths::setDocumentsLocation(QString());
}

void TestHeadImage::headImagePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("expected"); // "@" stands for the head-image folder
    QTest::newRow("empty name") << "" << 0 << "bob" << kDefault;
    // An empty owner leads to the default picture before the kind is considered: kind 3 gives it
    // too, although with an owner that kind yields an empty string.
    QTest::newRow("empty owner") << "a.png" << 1 << "" << kDefault;
    QTest::newRow("empty owner, other kind") << "a.png" << 3 << "" << kDefault;
    // At kind 0 a number such as 7 picks a system avatar, while 0 and 21 fall outside the range
    // and are treated as ordinary file names. A name without a suffix gets .jpg.
    QTest::newRow("system number") << "7.png" << 0 << "bob" << "Resources/SystemAvatar/7.png";
    QTest::newRow("system number without point") << "7" << 0 << "bob" << "Resources/SystemAvatar/7.jpg";
    QTest::newRow("number 21 is no system head") << "21.png" << 0 << "bob" << "@/21.png";
    QTest::newRow("number 0") << "0.png" << 0 << "bob" << "@/0.png";
    // Kind 1 puts hf before the name and kind 2 puts hs. The number then loses its special
    // meaning, so 7.png becomes hf7.png in the user's folder.
    QTest::newRow("system number, kind 1") << "7.png" << 1 << "bob" << "@/hf7.png";
    QTest::newRow("plain") << "abc.png" << 0 << "bob" << "@/abc.png";
    QTest::newRow("hf") << "abc.png" << 1 << "bob" << "@/hfabc.png";
    QTest::newRow("hs") << "abc" << 2 << "bob" << "@/hsabc.jpg";
    // A kind outside 0 to 2 gives an empty string, not the default picture, so a caller can tell
    // the two apart.
    QTest::newRow("other kind") << "abc.png" << 3 << "bob" << "";
    QTest::newRow("negative kind") << "abc.png" << -1 << "bob" << "";
    // Only the last part of the name is used, with slashes and backslashes both counting as
    // separators.
    QTest::newRow("path from a peer") << "../../etc/x.png" << 0 << "bob" << "@/x.png";
    QTest::newRow("backslash path") << "..\\..\\x.png" << 1 << "bob" << "@/hfx.png";
    // A rejected name: a substitute file of its own, inside the folder.
    QTest::newRow("dot dot") << ".." << 0 << "bob" << "@/" + MessageFileName::localName("..") + ".jpg";
    QTest::newRow("colon") << "c:x.png" << 1 << "bob" << "@/hf" + MessageFileName::localName("c:x.png");
    QTest::newRow("empty") << "" << 0 << "bob" << kDefault;
}

void TestHeadImage::headImagePath()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, owner);
    QFETCH(QString, expected);
    // Turns "@/hfabc.png" into the full path below the temporary folder, whose name differs from
    // run to run.
    expected.replace(QLatin1Char('@'), m_dir.filePath(QStringLiteral("msg/alice/designHeadImage")));
    QCOMPARE(getHeadImagePath(name, kind, owner), expected);
}

void TestHeadImage::folderWithoutMessageFolder()
{
    UserSettings elsewhere;
    elsewhere.setMsgfilepath(m_dir.filePath(QStringLiteral("missing")));
    elsewhere.readUserSettings(QStringLiteral("carol"));
    // Removed after readUserSettings, so the folder is absent when the path is built even if
    // reading had created it. The result then moves to the documents folder but keeps the user
    // name carol.
    QDir(m_dir.filePath(QStringLiteral("missing"))).removeRecursively();
    m_context->data()->setUserSettings(&elsewhere);
    QCOMPARE(getHeadImagePath(QStringLiteral("abc.png"), 2, QStringLiteral("bob")),
             imFiles() + QStringLiteral("/carol/designHeadImage/hsabc.png"));
    // The context was given the address of a local object, so m_settings has to be put back before
    // that object goes out of scope.
    m_context->data()->setUserSettings(&m_settings);
}

void TestHeadImage::systemHeadOnDisk()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/SystemAvatar");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/parlix-test-head.png");
    QVERIFY(touch(file));
    // The name is no number, so it is the file on disk that selects the system folder. The answer
    // stays relative although the file was created beside the executable.
    QCOMPARE(getHeadImagePath(QStringLiteral("parlix-test-head.png"), 0, QStringLiteral("bob")),
             QStringLiteral("Resources/SystemAvatar/parlix-test-head.png"));
    // This folder lies outside m_dir, so nothing else would remove the file.
    QFile::remove(file);
}

void TestHeadImage::fallback_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two bytes") << QByteArray("BM") << "a.png" << kDefault;
    QTest::newRow("text") << QByteArray("text") << "a.png" << kDefault;
    // An empty expectation means that no fallback is needed. Four signature bytes are enough for
    // that: the data is recognised, not decoded.
    QTest::newRow("png") << pngBytes().left(4) << "a.png" << "";
    QTest::newRow("gif") << QByteArray("GIF89a") << "a.gif" << "";
    QTest::newRow("no name") << pngBytes() << "" << kDefault;
}

void TestHeadImage::fallback()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(getHeadImageFallback(data, name), expected);
    // The text row is included, since it has a name and exactly four bytes: the folder must exist
    // even though the content is refused.
    if (!name.isEmpty() && data.size() >= 4)
        QVERIFY(QFileInfo(imFiles()).isDir());
}

void TestHeadImage::stamp()
{
    const QString path = m_dir.filePath(QStringLiteral("stamp.txt"));
    const auto sha1 = [](const QString &text) {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
    };
    // The file does not exist yet, so there is no modification time to add and the stamp is the
    // hash of the path alone.
    QCOMPARE(CommonFun::getFileStampHash(path), sha1(path));
    QVERIFY(touch(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Fixed times a year apart make the two stamps differ whatever the clock or the time
    // resolution of the file system. setFileTime works only on an open file.
    QVERIFY(file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
    file.close();
    const QString first = CommonFun::getFileStampHash(path);
    QCOMPARE(first, sha1(path + CommonFun::getFileModifiedText(path)));
    QCOMPARE(first.size(), 40);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(CommonFun::getFileStampHash(path) != first);
}

void TestHeadImage::saveHeadImage()
{
    // The module's own settings record holds only the constructor values:
    // the files folder, an empty user folder name.
    const QString folder = imFiles() + QStringLiteral("//designHeadImage/");
    // The double slash is the empty user folder name between two separators. The expected strings
    // keep it because they are compared as text.
    QVERIFY(QDir().mkpath(folder));
    // Pictures of alice under other suffixes have to vanish when the new one is stored, while the
    // one of bob has to stay.
    QVERIFY(touch(folder + QStringLiteral("alice.jpg")));
    QVERIFY(touch(folder + QStringLiteral("alice.jpeg")));
    QVERIFY(touch(folder + QStringLiteral("bob.jpg")));
    QPixmap picture(10, 20);
    picture.fill(Qt::green);

    const QString path = CommonFun::saveHeadImage(QStringLiteral("alice@im.example.invalid/pc"), picture,
                                                  QSize(8, 8), QStringLiteral("png"));
    QCOMPARE(path, folder + QStringLiteral("alice.png"));
    // The 10 by 20 picture becomes exactly 8 by 8, so the proportions are not kept.
    QCOMPARE(QImage(path).size(), QSize(8, 8));
    QCOMPARE(QDir(folder).entryList({QStringLiteral("alice*")}, QDir::Files), QStringList({"alice.png"}));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("bob.jpg")));

    // A jid without "@" names the file whole; no folder part survives.
    QCOMPARE(CommonFun::saveHeadImage(QStringLiteral("carol"), picture, QSize(4, 4), QStringLiteral("jpg")),
             folder + QStringLiteral("carol.jpg"));
    QCOMPARE(CommonFun::saveHeadImage(QStringLiteral("../../dave@x"), picture, QSize(4, 4), QStringLiteral("png")),
             folder + QStringLiteral("dave.png"));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("dave.png")));
    // Before the "@" stand only two points, which cannot name a file, so the substitute from
    // MessageFileName is used. With nothing at all before the "@" the result is empty.
    QCOMPARE(CommonFun::saveHeadImage(QStringLiteral("..@x"), picture, QSize(4, 4), QStringLiteral("png")),
             folder + MessageFileName::localName(QStringLiteral("..")) + QStringLiteral(".png"));
    QVERIFY(CommonFun::saveHeadImage(QStringLiteral("@x"), picture, QSize(4, 4), QStringLiteral("png")).isEmpty());

    // A folder that does not exist: nothing written, the path still returned.
    QDir(folder).removeRecursively();
    // A returned path is therefore no proof that the picture was written.
    QCOMPARE(CommonFun::saveHeadImage(QStringLiteral("alice"), picture, QSize(4, 4), QStringLiteral("png")),
             folder + QStringLiteral("alice.png"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("alice.png")));
}

void TestHeadImage::hexHelpers()
{
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    QCOMPARE(toHexString(bytes, 4), QStringLiteral("000fa5ff"));
    // Only the low four bits count: 0x1c leaves 12, which is the digit c.
    QCOMPARE(hexDigit(0x1c), QChar('c'));
    unsigned char digest[kSha1DigestBytes];
    sha1Digest("abc", 3, digest);
    // The published SHA-1 value for "abc", so the helper is checked against a fixed result and not
    // against another routine.
    QCOMPARE(toHexString(digest, kSha1DigestBytes), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

QTEST_MAIN(TestHeadImage)
#include "tst_headimage.moc"
