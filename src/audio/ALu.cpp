// The mixer (see ALu.h).
#include "audio/ALu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/ALCdevice.h"
#include "audio/NBOpenAL.h"
#include "audio/NBOpenALBuffer.h"
#include "audio/NBOpenALContext.h"
#include "audio/NBOpenALSource.h"
#include "console/Console.h"
#include "vm/MemoryManager.h"
#include "vm/Pi.h"
#include "vm/Timing.h"

namespace {

// Each block takes two passes under the context lock. ALu_Mix works out gains and pitch for each
// playing source it hears, resamples the source into a scratch block, adds that to the mix block
// with a gain ramp and converts the sum to the device's format. It leaves play positions alone;
// ALu_AdvanceSources moves them afterwards, so the two must be called in that order with the same
// frame count. The passes share dopplerPitch and delayedFrames in each source, and channelGains
// carries the gains from one block to the next.
constexpr int32_t kFractionBits = 14;
// Fractions of a frame are counted in 16384ths: a step of 24576 moves one and a half input frames
// per output frame.
constexpr uint32_t kFractionOne = 1u << kFractionBits;
constexpr int32_t kSpeakerLFE = 3;
// A step this large moves 16384 frames per output frame: far past any
// sensible pitch, and small enough that a block's advance fits 64 bits.
constexpr float kMaxStep = static_cast<float>(1 << 28);

// Process-wide, used only under the context lock; they never shrink.
float* s_mixBlock = nullptr;
// Both capacities count floats, not bytes.
size_t s_mixCapacity = 0;
float* s_scratchBlock = nullptr;
size_t s_scratchCapacity = 0;

// Growing frees the old block before allocating the new one, so the contents are lost. Callers
// reserve before they write, and must not keep a pointer to the block across a call.
void Reserve(float*& block, size_t& capacity, size_t floats)
{
    if (floats <= capacity)
        return;
    MemFree(block);
    block = static_cast<float*>(MEM_ALLOC(floats * sizeof(float)));
    capacity = floats;
}

// Input frames per output frame in 16384ths. A 44100 Hz buffer at pitch 1 on a 48000 Hz device
// gives 0.91875 * 16384, cut to 15052. MixFrames and ALu_AdvanceSources both get their step here,
// so what is heard and what is counted as played stay together.
uint32_t ResampleStep(float pitchFactor, const NBOpenALSource* source, const NBOpenALBuffer* buffer,
                      const ALCdevice_struct* device)
{
    const float step = pitchFactor * source->pitch * static_cast<float>(buffer->frequency) /
                       static_cast<float>(device->frequency) * 16384.0f;
    // The negated test also catches NaN. A step of 0 holds the source on its current frame.
    if (!(step > 0.0f))
        return 0;
    return static_cast<uint32_t>(std::min(step, kMaxStep));
}

// index counts single samples, so callers multiply the frame by the channel count first. 8-bit
// data is unsigned around 128, so 0 becomes -1 and 128 becomes 0; 16-bit data is divided by 32768,
// and floats pass unchanged.
template <int Bytes>
float Sample(const uint8_t* data, uint32_t index)
{
    if constexpr (Bytes == 1) {
        return (static_cast<float>(data[index]) - 128.0f) / 128.0f;
    } else if constexpr (Bytes == 2) {
        int16_t value;
        memcpy(&value, data + index * 2, 2);
        return static_cast<float>(value) / 32768.0f;
    } else {
        float value;
        memcpy(&value, data + index * 4, 4);
        return value;
    }
}

// Brings a position at or past the end of its buffer into the data that
// follows: the start of a looping buffer, or the next buffer of the queue
// when it has the same format (the mix function reads one format). False
// when there is nothing more to play.
bool FollowOn(uint64_t& position, const NBOpenALBuffer*& buffer, bool looping)
{
    // This is a loop because one large step can pass over several short buffers of a queue.
    while (position >= buffer->length) {
        if (looping) {
            // A loop with no frames in it would make the remainder below divide by zero.
            if (buffer->length <= buffer->loopStart)
                return false;
            // The overshoot wraps within the looped part. With loopStart 100, length 500 and
            // position 950, the overshoot is 450, the loop is 400 frames long, and the new
            // position is 150.
            position = buffer->loopStart + (position - buffer->length) % (buffer->length - buffer->loopStart);
            return true;
        }
        const NBOpenALBuffer* next = buffer->queueNext;
        if (next == nullptr || next->format != buffer->format)
            return false;
        position = next->loopStart + (position - buffer->length);
        buffer = next;
    }
    return true;
}

// Resamples with linear interpolation into scratch and returns the number of frames written, which
// is below frames when the sound runs out. It moves only local copies of the position and the
// buffer pointer, so the source is left for ALu_AdvanceSources to update.
template <int Channels, int Bytes>
int32_t MixFrames(float* scratch, int32_t frames, const NBOpenALBuffer* buffer, const NBOpenALSource* source,
                  const ALCdevice_struct* device)
{
    const uint32_t step = ResampleStep(source->dopplerPitch, source, buffer, device);
    uint64_t position = source->playPosition;
    uint64_t fraction = source->playFraction;
    if (!FollowOn(position, buffer, source->looping))
        return 0;
    for (int32_t k = 0; k < frames; ++k) {
        const auto* data = static_cast<const uint8_t*>(buffer->data);
        const uint32_t p = static_cast<uint32_t>(position);
        // The frame after the last one: the loop start when looping, else
        // the last frame again (always so on a call's first frame).
        uint32_t p1 = p + 1;
        if (p1 >= buffer->length)
            p1 = (k > 0 && source->looping) ? buffer->loopStart : p;
        const float t = static_cast<float>(fraction) / 16384.0f;
        for (int c = 0; c < Channels; ++c) {
            const float s0 = Sample<Bytes>(data, p * Channels + c);
            const float s1 = Sample<Bytes>(data, p1 * Channels + c);
            scratch[k * Channels + c] = s0 * (1.0f - t) + s1 * t;
        }
        // Whole frames go to the position and the rest stays in the fraction: a fraction of 8192
        // plus a step of 24576 is 32768, which moves two frames and leaves 0.
        fraction += step;
        position += fraction >> kFractionBits;
        fraction &= kFractionOne - 1;
        // Frame k has already been written, so the count is k + 1. The scratch beyond it still
        // holds old data and must not be mixed.
        if (!FollowOn(position, buffer, source->looping))
            return k + 1;
    }
    return frames;
}

int32_t Mix_Mono8(float* s, int32_t n, const NBOpenALBuffer* b, const NBOpenALSource* src, const ALCdevice_struct* d)
{
    return MixFrames<1, 1>(s, n, b, src, d);
}
int32_t Mix_Mono16(float* s, int32_t n, const NBOpenALBuffer* b, const NBOpenALSource* src, const ALCdevice_struct* d)
{
    return MixFrames<1, 2>(s, n, b, src, d);
}
int32_t Mix_MonoFloat(float* s, int32_t n, const NBOpenALBuffer* b, const NBOpenALSource* src,
                      const ALCdevice_struct* d)
{
    return MixFrames<1, 4>(s, n, b, src, d);
}
int32_t Mix_Stereo8(float* s, int32_t n, const NBOpenALBuffer* b, const NBOpenALSource* src, const ALCdevice_struct* d)
{
    return MixFrames<2, 1>(s, n, b, src, d);
}
int32_t Mix_Stereo16(float* s, int32_t n, const NBOpenALBuffer* b, const NBOpenALSource* src, const ALCdevice_struct* d)
{
    return MixFrames<2, 2>(s, n, b, src, d);
}
int32_t Mix_StereoFloat(float* s, int32_t n, const NBOpenALBuffer* b, const NBOpenALSource* src,
                        const ALCdevice_struct* d)
{
    return MixFrames<2, 4>(s, n, b, src, d);
}

using MixFunction = int32_t (*)(float*, int32_t, const NBOpenALBuffer*, const NBOpenALSource*, const ALCdevice_struct*);

// Rows are channels and columns are sample sizes, so 16-bit stereo is kTable[1][1]. Any other
// combination gives null, which ALu_Mix has to check before calling.
MixFunction FindMixFunction(int32_t channels, int32_t bytes)
{
    static const MixFunction kTable[2][3] = {
        {Mix_Mono8, Mix_Mono16, Mix_MonoFloat},
        {Mix_Stereo8, Mix_Stereo16, Mix_StereoFloat},
    };
    const int column = bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : -1;
    if (channels < 1 || channels > 2 || column < 0)
        return nullptr;
    return kTable[channels - 1][column];
}

struct Vec3 {
    float x, y, z;
};

Vec3 Make(const float v[3])
{
    return {v[0], v[1], v[2]};
}
float Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Unit length; a zero vector stays as it is.
Vec3 Normalise(Vec3 v)
{
    const float length = std::sqrt(Dot(v, v));
    if (length > 0.0f)
        return {v.x / length, v.y / length, v.z / length};
    return v;
}

// Gain for distance alone; the caller applies the source's gain limits afterwards. The clamped
// models first hold the distance between the reference and the maximum, and give 1 when those two
// are the wrong way round.
float Attenuation(const NBOpenALSource* source, float distance)
{
    const float ref = source->referenceDistance;
    const float max = source->maxDistance;
    const float roll = source->rolloffFactor;
    const int32_t model = source->distanceModel;
    if (model == AL_INVERSE_DISTANCE_CLAMPED || model == AL_LINEAR_DISTANCE_CLAMPED ||
        model == AL_EXPONENT_DISTANCE_CLAMPED) {
        if (ref > max)
            return 1.0f;
        distance = std::min(std::max(distance, ref), max);
    }
    switch (model) {
    case AL_INVERSE_DISTANCE:
    case AL_INVERSE_DISTANCE_CLAMPED: {
        // With reference 100, rolloff 1 and distance 300 this is 100 / 300, a third. A denominator
        // of zero or less gives full gain instead of an infinite or negative one.
        const float denominator = ref + roll * (distance - ref);
        return (ref > 0.0f && denominator > 0.0f) ? ref / denominator : 1.0f;
    }
    case AL_LINEAR_DISTANCE:
    case AL_LINEAR_DISTANCE_CLAMPED:
        // Equal distances would divide by zero. Otherwise the gain falls on a straight line:
        // reference 100, maximum 500, rolloff 1 and distance 300 give 0.5.
        if (max == ref)
            return 1.0f;
        return 1.0f - roll * (std::min(distance, max) - ref) / (max - ref);
    case AL_EXPONENT_DISTANCE:
    case AL_EXPONENT_DISTANCE_CLAMPED:
        // Each doubling of the distance divides the gain by 2 to the power of the rolloff: with
        // rolloff 2, twice the reference distance gives 0.25.
        return (distance > 0.0f && ref > 0.0f) ? std::pow(distance / ref, -roll) : 1.0f;
    default:
        return 1.0f;
    }
}

float Cone(const NBOpenALSource* source, Vec3 sourceToListener, Vec3 direction)
{
    const Vec3 unit = Normalise(direction);
    float angle = 90.0f;
    if (Dot(unit, unit) > 0.0f) {
        // Rounding can push the product of two unit vectors slightly past 1, where acos returns
        // NaN.
        const float cosine = std::clamp(Dot(sourceToListener, unit), -1.0f, 1.0f);
        angle = std::acos(cosine) * (180.0f / PI_FLOAT);
    }
    const float inner = source->coneInnerAngle;
    const float outer = source->coneOuterAngle;
    if (angle >= inner && angle <= outer) {
        // Equal angles leave no slope to interpolate and would divide by zero. Between different
        // ones the gain slides: inner 30, outer 90, outer gain 0.2 and angle 60 give 0.6.
        if (outer == inner)
            return 1.0f;
        return 1.0f + (source->coneOuterGain - 1.0f) * (angle - inner) / (outer - inner);
    }
    if (angle > outer)
        return source->coneOuterGain;
    return 1.0f;
}

// A velocity component limited short of the speed at which the doppler
// ratio would blow up.
float LimitVelocity(float v, float vmax)
{
    if (v >= vmax)
        return vmax - 1.0f;
    if (v <= -vmax)
        return 1.0f - vmax;
    return v;
}

// Maps a direction in the listener's frame to one of 512 steps: 0 ahead, 128 to the right, 256
// behind, 384 to the left. The share of x in |x| + |z| stands in for the angle, which avoids a
// call to atan for each source; ALu_LUTPosToAngle undoes the same mapping when the table is built.
int32_t PanningPosition(float px, float pz)
{
    const float re = -pz;
    const float im = px;
    int32_t pos = 0;
    const float sum = std::fabs(re) + std::fabs(im);
    if (sum > 0.0f)
        pos = static_cast<int32_t>(128.0f * std::fabs(im) / sum + 0.5f);
    // The first quadrant is mirrored, first front to back and then right to left. With px -1 and
    // pz -1, pos is 64 and then 512 - 64 = 448.
    if (re < 0.0f)
        pos = 256 - pos;
    if (im < 0.0f)
        pos = 512 - pos;
    // A direction just left of straight ahead can round to 512, which has to wrap to 0 to stay
    // inside PanningLUT.
    return ((pos % 512) + 512) % 512;
}

}  // namespace

