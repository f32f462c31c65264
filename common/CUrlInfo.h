/*
 * Turns four X-macro tables into static lookups for service addresses and a few other installation
 * values, so that a row is the one place here where a getter is paired with its key. The class
 * expands the tables into declarations, and code that includes this header can expand the same
 * rows again with an X of its own. The four private text functions have parameter lists that fit
 * the four kinds of row. For rows with a default, DefaultSource says how the last column is to be
 * taken, and serverBaseUrl supplies the part in front of a server path. Answers of the read-once
 * table are shared by the whole process.
 */
#ifndef PARLIX_CURLINFO_H
#define PARLIX_CURLINFO_H

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

// Keys without a built-in default: X(getter, key).
#define PARLIX_URL_PLAIN_KEYS(X) \
    X(getBindCloudBindUrl, "/bindCloud/bindUrl") \
    X(getBindCloudPanAccountUrl, "/bindCloud/panAccountUrl") \
    X(getBindCloudRelieveBindUrl, "/bindCloud/relieveBindUrl") \
    X(getCategroyQueryQueryUrl, "/CategroyQuery/queryUrl") \
    X(getCloudDowncloudfile, "/Cloud/downcloudfile") \
    X(getCloudQueryclouduser, "/Cloud/queryclouduser") \
    X(getCloudSavecloudfiletopan, "/Cloud/savecloudfiletopan") \
    X(getCloudSaveofflinefiletopan, "/Cloud/saveofflinefiletopan") \
    X(getCloudUploadpointurl, "/Cloud/uploadpointurl") \
    X(getCloudFileClearrecycle, "/CloudFile/clearrecycle") \
    X(getCloudFileCreatFolder, "/CloudFile/creatFolder") \
    X(getCloudFileDeleterecycle, "/CloudFile/deleterecycle") \
    X(getCloudFileDeleteurl, "/CloudFile/deleteurl") \
    X(getCloudFileDownloadurl, "/CloudFile/downloadurl") \
    X(getCloudFileQueryCategroy, "/CloudFile/queryCategroy") \
    X(getCloudFileQueryCloudFile, "/CloudFile/queryCloudFile") \
    X(getCloudFileQueryrecycle, "/CloudFile/queryrecycle") \
    X(getCloudFileQuerysizeurl, "/CloudFile/querysizeurl") \
    X(getCloudFileRenameFile, "/CloudFile/renameFile") \
    X(getCloudFileRenameFolder, "/CloudFile/renameFolder") \
    X(getCloudFileRestorerecycle, "/CloudFile/restorerecycle") \
    X(getCloudFileSearchUrl, "/CloudFile/searchUrl") \
    X(getCloudFileUploadurl, "/CloudFile/uploadurl") \
    X(getDynamicCancelpraise, "/dynamic/cancelpraise") \
    X(getDynamicClearnotice, "/dynamic/clearnotice") \
    X(getDynamicCommentdynamic, "/dynamic/commentdynamic") \
    X(getDynamicDeletecomment, "/dynamic/deletecomment") \
    X(getDynamicDeletedynamic, "/dynamic/deletedynamic") \
    X(getDynamicGetclasslist, "/dynamic/getclasslist") \
    X(getDynamicGetcommentcontent, "/dynamic/getcommentcontent") \
    X(getDynamicGetdynamic, "/dynamic/getdynamic") \
    X(getDynamicGetnoticecontent, "/dynamic/getnoticecontent") \
    X(getDynamicGettopicdynamic, "/dynamic/gettopicdynamic") \
    X(getDynamicGettopiclist, "/dynamic/gettopiclist") \
    X(getDynamicGettopiclistbyid, "/dynamic/gettopiclistbyid") \
    X(getDynamicLatesttopic, "/dynamic/latesttopic") \
    X(getDynamicPraisedynamic, "/dynamic/praisedynamic") \
    X(getDynamicPublishdynamic, "/dynamic/publishdynamic") \
    X(getDynamicSearchtopic, "/dynamic/searchtopic") \
    X(getDynamicShowbyid, "/dynamic/showbyid") \
    X(getDynamicUpdatecommentcount, "/dynamic/updatecommentcount") \
    X(getImFileDownloadPointUrl, "/ImFile/downloadPointUrl") \
    X(getInnerqueryTheurl, "/innerquery/theurl") \
    X(getLoguploadTheurl, "/logupload/theurl") \
    X(getModifypwdTheurl, "/modifypwd/theurl") \
    X(getNoticeAnnounceNotice, "/Notice/announceNotice") \
    X(getNoticeDeleteNotice, "/Notice/deleteNotice") \
    X(getNoticeEditNotice, "/Notice/editNotice") \
    X(getNoticeGetNotices, "/Notice/getNotices") \
    X(getPublicaccountGetpubaccdetailurl, "/publicaccount/getpubaccdetailurl") \
    X(getPublicaccountGetpubmsgdetailurl, "/publicaccount/getpubmsgdetailurl") \
    X(getPublicaccountGetpubmsgsummaryurl, "/publicaccount/getpubmsgsummaryurl") \
    X(getPublicaccountGetpubmsgurl, "/publicaccount/getpubmsgurl") \
    X(getPublicaccountSearchpubaccurl, "/publicaccount/searchpubaccurl") \
    X(getPublicaccountSearchsubedurl, "/publicaccount/searchsubedurl") \
    X(getQueryCloudFileQueryUrl, "/QueryCloudFile/queryUrl") \
    X(getQuestionreportTheurl, "/questionreport/theurl") \
    X(getRecoverFileUrl, "/RecoverFile/Url") \
    X(getRosterContactgroupurl, "/roster/contactgroupurl") \
    X(getRosterContactsurl, "/roster/contactsurl") \
    X(getRosterCreatecontactsurl, "/roster/createcontactsurl") \
    X(getRosterCreategroupurl, "/roster/creategroupurl") \
    X(getRosterFriendsrecommendurl, "/roster/friendsrecommendurl") \
    X(getRosterModifydescurl, "/roster/modifydescurl") \
    X(getRosterMovecontactsurl, "/roster/movecontactsurl") \
    X(getSearchCloudFileSearchUrl, "/SearchCloudFile/searchUrl") \
    X(getSearchFileRecoverStatusUrl, "/SearchFileRecoverStatus/Url") \
    X(getSearchfriendTheurl, "/searchfriend/theurl") \
    X(getSearchOrgFuzzysearchorgurl, "/searchOrg/fuzzysearchorgurl") \
    X(getSearchOrgLocateorgurl, "/searchOrg/locateorgurl") \
    X(getSearchOrgSearchorgurl, "/searchOrg/searchorgurl") \
    X(getSharefiledeleTheurl, "/sharefiledele/theurl") \
    X(getSharefiledownTheurl, "/sharefiledown/theurl") \
    X(getSharefileupTheurl, "/sharefileup/theurl") \
    X(getTagsConfirmurl, "/tags/confirmurl") \
    X(getTagsDeleteurl, "/tags/deleteurl") \
    X(getTagsLoadurl, "/tags/loadurl") \
    X(getTagsUpdateurl, "/tags/updateurl") \
    X(getTwoStageLoginTheurl, "/TwoStageLogin/theurl") \
    X(getUpgradeIp, "/upgrade/ip") \
    X(getVcardLoadurl, "/vcard/loadurl") \
    X(getVcardUpdateurl, "/vcard/updateurl")

