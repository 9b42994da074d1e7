// The built-in variables of one instance (see InstanceVariables.h).
#include "instance/InstanceVariables.h"

#include <cmath>

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/BoundingBox.h"
#include "instance/CollisionTree.h"
#include "vm/Instance.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

int32_t AsyncLoadMap = -1;
int32_t EventDataMap = -1;
int32_t IapDataMap = -1;

// The instance behind self, or, without one, the undefined result of a
// getter or the ignored write of a setter.
#define INSTANCE_OR_UNDEFINED                          \
    CInstance* instance = Instance_FromSelf(self);     \
    if (instance == nullptr) {                         \
        Var_ReturnUndefined(out);                      \
        return true;                                   \
    }
#define INSTANCE_OR_IGNORE                         \
    CInstance* instance = Instance_FromSelf(self); \
    if (instance == nullptr)                       \
        return true;

// A field read as a number and written as a single-precision number.
#define PLAIN_FLOAT_VARIABLE(Name, field)                       \
    VAR_GETTER(Name)                                            \
    {                                                           \
        INSTANCE_OR_UNDEFINED                                   \
        Var_ReturnNumber(out, instance->field);                 \
        return true;                                            \
    }                                                           \
    VAR_SETTER(Name)                                            \
    {                                                           \
        INSTANCE_OR_IGNORE                                      \
        instance->field = Var_Single(Var_Number(value));        \
        return true;                                            \
    }

// A single-precision number written through one of the instance's setters.
#define SINGLE_SETTER_THROUGH(Name, setter)                     \
    VAR_SETTER(Name)                                            \
    {                                                           \
        INSTANCE_OR_IGNORE                                      \
        instance->setter(Var_Single(Var_Number(value)));        \
        return true;                                            \
    }

// A field written through one of the instance's setters.
#define FLOAT_VARIABLE_THROUGH(Name, field, setter)             \
    VAR_GETTER(Name)                                            \
    {                                                           \
        INSTANCE_OR_UNDEFINED                                   \
        Var_ReturnNumber(out, instance->field);                 \
        return true;                                            \
    }                                                           \
    SINGLE_SETTER_THROUGH(Name, setter)

// A flag bit read as 0 or 1 and written by a truth rule.
#define FLAG_VARIABLE(Name, bit, truth)                         \
    VAR_GETTER(Name)                                            \
    {                                                           \
        INSTANCE_OR_UNDEFINED                                   \
        Var_ReturnNumber(out, (instance->m_instanceFlags & (bit)) != 0 ? 1.0 : 0.0); \
        return true;                                            \
    }                                                           \
    VAR_SETTER(Name)                                            \
    {                                                           \
        INSTANCE_OR_IGNORE                                      \
        if (truth(Var_Number(value)))                           \
            instance->m_instanceFlags |= (bit);                 \
        else                                                    \
            instance->m_instanceFlags &= ~(bit);                \
        return true;                                            \
    }

// A getter answering a number worked out from the instance.
#define NUMBER_GETTER(Name, expression)                      \
    VAR_GETTER(Name)                                            \
    {                                                           \
        INSTANCE_OR_UNDEFINED                                   \
        Var_ReturnNumber(out, (expression));                    \
        return true;                                            \
    }

// A path or time line field: its default while the instance has no path
// state; a write makes the state first.
#define PATH_STATE_VARIABLE(Name, field, missing)               \
    VAR_GETTER(Name)                                            \
    {                                                           \
        INSTANCE_OR_UNDEFINED                                   \
        const InstancePathState* state = instance->m_pathState; \
        Var_ReturnNumber(out, state != nullptr ? state->field : (missing)); \
        return true;                                            \
    }

// A time line field written as a single-precision number, making the path
// state first.
#define TIMELINE_SETTER(Name, field)                            \
    VAR_SETTER(Name)                                            \
    {                                                           \
        INSTANCE_OR_IGNORE                                      \
        instance->PathState()->field = Var_Single(Var_Number(value)); \
        return true;                                            \
    }

// ---- Position and motion ----

