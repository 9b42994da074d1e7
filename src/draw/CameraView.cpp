// Cameras pointed at view rectangles, and their cache (see CameraView.h).
#include "draw/CameraView.h"

#include <cmath>

#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "room/Camera.h"
#include "vm/MainLoop.h"
#include "vm/VMOperators.h"

namespace {

// Aims a camera at a rectangle of the room and spares orthographic cameras the matrix build when
// the same rectangle comes round again. Render_SetCameraView asks the cache first, and on a miss
// builds, applies and stores the camera; perspective cameras bypass the cache. Slots are stamped
// from FrameCounter, which drives both hits and eviction. CameraView_Begin and CameraView_End
// bracket a view's drawing, with the view's camera active between them.
constexpr float kDegreesToRadians = 0.017453292f;

struct CameraCacheSlot {
    CCamera camera;
    int32_t stamp = -1; // -1: empty
};
CameraCacheSlot s_cache[CAMERA_CACHE_SLOTS];

// Compares in double so that the subtraction adds no float rounding of its own to the tolerance
// test.
bool Near(float a, float b)
{
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= Math_Epsilon;
}

} // namespace

const CCamera* CameraCache_Find(float x, float y, float width, float height, float angle)
{
    for (CameraCacheSlot& slot : s_cache) {
        if (slot.stamp < 0)
            continue;
        // The angle is compared as given, so 0 and 360 count as different views and take separate
        // slots.
        const CCamera& c = slot.camera;
        if (Near(c.GetViewHeight(), height) && Near(c.GetViewWidth(), width) && Near(c.GetViewX(), x) &&
            Near(c.GetViewY(), y) && Near(c.GetViewAngle(), angle)) {
            slot.stamp = FrameCounter;
            return &slot.camera;
        }
    }
    return nullptr;
}

void CameraCache_Store(const CCamera& camera)
{
    CameraCacheSlot* target = nullptr;
    for (CameraCacheSlot& slot : s_cache) {
        if (slot.stamp < 0) {
            target = &slot;
            break;
        }
        // The strict comparison keeps the earlier slot on a tie: stamps 7, 5, 5 pick the second
        // slot. The first slot always becomes a candidate, so target is never null after the loop.
        if (target == nullptr || slot.stamp < target->stamp)
            target = &slot;
    }
    target->stamp = FrameCounter;
    target->camera.CopyFrom(camera);
}

void CameraCache_Clear()
{
    for (CameraCacheSlot& slot : s_cache)
        slot.stamp = -1;
}

void Render_SetCameraView(float x, float y, float width, float height, float angle, CCamera* camera)
{
    if (camera == nullptr)
        return;
    if (camera->IsOrthographic()) {
        if (const CCamera* cached = CameraCache_Find(x, y, width, height, angle)) {
            camera->CopyFrom(*cached);
            camera->Apply();
            return;
        }
        camera->SetViewX(x);
        camera->SetViewY(y);
        camera->SetViewWidth(width);
        camera->SetViewHeight(height);
        camera->SetViewAngle(angle);
        camera->BuildOrthoFromView(x + width * 0.5f, y + height * 0.5f);
        camera->Apply();
        CameraCache_Store(*camera);
        return;
    }
    // The angle is negated before it tilts the up vector: 0 gives up (0, 1, 0) and 90 gives about
    // (-1, 0, 0).
    const float a = -angle * kDegreesToRadians;
    // A 640 by 480 rectangle at the origin puts the eye at (320, 240, -640), looking at (320, 240,
    // 0).
    const float eye[3] = {x + width / 2.0f, y + height / 2.0f, -width};
    const float at[3] = {x + width / 2.0f, y + height / 2.0f, 0.0f};
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    camera->SetViewMat(Matrix_LookAt(eye, at, up));
    camera->SetProjMat(Matrix_Perspective(1.0f, -height / width, 1.0f, 32000.0f));
    camera->Apply();
    Graphics_SetVisibleRegion(x, y, width, height, angle);
}

bool Render_SetDefaultCameraView(float x, float y, float width, float height, float angle)
{
    CCamera* camera = g_CameraManager.FindCamera(g_DefaultCameraId);
    if (camera == nullptr)
        return false;
    Render_SetCameraView(x, y, width, height, angle, camera);
    g_CameraManager.SetActiveCamera(g_DefaultCameraId);
    return true;
}

bool CameraView_Begin(int32_t id)
{
    CCamera* camera = g_CameraManager.SetActiveCamera(id);
    if (camera == nullptr)
        return false;
    camera->RunBeginScript();
    // The begin script may have freed the camera.
    camera = g_CameraManager.FindCamera(id);
    if (camera == nullptr)
        return false;
    camera->Apply();
    return true;
}

void CameraView_End()
{
    // The end script runs while its camera is still the active one, so the reset to -1 has to come
    // after it.
    if (CCamera* camera = g_CameraManager.GetActiveCamera())
        camera->RunEndScript();
    g_CameraManager.SetActiveCamera(-1);
}

void CameraView_FollowTarget(int32_t id)
{
    if (CCamera* camera = g_CameraManager.FindCamera(id))
        camera->FollowTarget();
}
