// The script call stack: a chain of small records that compiled game code,
// the interpreter and every built-in call push while they run, newest first.
// The error report, the call-stack built-in and the debugger walk it.
//
// Invariants: a frame is pushed and popped by its owner, in strict nesting
// order, and lives (usually on the owner's own stack) for as long as it is on
// the chain. CallStackTop is null when nothing runs. Main thread only.
#pragma once

#include <cstdint>

struct CallStackFrame {
    CallStackFrame* previous;
    // A script's or code entry's name, or a built-in's registered name.
    const char* name;
    // The current source line, or -1 when unknown (built-in calls).
    int32_t line;
};

extern CallStackFrame* CallStackTop;

// Makes frame the newest one (the compiled game code shares CallStackTop
// through its interface record and sets it here).
void SetCurrentCallStackTop(CallStackFrame* frame);

// Pushes a frame for the life of the object (C++ callers).
class CallStackScope {
public:
    explicit CallStackScope(const char* name, int32_t line = -1) : m_frame{CallStackTop, name, line}
    {
        CallStackTop = &m_frame;
    }
    ~CallStackScope() { CallStackTop = m_frame.previous; }
    CallStackScope(const CallStackScope&) = delete;
    CallStackScope& operator=(const CallStackScope&) = delete;

    void SetLine(int32_t line) { m_frame.line = line; }

private:
    CallStackFrame m_frame;
};
