// Voices, playback control and the per-frame update (see AudioVoice.h).
#include "audio/AudioVoice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/Audio.h"
#include "audio/AudioBufferSound.h"
#include "audio/AudioEmitter.h"
#include "audio/AudioRecorder.h"
#include "audio/AudioGroup.h"
#include "audio/AudioOgg.h"
#include "audio/AudioStream.h"
#include "audio/NBOpenAL.h"
#include "console/Console.h"
#include "vm/Timing.h"

namespace {

// Plays sounds through a growing table of voices, each tied to one OpenAL source for its whole
// life. A play call goes through CommonStart, which checks the sound, allocates a voice and
// prepares it; the caller then sets up the source and Audio_StartVoice starts it. Ids from
// kAudioVoiceThreshold up name one voice, lower ids name a sound and so all its voices. Ogg voices
// are driven by g_OggAudio, the others directly by their source. Audio_Tick must run regularly,
// since fades and soft stops move on only there.
std::vector<CAudioVoice*> s_voices;
// Bounds only the creation of new voices; lowering it deletes none that already exist.
int32_t s_voiceLimit = 127;
// Never reset: a stale voice id never names a later voice.
int32_t s_nextVoiceId = kAudioVoiceThreshold + 1;

uint32_t AudioVoiceSourceOf(const CAudioVoice* voice)
{
    return Audio_SourceId(voice->sourceIndex);
}

bool IsQueue(int32_t soundId)
{
    // Queue ids run from kAudioQueueBase by table index: with 3 queues the base, base + 1 and base
    // + 2 pass.
    return soundId >= kAudioQueueBase && soundId < kAudioQueueBase + Audio_PlayQueueCount();
}

int32_t SourceState(const CAudioVoice* voice)
{
    int32_t state = 0;
    alGetSourcei(AudioVoiceSourceOf(voice), AL_SOURCE_STATE, &state);
    return state;
}

void PushVoiceGain(const CAudioVoice* voice)
{
    // A voice in a soft stop has been silenced on purpose, so a gain change must not reach its
    // source.
    if (voice->active && voice->stopping == 0 && voice->sourceIndex >= 0)
        alSourcef(AudioVoiceSourceOf(voice), AL_GAIN, Audio_VoiceCombinedGain(voice));
}

// Moves a fade on to now; false when none runs.
template <typename Record>
void StepFade(Record* record, float& gain, int64_t now)
{
    // An end time of 0 marks that no fade is running.
    if (record->fadeEndTime <= 0)
        return;
    if (now > record->fadeEndTime) {
        gain = record->fadeTargetGain;
        record->fadeEndTime = 0;
        return;
    }
    // Linear in time: a fade from 1 to 0 that starts at 5000000 and ends at 6000000 has done 0.25
    // at 5250000 and gives 0.75. Exactly at the end the gain is already the target, and the next
    // step clears the fade.
    const double span = static_cast<double>(record->fadeEndTime - record->fadeStartTime);
    const double done = span > 0.0 ? static_cast<double>(now - record->fadeStartTime) / span : 1.0;
    gain = static_cast<float>(record->fadeStartGain + (record->fadeTargetGain - record->fadeStartGain) * done);
}

// Sets a gain at once or starts its fade; true when it changed at once.
template <typename Record>
bool SetOrFade(Record* record, float& current, float gain, int32_t time)
{
    if (time != 0) {
        // Starting from the present gain lets a new fade take over a running one without a jump.
        record->fadeStartGain = current;
        record->fadeTargetGain = gain;
        record->fadeStartTime = Timing_Time();
        // The time is scaled by 1000 to the clock's units, so 500 becomes 500000. It is widened to
        // 64 bits first, because a large time would overflow 32 bits.
        record->fadeEndTime = record->fadeStartTime + static_cast<int64_t>(time) * 1000;
        return false;
    }
    // With a fade running, an equal gain still has to go on, or the fade would carry the gain away
    // again.
    if (gain == current && record->fadeEndTime == 0)
        return false;
    current = gain;
    record->fadeEndTime = 0;
    return true;
}

// What the three play operations share; the voice, or null with the
// result to give in failure.
// notLoaded is the failure for a sound whose group is not loaded.
CAudioVoice* CommonStart(int32_t soundId, float priority, int32_t loop, int32_t notLoaded, int32_t* failure)
{
    *failure = -1;
    if (Audio_IsEngineOff())
        return nullptr;
    // The failure results differ: an unknown sound gives 0, an unloaded group gives what the
    // caller passed, and the failures further down keep the -1 set at the start.
    const CAudioSound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        *failure = 0;
        return nullptr;
    }
    if (!CAudioGroupManager::IsLoaded(sound->group)) {
        DebugConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
        *failure = notLoaded;
        return nullptr;
    }
    CAudioVoice* voice = Audio_AllocateVoice(soundId, priority);
    if (voice == nullptr)
        return nullptr;
    // A queue always gets its one voice back, so that voice may be sounding already; it is then
    // left untouched and the play is refused.
    if (IsQueue(soundId) && SourceState(voice) == AL_PLAYING)
        return nullptr;
    // Must follow the allocation, which may stop a stolen voice and needs its old sound id and
    // priority for that.
    Audio_PrepareVoice(voice, soundId, priority, loop > 0);
    return voice;
}

