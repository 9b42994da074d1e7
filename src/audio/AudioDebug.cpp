// The audio debug views (see AudioDebug.h).
#include "audio/AudioDebug.h"

#include <cstdarg>
#include <cstdio>

#include "audio/AudioOgg.h"
#include "audio/AudioServices.h"
#include "audio/AudioVoice.h"
#include "audio/NBOpenALBuffer.h"
#include "audio/NBOpenALContext.h"
#include "audio/NBOpenALSource.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kOutline = 0xFF000000u;
constexpr uint32_t kMarker = 0xFFFF0000u;

uint32_t StateColour(int32_t state)
{
    switch (state) {
    case AL_PLAYING: return kWhite;
    case AL_PAUSED: return 0xFF00FFFFu;
    case AL_STOPPED: return 0xFF0000FFu;
    default: return 0;
    }
}

} // namespace

void AudioDebug_Text(float x, float y, uint32_t colour, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_AudioServices.overlayText(x, y, kOutline, colour, text);
}

void Audio_DrawDebug()
{
    NBOpenALLock lock;
    AudioDebug_Text(10, 100, kWhite, "Audio Debug!");
    AudioDebug_Text(10, 100 + kAudioDebugLineHeight, kWhite, "Active Sources");
    const NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return;
    const float a = g_AudioServices.overlayTextWidth("MMM", 3);
    const float b = g_AudioServices.overlayTextWidth("MMMMM", 5);
    const float c = g_AudioServices.overlayTextWidth("MMMMMMMM", 8);
    const float columns[] = {10, 10 + a, 10 + 2 * a, 10 + 3 * a, 10 + 4 * a, 10 + 4 * a + b, 10 + 4 * a + b + 2 * c};
    const float boxes = 10 + 4 * a + b + 3 * c;
    float y = 128;
    for (const NBOpenALSource* source = context->sourceFirst; source != nullptr; source = source->next) {
        const uint32_t colour = StateColour(source->state);
        if (colour == 0)
            continue;
        const NBOpenALBuffer* current = source->currentBuffer;
        const CAudioVoice* voice = Audio_GetVoice(static_cast<int32_t>(source->id) - 1);
        const bool voiced = voice != nullptr && voice->active && current != nullptr;
        AudioDebug_Text(columns[0], y, colour, "%d", static_cast<int32_t>(source->id));
        AudioDebug_Text(columns[1], y, colour, "%d", voiced ? static_cast<int32_t>(current->id) : -1);
        AudioDebug_Text(columns[2], y, colour, "%d", source->buffersProcessed);
        AudioDebug_Text(columns[3], y, colour, "%d", source->buffersQueued);
        AudioDebug_Text(columns[4], y, colour, "%d", static_cast<int32_t>(source->pitch * 65536.0f));
        AudioDebug_Text(columns[5], y, colour, "%-10s", current != nullptr && current->name != nullptr ? current->name : "none");
        AudioDebug_Text(columns[6], y, colour, "%08x", source->playPosition);
        float x = boxes;
        for (const NBOpenALBuffer* queued = source->queueFirst; queued != nullptr; queued = queued->queueNext) {
            g_AudioServices.overlayRect(x, y, 100, kAudioDebugLineHeight, colour);
            AudioDebug_Text(x + 40, y, kMarker, "%d", static_cast<int32_t>(queued->id));
            if (queued == current && current->length > 0) {
                const float at = static_cast<float>(static_cast<uint64_t>(source->playPosition) * 100 / current->length);
                g_AudioServices.overlayRect(x + at, y, 1, kAudioDebugLineHeight, kMarker);
            }
            x += 105;
        }
        y += kAudioDebugLineHeight;
    }
}

void Audio_DrawSyncDebug()
{
    g_OggAudio.DrawSyncDebug();
}
