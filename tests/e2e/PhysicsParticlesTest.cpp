// Physics particles in a running physics room, through the built-ins: a
// group filling a box falls onto a static body, stays above it and stays
// contiguous; region deletions remove exactly the particles inside at the
// next step; group indices and joins; the data export's layout; the
// messages without a world.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "e2e/GameRun.h"
#include "e2e/PhysicsGame.h"
#include "e2e/RecordedGame.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsWorld.h"
#include "render/DrawState.h"
#include "vm/ScriptValue.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace physics_particles_test {

namespace {

// A static floor (its top at y 180) between two walls (the inside from
// x 56 to 264), and one instance to call from; scale 0.1, gravity 10 down.
std::string Game(const std::string& frame, bool physics = true)
{
    std::string game = "game name=\"Particles\" width=320 height=200\n";
    game += "sprite spr file=" + frame + " frames=1 width=16 height=16\n";
    game += "object o_floor sprite=0 physics=1 shape=1 density=0\n"
            "    point 0 0\n    point 320 0\n    point 320 16\n    point 0 16\nend\n";
    game += "object o_wall sprite=0 physics=1 shape=1 density=0\n"
            "    point 0 0\n    point 16 0\n    point 16 200\n    point 0 200\nend\n";
    game += "room rm_one width=320 height=200 speed=60";
    game += physics ? " physics=1 gravity_y=10 pixels_to_metres=0.1\n" : "\n";
    game += "    instance o_floor x=0 y=180\n    instance o_wall x=40 y=0\n    instance o_wall x=264 y=0\nend\n";
    return game;
}

class PhysicsParticlesTest : public ::testing::Test {
protected:
    void SetUp() override { m_frame = RecordedGame_WriteFrame(); }
    void TearDown() override { unlink(m_frame.c_str()); }
    void Start(bool physics = true)
    {
        m_run.WriteGame(Game(m_frame, physics).c_str());
        m_run.Start();
        m_self = RoomActiveInstances.first;
        ASSERT_NE(m_self, nullptr);
    }
    double Call(const char* name, std::vector<double> numbers)
    {
        return PhysicsGame_Call(name, m_self, std::move(numbers));
    }
    // A group of the flags and group flags over a box of half size h at (x, y).
    double BoxGroup(double x, double y, double h, uint32_t flags = 0, uint32_t groupFlags = 0, int category = 0)
    {
        Call("physics_particle_group_begin", {static_cast<double>(flags), static_cast<double>(groupFlags), x, y, 0, 0,
                                              0, 0, 0xFF, 1, 1, static_cast<double>(category)});
        Call("physics_particle_group_box", {h, h});
        return Call("physics_particle_group_end", {});
    }

