// Event look-ups of an object's event table, the question every dispatch
// asks: one hashed probe against a scan of the same entries kept in a plain
// array. Arg: the number of events the object has (a small object, a busy
// one with many key and alarm events, one with collisions against many
// objects). Each iteration asks for every event once, plus as many absent
// ones; the time per look-up is the iteration time divided by twice the
// count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vm/GameObject.h"

namespace {

struct Key {
    int32_t type;
    int32_t subtype;
};

// Spread over the event types the way a game's objects use them.
std::vector<Key> MakeKeys(int count, int32_t offset)
{
    std::vector<Key> keys;
    for (int n = 0; n < count; ++n)
        keys.push_back({n % 15, n / 15 + offset});
    return keys;
}

void BM_EventLookupHashed(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CObject object(0, nullptr);
    for (const Key& key : MakeKeys(count, 0))
        object.AddEvent(key.type, key.subtype, new CObjectEvent(nullptr, 0));
    const std::vector<Key> present = MakeKeys(count, 0);
    const std::vector<Key> absent = MakeKeys(count, 1000);
    for (auto _ : state) {
        for (const Key& key : present)
            benchmark::DoNotOptimize(object.GetEventAny(key.type, key.subtype));
        for (const Key& key : absent)
            benchmark::DoNotOptimize(object.GetEventAny(key.type, key.subtype));
    }
    state.SetItemsProcessed(state.iterations() * count * 2);
}

struct Slot {
    int32_t type;
    int32_t subtype;
    CObjectEvent* event;
};

CObjectEvent* ScanFor(const std::vector<Slot>& slots, int32_t type, int32_t subtype)
{
    for (const Slot& slot : slots) {
        if (slot.type == type && slot.subtype == subtype)
            return slot.event;
    }
    return nullptr;
}

void BM_EventLookupScan(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CObjectEvent event(nullptr, 0);
    std::vector<Slot> slots;
    for (const Key& key : MakeKeys(count, 0))
        slots.push_back({key.type, key.subtype, &event});
    const std::vector<Key> present = MakeKeys(count, 0);
    const std::vector<Key> absent = MakeKeys(count, 1000);
    for (auto _ : state) {
        for (const Key& key : present)
            benchmark::DoNotOptimize(ScanFor(slots, key.type, key.subtype));
        for (const Key& key : absent)
            benchmark::DoNotOptimize(ScanFor(slots, key.type, key.subtype));
    }
    state.SetItemsProcessed(state.iterations() * count * 2);
}

}  // namespace

BENCHMARK(BM_EventLookupHashed)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_EventLookupScan)->Arg(4)->Arg(16)->Arg(64);

BENCHMARK_MAIN();
