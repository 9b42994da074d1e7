// Readable names of events, keys and mouse, other and asynchronous event
// subtypes, for run-time error reports.
//
// Every input is compared as unsigned, so a negative value falls to the
// unknown case. Fixed names are constant texts; formatted names live in one
// static text per function (512 bytes for events, 64 for keys), overwritten
// by that function's next call: main thread only, and the caller copies the
// result at once.
#pragma once

const char* Event_GetDebugName(int kind, int subtype);
const char* Key_GetDebugName(int key);
const char* MouseEvent_GetDebugName(int subtype);
const char* OtherEvent_GetDebugName(int subtype);
const char* AsyncEvent_GetDebugName(int subtype);
