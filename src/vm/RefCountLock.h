// The reference-count lock of array records.
#pragma once

// The re-entrant reference-count lock, named "MemoryManagerMutex". Create
// runs early at start-up; Enter creates it when that has not happened.
void RefCountLock_Create();
void RefCountLock_Enter();
void RefCountLock_Leave();
