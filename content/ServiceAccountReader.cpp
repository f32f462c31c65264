/*
 * Fills a CServiceNumData from JSON, working on copies so that the caller's record changes only
 * after the whole reading has succeeded. Members are read straight through a ContentJsonReader,
 * whose error state is checked once at the end by reportFailure. Menus go through appendMenus and
 * readMenu, which call each other down the tree; parseMenuList and setMenuJson bring a bare array
 * onto the same path. The picture path is derived last, from the icon name alone.
 */
#include "content/ServiceAccountReader.h"

#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/UserSettings.h"
#include "core/CLogManger.h"
#include "core/CServiceNumData.h"
#include "core/ContentJson.h"

#include <QCoreApplication>
#include <QFileInfo>

const QString ServiceAccountReader::kDefaultIcon =
    QStringLiteral("Resources/images/FriendDetail/ic_portrait_server_90.png");

namespace {

const QString kSystemAvatarFolder = QStringLiteral("Resources/SystemAvatar/");

// Returns true for a clean reading, so that callers can use it as the guard in front of the
// assignment to the account.
bool reportFailure(const char *where, const ContentJsonReader &reader)
{
    if (reader.ok())
        return true;
    // Accounts come from the server: only where the reading went wrong is logged.
    LOG_ERROR << where << ",ERROR,member of wrong type.key=" << reader.failedAt() << "\n";
    return false;
}

// The named nodes of the menu array under key, appended to list.
void appendMenus(ContentJsonReader &reader, const char *key, QList<ServiceMenuData> &list)
{
    for (ContentJsonReader &nodeReader : reader.elements(key)) {
        ServiceMenuData node;
        ServiceAccountReader::readMenu(node, nodeReader);
        // A node without a name is dropped together with its sub-nodes, which readMenu has read by
        // then.
        if (!node.name.isEmpty())
            list.append(node);
    }
}

void readChannel(ServiceChannelData &channel, ContentJsonReader &reader)
{
    channel.id = reader.text("id");
    channel.name = reader.text("name");
    channel.welcome = reader.text("welcome");
    channel.photoName = reader.text("photoName");
    // Set here and not taken from the JSON: it is 1 even when the object has no members.
    channel.loaded = 1;
    channel.version = reader.int64("version");
    channel.agentCloseSession = reader.flag("agentCloseSession");
    channel.agentOpenSession = reader.flag("agentOpenSession");
    for (ContentJsonReader &groupReader : reader.elements("workgroupList")) {
        ServiceAgentData group;
        group.id = groupReader.text("id");
        group.name = groupReader.text("name");
        // Each group carries the id of its channel, so the id must be read before this loop.
        group.channelId = channel.id;
        channel.workgroupList.append(group);
    }
}

QString styledJson(const Json::Value &value)
{
    Json::StyledWriter writer;
    return QString::fromStdString(writer.write(value));
}

} // namespace

bool ServiceAccountReader::fromJson(CServiceNumData &account, const Json::Value &object)
{
    ContentJsonReader reader(object);
    CServiceNumData copy = account;
    copy.iServiceCode = reader.text("iServiceCode");
    copy.name = reader.text("name");
    copy.description = reader.text("description");
    // Held apart from the copy, because setIcon has to derive the picture path along with it.
    const QString icon = reader.text("icon");
    copy.subType = reader.integer("subType");
    copy.isBindApp = reader.flag("isBindApp");
    copy.isSub = reader.flag("isSub");
    copy.isInteractive = reader.flag("isInteractive");
    copy.subject = reader.text("subject");
    copy.contactWay = reader.text("contactWay");
    copy.fold = reader.flag("fold");
    appendMenus(reader, "menuList", copy.menuList);
    copy.status = reader.integer("status");
    copy.version = reader.text("version");
    // Looking up a key in a JSON value that is neither an object nor null is an error in the
    // library, so the direct lookups below depend on this test.
    const bool isObject = object.isObject();
    if (isObject && !copy.menuList.isEmpty())
        copy.menuJson = styledJson(object["menuList"]);
    // A missing or null channel leaves the one the account already has.
    if (isObject && !object["channel"].isNull()) {
        ContentJsonReader channelReader = reader.nested(object["channel"], QStringLiteral("channel"));
        ServiceChannelData channel;
        readChannel(channel, channelReader);
        copy.channel = channel;
    }
    if (!reportFailure("ServiceAccountReader::fromJson()", reader))
        return false;
    setIcon(copy, icon);
    account = copy;
    return true;
}

