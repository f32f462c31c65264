/*
 * Turns the body of a service message into a ServiceBusinessData, choosing the JSON or the XML
 * reader by the first character or by the body kind. The JSON reader takes its members from a
 * table keyed by the type and assigns a finished copy; the XML reader writes into the record once
 * the document is accepted. A body that is refused as a document becomes plain text. Wherever
 * content is stored, finishContent follows, which makes display HTML of it and checks the
 * addresses. The unit also registers itself as the parser for roamed service bodies.
 */
#include "content/ServiceBodyReader.h"

#include "common/CommonFun.h"
#include "content/PeerMarkup.h"
#include "content/ServiceCardSafety.h"
#include "content/VirtualTeamNotice.h"
#include "core/ContentJson.h"
#include "core/MessageBodyParsers.h"
#include "core/MessageVocabulary.h"
#include "core/ServiceBusinessData.h"
#include "core/StrictJson.h"

#include <QDomDocument>
#include <QDomElement>


namespace {

using Field = ContentJsonField<ServiceBusinessData>;
using ItemField = ContentJsonField<ServiceItemData>;
using S = ServiceBusinessData;

const QString kPlainType = QStringLiteral("1");
const QString kCardType = QStringLiteral("2");
const QString kVoiceType = QStringLiteral("3");

// The members of a JSON body by its type ("tp"); "tp" and "at" are read
// for every type, the articles of a card separately.
struct TypeFields
{
    // Types that share one set of members stand in one row, such as "21" and "22".
    std::vector<const char *> types;
    ContentJson::Fields<ServiceBusinessData> fields;
};

const std::vector<TypeFields> &typeTable()
{
    // The same key may fill different fields in different rows, so a row must be read as a whole.
    // A type without a row, such as "4", gets nothing from this table.
    static const std::vector<TypeFields> table {
        {{"1"}, {Field::text("t", &S::title), Field::text("c", &S::content)}},
        {{"2"},
         {Field::text("t", &S::title), Field::text("c", &S::content), Field::text("img", &S::img),
          Field::text("hlk", &S::hlink), Field::text("plk", &S::plink), Field::text("mlk", &S::mlink),
          Field::text("lb", &S::label)}},
        {{"3"}, {Field::text("fn", &S::fileName), Field::text("obj", &S::objectId), Field::integer("du", &S::duration)}},
        {{"11"}, {Field::text("s", &S::s), Field::text("ak", &S::ak), Field::text("rId", &S::rId), Field::text("r", &S::r)}},
        {{"20"},
         {Field::text("uid", &S::uid), Field::text("nn", &S::nn), Field::text("cc", &S::cc), Field::text("cn", &S::cn),
          Field::text("vti", &S::vti), Field::text("vtn", &S::vtn), Field::text("cuid", &S::cuid),
          Field::text("cec", &S::cec), Field::text("cr", &S::cr), Field::text("ccc", &S::ccc),
          Field::text("ccn", &S::ccn)}},
        {{"21", "22"},
         {Field::text("uid", &S::uid), Field::text("nn", &S::nn), Field::text("cc", &S::cc), Field::text("cn", &S::cn),
          Field::text("vtn", &S::vtn), Field::text("cuid", &S::cuid), Field::text("ccc", &S::ccc)}},
        {{"23"},
         {Field::text("uid", &S::uid), Field::text("nn", &S::nn), Field::text("cc", &S::cc), Field::text("cn", &S::cn),
          Field::text("vtn", &S::vtn), Field::text("cuid", &S::cuid), Field::text("cr", &S::cr),
          Field::text("ccc", &S::ccc), Field::text("ccn", &S::ccn)}},
        // The invitation names the inviting side under the member keys.
        {{"24"},
         {Field::text("uid", &S::uid), Field::text("nn", &S::cr), Field::text("cc", &S::ccc), Field::text("cn", &S::ccn),
          Field::text("cec", &S::cec), Field::text("vti", &S::vti), Field::text("vtn", &S::vtn)}},
        {{"25", "27"},
         {Field::text("uid", &S::uid), Field::text("nn", &S::nn), Field::text("cc", &S::cc), Field::text("cn", &S::cn),
          Field::text("vti", &S::vti), Field::text("vtn", &S::vtn)}},
        {{"26", "28", "29"}, {Field::text("vti", &S::vti), Field::text("vtn", &S::vtn)}},
        {{"30", "31"}, {Field::text("vti", &S::vti), Field::text("vtn", &S::vtn), Field::text("nn", &S::nn)}},
    };
    return table;
}

// An article uses the card's own keys, except that it has no label.
const ContentJson::Fields<ServiceItemData> &itemFields()
{
    static const ContentJson::Fields<ServiceItemData> table {
        ItemField::text("t", &ServiceItemData::title),   ItemField::text("c", &ServiceItemData::content),
        ItemField::text("img", &ServiceItemData::img),   ItemField::text("hlk", &ServiceItemData::hlink),
        ItemField::text("plk", &ServiceItemData::plink), ItemField::text("mlk", &ServiceItemData::mlink),
    };
    return table;
}

// Null for a type without a row; the caller then skips the table's members and goes on.
const ContentJson::Fields<ServiceBusinessData> *fieldsOfType(const QString &type)
{
    for (const TypeFields &entry : typeTable()) {
        for (const char *name : entry.types) {
            if (type == QLatin1String(name))
                return &entry.fields;
        }
    }
    return nullptr;
}

// "tp" as text: an integral number in the 32-bit range as its decimal text,
// a string as it is; anything else leaves type alone.
void readType(const Json::Value &root, QString &type)
{
    // The root must be an object, which the caller tests. A missing member gives the null value
    // and so keeps the type; 2.0 counts as integral and gives "2", while 2.5 changes nothing.
    const Json::Value &value = root["tp"];
    if (value.isString())
        type = QString::fromStdString(value.asString());
    else if (value.isNumeric() && value.isInt())
        type = QString::number(value.asInt());
}

// Content as the chat window shows it: links into text, never into a tag.
QString finishedHtml(const QString &html)
{
    QString content = html;
    CommonFun::replaceDoubleSpaces(content);
    CommonFun::linkifyTextNodes(content, QString());
    // The line feed stays behind the break, so a text may pass here only once: "a\nb" becomes
    // "a<br/>\nb", and a second pass would add another break.
    content.replace(QLatin1Char('\n'), QLatin1String("<br/>\n"));
    return content;
}

QString finishedPeerText(const QString &text)
{
    // The peer's markup is treated first, so the links and breaks added afterwards do not go
    // through peerHtml themselves.
    return finishedHtml(PeerMarkup::peerHtml(text));
}

// The peer's text (the card's content and its articles') passes the one
// call site for peer markup; a notice's content is built of escaped names
// already. The addresses of the card and its articles are checked alike.
void finishContent(ServiceBusinessData &service, bool peerText)
{
    // Saved because finishContents treats the card's content as peer text in every case. For a
    // notice that result is thrown away below and the saved text is finished without peerHtml; the
    // articles keep the peer treatment.
    const QString notice = service.content;
    ServiceCardSafety::finishContents(service, &finishedPeerText);
    if (!peerText)
        service.content = finishedHtml(notice);
    ServiceCardSafety::emptyUnsafeAddresses(service);
}

void readPlainText(ServiceBusinessData &service, const QString &body)
{
    service.type = kPlainType;
    service.content = body;
    finishContent(service, true);
}

// A missing child is a null element with empty text, so an absent member empties its field.
QString childText(const QDomElement &parent, const char *name)
{
    return parent.firstChildElement(QLatin1String(name)).text();
}

ContentReadStatus readRoamedBody(ServiceBusinessData &service, const QString &body, int bodyKind)
{
    return ServiceBodyReader::parseRoamedBody(service, body, bodyKind);
}

// The roamed-message conversion reads service bodies through this.
const bool g_serviceParserInstalled = [] {
    // Runs while the constant is initialised, so no other code has to call for the registration;
    // the returned value only gives the constant something to hold. The language fixes no order
    // against the statics of other units.
    MessageBodyParsers::setServiceBodyParser(&readRoamedBody);
    return true;
}();

} // namespace

