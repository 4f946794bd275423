// Joint-limit settings of a node and the limit data derived from them.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DJointLimits.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNodeWalk.h"

namespace N3DCore {

namespace {

constexpr float kPi = 3.1415927410125732f;
constexpr float kHalfPi = 1.5707963705062866f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kSwingLimit = 3.1405928f;

// Sines, cosines and pseudo-angles of a limited range, and the middle of the arc it excludes.
void RangeData(float lo, float hi, float& sinLo, float& cosLo, float& sinHi, float& cosHi, float& angleLo,
               float& angleHi, float& middle) {
    sinLo = std::sin(lo);
    cosLo = std::cos(lo);
    sinHi = std::sin(hi);
    cosHi = std::cos(hi);
    angleLo = AngleFromDirection(sinLo, cosLo);
    angleHi = AngleFromDirection(sinHi, cosHi);
    float m = (lo + hi) / 2.0f;
    if (lo <= hi) {
        m += kPi;
        if (m >= kPi) m -= kTwoPi;
    }
    middle = AngleFromDirection(std::sin(m), std::cos(m));
}

int Classify(bool isFree, const N3DFloatPair& range) {
    if (isFree) return 0;
    return range.first == range.second ? 1 : 2;
}

N3DLimitPlane Plane(float a, float b, float c, float d) { return N3DLimitPlane{a, b, c, d}; }

} // namespace

float AngleFromDirection(float s, float c) {
    constexpr float k = 1.1107207536697388f;
    if (c <= s) {
        if (-c <= s) return kHalfPi - c * k;
        return s > 0.0f ? kPi - s * k : -s * k - kPi;
    }
    if (-c > s) return c * k - kHalfPi;
    return s * k;
}

void N3DNode::ResetJointLimits() {
    rotstiffness = 0.33f;
    decminratio = V3f(0.2f, 0.2f, 0.2f);
    decmaxratio = V3f(0.2f, 0.2f, 0.2f);
    angledecminx = angledecminy = angledecminz = N3DFloatPair{-6.4577184f, -6.632251f};
    angledecmaxx = angledecmaxy = angledecmaxz = N3DFloatPair{6.4577184f, 6.632251f};
    anglereferencetype = 0;
    anglelimitrottype = 0;
    isanglelimitfreex = isanglelimitfreey = isanglelimitfreez = true;
    anglelimitx = N3DFloatPair{-kPi, kPi};
    anglelimity = anglelimitz = N3DFloatPair{-kSwingLimit, kSwingLimit};
    isanglelimitarearect = true;
}

void N3DNode::UpdateJointLimitCache() {
    LimitCache& L = limits;
    if (!isanglelimitfreex) {
        for (float* v : {&anglelimitx.first, &anglelimitx.second}) {
            *v = std::fmod(*v, kTwoPi);
            if (*v < -kPi) *v += kTwoPi;
        }
        RangeData(anglelimitx.first, anglelimitx.second, L.sinXMin, L.cosXMin, L.sinXMax, L.cosXMax, L.xMin, L.xMax,
                  L.xMiddle);
    }
    for (auto [isFree, range] : {std::pair{isanglelimitfreey, &anglelimity}, std::pair{isanglelimitfreez, &anglelimitz}}) {
        if (isFree) continue;
        if (range->first > range->second) std::swap(range->first, range->second);
        range->first = std::clamp(range->first, -kSwingLimit, kSwingLimit);
        range->second = std::clamp(range->second, -kSwingLimit, kSwingLimit);
    }
    const int fy = Classify(isanglelimitfreey, anglelimity), fz = Classify(isanglelimitfreez, anglelimitz);
    if ((fy == 0 && fz == 0) || (fy == 1 && fz == 1)) return;
    if ((fy == 1 && fz == 2) || (fy == 2 && fz == 1)) {
        const N3DFloatPair& r = fy == 2 ? anglelimity : anglelimitz;
        RangeData(r.first, r.second, L.sinSwingMin, L.cosSwingMin, L.sinSwingMax, L.cosSwingMax, L.swingMin,
                  L.swingMax, L.swingMiddle);
    }
    float ty0 = 0.0f, ty1 = 0.0f, tz0 = 0.0f, tz1 = 0.0f;
    if (fy != 0) {
        const float sa = std::sin(anglelimity.first / 2.0f), sb = std::sin(anglelimity.second / 2.0f);
        const float ca = std::sqrt(1.0f - sa * sa), cb = std::sqrt(1.0f - sb * sb);
        L.yLower = Plane(-sa, 0.0f, -ca, sa);
        L.yUpper = Plane(sb, 0.0f, cb, -sb);
        ty0 = (-sa) / (-ca);
        ty1 = sb / cb;
    }
    if (fz != 0) {
        const float sa = std::sin(anglelimitz.first / 2.0f), sb = std::sin(anglelimitz.second / 2.0f);
        const float ca = std::sqrt(1.0f - sa * sa), cb = std::sqrt(1.0f - sb * sb);
        L.zLower = Plane(-sa, ca, 0.0f, sa);
        L.zUpper = Plane(sb, -cb, 0.0f, -sb);
        tz0 = -sa / ca;
        tz1 = sb / (-cb);
    }
    if (fy == 0 || fz == 0) return;
    if (!isanglelimitarearect) {
        const float u = (ty0 - ty1) + (tz0 - tz1);
        if (u <= 0.0f) {
            L.areaOrientation = 1;
            const float m = tz1 + tz0, d = tz0 - tz1, w = 1.0f + m * m / 4.0f;
            const float x = ty0 * (ty0 + d) + w, y = w + ty1 * (ty1 - d);
            const float o = 1.0f / std::sqrt(d * d + x * x), p = 1.0f / std::sqrt(y * y + d * d);
            L.boundary[0] = Plane(o * (2.0f - x), o * -m, o * -(d + 2.0f * ty0), o * x);
            L.boundary[1] = Plane(p * (2.0f - y), p * -m, p * (d - 2.0f * ty1), p * y);
            ty0 += d / 2.0f;
            ty1 -= d / 2.0f;
            const float l0 = -1.0f / std::sqrt(ty0 * ty0 + 1.0f), l1 = 1.0f / std::sqrt(ty1 * ty1 + 1.0f);
            L.yLower = Plane(ty0 * l0, 0.0f, l0, -ty0 * l0);
            L.yUpper = Plane(ty1 * l1, 0.0f, l1, -ty1 * l1);
        } else {
            L.areaOrientation = 0;
            const float m = ty0 - ty1, s = ty1 + ty0, x = 1.0f + s * s / 4.0f;
            const float y = tz0 * (tz0 + m) + x, z = x + tz1 * (tz1 - m);
            const float p = 1.0f / std::sqrt(m * m + y * y), q = 1.0f / std::sqrt(z * z + m * m);
            L.boundary[0] = Plane(p * (2.0f - y), p * -(m + 2.0f * tz0), p * -s, p * y);
            L.boundary[1] = Plane(q * (2.0f - z), q * (m - 2.0f * tz1), q * -s, q * z);
            tz0 += m / 2.0f;
            tz1 -= m / 2.0f;
            const float l0 = 1.0f / std::sqrt(tz0 * tz0 + 1.0f), l1 = -1.0f / std::sqrt(tz1 * tz1 + 1.0f);
            L.zLower = Plane(tz0 * l0, l0, 0.0f, -tz0 * l0);
            L.zUpper = Plane(tz1 * l1, l1, 0.0f, -tz1 * l1);
        }
    }
    const float corners[4][2] = {{tz0, ty0}, {tz1, ty0}, {tz1, ty1}, {tz0, ty1}};
    for (int i = 0; i < 4; ++i) {
        const float p = corners[i][0], q = corners[i][1];
        const float s = 2.0f / (1.0f + p * p + q * q);
        L.corners[i] = V3f(s - 1.0f, -p * s, -q * s);
    }
}

void N3DNode::SetLimitAreaAngles(const N3DFloatPair* x, const N3DFloatPair* y, const N3DFloatPair* z, bool rectangle) {
    if (x) anglelimitx = *x;
    if (y) anglelimity = *y;
    if (z) anglelimitz = *z;
    isanglelimitarearect = rectangle;
    UpdateJointLimitCache();
}

void N3DNode::CopyJointLimits(const N3DNode* other) {
    if (!other) return;
    rotstiffness = other->rotstiffness;
    decminratio = other->decminratio;
    decmaxratio = other->decmaxratio;
    angledecminx = other->angledecminx;
    angledecminy = other->angledecminy;
    angledecminz = other->angledecminz;
    angledecmaxx = other->angledecmaxx;
    angledecmaxy = other->angledecmaxy;
    angledecmaxz = other->angledecmaxz;
    anglereferencetype = other->anglereferencetype;
    anglelimitrottype = other->anglelimitrottype;
    isanglelimitfreex = other->isanglelimitfreex;
    isanglelimitfreey = other->isanglelimitfreey;
    isanglelimitfreez = other->isanglelimitfreez;
    anglelimitx = other->anglelimitx;
    anglelimity = other->anglelimity;
    anglelimitz = other->anglelimitz;
    isanglelimitarearect = other->isanglelimitarearect;
    UpdateJointLimitCache();
}

bool N3DNode::IsJointFixed() const {
    return !isanglelimitfreex && !isanglelimitfreey && !isanglelimitfreez && anglelimitx.first == anglelimitx.second &&
           anglelimity.first == anglelimity.second && anglelimitz.first == anglelimitz.second;
}

} // namespace N3DCore

