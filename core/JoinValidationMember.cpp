#include "core/JoinValidationMember.h"

#include "core/ContentJsonReader.h"

void JoinValidationMember::readJson(ContentJsonReader &reader)
{
    id = reader.text("id");
    n = reader.escapedText("n");
}
