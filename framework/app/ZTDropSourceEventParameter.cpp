/*
 * Defines the ids of a drag's notices to its source and the test that gates them. The payload
 * works on its own copy of the record, so an answer set by a handler reaches the event only
 * through WriteTo.
 */
#include "framework/app/ZTDropSourceEventParameter.h"

#include "framework/app/ZTMouseEventParameter.h"

namespace Zantor {

ZTIdentifier DragMovedEvent;
ZTIdentifier DragContinueQuestionEvent;
ZTIdentifier DragFeedbackQuestionEvent;
ZTIdentifier DropSourceEventKey;

ZTDropSourceEventParameter::ZTDropSourceEventParameter() = default;
// An unserved kind becomes 0, and WriteTo then stores no record.
ZTDropSourceEventParameter::ZTDropSourceEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTDropSourceEventParameter::ZTDropSourceEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTDropSourceEventParameter::~ZTDropSourceEventParameter() = default;

uint32_t ZTDropSourceEventParameter::GetKey() { return DropSourceEventKey; }

bool ZTDropSourceEventParameter::IsDropSourceEventKind(uint32_t kind) {
    return kind != 0 && (kind == DragMovedEvent || kind == DragContinueQuestionEvent || kind == DragFeedbackQuestionEvent);
}

SPoint ZTDropSourceEventParameter::GetPoint() const noexcept { return TruncatePoint(m_record.location); }

} // namespace Zantor
