// The audio engine's services record (see AudioServices.h).
#include "audio/AudioServices.h"

#include "buffer/BufferTable.h"
#include "ds/DsHelpers.h"

// Holds the hooks through which events leave the engine; until filled, posting destroys the map
// and any buffer.
AudioServices g_AudioServices;

void AudioServices_DropEvent(int32_t mapId, int32_t)
{
    Ds_MapDestroy(mapId);
}

void AudioServices_DropEventWithBuffer(int32_t mapId, int32_t bufferId, int32_t)
{
    Ds_MapDestroy(mapId);
    Buffer_Free(bufferId);
}
