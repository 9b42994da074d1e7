// Cameras: the built matrices and the room region they show, following a
// target inside borders at a limited speed, the fixed view slots across room
// start and end, saved cameras, and the camera and view built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "instance/EventLogFixture.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "room/Camera.h"
#include "room/CameraFunctions.h"
#include "room/LayerLifecycle.h"
#include "room/NumberCalls.h"
#include "room/Room.h"
#include "room/RoomDataServices.h"
#include "room/RunRoomSwitch.h"
#include "vm/IBuffer.h"
#include "vm/InstanceIdMap.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"

namespace {

// Where a row vector lands: p x M, divided by w.
std::vector<float> Transform(const Matrix& m, float x, float y, float z)
{
    // The translation sits in m[12] to m[14], so the point is a row vector with w = 1 and out[3]
    // is the resulting w. The same helper serves forward and inverse matrices.
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c] + m.m[12 + c];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

// Cameras live in globals, so the fixture clears them both before a test and when the running game
// is freed. Tests that need a room call LoadRooms themselves; the others work on bare cameras.
class CameraTest : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        // No camera of a game another suite ran is left: ids start at 0.
        g_CameraManager.FreeAll();
        // The default camera's id is kept outside the manager, so it goes back to -1, no camera,
        // together with the slots.
        g_DefaultCameraId = -1;
        FillRoomDataServices();
        // The built-ins are found by name, so they have to be registered before a test calls one.
        Camera_RegisterFunctions();
    }
    void FreeRunning() override
    {
        // The game ends first, while its cameras still exist, because ending a room frees that
        // room's camera copies. Only then are the remaining cameras dropped.
        Run_EndGame();
        Run_FreePersistentCarryList();
        g_CameraManager.FreeAll();
        g_DefaultCameraId = -1;
    }

    // A version-2 game of one object and two rooms: "one" (1000 x 800, with
    // an instance of o at 100, 100 and view 0 following o) and "two".
    void LoadRooms(const std::string& oneSettings = "")
    {
        // oneSettings is spliced into the header line of room "one", so "persistent=1" affects
        // that room alone. Object o gets index 0, and the rooms get indices 0 and 1, which the
        // tests use as plain numbers.
        LoadGame("game v2=1\nobject o\nend\nroom one width=1000 height=800 " + oneSettings +
                 "\n instance o x=100 y=100\n view 0 visible=1 width=320 height=240 follow=o\nend\nroom two\nend\n");
        Run_StartGame();
    }
};

TEST_F(CameraTest, OrthographicBuildLooksAtTheViewCentreAndMapsTheViewOntoClipSpace)
{
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->SetViewWidth(640);
    camera->SetViewHeight(480);
    // The setters only store the size; the matrices are read after this explicit rebuild.
    camera->RebuildFromView();
    EXPECT_TRUE(camera->IsOrthographic());
    // The eye sits at (320, 240, -16000): the inverse view moves the origin
    // there.
    const Matrix inverseView = camera->m_invView;
    // The eye is the view's centre: 640 / 2 = 320 and 480 / 2 = 240, with the view's corner at (0,
    // 0).
    EXPECT_FLOAT_EQ(inverseView.m[12], 320.0f);
    EXPECT_FLOAT_EQ(inverseView.m[13], 240.0f);
    EXPECT_FLOAT_EQ(inverseView.m[14], -16000.0f);
    // The view's right bottom corner must land on (+1, +1). Room y grows downwards, so a y axis
    // flipped in the projection would give -1 here.
    const auto corner = Transform(camera->GetViewProjMat(), 640.0f, 480.0f, 0.0f);
    EXPECT_NEAR(corner[0], 1.0f, 1e-5);
    EXPECT_NEAR(corner[1], 1.0f, 1e-5);
}

