// The saved game queued for the start of the next step (see RunPendingLoad.h).
#include "room/RunPendingLoad.h"

#include "buffer/Buffer.h"
#include "room/SavedGame.h"

namespace {

// The saved game waiting for the start of the next step, and whether it is
// the file game_load read (which no buffer may replace).
Buffer_Standard* s_pendingLoad = nullptr;
bool s_pendingIsFile = false;

}  // namespace

void Run_QueueLoad(Buffer_Standard* buffer, bool fromFile)
{
    delete s_pendingLoad;
    s_pendingLoad = buffer;
    s_pendingIsFile = fromFile;
}

bool Run_FileLoadQueued()
{
    return s_pendingIsFile;
}

void Run_ApplyPendingLoad()
{
    Buffer_Standard* buffer = s_pendingLoad;
    if (buffer == nullptr)
        return;
    s_pendingLoad = nullptr;
    s_pendingIsFile = false;
    SavedGame_Read(buffer);
    delete buffer;
}

void Run_DropPendingLoad()
{
    delete s_pendingLoad;
    s_pendingLoad = nullptr;
    s_pendingIsFile = false;
}
