// The texture block of the resource built-ins.
#include "data/TextureFunctions.h"

#include <cstdio>

#include "console/Console.h"
#include "data/TextureGroup.h"
#include "data/TextureResidency.h"
#include "render/GPUTexture.h"
#include "render/TextureTable.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Script built-ins here query, prefetch and flush texture pages, and the renderer's unpack and
// flush messages are written here too. A call that names a group goes through TextureGroup_Find
// and walks that group's id lists, while a number is taken as one texture id. Two templates hold
// the shared bodies, so the F_ functions mostly choose an action or a list and pass the script
// name used in messages. The debug level is the one piece of state: texture_debug_messages sets it
// and LogTexture reads it.
int32_t s_debugLevel = 0;

void LogTexture(const GPUTexture* texture, const char* action)
{
    // The level is tested before the group search, so the walk over the groups' textures is not
    // made while messages are off.
    if (texture == nullptr || texture->id == -1 || s_debugLevel == 0)
        return;
    if (const TextureGroup* group = TextureGroup_FindByTexture(texture->id)) {
        ReleaseConsole->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", action,
                               group->name, texture->id, texture->width, texture->height);
    } else if (s_debugLevel > 1) {
        ReleaseConsole->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", action, texture->id,
                               texture->width, texture->height);
    }
}

void F_TextureIsReady(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const GPUTexture* texture = Texture_GetGPUTexture(GetArgInt32(args, 0));
    // An id without a texture answers 0, the same as a texture that is not unpacked yet. Without
    // an argument the result is not touched at all.
    Result_SetReal(result, texture != nullptr && (texture->flags & GPUTEX_UNPACKED) != 0 ? 1.0 : 0.0);
}

// texture_prefetch and texture_flush: a texture group's pages by its name,
// or one page by its texture id. The result stays -1.
template <void (*Action)(GPUTexture*)>
void TextureGroupOrId(ScriptValue* result, int argCount, ScriptValue* args, const char* name)
{
    Result_SetReal(result, -1.0);
    if (argCount < 1)
        return;
    // The kind of the argument decides the meaning: a string is looked up as a group name and
    // never converted to a texture id.
    if (args[0].Kind() == KIND_STRING) {
        const char* groupName = GetArgString(args, 0);
        const TextureGroup* group = TextureGroup_Find(groupName);
        if (group == nullptr) {
            // The name may be null, and passing null for %s is undefined, so an empty text is
            // printed instead.
            DebugConsole->Output("%s(): Texture group %s not found\n", name, groupName != nullptr ? groupName : "");
            return;
        }
        // textureCount also covers the pages appended for skeleton sprites, so these are
        // prefetched or flushed with the group. An id without a texture is skipped.
        for (int32_t n = 0; n < group->textureCount; ++n) {
            if (GPUTexture* texture = Texture_GetGPUTexture(group->textureIds[n]))
                Action(texture);
        }
        return;
    }
    if (GPUTexture* texture = Texture_GetGPUTexture(GetArgInt32(args, 0)))
        Action(texture);
}

void F_TexturePrefetch(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TextureGroupOrId<GPUTexture_Prefetch>(result, argCount, args, "texture_prefetch");
}

void F_TextureFlush(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Queued vertices may still sample what is about to go.
    TextureResidency_FlushBatch();
    TextureGroupOrId<GPUTexture_Flush>(result, argCount, args, "texture_flush");
}

// The group queries: one list of the group's ids.
template <int32_t TextureGroup::*Count, int32_t* TextureGroup::*Ids>
void GroupList(ScriptValue* result, int argCount, ScriptValue* args, const char* name)
{
    Result_SetReal(result, -1.0);
    if (argCount != 1) {
        char text[96];
        // The longest name passed in has 25 characters, which makes a message of 65 and fits the
        // buffer with its terminator.
        snprintf(text, sizeof text, "%s() - needs the name of the texture group", name);
        ShowErrorMessage(text, false);
        return;
    }
    // A null name needs no check here, as TextureGroup_Find answers null for it.
    const TextureGroup* group = TextureGroup_Find(GetArgString(args, 0));
    if (group == nullptr) {
        // An unknown group answers an empty array, which replaces the -1 set above; that -1
        // remains only after a wrong argument count.
        Result_SetNumberArray<int32_t>(result, nullptr, 0);
        return;
    }
    Result_SetNumberArray(result, group->*Ids, group->*Count);
}

void F_TextureGroupGetTextures(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    GroupList<&TextureGroup::textureCount, &TextureGroup::textureIds>(result, argCount, args,
                                                                      "texturegroup_get_textures");
}

void F_TextureGroupGetSprites(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    GroupList<&TextureGroup::spriteCount, &TextureGroup::spriteIds>(result, argCount, args, "texturegroup_get_sprites");
}

void F_TextureGroupGetFonts(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    GroupList<&TextureGroup::fontCount, &TextureGroup::fontIds>(result, argCount, args, "texturegroup_get_fonts");
}

void F_TextureGroupGetTilesets(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    GroupList<&TextureGroup::tilesetCount, &TextureGroup::tilesetIds>(result, argCount, args,
                                                                      "texturegroup_get_tilesets");
}

void F_TextureDebugMessages(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1.0);
    // The number is stored as given, without a range check, and the result stays -1 either way.
    if (argCount >= 1)
        s_debugLevel = GetArgInt32(args, 0);
}

}  // namespace

int32_t Texture_GetDebugLevel()
{
    return s_debugLevel;
}

void Texture_LogUnpack(const GPUTexture* texture)
{
    LogTexture(texture, "unpacked");
}

void Texture_LogFlush(const GPUTexture* texture)
{
    LogTexture(texture, "flushed");
}

void TextureFunctions_Register(bool version2)
{
    // In other games none of these names is registered by this function, so the debug level cannot
    // be set from script and stays 0.
    if (!version2)
        return;
    static const BuiltinRow kRows[] = {
        {"texture_is_ready", F_TextureIsReady, 1, 1},
        {"texture_prefetch", F_TexturePrefetch, 1, 1},
        {"texture_flush", F_TextureFlush, 1, 1},
        {"texturegroup_get_textures", F_TextureGroupGetTextures, 1, 1},
        {"texturegroup_get_sprites", F_TextureGroupGetSprites, 1, 1},
        {"texturegroup_get_fonts", F_TextureGroupGetFonts, 1, 1},
        {"texturegroup_get_tilesets", F_TextureGroupGetTilesets, 1, 1},
        {"texture_debug_messages", F_TextureDebugMessages, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
