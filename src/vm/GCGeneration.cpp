// The generation records: their remembered sets, kept by the write barrier,
// and the statistics of their collections, from which the generation
// GC_Tick collects next is chosen.
#include <algorithm>
#include <new>

#include "vm/GC.h"
#include "vm/GCState.h"
#include "vm/GCTesting.h"
#include "vm/ObjectBase.h"

int GCRememberedSet::FindIndex(const NBObjectBase* object) const
{
    const ObjectTableRecord& table = ObjectTable;
    for (int32_t i = 0; i < indexes.count; ++i) {
        const int32_t index = indexes[i];
        if (index < table.capacity && table.entries[index] == object && (object->m_rememberedIn & bit) != 0)
            return index;
    }
    return -1;
}

void GCGeneration::Add(NBObjectBase* object)
{
    if (rememberedSet == nullptr) {
        void* block = MEM_ALLOC(sizeof(GCRememberedSet));
        if (block == nullptr)
            FatalOutOfMemory(sizeof(GCRememberedSet));
        rememberedSet = new (block) GCRememberedSet{.indexes = {}, .bit = 1u << number};
    }
    if (object == nullptr)
        return;
    GCPromote_Ahead(object);
    if ((object->m_rememberedIn & rememberedSet->bit) != 0)
        return;
    object->m_rememberedIn |= rememberedSet->bit;
    if (object->m_tableIndex >= 0)
        rememberedSet->indexes.Push(object->m_tableIndex);
}

void GCGeneration::Forget(NBObjectBase* object)
{
    if (rememberedSet != nullptr)
        object->m_rememberedIn &= ~rememberedSet->bit;
}

bool GCGeneration::Holds(NBObjectBase* object) const
{
    return rememberedSet != nullptr && rememberedSet->FindIndex(object) >= 0;
}

void GCGeneration::Reset()
{
    if (rememberedSet != nullptr) {
        ObjectTableRecord& table = ObjectTable;
        for (int32_t i = 0; i < rememberedSet->indexes.count; ++i) {
            const int32_t index = rememberedSet->indexes[i];
            if (index < table.capacity && table.entries[index] != nullptr)
                table.entries[index]->m_rememberedIn &= ~rememberedSet->bit;
        }
        rememberedSet->indexes.count = 0;
    }
    // The rest back to the record's first values: the set, the root list's
    // block, the number and the last collection's duration stay.
    *this = GCGeneration{.rememberedSet = rememberedSet,
                         .rootList = rootList,
                         .rootCapacity = rootCapacity,
                         .number = number,
                         .lastDuration = lastDuration};
}

void GC_WriteBarrier(NBObjectBase* holder, NBObjectBase* target)
{
    // While a collection's marking spans ticks, whatever is stored is queued
    // for marking, so that no object the marking already passed ends up
    // holding the only reference to an unmarked one.
    if (GC.hot.incrementalMarking && target != nullptr)
        GCMark_PushObject(target);
    if (!GC.hot.enabled || holder == nullptr || target == nullptr)
        return;
    // Both are weighed with their generations after a promotion under way.
    GCPromote_Ahead(holder);
    GCPromote_Ahead(target);
    int32_t young = target->m_generation;
    int32_t old = holder->m_generation;
    if (young >= old || young < 0 || old >= GC_GENERATION_COUNT)
        return;
    GC.generations[young].Add(target);
    for (int32_t g = young + 1; g < old; ++g)
        GC.generations[g].Add(holder);
}

void GCGeneration_UpdateStatistics(GCGeneration& record, int32_t generation, int32_t tick, int32_t maxAge,
                                   int64_t duration)
{
    const int32_t marked = GC.mark.markedCount;
    if (record.lastTick == -1) {
        record.baselineMarked = marked;
        record.promotionTarget = generation;
    } else if (record.lastTick + 1 < tick) {
        record.promotionTarget = generation;
        for (int32_t h = generation + 1; h < GC_GENERATION_COUNT; ++h) {
            if (GC.generations[h].lastTick > record.lastTick) {
                record.baselineMarked = marked;
                record.baselineRatio =
                    marked != 0 ? static_cast<float>(record.lastFreed) / static_cast<float>(marked) : 4096.0f;
                record.baselineAge = record.age;
                record.promotionTarget = h;
            }
        }
    }
    record.age = maxAge;
    record.lastTick = tick;
    record.lastMarked = marked;
    record.lastDuration = duration;
}

