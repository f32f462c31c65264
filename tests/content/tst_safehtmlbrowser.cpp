#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/HtmlSanitizer.h"
#include "common/UserSettings.h"
#include "content/ChatHtmlFragments.h"
#include "content/PeerMarkup.h"
#include "content/PictureContent.h"
#include "content/ServiceBodyReader.h"
#include "core/MessageData.h"
#include "core/ServiceBusinessData.h"
#include "tests/support/PeerAddresses.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestHttpServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <json/json.h>

#include <unistd.h>

// Hostile bodies through every kind that carries HTML into the chat view,
// live and roamed, loaded in a real browser: no script of a peer may run
// and nothing may load from elsewhere than the data folder and the
// resource folders. The page stands in for the chat view with harmless
// versions of its script hooks, a sentinel that a hostile payload would
// call, and a log of every address its pictures and styles name. Remote
// addresses of the corpus point at a server of the test, which must see no
// request.
class TestSafeHtmlBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostileCorpusRunsNoScript();
    void rawPayloadIsCaught();
    void xmlRoadShowsText();
    void ownPicturesShow();

private:
    // What the page did: its DOM, the addresses it named, the ones of the
    // pictures that showed.
    struct PageLoad
    {
        QString dom;
        QStringList addresses;
        QStringList shown;
    };

    // The hostile corpus, its remote addresses on the test's server.
    QStringList corpus() const;
    // The HTML each kind makes of body.
    QStringList renderings(const QString &body);
    // The HTML of the kinds of XML-bodied messages, live and roamed.
    QStringList xmlRoadRenderings(const QString &body);
    // Service content, the service link's mentions, the bodies a service
    // message keeps shown as the row's content.
    QStringList serviceRenderings(const QString &body);
    // Every form of peer address after the card's, the article's and the
    // business card's road, put into a picture as the view puts it.
    QStringList addressRenderings();
    // The page after loading; an empty DOM when the browser did not start.
    PageLoad loadInBrowser(const QString &fragments);
    // Addresses the page named outside the data and resource folders.
    QStringList foreignAddresses(const QStringList &addresses) const;

    QString m_browser;
    QTemporaryDir m_dir;
    QString m_dataFolder;     // the user's folders and the chat page
    QString m_resourceFolder; // the application's Resources
    QString m_previousFolder;
    std::unique_ptr<TestContext> m_context;
    UserSettings m_settings;
    RecordingReceiver m_receiver;
    QStringList m_summaryQueries; // the texts of query 4257
    TestHttpServer m_server;
};

namespace {

// Every payload calls sentinel() when it gets to run; ORIGIN stands for the
// test server's host and port.
const QStringList &scriptCorpus()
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
        // Mentions and links next to attributes: what the plug-in adds
        // after sanitising must not end an attribute.
        QStringLiteral("<img id=\"{{@a\"/>|b}}\" src=x onerror=sentinel() x="),
        QStringLiteral("<img id=\"{{@a\"/>|b}}\" src=\"x\" name=\" onerror=sentinel() \"/>"),
        QStringLiteral("<img id='{{@a'/>|b}}' src=x onerror=sentinel() x="),
        QStringLiteral("<img id=\"www.x.cn'/>\" src=x onerror=sentinel() x="),
        QStringLiteral("<img name=\"http://www.x.cn/\" id=\"{{@all|x}}\" src=\"x\"/><img src=x onerror=sentinel()>"),
        QStringLiteral("{{@a|<img src=x onerror=sentinel()>}}"),
        QStringLiteral("{{@a'onmouseover='sentinel()'x='|b}}"),
        QStringLiteral("<img id=\"a\nb\" src=\"x\" name=\"{{@a\nb|c}}\"/>"),
    };
    return corpus;
}

