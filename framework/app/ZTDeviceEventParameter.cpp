#include "framework/app/ZTDeviceEventParameter.h"

namespace Zantor {

ZTIdentifier DevicesChangedEvent;
ZTIdentifier DeviceEventKey;

ZTDeviceEventParameter::ZTDeviceEventParameter() = default;
ZTDeviceEventParameter::ZTDeviceEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTDeviceEventParameter::ZTDeviceEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTDeviceEventParameter::~ZTDeviceEventParameter() = default;

uint32_t ZTDeviceEventParameter::GetKey() { return DeviceEventKey; }

bool ZTDeviceEventParameter::IsDeviceEventKind(uint32_t kind) { return kind != 0 && kind == DevicesChangedEvent; }

} // namespace Zantor
