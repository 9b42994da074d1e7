// A growable little-endian memory buffer for tests of code that serialises
// through IBuffer: it serves the codes s32, f64, string and u64 the way the
// buffer kinds do (a read past the end fails with the number -3), and lets a
// test look at and forge the bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vm/IBuffer.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

// Serialises values into a byte vector and reads them back from a moving position. Write appends
// at the end through Append, while Read decodes at position through Take and moves it on, so a
// test can write several values and then read them in the same order. Both return 0 on success and
// -1 on failure.
class MemoryBuffer : public IBuffer {
public:
    int Write(int code, const ScriptValue* value) override
    {
        switch (code) {
        case BUFFER_S32:
            Append(GetArgInt32(value, 0), 4);
            return 0;
        case BUFFER_F64: {
            const double d = GetArgReal(value, 0);
            uint64_t bits;
            memcpy(&bits, &d, 8);
            Append(bits, 8);
            return 0;
        }
        case BUFFER_U64:
            Append(static_cast<uint64_t>(ValueToInt64(value)), 8);
            return 0;
        case BUFFER_STRING: {
            const char* text = GetArgString(value, 0);
            if (text == nullptr)
                return -1;
            // The terminating zero is stored too, because Read takes it as the end of the text.
            bytes.insert(bytes.end(), text, text + strlen(text) + 1);
            return 0;
        }
        default:
            return -1;
        }
    }

    int Read(int code, ScriptValue* out) override
    {
        // The slot is released before it is overwritten, and 0.0 remains as the result when the
        // code is unknown.
        ReleaseValue(out);
        out->flags = 0;
        SetNumber(out, 0.0);
        const size_t size = code == BUFFER_S32 ? 4 : code == BUFFER_F64 || code == BUFFER_U64 ? 8 : 0;
        // With 6 bytes and position 4 an s32 would need 8, so it fails and position stays put.
        // Strings have size 0 here and need just one byte left.
        if (position >= bytes.size() || position + size > bytes.size()) {
            SetNumber(out, -3.0);
            return -1;
        }
        switch (code) {
        case BUFFER_S32:
            out->bits = 0;
            out->i32 = static_cast<int32_t>(Take(4));
            out->kind = KIND_INT32;
            return 0;
        case BUFFER_F64: {
            const uint64_t bits = Take(8);
            double d;
            memcpy(&d, &bits, 8);
            SetNumber(out, d);
            return 0;
        }
        case BUFFER_U64:
            out->i64 = static_cast<int64_t>(Take(8));
            out->kind = KIND_INT64;
            return 0;
        case BUFFER_STRING: {
            size_t end = position;
            while (end < bytes.size() && bytes[end] != 0)
                ++end;
            const std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(position),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(end));
            // Steps over the zero. A text without one ends at the last byte, which leaves position
            // one past the size.
            position = end + 1;
            MakeStringValue(out, text.c_str());
            return 0;
        }
        default:
            return -1;
        }
    }

    int64_t BytesLeft() const override
    {
        // The comparison keeps the unsigned subtraction from wrapping when position lies past the
        // end.
        return position < bytes.size() ? static_cast<int64_t>(bytes.size() - position) : 0;
    }

    std::vector<uint8_t> bytes;
    size_t position = 0;

private:
    static void SetNumber(ScriptValue* out, double d)
    {
        out->real = d;
        out->kind = KIND_NUMBER;
    }

    void Append(uint64_t bits, int count)
    {
        // Low byte first: 0x01020304 with count 4 is stored as 04 03 02 01.
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }

    // Has no bounds check of its own; Read must have checked the size first.
    uint64_t Take(int count)
    {
        uint64_t bits = 0;
        for (int i = 0; i < count; ++i)
            bits |= static_cast<uint64_t>(bytes[position + i]) << (8 * i);
        position += count;
        return bits;
    }
};
