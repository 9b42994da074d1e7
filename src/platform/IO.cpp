// The two input layers, the window-side operations, the step's merge, the
// clears, the key map and the accessors (see IO.h).
#include "platform/IO.h"

#include <cstring>

#include "host/HostInput.h"
#include "platform/CommandLine.h"
#include "platform/Gamepad.h"
#include "platform/InputRecord.h"
#include "platform/TouchDevices.h"
#include "platform/VirtualKey.h"

// Holds input in two layers and hands it over once per step. The window-side operations write the
// pending layer as messages arrive, IO_Update merges it into the visible layer, and the accessors
// read the visible one, so a step sees steady input. Held states carry over from step to step,
// while presses, releases and wheel turns last one step. During playback a recorded frame takes
// the place of the merge. The keyboard and mouse clears reset both layers, since a leftover in the
// pending one would return at the next merge.
InputState IO_Input;
PendingInput IO_Pending;
PointerRecord IO_PointerTable[IO_POINTER_RECORDS];
PointerRecord IO_PointerFrame[IO_POINTER_RECORDS];

namespace {

constexpr int kVkLeftShift = 160;
constexpr int kVkRightShift = 161;
// Flags of a pointer record while its button or touch is down; a lifted pointer has 0.
constexpr uint32_t kPointerDown = 0x80000003u;

// The first merge of the process seeds the pending layer from the visible
// one; a restart in the same process does not repeat it.
bool s_firstMerge = true;

// Where cursor and held keys are read from. Neither member is ever null, because
// IO_SetSystemReadings puts the host's function back in place of a null one, so callers need no
// test.
InputSystemReadings s_readings = {HostInput_GetCursorPosition, HostInput_IsKeyHeld};

// Big enough for 1024 units of three UTF-8 bytes each (a pair of surrogates
// takes four bytes for two units).
char s_stringBuffer[IO_STRING_UNITS * 3];

bool ValidKey(int key)
{
    return key >= 0 && key < IO_KEY_COUNT;
}

bool ValidButton(int button)
{
    return button >= 1 && button <= IO_MOUSE_BUTTONS;
}

bool ValidDevice(int device)
{
    return device >= 0 && device < IO_MOUSE_DEVICES;
}

// Gives -1 for a key outside the table. The mapped value may be out of range too, as IO_SetKeyMap
// stores what it is given, so callers must check the result before using it as an index.
int MapKey(int virtualKey)
{
    if (!ValidKey(virtualKey))
        return -1;
    return IO_Input.keyMap[virtualKey];
}

// The previous key is left alone: IO_OnKeyUp uses it only if its down flag is set, and the flags
// are cleared here.
void ClearPendingKeys()
{
    IO_Pending.lastKey = 0;
    IO_Pending.currentKey = 0;
    IO_Pending.lastChar = 0;
    memset(IO_Pending.keyDown, 0, sizeof IO_Pending.keyDown);
    memset(IO_Pending.keyPressed, 0, sizeof IO_Pending.keyPressed);
    memset(IO_Pending.keyReleased, 0, sizeof IO_Pending.keyReleased);
}

// The rule shared by keyboard_check and its forms.
bool KeyCheck(const uint8_t* flags, int key)
{
    // Keys 0 and 1 are questions about the whole keyboard: 0 asks for no key, 1 for any key. With
    // just key 65 set, 1 gives true and 0 gives false.
    if (key == 0 || key == 1) {
        bool some = false;
        for (int k = 0; k < IO_KEY_COUNT && !some; ++k)
            some = flags[k] != 0;
        return key == 0 ? !some : some;
    }
    return ValidKey(key) && flags[key] != 0;
}

bool ButtonCheck(const uint8_t (*flags)[IO_MOUSE_BUTTONS], int button, int device)
{
    if (!ValidDevice(device))
        return false;
    const uint8_t* own = flags[device];
    // Button -1 asks for any of the first three buttons and 0 for none of them. A bad device has
    // already answered false, even for 0.
    if (button == -1 || button == 0) {
        const bool some = own[0] != 0 || own[1] != 0 || own[2] != 0;
        return button == -1 ? some : !some;
    }
    return ValidButton(button) && own[button - 1] != 0;
}

// A shift key's state comes from the system rather than its messages: the
// messages only name the generic key.
void PollShift(int key)
{
    // Both edges come from comparing the system's state with the visible layer, which still holds
    // the last step. Held now but not then is a press; held in both gives no edge. The result
    // overwrites what messages left for this key.
    if (s_readings.keyHeld(key)) {
        IO_Pending.keyDown[key] = 1;
        IO_Pending.keyReleased[key] = 0;
        IO_Pending.keyPressed[key] = IO_Input.keyDown[key] == 0 ? 1 : 0;
    } else {
        IO_Pending.keyDown[key] = 0;
        IO_Pending.keyPressed[key] = 0;
        IO_Pending.keyReleased[key] = IO_Input.keyDown[key] != 0 ? 1 : 0;
    }
}

// The pending button and wheel fields describe the mouse alone, hence device 0 throughout.
// Positions and touches are not seeded, so what the window has already delivered for them
// survives.
void SeedPendingFromInput()
{
    IO_Pending.lastChar = IO_Input.lastChar;
    memcpy(IO_Pending.typed, IO_Input.typed, sizeof IO_Pending.typed);
    IO_Pending.lastKey = IO_Input.lastKey;
    IO_Pending.currentKey = IO_Input.currentKey;
    IO_Pending.lastButton = IO_Input.lastButton[0];
    IO_Pending.currentButton = IO_Input.currentButton[0];
    memcpy(IO_Pending.buttonDown, IO_Input.buttonDown[0], IO_MOUSE_BUTTONS);
    memcpy(IO_Pending.buttonPressed, IO_Input.buttonPressed[0], IO_MOUSE_BUTTONS);
    memcpy(IO_Pending.buttonReleased, IO_Input.buttonReleased[0], IO_MOUSE_BUTTONS);
    memcpy(IO_Pending.keyDown, IO_Input.keyDown, IO_KEY_COUNT);
    memcpy(IO_Pending.keyPressed, IO_Input.keyPressed, IO_KEY_COUNT);
    memcpy(IO_Pending.keyReleased, IO_Input.keyReleased, IO_KEY_COUNT);
    IO_Pending.wheelUp = IO_Input.wheelUp[0];
    IO_Pending.wheelDown = IO_Input.wheelDown[0];
}

// Copies the held state but only ever raises edges, so a tap that starts and ends between two
// steps still shows as pressed and released, with its button up. The pending edges are then spent,
// while the held state and position remain for the next step.
void MergeTouches()
{
    for (int d = 1; d < IO_MOUSE_DEVICES; ++d) {
        IO_Input.buttonDown[d][0] = IO_Pending.touchDown[d];
        if (IO_Pending.touchPressed[d] != 0) {
            IO_Input.buttonPressed[d][0] = 1;
            IO_Input.lastButton[d] = 1;
        }
        if (IO_Pending.touchReleased[d] != 0)
            IO_Input.buttonReleased[d][0] = 1;
        IO_Input.currentButton[d] = IO_Pending.touchDown[d] != 0 ? 1 : 0;
        IO_Input.deviceX[d] = IO_Pending.touchX[d];
        IO_Input.deviceY[d] = IO_Pending.touchY[d];
        IO_PointerTable[d].flags = IO_Pending.touchDown[d] != 0 ? kPointerDown : 0;
        IO_PointerTable[d].x = IO_Pending.touchX[d];
        IO_PointerTable[d].y = IO_Pending.touchY[d];
    }
    memset(IO_Pending.touchPressed, 0, sizeof IO_Pending.touchPressed);
    memset(IO_Pending.touchReleased, 0, sizeof IO_Pending.touchReleased);
}

// Expects the visible edges to have been cleared by IO_Update, because it raises them and never
// lowers them.
void Merge()
{
    if (s_firstMerge) {
        SeedPendingFromInput();
        s_firstMerge = false;
    }
    s_readings.cursorPosition(&IO_Input.cursorX, &IO_Input.cursorY);
    IO_Input.deviceX[0] = IO_Pending.mouseX;
    IO_Input.deviceY[0] = IO_Pending.mouseY;
    IO_Input.mouseX = IO_Pending.mouseX;
    IO_Input.mouseY = IO_Pending.mouseY;
    IO_PointerTable[0].x = IO_Pending.mouseX;
    IO_PointerTable[0].y = IO_Pending.mouseY;
    IO_PointerTable[0].last = 0;
    // Must come before the visible key states are overwritten below; afterwards both layers would
    // agree and no shift press or release would ever be seen.
    PollShift(kVkLeftShift);
    PollShift(kVkRightShift);

    IO_Input.lastChar = IO_Pending.lastChar;
    // The text alone is copied, since its length is kept in the visible layer and IO_OnCharacter
    // has already updated it there.
    memcpy(IO_Input.typed, IO_Pending.typed, sizeof IO_Input.typed);
    IO_Input.lastKey = IO_Pending.lastKey;
    IO_Input.currentKey = IO_Pending.currentKey;
    memcpy(IO_Input.keyDown, IO_Pending.keyDown, IO_KEY_COUNT);
    for (int k = 0; k < IO_KEY_COUNT; ++k) {
        if (IO_Pending.keyPressed[k] != 0)
            IO_Input.keyPressed[k] = 1;
        if (IO_Pending.keyReleased[k] != 0)
            IO_Input.keyReleased[k] = 1;
    }
    IO_Input.lastButton[0] = IO_Pending.lastButton;
    IO_Input.currentButton[0] = IO_Pending.currentButton;
    for (int b = 0; b < IO_MOUSE_BUTTONS; ++b) {
        IO_Input.buttonDown[0][b] = IO_Pending.buttonDown[b];
        if (IO_Pending.buttonPressed[b] != 0)
            IO_Input.buttonPressed[0][b] = 1;
        if (IO_Pending.buttonReleased[b] != 0)
            IO_Input.buttonReleased[0][b] = 1;
    }
    // A flag, not a count: several wheel turns in one direction between two steps read as one.
    IO_Input.wheelUp[0] = IO_Pending.wheelUp;
    IO_Input.wheelDown[0] = IO_Pending.wheelDown;
    MergeTouches();

    // The edges have been handed over; left set, they would be reported again next step. The down
    // flags stay, since they change only with the next message or clear.
    memset(IO_Pending.keyPressed, 0, sizeof IO_Pending.keyPressed);
    memset(IO_Pending.keyReleased, 0, sizeof IO_Pending.keyReleased);
    memset(IO_Pending.buttonPressed, 0, sizeof IO_Pending.buttonPressed);
    memset(IO_Pending.buttonReleased, 0, sizeof IO_Pending.buttonReleased);
    IO_Pending.wheelUp = 0;
    IO_Pending.wheelDown = 0;
}

// Appends the UTF-8 form of a code point.
char* Encode(char* out, uint32_t code)
{
    // The range picks one to four bytes; each following byte carries six bits. 0xE9 becomes C3 A9.
    // No terminator is written, so the caller adds it after the last character.
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The next code point of a UTF-8 text; a malformed byte reads as itself.
uint32_t IODecode(const unsigned char** text)
{
    const unsigned char* p = *text;
    uint32_t code = *p;
    int length = 1;
    // The lead byte gives the length, and the mask keeps its payload bits. C3 A9 leaves 3, then (3
    // << 6) | 0x29 = 0xE9.
    if (code >= 0xF0 && code < 0xF8) {
        length = 4;
        code &= 0x07;
    } else if (code >= 0xE0 && code < 0xF0) {
        length = 3;
        code &= 0x0F;
    } else if (code >= 0xC0 && code < 0xE0) {
        length = 2;
        code &= 0x1F;
    }
    for (int i = 1; i < length; ++i) {
        // A byte that does not continue the sequence makes the lead byte stand for itself, and
        // reading resumes right after it. The terminator fails this test too, so a text cut short
        // is not read past its end.
        if ((p[i] & 0xC0) != 0x80) {
            *text = p + 1;
            return *p;
        }
        code = (code << 6) | (p[i] & 0x3F);
    }
    *text = p + length;
    return code;
}

}  // namespace

// Takes a snapshot, so the live table can go on changing with button messages while the frame's
// copy stays put.
void IO_CopyPointerTable()
{
    memcpy(IO_PointerFrame, IO_PointerTable, sizeof IO_PointerFrame);
}

void IO_ClearPointerTable()
{
    memset(IO_PointerTable, 0, sizeof IO_PointerTable);
}

// Each member is set on its own; null brings back the host's reading for that member.
void IO_SetSystemReadings(const InputSystemReadings& readings)
{
    s_readings.cursorPosition =
        readings.cursorPosition != nullptr ? readings.cursorPosition : HostInput_GetCursorPosition;
    s_readings.keyHeld = readings.keyHeld != nullptr ? readings.keyHeld : HostInput_IsKeyHeld;
}

bool IO_SystemKeyHeld(int virtualKey)
{
    return s_readings.keyHeld(virtualKey);
}

void IO_Init()
{
    memset(IO_PointerFrame, 0, sizeof IO_PointerFrame);
    memset(IO_Pending.touchDown, 0, sizeof IO_Pending.touchDown);
    memset(IO_Pending.touchPressed, 0, sizeof IO_Pending.touchPressed);
    memset(IO_Pending.touchReleased, 0, sizeof IO_Pending.touchReleased);
    TouchDevices_Reset();
    IO_Clear();
    // Key messages pass through the map, so it must be the identity before the first one arrives.
    IO_ResetKeyMap();
    InputRecord_Open(CommandLine.inputFile, CommandLine.record, CommandLine.playback);
    VirtualKey_AllocateTable();
}

void IO_End()
{
    InputRecord_Close();
    VirtualKey_FreeTable();
}

void IO_OnKeyDown(int virtualKey, int /*modifiers*/, bool repeat)
{
    const int k = MapKey(virtualKey);
    if (!ValidKey(k))
        return;
    // An automatic repeat makes the previous and current key the same; IO_OnKeyUp allows for that.
    IO_Pending.previousKey = IO_Pending.currentKey;
    IO_Pending.lastKey = k;
    IO_Pending.currentKey = k;
    // Both tests matter: after a clear the down flag is 0 while the key may still be held, and its
    // repeats then mark it down again without counting as a new press.
    if (IO_Pending.keyDown[k] == 0 && !repeat)
        IO_Pending.keyPressed[k] = 1;
    IO_Pending.keyDown[k] = 1;
}

void IO_OnKeyUp(int virtualKey, int /*modifiers*/)
{
    const int k = MapKey(virtualKey);
    if (!ValidKey(k))
        return;
    if (k == IO_Pending.currentKey) {
        const int previous = IO_Pending.previousKey;
        // Falls back to the earlier key if it is still held: hold A, press B, release B, and A is
        // current again. The key being released is excluded, as its own down flag is still set
        // here.
        IO_Pending.currentKey = ValidKey(previous) && previous != k && IO_Pending.keyDown[previous] != 0 ? previous : 0;
    }
    IO_Pending.keyDown[k] = 0;
    // A pending press is kept, so a quick tap reports both press and release in one step.
    IO_Pending.keyReleased[k] = 1;
}

void IO_OnCharacter(uint16_t unit)
{
    IO_Pending.lastChar = static_cast<int16_t>(unit);
    // The length lives in the visible layer and changes at once, while the text is gathered in the
    // pending layer and appears at the next merge.
    int32_t& length = IO_Input.stringLength;
    // When the buffer is nearly full the text starts over with its last unit in front. With 1024
    // units this happens at length 1022: unit 1021 moves to index 0 and the new one goes to index
    // 1.
    if (length >= IO_STRING_UNITS - 2) {
        IO_Pending.typed[0] = IO_Pending.typed[length - 1];
        length = 1;
    }
    // Unit 8 is backspace and removes one unit. Other control characters below 32 change the last
    // character but not the text.
    if (unit == 8) {
        if (IO_Pending.typed[0] != 0 && length > 0)
            --length;
    } else if (unit >= 32) {
        IO_Pending.typed[length++] = unit;
    }
    IO_Pending.typed[length] = 0;
}

void IO_OnMouseMove(int x, int y)
{
    IO_Pending.mouseX = x;
    IO_Pending.mouseY = y;
}

void IO_OnTouch(int device, bool down, int x, int y)
{
    // Device 0 is the mouse and has its own operations, so it is refused here along with numbers
    // past the table.
    if (device < 1 || device >= IO_MOUSE_DEVICES)
        return;
    // Edges arise only when the state changes; repeated calls for a finger that stays down just
    // move it.
    if (down && IO_Pending.touchDown[device] == 0)
        IO_Pending.touchPressed[device] = 1;
    if (!down && IO_Pending.touchDown[device] != 0)
        IO_Pending.touchReleased[device] = 1;
    IO_Pending.touchDown[device] = down ? 1 : 0;
    IO_Pending.touchX[device] = x;
    IO_Pending.touchY[device] = y;
}

void IO_OnButtonDown(int button, int x, int y)
{
    if (!ValidButton(button))
        return;
    IO_Pending.lastButton = button;
    IO_Pending.currentButton = button;
    if (IO_Pending.buttonDown[button - 1] == 0)
        IO_Pending.buttonPressed[button - 1] = 1;
    IO_Pending.buttonDown[button - 1] = 1;
    // Button 1 also drives pointer record 0, which is written directly and does not wait for the
    // merge.
    if (button == 1) {
        IO_PointerTable[0].flags = kPointerDown;
        IO_PointerTable[0].x = x;
        IO_PointerTable[0].y = y;
        IO_PointerTable[0].last = 0;
    }
}

void IO_OnButtonUp(int button, int x, int y)
{
    if (!ValidButton(button))
        return;
    IO_Pending.currentButton = 0;
    IO_Pending.buttonDown[button - 1] = 0;
    // Unlike a key, a button's release withdraws its pending press, so a click that begins and
    // ends between two merges shows up as a release alone.
    IO_Pending.buttonPressed[button - 1] = 0;
    IO_Pending.buttonReleased[button - 1] = 1;
    if (button == 1) {
        IO_PointerTable[0].flags = 0;
        IO_PointerTable[0].x = x;
        IO_PointerTable[0].y = y;
        IO_PointerTable[0].last = 0;
    }
}

bool IO_OnWheel(bool up, int /*modifiers*/)
{
    if (up)
        IO_Pending.wheelUp = 1;
    else
        IO_Pending.wheelDown = 1;
    return true;
}

// Forgets held keys and mouse buttons in both layers without reporting releases. The typed text
// and the touches are kept.
void IO_OnActivation()
{
    IO_ClearKeyState();
    IO_ClearMouseDevice(0);
}

void IO_Update()
{
    // Last step's edges go first, because the merge only adds to them.
    memset(IO_Input.keyPressed, 0, sizeof IO_Input.keyPressed);
    memset(IO_Input.keyReleased, 0, sizeof IO_Input.keyReleased);
    memset(IO_Input.buttonPressed, 0, sizeof IO_Input.buttonPressed);
    memset(IO_Input.buttonReleased, 0, sizeof IO_Input.buttonReleased);
    memset(IO_Input.wheelUp, 0, sizeof IO_Input.wheelUp);
    memset(IO_Input.wheelDown, 0, sizeof IO_Input.wheelDown);
    // During playback the merge is skipped, so messages that arrive meanwhile stay in the pending
    // layer and do not disturb the recorded frame.
    if (InputRecord_IsPlayingBack()) {
        IO_ReadPlaybackFrame();
    } else {
        Merge();
        Gamepad_Poll();
        VirtualKey_Update();
    }
    // Comes last so that the frame written holds the input this step will see.
    if (InputRecord_IsRecording())
        IO_WriteRecordFrame();
}

// Resets the typed text, the keyboard and the mouse in both layers. Touch devices, positions and
// the key map are left as they are.
void IO_Clear()
{
    memset(IO_Input.typed, 0, sizeof IO_Input.typed);
    IO_Input.stringLength = 0;
    memcpy(IO_Pending.typed, IO_Input.typed, sizeof IO_Pending.typed);
    IO_ClearKeyState();
    IO_Input.lastButton[0] = 0;
    IO_Input.currentButton[0] = 0;
    IO_Pending.lastButton = 0;
    IO_Pending.currentButton = 0;
    memset(IO_Input.buttonDown[0], 0, IO_MOUSE_BUTTONS);
    memset(IO_Input.buttonPressed[0], 0, IO_MOUSE_BUTTONS);
    memset(IO_Input.buttonReleased[0], 0, IO_MOUSE_BUTTONS);
    memset(IO_Pending.buttonDown, 0, IO_MOUSE_BUTTONS);
    memset(IO_Pending.buttonPressed, 0, IO_MOUSE_BUTTONS);
    memset(IO_Pending.buttonReleased, 0, IO_MOUSE_BUTTONS);
    IO_Input.wheelUp[0] = 0;
    IO_Input.wheelDown[0] = 0;
    IO_Pending.wheelUp = 0;
    IO_Pending.wheelDown = 0;
}

// Clears keys and the last character but keeps the typed text, which IO_Clear handles itself.
void IO_ClearKeyState()
{
    IO_Input.lastKey = 0;
    IO_Input.currentKey = 0;
    IO_Input.lastChar = 0;
    memset(IO_Input.keyDown, 0, sizeof IO_Input.keyDown);
    memset(IO_Input.keyPressed, 0, sizeof IO_Input.keyPressed);
    memset(IO_Input.keyReleased, 0, sizeof IO_Input.keyReleased);
    ClearPendingKeys();
}

void IO_ClearKey(int key)
{
    if (!ValidKey(key))
        return;
    IO_Input.keyDown[key] = 0;
    IO_Input.keyPressed[key] = 0;
    IO_Input.keyReleased[key] = 0;
    IO_Pending.keyDown[key] = 0;
    IO_Pending.keyPressed[key] = 0;
    IO_Pending.keyReleased[key] = 0;
}

void IO_ClearMouseDevice(int device)
{
    if (!ValidDevice(device))
        return;
    IO_Input.lastButton[device] = 0;
    IO_Input.currentButton[device] = 0;
    memset(IO_Input.buttonDown[device], 0, IO_MOUSE_BUTTONS);
    memset(IO_Input.buttonPressed[device], 0, IO_MOUSE_BUTTONS);
    memset(IO_Input.buttonReleased[device], 0, IO_MOUSE_BUTTONS);
    IO_Input.wheelUp[device] = 0;
    IO_Input.wheelDown[device] = 0;
    // The remaining pending fields belong to the mouse. A touch's pending state is not cleared, so
    // a finger still down reads as held again after the next merge.
    if (device != 0)
        return;
    IO_Pending.lastButton = 0;
    IO_Pending.currentButton = 0;
    memset(IO_Pending.buttonDown, 0, IO_MOUSE_BUTTONS);
    memset(IO_Pending.buttonPressed, 0, IO_MOUSE_BUTTONS);
    memset(IO_Pending.buttonReleased, 0, IO_MOUSE_BUTTONS);
    IO_Pending.wheelUp = 0;
    IO_Pending.wheelDown = 0;
}

// Clears the three flags of one button; the current and last button numbers stay as they are.
void IO_ClearMouseButton(int button, int device)
{
    if (!ValidButton(button) || !ValidDevice(device))
        return;
    IO_Input.buttonDown[device][button - 1] = 0;
    IO_Input.buttonPressed[device][button - 1] = 0;
    IO_Input.buttonReleased[device][button - 1] = 0;
    if (device != 0)
        return;
    IO_Pending.buttonDown[button - 1] = 0;
    IO_Pending.buttonPressed[button - 1] = 0;
    IO_Pending.buttonReleased[button - 1] = 0;
}

void IO_ResetKeyMap()
{
    for (int k = 0; k < IO_KEY_COUNT; ++k)
        IO_Input.keyMap[k] = k;
}

// A key outside the table maps to itself.
int IO_GetKeyMap(int key)
{
    return ValidKey(key) ? IO_Input.keyMap[key] : key;
}

// The value is not checked here. One outside the key range, such as -1, makes the key's messages
// be ignored.
void IO_SetKeyMap(int key, int value)
{
    if (ValidKey(key))
        IO_Input.keyMap[key] = value;
}

// Keys 0 and 1 are plain indices here, whereas IO_KeyCheck reads them as no key and any key.
bool IO_KeyDown(int key)
{
    return ValidKey(key) && IO_Input.keyDown[key] != 0;
}

bool IO_KeyPressed(int key)
{
    return ValidKey(key) && IO_Input.keyPressed[key] != 0;
}

bool IO_KeyReleased(int key)
{
    return ValidKey(key) && IO_Input.keyReleased[key] != 0;
}

bool IO_KeyCheck(int key)
{
    return KeyCheck(IO_Input.keyDown, key);
}

bool IO_KeyCheckPressed(int key)
{
    return KeyCheck(IO_Input.keyPressed, key);
}

bool IO_KeyCheckReleased(int key)
{
    return KeyCheck(IO_Input.keyReleased, key);
}

bool Keyboard_Check(int key)
{
    return IO_KeyCheck(key);
}

int IO_GetKeyboardKey()
{
    return IO_Input.currentKey;
}

// Changes the visible layer only, so the value lasts until the next merge copies the pending
// current key over it.
void IO_SetKeyboardKey(int key)
{
    if (ValidKey(key))
        IO_Input.currentKey = key;
}

int IO_GetLastKey()
{
    return IO_Input.lastKey;
}

// Written to both layers so the next merge keeps it. The pending current key is reset too, so the
// visible one becomes 0 at that merge unless a key message comes first.
void IO_SetLastKey(int key)
{
    IO_Input.lastKey = key;
    IO_Pending.lastKey = key;
    IO_Pending.currentKey = 0;
}

int IO_GetLastChar()
{
    return IO_Input.lastChar;
}

void IO_SetLastChar(int byte)
{
    // Keeps the low byte and extends its sign: 200 is stored as -56.
    const auto value = static_cast<int16_t>(static_cast<int8_t>(byte & 0xFF));
    IO_Input.lastChar = value;
    IO_Pending.lastChar = value;
}

const char* IO_GetKeyboardString()
{
    // The result lives in one shared buffer, so the next call overwrites it; callers that need it
    // longer must copy it.
    char* out = s_stringBuffer;
    for (int i = 0; i < IO_STRING_UNITS && IO_Input.typed[i] != 0; ++i) {
        uint32_t code = IO_Input.typed[i];
        // A character typed beyond the 16-bit range arrives as a pair of
        // surrogates; it leaves as the one character it is.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < IO_STRING_UNITS && IO_Input.typed[i + 1] >= 0xDC00 &&
            IO_Input.typed[i + 1] < 0xE000) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step skips the second half; a half without its partner is encoded
            // alone as three bytes.
            code = 0x10000 + ((code - 0xD800) << 10) + (IO_Input.typed[i + 1] - 0xDC00);
            ++i;
        }
        out = Encode(out, code);
    }
    *out = '\0';
    return s_stringBuffer;
}

