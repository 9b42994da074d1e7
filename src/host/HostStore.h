// Finding the store platform's client library (StoreApi.h): only the file
// of that name in the program's own folder, opened by absolute path, never
// through the library search path or the working directory. Tests put a
// table of their own entry points in its place.
//
// Main thread only.
#pragma once

// The file name the library has in the program's folder.
constexpr const char* kStoreLibraryFile = "steam_api.so";

// The library in the folder (a full path without the trailing '/'), or null
// with a system error code in *error (ENOENT when there is no such file).
void* HostStore_Open(const char* folder, int* error);
// An entry point by name, or null (with *error set) when it is missing.
void* HostStore_Find(void* library, const char* name, int* error);
void HostStore_Close(void* library);

// Tests: while set, HostStore_Open answers a library whose entry points are
// what find gives for each name (null: missing), and touches no file.
using HostStoreFindFn = void* (*)(const char* name);
void HostStore_SetTestLibrary(HostStoreFindFn find);
