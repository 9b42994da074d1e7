// The layer built-ins: layers made, named, found and re-depthed; elements of
// each kind made, changed and asked about through their own built-ins with
// the defaults of missing elements; instances on layers found, activated
// and deactivated; the forced drawing depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "console/Console.h"
#include "instance/EventLogFixture.h"
#include "room/Layer.h"
#include "room/LayerBackgroundFunctions.h"
#include "room/LayerElement.h"
#include "room/LayerFunctions.h"
#include "room/LayerSpriteFunctions.h"
#include "room/LayerTileFunctions.h"
#include "room/FrameStep.h"
#include "room/NumberCalls.h"
#include "room/Room.h"
#include "room/RoomDataServices.h"
#include "room/RunRoomSwitch.h"
#include "vm/GameObject.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"

namespace {

// Drives the layer built-ins by name against a small running room and compares what they answer
// with the room's own state. Each test calls StartRoom first, then goes through Number or Call, so
// arguments and results pass as script values. Run_Room, RoomActiveInstances, g_LayerSystem and
// DebugConsole are globals that outlive a test, which is why FreeRunning puts back the ones
// changed here. Console output lands in m_console, so a test can also check that a call printed
// nothing.
class LayerFunctionsTest : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        FillRoomDataServices();
        LayerFunctions_RegisterGeneral();
        LayerBackgroundFunctions_Register();
        LayerSpriteFunctions_Register();
        LayerFunctions_RegisterActivation();
        LayerTileFunctions_Register();
        LayerFunctions_RegisterInstanceQuery();
        // Saved before the swap so that FreeRunning can restore it; m_console is a member and dies
        // with the fixture, so the global must not keep pointing at it.
        m_savedConsole = DebugConsole;
        DebugConsole = &m_console;
    }
    void FreeRunning() override
    {
        DebugConsole = m_savedConsole;
        // The depth test leaves forced drawing on at 16000. Without this reset the setting would
        // carry over into whichever test runs next in the process.
        g_LayerSystem.forceDrawDepth = false;
        g_LayerSystem.forcedDrawDepth = 0.0f;
        g_LayerSystem.targetRoom = -1;
        Run_EndGame();
        Run_FreePersistentCarryList();
        ClearRoomDataServices();
    }

    // A version-2 room with two instances of child (whose parent is base) on
    // the layer "Things" at depth 10.
    void StartRoom()
    {
        // The layer id is fixed at 5, so the tests can pass a literal 5 as the layer argument. No
        // instance of base or other is placed.
        LoadGame("game v2=1\nobject base\nend\nobject child parent=base\nend\nobject other\nend\nroom r\n"
                 " layer Things type=instances id=5 depth=10\n instance child layer=Things\n"
                 " instance child x=4 layer=Things\nend\n");
        Run_StartGame();
    }

    // Copies the first row of an array result and takes over the value: it is released here, so
    // the caller must not use it again. An array without rows gives an empty vector.
    static std::vector<double> Numbers(ScriptValue value)
    {
        std::vector<double> numbers;
        EXPECT_EQ(value.Kind(), KIND_ARRAY);
        const ScriptArrayRow* row = value.arr->rowCount > 0 ? &value.arr->rows[0] : nullptr;
        for (int32_t i = 0; row != nullptr && i < row->length; ++i)
            numbers.push_back(row->values[i].real);
        ReleaseValue(&value);
        return numbers;
    }

    CaptureConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
};

