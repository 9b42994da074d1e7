// Physics rooms in the running program: a box falls onto a floor and rests,
// written back into its instance; collision events once per step for a
// touching pair whatever the sub-steps; the 33rd object that needs a
// collision category; joints through the built-ins and their selectors;
// debug drawing through a recording primitive sink; and a save refused in a
// physics room while the game goes on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/PhysicsGame.h"
#include "e2e/RecordedGame.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsWorld.h"
#include "render/DrawState.h"
#include "vm/BuiltinFunction.h"
#include "vm/Results.h"
#include "vm/ScriptValue.h"
#include "vm/VMCalls.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace physics_room_test {

namespace {

const char* const kBoxPoints = "    point 0 0\n    point 16 0\n    point 16 16\n    point 0 16\n";

// A floor across the room at y 180 (16 high) and boxes of 16 x 16 at scale
// 0.1 (10 pixels to the metre) with gravity 10 down; extra holds more
// objects and instances.
std::string Game(const std::string& frame, const std::string& objects, const std::string& instances, int roomSpeed = 60)
{
    std::string game = "game name=\"Physics\" width=320 height=200\ncode\n";
    game += RecordedGame_Entry("box_floor", "box hit floor") + RecordedGame_Entry("other_floor", "other hit floor");
    game += "end\nsprite spr file=" + frame + " frames=1 width=16 height=16\n";
    game += "object o_floor sprite=0 physics=1 shape=1 density=0 friction=0.5\n"
            "    point 0 0\n    point 320 0\n    point 320 16\n    point 0 16\nend\n";
    game += "object o_box sprite=0 physics=1 shape=1 density=0.5 friction=0.5\n";
    game += kBoxPoints;
    game += "    event collision o_floor code=box_floor\nend\n";
    game += objects;
    game += "room rm_one width=320 height=200 speed=" + std::to_string(roomSpeed) +
            " physics=1 gravity_y=10 pixels_to_metres=0.1\n";
    game += "    instance o_floor x=0 y=180\n";
    game += instances;
    game += "end\n";
    return game;
}

CInstance* OfObject(int32_t objectIndex, int n = 0)
{
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        if (instance->m_objectIndex == objectIndex && n-- == 0)
            return instance;
    }
    return nullptr;
}

double Call(const char* name, CInstance* self, std::vector<double> numbers, CInstance* other = nullptr)
{
    return PhysicsGame_Call(name, self, std::move(numbers), other);
}

// Inside a collision event: the contact's point count, its first point and
// the normal, as the phy_collision_* variables read them.
std::vector<std::string> s_contacts;
void F_RecordContact(ScriptValue* result, CInstance* self, CInstance*, int, ScriptValue*)
{
    const CPhysicsWorld* world = Physics_CurrentWorld();
    float x = 0, y = 0, nx = 0, ny = 0;
    const int32_t points = world->GetCollisionPointCount(self);
    world->GetCollisionPoint(self, 0, &x, &y);
    world->GetCollisionNormal(self, 0, &nx, &ny);
    char text[128];
    snprintf(text, sizeof text, "%d %.0f %.0f %.0f", points, y, nx, ny);
    s_contacts.emplace_back(text);
    result->kind = KIND_UNDEFINED;
}

class PhysicsRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = RecordedGame_WriteFrame();
        RecordedGame_Texts().clear();
        RecordedGame_Register();
    }
    void TearDown() override { unlink(m_frame.c_str()); }
    std::string m_frame;
};

