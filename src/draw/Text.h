// Text layout for the text built-ins: the current font and alignment, the
// line splitter (line breaks, and word wrapping to a maximum width), the
// placement of each line, and measuring with the same splitting. Each line
// is handed to the font's one-line drawing.
//
// Texts come in as UTF-8 and are decoded once per call into one UTF-16
// buffer that every line points into; the buffers are kept between calls,
// so laying out text allocates only when a longer text than before arrives.
//
// Invariants: a separation below 0 means the height of "M" in the drawing
// font; a maximum width below 0, or 10000000 itself, means no wrapping. The
// drawing font is the current font while it names a font, else the built-in
// default font. Main thread only.
#pragma once

#include <cstdint>

class CFontVT;

constexpr int32_t TEXT_NO_WRAP = 10000000;

// The lines of a text: views into one owned, zero-separated UTF-16 buffer.
struct TextLines {
    char16_t* buffer = nullptr;
    int32_t bufferCapacity = 0;
    char16_t** lines = nullptr;
    int32_t lineCapacity = 0;
    int32_t count = 0;

    void Free();
};

// Splits the text (UTF-8; in a version-1 game "#" is first turned into a
// line feed, in place) into lines for the font, wrapping at maxWidth.
void Text_SplitLines(CFontVT* font, char* text, int32_t maxWidth, TextLines* lines);

void Text_Draw(float x, float y, char* text, int32_t separation, int32_t maxWidth);
void Text_DrawColour(float x, float y, char* text, int32_t separation, int32_t maxWidth, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha);
void Text_DrawTransformed(float x, float y, char* text, int32_t separation, int32_t maxWidth, float xscale,
                          float yscale, float angle);
void Text_DrawTransformedColour(float x, float y, char* text, int32_t separation, int32_t maxWidth, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha);
int32_t Text_StringWidth(char* text, int32_t separation, int32_t maxWidth);
int32_t Text_StringHeight(char* text, int32_t separation, int32_t maxWidth);

void Text_SetFont(int32_t font);
int32_t Text_GetFont();
// 1 and 2 are kept; any other value becomes 0.
void Text_SetHAlign(int32_t align);
void Text_SetVAlign(int32_t align);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
// Font -1, left and top, black and opaque (game end and restart).
void Text_ResetState();
// Deletes the default font, then Text_ResetState.
void Text_Shutdown();
void Text_CreateDefaultFont();
// The font text is laid out with now.
CFontVT* Text_DrawingFont();
