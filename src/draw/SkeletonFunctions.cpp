// The skeleton built-ins (see SkeletonFunctions.h): thin layers over
// CSkeletonInstance (self's state) and CSkeletonSprite (a sprite's data).
#include "draw/SkeletonFunctions.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/Console.h"
#include "data/SkeletonInstance.h"
#include "data/SkeletonSprite.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "draw/GraphicsHelpers.h"
#include "ds/DsTables.h"
#include "instance/Instance.h"
#include "vm/BuiltinApi.h"
#include "vm/InstanceIdMap.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

namespace {

// ValidList is the one place that reports this text, so a bad list id reads the same to the script
// whether it came from a built-in on self or from a sprite-wide list.
constexpr const char* kNoList = "Data structure with index does not exist.";

// Self's skeleton state, null when self is no instance of a skeleton sprite.
CSkeletonInstance* State(CInstance* self)
{
    // Self need not map to an instance, so the null test comes before the skeleton lookup. Callers
    // only borrow the returned pointer, and none of them deletes it.
    CInstance* instance = Instance_FromSelf(self);
    return instance != nullptr ? instance->GetSkeletonInstance() : nullptr;
}

// The common start of the built-ins on self: nothing with fewer arguments
// than needed; otherwise the result preset and self's state (null without).
CSkeletonInstance* Start(ScriptValue* result, CInstance* self, int argCount, int needed, double preset)
{
    // Null has two meanings here: too few arguments, with the result untouched, or no skeleton
    // state, with the preset already written. Callers simply return in both cases, so they never
    // need to tell them apart.
    if (argCount < needed)
        return nullptr;
    // The preset goes in before the state is looked up, so it stands as the failure answer.
    // Depending on the built-in that is -1 or 0, and the caller overwrites it only when it has
    // something better.
    Result_SetReal(result, preset);
    return State(self);
}

// Whether the id names a ds_list; reported when not.
bool ValidList(int32_t id)
{
    if (DsLists.Get(id) != nullptr)
        return true;
    // Control can come back from the report, so false is returned as well and the callers stop
    // before they use the list.
    ReportRuntimeError(kNoList, false);
    return false;
}

// The skeleton sprite of the index, null when the sprite is missing or of
// another kind.
CSkeletonSprite* SkeletonOf(int32_t index)
{
    CSprite* sprite = Sprite_Get(index);
    // The kind is tested before the skeleton member is read, so a bitmap sprite gives null
    // whatever that member holds.
    return sprite != nullptr && sprite->kind == SPRITE_SKELETON ? sprite->skeleton : nullptr;
}

// An empty name stands for "no name".
const char* OrNone(const std::string& name)
{
    // The pointer leads into the string's own buffer. It holds only while that string lives
    // unchanged, which is why the drawing calls keep their DrawArgs in a local until the draw
    // returns.
    return name.empty() ? nullptr : name.c_str();
}

// Self's image index reset with track 0: the index and the track's frame 0.
void ResetImageIndex(CInstance* self, CSkeletonInstance* state)
{
    // There is no null test because callers come here only with a non-null state from State(self),
    // and that already proves self maps to an instance.
    Instance_Record(Instance_FromSelf(self))->m_imageIndex = 0.0f;
    state->SetFrame(0, 0.0f);
}

// Answers 1 when self has skeleton state and 0 when it has none, where the _ext form answers -1
// for the latter. The 1 does not tell whether the animation name was known, as nothing is read
// back from SetAnimation.
void F_SkeletonAnimationSet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    CSkeletonInstance* state = State(self);
    if (state == nullptr) {
        Result_SetReal(result, 0.0);
        return;
    }
    state->SetAnimation(GetArgString(args, 0));
    // This runs after the animation is set, so frame 0 is applied to the new animation on track 0
    // and not to the one it replaces.
    ResetImageIndex(self, state);
    Result_SetReal(result, 1.0);
}

