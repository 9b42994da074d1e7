// The machine identifier (see HostMachine.h).
#include "host/HostMachine.h"

#include <sys/random.h>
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

bool HostMachine_RandomBytes(void* bytes, size_t count)
{
    auto* at = static_cast<unsigned char*>(bytes);
    while (count > 0) {
        const ssize_t got = getrandom(at, count, 0);
        if (got <= 0)
            return false;
        at += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}
