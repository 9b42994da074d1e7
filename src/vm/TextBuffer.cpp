// TextBuffer: formatted appends that grow the text by half again each time
// it runs out of room, so building a long text costs amortised linear time.
#include "vm/TextBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"
#include "vm/ValueText.h"

TextBuffer::~TextBuffer()
{
    MemFree(m_text);
}

// The old block is copied at its full capacity, not just its used length, so the new capacity must
// be at least the old one. Text pointers handed out earlier dangle after this call.
void TextBuffer::MoveTo(int capacity)
{
    auto* text = static_cast<char*>(MEM_ALLOC_CLEAR(capacity));
    if (m_text != nullptr) {
        memcpy(text, m_text, m_capacity);
        MemFree(m_text);
    }
    m_text = text;
    m_capacity = capacity;
}

// Grows on each call without checking the room left, so the callers test that first. With capacity
// 24 and length 20, n = 11 gives 36; n = 30 needs 50, more than 36, so it gives 75.
void TextBuffer::Reserve(int n)
{
    int capacity = (m_capacity != 0 ? m_capacity : n) * 3 / 2;
    if (capacity < n + m_length)
        capacity = (n + m_length) * 3 / 2;
    MoveTo(capacity);
}

// The text must not lie in this buffer, since Reserve frees the old block before the copy.
void TextBuffer::AppendString(const char* text)
{
    if (text == nullptr)
        return;
    const int length = static_cast<int>(strlen(text));
    if (m_capacity - m_length < length + 1)
        Reserve(length + 1);
    memcpy(m_text + m_length, text, static_cast<size_t>(length) + 1);
    m_length += length;
}

const char* TextBuffer::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* text = AppendFormatV(format, args);
    va_end(args);
    return text;
}

const char* TextBuffer::AppendFormatV(const char* format, va_list args)
{
    int formatLength = static_cast<int>(strlen(format));
    int wanted = std::max(16, formatLength);
    if (m_capacity - m_length - 1 < wanted)
        Reserve(wanted);
    m_text[m_length] = '\0';

    for (;;) {
        int room = m_capacity - m_length;
        // Each vsnprintf call uses up its argument list, so each attempt formats from a fresh
        // copy.
        va_list copy;
        va_copy(copy, args);
        int written = vsnprintf(m_text + m_length, room, format, copy);
        va_end(copy);
        if (written < 0) {
            // A format the C library cannot render would fail at every
            // size: append nothing rather than grow without end.
            m_text[m_length] = '\0';
            return m_text;
        }
        // vsnprintf returns the full length without the terminator, so a result equal to room was
        // cut short.
        if (written < room) {
            m_length += written;
            m_text[m_length] = '\0';
            return m_text;
        }
        // Grow by half again at least, and enough for the whole text.
        int delta = m_capacity + std::max(32, formatLength) * 3 / 2;
        int capacity = (m_capacity != 0 ? m_capacity : delta) * 3 / 2;
        int needed = std::max(m_length + delta, m_length + written + 1);
        if (capacity < needed)
            capacity = needed * 3 / 2;
        MoveTo(capacity);
    }
}

void TextBuffer::AppendValue(const ScriptValue* value)
{
    if (value->Kind() == KIND_UNDEFINED) {
        ReportError("unable to add undefined to a string");
        return;
    }
    int32_t capacity = 256;
    char* start = static_cast<char*>(MEM_ALLOC(capacity));
    if (start == nullptr)
        FatalOutOfMemory(capacity);
    char* position = start;
    *start = '\0';
    AppendValueText(&position, &start, &capacity, value);
    // Measured from start as it stands after the call, which receives its address; the count
    // includes the terminator, which m_length leaves out.
    const int needed = static_cast<int>(position - start) + 1;
    if (m_capacity - m_length - 1 < needed)
        Reserve(needed);
    memcpy(m_text + m_length, start, needed);
    m_length += needed - 1;
    MemFree(start);
}
