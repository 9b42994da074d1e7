// CSprite: life cycle, the SPRT record, textures and page entries, frame
// images read back from texture pages, and the run-time changes of bitmap
// sprites.
#include "data/Sprite.h"
#include "data/VectorSprite.h"

#include <cmath>
#include <cstring>

#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/GameDataBlock.h"
#include "data/Header.h"
#include "data/SkeletonInstance.h"
#include "data/SkeletonSprite.h"
#include "ds/DsTables.h"
#include "image/Image.h"
#include "data/TexturePages.h"
#include "console/Console.h"
#include "render/GPUTexture.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "vm/InstanceRecord.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"

namespace {

// Turns sprite records of the data file into CSprite objects and lets running code build, extend
// and merge bitmap sprites. LoadFromChunk fills the common fields, then reads the bitmap frames
// itself or passes the body to the vector or skeleton reader. Page entries are either borrowed,
// pointing into the loaded file, or owned, built here from frameImages; ownsEntries tells which,
// and decides what may be freed or rebuilt. After the images change, CreateTextures must run
// before BuildTexturePageEntries, because the entries store the new texture ids.
constexpr uint32_t kPageEntrySize = 22;
// Frame counts and sizes beyond these are not a sprite of this system.
constexpr int32_t kMaxFrames = 1 << 20;
constexpr int32_t kMaxSide = 1 << 15;

// A count of zero or less still allocates one element, so the result is never null. That matters
// for pageEntries, where non-null means the sprite has an entry list even with no frames. Loaders
// skip absent entries and rely on the cleared memory to leave them null.
template <typename T>
T* AllocArray(int32_t count)
{
    const size_t bytes = sizeof(T) * static_cast<size_t>(count > 0 ? count : 1);
    T* block = static_cast<T*>(MEM_ALLOC_CLEAR(bytes));
    if (block == nullptr)
        FatalOutOfMemory(bytes);
    return block;
}

// Resizes in place, down as well as up, and keeps at least one element. Slots beyond the old
// length are not set here: the caller must fill them before anything reads or deletes them.
template <typename T>
void GrowArray(T*& array, int32_t count)
{
    const size_t bytes = sizeof(T) * static_cast<size_t>(count > 0 ? count : 1);
    if (MEM_REALLOC_PTR(array, bytes) == nullptr)
        FatalOutOfMemory(bytes);
}

// Gives -1 for a missing or invalid image, the same value that marks a freed slot in textureIds.
int CreateTextureFromBitmap(const CBitmap32* image)
{
    if (image == nullptr || !image->IsValid())
        return -1;
    const Bitmap32Data data = image->GetData();
    return Texture_CreateFromPixels(image->GetWidth(), image->GetHeight(), data.pixels, data.byteSize);
}

}  // namespace

// The radius is the distance from the origin to the farthest corner, rounded up, so a circle of
// that size covers the frame at any rotation. For a 64 x 32 frame with origin (0, 0) the far
// corner gives sqrt(4096 + 1024) = 71.6, so 72; with origin (32, 16) all corners give 35.8, so 36.
int32_t Sprite_CullRadius(int32_t width, int32_t height, int32_t xo, int32_t yo)
{
    // The origin comes from the file unchecked: it may lie anywhere in the
    // 32-bit range, so the distances are taken in 64 bits, squared in double
    // and the radius held to the int range.
    const double dx[2] = {static_cast<double>(xo), static_cast<double>(static_cast<int64_t>(width) - xo)};
    const double dy[2] = {static_cast<double>(yo), static_cast<double>(static_cast<int64_t>(height) - yo)};
    double radius = 0.0;
    for (double a : dx) {
        for (double b : dy) {
            const double r = std::ceil(std::sqrt(a * a + b * b));
            if (r > radius)
                radius = r;
        }
    }
    // The comparison comes before the cast because converting a double outside the int range is
    // undefined.
    return radius < static_cast<double>(INT32_MAX) ? static_cast<int32_t>(radius) : INT32_MAX;
}

// The remainder in C++ takes the sign of n, so a negative one is moved up by count: with 4 frames,
// 5 gives 1 and -1 gives 3. The count must be positive, since zero would divide by zero; callers
// check first.
int32_t Sprite_WrapFrame(int32_t n, int32_t count)
{
    int32_t r = n % count;
    return r < 0 ? r + count : r;
}