// The angle in radians, in [-pi, pi), for pos from 0 to 511. Each branch covers a quarter turn, so
// 64, 192, 320 and 448 give 45, 135, -135 and -45 degrees. The branch limits keep every divisor at
// 1 or more.
double ALu_LUTPosToAngle(int32_t pos)
{
    if (pos < 128)
        return std::atan(pos / (128.0 - pos));
    if (pos < 256)
        return std::atan((pos - 128) / (256.0 - pos)) + PI_DOUBLE / 2;
    if (pos < 384)
        return std::atan((pos - 256) / (384.0 - pos)) - PI_DOUBLE;
    return std::atan((pos - 384) / (512.0 - pos)) - PI_DOUBLE / 2;
}

float ALu_StereoChannelWeight(int32_t deviceChannels, int32_t sourceChannel, int32_t outputChannel)
{
    const bool left = sourceChannel == 0;
    switch (deviceChannels) {
    case 1:
        // A mono output takes half of each side, so equal left and right samples keep their level.
        return 0.5f;
    case 2:
        return outputChannel == sourceChannel ? 1.0f : 0.0f;
    case 4:
        return (outputChannel % 2 == 0) == left ? 1.0f : 0.0f;
    case 6:
        // Outputs 2 and 3 belong to neither side and take half of each.
        if (outputChannel == 2 || outputChannel == 3)
            return 0.5f;
        return (left ? (outputChannel == 0 || outputChannel == 4) : (outputChannel == 1 || outputChannel == 5)) ? 1.0f
                                                                                                                : 0.0f;
    case 8:
        if (outputChannel == 2 || outputChannel == 3)
            return 0.5f;
        return (left ? (outputChannel == 0 || outputChannel == 4 || outputChannel == 6)
                     : (outputChannel == 1 || outputChannel == 5 || outputChannel == 7))
                   ? 1.0f
                   : 0.0f;
    default:
        return 0.0f;
    }
}

