// The header chunk's two readers and the room order.
#include "data/Header.h"

#include <cstring>

#include "data/DataServices.h"
#include "data/Constants.h"
#include "data/GameDataBlock.h"
#include "data/GameDataFile.h"
#include "data/RoomTable.h"
#include "console/Console.h"
#include "js/JSStartup.h"
#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"
#include "vm/ScriptString.h"
#include "vm/Timing.h"
#include "vm/VarId.h"

// Turns the header words of a loaded game file into Header and the run-wide settings that depend
// on it. Header_ScanChunk runs first: it takes the version, checks that the payload is long enough
// for it, copies the names and registers constants and built-ins. GEN8_Load later reads the header
// again, hands the room order to the room table and sets the game speed; it relies on
// g_IsVersion2Runtime from the first pass. Both go through the same length check and ReadWindow.
GameHeaderValues Header;
// Header_Free leaves these switches alone, so they also apply to the next header read.
HeaderSwitches HeaderOptions;

namespace {

// The word of the room order for a format version.
int32_t RoomOrderWord(int32_t version)
{
    if (version <= 7)
        return 9;
    if (version <= 9)
        return 25;
    if (version == 10)
        return 26;
    if (version == 11)
        return 28;
    if (version == 12)
        return 30;
    if (version == 13)
        return 31;
    return 32;
}

// The words a version's pre-pass reads: up to word 17, and words 26-31 as the
// version has them.
uint32_t WordsNeeded(int32_t version)
{
    // The room order's count word is not included: version 14 has it in word 32, which needs 33
    // words, and RoomOrder_Load checks that itself.
    if (version > 13)
        return 32;
    if (version > 12)
        return 31;
    if (version > 11)
        return 30;
    if (version > 10)
        return 28;
    return 18;
}

// Word does no bounds check of its own; CheckLength has to pass first.
struct HeaderWords {
    uint32_t payload;
    uint32_t Word(uint32_t n) const { return DataReader::RawU32(payload + 4 * n); }
};

bool CheckLength(const char* tag, uint32_t length, uint32_t words)
{
    if (length >= 4 * words)
        return true;
    GameData_Fail(tag, "header of %u bytes is shorter than the %u bytes its version needs", length, 4 * words);
    return false;
}

void ReadWindow(const HeaderWords& h)
{
    if (Header.version > 7) {
        Header.windowWidth = static_cast<int32_t>(h.Word(15));
        Header.windowHeight = static_cast<int32_t>(h.Word(16));
        Header.infoFlags = h.Word(17);
        // Both passes read the flags afresh, so the switch has to be applied each time.
        if (HeaderOptions.inAWindow)
            Header.infoFlags &= ~HEADER_INFO_FULLSCREEN;
        GC_SetEnabled((Header.infoFlags & HEADER_INFO_COLLECTION) != 0);
    }
}

}  // namespace

bool Header_ScanChunk(uint32_t payload, uint32_t length)
{
    DataReader reader("GEN8");
    if (!CheckLength(reader.Tag(), length, 1))
        return false;
    const HeaderWords h{payload};
    Header.payload = payload;
    Header.length = length;
    Header.debugOff = static_cast<uint8_t>(h.Word(0) & 0xFF);
    // The version is the second byte: a word 0 of 0x0F01 gives debugOff 1 and version 15. Only
    // then is the full length requirement known.
    Header.version = static_cast<int32_t>((h.Word(0) >> 8) & 0xFF);
    if (!CheckLength(reader.Tag(), length, WordsNeeded(Header.version)))
        return false;

    // Both texts are resolved before the old copies are freed, so a bad offset leaves those copies
    // intact.
    const char* configName = nullptr;
    const char* gameName = nullptr;
    if (!reader.Text(h.Word(2), &configName, "configuration name") || !reader.Text(h.Word(10), &gameName, "game name"))
        return false;
    // The window takes its caption from the display name before the main
    // pass reads the rest.
    if (!reader.Text(h.Word(1), &Header.displayName, "display name"))
        return false;
    MemFree(Header.configName);
    MemFree(Header.gameName);
    Header.configName = VM_StrDup(configName);
    Header.gameName = VM_StrDup(gameName);
    Header.gameIdBlock[0] = static_cast<int32_t>(h.Word(5));

    Header.steam = (h.Word(17) & HEADER_INFO_STEAM) != 0 || ChainedGame || HeaderOptions.steam;
    // Word 28 is the low half and word 29 the high half; versions below 12 do not read them and
    // get every flag set.
    if (Header.version >= 12)
        Header.gameOptionFlags = h.Word(28) | static_cast<uint64_t>(h.Word(29)) << 32;
    else
        Header.gameOptionFlags = ~0ull;
    if (Header.version > 12)
        Header.steamAppId = static_cast<int32_t>(h.Word(30));
    ReadWindow(h);

    GameData.newCodeLayout = Header.version > 14;
    VarId_SetBytecodeVersion(Header.version);
    TraceConsole->Output("InitVTLFunctions\n");
    g_IsVersion2Runtime = h.Word(11) > 1;
    // The constants that depend on the runtime kind follow the header, now
    // that it is known.
    Constants_RegisterRuntimeGroup(g_IsVersion2Runtime, Header.steam);
    g_DataServices.registerBuiltins();
    return true;
}

