// The code, variable, function, string, texture-page and code-list chunks.
#include "data/CodeChunks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/GameDataBlock.h"
#include "data/GameDataFile.h"
#include "console/Console.h"
#include "vm/Bytecode.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/GC.h"
#include "vm/VMCalls.h"
#include "vm/VMInterpreter.h"
#include "vm/MemoryManager.h"
#include "vm/VarId.h"

// Loads the chunks that describe bytecode and the names it uses, leaving the results in this
// shared state. Code_Load comes first: it points entries at bytecode inside the loaded file and
// collects the sorted ranges that bytecode covers. VARI_Load and FUNC_Load then turn each name
// into an id and write it over the linked occurrences in the bytecode, with PatchChain checking
// each place against those ranges. Files of the old layout also need Code_PrepareBytecode, which
// renumbers opcodes in place. The tables of entries and strings are registered with the VM, so
// they are unregistered before being freed.
CodeChunkState CodeChunks;

namespace {

// Size of a code entry of the new layout, and of an old entry's head.
constexpr uint32_t kNewEntrySize = 20;
constexpr uint32_t kOldEntryHead = 8;
// Size of a VARI record of each layout, of the new layout's head, and of a
// FUNC record.
constexpr uint32_t kVariRecord = 20;
// Three words: name, occurrence count, first occurrence. The new record has scope and slot between
// the name and the count.
constexpr uint32_t kVariOldRecord = 12;
// Three counts: global, instance and local variables.
constexpr uint32_t kVariHead = 12;
// Three words: name, occurrence count, first occurrence.
constexpr uint32_t kFuncRecord = 12;
// The most variables of one scope a file may define: slot tables are sized by
// these counts.
constexpr uint32_t kMaxVariableCount = 1u << 20;
// Locals are counted in 16 bits per code entry.
constexpr uint32_t kMaxLocalCount = 0xFFFF;
// The slot of the object runtime's "arguments" member.
constexpr int32_t kArgumentsSlot = 10000000;
// A variable id must fit the 28 bits of its operand.
constexpr int32_t kMaxVariableId = 0x0FFFFFFF;
constexpr uint32_t kTexturePageEntrySize = 22;

// Old opcode (low five bits) to the current numbering: 1-16 move up by 4,
// 17-22 become "set", 23-30 move down by 1.
constexpr uint8_t kOldOpcodeMap[32] = {
    0x00, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13,
    0x14, 0x15, 0x15, 0x15, 0x15, 0x15, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1F,
};

// The range holding bytes [offset, offset + bytes), whose words the offset is
// on, or null.
const CodeRange* RangeHolding(uint32_t offset, uint32_t bytes)
{
    // The binary search needs the ranges sorted by start, as SortRanges leaves them.
    const CodeRange* begin = CodeChunks.ranges;
    const CodeRange* end = CodeChunks.ranges + CodeChunks.rangeCount;
    // The last range starting at or before the offset.
    const CodeRange* it =
        std::upper_bound(begin, end, offset, [](uint32_t value, const CodeRange& r) { return value < r.start; });
    // Also covers an empty table, where begin and end are the same.
    if (it == begin)
        return nullptr;
    --it;
    // The sum is made in 64 bits so it cannot wrap. In a range from 100 to 140, 8 bytes at 132
    // fit, 8 bytes at 136 do not, and offset 134 is refused as lying between words.
    if (static_cast<uint64_t>(offset) + bytes > it->end || (offset - it->start) % 4 != 0)
        return nullptr;
    return it;
}

// Tells PatchChain how an operand is packed: a variable's keeps its top four bits beside the id, a
// function's is replaced whole.
enum class ChainKind { Variable, Function };

// Writes id into every occurrence of a chain, checking each occurrence before
// its write. distanceBits: where the distance to the next occurrence lies in
// the operand word (28 or 29 bits, sign-extended, for variables; the whole
// word for functions).
bool PatchChain(const char* tag, const char* name, uint32_t occurrences, uint32_t first, int32_t id, ChainKind kind,
                int distanceBits)
{
    // With no occurrences the first offset means nothing and is not looked at.
    if (occurrences == 0)
        return true;
    // Every occurrence takes an instruction word and its operand.
    if (occurrences > CodeChunks.codeBytes / 8) {
        // The limit also bounds the loop below, whatever the distances say: 80 bytes of bytecode
        // allow at most 10 occurrences.
        GameData_Fail(tag, "%s: %u occurrences are more than the bytecode holds", name != nullptr ? name : "",
                      occurrences);
        return false;
    }
    // Held in 64 bits so that a distance leading past 4 GB is seen by the check instead of
    // wrapping back into the file.
    uint64_t at = first;
    for (uint32_t n = 0; n < occurrences; ++n) {
        // Eight bytes are asked for because both the instruction word and the operand after it
        // must lie in the same range. A failure here leaves the earlier occurrences already
        // patched.
        if (at > UINT32_MAX || at % 4 != 0 || RangeHolding(static_cast<uint32_t>(at), 8) == nullptr) {
            GameData_Fail(tag, "%s: occurrence %u at 0x%llx is not an instruction inside the bytecode",
                          name != nullptr ? name : "", n, static_cast<unsigned long long>(at));
            return false;
        }
        const uint32_t operand = static_cast<uint32_t>(at) + 4;
        // The operand holds the link to the next occurrence until the id replaces it, so it has to
        // be read before the write.
        const uint32_t old = DataReader::RawU32(operand);
        int64_t distance;
        if (kind == ChainKind::Variable) {
            // Moves the distance's top bit to bit 31 so that the shift back extends its sign. With
            // 28 bits, 0x0FFFFFF8 becomes 0xFFFFFF80 and then -8; with 29 bits the same word stays
            // positive.
            const int shift = 32 - distanceBits;
            distance = static_cast<int32_t>(old << shift) >> shift;
            // The top four bits belong to the instruction and are kept: 0xA0000010 with id 5
            // becomes 0xA0000005.
            DataReader::WriteU32(operand, (old & 0xF0000000u) | (static_cast<uint32_t>(id) & 0x0FFFFFFFu));
        } else {
            distance = static_cast<int32_t>(old);
            DataReader::WriteU32(operand, static_cast<uint32_t>(id));
        }
        // Distances count from the instruction word, not from its operand. A negative result
        // becomes a value the next pass refuses; the distance of the last occurrence is never
        // followed.
        const int64_t next = static_cast<int64_t>(at) + distance;
        at = next < 0 ? UINT64_MAX : static_cast<uint64_t>(next);
    }
    return true;
}

bool AddRange(uint32_t start, uint32_t length)
{
    // An empty entry has no bytes in which an occurrence could lie, so it gets no range.
    if (length == 0)
        return true;
    const size_t size = sizeof(CodeRange) * static_cast<size_t>(CodeChunks.rangeCount + 1);
    if (MEM_REALLOC_PTR(CodeChunks.ranges, size) == nullptr)
        FatalOutOfMemory(size);
    // The end is exclusive. Callers have already checked that start + length lies inside the file.
    CodeChunks.ranges[CodeChunks.rangeCount++] = {start, start + length};
    return true;
}

// Sorts the ranges and keeps one per start (the longest): entries that share
// bytecode name the same block.
void SortRanges()
{
    CodeRange* ranges = CodeChunks.ranges;
    // Among equal starts the longest sorts first, so the pass below can keep the first and drop
    // the rest. Ranges 100-180, 100-140 and 200-220 leave two, with 80 + 20 = 100 bytes of code.
    std::sort(ranges, ranges + CodeChunks.rangeCount, [](const CodeRange& a, const CodeRange& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    int32_t kept = 0;
    for (int32_t i = 0; i < CodeChunks.rangeCount; ++i) {
        if (kept > 0 && ranges[kept - 1].start == ranges[i].start)
            continue;
        ranges[kept++] = ranges[i];
    }
    CodeChunks.rangeCount = kept;
    // Summed only after duplicates are gone, since PatchChain takes its limit on occurrences from
    // this total.
    CodeChunks.codeBytes = 0;
    for (int32_t i = 0; i < kept; ++i)
        CodeChunks.codeBytes += ranges[i].end - ranges[i].start;
}

bool ReadEntry(const DataReader& reader, int32_t index, uint32_t offset, CodeEntryInfo* entry)
{
    char what[48];
    snprintf(what, sizeof what, "code entry %d", index);
    if (GameData.newCodeLayout) {
        if (!reader.Range(offset, kNewEntrySize, what) || !reader.Text(DataReader::RawU32(offset), &entry->name, what))
            return false;
        const uint32_t length = DataReader::RawU32(offset + 4);
        // The word at offset + 12 is a signed distance from its own position: for an entry at 1000
        // holding -500, the bytecode starts at 1012 - 500 = 512. 64 bits keep a negative result
        // visible to the check.
        const int64_t start = static_cast<int64_t>(offset) + 12 + DataReader::RawI32(offset + 12);
        const uint32_t startOffset = DataReader::RawU32(offset + 16);
        if (start < 0 || static_cast<uint64_t>(start) + length > DataFile.size) {
            GameData_Fail(reader.Tag(), "%s: %u bytes of bytecode at %lld lie outside the file", entry->name, length,
                          static_cast<long long>(start));
            return false;
        }
        if (length % 4 != 0) {
            GameData_Fail(reader.Tag(), "%s: bytecode of %u bytes is not whole instruction words", entry->name, length);
            return false;
        }
        // A start equal to the length passes, so an entry without bytecode may start at 0.
        if (startOffset % 4 != 0 || startOffset > length) {
            GameData_Fail(reader.Tag(), "%s: start %u is not an instruction of its %u bytes of bytecode", entry->name,
                          startOffset, length);
            return false;
        }
        // Points into the loaded file, not at a copy, so the file's memory must outlive the entry
        // and freeing the entries leaves the bytecode alone.
        entry->bytecode = DataFile.base + start;
        entry->length = static_cast<int32_t>(length);
        // One word holds two values: 0x00020003 means 3 locals and an argument word of 2.
        entry->localCount = static_cast<uint16_t>(DataReader::RawU32(offset + 8) & 0xFFFF);
        entry->argWord = static_cast<uint16_t>(DataReader::RawU32(offset + 8) >> 16);
        entry->startOffset = static_cast<int32_t>(startOffset);
        return AddRange(static_cast<uint32_t>(start), length);
    }
    if (!reader.Range(offset, kOldEntryHead, what) || !reader.Text(DataReader::RawU32(offset), &entry->name, what))
        return false;
    const uint32_t length = DataReader::RawU32(offset + 4);
    if (!reader.Range(offset + kOldEntryHead, length, what))
        return false;
    if (length % 4 != 0) {
        GameData_Fail(reader.Tag(), "%s: bytecode of %u bytes is not whole instruction words", entry->name, length);
        return false;
    }
    // In the old layout the bytecode follows the 8-byte head directly, so no distance is read.
    entry->bytecode = DataFile.base + offset + kOldEntryHead;
    entry->length = static_cast<int32_t>(length);
    // The old layout has no local count or argument word: the bytes at that
    // place are the bytecode's first instruction, which the interpreter's own
    // checks keep harmless. Old entries start at their first byte.
    return AddRange(offset + kOldEntryHead, length);
}

// Clears the pointer and count through references, so a list whose reload fails reads as empty and
// is not freed twice.
void FreeList(int32_t*& list, int32_t& count)
{
    MemFree(list);
    list = nullptr;
    count = 0;
}

bool ReadCodeList(const char* tag, uint32_t payload, uint32_t length, int32_t*& list, int32_t& count)
{
    // The previous list goes before the chunk is checked, so a bad chunk leaves no list at all.
    FreeList(list, count);
    DataReader reader(tag);
    uint32_t n = 0;
    uint32_t entries = 0;
    if (!reader.ChunkList(payload, length, &n, &entries))
        return false;
    if (n == 0)
        return true;
    list = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * n));
    if (list == nullptr)
        FatalOutOfMemory(sizeof(int32_t) * n);
    for (uint32_t i = 0; i < n; ++i)
        list[i] = DataReader::RawI32(entries + 4 * i);
    // Set only once the values are in place, so the count never covers unfilled slots.
    count = static_cast<int32_t>(n);
    return true;
}

}  // namespace

