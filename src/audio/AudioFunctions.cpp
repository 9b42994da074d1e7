// The audio built-ins (see AudioFunctions.h).
#include "audio/AudioFunctions.h"

#include "audio/Audio.h"
#include "audio/AudioBufferSound.h"
#include "audio/AudioEmitter.h"
#include "audio/AudioGroup.h"
#include "audio/AudioRecorder.h"
#include "audio/AudioServices.h"
#include "audio/AudioStream.h"
#include "audio/AudioVoice.h"
#include "audio/CDAudio.h"
#include "audio/SoundPlayFunctions.h"
#include "console/Console.h"
#include "ds/DsMap.h"
#include "vm/BuiltinApi.h"
#include "vm/ScriptValue.h"

namespace {

// Rows whose result stays untouched: false when audio is off or the caller
// passed fewer arguments than the row reads.
bool Ready(int argCount, int reads)
{
    // The count test guards the reads of args in the handlers: one that reads args[0] to args[2]
    // asks for 3, so a call with 2 arguments does nothing, while surplus arguments are ignored.
    // With reads at 0 only the audio-off test matters. When adding a read to a handler, raise its
    // number here too.
    return !Audio_IsAudioOff() && argCount >= reads;
}

// Rows with a result: the same test, then the result becomes a number.
bool Begin(ScriptValue* result, int argCount, int reads)
{
    // The test runs before the result is written, so a failed call leaves in the result whatever
    // the caller put there, not 0.
    if (!Ready(argCount, reads))
        return false;
    // This zero is the final answer of handlers that store nothing afterwards, such as the sync
    // group commands. It is written before the handler reads its arguments, so result must not be
    // one of the args: the zero would overwrite it.
    Result_SetReal(result, 0.0);
    return true;
}

// Prints on each call, not just the first, so a script that calls a deprecated function every
// frame writes a line every frame.
void Deprecated(const char* name)
{
    // The name goes in through %s rather than as the format itself, so a percent sign in a name
    // would print as it stands.
    DebugConsole->Output("%s :: deprecated function\n", name);
}

// ---- Listener and emitters

void F_AudioListenerPosition(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Index 0 is the one listener. This form takes no listener index from the script, so x, y and
    // z are arguments 0 to 2; audio_listener_set_position takes the index first and shifts them by
    // one.
    if (Ready(argCount, 3))
        Audio_ListenerSetPosition(0, GetArgRealAsFloat(args, 0), GetArgRealAsFloat(args, 1),
                                  GetArgRealAsFloat(args, 2));
}

// Same shape as the position call: listener 0 is fixed and the three components start at argument
// 0.
void F_AudioListenerVelocity(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 3))
        Audio_ListenerSetVelocity(0, GetArgRealAsFloat(args, 0), GetArgRealAsFloat(args, 1),
                                  GetArgRealAsFloat(args, 2));
}

void F_AudioListenerOrientation(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Six floats in the order the setter wants them: arguments 0 to 2 are the look-at vector and 3
    // to 5 the up vector. Swapping the two halves would still compile, as all six are plain
    // floats.
    if (Ready(argCount, 6))
        Audio_ListenerSetOrientation(0, GetArgRealAsFloat(args, 0), GetArgRealAsFloat(args, 1),
                                     GetArgRealAsFloat(args, 2), GetArgRealAsFloat(args, 3), GetArgRealAsFloat(args, 4),
                                     GetArgRealAsFloat(args, 5));
}

// The emitter index is argument 0, so the coordinates are arguments 1 to 3 and four are needed in
// all. The index is passed on unchecked; Audio_EmitterSetPosition has to deal with one that names
// no emitter.
void F_AudioEmitterPosition(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 4))
        Audio_EmitterSetPosition(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1), GetArgRealAsFloat(args, 2),
                                 GetArgRealAsFloat(args, 3));
}

