#pragma once
// Integer settings kept in a preference store, for the views that save their choices.
#include <memory>

#include "framework/ui/app/ZTIntegerSettings.h"

namespace Zantor {

class ZTPreference;

class ZTPreferenceIntegerSettings : public ZTIntegerSettings {
public:
    explicit ZTPreferenceIntegerSettings(std::shared_ptr<ZTPreference> store);
    bool GetInteger(const ZTString& category, const ZTString& key, int64_t& out) override;
    // Values that fit 32 bits are stored as such, as the stores' readers of these keys expect.
    bool SetInteger(const ZTString& category, const ZTString& key, int64_t value) override;

private:
    std::shared_ptr<ZTPreference> m_store;
};

} // namespace Zantor
