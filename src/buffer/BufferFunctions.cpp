// The buffer built-ins (see BufferFunctions.h).
#include "buffer/BufferFunctions.h"

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// The buffer of argument 0; null after the fatal report.
Buffer_Standard* Arg(const ScriptValue* args)
{
    // The index is read once for both the lookup and the message. Callers just return on null,
    // since the report has been made by then.
    const int32_t index = GetArgInt32(args, 0);
    Buffer_Standard* buffer = Buffer_Get(index);
    if (buffer == nullptr)
        ReportError("Illegal Buffer Index %d", index);
    return buffer;
}

// The buffer of argument 0 for the queries that answer an index naming no
// buffer, or a value that is not an index at all, with their preset.
Buffer_Standard* QuietArg(const ScriptValue* args)
{
    // The kind is checked first so that a value of another kind never reaches GetArgInt32 and
    // simply counts as no buffer.
    switch (args[0].Kind()) {
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL:
        return Buffer_Get(GetArgInt32(args, 0));
    default:
        return nullptr;
    }
}

// The result is -1 until a buffer exists, so each early return leaves that answer. The arguments
// are size, kind and alignment, and the kind goes on to Buffer_Create as given.
void F_BufferCreate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 3)
        return;
    const int32_t size = GetArgInt32(args, 0);
    const int32_t alignment = GetArgInt32(args, 2);
    // The Buffer_Standard constructor adds the alignment to the size without a check of its own,
    // so the range has to be enforced before it runs.
    if (size < 0 || size > BUFFER_MAX_SIZE) {
        ReportError("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        ReportError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    Result_SetReal(result, Buffer_Create(size, GetArgInt32(args, 1), alignment));
}

void F_BufferDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Looked up without Arg, so deleting an index that names no buffer does nothing and reports
    // nothing.
    const int32_t index = GetArgInt32(args, 0);
    const Buffer_Standard* buffer = Buffer_Get(index);
    if (buffer == nullptr)
        return;
    // A count above 0 means that engine objects still hold the buffer; freeing it now could leave
    // them pointing at freed memory.
    if (buffer->useCount > 0) {
        ReportError("Cannot delete buffer, it's in use by %d others", buffer->useCount);
        return;
    }
    Buffer_Free(index);
}

// Passes Write's status on to the script: 0 for written, -1 or -2 for a refusal, and -4 from a
// fast buffer given a code other than 1. Missing arguments also give -1.
void F_BufferWrite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 3)
        return;
    // Passing &args[2] makes the value argument 0 of its own list, which is how Write and
    // Buffer_EncodeNumber fetch it.
    if (Buffer_Standard* buffer = Arg(args))
        Result_SetReal(result, buffer->Write(GetArgInt32(args, 1), &args[2]));
}

void F_BufferRead(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    if (argCount < 2)
        return;
    Buffer_Standard* buffer = Arg(args);
    if (buffer == nullptr)
        return;
    // The status alone is not enough, since a bad code also fails but leaves 0. The -3 alone is
    // not enough either, since a stored real can be -3 and is then read with status 0. Both
    // together mean a read past the end.
    if (buffer->Read(GetArgInt32(args, 1), result) != 0 && result->Kind() == KIND_NUMBER && result->real == -3.0) {
        ReportError("Attempting to read from outside the buffer, returning 0");
        Result_SetReal(result, 0);
    }
}

// The undefined set first is what the script gets for an offset out of range on a standard buffer,
// because Peek then leaves the result alone. A fast buffer answers 0 instead.
void F_BufferPeek(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetUndefined(result);
    if (argCount < 3)
        return;
    if (Buffer_Standard* buffer = Arg(args))
        buffer->Peek(GetArgInt32(args, 1), GetArgInt32(args, 2), result);
}

void F_BufferPoke(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // The offset comes before the code, as in buffer_peek. Poke gives no status, so a value that
    // does not fit changes nothing and is not reported.
    if (Buffer_Standard* buffer = Arg(args))
        buffer->Poke(GetArgInt32(args, 1), GetArgInt32(args, 2), &args[3]);
}

void F_BufferSeek(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 3)
        return;
    // Answers with the position reached, which can differ from the one asked for: a negative
    // offset from the start gives 0, and a relative move on a wrap buffer is folded back below its
    // size.
    if (Buffer_Standard* buffer = Arg(args))
        Result_SetReal(result, static_cast<double>(buffer->Seek(GetArgInt32(args, 1), GetArgInt32(args, 2))));
}

// Gives the stored position, neither aligned nor clamped. The next typed access may round it up
// first: with alignment 4, a tell of 5 is followed by a write at 8.
void F_BufferTell(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    if (const Buffer_Standard* buffer = Arg(args))
        Result_SetReal(result, static_cast<double>(buffer->Tell()));
}

// Gives the full size, which can be more than the used part that saving and compressing work on.
void F_BufferGetSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    if (const Buffer_Standard* buffer = Arg(args))
        Result_SetReal(result, buffer->Size());
}

