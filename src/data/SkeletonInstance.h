// CSkeletonInstance: an instance's own pose of its sprite's skeleton data,
// owned by its CInstance: the skeleton, the animation tracks that move it,
// the skin it wears, the attachments made for it from bitmap sprites, and
// the bounding-box polygons its collisions use.
//
// The instance's image index drives the animation: UpdatePose advances the
// tracks by the change of frame since the last pose (frames are 1 / the
// track rate seconds), never by clock time, and poses nothing anew when
// nothing changed. Event keys the advance passes become the animation event
// (other, 59) of the instance being drawn, with event_data naming a map of
// the key's values for the length of the event; the instances layer performs
// it, and the animation update event, through
// DataServices::performSkeletonEvent (instance/SkeletonEvents.h).
//
// SkeletonInstance.cpp holds the record, posing, animation, skins,
// attachments, slots and bones; SkeletonInstanceBounds.cpp the bounds and
// the collision tests.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CSkeletonSprite;
class CSprite;
struct SkAnimation;
struct SkAnimationState;
struct SkAnimationStateData;
struct SkAtlas;
struct SkBounds;
struct SkRegionAttachment;
struct SkSkeleton;
struct SkSkeletonData;

// The instance events of skeleton animation: type "other", subtypes
// animation update and animation event.
constexpr int32_t SKELETON_EVENT_TYPE = 7;
constexpr int32_t SKELETON_EVENT_ANIMATION_UPDATE = 58;
constexpr int32_t SKELETON_EVENT_ANIMATION_EVENT = 59;

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(const CSkeletonSprite* sprite);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void Init(const SkSkeletonData* data);
    // Becomes a copy of source: the same animations on the same tracks, skin,
    // shown attachments (attachments made from sprites made again), mixes,
    // draw-collision flag and pose.
    void CopyFrom(const CSkeletonInstance* source);
    // Poses the skeleton for frame f at (x, y) with the scales and angle
    // (degrees); with an instance its animation update event runs before
    // the world transform is computed. sprite (else the instance's) gives
    // the track rate.
    void UpdatePose(float f, float x, float y, float xScale, float yScale, float angle, CInstance* instance,
                    CSprite* sprite);

    // ---- Animation, frames and skins. Names may be null.
    void SetAnimation(const char* name);
    void SetAnimationExt(const char* name, int32_t track);
    void ClearTrack(int32_t track);
    // "" when the track has none or is out of range.
    const char* GetAnimation(int32_t track) const;
    // The track's animation's duration x the track rate (0 without one).
    float GetTrackFrameCount(const CSprite* sprite, int32_t track) const;
    float GetFrame(int32_t track) const;
    void SetFrame(int32_t track, float frame);
    float GetAnimationDuration(const char* name) const;
    int32_t GetAnimationFrames(const char* name) const;
    void SetMix(const char* from, const char* to, float duration);
    const char* GetSkin() const;
    void SetSkin(const char* name);

    // ---- Attachments and slots.
    const char* GetAttachment(const char* slot) const;
    void SetAttachment(const char* slot, const char* name, bool madeFromSpritesOnly);
    bool FindAttachment(const char* slot, const char* name) const;
    // False, after its console line, for a sprite that cannot be attached.
    bool CreateAttachment(const char* name, const CSprite* sprite, int32_t frame, float x, float y, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha);
    uint32_t GetSlotColour(const char* slot) const;
    float GetSlotAlpha(const char* slot) const;
    void SetSlotColour(const char* slot, uint32_t colour);
    void SetSlotAlpha(const char* slot, float alpha);
    // As CSkeletonSprite::GetSlotData, for the current pose.
    void GetSlotData(int32_t list) const;

    // ---- Bones: false for an unknown bone or a map id without a map.
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(const char* bone, int32_t map) const;
    bool SetBoneState(const char* bone, int32_t map);

    // ---- Bounds and collisions (SkeletonInstanceBounds.cpp). Each first
    // poses with the frame, position, scales and angle given.
    bool GetBoundingBox(int32_t box[4], float f, float x, float y, float xScale, float yScale, float angle);
    bool CollisionPoint(float f, float x, float y, float xScale, float yScale, float angle, float px, float py);
    bool CollisionLine(float f, float x, float y, float xScale, float yScale, float angle, float x1, float y1, float x2,
                       float y2);
    bool CollisionRectangle(float f, float x, float y, float xScale, float yScale, float angle, float x1, float y1,
                            float x2, float y2);
    // The ellipse inscribed in the rectangle {left, top, right, bottom}.
    bool CollisionBox(float f, float x, float y, float xScale, float yScale, float angle, const int32_t box[4]);
    bool CollisionSprite(float f, float x, float y, float xScale, float yScale, float angle, CSprite* other,
                         const int32_t otherBox[4], float otherFrame, float ox, float oy, float otherXScale,
                         float otherYScale, float otherAngle);
    bool CollisionSkeleton(float f, float x, float y, float xScale, float yScale, float angle, CSkeletonInstance* other,
                           float of, float ox, float oy, float otherXScale, float otherYScale, float otherAngle);
    bool GetMinMax(float* minX, float* minY, float* maxX, float* maxY);
    int32_t GetNumBounds();
    // Polygon index's attachment name and vertex count; its x, y values into
    // values when given (2 x count floats).
    bool GetBounds(int32_t index, const char** name, int32_t* count, float* values);

    float m_frame = 0.0f;
    int32_t m_direction = 0;
    bool m_drawCollision = false;
    bool m_poseDirty = false;
    float m_setupRootScaleX = 1.0f, m_setupRootScaleY = 1.0f;
    std::vector<SkRegionAttachment*> m_attachments;
    std::vector<SkAtlas*> m_attachmentAtlases;
    SkSkeleton* m_skeleton = nullptr;
    SkBounds* m_bounds = nullptr;
    const SkAnimation* m_currentAnimation = nullptr;
    SkAnimationState* m_state = nullptr;
    SkAnimationStateData* m_stateData = nullptr;
    const SkSkeletonData* m_data = nullptr;

