// The particle actions: one particle system shared by all of them, sixteen
// particle type slots and sixteen emitter slots, each holding an id or -1;
// and the effect action (see ActionFunctions.h). The system is made by the
// first action that needs it; a slot index outside 0..15 makes the action do
// nothing.
#include "platform/ActionFunctions.h"

#include <cstdint>

#include "instance/Instance.h"
#include "particle/Effect.h"
#include "particle/ParticleEmitter.h"
#include "particle/ParticleSystem.h"
#include "particle/ParticleType.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"

namespace {

using Args = ScriptValue*;

// Handlers for the particle and effect actions turn script slot numbers into particle ids and pass
// the remaining arguments on to the particle layer. The handlers that set up a type go through
// TypeArg, which checks the argument count and makes the type on first use; the emitter handlers
// look up their slot themselves against the shared system. Ids live in s_particles between calls,
// so what one action creates a later one finds by slot number. ActionParticles_Register has to run
// first, because it puts that state into its empty form.
constexpr int kSlots = 16;

struct ActionParticles {
    int32_t system = -1;
    // The two arrays have no initialiser, so they start as zeros, and 0 counts as a held id here.
    // EmptySlots must run before a slot is read.
    int32_t types[kSlots];
    int32_t emitters[kSlots];
};
ActionParticles s_particles;

// Only forgets the ids: nothing is destroyed, so a type or emitter that a slot named lives on
// without a slot pointing to it.
void EmptySlots()
{
    for (int i = 0; i < kSlots; ++i) {
        s_particles.types[i] = -1;
        s_particles.emitters[i] = -1;
    }
}

int32_t System()
{
    // The stored id can outlive its system, so its existence is checked on each call and a fresh
    // system replaces a dead one. The slots are not touched when that happens.
    if (s_particles.system < 0 || !ParticleSystem_Exists(s_particles.system))
        s_particles.system = ParticleSystem_Create(-1, true);
    return s_particles.system;
}

// The slot of the argument, or null outside 0..15.
int32_t* Slot(int32_t* slots, const ScriptValue* args, int index)
{
    // Index 15 gives the last element, while -1 and 16 give null. One range check serves both
    // arrays because they share kSlots as their length.
    const int32_t slot = GetArgInt32(args, index);
    return slot >= 0 && slot < kSlots ? &slots[slot] : nullptr;
}

// The type in the argument's slot, made when the slot is empty; -1 outside
// the slots.
int32_t Type(const ScriptValue* args, int index)
{
    // Called for its side effect: the shared system exists once a type action has run, even when
    // the slot index then turns out to be out of range.
    System();
    int32_t* slot = Slot(s_particles.types, args, index);
    if (slot == nullptr)
        return -1;
    // A held id whose type no longer exists is treated like an empty slot, and the new id is
    // written back so later actions find the same type.
    if (*slot < 0 || !ParticleType_Exists(*slot))
        *slot = ParticleType_Create();
    return *slot;
}

// The type id held in a slot (-1 when empty or outside the slots), as a
// step or death type.
int32_t HeldType(const ScriptValue* args, int index)
{
    // Unlike Type, this makes nothing: an empty slot passes on its -1, and a held id is returned
    // without a check that its type still exists.
    int32_t* slot = Slot(s_particles.types, args, index);
    return slot != nullptr ? *slot : -1;
}

// The type of the slot in the first argument when the caller passed enough
// arguments; -1 otherwise.
int32_t TypeArg(int argCount, int needed, const ScriptValue* args)
{
    // The count is tested before the arguments are read, and callers take any negative result as
    // the signal to do nothing.
    return BuiltinApi_ArgsEnough(argCount, needed) ? Type(args, 0) : -1;
}

void F_ActionPartsystCreate(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    // An existing system is reused and cleared rather than replaced, so its id stays the same
    // across repeated calls.
    const int32_t system = System();
    ParticleSystem_Clear(system);
    ParticleSystem_Depth(system, GetArgRealAsFloat(args, 0));
    // The types and emitters the slots held are left as they are.
    EmptySlots();
}

void F_ActionPartsystDestroy(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    if (s_particles.system >= 0)
        ParticleSystem_Destroy(s_particles.system);
    // Back to -1, so that the next action calling System() makes a new one.
    s_particles.system = -1;
}

void F_ActionPartsystClear(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    // Tests the stored id directly instead of calling System(), since a clear should not create a
    // system just to empty it.
    if (s_particles.system >= 0 && ParticleSystem_Exists(s_particles.system))
        ParticleSystem_Clear(s_particles.system);
}

void F_ActionParttypeCreate(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    const int32_t type = TypeArg(argCount, 6, args);
    if (type < 0)
        return;
    ParticleType_Shape(type, GetArgInt32(args, 1));
    ParticleType_Sprite(type, GetArgInt32(args, 2), true, false, false);
    // The last value is fixed at 0 because the action has no argument for it; the three before it
    // come from arguments 3 to 5.
    ParticleType_Size(type, GetArgRealAsFloat(args, 3), GetArgRealAsFloat(args, 4), GetArgRealAsFloat(args, 5), 0.0f);
}

void F_ActionParttypeCreateOld(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    const int32_t type = TypeArg(argCount, 6, args);
    if (type < 0)
        return;
    ParticleType_Shape(type, GetArgInt32(args, 1));
    // This form takes no sprite and only two size values, which leaves arguments 4 and 5 free for
    // the colours.
    ParticleType_Size(type, GetArgRealAsFloat(args, 2), GetArgRealAsFloat(args, 3), 0.0f, 0.0f);
    ParticleType_Colour2(type, GetArgUInt32(args, 4), GetArgUInt32(args, 5));
}

void F_ActionParttypeColour(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    const int32_t type = TypeArg(argCount, 6, args);
    if (type < 0)
        return;
    // Any nonzero argument 1 selects the two-colour form and 0 the mix; both read the same two
    // colours, and the alpha pair is set either way.
    if (GetArgInt32(args, 1) != 0)
        ParticleType_Colour2(type, GetArgUInt32(args, 2), GetArgUInt32(args, 3));
    else
        ParticleType_ColourMix(type, GetArgUInt32(args, 2), GetArgUInt32(args, 3));
    ParticleType_Alpha2(type, GetArgRealAsFloat(args, 4), GetArgRealAsFloat(args, 5));
}

void F_ActionParttypeLife(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    const int32_t type = TypeArg(argCount, 3, args);
    if (type >= 0)
        ParticleType_Life(type, GetArgInt32(args, 1), GetArgInt32(args, 2));
}

void F_ActionParttypeSpeed(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    const int32_t type = TypeArg(argCount, 6, args);
    if (type < 0)
        return;
    // Argument 5 is negated on the way: 0.5 is passed as -0.5, so a positive argument slows the
    // particles down.
    ParticleType_Speed(type, GetArgRealAsFloat(args, 1), GetArgRealAsFloat(args, 2), -GetArgRealAsFloat(args, 5), 0.0f);
    ParticleType_Direction(type, GetArgRealAsFloat(args, 3), GetArgRealAsFloat(args, 4), 0.0f, 0.0f);
}

void F_ActionParttypeGravity(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    const int32_t type = TypeArg(argCount, 3, args);
    if (type >= 0)
        ParticleType_Gravity(type, GetArgRealAsFloat(args, 1), GetArgRealAsFloat(args, 2));
}

void F_ActionParttypeSecondary(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    const int32_t type = TypeArg(argCount, 5, args);
    if (type < 0)
        return;
    // Each pair is swapped for the call, number first and then type: arguments 1 and 3 are slots,
    // 2 and 4 are numbers. An empty slot hands over -1.
    ParticleType_Step(type, GetArgInt32(args, 2), HeldType(args, 1));
    ParticleType_Death(type, GetArgInt32(args, 4), HeldType(args, 3));
}

void F_ActionPartemitCreate(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 6))
        return;
    // Fetched before the slot is examined, because an emitter id is looked up within a system and
    // may not exist in a newly made one.
    const int32_t system = System();
    int32_t* slot = Slot(s_particles.emitters, args, 0);
    if (slot == nullptr)
        return;
    // A live emitter is kept and only gets a new region; otherwise one is created and its id
    // stored.
    if (*slot < 0 || !ParticleEmitter_Exists(system, *slot))
        *slot = ParticleEmitter_Create(system);
    constexpr int32_t kLinear = 0;
    // Script argument 1 moves behind the four region values, so the arguments are read in the
    // order 2, 3, 4, 5, 1.
    ParticleEmitter_Region(system, *slot, GetArgRealAsFloat(args, 2), GetArgRealAsFloat(args, 3),
                           GetArgRealAsFloat(args, 4), GetArgRealAsFloat(args, 5), GetArgInt32(args, 1), kLinear);
}

