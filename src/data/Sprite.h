// CSprite: one sprite asset, an ordered set of equally sized frames with an
// origin, a bounding box, optional per-pixel collision masks and a playback
// speed; its SPRT record, its textures and page entries, the run-time
// changes of its frame images (Sprite.cpp), its bounding box, masks and
// collision tests (CollisionMask.cpp) and its drawing (SpriteDraw.cpp).
//
// A bitmap sprite is in one of two states:
// - data-file frames: page entries point into the loaded data file (owns
//   entries false), no frame images, no texture ids; it draws from the
//   texture pages;
// - run-time frames: every frame has a frame image (CBitmap32) and a texture
//   of its own, and the sprite owns one page entry per frame, a whole
//   untrimmed texture at 0, 0.
// A vector sprite (kind 1) keeps its items and timeline (VectorSprite.h) and
// draws them (VectorDraw.cpp). A skeleton sprite (kind 2) owns its skeleton
// (SkeletonSprite.h), read from the record's skeleton block; it has no frames
// (a frame count of 0), textures or page entries of its own and draws
// through its skeleton.
//
// Masks are one byte per pixel (1 solid) so a collision test reads one byte
// per sample; a data-file sprite keeps its masks packed (one bit per pixel,
// rows padded to whole bytes, first pixel in the top bit) until the first
// collision test that needs them.
// Main thread only.
#pragma once

#include <cstdint>

class CBitmap32;
class CInstance;
class CSkeletonSprite;
class IBitmap;
class TBitmap;
struct TexturePageEntry;
struct VectorBitmap;
struct VectorFillStyle;
struct VectorItem;
struct VectorPlacedItem;
struct VectorTimeline;
struct Matrix;

enum : int32_t { VECTOR_SHAPE_BEGIN = -1, VECTOR_SHAPE_END = -2 };
enum SpriteKind : int32_t { SPRITE_BITMAP = 0, SPRITE_VECTOR = 1, SPRITE_SKELETON = 2 };
// How a version-2 sprite's speed counts: frames a second at the game's
// speed, or frames per game frame.
enum SpriteSpeedType : int32_t { SPRITE_SPEED_FRAMES_PER_SECOND = 0, SPRITE_SPEED_FRAMES_PER_GAME_FRAME = 1 };