void F_SkeletonAnimationSetExt(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CSkeletonInstance* state = Start(result, self, argCount, 2, -1.0);
    if (state == nullptr)
        return;
    // The track is read before the name. The name's text is then the last argument fetched, so it
    // can be passed on without a copy.
    const int32_t track = GetArgInt32(args, 1);
    state->SetAnimationExt(GetArgString(args, 0), track);
    // The image index follows track 0 alone. Setting an animation on track 1 leaves m_imageIndex
    // where it was, while setting one on track 0 puts it back to 0.
    if (track == 0)
        ResetImageIndex(self, state);
    Result_SetReal(result, 1.0);
}

// skeleton_animation_get (0 arguments) and _ext (1): the track only when
// exactly one argument is passed.
void F_SkeletonAnimationGet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    // The null string is written first and stays as the answer when self has no skeleton state.
    SetStringValue(result, nullptr);
    // The args are touched only when there is exactly one. A call with two arguments therefore
    // reads track 0, just as a call with none does.
    const int32_t track = argCount == 1 ? GetArgInt32(args, 0) : 0;
    if (CSkeletonInstance* state = State(self))
        SetStringValue(result, state->GetAnimation(track));
}

void F_SkeletonAnimationMix(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 3, -1.0)) {
        // Two names are needed at once. If both arguments were numbers, making the text of the
        // second could overwrite the first, so the first is copied.
        const std::string from = GetArgTextCopy(args, 0);
        state->SetMix(from.c_str(), GetArgString(args, 1), GetArgFloat(args, 2));
        Result_SetReal(result, 1.0);
    }
}

// The result is 0 whether or not a track was cleared, so a script cannot use it to detect a
// missing skeleton.
void F_SkeletonAnimationClear(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 1, 0.0))
        state->ClearTrack(GetArgInt32(args, 0));
}

// Without skeleton state the answer is -1, which keeps that case apart from a real frame 0.
void F_SkeletonAnimationGetFrame(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 1, -1.0))
        Result_SetReal(result, state->GetFrame(GetArgInt32(args, 0)));
}

// The result stays at the preset 0 even after the frame was set. Unlike ResetImageIndex, this
// leaves the instance's m_imageIndex alone, also for track 0.
void F_SkeletonAnimationSetFrame(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 2, 0.0))
        state->SetFrame(GetArgInt32(args, 0), GetArgFloat(args, 1));
}

// Having no skeleton state gives 0 here and in the frame count below, not the -1 that the
// current-frame getter uses.
void F_SkeletonAnimationGetDuration(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 1, 0.0))
        Result_SetReal(result, state->GetAnimationDuration(GetArgString(args, 0)));
}

void F_SkeletonAnimationGetFrames(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 1, 0.0))
        Result_SetReal(result, state->GetAnimationFrames(GetArgString(args, 0)));
}

// The 1 says only that self had skeleton state to apply the skin to; SetSkin's own outcome is not
// looked at.
void F_SkeletonSkinSet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 1, -1.0)) {
        state->SetSkin(GetArgString(args, 0));
        Result_SetReal(result, 1.0);
    }
}

// The argument count is ignored, so the result is preset on every call and is a null string when
// self has no skeleton state.
void F_SkeletonSkinGet(ScriptValue* result, CInstance* self, CInstance*, int, ScriptValue*)
{
    SetStringValue(result, nullptr);
    if (CSkeletonInstance* state = State(self))
        SetStringValue(result, state->GetSkin());
}

void F_SkeletonAttachmentGet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    // The test comes before the preset, so a call without a slot name leaves the result untouched,
    // unlike the skin getter above.
    if (argCount < 1)
        return;
    SetStringValue(result, nullptr);
    if (CSkeletonInstance* state = State(self))
        SetStringValue(result, state->GetAttachment(GetArgString(args, 0)));
}

