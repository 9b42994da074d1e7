// The message box of the renderer's failures (a refused colour depth, a
// failed device call, a texture too large to make): a topmost box with an
// OK button, captioned with the window's caption. The text always goes to
// the debug console too, and only there in a "-headless" run or where no
// box can be shown.
#pragma once

void ShowMessageBox(const char* text);
// The box alone, without the console line (the loader's messages, which
// print their own): false when no box could be shown.
bool ShowMessageBox_Box(const char* text);
