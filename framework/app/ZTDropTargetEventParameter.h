#pragma once
// The payload of a drag over a window: the platform's drag record, whether this process put the data
// up, the pointer position, buttons, modifiers, the effects the source allows and the handler's effect.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTData;
class ZTFreeFormData;

namespace Legacy {
struct SLegacyDrag;
}

extern ZTIdentifier DropTargetSearchEvent;
extern ZTIdentifier DragOverEvent;
extern ZTIdentifier DragEnteredEvent;
extern ZTIdentifier DragLeftEvent;
extern ZTIdentifier DropEvent;
extern ZTIdentifier DropTargetEventKey;

struct SDropTargetEventParameter {
    const Legacy::SLegacyDrag* drag = nullptr;  // not owned; valid during the platform's notification
    int32_t fromThisProcess = 0;
    SPointD windowLocation{0, 0};
    SPointD viewLocation{0, 0};
    int32_t buttons = 0;
    int32_t modifiers = 0;
    int32_t allowedEffects = 0;
    int32_t effect = 0;
};

class ZTDropTargetEventParameter : public ZTEventParameter<ZTDropTargetEventParameter, SDropTargetEventParameter> {
public:
    using SDropTargetEventParameter = Zantor::SDropTargetEventParameter;

    ZTDropTargetEventParameter();
    explicit ZTDropTargetEventParameter(uint32_t kind);
    explicit ZTDropTargetEventParameter(const ZTEvent& event);
    ~ZTDropTargetEventParameter() override;

    static uint32_t GetKey();
    static bool IsDropTargetEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsDropTargetEventKind(kind); }

    void WriteTo(ZTEvent& event) const { WriteGatedTo(event); }
    bool SetKind(uint32_t kind) { return StoreKind(kind) != 0; }

    // Stores the record and notes whether this process put the data up.
    void SetPlatformDrag(const Legacy::SLegacyDrag* drag);
    const Legacy::SLegacyDrag* GetPlatformDrag() const noexcept { return m_record.drag; }
    int32_t GetFromThisProcess() const noexcept { return m_record.fromThisProcess; }
    // Through this process's own data for its own drags, else through the platform.
    bool HasFormat(uint32_t format) const;
    // Empties out when this process's drag has no item of the format.
    void GetData(ZTData& out, uint32_t format) const;
    // This process's own item of the format; empty for a foreign drag.
    std::shared_ptr<ZTFreeFormData> GetItem(uint32_t format) const;
    SPoint GetPoint() const noexcept;
    SPoint GetWindowPoint() const noexcept;

    const SPointD& GetWindowLocation() const noexcept { return m_record.windowLocation; }
    void SetWindowLocation(const SPointD& v) noexcept { m_record.windowLocation = v; }
    const SPointD& GetViewLocation() const noexcept { return m_record.viewLocation; }
    void SetViewLocation(const SPointD& v) noexcept { m_record.viewLocation = v; }
    int32_t GetButtons() const noexcept { return m_record.buttons; }
    void SetButtons(int32_t v) noexcept { m_record.buttons = v; }
    int32_t GetModifiers() const noexcept { return m_record.modifiers; }
    void SetModifiers(int32_t v) noexcept { m_record.modifiers = v; }
    int32_t GetAllowedEffects() const noexcept { return m_record.allowedEffects; }
    void SetAllowedEffects(int32_t v) noexcept { m_record.allowedEffects = v; }
    int32_t GetEffect() const noexcept { return m_record.effect; }
    void SetEffect(int32_t v) noexcept { m_record.effect = v; }
};

} // namespace Zantor
