// The keyboard and mouse readings the input layer takes from the system
// besides the window messages: the cursor's screen position, whether a key
// is held at this moment, Num Lock, moving the cursor, and the keys' pending
// events a script may fake. Main thread only.
#pragma once

// The cursor in screen coordinates; (0, 0) without a video system.
void HostInput_GetCursorPosition(int* x, int* y);
// True while the key of that virtual-key code (the sided Shift, Control and
// Alt codes 160 to 165 included) is held; false without a video system.
bool HostInput_IsKeyHeld(int virtualKey);
// Num Lock's toggle state.
bool HostInput_GetNumLock();
void HostInput_SetNumLock(bool on);
// Moves the cursor to a position in the window's client area.
struct HostWindow;
void HostInput_WarpMouse(HostWindow* window, int x, int y);
