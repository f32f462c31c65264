#include "content/ServiceCardSafety.h"

#include "common/HtmlSanitizer.h"
#include "content/PeerMarkup.h"
#include "core/CLogManger.h"
#include "core/ContentJson.h"
#include "core/ServiceBusinessData.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>

#include <json/json.h>

namespace {

// The address as the log may show it: what a query or fragment carries
// (tickets, tokens) stays out.
QString withoutQuery(const QString &address)
{
    static const QRegularExpression start(QStringLiteral("[?#]"));
    const int end = address.indexOf(start);
    return end < 0 ? address : address.left(end);
}

void checkAddress(QString &address, const char *field, int article)
{
    if (address.isEmpty() || !HtmlSanitizer::isScriptOrLocalAddress(address))
        return;
    LOG_WARN << "ServiceCardSafety::emptyUnsafeAddresses(),WARN,address emptied,field="
             << (article < 0 ? QString() : QStringLiteral("items[%1].").arg(article)) << field
             << ",address=" << withoutQuery(address) << "\n";
    address.clear();
}

template <typename Record>
void checkAddresses(Record &record, int article)
{
    checkAddress(record.img, "img", article);
    checkAddress(record.hlink, "hlink", article);
    checkAddress(record.plink, "plink", article);
    checkAddress(record.mlink, "mlink", article);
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
    *changed = !text.isEmpty() && HtmlSanitizer::isScriptOrLocalAddress(text);
    return *changed ? QString() : text;
}

QString sanitisedContent(const QString &text, bool *changed)
{
    const QString html = PeerMarkup::peerHtml(text);
    *changed = html != text;
    return html;
}

bool rewriteJsonMember(Json::Value &object, const char *key, Rewrite rewrite)
{
    if (!object.isObject() || !object.isMember(key) || !object[key].isString())
        return false;
    bool changed = false;
    const QString text = rewrite(QString::fromStdString(object[key].asString()), &changed);
    if (changed)
        object[key] = text.toStdString();
    return changed;
}

bool rewriteJsonCard(Json::Value &object)
{
    bool changed = false;
    for (const char *key : kJsonAddresses)
        changed |= rewriteJsonMember(object, key, &checkedAddress);
    changed |= rewriteJsonMember(object, "c", &sanitisedContent);
    return changed;
}

QString safeJsonBody(const QString &body)
{
    Json::Value root;
    if (!ContentJson::parse(body, root) || !root.isObject())
        return body;
    bool changed = rewriteJsonCard(root);
    if (root.isMember("items") && root["items"].isArray()) {
        Json::Value &items = root["items"];
        for (Json::ArrayIndex i = 0; i < items.size(); ++i)
            changed |= rewriteJsonCard(items[i]);
    }
    return changed ? ContentJson::write(root) : body;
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

QString safeXmlBody(const QString &body)
{
    QDomDocument document;
    if (!body.startsWith(kServiceStart) || !document.setContent(body))
        return body;
    QDomElement root = document.documentElement();
    bool changed = rewriteXmlCard(root);
    const QDomElement sub = root.firstChildElement(QStringLiteral("sub"));
    for (QDomElement item = sub.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item")))
        changed |= rewriteXmlCard(item);
    return changed ? document.toString(-1) : body;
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

QString ServiceCardSafety::safeBody(const QString &body)
{
    return body.trimmed().startsWith(QLatin1Char('{')) ? safeJsonBody(body) : safeXmlBody(body);
}
