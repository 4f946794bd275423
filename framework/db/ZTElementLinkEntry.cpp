#include "framework/db/ZTElementLinkEntry.h"

#include <algorithm>
#include <atomic>

#include "framework/db/ZTElement.h"

namespace Zantor {

namespace {

// Held only for a copy or a sweep of the list; never across a call out.
class SpinGuard {
public:
    explicit SpinGuard(std::atomic_flag& flag) : m_flag(flag) {
        while (m_flag.test_and_set(std::memory_order_acquire)) m_flag.wait(true, std::memory_order_relaxed);
    }
    ~SpinGuard() {
        m_flag.clear(std::memory_order_release);
        m_flag.notify_one();
    }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    std::atomic_flag& m_flag;
};

std::atomic_flag g_lock = ATOMIC_FLAG_INIT;

std::vector<ZTElementLinkEntry>& Entries() {
    static std::vector<ZTElementLinkEntry> entries;
    return entries;
}

void DropDead(std::vector<ZTElementLinkEntry>& entries) {
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const ZTElementLinkEntry& e) { return e.element.expired(); }),
                  entries.end());
}

} // namespace

void RegisterElementLink(const std::shared_ptr<ZTElement>& element, uint32_t kind) {
    if (!element) return;
    SpinGuard guard(g_lock);
    auto& entries = Entries();
    // Sweeping here keeps the list as long as the live entries, however many files come and go.
    DropDead(entries);
    entries.push_back(ZTElementLinkEntry{element, kind});
}

std::vector<ZTElementLinkEntry> CollectElementLinks(const std::shared_ptr<ZTElementSchemeArray>& file) {
    std::vector<ZTElementLinkEntry> copy;
    {
        SpinGuard guard(g_lock);
        copy = Entries();
    }
    // Elements are asked outside the lock: releasing the last reference may run any destructor.
    std::vector<ZTElementLinkEntry> out;
    if (!file) return out;
    for (const auto& entry : copy) {
        auto element = entry.element.lock();
        auto scheme = element ? element->GetScheme() : nullptr;
        if (scheme && scheme->GetArray() == file) out.push_back(entry);
    }
    return out;
}

size_t CountElementLinks() {
    SpinGuard guard(g_lock);
    return Entries().size();
}

} // namespace Zantor
