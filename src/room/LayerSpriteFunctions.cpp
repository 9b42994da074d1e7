// The sprite element built-ins (see LayerSpriteFunctions.h).
#include "room/LayerSpriteFunctions.h"

#include "console/Console.h"
#include "room/Layer.h"
#include "room/LayerArgs.h"
#include "room/LayerElement.h"
#include "vm/BuiltinApi.h"
#include "vm/ScriptValue.h"

namespace {

// Looks up the element named by the first script argument and narrows it to a sprite element. The
// downcast is unchecked, so it relies on the kind passed to LayerArgs_Element to keep other
// element kinds out. A null passes through the cast as null, which is why the callers test the
// pointer before touching a field.
LayerSpriteElement* SpriteArgument(const ScriptValue* args)
{
    return static_cast<LayerSpriteElement*>(LayerArgs_Element(args, LAYER_ELEMENT_SPRITE));
}

// Takes (layer, element name). The result is written here only on a match; on every other path it
// stays as LayerArgs_Count left it, which is handed -1.0 for that purpose.
void F_LayerSpriteGetId(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_sprite_get_id", 2, argCount, result, -1.0))
        return;
    RoomLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr)
        return;
    LayerElement* element = Layer_FindElementByName(layer, GetArgString(args, 1));
    // The lookup by name is not limited to one kind, so the kind is checked before the id is given
    // out as a sprite's.
    if (element != nullptr && element->kind == LAYER_ELEMENT_SPRITE)
        Result_SetReal(result, element->id);
}

// Takes (layer, element id) and searches that one layer only, so a sprite element that sits on a
// different layer does not count as existing here.
void F_LayerSpriteExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_sprite_exists", 2, argCount, result, 0.0))
        return;
    RoomLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    // A layer that was not found skips the search and gives a null element, so both failures end
    // in the single test below.
    LayerElement* element = layer != nullptr ? Layer_FindElementOnLayer(layer, GetArgInt32(args, 1)) : nullptr;
    if (element != nullptr && element->kind == LAYER_ELEMENT_SPRITE)
        Result_SetReal(result, 1.0);
}

// Takes (layer, x, y, sprite). The element is filled in first and added to the layer last, and the
// id that LayerArgs_AddElement returns becomes the script's handle for the other functions.
void F_LayerSpriteCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count("layer_sprite_create", 4, argCount, result, -1.0))
        return;
    // The room is fetched once, so the layer is looked up in the same room the element is then
    // added to.
    CRoom* room = Layer_GetTargetRoom();
    RoomLayer* layer = LayerArgs_Layer(room, args, 0);
    // This check comes before Layer_NewElement, so a bad layer argument leaves no unattached
    // element behind.
    if (layer == nullptr) {
        DebugConsole->Output("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    auto* sprite = static_cast<LayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
    sprite->sprite = GetArgInt32(args, 3);
    sprite->x = GetArgFloat(args, 1);
    sprite->y = GetArgFloat(args, 2);
    Result_SetReal(result, LayerArgs_AddElement(room, layer, sprite));
}

// Nothing is written to the result after the count check, so a script gets no sign of whether an
// element was there to destroy.
void F_LayerSpriteDestroy(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (LayerArgs_Count("layer_sprite_destroy", 1, argCount, result, -1.0))
        LayerArgs_DestroyElement(args);
}

// Setters: (id, value), the value stored as given.
template <float LayerSpriteElement::*Field>
void SetFloat(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count(name, 2, argCount, result, -1.0))
        return;
    // The field is a template argument, so each wrapper below differs only in its member pointer
    // and name. An id without a sprite element changes nothing.
    if (LayerSpriteElement* sprite = SpriteArgument(args))
        sprite->*Field = GetArgFloat(args, 1);
}

// The int32_t counterpart of SetFloat, used for the sprite index and the blend.
template <int32_t LayerSpriteElement::*Field>
void SetInt(const char* name, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count(name, 2, argCount, result, -1.0))
        return;
    if (LayerSpriteElement* sprite = SpriteArgument(args))
        sprite->*Field = GetArgInt32(args, 1);
}

// Getters: (id); the default when there is no such sprite element.
template <typename Field, Field LayerSpriteElement::*Member>
void Get(const char* name, double fallback, ScriptValue* result, int argCount, ScriptValue* args)
{
    if (!LayerArgs_Count(name, 1, argCount, result, -1.0))
        return;
    // The fallback goes in first and is overwritten only when the element is found. A missing
    // element and a wrong argument count can therefore differ: for layer_sprite_get_xscale the
    // first gives 1.0, while the count check is handed -1.0.
    Result_SetReal(result, fallback);
    if (LayerSpriteElement* sprite = SpriteArgument(args))
        Result_SetReal(result, static_cast<double>(sprite->*Member));
}

