#pragma once
// Curve routines shared by the envelope evaluations of objects and scenes, over float or double: every
// intermediate is held in T, so the float form stays single precision throughout.
#include <cmath>
#include <cstdint>

// The four Hermite weights of t: key values h[0], h[1], outgoing and incoming tangents h[2], h[3].
template <typename T>
void LWHermiteBasis(T t, T h[4]) {
    const T t2 = t * t;
    const T t3 = t * t2;
    h[0] = T(2) * t3 - T(3) * t2 + T(1);
    h[1] = T(3) * t2 - T(2) * t3;
    h[2] = t3 - T(2) * t2 + t;
    h[3] = t3 - t2;
}

// The one-dimensional cubic Bezier through a0..a3 at s.
template <typename T>
T LWBezierValue(T a0, T a1, T a2, T a3, T s) {
    const T c = T(3) * (a1 - a0);
    const T b = T(3) * (a2 - a1) - c;
    const T a = a3 - a0 - c - b;
    const T s2 = s * s;
    const T s3 = s2 * s;
    return a * s3 + b * s2 + c * s + a0;
}

// The parameter at which the Bezier x0..x3 reaches time, by halving [low, high]; it stops within the
// tolerance or after a bounded number of halvings.
template <typename T>
T LWBez2Parameter(T x0, T x1, T x2, T x3, T time, T low, T high) {
    T s = low;
    for (int step = 0; step < 200; ++step) {
        s = low + (high - low) * T(0.5);
        const T v = LWBezierValue(x0, x1, x2, x3, s);
        const T gap = time - v;
        // The single-precision tolerance, also when T is double.
        if (!(std::fabs(gap) > T(0.0001f))) break;
        if (time < v)
            high = s;
        else
            low = s;
    }
    return s;
}

// A time outside [first, last] brought into the keys by whole periods, as a repeating behaviour takes
// it: before the first key into [first, last), after the last into (first, last]. periods is the number
// of periods added (negative: taken off), counted by division so that any time ends at once. The period
// must be above 0.
template <typename T>
T LWCurveWrap(T time, T first, T last, T& periods) {
    const T period = last - first;
    T k;
    if (time < first)
        k = std::ceil((first - time) / period);
    else
        k = -std::ceil((time - last) / period);
    T mapped = time + k * period;
    if (!(mapped >= first)) mapped = first;
    if (!(mapped <= last)) mapped = last;
    periods = k;
    return mapped;
}

// Whether a count of periods is odd (an oscillation then runs backwards).
template <typename T>
bool LWCurveOddPeriods(T periods) {
    return std::fmod(std::fabs(periods), T(2)) == T(1);
}
