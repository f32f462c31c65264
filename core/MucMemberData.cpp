#include "core/MucMemberData.h"

#include "core/HeadImagePath.h"

void MucMemberData::setHeadImage(const QString &name)
{
    const HeadImagePath::Choice choice = HeadImagePath::resolve(name, QStringList());
    headName = choice.headName;
    isSystemHead = choice.isSystemHead;
    headPath = choice.headPath;
}

QString MucMemberData::getDisplayName() const
{
    for (const QString *name : {&mysetname, &mucsignature, &memberName, &accountno}) {
        if (!name->isEmpty())
            return *name;
    }
    const QString user = memberJid.section(QLatin1Char('@'), 0, 0);
    return user.isEmpty() ? memberJid : user;
}