bool Code_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("CODE");
    uint32_t count = 0;
    uint32_t offsets = 0;
    if (!reader.ChunkList(payload, length, &count, &offsets))
        return false;
    // The VM must let go of the old table before its memory is freed below. A chunk whose list is
    // unreadable has returned by now, with the earlier tables untouched.
    Code_SetEntries(nullptr, 0);
    MemFree(CodeChunks.entries);
    MemFree(CodeChunks.ranges);
    CodeChunks.entries = nullptr;
    CodeChunks.entryCount = 0;
    CodeChunks.ranges = nullptr;
    CodeChunks.rangeCount = 0;
    CodeChunks.remapped = false;
    if (count > 0) {
        CodeChunks.entries = static_cast<CodeEntryInfo*>(MEM_ALLOC_CLEAR(sizeof(CodeEntryInfo) * count));
        if (CodeChunks.entries == nullptr)
            FatalOutOfMemory(sizeof(CodeEntryInfo) * count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = DataReader::RawU32(offsets + 4 * i);
        CodeEntryInfo& entry = CodeChunks.entries[i];
        // An offset of 0 is an absent entry: it keeps its index but stays cleared, with null
        // bytecode and length 0, which Code_PrepareBytecode tests for.
        if (offset != 0 && !ReadEntry(reader, static_cast<int32_t>(i), offset, &entry))
            return false;
        DebugInfo_ForEntry(static_cast<int32_t>(i), &entry);
    }
    // Has to happen before any occurrence is patched, because RangeHolding searches by start.
    SortRanges();
    // The count is published only after every entry has been read. After a failure it stays 0, and
    // the allocated table is freed by the next load or by CodeChunks_Free.
    CodeChunks.entryCount = static_cast<int32_t>(count);
    CodeChunks.loaded = true;
    Code_SetEntries(CodeChunks.entries, CodeChunks.entryCount);
    return true;
}

