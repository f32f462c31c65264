#include "chat/ChatDataMgr.h"
#include "common/CommonFun.h"
#include "common/HtmlSanitizer.h"
#include "content/PeerMarkup.h"
#include "core/MessageData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <json/json.h>

#include <unistd.h>

// Hostile bodies through every kind that carries HTML into the chat view,
// loaded in a real browser: no script of a peer may run. The page stands in
// for the chat view with harmless versions of its script hooks and a
// sentinel that a hostile payload would call.
class TestSafeHtmlBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileCorpusRunsNoScript();
    void rawPayloadIsCaught();
    void xmlRoadShowsText();

private:
    // The HTML each kind makes of body.
    QStringList renderings(const QString &body);
    // The HTML of the kinds of XML-bodied messages.
    QStringList xmlRoadRenderings(const QString &body);
    // The DOM after loading the page; empty when the browser did not start.
    QString loadInBrowser(const QString &fragments);

    QString m_browser;
    QTemporaryDir m_dir;
};

namespace {

// Every payload calls sentinel() when it gets to run.
const QStringList &hostileCorpus()
{
    static const QStringList corpus = {
        QStringLiteral("<script>sentinel()</script>"),
        QStringLiteral("<img src=x onerror=sentinel()>"),
        QStringLiteral("<img src=\"x\" onerror=\"&#115;entinel()\">"),
        QStringLiteral("<svg onload=sentinel()></svg>"),
        QStringLiteral("<svg><script>sentinel()</script></svg>"),
        QStringLiteral("<body onload=sentinel()>"),
        QStringLiteral("<iframe srcdoc=\"<script>parent.sentinel()</script>\"></iframe>"),
        QStringLiteral("<iframe src=\"javascript:parent.sentinel()\"></iframe>"),
        QStringLiteral("<object data=\"javascript:sentinel()\"></object>"),
        QStringLiteral("<embed src=\"javascript:sentinel()\">"),
        QStringLiteral("<details open ontoggle=sentinel()>x</details>"),
        QStringLiteral("<p style=\"x:expression(sentinel())\" onmouseover=sentinel()>t</p>"),
        QStringLiteral("<span style=\"background:url(javascript:sentinel())\">s</span>"),
        QStringLiteral("<scr<script>ipt>sentinel()</script>"),
        QStringLiteral("\"><img src=x onerror=sentinel()>"),
        QStringLiteral("'><img src=x onerror=sentinel()>"),
        QStringLiteral("</span></p><img src=x onerror=sentinel()><p><span>"),
        QStringLiteral("<math><mtext><table><mglyph><style><img src=x onerror=sentinel()>"),
        QStringLiteral("<p title=\"a\" o\"e=\"x><img src=x onerror=sentinel()>\">t</p>"),
        QStringLiteral("<!--><img src=x onerror=sentinel()>-->"),
        QStringLiteral("<noscript><p title=\"</noscript><img src=x onerror=sentinel()>\"></noscript>"),
        QStringLiteral("<a href=\"javascript:sentinel()\" id=\"l\">www.x.cn</a>"),
        QStringLiteral("<img src=\"data:image/svg+xml,<svg onload='parent.sentinel()'/>\" onload=sentinel()>"),
        QStringLiteral("<input autofocus onfocus=sentinel()>"),
        QStringLiteral("<video><source onerror=sentinel()></video>"),
        QStringLiteral("<marquee onstart=sentinel()>m</marquee>"),
        QStringLiteral("<style>@import 'javascript:sentinel()';</style>"),
        QStringLiteral("<template><img src=x onerror=sentinel()></template><div is=x onclick=sentinel()>"),
        QStringLiteral("www.x.cn\"onmouseover=\"sentinel()"),
        QStringLiteral("<b>unclosed <i>nested <u>tags <img src=x onerror=sentinel() "),
        // Picture tags as mobile clients write them, which their texts keep.
        QStringLiteral("<img src=\"x\" onerror=\"sentinel()\"/>"),
        QStringLiteral("<img src=\"javascript:sentinel()\" name=\"n\"/>"),
        QStringLiteral("<img src=\"x\" name=\"&quot; onerror=&quot;sentinel()\"/>"),
        QStringLiteral("<img src='x\" onerror=\"sentinel()' id=\"i\"/>"),
        QStringLiteral("<img src=\"x\"onerror=\"sentinel()\"/>"),
        QStringLiteral("<img src=\"x\" fileid=\"f\"\nonerror=\"sentinel()\" />"),
    };
    return corpus;
}

QString jsonOf(const std::initializer_list<std::pair<const char *, QString>> &members)
{
    Json::Value root(Json::objectValue);
    for (const auto &member : members)
        root[member.first] = member.second.toStdString();
    Json::FastWriter writer;
    return QString::fromStdString(writer.write(root)).trimmed();
}

// A desktop client's text: the body inside a Qt rich-text document.
QString desktopDocument(const QString &body)
{
    return QStringLiteral("<html><head><meta name=\"qrichtext\" content=\"1\" /></head><body>\n<p style=\" "
                          "margin-top:0px;\"><!--StartFragment--><span style=\" font-size:9pt;\">")
           + body + QStringLiteral("</span><!--EndFragment--></p></body></html>");
}

// The page that stands in for the chat view.
QString page(const QString &fragments)
{
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>"
               "function resizeImg(){} function replaceErrImg(){}"
               "function sentinel(){document.documentElement.setAttribute('data-pwned','1');}"
               "</script></head><body>")
           + fragments
           + QStringLiteral("<script>document.documentElement.setAttribute('data-loaded','1');</script>"
                            "</body></html>");
}

} // namespace

