// The miscellaneous group's built-ins over the window operations: the window
// and device handles, the program's priority, the application title and the
// clipboard. The group registers them in three places of its order.
//
// The handles are small numbers standing for the main window and the GPU
// device (1 while each exists, else 0), never their addresses.
#pragma once

// window_handle, window_device.
void WindowOpsFunctions_RegisterHandles();
// set_program_priority, set_application_title.
void WindowOpsFunctions_RegisterTitles();
// clipboard_has_text, clipboard_set_text, clipboard_get_text.
void WindowOpsFunctions_RegisterClipboard();
