#pragma once
// The payload of device changes; no fields.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

extern ZTIdentifier DevicesChangedEvent;
extern ZTIdentifier DeviceEventKey;

struct SDeviceEventParameter {
};

class ZTDeviceEventParameter : public ZTEventParameter<ZTDeviceEventParameter, SDeviceEventParameter> {
public:
    using SDeviceEventParameter = Zantor::SDeviceEventParameter;

    ZTDeviceEventParameter();
    explicit ZTDeviceEventParameter(uint32_t kind);
    explicit ZTDeviceEventParameter(const ZTEvent& event);
    ~ZTDeviceEventParameter() override;

    static uint32_t GetKey();
    static bool IsDeviceEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsDeviceEventKind(kind); }
};

} // namespace Zantor