CSprite::CSprite()
{
    Clear();
}

CSprite::~CSprite()
{
    Clear();
}

// The pointer array belongs to the sprite in both cases. The entries themselves are freed only
// when ownsEntries is set, since borrowed ones lie inside the data file's memory.
void CSprite::FreeOwnedEntries()
{
    if (pageEntries != nullptr && ownsEntries) {
        for (int32_t i = 0; i < ownedEntryCount; ++i) {
            // The handle layer must drop the entry while its address is still valid.
            TextureHandle_ForgetPage(pageEntries[i]);
            MemFree(pageEntries[i]);
        }
        MemFree(pageEntries);
    } else {
        MemFree(pageEntries);
    }
    pageEntries = nullptr;
    ownsEntries = false;
    ownedEntryCount = 0;
}

void CSprite::FreeFrameImages()
{
    for (int32_t i = 0; i < imageCount; ++i)
        delete frameImages[i];
    MemFree(frameImages);
    frameImages = nullptr;
    imageCount = 0;
}

// Brings the sprite back to an empty 1 x 1 bitmap sprite. The loaders and the run-time builders
// start from here, so a sprite can be filled again without keeping its old frames. Name and index
// are reset too; a caller that needs them must save them first.
void CSprite::Clear()
{
    delete skeleton;
    skeleton = nullptr;
    FreeVectorData();
    vectorEntryCount = 0;
    FreeOwnedEntries();
    FreeFrameImages();
    // Walks textureIds, so it has to run before that array is freed and textureCount is zeroed.
    FreeTextures();
    MemFree(textureIds);
    textureIds = nullptr;
    textureCount = 0;
    frameCount = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    width = height = 1;
    transparent = true;
    smooth = false;
    preload = true;
    bboxMode = 0;
    precise = true;
    xOrigin = yOrigin = 0;
    cullRadius = 0;
    FreeMasks();
    name = nullptr;
    index = 0;
    kind = SPRITE_BITMAP;
}

