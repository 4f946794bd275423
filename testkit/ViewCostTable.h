#pragma once
// The view cost table: the view counts at which the view toolkit's per-view costs are measured (attaching
// views with tooltips, invalidating each and painting, hiding and showing their container), and how much
// the work may grow while the views grow fourfold: linear work grows 4 times, work of the square 16. Each row
// is timed by bench/ViewCostBench.cpp and checked by a test that counts its work: the draws of invalidating and
// painting (framework/ui/tests/WindowDrawingTests.cpp), the tooltip control's messages of attaching and of
// hiding and showing (framework/ui/tests/ViewCostTests.cpp).
#include <cstdint>
#include <vector>

namespace testkit {

inline const std::vector<int32_t>& ViewCostCounts() {
    static const std::vector<int32_t> kCounts = {1000, 4000, 16000};
    return kCounts;
}

// Each count is four times the one before it.
constexpr int32_t kViewCostStep = 4;
constexpr double kViewCostRatioLimit = 6.0;

} // namespace testkit
