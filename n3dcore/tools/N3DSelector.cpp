/*
 * Software picking: primitives are clipped against the view volume in eye space, and those with
 * something left become hit records in the layout of OpenGL's selection buffer. Items are
 * registered with N3DSelector::AddName, the returned names loaded into an N3DPickContext, the
 * tests run and the last item closed with EndName. WriteHits turns the hits into records in the
 * selector's hitBuffer; FindNearest then looks for the least depth, walking as many records as
 * hitCount says. SelectHit puts the item behind a record into an N3DSelect, a set of plain
 * pointers without duplicates, and sets the picked point.
 */
#include "n3dcore/tools/N3DSelector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "n3dcore/scene/N3DCamera.h"

namespace N3DCore {

// ---- Selection set ----

void N3DSelect::Add(void* item) {
    // Keeping items unique lets RemoveAll erase one match per item. `count` mirrors the vector's
    // size, and GetAt and RemoveAt check against it, so each change to the vector must update it.
    if (Contains(item)) return;
    m_items.push_back(item);
    count = int32_t(m_items.size());
}

bool N3DSelect::Contains(const void* item) const {
    return std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

void* N3DSelect::GetAt(int32_t index) const { return index >= 0 && index < count ? m_items[size_t(index)] : nullptr; }

void N3DSelect::RemoveAt(int32_t index) {
    if (index < 0 || index >= count) return;
    m_items.erase(m_items.begin() + index);
    count = int32_t(m_items.size());
}

void N3DSelect::RemoveAll(const N3DSelect& other) {
    for (void* item : other.m_items) {
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it != m_items.end()) m_items.erase(it);
    }
    count = int32_t(m_items.size());
}

void N3DSelect::Clear() {
    m_items.clear();
    count = 0;
}

// ---- Geometry ----

namespace {

// A hit record: the name count (always 1), the nearest and farthest depth, the name.
constexpr size_t kWordsPerHit = 4;

// Zero or below is the side that is kept; the plane itself counts as inside.
inline float Side(const Imath::Plane3f& plane, const V3f& p) { return (plane.normal ^ p) - plane.distance; }

// Weighted by the two distances: with dp -1 and dq 3 the result lies a quarter of the way from p
// to q. Callers make sure that the signs differ, so dq - dp isn't 0.
inline V3f Crossing(const V3f& p, float dp, const V3f& q, float dq) { return (dq * p - dp * q) / (dq - dp); }

} // namespace

// Walks the edges, keeping inner corners and adding a point where an edge crosses. A triangle
// whose corners have the distances -1, -1 and 1 comes out with four points. A corner on the plane
// is kept once, since a product of 0 adds no crossing. `out` needs storage of its own, apart from
// `in`.
int32_t CutPolygonByPlane(const V3f* in, int32_t n, const Imath::Plane3f& plane, V3f* out) {
    int32_t m = 0;
    if (n <= 0) return 0;
    float dPrev = Side(plane, in[0]);
    for (int32_t i = 0; i < n; ++i) {
        const V3f& p = in[i];
        const V3f& q = in[i + 1 < n ? i + 1 : 0];
        const float dp = dPrev;
        const float dq = Side(plane, q);
        if (dp <= 0.0f) out[m++] = p;
        if (dp * dq < 0.0f) out[m++] = Crossing(p, dp, q, dq);
        dPrev = dq;
    }
    return m;
}

// The kept part still runs from p towards q. On false, as when the segment merely touches the
// plane from outside, p and q are unchanged.
bool CutSegmentByPlane(V3f& p, V3f& q, const Imath::Plane3f& plane) {
    const float dp = Side(plane, p), dq = Side(plane, q);
    V3f kept[2];
    int n = 0;
    if (dp <= 0.0f) kept[n++] = p;
    if (dp * dq < 0.0f) kept[n++] = Crossing(p, dp, q, dq);
    if (dq <= 0.0f && n < 2) kept[n++] = q;
    if (n < 2) return false;
    p = kept[0];
    q = kept[1];
    return true;
}

// m[2][3] tells the kinds apart: near 0 is orthographic, near -1 perspective; otherwise the
// frustum is left as it was. In perspective, m[2][2] = -2 and m[3][2] = -3 give n = -3 / -3 = 1
// and f = -3 / -1 = 3. The m[2][0] and m[2][1] terms carry a window that is off centre.
bool FrustumFromProjection(const M44f& m, Imath::Frustumf& frustum) {
    if (std::fabs(m[2][3]) <= 0.01f) {
        const float n = (m[3][2] + 1.0f) / m[2][2], f = (m[3][2] - 1.0f) / m[2][2];
        const float l = -(m[3][0] + 1.0f) / m[0][0], r = -(m[3][0] - 1.0f) / m[0][0];
        const float t = -(m[3][1] - 1.0f) / m[1][1], b = -(m[3][1] + 1.0f) / m[1][1];
        frustum.set(n, f, l, r, t, b, true);
        return true;
    }
    if (std::fabs(m[2][3] + 1.0f) <= 0.01f) {
        const float n = m[3][2] / (m[2][2] - 1.0f), f = m[3][2] / (m[2][2] + 1.0f);
        const float l = n * (m[2][0] - 1.0f) / m[0][0], r = n * (m[2][0] + 1.0f) / m[0][0];
        const float t = n * (m[2][1] + 1.0f) / m[1][1], b = n * (m[2][1] - 1.0f) / m[1][1];
        frustum.set(n, f, l, r, t, b, false);
        return true;
    }
    return false;
}

// ---- Pick context ----

N3DPickContext::N3DPickContext() : m_currentDepth(-FLT_MAX) { m_frustum.planes(m_planes); }

void N3DPickContext::Reset() {
    m_hits.clear();
    // Eye space looks down -z, so nearer means a larger z, and the lowest float is the start value
    // for a maximum.
    m_currentDepth = -FLT_MAX;
    m_currentName = 0;
    m_currentHits = 0;
    nameLock = false;
}

void N3DPickContext::SetProjection(const M44f& projection) {
    m_projection = projection;
    FrustumFromProjection(projection, m_frustum);
    m_frustum.planes(m_planes);
}

void N3DPickContext::PopMatrix() {
    if (m_stack.empty()) return;
    m_modelView = m_stack.back();
    m_stack.pop_back();
}

void N3DPickContext::LoadName(int32_t name) {
    if (nameLock) return;
    // Loading the same name again goes on collecting; a different one closes the hits so far. The
    // last item has no successor, so EndName must be called for it before WriteHits.
    if (m_currentHits > 0 && name != m_currentName) EndName();
    m_currentName = name;
}

void N3DPickContext::EndName() {
    if (m_currentHits > 0) m_hits.emplace_back(m_currentName, m_currentDepth);
    m_currentDepth = -FLT_MAX;
    m_currentName = 0;
    m_currentHits = 0;
}

V3f N3DPickContext::ToEye(const V3f& p) const {
    V3f e;
    m_modelView.multVecMatrix(p, e);
    return e;
}

// Judges by the first three points. Mode 0 keeps everything and modes other than 0 and 1 drop the
// faces turned to the eye; an edge-on face, with s = 0, stays.
bool N3DPickContext::Culled(const V3f* eye) const {
    if (cullMode == 0) return false;
    const V3f e1 = eye[1] - eye[0], e2 = eye[2] - eye[0];
    const V3f normal = e1 % e2;
    // Towards the eye: +z for an orthographic view, -p0 for a perspective one. Both give s > 0 for a face
    // turned to the eye, so that mode 1 drops the faces turned away in either projection.
    const float s = m_frustum.orthographic() ? normal.z : ((-eye[0]) ^ normal);
    return cullMode == 1 ? s < 0.0f : s > 0.0f;
}

// n goes in as the point count and comes back as the clipped one. The two work buffers swap roles
// after each plane, and the result points into one of them, so it lasts until the next test.
const V3f* N3DPickContext::Clip(int32_t& n) {
    int from = 0;
    for (const Imath::Plane3f& plane : m_planes) {
        if (n < 3) return nullptr;
        // A cut adds at most one point per edge it crosses.
        if (m_work[1 - from].size() < size_t(2 * n)) m_work[1 - from].resize(size_t(2 * n));
        n = CutPolygonByPlane(m_work[from].data(), n, plane, m_work[1 - from].data());
        from = 1 - from;
    }
    return n < 3 ? nullptr : m_work[from].data();
}

bool N3DPickContext::TestPolygon(const V3f* points, int32_t n) {
    if (n <= 2) return false;
    // Each cut adds at most one point.
    const size_t room = size_t(n) + 6;
    if (m_work[0].size() < room) {
        m_work[0].resize(room);
        m_work[1].resize(room);
    }
    for (int32_t i = 0; i < n; ++i) m_work[0][size_t(i)] = ToEye(points[i]);
    if (Culled(m_work[0].data())) return false;
    const V3f* kept = Clip(n);
    if (!kept) return false;
    // n is the clipped count by now, so just the visible part sets the depth.
    for (int32_t i = 0; i < n; ++i) m_currentDepth = std::max(m_currentDepth, kept[i].z);
    ++m_currentHits;
    return true;
}

bool N3DPickContext::TestTriangle(const V3f& a, const V3f& b, const V3f& c) {
    const V3f points[3] = {a, b, c};
    return TestPolygon(points, 3);
}

bool N3DPickContext::ClipSegment(V3f& p, V3f& q) const {
    for (const Imath::Plane3f& plane : m_planes)
        if (!CutSegmentByPlane(p, q, plane)) return false;
    return true;
}

bool N3DPickContext::TestLine(const V3f& a, const V3f& b) {
    V3f p = ToEye(a), q = ToEye(b);
    if (!ClipSegment(p, q)) return false;
    m_currentDepth = std::max({m_currentDepth, p.z, q.z});
    ++m_currentHits;
    return true;
}

bool N3DPickContext::TestPolygonEdges(const V3f* points, int32_t n) {
    if (n <= 2) return false;
    if (m_work[0].size() < size_t(n)) m_work[0].resize(size_t(n));
    std::vector<V3f>& eye = m_work[0];
    for (int32_t i = 0; i < n; ++i) eye[size_t(i)] = ToEye(points[i]);
    if (Culled(eye.data())) return false;
    bool counted = false;
    for (int32_t i = 0; i < n; ++i) {
        V3f p = eye[size_t(i)], q = eye[size_t(i + 1 < n ? i + 1 : 0)];
        if (!ClipSegment(p, q)) continue;
        m_currentDepth = std::max({m_currentDepth, p.z, q.z});
        counted = true;
    }
    // One hit for the polygon, however many of its edges are visible.
    if (counted) ++m_currentHits;
    return counted;
}

bool N3DPickContext::TestTriangleEdges(const V3f& a, const V3f& b, const V3f& c) {
    const V3f points[3] = {a, b, c};
    return TestPolygonEdges(points, 3);
}

bool N3DPickContext::TestBox(const Box3f& box) {
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) return false;
    // Row vectors pass the model-view first, so the way back undoes the projection first. The
    // corners of the view volume are taken into the box's space: one inside means a hit even if no
    // face is in view, as when the whole volume lies within a large box. i = 5, binary 101, is the
    // corner (1, -1, 1).
    const M44f back = m_projection.inverse(false) * m_modelView.inverse(false);
    for (int i = 0; i < 8; ++i) {
        const V3f corner(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        V3f p;
        back.multVecMatrix(corner, p);
        if (p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
            p.z <= box.max.z)
            return true;
    }
    const V3f& a = box.min;
    const V3f& b = box.max;
    const V3f faces[6][4] = {
        {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}},
        {{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}},
        {{b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}},
        {{a.x, b.y, a.z}, {a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}},
        {{a.x, a.y, a.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z}},
        {{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}},
    };
    // The face tests change depth and hit count, which must not show up in the current name's
    // record, so both are put back. Culling is off so that faces count from either side.
    const float depth = m_currentDepth;
    const int32_t hits = m_currentHits;
    const int32_t cull = cullMode;
    cullMode = 0;
    bool hit = false;
    for (const auto& face : faces)
        if ((hit = TestPolygon(face, 4))) break;
    m_currentDepth = depth;
    m_currentHits = hits;
    cullMode = cull;
    return hit;
}

