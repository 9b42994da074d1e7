// CSkeletonSprite: loading, the page hooks and the list queries (see
// SkeletonSprite.h).
#include "data/SkeletonSprite.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/SkeletonText.h"
#include "console/Console.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "image/Image.h"
#include "io/LoadSave.h"
#include "render/TextureTable.h"
#include "skeleton/SkAtlas.h"
#include "skeleton/SkClipper.h"
#include "skeleton/SkJsonReader.h"
#include "skeleton/SkSkeletonData.h"
#include "vm/BitOps.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"

namespace {

// One page image of a data-file load. The blob points into the caller's block and is not owned
// here, so that block must stay in memory until the page textures have been made.
struct PageImage {
    const uint8_t* blob;
    uint32_t size;
    int32_t width, height;
};

// The page table of the load in progress (kept and reused: never shrunk).
std::vector<PageImage> s_pages;
// Also picks the source of the page images: 0 makes CreatePageTexture read files, any other value
// makes it take entries from s_pages.
uint32_t s_pageCount = 0;
uint32_t s_nextPage = 0;
// Set only while a skeleton sprite is destroyed: only then are its pages'
// textures freed. (An atlas made for a single attachment has no hooks: it
// points at another atlas's texture.)
bool s_freePageTextures = false;

// One message shared by all skeleton sprites; a later failure replaces it.
std::string s_lastError;
int32_t s_errorCount = 0;

// Reads a whole file from the save area, else beside the game; null when
// neither has it.
char* ReadSkeletonFile(const char* name, size_t* size)
{
    // The save area is asked first, so a file there hides one of the same name beside the game.
    // The caller owns the returned buffer and releases it with MemFree.
    if (LoadSave_SaveFileExists(name))
        return LoadSave_ReadSaveFile(name, size);
    if (LoadSave_BundleFileExists(name))
        return LoadSave_ReadBundleFile(name, size);
    return nullptr;
}

// Given to SkAtlas_Create as the hook that supplies a page's size and texture, from the page table
// or from an image file. If the file is absent or does not decode, the page is left as it came in.
void CreatePageTexture(SkAtlasPage* page, const char* path)
{
    if (s_pageCount != 0) {
        // Pages take table entries in the order the hook is called, so the records must follow the
        // order of the pages in the atlas text.
        const PageImage& image = s_pages[s_nextPage];
        page->width = image.width;
        page->height = image.height;
        page->texture = Texture_CreateFromPixels(0, 0, image.blob, static_cast<int>(image.size));
        // The cursor stops at the last entry instead of running off the table. With 2 entries and
        // 3 pages, the pages get entries 0, 1 and 1.
        if (s_nextPage + 1 < s_pageCount)
            ++s_nextPage;
        return;
    }
    size_t size = 0;
    char* bytes = ReadSkeletonFile(path, &size);
    if (bytes == nullptr)
        return;
    int32_t width = 0, height = 0;
    // The decoder takes a signed 32-bit length, so a larger file is not decoded and goes straight
    // to the release below.
    const uint8_t* pixels =
        size <= INT32_MAX ? DecodePNG(bytes, static_cast<int32_t>(size), &width, &height, false) : nullptr;
    if (pixels != nullptr) {
        page->width = width;
        page->height = height;
        page->texture = Texture_CreateFromPixels(width, height, pixels, width * height * 4);
    }
    // Runs after the texture call, which still reads the decoded pixels. Both releases are also
    // reached when decoding failed.
    FreeDecodedPNG();
    MemFree(bytes);
}

void DisposePageTexture(SkAtlasPage* page)
{
    if (s_freePageTextures && page->texture >= 0) {
        Texture_Free(page->texture);
        // Marks the page as having no texture, so disposing it again frees nothing twice.
        page->texture = -1;
    }
}

CDS_List* ListOf(int32_t id)
{
    return DsLists.Get(id);
}

// Appends the name of every item (animations, skins, bones or slots) to the
// list of the id, when it names one.
template <typename Items>
void AppendNames(int32_t id, const Items& items)
{
    // An id that names no list is ignored, so the list queries below need no check of their own.
    CDS_List* list = ListOf(id);
    if (list == nullptr)
        return;
    for (const auto& item : items) {
        ScriptValue value;
        // Gives MakeStringValue a defined value to write over; each item has its own value,
        // released once the list has been handed it.
        SetValueUndefined(&value);
        MakeStringValue(&value, item->name.c_str());
        list->Add(&value);
        ReleaseValue(&value);
    }
}

}  // namespace

