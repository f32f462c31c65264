#include "common/HtmlSanitizer.h"

#include <QtTest>

// Peer HTML read as a browser reads it and written back with the allow-list.
class TestHtmlSanitizer : public QObject
{
    Q_OBJECT

private slots:
    void qtRichTextPassesUnchanged_data();
    void qtRichTextPassesUnchanged();
    void hostileMarkup_data();
    void hostileMarkup();
    void styles_data();
    void styles();
    void firstSpanStyle();
};

void TestHtmlSanitizer::qtRichTextPassesUnchanged_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("paragraph of the chat editor")
        << "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; "
           "text-indent:0px;\"><!--StartFragment--><span style=\" font-family:'Microsoft YaHei'; font-size:9pt; "
           "color:#000000;\">hello&nbsp;&nbsp;world &amp; you</span><!--EndFragment--></p>";
    QTest::newRow("empty paragraph")
        << "<p style=\"-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px;\"><br /></p>";
    QTest::newRow("picture") << "<p><img src=\"../alice/picRec/a.png\" name=\"a.png\" fileid=\"f1\" /></p>";
    QTest::newRow("bold italic underline") << "<p><b>b</b><i>i</i><u>u</u><font color=\"#ff0000\">r</font></p>";
    QTest::newRow("chinese text") << QStringLiteral("<p><span style=\" font-size:9pt;\">你好，世界</span></p>");
    QTest::newRow("quotes as entities") << "<p><span>&quot;a&quot; &lt;b&gt;</span></p>";
}

void TestHtmlSanitizer::qtRichTextPassesUnchanged()
{
    QFETCH(QString, html);
    QCOMPARE(HtmlSanitizer::sanitize(html), html);
}

void TestHtmlSanitizer::hostileMarkup_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("safe");
    QTest::newRow("script") << "<p>a<script>alert(1)</script>b</p>" << "<p>ab</p>";
    QTest::newRow("event attribute") << "<p onclick=\"x()\"><span onmouseover=\"y()\">t</span></p>"
                                     << "<p><span>t</span></p>";
    QTest::newRow("image error handler") << "<img src=x onerror=\"alert(1)\">" << "<img src=\"x\"/>";
    QTest::newRow("script address in a picture") << "<img src=\"java&#x09;script:alert(1)\" name=\"n\"/>"
                                                 << "<img name=\"n\"/>";
    QTest::newRow("link becomes text") << "<a href=\"javascript:alert(1)\">click</a>" << "click";
    QTest::newRow("frames and objects") << "<iframe src=\"http://e\">x</iframe><object data=\"y\">z</object>t"
                                        << "t";
    QTest::newRow("svg with script") << "<svg><script>alert(1)</script><g onload=\"a()\"/></svg>ok" << "ok";
    QTest::newRow("style element") << "<style>body{background:url(x)}</style>s" << "s";
    QTest::newRow("unknown elements unwrapped") << "<div><table><tr><td>cell</td></tr></table></div>" << "cell";
    QTest::newRow("unclosed tags") << "<p><b>bold<span>in" << "<p><b>bold<span>in</span></b></p>";
    QTest::newRow("broken attribute quotes") << "<p title=\"a\" o\"e=\"x><script>1</script>\">t</p>"
                                             << "<p>t</p>";
    QTest::newRow("comment that hides a tag") << "<!--<img src=x onerror=alert(1)>-->t" << "t";
    QTest::newRow("raw angle bracket in text") << "a < b > c" << "a &lt; b &gt; c";
    QTest::newRow("void written closed") << "a<br>b" << "a<br/>b";
    QTest::newRow("template") << "<template><img src=x onerror=a()></template>t" << "t";
    QTest::newRow("math") << "<math><mi xlink:href=\"javascript:a()\">x</mi></math>t" << "t";
}

void TestHtmlSanitizer::hostileMarkup()
{
    QFETCH(QString, html);
    QFETCH(QString, safe);
    QCOMPARE(HtmlSanitizer::sanitize(html), safe);
}

void TestHtmlSanitizer::styles_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("kept");
    QTest::newRow("allowed as spelled") << " font-size:9pt; color:#000000;" << " font-size:9pt; color:#000000;";
    QTest::newRow("background image") << "color:red;background:url(x);font-weight:600"
                                      << "color:red;font-weight:600";
    QTest::newRow("url in an allowed property") << "background-color:url(javascript:a)" << "";
    QTest::newRow("expression") << "color:expression(alert(1))" << "";
    QTest::newRow("escaped letters") << "col\\6Fr:red;font-size:9pt" << "font-size:9pt";
    QTest::newRow("comment") << "color:/**/red" << "";
    QTest::newRow("position") << "position:fixed;top:0;color:red" << "color:red";
    QTest::newRow("semicolon in quotes") << "font-family:'a;b'; color:red" << "font-family:'a;b'; color:red";
    QTest::newRow("behaviour") << "behavior:url(x.htc);-moz-binding:url(x)" << "";
}

void TestHtmlSanitizer::styles()
{
    QFETCH(QString, style);
    QFETCH(QString, kept);
    QCOMPARE(HtmlSanitizer::sanitizeStyle(style), kept);
}

void TestHtmlSanitizer::firstSpanStyle()
{
    QString style;
    HtmlSanitizer::sanitize("<p><span>a</span><span style=\"font-size:9pt;background:url(x)\">b</span>"
                            "<span style=\"color:red\">c</span></p>",
                            &style);
    QCOMPARE(style, QStringLiteral("font-size:9pt"));
}

QTEST_GUILESS_MAIN(TestHtmlSanitizer)
#include "tst_htmlsanitizer.moc"
