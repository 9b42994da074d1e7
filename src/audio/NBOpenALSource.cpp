// Sources (see NBOpenAL.h and NBOpenALSource.h).
//
// Released source records go to the context's free list and keep their
// ids; a record handed out again starts from the defaults, so nothing of
// its last life (a buffer since deleted, a state, a position) survives.
// A released record gives up its buffers at once.
#include "audio/NBOpenALSource.h"

#include <cmath>
#include <limits>

#include "audio/NBOpenALBuffer.h"
#include "audio/NBOpenALContext.h"

namespace {

// Implements the al source calls on two linked lists of the context: the live sources and the
// released records kept for reuse. Calls that change a source go through WithSource, and the
// getters go through NBOpenAL_Query; both take the context lock and look the id up in the live
// list. A source plays its current buffer, set directly with AL_BUFFER or picked from a queue
// threaded through the buffers themselves, so a buffer sits in one queue at a time. The helpers
// take no lock of their own and count on the caller for it.
void Append(NBOpenALContext* context, NBOpenALSource* source)
{
    source->next = nullptr;
    source->prev = context->sourceLast;
    (context->sourceLast != nullptr ? context->sourceLast->next : context->sourceFirst) = source;
    // Moved last, because the line above still needs the old tail to hook the new record onto it.
    context->sourceLast = source;
}

// Joins the two neighbours to each other, with the context's first and last pointers standing in
// for a neighbour that is not there. The source must be in the live list: for a record outside it
// both links are null, and the list would be emptied.
void NBOpenALSourceUnlink(NBOpenALContext* context, NBOpenALSource* source)
{
    (source->prev != nullptr ? source->prev->next : context->sourceFirst) = source->next;
    (source->next != nullptr ? source->next->prev : context->sourceLast) = source->prev;
    // Cleared so that the record carries no link into the live list when it moves to the free
    // list.
    source->next = source->prev = nullptr;
}

// Empties the queue, clearing its buffers' queue links.
void ReleaseQueue(NBOpenALSource* source)
{
    NBOpenALBuffer* buffer = source->queueFirst;
    while (buffer != nullptr) {
        // Read before the links are cleared, or the walk would end after the first buffer.
        NBOpenALBuffer* next = buffer->queueNext;
        buffer->queueNext = buffer->queuePrev = nullptr;
        buffer->queueOwner = nullptr;
        buffer = next;
    }
    // The current buffer is left alone here; alDeleteSources clears it separately, and
    // NBOpenAL_FreeSources deletes the record anyway.
    source->queueFirst = source->queueLast = nullptr;
    source->buffersQueued = source->buffersProcessed = 0;
}

// A float's value as a whole number, truncated toward zero and held within
// the 32-bit range (the largest distance is far beyond it).
int32_t Truncate(float value)
{
    // NaN fails both comparisons below and would reach the cast, where the result is undefined.
    if (std::isnan(value))
        return 0;
    // As a float this constant rounds up to 2147483648. The next float below it is 2147483520,
    // which fits, so no value that gets past this test overflows the cast.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Turns a frame count into a play position: the fraction is dropped and the result is held within
// 32 unsigned bits, so 66150.7 gives 66150 and a huge offset gives 4294967295.
uint32_t ToFrames(double value)
{
    // Written as a negated test so that NaN gives 0 as well as negative values.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// Both ends are included. NaN fails either comparison, so it is out of range even where the upper
// bound is infinity.
bool InRange(float value, float low, float high)
{
    return value >= low && value <= high;
}

// The float properties alSourcef stores, with the largest value each takes
// (the smallest is 0).
struct FloatProperty {
    int32_t param;
    // A pointer to member: the table names the field once, and alSourcef applies it to whichever
    // source the call is for.
    float NBOpenALSource::*field;
    float high;
};
// Infinity itself passes InRange against this bound.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();
// A property added here can be set through alSourcef at once, but the getters do not read this
// table: they need their own case, in SharedFloat or in their switches.
const FloatProperty kFloatProperties[] = {
    {AL_CONE_INNER_ANGLE, &NBOpenALSource::coneInnerAngle, 360.0f},
    {AL_CONE_OUTER_ANGLE, &NBOpenALSource::coneOuterAngle, 360.0f},
    {AL_PITCH, &NBOpenALSource::pitch, kUnbounded},
    {AL_GAIN, &NBOpenALSource::gain, kUnbounded},
    {AL_MIN_GAIN, &NBOpenALSource::minGain, 1.0f},
    {AL_MAX_GAIN, &NBOpenALSource::maxGain, 1.0f},
    {AL_CONE_OUTER_GAIN, &NBOpenALSource::coneOuterGain, 1.0f},
    {AL_REFERENCE_DISTANCE, &NBOpenALSource::referenceDistance, kUnbounded},
    {AL_ROLLOFF_FACTOR, &NBOpenALSource::rolloffFactor, kUnbounded},
    {AL_MAX_DISTANCE, &NBOpenALSource::maxDistance, kUnbounded},
    {AL_DOPPLER_FACTOR, &NBOpenALSource::dopplerFactor, 1.0f},
};

// Runs body(context, source) under the lock for a source that exists.
template <typename Body>
void WithSource(uint32_t id, Body body)
{
    // Held until the body returns, so the lookup and the change are one step for other threads.
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return;
    // An id that is not found ends the call with no error recorded here, unlike the getters, which
    // report AL_INVALID_NAME through NBOpenAL_Query.
    NBOpenALSource* source = NBOpenAL_FindSource(context, id);
    if (source != nullptr)
        body(context, source);
}

// The offset of a playing or paused source, in frames (the getters' rule).
double OffsetFrames(const NBOpenALSource* source)
{
    // An initial or stopped source reports 0 whatever its stored position, and the fraction of a
    // frame is left out.
    return (source->state == AL_PLAYING || source->state == AL_PAUSED) ? source->playPosition : 0.0;
}

double OffsetSeconds(const NBOpenALSource* source)
{
    // Without a buffer there is no rate to convert with, and a rate of 0 would divide by zero.
    if (source->currentBuffer == nullptr || source->currentBuffer->frequency <= 0)
        return 0.0;
    return OffsetFrames(source) / source->currentBuffer->frequency;
}

// The float properties both getters serve (the integer one truncates).
const float* SharedFloat(const NBOpenALSource* source, int32_t param)
{
    // Returns the field's address, so null can mean "not one of these" and the caller goes on to
    // its own switch.
    switch (param) {
    case AL_CONE_INNER_ANGLE:
        return &source->coneInnerAngle;
    case AL_CONE_OUTER_ANGLE:
        return &source->coneOuterAngle;
    case AL_REFERENCE_DISTANCE:
        return &source->referenceDistance;
    case AL_ROLLOFF_FACTOR:
        return &source->rolloffFactor;
    case AL_MAX_DISTANCE:
        return &source->maxDistance;
    case AL_DOPPLER_FACTOR:
        return &source->dopplerFactor;
    default:
        return nullptr;
    }
}

}  // namespace

// A linear search of the live list only, so the id of a released record is not found until
// alGenSources hands it out again.
NBOpenALSource* NBOpenAL_FindSource(NBOpenALContext* context, uint32_t id)
{
    for (NBOpenALSource* source = context->sourceFirst; source != nullptr; source = source->next)
        if (source->id == id)
            return source;
    return nullptr;
}

// Works in two steps: first the queue that holds the buffer, found through its owner link, then
// the sources that have it as current buffer. The second step is needed because AL_BUFFER sets no
// owner, and several sources may play the same buffer that way.
void NBOpenAL_DetachBuffer(NBOpenALContext* context, NBOpenALBuffer* buffer)
{
    if (NBOpenALSource* owner = buffer->queueOwner) {
        int32_t index = 0;
        // Finds the buffer's place in the queue. The loop has no end test because an owner link
        // means the buffer is in that queue.
        for (NBOpenALBuffer* entry = owner->queueFirst; entry != buffer; entry = entry->queueNext)
            ++index;
        // The processed buffers are the first ones of the queue, so the index tells which counts
        // drop. With 5 queued and 2 processed, removing index 1 leaves 4 and 1; removing index 3
        // leaves 4 and 2.
        if (index < owner->buffersProcessed)
            --owner->buffersProcessed;
        --owner->buffersQueued;
        // A queue plays on with the following buffer from its start. This must come before the
        // links are cleared, as it reads queueNext.
        if (owner->currentBuffer == buffer) {
            owner->currentBuffer = buffer->queueNext;
            owner->playPosition = owner->playFraction = 0;
        }
        (buffer->queuePrev != nullptr ? buffer->queuePrev->queueNext : owner->queueFirst) = buffer->queueNext;
        (buffer->queueNext != nullptr ? buffer->queueNext->queuePrev : owner->queueLast) = buffer->queuePrev;
        buffer->queueNext = buffer->queuePrev = nullptr;
        buffer->queueOwner = nullptr;
    }
    // The owner handled above has already moved on, so this does not undo its step to the next
    // buffer.
    for (NBOpenALSource* source = context->sourceFirst; source != nullptr; source = source->next) {
        if (source->currentBuffer == buffer) {
            source->currentBuffer = nullptr;
            source->playPosition = source->playFraction = 0;
        }
    }
}

// Queued buffers must still exist when this runs, since ReleaseQueue writes to their links.
void NBOpenAL_FreeSources(NBOpenALContext* context)
{
    while (NBOpenALSource* source = context->sourceFirst) {
        context->sourceFirst = source->next;
        ReleaseQueue(source);
        delete source;
    }
    context->sourceLast = nullptr;
    // Records on the free list gave up their queue when they were released, so they are simply
    // deleted.
    while (NBOpenALSource* source = context->freeSources) {
        context->freeSources = source->next;
        delete source;
    }
}

void alGenSources(int32_t count, uint32_t* ids)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr || ids == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        NBOpenALSource* source = context->freeSources;
        if (source != nullptr) {
            // The list head moves on before the record is reset, because the reset wipes its next
            // link. The id is saved for the same reason.
            context->freeSources = source->next;
            const uint32_t id = source->id;
            *source = NBOpenALSource();
            source->id = id;
        } else {
            source = new NBOpenALSource();
            // A new id is used up only when the free list is empty. After deleting 5 and then 7,
            // the next two sources are 7 and 5 again.
            source->id = context->nextSourceId++;
        }
        Append(context, source);
        ids[i] = source->id;
    }
}

