#pragma once
// A stroke's per-point record: position, seven values taken from the stroke, direction and
// two flags. Made from a vertex and interpolated between vertices by the vector code.
#include <cstdint>

namespace Zantor {

struct SStrokePoint {
    // Here the size effector contributes its random part alone.
    static constexpr uint8_t kSizeRandomOnly = 0x1;
    // Here the flow effector contributes its random part alone.
    static constexpr uint8_t kFlowRandomOnly = 0x2;

    double x = 0;
    double y = 0;
    // 0 and 1 feed the curves, 2 the falling input, 3 the pen angle in degrees, 4 the rising input, 5 the
    // width factor, 6 the flow factor.
    double values[7] = {1, 1, 0, 0, 1, 1, 1};
    double direction = 0;
    uint8_t flags = 0;
};

// The dab input the brush style evaluates: the stroke point itself.
using ZTBrushDabInput = SStrokePoint;

} // namespace Zantor
