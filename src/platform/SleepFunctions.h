// sleep, which holds the game for a while with the window's messages
// pumped, and the two screen-transition built-ins, which this runtime keeps
// only as names: transitions are gone from it. Main thread only.
#pragma once

// Registers transition_define (2 arguments), transition_exists (1), both
// with flag 1 and one routine, and sleep (1, flag 0), in this order, after
// every older id.
void SleepFunctions_Register();
