// Marking: the work lists of a mark and their drain in budgeted slices. An
// object is marked once an epoch (its mark epoch, and its bit in the mark
// bitmap when it has a table entry); what it refers to is queued, by table
// index where it has one, so that an object freed between two ticks leaves
// an empty entry rather than a dangling pointer; long arrays are walked a
// chunk at a time, held by the collector meanwhile.
#include <algorithm>

#include "vm/GC.h"
#include "vm/GCLoadAhead.h"
#include "vm/GCState.h"
#include "vm/ObjectBase.h"
#include "vm/ScriptArray.h"

namespace {

// Elements queued between two charges of the clock: each may read its object
// from far away in memory (a cache miss, some 100 ns), so a chunk of 256
// keeps the stretch between readings of the clock within some 25 us.
constexpr int32_t kArrayChunk = 256;

// Lets go of the collector's reference to a record.
void ReleaseArrayHold(ScriptArray* record)
{
    ScriptValue value;
    value.kind = KIND_ARRAY;
    value.arr = record;
    ReleaseValue(&value);
}

// Drops the walks under way (a marking dropped or started afresh).
void DropArrayScans()
{
    while (GC.mark.arrayScans.count > 0)
        ReleaseArrayHold(GC.mark.arrayScans.Pop().record);
}

// A member, a slot, an array element or a captured value: its object
// through GC_MarkValueObject, an array record walked unless walked already.
void PushValue(const ScriptValue& value)
{
    switch (value.Kind()) {
    case KIND_OBJECT:
    case KIND_ACCESSOR:
        GC_MarkValueObject(&value);
        break;
    case KIND_ARRAY:
        if (value.arr != nullptr && value.arr->gcMarkEpoch != GC.hot.epoch)
            GC.mark.shortStack.Push(reinterpret_cast<uintptr_t>(value.arr) | kArrayTag |
                                        (GC.mark.keepDisposed ? kKeepDisposedTag : 0),
                                    kShortStackFirst);
        break;
    default:
        break;
    }
}

// True for the kinds PushValue does something with. An array of numbers, the
// usual large payload, is read without a call for each of its values: with
// the calls, a whole marking beside 800 KB payloads of numbers took
// 120-180 ms, under 95 without them.
constexpr uint32_t kTracedKinds = 1U << KIND_OBJECT | 1U << KIND_ACCESSOR | 1U << KIND_ARRAY;
inline bool Traced(const ScriptValue& value)
{
    const uint32_t kind = value.Kind();
    return kind < 32 && ((kTracedKinds >> kind) & 1U) != 0;
}

// Queues up to about `limit` elements of the walk from where it stands; gives
// the units of work it took (one for each row and each element).
int32_t ScanArrayPart(ArrayScan& scan, int32_t limit)
{
    const ScriptArray* record = scan.record;
    int32_t units = 0;
    while (scan.row < record->rowCount && units < limit) {
        const ScriptArrayRow& row = record->rows[scan.row];
        const int32_t end = std::min(row.length, scan.column + (limit - units));
        units += std::max(end - scan.column, 0) + 1;
        if (scan.remembered && !scan.young) {
            for (int32_t c = scan.column; c < end && !scan.young; ++c) {
                const ScriptValue& value = row.values[c];
                scan.young =
                    value.Kind() == KIND_ARRAY || ((value.Kind() == KIND_OBJECT || value.Kind() == KIND_ACCESSOR) &&
                                                   value.obj != nullptr && value.obj->m_generation < kOldestPromoted);
            }
        }
        for (; scan.column < end; ++scan.column) {
            if (Traced(row.values[scan.column]))
                PushValue(row.values[scan.column]);
        }
        if (scan.column >= row.length) {
            ++scan.row;
            scan.column = 0;
        }
    }
    return units;
}

// Queues up to about `limit` elements of an array record not walked yet; the
// rest of a longer record is walked a chunk at a time from the drain's loop.
// Gives the units of work it took.
int32_t ScanArray(ScriptArray* record, int32_t limit)
{
    if (record->gcMarkEpoch == GC.hot.epoch)
        return 1;
    record->gcMarkEpoch = GC.hot.epoch;
    if (GC.mark.keepDisposed) {
        for (int32_t row = 0; row < record->rowCount; ++row)
            GC.mark.keptArrayBytes += int64_t{record->rows[row].capacity} * static_cast<int64_t>(sizeof(ScriptValue));
    }
    ArrayScan scan{record, 0, 0, GC.mark.keepDisposed, false, false};
    const int32_t units = ScanArrayPart(scan, limit);
    if (scan.row < record->rowCount) {
        record->AddRef();
        GC.mark.arrayScans.Push(scan);
    }
    return units + 1;
}

// Marks one object (already admitted) and queues what it refers to; gives
// the units of work it took (three for the object and one for each value or
// member-map entry read).
int32_t MarkObject(NBObjectBase* object)
{
    if (object->m_markEpoch == GC.hot.epoch)
        return 1;
    object->m_markEpoch = GC.hot.epoch;
    ++GC.mark.markedCount;
    if ((object->m_rememberedIn & kMadeWhileMarking) != 0 && object->m_creationEpoch + 1 == GC.hot.epoch)
        ++GC.mark.markedNew;
    // Reached from the roots: reachable again. An object whose dispose
    // method ran while this marking was open was marked then (GCMark_Disposing),
    // so only a collection opened after the method returned gets here.
    if (!GC.mark.keepDisposed)
        object->m_flags &= ~OBJECT_FLAG_DISPOSED;
    else if ((object->m_flags & (OBJECT_FLAG_DISPOSE_QUEUED | OBJECT_FLAG_DISPOSED)) == 0)
        ++GC.mark.keptWaiting;
    if (object->m_objectKind == OBJECT_KIND_SCRIPT_REF) {
        auto* function = static_cast<CScriptRef*>(object);
        PushValue(function->m_capturedScope);
        PushValue(function->m_boundSelf);
    }
    int32_t index = object->m_tableIndex;
    if (index >= 0 && index < GC.mark.bitCount)
        GC.mark.bitmap.Set(index);
    GCMark_PushObject(object->m_prototype);
    // A locals object's enclosing scope is followed by the variable code.
    GCMark_PushObject(object->m_scope);
    int32_t units = 3;
    if (object->m_memberMap != nullptr) {
        RobinHoodCursor cursor;
        while (ScriptValue** slot = object->m_memberMap->IterateNext(cursor, nullptr))
            PushValue(**slot);
        units += object->m_memberMap->Capacity();
    }
    if (object->m_slots != nullptr) {
        for (int32_t i = 0; i < object->m_slotCapacity; ++i)
            PushValue(object->m_slots[i]);
        units += object->m_slotCapacity;
    }
    return units;
}

// Takes the top item of the short stack: marks its object, or queues up to
// about kArrayLimit elements of its array record. The item's disposed flag
// is left in GC.mark.keepDisposed. Gives the units of work it took.
template <int32_t kArrayLimit>
int32_t MarkShortItem()
{
    uintptr_t item = GC.mark.shortStack.items[--GC.mark.shortStack.count];
    GC.mark.keepDisposed = (item & kKeepDisposedTag) != 0;
    item &= ~kKeepDisposedTag;
    if ((item & kArrayTag) != 0)
        return ScanArray(reinterpret_cast<ScriptArray*>(item & ~kArrayTag), kArrayLimit);
    return MarkObject(reinterpret_cast<NBObjectBase*>(item));
}

// Empties the short stack when a slice stops in the middle of it: its array
// records become walks of their own, held by the collector (arrays nested
// in arrays would otherwise be walked whole, however many), and its objects
// are marked, which queues no more than their members.
void ParkShortStack()
{
    while (GC.mark.shortStack.count > 0)
        MarkShortItem<0>();
    GC.mark.keepDisposed = false;
}

// Units of work on the short stack between charges of the clock.
constexpr int32_t kShortStackCharge = 64;

}  // namespace

