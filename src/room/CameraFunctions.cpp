// The camera and view built-ins (see CameraFunctions.h).
#include "room/CameraFunctions.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <utility>

#include "instance/RoomVariables.h"
#include "room/Camera.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

namespace {

// Gives scripts access to cameras and room views through built-in functions. The camera functions
// that take an id first mostly begin in CameraArgument, which checks the argument count and finds
// the camera. Plain field access is driven by tables: a row in kSetters, kGetters or kViews names
// a function and its data, and a template instantiated with the row's index does the work. Changes
// to the rectangle or angle just set m_viewDirty, and functions that need the matrices rebuild
// them first. Camera_RegisterFunctions turns the tables into rows and registers them with the
// hand-written ones.
constexpr int kMatrixEntries = 16;

// The shared start of the camera built-ins that take a camera id first: the
// result -1, the argument count, the camera. Null when the built-in is done.
CCamera* CameraArgument(const char* name, int expected, int argCount, const ScriptValue* args, ScriptValue* result)
{
    // Set before the checks, so a wrong count or an unknown id leaves -1 as the result. Setters
    // keep this -1 on success too.
    Result_SetReal(result, -1.0);
    if (argCount != expected) {
        BuiltinApi_Complain(name, "wrong number of arguments");
        return nullptr;
    }
    // The count was checked first, so argument 0 exists. An unknown id gives null without a
    // message.
    return g_CameraManager.FindCamera(GetArgInt32(args, 0));
}

void F_CameraCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue*)
{
    Result_SetReal(result, -1.0);
    if (argCount != 0) {
        BuiltinApi_Complain("camera_create", "doesn't take any arguments");
        return;
    }
    // The camera keeps the speeds of 0 from Init, at which following does not move the view until
    // a script sets others.
    Result_SetReal(result, g_CameraManager.CreateCamera()->GetId());
}

// Needs the rectangle and takes up to six more values in order: angle, target, two speeds and two
// borders.
void F_CameraCreateView(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1.0);
    if (argCount < 4) {
        BuiltinApi_Complain("camera_create_view", "must have at least 4 arguments");
        return;
    }
    CCamera* camera = g_CameraManager.CreateCamera();
    Result_SetReal(result, camera->GetId());
    camera->m_viewX = GetArgFloat(args, 0);
    camera->m_viewY = GetArgFloat(args, 1);
    camera->m_viewWidth = GetArgFloat(args, 2);
    camera->m_viewHeight = GetArgFloat(args, 3);
    camera->m_angle = argCount > 4 ? GetArgFloat(args, 4) : 0.0f;
    camera->m_target = argCount > 5 ? GetArgInt32(args, 5) : -1;
    // The default of -1 means no limit, so a camera made without speeds follows its target at
    // once.
    camera->m_speedX = argCount > 6 ? GetArgFloat(args, 6) : -1.0f;
    camera->m_speedY = argCount > 7 ? GetArgFloat(args, 7) : -1.0f;
    camera->m_borderX = argCount > 8 ? GetArgFloat(args, 8) : 0.0f;
    camera->m_borderY = argCount > 9 ? GetArgFloat(args, 9) : 0.0f;
    // A new camera starts with an identity projection, which has no perspective term, so this
    // builds an orthographic one.
    camera->RebuildFromView();
}

void F_CameraDestroy(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Going through the manager also clears the active pointer and the fixed slots that held the
    // camera.
    if (CCamera* camera = CameraArgument("camera_destroy", 1, argCount, args, result))
        g_CameraManager.DestroyById(camera->GetId());
}

void F_CameraApply(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (CCamera* camera = CameraArgument("camera_apply", 1, argCount, args, result))
        camera->Apply();
}

void F_CameraGetActive(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    Result_SetReal(result, camera != nullptr ? camera->GetId() : -1);
}

void F_CameraGetDefault(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // Looks the id up instead of returning it, so a default camera that has since been destroyed
    // gives -1.
    const CCamera* camera = g_CameraManager.FindCamera(g_DefaultCameraId);
    Result_SetReal(result, camera != nullptr ? camera->GetId() : -1);
}