NUMBER_GETTER(X, instance->m_x)
VAR_SETTER(X)
{
    INSTANCE_OR_IGNORE
    instance->SetPosition(Var_Single(Var_Number(value)), instance->m_y);
    return true;
}
NUMBER_GETTER(Y, instance->m_y)
VAR_SETTER(Y)
{
    INSTANCE_OR_IGNORE
    instance->SetPosition(instance->m_x, Var_Single(Var_Number(value)));
    return true;
}
PLAIN_FLOAT_VARIABLE(XPrevious, m_xPrevious)
PLAIN_FLOAT_VARIABLE(YPrevious, m_yPrevious)
PLAIN_FLOAT_VARIABLE(XStart, m_xStart)
PLAIN_FLOAT_VARIABLE(YStart, m_yStart)
FLOAT_VARIABLE_THROUGH(HSpeed, m_hspeed, SetHSpeed)
FLOAT_VARIABLE_THROUGH(VSpeed, m_vspeed, SetVSpeed)
FLOAT_VARIABLE_THROUGH(Direction, m_direction, SetDirection)
FLOAT_VARIABLE_THROUGH(Speed, m_speed, SetSpeed)
PLAIN_FLOAT_VARIABLE(Friction, m_friction)
PLAIN_FLOAT_VARIABLE(Gravity, m_gravity)
PLAIN_FLOAT_VARIABLE(GravityDirection, m_gravityDirection)

// ---- Identity and flags ----

NUMBER_GETTER(InCollisionTree, (instance->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) != 0 ? 1.0 : 0.0)
NUMBER_GETTER(ObjectIndex, instance->m_objectIndex)
NUMBER_GETTER(Id, instance->m_id)

NUMBER_GETTER(Alarm, instance->GetAlarm(Var_Element(arrayIndex, INSTANCE_ALARM_COUNT)))
VAR_SETTER(Alarm)
{
    INSTANCE_OR_IGNORE
    const float steps = std::floor(Var_Single(Var_Number(value)));
    instance->SetAlarm(Var_Element(arrayIndex, INSTANCE_ALARM_COUNT), Var_Truncate(steps));
    return true;
}

NUMBER_GETTER(Solid, (instance->m_instanceFlags & INSTANCE_SOLID) != 0 ? 1.0 : 0.0)
VAR_SETTER(Solid)
{
    INSTANCE_OR_IGNORE
    // A solid instance's box must be current for the collision queries.
    if (Var_TruthNonZero(Var_Number(value)))
        instance->m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
    else
        instance->m_instanceFlags &= ~INSTANCE_SOLID;
    CollisionTree_QueueUpdate(instance);
    return true;
}
FLAG_VARIABLE(Visible, INSTANCE_VISIBLE, Var_TruthNonZero)
FLAG_VARIABLE(Persistent, INSTANCE_PERSISTENT, Var_TruthNonZero)

NUMBER_GETTER(Depth, instance->m_depth)
VAR_SETTER(Depth)
{
    INSTANCE_OR_IGNORE
    const float depth = Var_Single(Var_Number(value));
    if (depth == instance->m_depth)
        return true;
    // The room's list is re-ordered after the current phase, once however
    // often the depth changed.
    instance->m_depth = depth;
    PendingInstanceList_AddUnique(PendingInstanceList().depthChanged, instance);
    return true;
}

#define BBOX_VARIABLE(Name, field)          \
    VAR_GETTER(Name)                        \
    {                                       \
        INSTANCE_OR_UNDEFINED               \
        BoundingBox_Refresh(instance);      \
        Var_ReturnNumber(out, instance->field); \
        return true;                        \
    }
BBOX_VARIABLE(BBoxLeft, m_bboxLeft)
BBOX_VARIABLE(BBoxRight, m_bboxRight)
BBOX_VARIABLE(BBoxTop, m_bboxTop)
BBOX_VARIABLE(BBoxBottom, m_bboxBottom)

// ---- Sprite and image ----

NUMBER_GETTER(SpriteIndex, instance->m_spriteIndex)
VAR_SETTER(SpriteIndex)
{
    INSTANCE_OR_IGNORE
    instance->SetSpriteIndex(ValueToInt32(value));
    return true;
}
NUMBER_GETTER(ImageIndex, instance->GetImageIndex())
VAR_SETTER(ImageIndex)
{
    INSTANCE_OR_IGNORE
    instance->m_imageIndex = Var_Single(Var_Number(value));
    return true;
}
NUMBER_GETTER(ImageSingle, instance->m_imageSpeed == 0.0f ? instance->GetImageIndex() : -1.0)
VAR_SETTER(ImageSingle)
{
    INSTANCE_OR_IGNORE
    const double number = Var_Number(value);
    if (number < 0.0) {
        instance->m_imageSpeed = 1.0f;
    } else {
        instance->m_imageSpeed = 0.0f;
        instance->m_imageIndex = Var_Single(number);
    }
    return true;
}
NUMBER_GETTER(ImageNumber, instance->GetImageNumber())
// A sprite measure times the instance's scale, in single precision; 0
// without a valid sprite.
#define SPRITE_MEASURE_VARIABLE(Name, field, scale)                                    \
    VAR_GETTER(Name)                                                                  \
    {                                                                                 \
        INSTANCE_OR_UNDEFINED                                                         \
        const CSprite* sprite = Sprite_Get(instance->m_spriteIndex);                  \
        Var_ReturnNumber(out, sprite != nullptr ? static_cast<float>(sprite->field) * instance->scale : 0.0f); \
        return true;                                                                  \
    }
