/*
 * Wraps a heap-allocated recursive mutex and offers two scope holders that enter it on
 * construction and leave it on destruction. The mutex counts entries, so each Enter or successful
 * TryEnter needs its own Leave on the same thread.
 */
#include "framework/foundation/ZTCriticalSection.h"

#include <mutex>
#include <new>

#include "framework/foundation/ZTException.h"

namespace Zantor {

// The owner may enter again, as with the system's critical section.
struct ZTCriticalSection::Record {
    std::recursive_mutex mutex;
};

ZTCriticalSection::ZTCriticalSection() {
    m_record = new (std::nothrow) Record;
    if (!m_record) throw ZTException(400, "", 0, "");
    m_initialized = true;
}

ZTCriticalSection::~ZTCriticalSection() { delete m_record; }

void ZTCriticalSection::Enter() {
    if (m_record) m_record->mutex.lock();
}

bool ZTCriticalSection::TryEnter() { return m_record && m_record->mutex.try_lock(); }

void ZTCriticalSection::Leave() {
    if (m_record) m_record->mutex.unlock();
}

ZTAutoCriticalSection::ZTAutoCriticalSection(ZTCriticalSection& section) : m_section(&section) { m_section->Enter(); }

ZTAutoCriticalSection::~ZTAutoCriticalSection() { m_section->Leave(); }

ZTAutoTryCriticalSection::ZTAutoTryCriticalSection(ZTCriticalSection* section, bool tryOnly) : m_section(section) {
    if (!m_section) return;
    if (tryOnly) {
        m_held = m_section->TryEnter();
    } else {
        m_section->Enter();
        m_held = true;
    }
}

ZTAutoTryCriticalSection::~ZTAutoTryCriticalSection() {
    // A failed try keeps m_section but leaves m_held false, so the flag decides whether a Leave is
    // due.
    if (m_held && m_section) m_section->Leave();
}

void ZTAutoTryCriticalSection::Adopt(ZTAutoTryCriticalSection& other) {
    if (m_held || &other == this) return;
    m_section = other.m_section;
    m_held = other.m_held;
    // The entry now belongs to this holder; if the other kept it, both destructors would leave for
    // one entry.
    other.m_section = nullptr;
    other.m_held = false;
}

} // namespace Zantor
