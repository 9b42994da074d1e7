// Sprites from image strips (see SpriteFile.h).
#include "data/SpriteFile.h"

#include "data/Bitmap32.h"
#include "data/ImageDownload.h"
#include "data/BitmapDIB.h"
#include "data/SkeletonSprite.h"
#include "image/Image.h"
#include "data/Sprite.h"
#include "data/SpriteFunctions.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"

#include <strings.h>

#include <cstring>

namespace {

// Cuts the loader's image into frames of equal width; the columns right of
// the last whole frame are not used.
void LoadStrip(CSprite* sprite, const BitmapLoader* loader, bool transparent, bool smooth, int32_t frames,
               bool keepAlpha)
{
    // The bitmap belongs to this function and is deleted once it has been converted into the
    // strip.
    TBitmap* image = loader->CreateBitmap(0);
    // Clear empties the whole sprite, but name and index are set by the sprite table, so they are
    // saved and put back around it.
    const char* keptName = sprite->name;
    const int32_t keptIndex = sprite->index;
    sprite->Clear();
    sprite->name = keptName;
    sprite->index = keptIndex;
    sprite->transparent = transparent;
    sprite->smooth = smooth;
    sprite->frameCount = frames;
    if (image == nullptr) {
        DebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    // Every frame is at least one column wide: a script's frame count beyond
    // the image's width would otherwise ask for that many empty frames.
    if (frames < 1)
        sprite->frameCount = 1;
    else if (frames > image->GetWidth())
        sprite->frameCount = image->GetWidth() > 0 ? image->GetWidth() : 1;
    // Whole-number division: an image 100 wide with 3 frames gives a width of 33, cut at columns
    // 0, 33 and 66, and column 99 is left over. The limits above keep frameCount at 1 or more, so
    // this cannot divide by zero.
    sprite->width = image->GetWidth() / sprite->frameCount;
    sprite->height = image->GetHeight();
    CBitmap32 strip;
    // With keepAlpha the transparent and smooth flags are left out of the conversion, although the
    // sprite still records them.
    if (keepAlpha)
        strip.Convert(image, false, false, true);
    else
        strip.Convert(image, transparent, smooth, false);
    delete image;
    const size_t bytes = sizeof(CBitmap32*) * static_cast<size_t>(sprite->frameCount);
    // The array starts out zeroed, so entries are null until the loop below fills them.
    sprite->frameImages = static_cast<CBitmap32**>(MEM_ALLOC_CLEAR(bytes));
    if (sprite->frameImages == nullptr)
        FatalOutOfMemory(bytes);
    sprite->imageCount = sprite->frameCount;
    for (int32_t i = 0; i < sprite->frameCount; ++i) {
        sprite->frameImages[i] = new CBitmap32();
        // Each frame gets its own bitmap, filled from the strip at i times the frame width. The
        // strip itself goes away at the end of the function.
        sprite->frameImages[i]->CopyRect(strip, i * sprite->width, 0, sprite->width, sprite->height);
    }
}

bool LoadFromPixels(CSprite* sprite, const uint8_t* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                    bool transparent, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha)
{
    // The pixels stay the caller's: neither this function nor LoadStrip frees them.
    BitmapLoader* loader = BitmapLoader_Create(pixels, width, height);
    LoadStrip(sprite, loader, transparent, smooth, frames, keepAlpha);
    delete loader;
    // These fields come after LoadStrip, which clears the sprite, and before the box and mask
    // calls, so that those find the new settings in place.
    sprite->precise = precise;
    sprite->xOrigin = xOrigin;
    sprite->yOrigin = yOrigin;
    sprite->bboxMode = 0;
    sprite->preload = true;
    // The order matters: textures are made from the frame images, and each page entry then
    // describes one of those textures.
    sprite->CreateTextures();
    sprite->BuildTexturePageEntries();
    sprite->ComputeBoundingBox();
    sprite->BuildDefaultMasks();
    return true;
}

}  // namespace

// JPEG and GIF by their first bytes, a failed attempt falling through to
// PNG, the last decoder tried.
bool SpriteFile_LoadData(CSprite* sprite, const uint8_t* bytes, int32_t size, int32_t frames, bool precise,
                         bool transparent, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha)
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = nullptr;
    // The length is tested first, so a short buffer is not read past its end. FF D8 FF opens a
    // JPEG file, and GIF8 is common to GIF87a and GIF89a.
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        pixels = JPEG_Decode(bytes, size, &width, &height);
    else if (size >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8')
        pixels = GIF_Decode(bytes, size, &width, &height);
    if (pixels != nullptr) {
        LoadFromPixels(sprite, pixels, width, height, frames, precise, transparent, smooth, xOrigin, yOrigin,
                       keepAlpha);
        // JPEG and GIF pixels are a block of their own, released with MemFree; the PNG pixels
        // below go back through FreeDecodedPNG instead.
        MemFree(pixels);
        return true;
    }
    const uint8_t* png = DecodePNG(bytes, size, &width, &height, false);
    if (png == nullptr) {
        // The decoder's data is released after a failed decode too. The sprite has not been
        // touched at this point, so it keeps its former contents.
        FreeDecodedPNG();
        return false;
    }
    LoadFromPixels(sprite, png, width, height, frames, precise, transparent, smooth, xOrigin, yOrigin, keepAlpha);
    FreeDecodedPNG();
    return true;
}

namespace {

// The file's bytes from the save area, else from the game's folder; null
// when it is in neither.
char* ReadSpriteFile(const char* name, size_t* size)
{
    // A file in the save area hides one of the same name in the game's folder. The size is that of
    // the copy that was read, and the caller releases the bytes with MemFree.
    char* bytes = LoadSave_ReadSaveFile(name, size);
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(name, size);
    return bytes;
}

// Packs the load settings so that they can be applied when the image arrives. The index, not a
// sprite pointer, says where it goes.
ImageDownload SpriteDownload(int32_t index, int32_t frames, bool precise, bool transparent, bool smooth,
                             int32_t xOrigin, int32_t yOrigin)
{
    ImageDownload download;
    download.index = index;
    download.frames = frames;
    download.precise = precise;
    download.transparent = transparent;
    download.smooth = smooth;
    download.xOrigin = xOrigin;
    download.yOrigin = yOrigin;
    return download;
}

bool HasVectorExtension(const char* name)
{
    // The length test keeps the pointer from starting before the text. Case is ignored, so
    // "ball.NBS" counts as well.
    const size_t length = strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".nbs") == 0;
}

// Empties the sprite; its place in the table (name and index) stays.
void ClearKeepingName(CSprite* sprite)
{
    // The name is text of the sprite table, not of the sprite, so the saved pointer is still good
    // after Clear.
    const char* keptName = sprite->name;
    const int32_t keptIndex = sprite->index;
    sprite->Clear();
    sprite->name = keptName;
    sprite->index = keptIndex;
}

bool HasSkeletonExtension(const char* name)
{
    const size_t length = strlen(name);
    return length >= 5 && strcasecmp(name + length - 5, ".json") == 0;
}

// The skeleton of the JSON file (and its atlas) into the sprite, which
// becomes a skeleton sprite; false, the sprite as it was, when the skeleton
// does not load.
bool LoadSkeleton(CSprite* sprite, const char* name)
{
    // Loaded into a separate object first; the sprite is changed only once the skeleton is known
    // to be valid, so a failure costs it nothing.
    auto* skeleton = new CSkeletonSprite();
    if (!skeleton->LoadFromFile(name) || !skeleton->IsValid()) {
        delete skeleton;
        return false;
    }
    skeleton->ReportNotApplied(name);
    // Clearing must come before the two assignments below: it frees what the sprite owns and makes
    // it a bitmap sprite again. From then on the sprite owns the new skeleton.
    ClearKeepingName(sprite);
    sprite->skeleton = skeleton;
    sprite->kind = SPRITE_SKELETON;
    return true;
}

}  // namespace

