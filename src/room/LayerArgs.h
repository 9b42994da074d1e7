// The argument rules the layer group's built-ins share: the exact argument
// count with its complaint, layers given by name or by id, and elements of
// one kind found by id in the room the layer built-ins act on.
//
// Main thread only.
#pragma once

#include <cstdint>

class CRoom;
struct LayerElement;
struct RoomLayer;
struct ScriptValue;

// Presets the result to the number `preset`; false (with "NAME() -
// COMPLAINT" shown) when the count differs from the expected one.
bool LayerArgs_Count(const char* name, int expected, int argCount, ScriptValue* result, double preset,
                     const char* complaint = "wrong number of arguments");
// A layer argument of the room: a string names a layer (letter case
// ignored), anything else is a layer id. Null without a room.
RoomLayer* LayerArgs_Layer(CRoom* room, const ScriptValue* args, int index);
// The element whose id is argument 0, in the room the layer built-ins act
// on, when it has this kind; null otherwise.
LayerElement* LayerArgs_Element(const ScriptValue* args, int32_t kind);
// Creates an element on a layer of the room acted on: resolved at once when
// that room is the current room. The element's id.
int32_t LayerArgs_AddElement(CRoom* room, RoomLayer* layer, LayerElement* element);
// Removes the element of argument 0 whatever its kind, and its dynamic layer
// when that is left empty.
void LayerArgs_DestroyElement(const ScriptValue* args);
