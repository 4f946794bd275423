#include "n3dcore/mesh/N3DTriangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

namespace N3DCore {

using Imath::V3f;

namespace {

bool SamePoint(const V3f& a, const V3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

constexpr double kAreaTolerance = 1.0 / 8388608.0;
// Below this many corners every ear tests every corner; above it the ring below gives the same cut faster.
constexpr size_t kRingFrom = 256;

void CheckCorners(const std::vector<V3f>& points, const std::vector<int32_t>& polygon) {
    for (const int32_t c : polygon) {
        if (c < 0 || size_t(c) >= points.size()) throw std::out_of_range("polygon corner outside the points");
    }
}

void CutByScan(std::vector<N3DTriangle>& triangles, const std::vector<V3f>& points, std::vector<int32_t> polygon,
               int32_t ax) {
    // Sub-polygons still to split, the next one on top: a diagonal pushes its second part first, so
    // that the triangles come out in the order of the recursive split. An ear is cut in place.
    std::vector<std::vector<int32_t>> pending;
    pending.push_back(std::move(polygon));
    while (!pending.empty()) {
        std::vector<int32_t> c = std::move(pending.back());
        pending.pop_back();
        for (;;) {
            const size_t n = c.size();
            if (n < 3) break;
            if (n == 3) {
                triangles.push_back({c[0], c[1], c[2]});
                break;
            }
            size_t a = 0;
            for (size_t k = 1; k < n; ++k) {
                if (points[size_t(c[k])][ax] < points[size_t(c[a])][ax]) a = k;
            }
            const size_t next = (a + 1) % n, prev = (a + n - 1) % n;
            const V3f& P = points[size_t(c[a])];
            const V3f& N = points[size_t(c[next])];
            const V3f& R = points[size_t(c[prev])];
            size_t split = n;
            for (size_t k = 0; k < n; ++k) {
                if (c[k] == c[a] || c[k] == c[next] || c[k] == c[prev]) continue;
                const V3f& q = points[size_t(c[k])];
                if (SamePoint(q, P) || SamePoint(q, N) || SamePoint(q, R)) continue;
                if (!IsPointInTriangle(q, P, N, R)) continue;
                if (split == n || q[ax] < points[size_t(c[split])][ax]) split = k;
            }
            if (split == n) {
                triangles.push_back({c[a], c[next], c[prev]});
                // The rest runs from next round to prev.
                std::rotate(c.begin(), c.begin() + std::ptrdiff_t(a + 1), c.end());
                c.pop_back();
                continue;
            }
            std::vector<int32_t> first, second;
            for (size_t j = 0; j <= (split + n - a) % n; ++j) first.push_back(c[(a + j) % n]);
            for (size_t j = 0; j <= (a + n - split) % n; ++j) second.push_back(c[(split + j) % n]);
            pending.push_back(std::move(second));
            pending.push_back(std::move(first));
            break;
        }
    }
}

// The range of values along coordinate d that a point passing IsPointInTriangle(q, P, N, R) can have, or an
// infinite one where no useful bound is sure. A passing point has every one of its three part areas below
// M = area + tolerance, so it lies within 2M / |XY| of the line through each edge XY; two edges meeting at X
// at angle t hold it within (2M/|XY| + 2M/|XZ|) / sin t of X along XY, and sin t = 2 area / (|XY| |XZ|).
struct Reach {
    double low, high;
};
Reach ReachAlong(const V3f& p, const V3f& n, const V3f& r, int32_t d) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Imath::V3d v[3] = {Imath::V3d(p), Imath::V3d(n), Imath::V3d(r)};
    double length[3];  // edge k runs from v[k] to v[(k + 1) % 3]
    for (int k = 0; k < 3; ++k) length[k] = (v[(k + 1) % 3] - v[k]).length();
    const double area = TriangleArea(r, n, p);
    // The area's rounding error, far above what the double products can make: a nearly flat ear gets no bound.
    const double areaLow = area - 1e-12 * length[1] * length[0];
    if (!(areaLow > 0.0) || !(length[0] > 0.0) || !(length[1] > 0.0) || !(length[2] > 0.0)) return {-kInf, kInf};
    const double m = (area + kAreaTolerance) * (1.0 + 1e-6);
    Reach out{-kInf, kInf};
    for (int k = 0; k < 3; ++k) {
        // Vertex k with its edges k (to k + 1) and k + 2 (from k + 2 to k).
        const double along = m * (length[k] + length[(k + 2) % 3]) / areaLow;
        for (int e : {k, (k + 2) % 3}) {
            const int other = e == k ? (k + 1) % 3 : (k + 2) % 3;
            const double slope = std::abs(v[other][d] - v[k][d]) / length[e];
            const double reach = (along * slope + 2.0 * m / length[e]) * (1.0 + 1e-6) + 1e-12 * std::abs(v[k][d]);
            out.high = std::min(out.high, v[k][d] + reach);
            out.low = std::max(out.low, v[k][d] - reach);
        }
    }
    if (!std::isfinite(out.high) || !std::isfinite(out.low)) return {-kInf, kInf};
    return out;
}

// The ring's corners in cells over two coordinates, for ears whose triangle reaches far along the axis but
// little across it. Cut corners stay in their cells and are skipped.
class CornerGrid {
public:
    CornerGrid(const std::vector<V3f>& points, const std::vector<int32_t>& c, int32_t ax, int32_t across) {
        Imath::Box3f box;
        for (const int32_t k : c) box.extendBy(points[size_t(k)]);
        m_min[0] = box.min[ax];
        m_min[1] = box.min[across];
        const double extent[2] = {double(box.max[ax]) - m_min[0], double(box.max[across]) - m_min[1]};
        const double n = double(c.size());
        if (extent[0] > 0.0 && extent[1] > 0.0) {
            m_cells[0] = int32_t(std::clamp(std::sqrt(n * extent[0] / extent[1]), 1.0, n));
        } else {
            m_cells[0] = extent[0] > 0.0 ? int32_t(n) : 1;
        }
        m_cells[1] = std::max<int32_t>(1, int32_t(n / double(m_cells[0])));
        for (int i = 0; i < 2; ++i) m_scale[i] = extent[i] > 0.0 ? double(m_cells[i]) / extent[i] : 0.0;
        m_entries.resize(size_t(m_cells[0]) * size_t(m_cells[1]));
        for (size_t k = 0; k < c.size(); ++k) {
            const V3f& q = points[size_t(c[k])];
            m_entries[Cell(Column(0, q[ax]), Column(1, q[across]))].push_back(int32_t(k));
        }
    }
    // Cells a box covers.
    double Count(const Reach& along, const Reach& across) const {
        return double(Column(0, along.high) - Column(0, along.low) + 1) *
               double(Column(1, across.high) - Column(1, across.low) + 1);
    }
    // The corners still in the ring in the cells a box covers; the others leave the cells on the way.
    template <typename Visit>
    void ForEach(const Reach& along, const Reach& across, const std::vector<char>& alive, Visit&& visit) {
        const int32_t x0 = Column(0, along.low), x1 = Column(0, along.high);
        const int32_t y0 = Column(1, across.low), y1 = Column(1, across.high);
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                std::vector<int32_t>& cell = m_entries[Cell(x, y)];
                size_t kept = 0;
                for (const int32_t k : cell) {
                    if (!alive[size_t(k)]) continue;
                    cell[kept++] = k;
                    visit(k);
                }
                cell.resize(kept);
            }
        }
    }

private:
    int32_t Column(int i, double value) const {
        const double t = (value - m_min[i]) * m_scale[i];
        if (!(t > 0.0)) return 0;  // also NaN
        return t >= double(m_cells[i] - 1) ? m_cells[i] - 1 : int32_t(t);
    }
    size_t Cell(int32_t x, int32_t y) const { return size_t(y) * size_t(m_cells[0]) + size_t(x); }

