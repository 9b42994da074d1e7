// Where the window stands on the screen and what size it may take: the
// client area's screen position, moving it, whether it is shown, and the
// limits a user's resizing keeps to. Main thread only.
#pragma once

struct HostWindow;

// The client area's top-left corner in screen coordinates.
void HostWindow_GetPosition(HostWindow* window, int* x, int* y);
// Moves the window so that its client area starts at (x, y).
void HostWindow_SetPosition(HostWindow* window, int x, int y);
// Centres the window on its display.
void HostWindow_Centre(HostWindow* window);
bool HostWindow_IsVisible(HostWindow* window);
// The displays: how many, and each one's desktop rectangle; 0 and false
// without a video system.
int HostDisplay_GetCount();
bool HostDisplay_GetBounds(int index, int* x, int* y, int* width, int* height);
// Client-size limits for resizing; 0 leaves that side unlimited.
void HostWindow_SetSizeLimits(HostWindow* window, int minWidth, int minHeight, int maxWidth, int maxHeight);
