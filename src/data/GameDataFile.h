// The game data file: finding and reading it whole, the two walks over its
// chunks (the header pre-pass and the main pass that hands every chunk to its
// reader in file order), the debugger side file beside it, the preparation
// steps that turn the loaded records into a runnable game, and the end of a
// failed load.
//
// The file is an IFF container: "FORM", a 32-bit length of everything after
// it, then chunks {4-byte tag, 32-bit payload length, payload} back to back.
//
// Invariants:
// - A walk reads nothing unless the file starts with "FORM" and its length
//   field equals the file size less 8, and every chunk's payload lies inside
//   the file; otherwise the load fails with a message saying what is wrong.
// - The first failure of a load is kept (GameData_FailureText); the step
//   that met it returns false and the steps after it do not run.
// - A failed load ends the process with exit code 1 (GameData_EndAfterFailure)
//   unless the running game was started by another game, which then ends
//   instead; the steps themselves only report, so callers and tests can read
//   the failure first.
// Main thread only.
#pragma once

#include <cstdint>

struct CodeEntryInfo;
struct CompiledCodeInterface;

struct GameDataFileState {
    char* gameFilePath = nullptr;
    char* firstGameFilePath = nullptr;
    // The file as read (also DataFile's block); owned.
    uint8_t* block = nullptr;
    uint32_t size = 0;
    // Format version above 14: the newer layouts of CODE, VARI and FUNC.
    bool newCodeLayout = false;
    // The variable counts the VARI chunk gave.
    int32_t globalCount = 0;
    int32_t instanceCount = 0;
    // The debugger side file and its three tables (offsets into it, past
    // each table's count word).
    uint8_t* debugBlock = nullptr;
    uint32_t debugSize = 0;
    uint32_t debugInfoTable = 0;
    uint32_t debugInfoCount = 0;
    uint32_t sourceTable = 0;
    uint32_t sourceCount = 0;
    uint32_t instanceTable = 0;
    uint32_t instanceTableCount = 0;
};
extern GameDataFileState GameData;

// The routine of the compiled game code that fills its interface record;
// null: the game has no compiled code (the record stays empty).
using CompiledCodeFill = void (*)(CompiledCodeInterface* record);
void CompiledCode_SetFill(CompiledCodeFill fill);

// A load's message: on the release console, and in a message box (the data
// services' showMessage) unless the run is headless.
void GameData_ShowMessage(const char* text);

// Reads the game file whole (and the debugger side file beside it, when
// there is one) and has the compiled code fill its interface record. False,
// with the failure kept, when there is no file name or the file cannot be
// read.
bool RunnerLoadGame(const char* gameFileName);
// The header pre-pass over a block (the loaded file's, or a test's): the
// header chunks, CODE, VARI and STRG. False on a malformed file or chunk.
bool ScanChunks(uint8_t* block, uint32_t size);
// The main pass over the loaded file.
bool LoadGameData();
// Resets the asset tables, makes the variable tables and the global object,
// dispatches every chunk to its reader in file order and resolves the
// compiled code's names. An unknown tag is reported ("unknown Chunk %s:%d")
// and the walk goes on, but the result is false; a malformed chunk stops the
// walk.
bool ProcessChunks(uint8_t* block, uint32_t size);
// The preparation steps in order (constants, scripts with the global
// initialisation code, time lines, objects, rooms); the first that fails
// shows its message and stops the sequence.
bool PrepareGame();
// Walks the debugger side file (the block is kept) and records its tables.
// A damaged side file is no error: its tables stay empty.
bool DebugInfo_Load(uint8_t* block, uint32_t size);
// Gives a code entry its source text and line table from the side file,
// when the side file has them for that index.
void DebugInfo_ForEntry(int32_t index, CodeEntryInfo* entry);
// The name the side file gives the n-th instance creation code (counted over
// the rooms in order), or null.
const char* DebugInfo_InstanceName(int32_t n);
// Frees every table the load made, the compiled code's interface record,
// the debugger side file and the file's block.
void FreeGameData();
// The process's end: forgets the first game file path, which every pass of
// one process keeps.
void GameData_EndProcess();

// The whole load as the start-up runs it, without the window steps between:
// RunnerLoadGame, ScanChunks, LoadGameData, PrepareGame. On a failure it
// ends through GameData_EndAfterFailure and returns false (in a chained game
// only: otherwise the process has ended).
bool GameData_Start(const char* gameFileName);
// Shows the kept failure as an aborting error ("ERROR!!! :: ..." on the
// release console), unless it has been shown already.
void GameData_ReportFailure();
// Reports the kept failure (GameData_ReportFailure), then ends the process with
// exit code 1, or, when the game was started by another game, ends the game.
void GameData_EndAfterFailure();
