/*
 * Declares a payload whose whole message is its kind: the record is empty, and reading an event of
 * a served kind takes over the kind whether or not a record is stored.
 */
#pragma once
// The payload of display changes (settings, work area); no fields.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

extern ZTIdentifier DisplaySettingsChangedEvent;
extern ZTIdentifier WorkAreaChangedEvent;
extern ZTIdentifier DisplayEventKey;

struct SDisplayEventParameter {
};

class ZTDisplayEventParameter : public ZTEventParameter<ZTDisplayEventParameter, SDisplayEventParameter> {
public:
    using SDisplayEventParameter = Zantor::SDisplayEventParameter;

    ZTDisplayEventParameter();
    // A kind that is not served is kept as 0.
    explicit ZTDisplayEventParameter(uint32_t kind);
    explicit ZTDisplayEventParameter(const ZTEvent& event);
    ~ZTDisplayEventParameter() override;

    static uint32_t GetKey();
    static bool IsDisplayEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsDisplayEventKind(kind); }
};

} // namespace Zantor
