#include "framework/app/ZTHitTestEventParameter.h"

namespace Zantor {

ZTIdentifier HitTestEvent;
ZTIdentifier HitTestEventKey;

ZTHitTestEventParameter::ZTHitTestEventParameter() = default;
ZTHitTestEventParameter::ZTHitTestEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTHitTestEventParameter::ZTHitTestEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTHitTestEventParameter::~ZTHitTestEventParameter() = default;

uint32_t ZTHitTestEventParameter::GetKey() { return HitTestEventKey; }

bool ZTHitTestEventParameter::IsHitTestEventKind(uint32_t kind) { return kind != 0 && kind == HitTestEvent; }

} // namespace Zantor