// Loads the chat view must never make: remote pictures, pictures by host,
// UNC and file address, and styles that a browser reads past a broken
// string, a comment or an escape into a loading declaration.
const QStringList &loadCorpus()
{
    static const QStringList corpus = {
        QStringLiteral("<img src=\"http://ORIGIN/remote.png\">"),
        QStringLiteral("<img src=\"https://ORIGIN/secure.png\" id=\"a.png\" fileid=\"f\"/>"),
        QStringLiteral("<img src=\"//ORIGIN/host.png\"/>"),
        QStringLiteral("<img src=\"\\\\ORIGIN\\share\\unc.png\"/>"),
        QStringLiteral("<img src=\"/\\ORIGIN/slash.png\"/>"),
        QStringLiteral("<img src=\"file:///etc/hostname\"/>"),
        QStringLiteral("<img src=\"../../../../../outside.png\"/>"),
        QStringLiteral("<img src=\"Resources/Emotion/../../../../outside.png\"/>"),
        QStringLiteral("<img src=\"Resources/Emotion/%2e%2e/%2e%2e/%2e%2e/%2e%2e/outside.png\"/>"),
        QStringLiteral("<img src=\"data:image/png;base64,iVBORw0KGgo=\"/>"),
        QStringLiteral("<img src=\"h&#x09;ttp://ORIGIN/tab.png\"/>"),
        QStringLiteral("<img src=\"http://ORIGIN/a.png\" id=\"http://ORIGIN/b.png\"/>"),
        QStringLiteral("<img title=\"www.x.cn\" id=\"www.x.cn\" src=\"http://ORIGIN/linked.png\"/>"),
        QStringLiteral("<img id=\"{{@all|x}}\" src=\"http://ORIGIN/mention.png\"/>"),
        QStringLiteral("www.x.cn <img src=\"http://ORIGIN/after-link.png\"/>"),
        QStringLiteral("<span style=\"font-family:'x&#10;;background-image:image-set(&quot;http://ORIGIN/lf.png&quot; 1x)\">t</span>"),
        QStringLiteral("<span style=\"font-family:'x&#13;;background-image:image-set(&quot;http://ORIGIN/cr.png&quot; 1x)\">t</span>"),
        QStringLiteral("<span style=\"font-family:'x&#12;;background-image:image-set(&quot;http://ORIGIN/ff.png&quot; 1x)\">t</span>"),
        QStringLiteral("<span style=\"font-family:'x\n;background-image:image-set('http://ORIGIN/raw.png' 1x)\">t</span>"),
        QStringLiteral("<p style=\"font-/*'*/x:1;list-style-image:image-set('http://ORIGIN/comment.png' 1x);"
                       "display:list-item\">t</p>"),
        QStringLiteral("<span style=\"font-family:'a\\';mask-image:image-set(&quot;http://ORIGIN/bs.png&quot; 1x);'\">t</span>"),
        QStringLiteral("<span style=\"-webkit-mask-image:image-set('http://ORIGIN/mask.png' 1x)\">t</span>"),
        QStringLiteral("<span style=\"color:red;background-image:url(http://ORIGIN/url.png)\">t</span>"),
        QStringLiteral("<span style=\"background:u\\rl(http://ORIGIN/escaped.png)\">t</span>"),
        QStringLiteral("<font style=\"font-size:9pt;background-image:image-set('//ORIGIN/f.png' 1x)\">t</font>"),
        QStringLiteral("<span style=\"font-family:x;(;background-image:url(http://ORIGIN/paren.png))\">t</span>"),
        // Drive letters written with "|": against the view's file: page
        // "C|/x" reads as file:///C:/x.
        QStringLiteral("<img src=\"C|/x/Emotion.png\"/>"),
        QStringLiteral("<img src=\"c|/Users/Public/failed.png\"/>"),
        QStringLiteral("<img src=\"c|\\x\\Emotion.png\"/>"),
        QStringLiteral("<img src=\"C|Emotion.png\"/>"),
        QStringLiteral("<img src=\"C|failed.png\"/>"),
        QStringLiteral("<img src=\" C&#x09;|/x/Emotion.png\"/>"),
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
           + QStringLiteral(
               "<script>window.addEventListener('load',function(){"
               "var props=['background-image','list-style-image','mask-image','-webkit-mask-image',"
               "'border-image-source','content','cursor','-webkit-mask-box-image-source','shape-outside'];"
               "var named=[],shown=[],all=document.querySelectorAll('.message, .message *');"
               "for(var i=0;i<all.length;i++){var e=all[i];"
               "if(e.tagName==='IMG'&&e.getAttribute('src')){named.push(e.src);if(e.naturalWidth>0)shown.push(e.src);}"
               "var cs=getComputedStyle(e);for(var j=0;j<props.length;j++){var v=cs.getPropertyValue(props[j]),"
               "re=/url\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\)/g,m;while((m=re.exec(v)))named.push(m[1]);}}"
               "performance.getEntriesByType('resource').forEach(function(r){named.push(r.name);});"
               "var d=document.documentElement;"
               "d.setAttribute('data-named',named.map(encodeURIComponent).join(' '));"
               "d.setAttribute('data-shown',shown.map(encodeURIComponent).join(' '));"
               "d.setAttribute('data-loaded','1');});</script>"
               "</body></html>");
}

} // namespace

