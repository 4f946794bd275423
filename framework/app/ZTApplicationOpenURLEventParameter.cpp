/*
 * Defines the identifiers and members of the string-list payload for one event kind. An event is
 * read through the inherited ReadFrom, and the key and the kind test take the global identifiers
 * as they are when called.
 */
#include "framework/app/ZTApplicationOpenURLEventParameter.h"

namespace Zantor {

ZTIdentifier OpenURLEvent;
ZTIdentifier ApplicationOpenURLEventKey;

ZTApplicationOpenURLEventParameter::ZTApplicationOpenURLEventParameter() = default;
ZTApplicationOpenURLEventParameter::ZTApplicationOpenURLEventParameter(uint32_t kind) : ZTStringListEventParameter(kind) {}
ZTApplicationOpenURLEventParameter::ZTApplicationOpenURLEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTApplicationOpenURLEventParameter::~ZTApplicationOpenURLEventParameter() = default;

uint32_t ZTApplicationOpenURLEventParameter::GetKey() { return ApplicationOpenURLEventKey; }

// Kind 0 never matches, whatever the identifier holds, because it is refused before the
// comparison.
bool ZTApplicationOpenURLEventParameter::IsApplicationOpenURLEventKind(uint32_t kind) { return kind != 0 && kind == OpenURLEvent; }

} // namespace Zantor
