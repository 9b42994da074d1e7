// The legacy sound layer's chunk readers (see SoundChunks.h).
#include "data/SoundChunks.h"

#include "audio/Sound.h"
#include "data/AudioChunks.h"
#include "data/GameDataBlock.h"
#include "console/Console.h"

// Fills the legacy sound table from two chunks, in two passes that must run in this order.
// Sound_Init sizes the table and gives each non-zero entry a CSound holding its sample index;
// Wave_Init then walks that table and uses the index to find each sound's block. Sounds are
// matched to blocks by that stored index, not by position. An entry offset of zero means an absent
// item and is skipped, while a failed check stops the load with false.
bool Sound_Init(uint32_t payload, uint32_t length)
{
    DebugConsole->Output("Sound_Init()\n");
    DataReader reader("SOND");
    uint32_t count = 0;
    uint32_t entries = 0;
    if (!reader.ChunkList(payload, length, &count, &entries))
        return false;
    // The table takes the full count, absent entries included, so that table indices equal chunk
    // positions.
    Sound_ResetCount(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataReader::RawU32(entries + 4 * i);
        if (record == 0)
            continue;
        const char* name = nullptr;
        const char* extension = nullptr;
        const char* file = nullptr;
        if (!reader.Range(record, AUDIO_SOUND_RECORD_WORDS * 4, "sound record") ||
            !reader.Text(DataReader::RawU32(record), &name, "sound name") ||
            !reader.Text(DataReader::RawU32(record + 8), &extension, "sound extension") ||
            !reader.Text(DataReader::RawU32(record + 12), &file, "sound file name"))
            return false;
        auto* sound = new CSound();
        sound->LoadFromChunk(DataReader::RawI32(record + 4), extension, file, DataReader::RawI32(record + 16),
                             DataReader::RawF32(record + 20), DataReader::RawF32(record + 24),
                             DataReader::RawU32(record + 28) != 0, DataReader::RawI32(record + 32));
        Sound_Set(static_cast<int32_t>(i), sound, name);
    }
    return true;
}

bool Wave_Init(uint32_t payload, uint32_t length)
{
    DebugConsole->Output("Wave_Init()\n");
    DataReader reader("AUDO");
    uint32_t count = 0;
    uint32_t entries = 0;
    if (!reader.ChunkList(payload, length, &count, &entries))
        return false;
    for (int32_t i = 0; i < Sound_Count(); ++i) {
        CSound* sound = Sound_Get(i);
        if (sound == nullptr)
            continue;
        // Cleared first, so a sound whose block is absent ends with no data.
        sound->sampleData = nullptr;
        // A sample index beyond the chunk's list has no block: the file is
        // damaged, and a sound playing from somewhere else would be wrong.
        if (sound->sampleIndex < 0 || static_cast<uint32_t>(sound->sampleIndex) >= count) {
            GameData_Fail("AUDO", "sound %d (%s): entry %d of %u", i, Sound_GetName(i), sound->sampleIndex, count);
            return false;
        }
        const uint32_t block = DataReader::RawU32(entries + 4 * static_cast<uint32_t>(sound->sampleIndex));
        if (block == 0)
            continue;
        uint32_t size = 0;
        // The block is a 4-byte size followed by that many bytes; both must lie inside the file.
        if (!reader.U32(block, &size, "sample block") || !reader.Range(block + 4, size, "sample data"))
            return false;
        // Points at the size word, not at the first data byte, and into the loaded file, so it
        // lasts only as long as that does.
        sound->sampleData = DataFile.base + block;
    }
    return true;
}
