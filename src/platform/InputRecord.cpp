// Input recording and playback (see InputRecord.h).
#include "platform/InputRecord.h"

#include <cstdio>
#include <cstring>

#include "platform/IO.h"

namespace {

// Packs the game-visible IO_Input state into fixed-size little-endian frames and back, and streams
// them through one open file. Opening sets the file and the two mode flags together and closing
// resets all three, so recording and playback are not in force at once. Writing encodes IO_Input
// into a stack buffer and sends that to the file; reading fills such a buffer and decodes it into
// IO_Input. Both directions share one offset table. The frame functions do not look at the mode
// flags, so a caller has to ask the mode queries first.
FILE* s_file = nullptr;
bool s_record = false;
bool s_playback = false;

void PutI16(uint8_t* at, int16_t value)
{
    // The shifts work on the unsigned bit pattern: -2 becomes 0xFFFE and is stored as FE FF.
    const auto bits = static_cast<uint16_t>(value);
    at[0] = static_cast<uint8_t>(bits);
    at[1] = static_cast<uint8_t>(bits >> 8);
}

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutI32(uint8_t* at, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

uint16_t GetU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

int32_t GetI32(const uint8_t* at)
{
    uint32_t bits = 0;
    // Each byte is widened to unsigned first, since a byte of 0x80 or more shifted by 24 would
    // overflow a signed int.
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// A position from a file, held to a range no screen reaches, so that the
// mapping to the room never meets a position near the ends of the int.
int32_t GetPosition(const uint8_t* at)
{
    // The limit is 1048576, so a stored 2000000 reads as 1048576 and -2000000 as -1048576.
    constexpr int32_t kLimit = 1 << 20;
    const int32_t value = GetI32(at);
    return value < -kLimit ? -kLimit : value > kLimit ? kLimit : value;
}

// Flags travel as bytes; any value but 0 reads as set.
void PutFlags(uint8_t* at, const uint8_t* flags, int count)
{
    for (int i = 0; i < count; ++i)
        at[i] = flags[i] != 0 ? 1 : 0;
}

void GetFlags(const uint8_t* at, uint8_t* flags, int count)
{
    for (int i = 0; i < count; ++i)
        flags[i] = at[i] != 0 ? 1 : 0;
}

// Byte offsets within a frame, each the previous offset plus the previous field's size: 256 flags
// at 2060 put the next field at 2316. lastChar sits at 0.
constexpr int kTyped = 2;
constexpr int kLastKey = 2052;
constexpr int kCurrentKey = 2056;
constexpr int kKeyDown = 2060;
constexpr int kKeyReleased = 2316;
constexpr int kKeyPressed = 2572;
constexpr int kLastButton = 2828;
constexpr int kCurrentButton = 2868;
constexpr int kButtonDown = 2908;
constexpr int kButtonReleased = 2938;
constexpr int kButtonPressed = 2968;
constexpr int kWheelUp = 2998;
constexpr int kWheelDown = 3008;
constexpr int kCursor = 3018;
constexpr int kMouse = 3026;
constexpr int kButtonFlags = IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS;

// These checks tie down the end of the frame (3026 + 8 = 3034) and of the typed text; the offsets
// between them have to be kept in step by hand.
static_assert(kMouse + 8 == INPUT_RECORD_FRAME_SIZE);
static_assert(kTyped + 2 * IO_STRING_UNITS == kLastKey);

}  // namespace

void InputRecord_Encode(const InputState& state, uint8_t* frame)
{
    PutI16(frame, state.lastChar);
    for (int i = 0; i < IO_STRING_UNITS; ++i)
        PutU16(frame + kTyped + 2 * i, state.typed[i]);
    PutI32(frame + kLastKey, state.lastKey);
    PutI32(frame + kCurrentKey, state.currentKey);
    PutFlags(frame + kKeyDown, state.keyDown, IO_KEY_COUNT);
    PutFlags(frame + kKeyReleased, state.keyReleased, IO_KEY_COUNT);
    PutFlags(frame + kKeyPressed, state.keyPressed, IO_KEY_COUNT);
    // Two parallel runs of ints: device 3 has its last button at 2828 + 12 = 2840 and its current
    // one at 2868 + 12 = 2880.
    for (int d = 0; d < IO_MOUSE_DEVICES; ++d) {
        PutI32(frame + kLastButton + 4 * d, state.lastButton[d]);
        PutI32(frame + kCurrentButton + 4 * d, state.currentButton[d]);
    }
    PutFlags(frame + kButtonDown, &state.buttonDown[0][0], kButtonFlags);
    PutFlags(frame + kButtonReleased, &state.buttonReleased[0][0], kButtonFlags);
    PutFlags(frame + kButtonPressed, &state.buttonPressed[0][0], kButtonFlags);
    PutFlags(frame + kWheelUp, state.wheelUp, IO_MOUSE_DEVICES);
    PutFlags(frame + kWheelDown, state.wheelDown, IO_MOUSE_DEVICES);
    PutI32(frame + kCursor, state.cursorX);
    PutI32(frame + kCursor + 4, state.cursorY);
    PutI32(frame + kMouse, state.mouseX);
    PutI32(frame + kMouse + 4, state.mouseY);
}

void InputRecord_Decode(const uint8_t* frame, InputState* state)
{
    state->lastChar = static_cast<int16_t>(GetU16(frame));
    for (int i = 0; i < IO_STRING_UNITS; ++i)
        state->typed[i] = GetU16(frame + kTyped + 2 * i);
    // The text is read up to its terminator: a file without one must not
    // send the reader past the array.
    state->typed[IO_STRING_UNITS - 1] = 0;
    state->lastKey = GetI32(frame + kLastKey);
    state->currentKey = GetI32(frame + kCurrentKey);
    GetFlags(frame + kKeyDown, state->keyDown, IO_KEY_COUNT);
    GetFlags(frame + kKeyReleased, state->keyReleased, IO_KEY_COUNT);
    GetFlags(frame + kKeyPressed, state->keyPressed, IO_KEY_COUNT);
    for (int d = 0; d < IO_MOUSE_DEVICES; ++d) {
        state->lastButton[d] = GetI32(frame + kLastButton + 4 * d);
        state->currentButton[d] = GetI32(frame + kCurrentButton + 4 * d);
    }
    GetFlags(frame + kButtonDown, &state->buttonDown[0][0], kButtonFlags);
    GetFlags(frame + kButtonReleased, &state->buttonReleased[0][0], kButtonFlags);
    GetFlags(frame + kButtonPressed, &state->buttonPressed[0][0], kButtonFlags);
    GetFlags(frame + kWheelUp, state->wheelUp, IO_MOUSE_DEVICES);
    GetFlags(frame + kWheelDown, state->wheelDown, IO_MOUSE_DEVICES);
    state->cursorX = GetPosition(frame + kCursor);
    state->cursorY = GetPosition(frame + kCursor + 4);
    state->mouseX = GetPosition(frame + kMouse);
    state->mouseY = GetPosition(frame + kMouse + 4);
    // The room position of the mouse is computed from device 0's position,
    // which the merge sets in live play; a played frame sets it too.
    state->deviceX[0] = state->mouseX;
    state->deviceY[0] = state->mouseY;
}

void InputRecord_Open(const char* name, bool record, bool playback)
{
    // Closing first also clears both flags, so nothing of an earlier session survives when the new
    // name opens no file.
    InputRecord_Close();
    s_record = record;
    s_playback = playback;
    if (s_playback)
        s_record = false;
    if (name == nullptr || name[0] == '\0' || (!s_record && !s_playback))
        return;
    // If the open fails, a flag stays set but s_file is null, and both mode queries still answer
    // false.
    s_file = fopen(name, s_playback ? "rb" : "w+b");
    // Without a stdio buffer a written frame goes to the system at once and is not lost in a
    // crash.
    if (s_file != nullptr)
        setvbuf(s_file, nullptr, _IONBF, 0);
}

void InputRecord_Close()
{
    if (s_file != nullptr)
        fclose(s_file);
    s_file = nullptr;
    s_record = false;
    s_playback = false;
}

bool InputRecord_IsRecording()
{
    return s_file != nullptr && s_record;
}

bool InputRecord_IsPlayingBack()
{
    return s_file != nullptr && s_playback;
}

void IO_WriteRecordFrame()
{
    if (s_file == nullptr)
        return;
    // The buffer needs no clearing, as the encoder fills all 3034 bytes.
    uint8_t frame[INPUT_RECORD_FRAME_SIZE];
    InputRecord_Encode(IO_Input, frame);
    fwrite(frame, 1, sizeof frame, s_file);
    fflush(s_file);
}

void IO_ReadPlaybackFrame()
{
    // feof turns true only after a read has hit the end, so the read that runs out is caught by
    // the size check below and later calls stop here.
    if (s_file == nullptr || feof(s_file))
        return;
    uint8_t frame[INPUT_RECORD_FRAME_SIZE];
    // A frame cut short by the end of the file is not applied in part.
    if (fread(frame, 1, sizeof frame, s_file) != sizeof frame)
        return;
    InputRecord_Decode(frame, &IO_Input);
}
