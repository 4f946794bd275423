/*
 * Defines the identifiers and members of the start payload. Its strings and its two extra numbers
 * live in one record, which the constructor from an event fills through the inherited ReadFrom.
 */
#include "framework/app/ZTApplicationStartEventParameter.h"

namespace Zantor {

ZTIdentifier ApplicationStartEvent;
ZTIdentifier ApplicationStartEventKey;

ZTApplicationStartEventParameter::ZTApplicationStartEventParameter() = default;
ZTApplicationStartEventParameter::ZTApplicationStartEventParameter(uint32_t kind) : ZTStringListEventParameter(kind) {}
ZTApplicationStartEventParameter::ZTApplicationStartEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTApplicationStartEventParameter::~ZTApplicationStartEventParameter() = default;

uint32_t ZTApplicationStartEventParameter::GetKey() { return ApplicationStartEventKey; }

// Kind 0 is refused first, so an identifier that reads as 0 matches nothing.
bool ZTApplicationStartEventParameter::IsApplicationStartEventKind(uint32_t kind) {
    return kind != 0 && kind == ApplicationStartEvent;
}

} // namespace Zantor
