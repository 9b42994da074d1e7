// CSprite's bounding box, collision masks and the collision tests: mask
// against mask (PreciseCollision) and mask against a point, a rectangle, an
// ellipse and a line. World points are mapped into the frames; no mask is
// ever scaled or rotated. The tests walk the box overlap and stop at the
// first hit. Single-precision maths as the tests were written for.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "data/Bitmap32.h"
#include "data/Sprite.h"
#include "render/TextureTable.h"
#include "vm/MemoryManager.h"
#include "vm/Pi.h"
#include "vm/Profiler.h"

namespace {

// The alpha is compared where it sits, in the top byte, so the colour bits never count. The
// comparison is unsigned, so a pixel of alpha 0 fails at every tolerance, even 0.
bool PassesTolerance(uint32_t pixel, uint32_t tolerance)
{
    return (pixel & 0xFF000000u) > tolerance;
}

// Gives back cleared bytes, which reads as nothing solid. A count of 0 still allocates one byte,
// so a null result can only mean that memory ran out. The block is released with MemFree in
// FreeMasks.
uint8_t* NewMaskBytes(int32_t count)
{
    uint8_t* bytes = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(count > 0 ? static_cast<size_t>(count) : 1));
    if (bytes == nullptr)
        FatalOutOfMemory(static_cast<size_t>(count));
    return bytes;
}

// count masks (room for one at least) of byteCount cleared bytes each.
SpriteMask* NewMasks(int32_t count, int32_t byteCount)
{
    const size_t size = sizeof(SpriteMask) * static_cast<size_t>(count > 0 ? count : 1);
    auto* masks = static_cast<SpriteMask*>(MEM_ALLOC_CLEAR(size));
    if (masks == nullptr)
        FatalOutOfMemory(size);
    for (int32_t i = 0; i < count; ++i) {
        // The byte count is kept with each mask because ComputeFrameMask clears by it and limits
        // the merge of two masks to the smaller count. Each mask owns a block of its own.
        masks[i].byteCount = byteCount;
        masks[i].bytes = NewMaskBytes(byteCount);
    }
    return masks;
}

// The mapping of world points into one sprite's frame.
struct FrameMap {
    float x, y;    // the sprite's position (lowered by 1 on a mirrored axis)
    float ix, iy;  // inverse scales
    // Minus the angle, because the mapping undoes the sprite's rotation to get from the world back
    // into the frame.
    float c, s;    // cos and sin of minus the angle
    // Set on both maps as soon as either sprite is rotated, so the two sprites of one test go
    // through the same branch.
    bool rotated;
};

}  // namespace

// Mode 2 keeps the box that was set by hand, mode 1 takes the whole frame and mode 0 measures the
// frame images. The edges are inclusive, so a frame 32 wide ends at 31. The cull radius does not
// depend on the box and is refreshed in every mode, which is why it comes before the first return.
void CSprite::ComputeBoundingBox()
{
    cullRadius = Sprite_CullRadius(width, height, xOrigin, yOrigin);
    if (bboxMode == 2)
        return;
    // For a sprite that is not transparent in mode 0 this is only a fallback: it stands when there
    // are no images to measure, and the union further down replaces it when there are.
    if (!transparent || bboxMode == 1) {
        bboxLeft = 0;
        bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
    }
    // Overrides the full-frame box just set: without frames the box is 0, 0, 0, 0 whatever the
    // size, except in mode 2, which has returned already.
    if (frameCount == 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        return;
    }
    if (bboxMode != 0 || kind != SPRITE_BITMAP)
        return;
    // The images may not be in memory yet, so they are read back from the texture pages once. If
    // that yields none, the box stays as it is at this point.
    if (!HasFrameImages())
        ReadImagesFromTexturePages();
    if (!HasFrameImages())
        return;
    // The box starts inside out so that the first image's bounds replace it on every side. With a
    // 32 by 32 frame it starts as 31, 31, 0, 0; bounds of 4, 6, 20, 25 and then 2, 8, 18, 30 give
    // 2, 6, 20, 30.
    bboxLeft = width - 1;
    bboxTop = height - 1;
    bboxRight = 0;
    bboxBottom = 0;
    for (int32_t i = 0; i < imageCount; ++i) {
        if (frameImages[i] == nullptr)
            continue;
        int32_t* bounds = frameImages[i]->GetOpaqueBounds();
        if (bounds[0] < bboxLeft)
            bboxLeft = bounds[0];
        if (bounds[1] < bboxTop)
            bboxTop = bounds[1];
        if (bounds[2] > bboxRight)
            bboxRight = bounds[2];
        if (bounds[3] > bboxBottom)
            bboxBottom = bounds[3];
        // The bounds belong to the caller, so they are released for each image before the next one
        // is asked.
        MemFree(bounds);
    }
}

