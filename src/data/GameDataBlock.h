// The loaded game data block and the checked reads of it that every chunk
// reader uses, with the load's failure record.
//
// Every string and record reference of the file is a 32-bit offset from the
// block's first byte. A reader never touches the block except through these
// reads, each of which checks that the bytes it needs lie inside the block; a
// string reference must point just past its 32-bit length, and the text must
// end with its NUL inside the block. A failed check records what is wrong
// and where, naming the chunk ("chunk ROOM: record 3 at 0x1f00 runs past the
// end of the file"), and the reader gives up.
//
// Invariants: the block stays at one address, writable (the loader patches
// the bytecode in place), from ScanChunks until FreeGameData. Only the first
// failure of a load is kept; GameData_ClearFailure forgets it.
#pragma once

#include <cstdint>

struct LoadedBlock {
    uint8_t* base = nullptr;
    uint32_t size = 0;
};
extern LoadedBlock DataFile;

// True when the address lies in the loaded block (its first byte up to and
// including its end): texts and records there are never freed.
bool IsInDataFile(const void* address);

// Records the load's failure (only the first one is kept); the step that
// ends the load reports it, once (GameData_ReportFailure). tag names the
// chunk (null: the file as a whole).
void GameData_Fail(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool GameData_Failed();
// The first failure's text, or "".
const char* GameData_FailureText();
// Set once the failure has been shown to the user, so it is not shown again.
void GameData_SetFailureShown();
bool GameData_FailureShown();
void GameData_ClearFailure();

// Checked reads for the reader of one chunk; each failure names the chunk and
// `what` ("record 3", "view list" ...) with the offset.
class DataReader {
public:
    explicit DataReader(const char* tag) : m_tag(tag) {}

    const char* Tag() const { return m_tag; }
    // True when bytes bytes from offset lie inside the block; otherwise the
    // failure is recorded.
    bool Range(uint32_t offset, uint64_t bytes, const char* what) const;
    bool U32(uint32_t offset, uint32_t* out, const char* what) const;
    bool I32(uint32_t offset, int32_t* out, const char* what) const;
    bool F32(uint32_t offset, float* out, const char* what) const;
    // The text of a string reference; reference 0 gives null.
    bool Text(uint32_t reference, const char** out, const char* what) const;
    // A list {u32 count, count × u32}: the count, and the offset of the first
    // entry. The whole list must lie in the block.
    bool List(uint32_t offset, uint32_t* count, uint32_t* entries, const char* what) const;
    // The list {count, count × u32 record offset} at the start of a chunk's
    // payload, which must lie inside the payload.
    bool ChunkList(uint32_t payload, uint32_t length, uint32_t* count, uint32_t* entries) const;

    // Unchecked reads for offsets a check above has covered.
    static uint32_t RawU32(uint32_t offset);
    static int32_t RawI32(uint32_t offset) { return static_cast<int32_t>(RawU32(offset)); }
    static float RawF32(uint32_t offset);
    static void WriteU32(uint32_t offset, uint32_t value);

private:
    const char* m_tag;
};
