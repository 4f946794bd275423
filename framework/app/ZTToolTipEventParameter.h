#pragma once
// The payload of tooltip requests: which tool asks, the area inside a view, the pointer position and
// the answer text.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

extern ZTIdentifier ToolTipRequestEvent;
extern ZTIdentifier AreaToolTipRequestEvent;
extern ZTIdentifier ToolTipEventKey;

struct SToolTipEventParameter {
    uint64_t toolId = 0;
    int32_t area = 0;
    SPointD windowLocation{0, 0};
    SPointD viewLocation{0, 0};
    std::shared_ptr<ZTString> text;
};

class ZTToolTipEventParameter : public ZTEventParameter<ZTToolTipEventParameter, SToolTipEventParameter> {
public:
    using SToolTipEventParameter = Zantor::SToolTipEventParameter;

    ZTToolTipEventParameter();
    explicit ZTToolTipEventParameter(uint32_t kind);
    explicit ZTToolTipEventParameter(const ZTEvent& event);
    ~ZTToolTipEventParameter() override;

    static uint32_t GetKey();
    static bool IsToolTipEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsToolTipEventKind(kind); }

    // Resets every field but the text, which only a record in the event replaces.
    void ReadFrom(const ZTEvent& event);

    // The text, or out emptied without one.
    void GetText(ZTString& out) const;
    void SetText(const ZTString& text);
    SPoint GetWindowPoint() const noexcept;

    uint64_t GetToolId() const noexcept { return m_record.toolId; }
    void SetToolId(uint64_t v) noexcept { m_record.toolId = v; }
    int32_t GetArea() const noexcept { return m_record.area; }
    void SetArea(int32_t v) noexcept { m_record.area = v; }
    const SPointD& GetWindowLocation() const noexcept { return m_record.windowLocation; }
    void SetWindowLocation(const SPointD& v) noexcept { m_record.windowLocation = v; }
    const SPointD& GetViewLocation() const noexcept { return m_record.viewLocation; }
    void SetViewLocation(const SPointD& v) noexcept { m_record.viewLocation = v; }
};

} // namespace Zantor
