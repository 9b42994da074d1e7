// The layer group's shared argument rules (see LayerArgs.h).
#include "room/LayerArgs.h"

#include "instance/CurrentRoom.h"
#include "room/Layer.h"
#include "room/LayerElement.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

// Turns script arguments into layers and elements for the layer built-ins. A built-in first calls
// LayerArgs_Count, which writes the preset before comparing, so an early return still leaves a
// defined result. The lookups then act on the room from Layer_GetTargetRoom and give null for what
// they cannot find, without a complaint.
bool LayerArgs_Count(const char* name, int expected, int argCount, ScriptValue* result, double preset,
                     const char* complaint)
{
    Result_SetReal(result, preset);
    if (argCount == expected)
        return true;
    BuiltinApi_Complain(name, complaint);
    return false;
}

RoomLayer* LayerArgs_Layer(CRoom* room, const ScriptValue* args, int index)
{
    if (room == nullptr)
        return nullptr;
    if (args[index].Kind() == KIND_STRING)
        return Layer_FindByName(room, GetArgString(args, index));
    return Layer_FindById(room, GetArgInt32(args, index));
}

LayerElement* LayerArgs_Element(const ScriptValue* args, int32_t kind)
{
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr)
        return nullptr;
    RoomLayer* layer = nullptr;
    LayerElement* element = Layer_FindElement(room, GetArgInt32(args, 0), &layer);
    // The kind check is what lets callers cast the result to the element type they asked for.
    return element != nullptr && element->kind == kind ? element : nullptr;
}

int32_t LayerArgs_AddElement(CRoom* room, RoomLayer* layer, LayerElement* element)
{
    return Layer_AddElement(room, layer, element, room == Run_Room);
}

void LayerArgs_DestroyElement(const ScriptValue* args)
{
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr)
        return;
    RoomLayer* layer = nullptr;
    LayerElement* element = Layer_FindElement(room, GetArgInt32(args, 0), &layer);
    if (element == nullptr || layer == nullptr)
        return;
    Layer_RemoveElement(room, layer, element, false);
    // Emptiness is judged after the removal, and only dynamic layers go; a layer made by the room
    // or by script stays.
    if (layer->dynamic && layer->elements.count == 0)
        Layer_DestroyLayer(room, layer->id, false);
}
