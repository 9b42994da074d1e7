// The virtual keys: presses inside them through the steps, records past the
// first 32, overlaps, the options file's buttons, the GUI transform, and the saved section
// with the damaged forms a loader must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/Constants.h"
#include "draw/GuiSettings.h"
#include "io/IniFile.h"
#include "draw/RenderFrame.h"
#include "platform/IO.h"
#include "platform/VirtualKey.h"
#include "platform/VirtualKeyFunctions.h"
#include "platform/BuiltinCall.h"
#include "vm/BuiltinFunction.h"
#include "vm/IBuffer.h"
#include "vm/MemoryManager.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace virtual_key_test {

namespace {

// A growing buffer of typed little-endian values, enough for the section.
class TestBuffer : public IBuffer {
public:
    int Write(int code, const ScriptValue* value) override
    {
        const auto v = static_cast<int32_t>(value->real);
        const int size = code == BUFFER_S16 ? 2 : 4;
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return 0;
    }
    int Read(int code, ScriptValue* out) override
    {
        const int size = code == BUFFER_S16 ? 2 : 4;
        if (position + size > bytes.size())
            return -1;
        uint32_t bits = 0;
        for (int i = 0; i < size; ++i)
            bits |= static_cast<uint32_t>(bytes[position + i]) << (8 * i);
        position += size;
        out->kind = KIND_NUMBER;
        out->flags = 0;
        out->real = size == 2 ? static_cast<int16_t>(bits) : static_cast<int32_t>(bits);
        return 0;
    }
    int64_t BytesLeft() const override { return static_cast<int64_t>(bytes.size() - position); }

    std::vector<uint8_t> bytes;
    size_t position = 0;
};

bool NothingHeld(int)
{
    return false;
}

void NoCursor(int* x, int* y)
{
    *x = 0;
    *y = 0;
}

// The GUI transform that settings give, as a GUI pass makes it.
void UseGui(const GUISettings& gui)
{
    g_GUISettings = gui;
    Render_ApplyGUIView();
}

class VirtualKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IO_SetSystemReadings({NoCursor, NothingHeld});
        // No press left over from another test.
        IO_ClearPointerTable();
        IO_Init();
        IO_Update();
        UseGui(GUISettings());
    }
    void TearDown() override
    {
        UseGui(GUISettings());
        IO_End();
        IO_SetSystemReadings({nullptr, nullptr});
    }
};

VirtualKey* AddKey(int x, int y, int w, int h, int key, int button = 0)
{
    VirtualKey* record = VirtualKey_FindFree();
    if (record == nullptr)
        return nullptr;
    record->flags = VIRTUAL_KEY_IN_USE;
    record->x = x;
    record->y = y;
    record->width = w;
    record->height = h;
    record->right = x + w;
    record->bottom = y + h;
    record->key = key;
    record->button = button;
    return record;
}

// One main-loop pass: the pointer table copied, then the step's input.
void Step()
{
    IO_CopyPointerTable();
    IO_Update();
}

TEST_F(VirtualKeyTest, TouchThroughTheSteps)
{
    AddKey(10, 10, 20, 20, 32);
    // The touch lasts three passes, then ends.
    struct Expect {
        bool down;
        bool pressed;
        bool released;
    };
    IO_OnMouseMove(15, 15);
    IO_OnButtonDown(1, 15, 15);
    const Expect kTouched[] = {{false, true, false}, {true, false, false}, {true, false, false}};
    for (const Expect& expect : kTouched) {
        // The test consumes the press in its copy; the window side's table
        // keeps it until the button is released.
        Step();
        EXPECT_EQ(IO_KeyDown(32), expect.down);
        EXPECT_EQ(IO_KeyPressed(32), expect.pressed);
        EXPECT_EQ(IO_KeyReleased(32), expect.released);
    }
    EXPECT_EQ(IO_PointerFrame[0].flags, 0u);
    IO_OnButtonUp(1, 15, 15);
    Step();
    EXPECT_TRUE(IO_KeyReleased(32));
    Step();
    EXPECT_FALSE(IO_KeyReleased(32));
}

