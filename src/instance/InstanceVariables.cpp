// The built-in variables of one instance (see InstanceVariables.h).
#include "instance/InstanceVariables.h"

#include <cmath>

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/BoundingBox.h"
#include "instance/CollisionTree.h"
#include "instance/Instance.h"
#include "vm/PendingInstanceList.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

int32_t AsyncLoadMap = -1;
int32_t EventDataMap = -1;
int32_t IapDataMap = -1;

namespace {

// The instance behind self; without one a getter's result is undefined.
CInstance* ReadTarget(CInstance* self, ScriptValue* out)
{
    // Setters call Instance_FromSelf themselves instead of this helper, as they have no result to
    // fill in.
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        Var_ReturnUndefined(out);
    // When this is null the result has already been written, so a getter only has to skip its own
    // write.
    return instance;
}

// A number field of the instance.
template <auto Field>
bool GetField(CInstance* self, int32_t, ScriptValue* out)
{
    // The field type is deduced, so one template serves the float, signed and unsigned members
    // named in the table.
    if (const CInstance* instance = ReadTarget(self, out))
        Var_ReturnNumber(out, instance->*Field);
    // True even without an instance: the result is then undefined, but the access itself is not
    // reported as failed. The other getters and setters here follow the same rule.
    return true;
}

// A field written as a single-precision number.
template <float InstanceRecord::*Field>
bool SetSingleField(CInstance* self, int32_t, const ScriptValue* value)
{
    // A bare store: the box is not marked dirty, the collision tree is not told and no other field
    // is recomputed. It suits values such as xstart or friction; a variable that others are
    // derived from needs a setter of its own.
    if (CInstance* instance = Instance_FromSelf(self))
        instance->*Field = Var_Single(Var_Number(value));
    return true;
}

// A single-precision number written through one of the instance's setters.
template <void (CInstance::*Setter)(float)>
bool SetSingleThrough(CInstance* self, int32_t, const ScriptValue* value)
{
    // Goes through the member function so that its follow-up work is done. Writing hspeed 3 while
    // vspeed is 4 makes SetHSpeed recompute speed as 5 and direction as about 306.87.
    if (CInstance* instance = Instance_FromSelf(self))
        (instance->*Setter)(Var_Single(Var_Number(value)));
    return true;
}

// A flag bit read as 0 or 1 and written by a truth rule.
template <uint32_t Bit>
bool GetFlag(CInstance* self, int32_t, ScriptValue* out)
{
    // The masked bit is turned into 1 or 0, so scripts do not see the bit's own numeric weight.
    if (const CInstance* instance = ReadTarget(self, out))
        Var_ReturnNumber(out, (instance->m_instanceFlags & Bit) != 0 ? 1.0 : 0.0);
    return true;
}

// The truth rule is a parameter because the variables differ: visible and persistent use
// Var_TruthNonZero, the two time line flags Var_TruthAtLeastOne. Only the flag word changes, so a
// flag with further consequences, such as solid, has its own setter.
template <uint32_t Bit, bool (*Truth)(double)>
bool SetFlag(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // The value is converted only once an instance is known to exist, and the other bits of the
    // word stay as they were.
    if (Truth(Var_Number(value)))
        instance->m_instanceFlags |= Bit;
    else
        instance->m_instanceFlags &= ~Bit;
    return true;
}

// A path or time line field: Missing while the instance has no path state.
template <auto Field, int Missing>
bool GetPathState(CInstance* self, int32_t, ScriptValue* out)
{
    if (const CInstance* instance = ReadTarget(self, out)) {
        // Reads the pointer itself rather than calling PathState(), so that merely reading a
        // variable does not give the instance a path state. The table passes -1 as Missing for
        // path_index and the three time line numbers, and 0 for the other path values.
        const InstancePathState* state = instance->m_pathState;
        Var_ReturnNumber(out, state != nullptr ? state->*Field : Missing);
    }
    return true;
}

// A time line field written as a single-precision number, making the path
// state first.
template <float InstancePathState::*Field>
bool SetTimelineField(CInstance* self, int32_t, const ScriptValue* value)
{
    // Unlike the getter this goes through PathState(), because the written number needs somewhere
    // to be stored.
    if (CInstance* instance = Instance_FromSelf(self))
        instance->PathState()->*Field = Var_Single(Var_Number(value));
    return true;
}

// A side of the bounding box, brought up to date first.
template <int32_t InstanceRecord::*Field>
bool GetBBox(CInstance* self, int32_t, ScriptValue* out)
{
    if (CInstance* instance = ReadTarget(self, out)) {
        // The sides are only as fresh as the last refresh, and a move or scale change since then
        // may have left them behind. This is why the instance is not const here, although the
        // script is only reading.
        BoundingBox_Refresh(instance);
        Var_ReturnNumber(out, instance->*Field);
    }
    return true;
}

// A sprite measure times the instance's scale, in single precision; 0
// without a valid sprite.
template <auto Measure, float InstanceRecord::*Scale>
bool GetSpriteMeasure(CInstance* self, int32_t, ScriptValue* out)
{
    if (const CInstance* instance = ReadTarget(self, out)) {
        // A null sprite covers an instance that shows none, so the measure reads as 0 rather than
        // undefined.
        const CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
        // The sign of the scale carries through: a sprite 32 wide at scale -2 reads as -64. The
        // image angle plays no part, so this is not the width of the bounding box.
        Var_ReturnNumber(out, sprite != nullptr ? static_cast<float>(sprite->*Measure) * instance->*Scale : 0.0f);
    }
    return true;
}

}  // namespace