bool Code_PrepareBytecode(uint32_t payload, uint32_t length)
{
    (void)payload;
    (void)length;
    // Renumbering twice would corrupt the code, as opcode 1 becomes 5 and a second pass would make
    // it 9. The flag stops a repeat until Code_Load clears it.
    if (GameData.newCodeLayout || CodeChunks.remapped)
        return true;
    for (int32_t i = 0; i < CodeChunks.entryCount; ++i) {
        const CodeEntryInfo& entry = CodeChunks.entries[i];
        // The bytecode is rewritten where it lies in the loaded file, hence the const_cast.
        if (entry.bytecode != nullptr)
            Code_RemapOldOpcodes(const_cast<uint8_t*>(entry.bytecode), static_cast<uint32_t>(entry.length));
    }
    CodeChunks.remapped = true;
    return true;
}

// Walks instruction by instruction rather than word by word, so that operands are not mistaken for
// opcodes.
void Code_RemapOldOpcodes(uint8_t* bytecode, uint32_t length)
{
    uint32_t offset = 0;
    while (offset + 4 <= length) {
        uint32_t word;
        memcpy(&word, bytecode + offset, sizeof word);
        const uint32_t topByte = word >> 24;
        const uint32_t opcode = kOldOpcodeMap[topByte & 0x1F];
        // Only the low five bits of the top byte change; its upper three bits and the rest of the
        // word are kept.
        word = (word & 0xE0FFFFFFu) | opcode << 24;
        // Six old opcodes share one new one, so which of them it was moves into bits 8 to 15: old
        // 0x13 becomes "set" with 0x13 - 16 = 3 there.
        if (opcode == OP_SET)
            word = (word & 0xFFFF00FFu) | ((topByte - 16) & 0xFF) << 8;
        memcpy(bytecode + offset, &word, sizeof word);
        // Sized from the word already converted, not from the old one.
        const uint32_t size = static_cast<uint32_t>(Bytecode_InstructionSize(word));
        // An instruction whose operands would run past the end finishes the walk.
        if (offset + size > length)
            break;
        offset += size;
    }
}