// Runs action on the voice of a voice id, or on every voice of a sound id.
template <typename Action>
void ForVoices(int32_t id, Action action)
{
    // Audio_FindVoice skips inactive and softly stopped voices, so a voice id reaches at most one
    // running voice.
    if (id >= kAudioVoiceThreshold) {
        if (CAudioVoice* voice = Audio_FindVoice(id))
            action(voice);
        return;
    }
    // This walk also reaches inactive voices that still carry the sound id, so the action itself
    // has to check the voice's state.
    for (CAudioVoice* voice : s_voices)
        if (voice->soundId == id)
            action(voice);
}

}  // namespace

int32_t Audio_VoiceLimit()
{
    return s_voiceLimit;
}

void Audio_SetVoiceLimit(int32_t limit)
{
    s_voiceLimit = limit;
}

int32_t Audio_VoiceCount()
{
    return static_cast<int32_t>(s_voices.size());
}

CAudioVoice* Audio_GetVoice(int32_t index)
{
    if (index < 0 || index >= Audio_VoiceCount())
        return nullptr;
    return s_voices[static_cast<size_t>(index)];
}

void Audio_DeleteVoices()
{
    for (CAudioVoice* voice : s_voices) {
        // The emitter must drop its link first, or it would keep a pointer to a deleted voice.
        if (voice->emitter != nullptr)
            voice->emitter->RemoveVoice(voice);
        delete voice;
    }
    s_voices.clear();
}

CAudioVoice* Audio_FindVoice(int32_t voiceId)
{
    // A voice id stops naming its voice as soon as a soft stop begins, though the voice stays
    // active a little longer.
    for (CAudioVoice* voice : s_voices)
        if (voice->active && voice->stopping == 0 && voice->voiceId == voiceId)
            return voice;
    return nullptr;
}

CAudioVoice* Audio_FindVoiceOfSound(int32_t soundId)
{
    // Does not ask for an active voice, unlike Audio_FindVoice, so a queue finds its voice even
    // before it has been started.
    for (CAudioVoice* voice : s_voices)
        if (voice->stopping == 0 && voice->soundId == soundId)
            return voice;
    return nullptr;
}

void Audio_PlaceAtListener(uint32_t source, float gain, float pitch)
{
    alSourcef(source, AL_MAX_DISTANCE, 100000.0f);
    alSourcef(source, AL_GAIN, gain);
    alSourcef(source, AL_PITCH, pitch);
    // A relative source at the origin sits on the listener wherever the listener moves, so the
    // sound gets no distance falloff.
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
}

void Audio_PrepareVoice(CAudioVoice* voice, int32_t soundId, float priority, bool loop)
{
    // The new id cuts off the voice's former user, whose old id now finds nothing. Gain goes back
    // to 1 and any fade is dropped, so nothing of the last sound's fade carries over.
    voice->voiceId = s_nextVoiceId++;
    voice->soundId = soundId;
    voice->gain = 1.0f;
    voice->fadeEndTime = 0;
    voice->loop = loop;
    voice->priority = priority;
}

