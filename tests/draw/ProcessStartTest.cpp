// What the rendering, room and asset tables hold when the process starts,
// before any game or graphics start-up has run.
#include <gtest/gtest.h>

#include "FreshProcess.h"
#include "data/RoomTable.h"
#include "data/SpriteTable.h"
#include "draw/Surface.h"
#include "render/GPUState.h"
#include "render/LightSettings.h"
#include "render/RenderTarget.h"

namespace {

void ExpectStartValues()
{
    // Every render state at its default (the float states as bits).
    const int32_t renderDefaults[36] = {0,          0, 3, 2, 1, 0, 5,  6, 0, 4, 0, 5, 1, 0,  0,  0, 1, 0,
                                        0x3F800000, 0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, -1, -1, 0, 5, 6};
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(GPUState_GetRenderState(i), renderDefaults[i]) << "render state " << i;
    const int32_t samplerDefaults[10] = {1, 1, 0, 0, 1, 0, 0x41800000, 0, 16, 2};
    for (int stage = 0; stage < 8; ++stage) {
        for (int kind = 0; kind < 10; ++kind)
            EXPECT_EQ(GPUState_GetSamplerState(stage, kind), samplerDefaults[kind]) << stage << ", " << kind;
    }
    EXPECT_EQ(GPUState_GetStackDepth(), 0);
    // The render-target stack: cleared.
    EXPECT_EQ(RenderTarget_GetLevel(), 0);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(RenderTarget_Get(slot), nullptr) << slot;
    // The lights as the light built-ins keep them.
    EXPECT_EQ(g_LightSettings.ambient, 0xFFFFFFFFu);
    EXPECT_FALSE(g_LightSettings.lighting);
    EXPECT_EQ(g_LightSettings.lights[7].enabled, 0.0f);
    // The room, sprite and surface tables: empty.
    EXPECT_EQ(Room_SlotCount(), 0);
    EXPECT_EQ(Sprite_FindByName("spr_any"), -1);
    EXPECT_EQ(Surface_Count(), 0);
    EXPECT_FALSE(Surface_Exists(0));
}

TEST(ProcessStart, TablesHoldTheirStartValues)
{
    EXPECT_IN_FRESH_PROCESS(ExpectStartValues());
}

}  // namespace
