#include "framework/app/ZTEventSignalMap.h"

#include "framework/app/ZTEventSignal.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

ZTEventSignalMap::ZTEventSignalMap() = default;

ZTEventSignalMap::~ZTEventSignalMap() = default;

boost::signals2::connection ZTEventSignalMap::Connect(uint32_t key, const ZTEventSlot& handler) {
    auto found = m_signals.find(key);
    if (found == m_signals.end()) {
        auto [inserted, ok] = m_signals.emplace(key, std::make_shared<ZTEventSignal>());
        if (!ok) throw ZTException(2, "", 0, "");
        found = inserted;
    }
    return found->second->connect(handler, boost::signals2::at_back);
}

uint32_t ZTEventSignalMap::Send(uint32_t key, ZTEvent& event) const {
    auto found = m_signals.find(key);
    if (found == m_signals.end()) return 0;
    // A handler may destroy the map's owner while the signal runs.
    const std::shared_ptr<ZTEventSignal> signal = found->second;
    return (*signal)(event);
}

void ZTEventSignalMap::DisconnectAll() {
    for (auto& entry : m_signals) entry.second->disconnect_all_slots();
}

} // namespace Zantor
