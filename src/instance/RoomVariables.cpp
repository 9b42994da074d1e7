// The running room's built-in variables (see RoomVariables.h).
#include "instance/RoomVariables.h"

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Header.h"
#include "data/Room.h"
#include "debug/Console.h"
#include "instance/CurrentRoom.h"
#include "instance/GlobalVariables.h"
#include "instance/InstanceServices.h"
#include "render/GPUState.h"
#include "vm/Instance.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/Variables.h"

int32_t ViewCurrent = 0;

namespace {

RoomBackground* Background(int32_t arrayIndex)
{
    return Run_Room != nullptr ? &Run_Room->backgrounds[Var_Element(arrayIndex, ROOM_BACKGROUND_SLOTS)] : nullptr;
}

RoomView* View(int32_t arrayIndex)
{
    return Run_Room != nullptr ? &Run_Room->views[Var_Element(arrayIndex, ROOM_VIEW_SLOTS)] : nullptr;
}

}  // namespace

// A field of the room, a background or a view: read as a number, written
// through a conversion, optionally marking the culling rectangle.
#define RECORD_VARIABLE(Name, Record, field, convert, marksCull)           \
    VAR_GETTER(Name)                                                      \
    {                                                                     \
        const auto* record = Record(arrayIndex);                          \
        Var_ReturnNumber(out, record != nullptr ? record->field : 0);     \
        return true;                                                      \
    }                                                                     \
    VAR_SETTER(Name)                                                      \
    {                                                                     \
        auto* record = Record(arrayIndex);                                \
        if (record == nullptr)                                            \
            return true;                                                  \
        record->field = convert(Var_Number(value));                       \
        if (marksCull)                                                    \
            Graphics_MarkCullRectDirty();                                 \
        return true;                                                      \
    }

namespace {
CRoom* Room(int32_t)
{
    return Run_Room;
}
}  // namespace

// ---- Room values ----

VAR_GETTER(InstanceCount)
{
    Var_ReturnNumber(out, RoomActiveInstances.count);
    return true;
}

VAR_GETTER(InstanceId)
{
    int32_t position = 0;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        if (position++ == arrayIndex) {
            Var_ReturnNumber(out, instance->m_id);
            return true;
        }
    }
    Var_ReturnNumber(out, -4.0);
    return true;
}

RECORD_VARIABLE(RoomWidth, Room, width, Var_Round, false)
RECORD_VARIABLE(RoomHeight, Room, height, Var_Round, false)
RECORD_VARIABLE(RoomPersistent, Room, persistent, Var_TruthAtLeastOne, false)
RECORD_VARIABLE(BackgroundShowColor, Room, showColour, Var_TruthAtLeastOne, false)

VAR_GETTER(RoomCaption)
{
    Var_ReturnText(out, Run_Room != nullptr ? Run_Room->caption : nullptr);
    return true;
}
VAR_SETTER(RoomCaption)
{
    if (Run_Room == nullptr)
        return true;
    MemFree(Run_Room->caption);
    Run_Room->caption = nullptr;
    const char* text = value->Kind() == KIND_STRING ? StringValueText(value) : nullptr;
    if (text != nullptr)
        Run_Room->caption = VM_StrDup(text);
    return true;
}

