// game_save, game_load and their buffer forms (see RoomCommandSave.h).
#include "room/RoomCommandSave.h"

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "console/DebugMessages.h"
#include "room/Room.h"
#include "console/Console.h"
#include "io/LoadSave.h"
#include "room/RunPendingLoad.h"
#include "room/RunRoomSwitch.h"
#include "room/SavedGame.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"

namespace {

// 0x20000 is 131072 bytes (128 KB). It is a starting size and not a limit, since the buffer is
// made with BUFFER_GROW.
constexpr size_t kSaveBufferSize = 0x20000;

// A running room with a physics world cannot be saved: the non-fatal error.
bool PhysicsRoomRunning()
{
    // Looks through the stored rooms, not just Run_Room, and passes over empty slots. It stops at
    // the first room with physics, so one save attempt gives one error.
    for (int32_t i = 0; i < Run_StoredRoomCount(); ++i) {
        const CRoom* room = Run_GetStoredRoom(i);
        if (room != nullptr && room->physics) {
            ReportRuntimeError("ERROR: game_save unavailable for rooms using physics", false);
            return true;
        }
    }
    return false;
}

}  // namespace

// The whole save is built in memory and then written with one call. The physics test comes first,
// so a refused save leaves an existing file as it was. A failed write gives just a console
// warning, and the caller gets no result.
void RoomCommand_GameSave(const char* name)
{
    if (PhysicsRoomRunning())
        return;
    Debug_PostMessage(DEBUG_MESSAGE_RUN, "Save game");
    Buffer_Standard buffer(kSaveBufferSize, BUFFER_GROW, 1);
    SavedGame_Write(&buffer);
    // The bytes written, not the zeroed rest of the first block.
    if (name == nullptr || !LoadSave_WriteSaveFile(name, buffer.Data(), static_cast<size_t>(buffer.Tell())))
        DebugConsole->Output("WARNING: Game save failed, %s could not be written\n", name != nullptr ? name : "");
}

// Reads the file now but leaves the running game alone; the bytes are handed to the queue as a
// buffer.
void RoomCommand_GameLoad(const char* name)
{
    if (name == nullptr) {
        DebugConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    size_t size = 0;
    // The save area is tried first, so a saved file hides a bundled one of the same name.
    char* bytes = LoadSave_ReadSaveFile(name, &size);
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(name, &size);
    if (bytes == nullptr) {
        DebugConsole->Output("WARNING: Game load failed, %s not found\n", name);
        return;
    }
    // Tested after the read, so a missing file is reported as missing even while another load is
    // queued. The answer is kept because it also picks the message.
    const bool fileQueued = Run_FileLoadQueued();
    // The size must be checked before it is narrowed to int32_t for the buffer below.
    if (fileQueued || size > static_cast<size_t>(BUFFER_MAX_SIZE)) {
        DebugConsole->Output(fileQueued ? "WARNING: Load game being ignored due to load game already queued\n"
                                        : "WARNING: Game load failed, %s is too large\n",
                             name);
        // No buffer has taken the bytes on this path, so they are freed here.
        MemFree(bytes);
        return;
    }
    Debug_PostMessage(DEBUG_MESSAGE_RUN, "Load game");
    // The last argument tells a file load (true) from a buffer load (false, in
    // RoomCommand_QueueLoadBuffer).
    Run_QueueLoad(
        new Buffer_Standard(reinterpret_cast<uint8_t*>(bytes), static_cast<int32_t>(size), BUFFER_GROW, 1, true), true);
}

// The buffer is looked up first, so a bad index gives false without the physics error.
bool RoomCommand_SaveToBuffer(int32_t index)
{
    Buffer_Standard* buffer = Buffer_Get(index);
    if (buffer == nullptr || PhysicsRoomRunning())
        return false;
    SavedGame_Write(buffer);
    return true;
}

bool RoomCommand_QueueLoadBuffer(int32_t index)
{
    if (Run_FileLoadQueued()) {
        DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    const Buffer_Standard* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        DebugConsole->Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    // The queue gets a clone, so the script may change or delete its own buffer before the load
    // takes place.
    Run_QueueLoad(buffer->Clone(), false);
    return true;
}
