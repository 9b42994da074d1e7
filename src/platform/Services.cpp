// The services records of the lower layers, filled once (see Services.h).
#include "platform/Services.h"

#include <cstdio>
#include <type_traits>

#include "audio/AudioServices.h"
#include "buffer/BufferTable.h"
#include "data/DataServices.h"
#include "net/Http.h"
#include "data/FontTable.h"
#include "data/Path.h"
#include "data/SpriteTable.h"
#include "data/TextureFunctions.h"
#include "data/TimeLine.h"
#include "debugger/Breakpoints.h"
#include "debugger/DebugServer.h"
#include "debugger/DebugWatch.h"
#include "debugger/DebuggerServices.h"
#include "console/Console.h"
#include "overlay/DebugOverlay.h"
#include "debug/EventNames.h"
#include "draw/DrawServices.h"
#include "draw/RenderFrame.h"
#include "draw/DrawPrimitives.h"
#include "draw/Surface.h"
#include "draw/Text.h"
#include "ds/Json.h"
#include "instance/CommandGame.h"
#include "instance/InstanceServices.h"
#include "instance/CurrentRoom.h"
#include "instance/MPGrid.h"
#include "instance/SkeletonEvents.h"
#include "js/JSInstall.h"
#include "js/JsonServices.h"
#include "net/Async.h"
#include "platform/CommandLine.h"
#include "platform/ErrorForm.h"
#include "platform/Extension.h"
#include "platform/Builtins.h"
#include "platform/IO.h"
#include "platform/VirtualKey.h"
#include "platform/ProcessEntry.h"
#include "platform/RunLoop.h"
#include "platform/SecureMapServices.h"
#include "platform/Runner.h"
#include "platform/TimingWait.h"
#include "platform/InputQuery.h"
#include "platform/Window.h"
#include "platform/WindowOps.h"
#include "platform/WindowMapping.h"
#include "render/Display.h"
#include "vm/DebugLink.h"
#include "render/RenderServices.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "room/Camera.h"
#include "room/Room.h"
#include "particle/Particle.h"
#include "particle/ParticleSystem.h"
#include "particle/ParticleSystemLayer.h"
#include "particle/ParticleType.h"
#include "room/RoomServices.h"
#include "vm/JSRuntime.h"
#include "vm/VMInterpreter.h"
#include "vm/RunnerState.h"
#include "vm/VmServices.h"

