/*
 * Drives HtmlSanitizer through tables of input and expected output: markup through sanitize, style
 * values through sanitizeStyle, addresses through the two isKept functions, and text holding
 * pictures through textWithPictures. Results are compared as exact strings, so the spelling and
 * blanks of what is kept are fixed along with what is dropped. The picture rules are tested both
 * directly and through sanitize, which ties the two together. Apart from firstSpanStyle, each slot
 * takes its rows from its _data partner, and the slots share no state.
 */
#include "common/HtmlSanitizer.h"
#include "tests/support/PeerAddresses.h"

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
    void pictureSources_data();
    void pictureSources();
    void keptAddresses_data();
    void keptAddresses();
    void textWithPictures_data();
    void textWithPictures();
};

void TestHtmlSanitizer::qtRichTextPassesUnchanged_data()
{
    QTest::addColumn<QString>("html");
    // The two fragment marks come through unchanged, although the other comments in these tables
    // are dropped.
    QTest::newRow("paragraph of the chat editor")
        << "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; "
           "text-indent:0px;\"><!--StartFragment--><span style=\" font-family:'Microsoft YaHei'; font-size:9pt; "
           "color:#000000;\">hello&nbsp;&nbsp;world &amp; you</span><!--EndFragment--></p>";
    // A break already closed keeps its blank before the slash. One written without a slash gets it
    // added, as a row of hostileMarkup_data shows.
    QTest::newRow("empty paragraph")
        << "<p style=\"-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px;\"><br /></p>";
    QTest::newRow("picture") << "<p><img src=\"../alice/picRec/a.png\" name=\"a.png\" fileid=\"f1\" /></p>";
    QTest::newRow("bold italic underline") << "<p><b>b</b><i>i</i><u>u</u><font color=\"#ff0000\">r</font></p>";
    QTest::newRow("chinese text") << QStringLiteral("<p><span style=\" font-size:9pt;\">你好，世界</span></p>");
    // References are written back as they were spelled, not decoded and escaped anew.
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
    // Script, style, frame, object, svg, math and template elements disappear with their content.
    // Links, div and table elements lose only their tags, and their text remains.
    QTest::newRow("script") << "<p>a<script>alert(1)</script>b</p>" << "<p>ab</p>";
    QTest::newRow("event attribute") << "<p onclick=\"x()\"><span onmouseover=\"y()\">t</span></p>"
                                     << "<p><span>t</span></p>";
    // A refused source is emptied, not removed, so the picture element itself stays in place. The
    // tag is also written closed.
    QTest::newRow("image error handler") << "<img src=x onerror=\"alert(1)\">" << "<img src=\"\"/>";
    // The reference stands for a tab, which browsers drop from an address. The source therefore
    // has to be judged after decoding and without such characters, or the scheme would go
    // unnoticed.
    QTest::newRow("script address in a picture") << "<img src=\"java&#x09;script:alert(1)\" name=\"n\"/>"
                                                 << "<img src=\"\" name=\"n\"/>";
    QTest::newRow("link becomes text") << "<a href=\"javascript:alert(1)\">click</a>" << "click";
    QTest::newRow("frames and objects") << "<iframe src=\"http://e\">x</iframe><object data=\"y\">z</object>t"
                                        << "t";
    QTest::newRow("svg with script") << "<svg><script>alert(1)</script><g onload=\"a()\"/></svg>ok" << "ok";
    QTest::newRow("style element") << "<style>body{background:url(x)}</style>s" << "s";
    QTest::newRow("unknown elements unwrapped") << "<div><table><tr><td>cell</td></tr></table></div>" << "cell";
    // Elements still open at the end are closed from the innermost outwards: span, then b, then p.
    QTest::newRow("unclosed tags") << "<p><b>bold<span>in" << "<p><b>bold<span>in</span></b></p>";
    // The value of the oddly named attribute runs up to the quote after the script's end tag. The
    // script is therefore attribute text and leaves with the attribute, and the paragraph begins
    // only after the next bracket.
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
    // Within a script nothing but its own end tag is markup, so the p in the string starts no
    // paragraph. The two rows below add that the case of the tag does not matter and that a script
    // left open runs to the end of the input.
    QTest::newRow("markup inside a script") << "a<script type=\"text/javascript\">alert('<p>')</script>b" << "ab";
    QTest::newRow("script in other case") << "a<SCRIPT>x()</ScRiPt >b" << "ab";
    QTest::newRow("unclosed script") << "a<script>x()" << "a";
    QTest::newRow("style sheet before a paragraph") << "<style>p{}</style><p>x</p>" << "<p>x</p>";
    QTest::newRow("empty frame") << "<iframe src=\"http://evil/\"></iframe>x" << "x";
    QTest::newRow("svg handler") << "<svg onload=\"alert(1)\"><circle/></svg>x" << "x";
    QTest::newRow("picture handler") << "<img src=\"Resources/Emotion/a.png\" name=\"a.png\" fileid=\"f1\" onerror=\"x()\"/>"
                                     << "<img src=\"Resources/Emotion/a.png\" name=\"a.png\" fileid=\"f1\"/>";
    QTest::newRow("script address with blanks") << "<img src=\" JaVa\tscr\nipt:alert(1)\" name=\"n\">"
                                                << "<img src=\"\" name=\"n\"/>";
    QTest::newRow("script address in a named reference") << "<img src=\"javascript&colon;x\">" << "<img src=\"\"/>";
    // Values are written back in double quotes, so a double quote inside must become a reference
    // or it would end the value early.
    QTest::newRow("quote in a value") << "<span style='font-family:\"b\"'>x</span>"
                                      << "<span style=\"font-family:&quot;b&quot;\">x</span>";
    // When no declaration survives, the attribute goes altogether and no empty style is left
    // behind.
    QTest::newRow("loading style") << "<span style=\"background:url(http://evil/)\">x</span>" << "<span>x</span>";
    QTest::newRow("escaped style") << "<span style=\"background:u\\rl(x)\">x</span>" << "<span>x</span>";
    QTest::newRow("comment around a script") << "a<!-- <script>x</script> -->b" << "ab";
    QTest::newRow("declarations") << "<!DOCTYPE html><?xml version=\"1.0\"?>x" << "x";
    QTest::newRow("meta refresh") << "<meta http-equiv=\"refresh\" content=\"0;url=http://evil/\" />x" << "x";
    // A bracket followed by a blank or by the end of the input starts no tag in HTML, so it is
    // written as text.
    QTest::newRow("stray angle brackets") << "1 < 2 and 3 > 2 <" << "1 &lt; 2 and 3 &gt; 2 &lt;";
    // The unfinished tag is dropped whole. The blank before it belongs to the text and stays.
    QTest::newRow("tag cut at the end") << "x <p onclick=\"y\"" << "x ";
    QTest::newRow("upper case") << "<P ALIGN=\"center\">x</P>" << "<p>x</p>";
    // The first of two equal attributes wins, as in a browser.
    QTest::newRow("repeated attribute") << "<p style=\"color:red\" style=\"color:blue\">x</p>"
                                        << "<p style=\"color:red\">x</p>";
    // The shorthand margin is refused, while the long forms such as margin-top that Qt writes are
    // kept.
    QTest::newRow("style shorthand") << "<p style=\"margin:0\"><span style=\" font-size:9pt;\">hi</span></p>"
                                     << "<p><span style=\" font-size:9pt;\">hi</span></p>";
    QTest::newRow("ignored tags inside a text") << "a</b>c<body onload=x()>d<html>e&nbsp;f" << "acde&nbsp;f";
    // A browser reads the content of a text area as plain text. Since the element itself is
    // unwrapped, its brackets have to be escaped, or they would turn into real tags.
    QTest::newRow("text of a text area") << "<textarea><b>x</b></textarea>" << "&lt;b&gt;x&lt;/b&gt;";
    // The two line feeds at the start are those after the declaration and after the body tag; the
    // ones in the style sheet go with it. The source a.png is emptied because a bare name matches
    // no kept form.
    QTest::newRow("desktop document")
        << QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                          "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n<html><head><meta name=\"qrichtext\" "
                          "content=\"1\" /><style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style></head>"
                          "<body style=\" font-family:'SimSun'; font-size:9pt;\">\n<p style=\" margin-top:0px;\">"
                          "<span style=\" font-family:'微软雅黑';\">hello  world</span><img src=\"a.png\" name=\"a.png\" "
                          "fileid=\"f1\" /></p></body></html>")
        << QStringLiteral("\n\n<p style=\" margin-top:0px;\"><span style=\" font-family:'微软雅黑';\">hello  world</span>"
                          "<img src=\"\" name=\"a.png\" fileid=\"f1\" /></p>");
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
    // There are two kinds of refusal. A declaration that can be read but is not allowed is left
    // out alone, while a style that cannot be read reliably gives an empty result, including
    // declarations that would be kept on their own.
    QTest::newRow("allowed as spelled") << " font-size:9pt; color:#000000;" << " font-size:9pt; color:#000000;";
    QTest::newRow("background image") << "color:red;background:url(x);font-weight:600"
                                      << "color:red;font-weight:600";
    // An allowed property does not make its value acceptable: property and value are judged
    // separately.
    QTest::newRow("url in an allowed property") << "background-color:url(javascript:a)" << "";
    QTest::newRow("expression") << "color:expression(alert(1))" << "";
    // The font size alone would pass, but a backslash voids the whole style.
    QTest::newRow("escaped letters") << "col\\6Fr:red;font-size:9pt" << "";
    QTest::newRow("comment") << "color:/**/red" << "";
    QTest::newRow("position") << "position:fixed;top:0;color:red" << "color:red";
    // The semicolon inside the string does not end the declaration, so splitting has to follow the
    // quotes.
    QTest::newRow("semicolon in quotes") << "font-family:'a;b'; color:red" << "font-family:'a;b'; color:red";
    QTest::newRow("behaviour") << "behavior:url(x.htc);-moz-binding:url(x)" << "";
    // Qt's own rich text and the plug-in's font styles, as spelled.
    QTest::newRow("qt paragraph")
        << " margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"
        << " margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;";
    // Kept declarations are copied with their own blanks, such as the one after the colon, and not
    // rebuilt from their parts.
    QTest::newRow("qt font flags") << " font-weight:600; font-style:italic; text-decoration: underline;"
                                   << " font-weight:600; font-style:italic; text-decoration: underline;";
    QTest::newRow("qt fonts") << " font-family:'MS Shell Dlg 2','宋体'; font-size:8.25pt; font-weight:400;"
                              << " font-family:'MS Shell Dlg 2','宋体'; font-size:8.25pt; font-weight:400;";
    QTest::newRow("qt empty paragraph") << "-qt-paragraph-type:empty; -qt-list-indent: 1; line-height:100%"
                                        << "-qt-paragraph-type:empty; -qt-list-indent: 1; line-height:100%";
    QTest::newRow("colours") << "color:rgb(1, 2, 3); background-color:rgba(0,0,0,50%); color:#fff"
                             << "color:rgb(1, 2, 3); background-color:rgba(0,0,0,50%); color:#fff";
    QTest::newRow("negative length") << "margin-left:-5px" << "margin-left:-5px";
    // Strings end at a line break: what follows is a declaration of its own
    // to a browser, so none of the style is kept.
    QTest::newRow("open quote at a line feed")
        << "font-family:'x\n;background-image:image-set(\"http://e/x\" 1x)" << "";
    QTest::newRow("open quote at a carriage return")
        << "font-family:\"x\r;list-style-image:image-set(\"http://e/x\" 1x)" << "";
    QTest::newRow("open quote at a form feed") << "font-family:'x\f;mask-image:image-set('//e/x' 1x)" << "";
    QTest::newRow("quote open to the end") << "color:red;font-family:'x" << "";
    // A browser skips the comment together with the quote in it. A reader that took the quote for
    // the start of a string would run on to the one in image-set and miss the semicolon between
    // the two declarations.
    QTest::newRow("comment in a property name")
        << "font-/*'*/x:1;-webkit-mask-image:image-set('http://e/x' 1x);color:red" << "";
    // To a browser the escaped quote does not end the string, while a plain search for the next
    // quote would stop there. The backslash voids the style, so neither reading matters.
    QTest::newRow("backslash quote") << "font-family:'a\\';background-image:url(http://e/x);'" << "";
    QTest::newRow("escape in a name") << "font-fam\\69ly:a" << "";
    // In CSS a semicolon within parentheses does not end a declaration. A reader that split there
    // would see a different list from the browser, so even the last colour is given up.
    QTest::newRow("semicolon inside parentheses") << "color:rgb(1;background-image:url(http://e/));color:red"
                                                  << "";
    QTest::newRow("parenthesis left open") << "color:rgb(1,2,3" << "";
    QTest::newRow("block") << "color:red;{background:url(x)}" << "";
    QTest::newRow("at-rule") << "@import 'http://e/x.css';color:red" << "";
    QTest::newRow("no property name") << "'a':b;color:red" << "";
    QTest::newRow("html comment open") << "color:red<!--" << "";
    // A blank inside an unquoted address makes the address itself malformed and voids the style.
    // The well-formed one in the background row further up costs only its own declaration.
    QTest::newRow("broken address") << "color:red;background:url(a b)" << "";
    // Read cleanly, but not of a plain form: the declaration is left out.
    QTest::newRow("image set in an allowed property")
        << "color:red;font-family:image-set('http://e/x' 1x)" << "color:red";
    // Functions are not refused as such, since rgb and rgba pass above; calc and var are.
    QTest::newRow("other function") << "color:red;font-size:calc(1px + 2px);color:var(--x)" << "color:red";
    QTest::newRow("address as a function") << "color:red;background-color:url('http://e/')" << "color:red";
    // A string is accepted as a font name but not as a colour, so the form of a value depends on
    // its property.
    QTest::newRow("string in a colour") << "color:'red';font-size:9pt" << "font-size:9pt";
    QTest::newRow("important") << "color:red !important;font-size:9pt" << "font-size:9pt";
    // Lengths pass with px, pt or a percent sign in these tables; a number with a time unit is no
    // length.
    QTest::newRow("time unit") << "text-indent:2s;color:red" << "color:red";
    QTest::newRow("no value") << "color:;font-size:9pt" << "font-size:9pt";
    QTest::newRow("script address as words") << "color:javascript:x;font-size:9pt" << "font-size:9pt";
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
    // The second argument receives the style of the first span that has one, already filtered. The
    // first span has none, the second gives its font size without the background, and the third is
    // no longer considered.
    HtmlSanitizer::sanitize("<p><span>a</span><span style=\"font-size:9pt;background:url(x)\">b</span>"
                            "<span style=\"color:red\">c</span></p>",
                            &style);
    QCOMPARE(style, QStringLiteral("font-size:9pt"));
}

