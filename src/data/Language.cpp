// The language chunk's reader.
#include "data/Language.h"

#include "data/GameDataBlock.h"
#include "vm/MemoryManager.h"

// Builds lookup tables from the language chunk while the strings themselves stay in the loaded
// data block. A load first frees the previous tables, then checks the chunk's size and every text
// reference, and only after that allocates and fills. A load that returns false therefore leaves
// the tables empty. Freeing releases the pointer arrays but not the texts they point to.
LanguageTables Languages;

bool LANG_Load(uint32_t payload, uint32_t length)
{
    Language_Free();
    DataReader reader("LANG");
    if (length < 12) {
        GameData_Fail(reader.Tag(), "languages of %u bytes have no counts", length);
        return false;
    }
    const uint32_t entries = DataReader::RawU32(payload + 4);
    const uint32_t languages = DataReader::RawU32(payload + 8);
    // The counts are tested as signed, so a count of 0x80000000 or more is treated like zero: the
    // load succeeds with empty tables.
    if (static_cast<int32_t>(entries) < 1 || static_cast<int32_t>(languages) < 1)
        return true;
    // Three header words, one name per language, then a row of languages + 2 words per entry. For
    // 2 languages and 3 entries: 12 + 8 + 48 = 68 bytes.
    const uint64_t needed = 12 + 4ull * languages + 4ull * entries * (languages + 2ull);
    if (needed > length) {
        GameData_Fail(reader.Tag(), "%u entries in %u languages run past the chunk's %u bytes", entries, languages,
                      length);
        return false;
    }
    // Every text first, so a damaged chunk leaves no tables behind.
    for (uint64_t i = 0; i < (needed - 12) / 4; ++i) {
        const char* text = nullptr;
        if (!reader.Text(DataReader::RawU32(payload + 12 + static_cast<uint32_t>(4 * i)), &text, "text"))
            return false;
    }
    auto textAt = [&](uint64_t word) -> const char* {
        const uint32_t reference = DataReader::RawU32(payload + static_cast<uint32_t>(4 * word));
        return reference != 0 ? reinterpret_cast<const char*>(DataFile.base + reference) : nullptr;
    };
    Languages.languageNames = static_cast<const char**>(MEM_ALLOC_CLEAR(sizeof(char*) * languages));
    Languages.entries = static_cast<LanguageEntry*>(MEM_ALLOC_CLEAR(sizeof(LanguageEntry) * entries));
    if (Languages.languageNames == nullptr || Languages.entries == nullptr)
        FatalOutOfMemory(sizeof(LanguageEntry) * entries);
    for (uint32_t l = 0; l < languages; ++l)
        Languages.languageNames[l] = textAt(3 + l);
    for (uint32_t e = 0; e < entries; ++e) {
        // With 2 languages, entry 1 starts at word 3 + 2 + 1 * 4 = 9: its name is word 9, its
        // second text word 10, its language texts words 11 and 12.
        const uint64_t first = 3 + languages + static_cast<uint64_t>(e) * (languages + 2);
        LanguageEntry& entry = Languages.entries[e];
        entry.name = textAt(first);
        entry.secondText = textAt(first + 1);
        entry.texts = static_cast<const char**>(MEM_ALLOC_CLEAR(sizeof(char*) * languages));
        if (entry.texts == nullptr)
            FatalOutOfMemory(sizeof(char*) * languages);
        for (uint32_t l = 0; l < languages; ++l)
            entry.texts[l] = textAt(first + 2 + l);
    }
    Languages.languageCount = static_cast<int32_t>(languages);
    Languages.entryCount = static_cast<int32_t>(entries);
    Languages.current = 0;
    return true;
}

void Language_Free()
{
    // The per-entry arrays go first, because their pointers are stored in the entries array freed
    // next.
    for (int32_t e = 0; e < Languages.entryCount; ++e)
        MemFree(Languages.entries[e].texts);
    MemFree(Languages.entries);
    MemFree(Languages.languageNames);
    Languages = LanguageTables();
}
