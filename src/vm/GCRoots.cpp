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
#include "vm/RefCountLock.h"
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

void GCRoots_StartWalk(GCGeneration&)
{
    GC.roots.walk = RootWalk{.done = false};
}

namespace {

// The remembered arrays are queued as the remembered set's objects are,
// keeping disposed flags, once the roots are marked; a collection of every
// generation traces them from the roots instead. The list is walked from its
// end, for a walk that finds nothing young in a short array takes it out
// (the last entry moves into its place).
void QueueRememberedArrays()
{
    if (GC.window.generation >= GC_GENERATION_COUNT - 1)
        return;
    RefCountLock_Enter();
    for (int32_t i = GC.roots.arrays.count - 1; i >= 0; --i)
        GCMark_RootArray(GC.roots.arrays.items[i]);
    RefCountLock_Leave();
}

bool HoldsElements(const ScriptArray* record)
{
    for (int32_t r = 0; r < record->rowCount; ++r) {
        if (record->rows[r].length > 0)
            return true;
    }
    return false;
}

void RememberArray(ScriptArray* record)
{
    if (record->gcListed.load(std::memory_order_relaxed) != 0)
        return;
    RefCountLock_Enter();
    if (record->gcListed.load(std::memory_order_relaxed) == 0) {
        GC.roots.arrays.Push(record, 256);
        record->gcListed.store(GC.roots.arrays.count, std::memory_order_relaxed);
    }
    RefCountLock_Leave();
}

}  // namespace

void GC_ArrayElementStored(ScriptArray* record, const ScriptValue* value)
{
    if (!GC.hot.enabled || record == nullptr || GC_PeekRoot() != nullptr)
        return;
    if (value->Kind() == KIND_ARRAY) {
        if (value->arr != nullptr && HoldsElements(value->arr))
            RememberArray(value->arr);
    } else if (value->obj != nullptr && value->obj->m_generation < kOldestPromoted) {
        RememberArray(record);
    }
}

void GC_ArrayStored(ScriptArray* record)
{
    if (GC.hot.incrementalMarking)
        GCMark_StoredArray(record);
    if (!GC.hot.enabled || record->gcListed.load(std::memory_order_relaxed) != 0)
        return;
    const NBObjectBase* holder = GC_PeekRoot();
    if (holder != nullptr && holder->m_generation > 0 && HoldsElements(record))
        RememberArray(record);
}

void GCRoots_ForgetUnmarkedArrays()
{
    RefCountLock_Enter();
    for (int32_t i = GC.roots.arrays.count - 1; i >= 0; --i) {
        ScriptArray* record = GC.roots.arrays.items[i];
        if (record->gcMarkEpoch != GC.hot.epoch)
            GC_ForgetArray(record);
    }
    RefCountLock_Leave();
}

void GCRoots_ForgetArrays()
{
    RefCountLock_Enter();
    for (int32_t i = 0; i < GC.roots.arrays.count; ++i)
        GC.roots.arrays.items[i]->gcListed.store(0, std::memory_order_relaxed);
    GC.roots.arrays.count = 0;
    RefCountLock_Leave();
}

void GC_ForgetArray(ScriptArray* record)
{
    const int32_t at = record->gcListed.load(std::memory_order_relaxed) - 1;
    GrowList<ScriptArray*>& list = GC.roots.arrays;
    if (at < 0 || at >= list.count)
        return;
    ScriptArray* last = list.items[--list.count];
    list.items[at] = last;
    last->gcListed.store(at + 1, std::memory_order_relaxed);
    record->gcListed.store(0, std::memory_order_relaxed);
}

bool GCRoots_WalkRememberedSet(int64_t deadline)
{
    if (GC.roots.walk.done)
        return true;
    const int32_t generation = GC.window.generation;
    if (GC.generations[generation].rememberedSet == nullptr) {
        QueueRememberedArrays();
        GC.roots.walk.done = true;
        return true;
    }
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
    QueueRememberedArrays();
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
