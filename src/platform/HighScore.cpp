// The highscore table (see HighScore.h).
#include "platform/HighScore.h"

#include <cstdio>
#include <cstring>

#include "draw/Text.h"
#include "io/LoadSave.h"
#include "platform/IO.h"
#include "vm/BitOps.h"
#include "vm/BuiltinApi.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// Keeps ten names and scores in descending order and moves them between memory, a small binary
// file and script calls. Start-up fills the table with the nobody name, loading replaces it,
// adding inserts and raises the changed flag, and saving writes only while that flag is up. Names
// and display texts are heap copies owned by the static state here, so replacing one frees the old
// copy, and shutdown frees the rest. The built-ins at the end check their argument count and then
// pass on to these functions or store display settings.
constexpr char kFileName[] = "hiscore.dat";
// Longest name the reader accepts, in bytes without the terminator; it also bounds what a damaged
// length can make the reader allocate.
constexpr uint32_t kMaxNameLength = 256;

struct Entry {
    char* name = nullptr;
    int32_t score = 0;
};

struct Display {
    int32_t background = -1;
    bool border = true;
    uint32_t newColour = 0;
    uint32_t otherColour = 0;
    uint32_t backColour = 0;
    char* fontName = nullptr;
    int32_t fontSize = 0;
    char* caption = nullptr;
    char* closingHint = nullptr;
};

// Index 0 is place 1. Each name is null or a heap text owned by its entry, and scores never rise
// from one index to the next when entries come through HighScore_Add.
Entry s_table[HIGHSCORE_PLACES];
bool s_changed = false;
char* s_nobody = nullptr;
Display s_display;

// Replaces an owned text with a copy of the new one; null leaves the slot null. The old text is
// freed first, so text must not point into the slot being replaced.
void SetText(char** slot, const char* text)
{
    MemFree(*slot);
    *slot = text != nullptr ? VM_StrDup(text) : nullptr;
}

// Writes the lowest byte first whatever the machine's byte order, matching ReadLittleEndian32 on
// the way back.
void PutU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Rounds up to a multiple of 4: 0 stays 0, 5 becomes 8 and 8 stays 8.
uint32_t Padded(uint32_t length)
{
    return (length + 3) & ~3u;
}

// Reads the records into a fresh table; false when the file is cut short
// or crafted, with the table left to the caller.
bool ReadRecords(const uint8_t* data, size_t size, Entry* out)
{
    // Records start after the 8-byte header. The caller has checked that size is at least 8, and
    // at never passes size, so the unsigned subtractions below cannot wrap.
    size_t at = 8;
    for (int place = 0; place < HIGHSCORE_PLACES; ++place) {
        if (size - at < 4)
            return false;
        const uint32_t length = ReadLittleEndian32(data + at);
        at += 4;
        // The length limit is tested first, so the rounding cannot overflow. The second test
        // covers name, padding and score together: a 5-byte name needs 8 + 4 more bytes.
        if (length > kMaxNameLength || size - at < Padded(length) + 4u)
            return false;
        // An empty name stays null, which HighScore_GetName turns into an empty text.
        if (length > 0) {
            out[place].name = static_cast<char*>(MEM_ALLOC(length + 1));
            memcpy(out[place].name, data + at, length);
            out[place].name[length] = '\0';
        }
        at += Padded(length);
        out[place].score = static_cast<int32_t>(ReadLittleEndian32(data + at));
        at += 4;
    }
    return true;
}

bool ValidPlace(int place)
{
    return place >= 1 && place <= HIGHSCORE_PLACES;
}

}  // namespace

void HighScore_Init()
{
    // The nobody text must exist before HighScore_Clear copies it into the places.
    SetText(&s_nobody, "<nobody>");
    SetText(&s_display.caption, "Top Ten Players");
    SetText(&s_display.closingHint, "press <Escape> to close");
    SetText(&s_display.fontName, "Times New Roman");
    HighScore_Clear();
}

// The pointers still belong to this table; they go stale once a text is replaced or HighScore_Free
// runs.
HighScoreStrings HighScore_Strings()
{
    return {s_display.caption, s_nobody, s_display.closingHint, s_display.fontName};
}

// Each place receives its own copy of the nobody text, because entries are freed one by one.
void HighScore_Clear()
{
    for (Entry& entry : s_table) {
        SetText(&entry.name, s_nobody != nullptr ? s_nobody : "");
        entry.score = 0;
    }
}

