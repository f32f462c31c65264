// Incoming events of every handled id with fuzzed payloads, through the
// event endpoint. The input's first byte picks the id; the rest is the
// payload. The managers are inert stand-ins, so what runs is the payload
// reading, the record copies and the answers. Addresses cannot come from
// outside the process: each address field that is not 0 is pointed at a
// record of the field's type before the event is delivered.
#include "bridge/BaseEvent.h"
#include "bridge/IncomingEventTable.h"
#include "bridge/ParlixMessageProcess.h"
#include "bridge/PayloadReader.h"
#include "chat/ChatDataMgr.h"
#include "chat/DingMsgManager.h"
#include "chat/MUParlix.h"
#include "chat/MucMemberInfo.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"
#include "core/FileTransferData.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MucMemberData.h"
#include "core/MucRoomData.h"
#include "core/MySessionData.h"
#include "core/OfflineFileData.h"
#include "core/ServerMessageData.h"
#include "core/SessionNoticeData.h"
#include "core/VcardInfo.h"
#include "fuzz/support/FuzzApp.h"
#include "transfer/CMediaMsgMgr.h"
#include "transfer/FileTransferMgr.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrl>
#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace {

class InertChat : public ChatDataMgr
{
public:
    void receiveMessage(const QList<MessageData> &a) override {}
    void blockAutoReply(const QString &a) override {}
    void startAutoReplyTimer(const QString &a) override {}
    void reset() override {}
    void onConnectStatusChanged(bool a) override {}
    void onReceivedServerMessage(bool a, const QString &b, const QString &c, const QList<ServerMessageData> *d) override {}
    void onMessageRecordsReceived(const QString &a, const QString &b, const QList<ServerMessageData> *c) override {}
    void onLatestContactReceived(const QList<MySessionData> &a) override {}
    void onSessionInfoReceived(const MySessionData *a) override {}
    void onUnreadSessionsReceived(const QList<SessionNoticeData> &a) override {}
    void forwardSessionNotice(const QString &a, qint64 b, int c) override {}
    void onMessageAckReceived(const QString &a, const QString &b, const QString &c, const QString &d) override {}
    void onAgentMessageAckReceived(const QString &a, const QString &b, const QString &c, const QString &d, const QString &e) override {}
    void onMessageStatusReceived(const MessageReceiptData &a) override {}
    void onMessageStatusRegionReceived(const QString &a, const QString &b, const QString &c) override {}
    void onMessageExtension2Changed(const QString &a, const QString &b, int c) override {}
    void onMessagesExtension2Changed(const QString &a, const QMap<QString, int> &b) override {}
    void onServiceMsgStatusReceived(const QString &a, const QMap<QString, QString> &b) override {}
    void notifyDingMsg(bool a, int b, const void *c) override {}
    void notifyDingReply(bool a, int b, int c, int d, int e, const QList<DingReplyData> *f) override {}
    void notifyDingConfirm(const QString &a, const QString &b, bool c, const QString &d) override {}
    void notifyDingReadSequence(const QMap<QString, qint64> *a) override {}
};

