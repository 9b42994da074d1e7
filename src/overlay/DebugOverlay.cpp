// The debug overlay (see DebugOverlay.h).
#include "overlay/DebugOverlay.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/Console.h"
#include "data/Header.h"
#include "data/Objects.h"
#include "data/Options.h"
#include "draw/TextDefaultFont.h"
#include "instance/VariableConversions.h"
#include "overlay/AudioDebugView.h"
#include "render/Colour.h"
#include "render/Display.h"
#include "render/EmbeddedTextureData.h"
#include "render/EmbeddedTextures.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "render/RenderTarget.h"
#include "render/VertexBuilder.h"
#include "vm/MainLoop.h"
#include "vm/RunnerState.h"
#include "vm/ScriptValue.h"
#include "vm/Variables.h"

namespace {

// Limits both the bars of a frame and the stack of open ones. Every open bar also occupies a place
// in bars, so depth cannot pass count and needs no check of its own.
constexpr int kMaxBars = 1024;
// Room for 2047 characters and the terminator; at six vertices each, one text reserves at most
// 12282 vertices.
constexpr int kTextBytes = 2048;
constexpr uint32_t kTotalColour = 0xFF000080u;

// Times are microseconds from Now(). The end stays 0 until the bar is closed, and the label is
// kept as a pointer without copying its text.
struct Bar {
    uint64_t start;
    uint64_t end;
    uint32_t colour;
    const char* label;
};

// All the overlay's state, in one instance. The open array is a stack of indices into bars, depth
// its height; begun tells whether the current frame already has its "Total" bar.
struct Overlay {
    Bar bars[kMaxBars];
    int count = 0;
    int open[kMaxBars];
    int depth = 0;
    bool begun = false;
    uint64_t frameStart = 0;
    // Microseconds across the full window width.
    float timeScale = 66666.664f;
    float realFps = 0.0f;
    // The two extremes start at the far ends of the range, so the first measured rate replaces
    // both. DebugOverlay_PrintFPSStats also reads these values as "nothing measured".
    int32_t minFps = INT32_MAX;
    int32_t maxFps = INT32_MIN;
    int32_t avgFps = 30;
    int32_t frames = 0;
    // The next expected step of the tap pattern being followed.
    int32_t tapStep = 0;
    // The renderer's counters at the frame's start: the frame shows what
    // it added.
    uint64_t bindsAtStart = 0;
    uint64_t drawsAtStart = 0;
    GPUTexture* font = nullptr;
    // What BeginDraw saved.
    int32_t saved[4] = {};
    // There is one place to save to, so DebugOverlay_BeginDraw must not be nested: a second call
    // would overwrite the game's values with the overlay's.
    Matrix view;
    Matrix projection;
};

Overlay s_overlay;

// The render states the overlay turns off while it draws: z test, culling,
// lighting and fog; alpha blending is on.
constexpr int kSavedStates[4] = {RS_ZTESTENABLE, RS_CULLMODE, RS_FOGENABLE, RS_LIGHTING};

// The bars read the system's monotonic clock itself, not the run-time
// clock: they measure where the frame's time went, and must cost the game's
// own clock nothing where that clock is stepped (whole-program tests pace
// frames by its reads).
uint64_t Now()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Lets a bar or DebugOverlay_Draw come without an explicit frame start. DebugOverlay_BeginFrame
// sets begun before it opens its own bar, which comes back through here; otherwise the two would
// call each other without end.
void EnsureFrame()
{
    if (!s_overlay.begun)
        DebugOverlay_BeginFrame();
}

// Without a target the size is 1 x 1, never 0, because DebugOverlay_BeginDraw divides by both
// sides.
void TargetSize(int* width, int* height)
{
    const GPUTexture* target = RenderTarget_Get(0);
    *width = target != nullptr ? target->width : 1;
    *height = target != nullptr ? target->height : 1;
}

// One glyph record {x, y, width, height} of characters 32..136, else null.
const uint8_t* GlyphOf(unsigned char c)
{
    if (c < TEXT_DEFAULT_TABLE_FIRST || c > TEXT_DEFAULT_TABLE_LAST)
        return nullptr;
    // Four bytes a record, counted from the table's first character: with 32 as the first, 'A'
    // (65) is at byte 132.
    return TextDefaultFont_Table() + 4 * (c - TEXT_DEFAULT_TABLE_FIRST);
}

// Reserves vertices for the longest case, six per character, fills only those of visible glyphs
// and hands the rest back. Returns how far the pen moved, which is also what spaces and tabs
// contribute to.
float DrawTextV(float x, float y, uint32_t colour, const char* format, va_list args)
{
    char text[kTextBytes];
    vsnprintf(text, sizeof text, format, args);
    const int length = static_cast<int>(strlen(text));
    // An empty text reserves nothing.
    if (length == 0)
        return 0.0f;
    auto* v = static_cast<Vertex24*>(
        VertexBuilder_AllocVertices(PR_TRIANGLELIST, s_overlay.font, VERTEX_FORMAT_TEXTURED, 6 * length));
    int used = 0;
    float pen = x;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            // Tab stops are multiples of 64 in overlay pixels, not counted from the text's start:
            // a pen at 100 goes to 128, and one already at 128 stays.
            pen = std::ceil(pen / 64.0f) * 64.0f;
            continue;
        }
        const uint8_t* g = GlyphOf(c);
        // A character without a glyph takes no room, as in DebugOverlay_TextWidth.
        if (g == nullptr)
            continue;
        if (c != ' ') {
            // Glyph records are in texels of a 256 x 128 texture; a glyph at x 64 starts at u
            // 0.25. The same width and height serve as its size on screen, one texel to a pixel.
            const float u0 = g[0] / 256.0f, v0 = g[1] / 128.0f;
            const float u1 = (g[0] + g[2]) / 256.0f, v1 = (g[1] + g[3]) / 128.0f;
            const float x1 = pen + g[2], y1 = y + g[3];
            Vertex24* q = v + used;
            q[0] = {u0, v0, colour, pen, y, 0.7f};
            q[1] = {u1, v0, colour, x1, y, 0.7f};
            q[2] = {u1, v1, colour, x1, y1, 0.7f};
            q[3] = q[2];
            q[4] = {u0, v1, colour, pen, y1, 0.7f};
            q[5] = q[0];
            used += 6;
        }
        // A space draws no quad but still moves the pen by its glyph's width.
        pen += g[2];
    }
    // Spaces, tabs and unknown characters left vertices unused, and unwritten ones must not be
    // drawn. For "A B" 18 were reserved and 12 filled, so 6 go back.
    VertexBuilder_ReturnVertices(6 * length - used);
    return pen - x;
}

