// The service built-ins and their registration (see NimboFunctions.h).
#include "platform/NimboFunctions.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <string>

#include "console/Console.h"
#include "data/Header.h"
#include "draw/GuiSettings.h"
#include "draw/RenderFrame.h"
#include "ds/DsMap.h"
#include "host/HostSystem.h"
#include "host/HostUrl.h"
#include "io/LoadSave.h"
#include "io/SaveArea.h"
#include "net/Async.h"
#include "net/IAPFunctions.h"
#include "platform/DisplayQueries.h"
#include "platform/IO.h"
#include "platform/OSQueries.h"
#include "platform/ProcessEntry.h"
#include "platform/Window.h"
#include "platform/WindowMapping.h"
#include "render/Display.h"
#include "services/AchievementCache.h"
#include "services/PauseEvent.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/Sha1.h"
#include "vm/Timing.h"

namespace {

using Args = ScriptValue*;

// Implements script built-ins for online services, URLs, advertising, system and display queries,
// window state and runtime switches, and registers them from one table. A script call arrives at
// the handler its row names; the handler checks what it needs of its arguments, then writes the
// result, reports an error or changes a setting. Services without a back end share handlers with
// fixed answers, so many names lead to the same function. Lasting state is kept elsewhere, in
// g_GUISettings, g_AppSurfaceState and GameChangeRequest. NimboFunctions_DeviceId depends on its
// two inputs alone and supplies the id in the os_get_info map.
bool IsString(const ScriptValue* value)
{
    return value->Kind() == KIND_STRING;
}

bool IsNumber(const ScriptValue* value)
{
    // Both integer kinds and booleans pass as numbers; a string of digits does not.
    uint32_t kind = value->Kind();
    return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL;
}

// ---- Fixed answers of the services that have no back end here

void F_NimboNothing(ScriptValue*, CInstance*, CInstance*, int, Args) {}
// Writes a real 0 for scripts that use the answer, where F_NimboNothing leaves result as it came
// in. No argument is looked at, so it fits rows of different argument counts.
void F_Zero(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, 0);
}
void F_One(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, 1);
}
void F_MinusOne(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, -1);
}
void F_EmptyText(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    SetStringValue(result, "");
}

// achievement_post_score, achievement_post, achievement_increment: the
// service takes nothing while no player is logged in, and none is here.
void F_AchievementPost(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // Set before the checks, so 0 is the answer on every way out, including a wrong count or wrong
    // kinds.
    Result_SetReal(result, 0);
    if (!BuiltinApi_ArgsExactly(argCount, 2))
        return;
    // Wrong kinds are still reported, although a correct call sends nothing.
    if (!IsString(&args[0]) || !IsNumber(&args[1]))
        ReportRuntimeError("Illegal argument type", false);
}

void F_AchievementAvailable(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, Achievement_IsLoggedIn() ? 1 : 0);
}

void F_AchievementEvent(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, 0);
    // Goes to ReleaseConsole, while the other notices among these built-ins go to DebugConsole.
    ReleaseConsole->Output("Calling F_Nimbo_AchievementEvent\n");
}

// ---- Cloud saving: no cloud service here, so no request ever finishes

int32_t TakeRequestId()
{
    // A request id is taken as every asynchronous kind takes one: two saves
    // in a row get two ids.
    return Async_TakeRequestId();
}

// Shared body of the two cloud saves. With file set, the first argument names a file that must
// open before an id is given out; without it the text is accepted unread. Success answers with a
// fresh request id, and each failure leaves the 0 set at the start.
void F_CloudSave(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args, bool file)
{
    Result_SetReal(result, 0);
    if (!BuiltinApi_ArgsExactly(argCount, 2))
        return;
    if (!IsString(&args[0]) && !IsString(&args[1])) {
        ReportRuntimeError("Illegal argument type", false);
        return;
    }
    if (file) {
        const char* name = GetArgString(args, 0);
        size_t size = 0;
        char* contents = nullptr;
        // The save area is asked before the bundled files, so a saved file hides a shipped one of
        // the same name.
        if (LoadSave_SaveFileExists(name))
            contents = LoadSave_ReadSaveFile(name, &size);
        else if (LoadSave_BundleFileExists(name))
            contents = LoadSave_ReadBundleFile(name, &size);
        // Still null when neither place has the file. Leaving here uses up no request id.
        if (contents == nullptr) {
            DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
            return;
        }
        // The contents were read only to show that the file opens. Nothing is sent, so the buffer
        // is released at once.
        MemFree(contents);
    }
    Result_SetReal(result, TakeRequestId());
}
void F_CloudFileSave(ScriptValue* result, CInstance* self, CInstance* other, int argCount, Args args)
{
    F_CloudSave(result, self, other, argCount, args, true);
}
void F_CloudStringSave(ScriptValue* result, CInstance* self, CInstance* other, int argCount, Args args)
{
    F_CloudSave(result, self, other, argCount, args, false);
}
void F_CloudSynchronise(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, TakeRequestId());
}

