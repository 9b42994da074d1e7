// The display manager: a view as high as the logical screen and as wide as
// the monitor's aspect ratio asks, one camera shared by every room, a window
// a whole multiple of the view, the size steps of the options page, and the
// camera easing toward its zoom targets every step.
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameRoutines.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

// Create derives an even-sized view from the logical height and the monitor's proportions, builds
// the camera, assigns it to the rooms and starts two one-step alarms that finish the window and
// surface setup. The size events change or reuse the global current_zoom and resize through
// ApplyZoom, which leaves the centring to alarm 0. Zooming in and out only writes target fields;
// Step then moves the camera a twentieth of the remaining way each time. The other events build on
// the sizes and targets that Create stores, so it has to run first.
GameValue Call(CInstance* self, CInstance* other, int32_t builtin, std::initializer_list<GameValue> args)
{
    return Game_Call(self, other, builtin, args);
}

// Asks for the camera of view 0 at the moment of the call; in the rooms that Create set up this is
// Main_Camera.
GameValue Camera0(CInstance* self)
{
    return Game_GetBuiltinVar(self, N::view_camera, 0);
}

// The window and the drawing surface at the view size times the zoom, and
// the window centred once the new size is in force (size events 2 to 4).
void ApplyZoom(GameFrame& frame, int32_t line, CInstance* self, CInstance* other)
{
    // Reads current_zoom, so callers must change it first. A 320 by 180 view at zoom 3 gives 960
    // by 540 for both window and surface.
    GameValue width = Game_Own(self, V::ideal_width) * Game_Global(V::current_zoom);
    GameValue height = Game_Own(self, V::ideal_height) * Game_Global(V::current_zoom);
    // The number passed in is where the caller's three steps begin: 4 for Other_12 and Other_13, 1
    // for Other_14.
    frame.Line(line);
    Call(self, other, B::window_set_size, {width, height});
    frame.Line(line + 1);
    Call(self, other, B::surface_resize, {Game_GetBuiltinVar(self, N::application_surface), width, height});
    frame.Line(line + 2);
    Game_SetBuiltinVar(self, N::alarm, Game_Real(1), 0);
}

// Makes the value even by adding 1 when the lowest bit of its integer is set.
void MakeEven(ScriptValue& value)
{
    // Expects a whole number, which is why Create rounds first: 427 becomes 428, but 427.5 would
    // become 428.5 and still not be even.
    if ((ValueToInt64(&value) & 1) != 0)
        value += 1;
}

}  // namespace