// Reads the fixed 60-byte part, then the optional extension, then the body that kind selects. The
// offset body moves forward with each part. A false return can leave the sprite partly filled; the
// next Clear releases what it holds.
bool CSprite::LoadFromChunk(uint32_t record)
{
    Clear();
    DataReader reader("SPRT");
    if (!reader.Range(record, 60, "sprite record"))
        return false;
    auto word = [&](uint32_t at) { return DataReader::RawI32(record + at); };
    width = word(4);
    height = word(8);
    bboxLeft = word(12);
    bboxRight = word(16);
    bboxBottom = word(20);
    bboxTop = word(24);
    transparent = word(28) != 0;
    smooth = word(32) != 0;
    preload = word(36) != 0;
    bboxMode = word(40);
    const int32_t collision = word(44);
    // The collision word is a choice of modes: 1 is precise, 2 is the rotated box, and other
    // values set neither flag.
    precise = collision == 1;
    rotatedBox = collision == 2;
    xOrigin = word(48);
    yOrigin = word(52);
    frameCount = word(56);
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        GameData_Fail("SPRT", "sprite record at 0x%x: frame size %d x %d", record, width, height);
        return false;
    }

    uint32_t body = record + 60;
    // A frame count of -1 marks an extended record. Its kind is at offset 64 and its body at 68,
    // or at 76 in the version 2 runtime, which puts speed and speedType in between. The count is
    // then set to 0 so that -1 never reaches the code that uses it as a length.
    if (frameCount == -1) {
        if (!reader.Range(record, 68, "sprite record"))
            return false;
        kind = word(64);
        body = record + 68;
        if (g_IsVersion2Runtime) {
            if (!reader.Range(record, 76, "sprite record"))
                return false;
            speed = DataReader::RawF32(record + 68);
            speedType = word(72);
            body = record + 76;
        }
        frameCount = 0;
    } else {
        kind = SPRITE_BITMAP;
    }
    if (kind == SPRITE_VECTOR)
        return LoadVectorBody(record, body);
    // A skeleton that cannot be read does not fail the load: LoadSkeletonBody reports it and the
    // sprite stays in the table.
    if (kind == SPRITE_SKELETON) {
        LoadSkeletonBody(record, body);
        return true;
    }
    // A kind not handled here loads as a sprite without frames instead of stopping the game's
    // load.
    if (kind != SPRITE_BITMAP) {
        frameCount = 0;
        return true;
    }

    // After an extended record the real frame count is the first word of the body.
    if (g_IsVersion2Runtime && frameCount == 0) {
        if (!reader.I32(body, &frameCount, "sprite frame count"))
            return false;
        body += 4;
    }
    if (frameCount < 0 || frameCount > kMaxFrames) {
        GameData_Fail("SPRT", "sprite record at 0x%x: %d frames", record, frameCount);
        return false;
    }
    // Covers the frame list and the mask count after it in one check: for 3 frames, 12 bytes of
    // offsets plus 4. The 64-bit factor keeps the product from wrapping.
    if (!reader.Range(body, 4ull * frameCount + 4, "sprite frame list"))
        return false;
    pageEntries = AllocArray<TexturePageEntry*>(frameCount);
    for (int32_t i = 0; i < frameCount; ++i) {
        const uint32_t entry = DataReader::RawU32(body + 4 * static_cast<uint32_t>(i));
        // The slot stays null, so users of pageEntries must test each entry as well as the array.
        if (entry == 0)
            continue;
        // Entries are read as 16-bit fields in place.
        if ((entry & 1) != 0 || !reader.Range(entry, kPageEntrySize, "sprite frame's page entry")) {
            if ((entry & 1) != 0)
                GameData_Fail("SPRT", "sprite record at 0x%x: page entry 0x%x is not 2-byte aligned", record, entry);
            return false;
        }
        pageEntries[i] = reinterpret_cast<TexturePageEntry*>(DataFile.base + entry);
    }
    body += 4 * static_cast<uint32_t>(frameCount);
    const int32_t maskTotal = DataReader::RawI32(body);
    if (maskTotal >= 1) {
        // Masks hold one bit per pixel with rows padded to whole bytes: a 17 x 10 frame takes 3
        // bytes a row, 30 in all. With the limits on side and count, the total is at most 2^12 x
        // 2^15 x 2^20 = 2^47 bytes, well inside 64 bits.
        const uint64_t maskBytes = static_cast<uint64_t>((width + 7) / 8) * static_cast<uint64_t>(height);
        if (maskTotal > kMaxFrames ||
            !reader.Range(body + 4, maskBytes * static_cast<uint64_t>(maskTotal), "sprite collision masks"))
            return false;
        // Points into the loaded file; nothing is copied.
        packedMasks = DataFile.base + body + 4;
        packedMaskCount = maskTotal;
        // One mask per frame means each frame has its own; any other count is not treated as a
        // per-frame set.
        separateMasks = maskTotal == frameCount;
    } else {
        packedMasks = nullptr;
        packedMaskCount = 0;
    }
    cullRadius = Sprite_CullRadius(width, height, xOrigin, yOrigin);
    return true;
}

// Reads the format word and passes the data behind the header to the skeleton, with the header's
// remaining words as arguments. The header is 24 bytes for formats below 2 and 16 bytes for format
// 2. Each failing branch only records its message; the IsValid test below then handles all
// failures in one place.
void CSprite::LoadSkeletonBody(uint32_t record, uint32_t body)
{
    DataReader reader("SPRT");
    frameCount = 0;
    pageEntries = nullptr;
    skeleton = new CSkeletonSprite();
    const uint64_t available = body <= DataFile.size ? DataFile.size - body : 0;
    const uint8_t* block = DataFile.base + body;
    // Reads without a range check, so available must be tested before a word is used.
    auto word = [&](uint32_t n) { return DataReader::RawU32(body + 4 * n); };
    if (available < 12) {
        SkeletonSprite_SetLastError("the skeleton block at 0x%x runs past the end of the file", body);
    } else if (word(0) < 2) {
        if (available < 24)
            SkeletonSprite_SetLastError("the skeleton block at 0x%x runs past the end of the file", body);
        else
            skeleton->LoadFromDataSinglePage(block + 24, available - 24, word(1), word(2), word(3), word(4), word(5));
    } else if (word(0) == 2) {
        if (available < 16)
            SkeletonSprite_SetLastError("the skeleton block at 0x%x runs past the end of the file", body);
        else
            skeleton->LoadFromData(block + 16, available - 16, word(1), word(2), word(3));
    } else {
        SkeletonSprite_SetLastError("skeleton format version %u is not known", word(0));
    }
    // The record's name (the sprite table gives the sprite its name later).
    auto recordName = [&] {
        const char* label = nullptr;
        if (!reader.Text(DataReader::RawU32(record), &label, "sprite name") || label == nullptr)
            label = "";
        return label;
    };
    if (skeleton->IsValid()) {
        // A usable skeleton can still carry something that was not applied; this is reported
        // without counting as an error.
        if (skeleton->HasNotApplied())
            skeleton->ReportNotApplied(recordName());
        return;
    }
    const char* label = recordName();
    SkeletonSprite_SetLastError("Skeleton Error Detected: %s - %s\n", label, SkeletonSprite_LastError());
    SkeletonSprite_CountError();
    char bangs[78];
    // 77 marks and the terminator fill the 78 bytes exactly.
    memset(bangs, '!', 77);
    bangs[77] = '\0';
    ReleaseConsole->Output("%s\n", bangs);
    ReleaseConsole->Output("%s\n", bangs);
    ReleaseConsole->Output("%s", SkeletonSprite_LastError());
    ReleaseConsole->Output("%s\n", bangs);
    ReleaseConsole->Output("%s\n", bangs);
}

