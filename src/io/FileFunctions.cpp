// Text, binary and single-file built-ins (see FileFunctions.h).
#include "io/FileFunctions.h"

#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "io/LoadSave.h"
#include "io/LoadSaveFile.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"

namespace {

// Scripts get the indices 1 to 31, so at most 31 binary and 31 text files are open at once.
constexpr int kFileSlots = 32;
constexpr size_t kPathSize = 4096;

// Closed is 0, so the zero-initialised table starts with every entry closed.
enum TextStatus { TEXT_CLOSED = 0, TEXT_READING = 1, TEXT_WRITING = 2 };
// The values are the mode numbers scripts pass to file_bin_open.
enum BinaryMode { BIN_READ = 0, BIN_WRITE = 1, BIN_READ_WRITE = 2 };

// The path is the entry's own copy, needed because file_bin_rewrite opens the file again by it.
// Whether the slot is taken is told by open, not by the handle.
struct BinaryEntry {
    char* path;
    int mode;
    LoadSaveFile* handle;
    bool open;
};

// A slot is taken while its status is not TEXT_CLOSED; the status also decides which of the
// reading and writing built-ins accept it.
struct TextEntry {
    char* path;
    LoadSaveFile* handle;
    int status;
};

BinaryEntry s_binary[kFileSlots];
// Entry 0 is the older set's single file.
TextEntry s_text[kFileSlots];

void Error(const char* message)
{
    ReportRuntimeError(message, false);
}

// The index of an argument, or -1 outside 1 to 31.
int SlotArgument(const ScriptValue* args)
{
    const int32_t index = GetArgInt32(args, 0);
    // Index 0 is refused, which keeps the text built-ins away from the single file held in entry
    // 0.
    return index >= 1 && index < kFileSlots ? index : -1;
}

// Where a file a script opens lives: the save area when it is there, else
// the game's folder when it is there, else the save area (where it will be
// written). False when the name is refused.
bool OpenPath(const char* name, char* path)
{
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name))
        return LoadSave_BundlePath(path, kPathSize, name);
    return LoadSave_SavePath(path, kPathSize, name);
}

// The old path is freed before the new one is copied, so path must not point into the slot's own
// text. Null just clears the slot.
void ReplacePath(char*& slot, const char* path)
{
    MemFree(slot);
    slot = path != nullptr ? VM_StrDup(path) : nullptr;
}

// ---- Binary files

BinaryEntry* OpenBinary(const ScriptValue* args)
{
    const int slot = SlotArgument(args);
    if (slot < 0 || !s_binary[slot].open) {
        Error("File is not opened.");
        return nullptr;
    }
    return &s_binary[slot];
}

// The path stays, so a caller that is done with the slot frees it separately through ReplacePath.
void CloseBinary(BinaryEntry& entry)
{
    LoadSaveFile_Close(entry.handle);
    entry.handle = nullptr;
    entry.open = false;
}

void F_FileBinOpen(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The failure value goes in first, so each early return below reports -1 to the script.
    Result_SetReal(result, -1);
    if (argCount < 2)
        return;
    int slot = 1;
    while (slot < kFileSlots && s_binary[slot].open)
        ++slot;
    if (slot == kFileSlots) {
        Error("Cannot open another file (maximum exceeded).");
        return;
    }
    BinaryEntry& entry = s_binary[slot];
    LoadSaveFile_Close(entry.handle);
    entry.handle = nullptr;
    const char* name = GetArgString(args, 0);
    const int32_t mode = GetArgInt32(args, 1);
    char path[kPathSize];
    LoadSaveFile* handle = nullptr;
    if (name != nullptr && OpenPath(name, path)) {
        ReplacePath(entry.path, path);
        // Mode 0 reads, mode 1 starts the file empty, and any other number opens for both. The
        // same three-way choice is stored in the entry further down, so that the mode checks agree
        // with how the file was opened.
        handle = LoadSaveFile_Open(path, mode == BIN_READ ? "rb" : mode == BIN_WRITE ? "wb" : "rb+");
    }
    if (handle == nullptr) {
        DebugConsole->Output("Error opening binary file %s\n", name != nullptr ? name : "");
        return;
    }
    // The slot is marked open only once there is a handle. After a failed open it stays free for
    // the next call, which replaces the path left in it.
    entry.handle = handle;
    entry.mode = mode == BIN_READ || mode == BIN_WRITE ? mode : BIN_READ_WRITE;
    entry.open = true;
    Result_SetReal(result, slot);
}