// ---- URLs

void F_UrlOpen(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Result_SetReal(result, 0);
    if (!BuiltinApi_ArgsExactly(argCount, 1))
        return;
    if (!IsString(&args[0])) {
        ReportRuntimeError("Illegal argument type", false);
        return;
    }
    const char* url = GetArgString(args, 0);
    const char* colon = strchr(url, ':');
    if (colon == nullptr || colon == url + 1) {
        // A file name: only a saved or included file is one. The opener
        // takes web and mail addresses alone, so a file is not opened.
        if (!LoadSave_SaveFileExists(url) && !LoadSave_BundleFileExists(url)) {
            ReportRuntimeError("Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                               "saved or included file.",
                               false);
            return;
        }
        // A known file answers 1 even though it is not opened; the console line tells the
        // difference.
        Result_SetReal(result, 1);
        DebugConsole->Output("url_open: files are not opened, only http, https and mailto addresses\n");
        return;
    }
    // Compared without regard to case, so FILE:/ is refused too. The test has to stand before
    // HostUrl_Open, which would otherwise be handed the file address.
    if (strncasecmp(url, "file:/", 6) == 0) {
        ReportRuntimeError("file URI protocol not support.", false);
        return;
    }
    Result_SetReal(result, HostUrl_Open(url));
}

// url_open_ext and url_open_full: the address alone; target and options are
// not used.
void F_UrlOpenFirst(ScriptValue* result, CInstance* self, CInstance* other, int argCount, Args args)
{
    // F_UrlOpen wants exactly one argument, so two or three are cut down to one. A count of 0 is
    // passed on as it is, so that the missing address is still caught there.
    F_UrlOpen(result, self, other, argCount < 1 ? argCount : 1, args);
}

void F_UrlGetDomain(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    SetStringValue(result, "localhost");
}

// ---- Advertising

bool SlotValid(int argCount, Args args, int index)
{
    // A missing argument reads as slot 0, which is valid, so Nimbo_DisableAds, registered without
    // arguments, raises no error. Valid slots are 0 to 4.
    const int32_t slot = GetArgInt32Or(argCount, args, index, 0);
    if (slot < 0 || slot > 4) {
        ReportRuntimeError("Illegal advertising slot number", false);
        return false;
    }
    return true;
}
void F_AdsDisable(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // Called for its error report alone; the returned bool has no use here, as no advert exists to
    // be removed.
    SlotValid(argCount, args, 0);
}
void F_AdsDisplaySize(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Result_SetReal(result, 0);
    // The size stays 0 for a valid slot as well; an illegal one adds the error report.
    SlotValid(argCount, args, 0);
}
void F_AdsMove(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // Here the slot is the third argument, at index 2, while the other slot checks use index 0.
    SlotValid(argCount, args, 2);
}

// ---- System and display queries

void F_GetTimer(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // Script numbers are doubles, which hold whole counts exactly up to 2^53.
    Result_SetReal(result, static_cast<double>(Timing_Time()));
}
void F_OsGetConfig(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // Without a configuration name the script gets an empty text, and SetStringValue is not handed
    // a null.
    SetStringValue(result, Header.configName != nullptr ? Header.configName : "");
}

void F_OsGetInfo(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    int32_t map = OS_GetInfo();
    // The key is the game's name followed by the words of its id block, joined by colons: a game
    // Foo with words 12 and 7 would give Foo:12:7. A change to this format changes the udid that
    // every game sees on the same machine.
    std::string key = Header.gameName != nullptr ? Header.gameName : "";
    for (int32_t word : Header.gameIdBlock)
        key += ":" + std::to_string(word);
    std::string id = NimboFunctions_DeviceId(HostSystem_MachineId(), key);
    // The cut at 2047 characters leaves both possible answers whole: 40 hex digits or the short
    // NOT SUPPORTED text.
    DsMap_AddString(map, "udid", id.substr(0, 2047).c_str());
    Result_SetReal(result, map);
}

