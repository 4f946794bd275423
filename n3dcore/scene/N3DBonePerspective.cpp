/*
 * Derives a view and projection for each bone record from the scene camera's, then moves points
 * from where the scene camera draws them to where the bone's camera does. Update does the
 * deriving, parents before children, and must run again after the camera or a joint moves; the
 * deform functions and record queries read the stored matrices. Points are row vectors, so view *
 * projection applies the view first. A parent owns its child records, and m_records merely indexes
 * them.
 */
#include "n3dcore/scene/N3DBonePerspective.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DNodeWalk.h"

namespace N3DCore {

namespace {

using Imath::V4f;

// Least clip w accepted by the deform tests. It also tells projections apart: entry [2][3] is -1
// for a perspective and 0 for a parallel one.
constexpr float kMinW = 5e-6f;

V4f Homogeneous(const V3f& p, const M44f& m) { return V4f(p.x, p.y, p.z, 1.0f) * m; }

V3f Projected(const V3f& p, const M44f& m) {
    V3f out;
    m.multVecMatrix(p, out);
    return out;
}

V3f Translation(const M44f& m) { return V3f(m[3][0], m[3][1], m[3][2]); }

void SetTranslation(M44f& m, const V3f& t) {
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
}

V3f Dehomogenised(const V4f& q) {
    const V3f p(q.x, q.y, q.z);
    return q.w != 0.0f ? p / q.w : p;
}

// Records of the tree, parents before children.
template <class F>
void Walk(N3DBonePerspectiveRecord* record, F& f) {
    VisitTreeCarrying(
        record, true, [](const N3DBonePerspectiveRecord& r) -> const auto& { return r.children; },
        [&f](N3DBonePerspectiveRecord& r, bool) -> std::optional<bool> {
            f(r);
            return true;
        });
}

// Frees a tree of records from the leaves' side: a chain of bones deletes as deep as it is, where the
// records' own destructors would call down one frame per level.
void ReleaseRecords(std::unique_ptr<N3DBonePerspectiveRecord> top) {
    // Children move to pending before their record dies at the end of the pass, so its destructor
    // meets null pointers and does not recurse.
    std::vector<std::unique_ptr<N3DBonePerspectiveRecord>> pending;
    if (top) pending.push_back(std::move(top));
    while (!pending.empty()) {
        std::unique_ptr<N3DBonePerspectiveRecord> record = std::move(pending.back());
        pending.pop_back();
        for (auto& child : record->children) pending.push_back(std::move(child));
    }
}

} // namespace

N3DBonePerspective::~N3DBonePerspective() { ReleaseRecords(std::move(m_root)); }

// Transposes the rotation and turns the negated translation by it, which is the inverse for
// rotation and translation alone, not with scale or shear.
M44f RigidInverse(const M44f& m) {
    M44f r(m[0][0], m[1][0], m[2][0], 0.0f, m[0][1], m[1][1], m[2][1], 0.0f, m[0][2], m[1][2], m[2][2], 0.0f, 0.0f,
           0.0f, 0.0f, 1.0f);
    const V3f t = Translation(m);
    SetTranslation(r, -V3f(t.x * r[0][0] + t.y * r[1][0] + t.z * r[2][0], t.x * r[0][1] + t.y * r[1][1] + t.z * r[2][1],
                           t.x * r[0][2] + t.y * r[1][2] + t.z * r[2][2]));
    return r;
}

bool DeformPoint(V3f& p, const M44f& bone, const M44f& camera, const M44f& cameraInverse) {
    const V4f h = Homogeneous(p, bone), c = Homogeneous(p, camera);
    if (h.w < kMinW || c.w < kMinW || -h.w > h.z) return false;
    // Multiplying by c.w cancels the later division by it: h.x = 2, h.w = 4 and c.w = 10 give clip
    // x 5 and device x 0.5, while depth stays c.z / c.w.
    p = Dehomogenised(V4f(h.x / h.w * c.w, h.y / h.w * c.w, c.z, c.w) * cameraInverse);
    return true;
}

bool DeformPointComposed(V3f& p, const M44f& bone, const M44f& camera1, const M44f& camera2, const M44f& inverse1,
                         const M44f& inverse2) {
    // camera1 applies first, so for the back matrix to undo the product inverse1 has to invert
    // camera2, and inverse2 camera1.
    return DeformPoint(p, bone, camera1 * camera2, inverse1 * inverse2);
}

// Moves the triangle whole or not at all: the tests on all three corners finish before one is
// written. No model matrix is applied, so the corners must be in the space the records'
// viewProjection starts from.
bool DeformTriangleBlended(V3f& p0, V3f& p1, V3f& p2, int32_t a, int32_t i, int32_t b, const N3DVertexBones* table,
                           const M44f& camera, const M44f& back, int32_t cullMode) {
    V3f* corners[3] = {&p0, &p1, &p2};
    const int32_t indices[3] = {a, i, b};
    V4f blends[3], clips[3];
    for (int k = 0; k < 3; ++k) {
        clips[k] = Homogeneous(*corners[k], camera);
        if (clips[k].w < kMinW) return false;
    }
    for (int k = 0; k < 3; ++k) {
        const N3DVertexBones& bones = table[indices[k]];
        V4f blend(0.0f, 0.0f, 0.0f, 0.0f);
        for (int slot = 0; slot < 4; ++slot) {
            const N3DBonePerspectiveRecord* record = bones.records[slot];
            if (!record) continue;
            const V4f h = Homogeneous(*corners[k], record->viewProjection);
            if (h.w < kMinW || -h.w > h.z) return false;
            // Blending precedes the division, so a common scale on the weights cancels out. A
            // vertex with four null slots keeps w at 0 and rejects the triangle below.
            blend += bones.weights[slot] * h;
        }
        if (blend.w < kMinW) return false;
        blends[k] = blend;
    }
    if (cullMode != 0) {
        const float x0 = blends[0].x / blends[0].w, y0 = blends[0].y / blends[0].w;
        const float x1 = blends[1].x / blends[1].w, y1 = blends[1].y / blends[1].w;
        const float x2 = blends[2].x / blends[2].w, y2 = blends[2].y / blends[2].w;
        // Twice the signed area after deformation, y upward: (0,0), (1,0), (0,1) gives 1. A
        // negative cullMode rejects that triangle, a positive one keeps it, and both reject zero
        // area.
        const float s = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
        if (cullMode < 1 ? s >= 0.0f : s <= 0.0f) return false;
    }
    for (int k = 0; k < 3; ++k) {
        const V4f& c = clips[k];
        const V4f& h = blends[k];
        *corners[k] = Dehomogenised(V4f(h.x * c.w / h.w, h.y * c.w / h.w, c.z, c.w) * back);
    }
    return true;
}

// Multiplies x by a weighted ratio of bone depth to scene depth. With equal projection scales, a =
// -10 and one full-weight record whose virtualPoint.z is -2, the result is 0.8 * x. A vertex with
// no record gets x back.
float VertexPerspectiveScale(const V3f& vertex, const N3DVertexBones& bones, float x) {
    const N3DBonePerspectiveRecord* first = nullptr;
    for (const N3DBonePerspectiveRecord* record : bones.records)
        if (record && (first = record)) break;
    if (!first || !first->perspective) return x;
    const N3DBonePerspective& perspective = *first->perspective;
    const float a = Projected(vertex, perspective.view).z;
    float b = 0.0f;
    for (int slot = 0; slot < 4; ++slot) {
        const N3DBonePerspectiveRecord* record = bones.records[slot];
        if (!record) continue;
        b += bones.weights[slot] * (a - record->virtualPoint.z) / record->projection[0][0];
    }
    b = -b;
    return x * b * (perspective.projection[0][0] / -a);
}

// ---- Record ----

N3DBonePerspectiveRecord::N3DBonePerspectiveRecord(N3DBonePerspective* owner, N3DBonePerspectiveRecord* parentRecord)
    : parent(parentRecord), perspective(owner) {}

N3DCamera* N3DBonePerspectiveRecord::GetCamera() const { return perspective ? perspective->GetCamera() : nullptr; }

const M44f& N3DBonePerspectiveRecord::GetCameraViewProjection() const { return perspective->viewProjection; }

const M44f& N3DBonePerspectiveRecord::GetCameraInverseViewProjection() const {
    return perspective->inverseViewProjection;
}

M44f N3DBonePerspectiveRecord::GetModelViewProjection() const { return perspective->model * viewProjection; }

M44f N3DBonePerspectiveRecord::GetCameraModelViewProjection() const {
    return perspective->model * perspective->viewProjection;
}

void N3DBonePerspectiveRecord::SetModelView(const M44f& matrix) { perspective->SetModelView(matrix); }

void N3DBonePerspectiveRecord::DeformPoints(V3f* points, int32_t count) const {
    const M44f bone = GetModelViewProjection(), camera = GetCameraModelViewProjection();
    const M44f back = perspective->GetDeviceToModel();
    for (int32_t k = 0; k < count; ++k) {
        const V4f h = Homogeneous(points[k], bone), c = Homogeneous(points[k], camera);
        V4f device;
        if (h.w <= 0.0f && c.w > 0.0f) {
            // Seen by the scene camera but not by this bone's: sent 1e8 units off along the same screen ray,
            // so triangles through it run off the edge rather than flip over.
            const float scale = 1e8f / std::sqrt(h.x * h.x + h.y * h.y);
            // With w set to 1 the depth has to be divided beforehand; the other branch leaves that
            // to Dehomogenised.
            device = V4f(h.x * scale, h.y * scale, c.z / c.w, 1.0f);
        } else {
            device = V4f(h.x * c.w / h.w, h.y * c.w / h.w, c.z, c.w);
        }
        points[k] = Dehomogenised(device * back);
    }
}

V3f N3DBonePerspectiveRecord::WorldToScreen(const V3f& p) const {
    const N3DCamera* cam = GetCamera();
    if (!cam) return V3f(0.0f);
    const V4f h = Homogeneous(p, viewProjection);
    // Pixel y grows downward, hence the subtraction: at 800 by 600, device (0.5, 0.5) becomes
    // (600, 150). z stays the device depth, which ScreenToWorld needs back.
    return V3f(float(cam->GetViewportWidth()) * (h.x / h.w * 0.5f + 0.5f),
               float(cam->GetViewportHeight()) * (0.5f - h.y / h.w * 0.5f), h.z / h.w);
}

V3f N3DBonePerspectiveRecord::ScreenToWorld(const V3f& s) const {
    const N3DCamera* cam = GetCamera();
    if (!cam) return V3f(0.0f);
    const V4f n((s.x / float(cam->GetViewportWidth()) - 0.5f) * 2.0f,
                (s.y / float(cam->GetViewportHeight()) - 0.5f) * -2.0f, s.z, 1.0f);
    return Dehomogenised(n * inverseViewProjection);
}

float N3DBonePerspectiveRecord::PixelsPerUnit(const V3f& p) const {
    const N3DCamera* cam = GetCamera();
    if (!cam) return 4.0f;
    const V3f e = Projected(p, view);
    return -(projection[1][1] * 0.5f * float(cam->GetViewportHeight())) / e.z;
}

float N3DBonePerspectiveRecord::ScaledDistance(const V3f& p, float length) const {
    const N3DCamera* cam = GetCamera();
    if (!cam) return 1.0f;
    const V3f e = Projected(p, view);
    const float r = e.length(), h = -e.z;
    const float unit = h / projection[1][1] * 2.0f / float(cam->GetViewportHeight()) * length;
    const float k = unit * unit;
    // unit is the world size of length pixels at p's depth, and the result uses the smaller root
    // of n*y^2 - 2*o*y + k = 0. On the view axis with h = r = 4 and unit = 3, y = (17 - 8) / 25
    // and the result is 2.4: the radius of a sphere whose outline has radius 3 at that depth. The
    // inner root's argument equals r^4 / 4 + k * (r^2 - h^2), not negative since r >= h.
    const float o = r * r / 2.0f + k, n = k + h * h;
    return h * std::sqrt((o - std::sqrt(o * o - k * n)) / n);
}

bool N3DBonePerspectiveRecord::GetEyePlane(double plane[4]) const {
    const N3DCamera* cam = GetCamera();
    if (!cam) return false;
    const V3f n = cam->GetViewDirection();
    if (n.length2() == 0.0f) return false;
    plane[0] = n.x;
    plane[1] = n.y;
    plane[2] = n.z;
    // For a standard perspective matrix the quotient is minus the near distance: near 1 and far 3
    // give -3 / (1 + 2) = -1. The plane then lies that far ahead of eye.
    plane[3] = -((n ^ eye) - projection[3][2] / (1.0f - projection[2][2]));
    return true;
}

// ---- The bone tree ----

N3DBonePerspectiveRecord* N3DBonePerspective::AddRecord(N3DBonePerspectiveRecord* parentRecord, N3DNode* start,
                                                        N3DNode* end) {
    auto record = std::make_unique<N3DBonePerspectiveRecord>(this, parentRecord);
    record->startNode = start;
    record->endNode = end;
    if (start) record->startName = start->name;
    if (end) record->endName = end->name;
    N3DBonePerspectiveRecord* added = record.get();
    if (parentRecord) {
        parentRecord->children.push_back(std::move(record));
    } else {
        // The index is emptied before the old records go, so no entry points at a freed one.
        m_records.clear();
        ReleaseRecords(std::exchange(m_root, std::move(record)));
    }
    // A start joint added twice resolves to its latest record; a record without one cannot be
    // found.
    if (start) m_records[start] = added;
    return added;
}

N3DBonePerspectiveRecord* N3DBonePerspective::FindRecord(const N3DNode* node) const {
    if (!node) return nullptr;
    const auto it = m_records.find(node);
    return it == m_records.end() ? nullptr : it->second;
}

bool N3DBonePerspective::IsPerspectiveActive() const {
    if (!enabled || !camera) return false;
    try {
        return std::fabs(camera->GetProjectionMatrix()[2][3]) >= kMinW;
    } catch (const std::exception&) {
        return false;
    }
}

// matrix is model * view, so inverseView must come from an Update made with that same view.
void N3DBonePerspective::SetModelView(const M44f& matrix) { model = matrix * inverseView; }

// Undoes model * view * projection in reverse order; model may hold scale, which RigidInverse
// could not undo.
M44f N3DBonePerspective::GetDeviceToModel() const { return inverseProjection * (model * view).inverse(false); }

template <class F>
void N3DBonePerspective::ForEach(F&& f) {
    Walk(m_root.get(), f);
}

void N3DBonePerspective::ComputeProjections() {
    ForEach([this](N3DBonePerspectiveRecord& r) {
        const float zParent = r.parent ? r.parent->virtualPoint.z : 0.0f;
        const M44f& base = r.parent ? r.parent->baseProjection : projection;
        // The factor keeps sizes at the joint's depth while the eye point moves from the parent's
        // virtualPoint to this one: start z 0.9, virtual z 0.45 and parent z 0 give 0.5. Factors
        // accumulate down the chain through baseProjection.
        const float denominator = r.startScreen.z - zParent;
        // Zero depth difference to the parent: reuse the parent's scale instead of dividing by zero.
        const float factor = denominator != 0.0f ? (r.startScreen.z - r.virtualPoint.z) / denominator : 1.0f;
        r.baseProjection = base;
        r.baseProjection[0][0] *= factor;
        r.baseProjection[1][1] *= factor;
    });
    ForEach([this](N3DBonePerspectiveRecord& r) {
        const M44f& pinned = r.parent ? r.parent->viewProjection : viewProjection;
        const M44f own = r.view * r.baseProjection;
        const V3f a = Projected(r.startWorld, r.view);
        const V4f s = Homogeneous(r.startWorld, own);
        // The device-space gap between where the parent's finished camera draws the joint and
        // where this one does. Row 2 is multiplied by eye z: with s.w = 10, a.z = -10 and o.x =
        // 0.2 the entry changes by -0.2, clip x by 2 and device x by the wanted 0.2.
        const V3f o = Projected(r.startWorld, pinned) - Projected(r.startWorld, own);
        r.projection = r.baseProjection;
        if (a.z != 0.0f) {
            r.projection[2][0] += s.w * o.x / a.z;
            r.projection[2][1] += s.w * o.y / a.z;
        }
        r.viewProjection = r.view * r.projection;
        r.inverseViewProjection = InvertProjectionMatrix(r.projection) * RigidInverse(r.view);
        r.eye = Translation(RigidInverse(r.view));
    });
}

void N3DBonePerspective::Update() {
    // Each early return, here and below, leaves the results of the last full run in place.
    if (!enabled || !camera || !m_root) return;
    M44f cameraProjection;
    try {
        cameraProjection = camera->GetProjectionMatrix();
    } catch (const std::exception&) {
        return;
    }
    if (std::fabs(cameraProjection[2][3]) < kMinW) return;
    view = camera->GetViewMatrix();
    projection = cameraProjection;
    viewProjection = view * projection;
    inverseView = RigidInverse(view);
    inverseProjection = InvertProjectionMatrix(projection);
    inverseViewProjection = inverseProjection * inverseView;

    if (!m_root->parent) {
        m_root->eye = camera->GetPosition();
        // A zero virtualPoint makes the root's factor 1, so the root starts out as the scene
        // camera and its descendants depart from it.
        m_root->virtualPoint = V3f(0.0f);
        m_root->view = view;
    }
    ForEach([this](N3DBonePerspectiveRecord& r) {
        if (!r.startNode || !r.endNode) return;
        r.startWorld = r.startNode->GetWorldPosition();
        r.endWorld = r.endNode->GetWorldPosition();
        r.startScreen = Projected(r.startWorld, viewProjection);
        r.endScreen = Projected(r.endWorld, viewProjection);
        r.radius = (r.startWorld - r.endWorld).length() / 4.0f;
    });
    // Builds on the parent's virtualPoint and view, so parents must come first. d grows as the
    // bone points into depth: |dir.z| = 0.5, depthGain 1 and strength 0.8 give 0.4, placing the
    // point 40% of the way from the parent's to the bone's farther end.
    ForEach([](N3DBonePerspectiveRecord& r) {
        if (!r.parent) return;
        const N3DBonePerspectiveRecord& p = *r.parent;
        const V3f dir = (r.endScreen - r.startScreen).normalized();
        const float d = std::fabs(dir.z) * r.depthGain * r.strength;
        const V3f& far = r.startScreen.z <= r.endScreen.z ? r.endScreen : r.startScreen;
        r.virtualPoint = (1.0f - d) * p.virtualPoint + d * far;
        r.view = p.view;
        SetTranslation(r.view, Translation(r.view) - (r.virtualPoint - p.virtualPoint));
    });
    ComputeProjections();

    if (separation) {
        std::vector<N3DBonePerspectiveRecord*> all;
        ForEach([&all](N3DBonePerspectiveRecord& r) { all.push_back(&r); });
        for (N3DBonePerspectiveRecord* r : all) {
            r->push = V3f(0.0f);
            r->valid = r->endNode != nullptr;
            if (!r->valid) continue;
            V3f end = r->endWorld;
            // A second point one unit along the camera's right axis, deformed like the end,
            // measures how long a unit is once this bone draws it.
            V3f side = r->endWorld + V3f(r->view[0][0], r->view[1][0], r->view[2][0]);
            if (!DeformPoint(end, r->viewProjection, viewProjection, inverseViewProjection) ||
                !DeformPoint(side, r->viewProjection, viewProjection, inverseViewProjection))
                r->valid = false;
            const float f = r->endScreen.z, g = r->startScreen.z, h = r->virtualPoint.z;
            const float q = f * ((f - g) * r->projection[0][0]) / ((h - f) * projection[0][0] * (h - g));
            // The two forms meet at |q| = 0.05, where both give a size of 20; below that the
            // factor shrinks toward 0 instead of growing without bound.
            r->depthFactor = std::fabs(q) >= 0.05f ? 1.0f / q : float(q * 399.99998807907133);
            if (r->valid) {
                r->deformedEnd = end;
                r->unitLength = (side - end).length();
            }
        }
        for (N3DBonePerspectiveRecord* a : all) {
            for (N3DBonePerspectiveRecord* b : all) {
                // Parent and child may overlap. Other valid pairs come up twice with the roles
                // swapped, and each time just a is pushed.
                if (a == b || a->parent == b || b->parent == a || !a->valid || !b->valid) continue;
                const V3f k(a->view[0][2], a->view[1][2], a->view[2][2]);
                const V3f v = a->endWorld - b->endWorld;
                const float m = a->radius + b->radius;
                const float f = v.length() / m;
                const float o = b->unitLength * b->radius + a->unitLength * a->radius;
                // The spacing wanted once drawn, reduced when the bones already overlap in the
                // world: ends 3 apart with radii 2 and 2 give f = 0.75, so three quarters of o.
                const float r = f < 1.0f ? f * o : o;
                V3f u = a->deformedEnd - b->deformedEnd;
                const float g = o / m;
                float d = u ^ k;
                // Deforming enlarges sideways offsets but keeps scene depth, so the part of u
                // along k is scaled by the mean enlargement g to match.
                u += (g - 1.0f) * d * k;
                const float u2 = u.length2();
                if (!(u2 < r * r)) continue;
                d *= g;
                if (u2 - d * d == 0.0f) continue;
                // Lengthens the sideways part until the whole offset measures r: with r = 5, d = 3
                // and a sideways length of 2, the bracket is 1 and the length becomes 4. Ends in
                // line with the view have no such direction and were skipped.
                const V3f lateral = (std::sqrt((r * r - d * d) / (u2 - d * d)) - 1.0f) * (u - d * k);
                V3f pushed = lateral * 0.5f * a->depthFactor;
                if (pushed.length() > 30.0f) pushed = pushed.normalized() * 30.0f;
                a->push += pushed;
            }
        }
        // Views change after all pairs are summed, so the order of pairs does not affect the
        // overlap tests.
        for (N3DBonePerspectiveRecord* r : all) {
            if (r->push == V3f(0.0f)) continue;
            const M44f& w = r->view;
            const V3f& p = r->push;
            const V3f turned(p.x * w[0][0] + p.y * w[1][0] + p.z * w[2][0], p.x * w[0][1] + p.y * w[1][1] + p.z * w[2][1],
                             p.x * w[0][2] + p.y * w[1][2] + p.z * w[2][2]);
            SetTranslation(r->view, Translation(r->view) - turned);
        }
        ComputeProjections();
    }
    ForEach([this](N3DBonePerspectiveRecord& r) {
        // Has to come last, since ComputeProjections would overwrite this entry with the scene's.
        // It feeds clip z alone, so screen positions hold while the near plane scales: half the
        // scene's [1][1] halves its distance.
        r.projection[3][2] = (r.projection[1][1] / projection[1][1]) * projection[3][2];
        r.viewProjection = r.view * r.projection;
        r.inverseViewProjection = InvertProjectionMatrix(r.projection) * RigidInverse(r.view);
    });
}

} // namespace N3DCore
