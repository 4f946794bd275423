/*
 * Clips the rectangles of image copies and does the arithmetic of 2D affine matrices. The two
 * clipping functions move source and destination together, so a pixel keeps its partner whatever
 * is cut off. The matrix functions work on six doubles in two rows of three, and those that
 * combine rows finish their results before writing them, so input and output may be the same
 * array.
 */
#include "framework/raster/ZTAffine.h"

#include <algorithm>
#include <cmath>

#include "framework/foundation/ZTMath.h"

namespace Zantor {

bool ClipBlitRects(int32_t dx0, int32_t dy0, int32_t w0, int32_t h0, int32_t sx0, int32_t sy0, int32_t dw, int32_t dh,
                   int32_t sw, int32_t sh, SRect& d, SRect& s) {
    // 64-bit so that edges far outside both images cannot overflow on the way.
    int64_t dx = dx0, dy = dy0, w = w0, h = h0, sx = sx0, sy = sy0;
    // A negative edge is cut by moving the other image's corner along: dx = -5, w = 20, sx = 0
    // becomes dx = 0, w = 15, sx = 5.
    if (dx < 0) w += dx, sx -= dx, dx = 0;
    if (dy < 0) h += dy, sy -= dy, dy = 0;
    if (sx < 0) dx -= sx, w += sx, sx = 0;
    if (sy < 0) dy -= sy, h += sy, sy = 0;
    // The far edges come after the near ones, when dx and sx are no longer negative. The width can
    // drop below 0 here for a copy wholly outside, which the return value reports.
    if (dx + w >= dw) w = dw - dx;
    if (dy + h >= dh) h = dh - dy;
    if (sx + w >= sw) w = sw - sx;
    if (sy + h >= sh) h = sh - sy;
    d = SRect{int32_t(dx), int32_t(dy), int32_t(dx + w), int32_t(dy + h)};
    s = SRect{int32_t(sx), int32_t(sy), int32_t(sx + w), int32_t(sy + h)};
    return w > 0 && h > 0;
}

bool ClipDrawToRect(const SRect& r, int32_t ws, int32_t hs, int32_t& x, int32_t& y, int32_t& sx, int32_t& sy,
                    int32_t& w, int32_t& h) {
    if (r.right < x + w) w = r.right - x;
    if (r.bottom < y + h) h = r.bottom - y;
    if (ws < sx + w) w = ws - sx;
    if (hs < sy + h) h = hs - sy;
    // The size was already cut at the far edges, so moving the near edge must take the same amount
    // off w, or the right edge would shift with x.
    if (x < r.left) {
        sx += r.left - x;
        w -= r.left - x;
        x = r.left;
    }
    if (y < r.top) {
        sy += r.top - y;
        h -= r.top - y;
        y = r.top;
    }
    if (sx < 0) {
        x -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        h += sy;
        sy = 0;
    }
    return w >= 1 && h >= 1;
}

SRectD& TransformedBounds(SRectD& out, const SRectD& r, const double m[6]) {
    const double xs[4] = {r.left, r.right, r.right, r.left}, ys[4] = {r.top, r.top, r.bottom, r.bottom};
    for (int i = 0; i < 4; ++i) {
        const double x = m[0] * xs[i] + m[1] * ys[i] + m[2], y = m[3] * xs[i] + m[4] * ys[i] + m[5];
        if (i == 0) {
            out = SRectD{x, y, x, y};
        } else {
            out.left = std::min(out.left, x);
            out.top = std::min(out.top, y);
            out.right = std::max(out.right, x);
            out.bottom = std::max(out.bottom, y);
        }
    }
    return out;
}

double* MultiplyAffine(double out[6], const double A[6], const double B[6]) {
    const double r[6] = {B[0] * A[0] + B[1] * A[3],        B[0] * A[1] + B[1] * A[4],
                         B[0] * A[2] + B[1] * A[5] + B[2], B[3] * A[0] + B[4] * A[3],
                         B[3] * A[1] + B[4] * A[4],        B[3] * A[2] + B[4] * A[5] + B[5]};
    // The product is complete in r before out is touched; writing directly would spoil A or B when
    // out is one of them.
    std::copy(r, r + 6, out);
    return out;
}

void RotateAffine(double m[6], double degrees) {
    const double t = degrees * 0.017453292519943295, s = std::sin(t), k = std::cos(t);
    const double r[6] = {k * m[0] - s * m[3], k * m[1] - s * m[4], k * m[2] - s * m[5],
                         k * m[3] + s * m[0], k * m[4] + s * m[1], k * m[5] + s * m[2]};
    std::copy(r, r + 6, m);
}

bool InvertAffine(const double m[6], double out[6]) {
    const double a = m[0], b = m[1], tx = m[2], c = m[3], d = m[4], ty = m[5];
    // For a pure scale this is the product of the two factors, so scaling both axes by 0.00005
    // gives 2.5e-9 and is refused.
    const double det = a * d - b * c;
    // NaN fails every comparison; it counts as singular too.
    if (!(det < -1e-8 || det > 1e-8)) return false;
    const double i = 1 / det;
    out[0] = d * i;
    out[1] = -b * i;
    out[2] = (b * ty - tx * d) * i;
    out[3] = -c * i;
    out[4] = a * i;
    out[5] = (c * tx - ty * a) * i;
    return true;
}

double AffineAngle(const double m[6]) {
    const double a = m[0], b = m[1], c = m[3], d = m[4];
    double angle = 0;
    if (a * a + b * b > 1e-8) {
        // acos covers 0 to 180 degrees, so the sign of b picks the half turn: the identity rotated
        // by 270 has b = 1, acos gives 90, and the result is 360 - 90.
        angle = std::acos(a / std::sqrt(a * a + b * b)) * 57.29577951308232;
        if (b > 0) angle = 360 - angle;
    } else if (c * c + d * d >= 1e-8) {
        angle = std::acos(d / std::sqrt(c * c + d * d)) * 57.29577951308232;
        if (c > 0) angle = 360 - angle;
    }
    if (angle < 0) angle += 360;
    return angle;
}

void RoundAffine(double m[6]) {
    for (int i = 0; i < 6; ++i) RoundToEightDecimals(m[i]);
}

void ScaleAffineRows(SAffineMatrix& m, double sx, double sy) {
    m.a *= sx, m.b *= sx, m.tx *= sx;
    m.c *= sy, m.d *= sy, m.ty *= sy;
}

} // namespace Zantor
