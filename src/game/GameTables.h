// The compiled game's name tables and its record for the loader.
//
// The game reaches its own variables by fixed slot numbers: the 193 names of
// GAME_VARIABLES, sorted by name ignoring case, are slots 0..192 of the
// global object and of every instance alike. The 20 names of
// GAME_RESOLVED_NAMES follow them in the variable-name table with id -1;
// the loader writes each one's final id (a built-in variable's index) into
// its record. GAME_BUILTINS names the 66 built-in functions the game calls
// through the registry; the loader writes each one's registry index.
//
// Invariants: the tables' order is the order the loader and the routines
// agree on, so the enums below are positions in them and never change; the
// records are written only by the loader, once per load.
#pragma once

#include <cstdint>

// Gives the numbers by which the game's routines and the loader refer to the same variable, name
// or built-in without passing text. Three macro lists hold the names, and each is expanded once
// here into an enum, so a name's place in its list becomes its constant. The assertions stop the
// build when a list changes length. At load, CompiledCode_FillInterface hands over the three
// tables, the loader writes what it resolved into the two that are not const, and afterwards an
// enum constant picks the entry to read. Lists, enums and tables therefore have to change
// together.
struct CompiledCodeInterface;
// A declaration without a body is enough here, because the header only names the type in an array
// of unknown size. Reading an entry, or stepping from one to the next, needs the full definition,
// so a file that does so must include that as well. It is used only as a const element, unlike the
// two record types declared next.
struct CompiledCodeEntry;
// Element type of the variable-name table, which holds the game's own names first and the resolved
// names after them. Its entries are not const, since an id is stored into them during the load.
// Code that needs the id of a resolved name has to read it from the entry after that, and can't
// work it out from the enum.
struct CompiledVariableName;
// Element type of the built-in table. Two numbers belong to each built-in and are easy to mix up:
// its position in the list, fixed at compile time, and its registry index, known only once the
// loader has written it into the entry. The position finds the entry, and the entry gives the
// index.
struct CompiledBuiltinName;

