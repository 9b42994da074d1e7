// Fuzz target: binary buffers. The input is a list of operations on four
// buffer slots (make, write, read, seek, peek, poke, fill, copy, resize,
// digests, base64, compression, raw reads and writes), each an operation
// byte and its operands. After every operation a buffer's used size lies
// within its size and its position is not negative. Seeks and the sizes a
// grow buffer may reach are held to a megabyte, so that an input cannot
// ask for gigabytes the buffers would rightly give, and so are the digests'
// ranges; fill and copy counts into a buffer that does not grow keep their
// whole range.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "buffer/Buffer.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"

namespace {

constexpr int kSlots = 4;
constexpr int32_t kMostGrowth = 1 << 20;

// A value for the code: a text (a length byte and its bytes) for the text
// codes, else a double's bytes (a text given for a number is a fatal
// error, which ends the process as it should).
void ReadValue(FuzzReader* in, int code, ScriptValue* value)
{
    if (code != BUFFER_STRING && code != BUFFER_TEXT) {
        value->bits = 0;
        value->flags = 0;
        value->real = in->Take<double>();
        value->kind = KIND_NUMBER;
    } else {
        MakeStringValue(value, in->Text().c_str());
    }
}

int32_t Held(int32_t n)
{
    return std::clamp(n, -kMostGrowth, kMostGrowth);
}

void Check(const Buffer_Standard& buffer)
{
    if (buffer.UsedSize() < 0 || buffer.UsedSize() > buffer.Size() || buffer.Tell() < 0) {
        fprintf(stderr, "buffer of size %d: used %d, position %lld\n", buffer.Size(), buffer.UsedSize(),
                static_cast<long long>(buffer.Tell()));
        abort();
    }
}

void Step(FuzzReader* in, std::unique_ptr<Buffer_Standard> (&slots)[kSlots])
{
    const uint8_t op = in->Byte();
    auto& slot = slots[(op >> 4) % kSlots];
    if ((op & 15) == 0) {
        const uint8_t kind = in->Byte() % 4;
        const int32_t size = in->Take<uint16_t>() % 4097;
        const int32_t alignment = in->Byte();
        slot.reset(kind == BUFFER_FAST ? new Buffer_Fast(size, alignment) : new Buffer_Standard(size, kind, alignment));
        return;
    }
    if (!slot)
        return;
    Buffer_Standard& buffer = *slot;
    const bool grows = buffer.Kind() == BUFFER_GROW || buffer.Size() == 0;
    ScriptValue value;
    value.bits = 0;
    value.flags = 0;
    value.kind = KIND_UNDEFINED;
    switch (op & 15) {
    case 1: {
        const int code = in->Byte() % 14;
        ReadValue(in, code, &value);
        if (!grows || buffer.Tell() < kMostGrowth)
            buffer.Write(code, &value);
        break;
    }
    case 2:
        buffer.Read(in->Byte() % 14, &value);
        break;
    case 3: {
        const int32_t base = in->Byte() % 3;
        buffer.Seek(base, Held(in->Take<int32_t>()));
        break;
    }
    case 4:
        buffer.Peek(in->Take<int32_t>(), in->Byte() % 14, &value);
        break;
    case 5: {
        const int32_t offset = in->Take<int32_t>();
        const int code = in->Byte() % 14;
        ReadValue(in, code, &value);
        buffer.Poke(offset, code, &value);
        break;
    }
    case 6: {
        const int32_t offset = in->Take<int32_t>();
        const int32_t count = in->Take<int32_t>();
        const int code = in->Byte() % 14;
        ReadValue(in, code, &value);
        const int32_t stride = in->Take<int32_t>();
        buffer.Fill(offset, count, code, &value, stride, (in->Byte() & 1) != 0);
        break;
    }
    case 7: {
        auto& source = slots[in->Byte() % kSlots];
        const int32_t sourceOffset = in->Take<int32_t>();
        const int32_t count = in->Take<int32_t>();
        const int32_t destinationOffset = in->Take<int32_t>();
        if (source)
            source->Copy(sourceOffset, grows ? Held(count) : count, &buffer,
                         grows ? Held(destinationOffset) : destinationOffset);
        break;
    }
    case 8:
        buffer.Resize(in->Take<uint16_t>());
        break;
    case 9: {
        // A wrap buffer's digest runs over as many bytes as it is asked for,
        // round and round: held to a megabyte, as asked for it is slow, not
        // wrong.
        const int32_t offset = in->Take<int32_t>();
        const int32_t size = Held(in->Take<int32_t>());
        buffer.MD5(&value, offset, size);
        ReleaseValue(&value);
        buffer.SHA1(&value, offset, size);
        ReleaseValue(&value);
        buffer.Base64Encode(&value, offset, size);
        ReleaseValue(&value);
        int32_t length = 0;
        MemFree(buffer.Compress(offset, size, &length));
        MemFree(buffer.Decompress(&length));
        break;
    }
    case 10: {
        const std::string text = in->Text();
        const int32_t offset = in->Take<int32_t>();
        const int32_t count = in->Take<int32_t>();
        buffer.Base64Decode(text.c_str(), grows ? Held(offset) : offset, grows ? Held(count) : count);
        break;
    }
    case 11: {
        uint8_t bytes[256] = {};
        const int32_t elementSize = in->Byte() % 9;
        const int32_t count = in->Byte() % 33;
        if ((in->Byte() & 1) != 0)
            buffer.ReadData(bytes, elementSize, count);
        else if (!grows || buffer.Tell() < kMostGrowth)
            buffer.WriteData(bytes, elementSize, count);
        break;
    }
    case 12: {
        std::unique_ptr<Buffer_Standard> copy(buffer.Clone());
        Check(*copy);
        break;
    }
    default:
        break;
    }
    ReleaseValue(&value);
    Check(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    std::unique_ptr<Buffer_Standard> slots[kSlots];
    FuzzReader in{data, size};
    for (int n = 0; n < 256 && in.Has(1); ++n)
        Step(&in, slots);
    return 0;
}
