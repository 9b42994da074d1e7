// The colours of textured quads (see ColourPacking.h).
#include "render/ColourPacking.h"

#include "render/DrawState.h"

// Packs an alpha over a colour's low 24 bits and, while corner ids are on, writes a corner number
// into the lowest bits of red and blue of a quad's four colours.
uint32_t Colour_WithAlpha(uint32_t colour, float alpha)
{
    const float scaled = alpha * 255.0f;
    uint32_t a;
    if (!(scaled >= 0.0f))  // below 0 and NaN
        a = 0;
    else if (scaled >= 256.0f)
        a = 255;
    else
        a = static_cast<uint32_t>(scaled);
    return (colour & 0xFFFFFFu) | a << 24;
}

void Colour_QuadColours(uint32_t colour, float alpha, uint32_t out[4])
{
    const uint32_t b = Colour_WithAlpha(colour, alpha);
    if (!Draw_GetCornerIds()) {
        out[0] = out[1] = out[2] = out[3] = b;
        return;
    }
    // Both id bits are cleared first, so the additions cannot carry: top-right sets red's bit,
    // bottom-right blue's, bottom-left both and top-left neither.
    const uint32_t c = b & ~0x10001u;
    out[0] = c;
    out[1] = c + 1;
    out[2] = c + 0x10000u;
    out[3] = b | 0x10001u;
}
