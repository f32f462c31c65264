#ifndef PARLIX_CMONITORHTTPDATA_H
#define PARLIX_CMONITORHTTPDATA_H

#include <QString>

// The fields of an HTTP monitor record in their order:
// X(number, member, setter, getter). Fields 1 to 9 travel in the HTTP
// upload; 10 and 11 serve only the derived "HttpCustom" record.
#define PARLIX_MONITOR_HTTP_FIELDS(X)                                                              \
    X(1, m_strTime, setTime, getTime)                 /* request time, "yyyyMMddhhmmsszzz" */      \
    X(2, m_strUrl, setUrl, getUrl)                    /* request address */                        \
    X(3, m_strExtra, setExtra, getExtra)              /* travels empty */                          \
    X(4, m_strStatusCode, setStatusCode, getStatusCode) /* HTTP status, decimal */                 \
    X(5, m_strElapsed, setElapsed, getElapsed)        /* ms from sending to the reply */           \
    X(6, m_strLength, setLength, getLength)           /* ms from sending, taken right after 5 */   \
    X(7, m_strResponseSize, setResponseSize, getResponseSize) /* reply body bytes */               \
    X(8, m_strErrorString, setErrorString, getErrorString)    /* the reply's error text */         \
    X(9, m_strErrorCode, setErrorCode, getErrorCode)  /* network error code, decimal */            \
    X(10, m_strRequestBody, setRequestBody, getRequestBody) /* request body as sent */             \
    X(11, m_strResCode, setResCode, getResCode)       /* result code of the reply body */

// One HTTP exchange as the transfer classes describe it to the monitor.
// The time is set to now at construction; the other fields start empty.
class CMonitorHttpData
{
public:
    static constexpr int kFieldCount = 11;
    // Fields 1 .. kUploadedFields travel in the HTTP upload.
    static constexpr int kUploadedFields = 9;

    CMonitorHttpData();

#define PARLIX_MONITOR_HTTP_ACCESSORS(number, member, setter, getter) \
    void setter(const QString &value) { member = value; }           \
    QString getter() const { return member; }
    PARLIX_MONITOR_HTTP_FIELDS(PARLIX_MONITOR_HTTP_ACCESSORS)
#undef PARLIX_MONITOR_HTTP_ACCESSORS

    // Field n (1 .. 11); empty for any other number.
    QString field(int n) const;
    // Empties the error text and the error code (fields 8 and 9), so that a
    // record reused for the next request does not carry the old error.
    void resetErrorFields();
    // Fields 1 to 9 joined by "|".
    QString toText() const;

    bool operator==(const CMonitorHttpData &other) const;

private:
#define PARLIX_MONITOR_HTTP_MEMBER(number, member, setter, getter) QString member;
    PARLIX_MONITOR_HTTP_FIELDS(PARLIX_MONITOR_HTTP_MEMBER)
#undef PARLIX_MONITOR_HTTP_MEMBER
};

#endif