void alDeleteSources(int32_t count, const uint32_t* ids)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr || ids == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        NBOpenALSource* source = NBOpenAL_FindSource(context, ids[i]);
        // Unknown ids are skipped and the rest are still deleted. An id given twice is no longer
        // in the live list the second time, so its record cannot enter the free list twice.
        if (source == nullptr)
            continue;
        NBOpenALSourceUnlink(context, source);
        ReleaseQueue(source);
        // Drops a buffer set through AL_BUFFER, which ReleaseQueue does not touch.
        source->currentBuffer = nullptr;
        source->next = context->freeSources;
        context->freeSources = source;
    }
}

void alSourcePlay(uint32_t id)
{
    WithSource(id, [](NBOpenALContext* context, NBOpenALSource* source) {
        // Only a paused source resumes where it was. Playing a source that is already playing
        // starts it over from 0.
        if (source->state != AL_PAUSED)
            source->playPosition = source->playFraction = 0;
        source->state = AL_PLAYING;
        // The play mask is copied at this moment, so a later change of the context's mask does not
        // reach a source already started.
        source->listenerMask = context->playMask;
        source->playTimestamp = PlayTimestamp.load(std::memory_order_relaxed);
        source->firstMix = true;
        source->delayedFrames = 0;
    });
}

void alSourcePause(uint32_t id)
{
    WithSource(id, [](NBOpenALContext*, NBOpenALSource* source) { source->state = AL_PAUSED; });
}

