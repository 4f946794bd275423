/*
 * Computes points for rings, bones and arrow heads into arrays the caller supplies, and searches a
 * list for its nearest point; nothing is kept between calls. The bone and arrow shapes both take
 * their cross axes from CrossAxes and write no points when it finds none.
 */
#include "n3dcore/ik/N3DGizmoGeometry.h"

#include <algorithm>
#include <cmath>

#include "n3dcore/scene/N3DAxes.h"

namespace N3DCore {

using Imath::M33f;
using Imath::V3f;

namespace {

// Two unit axes across d: from the frame's y axis (its z axis when d runs nearly along y), else from x, else y.
bool CrossAxes(const V3f& d, const M33f* frame, V3f& u, V3f& v) {
    if (frame) {
        V3f ref((*frame)[1][0], (*frame)[1][1], (*frame)[1][2]);
        V3f n = d;
        NormalizeIfPossible(n);
        // A dot product above 0.9 means d lies within about 26 degrees of y, either way along it,
        // too near parallel for a steady cross axis.
        if (std::fabs(n.dot(ref)) > 0.9f) ref = V3f((*frame)[2][0], (*frame)[2][1], (*frame)[2][2]);
        if (BuildOrthonormalAxes(d, ref, u, v)) return true;
    }
    if (BuildOrthonormalAxes(d, V3f(1.0f, 0.0f, 0.0f), u, v)) return true;
    // A direction that runs along x cannot also run along y, so this second try covers that case.
    return BuildOrthonormalAxes(d, V3f(0.0f, 1.0f, 0.0f), u, v);
}

} // namespace

void BuildArcPoints(V3f* points, int32_t count, const V3f& centre, const V3f& sinAxis, const V3f& cosAxis, float radius,
                    float startAngle, float endAngle) {
    if (!points || count < 0) return;
    // Writes both ends, so points must hold count + 1 entries. With count 4 from 0 to pi, the
    // angles are 0, pi/4, pi/2, 3pi/4 and pi.
    for (int32_t i = 0; i <= count; ++i) {
        // Without steps there is no end to reach: the start alone.
        const float a = count == 0 ? startAngle : startAngle + (endAngle - startAngle) * (float(i) / float(count));
        points[i] = centre + radius * (std::sin(a) * sinAxis + std::cos(a) * cosAxis);
    }
}

bool BuildBoneQuads(V3f nearQuad[4], V3f farQuad[4], const V3f& base, const V3f& tip, const M33f* frame, float factor,
                    float maximum) {
    const V3f d = tip - base;
    V3f u, v;
    if (!CrossAxes(d, frame, u, v)) return false;
    V3f p = u + v, q = v - u;
    NormalizeIfPossible(p);
    NormalizeIfPossible(q);
    // For length 2, factor 0.5 and maximum 0.3, the product 0.4 is capped to 0.3; the far corners
    // then lie 0.15 from the axis.
    const float b = std::min(maximum, 0.4f * d.length() * factor);
    const V3f n = base + 0.1f * d, f = base + 0.9f * d;
    // The corners run round as p, q, -p, -q in both squares, so equal indices lie on the same edge
    // of the bone.
    const V3f* axes[4] = {&p, &q, &p, &q};
    for (int i = 0; i < 4; ++i) {
        const float sign = i < 2 ? 1.0f : -1.0f;
        nearQuad[i] = n + sign * b * *axes[i];
        farQuad[i] = f + sign * (b / 2.0f) * *axes[i];
    }
    return true;
}

void BuildArrowHeadQuad(V3f quad[4], const V3f& base, const V3f& tip, const M33f* frame, float back, float size) {
    const V3f d = tip - base;
    V3f u, v;
    if (!CrossAxes(d, frame, u, v)) return;
    // s is half a side, not half a diagonal: length 2 and size 0.1 give s = 0.2 and a square 0.4
    // wide.
    const float s = d.length() * size;
    const V3f c = tip - back * d;
    quad[0] = c + s * (u + v);
    quad[1] = c + s * (v - u);
    quad[2] = c - s * (u + v);
    quad[3] = c - s * (v - u);
}

int32_t FindNearestPoint(const std::vector<V3f>& points, float x, float y, float z) {
    int32_t best = -1;
    float bestDistance = 0.0f;
    const V3f p(x, y, z);
    for (size_t i = 0; i < points.size(); ++i) {
        const float distance = (points[i] - p).length2();
        // The strict comparison keeps the earlier of two equally near points; squared distances
        // are enough for ordering.
        if (best < 0 || distance < bestDistance) {
            best = int32_t(i);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace N3DCore