// The second argument's type picks the path. A string names an attachment directly. A number is a
// sprite index, and that sprite's name serves as the attachment name, with the attachment made on
// demand. All paths end with result 1 once self has skeleton state.
void F_SkeletonAttachmentSet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CSkeletonInstance* state = Start(result, self, argCount, 2, -1.0);
    if (state == nullptr)
        return;
    // The slot's text is copied: reading the second argument may reuse the
    // scratch area a number's text was made in.
    const std::string slot = GetArgTextCopy(args, 0);
    // The kind is masked before the comparison, so other bits stored beside it cannot make a
    // string look like a number.
    if ((args[1].kind & KIND_MASK) == KIND_STRING) {
        state->SetAttachment(slot.c_str(), GetArgString(args, 1), false);
    } else {
        const int32_t index = GetArgInt32(args, 1);
        const CSprite* sprite = Sprite_Get(index);
        if (sprite != nullptr) {
            // A sprite without a name is given the empty string, so the calls below never receive
            // a null name from this branch.
            const char* name = sprite->name != nullptr ? sprite->name : "";
            // The attachment is created only when the name is not found, so repeated calls with
            // the same sprite reuse the first one. It takes frame 0 and the sprite's own origin,
            // with the same colour and alpha that the uncoloured create built-in uses.
            if (!state->FindAttachment(slot.c_str(), name))
                state->CreateAttachment(name, sprite, 0, static_cast<float>(sprite->xOrigin),
                                        static_cast<float>(sprite->yOrigin), 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f);
            state->SetAttachment(slot.c_str(), name, false);
        } else {
            // An index that matches no sprite passes a null attachment name, while the slot name
            // is still given.
            state->SetAttachment(slot.c_str(), nullptr, false);
        }
    }
    Result_SetReal(result, 1.0);
}

// skeleton_attachment_create (8 arguments) and its colour forms (10).
void CreateAttachment(ScriptValue* result, CInstance* self, int argCount, ScriptValue* args, bool coloured)
{
    // The coloured form reads args[8] and args[9], so it needs 10 arguments; the plain form stops
    // at args[7] and needs 8.
    if (argCount < (coloured ? 10 : 8))
        return;
    // Every early return below leaves this -1 in place: no skeleton state, a missing sprite, a
    // negative frame or a sprite of the wrong kind. It also stays when the state's
    // CreateAttachment returns false.
    Result_SetReal(result, -1.0);
    CSkeletonInstance* state = State(self);
    if (state == nullptr)
        return;
    const std::string name = GetArgTextCopy(args, 0);
    const CSprite* sprite = Sprite_Get(GetArgInt32(args, 1));
    const int32_t frame = GetArgInt32(args, 2);
    // These two cases fail silently with -1. They must come before the kind test, which reads
    // through the sprite pointer.
    if (sprite == nullptr || frame < 0)
        return;
    if (sprite->kind != SPRITE_BITMAP) {
        ReleaseConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                               sprite->name != nullptr ? sprite->name : "");
        return;
    }
    // The plain form must not read args[8] or args[9], which its caller need not have passed, so
    // colour and alpha fall back to fixed values.
    const uint32_t colour = coloured ? GetArgUInt32(args, 8) : 0xFFFFFFFFu;
    const float alpha = coloured ? GetArgFloat(args, 9) : 1.0f;
    if (state->CreateAttachment(name.c_str(), sprite, frame, GetArgFloat(args, 3), GetArgFloat(args, 4),
                                GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7), colour, alpha))
        Result_SetReal(result, 1.0);
}

void F_SkeletonAttachmentCreate(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CreateAttachment(result, self, argCount, args, false);
}

void F_SkeletonAttachmentCreateColour(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CreateAttachment(result, self, argCount, args, true);
}

void F_SkeletonSlotColourSet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 3, -1.0)) {
        // The slot name is used by two calls with further argument reads in between, so it is held
        // as a copy rather than as a pointer to argument text.
        const std::string slot = GetArgTextCopy(args, 0);
        state->SetSlotColour(slot.c_str(), GetArgUInt32(args, 1));
        state->SetSlotAlpha(slot.c_str(), GetArgFloat(args, 2));
        Result_SetReal(result, 1.0);
    }
}

void F_SkeletonSlotColourGet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    // The colour reaches the script as a real; a double holds every 32-bit integer exactly, so no
    // colour bits are lost.
    if (CSkeletonInstance* state = Start(result, self, argCount, 1, -1.0))
        Result_SetReal(result, static_cast<double>(state->GetSlotColour(GetArgString(args, 0))));
}

void F_SkeletonSlotAlphaGet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 1, -1.0))
        Result_SetReal(result, state->GetSlotAlpha(GetArgString(args, 0)));
}

