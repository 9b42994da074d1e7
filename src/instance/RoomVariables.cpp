// The running room's built-in variables (see RoomVariables.h).
#include "instance/RoomVariables.h"

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Header.h"
#include "data/RoomTable.h"
#include "console/Console.h"
#include "instance/CurrentRoom.h"
#include "instance/GlobalVariables.h"
#include "instance/Instance.h"
#include "render/GraphicsView.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/Variables.h"

// Connects script names such as room_width, background_x and view_xport to the settings of the
// running room. A read or write of such a field finds its record afresh through Run_Room, so it
// follows a room change without any cached pointer. Plain fields go through two templates that
// take a member pointer and a conversion, while values needing text, a lookup or a list walk have
// handlers of their own. Without a running room the numeric fields read as 0 and writes are
// dropped. Two tables hand the handlers to the variable system, split so that room_speed can be
// registered between them. ViewCurrent is shared state that is only read here.
int32_t ViewCurrent = 0;

namespace {

// The result points into the room's own settings, not at a copy, so a write through it changes the
// room. The script's index passes through Var_Element with the slot count before it subscripts the
// array. Callers must handle null, which means there are no room settings.
RoomBackground* Background(int32_t arrayIndex)
{
    RoomSettings* room = Room_Settings(Run_Room);
    return room != nullptr ? &room->backgrounds[Var_Element(arrayIndex, ROOM_BACKGROUND_SLOTS)] : nullptr;
}

// Works as Background does, but over the view slots. The pointer belongs to the room that is
// running now, so fetch it for each access and do not keep it.
RoomView* View(int32_t arrayIndex)
{
    RoomSettings* room = Room_Settings(Run_Room);
    return room != nullptr ? &room->views[Var_Element(arrayIndex, ROOM_VIEW_SLOTS)] : nullptr;
}

// The room, background or view record a field belongs to, for the element
// an array index names; null without a running room.
template <typename Record>
Record* RecordAt(int32_t arrayIndex);
// The room is a single record, so the array index is ignored: room_width[3] reads the same field
// as room_width.
template <>
RoomSettings* RecordAt<RoomSettings>(int32_t)
{
    return Room_Settings(Run_Room);
}
template <>
RoomBackground* RecordAt<RoomBackground>(int32_t arrayIndex)
{
    return Background(arrayIndex);
}
template <>
RoomView* RecordAt<RoomView>(int32_t arrayIndex)
{
    return View(arrayIndex);
}

// Declared but not defined, so a template argument that is not a pointer to a data member fails to
// compile.
template <typename>
struct FieldRecord;
// Takes the record type out of a member pointer's type. For &RoomView::portX, Record is RoomView,
// which makes RecordAt choose the view lookup. A table row therefore names just the field and
// cannot pair it with the wrong kind of record.
template <typename Record, typename Value>
struct FieldRecord<Value Record::*> {
    using Type = Record;
};

// A field of the room, a background or a view: read as a number, written
// through a conversion, optionally marking the culling rectangle.
template <auto Field>
bool GetRecordField(CInstance*, int32_t arrayIndex, ScriptValue* out)
{
    const auto* record = RecordAt<typename FieldRecord<decltype(Field)>::Type>(arrayIndex);
    // The fallback 0 and the field are brought to one common type: a float field stays float, and
    // a bool field is promoted to int and so reads as 0 or 1.
    Var_ReturnNumber(out, record != nullptr ? record->*Field : 0);
    return true;
}

// Convert turns the script's number into the stored form, for example Var_Round for whole-number
// fields and Var_Single for positions and scales. Set MarksCull for a field that the culling
// rectangle depends on, or the rectangle will not be marked for an update when a script changes
// that field.
template <auto Field, auto Convert, bool MarksCull = false>
bool SetRecordField(CInstance*, int32_t arrayIndex, const ScriptValue* value)
{
    auto* record = RecordAt<typename FieldRecord<decltype(Field)>::Type>(arrayIndex);
    // Without a record the write is dropped and still counts as handled. The value is not even
    // converted in that case.
    if (record == nullptr)
        return true;
    record->*Field = Convert(Var_Number(value));
    // Marked after the store and without comparing old and new, so writing the same value again
    // marks it too.
    if (MarksCull)
        Graphics_MarkCullRectDirty();
    return true;
}

}  // namespace

// ---- Room values ----

bool VarGet_InstanceCount(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, RoomActiveInstances.count);
    return true;
}

