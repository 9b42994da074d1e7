// Cameras pointed at view rectangles (see RenderCamera.h).
#include "draw/RenderCamera.h"

#include <cmath>

#include "draw/CameraCache.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "room/Camera.h"
#include "vm/Pi.h"

// Sets cameras up for view rectangles and switches the camera manager's active camera around the
// drawing of a view. Render_SetDefaultCameraView passes the default camera through
// Render_SetCameraView, while Render_BeginCameraView and Render_EndCameraView bracket a view; the
// end call works on whichever camera is active by then.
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
        // Stored only once it is fully built, since a later hit copies it as it stands.
        CameraCache_Store(*camera);
        return;
    }
    // The angle is in degrees and turns the up vector: 0 gives (0, 1, 0) and 90 gives about (-1,
    // 0, 0).
    const float a = -angle * PI_RADIANS_PER_DEGREE;
    const float eye[3] = {x + width / 2.0f, y + height / 2.0f, -width};
    const float at[3] = {x + width / 2.0f, y + height / 2.0f, 0.0f};
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    camera->SetViewMat(Matrix_LookAt(eye, at, up));
    camera->SetProjMat(Matrix_Perspective(1.0f, -height / width, 1.0f, 32000.0f));
    camera->Apply();
    // The perspective path reports the visible region itself; the orthographic path makes no such
    // call here.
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

bool Render_BeginCameraView(int32_t id)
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

void Render_EndCameraView()
{
    if (CCamera* camera = g_CameraManager.GetActiveCamera())
        camera->RunEndScript();
    // Done even when no camera was active, so the state afterwards is the same either way.
    g_CameraManager.SetActiveCamera(-1);
}

void Render_FollowCameraTarget(int32_t id)
{
    if (CCamera* camera = g_CameraManager.FindCamera(id))
        camera->FollowTarget();
}
