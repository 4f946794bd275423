#include "n3dcore/ik/N3DIKIkCcdSingle.h"

#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKIkManager.h"

namespace N3DCore {

using Imath::M44d;
using Imath::M44f;

namespace {

M44d FrameOf(const M44f& m) {
    M44d d;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d[i][j] = m[i][j];
    d[0][3] = d[1][3] = d[2][3] = 0.0;
    d[3][3] = 1.0;
    return d;
}

} // namespace

N3DIKIkCcdSingle::N3DIKIkCcdSingle(int32_t k, N3DIKBody* start, N3DIKBody* end, N3DIKIkManager* m)
    : kind(k), startBody(start), endBody(end), manager(m) {}

N3DIKIkCcdSingle::~N3DIKIkCcdSingle() {
    if (routeInfo) routeInfo->Release();
    routeInfo = nullptr;
}

bool N3DIKIkCcdSingle::SetRoute(const N3DIKHjointList* hjoints) {
    if (!hjoints) return false;
    N3DIKIkManager* m = manager ? manager : N3DIKIkManager::GetInstance(nullptr);
    if (!m) return false;
    N3DIKCcdRouteInfo* info = m->CreateCcdRouteInfo(hjoints);
    if (!info) return false;
    routeInfo = info;
    currentFrames.assign(hjoints->size() + 1, M44d());
    startFrames.assign(hjoints->size() + 1, M44d());
    return true;
}

bool N3DIKIkCcdSingle::LoadFrames(const N3DIKBodyMatrixIndex& index) {
    if (!routeInfo) return false;
    const N3DIKHjointList& route = routeInfo->GetHjoints();
    const size_t n = route.size();
    if (currentFrames.size() < n + 1) currentFrames.resize(n + 1);
    if (startFrames.size() < n + 1) startFrames.resize(n + 1);
    auto recordOf = [&index](N3DIKBody* b) -> const N3DIKBodyMatrix* {
        const auto it = b ? index.find(b) : index.end();
        return it == index.end() ? nullptr : it->second;
    };
    for (size_t i = 0; i < n; ++i) {
        const N3DIKHjoint* h = route[i];
        if (!h || !h->mate || !h->mate->body) continue;
        const N3DIKBodyMatrix* r = recordOf(h->mate->body);
        if (!r) return false;
        currentFrames[i] = startFrames[i] = FrameOf(r->matrix);
        if (i + 1 == n) {
            const N3DIKBodyMatrix* e = recordOf(h->body);
            if (!e) return false;
            currentFrames[n] = startFrames[n] = FrameOf(e->matrix);
        }
    }
    return true;
}

bool N3DIKIkCcdSingle::LoadFramesFromBodies() {
    if (!routeInfo) return false;
    const N3DIKHjointList& route = routeInfo->GetHjoints();
    const size_t n = route.size();
    if (currentFrames.size() < n + 1) currentFrames.resize(n + 1);
    if (startFrames.size() < n + 1) startFrames.resize(n + 1);
    for (size_t i = 0; i < n; ++i) {
        const N3DIKHjoint* h = route[i];
        if (!h || !h->mate || !h->mate->body) continue;
        currentFrames[i] = startFrames[i] = FrameOf(h->mate->body->worldMatrix);
        if (i + 1 == n && h->body) currentFrames[n] = startFrames[n] = FrameOf(h->body->worldMatrix);
    }
    return true;
}

namespace {

bool IsWhole(const N3DIKHjoint* h) { return h && h->mate && h->body && h->mate->body; }

} // namespace

bool N3DIKIkCcdSingle::RouteIsWhole() const {
    for (const N3DIKHjoint* h : routeInfo->GetHjoints())
        if (!IsWhole(h)) return false;
    return true;
}

bool N3DIKIkCcdSingle::FindNextBody(const N3DIKBody* body, N3DIKBody** out) const {
    if (!body || !out || !routeInfo) return false;
    *out = nullptr;
    const N3DIKHjointList& route = routeInfo->GetHjoints();
    for (size_t i = 0; i < route.size(); ++i) {
        const N3DIKHjoint* h = route[i];
        if (!IsWhole(h)) return false;
        if (i + 1 == route.size() && h->body != endBody) break;
        if (h->mate->body == body) {
            *out = h->body;
            break;
        }
    }
    return true;
}

bool N3DIKIkCcdSingle::FindPreviousBody(const N3DIKBody* body, N3DIKBody** out) const {
    if (!body || !out || !routeInfo) return false;
    *out = nullptr;
    const N3DIKHjointList& route = routeInfo->GetHjoints();
    for (size_t i = route.size(); i-- > 0;) {
        const N3DIKHjoint* h = route[i];
        if (!IsWhole(h)) return false;
        if (h->body != body || (i + 1 == route.size() && h->body != endBody)) continue;
        *out = h->mate->body;
        break;
    }
    return true;
}

bool N3DIKIkCcdSingle::CountFromBody(const N3DIKBody* body, int32_t* count) const {
    if (!body || !count || !endBody || !routeInfo || !RouteIsWhole()) return false;
    const N3DIKHjointList& route = routeInfo->GetHjoints();
    int32_t n = 0;
    bool counting = false;
    for (size_t i = 0; i < route.size(); ++i) {
        const N3DIKHjoint* h = route[i];
        if (h->mate->body == body) counting = true;
        if (counting && !(i + 1 == route.size() && h->body != endBody)) ++n;
    }
    *count = n;
    return true;
}

bool N3DIKIkCcdSingle::MarkActiveJoints(const N3DIKBody* moving, const N3DIKBody* fixed,
                                        std::vector<int32_t>* active) const {
    if (!routeInfo || !moving || !fixed || !active) return false;
    const N3DIKHjointList& route = routeInfo->GetHjoints();
    for (const N3DIKHjoint* h : route)
        if (!h || !h->mate || !h->mate->body) return false;
    active->assign(route.size(), 0);
    bool metMoving = false, metFixed = false;
    int32_t last = -1;
    for (size_t i = 0; i < route.size(); ++i) {
        const N3DIKBody* b = route[i]->mate->body;
        metMoving = metMoving || b == moving;
        metFixed = metFixed || b == fixed;
        if (metMoving && !metFixed) {
            (*active)[i] = 1;
            last = int32_t(i);
        }
    }
    // A kind-2 joint turns together with the one after it.
    if (last >= 0 && route[size_t(last)]->kind == 2 && size_t(last) + 1 < route.size()) (*active)[size_t(last) + 1] = 1;
    return true;
}

float N3DIKIkCcdSingle::FreeVolume(const N3DIKBodyMatrixList& workingSet, Imath::Box3f* bounds) const {
    std::vector<char> free(workingSet.size(), 1);
    if (routeInfo) {
        for (const N3DIKBodySet& segment : routeInfo->GetSegmentSets())
            for (const N3DIKBody* b : segment)
                for (size_t r = 0; r < workingSet.size(); ++r)
                    if (workingSet[r].body == b) {
                        free[r] = 0;
                        break;
                    }
    }
    Imath::V3f lo(0.0f), hi(0.0f);
    bool any = false;
    for (size_t r = 0; r < workingSet.size(); ++r) {
        if (!free[r]) continue;
        const Imath::M44f& m = workingSet[r].matrix;
        const Imath::V3f p(m[3][0], m[3][1], m[3][2]);
        if (!any) {
            lo = hi = p;
            any = true;
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            if (p[a] < lo[a])
                lo[a] = p[a];
            else if (p[a] > hi[a])
                hi[a] = p[a];
        }
    }
    if (bounds) {
        bounds->min = lo;
        bounds->max = hi;
    }
    return (lo.x - hi.x) * (lo.y - hi.y) * (lo.z - hi.z);
}

} // namespace N3DCore
