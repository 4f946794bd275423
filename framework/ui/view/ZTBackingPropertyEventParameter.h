#pragma once
// The payload of the backing-property events: the window's display scale, and whether the receiving view
// has just been attached to a window (1) or detached from it (0).
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

// The window's display scale changed; passed down the whole tree.
extern ZTIdentifier BackingPropertyChangedEvent;
// Sent to one view when it is attached to or detached from a window.
extern ZTIdentifier BackingPropertyUpdateEvent;
extern ZTIdentifier BackingPropertyEventKey;

struct SBackingPropertyEventParameter {
    double scale = 1.0;
    int32_t attached = 1;
};

class ZTBackingPropertyEventParameter
    : public ZTEventParameter<ZTBackingPropertyEventParameter, SBackingPropertyEventParameter> {
public:
    explicit ZTBackingPropertyEventParameter(uint32_t kind);
    // Scale 1.0 and kind 0 for an event of another kind.
    explicit ZTBackingPropertyEventParameter(const ZTEvent& event);
    ~ZTBackingPropertyEventParameter() override;

    static uint32_t GetKey();
    static bool IsBackingPropertyEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsBackingPropertyEventKind(kind); }

    double GetScale() const noexcept { return m_record.scale; }
    void SetScale(double scale) noexcept { m_record.scale = scale; }
    int32_t GetAttached() const noexcept { return m_record.attached; }
    void SetAttached(int32_t attached) noexcept { m_record.attached = attached; }
};

} // namespace Zantor
