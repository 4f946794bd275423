#pragma once
// Selection sets and the software picker that stands in for OpenGL's selection mode.
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include <Imath/ImathBox.h>
#include <Imath/ImathFrustum.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathPlane.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

using Imath::Box3f;
using Imath::M44f;
using Imath::V3f;

class N3DCamera;

// An ordered set of opaque items (nodes, or handle numbers of a manipulator), without duplicates.
class N3DSelect {
public:
    N3DSelect() = default;
    virtual ~N3DSelect() = default;

    void Add(void* item);
    bool Contains(const void* item) const;
    int32_t GetCount() const { return count; }
    void* GetAt(int32_t index) const;
    void* GetFirst() const { return GetAt(0); }
    void RemoveAt(int32_t index);
    void RemoveFirst() { RemoveAt(0); }
    // Removes, for each item of the other set in its order, the first equal item of this one.
    void RemoveAll(const N3DSelect& other);
    // Removes every item the predicate holds, the others keeping their order.
    template <class Predicate>
    void RemoveIf(Predicate predicate) {
        std::erase_if(m_items, predicate);
        count = int32_t(m_items.size());
    }
    void Clear();

    int32_t maxcount = 1;

private:
    std::vector<void*> m_items;
    int32_t count = 0;
};

// Cuts a polygon (n points) down to the side of the plane its normal points away from; returns the
// number of points written (at most n + 1).
int32_t CutPolygonByPlane(const V3f* in, int32_t n, const Imath::Plane3f& plane, V3f* out);
// The same for one segment: false when nothing of it remains.
bool CutSegmentByPlane(V3f& p, V3f& q, const Imath::Plane3f& plane);
// The frustum of a projection in row-vector form; false (frustum unchanged) when it is neither
// orthographic nor perspective.
bool FrustumFromProjection(const M44f& projection, Imath::Frustumf& frustum);

class N3DSelector;

class N3DPickContext {
public:
    N3DPickContext();

    void Reset();
    void SetProjection(const M44f& projection);
    void SetMatrix(const M44f& matrix) { m_modelView = matrix; }
    void MultMatrix(const M44f& matrix) { m_modelView = matrix * m_modelView; }
    void PushMatrix() { m_stack.push_back(m_modelView); }
    void PopMatrix();
    const M44f& GetMatrix() const { return m_modelView; }
    const M44f& GetProjection() const { return m_projection; }
    const Imath::Frustumf& GetFrustum() const { return m_frustum; }

    void LoadName(int32_t name);
    void EndName();
    bool TestPolygon(const V3f* points, int32_t n);
    bool TestTriangle(const V3f& a, const V3f& b, const V3f& c);
    bool TestLine(const V3f& a, const V3f& b);
    bool TestPolygonEdges(const V3f* points, int32_t n);
    bool TestTriangleEdges(const V3f& a, const V3f& b, const V3f& c);
    // Whether the box can be hit; records nothing.
    bool TestBox(const Box3f& box);
    int32_t WriteHits(N3DSelector& selector) const;

    // 0 no culling, 1 drops polygons facing away, any other value drops polygons facing the eye.
    int32_t cullMode = 0;
    // While set, LoadName does nothing.
    bool nameLock = false;

    int32_t GetCurrentName() const { return m_currentName; }
    int32_t GetCurrentHits() const { return m_currentHits; }
    float GetCurrentDepth() const { return m_currentDepth; }
    const std::vector<std::pair<int32_t, float>>& GetHitList() const { return m_hits; }

private:
    V3f ToEye(const V3f& p) const;
    bool Culled(const V3f* eye) const;
    // Cuts the transformed polygon in work buffer 0; the surviving points, or null.
    const V3f* Clip(int32_t& n);
    bool ClipSegment(V3f& p, V3f& q) const;

    int32_t m_currentName = 0;
    int32_t m_currentHits = 0;
    float m_currentDepth;
    M44f m_projection;
    M44f m_modelView;
    Imath::Frustumf m_frustum;
    Imath::Plane3f m_planes[6];
    std::vector<std::pair<int32_t, float>> m_hits;
    std::list<M44f> m_stack;
    std::vector<V3f> m_work[2];
};

class N3DSelector {
public:
    N3DSelector() = default;
    virtual ~N3DSelector() = default;

    void Reset();
    // Picking on around the viewport point in a 16 x 16 pixel rectangle, into a buffer of `words` entries.
    void StartPick(float x, float y, int32_t words, int32_t width, int32_t height);
    void ClearNames() { m_names.clear(); }
    int32_t AddName(void* item);
    void* GetNameItem(int32_t name) const;
    int32_t FindNearestHit() const;
    int32_t FindNearestHitOf(const void* item) const;
    void SelectHit(const N3DCamera* camera, N3DSelect& set, int32_t record);
    int32_t PickNearest(const N3DCamera* camera, N3DSelect& set);
    int32_t PickNearestOf(const N3DCamera* camera, N3DSelect& set, const void* item);

    std::vector<int32_t> hitBuffer;
    float pointerX = 0.0f, pointerY = 0.0f;
    float pickWidth = 0.0f, pickHeight = 0.0f;
    int32_t viewportWidth = 0, viewportHeight = 0;
    int32_t hitCount = 0;
    bool picking = false;
    V3f pickedPoint{0.0f, 0.0f, 0.0f};
    uint32_t pickedDepth = 0xFFFFFFFFu;
    uint32_t depthBound = 0xFFFFFFFFu;
    N3DPickContext context;

private:
    int32_t FindNearest(const void* item, bool anyItem) const;

    std::vector<void*> m_names;
};

} // namespace N3DCore