CAudioVoice* Audio_AllocateVoice(int32_t soundId, float priority)
{
    if (Audio_IsAudioOff())
        return nullptr;
    // A queue keeps its one voice.
    if (IsQueue(soundId))
        if (CAudioVoice* voice = Audio_FindVoiceOfSound(soundId))
            return voice;
    const CAudioSound* sound = Audio_GetSound(soundId);
    const bool ogg = sound != nullptr && sound->IsOgg();
    for (CAudioVoice* voice : s_voices) {
        // A queue's voice with buffers still on its source is passed over even when inactive,
        // since taking it would lose the queued sound.
        if (IsQueue(voice->soundId)) {
            int32_t queued = 0;
            alGetSourcei(AudioVoiceSourceOf(voice), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0)
                continue;
        }
        if (!voice->active)
            return voice;
        if (!voice->isOgg) {
            // Nothing reports that a plain source has run out, so finished voices are noticed
            // here. Releasing first detaches the old buffer and emitter before the voice is given
            // away.
            const int32_t state = SourceState(voice);
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Audio_ReleaseVoice(voice);
                return voice;
            }
        } else if (voice->stopRequested && voice->stopping == 0 && ogg) {
            // This voice has not gone through Audio_ReleaseVoice, so its emitter link is dropped
            // here. Only an Ogg sound may take it, as the Ogg layer still has charge of its
            // source.
            if (voice->emitter != nullptr)
                voice->emitter->RemoveVoice(voice);
            return voice;
        }
    }
    if (Audio_VoiceCount() < s_voiceLimit) {
        auto* voice = new CAudioVoice();
        // Taken before the push, so the first voice gets source 0, the next source 1. Voices leave
        // the table only all together, so no two share a source.
        voice->sourceIndex = Audio_VoiceCount();
        voice->listenerMask = Audio_GetListenerMask();
        s_voices.push_back(voice);
        return voice;
    }
    // Steal the lowest priority below the asked one; among equals the
    // first.
    CAudioVoice* chosen = nullptr;
    // The search starts at the asked priority and wants strictly less, so an equal voice is never
    // stolen. With voices at 5, 2 and 2, asking with 3 takes the first 2, and asking with 2 gets
    // null.
    float lowest = priority;
    for (CAudioVoice* voice : s_voices) {
        // An Ogg voice is let go only after its channel stops, too late for a plain sound that
        // wants the source now.
        if (voice->isOgg && !ogg)
            continue;
        if (voice->priority < lowest) {
            lowest = voice->priority;
            chosen = voice;
        }
    }
    if (chosen != nullptr)
        Audio_StopVoice(chosen, true);
    return chosen;
}

int32_t Audio_PlaySimple(int32_t soundId, float priority, int32_t loop)
{
    int32_t failure;
    CAudioVoice* voice = CommonStart(soundId, priority, loop, -1, &failure);
    if (voice == nullptr)
        return failure;
    CAudioSound* sound = Audio_GetSound(soundId);
    // Reading the error also clears it, so the check after the start reports only what this play
    // caused.
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error before playing sample %d\n", error);
    // Set on every play, because a reused voice still holds the mask of its last use.
    voice->listenerMask = Audio_GetListenerMask();
    Audio_PlaceAtListener(AudioVoiceSourceOf(voice), sound->gain, sound->pitch);
    Audio_StartVoice(sound, voice);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error playing simple sound %d\n", error);
    return voice->voiceId;
}

int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float falloffReference, float falloffMaximum,
                          float falloffFactor, int32_t loop, float priority)
{
    int32_t failure;
    CAudioVoice* voice = CommonStart(soundId, priority, loop, 0, &failure);
    if (voice == nullptr)
        return failure;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (alGetError() != AL_NO_ERROR)
        DebugConsole->Output("Error prior to playing sample\n");
    voice->listenerMask = Audio_GetListenerMask();
    const uint32_t source = AudioVoiceSourceOf(voice);
    // Sources are reused, and Audio_PlaceAtListener may have left this one relative to the
    // listener, which would turn a world position into an offset.
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    alSourcef(source, AL_MAX_DISTANCE, falloffMaximum);
    alSourcei(source, AL_DISTANCE_MODEL, Audio_GetFalloffModel());
    alSourcef(source, AL_REFERENCE_DISTANCE, falloffReference);
    alSourcef(source, AL_ROLLOFF_FACTOR, falloffFactor);
    alSource3f(source, AL_POSITION, x, y, z);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    if (alGetError() != AL_NO_ERROR)
        DebugConsole->Output("Error updating sample position\n");
    Audio_StartVoice(sound, voice);
    if (alGetError() != AL_NO_ERROR)
        DebugConsole->Output("Error playing sample\n");
    return voice->voiceId;
}

