// The texture and text-measuring built-ins (see TextureQueryFunctions.h).
#include "draw/TextureQueryFunctions.h"

#include <cstdint>

#include "data/Background.h"
#include "data/BackgroundFunctions.h"
#include "data/BackgroundTable.h"
#include "data/Font.h"
#include "data/FontTable.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "draw/DrawSprite.h"
#include "draw/GraphicsHelpers.h"
#include "draw/Text.h"
#include "image/Image.h"
#include "render/GPUTexture.h"
#include "render/GraphicsState.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

// Script built-ins that give out texture handles and texture coordinates, pass texture settings on
// to the renderer, and measure strings. Every handler tests its argument count before it reads an
// argument. Backgrounds, fonts and raw handles share one route to coordinates: the asset gives a
// handle, the handle is resolved, and a page entry yields its own eight numbers while any other
// handle yields this constant. Sprites skip the handle, because the frame picks the page entry
// directly. The string built-ins all run through one helper that owns a temporary copy of the
// text.
constexpr std::array<double, 8> kWholeTexture = {0, 0, 1, 1, 0, 0, 1, 1};

// Hands out the first count numbers of the eight: 8 gives them all, 4 gives only left, top, right
// and bottom. The array holds eight, so count must not be larger.
void SetUVs(ScriptValue* result, const std::array<double, 8>& uvs, int32_t count)
{
    Result_SetNumberArray(result, uvs.data(), count);
}

// The coordinates of what a handle names: a page entry's own, the whole
// texture for anything else.
std::array<double, 8> HandleUVs(int64_t handle)
{
    // The kind says which member of ref counts: entry is read only for a page handle here, just as
    // F_TextureExists reads id only for an id handle.
    const TextureRef ref = TextureHandle_Resolve(handle);
    return ref.kind == TEXTURE_HANDLE_PAGE ? TextureQuery_PageEntryUVs(ref.entry) : kWholeTexture;
}

// Prefers the page entry, because only a page handle lets HandleUVs find the rectangle on the page
// later; the background's own texture is the fallback. The pointer is used unchecked, so callers
// test Background_IsValid first.
int64_t BackgroundHandle(const CBackground* background)
{
    if (TexturePageEntry* entry = background->GetPageEntry())
        return TextureHandle_ForPage(entry);
    return background->GetTexture();
}

// Follows the same order as BackgroundHandle: page entry first, then the font's own texture.
// Callers test Font_IsValid before they fetch the font.
int64_t FontHandle(const CFontVT* font)
{
    if (TexturePageEntry* entry = font->GetPageEntry())
        return TextureHandle_ForPage(entry);
    return font->GetOwnTexture();
}

// ---- Handles and coordinates

