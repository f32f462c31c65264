/*
 * Looks texts up in the "QObject" context; the malformed summary bypasses the catalogue.
 */
#include "core/ClientTexts.h"

#include <QCoreApplication>

QString ClientTexts::tr(const char *key)
{
    return QCoreApplication::translate("QObject", key);
}

QString ClientTexts::malformedSummary()
{
    return QStringLiteral("消息格式有误");
}