void F_OsGetLanguage(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    SetStringValue(result, OS_GetLanguage());
}
void F_OsGetRegion(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // This handler has to free the region text, and may do so only after SetStringValue has read
    // it.
    char* region = OS_GetRegion();
    SetStringValue(result, region);
    MemFree(region);
}

void F_DisplayGetDpiX(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, Display_GetDpiX());
}
void F_DisplayGetDpiY(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, Display_GetDpiY());
}
void F_DisplayGetGuiWidth(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // A negative width means that no GUI size is set, as after display_set_gui_maximise, and the
    // back buffer's width answers instead. A width of 0 counts as set.
    Result_SetReal(result, g_GUISettings.width >= 0 ? g_GUISettings.width : Display_GetBackbufferWidth());
}
void F_DisplayGetGuiHeight(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    // Decided apart from the width, so a set height is reported even when the width falls back to
    // the back buffer.
    Result_SetReal(result, g_GUISettings.height >= 0 ? g_GUISettings.height : Display_GetBackbufferHeight());
}
void F_DisplaySetGuiMaximise(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // The settings go back to their defaults before any argument is read, so an argument left out
    // means scale 1 or GUI_NO_OFFSET, not the value of an earlier call. The -1 sizes drop a fixed
    // GUI size.
    g_GUISettings.maximise = true;
    g_GUISettings.offsetX = GUI_NO_OFFSET;
    g_GUISettings.offsetY = GUI_NO_OFFSET;
    g_GUISettings.scaleX = 1.0f;
    g_GUISettings.scaleY = 1.0f;
    g_GUISettings.width = -1;
    g_GUISettings.height = -1;
    // Lists the fields in argument order. A call with (2, 3) sets scale x to 2 and scale y to 3
    // and leaves both offsets at GUI_NO_OFFSET; arguments after the fourth are ignored.
    float* fields[] = {&g_GUISettings.scaleX, &g_GUISettings.scaleY, &g_GUISettings.offsetX, &g_GUISettings.offsetY};
    for (int i = 0; i < argCount && i < 4; ++i)
        *fields[i] = GetArgFloat(args, i);
    // In the middle of GUI drawing the view is applied again at once, so that what is drawn after
    // this call already follows the new settings.
    if (Render_IsDrawingGUI())
        Render_ApplyGUIView();
}

// ---- Device input and window state

void F_DeviceMouseRawX(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // A missing argument becomes -1 and so falls out of the range 0..9. Such a device answers 0
    // and its number does not reach IO_GetRawMouseX.
    const int32_t device = GetArgInt32Or(argCount, args, 0, -1);
    Result_SetReal(result, device >= 0 && device <= 9 ? IO_GetRawMouseX(device) : 0);
}
void F_DeviceMouseRawY(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    const int32_t device = GetArgInt32Or(argCount, args, 0, -1);
    Result_SetReal(result, device >= 0 && device <= 9 ? IO_GetRawMouseY(device) : 0);
}
// Axis is fixed at compile time, 0 for x and 1 for y, so both built-ins share one body and differ
// only in the matrix row they use.
template <int Axis>
void F_DeviceMouseToGui(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    const int32_t device = GetArgInt32Or(argCount, args, 0, -1);
    // Unlike the raw queries, a device out of range leaves result untouched instead of setting 0.
    if (device < 0 || device > 9)
        return;
    // The inverse of the GUI transform leads from raw mouse positions back to GUI units.
    Matrix m = Render_GetGUIInverse();
    float x = static_cast<float>(IO_GetRawMouseX(device));
    float y = static_cast<float>(IO_GetRawMouseY(device));
    // One row of a 4x4 matrix applied to the point (x, y, 0, 1), with the translation in elements
    // 12 and 13. With m[0] = 0.5, m[4] = 0 and m[12] = -10, a raw x of 101 gives 50.5 - 10 = 40.5.
    float gui = Axis == 0 ? m.m[0] * x + m.m[4] * y + m.m[12] : m.m[1] * x + m.m[5] * y + m.m[13];
    // floorf rounds down on both sides of zero: 40.5 gives 40 and -0.5 gives -1. A plain cast
    // would turn -0.5 into 0 and count a point just outside the GUI as inside.
    Result_SetReal(result, floorf(gui));
}
void F_OsIsPaused(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, PauseEvent_IsPaused() ? 1 : 0);
}
void F_WindowHasFocus(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, Window_HasFocus() ? 1 : 0);
}