int32_t Audio_PlaySound(int32_t emitterIndex, int32_t soundId, int32_t loop, float priority)
{
    if (Audio_IsEngineOff())
        return -1;
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error prior to playing sample 2 %d\n", error);
    // The emitter is checked before CommonStart, so a bad index or an inactive emitter never costs
    // another sound its voice.
    if (emitterIndex < 0 || emitterIndex >= Audio_EmitterTableSize())
        return -1;
    CAudioEmitter* emitter = Audio_GetEmitter(emitterIndex);
    if (emitter == nullptr || !emitter->active) {
        DebugConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
        return -1;
    }
    int32_t failure;
    CAudioVoice* voice = CommonStart(soundId, priority, loop, 0, &failure);
    if (voice == nullptr)
        return failure;
    CAudioSound* sound = Audio_GetSound(soundId);
    // Linked before the start, so later gain and pitch changes include the emitter;
    // Audio_StartVoice unlinks it again if the start fails.
    emitter->AddVoice(voice);
    const uint32_t source = AudioVoiceSourceOf(voice);
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_MAX_DISTANCE, emitter->falloffMaximum);
    alSourcei(source, AL_DISTANCE_MODEL, Audio_GetFalloffModel());
    // Matches Audio_VoiceCombinedGain for a fresh voice, whose own gain is 1: a sound at 0.5 on an
    // emitter at 0.5 plays at 0.25.
    alSourcef(source, AL_GAIN, sound->gain * emitter->gain);
    alSourcef(source, AL_PITCH, sound->pitch * emitter->pitch);
    alSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffReference);
    alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
    alSource3f(source, AL_POSITION, emitter->position[0], emitter->position[1], emitter->position[2]);
    alSource3f(source, AL_VELOCITY, emitter->velocity[0], emitter->velocity[1], emitter->velocity[2]);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error prior to playing sample %d\n", error);
    Audio_StartVoice(sound, voice);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error playing sample %d\n", error);
    return voice->voiceId;
}

bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice)
{
    if (Audio_IsAudioOff())
        return false;
    bool started = false;
    if (sound->isQueue) {
        // A queue's buffers are already on its source, so nothing is attached here. The mask is
        // set just ahead of the play, as before every source play in these functions.
        alSetPlayMask(static_cast<uint32_t>(voice->listenerMask));
        alSourcePlay(AudioVoiceSourceOf(voice));
        started = true;
    } else if (sound->IsOgg()) {
        if (sound->streamed)
            Ogg_ResolveStreamPath(sound);
        // The last -1 says that the sound belongs to no sync group, and a result of -1 means that
        // no channel was started.
        started = g_OggAudio.PlaySound(voice->sourceIndex, sound, voice->loop, sound->startPosition,
                                       voice->listenerMask, -1) != -1;
    } else if (sound->libraryBuffer > 0) {
        const uint32_t source = AudioVoiceSourceOf(voice);
        const auto buffer = static_cast<uint32_t>(sound->libraryBuffer);
        alSourcei(source, AL_BUFFER, sound->libraryBuffer);
        alBufferName(buffer, sound->fileName);
        if (alGetError() != AL_NO_ERROR)
            DebugConsole->Output("Error setting sample buffer\n");
        alSourcei(source, AL_LOOPING, voice->loop ? 1 : 0);
        alSetPlayMask(static_cast<uint32_t>(voice->listenerMask));
        alSourcePlay(source);
        // After the play, which starts a source at frame 0.
        if (sound->startPosition > 0.0f) {
            alSourcef(source, AL_SEC_OFFSET, sound->startPosition);
            Audio_CheckError("set track position offset failed");
        }
        started = true;
    }
    if (started) {
        // The voice becomes active only after a successful start, so a failed one stays free for
        // the next allocation.
        voice->stopRequested = false;
        voice->isOgg = sound->IsOgg();
        voice->active = true;
    } else if (voice->emitter != nullptr) {
        voice->emitter->RemoveVoice(voice);
    }
    return started;
}

