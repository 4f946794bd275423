#pragma once
// Modal modes: a process-wide stack of states in which one task owns the interface. The manager
// announces each change of the current mode; while a mode is current the application refuses to quit.
#include <cstdint>

#include "framework/app/ZTEventSignalMap.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

// Sent with the value of the mode that was current before (64-bit, zero-extended; 0 when none) under
// ModalPreviousValueKey.
extern ZTIdentifier ModalBeginEvent;
extern ZTIdentifier ModalChangeEvent;
extern ZTIdentifier ModalEndEvent;
extern ZTIdentifier ModalPreviousValueKey;

class ZTModalMode {
public:
    // inactive 0 pushes the mode and makes it current (ZTException code 1 without manager).
    ZTModalMode(int32_t inactive, uint32_t value);
    ZTModalMode(const ZTModalMode&) = delete;
    ZTModalMode& operator=(const ZTModalMode&) = delete;
    // Unlinks; exceptions of the unlinking are dropped.
    virtual ~ZTModalMode();

    void Unlink();
    bool IsInactive() const;

    uint32_t GetValue() const noexcept { return m_value; }
    ZTModalMode* GetBelow() const noexcept { return m_below; }
    ZTModalMode* GetAbove() const noexcept { return m_above; }
    ZTEventSignalMap& GetSignals() noexcept { return m_signals; }

private:
    ZTEventSignalMap m_signals;
    ZTModalMode* m_below = nullptr;
    ZTModalMode* m_above = nullptr;
    uint32_t m_value;
};

class ZTModalModeManager {
public:
    ZTModalModeManager();
    ZTModalModeManager(const ZTModalModeManager&) = delete;
    ZTModalModeManager& operator=(const ZTModalModeManager&) = delete;
    virtual ~ZTModalModeManager();

private:
    friend ZTModalMode* GetCurrentModalMode();
    friend boost::signals2::connection ConnectModalModeEvent(const ZTEventSlot& handler, uint32_t kind);
    friend void SetCurrentModalMode(ZTModalMode* mode);

    ZTEventSignalMap m_handlers;
    ZTModalMode* m_current = nullptr;
};

// Each throws ZTException code 1 without the manager.
ZTModalMode* GetCurrentModalMode();
bool IsModalModeActive();
boost::signals2::connection ConnectModalModeEvent(const ZTEventSlot& handler, uint32_t kind);
// Makes the mode (null allowed) current and announces the change; nothing when it is current already.
void SetCurrentModalMode(ZTModalMode* mode);

void CreateModalModeManager();
void DestroyModalModeManager();

} // namespace Zantor
