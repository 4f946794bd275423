#include "n3dcore/mesh/N3DTriangulation.h"

#include <algorithm>
#include <stdexcept>

namespace N3DCore {

using Imath::V3f;

namespace {

bool SamePoint(const V3f& a, const V3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

void TriangulatePolygons(std::vector<N3DTriangle>& triangles, const std::vector<V3f>& points,
                         const std::vector<int32_t>& polygon, int32_t axis) {
    if (polygon.size() < 3) return;
    for (const int32_t c : polygon) {
        if (c < 0 || size_t(c) >= points.size()) throw std::out_of_range("polygon corner outside the points");
    }
    const int32_t ax = std::clamp(axis, 0, 2);
    // Sub-polygons still to split, the next one on top: a diagonal pushes its second part first, so
    // that the triangles come out in the order of the recursive split. An ear is cut in place.
    std::vector<std::vector<int32_t>> pending;
    pending.push_back(polygon);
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

bool IsPointInTriangle(const V3f& q, const V3f& p, const V3f& n, const V3f& r) {
    constexpr double kTolerance = 1.0 / 8388608.0;
    return TriangleArea(r, n, p) + kTolerance > TriangleArea(q, n, p) + TriangleArea(q, r, n) + TriangleArea(q, p, r);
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
