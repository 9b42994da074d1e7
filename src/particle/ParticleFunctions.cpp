// The particle built-ins (see ParticleFunctions.h). Each routine reads its
// arguments from the last to the first, so that when several have the wrong
// kind the last one's error is the one reported, and reads none unless the
// caller passed them all.
#include "particle/ParticleFunctions.h"

#include "particle/Effect.h"
#include "particle/ParticleEmitter.h"
#include "particle/ParticleSystem.h"
#include "particle/ParticleSystemDraw.h"
#include "particle/ParticleSystemLayer.h"
#include "particle/ParticleSystemUpdate.h"
#include "particle/ParticleType.h"
#include "room/Layer.h"
#include "room/LayerArgs.h"
#include "vm/BuiltinApi.h"

namespace {

using Args = ScriptValue*;

// ---- Types

void F_PartTypeCreate(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // Ids and yes-or-no answers go back to the script as reals, here and in the routines below.
    Result_SetReal(result, ParticleType_Create());
}
// The built-in effects take their types from the same ParticleType_Create, so an id given here can
// also name one of theirs.
void F_PartTypeDestroy(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount >= 1)
        ParticleType_Destroy(GetArgInt32(args, 0));
}
void F_PartTypeExists(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // With no argument the result is left as the caller set it up; the routine writes nothing to
    // it.
    if (argCount >= 1)
        Result_SetReal(result, ParticleType_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
void F_PartTypeClear(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount >= 1)
        ParticleType_Clear(GetArgInt32(args, 0));
}
void F_PartTypeShape(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 2)
        return;
    // The local fixes the order: C++ does not say in which order a call's arguments are evaluated,
    // so reading both inside the call could report the wrong argument's error. The id, read inside
    // the call, then comes last. The routines below follow the same pattern.
    const int32_t shape = GetArgInt32(args, 1);
    ParticleType_Shape(GetArgInt32(args, 0), shape);
}
void F_PartTypeSprite(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 5)
        return;
    // Script order is id, sprite, animate, stretch, random, and the reads go backwards through it.
    // A script that passes the wrong kind for both sprite and random therefore hears about random.
    const bool random = GetArgBool(args, 4);
    const bool stretch = GetArgBool(args, 3);
    const bool animate = GetArgBool(args, 2);
    const int32_t sprite = GetArgInt32(args, 1);
    ParticleType_Sprite(GetArgInt32(args, 0), sprite, animate, stretch, random);
}

// The four reals of size, speed and direction: min, max, increment, wiggle.
template <void (*Set)(int32_t, float, float, float, float)>
void F_PartTypeFourReals(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // The setter is a template parameter, so each setter gives a plain function with the signature
    // the table rows need while this body is written once. A setter whose four floats came in
    // another order would compile here without complaint.
    if (argCount < 5)
        return;
    const float wiggle = GetArgFloat(args, 4);
    const float increment = GetArgFloat(args, 3);
    const float max = GetArgFloat(args, 2);
    const float min = GetArgFloat(args, 1);
    Set(GetArgInt32(args, 0), min, max, increment, wiggle);
}
void F_PartTypeScale(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 3)
        return;
    const float y = GetArgFloat(args, 2);
    const float x = GetArgFloat(args, 1);
    ParticleType_Scale(GetArgInt32(args, 0), x, y);
}

