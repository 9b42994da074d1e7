// Debug and variable built-ins, and the registrar of the miscellaneous group.
#include "ds/MiscFunctions.h"

#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "console/DebugMessages.h"
#include "ds/DateFunctions.h"
#include "ds/DsTables.h"
#include "ds/MathFunctions.h"
#include "vm/BuiltinApi.h"
#include "vm/CallStack.h"
#include "vm/GC.h"
#include "vm/InstanceIdMap.h"
#include "vm/InstanceRecord.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/RunnerState.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/Stack.h"
#include "vm/VMInterpreter.h"
#include "vm/VarId.h"
#include "vm/Variables.h"
#include "vm/VmServices.h"
#include "vm/With.h"

namespace {

// ---- Debug ----

void F_ShowDebugMessage(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // form owns the text made for a value that is not a string and is freed at the end. A string
    // argument's own text is only borrowed, so form stays null for it.
    char* form = nullptr;
    const char* text;
    if (args[0].kind == KIND_STRING) {
        text = StringValueText(&args[0]);
    } else {
        form = Value_ToNewText(&args[0]);
        text = form;
    }
    // strlen and the formats below need a real text, so null becomes an empty one and still prints
    // a bare line end.
    if (text == nullptr)
        text = "";
    const size_t length = strlen(text);
    if (length <= SHOW_DEBUG_WHOLE) {
        ReleaseConsole->Output("%s\n", text);
    } else {
        // Pieces that each pass the console's formatting buffer; only the
        // last ends the line.
        const size_t pieces = (length - 1) / SHOW_DEBUG_PIECE;
        // Taking 1 off the length before dividing leaves 1 to 1023 bytes for the closing piece. At
        // 2046 bytes, 2045 / 1023 gives one full piece and 1023 bytes for the last line; at 2047
        // bytes, 2046 / 1023 gives two full pieces and 1 byte.
        for (size_t i = 0; i < pieces; ++i)
            ReleaseConsole->Output("%.*s", SHOW_DEBUG_PIECE, text + i * SHOW_DEBUG_PIECE);
        ReleaseConsole->Output("%s\n", text + pieces * SHOW_DEBUG_PIECE);
    }
    // The posted message carries the whole text, however the console output was split. It has to
    // come before the free, since text may point at form's block.
    Debug_PostMessage(DEBUG_MESSAGE_SHOWN, "%s", text);
    MemFree(form);
}

// Compares the first n characters, case included. A text that ends sooner fails on its terminator,
// while anything after the n characters is ignored: "VMTraceOn now" still matches "VMTraceOn" with
// n = 9.
bool CommandIs(const char* text, const char* command, size_t n)
{
    return strncmp(text, command, n) == 0;
}

// Sets or clears the debug overlay (the diagnostics layer draws it).
void F_ShowDebugOverlay(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Only the shown bit is set or cleared; other bits in DebugOverlayFlags keep their state.
    if (GetArgBool(args, 0))
        DebugOverlayFlags |= DEBUG_OVERLAY_SHOWN;
    else
        DebugOverlayFlags &= ~DEBUG_OVERLAY_SHOWN;
}

// The script call stack, innermost first: a frame's name, with ":" and its
// line when the line is known, then a last entry 0.
void F_DebugGetCallstack(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetNewArray(result);
    int32_t count = 0;
    for (const CallStackFrame* frame = CallStackTop; frame != nullptr; frame = frame->previous) {
        const char* name = frame->name != nullptr ? frame->name : "";
        char text[1024];
        // A negative line marks an unknown one. Both formats cut the entry at 1023 characters, so
        // an overlong name loses its line number instead of overrunning the buffer.
        if (frame->line >= 0)
            snprintf(text, sizeof text, "%s:%d", name, frame->line);
        else
            snprintf(text, sizeof text, "%s", name);
        ScriptValue entry;
        MakeStringValue(&entry, text);
        ArraySetValue(result, &entry, count++);
        ReleaseValue(&entry);
    }
    // count now equals the number of frames, so the closing 0 lands right behind them: two frames
    // fill indices 0 and 1, and the 0 goes to index 2. With no script running the array holds just
    // this 0.
    ScriptValue last;
    last.kind = KIND_NUMBER;
    last.flags = 0;
    last.real = 0.0;
    ArraySetValue(result, &last, count);
}

// The live data structures of each kind and the resources the layers above
// count, one line each.
void ReportResourceCounts()
{
    ResourceCounts counts;
    // The instance count is taken here from the room's active list; the service then receives the
    // same struct to fill in the resources of the upper layers.
    counts.instances = RoomActiveInstances.count;
    g_VmServices.resourceCounts(&counts);
    DebugConsole->Output("Resource Counts\n");
    DebugConsole->Output("DS Lists: %d\n", DsList_LiveCount());
    DebugConsole->Output("DS Maps: %d\n", DsMap_LiveCount());
    DebugConsole->Output("DS Queues: %d\n", DsQueue_LiveCount());
    DebugConsole->Output("DS Grids: %d\n", DsGrid_LiveCount());
    DebugConsole->Output("DS Priority: %d\n", DsPriority_LiveCount());
    DebugConsole->Output("DS Stacks: %d\n", DsStack_LiveCount());
    // The rows copy the counts at this point, so the table has to be built after the service call.
    const struct {
        const char* label;
        int32_t count;
    } lines[] = {
        {"MP Grids", counts.mpGrids},
        {"Instances", counts.instances},
        {"Sprites", counts.sprites},
        {"Surfaces", counts.surfaces},
        {"Paths", counts.paths},
        {"Buffers", counts.buffers},
        {"Fonts", counts.fonts},
        {"Rooms", counts.rooms},
        {"Timelines", counts.timelines},
        {"Audio Emitters", counts.audioEmitters},
        {"Particle Systems", counts.particleSystems},
        {"Particle Types", counts.particleTypes},
        {"Particle Emitters", counts.particleEmitters},
    };
    for (const auto& line : lines)
        DebugConsole->Output("%s: %d\n", line.label, line.count);
}

// The commands are matched by a prefix of the length each has always been
// matched by (six characters for DumpMemory).
void F_DebugEvent(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* text = GetArgText(args, 0);
    // The text is logged and posted before it is matched, so a text that is no command still
    // leaves its trace in both places.
    MemoryLog_Event("%s", text);
    Debug_PostMessage(DEBUG_MESSAGE_SHOWN, "%s", text);
    // The first match wins and the rest are skipped. A length may stop short of the full word as
    // long as it still separates the pairs: 15 characters of "MultithreadGCOff" reach
    // "MultithreadGCOf", which differs from "MultithreadGCOn" in the last one.
    if (CommandIs(text, "DumpMemory", 6))
        MemoryManager_DumpTotal();
    else if (CommandIs(text, "VMTraceOn", 9))
        VM_TraceCode = true;
    else if (CommandIs(text, "VMTraceOff", 10))
        VM_TraceCode = false;
    else if (CommandIs(text, "VMBadRefsIgnore", 15))
        VM_IgnoreBadReferences = true;
    else if (CommandIs(text, "VMBadRefsCrash", 14))
        VM_IgnoreBadReferences = false;
    else if (CommandIs(text, "MultithreadGCOn", 15))
        GC_SetMultithreaded(true);
    else if (CommandIs(text, "MultithreadGCOff", 15))
        GC_SetMultithreaded(false);
    else if (CommandIs(text, "ResourceCounts", 14))
        ReportResourceCounts();
}

// ---- Variables by name ----

// Built-in variables from this index on belong to the global run; those
// below it are instance variables. Without the marker every built-in counts
// as an instance variable.
int32_t GlobalBuiltinStart()
{
    // The marker itself counts as global. If it sat at index 40, built-in 39 would be an instance
    // variable and built-in 40 a global one.
    const int32_t start = FindBuiltinVariable("argument_relative");
    return start >= 0 ? start : BuiltinVariableCount;
}

// A name can be known without this object holding a value for it, so a missing slot and a slot of
// KIND_UNSET both count as not set.
bool MemberIsSet(NBObjectBase* object, const char* name)
{
    const ScriptValue* value = Object_ExistingSlot(object, VarId_Find(object, name));
    return value != nullptr && value->Kind() != KIND_UNSET;
}

// result becomes the value read, or undefined when the read failed or found
// an unset value.
template <typename Read>
void ReadInto(ScriptValue* result, Read read)
{
    // The read goes into a temporary, so result changes only once the outcome is known. Both paths
    // release the temporary; a new early return has to do the same.
    ScriptValue value;
    if (!read(&value) || value.Kind() == KIND_UNSET) {
        ReleaseValue(&value);
        Result_SetUndefined(result);
        return;
    }
    *result = value;
    ReleaseValue(&value);
}

// A built-in name answers true without a look at the global object; any other name needs a set
// member there.
void F_VariableGlobalExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* name = GetArgText(args, 0);
    Result_SetBool(result, FindBuiltinVariable(name) >= 0 || MemberIsSet(GlobalObject, name));
}