// The unsigned cast turns a negative mode into a huge number, so one comparison rejects both ends
// of the range. Changing to mode 2 leaves the present box in place as the starting point for
// SetBoundingBox.
void CSprite::SetBoundingBoxMode(int32_t mode)
{
    if (static_cast<uint32_t>(mode) > 2 || mode == bboxMode)
        return;
    bboxMode = mode;
    ComputeBoundingBox();
}

// Has an effect only in mode 2, so SetBoundingBoxMode(2) must come first. The order is left, top,
// right, bottom, and the values are stored unclamped; code that indexes a mask by the box has to
// limit it to the frame itself.
void CSprite::SetBoundingBox(const int32_t box[4])
{
    if (bboxMode != 2)
        return;
    bboxLeft = box[0];
    bboxTop = box[1];
    bboxRight = box[2];
    bboxBottom = box[3];
}

// Turning it off also goes through BuildDefaultMasks, which frees the old masks and then returns
// without new ones. Masks made by ComputeCollisionMasks are dropped by a change here as well.
void CSprite::SetPrecise(bool on)
{
    if (on == precise)
        return;
    precise = on;
    if (kind == SPRITE_BITMAP)
        BuildDefaultMasks();
}

// masksReady says whether there is anything to free, so a second call does nothing. The packed
// masks are left alone, and with the flag cleared the next UnpackMasks can build from them again.
void CSprite::FreeMasks()
{
    if (!masksReady)
        return;
    for (int32_t i = 0; i < maskCount; ++i)
        MemFree(masks[i].bytes);
    MemFree(masks);
    masks = nullptr;
    maskCount = 0;
    masksReady = false;
}

void CSprite::BuildDefaultMasks()
{
    FreeMasks();
    // The old masks are gone by now, so returning here leaves the sprite without any. Unless it
    // has packed masks, the collision tests then treat it as solid. Page entries the sprite does
    // not own rule out masks built from images.
    if (!precise || !transparent || frameCount == 0 || kind != SPRITE_BITMAP ||
        (pageEntries != nullptr && !ownsEntries))
        return;
    const int32_t bytes = width * height;
    masks = static_cast<SpriteMask*>(MEM_ALLOC_CLEAR(sizeof(SpriteMask) * static_cast<size_t>(frameCount)));
    if (masks == nullptr)
        FatalOutOfMemory(sizeof(SpriteMask) * static_cast<size_t>(frameCount));
    maskCount = frameCount;
    for (int32_t i = 0; i < frameCount; ++i) {
        masks[i].byteCount = bytes;
        masks[i].bytes = NewMaskBytes(bytes);
        const CBitmap32* image = i < imageCount ? frameImages[i] : nullptr;
        // A frame without a usable image keeps its cleared mask and so is never hit, unlike a
        // sprite with no masks at all.
        if (image == nullptr || !image->IsValid())
            continue;
        const uint32_t* pixels = image->GetData().pixels;
        // Frames share the sprite's size; the common area is read.
        const int32_t w = image->GetWidth() < width ? image->GetWidth() : width;
        const int32_t h = image->GetHeight() < height ? image->GetHeight() : height;
        // The two arrays have different row lengths: the mask steps by the sprite's width, the
        // image by its own. With a sprite 32 wide and an image 30 wide, pixel (3, 2) is byte 67 of
        // the mask and pixel 63 of the image.
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x)
                masks[i].bytes[y * width + x] = (pixels[y * image->GetWidth() + x] & 0xFF000000u) != 0 ? 1 : 0;
        }
    }
    masksReady = true;
}