namespace {

const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kRoom = QStringLiteral("room@c.im.example.invalid");

// A small picture file the browser can show.
bool writePicture(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image.save(path, "PNG");
}

// A message of Bob's of the display type, one-to-one (2) or in the room (3).
MessageData bobsMessage(int type, int chatKind)
{
    MessageData message;
    message.msgId = QStringLiteral("b");
    message.type = type;
    message.chatKind = chatKind;
    message.fromJid = kBob;
    message.peerJid = chatKind == 3 ? kRoom : kBob;
    message.roomJid = chatKind == 3 ? kRoom : QString();
    return message;
}

// True when the page resolved a source that begins with a drive letter
// ("C|/x", "c:x") below its own folder: the URL standard, and the view on
// the desktop, read it as the drive itself (file:///C:/x); Chromium on
// Linux keeps it below the page.
bool namesDrive(const QString &address, const QString &pageFolder)
{
    const QString page = QUrl::fromLocalFile(pageFolder).toString();
    if (!address.startsWith(page))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z](\\||%7C|:)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return drive.match(address.mid(page.size())).hasMatch();
}

bool isInside(const QString &path, const QString &folder)
{
    const QString clean = QDir::cleanPath(path);
    const QString root = QDir::cleanPath(folder) + QLatin1Char('/');
    return clean.startsWith(root);
}

} // namespace

void TestSafeHtmlBrowser::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qRegisterMetaType<QProcess::ExitStatus>();
    m_browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (m_browser.isEmpty())
        m_browser = QStandardPaths::findExecutable(QStringLiteral("chromium-browser"));

    // The working folder holds the application's resources; the data folder
    // the user's folders and, beside them, the chat page with its own.
    m_dataFolder = m_dir.filePath(QStringLiteral("data"));
    const QString appFolder = m_dir.filePath(QStringLiteral("app"));
    m_resourceFolder = appFolder + QStringLiteral("/Resources");
    QVERIFY(QDir().mkpath(m_dataFolder + QStringLiteral("/view")));
    QVERIFY(writePicture(m_resourceFolder + QStringLiteral("/Image/loading.gif")));
    QVERIFY(writePicture(m_resourceFolder + QStringLiteral("/Image/transPic.png")));
    QVERIFY(writePicture(m_dataFolder + QStringLiteral("/view/Resources/Emotion/smile.png")));
    QVERIFY(writePicture(m_dataFolder + QStringLiteral("/view/images/failed.png")));
    QVERIFY(writePicture(m_dataFolder + QStringLiteral("/alice/picRec/present.png")));
    QVERIFY(writePicture(m_dir.filePath(QStringLiteral("outside.png"))));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(appFolder));

    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    m_settings.userFolderName = QStringLiteral("alice");
    m_settings.userFolder = m_dataFolder + QStringLiteral("/alice");
    m_context->data()->setUserSettings(&m_settings);
    m_receiver.install();
    m_receiver.answers.insert(4257, [this](BaseEvent &event) {
        const QString text = RecordingReceiver::requestText(event);
        m_summaryQueries << text;
        RecordingReceiver::answerText(event, text);
    });
    QVERIFY(m_server.start());
    TestHttpReply picture = TestHttpReply::ok();
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_RGB32).save(&png, "PNG");
    picture.body = png.data();
    picture.header("Content-Type", "image/png");
    m_server.setDefaultReply(picture);
}

