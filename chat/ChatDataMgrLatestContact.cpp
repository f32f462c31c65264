// ChatDataMgr: the latest-contact synchronisation (the server's session list
// reconciled by LatestContactSync) and the operations on stored messages it
// uses: deletes and recalls by region, the regions owed a read receipt and a
// recent contact's last content.
#include "chat/ChatDataMgr.h"

#include "chat/LatestContactSync.h"
#include "common/CommonFun.h"
#include "content/NoticeTexts.h"
#include "content/SummaryTexts.h"
#include "core/CLogManger.h"
#include "core/DBMessageSave.h"
#include "core/MySessionData.h"
#include "store/DBLatestFriend.h"
#include "store/DBMessage.h"
#include "store/MessageDAO.h"

#include <exception>

namespace {

// The stored conversation of a session: own JID followed by the peer's.
QString conversationKey(const QString &sessionId)
{
    return CommonFun::getMyJid() + CommonFun::getPeerJid(sessionId);
}

// Samples of the region self-check: two lists, merged and the second minus the first.
struct RegionSample
{
    const char *first;
    const char *second;
};

const RegionSample kRegionSamples[] = {
    {"1,2-5,7-9,11-20", "10-30,50-100"},
    {"1,3-100,110-120", "2-5,10-11,13-50,52-102,104-106"},
    {"1-2,4-6,8-10,12-13", "1-2,4-6,8-11,13-15"},
    {"1,4-6,8-10,12-13,15-17,19-21,23-25", "1,4-7,9-11,13-15,17,19-21,24-26"},
    {"2013-2017, 2519-2520, 2522-2522, 2524-2524, 2526-2529, 3290-3294, 3298-3308",
     " 2013- 2017 , 2519-2520 , 2522 - 2522 , 2524-2524 , 2526-2529 , 3290-3294 , 3298 - 3310 "},
    {"1-444,595-600,603-632,638-776", "1-444,595-600,603-632,638-777"},
};

// Lists cut above a sequence number.
struct CutSample
{
    const char *regions;
    qint64 seq;
};

const CutSample kCutSamples[] = {
    {"1-444,595-600,603-632,638-776", 594},
    {"0-815,3887-3947,4051-4139,4178-4242,4251-4701", 4681},
    {"1-56", 56},
    {"2-26", 24},
};

// Membership of a number in a list.
const CutSample kMemberSamples[] = {
    {"3,7", 3},
    {"3-8,10-25", 16},
    {"3-8,12-25", 10},
};

} // namespace

void ChatDataMgr::onLatestContactReceived(const QList<MySessionData> &sessions)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onLatestContactReceived(),收到mySessions信息." << "\n";
    m_bLastSessionReceived = true;
    LatestContactSync sync(*this);
    sync.load();
    for (const MySessionData &item : sessions) {
        // One item that fails leaves the others to go on.
        try {
            sync.reconcile(item);
        } catch (const std::exception &error) {
            LOG_ERROR << "ChatDataMgr::onLatestContactReceived(),ERROR,sessionId=" << item.sessionId
                      << ",error=" << error.what() << "\n";
        } catch (...) {
            LOG_ERROR << "ChatDataMgr::onLatestContactReceived(),ERROR,sessionId=" << item.sessionId << "\n";
        }
    }
    sync.postContacts();
    m_bPlayNewMessageSound = true;
    sync.requestUnreadMessages();
    sync.requestRooms();
    sync.storeUnreadSessions();
    LOG_DEBUG << "exit fun ChatDataMgr::onLatestContactReceived()." << "\n";
}

void ChatDataMgr::deleteLocalMessages(const QString &sessionId, const QList<SeqRange> &regions)
{
    if (regions.isEmpty())
        return;
    const QString key = conversationKey(sessionId);
    for (const SeqRange &range : regions)
        DBMessage::deleteMessagesBySequenceRange(key, range.start(), range.end());
}