// Leaves the record in one of three states: rewritten as plain text with NotJson, untouched with
// WrongType, or replaced by the finished copy with Parsed.
ContentReadStatus ServiceBodyReader::parseServiceJson(ServiceBusinessData &service, const QString &body)
{
    // JSON only as strictly as the view reads it; any other value than an
    // object is a body of the wrong kind.
    Json::Value root;
    if (!StrictJson::parse(body.toUtf8(), root)) {
        readPlainText(service, body);
        return ContentReadStatus::NotJson;
    }
    // Copied from the record and not built empty, so that fields the type does not read keep their
    // values.
    ServiceBusinessData copy = service;
    ContentJsonReader reader(root);
    // Keyed lookups are allowed only on an object; an array such as [1,2] skips them.
    if (root.isObject()) {
        readType(root, copy.type);
        const Json::Value &at = root["at"];
        // Unlike the members of the table, an "at" of another kind is passed over without an
        // error.
        if (at.isString())
            copy.atText = QString::fromStdString(at.asString());
    }
    // The type must be settled first, since it picks the members. A body without a usable "tp" is
    // read by the type the record already had.
    if (const ContentJson::Fields<ServiceBusinessData> *fields = fieldsOfType(copy.type))
        ContentJson::readFields(reader, copy, *fields);
    // Articles belong to type "2" alone; in a body of another type "items" is ignored.
    if (copy.type == kCardType)
        for (ContentJsonReader &itemReader : reader.elements("items")) {
            ServiceItemData item;
            ContentJson::readFields(itemReader, item, itemFields());
            copy.items.append(item);
        }
    // Checked before anything is composed or finished, so a failed reading ends with the copy
    // dropped.
    if (!reader.ok()) {
        ContentJson::logWrongType("ServiceBodyReader::parseServiceJson()", reader.failedAt(), body);
        return ContentReadStatus::WrongType;
    }
    const bool notice = VirtualTeamNotice::isNoticeType(copy.type);
    // The notice is composed from the members just read and must be in place before finishContent
    // adds its breaks and links.
    if (notice)
        VirtualTeamNotice::compose(copy, CommonFun::getMyCompanyCode());
    finishContent(copy, !notice);
    service = copy;
    return ContentReadStatus::Parsed;
}

