// The header chunk (GEN8, or the older GEN7 and GENL): the format version,
// the game's names and ids, the window size, the info flags, the game option
// flags and the room order. The pre-pass reads the part that the window and
// the built-in registration need; the main pass reads all of it.
//
// Invariants: every word read lies inside the chunk's payload (a header too
// short for its version fails the load, naming the chunk); the texts point
// into the loaded block, except the two copies the pre-pass keeps (the game's
// name and the configuration name), which outlive a relaunch's new block.
#pragma once

#include <cstdint>

// Info flag bits (header word 17).
constexpr uint32_t HEADER_INFO_FULLSCREEN = 1u << 0;
constexpr uint32_t HEADER_INFO_STEAM = 1u << 12;
constexpr uint32_t HEADER_INFO_ROAMING_SAVES = 1u << 13;
constexpr uint32_t HEADER_INFO_COLLECTION = 1u << 15;

struct GameHeaderValues {
    // File offset of the header's payload (0: no header read).
    uint32_t payload = 0;
    uint32_t length = 0;
    uint8_t debugOff = 0;
    int32_t version = 0;
    const char* displayName = nullptr;  // word 1, inside the block
    char* configName = nullptr;         // word 2, a copy
    char* gameName = nullptr;           // word 10, a copy
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    // Words 5 to 9: the game id and the four words beside it.
    int32_t gameIdBlock[5] = {};
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    uint32_t infoFlags = 0;
    uint64_t gameOptionFlags = 0;
    int32_t steamAppId = 0;
    bool steam = false;
    float framesPerSecond = 0.0f;
};
extern GameHeaderValues Header;

// The command-line switches the header reader combines with its flags (the
// start-up sets them from the command line).
struct HeaderSwitches {
    bool inAWindow = false;  // "-inawindow" clears the full-screen bit
    bool steam = false;      // "-steam"
};
extern HeaderSwitches HeaderOptions;

// The pre-pass step for a header chunk (payload at a file offset, length
// bytes): keeps the header, reads the names, ids, flags and window size,
// sets the version-2 runtime flag, the collection switch and the variable
// tables' layout, registers the version's built-in constants and then the
// built-in function groups. False when the header is too short.
bool Header_ScanChunk(uint32_t payload, uint32_t length);
// The main pass: the header's values and the room order. False when the
// header or its room order runs past the chunk.
bool GEN8_Load(uint32_t payload, uint32_t length);
// Reads the room order of the version's word into the room table's order.
bool RoomOrder_Load(uint32_t payload, uint32_t length, int32_t version);
// Forgets the header (and frees its copies).
void Header_Free();
