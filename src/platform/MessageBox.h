// The program's plain message box: the text with the window's caption as
// its title and one OK button, shown modally. The loader's messages reach it
// through the data layer's services.
//
// Main thread only.
#pragma once

// False when no box could be shown (no display a person can see): the
// caller's console line is then all there is.
bool ShowMessageBox(const char* text);
