// Start-up, shutdown and the restart loop (see Runner.h).
#include "platform/Dll.h"
#include "console/DebugMessages.h"
#include "platform/Extension.h"
#include "platform/Runner.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "audio/Audio.h"
#include "audio/Sound.h"
#include "audio/SoundHardware.h"
#include "buffer/BufferTable.h"
#include "data/BackgroundTable.h"
#include "data/Constants.h"
#include "data/GameDataBlock.h"
#include "data/SkeletonSprite.h"
#include "data/FontTable.h"
#include "data/GameDataFile.h"
#include "data/Header.h"
#include "data/Options.h"
#include "data/Path.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "draw/RenderFrame.h"
#include "host/HostGamepad.h"
#include "host/HostSignal.h"
#include "draw/Text.h"
#include "ds/DsTables.h"
#include "instance/CommandGame.h"
#include "instance/Events.h"
#include "instance/GlobalVariables.h"
#include "instance/ObjectLists.h"
#include "io/FileFunctions.h"
#include "io/FileWhitelist.h"
#include "io/IniFunctions.h"
#include "io/SaveArea.h"
#include "net/Async.h"
#include "net/Network.h"
#include "net/nbSocket.h"
#include "render/EmbeddedTextures.h"
#include "draw/GifWriter.h"
#include "draw/Model3D.h"
#include "instance/MPGrid.h"
#include "instance/MPPlanning.h"
#include "platform/CommandLine.h"
#include "platform/DisplayStart.h"
#include "platform/Gamepad.h"
#include "platform/GamepadMapping.h"
#include "platform/ErrorForm.h"
#include "platform/Frame.h"
#include "platform/HeadlessCrash.h"
#include "platform/Gestures.h"
#include "platform/HighScore.h"
#include "platform/IO.h"
#include "platform/Joystick.h"
#include "platform/VirtualKey.h"
#include "platform/ProcessEntry.h"
#include "platform/RunLoop.h"
#include "platform/AskForGameFile.h"
#include "platform/Builtins.h"
#include "platform/Services.h"
#include "platform/Splash.h"
#include "platform/Thread.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "platform/WindowOps.h"
#include "platform/WindowMapping.h"
#include "overlay/DebugOverlay.h"
#include "particle/Particle.h"
#include "particle/ParticleShapes.h"
#include "physics/PhysicsFixture.h"
#include "physics/PhysicsJoint.h"
#include "render/Display.h"
#include "render/EmbeddedTextureData.h"
#include "render/GPUTexture.h"
#include "render/TextureTable.h"
#include "render/VertexFormat.h"
#include "room/CameraFunctions.h"
#include "room/FrameStep.h"
#include "room/Layer.h"
#include "room/RunRoomSwitch.h"
#include "vm/BuiltinFunction.h"
#include "vm/Crc32.h"
#include "vm/GameEnd.h"
#include "vm/DebugLink.h"
#include "vm/Profiler.h"
#include "debug/ProfilerDump.h"
#include "debugger/DebugServer.h"
#include "platform/Steam.h"
#include "vm/GC.h"
#include "vm/InstanceIdMap.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"
#include "vm/ScopedRestore.h"
#include "vm/StartupGlobals.h"
#include "net/IAP.h"
#include "services/AchievementCache.h"
#include "services/ServicesTick.h"
#include "vm/Timing.h"
#include "vm/Variables.h"
#include "vm/VMInterpreter.h"

int64_t RunnerStartTime = 0;

