// Texture groups (see TextureGroup.h).
//
// The remap walks each group's own page numbers, the first fileTextureCount
// entries: the textures appended for skeleton sprites are texture ids already,
// and a count derived from the skeleton sprites would reach them, or stop short
// of the file's last pages when a skeleton sprite has fewer pages than one.
//
// The chunk follows the sprite chunk: each skeleton sprite of a group with a
// skeleton appends its atlas pages' textures, in list order, after the
// file's pages.
#include "data/TextureGroup.h"

#include <cstring>

#include "data/GameDataBlock.h"
#include "data/SkeletonSprite.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "vm/MemoryManager.h"

namespace {

// Loads the game's texture groups and answers lookups by name, texture id or index. TGIN_Load
// builds a complete array of groups aside and publishes it only when each record was read, so a
// failed load leaves no groups. A group's texture list starts as page numbers from the file
// followed by skeleton page textures, and TextureGroup_RemapTextures later turns the first part
// into texture ids. Lookups by texture id therefore give meaningful answers only after that remap.
// The arrays belong to the groups and go in TextureGroup_FreeAll.
TextureGroup* s_groups = nullptr;
int32_t s_textureGroupCount = 0;

// Copies the list {count, ids} at offset into a new array.
bool ReadList(const DataReader& reader, uint32_t offset, int32_t* count, int32_t** ids, const char* what)
{
    uint32_t n = 0;
    uint32_t entries = 0;
    if (offset == 0) {
        GameData_Fail("TGIN", "%s missing", what);
        return false;
    }
    if (!reader.List(offset, &n, &entries, what))
        return false;
    // The limit is 536870911 ids: it keeps the list's byte size within a signed 32-bit range, and
    // so the count too.
    if (n > 0x7FFFFFFFu / sizeof(int32_t)) {
        GameData_Fail("TGIN", "%s of %u ids", what, n);
        return false;
    }
    *ids = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * (n + 1)));
    for (uint32_t i = 0; i < n; ++i)
        (*ids)[i] = DataReader::RawI32(entries + 4 * i);
    *count = static_cast<int32_t>(n);
    return true;
}

// The page textures of the group's skeleton sprites appended to its
// textures.
void AppendSkeletonPages(TextureGroup* group)
{
    int32_t pages = 0;
    for (int32_t i = 0; i < group->skeletonCount; ++i) {
        const CSprite* sprite = Sprite_Get(group->skeletonIds[i]);
        if (sprite != nullptr && sprite->skeleton != nullptr)
            pages += sprite->skeleton->GetPageCount();
    }
    if (pages == 0)
        return;
    group->textureIds = static_cast<int32_t*>(
        MEM_REALLOC(group->textureIds, sizeof(int32_t) * static_cast<size_t>(group->textureCount + pages + 1)));
    for (int32_t i = 0; i < group->skeletonCount; ++i) {
        const CSprite* sprite = Sprite_Get(group->skeletonIds[i]);
        // This must skip the same sprites as the counting pass, or the writes would no longer
        // match the space reserved.
        if (sprite == nullptr || sprite->skeleton == nullptr)
            continue;
        for (int32_t p = 0; p < sprite->skeleton->GetPageCount(); ++p)
            group->textureIds[group->textureCount++] = sprite->skeleton->GetPageTexture(p);
    }
}

// The name is left alone, because it was set by reader.Text and not allocated here.
void FreeGroup(TextureGroup* group)
{
    MemFree(group->textureIds);
    MemFree(group->spriteIds);
    MemFree(group->skeletonIds);
    MemFree(group->fontIds);
    MemFree(group->tilesetIds);
}

}  // namespace