    std::string m_frame;
    GameRun m_run;
    CInstance* m_self = nullptr;
};

TEST_F(PhysicsParticlesTest, AGroupFallsOntoTheFloorAndStaysContiguous)
{
    Start();
    Call("physics_particle_set_radius", {2});
    EXPECT_NEAR(Call("physics_particle_get_radius", {}), 2.0, 1e-5);
    const double first = BoxGroup(100, 120, 20);
    const double second = BoxGroup(200, 120, 10);
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(second, 1.0);
    const double count = Call("physics_particle_group_count", {first});
    EXPECT_GT(count, 50.0);
    // Loose particles between the groups' ranges.
    for (int i = 0; i < 5; ++i)
        Call("physics_particle_create", {0, 150.0 + i * 6, 150, 0, 0, 0xFF, 1, 3});
    const double total = Call("physics_particle_count", {});
    EXPECT_EQ(total, count + Call("physics_particle_group_count", {second}) + 5);

    ASSERT_EQ(m_run.Frames(240), 240);
    CPhysicsParticleSystem& particles = Physics_CurrentWorld()->Particles();
    EXPECT_EQ(particles.Count(), total) << "nothing lost";
    for (int32_t i = 0; i < particles.Count(); ++i) {
        const float x = particles.positions[i].x / 0.1f;
        const float y = particles.positions[i].y / 0.1f;
        ASSERT_LT(y, 180.5f) << "particle " << i << " went through the floor";
        ASSERT_GT(y, 140.0f) << "particle " << i << " did not fall";
        ASSERT_GT(x, 55.5f) << "particle " << i << " went through a wall";
        ASSERT_LT(x, 264.5f) << "particle " << i << " went through a wall";
    }
    // The pile is no higher than the water could make it, and at rest.
    EXPECT_LT(std::fabs(Call("physics_particle_group_get_vel_y", {first})), 5.0);
    EXPECT_GT(Call("physics_particle_group_get_centre_y", {first}), 160.0);
    // The groups' ranges are still theirs: group 0 first, then group 1.
    const PhysicsParticleGroup* a = Physics_CurrentWorld()->ParticleGroup(0);
    const PhysicsParticleGroup* b = Physics_CurrentWorld()->ParticleGroup(1);
    EXPECT_EQ(a->first, 0);
    EXPECT_EQ(b->first, a->count);

    // Deleting a particle of the first group takes it out at the next step,
    // and the ranges close up.
    Call("physics_particle_delete", {3});
    EXPECT_EQ(Call("physics_particle_count", {}), total) << "until the next step";
    ASSERT_EQ(m_run.Frames(1), 1);
    EXPECT_EQ(Call("physics_particle_count", {}), total - 1);
    EXPECT_EQ(b->first, a->count);
    EXPECT_EQ(Call("physics_particle_group_count", {first}), count - 1);
}

TEST_F(PhysicsParticlesTest, RegionDeletionsRemoveExactlyTheParticlesInside)
{
    Start();
    // Wall particles on a 10-pixel grid from (50, 50) to (140, 140): they
    // never move.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            Call("physics_particle_create", {4, 50.0 + x * 10, 50.0 + y * 10, 0, 0, 0xFF, 1, 0});
    ASSERT_EQ(Call("physics_particle_count", {}), 100.0);
    // A circle of radius 15 round (95, 95) holds (90, 90), (100, 90),
    // (90, 100) and (100, 100): 4 particles.
    Call("physics_particle_delete_region_circle", {95, 95, 15});
    // A box of half size 11 round (50, 50) holds (50, 50), (60, 50), (50,
    // 60), (60, 60).
    Call("physics_particle_delete_region_box", {50, 50, 11, 11});
    ASSERT_EQ(m_run.Frames(1), 1);
    EXPECT_EQ(Call("physics_particle_count", {}), 92.0);
    // A triangle through a list of numbers (an odd last one ignored).
    const double list = Call("ds_list_create", {});
    for (double v : {135.0, 125.0, 145.0, 145.0, 125.0, 145.0, 7.0})
        Call("ds_list_add", {list, v});
    Call("physics_particle_delete_region_poly", {list});
    ASSERT_EQ(m_run.Frames(1), 1);
    // Inside: (130, 140) and (140, 140).
    EXPECT_EQ(Call("physics_particle_count", {}), 90.0);
    Call("physics_particle_delete_region_poly", {list + 1000});
    EXPECT_NE(m_run.Output().find("Data structure with index does not exist."), std::string::npos);
}

TEST_F(PhysicsParticlesTest, GroupSlotsJoinsAndQueries)
{
    Start();
    EXPECT_EQ(BoxGroup(80, 50, 8), 0.0);
    EXPECT_EQ(BoxGroup(130, 50, 8), 1.0);
    EXPECT_EQ(BoxGroup(180, 50, 8), 2.0);
    const double each = Call("physics_particle_group_count", {0});
    Call("physics_particle_group_delete", {1});
    EXPECT_EQ(Call("physics_particle_group_count", {1}), 0.0) << "an empty slot";
    // The shape stays for the next group; the next group takes slot 1.
    Call("physics_particle_group_begin", {0, 0, 230, 50, 0, 0, 0, 0, 0xFF, 1, 1, 0});
    EXPECT_EQ(Call("physics_particle_group_end", {}), 1.0);
    EXPECT_EQ(Call("physics_particle_group_count", {1}), each);
    ASSERT_EQ(m_run.Frames(1), 1);

    // Joining group 1 (the last made) into group 0 keeps 0's particles in
    // one run of the buffers.
    Call("physics_particle_group_join", {0, 1});
    EXPECT_EQ(Call("physics_particle_group_count", {0}), 2 * each);
    EXPECT_EQ(Call("physics_particle_group_count", {1}), 0.0);
    const PhysicsParticleGroup* joined = Physics_CurrentWorld()->ParticleGroup(0);
    const PhysicsParticleGroup* other = Physics_CurrentWorld()->ParticleGroup(2);
    EXPECT_EQ(joined->first, 0);
    EXPECT_EQ(other->first, joined->count);
    // The joined group's centre lies between its two boxes.
    EXPECT_NEAR(Call("physics_particle_group_get_centre_x", {0}), 155.0, 2.0);
    EXPECT_GT(Call("physics_particle_group_get_mass", {0}), 0.0);
    EXPECT_NEAR(Call("physics_particle_group_get_x", {2}), 180.0, 1e-4);

    // Eight points are the most a group's polygon takes.
    Call("physics_particle_group_polygon", {});
    const double octagon[][2] = {{10, 0}, {20, 0}, {30, 10}, {30, 20}, {20, 30}, {10, 30}, {0, 20}, {0, 10}};
    for (const auto& p : octagon)
        Call("physics_particle_group_add_point", {p[0], p[1]});
    Call("physics_particle_group_add_point", {100, 100});
    Call("physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 1, 1, 0});
    const double polygon = Call("physics_particle_group_end", {});
    ASSERT_GE(polygon, 0.0);
    const PhysicsParticleGroup* made = Physics_CurrentWorld()->ParticleGroup(static_cast<int32_t>(polygon));
    const CPhysicsParticleSystem& particles = Physics_CurrentWorld()->Particles();
    for (int32_t i = made->first; i < made->first + made->count; ++i)
        EXPECT_LT(particles.positions[i].x / 0.1f, 31.0f) << "the ninth point was not taken";
}

TEST_F(PhysicsParticlesTest, AGroupPastTheParticleLimitIsRefusedWhole)
{
    Start();
    Call("physics_particle_set_radius", {2});
    // A circle a million pixels wide once filled memory for minutes.
    Call("physics_particle_group_begin", {0, 0, 100, 100, 0, 0, 0, 0, 0xFF, 1, 1, 0});
    Call("physics_particle_group_circle", {1e6});
    EXPECT_EQ(Call("physics_particle_group_end", {}), -1.0);
    EXPECT_EQ(Call("physics_particle_count", {}), 0.0);
    EXPECT_NE(m_run.Output().find("physics_particle_group_end: the group would pass the world's limit of 262144 "
                                  "particles"),
              std::string::npos);
    // Under a maximum count: a box that would pass it makes nothing, the
    // same box smaller is made whole, and the next group that would pass
    // what is left is refused too.
    Call("physics_particle_set_max_count", {40});
    EXPECT_EQ(BoxGroup(100, 100, 20), -1.0);
    EXPECT_EQ(Call("physics_particle_count", {}), 0.0);
    const double small = BoxGroup(100, 100, 6);
    ASSERT_EQ(small, 0.0);
    const double made = Call("physics_particle_count", {});
    EXPECT_GT(made, 0.0);
    EXPECT_EQ(Call("physics_particle_group_count", {small}), made);
    EXPECT_EQ(BoxGroup(200, 100, 12), -1.0);
    EXPECT_EQ(Call("physics_particle_count", {}), made);
    ASSERT_EQ(m_run.Frames(1), 1);
}

TEST_F(PhysicsParticlesTest, DataExportLayoutAndPosition)
{
    Start();
    Call("physics_particle_create", {0, 30, 40, 0, 0, 0x0000FF, 1, 7});
    Call("physics_particle_create", {4, 50, 60, 0, 0, 0x00FF00, 0.5, 9});
    const double buffer = Call("buffer_create", {64, 1, 1});
    Call("buffer_seek", {buffer, 0, 4});
    // Positions (two f32) and the category (one s32) per particle, at the
    // buffer's position, which stays where it was.
    Call("physics_particle_get_data", {buffer, 2 + 16});
    EXPECT_EQ(Call("buffer_tell", {buffer}), 4.0);
    Buffer_Standard* data = Buffer_Get(static_cast<int32_t>(buffer));
    ASSERT_NE(data, nullptr);
    float f[2];
    int32_t category = 0;
    std::memcpy(f, data->Data() + 4, 8);
    std::memcpy(&category, data->Data() + 12, 4);
    EXPECT_NEAR(f[0], 30.0f, 1e-4f);
    EXPECT_NEAR(f[1], 40.0f, 1e-4f);
    EXPECT_EQ(category, 7);
    std::memcpy(&category, data->Data() + 24, 4);
    EXPECT_EQ(category, 9);

    // One particle's flags and colour: alpha, red, green, blue from the top.
    Call("physics_particle_get_data_particle", {0, buffer, 1 + 8});
    uint32_t words[2];
    std::memcpy(words, data->Data() + 4, 8);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0xFFFF0000u);
    Call("physics_particle_get_data_particle", {1, buffer, 8});
    std::memcpy(words, data->Data() + 4, 4);
    EXPECT_EQ(words[0], 0x7F00FF00u);

    // An unknown buffer: the message and -1.
    EXPECT_EQ(Call("physics_particle_get_data", {buffer + 50, 2}), -1.0);
    EXPECT_NE(m_run.Output().find("Illegal Buffer Index"), std::string::npos);
}

int s_circles = 0;
uint32_t s_lastColour = 0;

TEST_F(PhysicsParticlesTest, DebugDrawingShowsEachParticleInItsColour)
{
    Start();
    Call("physics_particle_set_radius", {1});
    Call("physics_particle_create", {0, 100, 50, 0, 0, 0x00FF00, 1, 0});
    Call("physics_particle_create", {0, 120, 50, 0, 0, 0x0000FF, 1, 0});
    const PhysicsServices saved = g_PhysicsServices;
    s_circles = 0;
    g_PhysicsServices.ellipse = [](float x1, float, float x2, float, bool outline) {
        // The particles' circles: outlines of the radius (1 pixel here).
        if (outline && std::fabs(x2 - x1 - 2.0f) < 0.01f) {
            ++s_circles;
            s_lastColour = Draw_GetColour() & 0xFFFFFF;
        }
    };
    Call("physics_world_draw_debug", {1});
    g_PhysicsServices = saved;
    EXPECT_EQ(s_circles, 2);
    EXPECT_EQ(s_lastColour, 0x0000FFu);
    // Drawing with a sprite, and with one that does not exist, through the
    // frame.
    Call("physics_particle_draw", {0, 0, 0, 0});
    Call("physics_particle_draw_ext", {0, 0, 99, 0, 1, 1, 0, 0xFFFFFF, 1});
    EXPECT_EQ(m_run.Frames(1), 1);
}

TEST_F(PhysicsParticlesTest, WithoutAWorldEachNamesItself)
{
    Start(false);
    EXPECT_EQ(Call("physics_particle_create", {0, 1, 1, 0, 0, 0, 1, 0}), -1.0);
    EXPECT_EQ(Call("physics_particle_count", {}), -1.0);
    Call("physics_particle_draw", {0, 0, 0, 0});
    const std::string output = m_run.Output();
    for (const char* text : {"physics_particle_create() The current room does not have a physics world representation",
                             "physics_particle_count() The current room does not have a physics world representation",
                             "physics_particles_draw() The current room does not have a physics world representation"})
        EXPECT_NE(output.find(text), std::string::npos) << text;
}

}  // namespace

}  // namespace physics_particles_test