void ALu_CalcSourceParams(const NBOpenALSource* source, const NBOpenALContext* context, const ALCdevice_struct* device,
                          float gain, float gains[9], float* pitchFactor)
{
    Vec3 r = Make(source->position);
    Vec3 velocity = Make(source->velocity);
    Vec3 direction = Make(source->direction);
    Vec3 listenerVelocity = {0.0f, 0.0f, 0.0f};
    // A relative source already has its vectors in the listener's frame, and the listener then
    // counts as standing still. All others are turned into that frame here.
    if (!source->sourceRelative) {
        const Vec3 at = Normalise(Make(context->listenerAt));
        const Vec3 up = Normalise(Make(context->listenerUp));
        const Vec3 right = Normalise(Cross(at, up));
        // In the listener's frame x points right, y up and -z ahead. A listener at the origin
        // facing (0, 0, -1) with up (0, 1, 0) gets right (1, 0, 0), and a source at (0, 0, -5)
        // keeps its coordinates.
        const auto toListener = [&](Vec3 v) { return Vec3{Dot(v, right), Dot(v, up), -Dot(v, at)}; };
        const Vec3 relative = {r.x - context->listenerPosition[0], r.y - context->listenerPosition[1],
                               r.z - context->listenerPosition[2]};
        r = toListener(relative);
        velocity = toListener(velocity);
        direction = toListener(direction);
        listenerVelocity = toListener(Make(context->listenerVelocity));
    }
    const float distance = std::sqrt(Dot(r, r));
    const Vec3 sourceToListener = Normalise({-r.x, -r.y, -r.z});

    const float attenuation = Attenuation(source, distance);
    const float cone = Cone(source, sourceToListener, direction);
    // The order matters: the maximum is applied first, so the minimum wins if the two conflict,
    // and the listener's gain comes after both. A product of 0.25 with minimum 0.3 and listener
    // gain 0.5 ends as 0.15.
    float g = std::min(attenuation * gain * cone, source->maxGain);
    g = std::max(g, source->minGain) * context->listenerGain;

    for (int i = 0; i < 9; ++i)
        gains[i] = 0.0f;
    // Such a source skips panning and doppler, but g already holds its distance and cone gain.
    if (source->unspatialised) {
        for (int32_t i = 0; i < device->NumChan && i < 9; ++i)
            gains[i] = g;
        *pitchFactor = 1.0f;
        return;
    }

    const float df = source->dopplerFactor * context->dopplerFactor;
    // Besides switching doppler off, this keeps the division for vmax away from zero.
    if (df == 0.0f) {
        *pitchFactor = 1.0f;
    } else {
        // Velocities are measured along the line from source to listener, so a source coming
        // closer shrinks the divisor and raises the pitch: speed of sound 340, factor 1 and 34
        // towards a resting listener give 340 / 306 = 1.11. With a positive factor, the limit
        // keeps the divisor at df or above.
        const float ss = context->speedOfSound * context->dopplerVelocity;
        const float vmax = ss / df;
        const float vls = LimitVelocity(Dot(sourceToListener, listenerVelocity), vmax);
        const float vss = LimitVelocity(Dot(sourceToListener, velocity), vmax);
        *pitchFactor = (ss - df * vls) / (ss - df * vss);
    }

    // Inside the reference distance the vector stays shorter than 1, so a source passing through
    // the listener does not jump from side to side. At half that distance to the right, px is 0.5,
    // and half the gain becomes ambient.
    const float m = std::max(distance, source->referenceDistance);
    float px = r.x;
    float pz = r.z;
    if (m > 0.0f) {
        px = r.x / m;
        pz = r.z / m;
    }
    const int32_t pos = PanningPosition(px, pz);
    // Only the horizontal part counts as directed. A source straight overhead has a dirGain of 0
    // and is spread over all channels; dividing by the square root of the channel count keeps that
    // share's power the same for any number of them.
    const float dirGain = std::sqrt(px * px + pz * pz);
    const float ambient =
        device->NumChan > 0 ? (1.0f - dirGain) / std::sqrt(static_cast<float>(device->NumChan)) : 0.0f;
    for (int32_t i = 0; i < device->NumChan && i < 9; ++i) {
        const int32_t speaker = device->Speaker2Chan[i];
        // The LFE has no direction and no entry in the panning table, so it takes the plain gain.
        if (speaker == kSpeakerLFE)
            gains[i] = g;
        else if (speaker >= 0 && speaker < 9)
            gains[i] = (device->PanningLUT[pos][speaker] * dirGain + ambient) * g;
    }
}