QList<SeqRange> ChatDataMgr::getReceiptRegions(const QString &sessionId, const QList<SeqRange> &regions)
{
    const QString peer = CommonFun::getPeerJid(sessionId);
    if (CommonFun::isRoomJid(peer) || CommonFun::isCustomerServiceSession(sessionId))
        return regions;
    // One range query per range instead of one lookup per number.
    const QString key = CommonFun::getMyJid() + peer;
    const QList<SeqRange> wanted = normalizeSeqRegions(regions);
    QList<qint64> burned;
    for (const SeqRange &range : wanted) {
        bool read = false;
        burned += DBMessage::getBurnedSequencesInRange(key, range.start(), range.end(), &read);
        if (!read) {
            // Which rows burn after reading is not known: no receipt at all.
            LOG_ERROR << "ChatDataMgr::getReceiptRegions(),ERROR,读取阅后即焚消息失败,不发送回执.sessionId=" << sessionId
                      << "\n";
            return QList<SeqRange>();
        }
    }
    return subtractSeqRegions(seqListToRegions(burned), wanted);
}

void ChatDataMgr::recallLocalMessages(const QString &sessionId, const QList<SeqRange> &regions)
{
    if (regions.isEmpty())
        return;
    const QString myJid = CommonFun::getMyJid();
    const QString key = conversationKey(sessionId);
    for (const SeqRange &range : normalizeSeqRegions(regions)) {
        // The stored rows of the range at once; the first row of a number
        // decides, as a lookup by number would.
        bool read = false;
        const QVector<DBMessageSave> rows =
            DBMessage::table().getMessagesBySequenceRange(key, range.start(), range.end(), &read);
        if (!read) {
            LOG_ERROR << "ChatDataMgr::recallLocalMessages(),ERROR,读取消息失败,未撤回.sessionId=" << sessionId
                      << ",seqRegion=" << range.start() << "-" << range.end() << "\n";
            return;
        }
        bool haveLast = false;
        qint64 last = 0;
        for (const DBMessageSave &row : rows) {
            bool ok = false;
            const qint64 seq = row.sequenceId.toLongLong(&ok);
            if (!ok || (haveLast && seq == last))
                continue;
            haveLast = true;
            last = seq;
            const QString notice = NoticeTexts::recallNotice(row.senderJid == myJid, row.sender).html;
            DBMessage::updateMessageRecalled(key, seq, notice);
        }
    }
}

void ChatDataMgr::updateLatestContactContent(const QString &peerJid)
{
    const MessageDAO row = DBMessage::getLatestMessage(CommonFun::getMyJid() + peerJid);
    QString content;
    QString time;
    if (!row.id.isEmpty()) {
        const MessageData summary = SummaryTexts::getMessageSummary(row);
        content = summary.summary;
        time = summary.time;
    }
    DBLatestFriend::updateLatestFriendMessage(peerJid, content, time);
}

void ChatDataMgr::testSeqRegions()
{
    for (const RegionSample &sample : kRegionSamples) {
        const QList<SeqRange> first = parseSeqRegions(QString::fromUtf8(sample.first));
        const QList<SeqRange> second = parseSeqRegions(QString::fromUtf8(sample.second));
        LOG_DEBUG << "ChatDataMgr::testSeqRegions(),merge=" << seqRegionsToString(mergeSeqRegions(first, second))
                  << ",difference=" << seqRegionsToString(subtractSeqRegions(first, second)) << "\n";
    }
    LOG_DEBUG << "ChatDataMgr::testSeqRegions(),fold=" << seqRegionsToString(seqListToRegions({797, 806, 807, 808}))
              << "\n";
    for (const CutSample &sample : kCutSamples) {
        LOG_DEBUG << "ChatDataMgr::testSeqRegions(),after=" << sample.seq << ":"
                  << seqRegionsToString(seqRegionsAfter(parseSeqRegions(QString::fromUtf8(sample.regions)), sample.seq))
                  << "\n";
    }
    for (const CutSample &sample : kMemberSamples) {
        LOG_DEBUG << "ChatDataMgr::testSeqRegions(),contains=" << sample.seq << ":"
                  << isSeqInRegions(sample.seq, parseSeqRegions(QString::fromUtf8(sample.regions))) << "\n";
    }
}
