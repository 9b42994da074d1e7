// The debugger's dumps of the virtual machine's state (see
// DebugVariables.h).
#include "debugger/DebugVariables.h"

#include <malloc.h>

#include <string>

#include "buffer/Buffer.h"
#include "console/Console.h"
#include "debugger/DebugPacket.h"
#include "draw/Surface.h"
#include "ds/DsTables.h"
#include "instance/Instance.h"
#include "debugger/DebugData.h"
#include "debugger/DebugStructure.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "vm/Code.h"
#include "vm/DebugLink.h"
#include "vm/FastCode.h"
#include "vm/GC.h"
#include "vm/InstanceIdMap.h"
#include "vm/InstancePathState.h"
#include "vm/MainLoop.h"
#include "vm/ScriptArray.h"
#include "vm/VMInterpreter.h"
#include "vm/ValueConvert.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

// Globals above this are never sent with a name.
constexpr int32_t kLastNamedGlobal = 99999;
// Script calls listed per run of code.
constexpr int32_t kLevelsPerFrame = 100;
// Sent ahead of the render states. It is a fixed number, not worked out from RS_COUNT, so a change
// to what WriteRenderState sends has to be matched here.
constexpr uint32_t kRenderStateWords = 38;
// Takes the place of the argument count that opens a call stack, so a stack that was not asked for
// differs from one with no arguments.
constexpr uint32_t kNoLevels = 0xFFFFFFFFu;

// Bits of the request's first word, added together: 24 asks for globals and locals. A part left
// out still sends a placeholder word, so the parts after it can be found. While the game runs only
// kInstanceList and kGlobals have an effect.
enum Flags : int32_t {
    kInstanceList = 1,
    kRenderState = 2,
    kSurfaces = 4,
    kGlobals = 8,
    kLocals = 16,
    kSelfBuiltins = 32,
    kCallStack = 64,
};

// Waits here for the next dump made while paused, which sends it once and clears it.
std::string s_pendingError;

// Whichever type is chosen, a field takes one 32-bit word on the link.
enum FieldType { kU32, kS32, kF32 };

// The index picks an element of an array variable such as alarm and is 0 for the others. No name
// goes out with a value, so the order of the tables is the order on the link, and moving or adding
// a row shifts everything after it.
struct Field {
    const char* name;
    FieldType type;
    int32_t index;
};

// The fields read through the built-in variables, before and after the
// path, time line and physics fields, which depend on the instance's
// records.
const Field kLeadingFields[] = {
    {"id", kU32, 0},
    {"object_index", kU32, 0},
    {"x", kF32, 0},
    {"y", kF32, 0},
    {"direction", kF32, 0},
    {"friction", kF32, 0},
    {"gravity", kF32, 0},
    {"gravity_direction", kF32, 0},
    {"hspeed", kF32, 0},
    {"vspeed", kF32, 0},
    {"speed", kF32, 0},
    {"xprevious", kF32, 0},
    {"yprevious", kF32, 0},
    {"sprite_index", kU32, 0},
    {"image_alpha", kF32, 0},
    {"image_angle", kF32, 0},
    {"image_blend", kU32, 0},
    {"image_index", kF32, 0},
    {"image_number", kU32, 0},
    {"image_speed", kF32, 0},
    {"image_xscale", kF32, 0},
    {"image_yscale", kF32, 0},
    {"alarm", kU32, 0},
    {"alarm", kU32, 1},
    {"alarm", kU32, 2},
    {"alarm", kU32, 3},
    {"alarm", kU32, 4},
    {"alarm", kU32, 5},
    {"alarm", kU32, 6},
    {"alarm", kU32, 7},
    {"alarm", kU32, 8},
    {"alarm", kU32, 9},
    {"alarm", kU32, 10},
    {"alarm", kU32, 11},
};

// clang-format off
const Field kMiddleFields[] = {
    {"xstart", kF32, 0},
    {"ystart", kF32, 0},
    {"persistent", kU32, 0},
    {"depth", kF32, 0},
    {"visible", kU32, 0},
    {"mask_index", kS32, 0},
    {"solid", kU32, 0},
    {"bbox_top", kS32, 0},
    {"bbox_bottom", kS32, 0},
    {"bbox_left", kS32, 0},
    {"bbox_right", kS32, 0},
    {"sprite_width", kF32, 0},
    {"sprite_height", kF32, 0},
    {"sprite_xoffset", kF32, 0},
    {"sprite_yoffset", kF32, 0},
};
// clang-format on