// True means that the search ran, not that it found a slot. The list must exist beforehand, and
// the sprite must be a skeleton one.
bool CSprite::SkeletonFindSlot(CInstance* instance, float x, float y, int32_t list)
{
    if (instance == nullptr || kind != SPRITE_SKELETON || skeleton == nullptr || DsLists.Get(list) == nullptr)
        return false;
    const InstanceRecord* record = Instance_Record(instance);
    float t = SkeletonInstance_ImageIndex(instance);
    const CSkeletonInstance* own = SkeletonInstance_Of(instance);
    const float n = own != nullptr ? own->GetTrackFrameCount(this, 0) : 0.0f;
    // Wraps the image index into 0 up to n, below zero too, because floor rounds down: with n = 5,
    // 7.5 becomes 2.5 and -1 becomes 4. Without a positive track length the index is used as it
    // is.
    if (n > 0.0f)
        t = (t / n - std::floor(t / n)) * n;
    skeleton->FindSlot(instance, nullptr, nullptr, t, record->m_x, record->m_y, record->m_imageXScale,
                       record->m_imageYScale, record->m_imageAngle, x, y, list);
    return true;
}

// Leaves the array and textureCount in place with each id at -1, so a second call frees nothing
// twice.
void CSprite::FreeTextures()
{
    for (int32_t i = 0; i < textureCount; ++i) {
        if (textureIds[i] >= 0)
            Texture_Free(textureIds[i]);
        textureIds[i] = -1;
    }
}

// Makes one texture per frame from frameImages. The old ids are freed first, because resizing the
// array and overwriting its slots would lose them.
void CSprite::CreateTextures()
{
    FreeTextures();
    // Borrowed entries already name their texture pages, so such a sprite needs no textures of its
    // own.
    if (pageEntries != nullptr && !ownsEntries)
        return;
    GrowArray(textureIds, frameCount);
    textureCount = frameCount;
    for (int32_t i = 0; i < frameCount; ++i) {
        // A frame without an image gets -1 and keeps its place, so ids and frame numbers stay
        // aligned.
        textureIds[i] = CreateTextureFromBitmap(i < imageCount ? frameImages[i] : nullptr);
        if (preload && textureIds[i] >= 0)
            Texture_Preload(textureIds[i]);
    }
}

// Gives each image an owned entry that covers its whole texture; the offsets stay at zero from the
// cleared allocation. Run it after CreateTextures, since it copies the ids found there.
void CSprite::BuildTexturePageEntries()
{
    if (pageEntries != nullptr && !ownsEntries)
        return;
    FreeOwnedEntries();
    pageEntries = AllocArray<TexturePageEntry*>(imageCount);
    for (int32_t i = 0; i < imageCount; ++i) {
        TexturePageEntry* entry = AllocArray<TexturePageEntry>(1);
        const CBitmap32* image = frameImages[i];
        const int16_t w = static_cast<int16_t>(image != nullptr ? image->GetWidth() : 0);
        const int16_t h = static_cast<int16_t>(image != nullptr ? image->GetHeight() : 0);
        entry->width = entry->cropWidth = entry->originalWidth = w;
        entry->height = entry->cropHeight = entry->originalHeight = h;
        entry->texture = static_cast<int16_t>(i < textureCount ? textureIds[i] : -1);
        pageEntries[i] = entry;
    }
    ownsEntries = true;
    ownedEntryCount = imageCount;
}