// Keys whose value holds a place marker for the argument: X(getter, key).
#define PARLIX_URL_ARGUMENT_KEYS(X) \
    X(getRosterContactsbygroupidurl, "roster/contactsbygroupidurl/") \
    X(getRosterDeletecontactsurl, "roster/deletecontactsurl/") \
    X(getRosterDeletegroupurl, "roster/deletegroupurl/") \
    X(getRosterModifygroupurl, "roster/modifygroupurl/")

// Keys with a built-in default: X(getter, key, source, default path or value).
#define PARLIX_URL_DEFAULT_KEYS(X) \
    X(getAgentAddAgentQuickReply, "/agent/addAgentQuickReply", ImCenter, "/center/agent/addAgentQuickReply.do") \
    X(getAgentCommentAgentSession, "/agent/commentAgentSession", ImCenter, "/center/agent/commentAgentSession.do") \
    X(getAgentDeleteAgentQuickReply, "/agent/deleteAgentQuickReply", ImCenter, "/center/agent/deleteAgentQuickReply.do") \
    X(getAgentGetAgentQuickReplies, "/agent/getAgentQuickReplies", ImCenter, "/center/agent/getAgentQuickReplies.do") \
    X(getAgentGetChannelQuickReplies, "/agent/getChannelQuickReplies", ImCenter, "/center/agent/getChannelQuickReplies.do") \
    X(getAgentGetChannelSummaryTypeList, "/agent/getChannelSummaryTypeList", ImCenter, "/center/agent/getChannelSummaryTypeList.do") \
    X(getAgentReportSessionSummary, "/agent/reportSessionSummary", ImCenter, "/center/agent/reportSessionSummary.do") \
    X(getAgentUpdateAgentQuickReply, "/agent/updateAgentQuickReply", ImCenter, "/center/agent/updateAgentQuickReply.do") \
    X(getApplicationCenterList, "/ApplicationCenter/list", ImCenter, "/center/iapp/listApps.do") \
    X(getApplicationCenterMyApplicationUrl, "/ApplicationCenter/myApplicationUrl", ImCenter, "/center/iapp/myAppsByPC.do") \
    X(getApplicationCenterSub, "/ApplicationCenter/sub", ImCenter, "/center/iapp/subApp.do") \
    X(getApplicationCenterUnsub, "/ApplicationCenter/unsub", ImCenter, "/center/iapp/unsubApp.do") \
    X(getClientSettingSettingUrl, "/ClientSetting/settingUrl", ImCenter, "/center/clientsettings/getClientSettings.do") \
    X(getCloudFileAbortUploadMultiFileUrl, "/CloudFile/abortUploadMultiFileUrl", ImCenter, "/center/cloud/uploadMultipartAbort.do") \
    X(getCloudFileCompleteUploadMultiFileUrl, "/CloudFile/completeUploadMultiFileUrl", ImCenter, "/center/cloud/uploadMultipartComplete.do") \
    X(getCloudFileUpdateUploadMultiFileAuthUrl, "/CloudFile/updateUploadMultiFileAuthUrl", ImCenter, "/center/cloud/updateUploadMultipartAuth.do") \
    X(getCloudFileUploadMultiFileUrl, "/CloudFile/uploadMultiFileUrl", ImCenter, "/center/cloud/uploadMultipart.do") \
    X(getCloudVexorCloudVexorCallback, "/CloudVexor/cloudVexorCallback", ImCenter, "/center/cloud/reportVexorCallback.do") \
    X(getDynamicAddForumBlackList, "/dynamic/addForumBlackList", ImCenter, "/center/status/addBlackList.do") \
    X(getDynamicGetForumEssenseStatus, "/dynamic/getForumEssenseStatus", ImCenter, "/center/status/getEssenseStatus.do") \
    X(getDynamicGetHotStatus, "/dynamic/getHotStatus", ImCenter, "/center/status/getHotStatus.do") \
    X(getDynamicGetHotTopics, "/dynamic/getHotTopics", ImCenter, "/center/topic/getHotTopics.do") \
    X(getDynamicGetLatestStatusId, "/dynamic/getLatestStatusId", ImCenter, "/center/status/getSquareLatestStatusId.do") \
    X(getDynamicGetnoticecount, "/dynamic/getnoticecount", ImCenter, "/center/notice/getCount.do") \
    X(getDynamicGetSquareList, "/dynamic/getSquareList", ImCenter, "/center/status/getSquareStatus.do") \
    X(getDynamicHomeTimeline, "/dynamic/homeTimeline", ImCenter, "/center/user/getEmails.do") \
    X(getDynamicQueryForumAdmin, "/dynamic/queryForumAdmin", ImCenter, "/center/topic/queryAdmin.do") \
    X(getDynamicSetForumEssense, "/dynamic/setForumEssense", ImCenter, "/center/status/doEssense.do") \
    X(getDynamicSetForumTop, "/dynamic/setForumTop", ImCenter, "/center/status/top.do") \
    X(getFeaturelistTheurl, "/featurelist/theurl", ImCenter, "/center/cauth/listCAuth.do") \
    X(getImFileAbortUploadMultiFileUrl, "/ImFile/abortUploadMultiFileUrl", ImCenter, "/center/im/uploadMultipartAbort.do") \
    X(getImFileCompleteUploadMultiFileUrl, "/ImFile/completeUploadMultiFileUrl", ImCenter, "/center/im/uploadMultipartComplete.do") \
    X(getImFileQueryObjectIdUrl, "/ImFile/queryObjectIdUrl", ImCenter, "/center/im/getObjectId.do") \
    X(getImFileTransmitFileUrl, "/ImFile/transmitFileUrl", ImCenter, "/center/im/fileForward.do") \
    X(getImFileUpdateUploadMultiFileAuthUrl, "/ImFile/updateUploadMultiFileAuthUrl", ImCenter, "/center/im/updateUploadMultipartAuth.do") \
    X(getImFileUploadFileUrl, "/ImFile/uploadFileUrl", ImCenter, "/center/im/uploadFile.do") \
    X(getImFileUploadMultiFileUrl, "/ImFile/uploadMultiFileUrl", ImCenter, "/center/im/uploadMultipart.do") \
    X(getMucInfoGetRoomQrCode, "/mucInfo/getRoomQrCode", ImCenter, "/center/qr/getRoomQrCode.do") \
    X(getPassportCheckpassword, "/Passport/checkpassword", ImCenter, "/center/mobile/verifyPassword.do") \
    X(getPassportCompanyregister, "/Passport/companyregister", ImCenter, "/center/company/companyRegister.do") \
    X(getPassportCreatetask, "/Passport/createtask", ImCenter, "/center/task/create.do") \
    X(getPassportImpassportloginurl, "/Passport/impassportloginurl", ImCenter, "/center/handshake.do") \
    X(getPassportModifyphonenumer, "/Passport/modifyphonenumer", ImCenter, "/center/mobile/changeNumber.do") \
    X(getPassportPassportkeeperurl, "/Passport/passportkeeperurl", ImCenter, "/center/version.do") \
    X(getRemindermsgGetReminder, "/remindermsg/getReminder", ImCenter, "/center/reminder/getReminder.do") \
    X(getRosterAddOutsideFriendUrl, "/roster/addOutsideFriendUrl", ImCenter, "/center/friend/addFriendRequest.do") \
    X(getRosterBatchAddFriendUrl, "/roster/batchAddFriendUrl", ImCenter, "/center/roster//batchCreateRosterItem.do") \
    X(getRosterConfirmOutsideFriendUrl, "/roster/confirmOutsideFriendUrl", ImCenter, "/center/friend/confirmAddFriend.do") \
    X(getRosterCreateFriendGroupUrl, "/roster/createFriendGroupUrl", ImCenter, "/center/friend/createFriendGroup.do") \
    X(getRosterDeleteOutsideFriendUrl, "/roster/deleteOutsideFriendUrl", ImCenter, "/center/friend/removeFriend.do") \
    X(getRosterGetOutsideFriendListUrl, "/roster/getOutsideFriendListUrl", ImCenter, "/center/friend/getFriendList.do") \
    X(getRosterMoveFriendItemUrl, "/roster/moveFriendItemUrl", ImCenter, "/center/friend/moveFriendItem.do") \
    X(getRosterRemoveFriendGroupUrl, "/roster/removeFriendGroupUrl", ImCenter, "/center/friend/removeFriendGroup.do") \
    X(getRosterRenameFriendGroupUrl, "/roster/renameFriendGroupUrl", ImCenter, "/center/friend/renameFriendGroup.do") \
    X(getRosterSearchOutsideFriendUrl, "/roster/searchOutsideFriendUrl", ImCenter, "/center/friend/search.do") \
    X(getServicenumCancelServiceNumUrl, "/servicenum/cancelServiceNumUrl", ImCenter, "/center/iapp/unsubApp.do") \
    X(getServicenumGetServiceNoRecordUrl, "/servicenum/getServiceNoRecordUrl", ImCenter, "/center/isrvHis/pcMsg.do") \
    X(getServicenumGetServiceNumInfoListUrl, "/servicenum/getServiceNumInfoListUrl", ImCenter, "/center/isrv/getIsrvByCodes.do") \
    X(getServicenumGetServiceNumInfoUrl, "/servicenum/getServiceNumInfoUrl", ImCenter, "/center/isrv/getIsrvInfo.do") \
    X(getServicenumMyServiceNumUrl, "/servicenum/myServiceNumUrl", ImCenter, "/center/isrv/myIsrv.do") \
    X(getServicenumSearchServiceNumUrl, "/servicenum/searchServiceNumUrl", ImCenter, "/center/isrv/listIsrv.do") \
    X(getServicenumSubServiceNumUrl, "/servicenum/subServiceNumUrl", ImCenter, "/center/iapp/subApp.do") \
    X(getUpgradeTheurl, "/upgrade/theurl", ImCenter, "/center/clientVersion/check.do") \
    X(getVcardEmailurl, "/vcard/emailurl", ImCenter, "/center/user/getEmails.do") \
    X(getVcardGetPersonalSettingsUrl, "/vcard/getPersonalSettingsUrl", ImCenter, "/center/user/getPersonalSettings.do") \
    X(getVcardSetPersonalSettingsUrl, "/vcard/setPersonalSettingsUrl", ImCenter, "/center/user/setPersonalSettings.do") \
    X(getVexorCallbackUrl, "/vexor/vexorCallbackUrl", ImCenter, "/center/im/vexorCallback.do") \
    X(getVideoconfDeletevideoconf, "/videoconf/deletevideoconf", ImCenter, "/center/vc/deleteMyVideoRoom.do") \
    X(getVideoconfGetconfmemeber, "/videoconf/getconfmemeber", ImCenter, "/center/vc/getVideoRoomJoinedList.do") \
    X(getVideoconfGetmylist, "/videoconf/getmylist", ImCenter, "/center/vc/getMyVideoRoomList.do") \
    X(getVirtualTeamAddVirtualTeamGroupUrl, "/virtualTeam/addVirtualTeamGroupUrl", ImCenter, "/center/vt/addVirtualTeamGroup.do") \
    X(getVirtualTeamAddVirtualTeamMembersUrl, "/virtualTeam/addVirtualTeamMembersUrl", ImCenter, "/center/vt/batchAddVirtualTeamMember.do") \
    X(getVirtualTeamAuditingVirtualTeamUrl, "/virtualTeam/auditingVirtualTeamUrl", ImCenter, "/center/vt/auditVirtualTeam.do") \
    X(getVirtualTeamDeleteVirtualTeamGroupUrl, "/virtualTeam/deleteVirtualTeamGroupUrl", ImCenter, "/center/vt/deleteVirtualTeamGroup.do") \
    X(getVirtualTeamDeleteVirtualTeamMemberUrl, "/virtualTeam/deleteVirtualTeamMemberUrl", ImCenter, "/center/vt/deleteVirtualTeamMember.do") \
    X(getVirtualTeamDissolveVirtualTeamUrl, "/virtualTeam/dissolveVirtualTeamUrl", ImCenter, "/center/vt/dissolveVirtualTeam.do") \
    X(getVirtualTeamFuzzySearchVirtualTeamMemberUrl, "/virtualTeam/fuzzySearchVirtualTeamMemberUrl", ImCenter, "/center/vt/fuzzySearchVirtualTeamMember.do") \
    X(getVirtualTeamGetCreatVirtualTeamUrl, "/virtualTeam/getCreatVirtualTeamUrl", ImCenter, "/center/vt/createVirtualTeam.do") \
    X(getVirtualTeamGetMyVirtualTeamUrl, "/virtualTeam/getMyVirtualTeamUrl", ImCenter, "/center/vt/getAllVirtualTeam.do") \
    X(getVirtualTeamGetVirtualTeamCreatDetailUrl, "/virtualTeam/getVirtualTeamCreatDetailUrl", ImCenter, "/center/vt/auditVirtualTeamDetail.do") \
    X(getVirtualTeamGetVirtualTeamJoinDetailUrl, "/virtualTeam/getVirtualTeamJoinDetailUrl", ImCenter, "/center/vt/joinVirtualTeamStatus.do") \
    X(getVirtualTeamGetVirtualTeamStructureUrl, "/virtualTeam/getVirtualTeamStructureUrl", ImCenter, "/center/vt/getVirtualTeamGroup.do") \
    X(getVirtualTeamGrantVirtualTeamAuthorityUrl, "/virtualTeam/grantVirtualTeamAuthorityUrl", ImCenter, "/center/vt/grantVirtualTeamAuthority.do") \
    X(getVirtualTeamInviteVirtualTeamUrl, "/virtualTeam/inviteVirtualTeamUrl", ImCenter, "/center/vt/inviteVirtualTeam.do") \
    X(getVirtualTeamModifyVirtualTeamGroupUrl, "/virtualTeam/modifyVirtualTeamGroupUrl", ImCenter, "/center/vt/modifyVirtualTeamGroup.do") \
    X(getVirtualTeamModifyVirtualTeamNameUrl, "/virtualTeam/modifyVirtualTeamNameUrl", ImCenter, "/center/vt/modifyVirtualTeamInfo.do") \
    X(getVirtualTeamModifyVirtualTeamPersonalInfoUrl, "/virtualTeam/modifyVirtualTeamPersonalInfoUrl", ImCenter, "/center/vt/modifyVirtualTeamMemberInfo.do") \
    X(getVirtualTeamQuitVirtualTeamUrl, "/virtualTeam/quitVirtualTeamUrl", ImCenter, "/center/vt/quitVirtualTeam.do") \
    X(getVirtualTeamResponseJoinVirtualTeamRequestUrl, "/virtualTeam/responseJoinVirtualTeamRequestUrl", ImCenter, "/center/vt/confirmJoinVirtualTeam.do") \
    X(getVirtualTeamSearchVirtualTeamMemberUrl, "/virtualTeam/searchVirtualTeamMemberUrl", ImCenter, "/center/vt/searchMember.do") \
    X(getVirtualTeamTransferVirtualTeamMemberUrl, "/virtualTeam/transferVirtualTeamMemberUrl", ImCenter, "/center/vt/transferVirtualTeamMember.do") \
    X(getVoteCreateVote, "/vote/createVote", ImCenter, "/center/vote/createVote.do") \
    X(getVoteGetVoteInfo, "/vote/getVoteInfo", ImCenter, "/center/vote/getVoteInfo.do") \
    X(getVoteGetVotelist, "/vote/getVotelist", ImCenter, "/center/vote/getVotelistByDetail.do") \
    X(getVoteQueryVoteStatus, "/vote/queryVoteStatus", ImCenter, "/center/vote/queryVoteStatus.do") \
    X(getVoteRemoveVote, "/vote/removeVote", ImCenter, "/center/vote/removeVote.do") \
    X(getVoteSendVoteResult, "/vote/sendVoteResult", ImCenter, "/center/vote/sendVoteResult.do") \
    X(getWeatherupdateTheurl, "/weatherupdate/theurl", ImCenter, "/center/weather/getWeather.do") \
    X(getPassportImauthurl, "/Passport/imauthurl", ImCenterPlain, "/center/auth") \
    X(getApplicationCenterGetinfo, "/ApplicationCenter/getinfo", ImCenterSecond, "/center/iapp/getAppInfo.do") \
    X(getVoteQueryVoteUser, "/vote/queryVoteUser", ImCenterSecond, "/center/vote/queryVoteUser.do") \
    X(getEnterpriseEnterpriseBackgroundSingleUrl, "/enterprise/enterpriseBackgroundSingleUrl", EnterpriseSingleLogin, "/ids/login") \
    X(getPassportCheckmobileregister, "/Passport/checkmobileregister", Passport, "/ids/checkMobileRegister") \
    X(getPassportForgetpwdurl, "/Passport/forgetpwdurl", Passport, "/ids/toResetPwd") \
    X(getPassportInternalpassporturl, "/Passport/internalpassporturl", Passport, "/ids/login") \
    X(getPassportModifypwdurl, "/Passport/modifypwdurl", Passport, "/ids/toEditPwd") \
    X(getPassportModifyurl, "/Passport/modifyurl", Passport, "/ids/login") \
    X(getPassportPersonalregister, "/Passport/personalregister", Passport, "/ids/personalAccountRegister") \
    X(getPassportScanloginstateurl, "/Passport/scanloginstateurl", Passport, "/ids/qrLoginStateProbe") \
    X(getPassportScanloginurl, "/Passport/scanloginurl", Passport, "/ids/qrLoginUuidGenerate") \
    X(getPassportSendmobile, "/Passport/sendmobile", Passport, "/ids/sendMobileVerifyCode") \
    X(getPassportSuperticketurl, "/Passport/superticketurl", Passport, "/ids/superTicket") \
    X(getPassportResendsms, "/Passport/resendsms", PassportSecond, "/ids/sendSmsVerifyCode") \
    X(getPassportLoginurl, "/Passport/loginurl", SingleSignOn, "/ids/login") \
    X(getPassportNeedverifycodeurl, "/Passport/needverifycodeurl", SingleSignOn, "/ids/needVerifyCode") \
    X(getPassportPassportauthorize, "/Passport/passportauthorize", SingleSignOn, "/ids/oauth20/authorize") \
    X(getLoguploadMonitorCrash, "/logupload/monitorCrash", MonitorCollector, "/crashSDK.gif") \
    X(getLoguploadMonitorPerf, "/logupload/monitorPerf", MonitorCollector, "/perfSDK.gif") \
    X(getLoguploadMonitorSmapling, "/logupload/monitorSmapling", MonitorCollector, "/httpSampling.gif") \
    X(getLoguploadMotitorCustom, "/logupload/motitorCustom", MonitorCollector, "/customSDK.gif") \
    X(getAgentCustomerPlat, "/agent/customerPlat", CustomerServicePlatform, "/imcsp-web") \
    X(getEnterpriseEnterpriseBackgroundUrl, "/enterprise/enterpriseBackgroundUrl", EnterpriseAdmin, "/eadmin-web") \
    X(getPassportVerifycodeurl, "/Passport/verifycodeurl", VerifyCode, "/vcs/imageCode.htm") \
    X(getImportTempImportTemplateUrl, "/ImportTemp/importTemplateUrl", ImportTemplate, "") \
    X(getPassportClient_id, "/Passport/client_id", FixedValue, "im_01") \
    X(getPluginsDlls, "/plugins/dlls", ModuleList, "")

