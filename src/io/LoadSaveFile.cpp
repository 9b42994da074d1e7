// In-memory file handles (see LoadSaveFile.h).
#include "io/LoadSaveFile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// The largest file a handle holds: its size is handed to scripts as a
// 32-bit number.
constexpr int64_t kMaxSize = INT32_MAX;

// Zeroed memory is the valid empty handle: no data, size and position 0, and a null path, which
// makes it one that is not written back.
LoadSaveFile* NewHandle()
{
    auto* file = static_cast<LoadSaveFile*>(MEM_ALLOC_CLEAR(sizeof(LoadSaveFile)));
    if (file == nullptr)
        FatalOutOfMemory(sizeof(LoadSaveFile));
    return file;
}

// Room for end bytes, doubling so that byte-at-a-time writers stay linear;
// false when the file would grow past kMaxSize.
bool Reserve(LoadSaveFile* file, int64_t end)
{
    if (end > kMaxSize)
        return false;
    if (end <= file->capacity)
        return true;
    // A fresh handle asked for 10 bytes gets 256; one asked for 1000 gets 1000, and a byte more
    // then makes it 2000. Only the capacity changes here; the size stays the caller's to move.
    int64_t capacity = file->capacity > 0 ? file->capacity * 2 : 256;
    if (capacity < end)
        capacity = end;
    // end has passed the limit check above, so the clipped capacity still covers it.
    if (capacity > kMaxSize)
        capacity = kMaxSize;
    auto* grown = static_cast<uint8_t*>(MEM_REALLOC(file->data, static_cast<size_t>(capacity)));
    if (grown == nullptr)
        FatalOutOfMemory(static_cast<size_t>(capacity));
    file->data = grown;
    file->capacity = capacity;
    return true;
}

// The file by name: the save area first, then the game's folder.
char* ReadWhole(const char* name, size_t* size)
{
    char* bytes = LoadSave_ReadSaveFile(name, size);
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(name, size);
    return bytes;
}

}  // namespace

LoadSaveFile* LoadSaveFile_Open(const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr)
        return nullptr;
    bool reads = false, writes = false, appends = false, text = false;
    // Letters count in any order and others, such as 'b', are passed over. Only 'r' and 'a' load
    // the old bytes, so "w+" starts empty.
    for (const char* m = mode; *m != '\0'; ++m) {
        switch (*m) {
        case 'r':
            reads = true;
            break;
        case 'w':
            writes = true;
            break;
        case 'a':
            appends = reads = writes = true;
            break;
        case '+':
            writes = true;
            break;
        case 't':
            text = true;
            break;
        default:
            break;
        }
    }
    LoadSaveFile* file = nullptr;
    if (reads) {
        size_t size = 0;
        char* bytes = ReadWhole(name, &size);
        if (bytes != nullptr && static_cast<int64_t>(size) <= kMaxSize) {
            file = NewHandle();
            // The block carries a zero byte after the data; it becomes the
            // handle's own memory.
            file->data = reinterpret_cast<uint8_t*>(bytes);
            file->size = static_cast<int64_t>(size);
            file->capacity = static_cast<int64_t>(size) + 1;
            bytes = nullptr;
            // The mark stays in data and only the position passes it, so a writable handle writes
            // it back. Append moves the position to the end below.
            if (text && size > 2 && memcmp(file->data, "\xEF\xBB\xBF", 3) == 0)
                file->position = 3;
        }
        // bytes is null once the handle owns the block, so only a block too large for a handle is
        // freed here.
        MemFree(bytes);
    }
    // A writing mode gets a handle even when nothing was read: "r+" on a missing file starts
    // empty. The name is stored as given and resolved at the close.
    if (writes) {
        if (file == nullptr)
            file = NewHandle();
        else if (appends)
            file->position = file->size;
        file->path = VM_StrDup(name);
    }
    if (file != nullptr)
        file->textMode = text;
    return file;
}

LoadSaveFile* LoadSaveFile_OpenMemory(const void* bytes, size_t count)
{
    LoadSaveFile* file = NewHandle();
    if (count > 0 && Reserve(file, static_cast<int64_t>(count))) {
        memcpy(file->data, bytes, count);
        file->size = static_cast<int64_t>(count);
    }
    return file;
}

bool LoadSaveFile_Close(LoadSaveFile* file)
{
    if (file == nullptr)
        return true;
    bool written = true;
    // A handle with a path is written whether or not it changed: "w" closed at once makes an empty
    // file, and "r+" on a bundle file copies it to the save area.
    if (file->path != nullptr) {
        static const uint8_t kNothing = 0;
        // data is null while nothing was ever stored, so an empty file passes a real address with
        // size 0. The frees come after this and run even when the write fails.
        written = LoadSave_WriteSaveFile(file->path, file->data != nullptr ? file->data : &kNothing,
                                         static_cast<size_t>(file->size));
    }
    MemFree(file->path);
    MemFree(file->data);
    MemFree(file);
    return written;
}

