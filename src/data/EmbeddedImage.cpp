// Embedded images (see EmbeddedImage.h).
#include "data/EmbeddedImage.h"

#include <cstring>

#include "data/GameDataBlock.h"
#include "render/TextureTable.h"
#include "vm/MemoryManager.h"

namespace {

// The array is owned here, while the names and page entries in it point into the loaded data file,
// so only the array itself is ever freed. Pointer and count change together.
EmbeddedImage* s_images = nullptr;
uint32_t s_embeddedImageCount = 0;

}  // namespace

bool EMBI_Load(uint32_t payload, uint32_t length)
{
    // The old table goes first and the new one is stored only after its last record passes, so a
    // failed load leaves an empty table.
    EmbeddedImage_FreeAll();
    DataReader reader("EMBI");
    uint32_t version = 0;
    uint32_t count = 0;
    if (length < 8 || !reader.U32(payload, &version, "version") || !reader.U32(payload + 4, &count, "count"))
        return false;
    if (version != 1) {
        GameData_Fail("EMBI", "version %u is not 1", version);
        return false;
    }
    // The product is taken in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits
    // and pass.
    if (uint64_t{count} * 8 > length - 8) {
        GameData_Fail("EMBI", "%u records do not fit its %u bytes", count, length);
        return false;
    }
    EmbeddedImage* images = static_cast<EmbeddedImage*>(MEM_ALLOC_CLEAR(sizeof(EmbeddedImage) * (count + 1)));
    for (uint32_t i = 0; i < count; ++i) {
        // Record 2 starts at payload + 24; the size check above covers both of its words.
        const uint32_t record = payload + 8 + 8 * i;
        const uint32_t entry = DataReader::RawU32(record + 4);
        // Page entries are read as 16-bit fields in place.
        if (!reader.Text(DataReader::RawU32(record), &images[i].name, "image name") ||
            (entry != 0 && (!reader.Range(entry, sizeof(TexturePageEntry), "image page entry") || entry % 2 != 0))) {
            if (entry % 2 != 0)
                GameData_Fail("EMBI", "image %u: page entry at odd offset 0x%x", i, entry);
            // The array is still local at this point, so it must be freed before leaving.
            MemFree(images);
            return false;
        }
        images[i].entry = entry != 0 ? reinterpret_cast<TexturePageEntry*>(DataFile.base + entry) : nullptr;
    }
    s_images = images;
    s_embeddedImageCount = count;
    return true;
}

EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring)
{
    if (name == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < s_embeddedImageCount; ++i) {
        const char* candidate = s_images[i].name;
        if (candidate == nullptr)
            continue;
        // An empty text with substring set matches the first image that has a name.
        if (substring ? strstr(candidate, name) != nullptr : strcmp(candidate, name) == 0)
            return &s_images[i];
    }
    return nullptr;
}

void EmbeddedImage_FreeAll()
{
    MemFree(s_images);
    s_images = nullptr;
    s_embeddedImageCount = 0;
}