// Fills one frame's mask. Shape 0 takes the image's pixels that pass the tolerance, 1 the whole
// bounding box, 2 an ellipse and 3 a diamond inside that box; another value leaves the mask empty.
// Shapes 1 to 3 read the box fields, so the box must be final before the call.
void CSprite::ComputeFrameMask(const SpriteMask* previous, SpriteMask* mask, const CBitmap32* image, int32_t shape,
                               uint32_t tolerance) const
{
    uint8_t* bytes = mask->bytes;
    memset(bytes, 0, static_cast<size_t>(mask->byteCount));
    if (shape == 0) {
        if (image != nullptr && image->IsValid()) {
            const uint32_t* pixels = image->GetData().pixels;
            const int32_t w = image->GetWidth() < width ? image->GetWidth() : width;
            const int32_t h = image->GetHeight() < height ? image->GetHeight() : height;
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x)
                    bytes[y * width + x] = PassesTolerance(pixels[y * image->GetWidth() + x], tolerance) ? 1 : 0;
            }
        }
    } else if (shape >= 1 && shape <= 3) {
        const float cx = static_cast<float>((bboxLeft + bboxRight) / 2);
        const float cy = static_cast<float>((bboxTop + bboxBottom) / 2);
        // The extra half keeps the outermost pixels inside the strict comparison with 1. For a box
        // from 0 to 10 the centre is 5 and the radius 5.5, so x = 0 gives -0.91 and is solid; with
        // a radius of 5 it would give -1 and be lost.
        const float rx = cx - static_cast<float>(bboxLeft) + 0.5f;
        const float ry = cy - static_cast<float>(bboxTop) + 0.5f;
        // The box may reach outside the frame, since SetBoundingBox does not clamp it. Without
        // these limits the write below would leave the mask.
        for (int32_t y = bboxTop < 0 ? 0 : bboxTop; y <= bboxBottom && y < height; ++y) {
            for (int32_t x = bboxLeft < 0 ? 0 : bboxLeft; x <= bboxRight && x < width; ++x) {
                uint8_t solid = 0;
                if (shape == 1) {
                    solid = 1;
                } else if (rx > 0.0f && ry > 0.0f) {
                    const float dx = (static_cast<float>(x) - cx) / rx;
                    const float dy = (static_cast<float>(y) - cy) / ry;
                    // The squares give the ellipse, the sum of the absolute distances gives the
                    // diamond.
                    solid = shape == 2 ? (dx * dx + dy * dy < 1.0f) : (std::fabs(dy) + std::fabs(dx) < 1.0f);
                }
                bytes[y * width + x] = solid;
            }
        }
    }
    // Merges by setting only: a byte solid in the other mask becomes solid here, and nothing is
    // ever cleared.
    if (previous != nullptr) {
        const int32_t n = previous->byteCount < mask->byteCount ? previous->byteCount : mask->byteCount;
        for (int32_t i = 0; i < n; ++i) {
            if (previous->bytes[i] != 0)
                bytes[i] = 1;
        }
    }
}

