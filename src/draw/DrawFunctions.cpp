// The drawing built-ins (see DrawFunctions.h).
#include "draw/DrawFunctions.h"

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "data/Room.h"
#include "draw/FrameDraw.h"
#include "draw/Primitives.h"
#include "draw/Surface.h"
#include "draw/Text.h"
#include "instance/CurrentRoom.h"
#include "render/DrawState.h"
#include "vm/BuiltinFunction.h"
#include "vm/Instance.h"
#include "vm/MemoryManager.h"
#include "vm/Results.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"
#include "vm/ValueText.h"
#include "vm/ValueConvert.h"

#include <cmath>
#include <cstring>

namespace {

// Inclusive limit on either side of a surface: surface_resize accepts 1 to 8192 and reports an
// error for 0 or 8193.
constexpr int32_t kSurfaceSideMax = 8192;

#define BUILTIN(name) void name(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)

// The text of a value as draw_text shows it, in a block of its own (the
// layout writes into it); MemFree it.
char* TextOf(const ScriptValue* value)
{
    // AppendValueText gets the addresses of all three variables so that it can move on to a larger
    // block; the pointer to return and free is therefore the one read from start after the call.
    int32_t capacity = 256;
    auto* start = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
    if (start == nullptr)
        FatalOutOfMemory(static_cast<size_t>(capacity));
    // Ends the block before anything is appended, so it is a valid empty string from the outset.
    start[0] = '\0';
    char* position = start;
    AppendValueText(&position, &start, &capacity, value);
    return start;
}

BUILTIN(F_DrawSetColour)
{
    (void)result;
    (void)self;
    (void)other;
    if (argCount >= 1)
        Draw_SetColour(static_cast<uint32_t>(GetArgInt32(args, 0)));
}

BUILTIN(F_DrawRoundRect)
{
    (void)result;
    (void)self;
    (void)other;
    if (argCount >= 5)
        Draw_RoundRect(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3), 10.0f,
                       10.0f, GetArgBool(args, 4));
}

BUILTIN(F_DrawLineWidth)
{
    (void)result;
    (void)self;
    (void)other;
    if (argCount >= 5)
        Draw_LineWidth(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                       GetArgFloat(args, 4));
}

BUILTIN(F_DrawText)
{
    (void)result;
    (void)self;
    (void)other;
    if (argCount < 3)
        return;
    // The text is a private copy, needed until Text_Draw returns and freed straight after. The two
    // -1 arguments stand where draw_text_ext passes its caller's last two values.
    char* text = TextOf(&args[2]);
    Text_Draw(GetArgFloat(args, 0), GetArgFloat(args, 1), text, -1, -1);
    MemFree(text);
}

BUILTIN(F_DrawTextExt)
{
    (void)result;
    (void)self;
    (void)other;
    if (argCount < 5)
        return;
    char* text = TextOf(&args[2]);
    Text_Draw(GetArgFloat(args, 0), GetArgFloat(args, 1), text, GetArgInt32(args, 3), GetArgInt32(args, 4));
    MemFree(text);
}

BUILTIN(F_StringWidth)
{
    (void)self;
    (void)other;
    if (argCount < 1)
        return;
    char* text = TextOf(&args[0]);
    // Measured with the same -1, -1 as draw_text, so the width fits text drawn by that function.
    Result_SetReal(result, Text_StringWidth(text, -1, -1));
    MemFree(text);
}

BUILTIN(F_DrawSpriteTiledExt)
{
    (void)result;
    (void)other;
    if (argCount < 8)
        return;
    const int32_t index = GetArgInt32(args, 0);
    int32_t frame = GetArgInt32(args, 1);
    // A negative frame means the calling instance's own animation position, rounded down: an image
    // index of 2.7 gives frame 2. With no calling instance the negative number is passed on.
    if (frame < 0 && self != nullptr)
        frame = static_cast<int32_t>(std::floor(self->m_imageIndex));
    // Has to come before Sprite_Get, whose result is dereferenced without a check.
    if (!Sprite_IsValid(index)) {
        ReportRuntimeError("Trying to draw non-existing sprite.", false);
        return;
    }
    // The tiled area is the current room's size; with no room it shrinks to 0 by 0.
    const float width = Run_Room != nullptr ? static_cast<float>(Run_Room->width) : 0.0f;
    const float height = Run_Room != nullptr ? static_cast<float>(Run_Room->height) : 0.0f;
    Sprite_Get(index)->DrawTiled(frame, GetArgFloat(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                                 GetArgFloat(args, 5), true, true, 0.0f, 0.0f, width, height,
                                 static_cast<uint32_t>(GetArgInt32(args, 6)), GetArgFloat(args, 7));
}

BUILTIN(F_SurfaceResize)
{
    (void)self;
    (void)other;
    if (argCount < 3)
        return;
    const int32_t id = GetArgInt32(args, 0);
    const int32_t width = GetArgInt32(args, 1);
    const int32_t height = GetArgInt32(args, 2);
    // The size is checked before the id, so a bad size is the error reported even when the surface
    // does not exist either.
    if (width < 1 || height < 1 || width > kSurfaceSideMax || height > kSurfaceSideMax) {
        ReportRuntimeError("Invalid surface dimensions", false);
        return;
    }
    // The application surface is only asked to change, and the script gets 1 at once, before the
    // new size is in force. Other surfaces are resized inside the call.
    if (id == g_AppSurface.id) {
        AppSurface_RequestResize(width, height);
        Result_SetReal(result, 1);
        return;
    }
    if (!Surface_Exists(id)) {
        ReportRuntimeError("Surface does not exist", false);
        return;
    }
    // A failed resize leaves the result as it was preset.
    if (Surface_Resize(id, width, height))
        Result_SetReal(result, 1);
}

#undef BUILTIN

}  // namespace

void Function_Draw_Init()
{
    // Both spellings share one handler. The number after each handler equals the argument count
    // that handler tests for, so the two must change together.
    BuiltinFunction_Register("draw_set_colour", F_DrawSetColour, 1, 0);
    BuiltinFunction_Register("draw_set_color", F_DrawSetColour, 1, 0);
    BuiltinFunction_Register("draw_roundrect", F_DrawRoundRect, 5, 0);
    BuiltinFunction_Register("draw_line_width", F_DrawLineWidth, 5, 0);
    BuiltinFunction_Register("draw_text", F_DrawText, 3, 0);
    BuiltinFunction_Register("draw_text_ext", F_DrawTextExt, 5, 0);
    BuiltinFunction_Register("string_width", F_StringWidth, 1, 0);
    BuiltinFunction_Register("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, 0);
    BuiltinFunction_Register("surface_resize", F_SurfaceResize, 3, 0);
}
