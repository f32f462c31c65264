/*
 * Picks the first non-empty name for display.
 */
#include "core/ContactBaseData.h"

QString ContactBaseData::getSenderDisplayName() const
{
    if (!remark.isEmpty())
        return remark;
    if (!vcard.nickName.isEmpty())
        return vcard.nickName;
    if (!vcard.name.isEmpty())
        return vcard.name;
    // A JID without '@' is returned whole.
    return jid.section(QLatin1Char('@'), 0, 0);
}