void F_VariableGlobalGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* name = GetArgText(args, 0);
    const int32_t builtin = FindBuiltinVariable(name);
    if (builtin >= 0) {
        // A built-in that belongs to instances has no value in the global run, so it reads as
        // undefined instead of being fetched with the global object as self.
        if (builtin < GlobalBuiltinStart()) {
            Result_SetUndefined(result);
            return;
        }
        ReadInto(result, [&](ScriptValue* out) {
            return Variable_Get(Object_AsSelf(GlobalObject), builtin, ARRAY_NO_INDEX, out);
        });
        return;
    }
    // The lookup does not add the name, so asking for an unknown variable leaves no trace. A
    // missing global object takes the same undefined path as an unknown name.
    const int32_t slot = GlobalObject != nullptr ? VarId_Find(GlobalObject, name) : VARID_NONE;
    if (slot < 0) {
        Result_SetUndefined(result);
        return;
    }
    // Slots count from 0, while the variable functions take ids in which user variables start at
    // VARIABLE_ID_USER_BASE; slot 5 is therefore passed as that base plus 5.
    ReadInto(result,
             [&](ScriptValue* out) { return Variable_GetGlobal(VARIABLE_ID_USER_BASE + slot, ARRAY_NO_INDEX, out); });
}

void F_VariableGlobalSet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2 || GlobalObject == nullptr)
        return;
    const char* name = GetArgText(args, 0);
    const int32_t builtin = FindBuiltinVariable(name);
    // A built-in name ends here either way: a global one is written, an instance one is silently
    // ignored. Falling through would create a user variable that shares the built-in's name.
    if (builtin >= 0) {
        if (builtin >= GlobalBuiltinStart())
            Variable_Set(Object_AsSelf(GlobalObject), builtin, ARRAY_NO_INDEX, &args[1]);
        return;
    }
    // Unlike the getter, this adds a name that is not known yet, so the first write creates the
    // variable.
    const int32_t slot = VarId_FindOrAdd(GlobalObject, name);
    if (slot >= 0)
        Variable_SetGlobal(VARIABLE_ID_USER_BASE + slot, ARRAY_NO_INDEX, &args[1]);
}