// Replaces the masks and, for modes 0 to 2, the bounding box. Mode 0 measures the pixels, 1 takes
// the full frame and 2 the given rectangle; another mode keeps the box. The mode is the argument,
// and the bboxMode field is neither read nor changed. The box is settled first because the mask
// shapes are drawn from it.
void CSprite::ComputeCollisionMasks(bool separate, int32_t mode, const int32_t rectangle[4], int32_t shape,
                                    uint32_t tolerance)
{
    if (kind != SPRITE_BITMAP)
        return;
    FreeMasks();
    if (pageEntries != nullptr && !ownsEntries)
        return;
    masks = NewMasks(frameCount, width * height);
    maskCount = frameCount;
    auto clamp = [](int32_t v, int32_t high) { return v < 0 ? 0 : (v > high ? high : v); };
    if (mode == 0) {
        // Two boxes are measured in one pass over the pixels. This one spans all frames and counts
        // pixels that pass the tolerance; it becomes the bounding box. The one inside the loop is
        // per frame, counts any alpha above 0 and serves only to trim the page entry.
        int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
        for (int32_t i = 0; i < frameCount && i < imageCount; ++i) {
            const CBitmap32* image = frameImages[i];
            if (image == nullptr || !image->IsValid())
                continue;
            const uint32_t* pixels = image->GetData().pixels;
            int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
            for (int32_t y = 0; y < image->GetHeight(); ++y) {
                for (int32_t x = 0; x < image->GetWidth(); ++x) {
                    const uint32_t pixel = pixels[y * image->GetWidth() + x];
                    if (PassesTolerance(pixel, tolerance)) {
                        left = x < left ? x : left;
                        top = y < top ? y : top;
                        right = x > right ? x : right;
                        bottom = y > bottom ? y : bottom;
                    }
                    if ((pixel & 0xFF000000u) != 0) {
                        x0 = x < x0 ? x : x0;
                        y0 = y < y0 ? y : y0;
                        x1 = x > x1 ? x : x1;
                        y1 = y > y1 ? y : y1;
                    }
                }
            }
            // An owned page entry is trimmed to the frame's visible pixels.
            if (ownsEntries && pageEntries != nullptr && i < ownedEntryCount && pageEntries[i] != nullptr) {
                TexturePageEntry* entry = pageEntries[i];
                // If the entry starts at (100, 50) and the visible pixels span 4 to 19 across and
                // 2 to 9 down, it moves to (104, 52), the offsets become 4 and 2, and the size
                // becomes 16 by 8. The offsets record what was cut off at the left and top.
                if (x1 >= x0) {
                    entry->x = static_cast<int16_t>(entry->x + x0);
                    entry->y = static_cast<int16_t>(entry->y + y0);
                    entry->xOffset = static_cast<int16_t>(x0);
                    entry->yOffset = static_cast<int16_t>(y0);
                    entry->cropWidth = entry->width = static_cast<int16_t>(x1 - x0 + 1);
                    entry->cropHeight = entry->height = static_cast<int16_t>(y1 - y0 + 1);
                } else {
                    // A fully transparent frame keeps its place on the page and crops to one
                    // pixel, so neither crop size becomes 0.
                    entry->xOffset = 0;
                    entry->yOffset = 0;
                    entry->cropWidth = 1;
                    entry->cropHeight = 1;
                }
            }
        }
        // No pixel passed in any frame, so the limits still hold their extreme start values and
        // must not reach the box.
        if (right < left) {
            left = top = right = bottom = 0;
        }
        bboxLeft = left;
        bboxTop = top;
        bboxRight = right;
        bboxBottom = bottom;
    } else if (mode == 1) {
        bboxLeft = 0;
        bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
    } else if (mode == 2) {
        // Clamped to the frame: with a width of 32, a left of -5 becomes 0 and a right of 40
        // becomes 31.
        bboxLeft = clamp(rectangle[0], width - 1);
        bboxTop = clamp(rectangle[1], height - 1);
        bboxRight = clamp(rectangle[2], width - 1);
        bboxBottom = clamp(rectangle[3], height - 1);
    }
    // Mask 0 has to be built first: without separate masks, every later frame's mask also takes in
    // the solid bytes of mask 0.
    for (int32_t i = 0; i < frameCount; ++i) {
        const CBitmap32* image = i < imageCount ? frameImages[i] : nullptr;
        ComputeFrameMask(separate || i == 0 ? nullptr : &masks[0], &masks[i], image, shape, tolerance);
    }
    masksReady = true;
}

