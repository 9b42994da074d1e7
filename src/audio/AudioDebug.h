// The audio debug views the debug overlay draws over the frame: the list of
// the library's sources (overlay flags word 16, "-audiodebug",
// audio_debug) and the chosen synchronised group (word 32,
// audio_sync_group_debug). They draw through the overlay's primitives
// (AudioServices.h), in overlay pixels, one line every 14 pixels.
//
// Main thread only, inside the overlay's drawing state.
#pragma once

#include <cstdint>

// "Audio Debug!", "Active Sources", then one line per playing, paused or
// stopped source: its id, its voice's current buffer, processed and queued
// buffer counts, pitch, the current buffer's name, the play position, and a
// box per queued buffer with a marker at the play position.
void Audio_DrawDebug();
// The synchronised group chosen by audio_sync_group_debug (nothing for
// -1).
void Audio_DrawSyncDebug();

constexpr float kAudioDebugLineHeight = 14.0f;

// Formatted text (cut at 255 characters) outlined in black.
void AudioDebug_Text(float x, float y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
