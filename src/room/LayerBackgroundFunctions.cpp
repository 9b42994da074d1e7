// The layer background built-ins (see LayerBackgroundFunctions.h).
#include "room/LayerBackgroundFunctions.h"

#include "console/Console.h"
#include "room/Layer.h"
#include "room/LayerArgs.h"
#include "room/LayerElement.h"
#include "room/LayerLifecycle.h"
#include "vm/BuiltinApi.h"
#include "vm/ScriptValue.h"

namespace {

// Gives scripts access to the backgrounds that stand on layers as elements: finding, creating,
// destroying, and reading or writing one field at a time. A call checks its argument count, which
// also presets the result, then resolves an element id in the room the layer built-ins act on.
// Fields pass through the Set and Get templates, whose parameters name the member and, for
// setters, the argument reader. An id that is unknown or belongs to another kind of element yields
// null here, which setters ignore and getters answer with their default.
LayerBackground* BackgroundArgument(const ScriptValue* args)
{
    auto* element = static_cast<LayerBackgroundElement*>(LayerArgs_Element(args, LAYER_ELEMENT_BACKGROUND));
    return element != nullptr ? element->data : nullptr;
}

// Looks on the layer for an element that bears the layer's own name, and returns its id if it is a
// background. With no such layer or element, or one of another kind, the preset -1 stands.
void F_LayerBackgroundGetId(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_background_get_id", 1, argCount, result, -1.0))
        return;
    RoomLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    LayerElement* element = layer != nullptr ? Layer_FindElementByName(layer, layer->name) : nullptr;
    if (element != nullptr && element->kind == LAYER_ELEMENT_BACKGROUND)
        Result_SetReal(result, element->id);
}

// Searches the given layer only, so a background that stands on a different layer of the room
// gives 0.
void F_LayerBackgroundExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_background_exists", 2, argCount, result, 0.0))
        return;
    RoomLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    LayerElement* element = layer != nullptr ? Layer_FindElementOnLayer(layer, GetArgInt32(args, 1)) : nullptr;
    if (element != nullptr && element->kind == LAYER_ELEMENT_BACKGROUND)
        Result_SetReal(result, 1.0);
}

// Returns the new element's id, or -1 when the layer is not found. The sprite index is stored as
// given, without a check that such a sprite exists.
void F_LayerBackgroundCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_background_create", 2, argCount, result, -1.0))
        return;
    CRoom* room = Layer_GetTargetRoom();
    RoomLayer* layer = LayerArgs_Layer(room, args, 0);
    if (layer == nullptr) {
        DebugConsole->Output("layer_background_create() - could not find specified layer in current room\n");
        return;
    }
    auto* element = static_cast<LayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    // The background data is attached and filled before the element is added, because adding can
    // resolve it at once when the room is the current one.
    element->data = Layer_NewBackground();
    element->data->sprite = GetArgInt32(args, 1);
    Result_SetReal(result, LayerArgs_AddElement(room, layer, element));
}

// The result is -1 whether or not an element was removed, so a script cannot tell the cases apart
// by it.
void F_LayerBackgroundDestroy(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (LayerArgs_Count("layer_background_destroy", 1, argCount, result, -1.0))
        LayerArgs_DestroyElement(args);
}

// Setters: (id, value).
template <typename Field, Field LayerBackground::*Member, Field (*Read)(const ScriptValue*, int)>
void Set(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    // The preset -1 is never replaced, so setters return -1 on success as well.
    if (!LayerArgs_Count(name, 2, argCount, result, -1.0))
        return;
    // An id without a background is passed over silently, and the value argument is then not read.
    if (LayerBackground* background = BackgroundArgument(args))
        background->*Member = Read(args, 1);
}

// Getters: (id); the default after a passed count check.
template <typename Field, Field LayerBackground::*Member>
void Get(const char* name, double fallback, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count(name, 1, argCount, result, -1.0))
        return;
    // Replaces the -1 of the count check, so a missing background gives the field's own default:
    // for alpha, a wrong count gives -1 and an unknown id gives 0.
    Result_SetReal(result, fallback);
    // Flags become 1 or 0. Floats are widened, so a stored 0.1 reads back as about 0.100000001 and
    // should not be compared exactly with a script's 0.1.
    if (LayerBackground* background = BackgroundArgument(args))
        Result_SetReal(result, static_cast<double>(background->*Member));
}

void F_LayerBackgroundVisible(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Instances of Set differ in field and reader; the reader's type has to match the member's, or
    // the template does not compile.
    Set<bool, &LayerBackground::visible, GetArgBool>("layer_background_visible", result, argCount, args);
}

void F_LayerBackgroundHTiled(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Set<bool, &LayerBackground::htiled, GetArgBool>("layer_background_htiled", result, argCount, args);
}

void F_LayerBackgroundVTiled(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Set<bool, &LayerBackground::vtiled, GetArgBool>("layer_background_vtiled", result, argCount, args);
}

void F_LayerBackgroundStretch(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Set<bool, &LayerBackground::stretch, GetArgBool>("layer_background_stretch", result, argCount, args);
}

void F_LayerBackgroundXScale(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Set<float, &LayerBackground::xscale, GetArgFloat>("layer_background_xscale", result, argCount, args);
}

void F_LayerBackgroundYScale(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Set<float, &LayerBackground::yscale, GetArgFloat>("layer_background_yscale", result, argCount, args);
}

void F_LayerBackgroundAlpha(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Set<float, &LayerBackground::alpha, GetArgFloat>("layer_background_alpha", result, argCount, args);
}