struct SpriteMask {
    int32_t byteCount = 0;
    uint8_t* bytes = nullptr;  // width x height, top row first
};

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Frees everything the sprite owns and makes it an empty bitmap sprite;
    // the packed masks, speed, speed type and mask flags stay.
    void Clear();
    // Reads the SPRT record at a file offset of the loaded data file; false,
    // with the load's failure recorded, for a record that does not fit the
    // file or names page entries or masks outside it.
    bool LoadFromChunk(uint32_t record);

    // ---- Frames and textures
    void CreateTextures();
    void FreeTextures();
    void BuildTexturePageEntries();
    // Frame n's page entry handle, or its texture id without page entries;
    // -1 for a sprite without frames or of another kind. n wraps.
    int64_t GetTexturePageEntry(int32_t n) const;
    // {left, top, right, bottom} of frame n in a new block (MemFree); all 0
    // for a frame out of range.
    int32_t* GetFrameBounds(int32_t n) const;
    // A new TBitmap of frame image n, or null.
    TBitmap* GetFrameImage(int32_t n) const;
    // Makes frame images from the frames' regions of their texture pages.
    bool ReadImagesFromTexturePages();

    // ---- Run-time changes of bitmap sprites
    void CopyFrom(const CSprite& source);
    void CreateFromBitmap(const IBitmap* image, bool precise, bool transparent, bool smooth, bool preload,
                          int32_t xOrigin, int32_t yOrigin, bool raw);
    void AddFrameFromBitmap(const IBitmap* image, bool transparent, bool smooth, bool raw);
    void Merge(const CSprite& source);
    void SetAlphaFromSprite(const CSprite& source);

    // ---- Vector data (VectorSprite.cpp)
    // Reads a vector blob of size bytes: false for a null blob and for one
    // whose counts, indices or byte runs do not hold together (reported
    // against the SPRT chunk while the data file is read, else on the debug
    // console), the sprite then as it was.
    bool LoadSWF(const uint8_t* blob, uint32_t size, int32_t xOrigin, int32_t yOrigin);
    void FreeVectorData();
    VectorItem* FindVectorItem(int32_t id) const;
    // The bitmap's texture from its blocks; false when the blocks do not
    // decode or do not agree with its size (no texture then).
    bool DecodeVectorBitmap(VectorBitmap* bitmap, int32_t kind, const uint8_t* blocks[3], const uint32_t sizes[3],
                            const uint8_t* tables, uint32_t tableLength);
    static void CreateGradientTexture(VectorFillStyle* gradient);
    // Expands run-length masks (runs past a mask's end are cut off).
    void DecodeRunLengthMasks(const uint32_t* counts, const uint8_t* const* blocks, int32_t count);

    // ---- Vector drawing (VectorDraw.cpp). Origins and positions in pixels,
    // angles in degrees, colours 24-bit script colours, alpha 0..1.
    void DrawVectorFrame(int32_t n, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                         float angle, uint32_t colour, float alpha);
    // Scales below 0.0001 (either sign) draw nothing.
    void DrawVectorTiled(int32_t n, float x, float y, float xScale, float yScale, bool tileHorizontally,
                         bool tileVertically, float regionLeft, float regionTop, float regionWidth, float regionHeight,
                         uint32_t colour, float alpha);
    // One shape item by id (VECTOR_SHAPE_BEGIN and _END bracket a run of
    // them and their clip queue); an id no item has draws nothing.
    void DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xScale, float yScale,
                   float angle, uint32_t colour1, uint32_t colour2, float alpha);
    // Whether the point lies in a filled triangle of the shape item.
    bool CollisionShapePoint(int32_t id, float x, float y, float xScale, float yScale, float angle, float px,
                             float py) const;

    // ---- Bounding boxes and masks (CollisionMask.cpp)
    void ComputeBoundingBox();
    void SetBoundingBoxMode(int32_t mode);
    void SetBoundingBox(const int32_t box[4]);
    void SetPrecise(bool precise);
    void BuildDefaultMasks();
    void ComputeCollisionMasks(bool separate, int32_t mode, const int32_t rectangle[4], int32_t shape,
                               uint32_t tolerance);
    void ComputeFrameMask(const SpriteMask* previous, SpriteMask* mask, const CBitmap32* image, int32_t shape,
                          uint32_t tolerance) const;
    void UnpackMasks();
    void FreeMasks();
    bool PreciseCollision(int32_t image1, const int32_t box1[4], int32_t x1, int32_t y1, float xScale1, float yScale1,
                          float angle1, CSprite* sprite2, int32_t image2, const int32_t box2[4], int32_t x2, int32_t y2,
                          float xScale2, float yScale2, float angle2);
    bool CollisionPoint(int32_t image, const int32_t box[4], int32_t x, int32_t y, float xScale, float yScale,
                        float angle, int32_t px, int32_t py);
    bool CollisionRectangle(int32_t image, const int32_t box[4], int32_t x, int32_t y, float xScale, float yScale,
                            float angle, const int32_t rectangle[4]);
    bool CollisionEllipse(int32_t image, const int32_t box[4], int32_t x, int32_t y, float xScale, float yScale,
                          float angle, const int32_t rectangle[4]);
    bool CollisionLine(int32_t image, const int32_t box[4], int32_t x, int32_t y, float xScale, float yScale,
                       float angle, int32_t lx1, int32_t ly1, int32_t lx2, int32_t ly2);

    // ---- Drawing (SpriteDraw.cpp). Angles in degrees, colours 24-bit
    // script colours, alpha 0..1.
    void DrawExt(float frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
    void DrawInstance(CInstance* instance);
    void Draw(int32_t frame, float x, float y);
    void DrawInstanceSimple(CInstance* instance);
    void DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y, float xScale,
                  float yScale, uint32_t colour, float alpha);
    void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y, float xScale,
                     float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    void DrawStretched(int32_t frame, float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawTiled(int32_t frame, float x, float y, float xScale, float yScale, bool tileHorizontally,
                   bool tileVertically, float regionLeft, float regionTop, float regionWidth, float regionHeight,
                   uint32_t colour, float alpha);

    // ---- Skeleton sprites: the slots of the instance's skeleton under the
    // point, for its image index, position, scales and angle, into the ds_list
    // of the id; false for no instance, no list or another kind of sprite.
    bool SkeletonFindSlot(CInstance* instance, float x, float y, int32_t list);

    // The fields, in the record's terms. The sprite table sets name and
    // index.
    int32_t maskCount = 0;
    SpriteMask* masks = nullptr;
    int32_t imageCount = 0;
    CBitmap32** frameImages = nullptr;
    int32_t textureCount = 0;
    int32_t* textureIds = nullptr;
    TexturePageEntry** pageEntries = nullptr;
    const uint8_t* packedMasks = nullptr;  // inside the loaded data file
    const char* name = nullptr;            // the sprite table's text
    int32_t bboxMode = 0;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;
    int32_t width = 1, height = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t cullRadius = 0;
    int32_t ownedEntryCount = 0;
    int32_t index = 0;
    int32_t packedMaskCount = 0;
    float speed = 30.0f;
    int32_t speedType = 0;
    int32_t kind = SPRITE_BITMAP;
    bool precise = true;
    bool rotatedBox = false;
    bool masksReady = false;
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    bool separateMasks = true;
    bool ownsEntries = false;
    VectorItem** vectorItems = nullptr;
    int32_t vectorItemCount = 0;
    VectorTimeline* vectorTimeline = nullptr;
    // The page entries a data-file vector sprite's bitmaps and gradients use.
    int32_t vectorEntryCount = 0;
    bool vectorFromDataFile = false;
    // A skeleton sprite's skeleton, owned (null for other kinds).
    CSkeletonSprite* skeleton = nullptr;

private:
    // The kind-2 body: the skeleton block, every length checked against the
    // file. A block that does not load leaves an invalid skeleton, reported
    // once; the load goes on.
    void LoadSkeletonBody(uint32_t record, uint32_t body);
    // The kind-1 body of a SPRT record: the page entries its bitmaps use and
    // the blob, which runs at most to the end of the file.
    bool LoadVectorBody(uint32_t record, uint32_t body);
    bool HasFrameImages() const;
    // Frame image i from an image as CreateFromBitmap makes it.
    static CBitmap32* ImageFrom(const IBitmap* image, bool transparent, bool smooth, bool raw);
    void FreeOwnedEntries();
    void FreeFrameImages();
    void ImageRefresh();
    // Reads frame n's page region back into a frame image; false when the
    // page has no pixels to read.
    bool ReadFrameFromPage(int32_t n);
    // Shape tests' common part: the mask byte under a world point.
    bool MaskHit(const SpriteMask& mask, int32_t px, int32_t py) const;
    // The mask the shape tests read for an image, the masks unpacked first.
    // Null when there is none to read, with *hitAll telling the answer: true
    // while the masks are not ready (every shape hits), false for a sprite
    // without frames or masks.
    const SpriteMask* ShapeTestMask(int32_t image, bool* hitAll);
};

// The culling radius of a frame of that size and origin: the largest
// distance from the origin to a corner, each rounded up.
int32_t Sprite_CullRadius(int32_t width, int32_t height, int32_t xOrigin, int32_t yOrigin);
// A frame number reduced into 0 .. count - 1 (count > 0).
int32_t Sprite_WrapFrame(int32_t n, int32_t count);
