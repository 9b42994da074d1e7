// The "#" line-break rule, environment look-up, UTF-16 narrowing and leading
// whole numbers; see TextConvert.h.
#include "vm/TextConvert.h"

#include <climits>
#include <cstdlib>

#include "console/Console.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// Bytes of the UTF-8 character at p by its lead byte, cut short at a zero
// byte so that a truncated sequence never carries a walk past the end. A
// stray continuation byte counts as a character of its own.
int CharLength(const char* p)
{
    const auto lead = static_cast<unsigned char>(*p);
    int length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    for (int i = 1; i < length; ++i) {
        if (p[i] == 0)
            return i;
    }
    return length;
}

}  // namespace

int32_t ConvertHashNewlines(char* text)
{
    if (text == nullptr)
        return 0;
    int32_t count = 0;
    if (g_IsVersion2Runtime) {
        for (const char* p = text; *p != 0; p += CharLength(p))
            ++count;
        return count;
    }
    const char* read = text;
    char* write = text;
    bool afterBackslash = false;
    while (*read != 0) {
        if (*read == '#') {
            // "\#": the "#" takes the backslash's place, which was counted.
            if (afterBackslash) {
                write[-1] = '#';
            } else {
                *write++ = '\n';
                ++count;
            }
            afterBackslash = false;
            ++read;
            continue;
        }
        afterBackslash = *read == '\\';
        const int length = CharLength(read);
        for (int i = 0; i < length; ++i)
            *write++ = *read++;
        ++count;
    }
    *write = 0;
    return count;
}

char* GetEnvUtf8(const char* name)
{
    if (name == nullptr)
        return nullptr;
    return VM_StrDup(getenv(name));
}

char* WideToNarrowCopy(const char16_t* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    auto* copy = static_cast<char*>(MEM_ALLOC(length + 1));
    if (copy == nullptr)
        FatalOutOfMemory(length + 1);
    for (size_t i = 0; i < length; ++i)
        copy[i] = static_cast<char>(text[i] & 0xFF);
    copy[length] = 0;
    return copy;
}

int ParseLeadingInt(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value <= static_cast<int64_t>(INT_MAX) + 1)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
