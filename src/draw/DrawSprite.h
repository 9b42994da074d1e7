// The sprite and frame the sprite-drawing built-ins draw.
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;
struct ScriptValue;

// A negative frame stands for the instance's image index, rounded down
// (kept as given without an instance).
int32_t DrawSprite_FrameFor(CInstance* self, int32_t frame);
// The sprite of args[0] and the frame of args[1] by the rule above; null,
// after "Trying to draw non-existing sprite.", for a missing sprite.
CSprite* DrawSprite_GetSpriteAndFrame(CInstance* self, const ScriptValue* args, int32_t* frame);
