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
    void textWithPictures_data();
    void textWithPictures();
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
    QTest::newRow("text with an entity") << "a &amp; b";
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
    QTest::newRow("handler beside a single-quoted style")
        << "<p onmouseover=\"alert(1)\" style='color:red'>x</p>" << "<p style=\"color:red\">x</p>";
    QTest::newRow("unquoted handler") << "<span onclick=alert(1)>x</span>" << "<span>x</span>";
    QTest::newRow("markup inside a script") << "a<script type=\"text/javascript\">alert('<p>')</script>b" << "ab";
    QTest::newRow("script in other case") << "a<SCRIPT>x()</ScRiPt >b" << "ab";
    QTest::newRow("unclosed script") << "a<script>x()" << "a";
    QTest::newRow("style sheet before a paragraph") << "<style>p{}</style><p>x</p>" << "<p>x</p>";
    QTest::newRow("empty frame") << "<iframe src=\"http://evil/\"></iframe>x" << "x";
    QTest::newRow("svg handler") << "<svg onload=\"alert(1)\"><circle/></svg>x" << "x";
    QTest::newRow("picture handler") << "<img src=\"a.png\" name=\"a.png\" fileid=\"f1\" onerror=\"x()\"/>"
                                     << "<img src=\"a.png\" name=\"a.png\" fileid=\"f1\"/>";
    QTest::newRow("script address with blanks") << "<img src=\" JaVa\tscr\nipt:alert(1)\" name=\"n\">"
                                                << "<img name=\"n\"/>";
    QTest::newRow("script address in a named reference") << "<img src=\"javascript&colon;x\">" << "<img/>";
    QTest::newRow("quote in a value") << "<span style='font-family:\"b\"'>x</span>"
                                      << "<span style=\"font-family:&quot;b&quot;\">x</span>";
    QTest::newRow("loading style") << "<span style=\"background:url(http://evil/)\">x</span>" << "<span>x</span>";
    QTest::newRow("escaped style") << "<span style=\"background:u\\rl(x)\">x</span>" << "<span>x</span>";
    QTest::newRow("comment around a script") << "a<!-- <script>x</script> -->b" << "ab";
    QTest::newRow("declarations") << "<!DOCTYPE html><?xml version=\"1.0\"?>x" << "x";
    QTest::newRow("meta refresh") << "<meta http-equiv=\"refresh\" content=\"0;url=http://evil/\" />x" << "x";
    QTest::newRow("stray angle brackets") << "1 < 2 and 3 > 2 <" << "1 &lt; 2 and 3 &gt; 2 &lt;";
    QTest::newRow("tag cut at the end") << "x <p onclick=\"y\"" << "x ";
    QTest::newRow("upper case") << "<P ALIGN=\"center\">x</P>" << "<p>x</p>";
    QTest::newRow("repeated attribute") << "<p style=\"color:red\" style=\"color:blue\">x</p>"
                                        << "<p style=\"color:red\">x</p>";
    QTest::newRow("style shorthand") << "<p style=\"margin:0\"><span style=\" font-size:9pt;\">hi</span></p>"
                                     << "<p><span style=\" font-size:9pt;\">hi</span></p>";
    QTest::newRow("ignored tags inside a text") << "a</b>c<body onload=x()>d<html>e&nbsp;f" << "acde&nbsp;f";
    QTest::newRow("text of a text area") << "<textarea><b>x</b></textarea>" << "&lt;b&gt;x&lt;/b&gt;";
    QTest::newRow("desktop document")
        << QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                          "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n<html><head><meta name=\"qrichtext\" "
                          "content=\"1\" /><style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style></head>"
                          "<body style=\" font-family:'SimSun'; font-size:9pt;\">\n<p style=\" margin-top:0px;\">"
                          "<span style=\" font-family:'微软雅黑';\">hello  world</span><img src=\"a.png\" name=\"a.png\" "
                          "fileid=\"f1\" /></p></body></html>")
        << QStringLiteral("\n\n<p style=\" margin-top:0px;\"><span style=\" font-family:'微软雅黑';\">hello  world</span>"
                          "<img src=\"a.png\" name=\"a.png\" fileid=\"f1\" /></p>");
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