// Adds to target without clearing it, so sources pile up. Gains slide from previous to next over
// rampLength frames to avoid a click: from 0 to 1 over 4 frames the samples get 0, 0.25, 0.5 and
// 0.75, and later ones 1. With a rampLength of 0, previous is used throughout and next is ignored.
void ALu_MixWithRamp(int32_t sourceChannels, const float* scratch, int32_t deviceChannels, float* target,
                     const float previous[9], const float next[9], int32_t rampLength, int32_t count)
{
    const float inverse = rampLength > 0 ? 1.0f / static_cast<float>(rampLength) : 0.0f;
    for (int32_t i = 0; i < sourceChannels; ++i) {
        for (int32_t j = 0; j < deviceChannels && j < 9; ++j) {
            float weight = 0.0f;
            if (sourceChannels == 1)
                weight = 1.0f;
            else if (sourceChannels == 2)
                weight = ALu_StereoChannelWeight(deviceChannels, i, j);
            float current = previous[j] * weight;
            const float goal = next[j] * weight;
            const float step = (goal - current) * inverse;
            int32_t k = 0;
            if (std::fabs(step) > 1.1920929e-7f) {
                // A source that ran out has fewer frames than the ramp, which is then cut off part
                // way.
                const int32_t ramp = std::min(rampLength, count);
                for (; k < ramp; ++k) {
                    target[k * deviceChannels + j] += current * scratch[k * sourceChannels + i];
                    current += step;
                }
                // Setting the goal exactly removes the rounding error that the repeated additions
                // built up.
                if (ramp == rampLength)
                    current = goal;
            }
            if (std::fabs(current) > 0.001f)
                for (; k < count; ++k)
                    target[k * deviceChannels + j] += current * scratch[k * sourceChannels + i];
        }
    }
}