void TestSafeHtmlBrowser::cleanupTestCase()
{
    m_context->data()->setUserSettings(nullptr);
    m_context.reset();
    QDir::setCurrent(m_previousFolder);
}

QStringList TestSafeHtmlBrowser::corpus() const
{
    QStringList all = scriptCorpus() + loadCorpus();
    const QString origin = QStringLiteral("127.0.0.1:%1").arg(m_server.port());
    for (QString &body : all)
        body.replace(QLatin1String("ORIGIN"), origin);
    return all;
}

QStringList TestSafeHtmlBrowser::renderings(const QString &body)
{
    m_summaryQueries.clear();
    QStringList html;
    html << CommonFun::formatMessageHtml(body, false)
         << CommonFun::formatMessageHtml(QStringLiteral("<p><span style=\"font-size:9pt;\">") + body
                                             + QStringLiteral(" www.x.cn</span></p>"),
                                         false)
         << CommonFun::formatMessageHtml(body.toHtmlEscaped(), true) << PeerMarkup::peerHtml(body);

    ChatDataMgr chat;
    // JSON kinds, pushed (live) and as the history dispatcher renders them
    // (roamed), in a room.
    const auto render = [&](int bodyKind, const QString &json, bool autoReply, bool roamed) {
        MessageData message;
        message.msgId = QStringLiteral("m");
        message.bodyKind = bodyKind;
        message.chatKind = 3;
        message.peerJid = kRoom;
        message.roomJid = kRoom;
        message.fromJid = kBob;
        message.body = json;
        message.isAutoReply = autoReply;
        if (autoReply)
            chat.handleStyledTextMessage(message);
        else if (roamed)
            chat.MessageDataProcess(message);
        else
            chat.handleJsonMessage(message);
        html << message.body << message.content;
    };
    for (const bool roamed : {false, true}) {
        render(1, jsonOf({{"t", body}}), false, roamed);
        render(2, jsonOf({{"t", body}, {"ff", body}, {"fc", body}, {"fs", body}}), false, roamed);
        render(4, jsonOf({{"t", body}}), false, roamed);
    }
    render(0, body, true, false);
    render(0, jsonOf({{"t", body}, {"ff", body}}), true, false);
    html << xmlRoadRenderings(body) << serviceRenderings(body);
    // What the conversation view was asked to turn into summaries.
    return html + m_summaryQueries;
}

