/*
 * Records one timed event as text entries and passes it to the monitor logger. A start call sets
 * time, kind and start clock; further addParam calls may follow; the matching end call appends end
 * time and duration, queues a copy through CMonitorLogHelper and empties the entries, so that the
 * object can serve for the next event. Nothing is locked here, so two threads must not use one
 * object at the same time.
 */
#include "MonitorLog/CMonitorCustomData.h"

#include "MonitorLog/CMonitorFormat.h"
#include "MonitorLog/CMonitorLogHelper.h"
#include "MonitorLog/CMonitorLogger.h"
#include "core/Constants.h"
#include "core/PercentEncoding.h"

#include <QStringList>

const QString CMonitorCustomData::kTypeText = QStringLiteral("S");
const QString CMonitorCustomData::kTypeTime = QStringLiteral("T");
const QString CMonitorCustomData::kTypeNumber = QStringLiteral("D");

namespace {
const QString kEntryJoin = QStringLiteral(":");
} // namespace

// Only the value is encoded; key and type go in as given, so neither may contain the ":" that
// divides an entry.
void CMonitorCustomData::addParam(const QString &key, const QString &value, const QString &type)
{
    m_entries.append(key + kEntryJoin + PercentEncoding::encoded(value) + kEntryJoin + type);
}

void CMonitorCustomData::addParam(const QString &key, qint64 value, const QString &type)
{
    // Digits need no encoding: key "Length" and value 250 give "Length:250:D" with the default
    // type.
    m_entries.append(key + kEntryJoin + QString::number(value) + kEntryJoin + type);
}

// Entries already present stay in front of "TV", whereas beginTransfer starts from an empty list.
void CMonitorCustomData::begin(const QString &kind, const QString &subKind)
{
    m_iStart = CMonitorFormat::nowMs();
    m_strTime = CMonitorFormat::now();
    m_strKind = kind;
    m_strSubKind = subKind;
    CMonitorLogger *logger = CMonitorLogHelper::instance()->logger();
    addParam(QStringLiteral("TV"), logger ? logger->getUserId() : QString(), kTypeText);
    addParam(QStringLiteral("BeginTime"), CMonitorFormat::now(), kTypeTime);
}

void CMonitorCustomData::end()
{
    addParam(QStringLiteral("EndTime"), CMonitorFormat::now(), kTypeTime);
    addParam(QStringLiteral("Length"), CMonitorFormat::nowMs() - m_iStart);
    CMonitorLogHelper::instance()->addCustomRecord(*this);
    m_entries.clear();
}

void CMonitorCustomData::beginTransfer(const QString &subKind, const QString &url, qint64 fileSize)
{
    m_entries.clear();
    m_iStart = CMonitorFormat::nowMs();
    m_strTime = CMonitorFormat::now();
    m_strKind = QStringLiteral("biz");
    m_strSubKind = subKind;
    CMonitorLogger *logger = CMonitorLogHelper::instance()->logger();
    addParam(QStringLiteral("TV"), logger ? logger->getUserId() : QString(), kTypeText);
    addParam(QStringLiteral("Url"), url, kTypeText);
    if (fileSize >= 0)
        addParam(QStringLiteral("FileSize"), fileSize);
    addParam(QStringLiteral("BeginTime"), CMonitorFormat::now(), kTypeTime);
}

void CMonitorCustomData::endTransfer(qint64 fileSize, qint64 status, const QString &errorInfo)
{
    if (fileSize >= 0)
        addParam(QStringLiteral("FileSize"), fileSize);
    addParam(QStringLiteral("EndTime"), CMonitorFormat::now(), kTypeTime);
    addParam(QStringLiteral("Length"), CMonitorFormat::nowMs() - m_iStart);
    addParam(QStringLiteral("StatusCode"), status);
    if (!errorInfo.isEmpty())
        addParam(QStringLiteral("ErrorInfo"), errorInfo, kTypeText);
    CMonitorLogHelper::instance()->addCustomRecord(*this);
    m_entries.clear();
}

void CMonitorCustomData::clearFields()
{
    m_entries.clear();
}

void CMonitorCustomData::restartClock()
{
    // Moves only the start that "Length" is measured from; a "BeginTime" entry already written
    // keeps its value.
    m_iStart = CMonitorFormat::nowMs();
}

QString CMonitorCustomData::toText() const
{
    // The four parts keep their places even when empty, so a record without entries ends in "|".
    return QStringList{m_strTime, m_strKind, m_strSubKind, QStringList(m_entries).join(ParlixConst::kEntrySeparator)}
        .join(ParlixConst::kFieldSeparator);
}

bool CMonitorCustomData::operator==(const CMonitorCustomData &other) const
{
    // The start clock counts here although toText leaves it out, so records with equal text can
    // differ.
    return m_strTime == other.m_strTime && m_strKind == other.m_strKind && m_strSubKind == other.m_strSubKind
           && m_entries == other.m_entries && m_iStart == other.m_iStart;
}
