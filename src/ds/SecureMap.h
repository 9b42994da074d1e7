// Secure map blocks: 80 signature characters bound to the machine, then the
// Base64 text of the map's JSON text and its terminating zero byte.
//
// What it protects: a block written on one machine does not load on another
// (the signature is two SHA-1 digests of texts derived from the machine
// identifier, recomputed on every use, never stored). What it does not
// protect: the contents are not encrypted (Base64 is an encoding) and not
// authenticated: anyone who can run code on the machine, or who knows its
// identifier, can read the map, edit it and write a block that loads.
//
// The JSON text is ds/Json.h's. Base64, the machine identifier and the binary
// buffers belong to layers above the data structures; they reach this module
// through the services the start-up driver installs (SecureMap_Install).
// Until then no signature can be made: saves write nothing and loads give -1.
#pragma once

#include <cstddef>
#include <cstdint>

struct SecureMapServices {
    // The machine identifier: a new memory-manager text.
    char* (*machineId)();
    // Standard Base64 with padding of count bytes: a new memory-manager text.
    char* (*base64Encode)(const uint8_t* bytes, size_t count);
    // The bytes of a Base64 text: a new memory-manager block, its length in
    // *count.
    uint8_t* (*base64Decode)(const char* text, size_t* count);
    // Writes a text into a binary buffer as its text type; the write's result.
    double (*bufferWriteText)(int32_t bufferId, const char* text);
    // The bytes of a buffer from its read position to its end (a new block,
    // the count in *size), or null when there is no such buffer.
    uint8_t* (*bufferReadRest)(int32_t bufferId, size_t* size);
};

constexpr size_t SECURE_MAP_SIGNATURE_LENGTH = 80;

// Installs (or, with null, removes) the services; the struct is copied.
void SecureMap_Install(const SecureMapServices* services);

// 80 lower-case hexadecimal characters and a terminator, a new block the
// caller frees; null while no services are installed.
char* SecureMap_MakeSignature();
// True when the text's first 80 characters are this machine's signature.
bool SecureMap_CheckSignature(const char* text, size_t length);

// The block of a map (the text "{ }" for an id that names no map): a new
// memory-manager block and its size, or null while no services are
// installed or when the map's conversion was refused (Json.h). A map that
// SecureMap_Unpack could not read back is refused too: one nested deeper
// than the reader's JSON_READ_DEPTH_MAX (js/JSONText.h) raises the TypeError
// json_encode raises for one too deep for the writer. A refused map writes
// nothing, so an earlier save stays whole.
uint8_t* SecureMap_Pack(int32_t mapId, size_t* size);
// A new map from a block: its id, or -1 for a foreign signature, a block
// too short, or text that is not JSON.
int32_t SecureMap_Unpack(const uint8_t* bytes, size_t size);

// The buffer forms: the block written into the buffer as text (the write's
// result; 0 when nothing was written), and a new map from the buffer's bytes
// from its read position (its id, or -1).
double SecureMap_SaveToBuffer(int32_t mapId, int32_t bufferId);
int32_t SecureMap_LoadFromBuffer(int32_t bufferId);
