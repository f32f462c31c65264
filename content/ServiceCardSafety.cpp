#include "content/ServiceCardSafety.h"

#include "common/HtmlSanitizer.h"
#include "content/PeerMarkup.h"
#include "core/CLogManger.h"
#include "core/ServiceBusinessData.h"
#include "core/StrictJson.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The address as the log may show it: what a query or fragment carries
// (tickets, tokens) stays out.
QString withoutQuery(const QString &address)
{
    static const QRegularExpression start(QStringLiteral("[?#]"));
    const int end = address.indexOf(start);
    return end < 0 ? address : address.left(end);
}

QString articleField(const char *field, int article)
{
    return QStringLiteral("items[%1].").arg(article) + QLatin1String(field);
}

template <typename Record>
void checkAddresses(Record &record, int article)
{
    const auto field = [article](const char *name) {
        return article < 0 ? QString::fromLatin1(name) : articleField(name, article);
    };
    record.img = ServiceCardSafety::keptAddress(record.img, field("img"));
    record.hlink = ServiceCardSafety::keptAddress(record.hlink, field("hlink"));
    record.plink = ServiceCardSafety::keptAddress(record.plink, field("plink"));
    record.mlink = ServiceCardSafety::keptAddress(record.mlink, field("mlink"));
}

// The card itself in the log lines.
constexpr int kCard = -1;

const QString kServiceStart = QStringLiteral("<service>");

// The address members of a card and of an article, in JSON and XML bodies.
const char *const kJsonAddresses[] = {"img", "hlk", "plk", "mlk"};
const char *const kXmlAddresses[] = {"img", "hlink", "plink", "mlink"};

// The text made safe; changed tells whether it differs.
using Rewrite = QString (*)(const QString &text, bool *changed);

// Logged where the service part's own copy is emptied.
QString checkedAddress(const QString &text, bool *changed)
{
    *changed = !HtmlSanitizer::isKeptAddress(text);
    return *changed ? QString() : text;
}

QString sanitisedContent(const QString &text, bool *changed)
{
    const QString html = PeerMarkup::peerHtml(text);
    *changed = html != text;
    return html;
}

// One value of a JSON card replaced where it stands in the body's bytes.
struct JsonEdit
{
    Json::ArrayIndex start;
    Json::ArrayIndex limit;
    QByteArray text;
};

// A member the view may show or load: a text is rewritten when it must
// be; an array or object there (which a script turns into the text of its
// elements) becomes the empty text.
void rewriteJsonMember(const Json::Value &object, const char *key, Rewrite rewrite, std::vector<JsonEdit> &edits)
{
    const Json::Value *value = object.find(key, key + std::strlen(key));
    if (!value || value->isNull())
        return;
    QString text;
    if (value->isString()) {
        bool changed = false;
        text = rewrite(QString::fromStdString(value->asString()), &changed);
        if (!changed)
            return;
    } else if (!value->isArray() && !value->isObject()) {
        return; // numbers and flags show as themselves
    }
    edits.push_back({Json::ArrayIndex(value->getOffsetStart()), Json::ArrayIndex(value->getOffsetLimit()),
                     StrictJson::quoted(text)});
}

// The body with the values replaced; the body itself when there is none.
QString withEdits(const QString &body, std::vector<JsonEdit> &edits)
{
    if (edits.empty())
        return body;
    // From the end, so that the places of the earlier values stay.
    std::sort(edits.begin(), edits.end(), [](const JsonEdit &a, const JsonEdit &b) { return a.start > b.start; });
    QByteArray bytes = body.toUtf8();
    for (const JsonEdit &edit : edits)
        bytes.replace(int(edit.start), int(edit.limit - edit.start), edit.text);
    return QString::fromUtf8(bytes);
}

void rewriteJsonCard(const Json::Value &object, std::vector<JsonEdit> &edits)
{
    if (!object.isObject())
        return;
    for (const char *key : kJsonAddresses)
        rewriteJsonMember(object, key, &checkedAddress, edits);
    rewriteJsonMember(object, "c", &sanitisedContent, edits);
}

QString safeJsonBody(const QString &body, const Json::Value &root)
{
    std::vector<JsonEdit> edits;
    rewriteJsonCard(root, edits);
    const Json::Value *items = root.find("items", "items" + std::strlen("items"));
    if (items && items->isArray()) {
        for (const Json::Value &item : *items)
            rewriteJsonCard(item, edits);
    }
    return withEdits(body, edits);
}

bool rewriteXmlChild(QDomElement &parent, const char *name, Rewrite rewrite)
{
    QDomElement child = parent.firstChildElement(QLatin1String(name));
    if (child.isNull())
        return false;
    bool changed = false;
    const QString text = rewrite(child.text(), &changed);
    if (!changed)
        return false;
    while (!child.firstChild().isNull())
        child.removeChild(child.firstChild());
    child.appendChild(child.ownerDocument().createTextNode(text));
    return true;
}

bool rewriteXmlCard(QDomElement &element)
{
    bool changed = false;
    for (const char *name : kXmlAddresses)
        changed |= rewriteXmlChild(element, name, &checkedAddress);
    changed |= rewriteXmlChild(element, "content", &sanitisedContent);
    return changed;
}

