// The code chunks: CODE (the code entries and their bytecode), VARI (the
// variables the bytecode names), FUNC (the functions it calls, and the local
// names of each code entry), STRG (the string table), GLOB and VTEN (the code
// run once at start and at the game's end) and TPAG (texture-page entries).
//
// The bytecode names variables and functions through chains of fix-ups: each
// VARI or FUNC record gives the file offset of its first occurrence and the
// number of occurrences, and each occurrence's operand word holds the
// distance to the next one until the loader writes the resolved id into it.
//
// Invariants:
// - Every code entry in the table has been checked: its bytecode lies inside
//   the loaded block, its length is whole words, its start lies inside it.
// - An occurrence is patched only after it has been checked: 4-byte aligned,
//   its instruction word and operand word both inside one code entry's
//   bytecode, on a word of that bytecode. A chain may not name more
//   occurrences than the bytecode has room for. The first bad occurrence
//   fails the load with the chunk, the record's name and the offset.
// - The string table's texts point into the block; the interpreter's string
//   pushes read them through Bytecode_SetStringTable.
#pragma once

#include <cstdint>

struct CodeEntryInfo;

struct CodeRange {
    uint32_t start;
    uint32_t end;
};

struct CodeChunkState {
    bool loaded = false;
    bool remapped = false;
    CodeEntryInfo* entries = nullptr;
    int32_t entryCount = 0;
    // The distinct bytecode blocks of the entries, ascending by start.
    CodeRange* ranges = nullptr;
    int32_t rangeCount = 0;
    uint64_t codeBytes = 0;
    const char** strings = nullptr;
    int32_t stringCount = 0;
    uint32_t variPayload = 0;
    uint32_t variWords = 0;
    uint32_t texturePages = 0;  // file offset of the TPAG entry offsets
    int32_t texturePageCount = 0;
    int32_t* globalInit = nullptr;
    int32_t globalInitCount = 0;
    int32_t* gameEnd = nullptr;
    int32_t gameEndCount = 0;
};
extern CodeChunkState CodeChunks;

// Reads and checks the code entries (pre-pass) and gives them to the code
// objects (Code_SetEntries).
bool Code_Load(uint32_t payload, uint32_t length);
// Main pass: rewrites the old instruction numbering of every entry of an old
// layout (once per load); nothing for the new layout.
bool Code_PrepareBytecode(uint32_t payload, uint32_t length);
// Rewrites old opcodes to the current numbering in place, word by word,
// stepping over operands; an operand cut off by the end stops the walk.
void Code_RemapOldOpcodes(uint8_t* bytecode, uint32_t length);
// Defines the variables and patches their chains (pre-pass). A chunk shorter
// than 32 bytes is ignored.
bool VARI_Load(uint32_t payload, uint32_t length);
// Resolves the functions and patches their chains, then reads the local
// names (main pass).
bool FUNC_Load(uint32_t payload, uint32_t length);
bool STRG_Load(uint32_t payload, uint32_t length);
bool TPAG_Load(uint32_t payload, uint32_t length);
bool GLOB_Load(uint32_t payload, uint32_t length);
bool VTEN_Load(uint32_t payload, uint32_t length);
// Forgets everything above (the code objects' entry table too).
void CodeChunks_Free();