// One quad of the colour, two triangles, at the depth.
void Quad(float x0, float y0, float x1, float y1, float z, uint32_t colour)
{
    auto* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, nullptr, VERTEX_FORMAT_COLOUR, 6));
    v[0] = {x0, y0, z, colour};
    v[1] = {x1, y0, z, colour};
    v[2] = {x1, y1, z, colour};
    v[3] = v[2];
    v[4] = {x0, y1, z, colour};
    v[5] = v[0];
}

// Needs every bar closed, which DebugOverlay_Draw sees to first. Bars lie in the order they were
// opened and the z test is off, so an inner bar is painted over the one enclosing it.
void DrawTimingBars()
{
    int width = 0, height = 0;
    Display_GetRequestedSize(&width, &height);
    if (width <= 0)
        TargetSize(&width, &height);
    const float w = static_cast<float>(width);
    const double scale = s_overlay.timeScale;
    for (int i = 0; i < s_overlay.count; ++i) {
        const Bar& bar = s_overlay.bars[i];
        // The subtraction is unsigned, which holds because the frame's start is read before its
        // first bar opens. On a width of 1280 a time of 16667 microseconds falls at x 320.
        const float x0 = static_cast<float>((bar.start - s_overlay.frameStart) / scale * w);
        const float x1 = static_cast<float>((bar.end - s_overlay.frameStart) / scale * w);
        Quad(x0, 10, x1, 20, 0.5f, bar.colour);
    }
    // Five marks divide the width into quarters of about 16.7 ms, one frame at 60 Hz; at 1280 they
    // stand at 0, 320, 640, 960 and 1280.
    const int q = width / 4;
    auto* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_LINELIST, nullptr, VERTEX_FORMAT_COLOUR, 10));
    for (int i = 0; i < 5; ++i) {
        const float x = static_cast<float>(i * q);
        v[2 * i] = {x, 8, 0.4f, COLOUR_OPAQUE_WHITE};
        v[2 * i + 1] = {x, 20, 0.4f, COLOUR_OPAQUE_WHITE};
    }
}

