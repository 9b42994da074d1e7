// The general layer built-ins (see LayerFunctions.h).
#include "room/LayerFunctions.h"

#include <algorithm>
#include <vector>

#include "console/Console.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "room/Layer.h"
#include "room/LayerArgs.h"
#include "room/LayerElement.h"
#include "room/LayerLinks.h"
#include "room/Room.h"
#include "vm/BuiltinApi.h"
#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"
#include "vm/PendingInstanceList.h"
#include "vm/ScriptValue.h"

namespace {

// Handed to LayerArgs_Count as the value that goes with the result of layer_instance_get_instance,
// where most handlers here pass -1 or 0.
constexpr double kNoInstance = -4.0;

// Argument 0 is resolved against the target room of the layer system, which may differ from the
// room being played. The room is asked for again on each call, so a change made by
// layer_set_target_room counts from the next built-in on. Callers must test for null.
RoomLayer* LayerOf(const ScriptValue* args)
{
    return LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
}

// A layer, or the console line naming the built-in when there is none.
RoomLayer* LayerOrLine(const ScriptValue* args, const char* line)
{
    RoomLayer* layer = LayerOf(args);
    // The text goes through "%s" and not in as the format itself, so a percent sign in a line
    // would be printed as it stands.
    if (layer == nullptr)
        DebugConsole->Output("%s", line);
    return layer;
}

// Null has two meanings here: the element is of another kind, or it is an instance element that
// has no instance attached yet. The loops below treat both the same and step over them. The kind
// must be tested before the cast, since the other kinds are different structs and have no instance
// field to read.
CInstance* AttachedInstance(LayerElement* element)
{
    if (element->kind != LAYER_ELEMENT_INSTANCE)
        return nullptr;
    return static_cast<LayerInstanceElement*>(element)->instance;
}

// Writes the result when a layer is found; with no room or no match it returns with the result as
// LayerArgs_Count left it. The other handlers follow the same pattern, so the value passed to
// LayerArgs_Count matters for failures past the count check as well.
void F_LayerGetId(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_get_id", 1, argCount, result, -1.0))
        return;
    // Always a name: a number is looked up by its text.
    CRoom* room = Layer_GetTargetRoom();
    RoomLayer* layer = room != nullptr ? Layer_FindByName(room, GetArgString(args, 0)) : nullptr;
    if (layer != nullptr)
        Result_SetReal(result, layer->id);
}

// Answers with an array on every path, so a script can index the result without testing its type.
// No room, a wrong argument count and no match each give the one-entry array [-1]. With layers at
// depths 100, 100 and 200, asking for 100 gives two ids in the room's list order, and asking for
// 50 gives [-1].
void F_LayerGetIdAtDepth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const int32_t none[1] = {-1};
    CRoom* room = Layer_GetTargetRoom();
    // The room is tested before the argument count, so a wrong count is not complained about while
    // there is no target room.
    if (room == nullptr) {
        Result_SetNumberArray(result, none, 1);
        return;
    }
    if (argCount != 1) {
        BuiltinApi_Complain("layer_get_id_at_depth", "takes a single argument");
        Result_SetNumberArray(result, none, 1);
        return;
    }
    const int32_t depth = GetArgInt32(args, 0);
    std::vector<int32_t> ids;
    // Dynamic layers are passed over, as in layer_get_all, so their ids do not reach scripts
    // through this search even when the depth matches.
    for (RoomLayer* layer = room->layers.first; layer != nullptr; layer = layer->next)
        if (layer->depth == depth && !layer->dynamic)
            ids.push_back(layer->id);
    if (ids.empty())
        Result_SetNumberArray(result, none, 1);
    else
        Result_SetNumberArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

void F_LayerGetDepth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_get_depth", 1, argCount, result, -1.0))
        return;
    if (RoomLayer* layer = LayerOrLine(args, "layer_get_depth() - layer not found in current room\n"))
        Result_SetReal(result, layer->depth);
}

// The name is optional, so the count is tested by hand: LayerArgs_Count is given one exact number
// elsewhere, and here one argument or more will do.
void F_LayerCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Set first, so that both early returns below answer -1 without writing it themselves.
    Result_SetReal(result, -1.0);
    if (argCount < 1) {
        BuiltinApi_Complain("layer_create", "must have at least 1 argument");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr)
        return;
    const int32_t depth = GetArgInt32(args, 0);
    const char* name = argCount > 1 ? GetArgString(args, 1) : nullptr;
    // The id is read straight from the returned layer, so Layer_Create has to give one back for a
    // valid room. With one argument the name passed is null.
    Result_SetReal(result, Layer_Create(room, depth, name)->id);
}

