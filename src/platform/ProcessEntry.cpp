// Process-wide runner state, paths, at-sign moves and the relaunch (see
// ProcessEntry.h).
#include "platform/ProcessEntry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>

#include "console/Console.h"
#include "host/HostPaths.h"
#include "instance/VariableConversions.h"
#include "platform/Thread.h"
#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/Variables.h"

// Owns the process's command line, the game and save paths and the handover from one game to the
// next. Process_Init stores the words, the path functions build their texts on demand and keep
// them, and Runner_Relaunch turns a pending request or an exit file into new command words and
// sets RestartRequested. The path texts are heap copies owned here: whoever replaces one frees the
// old one, and a null pointer means not known yet, which the getters answer with a default.
char* GameFilePath = nullptr;
char* ExitFilePath = nullptr;
bool RestartRequested = false;
bool FirstPass = true;
GameChangeRequestRecord GameChangeRequest;

namespace {

// Thread that called Process_Init; Process_IsMainThread compares against it, so the answer means
// nothing before that call.
std::thread::id s_mainThread;

// Own copies of the command-line words, null when there are none. SetWords and FreeWords keep the
// array and its count in step.
char** s_words = nullptr;
int s_wordCount = 0;

// Cached by GetGameDirectory from GameFilePath. Changing the path does not refresh it;
// ProcessEntry_ClearGamePaths drops both together.
char* s_gameDirectory = nullptr;
char* s_executablePath = nullptr;
// Either built by GetSavePrePend from the game's name or handed over by a game change; a non-empty
// one wins over the name.
char* s_savePrefix = nullptr;
char* s_parentSaveFolder = nullptr;
char* s_gameName = nullptr;
// Where the game file beside the program was looked for.
char* s_defaultGameFile = nullptr;

// Takes the pointer by reference so that it is null afterwards. The getters rely on that to tell a
// dropped text from a present one.
void FreeText(char*& text)
{
    MemFree(text);
    text = nullptr;
}

void FreeWords()
{
    for (int i = 0; i < s_wordCount; ++i)
        MemFree(s_words[i]);
    MemFree(s_words);
    s_words = nullptr;
    s_wordCount = 0;
}

// Replaces the word list with copies of the given words, a null word becoming an empty one. The
// old list is freed first, so the words passed in must not point into it. A count of zero or less,
// or a failed allocation, leaves an empty list.
void SetWords(int count, const char* const* words)
{
    FreeWords();
    if (count <= 0)
        return;
    s_words = static_cast<char**>(MEM_ALLOC(sizeof(char*) * static_cast<size_t>(count)));
    if (s_words == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        s_words[i] = VM_StrDup(words[i] != nullptr ? words[i] : "");
    // Set only once each slot is filled, so the count never covers an unset word.
    s_wordCount = count;
}

// A new text of a and b joined.
char* Join(const char* a, const char* b)
{
    const size_t lengthA = strlen(a);
    const size_t lengthB = strlen(b);
    auto* text = static_cast<char*>(MEM_ALLOC(lengthA + lengthB + 1));
    if (text == nullptr)
        return nullptr;
    memcpy(text, a, lengthA);
    // The extra byte carries b's terminator along.
    memcpy(text + lengthA, b, lengthB + 1);
    return text;
}

// The game's name as one folder name: no separators or control characters,
// never "." or "..", never empty and at most one folder name long (cut at a
// character's start), so every game has a folder of its own below the
// user's data folder.
char* SafeFolderName(const char* name)
{
    static const char kUnnamed[] = "Unnamed game";
    size_t length = strlen(name);
    if (length > NAME_MAX) {
        length = NAME_MAX;
        // name[length] is the first byte cut off. While it is a UTF-8 continuation byte the cut
        // lies inside a character and moves back. With NAME_MAX 255 and a two-byte character at
        // bytes 254 and 255, the length drops to 254 and the whole character goes.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    // Tested after the cut, since stepping back over nothing but continuation bytes can also end
    // at zero.
    if (length == 0)
        return VM_StrDup(kUnnamed);
    auto* safe = static_cast<char*>(MEM_ALLOC(length + 1));
    if (safe == nullptr)
        FatalOutOfMemory(length + 1);
    memcpy(safe, name, length);
    safe[length] = '\0';
    // Each bad byte is replaced one for one, so the length stays within the limit: "a/b" becomes
    // "a_b".
    for (char* p = safe; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c == '/' || c == '\\')
            *p = '_';
    }
    // Both names would lead to an existing folder instead of a new one; they become "_" and "__".
    if (strcmp(safe, ".") == 0 || strcmp(safe, "..") == 0) {
        for (char* p = safe; *p != '\0'; ++p)
            *p = '_';
    }
    return safe;
}

// True for a part of an at-sign name that is a plain folder or file name.
bool IsPlainPart(const char* part, size_t length)
{
    if (length == 0)
        return false;
    if (length == 1 && part[0] == '.')
        return false;
    return !(length == 2 && part[0] == '.' && part[1] == '.');
}

// Moves root/name to where its at-signs say, below root. The folders on the
// way are created; each is opened without following a link, so a link
// placed where a folder is expected cannot lead outside root.
bool MoveAtPathFile(int root, const char* name)
{
    // The link itself is examined, not its target, so a symbolic link fails the regular-file test
    // below. A leading dot keeps hidden files where they are.
    struct stat info;
    if (name[0] == '.' || fstatat(root, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // Folders, links and devices stay; so do read-only files.
    if (!S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0)
        return false;
    for (const char* part = name;;) {
        const char* end = strchr(part, '@');
        const size_t length = end != nullptr ? static_cast<size_t>(end - part) : strlen(part);
        if (!IsPlainPart(part, length))
            return false;
        if (end == nullptr)
            break;
        part = end + 1;
    }
    // The loop closes each folder as it steps down, so it starts from a duplicate; root itself
    // must stay open for the rename and for the caller's next names.
    int folder = dup(root);
    if (folder < 0)
        return false;
    char component[NAME_MAX + 1];
    const char* part = name;
    for (const char* end = strchr(part, '@'); end != nullptr; end = strchr(part, '@')) {
        const auto length = static_cast<size_t>(end - part);
        // Fits the buffer because the name is a single directory entry, at most NAME_MAX bytes,
        // and a part is shorter still.
        memcpy(component, part, length);
        component[length] = '\0';
        mkdirat(folder, component, 0777);  // an existing one is fine
        const int next = openat(folder, component, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The parent is closed before the result is tested, so the failing return has no
        // descriptor left to close.
        close(folder);
        if (next < 0)
            return false;
        folder = next;
        part = end + 1;
    }
    // A file that already exists at the destination is kept and the at-sign file stays in place.
    // Only an error saying that the flag or the call is unsupported leads to the link-based way.
    bool moved = renameat2(root, name, folder, part, RENAME_NOREPLACE) == 0;
    if (!moved && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a new link fails
        // just as well when the name exists.
        moved = linkat(root, name, folder, part, 0) == 0 && unlinkat(root, name, 0) == 0;
    }
    close(folder);
    return moved;
}

}  // namespace

// The game file alone marks a request as pending; the other fields of the record may be null.
bool ProcessEntry_GameChangeRequested()
{
    return GameChangeRequest.gameFile != nullptr;
}

// Must run on the main thread, whose id it records. The words are copied, so the caller's array
// need not outlive the call.
void Process_Init(int count, const char* const* words)
{
    // The process's own state as it starts: no pass run yet, no error that
    // aborted, no chained game.
    ExitCode = 0;
    FirstPass = true;
    RestartRequested = false;
    ErrorAborted = false;
    ChainedGame = false;
    s_mainThread = std::this_thread::get_id();
    TLS_SetValue(1);
    SetWords(count, words);
}

bool Process_IsMainThread()
{
    return std::this_thread::get_id() == s_mainThread;
}

int Process_CommandLineCount()
{
    return s_wordCount;
}

// The array belongs to this module and is valid until the words are next replaced or freed, as
// Runner_Relaunch and Process_Shutdown do. It is null when the count is 0.
const char* const* Process_CommandLineWords()
{
    return s_words;
}

void Process_Shutdown()
{
    FreeWords();
    FreeText(GameFilePath);
    FreeText(ExitFilePath);
    FreeText(s_gameDirectory);
    FreeText(s_executablePath);
    FreeText(s_savePrefix);
    FreeText(s_parentSaveFolder);
    FreeText(s_gameName);
    FreeText(s_defaultGameFile);
    FreeText(GameChangeRequest.gameFile);
    FreeText(GameChangeRequest.exitFile);
    FreeText(GameChangeRequest.savePrefix);
    FreeText(GameChangeRequest.parentSaveFolder);
}

void ProcessEntry_FindDefaultGameFile()
{
    const char* executable = GetExecutablePath();
    const char* slash = strrchr(executable, '/');
    if (slash == nullptr)
        return;
    // Counts the slash too, while sizeof kDefault counts the terminator. For "/opt/game/runner"
    // that is 10 + 9 bytes, holding "/opt/game/data.win".
    const auto folderLength = static_cast<size_t>(slash - executable + 1);
    static const char kDefault[] = "data.win";
    auto* path = static_cast<char*>(MEM_ALLOC(folderLength + sizeof kDefault));
    if (path == nullptr)
        return;
    memcpy(path, executable, folderLength);
    memcpy(path + folderLength, kDefault, sizeof kDefault);
    FreeText(s_defaultGameFile);
    // Kept before the file is tried, so ProcessEntry_DefaultGameFile can name the place searched
    // even when nothing was found there.
    s_defaultGameFile = VM_StrDup(path);
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        MemFree(path);
        return;
    }
    fclose(file);
    MemFree(GameFilePath);
    // Ownership of the buffer passes to GameFilePath, which is why only the failing branch frees
    // it.
    GameFilePath = path;
}

const char* ProcessEntry_DefaultGameFile()
{
    return s_defaultGameFile != nullptr ? s_defaultGameFile : "data.win";
}

// Leaves the path as it was when no absolute form can be had. A directory GetGameDirectory has
// already cached is not recomputed.
void ProcessEntry_MakeGameFileAbsolute()
{
    if (GameFilePath == nullptr)
        return;
    char* absolute = HostPath_Absolute(GameFilePath);
    if (absolute == nullptr)
        return;
    MemFree(GameFilePath);
    GameFilePath = absolute;
}

void ProcessEntry_ClearGamePaths()
{
    FreeText(GameFilePath);
    FreeText(s_gameDirectory);
}

const char* ProcessEntry_GameName()
{
    return s_gameName != nullptr ? s_gameName : "";
}

// A null name is stored as an empty text. That differs from no name at all: GetSavePrePend answers
// "" until a name is set, but gives an empty one the "Unnamed game" folder.
void ProcessEntry_SetGameName(const char* name)
{
    // An empty name is a name all the same: the game has been read.
    char* copy = VM_StrDup(name != nullptr ? name : "");
    MemFree(s_gameName);
    s_gameName = copy;
}

// Moves files only when a regular data.win lies beside the program, so a program installed in a
// shared folder does not rearrange that folder's at-sign files.
void Runner_MoveAtPathFiles()
{
    const char* executable = GetExecutablePath();
    const char* slash = strrchr(executable, '/');
    if (slash == nullptr)
        return;
    const auto length = static_cast<size_t>(slash - executable);
    // Two spare bytes rather than one: for a program directly in "/" the length is 0 and the
    // folder still has to hold "/" and its terminator.
    auto* folder = static_cast<char*>(MEM_ALLOC(length + 2));
    if (folder == nullptr)
        return;
    memcpy(folder, executable, length);
    folder[length] = '\0';
    if (length == 0)
        strcpy(folder, "/");
    char* game = Join(folder, "/data.win");
    struct stat info;
    if (game != nullptr && stat(game, &info) == 0 && S_ISREG(info.st_mode))
        ProcessEntry_MoveAtPathFilesIn(folder);
    MemFree(game);
    MemFree(folder);
}

// Returns how many files were moved; 0 also stands for a folder that cannot be opened or read.
int ProcessEntry_MoveAtPathFilesIn(const char* folder)
{
    const int root = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return 0;
    // closedir closes the descriptor the scan was given, so the scan gets a duplicate and root
    // stays usable for the moves afterwards.
    const int scanFd = dup(root);
    DIR* scan = scanFd >= 0 ? fdopendir(scanFd) : nullptr;
    if (scan == nullptr) {
        if (scanFd >= 0)
            close(scanFd);
        close(root);
        return 0;
    }
    // The names are gathered first: moving entries while the folder is read
    // may make the scan skip or repeat some.
    char** names = nullptr;
    int count = 0;
    int capacity = 0;
    while (const dirent* entry = readdir(scan)) {
        if (strchr(entry->d_name, '@') == nullptr)
            continue;
        // Grows from 16 by doubling. When growing fails the gathering stops, and the names counted
        // so far are still processed.
        if (count == capacity) {
            const int grown = capacity == 0 ? 16 : capacity * 2;
            if (MEM_REALLOC_PTR(names, sizeof(char*) * static_cast<size_t>(grown)) == nullptr)
                break;
            capacity = grown;
        }
        names[count++] = VM_StrDup(entry->d_name);
    }
    closedir(scan);
    int moved = 0;
    for (int i = 0; i < count; ++i) {
        if (MoveAtPathFile(root, names[i]))
            ++moved;
        MemFree(names[i]);
    }
    MemFree(names);
    close(root);
    return moved;
}

// Answers with the trailing slash: "/games/a/data.win" gives "/games/a/", and a bare file name
// gives "./". With no game file it answers "" without caching, so a later call can still succeed.
const char* GetGameDirectory()
{
    if (s_gameDirectory != nullptr)
        return s_gameDirectory;
    if (GameFilePath == nullptr)
        return "";
    const char* slash = strrchr(GameFilePath, '/');
    if (slash == nullptr) {
        s_gameDirectory = VM_StrDup("./");
        return s_gameDirectory;
    }
    const auto length = static_cast<size_t>(slash - GameFilePath + 1);
    s_gameDirectory = static_cast<char*>(MEM_ALLOC(length + 1));
    if (s_gameDirectory == nullptr)
        return "";
    memcpy(s_gameDirectory, GameFilePath, length);
    s_gameDirectory[length] = '\0';
    return s_gameDirectory;
}

// Asks the host until it gets a path, then keeps it; callers get "" rather than null on failure
// and test for a missing slash.
const char* GetExecutablePath()
{
    if (s_executablePath == nullptr)
        s_executablePath = HostPath_Executable();
    return s_executablePath != nullptr ? s_executablePath : "";
}

// Once a prefix is built, a later ProcessEntry_SetGameName does not change it; Runner_Relaunch has
// to drop it first. The early "" answers are not cached.
const char* GetSavePrePend()
{
    if (s_savePrefix != nullptr && s_savePrefix[0] != '\0')
        return s_savePrefix;
    if (s_gameName == nullptr)
        return "";
    char* folder = HostPath_UserDataFolder();
    if (folder == nullptr)
        return "";
    char* name = SafeFolderName(s_gameName);
    // The 3 covers the two slashes and the terminator.
    const size_t length = strlen(folder) + strlen(name) + 3;
    auto* prefix = static_cast<char*>(MEM_ALLOC(length));
    if (prefix != nullptr) {
        snprintf(prefix, length, "%s/%s/", folder, name);
        TraceConsole->Output("SavePrePend = %s\n", prefix);
        MemFree(s_savePrefix);
        s_savePrefix = prefix;
    }
    MemFree(name);
    MemFree(folder);
    return s_savePrefix != nullptr ? s_savePrefix : "";
}

// An empty exit file does not count, matching Runner_Relaunch, which discards it without starting
// anything.
bool ProcessEntry_RelaunchDue()
{
    return ProcessEntry_GameChangeRequested() || (ExitFilePath != nullptr && ExitFilePath[0] != '\0');
}

// Prepares the next run without starting it: it writes the new command line and sets
// RestartRequested. A pending game change goes before a return to the exit file, and with neither
// the words stay as they are.
void Runner_Relaunch()
{
    if (ProcessEntry_GameChangeRequested()) {
        // These pointers are borrowed from the request. SetWords copies them, so the request's
        // texts may be freed only after it has run.
        const char* words[4] = {"-game", GameChangeRequest.gameFile, "-exit", GameChangeRequest.exitFile};
        if (GameChangeRequest.exitFile != nullptr) {
            ReleaseConsole->Output("-game \"%s\" -exit \"%s\"\n", GameChangeRequest.gameFile,
                                   GameChangeRequest.exitFile);
            SetWords(4, words);
        } else {
            SetWords(2, words);
        }
        ChainedGame = true;
        RestartRequested = true;
        FreeText(s_savePrefix);
        // The text is moved, not copied; clearing the request's pointer keeps Process_Shutdown
        // from freeing it a second time. The parent folder below is handled the same way.
        s_savePrefix = GameChangeRequest.savePrefix;
        GameChangeRequest.savePrefix = nullptr;
        FreeText(s_parentSaveFolder);
        s_parentSaveFolder = GameChangeRequest.parentSaveFolder;
        GameChangeRequest.parentSaveFolder = nullptr;
        // Clearing the game file ends the request, so the next ProcessEntry_GameChangeRequested
        // answers false.
        FreeText(GameChangeRequest.gameFile);
        FreeText(GameChangeRequest.exitFile);
        return;
    }
    // "-exit" at the very end of the command line named nothing to return to.
    if (ExitFilePath != nullptr && ExitFilePath[0] == '\0')
        FreeText(ExitFilePath);
    if (ExitFilePath != nullptr) {
        const char* words[2] = {"-game", ExitFilePath};
        SetWords(2, words);
        ChainedGame = false;
        ErrorAborted = false;
        FreeText(GameChangeRequest.savePrefix);
        FreeText(GameChangeRequest.parentSaveFolder);
        RestartRequested = true;
        // Freed only now because the words above pointed at it. With it gone, the game returned to
        // does not trigger another relaunch by itself.
        FreeText(ExitFilePath);
        FreeText(s_savePrefix);
        // Back in the launching game, which has no parent of its own.
        FreeText(s_parentSaveFolder);
        // With neither name nor prefix left, GetSavePrePend answers "" until the next game's name
        // is set, so no saves go to the folder of the game just left.
        FreeText(s_gameName);
    }
}

const char* ProcessEntry_ParentSaveFolder()
{
    return s_parentSaveFolder != nullptr ? s_parentSaveFolder : "";
}

// ---- The folder variables

namespace {

// The folder for temporary files: $TMPDIR when set, else /tmp.
const char* TempDirectory()
{
    const char* folder = getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp/";
}

// Reading the variable may build the save prefix on the spot, through GetSavePrePend.
bool VarGet_GameSaveId(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnDirectory(out, GetSavePrePend());
    return true;
}
// The environment is looked up at each read, nothing is cached.
bool VarGet_TempDirectory(CInstance*, int32_t, ScriptValue* out)
{
    Var_ReturnDirectory(out, TempDirectory());
    return true;
}
// The program's folder: its path up to the last separator.
bool VarGet_ProgramDirectory(CInstance*, int32_t, ScriptValue* out)
{
    const char* path = GetExecutablePath();
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    const char* cut = slash > backslash ? slash : backslash;
    // The separator itself is left out, unlike in GetGameDirectory: "/opt/game/runner" gives
    // length 9 and "/opt/game". A path without a separator gives an empty text.
    const size_t length = cut != nullptr ? static_cast<size_t>(cut - path) : 0;
    char* directory = static_cast<char*>(MEM_ALLOC(length + 1));
    if (directory == nullptr)
        FatalOutOfMemory(length + 1);
    memcpy(directory, path, length);
    directory[length] = '\0';
    Var_ReturnDirectory(out, directory);
    MemFree(directory);
    return true;
}

}  // namespace

void ProcessEntry_RegisterSaveIdVariable()
{
    static const BuiltinVariableRow kRows[] = {
        {"game_save_id", VarGet_GameSaveId, nullptr},
    };
    BuiltinVariable_RegisterRows(kRows);
}

void ProcessEntry_RegisterFolderVariables()
{
    static const BuiltinVariableRow kRows[] = {
        {"temp_directory", VarGet_TempDirectory, nullptr},
        {"program_directory", VarGet_ProgramDirectory, nullptr},
    };
    BuiltinVariable_RegisterRows(kRows);
}