void TestHtmlSanitizer::pictureSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("kept");
    // A stored picture lies one folder up, then in a user's folder, then in picRec. The climbing
    // rows near the end show that two steps up are refused even when picRec follows.
    QTest::newRow("stored picture") << "../alice/picRec/a.jpg.256x256_100.jpg" << true;
    QTest::newRow("emoticon") << "Resources/Emotion/smile.gif" << true;
    QTest::newRow("failed placeholder") << "images/failed.png" << true;
    QTest::newRow("download placeholder") << "downagain.png" << true;
    QTest::newRow("web") << "http://e.example.invalid/a.png" << false;
    // Many refused rows carry the mark of a kept form, such as Emotion or failed.png, so a mere
    // search for the mark would let them through.
    QTest::newRow("secure web") << "HTTPS://e.example.invalid/Emotion/a.png" << false;
    QTest::newRow("scheme after blanks") << " \thttp://e/Emotion.png" << false;
    // Browsers remove tabs and line breaks from an address, so this reads as a plain web address.
    QTest::newRow("scheme split by a tab") << "ht\ttp://e/Emotion.png" << false;
    QTest::newRow("host") << "//e.example.invalid/Emotion/a.png" << false;
    // Browsers treat a backslash like a slash here, so both this row and the next name a host,
    // just as two slashes do.
    QTest::newRow("unc") << "\\\\host\\share\\Emotion.png" << false;
    QTest::newRow("backslash host") << "/\\host/Emotion.png" << false;
    QTest::newRow("file") << "file:///home/a/Emotion/a.png" << false;
    QTest::newRow("data") << "data:image/png;base64,Emotion" << false;
    QTest::newRow("drive") << "C:/Emotion/a.png" << false;
    // "C|/x" reads as file:///C:/x against the view's file: page.
    QTest::newRow("drive with a bar, emoticon") << "C|/x/Emotion.png" << false;
    QTest::newRow("drive with a bar, placeholder") << "c|/Users/Public/failed.png" << false;
    QTest::newRow("drive with a bar and a backslash") << "c|\\Emotion\\a.png" << false;
    QTest::newRow("drive with a bar, no slash") << "C|Emotion.png" << false;
    QTest::newRow("drive with a bar, placeholder, no slash") << "C|failed.png" << false;
    QTest::newRow("drive with a bar after blanks") << " \tC|/x/Emotion.png" << false;
    QTest::newRow("drive with a bar split by a line break") << "C\n|/x/failed.png" << false;
    // The bar is percent-encoded here, and the drive form is refused in this spelling as well.
    QTest::newRow("drive with an encoded bar") << "C%7C/x/Emotion.png" << false;
    QTest::newRow("drive without a slash") << "c:failed.png" << false;
    // Two letters or a bar further on are no drive.
    QTest::newRow("bar in a later segment") << "Resources/Emotion/a|b.png" << true;
    QTest::newRow("two letters and a bar") << "CD|/Emotion.png" << true;
    QTest::newRow("absolute path") << "/etc/Emotion/a.png" << false;
    QTest::newRow("climbing emoticon") << "Emotion/../../x.png" << false;
    // Each encoded pair stands for two points and climbs like the plain spelling, so segments have
    // to be compared after decoding.
    QTest::newRow("encoded climb") << "Emotion/%2e%2e/%2E%2e/x.png" << false;
    QTest::newRow("climb in the stored form") << "../../picRec/a.png" << false;
    // The beginning has the stored form, but the later steps lead out of it again. Checking only
    // the start of the path would not be enough.
    QTest::newRow("deeper stored form") << "../alice/picRec/a/../../../x.png" << false;
    QTest::newRow("other relative name") << "a.png" << false;
    // The mark has to be in the path; a query does not decide which file is loaded.
    QTest::newRow("mark in the query only") << "a.png?Emotion" << false;
    QTest::newRow("empty") << "" << false;
}