void F_LayerDestroy(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_destroy", 1, argCount, result, -1.0))
        return;
    // The layer is found by whatever argument 0 allows and then handed on by its id. The pointer
    // must not be used after the call, since the layer it points to is gone.
    if (RoomLayer* layer = LayerOrLine(args, "layer_destroy() - layer not found in current room\n"))
        Layer_DestroyLayer(Layer_GetTargetRoom(), layer->id, false);
}

// Takes the instance elements off a layer and leaves the layer and its other elements in place.
// For a list of background B and instances I1, I2: B is stepped over, I1 is removed and the walk
// goes on from B to I2, then I2 is removed and B has no next, which ends the loop.
void F_LayerDestroyInstances(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_destroy_instances", 1, argCount, result, -1.0, "takes one argument"))
        return;
    RoomLayer* layer = LayerOrLine(args, "layer_destroy_instances() - can't find specified layer\n");
    if (layer == nullptr)
        return;
    CRoom* room = Layer_GetTargetRoom();
    LayerElement* element = layer->elements.first;
    while (element != nullptr) {
        if (element->kind != LAYER_ELEMENT_INSTANCE) {
            element = element->next;
            continue;
        }
        // The destruction's events may change the list: go on from the
        // element before, found again through the list.
        LayerElement* before = element->prev;
        // Filled with the layer the element is on at this moment. Removal is given this owner and
        // not the layer named by the script, so it works on the list that really holds the
        // element.
        RoomLayer* owner = nullptr;
        if (LayerElement* found = Layer_FindElement(room, element->id, &owner))
            Layer_RemoveElement(room, owner, found, true);
        // With no element before, the removed one stood at the head, so the walk starts again from
        // the present head of the layer's list.
        element = before != nullptr ? before->next : layer->elements.first;
    }
}

// Works in two ways. When the target room is the running one, argument 1 must name a live
// instance, which is moved over at once. For another room there is no live instance to look up, so
// just the id is recorded in an element on the layer.
void F_LayerAddInstance(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_add_instance", 2, argCount, result, -1.0))
        return;
    CRoom* room = Layer_GetTargetRoom();
    RoomLayer* layer = LayerArgs_Layer(room, args, 0);
    if (layer == nullptr) {
        BuiltinApi_Complain("layer_add_instance", "could not find specified layer in current room");
        return;
    }
    const int32_t id = GetArgInt32(args, 1);
    // Decides between the two ways. An id unknown to the instance map is refused in the running
    // room, but it is accepted unchecked for another room.
    if (room == Run_Room) {
        CInstance* instance = InstanceIdMap_Find(id);
        if (instance == nullptr) {
            BuiltinApi_Complain("layer_add_instance", "could not find specified instance");
            return;
        }
        // Taken off its present layer first; without this the instance could end up with elements
        // on two layers.
        Layer_RemoveInstance(room, instance);
        Layer_AddInstanceToLayer(room, layer, instance);
        return;
    }
    // A target room's asset: an unresolved element for the id, attached when
    // a room built from the asset starts.
    if (LayerElement* held = LayerLinks_Find(room->instanceElements, id))
        Layer_RemoveInstanceIdFromLayer(room, held->layer, id);
    auto* element = static_cast<LayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    element->instanceId = id;
    // The id is drawn before linking. Throughout the layer code shown here, Layer_LinkElement gets
    // elements that already have their id, while Layer_AddElement is called with elements that
    // have none set.
    element->id = Layer_NextElementId();
    Layer_LinkElement(room, layer, element, false);
}