// Expands the packed masks to one byte per pixel, which the tests index directly. The tests call
// it on each run, but the work is done only while no masks are ready, so masks built in another
// way take precedence over the packed ones.
void CSprite::UnpackMasks()
{
    if (masksReady || packedMaskCount == 0 || packedMasks == nullptr)
        return;
    separateMasks = packedMaskCount == frameCount;
    // Each row is padded to whole bytes and the leftmost pixel is the highest bit. A row 10 wide
    // takes 2 bytes, and x = 9 is bit 0x40 of the second.
    const int32_t rowBytes = (width + 7) / 8;
    masks = NewMasks(packedMaskCount, width * height);
    maskCount = packedMaskCount;
    const uint8_t* packed = packedMasks;
    for (int32_t m = 0; m < packedMaskCount; ++m) {
        // The read position moves on by one row at a time and is not reset between masks, as the
        // masks follow one another without a gap.
        for (int32_t y = 0; y < height; ++y, packed += rowBytes) {
            for (int32_t x = 0; x < width; ++x)
                masks[m].bytes[y * width + x] = (packed[x >> 3] & (0x80 >> (x & 7))) != 0 ? 1 : 0;
        }
    }
    masksReady = true;
}

// The range checks come before the index, so callers may pass any mapped point; one outside the
// frame is a miss.
bool CSprite::MaskHit(const SpriteMask& mask, int32_t px, int32_t py) const
{
    return px >= 0 && px < width && py >= 0 && py < height && mask.bytes[py * width + px] != 0;
}

// Picks the mask for the shape tests. On null, hitAll holds the test's whole answer: true when the
// sprite has no masks, false when masks are ready but there is no frame or mask to choose. With
// true, the caller reports a hit without looking at its coordinates. The image is wrapped by the
// mask count, since there can be fewer masks than frames.
const SpriteMask* CSprite::ShapeTestMask(int32_t image, bool* hitAll)
{
    UnpackMasks();
    *hitAll = !masksReady;
    if (!masksReady || frameCount <= 0 || maskCount <= 0)
        return nullptr;
    return &masks[Sprite_WrapFrame(image, maskCount)];
}

