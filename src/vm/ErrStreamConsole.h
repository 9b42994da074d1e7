// A console that collects its output in memory: the error report composes its
// call-stack text and its report text in two of these.
//
// Invariants: the text is always zero-terminated and its length is below the
// capacity; each output piece is cut at 16383 bytes. When the memory manager
// cannot grow the text, the piece is dropped and the text stays as it was.
#pragma once

#include <cstdint>

#include "console/Console.h"

class TErrStreamConsole : public tagIConsole {
public:
    // An empty text with room for 100 KB.
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    bool IsReady(int a, int b) override;
    // Appends the formatted text.
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    const char* Text() const { return m_text != nullptr ? m_text : ""; }
    int32_t Length() const { return m_length; }
    int32_t Capacity() const { return m_capacity; }

private:
    int32_t m_capacity;
    int32_t m_length;
    char* m_text;
};
