/*
 * Holds the process's current context object in one atomic pointer and forwards small reads and
 * writes to its server settings, user settings and login record. Each forwarder loads the pointer
 * afresh and tests every step for null, so a getter falls back to a fixed default and a setter
 * drops its value. setCommonData therefore has to run before any setter can take effect. The OA
 * argument is kept apart from the context, under its own mutex, and works without one.
 */
#include "common/CommonFun.h"

#include "common/CServerSettings.h"
#include "common/CommonData.h"
#include "common/LoginUserInfo.h"
#include "common/UserSettings.h"
#include "core/CLogManger.h"
#include "core/HeadImagePath.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

// Only the pointer swap is atomic. The context is neither owned nor kept alive here, so it must
// outlive every call still using a loaded pointer.
std::atomic<CommonData *> g_commonData {nullptr};

// The web-mail argument and the account-uid switch.
QMutex g_valuesMutex;
QString g_oaUrlArgument;
const bool g_accountUidMapEnabled = true;

constexpr qint64 kDefaultSecondServerValue = 1500;

CServerSettings *serverSettings()
{
    // Loaded once into a local, so the null test and the use see the same pointer even if
    // setCommonData runs in between.
    CommonData *data = g_commonData.load();
    return data ? data->getServerSettings() : nullptr;
}

LoginUserInfo *loginUser()
{
    CommonData *data = g_commonData.load();
    return data ? data->getLoginUserInfo() : nullptr;
}

QString headImageFolder()
{
    const UserSettings *settings = CommonFun::getUserSettings();
    return settings ? settings->getHeadImageFolder() : QString();
}

// The records find the user's head-image folder through the context's
// settings from the moment the module is loaded.
const bool g_headImageFolderSourceSet = (HeadImagePath::setHeadImageFolderSource(&headImageFolder), true);

} // namespace

// The logger is handed the writer and thread of the context just stored, or two nulls when the
// context is cleared.
void CommonFun::setCommonData(CommonData *data)
{
    g_commonData.store(data);
    CLogManger::useContext(data ? data->getLogWriter() : nullptr, data ? data->getLogThread() : nullptr);
}

CommonData *CommonFun::getCommonData()
{
    return g_commonData.load();
}

UserSettings *CommonFun::getUserSettings()
{
    CommonData *data = getCommonData();
    return data ? data->getUserSettings() : nullptr;
}

void CommonFun::setUserSettings(UserSettings *settings)
{
    if (CommonData *data = getCommonData())
        data->setUserSettings(settings);
}

// False also stands for a missing context or missing server settings, so callers cannot tell that
// from a stored false.
bool CommonFun::getDefaultOnSwitch()
{
    CServerSettings *s = serverSettings();
    return s ? s->getDefaultOnSwitch() : false;
}

void CommonFun::setDefaultOnSwitch(bool value)
{
    if (CServerSettings *s = serverSettings())
        s->setDefaultOnSwitch(value);
}

qint64 CommonFun::getFirstServerValue()
{
    CServerSettings *s = serverSettings();
    return s ? s->getFirstServerValue() : 0;
}

void CommonFun::setFirstServerValue(qint64 value)
{
    if (CServerSettings *s = serverSettings())
        s->setFirstServerValue(value);
}

qint64 CommonFun::getSecondServerValue()
{
    CServerSettings *s = serverSettings();
    const qint64 value = s ? s->getSecondServerValue() : 0;
    // Zero and negative values count as unset: 0 or -5 gives 1500, while 1 is returned as it is.
    // The setter stores what it gets, so the substitution shows only on reading.
    return value > 0 ? value : kDefaultSecondServerValue;
}

void CommonFun::setSecondServerValue(qint64 value)
{
    if (CServerSettings *s = serverSettings())
        s->setSecondServerValue(value);
}

bool CommonFun::getDefaultOffSwitch()
{
    CServerSettings *s = serverSettings();
    return s ? s->getDefaultOffSwitch() : false;
}

void CommonFun::setDefaultOffSwitch(bool value)
{
    if (CServerSettings *s = serverSettings())
        s->setDefaultOffSwitch(value);
}

int CommonFun::getContextWordA()
{
    CommonData *data = getCommonData();
    return data ? data->getContextWordA() : 0;
}

int CommonFun::getContextWordB()
{
    CommonData *data = getCommonData();
    return data ? data->getContextWordB() : 0;
}

bool CommonFun::getLoginUserFlag()
{
    LoginUserInfo *u = loginUser();
    return u ? u->getLoginFlagA() : false;
}

bool CommonFun::getLoginUserFlagB()
{
    LoginUserInfo *u = loginUser();
    return u ? u->getLoginFlagB() : false;
}

bool CommonFun::getLoginUserFlagD()
{
    LoginUserInfo *u = loginUser();
    return u ? u->getLoginFlagD() : false;
}

bool CommonFun::getLoginUserFlagE()
{
    LoginUserInfo *u = loginUser();
    return u ? u->getLoginFlagE() : false;
}

bool CommonFun::getLoginUserFlagF()
{
    LoginUserInfo *u = loginUser();
    return u ? u->getLoginFlagF() : false;
}

QString CommonFun::getLoginUserText()
{
    LoginUserInfo *u = loginUser();
    return u ? u->getLoginText() : QString();
}

QString CommonFun::getOaUrlArgument()
{
    // The returned copy is made before the lock is released, so a concurrent setter cannot change
    // the string while it is being copied.
    QMutexLocker lock(&g_valuesMutex);
    return g_oaUrlArgument;
}

void CommonFun::setOaUrlArgument(const QString &argument)
{
    QMutexLocker lock(&g_valuesMutex);
    g_oaUrlArgument = argument;
}

bool CommonFun::isAccountUidMapEnabled()
{
    return g_accountUidMapEnabled;
}
