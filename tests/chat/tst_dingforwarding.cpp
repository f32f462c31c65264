/*
 * Checks how ChatDataMgr forwards urgent messages, replies and read positions to the installed
 * DingMsgNotice. A recorder takes the place of that instance and turns each call into a short
 * text, so a test can compare the whole sequence at once, including calls that must not arrive.
 * init() installs the recorder and empties its list before each test, and cleanup() removes it
 * again.
 */
#include "chat/ChatDataMgr.h"
#include "chat/DingMsgNotice.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"

#include <QtTest>

namespace {

// Records what the conversation manager hands to the urgent-message side.
class NoticeRecorder : public DingMsgNotice
{
public:
    QStringList calls;
    void notifyDingMsg(bool bSuccess, int nType, const QList<DingMsgData> *list) override
    {
        QStringList ids;
        if (list) {
            for (const DingMsgData &ding : *list)
                ids << ding.getSessionId();
        }
        // A null list is written as "null" and an empty one as nothing, so the two stay
        // distinguishable. The bool appears as 1 or 0.
        calls << QStringLiteral("msg %1 %2 %3").arg(bSuccess).arg(nType).arg(list ? ids.join(',') : QStringLiteral("null"));
    }
    void notifyDingReply(bool bSuccess, int nType, int nLastSeq, int, int, const QList<DingReplyData> *list) override
    {
        // A size of -1 marks a null list. The two unnamed parameters are left out of the text and
        // so are not checked.
        calls << QStringLiteral("reply %1 %2 %3 %4").arg(bSuccess).arg(nType).arg(nLastSeq).arg(list ? list->size() : -1);
    }
    void notifyDingReadSequence(const QMap<QString, qint64> &readSeqs) override
    {
        calls << QStringLiteral("read %1").arg(readSeqs.size());
    }
};

DingMsgData ding(const QString &sessionId)
{
    DingMsgData record;
    record.setSessionId(sessionId);
    return record;
}

} // namespace

class TestDingForwarding : public QObject
{
    Q_OBJECT
private slots:
    // The recorder is one member shared by the tests, so its calls are cleared each time.
    void init() { DingMsgNotice::setInstance(&m_recorder); m_recorder.calls.clear(); }
    // The instance is reset so that no pointer to the recorder stays behind once the test object
    // is gone.
    void cleanup() { DingMsgNotice::setInstance(nullptr); }
    void urgentMessages();
    void repliesAndReadPositions();

private:
    NoticeRecorder m_recorder;
};

void TestDingForwarding::urgentMessages()
{
    // Kind 0 carries one record, kind 1 a list; the urgent-message side
    // always gets a list. Other kinds are ignored.
    const DingMsgData one = ding(QStringLiteral("s1"));
    const QList<DingMsgData> two{ding(QStringLiteral("s2")), ding(QStringLiteral("s3"))};
    ChatDataMgr *mgr = ChatDataMgr::instance();
    // The pointer's meaning depends on the kind: one record for 0, a list for 1. The record must
    // arrive wrapped in a list.
    mgr->notifyDingMsg(true, 0, &one);
    mgr->notifyDingMsg(true, 1, &two);
    // With no record, kind 0 gives an empty list, hence the trailing blank in "msg 0 0 ". Kind 1
    // passes the null on as it is.
    mgr->notifyDingMsg(false, 0, nullptr);
    mgr->notifyDingMsg(true, 1, nullptr);
    mgr->notifyDingMsg(true, 7, &one);
    QCOMPARE(m_recorder.calls, (QStringList{"msg 1 0 s1", "msg 1 1 s2,s3", "msg 0 0 ", "msg 1 1 null"}));
}

// Replies are passed through with their numbers. Read positions arrive as a pointer, and a null
// one must cause no call at all, so two calls leave a single "read 1".
void TestDingForwarding::repliesAndReadPositions()
{
    const QList<DingReplyData> replies{DingReplyData(), DingReplyData()};
    const QMap<QString, qint64> positions{{QStringLiteral("s1"), 4}};
    ChatDataMgr *mgr = ChatDataMgr::instance();
    mgr->notifyDingReply(true, 1, 9, 0, 0, &replies);
    mgr->notifyDingReadSequence(&positions);
    mgr->notifyDingReadSequence(nullptr);
    QCOMPARE(m_recorder.calls, (QStringList{"reply 1 1 9 2", "read 1"}));
}

QTEST_GUILESS_MAIN(TestDingForwarding)
#include "tst_dingforwarding.moc"
