// The display manager against a faked monitor: the view and window sizes it
// computes, the rooms it gives the shared camera, its size steps and the
// camera easing. The display, window, surface, room and camera built-ins
// are recorders here, so each test reads exactly what the routine asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/GameCode.h"
#include "game/GameFixture.h"
#include "game/GameRoutines.h"
#include "vm/Results.h"
#include "vm/ValueConvert.h"

namespace {

namespace V = GameVar;

int s_displayWidth = 1920;
int s_displayHeight = 1080;

// Tests run one of the manager's events directly, then check three things: the variables on
// manager, the globals, and the recorded calls as text. Built-ins without an entry in Answers are
// only recorded here.
class DisplayManager : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        for (const char* name :
             {"display_get_width", "display_get_height", "window_set_size", "window_center", "surface_resize",
              "display_set_gui_size", "room_exists", "room_set_view_enabled", "room_set_viewport", "room_set_camera",
              "camera_create_view", "camera_set_view_size", "camera_get_view_width", "camera_get_view_height",
              "camera_get_view_x", "camera_get_view_y", "camera_set_view_pos"})
            StandIn(name);
        Answers()["display_get_width"] = [](ScriptValue* r, int, ScriptValue*) { Result_SetReal(r, s_displayWidth); };
        Answers()["display_get_height"] = [](ScriptValue* r, int, ScriptValue*) { Result_SetReal(r, s_displayHeight); };
        // Only rooms 0, 1 and 2 exist; negative indexes and those above 2 are refused.
        Answers()["room_exists"] = [](ScriptValue* r, int, ScriptValue* args) {
            Result_SetBool(r, GetArgReal(args, 0) >= 0 && GetArgReal(args, 0) <= 2);
        };
        // A fixed camera id that is easy to recognise in the later calls that must pass it on.
        Answers()["camera_create_view"] = [](ScriptValue* r, int, ScriptValue*) { Result_SetReal(r, 7); };
        // These variables outlive a test, so they are set back here; otherwise a test would start
        // with the monitor of the one before.
        s_displayWidth = 1920;
        s_displayHeight = 1080;
        LoadGame();
        RunInitGame();
        manager = NewInstance(0);
    }

    // Keeps the order of the calls and matches by prefix only, so "room_" gathers the whole family
    // of room built-ins into one sequence.
    std::vector<std::string> CallsOf(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& call : Calls())
            if (call.compare(0, prefix.size(), prefix) == 0)
                out.push_back(call);
        return out;
    }

    CInstance* manager = nullptr;
};

