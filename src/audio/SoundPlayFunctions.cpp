// The sound_* built-ins (see SoundPlayFunctions.h).
//
// Each looks its sound up first ("Sound does not exist." when there is
// none, not fatal), then reads its further arguments, then takes the
// sound's slot, which loads the sample on first use. The effect, pan, 3D
// and tempo built-ins have nothing to act on here: they still look the
// sound up, read their arguments and make the slot.
#include "audio/SoundPlayFunctions.h"

#include "audio/Audio.h"
#include "audio/Sound.h"
#include "audio/SoundHardware.h"
#include "audio/SoundSlot.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

// The sound must not be null. The file name decides in Sound_Play whether this is music or a
// sample; the slot serves the sample case. GetHandle comes first because it makes the slot, and
// with it the sample, on first use.
void Sound_PlayAsset(CSound* sound, bool loop)
{
    const int32_t slot = sound->GetHandle();
    Sound_Play(sound->fileName.c_str(), slot, loop);
    // A time of 1 ms makes a fade of a single tick, so the play starts at the sample's present
    // gain and reaches the asset's volume on the next hardware tick. This also brings back a sound
    // that sound_fade had turned down, since that built-in leaves the asset's volume alone.
    Sound_SetVolume(slot, sound->volume, 1);
}

namespace {

using Args = ScriptValue*;

// True when the legacy layer must stay silent, either because the audio engine has taken its place
// or because audio is off altogether.
bool LegacyOff()
{
    return Audio_IsEngineActive() || Audio_IsAudioOff();
}

// The sound of the first argument, or null after reporting that there is
// none.
CSound* Lookup(int argCount, Args args)
{
    // A call without arguments counts as a missing sound, and args is not read.
    CSound* sound = argCount >= 1 ? Sound_Get(GetArgInt32(args, 0)) : nullptr;
    if (sound == nullptr)
        ReportRuntimeError("Sound does not exist.", false);
    return sound;
}

// Reads the arguments after the sound by their kinds ('r' real, 'i' int),
// as far as the caller passed them.
void ReadRest(int argCount, Args args, const char* kinds)
{
    // The kinds start at the second argument, so kinds[i - 1] describes args[i]. With "rrrri" and
    // four arguments passed, arguments 1 to 3 are read as reals and the loop ends. The values are
    // dropped.
    for (int i = 1; kinds[i - 1] != '\0' && i < argCount; ++i) {
        if (kinds[i - 1] == 'i')
            GetArgInt32(args, i);
        else
            GetArgReal(args, i);
    }
}

// A built-in with nothing to act on: the lookup, the arguments, the slot.
void NoEffect(int argCount, Args args, const char* kinds, bool engineChecked)
{
    // With engineChecked false only audio off ends the call here, so the lookup, its error report
    // and the slot still happen while the audio engine is in use.
    if (engineChecked ? LegacyOff() : Audio_IsAudioOff())
        return;
    if (CSound* sound = Lookup(argCount, args)) {
        ReadRest(argCount, args, kinds);
        // Called for its side effect alone: a sound without a slot gets one, which may load its
        // sample.
        sound->GetHandle();
    }
}

// The shared body of sound_play and sound_loop, which differ only in the loop flag.
void SoundPlayFunctionsPlay(int argCount, Args args, bool loop)
{
    if (LegacyOff())
        return;
    if (CSound* sound = Lookup(argCount, args))
        Sound_PlayAsset(sound, loop);
}

void F_SoundPlay(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    SoundPlayFunctionsPlay(argCount, args, false);
}

void F_SoundLoop(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    SoundPlayFunctionsPlay(argCount, args, true);
}

void F_SoundStop(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // The argument is read before the layer is checked, unlike in the other built-ins, but a
    // missing sound is reported only when the legacy layer is in use.
    CSound* sound = argCount >= 1 ? Sound_Get(GetArgInt32(args, 0)) : nullptr;
    if (LegacyOff())
        return;
    if (sound == nullptr) {
        ReportRuntimeError("Sound does not exist.", false);
        return;
    }
    // GetHandle makes a slot even for a sound that was never played. The name is passed too,
    // because music is stopped by name.
    Sound_Stop(sound->fileName.c_str(), sound->GetHandle());
}

void F_SoundStopAll(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    if (!LegacyOff())
        Sound_StopAll();
}

void F_SoundIsPlaying(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // Returns without writing the result, so the caller keeps whatever it held before the call.
    if (LegacyOff())
        return;
    CSound* sound = argCount >= 1 ? Sound_Get(GetArgInt32(args, 0)) : nullptr;
    // A missing sound answers 0 here and reports no error, which is why Lookup is not used.
    const bool playing = sound != nullptr && Sound_IsPlaying(sound->fileName.c_str(), sound->GetHandle());
    Result_SetReal(result, playing ? 1.0 : 0.0);
}

void F_SoundVolume(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (LegacyOff())
        return;
    CSound* sound = Lookup(argCount, args);
    // Lookup has already reported a missing sound; too few arguments end the call without a
    // message.
    if (sound == nullptr || argCount < 2)
        return;
    // Stored in the asset as well as applied, so that Sound_PlayAsset uses the new volume for
    // later plays.
    sound->volume = GetArgReal(args, 1);
    Sound_SetVolume(sound->GetHandle(), sound->volume, 1);
}

void F_SoundFade(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (LegacyOff())
        return;
    CSound* sound = Lookup(argCount, args);
    if (sound == nullptr || argCount < 3)
        return;
    const double volume = GetArgReal(args, 1);
    const int32_t time = GetArgInt32(args, 2);
    // The target is not stored in the asset, so the next play returns to the asset's own volume.
    // Fading from 1 to 0 over 1000 ms at 30 frames per second takes 1000 / 33 = 30 ticks.
    Sound_SetVolume(sound->GetHandle(), volume, time);
}

void F_SoundPan(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "r", true);
}