// Visits each whole world pixel in the overlap of the two boxes and maps it back into both frames;
// a hit needs one pixel that is solid in both. The boxes are left, top, right, bottom in world
// pixels, edges included. If they do not overlap, the loops never run and the result is false.
bool CSprite::PreciseCollision(int32_t image1, const int32_t box1[4], int32_t x1, int32_t y1, float xScale1,
                               float yScale1, float angle1, CSprite* sprite2, int32_t image2, const int32_t box2[4],
                               int32_t x2, int32_t y2, float xScale2, float yScale2, float angle2)
{
    ProfilePhaseScope mark(PHASE_PRECISE_COLLISION);
    if (sprite2 == nullptr || frameCount <= 0 || sprite2->frameCount <= 0)
        return false;
    UnpackMasks();
    sprite2->UnpackMasks();
    CSprite* sprites[2] = {this, sprite2};
    int32_t images[2] = {image1, image2};
    for (int k = 0; k < 2; ++k) {
        // Without masks there is no count to wrap by, and the index is then never used.
        if (sprites[k]->maskCount > 0)
            images[k] = Sprite_WrapFrame(images[k], sprites[k]->maskCount);
    }
    const float ix1 = 1.0f / xScale1, iy1 = 1.0f / yScale1;
    const float ix2 = 1.0f / xScale2, iy2 = 1.0f / yScale2;
    // Boxes from 10 to 20 and from 15 to 30 leave columns 15 to 20 to walk.
    const int32_t left = box1[0] > box2[0] ? box1[0] : box2[0];
    const int32_t right = box1[2] < box2[2] ? box1[2] : box2[2];
    const int32_t top = box1[1] > box2[1] ? box1[1] : box2[1];
    const int32_t bottom = box1[3] < box2[3] ? box1[3] : box2[3];
    const bool plain = ix1 == 1.0f && iy1 == 1.0f && ix2 == 1.0f && iy2 == 1.0f && angle1 == 0.0f && angle2 == 0.0f;
    const bool unrotated = angle1 == 0.0f && angle2 == 0.0f;

    FrameMap maps[2];
    const int32_t xs[2] = {x1, x2}, ys[2] = {y1, y2};
    const float ixs[2] = {ix1, ix2}, iys[2] = {iy1, iy2}, angles[2] = {angle1, angle2};
    for (int k = 0; k < 2; ++k) {
        FrameMap& map = maps[k];
        // On a mirrored axis the frame's first column lies just left of the position. At x = 100,
        // scale -1 and origin 0, the lowered 99 maps world column 99 to frame column 0 and 98 to
        // 1. In the plain case nothing is mirrored.
        map.x = static_cast<float>(xs[k] - (!plain && ixs[k] < 0.0f ? 1 : 0));
        map.y = static_cast<float>(ys[k] - (!plain && iys[k] < 0.0f ? 1 : 0));
        map.ix = ixs[k];
        map.iy = iys[k];
        const float a = -angles[k] * PI_FLOAT / 180.0f;
        map.c = static_cast<float>(std::cos(a));
        map.s = static_cast<float>(std::sin(a));
        map.rotated = !unrotated;
    }
    // Solid at a world point in sprite k (a sprite without masks is solid
    // everywhere inside its frame).
    auto solid = [&](int k, int32_t X, int32_t Y) {
        const CSprite* sprite = sprites[k];
        const FrameMap& map = maps[k];
        int32_t px, py;
        if (plain) {
            px = X
            -static_cast<int32_t>(map.x) + sprite->xOrigin;
            py = Y - static_cast<int32_t>(map.y) + sprite->yOrigin;
        } else if (!map.rotated) {
            px = static_cast<int32_t>((static_cast<float>(X) - map.x) * map.ix + static_cast<float>(sprite->xOrigin));
            py = static_cast<int32_t>((static_cast<float>(Y) - map.y) * map.iy + static_cast<float>(sprite->yOrigin));
        } else {
            const float dx = static_cast<float>(X) - map.x;
            const float dy = static_cast<float>(Y) - map.y;
            // At 90 degrees c is 0 and s is -1, so at scale 1 a point 10 above the position (dx 0,
            // dy -10) lands 10 to the right of the origin in the frame.
            const float fx = (dx * map.c + dy * map.s) * map.ix + static_cast<float>(sprite->xOrigin);
            const float fy = (dy * map.c - dx * map.s) * map.iy + static_cast<float>(sprite->yOrigin);
            // The range is checked before the cast, because the cast cuts towards zero and would
            // turn -0.5 into column 0. Written as a negation, it also rejects a value that is not
            // a number.
            if (!(fx >= 0.0f && fx < static_cast<float>(sprite->width) && fy >= 0.0f &&
                  fy < static_cast<float>(sprite->height)))
                return false;
            px = static_cast<int32_t>(fx);
            py = static_cast<int32_t>(fy);
        }
        // The walked area comes from the boxes and can reach beyond a frame, so this check has to
        // come before the mask is indexed.
        if (px < 0 || px >= sprite->width || py < 0 || py >= sprite->height)
            return false;
        if (!sprite->masksReady || sprite->maskCount <= 0)
            return true;
        return sprite->masks[images[k]].bytes[py * sprite->width + px] != 0;
    };
    for (int32_t X = left; X <= right; ++X) {
        for (int32_t Y = top; Y <= bottom; ++Y) {
            if (solid(0, X, Y) && solid(1, X, Y))
                return true;
        }
    }
    return false;
}

namespace {

// The shape tests' transformed mapping (pixel centres, division by the
// scale).
void MapTransformed(const CSprite& sprite, float X, float Y, int32_t x, int32_t y, float xScale, float yScale,
                    float angle, int32_t* px, int32_t* py)
{
    const float a = -angle * PI_FLOAT / 180.0f;
    const float c = static_cast<float>(std::cos(a));
    const float s = static_cast<float>(std::sin(a));
    // Taking half a pixel off the position samples the pixel's centre. At scale 2 and origin 0,
    // columns x and x + 1 map to 0.25 and 0.75, both frame column 0, and x + 2 maps to 1.25,
    // column 1. A mirrored axis needs no shift by 1 here: at scale -1, column x - 1 gives 0.5 and
    // so column 0. Rounding down keeps values just below 0 negative, and MaskHit turns those away.
    const float dx = X
    -(static_cast<float>(x) - 0.5f);
    const float dy = Y - (static_cast<float>(y) - 0.5f);
    *px = static_cast<int32_t>(std::floor((dx * c + dy * s) / xScale + static_cast<float>(sprite.xOrigin)));
    *py = static_cast<int32_t>(std::floor((dy * c - dx * s) / yScale + static_cast<float>(sprite.yOrigin)));
}

}  // namespace