// Argument 1 may be an object or an instance, told apart by its size. A value such as 12 is
// compared with the objects of the instances on the layer, while 100003 is looked up as an
// instance id. The result becomes 1 on a match and is otherwise left as LayerArgs_Count set it,
// also when the layer or the instance is missing.
void F_LayerHasInstance(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_has_instance", 2, argCount, result, -1.0))
        return;
    RoomLayer* layer = LayerOrLine(args, "layer_has_instance() - could not find specified layer in current room\n");
    if (layer == nullptr)
        return;
    const int32_t value = GetArgInt32(args, 1);
    // Negative numbers take this branch too; they match nothing unless an instance's object index
    // or one of its ancestors equals them.
    if (value < 100000) {
        // An object: an instance of it or of a descendant on the layer.
        for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next) {
            CInstance* instance = AttachedInstance(element);
            if (instance == nullptr)
                continue;
            const CObject* object = ObjectIndexMap_Find(instance->m_objectIndex);
            // The instance's own object index is compared first, so an exact match counts even
            // when the object lookup gave null. The ancestor test then lets a parent object stand
            // for instances of its children.
            if (instance->m_objectIndex == value || (object != nullptr && object->HasAncestor(value))) {
                Result_SetReal(result, 1.0);
                return;
            }
        }
        return;
    }
    CInstance* instance = InstanceIdMap_Find(value);
    if (instance == nullptr) {
        DebugConsole->Output("layer_has_instance() - could not find specified instance\n");
        return;
    }
    // No list walk is needed for a single instance, because it carries the id of its layer. Both
    // tests are required: without the flag, a layer id held by an instance that is on no layer
    // could be taken for a match.
    if ((instance->m_instanceFlags & INSTANCE_ON_LAYER) != 0 && instance->m_layerId == layer->id)
        Result_SetReal(result, 1.0);
}

void F_LayerSetVisible(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_set_visible", 2, argCount, result, -1.0))
        return;
    // Changes the layer's flag alone; the elements on it keep their own visible settings.
    if (RoomLayer* layer = LayerOrLine(args, "layer_set_visible() - could not find specified layer in current room\n"))
        layer->visible = GetArgBool(args, 1);
}

void F_LayerGetVisible(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_get_visible", 1, argCount, result, 0.0))
        return;
    if (RoomLayer* layer = LayerOrLine(args, "layer_get_visible() - could not find specified layer in current room\n"))
        Result_SetReal(result, layer->visible ? 1.0 : 0.0);
}

// Prints no line when the layer is missing, since that is an ordinary answer to this question. The
// && also keeps argument 0 from being read when the count is wrong.
void F_LayerExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (LayerArgs_Count("layer_exists", 1, argCount, result, 0.0) && LayerOf(args) != nullptr)
        Result_SetReal(result, 1.0);
}

// Offsets and scrolling: silent when the layer is missing.
template <float RoomLayer::*Field>
void SetFloat(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count(name, 2, argCount, result, -1.0))
        return;
    // Field is a pointer to member fixed at compile time, so one body serves x, y and the two
    // speeds, and a further float field needs no more than a new wrapper and its row. Nothing is
    // clamped here.
    if (RoomLayer* layer = LayerOf(args))
        layer->*Field = GetArgFloat(args, 1);
}

// The reading half of SetFloat. It takes one argument and hands over 0 where the setter hands over
// -1.
template <float RoomLayer::*Field>
void GetFloat(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count(name, 1, argCount, result, 0.0))
        return;
    if (RoomLayer* layer = LayerOf(args))
        Result_SetReal(result, layer->*Field);
}

// This and the seven wrappers after it give the templates the signature a BuiltinRow expects. The
// text passed on should stay the same as the name in the registration table, since it is how
// LayerArgs_Count is told which built-in it is checking.
void F_LayerX(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&RoomLayer::x>("layer_x", r, n, a);
}
void F_LayerY(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&RoomLayer::y>("layer_y", r, n, a);
}
// CRoom::UpdateLayers adds this speed to x once per call and does not scale it by the frame rate:
// with hspeed 2.5, a layer at x 10 stands at 12.5 after one update.
void F_LayerHSpeed(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&RoomLayer::hspeed>("layer_hspeed", r, n, a);
}
void F_LayerVSpeed(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&RoomLayer::vspeed>("layer_vspeed", r, n, a);
}
void F_LayerGetX(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    GetFloat<&RoomLayer::x>("layer_get_x", r, n, a);
}
void F_LayerGetY(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    GetFloat<&RoomLayer::y>("layer_get_y", r, n, a);
}
void F_LayerGetHSpeed(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    GetFloat<&RoomLayer::hspeed>("layer_get_hspeed", r, n, a);
}
void F_LayerGetVSpeed(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    GetFloat<&RoomLayer::vspeed>("layer_get_vspeed", r, n, a);
}

