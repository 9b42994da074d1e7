// Buffers and sample formats (see NBOpenAL.h and NBOpenALBuffer.h).
#include "audio/NBOpenALBuffer.h"

#include <cstring>
#include <new>

#include "audio/NBOpenAL.h"
#include "audio/NBOpenALContext.h"
#include "audio/NBOpenALSource.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// Each conditional picks the link to rewrite: the neighbour's, or the context's list end when
// there is no neighbour. Removing the only buffer sets both ends to null. The buffer's own links
// stay as they were, so it should be freed straight after.
void Unlink(NBOpenALContext* context, NBOpenALBuffer* buffer)
{
    (buffer->prev != nullptr ? buffer->prev->next : context->bufferFirst) = buffer->next;
    (buffer->next != nullptr ? buffer->next->prev : context->bufferLast) = buffer->prev;
}

// The default name and the empty one are literals and must not reach MemFree, which is what
// nameOwned guards. The name still points at the freed block afterwards, so the caller must
// replace it or delete the buffer.
void FreeName(NBOpenALBuffer* buffer)
{
    if (buffer->nameOwned)
        MemFree(const_cast<char*>(buffer->name));
    buffer->nameOwned = false;
}

// The buffer must already be out of the context's list, since nothing here repairs links. Sample
// data without the ownership flag is left to the caller.
void Free(NBOpenALBuffer* buffer)
{
    if ((buffer->flags & kBufferOwnsData) != 0)
        MemFree(buffer->data);
    FreeName(buffer);
    delete buffer;
}

// Works as two range tests because each group of four values is consecutive: 0x1100 to 0x1103 and
// 0x10010 to 0x10013. Every format accepted has a non-zero channel count and sample size, so
// alBufferData can divide by their product.
bool AcceptsData(int32_t format)
{
    return (format >= AL_FORMAT_MONO8 && format <= AL_FORMAT_STEREO16) ||
           (format >= AL_FORMAT_MONO_FLOAT32 && format <= AL_FORMAT_STEREO_DOUBLE_EXT);
}

}  // namespace

int32_t FormatChannels(int32_t format)
{
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_MONO_DOUBLE_EXT:
        return 1;
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_STEREO_FLOAT32:
    case AL_FORMAT_STEREO_DOUBLE_EXT:
        return 2;
    case AL_FORMAT_QUAD8_LOKI:
    case AL_FORMAT_QUAD16_LOKI:
    case AL_FORMAT_QUAD8:
    case AL_FORMAT_QUAD16:
    case AL_FORMAT_QUAD32:
        return 4;
    // The low-frequency channel counts as a full one, so 5.1 is 6 channels, 6.1 is 7 and 7.1 is 8.
    case AL_FORMAT_51CHN8:
    case AL_FORMAT_51CHN16:
    case AL_FORMAT_51CHN32:
        return 6;
    case AL_FORMAT_61CHN8:
    case AL_FORMAT_61CHN16:
    case AL_FORMAT_61CHN32:
        return 7;
    case AL_FORMAT_71CHN8:
    case AL_FORMAT_71CHN16:
    case AL_FORMAT_71CHN32:
        return 8;
    default:
        return 0;
    }
}

// The size of one channel's sample. Multiplied by FormatChannels it gives the frame: 2 * 6 = 12
// bytes for AL_FORMAT_51CHN16.
int32_t FormatBytesPerSample(int32_t format)
{
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_QUAD8_LOKI:
    case AL_FORMAT_QUAD8:
    case AL_FORMAT_51CHN8:
    case AL_FORMAT_61CHN8:
    case AL_FORMAT_71CHN8:
        return 1;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_QUAD16_LOKI:
    case AL_FORMAT_QUAD16:
    case AL_FORMAT_51CHN16:
    case AL_FORMAT_61CHN16:
    case AL_FORMAT_71CHN16:
        return 2;
    case AL_FORMAT_QUAD32:
    case AL_FORMAT_51CHN32:
    case AL_FORMAT_61CHN32:
    case AL_FORMAT_71CHN32:
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_STEREO_FLOAT32:
        return 4;
    case AL_FORMAT_MONO_DOUBLE_EXT:
    case AL_FORMAT_STEREO_DOUBLE_EXT:
        return 8;
    default:
        return 0;
    }
}

// A walk from the front of the list, so the cost grows with the number of buffers. The callers
// here hold the context's lock, which keeps the list and the returned pointer valid while they use
// it.
NBOpenALBuffer* NBOpenAL_FindBuffer(NBOpenALContext* context, uint32_t id)
{
    if (id == 0)
        return nullptr;
    for (NBOpenALBuffer* buffer = context->bufferFirst; buffer != nullptr; buffer = buffer->next)
        if (buffer->id == id)
            return buffer;
    return nullptr;
}

// Does not detach the buffers from sources, so the sources must be gone first, as
// alcDestroyContext arranges. The list head moves on before each buffer is freed, because its next
// link goes with it.
void NBOpenAL_FreeBuffers(NBOpenALContext* context)
{
    while (NBOpenALBuffer* buffer = context->bufferFirst) {
        context->bufferFirst = buffer->next;
        Free(buffer);
    }
    context->bufferLast = nullptr;
}