void alSourceStop(uint32_t id)
{
    WithSource(id, [](NBOpenALContext*, NBOpenALSource* source) {
        source->state = AL_STOPPED;
        // Counts the whole queue as processed, so that alSourceUnqueueBuffers will hand back every
        // buffer of a stopped source.
        source->buffersProcessed = source->buffersQueued;
    });
}

// To give one source its own mask, call this after alSourcePlay, which overwrites the mask with
// the context's.
void alSourceListenerMask(uint32_t id, uint32_t mask)
{
    WithSource(id, [mask](NBOpenALContext*, NBOpenALSource* source) { source->listenerMask = mask; });
}

void alSourceQueueBuffers(uint32_t id, int32_t count, const uint32_t* bufferIds)
{
    if (bufferIds == nullptr)
        return;
    WithSource(id, [count, bufferIds](NBOpenALContext* context, NBOpenALSource* source) {
        for (int32_t i = 0; i < count; ++i) {
            NBOpenALBuffer* buffer = NBOpenAL_FindBuffer(context, bufferIds[i]);
            // An id with no buffer is passed over, and the ones after it are still queued.
            if (buffer == nullptr)
                continue;
            // One queue link pair per buffer: a second queue would cut the
            // first one.
            if (buffer->queueOwner != nullptr) {
                // This also catches an id listed twice in one call: the first pass has already set
                // the owner.
                NBOpenAL_SetError(context, AL_INVALID_VALUE);
                continue;
            }
            buffer->queueOwner = source;
            buffer->queueNext = nullptr;
            buffer->queuePrev = source->queueLast;
            (source->queueLast != nullptr ? source->queueLast->queueNext : source->queueFirst) = buffer;
            source->queueLast = buffer;
            ++source->buffersQueued;
        }
        // A queue that ran dry still holds the buffers it finished until they
        // are unqueued: play goes on with the first one not processed, never
        // one of those again (a stream refilled after its source ran dry
        // would repeat a finished buffer, or lose the new one when the
        // finished buffer is unqueued next).
        if (source->currentBuffer == nullptr) {
            // With buffers A, B, C queued and 2 processed, the walk steps over A and B and stops
            // at C. If all are processed, it runs off the end and the source stays without a
            // current buffer.
            NBOpenALBuffer* next = source->queueFirst;
            for (int32_t i = 0; i < source->buffersProcessed && next != nullptr; ++i)
                next = next->queueNext;
            source->currentBuffer = next;
        }
    });
}

