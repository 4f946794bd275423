/*
 * Defines the two identifiers of the activation event and the payload class that carries its
 * active flag; building from an event goes through ReadFrom.
 */
#include "framework/app/ZTApplicationStateEventParameter.h"

namespace Zantor {

ZTIdentifier ApplicationStateEvent;
ZTIdentifier ApplicationStateEventKey;

ZTApplicationStateEventParameter::ZTApplicationStateEventParameter() = default;
ZTApplicationStateEventParameter::ZTApplicationStateEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTApplicationStateEventParameter::ZTApplicationStateEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTApplicationStateEventParameter::~ZTApplicationStateEventParameter() = default;

uint32_t ZTApplicationStateEventParameter::GetKey() { return ApplicationStateEventKey; }

// The zero test keeps kind 0 from matching even if ApplicationStateEvent itself holds 0.
bool ZTApplicationStateEventParameter::IsApplicationStateEventKind(uint32_t kind) { return kind != 0 && kind == ApplicationStateEvent; }

} // namespace Zantor
