// Group system notices (codes "101" to "109"): their display texts, and what
// they change in the rooms before they are handed on or discarded.

#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "chat/MUParlix.h"
#include "core/MucMemberInfo.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "core/ClientTexts.h"
#include "core/MessageData.h"
#include "core/MucNoticeData.h"

#include <QMap>

namespace {

// Invitee results.
constexpr int kInviteAdded = 1;
// Counts as a failure in the notice text; the inviter's client also collects these invitees for
// the list it posts with the flag false.
constexpr int kInviteNotAdded = 0;
// Kept apart from the failures: the name stays out of the notice text, and the invitee goes to the
// list posted with the flag true.
constexpr int kInviteRefused = -3;
// More failure entries than this end the list of names with "...".
constexpr int kMaxListedFailures = 6;

const QString kNameSeparator = QStringLiteral("、");
const QString kNoticeTitleColor = QStringLiteral("#505050");

const QString kCodeInvite = QStringLiteral("101");
const QString kCodeQuit = QStringLiteral("102");
const QString kCodeDismiss = QStringLiteral("103");
const QString kCodeSubject = QStringLiteral("104");
const QString kCodeManager = QStringLiteral("105");
const QString kCodeBarCodeJoin = QStringLiteral("106");
const QString kCodeBarCodeSetting = QStringLiteral("107");
const QString kCodeJoinValidateSetting = QStringLiteral("108");
const QString kCodeWaterMarkSetting = QStringLiteral("109");

// The acting user of a notice: "you" for the user, else the administrator.
QString settingOperator(const MessageData &message)
{
    return message.getFromJid() == CommonFun::getMyJid() ? ClientTexts::tr("you") : ClientTexts::tr("administrator");
}

// The failure names of an invitation (status neither added nor refused),
// keyed as the server keys them, as one quoted text; empty when none.
QString failureText(const QList<MucInviteItem> &invitees)
{
    // The map merges invitees with the same key, the last name winning, and yields the names in
    // key order, not in the order of the invitation.
    QMap<QString, QString> failures;
    for (const MucInviteItem &item : invitees) {
        // Any status except 1 and -3 is a failure here: of the statuses 1, 0, -3 and 5, the names
        // with 0 and 5 are listed.
        if (item.getStatus() != kInviteAdded && item.getStatus() != kInviteRefused)
            failures.insert(item.getExtraText() + item.getAccountNo() + QStringLiteral("@im"), item.getName());
    }
    if (failures.isEmpty())
        return QString();
    QString text = QLatin1Char('"') + failures.values().join(kNameSeparator);
    // Counts map entries, not invitees: seven failed invitees of whom two share a key make six
    // entries, so no dots follow.
    if (failures.size() > kMaxListedFailures)
        text += QStringLiteral("...");
    return text + QLatin1Char('"');
}

// Unlike the failure names, these keep the order of the invitation, and equal names are not
// merged.
QStringList addedNames(const QList<MucInviteItem> &invitees)
{
    QStringList names;
    for (const MucInviteItem &item : invitees) {
        if (item.getStatus() == kInviteAdded)
            names << item.getName();
    }
    return names;
}

// The invitation sentence of who (the inviter's words) for the names or, when
// nobody was added, for the failures.
QString invitationSentence(const QString &who, const QStringList &names, const QList<MucInviteItem> &invitees,
                           bool inner)
{
    // One added name is enough to leave the failures unmentioned: with Ann at status 1 and Bob at
    // 0, the sentence names Ann alone.
    if (!names.isEmpty())
        return who + names.join(kNameSeparator) + ClientTexts::tr("intomuc") + (inner ? QString() : ClientTexts::tr("joinOutsideMuc"));
    const QString failures = failureText(invitees);
    if (!failures.isEmpty())
        return who + failures + ClientTexts::tr("intomuc") + ClientTexts::tr("fail");
    // Reached when nobody was added and every other invitee refused, or when there were no
    // invitees; the notice text is then empty.
    return QString();
}

MucMemberInfo memberInfoOf(const MucInviteItem &item)
{
    MucMemberInfo info;
    info.setJid(CommonFun::toFullJid(item.getId()));
    info.setName(item.getName());
    info.setAccountNo(item.getAccountNo());
    info.setPhoto(item.getPhoto());
    // The invitation status travels as text in the code field. The one caller passes added
    // invitees, so the value is "1" there.
    info.setCode(QString::number(item.getStatus()));
    info.setExtraText(item.getExtraText());
    return info;
}

} // namespace