TEST_F(VirtualKeyTest, OverlapsButtonsAndRecordsPastThirtyTwo)
{
    VirtualKey* first = AddKey(0, 0, 50, 50, 'A');
    AddKey(25, 25, 50, 50, 0, 2);
    // Records 2 to 126 taken far away, so that 'C' is record 32 and 'D'
    // the last record.
    for (int i = 2; i < 32; ++i)
        AddKey(1000, 1000, 1, 1, 0, 0);
    VirtualKey* far = AddKey(0, 0, 100, 100, 'C');
    for (int i = 33; i < VIRTUAL_KEY_COUNT - 1; ++i)
        AddKey(1000, 1000, 1, 1, 0, 0);
    VirtualKey* last = AddKey(20, 20, 20, 20, 'D');
    ASSERT_NE(far, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(far->id, 32);
    EXPECT_EQ(last->id, VIRTUAL_KEY_COUNT - 1);
    EXPECT_EQ(VirtualKey_FindFree(), nullptr);
    EXPECT_EQ(first->id, 0);
    // The held pointer follows the mouse from step to step.
    IO_OnMouseMove(30, 30);
    IO_OnButtonDown(1, 30, 30);
    Step();
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_ButtonPressed(2, 0));
    EXPECT_TRUE(IO_KeyPressed('C'));
    EXPECT_TRUE(IO_KeyPressed('D'));
    Step();
    EXPECT_TRUE(IO_KeyDown('C'));
    // A press outside every key is consumed all the same.
    IO_OnMouseMove(500, 500);
    IO_OnButtonDown(1, 500, 500);
    Step();
    EXPECT_EQ(IO_PointerFrame[0].flags, 0u);
    EXPECT_TRUE(IO_KeyReleased('A'));
}

TEST_F(VirtualKeyTest, OptionsFileButtons)
{
    Constants_RegisterBuiltins();
    IniFile* ini = IniFile_InitEmpty();
    IniFile_SetText(ini, "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=6\nTEXTURE=pad.png\n"
                         "[IO_BUTTON_0]\nX=0\nY=0\nW=10\nH=10\nKEY=VK_SPACE\n"
                         "[IO_BUTTON_1]\nX=10.7\nY=0\nW=10\nH=10\nU=3\nV=4\nKEY=A\n"
                         "[IO_BUTTON_2]\nX=20\nY=0\nW=10\nH=10\nKEY=vk_space\n"
                         "[IO_BUTTON_3]\nX=30\nY=0\nW=10\nH=10\nKEY=MB_LEFT\nBUTTON=MB_LEFT\n"
                         "[IO_BUTTON_4]\nX=40\nY=0\nW=10\nH=10\nKEY=VK_NO_SUCH_KEY\nBUTTON=MB_RIGHT\n"
                         "[IO_BUTTON_5]\nX=50\nY=0\nW=10\nH=10\n");
    IO_LoadVirtualButtons(ini);
    IniFile_Free(ini);
    struct Expect {
        int32_t x, key, button;
    };
    // The "VK_" test is case-sensitive, the constant lookup is not: the
    // text vk_space is the character 'v'.
    const Expect kExpected[] = {{0, 32, 0}, {10, 'A', 0}, {20, 'v', 0}, {30, 0, 1}, {40, 0, 2}, {50, 0, 0}};
    const VirtualKey* table = VirtualKey_Table();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].flags, VIRTUAL_KEY_IN_USE) << "in use, never shown";
        EXPECT_EQ(table[i].x, kExpected[i].x);
        EXPECT_EQ(table[i].right, kExpected[i].x + 10);
        EXPECT_EQ(table[i].key, kExpected[i].key);
        EXPECT_EQ(table[i].button, kExpected[i].button);
    }
    EXPECT_EQ(table[1].u, 3);
    EXPECT_EQ(table[1].v, 4);
    EXPECT_EQ(table[6].flags, 0);
    // A hidden button is pressed all the same.
    IO_OnButtonDown(1, 5, 5);
    Step();
    EXPECT_TRUE(IO_KeyPressed(32));
}

TEST_F(VirtualKeyTest, MoreOptionsButtonsThanRecords)
{
    IniFile* ini = IniFile_InitEmpty();
    IniFile_SetText(ini, "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1000\n");
    IO_LoadVirtualButtons(ini);
    IniFile_Free(ini);
    EXPECT_EQ(VirtualKey_FindFree(), nullptr);
    EXPECT_EQ(VirtualKey_Table()[VIRTUAL_KEY_COUNT - 1].flags, VIRTUAL_KEY_IN_USE);
}

TEST_F(VirtualKeyTest, PressesGoThroughTheGuiTransform)
{
    AddKey(20, 20, 5, 5, 'G');
    // A GUI at twice the size, moved 20 pixels right: window x maps to
    // (x + 20) / 2.
    GUISettings gui;
    gui.maximise = true;
    gui.scaleX = gui.scaleY = 2.0f;
    gui.offsetX = -20.0f;
    gui.offsetY = 0.0f;
    UseGui(gui);
    IO_OnButtonDown(1, 22, 42);  // GUI (21, 21)
    Step();
    EXPECT_TRUE(IO_KeyPressed('G'));
}