// The parameter X is the name of a macro to apply to each entry, so one list can produce enum
// constants, strings or whatever else is needed, in the same order each time. The sort treats
// letters as lower case, which puts an underscore before letters: game_speed comes before
// gameover, and x_end before xx. Folding to upper case would reverse both pairs in ASCII and move
// their slots. Each line but the last must end in its backslash, and a // comment inside the list
// would swallow the entries after it, because lines are joined before comments are removed.
#define GAME_VARIABLES(X)                                                                                              \
    X(acc)                                                                                                             \
    X(act)                                                                                                             \
    X(action)                                                                                                          \
    X(action_counter)                                                                                                  \
    X(action_laser)                                                                                                    \
    X(action_projectile)                                                                                               \
    X(action_timer)                                                                                                    \
    X(action_vfx)                                                                                                      \
    X(action_vfx2)                                                                                                     \
    X(actor)                                                                                                           \
    X(actor_display_x)                                                                                                 \
    X(actor_display_y)                                                                                                 \
    X(alpha_base)                                                                                                      \
    X(anim_spd)                                                                                                        \
    X(appear)                                                                                                          \
    X(aspect_ratio)                                                                                                    \
    X(audio_master)                                                                                                    \
    X(audio_music)                                                                                                     \
    X(audio_sound)                                                                                                     \
    X(battle)                                                                                                          \
    X(battle_ready)                                                                                                    \
    X(battle_start_duration)                                                                                           \
    X(battle_start_duration_max)                                                                                       \
    X(bgframe)                                                                                                         \
    X(bgspd)                                                                                                           \
    X(buff_cover)                                                                                                      \
    X(buff_covered)                                                                                                    \
    X(buff_evasion)                                                                                                    \
    X(buff_flanked)                                                                                                    \
    X(buff_noprojectile)                                                                                               \
    X(buff_noshield)                                                                                                   \
    X(camera_zoom_htarget)                                                                                             \
    X(camera_zoom_otarget)                                                                                             \
    X(camera_zoom_prevx)                                                                                               \
    X(camera_zoom_prevy)                                                                                               \
    X(camera_zoom_wtarget)                                                                                             \
    X(camera_zoom_xtarget)                                                                                             \
    X(camera_zoom_ytarget)                                                                                             \
    X(color)                                                                                                           \
    X(current_action)                                                                                                  \
    X(current_target)                                                                                                  \
    X(current_zoom)                                                                                                    \
    X(debug)                                                                                                           \
    X(debug_more)                                                                                                      \
    X(debug_test)                                                                                                      \
    X(despawn)                                                                                                         \
    X(disappear)                                                                                                       \
    X(display_audio_music)                                                                                             \
    X(display_audio_sound)                                                                                             \
    X(display_x)                                                                                                       \
    X(display_y)                                                                                                       \
    X(duration)                                                                                                        \
    X(duration_max)                                                                                                    \
    X(ended)                                                                                                           \
    X(enemies)                                                                                                         \
    X(everyone)                                                                                                        \
    X(fg_spd)                                                                                                          \
    X(fg_x)                                                                                                            \
    X(flip)                                                                                                            \
    X(frame_displayed)                                                                                                 \
    X(game_paused)                                                                                                     \
    X(game_speed)                                                                                                      \
    X(gameover)                                                                                                        \
    X(gameover_max)                                                                                                    \
    X(gl_counter)                                                                                                      \
    X(gl_counter2)                                                                                                     \
    X(gl_tmp)                                                                                                          \
    X(gm)                                                                                                              \
    X(grid)                                                                                                            \
    X(grid_h_max)                                                                                                      \
    X(grid_init)                                                                                                       \
    X(grid_tile_h)                                                                                                     \
    X(grid_tile_w)                                                                                                     \
    X(grid_w_max)                                                                                                      \
    X(hero)                                                                                                            \
    X(hold)                                                                                                            \
    X(hold_action)                                                                                                     \
    X(i)                                                                                                               \
    X(ideal_height)                                                                                                    \
    X(ideal_width)                                                                                                     \
    X(in_battle)                                                                                                       \
    X(input)                                                                                                           \
    X(input_1)                                                                                                         \
    X(input_2)                                                                                                         \
    X(input_d)                                                                                                         \
    X(input_delay)                                                                                                     \
    X(input_hold_d)                                                                                                    \
    X(input_hold_l)                                                                                                    \
    X(input_hold_r)                                                                                                    \
    X(input_hold_u)                                                                                                    \
    X(input_l)                                                                                                         \
    X(input_r)                                                                                                         \
    X(input_u)                                                                                                         \
    X(interact2)                                                                                                       \
    X(interaction)                                                                                                     \
    X(inventory)                                                                                                       \
    X(j)                                                                                                               \
    X(k)                                                                                                               \
    X(kCode)                                                                                                           \
    X(kCodeOn)                                                                                                         \
    X(l)                                                                                                               \
    X(last_target)                                                                                                     \
    X(letter_display)                                                                                                  \
    X(line_display)                                                                                                    \
    X(line_list)                                                                                                       \
    X(line_max)                                                                                                        \
    X(line_maxchar)                                                                                                    \
    X(loop)                                                                                                            \
    X(m)                                                                                                               \
    X(Main_Camera)                                                                                                     \
    X(max_zoom)                                                                                                        \
    X(menu)                                                                                                            \
    X(menu_crewcost)                                                                                                   \
    X(menu_crewcost2)                                                                                                  \
    X(menu_current_target)                                                                                             \
    X(menu_energycost)                                                                                                 \
    X(menu_energycost2)                                                                                                \
    X(menu_module)                                                                                                     \
    X(menu_queue)                                                                                                      \
    X(menu_system)                                                                                                     \
    X(menu_target)                                                                                                     \
    X(menu_target_selector)                                                                                            \
    X(menu_user)                                                                                                       \
    X(module)                                                                                                          \
    X(module_popup)                                                                                                    \
    X(module_popup_select)                                                                                             \
    X(module_selection)                                                                                                \
    X(module_subselect)                                                                                                \
    X(movespeed)                                                                                                       \
    X(movespeedmax)                                                                                                    \
    X(muzzle)                                                                                                          \
    X(name)                                                                                                            \
    X(new_turn)                                                                                                        \
    X(next_posx)                                                                                                       \
    X(next_turn)                                                                                                       \
    X(next_turn_max)                                                                                                   \
    X(order)                                                                                                           \
    X(order_max)                                                                                                       \
    X(orientation)                                                                                                     \
    X(page_display)                                                                                                    \
    X(page_parsed)                                                                                                     \
    X(party)                                                                                                           \
    X(paused)                                                                                                          \
    X(scale)                                                                                                           \
    X(screen_h)                                                                                                        \
    X(screen_w)                                                                                                        \
    X(scrollspeed)                                                                                                     \
    X(selector_position)                                                                                               \
    X(ship_selected)                                                                                                   \
    X(spd)                                                                                                             \
    X(spdimg)                                                                                                          \
    X(sprite_battle)                                                                                                   \
    X(sprite_world)                                                                                                    \
    X(starfield_spd)                                                                                                   \
    X(starfield_x)                                                                                                     \
    X(start_x)                                                                                                         \
    X(start_y)                                                                                                         \
    X(started)                                                                                                         \
    X(stat_crew)                                                                                                       \
    X(stat_energy)                                                                                                     \
    X(stat_energymax)                                                                                                  \
    X(stat_hull)                                                                                                       \
    X(stat_hullmax)                                                                                                    \
    X(stat_shield)                                                                                                     \
    X(stat_shieldmax)                                                                                                  \
    X(stat_speed)                                                                                                      \
    X(stat_speed_current)                                                                                              \
    X(subimg)                                                                                                          \
    X(submenu)                                                                                                         \
    X(submenu2)                                                                                                        \
    X(subspd)                                                                                                          \
    X(target_x)                                                                                                        \
    X(target_y)                                                                                                        \
    X(text)                                                                                                            \
    X(text_id)                                                                                                         \
    X(text_list)                                                                                                       \
    X(tile)                                                                                                            \
    X(timer)                                                                                                           \
    X(tmp)                                                                                                             \
    X(turn)                                                                                                            \
    X(txt)                                                                                                             \
    X(u)                                                                                                               \
    X(unit)                                                                                                            \
    X(unit_selected)                                                                                                   \
    X(unit_type)                                                                                                       \
    X(version_release)                                                                                                 \
    X(world_paused)                                                                                                    \
    X(x_end)                                                                                                           \
    X(x_start)                                                                                                         \
    X(xx)                                                                                                              \
    X(y_end)                                                                                                           \
    X(y_start)                                                                                                         \
    X(yy)

