// Vector sprite blobs (see VectorBlob.h).
#include "datafile/VectorBlob.h"

#include <cstring>

namespace {

// Builds a vector sprite blob in memory from shapes, bitmaps, frames and optional masks. The Add
// methods encode their input at once into separate item, frame and mask buffers, so calls of
// different kinds may be interleaved; Write then joins the buffers behind a header and a timeline.
// Shapes and bitmaps share one item numbering, and placements refer to items by the returned
// index, not by the id passed in. Pixel coordinates are multiplied by 20 on the way in.
constexpr float kTwips = 20.0f;
constexpr int32_t kVersion = 8;
// The last version whose bitmap items carry their blocks.
constexpr int32_t kInlineBitmapVersion = 7;

// Copies the float's bit pattern without converting its value: 1.0f gives 0x3F800000.
uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

// a, c, tx, b, d, ty of a translation, and the three words not read.
void PushTranslation(DescList<uint32_t>* out, float x, float y)
{
    // The translation sits in the third and sixth words; a move of 3 pixels right is stored as 60.
    const float values[9] = {1, 0, x * kTwips, 0, 1, y * kTwips, 0, 0, 1};
    for (float v : values)
        out->Push(Bits(v));
}

}  // namespace

int32_t VectorBlob::AddShape(int32_t id, const VectorBlobSubshape* subshapes, int32_t count)
{
    m_items.Push(1);
    m_items.Push(static_cast<uint32_t>(id));
    for (int32_t i = 0; i < 4; ++i)
        m_items.Push(0);
    m_items.Push(1);                             // one style group
    m_items.Push(static_cast<uint32_t>(count));  // a fill style per subshape
    m_items.Push(0);                             // no line colours
    m_items.Push(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Fill styles vary in length: a bitmap fill takes 12 words, a solid one 2. Points are
        // stored 20 times larger and the matrix divides by 20, so a point at pixel 10 is stored as
        // 200 and samples bitmap pixel 10.
        if (subshapes[i].bitmapId >= 0) {
            // Clamped; twips scaled to bitmap pixels.
            const float matrix[9] = {1 / kTwips, 0, 0, 0, 1 / kTwips, 0, 0, 0, 1};
            m_items.Push(3);
            m_items.Push(1);
            m_items.Push(static_cast<uint32_t>(subshapes[i].bitmapId));
            for (float v : matrix)
                m_items.Push(Bits(v));
        } else {
            m_items.Push(1);
            m_items.Push(subshapes[i].colour);
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        const VectorBlobSubshape& s = subshapes[i];
        // Without fringe offsets the header count and the last loop are both 0. When given, there
        // must be one pair for each point.
        const int32_t offsets = s.fringeOffsets != nullptr ? s.pointCount : 0;
        // The second word, i, is the position of the fill pushed for this subshape above, so both
        // loops must keep the same order.
        const uint32_t head[] = {0,
                                 static_cast<uint32_t>(i),
                                 0,
                                 static_cast<uint32_t>(s.pointCount),
                                 0,
                                 static_cast<uint32_t>(s.triangleCount),
                                 0,
                                 0,
                                 static_cast<uint32_t>(s.fringeEdgeCount),
                                 static_cast<uint32_t>(offsets),
                                 0,
                                 0};
        for (uint32_t word : head)
            m_items.Push(word);
        for (int32_t p = 0; p < 2 * s.pointCount; ++p)
            m_items.Push(Bits(s.points[p] * kTwips));
        // Each 16-bit index takes a whole word.
        for (int32_t t = 0; t < 3 * s.triangleCount; ++t)
            m_items.Push(s.triangles[t]);
        for (int32_t e = 0; e < 2 * s.fringeEdgeCount; ++e)
            m_items.Push(s.fringeEdges[e]);
        // These offsets are already in twips, so unlike the points they are not scaled.
        for (int32_t o = 0; o < 2 * offsets; ++o)
            m_items.Push(Bits(s.fringeOffsets[o]));
    }
    return m_itemCount++;
}

int32_t VectorBlob::AddBitmap(const VectorBlobBitmap& bitmap)
{
    const uint32_t head[] = {2,
                             static_cast<uint32_t>(bitmap.id),
                             static_cast<uint32_t>(bitmap.kind),
                             static_cast<uint32_t>(bitmap.width),
                             static_cast<uint32_t>(bitmap.height),
                             bitmap.sizes[0],
                             bitmap.sizes[1],
                             bitmap.sizes[2]};
    for (uint32_t word : head)
        m_items.Push(word);
    // The three blocks run on as one, padded to a word as a whole.
    DescList<uint8_t> bytes;
    // A block of size 0 is not read, so its pointer does not matter. Sizes 5, 2 and 0 give 7
    // bytes, one zero of padding and two words.
    for (int32_t b = 0; b < 3; ++b) {
        for (uint32_t i = 0; i < bitmap.sizes[b]; ++i)
            bytes.Push(bitmap.blocks[b][i]);
    }
    while ((bytes.Count() & 3) != 0)
        bytes.Push(0);
    // The first byte goes lowest because Write emits words low byte first, which restores the
    // original byte order.
    for (int32_t i = 0; i < bytes.Count(); i += 4)
        m_items.Push(static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
                     static_cast<uint32_t>(bytes[i + 2]) << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24);
    // One bitmap switches the version of the whole blob, whatever else it holds.
    m_bitmaps = true;
    return m_itemCount++;
}

void VectorBlob::AddFrame(const VectorBlobPlacement* placements, int32_t count, float left, float top, float right,
                          float bottom)
{
    m_frames.Push(static_cast<uint32_t>(count));
    // Stored as left, right, top, bottom, unlike the parameter order.
    const float bounds[4] = {left, right, top, bottom};
    for (float b : bounds)
        m_frames.Push(Bits(b * kTwips));
    for (int32_t i = 0; i < count; ++i) {
        const VectorBlobPlacement& p = placements[i];
        // These 16 words and the 9 of the translation make 25 for each placement.
        const uint32_t head[] = {1,
                                 static_cast<uint32_t>(p.item),
                                 static_cast<uint32_t>(p.depth),
                                 static_cast<uint32_t>(p.clipDepth),
                                 256,
                                 256,
                                 256,
                                 256,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0};
        for (uint32_t word : head)
            m_frames.Push(word);
        PushTranslation(&m_frames, p.x, p.y);
    }
    // The first frame sets the bounds outright; otherwise the initial zeros would count as a
    // frame. Later frames only widen them: left and right of 10..50, then 5..30, give 5..50. The
    // frame count must therefore rise after all four tests.
    if (m_frameCount == 0 || left < m_left)
        m_left = left;
    if (m_frameCount == 0 || top < m_top)
        m_top = top;
    if (m_frameCount == 0 || right > m_right)
        m_right = right;
    if (m_frameCount == 0 || bottom > m_bottom)
        m_bottom = bottom;
    ++m_frameCount;
}

void VectorBlob::AddMask(const uint8_t* pixels, int32_t width, int32_t height)
{
    // The timeline holds a single mask size, so the last call's size stands for all masks.
    m_maskWidth = width;
    m_maskHeight = height;
    DescList<uint8_t> runs;
    const int32_t total = width * height;
    for (int32_t at = 0; at < total;) {
        const uint8_t value = pixels[at] != 0 ? 1 : 0;
        int32_t run = 1;
        // A run stops at 128 because seven bits hold its length less one. Rows are not separated,
        // so a run may cross them. 200 solid pixels become 0xFF (128) and 0xC7 (72).
        while (run < 128 && at + run < total && (pixels[at + run] != 0 ? 1 : 0) == value)
            ++run;
        runs.Push(static_cast<uint8_t>((value << 7) | (run - 1)));
        at += run;
    }
    // Counts the run bytes alone, without padding: 2 runs store 2, though the mask takes 8 bytes.
    const uint32_t count = static_cast<uint32_t>(runs.Count());
    for (int32_t b = 0; b < 4; ++b)
        m_masks.Push(static_cast<uint8_t>(count >> (8 * b)));
    for (int32_t i = 0; i < runs.Count(); ++i)
        m_masks.Push(runs[i]);
    while ((m_masks.Count() & 3) != 0)
        m_masks.Push(0);
    ++m_maskCount;
}

// Appends to out and leaves the builder unchanged, so more can be added and the blob written
// again.
void VectorBlob::Write(DescList<uint8_t>* out) const
{
    DescList<uint32_t> words;
    words.Push(0x80000000u);  // no JPEG tables, the version follows
    words.Push(m_bitmaps ? kInlineBitmapVersion : kVersion);
    words.Push(static_cast<uint32_t>(m_itemCount));
    for (int32_t i = 0; i < m_items.Count(); ++i)
        words.Push(m_items[i]);
    // The bounds are the union over all frames, or zeros when there are none.
    const uint32_t timeline[] = {0,
                                 static_cast<uint32_t>(m_frameCount),
                                 Bits(m_left * kTwips),
                                 Bits(m_right * kTwips),
                                 Bits(m_top * kTwips),
                                 Bits(m_bottom * kTwips),
                                 static_cast<uint32_t>(m_maskCount),
                                 static_cast<uint32_t>(m_maskWidth),
                                 static_cast<uint32_t>(m_maskHeight)};
    for (uint32_t word : timeline)
        words.Push(word);
    for (int32_t i = 0; i < m_frames.Count(); ++i)
        words.Push(m_frames[i]);
    for (int32_t i = 0; i < words.Count(); ++i) {
        for (int32_t b = 0; b < 4; ++b)
            out->Push(static_cast<uint8_t>(words[i] >> (8 * b)));
    }
    // Masks are already bytes with their own padding, and whole words precede them, so each starts
    // on a word boundary within the blob.
    for (int32_t i = 0; i < m_masks.Count(); ++i)
        out->Push(m_masks[i]);
}
