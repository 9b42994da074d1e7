// The game data file: reading, the chunk walks, the side file, preparation
// and the end of a failed load.
#include "data/GameDataFile.h"

#include "data/DataServices.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "audio/Audio.h"
#include "audio/Sound.h"
#include "audio/SoundHardware.h"
#include "data/AudioChunks.h"
#include "data/SoundChunks.h"
#include "data/AudioGroupChunk.h"
#include "data/CodeChunks.h"
#include "data/Constants.h"
#include "data/BackgroundTable.h"
#include "data/GameDataBlock.h"
#include "data/EmbeddedImage.h"
#include "data/FontTable.h"
#include "data/Header.h"
#include "data/Language.h"
#include "data/Objects.h"
#include "data/Options.h"
#include "data/Path.h"
#include "data/ResourceNames.h"
#include "data/RoomTable.h"
#include "data/Scripts.h"
#include "data/ShaderChunk.h"
#include "data/SpriteTable.h"
#include "data/TextureGroup.h"
#include "data/TexturePages.h"
#include "data/TimeLine.h"
#include "console/Console.h"
#include "io/IniFile.h"
#include "io/LoadSave.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/Code.h"
#include "vm/CodeTable.h"
#include "vm/GC.h"
#include "vm/GameEnd.h"
#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"
#include "vm/Script.h"
#include "vm/ScriptString.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

GameDataFileState GameData;

namespace {

CompiledCodeFill s_fill = nullptr;

// The largest file the loader takes: every offset of it fits 31 bits.
constexpr uint64_t kMaxFileSize = 0x7FFFFFFF;

struct ChunkHead {
    char tag[5];
    uint32_t word;     // the tag as a little-endian word
    uint32_t payload;  // file offset
    uint32_t length;
};

// The tag's bytes as a text, anything unprintable as '?'.
void TagText(const uint8_t* bytes, char out[5])
{
    for (int i = 0; i < 4; ++i)
        out[i] = bytes[i] >= 32 && bytes[i] < 127 ? static_cast<char>(bytes[i]) : '?';
    out[4] = '\0';
}

uint32_t ReadWord(const uint8_t* bytes)
{
    uint32_t word;
    memcpy(&word, bytes, sizeof word);
    return word;
}

// Checks the container and lists its chunks. report: a bad container is the
// load's failure (the side file's is not). Returns the chunks (MemFree them)
// and their count, or false.
bool ListChunks(const uint8_t* block, uint32_t size, bool report, ChunkHead** chunks, int32_t* count)
{
    *chunks = nullptr;
    *count = 0;
    if (block == nullptr || size < 8 || memcmp(block, "FORM", 4) != 0) {
        if (report)
            GameData_Fail(nullptr, "not a game data file: it does not start with FORM");
        return false;
    }
    const uint32_t formLength = ReadWord(block + 4);
    if (formLength != size - 8) {
        if (report)
            GameData_Fail(nullptr, "FORM length %u does not match the file's %u bytes (expected %u)", formLength, size,
                          size - 8);
        return false;
    }
    int32_t capacity = 0;
    uint32_t offset = 8;
    while (offset < size) {
        char tag[5];
        if (size - offset < 8) {
            if (report)
                GameData_Fail(nullptr, "chunk head at 0x%x is cut off by the end of the file", offset);
            MemFree(*chunks);
            *chunks = nullptr;
            return false;
        }
        TagText(block + offset, tag);
        const uint32_t length = ReadWord(block + offset + 4);
        if (length > size - offset - 8) {
            if (report)
                GameData_Fail(tag, "length %u at 0x%x runs past the end of the file", length, offset);
            MemFree(*chunks);
            *chunks = nullptr;
            return false;
        }
        if (*count == capacity) {
            capacity = capacity > 0 ? capacity * 2 : 32;
            if (MEM_REALLOC_PTR(*chunks, sizeof(ChunkHead) * static_cast<size_t>(capacity)) == nullptr)
                FatalOutOfMemory(sizeof(ChunkHead) * static_cast<size_t>(capacity));
        }
        ChunkHead& head = (*chunks)[(*count)++];
        memcpy(head.tag, tag, sizeof tag);
        head.word = ReadWord(block + offset);
        head.payload = offset + 8;
        head.length = length;
        offset += 8 + length;
    }
    return true;
}

bool TagIs(const ChunkHead& head, const char* tag)
{
    return memcmp(&head.word, tag, 4) == 0;
}

// A file whole into a new block of its size plus a NUL; null when it cannot
// be read or is too large.
uint8_t* ReadWholeFile(const char* path, uint32_t* size)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    uint8_t* block = nullptr;
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        length = ftell(file);
    if (length >= 0 && static_cast<uint64_t>(length) <= kMaxFileSize && fseek(file, 0, SEEK_SET) == 0) {
        block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(length) + 1));
        if (block == nullptr)
            FatalOutOfMemory(static_cast<size_t>(length) + 1);
        if (fread(block, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
            MemFree(block);
            block = nullptr;
        } else {
            block[length] = 0;
            *size = static_cast<uint32_t>(length);
        }
    }
    fclose(file);
    return block;
}