// New buffers join the end of the list and hold no samples until alBufferData. A count of 0 or
// less makes none.
void alGenBuffers(int32_t count, uint32_t* ids)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr || ids == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        auto* buffer = new NBOpenALBuffer();
        buffer->id = context->nextBufferId++;
        buffer->prev = context->bufferLast;
        (context->bufferLast != nullptr ? context->bufferLast->next : context->bufferFirst) = buffer;
        context->bufferLast = buffer;
        ids[i] = buffer->id;
    }
}

// Ids that are not found are passed over without an error. With {5, 5} the first entry deletes
// buffer 5 and the second finds nothing.
void alDeleteBuffers(int32_t count, const uint32_t* ids)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr || ids == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        NBOpenALBuffer* buffer = NBOpenAL_FindBuffer(context, ids[i]);
        if (buffer == nullptr)
            continue;
        // A source left pointing at a freed buffer would be mixed from
        // freed memory on the next pass.
        NBOpenAL_DetachBuffer(context, buffer);
        Unlink(context, buffer);
        Free(buffer);
    }
}

bool alIsBuffer(uint32_t id)
{
    NBOpenALLock lock;
    return lock.context() != nullptr && NBOpenAL_FindBuffer(lock.context(), id) != nullptr;
}

// All checks come before the first write, so a refused call leaves the buffer with its earlier
// data and format. Each refusal records the error for the first check that failed.
void alBufferData(uint32_t id, int32_t format, void* data, int32_t size, int32_t frequency)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return;
    if (size < 1) {
        NBOpenAL_SetError(context, AL_INVALID_VALUE);
        return;
    }
    if (!AcceptsData(format)) {
        NBOpenAL_SetError(context, AL_INVALID_ENUM);
        return;
    }
    NBOpenALBuffer* buffer = NBOpenAL_FindBuffer(context, id);
    if (buffer == nullptr) {
        NBOpenAL_SetError(context, AL_INVALID_NAME);
        return;
    }
    // Only whole frames are taken: 16-bit stereo gives 2 * 2 = 4 bytes, so 8820 bytes make 2205
    // frames, while 8822 leave a remainder of 2 and are refused.
    const int32_t frameSize = FormatBytesPerSample(format) * FormatChannels(format);
    if (size % frameSize != 0) {
        NBOpenAL_SetError(context, AL_INVALID_VALUE);
        return;
    }
    buffer->format = format;
    buffer->size = static_cast<uint32_t>(size);
    buffer->data = data;
    buffer->frequency = frequency;
    buffer->frameSize = frameSize;
    buffer->loopStart = 0;
    buffer->length = static_cast<uint32_t>(size / frameSize);
}

void alGetBufferi(uint32_t id, int32_t param, int32_t* out)
{
    NBOpenAL_Query(NBOpenAL_FindBuffer, id, out, [param](const NBOpenALBuffer* buffer, int32_t* value) {
        switch (param) {
        case AL_FREQUENCY:
            *value = buffer->frequency;
            return true;
        // Counts one channel's sample, not the frame: 16-bit stereo gives 2 * 8 = 16. A buffer
        // that has had no data yet has format 0 and gives 0.
        case AL_BITS:
            *value = FormatBytesPerSample(buffer->format) * 8;
            return true;
        case AL_CHANNELS:
            *value = FormatChannels(buffer->format);
            return true;
        case AL_SIZE:
            *value = static_cast<int32_t>(buffer->size);
            return true;
        // False tells NBOpenAL_Query that the parameter is not one a buffer has; the value is left
        // unwritten.
        default:
            return false;
        }
    });
}

void alBufferName(uint32_t id, const char* text)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    // Id 0 is ignored without an error, while any other unknown id records AL_INVALID_NAME below.
    if (context == nullptr || id == 0)
        return;
    NBOpenALBuffer* buffer = NBOpenAL_FindBuffer(context, id);
    if (buffer == nullptr) {
        NBOpenAL_SetError(context, AL_INVALID_NAME);
        return;
    }
    // Naming a buffer again with its name (each start of a sound does)
    // keeps the copy it has.
    if (buffer->nameOwned && text != nullptr && strcmp(buffer->name, text) == 0)
        return;
    // The copy is made before the old name is freed, so text may point into the old name. When
    // there is no copy the name becomes an empty literal that is not owned, so it is never null.
    char* copy = VM_StrDup(text);
    FreeName(buffer);
    buffer->name = copy != nullptr ? copy : "";
    buffer->nameOwned = copy != nullptr;
}

// Only marks the buffer; the data is freed later, when the buffer itself is. Marking it twice
// changes nothing.
void alBufferTakeOwnership(uint32_t id)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return;
    NBOpenALBuffer* buffer = NBOpenAL_FindBuffer(context, id);
    if (buffer == nullptr)
        NBOpenAL_SetError(context, AL_INVALID_NAME);
    else
        buffer->flags |= kBufferOwnsData;
}
