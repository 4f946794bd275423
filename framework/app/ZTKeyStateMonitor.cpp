#include "framework/app/ZTKeyStateMonitor.h"

#include <atomic>

#include "framework/app/ZTKeyboardEventParameter.h"

namespace Zantor {

namespace {

constexpr int32_t kShift = 2;

std::shared_ptr<ZTKeyStateMonitor>& Installed() {
    static std::shared_ptr<ZTKeyStateMonitor> monitor;
    return monitor;
}

std::array<std::atomic<uint8_t>, 256>& ProcessKeys() {
    static std::array<std::atomic<uint8_t>, 256> keys{};
    return keys;
}

} // namespace

ZTKeyStateMonitor::ZTKeyStateMonitor() = default;
ZTKeyStateMonitor::~ZTKeyStateMonitor() = default;

uint32_t ZTKeyStateMonitor::Monitor(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == KeyDownEvent || kind == KeyUpEvent) {
        const int32_t code = ZTKeyboardEventParameter(event).GetKeyCode();
        if (code >= 0 && code < 256) m_pressed[code] = kind == KeyDownEvent ? 1 : 0;
    }
    return m_signals.Send(kind, event);
}

bool ZTKeyStateMonitor::AllowsKey(const ZTEvent& event) const {
    if (!m_exclusive) return true;
    return (ZTKeyboardEventParameter(event).GetModifiers() & ~kShift) != 0;
}

void ZTKeyStateMonitor::ReleaseStaleKeys() {
    if (!m_synthesize) return;
    for (int32_t code = 0; code < 256; ++code) {
        if (!m_pressed[code] || IsProcessKeyDown(code)) continue;
        ZTKeyboardEventParameter release(KeyUpEvent);
        release.SetKeyCode(code);
        release.SetRepeat(1);
        ZTEvent event;
        release.WriteTo(event);
        Monitor(event);
    }
}

void SetKeyStateMonitor(const std::shared_ptr<ZTKeyStateMonitor>& monitor) { Installed() = monitor; }

uint32_t MonitorKeyEvent(ZTEvent& event) {
    const auto monitor = Installed();
    if (!monitor || !monitor->IsMonitored(event)) return 0;
    return monitor->Monitor(event);
}

bool IsMonitoredKeyEvent(const ZTEvent& event) {
    const auto monitor = Installed();
    return monitor && monitor->IsMonitored(event);
}

bool MonitorAllowsKey(const ZTEvent& event) {
    const auto monitor = Installed();
    return !monitor || monitor->AllowsKey(event);
}

void MonitorReleaseStaleKeys() {
    if (const auto monitor = Installed()) monitor->ReleaseStaleKeys();
}

void UpdateProcessKeyTable(int32_t keyCode, bool down) {
    if (keyCode >= 0 && keyCode < 256) ProcessKeys()[keyCode].store(down ? 1 : 0, std::memory_order_relaxed);
}

bool IsProcessKeyDown(int32_t keyCode) {
    return keyCode >= 0 && keyCode < 256 && ProcessKeys()[keyCode].load(std::memory_order_relaxed) != 0;
}

} // namespace Zantor