// A step of a tap pattern: a cell of the 10 x 10 grid over the window and
// how many cells off a tap may land.
struct TapStep {
    int column;
    int row;
    int tolerance;
};
// Corners and centre: the first opens the about box, the second (each
// corner tapped twice) the touch menu inside it.
constexpr TapStep kAboutPattern[] = {{0, 0, 1}, {5, 5, 2}, {9, 0, 1}, {5, 5, 2}, {9, 9, 1}, {5, 5, 2}, {0, 9, 1}};
constexpr TapStep kMenuPattern[] = {{0, 0, 1}, {0, 0, 1}, {9, 0, 1}, {9, 0, 1},
                                    {9, 9, 1}, {9, 9, 1}, {0, 9, 1}, {0, 9, 1}};

// Falls back to the target's size when either side is missing, so FollowPattern does not divide by
// zero.
void RequestedSize(int* width, int* height)
{
    Display_GetRequestedSize(width, height);
    if (*width <= 0 || *height <= 0)
        TargetSize(width, height);
}

// A tap advances the pattern when it lands on the expected cell and starts
// it again when it lands elsewhere in the window; outside the window it
// changes nothing. True when the pattern is complete.
template <size_t N>
bool FollowPattern(const TapStep (&pattern)[N], int mx, int my)
{
    int width = 0, height = 0;
    RequestedSize(&width, &height);
    // Scales the tap to tenths of the window: x 700 of 1280 gives 5.47, column 5.
    const auto column = static_cast<int32_t>(static_cast<float>(mx) / static_cast<float>(width) * 10.0f);
    const auto row = static_cast<int32_t>(static_cast<float>(my) / static_cast<float>(height) * 10.0f);
    // Negative positions need their own test, since the conversion truncates towards zero: x -5 of
    // 1280 would count as column 0.
    if (mx < 0 || my < 0 || column > 9 || row > 9)
        return false;
    const TapStep& step = pattern[s_overlay.tapStep];
    // The tolerance applies to each axis by itself: the centre step {5, 5, 2} accepts columns and
    // rows 3 to 7.
    if (std::abs(column - step.column) > step.tolerance || std::abs(row - step.row) > step.tolerance) {
        // The tap that missed is used up; it is not tried again as the pattern's first step.
        s_overlay.tapStep = 0;
        return false;
    }
    if (++s_overlay.tapStep < static_cast<int32_t>(N))
        return false;
    // Both patterns share this counter, so a completed one leaves it at 0 for the next to start
    // from.
    s_overlay.tapStep = 0;
    return true;
}

// Acts only on a release. With the about box closed, only its pattern is followed; with it open, a
// tap may close it, work the touch menu or advance the menu's pattern.
void FollowTaps(const DebugOverlayPointer& pointer)
{
    if (!pointer.released)
        return;
    const int mx = pointer.x, my = pointer.y;
    if ((DebugOverlayFlags & DEBUG_OVERLAY_ABOUT) == 0) {
        if (FollowPattern(kAboutPattern, mx, my))
            DebugOverlayFlags |= DEBUG_OVERLAY_ABOUT;
        // Returning here keeps the tap that opened the box from also counting as the first of the
        // menu pattern.
        return;
    }
    int width = 0, height = 0;
    RequestedSize(&width, &height);
    // The area of the "CLOSE" text that DrawAboutBox puts at width - 80, 80: on a width of 1280, x
    // 1201 to 1263. Both flags are cleared, so the tests below, which read them again, do nothing
    // more with this tap.
    if (mx > width - 80 && mx < width - 16 && my >= 81 && my <= 95)
        DebugOverlayFlags &= ~(DEBUG_OVERLAY_ABOUT | DEBUG_OVERLAY_TOUCH_MENU);
    if ((DebugOverlayFlags & DEBUG_OVERLAY_TOUCH_MENU) != 0) {
        // These areas match the "FPS" and "AUDIO" lines of DrawAboutBox at y 10 and 30; moving a
        // line there means moving its area here.
        if (mx >= 11 && mx <= 73 && my >= 11 && my <= 25)
            DebugOverlayFlags ^= DEBUG_OVERLAY_SHOWN;
        else if (mx > 10 && mx < 74 && my > 30 && my < 46)
            DebugOverlayFlags ^= DEBUG_OVERLAY_AUDIO;
    } else if ((DebugOverlayFlags & DEBUG_OVERLAY_ABOUT) != 0 && FollowPattern(kMenuPattern, mx, my)) {
        DebugOverlayFlags |= DEBUG_OVERLAY_TOUCH_MENU;
    }
}