class InertRooms : public MUParlix
{
public:
    void reset() override {}
    void loadLocalRooms() override {}
    void reloadRooms() override {}
    bool isExistedRoom(const QString &a) override { return false; }
    bool isExistRoomFriend(const QString &a, const QString &b) override { return false; }
    bool getRoomInfo(const QString &a) override { return false; }
    MucRoomData getRoom(const QString &a) override { return {}; }
    QList<MucRoomData> getRooms(const QStringList &a) override { return {}; }
    QList<MucRoomData> getRoomJids() override { return {}; }
    QStringList getRoomList() override { return {}; }
    QList<MucMemberData> getRoomMembers(const QString &a) override { return {}; }
    MucMemberData getRoomMember(const QString &a, const QString &b) override { return {}; }
    QString getMemberDisplayName(const QString &a, const QString &b, const QString &c) override { return {}; }
    int getRoomMsgSetting(const QString &a) override { return 0; }
    QMap<QString, int> getRoomMsgSettings() override { return {}; }
    void setRoomMsgSetting(const QString &a, int b) override {}
    void setRoomMemberJids(const QString &a, const QStringList &b) override {}
    void addRoomPlaceholder(const QString &a) override {}
    void addRemovedRoom(const QString &a) override {}
    void loadRoomMembers(const QString &a) override {}
    void saveLocalMuc(const QString &a, const QString &b) override {}
    void changeMucClassify(const QString &a, int b) override {}
    void mucClassifyChanged(const QString &a, int b) override {}
    void notifyMessageRoomMember(const QString &a) override {}
    void notifyRoomMemberInfo(const QString &a) override {}
    void notifyRoomMemberName(const QString &a, const QString &b) override {}
    void onRoomMessageReceived(const QString &a, const VcardInfo &b) override {}
    void notifyRoomNameChanged(const QString &a, const QString &b, const QString &c) override {}
    void notifyRoomHeadImageChanged(const QString &a, const QString &b) override {}
    void notifyRoomManagerChanged(const QString &a, const QString &b) override {}
    void notifyRoomFriendAdd(const QString &a, const QString &b, const QStringList &c, const QString &d, const QString &e) override {}
    void notifyRoomFriendLeaved(const QString &a, const QString &b) override {}
    void notifyRoomMemberIsKicked(const QString &a, const QString &b, const QString &c, const QString &d) override {}
    void notifyRoomDestroy(const QString &a) override {}
    void notifyRoomInfoReceived(const MucRoomData *a) override {}
    void notifyRoomListReceived(const QList<MucRoomData> *a) override {}
    void notifyMembersResultReceived(const QString &a, const QMap<QString, MucMemberInfo> &b, const QMap<QString, QString> &c) override {}
    void setMemberSignature(const QString &a, const QString &b, const QString &c) override {}
};

class InertTransfers : public FileTransferMgr
{
public:
    void onConnectStatusChanged(bool a) override {}
    void addOnLineFileTransfer(const FileTransferData *a) override {}
    void finishOnLineFileTransfer(const QString &a, FileTransferData::Error b) override {}
    void onLineFileTransferFinish(const FileTransferData &a) override {}
    void sendOnLineFile(const QString &a, const FileTransferData &b) override {}
    void acceptOnLineFile(const QString &a, const QString &b, bool c, qint64 d) override {}
    void removeOnLineFile(const QString &a) override {}
    bool notifyOnLineFileSent(const QString &a, const QString &b) override { return false; }
    void cancelFileTrans(const QString &a, bool b) override {}
    bool getIsResumeTransfer(const QString &a) override { return false; }
    bool checkTransferFile(const QString &a, const QString &b, const QString &c, const QString &d) override { return false; }
    QString getResumeFilePath(const QString &a) override { return {}; }
    QString getTransferFileInfo(const QString &a, const QString &b, const QString &c) override { return QString(); }
    bool isFileReceiving(const QString &a) override { return false; }
    bool hasTransferringFiles() override { return false; }
    void forwardTransferFlag(bool a) override {}
    void receiveOfflineFile(const QString &a, const QString &b, const QString &c, const QString &d, const QString &e,
                            const QByteArray &f, const QByteArray &g, const QByteArray &h, const QString &i,
                            const QString &j, bool k, qint64 l, bool m) override {}
    void receiveShareFile(const QString &a, const QString &b, const QString &c, const QString &d, const QString &e,
                          const QByteArray &f, const QByteArray &g, const QString &h, const QString &i) override {}
    void receiveFavoriteFile(const QString &a, const QString &b, const QString &c, const QString &d, qint64 e) override {}
    void receiveDingMsgFile(const QString &a, const QString &b, const QString &c, const QString &d, qint64 e, const QString &f) override {}
    void sendOfflineFile(const OfflineFileData &a) override {}
};

class InertMedia : public CMediaMsgMgr
{
public:
    void downloadMessageMedia(const MessageData &a) override {}
};

class InertDing : public DingMsgManager
{
public:
    void downloadDingAudio(const QString &a, const QString &b, const QString &c, const QString &d) override {}
};