// True when the path names an existing file that is neither a folder nor a
// device.
bool FileExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode);
}

bool IsFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// "options.ini" in the game file's folder becomes the options file in force
// and is read. A chained game keeps the file its first game loaded; any
// other pass starts without one, so a game never runs with the options of
// the game before it. A path without a separator has no options file.
void LoadOptionsFile(const char* gamePath)
{
    if (!ChainedGame)
        Options_FreeIni();
    const char* slash = strrchr(gamePath, '/');
    if (slash == nullptr)
        slash = strrchr(gamePath, '\\');
    if (slash != nullptr) {
        static const char kName[] = "/options.ini";
        const size_t folder = static_cast<size_t>(slash - gamePath);
        char* path = static_cast<char*>(MEM_ALLOC(folder + sizeof kName));
        if (path == nullptr)
            FatalOutOfMemory(folder + sizeof kName);
        memcpy(path, gamePath, folder);
        memcpy(path + folder, kName, sizeof kName);
        TraceConsole->Output("Checking if INIFile exists at %s\n", path);
        if (FileExists(path)) {
            TraceConsole->Output("INIFile %s Exists, loading....\n", path);
            if (OptionsIniFile == nullptr || !ChainedGame) {
                Options_FreeIni();
                // Read by its full path: the game's folder is not yet the
                // bundle of the path layer while the game file loads.
                OptionsIniFile = IniFile_InitEmpty();
                char* text = LoadSave_ReadFile(path, nullptr);
                IniFile_SetText(OptionsIniFile, text);
                MemFree(text);
            }
        }
        MemFree(path);
    }
    if (OptionsIniFile != nullptr)
        g_DataServices.loadVirtualButtons(OptionsIniFile);
    Options_ReadIni(OptionsIniFile);
}

void FreeDebugInfo()
{
    MemFree(GameData.debugBlock);
    GameData.debugBlock = nullptr;
    GameData.debugSize = 0;
    GameData.debugInfoTable = GameData.debugInfoCount = 0;
    GameData.sourceTable = GameData.sourceCount = 0;
    GameData.instanceTable = GameData.instanceTableCount = 0;
}

// The registry index of a built-in function by name (scripts and extension
// functions do not count: the compiled code calls these by index), or -1.
int32_t FindBuiltinIndex(const char* name)
{
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i) {
        if (BuiltinFunctions[i].name != nullptr && strcmp(BuiltinFunctions[i].name, name) == 0)
            return i;
    }
    return -1;
}

void ResetTables()
{
    Script_Reset();
    Sprite_Reset();
    Background_Reset();
    Font_Reset();
    Sound_Reset();
    // The engine's sounds (and their library buffers) point into the block.
    Audio_ResetSounds(0);
    // The data file's textures go after the assets drawn from them.
    TexturePages_Free();
    Path_Reset();
    TimeLine_Reset();
    Object_Reset();
    Room_Reset();
    CodeTable_FreeAll();
    Option_Reset();
    Language_Free();
}

