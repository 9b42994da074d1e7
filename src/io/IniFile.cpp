// INI texts: loading, the position-based parser and lookups (see IniFile.h).
#include "io/IniFile.h"

#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/TextConvert.h"

namespace {

// The text length is an int; a larger file is not an INI file.
constexpr long kMaxTextLength = INT32_MAX - 1;

// The caller owns the copy. A zero length gives an empty string, not null, which IniFile_SetText
// relies on for empty texts.
char* CopyRange(const char* start, int32_t length)
{
    auto* copy = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(length) + 1));
    if (copy == nullptr)
        FatalOutOfMemory(static_cast<size_t>(length) + 1);
    memcpy(copy, start, static_cast<size_t>(length));
    copy[length] = '\0';
    return copy;
}

// Nulling the pointer matters: IniFile_Parse takes a null text as the sign to load the named file.
void FreeText(IniFile* file)
{
    MemFree(file->text);
    file->text = nullptr;
    file->textLength = 0;
}

// Reads the named file whole into the object's text, from the save area when
// it is there, else from the game's folder; false when it is in neither.
bool LoadText(IniFile* file)
{
    if (file->fileName == nullptr)
        return false;
    size_t size = 0;
    char* text = LoadSave_SaveFileExists(file->fileName) ? LoadSave_ReadSaveFile(file->fileName, &size)
                                                         : LoadSave_ReadBundleFile(file->fileName, &size);
    if (text == nullptr)
        return false;
    // The limit keeps every position, and the position + 1 that SkipBlanks looks at, within an
    // int32_t.
    if (size > static_cast<size_t>(kMaxTextLength)) {
        MemFree(text);
        return false;
    }
    // The old text goes only once the new one is at hand, so a failed load leaves the object as it
    // was.
    FreeText(file);
    file->text = text;
    file->textLength = static_cast<int32_t>(size);
    return true;
}

// The comment marks count as blanks, so SkipBlanks stops on them to skip the comment, and ParseKey
// trims them from the end of a key.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#' || c == ';';
}

bool AtEnd(const IniFile* file)
{
    return file->position >= file->textLength;
}

