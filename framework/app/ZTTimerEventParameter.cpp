/*
 * Turns the timer record stored in an event into a typed payload, and defines the identifiers for
 * the timer kind and for the record's key.
 */
#include "framework/app/ZTTimerEventParameter.h"

namespace Zantor {

ZTIdentifier TimerEvent;
ZTIdentifier TimerEventKey;

ZTTimerEventParameter::ZTTimerEventParameter() = default;

ZTTimerEventParameter::ZTTimerEventParameter(uint32_t kind) : ZTEventParameter(kind) {}

ZTTimerEventParameter::ZTTimerEventParameter(const ZTEvent& event) { ReadFrom(event); }

ZTTimerEventParameter::~ZTTimerEventParameter() = default;

uint32_t ZTTimerEventParameter::GetKey() { return TimerEventKey; }

// Kind 0 is refused first, so an event without a kind cannot match even while the identifier
// itself yields 0.
bool ZTTimerEventParameter::IsTimerEvent(uint32_t kind) { return kind != 0 && kind == TimerEvent.Get(); }

void ZTTimerEventParameter::ReadFrom(const ZTEvent& event) {
    m_kind = 0;
    if (!IsTimerEvent(event.GetKind())) return;
    m_kind = event.GetKind();
    if (const auto* stored = event.GetParameters().FindAs<STimerEventParameter>(GetKey())) m_record = *stored;
}

} // namespace Zantor