void F_AudioEmitterVelocity(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The velocity is stored as given and is not worked out from changes in position, so a script
    // that moves an emitter has to set both.
    if (Ready(argCount, 4))
        Audio_EmitterSetVelocity(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1), GetArgRealAsFloat(args, 2),
                                 GetArgRealAsFloat(args, 3));
}

// Tells whether the engine is active, but just while audio is on: with audio off, Begin fails and
// the result is left alone instead of becoming 0.
void F_AudioSystem(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (Begin(result, argCount, 0))
        Result_SetReal(result, Audio_IsEngineActive() ? 1.0 : 0.0);
}

// The result is the slot index of the emitter, which scripts pass back as argument 0 of the other
// emitter functions. An int32_t fits a double exactly, so the index survives the trip through a
// script number.
void F_AudioEmitterCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (Begin(result, argCount, 0))
        Result_SetReal(result, Audio_CreateEmitter());
}

// Since the next create reuses a freed slot, a script that keeps the old index may later reach a
// different emitter through it. The index should be dropped after this call.
void F_AudioEmitterFree(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 1))
        Audio_FreeEmitter(GetArgInt32(args, 0));
}

// ---- Playing

void F_AudioPlaySound(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The real number is the second argument here, but the last one in audio_play_sound_on and
    // audio_play_sound_at. Mixing up the orders compiles without error, because the numeric types
    // convert silently.
    if (Begin(result, argCount, 3))
        Result_SetReal(result,
                       Audio_PlaySimple(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1), GetArgInt32(args, 2)));
}

// Takes three whole numbers and then a real one, and hands them to Audio_PlaySound in the same
// order as the script gave them. The number that call returns becomes the result.
void F_AudioPlaySoundOn(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 4))
        Result_SetReal(result, Audio_PlaySound(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2),
                                               GetArgRealAsFloat(args, 3)));
}

// Nine arguments, indices 0 to 8: a whole number, six reals, a whole number and a last real. A
// call with 8 fails the count test and starts nothing, so no argument has a default.
void F_AudioPlaySoundAt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 9))
        Result_SetReal(result, Audio_PlaySoundAt(
                                   GetArgInt32(args, 0), GetArgRealAsFloat(args, 1), GetArgRealAsFloat(args, 2),
                                   GetArgRealAsFloat(args, 3), GetArgRealAsFloat(args, 4), GetArgRealAsFloat(args, 5),
                                   GetArgRealAsFloat(args, 6), GetArgInt32(args, 7), GetArgRealAsFloat(args, 8)));
}

// The model number is not range-checked here. One that is unknown shows up later, when
// Audio_GetFalloffModel translates the stored model and gives -1.
void F_AudioFalloffSetModel(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 1))
        Audio_SetFalloffModel(GetArgInt32(args, 0));
}

// Stop, pause and resume share one pattern: a single whole number is passed on and no result is
// written, so a script gets no sign from them whether the number matched anything.
void F_AudioStopSound(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 1))
        Audio_StopSound(GetArgInt32(args, 0));
}

void F_AudioPauseSound(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 1))
        Audio_PauseSound(GetArgInt32(args, 0));
}

void F_AudioResumeSound(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 1))
        Audio_ResumeSound(GetArgInt32(args, 0));
}

void F_AudioPauseAll(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // Asking for 0 arguments makes this a plain audio-off test; whatever the script passes is
    // ignored.
    if (Ready(argCount, 0))
        Audio_PauseAll();
}

void F_AudioResumeAll(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (Ready(argCount, 0))
        Audio_ResumeAll();
}