// Keys with a default whose first answer is kept for the life of the process.
#define PARLIX_URL_READ_ONCE_KEYS(X) \
    X(getFavoriteAddUrl, "/favorite/addUrl", ImCenter, "/center/favorites/addFavorite.do") \
    X(getFavoriteGetlisturl, "/favorite/getlisturl", ImCenter, "/center/favorites/getFavoriteList.do") \
    X(getFavoriteRemoveUrl, "/favorite/removeUrl", ImCenter, "/center/favorites/removeFavorite.do") \
    X(getHistorymsgDeleteMsgBySeqList, "/historymsg/deleteMsgBySeqList", ImCenter, "/center/message/deleteBySeqList.do") \
    X(getHistorymsgDeleteMsgBySequence, "/historymsg/deleteMsgBySequence", ImCenter, "/center/message/delete.do") \
    X(getHistorymsgDeleteMsgByTime, "/historymsg/deleteMsgByTime", ImCenter, "/center/message/deleteByTime.do") \
    X(getHistorymsgServermsg, "/historymsg/servermsg", ImCenter, "/center/message/searchById.do")

// The server addresses of "allurl.ini", one static getter per key. A key's
// value in the file replaces its built-in default; the defaults are a path
// on one of the servers whose base addresses are installation settings
// (PlatformSettings). Nothing here writes the file, logs or reports errors.
// Every getter may be called from any thread.
class CUrlInfo : public QObject
{
    Q_OBJECT
public:
    // No object can be made, although the class derives from QObject: the functions declared here
    // are all static and are called as CUrlInfo::getUpgradeIp(), for example. A derived class
    // could not be constructed through this constructor either, so state that belongs to one
    // caller has no place here.
    CUrlInfo() = delete;

// The "..." swallows the columns after the name, so one macro serves rows of two columns and rows
// of four. X(getUpgradeIp, "/upgrade/ip") becomes "static QString getUpgradeIp();", and a row that
// also has a source and a path gives the same form. The semicolon belongs to the macro because the
// rows have no separator between them. A getter name that occurs twice among these three tables
// fails to compile, as the two declarations would be identical.
#define PARLIX_URL_DECLARE_GETTER(getter, ...) static QString getter();
// Rows of the argument table need a signature of their own: X(getRosterDeletegroupurl,
// "roster/deletegroupurl/") becomes "static QString getRosterDeletegroupurl(const QString &arg);".
// A name used both here and in another table would compile as an overload, so the compiler does
// not report such a clash.
#define PARLIX_URL_DECLARE_ARG_GETTER(getter, ...) static QString getter(const QString &arg);
    // A new row adds its declaration here without further edits, but a call to it links only if
    // the getter is also defined. Moving a row from the default table to the read-once table keeps
    // its signature, so callers still compile while the getter stops following later changes.
    // Moving it to the argument table changes the signature and breaks the callers. The two helper
    // macros are undefined after use, whereas the tables stay defined for whoever includes the
    // header.
    PARLIX_URL_PLAIN_KEYS(PARLIX_URL_DECLARE_GETTER)
    PARLIX_URL_ARGUMENT_KEYS(PARLIX_URL_DECLARE_ARG_GETTER)
    PARLIX_URL_DEFAULT_KEYS(PARLIX_URL_DECLARE_GETTER)
    PARLIX_URL_READ_ONCE_KEYS(PARLIX_URL_DECLARE_GETTER)
#undef PARLIX_URL_DECLARE_GETTER
#undef PARLIX_URL_DECLARE_ARG_GETTER

