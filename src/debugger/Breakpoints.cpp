// The debugger's breakpoints and steps (see Breakpoints.h).
#include "debugger/Breakpoints.h"

#include <cstring>

#include "console/Console.h"
#include "debugger/DebugPacket.h"
#include "vm/Bytecode.h"
#include "vm/Code.h"
#include "vm/DebugLink.h"
#include "vm/FastCode.h"
#include "vm/VMInterpreter.h"

namespace {

// Keeps a table of breakpoints and writes their break words into bytecode or takes them out.
// Debug_SetBreakpoints fills the table from a request, but adding only records an entry and the
// word it will replace; Breakpoints_Apply does the writing and Breakpoints_RestoreCode undoes it
// while keeping the entries. Whatever touches bytecode finds its place through InstructionAt
// first. Debug_Step is separate from the table: it records where the game stands for the
// interpreter to compare against.
Breakpoint s_table[BREAKPOINT_TABLE_SIZE];
bool s_suspended = false;
// Set by the first breakpoint request whose count could be read, even a count of 0;
// Breakpoints_Init clears it.
bool s_received = false;

// The word of the pair's instruction in its code entry's bytecode, or null
// when the pair names none.
uint8_t* InstructionAt(int32_t codeIndex, int32_t offset)
{
    // Instructions start on 4-byte words, so an offset such as 6 cannot name one.
    if (codeIndex < 0 || offset < 0 || (offset & 3) != 0)
        return nullptr;
    CCode* code = CodeList;
    while (code != nullptr && code->index != codeIndex)
        code = code->next;
    // An entry with a compiled form or without a buffer offers no bytecode to patch.
    if (code == nullptr || code->compiled != nullptr || code->buffer == nullptr)
        return nullptr;
    VMBuffer* buffer = code->buffer;
    // The whole 4-byte word must lie inside the code. Preparing the buffer comes before its
    // instruction tables are read below.
    if (offset > buffer->length - 4 || !VMBuffer_Prepare(buffer, code->name))
        return nullptr;
    const int32_t instruction = buffer->handlerIndex[offset / 4];
    // The instruction found must start exactly at the offset; otherwise a break word would land in
    // the middle of one.
    if (instruction < 0 || instruction >= buffer->instructionCount ||
        buffer->instructions[instruction].offset != offset)
        return nullptr;
    return buffer->code + offset;
}

Breakpoint* Find(int32_t codeIndex, int32_t offset)
{
    // Removals leave gaps, so the search goes on past free entries.
    for (int i = 0; i < BREAKPOINT_USABLE; ++i) {
        if (s_table[i].codeIndex == codeIndex && s_table[i].offset == offset)
            return &s_table[i];
    }
    return nullptr;
}

}  // namespace

void Breakpoints_Init()
{
    Breakpoints_Clear();
    s_suspended = false;
    s_received = false;
    VM_DebugInstructionCount = 0;
}

// Forgets the entries without touching bytecode. Break words still in place need
// Breakpoints_RestoreCode first, since the saved words are lost here.
void Breakpoints_Clear()
{
    for (Breakpoint& entry : s_table)
        entry = Breakpoint();
}

bool Breakpoint_Add(int32_t codeIndex, int32_t offset, const uint8_t* condition, uint32_t conditionSize)
{
    uint8_t* at = InstructionAt(codeIndex, offset);
    if (at == nullptr || Find(codeIndex, offset) != nullptr)
        return false;
    for (int i = 0; i < BREAKPOINT_USABLE; ++i) {
        Breakpoint& entry = s_table[i];
        if (entry.codeIndex != -1)
            continue;
        entry.codeIndex = codeIndex;
        entry.offset = offset;
        // Read while the code is clean: a break word found here would be saved as if it were the
        // original instruction.
        entry.savedWord = Bytecode_WordAt(at);
        entry.condition.assign(condition, condition + conditionSize);
        return true;
    }
    return false;
}

void Breakpoint_Remove(int32_t codeIndex, int32_t offset)
{
    // The entry is freed even if its code can no longer be found; the word is put back only where
    // a break word still stands.
    Breakpoint* entry = Find(codeIndex, offset);
    if (entry == nullptr)
        return;
    uint8_t* at = InstructionAt(codeIndex, offset);
    if (at != nullptr && Bytecode_WordAt(at) == BREAK_WORD)
        Bytecode_PutWord(at, entry->savedWord);
    *entry = Breakpoint();
}

