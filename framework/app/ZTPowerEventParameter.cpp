#include "framework/app/ZTPowerEventParameter.h"

namespace Zantor {

ZTIdentifier SuspendEvent;
ZTIdentifier PowerChangeEvent;
ZTIdentifier PowerEventKey;

ZTPowerEventParameter::ZTPowerEventParameter() = default;
ZTPowerEventParameter::ZTPowerEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTPowerEventParameter::ZTPowerEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTPowerEventParameter::~ZTPowerEventParameter() = default;

uint32_t ZTPowerEventParameter::GetKey() { return PowerEventKey; }

bool ZTPowerEventParameter::IsPowerEventKind(uint32_t kind) { return kind != 0 && (kind == SuspendEvent || kind == PowerChangeEvent); }

} // namespace Zantor
