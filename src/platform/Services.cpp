// The services records of the lower layers, filled once (see Services.h).
#include "platform/Services.h"

#include <cstdlib>

#include "buffer/BufferTable.h"
#include "data/Image.h"
#include "data/DataServices.h"
#include "data/FontTable.h"
#include "data/Path.h"
#include "data/SpriteTable.h"
#include "data/TextureFunctions.h"
#include "data/TimeLine.h"
#include "debug/Console.h"
#include "debug/EventNames.h"
#include "draw/DrawServices.h"
#include "draw/RenderFrame.h"
#include "draw/DrawPrimitives.h"
#include "draw/Surface.h"
#include "draw/Text.h"
#include "instance/CommandGame.h"
#include "instance/InstanceServices.h"
#include "instance/MPGrid.h"
#include "platform/CommandLine.h"
#include "platform/ErrorForm.h"
#include "platform/IO.h"
#include "platform/VirtualKey.h"
#include "platform/ProcessEntry.h"
#include "platform/RunLoop.h"
#include "platform/Runner.h"
#include "platform/Timing.h"
#include "platform/Window.h"
#include "platform/WindowOps.h"
#include "platform/WindowMapping.h"
#include "render/Display.h"
#include "render/RenderServices.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "room/Camera.h"
#include "room/Room.h"
#include "room/RoomServices.h"
#include "vm/VMInterpreter.h"
#include "vm/RunnerState.h"
#include "vm/VmServices.h"

