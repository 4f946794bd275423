#pragma once
// The hostile stored rectangles table: window places as a damaged placement store holds them (left, top, width,
// height, each a 32-bit cell), inverted, empty, at the 32-bit extremes, with sums that wrap and far off each side.
// Whatever a reader makes of them, a window restored from one must stay reachable.
#include <cstdint>
#include <vector>

namespace testkit {

struct HostileStoredRectangle {
    const char* name;
    int32_t x, y, width, height;
};

inline const std::vector<HostileStoredRectangle>& HostileStoredRectangles() {
    static const std::vector<HostileStoredRectangle> kRectangles = {
        {"inverted width", 100, 100, -300, 200},
        {"inverted height", 100, 100, 300, -200},
        {"zero", 0, 0, 0, 0},
        {"zero width", 100, 100, 0, 200},
        {"all at the largest", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {"place at the smallest", INT32_MIN, INT32_MIN, 300, 200},
        {"place at the largest", INT32_MAX - 400, INT32_MAX - 300, 300, 200},
        {"smallest place, largest size", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
        {"sum that wraps across", 2000000000, 100, 2000000000, 200},
        {"sum that wraps down", 100, 2000000000, 300, 2000000000},
        {"sum one past the largest", INT32_MAX, 0, 1, 200},
        {"far off the left", -100000, 100, 300, 200},
        {"far off the right", 100000, 100, 300, 200},
        {"far above", 100, -100000, 300, 200},
        {"far below", 100, 100000, 300, 200},
        {"far off a corner", -(1 << 30), -(1 << 30), 300, 200},
        {"a million across", 0, 0, 1000000, 1000000},
    };
    return kRectangles;
}

} // namespace testkit
