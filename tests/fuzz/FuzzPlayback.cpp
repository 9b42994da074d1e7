// Fuzz target: the playback reader. The input is a recording: each whole
// frame record is decoded as a played-back step, its mouse position is taken
// to the room through a scaled, letterboxed view, a rotated view and no
// view, and the decoded step written again must decode to the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "platform/InputRecord.h"
#include "platform/IO.h"
#include "platform/WindowMapping.h"

namespace {

void MapToTheRoom(int wx, int wy)
{
    WindowViewport ports[WINDOW_VIEWPORT_COUNT] = {};
    ports[0] = {true, 100, 50, 320, 240, 0, 0, 640, 480, 0.0f, 0};
    ports[1] = {true, 0, 0, 200, 200, 300, 20, 200, 200, 30.0f, 1};
    WindowMapping mapping = {};
    mapping.clientWidth = 1000;
    mapping.clientHeight = 480;
    mapping.keepAspect = true;
    mapping.surfaceUsed = true;
    mapping.surfaceWidth = 640;
    mapping.surfaceHeight = 480;
    mapping.viewScaleX = 1.0f;
    mapping.viewScaleY = 1.0f;
    mapping.hasRoom = true;
    mapping.roomWidth = 2000;
    mapping.roomHeight = 2000;
    mapping.viewports = ports;
    for (int view = 0; view < 2; ++view) {
        mapping.viewVisible[view] = true;
        mapping.viewOnScreen[view] = true;
    }
    int rx = 0;
    int ry = 0;
    WindowMapping_WindowToRoom(mapping, wx, wy, &rx, &ry);
    WindowMapping_FindViewAt(mapping, wx, wy);
    int backX = 0;
    int backY = 0;
    WindowMapping_RoomToWindow(mapping, 1, rx, ry, &backX, &backY);
    mapping.hasRoom = false;
    WindowMapping_WindowToRoom(mapping, wx, wy, &rx, &ry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    // As the reader does, a frame cut short by the end is not played.
    for (size_t at = 0; at + INPUT_RECORD_FRAME_SIZE <= size; at += INPUT_RECORD_FRAME_SIZE) {
        InputState state = {};
        InputRecord_Decode(data + at, &state);
        MapToTheRoom(state.mouseX, state.mouseY);
        MapToTheRoom(state.cursorX, state.cursorY);
        std::vector<uint8_t> written(INPUT_RECORD_FRAME_SIZE);
        InputRecord_Encode(state, written.data());
        InputState again = {};
        InputRecord_Decode(written.data(), &again);
        std::vector<uint8_t> rewritten(INPUT_RECORD_FRAME_SIZE);
        InputRecord_Encode(again, rewritten.data());
        if (written != rewritten) {
            fprintf(stderr, "a played step written again reads back otherwise\n");
            abort();
        }
    }
    return 0;
}
