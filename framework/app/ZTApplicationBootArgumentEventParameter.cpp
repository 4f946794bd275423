/*
 * Defines the identifiers and the out-of-line members of a string-list payload that serves two
 * event kinds. The constructor from an event fills the object through the inherited ReadFrom, and
 * GetKey and the kind test read the identifiers at each call.
 */
#include "framework/app/ZTApplicationBootArgumentEventParameter.h"

namespace Zantor {

ZTIdentifier BootArgumentsEvent;
ZTIdentifier BootArgumentsSecondFormEvent;
ZTIdentifier ApplicationBootArgumentEventKey;

ZTApplicationBootArgumentEventParameter::ZTApplicationBootArgumentEventParameter() = default;
ZTApplicationBootArgumentEventParameter::ZTApplicationBootArgumentEventParameter(uint32_t kind) : ZTStringListEventParameter(kind) {}
ZTApplicationBootArgumentEventParameter::ZTApplicationBootArgumentEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTApplicationBootArgumentEventParameter::~ZTApplicationBootArgumentEventParameter() = default;

uint32_t ZTApplicationBootArgumentEventParameter::GetKey() { return ApplicationBootArgumentEventKey; }

// Either form is accepted. Kind 0 is turned away before the comparisons, so it cannot match even
// an identifier that reads as 0.
bool ZTApplicationBootArgumentEventParameter::IsBootArgumentEventKind(uint32_t kind) { return kind != 0 && (kind == BootArgumentsEvent || kind == BootArgumentsSecondFormEvent); }

} // namespace Zantor
