// The view events of the other pass: Outside View and Boundary View against
// a legacy view's rectangle, a legacy view turned by its angle, and the
// quad a camera's inverse view-projection gives in the version-2 runtime;
// instances with a sprite by their box, instances without one by their
// position.
#include <gtest/gtest.h>

#include <cmath>

#include "data/Objects.h"
#include "data/RoomTable.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "instance/CurrentRoom.h"
#include "instance/EventLogFixture.h"
#include "instance/FramePasses.h"
#include "instance/InstanceServices.h"
#include "vm/InstanceIdMap.h"

namespace {

using Strings = std::vector<std::string>;

// The camera the test's services answer for (id 5).
float g_cameraInverse[16];

bool TestCamera(int32_t id, float inverse[16])
{
    if (id != 5)
        return false;
    for (int i = 0; i < 16; ++i)
        inverse[i] = g_cameraInverse[i];
    return true;
}

// An inverse view-projection whose clip square lands on the room quad with
// centre (cx, cy) and half-axes (ax, ay) and (bx, by).
void SetCamera(float cx, float cy, float ax, float ay, float bx, float by)
{
    const float m[16] = {ax, ay, 0, 0, bx, by, 0, 0, 0, 0, 1, 0, cx, cy, 0, 1};
    for (int i = 0; i < 16; ++i)
        g_cameraInverse[i] = m[i];
}

// An instance at (x, y), with the 16 x 16 box sprite or without a sprite,
// and the events it gets.
struct Case {
    float x, y;
    bool sprite;
    Strings log;
};

class ViewEventsTest : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        OpenRunningRoom();
        m_room->width = 1000;
        m_room->height = 1000;
        m_room->viewsEnabled = true;
        LoadGame("code\n" + LogEntry("outside", "outside") + LogEntry("boundary", "boundary") +
                 "end\nobject o_v\n event other 40 code=outside\n event other 50 code=boundary\nend\n");
        ObjectLists_Build();
        m_box = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(m_box);
        sprite->bboxRight = sprite->bboxBottom = 15;
        sprite->width = sprite->height = 16;
        sprite->frameCount = 1;
        sprite->precise = false;
        m_savedCamera = g_InstanceServices.viewCamera;
        g_InstanceServices.viewCamera = TestCamera;
    }

    void FreeRunning() override
    {
        g_IsVersion2Runtime = false;
        g_InstanceServices.viewCamera = m_savedCamera;
        FreeRunningRoom();
    }

    // Each case alone in the room, one other pass.
    template <size_t N>
    void Expect(const Case (&cases)[N], const char* what)
    {
        for (const Case& c : cases) {
            CInstance* instance = Instance_Create(c.x, c.y, ++m_lastId, Object_FindByName("o_v"), true);
            if (c.sprite)
                instance->SetSpriteIndex(m_box);
            RoomActiveInstances.InsertByDepth(instance);
            InstanceIdMap.Insert(instance->m_id, instance);
            EventLog().clear();
            HandleOther();
            EXPECT_EQ(Log(), c.log) << what << ": " << (c.sprite ? "box" : "point") << " at " << c.x << ", " << c.y;
            RoomActiveInstances.Remove(instance);
            InstanceIdMap.Remove(instance->m_id);
            Instance_Delete(instance);
        }
    }

    RoomView& View() { return m_room->views[0]; }

    int32_t m_box = -1;
    int32_t m_lastId = 100000;
    bool (*m_savedCamera)(int32_t, float*) = nullptr;
};

// A view covering 100..300 x 100..200, as a legacy rectangle and as a
// version-2 camera whose clip y points up.
const Case kRectangleCases[] = {
    {150, 150, true, {}},            // wholly inside
    {95, 150, true, {"boundary"}},   // across the left edge
    {290, 190, true, {"boundary"}},  // across the bottom right corner
    {0, 0, true, {"outside"}},       // away from the view
    {84, 150, true, {"outside"}},    // box 84..99: just short of the left edge
    {85, 150, true, {"boundary"}},   // box 85..100: on the edge line
    {100, 100, false, {}},           // a position on the corner is inside
    {99, 100, false, {"outside"}},  {300.5f, 150, false, {"outside"}},
};

TEST_F(ViewEventsTest, ALegacyViewIsItsRectangle)
{
    View() = RoomView();
    View().visible = true;
    View().x = 100;
    View().y = 100;
    View().width = 200;
    View().height = 100;
    Expect(kRectangleCases, "legacy");
}

TEST_F(ViewEventsTest, AVersion2ViewIsItsCamerasQuadNotItsRectangle)
{
    g_IsVersion2Runtime = true;
    View() = RoomView();
    View().visible = true;
    // The view's own rectangle is elsewhere: only the camera counts.
    View().x = 600;
    View().y = 600;
    View().camera = 5;
    SetCamera(200, 150, 100, 0, 0, -50);
    Expect(kRectangleCases, "camera");
}

// A 100 x 100 view at the origin turned by 45 degrees: a diamond about
// (50, 50) whose bounds are about -20..120 both ways.
const Case kDiamondCases[] = {
    {5, 5, false, {"outside"}},     // inside the bounds, beyond the diamond's edge
    {50, -15, false, {}},           // near the top corner, inside
    {50, 50, true, {}},             // the box 50..65 in the middle
    {-8, -8, true, {"outside"}},    // the box -8..7 lies wholly beyond one edge
    {10, 10, true, {"boundary"}},   // the box 10..25 straddles that edge
    {200, 200, true, {"outside"}},  // off the bounds
};

TEST_F(ViewEventsTest, ATurnedLegacyViewTestsTheEdgesOfItsQuad)
{
    View() = RoomView();
    View().visible = true;
    View().width = 100;
    View().height = 100;
    View().angle = 45;
    Expect(kDiamondCases, "turned legacy");
}

TEST_F(ViewEventsTest, ATurnedCameraTestsTheEdgesOfItsQuad)
{
    g_IsVersion2Runtime = true;
    View() = RoomView();
    View().visible = true;
    View().camera = 5;
    const float h = 50.0f * std::sqrt(0.5f);
    SetCamera(50, 50, h, -h, h, h);
    Expect(kDiamondCases, "turned camera");
}

TEST_F(ViewEventsTest, AVersion2ViewWithoutACameraHasAllBoundsZeroAndHiddenViewsAreNotTested)
{
    g_IsVersion2Runtime = true;
    View() = RoomView();
    View().visible = true;
    View().camera = -1;
    const Case cases[] = {
        {0, 0, false, {}},
        {1, 0, false, {"outside"}},
        {-8, -8, true, {"boundary"}},
        {10, 10, true, {"outside"}},
    };
    Expect(cases, "no camera");
    View().visible = false;
    const Case hidden[] = {{10, 10, true, {}}};
    Expect(hidden, "hidden");
}

}  // namespace