void F_CameraSetDefault(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t id = GetArgInt32(args, 0);
    // An unknown id leaves the default as it was. The manager's fixed slot 0 follows at the next
    // room start.
    if (g_CameraManager.FindCamera(id) != nullptr)
        g_DefaultCameraId = id;
}

// camera_set_view_mat and camera_set_proj_mat: 16 numbers from the first row
// of an array.
void SetMatrixFromArray(const char* name, bool view, ScriptValue* result, int argCount, ScriptValue* args)
{
    CCamera* camera = CameraArgument(name, 2, argCount, args, result);
    if (camera == nullptr)
        return;
    const ScriptValue& array = args[1];
    char text[160];
    // Only an array value has a record to read.
    if (array.Kind() != KIND_ARRAY || array.arr == nullptr) {
        snprintf(text, sizeof text, "%s() - array invalid (has it been created properly?)", name);
        ReportRuntimeError(text, false);
        return;
    }
    const ScriptArray* record = array.arr;
    // The row count is tested first, because an array without rows has no rows[0] to ask for its
    // length. Both shorter and longer rows are refused.
    if (record->rowCount < 1 || record->rows[0].length != kMatrixEntries) {
        snprintf(text, sizeof text, "%s() - must be 16 entries in array", name);
        ReportRuntimeError(text, false);
        return;
    }
    Matrix matrix;
    for (int i = 0; i < kMatrixEntries; ++i)
        matrix.m[i] = GetArgFloat(record->rows[0].values, i);
    // Carries out a pending rebuild now. Left for later, it would replace the matrix set below
    // with one made from the rectangle.
    if (camera->IsViewDirty())
        camera->RebuildFromView();
    // The rectangle fields keep their values, so a later camera_set_view_pos, for example, marks
    // the view dirty and the next rebuild drops this matrix.
    if (view)
        camera->SetViewMat(matrix);
    else
        camera->SetProjMat(matrix);
}

void F_CameraSetViewMat(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    SetMatrixFromArray("camera_set_view_mat", true, result, argCount, args);
}

void F_CameraSetProjMat(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    SetMatrixFromArray("camera_set_proj_mat", false, result, argCount, args);
}

// Hands the 16 elements over in storage order, the same order SetMatrixFromArray reads, so a
// matrix a script gets can be passed back unchanged.
void ReturnMatrix(ScriptValue* result, const Matrix& matrix)
{
    Result_SetNumberArray(result, matrix.m, kMatrixEntries);
}

void F_CameraGetViewMat(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CCamera* camera = CameraArgument("camera_get_view_mat", 1, argCount, args, result);
    if (camera == nullptr)
        return;
    // A setter may have changed the rectangle without rebuilding; the script must see matrices
    // that match it.
    if (camera->IsViewDirty())
        camera->RebuildFromView();
    ReturnMatrix(result, camera->GetViewMat());
}

void F_CameraGetProjMat(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    CCamera* camera = CameraArgument("camera_get_proj_mat", 1, argCount, args, result);
    if (camera == nullptr)
        return;
    // A changed view size alters the projection too, so this getter also has to rebuild first.
    if (camera->IsViewDirty())
        camera->RebuildFromView();
    ReturnMatrix(result, camera->GetProjMat());
}

// One field of a camera: a float or an integer.
struct CameraField {
    // In a field made by Float or Whole exactly one of the two pointers is set, and that one tells
    // which conversion to use.
    float CCamera::*real;
    int32_t CCamera::*whole;
};
constexpr CameraField Float(float CCamera::*field)
{
    return {field, nullptr};
}
constexpr CameraField Whole(int32_t CCamera::*field)
{
    return {nullptr, field};
}

// The field must have one pointer set: with both null the integer branch would write through a
// null member pointer. Callers test an optional second field before passing it.
void StoreField(CCamera* camera, const CameraField& field, const ScriptValue* args, int index)
{
    if (field.real != nullptr)
        camera->*field.real = GetArgFloat(args, index);
    else
        camera->*field.whole = GetArgInt32(args, index);
}

