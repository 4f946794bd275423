#pragma once
// Integer settings by category and key, for views that keep a few choices between runs. The settings layer
// lies above the views and adapts its stores to this.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTIntegerSettings {
public:
    virtual ~ZTIntegerSettings() = default;
    // False (out untouched) when the key is absent or holds no integer.
    virtual bool GetInteger(const ZTString& category, const ZTString& key, int64_t& out) = 0;
    virtual bool SetInteger(const ZTString& category, const ZTString& key, int64_t value) = 0;
};

} // namespace Zantor
