// The dialog built-ins (see InputQueryFunctions.h).
#include "platform/InputQueryFunctions.h"

#include <cstdlib>
#include <cstring>

#include "console/Console.h"
#include "io/FileWhitelist.h"
#include "platform/IO.h"
#include "platform/InputQuery.h"
#include "platform/WindowOps.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"

namespace {

// What the legacy show and splash built-ins keep; nothing reads them.
struct ShowSettings {
    bool imageFullScreen = false;
    bool textFullScreen = false;
    uint32_t textBackground = 0;
    bool videoFullScreen = false;
    // Owned here: F_SplashSetCaption frees the old text when it stores a new one.
    char* splashCaption = nullptr;
    // Indexed by the template argument of F_SplashSetFlag; the table at the end of the file ties
    // each splash_set_ name to its index, from 0 for fullscreen to 8 for stop_mouse.
    bool splashFlags[10] = {};
    uint32_t splashColour = 0;
    double splashScale = 1.0;
    int32_t splashWidth = 0;
    int32_t splashHeight = 0;
} s_show;

void F_ShowMessage(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The count is tested before args[0] is touched; with too few arguments no dialog opens.
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    char* text = Dialog_PreparedText(&args[0]);
    ShowMessageDialog(Window_GetCaption(), text);
    MemFree(text);
    // Runs after the modal dialog has returned, so it also covers input that came in while the
    // dialog was open.
    IO_Clear();
}

void F_ShowQuestion(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    char* text = Dialog_PreparedText(&args[0]);
    // Yes is 1 and No or a closed box is 0. When nobody can answer, the own host says Yes, so a
    // script run headless takes the 1 branch.
    Result_SetReal(result, ShowQuestionDialog(Window_GetCaption(), text) ? 1.0 : 0.0);
    MemFree(text);
    IO_Clear();
}

// The modal input dialog: the entered text (a new text) or null.
char* AskText(int argCount, ScriptValue* args)
{
    // Null stands for too few arguments as well as for a cancelled dialog; the two callers turn it
    // into different results.
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return nullptr;
    // The default may be any value, since it is turned into its text form first, and its "#"
    // become line breaks. The prompt goes to the dialog as the argument's plain text.
    char* defaultText = Dialog_PreparedText(&args[1]);
    char* entered = nullptr;
    const bool ok = ShowInputDialog(Window_GetCaption(), GetArgText(args, 0), defaultText, &entered);
    MemFree(defaultText);
    IO_Clear();
    if (!ok) {
        MemFree(entered);
        return nullptr;
    }
    // OK without a text becomes an empty string, so that null keeps its single meaning for the
    // callers: nothing was entered.
    return entered != nullptr ? entered : VM_StrDup("");
}

void F_GetString(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    char* entered = AskText(argCount, args);
    // Cancelling gives the script "", the same as OK on an empty field. The text is handed over to
    // the result and so is not freed here.
    Result_TakeText(result, entered != nullptr ? entered : VM_StrDup(""));
}

// A cancelled dialog leaves the caller's result.
void F_GetInteger(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    char* entered = AskText(argCount, args);
    if (entered == nullptr)
        return;
    // The number is not rounded despite the built-in's name: "2.5" gives 2.5, and a text that does
    // not begin with a number gives 0.
    Result_SetReal(result, Dialog_ReadNumber(entered));
    MemFree(entered);
}

void F_ShowMessageAsync(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    char* text = Dialog_PreparedText(&args[0]);
    // The result is the request's id, not the answer; the script matches it with "id" in the later
    // event's map. The request has copied the text, so it can be freed on the next line even
    // though the dialog may still be waiting its turn.
    Result_SetReal(result, DialogQueue_Add(DIALOG_MESSAGE, Window_GetCaption(), text, nullptr));
    MemFree(text);
    IO_Clear();
}

void F_ShowQuestionAsync(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 1))
        return;
    char* text = Dialog_PreparedText(&args[0]);
    // Also returns only the id. Yes or No arrives later in the map, whose "status" is the answer's
    // value.
    Result_SetReal(result, DialogQueue_Add(DIALOG_QUESTION, Window_GetCaption(), text, nullptr));
    MemFree(text);
    IO_Clear();
}