    double m_min[2] = {0.0, 0.0}, m_scale[2] = {0.0, 0.0};
    int32_t m_cells[2] = {1, 1};
    std::vector<std::vector<int32_t>> m_entries;
};

void Cut(std::vector<N3DTriangle>& triangles, const std::vector<V3f>& points, std::vector<int32_t> polygon,
         int32_t ax, size_t ringFrom);

// The scan's cut with the corners in a ring and ordered by their value along the axis, so that an ear finds
// its extreme corner at once and tests only the corners whose value its triangle can reach. A diagonal keeps
// the larger part in the ring and cuts the smaller one as a polygon of its own, in the scan's order.
void CutByRing(std::vector<N3DTriangle>& triangles, const std::vector<V3f>& points,
               const std::vector<int32_t>& c, int32_t ax, size_t ringFrom) {
    const int32_t total = int32_t(c.size());
    std::vector<int32_t> next(c.size()), prev(c.size());
    for (int32_t k = 0; k < total; ++k) {
        next[size_t(k)] = (k + 1) % total;
        prev[size_t(k)] = (k + total - 1) % total;
    }
    auto value = [&](int32_t k) { return points[size_t(c[size_t(k)])][ax]; };
    // Across: the other coordinate of larger extent.
    Imath::Box3f box;
    for (const int32_t k : c) box.extendBy(points[size_t(k)]);
    const V3f extent = GetBoxExtent(box);
    const int32_t u = (ax + 1) % 3, w = (ax + 2) % 3;
    const int32_t across = extent[w] > extent[u] ? w : u;
    CornerGrid grid(points, c, ax, across);
    std::vector<char> alive(c.size(), 1);
    // Equal values in list order: the position breaks the tie, read from the ring's start round.
    struct Key {
        float value;
        int32_t position;
        bool operator<(const Key& o) const {
            if (value < o.value) return true;
            if (o.value < value) return false;
            return position < o.position;
        }
    };
    std::set<Key> order;
    for (int32_t k = 0; k < total; ++k) order.insert(Key{value(k), k});
    // How many corners still in the ring lie up to a value: counts by place in the axis order, summed in a tree.
    std::vector<float> sorted;
    std::vector<int32_t> place(c.size());
    sorted.reserve(c.size());
    for (const Key& key : order) {
        place[size_t(key.position)] = int32_t(sorted.size());
        sorted.push_back(key.value);
    }
    std::vector<int32_t> tree(c.size() + 1, 0);
    for (size_t i = 1; i <= c.size(); ++i) {
        tree[i] += 1;
        const size_t up = i + (i & (~i + 1));
        if (up <= c.size()) tree[up] += tree[i];
    }
    auto countUpTo = [&](double bound) {
        size_t i = size_t(std::partition_point(sorted.begin(), sorted.end(),
                                               [bound](float v) { return double(v) <= bound; }) -
                          sorted.begin());
        int64_t sum = 0;
        for (; i > 0; i &= i - 1) sum += tree[i];
        return sum;
    };
    int32_t start = 0, count = total;
    auto rank = [&](int32_t k) { return (k - start + total) % total; };
    auto remove = [&](int32_t k) {
        next[size_t(prev[size_t(k)])] = next[size_t(k)];
        prev[size_t(next[size_t(k)])] = prev[size_t(k)];
        order.erase(Key{value(k), k});
        for (size_t i = size_t(place[size_t(k)]) + 1; i <= c.size(); i += i & (~i + 1)) tree[i] -= 1;
        alive[size_t(k)] = 0;
        --count;
    };
    // Parts split off after the one in the ring, cut when it is done, the last first.
    std::vector<std::vector<int32_t>> deferred;
    while (count >= 3) {
        if (count == 3) {
            const int32_t b = next[size_t(start)];
            triangles.push_back({c[size_t(start)], c[size_t(b)], c[size_t(next[size_t(b)])]});
            break;
        }
        const float least = order.begin()->value;
        auto it = order.lower_bound(Key{least, start});
        if (it == order.end() || least < it->value) it = order.begin();
        const int32_t a = it->position, an = next[size_t(a)], ap = prev[size_t(a)];
        const V3f& P = points[size_t(c[size_t(a)])];
        const V3f& N = points[size_t(c[size_t(an)])];
        const V3f& R = points[size_t(c[size_t(ap)])];
        int32_t split = -1;
        // The inside corner least along the axis, the first in list order among equals, whichever order
        // the corners come in.
        auto consider = [&](int32_t k) {
            const int32_t point = c[size_t(k)];
            if (point == c[size_t(a)] || point == c[size_t(an)] || point == c[size_t(ap)]) return;
            const V3f& q = points[size_t(point)];
            if (SamePoint(q, P) || SamePoint(q, N) || SamePoint(q, R)) return;
            if (!IsPointInTriangle(q, P, N, R)) return;
            if (split < 0 || q[ax] < value(split) || (!(value(split) < q[ax]) && rank(k) < rank(split))) split = k;
        };
        const Reach along = ReachAlong(P, N, R, ax);
        // The corners from the least along the axis up to the ear's reach, unless that runs past the cells
        // around the ear: then those cells.
        const Reach side = ReachAlong(P, N, R, across);
        if (double(countUpTo(along.high)) <= 2.0 * grid.Count(along, side) + 16.0) {
            for (auto jt = order.begin(); jt != order.end() && double(jt->value) <= along.high; ++jt)
                consider(jt->position);
        } else {
            grid.ForEach(along, side, alive, consider);
        }
        if (split < 0) {
            triangles.push_back({c[size_t(a)], c[size_t(an)], c[size_t(ap)]});
            start = an;
            remove(a);
            continue;
        }
        // The first part runs from a to split, the second from split round to a: the walk that ends first
        // finds the smaller one.
        int32_t x = a, y = split;
        bool firstSmaller = false;
        for (;;) {
            x = next[size_t(x)];
            if (x == split) {
                firstSmaller = true;
                break;
            }
            y = next[size_t(y)];
            if (y == a) break;
        }
        const int32_t from = firstSmaller ? a : split, to = firstSmaller ? split : a;
        std::vector<int32_t> part{c[size_t(from)]};
        for (int32_t k = next[size_t(from)]; k != to;) {
            part.push_back(c[size_t(k)]);
            const int32_t following = next[size_t(k)];
            remove(k);
            k = following;
        }
        part.push_back(c[size_t(to)]);
        if (firstSmaller) {
            Cut(triangles, points, std::move(part), ax, ringFrom);
            start = split;
        } else {
            deferred.push_back(std::move(part));
            start = a;
        }
    }
    while (!deferred.empty()) {
        std::vector<int32_t> part = std::move(deferred.back());
        deferred.pop_back();
        Cut(triangles, points, std::move(part), ax, ringFrom);
    }
}