// Works on the record directly: once readXmlCard has accepted the body, no later step can fail.
ContentReadStatus ServiceBodyReader::parseServiceXml(ServiceBusinessData &service, const QString &body)
{
    QDomDocument document;
    if (!ServiceCardSafety::readXmlCard(body, document)) {
        readPlainText(service, body);
        // The status is the same as for text that is no JSON, and the record has been changed: it
        // now holds the body as plain text.
        return ContentReadStatus::NotJson;
    }
    const QDomElement root = document.documentElement();
    service.type = childText(root, "type");
    service.content = childText(root, "content");
    // A title already in the record wins over the one in the document, whereas type and content
    // are overwritten: with "A" in the record, <title>B</title> leaves "A".
    if (service.title.isEmpty())
        service.title = childText(root, "title");
    if (service.type == kCardType) {
        service.img = childText(root, "img");
        service.label = childText(root, "label");
        service.hlink = childText(root, "hlink");
        service.plink = childText(root, "plink");
        service.mlink = childText(root, "mlink");
        const QDomElement sub = root.firstChildElement(QStringLiteral("sub"));
        // Without a "sub" element the first item is null as well, and the loop does not run.
        for (QDomElement item = sub.firstChildElement(QStringLiteral("item")); !item.isNull();
             item = item.nextSiblingElement(QStringLiteral("item"))) {
            ServiceItemData article;
            article.title = childText(item, "title");
            article.content = childText(item, "content");
            article.img = childText(item, "img");
            article.hlink = childText(item, "hlink");
            article.plink = childText(item, "plink");
            article.mlink = childText(item, "mlink");
            service.items.append(article);
        }
    } else if (service.type == kVoiceType) {
        service.fileName = childText(root, "fileName");
        service.objectId = childText(root, "objectId");
        // A missing or malformed number gives 0, for example "12s"; base 10 keeps a leading zero
        // from meaning octal, so "010" is 10.
        service.duration = childText(root, "duration").toInt(nullptr, 10);
    }
    finishContent(service, true);
    return ContentReadStatus::Parsed;
}

ContentReadStatus ServiceBodyReader::parseServiceBody(ServiceBusinessData &service, const QString &body)
{
    // Only the very first character counts. A body with a space before "{" goes to the XML reader,
    // which refuses it, and so ends as plain text; "[1]" takes the same way.
    return body.startsWith(QLatin1Char('{')) ? parseServiceJson(service, body) : parseServiceXml(service, body);
}

ContentReadStatus ServiceBodyReader::parseRoamedBody(ServiceBusinessData &service, const QString &body, int bodyKind)
{
    if (bodyKind == BodyKind::kServiceJson)
        return parseServiceJson(service, body);
    if (bodyKind == BodyKind::kXml)
        return parseServiceXml(service, body);
    // Parsed is also the answer for a kind not handled here, so it does not prove that the record
    // was filled.
    return ContentReadStatus::Parsed;
}
