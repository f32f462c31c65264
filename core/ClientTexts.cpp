#include "core/ClientTexts.h"

#include <QCoreApplication>

QString ClientTexts::tr(const char *key)
{
    return QCoreApplication::translate("QObject", key);
}