void ServiceAccountReader::setIcon(CServiceNumData &account, const QString &icon)
{
    // The name is stored as given, even when the picture falls back to the default below.
    account.icon = icon;
    if (icon.isEmpty() || icon == kDefaultIcon || !MessageFileName::isAcceptable(icon)) {
        account.headImagePath = kDefaultIcon;
        return;
    }
    QString fileName = MessageFileName::localName(icon);
    // A name without a dot gets an ending: "avatar1" becomes "avatar1.jpg", while "avatar1.png"
    // stays.
    if (!fileName.contains(QLatin1Char('.')))
        fileName += QStringLiteral(".jpg");
    const QString systemFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/') + kSystemAvatarFolder;
    const QString systemPath = MessageFileName::localPath(systemFolder, fileName);
    // The file is looked for under the application's directory, but the path stored is the
    // relative one, such as "Resources/SystemAvatar/avatar1.jpg".
    if (!systemPath.isEmpty() && QFileInfo::exists(systemPath)) {
        account.headImagePath = kSystemAvatarFolder + fileName;
        return;
    }
    const UserSettings *settings = CommonFun::getUserSettings();
    // No test for existence here: the path is set even if the file is not in the folder. Without
    // settings the path is empty and the default picture serves.
    const QString path = settings ? MessageFileName::localPath(settings->getHeadImageFolder(), fileName) : QString();
    account.headImagePath = path.isEmpty() ? kDefaultIcon : path;
}

bool ServiceAccountReader::parseMenuList(CServiceNumData &account, const Json::Value &array)
{
    // The reader finds elements by key, so the bare array is wrapped in an object under the key
    // fromJson uses too.
    Json::Value holder(Json::objectValue);
    holder["menuList"] = array;
    ContentJsonReader reader(holder);
    // Starts from the present menus: two in the account and three named nodes in the array give
    // five.
    QList<ServiceMenuData> menus = account.menuList;
    appendMenus(reader, "menuList", menus);
    if (!reportFailure("ServiceAccountReader::parseMenuList()", reader))
        return false;
    account.menuList = menus;
    return true;
}

bool ServiceAccountReader::setMenuJson(CServiceNumData &account, const QString &json)
{
    Json::Value root;
    if (!ContentJson::parse(json, root))
        return false;
    // A copy is needed although parseMenuList keeps its own: menuJson is set before the nodes are
    // read and must not stay behind when they fail.
    CServiceNumData copy = account;
    copy.menuJson = json;
    if (!parseMenuList(copy, root))
        return false;
    account = copy;
    return true;
}

bool ServiceAccountReader::parseChannel(CServiceNumData &account, const Json::Value &object)
{
    ContentJsonReader reader(object);
    ServiceChannelData channel;
    readChannel(channel, reader);
    if (!reportFailure("ServiceAccountReader::parseChannel()", reader))
        return false;
    account.channel = channel;
    return true;
}

void ServiceAccountReader::readMenu(ServiceMenuData &menu, ContentJsonReader &reader)
{
    menu.name = reader.text("name");
    menu.leaf = reader.flag("leaf");
    // A leaf ends the recursion and its "child" member is not looked at; a branch in turn leaves
    // type, value and links as they were.
    if (menu.leaf) {
        menu.type = reader.integer("type");
        menu.value = reader.text("value");
        menu.pcLink = reader.text("pcLink");
        menu.moLink = reader.text("moLink");
        return;
    }
    appendMenus(reader, "child", menu.child);
}
