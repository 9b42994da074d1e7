// MPEG audio (MP3) files decoded whole with libmpg123 into a library buffer
// of 16-bit samples, for the music files the media command sender plays.
//
// A file is judged by its content: it starts with an ID3v2 tag or with an
// MPEG audio frame header. Data that yields no frame, changes its sample
// format midway, or ends before the length its own header promises
// (corrupt or cut short) decodes to nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the bytes start as an MPEG audio file does.
bool AudioMp3_LooksLikeMpegAudio(const uint8_t* bytes, size_t size);

// A library buffer owning the decoded samples (mono or stereo, at the
// file's rate); 0 when the data does not decode whole.
uint32_t AudioMp3_DecodeToBuffer(const uint8_t* bytes, size_t size);