void F_SkeletonSlotDataInstance(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CSkeletonInstance* state = Start(result, self, argCount, 1, -1.0);
    if (state == nullptr)
        return;
    const int32_t list = GetArgInt32(args, 0);
    // The list is checked only after the state was found, so an instance without a skeleton gets
    // -1 and no error about the list. A bad list id gives the error and also leaves -1.
    if (!ValidList(list))
        return;
    state->GetSlotData(list);
    Result_SetReal(result, 1.0);
}

// The four bone built-ins: bone name, map id; 1 when the bone exists, else 0.
template <bool (CSkeletonInstance::*Operation)(const char*, int32_t)>
void F_SkeletonBone(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    // The member to call is a template argument, so each use becomes a plain function that fits
    // the registration table. Scripts can tell three outcomes apart: -1 for no skeleton state, 0
    // when the operation returned false and 1 when it returned true.
    if (CSkeletonInstance* state = Start(result, self, argCount, 2, -1.0)) {
        const std::string bone = GetArgTextCopy(args, 0);
        Result_SetReal(result, (state->*Operation)(bone.c_str(), GetArgInt32(args, 1)) ? 1.0 : 0.0);
    }
}

// A second template is needed because a pointer to a const member function is a different type and
// does not convert to the non-const parameter above. The getters use this one and the setters the
// other; otherwise the bodies match.
template <bool (CSkeletonInstance::*Operation)(const char*, int32_t) const>
void F_SkeletonBoneRead(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 2, -1.0)) {
        const std::string bone = GetArgTextCopy(args, 0);
        Result_SetReal(result, (state->*Operation)(bone.c_str(), GetArgInt32(args, 1)) ? 1.0 : 0.0);
    }
}

void F_SkeletonCollisionDrawSet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (CSkeletonInstance* state = Start(result, self, argCount, 1, -1.0)) {
        state->m_drawCollision = GetArgBool(args, 0);
        Result_SetReal(result, 1.0);
    }
}

// No skeleton state and a skeleton without bounds both answer 0.
void F_SkeletonGetNumBounds(ScriptValue* result, CInstance* self, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, 0.0);
    if (CSkeletonInstance* state = State(self))
        Result_SetReal(result, state->GetNumBounds());
}

// The result is an array of four numbers on every call, whatever the argument count, so a script
// can index it without testing first.
void F_SkeletonGetMinMax(ScriptValue* result, CInstance* self, CInstance*, int, ScriptValue*)
{
    float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (CSkeletonInstance* state = State(self)) {
        // The zeros are written again on failure, so nothing a failing call may have left in the
        // box reaches the script.
        if (!state->GetMinMax(&box[0], &box[1], &box[2], &box[3]))
            box[0] = box[1] = box[2] = box[3] = 0.0f;
    }
    MakeArrayOfReals(result, 4, static_cast<double>(box[0]), static_cast<double>(box[1]), static_cast<double>(box[2]),
                     static_cast<double>(box[3]));
}

// Asks the state twice: first for the name and point count alone, then for the points once a
// buffer of the right size exists. The array holds the count, the name and then the coordinates.
void F_SkeletonGetBounds(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    CSkeletonInstance* state = State(self);
    const char* name = nullptr;
    int32_t count = 0;
    const int32_t box = GetArgInt32(args, 0);
    // Passing null for the points makes this the sizing call. A missing state or a box that cannot
    // be read still gives the script an array instead of leaving the result unset.
    if (state == nullptr || !state->GetBounds(box, &name, &count, nullptr)) {
        MakeArrayOfValues(result, 2, 0.0, static_cast<const char*>(nullptr), 0.0, "");
        return;
    }
    // Each point takes two floats, so a box of 4 points needs room for 8.
    std::vector<float> points(static_cast<size_t>(2 * count));
    state->GetBounds(box, &name, &count, points.data());
    // Two extra places lead the coordinates. With 4 points there are 10 values: the count 4 at
    // index 0, a placeholder at index 1 and the 8 coordinates at indexes 2 to 9.
    std::vector<double> values(static_cast<size_t>(2 * count + 2));
    values[0] = count;
    for (int32_t i = 0; i < 2 * count; ++i)
        values[static_cast<size_t>(i + 2)] = points[static_cast<size_t>(i)];
    // The whole array is first written as numbers, because values can hold nothing else. Index 1
    // is 0 until the name is stored over it below, so these two steps cannot be swapped.
    Result_SetNumberArray(result, values.data(), static_cast<int32_t>(values.size()));
    ScriptValue text;
    SetValueUndefined(&text);
    MakeStringValue(&text, name);
    ArraySetValue(result, &text, 1);
    // The local value is released only after it was stored in the array, and must not be used
    // after this.
    ReleaseValue(&text);
}