TEST_F(CameraTest, ClipSpaceMapsBackToTheRoomRectangleAndApplyShowsIt)
{
    // view (100, 50) 320 x 240: clip corners come back as room corners,
    // turned with the view angle.
    struct Case {
        float angle;
        float clipX, clipY;
        float roomX, roomY;
    };
    // The view's centre is (100 + 160, 50 + 120) = (260, 170). In the turned case half the width,
    // 160, is added to y instead of x: 170 + 160 = 330, while x stays 260.
    const Case cases[] = {
        {0.0f, -1.0f, -1.0f, 100.0f, 50.0f},
        {0.0f, 1.0f, 1.0f, 420.0f, 290.0f},
        {0.0f, 0.0f, 0.0f, 260.0f, 170.0f},
        // A quarter turn: the clip x axis runs along the room's y axis.
        {90.0f, 1.0f, 0.0f, 260.0f, 330.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // Each case makes a new camera and none is destroyed, so the first, unturned case keeps id
        // 0 for the region check after the loop.
        CCamera* camera = g_CameraManager.CreateCamera();
        camera->SetViewX(100);
        camera->SetViewY(50);
        camera->SetViewWidth(320);
        camera->SetViewHeight(240);
        camera->SetViewAngle(c.angle);
        camera->RebuildFromView();
        const auto room = Transform(camera->GetInvViewProjMat(), c.clipX, c.clipY, 0.0f);
        EXPECT_NEAR(room[0], c.roomX, 1e-3);
        EXPECT_NEAR(room[1], c.roomY, 1e-3);
    }
    CCamera* camera = g_CameraManager.FindCamera(g_CameraManager.Capacity() > 0 ? 0 : -1);
    ASSERT_NE(camera, nullptr);
    camera->Apply();
    const IntRect visible = Graphics_GetVisibleRegion();
    // Whole pixels around (100, 50) - (420, 290).
    EXPECT_EQ(visible.left, 99);
    // Left and top come out one pixel before the view's edge (99 for 100, 49 for 50), while right
    // and bottom equal it.
    EXPECT_EQ(visible.top, 49);
    EXPECT_EQ(visible.right, 420);
    EXPECT_EQ(visible.bottom, 290);
}

TEST_F(CameraTest, FollowingKeepsTheTargetInsideTheBordersWithinTheRoomAtALimitedSpeed)
{
    // FollowTarget needs a running room for its clamping and a live instance as its target.
    LoadRooms();
    CInstance* target = RoomActiveInstances.first;
    ASSERT_NE(target, nullptr);
    struct Case {
        const char* what;
        float border;
        float viewWidth;
        float viewX;
        float targetX;
        float speed;
        int32_t roomWidth;
        float expected;
    };
    // Right push: 630 + 32 - 640 = 22. Left push: 20 - 32 = -12, clamped to 0. Border 400 exceeds
    // the half width 320, so the target is centred: 500 - 320 = 180. The limited case wants 618 +
    // 32 - 640 = 10 but moves only 4. In the last case the room's right edge decides: 300 - 640 =
    // -340. A speed of -1 sets no limit.
    const Case cases[] = {
        {"left border pushes, the room clamps", 32, 640, 0, 20, -1, 1000, 0},
        {"right border pushes", 32, 640, 0, 630, -1, 1000, 22},
        {"borders wider than half centre", 400, 640, 0, 500, -1, 2000, 180},
        {"the speed limits the move", 32, 640, 0, 618, 4, 1000, 4},
        {"a view wider than the room ends left of it", 32, 640, 0, 100, -1, 300, -340},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run_Room->width = c.roomWidth;
        CCamera* camera = g_CameraManager.CreateCamera();
        camera->m_viewX = c.viewX;
        camera->m_viewWidth = c.viewWidth;
        camera->m_viewHeight = 200;
        camera->m_borderX = c.border;
        camera->m_speedX = c.speed;
        camera->m_speedY = -1;
        camera->m_target = target->m_id;
        target->m_x = c.targetX;
        camera->FollowTarget();
        EXPECT_FLOAT_EQ(camera->GetViewX(), c.expected);
        // The matrices follow the view.
        EXPECT_FLOAT_EQ(camera->m_invView.m[12], c.expected + c.viewWidth / 2);
    }
}

TEST_F(CameraTest, AnObjectTargetFollowsItsFirstLiveInstanceAndAnUpdateScriptReplacesFollowing)
{
    LoadRooms();
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->m_viewWidth = 100;
    camera->m_viewHeight = 100;
    camera->m_speedX = camera->m_speedY = -1;
    // A border of 60 is more than half of the 100-wide view, so the target at 100 puts the view at
    // 100 - 50 = 50 on both axes.
    camera->m_borderX = camera->m_borderY = 60;  // always centred
    // The field takes either an instance id, as in the test above, or an object index, as here.
    camera->m_target = 0;                        // object o
    camera->FollowTarget();
    EXPECT_FLOAT_EQ(camera->GetViewX(), 50.0f);
    EXPECT_FLOAT_EQ(camera->GetViewY(), 50.0f);

    // A deactivated instance is passed over: nothing live, nothing moves.
    RoomActiveInstances.first->m_instanceFlags |= INSTANCE_DEACTIVATED;
    // Following this position would move the view to 500 - 50 = 450, so a view still at 50 shows
    // that the instance was skipped.
    RoomActiveInstances.first->m_x = 500;
    camera->FollowTarget();
    EXPECT_FLOAT_EQ(camera->GetViewX(), 50.0f);
    // The target is live again and still at 500, so the last check can only hold because of the
    // update script.
    RoomActiveInstances.first->m_instanceFlags &= ~INSTANCE_DEACTIVATED;

    // With an update script the camera does not follow (the script index
    // names no script, so nothing runs at all).
    camera->m_updateScript = 7;
    camera->FollowTarget();
    EXPECT_FLOAT_EQ(camera->GetViewX(), 50.0f);
}

TEST_F(CameraTest, RoomStartFillsTheFixedSlotsAndRoomEndFreesTheCopiesOfANonPersistentRoom)
{
    LoadRooms();
    // The default camera, then the eight asset cameras of each room.
    EXPECT_EQ(g_DefaultCameraId, 0);
    // The id is read before the room changes, since Run_Room then stands for another room.
    const int32_t copy = Run_Room->views[0].camera;
    CCamera* running = g_CameraManager.FindCamera(copy);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(running->m_madeDuringRoom);
    EXPECT_NE(copy, Room_Get(0)->views[0].camera);
    // Slot 0 holds the default camera and view 0's camera follows in slot 1, so a view's slot is
    // one past its number.
    EXPECT_EQ(g_CameraManager.FixedSlot(0), g_CameraManager.FindCamera(0));
    EXPECT_EQ(g_CameraManager.FixedSlot(1), running);
    EXPECT_FLOAT_EQ(running->GetViewWidth(), 320.0f);
    // Target 0 is the index of object o, taken over from the view's follow setting.
    EXPECT_EQ(running->m_target, 0);

    Run_GotoRoom(1);
    // Room two's copies may take the freed ids again, but none follows o.
    for (int32_t id = 0; id < g_CameraManager.Capacity(); ++id) {
        const CCamera* camera = g_CameraManager.FindCamera(id);
        // The flag separates the running room's copies from the asset cameras, which outlive the
        // room. Empty slots below the capacity give null and are passed over.
        EXPECT_FALSE(camera != nullptr && camera->m_madeDuringRoom && camera->m_target == 0) << id;
    }
    // The asset's own camera stays.
    EXPECT_NE(g_CameraManager.FindCamera(Room_Get(0)->views[0].camera), nullptr);
}

TEST_F(CameraTest, APersistentRoomKeepsItsViewCameras)
{
    LoadRooms("persistent=1");
    const int32_t copy = Run_Room->views[0].camera;
    Run_GotoRoom(1);
    EXPECT_NE(g_CameraManager.FindCamera(copy), nullptr);
    Run_GotoRoom(0);
    // Coming back must reuse the kept camera under the same id, not make a new copy from the
    // asset.
    EXPECT_EQ(Run_Room->views[0].camera, copy);
    EXPECT_EQ(g_CameraManager.FixedSlot(1), g_CameraManager.FindCamera(copy));
}

TEST_F(CameraTest, AFreedCameraLeavesTheFixedSlotsAndIsNotFoundThroughThem)
{
    LoadRooms();
    const int32_t id = Run_Room->views[0].camera;
    ASSERT_NE(g_CameraManager.FixedSlot(1), nullptr);
    // Made active first, so that destroying it has to clear the active camera as well as the fixed
    // slot.
    g_CameraManager.SetActiveCamera(id);
    Number("camera_destroy", {static_cast<double>(id)});
    EXPECT_EQ(g_CameraManager.FixedSlot(1), nullptr);
    EXPECT_EQ(g_CameraManager.FindCamera(id), nullptr);
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);
    EXPECT_EQ(Number("camera_get_active", {}), -1.0);
}