// The three queries from here on turn a bool into 1.0 or 0.0. With audio off they leave the result
// untouched, so that case differs from a plain "no".
void F_AudioIsPlaying(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_IsPlaying(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioIsPaused(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_IsPaused(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_Exists(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

// Answers 1 without asking whether audio is off or the engine runs, so it says nothing about the
// present state; audio_system reports the engine.
void F_AudioSystemIsAvailable(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, 1.0);
}

// Gives the same answer as audio_exists but skips the audio-off test, so it still asks
// Audio_Exists and sets a result while audio is off. With no argument the result stays untouched.
void F_AudioSoundIsPlayable(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Audio_Exists(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

// The short form for listener 0, with the gain as argument 0. audio_set_master_gain takes a
// listener index first and the gain second; both end in Audio_SetMasterGain.
void F_AudioMasterGain(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 1))
        Audio_SetMasterGain(0, GetArgRealAsFloat(args, 0));
}

// Tells whether a slot holds an emitter now, not whether it is the one the script once created:
// after a free and a new create the same index answers 1 again.
void F_AudioEmitterExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_EmitterExists(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioGetType(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The type comes back as a plain number, and the 0 that Begin wrote is replaced by whatever
    // Audio_GetType returns.
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_GetType(GetArgInt32(args, 0)));
}

// Needs both the emitter index and the value, so a call with just an index changes nothing rather
// than setting a gain of 0.
void F_AudioEmitterGain(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 2))
        Audio_EmitterSetGain(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1));
}

void F_AudioEmitterPitch(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 2))
        Audio_EmitterSetPitch(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1));
}

// The three reals follow the emitter index in the order reference, maximum, factor. They are set
// together; there is no form that changes one alone, so a script has to repeat the values it wants
// to keep.
void F_AudioEmitterFalloff(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 4))
        Audio_EmitterSetFalloff(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1), GetArgRealAsFloat(args, 2),
                                GetArgRealAsFloat(args, 3));
}

// The count is passed on as given, with no limit applied here; a zero or negative number reaches
// Audio_SetChannelCount unchanged.
void F_AudioChannelNum(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 1))
        Audio_SetChannelCount(GetArgInt32(args, 0));
}

// ---- The deprecated music family: a console line each, nothing more

void F_AudioPlayMusic(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // Asks for no arguments although the row lists two, so the console line appears however many
    // the script passes. With audio off even the line is left out.
    if (Ready(argCount, 0))
        Deprecated("audio_play_music");
}

void F_AudioStopMusic(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (Ready(argCount, 0))
        Deprecated("audio_stop_music");
}

void F_AudioPauseMusic(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (Ready(argCount, 0))
        Deprecated("audio_pause_music");
}

void F_AudioResumeMusic(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (Ready(argCount, 0))
        Deprecated("audio_resume_music");
}

// Unlike the rest of the family this one has a result: Begin sets it to 0 and nothing changes it,
// so with audio on the answer is "not playing" whatever goes on.
void F_AudioMusicIsPlaying(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (Begin(result, argCount, 0))
        Deprecated("audio_music_is_playing");
}

void F_AudioMusicGain(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (Ready(argCount, 0))
        Deprecated("audio_music_gain");
}

// ---- Gains, pitch, lengths and positions

void F_AudioSoundGain(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 3))
        Audio_SetGain(GetArgInt32(args, 0), GetArgFloat(args, 1), GetArgInt32(args, 2));
}

void F_AudioSoundPitch(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 2))
        Audio_SetPitch(GetArgInt32(args, 0), GetArgFloat(args, 1));
}

void F_AudioStopAll(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // The flag is fixed at false: scripts cannot choose it, and arguments they pass are ignored.
    if (Ready(argCount, 0))
        Audio_StopAll(false);
}

void F_AudioSoundLength(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_GetSoundLength(GetArgInt32(args, 0)));
}

// Gains are held as float and widened to the double of a script number, so the value read back can
// differ in the last digits: 0.1f becomes about 0.1000000015. Scripts should compare with a small
// tolerance, not for equality.
void F_AudioEmitterGetGain(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_EmitterGetGain(GetArgInt32(args, 0)));
}

void F_AudioEmitterGetPitch(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_EmitterGetPitch(GetArgInt32(args, 0)));
}

