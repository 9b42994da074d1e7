// The audio debug views the overlay draws over the frame: the list of the
// audio library's sources (DEBUG_OVERLAY_AUDIO: "-audiodebug",
// audio_debug) and the synchronised group audio_sync_group_debug chose
// (DEBUG_OVERLAY_SYNC_GROUP), read from the engine through
// audio/AudioDebug.h. A view is laid out as a list of items in overlay
// pixels, one line every 14 pixels, and the items are drawn in their order.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr float kAudioDebugLineHeight = 14.0f;

struct AudioDebugItem {
    float x = 0;
    float y = 0;
    uint32_t colour = 0;
    // Text outlined in black (at most 255 characters); empty for a filled
    // box of the width, one line high.
    std::string text;
    float width = 0;
};

// "Audio Debug!", "Active Sources", then one line per playing, paused or
// stopped source (white, cyan, red): its id, its voice's current buffer,
// processed and queued buffer counts, pitch in 1/65536, the current
// buffer's name, the play position, and a box per queued buffer with its id
// and a marker at the play position. The columns are spaced by the debug
// font's widths of "MMM", "MMMMM" and "MMMMMMMM".
std::vector<AudioDebugItem> AudioDebugView_Sources();
// The chosen group: the count of groups (alone when the chosen one does not
// exist), its channels and failures, a box per queued buffer with the play
// marker in the first, the queued count and a line per channel (grey when
// silent). Nothing when no group is chosen.
std::vector<AudioDebugItem> AudioDebugView_SyncGroup();
// Inside the overlay's drawing state (DebugOverlay_BeginDraw).
void AudioDebugView_Draw(const std::vector<AudioDebugItem>& items);
