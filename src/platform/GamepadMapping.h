// The pad mapping database: records that bind the 21 standard pad controls
// to the raw buttons, axes and hat directions of one device model, named by
// the text of its product GUID. Lines read "guid,name,key:value,...": a
// value is a button "b3", an axis "a2" (an optional '+' or '-' before and
// '~' after are kept as flags and change nothing read), or a hat direction
// "h0.4" (hat 0, direction bits 1 up, 2 right, 4 down, 8 left).
//
// The database is one list, most recently added record first, so a later
// line for a GUID wins over an earlier one. It only grows during a run:
// records in it are never freed until GamepadMapping_FreeAll. A record made
// by GamepadMapping_ParseLine and not entered belongs to whoever holds it.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum GamepadControl {
    GPC_A,
    GPC_B,
    GPC_X,
    GPC_Y,
    GPC_LEFTSHOULDER,
    GPC_RIGHTSHOULDER,
    GPC_LEFTTRIGGER,
    GPC_RIGHTTRIGGER,
    GPC_GUIDE,
    GPC_START,
    GPC_LEFTSTICK,
    GPC_RIGHTSTICK,
    GPC_DPUP,
    GPC_DPDOWN,
    GPC_DPLEFT,
    GPC_DPRIGHT,
    GPC_LEFTX,
    GPC_LEFTY,
    GPC_RIGHTX,
    GPC_RIGHTY,
    GPC_BACK,
    GPC_COUNT
};

enum GamepadBindingKind { GPB_NONE = 0, GPB_AXIS = 1, GPB_BUTTON = 2, GPB_HAT = 3 };

struct GamepadBinding {
    int kind = GPB_NONE;
    int index = -1;
    int hatMask = -1;
    int flags = 0;  // 1 '+', 2 '-', 4 '~' after an axis
};

struct GamepadMapping {
    GamepadMapping* next = nullptr;
    std::string guid;
    std::string name;
    int platform = 0;  // 0 Windows, 1 Mac OS X, 4 Android, 6 Linux
    bool inDatabase = false;
    GamepadBinding bindings[GPC_COUNT];
};

// The OS type this build reports to scripts; records of another platform
// are never found.
constexpr int GAMEPAD_RUNNING_PLATFORM = 0;

// A new record of one line (everything given is the line), or null when the
// line has fewer than two commas. Not entered in the database.
GamepadMapping* GamepadMapping_ParseLine(const char* line);
void GamepadMapping_ParseBinding(GamepadBinding* binding, const char* value);
void GamepadMapping_Delete(GamepadMapping* mapping);
// Enters the record at the head of the database.
void GamepadMapping_Enter(GamepadMapping* mapping);
// Parses every line of the text (CR, LF or both end a line; '#' starts a
// comment line), entering each record; the number entered.
int GamepadMapping_ParseText(const char* text, size_t length);
// The file from the save area, else from the game's own folder, parsed as a
// text; the number entered (0 when neither has it).
int GamepadMapping_AddFromFile(const char* name);
// The record for the product GUID on the running platform, or null.
const GamepadMapping* GamepadMapping_Find(const uint8_t guid[16]);
// The record as a line (ending with a comma), in a memory-manager block
// the caller frees.
char* GamepadMapping_ToText(const GamepadMapping* mapping);
const GamepadMapping* GamepadMapping_Head();
// Fills the database once per run: the built-in lines, the file
// "gamecontrollerdb.txt" and the environment variable
// "SDL_GAMECONTROLLERCONFIG" (one line), each over the ones before.
void GamepadMapping_LoadDefaults();
void GamepadMapping_FreeAll();
