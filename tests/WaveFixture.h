// RIFF WAVE images of 16-bit PCM samples, for tests that give the audio code
// sound files.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Builds a 16-bit PCM WAVE image in memory, a 44-byte header followed by the samples low byte
// first, and can write the same image to a file. Samples for several channels come interleaved,
// one per channel in each frame, so their count should be a multiple of the channels.
inline std::vector<uint8_t> MakeWave(const std::vector<int16_t>& samples, int channels = 1, int rate = 48000)
{
    std::vector<uint8_t> bytes;
    const auto put32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto put16 = [&bytes](uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto tag = [&bytes](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field, eight bytes: three samples give 36 + 6
    // = 42 in an image of 50 bytes.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(static_cast<uint32_t>(channels));
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * channels * 2));
    put16(static_cast<uint32_t>(channels * 2));
    put16(16);
    tag("data");
    put32(dataBytes);
    for (int16_t s : samples)
        put16(static_cast<uint16_t>(s));
    return bytes;
}

inline void WriteWave(const std::string& path, const std::vector<int16_t>& samples, int channels = 1, int rate = 48000)
{
    const std::vector<uint8_t> bytes = MakeWave(samples, channels, rate);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
