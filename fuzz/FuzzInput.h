#pragma once
// The fuzz input read as values: each Take consumes the bytes of one value (zeros past the end).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/foundation/SRect.h"

struct Input {
    const uint8_t* p;
    size_t n;
    template <class T>
    T Take() {
        T v{};
        const size_t k = n < sizeof(T) ? n : sizeof(T);
        std::memcpy(&v, p, k);
        p += k, n -= k;
        return v;
    }
    // Within +-1024 pixels.
    int32_t Coordinate() { return int32_t(Take<int16_t>()) % 1024; }
    Zantor::SRect Rect() {
        const int32_t l = Coordinate(), t = Coordinate();
        return Zantor::SRect{l, t, l + Coordinate(), t + Coordinate()};
    }
};