void Audio_StopVoice(CAudioVoice* voice, bool immediate)
{
    // A queue's voice is let through even when inactive, so that its source and queued buffers can
    // still be cleared.
    if (Audio_IsAudioOff() || voice == nullptr || (!voice->active && !IsQueue(voice->soundId)))
        return;
    if (!immediate) {
        // A soft stop only mutes the source now and leaves the real stop to Audio_Tick. The very
        // low priority makes the voice the first to be stolen meanwhile. Asking again changes
        // nothing, as the countdown is already running.
        if (voice->stopping == 0) {
            voice->stopping = 1;
            voice->gain = 0.0f;
            voice->priority = -1000000000.0f;
            alSourcef(AudioVoiceSourceOf(voice), AL_GAIN, 0.0f);
        }
        return;
    }
    voice->stopRequested = true;
    // The Ogg layer's update lets the voice go once its channel has stopped.
    if (voice->isOgg) {
        g_OggAudio.StopStream(voice->sourceIndex);
        return;
    }
    // The source must be stopped before the release, because OpenAL refuses to change the buffer
    // of a playing source.
    alSourceStop(AudioVoiceSourceOf(voice));
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error stopping sound %d error code %d\n", voice->soundId, error);
    Audio_ReleaseVoice(voice);
}

void Audio_ReleaseVoice(CAudioVoice* voice)
{
    voice->active = false;
    voice->stopping = 0;
    voice->stopRequested = false;
    if (voice->emitter != nullptr)
        voice->emitter->RemoveVoice(voice);
    // Queued buffers come off first, then buffer 0 detaches whatever is left; OpenAL will not
    // delete a buffer that a source still holds.
    Audio_ReleaseQueuedBuffers(voice, voice->soundId, true);
    alSourcei(AudioVoiceSourceOf(voice), AL_BUFFER, 0);
}

void Audio_StopSound(int32_t id)
{
    if (Audio_IsEngineOff())
        return;
    ForVoices(id, [id](CAudioVoice* voice) {
        // Stopping by sound id skips voices already asked to stop; stopping by voice id asks
        // again.
        if (id >= kAudioVoiceThreshold || !voice->stopRequested)
            Audio_StopVoice(voice, false);
    });
}

void Audio_StopAll(bool immediate)
{
    for (CAudioVoice* voice : s_voices)
        Audio_StopVoice(voice, immediate);
}

void Audio_PauseVoice(CAudioVoice* voice)
{
    if (voice == nullptr || !voice->active || Audio_GetSound(voice->soundId) == nullptr)
        return;
    // The Ogg layer keeps its own state for the channel, so the source must not be paused behind
    // its back.
    if (voice->isOgg) {
        g_OggAudio.PauseStream(voice->sourceIndex);
        return;
    }
    if (SourceState(voice) != AL_PLAYING)
        return;
    alSourcePause(AudioVoiceSourceOf(voice));
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error pausing sound %d error code %d\n", voice->soundId, error);
}

void Audio_ResumeVoice(CAudioVoice* voice)
{
    if (voice == nullptr || !voice->active || Audio_GetSound(voice->soundId) == nullptr)
        return;
    if (voice->isOgg) {
        g_OggAudio.ResumeStream(voice->sourceIndex);
        return;
    }
    // Only a paused source may be played here, since playing one that is already sounding would
    // restart it from the beginning.
    if (SourceState(voice) != AL_PAUSED)
        return;
    alSetPlayMask(static_cast<uint32_t>(voice->listenerMask));
    alSourcePlay(AudioVoiceSourceOf(voice));
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error resuming sound %d error code %d\n", voice->soundId, error);
}

void Audio_PauseSound(int32_t id)
{
    if (!Audio_IsEngineOff())
        ForVoices(id, Audio_PauseVoice);
}

void Audio_ResumeSound(int32_t id)
{
    if (!Audio_IsEngineOff())
        ForVoices(id, Audio_ResumeVoice);
}

void Audio_PauseAll()
{
    if (!Audio_IsEngineOff())
        for (CAudioVoice* voice : s_voices)
            Audio_PauseVoice(voice);
}

