#include "framework/app/ZTDialMenuEventParameter.h"

namespace Zantor {

ZTIdentifier DialMenu1Event;
ZTIdentifier DialMenu2Event;
ZTIdentifier DialMenuRotationEvent;
ZTIdentifier DialMenu4Event;
ZTIdentifier DialMenu5Event;
ZTIdentifier DialMenu6Event;
ZTIdentifier DialMenuEventKey;

namespace {
const ZTIdentifier* const kKinds[6] = {&DialMenu1Event, &DialMenu2Event, &DialMenuRotationEvent,
                                       &DialMenu4Event, &DialMenu5Event, &DialMenu6Event};
}

ZTDialMenuEventParameter::ZTDialMenuEventParameter() = default;
ZTDialMenuEventParameter::ZTDialMenuEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTDialMenuEventParameter::~ZTDialMenuEventParameter() = default;

uint32_t ZTDialMenuEventParameter::GetKey() { return DialMenuEventKey; }

bool ZTDialMenuEventParameter::IsDialMenuEventKind(uint32_t kind) {
    if (kind == 0) return false;
    for (const ZTIdentifier* k : kKinds)
        if (k->Get() == kind) return true;
    return false;
}

uint32_t ZTDialMenuEventParameter::KindOfDialCode(int32_t code) { return code >= 1 && code <= 6 ? kKinds[code - 1]->Get() : 0; }

} // namespace Zantor
