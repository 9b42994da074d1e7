// The sprite table over the generic asset table.
#include "data/SpriteTable.h"

#include "data/AssetTable.h"
#include "data/Sprite.h"
#include "render/TextureTable.h"
#include "vm/MemoryManager.h"

namespace {

// One file-wide asset table holds the sprites, and the functions here add the sprite steps around
// its generic ones. Paths that put a sprite into a slot (load, append, make, assign, duplicate)
// end with Identify, so the sprite's own index and name agree with its slot. Sprite_FreeAll,
// Sprite_RemoveLast and Sprite_Delete first let the sprite release what it holds, then have the
// table drop it. Textures come later than loading, in Sprite_InitTextures; Sprite_Duplicate also
// makes them for a copy that would otherwise share page entries.
AssetTable<CSprite> s_sprites;

// The sprite at index learns its index and its name's address.
void Identify(int32_t index)
{
    CSprite* sprite = s_sprites.Get(index);
    if (sprite != nullptr) {
        sprite->index = index;
        // This is a borrowed pointer into the table's names, so it must be set again whenever the
        // sprite lands in another slot.
        sprite->name = s_sprites.GetName(index);
    }
}

}  // namespace

void Sprite_Reset()
{
    s_sprites.FreeAll();
}

bool SPRT_Load(uint32_t payload, uint32_t length)
{
    const bool loaded =
        s_sprites.LoadChunk("SPRT", "sprite record", payload, length,
                            [](CSprite* sprite, uint32_t record, int32_t) { return sprite->LoadFromChunk(record); });
    // The record callback ignores its index argument, so indices and names are set in this second
    // pass. It also runs after a failed load, for the sprites that are in the table by then.
    for (int32_t i = 0; i < s_sprites.SlotCount(); ++i)
        Identify(i);
    return loaded;
}

CSprite* Sprite_Get(int32_t index)
{
    return s_sprites.Get(index);
}

bool Sprite_IsValid(int32_t index)
{
    return s_sprites.Get(index) != nullptr;
}

int32_t Sprite_FindByName(const char* name)
{
    return s_sprites.FindByName(name);
}

const char* Sprite_GetName(int32_t index)
{
    return s_sprites.GetName(index);
}

int32_t Sprite_SlotCount()
{
    return s_sprites.SlotCount();
}

int32_t Sprite_Count()
{
    return s_sprites.Count();
}

void Sprite_InitTextures()
{
    for (int32_t i = 0; i < s_sprites.SlotCount(); ++i) {
        CSprite* sprite = s_sprites.Get(i);
        if (sprite != nullptr) {
            // The textures come first and the page entries after them, the same order
            // Sprite_Duplicate keeps.
            sprite->CreateTextures();
            sprite->BuildTexturePageEntries();
        }
    }
}

void Sprite_FreeAll()
{
    // The textures go while the sprites that refer to them still exist; FreeAll then drops the
    // sprites themselves.
    for (int32_t i = 0; i < s_sprites.SlotCount(); ++i) {
        CSprite* sprite = s_sprites.Get(i);
        if (sprite != nullptr)
            sprite->FreeTextures();
    }
    s_sprites.FreeAll();
}

int32_t Sprite_AddEmpty()
{
    const int32_t index = s_sprites.AddNew("sprite");
    Identify(index);
    return index;
}

void Sprite_RemoveLast()
{
    const int32_t last = s_sprites.SlotCount() - 1;
    if (CSprite* sprite = s_sprites.Get(last))
        sprite->Clear();
    s_sprites.RemoveLast();
}

CSprite* Sprite_MakeAt(int32_t index)
{
    CSprite* sprite = s_sprites.MakeAt(index);
    Identify(index);
    return sprite;
}

bool Sprite_Assign(int32_t target, int32_t source)
{
    CSprite* from = s_sprites.Get(source);
    // Both checks come before MakeAt, so a refused assignment leaves the target as it was.
    if (from == nullptr || target < 0 || target >= s_sprites.SlotCount())
        return false;
    CSprite* to = s_sprites.MakeAt(target);
    to->CopyFrom(*from);
    Identify(target);
    return true;
}

int32_t Sprite_Duplicate(int32_t index)
{
    CSprite* source = s_sprites.Get(index);
    if (source == nullptr)
        return -1;
    const int32_t copyIndex = s_sprites.AddNew("sprite");
    CSprite* copy = s_sprites.Get(copyIndex);
    copy->CopyFrom(*source);
    // Without page entries, or with entries it owns, the copy needs nothing more. Otherwise its
    // entries are shared, and its images are read back from the texture pages; if that fails, the
    // copy stays as CopyFrom left it.
    const bool ownTextures = copy->pageEntries == nullptr || copy->ownsEntries;
    if (!ownTextures && copy->ReadImagesFromTexturePages()) {
        // The data file's entries are kept aside; the copy's frames become
        // textures of their own with entries of their own, sized back up by
        // the page's scale (a scale truncating to 0 is taken as 1).
        const int32_t frames = copy->frameCount;
        TexturePageEntry* kept = static_cast<TexturePageEntry*>(
            MEM_ALLOC_CLEAR(sizeof(TexturePageEntry) * static_cast<size_t>(frames > 0 ? frames : 1)));
        if (kept == nullptr)
            FatalOutOfMemory(sizeof(TexturePageEntry) * static_cast<size_t>(frames));
        for (int32_t i = 0; i < frames; ++i) {
            // A frame without an entry leaves its kept record zeroed, so its width of 0 gives a
            // factor of 1 below.
            if (copy->pageEntries[i] != nullptr)
                kept[i] = *copy->pageEntries[i];
        }
        // Only the array of pointers goes here, since the copy does not own the entries it points
        // at.
        MemFree(copy->pageEntries);
        copy->pageEntries = nullptr;
        copy->CreateTextures();
        copy->BuildTexturePageEntries();
        for (int32_t i = 0; i < frames && i < copy->ownedEntryCount; ++i) {
            // For example, a kept crop width of 200 over a page width of 100 gives 2, so a new
            // entry with a crop of 100 by 60 becomes 200 by 120.
            int32_t factor = kept[i].width > 0 ? kept[i].cropWidth / kept[i].width : 1;
            if (factor < 1)
                factor = 1;
            TexturePageEntry* entry = copy->pageEntries[i];
            entry->cropWidth = entry->originalWidth = static_cast<int16_t>(entry->cropWidth * factor);
            entry->cropHeight = entry->originalHeight = static_cast<int16_t>(entry->cropHeight * factor);
        }
        MemFree(kept);
    }
    Identify(copyIndex);
    return copyIndex;
}

bool Sprite_Delete(int32_t index)
{
    CSprite* sprite = s_sprites.Get(index);
    if (sprite == nullptr)
        return false;
    sprite->Clear();
    return s_sprites.Delete(index);
}
