// The audio engine's asset queries (see Audio.h).
#include "audio/Audio.h"

bool Audio_Exists(int32_t)
{
    return false;
}

const char* Audio_GetName(int32_t)
{
    return "<undefined>";
}

int32_t Audio_FindSound(const char*)
{
    return -1;
}
