/*
 * Normalises a blank-separated text and resolves a head-image name when they are set.
 */
#include "core/VcardInfo.h"

#include "core/HeadImagePath.h"

#include <QStringList>

void VcardInfo::setCardText11(const QString &text)
{
    if (text.isEmpty()) {
        cardText11 = text;
        return;
    }
    const QStringList parts = text.split(QLatin1Char(' '));
    QString result = parts.last();
    for (const QString &part : parts) {
        // contains compares substrings, not whole parts: "Ann Lee" becomes "Lee Ann", but "a ab"
        // becomes just "ab".
        if (!part.isEmpty() && !result.contains(part))
            result += QLatin1Char(' ') + part;
    }
    cardText11 = result.trimmed();
}

void VcardInfo::setHeadImage(const QString &name)
{
    const HeadImagePath::Choice choice =
        HeadImagePath::resolve(name, QStringList {HeadImagePath::serverPortrait()});
    // All three come from one choice, so they stay consistent.
    headName = choice.headName;
    isSystemHead = choice.isSystemHead;
    headPath = choice.headPath;
}