// Replaces the typed text; null empties it. One unit is held back for the terminator, so longer
// texts are cut at a whole character.
void IO_SetKeyboardString(const char* text)
{
    int length = 0;
    if (text != nullptr) {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        while (*p != 0 && length < IO_STRING_UNITS - 1) {
            const uint32_t code = IODecode(&p);
            if (code >= 0x10000) {
                // Both halves of the pair or neither.
                if (length + 2 > IO_STRING_UNITS - 1)
                    break;
                // The reverse of the joining above: 0x1F600 less 0x10000 is 0xF600, whose upper
                // part 0x3D gives D83D and lower ten bits 0x200 give DE00.
                IO_Input.typed[length++] = static_cast<uint16_t>(0xD800 + ((code - 0x10000) >> 10));
                IO_Input.typed[length++] = static_cast<uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                IO_Input.typed[length++] = static_cast<uint16_t>(code);
            }
        }
    }
    IO_Input.stringLength = length;
    IO_Input.typed[length] = 0;
    // Without this copy the next merge would bring the old text back.
    memcpy(IO_Pending.typed, IO_Input.typed, sizeof IO_Pending.typed);
}

int IO_GetMouseButton(int device)
{
    return ValidDevice(device) ? IO_Input.currentButton[device] : 0;
}