void Audio_ResumeAll()
{
    if (!Audio_IsEngineOff())
        for (CAudioVoice* voice : s_voices)
            Audio_ResumeVoice(voice);
}

bool Audio_VoiceIsPlaying(const CAudioVoice* voice)
{
    if (voice == nullptr || !voice->active || Audio_GetSound(voice->soundId) == nullptr)
        return false;
    // An Ogg voice counts as playing as long as it is active, without a look at its source, which
    // may briefly run dry between buffers.
    if (voice->isOgg)
        return true;
    const int32_t state = SourceState(voice);
    // A paused sound still counts as playing; Audio_VoiceIsPaused tells the two apart.
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_VoiceIsPaused(const CAudioVoice* voice)
{
    return voice != nullptr && voice->active && SourceState(voice) == AL_PAUSED;
}

bool Audio_IsPlaying(int32_t id)
{
    if (Audio_IsEngineOff())
        return false;
    bool playing = false;
    ForVoices(id, [&playing](CAudioVoice* voice) {
        // A softly stopped voice already reports as not playing, although its source runs on until
        // the tick stops it.
        playing = playing || (voice->stopping == 0 && Audio_VoiceIsPlaying(voice));
    });
    return playing;
}

bool Audio_IsPaused(int32_t id)
{
    if (Audio_IsEngineOff())
        return false;
    bool paused = false;
    ForVoices(id, [&paused](CAudioVoice* voice) { paused = paused || Audio_VoiceIsPaused(voice); });
    return paused;
}

float Audio_VoiceCombinedGain(const CAudioVoice* voice)
{
    const CAudioSound* sound = Audio_IsAudioOff() ? nullptr : Audio_GetSound(voice->soundId);
    // The three gains multiply: voice 0.5, sound 0.8 and emitter 0.5 give 0.2. A missing sound
    // counts as 1.
    float gain = voice->gain * (sound != nullptr ? sound->gain : 1.0f);
    if (voice->emitter != nullptr)
        gain *= voice->emitter->gain;
    return gain;
}

void Audio_SetGain(int32_t id, float gain, int32_t time)
{
    if (Audio_IsEngineOff())
        return;
    gain = std::max(gain, 0.0f);
    if (id >= kAudioVoiceThreshold) {
        CAudioVoice* voice = Audio_FindVoice(id);
        // With a fade nothing is sent now, because Audio_Tick moves the gain and sends it each
        // time.
        if (voice != nullptr && SetOrFade(voice, voice->gain, gain, time))
            PushVoiceGain(voice);
        return;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr || !SetOrFade(sound, sound->gain, gain, time))
        return;
    for (CAudioVoice* voice : s_voices)
        if (voice->soundId == id)
            PushVoiceGain(voice);
}

float Audio_GetGain(int32_t id)
{
    if (Audio_IsEngineOff())
        return 0.0f;
    if (id >= kAudioVoiceThreshold) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        // This is the voice's own gain, without the factors of its sound and emitter.
        return voice != nullptr ? voice->gain : 0.0f;
    }
    const CAudioSound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->gain : 0.0f;
}

void Audio_SetPitch(int32_t id, float pitch)
{
    if (Audio_IsEngineOff())
        return;
    // The ends are about 1/256 and 256, eight octaves down and up. The lower one also keeps the
    // pitch above zero, as OpenAL requires.
    pitch = std::clamp(pitch, 0.0039f, 256.0f);
    if (id >= kAudioVoiceThreshold) {
        if (CAudioVoice* voice = Audio_FindVoice(id)) {
            voice->pitch = pitch;
            alSourcef(AudioVoiceSourceOf(voice), AL_PITCH, pitch);
        }
        return;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr)
        return;
    sound->pitch = pitch;
    // Voices that are not running are left out, since a start sets the source's pitch from the
    // sound anyway.
    for (CAudioVoice* voice : s_voices)
        if (voice->soundId == id && voice->active && voice->stopping == 0)
            alSourcef(AudioVoiceSourceOf(voice), AL_PITCH,
                      pitch * (voice->emitter != nullptr ? voice->emitter->pitch : 1.0f));
}

