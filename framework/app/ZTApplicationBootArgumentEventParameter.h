/*
 * Declares a string-list payload that adds no data of its own to the base, only the two event
 * kinds it serves and the key it goes by. A payload is built either for a kind, to be filled, or
 * from an existing event, to be read.
 */
#pragma once
// The payload of the arguments a second start handed over, in two forms.
#include <cstdint>

#include "framework/app/ZTStringListEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

extern ZTIdentifier BootArgumentsEvent;
extern ZTIdentifier BootArgumentsSecondFormEvent;
extern ZTIdentifier ApplicationBootArgumentEventKey;

class ZTApplicationBootArgumentEventParameter : public ZTStringListEventParameter<ZTApplicationBootArgumentEventParameter> {
public:
    using SApplicationBootArgumentEventParameter = Zantor::SStringListEventParameter;

    ZTApplicationBootArgumentEventParameter();
    explicit ZTApplicationBootArgumentEventParameter(uint32_t kind);
    explicit ZTApplicationBootArgumentEventParameter(const ZTEvent& event);
    ~ZTApplicationBootArgumentEventParameter() override;

    static uint32_t GetKey();
    // True for both forms, so a caller that must tell them apart has to compare the kind itself.
    static bool IsBootArgumentEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsBootArgumentEventKind(kind); }
};

} // namespace Zantor