// A buffer of values, narrowed as the codes say.
class ValueBuffer : public IBuffer {
public:
    // Narrowing to float or 32-bit integer loses what a real buffer would lose, so a field saved
    // with too small a code shows up after loading. Every value takes one element, whatever its
    // code.
    int Write(int code, const ScriptValue* value) override
    {
        ScriptValue copy = *value;
        if (code == BUFFER_F32)
            copy.real = static_cast<float>(copy.real);
        else if (code == BUFFER_S32)
            copy.real = static_cast<int32_t>(copy.real);
        m_values.push_back(copy.real);
        return 0;
    }
    // The code is ignored because values come back in the order they were written. Reading past
    // the end gives -1 and leaves the output untouched.
    int Read(int, ScriptValue* out) override
    {
        if (m_read >= m_values.size())
            return -1;
        // Whatever the output still holds is released before its fields are overwritten; otherwise
        // a string or array reference would be lost.
        ReleaseValue(out);
        out->real = m_values[m_read++];
        out->flags = 0;
        out->kind = KIND_NUMBER;
        return 0;
    }
    // Every stored value counts as four bytes, whatever its code.
    int64_t BytesLeft() const override { return 4 * static_cast<int64_t>(m_values.size() - m_read); }

    std::vector<double> m_values;
    // Reading has its own position, so a buffer just filled can be read from its start without a
    // seek.
    size_t m_read = 0;
};