void F_OsIsNetworkConnected(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, OS_IsNetworkConnected() ? 1 : 0);
}

// ---- Analytics

void F_AnalyticsEventExt(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // Index 0 is skipped and the pairs follow at 1 and 2, 3 and 4, and so on. With 5 arguments two
    // pairs are checked; with 1 there is none and the loop does not run.
    for (int pair = 1; pair + 1 < argCount; pair += 2) {
        if (!IsString(&args[pair]) || !IsNumber(&args[pair + 1])) {
            // The first bad pair ends the check, so one call shows at most one message.
            ShowErrorMessage("malformed analytics parameter must be string, number pair", false);
            return;
        }
    }
}

// ---- Windows Phone tiles

template <const char* Usage>
void F_WinphoneTile(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    // The answer is 0 either way; a right and a wrong call differ only in the console line, where
    // Usage names the built-in that was called.
    Result_SetReal(result, 0);
    if (argCount == 1 && IsString(&args[0]))
        DebugConsole->Output("Windows Phone functionality not supported on this platform\n");
    else
        DebugConsole->Output("incorrect arguments to %s\n", Usage);
}
void F_WinphoneIgnored(ScriptValue*, CInstance*, CInstance*, int, Args)
{
    DebugConsole->Output("Windows Phone functionality not supported on this platform\n");
}
void F_WinphoneIgnoredZero(ScriptValue* result, CInstance* self, CInstance* other, int argCount, Args args)
{
    // Written here because F_WinphoneIgnored does not touch result.
    Result_SetReal(result, 0);
    F_WinphoneIgnored(result, self, other, argCount, args);
}
void F_WinphoneCycleImages(ScriptValue* result, CInstance*, CInstance*, int argCount, Args args)
{
    Result_SetReal(result, 0);
    // The table row has -1 in place of a fixed count, so the handler itself checks for 1 to 9 file
    // names. Only the first one's kind is looked at.
    if (argCount >= 1 && argCount <= 9 && IsString(&args[0])) {
        DebugConsole->Output("Windows Phone functionality not supported on this platform\n");
        return;
    }
    DebugConsole->Output(
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    ReportRuntimeError("Illegal argument count", false);
}

// F_WinphoneTile takes its usage text as a template argument. A string literal cannot be one, but
// the address of a named constexpr array can, so each text gets its own name here.
#define WINPHONE_USAGE(id, text) constexpr char id[] = text;
WINPHONE_USAGE(kTitle, "winphone_tile_title( title )")
WINPHONE_USAGE(kBackTitle, "winphone_tile_back_title( title )")
WINPHONE_USAGE(kBackContent, "winphone_tile_back_content( content )")
WINPHONE_USAGE(kBackContentWide, "winphone_tile_back_content_wide( content )")
WINPHONE_USAGE(kFrontImage, "winphone_tile_front_image( filename )")
WINPHONE_USAGE(kFrontImageSmall, "winphone_tile_front_image_small( filename )")
WINPHONE_USAGE(kFrontImageWide, "winphone_tile_front_image_wide( filename )")
WINPHONE_USAGE(kBackImage, "winphone_tile_back_image( filename )")
WINPHONE_USAGE(kBackImageWide, "winphone_tile_back_image_wide( filename )")
WINPHONE_USAGE(kIconImage, "winphone_tile_icon_image( filename )")
WINPHONE_USAGE(kSmallIconImage, "winphone_tile_small_icon_image( filename )")
WINPHONE_USAGE(kSmallBackgroundImage, "winphone_tile_small_background_image( filename )")
#undef WINPHONE_USAGE

// ---- Runtime switches

void F_VtlReleaseMode(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // The sense is turned round: an argument of 1 calls SetReleaseMode(false) and 0 calls
    // SetReleaseMode(true). Without an argument the mode stays as it is.
    if (argCount >= 1)
        SetReleaseMode(GetArgReal(args, 0) < 0.5);
}
void F_ApplicationSurfaceDrawEnable(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // Just the draw flag is written, and the surface itself stays enabled or disabled as before.
    // The value 0.5 still counts as off.
    if (argCount >= 1)
        g_AppSurfaceState.drawEnabled = GetArgReal(args, 0) > 0.5;
}
void F_ApplicationSurfaceEnable(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // Goes through the renderer's function, not straight to the enabled field that
    // application_surface_is_enabled reads.
    if (argCount >= 1)
        Render_SetAppSurfaceEnabled(GetArgReal(args, 0) > 0.5);
}
void F_ApplicationSurfaceIsEnabled(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, g_AppSurfaceState.enabled ? 1 : 0);
}
void F_ApplicationGetPosition(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    WindowRect rect = Window_GetOutputRect();
    // The script gets the four edges in the order left, top, right, bottom, not a position and a
    // size.
    const double corners[4] = {static_cast<double>(rect.left), static_cast<double>(rect.top),
                               static_cast<double>(rect.right), static_cast<double>(rect.bottom)};
    Result_SetNumberArray(result, corners, 4);
}