// skeleton_find_slot: the list is filled; the result is 1 when the search
// ran, 0 when it could not.
void F_SkeletonFindSlot(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    Result_SetReal(result, 0.0);
    CInstance* instance = Instance_FromSelf(self);
    // This test also proves that the instance is not null, which the Instance_Record call below
    // relies on.
    if (State(self) == nullptr)
        return;
    const int32_t list = GetArgInt32(args, 2);
    if (!ValidList(list))
        return;
    // The search runs on the sprite the instance shows now, and it is handed the instance itself,
    // not its skeleton state. A missing sprite or a false return leaves the result 0.
    CSprite* sprite = Sprite_Get(Instance_Record(instance)->m_spriteIndex);
    if (sprite != nullptr && sprite->SkeletonFindSlot(instance, GetArgFloat(args, 0), GetArgFloat(args, 1), list))
        Result_SetReal(result, 1.0);
}

// The sprite-wide lists: sprite index, list id.
template <void (CSkeletonSprite::*Fill)(int32_t) const>
bool FillList(ScriptValue* result, int argCount, ScriptValue* args, const char* notSkeleton)
{
    // The return value tells the caller whether the list was filled. The result is -1 from here
    // on, and changing it after a success is left to the caller.
    if (argCount < 2)
        return false;
    Result_SetReal(result, -1.0);
    CSkeletonSprite* skeleton = SkeletonOf(GetArgInt32(args, 0));
    // The sprite is checked before the list, so when both arguments are bad only the sprite error
    // is reported. The text comes from the caller because it names the built-in.
    if (skeleton == nullptr) {
        ReportRuntimeError(notSkeleton, false);
        return false;
    }
    const int32_t list = GetArgInt32(args, 1);
    if (!ValidList(list))
        return false;
    (skeleton->*Fill)(list);
    return true;
}

void F_SkeletonAnimationList(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    FillList<&CSkeletonSprite::GetAnimationList>(result, argCount, args,
                                                 "skeleton_animation_list: Sprite is not a Skeleton");
}

void F_SkeletonSkinList(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    FillList<&CSkeletonSprite::GetSkinList>(result, argCount, args, "skeleton_skin_list: Sprite is not a Skeleton");
}

void F_SkeletonBoneList(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    FillList<&CSkeletonSprite::GetBoneList>(result, argCount, args, "skeleton_bone_list: Sprite is not a Skeleton");
}

void F_SkeletonSlotList(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    FillList<&CSkeletonSprite::GetSlotList>(result, argCount, args, "skeleton_slot_list: Sprite is not a Skeleton");
}

void F_SkeletonSlotData(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The other four list built-ins ignore the returned flag and keep the -1 preset even after
    // filling the list; this one turns success into 1.
    if (FillList<&CSkeletonSprite::GetSlotData>(result, argCount, args, "skeleton_slot_map: Sprite is not a Skeleton"))
        Result_SetReal(result, 1.0);
}

