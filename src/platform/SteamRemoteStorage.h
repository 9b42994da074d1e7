// The store's per-user cloud files, the workshop publish of a shared cloud
// file, and screenshots the game hands the store when it asks for one.
// Every refusal is a console line and a 0 result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// FileForget, then FileWrite of the size bytes and SetSyncPlatforms: 1 when
// written, else 0. The caller keeps size within the data.
int32_t Steam_RemoteStorage_Write(const char* name, const void* data, int32_t size);
// A local file (save area first, then beside the game) written to the
// cloud name.
int32_t Steam_RemoteStorage_WriteFile(const char* cloudName, const char* localName);
// The cloud file's text up to its first zero byte; empty when it is missing
// or short.
std::string Steam_RemoteStorage_Read(const char* name);
int32_t Steam_RemoteStorage_Share(const char* name);
int32_t Steam_RemoteStorage_Publish(const char* file, const char* preview, const char* title, const char* description);
// The full path of a local file in the save area, else beside the game;
// false when neither has it.
bool Steam_RemoteStorage_FindLocalFile(const char* name, char* path, size_t size);

// 1 once per screenshot the store asked for, else 0.
int32_t Steam_Screenshots_TakeRequest();
// The screenshot's handle, or -1 after a message when the file is missing.
int64_t Steam_Screenshots_Send(const char* name, int32_t width, int32_t height);