const Field kPhysicsFields[] = {
    {"phy_active", kU32, 0},
    {"phy_fixed_rotation", kU32, 0},
    {"phy_angular_velocity", kF32, 0},
    {"phy_linear_velocity_x", kF32, 0},
    {"phy_linear_velocity_y", kF32, 0},
    {"phy_speed_x", kF32, 0},
    {"phy_speed_y", kF32, 0},
    {"phy_position_x", kF32, 0},
    {"phy_position_y", kF32, 0},
    {"phy_rotation", kF32, 0},
    {"phy_bullet", kU32, 0},
    {"phy_com_x", kF32, 0},
    {"phy_com_y", kF32, 0},
    {"phy_dynamic", kU32, 0},
    {"phy_kinematic", kU32, 0},
    {"phy_inertia", kF32, 0},
    {"phy_mass", kF32, 0},
    {"phy_sleeping", kU32, 0},
};

// Unsigned fields go through int64_t because converting a negative double straight to uint32_t is
// undefined. This way -1.0 goes out as 0xFFFFFFFF.
void WriteNumber(DebugPacketWriter& out, FieldType type, double number)
{
    if (type == kF32)
        out.F32(static_cast<float>(number));
    else if (type == kS32)
        out.S32(static_cast<int32_t>(number));
    else
        out.U32(static_cast<uint32_t>(static_cast<int64_t>(number)));
}

// Reads through the built-in variables' getters, so the debugger gets the values the getters
// compute. Each field sends exactly one word whatever happens.
void WriteFields(DebugPacketWriter& out, CInstance* instance, const Field* fields, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Field& field = fields[i];
        const int32_t id = FindBuiltinVariable(field.name);
        ScriptValue value;
        // Stays 0 when the variable is unknown, has no getter or its getter fails.
        double number = 0.0;
        if (id >= 0 && BuiltinVariables[id].getter != nullptr &&
            BuiltinVariables[id].getter(instance, field.index, &value))
            number = value.Kind() == KIND_NUMBER || value.Kind() == KIND_BOOL || value.Kind() == KIND_INT32 ||
                             value.Kind() == KIND_INT64
                         ? ValueToReal(&value)
                         : 0.0;
        // The number has been taken out by now, so whatever the getter put in the value can be let
        // go.
        ReleaseValue(&value);
        WriteNumber(out, field.type, number);
    }
}

// Calls visit(slot, value) for every member of an object: its slot array,
// then its member map.
template <typename Visit>
void ForEachMember(const NBObjectBase* object, Visit visit)
{
    if (object == nullptr)
        return;
    // Unset slots are visited as well; leaving them out is up to the visitor.
    if (object->m_slots != nullptr) {
        for (int32_t slot = 0; slot < object->m_slotCapacity; ++slot)
            visit(slot, &object->m_slots[slot]);
    }
    if (object->m_memberMap != nullptr) {
        const MemberMap::Entry* entries = object->m_memberMap->Entries();
        // The used entries of the map lie scattered, so the walk covers its whole capacity and
        // passes over those with hash 0.
        for (int i = 0; i < object->m_memberMap->Capacity(); ++i) {
            // Negative keys are the object runtime's numbered slots.
            if (entries[i].hash != 0 && entries[i].key >= 0 && entries[i].value != nullptr)
                visit(entries[i].key, entries[i].value);
        }
    }
}

// The own variables of an object, each id with its base added; unset
// slots only with withUnset.
void WriteMembers(DebugPacketWriter& out, const NBObjectBase* object, int32_t idBase, bool withUnset)
{
    // How many members will be sent is known only after the walk, so a zero holds the place of the
    // count.
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t count = 0;
    ForEachMember(object, [&](int32_t slot, const ScriptValue* value) {
        // Locals are written with withUnset on, so one that has no value yet still shows up;
        // globals and instance variables leave such slots out.
        if (!withUnset && value->Kind() == KIND_UNSET)
            return;
        out.S32(slot + idBase);
        Debug_WriteValue(out, value);
        ++count;
    });
    out.PatchU32(countAt, count);
}

// Locals kept on the value stack: every slot in order.
void WriteStackLocals(DebugPacketWriter& out, const ScriptValue* slots, int32_t count)
{
    // No slot is skipped here, so the count can go out first and needs no patching.
    out.U32(static_cast<uint32_t>(count));
    for (int32_t slot = 0; slot < count; ++slot) {
        out.S32(slot + DEBUG_LOCAL_ID_BASE);
        Debug_WriteValue(out, &slots[slot]);
    }
}

