/*
 * Defines the identifiers and members of the string-list payload for a single event kind.
 * Construction from an event goes through the inherited ReadFrom, while the kind test and GetKey
 * read the global identifiers at each call.
 */
#include "framework/app/ZTApplicationOpenFileEventParameter.h"

namespace Zantor {

ZTIdentifier OpenFilesEvent;
ZTIdentifier ApplicationOpenFileEventKey;

ZTApplicationOpenFileEventParameter::ZTApplicationOpenFileEventParameter() = default;
ZTApplicationOpenFileEventParameter::ZTApplicationOpenFileEventParameter(uint32_t kind) : ZTStringListEventParameter(kind) {}
ZTApplicationOpenFileEventParameter::ZTApplicationOpenFileEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTApplicationOpenFileEventParameter::~ZTApplicationOpenFileEventParameter() = default;

uint32_t ZTApplicationOpenFileEventParameter::GetKey() { return ApplicationOpenFileEventKey; }

// The test for 0 comes first, so kind 0 is refused even while the identifier itself reads as 0.
bool ZTApplicationOpenFileEventParameter::IsApplicationOpenFileEventKind(uint32_t kind) { return kind != 0 && kind == OpenFilesEvent; }

} // namespace Zantor
