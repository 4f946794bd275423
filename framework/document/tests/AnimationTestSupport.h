/*
 * Header-only builders that turn plain values into filled time ranges and curve keys, so a test
 * can state its input inside one expression; a key given no interpolation is automatic.
 */
#pragma once
// Small builders the motion model's tests share.
#include "framework/document/animation/ZTFCurve.h"
#include "framework/document/animation/ZTMotionData.h"

namespace animation_test {

inline Zantor::STimeRange Range(double start, double end) {
    Zantor::STimeRange r;
    r.Set(start, end);
    return r;
}

inline Zantor::ZTFCurveKey Key(double time, double value,
                               int32_t interpolation = Zantor::ZTFCurveKey::kAutomatic, const char* tag = "") {
    Zantor::ZTFCurveKey k;
    k.time = time;
    k.value = value;
    k.interpolation = interpolation;
    k.tag = tag;
    return k;
}

} // namespace animation_test
