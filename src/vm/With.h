// With-blocks: pushenv and popenv of the bytecode, the with-iterator of the
// compiled code, and the with list that gathers the instances of an object
// index.
//
// A with record on the value stack is VM_WITH_RECORD_SIZE bytes, five
// pointer-sized words from the lowest address: {mode, cursor, list, saved
// other, saved self}. Mode 0 has no pending instance; mode 1 has one, in the
// cursor word; mode 2 walks a list (a null entry, then instances) from the
// cursor back to the null entry, and owns the list. The record keeps its
// size while the body runs, so the stack's depth is the same at every
// popenv of a block.
//
// Invariants: the with list is empty between instructions; an instance is
// in it at most once.
#pragma once

#include <cstdint>

#include "vm/VMInterpreter.h"

class CInstance;
class CObject;

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
// Frees what a with record on the stack owns (a body left by a return).
void With_ReleaseRecord(uint8_t* record);

struct WithList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
};
extern WithList TheWithList;

// Unlinks the instance when it is in the with list and appends it.
void WithList_Add(CInstance* instance);
// The same; true when it was already there.
bool WithList_AddOrMove(CInstance* instance);
// Unlinks every instance.
void WithList_Clear();
// Takes the list's instances out in order: all but the last go into array
// (after its null entry), the last is returned. The list is empty after.
CInstance* WithList_Drain(CInstance** array);
// The instances of an object index in with order: the object's
// with-descendants, then the changed and re-activated instances of the
// object itself. Returns the count; the with list holds them. With
// moveCounts, a pending instance already in the list moves to its end
// without being counted again.
int32_t WithList_GatherObject(CObject* object, int32_t objectIndex, bool moveCounts);
// The room's active instances into the with list (they are not in it, as it
// is empty between instructions); returns the count.
int32_t WithList_GatherRoom();
// A zeroed array of that many instance pointers (the with list drained into
// it walks from its end back to its null first entry).
CInstance** WithList_AllocArray(int32_t entries);

// The with-iterator of the compiled code: {saved self, saved other, list,
// cursor}.
struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** list;
    CInstance** cursor;
};
// Starts a block over target, moving self and other; returns the number of
// instances, or -1 for a target that cannot be iterated (-4, -5, -7).
int32_t WithIterator_Begin(WithIterator* iterator, CInstance** self, CInstance** other, int32_t target);
int32_t WithIterator_BeginObject(WithIterator* iterator, CInstance** self, CInstance** other, int32_t objectIndex);
// Moves self to the next instance; false at the end.
bool WithIterator_Next(WithIterator* iterator, CInstance** self);
// Frees the list and restores self and other.
void WithIterator_End(WithIterator* iterator, CInstance** self, CInstance** other);