bool VARI_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("VARI");
    // 32 bytes are the new layout's head of 12 and one record of 20. A shorter chunk is accepted
    // and leaves the variable state as it was.
    if (length < 32)
        return true;
    CodeChunks.variPayload = payload;
    CodeChunks.variWords = length / 4;
    if (!GameData.newCodeLayout) {
        if (length % kVariOldRecord != 0) {
            GameData_Fail(reader.Tag(), "%u bytes are not whole records of %u bytes", length, kVariOldRecord);
            return false;
        }
        // One table of names: every name may be a global or an instance
        // variable.
        GameData.globalCount = static_cast<int32_t>(length / kVariOldRecord);
        GameData.instanceCount = GameData.globalCount;
        for (uint32_t at = payload; at < payload + length; at += kVariOldRecord) {
            const char* name = nullptr;
            if (!reader.Text(DataReader::RawU32(at), &name, "variable name"))
                return false;
            const int32_t id = VarId_FindOrAddGlobal(name);
            // The id shares its operand with four kept bits, so a larger one would lose its top
            // bits when written.
            if (id < 0 || id > kMaxVariableId) {
                GameData_Fail(nullptr, "Error on load\nUnable to find variable %s\n", name != nullptr ? name : "");
                return false;
            }
            // Distances in this layout have 29 bits, one more than in the new one, so the sign is
            // bit 28.
            if (!PatchChain(reader.Tag(), name, DataReader::RawU32(at + 4), DataReader::RawU32(at + 8), id,
                            ChainKind::Variable, 29))
                return false;
        }
        return true;
    }

    const uint32_t globals = DataReader::RawU32(payload);
    uint32_t instances = DataReader::RawU32(payload + 4);
    const uint32_t locals = DataReader::RawU32(payload + 8);
    // A file that gives 0 gets a count of 2, which then goes to the tables and to
    // VM_InstanceVariableCount alike.
    if (instances == 0)
        instances = 2;
    // Checked before VarId_Init, which takes these numbers from the file to make its tables.
    if (globals > kMaxVariableCount || instances > kMaxVariableCount || locals > kMaxLocalCount) {
        GameData_Fail(reader.Tag(), "variable counts %u, %u and %u exceed what a file may define", globals, instances,
                      locals);
        return false;
    }
    if (!VarId_Init(static_cast<int32_t>(globals), static_cast<int32_t>(instances), static_cast<int32_t>(locals))) {
        GameData_Fail(reader.Tag(), "the variable tables cannot be made");
        return false;
    }
    VM_MaxLocalCount = static_cast<int32_t>(locals);
    // Objects made at run time take the file's instance-variable count as
    // their slot count, which enumeration reads as "has members".
    VM_InstanceVariableCount = static_cast<int32_t>(instances);
    GameData.globalCount = static_cast<int32_t>(globals);
    GameData.instanceCount = static_cast<int32_t>(instances);
    TraceConsole->Output("got %d global variables\n", static_cast<int32_t>(globals));
    TraceConsole->Output("got %d instance variables\n", static_cast<int32_t>(instances));
    TraceConsole->Output("got %d local variables\n", static_cast<int32_t>(locals));
    // Defined ahead of the file's own records, so the name exists even when no record mentions it.
    if (GC_Enabled())
        VarId_Define("arguments", -1, kArgumentsSlot);

    // A name reference of 0 ends the list early, and trailing bytes too few for a record are not
    // read.
    for (uint32_t at = payload + kVariHead; at + kVariRecord <= payload + length; at += kVariRecord) {
        const uint32_t nameReference = DataReader::RawU32(at);
        if (nameReference == 0)
            break;
        const char* name = nullptr;
        if (!reader.Text(nameReference, &name, "variable name"))
            return false;
        int32_t scope = DataReader::RawI32(at + 4);
        int32_t slot = DataReader::RawI32(at + 8);
        // Slot -6 overrides the scope stored in the record. With the collector enabled,
        // "arguments" is sent to the same scope and slot as the definition above, so both refer to
        // one variable.
        if (slot == -6) {
            scope = -6;
            if (GC_Enabled() && strcmp(name, "arguments") == 0) {
                scope = -1;
                slot = kArgumentsSlot;
            }
        }
        const int32_t id = VarId_Define(name, scope, slot);
        if (id < 0 || id > kMaxVariableId) {
            GameData_Fail(nullptr, "Error on load\nUnable to find variable %s\n", name);
            return false;
        }
        // Here distances have 28 bits, so the sign is bit 27 and the four bits above are not part
        // of the distance.
        if (!PatchChain(reader.Tag(), name, DataReader::RawU32(at + 12), DataReader::RawU32(at + 16), id,
                        ChainKind::Variable, 28))
            return false;
    }
    return true;
}

