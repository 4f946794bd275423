#pragma once
// The optional process-wide key-state monitor, which sees every keyboard and input-method event of the
// windows before their own handling, and the process key table the windows keep from first presses and
// releases. The framework installs no monitor: without one nothing is monitored, every key passes and
// releasing stale keys does nothing.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/app/ZTEventSignalMap.h"

namespace Zantor {

class ZTKeyStateMonitor {
public:
    ZTKeyStateMonitor();
    ZTKeyStateMonitor(const ZTKeyStateMonitor&) = delete;
    ZTKeyStateMonitor& operator=(const ZTKeyStateMonitor&) = delete;
    virtual ~ZTKeyStateMonitor();

    // Handlers by event kind; an event is monitored when its kind has a signal.
    ZTEventSignalMap& GetSignals() noexcept { return m_signals; }
    bool IsMonitored(const ZTEvent& event) const { return m_signals.Contains(event.GetKind()); }
    // Marks (key down) or clears (key up) a key below 256, then sends the event under its kind.
    uint32_t Monitor(ZTEvent& event);
    // With the exclusive switch on, keys with no modifier other than Shift do not pass.
    bool AllowsKey(const ZTEvent& event) const;
    // With the synthesis switch on, a key-up (press state 1) for every marked key that the process key
    // table no longer shows as down.
    void ReleaseStaleKeys();

    bool IsKeyMarked(int32_t keyCode) const { return keyCode >= 0 && keyCode < 256 && m_pressed[keyCode]; }
    void SetSynthesizesReleases(bool on) noexcept { m_synthesize = on; }
    void SetExclusive(bool on) noexcept { m_exclusive = on; }

private:
    std::array<uint8_t, 256> m_pressed{};
    ZTEventSignalMap m_signals;
    bool m_synthesize = false;
    bool m_exclusive = false;
};

// Installs (or with null removes) the process-wide monitor.
void SetKeyStateMonitor(const std::shared_ptr<ZTKeyStateMonitor>& monitor);
uint32_t MonitorKeyEvent(ZTEvent& event);
bool IsMonitoredKeyEvent(const ZTEvent& event);
bool MonitorAllowsKey(const ZTEvent& event);
void MonitorReleaseStaleKeys();

// Framework key codes below 256.
void UpdateProcessKeyTable(int32_t keyCode, bool down);
bool IsProcessKeyDown(int32_t keyCode);

} // namespace Zantor
