// CSkeletonInstance: the record, posing, animation, skins, attachments,
// slots and bones (see SkeletonInstance.h).
#include "data/SkeletonInstance.h"

#include <cmath>
#include <cstring>
#include <string>

#include "data/DataServices.h"
#include "vm/Pi.h"
#include "vm/VmServices.h"
#include "data/Header.h"
#include "data/SkeletonSprite.h"
#include "data/Sprite.h"
#include "data/SpriteDraw.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "render/TextureTable.h"
#include "skeleton/SkAnimationState.h"
#include "skeleton/SkAtlas.h"
#include "skeleton/SkBounds.h"
#include "skeleton/SkRegionAttachment.h"
#include "skeleton/SkSkeleton.h"
#include "vm/InstanceRecord.h"
#include "vm/Timing.h"
#include "vm/ValueConvert.h"

namespace {

// Gives an instance its own skeleton on top of the shared data of its sprite. SkeletonInstance_Of
// creates or replaces the object on demand, and UpdatePose turns an image index into animation
// time, applies it, runs the instance's update event and computes the world transform. Track 0 is
// the one that follows the image index, through m_currentAnimation and m_frame. The setters change
// the animation state, slots or live bones, except SetBoneData, which writes to the shared data.
// Attachments made from sprites are owned here, each with its own small atlas.
std::string_view Name(const char* text)
{
    return text != nullptr ? std::string_view(text) : std::string_view();
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

// Red is the lowest byte: 0x0080FF gives r 1.0, g 128/255 and b 0. Alpha is left as it was, so
// callers set it separately.
void ColourChannels(uint32_t colour, SkColor* out)
{
    out->r = static_cast<float>(colour & 0xFF) / 255.0f;
    out->g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out->b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
}

// The listener of every animation state: event keys become the animation
// event of the instance being drawn.
void OnAnimationEvent(SkAnimationState*, SkEventType type, SkTrackEntry* entry, const SkEvent* event)
{
    if (type != SkEventType::Event || event == nullptr)
        return;
    // The listener gets no instance of its own, so an event that fires while nothing is being
    // drawn is dropped.
    CInstance* instance = DrawnInstance;
    if (instance == nullptr)
        return;
    const char* name = event->data != nullptr ? event->data->name.c_str() : "";
    // Each key is followed by a number and a string; a null string marks a numeric entry.
    const int32_t map =
        DsMap_CreateWithEntries(5, "name", 0.0, name, "track", static_cast<double>(entry->trackIndex),
                                static_cast<const char*>(nullptr), "integer", static_cast<double>(event->intValue),
                                static_cast<const char*>(nullptr), "float", static_cast<double>(event->floatValue),
                                static_cast<const char*>(nullptr), "string", 0.0, event->stringValue.c_str());
    g_DataServices.performSkeletonEvent(instance, SKELETON_EVENT_ANIMATION_EVENT, map);
    // The map lives only for the length of the event, and the mutex is taken just for its removal,
    // after the event has returned.
    DsMutexGuard guard;
    DsMap_Destroy(map);
}

// A map entry's number, when the key is present.
bool MapNumber(CDS_Map* map, const char* key, float* out)
{
    ScriptValue keyValue;
    SetValueUndefined(&keyValue);
    MakeStringValue(&keyValue, key);
    const CDS_MapEntry* entry = map->Find(&keyValue);
    // The key is needed only for the lookup; the entry found belongs to the map, so callers keep
    // the map locked while it is read.
    ReleaseValue(&keyValue);
    if (entry == nullptr)
        return false;
    *out = static_cast<float>(ValueToReal(&entry->value));
    return true;
}

void MapAddReal(CDS_Map* map, const char* key, double value)
{
    map->AddStringKey(key, value, nullptr);
}

}  // namespace

// Call this rather than reading m_skeleton when the sprite may have changed. An instance whose
// sprite is missing or not a skeleton loses its object and gets null.
CSkeletonInstance* SkeletonInstance_Of(CInstance* instance)
{
    InstanceRecord* record = Instance_Record(instance);
    const CSprite* sprite = Sprite_Get(record->m_spriteIndex);
    const CSkeletonSprite* skeleton = sprite != nullptr && sprite->kind == SPRITE_SKELETON ? sprite->skeleton : nullptr;
    if (skeleton == nullptr) {
        SkeletonInstance_Free(instance);
        return nullptr;
    }
    // The test is on the skeleton data, not the sprite, so two sprites sharing the same data keep
    // the current animation state.
    if (record->m_skeleton != nullptr && record->m_skeleton->m_data != skeleton->m_data)
        SkeletonInstance_Free(instance);
    if (record->m_skeleton == nullptr)
        record->m_skeleton = new CSkeletonInstance(skeleton);
    return record->m_skeleton;
}

// Keeps the image index at the same relative place when track 0 gets a different frame count,
// through another animation or another rate. Going from 30 to 60 frames turns index 10 into 20.
float SkeletonInstance_ImageIndex(CInstance* instance)
{
    InstanceRecord* record = Instance_Record(instance);
    CSkeletonInstance* skeleton = record->m_skeleton;
    if (skeleton != nullptr) {
        const float count = skeleton->GetTrackFrameCount(Sprite_Get(record->m_spriteIndex), 0);
        if (count > 0.0f && record->m_rememberedFrameCount > 0.0f && count != record->m_rememberedFrameCount) {
            const float ratio = count / record->m_rememberedFrameCount;
            record->m_imageIndex *= ratio;
            // m_frame is scaled along with the index; otherwise UpdatePose would take the
            // rescaling for a large step in time.
            skeleton->m_frame = std::trunc(skeleton->m_frame * ratio);
        }
        // A count of 0, with no animation on the track, does not replace the remembered one, so
        // the next real count is compared with the last real one.
        if (count > 0.0f)
            record->m_rememberedFrameCount = count;
    }
    return record->m_imageIndex;
}

void SkeletonInstance_Free(CInstance* instance)
{
    InstanceRecord* record = Instance_Record(instance);
    delete record->m_skeleton;
    record->m_skeleton = nullptr;
}

// Brings x into the range from 0 up to g, also from below: -1 with g 30 gives 29, and 75 with g 60
// gives 15. g must not be 0; the callers test for a positive length first.
float Skeleton_Wrap(float x, float g)
{
    return x - g * std::floor(x / g);
}

// Frames per second used to express a track's length for a sprite. A sprite whose speed is not per
// game frame supplies its own speed; otherwise, and without a sprite, the game's rate is used.
float Skeleton_TrackRate(const CSprite* sprite)
{
    if (!g_IsVersion2Runtime)
        return static_cast<float>(g_VmServices.runningRoomSpeed());
    if (sprite != nullptr && sprite->speedType != SPRITE_SPEED_FRAMES_PER_GAME_FRAME)
        return sprite->speed;
    return static_cast<float>(GameTimer.GetFPS());
}

// Unless exact is set, the fraction is cut off, so 59.94 counts as 59. The frame getters and
// setters here all use the cut value and so agree with each other.
float Skeleton_GameRate(bool exact)
{
    if (!g_IsVersion2Runtime)
        return static_cast<float>(g_VmServices.runningRoomSpeed());
    const double fps = GameTimer.GetFPS();
    return static_cast<float>(exact ? fps : std::trunc(fps));
}

CSkeletonInstance::CSkeletonInstance(const CSkeletonSprite* sprite)
{
    if (sprite != nullptr && sprite->m_data != nullptr)
        Init(sprite->m_data);
}

CSkeletonInstance::~CSkeletonInstance()
{
    Free();
}

// Returns the object to its empty state, with the pointers nulled, so Init and CopyFrom can build
// on it again. The skeleton data is only forgotten, not disposed, since it belongs to the sprite.
void CSkeletonInstance::Free()
{
    // The animation state was created from the state data and goes before it.
    SkAnimationState_Dispose(m_state);
    m_state = nullptr;
    SkAnimationStateData_Dispose(m_stateData);
    m_stateData = nullptr;
    SkBounds_Dispose(m_bounds);
    m_bounds = nullptr;
    SkSkeleton_Dispose(m_skeleton);
    m_skeleton = nullptr;
    // The atlases of made attachments never free their page's texture: it
    // belongs to the sprite the attachment was made from.
    for (SkRegionAttachment* attachment : m_attachments)
        SkAttachment_Dispose(attachment);
    for (SkAtlas* atlas : m_attachmentAtlases)
        SkAtlas_Dispose(atlas);
    m_attachments.clear();
    m_attachmentAtlases.clear();
    m_currentAnimation = nullptr;
    m_data = nullptr;
}

// Every start on track 0 goes through here, so that m_currentAnimation and m_frame match the
// track. With m_frame at 0, the next UpdatePose measures its step from the start of the animation.
void CSkeletonInstance::StartOnTrack0(const SkAnimation* animation)
{
    SkAnimationState_SetAnimation(m_state, 0, animation, true);
    m_currentAnimation = animation;
    m_frame = 0.0f;
}

// Any step may fail and leave the rest unset: without a skeleton there is no state, and without a
// state no bounds. The other methods therefore test the pointer they need.
void CSkeletonInstance::Init(const SkSkeletonData* data)
{
    Free();
    m_data = data;
    m_skeleton = SkSkeleton_Create(data);
    if (m_skeleton == nullptr)
        return;
    const SkBone* root = SkSkeleton_GetRootBone(m_skeleton);
    if (root != nullptr) {
        // Remembered because UpdatePose overwrites the root's scale; multiplying the live value
        // each time would make the scale grow from pose to pose.
        m_setupRootScaleX = root->scaleX;
        m_setupRootScaleY = root->scaleY;
    }
    m_stateData = SkAnimationStateData_Create(data);
    m_state = m_stateData != nullptr ? SkAnimationState_Create(m_stateData) : nullptr;
    if (m_state == nullptr)
        return;
    m_state->rendererObject = this;
    m_state->listener = OnAnimationEvent;
    if (!data->animations.empty())
        StartOnTrack0(data->animations.front().get());
    if (data->defaultSkin != nullptr)
        SkSkeleton_SetSkinByName(m_skeleton, data->defaultSkin->name);
    // Follows the choice of skin, because the setup pose looks up the slots' attachments through
    // the skin in use.
    SkSkeleton_SetSlotsToSetupPose(m_skeleton);
    m_bounds = SkBounds_Create();
}

// f is the frame to show and m_frame the one shown last; the animation moves by their difference,
// not by elapsed time. When neither frame nor placement changed, the animation is not applied
// again, but with an instance the update event and the world transform still run.
void CSkeletonInstance::UpdatePose(float f, float x, float y, float xScale, float yScale, float angle,
                                   CInstance* instance, CSprite* sprite)
{
    if (m_skeleton == nullptr)
        return;
    SkBone_SetYDown(true);
    SkBone* root = SkSkeleton_GetRootBone(m_skeleton);
    const float sx = m_setupRootScaleX * xScale;
    const float sy = m_setupRootScaleY * yScale;
    // A mirrored axis puts its sign on the skeleton and its size on the root bone. A scale of -2
    // with a setup scale of 1 gives skeleton scale -1 and root scale 2.
    const float signX = sx < 0.0f ? -1.0f : 1.0f;
    const float signY = sy < 0.0f ? -1.0f : 1.0f;
    const float rotation = -angle;
    // The comparison uses the live root bone, so a root altered since the last pose also forces a
    // full pose. A skeleton without a root is posed in full each time.
    const bool unchanged = !m_poseDirty && f == m_frame && x == m_skeleton->x && y == m_skeleton->y &&
                           root != nullptr && std::fabs(sx) == root->scaleX && std::fabs(sy) == root->scaleY &&
                           signX == m_skeleton->scaleX && signY == m_skeleton->scaleY && rotation == root->rotation;
    if (unchanged) {
        if (instance == nullptr)
            return;
    } else {
        if (sprite == nullptr && instance != nullptr)
            sprite = Sprite_Get(Instance_Record(instance)->m_spriteIndex);
        const float g = GetTrackFrameCount(sprite, 0);
        if (g > 0.0f && m_state != nullptr) {
            // Both frames are wrapped into one loop before they are compared, as the image index
            // may lie outside it.
            float c = Skeleton_Wrap(f, g);
            const float b = Skeleton_Wrap(m_frame, g);
            // A jump of half a loop or more does not tell which way the animation runs, so it
            // counts as no direction.
            const int32_t direction = std::fabs(c - b) >= g / 2.0f ? 0 : c > b ? 1 : c < b ? -1 : 0;
            // A frame that went round the end moves on past it, not back.
            if (m_direction > 0 && c < b)
                c += g;
            // Catches a wrap when no forward direction is known: from 29.5 to 0.2 is a drop of
            // 29.3, at least g - 1, so c becomes 30.2.
            if (b - c >= g - 1.0f)
                c += g;
            const float duration = m_currentAnimation != nullptr ? m_currentAnimation->duration : 0.0f;
            // Converts frames to seconds: 2 frames out of 30 in a 1.5 second animation advance it
            // by 0.1. Stepping back gives a negative time.
            SkAnimationState_Update(m_state, (c - b) / g * duration);
            // Stored only after the step is worked out, since the wrap test above needs the
            // direction of the previous step.
            m_direction = direction;
        }
        // Comes before the root is written below; an animation that keys the root bone would
        // otherwise replace the instance's scale and rotation.
        if (m_state != nullptr)
            SkAnimationState_Apply(m_state, m_skeleton);
        m_frame = f;
        m_skeleton->x = x;
        m_skeleton->y = y;
        m_skeleton->scaleX = signX;
        m_skeleton->scaleY = signY;
        if (root != nullptr) {
            root->scaleX = std::fabs(sx);
            root->scaleY = std::fabs(sy);
            root->rotation = rotation;
        }
        m_poseDirty = false;
    }
    // Bone values the update event sets count in this pose: the world
    // transform comes after it.
    if (instance != nullptr)
        g_DataServices.performSkeletonEvent(instance, SKELETON_EVENT_ANIMATION_UPDATE, -1);
    SkSkeleton_UpdateWorldTransform(m_skeleton);
    if (m_bounds != nullptr)
        SkBounds_Update(m_bounds, m_skeleton, true);
}

// A null name picks the first animation in the data. An unknown name leaves the current animation
// running.
void CSkeletonInstance::SetAnimation(const char* name)
{
    if (m_data == nullptr || m_state == nullptr)
        return;
    const SkAnimation* animation = name != nullptr              ? SkSkeletonData_FindAnimation(m_data, name)
                                   : m_data->animations.empty() ? nullptr
                                                                : m_data->animations.front().get();
    if (animation != nullptr)
        StartOnTrack0(animation);
}

// A null name has a default only on track 0; on higher tracks it does nothing. Those tracks also
// leave m_currentAnimation and m_frame alone, as the image index follows track 0.
void CSkeletonInstance::SetAnimationExt(const char* name, int32_t track)
{
    if (m_data == nullptr || m_state == nullptr || track < 0)
        return;
    const SkAnimation* animation = nullptr;
    if (name != nullptr)
        animation = SkSkeletonData_FindAnimation(m_data, name);
    else if (track == 0 && !m_data->animations.empty())
        animation = m_data->animations.front().get();
    if (animation == nullptr)
        return;
    if (track == 0)
        StartOnTrack0(animation);
    else
        SkAnimationState_SetAnimation(m_state, track, animation, true);
}

// Tracks beyond those in use are ignored, as are negative ones.
void CSkeletonInstance::ClearTrack(int32_t track)
{
    if (m_state != nullptr && track >= 0 && static_cast<size_t>(track) < m_state->tracks.size())
        SkAnimationState_ClearTrack(m_state, track);
}

// The returned text belongs to the skeleton data, so it must not be freed or kept past the
// unloading of the sprite. No animation gives an empty string.
const char* CSkeletonInstance::GetAnimation(int32_t track) const
{
    const SkTrackEntry* entry = m_state != nullptr ? SkAnimationState_GetCurrent(m_state, track) : nullptr;
    return entry != nullptr && entry->animation != nullptr ? entry->animation->name.c_str() : "";
}

// The count can be fractional, and 0 means the track has no animation or no length. It uses the
// sprite's rate, unlike GetFrame and SetFrame: 2 seconds at a sprite speed of 15 are 30 frames.
float CSkeletonInstance::GetTrackFrameCount(const CSprite* sprite, int32_t track) const
{
    const SkTrackEntry* entry = m_state != nullptr ? SkAnimationState_GetCurrent(m_state, track) : nullptr;
    if (entry == nullptr || entry->animation == nullptr)
        return 0.0f;
    return entry->animation->duration * Skeleton_TrackRate(sprite);
}

// Track time keeps growing over the loops, so it is wrapped to one: 2.5 seconds into a 2 second
// animation at rate 30 is frame 75 of 60, reported as 15.
float CSkeletonInstance::GetFrame(int32_t track) const
{
    const SkTrackEntry* entry = m_state != nullptr ? SkAnimationState_GetCurrent(m_state, track) : nullptr;
    const float r = Skeleton_GameRate(false);
    if (entry == nullptr || entry->animation == nullptr || r <= 0.0f)
        return 0.0f;
    const float frames = entry->animation->duration * r;
    return frames > 0.0f ? Skeleton_Wrap(entry->trackTime * r, frames) : 0.0f;
}

void CSkeletonInstance::SetFrame(int32_t track, float frame)
{
    SkTrackEntry* entry = m_state != nullptr ? SkAnimationState_GetCurrent(m_state, track) : nullptr;
    const float r = Skeleton_GameRate(false);
    if (entry == nullptr || entry->animation == nullptr || r <= 0.0f)
        return;
    const float frames = entry->animation->duration * r;
    // The inverse of GetFrame: frame 75 in a 60 frame loop becomes 15, which at rate 30 is a track
    // time of 0.5 seconds.
    SkTrackEntry_SetTrackTime(entry, (frames > 0.0f ? Skeleton_Wrap(frame, frames) : 0.0f) / r);
    // The image index may not have changed, and UpdatePose would then skip applying the new track
    // time.
    m_poseDirty = true;
}

// Seconds, independent of any frame rate. An unknown name gives 0 and a warning on the debug
// console.
float CSkeletonInstance::GetAnimationDuration(const char* name) const
{
    if (m_data == nullptr)
        return 0.0f;
    const SkAnimation* animation = SkSkeletonData_FindAnimation(m_data, Name(name));
    if (animation == nullptr) {
        DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
        return 0.0f;
    }
    return animation->duration;
}

int32_t CSkeletonInstance::GetAnimationFrames(const char* name) const
{
    if (m_data == nullptr)
        return 0;
    const SkAnimation* animation = SkSkeletonData_FindAnimation(m_data, Name(name));
    if (animation == nullptr) {
        DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
        return 0;
    }
    // Rounds to the nearest whole frame: 0.99 seconds at rate 30 is 29.7, which gives 30.
    return static_cast<int32_t>(animation->duration * Skeleton_GameRate(false) + 0.5f);
}

// Mix times are held in m_stateData, so Init and Free discard them; CopyFrom carries them over by
// name.
void CSkeletonInstance::SetMix(const char* from, const char* to, float duration)
{
    if (m_stateData != nullptr)
        SkAnimationStateData_SetMixByName(m_stateData, Name(from), Name(to), duration);
}

const char* CSkeletonInstance::GetSkin() const
{
    return m_skeleton != nullptr && m_skeleton->skin != nullptr ? m_skeleton->skin->name.c_str() : "";
}

// A null name selects the default skin, if the data has one. Slots go back to their setup pose in
// every case, so attachments and slot colours set earlier have to be set again afterwards.
void CSkeletonInstance::SetSkin(const char* name)
{
    if (m_skeleton == nullptr)
        return;
    if (name != nullptr)
        SkSkeleton_SetSkinByName(m_skeleton, name);
    else if (m_data->defaultSkin != nullptr)
        SkSkeleton_SetSkinByName(m_skeleton, m_data->defaultSkin->name);
    SkSkeleton_SetSlotsToSetupPose(m_skeleton);
}

const char* CSkeletonInstance::GetAttachment(const char* slotName) const
{
    const SkSlot* slot = m_skeleton != nullptr ? SkSkeleton_FindSlot(m_skeleton, Name(slotName)) : nullptr;
    return slot != nullptr && slot->attachment != nullptr ? slot->attachment->name.c_str() : "";
}

// The first match wins, so when two attachments were made under one name the older one is the one
// found.
SkRegionAttachment* CSkeletonInstance::FindMadeAttachment(const char* name) const
{
    for (SkRegionAttachment* attachment : m_attachments) {
        if (attachment->name == Name(name))
            return attachment;
    }
    return nullptr;
}

// Looks in the current skin first, then in all skins of the data in order, then among the
// attachments made from sprites. A null name empties the slot, while a name that is not found
// leaves the slot as it is.
void CSkeletonInstance::SetAttachment(const char* slotName, const char* name, bool madeFromSpritesOnly)
{
    if (m_skeleton == nullptr)
        return;
    SkSlot* slot = SkSkeleton_FindSlot(m_skeleton, Name(slotName));
    if (slot == nullptr)
        return;
    if (name == nullptr) {
        SkSlot_SetAttachment(slot, nullptr);
        return;
    }
    SkAttachment* found = nullptr;
    if (!madeFromSpritesOnly) {
        // Skins store attachments by slot index and name, so the same name may stand for something
        // else in another slot.
        const int index = slot->data->index;
        if (m_skeleton->skin != nullptr)
            found = SkSkin_GetAttachment(m_skeleton->skin, index, name);
        for (size_t i = 0; found == nullptr && i < m_data->skins.size(); ++i)
            found = SkSkin_GetAttachment(m_data->skins[i].get(), index, name);
    }
    // An attachment made from a sprite is found with or without the flag:
    // skeleton_attachment_set shows the one it made under the sprite's name.
    if (found == nullptr)
        found = FindMadeAttachment(name);
    if (found != nullptr)
        SkSlot_SetAttachment(slot, found);
}

// Tells whether SetAttachment could find the name without its flag. Made attachments are tied to
// no slot, so one of them gives true even when the slot name is unknown.
bool CSkeletonInstance::FindAttachment(const char* slotName, const char* name) const
{
    if (m_data == nullptr)
        return false;
    const int index = SkSkeletonData_FindSlotIndex(m_data, Name(slotName));
    if (index >= 0) {
        for (const auto& skin : m_data->skins) {
            if (SkSkin_GetAttachment(skin.get(), index, Name(name)) != nullptr)
                return true;
        }
    }
    return FindMadeAttachment(name) != nullptr;
}

// Builds a separate attachment, region, page and atlas, so that either instance can be freed
// without touching the other's. Only the texture index is shared.
void CSkeletonInstance::AddMadeAttachment(const SkRegionAttachment* source)
{
    const SkAtlasRegion* sourceRegion = source->region;
    SkAtlas* atlas = SkAtlas_CreateEmpty();
    SkAtlasPage* page = SkAtlas_AddPage(atlas, sourceRegion->page->name);
    page->width = sourceRegion->page->width;
    page->height = sourceRegion->page->height;
    page->texture = sourceRegion->page->texture;
    SkAtlasRegion* region = SkAtlas_AddRegion(atlas, page, source->name);
    // The assignment below overwrites the whole region, including its name and its page pointer.
    // Both are put back, or the region would point at a page owned by the source's atlas.
    const std::string regionName = region->name;
    *region = *sourceRegion;
    region->name = regionName;
    region->page = page;
    SkRegionAttachment* attachment = SkRegionAttachment_CreateFromAtlas(atlas, source->name, source->name);
    attachment->x = source->x;
    attachment->y = source->y;
    attachment->rotation = source->rotation;
    attachment->scaleX = source->scaleX;
    attachment->scaleY = source->scaleY;
    attachment->width = source->width;
    attachment->height = source->height;
    attachment->color = source->color;
    // The offsets are derived from the position, size, scale and rotation set above, so this has
    // to come after them.
    SkRegionAttachment_UpdateOffset(attachment);
    m_attachments.push_back(attachment);
    m_attachmentAtlases.push_back(atlas);
}

// Makes the attachment but shows it in no slot; SetAttachment does that by name. False means
// nothing was added. The checks run before the atlas is created, so their early returns have
// nothing to clean up.
bool CSkeletonInstance::CreateAttachment(const char* name, const CSprite* sprite, int32_t frame, float x, float y,
                                         float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    if (m_data == nullptr || sprite == nullptr)
        return false;
    const char* spriteName = sprite->name != nullptr ? sprite->name : "";
    if (sprite->pageEntries == nullptr || sprite->frameCount < 1) {
        ReleaseConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", spriteName);
        return false;
    }
    // Frames wrap into 0 .. count - 1 from either side.
    const TexturePageEntry* entry = sprite->pageEntries[Sprite_WrapFrame(frame, sprite->frameCount)];
    const TextureEntry* texture = entry != nullptr ? Texture_GetEntry(entry->texture) : nullptr;
    if (texture == nullptr) {
        ReleaseConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", spriteName);
        return false;
    }
    // Cropping only brings a warning: the attachment is still made, with the cropped size.
    if (entry->width != entry->originalWidth || entry->height != entry->originalHeight)
        DebugConsole->Output("WARNING: Sprite '%s' is cropped, sprites used by skeletons must be uncropped\n",
                             spriteName);
    SkAtlas* atlas = SkAtlas_CreateEmpty();
    SkAtlasPage* page = SkAtlas_AddPage(atlas, spriteName);
    page->texture = entry->texture;
    // The page size is recovered from the size of a texel: 1/2048 gives 2048. Rounding absorbs the
    // small error of the float division, which a plain cast could turn into 2047.
    page->width = static_cast<int>(std::lround(1.0f / texture->texelWidth));
    page->height = static_cast<int>(std::lround(1.0f / texture->texelHeight));
    SkAtlasRegion* region = SkAtlas_AddRegion(atlas, page, Name(name));
    region->x = 0;
    region->y = 0;
    region->width = entry->width;
    region->height = entry->height;
    // Texture coordinates are fractions of the page: x 64 and width 32 on a 256 wide page give u
    // 0.25 and u2 0.375.
    region->u = static_cast<float>(entry->x) * texture->texelWidth;
    region->v = static_cast<float>(entry->y) * texture->texelHeight;
    region->u2 = static_cast<float>(entry->x + entry->width) * texture->texelWidth;
    region->v2 = static_cast<float>(entry->y + entry->height) * texture->texelHeight;
    region->offsetX = 0;
    region->offsetY = 0;
    region->originalWidth = entry->width;
    region->originalHeight = entry->height;
    region->rotate = false;
    SkRegionAttachment* attachment = SkRegionAttachment_CreateFromAtlas(atlas, Name(name), Name(name));
    if (attachment == nullptr) {
        // The atlas is not yet in m_attachmentAtlases, so Free would not reach it.
        SkAtlas_Dispose(atlas);
        return false;
    }
    attachment->width = static_cast<float>(region->width);
    attachment->height = static_cast<float>(region->height);
    attachment->x = x - static_cast<float>(entry->xOffset);
    attachment->y = y - static_cast<float>(entry->yOffset);
    attachment->scaleX = xScale;
    attachment->scaleY = yScale;
    attachment->rotation = angle;
    ColourChannels(colour, &attachment->color);
    attachment->color.a = alpha;
    SkRegionAttachment_UpdateOffset(attachment);
    // Ownership passes to the two lists here; Free disposes of the attachments before the atlases
    // their regions lie in.
    m_attachments.push_back(attachment);
    m_attachmentAtlases.push_back(atlas);
    return true;
}

// Packs the channels with red lowest and the top byte always 0xFF; the slot's alpha is read with
// GetSlotAlpha. Fractions are cut, so r 1, g 0.5, b 0 gives 0xFF007FFF. An unknown slot gives
// opaque white.
uint32_t CSkeletonInstance::GetSlotColour(const char* slotName) const
{
    const SkSlot* slot = m_skeleton != nullptr ? SkSkeleton_FindSlot(m_skeleton, Name(slotName)) : nullptr;
    if (slot == nullptr)
        return 0xFFFFFFFFu;
    auto byte = [](float channel) { return static_cast<uint32_t>(Clamp01(channel) * 255.0f); };
    return 0xFF000000u + byte(slot->color.b) * 65536u + byte(slot->color.g) * 256u + byte(slot->color.r);
}

float CSkeletonInstance::GetSlotAlpha(const char* slotName) const
{
    const SkSlot* slot = m_skeleton != nullptr ? SkSkeleton_FindSlot(m_skeleton, Name(slotName)) : nullptr;
    return slot != nullptr ? slot->color.a : 1.0f;
}

void CSkeletonInstance::SetSlotColour(const char* slotName, uint32_t colour)
{
    SkSlot* slot = m_skeleton != nullptr ? SkSkeleton_FindSlot(m_skeleton, Name(slotName)) : nullptr;
    if (slot != nullptr)
        ColourChannels(colour, &slot->color);
}

// The value is limited to 0 .. 1 here, unlike the alpha handed to CreateAttachment.
void CSkeletonInstance::SetSlotAlpha(const char* slotName, float alpha)
{
    SkSlot* slot = m_skeleton != nullptr ? SkSkeleton_FindSlot(m_skeleton, Name(slotName)) : nullptr;
    if (slot != nullptr)
        slot->color.a = Clamp01(alpha);
}

// Appends one map for each slot, in the skeleton's slot order, without clearing the list first.
// The list is checked before any map is created, so a bad id leaves no stray maps behind.
void CSkeletonInstance::GetSlotData(int32_t list) const
{
    if (m_skeleton == nullptr || DsLists.Get(list) == nullptr)
        return;
    for (const auto& slot : m_skeleton->slots) {
        const char* attachment = slot->attachment != nullptr ? slot->attachment->name.c_str() : "(none)";
        const int32_t map = DsMap_CreateWithEntries(3, "name", 0.0, slot->data->name.c_str(), "bone", 0.0,
                                                    slot->bone->data->name.c_str(), "attachment", 0.0, attachment);
        Ds_ListAddMap(list, map);
    }
}

// Reports the setup values, not the current pose; GetBoneState gives that. The map is cleared only
// once both the bone and the map are found, so a failed call leaves its contents alone.
bool CSkeletonInstance::GetBoneData(const char* boneName, int32_t mapId) const
{
    const SkBone* bone = m_skeleton != nullptr ? SkSkeleton_FindBone(m_skeleton, Name(boneName)) : nullptr;
    // Taken before the lookup and held until return, because the map pointer is used all the way
    // through.
    DsMutexGuard guard;
    CDS_Map* map = DsMap_GetById(mapId);
    if (bone == nullptr || map == nullptr)
        return false;
    const SkBoneData* data = bone->data;
    map->Clear();
    MapAddReal(map, "length", data->length);
    MapAddReal(map, "x", data->x);
    MapAddReal(map, "y", data->y);
    MapAddReal(map, "angle", data->rotation);
    MapAddReal(map, "xscale", data->scaleX);
    MapAddReal(map, "yscale", data->scaleY);
    map->AddStringKey("parent", 0.0, data->parent != nullptr ? data->parent->name.c_str() : "");
    return true;
}

// Keys missing from the map keep their present value, and "parent" is not read, so a map filled by
// GetBoneData can be edited and passed back. The live bone is not written here.
bool CSkeletonInstance::SetBoneData(const char* boneName, int32_t mapId)
{
    const SkBone* bone = m_skeleton != nullptr ? SkSkeleton_FindBone(m_skeleton, Name(boneName)) : nullptr;
    DsMutexGuard guard;
    CDS_Map* map = DsMap_GetById(mapId);
    if (bone == nullptr || map == nullptr)
        return false;
    // The setup values belong to the sprite's data: every instance of the
    // sprite sees the change.
    auto* data = const_cast<SkBoneData*>(bone->data);
    MapNumber(map, "length", &data->length);
    MapNumber(map, "x", &data->x);
    MapNumber(map, "y", &data->y);
    MapNumber(map, "angle", &data->rotation);
    MapNumber(map, "xscale", &data->scaleX);
    MapNumber(map, "yscale", &data->scaleY);
    return true;
}

// Gives the bone's local values as they stand now, together with world values from the last
// transform. Unlike GetBoneData, it adds no "parent" key for a root bone.
bool CSkeletonInstance::GetBoneState(const char* boneName, int32_t mapId) const
{
    const SkBone* bone = m_skeleton != nullptr ? SkSkeleton_FindBone(m_skeleton, Name(boneName)) : nullptr;
    DsMutexGuard guard;
    CDS_Map* map = DsMap_GetById(mapId);
    if (bone == nullptr || map == nullptr)
        return false;
    constexpr double kDegrees = 180.0 / PI_DOUBLE;
    map->Clear();
    MapAddReal(map, "x", bone->x);
    MapAddReal(map, "y", bone->y);
    MapAddReal(map, "angle", bone->rotation);
    MapAddReal(map, "xscale", bone->scaleX);
    MapAddReal(map, "yscale", bone->scaleY);
    MapAddReal(map, "worldX", bone->worldX);
    MapAddReal(map, "worldY", bone->worldY);
    // The world matrix holds the bone's x axis in (a, c) and its y axis in (b, d). The direction
    // of each gives an angle, its length a scale: a 0 and c 2 mean 90 degrees and scale 2.
    MapAddReal(map, "worldAngleX", std::atan2(bone->c, bone->a) * kDegrees);
    MapAddReal(map, "worldAngleY", std::atan2(bone->d, bone->b) * kDegrees);
    MapAddReal(map, "worldScaleX", std::sqrt(bone->a * bone->a + bone->c * bone->c));
    MapAddReal(map, "worldScaleY", std::sqrt(bone->b * bone->b + bone->d * bone->d));
    MapAddReal(map, "appliedAngle", bone->arotation);
    if (bone->parent != nullptr)
        map->AddStringKey("parent", 0.0, bone->parent->data->name.c_str());
    return true;
}

// Writes local values only; the world values follow at the next world transform. A later full pose
// applies the animation again and can replace what was set here, which is why the update event is
// the place to call it.
bool CSkeletonInstance::SetBoneState(const char* boneName, int32_t mapId)
{
    SkBone* bone = m_skeleton != nullptr ? SkSkeleton_FindBone(m_skeleton, Name(boneName)) : nullptr;
    DsMutexGuard guard;
    CDS_Map* map = DsMap_GetById(mapId);
    if (bone == nullptr || map == nullptr)
        return false;
    MapNumber(map, "x", &bone->x);
    MapNumber(map, "y", &bone->y);
    MapNumber(map, "angle", &bone->rotation);
    MapNumber(map, "xscale", &bone->scaleX);
    MapNumber(map, "yscale", &bone->scaleY);
    return true;
}

// Rebuilds this object from the source's data, then replays its animations, skin, made
// attachments, slot attachments and mixes by name. The order matters, since Init discards
// everything held before.
void CSkeletonInstance::CopyFrom(const CSkeletonInstance* source)
{
    if (source == nullptr || source->m_data == nullptr) {
        Free();
        return;
    }
    Init(source->m_data);
    if (m_skeleton == nullptr || m_state == nullptr)
        return;
    if (source->m_state != nullptr) {
        for (size_t track = 0; track < source->m_state->tracks.size(); ++track) {
            const SkTrackEntry* entry = source->m_state->tracks[track];
            // Tracks can have gaps, so an empty one is skipped and the others keep their number.
            if (entry == nullptr || entry->animation == nullptr)
                continue;
            const SkAnimation* animation = SkSkeletonData_FindAnimation(m_data, entry->animation->name);
            if (animation == nullptr)
                continue;
            // Track 0 starts at frame 0 here; the UpdatePose call at the end moves it to the
            // source's frame.
            if (track == 0)
                StartOnTrack0(animation);
            else
                SkAnimationState_SetAnimation(m_state, static_cast<int>(track), animation, true);
        }
    }
    const char* skin = source->m_skeleton != nullptr && source->m_skeleton->skin != nullptr
                           ? source->m_skeleton->skin->name.c_str()
                       : m_data->defaultSkin != nullptr ? m_data->defaultSkin->name.c_str()
                                                        : "";
    SkSkeleton_SetSkinByName(m_skeleton, skin);
    // Done before the slots are filled below, as the setup pose would undo attachments already
    // set.
    SkSkeleton_SetSlotsToSetupPose(m_skeleton);
    // Has to precede the slot loop: SetAttachment finds made attachments by name in this object's
    // own list.
    for (const SkRegionAttachment* attachment : source->m_attachments)
        AddMadeAttachment(attachment);
    if (source->m_skeleton != nullptr) {
        for (const auto& slot : source->m_skeleton->slots) {
            if (slot->attachment != nullptr)
                SetAttachment(slot->data->name.c_str(), slot->attachment->name.c_str(), false);
        }
    }
    if (source->m_stateData != nullptr && m_stateData != nullptr) {
        for (const SkMix& mix : source->m_stateData->mixes)
            SkAnimationStateData_SetMixByName(m_stateData, mix.from->name, mix.to->name, mix.duration);
    }
    m_drawCollision = source->m_drawCollision;
    if (source->m_skeleton != nullptr) {
        // The copy is posed whatever its fields hold.
        m_poseDirty = true;
        const SkBone* root = SkSkeleton_GetRootBone(source->m_skeleton);
        // With no instance given, no update event runs for the copy. The rotation is negated
        // because UpdatePose negates its angle again.
        UpdatePose(source->m_frame, source->m_skeleton->x, source->m_skeleton->y, root->scaleX, root->scaleY,
                   -root->rotation, nullptr, nullptr);
    }
    // The jump from frame 0 to the source's frame can leave a direction behind, such as 1 for
    // frame 10 of 30. Clearing it keeps a first step backwards from being taken for a wrap.
    m_direction = 0;
    m_poseDirty = false;
}
