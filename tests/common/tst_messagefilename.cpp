/*
 * Checks how a given file name is turned into a name and a path on disk. The first table pairs
 * each name with the verdict and the local name, where a rejected name that is not empty becomes
 * the SHA-1 of its text. The path test then writes real files into a temporary folder to show that
 * climbing and absolute names still land directly inside it. The last test pins the empty results
 * and the joining slash.
 */
#include "common/MessageFileName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString sha1Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}
} // namespace

class TestMessageFileName : public QObject
{
    Q_OBJECT

private slots:
    void localName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<QString>("local");

        QTest::newRow("plain") << "photo.png" << true << "photo.png";
        QTest::newRow("beyond ascii") << QStringLiteral("照片 1.jpg") << true << QStringLiteral("照片 1.jpg");
        QTest::newRow("folders cut") << "a/b/c.gif" << true << "c.gif";
        QTest::newRow("backslash folders cut") << "C:\\Users\\x\\d.bmp" << true << "d.bmp";
        QTest::newRow("climbing out cut") << "../../etc/passwd" << true << "passwd";
        QTest::newRow("dots inside kept") << "a..b.png" << true << "a..b.png";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("dot") << "." << false << sha1Hex(".");
        QTest::newRow("dot dot") << ".." << false << sha1Hex("..");
        // The hash covers the whole name, not the empty rest after the cut, so "pics/" gets a name
        // of its own while "" stays empty.
        QTest::newRow("folder only") << "pics/" << false << sha1Hex("pics/");
        QTest::newRow("climbing only") << "a/.." << false << sha1Hex("a/..");
        // A colon gets the name rejected, but a plain extension survives: 40 hex digits followed
        // by ".png".
        QTest::newRow("colon") << "c:evil.png" << false << sha1Hex("c:evil.png") + ".png";
        QTest::newRow("line feed") << "a\nb.jpg" << false << sha1Hex("a\nb.jpg") + ".jpg";
        // The length 7 is passed because fromUtf8 would otherwise stop at the NUL and yield just
        // "a".
        QTest::newRow("nul") << QString::fromUtf8("a\0b.png", 7) << false
                             << sha1Hex(QString::fromUtf8("a\0b.png", 7)) + ".png";
        // The slash cuts first and leaves "ng", so the colon before it no longer matters and
        // nothing is hashed.
        QTest::newRow("odd extension dropped") << "x:y.p/ng" << true << "ng";
        QTest::newRow("extension not plain") << "a:b.p$g" << false << sha1Hex("a:b.p$g");
    }

    void localName()
    {
        QFETCH(QString, name);
        QFETCH(bool, acceptable);
        QFETCH(QString, local);
        QCOMPARE(MessageFileName::isAcceptable(name), acceptable);
        QCOMPARE(MessageFileName::localName(name), local);
        // The same name always gives the same file.
        QCOMPARE(MessageFileName::localName(name), MessageFileName::localName(QString(name)));
    }

    void localPathStaysInFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "p.png";
        QTest::newRow("climb") << "../../x.png";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("windows absolute") << "C:\\Windows\\x.dll";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("control") << "\t.png";
    }

    void localPathStaysInFolder()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath("picRec");
        QVERIFY(QDir().mkpath(folder));

        for (const QString &spelling : {folder, folder + "/"}) {
            const QString path = MessageFileName::localPath(spelling, name);
            QVERIFY2(!path.isEmpty(), qPrintable(name));
            const QString cleaned = QDir::cleanPath(path);
            // The slash after the folder keeps a sibling such as "picRec2" from passing as a
            // prefix match.
            QVERIFY2(cleaned.startsWith(QDir::cleanPath(folder) + "/"), qPrintable(path));
            QCOMPARE(QFileInfo(cleaned).dir().absolutePath(), QDir(folder).absolutePath());

            // Writing there creates exactly one file in the folder.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
            // Removed so that the second spelling of the folder again starts empty and the count
            // of 1 holds.
            QVERIFY(QFile::remove(path));
        }
    }

    // An empty name or an empty folder gives an empty path. The separator is added just when the
    // folder lacks one, so both spellings end in the same path.
    void noLocalFile()
    {
        QCOMPARE(MessageFileName::localPath("/tmp/picRec/", ""), QString());
        QCOMPARE(MessageFileName::localPath("", "a.png"), QString());
        QCOMPARE(MessageFileName::localPath("/tmp/picRec/", "a.png"), QString("/tmp/picRec/a.png"));
        QCOMPARE(MessageFileName::localPath("/tmp/picRec", "x/a.png"), QString("/tmp/picRec/a.png"));
    }
};

QTEST_GUILESS_MAIN(TestMessageFileName)
#include "tst_messagefilename.moc"
