/*
 * Builds a scoped spin lock and interlocked counters on plain int32_t words. Taking the lock swaps
 * 0 for 1, and the destructor swaps 1 back to 0 if this guard took it. The guard keeps just a
 * pointer, so the word must outlive it.
 */
#include "framework/foundation/ZTSpinLock.h"

#include <atomic>
#include <thread>

namespace Zantor {
namespace {

std::atomic_ref<int32_t> Word(int32_t* word) { return std::atomic_ref<int32_t>(*word); }

bool TryTake(ZTSpinLock* lock) { return CompareAndSwap(lock, 1, 0); }

} // namespace

bool CompareAndSwap(int32_t* word, int32_t newValue, int32_t expected) {
    // The strong form has no spurious failures, so false means the word really held another value.
    return Word(word).compare_exchange_strong(expected, newValue, std::memory_order_seq_cst);
}

// The new value wraps as the platform's instruction does.
int32_t AtomicIncrement(int32_t* word) { return int32_t(uint32_t(Word(word).fetch_add(1)) + 1u); }

// Subtracting as unsigned avoids signed overflow: an old value of INT32_MIN yields INT32_MAX.
int32_t AtomicDecrement(int32_t* word) { return int32_t(uint32_t(Word(word).fetch_sub(1)) - 1u); }

int32_t AtomicExchangeAdd(int32_t* word, int32_t amount) { return Word(word).fetch_add(amount); }

ZTAutoSpinLock::ZTAutoSpinLock(ZTSpinLock* lock) : m_lock(lock) {
    while (!TryTake(m_lock)) std::this_thread::yield();
    m_taken = 1;
}

ZTAutoSpinLock::ZTAutoSpinLock(ZTSpinLock* lock, bool tryOnly) : m_lock(lock) {
    if (tryOnly) {
        m_taken = TryTake(m_lock) ? 1 : 0;
        return;
    }
    while (!TryTake(m_lock)) std::this_thread::yield();
    m_taken = 1;
}

ZTAutoSpinLock::ZTAutoSpinLock(ZTSpinLock* lock, bool /*tryFlag*/, int32_t tries) : m_lock(lock), m_tries(tries) {
    // With tries of zero or less the lock is not attempted and IsTaken() stays false.
    for (int32_t i = 0; i < tries; ++i) {
        if (TryTake(m_lock)) {
            m_taken = 1;
            return;
        }
        std::this_thread::yield();
    }
}

ZTAutoSpinLock::~ZTAutoSpinLock() {
    if (m_taken) CompareAndSwap(m_lock, 0, 1);
}

} // namespace Zantor
