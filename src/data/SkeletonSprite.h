// CSkeletonSprite: the skeleton data of a sprite of the skeleton kind, owned
// by its CSprite: the atlas (its pages' textures are engine textures made by
// the page hooks here), the JSON reader bound to it and the skeleton data
// read through it, and the clipper drawing makes on first use.
// SkeletonSprite.cpp loads it (from a pair of files or from the data file's
// skeleton block) and answers the list queries; SkeletonSpriteDraw.cpp draws
// skeletons; SkeletonSpriteSlots.cpp hit-tests slots.
//
// The process-wide page table holds, while one load from the data file runs,
// the encoded page images the atlas's pages take in order (surplus pages
// reuse the last entry). With a page count of 0 pages are read from files.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CSkeletonInstance;
class CSprite;
struct SkAtlas;
struct SkBounds;
struct SkClipper;
struct SkJsonReader;
struct SkSkeleton;
struct SkSkeletonData;

class CSkeletonSprite {
public:
    CSkeletonSprite();
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // Splits the path into folder and name (the last "." ends the name, the
    // last "/" or "\" ends the folder) and loads "<folder><name>.atlas" and
    // "<folder><name>.json", each from the save area when there, else beside
    // the game. True when the skeleton data was read.
    bool LoadFromFile(const char* path);
    // Prints each part of the skeleton's text that posing does not apply,
    // naming the sprite (label) and the part; the loaders call it once, when
    // the skeleton has loaded.
    void ReportNotApplied(const char* label) const;
    bool HasNotApplied() const;
    // The skeleton block's texts and pages: json points at the scrambled
    // JSON text, followed by the scrambled atlas text and, for
    // LoadFromData, pageCount page records {u32 width, u32 height, u32 size,
    // size bytes of PNG}, for LoadFromDataSinglePage one PNG of imageSize
    // bytes. available is the number of bytes from json to the end of the
    // data file: a length reaching past it fails the load. The texts are
    // restored in copies; the data file stays as it is. False, with the
    // reason as the skeleton last-error text, when the data was not read.
    bool LoadFromData(const uint8_t* json, uint64_t available, uint32_t jsonLength, uint32_t atlasLength,
                      uint32_t pageCount);
    bool LoadFromDataSinglePage(const uint8_t* json, uint64_t available, uint32_t jsonLength, uint32_t atlasLength,
                                uint32_t imageSize, uint32_t width, uint32_t height);
    bool IsValid() const;

    int32_t GetPageCount() const;
    // Page n's texture id in atlas order; the first page's for n at or past
    // the end (and for a negative n); -1 without atlas or pages.
    int32_t GetPageTexture(int32_t n) const;

    // Each appends to the ds_list of the id (nothing without skeleton data or
    // for an id that names no list).
    void GetAnimationList(int32_t list) const;
    void GetSkinList(int32_t list) const;
    void GetBoneList(int32_t list) const;
    void GetSlotList(int32_t list) const;
    // One new ds_map per slot of the setup pose: "name", "bone" and
    // "attachment" ("(none)" for a slot without one), owned by the list, so
    // that clearing or destroying the list destroys them.
    void GetSlotData(int32_t list) const;

    // ---- Drawing (SkeletonSpriteDraw.cpp). Colours are 24-bit script
    // colours (red in the low byte), alpha 0..1, angles in degrees.
    // The drawn instance's own skeleton (posed with these values and its
    // animation update event), else the setup of the first animation.
    void DrawCurrent(float frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha);
    void Draw(const char* animation, const char* skin, float frame, float x, float y, float xScale, float yScale,
              float angle, uint32_t colour, float alpha, CInstance* instance);
    void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xScale, float yScale,
                  float angle, uint32_t colour, float alpha);
    void DrawInstance(CSkeletonInstance* source, const char* animation, const char* skin, float frame, float x, float y,
                      float xScale, float yScale, float angle, uint32_t colour, float alpha);
    void DrawCollision(const char* animation, float frame, float x, float y, float xScale, float yScale, float angle,
                       uint32_t colour, CSprite* sprite);
    void DrawSkeleton(SkSkeleton* skeleton, uint32_t colour, float alpha);
    // The bounds box and polygons as lines in the draw colour: primitive
    // lines, or, while a game shader is set, textured line vertices put
    // into the batch where the points lie.
    static void DrawBounds(const SkBounds* bounds);

    // ---- Slots under a point (SkeletonSpriteSlots.cpp): empties the list,
    // then appends the names of the slots whose attachment (region, mesh or
    // bounding box) holds the point, topmost first.
    void FindSlot(CInstance* instance, const char* animation, const char* skin, float frame, float x, float y,
                  float xScale, float yScale, float angle, float px, float py, int32_t list);

    SkJsonReader* m_reader = nullptr;
    SkSkeletonData* m_data = nullptr;
    SkAtlas* m_atlas = nullptr;
    SkClipper* m_clipper = nullptr;

private:
    void Free();
    // Makes the atlas, the reader and the data from restored texts; folder
    // prefixes page file names (with a page count of 0).
    bool LoadTexts(const char* json, uint32_t jsonLength, const char* atlas, uint32_t atlasLength, const char* folder,
                   bool report);
    // The texts of a block whose lengths were checked, restored and read
    // with the page table filled.
    bool LoadFromBlock(const uint8_t* json, uint32_t jsonLength, uint32_t atlasLength);
};

// The skeleton last-error text ("" at start) and the number of skeleton
// sprites of the data file that did not load.
const char* SkeletonSprite_LastError();
void SkeletonSprite_SetLastError(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t SkeletonSprite_ErrorCount();
void SkeletonSprite_CountError();
void SkeletonSprite_ResetErrors();
// The blend-mode switch of skeleton drawing (draw_enable_skeleton_blendmodes):
// off, slots draw with the current blend mode; on, each with its own.
void SkeletonSprite_SetBlendModes(bool on);
bool SkeletonSprite_GetBlendModes();
