#pragma once
// The free-transform record of a layer (kept as layer parameter 100, 2100 or 2101): where the layer's
// content lands on the canvas, as a matrix from canvas to target pixels at scale 1, plus the placement
// values the light-table references read. Image-material layers grow it into their full placement.
#include <cstdint>

namespace Zantor {

class ZTResizableImageInfo {
public:
    ZTResizableImageInfo() = default;
    virtual ~ZTResizableImageInfo() = default;

    // Six doubles a, b, tx, c, d, ty (x' = a x + b y + tx, y' = c x + d y + ty).
    void SetMatrix(const double matrix[6]);
    // The canvas-to-target matrix with the target scaled by scale; 0 (out untouched) while no matrix is set
    // or scale is not a positive finite number.
    virtual int32_t GetMatrix(double out[6], double scale) const;
    bool HasMatrix() const noexcept { return m_hasMatrix; }

    double ScaleX = 1.0, ScaleY = 1.0;
    // Degrees.
    double Angle = 0.0;
    // The canvas position of the pivot, and the pivot (the centre of scaling and rotation) in image pixels.
    double PositionX = 0.0, PositionY = 0.0;
    double PivotX = 0.0, PivotY = 0.0;

private:
    double m_matrix[6] = {1, 0, 0, 0, 1, 0};
    bool m_hasMatrix = false;
};

} // namespace Zantor