int32_t N3DPickContext::WriteHits(N3DSelector& selector) const {
    std::vector<int32_t>& buffer = selector.hitBuffer;
    // Every hit gets its record, however many words the pick asked for: a nearer item listed late must not
    // fall off the end and leave a farther one to be picked.
    if (buffer.size() < m_hits.size() * kWordsPerHit) buffer.resize(m_hits.size() * kWordsPerHit, 0);
    int32_t written = 0;
    size_t at = 0;
    for (const auto& [name, depth] : m_hits) {
        // The window depth in double precision: far from a perspective camera, hits a little apart share
        // one single-precision depth, and the one listed first would win.
        const M44f& p = m_projection;
        const double z = double(depth);
        const double window = (double(p[2][2]) * z + double(p[3][2])) / (double(p[2][3]) * z + double(p[3][3]));
        // -1..1 becomes 0..2 and then 0..4294967294, so a window depth of 0 is stored as
        // 2147483647. A result that isn't finite counts as farthest. Even that stays below the
        // 0xFFFFFFFF that Reset gives depthBound, so FindNearest still accepts it.
        const double x = std::isfinite(window) ? std::clamp(window + 1.0, 0.0, 2.0) : 2.0;
        const uint32_t d = uint32_t(x * 2147483647.0);
        buffer[at] = 1;
        buffer[at + 1] = int32_t(d);
        buffer[at + 2] = int32_t(d);
        buffer[at + 3] = name;
        at += kWordsPerHit;
        ++written;
    }
    // hitCount is left alone here; FindNearest needs this number in it.
    return written;
}

