/*
 * Checks helpers in CommonFun that turn message text into HTML and back, fit text to a width, pick
 * pictures out of a message, compare version numbers and convert GBK text. Most checks are
 * table-driven: a function ending in _data fills rows, and the slot of the same name runs once per
 * row and compares the result with the expected string. The other slots build their own input,
 * because they need font metrics, a label, a theme, user settings or many texts in sequence. The
 * test object shares a temporary folder and a TestContext among the slots, while the theme is set
 * through CommonFun and stays changed for the slots that follow. Qt Test runs the slots in
 * declaration order, between initTestCase and cleanupTestCase.
 */
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/ThemeInfo.h"
#include "common/UserSettings.h"
#include "tests/support/TestContext.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {
// The address goes in twice, as link target and as visible text. With no style the space before
// ">" remains, so expected strings have to be built from this template and not typed by hand.
const QString kAnchor = QStringLiteral(
    "<a onfocus='this.blur()' href='web://urllink//%1' target='_blank' %2>%1</a>");

QString anchor(const QString &url, const QString &style = QString())
{
    // Both values go into one arg() call, which fills the places in a single pass. With chained
    // calls, a "%2" inside the address would be taken for the place of the style.
    return kAnchor.arg(url, style);
}

// Gives n copies of one wide character, for the rows where a character counts for more than a
// letter or where a break falls on it.
QString ideographs(int n)
{
    return QString(n, QChar(0x4E2D));
}
} // namespace

// Qt Test finds the slots by name through the meta-object, so a data function must keep the exact
// name of its test plus "_data". Renaming just one of the two leaves the test without its rows.
class TestHtmlText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void linkify_data();
    void linkify();
    void formatMessageHtml_data();
    void formatMessageHtml();
    void formatUsesThemeAccent();
    void spanStyleIsEscaped();
    void simpleReplacements_data();
    void simpleReplacements();
    void htmlToPlainText_data();
    void htmlToPlainText();
    void htmlToPlainTextSameAsFreshDocument();
    void htmlToPlainTextOfMixedTexts();
    void textToParagraphs_data();
    void textToParagraphs();
    void elideNameText_data();
    void elideNameText();
    void wrapByWidthUnits_data();
    void wrapByWidthUnits();
    void wrapTextToWidth();
    void fitTextToLabel();
    void fitTextToNarrowLabel();
    void collectImageAttributes();
    void imageAttributesOfBrokenHtml();
    void receivedPicturePaths();
    void isNewerVersion_data();
    void isNewerVersion();
    void gbk();

private:
    // Declared before m_context, so it is destroyed after it: the folder that holds the context's
    // log path outlives the context.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

void TestHtmlText::initTestCase()
{
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("html.log")));
}

void TestHtmlText::cleanupTestCase()
{
    // Ends the context here, while the temporary folder still exists, and not later in the
    // destructor.
    m_context.reset();
}

void TestHtmlText::linkify_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "" << "";
    // Double spaces change only when the text holds a link. This row has none and keeps "b  c",
    // while the last row has one and its two spaces after the link become "&nbsp;&nbsp;".
    QTest::newRow("no link keeps nbsp") << "a&nbsp;&nbsp;b  c" << "" << "a&nbsp;&nbsp;b  c";
    QTest::newRow("http") << "see http://example.com/a?b=1 now" << ""
                          << "see " + anchor("http://example.com/a?b=1") + " now";
    QTest::newRow("www without scheme") << "www.example.com" << "" << anchor("www.example.com");
    QTest::newRow("upper case") << "HTTPS://EXAMPLE.COM" << "" << anchor("HTTPS://EXAMPLE.COM");
    // The same address twice must give two separate anchors. Replacing every occurrence of the
    // address once per match would put anchors inside the anchors already made.
    QTest::newRow("twice") << "ftp://a.b and ftp://a.b" << ""
                           << anchor("ftp://a.b") + " and " + anchor("ftp://a.b");
    QTest::newRow("style") << "x www.a.cn" << "style=\"s\" class=\"UNITECLASS\""
                           << "x " + anchor("www.a.cn", "style=\"s\" class=\"UNITECLASS\"");
    QTest::newRow("spaces around a link")
        << "a&nbsp;&nbsp;www.a.cn  b" << "" << "a&nbsp;&nbsp;" + anchor("www.a.cn") + "&nbsp;&nbsp;b";
}