// Scripts and shader.
template <int32_t RoomLayer::*Field, bool NeedsScriptInstance>
void SetWhole(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count(name, 2, argCount, result, -1.0))
        return;
    // The layer is looked up without a console line, as for the offsets, so setting a script or
    // shader on a missing layer does nothing.
    RoomLayer* layer = LayerOf(args);
    if (layer == nullptr)
        return;
    layer->*Field = GetArgInt32(args, 1);
    // -1 stands for no script. Clearing a script with -1 therefore does not bring the script
    // instance into being, while setting a real one does. Layer_CopyFromRoom and
    // Layer_LoadFromBuffer make the same test, so a layer with a script has the instance whichever
    // way it came about.
    if (NeedsScriptInstance && layer->*Field != -1)
        Layer_EnsureScriptInstance();
}

// Gives back the stored number as it is, so a field that holds -1 reads the same as the -1 handed
// over for a failed call.
template <int32_t RoomLayer::*Field>
void GetWhole(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count(name, 1, argCount, result, -1.0))
        return;
    if (RoomLayer* layer = LayerOf(args))
        Result_SetReal(result, layer->*Field);
}

void F_LayerScriptBegin(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetWhole<&RoomLayer::beginScript, true>("layer_script_begin", r, n, a);
}
void F_LayerScriptEnd(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetWhole<&RoomLayer::endScript, true>("layer_script_end", r, n, a);
}
// Passes false, because a shader index needs no script instance to run on.
void F_LayerShader(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetWhole<&RoomLayer::shader, false>("layer_shader", r, n, a);
}
void F_LayerGetScriptBegin(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    GetWhole<&RoomLayer::beginScript>("layer_get_script_begin", r, n, a);
}
void F_LayerGetScriptEnd(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    GetWhole<&RoomLayer::endScript>("layer_get_script_end", r, n, a);
}
void F_LayerGetShader(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    GetWhole<&RoomLayer::shader>("layer_get_shader", r, n, a);
}

// The target room: no count check, and the result left as the caller set it
// where there is none to give.
void F_LayerSetTargetRoom(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The number is stored without checking that such a room exists; later built-ins find that out
    // through Layer_GetTargetRoom and handle null. A call without arguments leaves the former
    // target in place.
    if (argCount >= 1)
        g_LayerSystem.targetRoom = GetArgInt32(args, 0);
}
void F_LayerGetTargetRoom(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, g_LayerSystem.targetRoom);
}
void F_LayerResetTargetRoom(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // After this layer_get_target_room answers -1.
    g_LayerSystem.targetRoom = -1;
}

// Lists the ids in the room's list order. A room whose layers are all dynamic, or that has none,
// gives an empty array, unlike layer_get_id_at_depth with its [-1]; with no room the result is not
// an array.
void F_LayerGetAll(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (!LayerArgs_Count("layer_get_all", 0, argCount, result, -1.0, "doesn't take any arguments"))
        return;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr)
        return;
    std::vector<int32_t> ids;
    for (RoomLayer* layer = room->layers.first; layer != nullptr; layer = layer->next)
        if (!layer->dynamic)
            ids.push_back(layer->id);
    Result_SetNumberArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

// Takes in elements of all kinds, so a script has to sort them out with layer_get_element_type.
// The ids are copied out first, so the script's array does not depend on the list afterwards. An
// empty layer gives an empty array.
void F_LayerGetAllElements(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_get_all_elements", 1, argCount, result, -1.0, "takes one argument"))
        return;
    RoomLayer* layer = LayerOrLine(args, "layer_get_all_elements() - can't find specified layer\n");
    if (layer == nullptr)
        return;
    std::vector<int32_t> ids;
    for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next)
        ids.push_back(element->id);
    Result_SetNumberArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

void F_LayerGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_get_name", 1, argCount, result, -1.0, "takes a layer name or ID"))
        return;
    // A layer without a name answers with an empty string, which sets it apart from a missing
    // layer, where no string is written here.
    if (RoomLayer* layer = LayerOf(args))
        SetStringValue(result, layer->name != nullptr ? layer->name : "");
}

// Moves a layer to another depth and makes the instances attached to it follow. The other kinds of
// element are not touched.
void F_LayerDepth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_depth", 2, argCount, result, -1.0, "wrong number of parameters"))
        return;
    RoomLayer* layer = LayerOrLine(args, "layer_depth() - can't find specified layer\n");
    if (layer == nullptr)
        return;
    const int32_t depth = GetArgInt32(args, 1);
    // Nothing is moved or queued for an equal depth. Instances whose own depth differs from the
    // layer's are therefore not pulled back by setting the same depth again.
    if (depth == layer->depth)
        return;
    Layer_SetDepth(Layer_GetTargetRoom(), layer, depth, false);
    // Runs after Layer_SetDepth, over the elements of the moved layer. Changing m_depth alone is
    // not enough: the instance is also put on the pending list of depth changes. The unique add
    // keeps it there once, even if the layer changes depth several times before that list is
    // worked off.
    for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next) {
        if (CInstance* instance = AttachedInstance(element)) {
            instance->m_depth = static_cast<float>(depth);
            PendingInstanceList_AddUnique(PendingInstanceList().depthChanged, instance);
        }
    }
}

