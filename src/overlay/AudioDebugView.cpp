// The audio debug views (see AudioDebugView.h).
#include "overlay/AudioDebugView.h"

#include <cstdarg>
#include <cstdio>

#include "audio/AudioDebug.h"
#include "audio/NBOpenAL.h"
#include "overlay/DebugOverlay.h"
#include "render/Colour.h"

namespace {

// The top byte of these colours is alpha, 0xFF for opaque. That leaves 0 free for StateColour to
// return as "not shown".
constexpr uint32_t kOutline = 0xFF000000u;
constexpr uint32_t kMarker = 0xFFFF0000u;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kPaused = 0xFF00FFFFu;
constexpr uint32_t kStopped = 0xFF0000FFu;

// A source's line colour by its state; 0 for a source not shown.
uint32_t StateColour(int32_t state)
{
    switch (state) {
    case AL_PLAYING:
        return COLOUR_OPAQUE_WHITE;
    case AL_PAUSED:
        return kPaused;
    case AL_STOPPED:
        return kStopped;
    default:
        return 0;
    }
}

// The attribute has the compiler check the arguments from the sixth on against the format, which
// is the fifth parameter.
void Text(std::vector<AudioDebugItem>* items, float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Formats into 255 characters at most; longer text is cut. The result must not be empty, because
// AudioDebugView_Draw takes an item without text for a box.
void Text(std::vector<AudioDebugItem>* items, float x, float y, uint32_t colour, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    items->push_back({x, y, colour, text, 0});
}

// The empty string marks the item as a box; its height is not stored, as AudioDebugView_Draw gives
// every box one line.
void Box(std::vector<AudioDebugItem>* items, float x, float y, float width, uint32_t colour)
{
    items->push_back({x, y, colour, std::string(), width});
}

}  // namespace

std::vector<AudioDebugItem> AudioDebugView_Sources()
{
    std::vector<AudioDebugItem> items;
    std::vector<AudioSourceDebug> sources;
    const bool context = Audio_DebugSources(&sources);
    Text(&items, 10, 100, COLOUR_OPAQUE_WHITE, "Audio Debug!");
    Text(&items, 10, 100 + kAudioDebugLineHeight, COLOUR_OPAQUE_WHITE, "Active Sources");
    if (!context)
        return items;
    // Widths are measured in the overlay's own font so the columns follow it. If M were 8 pixels
    // wide, a, b and c would be 24, 40 and 64, the columns would start at 10, 34, 58, 82, 106, 146
    // and 274, and the boxes at 338.
    const float a = DebugOverlay_TextWidth("MMM", 3);
    const float b = DebugOverlay_TextWidth("MMMMM", 5);
    const float c = DebugOverlay_TextWidth("MMMMMMMM", 8);
    const float columns[] = {10, 10 + a, 10 + 2 * a, 10 + 3 * a, 10 + 4 * a, 10 + 4 * a + b, 10 + 4 * a + b + 2 * c};
    const float boxes = 10 + 4 * a + b + 3 * c;
    // Two heading lines of 14 pixels from 100 put the first source at 128.
    float y = 128;
    for (const AudioSourceDebug& source : sources) {
        const uint32_t colour = StateColour(source.state);
        // A skipped source leaves no gap, since y only moves on after a line has been laid out.
        if (colour == 0)
            continue;
        Text(&items, columns[0], y, colour, "%d", static_cast<int32_t>(source.id));
        Text(&items, columns[1], y, colour, "%d", source.voicedBuffer);
        Text(&items, columns[2], y, colour, "%d", source.buffersProcessed);
        Text(&items, columns[3], y, colour, "%d", source.buffersQueued);
        Text(&items, columns[4], y, colour, "%d", static_cast<int32_t>(source.pitch * 65536.0f));
        // Padding to ten characters also keeps the item from being empty, and so becoming a box,
        // when the buffer has no name.
        Text(&items, columns[5], y, colour, "%-10s", source.bufferName.c_str());
        Text(&items, columns[6], y, colour, "%08x", source.playPosition);
        float x = boxes;
        for (const AudioQueuedBufferDebug& queued : source.queue) {
            Box(&items, x, y, 100, colour);
            Text(&items, x + 40, y, kMarker, "%d", queued.id);
            // Boxes are 100 pixels wide, so a percentage is also the marker's offset in pixels: 40
            // percent lies 40 pixels in. A negative value means no marker.
            if (queued.playedPercent >= 0)
                Box(&items, x + static_cast<float>(queued.playedPercent), y, 1, kMarker);
            x += 105;
        }
        y += kAudioDebugLineHeight;
    }
    return items;
}

std::vector<AudioDebugItem> AudioDebugView_SyncGroup()
{
    std::vector<AudioDebugItem> items;
    AudioSyncGroupDebug group;
    if (!Audio_DebugSyncGroup(&group))
        return items;
    // Without a group there is no state to colour by and no channel to list, so the count stands
    // alone in white.
    if (!group.exists) {
        Text(&items, 10, 100, COLOUR_OPAQUE_WHITE, "Audio Sync Count %d", group.used);
        return items;
    }
    const float line = kAudioDebugLineHeight;
    // A group's source in any other state (not yet started) shows as stopped.
    const uint32_t stateColour = StateColour(group.state);
    const uint32_t colour = stateColour != 0 ? stateColour : kStopped;
    float y = 100;
    Text(&items, 10, y, colour, "Audio Sync Count %d Debug %d, %d channels, %d fails", group.used, group.index,
         group.added, group.restarts);
    y += line;
    for (int32_t i = 0; i < group.queued; ++i) {
        Box(&items, 10.0f + 105.0f * static_cast<float>(i), y, 100, colour);
        // The marker is added after its box because items are drawn in order and the later one
        // lies on top. With nothing queued there is neither box nor marker, but the row still
        // takes its line.
        if (i == 0)
            Box(&items, 10.0f + static_cast<float>(group.firstPlayedPercent), y, 1, kMarker);
    }
    y += line;
    Text(&items, 10, y, colour, "%d buffers queued", group.queued);
    y += line;
    for (size_t i = 0; i < group.channels.size(); ++i) {
        // A silent channel turns grey whatever the group's state.
        const AudioSyncChannelDebug& channel = group.channels[i];
        Text(&items, 10, y, channel.audible ? colour : kGrey,
             "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", static_cast<int32_t>(i),
             channel.named ? channel.fileName.c_str() : "NULL", static_cast<long long>(channel.shownBytes),
             channel.channels, channel.rate, static_cast<long long>(channel.length),
             static_cast<long long>(channel.position));
        y += line;
    }
    return items;
}

// The item's text goes through "%s", so a percent sign in a file name is drawn and not read as a
// format.
void AudioDebugView_Draw(const std::vector<AudioDebugItem>& items)
{
    for (const AudioDebugItem& item : items) {
        if (item.text.empty())
            DebugOverlay_DrawRect(item.x, item.y, item.width, kAudioDebugLineHeight, item.colour);
        else
            DebugOverlay_DrawTextOutlined(item.x, item.y, kOutline, item.colour, "%s", item.text.c_str());
    }
}