    // "/upgrade/port" as a number; 0 when absent or not a number.
    static int getUpgradePort();
    // The web-mail address: "oaurl/theurl/" with its place marker replaced
    // by the argument, followed by the percent-encoded "oaurl/tarurl/".
    static QString getOaUrl(const QString &arg);
    // Adds number range -> SIP domain entries to the map (not cleared).
    static void getSipPhoneDomains(QMap<QString, QString> &domains);

    // The service address of an HTTP request type (HttpRequestData): the
    // upload address for the uploads, the download-point address for the
    // offline downloads, the cloud-file address for cloud downloads; none
    // for a type without one.
    static std::optional<QString> requestTypeUrl(int type);

    // The text followed by the bytes decoded as UTF-8.
    static QString appendUtf8(const QString &text, const QByteArray &bytes);

    // Where a built-in default comes from.
    enum DefaultSource {
        // Value 0. The servers are numbered from here without gaps, which lets a source below
        // ServerCount double as an index; giving one of them an explicit value could break that.
        // The rows with this source have paths that start with "/center/" and end in ".do".
        ImCenter,
        // Used by one row, getPassportImauthurl, whose path "/center/auth" lacks the ".do" ending
        // of the ImCenter rows. It is a server source of its own, with value 1, so serverBaseUrl
        // is asked for it separately and the row cannot be switched to ImCenter without checking
        // that both bases agree.
        ImCenterPlain,
        // Serves getApplicationCenterGetinfo and getVoteQueryVoteUser. Their paths look like those
        // of the ImCenter rows, so the source column alone sets them apart:
        // getVoteQueryVoteStatus, for instance, is on ImCenter while getVoteQueryVoteUser is here.
        // Keep that in mind when copying a neighbouring row.
        ImCenterSecond,
        // The rows with this source have paths under "/ids/". Two of them,
        // getPassportInternalpassporturl and getPassportModifyurl, share the default "/ids/login"
        // but keep separate keys, so the file can redirect one and leave the other as it is.
        // Merging the two getters would take that away.
        Passport,
        // Used by getPassportResendsms alone. getPassportSendmobile, which also has a path under
        // "/ids/", belongs to Passport, so a change to one base address does not have to reach
        // both getters.
        PassportSecond,
        // Source of the login, verify-code check and authorize rows. The path "/ids/login" also
        // occurs under Passport and EnterpriseSingleLogin, so a path by itself does not identify
        // an address; compare the source as well before treating two rows as duplicates.
        SingleSignOn,
        // Four rows of the "/logupload" group use this source, and their paths end in ".gif". The
        // group's other key, "/logupload/theurl", is in the plain table and has no default, so it
        // does not follow this server's setting.
        MonitorCollector,
        // Its one row, getAgentCustomerPlat, has the path "/imcsp-web", which names no single page
        // or ".do" call. The other rows of the "/agent" group are on ImCenter, so the group in a
        // key does not tell which server its default is on.
        CustomerServicePlatform,
        // Gives getEnterpriseEnterpriseBackgroundUrl its default under "/eadmin-web". The
        // similarly named getEnterpriseEnterpriseBackgroundSingleUrl uses EnterpriseSingleLogin
        // instead, which is not a server source, so the two defaults are not built in the same
        // way.
        EnterpriseAdmin,
        // Used for the image address of getPassportVerifycodeurl, "/vcs/imageCode.htm".
        // getPassportNeedverifycodeurl is on SingleSignOn in spite of its similar name, so the two
        // may lead to different hosts.
        VerifyCode,
        // The last server, with value 10. A further server has to be added between this line and
        // ServerCount: placed after ServerCount it would not count as a server, and placed higher
        // up it would renumber the servers that follow it, which matters wherever the numbers
        // serve as indexes.
        ObjectStorage,
        // Comes to 11 because the servers take 0 to 10, and it grows by itself when a server is
        // added above. "source < ServerCount" is therefore the test for a server, and an array
        // with one slot per server has this size.
        ServerCount,           // the sources above are servers
        // The assignment reuses the number 11, so that the marker above takes up no value of its
        // own; the sources below go on with 12, 13 and 14. A switch cannot have a case for both
        // names, since they are the same value. For the row getPassportClient_id the last column
        // is the answer as it stands: no base address goes in front of it, and the result is not a
        // URL.
        FixedValue = ServerCount,            // the default is the value itself
        // With value 12 this is outside the server range, although its row carries the path
        // "/ids/login". serverBaseUrl returns an empty string for it, so the base address for that
        // path has to be fetched with a real server source, not with this one.
        EnterpriseSingleLogin, // passport login leading to the enterprise administration
        // Here the default is a complete address taken from the installation, so no server base
        // belongs in front of it. A pre-signed address carries its signature within itself, which
        // means that changing or re-encoding its parameters can make the storage service refuse
        // it.
        ImportTemplate,        // the installation's pre-signed template address
        // The getter getPluginsDlls returns a list in one string, not an address, so it must not
        // be passed on as a URL. A value under "/plugins/dlls" in the file takes the place of the
        // whole list and is not merged with the installation's own.
        ModuleList             // the installation's module list
    };
    // Gives the default alone, without regard to a value in the file, so the result can differ
    // from what the getter for the same row returns. For a server source the path should start
    // with a slash, because serverBaseUrl leaves off the trailing one: for getVoteCreateVote the
    // base is followed directly by "/center/vote/createVote.do". For FixedValue the second
    // argument is the value and not a path.
    static QString builtInDefault(DefaultSource source, const QString &path);
    // Base address of a server (installation setting "Servers/..."),
    // without a trailing slash; empty for a source that is not a server.
    static QString serverBaseUrl(DefaultSource server);

private:
    // Fits the plain table. It takes neither a source nor a path, so nothing can stand in for a
    // key that the file lacks, and callers of those getters have to be ready for that case.
    static QString text(const QString &key);
    // The parameters follow columns two to four of a default row, and "const char *" takes the
    // table's string literals as they are. For getUpgradeTheurl a value under "/upgrade/theurl"
    // wins; without one the answer is the ImCenter base followed by
    // "/center/clientVersion/check.do".
    static QString textWithDefault(const QString &key, DefaultSource source, const char *path);
    // Takes the same columns as textWithDefault, but the first answer for a key stays in force, so
    // a later edit of the file or of the server setting shows only after a restart. Seven getters
    // fit this function, so kept answers must be told apart by key: a single static string in it
    // would hand the first getter's address to the other six. First calls may also come from
    // several threads at once, and the store has to allow for that.
    static QString textReadOnce(const QString &key, DefaultSource source, const char *path);
    // Fits the argument table, whose keys are written without a leading slash and with a trailing
    // one, as in "roster/modifygroupurl/", unlike the other tables. With no source parameter there
    // is no built-in text to put the argument into, so the address depends on the file having the
    // key.
    static QString textWithArgument(const QString &key, const QString &arg);
};


#endif
