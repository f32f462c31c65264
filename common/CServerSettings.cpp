/*
 * Passes the parent to QObject, which then deletes this object.
 */
#include "common/CServerSettings.h"

CServerSettings::CServerSettings(QObject *parent)
    : QObject(parent)
{
}

CServerSettings::~CServerSettings() = default;