void GCGeneration_ChooseNext(int32_t generation)
{
    GCGeneration& record = GC.generations[generation];
    int32_t steps = 0;
    if (record.baselineMarked != 0 && record.lastMarked > 200) {
        const float growth = static_cast<float>(record.lastMarked) / static_cast<float>(record.baselineMarked);
        if (growth > 2.0f) {
            steps = 1;
        } else {
            if (record.baselineRatio > 0.0f) {
                const float ratio = static_cast<float>(record.lastFreed) / static_cast<float>(record.lastMarked);
                if (ratio < 4.0f && ratio / record.baselineRatio < 0.5f)
                    steps = 1;
                record.baselineRatio *= 1.1f;
            }
            if (steps == 0 && generation == 1 && GC.generations[0].lastDuration > 0) {
                const double ratio = static_cast<double>(GC.generations[1].lastDuration) /
                                     static_cast<double>(GC.generations[0].lastDuration);
                if (static_cast<float>(ratio) > 2.0f)
                    steps = 1;
            }
        }
        if (generation < 2) {
            if (record.age > 30)
                steps = 1;
            else if (record.promotionTarget > generation && record.age >= record.baselineAge)
                steps = record.promotionTarget - generation + 1;
            steps = std::min(steps, 2);
        }
    }
    if (steps > 0) {
        GC.nextGeneration = generation + steps;
        if (GC.nextGeneration >= GC_GENERATION_COUNT) {
            GC.generations[3].baselineMarked = GC.generations[3].lastMarked;
            GC.nextGeneration = 0;
        }
    } else {
        GC.nextGeneration = 0;
    }
}

const GCGeneration& GC_Generation(int32_t generation)
{
    return GC.generations[generation];
}

void GC_AddToRememberedSet(int32_t generation, NBObjectBase* object)
{
    GC.generations[generation].Add(object);
}

void GC_NoteSlot(int32_t generation, int32_t index)
{
    GC.generations[generation].NoteSlot(index);
}

void GC_NoteObjectRemoved(int32_t index)
{
    // A marked object that leaves the table while a collection marks or
    // searches (a call's locals object, which the interpreter frees itself)
    // would leave its bit set over an empty entry. The search stops once it
    // has seen as many objects as the table held, and counted that bit:
    // it stopped short of the range's last objects, which waited,
    // unreachable, for a collection of every generation some hundreds of
    // steps later, their dispose methods with them.
    if ((GC.phase == CollectionPhase::Marking || GC.phase == CollectionPhase::Searching) && index < GC.mark.bitCount)
        GC.mark.bitmap.Clear(index);
}

void GC_NoteNewObject(NBObjectBase* object)
{
    GC.generations[0].NoteSlot(object->m_tableIndex);
    // The traced live set leaves out what the marking under way reaches of
    // the objects made meanwhile (GC_TracedSoFar).
    if (GC.hot.incrementalMarking)
        object->m_rememberedIn |= kMadeWhileMarking;
    // A promotion walk under way promotes what was made before it. An object
    // made meanwhile where the walk has yet to pass counts as done already,
    // like one made below it: promoted, it would hold old what was made
    // beside it below the walk and stays young, through a store no barrier
    // saw as old to young (an array's elements, a new object's members).
    if (GC.phase == CollectionPhase::Promoting && object->m_tableIndex >= GC.promotion.next)
        object->m_rememberedIn |= kPromotedAhead;
}

int32_t GC_NextGeneration()
{
    return GC.nextGeneration;
}

void GC_SetNextGeneration(int32_t generation)
{
    GC.nextGeneration = generation;
}