void ALu_Mix(ALCdevice_struct* device, void* output, int32_t frames)
{
    const int32_t deviceChannels = FormatChannels(device->format);
    const int32_t outputBytes = FormatBytesPerSample(device->format);
    // The host callback already holds this lock when it calls in, so the lock must let the same
    // thread take it again.
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr) {
        if (outputBytes == 2 || outputBytes == 4)
            memset(output, 0, static_cast<size_t>(frames) * deviceChannels * outputBytes);
        return;
    }
    // Both walks over the sources use this one test, so the scratch block is sized for every
    // source that is mixed.
    const auto mixed = [device](const NBOpenALSource* source) {
        return source->state == AL_PLAYING && source->currentBuffer != nullptr &&
               (source->listenerMask & device->listenerMask) != 0;
    };
    int32_t widest = 0;
    for (const NBOpenALSource* source = context->sourceFirst; source != nullptr; source = source->next)
        if (mixed(source))
            widest = std::max(widest, FormatChannels(source->currentBuffer->format));

    const size_t samples = static_cast<size_t>(frames) * deviceChannels;
    Reserve(s_mixBlock, s_mixCapacity, samples);
    Reserve(s_scratchBlock, s_scratchCapacity, static_cast<size_t>(frames) * widest);
    std::fill(s_mixBlock, s_mixBlock + samples, 0.0f);

    const int64_t lastMix = LastMixTime.load(std::memory_order_relaxed);
    for (NBOpenALSource* source = context->sourceFirst; source != nullptr; source = source->next) {
        if (!mixed(source))
            continue;
        const NBOpenALBuffer* buffer = source->currentBuffer;
        // A source played since the last pass starts as far into this block
        // as its play call came after that pass.
        int32_t start = 0;
        source->delayedFrames = 0;
        if (source->playPosition == 0 && lastMix > 0) {
            // A play call older than the last pass gives a negative value and therefore no delay.
            // The limits keep the multiplication below within 64 bits.
            const int64_t since = std::clamp<int64_t>(source->playTimestamp - lastMix, -1000000000, 1000000000);
            const int64_t delay = since * buffer->frequency / 1000000;
            if (delay > 0 && delay < frames) {
                start = static_cast<int32_t>(delay);
                // Tells ALu_AdvanceSources how many frames were really played: with 480 frames and
                // a start of 100 it moves on by 380.
                source->delayedFrames = frames - start;
            }
        }
        const int32_t length = frames - start;

        const bool firstMix = source->firstMix;
        float pitchFactor = 1.0f;
        // On its first block a source starts at its target gains, with no fade-in from zero.
        // channelGains must be filled here because the ramp length passed below is then 0.
        if (firstMix) {
            source->appliedGain = source->gain;
            ALu_CalcSourceParams(source, context, device, source->gain, source->channelGains, &pitchFactor);
            source->firstMix = false;
        }
        float gains[9];
        ALu_CalcSourceParams(source, context, device, source->gain, gains, &pitchFactor);

        const int32_t channels = FormatChannels(buffer->format);
        const int32_t bytes = FormatBytesPerSample(buffer->format);
        const MixFunction mix = FindMixFunction(channels, bytes);
        // The source is skipped but still counts as playing, so ALu_AdvanceSources moves it on.
        if (mix == nullptr) {
            DebugConsole->Output("no mixing function for %d source channels %d source bytes\n", channels, bytes);
            continue;
        }
        // This has to be set before the mix function runs, because MixFrames reads its pitch from
        // the source, as ALu_AdvanceSources does later.
        source->dopplerPitch = pitchFactor;
        const int32_t produced = mix(s_scratchBlock, length, buffer, source, device);
        ALu_MixWithRamp(channels, s_scratchBlock, deviceChannels,
                        s_mixBlock + static_cast<size_t>(start) * deviceChannels, source->channelGains, gains,
                        firstMix ? 0 : length, std::min(produced, length));
        // These gains are where the next block's ramp begins.
        memcpy(source->channelGains, gains, sizeof(gains));
        source->appliedPitch = pitchFactor;
        source->appliedGain = source->gain;
    }

    if (outputBytes == 2) {
        auto* out = static_cast<int16_t*>(output);
        for (size_t i = 0; i < samples; ++i) {
            // Several loud sources can add up past full scale, so the sum is held at the limits
            // before the cast instead of wrapping round.
            const float v = s_mixBlock[i] * 32768.0f;
            out[i] = v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : static_cast<int16_t>(v);
        }
    } else if (outputBytes == 4) {
        // Float output is not limited here, so sums beyond 1 are passed on as they are.
        memcpy(output, s_mixBlock, samples * sizeof(float));
    }
    LastMixTime.store(Timing_Time(), std::memory_order_relaxed);
}