bool AllFinite(const std::vector<V3f>& points, const std::vector<int32_t>& polygon) {
    for (const int32_t c : polygon) {
        const V3f& q = points[size_t(c)];
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return false;
    }
    return true;
}

void Cut(std::vector<N3DTriangle>& triangles, const std::vector<V3f>& points, std::vector<int32_t> polygon,
         int32_t ax, size_t ringFrom) {
    if (polygon.size() < 3) return;
    if (polygon.size() < ringFrom) {
        CutByScan(triangles, points, std::move(polygon), ax);
    } else {
        CutByRing(triangles, points, polygon, ax, ringFrom);
    }
}

} // namespace

void TriangulatePolygons(std::vector<N3DTriangle>& triangles, const std::vector<V3f>& points,
                         const std::vector<int32_t>& polygon, int32_t axis) {
    TriangulatePolygonsFrom(triangles, points, polygon, axis, kRingFrom);
}

void TriangulatePolygonsFrom(std::vector<N3DTriangle>& triangles, const std::vector<V3f>& points,
                             const std::vector<int32_t>& polygon, int32_t axis, size_t ringFrom) {
    if (polygon.size() < 3) return;
    CheckCorners(points, polygon);
    const int32_t ax = std::clamp(axis, 0, 2);
    // Without an order along the axis (NaN) or a bound (infinities) only the scan gives today's cut.
    if (!AllFinite(points, polygon) || polygon.size() > size_t(std::numeric_limits<int32_t>::max())) {
        CutByScan(triangles, points, polygon, ax);
        return;
    }
    Cut(triangles, points, polygon, ax, std::max<size_t>(ringFrom, 4));
}

