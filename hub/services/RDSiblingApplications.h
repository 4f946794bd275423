#pragma once
// The one table of the family's sibling applications: how each is named in the registry, in folders and
// to the user, the oldest version that shares the family's common settings, and what tells that it runs.
// Every scan goes through it in table order.
#include <span>

namespace Zantor::Rhodane {

struct SSiblingApplication {
    const char* registryId;
    const char* productWord;
    const char* displayName;
    const char* minimumCommonSettingsVersion;
    // The name of its single-instance mutex; the other desktop platform asks for the bundle instead.
    const char* productGuid;
    const char* bundleIdentifier;
};

std::span<const SSiblingApplication> GetSiblingApplications() noexcept;

// The hub's own names.
inline constexpr const char* kHubRegistryId = "quilvane15";
inline constexpr const char* kHubProductWord = "quilvane";
inline constexpr const char* kHubDisplayName = "Quilvane";

// True when a family window is alive or, in table order, a sibling holds its single-instance mutex.
bool IsAnySiblingApplicationRunning();

} // namespace Zantor::Rhodane
