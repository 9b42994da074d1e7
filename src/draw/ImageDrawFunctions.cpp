// The sprite, background, surface and text drawing built-ins (see
// ImageDrawFunctions.h).
#include "draw/ImageDrawFunctions.h"

#include <cstdint>

#include "console/Console.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Header.h"
#include "data/Sprite.h"
#include "data/SpriteDraw.h"
#include "data/SpriteTable.h"
#include "draw/DrawSprite.h"
#include "draw/GraphicsHelpers.h"
#include "draw/Surface.h"
#include "draw/Text.h"
#include "instance/Instance.h"
#include "render/Colour.h"
#include "render/DrawState.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"
#include "vm/ValueText.h"

namespace {

// ---- Sprites

// The refusal of the part and general forms for sprites that are not
// bitmaps; true when the sprite may be drawn.
bool KindAllowed(const CSprite* sprite, const char* name)
{
    // The reason stays null for any kind other than the two tested, so a sprite kind added later
    // passes here until it gets a case of its own.
    const char* what = nullptr;
    if (sprite->kind == SPRITE_VECTOR)
        what = "not supported for vector sprites";
    else if (sprite->kind == SPRITE_SKELETON)
        what = "not supported for skeleton based sprites";
    if (what == nullptr)
        return true;
    // The longest text built from the callers below is for draw_sprite_part_ext on a skeleton
    // sprite: 20 characters of name, 2 of separator and 40 of reason, 62 plus the terminator. A
    // longer name or reason has to be measured against these 128 bytes.
    char text[128];
    FormatToBuffer(text, sizeof text, "%s: %s", name, what);
    ReportRuntimeError(text, false);
    return false;
}

// Draws self from its own fields as they stand at the moment of the call, so a script that changes
// its scale or blend first sees the change at once. The image index goes to the sprite directly,
// without DrawSprite_GetSpriteAndFrame, because there is no frame argument to interpret.
void F_DrawSelf(ScriptValue*, CInstance* self, CInstance*, int, ScriptValue*)
{
    // The fields below are read through self, so a call without an instance ends here, with no
    // report.
    if (self == nullptr)
        return;
    CSprite* sprite = Sprite_Get(self->m_spriteIndex);
    if (sprite == nullptr) {
        ReportRuntimeError("Trying to draw non-existing sprite.", false);
        return;
    }
    // Self is the drawn instance for the call, so that a skeleton sprite
    // shows self's own skeleton from any event; a Draw event's own drawn
    // instance comes back afterwards.
    CInstance* drawn = DrawnInstance;
    // The swap comes after both early returns, so those leave DrawnInstance as it was. A return
    // added between here and the restoring line would leave self behind as the drawn instance for
    // whatever draws next.
    DrawnInstance = self;
    sprite->DrawExt(self->m_imageIndex, self->m_x, self->m_y, self->m_imageXScale, self->m_imageYScale,
                    self->m_imageAngle, self->m_imageBlend, self->m_imageAlpha);
    DrawnInstance = drawn;
}
// Position is args[2] and args[3], after the sprite and the frame. The count test has to come
// first in this and the following built-ins, since the arguments are read by fixed index and
// nothing later looks at argCount.
void F_DrawSprite(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // The frame has no starting value. It is filled by the lookup and may be read only when a
    // sprite came back, which is why the drawing call sits inside the test.
    int32_t frame;
    if (CSprite* sprite = DrawSprite_GetSpriteAndFrame(self, args, &frame))
        sprite->Draw(frame, GetArgFloat(args, 2), GetArgFloat(args, 3));
}
// Passes position, scale, angle, colour and alpha in the same order as draw_self does, but from
// args[2] to args[8] instead of from instance fields.
void F_DrawSpriteExt(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 9)
        return;
    int32_t frame;
    // DrawExt takes its frame as a float, unlike Draw, so the whole frame number found by the
    // lookup is converted: frame 3 goes in as 3.0.
    if (CSprite* sprite = DrawSprite_GetSpriteAndFrame(self, args, &frame))
        sprite->DrawExt(static_cast<float>(frame), GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                        GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgWord(args, 7), GetArgFloat(args, 8));
}
// The longest sprite form: the part's rectangle is args[2] to args[5], the position args[6] and
// args[7], the scale args[8] and args[9], the angle args[10], one colour for each corner args[11]
// to args[14], and the alpha args[15].
void F_DrawSpriteGeneral(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 16)
        return;
    int32_t frame;
    CSprite* sprite = DrawSprite_GetSpriteAndFrame(self, args, &frame);
    // The order of the two tests matters: KindAllowed reads the sprite's kind and must not be
    // reached with a null sprite.
    if (sprite == nullptr || !KindAllowed(sprite, "draw_sprite_general"))
        return;
    sprite->DrawGeneral(frame, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4), GetArgFloat(args, 5),
                        GetArgFloat(args, 6), GetArgFloat(args, 7), GetArgFloat(args, 8), GetArgFloat(args, 9),
                        GetArgFloat(args, 10), GetArgWord(args, 11), GetArgWord(args, 12), GetArgWord(args, 13),
                        GetArgWord(args, 14), GetArgFloat(args, 15));
}
// The part's rectangle comes first (args[2] to args[5]) and the place to draw it second (args[6]
// and args[7]). It ends in the same DrawPart as the ext form, which differs only in where scale,
// colour and alpha come from.
void F_DrawSpritePart(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    int32_t frame;
    CSprite* sprite = DrawSprite_GetSpriteAndFrame(self, args, &frame);
    if (sprite == nullptr || !KindAllowed(sprite, "draw_sprite_part"))
        return;
    // The draw alpha is read during the call, so a script's change of it shows in the next part
    // drawn.
    sprite->DrawPart(frame, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4), GetArgFloat(args, 5),
                     GetArgFloat(args, 6), GetArgFloat(args, 7), 1.0f, 1.0f, COLOUR_WHITE, Draw_GetAlpha());
}
// Here args[8] to args[11] stand where draw_sprite_part passes fixed scale, white and the draw
// alpha. The alpha given replaces the draw alpha; the two are not multiplied here.
void F_DrawSpritePartExt(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 12)
        return;
    int32_t frame;
    CSprite* sprite = DrawSprite_GetSpriteAndFrame(self, args, &frame);
    if (sprite == nullptr || !KindAllowed(sprite, "draw_sprite_part_ext"))
        return;
    sprite->DrawPart(frame, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4), GetArgFloat(args, 5),
                     GetArgFloat(args, 6), GetArgFloat(args, 7), GetArgFloat(args, 8), GetArgFloat(args, 9),
                     GetArgWord(args, 10), GetArgFloat(args, 11));
}
// The frame goes through as given: no image-index default here.
void F_DrawSpritePos(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // All 11 arguments are needed: sprite, frame, four corner points as x and y pairs, and the
    // alpha in args[10].
    if (argCount < 11)
        return;
    // This form looks the sprite up itself because it does without the shared frame rule, so it
    // also has to make its own report for an index that names no sprite.
    CSprite* sprite = Sprite_Get(GetArgInt32(args, 0));
    if (sprite == nullptr) {
        ReportRuntimeError("Trying to draw non-existing sprite.", false);
        return;
    }
    // The kind test follows the null test because it reads through the sprite pointer.
    if (!KindAllowed(sprite, "draw_sprite_pos"))
        return;
    // The corners are args[2] to args[9], handed on in the script's order without any sorting or
    // check of their shape.
    sprite->DrawPos(GetArgInt32(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                    GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7), GetArgFloat(args, 8),
                    GetArgFloat(args, 9), 0xFFFFFFFFu, GetArgFloat(args, 10));
}
// The last two numbers, args[4] and args[5], are the size to fill in place of a scale, so the
// drawn size does not follow from the sprite's own size. Vector and skeleton sprites are not
// refused here, since KindAllowed is asked only by the part, general and pos forms.
void F_DrawSpriteStretched(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    int32_t frame;
    if (CSprite* sprite = DrawSprite_GetSpriteAndFrame(self, args, &frame))
        sprite->DrawStretched(frame, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                              GetArgFloat(args, 5), COLOUR_WHITE, Draw_GetAlpha());
}
// The same DrawStretched call as the short form, with args[6] as the colour and args[7] as the
// alpha.
void F_DrawSpriteStretchedExt(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    int32_t frame;
    if (CSprite* sprite = DrawSprite_GetSpriteAndFrame(self, args, &frame))
        sprite->DrawStretched(frame, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                              GetArgFloat(args, 5), GetArgWord(args, 6), GetArgFloat(args, 7));
}
// Repeats the sprite over the room, with args[2] and args[3] as the position the pattern is laid
// out from.
void F_DrawSpriteTiled(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    int32_t frame;
    // The area starts at 0, 0 and takes the room's size, so a room of 640 by 480 gives 0, 0, 640,
    // 480. The size is asked for at each call and follows a change of room; without a room it is 0
    // by 0.
    if (CSprite* sprite = DrawSprite_GetSpriteAndFrame(self, args, &frame))
        sprite->DrawTiled(frame, GetArgFloat(args, 2), GetArgFloat(args, 3), 1.0f, 1.0f, true, true, 0.0f, 0.0f,
                          GraphicsHelpers_RoomWidth(), GraphicsHelpers_RoomHeight(), COLOUR_WHITE, Draw_GetAlpha());
}
// The scale sits in args[4] and args[5], ahead of the colour in args[6] and the alpha in args[7].
// The area covered is the same as in the short form, whatever the scale.
void F_DrawSpriteTiledExt(ScriptValue*, CInstance* self, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    int32_t frame;
    if (CSprite* sprite = DrawSprite_GetSpriteAndFrame(self, args, &frame))
        sprite->DrawTiled(frame, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4), GetArgFloat(args, 5),
                          true, true, 0.0f, 0.0f, GraphicsHelpers_RoomWidth(), GraphicsHelpers_RoomHeight(),
                          GetArgWord(args, 6), GetArgFloat(args, 7));
}