void TestHtmlText::linkify()
{
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(QString, expected);
    // Changes text in place, so the fetched variable is both input and result.
    CommonFun::linkifyUrls(text, style);
    QCOMPARE(text, expected);
}

void TestHtmlText::formatMessageHtml_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("expected");
    // The attributes a link gets when the message has a span with "font-size:9pt;": that style,
    // then the link colour, then the class. Where no span has a usable style, the link gets none
    // of this and the rows call anchor() with the address alone.
    const QString styled =
        QStringLiteral("style=\"font-size:9pt;color: #33af56;\" class=\"UNITECLASS\"");
    QTest::newRow("plain text") << "a  b www.x.cn" << true
                                << "a&nbsp;&nbsp;b " + anchor("www.x.cn");
    // Without paragraphs all of it is kept, as far as the allow-list keeps
    // it: other elements give their text.
    QTest::newRow("no paragraph keeps all") << "<div>www.x.cn</div>" << false << anchor("www.x.cn");
    // Only the part from the first to the last paragraph is kept, so html, head and body vanish.
    // Spaces and links inside it are still handled.
    QTest::newRow("cut to paragraphs without style")
        << "<html><head/><body><p>go www.x.cn</p><p>b</p></body></html>" << false
        << "<p>go " + anchor("www.x.cn") + "</p><p>b</p>";
    QTest::newRow("styled span")
        << "<html><body><p><span style=\"font-size:9pt;\">a  b www.x.cn</span></p></body></html>"
        << false
        << "<p><span style=\"font-size:9pt;\">a&nbsp;&nbsp;b " + anchor("www.x.cn", styled)
               + "</span></p>";
    // The link sits in a span of 20pt but gets 9pt. The span around "x" has no style and is passed
    // over, so the 9pt one is the first that counts, and its style serves the links of the whole
    // message.
    QTest::newRow("first styled span wins")
        << "<html><body><p><span>x</span><span style=\"font-size:9pt;\">y</span></p>"
           "<p><span style=\"font-size:20pt;\">www.x.cn</span></p></body></html>"
        << false
        << "<p><span>x</span><span style=\"font-size:9pt;\">y</span></p><p><span "
           "style=\"font-size:20pt;\">"
               + anchor("www.x.cn", styled) + "</span></p>";
    // An unclosed br is valid HTML but not XML. It must come out closed, and with no span or link
    // present the two spaces stay as they are.
    QTest::newRow("not xml") << "<p>a  b<br></p>" << false << "<p>a  b<br/></p>";
    // The link colour stays a declaration of its own after a last
    // declaration without ";".
    QTest::newRow("span style without closing semicolon")
        << "<html><body><p><span style=\"font-size:9pt\">www.x.cn</span></p></body></html>" << false
        << "<p><span style=\"font-size:9pt\">" + anchor("www.x.cn", "style=\"font-size:9pt;color: #33af56;\" class=\"UNITECLASS\"")
               + "</span></p>";
    // Links go into text only: a link in an attribute value would end the
    // value with the anchor's own quotes.
    QTest::newRow("link in an attribute stays")
        << "<html><body><p><span style=\"font-size:9pt;background:url(http://x.cn/a.png)\">www.y.cn</span>"
           "<img src=\"http://x.cn/b.png\" title='a>www.z.cn'/></p></body></html>"
        << false
        << "<p><span style=\"font-size:9pt\">"
               + anchor("www.y.cn", "style=\"font-size:9pt;color: #33af56;\" class=\"UNITECLASS\"")
               + "</span><img src=\"\"/></p>";
    // The plain-text form likewise: a link next to a picture's attributes
    // goes into the text only, so the tag stays whole for the picture
    // rewrite (and its remote source is gone).
    QTest::newRow("plain text link beside a picture")
        << "<img id=\"www.x.cn\" src=\"http://a.cn/x.png\"/> http://a.cn/x.png" << true
        << "<img id=\"www.x.cn\" src=\"\"/> " + anchor("http://a.cn/x.png");
    // Spaces become "&nbsp;" in the text of the span only. The id holds the same "a  b" and must
    // keep it, so a plain search and replace over the whole string would fail this row.
    QTest::newRow("spaces of a span in an attribute stay")
        << "<html><body><p><span>a  b</span><img id=\"a  b\" src=\"x\"/></p></body></html>" << false
        << "<p><span>a&nbsp;&nbsp;b</span><img id=\"a  b\" src=\"\"/></p>";
    // A quote inside an attribute name opens no value, so the tag runs on
    // to the last ">": the address is inside it (and the div gives its text).
    QTest::newRow("quote in an attribute name")
        << "<div o\"e=\"x>www.x.cn\">a</div>" << false << "a";
    QTest::newRow("equals sign starting a name")
        << "<span =a=\"x>www.x.cn\">b</span>" << false << "<span>b</span>";
    // The quote follows "b" and not "=", so it opens no value and the first ">" ends the tag. The
    // address after it is therefore text and becomes a link.
    QTest::newRow("unquoted value")
        << "<div a=b\"c>www.x.cn</div>" << false << anchor("www.x.cn");
    // A quote opens an attribute value only after "=": the tag below ends at
    // its last '>', so www.x.cn is an attribute name, not text.
    QTest::newRow("tag read as a browser reads it")
        << "<div><img a=x\" b=\">\" www.x.cn>www.y.cn < www.z.cn</div>" << false
        << "<img/>" + anchor("www.y.cn") + " &lt; " + anchor("www.z.cn");
    // Comments other than Qt's own are left out.
    QTest::newRow("double spaces of tags stay")
        << "<p  class=\"c\">a  b <!-- www.q.cn  --> www.x.cn</p>" << false
        << "<p>a&nbsp;&nbsp;b&nbsp;&nbsp;" + anchor("www.x.cn") + "</p>";
}