// The variable tables of the compiled code, before the chunks.
void DefineCompiledVariables()
{
    CompiledCodeInterface* record = CompiledInterface;
    if (record->instanceCount > 0)
        GameData.instanceCount = record->instanceCount;
    if (record->globalCount > 0 && GlobalObject == nullptr)
        GameData.globalCount = record->globalCount;
    VarId_Init(GameData.globalCount, GameData.instanceCount, 0);
    if (record->variableNames == nullptr)
        return;
    for (int32_t i = 0; record->variableNames[i].name != nullptr; ++i) {
        CompiledVariableName& entry = record->variableNames[i];
        if (i < GameData.instanceCount)
            VarId_Define(entry.name, -1, i);
        if (i < GameData.globalCount)
            VarId_Define(entry.name, -5, i);
        if (entry.slot == -1)
            entry.slot = FindBuiltinVariable(entry.name);
    }
}

// The compiled code's names, after the chunks.
bool ResolveCompiledNames()
{
    CompiledCodeInterface* record = CompiledInterface;
    if (record->variableNames != nullptr) {
        for (int32_t i = 0; record->variableNames[i].name != nullptr; ++i)
            record->variableNames[i].slot = VarId_FindOrAddGlobal(record->variableNames[i].name);
    }
    if (record->builtinNames != nullptr) {
        for (int32_t i = 0; record->builtinNames[i].name != nullptr; ++i) {
            CompiledBuiltinName& entry = record->builtinNames[i];
            entry.index = FindBuiltinIndex(entry.name);
            if (entry.index < 0) {
                GameData_Fail(nullptr, "Error on load\nUnable to find function %s\n", entry.name);
                return false;
            }
        }
    }
    return true;
}

// True when the compiled routines were made for this file's code: one
// routine per code entry, in CODE order, each named for its entry (the
// entry's name, or "vtl_" and the entry's name).
bool CompiledCodeFitsFile()
{
    const CompiledCodeInterface* record = CompiledInterface;
    if (record->codeEntryCount != CodeChunks.entryCount)
        return false;
    static const char kPrefix[] = "vtl_";
    for (int32_t i = 0; i < CodeChunks.entryCount; ++i) {
        const char* entry = CodeChunks.entries[i].name;
        const char* routine = record->scriptTable[i].name;
        if (entry == nullptr || routine == nullptr)
            return false;
        if (strcmp(routine, entry) != 0 &&
            (strncmp(routine, kPrefix, sizeof kPrefix - 1) != 0 || strcmp(routine + sizeof kPrefix - 1, entry) != 0))
            return false;
    }
    return true;
}

// Another game's file runs its own bytecode: binding its entries by index to
// this game's routines would run the wrong code, and this game's name tables
// mean nothing to it.
void UnbindCompiledCodeFromOtherFile()
{
    if (!Code_HasCompiledCode() || CompiledCodeFitsFile())
        return;
    DebugConsole->Output("The data file's code is not the compiled game's: its bytecode runs in the interpreter\n");
    memset(CompiledInterface, 0, sizeof *CompiledInterface);
    HasCompiledGameCode = false;
}