bool TGIN_Load(uint32_t payload, uint32_t length)
{
    // The old groups go first, so they are gone even when the new chunk turns out to be malformed.
    TextureGroup_FreeAll();
    DataReader reader("TGIN");
    uint32_t version = 0;
    if (length < 8 || !reader.U32(payload, &version, "version"))
        return false;
    if (version > 1) {
        GameData_Fail("TGIN", "version %u is above 1", version);
        return false;
    }
    uint32_t count = 0;
    uint32_t offsets = 0;
    // The first 4 bytes are the version, so the list of group records starts after them with the
    // length reduced to match.
    if (!reader.ChunkList(payload + 4, length - 4, &count, &offsets))
        return false;
    // Clearing matters for the failure path below, which frees the lists of groups that were never
    // reached and must find null there.
    TextureGroup* groups = static_cast<TextureGroup*>(MEM_ALLOC_CLEAR(sizeof(TextureGroup) * (count + 1)));
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        TextureGroup& g = groups[i];
        const uint32_t record = DataReader::RawU32(offsets + 4 * i);
        // The record is six 4-byte offsets, 24 bytes, and its range is checked before the raw
        // reads. The chain stops at the first failure, so later lists are not touched.
        ok = record != 0 && reader.Range(record, 24, "group record") &&
             reader.Text(DataReader::RawU32(record), &g.name, "group name") &&
             ReadList(reader, DataReader::RawU32(record + 4), &g.textureCount, &g.textureIds, "texture list") &&
             ReadList(reader, DataReader::RawU32(record + 8), &g.spriteCount, &g.spriteIds, "sprite list") &&
             ReadList(reader, DataReader::RawU32(record + 12), &g.skeletonCount, &g.skeletonIds,
                      "skeleton sprite list") &&
             ReadList(reader, DataReader::RawU32(record + 16), &g.fontCount, &g.fontIds, "font list") &&
             ReadList(reader, DataReader::RawU32(record + 20), &g.tilesetCount, &g.tilesetIds, "tileset list");
        if (record == 0)
            GameData_Fail("TGIN", "group %u has no record", i);
        // Must be taken before the skeleton pages are appended, as it marks where the page numbers
        // end for the remap.
        g.fileTextureCount = g.textureCount;
        if (ok)
            AppendSkeletonPages(&g);
    }
    if (!ok) {
        for (uint32_t i = 0; i < count; ++i)
            FreeGroup(&groups[i]);
        MemFree(groups);
        return false;
    }
    s_groups = groups;
    s_textureGroupCount = static_cast<int32_t>(count);
    return true;
}

TextureGroup* TextureGroup_Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (int32_t i = 0; i < s_textureGroupCount; ++i) {
        if (s_groups[i].name != nullptr && strcmp(s_groups[i].name, name) == 0)
            return &s_groups[i];
    }
    return nullptr;
}

TextureGroup* TextureGroup_FindByTexture(int32_t textureId)
{
    for (int32_t i = 0; i < s_textureGroupCount; ++i) {
        // When a texture is listed in several groups, the earliest group in file order wins.
        for (int32_t t = 0; t < s_groups[i].textureCount; ++t) {
            if (s_groups[i].textureIds[t] == textureId)
                return &s_groups[i];
        }
    }
    return nullptr;
}

// Must run once per load, because the numbers are replaced in place and a second run would take
// texture ids for page numbers. With a table of {7, 8, 9}, a list of pages 2, 0 becomes 9, 7.
void TextureGroup_RemapTextures(const int32_t* pageToTexture, int32_t pageCount)
{
    for (int32_t i = 0; i < s_textureGroupCount; ++i) {
        TextureGroup& g = s_groups[i];
        for (int32_t t = 0; t < g.fileTextureCount; ++t) {
            const int32_t page = g.textureIds[t];
            if (page >= 0 && page < pageCount)
                g.textureIds[t] = pageToTexture[page];
        }
    }
}

int32_t TextureGroup_Count()
{
    return s_textureGroupCount;
}

TextureGroup* TextureGroup_Get(int32_t index)
{
    return index >= 0 && index < s_textureGroupCount ? &s_groups[index] : nullptr;
}

void TextureGroup_FreeAll()
{
    for (int32_t i = 0; i < s_textureGroupCount; ++i)
        FreeGroup(&s_groups[i]);
    MemFree(s_groups);
    // Clearing the pointer and count makes lookups find nothing afterwards, and a repeated call
    // has no groups to walk.
    s_groups = nullptr;
    s_textureGroupCount = 0;
}