namespace {

// ---- The virtual machine

// The window's pump, once there is a window to pump for.
void PumpWindowMessages()
{
    if (MainWindow.handle != nullptr)
        Window_ProcessMessages();
}

// The resources of the layers above the data structures; buffers, audio
// emitters and particles are not made by this runtime.
void CountResources(ResourceCounts* counts)
{
    counts->mpGrids = MPGrid_Count();
    counts->sprites = Sprite_Count();
    counts->surfaces = Surface_Count();
    counts->paths = Path_Count();
    counts->fonts = Font_CountLoaded();
    counts->rooms = Room_Count();
    counts->timelines = TimeLine_Count();
    counts->buffers = Buffer_CountActive();
}

void FillVm(VmServices& vm)
{
    vm.processMessages = PumpWindowMessages;
    vm.errorDialog = ErrorForm_ShowDialog;
    vm.clearInput = IO_Clear;
    vm.eventName = Event_GetDebugName;
    vm.roomName = Room_GetName;
    vm.timelineName = TimeLine_GetName;
    vm.endGame = Command_EndGameUnlessEnding;
    vm.allocationFailed = Runner_OnAllocFailure;
    vm.outOfMemoryNotice = ErrorForm_OutOfMemoryNotice;
    vm.stackOverflowNotice = ErrorForm_StackOverflowNotice;
    vm.resourceCounts = CountResources;
    vm.releasePhysicsBody = PhysicsObject_ReleaseInstance;
}

// ---- Physics debug drawing

void FillPhysics(PhysicsServices& physics)
{
    physics.line = Draw_Line;
    physics.triangle = Draw_Triangle;
    physics.ellipse = Draw_Ellipse;
}

// ---- The renderer

// Pacing waits on the run-time clock like the main loop, so a stepped clock
// steps the present's waits too.
void PacingWait(int64_t microseconds)
{
    Timing_Wait(microseconds);
}

void FillRender(RenderServices& render)
{
    render.decodePNGSize = DecodePNGSize;
    render.decodePNG = DecodePNG;
    render.freeDecodedPNG = FreeDecodedPNG;
    render.logTextureUnpack = Texture_LogUnpack;
    render.logTextureFlush = Texture_LogFlush;
    render.freeAllSurfaces = Surface_FreeAll;
    render.frameWait = PacingWait;
}

// ---- The data file

// The options file's switches that belong to the command line.
void DebugFromOptionsFile()
{
    CommandLine.debug = true;
    DebugOverlayFlags = DEBUG_OVERLAY_SHOWN;
}

void TraceFromOptionsFile(bool on)
{
    VM_TraceScripts = on;
}

void FillData(DataServices& data)
{
    data.loadRoom = CRoom::LoadNew;
    data.makeRoom = CRoom::MakeNew;
    data.deleteRoom = CRoom::Destroy;
    data.resetCameras = Camera_ResetForGameData;
    data.roomsRead = Camera_RoomsRead;
    data.perspectiveCameraActive = Camera_PerspectiveActive;
    data.readWindowsOptions = ReadWindowsOptions;
    data.debugFromOptions = DebugFromOptionsFile;
    data.traceFromOptions = TraceFromOptionsFile;
    data.registerBuiltins = InitVTLFunctions;
    data.readSurfaceRect = Surface_GrabRect;
}

// ---- The instances

// The folder for temporary files: $TMPDIR when set, else /tmp.
const char* TempDirectory()
{
    const char* folder = getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp/";
}

int32_t BackBufferWidth()
{
    int width = 0;
    int height = 0;
    Display_GetSwapChainSize(&width, &height);
    return width;
}

int32_t BackBufferHeight()
{
    int width = 0;
    int height = 0;
    Display_GetSwapChainSize(&width, &height);
    return height;
}

bool ViewCamera(int32_t id, float inverseViewProjection[16])
{
    CCamera* camera = g_CameraManager.FindCamera(id);
    if (camera == nullptr)
        return false;
    if (camera->IsViewDirty())
        camera->FollowTarget();
    const Matrix& inverse = camera->GetInvViewProjMat();
    for (int i = 0; i < 16; ++i)
        inverseViewProjection[i] = inverse.m[i];
    return true;
}

void FillInstance(InstanceServices& instance)
{
    instance.gameSpeed = [] { return GameTimer.GetFPS(); };
    instance.setGameSpeed = [](double fps) { GameTimer.SetFPS(fps); };
    instance.savePrefix = GetSavePrePend;
    instance.executablePath = GetExecutablePath;
    instance.tempDirectory = TempDirectory;
    instance.mouseX = [] { return static_cast<double>(Window_GetMouseRoomX(0)); };
    instance.mouseY = [] { return static_cast<double>(Window_GetMouseRoomY(0)); };
    instance.mouseButton = [] { return static_cast<int32_t>(IO_GetMouseButton(0)); };
    instance.setMouseButton = [](int32_t button) { IO_SetMouseButton(button, 0); };
    instance.mouseLastButton = [] { return static_cast<int32_t>(IO_GetMouseLastButton(0)); };
    instance.setMouseLastButton = [](int32_t button) { IO_SetMouseLastButton(button, 0); };
    instance.keyboardKey = [] { return static_cast<int32_t>(IO_GetKeyboardKey()); };
    instance.setKeyboardKey = [](int32_t key) { IO_SetKeyboardKey(key); };
    instance.lastKey = [] { return static_cast<int32_t>(IO_GetLastKey()); };
    instance.setLastKey = [](int32_t key) { IO_SetLastKey(key); };
    instance.lastChar = [] { return static_cast<uint16_t>(IO_GetLastChar()); };
    instance.setLastChar = [](uint16_t code) { IO_SetLastChar(code); };
    instance.keyboardString = IO_GetKeyboardString;
    instance.setKeyboardString = IO_SetKeyboardString;
    instance.applicationSurface = [] { return g_AppSurface.id; };
    instance.backBufferWidth = BackBufferWidth;
    instance.backBufferHeight = BackBufferHeight;
    instance.fillRectangle = [](float x1, float y1, float x2, float y2, uint32_t colour) {
        Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
    };
    instance.viewCamera = ViewCamera;
}

// ---- The rooms

void FillRoom(RoomServices& room)
{
    room.clearInput = IO_Clear;
    room.roomEnded = VirtualKey_DeleteAll;
    room.saveVirtualKeys = VirtualKey_SaveState;
    room.loadVirtualKeys = VirtualKey_LoadState;
    room.setCursor = Window_SetCursor;
    room.resetTextState = Text_ResetState;
    room.resizeForViews = Render_ResizeForViews;
}

// ---- Frame drawing

void FillDraw(DrawServices& draw)
{
    draw.windowColour = Window_GetColour;
    draw.setRequestedSize = [](int32_t width, int32_t height) { Window_SetSize(width, height); };
    draw.setViewport = [](int32_t view, int32_t portX, int32_t portY, int32_t portWidth, int32_t portHeight,
                          float viewX, float viewY, float viewWidth, float viewHeight, float angle, int32_t,
                          int32_t camera) {
        WindowViewport_Set(view, {true, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight,
                                  angle, camera});
    };
    draw.clearViewport = [](int32_t view) { WindowViewport_Clear(view); };
    draw.mouseX = [] { return static_cast<int32_t>(Window_GetMouseX()); };
    draw.mouseY = [] { return static_cast<int32_t>(Window_GetMouseY()); };
}

// ---- The check

struct Slot {
    const char* name;
    bool filled;
};

template <size_t N>
const char* FirstEmpty(const Slot (&slots)[N])
{
    for (const Slot& slot : slots) {
        if (!slot.filled)
            return slot.name;
    }
    return nullptr;
}

} // namespace

bool Services_Install()
{
    FillVm(g_VmServices);
    FillRender(g_RenderServices);
    FillData(g_DataServices);
    FillInstance(g_InstanceServices);
    FillRoom(g_RoomServices);
    FillDraw(g_DrawServices);
    FillPhysics(g_PhysicsServices);
    const char* empty = Services_FindEmptySlot();
    if (empty == nullptr)
        return true;
    ReleaseConsole->Output("Start-up: the services slot %s is empty; the game cannot start\n", empty);
    return false;
}