void F_LayerBackgroundIndex(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Stored as a float, so a fractional image index is kept.
    Set<float, &LayerBackground::imageIndex, GetArgFloat>("layer_background_index", result, argCount, args);
}

void F_LayerBackgroundSpeed(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Set<float, &LayerBackground::imageSpeed, GetArgFloat>("layer_background_speed", result, argCount, args);
}

void F_LayerBackgroundBlend(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The colour number is stored unchanged, with no range check.
    Set<int32_t, &LayerBackground::blend, GetArgInt32>("layer_background_blend", result, argCount, args);
}

// Also registered as layer_background_change; since the name is fixed here, a wrong argument count
// is reported as layer_background_sprite under both names.
void F_LayerBackgroundSprite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Set<int32_t, &LayerBackground::sprite, GetArgInt32>("layer_background_sprite", result, argCount, args);
}

void F_LayerBackgroundGetVisible(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The default is 1, so an id without a background reads as visible; layer_background_exists is
    // the call that tells whether it is there.
    Get<bool, &LayerBackground::visible>("layer_background_get_visible", 1.0, result, argCount, args);
}

void F_LayerBackgroundGetSprite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The default equals the wrong-count result, so -1 can mean a wrong count, a missing
    // background or a stored -1.
    Get<int32_t, &LayerBackground::sprite>("layer_background_get_sprite", -1.0, result, argCount, args);
}

void F_LayerBackgroundGetHTiled(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Get<bool, &LayerBackground::htiled>("layer_background_get_htiled", 0.0, result, argCount, args);
}

void F_LayerBackgroundGetVTiled(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Get<bool, &LayerBackground::vtiled>("layer_background_get_vtiled", 0.0, result, argCount, args);
}

void F_LayerBackgroundGetXScale(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Scales default to 1, the neutral factor, so a calculation with the result of a missing
    // background is not zeroed.
    Get<float, &LayerBackground::xscale>("layer_background_get_xscale", 1.0, result, argCount, args);
}

void F_LayerBackgroundGetYScale(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Get<float, &LayerBackground::yscale>("layer_background_get_yscale", 1.0, result, argCount, args);
}

void F_LayerBackgroundGetStretch(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Get<bool, &LayerBackground::stretch>("layer_background_get_stretch", 0.0, result, argCount, args);
}

void F_LayerBackgroundGetBlend(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // A 32-bit integer fits a double exactly, so the value set comes back unchanged.
    Get<int32_t, &LayerBackground::blend>("layer_background_get_blend", 0.0, result, argCount, args);
}

void F_LayerBackgroundGetAlpha(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Unlike the scales, the default is 0, which is also what a fully transparent background
    // returns.
    Get<float, &LayerBackground::alpha>("layer_background_get_alpha", 0.0, result, argCount, args);
}

void F_LayerBackgroundGetIndex(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // As with the sprite getter, -1 stands for both a wrong count and a missing background.
    Get<float, &LayerBackground::imageIndex>("layer_background_get_index", -1.0, result, argCount, args);
}

void F_LayerBackgroundGetSpeed(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Get<float, &LayerBackground::imageSpeed>("layer_background_get_speed", 0.0, result, argCount, args);
}

}  // namespace

void LayerBackgroundFunctions_Register()
{
    // The number after the function equals the count that function checks itself: 2 for setters,
    // exists and create, 1 for getters, get_id and destroy. Change both together, or the table and
    // the check will disagree.
    static const BuiltinRow kRows[] = {
        {"layer_background_get_id", F_LayerBackgroundGetId, 1, 1},
        {"layer_background_exists", F_LayerBackgroundExists, 2, 1},
        {"layer_background_create", F_LayerBackgroundCreate, 2, 1},
        {"layer_background_destroy", F_LayerBackgroundDestroy, 1, 1},
        {"layer_background_visible", F_LayerBackgroundVisible, 2, 1},
        {"layer_background_htiled", F_LayerBackgroundHTiled, 2, 1},
        {"layer_background_vtiled", F_LayerBackgroundVTiled, 2, 1},
        {"layer_background_xscale", F_LayerBackgroundXScale, 2, 1},
        {"layer_background_yscale", F_LayerBackgroundYScale, 2, 1},
        {"layer_background_stretch", F_LayerBackgroundStretch, 2, 1},
        {"layer_background_blend", F_LayerBackgroundBlend, 2, 1},
        {"layer_background_alpha", F_LayerBackgroundAlpha, 2, 1},
        {"layer_background_index", F_LayerBackgroundIndex, 2, 1},
        {"layer_background_speed", F_LayerBackgroundSpeed, 2, 1},
        {"layer_background_sprite", F_LayerBackgroundSprite, 2, 1},
        {"layer_background_change", F_LayerBackgroundSprite, 2, 1},
        {"layer_background_get_visible", F_LayerBackgroundGetVisible, 1, 1},
        {"layer_background_get_sprite", F_LayerBackgroundGetSprite, 1, 1},
        {"layer_background_get_htiled", F_LayerBackgroundGetHTiled, 1, 1},
        {"layer_background_get_vtiled", F_LayerBackgroundGetVTiled, 1, 1},
        {"layer_background_get_xscale", F_LayerBackgroundGetXScale, 1, 1},
        {"layer_background_get_yscale", F_LayerBackgroundGetYScale, 1, 1},
        {"layer_background_get_stretch", F_LayerBackgroundGetStretch, 1, 1},
        {"layer_background_get_blend", F_LayerBackgroundGetBlend, 1, 1},
        {"layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1, 1},
        {"layer_background_get_index", F_LayerBackgroundGetIndex, 1, 1},
        {"layer_background_get_speed", F_LayerBackgroundGetSpeed, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