void WriteInstance(DebugPacketWriter& out, CInstance* instance)
{
    InstanceRecord* record = Instance_Record(instance);
    WriteFields(out, instance, kLeadingFields, std::size(kLeadingFields));
    // Null for an instance without this record, which also holds the time line fields further
    // down. The indexes then go out as -1 and the other path fields as 0.
    const InstancePathState* path = record->m_pathState;
    out.S32(path != nullptr ? path->pathIndex : -1);
    out.F32(path != nullptr ? path->pathPosition : 0.0f);
    out.F32(path != nullptr ? path->pathPositionPrevious : 0.0f);
    out.U32(path != nullptr ? static_cast<uint32_t>(path->pathEndAction) : 0);
    out.F32(path != nullptr ? path->pathScale : 0.0f);
    out.F32(path != nullptr ? path->pathSpeed : 0.0f);
    out.F32(path != nullptr ? path->pathOrientation : 0.0f);
    WriteFields(out, instance, kMiddleFields, std::size(kMiddleFields));
    if (record->m_physicsObject != nullptr) {
        WriteFields(out, instance, kPhysicsFields, std::size(kPhysicsFields));
    } else {
        // Eighteen zero words, one for each physics field, keep the time line fields in their
        // place.
        for (size_t i = 0; i < std::size(kPhysicsFields); ++i)
            out.U32(0);
    }
    out.S32(path != nullptr ? path->timelineIndex : -1);
    // This flag and the loop flag below are kept in the instance's own flags, so they are right
    // even without a path record.
    out.U32((record->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) != 0 ? 1 : 0);
    out.F32(path != nullptr ? path->timelineSpeed : -1.0f);
    out.F32(path != nullptr ? path->timelinePosition : -1.0f);
    out.U32((record->m_instanceFlags & INSTANCE_TIMELINE_LOOP) != 0 ? 1 : 0);
    // One more word that exists only with g_IsVersion2Runtime set, so the reader has to expect it
    // by the kind of game.
    if (g_IsVersion2Runtime) {
        const Field layer = {"layer", kF32, 0};
        WriteFields(out, instance, &layer, 1);
    }
    WriteMembers(out, record, VARIABLE_ID_USER_BASE, false);
}

// The id of an instance, 0 for none or another kind of object.
uint32_t InstanceId(CInstance* self)
{
    if (self == nullptr)
        return 0;
    const InstanceRecord* record = Instance_Record(self);
    // A CInstance pointer can stand for other kinds of object that have no instance id, so the
    // kind is tested before the id is used.
    return record->m_objectKind == OBJECT_KIND_INSTANCE ? static_cast<uint32_t>(record->m_id) : 0;
}

void WriteSelfAndOther(DebugPacketWriter& out, CInstance* self, CInstance* other)
{
    // The form depends on the collector: two plain 32-bit ids without it, two full values with it.
    // Full values can also describe an object that is not an instance, for which InstanceId gives
    // only 0.
    if (!GC_Enabled()) {
        out.U32(InstanceId(self));
        out.U32(InstanceId(other));
        return;
    }
    // The value is put together by hand around the existing pointer and takes no reference, so it
    // is not released afterwards.
    for (CInstance* object : {self, other}) {
        ScriptValue value;
        value.flags = 0;
        value.kind = object != nullptr ? KIND_OBJECT : KIND_UNDEFINED;
        value.obj = reinterpret_cast<NBObjectBase*>(Instance_Record(object));
        Debug_WriteValue(out, &value);
    }
}

// Address and offset go out as separate fields; they are not added together as ScriptSection does
// for a script's start.
void WriteCodePosition(DebugPacketWriter& out, const CCode* code, int32_t offset)
{
    out.U64(Debug_CodeAddress(code));
    out.U32(static_cast<uint32_t>(offset));
}

void WriteArguments(DebugPacketWriter& out, const ScriptValue* args, int32_t count)
{
    // A null list or a negative count is sent as an empty list, which keeps the reader in step.
    if (args == nullptr || count < 0)
        count = 0;
    out.U32(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i)
        Debug_WriteValue(out, &args[i]);
}

// Points one past the last byte of the run's stack. Call records hold their offsets as distances
// back from here.
const uint8_t* BlockEnd(const VMFrame* frame)
{
    return frame->stackBlock + frame->stackSize;
}