void F_FileBinRewrite(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const int slot = argCount >= 1 ? SlotArgument(args) : -1;
    if (slot < 0 || !s_binary[slot].open) {
        Error("Trying to rewrite unopened file.");
        return;
    }
    BinaryEntry& entry = s_binary[slot];
    // The old handle is closed first because the same file is opened again under it.
    LoadSaveFile_Close(entry.handle);
    entry.handle = LoadSaveFile_Open(entry.path, "wb+");
    // Although the file is opened with "wb+", the entry counts as write-only from here on, so
    // file_bin_read_byte reports an error on it.
    entry.mode = BIN_WRITE;
}

void F_FileBinClose(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const int slot = argCount >= 1 ? SlotArgument(args) : -1;
    if (slot < 0 || !s_binary[slot].open) {
        Error("Trying to close unopened file.");
        return;
    }
    // The slot can be given out again after this, so an index a script has kept may later mean
    // another file.
    CloseBinary(s_binary[slot]);
    ReplacePath(s_binary[slot].path, nullptr);
}

void F_FileBinPosition(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    BinaryEntry* entry = argCount >= 1 ? OpenBinary(args) : nullptr;
    // Without an open file the error has been reported by OpenBinary and the result is left as it
    // came in.
    if (entry != nullptr)
        Result_SetReal(result, static_cast<double>(LoadSaveFile_Tell(entry->handle)));
}

void F_FileBinSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    BinaryEntry* entry = argCount >= 1 ? OpenBinary(args) : nullptr;
    if (entry != nullptr)
        Result_SetReal(result, static_cast<double>(LoadSaveFile_Size(entry->handle)));
}

void F_FileBinSeek(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    BinaryEntry* entry = argCount >= 2 ? OpenBinary(args) : nullptr;
    // Origin 0 counts the position from the start of the file.
    if (entry != nullptr)
        LoadSaveFile_Seek(entry->handle, GetArgInt64(args, 1), 0);
}

void F_FileBinReadByte(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    BinaryEntry* entry = argCount >= 1 ? OpenBinary(args) : nullptr;
    if (entry == nullptr)
        return;
    uint8_t byte = 0;
    // The handle and the mode are tested before the read, which runs only on a file that is there
    // and was not opened for writing alone. Zero is also a legal byte, so the reported error is
    // what tells a failure from it.
    if (entry->handle == nullptr || entry->mode == BIN_WRITE || LoadSaveFile_Read(&byte, 1, 1, entry->handle) != 1) {
        Error("Error reading byte.");
        Result_SetReal(result, 0);
        return;
    }
    Result_SetReal(result, byte);
}

void F_FileBinWriteByte(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    BinaryEntry* entry = argCount >= 2 ? OpenBinary(args) : nullptr;
    // Writing to a file opened for reading does nothing and reports nothing, unlike reading from
    // one opened for writing.
    if (entry == nullptr || entry->mode == BIN_READ || entry->handle == nullptr)
        return;
    // Only the low 8 bits are written: 300 becomes 44 and -1 becomes 255.
    const auto byte = static_cast<uint8_t>(GetArgInt64(args, 1) & 0xFF);
    LoadSaveFile_Write(&byte, 1, 1, entry->handle);
}

// ---- Text files

// The lowest free text slot from 1, its old path freed; -1 with the error
// when every slot is taken.
int FreeTextSlot()
{
    for (int slot = 1; slot < kFileSlots; ++slot) {
        if (s_text[slot].status == TEXT_CLOSED) {
            // The slot is not reserved by this: its status stays closed until the caller sets it,
            // so an open that fails in between gives the slot back without further work.
            ReplacePath(s_text[slot].path, nullptr);
            return slot;
        }
    }
    Error("Cannot open another file (maximum exceeded).");
    return -1;
}

// Finds the entry of the first argument and demands exactly the given status, so a file open for
// writing is an error to the reading built-ins and the other way round. Callers that get null
// return at once, the error being reported already.
TextEntry* TextWithStatus(int argCount, const ScriptValue* args, int status)
{
    const int slot = argCount >= 1 ? SlotArgument(args) : -1;
    if (slot >= 0 && s_text[slot].status == status)
        return &s_text[slot];
    Error(status == TEXT_READING ? "File is not opened for reading." : "File not opened for writing.");
    return nullptr;
}

