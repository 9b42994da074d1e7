// The vector shape built-ins (see VectorShapeFunctions.h).
#include "draw/VectorShapeFunctions.h"

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// The sprite of args[0], or null after the report of a missing one.
CSprite* ShapeSprite(const ScriptValue* args)
{
    const int32_t index = GetArgInt32(args, 0);
    if (!Sprite_IsValid(index)) {
        ReportRuntimeError("Trying to draw non-existing sprite.", false);
        return nullptr;
    }
    return Sprite_Get(index);
}

// sprite, shape id (or -1 begin, -2 end), depth, clip depth, x, y, x scale,
// y scale, angle, colour 1, colour 2, alpha.
void F_DrawShape(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 12)
        return;
    if (CSprite* sprite = ShapeSprite(args))
        sprite->DrawShape(GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgFloat(args, 4),
                          GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7), GetArgFloat(args, 8),
                          GetArgWord(args, 9), GetArgWord(args, 10), GetArgFloat(args, 11));
}

// Text shapes are not part of the vector format: the built-in checks its
// sprite and draws nothing.
void F_DrawShapeString(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 11)
        return;
    ShapeSprite(args);
}

// sprite, shape id, the shape's x, y, x scale, y scale and angle, the
// point's x and y: 1 when the point lies in one of the shape's triangles.
void F_CollisionShape(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 9)
        return;
    if (const CSprite* sprite = ShapeSprite(args))
        Result_SetReal(result,
                       sprite->CollisionShapePoint(GetArgInt32(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                                                   GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6),
                                                   GetArgFloat(args, 7), GetArgFloat(args, 8))
                           ? 1.0
                           : 0.0);
}

}  // namespace

void VectorShapeFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"draw_shape", F_DrawShape, 12, 0},
        {"draw_shape_string", F_DrawShapeString, 11, 0},
        {"collision_shape", F_CollisionShape, 9, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