void alSourceUnqueueBuffers(uint32_t id, int32_t count, uint32_t* bufferIds)
{
    if (bufferIds == nullptr)
        return;
    WithSource(id, [count, bufferIds](NBOpenALContext* context, NBOpenALSource* source) {
        // All or nothing: asking for more than are processed changes neither the queue nor
        // bufferIds. As processed never exceeds queued, passing this test also means queueFirst is
        // not null in the loop.
        if (source->buffersProcessed < count) {
            NBOpenAL_SetError(context, AL_INVALID_VALUE);
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            NBOpenALBuffer* buffer = source->queueFirst;
            bufferIds[i] = buffer->id;
            source->queueFirst = buffer->queueNext;
            if (source->queueFirst != nullptr)
                source->queueFirst->queuePrev = nullptr;
            else
                source->queueLast = nullptr;
            buffer->queueNext = buffer->queuePrev = nullptr;
            // Without an owner the buffer can be queued again, on this source or another.
            buffer->queueOwner = nullptr;
            // A stopped source can still have a finished buffer as its current one. Clearing it
            // lets the next alSourceQueueBuffers choose a buffer that is still queued.
            if (source->currentBuffer == buffer)
                source->currentBuffer = nullptr;
            // Both counts drop together because the buffer taken from the front is a processed
            // one. With 5 queued and 3 processed, taking 2 leaves 3 and 1.
            --source->buffersQueued;
            --source->buffersProcessed;
        }
    });
}

void alSourcef(uint32_t id, int32_t param, float value)
{
    WithSource(id, [param, value](NBOpenALContext* context, NBOpenALSource* source) {
        // Offsets are handled before the table because they need converting to frames: 1.5 seconds
        // of a 44100 Hz buffer becomes 66150. In seconds they need a current buffer for its rate,
        // and without one the position stays as it is.
        if (param == AL_SEC_OFFSET || param == AL_SAMPLE_OFFSET || param == AL_BYTE_OFFSET) {
            if (!(value >= 0.0f))
                NBOpenAL_SetError(context, AL_INVALID_VALUE);
            else if (param == AL_SEC_OFFSET && source->currentBuffer != nullptr)
                source->playPosition = ToFrames(static_cast<double>(value) * source->currentBuffer->frequency);
            else if (param == AL_SAMPLE_OFFSET)
                source->playPosition = ToFrames(value);
            return;
        }
        for (const FloatProperty& property : kFloatProperties) {
            if (property.param != param)
                continue;
            // A refused value leaves the field as it was. For pitch this test comes before the
            // lower limit, so -1 is an error while 0.0005 is stored as 0.001.
            if (!InRange(value, 0.0f, property.high))
                NBOpenAL_SetError(context, AL_INVALID_VALUE);
            else
                // A pitch of 0 would stop the source's clock.
                source->*property.field = (param == AL_PITCH && value < 0.001f) ? 0.001f : value;
            return;
        }
        NBOpenAL_SetError(context, AL_INVALID_ENUM);
    });
}

void alSource3f(uint32_t id, int32_t param, float x, float y, float z)
{
    WithSource(id, [=](NBOpenALContext* context, NBOpenALSource* source) {
        float* target = param == AL_POSITION    ? source->position
                        : param == AL_DIRECTION ? source->direction
                        : param == AL_VELOCITY  ? source->velocity
                                                : nullptr;
        // A parameter that names none of the three vectors is refused before anything is written.
        if (target == nullptr) {
            NBOpenAL_SetError(context, AL_INVALID_ENUM);
            return;
        }
        target[0] = x;
        target[1] = y;
        target[2] = z;
    });
}

