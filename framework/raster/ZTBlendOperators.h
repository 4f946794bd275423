/*
 * Gives the arithmetic of the blend modes in rounded integers. The per-channel functions test
 * their end values before dividing, which keeps the divisors from being 0. The whole-colour
 * functions rest on BlendLum, BlendSat and FitToLum: they take a colour, give it the luminance
 * and, where needed, the saturation of the other one, and pull the result back into range.
 */
#pragma once
// The blend operators the compositing kernels share: per-channel functions of (backdrop, source) on
// values 0..255, and whole-colour functions on triples (red, green, blue). Pure and thread-safe; inline
// so that kernels instantiated on them keep their inner loops free of calls.
#include <algorithm>
#include <cstdint>

namespace Zantor {

inline int32_t BlendSource(int32_t, int32_t s) { return s; }
inline int32_t BlendBackdrop(int32_t b, int32_t) { return b; }
inline int32_t BlendDarken(int32_t b, int32_t s) { return std::min(b, s); }
inline int32_t BlendLighten(int32_t b, int32_t s) { return std::max(b, s); }

// The backdrop is tested first, so black stays black even under a source of 255. Half the divisor
// rounds the quotient: b = 50, s = 155 gives (12750 + 50) / 100 = 128.
inline int32_t BlendColorDodge(int32_t b, int32_t s) {
    if (b == 0) return 0;
    if (s == 255) return 255;
    return std::min(255, (255 * b + (255 - s) / 2) / (255 - s));
}

// A white backdrop wins over a black source. For b = 200, s = 100 the result is (45 * 255 + 50) /
// 100 = 115; a sum below 255 goes negative and is limited to 0.
inline int32_t BlendColorBurn(int32_t b, int32_t s) {
    if (b == 255) return 255;
    if (s == 0) return 0;
    return std::max(0, ((b + s - 255) * 255 + s / 2) / s);
}

inline int32_t BlendVividLight(int32_t b, int32_t s) {
    // The ends are settled here because the burn branch would give 255 for a white backdrop under
    // a source of 0.
    if (s == 0 || s == 255) return s;
    return 2 * s >= 255 ? BlendColorDodge(b, 2 * s - 255) : BlendColorBurn(b, 2 * s);
}

inline int32_t BlendLinearLight(int32_t b, int32_t s) { return std::clamp(b + 2 * s - 255, 0, 255); }

inline int32_t BlendPinLight(int32_t b, int32_t s) { return 2 * s < 255 ? std::min(b, 2 * s) : std::max(b, 2 * s - 255); }

inline int32_t BlendHardMix(int32_t b, int32_t s) {
    // Breaks the tie at a sum of 255 by the backdrop: b = 128, s = 127 gives 255, while b = 127, s
    // = 128 gives 0.
    const int32_t t = 2 * b < 255 ? 1 : 0;
    return b + s - t >= 255 ? 255 : 0;
}

inline int32_t BlendExclusion(int32_t b, int32_t s) { return std::clamp(((255 - 2 * s) * b + 255 * s + 127) / 255, 0, 255); }

inline int32_t BlendDivide(int32_t b, int32_t s) {
    if (b == 0) return 0;
    if (s == 0) return 255;
    return std::min(255, (255 * b + s / 2) / s);
}

// Luminance in 16.16 fixed point (weights 0.30, 0.59, 0.11) of a triple (red, green, blue).
inline int32_t BlendLum(const int32_t c[3]) { return (19661 * c[0] + 38666 * c[1] + 7209 * c[2] + 32768) / 65536; }
inline int32_t BlendSat(const int32_t c[3]) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// Brings the ordered components to the target luminance and back into 0..255; both luminances 0..255.
inline void FitToLum(int32_t& min, int32_t& mid, int32_t& max, int32_t current, int32_t target) {
    const int32_t d = target - current;
    min += d, mid += d, max += d;
    if (min < 0) {
        // Scales the distances from the target so that the lowest component lands on 0: 10, 50,
        // 200 moved from luminance 100 to 40 become -50, -10, 140 and then 0, 18, 84. Here n is
        // above 0 because the target is not negative.
        const int32_t n = target - min;
        mid = (n / 2 + target * (mid - min)) / n;
        max = (n / 2 + target * (max - min)) / n;
        min = 0;
    }
    if (max >= 256) {
        const int32_t e = max - target, f = 255 - target;
        min = target + (e / 2 + (min - target) * f) / e;
        mid = target + (e / 2 + (mid - target) * f) / e;
        max = 255;
    }
}

namespace BlendDetail {
// Indexes of the components ascending by value; ties keep red, green, blue order.
inline void Order(const int32_t c[3], int32_t& lo, int32_t& mi, int32_t& hi) {
    // Ties are broken by index, so the order is strict and three compare-and-swap steps sort the
    // components.
    const auto less = [c](int32_t i, int32_t j) { return c[i] < c[j] || (c[i] == c[j] && i < j); };
    lo = 0, mi = 1, hi = 2;
    if (less(mi, lo)) std::swap(lo, mi);
    if (less(hi, mi)) std::swap(mi, hi);
    if (less(mi, lo)) std::swap(lo, mi);
}
} // namespace BlendDetail

inline void SetLum(int32_t c[3], int32_t l) {
    int32_t lo, mi, hi;
    BlendDetail::Order(c, lo, mi, hi);
    FitToLum(c[lo], c[mi], c[hi], BlendLum(c), l);
}

inline void SetSatLum(int32_t c[3], int32_t l, int32_t s) {
    int32_t lo, mi, hi;
    BlendDetail::Order(c, lo, mi, hi);
    // Stretches the spread to s and keeps the middle component's relative place: 50, 100, 250 with
    // s = 80 become 0, 20, 80. A gray has no spread to divide by and goes to black before FitToLum
    // lifts it to the luminance.
    if (c[hi] > c[lo]) {
        c[mi] = ((c[mi] - c[lo]) * s + (c[hi] - c[lo]) / 2) / (c[hi] - c[lo]);
        c[hi] = s;
    } else {
        c[mi] = 0;
        c[hi] = 0;
    }
    c[lo] = 0;
    FitToLum(c[lo], c[mi], c[hi], BlendLum(c), l);
}

inline int32_t* BlendDarkerColor(int32_t out[3], const int32_t b[3], const int32_t s[3]) {
    // Equal luminance takes the source, as it does in BlendLighterColor.
    const int32_t* p = BlendLum(b) < BlendLum(s) ? b : s;
    out[0] = p[0], out[1] = p[1], out[2] = p[2];
    return out;
}

inline int32_t* BlendLighterColor(int32_t out[3], const int32_t b[3], const int32_t s[3]) {
    const int32_t* p = BlendLum(s) < BlendLum(b) ? b : s;
    out[0] = p[0], out[1] = p[1], out[2] = p[2];
    return out;
}

inline int32_t* BlendHue(int32_t out[3], const int32_t b[3], const int32_t s[3]) {
    // The source is copied before b is measured, so out must not be the backdrop's array;
    // BlendSaturation and BlendLuminosity measure first.
    out[0] = s[0], out[1] = s[1], out[2] = s[2];
    SetSatLum(out, BlendLum(b), BlendSat(b));
    return out;
}

inline int32_t* BlendSaturation(int32_t out[3], const int32_t b[3], const int32_t s[3]) {
    const int32_t l = BlendLum(b), sat = BlendSat(s);
    out[0] = b[0], out[1] = b[1], out[2] = b[2];
    SetSatLum(out, l, sat);
    return out;
}

inline int32_t* BlendColor(int32_t out[3], const int32_t b[3], const int32_t s[3]) {
    out[0] = s[0], out[1] = s[1], out[2] = s[2];
    SetLum(out, BlendLum(b));
    return out;
}

inline int32_t* BlendLuminosity(int32_t out[3], const int32_t b[3], const int32_t s[3]) {
    const int32_t l = BlendLum(s);
    out[0] = b[0], out[1] = b[1], out[2] = b[2];
    SetLum(out, l);
    return out;
}

} // namespace Zantor
