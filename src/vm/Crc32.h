// CRC-32 of the reflected polynomial 0xEDB88320 with the register preset to
// 0xFFFFFFFF and no final inversion: every result is the bitwise complement
// of the common CRC-32 of the same bytes. Data-structure map hashing and the
// reliable network packets use it, so the complement is kept on purpose.
//
// Invariant: the table is built exactly once, before its first use, and never
// changes after; the runner builds it during initialisation, and a call that
// comes earlier builds it first, so no result is taken from an empty table.
#pragma once

#include <cstdint>

// Builds the 256-entry table (a second call finds it built and leaves it).
void CRC32_InitTable();
// CRC of `length` bytes; 0xFFFFFFFF for a length of 0 or less or null bytes.
uint32_t CRC32_Update(const void* bytes, int32_t length);
// CRC of a text's bytes up to its terminating zero; 0xFFFFFFFF for null.
uint32_t CRC32_String(const char* text);