// Looks the buffer up through QuietArg, so a bad index answers -1 without the report that
// buffer_get_size makes.
void F_BufferGetType(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    if (const Buffer_Standard* buffer = QuietArg(args))
        Result_SetReal(result, buffer->Kind());
}

// The answer is the alignment in use, already rounded by Buffer_AlignmentFor, so it can differ
// from the request: 5 is kept as 8.
void F_BufferGetAlignment(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    if (const Buffer_Standard* buffer = QuietArg(args))
        Result_SetReal(result, buffer->Alignment());
}

void F_BufferExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetBool(result, false);
    if (argCount >= 1 && QuietArg(args) != nullptr)
        Result_SetBool(result, true);
}

// Needs no buffer, only a value code. Text codes and unknown codes give 0, so a script cannot use
// this to measure a string.
void F_BufferSizeof(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, Buffer_SizeOfType(GetArgInt32(args, 0)));
}

// The address of the buffer's bytes, as a pointer value (not owned) that a
// native function takes in a string position. It is good only until the
// buffer is resized or deleted.
void F_BufferGetAddress(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    if (const Buffer_Standard* buffer = Arg(args)) {
        Result_SetPtr(result, buffer->Data());
    }
}

// A refused size changes nothing, so the buffer keeps its bytes and its address. A successful call
// moves the bytes to a new block, and any address from buffer_get_address must be fetched again.
void F_BufferResize(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    Buffer_Standard* buffer = Arg(args);
    if (buffer != nullptr && !buffer->Resize(GetArgInt32(args, 1)))
        ReportError("buffer_resize: Illegal size %d", GetArgInt32(args, 1));
}

void F_BufferFill(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    // The script gives the count last, while Fill takes it second. A stride of -1 puts the values
    // at multiples of the alignment and true clears the gaps: one-byte values with alignment 4 are
    // each followed by three zero bytes.
    if (Buffer_Standard* buffer = Arg(args))
        buffer->Fill(GetArgInt32(args, 1), GetArgInt32(args, 4), GetArgInt32(args, 2), &args[3], -1, true);
}

void F_BufferCopy(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    if (argCount < 5)
        return;
    // The destination index is argument 3, after the source's offset and count. When both indexes
    // are bad, only the source is reported.
    const int32_t sourceIndex = GetArgInt32(args, 0);
    const int32_t destinationIndex = GetArgInt32(args, 3);
    Buffer_Standard* source = Buffer_Get(sourceIndex);
    Buffer_Standard* destination = Buffer_Get(destinationIndex);
    if (source == nullptr) {
        ReportError("Illegal Source Buffer Index %d", sourceIndex);
        return;
    }
    if (destination == nullptr) {
        ReportError("Illegal Destination Buffer Index %d", destinationIndex);
        return;
    }
    // Compares the objects found, not the index values, so the copy below always works on two
    // distinct buffers.
    if (source == destination) {
        ReportError("Source and Destination buffers can't be the same");
        return;
    }
    source->Copy(GetArgInt32(args, 1), GetArgInt32(args, 2), destination, GetArgInt32(args, 4));
}

void F_BufferSave(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    if (argCount < 2)
        return;
    // Offset 0 and size -1 select the whole used part. Save's answer is not passed on, so the
    // result is 0 either way.
    if (const Buffer_Standard* buffer = Arg(args))
        buffer->Save(GetArgText(args, 1), 0, -1);
}

void F_BufferSaveExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // The range is cut to the used part by CopyRange, so bytes past the used size do not reach the
    // file.
    if (const Buffer_Standard* buffer = Arg(args))
        buffer->Save(GetArgText(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
}

void F_BufferLoad(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    const char* name = GetArgText(args, 0);
    // Starts empty and of the grow kind, so that it can take on the size of what is loaded. It
    // belongs to this function until Buffer_Adopt, hence the delete on failure.
    auto* buffer = new Buffer_Standard();
    if (!buffer->Load(name, 0, -1, 0)) {
        delete buffer;
        ReportError("Cannot load buffer file %s", name);
        return;
    }
    Result_SetReal(result, Buffer_Adopt(buffer));
}

void F_BufferLoadExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // Offset 0 and count -1 take the whole file; argument 2 says where in the existing buffer it
    // goes.
    if (Buffer_Standard* buffer = Arg(args))
        buffer->Load(GetArgText(args, 1), 0, -1, GetArgInt32(args, 2));
}

void F_BufferLoadPartial(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    // The last three arguments keep the script's order: where to start in the file, how many
    // bytes, and where they go in the buffer.
    if (Buffer_Standard* buffer = Arg(args))
        buffer->Load(GetArgText(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4));
}

void F_BufferBase64Encode(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    if (const Buffer_Standard* buffer = Arg(args))
        buffer->Base64Encode(result, GetArgInt32(args, 1), GetArgInt32(args, 2));
}