TEST_F(CameraTest, SavedCamerasComeBackInTheirSlotsWithTheirFields)
{
    // A manager of its own starts with no cameras, so ids run from 0 and the global cameras stay
    // out of the count.
    CCameraManager manager;
    for (int i = 0; i < 6; ++i)
        manager.CreateCamera();
    for (int id : {2, 3, 4})
        manager.DestroyById(id);
    CCamera* five = manager.FindCamera(5);
    five->m_viewX = 12.5f;
    five->m_target = 100007;
    five->m_beginScript = 3;
    ValueBuffer buffer;
    manager.SaveToBuffer(&buffer);
    // Capacity counts slots, not cameras: six were made and three remain, yet eight slots are
    // saved.
    ASSERT_EQ(manager.Capacity(), 8);
    // Capacity, then per slot a flag and, for a camera, 112 values.
    ASSERT_EQ(buffer.m_values.size(), 1u + 8u + 3u * 112u);
    std::vector<double> flags;
    // Starts past the capacity and steps 113 over a filled slot (flag and 112 values) or 1 over an
    // empty one. The flags are therefore at 1, 114, 227, 228, 229, 230, 343 and 344, and the walk
    // ends at 345.
    for (size_t at = 1; at < buffer.m_values.size();) {
        flags.push_back(buffer.m_values[at]);
        at += buffer.m_values[at] != 0 ? 113 : 1;
    }
    EXPECT_EQ(flags, (std::vector<double>{1, 1, 0, 0, 0, 1, 0, 0}));

    // An extra camera that is not in the saved data; loading has to remove it, whichever free slot
    // it took.
    manager.CreateCamera();
    ASSERT_TRUE(manager.LoadFromBuffer(&buffer));
    for (int id : {0, 1, 5})
        EXPECT_NE(manager.FindCamera(id), nullptr) << id;
    for (int id : {2, 3, 4, 6})
        EXPECT_EQ(manager.FindCamera(id), nullptr) << id;
    // Looked up again, since loading replaces the cameras and the earlier pointer may no longer be
    // valid.
    five = manager.FindCamera(5);
    EXPECT_FLOAT_EQ(five->GetViewX(), 12.5f);
    EXPECT_EQ(five->m_target, 100007);
    EXPECT_EQ(five->m_beginScript, 3);
    EXPECT_FALSE(five->m_madeDuringRoom);
}