void TestHtmlSanitizer::textWithPictures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << "a & b 'c' \"d\"" << "a &amp; b &#39;c&#39; &quot;d&quot;";
    QTest::newRow("entity shown as written") << "&amp; &nbsp;" << "&amp;amp; &amp;nbsp;";
    QTest::newRow("markup shown as text") << "<b onclick=\"x\">b</b>"
                                          << "&lt;b onclick=&quot;x&quot;&gt;b&lt;/b&gt;";
    QTest::newRow("picture kept without its handler") << "see <img src=\"a.png\" id=\"a.png\" onerror=\"x()\"/>!"
                                                      << "see <img src=\"a.png\" id=\"a.png\"/>!";
    QTest::newRow("picture attributes of the allow-list only")
        << "<img src=\"a\" type=\"t\" width=\"3\" height=\"4\" name=\"n\" fileid=\"f\"/>"
        << "<img src=\"a\" name=\"n\" fileid=\"f\"/>";
    QTest::newRow("closing spelling kept") << "<img/><img src=\"a\" />" << "<img/><img src=\"a\" />";
    QTest::newRow("blanks inside the tag") << "<img\nsrc=\"a\"\t/>" << "<img src=\"a\"/>";
    QTest::newRow("picture not closed") << "<img src=\"a.png\">" << "&lt;img src=&quot;a.png&quot;&gt;";
    QTest::newRow("picture with content")
        << "<img src=\"a\"/><img src=\"b\"><b>x</b></img>"
        << "<img src=\"a\"/>&lt;img src=&quot;b&quot;&gt;&lt;b&gt;x&lt;/b&gt;&lt;/img&gt;";
    QTest::newRow("repeated attribute") << "<img src=\"a\" src=\"b\"/>"
                                        << "&lt;img src=&quot;a&quot; src=&quot;b&quot;/&gt;";
    QTest::newRow("unquoted value") << "<img src=a.png />" << "&lt;img src=a.png /&gt;";
    QTest::newRow("attribute without value") << "<img src=\"a\" hidden/>" << "&lt;img src=&quot;a&quot; hidden/&gt;";
    QTest::newRow("attributes not apart") << "<img src=\"a\"id=\"b\"/>"
                                          << "&lt;img src=&quot;a&quot;id=&quot;b&quot;/&gt;";
    QTest::newRow("other tag name") << "<IMG src=\"a\"/><imgx src=\"a\"/>"
                                    << "&lt;IMG src=&quot;a&quot;/&gt;&lt;imgx src=&quot;a&quot;/&gt;";
    QTest::newRow("quote in a picture value") << "<img src='a\"b'/>" << "<img src=\"a&quot;b\"/>";
    QTest::newRow("angle bracket in a picture value") << "<img src=\"a>b\"/>" << "<img src=\"a&gt;b\"/>";
    QTest::newRow("references in picture values") << "<img src=\"a&amp;b\" name=\"&lt;x&gt;\"/>"
                                                  << "<img src=\"a&amp;b\" name=\"&lt;x&gt;\"/>";
    QTest::newRow("script address") << "<img src=\"java&#x09;script:x()\" name=\"n\"/>" << "<img name=\"n\"/>";
    QTest::newRow("picture inside a broken one") << "<img src=\"<img src='a'/>"
                                                 << "&lt;img src=&quot;<img src=\"a\"/>";
}

void TestHtmlSanitizer::textWithPictures()
{
    QFETCH(QString, text);
    QTEST(HtmlSanitizer::textWithPictures(text), "html");
}

QTEST_GUILESS_MAIN(TestHtmlSanitizer)
#include "tst_htmlsanitizer.moc"
