// The start-up splash (see Splash.h).
#include "platform/Splash.h"

#include <cstdio>
#include <string>

#include "image/Image.h"
#include "platform/Frame.h"
#include "platform/ProcessEntry.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "render/Colour.h"
#include "render/Display.h"
#include "render/GraphicsClear.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"

namespace {

constexpr int kSplashFrames = 5;
constexpr int64_t kSplashFrameWait = 500000;

int32_t s_framesShown = 0;

struct SplashImage {
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    int texture = -1;
    int32_t width = 0;
    int32_t height = 0;
};

// The file read whole from the game's folder; false when it is not there.
bool ReadSplashFile(SplashImage* image)
{
    const std::string path = std::string(GetGameDirectory()) + "splash.png";
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool ok = fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? ftell(file) : -1;
    ok = ok && length > 0 && length < INT32_MAX && fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        image->size = static_cast<int32_t>(length);
        image->bytes = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(length)));
        ok = image->bytes != nullptr &&
             fread(image->bytes, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    }
    fclose(file);
    return ok;
}

// The image as a texture, made on the first frame that draws it.
bool MakeTexture(SplashImage* image)
{
    if (image->texture >= 0)
        return true;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = DecodePNG(image->bytes, image->size, &width, &height, false);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        FreeDecodedPNG();
        return false;
    }
    image->texture = Texture_CreateFromPixels(width, height, pixels, width * height * 4);
    FreeDecodedPNG();
    image->width = width;
    image->height = height;
    return image->texture >= 0;
}

// The image over the whole window, centred with bars on the sides whose
// aspect is wider than its own.
void DrawSplash(SplashImage* image)
{
    if (!MakeTexture(image))
        return;
    int windowWidth = 0;
    int windowHeight = 0;
    Display_GetSize(&windowWidth, &windowHeight);
    if (windowWidth <= 0 || windowHeight <= 0)
        return;
    const float w = static_cast<float>(windowWidth);
    const float h = static_cast<float>(windowHeight);
    const float windowAspect = w / h;
    const float imageAspect = static_cast<float>(image->width) / static_cast<float>(image->height);
    float left = 0.0f;
    float right = w;
    float top = 0.0f;
    float bottom = h;
    if (windowAspect > imageAspect) {
        const float margin = (1.0f - imageAspect / windowAspect) * 0.5f * w;
        left += margin;
        right -= margin;
    } else if (windowAspect < imageAspect) {
        const float margin = (1.0f - windowAspect / imageAspect) * 0.5f * h;
        top += margin;
        bottom -= margin;
    }
    // Window pixels, y downwards: an orthographic projection W by -H wide,
    // near 1 and far 32000, looking at the window's centre.
    Graphics_SetDefaultProjection(0.0f, 0.0f, w, h, 0.0f);
    const float u = Texture_GetUVWidth(image->texture);
    const float v = Texture_GetUVHeight(image->texture);
    auto* q = static_cast<Vertex24*>(
        VertexBuilder_AllocVertices(PR_TRIANGLELIST, Texture_GetGPUTexture(image->texture), VERTEX_FORMAT_TEXTURED, 6));
    if (q == nullptr)
        return;
    q[0] = {0.0f, 0.0f, COLOUR_OPAQUE_WHITE, left, top, 0.0f};
    q[1] = {u, 0.0f, COLOUR_OPAQUE_WHITE, right, top, 0.0f};
    q[2] = {0.0f, v, COLOUR_OPAQUE_WHITE, left, bottom, 0.0f};
    q[3] = {0.0f, v, COLOUR_OPAQUE_WHITE, left, bottom, 0.0f};
    q[4] = {u, 0.0f, COLOUR_OPAQUE_WHITE, right, top, 0.0f};
    q[5] = {u, v, COLOUR_OPAQUE_WHITE, right, bottom, 0.0f};
    VertexBuilder_Flush();
}

}  // namespace

void Runner_ShowSplash()
{
    if (Headless)
        return;
    SplashImage image;
    if (!ReadSplashFile(&image)) {
        MemFree(image.bytes);
        return;
    }
    const bool interpolation = Graphics_GetInterpolation();
    Graphics_SetInterpolation(true);
    for (int i = 0; i < kSplashFrames; ++i) {
        Frame_Start();
        Graphics_Clear(0xFF000000u, 1.0f, 0, 7);
        DrawSplash(&image);
        // The first splash frame of the process shows at once; every later
        // one waits, so the splash stays about two seconds.
        if (s_framesShown++ > 0)
            Timing_Wait(kSplashFrameWait);
        Frame_End(true);
        Window_Pump();
    }
    Graphics_SetInterpolation(interpolation);
    if (image.texture >= 0)
        Texture_Free(image.texture);
    MemFree(image.bytes);
}

int32_t Splash_FrameCount()
{
    return s_framesShown;
}