bool GEN8_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("GEN8");
    if (!CheckLength(reader.Tag(), length, 1))
        return false;
    const HeaderWords h{payload};
    Header.payload = payload;
    Header.length = length;
    Header.version = static_cast<int32_t>((h.Word(0) >> 8) & 0xFF);
    if (!CheckLength(reader.Tag(), length, WordsNeeded(Header.version)))
        return false;
    if (!reader.Text(h.Word(1), &Header.displayName, "display name"))
        return false;
    for (uint32_t i = 0; i < 5; ++i)
        Header.gameIdBlock[i] = static_cast<int32_t>(h.Word(5 + i));
    Header.lastInstanceId = static_cast<int32_t>(h.Word(3));
    Header.lastTileId = static_cast<int32_t>(h.Word(4));
    ReadWindow(h);
    if (!RoomOrder_Load(payload, length, Header.version))
        return false;
    // Scripts see the standard objects from the first code that runs.
    if (GC_Enabled())
        JS_InitGlobalObjects();

    // Cleared first, so a header without a stored speed leaves 0 here and the timer untouched.
    Header.framesPerSecond = 0.0f;
    if (Header.version >= 14 && g_IsVersion2Runtime) {
        // Ten words after the last room id, then the game speed.
        const uint64_t at =
            4ull * RoomOrderWord(Header.version) + 4 + 4ull * h.Word(RoomOrderWord(Header.version)) + 40;
        // Version 14 with 3 rooms: 128 + 4 + 12 + 40 puts the speed at byte 184, so the header
        // needs 188 bytes.
        if (at + 4 > length) {
            GameData_Fail(reader.Tag(), "game speed at byte %llu runs past the header's %u bytes",
                          static_cast<unsigned long long>(at), length);
            return false;
        }
        Header.framesPerSecond = DataReader::RawF32(payload + static_cast<uint32_t>(at));
        GameTimer.SetFPS(Header.framesPerSecond);
    }
    return true;
}

bool RoomOrder_Load(uint32_t payload, uint32_t length, int32_t version)
{
    const uint32_t word = static_cast<uint32_t>(RoomOrderWord(version));
    if (!CheckLength("GEN8", length, word + 1))
        return false;
    const uint32_t count = DataReader::RawU32(payload + 4 * word);
    // The 64-bit sum keeps a huge count from wrapping: 0x40000000 rooms times 4 would be 0 in 32
    // bits. Passing the check also keeps the count below 2^30, so the signed cast below fits.
    if (4ull * word + 4 + 4ull * count > length) {
        GameData_Fail("GEN8", "room order of %u rooms runs past the header's %u bytes", count, length);
        return false;
    }
    Room_SetOrder(payload + 4 * word + 4, static_cast<int32_t>(count));
    return true;
}

// The copies are freed before the reset drops their pointers; displayName is not freed, as it
// points into the loaded block.
void Header_Free()
{
    MemFree(Header.configName);
    MemFree(Header.gameName);
    Header = GameHeaderValues();
    g_IsVersion2Runtime = false;
}
