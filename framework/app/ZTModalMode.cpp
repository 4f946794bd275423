#include "framework/app/ZTModalMode.h"

#include "framework/app/ZTEventSignal.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

ZTIdentifier ModalBeginEvent;
ZTIdentifier ModalChangeEvent;
ZTIdentifier ModalEndEvent;
ZTIdentifier ModalPreviousValueKey;

namespace {
ZTModalModeManager* g_manager = nullptr;

ZTModalModeManager& Manager() {
    if (!g_manager) throw ZTException(1, "", 0, "");
    return *g_manager;
}
} // namespace

ZTModalMode::ZTModalMode(int32_t inactive, uint32_t value) : m_value(value) {
    if (inactive != 0 || GetCurrentModalMode() == this) return;
    Unlink();
    m_below = GetCurrentModalMode();
    if (m_below) m_below->m_above = this;
    SetCurrentModalMode(this);
}

ZTModalMode::~ZTModalMode() {
    try {
        Unlink();
    } catch (...) {
    }
}

void ZTModalMode::Unlink() {
    if (!m_below && !m_above) {
        if (GetCurrentModalMode() == this) SetCurrentModalMode(nullptr);
    } else if (m_below && m_above) {
        m_below->m_above = m_above;
        m_above->m_below = m_below;
    } else if (m_below) {
        ZTModalMode* below = m_below;
        below->m_above = nullptr;
        m_below = nullptr;
        SetCurrentModalMode(below);
    } else {
        m_above->m_below = nullptr;
    }
    m_below = nullptr;
    m_above = nullptr;
}

bool ZTModalMode::IsInactive() const { return !m_below && !m_above && GetCurrentModalMode() != this; }

ZTModalModeManager::ZTModalModeManager() = default;

ZTModalModeManager::~ZTModalModeManager() = default;

ZTModalMode* GetCurrentModalMode() { return Manager().m_current; }

bool IsModalModeActive() { return GetCurrentModalMode() != nullptr; }

boost::signals2::connection ConnectModalModeEvent(const ZTEventSlot& handler, uint32_t kind) {
    return Manager().m_handlers.Connect(kind, handler);
}

void SetCurrentModalMode(ZTModalMode* mode) {
    ZTModalModeManager& manager = Manager();
    ZTModalMode* previous = manager.m_current;
    if (previous == mode) return;
    const uint32_t previousValue = previous ? previous->GetValue() : 0;
    manager.m_current = mode;
    const uint32_t kind = !previous ? ModalBeginEvent.Get() : (mode ? ModalChangeEvent.Get() : ModalEndEvent.Get());
    ZTEvent event(kind);
    event.GetParameters().SetInt64Value(ModalPreviousValueKey, static_cast<int64_t>(previousValue));
    manager.m_handlers.Send(kind, event);
}

void CreateModalModeManager() {
    if (!g_manager) g_manager = new ZTModalModeManager;
}

void DestroyModalModeManager() {
    delete g_manager;
    g_manager = nullptr;
}

} // namespace Zantor