// --- Notice texts ---

QString ChatDataMgr::inviteNoticeText(const MessageData &message)
{
    const MucNoticeData notice = message.getMucNotice();
    const QString myUserId = CommonFun::getMyUserId();
    const QList<MucInviteItem> invitees = notice.getInvitees();
    const bool inner = notice.getIsInnerMuc();
    if (message.getFromJid() == CommonFun::getMyJid())
        return invitationSentence(ClientTexts::tr("youinvite"), addedNames(invitees), invitees, inner);
    const QString nick = message.getSenderNickName();
    // A sole invitee who is the user gets a sentence of its own, chosen by the id alone; the
    // status is not looked at.
    if (invitees.size() == 1 && invitees.first().getId() == myUserId)
        return nick + ClientTexts::tr("inviteyouinmuc") + (inner ? QString() : ClientTexts::tr("joinOutsideMuc"));

    // Works on a copy so that the user's entry can be taken out and named first as "you". Invitees
    // Ann, user and Bob, all added, give the names you, Ann, Bob.
    QList<MucInviteItem> others = invitees;
    QStringList names;
    for (int i = 0; i < others.size(); ++i) {
        if (others.at(i).getId() == myUserId) {
            // Without the removal addedNames would list the user a second time under the plain
            // name. The loop stops here because the indexes have shifted.
            others.removeAt(i);
            names << ClientTexts::tr("you");
            break;
        }
    }
    names << addedNames(others);
    return invitationSentence(nick + ClientTexts::tr("invite"), names, others, inner);
}

QString ChatDataMgr::quitNoticeText(const MessageData &message)
{
    const MucNoticeData notice = message.getMucNotice();
    const QString from = message.getFromJid();
    const QString nick = message.getSenderNickName();
    const QString myJid = CommonFun::getMyJid();
    // The order of the cases matters: first the user as the one who is gone, then a member who
    // left alone, then removals. Without a nickname there is nobody to name as the remover, so the
    // user's own case reads as a plain exit.
    if (notice.getQuitId() == CommonFun::getMyUserId()) {
        if (from == myJid || nick.isEmpty())
            return ClientTexts::tr("youhadexitmuc");
        return ClientTexts::tr("youhas") + nick + ClientTexts::tr("moveoutmuc");
    }
    if (CommonFun::getUserIdFromJid(from) == notice.getQuitId())
        return nick + ClientTexts::tr("exitmuc");
    // The acting user is not the one who is gone, but has no nickname to show, so the text falls
    // back to a plain exit of the member. This test comes before the one for the user's own
    // removals.
    if (nick.isEmpty())
        return notice.getQuitNick() + ClientTexts::tr("exitmuc");
    if (from == myJid)
        return ClientTexts::tr("youwill") + notice.getQuitNick() + ClientTexts::tr("moveoutmuc");
    return nick + ClientTexts::tr("operate") + notice.getQuitNick() + ClientTexts::tr("moveoutmuc");
}

QString ChatDataMgr::dismissNoticeText(const MessageData &message)
{
    if (message.getFromJid() == CommonFun::getMyJid())
        return ClientTexts::tr("youdismissmuc");
    return message.getSenderNickName() + ClientTexts::tr("hasDismissedMuc");
}

QString ChatDataMgr::subjectNoticeText(const MessageData &message)
{
    // Three forms: changed by the user, by a named member, or, when the nickname is empty, a
    // sentence that names nobody.
    const QString subject = message.getMucNotice().getSubject();
    if (message.getFromJid() == CommonFun::getMyJid())
        return ClientTexts::tr("youchangmuctopic") + subject;
    if (!message.getSenderNickName().isEmpty())
        return message.getSenderNickName() + ClientTexts::tr("changmuctopic") + subject;
    return ClientTexts::tr("muctopicchanged") + subject;
}