void F_GetStringAsync(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    char* defaultText = Dialog_PreparedText(&args[1]);
    // Serves get_string_async and get_integer_async alike: the answer's map holds the entered text
    // under "result" and the number read from it under "value", so "42" arrives as both "42" and
    // 42.
    Result_SetReal(result, DialogQueue_Add(DIALOG_INPUT, Window_GetCaption(), GetArgText(args, 0), defaultText));
    MemFree(defaultText);
}

void F_GetLoginAsync(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    // The first argument is the initial user name and the second the initial password. Both are
    // passed without Dialog_PreparedText, so a "#" in them stays as it is instead of becoming a
    // line break.
    Result_SetReal(result, DialogQueue_Add(DIALOG_LOGIN, "Login", GetArgText(args, 0), GetArgText(args, 1)));
}

// The file dialogs: the chosen path, allowed through the path layer from
// now on; the empty string when cancelled.
template <bool save, int count>
void F_GetFilename(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!BuiltinApi_ArgsEnough(argCount, count))
        return;
    // count is a template argument, 2 for the plain names and 4 for the _ext names. The plain
    // forms never read args[2] or args[3] and pass null for folder and title.
    const char* folder = count == 4 ? GetArgText(args, 2) : nullptr;
    const char* title = count == 4 ? GetArgText(args, 3) : nullptr;
    char* path = save ? ShowSaveFileDialog(GetArgText(args, 0), GetArgText(args, 1), folder, title)
                      : ShowOpenFileDialog(GetArgText(args, 0), GetArgText(args, 1), folder, title);
    // Has to happen while the path is still ours: the next call gives the text to the result. A
    // path chosen for saving goes into the save list, one chosen for opening into the bundle list;
    // a cancelled dialog adds nothing.
    if (path != nullptr)
        FileWhitelist_Add(save ? &SaveWhitelist : &BundleWhitelist, path, false);
    Result_TakeText(result, path != nullptr ? path : VM_StrDup(""));
    IO_Clear();
}

void F_ShowError(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!BuiltinApi_ArgsEnough(argCount, 2))
        return;
    // The message gets the same "#" conversion as the dialogs' texts. The second argument is
    // passed on to ReportRuntimeError as a flag and is not used here.
    char* text = Dialog_PreparedText(&args[0]);
    ReportRuntimeError(text, GetArgBool(args, 1));
    MemFree(text);
}

// The legacy built-ins that only write their line.
// (The result is a whole number: a double template argument is newer than
// some compilers we build with.)
template <const char* message, int value, bool clear>
void F_NotHere(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // The message is passed as an argument of "%s", so its characters are never read as format
    // codes.
    DebugConsole->Output("%s", message);
    // A negative value means no result is set. show_message_ext (1, true) returns 1 and clears the
    // input, load_info (0, false) returns 0 and does not clear, and show_info (-1, true) sets no
    // result but clears.
    if (value >= 0)
        Result_SetReal(result, value);
    if (clear)
        IO_Clear();
}

template <const char* message>
void F_NotHereEmpty(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    DebugConsole->Output("%s", message);
    // The text counterpart of F_NotHere: scripts that expect a directory get a new empty string,
    // the same result a cancelled file dialog gives.
    Result_TakeText(result, VM_StrDup(""));
    IO_Clear();
}

