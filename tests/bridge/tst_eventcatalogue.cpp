/*
 * Compares what the event code does at run time with the entries of a central catalogue. For
 * outgoing events, a table of calls runs the senders and queries with default arguments while an
 * observer copies each reported route and layout into a global list; that list is then checked
 * against the catalogue, and the catalogue against the ids that were seen. For incoming events,
 * the ids and layouts of the incoming table are compared directly. The observer must be set before
 * the calls and removed before posted events are delivered.
 */
#include "bridge/EventCatalogue.h"
#include "bridge/EventSender.h"
#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixQueries.h"
#include "bridge/PayloadLayout.h"
#include "bridge/PluginIds.h"
#include "bridge/plugin/IncomingEventTable.h"
#include "core/FileTransferData.h"
#include "core/FriendData.h"
#include "core/SelfContactData.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <type_traits>

// The event catalogue against the code: every sender and query writes the
// layout the catalogue gives for its id, to the receivers it names, and the
// incoming table reads the layouts the catalogue gives.
class TestEventCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once, ahead of the test functions, so the context it creates is there for
    // all of them.
    void initTestCase();
    void layoutsAreValid();
    void incomingTableReadsTheCatalogue();
    void sendersWriteTheCatalogue();

private:
    // Declared before m_context because members are destroyed in reverse order: the context, whose
    // log path lies in this directory, goes first, and the directory is removed after it.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

