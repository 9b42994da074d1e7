// Particles in the running program: a game's scripts make types, systems and
// effects through the particle built-ins; the frame step updates them after
// the end-step events and the frame drawing shows them where they are,
// merged by depth with a legacy room's instances or as elements of a layer
// room's layers, placed again at room start and ended with their room.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "e2e/GameRun.h"
#include "instance/CurrentRoom.h"
#include "particle/Effect.h"
#include "particle/ParticleSystem.h"
#include "render/GraphicsReadback.h"
#include "room/Layer.h"
#include "room/LayerElement.h"
#include "room/Room.h"
#include "vm/RoomState.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace particle_game_test {

namespace {

using Asm::CallNumbers;

// Type 0: a green square 16 pixels wide (size 0.25) moving right one pixel
// a step; system 0 holding one particle of it at (20, 20).
std::string GreenSquareCode()
{
    return CallNumbers("part_type_create", {}) + CallNumbers("part_type_shape", {0, 2}) +
           CallNumbers("part_type_size", {0, 0.25, 0.25, 0, 0}) + CallNumbers("part_type_colour1", {0, 0x00FF00}) +
           CallNumbers("part_type_speed", {0, 1, 1, 0, 0}) + CallNumbers("part_system_create", {}) +
           CallNumbers("part_particles_create", {0, 20, 20, 0, 1});
}

// draw_set_colour and draw_rectangle over x 0..right.
std::string Rectangle(uint32_t colour, int right)
{
    return CallNumbers("draw_set_colour", {static_cast<double>(colour)}) +
           CallNumbers("draw_rectangle", {0, 0, static_cast<double>(right), 47, 0});
}

constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kBlack = 0xFF000000u;

TEST(ParticleGameTest, AScriptsParticleMovesEachStepAndIsDrawnWhereItIs)
{
    std::string game = "game name=\"Sparks\" width=64 height=48\ncode\n.entry ev_create\n" + GreenSquareCode() +
                       "    exit.i\nend\nobject o_maker\n    event create code=ev_create\nend\n"
                       "room rm width=64 height=48 speed=30 colour=0x000000 show_colour=1\n"
                       "    instance o_maker x=0 y=0\nend\n";
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    ASSERT_EQ(ParticleSystem_CountParticles(0), 1);
    ASSERT_EQ(run.Frames(3), 3);
    const CParticle& p = ParticleSystem_Get(0)->particles.at(0);
    EXPECT_EQ(p.x, 23.0f);
    EXPECT_EQ(p.age, 3);
    // The square covers about 16 x 16 pixels around (23, 20).
    EXPECT_EQ(Graphics_GetPixel(23, 20), kGreen);
    EXPECT_EQ(Graphics_GetPixel(17, 14), kGreen);
    EXPECT_EQ(Graphics_GetPixel(12, 20), kBlack) << "where it was";
    EXPECT_EQ(Graphics_GetPixel(40, 40), kBlack);
    EXPECT_EQ(run.Finish(), 0);
}

TEST(ParticleGameTest, ALegacyRoomDrawsASystemBetweenTheInstancesAboveAndBelowItsDepth)
{
    // o_far (depth 10) fills the room red, o_near (depth -10) the left part
    // blue; the system at depth 0 draws its green square in between.
    std::string game = "game name=\"Depths\" width=64 height=48\ncode\n.entry ev_create\n" + GreenSquareCode() +
                       "    exit.i\n.entry ev_far\n" + Rectangle(0x0000FF, 63) + "    exit.i\n.entry ev_near\n" +
                       Rectangle(0xFF0000, 16) +
                       "    exit.i\nend\n"
                       "object o_maker\n    event create code=ev_create\nend\n"
                       "object o_far depth=10\n    event draw 0 code=ev_far\nend\n"
                       "object o_near depth=-10\n    event draw 0 code=ev_near\nend\n"
                       "room rm width=64 height=48 speed=30 colour=0x000000 show_colour=1\n"
                       "    instance o_near x=0 y=0\n    instance o_far x=0 y=0\n    instance o_maker x=0 y=0\nend\n";
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    ASSERT_EQ(run.Frames(1), 1);
    // The square around (21, 20) lies over the red and under the blue.
    EXPECT_EQ(Graphics_GetPixel(14, 20), kBlue);
    EXPECT_EQ(Graphics_GetPixel(24, 20), kGreen);
    EXPECT_EQ(Graphics_GetPixel(40, 20), kRed);
    EXPECT_EQ(run.Finish(), 0);
}

TEST(ParticleGameTest, ARingEffectLivesThirteenToFifteenStepsAtThirtyFramesASecond)
{
    std::string game = "game name=\"Ring\" width=64 height=48\ncode\n.entry ev_create\n" +
                       CallNumbers("effect_create_above", {EF_RING, 32, 24, 1, 0xFFFFFF}) +
                       "    exit.i\nend\nobject o_maker\n    event create code=ev_create\nend\n"
                       "room rm width=64 height=48 speed=30\n    instance o_maker x=0 y=0\nend\n";
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    const int32_t above = Effect_AboveSystem();
    ASSERT_EQ(ParticleSystem_CountParticles(above), 1);
    ASSERT_EQ(run.Frames(12), 12);
    ASSERT_EQ(ParticleSystem_CountParticles(above), 1);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(above)->particles[0].size, 3.0f) << "0.25 a step from 0";
    ASSERT_EQ(run.Frames(3), 3);
    EXPECT_EQ(ParticleSystem_CountParticles(above), 0);
    EXPECT_TRUE(ParticleSystem_Exists(Effect_BelowSystem()));
    EXPECT_EQ(run.Finish(), 0);
}