bool SpriteFile_LoadVector(CSprite* sprite, const char* name, int32_t xOrigin, int32_t yOrigin)
{
    if (sprite == nullptr || name == nullptr)
        return false;
    size_t size = 0;
    char* bytes = ReadSpriteFile(name, &size);
    if (bytes == nullptr)
        return false;
    bool loaded = false;
    // LoadSWF takes a 32-bit size, so a larger file is refused rather than cut short.
    if (size <= UINT32_MAX) {
        // The old contents go before the blob is read, so a blob that does not load leaves an
        // empty sprite. The kind becomes vector only on success.
        ClearKeepingName(sprite);
        loaded =
            sprite->LoadSWF(reinterpret_cast<const uint8_t*>(bytes), static_cast<uint32_t>(size), xOrigin, yOrigin);
        if (loaded)
            sprite->kind = SPRITE_VECTOR;
    }
    MemFree(bytes);
    return loaded;
}

bool SpriteFile_Load(CSprite* sprite, const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                     int32_t xOrigin, int32_t yOrigin, bool keepAlpha)
{
    if (sprite == nullptr || name == nullptr)
        return false;
    // A skeleton that does not load is tried as an image, which then fails
    // as any file no decoder takes.
    if (HasSkeletonExtension(name) && LoadSkeleton(sprite, name))
        return true;
    size_t size = 0;
    char* bytes = ReadSpriteFile(name, &size);
    if (bytes == nullptr)
        return false;
    bool loaded = false;
    // The decoders take a signed 32-bit size; a larger file counts as not loaded, and its bytes
    // are still freed below.
    if (size <= INT32_MAX)
        loaded = SpriteFile_LoadData(sprite, reinterpret_cast<const uint8_t*>(bytes), static_cast<int32_t>(size),
                                     frames, precise, transparent, smooth, xOrigin, yOrigin, keepAlpha);
    MemFree(bytes);
    return loaded;
}

