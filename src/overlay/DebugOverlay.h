// The debug overlay: timing bars of the frame's work and the frame-rate
// line, drawn by the engine over the finished frame in screen pixels with
// the built-in debug font, and the frame-rate figures behind them (fps_real
// reads the real rate: a frame's work without the pacing wait); the about
// box with the touch menu inside it, each opened by its own pattern of taps
// in a 10 x 10 grid over the window; and, when the flags ask
// (DEBUG_OVERLAY_AUDIO, DEBUG_OVERLAY_SYNC_GROUP), the audio debug views
// (overlay/AudioDebugView.h) drawn with its primitives.
//
// Bars are recorded every frame whether or not the overlay is shown
// (DebugOverlayFlags bit DEBUG_OVERLAY_SHOWN switches the drawing): up to
// 1024 records a frame, each {start, end, colour, label}, nested through a
// stack of open bars; a frame begins with the "Total" bar open. Recording a
// bar costs two clock reads and no allocation.
//
// The platform calls it by name: its frame (platform/Frame.h) begins and
// draws the overlay's, the frame step brackets its phases with bars and the
// runner prints the frame rates. Only the drawing layers' own bars (text
// drawing) come through the renderer's services record.
//
// Main thread only.
#pragma once

#include <cstdint>

// Display start: the overlay's state as new (the bar graph's time scale,
// the frame-rate figures, the tap patterns' progress, no frame begun) but
// for the debug font's texture, made once.
void DebugOverlay_Init();
// Frees the font texture (display shutdown).
void DebugOverlay_Shutdown();
// A new frame: bars and per-frame counters cleared, "Total" opened.
void DebugOverlay_BeginFrame();
void DebugOverlay_BeginBar(uint32_t colour, const char* label);
void DebugOverlay_EndBar();
// The pointer as the overlay reads it each frame: device 0's position in the
// room's (or view 0's port's) pixels and whether its left button was
// released in this frame.
struct DebugOverlayPointer {
    int x = 0;
    int y = 0;
    bool released = false;
};
// Closes the frame's bars, updates the frame-rate figures, follows the taps
// and draws what the flags ask for: the bars, then the frame-rate line over
// them, then the about box.
void DebugOverlay_Draw(const DebugOverlayPointer& pointer);
// Registers fps_real.
void DebugOverlay_RegisterVariables();
// Minimum, maximum and average frame rate on the debug console.
void DebugOverlay_PrintFPSStats();

// Drawing helpers, between DebugOverlay_BeginDraw and DebugOverlay_EndDraw,
// in overlay pixels (y down). Colours are 0xAARRGGBB-free renderer words
// (0xAABBGGRR).
void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();
void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour);
// The text's advance.
float DebugOverlay_DrawText(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
float DebugOverlay_DrawTextCentred(float y, float width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Outlined by one pixel; returns the text's width + 2.
float DebugOverlay_DrawTextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Whether the helpers can draw (the font exists), and the size in overlay
// pixels they draw in (the current target's).
bool DebugOverlay_CanDraw();
void DebugOverlay_DrawSize(int* width, int* height);
// The sum of the glyph widths of at most n characters.
float DebugOverlay_TextWidth(const char* text, int n);

// The real frame rate (1,000,000 / the last "Total" bar in microseconds).
float DebugOverlay_RealFrameRate();
// The step of the tap patterns reached (0: none).
int32_t DebugOverlay_TapStep();
// Frames drawn so far.
int32_t DebugOverlay_FrameCounter();
// The bars recorded in the current frame (tests).
int32_t DebugOverlay_BarCount();
