// Voices: one playing instance of a sound each, driving the source of the
// pool with its slot number. A voice is chosen for a new sound by reuse of
// a free or finished one, a new record while the table is below the voice
// limit, or stealing the lowest priority below the asked one. Gains fade on
// the clock taken at each Audio_Tick; a soft stop silences a voice at once
// and stops its source on the second tick after.
//
// Voice records are never freed while the engine runs; only a new channel
// count and the shutdown delete them all.
#pragma once

#include <cstdint>

class CAudioEmitter;
class CAudioSound;

class CAudioVoice {
public:
    bool loop = false;
    bool active = false;
    // 0, or the soft-stop counter 1 to 3.
    int32_t stopping = 0;
    bool isOgg = false;
    bool stopRequested = false;
    int32_t sourceIndex = -1;
    int32_t voiceId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    // The voice's own gain factor.
    float gain = 1.0f;
    int32_t listenerMask = 1;
    float fadeStartGain = 0.0f;
    float fadeTargetGain = 0.0f;
    int64_t fadeStartTime = 0;
    int64_t fadeEndTime = 0;
    CAudioEmitter* emitter = nullptr;
};

// The voice limit: the source count once the pool exists (127 before).
int32_t Audio_VoiceLimit();
void Audio_SetVoiceLimit(int32_t limit);
int32_t Audio_VoiceCount();
CAudioVoice* Audio_GetVoice(int32_t index);
// Deletes every voice record.
void Audio_DeleteVoices();

// The first active, not stopping voice of that id.
CAudioVoice* Audio_FindVoice(int32_t voiceId);
// The first not stopping voice that plays that sound id.
CAudioVoice* Audio_FindVoiceOfSound(int32_t soundId);
CAudioVoice* Audio_AllocateVoice(int32_t soundId, float priority);
// A source that plays at the listener, with the gain and pitch.
void Audio_PlaceAtListener(uint32_t source, float gain, float pitch);
// Gives a chosen voice the next voice id and the sound, priority and loop,
// with its own gain 1 and no fade.
void Audio_PrepareVoice(CAudioVoice* voice, int32_t soundId, float priority, bool loop);

// The play operations: a voice id, or -1 / 0 on failure.
int32_t Audio_PlaySimple(int32_t soundId, float priority, int32_t loop);
int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float falloffReference, float falloffMaximum,
                          float falloffFactor, int32_t loop, float priority);
int32_t Audio_PlaySound(int32_t emitterIndex, int32_t soundId, int32_t loop, float priority);
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice);

void Audio_StopVoice(CAudioVoice* voice, bool immediate);
void Audio_ReleaseVoice(CAudioVoice* voice);
// A voice id stops that voice, a sound id every voice of the sound; softly.
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool immediate);
void Audio_PauseVoice(CAudioVoice* voice);
void Audio_ResumeVoice(CAudioVoice* voice);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();

bool Audio_VoiceIsPlaying(const CAudioVoice* voice);
bool Audio_VoiceIsPaused(const CAudioVoice* voice);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);

// Gain of a sound or voice, faded over time milliseconds (0: at once).
void Audio_SetGain(int32_t id, float gain, int32_t time);
float Audio_GetGain(int32_t id);
void Audio_SetPitch(int32_t id, float pitch);
float Audio_GetPitch(int32_t id);
float Audio_GetTrackPos(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
float Audio_GetSoundLength(int32_t id);
void Audio_VoiceSetListenerMask(int32_t voiceId, int32_t mask);
int32_t Audio_VoiceGetListenerMask(int32_t voiceId);
// The combined gain of a voice: its own x its sound's x its emitter's.
float Audio_VoiceCombinedGain(const CAudioVoice* voice);

// The engine's per-frame update (once per frame, before the step).
void Audio_Tick();
