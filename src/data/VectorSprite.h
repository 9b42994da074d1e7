// The records of vector sprites (kind 1): shapes already cut into triangles
// by the exporter, grouped by fill style, with optional anti-alias fringes,
// bitmaps, and a timeline of frames that place items with a matrix, a colour
// transform, a depth and an optional clip depth. CSprite::LoadSWF reads them
// from a blob (VectorSprite.cpp); drawing and the shape built-ins are in
// VectorDraw.cpp.
//
// Blob coordinates are in twips (20 a pixel): frame bounds are scaled to
// pixels when read, shape vertices and matrices stay in twips.
//
// Every count, index and byte run of a blob is checked against the blob and
// against the arrays it indexes before it is used: a blob that does not hold
// together is refused whole, and a sprite never keeps half of one.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "render/Matrix.h"

struct GPUTexture;

// A twip (the vector format's unit of length) in pixels.
constexpr float VECTOR_TWIP = 0.05f;

enum VectorItemType : int32_t { VECTOR_ITEM_OTHER = 0, VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };
enum VectorFillKind : int32_t { VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };

struct VectorPoint {
    float x, y;
};

struct VectorFillStyle {
    int32_t kind = 0;
    // Solid: channel 0 in the low byte, alpha in the high byte.
    uint32_t colour = 0;
    // Gradient: 0 linear, 1 radial; stops in ascending ratio.
    int32_t gradientType = 0;
    int32_t pageEntryIndex = -1;  // -1: the gradient's own texture
    Matrix fillMatrix = Matrix_Identity();
    std::vector<int32_t> stopRatios;
    std::vector<uint32_t> stopColours;
    int32_t textureId = -1;
    GPUTexture* texture = nullptr;
    // Bitmap: modes 0 and 2 repeat, 1 and 3 clamp.
    int32_t bitmapFillMode = 0;
    int32_t bitmapId = 0;
    int32_t bitmapItemIndex = -1;  // the first earlier item with that id
};

struct VectorSubshape {
    std::vector<VectorPoint> vertices;
    std::vector<uint16_t> triangles;         // three indices a triangle
    std::vector<uint16_t> fringeEdges;       // two indices an edge
    std::vector<VectorPoint> fringeOffsets;  // one a vertex
    int32_t fillStyleIndex = -1;             // negative: not filled
    int32_t TriangleCount() const { return static_cast<int32_t>(triangles.size() / 3); }
    int32_t FringeEdgeCount() const { return static_cast<int32_t>(fringeEdges.size() / 2); }
};

struct VectorStyleGroup {
    std::vector<VectorSubshape> subshapes;
    std::vector<VectorFillStyle*> fillStyles;  // null for a kind not drawn
    std::vector<uint32_t> lineColours;
};

struct VectorItem {
    int32_t type = VECTOR_ITEM_OTHER;
    int32_t id = 0;
    virtual ~VectorItem() = default;
};

struct VectorShape : VectorItem {
    std::vector<VectorStyleGroup> groups;
    ~VectorShape() override;
};

struct VectorBitmap : VectorItem {
    int32_t textureId = -1;
    GPUTexture* texture = nullptr;
    int32_t pageEntryIndex = -1;  // -1: its own texture
    int32_t width = 0, height = 0;
    ~VectorBitmap() override;
};

struct VectorPlacedItem {
    bool visible = false;
    int32_t itemIndex = 0;  // checked against the sprite's items
    int32_t depth = 0;
    int32_t clipDepth = 0;  // > 0: masks the items up to that depth
    int32_t multipliers[4] = {};
    int32_t adds[4] = {};
    int32_t fringeAdds[4] = {};
    Matrix matrix = Matrix_Identity();  // translation in twips
};

struct VectorFrame {
    std::vector<VectorPlacedItem> items;
    float left = 0, right = 0, top = 0, bottom = 0;  // pixels
};

struct VectorTimeline {
    std::vector<VectorFrame> frames;
    float left = 0, right = 0, top = 0, bottom = 0;  // pixels
};

// The colour of a gradient at a ratio (clamped to 0..255): the stops'
// colours blended channel by channel; 0 for a gradient without stops.
uint32_t VectorGradient_ColourAt(const VectorFillStyle* gradient, int32_t ratio);

// The anti-alias switch of vector drawing (off at start) and its level
// (clamped to 0..1, 1 at start).
void VectorDraw_SetAntiAlias(bool on);
void VectorDraw_SetAntiAliasLevel(float level);
float VectorDraw_AntiAliasLevel();
