#ifndef PARLIX_STORE_CALLLOG_H
#define PARLIX_STORE_CALLLOG_H

#include "core/CLogManger.h"

#include <QString>

// The entry and exit lines of one call at level 3 ("INFO"): "entry " and the
// call's signature when made, "exit " and the signature when it goes out of
// scope, both with the location given.
class CallLog
{
public:
    CallLog(const QString &location, const char *signature);
    ~CallLog();
    CallLog(const CallLog &) = delete;
    CallLog &operator=(const CallLog &) = delete;

private:
    const QString &m_location;
    const char *m_signature;
};

#define CALL_LOG(signature) const CallLog callLog(PARLIX_LOG_LOCATION, signature)

#endif