namespace {

// Calls a sender with default values of its parameter types.
template <typename R, typename... Args>
void callWithDefaults(R (*sender)(Args...))
{
    // The parameter types are deduced from the function pointer. Decay strips const and
    // references, so a const QString & parameter receives an empty QString, an int receives 0, a
    // bool false and a pointer null. The temporaries live until the call returns. Default
    // arguments declared on a sender play no part, since a function pointer's type does not carry
    // them. The return value is dropped, which lets queries share this helper with senders.
    sender(std::decay_t<Args>()...);
}

// Pairs each function's name with a call that needs no arguments. A new outgoing event needs a row
// here, or the last loop of sendersWriteTheCatalogue fails for its id, unless another row or the
// separate head-image call already sends that id.
const QList<QPair<const char *, std::function<void()>>> &senderCalls()
{
    // Wrapping each call in a lambda gives functions with different signatures one common type, so
    // a single loop can run them. The list is static, so it is built on the first call and the
    // returned reference stays valid afterwards.
    static const QList<QPair<const char *, std::function<void()>>> calls = {
        {"sendMessageReceivedEventToFE98", [] { callWithDefaults(&sendMessageReceivedEventToFE98); }},
        {"sendMessageReceivedEventTo8F0D", [] { callWithDefaults(&sendMessageReceivedEventTo8F0D); }},
        {"sendMessageReceivedEventToB488", [] { callWithDefaults(&sendMessageReceivedEventToB488); }},
        {"postXmlNoticeEvent", [] { callWithDefaults(&postXmlNoticeEvent); }},
        {"postServerMessageRequestEvent", [] { callWithDefaults(&postServerMessageRequestEvent); }},
        {"sendServerMessageResultEventToFE98", [] { callWithDefaults(&sendServerMessageResultEventToFE98); }},
        {"sendServerMessageResultEventTo8F0D", [] { callWithDefaults(&sendServerMessageResultEventTo8F0D); }},
        {"postServerMessagesEvent", [] { callWithDefaults(&postServerMessagesEvent); }},
        {"postServerMessagesEventTo8F0D", [] { callWithDefaults(&postServerMessagesEventTo8F0D); }},
        {"postServerMessageFailedEvent", [] { callWithDefaults(&postServerMessageFailedEvent); }},
        {"sendRoamingMessageEventToFE98", [] { callWithDefaults(&sendRoamingMessageEventToFE98); }},
        {"sendRoamingMessageEventTo8F0D", [] { callWithDefaults(&sendRoamingMessageEventTo8F0D); }},
        {"sendSessionMessagesEvent", [] { callWithDefaults(&sendSessionMessagesEvent); }},
        {"postServiceMsgStatusEvent", [] { callWithDefaults(&postServiceMsgStatusEvent); }},
        {"postMessageExtensionEvent", [] { callWithDefaults(&postMessageExtensionEvent); }},
        {"postMessageExtensionMapEvent", [] { callWithDefaults(&postMessageExtensionMapEvent); }},
        {"postMessageAckEventToFE98", [] { callWithDefaults(&postMessageAckEventToFE98); }},
        {"postMessageAckEventTo8F0D", [] { callWithDefaults(&postMessageAckEventTo8F0D); }},
        {"postMessageStatusEventToFE98", [] { callWithDefaults(&postMessageStatusEventToFE98); }},
        {"postMessageStatusEventTo8F0D", [] { callWithDefaults(&postMessageStatusEventTo8F0D); }},
        {"postSendReceiptRequestEvent", [] { callWithDefaults(&postSendReceiptRequestEvent); }},
        {"postMessageReceiptEvent", [] { callWithDefaults(&postMessageReceiptEvent); }},
        {"postSessionStateChangedEvent", [] { callWithDefaults(&postSessionStateChangedEvent); }},
        {"postSessionSequenceEvent", [] { callWithDefaults(&postSessionSequenceEvent); }},
        {"postLatestContactsEvent", [] { callWithDefaults(&postLatestContactsEvent); }},
        {"postLatestContactsEventTo8F0D", [] { callWithDefaults(&postLatestContactsEventTo8F0D); }},
        {"sendJidListEvent", [] { callWithDefaults(&sendJidListEvent); }},
        {"postJidListEvent", [] { callWithDefaults(&postJidListEvent); }},
        {"postJidListPairEvent", [] { callWithDefaults(&postJidListPairEvent); }},
        {"sendAutoReplyEvent", [] { callWithDefaults(&sendAutoReplyEvent); }},
        {"postAutoReplyEvent", [] { callWithDefaults(&postAutoReplyEvent); }},
        {"sendIncomingMessageJidEvent", [] { callWithDefaults(&sendIncomingMessageJidEvent); }},
        {"postSessionTextEvent", [] { callWithDefaults(&postSessionTextEvent); }},
        {"postRoomMembersRequestEvent", [] { callWithDefaults(&postRoomMembersRequestEvent); }},
        {"postRoomInfoChangedEvent", [] { callWithDefaults(&postRoomInfoChangedEvent); }},
        {"sendRoomRemovedEvent", [] { callWithDefaults(&sendRoomRemovedEvent); }},
        {"sendRoomClearedEvent", [] { callWithDefaults(&sendRoomClearedEvent); }},
        {"sendRoomRemovedFromListEvent", [] { callWithDefaults(&sendRoomRemovedFromListEvent); }},
        {"sendRoomClosedEvent", [] { callWithDefaults(&sendRoomClosedEvent); }},
        {"sendRoomDataEvents", [] { callWithDefaults(&sendRoomDataEvents); }},
        {"sendRoomSubjectEvent", [] { callWithDefaults(&sendRoomSubjectEvent); }},
        {"sendRoomSubjectEventToSelf", [] { callWithDefaults(&sendRoomSubjectEventToSelf); }},
        {"postRoomMemberUpdatedEvent", [] { callWithDefaults(&postRoomMemberUpdatedEvent); }},
        {"postRoomMembersLoadedEvent", [] { callWithDefaults(&postRoomMembersLoadedEvent); }},
        {"postRoomMembersResultEvent", [] { callWithDefaults(&postRoomMembersResultEvent); }},
        {"sendRoomMemberListChangedEvent", [] { callWithDefaults(&sendRoomMemberListChangedEvent); }},
        {"postGetRoomMembersRequestEvent", [] { callWithDefaults(&postGetRoomMembersRequestEvent); }},
        {"postRoomListRequestEvent", [] { callWithDefaults(&postRoomListRequestEvent); }},
        {"sendMucNoticeEvent", [] { callWithDefaults(&sendMucNoticeEvent); }},
        {"sendRoomJidEvent4516", [] { callWithDefaults(&sendRoomJidEvent4516); }},
        {"sendRoomInviteEvent4158", [] { callWithDefaults(&sendRoomInviteEvent4158); }},
        {"sendMucExtensionListEvent", [] { callWithDefaults(&sendMucExtensionListEvent); }},
        {"postMucExtensionEvent", [] { callWithDefaults(&postMucExtensionEvent); }},
        {"sendInviteToGroupFailedEvent", [] { callWithDefaults(&sendInviteToGroupFailedEvent); }},
        {"postRoomNoticeEvent", [] { callWithDefaults(&postRoomNoticeEvent); }},
        {"postRoomMemberChangedEvent", [] { callWithDefaults(&postRoomMemberChangedEvent); }},
        {"postRoomMessageSettingEvent", [] { callWithDefaults(&postRoomMessageSettingEvent); }},
        {"sendRoomMessageSettingEvent", [] { callWithDefaults(&sendRoomMessageSettingEvent); }},
        {"sendChangeMucClassifyEvent", [] { callWithDefaults(&sendChangeMucClassifyEvent); }},
        {"postMucClassifyChangedEvent", [] { callWithDefaults(&postMucClassifyChangedEvent); }},
        {"postSaveLocalMucEvent", [] { callWithDefaults(&postSaveLocalMucEvent); }},
        {"postRoomEvent4614", [] { callWithDefaults(&postRoomEvent4614); }},
        {"sendRoomHeadImageEvents", [] { callWithDefaults(&sendRoomHeadImageEvents); }},
        {"postRoomNoticeContentEvent", [] { callWithDefaults(&postRoomNoticeContentEvent); }},
        {"postRoomEvent4799", [] { callWithDefaults(&postRoomEvent4799); }},
        {"postRoomEvent4835", [] { callWithDefaults(&postRoomEvent4835); }},
        {"postRoomEvent4827", [] { callWithDefaults(&postRoomEvent4827); }},
        {"postEvent4299", [] { callWithDefaults(&postEvent4299); }},
        {"postEvent4449", [] { callWithDefaults(&postEvent4449); }},
        {"sendEvent4450", [] { callWithDefaults(&sendEvent4450); }},
        {"postDingMsgSessionsEvent", [] { callWithDefaults(&postDingMsgSessionsEvent); }},
        {"postDingReplyEvent", [] { callWithDefaults(&postDingReplyEvent); }},
        {"postDingConfirmEvent", [] { callWithDefaults(&postDingConfirmEvent); }},
        {"postDingSessionStateEvent", [] { callWithDefaults(&postDingSessionStateEvent); }},
        {"postDingReadSequenceEvent", [] { callWithDefaults(&postDingReadSequenceEvent); }},
        {"postDingChangedEvent", [] { callWithDefaults(&postDingChangedEvent); }},
        {"postDingSessionsEvent", [] { callWithDefaults(&postDingSessionsEvent); }},
        {"postDingAudioDownloadedEvent", [] { callWithDefaults(&postDingAudioDownloadedEvent); }},
        {"postAcceptOnlineFileEvent", [] { callWithDefaults(&postAcceptOnlineFileEvent); }},
        {"sendRemoveOnlineFileEvent", [] { callWithDefaults(&sendRemoveOnlineFileEvent); }},
        {"postOnlineFileRemovedEvent", [] { callWithDefaults(&postOnlineFileRemovedEvent); }},
        {"sendOnlineFileSentEvent", [] { callWithDefaults(&sendOnlineFileSentEvent); }},
        {"postOnlineFileSentEvent", [] { callWithDefaults(&postOnlineFileSentEvent); }},
        {"sendOnlineFileEvent4379", [] { callWithDefaults(&sendOnlineFileEvent4379); }},
        {"postOnlineFileEvent4151", [] { callWithDefaults(&postOnlineFileEvent4151); }},
        {"postOnlineFileEvent4155", [] { callWithDefaults(&postOnlineFileEvent4155); }},
        {"postOnlineFileInviteEvent", [] { callWithDefaults(&postOnlineFileInviteEvent); }},
        {"postFileErrorEvent", [] { callWithDefaults(&postFileErrorEvent); }},
        {"postOnlineFileProgressEvent", [] { callWithDefaults(&postOnlineFileProgressEvent); }},
        {"postTransferProgressEventToFE98", [] { callWithDefaults(&postTransferProgressEventToFE98); }},
        {"postTransferProgressEventToD242", [] { callWithDefaults(&postTransferProgressEventToD242); }},
        {"postTransferProgressEventTo8F0D", [] { callWithDefaults(&postTransferProgressEventTo8F0D); }},
        {"postTransferFinishedEventToFE98", [] { callWithDefaults(&postTransferFinishedEventToFE98); }},
        {"postTransferFinishedEventToD242", [] { callWithDefaults(&postTransferFinishedEventToD242); }},
        {"postTransferFinishedEventTo8F0D", [] { callWithDefaults(&postTransferFinishedEventTo8F0D); }},
        {"postTransferResultEvent4296", [] { callWithDefaults(&postTransferResultEvent4296); }},
        {"postTransferResultEventTo8F0D", [] { callWithDefaults(&postTransferResultEventTo8F0D); }},
        {"postTransferResultEvent4297", [] { callWithDefaults(&postTransferResultEvent4297); }},
        {"postTransferResultEvent4298", [] { callWithDefaults(&postTransferResultEvent4298); }},
        {"sendOfflineFileSendingEventToFE98", [] { callWithDefaults(&sendOfflineFileSendingEventToFE98); }},
        {"sendOfflineFileSendingEventTo8F0D", [] { callWithDefaults(&sendOfflineFileSendingEventTo8F0D); }},
        {"postTransferEvent4775", [] { callWithDefaults(&postTransferEvent4775); }},
        {"sendMediaDownloadFinishedEventToFE98", [] { callWithDefaults(&sendMediaDownloadFinishedEventToFE98); }},
        {"sendMediaDownloadFinishedEventTo8F0D", [] { callWithDefaults(&sendMediaDownloadFinishedEventTo8F0D); }},
        {"sendNetworkStateEvent", [] { callWithDefaults(&sendNetworkStateEvent); }},
        {"queryFriendData", [] { callWithDefaults(&queryFriendData); }},
        {"queryMyInfo", [] { callWithDefaults(&queryMyInfo); }},
        {"queryJidFlag4337Event", [] { callWithDefaults(&queryJidFlag4337Event); }},
        {"queryFlag4338Event", [] { callWithDefaults(&queryFlag4338Event); }},
        {"queryFileTransferData", [] { callWithDefaults(&queryFileTransferData); }},
        {"queryFlag4161Event", [] { callWithDefaults(&queryFlag4161Event); }},
        {"querySessionStateEvent", [] { callWithDefaults(&querySessionStateEvent); }},
        {"queryAutoReplyStateEvent", [] { callWithDefaults(&queryAutoReplyStateEvent); }},
        {"queryText4257Event", [] { callWithDefaults(&queryText4257Event); }},
        {"queryText4272Event", [] { callWithDefaults(&queryText4272Event); }},
        {"queryFlag4273Event", [] { callWithDefaults(&queryFlag4273Event); }},
        {"queryValue4412Event", [] { callWithDefaults(&queryValue4412Event); }},
        {"queryFlag4460Event", [] { callWithDefaults(&queryFlag4460Event); }},
        {"queryTransfer4230Event", [] { callWithDefaults(&queryTransfer4230Event); }},
        {"queryFlag4191Event", [] { callWithDefaults(&queryFlag4191Event); }},
    };
    return calls;
}

// One reported send, held by value so that it can be checked after the sender has returned.
struct Observed
{
    int msgId;
    // True when the route's delivery is EventSender::Posted, false for any other delivery.
    bool posted;
    // Kept in route order; the first one selects the catalogue entry during the check.
    QStringList receivers;
    QString layout;
};
// Global because observe is a plain function and has no object in which to keep its results.
QList<Observed> g_observed;

void observe(const EventSender::Route &route, const QString &layout)
{
    // The values fill Observed in the order its fields are declared, so reordering the struct
    // means reordering this list as well. Nothing is verified here: a failing QVERIFY only returns
    // from the function it stands in, so the checks wait until the test function itself can stop.
    g_observed.append({route.msgId, route.delivery == EventSender::Posted, route.receivers, layout});
}

} // namespace

