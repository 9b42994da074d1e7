// The context, the error word, the listener and the alc context calls (see
// NBOpenAL.h and NBOpenALContext.h).
#include "audio/NBOpenALContext.h"

#include <atomic>
#include <new>

#include "audio/ALCdevice.h"
#include "audio/NBOpenAL.h"
#include "audio/NBOpenALBuffer.h"
#include "audio/NBOpenALSource.h"

namespace {

// Read by the device thread on every pass, set by the main thread.
std::atomic<NBOpenALContext*> s_current{nullptr};
// Written by any thread's failing call; alGetError reads and clears it.
std::atomic<int32_t> s_errorWord{0};

}  // namespace

std::atomic<int64_t> PlayTimestamp{0};
std::atomic<int64_t> LastMixTime{0};

// The acquire load pairs with the release store in alcMakeContextCurrent: a thread that sees the
// pointer also sees what was written to the context before it was made current.
NBOpenALContext* NBOpenAL_CurrentContext()
{
    return s_current.load(std::memory_order_acquire);
}

// Needs a non-null context. A later error replaces an earlier one that nobody has read.
void NBOpenAL_SetError(NBOpenALContext* context, int32_t error)
{
    context->lastError = error;
    s_errorWord.store(error, std::memory_order_relaxed);
}

// Records an error without needing a context, and leaves every context's lastError alone.
void NBOpenAL_SetErrorWord(int32_t error)
{
    s_errorWord.store(error, std::memory_order_relaxed);
}

// The context is looked up once and kept, so the destructor unlocks the one locked here even if
// another becomes current meanwhile. With no context nothing is locked, and callers must test
// context() before using it.
NBOpenALLock::NBOpenALLock() : m_context(NBOpenAL_CurrentContext())
{
    if (m_context != nullptr)
        m_context->lock.Lock();
}

NBOpenALLock::~NBOpenALLock()
{
    if (m_context != nullptr)
        m_context->lock.Unlock();
}

int32_t alGetError()
{
    // Reading and clearing are one atomic step, so an error stored by another thread in between
    // cannot be lost. The context's lastError is not cleared.
    return s_errorWord.exchange(0, std::memory_order_relaxed);
}

void alListener3f(int32_t param, float x, float y, float z)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return;
    float* target = nullptr;
    if (param == AL_POSITION)
        target = context->listenerPosition;
    else if (param == AL_VELOCITY)
        target = context->listenerVelocity;
    if (target == nullptr) {
        NBOpenAL_SetError(context, AL_INVALID_ENUM);
        return;
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void alListenerf(int32_t param, float value)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return;
    // The gain test is written as a negation so that NaN, which fails every comparison, is refused
    // along with negative values.
    if (param != AL_GAIN)
        NBOpenAL_SetError(context, AL_INVALID_ENUM);
    else if (!(value >= 0.0f))
        NBOpenAL_SetError(context, AL_INVALID_VALUE);
    else
        context->listenerGain = value;
}

// The array must hold as many values as param reads: one for the gain, three for position or
// velocity, six for the orientation.
void alListenerfv(int32_t param, const float* values)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return;
    if (values == nullptr) {
        NBOpenAL_SetError(context, AL_INVALID_VALUE);
        return;
    }
    switch (param) {
    case AL_POSITION:
    case AL_VELOCITY:
        // This call takes the context's lock a second time on the same thread, which works only
        // because the lock is re-entrant.
        alListener3f(param, values[0], values[1], values[2]);
        break;
    case AL_GAIN:
        alListenerf(param, values[0]);
        break;
    case AL_ORIENTATION:
        for (int i = 0; i < 3; ++i) {
            context->listenerAt[i] = values[i];
            context->listenerUp[i] = values[3 + i];
        }
        break;
    default:
        NBOpenAL_SetError(context, AL_INVALID_ENUM);
        break;
    }
}

void alDistanceModel(int32_t model)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return;
    // The six models are consecutive, 0xD001 to 0xD006, so a range test covers them. Any other
    // non-zero value leaves the model as it was.
    if (model == 0 || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_CLAMPED))
        context->distanceModel = model;
    else
        NBOpenAL_SetError(context, AL_INVALID_VALUE);
}

void alSetPlayMask(uint32_t mask)
{
    NBOpenALLock lock;
    if (lock.context() != nullptr)
        lock.context()->playMask = mask;
}

NBOpenALContext* alcCreateContext(ALCdevice_struct* device, const int32_t*)
{
    auto* context = new (std::nothrow) NBOpenALContext();
    if (context != nullptr)
        context->device = device;
    return context;
}

// Neither takes a lock nor waits for a mix pass on the previous context, so that context must not
// be freed on the strength of this call alone. Null leaves no context current.
bool alcMakeContextCurrent(NBOpenALContext* context)
{
    s_current.store(context, std::memory_order_release);
    return true;
}

NBOpenALContext* alcGetCurrentContext()
{
    return NBOpenAL_CurrentContext();
}

ALCdevice_struct* alcGetContextsDevice(NBOpenALContext* context)
{
    return context != nullptr ? context->device : nullptr;
}

void alcDestroyContext(NBOpenALContext* context)
{
    if (context == nullptr)
        return;
    // A device thread may be in a pass on it: let the pass end, and make
    // sure no later pass finds it.
    NBOpenALContext* expected = context;
    // Clears the current pointer only if it still names this context; another one that is current
    // stays so.
    s_current.compare_exchange_strong(expected, nullptr);
    context->lock.Lock();
    // Sources go first because they can still point at buffers through their queues.
    NBOpenAL_FreeSources(context);
    NBOpenAL_FreeBuffers(context);
    // The lock is a member of the context, so it is released before the delete.
    context->lock.Unlock();
    delete context;
}

// Separate from the word alGetError returns, and reading it does not clear it.
int32_t alcGetError(ALCdevice_struct* device)
{
    return device != nullptr ? device->error : 0;
}
