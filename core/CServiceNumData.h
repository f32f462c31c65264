/*
 * Holds the data of one service account as a plain value, with its menus and channel nested
 * inside. The class has no code that derives one field from another, so whoever fills it must keep
 * related fields in step.
 */
#ifndef PARLIX_CSERVICENUMDATA_H
#define PARLIX_CSERVICENUMDATA_H

#include "core/RecordField.h"
#include "core/ServiceChannelData.h"
#include "core/ServiceMenuData.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One service account with its menu tree and customer-service channel; the
// context keeps them by account id.
class CServiceNumData
{
    // The version starts as "-1", not as empty text, so an emptiness test does not detect a fresh
    // record.
    PARLIX_FIELD(QString, iServiceCode, ServiceCode)
    PARLIX_FIELD(QString, name, Name)
    PARLIX_FIELD(QString, description, Description)
    PARLIX_FIELD(QString, icon, Icon)
    PARLIX_FIELD(QString, headImagePath, HeadImagePath)
    PARLIX_FIELD(int, subType, SubType, 0)
    PARLIX_FIELD(bool, isBindApp, IsBindApp, false)
    PARLIX_FIELD(bool, isSub, IsSub, false)
    PARLIX_FIELD(bool, isInteractive, IsInteractive, false)
    PARLIX_FIELD(QString, subject, Subject)
    PARLIX_FIELD(QString, contactWay, ContactWay)
    PARLIX_FIELD(QList<ServiceMenuData>, menuList, MenuList)
    PARLIX_FIELD(QString, menuJson, MenuJson)
    PARLIX_FIELD(bool, fold, Fold, false)
    PARLIX_FIELD(int, status, Status, 0)
    PARLIX_FIELD(ServiceChannelData, channel, Channel)
    PARLIX_FIELD(QString, version, Version, QStringLiteral("-1"))
};

// Lets a QVariant carry the record; this needs the complete class and a public default and copy
// constructor.
Q_DECLARE_METATYPE(CServiceNumData)
Q_DECLARE_METATYPE(QList<CServiceNumData>)

#endif
