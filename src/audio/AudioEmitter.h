// Emitters (points in space that voices play on and follow), the one
// listener, the default listener mask and the falloff model. Setters store;
// Audio_Tick pushes positions, velocities and the listener to the library
// every frame.
//
// The emitter table grows 8 slots at a time; a freed emitter is reused by
// the next create. Emitters are never deleted while the engine runs.
#pragma once

#include <cstdint>
#include <vector>

class CAudioVoice;

class CAudioEmitter {
public:
    // Every field to its start value, with an empty voice list.
    void Reset();
    // Puts the voice in the first free slot of the list (null, or an
    // inactive voice), taking the emitter's listener mask.
    void AddVoice(CAudioVoice* voice);
    void RemoveVoice(CAudioVoice* voice);

    float position[3] = {};
    float velocity[3] = {};
    bool active = false;
    float falloffReference = 100.0f;
    float falloffMaximum = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    std::vector<CAudioVoice*> voices;
};

struct AudioListener {
    float position[3];
    float velocity[3];
    float lookAt[3];
    float up[3];
    float gain;
};

int32_t Audio_CreateEmitter();
bool Audio_EmitterExists(int32_t index);
// The emitter of a slot that holds one, else null.
CAudioEmitter* Audio_GetEmitter(int32_t index);
void Audio_FreeEmitter(int32_t index);
void Audio_EmitterSetPosition(int32_t index, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t index, float x, float y, float z);
// Zeros when off or invalid.
void Audio_EmitterGetPosition(int32_t index, float out[3]);
void Audio_EmitterGetVelocity(int32_t index, float out[3]);
void Audio_EmitterSetGain(int32_t index, float gain);
void Audio_EmitterSetPitch(int32_t index, float pitch);
float Audio_EmitterGetGain(int32_t index);
float Audio_EmitterGetPitch(int32_t index);
void Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor);
void Audio_EmitterSetListenerMask(int32_t index, int32_t mask);
int32_t Audio_EmitterGetListenerMask(int32_t index);
int32_t Audio_CountEmitters();
// Number of slots in the emitter table.
int32_t Audio_EmitterTableSize();
// Deletes every emitter (at the end of the program).
void Audio_DeleteEmitters();
// Empties every emitter's voice list (the emitters stay).
void Audio_ClearEmitterVoices();
// Pushes emitters' positions to their playing voices and frees the voices
// that no longer play (Audio_Tick).
void Audio_UpdateEmitters();

// The listener: reset by Audio_Init, pushed to the library by Audio_Tick.
void Audio_ResetListener();
const AudioListener& Audio_Listener();
void Audio_PushListener();
int32_t Audio_GetListenerCount();
// New maps of the listener: {"name", "mask", "index"}, and its position,
// velocity, look-at and up vectors ("x" ... "up_z"); -1 for any index but 0
// (or before the engine made its listener).
int32_t Audio_GetListenerInfo(int32_t index);
int32_t Audio_GetListenerData(int32_t index);
void Audio_ListenerSetPosition(int32_t index, float x, float y, float z);
void Audio_ListenerSetVelocity(int32_t index, float x, float y, float z);
void Audio_ListenerSetOrientation(int32_t index, float lookX, float lookY, float lookZ, float upX, float upY,
                                  float upZ);
void Audio_SetMasterGain(int32_t index, float gain);
float Audio_GetMasterGain(int32_t index);
void Audio_SetListenerMask(int32_t mask);
int32_t Audio_GetListenerMask();

void Audio_SetFalloffModel(int32_t model);
// The library distance model of the stored model; -1 (with a line) when
// unknown.
int32_t Audio_GetFalloffModel();
