#pragma once
// Spin locks on bare 32-bit flag words and the interlocked counters. A spin lock is held for a few
// instructions only; it has no owner and is never nested.
#include <cstdint>

namespace Zantor {

// 0 free, 1 taken; lives inside the record it guards.
using ZTSpinLock = int32_t;

// One interlocked compare-exchange: true when *word held expected (it now holds newValue).
bool CompareAndSwap(int32_t* word, int32_t newValue, int32_t expected);
// Interlocked increment and decrement: the new value.
int32_t AtomicIncrement(int32_t* word);
int32_t AtomicDecrement(int32_t* word);
// Interlocked addition: the value before it.
int32_t AtomicExchangeAdd(int32_t* word, int32_t amount);

class ZTAutoSpinLock {
public:
    // Spins (yielding between tries) until the word is taken.
    explicit ZTAutoSpinLock(ZTSpinLock* lock);
    // With tryOnly one try; IsTaken() tells the result.
    ZTAutoSpinLock(ZTSpinLock* lock, bool tryOnly);
    // At most `tries` tries, yielding after each failed one; the try flag is not consulted.
    ZTAutoSpinLock(ZTSpinLock* lock, bool tryFlag, int32_t tries);
    ~ZTAutoSpinLock();
    ZTAutoSpinLock(const ZTAutoSpinLock&) = delete;
    ZTAutoSpinLock& operator=(const ZTAutoSpinLock&) = delete;

    // The counted form by name: auto hold = ZTAutoSpinLock::TryLockCount(&word, true, 3);
    static ZTAutoSpinLock TryLockCount(ZTSpinLock* lock, bool tryFlag, int32_t tries) {
        return ZTAutoSpinLock(lock, tryFlag, tries);
    }

    bool IsTaken() const { return m_taken != 0; }
    int32_t GetTries() const { return m_tries; }

private:
    ZTSpinLock* m_lock;
    int32_t m_taken = 0;
    int32_t m_tries = 1;
};

} // namespace Zantor
