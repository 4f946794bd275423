#pragma once
// The stored-sizes table: the values a stored size (a width, a radius, a count of passes) may hold around the
// bound its settings offer: 0, negative, the bound, past it, huge, and each double a model cannot use; and, for
// a length a page's resolution turns into pixels, the largest a heavy user gives a 600 and a 1200 dpi page.
#include <vector>

#include "testkit/NonFiniteFloats.h"

namespace testkit {

struct StoredSize {
    const char* what;
    double value;
    // A user's own length at a page's resolution: read, set, drawn and saved as it is, and never told as cut.
    bool usersOwn = false;
};

inline constexpr double kMillimetresPerInch = 25.4;

// The largest edge, border or outline a heavy user sets (10 mm: a title's outline, a panel's border) on a page
// of 600 and of 1200 dpi, and what it is in pixels there.
struct PageLength {
    const char* what;
    double millimetres;
    double dpi;
    double Pixels() const { return millimetres / kMillimetresPerInch * dpi; }
};

inline const std::vector<PageLength>& LargestPageLengths() {
    static const std::vector<PageLength> kLengths = {{"10 mm at 600 dpi", 10.0, 600.0}, {"10 mm at 1200 dpi", 10.0, 1200.0}};
    return kLengths;
}

// withPageLengths: the size is a length a page's resolution turns into pixels.
inline std::vector<StoredSize> StoredSizes(double bound, bool withPageLengths = false) {
    std::vector<StoredSize> sizes = {
        {"0", 0.0}, {"negative", -1.0}, {"the bound", bound}, {"past the bound", bound * 2 + 1}, {"huge", 1e9},
    };
    for (const UnusableDouble& d : UnusableDoubles()) sizes.push_back({d.what, d.value});
    if (withPageLengths)
        for (const PageLength& length : LargestPageLengths()) sizes.push_back({length.what, length.Pixels(), true});
    return sizes;
}

} // namespace testkit
