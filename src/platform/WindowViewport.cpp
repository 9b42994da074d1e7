// The window viewports: the active views' ports and regions that window
// positions map through (see WindowMapping.h).
#include "platform/WindowMapping.h"

#include "draw/RenderFrame.h"

namespace {

// Keeps one viewport slot per view and a running count of the active ones, adjusted only when a
// slot's active flag changes, so setting or clearing a view twice counts once.
WindowViewport s_viewports[WINDOW_VIEWPORT_COUNT];
int s_activeCount = 0;

}  // namespace

void WindowViewport_Set(int view, const WindowViewport& values)
{
    if (view < 0 || view >= WINDOW_VIEWPORT_COUNT)
        return;
    if (!s_viewports[view].active)
        ++s_activeCount;
    s_viewports[view] = values;
    // Set after the copy, which may bring in a false flag that would put the count wrong.
    s_viewports[view].active = true;
}

void WindowViewport_Clear(int view)
{
    if (view < 0 || view >= WINDOW_VIEWPORT_COUNT)
        return;
    if (s_viewports[view].active)
        --s_activeCount;
    s_viewports[view].active = false;
}

void WindowViewport_InitAll()
{
    // Only the flags are cleared; the slots' other values stay.
    for (WindowViewport& port : s_viewports)
        port.active = false;
    s_activeCount = 0;
    g_AppSurfaceState.enabled = true;
    g_AppSurfaceState.drawEnabled = true;
}

const WindowViewport* WindowViewport_Get(int view)
{
    if (view < 0 || view >= WINDOW_VIEWPORT_COUNT)
        return nullptr;
    return &s_viewports[view];
}

int WindowViewport_ActiveCount()
{
    return s_activeCount;
}
