// The AGRP chunk (see AudioGroupChunk.h): a u32 count, then count u32
// record offsets; word 0 of a record names its group.
#include "data/AudioGroupChunk.h"

#include "audio/AudioGroup.h"
#include "data/GameDataBlock.h"
#include "console/Console.h"

bool AudioGroup_Load(uint32_t payload, uint32_t length)
{
    TraceConsole->Output("AudioGroup_Load()\n");
    DataReader reader("AGRP");
    uint32_t count = 0;
    uint32_t entries = 0;
    if (!reader.ChunkList(payload, length, &count, &entries))
        return false;
    CAudioGroupManager::Create(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataReader::RawU32(entries + 4 * i);
        const char* name = nullptr;
        if (record != 0 && (!reader.Range(record, 4, "audio group") ||
                            !reader.Text(DataReader::RawU32(record), &name, "audio group name")))
            return false;
        CAudioGroupManager::SetName(static_cast<int32_t>(i), name);
    }
    return true;
}
