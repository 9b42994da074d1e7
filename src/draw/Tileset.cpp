// Where a tileset's tiles lie on its texture (see Tileset.h).
#include "draw/Tileset.h"

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "render/TextureTable.h"

// Works out where a tileset's tiles lie on its texture, in texture coordinates: column n starts at
// uStart + n * uStride. The mapping is reset to its defaults, then filled either from the
// tileset's own texture or, when it has a page entry, from the part of the page it occupies. A
// false return leaves the defaults in place, with no texture.
bool Tileset_GetTextureMapping(int32_t tileset, TilesetMapping* mapping)
{
    *mapping = TilesetMapping();
    const CBackground* own = Background_Get(tileset);
    if (own == nullptr)
        return false;
    const auto tw = static_cast<float>(own->tileWidth);
    const auto th = static_cast<float>(own->tileHeight);
    const auto bx = static_cast<float>(own->borderX);
    const auto by = static_cast<float>(own->borderY);
    const TexturePageEntry* entry = own->GetPageEntry();
    if (entry == nullptr) {
        TextureEntry* texture = Texture_GetEntry(own->GetTexture());
        if (texture == nullptr || !texture->valid || texture->texture == nullptr)
            return false;
        mapping->texture = texture->texture;
        mapping->uStart = bx * texture->texelWidth;
        mapping->vStart = by * texture->texelHeight;
        mapping->tileU = tw * texture->texelWidth;
        mapping->tileV = th * texture->texelHeight;
        // The border runs along both sides of a tile, so a 16 pixel tile with a border of 2 steps
        // by 2 + 16 + 2 = 20 texels.
        mapping->uStride = 2 * mapping->uStart + mapping->tileU;
        mapping->vStride = 2 * mapping->vStart + mapping->tileV;
        mapping->simple = true;
        return true;
    }
    TextureEntry* page = Texture_GetEntry(entry->texture);
    if (page == nullptr || !page->valid || page->texture == nullptr || entry->originalWidth <= 0 ||
        entry->originalHeight <= 0)
        return false;
    mapping->texture = page->texture;
    mapping->xScale = static_cast<float>(entry->width) / static_cast<float>(entry->originalWidth);
    mapping->yScale = static_cast<float>(entry->height) / static_cast<float>(entry->originalHeight);
    const bool untrimmed = entry->xOffset == 0 && entry->yOffset == 0 && entry->cropWidth == entry->originalWidth &&
                           entry->cropHeight == entry->originalHeight;
    // A trimmed entry ends here with only its texture and scales set; simple stays false and the
    // coordinates stay 0.
    if (!untrimmed)
        return true;
    const float texelU = page->texelWidth;
    const float texelV = page->texelHeight;
    mapping->tileU = tw * texelU * mapping->xScale;
    mapping->tileV = th * texelV * mapping->yScale;
    // entry->x is already in page texels, but the border is in tileset pixels and has to be
    // scaled: at xScale 0.5 a border of 2 adds 1 texel.
    mapping->uStart = static_cast<float>(entry->x) * texelU + bx * texelU * mapping->xScale;
    mapping->vStart = static_cast<float>(entry->y) * texelV + by * texelV * mapping->yScale;
    mapping->uStride = 2 * bx * texelU * mapping->xScale + mapping->tileU;
    mapping->vStride = 2 * by * texelV * mapping->yScale + mapping->tileV;
    mapping->simple = true;
    return true;
}