int IO_GetMouseLastButton(int device)
{
    return ValidDevice(device) ? IO_Input.lastButton[device] : 0;
}

// Lasts until the next merge, which takes the current button from the pending layer for the mouse
// and touches alike.
void IO_SetMouseButton(int button, int device)
{
    if (ValidButton(button) && ValidDevice(device))
        IO_Input.currentButton[device] = button;
}

// For the mouse this lasts until the next merge; for a touch device it stays until that device is
// pressed again or cleared.
void IO_SetMouseLastButton(int button, int device)
{
    if (ValidButton(button) && ValidDevice(device))
        IO_Input.lastButton[device] = button;
}

// Accepts real button numbers from 1 up; the forms for any and no button are in IO_ButtonCheck.
bool IO_ButtonDown(int button, int device)
{
    return ValidButton(button) && ValidDevice(device) && IO_Input.buttonDown[device][button - 1] != 0;
}

bool IO_ButtonPressed(int button, int device)
{
    return ValidButton(button) && ValidDevice(device) && IO_Input.buttonPressed[device][button - 1] != 0;
}

bool IO_ButtonReleased(int button, int device)
{
    return ValidButton(button) && ValidDevice(device) && IO_Input.buttonReleased[device][button - 1] != 0;
}

bool IO_ButtonCheck(int button, int device)
{
    return ButtonCheck(IO_Input.buttonDown, button, device);
}

bool IO_ButtonCheckPressed(int button, int device)
{
    return ButtonCheck(IO_Input.buttonPressed, button, device);
}

bool IO_ButtonCheckReleased(int button, int device)
{
    return ButtonCheck(IO_Input.buttonReleased, button, device);
}

bool IO_WheelUp(int device)
{
    return ValidDevice(device) && IO_Input.wheelUp[device] != 0;
}

bool IO_WheelDown(int device)
{
    return ValidDevice(device) && IO_Input.wheelDown[device] != 0;
}

// The position as of the last merge, or the recorded frame in playback. After a finger lifts, its
// device keeps the last place reported; a bad device gives 0.
int IO_GetRawMouseX(int device)
{
    return ValidDevice(device) ? IO_Input.deviceX[device] : 0;
}

int IO_GetRawMouseY(int device)
{
    return ValidDevice(device) ? IO_Input.deviceY[device] : 0;
}
