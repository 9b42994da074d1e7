// The collector's pace in one record read by name: its parameters (the
// tick's budget and time cap, the debt's margin, the heap goal and its
// floors, the stretches before a collection is finished whole or of every
// generation), the costs its work model counts in units, and the values
// derived from them. docs/collector.md's tables of the three are the one home
// of each value's reason and what was measured; GCPaceTest holds those
// tables to the lists below, which declare the record.
#pragma once

#include <cstdint>

// X(type, name, value): each parameter of the pace.
#define GC_PACE_FIELDS(X)                                                                                              \
    X(int64_t, tickBudget, 500)                                                                                        \
    X(int64_t, tickTimeCap, 45000)                                                                                     \
    X(int32_t, ticksBeforeWhole, 4)                                                                                    \
    X(double, debtMargin, 2.0)                                                                                         \
    X(double, goalMultiple, 1.5)                                                                                       \
    X(int32_t, objectGoalFloor, 65536)                                                                                 \
    X(int64_t, heapGoalFloor, int64_t{64} << 20)                                                                       \
    X(int32_t, wholeAfterQuietTicks, 200)

// X(type, name, value): each cost of the work model, in units of work (about
// an object, value or table entry visited each).
#define GC_PACE_COSTS(X)                                                                                               \
    X(int32_t, unitsPerBatch, 1024)                                                                                    \
    X(double, firstUnitsPerObject, 2.0)                                                                                \
    X(int32_t, callUnits, 64)

// X(type, name, expression): each value derived from the two lists above.
#define GC_PACE_DERIVED(X)                                                                                             \
    X(double, byteDebtMargin, 2.0 * debtMargin)                                                                        \
    X(double, dueTicks, 4.0 * ticksBeforeWhole)                                                                        \
    X(double, dueShareUnits, static_cast<double>(objectGoalFloor))                                                     \
    X(int64_t, wholeAfterObjects, int64_t{objectGoalFloor} / 4)                                                        \
    X(int64_t, wholePastGoal, heapGoalFloor / 4)                                                                       \
    X(int64_t, rateHeapFloor, heapGoalFloor / 16)                                                                      \
    X(int32_t, giveBackTicks, 16 * ticksBeforeWhole)                                                                   \
    X(int64_t, giveBackSlice, tickTimeCap / 4)                                                                         \
    X(double, followUpShare, 1.0 / dueTicks())                                                                         \
    X(int32_t, lookUpUnits, callUnits / 4)                                                                             \
    X(int32_t, noMemberUnits, callUnits / 16)

struct GCPaceParams {
#define GC_PACE_DECLARE(type, name, value) type name = value;
    GC_PACE_FIELDS(GC_PACE_DECLARE)
    GC_PACE_COSTS(GC_PACE_DECLARE)
#undef GC_PACE_DECLARE
#define GC_PACE_DERIVE(type, name, expression)                                                                         \
    constexpr type name() const                                                                                        \
    {                                                                                                                  \
        return expression;                                                                                             \
    }
    GC_PACE_DERIVED(GC_PACE_DERIVE)
#undef GC_PACE_DERIVE
};

inline constexpr GCPaceParams kGCPace{};
