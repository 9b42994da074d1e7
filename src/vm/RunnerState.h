// Process-wide state of the runner that code below the platform layer reads:
// whether the running game was started by another game, the exit code the
// process entry returns, the "-headless" switch and whether the program holds
// compiled game code.
//
// The start-up driver and the command line set these; the error path and the
// interpreter read them. Main thread only.
#pragma once

// Set while the running game was started from another game, which it returns
// to when it ends; fatal errors then end the game instead of the process.
extern bool ChainedGame;

// What the process entry returns; 0 until something sets it.
extern int ExitCode;

// "-headless": no dialog is ever shown.
extern bool Headless;

// The debug overlay's flag word: DEBUG_OVERLAY_SHOWN ("-debug", the options
// file's debug switch, show_debug_overlay) and DEBUG_OVERLAY_AUDIO
// ("-audiodebug"). The overlay that reads it is drawn by the diagnostics
// layer.
constexpr int DEBUG_OVERLAY_SHOWN = 2;
// The about box, and the touch menu inside it, each opened by a pattern of
// taps on the screen.
constexpr int DEBUG_OVERLAY_ABOUT = 1;
constexpr int DEBUG_OVERLAY_TOUCH_MENU = 8;
constexpr int DEBUG_OVERLAY_AUDIO = 0x10;
// The audio synchronised group's view ("audio_sync_group_debug").
constexpr int DEBUG_OVERLAY_SYNC_GROUP = 0x20;
extern int DebugOverlayFlags;

// Set once the game's compiled code has filled its interface record; without
// it the interpreter handles "script_execute" itself.
extern bool HasCompiledGameCode;