// The pointer is into the shared string, so it holds only until the message is next set or reset.
const char* SkeletonSprite_LastError()
{
    return s_lastError.c_str();
}

void SkeletonSprite_SetLastError(const char* format, ...)
{
    char text[1536];
    va_list args;
    va_start(args, format);
    // The text is built in a local buffer before the old message is replaced, so an argument may
    // point into that old message. Anything beyond 1535 characters is cut off.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    s_lastError = text;
}

int32_t SkeletonSprite_ErrorCount()
{
    return s_errorCount;
}

// Counting is separate from setting the message: a failed load in this code records its text but
// leaves the count alone.
void SkeletonSprite_CountError()
{
    ++s_errorCount;
}

void SkeletonSprite_ResetErrors()
{
    s_errorCount = 0;
    s_lastError.clear();
}

CSkeletonSprite::CSkeletonSprite() = default;

CSkeletonSprite::~CSkeletonSprite()
{
    // DisposePageTexture reads this flag while SkAtlas_Dispose runs inside Free, so it must be set
    // around the whole call. It is cleared afterwards so that atlases disposed elsewhere leave
    // their textures alone.
    s_freePageTextures = true;
    Free();
    s_freePageTextures = false;
}

// Goes from user to used: the reader was created on the atlas, so the atlas goes last. Each
// pointer is nulled so that IsValid and the queries see an empty sprite instead of freed memory.
void CSkeletonSprite::Free()
{
    SkSkeletonData_Dispose(m_data);
    m_data = nullptr;
    SkJsonReader_Dispose(m_reader);
    m_reader = nullptr;
    SkClipper_Dispose(m_clipper);
    m_clipper = nullptr;
    SkAtlas_Dispose(m_atlas);
    m_atlas = nullptr;
}

bool CSkeletonSprite::IsValid() const
{
    // All three are needed because a load that fails on the JSON leaves the atlas and reader in
    // place with m_data null.
    return m_reader != nullptr && m_data != nullptr && m_atlas != nullptr;
}

// The common end of every load. Callers run Free first, since the members are overwritten here
// without being disposed. On failure, whatever was already made stays in the members until the
// next Free.
bool CSkeletonSprite::LoadTexts(const char* json, uint32_t jsonLength, const char* atlas, uint32_t atlasLength,
                                const char* folder, bool report)
{
    std::string error;
    // The page hook runs from here, so s_pageCount, and for a data-file load s_pages and
    // s_nextPage, must be set before this call.
    m_atlas = SkAtlas_Create(atlas, atlasLength, folder, &error, {CreatePageTexture, DisposePageTexture});
    if (m_atlas == nullptr) {
        SkeletonSprite_SetLastError("atlas: %s", error.c_str());
        if (report)
            DebugConsole->Output("Error: %s\n", SkeletonSprite_LastError());
        return false;
    }
    if (report) {
        // front() on an empty vector is undefined, so an atlas without regions or pages skips its
        // line.
        if (!m_atlas->regions.empty()) {
            const SkAtlasRegion& region = *m_atlas->regions.front();
            DebugConsole->Output("First region name: %s, x: %d, y: %d\n", region.name.c_str(), region.x, region.y);
        }
        if (!m_atlas->pages.empty()) {
            const SkAtlasPage& page = *m_atlas->pages.front();
            DebugConsole->Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width, page.height);
        }
    }
    // The reader is built on the atlas, which is why the atlas is parsed first.
    m_reader = SkJsonReader_Create(m_atlas);
    m_data = SkJsonReader_ReadSkeletonData(m_reader, json, jsonLength);
    if (m_data == nullptr) {
        // The reader's text goes in as an argument, not as the format, so a percent sign in it is
        // printed as it stands.
        SkeletonSprite_SetLastError("%s", m_reader->error.c_str());
        if (report)
            DebugConsole->Output("Error: %s\n", m_reader->error.c_str());
        return false;
    }
    if (report)
        DebugConsole->Output("Default skin name: %s\n",
                             m_data->defaultSkin != nullptr ? m_data->defaultSkin->name.c_str() : "(none)");
    return true;
}

// Needs the data as well as the reader, so a load that failed reports nothing here, whatever its
// reader had noted.
bool CSkeletonSprite::HasNotApplied() const
{
    return m_reader != nullptr && m_data != nullptr && !m_reader->notApplied.empty();
}

void CSkeletonSprite::ReportNotApplied(const char* label) const
{
    if (m_reader == nullptr || m_data == nullptr)
        return;
    for (const std::string& what : m_reader->notApplied)
        ReleaseConsole->Output("Skeleton sprite '%s': not applied: %s\n", label, what.c_str());
}