// Names resolved at load, in table order after the game's own variables.
#define GAME_RESOLVED_NAMES(X)                                                                                         \
    X(y)                                                                                                               \
    X(x)                                                                                                               \
    X(text_block)                                                                                                      \
    X(undefined)                                                                                                       \
    X(sprite_height)                                                                                                   \
    X(room_last)                                                                                                       \
    X(application_surface)                                                                                             \
    X(alarm)                                                                                                           \
    X(view_camera)                                                                                                     \
    X(id)                                                                                                              \
    X(depth)                                                                                                           \
    X(image_number)                                                                                                    \
    X(object_index)                                                                                                    \
    X(text_list_tmp)                                                                                                   \
    X(sprite_index)                                                                                                    \
    X(bbox_left)                                                                                                       \
    X(bbox_top)                                                                                                        \
    X(tmpmod)                                                                                                          \
    X(image_yscale)                                                                                                    \
    X(image_angle)

// Unlike the variable list, this one follows no alphabetical order, and related functions can lie
// far apart: keyboard_check_released is position 5 and keyboard_check_pressed is position 40.
// Sorting or grouping the entries would renumber them and make existing positions pick other
// functions. A name added at the end, after sin at 65, would take 66 and leave the others as they
// are, though the expected count below would have to follow. The list holds names only, with no
// argument counts or types, so nothing here checks how a function is called.
#define GAME_BUILTINS(X)                                                                                               \
    X(randomize)                                                                                                       \
    X(room_goto)                                                                                                       \
    X(instance_create_depth)                                                                                           \
    X(string)                                                                                                          \
    X(gamepad_axis_value)                                                                                              \
    X(keyboard_check_released)                                                                                         \
    X(gamepad_button_check_released)                                                                                   \
    X(ds_list_add)                                                                                                     \
    X(ds_list_create)                                                                                                  \
    X(collision_line_list)                                                                                             \
    X(ds_list_find_value)                                                                                              \
    X(ds_list_destroy)                                                                                                 \
    X(floor)                                                                                                           \
    X(ds_list_replace)                                                                                                 \
    X(ds_list_delete)                                                                                                  \
    X(ds_list_find_index)                                                                                              \
    X(draw_set_colour)                                                                                                 \
    X(draw_text)                                                                                                       \
    X(gpu_set_blendenable)                                                                                             \
    X(gpu_set_colorwriteenable)                                                                                        \
    X(gpu_set_blendmode_ext)                                                                                           \
    X(gpu_set_alphatestenable)                                                                                         \
    X(gpu_set_blendmode)                                                                                               \
    X(ds_list_clear)                                                                                                   \
    X(ds_list_size)                                                                                                    \
    X(ds_grid_value_x)                                                                                                 \
    X(ds_grid_value_y)                                                                                                 \
    X(display_get_width)                                                                                               \
    X(display_get_height)                                                                                              \
    X(round)                                                                                                           \
    X(camera_create_view)                                                                                              \
    X(camera_set_view_size)                                                                                            \
    X(room_exists)                                                                                                     \
    X(room_set_view_enabled)                                                                                           \
    X(room_set_viewport)                                                                                               \
    X(room_set_camera)                                                                                                 \
    X(surface_resize)                                                                                                  \
    X(display_set_gui_size)                                                                                            \
    X(window_set_size)                                                                                                 \
    X(window_center)                                                                                                   \
    X(keyboard_check_pressed)                                                                                          \
    X(camera_get_view_width)                                                                                           \
    X(camera_get_view_height)                                                                                          \
    X(lerp)                                                                                                            \
    X(camera_get_view_x)                                                                                               \
    X(camera_get_view_y)                                                                                               \
    X(camera_set_view_pos)                                                                                             \
    X(draw_sprite_tiled_ext)                                                                                           \
    X(instance_place)                                                                                                  \
    X(place_meeting)                                                                                                   \
    X(array_length_1d)                                                                                                 \
    X(draw_roundrect)                                                                                                  \
    X(draw_text_ext)                                                                                                   \
    X(ds_list_empty)                                                                                                   \
    X(string_length)                                                                                                   \
    X(string_char_at)                                                                                                  \
    X(string_copy)                                                                                                     \
    X(string_delete)                                                                                                   \
    X(ds_list_insert)                                                                                                  \
    X(ds_grid_set_region)                                                                                              \
    X(ds_grid_destroy)                                                                                                 \
    X(ds_list_copy)                                                                                                    \
    X(ds_grid_value_exists)                                                                                            \
    X(string_width)                                                                                                    \
    X(draw_line_width)                                                                                                 \
    X(sin)