void TestEventCatalogue::initTestCase()
{
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
}

void TestEventCatalogue::layoutsAreValid()
{
    for (const EventCatalogue::Entry &entry : EventCatalogue::entries()) {
        // The id serves as the failure message, since the layout string alone would not tell which
        // entry is malformed. The first failure ends the test, so later entries are then left
        // unchecked.
        QVERIFY2(PayloadLayout::isValid(entry.layout), qPrintable(QString::number(entry.msgId)));
        // The answer has to follow the same layout grammar as the request.
        QVERIFY2(PayloadLayout::isValid(entry.answer), qPrintable(QString::number(entry.msgId)));
    }
}

void TestEventCatalogue::incomingTableReadsTheCatalogue()
{
    // Collects the ids the catalogue marks as going to the plug-in, which should be just the ids
    // that the incoming table handles.
    QList<int> catalogued;
    for (const EventCatalogue::Entry &entry : EventCatalogue::entries()) {
        if (entry.direction == EventCatalogue::ToPlugin)
            catalogued << entry.msgId;
    }
    // The comparison below is by position, so IncomingEventTable::ids() has to be in ascending
    // order. Entries listed as 30, 10, 20 become 10, 20, 30 here. An id missing on either side, or
    // repeated on one side only, makes the lists differ.
    std::sort(catalogued.begin(), catalogued.end());
    QCOMPARE(IncomingEventTable::ids(), catalogued);
    for (int msgId : IncomingEventTable::ids()) {
        const EventCatalogue::Entry *entry = EventCatalogue::incoming(msgId);
        // A failed check returns from the test, so the pointer is not dereferenced below when the
        // lookup finds nothing.
        QVERIFY(entry);
        QCOMPARE(IncomingEventTable::layout(msgId), entry->layout);
    }
}

