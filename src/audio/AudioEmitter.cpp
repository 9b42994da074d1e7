// Emitters, the listener and the falloff model (see AudioEmitter.h).
#include "audio/AudioEmitter.h"

#include <algorithm>

#include "audio/Audio.h"
#include "audio/AudioVoice.h"
#include "audio/NBOpenAL.h"
#include "console/Console.h"
#include "ds/DsMap.h"

namespace {

// Owns the emitters, indexed by the number scripts hold. A freed emitter keeps its record with
// active false until it is reused; null slots are room from growing the table.
std::vector<CAudioEmitter*> s_emitters;
// The engine's own copy of the listener. The position, velocity and orientation setters change
// only this copy, which reaches the library through Audio_PushListener; the gain is sent at once.
AudioListener s_listener{};
bool s_hasListener = false;
int32_t s_defaultListenerMask = 1;
// The model's number as it was set, even an unknown one; it is checked again when read.
int32_t s_falloffModel = 0;

// Indexed by the falloff model's number: 0 turns the distance model off, and 4 is the clamped
// linear one.
constexpr int32_t kDistanceModels[] = {0,
                                       AL_INVERSE_DISTANCE,
                                       AL_INVERSE_DISTANCE_CLAMPED,
                                       AL_LINEAR_DISTANCE,
                                       AL_LINEAR_DISTANCE_CLAMPED,
                                       AL_EXPONENT_DISTANCE,
                                       AL_EXPONENT_DISTANCE_CLAMPED};

bool EngineOn()
{
    return !Audio_IsAudioOff() && Audio_IsEngineActive();
}

// The emitter of an index while the engine runs, else null.
CAudioEmitter* Emitter(int32_t index)
{
    // The accessors below go through here, so with the engine off their setters do nothing and
    // their getters give defaults. An emitter that is no longer active is still returned.
    return EngineOn() ? Audio_GetEmitter(index) : nullptr;
}

void Copy3(float out[3], float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

}  // namespace

void CAudioEmitter::Reset()
{
    *this = CAudioEmitter();
    // Set after the whole-object assignment, which would overwrite it.
    listenerMask = s_defaultListenerMask;
}

// The voice takes a copy of the emitter's mask now; later changes to the emitter's mask do not
// reach it.
void CAudioEmitter::AddVoice(CAudioVoice* voice)
{
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    for (CAudioVoice*& slot : voices) {
        // A slot whose voice is no longer active is reused as well as an empty one, so the list
        // grows only when all its voices are active.
        if (slot == nullptr || !slot->active) {
            slot = voice;
            return;
        }
    }
    voices.push_back(voice);
}

// Empties the slot instead of erasing it, so the list keeps its size and a loop over it stays
// valid. Readers of the list must therefore expect null entries.
void CAudioEmitter::RemoveVoice(CAudioVoice* voice)
{
    for (CAudioVoice*& slot : voices)
        if (slot == voice)
            slot = nullptr;
    voice->emitter = nullptr;
}

int32_t Audio_CreateEmitter()
{
    if (!Audio_IsEngineActive())
        return -1;
    // The table's size stands for "no free slot found".
    size_t taken = s_emitters.size();
    for (size_t i = 0; i < s_emitters.size(); ++i) {
        // Slots added by growth get their record only when first reached. With emitters 0 to 2 in
        // use in a table of 8, slot 3 is null, is filled here and is taken.
        if (s_emitters[i] == nullptr)
            s_emitters[i] = new CAudioEmitter();
        if (!s_emitters[i]->active) {
            taken = i;
            break;
        }
    }
    if (taken == s_emitters.size()) {
        s_emitters.resize(s_emitters.size() + 8, nullptr);
        s_emitters[taken] = new CAudioEmitter();
    }
    // A reused record still has the settings of its former emitter; this clears them.
    s_emitters[taken]->Reset();
    s_emitters[taken]->active = true;
    return static_cast<int32_t>(taken);
}

CAudioEmitter* Audio_GetEmitter(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_emitters.size()))
        return nullptr;
    return s_emitters[static_cast<size_t>(index)];
}

bool Audio_EmitterExists(int32_t index)
{
    const CAudioEmitter* emitter = Audio_IsAudioOff() ? nullptr : Audio_GetEmitter(index);
    return emitter != nullptr && emitter->active;
}

// Voices already stopping are left to finish. The record stays in the table, marked inactive, so
// that Audio_CreateEmitter can hand out the same index again.
void Audio_FreeEmitter(int32_t index)
{
    CAudioEmitter* emitter = Emitter(index);
    if (emitter == nullptr)
        return;
    for (CAudioVoice* voice : emitter->voices)
        if (voice != nullptr && voice->active && voice->stopping == 0)
            Audio_StopSound(voice->voiceId);
    emitter->active = false;
}

// Only stored here. The sources of the emitter's voices get the position and velocity in the next
// Audio_UpdateEmitters.
void Audio_EmitterSetPosition(int32_t index, float x, float y, float z)
{
    if (CAudioEmitter* emitter = Emitter(index))
        Copy3(emitter->position, x, y, z);
}