bool CSkeletonSprite::LoadFromFile(const char* path)
{
    // The old skeleton goes before the path is looked at, so even a null path leaves the sprite
    // empty.
    Free();
    if (path == nullptr)
        return false;
    // The name runs from after the last separator to the last "." after it.
    const char* end = path + strlen(path);
    const char* separator = nullptr;
    const char* dot = nullptr;
    // Walks backwards, so the first dot met is the last one in the name, and stopping at a
    // separator keeps dots in folder names out of it. "art/v1.2/hero.min.json" gives the folder
    // "art/v1.2/" and the name "hero.min".
    for (const char* p = end; p > path; --p) {
        const char c = p[-1];
        if (c == '/' || c == '\\') {
            separator = p - 1;
            break;
        }
        if (c == '.' && dot == nullptr)
            dot = p - 1;
    }
    const char* nameStart = separator != nullptr ? separator + 1 : path;
    const char* nameEnd = dot != nullptr ? dot : end;
    // Keeps its trailing separator, so the names below are joined without adding one.
    const std::string folder(path, static_cast<size_t>(nameStart - path));
    const std::string name(nameStart, static_cast<size_t>(nameEnd - nameStart));
    // Reached by a path that ends in a separator, or by one such as "art/.json" whose only dot
    // opens the name.
    if (name.empty())
        return false;
    // An earlier load from the data file may have left a count behind; 0 makes the page hook read
    // image files for this one.
    s_pageCount = 0;
    const std::string atlasName = folder + name + ".atlas";
    const std::string jsonName = folder + name + ".json";
    size_t atlasSize = 0, jsonSize = 0;
    char* atlas = ReadSkeletonFile(atlasName.c_str(), &atlasSize);
    char* json = ReadSkeletonFile(jsonName.c_str(), &jsonSize);
    bool loaded = false;
    // Both files are required, and their sizes are checked before being narrowed to 32 bits.
    if (atlas != nullptr && json != nullptr && atlasSize <= UINT32_MAX && jsonSize <= UINT32_MAX)
        loaded = LoadTexts(json, static_cast<uint32_t>(jsonSize), atlas, static_cast<uint32_t>(atlasSize),
                           folder.c_str(), true);
    // Reached whether or not the load succeeded, and also when only one of the two files was
    // found.
    MemFree(atlas);
    MemFree(json);
    return loaded;
}

// Expects the caller to have filled the page table and checked that both texts lie inside the
// block.
bool CSkeletonSprite::LoadFromBlock(const uint8_t* json, uint32_t jsonLength, uint32_t atlasLength)
{
    // Restored in copies: the data file's bytes stay as they were, so a
    // second load of the same file reads them the same way.
    std::vector<uint8_t> jsonText(json, json + jsonLength);
    // The atlas text starts right where the JSON text ends, with nothing between them.
    std::vector<uint8_t> atlasText(json + jsonLength, json + jsonLength + atlasLength);
    SkeletonText_Restore(jsonText.data(), jsonText.size());
    SkeletonText_Restore(atlasText.data(), atlasText.size());
    // Without this, a second load would start at the page entry where the previous one stopped.
    s_nextPage = 0;
    return LoadTexts(reinterpret_cast<const char*>(jsonText.data()), jsonLength,
                     reinterpret_cast<const char*>(atlasText.data()), atlasLength, "", false);
}

