// The display device: the GPU device and immediate context, the swap chain
// of the game window, and the life of a frame from Start_Frame to its
// present. Every frame is drawn into the screen copy, a render target of
// the window's size. When the window shows it pixel for pixel, the screen
// copy is the window's own framebuffer and End_Frame only presents;
// otherwise it is a texture, which End_Frame draws onto the back buffer with
// one textured quad before presenting. Around that: recovery from a lost device, a
// refused present and an occluded full screen; window resizing and the
// switch to and from full screen; and display modes. The platform opens and
// ends its frames through platform/Frame.h, which puts the debug overlay's
// frame around this one.
//
// The swap chain always has 2 buffers, when it is made and whenever it is
// resized.
//
// Start-up calls GR_D3D_Init once; it fails, with a message on the debug
// console, when no usable device can be made, and the caller ends the
// program with a non-zero exit. Main thread only.
#pragma once

#include <cstdint>

#include "host/HostSwapChain.h"

struct HostWindow;
struct HostGpuDevice;
struct HostGpuTexture;
struct HostSwapChain;

// Null before start-up, during device recovery and after shutdown. The
// stand-in's device is its own immediate context, so both name it.
extern HostGpuDevice* GR_D3D_Device;
extern HostGpuDevice* GR_D3D_Context;

enum : uint32_t {
    DISPLAY_FLAG_FULLSCREEN = 0x1,
    DISPLAY_FLAG_VSYNC = 0x2,
    DISPLAY_FLAG_INTERPOLATE = 0x8,
    DISPLAY_FLAG_SCALE = 0x10,
    DISPLAY_FLAG_BORDERLESS = 0x4000,
};
enum { DISPLAY_SWAP_CHAIN_BUFFERS = 2 };

bool GR_D3D_Init(HostWindow* window, int width, int height, uint32_t flags);
bool Start_Frame();
bool End_Frame(bool present);
// Whether a frame is being drawn (between Start_Frame and End_Frame).
bool Display_FrameOpen();
void Graphics_Shutdown();
bool Graphics_ResetDevice();
bool Display_RequestReset();
void Display_ResizeWindow();
void Display_DeviceLost();

// Called before a draw with depth or stencil on reaches the screen copy: a
// screen copy held by the window, which has no depth or stencil, moves into
// a texture of its own holding the window's pixels, with its depth and
// stencil cleared, and stays off screen until it is made anew.
void Display_GiveScreenCopyDepth();

// Back-buffer pixels per window pixel on each axis: the present stretches
// the back buffer's part of the screen copy over the whole window, so a
// window position times these lands where the frame drew it. 1 and 1
// without a swap chain.
void Display_GetWindowToBackBufferScale(float* x, float* y);
// The screen-copy size (the window's start-up size until full screen or a
// resize changes it).
void Display_SetScreenCopySize(int width, int height);
int Display_GetDesktopWidth();
int Display_GetDesktopHeight();
// The desktop rectangle's right and bottom edges of the first output.
int Display_GetWidth();
int Display_GetHeight();
void Display_GetSize(int* width, int* height);
// The back buffer's size (the swap chain's).
int Display_GetBackbufferWidth();
int Display_GetBackbufferHeight();
void Display_GetSwapChainSize(int* width, int* height);
int Display_GetColourDepth();
int Display_GetFrequency();
// The display-mode setters change only the values given above 0 (the
// others stay as the display's current mode has them) and succeed when the
// display offers the whole mode that makes.
HostDisplayMode Display_ModeWithChanges(const HostDisplayMode& current, int width, int height, int frequency,
                                        int bitsPerPixel);
bool Display_SetAll(int width, int height, int frequency, int bitsPerPixel);
bool Display_SetSize(int width, int height);
bool Display_SetFrequency(int frequency);
bool Display_SetColourDepth(int bitsPerPixel);
bool Display_TestAll(int width, int height, int frequency, int bitsPerPixel);
void Display_SetAALevel(int level);
int Display_GetAALevel();
int Display_GetAAMask();
void Display_SetVSync(bool on);
bool Display_GetVSync();
bool Display_ShadersSupported();
bool Display_IsFullscreen();
bool Display_IsFullscreenAchieved();
// The game asks for full screen or a window (applied by the next reset).
void Display_SetFullscreen(bool fullscreen);
// A client size asked for and not yet applied (-1, -1 when none).
void Display_SetRequestedSize(int width, int height);
void Display_GetRequestedSize(int* width, int* height);
// The frame loop's display reset countdown: 0 none, 1 reset at the next
// frame, above 1 frames still to wait. The window layer owns the counter
// and shares it here.
void Display_ShareResetCountdown(int* countdown);
int Display_GetResetCountdown();
// The window-has-focus byte the window procedure keeps.
void Display_SetWindowFocus(bool focus);
// Microseconds the last present took, less its pacing wait.
int64_t Display_GetPresentTime();
HostGpuTexture* Display_GetBackBuffer();
HostSwapChain* Display_GetSwapChain();
HostWindow* Display_GetWindow();

// Registers browser_width and browser_height (the back buffer's size), the
// variable table's last run.
void Display_RegisterVariables();