void TriangulatePolygonsByScan(std::vector<N3DTriangle>& triangles, const std::vector<V3f>& points,
                               const std::vector<int32_t>& polygon, int32_t axis) {
    if (polygon.size() < 3) return;
    CheckCorners(points, polygon);
    CutByScan(triangles, points, polygon, std::clamp(axis, 0, 2));
}

bool IsPointInTriangle(const V3f& q, const V3f& p, const V3f& n, const V3f& r) {
    return TriangleArea(r, n, p) + kAreaTolerance > TriangleArea(q, n, p) + TriangleArea(q, r, n) + TriangleArea(q, p, r);
}

double TriangleArea(const V3f& a, const V3f& b, const V3f& c) {
    // In double: a point inside has three areas adding up to the whole, and float rounding of areas from
    // about 1 up exceeds the tolerance, which would count it outside and cut overlapping triangles.
    const Imath::V3d u = Imath::V3d(a) - Imath::V3d(b), v = Imath::V3d(b) - Imath::V3d(c);
    return (u % v).length() * 0.5;
}

V3f GetBoxExtent(const Imath::Box3f& box) {
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) return V3f(0.0f);
    return box.max - box.min;
}

int32_t GetBoxLargestAxis(const Imath::Box3f& box) {
    const V3f e = GetBoxExtent(box);
    int32_t axis = 0;
    if (e.y > e.x) axis = 1;
    if (e.z > e[axis]) axis = 2;
    return axis;
}

} // namespace N3DCore