// ---- Selector ----

void N3DSelector::Reset() {
    m_names.clear();
    picking = false;
    hitCount = 0;
    pickedPoint = V3f(0.0f, 0.0f, 0.0f);
    pickedDepth = depthBound = 0xFFFFFFFFu;
}

void N3DSelector::StartPick(float x, float y, int32_t words, int32_t width, int32_t height) {
    picking = true;
    hitBuffer.assign(size_t(std::max(words, 0)), 0);
    pointerX = x;
    pointerY = y;
    pickWidth = pickHeight = 16.0f;
    viewportWidth = width;
    viewportHeight = height;
}

int32_t N3DSelector::AddName(void* item) {
    m_names.push_back(item);
    // The name is the position in m_names, valid until Reset clears the list.
    return int32_t(m_names.size()) - 1;
}

void* N3DSelector::GetNameItem(int32_t name) const {
    return name >= 0 && size_t(name) < m_names.size() ? m_names[size_t(name)] : nullptr;
}

// Returns where the record starts in hitBuffer, counted in words, or -1: the third four-word
// record is 8. Equal depths go to the one listed first. The unsigned casts matter, as depths in
// the far half are stored as negative ints.
int32_t N3DSelector::FindNearest(const void* item, bool anyItem) const {
    int32_t best = -1;
    uint32_t bestDepth = 0;
    size_t at = 0;
    for (int32_t r = 0; r < hitCount && at + 3 <= hitBuffer.size(); ++r) {
        const int32_t names = hitBuffer[at];
        const uint32_t near = uint32_t(hitBuffer[at + 1]);
        if (names >= 1 && at + 3 < hitBuffer.size() && near < depthBound && (best < 0 || near < bestDepth) &&
            (anyItem || GetNameItem(hitBuffer[at + 3]) == item)) {
            best = int32_t(at);
            bestDepth = near;
        }
        at += size_t(std::max(names, 0)) + 3;
    }
    return best;
}

