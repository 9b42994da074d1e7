// The object table's loading and lookups: the OBJT chunk's object records
// (names, flags, sprite and mask, depth, parent, physics settings and
// events), the linking of parents and inherited events, the run-time
// addition and removal of objects, and the lookups by index and name.
//
// The object table itself (ObjectIndexMap, 512 buckets keyed by index) and
// CObject live below, in the virtual machine's layer, which walks objects for
// with-blocks and error names.
//
// Invariants: the object count is the OBJT chunk's count after loading and
// the index the next Object_Add takes; an empty OBJT slot has no node. Every
// record is checked against the file before it is read.
#pragma once

#include <cstdint>

// The 32-bit word of an event action record that holds its code entry
// (time lines' moments hold the same action records).
constexpr uint32_t OBJECT_ACTION_CODE_WORD = 8;

// Forgets every object and makes the table empty; count 0.
void Object_Reset();
// Whether a record of the chunk read had the top bit of its sprite word set
// with bits 28-30 clear (the debug overlay's about box marks such a game).
bool Object_AnySpriteTopBit();
// Reads the chunk and links the objects. False, with the failure kept, for a
// record that runs past the file and for parents that form a loop.
bool OBJT_Load(uint32_t payload, uint32_t length);
// Sets every object's parent link and child map (parents 0 .. 99999 that
// exist), then gives every object the events of its ancestors that it lacks.
void Object_LinkAll();
// The index of the first object whose parent chain comes back to an object
// it passed, or -1 when every chain ends.
int32_t Object_FindParentCycle();
// A new empty object named "__newobject<index>"; returns its index.
int32_t Object_Add();
// Removes and destroys the object of an index; false when there was none.
bool Object_Delete(int32_t index);
bool Object_IsValid(int32_t index);
// The first object in table order whose name equals the text, or -1.
int32_t Object_FindByName(const char* name);
int32_t Object_Count();
// Prints the object count on the trace console; true.
bool Object_Prepare();
// Empties every object's instance lists.
void Object_ClearAllInstanceLists();
// Destroys every object; count 0.
void Object_FreeAll();
