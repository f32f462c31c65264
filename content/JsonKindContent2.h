#ifndef PARLIX_JSONKINDCONTENT2_H
#define PARLIX_JSONKINDCONTENT2_H

#include "content/JsonKindContent.h"

// Topic text (body kind 1001): a plain-text body like body kind 1.
class JsonKindContent2 : public JsonKindContent
{
};

#endif
