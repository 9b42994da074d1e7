// The machine identifier (see HostMachine.h).
#include "host/HostMachine.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "vm/ScriptString.h"

namespace {

// The first line of a small file, without its line end; false when it does
// not open or holds nothing.
bool FirstLine(const char* path, char* text, size_t size)
{
    FILE* file = fopen(path, "re");
    if (file == nullptr)
        return false;
    const bool read = fgets(text, static_cast<int>(size), file) != nullptr;
    fclose(file);
    if (!read)
        return false;
    text[strcspn(text, "\r\n")] = '\0';
    return text[0] != '\0';
}

}  // namespace

char* HostMachine_Id()
{
    char text[256] = "";
    if (!FirstLine("/etc/machine-id", text, sizeof text) && !FirstLine("/var/lib/dbus/machine-id", text, sizeof text) &&
        gethostname(text, sizeof text) != 0)
        text[0] = '\0';
    text[sizeof text - 1] = '\0';
    return VM_StrDup(text);
}
