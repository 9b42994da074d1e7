// The sprite and frame of the sprite-drawing built-ins (see DrawSprite.h).
#include "draw/DrawSprite.h"

#include <cmath>

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/Instance.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

// Resolves the sprite and frame arguments of the drawing built-ins. DrawSprite_GetSpriteAndFrame
// reads both script arguments and passes the frame through DrawSprite_FrameFor, so the
// negative-frame rule lives in one place.
int32_t DrawSprite_FrameFor(CInstance* self, int32_t frame)
{
    if (frame >= 0 || self == nullptr)
        return frame;
    // Floor, unlike a cast, rounds towards minus infinity: 2.7 gives 2, -0.5 gives -1.
    return static_cast<int32_t>(std::floor(self->GetImageIndex()));
}

CSprite* DrawSprite_GetSpriteAndFrame(CInstance* self, const ScriptValue* args, int32_t* frame)
{
    const int32_t index = GetArgInt32(args, 0);
    *frame = DrawSprite_FrameFor(self, GetArgInt32(args, 1));
    // The frame is already written here, even when null is returned.
    if (!Sprite_IsValid(index)) {
        ReportRuntimeError("Trying to draw non-existing sprite.", false);
        return nullptr;
    }
    return Sprite_Get(index);
}