void GCMark_PushAdmitted(NBObjectBase* object)
{
    if (object->m_tableIndex >= 0)
        (GC.mark.keepDisposed ? GC.mark.keptStack : GC.mark.stack).Push(object->m_tableIndex);
    else
        GC.mark.shortStack.Push(reinterpret_cast<uintptr_t>(object) | (GC.mark.keepDisposed ? kKeepDisposedTag : 0),
                                kShortStackFirst);
}

void GCMark_PushObject(NBObjectBase* object)
{
    if (object == nullptr || object->m_markEpoch == GC.hot.epoch || object->m_generation > GC.mark.limit)
        return;
    GCMark_PushAdmitted(object);
}

void GC_MarkValueObject(const ScriptValue* value)
{
    if (value->Kind() == KIND_OBJECT || value->Kind() == KIND_ACCESSOR)
        GCMark_PushObject(value->obj);
}

namespace {

// A marking stack seen from its top: item 0 is the next to be popped.
struct FromTop {
    const GCWorkList<int32_t>& stack;
    int32_t count;
    int32_t operator[](int32_t i) const { return stack[stack.count - 1 - i]; }
};

// Loads ahead of the pops of a marking stack: a wide level (the dispose
// queue, an array's objects, a graph's fan-out) is popped in turn, and each
// object, its member map and the map's entries were cache misses waited for
// one after another.
[[gnu::always_inline]] inline void LoadStackAhead(const GCWorkList<int32_t>& stack)
{
    GCLoad_Ahead(FromTop{stack, stack.count}, -1,
                 [](int32_t index) { return index < ObjectTable.capacity ? ObjectTable.entries[index] : nullptr; });
}

}  // namespace