TEST_F(PhysicsRoomTest, ABoxFallsOntoTheFloorRestsAndCollidesOncePerStep)
{
    GameRun run;
    run.WriteGame(Game(m_frame, "", "    instance o_box x=100 y=40\n").c_str());
    run.Start();
    CInstance* box = OfObject(1);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->m_physicsObject, nullptr) << "the object's settings made a body";
    ASSERT_NE(OfObject(0)->m_physicsObject, nullptr);
    EXPECT_EQ(box->m_physicsObject->body->GetType(), b2_dynamicBody);
    EXPECT_EQ(OfObject(0)->m_physicsObject->body->GetType(), b2_staticBody);

    // It falls: y grows, x stays, nothing touches yet.
    ASSERT_EQ(run.Frames(10), 10);
    EXPECT_GT(box->m_y, 40.0f);
    EXPECT_FLOAT_EQ(box->m_x, 100.0f);
    EXPECT_TRUE(RecordedGame_Texts().empty());

    // Then it lands and rests on the floor: its bottom (y + 16) on the
    // floor's top at 180, within Box2D's skin.
    ASSERT_EQ(run.Frames(240), 240);
    EXPECT_NEAR(box->m_y, 164.0f, 0.5f);
    EXPECT_NEAR(box->m_x, 100.0f, 0.5f);
    EXPECT_NEAR(box->m_imageAngle, 0.0f, 0.5f);
    EXPECT_LT(std::fabs(box->m_physicsObject->body->GetLinearVelocity().y), 0.05f);
    EXPECT_FALSE(RecordedGame_Texts().empty());

    // While it stays in solved contact: one event per step for the pair.
    // (A body that falls asleep is not solved: keep it awake.)
    box->m_physicsObject->body->SetSleepingAllowed(false);
    RecordedGame_Texts().clear();
    ASSERT_EQ(run.Frames(5), 5);
    EXPECT_EQ(RecordedGame_Texts().size(), 5u);

    // Two sub-steps a frame still give one event per frame.
    Call("physics_world_update_speed", box, {120});
    RecordedGame_Texts().clear();
    ASSERT_EQ(run.Frames(4), 4);
    EXPECT_EQ(RecordedGame_Texts().size(), 4u);
    EXPECT_NEAR(box->m_y, 164.0f, 0.5f);
}

TEST_F(PhysicsRoomTest, AnUpdateSpeedPastTheSubStepBoundIsCutAndSaidOnce)
{
    GameRun run;
    run.WriteGame(Game(m_frame, "", "    instance o_box x=100 y=40\n").c_str());
    run.Start();
    CInstance* box = OfObject(1);
    ASSERT_NE(box, nullptr);
    // A billion steps a second once took seconds a frame: the frame runs the
    // bounded count of shorter steps and the box still falls and lands.
    Call("physics_world_update_speed", box, {1e9});
    ASSERT_EQ(run.Frames(10), 10);
    EXPECT_GT(box->m_y, 40.0f);
    ASSERT_EQ(run.Frames(240), 240);
    EXPECT_NEAR(box->m_y, 164.0f, 0.5f);
    const std::string said = "physics: update speed 1000000000 at 60 frames per second would run";
    const std::string output = run.Output();
    const size_t first = output.find(said);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_NE(output.find("steps a frame; 100 are run", first), std::string::npos);
    EXPECT_EQ(output.find(said, first + 1), std::string::npos) << "said once for the speed";
}

TEST_F(PhysicsRoomTest, ASensorCollidesOnceWhenTheTouchBeginsAndContactsAreReadInTheEvent)
{
    s_contacts.clear();
    BuiltinFunction_Register("contact", F_RecordContact, 0, 0);
    const std::string sensor = "object o_sensor sprite=0 physics=1 shape=1 density=0 sensor=1\n" +
                               std::string(kBoxPoints) + "end\n" +
                               "object o_ball sprite=0 physics=1 shape=1 density=0.5\n" + kBoxPoints +
                               "    event collision o_sensor code=other_floor\n"
                               "    event collision o_floor code=ball_floor\nend\n";
    std::string game = Game(m_frame, sensor, "    instance o_sensor x=200 y=100\n    instance o_ball x=200 y=40\n");
    game.insert(game.find("end\nsprite"), ".entry ball_floor\n    call.i contact 0\n    popz.v\n    exit.i\n");
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    // The ball falls through the sensor (it is not solid) onto the floor.
    ASSERT_EQ(run.Frames(200), 200);
    EXPECT_EQ(RecordedGame_Texts(), std::vector<std::string>{"other hit floor"}) << "one event as the touch began";
    EXPECT_NEAR(OfObject(3)->m_y, 164.0f, 0.5f);
    // On the floor: two contact points, the first on the floor's top, the
    // normal vertical (from the pair's fixture A to B, whichever Box2D made
    // A).
    ASSERT_FALSE(s_contacts.empty());
    EXPECT_TRUE(s_contacts.back() == "2 180 0 1" || s_contacts.back() == "2 180 0 -1") << s_contacts.back();
    // Outside a collision event nothing is current.
    EXPECT_EQ(Physics_CurrentWorld()->GetCollisionPointCount(OfObject(3)), 0);
}