bool FUNC_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("FUNC");
    uint32_t records = payload;
    uint32_t count = 0;
    if (GameData.newCodeLayout) {
        uint32_t entries = 0;
        // Too short even for the count word, which is taken as a chunk without functions.
        if (length < 4)
            return true;
        if (!reader.List(payload, &count, &entries, "function list"))
            return false;
        // Counts the leading word and is worked out in 64 bits so a huge count cannot wrap: 10
        // records need 4 + 120 = 124 bytes.
        if (4ull + static_cast<uint64_t>(kFuncRecord) * count > length) {
            GameData_Fail(reader.Tag(), "%u function records run past the chunk's %u bytes", count, length);
            return false;
        }
        records = entries;
    } else {
        if (length % kFuncRecord != 0) {
            GameData_Fail(reader.Tag(), "%u bytes are not whole records of %u bytes", length, kFuncRecord);
            return false;
        }
        // The old layout stores no count; the records fill the whole chunk.
        count = length / kFuncRecord;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = records + kFuncRecord * i;
        const char* name = nullptr;
        if (!reader.Text(DataReader::RawU32(at), &name, "function name"))
            return false;
        int32_t id = -1;
        // Each name must match a function the VM knows, even one with no occurrences, or the load
        // fails.
        if (!BuiltinFunction_FindByName(name, &id) || id < 0) {
            GameData_Fail(nullptr, "Error on load\nUnable to find function %s\n", name != nullptr ? name : "");
            return false;
        }
        if (!PatchChain(reader.Tag(), name, DataReader::RawU32(at + 4), DataReader::RawU32(at + 8), id,
                        ChainKind::Function, 32))
            return false;
    }
    if (!GameData.newCodeLayout)
        return true;
    const uint32_t lists = records + kFuncRecord * count;
    const uint32_t end = payload + length;
    // The local names follow the last record. A chunk that ends before their count word is
    // accepted without them.
    if (lists + 4 > end)
        return true;
    const uint32_t listCount = DataReader::RawU32(lists);
    // The count is checked before the cast to a signed number. The call gets the bytes left in the
    // chunk and the file's bounds, and reports false when the names run outside them.
    if (listCount > INT32_MAX || !VarId_LoadLocalNames(static_cast<int32_t>(listCount), DataFile.base + lists + 4,
                                                       end - lists - 4, DataFile.base, DataFile.size)) {
        GameData_Fail(reader.Tag(), "the local variable names at 0x%x run past the chunk or the file", lists);
        return false;
    }
    return true;
}