// ---- Limiters ----

namespace N3DCore {

namespace {

constexpr double kConeCos = 0.9999994999999525;

float Side(const N3DLimitPlane& p, const V3f& v) { return p.a * v.x + p.b * v.y + p.c * v.z - p.d; }

bool IsFixed(bool isFree, const N3DFloatPair& range) { return !isFree && range.first == range.second; }

// The twist pair replaced by the nearer end of the range when it lies outside.
void ClampTwist(const N3DNode& node, float& ts, float& tc) {
    if (node.isanglelimitfreex) return;
    const N3DAngleRange range = TwistRangeOf(node.limits);
    const int side = ClassifyRange(range, AngleFromDirection(ts, tc), nullptr);
    if (side == 1) {
        ts = range.sinMax;
        tc = range.cosMax;
    } else if (side == -1) {
        ts = range.sinMin;
        tc = range.cosMin;
    }
}

void ClampHinge(const N3DNode::LimitCache& limits, float& hs, float& hc) {
    const N3DAngleRange hinge = HingeRangeOf(limits);
    const int side = ClassifyRange(hinge, AngleFromDirection(hs, hc), nullptr);
    if (side == 1) {
        hs = hinge.sinMax;
        hc = hinge.cosMax;
    } else if (side == -1) {
        hs = hinge.sinMin;
        hc = hinge.cosMin;
    }
}

// Below this squared length across x a direction is taken as -x, the twist axis turned around (within
// 1e-4 rad): every edge plane of the half-angle form passes through -x, so it lies on each of them, and
// neither a swing axis nor a twist can be read there.
constexpr float kHalfTurnAcross = 1e-8f;

bool IsHalfTurn(const V3f& d) { return d.x < 0.0f && d.y * d.y + d.z * d.z < kHalfTurnAcross; }

// A (sine, cosine) pair divided by its length; a pair of no length or not finite is no turn.
void Normalize(float& s, float& c) {
    const float length = std::sqrt(s * s + c * c);
    if (length > 0.0f && std::isfinite(length)) {
        s /= length;
        c /= length;
    } else {
        s = 0.0f;
        c = 1.0f;
    }
}

// The twist-axis direction and the twist pair of a re-oriented rotation. Past nearly a half turn the pair
// comes from small parts across x and is divided by its length; at a half turn it is no twist.
void ReadTwist(const M33f& m, int32_t rotationType, V3f& axis, float& ts, float& tc) {
    const float u = m[0][0];
    const float vy = rotationType == 3 ? -m[1][0] : m[0][1];
    const float vz = rotationType == 3 ? -m[2][0] : m[0][2];
    axis = V3f(u, vy, vz);
    if (u >= -0.9f) {
        const float g = 1.0f / (u + 1.0f);
        ts = (m[1][2] - m[2][1]) * g;
        tc = (m[2][2] + m[1][1]) * g;
        return;
    }
    ts = 0.0f;
    tc = 1.0f;
    if (IsHalfTurn(axis)) return;
    const float g = (1.0f - u) / (vy * vy + vz * vz);
    ts = (m[1][2] - m[2][1]) * g;
    tc = (m[2][2] + m[1][1]) * g;
    Normalize(ts, tc);
}

M33f TwistMatrix(float ts, float tc) { return M33f(1.0f, 0.0f, 0.0f, 0.0f, tc, ts, 0.0f, -ts, tc); }

// The swing that carries x onto the unit direction (w, h, o).
M33f SwingTo(const V3f& d) {
    const float w = d.x, h = d.y, o = d.z;
    const float g = w < -0.9f ? (1.0f - w) / (h * h + o * o) : 1.0f / (w + 1.0f);
    return M33f(w, h, o, -h, w + o * o * g, -h * o * g, -o, -h * o * g, w + h * h * g);
}

M33f Compose(const M33f& swing, const M33f& twist, int32_t rotationType) {
    return rotationType == 3 ? swing * twist : twist * swing;
}

// How far past its limits (in half angles) a direction the limiter makes may read back: float rounding of
// the projection, well within the 1e-4 rad a limited rotation is held to.
constexpr float kHalfAngleSlack = 2e-5f;

// Each edge plane of the half-angle form holds the directions of one half angle h about its axis: it is
// (-sin h, 0, -cos h, sin h) for the lower y edge, (sin h, 0, cos h, -sin h) for the upper, and the same
// with the y part for z.
float LowerHalfAngleY(const N3DLimitPlane& p) { return std::atan2(-p.a, -p.c); }
float UpperHalfAngleY(const N3DLimitPlane& p) { return std::atan2(p.a, p.c); }
float LowerHalfAngleZ(const N3DLimitPlane& p) { return std::atan2(-p.a, p.b); }
float UpperHalfAngleZ(const N3DLimitPlane& p) { return std::atan2(p.a, -p.b); }

// Whether the rectangle holds the unit direction d, read back as the swing that carries x onto it: its
// half angles about y and z lie within the edges'. Near the half turn 1 + x is taken from the parts across
// x, where the sum would cancel; there the half angles tend to a quarter turn, outside every rectangle, where
// the planes' sides (all through -x) cannot tell. The half turn itself has no swing axis.
bool RectHolds(const V3f& d, const N3DNode::LimitCache& c) {
    if (IsHalfTurn(d)) return false;
    const float across = d.y * d.y + d.z * d.z;
    const float w = d.x < 0.0f ? across / (1.0f - d.x) : 1.0f + d.x;
    const float hy = std::atan2(-d.z, w), hz = std::atan2(d.y, w);
    return hy >= LowerHalfAngleY(c.yLower) - kHalfAngleSlack && hy <= UpperHalfAngleY(c.yUpper) + kHalfAngleSlack &&
           hz >= LowerHalfAngleZ(c.zLower) - kHalfAngleSlack && hz <= UpperHalfAngleZ(c.zUpper) + kHalfAngleSlack;
}

// The half angles of the swing that carries x onto d as the rotation made of d reads them, by 1 + x.
// Near the half turn w = 1 + x is tiny, and a float's rounding of the rotation's entries (some 2e-7 once
// it has been a quaternion) moves them by (|w| + |n|) 2e-7 / (w² + n²): 0.03 rad beside a range to the
// widest swing. A direction there is held inside its edges by that much, so that any path reads it back
// inside; elsewhere the margin is far below the slack.
constexpr double kEntryRounding = 2.5e-7;

bool HeldInRect(const V3f& d, const N3DNode::LimitCache& c) {
    if (IsHalfTurn(d)) return false;
    const double w = 1.0 + double(d.x), ny = -double(d.z), nz = double(d.y);
    if (!(w > 0.0)) return false;
    const double hy = std::atan2(ny, w), hz = std::atan2(nz, w);
    const double my = (w + std::fabs(ny)) * kEntryRounding / (w * w + ny * ny);
    const double mz = (w + std::fabs(nz)) * kEntryRounding / (w * w + nz * nz);
    return hy - my >= LowerHalfAngleY(c.yLower) - kHalfAngleSlack && hy + my <= UpperHalfAngleY(c.yUpper) + kHalfAngleSlack &&
           hz - mz >= LowerHalfAngleZ(c.zLower) - kHalfAngleSlack && hz + mz <= UpperHalfAngleZ(c.zUpper) + kHalfAngleSlack;
}

// The direction of half angles (hy, hz), built so that its 1 + x is what the float holds: x, y and z then
// read the same half angles back.
V3f FromHalfAngles(double hy, double hz) {
    const double t1 = std::tan(hy), t2 = std::tan(hz);
    const float x = float(2.0 / (1.0 + t1 * t1 + t2 * t2) - 1.0);
    const double k = 1.0 + double(x);  // exact: x lies in [-1, 1]
    return V3f(x, float(t2 * k), float(-t1 * k));
}

// The direction nearest d's half angles (taken in doubles, each held within its edges) that the rectangle
// holds by its margin: moved toward the rectangle's middle by as little as will do.
V3f HoldInRect(const V3f& d, const N3DNode::LimitCache& c) {
    const double x = d.x, y = d.y, z = d.z;
    const double across = y * y + z * z, length = std::sqrt(x * x + across);
    const double ux = x / length;
    const double w = ux < 0.0 ? across / (length * length) / (1.0 - ux) : 1.0 + ux;
    const double ly = LowerHalfAngleY(c.yLower), uy = UpperHalfAngleY(c.yUpper);
    const double lz = LowerHalfAngleZ(c.zLower), uz = UpperHalfAngleZ(c.zUpper);
    const double hy = std::clamp(std::atan2(-z / length, w), ly, uy), hz = std::clamp(std::atan2(y / length, w), lz, uz);
    const double my = (ly + uy) / 2, mz = (lz + uz) / 2;
    V3f out = FromHalfAngles(hy, hz);
    for (double s = 1.0 / 1024; !HeldInRect(out, c) && s <= 1.0; s *= 2)
        out = FromHalfAngles(hy + (my - hy) * s, hz + (mz - hz) * s);
    return out;
}

// The point of the rectangle's edge plane p nearest v, when the rectangle holds it (read back, not by the
// planes' sides, which every point near the half turn passes); for an edge plane of zero width, or a
// direction nearly on its normal, the corner.
bool ProjectOntoEdge(const V3f& v, V3f& out, const N3DLimitPlane& p, bool planeOfY, const N3DNode::LimitCache& c,
                     const V3f& corner) {
    const float f = planeOfY ? v.x * p.a + v.z * p.c : v.x * p.a + v.y * p.b;
    const float dd = 1.0f - p.d * p.d;
    if (std::fabs(f) > kConeCos || !(dd > 0.0f)) {
        out = corner;
        return true;
    }
    const float g = f - std::sqrt((1.0f - f * f) / dd) * p.d;
    V3f q = planeOfY ? V3f(v.x - p.a * g, v.y, v.z - p.c * g) : V3f(v.x - p.a * g, v.y - p.b * g, v.z);
    q.normalize();
    // Near -x, which lies on every plane but in no region, a bend past the edge takes a corner.
    if (!RectHolds(q, c)) return false;
    out = q;
    return true;
}

void RectSides(const V3f& v, const N3DNode::LimitCache& c, int& a, int& b) {
    a = Side(c.yLower, v) < 0.0f ? -1 : Side(c.yUpper, v) < 0.0f ? 1 : 0;
    b = Side(c.zLower, v) < 0.0f ? -1 : Side(c.zUpper, v) < 0.0f ? 1 : 0;
}

bool TryYEdge(const V3f& v, V3f& out, const N3DNode::LimitCache& c, int a) {
    if (a == 0) return false;
    return ProjectOntoEdge(v, out, a < 0 ? c.yLower : c.yUpper, true, c, a < 0 ? c.corners[0] : c.corners[2]);
}

bool TryZEdge(const V3f& v, V3f& out, const N3DNode::LimitCache& c, int b) {
    if (b == 0) return false;
    return ProjectOntoEdge(v, out, b < 0 ? c.zLower : c.zUpper, false, c, b < 0 ? c.corners[3] : c.corners[1]);
}

int LimitInJointFrame(N3DNode& node, M33f& m) {
    const bool freeY = node.isanglelimitfreey, freeZ = node.isanglelimitfreez;
    if (freeY) return 0;
    const bool fixedY = IsFixed(freeY, node.anglelimity), fixedZ = IsFixed(freeZ, node.anglelimitz);
    const N3DNode::LimitCache& L = node.limits;
    const int32_t rt = node.anglelimitrottype;
    if (fixedY) {
        if (freeZ) return 0;
        if (fixedZ) {
            M33f swing;
            SwingTwistToMatrix33(V3f(0.0f, node.anglelimity.first, node.anglelimitz.first), swing, 0, 3);
            float ts, tc;
            if (!node.isanglelimitfreex && node.anglelimitx.first == node.anglelimitx.second) {
                ts = L.sinXMin;
                tc = L.cosXMin;
            } else {
                V3f axis;
                ReadTwist(m, rt, axis, ts, tc);
                ClampTwist(node, ts, tc);
            }
            m = Compose(swing, TwistMatrix(ts, tc), rt);
            return 0;
        }
        if (node.anglelimity.first != 0.0f) return 0;
        // Hinge about z. Each pair is divided by its own length, which 1 - m02² rounds away near the hinge
        // axis; on it, where neither angle can be read, both are taken as no turn.
        float hs = m[0][1], hc = m[0][0], ts = m[1][2], tc = m[2][2];
        Normalize(hs, hc);
        Normalize(ts, tc);
        ClampTwist(node, ts, tc);
        ClampHinge(L, hs, hc);
        m = M33f(hc, hs, 0.0f, -hs * tc, hc * tc, ts, hs * ts, -hc * ts, tc);
        return 0;
    }
    if (freeZ) return 0;
    if (fixedZ) {
        if (node.anglelimitz.first != 0.0f) return 0;
        // Hinge about y, the same way.
        float hs = -m[0][2], hc = m[0][0], ts = -m[2][1], tc = m[1][1];
        Normalize(hs, hc);
        Normalize(ts, tc);
        ClampTwist(node, ts, tc);
        ClampHinge(L, hs, hc);
        m = M33f(hc, 0.0f, -hs, hs * ts, tc, hc * ts, hs * tc, -ts, hc * tc);
        return 0;
    }
    // Cone.
    V3f axis, clamped;
    float ts, tc;
    ReadTwist(m, rt, axis, ts, tc);
    if (node.isanglelimitarearect) {
        ClampToRectCone(axis, clamped, L);
    } else {
        ClampToEllipticCone(axis, clamped, L, L.areaOrientation != 0);
    }
    ClampTwist(node, ts, tc);
    m = Compose(SwingTo(clamped), TwistMatrix(ts, tc), rt);
    return 0;
}

} // namespace

N3DAngleRange TwistRangeOf(const N3DNode::LimitCache& L) {
    return N3DAngleRange{L.xMin, L.xMax, L.xMiddle, L.sinXMin, L.cosXMin, L.sinXMax, L.cosXMax};
}

N3DAngleRange HingeRangeOf(const N3DNode::LimitCache& L) {
    return N3DAngleRange{L.swingMin,    L.swingMax,    L.swingMiddle, L.sinSwingMin,
                         L.cosSwingMin, L.sinSwingMax, L.cosSwingMax};
}

int ClassifyRange(const N3DAngleRange& r, float d, float* clamped) {
    const float lo = r.min, hi = r.max, mid = r.middle;
    int side;
    if (hi == lo) {
        side = -1;
    } else if (hi > lo && hi <= mid) {
        side = d < hi ? (d < lo ? -1 : 0) : (d < mid ? 1 : -1);
    } else if (hi > lo) {
        side = d < lo ? (d < mid ? 1 : -1) : (d < hi ? 0 : 1);
    } else {
        side = d < mid ? (d < hi ? 0 : 1) : (d < lo ? -1 : 0);
    }
    if (clamped) *clamped = side < 0 ? lo : side > 0 ? hi : d;
    return side;
}

int ClampToRectCone(const V3f& v, V3f& out, const N3DNode::LimitCache& c) {
    int a, b;
    RectSides(v, c, a, b);
    if (a == 0 && b == 0 && RectHolds(v, c)) {
        out = v;
        if (HeldInRect(v, c)) return 0;
        out = HoldInRect(v, c);
        return 1;
    }
    if (!TryYEdge(v, out, c, a) && !TryZEdge(v, out, c, b)) {
        int best = 0;
        float bestDot = c.corners[0].dot(v);
        for (int i = 1; i < 4; ++i) {
            const float d = c.corners[i].dot(v);
            if (d > bestDot) {
                bestDot = d;
                best = i;
            }
        }
        out = c.corners[best];
    }
    if (!HeldInRect(out, c)) out = HoldInRect(out, c);
    return 1;
}

int ClampToEllipticCone(const V3f& v, V3f& out, const N3DNode::LimitCache& c, bool selector) {
    int a, b;
    RectSides(v, c, a, b);
    if (!IsHalfTurn(v) && ((a == 0 && b == 0) || Side(c.boundary[0], v) >= 0.0f || Side(c.boundary[1], v) >= 0.0f)) {
        out = v;
        return 0;
    }
    if (selector ? TryZEdge(v, out, c, b) : TryYEdge(v, out, c, a)) return 1;
    int chosen = 0;
    float best = -2.0f, bestM = 0.0f;
    for (int i = 0; i < 2; ++i) {
        const N3DLimitPlane& p = c.boundary[i];
        const float m = p.a * v.x + p.b * v.y + p.c * v.z;
        const float value = std::sqrt(std::max(0.0f, (1.0f - m * m) * (1.0f - p.d * p.d))) + m * p.d;
        if (value > best) {
            best = value;
            chosen = i;
            bestM = m;
        }
    }
    const N3DLimitPlane& p = c.boundary[chosen];
    const float dd = 1.0f - p.d * p.d;
    if (std::fabs(bestM) > kConeCos || !(dd > 0.0f)) {
        out = selector ? c.corners[chosen == 0 ? 0 : 2] : c.corners[chosen == 0 ? 3 : 1];
        return 1;
    }
    const float g = bestM - std::sqrt((1.0f - bestM * bestM) / dd) * p.d;
    out = V3f(v.x - p.a * g, v.y - p.b * g, v.z - p.c * g);
    out.normalize();
    return 1;
}

int LimitJointRotation33(N3DNode* node, M33f& rotation) {
    if (!node) return 0;
    const int32_t code = node->anglereferencetype;
    M33f m = rotation;
    if (code != 0) ReorientMatrix33(m, code);
    const M33f before = m;
    LimitInJointFrame(*node, m);
    if (m == before) return 0;
    if (code != 0) ReorientMatrix33(m, -code);
    rotation = m;
    return 0;
}

int LimitJointRotation44(N3DNode* node, M44f& rotation) {
    M33f block(rotation[0][0], rotation[0][1], rotation[0][2], rotation[1][0], rotation[1][1], rotation[1][2],
               rotation[2][0], rotation[2][1], rotation[2][2]);
    const int result = LimitJointRotation33(node, block);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rotation[r][c] = block[r][c];
    return result;
}

int ApplyNodeJointLimits(N3DNode* node) {
    if (!node) return 0;
    node->SetRotation(LimitedJointRotation(node, node->rotquat));
    return 0;
}

Quatf LimitedJointRotation(N3DNode* node, const Quatf& rotation) {
    M33f m = rotation.toMatrix33();
    LimitJointRotation33(node, m);
    return RotationQuat(m);
}

int ApplyJointAngleLimits(N3DNode* node) {
    // Parents before children, siblings in order, on a stack of our own: a deep chain never exhausts the
    // thread's.
    int result = 0;
    std::vector<N3DNode*> pending;
    if (node) pending.push_back(node);
    while (!pending.empty()) {
        N3DNode* n = pending.back();
        pending.pop_back();
        result |= ApplyNodeJointLimits(n);
        const std::vector<N3DNode*>& children = n->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) pending.push_back(*it);
    }
    return result;
}

int LimitWorldMatrixInParent(N3DNode* node, M44f& rotation) {
    if (!node || !node->GetParent()) return 0;
    const M44f n = node->GetWorldMatrix();
    const M44f w = node->GetParent()->GetWorldMatrix();
    M44f local = n * rotation * w.inverse(false);
    const int result = LimitJointRotation44(node, local);
    rotation = n.inverse(false) * local * w;
    return result;
}

bool HasSkeletonNode(N3DNode* node) {
    if (!node) return false;
    return !VisitSubtree(node, [](N3DNode& n) { return !n.isskeleton; });
}

bool SegmentPlaneIntersect(const N3DLimitPlane& p, const V3f& a, const V3f& b, V3f& out) {
    const float m = p.a * b.x + p.b * b.y + p.c * b.z - p.d;
    const float f = p.a * a.x + p.b * a.y + p.c * a.z - p.d;
    if (m * f >= 0.0f) return false;
    out = (a * m - b * f) / (m - f);
    return true;
}

} // namespace N3DCore
