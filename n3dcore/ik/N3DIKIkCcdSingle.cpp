/*
 * Solves one route by cyclic coordinate descent: joint after joint turns so that an effector
 * swings toward a target, and the motion is carried over to the bodies along the route. SetRoute
 * comes first, because the other methods work through routeInfo. LoadFrames or
 * LoadFramesFromBodies then fills two equal sets of frames; RunCcd turns currentFrames and keeps
 * startFrames as the reference for the change it writes into the float records. It does not
 * refresh startFrames, so frames must be loaded again before another run, or the first change is
 * applied twice. RotateHjoint bypasses the frames and turns the records directly.
 */
#include "n3dcore/ik/N3DIKIkCcdSingle.h"

#include <algorithm>
#include <cmath>

#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKMatrix.h"
#include "n3dcore/ik/N3DIKRoute.h"

namespace N3DCore {

using Imath::M44d;
using Imath::M44f;

namespace {

// Forces the last column to 0, 0, 0, 1 whatever the source holds there. Row 3 is the position and
// points are row vectors, so a world-space turn is multiplied on the right of a frame.
M44d FrameOf(const M44f& m) {
    M44d d;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d[i][j] = m[i][j];
    d[0][3] = d[1][3] = d[2][3] = 0.0;
    d[3][3] = 1.0;
    return d;
}

// The first count frames hold finite values only.
bool AllFinite(const std::vector<M44d>& frames, size_t count) {
    // A list shorter than count still passes, which is why RunCcd compares the sizes before
    // calling this.
    for (size_t f = 0; f < count && f < frames.size(); ++f)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (!std::isfinite(frames[f][i][j])) return false;
    return true;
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
    // n hjoints link n + 1 bodies, so a route of 3 needs 4 frames. They are identity matrices
    // until one of the load methods fills them.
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
        // An hjoint with no moving-side body keeps the frame it had and does not fail the load. A
        // body without a record does fail it, and by then the earlier frames are already replaced.
        if (!h || !h->mate || !h->mate->body) continue;
        const N3DIKBodyMatrix* r = recordOf(h->mate->body);
        if (!r) return false;
        currentFrames[i] = startFrames[i] = FrameOf(r->matrix);
        // Each frame comes from a mate's body, so the last hjoint's own body is left over and
        // supplies frame n.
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
        // Unlike in LoadFrames, a missing fixed-side body leaves frame n as it was and the call
        // still succeeds.
        if (i + 1 == n && h->body) currentFrames[n] = startFrames[n] = FrameOf(h->body->worldMatrix);
    }
    return true;
}

namespace {

bool IsWhole(const N3DIKHjoint* h) { return h && h->mate && h->body && h->mate->body; }

} // namespace

// Needs routeInfo to be set; CountFromBody tests it before calling.
bool N3DIKIkCcdSingle::RouteIsWhole() const {
    for (const N3DIKHjoint* h : routeInfo->GetHjoints())
        if (!IsWhole(h)) return false;
    return true;
}

// False means a null argument, no route, or an incomplete hjoint met before the match. A body that
// is simply not found gives true with a null result.
bool N3DIKIkCcdSingle::FindNextBody(const N3DIKBody* body, N3DIKBody** out) const {
    if (!body || !out || !routeInfo) return false;
    *out = nullptr;
    const N3DIKHjointList& route = routeInfo->GetHjoints();
    for (size_t i = 0; i < route.size(); ++i) {
        const N3DIKHjoint* h = route[i];
        if (!IsWhole(h)) return false;
        // The last hjoint counts only if it leads to endBody; otherwise the search stops before it
        // and the body on its moving side has no next body.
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
    // Searching from the fixed end means that the hjoint nearest that end wins if a body occurs
    // more than once.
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
        // On a route of 3 hjoints, starting from the body at hjoint 1 gives 2, or 1 when the last
        // hjoint does not lead to endBody. A body that is not on a moving side gives 0.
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
        // With 5 hjoints, moving met at 1 and fixed at 3, the flags become 0 1 1 0 0. If hjoint 2
        // has kind 2, the step after the loop makes them 0 1 1 1 0. If fixed is met first or is
        // the same body, nothing is marked.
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
                        // Only the first record of a body is taken out; a second record of the
                        // same body would still count as free.
                        free[r] = 0;
                        break;
                    }
    }
    // With no free record the box is a single point at the origin and the result is zero.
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
            // The else is enough because lo and hi start from the same point, so no coordinate can
            // lie below one and above the other.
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
    // No factor is above zero, so the product is the negated volume: a box from (0, 0, 0) to (1,
    // 2, 3) gives -6. A single body or a flat box gives zero.
    return (lo.x - hi.x) * (lo.y - hi.y) * (lo.z - hi.z);
}