// Turns one name into one enumerator followed by a comma. No value is assigned, so the compiler
// numbers the names from 0 in list order, and the comma after the last name is what lets Count
// follow directly. The argument is used as a plain token, so each listed name must be a valid C++
// identifier and not a keyword, and an object-like macro of the same name defined earlier would be
// substituted for it. The macro stays defined after this header, so an including file can't reuse
// its name for something different.
#define GAME_ENUM_ENTRY(name) name,

// Slot numbers of the game's variables.
namespace GameVar {
// Expands to acc, act, action and so on up to yy, then Count. With acc at 0, action is 2 and yy is
// 192, so Count becomes 193 without being written by hand. Putting a new name between acc and act
// would move action to 3 and shift every later slot as well, so numbers already stored or compiled
// elsewhere would point at the wrong variable. Listing a name twice fails to compile, as both
// would be the same enumerator. A slot number alone doesn't say whether the global object or an
// instance is meant; the caller has to supply that.
enum : int32_t { GAME_VARIABLES(GAME_ENUM_ENTRY) Count };
}
// Positions of the names resolved at load, counted from GameVar::Count.
namespace GameName {
// These values start again at 0, so they are neither slots nor ids. The entry for a name is at
// GameVar::Count plus its value: object_index is 12 and sits at 193 + 12 = 205, and the last name,
// image_angle, is 19 and sits at 212. Using 12 by itself would reach alpha_base, one of the game's
// own variables. The order is not alphabetical and must stay as it is. Similar spelling means
// nothing either: text_list is a fixed slot in the other list, while text_list_tmp is here and
// gets its id at load. The list's lower-case x is not touched by the parameter X, since macro
// names are case-sensitive.
enum : int32_t { GAME_RESOLVED_NAMES(GAME_ENUM_ENTRY) Count };
}
// Positions in the built-in name table.
namespace GameBuiltin {
// The enumerators are placed in a namespace because several of them, such as floor, round and sin,
// are also C library functions. Written as GameBuiltin::floor, the name is the number 12 and the
// library function stays reachable as before. A using-directive for this namespace would make a
// bare floor ambiguous wherever the library's global one is visible, and using-directives for two
// of these namespaces would do the same to Count. The enums are unscoped and convert to int32_t
// without a cast, so the compiler accepts a GameVar or GameName value where a built-in position is
// wanted. The qualifier at the point of use is the guard against that.
enum : int32_t { GAME_BUILTINS(GAME_ENUM_ENTRY) Count };
}