// ---- Position and motion ----

bool VarSet_X(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // SetPosition takes both coordinates, so the current y is passed back unchanged. Storing m_x
    // directly, as SetSingleField would, would bypass that function.
    instance->SetPosition(Var_Single(Var_Number(value)), instance->m_y);
    return true;
}
bool VarSet_Y(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // The mirror of VarSet_X: x is handed back as it stands.
    instance->SetPosition(instance->m_x, Var_Single(Var_Number(value)));
    return true;
}

// ---- Identity and flags ----

bool VarGet_Alarm(CInstance* self, int32_t arrayIndex, ScriptValue* out)
{
    // The index passes through Var_Element with the same count as in VarSet_Alarm, so a given
    // index reaches the same alarm when read and when written.
    if (CInstance* instance = ReadTarget(self, out))
        Var_ReturnNumber(out, instance->GetAlarm(Var_Element(arrayIndex, INSTANCE_ALARM_COUNT)));
    return true;
}
bool VarSet_Alarm(CInstance* self, int32_t arrayIndex, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // Rounded down, not towards zero: 2.7 gives 2 and -0.5 gives -1, where truncation alone would
    // give 0. The value is narrowed to single precision first, so 2.99999999 has already become 3
    // by the time it is floored.
    const float steps = std::floor(Var_Single(Var_Number(value)));
    instance->SetAlarm(Var_Element(arrayIndex, INSTANCE_ALARM_COUNT), Var_Truncate(steps));
    return true;
}

// Separate from SetFlag because the collision tree has to hear of the change. Only turning solid
// on marks the box dirty; turning it off leaves that bit as it was.
bool VarSet_Solid(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // A solid instance's box must be current for the collision queries.
    if (Var_TruthNonZero(Var_Number(value)))
        instance->m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
    else
        instance->m_instanceFlags &= ~INSTANCE_SOLID;
    // Queued for both outcomes, and also when the flag already had the value written.
    CollisionTree_QueueUpdate(instance);
    return true;
}

// Writing the same depth again has no effect at all, so a script may set it every step without
// causing the room's list to be re-ordered.
bool VarSet_Depth(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // Narrowed before the comparison because m_depth is single precision. Compared as a double,
    // 0.1 would differ from its own stored value and queue the instance on every write.
    const float depth = Var_Single(Var_Number(value));
    if (depth == instance->m_depth)
        return true;
    // The room's list is re-ordered after the current phase, once however
    // often the depth changed.
    instance->m_depth = depth;
    PendingInstanceList_AddUnique(PendingInstanceList().depthChanged, instance);
    return true;
}

// ---- Sprite and image ----

bool VarSet_SpriteIndex(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // The script value goes to ValueToInt32 as it is, while mask_index below is first made a
    // number and then rounded in single precision. The two conversions are separate, so a change
    // to one does not carry over to the other.
    instance->SetSpriteIndex(ValueToInt32(value));
    return true;
}
// Reads through GetImageIndex rather than returning m_imageIndex, so the result need not be the
// exact number last written.
bool VarGet_ImageIndex(CInstance* self, int32_t, ScriptValue* out)
{
    if (CInstance* instance = ReadTarget(self, out))
        Var_ReturnNumber(out, instance->GetImageIndex());
    return true;
}
bool VarSet_ImageIndex(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // Stored as given, fraction included, and not checked here against the number of images.
    instance->m_imageIndex = Var_Single(Var_Number(value));
    return true;
}
// Combines two fields into one variable: with image_speed at 0 the image is held and its index is
// returned, while any other speed gives -1. Writing 3 and reading back therefore goes through the
// held case.
bool VarGet_ImageSingle(CInstance* self, int32_t, ScriptValue* out)
{
    if (CInstance* instance = ReadTarget(self, out))
        Var_ReturnNumber(out, instance->m_imageSpeed == 0.0f ? instance->GetImageIndex() : -1.0);
    return true;
}
bool VarSet_ImageSingle(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    const double number = Var_Number(value);
    if (number < 0.0) {
        // A negative number starts the animation at speed 1, whatever the speed was before, and
        // leaves the image index where it stood.
        instance->m_imageSpeed = 1.0f;
    } else {
        // Both fields have to change together: without the zero speed the getter would answer -1
        // instead of the index just written.
        instance->m_imageSpeed = 0.0f;
        instance->m_imageIndex = Var_Single(number);
    }
    return true;
}
bool VarGet_ImageNumber(CInstance* self, int32_t, ScriptValue* out)
{
    if (CInstance* instance = ReadTarget(self, out))
        Var_ReturnNumber(out, instance->GetImageNumber());
    return true;
}
bool VarSet_ImageBlend(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // GetArgUInt32 reads from an argument list, and the single value is passed as a list whose
    // element 0 is wanted. The blend stays an unsigned 32-bit number, with no trip through single
    // precision, which could not hold all its digits.
    instance->SetImageBlend(GetArgUInt32(value, 0));
    return true;
}
bool VarSet_MaskIndex(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // Rounded to a whole index, then given to the instance's setter rather than stored directly.
    instance->SetMaskIndex(Var_RoundSingle(Var_Number(value)));
    return true;
}