// A larger distance means a lower address: with the end at 0x1000, a distance of 0x90 gives the
// record at 0xF70.
const VMCallRecord* RecordAt(const VMFrame* frame, int32_t distanceFromEnd)
{
    return reinterpret_cast<const VMCallRecord*>(BlockEnd(frame) - distanceFromEnd);
}

// The arguments a call record's script was called with: they lie just
// above the record, up to where the caller's stack began.
int32_t CalleeArgCount(const VMFrame* frame, const VMCallRecord* record)
{
    const uint8_t* args = reinterpret_cast<const uint8_t*>(record) + sizeof(VMCallRecord);
    const uint8_t* end = BlockEnd(frame) - record->callerTopOffset;
    // Each value takes 16 bytes, so 48 bytes between the record and the caller's top mean 3
    // arguments. With no room between them the count is 0.
    return end > args ? static_cast<int32_t>((end - args) / 16) : 0;
}

// The caller a script call record returns to: where it goes on, its self
// and other, its arguments and its locals.
void WriteCallerLevel(DebugPacketWriter& out, const VMFrame* frame, const VMCallRecord* record)
{
    const CCode* caller = record->savedCode;
    int32_t offset = 0;
    // The record keeps an instruction number, while the debugger wants a byte offset, so it is
    // looked up in the instruction table. If the lookup cannot be made, the level is sent with
    // offset 0.
    if (caller != nullptr && caller->buffer != nullptr && record->returnIndex >= 0 &&
        record->returnIndex <= caller->buffer->instructionCount && caller->buffer->instructions != nullptr)
        offset = caller->buffer->instructions[record->returnIndex].offset;
    WriteCodePosition(out, caller, offset);
    out.U32(InstanceId(record->savedSelf));
    out.U32(InstanceId(record->savedOther));
    // The caller's arguments: those of the record below, or the run's own.
    const VMCallRecord* below = RecordAt(frame, record->previousRecordOffset);
    // A record without saved code is the bottom one and belongs to no script call. The caller is
    // then the run's own code, and its arguments are those the run was started with.
    if (below->savedCode != nullptr)
        WriteArguments(
            out, reinterpret_cast<const ScriptValue*>(reinterpret_cast<const uint8_t*>(below) + sizeof(VMCallRecord)),
            CalleeArgCount(frame, below));
    else
        WriteArguments(out, frame->args, frame->argCount);
    // A count of 0 or more means the caller's locals are on the stack, directly under the record
    // below: with 3, they start three values before it. A negative count means they are in the
    // savedLocals object.
    if (record->savedLocalsState >= 0)
        WriteStackLocals(out, reinterpret_cast<const ScriptValue*>(below) - record->savedLocalsState,
                         record->savedLocalsState);
    else
        WriteMembers(out, record->savedLocals, DEBUG_LOCAL_ID_BASE, true);
}

// The script calls in progress in a run, innermost first: each level is
// the caller the call returns to.
int32_t WriteScriptCalls(DebugPacketWriter& out, const VMFrame* frame)
{
    int32_t levels = 0;
    const VMCallRecord* record = frame->callRecord;
    // Besides the depth, kLevelsPerFrame bounds the walk, so a runaway recursion does not swell
    // the reply: at a depth of 5000 only the innermost 100 levels are sent.
    for (int32_t depth = frame->callDepth; depth > 0 && levels < kLevelsPerFrame && record != nullptr; --depth) {
        if (record->savedCode == nullptr)
            break;
        // A caller without a buffer is passed over and not counted, so the result always equals
        // the levels written.
        if (record->savedCode->buffer != nullptr) {
            WriteCallerLevel(out, frame, record);
            ++levels;
        }
        record = RecordAt(frame, record->previousRecordOffset);
    }
    return levels;
}

// A run enclosing the paused one, where it stands now.
void WriteRunLevel(DebugPacketWriter& out, const VMFrame* frame)
{
    WriteCodePosition(out, frame->codeEntry, frame->currentPc);
    out.U32(InstanceId(frame->self));
    out.U32(InstanceId(frame->other));
    // Inside a script call the current arguments lie just above the newest call record; outside
    // one they are the run's own.
    if (frame->callDepth > 0)
        WriteArguments(out,
                       reinterpret_cast<const ScriptValue*>(reinterpret_cast<const uint8_t*>(frame->callRecord) +
                                                            sizeof(VMCallRecord)),
                       CalleeArgCount(frame, frame->callRecord));
    else
        WriteArguments(out, frame->args, frame->argCount);
    if (frame->stackLocals != nullptr)
        WriteStackLocals(out, frame->stackLocals, frame->stackLocalCount);
    else
        WriteMembers(out, frame->locals, DEBUG_LOCAL_ID_BASE, true);
}