void ALu_AdvanceSources(ALCdevice_struct* device, int32_t frames)
{
    NBOpenALLock lock;
    NBOpenALContext* context = lock.context();
    if (context == nullptr)
        return;
    for (NBOpenALSource* source = context->sourceFirst; source != nullptr; source = source->next) {
        // The listener mask is not tested, so a source this device does not mix still moves on in
        // time.
        if (source->state != AL_PLAYING || source->currentBuffer == nullptr)
            continue;
        const int64_t advance = source->delayedFrames > 0 ? source->delayedFrames : frames;
        const uint64_t step = ResampleStep(source->dopplerPitch, source, source->currentBuffer, device);
        // One multiplication gives the same result as adding the step for each frame. A step of
        // 15052 over 480 frames is 7224960: 440 whole frames and a fraction of 16000.
        const uint64_t fraction = source->playFraction + step * static_cast<uint64_t>(std::max<int64_t>(advance, 0));
        uint64_t position = source->playPosition + (fraction >> kFractionBits);
        source->playFraction = static_cast<uint32_t>(fraction & (kFractionOne - 1));
        while (source->currentBuffer != nullptr && position >= source->currentBuffer->length) {
            const NBOpenALBuffer* buffer = source->currentBuffer;
            if (source->looping && buffer->length > buffer->loopStart) {
                position = buffer->loopStart + (position - buffer->length) % (buffer->length - buffer->loopStart);
            } else if (source->queueFirst != nullptr && !source->looping) {
                // The overshoot carries into the next buffer: position 1030 in a buffer of 1000
                // frames becomes 30. The loop then tests it against that buffer's own length.
                position -= buffer->length;
                source->buffersProcessed = std::min(source->buffersProcessed + 1, source->buffersQueued);
                source->currentBuffer = buffer->queueNext;
                if (source->currentBuffer == nullptr) {
                    position = 0;
                    source->state = AL_STOPPED;
                }
            } else {
                // The end of a single buffer, or a looping buffer with no
                // frames to loop over.
                position = 0;
                source->state = AL_STOPPED;
                // Without this break an empty buffer would keep the loop running, since position 0
                // is not below a length of 0.
                break;
            }
        }
        // By now the position lies inside the current buffer, or is 0 because the source has
        // stopped.
        source->playPosition = static_cast<uint32_t>(position);
    }
}