namespace {

// The collector's tick budget from FARVANE_GC_TICK_BUDGET_US (whole
// microseconds, 0 to a second) when it is set, so that a game can be run at
// each budget; a value that is none is reported and the budget kept.
void ReadCollectorBudget()
{
    const char* text = getenv("FARVANE_GC_TICK_BUDGET_US");
    if (text == nullptr)
        return;
    char* end = nullptr;
    const long long budget = strtoll(text, &end, 10);
    if (end == text || *end != '\0' || budget < 0 || budget > 1000000) {
        ReleaseConsole->Output("FARVANE_GC_TICK_BUDGET_US=%s is no budget (0 to 1000000 microseconds): kept %lld\n",
                               text, static_cast<long long>(GC_Pace().budget));
        return;
    }
    GCTickPace pace = GC_Pace();
    pace.budget = budget;
    GC_SetPace(pace);
}

// The GPU device and swap chain on the main window; without a usable device
// the pass ends with a failure (the device layer has said why).
bool InitGraphics()
{
    TraceConsole->Output("GR_D3D_Init()\n");
    if (!DisplayStart_Open())
        return false;
    // The screen mode the game's options ask for. The stand-in keeps it as
    // the window's full-screen mode, so it is set once the display holds the
    // window.
    if (RunnerOptions.ChangeDisplayMode) {
        const OptionDisplayMode mode = Option_DisplayMode();
        if (!Display_SetAll(mode.width, mode.height, mode.frequency, mode.bitsPerPixel))
            DebugConsole->Output("The display offers no %dx%d mode at %d Hz and %d bits; it stays as it is\n",
                                 mode.width, mode.height, mode.frequency, mode.bitsPerPixel);
    }
    // Graphics start before the data file is read, so these find the
    // tables empty unless assets were made before the device.
    TraceConsole->Output("Background_InitTextures()\n");
    Background_InitTextures();
    TraceConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    TraceConsole->Output("Font_InitTextures()\n");
    Font_InitTextures();
    Window_BringToFront();
    return true;
}

// Whether start-up filled every services slot; a pass runs no game without.
bool s_servicesComplete = false;

// A pass that cannot run its game ends it and reports failure.
void EndPassWithoutGame()
{
    ExitCode = 1;
    GameRunning = false;
}

}  // namespace

void Runner_OnAllocFailure(const char* text, int /*fatal*/)
{
    ReportError("%s", text);
}

bool Runner_Init()
{
    EmbeddedTextures_Set(EmbeddedTextureData_Table(), EmbeddedTextureData_Size());
    Timing_Init();
    CRC32_InitTable();
    IO_ClearPointerTable();
    Constants_RegisterBuiltins();
    Builtins_RegisterVariables();
    GlobalVariables_Start();
    WindowViewport_InitAll();
    RunLoop_InitGlobals();
    Layer_Start();
    Room_StartTileIds();
    Path_Reset();
    HighScore_Init();
    Joystick_Reset();
    Camera_RegisterFunctions();
    Run_ResetPendingLists();
    Particle_ClearAll();
    Network_ClearSocketSlots();
    Window_Pump();
    return true;
}