// The elements a "<service>" card is made of, the card's and its articles'.
const QSet<QString> kXmlCardElements = {
    QStringLiteral("service"), QStringLiteral("type"),     QStringLiteral("content"),  QStringLiteral("title"),
    QStringLiteral("img"),     QStringLiteral("label"),    QStringLiteral("hlink"),    QStringLiteral("plink"),
    QStringLiteral("mlink"),   QStringLiteral("sub"),      QStringLiteral("item"),     QStringLiteral("fileName"),
    QStringLiteral("objectId"), QStringLiteral("duration"),
};

// The card is only its own elements, none with an attribute, and their
// text: a view that shows it as HTML shows text and elements that neither
// run nor load anything. Comments, processing instructions and CDATA
// sections end where an HTML parser does not, attributes may be handlers.
bool isPlainXmlCard(const QString &body)
{
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::EndElement:
            break;
        case QXmlStreamReader::StartElement:
            if (!kXmlCardElements.contains(reader.qualifiedName().toString()) || !reader.attributes().isEmpty()
                || !reader.namespaceDeclarations().isEmpty())
                return false;
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                return false;
            break;
        default:
            return false;
        }
    }
    return !reader.hasError();
}

// The card's own elements and their text, written plain; anything else of
// the document is left out.
void writePlainXml(const QDomElement &element, QString &out)
{
    const QString name = element.tagName();
    if (!kXmlCardElements.contains(name))
        return;
    out += QLatin1Char('<') + name + QLatin1Char('>');
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement())
            writePlainXml(node.toElement(), out);
        else if (node.isText())
            out += node.nodeValue().toHtmlEscaped();
    }
    out += QStringLiteral("</") + name + QLatin1Char('>');
}

QString safeXmlBody(const QString &body, QDomDocument &document)
{
    QDomElement root = document.documentElement();
    bool changed = rewriteXmlCard(root);
    const QDomElement sub = root.firstChildElement(QStringLiteral("sub"));
    for (QDomElement item = sub.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item")))
        changed |= rewriteXmlCard(item);
    if (!isPlainXmlCard(body)) {
        QString plain;
        writePlainXml(root, plain);
        return plain;
    }
    return changed ? document.toString(-1) : body;
}

bool isXmlSpace(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r');
}

// A text no reader takes for JSON: an object or array in front (behind
// white space and a byte-order mark, which some readers skip) starts with
// the character reference of its bracket instead, which HTML shows alike.
QString neverJson(QString html)
{
    int at = 0;
    while (at < html.size() && (html.at(at).isSpace() || html.at(at) == QChar(0xFEFF)))
        ++at;
    if (at < html.size() && html.at(at) == QLatin1Char('{'))
        html.replace(at, 1, QStringLiteral("&#123;"));
    else if (at < html.size() && html.at(at) == QLatin1Char('['))
        html.replace(at, 1, QStringLiteral("&#91;"));
    return html;
}

} // namespace

void ServiceCardSafety::finishContents(ServiceBusinessData &service, Finish finish)
{
    service.content = finish(service.content);
    for (ServiceItemData &item : service.items)
        item.content = finish(item.content);
}

void ServiceCardSafety::emptyUnsafeAddresses(ServiceBusinessData &service)
{
    checkAddresses(service, kCard);
    for (int i = 0; i < service.items.size(); ++i)
        checkAddresses(service.items[i], i);
}

QString ServiceCardSafety::keptAddress(const QString &address, const QString &field)
{
    if (HtmlSanitizer::isKeptAddress(address))
        return address;
    LOG_WARN << "ServiceCardSafety::emptyUnsafeAddresses(),WARN,address emptied,field=" << field
             << ",address=" << withoutQuery(address) << "\n";
    return QString();
}

bool ServiceCardSafety::readJsonCard(const QString &body, Json::Value &root)
{
    Json::Value value;
    if (!StrictJson::parse(body.toUtf8(), value) || !value.isObject())
        return false;
    root.swap(value);
    return true;
}

bool ServiceCardSafety::readXmlCard(const QString &body, QDomDocument &document)
{
    if (!body.startsWith(kServiceStart))
        return false;
    QXmlStreamReader reader(body);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement && --depth == 0) {
            break;
        }
    }
    if (reader.hasError() || depth != 0)
        return false;
    const int end = int(reader.characterOffset());
    for (int i = end; i < body.size(); ++i) {
        if (!isXmlSpace(body.at(i)))
            return false; // text or markup after the element
    }
    return document.setContent(body);
}

QString ServiceCardSafety::withKeptAddresses(const QString &body, std::initializer_list<const char *> keys)
{
    Json::Value root;
    if (!readJsonCard(body, root))
        return body;
    std::vector<JsonEdit> edits;
    for (const char *key : keys)
        rewriteJsonMember(root, key, &checkedAddress, edits);
    return withEdits(body, edits);
}

QString ServiceCardSafety::safeBody(const QString &body)
{
    Json::Value root;
    if (readJsonCard(body, root))
        return safeJsonBody(body, root);
    QDomDocument document;
    if (readXmlCard(body, document))
        return safeXmlBody(body, document);
    // NULs and byte-order marks show nothing, and the HTML parser drops them
    // only in some places: without them the text is sanitised once for good.
    QString text = body;
    text.remove(QChar(0));
    text.remove(QChar(0xFEFF));
    return neverJson(PeerMarkup::peerHtml(text));
}