TEST_F(LayerFunctionsTest, ElementGettersGiveTheirDefaultsForMissingElementsAndNewValuesAfterCreation)
{
    StartRoom();
    // The missing column is the answer for an id that names no element, the fresh column the
    // answer straight after creation.
    struct Case {
        const char* getter;
        double missing;
        double fresh;
    };
    // The fresh 7, 8 and 3 are the x, y and sprite given to layer_sprite_create below. The
    // untouched blend reads as 4294967295, all 32 bits set and taken as unsigned.
    const Case sprites[] = {
        {"layer_sprite_get_sprite", -1, 3},
        {"layer_sprite_get_index", -1, 0},
        {"layer_sprite_get_speed", 0, 1},
        {"layer_sprite_get_xscale", 1, 1},
        {"layer_sprite_get_yscale", 1, 1},
        {"layer_sprite_get_angle", 0, 0},
        {"layer_sprite_get_blend", 0, 4294967295.0},
        {"layer_sprite_get_alpha", 0, 1},
        {"layer_sprite_get_x", 0, 7},
        {"layer_sprite_get_y", 0, 8},
    };
    // A missing background still counts as visible, unlike a missing tile. The fresh blend of -1
    // is the same 32 set bits as the sprite's 4294967295, here read as signed.
    const Case backgrounds[] = {
        {"layer_background_get_visible", 1, 1}, {"layer_background_get_sprite", -1, 2},
        {"layer_background_get_htiled", 0, 0},  {"layer_background_get_xscale", 1, 1},
        {"layer_background_get_blend", 0, -1},  {"layer_background_get_alpha", 0, 1},
        {"layer_background_get_index", -1, 0},  {"layer_background_get_speed", 0, 1},
    };
    const Case tiles[] = {
        {"layer_tile_get_sprite", -1, 1}, {"layer_tile_get_xscale", 1, 1}, {"layer_tile_get_blend", 0, 4294967295.0},
        {"layer_tile_get_alpha", 0, 1},   {"layer_tile_get_x", 0, 9},      {"layer_tile_get_visible", 0, 1},
    };
    const double sprite = Number("layer_sprite_create", {5, 7, 8, 3});
    const double background = Number("layer_background_create", {5, 2});
    const double tile = Number("layer_tile_create", {5, 9, 10, 1, 2, 3, 4, 5});
    const double missing = 999999;
    for (const Case& c : sprites) {
        EXPECT_EQ(Number(c.getter, {missing}), c.missing) << c.getter;
        EXPECT_EQ(Number(c.getter, {sprite}), c.fresh) << c.getter;
        // The background's id exists, but a sprite getter treats it like a missing element, so the
        // kind is checked as well as the id.
        EXPECT_EQ(Number(c.getter, {background}), c.missing) << c.getter << " of another kind";
    }
    for (const Case& c : backgrounds) {
        EXPECT_EQ(Number(c.getter, {missing}), c.missing) << c.getter;
        EXPECT_EQ(Number(c.getter, {background}), c.fresh) << c.getter;
    }
    for (const Case& c : tiles) {
        EXPECT_EQ(Number(c.getter, {missing}), c.missing) << c.getter;
        EXPECT_EQ(Number(c.getter, {tile}), c.fresh) << c.getter;
    }
    EXPECT_EQ(Numbers(Call("layer_tile_get_region", {tile})), (std::vector<double>{2, 3, 4, 5}));
    // A missing tile gives a plain number instead of an array, so this result must not go through
    // Numbers.
    EXPECT_EQ(Call("layer_tile_get_region", {missing}).Kind(), KIND_NUMBER);
    // The getters stay silent about missing elements, whereas layer_get_depth prints a message for
    // a missing layer.
    EXPECT_EQ(m_console.text, "");
}

TEST_F(LayerFunctionsTest, ElementSettersStoreAsGivenAndExistenceLooksOnTheGivenLayer)
{
    StartRoom();
    const double other = Number("layer_create", {20});
    const double sprite = Number("layer_sprite_create", {5, 0, 0, 1});
    const double tile = Number("layer_tile_create", {5, 0, 0, 1, 0, 0, 8, 8});
    const double background = Number("layer_background_create", {5, 1});
    Number("layer_sprite_blend", {sprite, 0xFFFFFF});
    // Only the 24 bits given come back: 0xFFFFFF is 16777215, not the 4294967295 of a new sprite,
    // so the setter does not fill the top byte.
    EXPECT_EQ(Number("layer_sprite_get_blend", {sprite}), 16777215.0);
    Number("layer_background_change", {background, 6});
    EXPECT_EQ(Number("layer_background_get_sprite", {background}), 6.0);
    Number("layer_background_index", {background, 2.5});
    EXPECT_EQ(Number("layer_background_get_index", {background}), 2.5);
    // Visibility is kept as on or off: 0.5 reads back as 1 and is not cut down to 0, while the
    // background index above keeps its fraction.
    Number("layer_tile_visible", {tile, 0.5});
    EXPECT_EQ(Number("layer_tile_get_visible", {tile}), 1.0);
    Number("layer_tile_visible", {tile, 0});
    EXPECT_EQ(Number("layer_tile_get_visible", {tile}), 0.0);
    Number("layer_tile_blend", {tile, 16777215});
    EXPECT_EQ(Number("layer_tile_get_blend", {tile}), 16777215.0);

    EXPECT_EQ(Number("layer_sprite_exists", {5, sprite}), 1.0);
    // With two arguments both the layer and the kind must match: the sprite is not found on the
    // other layer, nor on layer 5 when asked for as a background or tile.
    EXPECT_EQ(Number("layer_sprite_exists", {other, sprite}), 0.0);
    EXPECT_EQ(Number("layer_background_exists", {5, sprite}), 0.0);
    EXPECT_EQ(Number("layer_tile_exists", {sprite}), 1.0) << "one argument: any kind";
    EXPECT_EQ(Number("layer_tile_exists", {5, sprite}), 0.0);
    // A wrong argument count still returns a value, 0 here and -1 from the two calls below. Each
    // error text is read right after its call, before the next error replaces it.
    EXPECT_EQ(Number("layer_tile_exists", {}), 0.0);
    EXPECT_STREQ(RuntimeError_LastText(), "layer_tile_exists() - takes one or two parameters");
    EXPECT_EQ(Number("layer_tile_x", {tile}), -1.0);
    EXPECT_STREQ(RuntimeError_LastText(), "\"layer_tile_x\"() - wrong number of arguments");
    EXPECT_EQ(Number("layer_sprite_create", {5, 0, 0}), -1.0);
    EXPECT_STREQ(RuntimeError_LastText(), "layer_sprite_create() - wrong number of arguments");

    // Any kind goes by id; instance elements answer their instance.
    Number("layer_sprite_destroy", {tile});
    EXPECT_EQ(Number("layer_tile_exists", {tile}), 0.0);
    // A background has no instance to give, so the answer is -4.
    EXPECT_EQ(Number("layer_instance_get_instance", {background}), -4.0);
    // Relies on the layer's first element still being one of the instances placed at room start,
    // ahead of the background made later. The id passed is the element's, and the answer is the
    // instance's own id.
    const double first = Layer_FindById(Run_Room, 5)->elements.first->id;
    EXPECT_GE(Number("layer_instance_get_instance", {first}), 100000.0);
}

