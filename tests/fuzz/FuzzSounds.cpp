// Fuzz target: sound data, on the audio engine started once on the
// library's fake output device. Each input is taken three ways: as a WAVE
// image made into a library buffer, as an Ogg stream decoded whole (and its
// stream information read), and as an audio group file ("FORM", its length,
// the chunk "AUDO" with its length and its entry table) whose entries bind
// four sounds, a WAVE, a compressed, a decoded-on-load Ogg and another
// WAVE, prepared as a group's load prepares them. A decoded sound never
// holds more than the decoding limit, nor leaves more allocated than its
// samples.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "audio/ALCdevice.h"
#include "audio/Audio.h"
#include "audio/AudioOgg.h"
#include "audio/NBOpenAL.h"
#include "audio/NBOpenALBuffer.h"
#include "audio/NBOpenALContext.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

ALCdevice_struct s_device;
NBOpenALContext* s_context = nullptr;

void StopEngine()
{
    Audio_Shutdown();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s_context);
}

void StartEngine()
{
    if (s_context != nullptr)
        return;
    s_device.format = AL_FORMAT_STEREO_FLOAT32;
    ALCdevice_InitPanning(&s_device);
    s_context = alcCreateContext(&s_device, nullptr);
    alcMakeContextCurrent(s_context);
    alGetError();
    Audio_SetAudioOff(false);
    Audio_SetEngineInUse(true);
    Audio_Init();
    atexit(StopEngine);
}

// Heap a decode may hold beyond the samples it made (library records).
constexpr uint64_t kRecordSlack = 65536;

// The bytes of samples the buffer holds, within the limit.
uint64_t BufferBytes(uint32_t id)
{
    const NBOpenALBuffer* buffer = NBOpenAL_FindBuffer(s_context, id);
    if (buffer == nullptr)
        return 0;
    if (buffer->size > static_cast<uint64_t>(kOggMostDecodedBytes)) {
        fprintf(stderr, "a sound of %u bytes\n", buffer->size);
        abort();
    }
    return buffer->size;
}

// What a decode left allocated is its samples: not a block sized by what
// the stream claimed.
void CheckHeld(uint64_t before, uint64_t samples)
{
    const uint64_t after = MemoryManager_HeapBytesInUse();
    if (after > before + samples + kRecordSlack) {
        fprintf(stderr, "%llu bytes held for %llu bytes of samples\n", static_cast<unsigned long long>(after - before),
                static_cast<unsigned long long>(samples));
        abort();
    }
}

void AsWave(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    uint32_t buffer = NBOpenAL_CreateBufferFromWave(copy.data(), static_cast<int32_t>(copy.size()));
    alGetError();
    if (buffer != 0)
        alDeleteBuffers(1, &buffer);
}

void AsOgg(const uint8_t* data, size_t size)
{
    CAudioSound sound;
    sound.oggData = data;
    sound.oggSize = static_cast<int32_t>(size);
    sound.fileName = VM_StrDup("fuzz.ogg");
    Ogg_ReadStreamInfo(&sound);
    const uint64_t before = MemoryManager_HeapBytesInUse();
    uint32_t buffer = DecompressOgg(&sound);
    CheckHeld(before, buffer != 0 ? BufferBytes(buffer) : 0);
    if (buffer != 0)
        alDeleteBuffers(1, &buffer);
    alGetError();
}

uint32_t Word(const uint8_t* data, size_t at)
{
    uint32_t word;
    memcpy(&word, data + at, 4);
    return word;
}

void AsGroupFile(const uint8_t* data, size_t size)
{
    if (size < 16 || memcmp(data + 8, "AUDO", 4) != 0 || Word(data, 12) == 0 || Word(data, 12) > size - 16)
        return;
    static const int32_t kKinds[] = {0, 102, 103, 0};
    constexpr int32_t kSounds = sizeof kKinds / sizeof kKinds[0];
    Audio_ResetSounds(kSounds);
    for (int32_t i = 0; i < kSounds; ++i) {
        auto* sound = new CAudioSound();
        sound->fileName = VM_StrDup(("sound" + std::to_string(i)).c_str());
        sound->audoIndex = i;
        sound->SetKind(kKinds[i]);
        Audio_SetSound(i, sound, ("snd" + std::to_string(i)).c_str());
    }
    char error[256];
    if (Audio_WAVs(data, static_cast<uint32_t>(size), 16, Word(data, 12), 0, error, sizeof error)) {
        const uint64_t before = MemoryManager_HeapBytesInUse();
        Audio_PrepareSounds();
        uint64_t samples = 0;
        for (int32_t i = 0; i < kSounds; ++i) {
            const CAudioSound* sound = Audio_GetSound(i);
            if (sound != nullptr && sound->libraryBuffer > 0)
                samples += BufferBytes(static_cast<uint32_t>(sound->libraryBuffer)) + kRecordSlack;
        }
        CheckHeld(before, samples);
    }
    Audio_ResetSounds(0);
    alGetError();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    StartEngine();
    AsWave(data, size);
    AsOgg(data, size);
    AsGroupFile(data, size);
    return 0;
}
