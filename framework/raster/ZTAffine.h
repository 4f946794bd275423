#pragma once
// The one clipping rule of every copy and composite between two images, and the 2D affine matrices of
// the drawing code: six doubles a, b, tx, c, d, ty mapping (x, y) to (a x + b y + tx, c x + d y + ty).
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

// The matrix as a record, passed by value; the six values lie in the order of the arrays below, and the
// glyph image storage compares records byte for byte, so it holds them alone.
struct SAffineMatrix {
    double a = 1, b = 0, tx = 0, c = 0, d = 1, ty = 0;

    SPointD Apply(double x, double y) const noexcept { return SPointD{a * x + b * y + tx, c * x + d * y + ty}; }
    friend bool operator==(const SAffineMatrix&, const SAffineMatrix&) = default;
};
static_assert(sizeof(SAffineMatrix) == 48, "six doubles and nothing else");

// The first row {a, b, tx} times sx, the second {c, d, ty} times sy.
void ScaleAffineRows(SAffineMatrix& matrix, double sx, double sy);

// Fits a copy of w x h pixels from (sx, sy) of the source to (dx, dy) of the destination into both
// images. Both out rectangles are written, also when the copy is empty; true when it is not.
bool ClipBlitRects(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t destinationWidth,
                   int32_t destinationHeight, int32_t sourceWidth, int32_t sourceHeight, SRect& destination,
                   SRect& source);

// The clipping of a draw that keeps its own source size: w and h are cut to the limit's right and bottom
// and to the source's size, then the left and top are cut to the limit and to the source's corner, each
// cut moving the other side along. False when less than one pixel is left.
bool ClipDrawToRect(const SRect& limit, int32_t sourceWidth, int32_t sourceHeight, int32_t& x, int32_t& y,
                    int32_t& sx, int32_t& sy, int32_t& w, int32_t& h);

// The bounds of the rectangle's four corners mapped through the matrix.
SRectD& TransformedBounds(SRectD& out, const SRectD& rect, const double matrix[6]);
// first applied first, second after it; out may be either of them.
double* MultiplyAffine(double out[6], const double first[6], const double second[6]);
// A rotation about the origin applied after the matrix.
void RotateAffine(double matrix[6], double degrees);
// False (out untouched) when the determinant lies within 1e-8 of 0.
bool InvertAffine(const double matrix[6], double out[6]);
// Degrees in [0, 360).
double AffineAngle(const double matrix[6]);
// Each value to eight decimals, halves away from zero.
void RoundAffine(double matrix[6]);

} // namespace Zantor