// ---- Other game files

// Another game runs in this process with this one's rights, so only a game
// shipped beside this one may be run: a file in the save area may have been
// downloaded or written by a script, and is refused.
void F_NbgPlayerRun(ScriptValue*, CInstance*, CInstance*, int argCount, Args args)
{
    // The row declares 4 arguments, but only the game file at index 0 and the save folder at index
    // 1 are used. With fewer than two the call ends without a message.
    if (argCount < 2)
        return;
    const char* game = GetArgString(args, 0);
    char gamePath[4096];
    char savePath[4096];
    // Both tests have to hold: the first shows that the file was shipped, the second fills
    // gamePath, which the request below copies.
    if (!LoadSave_BundleFileExists(game) || !LoadSave_BundlePath(gamePath, sizeof gamePath, game)) {
        DebugConsole->Output("nbg_player_run: %s is not a game file shipped with this game; files of the save area "
                             "are not run\n",
                             game);
        return;
    }
    // The folder name is resolved as a path in this game's save area. Like the exits above, a
    // failure here leaves GameChangeRequest as it was.
    if (!LoadSave_SavePath(savePath, sizeof savePath, GetArgString(args, 1)))
        return;
    // The other game's save area is that folder.
    std::string saveFolder = savePath;
    // Makes the folder end in a slash so that file names can be appended directly: saves/demo
    // becomes saves/demo/, and saves/demo/ stays as it is.
    if (saveFolder.empty() || saveFolder.back() != '/')
        saveFolder += '/';
    // The request owns its strings, so those of an earlier call are freed before they are
    // replaced, and the last call wins. The checks are all done by this point, so no early exit
    // can leave freed pointers behind.
    MemFree(GameChangeRequest.gameFile);
    MemFree(GameChangeRequest.exitFile);
    MemFree(GameChangeRequest.savePrefix);
    MemFree(GameChangeRequest.parentSaveFolder);
    GameChangeRequest.gameFile = VM_StrDup(gamePath);
    // The exit file is the running game's own file, or an empty text when its path is not known.
    GameChangeRequest.exitFile = VM_StrDup(GameFilePath != nullptr ? GameFilePath : "");
    GameChangeRequest.savePrefix = VM_StrDup(saveFolder.c_str());
    // This game's save folder stays open to the game it starts.
    GameChangeRequest.parentSaveFolder = VM_StrDup(SaveArea_Root());
    // Nothing is started inside this call; it only leaves the request filled in, and the script
    // goes on running after it.
    DebugConsole->Output("Launching game from nbg_player_run..\n");
}
void F_NbgPlayerRestarted(ScriptValue* result, CInstance*, CInstance*, int, Args)
{
    Result_SetReal(result, FirstPass ? 0 : 1);
}