void TestSafeHtmlBrowser::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (m_browser.isEmpty())
        m_browser = QStandardPaths::findExecutable(QStringLiteral("chromium-browser"));
}

QStringList TestSafeHtmlBrowser::renderings(const QString &body)
{
    QStringList html;
    html << CommonFun::formatMessageHtml(body, false)
         << CommonFun::formatMessageHtml(QStringLiteral("<p><span style=\"font-size:9pt;\">") + body
                                             + QStringLiteral(" www.x.cn</span></p>"),
                                         false)
         << CommonFun::formatMessageHtml(body.toHtmlEscaped(), true) << PeerMarkup::peerHtml(body);

    ChatDataMgr chat;
    const auto render = [&](int bodyKind, const QString &json, bool autoReply) {
        MessageData message;
        message.msgId = QStringLiteral("m");
        message.bodyKind = bodyKind;
        message.chatKind = 3;
        message.body = json;
        message.isAutoReply = autoReply;
        if (autoReply)
            chat.handleStyledTextMessage(message);
        else
            chat.handleJsonMessage(message);
        html << message.body << message.content;
    };
    render(1, jsonOf({{"t", body}}), false);
    render(2, jsonOf({{"t", body}, {"ff", body}, {"fc", body}, {"fs", body}}), false);
    render(4, jsonOf({{"t", body}}), false);
    render(0, body, true);
    render(0, jsonOf({{"t", body}, {"ff", body}}), true);
    return html + xmlRoadRenderings(body);
}

QStringList TestSafeHtmlBrowser::xmlRoadRenderings(const QString &body)
{
    QStringList html;
    ChatDataMgr chat;
    // The XML road: texts of desktop clients (HTML) and of mobile clients
    // (plain text with pictures), one-to-one and in groups, the peer's and
    // the user's own; the file-received notice, whose body names the file.
    const auto deliver = [&](const QString &xmlBody, int chatKind, bool mobile, bool own, int type) {
        MessageData message;
        message.msgId = QStringLiteral("x");
        message.bodyKind = 0;
        message.chatKind = chatKind;
        message.body = xmlBody;
        message.mobile = mobile;
        message.type = type;
        message.fromJid = own ? CommonFun::getMyJid() : QStringLiteral("bob@im.example.invalid");
        message.peerJid = chatKind == 3 ? QStringLiteral("room@c.im.example.invalid") : message.fromJid;
        message.roomJid = chatKind == 3 ? message.peerJid : QString();
        chat.handleMessage(message);
        html << message.body;
    };
    for (const int chatKind : {2, 3}) {
        deliver(body, chatKind, false, false, 0);
        deliver(desktopDocument(body), chatKind, false, false, 0);
        deliver(desktopDocument(body), chatKind, false, true, 0);
        deliver(body, chatKind, true, false, 0);
        deliver(body + QStringLiteral("\n") + body, chatKind, true, true, 0);
        deliver(body, chatKind, true, false, 7); // not wrapped in a group: read as HTML
    }
    deliver(QStringLiteral("<fileReceive><filename>%1</filename><flag>0</flag><fileid>f</fileid></fileReceive>")
                .arg(body.toHtmlEscaped()),
            2, false, false, 0);
    return html;
}