// ---- Path and time line state ----

bool VarSet_PathEndAction(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    if (instance == nullptr)
        return true;
    // No range test is made here. In AdvancePath an action outside 0 to 3 falls to the default
    // case, which ends the path once the position is at either end.
    instance->SetPathEndAction(Var_RoundSingle(Var_Number(value)));
    return true;
}
bool VarSet_TimelineIndex(CInstance* self, int32_t, const ScriptValue* value)
{
    CInstance* instance = Instance_FromSelf(self);
    // Past this point PathState() is used, so setting the index also gives a path state to an
    // instance that had none.
    if (instance == nullptr)
        return true;
    // The index only: position, speed and the running flags stay.
    instance->PathState()->timelineIndex = Var_RoundSingle(Var_Number(value));
    return true;
}

// ---- Global values registered among the instance variables ----

bool VarGet_AsyncLoad(CInstance*, int32_t, ScriptValue* out)
{
    // Self is ignored, so this and the two getters after it give a number even where no instance
    // exists, unlike the getters above.
    Var_ReturnNumber(out, AsyncLoadMap);
    return true;
}
bool VarGet_EventData(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, EventDataMap);
    return true;
}
bool VarGet_IapData(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, IapDataMap);
    return true;
}
// The display runs without anti-aliasing.

