// The 27 gamepad built-ins over the pad slots (Gamepad.h) and the mapping
// database (GamepadMapping.h).
//
// The script's pad constants (gp_face1 32769 .. gp_padr 32784, gp_axislh
// 32785 .. gp_axisrv 32788) are translated per slot: on slots 0..3 to the
// standard pad's buttons (A 12, B 13, X 14, Y 15, shoulders 8 and 9,
// triggers 10 and 11, back 5, start 4, sticks 6 and 7, d-pad 0..3) and
// axes (the vertical ones inverted, so up reads negative); on the other
// slots to 0..15 and 0..3, which a mapped pad reads as its standard
// controls. Indices below 0x8000 pass unchanged.
//
// An invalid slot never fails: the result is 0, the empty string or the
// texts "device index out of range", "none", "no mapping". A built-in reads
// only the arguments its caller passed. The value built-ins write one line
// on the debug console, once per run, when the standard pad interface is
// missing. Main thread only.
#pragma once

// Registers the built-ins, then fills the mapping database and starts the
// standard pad interface.
void GamepadFunctions_Register();
