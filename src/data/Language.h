// The language chunk (LANG): the language names and the entries, each with a
// name, a second text and one text per language. Nothing else in the runtime
// reads them yet; the reader keeps them for the language built-ins.
//
// Invariants: the texts point into the loaded block; entries[e].texts has
// languageCount texts; both counts are 0 (and the current language -1) when
// the chunk has no entry or no language.
#pragma once

#include <cstdint>

struct LanguageEntry {
    const char* name;
    const char* secondText;
    const char** texts;
};

struct LanguageTables {
    int32_t languageCount = 0;
    int32_t entryCount = 0;
    const char** languageNames = nullptr;
    LanguageEntry* entries = nullptr;
    int32_t current = -1;
};
extern LanguageTables Languages;

// Replaces the tables with the chunk's; false, with the load's failure
// recorded, when the chunk or one of its texts runs past the file.
bool LANG_Load(uint32_t payload, uint32_t length);
void Language_Free();