TEST_F(PhysicsRoomTest, WriteBackTurnsTheInstanceAndThePhysicsVariablesReadTheBody)
{
    GameRun run;
    run.WriteGame(Game(m_frame, "", "    instance o_box x=100 y=40\n").c_str());
    run.Start();
    CInstance* box = OfObject(1);
    ASSERT_NE(box, nullptr);
    Call("physics_world_gravity", box, {0, 0});
    // A quarter turn a second, counter-clockwise on the screen (Box2D's
    // positive sense is the opposite of image_angle's).
    box->m_physicsObject->body->SetAngularVelocity(-3.1415927f / 2.0f);
    ASSERT_EQ(run.Frames(60), 60);
    EXPECT_NEAR(box->m_imageAngle, 90.0f, 1.0f);
    // phy_rotation reads the body's own sense.
    EXPECT_NEAR(box->m_physicsObject->body->GetAngle() * 180.0f / 3.1415927f, -90.0f, 1.0f);
    // It turned about its centre of mass, the middle of the box; the
    // instance's origin (the box's corner) went round with it.
    const b2Vec2 centre = box->m_physicsObject->body->GetWorldCenter();
    EXPECT_NEAR(centre.x / 0.1f, 108.0f, 0.01f);
    EXPECT_NEAR(centre.y / 0.1f, 48.0f, 0.01f);
    EXPECT_NEAR(box->m_x, 100.0f, 0.1f);
    EXPECT_NEAR(box->m_y, 56.0f, 0.1f);

    // A script's velocity in pixels a second moves it so many pixels.
    box->m_physicsObject->SetAngularVelocity(0);
    box->m_physicsObject->SetLinearVelocity(30 * 0.1f, 0);
    const float before = box->m_x;
    ASSERT_EQ(run.Frames(60), 60);
    EXPECT_NEAR(box->m_x - before, 30.0f, 0.5f);
}

TEST_F(PhysicsRoomTest, TheThirtyThirdObjectGetsNoCategoryAndFallsThrough)
{
    // 33 objects collide with the floor: with the floor, 34 need a slot.
    std::string objects;
    std::string instances;
    for (int n = 0; n < 33; ++n) {
        objects += "object o_k" + std::to_string(n) + " sprite=0 physics=1 shape=1 density=0.5\n" + kBoxPoints +
                   "    event collision o_floor code=other_floor\nend\n";
        instances += "    instance o_k" + std::to_string(n) + " x=" + std::to_string(4 + n * 9) + " y=120\n";
    }
    GameRun run;
    run.WriteGame(Game(m_frame, objects, instances).c_str());
    run.Start();
    const std::string output = run.Output();
    EXPECT_NE(output.find("Unable to assign a collision category for object o_k31."), std::string::npos) << output;
    EXPECT_EQ(output.find("Unable to assign a collision category for object o_k30."), std::string::npos);
    // o_k31 (object index 33) is the 33rd object to want a slot; o_k32 too
    // finds none.
    CInstance* last = OfObject(33);
    CInstance* kept = OfObject(32);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(run.Frames(120), 120);
    EXPECT_NEAR(kept->m_y, 164.0f, 0.5f) << "a box with a category lands";
    EXPECT_GT(last->m_y, 200.0f) << "a box without one collides with nothing";
}