void F_VariableInstanceExists(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t target = GetArgInt32(args, 0);
    const char* name = GetArgText(args, 1);
    // The name is looked up among the built-ins once, ahead of the loop, because the answer is the
    // same for each instance visited.
    const bool builtin = FindBuiltinVariable(name) >= 0;
    bool found = false;
    // The target is resolved as a with statement would do it, so it may cover several instances;
    // one that has the variable is enough. The iterator works on copies of self and other, which
    // leaves the caller's pointers alone.
    WithIterator iterator;
    CInstance* current = self;
    CInstance* currentOther = other;
    if (WithIterator_Begin(&iterator, &current, &currentOther, target) > 0) {
        do {
            CInstance* instance = Instance_FromSelf(current);
            // Even a built-in name needs an active instance among the targets; without one the
            // answer stays false.
            if (instance != nullptr && Instance_Record(instance)->IsActive() &&
                (builtin || MemberIsSet(Instance_Object(instance), name))) {
                found = true;
                break;
            }
        } while (WithIterator_Next(&iterator, &current));
    }
    // Runs after a match, after the last target and when there was no target, so each Begin is
    // paired with an End.
    WithIterator_End(&iterator, &current, &currentOther);
    Result_SetBool(result, found);
}

void F_VariableInstanceGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // The target is looked up as an instance id only, without the with-style resolution that
    // variable_instance_exists uses.
    CInstance* instance = InstanceIdMap_Find(GetArgInt32(args, 0));
    const char* name = GetArgText(args, 1);
    if (instance == nullptr) {
        Result_SetUndefined(result);
        return;
    }
    const int32_t builtin = FindBuiltinVariable(name);
    if (builtin >= 0) {
        ReadInto(result, [&](ScriptValue* out) { return Variable_Get(instance, builtin, ARRAY_NO_INDEX, out); });
        return;
    }
    // User variables are read straight from the instance's slot, whereas built-ins go through
    // Variable_Get above.
    const ScriptValue* value =
        Object_ExistingSlot(Instance_Object(instance), VarId_Find(Instance_Object(instance), name));
    if (value == nullptr || value->Kind() == KIND_UNSET)
        Result_SetUndefined(result);
    else
        *result = *value;
}