// The setters: one or two fields from arguments 1 and 2.
struct SetterEntry {
    const char* name;
    CameraField first;
    CameraField second;  // real and whole both null: none
    // Set for the values the matrices are built from: position, size and angle. Speeds, borders
    // and the target are read at the next FollowTarget, and scripts when they run.
    bool marksDirty;
};
// The position of a row is its template index, and the row count follows from the table, so a new
// setter needs just a new row here.
constexpr SetterEntry kSetters[] = {
    {"camera_set_update_script", Whole(&CCamera::m_updateScript), {}, false},
    {"camera_set_begin_script", Whole(&CCamera::m_beginScript), {}, false},
    {"camera_set_end_script", Whole(&CCamera::m_endScript), {}, false},
    {"camera_set_view_pos", Float(&CCamera::m_viewX), Float(&CCamera::m_viewY), true},
    {"camera_set_view_size", Float(&CCamera::m_viewWidth), Float(&CCamera::m_viewHeight), true},
    {"camera_set_view_speed", Float(&CCamera::m_speedX), Float(&CCamera::m_speedY), false},
    {"camera_set_view_border", Float(&CCamera::m_borderX), Float(&CCamera::m_borderY), false},
    {"camera_set_view_angle", Float(&CCamera::m_angle), {}, true},
    {"camera_set_view_target", Whole(&CCamera::m_target), {}, false},
};

// One instantiation serves one row. For row 3, camera_set_view_pos, a call has three arguments:
// the id, then the values for m_viewX and m_viewY, and the camera is marked dirty.
template <int N>
void F_CameraSet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const SetterEntry& entry = kSetters[N];
    const bool two = entry.second.real != nullptr || entry.second.whole != nullptr;
    CCamera* camera = CameraArgument(entry.name, two ? 3 : 2, argCount, args, result);
    if (camera == nullptr)
        return;
    StoreField(camera, entry.first, args, 1);
    if (two)
        StoreField(camera, entry.second, args, 2);
    // Marking instead of rebuilding lets a script change position, size and angle in turn for the
    // cost of one rebuild.
    if (entry.marksDirty)
        camera->m_viewDirty = true;
}

struct GetterEntry {
    const char* name;
    CameraField field;
};
// Both halves of a pair get their own row here, since a getter returns one number:
// camera_set_view_pos is matched by the _x and _y getters.
constexpr GetterEntry kGetters[] = {
    {"camera_get_update_script", Whole(&CCamera::m_updateScript)},
    {"camera_get_begin_script", Whole(&CCamera::m_beginScript)},
    {"camera_get_end_script", Whole(&CCamera::m_endScript)},
    {"camera_get_view_x", Float(&CCamera::m_viewX)},
    {"camera_get_view_y", Float(&CCamera::m_viewY)},
    {"camera_get_view_width", Float(&CCamera::m_viewWidth)},
    {"camera_get_view_height", Float(&CCamera::m_viewHeight)},
    {"camera_get_view_speed_x", Float(&CCamera::m_speedX)},
    {"camera_get_view_speed_y", Float(&CCamera::m_speedY)},
    {"camera_get_view_border_x", Float(&CCamera::m_borderX)},
    {"camera_get_view_border_y", Float(&CCamera::m_borderY)},
    {"camera_get_view_angle", Float(&CCamera::m_angle)},
    {"camera_get_view_target", Whole(&CCamera::m_target)},
};

// Returns the stored field without rebuilding, as the matrices come from these fields and not the
// other way round. The value is thus right even while the view is dirty.
template <int N>
void F_CameraGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const GetterEntry& entry = kGetters[N];
    CCamera* camera = CameraArgument(entry.name, 1, argCount, args, result);
    if (camera == nullptr)
        return;
    if (entry.field.real != nullptr)
        Result_SetReal(result, camera->*entry.field.real);
    else
        Result_SetReal(result, camera->*entry.field.whole);
}

// The view built-ins: argument 0 is the view, passed on as the variable's
// index (the variable takes view 0 for one outside 0 .. 7).
struct ViewEntry {
    const char* getterName;
    const char* setterName;
    VarGetter getter;
    VarSetter setter;
};
// Getter and setter of one view property share a row, so F_ViewGet and F_ViewSet with the same
// index work on the same variable.
constexpr ViewEntry kViews[] = {
    {"view_get_camera", "view_set_camera", VarGet_ViewCamera, VarSet_ViewCamera},
    {"view_get_visible", "view_set_visible", VarGet_ViewVisible, VarSet_ViewVisible},
    {"view_get_xport", "view_set_xport", VarGet_ViewXPort, VarSet_ViewXPort},
    {"view_get_yport", "view_set_yport", VarGet_ViewYPort, VarSet_ViewYPort},
    {"view_get_wport", "view_set_wport", VarGet_ViewWPort, VarSet_ViewWPort},
    {"view_get_hport", "view_set_hport", VarGet_ViewHPort, VarSet_ViewHPort},
    {"view_get_surface_id", "view_set_surface_id", VarGet_ViewSurfaceId, VarSet_ViewSurfaceId},
};