const Breakpoint* Breakpoint_Find(int32_t codeIndex, int32_t offset)
{
    return Find(codeIndex, offset);
}

int Breakpoint_Count()
{
    int count = 0;
    for (const Breakpoint& entry : s_table)
        count += entry.codeIndex != -1 ? 1 : 0;
    return count;
}

void Breakpoints_Apply()
{
    if (s_suspended)
        return;
    for (const Breakpoint& entry : s_table) {
        if (entry.codeIndex == -1)
            continue;
        // Applying twice does no harm, as the saved word was taken in Breakpoint_Add. An entry
        // whose code is not found stays in the table for the next call.
        if (uint8_t* at = InstructionAt(entry.codeIndex, entry.offset))
            Bytecode_PutWord(at, BREAK_WORD);
    }
}

void Breakpoints_RestoreCode()
{
    for (const Breakpoint& entry : s_table) {
        if (entry.codeIndex == -1)
            continue;
        uint8_t* at = InstructionAt(entry.codeIndex, entry.offset);
        // Only a break word of ours is put back: the code may have been
        // loaded afresh since it was written.
        if (at != nullptr && Bytecode_WordAt(at) == BREAK_WORD)
            Bytecode_PutWord(at, entry.savedWord);
    }
}

void Breakpoints_Suspend()
{
    Breakpoints_RestoreCode();
    s_suspended = true;
}

void Breakpoints_Resume()
{
    if (DebugServer == nullptr || !s_suspended)
        return;
    // Cleared first, because Breakpoints_Apply does nothing while it is set.
    s_suspended = false;
    Breakpoints_Apply();
}

bool Breakpoints_Suspended()
{
    return s_suspended;
}

bool Breakpoints_Received()
{
    return s_received;
}

void Debug_SetBreakpoints(DebugPacketReader& request)
{
    const uint32_t count = request.U32();
    if (request.Failed())
        return;
    s_received = true;
    // Each breakpoint takes at least 12 bytes: a count beyond the packet
    // ends with it.
    for (uint32_t i = 0; i < count && !request.Failed(); ++i) {
        const uint64_t address = request.U64();
        const uint32_t set = request.U32();
        std::vector<uint8_t> condition;
        if (g_IsVersion2Runtime) {
            const uint32_t size = request.U32();
            // Checked before the resize, so the size read never reserves more than the packet
            // still holds. Breakpoints handled earlier in the request stay set.
            if (size > BREAKPOINT_CONDITION_MAX || size > request.Remaining())
                return;
            condition.resize(size);
            for (uint32_t b = 0; b < size; ++b)
                condition[b] = static_cast<uint8_t>(request.U8());
        }
        if (request.Failed())
            return;
        // Address 0x0000000500000010 is code entry 5, offset 16.
        const int32_t codeIndex = static_cast<int32_t>(address >> 32);
        const int32_t offset = static_cast<int32_t>(address & 0xFFFFFFFFu);
        if (set != 0) {
            // A refused breakpoint is only reported; the rest of the request goes on.
            if (!Breakpoint_Add(codeIndex, offset, condition.data(), static_cast<uint32_t>(condition.size())))
                DebugConsole->Output("Breakpoint at code %d offset %d not set\n", codeIndex, offset);
        } else {
            Breakpoint_Remove(codeIndex, offset);
        }
    }
}

bool Debug_Step(uint32_t mode)
{
    if (mode > 2)
        return false;
    DebugStepStateRecord& step = DebugStepState;
    const VMFrame* frame = VM_CurrentFrame;
    if (frame != nullptr) {
        step.code = frame->codeEntry;
        step.line = Bytecode_SourceLine(VM_CurrentLineEntry(frame), frame->sourceText, nullptr);
        // Sums callDepth + 1 over the frame and its parents: frames with call depths 2 and 0 give
        // 3 + 1 = 4.
        int32_t depth = 0;
        for (const VMFrame* walk = frame; walk != nullptr; walk = walk->parent)
            depth += walk->callDepth + 1;
        step.depth = depth;
    } else {
        // With no frame running there is no place to step from: no code, line -1 and depth 0.
        step.code = nullptr;
        step.line = -1;
        step.depth = 0;
    }
    step.mode = static_cast<int32_t>(mode);
    return true;
}