// These are named arrays because a string literal can't be a template argument, while the address
// of an array with static storage can. Each message therefore makes its own instance of the
// handler, and a new row in the table needs its own array here.
constexpr char kShowMessageExt[] = "show_message_ext(str,but1,but2,but3) not impleneted\n";
constexpr char kShowMenu[] = "show_menu(str,default) not implemented.\n";
constexpr char kShowMenuPos[] = "show_menu_pos(X,Y,str,default) not implemented.\n";
constexpr char kGetColor[] = "get_color(def) is not implemented\n";
constexpr char kGetDirectory[] = "get_directory(dname) not implemented.\n";
constexpr char kGetDirectoryAlt[] = "get_directory_alt(capt,root) not implemented.\n";
constexpr char kLoadInfo[] = "load_info(str) not supported\n";
constexpr char kShowInfo[] = "show_info(str) not supported\n";
constexpr char kMessageBackground[] = "message_background(back) not impleneted\n";
constexpr char kMessageButton[] = "message_button(spr) not impleneted\n";
constexpr char kMessageAlpha[] = "message_alpha(alpha) not impleneted\n";
constexpr char kMessageTextFont[] = "message_text_font(name,size,color,style) not impleneted\n";
constexpr char kMessageButtonFont[] = "message_button_font(name,size,color,style) not impleneted\n";
constexpr char kMessageInputFont[] = "message_input_font(name,size,color,style) not impleneted\n";
constexpr char kMessageMouseColor[] = "message_mouse_color(col) not impleneted\n";
constexpr char kMessageInputColor[] = "message_input_color(col) not impleneted\n";
constexpr char kMessagePosition[] = "message_position(x,y) not impleneted\n";
constexpr char kMessageSize[] = "message_size(w,h)not impleneted\n";
constexpr char kMessageCaption[] = "message_caption(show,str) not impleneted\n";

void F_ShowImage(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // A short call skips the setting but still clears the input below.
    if (argCount >= 2)
        s_show.imageFullScreen = GetArgBool(args, 1);
    IO_Clear();
}

void F_ShowText(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Both settings are stored together or not at all, as the third argument is needed for the
    // second of them.
    if (argCount >= 3) {
        s_show.textFullScreen = GetArgBool(args, 1);
        s_show.textBackground = GetArgWord(args, 2);
    }
    IO_Clear();
}

// No video can be played here: the call reports failure, where a player
// that shows nothing would claim success.
void F_ShowVideo(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Reads only the second argument; the console line and the clearing follow whatever the count.
    if (argCount >= 2)
        s_show.videoFullScreen = GetArgBool(args, 1);
    DebugConsole->Output("show_video: video playback is not available\n");
    IO_Clear();
}

// Shared by splash_show_image and splash_show_text; neither reads its arguments.
void F_SplashShowNothing(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    IO_Clear();
}

void F_SplashShowVideo(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    DebugConsole->Output("splash_show_video: video playback is not available\n");
    IO_Clear();
}

void F_SplashSetCaption(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Returns before the old caption is freed, so a call without arguments keeps it.
    if (argCount < 1)
        return;
    MemFree(s_show.splashCaption);
    // Stores a copy, because the argument's text belongs to the caller and the caption is kept
    // after the call returns.
    s_show.splashCaption = VM_StrDup(GetArgText(args, 0));
}

template <int index>
void F_SplashSetFlag(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // index is fixed for each registered name: splash_set_top, for example, is the instance for 3
    // and writes only splashFlags[3]. Adding a flag means choosing an index that no other row uses
    // and that stays below the array's 10.
    if (argCount >= 1)
        s_show.splashFlags[index] = GetArgBool(args, 0);
}

void F_SplashSetColor(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        s_show.splashColour = GetArgWord(args, 0);
}

void F_SplashSetScale(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        s_show.splashScale = GetArgReal(args, 0);
}

void F_SplashSetSize(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // One argument alone changes neither field, so width and height always come from the same
    // call.
    if (argCount < 2)
        return;
    s_show.splashWidth = GetArgInt32(args, 0);
    s_show.splashHeight = GetArgInt32(args, 1);
}

}  // namespace

