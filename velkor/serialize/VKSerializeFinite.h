#pragma once
// The reader's refusal of stored values that are no finite numbers: a row that places, turns or sizes by
// NaN or an infinity is refused whole, and the read fails with code 1.
#include <cmath>
#include <initializer_list>

#include "framework/foundation/ZTException.h"
#include "velkor/core/VKDLocation.h"

namespace Velkor::serialize {

inline void RequireFinite(std::initializer_list<double> values) {
    for (const double v : values)
        if (!std::isfinite(v)) throw Zantor::ZTException(1, __FILE__, __LINE__, "a preset value that is no finite number");
}

inline void RequireFinite(const V3d& v) { RequireFinite({v.x, v.y, v.z}); }

inline void RequireFinite(const VKDLocation& location) {
    const Quatd& r = location.GetRotation();
    RequireFinite(location.GetPosition());
    RequireFinite({r.r, r.v.x, r.v.y, r.v.z});
}

} // namespace Velkor::serialize
