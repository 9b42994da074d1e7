// The data layer's services record and its room reader's stand-in (see
// DataServices.h).
#include "data/DataServices.h"

DataServices g_DataServices;

bool DataServices_KeepNoRoom(uint32_t, int32_t, CRoom** room)
{
    *room = nullptr;
    return true;
}

bool DataServices_NoExtensions()
{
    return true;
}

bool DataServices_SkipExtensions(uint32_t, uint32_t)
{
    return true;
}