namespace {

// ---- The virtual machine

// The resources of the layers above the data structures; audio emitters are
// not made by this runtime.
void CountResources(ResourceCounts* counts)
{
    // Each figure is fetched from its own table when the callback runs; nothing is cached here.
    counts->mpGrids = MPGrid_Count();
    counts->sprites = Sprite_Count();
    counts->surfaces = Surface_Count();
    counts->paths = Path_Count();
    counts->fonts = Font_CountLoaded();
    counts->rooms = Room_Count();
    counts->timelines = TimeLine_Count();
    counts->buffers = Buffer_CountActive();
    counts->particleSystems = ParticleSystem_Count();
    counts->particleTypes = ParticleType_Count();
    counts->particleEmitters = Particle_LiveEmitters();
}

// Points the virtual machine's slots at functions of the layers above it, so that it can call them
// without including their headers. A slot added to the record and its list needs a line here too,
// or the check at the end of Services_Install fails the start. The same holds for the other Fill
// functions whose records are checked.
void FillVm(VmServices& vm)
{
    vm.processMessages = Window_Pump;
    vm.errorDialog = ErrorForm_ShowDialog;
    vm.clearInput = IO_Clear;
    // Runner_EndProcess never returns, but that attribute is not part of a function pointer's
    // type, so the compiler cannot know it for calls made through the slot.
    vm.endProcess = Runner_EndProcess;
    vm.eventName = Event_GetDebugName;
    vm.roomName = Room_GetName;
    vm.timelineName = TimeLine_GetName;
    vm.endGame = Command_EndGameUnlessEnding;
    // Before a room runs, or between rooms, there is no Run_Room to ask, and 30 stands in for its
    // speed.
    vm.runningRoomSpeed = [] { return Run_Room != nullptr ? Run_Room->speed : 30; };
    vm.allocationFailed = Runner_OnAllocFailure;
    vm.outOfMemoryNotice = ErrorForm_OutOfMemoryNotice;
    vm.stackOverflowNotice = ErrorForm_StackOverflowNotice;
    vm.resourceCounts = CountResources;
    vm.findExtension = Extension_FindFunction;
    vm.callExtension = Extension_CallFunction;
    vm.releasePhysicsBody = PhysicsObject_ReleaseInstance;
}

// ---- Physics debug drawing

void FillPhysics(PhysicsServices& physics)
{
    // The physics debug shapes go through the ordinary primitive drawing functions, so they are
    // subject to whatever drawing state those use.
    physics.line = Draw_Line;
    physics.triangle = Draw_Triangle;
    physics.ellipse = Draw_Ellipse;
}

// ---- The audio engine

void FillAudio(AudioServices& audio)
{
    // The lambda passes on just the map and the event kind, and hands nothing back to the audio
    // side.
    audio.postEvent = [](int32_t mapId, int32_t kind) { Async_PostEvent(mapId, kind); };
    audio.postEventWithBuffer = Async_PostEventWithBuffer;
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
    render.logTextureUnpack = Texture_LogUnpack;
    render.logTextureFlush = Texture_LogFlush;
    render.freeAllSurfaces = Surface_FreeAll;
    // Goes through PacingWait and not a wait of the renderer's own, which keeps its pauses on the
    // same clock as the rest of the run.
    render.frameWait = PacingWait;
    render.beginOverlayBar = DebugOverlay_BeginBar;
    render.endOverlayBar = DebugOverlay_EndBar;
}

// ---- The data file

// The options file's switches that belong to the command line.
void DebugFromOptionsFile()
{
    // The options file can only turn debugging on through this callback; there is no parameter to
    // turn it off.
    CommandLine.debug = true;
    // A plain assignment, not an OR: any other overlay flag set earlier is dropped.
    DebugOverlayFlags = DEBUG_OVERLAY_SHOWN;
}

void TraceFromOptionsFile(bool on)
{
    // Unlike the debug switch, this one is copied both ways, so an "off" from the options file
    // also overrides an earlier "on".
    VM_TraceScripts = on;
}

// A loader's message is shown through the dialogs, captioned like the
// window (nobody to answer: on the console only).
bool ShowLoaderMessage(const char* text)
{
    ShowMessageDialog(Window_GetCaption(), text);
    // Always true, whatever happened to the dialog, so the loader cannot learn from it whether
    // anybody saw the message.
    return true;
}

void FillData(DataServices& data)
{
    // The three room functions are static members, which is why they fit plain function slots
    // without an object.
    data.loadRoom = CRoom::LoadNew;
    data.makeRoom = CRoom::MakeNew;
    data.deleteRoom = CRoom::Destroy;
    data.resetCameras = Camera_ResetForGameData;
    data.roomsRead = Camera_RoomsRead;
    data.perspectiveCameraActive = Camera_PerspectiveActive;
    data.readWindowsOptions = ReadWindowsOptions;
    data.loadVirtualButtons = IO_LoadVirtualButtons;
    data.debugFromOptions = DebugFromOptionsFile;
    data.traceFromOptions = TraceFromOptionsFile;
    data.registerBuiltins = Builtins_RegisterFunctions;
    data.showMessage = ShowLoaderMessage;
    data.readSurfaceRect = Surface_GrabRect;
    data.httpGetImage = Http_GetImage;
    data.readExtensions = Extension_Load;
    data.prepareExtensions = Extension_Prepare;
    data.performSkeletonEvent = SkeletonEvents_Perform;
}

// ---- The instances

bool ViewCamera(int32_t id, float inverseViewProjection[16])
{
    // An unknown camera gives false and leaves the caller's matrix untouched, so the caller must
    // test the result before using it.
    CCamera* camera = g_CameraManager.FindCamera(id);
    if (camera == nullptr)
        return false;
    // A camera whose view is marked dirty follows its target first. Fetching the matrix before
    // this step could hand out the view from before the move.
    if (camera->IsViewDirty())
        camera->FollowTarget();
    // Copied element by element into the caller's 16 floats, so the caller holds no reference into
    // the camera.
    const Matrix& inverse = camera->GetInvViewProjMat();
    for (int i = 0; i < 16; ++i)
        inverseViewProjection[i] = inverse.m[i];
    return true;
}

void FillInstance(InstanceServices& instance)
{
    // The same colour goes to all four corners, which turns the gradient rectangle into an evenly
    // coloured one.
    instance.fillRectangle = [](float x1, float y1, float x2, float y2, uint32_t colour) {
        Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
    };
    instance.viewCamera = ViewCamera;
}

// ---- The rooms

void FillRoom(RoomServices& room)
{
    room.clearInput = IO_Clear;
    // Two subsystems share this one slot: the virtual keys are deleted first, then the particle
    // systems get their room end.
    room.roomEnded = [] {
        VirtualKey_DeleteAll();
        ParticleSystem_RoomEnd();
    };
    room.roomStarted = ParticleSystem_AddAllToLayers;
    room.saveVirtualKeys = VirtualKey_SaveState;
    room.loadVirtualKeys = VirtualKey_LoadState;
    room.setCursor = Window_SetCursor;
    room.resetTextState = Text_ResetState;
    room.resizeForViews = Render_ResizeForViews;
    room.runExtensionInit = Extension_RunInitFunctions;
    room.runExtensionFinal = Extension_RunFinalFunctions;
}

// ---- Frame drawing

void FillDraw(DrawServices& draw)
{
    draw.windowColour = Window_GetColour;
    draw.setRequestedSize = Window_SetRequestedSize;
    // Adapts the slot's parameters to the viewport record: the slot passes the port rectangle
    // before the view rectangle, the record takes the view first. The unnamed integer before
    // camera is not used for the window mapping. Keep the two orders in mind when either side
    // gains a field.
    draw.setViewport = [](int32_t view, int32_t portX, int32_t portY, int32_t portWidth, int32_t portHeight,
                          float viewX, float viewY, float viewWidth, float viewHeight, float angle, int32_t,
                          int32_t camera) {
        WindowViewport_Set(
            view, {true, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle, camera});
    };
    draw.clearViewport = [](int32_t view) { WindowViewport_Clear(view); };
    // The mouse getters are converted to whole numbers here, because the drawing side takes 32-bit
    // integers.
    draw.mouseX = [] { return static_cast<int32_t>(Window_GetMouseX()); };
    draw.mouseY = [] { return static_cast<int32_t>(Window_GetMouseY()); };
}

// ---- JSON text of the data structures

void FillJson(JsonServices& json)
{
    // The only slot filled for this record; the structures' writer is passed on as it is.
    json.writeStructure = Json_WriteStructure;
}

// ---- The check

char s_emptySlot[96];

// The first slot of a record that still holds its stand-in, in the order of
// the record's list, named "prefix.slot" in s_emptySlot; the caller returns
// it.
#define SERVICES_CHECK_SLOT(slot)                                                                                      \
    if (empty == nullptr && record.slot == standIns.slot)                                                              \
        empty = #slot;
// Compares a filled record with a freshly constructed one of the same type, whose slots still hold
// their defaults; LIST applies the slot check to each name it contains. The first match wins, so
// an unfilled clearInput in g_VmServices comes out as "vm.clearInput". The macro returns from the
// function around it, so it only fits one returning const char*. The name sits in a static buffer
// that the next find overwrites, and snprintf cuts it to 95 characters.
#define SERVICES_FIND_STAND_IN(global, prefix, LIST)                                                                   \
    {                                                                                                                  \
        const auto& record = global;                                                                                   \
        const std::remove_cvref_t<decltype(global)> standIns;                                                          \
        const char* empty = nullptr;                                                                                   \
        LIST(SERVICES_CHECK_SLOT)                                                                                      \
        if (empty != nullptr) {                                                                                        \
            snprintf(s_emptySlot, sizeof s_emptySlot, "%s.%s", prefix, empty);                                         \
            return s_emptySlot;                                                                                        \
        }                                                                                                              \
    }

// ---- The debugger

void FillDebugger(DebuggerServices& debugger)
{
    // GameRunning is read after the pump, so a message that ends the game during this very call is
    // already seen by the debugger.
    debugger.pumpWindow = [] {
        Window_Pump();
        return GameRunning;
    };
    debugger.bringWindowToFront = Window_BringToFront;
    // The button and the position below both come from IO_Pending, so a click and its place are
    // taken from the same input state.
    debugger.leftButtonDown = [] { return IO_Pending.buttonDown[0] != 0; };
    // The pending position is in window pixels and is converted to room coordinates before the
    // debugger gets it.
    debugger.mouseRoomPosition = [](int* x, int* y) {
        Window_WindowToRoom(IO_Pending.mouseX, IO_Pending.mouseY, x, y);
    };
    // Changes the pacing switch alone and leaves the other display pacing fields as they are.
    debugger.setFramePacing = [](bool on) { DisplayPacing.framePacing = on; };
}

// ---- The interpreter's debugger routines

void FillDebugLink(DebugLinkRoutines& link)
{
    // The interpreter reaches the debugger through these routines: a tick, the wait while paused,
    // placing and removing breakpoints, and holding at an error.
    link.tick = TickDebugger;
    link.waitWhilePaused = [] { Debug_WaitWhilePaused(); };
    link.restoreCode = Breakpoints_RestoreCode;
    link.applyBreakpoints = Breakpoints_Apply;
    link.holdAtError = Debug_HoldAtError;
    link.breakHolds = Debug_BreakHolds;
}

}  // namespace