// Walks the room's active list from its head, since the list has no direct access by position. A
// script loop over n instances thus takes about n * n / 2 steps: 100 instances cost 5050.
// Positions shift when the list changes, so an index is not a lasting handle, while the id it
// returns is read from the instance itself.
bool VarGet_InstanceId(CInstance*, int32_t arrayIndex, ScriptValue* out)
{
    int32_t position = 0;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        // The compare uses the position before the increment, so index 0 is the first instance and
        // index 2 the third.
        if (position++ == arrayIndex) {
            Var_ReturnNumber(out, instance->m_id);
            return true;
        }
    }
    // Reached for an empty list, a negative index or one past the end. With three instances,
    // indices 0 to 2 give ids and index 3 gives -4.
    Var_ReturnNumber(out, -4.0);
    return true;
}

bool VarGet_RoomCaption(CInstance*, int32_t, ScriptValue* out)
{
    // Without a running room the text handed over is null, not an empty string.
    Var_ReturnText(out, Run_Room != nullptr ? Room_Settings(Run_Room)->caption : nullptr);
    return true;
}
// The room owns its caption: the old text is freed here and the new one is stored as a duplicate,
// so the caption does not depend on how long the script's string lives.
bool VarSet_RoomCaption(CInstance*, int32_t, const ScriptValue* value)
{
    RoomSettings* room = Room_Settings(Run_Room);
    if (room == nullptr)
        return true;
    MemFree(room->caption);
    // Cleared at once, because the value may bring no text. The field would otherwise keep
    // pointing at freed memory, which the next write would free again.
    room->caption = nullptr;
    // Only a string sets a caption. A number is not turned into text: writing 5 leaves the room
    // with no caption.
    const char* text = value->Kind() == KIND_STRING ? StringValueText(value) : nullptr;
    if (text != nullptr)
        room->caption = VM_StrDup(text);
    return true;
}

// Serves both background_color and background_colour, so the two spellings share one field and
// cannot drift apart.
bool VarGet_BackgroundColor(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, Run_Room != nullptr ? Room_Settings(Run_Room)->colour : 0u);
    return true;
}
bool VarSet_BackgroundColor(CInstance*, int32_t, const ScriptValue* value)
{
    // Rounded to a whole number first and then stored as unsigned bits. The colour is not checked
    // or clamped here.
    if (Run_Room != nullptr)
        Room_Settings(Run_Room)->colour = static_cast<uint32_t>(Var_Round(Var_Number(value)));
    return true;
}

// ---- Legacy backgrounds ----

bool VarGet_BackgroundBlend(CInstance*, int32_t arrayIndex, ScriptValue* out)
{
    const RoomBackground* background = Background(arrayIndex);
    // Stored unsigned but read as signed 32-bit, so a blend with the top bit set reads as
    // negative: 0xFFFFFFFF gives -1.
    Var_ReturnNumber(out, background != nullptr ? static_cast<int32_t>(background->blend) : 0);
    return true;
}
bool VarSet_BackgroundBlend(CInstance*, int32_t arrayIndex, const ScriptValue* value)
{
    // The cast keeps the bit pattern of a negative number, which the getter's signed cast turns
    // back, so a blend of -1 reads as -1 again.
    if (RoomBackground* background = Background(arrayIndex))
        background->blend = static_cast<uint32_t>(Var_Round(Var_Number(value)));
    return true;
}

// The size of the background resource the background's index names; 0 when
// it names none.
bool VarGet_BackgroundWidth(CInstance*, int32_t arrayIndex, ScriptValue* out)
{
    const RoomBackground* background = Background(arrayIndex);
    // Two lookups: the slot gives a resource index, and that index gives the resource. Either may
    // fail, and both failures read as 0. As nothing is cached, a write to background_index shows
    // in the next read. The slot's xscale is not applied, so this is the resource's own width.
    const CBackground* resource = background != nullptr ? Background_Get(background->index) : nullptr;
    Var_ReturnNumber(out, resource != nullptr ? resource->GetWidth() : 0);
    return true;
}
bool VarGet_BackgroundHeight(CInstance*, int32_t arrayIndex, ScriptValue* out)
{
    const RoomBackground* background = Background(arrayIndex);
    const CBackground* resource = background != nullptr ? Background_Get(background->index) : nullptr;
    // As with the width, the slot's yscale plays no part.
    Var_ReturnNumber(out, resource != nullptr ? resource->GetHeight() : 0);
    return true;
}

// ---- Views ----

bool VarGet_ViewCurrent(CInstance*, int32_t, ScriptValue* out)
{
    // One value for the whole game rather than a field of a view, so the array index is ignored
    // and no running room is needed. Its table row has no setter, so scripts have no handler here
    // to change it.
    Var_ReturnNumber(out, ViewCurrent);
    return true;
}