// ---- Backgrounds

// What a background built-in draws: frame 0 of a sprite in a version-2
// game, a background otherwise. Exactly one is set when found.
struct BackgroundImage {
    // Both pointers start null, and GetBackgroundImage depends on it: it writes one of them and
    // then tests both, so each call needs a fresh object. Neither pointer is released here; the
    // struct only carries the result of a lookup.
    CSprite* sprite = nullptr;
    CBackground* background = nullptr;
};

// Turns args[0] into something to draw and reports when there is nothing. The callers test for the
// sprite and otherwise use the background without a null test, which holds only because they leave
// at once on false.
bool GetBackgroundImage(const ScriptValue* args, BackgroundImage* image)
{
    // The same number indexes a different table in each kind of game, so it has no meaning without
    // the version test that follows.
    const int32_t index = GetArgInt32(args, 0);
    if (g_IsVersion2Runtime)
        image->sprite = Sprite_Get(index);
    else
        image->background = Background_Get(index);
    // Only one table was asked, so one pointer is null in any case; both being null means that the
    // lookup failed.
    if (image->sprite == nullptr && image->background == nullptr) {
        ReportRuntimeError("Trying to draw non-existing background.", false);
        return false;
    }
    return true;
}

// Backgrounds take no frame argument, so each index is one lower than in the matching sprite form:
// the position is args[1] and args[2] here, args[2] and args[3] in draw_sprite.
void F_DrawBackground(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    BackgroundImage image;
    if (!GetBackgroundImage(args, &image))
        return;
    if (image.sprite != nullptr)
        image.sprite->Draw(0, GetArgFloat(args, 1), GetArgFloat(args, 2));
    else
        image.background->Draw(GetArgFloat(args, 1), GetArgFloat(args, 2));
}
// Eight arguments against the nine of draw_sprite_ext, the frame being the one left out. The alpha
// is therefore args[7] here and args[8] there.
void F_DrawBackgroundExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    BackgroundImage image;
    if (!GetBackgroundImage(args, &image))
        return;
    // The sprite's frame is written as a float because DrawExt takes it so; Draw, DrawPart and the
    // other sprite calls in this group get a whole 0.
    if (image.sprite != nullptr)
        image.sprite->DrawExt(0.0f, GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                              GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgWord(args, 6), GetArgFloat(args, 7));
    else
        image.background->DrawExt(GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                                  GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgWord(args, 6),
                                  GetArgFloat(args, 7));
}
// The two branches must pass the same indices, args[1] to args[14], in the same order; they differ
// only in the leading frame that the sprite call takes. A change to one branch has to be made in
// the other.
void F_DrawBackgroundGeneral(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 15)
        return;
    BackgroundImage image;
    if (!GetBackgroundImage(args, &image))
        return;
    if (image.sprite != nullptr)
        image.sprite->DrawGeneral(0, GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                                  GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6),
                                  GetArgFloat(args, 7), GetArgFloat(args, 8), GetArgFloat(args, 9),
                                  GetArgWord(args, 10), GetArgWord(args, 11), GetArgWord(args, 12),
                                  GetArgWord(args, 13), GetArgFloat(args, 14));
    else
        image.background->DrawGeneral(GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                                      GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6),
                                      GetArgFloat(args, 7), GetArgFloat(args, 8), GetArgFloat(args, 9),
                                      GetArgWord(args, 10), GetArgWord(args, 11), GetArgWord(args, 12),
                                      GetArgWord(args, 13), GetArgFloat(args, 14));
}
// The common body of both part built-ins. It has no count test of its own and reads up to args[6],
// so a caller must have made sure of at least 7 arguments.
void DrawBackgroundPart(const ScriptValue* args, float xScale, float yScale, uint32_t colour, float alpha)
{
    BackgroundImage image;
    if (!GetBackgroundImage(args, &image))
        return;
    if (image.sprite != nullptr)
        image.sprite->DrawPart(0, GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                               GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6), xScale, yScale, colour,
                               alpha);
    else
        image.background->DrawPart(GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                                   GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6), xScale, yScale,
                                   colour, alpha);
}
// Supplies the fixed scale and white, and the draw alpha as it is now, and leaves the lookup and
// its report to DrawBackgroundPart.
void F_DrawBackgroundPart(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    DrawBackgroundPart(args, 1.0f, 1.0f, COLOUR_WHITE, Draw_GetAlpha());
}
// The count test must stay ahead of the call, since args[7] to args[10] are read here, before
// DrawBackgroundPart starts and before the background is known to exist.
void F_DrawBackgroundPartExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 11)
        return;
    DrawBackgroundPart(args, GetArgFloat(args, 7), GetArgFloat(args, 8), GetArgWord(args, 9), GetArgFloat(args, 10));
}
// The common body of both stretched built-ins. It reads position and size from args[1] to args[4],
// so its callers must have tested for at least 5 arguments.
void DrawBackgroundStretched(const ScriptValue* args, uint32_t colour, float alpha)
{
    BackgroundImage image;
    if (!GetBackgroundImage(args, &image))
        return;
    if (image.sprite != nullptr)
        image.sprite->DrawStretched(0, GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                                    GetArgFloat(args, 4), colour, alpha);
    else
        image.background->DrawStretched(GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                                        GetArgFloat(args, 4), colour, alpha);
}
void F_DrawBackgroundStretched(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    DrawBackgroundStretched(args, COLOUR_WHITE, Draw_GetAlpha());
}
// With no scale arguments in the stretched forms, the colour follows the size directly: args[5],
// then the alpha in args[6].
void F_DrawBackgroundStretchedExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    DrawBackgroundStretched(args, GetArgWord(args, 5), GetArgFloat(args, 6));
}
// The common body of both tiled built-ins, reading only args[0] to args[2] itself. Scale, colour
// and alpha come as parameters because the short form has no arguments for them.
void DrawBackgroundTiled(const ScriptValue* args, float xScale, float yScale, uint32_t colour, float alpha)
{
    BackgroundImage image;
    if (!GetBackgroundImage(args, &image))
        return;
    // Both branches cover the same area, from 0, 0 to the current room's size, so a script tiles
    // alike in either kind of game.
    if (image.sprite != nullptr)
        image.sprite->DrawTiled(0, GetArgFloat(args, 1), GetArgFloat(args, 2), xScale, yScale, true, true, 0.0f, 0.0f,
                                GraphicsHelpers_RoomWidth(), GraphicsHelpers_RoomHeight(), colour, alpha);
    else
        image.background->DrawTiled(GetArgFloat(args, 1), GetArgFloat(args, 2), xScale, yScale, true, true, 0.0f, 0.0f,
                                    GraphicsHelpers_RoomWidth(), GraphicsHelpers_RoomHeight(), colour, alpha);
}
void F_DrawBackgroundTiled(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    DrawBackgroundTiled(args, 1.0f, 1.0f, COLOUR_WHITE, Draw_GetAlpha());
}
// The scale is args[3] and args[4], straight after the position, then the colour in args[5] and
// the alpha in args[6].
void F_DrawBackgroundTiledExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    DrawBackgroundTiled(args, GetArgFloat(args, 3), GetArgFloat(args, 4), GetArgWord(args, 5), GetArgFloat(args, 6));
}

