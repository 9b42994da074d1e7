// The keyboard and mouse state that scripts and the event passes read, in two
// layers.
//
// The window procedure writes every key, character, button, wheel and move
// message into the pending layer (IO_Pending) as it arrives. Once per step
// IO_Update clears the edge flags of the game-visible layer (IO_Input), then
// either merges the pending layer into it (live play) or replaces it with
// one frame of a playback file, and, when recording, appends the frame to
// the record file. So everything within one step sees one snapshot:
// "pressed" and "released" mean since the previous step, however many
// messages arrived in between.
//
// A key pressed and released between two steps reads pressed and released
// (not down); a mouse button clicked between two steps reads released only,
// since its release clears its pending press.
//
// Device 0 is the mouse; devices 1 to 9 are fingers on the window, button 1
// held while the finger is down (TouchDevices.h gives each finger its
// device).
//
// Main thread only: the window procedure runs inside the main thread's pump.
#pragma once

#include <cstdint>

constexpr int IO_KEY_COUNT = 256;
constexpr int IO_MOUSE_DEVICES = 10;
constexpr int IO_MOUSE_BUTTONS = 3;
// The typed string holds at most 1024 UTF-16 units and its terminator.
constexpr int IO_STRING_UNITS = 1025;
constexpr int IO_POINTER_RECORDS = 128;

