// INI texts: loading, the position-based parser and lookups (see IniFile.h).
#include "io/IniFile.h"

#include <cstdio>
#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/TextConvert.h"

namespace {

// The text length is an int; a larger file is not an INI file.
constexpr long kMaxTextLength = INT32_MAX - 1;

char* CopyRange(const char* start, int32_t length)
{
    auto* copy = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(length) + 1));
    if (copy == nullptr)
        FatalOutOfMemory(static_cast<size_t>(length) + 1);
    memcpy(copy, start, static_cast<size_t>(length));
    copy[length] = '\0';
    return copy;
}

void FreeText(IniFile* file)
{
    MemFree(file->text);
    file->text = nullptr;
    file->textLength = 0;
}

// Reads the named file whole into the object's text; false when it cannot.
bool LoadText(IniFile* file)
{
    if (file->fileName == nullptr)
        return false;
    FILE* stream = fopen(file->fileName, "rb");
    if (stream == nullptr)
        return false;
    bool loaded = false;
    long size = -1;
    if (fseek(stream, 0, SEEK_END) == 0)
        size = ftell(stream);
    if (size >= 0 && size <= kMaxTextLength && fseek(stream, 0, SEEK_SET) == 0) {
        auto* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(size) + 1));
        if (text == nullptr)
            FatalOutOfMemory(static_cast<size_t>(size) + 1);
        const size_t read = fread(text, 1, static_cast<size_t>(size), stream);
        text[read] = '\0';
        FreeText(file);
        file->text = text;
        file->textLength = static_cast<int32_t>(read);
        loaded = true;
    }
    fclose(stream);
    return loaded;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#' || c == ';';
}

bool AtEnd(const IniFile* file)
{
    return file->position >= file->textLength;
}

char Current(const IniFile* file)
{
    return AtEnd(file) ? '\0' : file->text[file->position];
}

bool AtBlank(const IniFile* file)
{
    return !AtEnd(file) && IsBlank(file->text[file->position]);
}

void Step(IniFile* file)
{
    if (!AtEnd(file))
        ++file->position;
}

// Skips blanks and comments, counting the line ends crossed.
void SkipBlanks(IniFile* file)
{
    if (!AtBlank(file))
        return;
    while (!AtEnd(file)) {
        const char c = Current(file);
        if (c == '#' || c == ';') {
            // To the end of the line: a carriage return, the end, or the
            // character before a line feed.
            while (!AtEnd(file) && Current(file) != '\r') {
                if (file->position + 1 < file->textLength && file->text[file->position + 1] == '\n')
                    break;
                Step(file);
            }
            ++file->lineCount;
            Step(file);
        }
        if (Current(file) == '\n')
            ++file->lineCount;
        Step(file);
        if (!AtBlank(file))
            break;
    }
}

// The next section header; null when there is none (no "[", or one never
// closed), the position then at the end.
IniSection* ParseSection(IniFile* file)
{
    SkipBlanks(file);
    while (!AtEnd(file) && Current(file) != '[')
        Step(file);
    if (AtEnd(file))
        return nullptr;
    Step(file);
    const int32_t start = file->position;
    while (!AtEnd(file) && Current(file) != ']')
        Step(file);
    if (AtEnd(file))
        return nullptr;
    auto* section = static_cast<IniSection*>(MEM_ALLOC_CLEAR(sizeof(IniSection)));
    if (section == nullptr)
        FatalOutOfMemory(sizeof(IniSection));
    section->name = CopyRange(file->text + start, file->position - start);
    Step(file);
    return section;
}

// The next key with its value; null when there is none here.
IniKey* ParseKey(IniFile* file)
{
    SkipBlanks(file);
    if (AtEnd(file) || Current(file) == '[')
        return nullptr;
    const int32_t keyStart = file->position;
    while (!AtEnd(file) && Current(file) != '=')
        Step(file);
    if (AtEnd(file))
        return nullptr;
    int32_t keyEnd = file->position;
    while (keyEnd > keyStart && IsBlank(file->text[keyEnd - 1]))
        --keyEnd;
    const int32_t lines = file->lineCount;
    Step(file);
    SkipBlanks(file);
    if (file->lineCount != lines)
        return nullptr;

    int32_t valueStart = file->position;
    int32_t valueEnd;
    const char first = Current(file);
    if (first == '"' || first == '\'') {
        Step(file);
        valueStart = file->position;
        while (!AtEnd(file) && Current(file) != first && Current(file) != '\r' && Current(file) != '\n')
            Step(file);
        valueEnd = file->position;
        if (Current(file) == first) {
            // The rest of the line after the closing quote is not read.
            while (!AtEnd(file) && Current(file) != '\r' && Current(file) != '\n')
                Step(file);
        }
    } else {
        while (!AtEnd(file)) {
            const char c = Current(file);
            if (c == '\r' || c == '\n' || c == '#' || c == ';')
                break;
            Step(file);
        }
        valueEnd = file->position;
        while (valueEnd > valueStart && (file->text[valueEnd - 1] == ' ' || file->text[valueEnd - 1] == '\t'))
            --valueEnd;
    }

    auto* key = static_cast<IniKey*>(MEM_ALLOC_CLEAR(sizeof(IniKey)));
    if (key == nullptr)
        FatalOutOfMemory(sizeof(IniKey));
    key->key = CopyRange(file->text + keyStart, keyEnd - keyStart);
    key->value = CopyRange(file->text + valueStart, valueEnd - valueStart);
    return key;
}