// Gives '\0' at the end, which equals no quote, bracket or line end, so callers can compare the
// result without testing for the end first.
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
    // The loop below steps before it tests, so without this check it would swallow the first
    // character of a key or value that has no blank before it.
    if (!AtBlank(file))
        return;
    while (!AtEnd(file)) {
        const char c = Current(file);
        if (c == '#' || c == ';') {
            // To the end of the line: a carriage return, the end, or the
            // character before a line feed.
            while (!AtEnd(file) && Current(file) != '\r') {
                // Stopping one character early lets the Step after this loop land on the line
                // feed, where the code below handles it as for any other line.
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
    // The scan ran out without a "["; IniFile_Parse then ends with the sections found so far.
    if (AtEnd(file))
        return nullptr;
    Step(file);
    const int32_t start = file->position;
    while (!AtEnd(file) && Current(file) != ']')
        Step(file);
    if (AtEnd(file))
        return nullptr;
    // The cleared memory gives a null key list and a null next link, so the caller can link the
    // section in straight away.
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
    // A "[" is left unread, because IniFile_Parse looks at it to decide that a new section starts.
    if (AtEnd(file) || Current(file) == '[')
        return nullptr;
    const int32_t keyStart = file->position;
    while (!AtEnd(file) && Current(file) != '=')
        Step(file);
    if (AtEnd(file))
        return nullptr;
    // Blanks before the "=" are not part of the key: "speed =5" gives the key "speed".
    int32_t keyEnd = file->position;
    while (keyEnd > keyStart && IsBlank(file->text[keyEnd - 1]))
        --keyEnd;
    const int32_t lines = file->lineCount;
    Step(file);
    SkipBlanks(file);
    // Only whether the count changed matters here. In "k=", line end, "j=1", skipping blanks after
    // the "=" reaches the "j" on the next line, so k has no value and is not stored, and parsing
    // goes on at j. An empty value is kept only when it is quoted, as in k="", the form the writer
    // uses.
    if (file->lineCount != lines)
        return nullptr;

    int32_t valueStart = file->position;
    int32_t valueEnd;
    const char first = Current(file);
    if (first == '"' || first == '\'') {
        Step(file);
        valueStart = file->position;
        // Blanks and comment marks inside quotes belong to the value. A quote left open ends at
        // the line end, and what was read up to there is still the value.
        while (!AtEnd(file) && Current(file) != first && Current(file) != '\r' && Current(file) != '\n')
            Step(file);
        valueEnd = file->position;
        if (Current(file) == first) {
            // The rest of the line after the closing quote is not read.
            while (!AtEnd(file) && Current(file) != '\r' && Current(file) != '\n')
                Step(file);
        }
    } else {
        // Without quotes a comment mark ends the value, and the spaces before it are trimmed
        // below: "k=5 ; note" gives "5" and "k=a;b" gives "a".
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

// The next link is read before each section is freed, and the list head is nulled so that
// IniFile_Parse can build a new list on it.
void FreeSections(IniFile* file)
{
    IniSection* section = file->sections;
    while (section != nullptr) {
        IniSection* next = section->next;
        IniFile_FreeSection(section);
        section = next;
    }
    file->sections = nullptr;
}

// The quote a value is written in: a double quote, or an apostrophe for a
// value that holds a double quote; 0 when the value cannot be written so
// that it reads back whole (it holds both quotes or a line break).
char QuoteFor(const char* value)
{
    if (strpbrk(value, "\r\n") != nullptr)
        return 0;
    // The value say "hi" is written between apostrophes; one that also holds an apostrophe gets 0,
    // since the reader would stop at whichever quote opened it.
    if (strchr(value, '"') == nullptr)
        return '"';
    return strchr(value, '\'') == nullptr ? '\'' : 0;
}

// A name the writer can put back so that it reads as itself: no line break,
// no "=", and no "[" or "]" (a key starting with "[" reads back as a section
// header, a "]" ends a section's name).
constexpr const char* kNameStops = "[]=\r\n";

bool NameWritable(const char* name, const char* stops)
{
    return strpbrk(name, stops) == nullptr;
}

// A key also reads back as itself only without a blank or comment mark at
// either end: the reader skips them before a key and trims them after it.
bool KeyWritable(const char* key)
{
    const size_t length = strlen(key);
    // The length test comes first because an empty key has no last character to look at. "a b"
    // passes; " a" and "a;" do not, as the reader would return both as "a".
    return NameWritable(key, kNameStops) && (length == 0 || (!IsBlank(key[0]) && !IsBlank(key[length - 1])));
}

}  // namespace

// The cleared memory means no name, no text, no sections and not dirty. While the name is null,
// IniFile_Serialise only returns the text and writes no file.
IniFile* IniFile_InitEmpty()
{
    auto* file = static_cast<IniFile*>(MEM_ALLOC_CLEAR(sizeof(IniFile)));
    if (file == nullptr)
        FatalOutOfMemory(sizeof(IniFile));
    return file;
}

// Returns an object even when the file is missing or cannot be loaded; it then simply has no
// sections. The caller frees it with IniFile_Free.
IniFile* IniFile_Open(const char* fileName, bool load)
{
    IniFile* file = IniFile_InitEmpty();
    file->fileName = fileName != nullptr ? VM_StrDup(fileName) : nullptr;
    if (load)
        LoadText(file);
    IniFile_Parse(file);
    return file;
}

// Replaces the sections by those of the given text and treats null as empty text. It does not set
// dirty, so it causes no write of the file by itself.
void IniFile_SetText(IniFile* file, const char* text)
{
    FreeText(file);
    if (text == nullptr)
        text = "";
    const size_t length = strlen(text);
    // A text over the limit is refused, and the sections already parsed stay.
    if (length > static_cast<size_t>(kMaxTextLength))
        return;
    file->text = CopyRange(text, static_cast<int32_t>(length));
    file->textLength = static_cast<int32_t>(length);
    IniFile_Parse(file);
}

bool IniFile_Parse(IniFile* file)
{
    // The text is freed after each parse, so a later call without new text reads the named file
    // again and replaces the sections, edits included. If that load fails, the existing sections
    // are kept.
    if (file->text == nullptr && !LoadText(file))
        return false;
    FreeSections(file);
    file->position = 0;
    file->lineCount = 0;
    // Skips a UTF-8 byte order mark, which would otherwise stand before the first header.
    if (file->textLength >= 3 && memcmp(file->text, "\xEF\xBB\xBF", 3) == 0)
        file->position = 3;
    // Whatever stands before the first "[" is passed over, so keys need a section above them to be
    // stored. A text with no section gives an empty list, and the call still returns true.
    IniSection* current = ParseSection(file);
    file->sections = current;
    while (current != nullptr && !AtEnd(file)) {
        const int32_t before = file->position;
        if (IniKey* key = ParseKey(file)) {
            // Keys and sections are put at the front, so lookups meet the latest first: with "a=1"
            // and then "a=2" in one section, a reads as 2.
            key->next = current->keys;
            current->keys = key;
        } else if (Current(file) == '[') {
            IniSection* section = ParseSection(file);
            if (section == nullptr)
                break;
            section->next = file->sections;
            file->sections = section;
            // ParseKey can return null after moving on, as for a key with no value, and the loop
            // then continues. Null with no movement would repeat for good, so it ends the loop.
            current = section;
        } else if (file->position == before) {
            break;
        }
    }
    FreeText(file);
    return true;
}

// Names are compared with case. When a name occurs twice, only the section nearest the front is
// found.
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

// Searches one section only: a key that exists just in another section of the same name is not
// found. A null file or name gives null through IniFile_FindSection.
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

// The text belongs to the entry, so the pointer holds only until that key is rewritten or deleted
// or the sections are parsed again or freed. A missing key gives back the caller's own default
// pointer.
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
    // The default covers a missing key only; a key that is present goes through ParseLeadingInt
    // whatever its text is.
    return ParseLeadingInt(entry->value);
}

// Does not unlink the key; the caller must have taken it out of its list or be discarding the
// whole list.
void IniFile_FreeKey(IniKey* key)
{
    MemFree(key->key);
    MemFree(key->value);
    MemFree(key);
}

void IniFile_FreeSection(IniSection* section)
{
    IniKey* key = section->keys;
    while (key != nullptr) {
        IniKey* next = key->next;
        IniFile_FreeKey(key);
        key = next;
    }
    MemFree(section->name);
    MemFree(section);
}

bool IniFile_WriteKey(IniFile* file, const char* section, const char* key, const char* value)
{
    file->dirty = true;
    // This section name is a command and is never stored. Since dirty was set just above, a flush
    // writes a named file even when nothing else changed; the returned text is not needed and is
    // freed here. Other keys under this name do nothing and still return true.
    if (section != nullptr && strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key != nullptr && value != nullptr && strcmp(key, "INI_FILE_FLUSH") == 0 && strcmp(value, "NOW") == 0)
            MemFree(IniFile_Serialise(file));
        return true;
    }
    if (section == nullptr || key == nullptr)
        return false;
    if (value == nullptr)
        value = "";
    // Checked before anything is allocated, so a refused write leaves no empty section or
    // half-made key behind.
    if (QuoteFor(value) == 0 || !NameWritable(section, kNameStops) || !KeyWritable(key)) {
        DebugConsole->Output("INI: cannot write key \"%s\" of section \"%s\": it would not read back as written\n", key,
                             section);
        return false;
    }
    // An existing key keeps its place in the list and only its value changes. A missing section or
    // key is created at the front.
    IniKey* entry = IniFile_FindKey(file, section, key);
    if (entry == nullptr) {
        IniSection* owner = IniFile_FindSection(file, section);
        if (owner == nullptr) {
            owner = static_cast<IniSection*>(MEM_ALLOC_CLEAR(sizeof(IniSection)));
            if (owner == nullptr)
                FatalOutOfMemory(sizeof(IniSection));
            owner->name = VM_StrDup(section);
            owner->next = file->sections;
            file->sections = owner;
        }
        entry = static_cast<IniKey*>(MEM_ALLOC_CLEAR(sizeof(IniKey)));
        if (entry == nullptr)
            FatalOutOfMemory(sizeof(IniKey));
        entry->key = VM_StrDup(key);
        entry->next = owner->keys;
        owner->keys = entry;
    }
    MemFree(entry->value);
    entry->value = VM_StrDup(value);
    return true;
}

bool IniFile_DeleteKey(IniFile* file, const char* section, const char* key)
{
    IniSection* owner = IniFile_FindSection(file, section);
    if (owner == nullptr || key == nullptr)
        return false;
    // Walking the links instead of the entries lets the first key be removed just like a later
    // one, with no special case for the list head. Only the first match goes.
    for (IniKey** link = &owner->keys; *link != nullptr; link = &(*link)->next) {
        if (strcmp((*link)->key, key) == 0) {
            IniKey* found = *link;
            *link = found->next;
            IniFile_FreeKey(found);
            file->dirty = true;
            return true;
        }
    }
    return false;
}

bool IniFile_DeleteSection(IniFile* file, const char* section)
{
    if (file == nullptr || section == nullptr)
        return false;
    for (IniSection** link = &file->sections; *link != nullptr; link = &(*link)->next) {
        if (strcmp((*link)->name, section) == 0) {
            IniSection* found = *link;
            *link = found->next;
            IniFile_FreeSection(found);
            file->dirty = true;
            return true;
        }
    }
    return false;
}

// Must agree byte for byte with what IniFile_Serialise puts, as its buffer is sized from this. A
// section adds 4 for the brackets and line end, a key 5 for "=", two quotes and line end: section
// s with a="1" takes 5 + 7 = 12 bytes.
size_t IniFile_GetTextSize(const IniFile* file)
{
    size_t size = 0;
    for (const IniSection* section = file->sections; section != nullptr; section = section->next) {
        size += strlen(section->name) + 4;
        for (const IniKey* key = section->keys; key != nullptr; key = key->next)
            size += strlen(key->key) + strlen(key->value) + 5;
    }
    return size;
}

// Returns the whole text, which the caller must free with MemFree, and as a side effect writes it
// to the save area when there are changes and a name.
char* IniFile_Serialise(IniFile* file)
{
    const size_t size = IniFile_GetTextSize(file);
    auto* text = static_cast<char*>(MEM_ALLOC(size + 1));
    if (text == nullptr)
        FatalOutOfMemory(size + 1);
    char* at = text;
    auto put = [&at](const char* part) {
        const size_t n = strlen(part);
        memcpy(at, part, n);
        at += n;
    };
    for (const IniSection* section = file->sections; section != nullptr; section = section->next) {
        put("[");
        put(section->name);
        put("]\r\n");
        for (const IniKey* key = section->keys; key != nullptr; key = key->next) {
            // Every stored value has a quote that reads it back whole
            // (IniFile_WriteKey refuses the others).
            const char quote[2] = {QuoteFor(key->value) != 0 ? QuoteFor(key->value) : '"', '\0'};
            put(key->key);
            put("=");
            put(quote);
            put(key->value);
            put(quote);
            put("\r\n");
        }
    }
    *at = '\0';
    // Without a name dirty stays set, as nothing was written.
    if (file->dirty && file->fileName != nullptr) {
        LoadSave_WriteSaveFile(file->fileName, text, static_cast<size_t>(at - text));
        file->dirty = false;
    }
    return text;
}

// Pending changes are not written here; call IniFile_Serialise first to keep them.
void IniFile_Free(IniFile* file)
{
    if (file == nullptr)
        return;
    FreeSections(file);
    FreeText(file);
    MemFree(file->fileName);
    MemFree(file);
}