void Audio_EmitterSetVelocity(int32_t index, float x, float y, float z)
{
    if (CAudioEmitter* emitter = Emitter(index))
        Copy3(emitter->velocity, x, y, z);
}

void Audio_EmitterGetPosition(int32_t index, float out[3])
{
    const CAudioEmitter* emitter = Emitter(index);
    // Zeros first, so the caller has defined values when there is no such emitter.
    Copy3(out, 0.0f, 0.0f, 0.0f);
    if (emitter != nullptr)
        std::copy(emitter->position, emitter->position + 3, out);
}

void Audio_EmitterGetVelocity(int32_t index, float out[3])
{
    const CAudioEmitter* emitter = Emitter(index);
    Copy3(out, 0.0f, 0.0f, 0.0f);
    if (emitter != nullptr)
        std::copy(emitter->velocity, emitter->velocity + 3, out);
}

void Audio_EmitterSetGain(int32_t index, float gain)
{
    CAudioEmitter* emitter = Emitter(index);
    // A negative gain is ignored and the old one stays; NaN fails the comparison too.
    if (emitter != nullptr && gain >= 0.0f)
        emitter->gain = gain;
}

void Audio_EmitterSetPitch(int32_t index, float pitch)
{
    CAudioEmitter* emitter = Emitter(index);
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (emitter == nullptr || !(pitch >= 0.0f))
        return;
    emitter->pitch = pitch;
    for (CAudioVoice* voice : emitter->voices) {
        if (voice == nullptr || !voice->active || voice->stopping != 0)
            continue;
        // The source's pitch is the product of both: a sound at 1.5 on an emitter at 2 plays at 3.
        // A voice whose sound no longer exists is skipped.
        if (const CAudioSound* sound = Audio_GetSound(voice->soundId))
            alSourcef(Audio_SourceId(voice->sourceIndex), AL_PITCH, sound->pitch * pitch);
    }
}

float Audio_EmitterGetGain(int32_t index)
{
    const CAudioEmitter* emitter = Emitter(index);
    return emitter != nullptr ? emitter->gain : 0.0f;
}

float Audio_EmitterGetPitch(int32_t index)
{
    const CAudioEmitter* emitter = Emitter(index);
    return emitter != nullptr ? emitter->pitch : 1.0f;
}

void Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor)
{
    CAudioEmitter* emitter = Emitter(index);
    if (emitter == nullptr)
        return;
    emitter->falloffReference = reference;
    emitter->falloffMaximum = maximum;
    emitter->falloffFactor = factor;
    // Unlike position and velocity, the falloff is not sent by Audio_UpdateEmitters, so playing
    // voices get it here.
    for (CAudioVoice* voice : emitter->voices) {
        if (!Audio_VoiceIsPlaying(voice))
            continue;
        const uint32_t source = Audio_SourceId(voice->sourceIndex);
        alSourcef(source, AL_MAX_DISTANCE, maximum);
        alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        alSourcef(source, AL_ROLLOFF_FACTOR, factor);
        if (alGetError() != AL_NO_ERROR)
            DebugConsole->Output("Error updating emitter\n");
    }
}

void Audio_EmitterSetListenerMask(int32_t index, int32_t mask)
{
    if (CAudioEmitter* emitter = Emitter(index))
        emitter->listenerMask = mask;
}

int32_t Audio_EmitterGetListenerMask(int32_t index)
{
    const CAudioEmitter* emitter = Emitter(index);
    return emitter != nullptr ? emitter->listenerMask : 1;
}

// Counts records, including those of freed emitters: after three creations and one free it still
// gives 3, while the table's size is 8.
int32_t Audio_CountEmitters()
{
    return static_cast<int32_t>(
        std::count_if(s_emitters.begin(), s_emitters.end(), [](const CAudioEmitter* e) { return e != nullptr; }));
}

int32_t Audio_EmitterTableSize()
{
    return static_cast<int32_t>(s_emitters.size());
}

void Audio_DeleteEmitters()
{
    // Voices point back at their emitters, so these pointers are cleared before the emitters are
    // deleted.
    Audio_ClearEmitterVoices();
    for (CAudioEmitter* emitter : s_emitters)
        delete emitter;
    s_emitters.clear();
}

// Cuts the link on both sides; the emitters and their settings stay usable.
void Audio_ClearEmitterVoices()
{
    for (CAudioEmitter* emitter : s_emitters) {
        if (emitter == nullptr)
            continue;
        for (CAudioVoice* voice : emitter->voices)
            if (voice != nullptr)
                voice->emitter = nullptr;
        emitter->voices.clear();
    }
}