TEST_F(PhysicsRoomTest, JointsAndTheirSelectors)
{
    GameRun run;
    run.WriteGame(Game(m_frame, "",
                       "    instance o_box x=100 y=40\n    instance o_box x=200 y=40\n    instance o_box x=150 y=100\n")
                      .c_str());
    run.Start();
    CInstance* a = OfObject(1, 0);
    CInstance* b = OfObject(1, 1);
    CInstance* c = OfObject(1, 2);
    ASSERT_NE(c, nullptr);
    const double cId = c->m_id;
    Call("physics_world_gravity", a, {0, 0});

    // A distance joint 100 pixels long reads 100 back; written in pixels
    // too, as it is read.
    const double distance = Call("physics_joint_distance_create", a, {-1, -2, 100, 40, 200, 40, 0}, b);
    EXPECT_GE(distance, 1.0);
    EXPECT_NEAR(Call("physics_joint_get_value", a, {distance, 15}), 100.0, 0.01);
    Call("physics_joint_set_value", a, {distance, 15, 120});
    EXPECT_NEAR(Call("physics_joint_get_value", a, {distance, 15}), 120.0, 0.01);
    // Frequency and damping ratio are kept as given.
    Call("physics_joint_set_value", a, {distance, 18, 4});
    Call("physics_joint_set_value", a, {distance, 17, 0.5});
    EXPECT_NEAR(Call("physics_joint_get_value", a, {distance, 18}), 4.0, 1e-6);
    EXPECT_NEAR(Call("physics_joint_get_value", a, {distance, 17}), 0.5, 1e-6);
    // Anchors in pixels; the motor speed does not apply.
    EXPECT_NEAR(Call("physics_joint_get_value", a, {distance, 0}), 100.0, 0.01);
    EXPECT_NEAR(Call("physics_joint_get_value", a, {distance, 2}), 200.0, 0.01);
    Call("physics_joint_set_value", a, {distance, 7, 5});
    EXPECT_EQ(Call("physics_joint_get_value", a, {distance, 7}), 0.0);

    // A rope: its maximum length in pixels both ways.
    const double rope = Call("physics_joint_rope_create", a, {-1, cId, 100, 40, 150, 100, 90, 0});
    EXPECT_GT(rope, distance) << "ids only grow";
    EXPECT_NEAR(Call("physics_joint_get_value", a, {rope, 22}), 90.0, 0.01);
    Call("physics_joint_set_value", a, {rope, 22, 70});
    EXPECT_NEAR(Call("physics_joint_get_value", a, {rope, 22}), 70.0, 0.01);
    EXPECT_EQ(Call("physics_joint_get_value", a, {rope, 15}), 0.0);

    // A revolute joint: the angle in radians, the limits in degrees.
    const double revolute = Call("physics_joint_revolute_create", b, {-1, cId, 150, 100, -45, 30, 1, 10, 2, 1, 0});
    EXPECT_NEAR(Call("physics_joint_get_value", b, {revolute, 19}), -45.0, 0.01);
    EXPECT_NEAR(Call("physics_joint_get_value", b, {revolute, 20}), 30.0, 0.01);
    EXPECT_EQ(Call("physics_joint_get_value", b, {revolute, 21}), 1.0);
    EXPECT_NEAR(Call("physics_joint_get_value", b, {revolute, 7}), 2.0, 1e-6);
    EXPECT_NEAR(Call("physics_joint_get_value", b, {revolute, 10}), 10.0, 1e-6);
    EXPECT_NEAR(Call("physics_joint_get_value", b, {revolute, 8}), 0.0, 1e-6);
    // Limits that would cross are refused (Box2D would assert).
    Call("physics_joint_set_value", b, {revolute, 19, 60});
    EXPECT_NEAR(Call("physics_joint_get_value", b, {revolute, 19}), -45.0, 0.01);

    // A weld's reference angle in the sense of image_angle.
    const double weld = Call("physics_joint_weld_create", a, {-1, cId, 120, 60, 90, 2, 0.3, 0});
    EXPECT_NEAR(Call("physics_joint_get_value", a, {weld, 8}), -3.1415927 / 2, 1e-5);
    EXPECT_NEAR(Call("physics_joint_get_value", a, {weld, 18}), 2.0, 1e-6);

    // A friction joint's maxima; a gear over a distance joint is refused.
    const double friction = Call("physics_joint_friction_create", a, {-1, cId, 120, 60, 3, 4, 0});
    EXPECT_NEAR(Call("physics_joint_get_value", a, {friction, 24}), 3.0, 1e-6);
    EXPECT_NEAR(Call("physics_joint_get_value", a, {friction, 23}), 4.0, 1e-6);
    EXPECT_EQ(Call("physics_joint_gear_create", a, {-1, cId, revolute, distance, 1}), -1.0);

    // Deleting a joint forgets its id; an unknown id reports.
    Call("physics_joint_delete", a, {distance});
    ASSERT_EQ(run.Frames(2), 2);
    EXPECT_EQ(run.Output().find("A joint does not exist"), std::string::npos);
    Call("physics_joint_get_value", a, {distance, 15});
    EXPECT_NE(run.Output().find("A joint does not exist"), std::string::npos);

    // A destroyed instance takes its joints with it.
    Call("instance_destroy", c, {});
    ASSERT_EQ(run.Frames(2), 2);
    EXPECT_EQ(OfObject(1, 2), nullptr);
    const std::string before = run.Output();
    Call("physics_joint_get_value", a, {rope, 22});
    EXPECT_GT(run.Output().size(), before.size()) << "the rope went with its body";
}

