// The table of the ten best scores with their players' names, kept in the
// save area's "hiscore.dat", and its legacy built-ins. No highscore window
// is shown here: the display built-ins only keep their settings.
//
// "hiscore.dat" (little-endian): "HISC", the file's size (u32), then ten
// records in place order: the name's length n (u32), its n bytes, 0xF0
// bytes up to the next multiple of 4, the score (s32). A file that is cut
// short, names a length past its end or above 256 bytes ends the reading;
// a bad file leaves the table empty.
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int HIGHSCORE_PLACES = 10;

// Start-up: every place "<nobody>" with score 0, and the display's texts
// ("Top Ten Players", "press <Escape> to close", "Times New Roman").
void HighScore_Init();
// The display's texts as highscore_set_strings and the font built-ins
// leave them (null before HighScore_Init).
struct HighScoreStrings {
    const char* caption;
    const char* nobody;
    const char* closingHint;
    const char* fontName;
};
HighScoreStrings HighScore_Strings();
// Every place gets the nobody name and score 0; the changed flag stays.
void HighScore_Clear();
// Replaces the table from the file; the changed flag ends cleared.
void HighScore_Load();
// Writes the file when the table changed since the load or the last save.
void HighScore_Save();
// Inserts below every entry with a score not lower; nothing when none is
// lower.
void HighScore_Add(const char* name, int32_t score);
// Place 1..10; "" and 0 for other places.
const char* HighScore_GetName(int place);
int32_t HighScore_GetValue(int place);
// The table in the current font: names at x1, scores ending at x2, one
// place per tenth of y1..y2.
void HighScore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
bool HighScore_Changed();
// Shutdown: every text freed.
void HighScore_Free();

// The highscore built-ins of the interaction group.
void HighScore_RegisterFunctions();