// ---- Surfaces

// The surface of args[0] when it exists; otherwise the report and -1.
int32_t ExistingSurface(const ScriptValue* args)
{
    // The id is tested before it is handed on, so the callers reach the drawing call only with a
    // surface that existed at this moment.
    const int32_t id = GetArgInt32(args, 0);
    if (Surface_Exists(id))
        return id;
    ReportRuntimeError("Trying to use non-existing surface.", false);
    return -1;
}

// Surfaces use the argument layout of the background forms, with the id in args[0] and the
// position from args[1].
void F_DrawSurface(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const int32_t id = ExistingSurface(args);
    // The test admits 0, since only a negative id marks the failure already reported by
    // ExistingSurface.
    if (id >= 0)
        Surface_Draw(id, GetArgFloat(args, 1), GetArgFloat(args, 2));
}
void F_DrawSurfaceExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    const int32_t id = ExistingSurface(args);
    if (id >= 0)
        Surface_DrawExt(id, GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                        GetArgFloat(args, 5), GetArgWord(args, 6), GetArgFloat(args, 7));
}
// The layout is that of draw_background_general: rectangle, position, scale, angle, four corner
// colours and, in args[14], the alpha.
void F_DrawSurfaceGeneral(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 15)
        return;
    const int32_t id = ExistingSurface(args);
    if (id >= 0)
        Surface_DrawGeneral(id, GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                            GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7), GetArgFloat(args, 8),
                            GetArgFloat(args, 9), GetArgWord(args, 10), GetArgWord(args, 11), GetArgWord(args, 12),
                            GetArgWord(args, 13), GetArgFloat(args, 14));
}
// The part forms leave the existence test and its report to the back end.
void F_DrawSurfacePart(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    Surface_DrawPart(GetArgInt32(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                     GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6), 1.0f, 1.0f, COLOUR_WHITE,
                     Draw_GetAlpha());
}
// Scale, colour and alpha are args[7] to args[10]. As in the short form, the id goes on untested
// and no report is made here.
void F_DrawSurfacePartExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 11)
        return;
    Surface_DrawPart(GetArgInt32(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                     GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7),
                     GetArgFloat(args, 8), GetArgWord(args, 9), GetArgFloat(args, 10));
}
// Unlike the part forms, the stretched forms do go through ExistingSurface, so a missing surface
// is reported here and nothing is passed on.
void F_DrawSurfaceStretched(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    const int32_t id = ExistingSurface(args);
    if (id >= 0)
        Surface_DrawStretched(id, GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                              GetArgFloat(args, 4), COLOUR_WHITE, Draw_GetAlpha());
}
void F_DrawSurfaceStretchedExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    const int32_t id = ExistingSurface(args);
    if (id >= 0)
        Surface_DrawStretched(id, GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                              GetArgFloat(args, 4), GetArgWord(args, 5), GetArgFloat(args, 6));
}
// The surface is repeated over the room, not over the view or the current target, using the same
// area as the sprite and background tiled forms.
void F_DrawSurfaceTiled(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const int32_t id = ExistingSurface(args);
    if (id >= 0)
        Surface_DrawTiled(id, GetArgFloat(args, 1), GetArgFloat(args, 2), 1.0f, 1.0f, true, true, 0.0f, 0.0f,
                          GraphicsHelpers_RoomWidth(), GraphicsHelpers_RoomHeight(), COLOUR_WHITE, Draw_GetAlpha());
}
void F_DrawSurfaceTiledExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    const int32_t id = ExistingSurface(args);
    if (id >= 0)
        Surface_DrawTiled(id, GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                          true, true, 0.0f, 0.0f, GraphicsHelpers_RoomWidth(), GraphicsHelpers_RoomHeight(),
                          GetArgWord(args, 5), GetArgFloat(args, 6));
}