namespace {

using Imath::V3d;

V3d RowTimes(const V3d& v, const M44d& m) { return TransformVectorDouble(v, m); }

// Sets the translation so that p stays where it is. For a quarter turn taking (1, 0, 0) to (0, 1,
// 0) and p = (1, 0, 0), the translation is (1, -1, 0), which brings p back to itself.
void AboutPoint(M44d& r, const V3d& p) {
    const V3d turned = RowTimes(p, r);
    for (int j = 0; j < 3; ++j) r[3][j] = p[j] - turned[j];
}

void AboutPoint(M44f& r, const Imath::V3f& p) {
    for (int j = 0; j < 3; ++j) r[3][j] = p[j] - (p.x * r[0][j] + p.y * r[1][j] + p.z * r[2][j]);
}

// Transposing inverts the rotation only while the axes are orthonormal, so a scaled or sheared
// frame would give a wrong result.
M44d RigidInverse(const M44d& m) {
    M44d out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = m[j][i];
    const V3d t(m[3][0], m[3][1], m[3][2]);
    const V3d back = RowTimes(t, out);
    for (int j = 0; j < 3; ++j) out[3][j] = -back[j];
    return out;
}

N3DIKBodyMatrix* RecordOf(const N3DIKBodyMatrixIndex& index, N3DIKBody* b) {
    const auto it = b ? index.find(b) : index.end();
    return it == index.end() ? nullptr : it->second;
}

// Orthonormalizing after the product keeps rounding from building up into scale or shear when a
// record is turned many times. Source and result are the same matrix, so the multiply must
// tolerate that.
void TurnRecord(N3DIKBodyMatrix& r, const M44f& delta) {
    N3DIKMulMatrixF(r.matrix, delta, r.matrix);
    N3DIKOrthonormalizeF(r.matrix, r.matrix);
}

} // namespace

bool N3DIKIkCcdSingle::RunCcd(const Imath::V3f& target, const N3DIKBodyMatrixIndex& index, bool limits,
                              bool stiffnessOrder, bool stiffnessWeight, const std::vector<int32_t>* active,
                              float passWeight, int32_t passes) {
    if (!routeInfo) return false;
    const N3DIKHjointList& route = routeInfo->GetHjoints();
    const size_t n = route.size();
    // Stays 0 when there is no active list or none of its entries is 1, which makes frame 0 the
    // effector.
    size_t e = 0;
    if (active)
        for (size_t k = 0; k < active->size() && k < n; ++k)
            if ((*active)[k] == 1) {
                e = k;
                break;
            }
    if (!IsFiniteIKPoint(target)) return false;
    if (n == 0) return true;
    if (!route[e] || !route[e]->mate) return false;
    if (currentFrames.size() < n + 1 || startFrames.size() < n + 1) return false;
    if (!AllFinite(currentFrames, n + 1) || !AllFinite(startFrames, n + 1)) return false;
    const V3d goal(target.x, target.y, target.z);
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (size_t k = 0; k < n; ++k) {
            float w = 1.0f;
            N3DIKHjoint* h = nullptr;
            int32_t i = 0;
            // k is only the place in the turning order; i is the hjoint's index on the route, and
            // frames and active flags must be looked up with i.
            if (!routeInfo->GetJoint(int32_t(k), stiffnessOrder, stiffnessWeight, &h, &i, &w) || !h) return false;
            // Kinds 3 and 4 never turn.
            if (h->kind == 3 || h->kind == 4) continue;
            N3DIKHjoint* o = h->mate;
            if (!o) return false;
            if (active && (size_t(i) >= active->size() || (*active)[size_t(i)] == 0)) continue;
            // Read again for each joint, because every earlier turn in the pass has already moved
            // the effector.
            const M44d& effector = currentFrames[e];
            const V3d E(effector[3][0], effector[3][1], effector[3][2]);
            const V3d J = o->GetWorldPositionDouble(currentFrames[size_t(i)]);
            const V3d K = E - J, T = goal - J;
            const double lk = N3DIKLength(K), lt = N3DIKLength(T);
            // With the joint practically on the effector or the goal there is no direction to
            // measure, and the division below would blow up.
            if (lk * lt < 0.0001) continue;
            // Rounding can push the cosine just past 1, where acos returns NaN. For K = (1, 0, 0)
            // and T = (0, 1, 0) the angle is about 1.571 around z; weights of 0.5 and 0.5 cut it
            // to about 0.393.
            double angle = std::acos(std::clamp(K.dot(T) / (lk * lt), -1.0, 1.0));
            if (stiffnessWeight) angle = angle * w * passWeight;
            V3d axis = K.cross(T);
            const double la = N3DIKLength(axis);
            // Parallel directions define no axis. That covers an effector already in line with the
            // goal and also one pointing exactly away from it.
            if (la < 0.0001) continue;
            axis /= la;
            M44d R;
            N3DIKAxisAngleMatrixD(axis.x, axis.y, axis.z, angle, R);
            if (limits) {
                N3DIKLimitRelativeRotation(currentFrames[size_t(i) + 1], o->body, stiffnessOrder, currentFrames[size_t(i)],
                                           h->body, R);
                // A limited turn that no longer swings the effector about the wanted axis is left out.
                const V3d c = K.cross(RowTimes(K, R));
                const double lc = N3DIKLength(c);
                // 0.1 allows the axis to stray by about 84 degrees. A turn limited to almost
                // nothing has no usable axis, so it skips this test and is applied.
                if (lc > 0.0001 && (c / lc).dot(axis) < 0.1) continue;
                N3DIKOrthonormalizeD(R, R);
            }
            // Comes after limiting and orthonormalizing because the translation depends on the
            // final rotation; changing R afterwards would pull the joint apart.
            AboutPoint(R, J);
            // Frames up to i are on the moving side and turn as one piece. On a route of 4,
            // turning hjoint 2 moves frames 0, 1 and 2, while 3 and 4 stay.
            for (size_t m = 0; m <= size_t(i); ++m) N3DIKMulMatrixD(currentFrames[m], R, currentFrames[m]);
        }
    }
    // A turn gone non-finite is never written into the records.
    if (!AllFinite(currentFrames, n + 1)) return false;
    const auto& segments = routeInfo->GetSegmentSets();
    for (size_t d = 0; d < n && d < segments.size(); ++d) {
        M44d change;
        // The inverse of the start frame times the current frame is the world-space change.
        // Without rotation, a frame going from x = 2 to x = 5 gives a shift of 3, so a body of
        // that segment at x = 10 ends at 13.
        N3DIKMulMatrixD(RigidInverse(startFrames[d]), currentFrames[d], change);
        M44f delta;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) delta[r][c] = float(change[r][c]);
        N3DIKOrthonormalizeF(delta, delta);
        // Bodies without a record are passed over. A body listed in two segments would be turned
        // by both changes.
        for (N3DIKBody* b : segments[d])
            if (N3DIKBodyMatrix* r = RecordOf(index, b)) TurnRecord(*r, delta);
    }
    return true;
}

