#ifndef PARLIX_VIRTUALTEAMNOTICE_H
#define PARLIX_VIRTUALTEAMNOTICE_H

#include <QString>

class ServiceBusinessData;

// The notices a service account sends about virtual teams (service types
// "20" to "31"): their fixed title and content texts, built from the names
// the body carries. The names are escaped where they enter the content,
// which the chat window shows as HTML; the summary is the content's plain
// text.
class VirtualTeamNotice
{
public:
    static constexpr int kFirstType = 20;
    static constexpr int kLastType = 31;

    VirtualTeamNotice() = delete;

    // Whether type is one of the virtual-team notice types.
    static bool isNoticeType(const QString &type);
    // Sets title and content of the notice, clears fold and, for the
    // application and invitation notices, builds the action link
    // (vti and hlink become vti + "^" + ccc). myCompanyCode is the
    // logged-in user's company code.
    static void compose(ServiceBusinessData &service, const QString &myCompanyCode);
    // The summary of a notice: its content without tags, entities decoded.
    static QString summaryText(const QString &content);
};

#endif