// Versions above 7 put a list of page entries between the version word and the vector data;
// earlier ones go straight on to the data. The list is borrowed from the file, so ownsEntries
// stays false.
bool CSprite::LoadVectorBody(uint32_t record, uint32_t body)
{
    DataReader reader("SPRT");
    frameCount = 0;
    int32_t version = 0;
    if (!reader.I32(body, &version, "vector sprite version"))
        return false;
    body += 4;
    if (version > 7) {
        uint32_t count = 0;
        uint32_t entries = 0;
        if (!reader.List(body, &count, &entries, "vector sprite page entries"))
            return false;
        if (count > static_cast<uint32_t>(kMaxFrames)) {
            GameData_Fail("SPRT", "sprite record at 0x%x: %u vector page entries", record, count);
            return false;
        }
        pageEntries = AllocArray<TexturePageEntry*>(static_cast<int32_t>(count));
        // The list's length is kept apart from frameCount, which does not count these entries.
        vectorEntryCount = static_cast<int32_t>(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t entry = DataReader::RawU32(entries + 4 * i);
            if (entry == 0)
                continue;
            if ((entry & 1) != 0 || !reader.Range(entry, kPageEntrySize, "vector sprite's page entry")) {
                if ((entry & 1) != 0)
                    GameData_Fail("SPRT", "sprite record at 0x%x: page entry 0x%x is not 2-byte aligned", record,
                                  entry);
                return false;
            }
            pageEntries[i] = reinterpret_cast<TexturePageEntry*>(DataFile.base + entry);
        }
        // The vector data starts directly behind the list's last offset.
        body = entries + 4 * count;
    }
    // A zero-length check tests the offset itself. The length given to LoadSWF is the file size
    // minus body, which has no meaning for an offset past the end.
    if (!reader.Range(body, 0, "vector sprite blob"))
        return false;
    // The record's name, for a refusal's message.
    const char* recordName = nullptr;
    if (!reader.Text(DataReader::RawU32(record), &recordName, "sprite name"))
        return false;
    name = recordName;
    // Set only while LoadSWF runs, and cleared again whether or not it succeeds.
    vectorFromDataFile = true;
    const bool loaded = LoadSWF(DataFile.base + body, DataFile.size - body, xOrigin, yOrigin);
    vectorFromDataFile = false;
    return loaded;
}

// The frame number wraps, so any n is accepted once frameCount is known to be positive. The result
// is a handle when there are page entries and a plain texture id otherwise; -1 stands for no
// image.
int64_t CSprite::GetTexturePageEntry(int32_t n) const
{
    if (kind == SPRITE_VECTOR || frameCount <= 0)
        return -1;
    const int32_t frame = Sprite_WrapFrame(n, frameCount);
    if (pageEntries != nullptr)
        return pageEntries[frame] != nullptr ? TextureHandle_ForPage(pageEntries[frame]) : -1;
    return frame < textureCount ? textureIds[frame] : -1;
}

// The caller owns the returned four values, in the order left, top, right, bottom, and releases
// them with MemFree. A frame that is out of range or has no image gives a box of zeros, not null.
// Unlike GetTexturePageEntry, n does not wrap.
int32_t* CSprite::GetFrameBounds(int32_t n) const
{
    int32_t* box = AllocArray<int32_t>(4);
    if (n >= 0 && n < frameCount && kind == SPRITE_VECTOR && vectorTimeline != nullptr) {
        const VectorFrame& frame = vectorTimeline->frames[static_cast<size_t>(n)];
        box[0] = static_cast<int32_t>(frame.left);
        box[1] = static_cast<int32_t>(frame.top);
        box[2] = static_cast<int32_t>(frame.right);
        box[3] = static_cast<int32_t>(frame.bottom);
        return box;
    }
    if (n < 0 || n >= frameCount || kind != SPRITE_BITMAP)
        return box;
    if (pageEntries != nullptr) {
        const TexturePageEntry* entry = pageEntries[n];
        if (entry != nullptr) {
            box[0] = entry->xOffset;
            box[1] = entry->yOffset;
            // Right and bottom are offset plus size, so they lie one past the last column and row:
            // offset 4 and width 10 give 14.
            box[2] = entry->xOffset + entry->width;
            box[3] = entry->yOffset + entry->height;
        }
        return box;
    }
    if (n < imageCount && frameImages[n] != nullptr) {
        int32_t* bounds = frameImages[n]->GetOpaqueBounds();
        memcpy(box, bounds, 4 * sizeof(int32_t));
        MemFree(bounds);
    }
    return box;
}

