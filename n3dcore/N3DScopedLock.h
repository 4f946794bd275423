#pragma once
// A guard that holds a re-entrant lock for the rest of a scope, released on every exit path.
#include <mutex>

namespace N3DCore {

class N3DScopedLock {
public:
    explicit N3DScopedLock(std::recursive_mutex& lock) : m_lock(lock) { m_lock.lock(); }
    ~N3DScopedLock() { m_lock.unlock(); }
    N3DScopedLock(const N3DScopedLock&) = delete;
    N3DScopedLock& operator=(const N3DScopedLock&) = delete;

private:
    std::recursive_mutex& m_lock;
};

} // namespace N3DCore