void TestHtmlText::formatMessageHtml()
{
    QFETCH(QString, html);
    QFETCH(bool, plain);
    QFETCH(QString, expected);
    QCOMPARE(CommonFun::formatMessageHtml(html, plain), expected);
}

void TestHtmlText::formatUsesThemeAccent()
{
    // A copy of the current theme: the setters below change nothing for the formatter until
    // setThemeInfo() is called.
    ThemeInfo blue = *CommonFun::getThemeInfo();
    blue.setDisplayName(QStringLiteral("ThemeBlue"));
    blue.setAccentColor(QStringLiteral("#4290f4"));
    CommonFun::setThemeInfo(blue);
    const QString out = CommonFun::formatMessageHtml(
        QStringLiteral("<html><body><p><span style=\"font-size:9pt;\">www.x.cn</span></p></body></html>"), false);
    QVERIFY2(out.contains(QLatin1String("style=\"font-size:9pt;color: #4290f4;\" class=\"UNITECLASS\"")),
             qPrintable(out));
    // The accent is still #4290f4 here and only the display name differs, yet the links go back to
    // #33af56. The colour therefore depends on the name as well as on the accent. This theme is
    // left in place, with the same link colour that the formatMessageHtml rows expect.
    blue.setDisplayName(QStringLiteral("ThemeGrey"));
    CommonFun::setThemeInfo(blue);
    QVERIFY(CommonFun::formatMessageHtml(
                QStringLiteral("<html><body><p><span style=\"font-size:9pt;\">www.x.cn</span></p></body></html>"),
                false)
                .contains(QLatin1String("color: #33af56;")));
}

void TestHtmlText::spanStyleIsEscaped()
{
    // A received style must not close the attribute and add markup.
    const QString out = CommonFun::formatMessageHtml(
        QStringLiteral("<html><body><p><span style=\"x&quot; onmouseover=&quot;alert(1)&quot; "
                       "&lt;b&gt;'\">www.x.cn</span></p></body></html>"),
        false);
    // Nothing of it is a style the view accepts: the span and its links
    // carry none, and nothing of the handler is left.
    QVERIFY2(!out.contains(QLatin1String("onmouseover")), qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("<span>")), qPrintable(out));
}

