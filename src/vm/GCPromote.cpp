// Promotion and compaction. Collections of generation 2 and 3 end with a
// walk of the table that promotes every object below generation g - 1,
// moves the younger remembered sets up one generation (the set of g - 2
// joins that of g - 1) and moves every object to the lowest free entry, so
// the table has no holes below its last object. The walk spreads over ticks;
// meanwhile the game's stores see every object with its generation and sets
// after the promotion (the write barrier promotes an object the walk has not
// reached yet), and the objects made below the walk count as done.
#include <algorithm>

#include "vm/GC.h"
#include "vm/GCLoadAhead.h"
#include "vm/GCState.h"
#include "vm/ObjectBase.h"

namespace {

// Entries only read cost one unit of work for every kEntriesPerUnit of
// them.
constexpr int32_t kEntriesPerUnit = 64;

}  // namespace

void GCPromote_Start(int32_t generation)
{
    for (GCGeneration& record : GC.generations) {
        record.lowestSlot = 0x7FFFFFFF;
        record.highestSlot = -1;
        if (record.rememberedSet != nullptr)
            record.rememberedSet->indexes.count = 0;
    }
    GC.promotion = PromotionWalk{.generation = generation};
    GC.phase = CollectionPhase::Promoting;
}

bool GCPromote_Walk(int64_t deadline)
{
    ObjectTableRecord& table = ObjectTable;
    PromotionWalk& walk = GC.promotion;
    SliceClock clock{deadline};
    int32_t units = 0;
    while (walk.next < table.used) {
        if (clock.Expired(units))
            return false;
        units = 4;
        const int32_t end = std::min(table.used, walk.next + 1024);
        while (walk.next < end && table.entries[walk.next] == nullptr)
            ++walk.next;
        if (walk.next == end) {
            units = 1024 / kEntriesPerUnit;
            continue;
        }
        const int32_t index = walk.next++;
        // The objects lie anywhere in memory: one loaded a few entries
        // ahead is there when the walk reaches it.
        GCLoad_ObjectAhead(index, table.used, [&table](int32_t at) { return table.entries[at]; });
        NBObjectBase* object = table.entries[index];
        if ((object->m_rememberedIn & kPromotedAhead) != 0)
            object->m_rememberedIn &= ~kPromotedAhead;
        else
            GCPromote_Object(object, walk.generation);
        // Objects made in the entries the walk has emptied stay there.
        const int32_t passed = walk.free;
        while (walk.free < index && table.entries[walk.free] != nullptr)
            ++walk.free;
        units += (walk.free - passed) / kEntriesPerUnit;
        if (walk.free < index)
            ObjectTable_Move(object, walk.free);
        if (object->m_generation >= 0 && object->m_generation < GC_GENERATION_COUNT)
            GC.generations[object->m_generation].NoteSlot(object->m_tableIndex);
        for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
            if ((object->m_rememberedIn & (1u << g)) != 0)
                GC.generations[g].rememberedSet->indexes.Push(object->m_tableIndex);
        }
        ++walk.free;
    }
    // The entries above the moved objects are empty but for those made
    // meanwhile.
    while (table.used > walk.free && table.entries[table.used - 1] == nullptr) {
        if (clock.Expired(units))
            return false;
        units = 1024 / kEntriesPerUnit;
        const int32_t end = std::max(walk.free, table.used - 1024);
        while (table.used > end && table.entries[table.used - 1] == nullptr)
            --table.used;
    }
    // The next object takes the first free entry: below the moved objects
    // only where the game freed one meanwhile. The game's own search start
    // holds if the game moved it while the search went on.
    if (walk.firstFree < 0) {
        walk.firstFree = std::min(table.searchStart, walk.free);
        walk.searchStart = table.searchStart;
    }
    while (walk.firstFree < walk.free && table.entries[walk.firstFree] != nullptr) {
        if (clock.Expired(units))
            return false;
        units = 1024 / kEntriesPerUnit;
        const int32_t end = std::min(walk.free, walk.firstFree + 1024);
        while (walk.firstFree < end && table.entries[walk.firstFree] != nullptr)
            ++walk.firstFree;
    }
    const int32_t first =
        table.searchStart != walk.searchStart ? std::min(table.searchStart, walk.firstFree) : walk.firstFree;
    table.searchStart = first < table.capacity ? first : 0;
    GC.phase = CollectionPhase::Idle;
    return true;
}
