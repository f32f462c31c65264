/*
 * Compares the output of ChatHtmlSanitizer::sanitize() with exact strings. One data-driven slot
 * runs short fragments through it, one row per rule, and a second slot passes a whole rich-text
 * document. Because the match is exact, the expected strings also fix how kept markup is
 * rewritten: lower-case names, double-quoted values and escaped quotes.
 */
#include "content/ChatHtmlSanitizer.h"

#include <QtTest>

class ChatHtmlSanitizerTest : public QObject
{
    Q_OBJECT
private slots:
    void sanitize_data();
    void sanitize();
    void desktopDocumentKept();
};

void ChatHtmlSanitizerTest::sanitize_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    auto row = [](const char *name, const QString &html, const QString &expected) {
        QTest::newRow(name) << html << expected;
    };
    row("plain text", "a &amp; b", "a &amp; b");
    row("paragraph and span", "<p style=\"margin:0\"><span style=\" font-size:9pt;\">hi</span></p>",
        "<p style=\"margin:0\"><span style=\" font-size:9pt;\">hi</span></p>");
    row("event handler", "<p onmouseover=\"alert(1)\" style='color:red'>x</p>", "<p style=\"color:red\">x</p>");
    row("unquoted handler", "<span onclick=alert(1)>x</span>", "<span>x</span>");
    // A script element goes together with its content, even where that content looks like a tag,
    // so "a", the element and "b" leave "ab". The link further down loses its tag but keeps its
    // text.
    row("script with content", "a<script type=\"text/javascript\">alert('<p>')</script>b", "ab");
    row("script in other case", "a<SCRIPT>x()</ScRiPt >b", "ab");
    row("unclosed script", "a<script>x()", "a");
    row("style sheet", "<style>p{}</style><p>x</p>", "<p>x</p>");
    row("frame", "<iframe src=\"http://evil/\"></iframe>x", "x");
    row("link keeps its text", "<a href=\"javascript:alert(1)\">click</a>", "click");
    row("svg handler", "<svg onload=\"alert(1)\"><circle/></svg>x", "x");
    row("picture", "<img src=\"a.png\" name=\"a.png\" fileid=\"f1\" onerror=\"x()\"/>",
        "<img src=\"a.png\" name=\"a.png\" fileid=\"f1\"/>");
    // The scheme is found despite the leading blank, the mixed case and the tab and newline inside
    // it. Only src is dropped; the tag and its name stay.
    row("picture with a script address", "<img src=\" JaVa\tscr\nipt:alert(1)\" name=\"n\">", "<img name=\"n\">");
    // The ampersand is escaped, so a later HTML parser decodes the value to the literal characters
    // "&#x09;" and not to a tab.
    row("character reference stays inert", "<img src=\"java&#x09;script:x\">", "<img src=\"java&amp;#x09;script:x\">");
    row("script scheme in entities", "<img src=\"javascript&colon;x\">", "<img src=\"javascript&amp;colon;x\">");
    row("quote in a value", "<span style='a:\"b\"'>x</span>", "<span style=\"a:&quot;b&quot;\">x</span>");
    row("loading style", "<span style=\"background:url(http://evil/)\">x</span>", "<span>x</span>");
    row("escaped style", "<span style=\"background:u\\rl(x)\">x</span>", "<span>x</span>");
    row("comment", "a<!-- <script>x</script> -->b", "ab");
    row("declarations", "<!DOCTYPE html><?xml version=\"1.0\"?>x", "x");
    row("meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url=http://evil/\" />x", "x");
    row("stray less-than", "1 < 2 and 3 > 2 <", "1 &lt; 2 and 3 > 2 &lt;");
    // A tag that never closes is treated as text. Its "<" and quotes are escaped, so it cannot
    // join up with markup placed after it.
    row("unclosed tag", "x <p onclick=\"y\"", "x &lt;p onclick=&quot;y&quot;");
    row("upper case", "<P ALIGN=\"center\">x</P>", "<p align=\"center\">x</p>");
    // The first of two equal attributes wins.
    row("repeated attribute", "<p style=\"a\" style=\"b\">x</p>", "<p style=\"a\">x</p>");
}

void ChatHtmlSanitizerTest::sanitize()
{
    QFETCH(QString, html);
    QTEST(ChatHtmlSanitizer::sanitize(html), "expected");
}

void ChatHtmlSanitizerTest::desktopDocumentKept()
{
    const QString body = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
        "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
        "p, li { white-space: pre-wrap; }\n"
        "</style></head><body style=\" font-family:'SimSun'; font-size:9pt;\">\n"
        "<p style=\" margin-top:0px;\"><span style=\" font-family:'微软雅黑';\">hello  world</span>"
        "<img src=\"a.png\" name=\"a.png\" fileid=\"f1\" /></p></body></html>");
    // The newline after the removed doctype survives, as does the double space, while apostrophes
    // inside style values become &#39;.
    QCOMPARE(ChatHtmlSanitizer::sanitize(body),
             QStringLiteral("\n<html><head></head><body style=\" font-family:&#39;SimSun&#39;; font-size:9pt;\">\n"
                            "<p style=\" margin-top:0px;\"><span style=\" font-family:&#39;微软雅黑&#39;;\">hello  world</span>"
                            "<img src=\"a.png\" name=\"a.png\" fileid=\"f1\"/></p></body></html>"));
}

QTEST_GUILESS_MAIN(ChatHtmlSanitizerTest)
#include "tst_chathtmlsanitizer.moc"
