/*
 * Composes the Chinese title and HTML content of virtual team notices, types 20 to 31, from the
 * fields of the service message. The wording depends on the type and, for some types, on how the
 * reader's company code compares with the codes in the message. Names enter the content through
 * shown(), which escapes them, and summaryText() turns such content back into plain text.
 * isNoticeType() is the strict test of the type; compose() itself only parses the number.
 */
#include "content/VirtualTeamNotice.h"

#include "common/CommonFun.h"
#include "content/PeerMarkup.h"
#include "core/ServiceBusinessData.h"

namespace {

const QString kApplyTitle = QStringLiteral("虚拟团队申请");
const QString kInviteTitle = QStringLiteral("虚拟团队邀请");
const QString kRefusedByPeerAdmin = QStringLiteral("的申请已经被该企业管理员拒绝。");

// A name from the body as it enters the content.
QString shown(const QString &name)
{
    return PeerMarkup::escapeText(name);
}

// The creator's name, with the code in parentheses when there is one.
QString creatorWithCode(const ServiceBusinessData &s)
{
    // With cr "A" and cec "7" this gives "A(7)"; without a code just "A".
    return s.cec.isEmpty() ? shown(s.cr) : shown(s.cr) + QLatin1Char('(') + shown(s.cec) + QLatin1Char(')');
}

// "您邀请<cn>的<nn>加入<vtn>" + ending.
QString youInvited(const ServiceBusinessData &s, const QString &ending)
{
    return QStringLiteral("您邀请") + shown(s.cn) + QStringLiteral("的") + shown(s.nn) + QStringLiteral("加入")
        + shown(s.vtn) + ending;
}

void buildActionLink(ServiceBusinessData &s)
{
    // With vti "7" and ccc "A1" both vti and hlink become "7^A1". The code is appended to vti
    // itself, so composing the same record twice would append it twice.
    s.vti += QLatin1Char('^') + s.ccc;
    s.hlink = s.vti;
}

} // namespace

bool VirtualTeamNotice::isNoticeType(const QString &type)
{
    bool isNumber = false;
    const int value = type.toInt(&isNumber, 10);
    // Comparing with the number written out again refuses other spellings of it: "020" and "+20"
    // both parse as 20 but are no notice type.
    return isNumber && value >= kFirstType && value <= kLastType && type == QString::number(value);
}

void VirtualTeamNotice::compose(ServiceBusinessData &s, const QString &myCompanyCode)
{
    // Text that is no number gives 0 and ends in the default branch, which leaves the record
    // untouched.
    const int type = s.type.toInt();
    const bool mineCreates = myCompanyCode == s.ccc;
    QString title;
    QString content;
    switch (type) {
    case 20:
        if (mineCreates) {
            title = kApplyTitle;
            content = creatorWithCode(s) + QStringLiteral("申请创建") + shown(s.vtn) + QStringLiteral("。");
        } else {
            title = kInviteTitle;
            content = shown(s.ccn) + QStringLiteral("的") + shown(s.cr) + QStringLiteral("邀请您企业的")
                + shown(s.nn) + QStringLiteral("加入") + shown(s.vtn) + QStringLiteral("。");
        }
        // Types 20 and 24 alone get a title and the action link.
        buildActionLink(s);
        break;
    case 21:
        content = mineCreates ? QStringLiteral("您创建") + shown(s.vtn) + QStringLiteral("的申请已经被本企业管理员拒绝。")
                              : youInvited(s, kRefusedByPeerAdmin);
        break;
    case 22:
        content = youInvited(s, kRefusedByPeerAdmin) + QStringLiteral("虚拟团队必须由2个企业以上组成，") + shown(s.vtn)
            + QStringLiteral("创建失败！");
        break;
    case 23:
        // Three readers are told apart, and cc must be tested first: a company other than cc reads
        // that its invitation was approved, company cc reads about its own creation when it is
        // also ccc, and otherwise about being invited.
        if (myCompanyCode != s.cc)
            content = youInvited(s, QStringLiteral("的申请已经被该企业管理员审核通过。"));
        else if (mineCreates)
            content = QStringLiteral("您创建") + shown(s.vtn) + QStringLiteral("的申请已经被本企业管理员审核通过。");
        else
            content = shown(s.ccn) + QStringLiteral("的") + shown(s.cr) + QStringLiteral("邀请您加入") + shown(s.vtn)
                + QStringLiteral("的申请已经被本企业管理员审核通过，快去通讯录-虚拟团队看看吧。");
        break;
    case 24:
        title = kInviteTitle;
        content = (mineCreates ? creatorWithCode(s) : shown(s.ccn) + QStringLiteral("的") + shown(s.cr))
            + QStringLiteral("邀请您加入") + shown(s.vtn);
        buildActionLink(s);
        break;
    case 25:
        // The invited person's company is named only to readers outside company ccc.
        content = QStringLiteral("您邀请") + (mineCreates ? QString() : shown(s.ccn) + QStringLiteral("的")) + shown(s.nn)
            + QStringLiteral("加入") + shown(s.vtn) + QStringLiteral("的申请已经被拒绝。");
        break;
    case 26:
        content = QStringLiteral("您已被移出") + shown(s.vtn);
        break;
    case 27:
        content = shown(s.cn) + QStringLiteral("的") + shown(s.nn) + QStringLiteral("退出了") + shown(s.vtn);
        break;
    case 28:
        content = shown(s.vtn) + QStringLiteral("已解散！");
        break;
    case 29:
        content = QStringLiteral("您已成功加入") + shown(s.vtn) + QStringLiteral("！");
        break;
    case 30:
        content = shown(s.nn) + QStringLiteral("同意加入") + shown(s.vtn) + QStringLiteral("。");
        break;
    case 31:
        content = shown(s.nn) + QStringLiteral("已将") + shown(s.vtn) + QStringLiteral("管理权限转移给您。");
        break;
    default:
        return;
    }
    // Assigned even when empty, so a title that came with the message is cleared for the types
    // that set none.
    s.title = title;
    s.content = content;
    s.fold = false;
}

QString VirtualTeamNotice::summaryText(const QString &content)
{
    // Works on a copy because the conversion is done in place.
    QString text = content;
    CommonFun::htmlToPlainText(text);
    return text;
}