// ---- Text

// The text of args[2], living for the call.
class CallText {
public:
    // Reads args[2] without a count test, so an object may be made only after the built-in has
    // checked argCount. The block starts at 1024 bytes, which is a starting size and not a limit
    // on the text.
    explicit CallText(const ScriptValue* args) { Value_ToTextBuffer(&args[2], 1024, &m_text); }
    // Runs when the built-in returns, so the text is released after the drawing call and on any
    // return added in between.
    ~CallText() { MemFree(m_text); }
    // A copy would hold the same block, and both destructors would free it.
    CallText(const CallText&) = delete;
    CallText& operator=(const CallText&) = delete;
    // The pointer is valid only while the CallText lives; the object keeps ownership, so the
    // caller must not free it.
    char* get() const { return m_text; }

private:
    // Null until the constructor's body fills it in.
    char* m_text = nullptr;
};

// The text may be any value a script passes, as CallText turns it into characters first. The two
// -1 take the places that draw_text_ext fills from args[3] and args[4], line separation and
// wrapping width.
void F_DrawText(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    CallText text(args);
    Text_Draw(GetArgFloat(args, 0), GetArgFloat(args, 1), text.get(), -1, -1);
}
// Separation and width sit right after the text and so push later arguments up by two in the other
// ext forms as well.
void F_DrawTextExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    CallText text(args);
    Text_Draw(GetArgFloat(args, 0), GetArgFloat(args, 1), text.get(), GetArgInt32(args, 3), GetArgInt32(args, 4));
}
// The four colours are args[3] to args[6], one for each corner, and the alpha is args[7]; the draw
// alpha is not passed.
void F_DrawTextColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    CallText text(args);
    Text_DrawColour(GetArgFloat(args, 0), GetArgFloat(args, 1), text.get(), -1, -1, GetArgWord(args, 3),
                    GetArgWord(args, 4), GetArgWord(args, 5), GetArgWord(args, 6), GetArgFloat(args, 7));
}
// Compared with draw_text_colour, the colours move from args[3] to args[5] and the alpha from
// args[7] to args[9], because separation and width come in between.
void F_DrawTextExtColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 10)
        return;
    CallText text(args);
    Text_DrawColour(GetArgFloat(args, 0), GetArgFloat(args, 1), text.get(), GetArgInt32(args, 3), GetArgInt32(args, 4),
                    GetArgWord(args, 5), GetArgWord(args, 6), GetArgWord(args, 7), GetArgWord(args, 8),
                    GetArgFloat(args, 9));
}
// The scale is args[3] and args[4] and the angle args[5]. No colour or alpha is passed from here.
void F_DrawTextTransformed(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    CallText text(args);
    Text_DrawTransformed(GetArgFloat(args, 0), GetArgFloat(args, 1), text.get(), -1, -1, GetArgFloat(args, 3),
                         GetArgFloat(args, 4), GetArgFloat(args, 5));
}
// The ext layout again: separation and width first, then scale in args[5] and args[6] and the
// angle in args[7].
void F_DrawTextExtTransformed(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    CallText text(args);
    Text_DrawTransformed(GetArgFloat(args, 0), GetArgFloat(args, 1), text.get(), GetArgInt32(args, 3),
                         GetArgInt32(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7));
}
// Transformation comes before colour: scale and angle in args[3] to args[5], the four colours in
// args[6] to args[9], the alpha in args[10].
void F_DrawTextTransformedColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 11)
        return;
    CallText text(args);
    Text_DrawTransformedColour(GetArgFloat(args, 0), GetArgFloat(args, 1), text.get(), -1, -1, GetArgFloat(args, 3),
                               GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgWord(args, 6), GetArgWord(args, 7),
                               GetArgWord(args, 8), GetArgWord(args, 9), GetArgFloat(args, 10));
}
// Takes every option of the text forms, 13 arguments in all. Both shifts add up: two for
// separation and width and three for scale and angle put the first colour at args[8], where
// draw_text_colour has it at args[3].
void F_DrawTextExtTransformedColour(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 13)
        return;
    CallText text(args);
    Text_DrawTransformedColour(GetArgFloat(args, 0), GetArgFloat(args, 1), text.get(), GetArgInt32(args, 3),
                               GetArgInt32(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7),
                               GetArgWord(args, 8), GetArgWord(args, 9), GetArgWord(args, 10), GetArgWord(args, 11),
                               GetArgFloat(args, 12));
}
// The number goes to the text module as given; no test is made here that it names a font.
void F_DrawSetFont(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Text_SetFont(GetArgInt32(args, 0));
}
// The getters need no count test because they read no argument; they write the result slot in
// every case.
void F_DrawGetFont(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Text_GetFont());
}
void F_DrawSetHAlign(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Text_SetHAlign(GetArgInt32(args, 0));
}
void F_DrawGetHAlign(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Text_GetHAlign());
}
void F_DrawSetVAlign(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Text_SetVAlign(GetArgInt32(args, 0));
}
void F_DrawGetVAlign(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, Text_GetVAlign());
}

