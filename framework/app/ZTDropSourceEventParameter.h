#pragma once
// The payload of the questions a running drag asks its source: the cursor position, buttons, modifiers,
// the Escape state, and the answers (go on, drop or cancel; the cursor shown).
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

extern ZTIdentifier DragMovedEvent;
extern ZTIdentifier DragContinueQuestionEvent;
extern ZTIdentifier DragFeedbackQuestionEvent;
extern ZTIdentifier DropSourceEventKey;

struct SDropSourceEventParameter {
    SPointD location{0, 0};
    int32_t buttons = 0;
    int32_t modifiers = 0;
    int32_t escapePressed = 0;
    int32_t continuation = 3;  // 1 go on, 2 drop now, 3 cancel
    int32_t effect = 0;
    int32_t cursor = 1;        // 1: the platform's default drag cursors
};

class ZTDropSourceEventParameter : public ZTEventParameter<ZTDropSourceEventParameter, SDropSourceEventParameter> {
public:
    using SDropSourceEventParameter = Zantor::SDropSourceEventParameter;

    ZTDropSourceEventParameter();
    explicit ZTDropSourceEventParameter(uint32_t kind);
    explicit ZTDropSourceEventParameter(const ZTEvent& event);
    ~ZTDropSourceEventParameter() override;

    static uint32_t GetKey();
    static bool IsDropSourceEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsDropSourceEventKind(kind); }

    void WriteTo(ZTEvent& event) const { WriteGatedTo(event); }
    void SetKind(uint32_t) = delete;  // given only at construction

    SPoint GetPoint() const noexcept;
    const SPointD& GetLocation() const noexcept { return m_record.location; }
    void SetLocation(const SPointD& v) noexcept { m_record.location = v; }
    int32_t GetButtons() const noexcept { return m_record.buttons; }
    void SetButtons(int32_t v) noexcept { m_record.buttons = v; }
    int32_t GetModifiers() const noexcept { return m_record.modifiers; }
    void SetModifiers(int32_t v) noexcept { m_record.modifiers = v; }
    int32_t GetEscapePressed() const noexcept { return m_record.escapePressed; }
    void SetEscapePressed(int32_t v) noexcept { m_record.escapePressed = v; }
    int32_t GetContinuation() const noexcept { return m_record.continuation; }
    void SetContinuation(int32_t v) noexcept { m_record.continuation = v; }
    int32_t GetEffect() const noexcept { return m_record.effect; }
    void SetEffect(int32_t v) noexcept { m_record.effect = v; }
    int32_t GetCursor() const noexcept { return m_record.cursor; }
    void SetCursor(int32_t v) noexcept { m_record.cursor = v; }
};

} // namespace Zantor