// One table serves several small helpers. The first column names the helper to call and must match
// a branch in simpleReplacements(); an unknown name leaves the result empty and fails the row.
void TestHtmlText::simpleReplacements_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Spaces are taken in pairs from the left. Three give one pair and a plain space, four give
    // two pairs.
    QTest::newRow("double spaces") << "spaces" << "a   b    c" << "a&nbsp;&nbsp; b&nbsp;&nbsp;&nbsp;&nbsp;c";
    QTest::newRow("newlines") << "br" << "a\n\nb" << "a<br/><br/>b";
    QTest::newRow("less than") << "lt" << "<a>&<" << "&lt;a>&&lt;";
    QTest::newRow("unescape") << "unescape" << "&lt;b&gt;&quot;&amp;&nbsp;" << "<b>\"&amp;&nbsp;";
    // "&amp;" is left alone on purpose: decoding it would turn "&amp;lt;" into "&lt;", and a
    // further step could then make a "<" that the sender had written as text.
    QTest::newRow("escaped ampersand stays") << "unescape" << "&amp;lt;" << "&amp;lt;";
    // The "%" of the input becomes "%25" and the "&" becomes "%26". Encoding "%" after the others
    // would also hit the new "%26" and give "%2526".
    QTest::newRow("query") << "query" << "a%&b" << "a%25%26b";
    QTest::newRow("query all") << "query" << "% & + /?#=" << "%25%20%26%20%2B%20%2F%3F%23%3D";
    QTest::newRow("separators") << "separators" << "+86-10.1:2" << "861012";
    QTest::newRow("prefix 90") << "prefix" << "90-123" << "123";
    // Separators go first, then the prefix: "9-0-1" becomes "901", which starts with "90", and "1"
    // is left. Testing for the prefix first would find only the "9". The longer prefix must also
    // be tried before the shorter, or "01" would remain.
    QTest::newRow("prefix 9 after removal") << "prefix" << "9-0-1" << "1";
    QTest::newRow("prefix 9") << "prefix" << "9123" << "123";
    QTest::newRow("no prefix") << "prefix" << "8123" << "8123";
    // Two hex digits per channel: 33 is 51, af is 175 and 56 is 86. In the next row "zz" is no
    // number and counts as 0, while the other channels are still read.
    QTest::newRow("rgb") << "rgb" << "#33af56" << "51,175,86";
    QTest::newRow("rgb not hex") << "rgb" << "#zzaf56" << "0,175,86";
}

void TestHtmlText::simpleReplacements()
{
    QFETCH(QString, operation);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString result;
    if (operation == "spaces") {
        CommonFun::replaceDoubleSpaces(text);
        result = text;
    } else if (operation == "br") {
        CommonFun::newlineToBr(text);
        result = text;
    } else if (operation == "lt") {
        result = CommonFun::escapeLessThan(text);
    } else if (operation == "unescape") {
        result = CommonFun::unescapeHtml(text);
    } else if (operation == "query") {
        result = CommonFun::encodeQueryText(text);
        // This helper both changes its argument and returns the text, and the two must agree.
        QCOMPARE(text, result);
    } else if (operation == "separators") {
        result = CommonFun::removeNumberSeparators(text);
    } else if (operation == "prefix") {
        result = CommonFun::removeNumberSeparatorsAndPrefix(text);
    } else if (operation == "rgb") {
        result = CommonFun::hexColorToRgbText(text);
    }
    QCOMPARE(result, expected);
}

void TestHtmlText::htmlToPlainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // HTML would fold the two spaces into one. They survive because they are made non-breaking
    // before parsing and come back as plain spaces in the plain text.
    QTest::newRow("two spaces kept") << "<p>a  b</p>" << "a  b";
    QTest::newRow("paragraphs") << "<p>a</p><p>b</p>" << "a\nb";
    // Pairs of newlines are replaced once, from left to right, and the result is not searched
    // again. Three newlines are one pair and a single, so two remain; four are two pairs, so two
    // remain as well.
    QTest::newRow("three newlines become two") << "<p>a<br/><br/><br/>b</p>" << "a\n\nb";
    QTest::newRow("four newlines become two") << "<p>a<br/><br/><br/><br/>b</p>" << "a\n\nb";
    QTest::newRow("entities") << "<p>&lt;x&gt; &amp;</p>" << "<x> &";
}

void TestHtmlText::htmlToPlainText()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    CommonFun::htmlToPlainText(html);
    QCOMPARE(html, expected);
}

namespace {

// What a new document reads from html, as the plain-text helper is to give.
QString freshDocumentText(const QString &html)
{
    QString text = html;
    CommonFun::replaceDoubleSpaces(text);
    QTextDocument fresh;
    fresh.setHtml(text);
    return fresh.toPlainText().replace(QLatin1String("\n\n"), QLatin1String("\n"));
}

} // namespace

