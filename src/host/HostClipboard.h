// The system clipboard's text, as UTF-8. Works while the video system runs;
// otherwise the clipboard reads empty and writes are dropped. Main thread
// only.
#pragma once

bool HostClipboard_HasText();
// The text in a new block (free it with HostClipboard_Free); null when there
// is none.
char* HostClipboard_GetText();
void HostClipboard_Free(char* text);
// Empties the clipboard for an empty text; false when it could not be set.
bool HostClipboard_SetText(const char* text);