// A row holds the script name, the handler, the argument count and a flag. Several names can share
// a handler, as Nimbo_OpenURL and url_open do, so a change to one handler can reach more than one
// built-in. The rows with -1 belong to handlers that cope with a varying number of arguments.
const BuiltinRow kServiceRows[] = {
    // Achievements and the social service.
    {"Nimbo_LoginAchievements", F_NimboNothing, 0, 0},
    {"Nimbo_LogoutAchievements", F_NimboNothing, 0, 0},
    {"Nimbo_PostAchievement", F_AchievementPost, 2, 0},
    {"Nimbo_PostScore", F_AchievementPost, 2, 0},
    {"Nimbo_AchievementsAvailable", F_AchievementAvailable, 0, 0},
    {"achievement_available", F_AchievementAvailable, 0, 0},
    {"achievement_post_score", F_AchievementPost, 2, 0},
    {"achievement_post", F_AchievementPost, 2, 0},
    {"achievement_increment", F_AchievementPost, 2, 0},
    {"achievement_event", F_AchievementEvent, 1, 0},
    {"achievement_login", F_NimboNothing, 0, 0},
    {"achievement_logout", F_NimboNothing, 0, 0},
    {"achievement_reset", F_NimboNothing, 0, 0},
    {"achievement_show_achievements", F_NimboNothing, 0, 0},
    {"achievement_show", F_NimboNothing, 2, 0},
    {"achievement_show_leaderboards", F_NimboNothing, 0, 0},
    {"achievement_load_friends", F_NimboNothing, 0, 0},
    {"achievement_load_leaderboard", F_Zero, 4, 0},
    {"achievement_get_pic", F_NimboNothing, 1, 0},
    {"achievement_get_info", F_Zero, 1, 0},
    {"achievement_load_progress", F_Zero, 0, 0},
    {"achievement_send_challenge", F_Zero, 5, 0},
    {"achievement_get_challenges", F_NimboNothing, 0, 0},
    {"achievement_show_challenge_notifications", F_NimboNothing, 3, 0},
    // Cloud saving.
    {"cloud_file_save", F_CloudFileSave, 2, 1},
    {"cloud_string_save", F_CloudStringSave, 2, 1},
    {"cloud_synchronise", F_CloudSynchronise, 0, 1},
    // URLs.
    {"Nimbo_OpenURL", F_UrlOpen, 1, 0},
    {"Nimbo_OpenURL_ext", F_UrlOpenFirst, 2, 0},
    {"Nimbo_OpenURL_full", F_UrlOpenFirst, 3, 0},
    {"url_open", F_UrlOpen, 1, 0},
    {"url_open_ext", F_UrlOpenFirst, 2, 0},
    {"url_open_full", F_UrlOpenFirst, 3, 0},
    {"url_get_domain", F_UrlGetDomain, 1, 0},
    // Advertising, rating and clickable areas.
    {"Nimbo_EnableAds", F_NimboNothing, 5, 0},
    {"Nimbo_DisableAds", F_AdsDisable, 0, 0},
    {"Nimbo_LeaveRating", F_NimboNothing, 4, 0},
    {"ads_enable", F_NimboNothing, 3, 0},
    {"ads_disable", F_AdsDisable, 1, 0},
    {"ads_event", F_NimboNothing, 1, 0},
    {"ads_event_preload", F_NimboNothing, 1, 0},
    {"ads_get_display_width", F_AdsDisplaySize, 1, 0},
    {"ads_get_display_height", F_AdsDisplaySize, 1, 0},
    {"ads_move", F_AdsMove, 3, 0},
    {"ads_interstitial_available", F_Zero, 0, 0},
    {"ads_interstitial_display", F_Zero, 0, 0},
    {"ads_engagement_available", F_Zero, 1, 0},
    {"ads_engagement_launch", F_NimboNothing, 1, 0},
    {"ads_engagement_active", F_Zero, 1, 0},
    {"ads_setup", F_NimboNothing, 2, 0},
    {"ads_set_reward_callback", F_NimboNothing, 1, 0},
    {"clickable_add", F_NimboNothing, 6, 0},
    {"clickable_add_ext", F_NimboNothing, 8, 0},
    {"clickable_change", F_NimboNothing, 4, 0},
    {"clickable_change_ext", F_NimboNothing, 5, 0},
    {"clickable_delete", F_NimboNothing, 1, 0},
    {"clickable_exists", F_NimboNothing, 1, 0},
    {"clickable_set_style", F_NimboNothing, 2, 0},
    {"shop_leave_rating", F_NimboNothing, 4, 0},
    // System and display queries.
    {"Nimbo_GetTimer", F_GetTimer, 0, 0},
    {"Nimbo_GetPlatform", F_Zero, 0, 0},
    {"Nimbo_GetDevice", F_MinusOne, 0, 0},
    {"Nimbo_GetCPUDetails", F_Zero, 0, 0},
    {"Nimbo_GetConfig", F_OsGetConfig, 0, 0},
    {"Nimbo_GetSessionKey", F_Zero, 0, 0},
    {"get_timer", F_GetTimer, 0, 0},
    {"os_get_config", F_OsGetConfig, 0, 0},
    {"os_get_info", F_OsGetInfo, 0, 0},
    {"os_get_language", F_OsGetLanguage, 0, 0},
    {"os_get_region", F_OsGetRegion, 0, 0},
    {"os_request_permission", F_Zero, 1, 0},
    {"os_check_permission", F_Zero, 1, 0},
    {"code_is_compiled", F_One, 0, 0},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0, 0},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, 0},
    {"display_set_gui_maximize", F_DisplaySetGuiMaximise, 2, 0},
    // The OpenFeint names and the achievement mapping.
    {"Nimbo_OF_StartDashboard", F_NimboNothing, 0, 0},
    {"Nimbo_OF_AddAchievement", F_NimboNothing, 2, 0},
    {"Nimbo_OF_AddLeaderboard", F_NimboNothing, 3, 0},
    {"Nimbo_OF_SendChallenge", F_NimboNothing, 3, 0},
    {"Nimbo_OF_SendInvite", F_NimboNothing, 1, 0},
    {"Nimbo_OF_SendSocial", F_NimboNothing, 3, 0},
    {"Nimbo_OF_SetURL", F_NimboNothing, 1, 0},
    {"Nimbo_OF_AcceptChallenge", F_EmptyText, 0, 0},
    {"Nimbo_OF_IsOnline", F_Zero, 0, 0},
    {"Nimbo_OF_SendChallengeResult", F_NimboNothing, 2, 0},
    {"openfeint_start", F_NimboNothing, 0, 0},
    {"achievement_map_achievement", F_NimboNothing, 2, 0},
    {"achievement_map_leaderboard", F_NimboNothing, 3, 0},
    {"openfeint_send_challenge", F_NimboNothing, 3, 0},
    {"openfeint_send_invite", F_NimboNothing, 1, 0},
    {"openfeint_send_social", F_NimboNothing, 3, 0},
    {"openfeint_set_url", F_NimboNothing, 1, 0},
    {"openfeint_accept_challenge", F_EmptyText, 0, 0},
    {"achievement_login_status", F_Zero, 0, 0},
    {"openfeint_send_result", F_NimboNothing, 2, 0},
    // Device input and window state (the button checks and the room
    // positions came earlier, with the device-mouse group).
    {"Nimbo_MouseXRaw", F_DeviceMouseRawX, 1, 0},
    {"Nimbo_MouseYRaw", F_DeviceMouseRawY, 1, 0},
    {"Nimbo_GetTiltX", F_Zero, 0, 0},
    {"Nimbo_GetTiltY", F_Zero, 0, 0},
    {"Nimbo_GetTiltZ", F_Zero, 0, 0},
    {"Nimbo_IsKeypadOpen", F_Zero, 0, 0},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1, 0},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1, 0},
    {"device_mouse_x_to_gui", F_DeviceMouseToGui<0>, 1, 0},
    {"device_mouse_y_to_gui", F_DeviceMouseToGui<1>, 1, 0},
    {"device_get_tilt_x", F_Zero, 0, 0},
    {"device_get_tilt_y", F_Zero, 0, 0},
    {"device_get_tilt_z", F_Zero, 0, 0},
    {"device_is_keypad_open", F_Zero, 0, 0},
    {"Nimbo_OSPauseEvent", F_OsIsPaused, 0, 0},
    {"os_is_paused", F_OsIsPaused, 0, 0},
    {"window_has_focus", F_WindowHasFocus, 0, 0},
    // Operating-system settings and analytics.
    {"os_is_network_connected", F_OsIsNetworkConnected, 0, 0},
    {"os_powersave_enable", F_NimboNothing, 1, 0},
    {"os_lock_orientation", F_Zero, 1, 0},
    {"analytics_event", F_NimboNothing, 1, 0},
    {"analytics_event_ext", F_AnalyticsEventExt, -1, 0},
    // Windows Phone tiles.
    {"winphone_tile_title", F_WinphoneTile<kTitle>, 1, 0},
    {"winphone_tile_count", F_WinphoneIgnored, 1, 0},
    {"winphone_tile_back_title", F_WinphoneTile<kBackTitle>, 1, 0},
    {"winphone_tile_back_content", F_WinphoneTile<kBackContent>, 1, 0},
    {"winphone_tile_back_content_wide", F_WinphoneTile<kBackContentWide>, 1, 0},
    {"winphone_tile_front_image", F_WinphoneTile<kFrontImage>, 1, 0},
    {"winphone_tile_front_image_small", F_WinphoneTile<kFrontImageSmall>, 1, 0},
    {"winphone_tile_front_image_wide", F_WinphoneTile<kFrontImageWide>, 1, 0},
    {"winphone_tile_back_image", F_WinphoneTile<kBackImage>, 1, 0},
    {"winphone_tile_back_image_wide", F_WinphoneTile<kBackImageWide>, 1, 0},
    {"winphone_tile_background_color", F_WinphoneIgnored, 1, 0},
    {"winphone_tile_background_colour", F_WinphoneIgnored, 1, 0},
    {"winphone_tile_icon_image", F_WinphoneTile<kIconImage>, 1, 0},
    {"winphone_tile_small_icon_image", F_WinphoneTile<kSmallIconImage>, 1, 0},
    {"winphone_tile_wide_content", F_WinphoneIgnoredZero, 2, 0},
    {"winphone_tile_cycle_images", F_WinphoneCycleImages, -1, 0},
    {"winphone_tile_small_background_image", F_WinphoneTile<kSmallBackgroundImage>, 1, 0},
    // Runtime switches.
    {"vtl_release_mode", F_VtlReleaseMode, 1, 1},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, 1},
    {"application_get_position", F_ApplicationGetPosition, 0, 0},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, 1},
    // Other game files and extension placeholders.
    {"nbg_player_run", F_NbgPlayerRun, 4, 0},
    {"nbg_player_restarted", F_NbgPlayerRestarted, 0, 0},
    {"nbg_player_launch_args", F_EmptyText, 0, 0},
    {"extension_stubfunc_real", F_Zero, 0, 0},
    {"extension_stubfunc_string", F_EmptyText, 0, 0},
};

}  // namespace