bool Services_Install()
{
    FillVm(g_VmServices);
    FillDebugLink(DebugLink);
    FillAudio(g_AudioServices);
    FillRender(g_RenderServices);
    FillData(g_DataServices);
    FillInstance(g_InstanceServices);
    FillRoom(g_RoomServices);
    FillDraw(g_DrawServices);
    // This layer fills its own record, but g_JsServices is still checked with the others below.
    JS_InstallServices();
    FillJson(g_JsonServices);
    FillPhysics(g_PhysicsServices);
    FillDebugger(g_DebuggerServices);
    // The secure map's record is handed over whole by its installer and is not among those the
    // check walks through.
    SecureMapServices_Install();
    // Has to come after every fill; any earlier it would name a slot that was merely still waiting
    // for its turn.
    const char* empty = Services_FindEmptySlot();
    if (empty == nullptr)
        return true;
    ReleaseConsole->Output("Start-up: the services slot %s is empty; the game cannot start\n", empty);
    return false;
}

const char* Services_FindEmptySlot()
{
    // The records in the order of their layers, lowest first.
    SERVICES_FIND_STAND_IN(g_VmServices, "vm", VM_SERVICES_SLOTS)
    SERVICES_FIND_STAND_IN(DebugLink, "debuglink", DEBUG_LINK_SLOTS)
    SERVICES_FIND_STAND_IN(g_AudioServices, "audio", AUDIO_SERVICES_SLOTS)
    SERVICES_FIND_STAND_IN(g_RenderServices, "render", RENDER_SERVICES_SLOTS)
    SERVICES_FIND_STAND_IN(g_DataServices, "data", DATA_SERVICES_SLOTS)
    SERVICES_FIND_STAND_IN(g_InstanceServices, "instance", INSTANCE_SERVICES_SLOTS)
    SERVICES_FIND_STAND_IN(g_PhysicsServices, "physics", PHYSICS_SERVICES_SLOTS)
    SERVICES_FIND_STAND_IN(g_RoomServices, "room", ROOM_SERVICES_SLOTS)
    SERVICES_FIND_STAND_IN(g_DrawServices, "draw", DRAW_SERVICES_SLOTS)
    SERVICES_FIND_STAND_IN(g_JsServices, "js", JS_SERVICES_SLOTS)
    SERVICES_FIND_STAND_IN(g_JsonServices, "json", JSON_SERVICES_SLOTS)
    SERVICES_FIND_STAND_IN(g_DebuggerServices, "debugger", DEBUGGER_SERVICES_SLOTS)
    return nullptr;
}
#undef SERVICES_FIND_STAND_IN
#undef SERVICES_CHECK_SLOT