void F_SoundBackgroundTempo(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // There is no sound to look up here: the first argument is itself the value, read and dropped.
    if (!LegacyOff() && argCount >= 1)
        GetArgReal(args, 0);
}

void F_SoundGlobalVolume(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (LegacyOff() || argCount < 1)
        return;
    const float volume = GetArgFloat(args, 0);
    // The hardware is null until Sound_InitSystem has run, and the volume is then dropped.
    if (SoundHardware* hardware = Sound_Hardware())
        hardware->SetMasterVolume(volume);
}

void F_SoundSetSearchDirectory(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!LegacyOff() && argCount >= 1)
        GetArgString(args, 0);
}

void F_SoundEffectSet(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "i", true);
}

void F_SoundEffectChorus(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // The kinds leave out the sound itself: seven letters here go with the count of 8 in this
    // built-in's row below.
    NoEffect(argCount, args, "rrrriri", true);
}

void F_SoundEffectCompressor(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "rrrrrr", true);
}

void F_SoundEffectEcho(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "rrrri", true);
}

void F_SoundEffectFlanger(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "rrrriri", true);
}

void F_SoundEffectGargle(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "ii", true);
}

void F_SoundEffectEqualizer(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "rrr", true);
}

void F_SoundEffectReverb(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "rrrr", true);
}

void F_Sound3DSetSoundPosition(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "rrr", true);
}

void F_Sound3DSetSoundVelocity(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // Passes false, as do the distance and cone built-ins below, so these three look the sound up
    // even with the audio engine in use.
    NoEffect(argCount, args, "rrr", false);
}

void F_Sound3DSetSoundDistance(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "rr", false);
}

void F_Sound3DSetSoundCone(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    NoEffect(argCount, args, "rrriir", false);
}

}  // namespace

void SoundPlayFunctions_Register()
{
    // The number after each function counts the script's arguments. For the built-ins that go
    // through NoEffect it is the length of their kinds string plus one for the sound:
    // sound_effect_echo has "rrrri" and 6. Change both together.
    static const BuiltinRow kRows[] = {
        {"sound_play", F_SoundPlay, 1, 0},
        {"sound_loop", F_SoundLoop, 1, 0},
        {"sound_stop", F_SoundStop, 1, 0},
        {"sound_stop_all", F_SoundStopAll, 0, 0},
        {"sound_isplaying", F_SoundIsPlaying, 1, 0},
        {"sound_volume", F_SoundVolume, 2, 0},
        {"sound_fade", F_SoundFade, 3, 0},
        {"sound_pan", F_SoundPan, 2, 0},
        {"sound_background_tempo", F_SoundBackgroundTempo, 1, 0},
        {"sound_global_volume", F_SoundGlobalVolume, 1, 0},
        {"sound_set_search_directory", F_SoundSetSearchDirectory, 1, 0},
        {"sound_effect_set", F_SoundEffectSet, 2, 1},
        {"sound_effect_chorus", F_SoundEffectChorus, 8, 1},
        {"sound_effect_compressor", F_SoundEffectCompressor, 7, 1},
        {"sound_effect_echo", F_SoundEffectEcho, 6, 1},
        {"sound_effect_flanger", F_SoundEffectFlanger, 8, 1},
        {"sound_effect_gargle", F_SoundEffectGargle, 3, 1},
        {"sound_effect_equalizer", F_SoundEffectEqualizer, 4, 1},
        {"sound_effect_reverb", F_SoundEffectReverb, 5, 1},
        {"sound_3d_set_sound_position", F_Sound3DSetSoundPosition, 4, 1},
        {"sound_3d_set_sound_velocity", F_Sound3DSetSoundVelocity, 4, 1},
        {"sound_3d_set_sound_distance", F_Sound3DSetSoundDistance, 3, 1},
        {"sound_3d_set_sound_cone", F_Sound3DSetSoundCone, 7, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