private:
    void Free();
    // Sets the animation on track 0 as the current animation at frame 0.
    void StartOnTrack0(const SkAnimation* animation);
    SkRegionAttachment* FindMadeAttachment(const char* name) const;
    // Appends an attachment from a one-page, one-region atlas copied from
    // these values.
    void AddMadeAttachment(const SkRegionAttachment* source);
};

// ---- An instance's own skeleton state (its record's m_skeleton), which
// CInstance's GetSkeletonInstance, GetImageIndex and FreeSkeletonInstance
// hand on to. The state while the instance's sprite is a skeleton sprite,
// made from that sprite's skeleton on first use and made anew when the
// sprite changed; null (and any state deleted) for other sprites.
CSkeletonInstance* SkeletonInstance_Of(CInstance* instance);
// The image index as scripts read it: for an instance with a skeleton state
// the index (and the skeleton's last frame) is first rescaled when the
// track-0 frame count changed since the last read, so a change of animation
// keeps the animation's place.
float SkeletonInstance_ImageIndex(CInstance* instance);
// Deletes the state (a new one is made on the next use).
void SkeletonInstance_Free(CInstance* instance);

// The rate that counts a track's frames: in legacy games the running room's
// speed (30 without one); in version-2 games the sprite's speed unless it
// counts frames per game frame, else the game timer's frames per second.
float Skeleton_TrackRate(const CSprite* sprite);
// The rate of the frame queries: the running room's speed in legacy games,
// the game's frames per second in version-2 games (whole unless exact).
float Skeleton_GameRate(bool exact);
// x wrapped into [0, g): x - g x floor(x / g).
float Skeleton_Wrap(float x, float g);
