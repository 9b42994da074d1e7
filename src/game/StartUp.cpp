// The game's start: the creation code of the first room and the script that
// gives every global its start value.
#include "draw/GraphicsDirect.h"
#include "game/GameCode.h"
#include "game/GameRoutines.h"
#include "vm/Results.h"

namespace B = GameBuiltin;
namespace V = GameVar;

// Seeds the random generator, writes the globals from one table and asks for room 1. The first
// room's creation code runs this and then creates object 0, so that object finds the globals
// already set.
void vtl_Script_init_game(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    (void)argCount;
    (void)args;
    GameFrame frame("vtl_Script_init_game");
    Result_SetReal(result, 0);
    frame.Line(3);
    Game_Call(self, other, B::randomize, {});
    frame.Line(4);
    DrawSetFontDirect(0);
    // The start values, in the order they are set.
    static const struct {
        // Which global to set; the value beside it is stored as a real.
        int32_t slot;
        double value;
    } kStart[] = {
        {V::screen_w, 640},   {V::screen_h, 360},   {V::current_zoom, 2}, {V::max_zoom, 1},     {V::version_release, 1},
        {V::debug, 0},        {V::debug_more, 0},   {V::debug_test, 0},   {V::gm, -1},          {V::game_speed, 1},
        {V::game_paused, 0},  {V::world_paused, 0}, {V::gl_counter, 0},   {V::gl_counter2, 0},  {V::gl_tmp, -1},
        {V::input_delay, 15}, {V::tile, 16},        {V::grid_w_max, 20},  {V::grid_h_max, 20},  {V::grid_tile_w, 16},
        {V::grid_tile_h, 16}, {V::kCodeOn, 0},      {V::kCode, 0},        {V::audio_master, 1}, {V::audio_sound, 1},
        {V::audio_music, 1},
    };
    // Counts up with the table so that each entry reports its own script line. The 26 entries use
    // 6 to 31, and the calls after the loop report 33 and 34.
    int32_t line = 6;
    for (const auto& start : kStart) {
        frame.Line(line++);
        Game_Global(start.slot) = Game_Real(start.value);
    }
    frame.Line(line + 1);
    GameValue none;
    SetValueUndefined(&none);
    vtl_Script_init_enums(self, other, &none, 0, nullptr);
    frame.Line(line + 2);
    // The room changes only after the running event has ended, so the caller still gets to create
    // its object.
    Game_Call(self, other, B::room_goto, {Game_Real(1)});
}

// Sets nothing and just returns 0.
void vtl_Script_init_enums(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    (void)self;
    (void)other;
    (void)argCount;
    (void)args;
    GameFrame frame("vtl_Script_init_enums");
    Result_SetReal(result, 0);
}

void vtl_Room_r_init_Create(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Room_r_init_Create");
    frame.Line(1);
    GameValue none;
    SetValueUndefined(&none);
    vtl_Script_init_game(self, other, &none, 0, nullptr);
    frame.Line(2);
    // The display manager, object 0; its Create runs before this returns.
    Game_Call(self, other, B::instance_create_depth, {Game_Real(0), Game_Real(0), Game_Real(0), Game_Real(0)});
}
