// Skeleton sprites of a description: the JSON and atlas files with their page
// images, made into the skeleton block of a SPRT record.
#include "datafile/SpriteChunk.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "data/SkeletonText.h"

namespace {

// The shifts put the least significant byte first whatever the host's byte order, so 300 (0x12C)
// becomes 2C 01 00 00.
void PushU32(DescList<uint8_t>* block, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        block->Push(static_cast<uint8_t>(value >> shift));
}

// Appends the text and then scrambles only the bytes just added, in place in the block. The
// caller's buffer stays as it was, and what the block already held is not touched.
void PushScrambled(DescList<uint8_t>* block, const uint8_t* text, int32_t length)
{
    // Taken before the pushes to mark where this text begins; Data() is asked for only after them,
    // so growth of the list does not matter.
    const int32_t start = block->Count();
    for (int32_t i = 0; i < length; ++i)
        block->Push(text[i]);
    SkeletonText_Scramble(block->Data() + start, static_cast<size_t>(length));
}

// The page lines of an atlas text: its first non-empty line and every
// non-empty line after an empty one. Each is copied into name (at most
// nameSize - 1 bytes); false when there is no further page.
bool NextPageName(const uint8_t* text, int32_t length, int32_t* at, char* name, size_t nameSize)
{
    // Only a call that starts at offset 0 may take the first non-empty line as a page. Later calls
    // resume behind a page name and need an empty line first: in "a.png\nsize: 8,8\n\nb.png" the
    // second call passes over the size line and returns b.png.
    bool pageNext = *at == 0;
    while (*at < length) {
        int32_t end = *at;
        while (end < length && text[end] != '\n')
            ++end;
        // Trimming '\r' lets files with CRLF line ends work, and a line of nothing but blanks
        // counts as empty.
        int32_t lineEnd = end;
        while (lineEnd > *at && (text[lineEnd - 1] == '\r' || text[lineEnd - 1] == ' ' || text[lineEnd - 1] == '\t'))
            --lineEnd;
        int32_t lineStart = *at;
        while (lineStart < lineEnd && (text[lineStart] == ' ' || text[lineStart] == '\t'))
            ++lineStart;
        *at = end < length ? end + 1 : end;
        if (lineStart == lineEnd) {
            pageNext = true;
            continue;
        }
        if (pageNext) {
            size_t n = static_cast<size_t>(lineEnd - lineStart);
            // A longer name is cut, leaving room for the terminator.
            if (n >= nameSize)
                n = nameSize - 1;
            memcpy(name, text + lineStart, n);
            name[n] = '\0';
            return true;
        }
    }
    return false;
}

}  // namespace

int32_t Desc_AddSkeletonSprite(GameDescription* game, const char* name, const char* jsonFile, int32_t xOrigin,
                               int32_t yOrigin, DescError* error)
{
    const char* label = name != nullptr ? name : "";
    const char* jsonPath = Desc_SourcePath(game, jsonFile);
    int32_t jsonSize = 0;
    const uint8_t* json = Desc_ReadFile(game, jsonPath, &jsonSize);
    // A null path also ends here, since Desc_ReadFile returns null for it; below this point
    // jsonPath can be used as a string.
    if (json == nullptr) {
        Desc_Fail(error, 0, "sprite %s: cannot open '%s'", label, jsonPath != nullptr ? jsonPath : jsonFile);
        return -1;
    }
    // The atlas and its pages lie beside the JSON file.
    const size_t pathLength = strlen(jsonPath);
    char atlasPath[1024];
    char folder[1024];
    // The last five characters are replaced by the six of ".atlas", so the new path needs
    // pathLength + 2 bytes with its terminator. The same limit keeps the folder within its buffer.
    if (pathLength < 5 || pathLength + 2 >= sizeof atlasPath) {
        Desc_Fail(error, 0, "sprite %s: '%s' is no skeleton file name", label, jsonPath);
        return -1;
    }
    // "spr/hero.json" has 13 characters: the first 8 are kept, giving "spr/hero.atlas". The copy
    // adds no terminator; strcpy brings it.
    memcpy(atlasPath, jsonPath, pathLength - 5);
    strcpy(atlasPath + pathLength - 5, ".atlas");
    const char* slash = strrchr(jsonPath, '/');
    // The slash is kept, so a page name can be appended directly; a path without a slash gives an
    // empty folder.
    const size_t folderLength = slash != nullptr ? static_cast<size_t>(slash - jsonPath) + 1 : 0;
    memcpy(folder, jsonPath, folderLength);
    folder[folderLength] = '\0';
    int32_t atlasSize = 0;
    const uint8_t* atlas = Desc_ReadFile(game, atlasPath, &atlasSize);
    if (atlas == nullptr) {
        Desc_Fail(error, 0, "sprite %s: cannot open '%s'", label, atlasPath);
        return -1;
    }

    // The pages are gathered apart from the block because their count stands before them and is
    // known only when the atlas has been walked.
    DescList<uint8_t> pages;
    int32_t pageCount = 0;
    int32_t at = 0;
    char page[512];
    while (NextPageName(atlas, atlasSize, &at, page, sizeof page)) {
        char pagePath[1600];
        snprintf(pagePath, sizeof pagePath, "%s%s", folder, page);
        int32_t size = 0;
        const uint8_t* bytes = Desc_ReadFile(game, pagePath, &size);
        if (bytes == nullptr) {
            Desc_Fail(error, 0, "sprite %s: cannot open the atlas page '%s'", label, pagePath);
            return -1;
        }
        // Only the PNG header is read here, for the width and height. The page goes into the block
        // as the file's own bytes, not as decoded pixels.
        png_image image;
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes, static_cast<size_t>(size))) {
            Desc_Fail(error, 0, "sprite %s: the atlas page '%s' is not a PNG image", label, pagePath);
            return -1;
        }
        PushU32(&pages, image.width);
        PushU32(&pages, image.height);
        // The read is never finished, so the reader's state has to be released by hand.
        png_image_free(&image);
        PushU32(&pages, static_cast<uint32_t>(size));
        for (int32_t i = 0; i < size; ++i)
            pages.Push(bytes[i]);
        ++pageCount;
    }

    DescList<uint8_t> block;
    PushU32(&block, 2);
    PushU32(&block, static_cast<uint32_t>(jsonSize));
    PushU32(&block, static_cast<uint32_t>(atlasSize));
    PushU32(&block, static_cast<uint32_t>(pageCount));
    PushScrambled(&block, json, jsonSize);
    PushScrambled(&block, atlas, atlasSize);
    for (int32_t i = 0; i < pages.Count(); ++i)
        block.Push(pages[i]);

    // The list is local to this call, while the sprite keeps a pointer to the block. The copy
    // therefore goes to ownedBlocks.
    auto* copy = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(block.Count())));
    if (copy == nullptr)
        FatalOutOfMemory(static_cast<size_t>(block.Count()));
    memcpy(copy, block.Data(), static_cast<size_t>(block.Count()));
    game->ownedBlocks.Push(copy);
    // The sprite is added only after every step that returns -1, so a failed call leaves no
    // half-filled sprite behind.
    const int32_t index = Desc_AddSprite(game, name);
    DescSprite* sprite = Desc_GetSprite(game, index);
    sprite->extended = true;
    sprite->skeletonBlock = copy;
    sprite->skeletonBlockSize = block.Count();
    sprite->xOrigin = xOrigin;
    sprite->yOrigin = yOrigin;
    return index;
}
