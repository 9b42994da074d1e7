// Code objects, their buffers and Code_Execute.
#include "vm/Code.h"

#include <cstring>

#include "vm/Bytecode.h"
#include "vm/DebugLink.h"
#include "vm/GameEnd.h"
#include "vm/Profiler.h"
#include "vm/RuntimeError.h"
#include "vm/Script.h"
#include "vm/ScriptString.h"
#include "vm/VmServices.h"

// Builds code objects, binds each to a compiled routine or to bytecode, and runs them. An object
// made by index settles its binding once, in its constructor, so CompiledInterface or the entry
// table of Code_SetEntries has to be in place before it. Objects with a non-negative index sit on
// CodeList from construction until destruction. Code_Execute then goes by the object's kind and
// binding, handing bytecode to RunCode.
CCode* CodeList = nullptr;
int32_t CodeListCount = 0;
CompiledCodeInterface* CompiledInterface = nullptr;
bool Code_OldExecution = false;

namespace {

const CodeEntryInfo* s_entries = nullptr;
int32_t s_entryCount = 0;

uint8_t* CopyBytes(const void* bytes, int32_t length)
{
    // A length of 0 or less still gets one zeroed byte, so an owning buffer has a block to point
    // at; its length field of 0 is what keeps it from running.
    size_t size = length > 0 ? static_cast<size_t>(length) : 1;
    auto* copy = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size));
    if (copy == nullptr)
        FatalOutOfMemory(size);
    // Null bytes with a positive length leave a zeroed block of that length.
    if (bytes != nullptr && length > 0)
        memcpy(copy, bytes, static_cast<size_t>(length));
    return copy;
}

void LinkCode(CCode* code)
{
    // The mark tells the destructor that the object was never linked or counted, so it must not
    // touch the list or CodeListCount.
    if (code->index < 0) {
        code->unlisted = 1;
        return;
    }
    code->next = CodeList;
    CodeList = code;
    ++CodeListCount;
}

}  // namespace

// ---------------------------------------------------------------------------
// VMBuffer

VMBuffer::VMBuffer(const uint8_t* bytes, int32_t length, int32_t localCount, uint32_t argWord, int32_t startOffset,
                   bool borrow)
    : length(length > 0 ? length : 0), localCount(localCount), argWord(argWord),
      code(borrow ? const_cast<uint8_t*>(bytes) : CopyBytes(bytes, length)), startOffset(startOffset),
      m_ownsCode(!borrow)
{
}

VMBuffer::~VMBuffer()
{
    MemFree(handlers);
    MemFree(instructions);
    MemFree(handlerIndex);
    MemFree(stackShape);
    MemFree(shapeNodes);
    MemFree(refusal);
    // Borrowed bytes belong to the loaded data and may be shared by several entries, so only a
    // buffer's own copy is freed.
    if (m_ownsCode)
        MemFree(code);
}

void* VMBuffer::operator new(size_t size)
{
    return MemAllocObject(size);
}

void VMBuffer::operator delete(void* block)
{
    MemFree(block);
}

// ---------------------------------------------------------------------------
// CCode

CCode::CCode(int32_t index, const char* name, const uint8_t* bytes, int32_t length, int32_t localCount,
             uint32_t argWord, int32_t startOffset)
    : index(index), startOffset(startOffset), localCount(localCount)
{
    m_ownedName = VM_StrDup(name);
    this->name = m_ownedName;
    buffer = new VMBuffer(bytes, length, localCount, argWord, startOffset);
    // For example, argWord 0x4002 gives argCount 2 from the low 13 bits and flags 2, which is
    // CODE_FLAG_KEEP_LOCALS.
    argCount = static_cast<int32_t>(argWord & 0x1FFF);
    flags = static_cast<int32_t>((argWord >> 13) & 7);
    frameSourceText = sourceText;
    kind = CODE_KIND_RUN;
    ready = 1;
    LinkCode(this);
}

CCode::CCode(int32_t index, int32_t flag) : index(index)
{
    if (Code_HasCompiledCode()) {
        // An index the compiled code does not have runs nothing.
        if (index >= 0 && index < CompiledInterface->codeEntryCount) {
            // The name stays the table's own; m_ownedName remains null, so the destructor releases
            // nothing of the interface record.
            compiled = &CompiledInterface->scriptTable[index];
            name = compiled->name;
        }
    } else if (index >= 0 && index < s_entryCount) {
        const CodeEntryInfo& entry = s_entries[index];
        m_ownedName = VM_StrDup(entry.name);
        name = m_ownedName;
        buffer = new VMBuffer(entry.bytecode, entry.length, entry.localCount, entry.argWord, entry.startOffset, true);
        startOffset = entry.startOffset;
        localCount = entry.localCount;
        argCount = entry.argWord & 0x1FFF;
        flags = (entry.argWord >> 13) & 7;
        if (entry.sourceText != nullptr || entry.lineTable != nullptr)
            SetDebugInfo(entry.lineTable, entry.lineTableBytes, entry.sourceText);
    }
    // Comes after SetDebugInfo, which leaves frameSourceText null when there is no source copy;
    // sourceText is "" in that case.
    frameSourceText = sourceText;
    kind = flag == 1 ? CODE_KIND_RUN_FLAGGED : CODE_KIND_RUN;
    ready = 1;
    LinkCode(this);
}