// One of the three floats of an emitter's position or velocity.
void EmitterVector(ScriptValue* result, int argCount, const ScriptValue* args, bool velocity, int which)
{
    // One call of Begin serves the six getters below, so they share its behaviour: untouched
    // result when audio is off or the index is missing.
    if (!Begin(result, argCount, 1))
        return;
    // The array starts uninitialised and relies on the getter to fill all three floats for any
    // index. The getters give zeros for an invalid one, so a script reads 0 and cannot tell it
    // from an emitter at the origin.
    float values[3];
    if (velocity)
        Audio_EmitterGetVelocity(GetArgInt32(args, 0), values);
    else
        Audio_EmitterGetPosition(GetArgInt32(args, 0), values);
    // which has no bounds check and must be 0, 1 or 2; the six callers pass constants. For a
    // position of (10, 20, 30), audio_emitter_get_y passes 1 and yields 20.
    Result_SetReal(result, values[which]);
}

// Each getter copies the whole vector and keeps one float, so reading x, y and z takes three
// separate calls into the emitter code.
void F_AudioEmitterGetX(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    EmitterVector(result, argCount, args, false, 0);
}

void F_AudioEmitterGetY(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    EmitterVector(result, argCount, args, false, 1);
}

void F_AudioEmitterGetZ(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    EmitterVector(result, argCount, args, false, 2);
}

// The flag true picks the velocity; the component numbers are the same as for the position, 0 for
// x up to 2 for z.
void F_AudioEmitterGetVX(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    EmitterVector(result, argCount, args, true, 0);
}

void F_AudioEmitterGetVY(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    EmitterVector(result, argCount, args, true, 1);
}

void F_AudioEmitterGetVZ(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    EmitterVector(result, argCount, args, true, 2);
}

// The indexed form of audio_listener_position. As argument 0 is now the listener index, four
// arguments are needed: a call written for the older form with three does nothing.
void F_AudioListenerSetPosition(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 4))
        Audio_ListenerSetPosition(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1), GetArgRealAsFloat(args, 2),
                                  GetArgRealAsFloat(args, 3));
}

void F_AudioListenerSetVelocity(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 4))
        Audio_ListenerSetVelocity(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1), GetArgRealAsFloat(args, 2),
                                  GetArgRealAsFloat(args, 3));
}

// Look-at is arguments 1 to 3 and up is 4 to 6, one further along than in
// audio_listener_orientation, hence 7 arguments instead of 6.
void F_AudioListenerSetOrientation(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 7))
        Audio_ListenerSetOrientation(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1), GetArgRealAsFloat(args, 2),
                                     GetArgRealAsFloat(args, 3), GetArgRealAsFloat(args, 4), GetArgRealAsFloat(args, 5),
                                     GetArgRealAsFloat(args, 6));
}

// The result is the handle of a new map, or -1 when there is none to give. Nothing here frees the
// map, so calling this every frame piles up maps unless they are destroyed.
void F_AudioListenerGetData(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_GetListenerData(GetArgInt32(args, 0)));
}

void F_AudioSetMasterGain(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The listener index comes first and the gain second, the reverse of what a caller used to
    // audio_master_gain might expect, where the gain is argument 0.
    if (Ready(argCount, 2))
        Audio_SetMasterGain(GetArgInt32(args, 0), GetArgRealAsFloat(args, 1));
}

void F_AudioGetMasterGain(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_GetMasterGain(GetArgInt32(args, 0)));
}

void F_AudioSoundGetGain(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_GetGain(GetArgInt32(args, 0)));
}

void F_AudioSoundGetPitch(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_GetPitch(GetArgInt32(args, 0)));
}

void F_AudioGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Uses Ready, not Begin, because the result is a string: no 0 is written first, and
    // SetStringValue is the one write to it.
    if (Ready(argCount, 1))
        SetStringValue(result, Audio_GetName(GetArgInt32(args, 0)));
}

