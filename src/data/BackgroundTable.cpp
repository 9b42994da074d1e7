// The background table over the generic asset table.
#include "data/BackgroundTable.h"

#include "data/AssetTable.h"
#include "data/Background.h"
#include "data/ImageDownload.h"

namespace {

// Holds the backgrounds and tilesets by index and gives the rest of the program free functions
// over them. The chunk load fills the table at start, and run-time additions go to its end.
// Fallible additions take a slot first, because both a file load and a download need a place to
// put the image, and remove it again on failure. Textures are made for the whole table in one pass
// when graphics start.
AssetTable<CBackground> s_backgrounds;

}  // namespace

void Background_Reset()
{
    s_backgrounds.FreeAll();
}

bool BGND_Load(uint32_t payload, uint32_t length)
{
    // The lambda lets the generic loader fill a background from its record; a false from
    // LoadFromChunk marks the record as bad.
    return s_backgrounds.LoadChunk(
        "BGND", "background record", payload, length,
        [](CBackground* background, uint32_t record, int32_t) { return background->LoadFromChunk(record); });
}

CBackground* Background_Get(int32_t index)
{
    return s_backgrounds.Get(index);
}

bool Background_IsValid(int32_t index)
{
    return s_backgrounds.Get(index) != nullptr;
}

int32_t Background_FindByName(const char* name)
{
    return s_backgrounds.FindByName(name);
}

const char* Background_GetName(int32_t index)
{
    return s_backgrounds.GetName(index);
}

int32_t Background_SlotCount()
{
    return s_backgrounds.SlotCount();
}

void Background_InitTextures()
{
    for (int32_t i = 0; i < s_backgrounds.SlotCount(); ++i) {
        CBackground* background = s_backgrounds.Get(i);
        // Deleted or unused indexes are null and are skipped.
        if (background != nullptr) {
            // The texture has to come first: an owned page entry names the current texture, so one
            // made earlier would go with the old texture.
            background->RecreateTexture();
            background->MakeOwnPageEntry();
        }
    }
}

void Background_FreeAll()
{
    s_backgrounds.FreeAll();
}

namespace {

// Packs what a finished download needs to find its background again: the kind of asset, the index
// and the image options.
ImageDownload BackgroundDownload(int32_t index, bool transparent, bool smooth, bool preload)
{
    ImageDownload download;
    download.target = IMAGE_DOWNLOAD_BACKGROUND;
    download.index = index;
    download.transparent = transparent;
    download.smooth = smooth;
    download.preload = preload;
    return download;
}

}  // namespace

int32_t Background_Add(const char* fileName, bool transparent, bool smooth, bool preload)
{
    if (fileName == nullptr)
        return -1;
    // RemoveLast below undoes exactly this slot, as new backgrounds go at the end and nothing else
    // is added in between.
    const int32_t index = s_backgrounds.AddNew("background");
    if (ImageDownload_IsAddress(fileName)) {
        // A started download counts as success: the index is answered at once, while the
        // background is still empty.
        if (ImageDownload_Start(fileName, BackgroundDownload(index, transparent, smooth, preload)))
            return index;
        s_backgrounds.RemoveLast();
        return -1;
    }
    // Alpha from the file is kept only if no background colour is to be removed.
    if (!s_backgrounds.Get(index)->LoadFromFile(fileName, transparent, smooth, preload, !transparent)) {
        s_backgrounds.RemoveLast();
        return -1;
    }
    return index;
}

int32_t Background_AddEmpty()
{
    return s_backgrounds.AddNew("background");
}

bool Background_Assign(int32_t target, int32_t source)
{
    const CBackground* from = s_backgrounds.Get(source);
    // The target needs only to be inside the table, not to hold a background; the source must hold
    // one.
    if (from == nullptr || target < 0 || target >= s_backgrounds.SlotCount())
        return false;
    CBackground* to = s_backgrounds.MakeAt(target);
    // Assign begins by clearing its target, so assigning a background to itself would wipe the
    // very image to be copied.
    if (to != from)
        to->Assign(*from);
    return true;
}

bool Background_Delete(int32_t index)
{
    return s_backgrounds.Delete(index);
}

int32_t Background_Duplicate(int32_t index)
{
    if (s_backgrounds.Get(index) == nullptr)
        return -1;
    const int32_t copyIndex = s_backgrounds.AddNew("background");
    CBackground* copy = s_backgrounds.Get(copyIndex);
    // The source is looked up again after the append, so no pointer to it is held while the table
    // grows.
    copy->Assign(*s_backgrounds.Get(index));
    // Assign may leave the copy drawing from the source's page. Reading the pixels back gives it
    // an image of its own, and does nothing if it already has one.
    copy->CopyPixelsFromPage();
    return copyIndex;
}

bool Background_Replace(int32_t index, const char* fileName, bool transparent, bool smooth, bool preload)
{
    // The range test comes before MakeAt, which fills an empty slot inside the table but is not
    // asked to extend it.
    if (index < 0 || index >= s_backgrounds.SlotCount() || fileName == nullptr)
        return false;
    if (ImageDownload_IsAddress(fileName)) {
        // The background is filled later; the call itself answers false.
        s_backgrounds.MakeAt(index);
        ImageDownload_Start(fileName, BackgroundDownload(index, transparent, smooth, preload));
        return false;
    }
    return s_backgrounds.MakeAt(index)->LoadFromFile(fileName, transparent, smooth, preload, !transparent);
}
