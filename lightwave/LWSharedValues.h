#pragma once
// The values made at each point during one computation of shared normals, coordinates or colours, found
// again by value. Walking every corner of the point for each corner costs the square of a crowded point's
// corners; here the first value of a point is kept apart and the others in a hash of cells 2^-22 wide per
// component, so that a value within 2^-23 of another lies in one of a few neighbouring cells. Of several
// equal values at a point the one made first (the lowest index) is given back, as the corner walk in
// polygon order finds it where values are made in polygon order. Values that are not finite equal nothing
// and are not kept. Not part of the library's interface.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTHashMix.h"

template <int D>
class LWSharedValues {
public:
    // Throws std::bad_alloc.
    explicit LWSharedValues(int32_t pointCount)
        : first_(size_t(pointCount > 0 ? pointCount : 0), -1), state_(first_.size(), 0) {}

    // The lowest index recorded at the point whose value equal() accepts, else -1. equal(index) is the
    // kind's own comparison; it must accept only values within 2^-23 of v in every component.
    template <typename Equal>
    int32_t Find(int32_t point, const double* v, Equal equal) const {
        if (point < 0 || size_t(point) >= first_.size() || first_[size_t(point)] < 0) return -1;
        const int32_t first = first_[size_t(point)];
        const uint8_t state = state_[size_t(point)];
        int32_t best = equal(first) ? first : -1;
        if (!(state & kMore) || (best >= 0 && !(state & kLower)) || !Finite(v)) return best;
        int64_t near[D][3];
        int counts[D];
        for (int a = 0; a < D; ++a) counts[a] = CellsNear(v[a], near[a]);
        int pick[D] = {};
        for (;;) {
            Key key{};
            key.point = point;
            for (int a = 0; a < D; ++a) key.cell[a] = near[a][pick[a]];
            const auto found = cells_.find(key);
            if (found != cells_.end())
                for (int32_t e = found->second; e >= 0; e = chain_[size_t(e)].next) {
                    const int32_t index = chain_[size_t(e)].index;
                    if ((best < 0 || index < best) && equal(index)) best = index;
                }
            int a = 0;
            while (a < D && ++pick[a] == counts[a]) pick[a++] = 0;
            if (a == D) break;
        }
        return best;
    }

    // Records that a corner at the point now holds the value of that index, unless an equal value is kept
    // there already: every value kept at a point then differs from the others, so a cell holds only a few.
    // Throws std::bad_alloc.
    template <typename Equal>
    void Share(int32_t point, int32_t index, const double* v, Equal equal) {
        if (point < 0 || size_t(point) >= first_.size() || index < 0 || !Finite(v)) return;
        int32_t& first = first_[size_t(point)];
        if (first < 0) {
            first = index;
            return;
        }
        if (Find(point, v, equal) >= 0) return;
        uint8_t& state = state_[size_t(point)];
        state |= kMore | (index < first ? kLower : 0);
        Key key{};
        key.point = point;
        for (int a = 0; a < D; ++a) key.cell[a] = CellOf(v[a]);
        auto [it, added] = cells_.try_emplace(key, -1);
        chain_.push_back(Link{index, it->second});
        it->second = int32_t(chain_.size() - 1);
    }

private:
    static constexpr uint8_t kMore = 1;   // values beside the first
    static constexpr uint8_t kLower = 2;  // one of them with a lower index than the first

    struct Key {
        int32_t point;
        int64_t cell[D];
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept {
            uint64_t h = Zantor::HashMix(0, uint64_t(uint32_t(k.point)));
            for (int a = 0; a < D; ++a) h = Zantor::HashMix(h, uint64_t(k.cell[a]));
            return size_t(h);
        }
    };
    struct Link {
        int32_t index;
        int32_t next;
    };

    // Below 2^30 in size doubles lie at most 2^-23 apart, and the equals of x fill the cells of x - 2^-23,
    // x and x + 2^-23; from 2^30 on they lie 2^-22 apart or more, so x equals only itself and its cell is
    // its bits.
    static constexpr double kScale = 4194304.0;  // 2^22
    static constexpr double kEps = 1.1920928955078125e-07;
    static constexpr double kSmall = 1073741824.0;  // 2^30

    static int64_t CellOf(double x) {
        if (std::fabs(x) < kSmall) return int64_t(std::floor(x * kScale));
        int64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    }

    static int CellsNear(double x, int64_t (&out)[3]) {
        const bool small = std::fabs(x) < kSmall;
        const double around[3] = {x, small ? x - kEps : x, small ? x + kEps : x};
        int n = 0;
        for (const double y : around) {
            const int64_t c = CellOf(y);
            bool seen = false;
            for (int i = 0; i < n; ++i) seen = seen || out[i] == c;
            if (!seen) out[n++] = c;
        }
        return n;
    }

    static bool Finite(const double* v) {
        for (int a = 0; a < D; ++a)
            if (!std::isfinite(v[a])) return false;
        return true;
    }

    std::vector<int32_t> first_;
    std::vector<uint8_t> state_;
    std::unordered_map<Key, int32_t, KeyHash> cells_;
    std::vector<Link> chain_;
};
