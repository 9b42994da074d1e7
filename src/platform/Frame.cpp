// The platform's frame with the debug overlay (see Frame.h).
#include "platform/Frame.h"

#include "data/RoomTable.h"
#include "instance/CurrentRoom.h"
#include "overlay/DebugOverlay.h"
#include "platform/DialogOverlay.h"
#include "platform/IO.h"
#include "render/Display.h"
#include "room/Room.h"

namespace {

// Device 0's pointer in the room's pixels (view 0's port when the room
// shows its views), and its left button's release in this frame: what the
// overlay's taps read.
DebugOverlayPointer OverlayPointer()
{
    const int backWidth = Display_GetBackbufferWidth();
    const int backHeight = Display_GetBackbufferHeight();
    int width = backWidth, height = backHeight;
    if (Run_Room != nullptr) {
        width = Run_Room->width;
        height = Run_Room->height;
        const RoomView& view = Run_Room->views[0];
        if (Run_Room->viewsEnabled && view.visible) {
            width = view.portWidth;
            height = view.portHeight;
        }
    }
    DebugOverlayPointer pointer;
    if (backWidth > 0 && backHeight > 0) {
        pointer.x = IO_GetRawMouseX(0) * width / backWidth;
        pointer.y = IO_GetRawMouseY(0) * height / backHeight;
    }
    pointer.released = IO_ButtonReleased(1, 0);
    return pointer;
}

}  // namespace

bool Frame_Start()
{
    const bool wasOpen = Display_FrameOpen();
    const bool started = Start_Frame();
    if (started && !wasOpen)
        DebugOverlay_BeginFrame();
    return started;
}

bool Frame_End(bool present)
{
    // Over the finished frame: the timing bars, then an open dialog on top.
    if (Display_FrameOpen()) {
        DebugOverlay_Draw(OverlayPointer());
        DialogOverlay_Draw();
    }
    return End_Frame(present);
}
