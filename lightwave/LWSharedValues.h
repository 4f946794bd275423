#pragma once
// The values made at each point during one computation of shared normals, coordinates or colours, found
// again by value. Walking every corner of the point for each corner costs the square of a crowded point's
// corners; here a point's first few values are kept in a short list and the others in a hash of cells
// 2^-22 wide per component, so that a value within 2^-23 of another lies in one of a few neighbouring
// cells. Of several equal values at a point the one made first (the lowest index) is given back, as the
// corner walk in polygon order finds it where values are made in polygon order. Values that are not
// finite equal nothing and are not kept. Not part of the library's interface.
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
        : head_(size_t(pointCount > 0 ? pointCount : 0), -1), count_(head_.size(), 0) {}

    // The lowest index kept at the point whose value equal() accepts, else -1. equal(index) is the kind's
    // own comparison; it must accept only values within 2^-23 of v in every component.
    template <typename Equal>
    int32_t Find(int32_t point, const double* v, Equal equal) const {
        if (point < 0 || size_t(point) >= head_.size()) return -1;
        int32_t best = -1;
        if (count_[size_t(point)] <= kFew) {
            for (int32_t e = head_[size_t(point)]; e >= 0; e = chain_[size_t(e)].next) {
                const int32_t index = chain_[size_t(e)].index;
                if ((best < 0 || index < best) && equal(index)) best = index;
            }
            return best;
        }
        if (!Finite(v)) return -1;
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
    // value(index, out) gives a kept value back, for a point that outgrows its short list. Throws
    // std::bad_alloc.
    template <typename Equal, typename Value>
    void Share(int32_t point, int32_t index, const double* v, Equal equal, Value value) {
        if (point < 0 || size_t(point) >= head_.size() || index < 0 || !Finite(v)) return;
        if (Find(point, v, equal) >= 0) return;
        uint8_t& count = count_[size_t(point)];
        if (count < kFew) {
            chain_.push_back(Link{index, head_[size_t(point)]});
            head_[size_t(point)] = int32_t(chain_.size() - 1);
            ++count;
            return;
        }
        if (count == kFew) {
            // The short list moves into the cells.
            std::vector<int32_t> held;
            for (int32_t e = head_[size_t(point)]; e >= 0; e = chain_[size_t(e)].next) held.push_back(chain_[size_t(e)].index);
            head_[size_t(point)] = -1;
            count = kFew + 1;
            for (const int32_t i : held) {
                double w[D];
                value(i, w);
                Put(point, i, w);
            }
        }
        Put(point, index, v);
    }

private:
    // A point's first few values are walked; past them they go to the cells.
    static constexpr uint8_t kFew = 8;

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

    void Put(int32_t point, int32_t index, const double* v) {
        Key key{};
        key.point = point;
        for (int a = 0; a < D; ++a) key.cell[a] = CellOf(v[a]);
        auto [it, added] = cells_.try_emplace(key, -1);
        chain_.push_back(Link{index, it->second});
        it->second = int32_t(chain_.size() - 1);
    }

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

    std::vector<int32_t> head_;   // per point, its short list in the chain
    std::vector<uint8_t> count_;  // per point, the values kept; past kFew they are in the cells
    std::unordered_map<Key, int32_t, KeyHash> cells_;
    std::vector<Link> chain_;
};