CCode::~CCode()
{
    // A call site may remember this code.
    Script_NoteChange();
    if (unlisted == 0) {
        // Walking the links rather than the objects lets the head and a middle object be unhooked
        // the same way.
        for (CCode** link = &CodeList; *link != nullptr; link = &(*link)->next) {
            if (*link == this) {
                *link = next;
                --CodeListCount;
                break;
            }
        }
    }
    ReleaseValue(&constant);
    delete buffer;
    delete lineTable;
    MemFree(m_ownedName);
    MemFree(m_ownedSource);
}

void* CCode::operator new(size_t size)
{
    return MemAllocObject(size);
}

void CCode::operator delete(void* block)
{
    MemFree(block);
}

void CCode::SetDebugInfo(const LineTableEntry* pairs, int32_t byteLength, const char* text)
{
    // The VMBuffer serves here as a plain byte holder, with the table's size in its length: three
    // pairs of 8 bytes give 24.
    delete lineTable;
    lineTable = nullptr;
    if (pairs != nullptr && byteLength > 0)
        lineTable = new VMBuffer(reinterpret_cast<const uint8_t*>(pairs), byteLength, 0, 0, 0);
    // The old copy goes before text is read, so text must not point into this object's current
    // source.
    MemFree(m_ownedSource);
    m_ownedSource = VM_StrDup(text);
    sourceText = m_ownedSource != nullptr ? m_ownedSource : "";
    frameSourceText = m_ownedSource;
}

// ---------------------------------------------------------------------------
// Running

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int32_t flags)
{
    (void)flags;
    // This exit leaves both result and ErrorCaptured as they were, while a null code object still
    // clears the flag.
    if (Code_OldExecution || GameCodeStopped)
        return true;
    ErrorCaptured = false;
    if (code == nullptr)
        return true;
    if (code->kind == CODE_KIND_RUN || code->kind == CODE_KIND_RUN_FLAGGED) {
        // Read once, so that Push and Pop stay paired even if profiling is switched while the code
        // runs.
        const bool profiled = ProfilingActive;
        if (profiled)
            Profiler.Push(PROFILE_CODE, code->index);
        // A compiled routine takes only self and other, so result keeps its earlier value on this
        // path.
        if (code->compiled != nullptr) {
            if (code->compiled->routine != nullptr)
                code->compiled->routine(self, other);
        } else if (code->buffer != nullptr && code->buffer->length > 0) {
            RunCode(code, self, other, result, nullptr, 0, nullptr, nullptr);
        }
        if (profiled)
            Profiler.Pop();
    } else if (code->kind == CODE_KIND_CONSTANT && result != nullptr) {
        *result = code->constant;
    }
    return true;
}

bool Code_ExecuteOrReport(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int32_t flags)
{
    return Code_Execute(self, other, code, result, flags);
}

bool Code_ExecuteOrDiscard(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int32_t flags)
{
    return Code_Execute(self, other, code, result, flags);
}

void DeleteCodeObject(CCode* code)
{
    delete code;
}

// ---------------------------------------------------------------------------
// The loaded game's code entries

bool Code_HasCompiledCode()
{
    return CompiledInterface != nullptr && CompiledInterface->scriptTable != nullptr &&
           CompiledInterface->codeEntryCount > 0;
}

void Code_SetEntries(const CodeEntryInfo* entries, int32_t count)
{
    // Keeps a positive count tied to a non-null table; the CCode constructor checks only the index
    // against the count before it reads an entry.
    if (entries == nullptr || count <= 0) {
        entries = nullptr;
        count = 0;
    }
    // Code objects that already exist keep the bytecode they were bound to; only later ones see
    // the new table.
    s_entries = entries;
    s_entryCount = count;
}

int32_t Code_EntryCount()
{
    // Counts bytecode entries only, even when compiled code is what new objects bind to.
    return s_entryCount;
}

bool Code_HasAnyCode()
{
    return Code_HasCompiledCode() || s_entryCount > 0;
}
