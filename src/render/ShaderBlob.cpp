// Reading compiled shader blobs (see ShaderBlob.h).
#include "render/ShaderBlob.h"

#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// A constant buffer holds at most 4096 registers of 16 bytes.
constexpr uint32_t kMaxConstantBufferBytes = 65536;

// Copies the bytes because an offset in a blob need not be a multiple of four. It does no range
// check: the caller must have made sure that at + 4 bytes are readable.
uint32_t Word(const uint8_t* bytes, size_t at)
{
    uint32_t value;
    memcpy(&value, bytes + at, sizeof value);
    return value;
}

struct BlobReader {
    const uint8_t* bytes;
    size_t available;
    const char* why;

    bool Fail(const char* reason)
    {
        // Keeps the first reason only, so the text reported names the check that failed first. The
        // false it returns lets checks end with a plain return of this call.
        if (why == nullptr)
            why = reason;
        return false;
    }
    // A table of count entries of entrySize bytes at offset.
    bool Table(uint32_t offset, uint32_t count, size_t entrySize, const char* reason)
    {
        // An empty table passes whatever its offset says, since nothing will be read from it.
        if (count == 0)
            return true;
        // The sum is done in 64 bits because a 32-bit product could wrap and pass: 0x10000000
        // entries of 32 bytes would come out as 0.
        if (offset == 0 || uint64_t{offset} + uint64_t{count} * entrySize > available)
            return Fail(reason);
        return true;
    }
    // The name at offset as a block of its own; null for offset 0.
    bool Name(uint32_t offset, char** out)
    {
        *out = nullptr;
        if (offset == 0)
            return true;
        // The offset test comes first, because available - offset would wrap for an offset past
        // the end. The search then proves that a terminator exists inside the readable bytes, so
        // the copy cannot run on past them.
        if (offset >= available || memchr(bytes + offset, 0, available - offset) == nullptr)
            return Fail("a name runs past the end of the file");
        *out = VM_StrDup(reinterpret_cast<const char*>(bytes + offset));
        return true;
    }
};

}  // namespace