void F_SpriteGetTexture(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // The calling instance is passed along with the argument, so the frame chosen may depend on
    // who calls.
    const int32_t frame = DrawSprite_FrameFor(self, GetArgInt32(args, 1));
    CSprite* sprite = Sprite_Get(GetArgInt32(args, 0));
    if (sprite == nullptr) {
        ReportRuntimeError("Trying to get texture from non-existing sprite.", false);
        return;
    }
    // The answer -1 is stored before the report, so the script gets a definite value for an
    // unsupported sprite. A vector sprite has its own message, and every other kind that is not a
    // bitmap gets the skeleton one.
    if (sprite->kind != SPRITE_BITMAP) {
        Result_SetReal(result, -1);
        ReportRuntimeError(sprite->kind == SPRITE_VECTOR
                               ? "sprite_get_texture: not supported for vector sprites"
                               : "sprite_get_texture: not supported for skeleton based sprites",
                           false);
        return;
    }
    // The frame goes to the sprite as it is; F_SpriteGetUVs wraps it itself, because it indexes
    // the entry array directly.
    Result_SetHandle(result, sprite->GetTexturePageEntry(frame));
}
void F_SpriteGetUVs(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    int32_t frame = DrawSprite_FrameFor(self, GetArgInt32(args, 1));
    CSprite* sprite = Sprite_Get(GetArgInt32(args, 0));
    if (sprite == nullptr) {
        ReportRuntimeError("Trying to get texture from non-existing sprite.", false);
        return;
    }
    // Here the result keeps its preset value, whereas F_SpriteGetTexture stores -1 in the same
    // case.
    if (sprite->kind != SPRITE_BITMAP) {
        ReportRuntimeError("sprite_get_uvs: not supported for vector sprites", false);
        return;
    }
    // A sprite with no entries or no frames answers with the whole texture and no error. The test
    // has to stand before the wrap, which needs a frame count of at least 1.
    if (sprite->pageEntries == nullptr || sprite->frameCount < 1) {
        SetUVs(result, kWholeTexture, 8);
        return;
    }
    // The wrapped number indexes pageEntries with no further check, so it has to lie between 0 and
    // frameCount - 1.
    frame = Sprite_WrapFrame(frame, sprite->frameCount);
    const TexturePageEntry* entry = sprite->pageEntries[frame];
    SetUVs(result, entry != nullptr ? TextureQuery_PageEntryUVs(entry) : kWholeTexture, 8);
}
void F_BackgroundGetTexture(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    // The index must pass this test before Background_Get, because BackgroundHandle dereferences
    // what it is given.
    if (!Background_IsValid(index)) {
        ReportRuntimeError("Trying to get texture from non-existing background.", false);
        return;
    }
    Result_SetHandle(result, BackgroundHandle(Background_Get(index)));
}
void F_BackgroundGetUVs(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    if (!Background_IsValid(index)) {
        ReportRuntimeError("Trying to get texture from non-existing background.", false);
        return;
    }
    // The handle is made and resolved again at once, so a script that passes the result of
    // background_get_texture to texture_get_uvs gets the same eight numbers.
    SetUVs(result, HandleUVs(BackgroundHandle(Background_Get(index))), 8);
}
void F_FontGetTexture(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    if (!Font_IsValid(index)) {
        ReportRuntimeError("trying to get texture from non-existing font", false);
        return;
    }
    Result_SetHandle(result, FontHandle(Font_Get(index)));
}
void F_FontGetUVs(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    if (!Font_IsValid(index)) {
        ReportRuntimeError("trying to get texture from non-existing font", false);
        return;
    }
    // Fonts answer with four numbers, the edges of the rectangle; the crop offsets and size ratios
    // are worked out too but not passed on.
    SetUVs(result, HandleUVs(FontHandle(Font_Get(index))), 4);
}
void F_TextureGetUVs(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Accepts a ptr value or a plain number. A handle that does not resolve to a page entry gets
    // the whole texture, with no report.
    SetUVs(result, HandleUVs(static_cast<int64_t>(GetArgPtrOrInt(args, 0))), 8);
}
void F_TextureExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const TextureRef ref = TextureHandle_Resolve(static_cast<int64_t>(GetArgPtrOrInt(args, 0)));
    // Only a texture id can answer 1; a page handle answers 0. The && keeps ref.id from being used
    // for any other kind.
    Result_SetReal(result, ref.kind == TEXTURE_HANDLE_ID && Texture_Exists(ref.id) ? 1 : 0);
}
void F_TextureGetWidth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The handle goes on as an int without TextureHandle_Resolve, unlike in the coordinate
    // built-ins; height, preload and priority do the same.
    Result_SetReal(result, Texture_GetUVWidth(static_cast<int>(GetArgPtrOrInt(args, 0))));
}
void F_TextureGetHeight(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Texture_GetUVHeight(static_cast<int>(GetArgPtrOrInt(args, 0))));
}

// ---- Settings

void F_TexturePreload(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Texture_Preload(static_cast<int>(GetArgPtrOrInt(args, 0)));
}
void F_TextureSetPriority(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Texture_SetPriority(static_cast<int>(GetArgPtrOrInt(args, 0)), GetArgInt32(args, 1));
}
// The switch is read and not used: blending stays as it was and only the
// open batch is flushed.
void F_TextureSetBlending(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    (void)GetArgBool(args, 0);
    Graphics_FlushBatch();
}
void F_TextureSetInterpolation(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Graphics_SetInterpolation(GetArgBool(args, 0));
}
void F_TextureSetInterpolationExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Graphics_SetInterpolationExt(GetArgInt32(args, 0), GetArgBool(args, 1));
}
void F_TextureSetRepeat(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Graphics_SetTextureRepeat(GetArgBool(args, 0));
}
void F_TextureSetRepeatExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Graphics_SetTextureRepeatExt(GetArgInt32(args, 0), GetArgBool(args, 1));
}
void F_TextureGlobalScale(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t scale = GetArgInt32(args, 0);
    // A power of two has one bit set, so it shares none with the number below it: 8 & 7 is 0,
    // while 6 & 5 is 4 and is refused. Zero and negatives are tested first, because 0 & -1 is also
    // 0 and would pass.
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        ReportError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        if (ErrorAborted)
            return;
    }
    Image_SetTextureGlobalScale(scale);
}

// ---- Measuring text

