// Where the running code comes from, for the run-time error report: the
// event of an object, a room's creation code, a time line moment or a shader
// being compiled.
//
// The code that runs an event, a creation code or a moment sets the context
// for its length (vm/ScopedRestore.h), so the previous one is back however
// it ends. Main thread only.
#pragma once

// Context kinds besides an event type (0 and above).
enum : int {
    EVENT_CONTEXT_SHADER = -1,
    EVENT_CONTEXT_ROOM_CREATION = -2,
    EVENT_CONTEXT_TIMELINE = 100000,
    // Code the runtime runs outside any event, of no object: a dispose
    // method the collector calls. Its report takes the event form with no
    // event and no object to name ("<Unknown Event>", "<undefined>").
    EVENT_CONTEXT_NONE = -3,
};

struct EventContext {
    // An event type, or one of the kinds above.
    int kind;
    // The object index of an event, or the time line index of a moment.
    int index;
    // The event's subtype, or the time line step.
    int step;
    // With EVENT_CONTEXT_SHADER: the shader's name and whether its fragment
    // part (else its vertex part) is being compiled.
    const char* shaderName;
    bool fragmentShader;
};

extern EventContext CurrentEventContext;