SPRITE_MEASURE_VARIABLE(SpriteWidth, width, m_imageXScale)
SPRITE_MEASURE_VARIABLE(SpriteHeight, height, m_imageYScale)
SPRITE_MEASURE_VARIABLE(SpriteXOffset, xOrigin, m_imageXScale)
SPRITE_MEASURE_VARIABLE(SpriteYOffset, yOrigin, m_imageYScale)
FLOAT_VARIABLE_THROUGH(ImageXScale, m_imageXScale, SetImageXScale)
FLOAT_VARIABLE_THROUGH(ImageYScale, m_imageYScale, SetImageYScale)
FLOAT_VARIABLE_THROUGH(ImageAngle, m_imageAngle, SetImageAngle)
FLOAT_VARIABLE_THROUGH(ImageAlpha, m_imageAlpha, SetImageAlpha)
NUMBER_GETTER(ImageBlend, instance->m_imageBlend)
VAR_SETTER(ImageBlend)
{
    INSTANCE_OR_IGNORE
    instance->SetImageBlend(GetArgUInt32(value, 0));
    return true;
}
PLAIN_FLOAT_VARIABLE(ImageSpeed, m_imageSpeed)
NUMBER_GETTER(MaskIndex, instance->m_maskIndex)
VAR_SETTER(MaskIndex)
{
    INSTANCE_OR_IGNORE
    instance->SetMaskIndex(Var_RoundSingle(Var_Number(value)));
    return true;
}

// ---- Path and time line state ----

PATH_STATE_VARIABLE(PathIndex, pathIndex, -1.0)
PATH_STATE_VARIABLE(PathPosition, pathPosition, 0.0)
PATH_STATE_VARIABLE(PathPositionPrevious, pathPositionPrevious, 0.0)
PATH_STATE_VARIABLE(PathSpeed, pathSpeed, 0.0)
PATH_STATE_VARIABLE(PathScale, pathScale, 0.0)
PATH_STATE_VARIABLE(PathOrientation, pathOrientation, 0.0)
PATH_STATE_VARIABLE(PathEndAction, pathEndAction, 0.0)
PATH_STATE_VARIABLE(TimelineIndex, timelineIndex, -1.0)
PATH_STATE_VARIABLE(TimelinePosition, timelinePosition, -1.0)
PATH_STATE_VARIABLE(TimelineSpeed, timelineSpeed, -1.0)

SINGLE_SETTER_THROUGH(PathPosition, SetPathPosition)
SINGLE_SETTER_THROUGH(PathPositionPrevious, SetPathPositionPrevious)
SINGLE_SETTER_THROUGH(PathSpeed, SetPathSpeed)
SINGLE_SETTER_THROUGH(PathScale, SetPathScale)
SINGLE_SETTER_THROUGH(PathOrientation, SetPathOrientation)
VAR_SETTER(PathEndAction)
{
    INSTANCE_OR_IGNORE
    instance->SetPathEndAction(Var_RoundSingle(Var_Number(value)));
    return true;
}
VAR_SETTER(TimelineIndex)
{
    INSTANCE_OR_IGNORE
    // The index only: position, speed and the running flags stay.
    instance->PathState()->timelineIndex = Var_RoundSingle(Var_Number(value));
    return true;
}
TIMELINE_SETTER(TimelinePosition, timelinePosition)
TIMELINE_SETTER(TimelineSpeed, timelineSpeed)
FLAG_VARIABLE(TimelineRunning, INSTANCE_TIMELINE_RUNNING, Var_TruthAtLeastOne)
FLAG_VARIABLE(TimelineLoop, INSTANCE_TIMELINE_LOOP, Var_TruthAtLeastOne)

// ---- Global values registered among the instance variables ----

VAR_GETTER(AsyncLoad)
{
    Var_ReturnNumber(out, AsyncLoadMap);
    return true;
}
VAR_GETTER(EventData)
{
    Var_ReturnNumber(out, EventDataMap);
    return true;
}
VAR_GETTER(IapData)
{
    Var_ReturnNumber(out, IapDataMap);
    return true;
}
// The display runs without anti-aliasing.

