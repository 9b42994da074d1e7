// The keyboard, mouse and input-handling built-ins of the interaction group
// (keyboard_check, mouse_check_button, io_clear ...), the device-mouse
// built-ins that the maker-services group registers, and the input
// variables (mouse_x ... keyboard_string), all beside the input state they
// read (IO.h).
//
// Out-of-range keys, buttons and devices read 0 and change nothing. Every
// built-in reads only the arguments its caller passed: with fewer than it
// needs it sets no result and changes nothing.
#pragma once

// Registers the interaction group, in its fixed order; the virtual-keyboard
// names exist only in the version-2 runtime.
void InputFunctions_RegisterInteraction(bool version2);
// Registers device_mouse_check_button ... device_mouse_y, each also under
// its Nimbo_ name.
void InputFunctions_RegisterDeviceMouse();
// Registers mouse_x, mouse_y, mouse_button, mouse_lastbutton, keyboard_key,
// keyboard_lastkey, keyboard_lastchar and keyboard_string (mouse device 0,
// in room coordinates), in that order.
void InputFunctions_RegisterVariables();