void HighScore_Load()
{
    size_t size = 0;
    auto* data = reinterpret_cast<uint8_t*>(LoadSave_ReadSaveFile(kFileName, &size));
    // The size is tested before the header is read. The size stored in the file may be smaller
    // than the data, so trailing bytes are tolerated, but not larger. When there is no file, the
    // table stays as it is.
    if (data != nullptr && size >= 8 && memcmp(data, "HISC", 4) == 0 && ReadLittleEndian32(data + 4) <= size) {
        Entry loaded[HIGHSCORE_PLACES];
        const bool ok = ReadRecords(data, size, loaded);
        for (int place = 0; place < HIGHSCORE_PLACES; ++place) {
            // On success the name's ownership moves from the loaded entry to the table; on failure
            // the names read before the bad record are freed here instead.
            MemFree(s_table[place].name);
            // A damaged file empties the table rather than keep half of it.
            s_table[place].name = ok ? loaded[place].name : nullptr;
            s_table[place].score = ok ? loaded[place].score : 0;
            if (!ok)
                MemFree(loaded[place].name);
        }
    }
    MemFree(data);
    s_changed = false;
}

void HighScore_Save()
{
    if (!s_changed)
        return;
    s_changed = false;
    size_t size = 8;
    // Sums the exact size first, so one allocation serves and the header can carry the total. A
    // 5-byte name adds 4 + 8 + 4 = 16 bytes.
    for (const Entry& entry : s_table)
        size += 4 + Padded(entry.name != nullptr ? static_cast<uint32_t>(strlen(entry.name)) : 0) + 4;
    auto* bytes = static_cast<uint8_t*>(MEM_ALLOC(size));
    memcpy(bytes, "HISC", 4);
    PutU32(bytes + 4, static_cast<uint32_t>(size));
    size_t at = 8;
    for (const Entry& entry : s_table) {
        const auto length = entry.name != nullptr ? static_cast<uint32_t>(strlen(entry.name)) : 0u;
        PutU32(bytes + at, length);
        at += 4;
        if (length > 0)
            memcpy(bytes + at, entry.name, length);
        // Fills the 0 to 3 bytes between the name and the next multiple of 4.
        memset(bytes + at + length, 0xF0, Padded(length) - length);
        at += Padded(length);
        PutU32(bytes + at, static_cast<uint32_t>(entry.score));
        at += 4;
    }
    // A file that cannot be written is skipped silently.
    LoadSave_WriteSaveFile(kFileName, bytes, size);
    MemFree(bytes);
}

void HighScore_Add(const char* name, int32_t score)
{
    int place = 0;
    // Passing equal scores keeps the earlier entry ahead: adding 70 to 90, 70, 50 stops at index
    // 2. A score of 0 finds no place in a freshly cleared table.
    while (place < HIGHSCORE_PLACES && s_table[place].score >= score)
        ++place;
    if (place == HIGHSCORE_PLACES)
        return;
    // The last entry drops out, so its name is freed before the shift overwrites the pointer.
    MemFree(s_table[HIGHSCORE_PLACES - 1].name);
    // Runs from the end so that no entry is overwritten before it has moved. The names move as
    // pointers; afterwards the slot at place holds a stale pointer, which is replaced below
    // without being freed.
    for (int i = HIGHSCORE_PLACES - 1; i > place; --i)
        s_table[i] = s_table[i - 1];
    s_table[place].name = VM_StrDup(name != nullptr ? name : "");
    s_table[place].score = score;
    s_changed = true;
}

const char* HighScore_GetName(int place)
{
    if (!ValidPlace(place) || s_table[place - 1].name == nullptr)
        return "";
    return s_table[place - 1].name;
}

int32_t HighScore_GetValue(int place)
{
    return ValidPlace(place) ? s_table[place - 1].score : 0;
}

void HighScore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Widened to 64 bits so the difference cannot overflow. The division drops the remainder: y1 =
    // 100 and y2 = 405 give a step of 30, with the last place at 370.
    const int64_t step = (static_cast<int64_t>(y2) - y1) / 10;
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place) {
        const float y = static_cast<float>(y1 + (place - 1) * step);
        // The draw call gets a copy, so the table's own text is never handed out for drawing.
        char* name = VM_StrDup(HighScore_GetName(place));
        Text_Draw(static_cast<float>(x1), y, name, -1, -1);
        MemFree(name);
        char score[16];
        snprintf(score, sizeof score, "%d", HighScore_GetValue(place));
        // Subtracting the text's width makes the scores end at x2, aligned on the right.
        Text_Draw(static_cast<float>(x2 - Text_StringWidth(score, -1, -1)), y, score, -1, -1);
    }
}