// Returns the new sprite's index, or -1 with the added slot taken back. The unnamed flag is not
// read.
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth, bool, int32_t xOrigin,
                   int32_t yOrigin)
{
    if (name == nullptr)
        return -1;
    // The slot is added before anything is loaded because a download needs an index to deliver to.
    // Sprite_RemoveLast takes back the last slot, so no other sprite may be added between this
    // line and a failure.
    const int32_t index = Sprite_AddEmpty();
    if (ImageDownload_IsAddress(name)) {
        // A started download already counts as success: the index is returned while the sprite is
        // still empty.
        if (ImageDownload_Start(name, SpriteDownload(index, frames, precise, transparent, smooth, xOrigin, yOrigin)))
            return index;
        Sprite_RemoveLast();
        return -1;
    }
    CSprite* sprite = Sprite_Get(index);
    // Alpha is kept exactly when transparent is false, hence the negated last argument.
    const bool loaded = HasVectorExtension(name) ? SpriteFile_LoadVector(sprite, name, xOrigin, yOrigin)
                                                 : SpriteFile_Load(sprite, name, frames, precise, transparent, smooth,
                                                                   xOrigin, yOrigin, !transparent);
    if (!loaded) {
        Sprite_RemoveLast();
        return -1;
    }
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool transparent, bool smooth, bool,
                    int32_t xOrigin, int32_t yOrigin)
{
    // The sprite is obtained for the given index before the name is looked at, and a null result
    // ends the call with nothing loaded.
    CSprite* sprite = Sprite_MakeAt(index);
    if (sprite == nullptr)
        return false;
    // An address fills the sprite later; the call itself answers false.
    if (ImageDownload_IsAddress(name)) {
        ImageDownload_Start(name, SpriteDownload(index, frames, precise, transparent, smooth, xOrigin, yOrigin));
        return false;
    }
    const bool loaded =
        SpriteFile_Load(sprite, name, frames, precise, transparent, smooth, xOrigin, yOrigin, !transparent);
    // Runs after a failed load as well as a good one, so the instances' boxes follow whatever the
    // sprite now holds.
    Sprite_RefreshInstanceBoxes(index);
    return loaded;
}
