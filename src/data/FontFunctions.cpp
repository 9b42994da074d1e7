// The font block of the resource built-ins.
#include "data/FontFunctions.h"

#include "data/Font.h"
#include "data/FontTable.h"
#include "data/FreeTypeCache.h"
#include "data/SpriteTable.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// ---- Queries

void F_FontExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // With no argument the result is left untouched; otherwise it is the real number 1 or 0.
    if (argCount >= 1)
        Result_SetReal(result, Font_IsValid(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

// Serves both font_name and font_get_name. The name comes from the font table, so a font added at
// run time answers "__newfont<index>" here and not the name of its file.
void F_FontGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        SetStringValue(result, Font_GetName(GetArgInt32(args, 0)));
}

void F_FontGetFontName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // This name belongs to the font object itself and not to the table: for a font made by
    // font_add it is the file name that CreateFromFile copied.
    const CFontVT* font = Font_Get(GetArgInt32(args, 0));
    const char* name = font != nullptr ? font->GetName() : nullptr;
    // A missing font and a font without a name both give the empty string, so a null pointer is
    // never passed on.
    SetStringValue(result, name != nullptr ? name : "");
}

// A query with the default of a missing font.
template <double (*Field)(const CFontVT&), int Missing>
void F_FontQuery(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Field and Missing are fixed at compile time, so this one body serves the five query rows.
    // Missing is 0 for size, bold and italic and -1 for first and last, where 0 could be a real
    // character code.
    if (argCount < 1)
        return;
    const CFontVT* font = Font_Get(GetArgInt32(args, 0));
    Result_SetReal(result, font != nullptr ? Field(*font) : Missing);
}

// clang-format off
double Size(const CFontVT& f) { return f.GetSize(); }
double Bold(const CFontVT& f) { return f.GetBold() ? 1 : 0; }
double Italic(const CFontVT& f) { return f.GetItalic() ? 1 : 0; }
// A font made from a file reports the range as CreateFromFile clamped it: asked for -5 to 400, it
// answers 0 here and 255 from Last.
double First(const CFontVT& f) { return f.GetFirst(); }
double Last(const CFontVT& f) { return f.GetLast(); }
// clang-format on

void F_FontAddGetEnableAA(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // This is the setting for fonts still to be made, not a property of an existing one, so no
    // font index is taken.
    Result_SetReal(result, FreeType_GetAntialias() ? 1.0 : 0.0);
}

void F_FontGetDynamicTextureSize(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // The number comes back as it was set, not as it is used: after setting 1000 this answers
    // 1000, while FreeType_CacheSide makes at most 512 of it.
    Result_SetReal(result, FreeType_GetDynamicTextureSize());
}

// ---- Creation and changes

void F_FontAddEnableAA(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        FreeType_SetAntialias(GetArgBool(args, 0));
}

void F_FontSetDynamicTextureSize(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The size is read when a font's cache is made, so it must be set before font_add to have an
    // effect; existing caches keep their side.
    if (argCount >= 1)
        FreeType_SetDynamicTextureSize(GetArgInt32(args, 0));
}

// The font file is read through the save area's rules, then the game's
// folder; a file that does not load still gives a font, without glyphs.
void F_FontAdd(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Six arguments are read by index below, so a shorter call leaves before touching them and
    // adds no font.
    if (argCount < 6)
        return;
    const char* name = GetArgString(args, 0);
    const float size = GetArgFloat(args, 1);
    const bool bold = GetArgBool(args, 2);
    const bool italic = GetArgBool(args, 3);
    const int32_t first = GetArgInt32(args, 4);
    const int32_t last = GetArgInt32(args, 5);
    Result_SetReal(result, Font_Add(name, size, bold, italic, first, last));
}

// The add rows' check: a missing sprite is reported and ends the routine
// with -1.
bool SpriteChecks(ScriptValue* result, int32_t sprite)
{
    // Runs before a font is added, so a bad sprite index leaves the table as it was. The result is
    // already set when this returns false, and callers just return.
    if (Sprite_IsValid(sprite))
        return true;
    ReportRuntimeError("Trying to create font from non-existing sprite.", false);
    Result_SetReal(result, -1.0);
    return false;
}

void F_FontAddSprite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const int32_t sprite = GetArgInt32(args, 0);
    if (!SpriteChecks(result, sprite))
        return;
    const int32_t first = GetArgInt32(args, 1);
    const bool proportional = GetArgBool(args, 2);
    // Font_AddSprite builds the character map itself: first 65 with a sprite of three frames gives
    // A, B and C.
    Result_SetReal(result, Font_AddSprite(sprite, first, proportional, GetArgInt32(args, 3)));
}

