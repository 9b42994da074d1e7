// The start-up splash: "splash.png" beside the game file, shown for five
// frames, letterboxed to the window's aspect, before the game loads.
//
// Nothing is shown in a "-headless" run or when the file is not there or is
// no PNG. From the second splash frame of the process on, each frame waits
// half a second before it is presented, so the splash stays about two
// seconds. The file and its texture are freed once the five frames are shown.
// Main thread only.
#pragma once

#include <cstdint>

void Runner_ShowSplash();

// Splash frames shown since the process started; never reset.
int32_t Splash_FrameCount();