// Life, step and death: two integers after the id.
template <void (*Set)(int32_t, int32_t, int32_t)>
void F_PartTypeTwoInts(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 3)
        return;
    const int32_t second = GetArgInt32(args, 2);
    const int32_t first = GetArgInt32(args, 1);
    Set(GetArgInt32(args, 0), first, second);
}
void F_PartTypeOrientation(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 6)
        return;
    // The flag is the last argument and so is read first. It is also why orientation cannot share
    // the four-real template.
    const bool relative = GetArgBool(args, 5);
    const float wiggle = GetArgFloat(args, 4);
    const float increment = GetArgFloat(args, 3);
    const float max = GetArgFloat(args, 2);
    const float min = GetArgFloat(args, 1);
    ParticleType_Orientation(GetArgInt32(args, 0), min, max, increment, wiggle, relative);
}
void F_PartTypeGravity(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 3)
        return;
    // Direction is read first but handed over second; both are floats, so the compiler would not
    // notice a swap.
    const float direction = GetArgFloat(args, 2);
    const float amount = GetArgFloat(args, 1);
    ParticleType_Gravity(GetArgInt32(args, 0), amount, direction);
}
void F_PartTypeColour1(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 2)
        return;
    const uint32_t colour = GetArgWord(args, 1);
    ParticleType_Colour1(GetArgInt32(args, 0), colour);
}
template <void (*Set)(int32_t, uint32_t, uint32_t)>
void F_PartTypeTwoColours(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 3)
        return;
    const uint32_t colour2 = GetArgWord(args, 2);
    const uint32_t colour1 = GetArgWord(args, 1);
    Set(GetArgInt32(args, 0), colour1, colour2);
}
void F_PartTypeColour3(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 4)
        return;
    const uint32_t colour3 = GetArgWord(args, 3);
    const uint32_t colour2 = GetArgWord(args, 2);
    const uint32_t colour1 = GetArgWord(args, 1);
    ParticleType_Colour3(GetArgInt32(args, 0), colour1, colour2, colour3);
}
// RGB and HSV: six channel bounds after the id.
template <void (*Set)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>
void F_PartTypeChannels(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 7)
        return;
    int32_t v[6];
    // Counts down to keep the last-to-first rule: i = 5 reads argument 6 and i = 0 reads argument
    // 1, so v ends up in script order with the first bound in v[0]. The id, argument 0, follows in
    // the call below.
    for (int i = 5; i >= 0; --i)
        v[i] = GetArgInt32(args, i + 1);
    Set(GetArgInt32(args, 0), v[0], v[1], v[2], v[3], v[4], v[5]);
}
void F_PartTypeAlpha1(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 2)
        return;
    const float alpha = GetArgFloat(args, 1);
    ParticleType_Alpha1(GetArgInt32(args, 0), alpha);
}
void F_PartTypeAlpha2(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 3)
        return;
    const float alpha2 = GetArgFloat(args, 2);
    const float alpha1 = GetArgFloat(args, 1);
    ParticleType_Alpha2(GetArgInt32(args, 0), alpha1, alpha2);
}
void F_PartTypeAlpha3(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 4)
        return;
    // part_type_alpha leads here too, so that name needs three alphas after the id and does
    // nothing with fewer.
    const float alpha3 = GetArgFloat(args, 3);
    const float alpha2 = GetArgFloat(args, 2);
    const float alpha1 = GetArgFloat(args, 1);
    ParticleType_Alpha3(GetArgInt32(args, 0), alpha1, alpha2, alpha3);
}
void F_PartTypeBlend(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 2)
        return;
    const bool additive = GetArgBool(args, 1);
    ParticleType_Blend(GetArgInt32(args, 0), additive);
}

// ---- Systems

void F_PartSystemCreate(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // Here -1 stands in the place of a layer id and true in that of the persistent flag; the
    // effects' own systems are made with the same two values.
    Result_SetReal(result, ParticleSystem_Create(-1, true));
}
// The operations on a system id alone.
template <void (*Op)(int32_t)>
void F_PartSystemOne(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // Op may belong to another module: the rows also use this for ParticleEmitter_DestroyAll,
    // which likewise takes a system id and nothing else.
    if (argCount >= 1)
        Op(GetArgInt32(args, 0));
}
void F_PartSystemExists(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount >= 1)
        Result_SetReal(result, ParticleSystem_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
// The flag setters: draw order and the automatic update and draw.
template <void (*Set)(int32_t, bool)>
void F_PartSystemFlag(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 2)
        return;
    const bool flag = GetArgBool(args, 1);
    Set(GetArgInt32(args, 0), flag);
}
void F_PartSystemDepth(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 2)
        return;
    const float depth = GetArgFloat(args, 1);
    ParticleSystem_Depth(GetArgInt32(args, 0), depth);
}
void F_PartSystemPosition(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 3)
        return;
    const float y = GetArgFloat(args, 2);
    const float x = GetArgFloat(args, 1);
    ParticleSystem_Position(GetArgInt32(args, 0), x, y);
}
void F_PartSystemCreateLayer(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // Written first so that both failures below, no argument and a layer that cannot be found,
    // leave -1 for the script without further code.
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    // The argCount test comes first so that argument 1 is not read when it was not passed. A call
    // with the layer alone makes a system that is not persistent.
    const bool persistent = argCount >= 2 && GetArgBool(args, 1);
    // The layer is looked up in the room that Layer_GetTargetRoom gives. The system is made after
    // the lookup, so a failed one leaves no stray system behind.
    const RoomLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (layer != nullptr)
        Result_SetReal(result, ParticleSystem_Create(layer->id, persistent));
}
void F_PartSystemGetLayer(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount >= 1)
        Result_SetReal(result, ParticleSystem_GetLayer(GetArgInt32(args, 0)));
}
void F_PartSystemLayer(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Result_SetReal(result, -1);
    if (argCount < 2)
        return;
    const RoomLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 1);
    // Read before the null test, so a wrong kind of id is reported even when the layer was not
    // found.
    const int32_t id = GetArgInt32(args, 0);
    if (layer != nullptr)
        ParticleSystem_Layer(id, layer->id);
}