// The layer of an element of the current room, or null.
RoomLayer* LayerOf(int32_t elementId)
{
    RoomLayer* layer = nullptr;
    return Layer_FindElement(Run_Room, elementId, &layer) != nullptr ? layer : nullptr;
}

TEST(ParticleGameTest, ALayerGamesSystemsMoveWithTheirDepthAndEndWithTheirRoom)
{
    // System 0 (persistent) holds the green square and goes to depth -500;
    // system 1 is made on the layer "Stuff" by its name in other letters and
    // ends with the room.
    std::string game = "game name=\"Layered\" width=64 height=48 v2=1\ncode\n.entry ev_create\n" + GreenSquareCode() +
                       "    push.d 0\n    conv.d.v\n    push.s \"STUFF\"\n    conv.s.v\n"
                       "    call.i part_system_create_layer 2\n    popz.v\n" +
                       CallNumbers("part_system_depth", {0, -500}) +
                       "    exit.i\nend\nobject o_maker\n    event create code=ev_create\nend\n"
                       "room rm_one width=64 height=48 speed=30 colour=0x000000 show_colour=1\n"
                       "    layer Stuff type=instances depth=100\n"
                       "    layer Things type=instances depth=0\n"
                       "    instance o_maker x=0 y=0 layer=Things\nend\n"
                       "room rm_two width=64 height=48 speed=30 colour=0x000000 show_colour=1\n"
                       "    layer Ground type=instances depth=0\nend\n";
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    ASSERT_TRUE(ParticleSystem_Exists(1));
    RoomLayer* stuff = Layer_FindByName(Run_Room, "Stuff");
    ASSERT_NE(stuff, nullptr);
    EXPECT_EQ(ParticleSystem_GetLayer(1), stuff->id);
    EXPECT_EQ(ParticleSystem_Get(1)->depth, 100.0f) << "the depth of its layer";
    EXPECT_EQ(LayerOf(ParticleSystem_Get(1)->layerElementId), stuff);

    ASSERT_EQ(run.Frames(1), 1);
    RoomLayer* moved = LayerOf(ParticleSystem_Get(0)->layerElementId);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->depth, -500);
    EXPECT_TRUE(moved->dynamic);
    EXPECT_EQ(ParticleSystem_GetLayer(0), -1);
    EXPECT_EQ(Graphics_GetPixel(21, 20), kGreen) << "drawn as its layer's element";

    NewRoom = 1;
    ASSERT_EQ(run.Frames(2), 2);
    EXPECT_FALSE(ParticleSystem_Exists(1)) << "it ended with its room";
    ASSERT_TRUE(ParticleSystem_Exists(0));
    RoomLayer* again = LayerOf(ParticleSystem_Get(0)->layerElementId);
    ASSERT_NE(again, nullptr) << "placed again at room start";
    EXPECT_EQ(again->depth, -500);
    EXPECT_EQ(Graphics_GetPixel(ParticleSystem_Get(0)->particles.at(0).x, 20), kGreen);

    ParticleSystem_Clear(0);
    EXPECT_EQ(ParticleSystem_Get(0)->layerElementId, -1) << "cleared: off its layer until the next room start";
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace particle_game_test
