// Typed values of a saved game written to and read from a buffer, one value
// code each (s32, u32, f32, f64, string). The reader stops at the first
// value it cannot take: from then on ok is false and every read gives 0 (or
// no text), so a record is read to its end and judged once.
#pragma once

#include <cstdint>

class IBuffer;

struct SaveWriter {
    IBuffer* buffer;

    void S32(int32_t number);
    void U32(uint32_t number);
    void F32(float number);
    void F64(double number);
    void Bool(bool truth) { S32(truth ? 1 : 0); }
    // A missing text is written as the empty text.
    void Text(const char* text);
};

struct SaveReader {
    IBuffer* buffer;
    bool ok = true;

    int32_t S32();
    uint32_t U32();
    float F32();
    double F64();
    // An s32 read as a truth (above 0.5).
    bool Bool();
    // A new copy of a string value's text (MemFree it), null once failed.
    char* Text();
    // An s32 count of records that take at least bytesEach bytes each:
    // fails for a negative count or more than the buffer still holds.
    int32_t Count(int64_t bytesEach);
};