TEST_F(LayerFunctionsTest, LayersAreMadeNamedListedAndMovedInDepth)
{
    StartRoom();
    const double made = Number("layer_create", {100, 7});
    EXPECT_EQ(Number("layer_get_id", {7}), made) << "a number is looked up by its text";
    ScriptValue name = Call("layer_get_name", {made});
    EXPECT_EQ(name.Kind(), KIND_STRING);
    ReleaseValue(&name);
    const double unnamed = Number("layer_create", {100});
    ScriptValue empty = Call("layer_get_name", {unnamed});
    EXPECT_STREQ(empty.str->Text(), "");
    ReleaseValue(&empty);
    // A third layer at depth 100, made as a dynamic one. Neither layer_get_id_at_depth nor
    // layer_get_all lists it below.
    Layer_CreateDynamicLayer(Run_Room, 100);
    EXPECT_EQ(Numbers(Call("layer_get_id_at_depth", {100})), (std::vector<double>{made, unnamed}));
    // A depth without layers gives an array holding one -1, not an empty array.
    EXPECT_EQ(Numbers(Call("layer_get_id_at_depth", {55})), (std::vector<double>{-1}));
    EXPECT_EQ(Numbers(Call("layer_get_all", {})), (std::vector<double>{5, made, unnamed}));

    // A new depth carries the layer's instances with it.
    Number("layer_depth", {5, 300});
    EXPECT_EQ(Number("layer_get_depth", {5}), 300.0);
    EXPECT_EQ(RoomActiveInstances.first->m_depth, 300.0f);
    EXPECT_EQ(Number("layer_get_depth", {12345}), -1.0);
    EXPECT_EQ(m_console.text, "layer_get_depth() - layer not found in current room\n");

    Number("layer_force_draw_depth", {1, 20000});
    EXPECT_EQ(Number("layer_is_draw_depth_forced", {}), 1.0);
    // The requested 20000 is limited to 16000.
    EXPECT_EQ(Number("layer_get_forced_depth", {}), 16000.0);
}

TEST_F(LayerFunctionsTest, InstancesOnALayerAreFoundByObjectAndDeactivatedAndActivatedTogether)
{
    StartRoom();
    // Object indices are looked up by name among the game's three objects, so the test does not
    // depend on the order they were loaded in.
    int32_t base = -1;
    int32_t other = -1;
    for (int32_t i = 0; i < 3; ++i) {
        const std::string object = Object_GetName(i);
        if (object == "base")
            base = i;
        if (object == "other")
            other = i;
    }
    EXPECT_EQ(Number("layer_has_instance", {5, static_cast<double>(base)}), 1.0) << "a parent finds its children";
    // Not found is -1 here, not the 0 that the element exists calls give.
    EXPECT_EQ(Number("layer_has_instance", {5, static_cast<double>(other)}), -1.0);
    const double id = RoomActiveInstances.first->m_id;
    EXPECT_EQ(Number("layer_has_instance", {5, id}), 1.0);

    Number("instance_deactivate_layer", {5});
    // Deactivation only marks the instances; they leave and rejoin the active list when
    // UpdateActiveLists runs, so each count is read after it.
    UpdateActiveLists();
    EXPECT_EQ(RoomActiveInstances.count, 0);
    Number("instance_activate_layer", {5});
    UpdateActiveLists();
    // Both instances return, so the layer still finds them while they are off the active list.
    EXPECT_EQ(RoomActiveInstances.count, 2);
}

}  // namespace