QStringList TestSafeHtmlBrowser::xmlRoadRenderings(const QString &body)
{
    QStringList html;
    ChatDataMgr chat;
    // The XML road: texts of desktop clients (HTML) and of mobile clients
    // (plain text with pictures), one-to-one and in groups, the peer's and
    // the user's own, pushed and roamed; the file-received notice, whose
    // body names the file.
    const auto deliver = [&](const QString &xmlBody, int chatKind, bool mobile, bool own, int type, bool roamed) {
        MessageData message;
        message.msgId = QStringLiteral("x");
        message.bodyKind = 0;
        message.chatKind = chatKind;
        message.body = xmlBody;
        message.mobile = mobile;
        message.type = type;
        message.fromJid = own ? CommonFun::getMyJid() : kBob;
        message.peerJid = chatKind == 3 ? kRoom : message.fromJid;
        message.roomJid = chatKind == 3 ? message.peerJid : QString();
        if (roamed)
            chat.MessageDataProcess(message);
        else
            chat.handleMessage(message);
        html << message.body;
        if (message.content != message.body && !message.content.isEmpty())
            html << message.content; // the stored form
    };
    for (const bool roamed : {false, true}) {
        for (const int chatKind : {2, 3}) {
            deliver(body, chatKind, false, false, 0, roamed);
            deliver(desktopDocument(body), chatKind, false, false, 0, roamed);
            deliver(desktopDocument(body), chatKind, false, true, 0, roamed);
            deliver(body, chatKind, true, false, 0, roamed);
            deliver(body + QStringLiteral("\n") + body, chatKind, true, true, 0, roamed);
            if (!roamed)
                deliver(body, chatKind, true, false, 7, roamed); // not wrapped in a group: read as HTML
        }
    }
    deliver(QStringLiteral("<fileReceive><filename>%1</filename><flag>0</flag><fileid>f</fileid></fileReceive>")
                .arg(body.toHtmlEscaped()),
            2, false, false, 0, false);
    return html;
}

