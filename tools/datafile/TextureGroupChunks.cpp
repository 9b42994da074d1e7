// Embedded images and texture groups: the EMBI and TGIN chunks.
#include "datafile/TextureGroupChunks.h"

// Collects embedded images and texture groups in a description and later serializes them as two
// chunks. Adding only appends; page entry numbers and texture ids are checked when the chunks are
// written. EMBI_Write turns entry numbers into offsets through entryOffsets, so TPAG_Write must
// have filled that array first. TGIN_Write reserves its offset tables as zeros and patches them as
// records are placed. A failed check stops a writer with its earlier output already in place.
int32_t Desc_AddEmbeddedImage(GameDescription* game, const char* name, int32_t pageEntry)
{
    return game->embeddedImages.Push(DescEmbeddedImage{name, pageEntry});
}

int32_t Desc_AddTextureGroup(GameDescription* game, const char* name, const int32_t* const lists[DESC_GROUP_LISTS],
                             const int32_t counts[DESC_GROUP_LISTS])
{
    DescTextureGroup group{name, {}, {}};
    for (int list = 0; list < DESC_GROUP_LISTS; ++list) {
        // All groups share one id pool, and a group keeps only the start and length of each list.
        // With 7 ids pooled, lists of 2 and 3 ids start at 7 and 9.
        group.first[list] = game->textureGroupIds.Count();
        group.count[list] = lists[list] != nullptr && counts[list] > 0 ? counts[list] : 0;
        for (int32_t i = 0; i < group.count[list]; ++i)
            game->textureGroupIds.Push(lists[list][i]);
    }
    return game->textureGroups.Push(group);
}

bool EMBI_Write(const GameDescription* game, IAssetChunkOut* out, const int32_t* entryOffsets, DescError* error)
{
    const int32_t count = game->embeddedImages.Count();
    out->U32(1);
    out->U32(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const DescEmbeddedImage& image = game->embeddedImages[i];
        // -1 passes this test and becomes offset 0 below.
        if (image.pageEntry < -1 || image.pageEntry >= game->pageEntries.Count())
            return Desc_Fail(error, 0, "embedded image %d: no texture page entry %d", i, image.pageEntry);
        out->Text(image.name);
        out->U32(image.pageEntry >= 0 ? static_cast<uint32_t>(entryOffsets[image.pageEntry]) : 0u);
    }
    return true;
}

bool TGIN_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error)
{
    const int32_t count = game->textureGroups.Count();
    out->U32(1);
    out->U32(static_cast<uint32_t>(count));
    const int32_t table = out->Size();
    for (int32_t i = 0; i < count; ++i)
        out->U32(0);
    for (int32_t i = 0; i < count; ++i) {
        const DescTextureGroup& group = game->textureGroups[i];
        const int32_t* pages = &game->textureGroupIds[group.first[DESC_GROUP_TEXTURES]];
        // Only texture ids are checked; the other four lists are written as given.
        for (int32_t t = 0; t < group.count[DESC_GROUP_TEXTURES]; ++t) {
            if (pages[t] < 0 || pages[t] >= game->textures.Count())
                return Desc_Fail(error, 0, "texture group %d: no texture page %d", i, pages[t]);
        }
        out->Patch(table + 4 * i, static_cast<uint32_t>(out->Size()));
        out->Text(group.name);
        const int32_t lists = out->Size();
        for (int list = 0; list < DESC_GROUP_LISTS; ++list)
            out->U32(0);
        for (int list = 0; list < DESC_GROUP_LISTS; ++list) {
            // An empty list still gets an offset and a count of 0, so the record keeps its five
            // entries.
            out->Patch(lists + 4 * list, static_cast<uint32_t>(out->Size()));
            out->U32(static_cast<uint32_t>(group.count[list]));
            for (int32_t k = 0; k < group.count[list]; ++k)
                out->U32(static_cast<uint32_t>(game->textureGroupIds[group.first[list] + k]));
        }
    }
    return true;
}
