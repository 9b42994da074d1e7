// Fuzz target: bytecode validation of one code entry. The input is the
// entry: a byte of local count, a byte of argument count, a 16-bit start in
// words, then the bytecode (whole words, as the loader passes it). Whatever
// the code, preparation ends, bounded, and code it accepts never needs more
// stack than the interpreter allows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "vm/Code.h"
#include "vm/VMInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    if (size < 4)
        return 0;
    const int32_t localCount = data[0];
    const uint32_t argWord = data[1];
    const int32_t startOffset = 4 * (data[2] | (data[3] << 8));
    const auto length = static_cast<int32_t>((size - 4) & ~static_cast<size_t>(3));
    auto* buffer = new VMBuffer(data + 4, length, localCount, argWord, startOffset);
    if (VMBuffer_Prepare(buffer, "fuzz") && (buffer->maxDepth < 0 || buffer->maxDepth > VM_STACK_LIMIT)) {
        fprintf(stderr, "accepted code needs %d bytes of stack\n", buffer->maxDepth);
        abort();
    }
    delete buffer;
    return 0;
}