bool CSprite::CollisionPoint(int32_t image, const int32_t*, int32_t x, int32_t y, float xScale, float yScale,
                             float angle, int32_t pointX, int32_t pointY)
{
    bool hitAll;
    const SpriteMask* mask = ShapeTestMask(image, &hitAll);
    if (mask == nullptr)
        return hitAll;
    int32_t px, py;
    // An angle this small counts as none. The mapping is that of MapTransformed with a cosine of 1
    // and a sine of 0, without the trigonometry.
    if (std::fabs(angle) < 0.0001f) {
        px = static_cast<int32_t>(std::floor((static_cast<float>(pointX) - (static_cast<float>(x) - 0.5f)) / xScale +
                                             static_cast<float>(xOrigin)));
        py = static_cast<int32_t>(std::floor((static_cast<float>(pointY) - (static_cast<float>(y) - 0.5f)) / yScale +
                                             static_cast<float>(yOrigin)));
    } else {
        MapTransformed(*this, static_cast<float>(pointX), static_cast<float>(pointY), x, y, xScale, yScale, angle, &px,
                       &py);
    }
    return MaskHit(*mask, px, py);
}

// Walks the overlap of the sprite's box and r and stops at the first solid pixel. Both are left,
// top, right, bottom with the edges included; a reversed pair in r leaves the overlap empty, so
// nothing is hit.
bool CSprite::CollisionRectangle(int32_t image, const int32_t box[4], int32_t x, int32_t y, float xScale, float yScale,
                                 float angle, const int32_t r[4])
{
    bool hitAll;
    const SpriteMask* mask = ShapeTestMask(image, &hitAll);
    if (mask == nullptr)
        return hitAll;
    const int32_t left = box[0] > r[0] ? box[0] : r[0];
    const int32_t right = box[2] < r[2] ? box[2] : r[2];
    const int32_t top = box[1] > r[1] ? box[1] : r[1];
    const int32_t bottom = box[3] < r[3] ? box[3] : r[3];
    // MapTransformed works out the cosine and sine anew for every pixel, so the unscaled,
    // unrotated case is told apart once, before the loops.
    const bool plain = xScale == 1.0f && yScale == 1.0f && std::fabs(angle) < 0.0001f;
    for (int32_t X = left; X <= right; ++X) {
        for (int32_t Y = top; Y <= bottom; ++Y) {
            int32_t px, py;
            if (plain) {
                px = static_cast<int32_t>(static_cast<float>(X) - (static_cast<float>(x) - 0.5f) +
                                          static_cast<float>(xOrigin));
                py = static_cast<int32_t>(static_cast<float>(Y) - (static_cast<float>(y) - 0.5f) +
                                          static_cast<float>(yOrigin));
            } else {
                MapTransformed(*this, static_cast<float>(X), static_cast<float>(Y), x, y, xScale, yScale, angle, &px,
                               &py);
            }
            if (MaskHit(*mask, px, py))
                return true;
        }
    }
    return false;
}