void TestHtmlText::htmlToPlainTextSameAsFreshDocument()
{
    // The helper reuses one document per thread; what one text sets up
    // (styles, lists, tables, pre-formatting) must not reach the next.
    const QStringList htmls {
        "<html><head><style>p { white-space: pre; }</style><title>t</title></head><body><p>a   b</p></body></html>",
        "<p>a   b</p>",
        "<ol><li>one</li><li>two</li></ol>",
        "x",
        "<table><tr><td>1</td><td>2</td></tr></table>",
        "<pre>  keep\n  this</pre>",
        "<p style=\"margin: 40px\">m</p>",
        "plain  text\nwith a line",
        "",
    };
    // The second round puts the first text after the last one, so every text is also read after
    // all the others have been through the helper.
    for (int round = 0; round < 2; ++round) {
        for (const QString &html : htmls) {
            const QString expected = freshDocumentText(html);
            QString text = html;
            CommonFun::htmlToPlainText(text);
            QCOMPARE(text, expected);
        }
    }
}

void TestHtmlText::htmlToPlainTextOfMixedTexts()
{
    // Texts without markup skip the document; whatever the text, the result
    // must be what a fresh document gives.
    const QStringList pieces {"a", "中", " ", "  ", "\n", "\t", "\r", "&", "&amp;", "<", ">", "<b>", ";",
                              QString(QChar(QChar::Nbsp)), QString(QChar(QChar::LineSeparator)),
                              QString(QChar(0x3000)), QString(QChar(QChar::ObjectReplacementCharacter)),
                              QStringLiteral("\U0001F600")};
    // The fixed seed gives the same 3000 texts in every run, so a failure can be repeated.
    QRandomGenerator random(20261227);
    for (int i = 0; i < 3000; ++i) {
        QString html;
        // From 0 to 6 pieces, so the empty text is covered too.
        const int length = random.bounded(7);
        for (int p = 0; p < length; ++p)
            html += pieces.at(random.bounded(pieces.size()));
        const QString expected = freshDocumentText(html);
        QString text = html;
        CommonFun::htmlToPlainText(text);
        // The input is escaped in the message so that its markup stays readable in the test
        // output.
        QVERIFY2(text == expected, qPrintable(QStringLiteral("%1 -> %2, expected %3").arg(html.toHtmlEscaped(),
                                                                                         text, expected)));
    }
}

void TestHtmlText::textToParagraphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Empty text counts as one empty line, and an empty line needs a br inside its paragraph to
    // keep its height. "a\n\nb" is split into "a", "" and "b", which gives three paragraphs, each
    // followed by a newline.
    QTest::newRow("empty") << "" << "<p><br/></p>\n";
    QTest::newRow("one line") << "a" << "<p>a</p>\n";
    QTest::newRow("blank line between") << "a\n\nb" << "<p>a</p>\n<p><br/></p>\n<p>b</p>\n";
}

void TestHtmlText::textToParagraphs()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    CommonFun::textToParagraphs(text);
    QCOMPARE(text, expected);
}

// The limit is eight units, a letter being one and an ideograph two. The dots are added on top of
// the limit, so nine letters become eight letters and "...".
void TestHtmlText::elideNameText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four ideographs") << ideographs(4) << ideographs(4);
    QTest::newRow("five ideographs") << ideographs(5) << ideographs(4) + "...";
    QTest::newRow("eight letters") << "abcdefgh" << "abcdefgh";
    QTest::newRow("nine letters") << "abcdefghi" << "abcdefgh...";
    // Seven letters and an ideograph make 7 + 2 = 9 units, so the cut comes before the ideograph
    // and the kept part is only seven units wide.
    QTest::newRow("ideograph crossing the limit") << "abcdefg" + ideographs(1) + "h" << "abcdefg...";
    QTest::newRow("empty") << "" << "";
}

void TestHtmlText::elideNameText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CommonFun::elideNameText(text), expected);
}

