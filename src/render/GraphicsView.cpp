// The viewport, the back-buffer size, the projections, the visible region,
// the cull rectangle and the renderer's matrices (see GraphicsView.h).
#include "render/GraphicsView.h"

#include <cmath>

#include "host/HostGpuDevice.h"
#include "host/HostWindow.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/GraphicsState.h"
#include "render/Matrix.h"
#include "render/Shader.h"
#include "render/VertexBuilder.h"
#include "vm/Pi.h"

namespace {

// View records.
ViewRect s_viewport = {-1, -1, -1, -1};
// Zero until the first size arrives, so any other first size passes the equality test in
// Graphics_SetBackbufferSize.
int s_backbufferWidth = 0;
int s_backbufferHeight = 0;
ProjectionRegion s_projection = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
// Describes how the current projection was made; it is a note for readers and does not itself
// change a matrix.
ProjectionRecord s_projectionRecord = {true, 1.0f, 32000.0f};
IntRect s_visible = {};
IntRect s_cull = {};
// Starts true so that the first Graphics_UpdateCullRect computes a rectangle instead of leaving
// the empty one.
bool s_cullStale = true;

// Indexed by the MATRIX_ kinds. The last two are derived and must be written only by Recompose, or
// they would disagree with the first three.
Matrix s_matrices[5] = {Matrix_Identity(), Matrix_Identity(), Matrix_Identity(), Matrix_Identity(), Matrix_Identity()};

// World x view has to be computed first, because the full product is built from it. Callers flush
// the vertex batch before changing a matrix, since this function does not.
void Recompose()
{
    s_matrices[MATRIX_WORLD_VIEW] = Matrix_Multiply(s_matrices[MATRIX_WORLD], s_matrices[MATRIX_VIEW]);
    s_matrices[MATRIX_WVP] = Matrix_Multiply(s_matrices[MATRIX_WORLD_VIEW], s_matrices[MATRIX_PROJECTION]);
    Graphics_MarkCullRectDirty();
    D3DStateManager::MarkDirty(D3DDIRTY_MATRICES);
}

// Kept apart from s_viewport: a direct Graphics_SetD3DViewport changes only this one, while
// Graphics_SetViewport changes both.
ViewRect s_d3dViewport = {0, 0, 0, 0};

}  // namespace

void Graphics_SetViewport(int x, int y, int width, int height)
{
    if (GR_D3D_Device == nullptr)
        return;
    // Vertices already collected belong to the old viewport, so they are drawn before it changes.
    Graphics_FlushBatch();
    s_viewport = {x, y, width, height};
    Graphics_SetD3DViewport(x, y, width, height);
}

ViewRect Graphics_GetViewport()
{
    return s_viewport;
}

void Graphics_SetD3DViewport(int x, int y, int width, int height)
{
    if (GR_D3D_Device == nullptr)
        return;
    s_d3dViewport = {x, y, width, height};
    HostGpu_SetViewport(GR_D3D_Device, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                        static_cast<float>(height), 0.0f, 1.0f);
    // The scissor takes edges instead of a size: x 10 and width 100 give a right edge of 110.
    HostGpu_SetScissorRect(GR_D3D_Device, x, y, x + width, y + height);
}

ViewRect Graphics_GetD3DViewport()
{
    return s_d3dViewport;
}

void Graphics_GetBackbufferSize(int* width, int* height)
{
    *width = s_backbufferWidth;
    *height = s_backbufferHeight;
}

void Graphics_SetBackbufferSize(int width, int height)
{
    // The limits apply before the comparison below, so asking again for an oversized buffer that
    // was already cut to the desktop changes nothing.
    if (width > Display_GetDesktopWidth())
        width = Display_GetDesktopWidth();
    if (height > Display_GetDesktopHeight())
        height = Display_GetDesktopHeight();
    if (width == s_backbufferWidth && height == s_backbufferHeight)
        return;
    s_backbufferWidth = width;
    s_backbufferHeight = height;
    if (GR_D3D_Device != nullptr) {
        Graphics_FlushBatch();
        // A new size resets the viewport to the whole buffer, dropping any smaller one set
        // earlier.
        s_viewport = {0, 0, width, height};
        Graphics_SetD3DViewport(0, 0, width, height);
    }
    // Runs without a device too, so the projection and visible region follow the new size either
    // way.
    Graphics_SetDefaultProjection(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f);
}

void Graphics_AdjustWindow()
{
    int width = 0;
    int height = 0;
    Display_GetRequestedSize(&width, &height);
    // A negative width or height means there is no size to apply.
    if (Display_IsFullscreen() || width < 0 || height < 0)
        return;
    HostWindow_SetClientSize(Display_GetWindow(), width, height, false);
    Graphics_SetBackbufferSize(width, height);
}