// ---- Particles

void F_PartParticlesCreate(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 5)
        return;
    const int32_t number = GetArgInt32(args, 4);
    const int32_t type = GetArgInt32(args, 3);
    const float y = GetArgFloat(args, 2);
    const float x = GetArgFloat(args, 1);
    ParticleSystem_CreateParticles(GetArgInt32(args, 0), x, y, type, number);
}
void F_PartParticlesCreateColour(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 6)
        return;
    // The colour sits between type and number, so the number is argument 5 here and argument 4 in
    // the plain version above.
    const int32_t number = GetArgInt32(args, 5);
    const uint32_t colour = GetArgWord(args, 4);
    const int32_t type = GetArgInt32(args, 3);
    const float y = GetArgFloat(args, 2);
    const float x = GetArgFloat(args, 1);
    ParticleSystem_CreateParticlesColour(GetArgInt32(args, 0), x, y, type, colour, number);
}
void F_PartParticlesCount(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount >= 1)
        Result_SetReal(result, ParticleSystem_CountParticles(GetArgInt32(args, 0)));
}

// ---- Emitters

void F_PartEmitterCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // An invalid system gives -1, which the script receives as the id; handed back to the other
    // emitter routines, it fails their slot check.
    if (argCount >= 1)
        Result_SetReal(result, ParticleEmitter_Create(GetArgInt32(args, 0)));
}
// The operations on a system and an emitter.
template <void (*Op)(int32_t, int32_t)>
void F_PartEmitterTwo(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 2)
        return;
    // The emitter id means nothing without its system: it is an index into that system's list, so
    // the same number may name emitters in several systems.
    const int32_t emitter = GetArgInt32(args, 1);
    Op(GetArgInt32(args, 0), emitter);
}
void F_PartEmitterExists(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 2)
        return;
    const int32_t emitter = GetArgInt32(args, 1);
    // Answers 0 alike for an invalid system, an id outside the list and a destroyed emitter.
    Result_SetReal(result, ParticleEmitter_Exists(GetArgInt32(args, 0), emitter) ? 1 : 0);
}
void F_PartEmitterRegion(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 8)
        return;
    // Script order is system, emitter, xMin, xMax, yMin, yMax, shape, distribution. The bounds
    // come in pairs per axis, not as two corners, and four floats in a row give no warning when
    // mixed up.
    const int32_t distribution = GetArgInt32(args, 7);
    const int32_t shape = GetArgInt32(args, 6);
    const float yMax = GetArgFloat(args, 5);
    const float yMin = GetArgFloat(args, 4);
    const float xMax = GetArgFloat(args, 3);
    const float xMin = GetArgFloat(args, 2);
    const int32_t emitter = GetArgInt32(args, 1);
    ParticleEmitter_Region(GetArgInt32(args, 0), emitter, xMin, xMax, yMin, yMax, shape, distribution);
}
// Burst and stream: system, emitter, type, number.
template <void (*Op)(int32_t, int32_t, int32_t, int32_t)>
void F_PartEmitterEmit(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (argCount < 4)
        return;
    // May be negative and is passed on unchanged: in a burst, -4 means one particle with a chance
    // of 1 in 4. Filtering for positive numbers here would break that.
    const int32_t number = GetArgInt32(args, 3);
    const int32_t type = GetArgInt32(args, 2);
    const int32_t emitter = GetArgInt32(args, 1);
    // A burst makes its particles within this call, while a stream merely stores type and number
    // for later updates.
    Op(GetArgInt32(args, 0), emitter, type, number);
}

