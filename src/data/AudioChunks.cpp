// The audio engine's chunk readers (see AudioChunks.h).
//
// A SOND entry is a run of 32-bit words: 0 the name, 1 the kind, 3 the file
// name (string references), 5 the volume (a float), 7 the audio group and
// 8 the index of the sound's AUDO entry. An AUDO entry is a u32 byte count
// and that many bytes.
#include "data/AudioChunks.h"

#include "audio/Audio.h"
#include "data/GameDataBlock.h"
#include "console/Console.h"
#include "vm/ScriptString.h"

bool Audio_Load(uint32_t payload, uint32_t length)
{
    TraceConsole->Output("Audio_Load()\n");
    DataReader reader("SOND");
    uint32_t count = 0;
    uint32_t entries = 0;
    if (!reader.ChunkList(payload, length, &count, &entries))
        return false;
    Audio_ResetSounds(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataReader::RawU32(entries + 4 * i);
        if (record == 0)
            continue;
        const char* name = nullptr;
        const char* file = nullptr;
        if (!reader.Range(record, AUDIO_SOUND_RECORD_WORDS * 4, "sound record") ||
            !reader.Text(DataReader::RawU32(record), &name, "sound name") ||
            !reader.Text(DataReader::RawU32(record + 12), &file, "sound file name"))
            return false;
        auto* sound = new CAudioSound();
        sound->SetKind(DataReader::RawI32(record + 4));
        sound->fileName = VM_StrDup(file);
        sound->gain = DataReader::RawF32(record + 20);
        sound->group = DataReader::RawI32(record + 28);
        sound->audoIndex = DataReader::RawI32(record + 32);
        Audio_SetSound(static_cast<int32_t>(i), sound, name);
    }
    return true;
}

bool Audio_LoadEntries(uint32_t payload, uint32_t length)
{
    char error[256];
    if (Audio_WAVs(DataFile.base, DataFile.size, payload, length, 0, error, sizeof error))
        return true;
    GameData_Fail("AUDO", "%s", error);
    return false;
}