bool GCMark_Drain(SliceClock& clock)
{
    int32_t units = 0;  // since the clock was last charged
    for (;;) {
        while (GC.mark.shortStack.count > 0) {
            if (units >= kShortStackCharge) {
                if (clock.Expired(units)) {
                    ParkShortStack();
                    return false;
                }
                units = 0;
            }
            units += MarkShortItem<kArrayChunk>();
        }
        GC.mark.keepDisposed = false;
        if (GC.mark.arrayScans.count > 0) {
            if (clock.Expired(units))
                return false;
            ArrayScan& scan = GC.mark.arrayScans[GC.mark.arrayScans.count - 1];
            GC.mark.keepDisposed = scan.keepDisposed;
            units = ScanArrayPart(scan, kArrayChunk);
            if (scan.row >= scan.record->rowCount)
                ReleaseArrayHold(GC.mark.arrayScans.Pop().record);
            continue;
        }
        GCWorkList<int32_t>& stack = GC.mark.stack.count > 0 ? GC.mark.stack : GC.mark.keptStack;
        if (stack.count == 0)
            return true;
        if (clock.Expired(units))
            return false;
        units = 1;
        const int32_t index = stack.Pop();
        LoadStackAhead(stack);
        GC.mark.keepDisposed = &stack == &GC.mark.keptStack;
        if (index < ObjectTable.capacity && ObjectTable.entries[index] != nullptr)
            units = MarkObject(ObjectTable.entries[index]);
    }
}

bool GCMark_Drain(int64_t deadline)
{
    SliceClock clock{deadline};
    return GCMark_Drain(clock);
}

void GCMark_Disposing(NBObjectBase* object)
{
    if (!GC.hot.incrementalMarking || object->m_markEpoch == GC.hot.epoch)
        return;
    GC.mark.keepDisposed = true;
    // The object itself is not garbage the methods keep: only what it
    // reaches, marked after it.
    const int32_t keptWaiting = GC.mark.keptWaiting;
    MarkObject(object);
    GC.mark.keptWaiting = keptWaiting;
    // No array record stays on the short stack between ticks: the game may
    // free it.
    ParkShortStack();
}

void GCMark_StoredArray(ScriptArray* record)
{
    if (record->gcMarkEpoch == GC.hot.epoch)
        return;
    for (int32_t row = 0; row < record->rowCount; ++row)
        GC.mark.storedUnits += record->rows[row].length + 1;
    ScanArray(record, kArrayChunk);
    ParkShortStack();
}

void GCMark_RootArray(ScriptArray* record)
{
    if (record->gcMarkEpoch == GC.hot.epoch)
        return;
    record->gcMarkEpoch = GC.hot.epoch;
    GC.mark.keepDisposed = true;
    ArrayScan scan{record, 0, 0, true, true, false};
    ScanArrayPart(scan, kArrayChunk);
    GC.mark.keepDisposed = false;
    if (scan.row < record->rowCount) {
        // Walked across ticks: the game may store into what the walk has
        // passed, so a long array stays listed whatever the walk finds.
        record->AddRef();
        GC.mark.arrayScans.Push(scan);
    } else if (!scan.young) {
        GC_ForgetArray(record);
    }
}

void GCMark_Root(NBObjectBase* object, bool keepDisposed)
{
    if (object == nullptr)
        return;
    GC.mark.keepDisposed = keepDisposed;
    MarkObject(object);
    GCMark_Drain();
}

bool GCMark_PrepareBitmaps(SliceClock& clock)
{
    const int32_t slots = ObjectTable.capacity;
    for (GCBitmap* bitmap : {&GC.mark.bitmap, &GC.roots.listedBitmap}) {
        while (!bitmap->ClearStep()) {
            if (clock.Expired(kClearChunkUnits))
                return false;
        }
        while (!bitmap->GrowStep(slots)) {
            if (clock.Expired(kAddChunkUnits))
                return false;
        }
    }
    return true;
}

void GCMark_Start(int32_t limit)
{
    // The bitmaps readied whole, unless a tick's slices have.
    SliceClock clock{-1};
    GCMark_PrepareBitmaps(clock);
    GC.mark.bitCount = ObjectTable.capacity;
    GC.mark.limit = limit;
    GC.mark.markedCount = 0;
    GC.mark.markedNew = 0;
    GC.mark.keptArrayBytes = 0;
    GC.mark.keptWaiting = 0;
    GC.mark.storedUnits = 0;
    GC.mark.keepDisposed = false;
    GC.mark.stack.count = 0;
    GC.mark.keptStack.count = 0;
    GC.mark.shortStack.count = 0;
    DropArrayScans();
}

void GCMark_Drop()
{
    GC.mark.storedUnits = 0;
    GC.mark.stack.count = 0;
    GC.mark.keptStack.count = 0;
    GC.mark.shortStack.count = 0;
    DropArrayScans();
    GC.mark.limit = GC_GENERATION_COUNT;
}