// The paused position itself is not a level, as WritePausedFrame has already sent it. Paused two
// script calls deep, inside an outer run that is itself one call deep, the count is 2 + 1 + 1 = 4.
void WriteCallStack(DebugPacketWriter& out, const VMFrame* paused)
{
    WriteArguments(out, VM_CurrentArgs, VM_CurrentArgCount);
    const size_t countAt = out.Size();
    out.U32(0);
    int32_t levels = WriteScriptCalls(out, paused);
    for (const VMFrame* frame = paused->parent; frame != nullptr; frame = frame->parent) {
        // A run without a code entry has no position to show, and its script calls are left out
        // with it.
        if (frame->codeEntry == nullptr)
            continue;
        WriteRunLevel(out, frame);
        levels += 1 + WriteScriptCalls(out, frame);
    }
    out.PatchU32(countAt, static_cast<uint32_t>(levels));
}

void WriteGlobals(DebugPacketWriter& out, int32_t flags)
{
    // A global object that does not exist yet is answered like globals that were not asked for,
    // with a count of 0.
    if ((flags & kGlobals) == 0 || GlobalObject == nullptr) {
        out.U32(0);
        return;
    }
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t count = 0;
    auto send = [&](int32_t index, const ScriptValue* value) {
        if (value->Kind() == KIND_UNSET)
            return;
        out.S32(index);
        // With g_IsVersion2Runtime set, a name field stands between the index and the value;
        // without it the value follows at once.
        if (g_IsVersion2Runtime) {
            const char* name = VarId_SlotName(-5, index);
            // The mark is taken last, because asking for it uses it up. A global that has no name
            // yet keeps its mark and can still send the name in a later dump.
            if (index <= kLastNamedGlobal && name != nullptr && Debug_TakeGlobalNameMark(index)) {
                DebugConsole->Output("Sending global name: varind:%d name:%s\n", index, name);
                out.CountedString(name);
            } else {
                out.U32(0);
            }
        }
        Debug_WriteValue(out, value);
        ++count;
    };
    ForEachMember(GlobalObject, send);
    out.PatchU32(countAt, count);
}

void WriteStructureCounts(DebugPacketWriter& out)
{
    int32_t stacks = 0;
    int32_t queues = 0;
    int32_t priorities = 0;
    int32_t grids = 0;
    // These calls are made only for the counts they fill in; the tables they return are not used.
    DsStack_GetTable(&stacks);
    DsQueue_GetTable(&queues);
    DsPriority_GetTable(&priorities);
    DsGrid_GetTable(&grids);
    int32_t maps = 0;
    {
        // The map count is read under the maps' lock, and the block lets go of the lock before
        // anything is written.
        DsMutexGuard lock;
        maps = DsMaps.count;
    }
    // The counts carry no labels, so this order is part of the format: lists, stacks, maps,
    // queues, priorities, grids.
    for (int32_t count : {DsLists.count, stacks, maps, queues, priorities, grids})
        out.U32(static_cast<uint32_t>(count));
}

void WriteInstanceList(DebugPacketWriter& out, int32_t flags)
{
    if ((flags & kInstanceList) == 0) {
        out.U32(0);
        return;
    }
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t count = 0;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;
         instance = Instance_Record(instance)->m_nextInRoom) {
        const InstanceRecord* record = Instance_Record(instance);
        // Instances that are no longer active can still be linked in the room's list, so they are
        // skipped and the count is patched in at the end.
        if (!record->IsActive())
            continue;
        out.U32(static_cast<uint32_t>(record->m_id));
        out.U32(static_cast<uint32_t>(record->m_objectIndex));
        ++count;
    }
    out.PatchU32(countAt, count);
}

