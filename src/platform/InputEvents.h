// The keyboard and mouse passes of a step: the events that the step's input
// snapshot raises, in their fixed order.
//
// Keyboard: for each key 8 to 255 held or pressed, the keyboard event of the
// key, then its key-press event when pressed; then its key-release event
// when released. Then one of "no key" and "any key" for each of the three
// kinds.
//
// Mouse (device 0, only while the window is visible): the held-button
// events (positional, then global), the press events, the release events,
// mouse enter and leave, and the wheel events. The legacy runtime raises the
// held-button events before the press events, the version-2 runtime after.
// A positional event happens only on instances that contain the mouse's room
// position.
//
// Main thread only.
#pragma once

class CInstance;

// The passes (the game step's keyboard and mouse phases).
void Input_HandleKeyboard();
void Input_HandleMouse();

// Whether an instance contains a room point; installed by the collision
// layer. None: the point lies within the instance's bounding box, for an
// instance with a sprite or mask.
void InputEvents_SetPointTest(bool (*test)(CInstance* instance, float x, float y));
