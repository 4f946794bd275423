/*
 * Reads a tooltip request out of an event and holds the answer text for it; two event kinds share
 * this one payload and one storage key.
 */
#include "framework/app/ZTToolTipEventParameter.h"

#include "framework/app/ZTMouseEventParameter.h"

namespace Zantor {

ZTIdentifier ToolTipRequestEvent;
ZTIdentifier AreaToolTipRequestEvent;
ZTIdentifier ToolTipEventKey;

ZTToolTipEventParameter::ZTToolTipEventParameter() = default;
ZTToolTipEventParameter::ZTToolTipEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTToolTipEventParameter::ZTToolTipEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTToolTipEventParameter::~ZTToolTipEventParameter() = default;

uint32_t ZTToolTipEventParameter::GetKey() { return ToolTipEventKey; }

bool ZTToolTipEventParameter::IsToolTipEventKind(uint32_t kind) {
    return kind != 0 && (kind == ToolTipRequestEvent || kind == AreaToolTipRequestEvent);
}

void ZTToolTipEventParameter::ReadFrom(const ZTEvent& event) {
    // The text is taken out before the record is replaced, since the assignment would otherwise
    // drop it.
    std::shared_ptr<ZTString> kept = std::move(m_record.text);
    m_record = SToolTipEventParameter();
    m_record.text = std::move(kept);
    m_kind = 0;
    if (!IsToolTipEventKind(event.GetKind())) return;
    m_kind = event.GetKind();
    // The stored record replaces the kept text too, even with a null one.
    if (const auto* stored = event.GetParameters().FindAs<SToolTipEventParameter>(GetKey())) m_record = *stored;
}

void ZTToolTipEventParameter::GetText(ZTString& out) const {
    if (m_record.text) out = *m_record.text;
    else out = ZTString();
}

// A new string is made each time, so records that still share the earlier text do not change.
void ZTToolTipEventParameter::SetText(const ZTString& text) { m_record.text = std::make_shared<ZTString>(text); }

SPoint ZTToolTipEventParameter::GetWindowPoint() const noexcept { return TruncatePoint(m_record.windowLocation); }

} // namespace Zantor