void Runner_StartUp()
{
    TraceConsole->Output("Create Error Form\n");
    ErrorForm_Create();
    MemoryManager_Init();
    TraceConsole->Output("\n***************************************\n*     Nimbo Games Runner v%d.%d(%d)[r%d]    "
                         "*\n***************************************\t \n",
                         1, 0, 999, 32908);
    TLS_SetValue(1);
    GameData_ClearFailure();
    SkeletonSprite_ResetErrors();
    if (CommandLine.gameWithoutFile) {
        GameData_Fail(nullptr, "-game names no file: give the game data file after it (-game FILE)");
    } else if (GameFilePath == nullptr) {
        // The user is asked where anyone can answer (AskForGameFile.h
        // decides). A game launched by another never gets here: the
        // relaunch names its file. What is chosen goes on as a "-game" file
        // does.
        const GameFileAnswer answer = AskForGameFile(&GameFilePath);
        // Asked to end while it waited: no game, and no word of a missing
        // one; the pass's end gives the signal's exit code.
        if (HostSignal_Received() != 0) {
            EndPassWithoutGame();
            return;
        }
        ProcessEntry_MakeGameFileAbsolute();
        if (GameFilePath == nullptr) {
            GameData_Fail(nullptr,
                          "No game data file: looked for %s beside the program; -game FILE names one elsewhere",
                          ProcessEntry_DefaultGameFile());
            // The person asked has chosen not to give one: no error box
            // for that, the console says why the program ends.
            if (answer == GAME_FILE_CANCELLED) {
                ReleaseConsole->Output("%s\n", GameData_FailureText());
                GameData_SetFailureShown();
            }
        }
    }
    if (GameData_Failed() || !RunnerLoadGame(GameFilePath)) {
        GameData_EndAfterFailure();
        EndPassWithoutGame();
        return;
    }
    InitWorkingDirectory(GameFilePath);
    SaveArea_SetBundle(GetGameDirectory());
    SaveArea_SetWorkingDirectory(WorkingDirectory());
    RunnerStartTime = static_cast<int64_t>(time(nullptr));

    TraceConsole->Output("Get Resolution\n");
    if (!ScanChunks(GameData.block, GameData.size)) {
        GameData_EndAfterFailure();
        EndPassWithoutGame();
        return;
    }
    ProcessEntry_SetGameName(Header.gameName);
    SaveArea_SetRoot(GetSavePrePend());
    SaveArea_SetParentSaveFolder(ProcessEntry_ParentSaveFolder());
    // The built-in groups are registered with the header, before the save
    // folder is known: the files they keep in the save area are read now.
    HighScore_Load();
    AchievementCache_Load();
    if (SaveArea_Root()[0] == '\0')
        ReleaseConsole->Output("No save folder: neither XDG_DATA_HOME nor HOME names a folder for it, so nothing the "
                               "game writes can be kept\n");

    // The game's options were read with the header: the sleep margin they
    // give replaces the command line's and the options file's, and the
    // window takes their cursor, Alt+Enter and colour settings.
    if (RunnerOptions.HasSleepMargin)
        SleepMargin = RunnerOptions.SleepMargin;
    TraceConsole->Output("Create Window\n");
    WindowSettings settings;
    settings.infoFlags = Header.infoFlags;
    settings.caption = Header.displayName;
    settings.showCursor = RunnerOptions.ShowCursor;
    settings.allowFullscreenSwitching = RunnerOptions.AltEnterTogglesFullscreen;
    Window_Create(Header.windowWidth, Header.windowHeight, settings);
    Window_SetColour(RunnerOptions.WindowColour);
    DirectInput_CreatePool();
    nbSocket_NetworkDebug = CommandLine.networkDebug;
    // Connection changes reach the game as system events of the next pass.
    Gamepad_SetEventPoster([](int32_t mapId, int32_t kind) { Async_PostEvent(mapId, kind); });
    Gamepad_Init(CommandLine.noDirectInput);

    TraceConsole->Output("Init Graphics\n");
    if (!InitGraphics()) {
        EndPassWithoutGame();
        return;
    }
    TraceConsole->Output("IO Init\n");
    IO_Init();
    TraceConsole->Output("Process Messages\n");
    Window_Pump();
    TraceConsole->Output("Splash!\n");
    Runner_ShowSplash();
    TraceConsole->Output("Start Frame\n");
    Frame_Start();
    TraceConsole->Output("Part Create Textures\n");
    Particle_CreateShapeTextures();
    // The debugger link opens only when the user asks for it.
    TraceConsole->Output("Debug Init Remote Interface\n");
    if (CommandLine.debugServerPort >= 0)
        DebugServer_Open(CommandLine.debugServerPort);
    TraceConsole->Output("VM Init\n");
    DebugLink_Reset();
    // No highscore window and no load form exist here (README: departures):
    // the lines keep the trace's steps.
    TraceConsole->Output("Create Score Form\n");
    TraceConsole->Output("Create Load Form\n");
    TraceConsole->Output("Do The Work\n");
    if (!DoTheWork()) {
        EndPassWithoutGame();
        return;
    }
    // Skeleton sprites that did not load were reported one by one while the
    // sprites were read. The game has started all the same (its first
    // room's creation code and Create events have run); the summary is an
    // aborting error, which ends it before its first frame.
    if (SkeletonSprite_ErrorCount() > 0) {
        char text[1536];
        snprintf(text, sizeof text,
                 "Skeleton Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
                 SkeletonSprite_ErrorCount(), SkeletonSprite_LastError());
        ShowErrorMessage(text, true);
        EndPassWithoutGame();
    }
}

bool DoTheWork()
{
    srand(static_cast<unsigned>(time(nullptr)));
    CRC32_InitTable();
    if (!LoadGameData()) {
        DebugConsole->Output("Failed to load the game\n");
        GameData_ReportFailure();
        return false;
    }
    // The store starts once the header has given its application id.
    Steam_Init();
    Particle_FindShapeImages();
    Debug_SetMessagesAllowed(Header.debugOff == 0);
    VariableFlags_Init();
    TraceConsole->Output("PrepareGame()\n");
    if (!PrepareGame()) {
        GameData_ReportFailure();
        return false;
    }
    TraceConsole->Output("Run_Start\n");
    // An end signal that came while the game loaded (a launcher handing
    // over to it, or the process starting) ends the pass before any of the
    // game's code runs: no game starts after it.
    if (HostSignal_Received() != 0)
        return false;
    if (Header.debugOff == 0)
        ProfilerDump_Init(CommandLine.profileDumpFile, CommandLine.profileDumpInterval, GameFilePath);
    RunLoop_Start();
    return true;
}