bool CSprite::CollisionEllipse(int32_t image, const int32_t box[4], int32_t x, int32_t y, float xScale, float yScale,
                               float angle, const int32_t r[4])
{
    bool hitAll;
    const SpriteMask* mask = ShapeTestMask(image, &hitAll);
    if (mask == nullptr)
        return hitAll;
    // For r from 0 to 10 the centre and the radius are both 5, so x = 0 gives exactly -1, and the
    // comparison with "at most 1" below counts the rim as inside.
    const float cx = static_cast<float>((r[0] + r[2]) / 2);
    const float rx = static_cast<float>((r[2] - r[0]) / 2);
    const float cy = static_cast<float>((r[1] + r[3]) / 2);
    const float ry = static_cast<float>((r[3] - r[1]) / 2);
    const int32_t left = box[0] > r[0] ? box[0] : r[0];
    const int32_t right = box[2] < r[2] ? box[2] : r[2];
    const int32_t top = box[1] > r[1] ? box[1] : r[1];
    const int32_t bottom = box[3] < r[3] ? box[3] : r[3];
    const bool plain = xScale == 1.0f && yScale == 1.0f && std::fabs(angle) < 0.0001f;
    for (int32_t X = left; X <= right; ++X) {
        for (int32_t Y = top; Y <= bottom; ++Y) {
            const float ex = (static_cast<float>(X) - cx) / rx;
            const float ey = (static_cast<float>(Y) - cy) / ry;
            // A zero radius makes the quotient infinite or not a number:
            // no point lies inside.
            if (!(ex * ex + ey * ey <= 1.0f))
                continue;
            int32_t px, py;
            if (plain) {
                // At scale 1 whole numbers suffice: the half pixel that MapTransformed adds would
                // be rounded away again.
                px = X
                -x + xOrigin;
                py = Y - y + yOrigin;
            } else {
                MapTransformed(*this, static_cast<float>(X), static_cast<float>(Y), x, y, xScale, yScale, angle, &px,
                               &py);
            }
            if (MaskHit(*mask, px, py))
                return true;
        }
    }
    return false;
}

bool CSprite::CollisionLine(int32_t image, const int32_t box[4], int32_t x, int32_t y, float xScale, float yScale,
                            float angle, int32_t lx1, int32_t ly1, int32_t lx2, int32_t ly2)
{
    if (lx1 == lx2 || ly1 == ly2) {
        const int32_t rectangle[4] = {lx1, ly1 < ly2 ? ly1 : ly2, lx2, ly1 > ly2 ? ly1 : ly2};
        return CollisionRectangle(image, box, x, y, xScale, yScale, angle, rectangle);
    }
    bool hitAll;
    const SpriteMask* mask = ShapeTestMask(image, &hitAll);
    if (mask == nullptr)
        return hitAll;
    int32_t px, py;
    // The line is sampled once per step along its longer axis, so the other coordinate moves by at
    // most 1 between samples and no row or column is skipped. An exact diagonal takes the second
    // branch. Lines with equal x or equal y have returned already, so neither division below is by
    // zero.
    if (std::abs(lx2 - lx1) < std::abs(ly2 - ly1)) {
        // Both coordinates are swapped together, so it stays the same line while the loop can
        // count upwards.
        if (ly2 < ly1) {
            std::swap(lx1, lx2);
            std::swap(ly1, ly2);
        }
        const float slope = static_cast<float>(lx2 - lx1) / static_cast<float>(ly2 - ly1);
        // Only the stepping axis is clipped to the box; the other coordinate may leave it, and
        // MaskHit rejects what falls outside the frame. From (0, 0) to (4, 10) the slope is 0.4,
        // and Y = 5 samples X = 2.
        for (int32_t Y = ly1 > box[1] ? ly1 : box[1]; Y <= (ly2 < box[3] ? ly2 : box[3]); ++Y) {
            const float X
            = static_cast<float>(Y - ly1) * slope + static_cast<float>(lx1);
            MapTransformed(*this, X, static_cast<float>(Y), x, y, xScale, yScale, angle, &px, &py);
            if (MaskHit(*mask, px, py))
                return true;
        }
    } else {
        if (lx2 < lx1) {
            std::swap(lx1, lx2);
            std::swap(ly1, ly2);
        }
        const float slope = static_cast<float>(ly2 - ly1) / static_cast<float>(lx2 - lx1);
        for (int32_t X = lx1 > box[0] ? lx1 : box[0]; X <= (lx2 < box[2] ? lx2 : box[2]); ++X) {
            const float Y = static_cast<float>(X - lx1) * slope + static_cast<float>(ly1);
            // Y goes in with its fraction and is rounded only after the mapping, so scale and
            // rotation act on the exact point of the line.
            MapTransformed(*this, static_cast<float>(X), Y, x, y, xScale, yScale, angle, &px, &py);
            if (MaskHit(*mask, px, py))
                return true;
        }
    }
    return false;
}