// The records address fields point at, by their layout names.
struct Records
{
    MessageData message;
    VcardInfo card;
    FileTransferData transfer;
    OfflineFileData offline;
    MucRoomData room;
    QList<MucRoomData> rooms {MucRoomData()};
    QMap<QString, MucMemberInfo> memberInfo {{QStringLiteral("m@x"), MucMemberInfo()}};
    QMap<QString, QString> texts {{QStringLiteral("k"), QStringLiteral("v")}};
    QStringList textList {QStringLiteral("a@x")};
    QList<ServerMessageData> serverMessages {ServerMessageData()};
    QList<MySessionData> sessions {MySessionData()};
    MySessionData session;
    MessageReceiptData receipt;
    QMap<QString, int> ints {{QStringLiteral("5"), 1}};
    QList<SessionNoticeData> notices {SessionNoticeData()};
    DingMsgData ding;
    QList<DingReplyData> replies {DingReplyData()};
    QMap<QString, qint64> int64s {{QStringLiteral("d"), 8}};

    QHash<QString, qint64> byName;

    Records()
    {
        add("MessageData", message);
        add("VcardInfo", card);
        add("FileTransferData", transfer);
        add("OfflineFileData", offline);
        add("MucRoomData", room);
        add("MucRoomList", rooms);
        add("MemberInfoMap", memberInfo);
        add("TextMap", texts);
        add("TextList", textList);
        add("ServerMessageList", serverMessages);
        add("MySessionList", sessions);
        add("MySessionData", session);
        add("MessageReceiptData", receipt);
        add("IntMap", ints);
        add("SessionNoticeList", notices);
        add("DingMsgData", ding);
        add("DingReplyList", replies);
        add("Int64Map", int64s);
    }

    template <typename T>
    void add(const char *name, const T &record)
    {
        byName.insert(QLatin1String(name), BaseEvent::toAddress(&record));
    }
};

struct Inert
{
    InertChat chat;
    InertRooms rooms;
    InertTransfers transfers;
    InertMedia media;
    InertDing ding;
    Records records;
    QList<int> ids = IncomingEventTable::ids();
    QHash<int, QStringList> layouts;

    Inert()
    {
        ChatDataMgr::setInstance(&chat);
        MUParlix::setInstance(&rooms);
        FileTransferMgr::setInstance(&transfers);
        CMediaMsgMgr::setInstance(&media);
        DingMsgManager::setInstance(&ding);
        for (int id : qAsConst(ids))
            layouts.insert(id, IncomingEventTable::layout(id).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
};

Inert *g_inert = nullptr;

// Reads the payload the way the table does and points every address field
// that is not 0 at the record of its type.
void pointAddressesAtRecords(QByteArray &payload, const QStringList &layout)
{
    PayloadReader in(payload);
    for (const QString &word : layout) {
        if (word == QLatin1String("text")) {
            QString v;
            in >> v;
        } else if (word == QLatin1String("int")) {
            qint32 v;
            in >> v;
        } else if (word == QLatin1String("bool")) {
            bool v;
            in >> v;
        } else if (word == QLatin1String("bytes")) {
            QByteArray v;
            in >> v;
        } else if (word == QLatin1String("url")) {
            QUrl v;
            in >> v;
        } else if (word == QLatin1String("texts")) {
            QStringList v;
            in >> v;
        } else if (word == QLatin1String("textmap")) {
            QMap<QString, QString> v;
            in >> v;
        } else {
            const int at = in.position();
            qint64 address = 0;
            in >> address;
            if (word.startsWith(QLatin1Char('&')) && in.isOk() && address != 0)
                qToBigEndian(g_inert->records.byName.value(word.mid(1)), payload.data() + at);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzApp::start(argc, argv);
    g_inert = new Inert; // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int id = g_inert->ids.at(data[0] % g_inert->ids.size());
    QByteArray payload(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    pointAddressesAtRecords(payload, g_inert->layouts.value(id));
    // Sent, so that queries are answered; the event releases its answer.
    BaseEvent event(id, payload, QString(), QString(), QList<qint64>(), true, false);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    // Relays were posted to no receiver and are gone already.
    return 0;
}
