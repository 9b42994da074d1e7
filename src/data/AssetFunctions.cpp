// The asset name queries of the resource built-ins.
#include "data/AssetFunctions.h"

#include "audio/Audio.h"
#include "audio/Sound.h"
#include "data/BackgroundTable.h"
#include "data/Constants.h"
#include "data/FontTable.h"
#include "data/Objects.h"
#include "data/Path.h"
#include "data/RoomTable.h"
#include "data/SpriteTable.h"
#include "data/TimeLine.h"
#include "render/Shader.h"
#include "vm/BuiltinApi.h"
#include "vm/Script.h"
#include "vm/ScriptValue.h"

AssetType Asset_GetType(const char* name)
{
    if (name == nullptr)
        return ASSET_UNKNOWN;
    // Objects come first here, while a name's index is looked for among the
    // sprites first: a name an object and a sprite share gives the object's
    // type and the sprite's index.
    const struct {
        int32_t (*find)(const char*);
        AssetType type;
    } tables[] = {
        {Object_FindByName, ASSET_OBJECT},
        {Sprite_FindByName, ASSET_SPRITE},
        {Sound_Find, ASSET_SOUND},
        {Audio_FindSound, ASSET_SOUND},
        {Background_FindByName, ASSET_BACKGROUND},
        {Path_FindByName, ASSET_PATH},
        {Font_FindByName, ASSET_FONT},
        {TimeLine_FindByName, ASSET_TIMELINE},
        {Script_FindByName, ASSET_SCRIPT},
        {Room_FindByName, ASSET_ROOM},
        {Shader_Find, ASSET_SHADER},
    };
    for (const auto& table : tables)
        if (table.find(name) >= 0)
            return table.type;
    return ASSET_UNKNOWN;
}

namespace {

void F_AssetGetIndex(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Constant_Resolve(GetArgString(args, 0), result);
}

void F_AssetGetType(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Result_SetReal(result, Asset_GetType(GetArgString(args, 0)));
}

}  // namespace

void AssetFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"asset_get_index", F_AssetGetIndex, 1, 1},
        {"asset_get_type", F_AssetGetType, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