TEST_F(VirtualKeyTest, RoomEndFreesEveryKey)
{
    AddKey(0, 0, 10, 10, 'R');
    VirtualKey_DeleteAll();
    IO_OnButtonDown(1, 5, 5);
    Step();
    EXPECT_FALSE(IO_KeyPressed('R'));
    VirtualKey_Delete(500);  // ignored
    EXPECT_EQ(VirtualKey_FindFree(), VirtualKey_Table());
}

TEST_F(VirtualKeyTest, SavedSection)
{
    VirtualKey* key = AddKey(1, 2, 3, 4, 'S');
    key->flags |= VIRTUAL_KEY_VISIBLE;
    key->u = 7;
    TestBuffer saved;
    VirtualKey_SaveState(&saved);
    ASSERT_EQ(saved.bytes.size(), 8u + 128u * 44u);

    VirtualKey_DeleteAll();
    ASSERT_TRUE(VirtualKey_LoadState(&saved));
    const VirtualKey& back = VirtualKey_Table()[0];
    EXPECT_EQ(back.flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_VISIBLE);
    EXPECT_EQ(back.right, 4);
    EXPECT_EQ(back.u, 7);
    EXPECT_EQ(back.key, 'S');

    struct Damage {
        const char* name;
        size_t at;
        int32_t value;
        size_t cutTo;
    };
    const Damage kDamaged[] = {
        {"wrong tag", 0, 853, 0},
        {"more records than the table", 4, 129, 0},
        {"negative count", 4, -1, 0},
        {"cut inside a record", 0, 852, 8 + 44 * 3 + 10},
    };
    for (const Damage& damage : kDamaged) {
        SCOPED_TRACE(damage.name);
        TestBuffer bad;
        bad.bytes = saved.bytes;
        for (int i = 0; i < 4; ++i)
            bad.bytes[damage.at + i] = static_cast<uint8_t>(static_cast<uint32_t>(damage.value) >> (8 * i));
        if (damage.cutTo != 0)
            bad.bytes.resize(damage.cutTo);
        VirtualKey_DeleteAll();
        AddKey(9, 9, 9, 9, 'X');
        EXPECT_FALSE(VirtualKey_LoadState(&bad));
        // Nothing changed.
        EXPECT_EQ(VirtualKey_Table()[0].key, 'X');
        EXPECT_EQ(VirtualKey_Table()[1].flags, 0);
    }

    // A shorter section frees the records it does not name; ids stay the
    // records' own.
    TestBuffer shorter;
    shorter.bytes.assign(saved.bytes.begin(), saved.bytes.begin() + 8 + 44);
    shorter.bytes[4] = 1;
    shorter.bytes[8 + 2] = 77;  // a forged id
    AddKey(0, 0, 1, 1, 'Y');
    ASSERT_TRUE(VirtualKey_LoadState(&shorter));
    EXPECT_EQ(VirtualKey_Table()[0].id, 0);
    EXPECT_EQ(VirtualKey_Table()[0].key, 'S');
    EXPECT_EQ(VirtualKey_Table()[1].flags, 0);
}

}  // namespace

namespace {

TEST_F(VirtualKeyTest, BuiltinsAddShowHideAndDeleteByHandle)
{
    VirtualKeyFunctions_Register();
    EXPECT_EQ(CallBuiltin("virtual_key_add", {10, 20, 30, 40, 'Z'}), 1);
    const VirtualKey& key = VirtualKey_Table()[0];
    EXPECT_EQ(key.flags, VIRTUAL_KEY_IN_USE) << "added hidden";
    EXPECT_EQ(key.right, 40);
    EXPECT_EQ(key.bottom, 60);
    CallBuiltin("virtual_key_show", {1});
    EXPECT_EQ(key.flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_VISIBLE);
    CallBuiltin("Nimbo_HideVirtualKey", {1});
    EXPECT_EQ(key.flags, VIRTUAL_KEY_IN_USE);
    // Handles outside 1..128 and too few arguments change nothing.
    for (double bad : {0.0, -3.0, 129.0})
        CallBuiltin("virtual_key_show", {bad});
    EXPECT_EQ(CallBuiltin("virtual_key_add", {1, 2, 3}), -99);
    EXPECT_EQ(VirtualKey_Table()[1].flags, 0);
    EXPECT_EQ(key.flags, VIRTUAL_KEY_IN_USE);
    for (int i = 1; i < VIRTUAL_KEY_COUNT; ++i)
        CallBuiltin("virtual_key_add", {0, 0, 1, 1, 'Q'});
    EXPECT_EQ(CallBuiltin("virtual_key_add", {0, 0, 1, 1, 'Q'}), -1) << "every record in use";
    CallBuiltin("virtual_key_delete", {1});
    EXPECT_EQ(key.flags, 0);
    BuiltinFunction_FreeAll();
}

}  // namespace

}  // namespace virtual_key_test
