// The store library's loader (see HostStore.h).
#include "host/HostStore.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "host/HostLibrary.h"

namespace {

// Loads the store library from one fixed folder and looks up its entry points, or plays both parts
// from a test's function while this pointer is set. The address of s_testLibrary marks the test
// library, so Find and Close can tell it from a real handle.
HostStoreFindFn s_testFind = nullptr;
// What HostStore_Open answers for the test library: any non-null address.
int s_testLibrary = 0;

}  // namespace

void HostStore_SetTestLibrary(HostStoreFindFn find)
{
    s_testFind = find;
}

void* HostStore_Open(const char* folder, int* error)
{
    *error = 0;
    if (s_testFind != nullptr)
        return &s_testLibrary;
    if (folder == nullptr || folder[0] != '/') {
        *error = ENOENT;
        return nullptr;
    }
    std::string path = std::string(folder) + "/" + kStoreLibraryFile;
    // Checked first so that a missing or unreadable file gives its own errno, while a file that is
    // there but will not load gives ENOEXEC.
    if (access(path.c_str(), R_OK) != 0) {
        *error = errno;
        return nullptr;
    }
    void* library = HostLibrary_Open(path.c_str());
    if (library == nullptr)
        *error = ENOEXEC;
    return library;
}

void* HostStore_Find(void* library, const char* name, int* error)
{
    *error = 0;
    // A test handle still open after the finder is reset to null finds nothing, and never reaches
    // HostLibrary_Find.
    void* address = library == &s_testLibrary ? (s_testFind != nullptr ? s_testFind(name) : nullptr)
                                              : HostLibrary_Find(library, name);
    if (address == nullptr)
        *error = ENOENT;
    return address;
}

void HostStore_Close(void* library)
{
    if (library != nullptr && library != &s_testLibrary)
        HostLibrary_Close(library);
}
