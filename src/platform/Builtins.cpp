// The ordered table of built-in registrations (see Builtins.h).
#include "platform/Builtins.h"
#include "overlay/DebugOverlay.h"

#include <cstring>

#include "audio/AudioFunctions.h"
#include "audio/CDAudio.h"
#include "audio/SoundPlayFunctions.h"
#include "buffer/BufferFunctions.h"
#include "data/AssetFunctions.h"
#include "data/BackgroundFunctions.h"
#include "data/FontFunctions.h"
#include "data/Header.h"
#include "data/PathFunctions.h"
#include "data/ScriptFunctions.h"
#include "data/SoundFunctions.h"
#include "data/SpriteFunctions.h"
#include "data/TextureFunctions.h"
#include "console/Console.h"
#include "draw/BufferSurfaceFunctions.h"
#include "draw/D3DFunctions.h"
#include "draw/GifWriter.h"
#include "draw/GpuStateFunctions.h"
#include "draw/GuiSettings.h"
#include "draw/ImageDrawFunctions.h"
#include "draw/LayerGroupFunctions.h"
#include "draw/MatrixFunctions.h"
#include "draw/ShapeFunctions.h"
#include "draw/SkeletonFunctions.h"
#include "draw/Surface.h"
#include "draw/SurfaceFunctions.h"
#include "draw/TextureQueryFunctions.h"
#include "draw/TileFunctions.h"
#include "draw/VectorShapeFunctions.h"
#include "ds/ArrayFunctions.h"
#include "ds/DateFunctions.h"
#include "ds/DsFunctions.h"
#include "ds/DsTables.h"
#include "ds/JsonFunctions.h"
#include "ds/MathFunctions.h"
#include "ds/MiscFunctions.h"
#include "ds/StringFunctions.h"
#include "instance/CollisionFunctions.h"
#include "instance/EventFunctions.h"
#include "instance/GeometryFunctions.h"
#include "instance/GlobalVariables.h"
#include "instance/InstanceVariables.h"
#include "instance/MotionFunctions.h"
#include "instance/MotionPlanningFunctions.h"
#include "instance/ObjectFunctions.h"
#include "physics/PhysicsFunctions.h"
#include "physics/PhysicsVariables.h"
#include "net/AsyncSaveLoad.h"
#include "net/HttpFunctions.h"
#include "net/Network.h"
#include "net/IAPFunctions.h"
#include "instance/RoomVariables.h"
#include "io/FileFunctions.h"
#include "io/IniFunctions.h"
#include "js/JSInternalFunctions.h"
#include "particle/ParticleFunctions.h"
#include "platform/ActionFunctions.h"
#include "platform/DisplayWindowFunctions.h"
#include "platform/ExternalFunctions.h"
#include "platform/FileSystemFunctions.h"
#include "platform/GameSpeedFunctions.h"
#include "platform/GamepadFunctions.h"
#include "platform/Gestures.h"
#include "platform/HighScore.h"
#include "platform/InputFunctions.h"
#include "platform/InputQueryFunctions.h"
#include "platform/Joystick.h"
#include "platform/NimboFunctions.h"
#include "platform/ProcessEntry.h"
#include "platform/ScreenCaptureFunctions.h"
#include "platform/SleepFunctions.h"
#include "platform/Steam.h"
#include "platform/VirtualKeyFunctions.h"
#include "platform/UnsupportedFunctions.h"
#include "platform/WindowOpsFunctions.h"
#include "render/BufferVertexFunctions.h"
#include "render/Display.h"
#include "render/ShaderFunctions.h"
#include "render/VertexBufferFunctions.h"
#include "render/VertexFormat.h"
#include "room/BuiltinVariables.h"
#include "room/RoomCommandFile.h"
#include "room/GameFunctions.h"
#include "room/RoomFunctions.h"
#include "room/SavedGame.h"
#include "services/HashFunctions.h"