TBitmap* CSprite::GetFrameImage(int32_t n) const
{
    if (n < 0 || n >= frameCount || n >= imageCount || kind != SPRITE_BITMAP || frameImages[n] == nullptr)
        return nullptr;
    return frameImages[n]->ToBitmap();
}

// Precondition: frameImages already has a slot n that is null or holds an image. The old image is
// deleted only after the new one has been read, so a failed read leaves the slot as it was.
bool CSprite::ReadFrameFromPage(int32_t n)
{
    const TexturePageEntry* entry = pageEntries != nullptr ? pageEntries[n] : nullptr;
    CBitmap32* image = TexturePages_ReadEntryImage(entry, nullptr);
    if (image == nullptr)
        return false;
    delete frameImages[n];
    frameImages[n] = image;
    // Counts the frames up to this one, which is why the frames are read in ascending order from
    // 0.
    imageCount = n + 1;
    return true;
}

bool CSprite::ReadImagesFromTexturePages()
{
    if (kind != SPRITE_BITMAP)
        return false;
    if (imageCount < frameCount) {
        GrowArray(frameImages, frameCount);
        // ReadFrameFromPage deletes what the slot holds, so new slots must be null first.
        for (int32_t i = imageCount; i < frameCount; ++i)
            frameImages[i] = nullptr;
    }
    for (int32_t j = 0; j < frameCount; ++j) {
        if (!ReadFrameFromPage(j))
            return false;
    }
    return true;
}

bool CSprite::HasFrameImages() const
{
    return imageCount > 0 && frameImages != nullptr;
}

CBitmap32* CSprite::ImageFrom(const IBitmap* image, bool transparent, bool smooth, bool raw)
{
    CBitmap32* frame = new CBitmap32();
    if (raw)
        frame->ConvertWithAlpha(image, transparent, smooth);
    else
        frame->ConvertAny(image, transparent, smooth);
    return frame;
}

// Rebuilds what is derived from the frame images. Textures come first because the entries store
// their ids.
void CSprite::ImageRefresh()
{
    CreateTextures();
    BuildTexturePageEntries();
    ComputeBoundingBox();
    BuildDefaultMasks();
}

void CSprite::CopyFrom(const CSprite& source)
{
    // Copying a sprite onto itself would clear the source before it is read.
    if (source.kind != SPRITE_BITMAP || &source == this)
        return;
    Clear();
    width = source.width;
    height = source.height;
    bboxLeft = source.bboxLeft;
    bboxTop = source.bboxTop;
    bboxRight = source.bboxRight;
    bboxBottom = source.bboxBottom;
    transparent = source.transparent;
    smooth = source.smooth;
    preload = source.preload;
    bboxMode = source.bboxMode;
    precise = source.precise;
    xOrigin = source.xOrigin;
    yOrigin = source.yOrigin;
    frameCount = source.frameCount;
    cullRadius = source.cullRadius;
    // Borrowed entries are shared: only the pointer array is duplicated, and both sprites point at
    // the same entries in the file. Owned entries must not be shared, as each sprite frees its
    // own; they are built anew below from the copied images.
    if (source.pageEntries != nullptr && !source.ownsEntries) {
        pageEntries = AllocArray<TexturePageEntry*>(source.frameCount);
        memcpy(pageEntries, source.pageEntries, sizeof(TexturePageEntry*) * static_cast<size_t>(source.frameCount));
        ownsEntries = false;
    }
    imageCount = source.imageCount;
    frameImages = AllocArray<CBitmap32*>(imageCount);
    for (int32_t i = 0; i < imageCount; ++i) {
        frameImages[i] = new CBitmap32();
        if (source.frameImages[i] != nullptr)
            frameImages[i]->Copy(*source.frameImages[i]);
    }
    CreateTextures();
    if (source.pageEntries == nullptr || source.ownsEntries)
        BuildTexturePageEntries();
    BuildDefaultMasks();
}

