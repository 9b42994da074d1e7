// A projectile flies a quarter of the remaining way to its target each step,
// snaps onto the target on an axis once within 4 pixels, and is destroyed
// standing on it. It has no draw event: the runtime draws its sprite.
#include "ds/MathFunctions.h"
#include "game/EffectRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

void vtl_Object_oProjectile_Create_0(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oProjectile_Create_0");
    frame.Line(1);
    Game_Own(self, V::target_x) = Game_Real(-1);
    frame.Line(2);
    Game_Own(self, V::target_y) = Game_Real(-1);
    frame.Line(3);
    Game_Own(self, V::spd) = Game_Real(0.25);
}

void vtl_Object_oProjectile_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oProjectile_Step_0");
    struct Axis {
        int32_t position;
        int32_t target;
    };
    static const Axis kAxes[] = {{N::x, V::target_x}, {N::y, V::target_y}};
    int32_t line = 1;
    for (const Axis& axis : kAxes) {
        frame.Line(line++);
        Game_SetBuiltinVar(
            self, axis.position,
            Game_Call(self, other, B::lerp,
                      {Game_GetBuiltinVar(self, axis.position), Game_Own(self, axis.target), Game_Own(self, V::spd)}));
    }
    for (const Axis& axis : kAxes) {
        frame.Line(line++);
        const GameValue gap = Game_GetBuiltinVar(self, axis.position) - Game_Own(self, axis.target);
        if (Game_Less(Game_Real(Direct_abs(ValueToReal(&gap))), Game_Real(4)))
            Game_SetBuiltinVar(self, axis.position, Game_Own(self, axis.target));
    }
    frame.Line(line);
    if (Game_Equal(Game_GetBuiltinVar(self, N::x), Game_Own(self, V::target_x)) &&
        Game_Equal(Game_GetBuiltinVar(self, N::y), Game_Own(self, V::target_y)))
        Compiled_InstanceDestroy(self, other, 0, nullptr);
}
