#pragma once
// The hub's configuration as the area's operations read it: empty when it cannot be had.
#include <memory>

#include "framework/library/material/SAppConfig.h"

namespace Zantor::Rhodane {

inline std::shared_ptr<SAppConfig> LoadAreaConfig() {
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        // An unreadable configuration counts as none: the callers stop.
        config.reset();
    }
    return config;
}

} // namespace Zantor::Rhodane
