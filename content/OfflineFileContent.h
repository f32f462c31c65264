#ifndef PARLIX_OFFLINEFILECONTENT_H
#define PARLIX_OFFLINEFILECONTENT_H

#include "content/FileContent.h"

// Offline file (body kind 22).
class OfflineFileContent : public FileContent
{
};

#endif