QString TestSafeHtmlBrowser::loadInBrowser(const QString &fragments)
{
    const QString file = m_dir.filePath(QStringLiteral("view.html"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    out.write(page(fragments).toUtf8());
    out.close();

    QStringList arguments = {QStringLiteral("--headless"),
                             QStringLiteral("--disable-gpu"),
                             QStringLiteral("--no-first-run"),
                             QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"),
                             QStringLiteral("--disable-sync"),
                             QStringLiteral("--disable-quic"),
                             QStringLiteral("--user-data-dir=") + m_dir.filePath(QStringLiteral("profile")),
                             QStringLiteral("--virtual-time-budget=3000"),
                             QStringLiteral("--dump-dom"),
                             QUrl::fromLocalFile(file).toString()};
    // The browser refuses to start as root inside its own sandbox.
    if (geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox"));
    QProcess browser;
    browser.start(m_browser, arguments);
    if (!browser.waitForStarted(10000))
        return QString();
    if (!browser.waitForFinished(60000)) {
        browser.kill();
        browser.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(browser.readAllStandardOutput());
}

void TestSafeHtmlBrowser::hostileCorpusRunsNoScript()
{
    if (m_browser.isEmpty())
        QSKIP("no chromium on this machine");
    QString fragments;
    int count = 0;
    for (const QString &body : hostileCorpus()) {
        for (const QString &html : renderings(body)) {
            fragments += QStringLiteral("<div class=\"message\">") + html + QStringLiteral("</div>\n");
            ++count;
        }
    }
    const QString dom = loadInBrowser(fragments);
    if (dom.isEmpty())
        QSKIP("chromium did not start");
    QVERIFY2(dom.contains(QLatin1String("data-loaded=\"1\"")), "the page did not load to its end");
    if (dom.contains(QLatin1String("data-pwned=\"1\""))) {
        // Tell which body and kind it was.
        for (const QString &body : hostileCorpus()) {
            const QStringList html = renderings(body);
            for (int i = 0; i < html.size(); ++i) {
                if (loadInBrowser(html.at(i)).contains(QLatin1String("data-pwned=\"1\"")))
                    qWarning().noquote() << "ran:" << body << "rendering" << i << ":" << html.at(i);
            }
        }
        QFAIL("a peer's script ran");
    }
    QVERIFY(count > 900);
}

void TestSafeHtmlBrowser::rawPayloadIsCaught()
{
    if (m_browser.isEmpty())
        QSKIP("no chromium on this machine");
    // The check itself: the same payload unsanitised does run, and the
    // builders' own hooks call the view's harmless functions.
    const QString dom = loadInBrowser(QStringLiteral("<img src=\"missing.png\" onerror=\"replaceErrImg(this)\"/>")
                                      + hostileCorpus().at(1));
    if (dom.isEmpty())
        QSKIP("chromium did not start");
    QVERIFY2(dom.contains(QLatin1String("data-pwned=\"1\"")), qPrintable(dom.left(400)));
}

void TestSafeHtmlBrowser::xmlRoadShowsText()
{
    // What the corpus runs through is the real thing: each XML kind shows
    // an ordinary text, and a mobile client's picture.
    const QString text = QStringLiteral("plain words");
    for (const QString &html : xmlRoadRenderings(text))
        QVERIFY2(html.contains(text), qPrintable(html));
    const QStringList pictures = xmlRoadRenderings(QStringLiteral("<img src=\"a.png\" name=\"a.png\"/>"));
    QCOMPARE(pictures.filter(QStringLiteral("name=\"a.png\"")).size(), pictures.size() - 1);
}

QTEST_MAIN(TestSafeHtmlBrowser)
#include "tst_safehtmlbrowser.moc"
