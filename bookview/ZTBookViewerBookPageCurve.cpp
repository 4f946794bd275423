/*
 * Build turns a sheet's width and opening into points, normals and texture coordinates. It first
 * lets SetRestCurve compute the shape of the sheet lying open, then the method for the kind blends
 * four control points from that shape, and Sample walks the resulting curve until its length
 * reaches the width. The order matters: the blending reads m_rest and m_liftLimit, and Sample
 * reads m_width and writes into arrays that Build has already sized. The offset is added last,
 * after any mirroring about x = 0.
 */
#include "bookview/ZTBookViewerBookPageCurve.h"

#include <algorithm>
#include <cmath>

namespace Zantor {

namespace {

constexpr float kThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;
constexpr float kLargestLift = 50;
constexpr float kSmallPage = 100;

struct SBezier {
    float p0x, p0y, c1x, c1y, c2x, c2y, c3x, c3y;
};

// Converts four Bezier control points to the polynomial p0 + c1 t + c2 t^2 + c3 t^3, so that Point
// and Derivative need only a few multiplications per sample.
template <class P>
SBezier Coefficients(const P& p) {
    SBezier b;
    b.p0x = p[0].x, b.p0y = p[0].y;
    b.c1x = 3 * (p[1].x - p[0].x), b.c1y = 3 * (p[1].y - p[0].y);
    b.c2x = 3 * (p[2].x - 2 * p[1].x + p[0].x), b.c2y = 3 * (p[2].y - 2 * p[1].y + p[0].y);
    b.c3x = p[3].x - 3 * p[2].x + 3 * p[1].x - p[0].x, b.c3y = p[3].y - 3 * p[2].y + 3 * p[1].y - p[0].y;
    return b;
}

// Index 0 gives 0 and index 99, the last of the 100 samples, gives exactly 1, so both ends of the
// curve are sampled.
float T(int32_t i) { return float(i) / 99.0f; }

void Point(const SBezier& b, float t, float& x, float& y) {
    x = b.p0x + t * (b.c1x + t * (b.c2x + t * b.c3x));
    y = b.p0y + t * (b.c1y + t * (b.c2y + t * b.c3y));
}

void Derivative(const SBezier& b, float t, float& x, float& y) {
    x = b.c1x + t * (2 * b.c2x + 3 * t * b.c3x);
    y = b.c1y + t * (2 * b.c2y + 3 * t * b.c3y);
}

float S(float v) { return v * (v * (-0.3431456685066223f * v - 0.31370866298675537f) + 1.6568543314933777f); }
float C(float v) { return 1 - v * v * (1.3431456685066223f - 0.3431456685066223f * v); }
// E1 and E2 both run from 0 to 1 but at different paces: at 0.5 E1 gives 0.5225 and E2 0.6275.
// BuildTurning uses E1 for the third control point and E2 for the free edge, which bends the sheet
// as it turns.
float E1(float v) { return v * (v * (3.12f - 2.12f * v - 0.03f) + 0.03f); }
// The constants are doubles rounded to single precision: 1.6599999070167542 lies between two floats, and
// the rounding of its decimal text would pick the other one.
constexpr float kE2Cubic = float(1.6599999070167542);
constexpr float kE2Square = float(0.6599999070167542);
float E2(float v) { return v * (v * (kE2Cubic * v - kE2Square - 2.34f) + 2.34f); }

} // namespace

ZTBookViewerBookPageCurve::ZTBookViewerBookPageCurve() { Reset(); }

ZTBookViewerBookPageCurve::~ZTBookViewerBookPageCurve() { Reset(); }

void ZTBookViewerBookPageCurve::Reset() {
    m_width = m_total = m_hinge = m_turn = 0;
    m_offset = {};
    m_kind = 0;
    m_mirror = 0;
    m_ease = 1;
    m_positions.clear();
    m_normals.clear();
    m_texcoords.clear();
}

// Pages narrower than 100 use the shape for 100, scaled down. For width 50, k is 25, the points
// (0, 25), (50, 15) and (100, 0) are halved to (0, 12.5), (25, 7.5) and (50, 0), and the lift
// limit is 25.
void ZTBookViewerBookPageCurve::SetRestCurve(float width) {
    m_restWidth = width;
    m_liftLimit = kLargestLift;
    float w = width;
    if (width < kSmallPage) {
        m_liftLimit = width / 100 * 50;
        w = kSmallPage;
    }
    const float k = w * 0.06f + 19;
    std::array<SPoint2, 4> p{{{0, 0}, {0, k}, {w * 0.5f, k * 0.6f}, {w, 0}}};
    if (width < kSmallPage) {
        const float s = width / 100;
        p[1].y *= s, p[2].x *= s, p[2].y *= s, p[3].x *= s;
    }
    const SBezier b = Coefficients(p);
    float length = 0, px = 0, py = 0;
    Point(b, 0, px, py);
    for (int32_t i = 1; i < kSamples; ++i) {
        float x, y;
        Point(b, T(i), x, y);
        const float dx = x - px, dy = y - py;
        length += std::sqrt(dx * dx + dy * dy);
        px = x, py = y;
    }
    // The arch is longer than its base, so the control points are scaled until the length measured
    // along the chords equals the width; otherwise the paper would seem to stretch when it lies
    // open.
    const float scale = width / length;
    for (int i = 0; i < 4; ++i) {
        m_rest[size_t(2 * i)] = p[size_t(i)].x * scale;
        m_rest[size_t(2 * i + 1)] = p[size_t(i)].y * scale;
    }
}

// Moves each curve point by thickness along its normal and measures the length on the moved curve.
// Returns the number of points written, which is below 100 when the width is used up early.
int32_t ZTBookViewerBookPageCurve::Sample(const ControlPoints& p, float thickness) {
    const SBezier b = Coefficients(p);
    float s = 0, qx = 0, qy = 0;
    for (int32_t i = 0; i < kSamples; ++i) {
        const float t = T(i);
        float dx, dy, x, y;
        Derivative(b, t, dx, dy);
        const float l = std::sqrt(dx * dx + dy * dy);
        // Where the derivative vanishes there is no direction, so the normal becomes zero instead
        // of a division by zero.
        const float tx = l == 0 ? 0 : dx / l, ty = l == 0 ? 0 : dy / l;
        const float nx = -ty, ny = tx;
        m_normals[size_t(i)] = {nx, ny, 0};
        Point(b, t, x, y);
        const float px = x + thickness * nx, py = y + thickness * ny;
        if (i > 0) {
            const float ex = px - qx, ey = py - qy;
            const float d = std::sqrt(ex * ex + ey * ey);
            s += d;
            if (s > m_width) {
                // Cuts the last step so that the sheet ends exactly at its width. With width 100,
                // a step of 2 that brings s to 101 gives f = 0.5, so the point lies halfway along
                // the step. d cannot be zero here, since s has just grown past the width.
                const float f = (d - (s - m_width)) / d;
                m_positions[size_t(i)] = {qx + f * ex, qy + f * ey, 0};
                m_texcoords[size_t(i)] = {1.0f, 0, 0};
                return i + 1;
            }
        }
        m_positions[size_t(i)] = {px, py, 0};
        m_texcoords[size_t(i)] = {i == 0 ? 0.0f : s / m_width, 0, 0};
        qx = px, qy = py;
    }
    return kSamples;
}

int32_t ZTBookViewerBookPageCurve::BuildHinged(float hinge, float turn, int32_t mirror) {
    const float W = m_width;
    const float a = std::min(hinge, m_liftLimit);
    const float g = turn * turn, f = turn * (2 - turn);
    const SPoint2 r1 = Rest(1), r2 = Rest(2), r3 = Rest(3);
    // At turn 0 the points form a vertical line of height W at x = a; at turn 1 they are the rest
    // curve shifted by a. The curve starts upwards, so its normal there points to -x, and sampling
    // with thickness a puts the spine end back at x = 0.
    const ControlPoints p{{{a, 0},
                           {a, W * kThird - (W * kThird - r1.y) * turn},
                           {a + S(g) * r2.x, W * kTwoThirds + (r2.y - W * kTwoThirds) * (1 - C(g))},
                           {a + S(f) * r3.x, C(f) * W}}};
    const int32_t n = Sample(p, a);
    if (mirror) {
        for (int32_t i = 0; i < n; ++i) {
            m_positions[size_t(i)].x = -m_positions[size_t(i)].x;
            m_normals[size_t(i)].x = -m_normals[size_t(i)].x;
            // Mirroring also reverses u, so a mirrored sheet has 1 at the spine end.
            m_texcoords[size_t(i)].x = 1 - m_texcoords[size_t(i)].x;
        }
    }
    return n;
}

int32_t ZTBookViewerBookPageCurve::BuildHingedBack(float hinge, float turn, int32_t mirror) {
    const float a = std::min(hinge, m_liftLimit);
    // Built with hinge 0 and then moved away from x = 0 by the limited hinge, to either side. Both
    // normal components are negated so that the sheet faces the other way, and u is reversed once
    // more.
    const int32_t n = BuildHinged(0, turn, mirror);
    for (int32_t i = 0; i < n; ++i) {
        auto& p = m_positions[size_t(i)];
        p.x = mirror ? p.x - a : p.x + a;
        m_normals[size_t(i)].x = -m_normals[size_t(i)].x;
        m_normals[size_t(i)].y = -m_normals[size_t(i)].y;
        m_texcoords[size_t(i)].x = 1 - m_texcoords[size_t(i)].x;
    }
    return n;
}

int32_t ZTBookViewerBookPageCurve::BuildTurning(float total, float nearSide, float position, int32_t ease) {
    const float L = std::clamp(nearSide, 0.0f, m_liftLimit);
    const float R = std::clamp(total - nearSide, 0.0f, m_liftLimit);
    const float S2 = L + R;
    const float l = (position + 1) * 0.5f, m = 1 - l;
    // With ease 0 the same easing is run backwards from the other end of the turn.
    const float t = ease ? E1(l) : 1 - E1(m);
    const float u = ease ? E2(l) : 1 - E2(m);
    const float two = 0.6666667f * 3;
    const SPoint2 r1 = Rest(1), r2 = Rest(2), r3 = Rest(3);
    const float x0 = L - S2 * m;
    const float v2 = two * r2.x + S2, v3 = two * r3.x + S2;
    // At position -1 this is the rest curve mirrored to the negative side and shifted by R; at 1
    // it is the rest curve shifted by L. In between, the sheet rises over the spine. x0 equals the
    // thickness passed to Sample, so the spine end stays at x = 0 throughout.
    const ControlPoints p{{{x0, 0},
                           {x0, (1 - position * position) * S2 * 0.5f + r1.y},
                           {t * t * (3 - two * t) * v2 - r2.x - R, r2.y + two * v2 * t * (1 - t)},
                           {u * u * (3 - two * u) * v3 - r3.x - R, r3.y + two * v3 * u * (1 - u)}}};
    return Sample(p, l * L - m * R);
}

bool ZTBookViewerBookPageCurve::Build(int32_t kind, float width, float total, float hinge, float turn,
                                      const SBookViewerVector3& offset, int32_t mirror, int32_t ease) {
    // The comparison is exact and covers arguments that the kind does not use, so a changed total
    // rebuilds a hinged sheet too.
    if (kind == m_kind && width == m_width && total == m_total && hinge == m_hinge && turn == m_turn &&
        offset.x == m_offset.x && offset.y == m_offset.y && offset.z == m_offset.z && mirror == m_mirror &&
        ease == m_ease)
        return true;
    Reset();
    m_kind = kind, m_width = width, m_total = total, m_hinge = hinge, m_turn = turn, m_offset = offset;
    m_mirror = mirror, m_ease = ease;
    // A sheet of no width has no curve: the rest curve's scale would divide by its zero length.
    if (!(width > 0)) return true;
    m_positions.assign(size_t(kSamples), SBookViewerVector3{});
    m_normals.assign(size_t(kSamples), SBookViewerVector3{});
    m_texcoords.assign(size_t(kSamples), SBookViewerVector3{});
    SetRestCurve(width);
    int32_t n = 0;
    // A mirrored turning sheet is not flipped afterwards: the paper on the two sides is swapped
    // and the position negated instead.
    if (kind == kHinged) n = BuildHinged(hinge, turn, mirror);
    else if (kind == kHingedBack) n = BuildHingedBack(hinge, turn, mirror);
    else n = BuildTurning(total, mirror ? total - hinge : hinge, mirror ? -turn : turn, ease);
    m_positions.resize(size_t(n));
    m_normals.resize(size_t(n));
    m_texcoords.resize(size_t(n));
    for (auto& p : m_positions) p = p + offset;
    return true;
}

} // namespace Zantor
