#pragma once
// The payload of power notifications (suspend and other power changes); no fields.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

extern ZTIdentifier SuspendEvent;
extern ZTIdentifier PowerChangeEvent;
extern ZTIdentifier PowerEventKey;

struct SPowerEventParameter {
};

class ZTPowerEventParameter : public ZTEventParameter<ZTPowerEventParameter, SPowerEventParameter> {
public:
    using SPowerEventParameter = Zantor::SPowerEventParameter;

    ZTPowerEventParameter();
    explicit ZTPowerEventParameter(uint32_t kind);
    explicit ZTPowerEventParameter(const ZTEvent& event);
    ~ZTPowerEventParameter() override;

    static uint32_t GetKey();
    static bool IsPowerEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsPowerEventKind(kind); }
};

} // namespace Zantor