QString ChatDataMgr::managerNoticeText(const MessageData &message)
{
    const MucNoticeData notice = message.getMucNotice();
    const QString myJid = CommonFun::getMyJid();
    if (message.getFromJid() == myJid)
        return ClientTexts::tr("youmoveadminto") + notice.getTrNick();
    // The notice carries a bare user id for the new administrator, so it is expanded to a full jid
    // before it is compared with the user's own.
    if (CommonFun::toFullJid(notice.getTrId()) == myJid)
        return message.getSenderNickName() + ClientTexts::tr("moveadmintoyou");
    return message.getSenderNickName() + ClientTexts::tr("moveadminto") + notice.getTrNick();
}

QString ChatDataMgr::barCodeJoinNoticeText(const MessageData &message)
{
    const MucNoticeData notice = message.getMucNotice();
    // The joiner is recognised by jid and the sharer by user id, because the notice gives the two
    // in different forms.
    const QString joiner = message.getFromJid() == CommonFun::getMyJid() ? ClientTexts::tr("you") : message.getSenderNickName();
    const QString sharer = notice.getShareId() == CommonFun::getMyUserId() ? ClientTexts::tr("you") : notice.getShareNick();
    // The sharer is filled into the translated text before the joiner's name is put in front, so a
    // nickname that contains "%1" is left as it is.
    return joiner + ClientTexts::tr("scanMucBarCodeJoin").arg(sharer);
}

QString ChatDataMgr::barCodeSettingNoticeText(const MessageData &message)
{
    return settingOperator(message)
           + (message.getMucNotice().getIsOpenBarCode() ? ClientTexts::tr("openMucBarCodeJoinType") : ClientTexts::tr("closeMucBarCodeJoinType"));
}

QString ChatDataMgr::joinValidateSettingNoticeText(const MessageData &message)
{
    return settingOperator(message)
           + (message.getMucNotice().getIsOpenJoinValidate() ? ClientTexts::tr("openMucJoinValidateType")
                                                              : ClientTexts::tr("closeMucJoinValidateType"));
}

QString ChatDataMgr::waterMarkSettingNoticeText(const MessageData &message)
{
    return settingOperator(message)
           + (message.getMucNotice().getIsOpenWaterMark() ? ClientTexts::tr("openWaterMark") : ClientTexts::tr("closeWaterMark"));
}

QString ChatDataMgr::mucNoticeText(const MessageData &message)
{
    using Builder = QString (*)(const MessageData &);
    // Built once, on the first call. The builders must be static members to fit the plain function
    // pointer type, and a new notice code needs an entry here to get a text.
    static const QMap<QString, Builder> builders = {
        {kCodeInvite, &ChatDataMgr::inviteNoticeText},
        {kCodeQuit, &ChatDataMgr::quitNoticeText},
        {kCodeDismiss, &ChatDataMgr::dismissNoticeText},
        {kCodeSubject, &ChatDataMgr::subjectNoticeText},
        {kCodeManager, &ChatDataMgr::managerNoticeText},
        {kCodeBarCodeJoin, &ChatDataMgr::barCodeJoinNoticeText},
        {kCodeBarCodeSetting, &ChatDataMgr::barCodeSettingNoticeText},
        {kCodeJoinValidateSetting, &ChatDataMgr::joinValidateSettingNoticeText},
        {kCodeWaterMarkSetting, &ChatDataMgr::waterMarkSettingNoticeText},
    };
    // A code without an entry yields the null pointer, and the text is then empty rather than an
    // error.
    const Builder builder = builders.value(message.getMucNotice().getCode(), nullptr);
    return builder ? builder(message) : QString();
}

// --- The notice handling ---