namespace {

const BuiltinVariableRow kInstanceVariables[] = {
    {"x", VarGet_X, VarSet_X},
    {"y", VarGet_Y, VarSet_Y},
    {"xprevious", VarGet_XPrevious, VarSet_XPrevious},
    {"yprevious", VarGet_YPrevious, VarSet_YPrevious},
    {"xstart", VarGet_XStart, VarSet_XStart},
    {"ystart", VarGet_YStart, VarSet_YStart},
    {"hspeed", VarGet_HSpeed, VarSet_HSpeed},
    {"vspeed", VarGet_VSpeed, VarSet_VSpeed},
    {"direction", VarGet_Direction, VarSet_Direction},
    {"speed", VarGet_Speed, VarSet_Speed},
    {"friction", VarGet_Friction, VarSet_Friction},
    {"gravity", VarGet_Gravity, VarSet_Gravity},
    {"gravity_direction", VarGet_GravityDirection, VarSet_GravityDirection},
    {"in_collision_tree", VarGet_InCollisionTree, nullptr},
    {"object_index", VarGet_ObjectIndex, nullptr},
    {"id", VarGet_Id, nullptr},
    {"alarm", VarGet_Alarm, VarSet_Alarm},
    {"solid", VarGet_Solid, VarSet_Solid},
    {"visible", VarGet_Visible, VarSet_Visible},
    {"persistent", VarGet_Persistent, VarSet_Persistent},
    {"depth", VarGet_Depth, VarSet_Depth},
    {"bbox_left", VarGet_BBoxLeft, nullptr},
    {"bbox_right", VarGet_BBoxRight, nullptr},
    {"bbox_top", VarGet_BBoxTop, nullptr},
    {"bbox_bottom", VarGet_BBoxBottom, nullptr},
    {"sprite_index", VarGet_SpriteIndex, VarSet_SpriteIndex},
    {"image_index", VarGet_ImageIndex, VarSet_ImageIndex},
    {"image_single", VarGet_ImageSingle, VarSet_ImageSingle},
    {"image_number", VarGet_ImageNumber, nullptr},
    {"sprite_width", VarGet_SpriteWidth, nullptr},
    {"sprite_height", VarGet_SpriteHeight, nullptr},
    {"sprite_xoffset", VarGet_SpriteXOffset, nullptr},
    {"sprite_yoffset", VarGet_SpriteYOffset, nullptr},
    {"image_xscale", VarGet_ImageXScale, VarSet_ImageXScale},
    {"image_yscale", VarGet_ImageYScale, VarSet_ImageYScale},
    {"image_angle", VarGet_ImageAngle, VarSet_ImageAngle},
    {"image_alpha", VarGet_ImageAlpha, VarSet_ImageAlpha},
    {"image_blend", VarGet_ImageBlend, VarSet_ImageBlend},
    {"image_speed", VarGet_ImageSpeed, VarSet_ImageSpeed},
    {"mask_index", VarGet_MaskIndex, VarSet_MaskIndex},
    {"path_index", VarGet_PathIndex, nullptr},
    {"path_position", VarGet_PathPosition, VarSet_PathPosition},
    {"path_positionprevious", VarGet_PathPositionPrevious, VarSet_PathPositionPrevious},
    {"path_speed", VarGet_PathSpeed, VarSet_PathSpeed},
    {"path_scale", VarGet_PathScale, VarSet_PathScale},
    {"path_orientation", VarGet_PathOrientation, VarSet_PathOrientation},
    {"path_endaction", VarGet_PathEndAction, VarSet_PathEndAction},
    {"timeline_index", VarGet_TimelineIndex, VarSet_TimelineIndex},
    {"timeline_position", VarGet_TimelinePosition, VarSet_TimelinePosition},
    {"timeline_speed", VarGet_TimelineSpeed, VarSet_TimelineSpeed},
    {"timeline_running", VarGet_TimelineRunning, VarSet_TimelineRunning},
    {"timeline_loop", VarGet_TimelineLoop, VarSet_TimelineLoop},
    {"async_load", VarGet_AsyncLoad, nullptr},
    {"event_data", VarGet_EventData, nullptr},
    {"iap_data", VarGet_IapData, nullptr},
};

}  // namespace

void InstanceVariables_Register()
{
    BuiltinVariable_RegisterRows(kInstanceVariables);
}