struct InputState {
    int16_t lastChar;
    uint16_t typed[IO_STRING_UNITS];
    int32_t lastKey;
    // The key held now, 0 when none.
    int32_t currentKey;
    uint8_t keyDown[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    // Per device: 1 left, 2 right, 3 middle.
    int32_t lastButton[IO_MOUSE_DEVICES];
    int32_t currentButton[IO_MOUSE_DEVICES];
    // Per device, buttons 1 to 3 at indices 0 to 2.
    uint8_t buttonDown[IO_MOUSE_DEVICES][IO_MOUSE_BUTTONS];
    uint8_t buttonReleased[IO_MOUSE_DEVICES][IO_MOUSE_BUTTONS];
    uint8_t buttonPressed[IO_MOUSE_DEVICES][IO_MOUSE_BUTTONS];
    uint8_t wheelUp[IO_MOUSE_DEVICES];
    uint8_t wheelDown[IO_MOUSE_DEVICES];
    // The cursor in screen coordinates.
    int32_t cursorX;
    int32_t cursorY;
    // Device 0's position in the window's client area (the copy the debug
    // overlay reads).
    int32_t mouseX;
    int32_t mouseY;
    int32_t deviceX[IO_MOUSE_DEVICES];
    int32_t deviceY[IO_MOUSE_DEVICES];
    // Units in the typed string; the pending layer shares this counter.
    int32_t stringLength;
    // Applied to every key message; the identity at start.
    int32_t keyMap[IO_KEY_COUNT];
};

struct PendingInput {
    int16_t lastChar;
    uint16_t typed[IO_STRING_UNITS];
    int32_t lastKey;
    int32_t currentKey;
    // The key that was current before the latest key-down.
    int32_t previousKey;
    uint8_t keyDown[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    int32_t lastButton;
    int32_t currentButton;
    uint8_t buttonDown[IO_MOUSE_BUTTONS];
    uint8_t buttonReleased[IO_MOUSE_BUTTONS];
    uint8_t buttonPressed[IO_MOUSE_BUTTONS];
    uint8_t wheelUp;
    uint8_t wheelDown;
    int32_t mouseX;
    int32_t mouseY;
    // Devices 1 to 9 (index 0 unused): button 1 and its edges, the position.
    uint8_t touchDown[IO_MOUSE_DEVICES];
    uint8_t touchPressed[IO_MOUSE_DEVICES];
    uint8_t touchReleased[IO_MOUSE_DEVICES];
    int32_t touchX[IO_MOUSE_DEVICES];
    int32_t touchY[IO_MOUSE_DEVICES];
};

extern InputState IO_Input;
extern PendingInput IO_Pending;

// One pointer (only the mouse on this platform). Bit 31 of flags: pressed.
struct PointerRecord {
    uint32_t flags;
    int32_t x;
    int32_t y;
    int32_t extra;
    int32_t last;
};
constexpr uint32_t POINTER_PRESSED = 0x80000000u;
// The window side writes IO_PointerTable; the main loop copies it into
// IO_PointerFrame before each pass, and the virtual keys read and consume
// the copy.
extern PointerRecord IO_PointerTable[IO_POINTER_RECORDS];
extern PointerRecord IO_PointerFrame[IO_POINTER_RECORDS];
void IO_CopyPointerTable();
void IO_ClearPointerTable();

// What the merge reads of the system at each step: the cursor in screen
// coordinates and whether a key is held at this moment. Tests replace it.
struct InputSystemReadings {
    void (*cursorPosition)(int* x, int* y);
    bool (*keyHeld)(int virtualKey);
};
// Null fields go back to the host's readings.
void IO_SetSystemReadings(const InputSystemReadings& readings);
bool IO_SystemKeyHeld(int virtualKey);

// Start and end of a run: IO_Init clears the pointer-table copy, clears the
// input, resets the key map, opens the record or playback file named on the
// command line and makes the virtual-key table; IO_End closes the file and
// frees the table.
void IO_Init();
void IO_End();

// The window side: each writes only the pending layer and the window-side
// pointer table. Keys go through the key map; codes outside 0..255 after it
// are ignored. The modifier bits are passed and not used.
void IO_OnKeyDown(int virtualKey, int modifiers, bool repeat);
void IO_OnKeyUp(int virtualKey, int modifiers);
void IO_OnCharacter(uint16_t unit);
void IO_OnMouseMove(int x, int y);
// A finger of device 1..9 put down, moved or lifted at window position
// (x, y); other devices are ignored.
void IO_OnTouch(int device, bool down, int x, int y);
void IO_OnButtonDown(int button, int x, int y);
void IO_OnButtonUp(int button, int x, int y);
// Sets the wheel flag of the direction; true: handled.
bool IO_OnWheel(bool up, int modifiers);
// The key state and mouse device 0 cleared when the application is
// activated or deactivated.
void IO_OnActivation();

// The step's input (see above). Called by the frame step before any event
// pass. In live play the pads are polled (Gamepad_Poll) after the merge and
// before the virtual keys; a played-back step reads no pads, as the
// recording holds none.
void IO_Update();

// The typed string, the key state and mouse device 0, in both layers.
void IO_Clear();
// Last key, current key, last character and every key's three flags, in both
// layers; the typed string stays.
void IO_ClearKeyState();
// One key's three flags in both layers; keys outside 0..255 are ignored.
void IO_ClearKey(int key);
// A device's last and current button, its buttons' flags and its wheel
// flags (device 0: the pending ones too); devices outside 0..9 are ignored.
void IO_ClearMouseDevice(int device);
// One button's three flags (device 0: the pending ones too); buttons
// outside 1..3 and devices outside 0..9 are ignored.
void IO_ClearMouseButton(int button, int device);

void IO_ResetKeyMap();
// A key above 255 (or below 0) maps to itself.
int IO_GetKeyMap(int key);
// Keys outside 0..255 are ignored.
void IO_SetKeyMap(int key, int value);

// The flags of the game-visible layer; false outside 0..255.
bool IO_KeyDown(int key);
bool IO_KeyPressed(int key);
bool IO_KeyReleased(int key);
// keyboard_check and its pressed and released forms: key 0 is true when no
// key has the flag, key 1 when some key has it, keys 2..255 the key's own
// flag, anything else false.
bool IO_KeyCheck(int key);
bool IO_KeyCheckPressed(int key);
bool IO_KeyCheckReleased(int key);
// keyboard_check for the compiled game code.
bool Keyboard_Check(int key);

int IO_GetKeyboardKey();
// Values outside 0..255 are ignored.
void IO_SetKeyboardKey(int key);
int IO_GetLastKey();
// Both layers' last key; the pending current key becomes 0.
void IO_SetLastKey(int key);
int IO_GetLastChar();
// One byte, sign-extended, into both layers.
void IO_SetLastChar(int byte);
// The typed string as UTF-8, in a buffer the next call overwrites.
const char* IO_GetKeyboardString();
// At most 1024 UTF-16 units of the UTF-8 text (null: empty) into both
// layers.
void IO_SetKeyboardString(const char* text);

// 0 for devices outside 0..9.
int IO_GetMouseButton(int device);
int IO_GetMouseLastButton(int device);
// Only buttons 1..3 and devices 0..9; anything else, 0 included, changes
// nothing.
void IO_SetMouseButton(int button, int device);
void IO_SetMouseLastButton(int button, int device);
// False outside buttons 1..3 and devices 0..9.
bool IO_ButtonDown(int button, int device);
// Whether the device's touch (its left button) is held down.
inline bool IO_TouchHeld(int device)
{
    return IO_ButtonDown(1, device);
}
bool IO_ButtonPressed(int button, int device);
bool IO_ButtonReleased(int button, int device);
// mouse_check_button and its forms: -1 any of 1..3, 0 none of 1..3, 1..3 the
// button; false for other buttons and devices.
bool IO_ButtonCheck(int button, int device);
bool IO_ButtonCheckPressed(int button, int device);
bool IO_ButtonCheckReleased(int button, int device);
bool IO_WheelUp(int device);
bool IO_WheelDown(int device);
// A device's position in window client coordinates; 0 outside 0..9.
int IO_GetRawMouseX(int device);
int IO_GetRawMouseY(int device);