void F_ActionPartemitDestroy(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    const int32_t system = System();
    const int32_t* slot = Slot(s_particles.emitters, args, 0);
    if (slot != nullptr && *slot >= 0)
        ParticleEmitter_Destroy(system, *slot);
}

// Burst or stream of the slot's type from the slot's emitter.
template <bool burst>
void F_ActionPartemitEmit(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3))
        return;
    const int32_t system = System();
    const int32_t* slot = Slot(s_particles.emitters, args, 0);
    if (slot == nullptr)
        return;
    // A slot index out of range was dropped silently above; a valid slot without a live emitter is
    // reported, since emitting never creates one.
    if (*slot < 0 || !ParticleEmitter_Exists(system, *slot)) {
        ReportRuntimeError("The particle emitter must first be created.", false);
        return;
    }
    // The template parameter is fixed at registration, so both actions share the checks above and
    // differ only in this call.
    if (burst)
        ParticleEmitter_Burst(system, *slot, HeldType(args, 1), GetArgInt32(args, 2));
    else
        ParticleEmitter_Stream(system, *slot, HeldType(args, 1), GetArgInt32(args, 2));
}

void F_ActionEffect(ScriptValue*, CInstance* self, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 6))
        return;
    float x = 0, y = 0;
    // The point is read from argument index 1 onwards, which is why the effect's remaining values
    // resume at index 3.
    Action_RelPoint(self, args, 1, &x, &y);
    // Argument 5 is inverted: true reaches Effect_Create as false. The shared system and the slots
    // play no part in this action.
    Effect_Create(!GetArgBool(args, 5), GetArgInt32(args, 0), x, y, GetArgInt32(args, 3), GetArgUInt32(args, 4));
}

}  // namespace

