/*
 * Declares a payload that keeps its URLs in the string list of its base and adds only its own
 * event kind and key. It has the same record type as the open-files payload, so the kind and the
 * key are what set the two apart.
 */
#pragma once
// The payload of an open-URL event: the URLs to open.
#include <cstdint>

#include "framework/app/ZTStringListEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

extern ZTIdentifier OpenURLEvent;
extern ZTIdentifier ApplicationOpenURLEventKey;

class ZTApplicationOpenURLEventParameter : public ZTStringListEventParameter<ZTApplicationOpenURLEventParameter> {
public:
    using SApplicationOpenURLEventParameter = Zantor::SStringListEventParameter;

    ZTApplicationOpenURLEventParameter();
    // Explicit, so that a plain number is not turned into a payload by accident.
    explicit ZTApplicationOpenURLEventParameter(uint32_t kind);
    explicit ZTApplicationOpenURLEventParameter(const ZTEvent& event);
    ~ZTApplicationOpenURLEventParameter() override;

    static uint32_t GetKey();
    static bool IsApplicationOpenURLEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsApplicationOpenURLEventKind(kind); }
};

} // namespace Zantor