// Harmless on an entry that is already closed, which File_CloseAll and CloseSingle rely on. The
// path is left to the caller.
void CloseText(TextEntry& entry)
{
    if (entry.status != TEXT_CLOSED)
        LoadSaveFile_Close(entry.handle);
    entry.handle = nullptr;
    entry.status = TEXT_CLOSED;
}

void F_FileTextOpenRead(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    const int slot = FreeTextSlot();
    if (slot < 0)
        return;
    const char* name = GetArgString(args, 0);
    char path[kPathSize];
    // The existence checks come first, so a missing file ends in the console line and -1 without
    // an open being tried.
    const bool found = name != nullptr && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name)) &&
                       LoadSave_ReadablePath(path, sizeof path, name);
    if (!found) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
        return;
    }
    ReplacePath(s_text[slot].path, path);
    s_text[slot].handle = LoadSaveFile_Open(path, "rt");
    if (s_text[slot].handle == nullptr) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    // Set last, once the handle is known to exist, since the status is what takes the slot.
    s_text[slot].status = TEXT_READING;
    Result_SetReal(result, slot);
}

// The write and append opens: the name resolves in the save area (a refused
// name opens nothing); append starts from the file's contents, taken from the
// game's folder when the save area has none.
void OpenTextForWriting(ScriptValue* result, int argCount, ScriptValue* args, const char* mode)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    const int slot = FreeTextSlot();
    if (slot < 0)
        return;
    const char* name = GetArgString(args, 0);
    char path[kPathSize];
    // Building the path also tests the name. The file layer is then given the name itself, and the
    // path is kept only in the entry.
    if (name == nullptr || !LoadSave_SavePath(path, sizeof path, name)) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
        return;
    }
    ReplacePath(s_text[slot].path, path);
    s_text[slot].handle = LoadSaveFile_Open(name, mode);
    s_text[slot].status = TEXT_WRITING;
    Result_SetReal(result, slot);
}

void F_FileTextOpenWrite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The file starts empty, where "a+" below continues after what is there.
    OpenTextForWriting(result, argCount, args, "w");
}

void F_FileTextOpenAppend(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    OpenTextForWriting(result, argCount, args, "a+");
}