void WriteRenderState(DebugPacketWriter& out, int32_t flags)
{
    if ((flags & kRenderState) == 0) {
        out.U32(0);
        return;
    }
    out.U32(kRenderStateWords);
    // The states are first written to a buffer of their own, which starts with 4 bytes for each
    // state and can grow; only the bytes up to its write position are copied to the reply.
    Buffer_Standard states(4 * RS_COUNT, BUFFER_GROW, 1);
    GPUState_WriteRenderStates(&states);
    out.Bytes(states.Data(), static_cast<size_t>(states.Tell()));
    out.U32(Draw_GetColour());
    // The top byte of the colour word goes out again by itself: 0x80FF0000 sends 0x80.
    out.U32(Draw_GetColour() >> 24);
    out.U32(Draw_Get3DMode() ? 1 : 0);
}

void WriteSurfaces(DebugPacketWriter& out, int32_t flags)
{
    if ((flags & kSurfaces) == 0) {
        out.U32(0);
        return;
    }
    const std::vector<int32_t> ids = Surface_Ids();
    out.S32(static_cast<int32_t>(ids.size()));
    // With no surfaces the zero count ends the part, which looks the same as surfaces that were
    // not asked for.
    if (ids.empty())
        return;
    out.S32(g_AppSurface.id);
    // The count is sent a second time, after the application surface's id. Surfaces 0 and 4 give
    // 2, that id, 2, 0, 4.
    out.U32(static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids)
        out.U32(static_cast<uint32_t>(id));
}

void WritePausedFrame(DebugPacketWriter& out, int32_t flags)
{
    const VMFrame* frame = VM_CurrentFrame;
    // With no code running, an address of all ones stands for the whole frame and none of its
    // other fields follow.
    if (frame == nullptr) {
        out.U64(~0ull);
        return;
    }
    WriteCodePosition(out, frame->codeEntry, frame->currentPc);
    WriteSelfAndOther(out, frame->self, frame->other);
    if ((flags & kLocals) == 0)
        out.U32(0);
    else if (frame->stackLocals != nullptr)
        WriteStackLocals(out, frame->stackLocals, frame->stackLocalCount);
    else
        WriteMembers(out, frame->locals, DEBUG_LOCAL_ID_BASE, true);
    CInstance* self = frame->self;
    // WriteInstance reads instance fields, so self has to be a real instance; for none, or another
    // kind of object, a 0 is sent instead.
    if ((flags & kSelfBuiltins) != 0 && InstanceId(self) != 0) {
        out.U32(1);
        WriteInstance(out, self);
    } else {
        out.U32(0);
    }
    if ((flags & kCallStack) != 0)
        WriteCallStack(out, frame);
    else
        out.U32(kNoLevels);
}

}  // namespace

void Debug_SetPendingError(const char* text)
{
    // The text is copied, so the caller's need not outlive the call. A newer error replaces one
    // not sent yet, and null clears it.
    s_pendingError = text != nullptr ? text : "";
}

void Debug_ReadInstanceBuiltins(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const uint32_t count = request.U32();
    reply.U32(count);
    // Each id takes 4 bytes of the request.
    for (uint32_t i = 0; i < count && request.Remaining() >= 4; ++i) {
        const int32_t id = request.S32();
        reply.U32(static_cast<uint32_t>(id));
        CInstance* instance = InstanceIdMap_Find(id);
        // An id that no longer has an instance is answered with the id and a 0, so one missing
        // instance does not upset the rest of the reply.
        if (instance == nullptr) {
            reply.U32(0);
            continue;
        }
        reply.U32(1);
        WriteInstance(reply, instance);
    }
}

void Debug_ReadVariables(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const int32_t flags = request.S32();
    // Tells the reader which of the two layouts follows.
    reply.U32(DebuggerPaused ? 1 : 0);
    // A running game sends only what does not depend on a stopped frame; a pending error stays
    // stored for the next paused dump.
    if (!DebuggerPaused) {
        WriteGlobals(reply, flags);
        WriteStructureCounts(reply);
        WriteInstanceList(reply, flags);
        return;
    }
    const struct mallinfo2 heap = mallinfo2();
    // The bytes in use on the heap, cut to 32 bits: 5 GiB would show as 1 GiB.
    reply.U32(static_cast<uint32_t>(heap.uordblks));
    reply.U64(0);
    WritePausedFrame(reply, flags);
    WriteGlobals(reply, flags);
    // The console mirror is never filled.
    reply.CountedString("");
    WriteStructureCounts(reply);
    WriteInstanceList(reply, flags);
    WriteRenderState(reply, flags);
    WriteSurfaces(reply, flags);
    reply.CountedString(s_pendingError.c_str());
    // Cleared once sent, so a later dump does not report the same error again.
    s_pendingError.clear();
}
