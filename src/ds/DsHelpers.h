// Native helpers over the containers for other subsystems: id-level
// wrappers with the built-ins' behaviour, and the grid loader of load_csv.
// The map builders (DsMap_CreateWithEntries, ...) are in ds/DsMap.h.
//
// Ds_MapCreate may run on any thread: it takes DsMutex. The list, queue and
// grid helpers are main-thread only. A null key text reads as the empty
// text.
#pragma once

#include <cstdint>

struct ScriptValue;

double Ds_MapCreate();
void Ds_MapDestroy(int32_t id);
void Ds_MapClear(int32_t id);
void Ds_MapAddReal(int32_t id, const char* key, double value);
void Ds_MapAddInt(int32_t id, const char* key, int32_t value);
void Ds_MapAddInt64(int32_t id, const char* key, int64_t value);
void Ds_MapAddString(int32_t id, const char* key, const char* value);
void Ds_MapAddList(int32_t id, const char* key, int32_t listId);

int32_t Ds_ListCreate();
void Ds_ListClear(int32_t id);
void Ds_ListAddInt64(int32_t id, int64_t value);
void Ds_ListAddReal(int32_t id, double value);
// Appends the map id and makes the list the map's owner: clearing or
// destroying the list destroys the map.
void Ds_ListAddMap(int32_t id, int32_t mapId);

// The queue helpers do nothing (size 0) for a negative id.
int32_t Ds_QueueCreate();
// count entries of {double real, void* pointer}: a pointer value (not
// owned) when the pointer is not null, else the real.
void Ds_QueueEnqueue(int32_t id, int32_t count, ...);
void Ds_QueueDequeue(int32_t id, ScriptValue* out);
int32_t Ds_QueueSize(int32_t id);
void Ds_QueueClear(int32_t id);

// A grid of the CSV file's cells (all strings), read from the save area or
// else the game's folder: its id, or -1 when there is no such file, it has
// no lines, or the grid cannot be made.
int32_t LoadCSV(const char* name);
