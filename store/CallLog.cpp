/*
 * A scope guard for logging: the destructor writes the exit line, so early returns get it too; the
 * signature's text must outlive the object.
 */
#include "store/CallLog.h"

#include "core/CLogManger.h"

namespace {
constexpr int kLevelInfo = 3;
}

CallLog::CallLog(const QString &location, const char *signature)
    : m_location(location)
    , m_signature(signature)
{
    CLogManger::instance()->writeLog(kLevelInfo, m_location, QStringLiteral("entry ") + QString::fromUtf8(m_signature));
}

CallLog::~CallLog()
{
    CLogManger::instance()->writeLog(kLevelInfo, m_location, QStringLiteral("exit ") + QString::fromUtf8(m_signature));
}