int32_t N3DSelector::FindNearestHit() const { return FindNearest(nullptr, true); }

int32_t N3DSelector::FindNearestHitOf(const void* item) const { return FindNearest(item, false); }

void N3DSelector::SelectHit(const N3DCamera* camera, N3DSelect& set, int32_t record) {
    // The set is emptied even without a hit, while pickedPoint and pickedDepth then keep their
    // values.
    set.Clear();
    if (record < 0 || size_t(record) + 3 >= hitBuffer.size()) return;
    const uint32_t near = uint32_t(hitBuffer[size_t(record) + 1]);
    set.Add(GetNameItem(hitBuffer[size_t(record) + 3]));
    // Undoes the scaling of WriteHits: 2147483647 becomes a depth of 0.
    const V3f screen(pointerX, pointerY, float(near) / 2147483647.0f - 1.0f);
    pickedPoint = camera ? camera->ScreenToWorld(screen) : screen;
    pickedDepth = near;
}

int32_t N3DSelector::PickNearest(const N3DCamera* camera, N3DSelect& set) {
    const int32_t record = FindNearestHit();
    SelectHit(camera, set, record);
    return record;
}

// Considers just the hits of `item`, even when another item lies nearer; without one the set ends
// up empty and the result is -1.
int32_t N3DSelector::PickNearestOf(const N3DCamera* camera, N3DSelect& set, const void* item) {
    const int32_t record = FindNearestHitOf(item);
    SelectHit(camera, set, record);
    return record;
}

} // namespace N3DCore