// The named view accessors from here on have external linkage, unlike the templates they forward
// to, so other code can call them as plain functions. Each passes self and the index on unchanged,
// and the tables below use the same functions.
bool VarGet_ViewVisible(CInstance* self, int32_t arrayIndex, ScriptValue* out)
{
    return GetRecordField<&RoomView::visible>(self, arrayIndex, out);
}
bool VarSet_ViewVisible(CInstance* self, int32_t arrayIndex, const ScriptValue* value)
{
    return SetRecordField<&RoomView::visible, Var_TruthAtLeastOne>(self, arrayIndex, value);
}
bool VarGet_ViewXPort(CInstance* self, int32_t arrayIndex, ScriptValue* out)
{
    return GetRecordField<&RoomView::portX>(self, arrayIndex, out);
}
bool VarSet_ViewXPort(CInstance* self, int32_t arrayIndex, const ScriptValue* value)
{
    // The final true marks the culling rectangle. The four port setters all pass it, as do the
    // rows for the view's position, size and angle.
    return SetRecordField<&RoomView::portX, Var_Round, true>(self, arrayIndex, value);
}
bool VarGet_ViewYPort(CInstance* self, int32_t arrayIndex, ScriptValue* out)
{
    return GetRecordField<&RoomView::portY>(self, arrayIndex, out);
}
bool VarSet_ViewYPort(CInstance* self, int32_t arrayIndex, const ScriptValue* value)
{
    return SetRecordField<&RoomView::portY, Var_Round, true>(self, arrayIndex, value);
}
bool VarGet_ViewWPort(CInstance* self, int32_t arrayIndex, ScriptValue* out)
{
    return GetRecordField<&RoomView::portWidth>(self, arrayIndex, out);
}
bool VarSet_ViewWPort(CInstance* self, int32_t arrayIndex, const ScriptValue* value)
{
    return SetRecordField<&RoomView::portWidth, Var_Round, true>(self, arrayIndex, value);
}
bool VarGet_ViewHPort(CInstance* self, int32_t arrayIndex, ScriptValue* out)
{
    return GetRecordField<&RoomView::portHeight>(self, arrayIndex, out);
}
bool VarSet_ViewHPort(CInstance* self, int32_t arrayIndex, const ScriptValue* value)
{
    return SetRecordField<&RoomView::portHeight, Var_Round, true>(self, arrayIndex, value);
}
bool VarGet_ViewSurfaceId(CInstance* self, int32_t arrayIndex, ScriptValue* out)
{
    return GetRecordField<&RoomView::surface>(self, arrayIndex, out);
}
bool VarSet_ViewSurfaceId(CInstance* self, int32_t arrayIndex, const ScriptValue* value)
{
    // Only the rounded id is stored. Nothing here checks that it names a surface, and the culling
    // rectangle is not marked.
    return SetRecordField<&RoomView::surface, Var_Round>(self, arrayIndex, value);
}
bool VarGet_ViewCamera(CInstance* self, int32_t arrayIndex, ScriptValue* out)
{
    return GetRecordField<&RoomView::camera>(self, arrayIndex, out);
}
bool VarSet_ViewCamera(CInstance* self, int32_t arrayIndex, const ScriptValue* value)
{
    // Stores the camera id alone: the view's own position, size and angle fields stay as they are,
    // and the culling rectangle is not marked.
    return SetRecordField<&RoomView::camera, Var_Round>(self, arrayIndex, value);
}

