// The debug overlay: timing bars of the frame's work and the frame-rate
// line, drawn by the engine over the finished frame in screen pixels with
// the built-in debug font, and the frame-rate figures behind them; and,
// when the flags ask (DEBUG_OVERLAY_AUDIO, DEBUG_OVERLAY_SYNC_GROUP), the
// audio debug views (audio/AudioDebug.h) drawn with its primitives.
//
// Bars are recorded every frame whether or not the overlay is shown
// (DebugOverlayFlags bit DEBUG_OVERLAY_SHOWN switches the drawing): up to
// 1024 records a frame, each {start, end, colour, label}, nested through a
// stack of open bars; a frame begins with the "Total" bar open. Recording a
// bar costs two clock reads and no allocation.
//
// The renderer reaches the overlay through its services record (frame begin,
// frame draw, the frame-rate report); the frame step brackets its phases
// with bars directly.
//
// Main thread only.
#pragma once

#include <cstdint>

// Display start: the bar graph's time scale, the debug font's texture (made
// once), no frame begun.
void DebugOverlay_Init();
// Frees the font texture (display shutdown).
void DebugOverlay_Shutdown();
// A new frame: bars and per-frame counters cleared, "Total" opened.
void DebugOverlay_BeginFrame();
void DebugOverlay_BeginBar(uint32_t colour, const char* label);
void DebugOverlay_EndBar();
// Closes the frame's bars, updates the frame-rate figures and draws what the
// flags ask for.
void DebugOverlay_Draw();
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
// Frames drawn so far.
int32_t DebugOverlay_FrameCounter();
// The bars recorded in the current frame (tests).
int32_t DebugOverlay_BarCount();