TEST_F(DisplayManager, SizesViewAndWindowFromTheMonitor)
{
    struct Case {
        int width, height;
        int viewWidth, viewHeight, maxZoom;
        const char* window;
    };
    // The view is 360 high and takes the monitor's proportions: 360 * 1280 / 1024 = 450. max_zoom
    // is how many whole views fit across the monitor, counted with the final even width: 2560 /
    // 854 is just under 3 and gives 2, and 1283 / 642 is just under 2 and gives 1. The window is
    // the view at zoom 2, so 450x360 opens as 900x720.
    const Case kCases[] = {
        {1920, 1080, 640, 360, 3, "window_set_size(1280, 720)"},
        {1280, 1024, 450, 360, 2, "window_set_size(900, 720)"},
        // 853.33 rounds to the odd 853, which is widened to 854.
        {2560, 1080, 854, 360, 2, "window_set_size(1708, 720)"},
        // A monitor lower than the screen: the view is wider than the monitor.
        {320, 240, 480, 360, 0, "window_set_size(960, 720)"},
        // Exact halves go to the even neighbour: 640.5 to 640, 641.5 to 642.
        {1281, 720, 640, 360, 2, "window_set_size(1280, 720)"},
        {1283, 720, 642, 360, 1, "window_set_size(1284, 720)"},
    };
    for (const Case& c : kCases) {
        // Create runs once per case on the same instance, so the record is emptied to leave only
        // this case's calls.
        Calls().clear();
        s_displayWidth = c.width;
        s_displayHeight = c.height;
        vtl_Object_oDisplay_Manager_Create_0(manager, manager);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(OwnReal(manager, V::ideal_width), c.viewWidth) << what;
        EXPECT_EQ(OwnReal(manager, V::ideal_height), c.viewHeight) << what;
        EXPECT_EQ(GlobalReal(V::max_zoom), c.maxZoom) << what;
        // Holds even for 320x240, where max_zoom is 0 and the window still opens at twice the
        // view.
        EXPECT_EQ(GlobalReal(V::current_zoom), 2) << what << ": Create does not clamp the zoom";
        EXPECT_EQ(GlobalReal(V::Main_Camera), 7) << what;
        const std::string view = std::to_string(c.viewWidth) + ", " + std::to_string(c.viewHeight);
        // Comparing whole vectors also proves the built-in was called exactly once.
        EXPECT_EQ(CallsOf("window_set_size"), std::vector<std::string>{c.window}) << what;
        EXPECT_EQ(CallsOf("display_set_gui_size"), std::vector<std::string>{"display_set_gui_size(" + view + ")"})
            << what;
        // The view starts at 0, 0 with no rotation, and -4 is the engine's "no instance", so the
        // camera follows nothing.
        EXPECT_EQ(CallsOf("camera_create_view"),
                  std::vector<std::string>{"camera_create_view(0, 0, " + view + ", 0, -4, 0, 0, 0, 0)"})
            << what;
        EXPECT_EQ(CallsOf("camera_set_view_size"), std::vector<std::string>{"camera_set_view_size(7, " + view + ")"})
            << what;
    }
}

TEST_F(DisplayManager, GivesEveryRoomButTheFirstTheSharedCamera)
{
    vtl_Object_oDisplay_Manager_Create_0(manager, manager);
    // Pins the order within a room: its existence is asked first, then the view is enabled,
    // viewport 0 gets the view size and the camera is assigned. Room 0 does not appear at all, not
    // even in a room_exists call.
    EXPECT_EQ(CallsOf("room_"),
              (std::vector<std::string>{"room_exists(1)", "room_set_view_enabled(1, 1)",
                                        "room_set_viewport(1, 0, 1, 0, 0, 640, 360)", "room_set_camera(1, 0, 7)",
                                        "room_exists(2)", "room_set_view_enabled(2, 1)",
                                        "room_set_viewport(2, 0, 1, 0, 0, 640, 360)", "room_set_camera(2, 0, 7)"}));
    // The width and height targets are factors of the ideal size, so 1 means the full view;
    // halving them below gives 0.5.
    for (int32_t slot : {V::camera_zoom_wtarget, V::camera_zoom_htarget})
        EXPECT_EQ(OwnReal(manager, slot), 1);
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_otarget), -4);
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_xtarget), 0);
}