namespace {

// Each row is a name, a getter and a setter, with nullptr where a variable has no setter. Rows
// carry no id, and they stand in id order, so a new row in the middle or a swap disturbs that
// order. When adding one, choose SetSingleField only if nothing else depends on the field;
// otherwise use SetSingleThrough or a dedicated function.
const BuiltinVariableRow kInstanceVariables[] = {
    {"x", GetField<&CInstance::m_x>, VarSet_X},
    {"y", GetField<&CInstance::m_y>, VarSet_Y},
    {"xprevious", GetField<&CInstance::m_xPrevious>, SetSingleField<&CInstance::m_xPrevious>},
    {"yprevious", GetField<&CInstance::m_yPrevious>, SetSingleField<&CInstance::m_yPrevious>},
    {"xstart", GetField<&CInstance::m_xStart>, SetSingleField<&CInstance::m_xStart>},
    {"ystart", GetField<&CInstance::m_yStart>, SetSingleField<&CInstance::m_yStart>},
    {"hspeed", GetField<&CInstance::m_hspeed>, SetSingleThrough<&CInstance::SetHSpeed>},
    {"vspeed", GetField<&CInstance::m_vspeed>, SetSingleThrough<&CInstance::SetVSpeed>},
    {"direction", GetField<&CInstance::m_direction>, SetSingleThrough<&CInstance::SetDirection>},
    {"speed", GetField<&CInstance::m_speed>, SetSingleThrough<&CInstance::SetSpeed>},
    {"friction", GetField<&CInstance::m_friction>, SetSingleField<&CInstance::m_friction>},
    {"gravity", GetField<&CInstance::m_gravity>, SetSingleField<&CInstance::m_gravity>},
    {"gravity_direction", GetField<&CInstance::m_gravityDirection>, SetSingleField<&CInstance::m_gravityDirection>},
    {"in_collision_tree", GetFlag<INSTANCE_IN_COLLISION_TREE>, nullptr},
    {"object_index", GetField<&CInstance::m_objectIndex>, nullptr},
    {"id", GetField<&CInstance::m_id>, nullptr},
    {"alarm", VarGet_Alarm, VarSet_Alarm},
    {"solid", GetFlag<INSTANCE_SOLID>, VarSet_Solid},
    {"visible", GetFlag<INSTANCE_VISIBLE>, SetFlag<INSTANCE_VISIBLE, Var_TruthNonZero>},
    {"persistent", GetFlag<INSTANCE_PERSISTENT>, SetFlag<INSTANCE_PERSISTENT, Var_TruthNonZero>},
    {"depth", GetField<&CInstance::m_depth>, VarSet_Depth},
    {"bbox_left", GetBBox<&CInstance::m_bboxLeft>, nullptr},
    {"bbox_right", GetBBox<&CInstance::m_bboxRight>, nullptr},
    {"bbox_top", GetBBox<&CInstance::m_bboxTop>, nullptr},
    {"bbox_bottom", GetBBox<&CInstance::m_bboxBottom>, nullptr},
    {"sprite_index", GetField<&CInstance::m_spriteIndex>, VarSet_SpriteIndex},
    {"image_index", VarGet_ImageIndex, VarSet_ImageIndex},
    {"image_single", VarGet_ImageSingle, VarSet_ImageSingle},
    {"image_number", VarGet_ImageNumber, nullptr},
    {"sprite_width", GetSpriteMeasure<&CSprite::width, &CInstance::m_imageXScale>, nullptr},
    {"sprite_height", GetSpriteMeasure<&CSprite::height, &CInstance::m_imageYScale>, nullptr},
    {"sprite_xoffset", GetSpriteMeasure<&CSprite::xOrigin, &CInstance::m_imageXScale>, nullptr},
    {"sprite_yoffset", GetSpriteMeasure<&CSprite::yOrigin, &CInstance::m_imageYScale>, nullptr},
    {"image_xscale", GetField<&CInstance::m_imageXScale>, SetSingleThrough<&CInstance::SetImageXScale>},
    {"image_yscale", GetField<&CInstance::m_imageYScale>, SetSingleThrough<&CInstance::SetImageYScale>},
    {"image_angle", GetField<&CInstance::m_imageAngle>, SetSingleThrough<&CInstance::SetImageAngle>},
    {"image_alpha", GetField<&CInstance::m_imageAlpha>, SetSingleThrough<&CInstance::SetImageAlpha>},
    {"image_blend", GetField<&CInstance::m_imageBlend>, VarSet_ImageBlend},
    {"image_speed", GetField<&CInstance::m_imageSpeed>, SetSingleField<&CInstance::m_imageSpeed>},
    {"mask_index", GetField<&CInstance::m_maskIndex>, VarSet_MaskIndex},
    {"path_index", GetPathState<&InstancePathState::pathIndex, -1>, nullptr},
    {"path_position", GetPathState<&InstancePathState::pathPosition, 0>, SetSingleThrough<&CInstance::SetPathPosition>},
    {"path_positionprevious", GetPathState<&InstancePathState::pathPositionPrevious, 0>,
     SetSingleThrough<&CInstance::SetPathPositionPrevious>},
    {"path_speed", GetPathState<&InstancePathState::pathSpeed, 0>, SetSingleThrough<&CInstance::SetPathSpeed>},
    {"path_scale", GetPathState<&InstancePathState::pathScale, 0>, SetSingleThrough<&CInstance::SetPathScale>},
    {"path_orientation", GetPathState<&InstancePathState::pathOrientation, 0>,
     SetSingleThrough<&CInstance::SetPathOrientation>},
    {"path_endaction", GetPathState<&InstancePathState::pathEndAction, 0>, VarSet_PathEndAction},
    {"timeline_index", GetPathState<&InstancePathState::timelineIndex, -1>, VarSet_TimelineIndex},
    {"timeline_position", GetPathState<&InstancePathState::timelinePosition, -1>,
     SetTimelineField<&InstancePathState::timelinePosition>},
    {"timeline_speed", GetPathState<&InstancePathState::timelineSpeed, -1>,
     SetTimelineField<&InstancePathState::timelineSpeed>},
    {"timeline_running", GetFlag<INSTANCE_TIMELINE_RUNNING>, SetFlag<INSTANCE_TIMELINE_RUNNING, Var_TruthAtLeastOne>},
    {"timeline_loop", GetFlag<INSTANCE_TIMELINE_LOOP>, SetFlag<INSTANCE_TIMELINE_LOOP, Var_TruthAtLeastOne>},
    {"async_load", VarGet_AsyncLoad, nullptr},
    {"event_data", VarGet_EventData, nullptr},
    {"iap_data", VarGet_IapData, nullptr},
};

}  // namespace

// The table is private to this source file, so this call is the one way its rows reach the rest of
// the program.
void InstanceVariables_Register()
{
    BuiltinVariable_RegisterRows(kInstanceVariables);
}