bool HighScore_Changed()
{
    return s_changed;
}

// Pointers are reset as well as freed, so a second call finds nothing left to free and
// HighScore_Init can start over.
void HighScore_Free()
{
    for (Entry& entry : s_table) {
        MemFree(entry.name);
        entry = Entry();
    }
    MemFree(s_nobody);
    s_nobody = nullptr;
    MemFree(s_display.fontName);
    MemFree(s_display.caption);
    MemFree(s_display.closingHint);
    s_display = Display();
    s_changed = false;
}

namespace {

void F_HighscoreAdd(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 2)
        HighScore_Add(GetArgString(args, 0), GetArgInt32(args, 1));
}

// Adds the game's current score under a fixed name, then drops the input held so far.
void F_HighscoreAddCurrent(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    HighScore_Add("DEFAULT", Score);
    IO_Clear();
}

void F_HighscoreClear(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    HighScore_Clear();
}

void F_HighscoreValue(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Result_SetReal(result, HighScore_GetValue(GetArgInt32(args, 0)));
}

void F_HighscoreName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The script receives a fresh copy, so later changes to the table do not reach it.
    if (argCount >= 1)
        Result_TakeText(result, VM_StrDup(HighScore_GetName(GetArgInt32(args, 0))));
}

// No highscore window here.
void F_HighscoreShow(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    IO_Clear();
}

// Stores the settings when all seven arguments are there; the input is cleared either way, as in
// highscore_show.
void F_HighscoreShowExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 7) {
        s_display.background = GetArgInt32(args, 1);
        s_display.border = GetArgBool(args, 2);
        s_display.newColour = GetArgWord(args, 3);
        s_display.otherColour = GetArgWord(args, 4);
        SetText(&s_display.fontName, GetArgString(args, 5));
        s_display.fontSize = GetArgInt32(args, 6);
    }
    IO_Clear();
}

void F_HighscoreSetBackground(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        s_display.background = GetArgInt32(args, 0);
}

void F_HighscoreSetBorder(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        s_display.border = GetArgBool(args, 0);
}

void F_HighscoreSetFont(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const char* name = GetArgString(args, 0);
    // A null name leaves both the font name and the size as they were.
    if (name != nullptr) {
        SetText(&s_display.fontName, name);
        s_display.fontSize = GetArgInt32(args, 1);
    }
}

void F_HighscoreSetColors(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    s_display.backColour = GetArgWord(args, 0);
    s_display.newColour = GetArgWord(args, 1);
    s_display.otherColour = GetArgWord(args, 2);
}

void F_HighscoreSetStrings(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // The new nobody text shows up at the next clear; places already filled keep the copy they
    // have.
    SetText(&s_display.caption, GetArgString(args, 0));
    SetText(&s_nobody, GetArgString(args, 1));
    SetText(&s_display.closingHint, GetArgString(args, 2));
}

void F_DrawHighscore(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 4)
        HighScore_Draw(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
}

}  // namespace

void HighScore_RegisterFunctions()
{
    // The number after each function matches the argument count that function tests for, where it
    // tests one; keep the two in step.
    static const BuiltinRow kRows[] = {
        {"highscore_add", F_HighscoreAdd, 2, 0},
        {"highscore_add_current", F_HighscoreAddCurrent, 0, 0},
        {"highscore_clear", F_HighscoreClear, 0, 0},
        {"highscore_value", F_HighscoreValue, 1, 0},
        {"highscore_name", F_HighscoreName, 1, 0},
        {"highscore_show", F_HighscoreShow, 1, 0},
        {"highscore_show_ext", F_HighscoreShowExt, 7, 0},
        {"highscore_set_background", F_HighscoreSetBackground, 1, 0},
        {"highscore_set_border", F_HighscoreSetBorder, 1, 0},
        {"highscore_set_font", F_HighscoreSetFont, 3, 0},
        {"highscore_set_colors", F_HighscoreSetColors, 3, 0},
        {"highscore_set_strings", F_HighscoreSetStrings, 3, 0},
        {"draw_highscore", F_DrawHighscore, 4, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