void InputQueryFunctions_Register()
{
    // Ties each script name to its handler. Several names may share one, as get_integer_async does
    // with get_string_async, while the template handlers get one instance for each set of
    // arguments. A wrong index or message in a row still compiles, so check these against the name
    // when editing.
    static const BuiltinRow kRows[] = {
        {"show_message", F_ShowMessage, 1, 0},
        {"show_question", F_ShowQuestion, 1, 0},
        {"get_string", F_GetString, 2, 0},
        {"get_integer", F_GetInteger, 2, 0},
        {"show_message_async", F_ShowMessageAsync, 1, 0},
        {"show_question_async", F_ShowQuestionAsync, 1, 0},
        {"get_string_async", F_GetStringAsync, 2, 0},
        {"get_integer_async", F_GetStringAsync, 2, 0},
        {"get_login_async", F_GetLoginAsync, 2, 0},
        {"get_open_filename", F_GetFilename<false, 2>, 2, 0},
        {"get_open_filename_ext", F_GetFilename<false, 4>, 4, 0},
        {"get_save_filename", F_GetFilename<true, 2>, 2, 0},
        {"get_save_filename_ext", F_GetFilename<true, 4>, 4, 0},
        {"show_error", F_ShowError, 2, 0},
        {"show_message_ext", F_NotHere<kShowMessageExt, 1, true>, 4, 0},
        {"show_menu", F_NotHere<kShowMenu, 0, true>, 2, 0},
        {"show_menu_pos", F_NotHere<kShowMenuPos, 0, true>, 4, 0},
        {"get_color", F_NotHere<kGetColor, 0, true>, 1, 0},
        {"get_directory", F_NotHereEmpty<kGetDirectory>, 1, 0},
        {"get_directory_alt", F_NotHereEmpty<kGetDirectoryAlt>, 2, 0},
        {"load_info", F_NotHere<kLoadInfo, 0, false>, 1, 0},
        {"show_info", F_NotHere<kShowInfo, -1, true>, 0, 0},
        {"message_background", F_NotHere<kMessageBackground, -1, false>, 1, 0},
        {"message_button", F_NotHere<kMessageButton, -1, false>, 1, 0},
        {"message_alpha", F_NotHere<kMessageAlpha, -1, false>, 1, 0},
        {"message_text_font", F_NotHere<kMessageTextFont, -1, false>, 4, 0},
        {"message_button_font", F_NotHere<kMessageButtonFont, -1, false>, 4, 0},
        {"message_input_font", F_NotHere<kMessageInputFont, -1, false>, 4, 0},
        {"message_mouse_color", F_NotHere<kMessageMouseColor, -1, false>, 1, 0},
        {"message_input_color", F_NotHere<kMessageInputColor, -1, false>, 1, 0},
        {"message_position", F_NotHere<kMessagePosition, -1, false>, 2, 0},
        {"message_size", F_NotHere<kMessageSize, -1, false>, 2, 0},
        {"message_caption", F_NotHere<kMessageCaption, -1, false>, 2, 0},
        {"show_image", F_ShowImage, 3, 1},
        {"show_text", F_ShowText, 4, 1},
        {"show_video", F_ShowVideo, 3, 1},
        {"splash_show_image", F_SplashShowNothing, 2, 1},
        {"splash_show_text", F_SplashShowNothing, 2, 1},
        {"splash_show_video", F_SplashShowVideo, 2, 1},
        {"splash_set_caption", F_SplashSetCaption, 1, 1},
        {"splash_set_fullscreen", F_SplashSetFlag<0>, 1, 1},
        {"splash_set_border", F_SplashSetFlag<1>, 1, 1},
        {"splash_set_adapt", F_SplashSetFlag<2>, 1, 1},
        {"splash_set_top", F_SplashSetFlag<3>, 1, 1},
        {"splash_set_color", F_SplashSetColor, 1, 1},
        {"splash_set_main", F_SplashSetFlag<4>, 1, 1},
        {"splash_set_cursor", F_SplashSetFlag<5>, 1, 1},
        {"splash_set_interrupt", F_SplashSetFlag<6>, 1, 1},
        {"splash_set_stop_key", F_SplashSetFlag<7>, 1, 1},
        {"splash_set_stop_mouse", F_SplashSetFlag<8>, 1, 1},
        {"splash_set_scale", F_SplashSetScale, 1, 1},
        {"splash_set_size", F_SplashSetSize, 2, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
