// A growable text for building error reports, value texts and other long
// texts. Each
// buffer belongs to one thread; it owns its text, which always ends in a zero
// byte once anything was appended.
#pragma once

#include <cstdarg>

struct ScriptValue;

class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Appends the formatted text; returns the whole text.
    const char* AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* AppendFormatV(const char* format, va_list args);
    // Appends the value's text form (ValueText.h). An undefined value
    // appends nothing and reports "unable to add undefined to a string".
    void AppendValue(const ScriptValue* value);
    // Appends the text with its terminator (nothing for null).
    void AppendString(const char* text);
    // Makes room for n more bytes.
    void Reserve(int n);

    const char* Text() const { return m_text; }
    int Length() const { return m_length; }
    int Capacity() const { return m_capacity; }

private:
    void MoveTo(int capacity);

    char* m_text = nullptr;
    int m_capacity = 0;
    int m_length = 0;
};
