// The debugger's expressions (see DebugWatch.h).
#include "debugger/DebugWatch.h"

#include <cstring>
#include <string>
#include <vector>

#include "debugger/Breakpoints.h"
#include "console/Console.h"
#include "debugger/DebugPacket.h"
#include "instance/Instance.h"
#include "debugger/DebugData.h"
#include "debugger/DebugStructure.h"
#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/Code.h"
#include "vm/DebugLink.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/VMInterpreter.h"
#include "vm/VarId.h"

namespace {

// The longest expression taken: its bytecode, names and counts.
constexpr uint32_t kMaxCode = 65536;
constexpr uint32_t kMaxName = 1024;
constexpr uint32_t kPushInt = 0xC0070000u;
// An id patched into a variable operand replaces only these 28 bits; the top four bits stay as the
// debugger compiled them.
constexpr uint32_t kIdMask = 0x0FFFFFFFu;

// Counted bytes as a text; false when they do not fit the request.
bool ReadName(DebugPacketReader& in, std::string* name)
{
    const uint32_t count = in.U32();
    // The count is tested against the bytes left before the loop, so a corrupt length is refused
    // instead of being read through.
    if (in.Failed() || count > kMaxName || count > in.Remaining())
        return false;
    name->clear();
    for (uint32_t i = 0; i < count; ++i) {
        const char c = static_cast<char>(in.U8());
        // Zero bytes are dropped, so a name counted with its terminator still compares equal: the
        // bytes x, 0 give "x".
        if (c != '\0')
            name->push_back(c);
    }
    return !in.Failed();
}

// The operand word at offset + 4, when the word lies inside the code.
uint8_t* Operand(std::vector<uint8_t>& code, uint32_t offset)
{
    // The sum is taken in 64 bits because an offset near the top of the 32-bit range would wrap
    // and pass. In 16 bytes of code, offset 8 is the last one accepted (8 + 8 = 16); 12 is
    // refused.
    if ((offset & 3) != 0 || static_cast<uint64_t>(offset) + 8 > code.size())
        return nullptr;
    return code.data() + offset + 4;
}

// Reads a compiled expression and makes its bytecode ready to run from the
// paused code; false for a malformed one.
bool Compile(DebugPacketReader& in, const char* scriptName, std::vector<uint8_t>* code, int32_t* localCount)
{
    std::string name;
    if (!ReadName(in, &name))
        return false;
    const uint32_t size = in.U32();
    if (in.Failed() || size > kMaxCode || size > in.Remaining() || size % 4 != 0)
        return false;
    code->resize(size);
    for (uint32_t i = 0; i < size; ++i)
        (*code)[i] = in.U8();
    const uint32_t variables = in.U32();
    // The count itself is not bounded: a reader that runs out of data fails and ends the loop, and
    // the last return reports it.
    for (uint32_t v = 0; v < variables && !in.Failed(); ++v) {
        if (!ReadName(in, &name))
            return false;
        const uint32_t occurrences = in.U32();
        // An occurrence takes eight bytes, its kind and its offset. Dividing the remainder avoids
        // the overflow that multiplying the count could cause.
        if (occurrences > in.Remaining() / 8)
            return false;
        for (uint32_t o = 0; o < occurrences; ++o) {
            const uint32_t kind = in.U32();
            uint8_t* operand = Operand(*code, in.U32());
            if (operand == nullptr || kind > 3)
                return false;
            const int32_t id = VarId_FindByScope(name.c_str(), static_cast<int32_t>(kind), scriptName);
            // With id 100003 (0x186A3), an operand word 0x50000000 becomes 0x500186A3.
            Bytecode_PutWord(operand, (Bytecode_WordAt(operand) & ~kIdMask) | (static_cast<uint32_t>(id) & kIdMask));
        }
    }
    const uint32_t functions = in.U32();
    for (uint32_t f = 0; f < functions && !in.Failed(); ++f) {
        if (!ReadName(in, &name))
            return false;
        int32_t id = -1;
        BuiltinFunction_FindByName(name.c_str(), &id);
        const uint32_t occurrences = in.U32();
        if (occurrences > in.Remaining() / 4)
            return false;
        for (uint32_t o = 0; o < occurrences; ++o) {
            uint8_t* operand = Operand(*code, in.U32());
            if (operand == nullptr)
                return false;
            // Unlike a variable's, a function's operand is replaced as a whole word; if the lookup
            // leaves id untouched, that word is 0xFFFFFFFF.
            Bytecode_PutWord(operand, static_cast<uint32_t>(id));
        }
    }
    const uint32_t locals = in.U32();
    // The names are read only to reach the patches behind them; just their count is kept.
    for (uint32_t l = 0; l < locals && !in.Failed(); ++l) {
        if (!ReadName(in, &name))
            return false;
    }
    *localCount = static_cast<int32_t>(locals);
    const uint32_t patches = in.U32();
    if (patches > in.Remaining() / 4)
        return false;
    for (uint32_t p = 0; p < patches; ++p) {
        const uint32_t offset = in.U32();
        if (offset < 4 || (offset & 3) != 0 || static_cast<uint64_t>(offset) + 4 > code->size())
            return false;
        // Offset 12 rewrites the word at 8 and leaves the one at 12 alone, so an id the loops
        // above put there is the integer pushed.
        Bytecode_PutWord(code->data() + offset - 4, kPushInt);
    }
    return !in.Failed();
}

// Releases what the result holds first, so a value left by a run that failed midway is not leaked.
void SetUnable(ScriptValue* result)
{
    ReleaseValue(result);
    MakeStringValue(result, "Unable to evaluate");
}

// Self and other of an expression run without paused code.
CInstance* StandIn()
{
    // Made at the first call without paused code and kept from then on; callers must not delete
    // it.
    static CInstance* standIn = new CInstance(-1, -1, 0);
    return standIn;
}

}  // namespace