// Checked while compiling, so a list that gains or loses a name stops the build instead of
// shifting slots unnoticed. Only the length is compared: swapping two names, renaming one, or
// adding one while removing another still gives 193 and passes. The order therefore has to be
// checked by hand after an edit. The number matters beyond this enum, because it is also the
// offset at which the resolved names begin in the variable-name table. A deliberate change must
// update the list, this number and whatever depends on the slots in one step.
static_assert(GameVar::Count == 193, "the game has 193 variables of its own");
// Together with the check above, this fixes the length of the variable-name table: 193 + 20 = 213
// names at positions 0 to 212, with the null name that ends the table at 213. Moving a name from
// one list to the other would keep that sum but trip both checks, which is right, because the two
// groups are treated differently: the first has fixed slots, the second waits for its ids. As with
// the variables, a changed order inside the list is not noticed here.
static_assert(GameName::Count == 20, "20 names are resolved at load");
// Positions run from 0 to 65, so Count is one past the last valid position and must not be used to
// pick a function; in the table, that place holds the ending null name. The check catches a name
// lost or added in the list, but not a misspelled one, which still counts as an entry. The text in
// each assertion repeats its number, so the two need changing together.
static_assert(GameBuiltin::Count == 66, "the game calls 66 built-ins through the registry");

// The number of code entries of the game's data file, and so of script
// table entries.
constexpr int32_t GAME_CODE_ENTRY_COUNT = 170;

// Fills the record the loader asks for: both variable counts 193, the code
// entry count, and the three tables (each ended by a null name).
void CompiledCode_FillInterface(CompiledCodeInterface* record);

// The tables themselves (tests read them; routines use the accessors of
// GameCode.h).
extern CompiledVariableName GameVariableNames[];
// Indexed by the GameBuiltin constants: GameBuiltinNames[GameBuiltin::floor] is entry 12. That 12
// is not the registry index, which is stored in the entry during the load, so a routine mustn't
// call through the entry before the load has finished. The array is not const for that reason. Its
// bound is left open, so sizeof can't give its length from this declaration; a reader counts up to
// GameBuiltin::Count or stops at the null name. The same holds for GameVariableNames above, where
// the number of names is GameVar::Count + GameName::Count.
extern CompiledBuiltinName GameBuiltinNames[];
// This table is const because, unlike the other two, it receives no results from the load.
// GAME_CODE_ENTRY_COUNT gives its length without the ending entry: 170 entries at positions 0 to
// 169, then the null name at 170. A loop should stop at the count or at the null name, as the open
// bound rules out sizeof here. The extern matters for the definition too: a const object at
// namespace scope is otherwise private to its own source file, so the file that defines the table
// must see this declaration first or repeat the extern, or other files won't link to it.
extern const CompiledCodeEntry GameScriptTable[];
