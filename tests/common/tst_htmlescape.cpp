/*
 * Checks that HtmlEscape turns text into HTML and back without loss; plain has to undo both its
 * own counterpart and Qt's toHtmlEscaped.
 */
#include "common/HtmlEscape.h"

#include <QtTest>

class HtmlEscapeTest : public QObject
{
    Q_OBJECT

private slots:
    void escaped_data();
    void escaped();
    void plainUndoesQtEscaping_data();
    void plainUndoesQtEscaping();
};

void HtmlEscapeTest::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("plain") << "Bob 李" << "Bob 李";
    QTest::newRow("all five") << "<a href='x'>\"&\"</a>" << "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;";
    // The ampersand is escaped whatever follows it. Otherwise an entity typed as text would come
    // back as a bracket.
    QTest::newRow("an entity stays text") << "&lt;" << "&amp;lt;";
}

void HtmlEscapeTest::escaped()
{
    QFETCH(QString, text);
    QTEST(HtmlEscape::escaped(text), "html");
    QCOMPARE(HtmlEscape::plain(HtmlEscape::escaped(text)), text);
}

void HtmlEscapeTest::plainUndoesQtEscaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup") << "<b>\"R&D\"</b>";
    QTest::newRow("entities typed as text") << "&amp; &lt; &#39;";
    QTest::newRow("quote") << "it's";
}

void HtmlEscapeTest::plainUndoesQtEscaping()
{
    QFETCH(QString, text);
    // Qt leaves the apostrophe as it is, whereas escaped writes a numeric reference, so plain must
    // accept both forms.
    QCOMPARE(HtmlEscape::plain(text.toHtmlEscaped()), text);
}

QTEST_GUILESS_MAIN(HtmlEscapeTest)
#include "tst_htmlescape.moc"
