// Sprites of a description: PNG strips cut into frames, and the SPRT chunk.
#include "datafile/SpriteChunk.h"

#include <png.h>

#include <cstdio>
#include <cstring>

// Reads the whole file in binary mode into a block that goes to the game's ownedBlocks, so callers
// such as Desc_AddSpriteStrip keep the pointer and do not free it. Null means that there was no
// path or the file did not open, and *size is then left alone. An empty file is no failure here:
// it gives a valid pointer and a size of 0.
const uint8_t* Desc_ReadFile(GameDescription* game, const char* path, int32_t* size)
{
    FILE* in = path != nullptr ? fopen(path, "rb") : nullptr;
    if (in == nullptr)
        return nullptr;
    DescList<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
        for (size_t i = 0; i < got; ++i)
            bytes.Push(buffer[i]);
    }
    fclose(in);
    // At least one byte is asked for, so that an empty file still gets a pointer of its own and is
    // not taken for one that did not open.
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(bytes.Count() > 0 ? bytes.Count() : 1)));
    if (copy == nullptr)
        FatalOutOfMemory(static_cast<size_t>(bytes.Count()));
    if (bytes.Count() > 0)
        memcpy(copy, bytes.Data(), static_cast<size_t>(bytes.Count()));
    game->ownedBlocks.Push(copy);
    *size = bytes.Count();
    return copy;
}

// Adds a sprite with only its name set and returns its place in the list. Frames and masks refer
// to their sprite by this index, and SPRT_Write uses it as the position in the offset table.
int32_t Desc_AddSprite(GameDescription* game, const char* name)
{
    DescSprite sprite;
    sprite.name = Desc_Text(game, name);
    return game->sprites.Push(sprite);
}

// The pointer leads into the sprite list itself, so fetch it after adding a sprite and do not hold
// it across further additions.
DescSprite* Desc_GetSprite(GameDescription* game, int32_t index)
{
    return game->sprites.At(index);
}

// The frames of all sprites share one list, and SPRT_Write picks out those with a matching index.
// The order of these calls is thus the frame order in the record. A negative pageEntry stands for
// a frame without an entry and is written as 0.
void Desc_AddSpriteFrame(GameDescription* game, int32_t sprite, int32_t pageEntry)
{
    game->spriteFrames.Push(DescSpriteFrame{sprite, pageEntry});
}

// Set the sprite's width and height before this call, because they decide how many bytes are read:
// a 10 x 4 sprite takes 40, one per pixel, row by row. Without a sprite or a positive size the
// mask is recorded with 0 bytes.
void Desc_AddSpriteMask(GameDescription* game, int32_t sprite, const uint8_t* bytes)
{
    const DescSprite* owner = Desc_GetSprite(game, sprite);
    const int32_t count = owner != nullptr && owner->width > 0 && owner->height > 0 ? owner->width * owner->height : 0;
    // The start offset is the byte list's count before this mask's bytes are pushed, so this line
    // must stay ahead of the loop.
    game->spriteMasks.Push(DescSpriteMask{sprite, game->spriteMaskBytes.Count(), count});
    for (int32_t i = 0; i < count; ++i)
        game->spriteMaskBytes.Push(bytes[i] != 0 ? 1 : 0);
}

// Copies the blob into memory held by the game, so the caller may release its own afterwards.
// Width and height are not set here, and the sprite must get no frames or masks, which SPRT_Write
// would refuse.
int32_t Desc_AddVectorSprite(GameDescription* game, const char* name, const uint8_t* blob, int32_t size,
                             int32_t xOrigin, int32_t yOrigin)
{
    // Even an empty blob gets a block, since a non-null vectorBlob is what marks a vector sprite
    // in SPRT_Write.
    auto* copy = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(size > 0 ? size : 1)));
    if (copy == nullptr)
        FatalOutOfMemory(static_cast<size_t>(size));
    if (size > 0)
        memcpy(copy, blob, static_cast<size_t>(size));
    game->ownedBlocks.Push(copy);
    const int32_t index = Desc_AddSprite(game, name);
    DescSprite* sprite = Desc_GetSprite(game, index);
    sprite->extended = true;
    sprite->vectorBlob = copy;
    sprite->vectorBlobSize = size;
    sprite->xOrigin = xOrigin;
    sprite->yOrigin = yOrigin;
    return index;
}

