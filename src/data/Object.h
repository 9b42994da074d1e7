// The object table: the game's objects keyed by object index. Indices of
// empty slots in the data file hold no object. Each object is held here by
// its name (a copy owned by the table); looking up an index that holds no
// object answers "<undefined>".
#pragma once

// Empties the table.
void Object_Reset();

// Puts an object with a copy of name under index, in place of any object
// already there (how the loader enters each object it reads).
void Object_Insert(int index, const char* name);

// The name of the object under index, or "<undefined>" when the index holds
// no object. The text stays valid until that index changes or the table is
// reset.
const char* Object_GetName(int index);