bool DispatchMainChunk(const ChunkHead& head, bool* unknown)
{
    const uint32_t p = head.payload;
    const uint32_t n = head.length;
    if (TagIs(head, "GEN8") || TagIs(head, "GEN7") || TagIs(head, "GENL"))
        return GEN8_Load(p, n);
    if (TagIs(head, "OPTN"))
        return OPTN_Load(p, n) || !GameData_Failed();
    if (TagIs(head, "LANG"))
        return LANG_Load(p, n);
    if (TagIs(head, "PATH"))
        return PATH_Load(p, n);
    if (TagIs(head, "SPRT"))
        return SPRT_Load(p, n);
    if (TagIs(head, "BGND"))
        return BGND_Load(p, n);
    if (TagIs(head, "FONT"))
        return FONT_Load(p, n);
    if (TagIs(head, "TXTR"))
        return TXTR_Load(p, n);
    if (TagIs(head, "SCPT"))
        return SCPT_Load(p, n);
    if (TagIs(head, "TMLN"))
        return TMLN_Load(p, n);
    if (TagIs(head, "OBJT"))
        return OBJT_Load(p, n);
    if (TagIs(head, "ROOM"))
        return ROOM_Load(p, n);
    if (TagIs(head, "CODE"))
        return Code_PrepareBytecode(p, n);
    if (TagIs(head, "FUNC"))
        return FUNC_Load(p, n);
    if (TagIs(head, "TPAG"))
        return TPAG_Load(p, n);
    if (TagIs(head, "EMBI"))
        return EMBI_Load(p, n);
    if (TagIs(head, "TGIN"))
        return TGIN_Load(p, n);
    if (TagIs(head, "SHDR"))
        return SHDR_Load(p, n);
    if (TagIs(head, "GLOB"))
        return GLOB_Load(p, n);
    if (TagIs(head, "VTEN"))
        return VTEN_Load(p, n);
    if (TagIs(head, "EXTN"))
        return g_DataServices.readExtensions(p, n);
    if (TagIs(head, "STRG") || TagIs(head, "VARI") || TagIs(head, "DAFL") || TagIs(head, "HELP") ||
        TagIs(head, "RASP") || TagIs(head, "PSPS") || TagIs(head, "STAT"))
        return true;
    // The sounds: the audio engine's when the options choose it, else the
    // legacy layer's (which has no audio groups).
    if (TagIs(head, "SOND"))
        return RunnerOptions.UseNewAudio ? Audio_Load(p, n) : Sound_Init(p, n);
    if (TagIs(head, "AGRP"))
        return RunnerOptions.UseNewAudio ? AudioGroup_Load(p, n) : true;
    if (TagIs(head, "AUDO"))
        return RunnerOptions.UseNewAudio ? Audio_LoadEntries(p, n) : Wave_Init(p, n);
    DebugConsole->Output("unknown Chunk %s:%d\n", head.tag, static_cast<int32_t>(head.word));
    *unknown = true;
    return true;
}

}  // namespace

void CompiledCode_SetFill(CompiledCodeFill fill)
{
    s_fill = fill;
}

void GameData_ShowMessage(const char* text)
{
    ReleaseConsole->Output("%s\n", text);
    if (!Headless)
        g_DataServices.showMessage(text);
}