bool ShaderBlob_Load(const uint8_t* bytes, size_t available, ShaderBlobInfo* out, const char** why)
{
    // Cleared before the first check, so a caller that gets false holds no stray pointers.
    memset(out, 0, sizeof *out);
    BlobReader reader{bytes, available, nullptr};
    if (bytes == nullptr || available < SHADER_BLOB_HEADER_BYTES) {
        *why = "its header runs past the end of the file";
        return false;
    }
    ShaderBlobInfo info = {};
    // These reads need no further checks: the last header word starts at 48 and ends at 52, the
    // header size tested above.
    info.constantBufferCount = Word(bytes, 4);
    info.uniformCount = Word(bytes, 8);
    info.samplerCount = Word(bytes, 12);
    info.inputCount = Word(bytes, 20);
    const uint32_t bytecodeSize = Word(bytes, 24);
    const uint32_t bytecode = Word(bytes, 48);
    // The tables are checked before anything is allocated, which also bounds the counts: with
    // 10000 readable bytes, at most 312 uniforms of 32 bytes can pass. The bytecode is checked as
    // a single entry of its own size.
    bool ok =
        reader.Table(Word(bytes, 28), info.constantBufferCount, 20, "its constant-buffer table runs past the end") &&
        reader.Table(Word(bytes, 32), info.uniformCount, 32, "its uniform table runs past the end") &&
        reader.Table(Word(bytes, 36), info.samplerCount, 12, "its sampler table runs past the end") &&
        reader.Table(Word(bytes, 44), info.inputCount, 20, "its input table runs past the end") &&
        (bytecodeSize == 0 || reader.Table(bytecode, 1, bytecodeSize, "its bytecode runs past the end"));
    if (!ok) {
        *why = reader.why;
        return false;
    }
    // The tables are zeroed, so if a later name fails, the entries not yet reached hold null names
    // when ShaderBlob_Free walks them.
    info.constantBuffers = ShaderBlob_AllocTable<ShaderBlobConstantBuffer>(info.constantBufferCount);
    info.uniforms = ShaderBlob_AllocTable<ShaderBlobUniform>(info.uniformCount);
    info.samplers = ShaderBlob_AllocTable<ShaderBlobSampler>(info.samplerCount);
    info.inputs = ShaderBlob_AllocTable<ShaderBlobInput>(info.inputCount);
    for (uint32_t i = 0; ok && i < info.constantBufferCount; ++i) {
        // With the table at 100, entry 2 begins at 140, its register is at 144 and its size at
        // 156. The whole table was checked above, so these words can be read even when the name
        // has failed.
        const size_t at = Word(bytes, 28) + 20 * size_t{i};
        ShaderBlobConstantBuffer& entry = info.constantBuffers[i];
        ok = reader.Name(Word(bytes, at), &entry.name);
        entry.reg = Word(bytes, at + 4);
        entry.size = Word(bytes, at + 16);
        if (ok && entry.size > kMaxConstantBufferBytes)
            ok = reader.Fail("a constant buffer is larger than 65536 bytes");
    }
    // Only the name is checked here. The buffer, offset and size are copied as they stand, so code
    // using them must compare them with the constant buffers itself.
    for (uint32_t i = 0; ok && i < info.uniformCount; ++i) {
        const size_t at = Word(bytes, 32) + 32 * size_t{i};
        ShaderBlobUniform& entry = info.uniforms[i];
        ok = reader.Name(Word(bytes, at), &entry.name);
        entry.buffer = Word(bytes, at + 4);
        entry.offset = Word(bytes, at + 8);
        entry.size = Word(bytes, at + 12);
        entry.kind = Word(bytes, at + 16);
        entry.columns = Word(bytes, at + 20);
        entry.rows = Word(bytes, at + 24);
        entry.elements = Word(bytes, at + 28);
    }
    for (uint32_t i = 0; ok && i < info.samplerCount; ++i) {
        const size_t at = Word(bytes, 36) + 12 * size_t{i};
        ok = reader.Name(Word(bytes, at), &info.samplers[i].name);
        info.samplers[i].reg = Word(bytes, at + 4);
    }
    for (uint32_t i = 0; ok && i < info.inputCount; ++i) {
        const size_t at = Word(bytes, 44) + 20 * size_t{i};
        ok = reader.Name(Word(bytes, at), &info.inputs[i].semantic);
        info.inputs[i].index = Word(bytes, at + 4);
    }
    if (!ok) {
        // Frees the tables and the names copied so far; out was cleared at the start and never
        // received them.
        ShaderBlob_Free(&info);
        *why = reader.why;
        return false;
    }
    *out = info;
    // The tables and names now belong to the caller, who releases them with ShaderBlob_Free.
    return true;
}

void ShaderBlob_Free(ShaderBlobInfo* info)
{
    // Names go before the tables that hold their pointers. The null tests cover a record whose
    // count is set but whose table was never allocated.
    for (uint32_t i = 0; info->constantBuffers != nullptr && i < info->constantBufferCount; ++i)
        MemFree(info->constantBuffers[i].name);
    for (uint32_t i = 0; info->uniforms != nullptr && i < info->uniformCount; ++i)
        MemFree(info->uniforms[i].name);
    for (uint32_t i = 0; info->samplers != nullptr && i < info->samplerCount; ++i)
        MemFree(info->samplers[i].name);
    for (uint32_t i = 0; info->inputs != nullptr && i < info->inputCount; ++i)
        MemFree(info->inputs[i].semantic);
    MemFree(info->constantBuffers);
    MemFree(info->uniforms);
    MemFree(info->samplers);
    MemFree(info->inputs);
    memset(info, 0, sizeof *info);
}
