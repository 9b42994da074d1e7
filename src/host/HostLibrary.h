// Native shared libraries of the program's folder: opened by absolute path,
// their exports looked up by name, closed. Nothing here searches a library
// path or changes the current directory.
//
// Main thread only.
#pragma once

// The library at an absolute path, or null (HostLibrary_LastError says why).
void* HostLibrary_Open(const char* absolutePath);
// The address a library exports under the name, or null.
void* HostLibrary_Find(void* library, const char* name);
void HostLibrary_Close(void* library);
// The loader's text for the last failure, "" when it gave none.
const char* HostLibrary_LastError();