namespace {

// These rows come before room_speed in the variable order. The two instance rows have no setter,
// as their values come from the active list and not from a field. Changing room_width or
// room_height does not mark the culling rectangle.
const BuiltinVariableRow kRoomVariables[] = {
    {"instance_count", VarGet_InstanceCount, nullptr},
    {"instance_id", VarGet_InstanceId, nullptr},
    {"room_width", GetRecordField<&RoomSettings::width>, SetRecordField<&RoomSettings::width, Var_Round>},
    {"room_height", GetRecordField<&RoomSettings::height>, SetRecordField<&RoomSettings::height, Var_Round>},
    {"room_caption", VarGet_RoomCaption, VarSet_RoomCaption},
};

// After room_speed, which the game timer's layer holds.
const BuiltinVariableRow kRoomVariablesAfterSpeed[] = {
    {"room_persistent", GetRecordField<&RoomSettings::persistent>,
     SetRecordField<&RoomSettings::persistent, Var_TruthAtLeastOne>},
    {"background_color", VarGet_BackgroundColor, VarSet_BackgroundColor},
    {"background_showcolor", GetRecordField<&RoomSettings::showColour>,
     SetRecordField<&RoomSettings::showColour, Var_TruthAtLeastOne>},
    {"background_colour", VarGet_BackgroundColor, VarSet_BackgroundColor},
    {"background_showcolour", GetRecordField<&RoomSettings::showColour>,
     SetRecordField<&RoomSettings::showColour, Var_TruthAtLeastOne>},
    {"background_visible", GetRecordField<&RoomBackground::visible>,
     SetRecordField<&RoomBackground::visible, Var_TruthAtLeastOne>},
    {"background_foreground", GetRecordField<&RoomBackground::foreground>,
     SetRecordField<&RoomBackground::foreground, Var_TruthAtLeastOne>},
    {"background_index", GetRecordField<&RoomBackground::index>, SetRecordField<&RoomBackground::index, Var_Round>},
    {"background_x", GetRecordField<&RoomBackground::x>, SetRecordField<&RoomBackground::x, Var_Single>},
    {"background_y", GetRecordField<&RoomBackground::y>, SetRecordField<&RoomBackground::y, Var_Single>},
    {"background_width", VarGet_BackgroundWidth, nullptr},
    {"background_height", VarGet_BackgroundHeight, nullptr},
    {"background_htiled", GetRecordField<&RoomBackground::htiled>,
     SetRecordField<&RoomBackground::htiled, Var_TruthAtLeastOne>},
    {"background_vtiled", GetRecordField<&RoomBackground::vtiled>,
     SetRecordField<&RoomBackground::vtiled, Var_TruthAtLeastOne>},
    {"background_xscale", GetRecordField<&RoomBackground::xscale>, SetRecordField<&RoomBackground::xscale, Var_Single>},
    {"background_yscale", GetRecordField<&RoomBackground::yscale>, SetRecordField<&RoomBackground::yscale, Var_Single>},
    {"background_hspeed", GetRecordField<&RoomBackground::hspeed>, SetRecordField<&RoomBackground::hspeed, Var_Single>},
    {"background_vspeed", GetRecordField<&RoomBackground::vspeed>, SetRecordField<&RoomBackground::vspeed, Var_Single>},
    {"background_blend", VarGet_BackgroundBlend, VarSet_BackgroundBlend},
    {"background_alpha", GetRecordField<&RoomBackground::alpha>, SetRecordField<&RoomBackground::alpha, Var_Single>},
    {"view_enabled", GetRecordField<&RoomSettings::viewsEnabled>,
     SetRecordField<&RoomSettings::viewsEnabled, Var_TruthAtLeastOne>},
    {"view_current", VarGet_ViewCurrent, nullptr},
    {"view_visible", VarGet_ViewVisible, VarSet_ViewVisible},
    {"view_xview", GetRecordField<&RoomView::x>, SetRecordField<&RoomView::x, Var_Single, true>},
    {"view_yview", GetRecordField<&RoomView::y>, SetRecordField<&RoomView::y, Var_Single, true>},
    {"view_wview", GetRecordField<&RoomView::width>, SetRecordField<&RoomView::width, Var_Single, true>},
    {"view_hview", GetRecordField<&RoomView::height>, SetRecordField<&RoomView::height, Var_Single, true>},
    {"view_xport", VarGet_ViewXPort, VarSet_ViewXPort},
    {"view_yport", VarGet_ViewYPort, VarSet_ViewYPort},
    {"view_wport", VarGet_ViewWPort, VarSet_ViewWPort},
    {"view_hport", VarGet_ViewHPort, VarSet_ViewHPort},
    {"view_angle", GetRecordField<&RoomView::angle>, SetRecordField<&RoomView::angle, Var_Single, true>},
    {"view_hborder", GetRecordField<&RoomView::hborder>, SetRecordField<&RoomView::hborder, Var_Round>},
    {"view_vborder", GetRecordField<&RoomView::vborder>, SetRecordField<&RoomView::vborder, Var_Round>},
    {"view_hspeed", GetRecordField<&RoomView::hspeed>, SetRecordField<&RoomView::hspeed, Var_Round>},
    {"view_vspeed", GetRecordField<&RoomView::vspeed>, SetRecordField<&RoomView::vspeed, Var_Round>},
    {"view_object", GetRecordField<&RoomView::object>, SetRecordField<&RoomView::object, Var_Round>},
    {"view_surface_id", VarGet_ViewSurfaceId, VarSet_ViewSurfaceId},
    {"view_camera", VarGet_ViewCamera, VarSet_ViewCamera},
};

}  // namespace

// Call this first, then register room_speed, then call the function below. The split exists to
// keep that order, so merging the tables would move room_speed.
void RoomVariables_RegisterBeforeSpeed()
{
    BuiltinVariable_RegisterRows(kRoomVariables);
}

void RoomVariables_RegisterAfterSpeed()
{
    // The rows go in as listed, from room_persistent to view_camera, so their order in the table
    // is the order of registration.
    BuiltinVariable_RegisterRows(kRoomVariablesAfterSpeed);
}
