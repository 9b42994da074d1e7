// An INI text held as sections of key/value texts, read from a file (the save
// area first, then the game's folder) or from a string, changed, and written
// back to the save area: the engine's own configuration ("options.ini" beside
// the game file) and the ini_* built-ins use it.
//
// The parser is position-based, not line-based: a section starts at the next
// "[" and ends at the next "]", a key runs to the next "=". Malformed text is
// consumed rather than rejected. Blanks for the parser are space, tab, line
// feed, carriage return, "#" and ";" (the last two start a comment).
//
// Invariants:
// - Sections and keys are kept newest first: of two sections with the same
//   name only the later one in the text is found, and of two equal keys in
//   one section the later one wins.
// - Names and values are owned copies, compared byte for byte
//   (case-sensitively).
// - The text is held only while it is parsed; a parsed file lives in memory
//   alone.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct IniKey {
    IniKey* next;
    char* key;
    char* value;
};

struct IniSection {
    IniSection* next;
    IniKey* keys;
    char* name;
};

struct IniFile {
    // The name given at opening; null for a text given as a string.
    char* fileName;
    int32_t textLength;
    IniSection* sections;
    int32_t position;
    char* text;
    // Line ends the parser crossed; tells a key that has no value.
    int32_t lineCount;
    bool dirty;
};

// A new object for the file; with load the text is read and parsed at once,
// otherwise IniFile_Parse reads it. A file that cannot be read gives an
// object without sections.
IniFile* IniFile_Open(const char* fileName, bool load);
// A new object with nothing in it.
IniFile* IniFile_InitEmpty();
// Takes a copy of text (empty when null) and parses it.
void IniFile_SetText(IniFile* file, const char* text);
// Parses the held text, reading it from the file first when none is held.
// False when there is no text to parse.
bool IniFile_Parse(IniFile* file);

IniSection* IniFile_FindSection(const IniFile* file, const char* name);
IniKey* IniFile_FindKey(const IniFile* file, const char* section, const char* key);
// The stored value, else defaultValue (not copied).
const char* IniFile_ReadString(const IniFile* file, const char* section, const char* key, const char* defaultValue);
// The value read as a decimal integer (leading blanks, an optional sign, the
// leading digits; 0 when there are none; held at the limits of int), else
// defaultValue.
int IniFile_ReadInt(const IniFile* file, const char* section, const char* key, int defaultValue);

// Stores the value (an empty text for null) under the key, making the
// section and key when missing; every call marks the object changed. The
// section "SYSTEM_COMMAND" stores nothing: its key "INI_FILE_FLUSH" with the
// value "NOW" writes the file at once. False for a null section or key, and
// for what would not read back as written: a value holding a line break or
// both quote marks (a value is written in double quotes, or in apostrophes
// when it holds a double quote), a section name with "]" or a key with "="
// or a line break (reported on the debug console).
bool IniFile_WriteKey(IniFile* file, const char* section, const char* key, const char* value);
// True when found and removed (the object is then changed).
bool IniFile_DeleteKey(IniFile* file, const char* section, const char* key);
bool IniFile_DeleteSection(IniFile* file, const char* section);
// The byte length of the serialised text.
size_t IniFile_GetTextSize(const IniFile* file);
// The text of the object, sections and keys newest first (so every load and
// save reverses their order), each value quoted, lines ended CR LF: a new
// block the caller frees. A changed object with a file name is written to
// the save area (with the file's missing folders) and is unchanged after.
char* IniFile_Serialise(IniFile* file);

void IniFile_FreeKey(IniKey* key);
void IniFile_FreeSection(IniSection* section);
// Frees the object with every section, key, name and text it holds. Null
// does nothing.
void IniFile_Free(IniFile* file);