TEST_F(CameraTest, ALoadedCameraIdOutsideTheSavedArrayIsRefusedNotGrownTo)
{
    CCameraManager manager;
    CCamera* camera = manager.CreateCamera();
    ValueBuffer buffer;
    manager.SaveToBuffer(&buffer);
    // The camera's id (after capacity and flag) becomes a huge slot.
    ASSERT_EQ(buffer.m_values[2], camera->GetId());
    buffer.m_values[2] = 2000000000;
    EXPECT_FALSE(manager.LoadFromBuffer(&buffer)) << "the load fails";
    // The capacity stays at the saved single slot, so the huge id never sized an allocation.
    EXPECT_EQ(manager.Capacity(), 1);
    EXPECT_EQ(manager.FindCamera(2000000000), nullptr);
}

TEST_F(CameraTest, BuiltinsCreateQueryAndChangeCameras)
{
    const double id = Number("camera_create", {});
    EXPECT_GE(id, 0.0);
    EXPECT_EQ(Number("camera_get_view_width", {id}), 0.0);

    // Only the position and size are given, so the checks below cover the defaults: no turn, no
    // target (-1), no speed limit (-1) and no border.
    const double view = Number("camera_create_view", {0, 0, 640, 480});
    EXPECT_EQ(Number("camera_get_view_angle", {view}), 0.0);
    EXPECT_EQ(Number("camera_get_view_target", {view}), -1.0);
    EXPECT_EQ(Number("camera_get_view_speed_x", {view}), -1.0);
    EXPECT_EQ(Number("camera_get_view_border_y", {view}), 0.0);
    EXPECT_TRUE(g_CameraManager.FindCamera(static_cast<int32_t>(view))->IsOrthographic());
    // The matrices are ready without a further call: 0 + 640 / 2 = 320.
    EXPECT_FLOAT_EQ(g_CameraManager.FindCamera(static_cast<int32_t>(view))->m_invView.m[12], 320.0f);

    // Unknown ids: -1 and nothing else.
    EXPECT_EQ(Number("camera_get_view_x", {999}), -1.0);

    // A new position marks the view dirty; the matrix read rebuilds it.
    Number("camera_set_view_pos", {view, 100, 10});
    // The flag is checked before the matrix is read, because the read clears it.
    EXPECT_TRUE(g_CameraManager.FindCamera(static_cast<int32_t>(view))->IsViewDirty());
    ScriptValue matrix = Call("camera_get_view_mat", {view});
    ASSERT_EQ(matrix.Kind(), static_cast<uint32_t>(KIND_ARRAY));
    // The matrix comes back as one row of 16 numbers, in the order of Matrix::m. Entry 12 is the x
    // translation: -(100 + 320) = -420.
    ASSERT_EQ(matrix.arr->rows[0].length, 16);
    // The translation row holds -(eye) for an unturned view: x -420.
    EXPECT_FLOAT_EQ(static_cast<float>(matrix.arr->rows[0].values[12].real), -420.0f);
    EXPECT_FALSE(g_CameraManager.FindCamera(static_cast<int32_t>(view))->IsViewDirty());
    // The caller owns the returned array and releases it after the last look at its rows.
    ReleaseValue(&matrix);

    Number("camera_set_view_size", {view, 64, 32});
    EXPECT_EQ(Number("camera_get_view_height", {view}), 32.0);
    // The target is stored as given; this test loads no game, so the id need not name a live
    // instance.
    Number("camera_set_view_target", {view, 100003});
    EXPECT_EQ(Number("camera_get_view_target", {view}), 100003.0);

    // camera_set_default takes only an id that names a camera.
    Number("camera_set_default", {view});
    EXPECT_EQ(Number("camera_get_default", {}), view);
    Number("camera_set_default", {555});
    // The refused id leaves the earlier default in place instead of resetting it to -1.
    EXPECT_EQ(Number("camera_get_default", {}), view);
}

