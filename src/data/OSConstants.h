// The constants that name platforms, devices, browsers and a few service
// codes (os_, device_, browser_, of_challenge_, leaderboard_type_,
// achievement_, asset_, ds_type_ and, for version-2 games, kbv_), and the
// platform the runtime says it runs on.
#pragma once

// Registers them in their order, after the other built-in constants (so
// they win a lookup of a name both define). os_psp, which only games of the
// legacy runtime know, comes with that runtime's group once the header is
// read (Constants.h).
void OS_RegisterConstants();
// The on-screen keyboard's kbv_ constants, which only version-2 games know:
// registered with the version-2 group once the header says so.
void OS_RegisterVersion2Constants();
// The platform the game is told it runs on, as the os_type variable gives
// it: 0 (os_windows), whose answers the runtime follows wherever platforms
// differ.
double OS_GetType();
