// What the graphics built-ins share with each other and with other groups:
// array results of reals (or of reals and texts), the text form of a value
// for drawing, and the room's size. The pixel fix-ups of screen capture are
// in Pixels.h, the frame rule of sprite drawing in DrawSprite.h.
// Main thread only.
#pragma once

#include <cstdint>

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
// The current room's size (0 without a room): the area the tiled forms
// cover.
float GraphicsHelpers_RoomWidth();
float GraphicsHelpers_RoomHeight();
