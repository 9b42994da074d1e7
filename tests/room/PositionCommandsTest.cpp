// Boxes from sprites and the position commands: the box of an instance's
// sprite placed, scaled and rotated at its position, and position_destroy
// and position_change acting on the instances whose box holds a point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "image/Image.h"
#include "instance/BoundingBox.h"
#include "instance/CollisionTests.h"
#include "instance/CurrentRoom.h"
#include "room/BuiltinVarsFixture.h"
#include "vm/MemoryManager.h"

namespace {

using Strings = std::vector<std::string>;

// A 16 x 8 opaque frame in a temporary PNG file.
std::string WriteFrame()
{
    std::vector<uint8_t> pixels(16 * 8 * 4, 0xFF);
    int32_t size = 0;
    uint8_t* png = PNG_Encode(pixels.data(), 16, 8, &size);
    char path[] = "/tmp/position_sprite_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, png, static_cast<size_t>(size)), size);
        close(fd);
    }
    MemFree(png);
    return path;
}

class PositionCommandsTest : public BuiltinVarsFixture {
protected:
    void SetUp() override
    {
        BuiltinVarsFixture::SetUp();
        m_frame = WriteFrame();
        StartGame("game v2=1\ncode\n" + LogEntry("block_destroy", "block destroy") +
                  LogEntry("other_create", "other create") +
                  "end\n"
                  "sprite spr file=" +
                  m_frame +
                  " frames=1 width=16 height=8 origin_x=4 origin_y=2 bbox_mode=1\n"
                  "object block sprite=0\n event destroy code=block_destroy\nend\n"
                  "object other\n event create code=other_create\nend\n"
                  "object bare\nend\n"
                  "room one\n instance block x=10 y=10\n instance block x=100 y=100\n instance bare x=12 y=12\nend\n");
        EventLog().clear();
    }
    void TearDown() override
    {
        BuiltinVarsFixture::TearDown();
        unlink(m_frame.c_str());
    }

    static CInstance* OfObject(int32_t objectIndex, int n = 0)
    {
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
            if (instance->m_objectIndex == objectIndex && n-- == 0)
                return instance;
        }
        return nullptr;
    }

    std::string m_frame;
};

TEST_F(PositionCommandsTest, TheBoxIsTheSpritesFramePlacedScaledAndRotated)
{
    CInstance* block = OfObject(0);
    // 16 x 8 with the origin at (4, 2): 6 .. 21 by 8 .. 15.
    EXPECT_EQ(ReadNumber(block, "bbox_left"), 6);
    EXPECT_EQ(ReadNumber(block, "bbox_right"), 21);
    EXPECT_EQ(ReadNumber(block, "bbox_top"), 8);
    EXPECT_EQ(ReadNumber(block, "bbox_bottom"), 15);
    EXPECT_EQ(ReadNumber(block, "sprite_width"), 16);
    EXPECT_EQ(ReadNumber(block, "sprite_yoffset"), 2);

    // A negative scale mirrors the box about the origin.
    Write(block, "image_xscale", -2);
    EXPECT_EQ(ReadNumber(block, "bbox_left"), -14);
    EXPECT_EQ(ReadNumber(block, "bbox_right"), 17);
    EXPECT_EQ(ReadNumber(block, "sprite_width"), -32);

    // A quarter turn stands the frame up.
    Write(block, "image_xscale", 1);
    Write(block, "image_angle", 90);
    EXPECT_EQ(ReadNumber(block, "bbox_right") - ReadNumber(block, "bbox_left"), 7);
    EXPECT_EQ(ReadNumber(block, "bbox_bottom") - ReadNumber(block, "bbox_top"), 15);

    // Without a sprite: the one pixel at the truncated position.
    CInstance* bare = OfObject(2);
    Write(bare, "x", 12.75);
    EXPECT_EQ(ReadNumber(bare, "bbox_left"), 12);
    EXPECT_EQ(ReadNumber(bare, "bbox_right"), 12);
}

TEST_F(PositionCommandsTest, PositionDestroyAndChangeActOnTheInstancesWhoseBoxHoldsThePoint)
{
    CInstance* first = OfObject(0, 0);
    CInstance* second = OfObject(0, 1);
    CInstance* bare = OfObject(2);
    // (12, 12) lies in the first block's box and at the sprite-less
    // instance's position, which contains no point.
    Call("position_destroy", {12, 12});
    EXPECT_EQ(Log(), (Strings{"block destroy"}));
    EXPECT_NE(first->m_instanceFlags & INSTANCE_DESTROYED, 0u);
    EXPECT_EQ(bare->m_instanceFlags & INSTANCE_DESTROYED, 0u);
    // The right and bottom edges are outside.
    EventLog().clear();
    Call("position_destroy", {118, 100});
    EXPECT_TRUE(Log().empty());

    Call("position_change", {100, 100, 1, 1});
    EXPECT_EQ(Log(), (Strings{"block destroy", "other create"}));
    EXPECT_EQ(second->m_objectIndex, 1);
    EXPECT_EQ(CollisionTests_Point(second, 100, 100, true), false);  // other has no sprite
}

}  // namespace