// The number in each row equals the least argCount its handler accepts, so the two must be changed
// together. Both spellings of colour share one handler, which gives four pairs of rows with the
// same function.
const BuiltinRow kEntries[] = {
    {"draw_self", F_DrawSelf, 0, 0},
    {"draw_sprite", F_DrawSprite, 4, 0},
    {"draw_sprite_ext", F_DrawSpriteExt, 9, 0},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16, 0},
    {"draw_sprite_part", F_DrawSpritePart, 8, 0},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12, 0},
    {"draw_sprite_pos", F_DrawSpritePos, 11, 0},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6, 0},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, 0},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4, 0},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, 0},
    {"draw_background", F_DrawBackground, 3, 0},
    {"draw_background_ext", F_DrawBackgroundExt, 8, 0},
    {"draw_background_general", F_DrawBackgroundGeneral, 15, 0},
    {"draw_background_part", F_DrawBackgroundPart, 7, 0},
    {"draw_background_part_ext", F_DrawBackgroundPartExt, 11, 0},
    {"draw_background_stretched", F_DrawBackgroundStretched, 5, 0},
    {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7, 0},
    {"draw_background_tiled", F_DrawBackgroundTiled, 3, 0},
    {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7, 0},
    {"draw_surface", F_DrawSurface, 3, 0},
    {"draw_surface_ext", F_DrawSurfaceExt, 8, 0},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15, 0},
    {"draw_surface_part", F_DrawSurfacePart, 7, 0},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11, 0},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5, 0},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7, 0},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3, 0},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7, 0},
    {"draw_text", F_DrawText, 3, 0},
    {"draw_text_ext", F_DrawTextExt, 5, 0},
    {"draw_text_colour", F_DrawTextColour, 8, 0},
    {"draw_text_color", F_DrawTextColour, 8, 0},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10, 0},
    {"draw_text_ext_color", F_DrawTextExtColour, 10, 0},
    {"draw_text_transformed", F_DrawTextTransformed, 6, 0},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8, 0},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11, 0},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11, 0},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, 0},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13, 0},
    {"draw_set_font", F_DrawSetFont, 1, 0},
    {"draw_get_font", F_DrawGetFont, 0, 0},
    {"draw_set_halign", F_DrawSetHAlign, 1, 0},
    {"draw_get_halign", F_DrawGetHAlign, 0, 0},
    {"draw_set_valign", F_DrawSetVAlign, 1, 0},
    {"draw_get_valign", F_DrawGetVAlign, 0, 0},
};

}  // namespace

void ImageDrawFunctions_Register()
{
    BuiltinFunction_RegisterRows(kEntries);
}
