// Input recording and playback: "-record <file>" appends the game-visible
// input of every step to the file, "-playback <file>" replaces each step's
// input with the next frame of the file. With both, the file is played back
// and nothing is written.
//
// The file has no header: one frame record of INPUT_RECORD_FRAME_SIZE bytes
// per step, little-endian:
//   0     2     last character (signed 16-bit)
//   2     2050  typed string, 1025 UTF-16 units
//   2052  4     last key            2056  4    current key
//   2060  256   key down flags      2316  256  key released flags
//   2572  256   key pressed flags
//   2828  40    last button of devices 0..9 (ints)
//   2868  40    current button of devices 0..9 (ints)
//   2908  30    button down flags, device-major (device 0 buttons 1, 2, 3, ...)
//   2938  30    button released flags
//   2968  30    button pressed flags
//   2998  10    wheel up flags      3008  10   wheel down flags
//   3018  8     cursor x, y (screen)
//   3026  8     mouse x, y (window client area)
// A recording of n steps is n frames long; a playback that runs out leaves
// the last frame's state, with the edge flags cleared every step.
//
// A played frame also puts mouse device 0 where the frame's mouse x and y
// say, so positions read from the room (mouse_x and the like) follow the
// recording. Flags read from a file are taken as set or clear, and the
// typed string always ends within its 1025 units.
//
// A file that cannot be opened leaves live input and no recording, silently.
// Main thread only.
#pragma once

#include <cstdint>

struct InputState;

constexpr int INPUT_RECORD_FRAME_SIZE = 3034;

// Closes an open file, then opens name for playback ("rb", wins over
// record) or for recording (created or truncated). Null or empty name: no
// file.
void InputRecord_Open(const char* name, bool record, bool playback);
void InputRecord_Close();
bool InputRecord_IsRecording();
bool InputRecord_IsPlayingBack();
// One frame of the game-visible input to the file, flushed.
void IO_WriteRecordFrame();
// The next frame into the game-visible input; nothing at the end of the
// file.
void IO_ReadPlaybackFrame();

// The frame record of a state, and a state's fields from a frame record.
void InputRecord_Encode(const InputState& state, uint8_t* frame);
void InputRecord_Decode(const uint8_t* frame, InputState* state);
