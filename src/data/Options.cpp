// The options chunk and the options' state.
#include "data/Options.h"

#include <cstdlib>
#include <cstring>

#include "audio/Audio.h"
#include "data/DataServices.h"
#include "data/GameDataBlock.h"
#include "data/Header.h"
#include "console/Console.h"
#include "io/IniFile.h"
#include "render/DrawState.h"
#include "vm/GameOptions.h"
#include "vm/MemoryManager.h"

// Holds the game's settings and fills them from two sources: the options chunk and an ini file.
// The chunk comes in two layouts; the loader picks one by the first words, and both readers end in
// the same constant reader, which also takes a few settings out of the named constants. The option
// constants point into the loaded data block, so only their arrays are owned here. Orientation
// locks come from the ini file alone and are not touched by a reset.
RunnerOptionValues RunnerOptions;
OptionConstantTable OptionConstants;
IniFile* OptionsIniFile = nullptr;
OrientationLockValues OrientationLocks;

namespace {

// An orientation key of the options file: "True", "False", else the leading
// integer; a missing key leaves the value.
void ReadOrientation(const IniFile* file, const char* key, bool* value)
{
    const char* text = IniFile_ReadString(file, "DEFAULT", key, nullptr);
    if (text == nullptr)
        return;
    // The two words must match exactly, including case; any other spelling goes on to the integer
    // reading.
    if (strcmp(text, "True") == 0)
        *value = true;
    else if (strcmp(text, "False") == 0)
        *value = false;
    else
        *value = IniFile_ReadInt(file, "DEFAULT", key, 0) != 0;
}

// Offsets of the new layout.
constexpr uint32_t kNewFlags = 8;
constexpr uint32_t kNewWindowColour = 20;
constexpr uint32_t kNewDepth = 24;
constexpr uint32_t kNewResolution = 28;
constexpr uint32_t kNewFrequency = 32;
constexpr uint32_t kNewConstantCount = 60;

// Offsets of the old layout, one whole-word option each.
constexpr uint32_t kOldUseNewAudio = 8;
constexpr uint32_t kOldShowCursor = 16;
constexpr uint32_t kOldWindowColour = 32;
constexpr uint32_t kOldChangeDisplayMode = 36;
constexpr uint32_t kOldDepth = 40;
constexpr uint32_t kOldResolution = 44;
constexpr uint32_t kOldFrequency = 48;
constexpr uint32_t kOldAltEnter = 60;
constexpr uint32_t kOldFreeze = 88;
constexpr uint32_t kOldAbortOnError = 128;
constexpr uint32_t kOldConstantCount = 140;

// The flags are 64 bits wide, so bit may be 0 to 63.
bool Bit(uint64_t flags, int bit)
{
    return ((flags >> bit) & 1) != 0;
}

// Reads the constant pairs at `at` (count pairs, checked by the caller).
bool ReadConstants(const DataReader& reader, uint32_t at, uint32_t count)
{
    // The first pass checks every text and takes out the two @@ settings; the second fills the
    // arrays. Pairs without a name are not subtracted, so kept is an upper bound: of 5 pairs with
    // one @@DrawColour and one nameless, 4 slots are allocated and 3 filled. OptionConstants.count
    // is the number to go by.
    uint32_t kept = count;
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        if (!reader.Text(DataReader::RawU32(at + 8 * i), &name, "constant name") ||
            !reader.Text(DataReader::RawU32(at + 8 * i + 4), &value, "constant value"))
            return false;
        if (name == nullptr)
            continue;
        if (strcmp(name, "@@SleepMargin") == 0) {
            RunnerOptions.HasSleepMargin = true;
            // Decimal only. The setting counts as present even when the pair has no value, and is
            // then 0.
            RunnerOptions.SleepMargin = value != nullptr ? static_cast<int32_t>(strtol(value, nullptr, 10)) : 0;
            --kept;
        } else if (strcmp(name, "@@DrawColour") == 0) {
            RunnerOptions.HasDrawColour = true;
            // Base 0 lets the text choose its notation: "0xFF" gives 255, "255" also 255, and
            // "010" is octal and gives 8.
            RunnerOptions.DrawColour = value != nullptr ? static_cast<uint32_t>(strtoul(value, nullptr, 0)) : 0;
            Draw_SetDefaultColour(RunnerOptions.DrawColour);
            --kept;
        }
    }
    // The old constants are released only now that every text has passed, so a failed check leaves
    // them in place.
    Option_FreeConstants();
    if (kept == 0)
        return true;
    OptionConstants.names = static_cast<const char**>(MEM_ALLOC_CLEAR(sizeof(char*) * kept));
    OptionConstants.values = static_cast<const char**>(MEM_ALLOC_CLEAR(sizeof(char*) * kept));
    if (OptionConstants.names == nullptr || OptionConstants.values == nullptr)
        FatalOutOfMemory(sizeof(char*) * kept);
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(DataFile.base) + DataReader::RawU32(at + 8 * i);
        const uint32_t valueReference = DataReader::RawU32(at + 8 * i + 4);
        const char* value =
            valueReference != 0 ? reinterpret_cast<const char*>(DataFile.base) + valueReference : nullptr;
        // The zero test has to come first: for a zero reference, name is the start of the data
        // block rather than null, and comparing it would read unrelated bytes.
        if (DataReader::RawU32(at + 8 * i) == 0 || strcmp(name, "@@SleepMargin") == 0 ||
            strcmp(name, "@@DrawColour") == 0)
            continue;
        // Unlike the @@ names, the version numbers are copied into the options and also stay in
        // the constant table.
        if (strcmp(name, "VersionMajor") == 0 && value != nullptr)
            RunnerOptions.VersionMajor = static_cast<int32_t>(strtol(value, nullptr, 10));
        else if (strcmp(name, "VersionMinor") == 0 && value != nullptr)
            RunnerOptions.VersionMinor = static_cast<int32_t>(strtol(value, nullptr, 10));
        OptionConstants.names[OptionConstants.count] = name;
        OptionConstants.values[OptionConstants.count] = value;
        ++OptionConstants.count;
    }
    return true;
}