void F_AudioSoundSetTrackPosition(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Two arguments are required, the sound number and the new position, so leaving out the
    // position does not rewind to 0.
    if (Ready(argCount, 2))
        Audio_SetTrackPos(GetArgInt32(args, 0), GetArgFloat(args, 1));
}

void F_AudioSoundGetTrackPosition(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_GetTrackPos(GetArgInt32(args, 0)));
}

// ---- Audio groups

void F_AudioGroupLoad(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, CAudioGroupManager::Load(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

// The result is the bool of Unload as 1 or 0. As Begin's zero looks the same as a refusal, a
// script cannot tell the reason for a 0.
void F_AudioGroupUnload(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, CAudioGroupManager::Unload(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioGroupIsLoaded(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, CAudioGroupManager::IsLoaded(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

// Passes on the manager's number unscaled, unlike the load, unload and is-loaded calls beside it,
// which reduce their answer to 1 or 0.
void F_AudioGroupLoadProgress(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, CAudioGroupManager::GetLoadProgress(GetArgInt32(args, 0)));
}

void F_AudioGroupName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // A string result again, so Ready does the test and the result is not turned into a number on
    // the way.
    if (Ready(argCount, 1))
        SetStringValue(result, CAudioGroupManager::GetName(GetArgInt32(args, 0)));
}

void F_AudioGroupStopAll(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 1))
        Audio_GroupStopAll(GetArgInt32(args, 0));
}

// Same argument layout as audio_sound_gain, with a group number in place of the sound number:
// whole number, real, whole number.
void F_AudioGroupSetGain(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 3))
        Audio_GroupSetGain(GetArgInt32(args, 0), GetArgFloat(args, 1), GetArgInt32(args, 2));
}

// ---- Buffer sounds, play queues and recording

void F_AudioCreateBufferSound(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // All six arguments are whole numbers handed over in script order. A swapped pair would not be
    // caught by the compiler, so the order here has to follow that of Audio_CreateBufferSound.
    if (Begin(result, argCount, 6))
        Result_SetReal(result,
                       Audio_CreateBufferSound(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2),
                                               GetArgInt32(args, 3), GetArgInt32(args, 4), GetArgInt32(args, 5)));
}

// The number returned by Audio_FreeBufferSound goes straight into the result; it is not narrowed
// to 1 or 0 as the bool answers are.
void F_AudioFreeBufferSound(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_FreeBufferSound(GetArgInt32(args, 0)));
}

void F_AudioCreatePlayQueue(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 3))
        Result_SetReal(result, Audio_CreatePlayQueue(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

// Registered with no arguments, read with one: nothing without it.
void F_AudioFreePlayQueue(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_FreePlayQueue(GetArgInt32(args, 0)));
}

// Needs all four arguments; a call that leaves off the last ones queues nothing, as no defaults
// are filled in.
void F_AudioQueueSound(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 4))
        Result_SetReal(result, Audio_QueueSound(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2),
                                                GetArgInt32(args, 3)));
}

void F_AudioStartRecording(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_StartRecording(GetArgInt32(args, 0)));
}

// Goes without the audio-off test that audio_start_recording makes, so a stop request reaches
// Audio_StopRecording even when audio has been turned off. With no argument it returns and leaves
// the result alone.
void F_AudioStopRecording(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Audio_StopRecording(GetArgInt32(args, 0)));
}

void F_AudioGetRecorderCount(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (Begin(result, argCount, 0))
        Result_SetReal(result, Audio_GetRecorderCount());
}

void F_AudioGetRecorderInfo(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The whole-number argument is not compared with the recorder count here, so an out-of-range
    // one is left to Audio_GetRecorderInfo.
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_GetRecorderInfo(GetArgInt32(args, 0)));
}

// ---- Listener masks