void DrawAboutBox()
{
    int width = 0, height = 0;
    RequestedSize(&width, &height);
    const float w = static_cast<float>(width);
    // Alpha 0xC0 is 192 of 255, so about a quarter of the game shows through the black panel.
    DebugOverlay_DrawRect(0, 0, w, 100, 0xC0000000u);
    DebugOverlay_DrawTextCentred(40, w, COLOUR_OPAQUE_WHITE, "Nimbo Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
                                 Object_AnySpriteTopBit() ? '*' : ' ');
    if (Header.displayName != nullptr)
        DebugOverlay_DrawTextCentred(54, w, COLOUR_OPAQUE_WHITE, "Game : %s v%d.%d", Header.displayName,
                                     RunnerOptions.VersionMajor, RunnerOptions.VersionMinor);
    DebugOverlay_DrawText(w - 80, 80, COLOUR_OPAQUE_WHITE, "CLOSE");
    if ((DebugOverlayFlags & DEBUG_OVERLAY_TOUCH_MENU) != 0) {
        DebugOverlay_DrawText(10, 10, COLOUR_OPAQUE_WHITE, "FPS : %s",
                              (DebugOverlayFlags & DEBUG_OVERLAY_SHOWN) != 0 ? "ON" : "OFF");
        DebugOverlay_DrawText(10, 30, COLOUR_OPAQUE_WHITE, "AUDIO : %s",
                              (DebugOverlayFlags & DEBUG_OVERLAY_AUDIO) != 0 ? "ON" : "OFF");
    }
}

bool VarGet_FpsReal(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnNumber(out, s_overlay.realFps);
    return true;
}

// Between the input variables and the clock's.
const BuiltinVariableRow kFrameRateVariables[] = {
    {"fps_real", VarGet_FpsReal, nullptr},
};

}  // namespace

void DebugOverlay_RegisterVariables()
{
    BuiltinVariable_RegisterRows(kFrameRateVariables);
}

void DebugOverlay_Init()
{
    // All but the font's texture is the run's own: a game started again in
    // the same process counts its frame-rate figures (printed at shutdown)
    // and follows the tap patterns afresh (a click in the last game is no
    // first tap of this one).
    GPUTexture* font = s_overlay.font;
    // This assignment clears the font pointer too, hence the copy taken before it; the texture is
    // created only when there was none.
    s_overlay = Overlay();
    s_overlay.font = font != nullptr ? font : EmbeddedTextures_Create(EMBEDDED_TEXTURE_DEBUG_FONT);
}

// Clearing the pointer makes DebugOverlay_CanDraw false and lets a later DebugOverlay_Init create
// the font again.
void DebugOverlay_Shutdown()
{
    if (s_overlay.font != nullptr)
        GPUTexture_Free(s_overlay.font);
    s_overlay.font = nullptr;
    s_overlay.begun = false;
}

// The frame's start is read before "Total" is opened, and the count is reset first, so "Total" is
// always bar 0; DebugOverlay_Draw relies on that for the frame's time.
void DebugOverlay_BeginFrame()
{
    s_overlay.depth = 0;
    s_overlay.begun = true;
    s_overlay.frameStart = Now();
    s_overlay.count = 0;
    s_overlay.bindsAtStart = GPUTexture_BindCount();
    s_overlay.drawsAtStart = VertexBuilder_GetStats().draws;
    DebugOverlay_BeginBar(kTotalColour, "Total");
}

void DebugOverlay_BeginBar(uint32_t colour, const char* label)
{
    EnsureFrame();
    // A full frame drops the bar; its end then closes the enclosing one.
    if (s_overlay.count == kMaxBars)
        return;
    const int index = s_overlay.count++;
    s_overlay.open[s_overlay.depth++] = index;
    s_overlay.bars[index] = {Now(), 0, colour, label};
}

// Closes the bar opened last, so begins and ends must nest. An end with nothing open is ignored.
void DebugOverlay_EndBar()
{
    if (s_overlay.depth > 0)
        s_overlay.bars[s_overlay.open[--s_overlay.depth]].end = Now();
}

