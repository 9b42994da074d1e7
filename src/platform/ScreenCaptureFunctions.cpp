// The screen built-ins (see ScreenCaptureFunctions.h).
#include "platform/ScreenCaptureFunctions.h"

#include <cmath>
#include <cstdint>

#include "draw/GraphicsHelpers.h"
#include "draw/Pixels.h"
#include "image/Image.h"
#include "instance/RoomVariables.h"
#include "platform/WindowMapping.h"
#include "platform/WindowOps.h"
#include "render/Display.h"
#include "render/GraphicsReadback.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// The window shows the back buffer stretched over it (one to one unless the
// back buffer is smaller): a window position is read from the back-buffer
// pixel shown there, a rectangle from every back-buffer pixel it shows.
struct BackBufferRect {
    // Edges in back-buffer pixels. left and top are the first pixels inside, right and bottom lie
    // one past the last, so right - left is directly the width that SaveRect asks for.
    int left, top, right, bottom;
};

// Rounds the near edges down and the far edges up, so a back-buffer pixel that is only partly
// covered still counts. At a scale of 0.5, x = 3 with width 3 gives left = floor(1.5) = 1 and
// right = ceil(3.0) = 3, two pixels. The sizes are 64-bit so that x + width cannot wrap before it
// is scaled.
BackBufferRect WindowToBackBuffer(int x, int y, int64_t width, int64_t height)
{
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    Display_GetWindowToBackBufferScale(&scaleX, &scaleY);
    return {static_cast<int>(std::floor(static_cast<double>(x) * scaleX)),
            static_cast<int>(std::floor(static_cast<double>(y) * scaleY)),
            static_cast<int>(std::ceil(static_cast<double>(x + width) * scaleX)),
            static_cast<int>(std::ceil(static_cast<double>(y + height) * scaleY))};
}

// Reads the rectangle of window pixels from the screen copy, makes it opaque
// and writes it; whether a file was written, so a failed save is not taken
// for a good one.
bool SaveRect(const char* name, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const BackBufferRect rect = WindowToBackBuffer(x, y, width, height);
    // Filled by the grab. The steps below use these sizes and not the ones asked for, since they
    // describe the block that actually came back.
    int32_t readWidth = 0;
    int32_t readHeight = 0;
    uint32_t* pixels = Graphics_GrabScreenRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                               &readWidth, &readHeight);
    if (pixels == nullptr)
        return false;
    auto* bytes = reinterpret_cast<uint8_t*>(pixels);
    Pixels_SetOpaque(bytes, readWidth, readHeight);
    const bool written = write_png_file(name, bytes, readWidth, readHeight);
    // The grabbed block is this function's to free, and it is freed whether or not the write
    // succeeded.
    MemFree(pixels);
    return written;
}

void SaveRect(ScriptValue* result, const char* name, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Result_SetReal(result, SaveRect(name, x, y, width, height) ? 1 : 0);
}

// With no argument a null name is passed on, which ScreenCapture_SaveScreen reports just like an
// empty one, and the script gets 0.
void F_ScreenSave(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, ScreenCapture_SaveScreen(argCount >= 1 ? GetArgString(args, 0) : nullptr) ? 1 : 0);
}

// The rectangle is clipped to the window's client area first.
void F_ScreenSavePart(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    int32_t x = GetArgInt32(args, 1);
    int32_t y = GetArgInt32(args, 2);
    // Widened to 64 bits so that adding a very negative x or y below cannot overflow.
    int64_t width = GetArgInt32(args, 3);
    int64_t height = GetArgInt32(args, 4);
    // A negative origin moves to 0 and the part cut off comes out of the size: x = -10 with width
    // 50 becomes x = 0 with width 40.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    // In a client area 640 wide, x = 600 with width 100 is cut to 40, and x = 700 leaves -60,
    // which the test below turns away.
    if (width > static_cast<int64_t>(Window_GetClientWidth()) - x)
        width = static_cast<int64_t>(Window_GetClientWidth()) - x;
    if (height > static_cast<int64_t>(Window_GetClientHeight()) - y)
        height = static_cast<int64_t>(Window_GetClientHeight()) - y;
    // Nothing of the rectangle is visible: no file is written and the result is left as it came
    // in.
    if (width <= 0 || height <= 0)
        return;
    // The narrowing casts lose nothing, because both sizes are now positive and no larger than the
    // client area.
    SaveRect(result, GetArgString(args, 0), x, y, static_cast<int32_t>(width), static_cast<int32_t>(height));
}

void F_DrawGetPixelExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    int wx = 0;
    int wy = 0;
    Window_RoomToWindow(ViewCurrent, GetArgFloat(args, 0), GetArgFloat(args, 1), &wx, &wy);
    // A one-pixel rectangle is converted only to share the rounding; just its top left corner is
    // read, even when the window pixel touches several back-buffer pixels.
    const BackBufferRect pixel = WindowToBackBuffer(wx, wy, 1, 1);
    Result_SetReal(result, Graphics_GetPixel(pixel.left, pixel.top));
}

void F_DrawGetPixel(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Tested here as well as in F_DrawGetPixelExt, which would return without setting a result,
    // and the mask below would then work on a stale value.
    if (argCount < 2)
        return;
    F_DrawGetPixelExt(result, nullptr, nullptr, argCount, args);
    // Keeps the low 24 bits of the value just stored: 0xFF102030 becomes 0x102030.
    Result_SetReal(result, static_cast<uint32_t>(result->real) & 0xFFFFFFu);
}

}  // namespace

bool ScreenCapture_SaveScreen(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        ReportRuntimeError("Trying to save screen to empty image file name.", false);
        return false;
    }
    // The game image's rectangle within the window, in window pixels; SaveRect does the conversion
    // to the back buffer.
    const WindowRect output = Window_GetOutputRect();
    return SaveRect(name, output.left, output.top, output.right - output.left, output.bottom - output.top);
}

void ScreenCaptureFunctions_Register()
{
    // The third column matches the argument count each function tests for itself, so change the
    // two together.
    static const BuiltinRow kRows[] = {
        {"screen_save", F_ScreenSave, 1, 0},
        {"screen_save_part", F_ScreenSavePart, 5, 0},
        {"draw_getpixel_ext", F_DrawGetPixelExt, 2, 0},
        {"draw_getpixel", F_DrawGetPixel, 2, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
