#ifndef PARLIX_CLOUDFILECONTENT_H
#define PARLIX_CLOUDFILECONTENT_H

#include "content/FileContent.h"

// Cloud file (body kind 23).
class CloudFileContent : public FileContent
{
};

#endif
