#pragma once
// The samplers' per-pixel bodies, inline so that the fill loops run them without a call per pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "framework/document/render/ZTGradation.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor::GradationSampling {

inline constexpr SGradationTable kEmpty{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};

// floor without a library call for the positions a fill meets; exact, as the baseline instruction set
// has no rounding instruction of its own.
inline double Floor(double x) {
    if (!(x > -9.0e18 && x < 9.0e18)) return std::floor(x);
    const double f = double(int64_t(x));
    return f > x ? f - 1 : f;
}

// The framework's floor with a tolerance, its common case inline.
inline int32_t FloorTol(double x) {
    if (x >= 0 && x < 2147483000.0) return int32_t(x + 1e-8);
    return FloorWithTolerance(x);
}

// Mode 3 stands for every mode without repetition.
template <int32_t Mode>
[[gnu::always_inline]] inline bool Fold(double& position, bool& reversed) {
    if constexpr (Mode == 0) {
        if (position < 0) position = 0;
        else if (position >= 1) position = 1;
    } else if constexpr (Mode == 1) {
        position -= Floor(position);
    } else if constexpr (Mode == 2) {
        const double h = position / 2;
        const double b = (h - Floor(h)) * 2;
        if (b > 1) {
            position = 2 - b;
            reversed = true;
        } else {
            position = b;
        }
    } else {
        return position >= 0 && position <= 1;
    }
    // NaN, or an infinity that repeating made NaN, must never become an index.
    return position == position;
}

// Calls f with the repeat mode as a compile-time constant.
template <class F>
[[gnu::always_inline]] inline decltype(auto) WithMode(int32_t mode, F&& f) {
    switch (mode) {
    case 0: return f(std::integral_constant<int32_t, 0>());
    case 1: return f(std::integral_constant<int32_t, 1>());
    case 2: return f(std::integral_constant<int32_t, 2>());
    default: return f(std::integral_constant<int32_t, 3>());
    }
}

inline bool Fold(double& position, int32_t mode, bool& reversed) {
    return WithMode(mode, [&](auto m) { return Fold<m()>(position, reversed); });
}

[[gnu::always_inline]] inline void Mix(const SGradationTable& e0, const SGradationTable& e1, int32_t weight, SGradationTable& out) {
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

// A table as the samplers read it, with what they derive from its length.
struct TableView {
    const SGradationTable* entries;
    int32_t count;
    double half;  // half an entry's share of the positions
    double last;  // count - 1

    TableView(const SGradationTable* e, int32_t n) : entries(e), count(n), half(0.5 / n), last(n - 1) {}
};

template <int32_t Mode>
[[gnu::always_inline]] inline void Nearest(double position, const TableView& table, SGradationTable& out) {
    bool reversed = false;
    if (table.count < 1 || !Fold<Mode>(position, reversed)) {
        out = kEmpty;
        return;
    }
    out = table.entries[int32_t(table.last * position + 1e-8)];
}

template <int32_t Mode>
[[gnu::always_inline]] inline void Smooth(double position, const TableView& table, SGradationTable& out) {
    if (table.count < 1) {
        out = kEmpty;
        return;
    }
    bool reversed = false, ignored = false;
    double p1 = position - table.half, p2 = position + table.half;
    const bool usable1 = Fold<Mode>(p1, reversed);
    const bool usable2 = Fold<Mode>(p2, ignored);
    // A usable position lies in 0..1, so its floor is an index of the table; the weight is wanted also
    // beside an unusable one.
    const double l = table.last * p1;
    const int32_t i1 = usable1 ? int32_t(l + 1e-8) : FloorTol(l);
    int32_t weight = FloorTol((l - i1) * 32768);
    const SGradationTable* e1 = usable1 ? &table.entries[i1] : &kEmpty;
    if (reversed) weight = 32768 - weight;
    const SGradationTable* e2 = usable2 ? &table.entries[int32_t(table.last * p2 + 1e-8)] : &kEmpty;
    Mix(*e1, *e2, weight, out);
}

inline void Nearest(double position, const TableView& table, int32_t mode, SGradationTable& out) {
    WithMode(mode, [&](auto m) { Nearest<m()>(position, table, out); });
}

inline void Smooth(double position, const TableView& table, int32_t mode, SGradationTable& out) {
    WithMode(mode, [&](auto m) { Smooth<m()>(position, table, out); });
}

} // namespace Zantor::GradationSampling