void TestHtmlText::wrapByWidthUnits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("expected");
    // Width is counted on the characters as received and not on their entities: "a<b&" is four
    // units although its escaped form is longer. A text that just fills its last line gets no
    // newline at the end.
    QTest::newRow("exactly one line, escaped") << "a<b&" << 4 << "a&lt;b&amp;";
    QTest::newRow("shorter") << "ab" << 4 << "ab";
    QTest::newRow("two full lines") << "abcdef" << 3 << "abc\ndef";
    QTest::newRow("rest") << "abcdefg" << 3 << "abc\ndef\ng";
    // A character that starts below the limit stays on its line even if it runs past it, unlike in
    // elideNameText(). Here "ab" is two of three units, so one more ideograph still goes on the
    // first line.
    QTest::newRow("ideograph crosses the limit") << "ab" + ideographs(2) << 3
                                                 << "ab" + ideographs(1) + "\n" + ideographs(1);
    QTest::newRow("quote and greater") << "\">\"" << 2 << "&quot;&gt;\n&quot;";
    // Every line takes at least one character, so zero or negative units still move forward and
    // the loop ends.
    QTest::newRow("zero units: one character a line") << "abc" << 0 << "a\nb\nc";
    QTest::newRow("negative units") << "ab" << -5 << "a\nb";
    QTest::newRow("empty") << "" << 0 << "";
}

void TestHtmlText::wrapByWidthUnits()
{
    QFETCH(QString, text);
    QFETCH(int, units);
    QFETCH(QString, expected);
    QCOMPARE(CommonFun::wrapByWidthUnits(text, units), expected);
}

void TestHtmlText::wrapTextToWidth()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    // All widths below are multiples of this measured advance, so the test does not rely on pixel
    // numbers of one particular font.
    const int w = metrics.horizontalAdvance(QLatin1Char('m'));
    const QString text(20, QLatin1Char('m'));

    QCOMPARE(CommonFun::wrapTextToWidth(100, QString(), metrics, 0), QString());
    // The first character alone is too wide: unchanged.
    QCOMPARE(CommonFun::wrapTextToWidth(w - 1, text, metrics, 0), text);

    // Five characters a line, no limit: three breaks, never "...".
    const QString wrapped = CommonFun::wrapTextToWidth(5 * w, text, metrics, 0);
    // Twenty characters at five a line make four lines, hence three breaks and none after the last
    // line.
    QCOMPARE(wrapped.count(QLatin1Char('\n')), 3);
    QCOMPARE(QString(wrapped).remove(QLatin1Char('\n')), text);
    for (const QString &line : wrapped.split(QLatin1Char('\n')))
        QVERIFY(metrics.horizontalAdvance(line) <= 5 * w);
    QVERIFY(!wrapped.contains(QLatin1String("...")));

    // One line: the first break ends the text, dropping the last character.
    QCOMPARE(CommonFun::wrapTextToWidth(5 * w, text, metrics, 1), QString(4, QLatin1Char('m')) + "...");
    // A newline counts as a break.
    QCOMPARE(CommonFun::wrapTextToWidth(5 * w, QStringLiteral("mm\nmm\nmm"), metrics, 2),
             QStringLiteral("mm\nm..."));
    // The text starts with a break, so there is no character in front of it to drop and only the
    // dots remain.
    QCOMPARE(CommonFun::wrapTextToWidth(5 * w, QStringLiteral("\nmm"), metrics, 1), QStringLiteral("..."));
}