void Audio_UpdateEmitters()
{
    for (CAudioEmitter* emitter : s_emitters) {
        if (emitter == nullptr || !emitter->active)
            continue;
        // Taken by reference so that a finished voice's entry can be emptied in place.
        for (CAudioVoice*& slot : emitter->voices) {
            CAudioVoice* voice = slot;
            if (voice == nullptr)
                continue;
            if (Audio_VoiceIsPlaying(voice)) {
                const uint32_t source = Audio_SourceId(voice->sourceIndex);
                alSource3f(source, AL_POSITION, emitter->position[0], emitter->position[1], emitter->position[2]);
                alSource3f(source, AL_VELOCITY, emitter->velocity[0], emitter->velocity[1], emitter->velocity[2]);
                if (alGetError() != AL_NO_ERROR)
                    DebugConsole->Output("Error updating emitter\n");
                continue;
            }
            // Finished: the voice is free at once.
            voice->active = false;
            voice->stopping = 0;
            voice->stopRequested = false;
            // The link is cut on both sides, so that when the voice is used again this emitter
            // does not move its source.
            voice->emitter = nullptr;
            slot = nullptr;
        }
    }
}

void Audio_ResetListener()
{
    s_listener = AudioListener{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f};
    // Until this has run, Audio_GetListenerData answers -1.
    s_hasListener = true;
}

const AudioListener& Audio_Listener()
{
    return s_listener;
}

// The error is read after each call, so the message names the setting that failed.
void Audio_PushListener()
{
    alListener3f(AL_POSITION, s_listener.position[0], s_listener.position[1], s_listener.position[2]);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error setting listener position %d\n", error);
    alListener3f(AL_VELOCITY, s_listener.velocity[0], s_listener.velocity[1], s_listener.velocity[2]);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error setting listener velocity %d\n", error);
    // OpenAL takes the orientation as six numbers in one array, the look-at vector first and then
    // the up vector.
    const float orientation[6] = {s_listener.lookAt[0], s_listener.lookAt[1], s_listener.lookAt[2],
                                  s_listener.up[0],     s_listener.up[1],     s_listener.up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        DebugConsole->Output("Error setting listener orientation %d\n", error);
}

int32_t Audio_GetListenerCount()
{
    return 1;
}

int32_t Audio_GetListenerInfo(int32_t index)
{
    if (index != 0)
        return -1;
    return DsMap_CreateWithEntries(3, "name", 0.0, "default", "mask", 1.0, nullptr, "index", 0.0, nullptr);
}

int32_t Audio_GetListenerData(int32_t index)
{
    if (index != 0 || !s_hasListener)
        return -1;
    const AudioListener& l = s_listener;
    // The leading 12 is the number of key, number and string groups that follow and must change
    // with them.
    return DsMap_CreateWithEntries(12, "x", double(l.position[0]), nullptr, "y", double(l.position[1]), nullptr, "z",
                                   double(l.position[2]), nullptr, "vx", double(l.velocity[0]), nullptr, "vy",
                                   double(l.velocity[1]), nullptr, "vz", double(l.velocity[2]), nullptr, "lookat_x",
                                   double(l.lookAt[0]), nullptr, "lookat_y", double(l.lookAt[1]), nullptr, "lookat_z",
                                   double(l.lookAt[2]), nullptr, "up_x", double(l.up[0]), nullptr, "up_y",
                                   double(l.up[1]), nullptr, "up_z", double(l.up[2]), nullptr);
}

void Audio_ListenerSetPosition(int32_t index, float x, float y, float z)
{
    if (index == 0)
        Copy3(s_listener.position, x, y, z);
}

void Audio_ListenerSetVelocity(int32_t index, float x, float y, float z)
{
    if (index == 0)
        Copy3(s_listener.velocity, x, y, z);
}

void Audio_ListenerSetOrientation(int32_t index, float lookX, float lookY, float lookZ, float upX, float upY, float upZ)
{
    if (index != 0)
        return;
    Copy3(s_listener.lookAt, lookX, lookY, lookZ);
    Copy3(s_listener.up, upX, upY, upZ);
}

void Audio_SetMasterGain(int32_t index, float gain)
{
    if (!EngineOn() || index != 0)
        return;
    // A negative gain becomes 0, which is silence.
    s_listener.gain = std::max(gain, 0.0f);
    alListenerf(AL_GAIN, s_listener.gain);
}

float Audio_GetMasterGain(int32_t index)
{
    return index == 0 ? s_listener.gain : 0.0f;
}

// Applies to emitters created afterwards, which copy it in Reset; existing ones keep their mask.
void Audio_SetListenerMask(int32_t mask)
{
    s_defaultListenerMask = mask;
}

int32_t Audio_GetListenerMask()
{
    return s_defaultListenerMask;
}

void Audio_SetFalloffModel(int32_t model)
{
    if (Audio_IsAudioOff())
        return;
    // Stored before the check, so an unknown model is remembered while the library keeps the one
    // it had; Audio_GetFalloffModel then answers -1.
    s_falloffModel = model;
    if (model >= 0 && model <= 6)
        alDistanceModel(kDistanceModels[model]);
    else
        DebugConsole->Output("Attempting to set audio falloff to unknown model\n");
}

int32_t Audio_GetFalloffModel()
{
    // Gives the library's constant and not the number that was set: after setting 3 it returns
    // AL_LINEAR_DISTANCE.
    if (s_falloffModel >= 0 && s_falloffModel <= 6)
        return kDistanceModels[s_falloffModel];
    DebugConsole->Output("Audio falloff is an unknown model\n");
    return -1;
}