bool ReadNewLayout(const DataReader& reader, uint32_t payload, uint32_t length)
{
    // The fixed part ends with the constant count at byte 60, so at least 64 bytes are needed
    // before a field may be read.
    if (length < kNewConstantCount + 4) {
        GameData_Fail(reader.Tag(), "options of %u bytes are shorter than the %u bytes of their layout", length,
                      kNewConstantCount + 4);
        return false;
    }
    // Two words form one 64-bit set: the word at byte 8 gives bits 0-31 and the word at byte 12
    // gives bits 32-63.
    const uint64_t flags = DataReader::RawU32(payload + kNewFlags) |
                           static_cast<uint64_t>(DataReader::RawU32(payload + kNewFlags + 4)) << 32;
    RunnerOptions.UseNewAudio = Bit(flags, 2);
    RunnerOptions.ShowCursor = Bit(flags, 4);
    RunnerOptions.ChangeDisplayMode = Bit(flags, 7);
    RunnerOptions.AltEnterTogglesFullscreen = Bit(flags, 9);
    RunnerOptions.FreezeWhenInactive = Bit(flags, 15);
    GameOptions.AbortOnError = Bit(flags, 21);
    // The version-2 runtime always keeps instances in the collision tree.
    RunnerOptions.UseCollisionTree = Bit(flags, 26) || g_IsVersion2Runtime;
    // Forced on in the same way as the collision tree, so g_IsVersion2Runtime must be settled
    // before this chunk is loaded.
    RunnerOptions.CollisionCompatibility = Bit(flags, 27) || g_IsVersion2Runtime;
    RunnerOptions.WindowColour = DataReader::RawU32(payload + kNewWindowColour);
    RunnerOptions.DisplayDepthCode = DataReader::RawI32(payload + kNewDepth);
    RunnerOptions.DisplayResolutionCode = DataReader::RawI32(payload + kNewResolution);
    RunnerOptions.DisplayFrequencyCode = DataReader::RawI32(payload + kNewFrequency);
    const uint32_t count = DataReader::RawU32(payload + kNewConstantCount);
    // Each constant is a pair of 4-byte references, so 3 constants need 64 + 24 = 88 bytes. The
    // sum is 64-bit because in 32 bits a count of 0x20000000 would wrap to 0 and pass.
    if (kNewConstantCount + 4 + 8ull * count > length) {
        GameData_Fail(reader.Tag(), "%u constants run past the chunk's %u bytes", count, length);
        return false;
    }
    return ReadConstants(reader, payload + kNewConstantCount + 4, count);
}

// Here each switch has a whole word, and any non-zero value turns it on. This layout is not read
// for the two collision options, so they keep the values they had.
bool ReadOldLayout(const DataReader& reader, uint32_t payload, uint32_t length)
{
    if (length < kOldConstantCount + 4) {
        GameData_Fail(reader.Tag(), "options of %u bytes are shorter than the %u bytes of their layout", length,
                      kOldConstantCount + 4);
        return false;
    }
    auto word = [&](uint32_t offset) { return DataReader::RawU32(payload + offset); };
    RunnerOptions.UseNewAudio = word(kOldUseNewAudio) != 0;
    RunnerOptions.ShowCursor = word(kOldShowCursor) != 0;
    RunnerOptions.WindowColour = word(kOldWindowColour);
    RunnerOptions.ChangeDisplayMode = word(kOldChangeDisplayMode) != 0;
    RunnerOptions.DisplayDepthCode = static_cast<int32_t>(word(kOldDepth));
    RunnerOptions.DisplayResolutionCode = static_cast<int32_t>(word(kOldResolution));
    RunnerOptions.DisplayFrequencyCode = static_cast<int32_t>(word(kOldFrequency));
    RunnerOptions.AltEnterTogglesFullscreen = word(kOldAltEnter) != 0;
    RunnerOptions.FreezeWhenInactive = word(kOldFreeze) != 0;
    GameOptions.AbortOnError = word(kOldAbortOnError) != 0;
    const uint32_t count = word(kOldConstantCount);
    if (kOldConstantCount + 4 + 8ull * count > length) {
        GameData_Fail(reader.Tag(), "%u constants run past the chunk's %u bytes", count, length);
        return false;
    }
    return ReadConstants(reader, payload + kOldConstantCount + 4, count);
}

}  // namespace