// The arguments of the drawing calls after the sprite (or instance):
// animation, skin (not for the collision form), frame (or time), x, y,
// x scale, y scale, angle, colour and, with the skin, alpha.
struct DrawArgs {
    // The strings own their text, so both names stay valid together while the remaining arguments
    // are read and through the draw call itself.
    std::string animation, skin;
    float frame, x, y, xScale, yScale, angle;
    uint32_t colour;
    float alpha;
};
DrawArgs ReadDrawArgs(const ScriptValue* args, bool withSkin)
{
    // This is the index of the first number after the names. With a skin, frame is args[3], colour
    // args[9] and alpha args[10], which makes 11 arguments. Without one, frame is args[2] and
    // colour args[8], which makes 9. The callers' minimum counts must match these.
    const int pose = withSkin ? 3 : 2;
    // The values fill DrawArgs by position, so their order must follow its fields. Several
    // neighbours are plain floats, and a swapped pair would still compile.
    return {GetArgTextCopy(args, 1),      withSkin ? GetArgTextCopy(args, 2) : std::string(),
            GetArgFloat(args, pose),      GetArgFloat(args, pose + 1),
            GetArgFloat(args, pose + 2),  GetArgFloat(args, pose + 3),
            GetArgFloat(args, pose + 4),  GetArgFloat(args, pose + 5),
            GetArgUInt32(args, pose + 6), withSkin ? GetArgFloat(args, pose + 7) : 1.0f};
}

// The common start of the drawing calls: nothing with fewer arguments than
// needed; otherwise the result preset to -1 and the skeleton of the sprite
// of the first argument (null when it is missing or of another kind).
CSkeletonSprite* StartDraw(ScriptValue* result, int argCount, int needed, const ScriptValue* args)
{
    if (argCount < needed)
        return nullptr;
    Result_SetReal(result, -1.0);
    return SkeletonOf(GetArgInt32(args, 0));
}

// Draws the sprite's skeleton with the pose given in the arguments. The result stays -1 even after
// a successful draw, as it does for the other drawing built-ins below.
void F_DrawSkeleton(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    CSkeletonSprite* skeleton = StartDraw(result, argCount, 11, args);
    if (skeleton == nullptr)
        return;
    const int32_t index = GetArgInt32(args, 0);
    const DrawArgs a = ReadDrawArgs(args, true);
    CInstance* instance = Instance_FromSelf(self);
    // Self is passed on only when it shows this very sprite. If self shows sprite 5 and the script
    // draws sprite 7, the draw gets a null instance.
    if (instance != nullptr && Instance_Record(instance)->m_spriteIndex != index)
        instance = nullptr;
    skeleton->Draw(OrNone(a.animation), OrNone(a.skin), a.frame, a.x, a.y, a.xScale, a.yScale, a.angle, a.colour,
                   a.alpha, instance);
}

// Takes the same 11 arguments as draw_skeleton, but the fourth is handed on as a time. Self plays
// no part, so no instance is passed.
void F_DrawSkeletonTime(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CSkeletonSprite* skeleton = StartDraw(result, argCount, 11, args);
    if (skeleton == nullptr)
        return;
    const DrawArgs a = ReadDrawArgs(args, true);
    skeleton->DrawTime(OrNone(a.animation), OrNone(a.skin), a.frame, a.x, a.y, a.xScale, a.yScale, a.angle, a.colour,
                       a.alpha);
}

void F_DrawSkeletonCollision(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CSkeletonSprite* skeleton = StartDraw(result, argCount, 9, args);
    if (skeleton == nullptr)
        return;
    const DrawArgs a = ReadDrawArgs(args, false);
    // StartDraw already found a sprite for this index, so the lookup here gives the sprite that
    // owns the skeleton.
    skeleton->DrawCollision(OrNone(a.animation), a.frame, a.x, a.y, a.xScale, a.yScale, a.angle, a.colour,
                            Sprite_Get(GetArgInt32(args, 0)));
}

// The first argument is an instance id and not a sprite index, so StartDraw cannot be used and its
// steps are repeated here. Animation, skin, position and colour still come from the arguments, not
// from the instance.
void F_DrawSkeletonInstance(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 11)
        return;
    Result_SetReal(result, -1.0);
    const int32_t id = GetArgInt32(args, 0);
    // A negative id is never looked up; it goes straight to the message for an instance that was
    // not found.
    CInstance* instance = id >= 0 ? InstanceIdMap_Find(id) : nullptr;
    if (instance == nullptr) {
        DebugConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonInstance* state = instance->GetSkeletonInstance();
    if (state == nullptr) {
        DebugConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // The state belongs to the instance but the drawing belongs to the sprite's data, so both are
    // needed. If the instance's present sprite is not a skeleton, the call ends without a message
    // and the result stays -1.
    CSkeletonSprite* skeleton = SkeletonOf(Instance_Record(instance)->m_spriteIndex);
    if (skeleton == nullptr)
        return;
    const DrawArgs a = ReadDrawArgs(args, true);
    skeleton->DrawInstance(state, OrNone(a.animation), OrNone(a.skin), a.frame, a.x, a.y, a.xScale, a.yScale, a.angle,
                           a.colour, a.alpha);
}

}  // namespace