// Works in two phases: first run the calls and record them, then judge the records. Keeping them
// apart means the observer is already off when the first check can end the test function inside
// the judging loop.
void TestEventCatalogue::sendersWriteTheCatalogue()
{
    RecordingReceiver receiver;
    // Installed before the first sender runs, and in scope until the function ends, so it still
    // exists when the posted events are delivered.
    receiver.install();
    // The list outlives a single run of this test, so records from an earlier run must not mix
    // with the new ones.
    g_observed.clear();
    EventSender::setLayoutObserver(&observe);
    for (const auto &call : senderCalls())
        call.second();
    // The head-image refresh of an existing file (event 4638).
    const QString head = m_dir.filePath(QStringLiteral("head.png"));
    QFile file(head);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("png");
    // Closing flushes the three bytes, so the sender finds a complete, non-empty file on disk.
    file.close();
    // The table above already calls this function with default values, which name no existing
    // file; this second call supplies a real path to reach the refresh case.
    sendRoomHeadImageEvents(QStringLiteral("room@x"), head, 0, QString());
    // Removed before delivery, so anything sent by a handler while posted events are processed is
    // not recorded as the work of the senders under test.
    EventSender::setLayoutObserver(nullptr);
    PostedEvents::deliver();

    // Ids whose records passed the checks below; the closing loop uses them to find catalogue
    // entries that no call reached.
    QSet<int> seen;
    // qAsConst makes the loop use const iterators, which keeps the implicitly shared list from
    // detaching.
    for (const Observed &o : qAsConst(g_observed)) {
        // The lookup takes the first receiver as well as the id, so entries with the same id can
        // be told apart by where they go. With no receivers, value(0) yields an empty string where
        // at(0) would assert or read out of range.
        const EventCatalogue::Entry *entry = EventCatalogue::sentTo(o.msgId, o.receivers.value(0));
        QVERIFY2(entry, qPrintable(QStringLiteral("%1 not in the catalogue").arg(o.msgId)));
        // A plain comparison with its own message, because QCOMPARE would show the two layouts
        // without the id. The two layouts go into one arg call, which replaces %2 and %3 in a
        // single pass, so a percent sign inside the first layout cannot be taken for a
        // placeholder. For id 4638 with layouts a and b the text reads: 4638 writes "a", the
        // catalogue says "b".
        QVERIFY2(o.layout == entry->layout,
                 qPrintable(QStringLiteral("%1 writes \"%2\", the catalogue says \"%3\"").arg(o.msgId).arg(o.layout, entry->layout)));
        // Only the layout is compared for these records. They skip the receiver and delivery
        // checks, and their ids are not added to seen.
        if (entry->direction == EventCatalogue::ToPlugin)
            continue; // the plug-in addressing itself
        // Tests one direction only: a receiver used must be listed, but a listed receiver need not
        // be used by this particular sender. If the entry lists A and B, sending to A alone
        // passes, while sending to A and C fails on C.
        for (const QString &to : o.receivers)
            QVERIFY2(entry->receivers.contains(to), qPrintable(QStringLiteral("%1 to %2").arg(o.msgId).arg(to)));
        // The way of delivery is part of the contract too: a sender switched between posting and
        // any other delivery fails here even if its layout is unchanged.
        QCOMPARE(o.posted, entry->posted);
        seen.insert(o.msgId);
    }
    // The reverse check: the loop above shows that what was sent is catalogued, this one that what
    // is catalogued was sent. It goes by id alone, so where several outgoing entries share an id,
    // one checked record satisfies them all.
    for (const EventCatalogue::Entry &entry : EventCatalogue::entries()) {
        if (entry.direction == EventCatalogue::FromPlugin)
            QVERIFY2(seen.contains(entry.msgId), qPrintable(QStringLiteral("no sender of %1 ran").arg(entry.msgId)));
    }
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestEventCatalogue)
#include "tst_eventcatalogue.moc"
