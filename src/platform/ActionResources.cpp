// The sound, resource replacement, sleep and snapshot actions (see
// ActionFunctions.h). Sounds play through the audio system when the game
// uses it, otherwise through the legacy sound layer. File names follow the save-area rules: a
// file is looked for in the save area, then in the game's folder.
#include "platform/ActionFunctions.h"

#include <cstdint>

#include "audio/AudioVoice.h"
#include "audio/Sound.h"
#include "audio/SoundPlayFunctions.h"
#include "audio/SoundSlot.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Options.h"
#include "data/Sprite.h"
#include "data/SpriteFile.h"
#include "data/SpriteTable.h"
#include "draw/RenderFrame.h"
#include "io/LoadSave.h"
#include "platform/Frame.h"
#include "platform/ScreenCaptureFunctions.h"
#include "platform/TimingWait.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"

namespace {

using Args = ScriptValue*;

void F_ActionSound(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    const int32_t sound = GetArgInt32(args, 0);
    if (RunnerOptions.UseNewAudio)
        Audio_PlaySimple(sound, 1.0f, GetArgBool(args, 1) ? 1 : 0);
    else if (CSound* asset = Sound_Get(sound))
        Sound_PlayAsset(asset, GetArgBool(args, 1));
    else
        ReportRuntimeError("Trying to play non-existing sound.", false);
}

void F_ActionEndSound(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    const int32_t sound = GetArgInt32(args, 0);
    if (RunnerOptions.UseNewAudio)
        Audio_StopSound(sound);
    else if (CSound* asset = Sound_Get(sound))
        Sound_Stop(asset->fileName.c_str(), asset->GetHandle());
    else
        ReportRuntimeError("Trying to stop non-existing sound.", false);
}

void F_ActionIfSound(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    const int32_t sound = GetArgInt32(args, 0);
    bool playing = false;
    if (RunnerOptions.UseNewAudio)
        playing = Audio_IsPlaying(sound);
    else if (CSound* asset = Sound_Get(sound))
        playing = Sound_IsPlaying(asset->fileName.c_str(), asset->GetHandle());
    Result_SetReal(result, playing ? 1 : 0);
}

// The file name of a replace action, or null (reported) when the resource
// is unknown or the file is in neither place.
const char* ReplacementFile(bool resourceKnown, const ScriptValue* args)
{
    if (!resourceKnown) {
        ReportRuntimeError("Trying to replace non-existing resource.", false);
        return nullptr;
    }
    const char* name = GetArgString(args, 1);
    if (name == nullptr || !(LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name))) {
        ReportRuntimeError("File does not exist.", false);
        return nullptr;
    }
    return name;
}

// The sprite keeps its own settings and origin.
void F_ActionReplaceSprite(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 3))
        return;
    const int32_t index = GetArgInt32(args, 0);
    const CSprite* sprite = Sprite_Get(index);
    const char* name = ReplacementFile(sprite != nullptr, args);
    if (name != nullptr)
        Sprite_Replace(index, name, GetArgInt32(args, 2), sprite->precise, sprite->transparent, sprite->smooth,
                       sprite->preload, sprite->xOrigin, sprite->yOrigin);
}

// The sound keeps its kind and preload setting.
void F_ActionReplaceSound(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    const int32_t index = GetArgInt32(args, 0);
    const CSound* sound = Sound_Get(index);
    const char* name = ReplacementFile(sound != nullptr, args);
    if (name != nullptr)
        Sound_Replace(index, name, sound->kind, sound->preload);
}

// The background keeps its transparency, smoothing and preload setting.
void F_ActionReplaceBackground(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    const int32_t index = GetArgInt32(args, 0);
    const CBackground* background = Background_Get(index);
    const char* name = ReplacementFile(background != nullptr, args);
    if (name != nullptr)
        Background_Replace(index, name, background->GetTransparent(), background->GetSmooth(),
                           background->GetPreload());
}

// With redraw the room is drawn and shown first, so the picture matches
// the state the game sleeps in.
void F_ActionSleep(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    if (GetArgBool(args, 1)) {
        Render_DrawRoom();
        Frame_End(true);
        Frame_Start();
    }
    const double milliseconds = GetArgReal(args, 0);
    if (milliseconds > 0)
        Timing_Wait(static_cast<int64_t>(milliseconds * 1000.0 + 0.5));
}

void F_ActionSnapshot(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    if (BuiltinApi_ArgsEnough(argCount, 1))
        ScreenCapture_SaveScreen(GetArgString(args, 0));
}

}  // namespace

void ActionResources_Register()
{
    static const BuiltinRow kRows[] = {
        {"action_sound", F_ActionSound, 2, 0},
        {"action_end_sound", F_ActionEndSound, 1, 0},
        {"action_if_sound", F_ActionIfSound, 1, 0},
        {"action_replace_sprite", F_ActionReplaceSprite, 3, 1},
        {"action_replace_sound", F_ActionReplaceSound, 2, 1},
        {"action_replace_background", F_ActionReplaceBackground, 2, 1},
        {"action_sleep", F_ActionSleep, 2, 0},
        {"action_snapshot", F_ActionSnapshot, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