bool N3DIKIkCcdSingle::RotateHjoint(N3DIKBody* body, const M44f& rotation, bool limits, bool decelerate,
                                    const N3DIKBodyMatrixIndex& index) {
    if (!routeInfo || routeInfo->GetHjoints().empty()) return false;
    const N3DIKHjointList& route = routeInfo->GetHjoints();
    size_t i = 0;
    while (i < route.size() && !(route[i] && route[i]->mate && route[i]->mate->body == body)) ++i;
    if (i == route.size()) return false;
    const N3DIKHjoint* h = route[i];
    N3DIKBodyMatrix* w = RecordOf(index, body);
    if (!w) return false;
    // Taken from the record as it is now, so the pivot follows turns already written to the
    // working set.
    const Imath::V3f p = h->mate->GetWorldPosition(w->matrix);
    M44f r = rotation;
    if (limits) {
        N3DIKBodyMatrix* u = RecordOf(index, h->body);
        if (!u) return false;
        M44d rd = FrameOf(r), fu = FrameOf(u->matrix), fw = FrameOf(w->matrix);
        // Only the rotation is limited and copied back; the translation passed in is dropped here,
        // and AboutPoint replaces it in either case.
        for (int j = 0; j < 3; ++j) rd[3][j] = 0.0;
        N3DIKLimitRelativeRotation(fu, body, decelerate, fw, h->body, rd);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) r[a][b] = float(rd[a][b]);
    }
    N3DIKOrthonormalizeF(r, r);
    r[0][3] = r[1][3] = r[2][3] = 0.0f;
    r[3][3] = 1.0f;
    AboutPoint(r, p);
    const auto& segments = routeInfo->GetSegmentSets();
    // The segments from the moving end through hjoint i share one turn about the same pivot, which
    // keeps their poses relative to each other. currentFrames is not updated, so load the frames
    // again before RunCcd.
    for (size_t m = 0; m <= i && m < segments.size(); ++m)
        for (N3DIKBody* b : segments[m])
            if (N3DIKBodyMatrix* rec = RecordOf(index, b)) TurnRecord(*rec, r);
    return true;
}

} // namespace N3DCore