void F_AudioSoundGetListenerMask(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The mask is a set of bits held in a signed int32_t. The cast keeps a mask with the top bit
    // set positive for scripts: -1 reads as 4294967295, not -1. Result_SetReal on the signed value
    // would lose that.
    if (Begin(result, argCount, 1))
        Result_SetUnsigned(result, static_cast<uint32_t>(Audio_VoiceGetListenerMask(GetArgInt32(args, 0))));
}

void F_AudioSoundSetListenerMask(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 2))
        Audio_VoiceSetListenerMask(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

void F_AudioEmitterGetListenerMask(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Cast to unsigned for the same reason as the voice's mask, so masks read from either function
    // can be compared directly.
    if (Begin(result, argCount, 1))
        Result_SetUnsigned(result, static_cast<uint32_t>(Audio_EmitterGetListenerMask(GetArgInt32(args, 0))));
}

void F_AudioEmitterSetListenerMask(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 2))
        Audio_EmitterSetListenerMask(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

// Returns the default mask, the one that belongs to no particular voice or emitter; hence no index
// argument.
void F_AudioGetListenerMask(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    if (Begin(result, argCount, 0))
        Result_SetUnsigned(result, static_cast<uint32_t>(Audio_GetListenerMask()));
}

void F_AudioSetListenerMask(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Ready(argCount, 1))
        Audio_SetListenerMask(GetArgInt32(args, 0));
}

// Registered with no arguments, read with one: nothing without it.
void F_AudioGetListenerInfo(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_GetListenerInfo(GetArgInt32(args, 0)));
}

void F_AudioGetListenerCount(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    // A count of listeners, not an index: valid indices run from 0 to one less than this number.
    if (Begin(result, argCount, 0))
        Result_SetReal(result, Audio_GetListenerCount());
}

// ---- Synchronised groups, streams and the debug view

void F_AudioCreateSyncGroup(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_CreateSyncGroup(GetArgFlag(args, 0)));
}

// Audio_DestroySyncGroup's outcome is not passed on, so the result is the 0 from Begin whether or
// not the number named a group. Start, pause, resume and stop below do the same.
void F_AudioDestroySyncGroup(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Audio_DestroySyncGroup(GetArgInt32(args, 0));
}

// Reads the first two arguments, and any after them are ignored. Unlike the start and stop calls
// around it, it gives back the number its engine call returns.
void F_AudioPlayInSyncGroup(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 2))
        Result_SetReal(result, Audio_PlayInSyncGroup(GetArgInt32(args, 0), GetArgInt32(args, 1)));
}

void F_AudioStartSyncGroup(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Audio_StartSyncGroup(GetArgInt32(args, 0));
}

void F_AudioPauseSyncGroup(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Audio_PauseSyncGroup(GetArgInt32(args, 0));
}

void F_AudioResumeSyncGroup(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Audio_ResumeSyncGroup(GetArgInt32(args, 0));
}

void F_AudioStopSyncGroup(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Audio_StopSyncGroup(GetArgInt32(args, 0));
}

// A true value, not just a status: the position replaces Begin's zero, so 0 can also mean a group
// at its very beginning.
void F_AudioSyncGroupGetTrackPos(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_SyncGroupGetTrackPos(GetArgInt32(args, 0)));
}

// Takes a whole number, whereas audio_debug below takes a flag; the result stays 0.
void F_AudioSyncGroupDebug(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Audio_SetSyncGroupDebug(GetArgInt32(args, 0));
}

void F_AudioSyncGroupIsPlaying(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_SyncGroupIsPlaying(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioCreateStream(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!Begin(result, argCount, 1))
        return;
    // The name can come back null, and the next line swaps that for an empty string, so
    // Audio_CreateStream gets a valid pointer whatever the script passed.
    const char* name = GetArgString(args, 0);
    Result_SetReal(result, Audio_CreateStream(name != nullptr ? name : ""));
}

void F_AudioDestroyStream(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Result_SetReal(result, Audio_DestroyStream(GetArgInt32(args, 0)));
}

// Switches by flag and has no answer of its own: the result is 0 for on and off alike.
void F_AudioDebug(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (Begin(result, argCount, 1))
        Audio_SetDebug(GetArgFlag(args, 0));
}

}  // namespace