void F_VariableInstanceSet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    CInstance* instance = InstanceIdMap_Find(GetArgInt32(args, 0));
    if (instance == nullptr)
        return;
    const char* name = GetArgText(args, 1);
    const int32_t builtin = FindBuiltinVariable(name);
    // Any built-in is handed to Variable_Set here, with no check against GlobalBuiltinStart; the
    // return keeps its name from also being added as a user variable.
    if (builtin >= 0) {
        Variable_Set(instance, builtin, ARRAY_NO_INDEX, &args[2]);
        return;
    }
    const int32_t slot = VarId_FindOrAdd(Instance_Object(instance), name);
    if (slot >= 0)
        Variable_Set(instance, VARIABLE_ID_USER_BASE + slot, ARRAY_NO_INDEX, &args[2]);
}

// Appends the member's name when its value is set.
void AppendSetName(ScriptValue* names, int32_t* count, int32_t scope, int32_t slot, const ScriptValue* value)
{
    if (value == nullptr || value->Kind() == KIND_UNSET)
        return;
    // count moves only when a name is stored, so unset members leave no gaps in the array.
    ScriptValue name;
    MakeStringValue(&name, VarId_GetName(nullptr, scope, VARIABLE_ID_USER_BASE + slot));
    ArraySetValue(names, &name, (*count)++);
    ReleaseValue(&name);
}

void F_VariableInstanceGetNames(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t id = GetArgInt32(args, 0);
    NBObjectBase* object = nullptr;
    // The id -5 selects the global object; other values are looked up as instance ids.
    if (id == -5)
        object = GlobalObject;
    else if (CInstance* instance = InstanceIdMap_Find(id))
        object = Instance_Object(instance);
    // The array is made before the null check, so an id that matches nothing yields an empty
    // array, not an unset result.
    Result_SetNewArray(result);
    if (object == nullptr)
        return;
    // The name lookup needs the scope that fits the object chosen above: -5 for the global one, -1
    // for an instance.
    const int32_t scope = id == -5 ? -5 : -1;
    int32_t count = 0;
    if (object->m_slots != nullptr) {
        for (int32_t slot = 0; slot < object->m_slotCapacity; ++slot)
            AppendSetName(result, &count, scope, slot, &object->m_slots[slot]);
    }
    // Members can sit in the slot array or in the map, so both are walked. count carries on from
    // the first walk, which puts the map's names behind the array's.
    if (object->m_memberMap != nullptr) {
        int position = 0;
        int32_t slot = 0;
        while (ScriptValue** value = object->m_memberMap->Next(position, &slot))
            AppendSetName(result, &count, scope, slot, *value);
    }
}

}  // namespace

void MiscFunctions_RegisterDebug()
{
    // The third value of a row is the number of arguments and agrees with the argCount test in its
    // function; change the two together.
    static const BuiltinRow kRows[] = {
        {"show_debug_message", F_ShowDebugMessage, 1, 0},
        {"show_debug_overlay", F_ShowDebugOverlay, 1, 0},
        {"debug_event", F_DebugEvent, 1, 0},
        {"debug_get_callstack", F_DebugGetCallstack, 0, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void MiscFunctions_Register()
{
    // The getters take the target and the name, the setters one argument more for the value, which
    // is why the global pair has 1 and 2 and the instance pair 2 and 3.
    static const BuiltinRow kRows[] = {
        {"variable_global_exists", F_VariableGlobalExists, 1, 0},
        {"variable_global_get", F_VariableGlobalGet, 1, 0},
        {"variable_global_set", F_VariableGlobalSet, 2, 0},
        {"variable_instance_exists", F_VariableInstanceExists, 2, 0},
        {"variable_instance_get", F_VariableInstanceGet, 2, 0},
        {"variable_instance_set", F_VariableInstanceSet, 3, 0},
        {"variable_instance_get_names", F_VariableInstanceGetNames, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
