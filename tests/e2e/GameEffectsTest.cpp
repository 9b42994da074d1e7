// The battle's effects in the running game: a ship in battle, an explosion,
// a beam, a projectile, a floating text and a wreck play and are drawn frame
// by frame; and the masked drawing's GPU state and the pixels it leaves,
// read back from a surface drawn during a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/GameDataFile.h"
#include "datafile/DescriptionText.h"
#include "datafile/GameDescription.h"
#include "draw/DrawPrimitives.h"
#include "draw/GuiSettings.h"
#include "draw/Surface.h"
#include "e2e/GameRun.h"
#include "game/EffectRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameTables.h"
#include "instance/Instance.h"
#include "render/Display.h"
#include "render/DrawState.h"
#include "render/GPUTexturePixels.h"
#include "render/TextureTable.h"
#include "vm/BuiltinFunction.h"
#include "vm/VMCalls.h"
#include "vm/MemoryManager.h"
#include "vm/RoomState.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace game_effects_test {

namespace {

namespace N = GameName;
namespace V = GameVar;

constexpr int32_t kProjectile = 29;
constexpr int32_t kFloatingText = 30;
constexpr int32_t kExplosion = 31;
constexpr int32_t kWreck = 32;
constexpr int32_t kBeam = 41;

std::string RepoPath(const char* relative)
{
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/")) + "/" + relative;
}

GameValue CallBuiltin(const char* name, std::initializer_list<GameValue> args = {})
{
    int32_t index = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &index)) << name;
    std::vector<ScriptValue*> pointers;
    for (const GameValue& arg : args)
        pointers.push_back(const_cast<GameValue*>(&arg));
    GameValue result;
    SetValueUndefined(&result);
    if (index >= 0)
        VM_CallBuiltin(nullptr, nullptr, &result, static_cast<int32_t>(pointers.size()), index, pointers.data());
    return result;
}

std::vector<CInstance*> Instances(int32_t object)
{
    std::vector<CInstance*> out;
    Game_With(nullptr, nullptr, object, [&out](CInstance* self, CInstance*) { out.push_back(self); });
    std::sort(out.begin(), out.end(), [](CInstance* a, CInstance* b) { return a->m_id < b->m_id; });
    return out;
}

GameValue Vfx(double x, double y, double depth, double object)
{
    return Game_RunScript(vtl_Script_vfx, nullptr, nullptr,
                          {Game_Real(x), Game_Real(y), Game_Real(depth), Game_Real(object)});
}

class GameEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseFile(RepoPath("content/farvane.txt").c_str(), &game, &error)) << error.text;
        run.WriteGame(game);
        CompiledCode_SetFill(CompiledCode_FillInterface);
        run.Start();
        started = true;
        // The first frame carries the game from its start-up room to the
        // title room, where the effects below play.
        ASSERT_EQ(run.Frames(1), 1);
        ASSERT_EQ(CurrentRoomIndex, 1) << run.Output();
    }
    void TearDown() override
    {
        if (started) {
            EXPECT_EQ(run.Finish(), 0);
        }
        CompiledCode_SetFill(nullptr);
        g_GUISettings = GUISettings();
    }

    GameRun run;
    bool started = false;
};

TEST_F(GameEffects, EffectsPlayAndDrawInTheRunningGame)
{
    GameValue ship = Game_RunScript(vtl_Script_create_unit, nullptr, nullptr, {Game_Real(0)});
    Game_SetSlotOn(ship, V::in_battle, Game_Real(1));
    Game_With(nullptr, nullptr, Game_Int(ship), [](CInstance* self, CInstance*) {
        Game_SetBuiltinVar(self, N::x, Game_Real(100));
        Game_SetBuiltinVar(self, N::y, Game_Real(120));
    });
    Vfx(100, 80, -400, kExplosion);
    GameValue beam = Vfx(124, 110, -450, kBeam);
    Game_SetSlotOn(beam, V::target_x, Game_Real(300));
    Game_SetSlotOn(beam, V::target_y, Game_Real(110));
    GameValue shot = Vfx(0, 100, -400, kProjectile);
    Game_SetSlotOn(shot, V::target_x, Game_Real(256));
    Game_SetSlotOn(shot, V::target_y, Game_Real(100));
    Game_RunScript(vtl_Script_vfx_text, nullptr, nullptr, {ship, Game_String("+16ENERGY")});
    GameValue wreck = Vfx(200, 90, -550, kWreck);
    Game_SetSlotOn(wreck, V::flip, Game_Real(-1));

    ASSERT_EQ(run.Frames(3), 3);
    EXPECT_EQ(run.Output().find("ERROR"), std::string::npos) << run.Output();
    EXPECT_EQ(Instances(kExplosion).size(), 4u);
    EXPECT_EQ(ValueToReal(&Game_Own(Instances(kExplosion)[0], V::subimg)), 0.75);
    EXPECT_EQ(ValueToReal(&Game_Own(Instances(kBeam)[0], V::duration)), 27);
    EXPECT_EQ(Game_GetBuiltinVar(Instances(kProjectile)[0], N::x).real, 148);
    EXPECT_EQ(ValueToReal(&Game_Own(Instances(kFloatingText)[0], V::timer)), 3);
    EXPECT_EQ(ValueToReal(&Game_Own(Instances(kWreck)[0], V::subimg)), 0.75);
    const GameValue flip = Game_GetSlotOn(ship, V::flip);
    EXPECT_EQ(ValueToReal(&flip), -1) << "a ship on the left half faces right";
}

