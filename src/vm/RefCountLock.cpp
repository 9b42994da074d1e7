// The reference-count lock of array records, shared with the collector thread.
#include "vm/RefCountLock.h"

#include "vm/Mutex.h"

namespace {

// Made on first use and never destroyed: the collector thread may still
// release values while the process exits.
Mutex* RefCountLock()
{
    static Mutex* lock = new Mutex("MemoryManagerMutex");
    return lock;
}

}  // namespace

void RefCountLock_Create()
{
    RefCountLock();
}

void RefCountLock_Enter()
{
    RefCountLock()->Lock();
}

void RefCountLock_Leave()
{
    RefCountLock()->Unlock();
}