void vtl_Object_oDisplay_Manager_Create_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oDisplay_Manager_Create_0");
    frame.Line(2);
    Game_Own(self, V::ideal_width) = Game_Global(V::screen_w);
    frame.Line(3);
    Game_Own(self, V::ideal_height) = Game_Global(V::screen_h);
    frame.Line(5);
    Game_Global(V::current_zoom) = Game_Real(2);
    frame.Line(6);
    // Provisional; the real limit needs the final view width and is worked out further down.
    Game_Global(V::max_zoom) = Game_Real(1);
    frame.Line(8);
    GameValue displayWidth = Call(self, other, B::display_get_width, {});
    GameValue displayHeight = Call(self, other, B::display_get_height, {});
    Game_Own(self, V::aspect_ratio) = GameValue(displayWidth / displayHeight);
    frame.Line(9);
    // Only the height of the logical screen survives; the width is replaced here. A 2560 by 1080
    // monitor with a height of 180 gives 426.67, rounded to 427.
    Game_Own(self, V::ideal_width) =
        Call(self, other, B::round, {Game_Own(self, V::ideal_height) * Game_Own(self, V::aspect_ratio)});
    frame.Line(11);
    Game_Own(self, V::ideal_width) = Call(self, other, B::round, {Game_Own(self, V::ideal_width)});
    frame.Line(12);
    Game_Own(self, V::ideal_height) = Call(self, other, B::round, {Game_Own(self, V::ideal_height)});
    frame.Line(14);
    // In the same example 427 becomes 428. Both sizes must be final before the zoom limit, the
    // camera and the viewports below are derived from them.
    MakeEven(Game_Own(self, V::ideal_width));
    frame.Line(15);
    MakeEven(Game_Own(self, V::ideal_height));
    frame.Line(17);
    // The largest whole multiple of the view that fits the display's width: 2560 / 428 is 5.98, so
    // 5. The height takes no part in it.
    Game_Global(V::max_zoom) =
        Call(self, other, B::floor, {Call(self, other, B::display_get_width, {}) / Game_Own(self, V::ideal_width)});

    frame.Line(19);
    GameValue width = Game_Own(self, V::ideal_width);
    GameValue height = Game_Own(self, V::ideal_height);
    // The -4 is GameMaker's noone: the camera follows no instance, so its position is left to
    // Step. The id goes into a global because the room loop below hands it out.
    Game_Global(V::Main_Camera) = Call(self, other, B::camera_create_view,
                                       {Game_Real(0), Game_Real(0), width, height, Game_Real(0), Game_Real(-4),
                                        Game_Real(0), Game_Real(0), Game_Real(0), Game_Real(0)});
    frame.Line(20);
    Call(self, other, B::camera_set_view_size, {Game_Global(V::Main_Camera), width, height});

    // Every room but r_init gets view 0 through the shared camera.
    frame.Line(22);
    GameValue room = Game_Real(1);
    // room_last is itself a valid room, so the bound is inclusive.
    while (Game_LessEqual(room, Game_GetBuiltinVar(self, N::room_last))) {
        frame.Line(23);
        // Room ids can have gaps. The increment sits outside this test, so a missing room is
        // skipped without stalling the loop.
        if (Game_True(Call(self, other, B::room_exists, {room}))) {
            frame.Line(24);
            Call(self, other, B::room_set_view_enabled, {room, Game_Real(1)});
            frame.Line(25);
            // After the room come the view number 0, its visible flag, the top left corner and the
            // unzoomed view size.
            Call(self, other, B::room_set_viewport,
                 {room, Game_Real(0), Game_Real(1), Game_Real(0), Game_Real(0), width, height});
            frame.Line(26);
            Call(self, other, B::room_set_camera, {room, Game_Real(0), Game_Global(V::Main_Camera)});
        }
        frame.Line(22);
        room += 1;
    }

    frame.Line(30);
    // The surface starts at the plain view size; alarm 1 enlarges it to the zoomed size one step
    // later.
    Call(self, other, B::surface_resize, {Game_GetBuiltinVar(self, N::application_surface), width, height});
    frame.Line(31);
    // Keeps GUI coordinates in view units, so GUI drawing needs no change when the zoom does.
    Call(self, other, B::display_set_gui_size, {width, height});
    frame.Line(32);
    Call(self, other, B::window_set_size,
         {GameValue(width * Game_Global(V::current_zoom)), GameValue(height * Game_Global(V::current_zoom))});
    frame.Line(34);
    // Alarm 0 centres the window one step from now, after the resize above; alarm 1, set next,
    // resizes the surface.
    Game_SetBuiltinVar(self, N::alarm, Game_Real(1), 0);
    frame.Line(35);
    Game_SetBuiltinVar(self, N::alarm, Game_Real(1), 1);
    frame.Line(37);
    // No instance to zoom in on yet; a caller must store one here before Other_10 can aim the
    // camera.
    Game_Own(self, V::camera_zoom_otarget) = Game_Real(-4);
    frame.Line(38);
    // Size targets are fractions of the ideal size: 1 shows the whole view, 0.5 half of it in each
    // direction.
    Game_Own(self, V::camera_zoom_wtarget) = Game_Real(1);
    frame.Line(39);
    Game_Own(self, V::camera_zoom_htarget) = Game_Real(1);
    frame.Line(40);
    Game_Own(self, V::camera_zoom_prevx) = Game_Real(0);
    frame.Line(41);
    Game_Own(self, V::camera_zoom_prevy) = Game_Real(0);
    frame.Line(42);
    Game_Own(self, V::camera_zoom_xtarget) = Game_Real(0);
    frame.Line(43);
    Game_Own(self, V::camera_zoom_ytarget) = Game_Real(0);
}