namespace {

struct FunctionRow {
    // The group's trace name, written once when its first row registers;
    // null for the built-ins registered after every group.
    const char* group;
    // Null for a group whose built-ins take their ids in other rows: the
    // row only traces the group's name in its place.
    void (*registrar)();
};

// Rows in the order of the ids they take. Within a group the order is the
// ids' too, which is why a group's rows can interleave layers (the
// miscellaneous group's alarm built-ins come just before its variable
// built-ins, its clipboard built-ins after its date built-ins).
const FunctionRow kFunctionRows[] = {
    // The highscore table loads once the save folder is known (Runner).
    {"HighScore..", nullptr},
    {"Game..", GameFunctions_Register},
    // The array and string groups take their ids between the maths rows.
    {"Math..", MathFunctions_RegisterKinds},
    {"Math..", ArrayFunctions_Register},
    {"Math..", MathFunctions_RegisterNumbers},
    {"Math..", StringFunctions_Register},
    {"Math..", MathFunctions_RegisterGeometry},
    {"Graphic..", ShapeFunctions_Register},
    {"Graphic..", ImageDrawFunctions_Register},
    {"Graphic..", TextureQueryFunctions_Register},
    {"Graphic..", SurfaceFunctions_Register},
    {"Graphic..", DisplayWindowFunctions_Register},
    {"Graphic..", ScreenCaptureFunctions_Register},
    {"Graphic..", SkeletonFunctions_Register},
    {"Action..", ActionFunctions_Register},
    {"File..", FileFunctions_Register},
    {"File..", FileSystemFunctions_Register},
    {"File..", IniFunctions_Register},
    {"File..", HttpFunctions_Register},
    {"File..", JsonFunctions_Register},
    {"File..", RoomCommandFile_Register},
    {"Resource..", [] { SpriteFunctions_Register(g_IsVersion2Runtime); }},
    {"Resource..", BackgroundFunctions_Register},
    {"Resource..", [] { TextureFunctions_Register(g_IsVersion2Runtime); }},
    {"Resource..", SoundFunctions_Register},
    {"Resource..", FontFunctions_Register},
    {"Resource..", ScriptFunctions_Register},
    {"Resource..", PathFunctions_Register},
    {"Resource..", ScriptFunctions_RegisterTimeLines},
    {"Resource..", [] { ObjectFunctions_Register(g_IsVersion2Runtime); }},
    {"Resource..", [] { RoomFunctions_Register(g_IsVersion2Runtime); }},
    {"Resource..", AssetFunctions_Register},
    {"Interaction..", [] { InputFunctions_RegisterInteraction(g_IsVersion2Runtime); }},
    {"Interaction..", InputQueryFunctions_Register},
    {"Interaction..", HighScore_RegisterFunctions},
    {"Interaction..",
     [] {
         if (!g_IsVersion2Runtime)
             Joystick_RegisterFunctions();
     }},
    {"Interaction..", Gestures_RegisterFunctions},
    {"Interaction..", CollisionFunctions_Register},
    {"3D..", D3D_RegisterFunctions},
    {"Particle..", [] { ParticleFunctions_Register(g_IsVersion2Runtime); }},
    {"Misc..", EventFunctions_RegisterEvents},
    {"Misc..", WindowOpsFunctions_RegisterHandles},
    {"Misc..", MiscFunctions_RegisterDebug},
    {"Misc..", WindowOpsFunctions_RegisterTitles},
    {"Misc..",
     [] {
         if (g_IsVersion2Runtime)
             GifWriter_Register();
     }},
    {"Misc..", EventFunctions_RegisterAlarms},
    {"Misc..", MiscFunctions_Register},
    {"Misc..", DateFunctions_Register},
    {"Misc..", WindowOpsFunctions_RegisterClipboard},
    {"Misc..", GameSpeedFunctions_Register},
    {"DS..", DsListFunctions_RegisterCommon},
    {"DS..", DsListFunctions_Register},
    {"DS..", DsMapFunctions_Register},
    {"DS..", DsListFunctions_RegisterPriorities},
    {"DS..", DsGridFunctions_Register},
    {"DS..", DataStructures_RegisterRoots},
    // The legacy layer's built-ins take the group's first ids.
    {"Sound..", SoundPlayFunctions_Register},
    {"Sound..", CDAudio_RegisterFunctions},
    {"Sound..", AudioFunctions_Register},
    {"Physics..", PhysicsFunctions_Register},
    {"Gamepad..", GamepadFunctions_Register},
    {"Buffers..", nullptr},
    {"Networking..", nullptr},
    {"Shaders..", VertexFormat_RegisterFunctions},
    {"Shaders..", SteamFunctions_Register},
    {"Nimbo..", VirtualKeyFunctions_Register},
    {"Nimbo..", GuiSettings_Register},
    {"Nimbo..", InputFunctions_RegisterDeviceMouse},
    {"Nimbo..", HashFunctions_Register},
    // Built-ins that came after every id above, in the order they came: the
    // layer built-ins, motion and the remaining collision queries, the 3D
    // group's matrix built-ins, motion planning, sleep, geometry, tiles,
    // saved games, shaders, vertex buffers and the legacy 3D built-ins,
    // then the buffer group and the vertex, saved-game and model built-ins
    // that work on buffers, then the asynchronous buffer saves and loads and
    // the network built-ins.
    {nullptr, Layer_RegisterFunctions},
    {nullptr, MotionFunctions_Register},
    {nullptr, CollisionFunctions_RegisterQueries},
    {nullptr, MatrixFunctions_Register},
    {nullptr, MotionPlanningFunctions_Register},
    {nullptr, SleepFunctions_Register},
    {nullptr, GeometryFunctions_Register},
    {nullptr, TileFunctions_Register},
    {nullptr, SavedGame_RegisterFunctions},
    {nullptr, Shader_RegisterFunctions},
    {nullptr, VertexBuffer_RegisterFunctions},
    {nullptr, D3DFunctions_Register},
    {nullptr, BufferFunctions_Register},
    {nullptr, BufferSurfaceFunctions_Register},
    {nullptr, BufferVertexFunctions_Register},
    {nullptr, VertexBuffer_RegisterFromBuffer},
    {nullptr, SavedGame_RegisterBufferFunctions},
    {nullptr, D3DFunctions_RegisterModelBuffers},
    {nullptr, AsyncSaveLoad_RegisterFunctions},
    {nullptr, NetworkFunctions_Register},
    // The object runtime's internal built-ins ("@@try_hook@@" ...), then
    // the vector shape built-ins.
    {nullptr, JS_RegisterInternalFunctions},
    {nullptr, VectorShapeFunctions_Register},
    // The rest of the service group ("Nimbo.." above), which came after the
    // object runtime's built-ins: appended, so every id above keeps its
    // place.
    {nullptr, IAPFunctions_Register},
    {nullptr, NimboFunctions_Register},
    {nullptr, NimboFunctions_RegisterConsoleNames},
    // The other platforms' service built-ins, then the external calls: those
    // are left out in the store's mode, so they come last and move no id.
    {nullptr, UnsupportedFunctions_RegisterWindows},
    {nullptr, UnsupportedFunctions_RegisterPush},
    {nullptr, ExternalFunctions_Register},
};

// The variables' runs in the order of their ids: the instance variables
// (0 to 86) first, then the globals. Each run is registered by the layer
// that holds what its variables read.
void (*const kVariableRuns[])() = {
    InstanceVariables_Register,                // x ... async_load
    PhysicsVariables_Register,                 // phy_...
    BuiltinVariables_RegisterDisplayAndLayer,  // display_aa ... layer
    GlobalVariables_RegisterGame,              // argument_relative ... game_project_name
    ProcessEntry_RegisterSaveIdVariable,       // game_save_id
    GlobalVariables_RegisterWorkingDirectory,  // working_directory
    ProcessEntry_RegisterFolderVariables,      // temp_directory, program_directory
    RoomVariables_RegisterBeforeSpeed,         // instance_count ... room_caption
    GameSpeedFunctions_RegisterRoomSpeed,      // room_speed
    RoomVariables_RegisterAfterSpeed,          // room_persistent ... view_camera
    InputFunctions_RegisterVariables,          // mouse_x ... keyboard_string
    GlobalVariables_RegisterScoreDisplay,      // cursor_sprite ... fps
    DebugOverlay_RegisterVariables,            // fps_real
    GlobalVariables_RegisterSystem,            // current_time ... the reserved ids 203, 204
    Surface_RegisterVariables,                 // application_surface
    GlobalVariables_RegisterOs,                // font_texture_page_size ... os_browser
    Display_RegisterVariables,                 // browser_width, browser_height
};

bool SameGroup(const char* a, const char* b)
{
    return a == b || (a != nullptr && b != nullptr && strcmp(a, b) == 0);
}

}  // namespace

void Builtins_RegisterFunctions()
{
    const char* previous = nullptr;
    for (const FunctionRow& row : kFunctionRows) {
        if (row.group != nullptr && !SameGroup(row.group, previous))
            TraceConsole->Output("%s", row.group);
        previous = row.group;
        if (row.registrar != nullptr)
            row.registrar();
    }
    TraceConsole->Output("Fini\n");
}

void Builtins_RegisterGroup(const char* group)
{
    for (const FunctionRow& row : kFunctionRows) {
        if (row.registrar != nullptr && SameGroup(row.group, group))
            row.registrar();
    }
}

void Builtins_RegisterVariables()
{
    for (void (*run)() : kVariableRuns)
        run();
}
