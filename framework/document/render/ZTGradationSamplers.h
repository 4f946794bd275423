#pragma once
// The samplers' per-pixel bodies, inline so that the fill loops run them without a call per pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/document/render/ZTGradation.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor::GradationSampling {

inline constexpr SGradationTable kEmpty{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};

inline bool Fold(double& position, int32_t mode, bool& reversed) {
    switch (mode) {
    case 0:
        if (position < 0) position = 0;
        else if (position >= 1) position = 1;
        break;
    case 1: position -= std::floor(position); break;
    case 2: {
        const double h = position / 2;
        const double b = (h - std::floor(h)) * 2;
        if (b > 1) {
            position = 2 - b;
            reversed = true;
        } else {
            position = b;
        }
        break;
    }
    default: return position >= 0 && position <= 1;
    }
    // NaN, or an infinity that repeating made NaN, must never become an index.
    return position == position;
}

inline int32_t IndexAt(double scaled, int32_t count) {
    return std::clamp(FloorWithTolerance(scaled), 0, count - 1);
}

inline void Mix(const SGradationTable& e0, const SGradationTable& e1, int32_t weight, SGradationTable& out) {
    const uint64_t w = uint64_t(std::clamp(weight, 0, 32768)), v = 32768 - w;
    if (e0.alpha && e1.alpha) {
        out.red = uint32_t((e0.red * v + e1.red * w + 16384) >> 15);
        out.green = uint32_t((e0.green * v + e1.green * w + 16384) >> 15);
        out.blue = uint32_t((e0.blue * v + e1.blue * w + 16384) >> 15);
        out.alpha = uint32_t((e0.alpha * v + e1.alpha * w + 16384) >> 15);
    } else if (e0.alpha) {
        out = e0;
        out.alpha = uint32_t((e0.alpha * v + 16384) >> 15);
    } else if (e1.alpha) {
        out = e1;
        out.alpha = uint32_t((e1.alpha * w + 16384) >> 15);
    } else {
        out = kEmpty;
    }
}

inline void Nearest(double position, const SGradationTable* table, int32_t count, int32_t mode, SGradationTable& out) {
    bool reversed = false;
    if (count < 1 || !Fold(position, mode, reversed)) {
        out = kEmpty;
        return;
    }
    out = table[IndexAt((count - 1) * position, count)];
}

inline void Smooth(double position, const SGradationTable* table, int32_t count, int32_t mode, SGradationTable& out) {
    if (count < 1) {
        out = kEmpty;
        return;
    }
    const double half = 0.5 / count;
    bool reversed = false, ignored = false;
    double p1 = position - half, p2 = position + half;
    const bool usable1 = Fold(p1, mode, reversed);
    const bool usable2 = Fold(p2, mode, ignored);
    const double l = (count - 1) * p1;
    const int32_t i1 = FloorWithTolerance(l);
    int32_t weight = FloorWithTolerance((l - i1) * 32768);
    const SGradationTable* e1 = usable1 ? &table[std::clamp(i1, 0, count - 1)] : &kEmpty;
    if (reversed) weight = 32768 - weight;
    const SGradationTable* e2 = usable2 ? &table[IndexAt((count - 1) * p2, count)] : &kEmpty;
    Mix(*e1, *e2, weight, out);
}

} // namespace Zantor::GradationSampling