// Cuts frames that lie side by side from the strip's top left corner. The strip becomes one
// texture shared by all frames, each with its own page entry. Every check and the decoding come
// before the first addition, so -1 means that no sprite, texture or entry was added.
int32_t Desc_AddSpriteStrip(GameDescription* game, const char* name, const char* file, int32_t frames,
                            int32_t frameWidth, int32_t frameHeight, int32_t xOrigin, int32_t yOrigin, bool precise,
                            DescError* error)
{
    const char* label = name != nullptr ? name : "";
    const char* path = Desc_SourcePath(game, file);
    int32_t size = 0;
    const uint8_t* bytes = Desc_ReadFile(game, path, &size);
    if (bytes == nullptr) {
        Desc_Fail(error, 0, "sprite %s: cannot open '%s'", label, path != nullptr ? path : "");
        return -1;
    }
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, static_cast<size_t>(size))) {
        Desc_Fail(error, 0, "sprite %s: '%s' is not a PNG image", label, path);
        return -1;
    }
    // Set between the two read calls, this makes libpng deliver four bytes per pixel with alpha
    // last, whatever the file stores. The alpha lookup below relies on it.
    image.format = PNG_FORMAT_RGBA;
    const int32_t width = static_cast<int32_t>(image.width);
    const int32_t height = static_cast<int32_t>(image.height);
    // A size of 0 is the strip's share of each frame, which must be whole.
    if (frameWidth == 0 && frames > 0) {
        // A strip of 96 pixels with 3 frames gives 32 each, while 100 pixels would leave one over
        // and is refused. A width given by the caller skips this test, and columns beyond the last
        // frame stay unused.
        if (width % frames != 0) {
            png_image_free(&image);
            Desc_Fail(error, 0, "sprite %s: %d frames do not divide the %d pixels of the strip '%s'", label, frames,
                      width, path);
            return -1;
        }
        frameWidth = width / frames;
    }
    if (frameHeight == 0)
        frameHeight = height;
    // The product is formed in 64 bits so that a huge frame count cannot wrap and pass. The limit
    // of 0x7FFF is there because page entries hold positions and sizes as int16_t. A frame count
    // below 1, which skipped the division above, is caught here.
    if (frames < 1 || frameWidth < 1 || frameHeight < 1 || frameHeight > height ||
        static_cast<int64_t>(frames) * frameWidth > width || width > 0x7FFF || height > 0x7FFF) {
        png_image_free(&image);
        Desc_Fail(error, 0, "sprite %s: %d frames of %d x %d do not fit the %d x %d strip '%s'", label, frames,
                  frameWidth, frameHeight, width, height, path);
        return -1;
    }
    DescList<uint8_t> pixels;
    // The list must have its full size before libpng writes into its storage.
    for (int64_t i = 0; i < static_cast<int64_t>(width) * height * 4; ++i)
        pixels.Push(0);
    // The row stride of 0 asks for rows packed without gaps, which the index in the alpha lookup
    // assumes.
    if (!png_image_finish_read(&image, nullptr, pixels.Data(), 0, nullptr)) {
        png_image_free(&image);
        Desc_Fail(error, 0, "sprite %s: '%s' does not decode", label, path);
        return -1;
    }
    // In a strip 96 wide with frames of 32, pixel (2, 1) of frame 1 is pixel 96 + 32 + 2 = 130,
    // and its alpha is byte 523.
    auto alpha = [&](int32_t frame, int32_t x, int32_t y) {
        return pixels[(static_cast<int64_t>(y) * width + frame * frameWidth + x) * 4 + 3];
    };

    const int32_t index = Desc_AddSprite(game, name);
    // The texture is given the PNG file's bytes; the decoded pixels serve only the box and the
    // masks.
    const int32_t texture = Desc_AddTexture(game, bytes, size);
    DescSprite* sprite = &game->sprites[index];
    sprite->width = frameWidth;
    sprite->height = frameHeight;
    sprite->xOrigin = xOrigin;
    sprite->yOrigin = yOrigin;
    sprite->collision = precise ? 1 : 0;
    // The box of every frame's pixels with alpha, as the runtime's automatic
    // mode finds it.
    int32_t left = frameWidth - 1, top = frameHeight - 1, right = 0, bottom = 0;
    for (int32_t f = 0; f < frames; ++f) {
        const auto w = static_cast<int16_t>(frameWidth);
        const auto h = static_cast<int16_t>(frameHeight);
        // The frame's left edge is f * frameWidth, which fits int16_t because all frames together
        // are no wider than the strip.
        const int32_t entry = game->pageEntries.Push(DescPageEntry{static_cast<int16_t>(f * frameWidth), 0, w, h, 0, 0,
                                                                   w, h, w, h, static_cast<int16_t>(texture)});
        Desc_AddSpriteFrame(game, index, entry);
        for (int32_t y = 0; y < frameHeight; ++y) {
            for (int32_t x = 0; x < frameWidth; ++x) {
                if (alpha(f, x, y) == 0)
                    continue;
                left = x < left ? x : left;
                top = y < top ? y : top;
                right = x > right ? x : right;
                bottom = y > bottom ? y : bottom;
            }
        }
    }
    // If no pixel has alpha, the starting values remain and the box is reversed: for 32 x 32
    // frames left and top are 31, right and bottom 0.
    sprite->bboxLeft = left;
    sprite->bboxTop = top;
    sprite->bboxRight = right;
    sprite->bboxBottom = bottom;
    // Each frame gets its own mask, in frame order, and any alpha above 0 counts as solid. The
    // sprite's size was set above, as Desc_AddSpriteMask needs, and that call copies the bytes, so
    // one list can serve all frames.
    if (precise) {
        DescList<uint8_t> mask;
        for (int32_t f = 0; f < frames; ++f) {
            mask.Clear();
            for (int32_t y = 0; y < frameHeight; ++y) {
                for (int32_t x = 0; x < frameWidth; ++x)
                    mask.Push(alpha(f, x, y) != 0 ? 1 : 0);
            }
            Desc_AddSpriteMask(game, index, mask.Data());
        }
    }
    return index;
}

