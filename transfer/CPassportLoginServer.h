#ifndef PARLIX_TRANSFER_CPASSPORTLOGINSERVER_H
#define PARLIX_TRANSFER_CPASSPORTLOGINSERVER_H

// The class moved to common; this name stays while branches still use it.
#include "common/CPassportLoginServer.h"

#endif
