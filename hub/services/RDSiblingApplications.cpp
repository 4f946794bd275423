#include "hub/services/RDSiblingApplications.h"

#include <array>

#include "framework/foundation/ZTString.h"
#include "framework/settings/ZTProcessWindowRegistry.h"

namespace Zantor::Rhodane {

namespace {

constexpr std::array<SSiblingApplication, 4> kSiblings{{
    {"velmora15", "velmora", "Velmora", "1.3.2", "5C2E9A1B-7D43-4F08-A6B1-2E9D7C3F4A10", "com.quilvane.velmora"},
    {"brisel15", "brisel", "Brisel", "1.1.3", "8B4D1F27-3A6C-4E92-B7D5-1C8E4A2F6B31", "com.quilvane.brisel"},
    {"ostrane15", "ostrane", "Ostrane", "1.0.1", "E17A3C59-2B8D-4F61-9C04-7A3E5D1B8C52", "com.quilvane.ostrane"},
    {"gulvane15", "gulvane", "Gulvane", "1.1.3", "3F9B6D82-5E1A-4C37-8D29-4B7C2E6A9D73", "com.quilvane.gulvane"},
}};

} // namespace

std::span<const SSiblingApplication> GetSiblingApplications() noexcept { return kSiblings; }

bool IsAnySiblingApplicationRunning() {
    if (IsAnyFamilyWindowAlive()) return true;
    for (const SSiblingApplication& sibling : kSiblings)
        if (IsApplicationRunning(ZTString(sibling.productGuid), ZTString(sibling.bundleIdentifier))) return true;
    return false;
}

} // namespace Zantor::Rhodane