void FreeSections(IniFile* file)
{
    IniSection* section = file->sections;
    while (section != nullptr) {
        IniKey* key = section->keys;
        while (key != nullptr) {
            IniKey* next = key->next;
            MemFree(key->key);
            MemFree(key->value);
            MemFree(key);
            key = next;
        }
        IniSection* next = section->next;
        MemFree(section->name);
        MemFree(section);
        section = next;
    }
    file->sections = nullptr;
}

} // namespace

IniFile* IniFile_InitEmpty()
{
    auto* file = static_cast<IniFile*>(MEM_ALLOC_CLEAR(sizeof(IniFile)));
    if (file == nullptr)
        FatalOutOfMemory(sizeof(IniFile));
    return file;
}

IniFile* IniFile_Open(const char* fileName, bool load)
{
    IniFile* file = IniFile_InitEmpty();
    file->fileName = fileName != nullptr ? VM_StrDup(fileName) : nullptr;
    if (load)
        LoadText(file);
    IniFile_Parse(file);
    return file;
}

void IniFile_SetText(IniFile* file, const char* text)
{
    FreeText(file);
    if (text == nullptr)
        text = "";
    const size_t length = strlen(text);
    if (length > static_cast<size_t>(kMaxTextLength))
        return;
    file->text = CopyRange(text, static_cast<int32_t>(length));
    file->textLength = static_cast<int32_t>(length);
    IniFile_Parse(file);
}

bool IniFile_Parse(IniFile* file)
{
    if (file->text == nullptr && !LoadText(file))
        return false;
    FreeSections(file);
    file->position = 0;
    file->lineCount = 0;
    if (file->textLength >= 3 && memcmp(file->text, "\xEF\xBB\xBF", 3) == 0)
        file->position = 3;
    IniSection* current = ParseSection(file);
    file->sections = current;
    while (current != nullptr && !AtEnd(file)) {
        const int32_t before = file->position;
        if (IniKey* key = ParseKey(file)) {
            key->next = current->keys;
            current->keys = key;
        } else if (Current(file) == '[') {
            IniSection* section = ParseSection(file);
            if (section == nullptr)
                break;
            section->next = file->sections;
            file->sections = section;
            current = section;
        } else if (file->position == before) {
            break;
        }
    }
    FreeText(file);
    return true;
}

IniSection* IniFile_FindSection(const IniFile* file, const char* name)
{
    if (file == nullptr || name == nullptr)
        return nullptr;
    for (IniSection* section = file->sections; section != nullptr; section = section->next) {
        if (strcmp(section->name, name) == 0)
            return section;
    }
    return nullptr;
}

IniKey* IniFile_FindKey(const IniFile* file, const char* section, const char* key)
{
    IniSection* found = IniFile_FindSection(file, section);
    if (found == nullptr || key == nullptr)
        return nullptr;
    for (IniKey* entry = found->keys; entry != nullptr; entry = entry->next) {
        if (strcmp(entry->key, key) == 0)
            return entry;
    }
    return nullptr;
}

const char* IniFile_ReadString(const IniFile* file, const char* section, const char* key, const char* defaultValue)
{
    const IniKey* entry = IniFile_FindKey(file, section, key);
    return entry != nullptr ? entry->value : defaultValue;
}

int IniFile_ReadInt(const IniFile* file, const char* section, const char* key, int defaultValue)
{
    const IniKey* entry = IniFile_FindKey(file, section, key);
    if (entry == nullptr)
        return defaultValue;
    return ParseLeadingInt(entry->value);
}

void IniFile_Free(IniFile* file)
{
    if (file == nullptr)
        return;
    FreeSections(file);
    FreeText(file);
    MemFree(file->fileName);
    MemFree(file);
}
