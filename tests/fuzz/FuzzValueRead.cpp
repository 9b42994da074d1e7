// Fuzz target: value deserialisation. The input is a buffer's bytes; a value
// read from it must print (an unset value, element or whole, would end the
// game), and written again must read back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "vm/BufferTestSupport.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/ValueSerialise.h"
#include "vm/ValueText.h"

namespace {

std::vector<uint8_t> Written(const ScriptValue* value)
{
    MemoryBuffer buffer;
    WriteValueToBuffer(value, &buffer);
    return buffer.bytes;
}

void Print(const ScriptValue* value)
{
    int32_t capacity = 64;
    char* start = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
    char* position = start;
    *position = '\0';
    AppendValueText(&position, &start, &capacity, value);
    MemFree(start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    MemoryBuffer buffer;
    buffer.bytes.assign(data, data + size);
    ScriptValue value;
    if (!ReadValueFromBuffer(&value, &buffer))
        return 0;
    Print(&value);
    const std::vector<uint8_t> bytes = Written(&value);
    MemoryBuffer again;
    again.bytes = bytes;
    ScriptValue back;
    if (!ReadValueFromBuffer(&back, &again) || again.BytesLeft() != 0 || Written(&back) != bytes) {
        fprintf(stderr, "a read value written again reads back otherwise\n");
        abort();
    }
    ReleaseValue(&back);
    ReleaseValue(&value);
    return 0;
}