float Audio_GetPitch(int32_t id)
{
    if (Audio_IsEngineOff())
        return 1.0f;
    if (id >= kAudioVoiceThreshold) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        return voice != nullptr ? voice->pitch : 1.0f;
    }
    const CAudioSound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->pitch : 1.0f;
}

float Audio_GetTrackPos(int32_t id)
{
    if (Audio_IsEngineOff())
        return 0.0f;
    const bool queue = IsQueue(id);
    // For a plain sound id the answer is where its next play begins, not where any voice is now.
    if (id < kAudioVoiceThreshold && !queue) {
        const CAudioSound* sound = Audio_GetSound(id);
        return sound != nullptr ? sound->startPosition : 0.0f;
    }
    // A queue has no voice id of its own here, so its position is read through the one voice it
    // keeps.
    const CAudioVoice* voice = queue ? Audio_FindVoiceOfSound(id) : Audio_FindVoice(id);
    CAudioSound* sound = voice != nullptr ? Audio_GetSound(voice->soundId) : nullptr;
    if (sound == nullptr)
        return 0.0f;
    if (!voice->isOgg) {
        float seconds = 0.0f;
        alGetSourcef(AudioVoiceSourceOf(voice), AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    if (voice->stopRequested)
        return 0.0f;
    // The rate may be unknown until the stream has been opened, and the sum below divides by it.
    if (sound->sampleRate < 1)
        g_OggAudio.EnsureStreamInfo(sound);
    float offset = 0.0f;
    alGetSourcef(AudioVoiceSourceOf(voice), AL_SAMPLE_OFFSET, &offset);
    Audio_CheckError("Audio_GetTrackPos");
    const SOggChannel* channel = g_OggAudio.FindChannel(voice->sourceIndex, -1);
    if (channel == nullptr || sound->sampleRate < 1)
        return 0.0f;
    int32_t processed = 0;
    alGetSourcei(AudioVoiceSourceOf(voice), AL_BUFFERS_PROCESSED, &processed);
    // Sample frames in one stream buffer, at two bytes a sample for each channel: a buffer of 8000
    // bytes in stereo would hold 2000.
    const double perBuffer = static_cast<double>(kOggHalfSize) / (sound->channels * 2);
    // Buffers and samples are added up as frames, turned into seconds by the sample rate, and the
    // channel's own offset is added in seconds.
    double position =
        (perBuffer * (channel->finishedBuffers + processed) + offset) / sound->sampleRate + channel->offset;
    const double length = sound->length;
    // With a length of 10, a position of 23 becomes 3 for a looping voice and 10 for one that
    // plays once. An unknown length leaves the position as it is.
    if (length > 0.0 && position > length)
        position = voice->loop ? fmod(position, length) : length;
    return static_cast<float>(position);
}

void Audio_SetTrackPos(int32_t id, float seconds)
{
    if (Audio_IsEngineOff())
        return;
    seconds = std::max(seconds, 0.0f);
    // The whole id range between the queues and the streams is refused, whether or not such a
    // queue exists.
    if (id >= kAudioQueueBase && id < kAudioStreamBase) {
        DebugConsole->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (id < kAudioVoiceThreshold) {
        CAudioSound* sound = Audio_GetSound(id);
        // Sets the start of later plays only; running voices do not move. An unknown length comes
        // back as -1, which no position is below, so nothing is stored then.
        if (sound != nullptr && seconds < Audio_GetSoundLength(id))
            sound->startPosition = seconds;
        return;
    }
    CAudioVoice* voice = Audio_FindVoice(id);
    if (voice != nullptr && voice->isOgg) {
        g_OggAudio.SeekStream(voice->sourceIndex, seconds);
        return;
    }
    // An offset is given only to a source that is playing or paused, as a finished one would keep
    // it for nothing.
    if (voice != nullptr && Audio_VoiceIsPlaying(voice)) {
        alSourcef(AudioVoiceSourceOf(voice), AL_SEC_OFFSET, seconds);
        Audio_CheckError("Set track position failed");
    }
}

float Audio_GetSoundLength(int32_t id)
{
    if (Audio_IsEngineOff())
        return -1.0f;
    if (id >= kAudioVoiceThreshold) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        id = voice != nullptr ? voice->soundId : -1;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr)
        return -1.0f;
    // A negative length means not worked out yet. The result is stored in the sound, so the work
    // is done once.
    if (sound->length < 0.0f && sound->IsOgg())
        g_OggAudio.EnsureStreamInfo(sound);
    if (sound->length < 0.0f && sound->libraryBuffer > 0) {
        const auto buffer = static_cast<uint32_t>(sound->libraryBuffer);
        int32_t size = 0, bits = 0, channels = 0, frequency = 0;
        alGetBufferi(buffer, AL_SIZE, &size);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        // Fewer than 8 bits would make bits / 8 zero, and the division below needs all three
        // values above zero.
        if (alGetError() != AL_NO_ERROR || channels <= 0 || bits < 8 || frequency <= 0)
            return -1.0f;
        // Bytes to frames: 176400 bytes in 2 channels of 16 bits are 44100 frames, which at 44100
        // Hz last one second.
        const uint32_t frames =
            static_cast<uint32_t>(size) / static_cast<uint32_t>(channels) / static_cast<uint32_t>(bits / 8);
        sound->length = static_cast<float>(frames) / static_cast<float>(frequency);
    }
    return sound->length;
}

void Audio_VoiceSetListenerMask(int32_t voiceId, int32_t mask)
{
    if (Audio_IsEngineOff())
        return;
    if (CAudioVoice* voice = Audio_FindVoice(voiceId)) {
        // Kept in the voice as well as sent to the source, because a resume sets the play mask
        // from the voice again.
        voice->listenerMask = mask;
        alSourceListenerMask(AudioVoiceSourceOf(voice), static_cast<uint32_t>(mask));
    }
}

int32_t Audio_VoiceGetListenerMask(int32_t voiceId)
{
    const CAudioVoice* voice = Audio_IsEngineOff() ? nullptr : Audio_FindVoice(voiceId);
    return voice != nullptr ? voice->listenerMask : 1;
}

void Audio_Tick()
{
    if (!Audio_IsEngineActive() || Audio_IsAudioOff())
        return;
    const int64_t now = Timing_Time();
    int64_t unset = 0;
    // Stores the time only while the value is still 0, so later ticks leave it alone.
    LastMixTime.compare_exchange_strong(unset, now);
    PlayTimestamp = now;
    CAudioGroupManager::Update();
    Audio_PushListener();
    Audio_CheckError("Audio_Tick Start");
    g_OggAudio.Update();

    Audio_UpdateRecorders();
    // Sounds of all three tables fade before the voices are visited, so each voice's combined gain
    // uses this tick's values.
    for (int32_t i = 0; i < Audio_GetSoundCount(); ++i)
        if (CAudioSound* sound = Audio_GetSound(i))
            StepFade(sound, sound->gain, now);
    for (int32_t i = 0; i < Audio_BufferSoundCount(); ++i)
        if (CAudioSound* sound = Audio_BufferSoundAt(i))
            StepFade(sound, sound->gain, now);
    for (int32_t i = 0; i < Audio_PlayQueueCount(); ++i)
        if (CAudioSound* sound = Audio_PlayQueueAt(i))
            StepFade(sound, sound->gain, now);

    // The count is fixed up front and the table is read by index, so a voice added during the pass
    // would wait for the next tick and could not upset the loop.
    const size_t count = s_voices.size();
    for (size_t i = 0; i < count; ++i) {
        CAudioVoice* voice = s_voices[i];
        if (!voice->active)
            continue;
        if (voice->stopping > 0) {
            // A soft stop sets 1; the first tick makes it 2, and the second makes it 3 and stops
            // the voice for good. An Ogg voice is not released by that call, so if it is still
            // active a tick later the count reaches 4 and goes back to 0, which lets
            // Audio_AllocateVoice reuse it.
            ++voice->stopping;
            if (voice->stopping == 3)
                Audio_StopVoice(voice, true);
            else if (voice->stopping > 3)
                voice->stopping = 0;
            continue;
        }
        StepFade(voice, voice->gain, now);
        // Sent on every tick, so changes in the gain of the sound or the emitter reach the source
        // even when the voice itself has no fade.
        alSourcef(AudioVoiceSourceOf(voice), AL_GAIN, Audio_VoiceCombinedGain(voice));
    }
    Audio_UpdateEmitters();
    Audio_UpdatePlayQueues();
    Audio_CheckError("Audio_Tick End");
}
