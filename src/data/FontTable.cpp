// The font table over the generic asset table.
#include "data/FontTable.h"

#include "data/AssetTable.h"
#include "data/Font.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "vm/MemoryManager.h"

namespace {

// An index is a slot of this table. A slot can be empty, so loops up to SlotCount must test each
// pointer.
AssetTable<CFontVT> s_fonts;

// The UTF-8 text of the characters first, first + 1, ... count of them, as
// 16-bit code points; MemFree it.
char* CharacterRun(int32_t first, int32_t count)
{
    // A 16-bit code takes at most three bytes in UTF-8, plus one for the terminator: ten
    // characters reserve 31 bytes. A count of zero or less reserves one byte and gives the empty
    // text.
    char* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(count > 0 ? count : 0) * 3 + 1));
    if (text == nullptr)
        FatalOutOfMemory(static_cast<size_t>(count) * 3 + 1);
    char* out = text;
    for (int32_t i = 0; i < count; ++i) {
        // The mask keeps the code within 16 bits, so the three branches cover every case. For
        // example 0xE9 becomes the bytes C3 A9, and 0x20AC becomes E2 82 AC.
        const uint32_t c = static_cast<uint32_t>(first + i) & 0xFFFF;
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *out = '\0';
    return text;
}

}  // namespace

void Font_Reset()
{
    s_fonts.FreeAll();
}

bool FONT_Load(uint32_t payload, uint32_t length)
{
    // The table walks the chunk, and the lambda hands each record to its font; its result tells
    // the table whether the record could be read.
    return s_fonts.LoadChunk("FONT", "font record", payload, length,
                             [](CFontVT* font, uint32_t record, int32_t) { return font->LoadFromChunk(record); });
}

CFontVT* Font_Get(int32_t index)
{
    return s_fonts.Get(index);
}

bool Font_IsValid(int32_t index)
{
    return s_fonts.Get(index) != nullptr;
}

int32_t Font_FindByName(const char* name)
{
    return s_fonts.FindByName(name);
}

const char* Font_GetName(int32_t index)
{
    return s_fonts.GetName(index);
}

int32_t Font_SlotCount()
{
    return s_fonts.SlotCount();
}

int32_t Font_CountLoaded()
{
    return s_fonts.Count();
}

void Font_InitTextures()
{
    for (int32_t i = 0; i < s_fonts.SlotCount(); ++i) {
        CFontVT* font = s_fonts.Get(i);
        if (font != nullptr)
            font->InitTexture();
    }
}

void Font_FreeAll()
{
    // Textures are released while the font objects that know them still exist; the table is
    // emptied only afterwards.
    for (int32_t i = 0; i < s_fonts.SlotCount(); ++i) {
        CFontVT* font = s_fonts.Get(i);
        if (font != nullptr)
            font->FreeTexture();
    }
    s_fonts.FreeAll();
}

int32_t Font_Add(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    // The slot is taken before the file is opened, which is why a failed load still has an index
    // to return.
    const int32_t index = s_fonts.AddNew("font");
    s_fonts.Get(index)->CreateFromFile(fileName, size, bold, italic, first, last);
    return index;
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    const CSprite* source = Sprite_Get(sprite);
    // The frame count sets the length of the run, so each frame gets one character. Without a
    // sprite the map is empty.
    char* map = CharacterRun(first, source != nullptr ? source->frameCount : 0);
    const int32_t index = Font_AddSpriteExt(sprite, map, proportional, separation);
    MemFree(map);
    return index;
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation)
{
    const int32_t index = s_fonts.AddNew("font");
    s_fonts.Get(index)->CreateFromSprite(sprite, map, proportional, separation);
    return index;
}

bool Font_ReplaceSprite(int32_t font, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    // Tested before the map is built, so this return has nothing to free.
    if (font < 0 || font >= s_fonts.SlotCount())
        return false;
    const CSprite* source = Sprite_Get(sprite);
    char* map = CharacterRun(first, source != nullptr ? source->frameCount : 0);
    const bool replaced = Font_ReplaceSpriteExt(font, sprite, map, proportional, separation);
    MemFree(map);
    return replaced;
}

bool Font_ReplaceSpriteExt(int32_t font, int32_t sprite, const char* map, bool proportional, int32_t separation)
{
    // Repeated here because scripts reach this function directly with an index that was reported
    // but not refused. MakeAt is thus called only for a slot the table already has.
    if (font < 0 || font >= s_fonts.SlotCount())
        return false;
    // The font is made anew in place; its name stays.
    s_fonts.MakeAt(font)->CreateFromSprite(sprite, map, proportional, separation);
    return true;
}

bool Font_Delete(int32_t index)
{
    return s_fonts.Delete(index);
}
