// The solid edge of opaque art against the distances to its opaque pixels, computed outside.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/ImagePlanes.h"

namespace edgetest {

// Each line "name R" names a case whose one-channel planes <name>in (alpha 0 or 255) and <name>out (the
// edge) are written: every pixel within R of an opaque one must be fully covered and no other, nothing
// may be marked from R + 1 on, and at least `leastCovered` pixels must be covered.
inline void ExpectEdgesMatchDiscDilation(const std::vector<std::string>& lines, int64_t leastCovered) {
    const char* const script = R"PY(
import sys
from scipy import ndimage
for line in sys.stdin:
    name, R = line.split()
    R = float(R)
    a = load_plane(name + 'in')[:, :, 0].astype(np.int32)
    out = load_plane(name + 'out')[:, :, 0].astype(np.int32)
    near = ndimage.distance_transform_edt(a != 255)
    full = near <= R
    reach = near < R + 1
    print(name, int(np.sum(full != (out == 255))), int(np.sum((out > 0) & ~reach)), int(np.sum(full)))
)PY";
    const auto answers = testkit::RunPythonWithPlanes(script, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (const auto& answer : answers) {
        std::istringstream in(answer);
        std::string name;
        int64_t wrong = -1, outside = -1, covered = 0;
        in >> name >> wrong >> outside >> covered;
        EXPECT_EQ(wrong, 0) << answer;
        EXPECT_EQ(outside, 0) << answer;
        EXPECT_GT(covered, leastCovered) << answer;
    }
}

} // namespace edgetest
