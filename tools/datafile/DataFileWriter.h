// The data-file writer: turns a GameDescription into the bytes of a FORM
// file, chunk by chunk in a fixed order (GEN8, OPTN, LANG, PATH, SCPT, GLOB,
// TMLN, OBJT, ROOM, CODE, VARI, FUNC, STRG; raw chunks where the description
// places them).
//
// Invariants of the files it writes:
// - Little-endian throughout; every chunk's payload is padded with zeros to a
//   multiple of 4 bytes, so every chunk and every record starts on a 4-byte
//   boundary; the FORM length is the file size less 8.
// - Every text the file refers to is a record of the STRG chunk (4-byte
//   aligned: {length, bytes, NUL, zeros}); equal texts share one record, and
//   the string pushes of the code index the same table.
// - Each assembled source is one block of bytecode after the code entries;
//   every entry of the source points at the block's start, covers the whole
//   block and gives its own start inside it.
// - Every named variable or function operand of the code is one occurrence of
//   a VARI or FUNC record; each operand word holds the distance in bytes to
//   the next occurrence of its record (a variable keeps its top four bits),
//   the last one 0, in ascending file order.
// - Writing leaves the description unchanged; the same description gives the
//   same bytes.
#pragma once

#include <cstdint>

#include "datafile/GameDescription.h"

// Where a chunk lies: the offset of its tag and its payload length.
struct DataFileChunkInfo {
    char tag[5];
    int32_t offset;
    int32_t length;
};

struct DataFileImage {
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    DataFileChunkInfo* chunks = nullptr;  // in file order
    int32_t chunkCount = 0;

    DataFileImage() = default;
    DataFileImage(const DataFileImage&) = delete;
    DataFileImage& operator=(const DataFileImage&) = delete;
    ~DataFileImage();
};

// Writes the file into image (its old content is freed first). False with the
// error filled, and an empty image, when the description cannot be written:
// a name that names nothing, a format version below 15, a value outside its
// field, a file beyond 1 GiB.
bool DataFile_Write(const GameDescription* game, DataFileImage* image, DescError* error);
// Writes the file to the path (replacing it). False with the error filled;
// nothing is left at the path when the description could not be written, and
// a partly written file is removed.
bool DataFile_WriteFile(const GameDescription* game, const char* path, DescError* error);
// The first chunk with the tag, or null.
const DataFileChunkInfo* DataFile_FindChunk(const DataFileImage* image, const char* tag);
// Frees the image's blocks and leaves it empty.
void DataFile_FreeImage(DataFileImage* image);