void F_FileTextOpenFromString(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    const int slot = FreeTextSlot();
    if (slot < 0)
        return;
    // A value that is not a string opens nothing, and the slot found above stays free.
    if (args[0].Kind() != KIND_STRING) {
        DebugConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const char* text = GetArgString(args, 0);
    // From here the text is read through the same handle type as a file, so the reading built-ins
    // need no case of their own for it.
    s_text[slot].handle = LoadSaveFile_OpenMemory(text, text != nullptr ? strlen(text) : 0);
    // A label in place of a path; there is no file of this name behind the entry.
    ReplacePath(s_text[slot].path, "FileFromString");
    s_text[slot].status = TEXT_READING;
    Result_SetReal(result, slot);
}

void F_FileTextClose(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const int slot = argCount >= 1 ? SlotArgument(args) : -1;
    // Only an index outside 1 to 31 is an error. Closing a slot in that range that is not open
    // passes silently.
    if (slot < 0) {
        Error("Trying to close text file that has not been opened.");
        return;
    }
    if (s_text[slot].status != TEXT_CLOSED)
        ReplacePath(s_text[slot].path, nullptr);
    CloseText(s_text[slot]);
}

// A growing text the line readers collect into.
class LineText {
public:
    // The buffer dies with the object, at the end of the built-in that reads the line.
    ~LineText() { MemFree(m_text); }
    void Add(uint8_t c)
    {
        // The first byte allocates 1024, and the room doubles when one place is left: at length
        // 1023 it grows to 2048. Doubling keeps the copying small on long lines.
        if (m_length + 1 >= m_capacity) {
            m_capacity = m_capacity > 0 ? m_capacity * 2 : 1024;
            m_text = static_cast<char*>(MEM_REALLOC(m_text, m_capacity));
            if (m_text == nullptr)
                FatalOutOfMemory(m_capacity);
        }
        m_text[m_length++] = static_cast<char>(c);
    }
    size_t Length() const { return m_length; }
    void Drop() { --m_length; }
    void SetResult(ScriptValue* result)
    {
        // The terminator goes through Add like a text byte, so even an empty line has a buffer and
        // gives an empty text instead of a null pointer.
        Add(0);
        SetStringValue(result, m_text);
    }

private:
    char* m_text = nullptr;
    size_t m_length = 0;
    size_t m_capacity = 0;
};

// The bytes up to and including the next line feed, or to the end.
void ReadLineInto(LoadSaveFile* file, LineText& line)
{
    // The line feed is stored before the loop ends, so the caller's text includes it. At the end
    // of the file nothing is added and the text is empty.
    while (!LoadSaveFile_EOF(file)) {
        const int c = LoadSaveFile_GetChar(file);
        line.Add(static_cast<uint8_t>(c));
        if (c == '\n')
            break;
    }
}

void F_FileTextReadln(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TextEntry* entry = TextWithStatus(argCount, args, TEXT_READING);
    if (entry == nullptr)
        return;
    LineText line;
    ReadLineInto(entry->handle, line);
    line.SetResult(result);
}

void F_FileTextReadString(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TextEntry* entry = TextWithStatus(argCount, args, TEXT_READING);
    if (entry == nullptr)
        return;
    LineText line;
    // Stops in front of the line end and leaves it unread, so a script moves to the next line with
    // file_text_readln; repeated calls to this alone stay at the same line end.
    while (!LoadSaveFile_EOLN(entry->handle)) {
        const int c = LoadSaveFile_GetChar(entry->handle);
        // A character value of 255 is consumed but kept out of the text.
        if (c != 255)
            line.Add(static_cast<uint8_t>(c));
    }
    line.SetResult(result);
}

void F_FileTextReadReal(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TextEntry* entry = TextWithStatus(argCount, args, TEXT_READING);
    if (entry == nullptr)
        return;
    // The script gets 0 when the read stores no number.
    double number = 0;
    LoadSaveFile_ReadReal(entry->handle, &number);
    Result_SetReal(result, number);
}

void F_FileTextEof(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TextEntry* entry = TextWithStatus(argCount, args, TEXT_READING);
    // The end can be asked for only on a file open for reading; on one open for writing this
    // reports an error and sets no result.
    if (entry != nullptr)
        Result_SetReal(result, LoadSaveFile_EOF(entry->handle) ? 1 : 0);
}

void F_FileTextEoln(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TextEntry* entry = TextWithStatus(argCount, args, TEXT_READING);
    if (entry != nullptr)
        Result_SetReal(result, LoadSaveFile_EOLN(entry->handle) ? 1 : 0);
}

void F_FileTextWriteString(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TextEntry* entry = argCount >= 2 ? TextWithStatus(argCount, args, TEXT_WRITING) : nullptr;
    // No line end is added; file_text_writeln writes it separately.
    if (entry != nullptr)
        LoadSaveFile_WriteText(entry->handle, GetArgString(args, 1));
}

void F_FileTextWriteReal(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TextEntry* entry = argCount >= 2 ? TextWithStatus(argCount, args, TEXT_WRITING) : nullptr;
    if (entry == nullptr)
        return;
    char text[64];
    // Six significant digits, and a space that keeps the next number apart: 3.14159265 is written
    // as "3.14159 " and 1234567 as "1.23457e+06 ".
    snprintf(text, sizeof text, "%g ", GetArgReal(args, 1));
    LoadSaveFile_WriteText(entry->handle, text);
}

void F_FileTextWriteln(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TextEntry* entry = TextWithStatus(argCount, args, TEXT_WRITING);
    if (entry != nullptr)
        LoadSaveFile_WriteText(entry->handle, "\n");
}

// ---- The older single-file set (entry 0 of the text table)

constexpr int kSingleLineLimit = 1024;

void CloseSingle()
{
    // The entry is closed before its path is freed, and both steps do nothing harmful when no file
    // is open, so every open can begin with this.
    CloseText(s_text[0]);
    ReplacePath(s_text[0].path, nullptr);
}

void F_FileOpenRead(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The file open so far is closed before the new name is looked at, so a name that does not
    // exist leaves no file open. No error is raised here; the script meets it at its next read.
    CloseSingle();
    const char* name = GetArgString(args, 0);
    if (name == nullptr || !(LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name)))
        return;
    s_text[0].handle = LoadSaveFile_Open(name, "rt");
    if (s_text[0].handle != nullptr) {
        ReplacePath(s_text[0].path, name);
        s_text[0].status = TEXT_READING;
    }
}

