// The buffer interface's string operations.
#include "vm/IBuffer.h"

#include "vm/ScriptString.h"

// Passes text through the derived buffer's Write and Read in one shared scratch value, which each
// call releases and leaves undefined.
IBuffer::IBuffer()
{
    m_scratch.real = 0.0;
    m_scratch.kind = KIND_NUMBER;
}

IBuffer::~IBuffer()
{
    ReleaseValue(&m_scratch);
}

int IBuffer::WriteString(const char* text)
{
    static const char kNoText[] = {4, 0};
    SetStringValue(&m_scratch, text != nullptr ? text : kNoText);
    const int result = Write(BUFFER_STRING, &m_scratch);
    ReleaseValue(&m_scratch);
    SetValueUndefined(&m_scratch);
    return result;
}

char* IBuffer::ReadString()
{
    Read(BUFFER_STRING, &m_scratch);
    // Stays null unless a string arrived, which also covers a failed read.
    char* text = nullptr;
    if (m_scratch.Kind() == KIND_STRING)
        text = VM_StrDup(StringValueText(&m_scratch));
    ReleaseValue(&m_scratch);
    SetValueUndefined(&m_scratch);
    return text;
}