bool Debug_EvaluateWatch(DebugPacketReader& expression, ScriptValue* result)
{
    // The result must come in as a valid value, since its old content is released here.
    ReleaseValue(result);
    SetValueUnset(result);
    VMFrame* paused = VM_CurrentFrame;
    std::vector<uint8_t> bytes;
    int32_t localCount = 0;
    // Nothing of the interpreter's state has been changed yet, so this return has nothing to
    // restore.
    if (!Compile(expression, paused != nullptr ? paused->name : nullptr, &bytes, &localCount)) {
        SetUnable(result);
        return false;
    }
    // The run works on the paused frame's own locals, so the count must cover them too: an
    // expression naming 1 local in code with 6 runs with 6.
    if (paused != nullptr && paused->codeEntry != nullptr && paused->codeEntry->localCount > localCount)
        localCount = paused->codeEntry->localCount;
    CCode* code = new CCode(-1, "watch", bytes.data(), static_cast<int32_t>(bytes.size()), localCount, 0, 0);
    // The step mode and the error capture are set aside for the run and put back below on success
    // and failure alike; a return added in between would leave the game with the wrong ones.
    const int32_t stepMode = DebugStepState.mode;
    DebugStepState.mode = -1;
    const bool capture = ErrorCapture;
    ErrorCapture = true;
    // Cleared before the run, since a flag left from earlier would make a good expression count as
    // failed.
    ErrorCaptured = false;
    bool failed = !VMBuffer_Prepare(code->buffer, code->name);
    if (!failed) {
        CInstance* self = paused != nullptr ? paused->self : StandIn();
        CInstance* other = paused != nullptr ? paused->other : StandIn();
        NBObjectBase* locals = paused != nullptr ? VM_FrameLocals(paused) : nullptr;
        RunCode(code, self, other, result, locals, 0, nullptr, nullptr);
        // The paused frame becomes current again whatever the run left there, so the next watch
        // sees the same context.
        VM_CurrentFrame = paused;
        failed = ErrorCaptured;
    }
    ErrorCapture = capture;
    ErrorCaptured = false;
    DebugStepState.mode = stepMode;
    delete code;
    if (failed)
        SetUnable(result);
    return !failed;
}

void Debug_ReadWatches(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const uint32_t count = request.U32();
    reply.U32(count);
    // Each watch takes at least its number and five counts.
    for (uint32_t i = 0; i < count && request.Remaining() >= 24; ++i) {
        const uint32_t number = request.U32();
        ScriptValue result;
        // The return value is not needed: after a failure the result holds the text that is sent
        // in its place.
        Debug_EvaluateWatch(request, &result);
        reply.U32(number);
        Debug_WriteValue(reply, &result);
        ReleaseValue(&result);
        // Tested after the answer is written, so the watch that ran out of data still gets its
        // number and text.
        if (request.Failed())
            break;
    }
}

// Each doubtful case answers true, so the game stops rather than running past a breakpoint.
bool Debug_BreakHolds()
{
    const VMFrame* frame = VM_CurrentFrame;
    if (!g_IsVersion2Runtime || frame == nullptr || frame->codeEntry == nullptr)
        return true;
    // The upper 32 bits of the code address are the owner the breakpoint table is searched by,
    // together with the frame's position.
    const int32_t owner = static_cast<int32_t>(Debug_CodeAddress(frame->codeEntry) >> 32);
    const Breakpoint* entry = Breakpoint_Find(owner, frame->currentPc);
    if (entry == nullptr || entry->condition.empty())
        return true;
    // The table may change while the condition runs (the link is served
    // from long runs): the condition is read from a copy.
    const std::vector<uint8_t> bytes = entry->condition;
    DebugPacketReader condition(bytes.data(), bytes.size());
    ScriptValue result;
    const bool evaluated = Debug_EvaluateWatch(condition, &result);
    // The number 1 stops the game and 0.5 does not; a string result lets it run on.
    const bool holds = !evaluated || (result.Kind() == KIND_NUMBER && result.real > 0.5) ||
                       (result.Kind() == KIND_BOOL && result.real > 0.5);
    ReleaseValue(&result);
    return holds;
}