// Ends the frame: closes its bars, updates the rates, follows the taps, then draws the views that
// are switched on. The figures and taps are handled even when nothing is shown.
void DebugOverlay_Draw(const DebugOverlayPointer& pointer)
{
    EnsureFrame();
    const uint64_t now = Now();
    // Bars still open, normally "Total" among them, all get the same end time.
    while (s_overlay.depth > 0)
        s_overlay.bars[s_overlay.open[--s_overlay.depth]].end = now;
    const uint64_t frameTime = s_overlay.bars[0].end - s_overlay.bars[0].start;
    // A present time below zero counts as zero, as it would wrap to a huge value when made
    // unsigned.
    const uint64_t presentTime = static_cast<uint64_t>(Display_GetPresentTime() > 0 ? Display_GetPresentTime() : 0);
    // The first 101 frames are left out of the figures, and a total of zero is never divided by.
    // For example, 12000 microseconds of work and 8000 of presenting make a rate of 50.
    if (s_overlay.frames > 100 && frameTime + presentTime > 0) {
        const auto rate = static_cast<int32_t>(1000000.0 / static_cast<double>(frameTime + presentTime));
        s_overlay.minFps = rate < s_overlay.minFps ? rate : s_overlay.minFps;
        s_overlay.maxFps = rate > s_overlay.maxFps ? rate : s_overlay.maxFps;
        // A running average in which the newest frame weighs half, not a mean over the run: from
        // 30, two frames at 60 give 45 and then 52.
        s_overlay.avgFps = (rate + s_overlay.avgFps) / 2;
    }
    ++s_overlay.frames;
    FollowTaps(pointer);
    // Taken before the update, so the text shows the rate of the frame before this one.
    const float shownRate = s_overlay.realFps;
    // This rate leaves the present time out, so it can be far above the display's: 4000
    // microseconds give 250. A frame too short to measure keeps the last value.
    if (frameTime > 0)
        s_overlay.realFps = static_cast<float>(1000000.0 / static_cast<double>(frameTime));
    // Read after FollowTaps, so a tap that switches a view shows in this same frame.
    const int flags = DebugOverlayFlags;
    if ((flags & (DEBUG_OVERLAY_SHOWN | DEBUG_OVERLAY_ABOUT | DEBUG_OVERLAY_AUDIO | DEBUG_OVERLAY_SYNC_GROUP)) != 0 &&
        s_overlay.font != nullptr) {
        DebugOverlay_BeginDraw();
        if ((flags & DEBUG_OVERLAY_SHOWN) != 0) {
            // A game the debugger holds does no frame's work to show.
            if (!DebuggerPaused)
                DrawTimingBars();
            DebugOverlay_DrawTextOutlined(0, 0, 0xFF000000u, COLOUR_OPAQUE_WHITE, "%dfps\t\t(%d)(%d)",
                                          static_cast<int>(shownRate),
                                          static_cast<int>(GPUTexture_BindCount() - s_overlay.bindsAtStart),
                                          static_cast<int>(VertexBuilder_GetStats().draws - s_overlay.drawsAtStart));
        }
        if ((flags & DEBUG_OVERLAY_ABOUT) != 0)
            DrawAboutBox();
        if ((flags & DEBUG_OVERLAY_AUDIO) != 0)
            AudioDebugView_Draw(AudioDebugView_Sources());
        if ((flags & DEBUG_OVERLAY_SYNC_GROUP) != 0)
            AudioDebugView_Draw(AudioDebugView_SyncGroup());
        DebugOverlay_EndDraw();
    }
    // The next bar or draw call without a DebugOverlay_BeginFrame now starts a new frame.
    s_overlay.begun = false;
}

void DebugOverlay_PrintFPSStats()
{
    const char* const rule = "---------------------------------------------------------------\n";
    DebugConsole->Output("%s", rule);
    DebugConsole->Output("minFPS, maxFPS, avgFPS\n");
    // A run too short to be measured prints the average for all three, which is then its starting
    // value: "30, 30, 30".
    DebugConsole->Output("%d, %d, %d\n", s_overlay.minFps == INT32_MAX ? s_overlay.avgFps : s_overlay.minFps,
                         s_overlay.maxFps == INT32_MIN ? s_overlay.avgFps : s_overlay.maxFps, s_overlay.avgFps);
    DebugConsole->Output("%s", rule);
}

