#ifndef PARLIX_SERVICEACCOUNTREADER_H
#define PARLIX_SERVICEACCOUNTREADER_H

#include <QString>

namespace Json {
class Value;
}

class CServiceNumData;
class ContentJsonReader;
class ServiceMenuData;

// Reads a service account (CServiceNumData) from its JSON form: the
// account's texts and flags, its picture, its menu tree and its
// customer-service channel with the agent workgroups.
//
// Members are read with the JSON library's conversions (a missing member
// gives the empty value). A member of a kind its conversion does not take
// leaves the account as it was; the reader logs the member's path and
// returns false.
class ServiceAccountReader
{
public:
    // The picture shown for an account without one of its own.
    static const QString kDefaultIcon;

    ServiceAccountReader() = delete;

    static bool fromJson(CServiceNumData &account, const Json::Value &object);
    // Sets icon and the picture path derived from it: a system avatar of
    // the application when one has the name, else the file of that name
    // in the user's head-image folder. A name that cannot name a file of
    // those folders gives the default picture.
    static void setIcon(CServiceNumData &account, const QString &icon);
    // Appends the named nodes of the menu array to the account's menu list.
    static bool parseMenuList(CServiceNumData &account, const Json::Value &array);
    // A menu array from its text; text that is no JSON changes nothing.
    static bool setMenuJson(CServiceNumData &account, const QString &json);
    // Replaces the account's channel by the one read from object.
    static bool parseChannel(CServiceNumData &account, const Json::Value &object);
    // One menu node and its named sub-nodes.
    static void readMenu(ServiceMenuData &menu, ContentJsonReader &reader);
};

#endif
