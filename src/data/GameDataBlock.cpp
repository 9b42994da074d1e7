// The loaded block, its checked reads and the load's failure record.
#include "data/GameDataBlock.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Holds the one loaded block and bounds-checks reads of it by offset. The typed reads go through
// Range, Text and List add checks on the lengths and counts found in the file, and ChunkList
// narrows List to one payload. A check that fails returns false and leaves its text in the shared
// failure record, which stays set until it is cleared.
LoadedBlock DataFile;

namespace {

char s_failure[512] = "";
bool s_failed = false;
// Apart from s_failed because PrepareGame shows its own message and sets this, after which
// GameData_ReportFailure stays silent.
bool s_shown = false;

}  // namespace

bool IsInDataFile(const void* address)
{
    if (DataFile.base == nullptr || address == nullptr)
        return false;
    const auto* p = static_cast<const uint8_t*>(address);
    // The end counts as inside because ReadWholeFile allocates one extra byte there for a NUL.
    return p >= DataFile.base && p <= DataFile.base + DataFile.size;
}

void GameData_Fail(const char* tag, const char* format, ...)
{
    if (s_failed)
        return;
    s_failed = true;
    // Shorter than s_failure, so the chunk prefix fits in front of even a cut-off detail.
    char detail[400];
    va_list args;
    va_start(args, format);
    vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    if (tag != nullptr)
        snprintf(s_failure, sizeof s_failure, "chunk %s: %s", tag, detail);
    else
        snprintf(s_failure, sizeof s_failure, "%s", detail);
}

bool GameData_Failed()
{
    return s_failed;
}

const char* GameData_FailureText()
{
    return s_failure;
}

void GameData_SetFailureShown()
{
    s_shown = true;
}

bool GameData_FailureShown()
{
    return s_shown;
}

void GameData_ClearFailure()
{
    s_failed = false;
    s_shown = false;
    s_failure[0] = '\0';
}

bool DataReader::Range(uint32_t offset, uint64_t bytes, const char* what) const
{
    // The sum is taken in 64 bits: offset 0xFFFFFFFC plus 8 would wrap to 4 in 32 bits and pass.
    if (DataFile.base != nullptr && static_cast<uint64_t>(offset) + bytes <= DataFile.size)
        return true;
    GameData_Fail(m_tag, "%s at 0x%x runs past the end of the file", what, offset);
    return false;
}

bool DataReader::U32(uint32_t offset, uint32_t* out, const char* what) const
{
    if (!Range(offset, 4, what))
        return false;
    *out = RawU32(offset);
    return true;
}

bool DataReader::I32(uint32_t offset, int32_t* out, const char* what) const
{
    uint32_t word;
    if (!U32(offset, &word, what))
        return false;
    *out = static_cast<int32_t>(word);
    return true;
}

bool DataReader::F32(uint32_t offset, float* out, const char* what) const
{
    if (!Range(offset, 4, what))
        return false;
    *out = RawF32(offset);
    return true;
}

bool DataReader::Text(uint32_t reference, const char** out, const char* what) const
{
    *out = nullptr;
    // Success with a null text, so callers must test the result and the pointer separately.
    if (reference == 0)
        return true;
    if (reference < 4) {
        GameData_Fail(m_tag, "%s: string reference 0x%x has no length before it", what, reference);
        return false;
    }
    // Five bytes: the length word and at least the NUL of an empty text.
    if (!Range(reference - 4, 5, what))
        return false;
    const uint32_t length = RawU32(reference - 4);
    // Equality fails too, since the NUL needs a byte: in a block of 100, reference 90 with length
    // 9 ends at byte 99 and passes, length 10 does not.
    if (static_cast<uint64_t>(reference) + length >= DataFile.size) {
        GameData_Fail(m_tag, "%s: string at 0x%x of %u bytes runs past the end of the file", what, reference, length);
        return false;
    }
    const char* text = reinterpret_cast<const char*>(DataFile.base + reference);
    if (text[length] != '\0') {
        GameData_Fail(m_tag, "%s: string at 0x%x is not terminated after its %u bytes", what, reference, length);
        return false;
    }
    *out = text;
    return true;
}

bool DataReader::List(uint32_t offset, uint32_t* count, uint32_t* entries, const char* what) const
{
    if (!U32(offset, count, what))
        return false;
    // 4ull keeps a count of 0x40000000 from wrapping to zero bytes. The entries' own values are
    // not checked here.
    if (static_cast<uint64_t>(offset) + 4 + 4ull * *count > DataFile.size) {
        GameData_Fail(m_tag, "%s at 0x%x: %u entries run past the end of the file", what, offset, *count);
        return false;
    }
    *entries = offset + 4;
    return true;
}

bool DataReader::ChunkList(uint32_t payload, uint32_t length, uint32_t* count, uint32_t* entries) const
{
    if (length < 4) {
        GameData_Fail(m_tag, "payload of %u bytes has no record count", length);
        return false;
    }
    if (!List(payload, count, entries, "record list"))
        return false;
    // A 12-byte payload holds at most two entries (4 + 8); three need 16, even if the block has
    // room.
    if (4ull + 4ull * *count > length) {
        GameData_Fail(m_tag, "%u record offsets run past the chunk's %u bytes", *count, length);
        return false;
    }
    return true;
}

uint32_t DataReader::RawU32(uint32_t offset)
{
    uint32_t value;
    // memcpy, because an offset need not be aligned for a direct load.
    memcpy(&value, DataFile.base + offset, sizeof value);
    return value;
}

float DataReader::RawF32(uint32_t offset)
{
    float value;
    memcpy(&value, DataFile.base + offset, sizeof value);
    return value;
}

void DataReader::WriteU32(uint32_t offset, uint32_t value)
{
    memcpy(DataFile.base + offset, &value, sizeof value);
}
