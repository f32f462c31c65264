/*
 * Pairs a request's type with its address, which is replaced only if given.
 */
#include "core/HttpRequestData.h"

void HttpRequestData::setRequestType(const int &type, const std::optional<QString> &typeUrl)
{
    iRequestType = type;
    if (typeUrl)
        strUrl = *typeUrl;
}