int32_t Measure(const ScriptValue* args, int32_t (*measure)(char*, int32_t, int32_t), int32_t separation, int32_t width)
{
    // A refused argument (reported by its getter) measures as no text.
    char* text = VM_StrDup(GetArgText(args, 0));
    // The measuring routines take a mutable char*, so they work on a private copy rather than on
    // the script's string. The copy belongs to this function and is freed right after, so measure
    // must not keep the pointer.
    const int32_t size = measure(text, separation, width);
    MemFree(text);
    return size;
}
void F_StringWidth(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The plain forms pass -1 for both separation and width, so string_width(s) equals
    // string_width_ext(s, -1, -1).
    Result_SetReal(result, Measure(args, Text_StringWidth, -1, -1));
}
void F_StringHeight(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Measure(args, Text_StringHeight, -1, -1));
}
void F_StringWidthExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // Both numbers are read before Measure starts, so they are converted before the text is
    // fetched and copied.
    Result_SetReal(result, Measure(args, Text_StringWidth, GetArgInt32(args, 1), GetArgInt32(args, 2)));
}
void F_StringHeightExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    Result_SetReal(result, Measure(args, Text_StringHeight, GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

// The handlers still test argCount themselves, so a new row needs a handler that does the same.
const BuiltinRow kTextureQueryFunctionsEntries[] = {
    {"sprite_get_texture", F_SpriteGetTexture, 2, 0},
    {"sprite_get_uvs", F_SpriteGetUVs, 2, 0},
    {"background_get_texture", F_BackgroundGetTexture, 1, 0},
    {"background_get_uvs", F_BackgroundGetUVs, 2, 0},
    {"font_get_texture", F_FontGetTexture, 1, 0},
    {"font_get_uvs", F_FontGetUVs, 2, 0},
    {"texture_get_uvs", F_TextureGetUVs, 1, 0},
    {"texture_exists", F_TextureExists, 1, 0},
    {"texture_get_width", F_TextureGetWidth, 1, 0},
    {"texture_get_height", F_TextureGetHeight, 1, 0},
    {"texture_preload", F_TexturePreload, 1, 0},
    {"texture_set_priority", F_TextureSetPriority, 2, 0},
    {"texture_set_blending", F_TextureSetBlending, 1, 0},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1, 0},
    {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2, 0},
    {"texture_set_repeat", F_TextureSetRepeat, 1, 0},
    {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2, 0},
    {"texture_global_scale", F_TextureGlobalScale, 1, 0},
    {"string_width", F_StringWidth, 1, 0},
    {"string_height", F_StringHeight, 1, 0},
    {"string_width_ext", F_StringWidthExt, 3, 0},
    {"string_height_ext", F_StringHeightExt, 3, 0},
};

}  // namespace

// On a 1024 by 512 page, an entry at (256, 128) with a 128 by 64 crop gives 0.25, 0.25, 0.375,
// 0.375. With offsets 4 and 2, and a size of 128 by 64 out of 160 by 64, the last four are 4, 2,
// 0.8 and 1.
std::array<double, 8> TextureQuery_PageEntryUVs(const TexturePageEntry* entry)
{
    // A null entry, a page without a GPU texture and a page of no size all end in the whole
    // texture; the size test also protects the two divisions below.
    const GPUTexture* page = entry != nullptr ? Texture_GetGPUTexture(entry->texture) : nullptr;
    if (page == nullptr || page->width <= 0 || page->height <= 0)
        return kWholeTexture;
    // The first four in single precision, as the quads compute them.
    const float texelWidth = 1.0f / static_cast<float>(page->width);
    const float texelHeight = 1.0f / static_cast<float>(page->height);
    // An original size of 0 gives a ratio of 1, meaning untrimmed, instead of a division by zero.
    const auto ratio = [](int16_t part, int16_t whole) {
        return whole != 0 ? static_cast<double>(part) / static_cast<double>(whole) : 1.0;
    };
    // Scripts read these by position, and font_get_uvs keeps just the first four, so the order is
    // fixed. The fifth and sixth are offsets in pixels, not fractions of the page.
    return {
        static_cast<double>(texelWidth * static_cast<float>(entry->x)),
        static_cast<double>(texelHeight * static_cast<float>(entry->y)),
        static_cast<double>(texelWidth * static_cast<float>(entry->x + entry->cropWidth)),
        static_cast<double>(texelHeight * static_cast<float>(entry->y + entry->cropHeight)),
        static_cast<double>(entry->xOffset),
        static_cast<double>(entry->yOffset),
        ratio(entry->width, entry->originalWidth),
        ratio(entry->height, entry->originalHeight),
    };
}

void TextureQueryFunctions_Register()
{
    BuiltinFunction_RegisterRows(kTextureQueryFunctionsEntries);
}

// The first two rows share their handlers with background_get_texture and background_get_uvs, so a
// change there reaches both families, and a bad tileset index is reported as a non-existing
// background.
void TextureQueryFunctions_RegisterTilesets()
{
    // A tileset is a background: its texture, coordinates and name are the
    // background's, under the routines of the background built-ins.
    static const BuiltinRow kTilesets[] = {
        {"tileset_get_texture", F_BackgroundGetTexture, 1, 1},
        {"tileset_get_uvs", F_BackgroundGetUVs, 1, 1},
        {"tileset_get_name", F_BackgroundGetName, 1, 1},
    };
    BuiltinFunction_RegisterRows(kTilesets);
}