void Graphics_SetDefaultProjection(float x, float y, float width, float height, float angle)
{
    s_projection = {x, y, width, height, angle};
    // Set before the matrices: Graphics_SetMatrices below marks the cull rectangle stale, so its
    // next update works from this region.
    Graphics_SetVisibleRegion(x, y, width, height, angle);
    const float cx = x + width / 2.0f;
    const float cy = y + height / 2.0f;
    // The up vector turns against the angle: 0 degrees gives (0, 1), and 90 degrees gives about
    // (-1, 0).
    const float r = -(angle * PI_RADIANS_PER_DEGREE);
    const float up[3] = {std::sin(r), std::cos(r), 0.0f};
    const float at[3] = {cx, cy, 0.0f};
    Matrix view;
    Matrix projection;
    if (Graphics_3DMode && Graphics_GetPerspective()) {
        // The eye stands width units in front of the plane z = 0, and the view is 1 by height /
        // width at distance 1. That plane therefore fills the target exactly: for 640 x 480, 0.75
        // x 640 gives back 480.
        const float eye[3] = {cx, cy, -width};
        view = Matrix_LookAt(eye, at, up);
        projection = Matrix_Perspective(1.0f, height / width, 1.0f, 32000.0f);
        s_projectionRecord = {false, 1.0f, 32000.0f};
    } else {
        // With the eye at -16000 and a depth range of 1 to 32000, depths from -15999 to 16000 are
        // visible.
        const float eye[3] = {cx, cy, -16000.0f};
        view = Matrix_LookAt(eye, at, up);
        // Outside 3D mode the negative height flips the vertical axis.
        projection = Matrix_Ortho(width, Graphics_3DMode ? height : -height, 1.0f, 32000.0f);
        s_projectionRecord = {true, 1.0f, 32000.0f};
    }
    Graphics_SetMatrices(view, projection);
}

ProjectionRegion Graphics_GetDefaultProjection()
{
    return s_projection;
}

ProjectionRecord Graphics_GetProjectionRecord()
{
    return s_projectionRecord;
}

void Graphics_SetProjectionRecord(bool orthographic, float zNear, float zFar)
{
    s_projectionRecord = {orthographic, zNear, zFar};
}

void Graphics_SetVisibleRegion(float x, float y, float width, float height, float angle)
{
    if (std::fabs(angle) < 0.001f) {
        // The margin of 0.999 rounds outwards before the cast cuts the fraction: x 10.5 with width
        // 100 gives 9 and 111, so partly covered pixels stay inside.
        s_visible = {static_cast<int32_t>(x - 0.999f), static_cast<int32_t>(y - 0.999f),
                     static_cast<int32_t>(x + width + 0.999f), static_cast<int32_t>(y + height + 0.999f)};
        return;
    }
    const float a = angle * PI_RADIANS_PER_DEGREE;
    const float c = std::fabs(std::cos(a));
    const float s = std::fabs(std::sin(a));
    // The upright box around the turned rectangle, kept on the same centre. A 200 x 100 region
    // turned by 90 degrees needs about 100 x 200, which from origin (0, 0) spans roughly 50 to 150
    // across and -50 to 150 down.
    const float w = c * width + s * height;
    const float h = s * width + c * height;
    s_visible = {static_cast<int32_t>(x + (width - w) / 2.0f), static_cast<int32_t>(y + (height - h) / 2.0f),
                 static_cast<int32_t>(x + (width + w) / 2.0f), static_cast<int32_t>(y + (height + h) / 2.0f)};
}

IntRect Graphics_GetVisibleRegion()
{
    return s_visible;
}

void Graphics_SetVisibleRect(const IntRect& rect)
{
    s_visible = rect;
}

void Graphics_MarkCullRectDirty()
{
    s_cullStale = true;
}

void Graphics_UpdateCullRect()
{
    if (!s_cullStale)
        return;
    Matrix inverse;
    // A world matrix without an inverse, such as one scaled to zero, falls back to identity, and
    // the cull rectangle then equals the visible region.
    if (!Matrix_Invert(Graphics_GetMatrix(MATRIX_WORLD), &inverse))
        inverse = Matrix_Identity();
    const float* m = inverse.m;
    // All four corners are needed because a rotated world can make any of them the outermost.
    const float corners[4][2] = {{static_cast<float>(s_visible.left), static_cast<float>(s_visible.top)},
                                 {static_cast<float>(s_visible.right), static_cast<float>(s_visible.top)},
                                 {static_cast<float>(s_visible.right), static_cast<float>(s_visible.bottom)},
                                 {static_cast<float>(s_visible.left), static_cast<float>(s_visible.bottom)}};
    // Starts inside out, with the largest minimum and the smallest maximum, so the first corner
    // replaces all four edges.
    IntRect box = {2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
    for (const auto& corner : corners) {
        // The corner is taken at z = 0, so the third matrix row drops out. With the world moved by
        // 10 along x, a region from 0 to 640 becomes -10 to 630.
        const int32_t x = static_cast<int32_t>(corner[0] * m[0] + corner[1] * m[4] + m[12]);
        const int32_t y = static_cast<int32_t>(corner[0] * m[1] + corner[1] * m[5] + m[13]);
        box.left = x < box.left ? x : box.left;
        box.top = y < box.top ? y : box.top;
        box.right = x > box.right ? x : box.right;
        box.bottom = y > box.bottom ? y : box.bottom;
    }
    s_cull = box;
    s_cullStale = false;
}

IntRect Graphics_GetCullRect()
{
    return s_cull;
}

void Graphics_SetMatrix(int kind, const Matrix& matrix)
{
    // The derived kinds are refused, since the next Recompose would overwrite them.
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD)
        return;
    VertexBuilder_Flush();
    s_matrices[kind] = matrix;
    Recompose();
    // Follows Recompose so that the shader gets the new products and not the old ones.
    Shader_WriteMatrices();
}

Matrix Graphics_GetMatrix(int kind)
{
    return kind >= 0 && kind < 5 ? s_matrices[kind] : Matrix_Identity();
}

void Graphics_SetMatrices(const Matrix& view, const Matrix& projection)
{
    // Setting both together costs one flush and avoids a moment when a new view is paired with an
    // old projection.
    VertexBuilder_Flush();
    s_matrices[MATRIX_VIEW] = view;
    s_matrices[MATRIX_PROJECTION] = projection;
    Recompose();
    Shader_WriteMatrices();
}
