/*
 * Compares whole strings of generated HTML: each data row holds one input text and the exact
 * paragraph expected for it, and the test function runs once per row. The rows together demand
 * that text is escaped while a picture tag survives with its attributes filtered.
 */
#include "content/MobileTextHtml.h"

#include <QtTest>

class MobileTextHtmlTest : public QObject
{
    Q_OBJECT
private slots:
    void toParagraphHtml_data();
    void toParagraphHtml();
};

void MobileTextHtmlTest::toParagraphHtml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "a & b" << "<p><span>a &amp; b</span></p>";
    QTest::newRow("lines") << "a\n\nb" << "<p><span>a<br/><br/>b</span></p>";
    // A tag other than a picture becomes visible text, its quotes escaped too.
    QTest::newRow("markup") << "<b onclick=\"x\">b</b>" << "<p><span>&lt;b onclick=&quot;x&quot;&gt;b&lt;/b&gt;</span></p>";
    // The onerror attribute goes, src and id stay, and the text around the picture remains in the
    // same span.
    QTest::newRow("picture kept") << "see <img src=\"Emotion/a.png\" id=\"a.png\" onerror=\"x()\"/>!"
                                  << "<p><span>see <img src=\"Emotion/a.png\" id=\"a.png\"/>!</span></p>";
    // A source elsewhere is emptied; the picture tag stays for the rewrite.
    QTest::newRow("remote picture") << "<img src=\"http://e.example.invalid/a.png\" id=\"a.png\"/>"
                                    << "<p><span><img src=\"\" id=\"a.png\"/></span></p>";
    // A line break in a value is a reference, out of reach of the <br/>s.
    QTest::newRow("line break in a picture value") << "<img src=\"\" name=\"a\nb\"/>\nc"
                                                   << "<p><span><img src=\"\" name=\"a&#10;b\"/><br/>c</span></p>";
}

void MobileTextHtmlTest::toParagraphHtml()
{
    QFETCH(QString, text);
    QTEST(MobileTextHtml::toParagraphHtml(text), "expected");
}

QTEST_GUILESS_MAIN(MobileTextHtmlTest)
#include "tst_mobiletexthtml.moc"
