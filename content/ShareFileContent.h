#ifndef PARLIX_SHAREFILECONTENT_H
#define PARLIX_SHAREFILECONTENT_H

#include "content/FileContent.h"

// Shared file (body kind 21).
class ShareFileContent : public FileContent
{
};

#endif