// fitTextToLabel() returns false when the text fits on one line or a pointer is null, and true
// when it was wrapped, cut or is paragraph HTML. It also sets the height of the label, so the
// checks share one label whose width stays the same throughout.
void TestHtmlText::fitTextToLabel()
{
    QLabel label;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    label.setFont(font);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height();
    const int w = metrics.horizontalAdvance(QLatin1Char('m'));
    // Room for ten characters with six pixels to spare, too few for an eleventh.
    label.resize(10 * w + 5 + 1, 20);
    QString out;

    // Fits: false, one line plus 2 pixels, newlines removed.
    QVERIFY(!CommonFun::fitTextToLabel(QStringLiteral("mm\nmm"), &label, &out, 0));
    QCOMPARE(out, QStringLiteral("mmmm"));
    QCOMPARE(label.height(), lineHeight + 2);

    // Wrapped into lines of ten.
    QVERIFY(CommonFun::fitTextToLabel(QString(25, QLatin1Char('m')), &label, &out, 0));
    // Twenty-five characters at ten a line give 10, 10 and 5. The height is one line height per
    // line plus the 2 pixels also seen in the one-line case.
    QCOMPARE(out.split(QLatin1Char('\n')).size(), 3);
    QCOMPARE(QString(out).remove(QLatin1Char('\n')), QString(25, QLatin1Char('m')));
    QCOMPARE(label.height(), 3 * lineHeight + 2);

    // Limited to two lines: ends in "...".
    QVERIFY(CommonFun::fitTextToLabel(QString(35, QLatin1Char('m')), &label, &out, 2));
    QVERIFY2(out.endsWith(QLatin1String("...")), qPrintable(out));
    QCOMPARE(out.count(QLatin1Char('\n')), 1);
    QCOMPARE(label.height(), 2 * lineHeight + 2);

    // Paragraph HTML: kept, height from paragraphs and margin.
    const QString html = QStringLiteral("<p style=\"margin: 6px;\">a</p><p>b</p><p>c</p>");
    QVERIFY(CommonFun::fitTextToLabel(html, &label, &out, 0));
    QCOMPARE(out, html);
    // Paragraph HTML is measured differently: one line height per paragraph and the margin read
    // from the style counted twice, here 12 pixels, without the 2 extra pixels of plain text. With
    // no margin given, nothing is added.
    QCOMPARE(label.height(), 3 * lineHeight + 2 * 6);
    QVERIFY(CommonFun::fitTextToLabel(QStringLiteral("<p>a</p><p>b</p>"), &label, &out, 0));
    QCOMPARE(label.height(), 2 * lineHeight);

    QVERIFY(!CommonFun::fitTextToLabel(QStringLiteral("x"), nullptr, &out, 0));
    QVERIFY(!CommonFun::fitTextToLabel(QStringLiteral("x"), &label, nullptr, 0));
}

void TestHtmlText::fitTextToNarrowLabel()
{
    // Narrower than one character: one character a line, and the walk ends.
    QLabel label;
    label.resize(2, 20);
    QString out;
    // wrapTextToWidth() gives such a text back unchanged, whereas the label version must still
    // break it, so the two helpers cannot simply share this case.
    QVERIFY(CommonFun::fitTextToLabel(QStringLiteral("abcd"), &label, &out, 0));
    QCOMPARE(out, QStringLiteral("a\nb\nc\nd"));
    // Past the limit the break and the last character go: "a", "b" -> "a" "...".
    QVERIFY(CommonFun::fitTextToLabel(QStringLiteral("abcd"), &label, &out, 2));
    QCOMPARE(out, QStringLiteral("a\n..."));
}

void TestHtmlText::collectImageAttributes()
{
    const QString html = QStringLiteral(
        "<html><body><p>"
        "<img src=\"a.png\" name=\"file:///C:/pics/a.png\" fileid=\"F1\" sequence=\"7\" "
        "trueheight=\"30\" truewidth=\"40\"/>"
        "<img name=\"b.png\" src=\"b.png\" fileid=\"F2\"/>"
        "<img src=\"x\" name=\"downagain.png\" fileid=\"F3\"/>"
        "<img src=\"c\" name=\"c.png\" fileid=\"F4\">"
        "</p></body></html>");
    const QMap<QString, ImageAttributes> map = CommonFun::collectImageAttributes(html);
    QCOMPARE(map.size(), 3);
    QVERIFY(map.contains(QStringLiteral("C:/pics/a.png")));
    const ImageAttributes a = map.value(QStringLiteral("C:/pics/a.png"));
    QCOMPARE(a.fileId, QStringLiteral("F1"));
    QCOMPARE(a.sequence, QStringLiteral("7"));
    QCOMPARE(a.height, QStringLiteral("30"));
    QCOMPARE(a.width, QStringLiteral("40"));
    const ImageAttributes b = map.value(QStringLiteral("b.png"));
    QCOMPARE(b.fileId, QStringLiteral("F2"));
    QVERIFY(b.height.isEmpty() && b.width.isEmpty());
    // A tag that is not self-closed does not parse alone: empty attributes
    // under an empty name.
    QVERIFY(map.contains(QString()));
    QVERIFY(map.value(QString()).fileId.isEmpty());

    QVERIFY(CommonFun::collectImageAttributes(QStringLiteral("<p>no body</p>")).isEmpty());
}

void TestHtmlText::imageAttributesOfBrokenHtml()
{
    // A broken last tag that swallows the end of the body must not hang.
    const QString html = QStringLiteral(
        "<body><img src=\"a\" name=\"n\" fileid=\"f\"</body>");
    const QMap<QString, ImageAttributes> map = CommonFun::collectImageAttributes(html);
    // The unfinished tag still counts once, and the search then stops.
    QCOMPARE(map.size(), 1);
    QVERIFY(CommonFun::collectImageAttributes(QString()).isEmpty());
}