bool RunnerLoadGame(const char* gameFileName)
{
    GameData_ClearFailure();
    TraceConsole->Output("RunnerLoadGame: %s\n", gameFileName != nullptr ? gameFileName : "");

    MemFree(CompiledInterface);
    CompiledInterface = static_cast<CompiledCodeInterface*>(MEM_ALLOC_CLEAR(sizeof(CompiledCodeInterface)));
    if (CompiledInterface == nullptr)
        FatalOutOfMemory(sizeof(CompiledCodeInterface));
    if (s_fill != nullptr)
        s_fill(CompiledInterface);
    HasCompiledGameCode = Code_HasCompiledCode();

    if (gameFileName == nullptr || gameFileName[0] == '\0') {
        GameData_Fail(nullptr, "No game file given");
        return false;
    }
    MemFree(GameData.gameFilePath);
    GameData.gameFilePath = VM_StrDup(gameFileName);
    TraceConsole->Output("NBG Game launching. Game file: %s\n", GameData.gameFilePath);
    LoadOptionsFile(GameData.gameFilePath);

    // The debugger side file: the game file's name with ".nbdebug" in place
    // of its extension. Only the file name's own dot counts: a game in a
    // dotted folder whose name has no extension has no side file.
    FreeDebugInfo();
    const char* slash = strrchr(gameFileName, '/');
    const char* dot = strrchr(slash != nullptr ? slash + 1 : gameFileName, '.');
    if (dot != nullptr) {
        const size_t stem = static_cast<size_t>(dot - gameFileName);
        char* debugPath = static_cast<char*>(MEM_ALLOC(stem + sizeof ".nbdebug"));
        if (debugPath == nullptr)
            FatalOutOfMemory(stem + sizeof ".nbdebug");
        memcpy(debugPath, gameFileName, stem);
        memcpy(debugPath + stem, ".nbdebug", sizeof ".nbdebug");
        uint32_t debugSize = 0;
        uint8_t* debugBlock = ReadWholeFile(debugPath, &debugSize);
        if (debugBlock != nullptr)
            DebugInfo_Load(debugBlock, debugSize);
        MemFree(debugPath);
    }

    TraceConsole->Output("Reading File %s\n", GameData.gameFilePath);
    MemFree(GameData.block);
    GameData.block = nullptr;
    GameData.size = 0;
    DataFile = LoadedBlock();
    uint32_t size = 0;
    if (IsFolder(GameData.gameFilePath)) {
        GameData_Fail(nullptr, "Unable to open the game: %s is a folder, not a game data file", GameData.gameFilePath);
        return false;
    }
    uint8_t* block = ReadWholeFile(GameData.gameFilePath, &size);
    if (block == nullptr) {
        // The failure itself is reported once, by the step that ends the load.
        TraceConsole->Output("FAILED to load File %s\n", GameData.gameFilePath);
        GameData_Fail(nullptr, "Unable to find game!!: %s", GameData.gameFilePath);
        return false;
    }
    TraceConsole->Output("Loaded File %s(%d)\n", GameData.gameFilePath, static_cast<int32_t>(size));
    GameData.block = block;
    GameData.size = size;
    if (size >= 4 && memcmp(block, "FORM", 4) == 0)
        TraceConsole->Output("IFF wad found\n");
    if (GameData.firstGameFilePath == nullptr)
        GameData.firstGameFilePath = VM_StrDup(GameData.gameFilePath);
    return true;
}

bool ScanChunks(uint8_t* block, uint32_t size)
{
    GameData_ClearFailure();
    DataFile.base = block;
    DataFile.size = size;
    ChunkHead* chunks = nullptr;
    int32_t count = 0;
    if (!ListChunks(block, size, true, &chunks, &count))
        return false;
    CodeChunks_Free();
    GameData.newCodeLayout = false;
    bool ok = true;
    for (int32_t i = 0; ok && i < count; ++i) {
        const ChunkHead& head = chunks[i];
        if (head.length == 0)
            continue;
        if (TagIs(head, "GEN8") || TagIs(head, "GEN7") || TagIs(head, "GENL")) {
            TraceConsole->Output("Get Header Information\n");
            ok = Header_ScanChunk(head.payload, head.length);
        } else if (TagIs(head, "CODE")) {
            TraceConsole->Output("Code_Load()\n");
            ok = Code_Load(head.payload, head.length);
        } else if (TagIs(head, "STRG")) {
            TraceConsole->Output("ID_STRG\n");
            ok = STRG_Load(head.payload, head.length);
        } else if (TagIs(head, "VARI")) {
            // The chains are checked against the code entries, wherever the
            // CODE chunk lies.
            for (int32_t j = i + 1; ok && !CodeChunks.loaded && j < count; ++j) {
                if (TagIs(chunks[j], "CODE") && chunks[j].length != 0)
                    ok = Code_Load(chunks[j].payload, chunks[j].length);
            }
            TraceConsole->Output("VARI_Load()\n");
            ok = ok && VARI_Load(head.payload, head.length);
        }
    }
    // The options are read here too, once the header is known, so that the
    // window and the graphics start with the game's own settings; the main
    // pass reads them again from their defaults.
    Option_Reset();
    for (int32_t i = 0; ok && i < count; ++i) {
        if (TagIs(chunks[i], "OPTN") && chunks[i].length != 0)
            ok = OPTN_Load(chunks[i].payload, chunks[i].length) || !GameData_Failed();
    }
    MemFree(chunks);
    if (ok && !GameData_Failed())
        UnbindCompiledCodeFromOtherFile();
    return ok && !GameData_Failed();
}

bool LoadGameData()
{
    TraceConsole->Output("LoadGameData()\n");
    return ProcessChunks(GameData.block, GameData.size);
}

