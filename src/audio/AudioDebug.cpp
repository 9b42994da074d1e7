// The state the audio debug views read (see AudioDebug.h).
#include "audio/AudioDebug.h"

#include "audio/AudioOgg.h"
#include "audio/AudioVoice.h"
#include "audio/NBOpenALBuffer.h"
#include "audio/NBOpenALContext.h"
#include "audio/NBOpenALSource.h"

bool Audio_DebugSources(std::vector<AudioSourceDebug>* sources)
{
    // Emptied before the context is looked up, so a false result leaves no entries from an earlier
    // call.
    sources->clear();
    // Held until the function returns, since the loop walks the library's own linked lists.
    NBOpenALLock lock;
    const NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return false;
    for (const NBOpenALSource* source = context->sourceFirst; source != nullptr; source = source->next) {
        AudioSourceDebug& out = sources->emplace_back();
        const NBOpenALBuffer* current = source->currentBuffer;
        // Source ids start at 1 and voice slots at 0, so source 1 belongs to voice 0.
        const CAudioVoice* voice = Audio_GetVoice(static_cast<int32_t>(source->id) - 1);
        out.id = source->id;
        out.state = source->state;
        out.voicedBuffer =
            voice != nullptr && voice->active && current != nullptr ? static_cast<int32_t>(current->id) : -1;
        out.buffersProcessed = source->buffersProcessed;
        out.buffersQueued = source->buffersQueued;
        out.pitch = source->pitch;
        // Copied into a string, so the name outlives the lock.
        out.bufferName = current != nullptr && current->name != nullptr ? current->name : "none";
        out.playPosition = source->playPosition;
        for (const NBOpenALBuffer* queued = source->queueFirst; queued != nullptr; queued = queued->queueNext) {
            AudioQueuedBufferDebug& box = out.queue.emplace_back();
            box.id = static_cast<int32_t>(queued->id);
            // Position 250 of length 1000 gives 25. The product is made in 64 bits because a
            // position above about 42.9 million times 100 no longer fits in 32. Other queued
            // buffers keep -1.
            if (queued == current && current->length > 0)
                box.playedPercent =
                    static_cast<int32_t>(static_cast<uint64_t>(source->playPosition) * 100 / current->length);
        }
    }
    return true;
}

bool Audio_DebugSyncGroup(AudioSyncGroupDebug* group)
{
    return g_OggAudio.DebugSyncGroupState(group);
}