bool STRG_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("STRG");
    uint32_t count = 0;
    uint32_t offsets = 0;
    if (!reader.ChunkList(payload, length, &count, &offsets))
        return false;
    // Unregistered before the old array is freed, so the VM does not keep a pointer to released
    // memory.
    Bytecode_SetStringTable(STRINGS_CODE, nullptr, 0);
    MemFree(CodeChunks.strings);
    CodeChunks.strings = nullptr;
    CodeChunks.stringCount = 0;
    if (count == 0)
        return true;
    CodeChunks.strings = static_cast<const char**>(MEM_ALLOC_CLEAR(sizeof(char*) * count));
    if (CodeChunks.strings == nullptr)
        FatalOutOfMemory(sizeof(char*) * count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataReader::RawU32(offsets + 4 * i);
        char what[32];
        snprintf(what, sizeof what, "string %u", i);
        // The text starts 4 bytes into its record. The first test stops the addition from
        // wrapping, as a record at 0xFFFFFFFD would otherwise be read at offset 1.
        if (record > UINT32_MAX - 4 || !reader.Text(record + 4, &CodeChunks.strings[i], what))
            return false;
    }
    // Counted and registered only when every string has been checked; after a failure the VM has
    // no string table.
    CodeChunks.stringCount = static_cast<int32_t>(count);
    Bytecode_SetStringTable(STRINGS_CODE, CodeChunks.strings, CodeChunks.stringCount);
    return true;
}

bool TPAG_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("TPAG");
    uint32_t count = 0;
    uint32_t offsets = 0;
    if (!reader.ChunkList(payload, length, &count, &offsets))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = DataReader::RawU32(offsets + 4 * i);
        // An offset of 0 is accepted as an absent page, so whoever reads the table has to expect
        // it.
        if (entry != 0 && !reader.Range(entry, kTexturePageEntrySize, "texture page entry"))
            return false;
    }
    // Keeps the file offset of the table rather than a copy, so there is nothing to free. A failed
    // load does not reach this and leaves the previous table in place.
    CodeChunks.texturePages = offsets;
    CodeChunks.texturePageCount = static_cast<int32_t>(count);
    return true;
}

// Fills globalInit; an empty chunk succeeds and leaves the list null with count 0.
bool GLOB_Load(uint32_t payload, uint32_t length)
{
    return ReadCodeList("GLOB", payload, length, CodeChunks.globalInit, CodeChunks.globalInitCount);
}

// Works as GLOB_Load does, but on the separate gameEnd list.
bool VTEN_Load(uint32_t payload, uint32_t length)
{
    return ReadCodeList("VTEN", payload, length, CodeChunks.gameEnd, CodeChunks.gameEndCount);
}

void CodeChunks_Free()
{
    // Both registered tables are withdrawn before the memory behind them goes.
    Code_SetEntries(nullptr, 0);
    Bytecode_SetStringTable(STRINGS_CODE, nullptr, 0);
    MemFree(CodeChunks.entries);
    MemFree(CodeChunks.ranges);
    MemFree(CodeChunks.strings);
    MemFree(CodeChunks.globalInit);
    MemFree(CodeChunks.gameEnd);
    // Resets pointers, counts and the remapped flag together, so a second call has no stale
    // pointer to free and a later load starts afresh.
    CodeChunks = CodeChunkState();
}
