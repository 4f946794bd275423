// Joint-limit settings of a node and the limit data derived from them.
#include <algorithm>
#include <cmath>
#include <utility>

#include "n3dcore/scene/N3DNode.h"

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