void ChatDataMgr::MucExtensionMsgHandle(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::MucExtensionMsgHandle(). roomJid=" << message.getRoomJid() << "\n";
    const QString room = message.getPeerJid();
    const QString myJid = CommonFun::getMyJid();
    const QString myUserId = CommonFun::getMyUserId();
    const MucNoticeData notice = message.getMucNotice();
    const QString code = notice.getCode();
    const QString from = message.getFromJid();
    const QString nick = message.getSenderNickName();
    const QString text = mucNoticeText(message);

    // The body is the notice as one escaped whole; the summary stays plain.
    message.setBody((QStringLiteral("::") + message.getTime() + QLatin1Char(' ') + text + QStringLiteral("::"))
                        .toHtmlEscaped());
    // Colour, body and summary are set before the save call, so that call receives the finished
    // notice. The branches below may still discard the message afterwards.
    message.setTitleColor(kNoticeTitleColor);
    message.setSummary(text);
    saveReceivedMessage(message);
    bool handOn = true;
    MUParlix *rooms = MUParlix::instance();

    // The short path for messages handled as offline ones. Only a quit of the user and a dismissal
    // reach the rooms here; a new subject, manager or setting is merely handed on, and no
    // invitation lists are built.
    if (message.getNoAutoReply()) {
        if (code == kCodeQuit) {
            const QString quitter = CommonFun::toFullJid(notice.getQuitId());
            // Removed by someone else: the room is told who did it, and the notice is discarded.
            // If the user left on their own, the room is told too, but on this path the notice is
            // still handed on.
            if (quitter == myJid && from != myJid) {
                rooms->notifyRoomMemberIsKicked(room, quitter, from, nick);
                handOn = false;
                discardMessage(message);
            } else if (quitter == myJid) {
                rooms->notifyRoomFriendLeaved(room, quitter);
            }
        } else if (code == kCodeDismiss) {
            discardMessage(message);
            rooms->notifyRoomDestroy(room);
            handOn = false;
        }
        if (handOn)
            notifyMsgReceived(message);
        LOG_DEBUG << "exit fun ChatDataMgr::MucExtensionMsgHandle(),离线时消息处理. roomJid=" << message.getRoomJid()
                  << "\n";
        return;
    }

    QStringList notAdded;
    QStringList refused;
    // Keyed by full jid, so an invitee listed twice is reported once, and members are reported in
    // jid order.
    QMap<QString, MucMemberInfo> mapSuccessFrd;
    bool meInvited = false;
    // A join by bar code shares the invitee loop below but fills neither of the two failure lists.
    const bool withLists = code == kCodeInvite;
    if (code == kCodeInvite || code == kCodeBarCodeJoin) {
        // An invitation may carry the room's name; an empty one leaves the known name alone.
        if (code == kCodeInvite && !notice.getSubject().isEmpty())
            rooms->notifyRoomNameChanged(room, notice.getSubject(), from);
        for (const MucInviteItem &item : notice.getInvitees()) {
            const QString jid = CommonFun::toFullJid(item.getId());
            if (withLists && item.getStatus() == kInviteNotAdded)
                notAdded << jid;
            else if (withLists && item.getStatus() == kInviteRefused)
                refused << jid;
            // Set whatever the status of the user's own entry is; it matters only for a room that
            // is not known yet.
            if (item.getId() == myUserId)
                meInvited = true;
            // With invitees A at 1, B at 0 and C at -3 in an invitation, A lands in this map, B in
            // notAdded and C in refused.
            if (item.getStatus() == kInviteAdded)
                mapSuccessFrd.insert(jid, memberInfoOf(item));
        }
        // The inviter's own client gets the added members as one result, or a failure event when
        // there are none, instead of one call per member.
        if (code == kCodeInvite && from == myJid) {
            if (!mapSuccessFrd.isEmpty()) {
                rooms->notifyInviteMembersResultReceived(room, notice.getSubject(), mapSuccessFrd,
                                                         notice.getIsInnerMuc());
            } else {
                sendInviteToGroupFailedEvent(room, ClientTexts::tr("inviteFriendToGroupFail"));
                LOG_DEBUG << "enter ChatDataMgr::MucExtensionMsgHandle-------mapSuccessFrd.size()=0" << "\n";
            }
        } else if (!rooms->isExistedRoom(room) && meInvited) {
            // The user has come into a room this client does not know. The events go out first and
            // the placeholder is added last; members are not reported one by one in this case.
            sendMucExtensionListEvent(room, {from, message.getTime(), nick});
            sendMucNoticeEvent(room);
            rooms->addRoomPlaceholder(room);
        } else {
            // The room is known, or the user is not among the invitees: each added member is
            // reported on its own, with the acting user as the source.
            for (auto it = mapSuccessFrd.constBegin(); it != mapSuccessFrd.constEnd(); ++it) {
                if (code == kCodeBarCodeJoin)
                    LOG_DEBUG << "ChatDataMgr::MucExtensionMsgHandle() strType =106 and strJid=" << it.key() << "\n";
                rooms->notifyRoomFriendAdd(room, it.key(), QStringList(), from, nick);
            }
        }
        // Without an added member nothing is handed on, although the notice has been through the
        // save call. The lists of an own invitation are still posted further down.
        if (mapSuccessFrd.isEmpty()) {
            LOG_DEBUG << "ChatDataMgr::MucExtensionMsgHandle(),infoMap.size() == 0" << "\n";
            handOn = false;
        }
    } else if (code == kCodeQuit) {
        if (!notice.getSubject().isEmpty())
            rooms->notifyRoomNameChanged(room, notice.getSubject(), from);
        const QString quitter = CommonFun::toFullJid(notice.getQuitId());
        // A differing, non-empty sender means a removal. If the user did it, the room hears a
        // plain leave; if another member did, it hears a kick with that member's jid and nickname.
        // An empty sender counts as leaving alone.
        if (quitter != from && !from.isEmpty()) {
            if (from == myJid)
                rooms->notifyRoomFriendLeaved(room, quitter);
            else
                rooms->notifyRoomMemberIsKicked(room, quitter, from, nick);
        } else {
            rooms->notifyRoomFriendLeaved(room, quitter);
        }
        // When the user is the one who is gone, the notice is discarded and its summary emptied.
        // The message is the caller's own object, so the caller sees the empty summary after the
        // return.
        if (quitter == myJid) {
            handOn = false;
            discardMessage(message);
            message.setSummary(QString());
        }
    } else if (code == kCodeDismiss) {
        // The message is discarded before the room is told of its end, and the caller gets it back
        // with an empty summary.
        discardMessage(message);
        message.setSummary(QString());
        rooms->notifyRoomDestroy(room);
        handOn = false;
    } else if (code == kCodeSubject) {
        rooms->notifyRoomNameChanged(room, notice.getSubject(), from);
    } else if (code == kCodeManager) {
        rooms->notifyRoomManagerChanged(room, CommonFun::toFullJid(notice.getTrId()));
    } else if (code == kCodeBarCodeSetting) {
        rooms->setRoomBarCodeJoin(room, from, notice.getIsOpenBarCode());
    } else if (code == kCodeJoinValidateSetting) {
        rooms->setRoomJoinValidate(room, from, notice.getIsOpenJoinValidate());
    } else if (code == kCodeWaterMarkSetting) {
        rooms->setRoomWaterMark(room, from, notice.getIsOpenWaterMark());
    }

    // A code that no branch above knows also arrives here with handOn still true, so it is handed
    // on with an empty text.
    if (handOn)
        notifyMsgReceived(message);
    // The lists follow the hand-over.
    if (code == kCodeInvite && from == myJid && (!notAdded.isEmpty() || !refused.isEmpty())) {
        // Runs even if the notice itself was not handed on, as when every invitee failed. Room and
        // lists are captured by value, so the callback does not depend on this call's locals.
        afterHandOvers(message, [room, notAdded, refused] {
            if (!notAdded.isEmpty())
                postMucExtensionEvent(room, notAdded, false);
            if (!refused.isEmpty())
                postMucExtensionEvent(room, refused, true);
        });
    }
    LOG_DEBUG << "exit fun ChatDataMgr::MucExtensionMsgHandle(),在线时消息处理. roomJid=" << message.getRoomJid()
              << "\n";
}
