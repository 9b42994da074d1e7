// A zlib stream that inflates to far more than it holds, as a hostile file
// carries one: each MiB of zeros compressed once (about a kilobyte) and the
// same bytes repeated, then the closing block and the checksum of the whole.
// A gigabyte so takes about a megabyte, made in milliseconds.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The zlib data of mebibytes MiB of zero bytes (at least 1).
inline std::vector<uint8_t> ZlibBomb(uint32_t mebibytes)
{
    constexpr uInt kMiB = 1u << 20;
    const std::vector<uint8_t> zeros(kMiB);
    z_stream zs = {};
    if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK)
        abort();
    // A full flush ends each MiB on a byte with the compressor's history
    // forgotten, so the second MiB's bytes stand for any later one.
    std::vector<uint8_t> parts[2];
    for (auto& part : parts) {
        part.resize(deflateBound(&zs, kMiB) + 16);
        zs.next_in = const_cast<uint8_t*>(zeros.data());
        zs.avail_in = kMiB;
        zs.next_out = part.data();
        zs.avail_out = static_cast<uInt>(part.size());
        if (deflate(&zs, Z_FULL_FLUSH) != Z_OK || zs.avail_in != 0)
            abort();
        part.resize(part.size() - zs.avail_out);
    }
    deflateEnd(&zs);
    // The first part is the stream's two-byte header and then the same
    // bytes as the second.
    if (parts[0].size() != parts[1].size() + 2 || !std::equal(parts[1].begin(), parts[1].end(), parts[0].begin() + 2))
        abort();
    std::vector<uint8_t> bomb = parts[0];
    uLong adler = adler32(adler32(0, nullptr, 0), zeros.data(), kMiB);
    const uLong adlerOfMiB = adler;
    for (uint32_t i = 1; i < mebibytes; ++i) {
        bomb.insert(bomb.end(), parts[1].begin(), parts[1].end());
        adler = adler32_combine(adler, adlerOfMiB, kMiB);
    }
    // An empty last block of fixed codes, then the checksum, high byte first.
    bomb.push_back(0x03);
    bomb.push_back(0x00);
    for (int shift = 24; shift >= 0; shift -= 8)
        bomb.push_back(static_cast<uint8_t>(adler >> shift));
    return bomb;
}