// The one way in to the handlers above: they sit in an unnamed namespace, so no other source file
// can name them. A new handler needs a row here before scripts can call it.
void AudioFunctions_Register()
{
    // Each row holds the script name, the handler and the argument count, then one more number.
    // The count should agree with what the handler asks of Ready or Begin, since a call with fewer
    // does nothing: audio_play_sound_at lists 9 and reads 9. Being static, the table lives until
    // the program ends, so pointers into it stay valid.
    static const BuiltinRow kRows[] = {
        {"audio_listener_position", F_AudioListenerPosition, 3, 1},
        {"audio_listener_velocity", F_AudioListenerVelocity, 3, 1},
        {"audio_listener_orientation", F_AudioListenerOrientation, 6, 1},
        {"audio_emitter_position", F_AudioEmitterPosition, 4, 1},
        {"audio_emitter_velocity", F_AudioEmitterVelocity, 4, 1},
        {"audio_system", F_AudioSystem, 0, 1},
        {"audio_emitter_create", F_AudioEmitterCreate, 0, 1},
        {"audio_emitter_free", F_AudioEmitterFree, 1, 1},
        {"audio_play_sound", F_AudioPlaySound, 3, 1},
        {"audio_play_sound_on", F_AudioPlaySoundOn, 4, 1},
        {"audio_play_sound_at", F_AudioPlaySoundAt, 9, 1},
        {"audio_falloff_set_model", F_AudioFalloffSetModel, 1, 1},
        {"audio_stop_sound", F_AudioStopSound, 1, 1},
        {"audio_pause_sound", F_AudioPauseSound, 1, 1},
        {"audio_resume_sound", F_AudioResumeSound, 1, 1},
        {"audio_pause_all", F_AudioPauseAll, 0, 1},
        {"audio_resume_all", F_AudioResumeAll, 0, 1},
        {"audio_is_playing", F_AudioIsPlaying, 1, 1},
        {"audio_is_paused", F_AudioIsPaused, 1, 1},
        {"audio_exists", F_AudioExists, 1, 1},
        {"audio_system_is_available", F_AudioSystemIsAvailable, 0, 1},
        {"audio_sound_is_playable", F_AudioSoundIsPlayable, 1, 1},
        {"audio_master_gain", F_AudioMasterGain, 1, 1},
        {"audio_emitter_exists", F_AudioEmitterExists, 1, 1},
        {"audio_get_type", F_AudioGetType, 1, 1},
        {"audio_emitter_gain", F_AudioEmitterGain, 2, 1},
        {"audio_emitter_pitch", F_AudioEmitterPitch, 2, 1},
        {"audio_emitter_falloff", F_AudioEmitterFalloff, 4, 1},
        {"audio_channel_num", F_AudioChannelNum, 1, 1},
        {"audio_play_music", F_AudioPlayMusic, 2, 0},
        {"audio_stop_music", F_AudioStopMusic, 0, 1},
        {"audio_pause_music", F_AudioPauseMusic, 0, 1},
        {"audio_resume_music", F_AudioResumeMusic, 0, 1},
        {"audio_music_is_playing", F_AudioMusicIsPlaying, 0, 1},
        {"audio_music_gain", F_AudioMusicGain, 2, 1},
        {"audio_sound_gain", F_AudioSoundGain, 3, 1},
        {"audio_sound_pitch", F_AudioSoundPitch, 2, 1},
        {"audio_stop_all", F_AudioStopAll, 0, 1},
        {"audio_sound_length", F_AudioSoundLength, 1, 1},
        {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1, 1},
        {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1, 1},
        {"audio_emitter_get_x", F_AudioEmitterGetX, 1, 1},
        {"audio_emitter_get_y", F_AudioEmitterGetY, 1, 1},
        {"audio_emitter_get_z", F_AudioEmitterGetZ, 1, 1},
        {"audio_emitter_get_vx", F_AudioEmitterGetVX, 1, 1},
        {"audio_emitter_get_vy", F_AudioEmitterGetVY, 1, 1},
        {"audio_emitter_get_vz", F_AudioEmitterGetVZ, 1, 1},
        {"audio_listener_set_position", F_AudioListenerSetPosition, 4, 1},
        {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, 1},
        {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, 1},
        {"audio_listener_get_data", F_AudioListenerGetData, 1, 1},
        {"audio_set_master_gain", F_AudioSetMasterGain, 2, 1},
        {"audio_get_master_gain", F_AudioGetMasterGain, 1, 1},
        {"audio_sound_get_gain", F_AudioSoundGetGain, 1, 1},
        {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1, 1},
        {"audio_get_name", F_AudioGetName, 1, 1},
        {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, 1},
        {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, 1},
        {"audio_group_load", F_AudioGroupLoad, 1, 0},
        {"audio_group_unload", F_AudioGroupUnload, 1, 0},
        {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1, 0},
        {"audio_group_load_progress", F_AudioGroupLoadProgress, 1, 0},
        {"audio_group_name", F_AudioGroupName, 1, 0},
        {"audio_group_stop_all", F_AudioGroupStopAll, 1, 0},
        {"audio_group_set_gain", F_AudioGroupSetGain, 3, 0},
        {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6, 0},
        {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1, 0},
        {"audio_create_play_queue", F_AudioCreatePlayQueue, 3, 0},
        {"audio_free_play_queue", F_AudioFreePlayQueue, 0, 0},
        {"audio_queue_sound", F_AudioQueueSound, 4, 0},
        {"audio_start_recording", F_AudioStartRecording, 1, 0},
        {"audio_stop_recording", F_AudioStopRecording, 1, 0},
        {"audio_get_recorder_count", F_AudioGetRecorderCount, 0, 0},
        {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1, 0},
        {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, 1},
        {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, 1},
        {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, 1},
        {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, 1},
        {"audio_get_listener_mask", F_AudioGetListenerMask, 0, 1},
        {"audio_set_listener_mask", F_AudioSetListenerMask, 1, 1},
        {"audio_get_listener_info", F_AudioGetListenerInfo, 0, 1},
        {"audio_get_listener_count", F_AudioGetListenerCount, 0, 1},
        {"audio_create_sync_group", F_AudioCreateSyncGroup, 1, 0},
        {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1, 0},
        {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4, 0},
        {"audio_start_sync_group", F_AudioStartSyncGroup, 1, 0},
        {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1, 0},
        {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1, 0},
        {"audio_stop_sync_group", F_AudioStopSyncGroup, 1, 0},
        {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, 0},
        {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1, 0},
        {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, 0},
        {"audio_create_stream", F_AudioCreateStream, 1, 0},
        {"audio_destroy_stream", F_AudioDestroyStream, 1, 0},
        {"audio_debug", F_AudioDebug, 1, 0},
    };
    // No count is passed and the table has no end row, so the size has to come from the array's
    // type. Turning kRows into a pointer would lose it.
    BuiltinFunction_RegisterRows(kRows);
}

// Needs no script call and makes no audio-off test of its own: each call builds a fresh map and
// posts one event, so calling it twice announces the system twice.
void Audio_PostSystemStatus()
{
    // The 2 counts the entries that follow, each a key, a number and a string; it must change with
    // them when one is added or removed. The map's handle goes straight to postEvent and is not
    // kept here, so this function cannot free the map afterwards.
    g_AudioServices.postEvent(
        DsMap_CreateWithEntries(2, "event_type", 0.0, "audio_system_status", "status", 0.0, "available"),
        kAudioEventSystem);
}
