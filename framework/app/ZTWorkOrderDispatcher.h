#pragma once
// Marks, by being the head of a process-wide chain, the window or modal dialog that was entered last.
// The chain is changed on the UI thread only.
#include <cstdint>
#include <map>
#include <memory>

namespace Zantor {

class ZTWorkOrderDispatcher {
public:
    // A detached dispatcher stays outside the chain; any other becomes its head.
    explicit ZTWorkOrderDispatcher(int32_t detached = 0);
    virtual ~ZTWorkOrderDispatcher();
    ZTWorkOrderDispatcher(const ZTWorkOrderDispatcher&) = delete;
    ZTWorkOrderDispatcher& operator=(const ZTWorkOrderDispatcher&) = delete;

    // The most recently linked dispatcher, null when the chain is empty.
    static ZTWorkOrderDispatcher* GetHead() noexcept;
    // Older and newer neighbours in the chain.
    ZTWorkOrderDispatcher* GetNext() const noexcept { return m_next; }
    ZTWorkOrderDispatcher* GetPrevious() const noexcept { return m_previous; }

private:
    std::map<uint32_t, std::shared_ptr<void>> m_orders;
    ZTWorkOrderDispatcher* m_next = nullptr;
    ZTWorkOrderDispatcher* m_previous = nullptr;
};

} // namespace Zantor
