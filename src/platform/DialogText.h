// The text of the runtime's drawn dialogs (platform/DialogOverlay.h): UTF-8
// measured and drawn in overlay pixels with DejaVu Sans from the system's
// fonts (the file host/HostPaths.h names), its glyphs rendered through the
// FreeType fonts' glyph cache, so a caption, a prompt, a default or a typed
// text shows every character it holds that the font has. A character the
// font lacks shows as the font's U+25AF stand-in; texts are read as the
// runtime reads them, 16 bits to a character, so one beyond U+FFFF shows as
// U+FFFD. Without the font file the debug overlay's font stands in, and it
// has ASCII only.
//
// The text comes in sizes, steps from the largest down, so that a form can
// be laid out again smaller for a small window; what is measured and drawn
// is in the step last chosen (the largest until one is). Lines are
// DialogText_Line pixels apart; a line's glyphs are centred in its height.
// Each step's font is made on its first use, which must come while a
// display exists (the dialogs measure and draw only while they are drawn),
// and goes with DialogText_Shutdown, before the display does.
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int DIALOG_TEXT_STEPS = 3;
// The largest step's line.
constexpr float DIALOG_TEXT_LINE = 18.0f;

// Measures and draws in the step from now on (0 the largest; a step out of
// range is the nearest there is).
void DialogText_UseStep(int step);
// The line spacing of the step in use.
float DialogText_Line();

// The advance of the whole characters among the text's first n bytes.
float DialogText_Width(const char* text, int n);
// One line with its top-left corner at (x, y), in the colour (a renderer
// word, 0xAABBGGRR); between DebugOverlay_BeginDraw and DebugOverlay_EndDraw.
void DialogText_Draw(float x, float y, uint32_t colour, const char* text);
// Frees the font; the next use makes it again.
void DialogText_Shutdown();