void DebugOverlay_BeginDraw()
{
    // What the game has queued must be drawn before the states and matrices change, or it would
    // come out under the overlay's.
    VertexBuilder_Flush();
    GPUState_Push();
    for (int i = 0; i < 4; ++i)
        s_overlay.saved[i] = GPUState_GetRenderState(kSavedStates[i]);
    s_overlay.view = Graphics_GetMatrix(MATRIX_VIEW);
    s_overlay.projection = Graphics_GetMatrix(MATRIX_PROJECTION);
    int width = 0, height = 0;
    TargetSize(&width, &height);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Identity());
    // Moves the origin from the centre to the top left corner, by -320 and -240 for a 640 x 480
    // target; the negative height in the projection makes y grow downwards. A shift of 16000 puts
    // the overlay's small depths well inside the range 1 to 32000.
    Graphics_SetMatrices(Matrix_Translation(static_cast<float>(-(width / 2)) - 1.0f / w,
                                            static_cast<float>(-(height / 2)) + 1.0f / h, 16000.0f),
                         Matrix_Ortho(w, -h, 1.0f, 32000.0f));
    for (int state : kSavedStates)
        GPUState_SetRenderState(state, 0);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
}

bool DebugOverlay_CanDraw()
{
    return s_overlay.font != nullptr;
}

void DebugOverlay_DrawSize(int* width, int* height)
{
    TargetSize(width, height);
}

// Pairs with DebugOverlay_BeginDraw. The flush comes first, so the overlay's queued vertices are
// drawn with its own states and matrices before the game's return.
void DebugOverlay_EndDraw()
{
    VertexBuilder_Flush();
    for (int i = 0; i < 4; ++i)
        GPUState_SetRenderState(kSavedStates[i], s_overlay.saved[i]);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
    Graphics_SetMatrices(s_overlay.view, s_overlay.projection);
    GPUState_Pop();
}

void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour)
{
    // The strip runs bottom left, top left, bottom right, top right, so its two triangles share
    // the diagonal and cover the rectangle.
    auto* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLESTRIP, nullptr, VERTEX_FORMAT_COLOUR, 4));
    v[0] = {x, y + height, 0, colour};
    v[1] = {x, y, 0, colour};
    v[2] = {x + width, y + height, 0, colour};
    v[3] = {x + width, y, 0, colour};
}

float DebugOverlay_DrawText(float x, float y, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const float advance = DrawTextV(x, y, colour, format, args);
    va_end(args);
    return advance;
}

float DebugOverlay_DrawTextCentred(float y, float width, uint32_t colour, const char* format, ...)
{
    char text[kTextBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Truncates to a whole pixel: in a width of 640, texts 100 and 101 pixels wide both start at
    // 270.
    const float x = static_cast<float>(static_cast<int>((width + 1 - DebugOverlay_TextWidth(text, kTextBytes)) / 2));
    return DebugOverlay_DrawText(x, y, colour, "%s", text);
}

float DebugOverlay_DrawTextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    char text[kTextBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Four copies, one pixel off along each diagonal, make the outline; the coloured text must
    // come last to lie over them.
    static constexpr float kAround[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& offset : kAround)
        DebugOverlay_DrawText(x + offset[0], y + offset[1], outline, "%s", text);
    // The 2 added covers the outline's pixel on either side.
    return DebugOverlay_DrawText(x, y, colour, "%s", text) + 2;
}

// Reads at most n characters and stops at the terminator. Tabs have no glyph and count nothing
// here, although DrawTextV moves the pen for them.
float DebugOverlay_TextWidth(const char* text, int n)
{
    float width = 0;
    for (int i = 0; i < n && text[i] != '\0'; ++i) {
        if (const uint8_t* g = GlyphOf(static_cast<unsigned char>(text[i])))
            width += g[2];
    }
    return width;
}

float DebugOverlay_RealFrameRate()
{
    return s_overlay.realFps;
}

// Counts calls of DebugOverlay_Draw since DebugOverlay_Init, whether or not anything was shown.
int32_t DebugOverlay_FrameCounter()
{
    return s_overlay.frames;
}

int32_t DebugOverlay_TapStep()
{
    return s_overlay.tapStep;
}

// Includes "Total", and keeps the finished frame's count until the next frame begins.
int32_t DebugOverlay_BarCount()
{
    return s_overlay.count;
}
