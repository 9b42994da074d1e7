// The typed drawing entries of the compiled game (see GraphicsDirect.h).
#include "draw/GraphicsDirect.h"

#include <cmath>

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "draw/Text.h"
#include "instance/Instance.h"

namespace {

int32_t DirectFrame(CInstance* self, int32_t frame)
{
    if (frame >= 0 || self == nullptr)
        return frame;
    return static_cast<int32_t>(std::trunc(self->GetImageIndex()));
}

}  // namespace

void DrawSetFontDirect(int32_t font)
{
    Text_SetFont(font);
}

void DrawSetHAlignDirect(int32_t align)
{
    Text_SetHAlign(align);
}

void DrawSetVAlignDirect(int32_t align)
{
    Text_SetVAlign(align);
}

void DrawSpriteDirect(CInstance* self, int32_t sprite, int32_t frame, float x, float y)
{
    // The caller's guarantee is trusted only as far as it costs nothing: a
    // missing sprite draws nothing rather than crashing.
    if (CSprite* record = Sprite_Get(sprite))
        record->Draw(DirectFrame(self, frame), x, y);
}

void DrawSpriteExtDirect(CInstance* self, int32_t sprite, int32_t frame, float x, float y, float xScale, float yScale,
                         float angle, int32_t colour, float alpha)
{
    if (CSprite* record = Sprite_Get(sprite))
        record->DrawExt(static_cast<float>(DirectFrame(self, frame)), x, y, xScale, yScale, angle,
                        static_cast<uint32_t>(colour), alpha);
}
