#include "framework/app/ZTCloseEventParameter.h"

namespace Zantor {

ZTIdentifier CloseRequestEvent;
ZTIdentifier ClosedEvent;
ZTIdentifier CloseEventKey;

ZTCloseEventParameter::ZTCloseEventParameter() = default;
ZTCloseEventParameter::ZTCloseEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTCloseEventParameter::ZTCloseEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTCloseEventParameter::~ZTCloseEventParameter() = default;

uint32_t ZTCloseEventParameter::GetKey() { return CloseEventKey; }

bool ZTCloseEventParameter::IsCloseEventKind(uint32_t kind) {
    return kind != 0 && (kind == CloseRequestEvent || kind == ClosedEvent);
}

} // namespace Zantor
