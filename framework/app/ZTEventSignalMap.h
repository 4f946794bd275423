#pragma once
// Event signals keyed by a 32-bit id (an event kind, a command id, a sender identifier). A key gets its
// signal on the first connection and keeps it for the life of the map.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSignalFwd.h"

namespace Zantor {

class ZTEventSignalMap {
public:
    ZTEventSignalMap();
    ZTEventSignalMap(const ZTEventSignalMap&) = delete;
    ZTEventSignalMap& operator=(const ZTEventSignalMap&) = delete;
    virtual ~ZTEventSignalMap();

    // Connects at the back of the key's signal; ZTException code 2 when the signal cannot be inserted.
    boost::signals2::connection Connect(uint32_t key, const ZTEventSlot& handler);
    // 0 when the key has no signal; the signal is kept alive for the length of the call.
    uint32_t Send(uint32_t key, ZTEvent& event) const;

    bool IsEmpty() const noexcept { return m_signals.empty(); }
    bool Contains(uint32_t key) const { return m_signals.count(key) != 0; }
    // Disconnects every handler of every key; the keys stay.
    void DisconnectAll();

private:
    std::map<uint32_t, std::shared_ptr<ZTEventSignal>> m_signals;
};

} // namespace Zantor
