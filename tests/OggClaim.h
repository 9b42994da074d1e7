// Changes what an Ogg stream claims about its length, the granule position
// (the sample count so far) of its last page, with the checksums made again
// so that the decoder takes the pages. A stream of a few seconds can so
// claim a billion samples, as a hostile file does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The Ogg page checksum: CRC-32 of polynomial 0x04C11DB7, not reflected,
// starting at 0, over the page with its checksum field zero.
inline uint32_t OggPageChecksum(const uint8_t* page, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The page at `at` of `size` bytes with its checksum made again.
inline void OggSealPage(std::vector<uint8_t>* ogg, size_t at, size_t size)
{
    uint8_t* page = ogg->data() + at;
    for (int i = 0; i < 4; ++i)
        page[22 + i] = 0;
    const uint32_t crc = OggPageChecksum(page, size);
    for (int i = 0; i < 4; ++i)
        page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

// The stream with its length claimed as samples: its last page no longer
// ends the stream, and an empty last page that does follows it with the
// claim as its granule position (a page without packets that a decoder
// takes at its word). The stream unchanged when its pages do not walk to
// its end.
inline std::vector<uint8_t> OggClaimingSamples(std::vector<uint8_t> ogg, uint64_t samples)
{
    size_t at = 0;
    size_t last = SIZE_MAX;
    size_t lastSize = 0;
    while (at + 27 <= ogg.size() && ogg[at] == 'O' && ogg[at + 1] == 'g' && ogg[at + 2] == 'g' && ogg[at + 3] == 'S') {
        const size_t segments = ogg[at + 26];
        if (at + 27 + segments > ogg.size())
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += ogg[at + 27 + i];
        const size_t size = 27 + segments + body;
        if (at + size > ogg.size())
            break;
        last = at;
        lastSize = size;
        at += size;
    }
    if (last == SIZE_MAX || at != ogg.size())
        return ogg;
    // Header type 4: the end of the stream.
    ogg[last + 5] &= static_cast<uint8_t>(~4u);
    OggSealPage(&ogg, last, lastSize);
    std::vector<uint8_t> page(ogg.begin() + static_cast<std::ptrdiff_t>(last),
                              ogg.begin() + static_cast<std::ptrdiff_t>(last) + 27);
    page[5] = 4;
    for (int i = 0; i < 8; ++i)
        page[6 + i] = static_cast<uint8_t>(samples >> (8 * i));
    uint32_t sequence = 0;
    for (int i = 3; i >= 0; --i)
        sequence = sequence << 8 | page[18 + i];
    ++sequence;
    for (int i = 0; i < 4; ++i)
        page[18 + i] = static_cast<uint8_t>(sequence >> (8 * i));
    page[26] = 0;
    const size_t end = ogg.size();
    ogg.insert(ogg.end(), page.begin(), page.end());
    OggSealPage(&ogg, end, page.size());
    return ogg;
}