// ---- Effects

template <bool Above>
void F_EffectCreate(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // Above picks the system at compile time, which gives the two registered create routines from
    // one body.
    if (argCount < 5)
        return;
    const uint32_t colour = GetArgWord(args, 4);
    const int32_t size = GetArgInt32(args, 3);
    const float y = GetArgFloat(args, 2);
    const float x = GetArgFloat(args, 1);
    // The kind is read last and is not checked here; Effect_Create makes nothing for a value
    // outside 0..11 and takes a size other than 0 and 2 as medium.
    Effect_Create(Above, GetArgInt32(args, 0), x, y, size, colour);
}
void F_EffectClear(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    Effect_ClearAll();
}

}  // namespace

// Puts the particle routines into the built-in table by name. For a new setter whose signature a
// template above already covers, a row with the matching instance is enough; otherwise it needs a
// routine of its own as well.
void ParticleFunctions_Register(bool version2)
{
    // The third column is the number of arguments, in line with the argCount test of the routine:
    // 5 for part_type_sprite, which returns when argCount < 5. Change the two together. The color
    // and colour spellings share their routines, so a change to one of these reaches both names.
    static const BuiltinRow kTypeRows[] = {
        {"part_type_create", F_PartTypeCreate, 0, 1},
        {"part_type_destroy", F_PartTypeDestroy, 1, 1},
        {"part_type_exists", F_PartTypeExists, 1, 1},
        {"part_type_clear", F_PartTypeClear, 1, 1},
        {"part_type_shape", F_PartTypeShape, 2, 1},
        {"part_type_sprite", F_PartTypeSprite, 5, 1},
        {"part_type_size", F_PartTypeFourReals<ParticleType_Size>, 5, 1},
        {"part_type_scale", F_PartTypeScale, 3, 1},
        {"part_type_life", F_PartTypeTwoInts<ParticleType_Life>, 3, 1},
        {"part_type_step", F_PartTypeTwoInts<ParticleType_Step>, 3, 1},
        {"part_type_death", F_PartTypeTwoInts<ParticleType_Death>, 3, 1},
        {"part_type_speed", F_PartTypeFourReals<ParticleType_Speed>, 5, 1},
        {"part_type_direction", F_PartTypeFourReals<ParticleType_Direction>, 5, 1},
        {"part_type_orientation", F_PartTypeOrientation, 6, 1},
        {"part_type_gravity", F_PartTypeGravity, 3, 1},
        {"part_type_color_mix", F_PartTypeTwoColours<ParticleType_ColourMix>, 3, 1},
        {"part_type_color_rgb", F_PartTypeChannels<ParticleType_ColourRGB>, 7, 1},
        {"part_type_color_hsv", F_PartTypeChannels<ParticleType_ColourHSV>, 7, 1},
        {"part_type_color1", F_PartTypeColour1, 2, 1},
        {"part_type_color2", F_PartTypeTwoColours<ParticleType_Colour2>, 3, 1},
        {"part_type_color3", F_PartTypeColour3, 4, 1},
        {"part_type_color", F_PartTypeColour3, 4, 1},
        {"part_type_colour_mix", F_PartTypeTwoColours<ParticleType_ColourMix>, 3, 1},
        {"part_type_colour_rgb", F_PartTypeChannels<ParticleType_ColourRGB>, 7, 1},
        {"part_type_colour_hsv", F_PartTypeChannels<ParticleType_ColourHSV>, 7, 1},
        {"part_type_colour1", F_PartTypeColour1, 2, 1},
        {"part_type_colour2", F_PartTypeTwoColours<ParticleType_Colour2>, 3, 1},
        {"part_type_colour3", F_PartTypeColour3, 4, 1},
        {"part_type_colour", F_PartTypeColour3, 4, 1},
        {"part_type_alpha1", F_PartTypeAlpha1, 2, 1},
        {"part_type_alpha2", F_PartTypeAlpha2, 3, 1},
        {"part_type_alpha3", F_PartTypeAlpha3, 4, 1},
        {"part_type_alpha", F_PartTypeAlpha3, 4, 1},
        {"part_type_blend", F_PartTypeBlend, 2, 1},
    };
    static const BuiltinRow kSystemRows[] = {
        {"part_system_create", F_PartSystemCreate, 0, 1},
        {"part_system_destroy", F_PartSystemOne<ParticleSystem_Destroy>, 1, 1},
        {"part_system_exists", F_PartSystemExists, 1, 1},
        {"part_system_clear", F_PartSystemOne<ParticleSystem_Clear>, 1, 1},
        {"part_system_draw_order", F_PartSystemFlag<ParticleSystem_DrawOrder>, 2, 1},
        {"part_system_depth", F_PartSystemDepth, 2, 1},
        {"part_system_position", F_PartSystemPosition, 3, 1},
        {"part_system_automatic_update", F_PartSystemFlag<ParticleSystem_AutomaticUpdate>, 2, 1},
        {"part_system_automatic_draw", F_PartSystemFlag<ParticleSystem_AutomaticDraw>, 2, 1},
        {"part_system_update", F_PartSystemOne<ParticleSystem_Update>, 1, 1},
        {"part_system_drawit", F_PartSystemOne<ParticleSystem_DrawIt>, 1, 1},
    };
    // part_system_create_layer states 2 arguments, though its routine also copes with 1.
    static const BuiltinRow kSystemLayerRows[] = {
        {"part_system_create_layer", F_PartSystemCreateLayer, 2, 1},
        {"part_system_get_layer", F_PartSystemGetLayer, 1, 1},
        {"part_system_layer", F_PartSystemLayer, 2, 1},
    };
    // Rows may use templates from other sections: part_particles_clear and
    // part_emitter_destroy_all take a system id alone and so go through F_PartSystemOne.
    static const BuiltinRow kParticleRows[] = {
        {"part_particles_create", F_PartParticlesCreate, 5, 1},
        {"part_particles_create_color", F_PartParticlesCreateColour, 6, 1},
        {"part_particles_create_colour", F_PartParticlesCreateColour, 6, 1},
        {"part_particles_clear", F_PartSystemOne<ParticleSystem_ClearParticles>, 1, 1},
        {"part_particles_count", F_PartParticlesCount, 1, 1},
        {"part_emitter_create", F_PartEmitterCreate, 1, 1},
        {"part_emitter_destroy", F_PartEmitterTwo<ParticleEmitter_Destroy>, 2, 1},
        {"part_emitter_destroy_all", F_PartSystemOne<ParticleEmitter_DestroyAll>, 1, 1},
        {"part_emitter_exists", F_PartEmitterExists, 2, 1},
        {"part_emitter_clear", F_PartEmitterTwo<ParticleEmitter_Clear>, 2, 1},
        {"part_emitter_region", F_PartEmitterRegion, 8, 1},
        {"part_emitter_burst", F_PartEmitterEmit<ParticleEmitter_Burst>, 4, 1},
        {"part_emitter_stream", F_PartEmitterEmit<ParticleEmitter_Stream>, 4, 1},
        {"effect_create_below", F_EffectCreate<false>, 5, 1},
        {"effect_create_above", F_EffectCreate<true>, 5, 1},
        {"effect_clear", F_EffectClear, 0, 1},
    };
    BuiltinFunction_RegisterRows(kTypeRows);
    BuiltinFunction_RegisterRows(kSystemRows);
    // The layer routines depend on room layers, so their names are registered here for version 2
    // alone.
    if (version2)
        BuiltinFunction_RegisterRows(kSystemLayerRows);
    BuiltinFunction_RegisterRows(kParticleRows);
}
