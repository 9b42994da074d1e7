// textbox_attack opens the battle's announcement box: every box still shown
// moves up by its own height plus 2 pixels, and the new one takes the base
// place, a fifth of the screen below the battle controller's position less
// a tile and half the screen to its right.
#include "game/EffectRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "vm/Results.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr int32_t kAnnouncementObject = 26;
constexpr int32_t kBattleObject = 27;
constexpr double kAnnouncementDepth = -150;

}  // namespace

GAME_SCRIPT_ROUTINE(textbox_attack)
{
    GameFrame frame("vtl_Script_textbox_attack");
    Result_SetReal(result, 0);
    const GameValue text = Game_Arg(argCount, args, 0);
    frame.Line(1);
    if (!Compiled_InstanceExists(self, other, kBattleObject))
        return;
    frame.Line(2);
    Game_With(self, other, kAnnouncementObject, [&frame](CInstance* box, CInstance*) {
        frame.Line(3);
        const GameValue height = Game_GetBuiltinVar(box, N::sprite_height) + 2;
        Game_SetBuiltinVar(box, N::y, GameValue(Game_GetBuiltinVar(box, N::y) - height));
    });
    frame.Line(5);
    const GameValue halfWidth = Game_Global(V::screen_w) / 2.0;
    const GameValue fifthHeight = Game_Global(V::screen_h) / 5.0;
    const GameValue x = Game_GetBuiltinVarOf(kBattleObject, N::x) + halfWidth;
    const GameValue below = Game_GetBuiltinVarOf(kBattleObject, N::y) + fifthHeight;
    const GameValue y = below - Game_Global(V::tile);
    const GameValue box = Game_Call(self, other, B::instance_create_depth,
                                    {x, y, Game_Real(kAnnouncementDepth), Game_Real(kAnnouncementObject)});
    frame.Line(6);
    Game_SetSlotOn(box, V::text, text);
}
