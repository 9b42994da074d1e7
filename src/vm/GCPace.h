// The parameters of the collector's pace, in one record read by name: the
// tick's budget, the slice clock's batches, the debt, the backstop, the heap
// goal, the dispose methods' share and the give-back. docs/collector.md's
// table of them is the one home of each field's reason and what was
// measured; GCPaceTest holds that table to the field list below, which
// declares the record.
#pragma once

#include <cstdint>

// X(type, name, value): each field of the record.
#define GC_PACE_FIELDS(X)                                                                                              \
    X(int64_t, tickBudget, 500)                                                                                        \
    X(int32_t, unitsPerBatch, 1024)                                                                                    \
    X(int32_t, ticksBeforeWhole, 4)                                                                                    \
    X(int64_t, wholeAfterObjects, 16384)                                                                               \
    X(double, debtMargin, 2.0)                                                                                         \
    X(double, firstUnitsPerObject, 2.0)                                                                                \
    X(int64_t, rateHeapFloor, int64_t{4} << 20)                                                                        \
    X(double, dueTicks, 16.0)                                                                                          \
    X(double, dueShareUnits, 65536.0)                                                                                  \
    X(int64_t, goalMultiple, 2)                                                                                        \
    X(int64_t, heapGoalFloor, int64_t{64} << 20)                                                                       \
    X(int32_t, objectGoalFloor, 65536)                                                                                 \
    X(int64_t, wholePastGoal, int64_t{16} << 20)                                                                       \
    X(int32_t, lookUpUnits, 16)                                                                                        \
    X(int32_t, noMemberUnits, 4)                                                                                       \
    X(int32_t, callUnits, 64)                                                                                          \
    X(int64_t, tickTimeCap, 45000)                                                                                     \
    X(int32_t, giveBackTicks, 60)                                                                                      \
    X(int64_t, giveBackSlice, 10000)                                                                                   \
    X(int32_t, wholeAfterQuietTicks, 200)

struct GCPaceParams {
#define GC_PACE_DECLARE(type, name, value) type name = value;
    GC_PACE_FIELDS(GC_PACE_DECLARE)
#undef GC_PACE_DECLARE
};

inline constexpr GCPaceParams kGCPace{};