// Puts the options back to their defaults except for the audio and the two collision settings,
// which are saved around the assignment. The default draw colour and the constants are reset too,
// since they live outside RunnerOptions.
void Option_Reset()
{
    const bool useNewAudio = RunnerOptions.UseNewAudio;
    const bool useCollisionTree = RunnerOptions.UseCollisionTree;
    const bool collisionCompatibility = RunnerOptions.CollisionCompatibility;
    RunnerOptions = RunnerOptionValues();
    RunnerOptions.UseNewAudio = useNewAudio;
    RunnerOptions.UseCollisionTree = useCollisionTree;
    RunnerOptions.CollisionCompatibility = collisionCompatibility;
    GameOptions.AbortOnError = false;
    GameOptions.ShowErrorDialog = true;
    Draw_SetDefaultColour(0);
    Option_FreeConstants();
}

bool OPTN_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("OPTN");
    if (length < 4) {
        GameData_Fail(reader.Tag(), "options of %u bytes have no layout word", length);
        return false;
    }
    // The sign of the first word selects the layout: zero or above is the old one. A negative word
    // means the new one, which is read only if the second word is 2.
    const int32_t marker = DataReader::RawI32(payload);
    bool read = false;
    if (marker >= 0)
        read = ReadOldLayout(reader, payload, length);
    else if (length >= 8 && DataReader::RawI32(payload + 4) == 2)
        read = ReadNewLayout(reader, payload, length);
    // The new-audio option is the audio engine's in-use switch.
    Audio_SetEngineInUse(RunnerOptions.UseNewAudio);
    return read;
}

// Turns the stored codes into real values. Codes start at 1, and a field whose code is 0 or out of
// range stays -1. Resolution 4, frequency 2 and depth 2 give 1024 x 768 at 70 with 32 bits per
// pixel.
OptionDisplayMode Option_DisplayMode()
{
    struct Size {
        int32_t width, height;
    };
    static const Size kSizes[] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    static const int32_t kFrequencies[] = {60, 70, 85, 100, 120};
    static const int32_t kDepths[] = {16, 32};
    OptionDisplayMode mode = {-1, -1, -1, -1};
    const int32_t resolution = RunnerOptions.DisplayResolutionCode;
    if (resolution >= 1 && resolution <= 6) {
        mode.width = kSizes[resolution - 1].width;
        mode.height = kSizes[resolution - 1].height;
    }
    const int32_t frequency = RunnerOptions.DisplayFrequencyCode;
    if (frequency >= 1 && frequency <= 5)
        mode.frequency = kFrequencies[frequency - 1];
    const int32_t depth = RunnerOptions.DisplayDepthCode;
    if (depth >= 1 && depth <= 2)
        mode.bitsPerPixel = kDepths[depth - 1];
    return mode;
}

// Frees just the two arrays, as the texts belong to the data block. Assigning a fresh table drops
// the freed pointers, so they are not used or freed again.
void Option_FreeConstants()
{
    MemFree(OptionConstants.names);
    MemFree(OptionConstants.values);
    OptionConstants = OptionConstantTable();
}

// Calls through g_DataServices, so those functions must be set before a file is passed in. A null
// file changes nothing.
void Options_ReadIni(const IniFile* file)
{
    if (file == nullptr)
        return;
    g_DataServices.readWindowsOptions(file);
    ReadOrientation(file, "OrientLandscape", &OrientationLocks.landscape);
    ReadOrientation(file, "OrientLandscapeFlipped", &OrientationLocks.landscapeFlipped);
    ReadOrientation(file, "OrientPortrait", &OrientationLocks.portrait);
    ReadOrientation(file, "OrientPortraitFlipped", &OrientationLocks.portraitFlipped);
    // Debug can only be switched on here: a missing key and 0 both do nothing.
    if (IniFile_ReadInt(file, "DEFAULT", "Debug", 0) != 0)
        g_DataServices.debugFromOptions();
    // Trace is looked up first because a missing key must leave tracing alone, while a value of 0
    // passes false on.
    if (IniFile_FindKey(file, "DEFAULT", "Trace") != nullptr)
        g_DataServices.traceFromOptions(IniFile_ReadInt(file, "DEFAULT", "Trace", 0) != 0);
}

void Options_FreeIni()
{
    // The pointer is cleared after the free so that later users do not see a released file.
    IniFile_Free(OptionsIniFile);
    OptionsIniFile = nullptr;
}