VAR_GETTER(RoomSpeed)
{
    const InstanceServices& sources = g_InstanceServices;
    if (g_IsVersion2Runtime && sources.gameSpeed != nullptr)
        Var_ReturnNumber(out, sources.gameSpeed());
    else
        Var_ReturnNumber(out, Run_Room != nullptr ? Run_Room->speed : 0);
    return true;
}
VAR_SETTER(RoomSpeed)
{
    const double number = Var_Number(value);
    if (Var_Round(number) < 1) {
        ReportRuntimeError("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    const InstanceServices& sources = g_InstanceServices;
    if (g_IsVersion2Runtime) {
        if (sources.setGameSpeed != nullptr)
            sources.setGameSpeed(number);
    } else if (Run_Room != nullptr) {
        Run_Room->speed = Var_Truncate(number);
    }
    return true;
}

VAR_GETTER(BackgroundColor)
{
    Var_ReturnNumber(out, Run_Room != nullptr ? Run_Room->colour : 0u);
    return true;
}
VAR_SETTER(BackgroundColor)
{
    if (Run_Room != nullptr)
        Run_Room->colour = static_cast<uint32_t>(Var_Round(Var_Number(value)));
    return true;
}

// ---- Legacy backgrounds ----

RECORD_VARIABLE(BackgroundVisible, Background, visible, Var_TruthAtLeastOne, false)
RECORD_VARIABLE(BackgroundForeground, Background, foreground, Var_TruthAtLeastOne, false)
RECORD_VARIABLE(BackgroundIndex, Background, index, Var_Round, false)
RECORD_VARIABLE(BackgroundX, Background, x, Var_Single, false)
RECORD_VARIABLE(BackgroundY, Background, y, Var_Single, false)
RECORD_VARIABLE(BackgroundHTiled, Background, htiled, Var_TruthAtLeastOne, false)
RECORD_VARIABLE(BackgroundVTiled, Background, vtiled, Var_TruthAtLeastOne, false)
RECORD_VARIABLE(BackgroundXScale, Background, xscale, Var_Single, false)
RECORD_VARIABLE(BackgroundYScale, Background, yscale, Var_Single, false)
RECORD_VARIABLE(BackgroundHSpeed, Background, hspeed, Var_Single, false)
RECORD_VARIABLE(BackgroundVSpeed, Background, vspeed, Var_Single, false)
RECORD_VARIABLE(BackgroundAlpha, Background, alpha, Var_Single, false)

VAR_GETTER(BackgroundBlend)
{
    const RoomBackground* background = Background(arrayIndex);
    Var_ReturnNumber(out, background != nullptr ? static_cast<int32_t>(background->blend) : 0);
    return true;
}
VAR_SETTER(BackgroundBlend)
{
    if (RoomBackground* background = Background(arrayIndex))
        background->blend = static_cast<uint32_t>(Var_Round(Var_Number(value)));
    return true;
}

// The size of the background resource the background's index names; 0 when
// it names none.
VAR_GETTER(BackgroundWidth)
{
    const RoomBackground* background = Background(arrayIndex);
    const CBackground* resource = background != nullptr ? Background_Get(background->index) : nullptr;
    Var_ReturnNumber(out, resource != nullptr ? resource->GetWidth() : 0);
    return true;
}
VAR_GETTER(BackgroundHeight)
{
    const RoomBackground* background = Background(arrayIndex);
    const CBackground* resource = background != nullptr ? Background_Get(background->index) : nullptr;
    Var_ReturnNumber(out, resource != nullptr ? resource->GetHeight() : 0);
    return true;
}

// ---- Views ----

RECORD_VARIABLE(ViewEnabled, Room, viewsEnabled, Var_TruthAtLeastOne, false)

VAR_GETTER(ViewCurrent)
{
    Var_ReturnNumber(out, ViewCurrent);
    return true;
}

RECORD_VARIABLE(ViewVisible, View, visible, Var_TruthAtLeastOne, false)
RECORD_VARIABLE(ViewXView, View, x, Var_Single, true)
RECORD_VARIABLE(ViewYView, View, y, Var_Single, true)
RECORD_VARIABLE(ViewWView, View, width, Var_Single, true)
RECORD_VARIABLE(ViewHView, View, height, Var_Single, true)
RECORD_VARIABLE(ViewXPort, View, portX, Var_Round, true)
RECORD_VARIABLE(ViewYPort, View, portY, Var_Round, true)
RECORD_VARIABLE(ViewWPort, View, portWidth, Var_Round, true)
RECORD_VARIABLE(ViewHPort, View, portHeight, Var_Round, true)
RECORD_VARIABLE(ViewAngle, View, angle, Var_Single, true)
RECORD_VARIABLE(ViewHBorder, View, hborder, Var_Round, false)
RECORD_VARIABLE(ViewVBorder, View, vborder, Var_Round, false)
RECORD_VARIABLE(ViewHSpeed, View, hspeed, Var_Round, false)
RECORD_VARIABLE(ViewVSpeed, View, vspeed, Var_Round, false)
RECORD_VARIABLE(ViewObject, View, object, Var_Round, false)
RECORD_VARIABLE(ViewSurfaceId, View, surface, Var_Round, false)
RECORD_VARIABLE(ViewCamera, View, camera, Var_Round, false)

namespace {

const BuiltinVariableRow kRoomVariables[] = {
    {"instance_count", VarGet_InstanceCount, nullptr},
    {"instance_id", VarGet_InstanceId, nullptr},
    {"room_width", VarGet_RoomWidth, VarSet_RoomWidth},
    {"room_height", VarGet_RoomHeight, VarSet_RoomHeight},
    {"room_caption", VarGet_RoomCaption, VarSet_RoomCaption},
    {"room_speed", VarGet_RoomSpeed, VarSet_RoomSpeed},
    {"room_persistent", VarGet_RoomPersistent, VarSet_RoomPersistent},
    {"background_color", VarGet_BackgroundColor, VarSet_BackgroundColor},
    {"background_showcolor", VarGet_BackgroundShowColor, VarSet_BackgroundShowColor},
    {"background_colour", VarGet_BackgroundColor, VarSet_BackgroundColor},
    {"background_showcolour", VarGet_BackgroundShowColor, VarSet_BackgroundShowColor},
    {"background_visible", VarGet_BackgroundVisible, VarSet_BackgroundVisible},
    {"background_foreground", VarGet_BackgroundForeground, VarSet_BackgroundForeground},
    {"background_index", VarGet_BackgroundIndex, VarSet_BackgroundIndex},
    {"background_x", VarGet_BackgroundX, VarSet_BackgroundX},
    {"background_y", VarGet_BackgroundY, VarSet_BackgroundY},
    {"background_width", VarGet_BackgroundWidth, nullptr},
    {"background_height", VarGet_BackgroundHeight, nullptr},
    {"background_htiled", VarGet_BackgroundHTiled, VarSet_BackgroundHTiled},
    {"background_vtiled", VarGet_BackgroundVTiled, VarSet_BackgroundVTiled},
    {"background_xscale", VarGet_BackgroundXScale, VarSet_BackgroundXScale},
    {"background_yscale", VarGet_BackgroundYScale, VarSet_BackgroundYScale},
    {"background_hspeed", VarGet_BackgroundHSpeed, VarSet_BackgroundHSpeed},
    {"background_vspeed", VarGet_BackgroundVSpeed, VarSet_BackgroundVSpeed},
    {"background_blend", VarGet_BackgroundBlend, VarSet_BackgroundBlend},
    {"background_alpha", VarGet_BackgroundAlpha, VarSet_BackgroundAlpha},
    {"view_enabled", VarGet_ViewEnabled, VarSet_ViewEnabled},
    {"view_current", VarGet_ViewCurrent, nullptr},
    {"view_visible", VarGet_ViewVisible, VarSet_ViewVisible},
    {"view_xview", VarGet_ViewXView, VarSet_ViewXView},
    {"view_yview", VarGet_ViewYView, VarSet_ViewYView},
    {"view_wview", VarGet_ViewWView, VarSet_ViewWView},
    {"view_hview", VarGet_ViewHView, VarSet_ViewHView},
    {"view_xport", VarGet_ViewXPort, VarSet_ViewXPort},
    {"view_yport", VarGet_ViewYPort, VarSet_ViewYPort},
    {"view_wport", VarGet_ViewWPort, VarSet_ViewWPort},
    {"view_hport", VarGet_ViewHPort, VarSet_ViewHPort},
    {"view_angle", VarGet_ViewAngle, VarSet_ViewAngle},
    {"view_hborder", VarGet_ViewHBorder, VarSet_ViewHBorder},
    {"view_vborder", VarGet_ViewVBorder, VarSet_ViewVBorder},
    {"view_hspeed", VarGet_ViewHSpeed, VarSet_ViewHSpeed},
    {"view_vspeed", VarGet_ViewVSpeed, VarSet_ViewVSpeed},
    {"view_object", VarGet_ViewObject, VarSet_ViewObject},
    {"view_surface_id", VarGet_ViewSurfaceId, VarSet_ViewSurfaceId},
    {"view_camera", VarGet_ViewCamera, VarSet_ViewCamera},
};

}  // namespace

void RoomVariables_Register()
{
    BuiltinVariable_RegisterRows(kRoomVariables);
}