void F_BufferBase64Decode(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    // The text may be null. Base64Decode answers false for it, and the message below then prints
    // an empty string instead of handing null to %s.
    const char* text = GetArgString(args, 0);
    auto* buffer = new Buffer_Standard();
    if (!buffer->Base64Decode(text, 0, -1)) {
        delete buffer;
        ReportError("Cannot load buffer file %s", text != nullptr ? text : "");
        return;
    }
    Result_SetReal(result, Buffer_Adopt(buffer));
}

void F_BufferBase64DecodeExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // Count -1 copies all the decoded bytes to the offset in argument 2. No new buffer is made, so
    // there is no index to return.
    if (Buffer_Standard* buffer = Arg(args))
        buffer->Base64Decode(GetArgString(args, 1), GetArgInt32(args, 2), -1);
}

void F_BufferMd5(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // The range is bounded by the size, whereas base64 and compression stop at the used size, so
    // the two can cover different bytes of one buffer.
    if (const Buffer_Standard* buffer = Arg(args))
        buffer->MD5(result, GetArgInt32(args, 1), GetArgInt32(args, 2));
}

// Follows the same range rule as F_BufferMd5, and likewise leaves the result untouched when
// arguments are missing.
void F_BufferSha1(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    if (const Buffer_Standard* buffer = Arg(args))
        buffer->SHA1(result, GetArgInt32(args, 1), GetArgInt32(args, 2));
}

// The buffer of argument 0 for compression, whose bad index is not fatal.
const Buffer_Standard* CompressionArg(const ScriptValue* args)
{
    const Buffer_Standard* buffer = Buffer_Get(GetArgInt32(args, 0));
    if (buffer == nullptr)
        ReportRuntimeError("Error in buffer_compress(): Illegal Buffer Index", false);
    return buffer;
}

// A new buffer over the block a compression made; -1 stays for none.
void AdoptBlock(ScriptValue* result, uint8_t* block, int32_t size)
{
    if (block == nullptr)
        return;
    // No buffer is made for an empty block, so it has to be freed here or it would leak.
    if (size <= 0) {
        MemFree(block);
        return;
    }
    // Passing true makes the new buffer the block's owner, so the block must not be freed here as
    // well.
    Result_SetReal(result, Buffer_CreateFromMemory(block, size, true));
}

void F_BufferCompress(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 3)
        return;
    const Buffer_Standard* buffer = CompressionArg(args);
    if (buffer == nullptr)
        return;
    int32_t size = 0;
    // The block is null when nothing could be compressed, and AdoptBlock then leaves the -1 set
    // above.
    uint8_t* block = buffer->Compress(GetArgInt32(args, 1), GetArgInt32(args, 2), &size);
    AdoptBlock(result, block, size);
}

void F_BufferDecompress(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 1)
        return;
    const Buffer_Standard* buffer = CompressionArg(args);
    if (buffer == nullptr)
        return;
    int32_t size = 0;
    // Inflates the whole used part, so there is no range to pass. A failure gives null and the
    // result stays -1.
    uint8_t* block = buffer->Decompress(&size);
    AdoptBlock(result, block, size);
}

}  // namespace

void BufferFunctions_Register()
{
    // The number in each row equals the argument count below which its function returns early, so
    // the two must change together.
    static const BuiltinRow kRows[] = {
        {"buffer_create", F_BufferCreate, 3, 0},
        {"buffer_delete", F_BufferDelete, 1, 0},
        {"buffer_write", F_BufferWrite, 3, 0},
        {"buffer_read", F_BufferRead, 2, 0},
        {"buffer_peek", F_BufferPeek, 3, 0},
        {"buffer_poke", F_BufferPoke, 4, 0},
        {"buffer_seek", F_BufferSeek, 3, 0},
        {"buffer_tell", F_BufferTell, 1, 0},
        {"buffer_get_size", F_BufferGetSize, 1, 0},
        {"buffer_get_type", F_BufferGetType, 1, 0},
        {"buffer_get_alignment", F_BufferGetAlignment, 1, 0},
        {"buffer_exists", F_BufferExists, 1, 0},
        {"buffer_sizeof", F_BufferSizeof, 1, 0},
        {"buffer_get_address", F_BufferGetAddress, 1, 0},
        {"buffer_resize", F_BufferResize, 2, 0},
        {"buffer_fill", F_BufferFill, 5, 0},
        {"buffer_copy", F_BufferCopy, 5, 0},
        {"buffer_save", F_BufferSave, 2, 0},
        {"buffer_save_ext", F_BufferSaveExt, 4, 0},
        {"buffer_load", F_BufferLoad, 1, 0},
        {"buffer_load_ext", F_BufferLoadExt, 3, 0},
        {"buffer_load_partial", F_BufferLoadPartial, 5, 0},
        {"buffer_base64_encode", F_BufferBase64Encode, 3, 0},
        {"buffer_base64_decode", F_BufferBase64Decode, 1, 0},
        {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3, 0},
        {"buffer_md5", F_BufferMd5, 3, 0},
        {"buffer_sha1", F_BufferSha1, 3, 0},
        {"buffer_compress", F_BufferCompress, 3, 0},
        {"buffer_decompress", F_BufferDecompress, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