void F_LayerSpriteChange(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    // Replaces the sprite index alone; image index, speed, scale and the other fields keep their
    // values.
    SetInt<&LayerSpriteElement::sprite>("layer_sprite_change", r, n, a);
}
void F_LayerSpriteIndex(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerSpriteElement::imageIndex>("layer_sprite_index", r, n, a);
}
void F_LayerSpriteSpeed(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerSpriteElement::imageSpeed>("layer_sprite_speed", r, n, a);
}
void F_LayerSpriteXScale(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerSpriteElement::xscale>("layer_sprite_xscale", r, n, a);
}
void F_LayerSpriteYScale(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerSpriteElement::yscale>("layer_sprite_yscale", r, n, a);
}
void F_LayerSpriteAngle(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerSpriteElement::angle>("layer_sprite_angle", r, n, a);
}
void F_LayerSpriteBlend(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetInt<&LayerSpriteElement::blend>("layer_sprite_blend", r, n, a);
}
void F_LayerSpriteAlpha(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerSpriteElement::alpha>("layer_sprite_alpha", r, n, a);
}
void F_LayerSpriteX(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerSpriteElement::x>("layer_sprite_x", r, n, a);
}
void F_LayerSpriteY(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    SetFloat<&LayerSpriteElement::y>("layer_sprite_y", r, n, a);
}

void F_LayerSpriteGetSprite(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<int32_t, &LayerSpriteElement::sprite>("layer_sprite_get_sprite", -1.0, r, n, a);
}
void F_LayerSpriteGetIndex(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    // Returns the stored float without rounding or wrapping it to a frame, so a fraction such as
    // 2.5 reads back as 2.5.
    Get<float, &LayerSpriteElement::imageIndex>("layer_sprite_get_index", -1.0, r, n, a);
}
void F_LayerSpriteGetSpeed(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerSpriteElement::imageSpeed>("layer_sprite_get_speed", 0.0, r, n, a);
}
void F_LayerSpriteGetXScale(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerSpriteElement::xscale>("layer_sprite_get_xscale", 1.0, r, n, a);
}
void F_LayerSpriteGetYScale(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerSpriteElement::yscale>("layer_sprite_get_yscale", 1.0, r, n, a);
}
void F_LayerSpriteGetAngle(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerSpriteElement::angle>("layer_sprite_get_angle", 0.0, r, n, a);
}
void F_LayerSpriteGetBlend(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The blend reads back unsigned: all 32 bits as stored.
    if (!LayerArgs_Count("layer_sprite_get_blend", 1, argCount, result, -1.0))
        return;
    Result_SetReal(result, 0.0);
    // Get would convert the signed field directly, turning a stored -1 into -1.0. Going through
    // uint32_t gives 4294967295 instead, and a double holds every 32-bit value exactly.
    if (LayerSpriteElement* sprite = SpriteArgument(args))
        Result_SetReal(result, static_cast<uint32_t>(sprite->blend));
}
void F_LayerSpriteGetAlpha(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerSpriteElement::alpha>("layer_sprite_get_alpha", 0.0, r, n, a);
}
void F_LayerSpriteGetX(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    // The fallback 0.0 is also an ordinary position, so a script cannot tell a missing element
    // from one at x 0 by this value; layer_sprite_exists can, given the layer.
    Get<float, &LayerSpriteElement::x>("layer_sprite_get_x", 0.0, r, n, a);
}
void F_LayerSpriteGetY(ScriptValue* r, CInstance*, CInstance*, int n, ScriptValue* a)
{
    Get<float, &LayerSpriteElement::y>("layer_sprite_get_y", 0.0, r, n, a);
}

}  // namespace

// Makes the functions above known to scripts under their built-in names. A function without a row
// here cannot be reached from outside, since they all sit in the unnamed namespace.
void LayerSpriteFunctions_Register()
{
    // The first number in each row equals the count its function passes to LayerArgs_Count, and
    // the name is repeated there too, so a change to either must be made in both places. Being
    // static, the table stays valid after this function returns.
    static const BuiltinRow kRows[] = {
        {"layer_sprite_get_id", F_LayerSpriteGetId, 2, 1},
        {"layer_sprite_exists", F_LayerSpriteExists, 2, 1},
        {"layer_sprite_create", F_LayerSpriteCreate, 4, 1},
        {"layer_sprite_destroy", F_LayerSpriteDestroy, 1, 1},
        {"layer_sprite_change", F_LayerSpriteChange, 2, 1},
        {"layer_sprite_index", F_LayerSpriteIndex, 2, 1},
        {"layer_sprite_speed", F_LayerSpriteSpeed, 2, 1},
        {"layer_sprite_xscale", F_LayerSpriteXScale, 2, 1},
        {"layer_sprite_yscale", F_LayerSpriteYScale, 2, 1},
        {"layer_sprite_angle", F_LayerSpriteAngle, 2, 1},
        {"layer_sprite_blend", F_LayerSpriteBlend, 2, 1},
        {"layer_sprite_alpha", F_LayerSpriteAlpha, 2, 1},
        {"layer_sprite_x", F_LayerSpriteX, 2, 1},
        {"layer_sprite_y", F_LayerSpriteY, 2, 1},
        {"layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1, 1},
        {"layer_sprite_get_index", F_LayerSpriteGetIndex, 1, 1},
        {"layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1, 1},
        {"layer_sprite_get_xscale", F_LayerSpriteGetXScale, 1, 1},
        {"layer_sprite_get_yscale", F_LayerSpriteGetYScale, 1, 1},
        {"layer_sprite_get_angle", F_LayerSpriteGetAngle, 1, 1},
        {"layer_sprite_get_blend", F_LayerSpriteGetBlend, 1, 1},
        {"layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1, 1},
        {"layer_sprite_get_x", F_LayerSpriteGetX, 1, 1},
        {"layer_sprite_get_y", F_LayerSpriteGetY, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
