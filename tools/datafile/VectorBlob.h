// Vector sprite blobs written from a few shapes and frames: what a vector
// sprite record (SpriteChunk.h) or a vector sprite file (".nbs") carries.
//
// Shapes are already cut into triangles: each subshape is a solid-filled
// triangle list (an outline is a subshape of thin triangles). Coordinates
// are given in pixels and written in twips (20 a pixel). Frames place shapes
// by their item index with a translation, an optional clip depth and a
// colour transform that leaves colours as they are. A subshape may instead
// be filled with a bitmap item, carried inline with its blocks. The blob is
// written in format version 8 (fringe and extra counts present), or 7 when
// it holds bitmaps (the version whose bitmaps carry their blocks), with no
// masks unless added.
#pragma once

#include <cstdint>

#include "datafile/GameDescription.h"

struct VectorBlobSubshape {
    uint32_t colour;      // 0xAABBGGRR
    const float* points;  // x, y pairs in pixels
    int32_t pointCount;
    const uint16_t* triangles;  // three indices a triangle
    int32_t triangleCount;
    // The anti-alias fringe (optional): edges of two vertex indices, and
    // one offset a vertex (x, y pairs in twips, scaled when drawn so that a
    // unit offset is about a pixel).
    const uint16_t* fringeEdges = nullptr;
    int32_t fringeEdgeCount = 0;
    const float* fringeOffsets = nullptr;
    // >= 0: filled with the bitmap item of this id in place of the colour,
    // one bitmap pixel a pixel from the shape's origin, clamped at its edges.
    int32_t bitmapId = -1;
};

// A bitmap item as the blob carries it inline: its kind (how the reader
// decodes the blocks, e.g. 2 for a JPEG in block 1 with a compressed alpha
// plane in block 2), its size and its three blocks.
struct VectorBlobBitmap {
    int32_t id;
    int32_t kind;
    int32_t width, height;
    const uint8_t* blocks[3];
    uint32_t sizes[3];
};

struct VectorBlobPlacement {
    int32_t item;  // index of the shape in the order added
    int32_t depth;
    int32_t clipDepth;  // > 0: a clip shape up to that depth
    float x, y;         // translation in pixels
};

class VectorBlob {
public:
    // A shape item of one style group: its subshapes each with a solid fill
    // of its own. Its item index.
    int32_t AddShape(int32_t id, const VectorBlobSubshape* subshapes, int32_t count);
    // A bitmap item; its item index.
    int32_t AddBitmap(const VectorBlobBitmap& bitmap);
    // A frame of the placements, with bounds in pixels.
    void AddFrame(const VectorBlobPlacement* placements, int32_t count, float left, float top, float right,
                  float bottom);
    // A run-length mask of width x height (all masks of a blob share it):
    // one byte per pixel, 1 solid.
    void AddMask(const uint8_t* pixels, int32_t width, int32_t height);
    // The blob: header, items, timeline (bounds of every frame) and masks.
    void Write(DescList<uint8_t>* out) const;

private:
    DescList<uint32_t> m_items;
    DescList<uint32_t> m_frames;
    DescList<uint8_t> m_masks;  // each: byte count word, bytes, padding
    int32_t m_itemCount = 0;
    int32_t m_frameCount = 0;
    int32_t m_maskCount = 0;
    bool m_bitmaps = false;
    int32_t m_maskWidth = 0, m_maskHeight = 0;
    float m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};