size_t LoadSaveFile_Read(void* destination, size_t size, size_t count, LoadSaveFile* file)
{
    if (destination == nullptr || size == 0 || count == 0 || file->position >= file->size)
        return 0;
    const size_t left = static_cast<size_t>(file->size - file->position);
    // With 10 bytes left, size 4 and count 5, two items move and the last 2 bytes stay unread.
    size_t items = left / size;
    if (items > count)
        items = count;
    memcpy(destination, file->data + file->position, items * size);
    file->position += static_cast<int64_t>(items * size);
    return items;
}

size_t LoadSaveFile_Write(const void* source, size_t size, size_t count, LoadSaveFile* file)
{
    // Dividing keeps size * count from wrapping round; a size above kMaxSize divides to 0 and so
    // refuses every count.
    if (source == nullptr || size == 0 || count == 0 || count > static_cast<size_t>(kMaxSize) / size)
        return 0;
    const int64_t n = static_cast<int64_t>(size * count);
    const int64_t end = file->position + n;
    if (!Reserve(file, end))
        return 0;
    // With size 4 and position 10, bytes 4 to 9 become zero. Reserve has to come first, as it
    // makes that room and may move data.
    if (file->position > file->size)
        memset(file->data + file->size, 0, static_cast<size_t>(file->position - file->size));
    memcpy(file->data + file->position, source, static_cast<size_t>(n));
    file->position = end;
    if (end > file->size)
        file->size = end;
    return count;
}

int LoadSaveFile_GetChar(LoadSaveFile* file)
{
    const int64_t at = file->position++;
    // A stored byte of 255 looks the same as the end mark; asking LoadSaveFile_EOF before the call
    // tells them apart.
    return at < file->size ? file->data[at] : 255;
}

size_t LoadSaveFile_WriteText(LoadSaveFile* file, const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    const size_t length = strlen(text);
    size_t lone = 0;
    // "a\nb\r\n" has one lone line feed, so its 5 bytes become 6 and 6 is returned. A carriage
    // return that ended an earlier call's text is not seen.
    for (size_t i = 0; i < length; ++i)
        lone += text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
    if (lone == 0)
        return LoadSaveFile_Write(text, 1, length, file);
    auto* copy = static_cast<char*>(MEM_ALLOC(length + lone));
    if (copy == nullptr)
        FatalOutOfMemory(length + lone);
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            copy[n++] = '\r';
        copy[n++] = text[i];
    }
    const size_t written = LoadSaveFile_Write(copy, 1, n, file);
    MemFree(copy);
    return written;
}

size_t LoadSaveFile_ReadReal(LoadSaveFile* file, double* number)
{
    *number = 0;
    const int64_t start = file->position;
    // Blanks count as consumed even when no number follows: "  abc" returns 2 and leaves the
    // position on the 'a'.
    while (file->position < file->size && isspace(file->data[file->position]))
        ++file->position;
    if (file->position >= file->size)
        return static_cast<size_t>(file->position - start);
    // strtod needs a terminated text: a bounded copy of what is left keeps
    // it inside the file (no number is longer than this).
    char text[512];
    const int64_t left = file->size - file->position;
    const size_t n = static_cast<size_t>(left < static_cast<int64_t>(sizeof text) - 1 ? left : sizeof text - 1);
    memcpy(text, file->data + file->position, n);
    text[n] = '\0';
    char* end = nullptr;
    const double value = strtod(text, &end);
    if (end != text) {
        *number = value;
        file->position += end - text;
    }
    return static_cast<size_t>(file->position - start);
}

int64_t LoadSaveFile_Seek(LoadSaveFile* file, int64_t offset, int origin)
{
    int64_t position = file->position;
    switch (origin) {
    case 0:
        position = offset;
        break;
    case 1:
        position += offset;
        break;
    case 2:
        // With size 100, offset 10 gives 90; a negative offset lands past the end.
        position = file->size - offset;
        break;
    default:
        return file->position;
    }
    file->position = position > 0 ? position : 0;
    return file->position;
}

int64_t LoadSaveFile_Tell(const LoadSaveFile* file)
{
    return file->position;
}

int64_t LoadSaveFile_Size(const LoadSaveFile* file)
{
    return file->size;
}

bool LoadSaveFile_EOF(const LoadSaveFile* file)
{
    return file->position >= file->size;
}

bool LoadSaveFile_EOLN(const LoadSaveFile* file)
{
    // This test has to come first: it keeps the index below inside the data, which may be null for
    // an empty file.
    if (LoadSaveFile_EOF(file))
        return true;
    const uint8_t c = file->data[file->position];
    return c == '\r' || c == '\n';
}
