// The secure map files' services (see SecureMapServices.h).
#include "platform/SecureMapServices.h"

#include <cstring>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "ds/SecureMap.h"
#include "host/HostMachine.h"
#include "services/Base64.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"

namespace {

// The returned block comes from MEM_ALLOC and passes to the caller; nothing here keeps or frees
// it.
char* EncodeBase64(const uint8_t* bytes, size_t count)
{
    const size_t size = Base64_EncodedSize(count);
    auto* text = static_cast<char*>(MEM_ALLOC(size));
    if (text == nullptr)
        FatalOutOfMemory(size);
    Base64_Encode(bytes, count, text);
    return text;
}

// Allocates one byte more than the decoded length, so even empty text asks for a block of one
// byte. count receives what the decoder reports, not the allocated size.
uint8_t* DecodeBase64(const char* text, size_t* count)
{
    const size_t size = Base64_DecodedLength(text) + 1;
    auto* bytes = static_cast<uint8_t*>(MEM_ALLOC(size));
    if (bytes == nullptr)
        FatalOutOfMemory(size);
    *count = Base64_Decode(text, size, bytes, false);
    return bytes;
}

// Returns -1 for an unknown buffer, otherwise the result of Write. The text travels in a temporary
// script value, which is released once written.
double WriteBufferText(int32_t bufferId, const char* text)
{
    Buffer_Standard* buffer = Buffer_Get(bufferId);
    if (buffer == nullptr)
        return -1;
    ScriptValue value;
    MakeStringValue(&value, text);
    const int written = buffer->Write(BUFFER_TEXT, &value);
    ReleaseValue(&value);
    return written;
}

uint8_t* ReadBufferRest(int32_t bufferId, size_t* size)
{
    *size = 0;
    Buffer_Standard* buffer = Buffer_Get(bufferId);
    if (buffer == nullptr)
        return nullptr;
    // A position past the used size is pulled back to it. With 10 bytes used, position 4 yields 6
    // bytes, while position 12 yields none but still a block, so null only ever means there is no
    // such buffer.
    const int64_t from = buffer->Tell() < buffer->UsedSize() ? buffer->Tell() : buffer->UsedSize();
    const size_t count = static_cast<size_t>(buffer->UsedSize() - from);
    auto* bytes = static_cast<uint8_t*>(MEM_ALLOC(count + 1));
    if (bytes == nullptr)
        FatalOutOfMemory(count + 1);
    if (count > 0)
        memcpy(bytes, buffer->Data() + from, count);
    *size = count;
    return bytes;
}

}  // namespace

void SecureMapServices_Install()
{
    const SecureMapServices services = {HostMachine_Id, EncodeBase64, DecodeBase64, WriteBufferText, ReadBufferRest};
    SecureMap_Install(&services);
}