bool ProcessChunks(uint8_t* block, uint32_t size)
{
    if (block == nullptr)
        return false;
    TraceConsole->Output("initialise everything!\n");
    ResetTables();
    if (Code_HasCompiledCode())
        DefineCompiledVariables();
    Variables_FreeGlobal();
    Variables_CreateGlobal(GameData.globalCount > GameData.instanceCount ? GameData.globalCount
                                                                         : GameData.instanceCount);
    if (GC_Enabled() && GlobalObject != nullptr) {
        GC_AddToRememberedSet(GC_GENERATION_COUNT - 1, GlobalObject);
        // Made by the first game with collection on; a game started again in
        // this process finds it running.
        GC_StartThread();
    }

    ChunkHead* chunks = nullptr;
    int32_t count = 0;
    // The pre-pass checked the container; a block that fails now reads
    // nothing.
    if (!ListChunks(block, size, true, &chunks, &count))
        return false;
    bool ok = true;
    bool unknown = false;
    char firstUnknown[5] = "";
    for (int32_t i = 0; ok && i < count; ++i) {
        const ChunkHead& head = chunks[i];
        TraceConsole->Output("Process Chunk: %s   %d\n", head.tag, static_cast<int32_t>(head.length));
        if (head.length == 0)
            continue;
        bool thisUnknown = false;
        ok = DispatchMainChunk(head, &thisUnknown) && !GameData_Failed();
        if (thisUnknown && !unknown) {
            unknown = true;
            memcpy(firstUnknown, head.tag, sizeof firstUnknown);
        }
    }
    MemFree(chunks);
    if (!ok)
        return false;
    if (GC_Enabled())
        JS_CreateResourceObject(ResourceNames_Walk);
    if (CompiledInterface != nullptr && !ResolveCompiledNames())
        return false;
    if (unknown) {
        GameData_Fail(firstUnknown, "unknown chunk tag");
        return false;
    }
    return true;
}