void vtl_Object_oDisplay_Manager_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oDisplay_Manager_Alarm_0");
    frame.Line(1);
    Call(self, other, B::window_center, {});
}

void vtl_Object_oDisplay_Manager_Alarm_1(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oDisplay_Manager_Alarm_1");
    frame.Line(1);
    // Multiplies afresh instead of using sizes saved by Create, so a zoom changed in the meantime
    // is respected.
    Call(self, other, B::surface_resize,
         {Game_GetBuiltinVar(self, N::application_surface),
          GameValue(Game_Own(self, V::ideal_width) * Game_Global(V::current_zoom)),
          GameValue(Game_Own(self, V::ideal_height) * Game_Global(V::current_zoom))});
}

void vtl_Object_oDisplay_Manager_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oDisplay_Manager_Step_0");
    frame.Line(1);
    // Recomputed each step so the limit follows a change of the display's width.
    Game_Global(V::max_zoom) =
        Call(self, other, B::floor, {Call(self, other, B::display_get_width, {}) / Game_Own(self, V::ideal_width)});
    frame.Line(3);
    GameValue w = Call(self, other, B::camera_get_view_width, {Camera0(self)});
    frame.Line(4);
    GameValue h = Call(self, other, B::camera_get_view_height, {Camera0(self)});
    frame.Line(6);
    // With an ideal width of 320 and a target of 0.5, a width of 320 goes to 312, then 304.4,
    // slowing as it nears 160. The rate is per step, not per second, so it depends on the game's
    // speed.
    GameValue newWidth =
        Call(self, other, B::lerp,
             {w, GameValue(Game_Own(self, V::camera_zoom_wtarget) * Game_Own(self, V::ideal_width)), Game_Real(0.05)});
    GameValue newHeight =
        Call(self, other, B::lerp,
             {h, GameValue(Game_Own(self, V::camera_zoom_htarget) * Game_Own(self, V::ideal_height)), Game_Real(0.05)});
    Call(self, other, B::camera_set_view_size, {Camera0(self), newWidth, newHeight});
    frame.Line(8);
    // Uses the same 0.05 as the size, so that panning and zooming progress together.
    GameValue newX = Call(self, other, B::lerp,
                          {Call(self, other, B::camera_get_view_x, {Camera0(self)}),
                           Game_Own(self, V::camera_zoom_xtarget), Game_Real(0.05)});
    GameValue newY = Call(self, other, B::lerp,
                          {Call(self, other, B::camera_get_view_y, {Camera0(self)}),
                           Game_Own(self, V::camera_zoom_ytarget), Game_Real(0.05)});
    Call(self, other, B::camera_set_view_pos, {Camera0(self), newX, newY});
}

