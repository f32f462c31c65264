#ifndef PARLIX_CUSTOMERSERVICENOTICE_H
#define PARLIX_CUSTOMERSERVICENOTICE_H

#include "core/RecordField.h"

#include <QString>

// Customer-service notice (roamed types "201" to "204").
class CustomerServiceNotice
{
public:
    // noticeType values.
    static constexpr int kJoined = 0;         // a user joined, or an agent serves
    static constexpr int kTransferred = 1;    // the session was transferred
    static constexpr int kClosed = 2;         // the session was closed (close type in clt)
    static constexpr int kSessionTimeout = 3; // the session-timeout tip

    PARLIX_FIELD(QString, agtId, AgtId)
    PARLIX_FIELD(QString, wgN, WgN)              // work-group name
    PARLIX_FIELD(QString, userId, UserId)        // "id" of "uv"
    PARLIX_FIELD(QString, userName, UserName)    // "n" of "uv"
    PARLIX_FIELD(QString, agentId, AgentId)      // "id" of "av"
    PARLIX_FIELD(QString, agentName, AgentName)  // "n" of "av"
    PARLIX_FIELD(int, clt, Clt, 0)               // close type
    PARLIX_FIELD(int, noticeType, NoticeType, 0) // 0 "201", 1 "202", 2 "203", 3 "204"
    PARLIX_FIELD(QString, noticeText, NoticeText)
    PARLIX_FIELD(int, cdown, Cdown, 0)
    PARLIX_FIELD(int, idle, Idle, 0)
    PARLIX_FIELD(int, noticeValue, NoticeValue, 0)
};

#endif
