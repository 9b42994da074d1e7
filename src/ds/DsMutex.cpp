// The "DsMutex" lock: a process-wide re-entrant lock made on first use.
#include "ds/DsTables.h"

#include "vm/Mutex.h"

namespace {

Mutex& DsMutex()
{
    static Mutex s_mutex("DsMutex");
    return s_mutex;
}

}  // namespace

void DsMutex_Lock()
{
    DsMutex().Lock();
}

void DsMutex_Unlock()
{
    DsMutex().Unlock();
}
