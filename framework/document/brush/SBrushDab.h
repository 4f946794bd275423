#pragma once
// The records the brush style hands the stroke drawer for each dab, spray and stroke, and the drawer's
// record of its last dab, which connected dabs stretch their tip from.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTBrushFixedSpray;
class ZTBrushPatternImage;

// The drawer's last dab; for connected dabs, the ribbon the next dab is stretched along.
struct ZTBrushLastDab {
    // Relative to the drawer's whole-pixel origin.
    double x = 0.0;
    double y = 0.0;
    double halfWidth = 0.0;
    double angle1 = 0.0;
    double angle2 = 0.0;
    double alongStart = 0.0;
    double alongEnd = 0.0;
    // Which quarter the tip is turned to (0 to 3).
    int32_t quadrant = 0;

    void Reset() { *this = ZTBrushLastDab(); }
};

struct SBrushDab {
    double radius = 0.0;
    double opacity = 0.0;
    double flow = 0.0;
    // Ratio of the flattened axis; 1 is round.
    double thickness = 1.0;
    double angle = 0.0;
    // "StyleFlag" & 0x40: the thickness flattens the other axis.
    int32_t direction = 0;
    int32_t antiAlias = 0;
    // Empty for a generated dab.
    std::shared_ptr<ZTBrushPatternImage> tip;
    int32_t mirror = 0;
    // The tip sequence has ended: the dab is not plotted.
    int32_t skip = 0;
    double textureDensity = 0.0;
    // The drawer's connected-dab state, set by the drawer before a connected dab is computed.
    ZTBrushLastDab* ribbon = nullptr;
};

struct SBrushSprayParameters {
    // 1 scattered particles, 3 at the points of the fixed pattern.
    int32_t flags = 0;
    int32_t count = 0;
    double size = 0.0;
    double bias = 0.0;
    double rotation = 0.0;
    std::shared_ptr<ZTBrushFixedSpray> fixedSpray;
};

struct SBrushStrokeModes {
    int32_t compositeMode = 0;
    int32_t maximumMode = 0;
    int32_t lock = 0;
    int32_t mixing = 0;
    int32_t mixingKind = 0;
    int32_t needsColorImage = 0;
    double textureDensity = 0.0;
    uint32_t waterEdgeFlags = 0;
    double waterEdgeRadius = 0.0;
    double waterEdgeAlphaPower = 0.0;
    double waterEdgeValuePower = 0.0;
    double waterEdgeBlur = 0.0;
};

// The colour-mixing values of one dab.
struct ZTBrushColorMix {
    double subColor = 0.0;
    double mixColor = 1.0;
    double mixAlpha = 1.0;
    double colorExtension = 0.0;
    // The blur follows the dab size instead of a per-dab amount.
    int32_t styleBlur = 0;
    double blur = 0.0;
};

} // namespace Zantor
