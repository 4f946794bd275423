/*
 * Carries one integer, the active flag, in a typed record that the base template ZTEventParameter
 * ties to an event.
 */
#pragma once
// The payload of the application's activation: nonzero when it became active.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

extern ZTIdentifier ApplicationStateEvent;
extern ZTIdentifier ApplicationStateEventKey;

struct SApplicationStateEventParameter {
    int32_t active = 0;
};

class ZTApplicationStateEventParameter : public ZTEventParameter<ZTApplicationStateEventParameter, SApplicationStateEventParameter> {
public:
    using SApplicationStateEventParameter = Zantor::SApplicationStateEventParameter;

    ZTApplicationStateEventParameter();
    explicit ZTApplicationStateEventParameter(uint32_t kind);
    explicit ZTApplicationStateEventParameter(const ZTEvent& event);
    ~ZTApplicationStateEventParameter() override;

    static uint32_t GetKey();
    static bool IsApplicationStateEventKind(uint32_t kind);
    // Gives the same answer as IsApplicationStateEventKind, so kind 0 is refused here too.
    static bool ServesKind(uint32_t kind) { return IsApplicationStateEventKind(kind); }

    int32_t GetActive() const noexcept { return m_record.active; }
    // The value is stored as given, not reduced to 0 or 1; test GetActive against zero rather than
    // comparing it with 1.
    void SetActive(int32_t v) noexcept { m_record.active = v; }
};

} // namespace Zantor
