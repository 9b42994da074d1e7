// Fuzz target: the MP3 decoder of the music files, on a library context of
// an offline device, so that a file that decodes becomes a buffer.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "audio/ALCdevice.h"
#include "audio/AudioMp3.h"
#include "audio/NBOpenAL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    static ALCdevice_struct device;
    static NBOpenALContext* context = [] {
        NBOpenALContext* made = alcCreateContext(&device, nullptr);
        alcMakeContextCurrent(made);
        return made;
    }();
    (void)context;
    const uint32_t buffer = AudioMp3_DecodeToBuffer(data, size);
    if (buffer != 0) {
        // A decoded file holds whole frames of 16-bit samples.
        int32_t bytes = 0;
        int32_t bits = 0;
        int32_t channels = 0;
        alGetBufferi(buffer, AL_SIZE, &bytes);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        if (bytes <= 0 || bits != 16 || (channels != 1 && channels != 2) || bytes % (2 * channels) != 0)
            abort();
        alDeleteBuffers(1, &buffer);
    }
    return 0;
}