void SkeletonFunctions_Register()
{
    // Several names can share one function. The colour and color spellings do, and so do
    // skeleton_animation_get and its _ext form, which the function tells apart by the argument
    // count. The four bone rows each name their own template instance.
    static const BuiltinRow kRows[] = {
        {"skeleton_animation_set", F_SkeletonAnimationSet, 1, 0},
        {"skeleton_animation_get", F_SkeletonAnimationGet, 0, 0},
        {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2, 0},
        {"skeleton_animation_get_ext", F_SkeletonAnimationGet, 1, 0},
        {"skeleton_animation_mix", F_SkeletonAnimationMix, 3, 0},
        {"skeleton_animation_clear", F_SkeletonAnimationClear, 1, 0},
        {"skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1, 0},
        {"skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2, 0},
        {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1, 0},
        {"skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1, 0},
        {"skeleton_skin_set", F_SkeletonSkinSet, 2, 0},
        {"skeleton_skin_get", F_SkeletonSkinGet, 2, 0},
        {"skeleton_attachment_get", F_SkeletonAttachmentGet, 2, 0},
        {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2, 0},
        {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 8, 0},
        {"skeleton_attachment_create_colour", F_SkeletonAttachmentCreateColour, 10, 0},
        {"skeleton_attachment_create_color", F_SkeletonAttachmentCreateColour, 10, 0},
        {"skeleton_slot_colour_set", F_SkeletonSlotColourSet, 3, 0},
        {"skeleton_slot_color_set", F_SkeletonSlotColourSet, 3, 0},
        {"skeleton_slot_colour_get", F_SkeletonSlotColourGet, 1, 0},
        {"skeleton_slot_color_get", F_SkeletonSlotColourGet, 1, 0},
        {"skeleton_slot_alpha_get", F_SkeletonSlotAlphaGet, 1, 0},
        {"skeleton_slot_data_instance", F_SkeletonSlotDataInstance, 1, 0},
        {"skeleton_bone_data_get", F_SkeletonBoneRead<&CSkeletonInstance::GetBoneData>, 2, 0},
        {"skeleton_bone_data_set", F_SkeletonBone<&CSkeletonInstance::SetBoneData>, 2, 0},
        {"skeleton_bone_state_get", F_SkeletonBoneRead<&CSkeletonInstance::GetBoneState>, 2, 0},
        {"skeleton_bone_state_set", F_SkeletonBone<&CSkeletonInstance::SetBoneState>, 2, 0},
        {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1, 0},
        {"skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0, 0},
        {"skeleton_get_minmax", F_SkeletonGetMinMax, 0, 0},
        {"skeleton_get_bounds", F_SkeletonGetBounds, 1, 0},
        {"skeleton_find_slot", F_SkeletonFindSlot, 3, 0},
        {"skeleton_animation_list", F_SkeletonAnimationList, 2, 0},
        {"skeleton_skin_list", F_SkeletonSkinList, 2, 0},
        {"skeleton_bone_list", F_SkeletonBoneList, 2, 0},
        {"skeleton_slot_list", F_SkeletonSlotList, 2, 0},
        {"skeleton_slot_data", F_SkeletonSlotData, 2, 0},
        {"draw_skeleton", F_DrawSkeleton, 11, 0},
        {"draw_skeleton_time", F_DrawSkeletonTime, 11, 0},
        {"draw_skeleton_collision", F_DrawSkeletonCollision, 9, 0},
        {"draw_skeleton_instance", F_DrawSkeletonInstance, 11, 0},
    };
    // The array is passed without a length, so a new built-in needs only its row above.
    BuiltinFunction_RegisterRows(kRows);
}