std::string NimboFunctions_DeviceId(const std::string& machineId, const std::string& key)
{
    // Without this exit, all machines that have no id would get the same hash within a game and
    // look like one device.
    if (machineId.empty())
        return "NOT SUPPORTED";
    // HMAC-SHA1: the raw id never leaves the machine, and two games see two
    // unrelated ids.
    uint8_t block[64] = {};
    // One context serves each hash in turn, so every use has to begin with SHA1_Reset.
    SHA1Context context;
    // HMAC works with a key of one 64-byte block. A longer key is replaced by its 20-byte hash,
    // while one of up to 64 bytes is copied as it is. The zeros the block started with serve as
    // the padding.
    if (key.size() > sizeof block) {
        SHA1_Reset(&context);
        SHA1_Input(&context, key.data(), key.size());
        SHA1_Result(&context);
        // Takes the digest's bytes out of its 32-bit words, highest byte first: i = 5 reads word 1
        // shifted right by 24 - 8 = 16, its second byte.
        for (int i = 0; i < 20; ++i)
            block[i] = static_cast<uint8_t>(context.intermediateHash[i / 4] >> (24 - 8 * (i % 4)));
    } else {
        memcpy(block, key.data(), key.size());
    }
    uint8_t pad[64];
    // 0x36 is the inner pad value of HMAC. The inner hash covers this padded key first and the
    // machine id after it; the order is part of the algorithm.
    for (int i = 0; i < 64; ++i)
        pad[i] = block[i] ^ 0x36;
    SHA1_Reset(&context);
    SHA1_Input(&context, pad, sizeof pad);
    SHA1_Input(&context, machineId.data(), machineId.size());
    SHA1_Result(&context);
    // The inner digest has to be copied out before the next reset, because the context that holds
    // it is used again for the outer hash.
    uint8_t inner[20];
    for (int i = 0; i < 20; ++i)
        inner[i] = static_cast<uint8_t>(context.intermediateHash[i / 4] >> (24 - 8 * (i % 4)));
    // Built from block again and not from pad, which still holds the key mixed with 0x36. 0x5c is
    // HMAC's outer pad value.
    for (int i = 0; i < 64; ++i)
        pad[i] = block[i] ^ 0x5c;
    SHA1_Reset(&context);
    SHA1_Input(&context, pad, sizeof pad);
    SHA1_Input(&context, inner, sizeof inner);
    SHA1_Result(&context);
    // Room for 5 words of 8 digits and the terminator.
    char hex[41];
    // Leading zeros are kept, so a word 0x1a2b prints as 00001a2b and the text is 40 digits long
    // in every case. The limit of 9 counts the terminator, which the next word overwrites; the
    // last one lands in hex[40].
    for (int i = 0; i < 5; ++i)
        snprintf(hex + 8 * i, 9, "%08x", context.intermediateHash[i]);
    return hex;
}

void NimboFunctions_Register()
{
    BuiltinFunction_RegisterRows(kServiceRows);
}