void ActionParticles_Register()
{
    // Registering again forgets all ids held so far without destroying anything.
    s_particles.system = -1;
    EmptySlots();
    // The first number in each row equals the argument count its handler checks for. Both
    // spellings of colour lead to one handler.
    static const BuiltinRow kRows[] = {
        {"action_partsyst_create", F_ActionPartsystCreate, 1, 1},
        {"action_partsyst_destroy", F_ActionPartsystDestroy, 0, 1},
        {"action_partsyst_clear", F_ActionPartsystClear, 0, 1},
        {"action_parttype_create", F_ActionParttypeCreate, 6, 1},
        {"action_parttype_create_old", F_ActionParttypeCreateOld, 6, 1},
        {"action_parttype_color", F_ActionParttypeColour, 6, 1},
        {"action_parttype_colour", F_ActionParttypeColour, 6, 1},
        {"action_parttype_life", F_ActionParttypeLife, 3, 1},
        {"action_parttype_speed", F_ActionParttypeSpeed, 6, 1},
        {"action_parttype_gravity", F_ActionParttypeGravity, 3, 1},
        {"action_parttype_secondary", F_ActionParttypeSecondary, 5, 1},
        {"action_partemit_create", F_ActionPartemitCreate, 6, 1},
        {"action_partemit_destroy", F_ActionPartemitDestroy, 1, 1},
        {"action_partemit_burst", F_ActionPartemitEmit<true>, 3, 1},
        {"action_partemit_stream", F_ActionPartemitEmit<false>, 3, 1},
        {"action_effect", F_ActionEffect, 6, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