void TestHtmlSanitizer::keptAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("resolved");
    QTest::addColumn<bool>("kept");
    for (const PeerAddress &form : PeerAddresses::all()) {
        // A copy, because replace changes the string in place and the entries of the table are
        // const.
        QString value = form.value;
        QTest::newRow(form.name) << value.replace(QLatin1String("ORIGIN"), QLatin1String("example.invalid"))
                                 << form.resolved << form.kept;
    }
}

// Each form beside what the view's page makes of it: kept are web
// addresses and names that resolve below the page's folder.
void TestHtmlSanitizer::keptAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, resolved);
    QFETCH(bool, kept);
    QCOMPARE(HtmlSanitizer::isKeptAddress(address), kept);
    const QString folder = QStringLiteral("file:///C:/Users/u/AppData/Roaming/Tavrin/view/");
    // Only relative names are resolved below. Kept web addresses do not lie under the page's
    // folder and would fail the prefix check.
    if (kept && !address.isEmpty() && !address.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        const QUrl url = QUrl(folder + QStringLiteral("chat.html")).resolved(QUrl(address));
        // A kept name must stay below the page: a.png resolves to a file in the view folder, while
        // a name climbing one step would end in its parent and lose the prefix.
        QVERIFY2(url.toString().startsWith(folder), qPrintable(url.toString()));
        QCOMPARE(url, QUrl(resolved));
    }
}

