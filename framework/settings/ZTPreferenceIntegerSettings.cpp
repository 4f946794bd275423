/*
 * Adapts a ZTPreference to the integer settings interface, answering false when there is no store.
 */
#include "framework/settings/ZTPreferenceIntegerSettings.h"

#include <limits>

#include "framework/foundation/ZTException.h"
#include "framework/settings/ZTPreference.h"

namespace Zantor {

ZTPreferenceIntegerSettings::ZTPreferenceIntegerSettings(std::shared_ptr<ZTPreference> store)
    : m_store(std::move(store)) {}

// The value is read into a local first, so out changes only on success.
bool ZTPreferenceIntegerSettings::GetInteger(const ZTString& category, const ZTString& key, int64_t& out) {
    if (!m_store) return false;
    int64_t value = 0;
    try {
        if (!m_store->GetValue(category, key, ZTDBRecvVariant(&value))) return false;
    } catch (const ZTException&) {
        // A category never written has no row yet: the key is absent.
        return false;
    }
    out = value;
    return true;
}

bool ZTPreferenceIntegerSettings::SetInteger(const ZTString& category, const ZTString& key, int64_t value) {
    if (!m_store) return false;
    // Both bounds are included: 2147483647 is stored as 32 bits, 2147483648 as 64.
    if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
        return m_store->SetValue(category, key, ZTDBVariant(int32_t(value)));
    return m_store->SetValue(category, key, ZTDBVariant(value));
}

} // namespace Zantor