void OpenSingleForWriting(int argCount, ScriptValue* args, const char* mode, const char* error)
{
    const char* name = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    char path[kPathSize];
    // Unlike in F_FileOpenRead, the name is tested before the old file is closed, so a refused
    // name leaves that file open. The path built here serves only as that test, and the entry
    // keeps the name.
    if (name == nullptr || !LoadSave_SavePath(path, sizeof path, name)) {
        Error(error);
        return;
    }
    CloseSingle();
    ReplacePath(s_text[0].path, name);
    s_text[0].handle = LoadSaveFile_Open(name, mode);
    s_text[0].status = TEXT_WRITING;
}

void F_FileOpenWrite(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    OpenSingleForWriting(argCount, args, "wt", "Error opening file for writing.");
}

void F_FileOpenAppend(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    OpenSingleForWriting(argCount, args, "a+t", "Error opening file for appending.");
}

void F_FileClose(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    CloseSingle();
}

// The single file's counterpart of TextWithStatus. It hands out the handle itself, and its callers
// do nothing on null.
LoadSaveFile* SingleWithStatus(int status)
{
    if (s_text[0].status == status)
        return s_text[0].handle;
    Error(status == TEXT_READING ? "File not opened for reading." : "File not opened for writing.");
    return nullptr;
}

void F_FileEof(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // Tested here, not through SingleWithStatus, because the message is worded differently.
    if (s_text[0].status != TEXT_READING) {
        Error("File is not opened for reading.");
        return;
    }
    Result_SetReal(result, LoadSaveFile_EOF(s_text[0].handle) ? 1 : 0);
}

// The single file reads as a text stream: a carriage return before a line
// feed is part of the line end, not of the text.
void F_FileReadln(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    LoadSaveFile* file = SingleWithStatus(TEXT_READING);
    if (file == nullptr)
        return;
    LineText line;
    // At most 1024 bytes are taken in one call, the line feed counted, and the rest of a longer
    // line comes with the next call.
    while (!LoadSaveFile_EOF(file) && line.Length() < kSingleLineLimit) {
        const int c = LoadSaveFile_GetChar(file);
        // The character just read has moved the position on, so data[position] is the one after
        // the carriage return; the end test must come first to keep that look inside the data.
        // "ab\r\n" gives "ab\n", while a carriage return on its own stays in the text.
        if (c == '\r' && !LoadSaveFile_EOF(file) && file->data[file->position] == '\n')
            continue;
        line.Add(static_cast<uint8_t>(c));
        if (c == '\n')
            break;
    }
    line.SetResult(result);
}

void F_FileReadString(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    LoadSaveFile* file = SingleWithStatus(TEXT_READING);
    if (file == nullptr)
        return;
    LineText line;
    // A line of exactly 1024 bytes fills the limit before its line end is read, so the next call
    // meets that line end first and gives an empty text.
    while (!LoadSaveFile_EOF(file) && line.Length() < kSingleLineLimit) {
        const int c = LoadSaveFile_GetChar(file);
        // The line end is consumed but not stored, unlike in F_FileTextReadString, which leaves it
        // unread. "ab\r\ncd" gives "ab" and then "cd". A carriage return on its own ends the line
        // too, which it does not in F_FileReadln.
        if (c == '\r' || c == '\n') {
            // Takes the line feed of a pair along; left behind, it would make the next call return
            // an empty text.
            if (c == '\r' && !LoadSaveFile_EOF(file) && file->data[file->position] == '\n')
                LoadSaveFile_GetChar(file);
            break;
        }
        line.Add(static_cast<uint8_t>(c));
    }
    line.SetResult(result);
}

void F_FileReadReal(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    LoadSaveFile* file = SingleWithStatus(TEXT_READING);
    if (file == nullptr)
        return;
    // Stays 0 for the script when the read stores no number.
    double number = 0;
    LoadSaveFile_ReadReal(file, &number);
    Result_SetReal(result, number);
}