namespace {

// Set while a pass shuts down: a fatal error met there ends the process at
// once, since the shutdown is what its end would run.
bool s_shuttingDown = false;

// How a fatal error leaves the code that met it. The error is met deep in
// the game's code: a built-in, the interpreter or the object runtime under
// the event dispatch, the room step and the main loop. None of these frames
// may go on (each would go on with the value that failed), and the next
// passes must not run on top of them either: a launcher that runs game after
// game would pile up the frames of every game that failed, with what they
// hold, until the stack runs out. So the fatal end unwinds the native stack
// to the pass step that ran the code (RunGameCode, the unwind point), and
// the pass ends from there as after a normal end, its code dropped.
//
// The unwind is a C++ exception of this one type, thrown only by
// Runner_EndProcess and caught only in RunGameCode; nothing else in the
// program throws or catches. It is the sound way out of frames that own
// things: every destructor on the way runs, so the guards give back what
// they hold (DsMutex, the memory manager's lock, the values a built-in
// keeps referenced, the call-stack records, the buffers of containers),
// while the game's objects, rooms and code they
// point at still exist, since the pass ends only once the unwind is over. A
// non-local jump (longjmp) would skip those destructors: the locks would
// stay held and the memory lost. A flag that every frame returns through
// would need every caller of the error reporters to stop by hand, which
// nothing checks. What a frame sets for its own length is held by a guard
// too (vm/ScopedRestore.h: the interpreter's frame, arguments, built-in and
// call-stack pointers, the event context and depth; the collector's root
// stack, vm/GC.h's GCRootDepth; the profiler's mark stack, vm/Profiler.h's
// ProfilerDepth; the asynchronous request being delivered,
// net/Async.cpp), so at the unwind point
// everything is as it was before the step, and nothing is reset by hand.
// docs/architecture.md lists what each layer holds in guards.
// The frames between the unwind point and the error are all of this
// program's own C++, none of them noexcept: no library calls back into the
// game's code (Box2D's contact listeners only queue the contacts whose
// events run after the world step), and no destructor runs it. Off the main
// thread, with no unwind point below (a test driving the start-up itself),
// or while a pass already ends, the process exits at once.
struct FatalPassEnd {};

// Set while a pass step runs under the unwind point.
bool s_unwindPoint = false;
// Set from a fatal error until its pass has ended.
bool s_fatalEnd = false;

// Runs a step of the pass that may run the game's code, as the unwind point
// of a fatal error met in it: false when one ended the step (its code is
// stopped and the game no longer runs).
bool RunGameCode(void (*step)())
{
    const ScopedRestore underUnwindPoint(s_unwindPoint, true);
    try {
        // Roots pushed outside any run (a dispose method's locals, pushed
        // by the collection running it) go with the unwind too, and so do
        // the marks of built-ins called outside a run.
        const GCRootDepth keepRoots;
        const ProfilerDepth keepMarks;
        step();
    } catch (const FatalPassEnd&) {
        GameRunning = false;
        return false;
    }
    return true;
}

}  // namespace

void Runner_Shutdown()
{
    const ScopedRestore shuttingDown(s_shuttingDown, true);
    // The last dump covers the whole run; it names code entries and
    // built-ins, so it goes before they do.
    if (Profiler.Initialised() && Profiler.DumpMode())
        ProfilerDump_Write();
    Profiler.Free();
    DebugServer_Close();
    Gestures_Shutdown();
    // Sources play from the data file's block: the sound goes first.
    Sound_Quit();
    Sound_FreeAll();
    Async_Shutdown();
    Network_Shutdown();
    Steam_Shutdown();
    // Open files and the open INI reach the save area before anything they
    // need goes.
    File_CloseAll();
    IniFunctions_CloseOpen();
    Services_Shutdown();
    IAP_Reset();
    GC_Shutdown();
    DataStructures_FreeAll();
    GC_ResetGenerations();
    HighScore_Save();
    Constants_FreeAll();
    BuiltinFunction_FreeAll();
    MPGrid_FreeAll();
    MP_ResetPotentialSettings();
    InstanceIdMap_DeleteAll();
    DataStructures_FreeAll();
    Run_FreePersistentCarryList();
    ObjectLists_Free();
    Particle_FreeAll();
    BuiltinVariables_Clear();
    FreeWorkingDirectory();
    SaveArea_Clear();
    Extension_Free();
    DLL_Reset();
    FreeGameData();
    // After the rooms, whose worlds give their joints' records back.
    PhysicsFixture_DeleteAll();
    PhysicsJoint_DeleteAll();
    Model3D_FreeAll();
    GifWriter_FreeAll();
    Buffer_FreeAll();
    // After the game data, whose assets free their own textures; the
    // surfaces go with the texture table.
    VertexFormat_FreeAll();
    Texture_FreeAll();
    Text_Shutdown();
    Gamepad_Shutdown();
    GamepadMapping_FreeAll();
    DebugOverlay_PrintFPSStats();
    DisplayStart_Close();
    HighScore_Free();
    if (MainWindow.handle != nullptr)
        Window_Destroy();
}