template <int N>
void F_ViewGet(ScriptValue* result, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    // Too few arguments end the call without a message and leave the result untouched.
    if (argCount < 1)
        return;
    kViews[N].getter(self, GetArgInt32(args, 0), result);
}

template <int N>
void F_ViewSet(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t view = GetArgInt32(args, 0);
    // The argument is converted and passed on in a new value, so the variable's setter receives a
    // number whatever kind the script gave.
    ScriptValue value;
    value.real = GetArgReal(args, 1);
    value.flags = 0;
    value.kind = KIND_NUMBER;
    kViews[N].setter(self, view, &value);
}

// The rows of the setters, getters and view built-ins, made from their
// tables in order.
template <int... N>
constexpr std::array<BuiltinRow, sizeof...(N)> SetterRows(std::integer_sequence<int, N...>)
{
    // The argument count repeats the test F_CameraSet makes: 3 when the row has a second field,
    // else 2. The two have to stay in step, or a call with the registered count would be refused.
    return {{{kSetters[N].name, F_CameraSet<N>,
              kSetters[N].second.real != nullptr || kSetters[N].second.whole != nullptr ? 3 : 2, 1}...}};
}

template <int... N>
constexpr std::array<BuiltinRow, sizeof...(N)> GetterRows(std::integer_sequence<int, N...>)
{
    return {{{kGetters[N].name, F_CameraGet<N>, 1, 1}...}};
}

template <int... N>
constexpr std::array<BuiltinRow, 2 * sizeof...(N)> ViewRows(std::integer_sequence<int, N...>)
{
    // The pack is expanded twice, so the getters come first and the setters after them: seven
    // entries give 14 rows, with the setters from row 7 on.
    return {{{kViews[N].getterName, F_ViewGet<N>, 1, 1}..., {kViews[N].setterName, F_ViewSet<N>, 2, 1}...}};
}

}  // namespace

// Builds the rows in static storage, so their addresses stay valid after the function returns, and
// registers the five groups in turn.
void Camera_RegisterFunctions()
{
    // clang-format off
    static const BuiltinRow kCameras[] = {
        {"camera_create", F_CameraCreate, 0, 1},
        {"camera_create_view", F_CameraCreateView, 4, 1},
        {"camera_destroy", F_CameraDestroy, 1, 1},
        {"camera_apply", F_CameraApply, 1, 1},
        {"camera_get_active", F_CameraGetActive, 0, 1},
        {"camera_get_default", F_CameraGetDefault, 0, 1},
        {"camera_set_default", F_CameraSetDefault, 1, 1},
        {"camera_set_view_mat", F_CameraSetViewMat, 2, 1},
        {"camera_set_proj_mat", F_CameraSetProjMat, 2, 1},
    };
    // clang-format on
    static constexpr auto kSetterRows = SetterRows(std::make_integer_sequence<int, std::size(kSetters)>());
    static const BuiltinRow kMatrixGetters[] = {
        {"camera_get_view_mat", F_CameraGetViewMat, 1, 1},
        {"camera_get_proj_mat", F_CameraGetProjMat, 1, 1},
    };
    // The index sequence takes its length from the table, so rows and templates cannot differ in
    // number.
    static constexpr auto kGetterRows = GetterRows(std::make_integer_sequence<int, std::size(kGetters)>());
    static constexpr auto kViewRows = ViewRows(std::make_integer_sequence<int, std::size(kViews)>());
    BuiltinFunction_RegisterRows(kCameras);
    BuiltinFunction_RegisterRows(kSetterRows);
    BuiltinFunction_RegisterRows(kMatrixGetters);
    BuiltinFunction_RegisterRows(kGetterRows);
    BuiltinFunction_RegisterRows(kViewRows);
}