// Writes the count, a table of record offsets and then the records. The caller passes in
// entryOffsets the offset of every page entry, indexed as in pageEntries. Each sprite is checked
// and its frames and masks counted before its record begins. A failure can still come after
// earlier records were written, so the output is of use only when the result is true.
bool SPRT_Write(const GameDescription* game, IAssetChunkOut* out, const int32_t* entryOffsets, DescError* error)
{
    const int32_t count = game->sprites.Count();
    out->U32(static_cast<uint32_t>(count));
    const int32_t table = out->Size();
    for (int32_t i = 0; i < count; ++i)
        out->U32(0);
    for (int32_t i = 0; i < count; ++i) {
        const DescSprite& sprite = game->sprites[i];
        // A sprite without a name keeps offset 0 in the table, so the sprites after it keep their
        // indices.
        if (sprite.name == nullptr)
            continue;
        if (sprite.extended && !game->header.version2Runtime)
            return Desc_Fail(error, sprite.line, "sprite '%s': the extended layout needs a version-2 game",
                             sprite.name);
        if (sprite.width < 0 || sprite.height < 0)
            return Desc_Fail(error, sprite.line, "sprite '%s': a frame of %d x %d", sprite.name, sprite.width,
                             sprite.height);
        // The frame count stands in the record before the frames, so it is found in a pass of its
        // own, which also checks the entry numbers before they index entryOffsets.
        int32_t frames = 0;
        for (int32_t f = 0; f < game->spriteFrames.Count(); ++f) {
            const DescSpriteFrame& frame = game->spriteFrames[f];
            if (frame.sprite != i)
                continue;
            if (frame.pageEntry >= game->pageEntries.Count())
                return Desc_Fail(error, sprite.line, "sprite '%s': no page entry %d", sprite.name, frame.pageEntry);
            ++frames;
        }
        int32_t masks = 0;
        for (int32_t m = 0; m < game->spriteMasks.Count(); ++m) {
            const DescSpriteMask& mask = game->spriteMasks[m];
            if (mask.sprite != i)
                continue;
            // The packing below reads width * height bytes for each mask, so a mask made for
            // another size would run into its neighbour's bytes.
            if (mask.byteCount != sprite.width * sprite.height)
                return Desc_Fail(error, sprite.line, "sprite '%s': a mask of %d bytes for a %d x %d frame", sprite.name,
                                 mask.byteCount, sprite.width, sprite.height);
            ++masks;
        }

        out->Patch(table + 4 * i, static_cast<uint32_t>(out->Size()));
        out->Text(sprite.name);
        // The order is the record's own: right comes before bottom and bottom before top. An
        // extended sprite has -1 where a plain one has its frame count, and its real count follows
        // the extended words.
        const int32_t head[] = {sprite.width,       sprite.height,
                                sprite.bboxLeft,    sprite.bboxRight,
                                sprite.bboxBottom,  sprite.bboxTop,
                                sprite.transparent, sprite.smooth,
                                sprite.preload,     sprite.bboxMode,
                                sprite.collision,   sprite.xOrigin,
                                sprite.yOrigin,     sprite.extended ? -1 : frames};
        for (int32_t word : head)
            out->U32(static_cast<uint32_t>(word));
        if (sprite.extended) {
            float speed = sprite.speed;
            uint32_t speedBits;
            // The float's bits are copied, not its value converted: a speed of 1.0 is written as
            // 0x3F800000.
            memcpy(&speedBits, &speed, sizeof speedBits);
            out->U32(0);                                                                           // not read
            out->U32(sprite.vectorBlob != nullptr ? 1 : sprite.skeletonBlock != nullptr ? 2 : 0);  // kind
            out->U32(speedBits);
            out->U32(static_cast<uint32_t>(sprite.speedType));
            if (sprite.vectorBlob != nullptr) {
                // The record of a vector sprite ends with its blob, so frames or masks would be
                // lost silently; they are reported instead.
                if (frames != 0 || masks != 0)
                    return Desc_Fail(error, sprite.line, "sprite '%s': a vector sprite has no frames or masks",
                                     sprite.name);
                out->U32(7);  // a body version without page entries
                out->Bytes(sprite.vectorBlob, sprite.vectorBlobSize);
                const uint8_t pad[3] = {0, 0, 0};
                // Pads the blob to a multiple of 4: a size of 10 gets 2 bytes, and the outer & 3
                // turns the 4 for a size of 8 into 0.
                out->Bytes(pad, (4 - (sprite.vectorBlobSize & 3)) & 3);
                continue;
            }
            if (sprite.skeletonBlock != nullptr) {
                if (frames != 0 || masks != 0)
                    return Desc_Fail(error, sprite.line, "sprite '%s': a skeleton sprite has no frames or masks",
                                     sprite.name);
                out->Bytes(sprite.skeletonBlock, sprite.skeletonBlockSize);
                const uint8_t pad[3] = {0, 0, 0};
                out->Bytes(pad, (4 - (sprite.skeletonBlockSize & 3)) & 3);
                continue;
            }
            out->U32(static_cast<uint32_t>(frames));
        }
        for (int32_t f = 0; f < game->spriteFrames.Count(); ++f) {
            const DescSpriteFrame& frame = game->spriteFrames[f];
            // The list is walked in the same order as when counting, so exactly as many words
            // follow as the count announced.
            if (frame.sprite == i)
                out->U32(frame.pageEntry >= 0 ? static_cast<uint32_t>(entryOffsets[frame.pageEntry]) : 0);
        }
        out->U32(static_cast<uint32_t>(masks));
        // Rows are packed one bit per pixel, leftmost pixel in the highest bit, and each row
        // starts on a new byte. A row of 10 pixels takes 2 bytes; with only pixels 0 and 9 set
        // they are 0x80 and 0x40.
        const int32_t rowBytes = (sprite.width + 7) / 8;
        DescList<uint8_t> packed;
        for (int32_t m = 0; m < game->spriteMasks.Count(); ++m) {
            if (game->spriteMasks[m].sprite != i)
                continue;
            const uint8_t* bytes = game->spriteMaskBytes.Data() + game->spriteMasks[m].firstByte;
            for (int32_t y = 0; y < sprite.height; ++y) {
                for (int32_t b = 0; b < rowBytes; ++b) {
                    uint8_t bits = 0;
                    for (int32_t k = 0; k < 8 && b * 8 + k < sprite.width; ++k) {
                        if (bytes[y * sprite.width + b * 8 + k] != 0)
                            bits |= static_cast<uint8_t>(0x80 >> k);
                    }
                    packed.Push(bits);
                }
            }
        }
        // The masks follow each other without gaps and only their total is padded: three masks of
        // 10 x 5 make 30 bytes and get 2 more.
        out->Bytes(packed.Data(), packed.Count());
        // The next record starts on a word.
        const uint8_t zeros[3] = {0, 0, 0};
        out->Bytes(zeros, (4 - (packed.Count() & 3)) & 3);
    }
    return true;
}