struct DrawnLine {
    float x1, y1, x2, y2;
    uint32_t colour;
};
std::vector<DrawnLine> s_lines;
int s_triangles = 0;
int s_ellipses = 0;

TEST_F(PhysicsRoomTest, DebugDrawingGoesThroughThePrimitiveSink)
{
    GameRun run;
    run.WriteGame(Game(m_frame, "", "    instance o_box x=100 y=40\n").c_str());
    run.Start();
    const PhysicsServices saved = g_PhysicsServices;
    s_lines.clear();
    s_triangles = 0;
    s_ellipses = 0;
    g_PhysicsServices.line = [](float x1, float y1, float x2, float y2) {
        s_lines.push_back({x1, y1, x2, y2, Draw_GetColour() & 0xFFFFFF});
    };
    g_PhysicsServices.triangle = [](float, float, float, float, float, float, bool) { ++s_triangles; };
    g_PhysicsServices.ellipse = [](float, float, float, float, bool) { ++s_ellipses; };
    CInstance* box = OfObject(1);

    // The instance's own body: four outline lines at its corners.
    Call("physics_draw_debug", box, {});
    ASSERT_EQ(s_lines.size(), 4u);
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const DrawnLine& line : s_lines) {
        EXPECT_EQ(line.x1 == line.x2 || line.y1 == line.y2, true) << "an unturned box's sides";
        left = std::min({left, line.x1, line.x2});
        right = std::max({right, line.x1, line.x2});
        top = std::min({top, line.y1, line.y2});
        bottom = std::max({bottom, line.y1, line.y2});
    }
    EXPECT_NEAR(left, 100.0f, 0.01f);
    EXPECT_NEAR(right, 116.0f, 0.01f);
    EXPECT_NEAR(top, 40.0f, 0.01f);
    EXPECT_NEAR(bottom, 56.0f, 0.01f);

    // The world's shapes: two boxes, two triangles each.
    s_lines.clear();
    Call("physics_world_draw_debug", box, {1});
    EXPECT_EQ(s_triangles, 4);
    // Centres of mass: a red and a blue line 0.4 metres (4 pixels) long
    // per body.
    s_lines.clear();
    s_triangles = 0;
    Call("physics_world_draw_debug", box, {4});
    EXPECT_EQ(s_triangles, 0);
    ASSERT_EQ(s_lines.size(), 4u);
    EXPECT_EQ(s_lines[0].colour, 0x0000FFu);
    EXPECT_EQ(s_lines[1].colour, 0xFF0000u);
    EXPECT_NEAR(std::hypot(s_lines[0].x2 - s_lines[0].x1, s_lines[0].y2 - s_lines[0].y1), 4.0f, 0.01f);
    // Flags without a library counterpart draw nothing.
    s_lines.clear();
    Call("physics_world_draw_debug", box, {16 + 32});
    EXPECT_TRUE(s_lines.empty());
    EXPECT_EQ(s_triangles + s_ellipses, 0);
    g_PhysicsServices = saved;
}

