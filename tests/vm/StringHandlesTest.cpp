// String handles: the null handle, ownership of the reference, refusal of
// dead and forged handles, and reuse of freed slots.
#include "vm/StringHandles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vm/ErrorTestSupport.h"
#include "vm/ScriptString.h"

namespace {

// Checks the table that stands 32-bit handles in for string records. StringHandle_Make takes over
// the caller's reference, Get only looks, Take hands the reference back and ends the handle, and
// Release drops it. The low 24 bits of a handle pick a slot and the bits above tell its successive
// uses apart, so an old handle is refused after its slot is reused. The table is shared, so each
// test must end its handles for the live counts of 0 to hold.
TEST(StringHandles, NullRecordIsHandleZeroAndAlwaysValid)
{
    EXPECT_EQ(StringHandle_Make(nullptr), 0u);
    EXPECT_TRUE(StringHandle_IsValid(0));
    EXPECT_EQ(StringHandle_Get(0), nullptr);
    EXPECT_EQ(StringHandle_Take(0), nullptr);
    StringHandle_Release(0);
    EXPECT_EQ(StringHandle_LiveCount(), 0);
}

TEST(StringHandles, HandleHoldsTheGivenReferenceUntilTakenOrReleased)
{
    auto* record = new ScriptString("abc");
    uint32_t handle = StringHandle_Make(record);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(StringHandle_Get(handle), record);
    // Still 1, because the handle took over the reference instead of adding one.
    EXPECT_EQ(record->RefCount(), 1);
    EXPECT_EQ(StringHandle_LiveCount(), 1);

    EXPECT_EQ(StringHandle_Take(handle), record);
    EXPECT_EQ(record->RefCount(), 1) << "the reference passes to the caller";
    EXPECT_FALSE(StringHandle_IsValid(handle));
    EXPECT_EQ(StringHandle_LiveCount(), 0);

    // Release drops the handle's reference: a shared record survives it.
    record->AddRef();
    uint32_t again = StringHandle_Make(record);
    StringHandle_Release(again);
    EXPECT_EQ(record->RefCount(), 1);
    record->Release();
}

TEST(StringHandles, DeadAndForgedHandlesAreReportedNeverRead)
{
    ErrorGuard errors;
    uint32_t dead = StringHandle_Make(new ScriptString("old"));
    StringHandle_Release(dead);
    // The slot is reused, under a new generation.
    auto* fresh = new ScriptString("new");
    uint32_t reused = StringHandle_Make(fresh);
    // Same slot, while the next check shows that the upper bits changed.
    EXPECT_EQ(reused & 0xFFFFFFu, dead & 0xFFFFFFu);
    EXPECT_NE(reused, dead);

    // In turn: the released handle, slot bits 0, the highest slot bits, the live slot with one
    // upper bit flipped, and all bits set.
    const uint32_t forged[] = {dead, 0x01000000u, 0x00FFFFFFu, reused ^ 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t handle : forged) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(StringHandle_IsValid(handle));
        EXPECT_EQ(StringHandle_Get(handle), nullptr);
        EXPECT_NE(errors.Take().find("Invalid string handle"), std::string::npos);
        EXPECT_EQ(StringHandle_Take(handle), nullptr);
        // The earlier Take emptied the guard, so this message comes from the second refusal.
        EXPECT_NE(errors.Take().find("Invalid string handle"), std::string::npos);
    }
    // The live handle was not disturbed by the refused ones.
    EXPECT_EQ(StringHandle_Get(reused), fresh);
    StringHandle_Release(reused);
    EXPECT_EQ(errors.Take(), "");
}

TEST(StringHandles, FreedSlotsAreReusedBeforeTheTableGrows)
{
    constexpr int kCount = 1000;
    std::vector<uint32_t> handles;
    // Measured, not assumed to be 1000, since slots left by earlier tests may be handed out too.
    uint32_t highestSlot = 0;
    for (int i = 0; i < kCount; ++i) {
        handles.push_back(StringHandle_Make(new ScriptString("x")));
        highestSlot = std::max(highestSlot, handles.back() & 0xFFFFFFu);
    }
    for (uint32_t handle : handles)
        StringHandle_Release(handle);
    for (int round = 0; round < 3; ++round) {
        handles.clear();
        for (int i = 0; i < kCount; ++i) {
            handles.push_back(StringHandle_Make(new ScriptString("y")));
            // At most 1000 handles are live at once, so slots lost on release would push a later
            // round past the first peak.
            EXPECT_LE(handles.back() & 0xFFFFFFu, highestSlot);
        }
        for (uint32_t handle : handles)
            StringHandle_Release(handle);
    }
    EXPECT_EQ(StringHandle_LiveCount(), 0);
}

}  // namespace