void alSourcei(uint32_t id, int32_t param, int32_t value)
{
    WithSource(id, [param, value](NBOpenALContext* context, NBOpenALSource* source) {
        switch (param) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
            // These two flags take exactly 0 or 1; any other number is an error and not read as
            // true.
            if (value != 0 && value != 1) {
                NBOpenAL_SetError(context, AL_INVALID_VALUE);
                return;
            }
            (param == AL_LOOPING ? source->looping : source->sourceRelative) = value == 1;
            break;
        case AL_BUFFER: {
            // The buffer can be changed only before the first play or after a stop, so it is not
            // swapped under a position that is in use.
            if (source->state != AL_INITIAL && source->state != AL_STOPPED) {
                NBOpenAL_SetError(context, AL_INVALID_VALUE);
                return;
            }
            // The value is a buffer id. One that finds no buffer leaves the source without a
            // current buffer, and no error is recorded here.
            NBOpenALBuffer* buffer = NBOpenAL_FindBuffer(context, static_cast<uint32_t>(value));
            source->currentBuffer = buffer;
            if (buffer != nullptr) {
                source->playPosition = buffer->loopStart;
            } else {
                source->playPosition = 0;
                source->buffersProcessed = 0;
            }
            break;
        }
        case AL_DISTANCE_MODEL:
            source->distanceModel = value;
            break;
        case AL_SOURCE_UNSPATIALISED:
            // Any value but 0 turns this on, unlike the strict flags above.
            source->unspatialised = value != 0;
            break;
        default:
            NBOpenAL_SetError(context, AL_INVALID_ENUM);
            break;
        }
    });
}

// NBOpenAL_Query does the locking and the checks; the lambda only picks the value, and returning
// false makes the query report AL_INVALID_ENUM.
void alGetSourcef(uint32_t id, int32_t param, float* out)
{
    NBOpenAL_Query(NBOpenAL_FindSource, id, out, [param](const NBOpenALSource* source, float* value) {
        if (const float* field = SharedFloat(source, param)) {
            *value = *field;
            return true;
        }
        switch (param) {
        case AL_PITCH:
            *value = source->pitch;
            return true;
        case AL_MIN_GAIN:
            *value = source->minGain;
            return true;
        case AL_MAX_GAIN:
            *value = source->maxGain;
            return true;
        case AL_CONE_OUTER_GAIN:
            *value = source->coneOuterGain;
            return true;
        // Reports appliedGain and not the gain field that alSourcef stores, so a gain just set
        // need not read back at once.
        case AL_GAIN:
            *value = source->appliedGain;
            return true;
        case AL_SEC_OFFSET:
            *value = static_cast<float>(OffsetSeconds(source));
            return true;
        case AL_SAMPLE_OFFSET:
            *value = static_cast<float>(OffsetFrames(source));
            return true;
        case AL_BYTE_OFFSET:
            *value = 0.0f;
            return true;
        default:
            return false;
        }
    });
}

void alGetSourcei(uint32_t id, int32_t param, int32_t* out)
{
    NBOpenAL_Query(NBOpenAL_FindSource, id, out, [param](const NBOpenALSource* source, int32_t* value) {
        // Truncate keeps large values in range: the default maximum distance, about 3.4e38, reads
        // as 2147483647.
        if (const float* field = SharedFloat(source, param)) {
            *value = Truncate(*field);
            return true;
        }
        switch (param) {
        // Whole seconds only: 66150 frames at 44100 Hz are 1.5 seconds and read as 1.
        case AL_SEC_OFFSET:
            *value = static_cast<int32_t>(OffsetSeconds(source));
            return true;
        // Goes through uint32_t first, because positions above 2147483647 do not fit the signed
        // type and a direct cast from double would be undefined.
        case AL_SAMPLE_OFFSET:
            *value = static_cast<int32_t>(static_cast<uint32_t>(OffsetFrames(source)));
            return true;
        case AL_BYTE_OFFSET:
            *value = 0;
            return true;
        case AL_SOURCE_RELATIVE:
            *value = source->sourceRelative ? 1 : 0;
            return true;
        case AL_LOOPING:
            *value = source->looping ? 1 : 0;
            return true;
        // Answers whether a current buffer is set, as 1 or 0, and not which one.
        case AL_BUFFER:
            *value = source->currentBuffer != nullptr ? 1 : 0;
            return true;
        case AL_SOURCE_STATE:
            *value = source->state;
            return true;
        case AL_BUFFERS_QUEUED:
            *value = source->buffersQueued;
            return true;
        case AL_BUFFERS_PROCESSED:
            *value = source->buffersProcessed;
            return true;
        case AL_SOURCE_TYPE:
            *value = source->sourceType;
            return true;
        case AL_DISTANCE_MODEL:
            *value = source->distanceModel;
            return true;
        default:
            return false;
        }
    });
}