// The element of argument 0 with its layer, or the console lines.
LayerElement* ElementOrLine(const char* name, const ScriptValue* args, RoomLayer** layer)
{
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) {
        DebugConsole->Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    // Besides the element, the lookup reports its layer through the out parameter. Callers set
    // that to null beforehand, so it has a known value when the lookup is not reached.
    LayerElement* element = Layer_FindElement(room, GetArgInt32(args, 0), layer);
    if (element == nullptr)
        DebugConsole->Output("%s() - can't find specified element\n", name);
    return element;
}

void F_LayerGetElementLayer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_get_element_layer", 1, argCount, result, -1.0, "takes a single parameter"))
        return;
    RoomLayer* layer = nullptr;
    if (ElementOrLine("layer_get_element_layer", args, &layer) == nullptr)
        return;
    // Finding the element is not enough here, as the lookup may leave the layer null; reading its
    // id without this test would then crash.
    if (layer == nullptr) {
        DebugConsole->Output("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    Result_SetReal(result, layer->id);
}

void F_LayerGetElementType(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_get_element_type", 1, argCount, result, -1.0, "takes a single parameter"))
        return;
    RoomLayer* layer = nullptr;
    // The result is the element's kind number itself, so the values of the LAYER_ELEMENT_
    // constants are visible to scripts and cannot be renumbered freely. The layer is asked for
    // just because the lookup takes a place to put it.
    if (LayerElement* element = ElementOrLine("layer_get_element_type", args, &layer))
        Result_SetReal(result, element->kind);
}

void F_LayerElementMove(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_element_move", 2, argCount, result, -1.0, "takes two parameters"))
        return;
    RoomLayer* layer = nullptr;
    LayerElement* element = ElementOrLine("layer_element_move", args, &layer);
    if (element == nullptr)
        return;
    CRoom* room = Layer_GetTargetRoom();
    // The target is looked up by id alone, so a layer name does not work here, unlike argument 0
    // of the built-ins that use LayerOf. The room cannot be null at this point: ElementOrLine
    // would have returned null for it.
    RoomLayer* target = Layer_FindById(room, GetArgInt32(args, 1));
    if (target == nullptr) {
        DebugConsole->Output("layer_element_move() - can't find target layer\n");
        return;
    }
    Layer_MoveElement(room, element, target);
}

// Sets the switch and the depth together and gives no result. The depth is stored even when the
// switch is turned off, so layer_get_forced_depth still reports it.
void F_LayerForceDrawDepth(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount != 2) {
        BuiltinApi_Complain("layer_force_draw_depth", "takes two parameters");
        return;
    }
    g_LayerSystem.forceDrawDepth = GetArgBool(args, 0);
    // Converted to a whole number first and then held to the range: 20000 is stored as 16000, -300
    // stays -300.
    g_LayerSystem.forcedDrawDepth = std::clamp(static_cast<float>(GetArgInt32(args, 1)), -16000.0f, 16000.0f);
}

void F_LayerIsDrawDepthForced(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, g_LayerSystem.forceDrawDepth ? 1.0 : 0.0);
}

void F_LayerGetForcedDepth(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, g_LayerSystem.forcedDrawDepth);
}

// Active instance elements stand at the front of a layer's list and
// deactivated ones at its end, so each walk stops at the first instance
// already in the wanted state.
void F_InstanceActivateLayer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("instance_activate_layer", 1, argCount, result, 0.0))
        return;
    RoomLayer* layer = LayerOf(args);
    if (layer == nullptr)
        return;
    // Walks backwards, since the deactivated instances are at the end. With A1 A2 D1 D2 it
    // activates D2 and D1 and stops at A2. Elements without an attached instance say nothing about
    // the order, so they are stepped over and do not end the walk.
    for (LayerElement* element = layer->elements.last; element != nullptr; element = element->prev) {
        CInstance* instance = AttachedInstance(element);
        if (instance == nullptr)
            continue;
        if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) == 0)
            break;
        instance->SetDeactivated(false);
    }
}

