// Asynchronous buffer saves and loads, alone or gathered into a named group
// (a folder of the save area): the call queues the work and gives an id;
// the next asynchronous pass does the work on the main thread, all at
// once, and raises one save-load event (kind 72) {"id", "status", "error"}
// whose "status" is 1 only when every file succeeded. Also the five
// built-ins that drive it (buffer_save_async, buffer_load_async,
// buffer_async_group_begin, buffer_async_group_end,
// buffer_async_group_option).
//
// Invariants:
// - At most one group is open; the pending entries are either all saves or
//   all loads, newest first, and belong to the request once it starts.
// - A save copies its bytes when called, so later changes to the buffer
//   are not saved. A load keeps the buffer's index and the buffer it named
//   and writes only into that same buffer, if it still exists.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "net/Async.h"

struct AsyncSaveLoadEntry {
    AsyncSaveLoadEntry* next;
    int32_t bufferIndex;  // loads
    const void* buffer;   // loads: the buffer the index named when queued
    char* fileName;
    uint8_t* data;   // saves: the bytes to write
    int32_t size;    // saves: the bytes copied; loads: the count (-1 all)
    int32_t offset;  // saves: where they came from; loads: where they go
};

enum AsyncSaveLoadMode : uint8_t { ASYNC_LOAD = 0, ASYNC_SAVE = 1 };

class ASYNC_SAVE_LOAD_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncSaveLoadEntry* entries, const char* groupName, uint8_t mode, bool inGroup);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    AsyncSaveLoadEntry* entries;
    char* groupName;
    uint8_t mode;
    int32_t success = 1;
    int32_t error = 0;
    bool inGroup;
};

// Takes the entries (the pending lists are emptied) and makes the request;
// its id, or -1 for a load group mixing files of the game's folder and the
// save area.
int32_t AsyncSaveLoad_Start(uint8_t mode, AsyncSaveLoadEntry* entries, const char* groupName, bool inGroup);
// The per-frame callback: every file written or read, then status 7.
void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* request);
int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId);

void AsyncSaveLoad_RegisterFunctions();
// Drops the open group, its pending entries and the group options.
void AsyncSaveLoad_Shutdown();
