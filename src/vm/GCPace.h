// The parameters of the collector's pace, in one record read by name: the
// tick's budget, the slice clock's batches, the debt, the backstop, the heap
// goal, the dispose methods' share and the give-back. docs/collector.md gives
// each field its reason and what was measured (a test holds its table of
// them to this record).
#pragma once

#include <cstdint>

struct GCPaceParams {
    // A tick's time budget in microseconds (the setting's default).
    int64_t tickBudget = 500;
    // A stage first reads the clock after a batch of this many units of work
    // (see SliceClock), some ten to a hundred microseconds' worth (a unit
    // that reads memory far from the last costs a cache miss): a tick moves
    // each stage it works on by at least that much.
    int32_t unitsPerBatch = 1024;
    // Then it reads the clock after every so many more, so that it passes
    // its deadline by a quarter of a batch at most.
    int32_t unitsPerClockCheck = 256;
    int32_t ticksBeforeWhole = 4;
    int64_t wholeAfterObjects = 16384;
    double debtMargin = 2.0;
    double byteDebtMargin = 4.0;
    double firstUnitsPerObject = 2.0;
    // Marking an array costs a unit for each 16-byte element.
    double firstUnitsPerByte = 1.0 / 16.0;
    int64_t rateHeapFloor = int64_t{4} << 20;
    double dueTicks = 16.0;
    double dueShareUnits = 65536.0;
    int64_t goalMultiple = 2;
    int64_t heapGoalFloor = int64_t{64} << 20;
    int32_t objectGoalFloor = 65536;
    int64_t wholePastGoal = int64_t{16} << 20;
    int32_t lookUpUnits = 16;
    int32_t noMemberUnits = 4;
    int32_t disposeTicks = 4;
    int32_t callUnits = 64;
    // Microseconds of dispose methods past which a tick runs no more.
    int64_t disposeTimeCap = 200000;
    int64_t giveBackBytes = int64_t{64} << 20;
    int32_t giveBackTicks = 60;
    int32_t wholeAfterQuietTicks = 200;
};

inline constexpr GCPaceParams kGCPace{};
