// The display and window built-ins over the display queries of the renderer
// and the window operations: the desktop's size, depth and refresh rate,
// and the window's position, size, limits, caption, colour, cursor and full
// screen state.
//
// A built-in given fewer arguments than it takes does nothing and writes no
// result. Main thread only.
#pragma once

// Registers the display queries (display_get_width, display_get_height,
// display_get_colordepth, display_get_frequency) and then the window
// built-ins, in the order of their table.
void Function_DisplayWindow_Init();
