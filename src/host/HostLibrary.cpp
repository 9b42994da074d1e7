// Shared libraries over the dynamic loader (see HostLibrary.h).
#include "host/HostLibrary.h"

#include <dlfcn.h>

#include <string>

namespace {

std::string s_lastError;

void KeepError()
{
    const char* text = dlerror();
    s_lastError = text != nullptr ? text : "";
}

}  // namespace

void* HostLibrary_Open(const char* absolutePath)
{
    if (absolutePath == nullptr || absolutePath[0] != '/') {
        s_lastError = "not an absolute path";
        return nullptr;
    }
    // Local symbols: one library's exports never stand in for another's.
    void* library = dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        KeepError();
    return library;
}

void* HostLibrary_Find(void* library, const char* name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    return dlsym(library, name);
}

void HostLibrary_Close(void* library)
{
    if (library != nullptr)
        dlclose(library);
}

const char* HostLibrary_LastError()
{
    return s_lastError.c_str();
}