void vtl_Object_oDisplay_Manager_Other_10(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oDisplay_Manager_Other_10");
    frame.Line(1);
    Game_Own(self, V::camera_zoom_wtarget) = Game_Real(0.5);
    frame.Line(2);
    Game_Own(self, V::camera_zoom_htarget) = Game_Real(0.5);
    frame.Line(3);
    // Saved for Other_11 to return to. This is where the camera stands now, even in the middle of
    // an ease, not where it was heading.
    Game_Own(self, V::camera_zoom_prevx) = Call(self, other, B::camera_get_view_x, {Camera0(self)});
    frame.Line(4);
    Game_Own(self, V::camera_zoom_prevy) = Call(self, other, B::camera_get_view_y, {Camera0(self)});
    frame.Line(5);
    GameValue target = Game_Own(self, V::camera_zoom_otarget);
    // Without a live target the view still shrinks to half, but the position targets keep their
    // earlier values.
    if (Compiled_InstanceExists(self, other, Game_Int(target))) {
        const int32_t id = Game_Int(target);
        frame.Line(6);
        GameValue wt = Game_Own(self, V::camera_zoom_wtarget);
        GameValue x = Game_GetBuiltinVarOf(id, N::x);
        // Centres the view on x. With 0.5 and a width of 320 the offset is 0.25 * 320 = 80, half
        // of the 160 wide view, so x = 200 gives a left edge of 120. The square equals half the
        // view only at 0.5; another zoom factor needs another formula.
        Game_Own(self, V::camera_zoom_xtarget) =
            Call(self, other, B::floor, {x - GameValue(GameValue(wt * wt) * Game_Own(self, V::ideal_width))});
        frame.Line(7);
        GameValue ht = Game_Own(self, V::camera_zoom_htarget);
        GameValue y = Game_GetBuiltinVarOf(id, N::y);
        // The same centring, moved up by 10: with a height of 180 and y = 100 the top is 100 - 10
        // - 45 = 45, and the 90 high view has its middle at 90.
        Game_Own(self, V::camera_zoom_ytarget) =
            Call(self, other, B::floor,
                 {GameValue(GameValue(y - 10) - GameValue(GameValue(ht * ht) * Game_Own(self, V::ideal_height)))});
    }
}

void vtl_Object_oDisplay_Manager_Other_11(CInstance* self, CInstance* other)
{
    (void)other;
    GameFrame frame("vtl_Object_oDisplay_Manager_Other_11");
    frame.Line(1);
    Game_Own(self, V::camera_zoom_wtarget) = Game_Real(1);
    frame.Line(2);
    Game_Own(self, V::camera_zoom_htarget) = Game_Real(1);
    frame.Line(3);
    // Goes back to the position Other_10 saved, or to 0, 0 from Create if there was no zoom
    // before. Step does the actual movement.
    Game_Own(self, V::camera_zoom_xtarget) = Game_Own(self, V::camera_zoom_prevx);
    frame.Line(4);
    Game_Own(self, V::camera_zoom_ytarget) = Game_Own(self, V::camera_zoom_prevy);
}

void vtl_Object_oDisplay_Manager_Other_12(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oDisplay_Manager_Other_12");
    frame.Line(1);
    // At the limit the zoom stays as it is, yet the resize, the centring and the log line still
    // follow.
    if (Game_Less(Game_Global(V::current_zoom), Game_Global(V::max_zoom))) {
        frame.Line(2);
        Game_Global(V::current_zoom) += 1;
    }
    ApplyZoom(frame, 4, self, other);
    frame.Line(7);
    // Receives the log call's result, which nobody reads.
    GameValue none;
    SetValueUndefined(&none);
    GameValue text = Game_String("display size ++");
    ScriptValue* args[] = {&text};
    vtl_Script_log(self, other, &none, 1, args);
}

void vtl_Object_oDisplay_Manager_Other_13(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oDisplay_Manager_Other_13");
    frame.Line(1);
    // Zoom 1, the plain view size, is the lower bound; as in Other_12, the rest runs even when
    // nothing changed.
    if (Game_Greater(Game_Global(V::current_zoom), Game_Real(1))) {
        frame.Line(2);
        Game_Global(V::current_zoom) += -1;
    }
    ApplyZoom(frame, 4, self, other);
    frame.Line(7);
    GameValue none;
    SetValueUndefined(&none);
    GameValue text = Game_String("display size --");
    ScriptValue* args[] = {&text};
    vtl_Script_log(self, other, &none, 1, args);
}

// Applies current_zoom as it stands, with no bounds check, for when the value was set elsewhere.
void vtl_Object_oDisplay_Manager_Other_14(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oDisplay_Manager_Other_14");
    ApplyZoom(frame, 1, self, other);
}