void F_InstanceDeactivateLayer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("instance_deactivate_layer", 1, argCount, result, 0.0))
        return;
    RoomLayer* layer = LayerOf(args);
    if (layer == nullptr)
        return;
    // The mirror of the walk above: with A1 A2 D1 it deactivates A1 and A2 and stops at D1. Both
    // depend on the order that Layer_MoveDeactivatedToEnd sets up at room start; an active
    // instance behind a deactivated one would be missed.
    for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next) {
        CInstance* instance = AttachedInstance(element);
        if (instance == nullptr)
            continue;
        if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0)
            break;
        instance->SetDeactivated(true);
    }
}

void F_LayerInstanceGetInstance(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_instance_get_instance", 1, argCount, result, kNoInstance))
        return;
    // Answers with the id stored in the element and not through the instance pointer, so it also
    // works for an element whose instance is not attached yet. The cast relies on
    // LayerArgs_Element handing back just the kind asked for.
    if (LayerElement* element = LayerArgs_Element(args, LAYER_ELEMENT_INSTANCE))
        Result_SetReal(result, static_cast<LayerInstanceElement*>(element)->instanceId);
}

}  // namespace

// Registration is split over three functions so that the caller can place other rows of the layer
// group between the runs; joining them would change the order of the group. The tables are static,
// so the rows remain valid after the call returns.
void LayerFunctions_RegisterGeneral()
{
    static const BuiltinRow kRows[] = {
        {"layer_get_id", F_LayerGetId, 1, 1},
        {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1, 1},
        {"layer_get_depth", F_LayerGetDepth, 1, 1},
        {"layer_create", F_LayerCreate, 2, 1},
        {"layer_destroy", F_LayerDestroy, 1, 1},
        {"layer_destroy_instances", F_LayerDestroyInstances, 1, 1},
        {"layer_add_instance", F_LayerAddInstance, 2, 1},
        {"layer_has_instance", F_LayerHasInstance, 2, 1},
        {"layer_set_visible", F_LayerSetVisible, 2, 1},
        {"layer_get_visible", F_LayerGetVisible, 1, 1},
        {"layer_exists", F_LayerExists, 1, 1},
        {"layer_x", F_LayerX, 2, 1},
        {"layer_y", F_LayerY, 2, 1},
        {"layer_get_x", F_LayerGetX, 1, 1},
        {"layer_get_y", F_LayerGetY, 1, 1},
        {"layer_hspeed", F_LayerHSpeed, 2, 1},
        {"layer_vspeed", F_LayerVSpeed, 2, 1},
        {"layer_get_hspeed", F_LayerGetHSpeed, 1, 1},
        {"layer_get_vspeed", F_LayerGetVSpeed, 1, 1},
        {"layer_script_begin", F_LayerScriptBegin, 2, 1},
        {"layer_script_end", F_LayerScriptEnd, 2, 1},
        {"layer_shader", F_LayerShader, 2, 1},
        {"layer_get_script_begin", F_LayerGetScriptBegin, 1, 1},
        {"layer_get_script_end", F_LayerGetScriptEnd, 1, 1},
        {"layer_get_shader", F_LayerGetShader, 1, 1},
        {"layer_set_target_room", F_LayerSetTargetRoom, 1, 1},
        {"layer_get_target_room", F_LayerGetTargetRoom, 0, 1},
        {"layer_reset_target_room", F_LayerResetTargetRoom, 0, 1},
        {"layer_get_all", F_LayerGetAll, 0, 1},
        {"layer_get_all_elements", F_LayerGetAllElements, 1, 1},
        {"layer_get_name", F_LayerGetName, 1, 1},
        {"layer_depth", F_LayerDepth, 2, 1},
        {"layer_get_element_layer", F_LayerGetElementLayer, 1, 1},
        {"layer_get_element_type", F_LayerGetElementType, 1, 1},
        {"layer_element_move", F_LayerElementMove, 2, 1},
        {"layer_force_draw_depth", F_LayerForceDrawDepth, 2, 1},
        {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0, 1},
        {"layer_get_forced_depth", F_LayerGetForcedDepth, 0, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}

// The second run, kept apart from the general rows because its place in the group is a different
// one.
void LayerFunctions_RegisterActivation()
{
    static const BuiltinRow kRows[] = {
        {"instance_activate_layer", F_InstanceActivateLayer, 1, 1},
        {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}

// A single row in a function of its own, so that it can be registered after the rest of the group.
void LayerFunctions_RegisterInstanceQuery()
{
    static const BuiltinRow kRows[] = {
        {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
