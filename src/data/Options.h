// The options chunk (OPTN): the game's option switches and its named
// constants, in the chunk's new layout (first word negative, layout version
// 2) or its old one (a run of whole-word options); and the options' state,
// reset before every chunk walk.
//
// Invariants: the constant tables hold the chunk's pairs in chunk order,
// without the two run-time settings "@@SleepMargin" and "@@DrawColour"; their
// texts point into the loaded block and are valid until the next reset.
#pragma once

#include <cstdint>

struct RunnerOptionValues {
    bool UseNewAudio = false;
    bool ShowCursor = true;
    uint32_t WindowColour = 0xFFFFFF;
    bool ChangeDisplayMode = false;
    int32_t DisplayDepthCode = 0;
    int32_t DisplayResolutionCode = 0;
    int32_t DisplayFrequencyCode = 0;
    bool AltEnterTogglesFullscreen = true;
    bool FreezeWhenInactive = false;
    bool UseCollisionTree = false;
    bool CollisionCompatibility = false;
    int32_t VersionMajor = 0;
    int32_t VersionMinor = 0;
    // Set by "@@SleepMargin" (the "-sleepmargin" value) and "@@DrawColour"
    // (the draw colour, also restored at each game start).
    bool HasSleepMargin = false;
    int32_t SleepMargin = 0;
    bool HasDrawColour = false;
    uint32_t DrawColour = 0;
};
extern RunnerOptionValues RunnerOptions;

struct OptionConstantTable {
    int32_t count = 0;
    const char** names = nullptr;
    const char** values = nullptr;
};
extern OptionConstantTable OptionConstants;

// The defaults (and, for the error path, GameOptions' two switches); the
// collision-tree options and the new-audio switch keep their values.
void Option_Reset();
// Reads the chunk. False, leaving every option at its default, for a new
// layout whose version is not 2; false too, with the load's failure
// recorded, when the chunk or one of its texts runs past the file.
bool OPTN_Load(uint32_t payload, uint32_t length);
// Frees the constant tables.
void Option_FreeConstants();

// The screen mode the options' display codes ask for when the game changes
// the display mode: resolution 1..6 = 320x240, 640x480, 800x600, 1024x768,
// 1280x1024, 1600x1200; frequency 1..5 = 60, 70, 85, 100, 120 Hz; depth
// 1..2 = 16, 32 bits. Any other code gives -1 (that value unchanged).
struct OptionDisplayMode {
    int32_t width, height, frequency, bitsPerPixel;
};
OptionDisplayMode Option_DisplayMode();

// The options file ("options.ini" beside the game file), read through the
// INI reader. Its "Windows" section and the debug and trace switches belong
// to the platform layer, reached through the data services (DataServices.h).
struct IniFile;

// The options file in force, or null. A chained game keeps the file the
// first game loaded. Freed by Options_FreeIni.
extern IniFile* OptionsIniFile;

// The screen orientations the game allows ("DEFAULT" section); a desktop
// window has no orientation to lock, so nothing further reads them.
struct OrientationLockValues {
    bool landscape = true;
    bool landscapeFlipped = true;
    bool portrait = true;
    bool portraitFlipped = true;
};
extern OrientationLockValues OrientationLocks;

// Reads the options file: the "Windows" section first, then "DEFAULT" with
// the four orientation keys ("True", "False", else a non-zero leading
// integer is true; a missing key leaves the value), "Debug" and "Trace".
// Null does nothing.
void Options_ReadIni(const IniFile* file);
// Frees the options file in force.
void Options_FreeIni();