bool PrepareGame()
{
    struct Step {
        const char* trace;
        bool (*run)();
        const char* failure;
    };
    static const Step kSteps[] = {
        {"Extension_Prepare() \n", [] { return g_DataServices.prepareExtensions(); },
         "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
        {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", Room_Prepare, nullptr},
    };
    for (const Step& step : kSteps) {
        TraceConsole->Output("%s", step.trace);
        if (!step.run()) {
            const char* message = step.failure != nullptr ? step.failure : "Failed to prepare the game.";
            GameData_Fail(nullptr, "%s", message);
            GameData_ShowMessage(message);
            GameData_SetFailureShown();
            return false;
        }
    }
    // The result of the sound start says nothing: a game runs without sound.
    TraceConsole->Output("Sound_Prepare() \n");
    Sound_InitSystem();
    Sound_Prepare();
    Audio_PrepareSounds();
    TraceConsole->Output("InitGraphics() \n");
    TraceConsole->Output("Finished PrepareGame() \n");
    return true;
}

bool DebugInfo_Load(uint8_t* block, uint32_t size)
{
    FreeDebugInfo();
    GameData.debugBlock = block;
    GameData.debugSize = size;
    ChunkHead* chunks = nullptr;
    int32_t count = 0;
    if (!ListChunks(block, size, false, &chunks, &count))
        return true;
    for (int32_t i = 0; i < count; ++i) {
        const ChunkHead& head = chunks[i];
        TraceConsole->Output("Process Chunk: %s   %d\n", head.tag, static_cast<int32_t>(head.length));
        if (head.length < 4)
            continue;
        const uint32_t entries = ReadWord(block + head.payload);
        // A table whose entries do not fit its chunk is left out.
        if (4ull + 4ull * entries > head.length)
            continue;
        if (TagIs(head, "DBGI")) {
            GameData.debugInfoTable = head.payload + 4;
            GameData.debugInfoCount = entries;
        } else if (TagIs(head, "SCPT")) {
            GameData.sourceTable = head.payload + 4;
            GameData.sourceCount = entries;
        } else if (TagIs(head, "INST")) {
            GameData.instanceTable = head.payload + 4;
            GameData.instanceTableCount = entries;
        }
    }
    MemFree(chunks);
    return true;
}

namespace {

// Item i of a side-file table of string references, or null when the table
// has no such item or the text does not lie whole inside the file.
const char* SideFileText(uint32_t table, uint32_t count, uint32_t i)
{
    const uint8_t* block = GameData.debugBlock;
    const uint32_t size = GameData.debugSize;
    if (block == nullptr || i >= count)
        return nullptr;
    // A string reference of the side file: its length lies before it.
    const uint32_t text = ReadWord(block + table + 4 * i);
    if (text < 4 || text >= size)
        return nullptr;
    const uint32_t length = ReadWord(block + text - 4);
    if (static_cast<uint64_t>(text) + length >= size || block[text + length] != 0)
        return nullptr;
    return reinterpret_cast<const char*>(block + text);
}

}  // namespace

const char* DebugInfo_InstanceName(int32_t n)
{
    return n < 0 ? nullptr
                 : SideFileText(GameData.instanceTable, GameData.instanceTableCount, static_cast<uint32_t>(n));
}

void DebugInfo_ForEntry(int32_t index, CodeEntryInfo* entry)
{
    entry->sourceText = nullptr;
    entry->lineTable = nullptr;
    entry->lineTableBytes = 0;
    const uint8_t* block = GameData.debugBlock;
    const uint32_t size = GameData.debugSize;
    if (block == nullptr || index < 0)
        return;
    const uint32_t i = static_cast<uint32_t>(index);
    entry->sourceText = SideFileText(GameData.sourceTable, GameData.sourceCount, i);
    if (i < GameData.debugInfoCount) {
        // {word count, pairs of words}.
        const uint32_t at = ReadWord(block + GameData.debugInfoTable + 4 * i);
        if (static_cast<uint64_t>(at) + 4 <= size) {
            const uint64_t bytes = 4ull * ReadWord(block + at);
            if (at + 4 + bytes <= size && bytes <= INT32_MAX) {
                entry->lineTable = reinterpret_cast<const LineTableEntry*>(block + at + 4);
                entry->lineTableBytes = static_cast<int32_t>(bytes);
            }
        }
    }
}

void FreeGameData()
{
    ResetTables();
    EmbeddedImage_FreeAll();
    TextureGroup_FreeAll();
    ShaderChunk_FreeAll();
    // Page entries lived in the block: their handles name nothing now.
    TextureHandle_ForgetAllPages();
    Option_FreeConstants();
    CodeChunks_Free();
    Header_Free();
    Room_FreeAll();
    MemFree(CompiledInterface);
    CompiledInterface = nullptr;
    HasCompiledGameCode = false;
    FreeDebugInfo();
    MemFree(GameData.block);
    MemFree(GameData.gameFilePath);
    GameData.block = nullptr;
    GameData.size = 0;
    GameData.gameFilePath = nullptr;
    GameData.newCodeLayout = false;
    DataFile = LoadedBlock();
}

void GameData_EndProcess()
{
    MemFree(GameData.firstGameFilePath);
    GameData.firstGameFilePath = nullptr;
}

bool GameData_Start(const char* gameFileName)
{
    if (RunnerLoadGame(gameFileName) && ScanChunks(GameData.block, GameData.size) && LoadGameData() && PrepareGame())
        return true;
    if (!GameData_Failed())
        GameData_Fail(nullptr, "Failed to load the game");
    DebugConsole->Output("Failed to load the game\n");
    GameData_EndAfterFailure();
    return false;
}

void GameData_ReportFailure()
{
    if (GameData_FailureShown())
        return;
    GameData_SetFailureShown();
    ShowErrorMessage(GameData_FailureText(), true);
}

void GameData_EndAfterFailure()
{
    ExitCode = 1;
    GameData_ReportFailure();
    if (ChainedGame) {
        EndGame(0, nullptr);
        return;
    }
    exit(1);
}
