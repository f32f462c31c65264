#ifndef PARLIX_CHAT_MUCMEMBERINFO_H
#define PARLIX_CHAT_MUCMEMBERINFO_H

// The record moved to core; this name stays while branches still use it.
#include "core/MucMemberInfo.h"

#endif
