// The UTF-16 form of a script text, which a String object keeps beside its
// UTF-8 text for positions and lengths in code units. Made once from a text
// and never changed; an owned pointer value deletes it.
#pragma once

#include <cstdint>

#include "vm/ScriptValue.h"

class C_UTF16String : public IScriptPointee {
public:
    // The code units of the text up to its first zero code point: one per
    // code point, a surrogate pair above 0xFFFF.
    explicit C_UTF16String(const char* text);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // The first position from start at which the needle's units lie wholly in
    // the string, else -1; an empty needle gives min(start, length).
    int32_t IndexOf(const C_UTF16String& needle, int32_t start) const;

    const uint16_t* Units() const { return m_units; }
    int32_t Length() const { return m_length; }

private:
    uint16_t* m_units = nullptr;
    int32_t m_length = 0;
};
