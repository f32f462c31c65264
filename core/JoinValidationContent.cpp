#include "core/JoinValidationContent.h"

#include <QObject>

QString JoinValidationContent::validationSentence() const
{
    return s + QObject::tr("valiteWentInvite") + usNames + QObject::tr("valiteJoinMuc") + rn;
}
