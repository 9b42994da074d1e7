// The in-memory console of the error report (see ErrStreamConsole.h).
#include "vm/ErrStreamConsole.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vm/MemoryManager.h"

namespace {

// Formats each piece into a stack buffer, then appends it to one heap text that grows when needed.
// The first block is allocated cleared, so even an empty text is terminated.
constexpr int32_t kInitialCapacity = 102400;
constexpr int32_t kPieceSize = 16384;
// Room added beyond the new piece whenever the text grows.
constexpr int32_t kGrowSlack = 1024;

}  // namespace

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kInitialCapacity), m_length(0), m_text(static_cast<char*>(MEM_ALLOC_CLEAR(kInitialCapacity)))
{
    // A capacity of 0 sends the next Output into the growth path instead of writing through null.
    if (m_text == nullptr)
        m_capacity = 0;
}

TErrStreamConsole::~TErrStreamConsole()
{
    MemFree(m_text);
}

bool TErrStreamConsole::IsReady(int, int)
{
    return true;
}

void TErrStreamConsole::Output(const char* format, ...)
{
    if (format == nullptr)
        return;
    char piece[kPieceSize];
    va_list args;
    va_start(args, format);
    int written = vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (written <= 0)
        return;
    // vsnprintf returns the uncut length: 20000 becomes 16383 here.
    const int32_t pieceLength = written < kPieceSize ? written : kPieceSize - 1;

    if (m_length + pieceLength + 2 >= m_capacity) {
        const int32_t grown = m_capacity + pieceLength + kGrowSlack;
        if (MEM_REALLOC_PTR(m_text, static_cast<size_t>(grown)) == nullptr)
            return;
        m_capacity = grown;
    }
    // The extra byte is the piece's terminating zero, overwritten by the next piece.
    memcpy(m_text + m_length, piece, static_cast<size_t>(pieceLength) + 1);
    m_length += pieceLength;
}