void TestHtmlText::receivedPicturePaths()
{
    // Only the last part of each src is used, for "/" and "\\" alike, so "..\\..\\two.jpg" stays
    // inside the picture folder. The emotion, "images/failed.png" and "downagain.png" are not
    // received pictures and give no path. The last tag repeats one.png with its attributes in
    // another order.
    const QString html = QStringLiteral(
        "<html><body><p>"
        "<img src=\"file:///C:/x/one.png\" type=\"0\" style=\"a\"/>"
        "<img src=\"Resources/Emotion/smile.gif\" type=\"0\" style=\"a\"/>"
        "<img src=\"images/failed.png\" type=\"0\" style=\"a\"/>"
        "<img src=\"downagain.png\" type=\"0\" style=\"a\"/>"
        "<img src=\"..\\..\\two.jpg\" type=\"1\" style=\"b\"/>"
        "<img src=\"x/..\" type=\"1\" style=\"b\"/>"
        "<img src=\"one.png\" style=\"a\" type=\"0\"/>"
        "</p></body></html>");
    QVERIFY(CommonFun::collectReceivedPicturePaths(html).isEmpty()); // no user settings yet

    UserSettings settings;
    settings.setMsgfilepath(m_dir.filePath(QStringLiteral("msg")));
    settings.readUserSettings(QStringLiteral("alice"));
    // The settings are a local object, so their address is taken back out of the shared data at
    // the end, before the object goes out of scope.
    m_context->data()->setUserSettings(&settings);
    // The closing slash is needed because the file names are appended directly.
    const QString folder = m_dir.filePath(QStringLiteral("msg/alice/picRec/"));
    QCOMPARE(CommonFun::collectReceivedPicturePaths(html),
             QStringList({folder + "one.png", folder + "two.jpg", folder + MessageFileName::localName("x/.."),
                          folder + "one.png"}));
    m_context->data()->setUserSettings(nullptr);
}

void TestHtmlText::isNewerVersion_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("newer");
    // Parts are compared as numbers: 10 is more than 9, so 1.9 is not newer. A comparison as text
    // would say the opposite.
    QTest::newRow("1.10 vs 1.9") << "1.10" << "1.9" << false;
    QTest::newRow("1.2 vs 1.2.1") << "1.2" << "1.2.1" << false;
    // The first part that differs decides. Here 3 beats 2 in second place, and the 9 after it no
    // longer matters.
    QTest::newRow("1.2.9 vs 1.3") << "1.2.9" << "1.3" << true;
    QTest::newRow("equal") << "4.5.1.0" << "4.5.1.0" << false;
    QTest::newRow("shorter candidate") << "4.5.1" << "4.5" << false;
    // "1.x" is read as 1.0, so 1.1 is newer.
    QTest::newRow("not a number counts 0") << "1.x" << "1.1" << true;
    QTest::newRow("major") << "4.5.1.0" << "5" << true;
}

void TestHtmlText::isNewerVersion()
{
    QFETCH(QString, current);
    QFETCH(QString, candidate);
    QFETCH(bool, newer);
    QCOMPARE(CommonFun::isNewerVersion(current, candidate), newer);
}

void TestHtmlText::gbk()
{
    const std::wstring wide = L"\u4e2d\u6587 abc";
    const std::string local = CommonFun::wideToLocal(wide);
    // Each ideograph takes two bytes and each ASCII character one. The space after \xC4 also ends
    // the hex escape; "abc" directly behind it would be read as more hex digits.
    QCOMPARE(QByteArray::fromStdString(local), QByteArray("\xD6\xD0\xCE\xC4 abc"));
    QVERIFY(CommonFun::localToWide(local) == wide);
    // Results end at the first zero.
    QVERIFY(CommonFun::localToWide(std::string("ab\0cd", 5)) == L"ab");
    QCOMPARE(CommonFun::wideToLocal(std::wstring(L"ab\0cd", 5)), std::string("ab"));
    // A character outside GBK is replaced, not dropped.
    QCOMPARE(CommonFun::wideToLocal(L"\U0001F600").size(), size_t(1));
    QVERIFY(CommonFun::localToWide(std::string()).empty());
}

// Creates the application object that labels and fonts need before any slot runs. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