void F_FileWriteln(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    LoadSaveFile* file = SingleWithStatus(TEXT_WRITING);
    if (file != nullptr)
        LoadSaveFile_WriteText(file, "\n");
}

void F_FileWriteString(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    LoadSaveFile* file = argCount >= 1 ? SingleWithStatus(TEXT_WRITING) : nullptr;
    // The text is fetched only when there is a file to write to, and a null text writes nothing.
    const char* text = file != nullptr ? GetArgString(args, 0) : nullptr;
    if (text != nullptr)
        LoadSaveFile_Write(text, 1, strlen(text), file);
}

void F_FileWriteReal(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    LoadSaveFile* file = argCount >= 1 ? SingleWithStatus(TEXT_WRITING) : nullptr;
    if (file == nullptr)
        return;
    char text[352];
    // Four decimals, padded on the left to ten characters: 3.14159 becomes "3.1416" after four
    // spaces. The buffer holds even the largest double, whose 309 digits, sign, point and decimals
    // make 315 characters.
    const int n = snprintf(text, sizeof text, "%10.4f", GetArgReal(args, 0));
    LoadSaveFile_Write(text, 1, static_cast<size_t>(n), file);
}

}  // namespace

void FileFunctions_Register()
{
    // Registering begins with both tables empty, so files left open by an earlier run are closed
    // and their slots are free again.
    File_CloseAll();
    // The number after each routine matches the arguments it reads, the file index included:
    // file_text_write_string takes the index and the text, while the single-file file_write_string
    // takes the text alone.
    static const BuiltinRow kRows[] = {
        {"file_bin_open", F_FileBinOpen, 2, 0},
        {"file_bin_rewrite", F_FileBinRewrite, 1, 0},
        {"file_bin_close", F_FileBinClose, 1, 0},
        {"file_bin_position", F_FileBinPosition, 1, 0},
        {"file_bin_size", F_FileBinSize, 1, 0},
        {"file_bin_seek", F_FileBinSeek, 2, 0},
        {"file_bin_read_byte", F_FileBinReadByte, 1, 0},
        {"file_bin_write_byte", F_FileBinWriteByte, 2, 0},
        {"file_text_open_from_string", F_FileTextOpenFromString, 1, 0},
        {"file_text_open_read", F_FileTextOpenRead, 1, 0},
        {"file_text_open_write", F_FileTextOpenWrite, 1, 0},
        {"file_text_open_append", F_FileTextOpenAppend, 1, 0},
        {"file_text_close", F_FileTextClose, 1, 0},
        {"file_text_read_string", F_FileTextReadString, 1, 0},
        {"file_text_read_real", F_FileTextReadReal, 1, 0},
        {"file_text_readln", F_FileTextReadln, 1, 0},
        {"file_text_eof", F_FileTextEof, 1, 0},
        {"file_text_eoln", F_FileTextEoln, 1, 0},
        {"file_text_write_string", F_FileTextWriteString, 2, 0},
        {"file_text_write_real", F_FileTextWriteReal, 2, 0},
        {"file_text_writeln", F_FileTextWriteln, 1, 0},
        {"file_open_read", F_FileOpenRead, 1, 0},
        {"file_open_write", F_FileOpenWrite, 1, 0},
        {"file_open_append", F_FileOpenAppend, 1, 0},
        {"file_close", F_FileClose, 0, 0},
        {"file_read_string", F_FileReadString, 0, 0},
        {"file_read_real", F_FileReadReal, 0, 0},
        {"file_readln", F_FileReadln, 0, 0},
        {"file_eof", F_FileEof, 0, 0},
        {"file_write_string", F_FileWriteString, 1, 0},
        {"file_write_real", F_FileWriteReal, 1, 0},
        {"file_writeln", F_FileWriteln, 0, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}

// Goes through every entry, entry 0 included, and leaves handles and paths null, so it can be
// called again at no harm. Indices that scripts still hold are not open afterwards.
void File_CloseAll()
{
    for (BinaryEntry& entry : s_binary) {
        CloseBinary(entry);
        ReplacePath(entry.path, nullptr);
    }
    for (TextEntry& entry : s_text) {
        CloseText(entry);
        ReplacePath(entry.path, nullptr);
    }
}
