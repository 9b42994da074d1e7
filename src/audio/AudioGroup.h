// Audio groups: group 0 is the data file's own sounds and always loaded;
// every other group keeps its sounds' data in "audiogroup%d.dat" beside the
// game, loaded and unloaded at run time. Loading reads the file on the main
// thread, binds the group's sounds to its entries and prepares them on the
// group's load thread; the next update after the thread ends marks the
// group loaded. Unloading soft-stops the group's voices; the update frees
// the data once none of them is active.
//
// State is written on the main thread only; the progress under the group's
// lock, which the load thread holds while it counts.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "host/HostThread.h"
#include "vm/Mutex.h"

class CAudioSound;

class CAudioGroup {
public:
    // 0 unloaded, 1 loading, 2 loaded, 3 unloading.
    int32_t state = 0;
    int32_t index = 0;
    int32_t soundCount = 0;
    int32_t listed = 0;
    int32_t prepared = 0;
    int32_t progress = 0;
    char* fileData = nullptr;
    char* name = nullptr;
    HostThread thread{};
    bool threadStarted = false;
    std::atomic<bool> running{false};
    Mutex lock{"TermMutex"};
    std::vector<CAudioSound*> sounds;
};

class CAudioGroupManager {
public:
    // The AGRP chunk's table: count groups, group i with index i.
    static void Create(int32_t count);
    static void SetName(int32_t index, const char* name);
    static int32_t Count();
    // Counts and lists every group's sounds (sound preparation).
    static void AssignSounds();
    static bool Load(int32_t index);
    static bool Unload(int32_t index);
    static bool IsLoaded(int32_t index);
    static int32_t GetLoadProgress(int32_t index);
    static const char* GetName(int32_t index);
    static int32_t GetState(int32_t index);
    // Once per frame (Audio_Tick).
    static void Update();
    // Ends every load thread, then deletes the groups.
    static void Destroy();
};

// Sets the gain of every sound of the group (faded over time ms).
void Audio_GroupSetGain(int32_t group, float gain, int32_t time);
// Soft-stops every active voice of the group's sounds.
void Audio_GroupStopAll(int32_t group);
// True when no active voice plays a sound of the group.
bool Audio_GroupIsIdle(int32_t group);
// The load thread's work: prepares the group's sounds, counting progress.
void Audio_PrepareGroup(int32_t group);
