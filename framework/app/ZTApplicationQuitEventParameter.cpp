/*
 * Defines the identifiers and members of one payload shared by three event kinds. ReadFrom,
 * inherited from the parameter base, takes the record from an event; the kind test accepts all
 * three kinds.
 */
#include "framework/app/ZTApplicationQuitEventParameter.h"

namespace Zantor {

ZTIdentifier QuitQueryEvent;
ZTIdentifier QuitRequestEvent;
ZTIdentifier QuitEvent;
ZTIdentifier ApplicationQuitEventKey;

ZTApplicationQuitEventParameter::ZTApplicationQuitEventParameter() = default;
ZTApplicationQuitEventParameter::ZTApplicationQuitEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTApplicationQuitEventParameter::ZTApplicationQuitEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTApplicationQuitEventParameter::~ZTApplicationQuitEventParameter() = default;

uint32_t ZTApplicationQuitEventParameter::GetKey() { return ApplicationQuitEventKey; }

// Any of the three kinds passes, but 0 does not, even if one of the identifiers reads as 0.
bool ZTApplicationQuitEventParameter::IsQuitEventKind(uint32_t kind) { return kind != 0 && (kind == QuitQueryEvent || kind == QuitRequestEvent || kind == QuitEvent); }

} // namespace Zantor