const char* Services_FindEmptySlot()
{
    const VmServices& vm = g_VmServices;
    const RenderServices& render = g_RenderServices;
    const DataServices& data = g_DataServices;
    const InstanceServices& instance = g_InstanceServices;
    const RoomServices& room = g_RoomServices;
    const DrawServices& draw = g_DrawServices;
    const Slot slots[] = {
        {"vm.processMessages", vm.processMessages != nullptr},
        {"vm.errorDialog", vm.errorDialog != nullptr},
        {"vm.clearInput", vm.clearInput != nullptr},
        {"vm.eventName", vm.eventName != nullptr},
        {"vm.roomName", vm.roomName != nullptr},
        {"vm.timelineName", vm.timelineName != nullptr},
        {"vm.endGame", vm.endGame != nullptr},
        {"vm.allocationFailed", vm.allocationFailed != nullptr},
        {"vm.outOfMemoryNotice", vm.outOfMemoryNotice != nullptr},
        {"vm.stackOverflowNotice", vm.stackOverflowNotice != nullptr},
        {"vm.resourceCounts", vm.resourceCounts != nullptr},
        {"vm.releasePhysicsBody", vm.releasePhysicsBody != nullptr},
        {"physics.line", g_PhysicsServices.line != nullptr},
        {"physics.triangle", g_PhysicsServices.triangle != nullptr},
        {"physics.ellipse", g_PhysicsServices.ellipse != nullptr},
        {"render.decodePNGSize", render.decodePNGSize != nullptr},
        {"render.decodePNG", render.decodePNG != nullptr},
        {"render.freeDecodedPNG", render.freeDecodedPNG != nullptr},
        {"render.logTextureUnpack", render.logTextureUnpack != nullptr},
        {"render.logTextureFlush", render.logTextureFlush != nullptr},
        {"render.freeAllSurfaces", render.freeAllSurfaces != nullptr},
        {"render.frameWait", render.frameWait != nullptr},
        {"data.loadRoom", data.loadRoom != nullptr},
        {"data.makeRoom", data.makeRoom != nullptr},
        {"data.deleteRoom", data.deleteRoom != nullptr},
        {"data.resetCameras", data.resetCameras != nullptr},
        {"data.roomsRead", data.roomsRead != nullptr},
        {"data.perspectiveCameraActive", data.perspectiveCameraActive != nullptr},
        {"data.readWindowsOptions", data.readWindowsOptions != nullptr},
        {"data.debugFromOptions", data.debugFromOptions != nullptr},
        {"data.traceFromOptions", data.traceFromOptions != nullptr},
        {"data.registerBuiltins", data.registerBuiltins != nullptr},
        {"data.readSurfaceRect", data.readSurfaceRect != nullptr},
        {"instance.gameSpeed", instance.gameSpeed != nullptr},
        {"instance.setGameSpeed", instance.setGameSpeed != nullptr},
        {"instance.savePrefix", instance.savePrefix != nullptr},
        {"instance.executablePath", instance.executablePath != nullptr},
        {"instance.tempDirectory", instance.tempDirectory != nullptr},
        {"instance.mouseX", instance.mouseX != nullptr},
        {"instance.mouseY", instance.mouseY != nullptr},
        {"instance.mouseButton", instance.mouseButton != nullptr},
        {"instance.setMouseButton", instance.setMouseButton != nullptr},
        {"instance.mouseLastButton", instance.mouseLastButton != nullptr},
        {"instance.setMouseLastButton", instance.setMouseLastButton != nullptr},
        {"instance.keyboardKey", instance.keyboardKey != nullptr},
        {"instance.setKeyboardKey", instance.setKeyboardKey != nullptr},
        {"instance.lastKey", instance.lastKey != nullptr},
        {"instance.setLastKey", instance.setLastKey != nullptr},
        {"instance.lastChar", instance.lastChar != nullptr},
        {"instance.setLastChar", instance.setLastChar != nullptr},
        {"instance.keyboardString", instance.keyboardString != nullptr},
        {"instance.setKeyboardString", instance.setKeyboardString != nullptr},
        {"instance.applicationSurface", instance.applicationSurface != nullptr},
        {"instance.backBufferWidth", instance.backBufferWidth != nullptr},
        {"instance.backBufferHeight", instance.backBufferHeight != nullptr},
        {"instance.fillRectangle", instance.fillRectangle != nullptr},
        {"instance.viewCamera", instance.viewCamera != nullptr},
        {"room.clearInput", room.clearInput != nullptr},
        {"room.roomEnded", room.roomEnded != nullptr},
        {"room.saveVirtualKeys", room.saveVirtualKeys != nullptr},
        {"room.loadVirtualKeys", room.loadVirtualKeys != nullptr},
        {"room.setCursor", room.setCursor != nullptr},
        {"room.resetTextState", room.resetTextState != nullptr},
        {"room.resizeForViews", room.resizeForViews != nullptr},
        {"draw.windowColour", draw.windowColour != nullptr},
        {"draw.setRequestedSize", draw.setRequestedSize != nullptr},
        {"draw.setViewport", draw.setViewport != nullptr},
        {"draw.clearViewport", draw.clearViewport != nullptr},
        {"draw.mouseX", draw.mouseX != nullptr},
        {"draw.mouseY", draw.mouseY != nullptr},
    };
    return FirstEmpty(slots);
}
