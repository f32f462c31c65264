/*
 * Checks that MucMemberData and VcardInfo turn a head-image text into the expected head name,
 * system flag and path. The start step sets up one user's settings in a temporary folder, hands
 * them to CommonFun and puts an avatar file beside the program; the end step undoes this. Both
 * tests share one table of rows, and each adds one more row for the single input on which the two
 * classes differ. Qt Test runs a _data function first and then the test of the same name once per
 * row.
 */
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/UserSettings.h"
#include "core/MucMemberData.h"
#include "core/VcardInfo.h"
#include "tests/support/TestContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class HeadImageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void memberHeadImage_data();
    void memberHeadImage();
    void cardHeadImage_data();
    void cardHeadImage();

private:
    void addRows();

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed before the folder that holds its log file.
    std::unique_ptr<TestContext> m_context;
    UserSettings m_settings;
    QString m_headFolder;
    QString m_avatarFile;
    bool m_createdAvatarFolder = false;
};

void HeadImageTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    m_settings.setMsgfilepath(m_dir.path());
    m_settings.readUserSettings(QStringLiteral("alice"));
    CommonFun::setUserSettings(&m_settings);
    // Taken only after the path and the user are set, because the expected paths are built from
    // it.
    m_headFolder = m_settings.getHeadImageFolder();
    QVERIFY(!m_headFolder.isEmpty());

    // One built-in system avatar beside the test program.
    const QString avatarFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/SystemAvatar");
    // Must be noted before mkpath, after which the folder exists in either case.
    m_createdAvatarFolder = !QDir(avatarFolder).exists();
    QVERIFY(QDir().mkpath(avatarFolder));
    m_avatarFile = avatarFolder + QStringLiteral("/sys7.jpg");
    QFile file(m_avatarFile);
    // Opening for writing creates the file; it can stay empty, as the rows compare names and paths
    // only.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void HeadImageTest::cleanupTestCase()
{
    // The file goes first, since rmpath removes only empty folders, from SystemAvatar up to
    // Resources.
    QFile::remove(m_avatarFile);
    if (m_createdAvatarFolder)
        QDir(QCoreApplication::applicationDirPath()).rmpath(QStringLiteral("Resources/SystemAvatar"));
    // CommonFun was given the address of a member of this object, so it is detached before the
    // object goes.
    CommonFun::setUserSettings(nullptr);
    m_context.reset();
}

// Call this before adding further rows: it defines the columns that they fill.
void HeadImageTest::addRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("headName");
    QTest::addColumn<bool>("isSystemHead");
    QTest::addColumn<QString>("headPath");   // "@" stands for the user's head-image folder

    const QString defaultHead = QStringLiteral("Resources/images/FriendDetail/defaultHead.png");
    QTest::newRow("empty") << "" << defaultHead << true << defaultHead;
    QTest::newRow("default picture") << defaultHead << defaultHead << true << defaultHead;
    // The avatar file exists, so the name counts as a system head; ".jpg" is added to the path but
    // not to the name.
    QTest::newRow("system avatar without dot") << "sys7" << "sys7" << true << "Resources/SystemAvatar/sys7.jpg";
    QTest::newRow("system avatar with dot") << "sys7.jpg" << "sys7.jpg" << true << "Resources/SystemAvatar/sys7.jpg";
    // There is no sys7.png among the avatars, so this is a user head, and the dot keeps ".jpg"
    // from being added.
    QTest::newRow("name with dot kept") << "sys7.png" << "sys7.png" << false << "@sys7.png";
    QTest::newRow("downloaded head") << "u42" << "u42" << false << "@u42.jpg";
    // Only the part after the last separator counts, so the path stays within the head folder.
    QTest::newRow("path cut to its last part") << "../../etc/passwd" << "passwd" << false << "@passwd.jpg";
    QTest::newRow("backslash separates") << "..\\..\\evil.jpg" << "evil.jpg" << false << "@evil.jpg";
    QTest::newRow("absolute path") << "/tmp/x/u9.jpg" << "u9.jpg" << false << "@u9.jpg";
    // Nothing usable is left as a file name here, so the default picture is taken.
    QTest::newRow("dot dot") << ".." << defaultHead << true << defaultHead;
    QTest::newRow("dot") << "." << defaultHead << true << defaultHead;
    QTest::newRow("trailing separator") << "pics/" << defaultHead << true << defaultHead;
    // The cut comes before the avatar lookup: "../sys7" becomes "sys7", which is found.
    QTest::newRow("parent of a system avatar") << "../sys7" << "sys7" << true << "Resources/SystemAvatar/sys7.jpg";
}

void HeadImageTest::memberHeadImage_data()
{
    addRows();
    const QString server = QStringLiteral("Resources/images/FriendDetail/ic_portrait_server_90.png");
    QTest::newRow("server portrait is a name for members")
        << server << "ic_portrait_server_90.png" << false << "@ic_portrait_server_90.png";
}

void HeadImageTest::memberHeadImage()
{
    QFETCH(QString, name);
    QFETCH(QString, headName);
    QFETCH(bool, isSystemHead);
    QFETCH(QString, headPath);
    // The folder replaces "@" with no separator added: "@u42.jpg" becomes the folder text followed
    // directly by "u42.jpg".
    headPath.replace(QLatin1Char('@'), m_headFolder);
    MucMemberData member(QStringLiteral("bob@im.example.invalid"));
    // Start from the opposite flag, so the test passes only if setHeadImage writes it.
    member.isSystemHead = !isSystemHead;
    member.setHeadImage(name);
    QCOMPARE(member.headName, headName);
    QCOMPARE(member.isSystemHead, isSystemHead);
    QCOMPARE(member.getHeadPath(), headPath);
    QCOMPARE(member.memberJid, QStringLiteral("bob@im.example.invalid"));
}

void HeadImageTest::cardHeadImage_data()
{
    addRows();
    // A card keeps the whole path of this picture and marks it as a system head, where a member
    // cuts it to a file name.
    const QString server = QStringLiteral("Resources/images/FriendDetail/ic_portrait_server_90.png");
    QTest::newRow("server portrait") << server << server << true << server;
}

void HeadImageTest::cardHeadImage()
{
    QFETCH(QString, name);
    QFETCH(QString, headName);
    QFETCH(bool, isSystemHead);
    QFETCH(QString, headPath);
    headPath.replace(QLatin1Char('@'), m_headFolder);
    VcardInfo card;
    card.isSystemHead = !isSystemHead;
    card.setHeadImage(name);
    QCOMPARE(card.getHeadName(), headName);
    QCOMPARE(card.getIsSystemHead(), isSystemHead);
    QCOMPARE(card.getHeadPath(), headPath);
}

QTEST_GUILESS_MAIN(HeadImageTest)
#include "tst_headimage.moc"
