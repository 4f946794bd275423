#include "framework/raster/ZTOrderedDither.h"

#include <array>

namespace Zantor {

namespace {

using Matrix = std::array<std::array<uint8_t, 16>, 16>;

// B(1) = (0); B(2n) holds 4 B(n) in each quadrant plus 0 (top left), 2 (top right), 3 (bottom left) and
// 1 (bottom right).
constexpr Matrix MakeBayer() {
    Matrix m{};
    for (int32_t n = 1; n < 16; n *= 2) {
        Matrix next{};
        for (int32_t y = 0; y < 2 * n; ++y)
            for (int32_t x = 0; x < 2 * n; ++x) {
                const int32_t quadrant = y < n ? (x < n ? 0 : 2) : (x < n ? 3 : 1);
                next[size_t(y)][size_t(x)] = uint8_t(4 * m[size_t(y % n)][size_t(x % n)] + quadrant);
            }
        m = next;
    }
    return m;
}

constexpr Matrix kBayer = MakeBayer();
static_assert(kBayer[0][1] == 128 && kBayer[1][0] == 192 && kBayer[15][15] == 85);

} // namespace

uint8_t OrderedDitherThreshold(int32_t x, int32_t y) noexcept { return kBayer[size_t(y & 15)][size_t(x & 15)]; }

} // namespace Zantor
