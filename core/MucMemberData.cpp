#include "core/MucMemberData.h"

#include "core/HeadImagePath.h"

void MucMemberData::setHeadImage(const QString &name)
{
    const HeadImagePath::Choice choice = HeadImagePath::resolve(name, QStringList());
    headName = choice.headName;
    isSystemHead = choice.isSystemHead;
    headPath = choice.headPath;
}
