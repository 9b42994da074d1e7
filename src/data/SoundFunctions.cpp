// The sound block of the resource built-ins. The new-audio option is read on
// every call: the changes then do nothing and set no result, while kind and
// preload still read the legacy table.
#include "data/SoundFunctions.h"

#include "audio/Audio.h"
#include "audio/Sound.h"
#include "data/Options.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Script-facing handlers that read their arguments, call the sound table or the audio engine and
// write a real or string result. SoundFunctions_Register at the end binds them to their script
// names. Each handler returns without touching the result when it gets too few arguments, so the
// result keeps whatever the caller put there. The handlers hold no state of their own.
void F_SoundExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t id = GetArgInt32(args, 0);
    const bool exists = RunnerOptions.UseNewAudio ? Audio_Exists(id) : Sound_Exists(id);
    Result_SetReal(result, exists ? 1.0 : 0.0);
}

void F_SoundGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t id = GetArgInt32(args, 0);
    SetStringValue(result, RunnerOptions.UseNewAudio ? Audio_GetName(id) : Sound_GetName(id));
}

// Gives -1 when the index has no sound, which lets a script tell a missing sound from a kind of 0.
void F_SoundGetKind(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CSound* sound = Sound_Get(GetArgInt32(args, 0));
    Result_SetReal(result, sound != nullptr ? sound->kind : -1);
}

// A missing sound and one without preload both give 0; only sound_exists tells them apart.
void F_SoundGetPreload(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CSound* sound = Sound_Get(GetArgInt32(args, 0));
    Result_SetReal(result, sound != nullptr && sound->preload ? 1.0 : 0.0);
}

void F_SoundDiscard(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (RunnerOptions.UseNewAudio || argCount < 1)
        return;
    // An index without a sound is passed over silently. The CSound stays in the table, so
    // sound_restore can create its handle again.
    if (CSound* sound = Sound_Get(GetArgInt32(args, 0)))
        sound->ReleaseHandle();
}

void F_SoundRestore(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (RunnerOptions.UseNewAudio || argCount < 1)
        return;
    if (CSound* sound = Sound_Get(GetArgInt32(args, 0)))
        sound->CreateHandle();
}

// The result is the value Sound_Add returns, passed on unchanged, unlike the 1 or 0 of replace and
// delete.
void F_SoundAdd(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (RunnerOptions.UseNewAudio || argCount < 3)
        return;
    const char* path = GetArgString(args, 0);
    const int32_t kind = GetArgInt32(args, 1);
    const bool preload = GetArgBool(args, 2);
    Result_SetReal(result, Sound_Add(path, kind, preload));
}

void F_SoundReplace(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (RunnerOptions.UseNewAudio || argCount < 4)
        return;
    const int32_t index = GetArgInt32(args, 0);
    // Checked before the other arguments are read, so a bad index gives 0 and no error report.
    if (!Sound_Exists(index)) {
        Result_SetReal(result, 0.0);
        return;
    }
    const char* path = GetArgString(args, 1);
    const int32_t kind = GetArgInt32(args, 2);
    const bool preload = GetArgBool(args, 3);
    Result_SetReal(result, Sound_Replace(index, path, kind, preload) ? 1.0 : 0.0);
}

void F_SoundDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (RunnerOptions.UseNewAudio || argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    if (!Sound_Exists(index)) {
        // Unlike sound_replace, a bad index is reported here as well as answered with 0.
        ReportRuntimeError("Trying to delete non-existing sound.", false);
        Result_SetReal(result, 0.0);
        return;
    }
    Result_SetReal(result, Sound_Delete(index) ? 1.0 : 0.0);
}

}  // namespace

// Two handlers serve two names each: sound_name with sound_get_name, and sound_delete with
// audio_delete, so a change to one of them changes both names. The third column equals the least
// argCount its handler accepts; keep the two in step.
void SoundFunctions_Register()
{
    // clang-format off
    static const BuiltinRow kRows[] = {
        {"sound_name", F_SoundGetName, 1, 0},
        {"sound_exists", F_SoundExists, 1, 0},
        {"sound_get_name", F_SoundGetName, 1, 0},
        {"sound_get_kind", F_SoundGetKind, 1, 0},
        {"sound_get_preload", F_SoundGetPreload, 1, 0},
        {"sound_discard", F_SoundDiscard, 1, 0},
        {"sound_restore", F_SoundRestore, 1, 0},
        {"sound_add", F_SoundAdd, 3, 1},
        {"sound_replace", F_SoundReplace, 4, 1},
        {"sound_delete", F_SoundDelete, 1, 1},
        {"audio_delete", F_SoundDelete, 1, 1},
    };
    // clang-format on
    BuiltinFunction_RegisterRows(kRows);
}
