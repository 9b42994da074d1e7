// Input recording and playback: the frame record's layout, recordings of n
// steps, what a playback restores (the mouse position included), and files
// that are cut short or carry text without its end.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Gamepad.h"
#include "platform/InputRecord.h"
#include "platform/IO.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace input_record_test {

namespace {

namespace fs = std::filesystem;

// The fixed position stands in for the system's cursor. The recording test looks for 321 in the
// cursor word, which is kept apart from the mouse words that come from move messages.
void NoCursor(int* x, int* y)
{
    *x = 321;
    *y = 654;
}

bool NothingHeld(int)
{
    return false;
}

class InputRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so it needs a writable buffer that outlives the
        // call; the pattern string then holds the folder's name.
        std::string pattern = (fs::temp_directory_path() / "input-record-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_file = m_dir + "/input.rec";
        IO_SetSystemReadings({NoCursor, NothingHeld});
        IO_Init();
        // This step runs before a test opens a recording, so it adds no frame and the frame counts
        // checked below are exact.
        IO_Update();
    }
    void TearDown() override
    {
        IO_End();
        IO_SetSystemReadings({nullptr, nullptr});
        fs::remove_all(m_dir);
    }

    // Returns no bytes when the file cannot be opened, so a missing recording shows up as a wrong
    // size.
    std::vector<uint8_t> ReadFile() const
    {
        std::vector<uint8_t> bytes;
        FILE* file = fopen(m_file.c_str(), "rb");
        if (file == nullptr)
            return bytes;
        uint8_t buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        fclose(file);
        return bytes;
    }
    // ASSERT_NE leaves the function with a plain return, so a helper that uses it has to return
    // void.
    void WriteFile(const std::vector<uint8_t>& bytes) const
    {
        FILE* file = fopen(m_file.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }

    std::string m_dir;
    std::string m_file;
};

// Builds the word from its lowest byte up, whatever the byte order of the host: 04 03 02 01 gives
// 0x01020304, and F9 FF FF FF gives -7. The shifts are done unsigned so the top byte cannot
// overflow a signed value.
int32_t I32At(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// A step of live input with some of everything.
void FeedStep(int step)
{
    IO_OnKeyDown('A' + step, 0, false);
    IO_OnCharacter(static_cast<uint16_t>('a' + step));
    // The two coordinates differ in every step, so a swap would be noticed: step 0 moves to (0,
    // 1), step 4 to (40, 81).
    IO_OnMouseMove(10 * step, 20 * step + 1);
    if (step % 2 == 0)
        IO_OnButtonDown(2, 0, 0);
    else
        IO_OnButtonUp(2, 0, 0);
    IO_OnWheel(step % 2 == 0, 0);
}

// Checks fields at literal offsets, because a round trip alone would still pass if the encoder and
// the decoder moved a field together.
TEST_F(InputRecordTest, FrameLayout)
{
    InputState state = {};
    state.lastChar = -2;
    state.typed[0] = 0x263A;
    state.lastKey = 0x01020304;
    state.currentKey = 77;
    state.keyDown[65] = 1;
    state.keyReleased[66] = 1;
    state.keyPressed[67] = 5;  // any value but 0 is set
    state.lastButton[9] = 3;
    state.currentButton[1] = 2;
    // Button flags lie in rows of three per device: [1][2] is byte 1 * 3 + 2 = 5 of its block, and
    // [9][2] is byte 9 * 3 + 2 = 29.
    state.buttonDown[1][2] = 1;
    state.buttonReleased[0][0] = 1;
    state.buttonPressed[9][2] = 1;
    state.wheelUp[3] = 1;
    state.wheelDown[9] = 1;
    state.cursorX = -7;
    state.cursorY = 8;
    state.mouseX = 100;
    state.mouseY = -200;
    // The filler exposes bytes the encoder skips. The second encoding below goes into a zeroed
    // buffer, so a byte left unwritten would be 0xEE in one and 0 in the other.
    std::vector<uint8_t> frame(INPUT_RECORD_FRAME_SIZE, 0xEE);
    InputRecord_Encode(state, frame.data());

    struct Field {
        size_t at;
        int32_t value;
    };
    // The four-byte words. An index counts in words from its block's start, so lastButton[9] is at
    // 2828 + 9 * 4.
    const Field kWords[] = {{2052, 0x01020304}, {2056, 77}, {2828 + 36, 3}, {2868 + 4, 2},
                            {3018, -7},         {3022, 8},  {3026, 100},    {3030, -200}};
    for (const Field& field : kWords)
        EXPECT_EQ(I32At(frame, field.at), field.value) << "at " << field.at;
    // Single bytes. The character -2 is stored as FE FF and the typed unit 0x263A as 3A 26, low
    // byte first. The 5 in keyPressed must come out as 1, and the last two entries check that a
    // set flag leaves its neighbour at 0.
    const Field kBytes[] = {{0, 0xFE},      {1, 0xFF},      {2, 0x3A},      {3, 0x26},     {2060 + 65, 1},
                            {2316 + 66, 1}, {2572 + 67, 1}, {2908 + 5, 1},  {2938 + 0, 1}, {2968 + 29, 1},
                            {2998 + 3, 1},  {3008 + 9, 1},  {2060 + 66, 0}, {2908 + 4, 0}};
    for (const Field& field : kBytes)
        EXPECT_EQ(frame[field.at], field.value) << "at " << field.at;

    InputState back = {};
    InputRecord_Decode(frame.data(), &back);
    std::vector<uint8_t> again(INPUT_RECORD_FRAME_SIZE);
    InputRecord_Encode(back, again.data());
    EXPECT_EQ(frame, again);
}

TEST_F(InputRecordTest, RecordingHoldsOneFramePerStep)
{
    // The second argument asks for recording, the third for playback.
    InputRecord_Open(m_file.c_str(), true, false);
    for (int step = 0; step < 5; ++step) {
        FeedStep(step);
        IO_Update();
    }
    InputRecord_Close();
    const std::vector<uint8_t> bytes = ReadFile();
    // Stops the test on a wrong size, since the reads below index into the last frame.
    ASSERT_EQ(bytes.size(), 5u * INPUT_RECORD_FRAME_SIZE);
    // The last frame: key E down, the mouse where the last move left it,
    // the cursor as the system gave it.
    const size_t last = 4u * INPUT_RECORD_FRAME_SIZE;
    // The last step is number 4: key 'A' + 4 is E, and the mouse is at 10 * 4 = 40 and 20 * 4 + 1
    // = 81.
    EXPECT_EQ(I32At(bytes, last + 2052), 'E');
    EXPECT_EQ(bytes[last + 2060 + 'E'], 1);
    EXPECT_EQ(I32At(bytes, last + 3026), 40);
    EXPECT_EQ(I32At(bytes, last + 3030), 81);
    EXPECT_EQ(I32At(bytes, last + 3018), 321);
}

// Records six live steps while keeping an encoded copy of each, then plays the file back and
// compares step by step.
TEST_F(InputRecordTest, PlaybackReproducesTheRecordedSteps)
{
    InputRecord_Open(m_file.c_str(), true, false);
    std::vector<std::vector<uint8_t>> live;
    std::vector<std::pair<int, int>> livePositions;
    for (int step = 0; step < 6; ++step) {
        FeedStep(step);
        IO_Update();
        live.emplace_back(INPUT_RECORD_FRAME_SIZE);
        InputRecord_Encode(IO_Input, live.back().data());
        livePositions.emplace_back(IO_GetRawMouseX(0), IO_GetRawMouseY(0));
    }
    InputRecord_Close();

    // Starts the input layer again between the two runs, so the comparison does not rest on state
    // left by the live steps.
    IO_Init();
    InputRecord_Open(m_file.c_str(), false, true);
    for (int step = 0; step < 6; ++step) {
        // Live messages during a playback never reach the steps.
        IO_OnKeyDown('Z', 0, false);
        IO_OnMouseMove(999, 999);
        IO_Update();
        std::vector<uint8_t> played(INPUT_RECORD_FRAME_SIZE);
        InputRecord_Encode(IO_Input, played.data());
        EXPECT_EQ(played, live[step]) << "step " << step;
        EXPECT_EQ(IO_KeyCheckPressed('A' + step), true);
        // The mouse reads where it was recorded, not at 0.
        EXPECT_EQ(IO_GetRawMouseX(0), livePositions[step].first) << "step " << step;
        EXPECT_EQ(IO_GetRawMouseY(0), livePositions[step].second) << "step " << step;
    }
    // Past the end: the last frame's state stays, its edges do not.
    IO_Update();
    // F is the key of step 5, the last one. That step also turned the wheel down, so the wheel
    // check below has an edge to lose.
    EXPECT_TRUE(IO_KeyDown('F'));
    EXPECT_FALSE(IO_KeyPressed('F'));
    EXPECT_FALSE(IO_WheelDown(0));
    EXPECT_FALSE(IO_KeyDown('Z'));
}

// When both options are given, playback wins and the existing recording is neither emptied nor
// extended.
TEST_F(InputRecordTest, BothOptionsPlayBackAndWriteNothing)
{
    InputRecord_Open(m_file.c_str(), true, false);
    FeedStep(0);
    IO_Update();
    InputRecord_Close();
    InputRecord_Open(m_file.c_str(), true, true);
    EXPECT_TRUE(InputRecord_IsPlayingBack());
    EXPECT_FALSE(InputRecord_IsRecording());
    IO_Update();
    // One step more than the file's single frame, so running past the end must not append anything
    // either.
    IO_Update();
    InputRecord_Close();
    EXPECT_EQ(ReadFile().size(), static_cast<size_t>(INPUT_RECORD_FRAME_SIZE));
}

TEST_F(InputRecordTest, MissingFileLeavesLiveInput)
{
    // The folder "none" does not exist, so the open fails and live keys must still reach the
    // steps.
    InputRecord_Open((m_dir + "/none/there.rec").c_str(), false, true);
    EXPECT_FALSE(InputRecord_IsPlayingBack());
    IO_OnKeyDown('Q', 0, false);
    IO_Update();
    EXPECT_TRUE(IO_KeyDown('Q'));
    // A null name starts no recording, even with the option on.
    InputRecord_Open(nullptr, true, false);
    EXPECT_FALSE(InputRecord_IsRecording());
}

int s_padPolls = 0;

// One controller, counting the reads of its state; the standard interface is
// absent.
const HostGamepadApi kCountingPads = {
    [] { return false; },
    [](int, HostPadState*) { return false; },
    [](int, int*) { return false; },
    [](int, uint16_t, uint16_t) {},
    [] { return true; },
    [](HostJoystickInfo* out, int max) {
        if (max < 1)
            return 0;
        out[0] = HostJoystickInfo();
        out[0].instance = 7;
        return 1;
    },
    [](int32_t, HostJoystickState*) {
        // Counts the read before answering busy, so a poll is seen even though it delivers no
        // state.
        ++s_padPolls;
        return HOST_JOYSTICK_BUSY;
    },
    [](int32_t) {},
    [] {},
};

TEST_F(InputRecordTest, PadsArePolledOnlyInLivePlay)
{
    // The host is put in place before the pool and the pads are set up, so that they work with the
    // counting controller.
    Gamepad_SetHost(&kCountingPads);
    DirectInput_CreatePool();
    Gamepad_Init(false);
    // Drops reads made during the setup; from here each live step should add exactly one.
    s_padPolls = 0;
    InputRecord_Open(m_file.c_str(), true, false);
    IO_Update();
    IO_Update();
    InputRecord_Close();
    EXPECT_EQ(s_padPolls, 2);
    // The recording holds no pads: a played step reads none.
    InputRecord_Open(m_file.c_str(), false, true);
    IO_Update();
    IO_Update();
    // A third step goes past the two recorded frames, and the pads must stay unread there too.
    IO_Update();
    EXPECT_EQ(s_padPolls, 2);
    Gamepad_Shutdown();
    Gamepad_SetHost(nullptr);
}

TEST_F(InputRecordTest, DamagedFiles)
{
    // A frame whose text has no end, whose flags are not 0 or 1, followed by
    // part of a frame.
    std::vector<uint8_t> bytes(INPUT_RECORD_FRAME_SIZE + 2200, 0);
    for (int i = 0; i < IO_STRING_UNITS; ++i) {
        bytes[2 + 2 * i] = 'w';
        bytes[3 + 2 * i] = 0;
    }
    bytes[2060 + 'K'] = 0xFF;
    bytes[INPUT_RECORD_FRAME_SIZE + 2060 + 'L'] = 1;
    WriteFile(bytes);
    InputRecord_Open(m_file.c_str(), false, true);
    IO_Update();
    // The text fills every unit, so the last one is given up for the end mark.
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(IO_STRING_UNITS - 1, 'w'));
    EXPECT_EQ(IO_Input.keyDown['K'], 1);
    // The cut frame is not applied.
    IO_Update();
    EXPECT_TRUE(IO_KeyDown('K'));
    EXPECT_FALSE(IO_KeyDown('L'));
}

TEST_F(InputRecordTest, PlayedPositionsAreHeldToAPlausibleRange)
{
    std::vector<uint8_t> frame(INPUT_RECORD_FRAME_SIZE, 0);
    const int32_t words[][2] = {{3018, INT32_MIN}, {3022, 12}, {3026, 5000000}, {3030, -5000000}};
    // Copies the words in the host's byte order, which matches the frame's low-byte-first order on
    // a little-endian machine.
    for (const auto& w : words)
        memcpy(&frame[static_cast<size_t>(w[0])], &w[1], 4);
    InputState state = {};
    InputRecord_Decode(frame.data(), &state);
    // Positions are clamped to 1 << 20 = 1048576 either way: 5000000 becomes 1048576, while 12
    // passes unchanged.
    EXPECT_EQ(state.cursorX, -(1 << 20));
    EXPECT_EQ(state.cursorY, 12);
    EXPECT_EQ(state.mouseX, 1 << 20);
    EXPECT_EQ(state.mouseY, -(1 << 20));
    // The first device's position follows the clamped mouse word, not the raw one.
    EXPECT_EQ(state.deviceX[0], 1 << 20);
}

}  // namespace

}  // namespace input_record_test