// Reads a block laid out as the JSON text, the atlas text, then for each page a 12-byte record
// (width, height, image size) followed directly by its image. With texts of 1000 and 200 bytes the
// first record is at 1200 and its image at 1212; if that image has 500 bytes, the next record is
// at 1712.
bool CSkeletonSprite::LoadFromData(const uint8_t* json, uint64_t available, uint32_t jsonLength, uint32_t atlasLength,
                                   uint32_t pageCount)
{
    Free();
    // Added in 64 bits, since two 32-bit lengths could wrap to a small sum and pass the check.
    uint64_t at = static_cast<uint64_t>(jsonLength) + atlasLength;
    if (at > available) {
        SkeletonSprite_SetLastError("the JSON text (%u bytes) and atlas text (%u bytes) run past the end of the file",
                                    jsonLength, atlasLength);
        return false;
    }
    // Every page record must lie inside the file; a page count is not
    // trusted beyond the records that fit.
    if (pageCount > (available - at) / 12) {
        // Dividing the space left avoids a product that could overflow. With 100 bytes left 8
        // records fit, so a count of 9 ends here, before the table is resized for it.
        SkeletonSprite_SetLastError("%u page records do not fit the %llu bytes after the texts", pageCount,
                                    static_cast<unsigned long long>(available - at));
        return false;
    }
    if (s_pages.size() < pageCount)
        s_pages.resize(pageCount);
    for (uint32_t i = 0; i < pageCount; ++i) {
        // The earlier count check allowed for the records alone; the images take space too, so
        // each record is checked again.
        if (available - at < 12) {
            SkeletonSprite_SetLastError("page %u's record runs past the end of the file", i);
            return false;
        }
        const uint32_t width = ReadLittleEndian32(json + at);
        const uint32_t height = ReadLittleEndian32(json + at + 4);
        const uint32_t size = ReadLittleEndian32(json + at + 8);
        at += 12;
        // at stays no greater than available throughout, so the subtraction cannot wrap. The
        // INT32_MAX limits cover the signed casts made here and in CreatePageTexture.
        if (size > available - at || size > INT32_MAX || width > INT32_MAX || height > INT32_MAX) {
            SkeletonSprite_SetLastError("page %u's image (%u bytes) runs past the end of the file", i, size);
            return false;
        }
        s_pages[i] = PageImage{json + at, size, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        at += size;
    }
    // Set only after every record has passed its checks, just before the load that uses the table.
    s_pageCount = pageCount;
    return LoadFromBlock(json, jsonLength, atlasLength);
}

// The form with a single page and no record: the image follows the texts directly, and its size
// and dimensions come from the caller.
bool CSkeletonSprite::LoadFromDataSinglePage(const uint8_t* json, uint64_t available, uint32_t jsonLength,
                                             uint32_t atlasLength, uint32_t imageSize, uint32_t width, uint32_t height)
{
    Free();
    const uint64_t texts = static_cast<uint64_t>(jsonLength) + atlasLength;
    // texts is 64 bits wide, so adding the image size cannot wrap.
    if (texts + imageSize > available || imageSize > INT32_MAX || width > INT32_MAX || height > INT32_MAX) {
        SkeletonSprite_SetLastError(
            "the texts (%u and %u bytes) and page image (%u bytes) run past the end of the file", jsonLength,
            atlasLength, imageSize);
        return false;
    }
    if (s_pages.empty())
        s_pages.resize(1);
    s_pages[0] = PageImage{json + texts, imageSize, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    s_pageCount = 1;
    return LoadFromBlock(json, jsonLength, atlasLength);
}

int32_t CSkeletonSprite::GetPageCount() const
{
    return m_atlas != nullptr ? static_cast<int32_t>(m_atlas->pages.size()) : 0;
}

int32_t CSkeletonSprite::GetPageTexture(int32_t n) const
{
    if (m_atlas == nullptr || m_atlas->pages.empty())
        return -1;
    // An index out of range falls back to the first page: with 3 pages, n = 5 gives page 0. Only
    // an atlas that is absent or has no pages gives -1.
    if (n < 0 || static_cast<size_t>(n) >= m_atlas->pages.size())
        n = 0;
    return m_atlas->pages[static_cast<size_t>(n)]->texture;
}

void CSkeletonSprite::GetAnimationList(int32_t id) const
{
    if (m_data != nullptr)
        AppendNames(id, m_data->animations);
}

void CSkeletonSprite::GetSkinList(int32_t id) const
{
    if (m_data != nullptr)
        AppendNames(id, m_data->skins);
}

void CSkeletonSprite::GetBoneList(int32_t id) const
{
    if (m_data != nullptr)
        AppendNames(id, m_data->bones);
}

void CSkeletonSprite::GetSlotList(int32_t id) const
{
    if (m_data != nullptr)
        AppendNames(id, m_data->slots);
}

void CSkeletonSprite::GetSlotData(int32_t id) const
{
    // The list is checked before any map is created, because a map made without a list to go into
    // would have nothing holding its id.
    if (m_data == nullptr || ListOf(id) == nullptr)
        return;
    for (const auto& slot : m_data->slots) {
        // This is the attachment named in the skeleton data, not the one an instance is showing
        // now; CSkeletonInstance::GetSlotData answers for the current pose.
        const char* attachment = slot->attachmentName.empty() ? "(none)" : slot->attachmentName.c_str();
        // Each entry is a key, a number and a string; the values here are strings, so the number
        // is passed as 0.0.
        const int32_t map = DsMap_CreateWithEntries(3, "name", 0.0, slot->name.c_str(), "bone", 0.0,
                                                    slot->boneData->name.c_str(), "attachment", 0.0, attachment);
        Ds_ListAddMap(id, map);
    }
}
