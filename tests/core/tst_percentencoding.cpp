/*
 * Compares the encoder's output with fixed texts: letters, digits and "-._~" stay as they are, and
 * other characters become one %XX group per UTF-8 byte.
 */
#include "core/PercentEncoding.h"

#include <QtTest>

// The form and query values the file, cloud and monitoring services read.
class TestPercentEncoding : public QObject
{
    Q_OBJECT

private slots:
    void encoded_data();
    void encoded();
};

void TestPercentEncoding::encoded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("unreserved kept") << "Az09-._~" << "Az09-._~";
    QTest::newRow("separators of a form body") << "a=b&c+d" << "a%3Db%26c%2Bd";
    QTest::newRow("percent, space, slash, query, fragment") << "% /?#" << "%25%20%2F%3F%23";
    // One character can give several groups: the first one here is three bytes in UTF-8, E6 9D 8E.
    QTest::newRow("UTF-8 bytes in upper-case hex") << QStringLiteral("李.doc") << "%E6%9D%8E.doc";
    QTest::newRow("quotes and angle brackets") << "\"<x>'" << "%22%3Cx%3E%27";
}

void TestPercentEncoding::encoded()
{
    QFETCH(QString, text);
    // QTEST fetches the "expected" column itself, so it needs no QFETCH.
    QTEST(PercentEncoding::encoded(text), "expected");
}

QTEST_GUILESS_MAIN(TestPercentEncoding)
#include "tst_percentencoding.moc"