TEST_F(DisplayManager, SizeStepsStayWithinOneAndTheMonitor)
{
    struct Case {
        int width, height;
        std::vector<int> events;  // 12 up, 13 down
        std::vector<int> zooms;   // current_zoom after each
    };
    // Both cases start from zoom 2. With max_zoom 3, up gives 3 and then stays there; down gives
    // 2, then 1, and stops at 1.
    const Case kCases[] = {
        {1920, 1080, {12, 12, 13, 13, 13}, {3, 3, 2, 1, 1}},
        // max_zoom 0: up changes nothing but still re-applies the size.
        {320, 240, {12, 13, 13}, {2, 1, 1}},
    };
    for (const Case& c : kCases) {
        s_displayWidth = c.width;
        s_displayHeight = c.height;
        // Create also puts current_zoom back to 2, so the second case does not inherit the 1 that
        // the first one ended on.
        vtl_Object_oDisplay_Manager_Create_0(manager, manager);
        for (size_t i = 0; i < c.events.size(); ++i) {
            // Emptied before each event, so the counts below belong to a single size step.
            Calls().clear();
            if (c.events[i] == 12)
                vtl_Object_oDisplay_Manager_Other_12(manager, manager);
            else
                vtl_Object_oDisplay_Manager_Other_13(manager, manager);
            const int zoom = c.zooms[i];
            EXPECT_EQ(GlobalReal(V::current_zoom), zoom) << c.width << " step " << i;
            // The window is the view times the zoom: 640x360 at zoom 3 gives 1920x1080.
            const int w = static_cast<int>(OwnReal(manager, V::ideal_width)) * zoom;
            const int h = static_cast<int>(OwnReal(manager, V::ideal_height)) * zoom;
            EXPECT_EQ(CallsOf("window_set_size"), (std::vector<std::string>{"window_set_size(" + std::to_string(w) +
                                                                            ", " + std::to_string(h) + ")"}))
                << c.width << " step " << i;
            // Also holds for the steps that leave the zoom as it was: the size is applied again
            // each time.
            EXPECT_EQ(CallsOf("surface_resize").size(), 1u);
        }
    }
}

TEST_F(DisplayManager, StepEasesFivePercentTowardTheTargets)
{
    vtl_Object_oDisplay_Manager_Create_0(manager, manager);
    // Answers set after Create, so only the Step event sees a camera that is away from its
    // targets.
    Answers()["camera_get_view_width"] = [](ScriptValue* r, int, ScriptValue*) { Result_SetReal(r, 600); };
    Answers()["camera_get_view_height"] = [](ScriptValue* r, int, ScriptValue*) { Result_SetReal(r, 350); };
    Answers()["camera_get_view_x"] = [](ScriptValue* r, int, ScriptValue*) { Result_SetReal(r, 100); };
    Answers()["camera_get_view_y"] = [](ScriptValue* r, int, ScriptValue*) { Result_SetReal(r, -20); };
    // Create sets the view size too; without this the count of one below would include its call.
    Calls().clear();
    vtl_Object_oDisplay_Manager_Step_0(manager, manager);
    const std::vector<std::string> size = CallsOf("camera_set_view_size");
    const std::vector<std::string> pos = CallsOf("camera_set_view_pos");
    ASSERT_EQ(size.size(), 1u);
    ASSERT_EQ(pos.size(), 1u);
    // 600 + (640 - 600) * 0.05, 350 + (360 - 350) * 0.05; 100 and -20 toward 0.
    EXPECT_NE(size[0].find(", 602, 350.5)"), std::string::npos) << size[0];
    EXPECT_NE(pos[0].find(", 95, -19)"), std::string::npos) << pos[0];
    EXPECT_EQ(GlobalReal(V::max_zoom), 3);
}

TEST_F(DisplayManager, CloseInWithoutTargetOnlyHalvesTheSize)
{
    vtl_Object_oDisplay_Manager_Create_0(manager, manager);
    // Values other than 0 tell the remembered position apart from the position targets, which
    // Create left at 0.
    Answers()["camera_get_view_x"] = [](ScriptValue* r, int, ScriptValue*) { Result_SetReal(r, 12); };
    Answers()["camera_get_view_y"] = [](ScriptValue* r, int, ScriptValue*) { Result_SetReal(r, 34); };
    vtl_Object_oDisplay_Manager_Other_10(manager, manager);
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_wtarget), 0.5);
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_htarget), 0.5);
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_prevx), 12);
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_prevy), 34);
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_xtarget), 0) << "no instance -4: the position targets stay";
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_ytarget), 0);
    // The opposite event sets the factors back to 1 and makes the remembered 12, 34 the position
    // targets, so the view eases back to where it was.
    vtl_Object_oDisplay_Manager_Other_11(manager, manager);
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_wtarget), 1);
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_xtarget), 12);
    EXPECT_EQ(OwnReal(manager, V::camera_zoom_ytarget), 34);
}

}  // namespace