void F_FontAddSpriteExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const int32_t sprite = GetArgInt32(args, 0);
    if (!SpriteChecks(result, sprite))
        return;
    // The map replaces the run of consecutive characters, so the characters may come in any order:
    // "+-0" gives the first frame to the plus sign, the second to the minus sign and the third to
    // the zero.
    const char* map = GetArgString(args, 1);
    const bool proportional = GetArgBool(args, 2);
    Result_SetReal(result, Font_AddSpriteExt(sprite, map, proportional, GetArgInt32(args, 3)));
}

// The replacement rows' checks: a missing font is reported and the routine
// goes on (an empty slot within the table is filled); a missing sprite ends
// it with 0.
bool ReplaceChecks(ScriptValue* result, int32_t font, int32_t sprite)
{
    // Only a report, without a return: whether the index can be filled is decided later by the
    // range test in the Font_Replace functions.
    if (!Font_IsValid(font))
        ReportRuntimeError("Trying to replace non-existing font.", false);
    if (!Sprite_IsValid(sprite)) {
        ReportRuntimeError("Trying to replace font from non-existing sprite.", false);
        Result_SetReal(result, 0.0);
        return false;
    }
    return true;
}

// An invalid font index can still end in two ways. In a table of three slots, an emptied slot 1 is
// reported, filled and answered with 1, while index 5 is reported and then refused by
// Font_ReplaceSprite, which gives 0.
void F_FontReplaceSprite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    const int32_t font = GetArgInt32(args, 0);
    const int32_t sprite = GetArgInt32(args, 1);
    if (!ReplaceChecks(result, font, sprite))
        return;
    const int32_t first = GetArgInt32(args, 2);
    const bool proportional = GetArgBool(args, 3);
    const bool replaced = Font_ReplaceSprite(font, sprite, first, proportional, GetArgInt32(args, 4));
    Result_SetReal(result, replaced ? 1.0 : 0.0);
}

void F_FontReplaceSpriteExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    const int32_t font = GetArgInt32(args, 0);
    const int32_t sprite = GetArgInt32(args, 1);
    // Once this passes, the sprite exists, but the font slot may still be empty or out of range.
    if (!ReplaceChecks(result, font, sprite))
        return;
    const char* map = GetArgString(args, 2);
    const bool proportional = GetArgBool(args, 3);
    const bool replaced = Font_ReplaceSpriteExt(font, sprite, map, proportional, GetArgInt32(args, 4));
    Result_SetReal(result, replaced ? 1.0 : 0.0);
}

void F_FontDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t font = GetArgInt32(args, 0);
    // Unlike the replacement rows, a missing font ends the routine here.
    if (!Font_IsValid(font)) {
        ReportRuntimeError("Trying to delete non-existing font.", false);
        Result_SetReal(result, 0.0);
        return;
    }
    Result_SetReal(result, Font_Delete(font) ? 1.0 : 0.0);
}

}  // namespace

// The number after each routine matches the argument count that the routine itself checks, so the
// two must be changed together. Font_name and font_get_name share one routine, and the five
// F_FontQuery rows differ only in their template arguments.
void FontFunctions_Register()
{
    // The queries are flagged 0, the changes 1.
    static const BuiltinRow kRows[] = {
        {"font_name", F_FontGetName, 1, 0},
        {"font_exists", F_FontExists, 1, 0},
        {"font_get_name", F_FontGetName, 1, 0},
        {"font_get_fontname", F_FontGetFontName, 1, 0},
        {"font_get_size", F_FontQuery<Size, 0>, 1, 0},
        {"font_get_bold", F_FontQuery<Bold, 0>, 1, 0},
        {"font_get_italic", F_FontQuery<Italic, 0>, 1, 0},
        {"font_get_first", F_FontQuery<First, -1>, 1, 0},
        {"font_get_last", F_FontQuery<Last, -1>, 1, 0},
        {"font_add_enable_aa", F_FontAddEnableAA, 1, 1},
        {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0, 1},
        {"font_add", F_FontAdd, 6, 1},
        {"font_add_sprite", F_FontAddSprite, 4, 1},
        {"font_add_sprite_ext", F_FontAddSpriteExt, 4, 1},
        {"font_replace_sprite", F_FontReplaceSprite, 5, 1},
        {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, 1},
        {"font_delete", F_FontDelete, 1, 1},
        {"font_set_dynamic_texture_size", F_FontSetDynamicTextureSize, 1, 1},
        {"font_get_dynamic_texture_size", F_FontGetDynamicTextureSize, 0, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