QStringList TestSafeHtmlBrowser::serviceRenderings(const QString &body)
{
    QStringList html;
    const auto content = [&html](ContentReadStatus (*read)(ServiceBusinessData &, const QString &),
                                 const QString &serviceBody) {
        ServiceBusinessData service;
        read(service, serviceBody);
        html << service.content;
    };
    content(&ServiceBodyReader::parseServiceJson, jsonOf({{"tp", QStringLiteral("1")}, {"c", body}}));
    content(&ServiceBodyReader::parseServiceJson, body); // no JSON: the whole body
    content(&ServiceBodyReader::parseServiceXml,
            QStringLiteral("<service><type>1</type><content>%1</content></service>").arg(body.toHtmlEscaped()));

    // A card with an article, roamed with a JSON and an XML body: the
    // article's content.
    const auto article = [&html](ContentReadStatus (*read)(ServiceBusinessData &, const QString &),
                                 const QString &serviceBody) {
        ServiceBusinessData service;
        read(service, serviceBody);
        for (const ServiceItemData &item : service.items)
            html << item.content;
    };
    Json::Value card(Json::objectValue);
    card["tp"] = 2;
    card["c"] = body.toStdString();
    card["items"].append(Json::Value(Json::objectValue));
    card["items"][0]["c"] = body.toStdString();
    card["items"][0]["t"] = body.toStdString();
    Json::FastWriter writer;
    article(&ServiceBodyReader::parseServiceJson, QString::fromStdString(writer.write(card)));
    article(&ServiceBodyReader::parseServiceXml,
            QStringLiteral("<service><type>2</type><content>%1</content><sub><item><content>%1</content></item>"
                           "</sub></service>")
                .arg(body.toHtmlEscaped()));

    // Pushed service messages (38) and cards posted into a chat (39): the
    // card's content and its article's as the sending plug-in filled them.
    ChatDataMgr chat;
    for (const int type : {38, 39}) {
        MessageData pushed;
        pushed.msgId = QStringLiteral("p");
        pushed.chatKind = 2;
        pushed.type = type;
        pushed.fromJid = kBob;
        pushed.peerJid = kBob;
        pushed.serviceBusiness.type = QStringLiteral("2");
        pushed.serviceBusiness.content = body;
        ServiceItemData item;
        item.content = body;
        pushed.serviceBusiness.items << item;
        if (type == 38)
            chat.handleServiceMessage(pushed);
        else
            chat.handleServiceLinkMessage(pushed);
        html << pushed.serviceBusiness.content << pushed.serviceBusiness.items.value(0).content;
    }

    // A service link posted in a room: its mention text.
    MessageData message = bobsMessage(39, 3);
    message.serviceBusiness.atText = body;
    message.serviceBusiness.content = body.toHtmlEscaped();
    chat.handleServiceLinkMessage(message);
    html << message.serviceBusiness.atText;

    // The same card roamed, the newest item of an unread page as the view
    // gets it: its mention text.
    MessageData roamedLink = message;
    roamedLink.summary.clear();
    roamedLink.serviceBusiness.atText = body;
    chat.MessageDataProcess(roamedLink);
    html << roamedLink.serviceBusiness.atText;

    // The bodies a service message keeps (its row's content, its
    // hand-overs' bodies): a view that cannot read one as JSON shows it as
    // HTML.
    const QString textCard = jsonOf({{"tp", QStringLiteral("1")}, {"c", QStringLiteral("hi")}});
    const QStringList bodies = {body, textCard + body, textCard + QStringLiteral(" // ") + body,
                                QChar(0xFEFF) + jsonOf({{"tp", QStringLiteral("1")}, {"c", body}}),
                                QStringLiteral("<service><type>1</type><content>hi</content></service>") + body,
                                // XML cards whose markup an HTML parser ends elsewhere than XML does
                                QStringLiteral("<service><type>1</type><content>hi</content><!-->") + body
                                    + QStringLiteral("--></service>"),
                                QStringLiteral("<service><type>1</type><?x > ") + body
                                    + QStringLiteral(" ?><content>hi</content></service>"),
                                QStringLiteral("<service><type>1</type><content><![CDATA[ > ") + body
                                    + QStringLiteral(" ]]></content></service>")};
    for (const QString &serviceBody : bodies) {
        MessageData roamed = bobsMessage(38, 2);
        roamed.body = serviceBody;
        chat.MessageDataProcess(roamed);
        QJsonParseError error;
        QJsonDocument::fromJson(roamed.body.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            html << roamed.body;
    }
    return html;
}

QStringList TestSafeHtmlBrowser::addressRenderings()
{
    QStringList html;
    ChatDataMgr chat;
    const QString origin = QStringLiteral("127.0.0.1:%1").arg(m_server.port());
    for (const PeerAddress &form : PeerAddresses::all()) {
        // Web pictures are what a card may show; the rest must load nothing
        // outside the page's folder.
        if (form.kept && form.value.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
            continue;
        QString address = form.value;
        address.replace(QLatin1String("ORIGIN"), origin);
        Json::Value card(Json::objectValue);
        card["tp"] = 2;
        card["img"] = address.toStdString();
        card["hlk"] = address.toStdString();
        card["items"].append(Json::Value(Json::objectValue));
        card["items"][0]["img"] = address.toStdString();
        card["items"][0]["plk"] = address.toStdString();
        Json::FastWriter writer;
        ServiceBusinessData service;
        ServiceBodyReader::parseServiceJson(service, QString::fromStdString(writer.write(card)));
        QStringList values = {service.img, service.hlink, service.items.value(0).img, service.items.value(0).plink};

        MessageData businessCard = bobsMessage(0, 2);
        businessCard.body = QStringLiteral("<VCardService><srvCode>s</srvCode><title>t</title><photo>%1</photo>"
                                           "</VCardService>")
                                .arg(address.toHtmlEscaped());
        chat.MessageDataProcess(businessCard);
        values << businessCard.cardAvatar;
        for (const QString &value : values)
            html << QStringLiteral("<img src=\"") + value + QStringLiteral("\">");
    }
    return html;
}

TestSafeHtmlBrowser::PageLoad TestSafeHtmlBrowser::loadInBrowser(const QString &fragments)
{
    PageLoad load;
    const QString file = m_dataFolder + QStringLiteral("/view/view.html");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return load;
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
    QSignalSpy finished(&browser, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    browser.start(m_browser, arguments);
    if (!browser.waitForStarted(10000))
        return load;
    // The event loop runs meanwhile: the test's server answers what the
    // page asks of it (and records it).
    if (!finished.wait(60000)) {
        browser.kill();
        browser.waitForFinished();
        return load;
    }
    load.dom = QString::fromUtf8(browser.readAllStandardOutput());
    const auto listed = [&load](const char *name) {
        const QRegularExpression attribute(QStringLiteral("%1=\"([^\"]*)\"").arg(QLatin1String(name)));
        QStringList values;
        for (const QString &value :
             attribute.match(load.dom).captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            values << QUrl::fromPercentEncoding(value.toUtf8());
        return values;
    };
    load.addresses = listed("data-named");
    load.shown = listed("data-shown");
    return load;
}

QStringList TestSafeHtmlBrowser::foreignAddresses(const QStringList &addresses) const
{
    QStringList foreign;
    for (const QString &address : addresses) {
        const QUrl url(address);
        const QString path = url.toLocalFile();
        const bool allowed = url.isLocalFile() && url.host().isEmpty()
                             && (isInside(path, m_dataFolder) || isInside(path, m_resourceFolder))
                             && !namesDrive(address, m_dataFolder + QStringLiteral("/view/"));
        if (!allowed)
            foreign << address;
    }
    return foreign;
}

void TestSafeHtmlBrowser::hostileCorpusRunsNoScript()
{
    if (m_browser.isEmpty())
        QSKIP("no chromium on this machine");
    QString fragments;
    int count = 0;
    const QStringList bodies = corpus();
    for (const QString &body : bodies) {
        for (const QString &html : renderings(body)) {
            fragments += QStringLiteral("<div class=\"message\">") + html + QStringLiteral("</div>\n");
            ++count;
        }
    }
    const QStringList addresses = addressRenderings();
    for (const QString &html : addresses) {
        fragments += QStringLiteral("<div class=\"message\">") + html + QStringLiteral("</div>\n");
        ++count;
    }
    m_server.clearRequests();
    const PageLoad load = loadInBrowser(fragments);
    if (load.dom.isEmpty())
        QSKIP("chromium did not start");
    QVERIFY2(load.dom.contains(QLatin1String("data-loaded=\"1\"")), "the page did not load to its end");
    const QStringList foreign = foreignAddresses(load.addresses);
    const bool pwned = load.dom.contains(QLatin1String("data-pwned=\"1\""));
    if (pwned || !foreign.isEmpty() || m_server.requestCount() != 0) {
        // Tell which body and kind it was: one page per body, and for the
        // first few unsafe bodies one page per rendering.
        for (const TestHttpRequest &request : m_server.requests())
            qWarning().noquote() << "requested:" << request.target;
        QStringList distinct = foreign;
        distinct.removeDuplicates();
        for (const QString &address : distinct)
            qWarning().noquote() << "named:" << address;
        const auto unsafe = [this](const PageLoad &one) {
            return one.dom.contains(QLatin1String("data-pwned=\"1\"")) || !foreignAddresses(one.addresses).isEmpty();
        };
        constexpr int kBodiesToDetail = 3;
        int detailed = 0;
        for (const QString &body : bodies) {
            const QStringList html = renderings(body);
            if (!unsafe(loadInBrowser(QStringLiteral("<div class=\"message\">")
                                      + html.join(QStringLiteral("</div><div class=\"message\">"))
                                      + QStringLiteral("</div>"))))
                continue;
            qWarning().noquote() << "unsafe body:" << body;
            if (detailed++ >= kBodiesToDetail)
                continue;
            for (int i = 0; i < html.size(); ++i) {
                if (unsafe(loadInBrowser(QStringLiteral("<div class=\"message\">") + html.at(i)
                                         + QStringLiteral("</div>"))))
                    qWarning().noquote() << "  rendering" << i << ":" << html.at(i);
            }
        }
        QVERIFY2(!pwned, "a peer's script ran");
        QVERIFY2(foreign.isEmpty(), "the page named an address outside the data and resource folders");
        QCOMPARE(m_server.requestCount(), 0);
    }
    QVERIFY(count > 3000);
}

void TestSafeHtmlBrowser::rawPayloadIsCaught()
{
    if (m_browser.isEmpty())
        QSKIP("no chromium on this machine");
    // The check itself: the same payloads unsanitised do run and load, and
    // the builders' own hooks call the view's harmless functions.
    const QStringList bodies = corpus();
    m_server.clearRequests();
    const PageLoad load = loadInBrowser(
        QStringLiteral("<div class=\"message\"><img src=\"missing.png\" onerror=\"replaceErrImg(this)\"/>")
        + bodies.at(1) + bodies.at(scriptCorpus().size()) + bodies.at(scriptCorpus().size() + 15)
        + QStringLiteral("</div>"));
    if (load.dom.isEmpty())
        QSKIP("chromium did not start");
    QVERIFY2(load.dom.contains(QLatin1String("data-pwned=\"1\"")), qPrintable(load.dom.left(400)));
    QVERIFY(!foreignAddresses(load.addresses).isEmpty());
    QTRY_VERIFY(m_server.requestCount() >= 2);
}

void TestSafeHtmlBrowser::xmlRoadShowsText()
{
    // What the corpus runs through is the real thing: each XML kind shows
    // an ordinary text, and a mobile client's picture as a picture tag of
    // the plug-in's (loading until it is downloaded).
    const QString text = QStringLiteral("plain words");
    for (const QString &html : xmlRoadRenderings(text))
        QVERIFY2(html.contains(text), qPrintable(html));
    const QStringList pictures = xmlRoadRenderings(QStringLiteral("<img src=\"a.png\" id=\"a.png\" fileid=\"f\"/>"));
    QCOMPARE(pictures.filter(QStringLiteral("name=\"a.png\"")).size(), pictures.size() - 1);
}

void TestSafeHtmlBrowser::ownPicturesShow()
{
    if (m_browser.isEmpty())
        QSKIP("no chromium on this machine");
    // Emoticons and placeholders of a peer's HTML, and the plug-in's own
    // picture tags: all of them show, from the data and resource folders.
    QStringList html;
    html << PeerMarkup::peerHtml(QStringLiteral("<img src=\"Resources/Emotion/smile.png\"/>"))
         << PeerMarkup::peerHtml(QStringLiteral("<img src=\"images/failed.png\"/>"))
         << PeerMarkup::peerHtml(QStringLiteral("<img src=\"../alice/picRec/present.png\" id=\"present.png\"/>"));
    MessageData text;
    text.body = CommonFun::formatMessageHtml(
        desktopDocument(QStringLiteral("<img src=\"x\" id=\"present.png\" fileid=\"f1\"/>"
                                       "<img src=\"x\" id=\"missing.png\" fileid=\"f2\"/>")),
        false);
    ChatHtmlFragments::buildImageHtml(text);
    html << text.body;
    PictureContent picture;
    picture.width = 4;
    picture.height = 4;
    html << ChatHtmlFragments::buildDisplayPictureTag(picture, m_dataFolder + QStringLiteral("/alice/picRec/present.png"),
                                                      QStringLiteral("present.png"), QStringLiteral("f"),
                                                      QStringLiteral("1"))
         << ChatHtmlFragments::buildDisplayPictureTag(picture, m_dataFolder + QStringLiteral("/alice/picRec/gone.png"),
                                                      QStringLiteral("gone.png"), QStringLiteral("f"),
                                                      QStringLiteral("2"));
    const PageLoad load = loadInBrowser(QStringLiteral("<div class=\"message\">") + html.join(QString())
                                        + QStringLiteral("</div>"));
    if (load.dom.isEmpty())
        QSKIP("chromium did not start");
    const int pictures = html.join(QString()).count(QLatin1String("<img"));
    QCOMPARE(pictures, 7);
    QVERIFY2(load.shown.size() == pictures, qPrintable(load.shown.join(QLatin1Char('\n')) + "\n" + html.join("\n")));
    QVERIFY2(foreignAddresses(load.addresses).isEmpty(), qPrintable(load.addresses.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestSafeHtmlBrowser)
#include "tst_safehtmlbrowser.moc"
