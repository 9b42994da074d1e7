// The window operations behind the window, clipboard, title and priority
// built-ins: caption, colour, cursor, full screen, position and size, size
// limits, the mouse in window coordinates, and the clipboard's text.
//
// Size and full-screen changes do not act at once: they leave the new size
// or state with the display and set the display-reset countdown, and the
// main loop applies them a few frames later.
//
// Main thread only.
#pragma once

#include <cstdint>

// Keeps a copy of the text (null or empty: "") and shows it as the title.
void Window_SetCaption(const char* text, bool force);
// The kept text ("" before the first).
const char* Window_GetCaption();
void Window_SetColour(uint32_t colour);
// The colour without its alpha.
uint32_t Window_GetColour();
// Stores the kind; kinds from -22 to 0 also pick the cursor shown (when the
// game shows a cursor at all).
void Window_SetCursor(int kind);
int Window_GetCursor();
// The cursor table index of a kind, or -1 for a kind that picks none.
int Window_CursorIndex(int kind);
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
void Window_SetPosition(int x, int y);
// Nothing for a width or height below 1.
void Window_SetSize(int width, int height);
void Window_SetRectangle(int x, int y, int width, int height);
void Window_Center();
int Window_GetX();
int Window_GetY();
int Window_GetClientWidth();
int Window_GetClientHeight();
// The size the game asked for: the data file's window size until frame
// drawing makes the application surface, then that surface's size. Setting
// it changes nothing on screen: a size for the window goes through
// Window_SetSize, which a display reset applies.
void Window_SetRequestedSize(int32_t width, int32_t height);
int Window_GetRequestedWidth();
int Window_GetRequestedHeight();
// Resizing limits, 0 for none.
void Window_SetMinWidth(int width);
void Window_SetMinHeight(int height);
void Window_SetMaxWidth(int width);
void Window_SetMaxHeight(int height);
// Device 0 in window pixels.
int Window_GetMouseX();
int Window_GetMouseY();
// Moves the cursor, only while the window has the focus.
void Window_SetMousePosition(int x, int y);
// Per display output, 8 numbers: the part of the rectangle (x1, y1) ..
// (x2, y2) on that output (left, top, right, bottom; all 0 when they do not
// overlap), then the output's desktop rectangle (left, top, right, bottom).
// A new block from the memory manager (MemFree it), null with count 0 when
// there are no outputs.
double* Window_GetVisibleRects(double x1, double y1, double x2, double y2, int* count);
// The flag behind window_get_visible: the window exists and is shown.
bool Window_GetVisible();
// Back to the start of a pass: no caption kept, colour and limits cleared.
void WindowOps_Reset();
