// A re-entrant lock. The name is kept only to make lock owners readable in a
// debugger; two locks may share one name.
#pragma once

#include <mutex>

class Mutex {
public:
    explicit Mutex(const char* name = nullptr) : m_name(name) {}
    void Init(const char* name) { m_name = name; }
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }
    const char* Name() const { return m_name; }

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

private:
    std::recursive_mutex m_mutex;
    const char* m_name;
};

// Holds a lock (anything with Lock and Unlock) for the lifetime of a scope.
template <class Lockable = Mutex>
class MutexGuard {
public:
    explicit MutexGuard(Lockable& m) : m_mutex(m) { m_mutex.Lock(); }
    ~MutexGuard()
    {
        if (m_held)
            m_mutex.Unlock();
    }
    // Leaves the lock before the end of the scope.
    void Release()
    {
        if (m_held) {
            m_held = false;
            m_mutex.Unlock();
        }
    }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Lockable& m_mutex;
    bool m_held = true;
};
