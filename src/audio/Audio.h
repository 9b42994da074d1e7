// What the resource built-ins ask of the audio engine: whether an id names a
// sound asset, voice, stream or play queue, and the names of sound assets.
// The engine's sounds come from the SOND chunk, which is not read yet, and
// nothing plays, so the engine knows no id: every id is unknown, every name
// "<undefined>", every lookup by name -1.
// Main thread only.
#pragma once

#include <cstdint>

bool Audio_Exists(int32_t id);
const char* Audio_GetName(int32_t id);
int32_t Audio_FindSound(const char* name);
