// The drawing state (see DrawState.h).
#include "render/DrawState.h"

#include "console/Console.h"
#include "render/GraphicsState.h"
#include "render/VertexBuilder.h"

namespace {

uint32_t s_colour = 0xFF000000u;
uint32_t s_defaultColour = 0;
float s_drawStateDepth = 0.0f;
bool s_cornerIds = false;

}  // namespace

void Draw_SetColour(uint32_t colour)
{
    // Only the low 24 bits are taken, so the current alpha survives: with s_colour at 0x80000000,
    // a colour of 0xFF0000FF gives 0x800000FF.
    s_colour = (colour & 0xFFFFFFu) | (s_colour & 0xFF000000u);
}

uint32_t Draw_GetColour()
{
    return s_colour;
}

void Draw_SetDefaultColour(uint32_t colour)
{
    s_defaultColour = colour & 0xFFFFFFu;
    Draw_SetColour(s_defaultColour);
}

void Draw_ResetColour()
{
    Draw_SetColour(s_defaultColour);
}

void Draw_SetAlpha(float alpha)
{
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0 and
    // never reaches the integer cast below.
    if (!(alpha > 0.0f))
        alpha = 0.0f;
    if (alpha > 1.0f)
        alpha = 1.0f;
    // The cast truncates: 0.5 gives 127.5, stored as 127, so Draw_GetAlpha then returns about
    // 0.498.
    const uint32_t byte = static_cast<uint32_t>(alpha * 255.0f);
    s_colour = (s_colour & 0xFFFFFFu) | byte << 24;
}

float Draw_GetAlpha()
{
    return static_cast<float>(s_colour >> 24) / 255.0f;
}

void Draw_StoreDepth(float depth)
{
    s_drawStateDepth = depth;
}

float Draw_GetDepth()
{
    return s_drawStateDepth;
}

void Draw_SetDepth(float depth)
{
    // The mode is tested only when a depth is set; a later Draw_Set3DMode leaves the stored depth
    // as it was.
    if (g_IsVersion2Runtime || Graphics_3DMode) {
        if (depth > 16000.0f)
            depth = 16000.0f;
        if (depth < -16000.0f)
            depth = -16000.0f;
        Draw_StoreDepth(depth);
    } else {
        Draw_StoreDepth(0.0f);
    }
}

void Draw_Set3DMode(bool on)
{
    if (on == Graphics_3DMode)
        return;
    // Vertices already batched must be drawn under the old mode, so the flush comes before the
    // state changes.
    VertexBuilder_Flush();
    Graphics_3DMode = on;
    Graphics_SetPerspective(on);
    Graphics_SetZTestEnable(on);
}

bool Draw_Get3DMode()
{
    return Graphics_3DMode;
}

void Draw_SetCornerIds(bool on)
{
    s_cornerIds = on;
}

bool Draw_GetCornerIds()
{
    return s_cornerIds;
}