TEST_F(PhysicsRoomTest, ChangingObjectRebuildsOrDropsTheBody)
{
    GameRun run;
    run.WriteGame(Game(m_frame, "object o_plain sprite=0\nend\n", "    instance o_box x=100 y=40\n").c_str());
    run.Start();
    CInstance* box = OfObject(1);
    ASSERT_NE(box->m_physicsObject, nullptr);
    // Into a floor: a static body in place of the dynamic one.
    Call("instance_change", box, {0, 0});
    ASSERT_EQ(run.Frames(1), 1);
    ASSERT_NE(box->m_physicsObject, nullptr);
    EXPECT_EQ(box->m_physicsObject->body->GetType(), b2_staticBody);
    // Into an object without physics: no body.
    Call("instance_change", box, {2, 0});
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(box->m_physicsObject, nullptr);
    EXPECT_EQ(Physics_CurrentWorld()->World()->GetBodyCount(), 1);
}

TEST_F(PhysicsRoomTest, ScriptFixturesBindThroughTheBuiltins)
{
    GameRun run;
    run.WriteGame(Game(m_frame, "", "    instance o_box x=100 y=40\n").c_str());
    run.Start();
    CInstance* box = OfObject(1);
    const double circle = Call("physics_fixture_create", box, {});
    Call("physics_fixture_set_circle_shape", box, {circle, 8});
    Call("physics_fixture_set_density", box, {circle, 2});
    Call("physics_fixture_set_friction", box, {circle, -1});
    // The box has binding 0 from its object: the circle is binding 1.
    EXPECT_EQ(Call("physics_fixture_bind", box, {circle, -1}), 1.0);
    EXPECT_EQ(Call("physics_get_density", box, {1}), 2.0);
    EXPECT_EQ(Call("physics_get_friction", box, {1}), 0.0) << "negative friction is stored as 0";
    EXPECT_EQ(Call("physics_get_density", box, {7}), 0.0) << "an unknown binding";
    EXPECT_EQ(Call("physics_remove_fixture", box, {-1, 1}), 1.0);
    EXPECT_EQ(Call("physics_remove_fixture", box, {-1, 1}), 0.0);
    Call("physics_fixture_delete", box, {circle});
    EXPECT_EQ(Call("physics_fixture_bind", box, {circle, -1}), -1.0);
    EXPECT_NE(run.Output().find("The physics fixture does not exist"), std::string::npos);
    ASSERT_EQ(run.Frames(1), 1);

    // A polygon of two points never reaches Box2D: the binding reports and
    // stops with -1 (the report aborts the game).
    const double line = Call("physics_fixture_create", box, {});
    Call("physics_fixture_set_polygon_shape", box, {line});
    Call("physics_fixture_add_point", box, {line, 0, 0});
    Call("physics_fixture_add_point", box, {line, 10, 0});
    EXPECT_EQ(Call("physics_fixture_bind", box, {line, -1}), -1.0);
    EXPECT_NE(run.Output().find("Too few vertices in polygon shape fixture for o_box"), std::string::npos);
    EXPECT_EQ(box->m_physicsObject->body->GetFixtureList()->GetNext(), nullptr) << "only the object's fixture";
}

TEST_F(PhysicsRoomTest, SavingInAPhysicsRoomIsRefusedAndTheGameGoesOn)
{
    GameRun run;
    run.WriteGame(Game(m_frame, "", "    instance o_box x=100 y=40\n").c_str());
    run.Start();
    int32_t save = -1;
    ASSERT_TRUE(BuiltinFunction_FindByName("game_save", &save));
    ScriptValue name;
    SetValueUndefined(&name);
    SetStringValue(&name, "physics.sav");
    ScriptValue* args[] = {&name};
    ScriptValue result;
    SetValueUndefined(&result);
    VM_CallBuiltin(OfObject(1), OfObject(1), &result, 1, save, args);
    ReleaseValue(&name);
    EXPECT_NE(run.Output().find("ERROR: game_save unavailable for rooms using physics"), std::string::npos);
    EXPECT_EQ(run.Frames(3), 3) << "the game goes on";
}

}  // namespace

}  // namespace physics_room_test