void CSprite::CreateFromBitmap(const IBitmap* image, bool isPrecise, bool isTransparent, bool isSmooth, bool isPreload,
                               int32_t xo, int32_t yo, bool raw)
{
    // Clear resets both, and they identify the sprite's place in the table rather than its
    // picture.
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName;
    index = keptIndex;
    frameCount = 1;
    width = image != nullptr ? image->GetWidth() : 0;
    height = image != nullptr ? image->GetHeight() : 0;
    transparent = isTransparent;
    smooth = isSmooth;
    preload = isPreload;
    precise = isPrecise;
    xOrigin = xo;
    yOrigin = yo;
    bboxMode = 0;
    frameImages = AllocArray<CBitmap32*>(1);
    imageCount = 1;
    frameImages[0] = ImageFrom(image, isTransparent, isSmooth, raw);
    ImageRefresh();
}

// The sprite's size is set by its first frame and later bitmaps are fitted to it: a 100 x 50 image
// added to a 64 x 64 sprite is resized to 64 x 64.
void CSprite::AddFrameFromBitmap(const IBitmap* image, bool isTransparent, bool isSmooth, bool raw)
{
    if (image == nullptr)
        return;
    // Frames drawn from the data file's pages get their images from there
    // first, so that every frame of a run-time sprite has an image.
    if (imageCount < frameCount)
        ReadImagesFromTexturePages();
    if (frameCount == 0) {
        width = image->GetWidth();
        height = image->GetHeight();
    }
    // Frames whose page could not be read get a blank image.
    const int32_t count = frameCount + 1;
    GrowArray(frameImages, count);
    for (int32_t i = imageCount; i < count - 1; ++i)
        frameImages[i] = new CBitmap32(width, height, 0);
    frameImages[count - 1] = ImageFrom(image, isTransparent, isSmooth, raw);
    frameCount = count;
    // Drops a borrowed entry list as well. With it still in place, CreateTextures and
    // BuildTexturePageEntries would return early and the new frame would never get a texture.
    FreeOwnedEntries();
    imageCount = frameCount;
    frameImages[count - 1]->Resize(width, height);
    ImageRefresh();
}

// Appends resized copies of the source's frames. With 3 frames here and 2 in the source, the array
// grows to 5 and the copies go to slots 3 and 4.
void CSprite::Merge(const CSprite& source)
{
    if (frameCount == 0) {
        width = source.width;
        height = source.height;
    }
    if (!HasFrameImages()) {
        ReportRuntimeError("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (!source.HasFrameImages()) {
        ReportRuntimeError("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    const int32_t total = frameCount + source.frameCount;
    GrowArray(frameImages, total);
    for (int32_t i = imageCount; i < total; ++i)
        frameImages[i] = nullptr;
    imageCount = total;
    for (int32_t i = 0; i < source.frameCount; ++i) {
        CBitmap32* copy = new CBitmap32();
        if (i < source.imageCount && source.frameImages[i] != nullptr)
            copy->Copy(*source.frameImages[i]);
        copy->Resize(width, height);
        delete frameImages[frameCount + i];
        frameImages[frameCount + i] = copy;
    }
    // Changed only after the loop, because it is the base of the target index and, when a sprite
    // is merged with itself, also the loop's bound.
    frameCount = total;
    ImageRefresh();
}

void CSprite::SetAlphaFromSprite(const CSprite& source)
{
    if (source.frameCount <= 0)
        return;
    if (pageEntries != nullptr && !ownsEntries) {
        ReportRuntimeError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated",
                           false);
        return;
    }
    if (source.pageEntries != nullptr && !source.ownsEntries) {
        ReportRuntimeError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
        return;
    }
    for (int32_t i = 0; i < frameCount && i < imageCount; ++i) {
        // The source's frames repeat when it has fewer: with 5 frames here and 2 there, they are
        // used in the order 0, 1, 0, 1, 0.
        const int32_t j = i % source.frameCount;
        if (frameImages[i] != nullptr && j < source.imageCount)
            frameImages[i]->SetAlphaFromBitmap(source.frameImages[j]);
    }
    // The pixels changed, so the textures are made again, and the entries after them to pick up
    // the new ids. The bounding box and masks are not recomputed here.
    CreateTextures();
    BuildTexturePageEntries();
}
