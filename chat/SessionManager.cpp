#include "chat/SessionManager.h"

#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"

SessionManager *SessionManager::instance()
{
    if (CommonData *data = CommonFun::getCommonData()) {
        if (SessionManager *held = data->getSessionManager())
            return held;
    }
    static SessionManager *own = nullptr; // never destroyed
    if (!own) {
        own = new SessionManager;
        CLogManger::instance()->writeLog(5, QStringLiteral("SessionManager.cpp"),
                                         QStringLiteral("SessionManager::instance(),ERROR,the context holds no session manager, using one of the plug-in's own"));
    }
    return own;
}

SessionManager::SessionManager(QObject *parent)
    : QObject(parent)
{
}

SessionManager::~SessionManager() = default;