void Runner_ProcessStart(int count, const char* const* words)
{
    MemoryManager_Init();
    StartupGlobals_Init();
    s_servicesComplete = Services_Install();
    Process_Init(count, words);
    Runner_MoveAtPathFiles();
    ReadCollectorBudget();
}

int Runner_ProcessEnd()
{
    const int code = ExitCode;
    // The video system and the joysticks served every game of the process.
    Window_StopVideo();
    HostGamepad_StopSdl();
    Options_FreeIni();
    CommandLine_Free();
    GameData_EndProcess();
    FileWhitelist_Free(&BundleWhitelist);
    FileWhitelist_Free(&SaveWhitelist);
    Process_Shutdown();
    return code;
}

void Runner_PassStart()
{
    RestartRequested = false;
    ProcessEntry_FindDefaultGameFile();
    CommandLine_ParseWords(Process_CommandLineCount(), Process_CommandLineWords());
    Audio_SetAudioOff(CommandLine.audioOff);
    HeaderOptions.inAWindow = CommandLine.windowed;
    HeaderOptions.steam = CommandLine.serviceRestricted;
    if (Headless)
        HeadlessCrash_InstallHandlers();
    if (!s_servicesComplete) {
        EndPassWithoutGame();
        return;
    }
    ProcessEntry_MakeGameFileAbsolute();
    RunGameCode([] {
        Runner_Init();
        Runner_StartUp();
    });
}

bool Runner_PassIterate()
{
    // An end signal ends the game as a closed window does, whichever game
    // of a launcher's chain this is.
    if (HostSignal_Received() != 0)
        GameRunning = false;
    if (!GameRunning)
        return false;
    RunGameCode([] {
        IO_CopyPointerTable();
        Profiler.BeginFrame();
        RunLoop_Iteration();
        if (Profiler.EndFrame())
            ProfilerDump_Write();
        TickDebugger();
        Window_Pump();
    });
    return GameRunning;
}

void Runner_PassEnd()
{
    MainLoopRunning = false;
    if (HostSignal_Received() != 0) {
        // Code stopped for outliving an end signal's grace was stopped as a
        // fatal error stops it, yet its game ends the normal way: the end
        // code runs, with a grace of its own.
        if (s_fatalEnd && GameCodeOverdue != 0) {
            s_fatalEnd = false;
            GameCodeStopped = false;
        }
        HostSignal_StartGrace();
    }
    // A fatal error in the game's end code ends the game again without it.
    if (!GameRunning && !RunGameCode(Run_EndGame))
        Run_EndGame();
    IO_End();
    WindowOps_Reset();
    Runner_Shutdown();
    // After an end signal no game follows, and the exit code says which
    // signal ended the process, as a shell reports it.
    if (const int signal = HostSignal_Received(); signal != 0)
        ExitCode = 128 + signal;
    else
        Runner_Relaunch();
    RunLoop_FreeGlobals();
    Variables_FreeGlobal();
    NBObjectBase::ReleaseFreeList();
    FirstPass = false;
    if (s_fatalEnd) {
        GameCodeStopped = false;
        s_fatalEnd = false;
    }
}

namespace {

// Passes until no relaunch is due.
void RunPasses()
{
    do {
        Runner_PassStart();
        while (Runner_PassIterate()) {
        }
        Runner_PassEnd();
    } while (RestartRequested);
}

}  // namespace

void Runner_EndProcess(int code)
{
    if (s_fatalEnd || !s_unwindPoint || s_shuttingDown || !Process_IsMainThread())
        exit(code);
    s_fatalEnd = true;
    // The process ends with the error's code, unless another game follows
    // (the failed game was launched by another, or had asked for one): that
    // one's end gives it, the report's 1 standing until then.
    if (!ProcessEntry_RelaunchDue())
        ExitCode = code;
    // No more of the game's code runs, even from a destructor on the way.
    GameCodeStopped = true;
    throw FatalPassEnd();
}

int Runner_Main(int count, const char* const* words)
{
    HostSignal_Install();
    Runner_ProcessStart(count, words);
    RunPasses();
    return Runner_ProcessEnd();
}