TEST_F(CameraTest, WrongArgumentCountsAndBadMatrixArraysAreReportedAndChangeNothing)
{
    const double id = Number("camera_create", {});
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    };
    const Case cases[] = {
        {"camera_create", {1}, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", {0, 0, 1}, "camera_create_view() - must have at least 4 arguments"},
        {"camera_destroy", {}, "camera_destroy() - wrong number of arguments"},
        {"camera_set_view_pos", {id, 1}, "camera_set_view_pos() - wrong number of arguments"},
        {"camera_get_view_x", {id, 1}, "camera_get_view_x() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Number(c.name, c.args), -1.0);
        // Only a part of the text is compared, so anything the error report puts around the
        // message does not matter.
        EXPECT_NE(std::string(RuntimeError_LastText()).find(c.message), std::string::npos) << RuntimeError_LastText();
    }
    EXPECT_NE(g_CameraManager.FindCamera(static_cast<int32_t>(id)), nullptr);

    // A 15-entry array: the projection stays as it was.
    CCamera* camera = g_CameraManager.FindCamera(static_cast<int32_t>(id));
    // A copy, because GetProjMat refers to the camera's own matrix; a reference would later be
    // compared with itself.
    const Matrix before = camera->GetProjMat();
    ScriptValue args[2];
    args[0].real = id;
    args[0].flags = 0;
    args[0].kind = KIND_NUMBER;
    // The value has to be in a defined state before the first element write turns it into an
    // array. Indices 0 to 14 then give a length of 15, one short.
    SetValueUndefined(&args[1]);
    for (int i = 0; i < 15; ++i) {
        ScriptValue* element = GetArrayElementForWrite(&args[1], i);
        element->real = 2.0;
        element->flags = 0;
        element->kind = KIND_NUMBER;
    }
    // Number passes plain numbers only, so the array case looks up the routine and calls it
    // directly with its own arguments.
    int32_t setProj = -1;
    ASSERT_TRUE(BuiltinFunction_FindByName("camera_set_proj_mat", &setProj));
    ScriptValue result;
    BuiltinFunctions[setProj].routine(&result, nullptr, nullptr, 2, args);
    EXPECT_NE(std::string(RuntimeError_LastText()).find("camera_set_proj_mat() - must be 16 entries in array"),
              std::string::npos)
        << RuntimeError_LastText();
    EXPECT_EQ(memcmp(&before, &camera->GetProjMat(), sizeof before), 0);
    // A number where the array belongs has no record to read.
    ReleaseValue(&args[1]);
    args[1].real = 3;
    args[1].flags = 0;
    args[1].kind = KIND_NUMBER;
    BuiltinFunctions[setProj].routine(&result, nullptr, nullptr, 2, args);
    EXPECT_NE(std::string(RuntimeError_LastText()).find("camera_set_proj_mat() - array invalid"), std::string::npos)
        << RuntimeError_LastText();
    EXPECT_EQ(memcmp(&before, &camera->GetProjMat(), sizeof before), 0);
}

TEST_F(CameraTest, ViewBuiltinsReachTheCurrentRoomsViewsWithOutOfRangeViewsOnView0)
{
    LoadRooms();
    // A room has eight views, 0 to 7, so 9 is out of range and the write lands on view 0.
    Number("view_set_xport", {9, 100});
    EXPECT_EQ(Run_Room->views[0].portX, 100);
    Number("view_set_hport", {3, 77});
    EXPECT_EQ(Run_Room->views[3].portHeight, 77);
    EXPECT_EQ(Number("view_get_hport", {3}), 77.0);
    EXPECT_EQ(Number("view_get_camera", {0}), static_cast<double>(Run_Room->views[0].camera));
    Number("view_set_camera", {2, 5});
    EXPECT_EQ(Run_Room->views[2].camera, 5);
    // Too few arguments read nothing and change nothing.
    Number("view_set_yport", {1});
    EXPECT_EQ(Run_Room->views[1].portY, 0);
    // A view query without arguments gives 0, unlike the camera queries, which give -1 on a wrong
    // count.
    EXPECT_EQ(Number("view_get_visible", {}), 0.0);
}

}  // namespace
