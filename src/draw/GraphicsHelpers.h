// What the graphics built-ins share with each other and with other groups:
// array results of reals (or of reals and texts), the text form of a value
// for drawing, and the two pixel fix-ups of screen capture. Also the frame
// rule of sprite drawing and the short-form constants.
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;
struct ScriptValue;

// The slot becomes a new one-row array of the count reals given after it
// (an empty row for 0). What the slot held is released first.
void MakeArrayOfReals(ScriptValue* result, int32_t count, ...);
// The same with count pairs {double, const char*}: an element is a new
// string of the text when the text is not null (an empty text too), else
// the real.
void MakeArrayOfValues(ScriptValue* result, int32_t count, ...);
// The text of the value as drawing shows it (whole numbers without
// decimals, others with two) in a new block of the memory manager that
// starts at initialSize bytes and ends at the text's size; MemFree it.
void Value_ToTextBuffer(const ScriptValue* value, int32_t initialSize, char** text);
// Swaps the first and third byte of each 4-byte pixel.
void Pixels_SwapRedBlue(uint8_t* pixels, int32_t width, int32_t height);
// Sets the fourth byte of each 4-byte pixel to 255.
void Pixels_SetOpaque(uint8_t* pixels, int32_t width, int32_t height);

// A negative frame stands for the instance's image index, rounded down
// (kept as given without an instance).
int32_t DrawSprite_FrameFor(CInstance* self, int32_t frame);
// The sprite of args[0] and the frame of args[1] by the rule above; null,
// after "Trying to draw non-existing sprite.", for a missing sprite.
CSprite* DrawSprite_GetSpriteAndFrame(CInstance* self, const ScriptValue* args, int32_t* frame);

// The current room's size (0 without a room): the area the tiled forms
// cover.
float Graphics_RoomWidth();
float Graphics_RoomHeight();

// The colour and scale the short drawing forms pass.
constexpr uint32_t GRAPHICS_WHITE = 0xFFFFFF;
