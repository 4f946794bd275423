#pragma once
// The stored-sizes table: the values a stored size (a width, a radius, a count of passes) may hold around the
// bound its settings offer: 0, negative, the bound, past it, huge, and each double a model cannot use.
#include <vector>

#include "testkit/NonFiniteFloats.h"

namespace testkit {

struct StoredSize {
    const char* what;
    double value;
};

inline std::vector<StoredSize> StoredSizes(double bound) {
    std::vector<StoredSize> sizes = {
        {"0", 0.0}, {"negative", -1.0}, {"the bound", bound}, {"past the bound", bound * 2 + 1}, {"huge", 1e9},
    };
    for (const UnusableDouble& d : UnusableDoubles()) sizes.push_back({d.what, d.value});
    return sizes;
}

} // namespace testkit
