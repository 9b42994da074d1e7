// Roots: the root stack that names the holder for the write barrier, the
// subsystems' root visitors and shutdown hooks, the roots the collector
// reaches itself (the global object and scope chain, the interpreter's
// frames, the current arguments, a pending exception), the root lists of the
// generation records, and the resumable walk of a remembered set at the
// start of a collection.
#include <algorithm>

#include "vm/GC.h"
#include "vm/GCState.h"
#include "vm/GCTesting.h"
#include "vm/InstanceRecord.h"
#include "vm/ObjectBase.h"
#include "vm/ScriptArray.h"
#include "vm/VMInterpreter.h"
#include "vm/Variables.h"

namespace {

// The arguments and a pending exception: their objects only. Walking their
// arrays here too made a generated game's kept objects run their dispose
// methods again in one run of two (suite seed 101), which suggests
// arguments read past their call; until that is understood they stay as
// they were.
void RememberValue(GCGeneration& record, const ScriptValue& value)
{
    if (value.Kind() == KIND_OBJECT || value.Kind() == KIND_ACCESSOR)
        record.Remember(value.obj, true);
}

void RememberValues(GCGeneration& record, const ScriptValue* values, int32_t count)
{
    if (values == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        RememberValue(record, values[i]);
}

// Locals kept on a run's value stack hold what a locals object's slots
// would: the objects in them and in their arrays are roots.
void RememberStackLocals(GCGeneration& record, const ScriptValue* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        GC_PushValueObject(&values[i], &record);
}

}  // namespace

void GCRoots_GatherWired(GCGeneration& record)
{
    record.Remember(GlobalObject, true);
    record.Remember(GlobalScopeChain, true);
    for (VMFrame* frame = VM_CurrentFrame; frame != nullptr; frame = frame->parent) {
        record.Remember(frame->locals, true);
        VM_VisitStackLocals(frame, [&record](ScriptValue* values, int32_t count, VMCallRecord*) {
            RememberStackLocals(record, values, count);
        });
        record.Remember(Instance_Object(frame->self), true);
        record.Remember(Instance_Object(frame->other), true);
        RememberValues(record, frame->args, frame->argCount);
        // The call records of the frame's script calls keep their callers'
        // locals, self, other and arguments.
        uint8_t* end = frame->stackBlock + frame->stackSize;
        for (VMCallRecord* call = frame->callRecord; call != nullptr;) {
            if (call->savedCode != nullptr) {
                record.Remember(call->savedLocals, true);
                record.Remember(Instance_Object(call->savedSelf), true);
                record.Remember(Instance_Object(call->savedOther), true);
                if (call->savedArgsOffset > 0 && call->savedArgsOffset <= frame->stackSize && call->savedArgCount > 0)
                    RememberValues(record, reinterpret_cast<ScriptValue*>(end - call->savedArgsOffset),
                                   std::min(call->savedArgCount, call->savedArgsOffset / 16));
            }
            int32_t previous = call->previousRecordOffset;
            if (previous <= 0 || previous > frame->stackSize)
                break;
            call = reinterpret_cast<VMCallRecord*>(end - previous);
        }
    }
    RememberValues(record, VM_CurrentArgs, VM_CurrentArgCount);
    RememberValue(record, PendingException.value);
    for (int32_t i = 0; i < GC.roots.stack.count; ++i)
        record.Remember(GC.roots.stack.items[i], true);
}

void GCRoots_GatherVisitors(GCGeneration& record)
{
    for (int i = 0; i < GC.roots.visitorCount; ++i)
        GC.roots.visitors[i](&record);
}

void GCRoots_Queue(GCGeneration& record, bool withRoots)
{
    record.ClearList();
    if (withRoots)
        GCRoots_GatherVisitors(record);
    GCRoots_GatherWired(record);
    for (int32_t i = 0; i < record.rootCount; ++i) {
        if (record.rootList[i]->m_markEpoch != GC.hot.epoch)
            GCMark_PushAdmitted(record.rootList[i]);
    }
    GC_MarkDisposeQueue();
}

void GCRoots_StartWalk(GCGeneration& record)
{
    GC.roots.walk = RootWalk{.done = record.rememberedSet == nullptr};
}

bool GCRoots_WalkRememberedSet(int64_t deadline)
{
    if (GC.roots.walk.done)
        return true;
    const int32_t generation = GC.window.generation;
    GCRememberedSet& set = *GC.generations[generation].rememberedSet;
    ObjectTableRecord& table = ObjectTable;
    RootWalk& walk = GC.roots.walk;
    SliceClock clock{deadline};
    // The table may have grown since the walk began.
    while (!GC.roots.listedBitmap.GrowStep(table.capacity)) {
        if (clock.Expired(kAddChunkUnits))
            return false;
    }
    while (walk.next < set.indexes.count) {
        if (clock.Expired())
            return false;
        const int32_t index = set.indexes[walk.next++];
        NBObjectBase* object = index < table.capacity ? table.entries[index] : nullptr;
        if (object == nullptr || (object->m_rememberedIn & set.bit) == 0)
            continue;
        if (!GC.roots.listedBitmap.TestAndSet(index))
            continue;
        set.indexes[walk.kept++] = index;
        if (object->m_generation == generation)
            GC.window.maxAge = std::max(GC.window.maxAge, static_cast<int32_t>(GC.hot.epoch - object->m_creationEpoch));
        if (object->m_markEpoch != GC.hot.epoch) {
            GC.mark.keepDisposed = true;
            GCMark_PushAdmitted(object);
            GC.mark.keepDisposed = false;
        }
    }
    set.indexes.count = walk.kept;
    walk.done = true;
    return true;
}

void GCGeneration::Remember(NBObjectBase* object, bool force)
{
    if (object == nullptr || (!force && object->m_generation != number))
        return;
    if (rootCount == rootCapacity)
        ReserveRoots(rootCapacity > 0 ? rootCapacity * 2 : kFirstRoots);
    rootList[rootCount++] = object;
}

void GCGeneration::ReserveRoots(int32_t count)
{
    ReserveBlock(rootList, rootCapacity, count);
}

void GCGeneration::ClearList()
{
    rootCount = 0;
}

void GC_PushRoot(NBObjectBase* object)
{
    if (GC.hot.enabled)
        GC.roots.stack.Push(object, 128);
}

void GC_PopRoot()
{
    if (GC.roots.stack.count > 0)
        --GC.roots.stack.count;
}

NBObjectBase* GC_PeekRoot()
{
    return GC.roots.stack.count > 0 ? GC.roots.stack.items[GC.roots.stack.count - 1] : nullptr;
}

GCRootDepth::GCRootDepth() : m_depth(GC.roots.stack.count) {}

GCRootDepth::~GCRootDepth()
{
    if (GC.roots.stack.count > m_depth)
        GC.roots.stack.count = m_depth;
}

int32_t GC_RootDepth()
{
    return GC.roots.stack.count;
}

namespace {

// Registers a function once in a table of GC_ROOT_VISITOR_MAX; false when the
// function is null or the table is full.
template <typename Function>
bool AddOnce(Function (&table)[GC_ROOT_VISITOR_MAX], int& count, Function function)
{
    for (int i = 0; i < count; ++i) {
        if (table[i] == function)
            return true;
    }
    if (function == nullptr || count == GC_ROOT_VISITOR_MAX)
        return false;
    table[count++] = function;
    return true;
}

}  // namespace

bool GC_AddRootVisitor(GCRootVisitor visitor)
{
    return AddOnce(GC.roots.visitors, GC.roots.visitorCount, visitor);
}

bool GC_AddShutdownHook(GCShutdownHook hook)
{
    return AddOnce(GC.roots.shutdownHooks, GC.roots.shutdownHookCount, hook);
}

// An array's objects, in nested arrays too, are roots as the array is: a
// data structure's cell or a run's local that holds an array holds what the
// array holds. An array walked here is marked as scanned for this epoch, so
// the walk ends on an array that holds itself.
void GC_PushValueObject(const ScriptValue* value, GCGeneration* record)
{
    GrowList<ScriptArray*>& arrays = GC.roots.localArrays;
    auto take = [&](const ScriptValue& item) {
        if (item.Kind() == KIND_OBJECT || item.Kind() == KIND_ACCESSOR) {
            record->Remember(item.obj, true);
        } else if (item.Kind() == KIND_ARRAY && item.arr != nullptr && item.arr->gcMarkEpoch != GC.hot.epoch) {
            item.arr->gcMarkEpoch = GC.hot.epoch;
            arrays.Push(item.arr, 128);
        }
    };
    const int32_t below = arrays.count;
    take(*value);
    while (arrays.count > below) {
        ScriptArray* array = arrays.items[--arrays.count];
        for (int32_t r = 0; r < array->rowCount; ++r) {
            const ScriptArrayRow& row = array->rows[r];
            for (int32_t c = 0; c < row.length; ++c)
                take(row.values[c]);
        }
    }
}
