#ifndef PARLIX_TESTS_UNREADPROBES_H
#define PARLIX_TESTS_UNREADPROBES_H

#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"

// The unread-fetch state of the chat data manager opened for tests, with
// the new-message sound counted instead of played.
class UnreadProbe : public ChatDataMgr
{
public:
    int soundsPlayed = 0;
    void playNewMessageSound() override { ++soundsPlayed; }
    int &pendingCount() { return pendingRequestCount; }
    QList<ServerMessageRequest> &pending() { return pendingRequests; }
    bool &lastSessionReceived() { return m_bLastSessionReceived; }
    bool &playSound() { return m_bPlayNewMessageSound; }
};

// A group-chat manager whose rooms are known or not, with one message
// setting for all.
class RoomsProbe : public MUParlix
{
public:
    bool known = true;
    int setting = 1;
    bool isExistedRoom(const QString &) override { return known; }
    int getRoomMsgSetting(const QString &) override { return setting; }
};

#endif