// The masked drawing, run in a frame of its own after the game's frame:
// into a 16x16 red surface, a mask over its left half, then a blue picture
// over all of it.
struct MaskRun {
    int32_t surface = -1;
    std::vector<std::vector<double>> states;  // after each apply_mask
};
MaskRun s_mask;

std::vector<double> Numbers(GameValue value)
{
    if (value.Kind() != KIND_ARRAY)
        return {ValueToReal(&value)};
    std::vector<double> out;
    GameValue size = CallBuiltin("array_length_1d", {value});
    for (int i = 0; i < Game_Int(size); ++i)
        out.push_back(ValueToReal(&value[i]));
    return out;
}

void CaptureState()
{
    std::vector<double> state;
    for (const char* name : {"gpu_get_blendenable", "gpu_get_colorwriteenable", "gpu_get_blendmode_ext",
                             "gpu_get_alphatestenable", "draw_get_colour", "draw_get_alpha"}) {
        const std::vector<double> values = Numbers(CallBuiltin(name));
        state.insert(state.end(), values.begin(), values.end());
    }
    s_mask.states.push_back(state);
}

void ApplyMask(double step)
{
    Game_RunScript(vtl_Script_apply_mask, nullptr, nullptr, {Game_Real(step)});
    CaptureState();
}

void DrawMasked()
{
    Surface_SetTarget(0, s_mask.surface);
    CallBuiltin("draw_clear_alpha", {Game_Real(0x0000FF), Game_Real(1)});
    ApplyMask(0);
    Draw_Rectangle(0, 0, 7, 15, false);
    ApplyMask(1);
    Draw_SetColour(0xFF0000);
    Draw_Rectangle(0, 0, 15, 15, false);
    ApplyMask(2);
    Surface_ResetTarget();
}

TEST_F(GameEffects, MaskedDrawingShowsThePictureOnlyInsideTheMask)
{
    s_mask = MaskRun();
    s_mask.surface = Surface_Create(16, 16, -1);
    ASSERT_GE(s_mask.surface, 0);
    ASSERT_EQ(run.Frames(1), 1);
    ASSERT_TRUE(Start_Frame());
    DrawMasked();
    ASSERT_TRUE(End_Frame(true));

    // blend, colour write r g b a, blend source and destination, alpha test,
    // draw colour, draw alpha
    using State = std::vector<double>;
    ASSERT_EQ(s_mask.states.size(), 3u);
    EXPECT_EQ(s_mask.states[0], (State{0, 0, 0, 0, 1, 5, 6, 0, 0, 1})) << "0: only alpha written, unblended";
    EXPECT_EQ(s_mask.states[1], (State{1, 1, 1, 1, 1, 7, 8, 1, 0, 1})) << "1: blended by the target's alpha";
    EXPECT_EQ(s_mask.states[2], (State{1, 1, 1, 1, 1, 5, 6, 0, 0xFF0000, 1}))
        << "2: the normal state; the colour is the picture's";

    uint32_t* pixels = GPUTexture_ReadPixels(Texture_GetGPUTexture(Surface_GetTexture(s_mask.surface)), 0, 0, 16, 16);
    ASSERT_NE(pixels, nullptr);
    for (int y : {1, 8, 14}) {
        // Inside the mask the picture, opaque; outside the surface's own
        // colour, with the alpha the mask's clearing left.
        EXPECT_EQ(pixels[y * 16 + 2], 0xFFFF0000u) << "row " << y;
        EXPECT_EQ(pixels[y * 16 + 13], 0x000000FFu) << "row " << y;
    }
    MemFree(pixels);
    Surface_Free(s_mask.surface, true);
}

}  // namespace

}  // namespace game_effects_test