void TestHtmlSanitizer::pictureSources()
{
    QFETCH(QString, source);
    QFETCH(bool, kept);
    QCOMPARE(HtmlSanitizer::isKeptPictureSource(source), kept);
    // Built in the sanitizer's own output form, with double quotes, a closing slash and the source
    // escaped, so that a kept source must come back character for character. A refused one changes
    // only the src value; the id stays.
    const QString html = QStringLiteral("<img src=\"") + source.toHtmlEscaped() + QStringLiteral("\" id=\"i\"/>");
    QCOMPARE(HtmlSanitizer::sanitize(html),
             kept ? html : QStringLiteral("<img src=\"\" id=\"i\"/>"));
}

void TestHtmlSanitizer::textWithPictures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << "a & b 'c' \"d\"" << "a &amp; b &#39;c&#39; &quot;d&quot;";
    // Everything except a well-formed picture tag is text here, references included, so their
    // ampersand is escaped again. sanitize would leave them as they are.
    QTest::newRow("entity shown as written") << "&amp; &nbsp;" << "&amp;amp; &amp;nbsp;";
    QTest::newRow("markup shown as text") << "<b onclick=\"x\">b</b>"
                                          << "&lt;b onclick=&quot;x&quot;&gt;b&lt;/b&gt;";
    QTest::newRow("picture kept without its handler") << "see <img src=\"Emotion/a.png\" id=\"a.png\" onerror=\"x()\"/>!"
                                                      << "see <img src=\"Emotion/a.png\" id=\"a.png\"/>!";
    // The size and type attributes are dropped, while name and fileid stay, as id does in the row
    // above.
    QTest::newRow("picture attributes of the allow-list only")
        << "<img src=\"Emotion/a\" type=\"t\" width=\"3\" height=\"4\" name=\"n\" fileid=\"f\"/>"
        << "<img src=\"Emotion/a\" name=\"n\" fileid=\"f\"/>";
    // A space before the slash is kept. In the next row a tab at that place disappears, and the
    // line feed after the tag name becomes a space.
    QTest::newRow("closing spelling kept") << "<img/><img src=\"Emotion/a\" />" << "<img/><img src=\"Emotion/a\" />";
    QTest::newRow("blanks inside the tag") << "<img\nsrc=\"Emotion/a\"\t/>" << "<img src=\"Emotion/a\"/>";
    // Without the closing slash the tag is no picture, and the reader sees it as it was typed.
    QTest::newRow("picture not closed") << "<img src=\"Emotion/a.png\">" << "&lt;img src=&quot;Emotion/a.png&quot;&gt;";
    QTest::newRow("picture with content")
        << "<img src=\"Emotion/a\"/><img src=\"Emotion/b\"><b>x</b></img>"
        << "<img src=\"Emotion/a\"/>&lt;img src=&quot;Emotion/b&quot;&gt;&lt;b&gt;x&lt;/b&gt;&lt;/img&gt;";
    // Where sanitize keeps the first of two equal attributes, this function turns the whole tag
    // into text. Unquoted values, attributes without a value and attributes not set apart by a
    // blank have the same effect in the rows below.
    QTest::newRow("repeated attribute") << "<img src=\"Emotion/a\" src=\"Emotion/b\"/>"
                                        << "&lt;img src=&quot;Emotion/a&quot; src=&quot;Emotion/b&quot;/&gt;";
    QTest::newRow("unquoted value") << "<img src=Emotion/a.png />" << "&lt;img src=Emotion/a.png /&gt;";
    QTest::newRow("attribute without value") << "<img src=\"Emotion/a\" hidden/>" << "&lt;img src=&quot;Emotion/a&quot; hidden/&gt;";
    QTest::newRow("attributes not apart") << "<img src=\"Emotion/a\"id=\"b\"/>"
                                          << "&lt;img src=&quot;Emotion/a&quot;id=&quot;b&quot;/&gt;";
    // The tag name has to be exactly img: neither upper case nor a longer name is accepted.
    QTest::newRow("other tag name") << "<IMG src=\"Emotion/a\"/><imgx src=\"Emotion/a\"/>"
                                    << "&lt;IMG src=&quot;Emotion/a&quot;/&gt;&lt;imgx src=&quot;Emotion/a&quot;/&gt;";
    // The single-quoted value is written back in double quotes, so the quote within it becomes a
    // reference.
    QTest::newRow("quote in a picture value") << "<img src='Emotion/a\"b'/>" << "<img src=\"Emotion/a&quot;b\"/>";
    QTest::newRow("angle bracket in a picture value") << "<img src=\"Emotion/a>b\"/>" << "<img src=\"Emotion/a&gt;b\"/>";
    QTest::newRow("references in picture values") << "<img src=\"Emotion/a&amp;b\" name=\"&lt;x&gt;\"/>"
                                                  << "<img src=\"Emotion/a&amp;b\" name=\"&lt;x&gt;\"/>";
    // The source passes through the same kind of check as in sanitize, with the reference decoded
    // first, and is emptied when refused.
    QTest::newRow("script address") << "<img src=\"java&#x09;script:x()\" name=\"n\"/>" << "<img src=\"\" name=\"n\"/>";
    // The outer tag has no closing quote for its value, so its beginning is written as text.
    // Reading goes on inside it, and the complete picture found there is still kept.
    QTest::newRow("picture inside a broken one") << "<img src=\"<img src='Emotion/a'/>"
                                                 << "&lt;img src=&quot;<img src=\"Emotion/a\"/>";
}

void TestHtmlSanitizer::textWithPictures()
{
    QFETCH(QString, text);
    // QTEST fetches the html column by itself, so only the text is fetched above.
    QTEST(HtmlSanitizer::textWithPictures(text), "html");
}

// Strings and QUrl need no GUI application object, so this test also runs without a display.
QTEST_GUILESS_MAIN(TestHtmlSanitizer)
#include "tst_htmlsanitizer.moc"
