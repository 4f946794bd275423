/*
 * Prepares a multi-pin solve and keeps its state. Build collects the pins and the working
 * matrices, and when the pin set differs from the stored one it drops the old routes and makes, in
 * this order, the pin routes, the bridges derived from pairs of them, and the reference marks on
 * the used pins. Frames are then reloaded for old and new routes alike. Route solvers are held by
 * raw pointer and deleted in ReleaseRoutes; matrixIndex points into bodyMatrices, so the two
 * change together. FindRouteSolver and FindSplitBodies answer questions about the finished routes.
 */
#include "n3dcore/ik/N3DIKIkCcdMulti.h"

#include <algorithm>
#include <memory>
#include <set>

#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKIkCcdSingle.h"

namespace N3DCore {

N3DIKIkCcdMulti::N3DIKIkCcdMulti(N3DIKIkManager* ik, N3DIKSkeletonManager* skeletons, N3DIKIkRootManager* roots)
    : ikManager(ik), skeletonManager(skeletons), rootManager(roots) {
    if (ikManager) ikManager->RegisterMultiSolver(this);
}

N3DIKIkCcdMulti::~N3DIKIkCcdMulti() {
    if (ikManager) ikManager->UnregisterMultiSolver(this);
    ikManager = nullptr;
    skeletonManager = nullptr;
    rootManager = nullptr;
    Clear();
}

void N3DIKIkCcdMulti::Clear() {
    draggedBody = nullptr;
    pins.clear();
    usedPins.clear();
    bodyMatrices.clear();
    matrixIndex.clear();
    ReleaseRoutes();
}

// The two route lists own their solvers: the build steps hand them over with release(), and this
// is where they are deleted. The pair records and the shallowest branch are derived from the
// routes and go with them; pins, used pins and matrices stay.
void N3DIKIkCcdMulti::ReleaseRoutes() {
    routeGroup.Clear();
    while (!pinRoutes.empty()) {
        delete pinRoutes.back();
        pinRoutes.pop_back();
    }
    while (!bridgeRoutes.empty()) {
        delete bridgeRoutes.back();
        bridgeRoutes.pop_back();
    }
    pairRecords.clear();
    shallowestBranch = nullptr;
}

namespace {

N3DIKBody* MateBody(const N3DIKHjoint* h) { return h && h->mate ? h->mate->body : nullptr; }

// A bridge list made to start at s and end at e: a leading hjoint that already stands on s is dropped, and
// the list is closed round e like a stored route.
bool NormalizeBridgeEnds(N3DIKHjointList& list, const N3DIKBody* s, const N3DIKBody* e) {
    if (list.empty() || !list.front() || !list.front()->mate) return false;
    // An entry's mate stands on the side the route comes from. A route closed past s therefore
    // reverses into a first entry that steps onto s from beyond it, which is no part of the way
    // from s to e.
    if (list.front()->mate->body != s && list.front()->body == s) list.erase(list.begin());
    if (list.empty() || !list.back()) return false;
    N3DIKHjoint* last = list.back();
    if (last->body == e) {
        N3DIKHjointIterator round(e);
        // Only the first hjoint of kind 1 on e counts. If the list already ends with it, nothing
        // is added; otherwise its mate becomes the closing entry, leading from e to the body
        // beyond.
        for (N3DIKHjoint* h = round.GetCurrent(); h; h = round.Next()) {
            if (h->kind != 1) continue;
            if (h != last) list.push_back(h->mate);
            break;
        }
    }
    return true;
}

// The mates of a's hjoints from its end back to the position, then b's hjoints from the position on.
void BridgeList(const N3DIKHjointList& a, const N3DIKHjointList& b, size_t position, N3DIKHjointList& out) {
    out.clear();
    // Taking the mate turns an entry round for the walk back. With a = [h0, h1, h2], b = [h0, k1,
    // k2] and position 1 the result is the mates of h2 and h1, then k1, k2.
    for (size_t i = a.size(); i-- > position;) out.push_back(a[i] ? a[i]->mate : nullptr);
    for (size_t i = position; i < b.size(); ++i) out.push_back(b[i]);
}

} // namespace

bool N3DIKCommonRouteStart(const N3DIKIkCcdSingle* a, const N3DIKIkCcdSingle* b, N3DIKBody** branch,
                           int32_t* position, int32_t* distanceA, int32_t* distanceB, N3DIKHjointList* aToB,
                           N3DIKHjointList* bToA) {
    if (!a || !b || !a->routeInfo || !b->routeInfo) return false;
    const N3DIKHjointList& ra = a->routeInfo->GetHjoints();
    const N3DIKHjointList& rb = b->routeInfo->GetHjoints();
    if (ra.empty()) return false;
    int32_t at = -1;
    N3DIKBody* shared = nullptr;
    // Entries are compared by the body their mate stands on, not by hjoint, up to the first
    // difference. Mate bodies D, A, B against D, A, C give position 1 and the shared body A.
    for (size_t i = 0; i < ra.size() && i < rb.size(); ++i) {
        if (MateBody(ra[i]) != MateBody(rb[i])) break;
        at = int32_t(i);
        shared = MateBody(ra[i]);
    }
    if (at < 0) return false;
    if (aToB) {
        BridgeList(ra, rb, size_t(at), *aToB);
        if (!NormalizeBridgeEnds(*aToB, a->endBody, b->endBody)) return false;
    }
    if (bToA) {
        BridgeList(rb, ra, size_t(at), *bToA);
        if (!NormalizeBridgeEnds(*bToA, b->endBody, a->endBody)) return false;
    }
    int32_t da = 0, db = 0;
    if (!a->CountFromBody(shared, &da) || !b->CountFromBody(shared, &db)) return false;
    // The single values are stored only after the last step that can fail. The two lists are
    // filled earlier, so after a false return they may hold an unusable bridge.
    if (branch) *branch = shared;
    if (position) *position = at;
    if (distanceA) *distanceA = da;
    if (distanceB) *distanceB = db;
    return true;
}

N3DIKIkRootManager* N3DIKIkCcdMulti::RootManager() const {
    return rootManager ? rootManager : N3DIKIkRootManager::GetInstance(nullptr);
}

bool N3DIKIkCcdMulti::Prepare(N3DNode* node, bool refresh) {
    if (!node) return false;
    N3DIKSkeletonManager* skeletons = skeletonManager ? skeletonManager : N3DIKSkeletonManager::GetInstance(nullptr);
    if (!skeletons) return false;
    return Build(skeletons->FindBody(node, 0), nullptr, nullptr, refresh, 0);
}

bool N3DIKIkCcdMulti::Build(N3DIKBody* dragged, const std::vector<N3DIKBody*>* bodies,
                            const N3DIKBodyMatrixList* matrices, bool refresh, int32_t /*level*/) {
    if (!dragged) return false;
    std::vector<N3DIKRootEntry> newPins;
    N3DIKBodyMatrixList working;
    N3DIKIkRootManager* roots = RootManager();
    if (bodies) {
        const auto byBody = roots ? roots->EntriesByBody() : N3DIKIkRootManager::EntriesByBodyMap();
        for (N3DIKBody* b : *bodies) {
            if (!b) continue;
            if (const auto e = byBody.find(b); e != byBody.end()) {
                newPins.push_back(*e->second);
            } else {
                newPins.emplace_back(b);
                // A body without a registered entry is held where it stands now. This is how the
                // bodies of a split sub-problem become pins.
                newPins.back().ownMatrix = b->worldMatrix;
            }
        }
        if (matrices) working = *matrices;
    } else {
        if (!roots || !roots->CollectChainEntries(dragged, &newPins, &working)) return false;
    }
    // True here does not mean that routes are ready: the stored state is left as it was, and Solve
    // itself refuses to run when there are no used pins.
    if (newPins.empty() || working.empty()) return true;
    if (!SamePins(dragged, &newPins)) {
        draggedBody = dragged;
        pins = std::move(newPins);
        usedPins.clear();
        bodyMatrices = std::move(working);
        matrixIndex.clear();
        // Filled after the move, because it stores addresses of the list's elements. The list must
        // not grow or be reordered while the index is in use.
        for (N3DIKBodyMatrix& m : bodyMatrices)
            if (m.body) matrixIndex.emplace(m.body, &m);
        // Needed before the rebuild: BuildPinRoutes and BuildBridges append to the route lists
        // without emptying them first.
        ReleaseRoutes();
        if (!BuildPinRoutes() || !BuildBridges()) return false;
        MarkPinReferences();
        splitPending = false;
    }
    ReloadFrames(refresh);
    return true;
}

void N3DIKIkCcdMulti::RefreshFrames() { ReloadFrames(true); }

void N3DIKIkCcdMulti::ReloadFrames(bool fromNodes) {
    if (fromNodes)
        for (N3DIKBodyMatrix& m : bodyMatrices)
            if (m.body) m.body->RefreshMatrix();
    // Records are brought up to date after the bodies and before the routes load their frames, so
    // that a refresh from the nodes reaches each layer in turn.
    for (N3DIKBodyMatrix& m : bodyMatrices) m.Refresh();
    for (N3DIKIkCcdSingle* r : pinRoutes)
        if (r) r->LoadFramesFromBodies();
    for (N3DIKIkCcdSingle* r : bridgeRoutes)
        if (r) r->LoadFramesFromBodies();
}

// Equal sizes plus a match for each stored pin amount to the same set as long as no list names a
// body twice. With pins A, B, C of which C was left out as shadowed, a new list B, A matches the
// used pins and the routes are kept.
bool N3DIKIkCcdMulti::SamePins(const N3DIKBody* dragged, const std::vector<N3DIKRootEntry>* newPins) const {
    if (dragged != draggedBody || !newPins) return false;
    auto within = [newPins](const std::vector<N3DIKRootEntry>& list) {
        if (list.size() != newPins->size()) return false;
        return std::all_of(list.begin(), list.end(), [newPins](const N3DIKRootEntry& e) {
            return std::any_of(newPins->begin(), newPins->end(), [&e](const N3DIKRootEntry& p) { return p.body == e.body; });
        });
    };
    return within(pins) || within(usedPins);
}

bool N3DIKIkCcdMulti::BuildPinRoutes() {
    if (!draggedBody || pins.empty()) return false;
    routeGroup.Clear();
    usedPins.clear();
    for (size_t i = 0; i < pins.size(); ++i) {
        N3DIKBody* pin = pins[i].body;
        if (!pin) return false;
        // A pin that cannot be reached from the dragged body is left out of the used pins; that is
        // not a failure.
        if (routeGroup.BuildRoutes(draggedBody, pin) == 0) continue;
        // This pointer is still read after further BuildRoutes calls below, so the route group has
        // to keep a stored list in place while others are added.
        const N3DIKHjointList* route = routeGroup.FindRoute(draggedBody, pin, 0);
        if (!route) {
            ReleaseRoutes();
            return false;
        }
        // A pin beyond another pin is held by the nearer one.
        bool shadowed = false;
        for (size_t j = 0; j < pins.size() && !shadowed; ++j) {
            if (j == i) continue;
            N3DIKBody* other = pins[j].body;
            // This only ends the shadow test. The null pin itself makes the outer loop return
            // false when its turn comes.
            if (!other) break;
            if (routeGroup.BuildRoutes(draggedBody, other) == 0) continue;
            const N3DIKHjointList* otherRoute = routeGroup.FindRoute(draggedBody, other, 0);
            if (!otherRoute) {
                ReleaseRoutes();
                return false;
            }
            const N3DIKHjoint* last = otherRoute->empty() ? nullptr : otherRoute->back();
            // With the chain dragged - A - B and both pinned, the last hjoint of A's route lies on
            // B's route, so B is shadowed. B's last hjoint is not on A's route, so A stays.
            shadowed = last && std::find(route->begin(), route->end(), last) != route->end();
        }
        if (shadowed) continue;
        // Pin and route are appended as a pair: usedPins[i] belongs to pinRoutes[i], and Solve
        // reads both lists with one index.
        usedPins.push_back(pins[i]);
        auto single = std::make_unique<N3DIKIkCcdSingle>(1, draggedBody, pin, ikManager);
        if (!single->SetRoute(route)) {
            ReleaseRoutes();
            return false;
        }
        pinRoutes.push_back(single.release());
    }
    return true;
}

// Each unordered pair of pin routes gives one record and two bridges, one per direction: three
// routes make three records and six bridges. Fewer than two routes need none, and that counts as
// success.
bool N3DIKIkCcdMulti::BuildBridges() {
    pairRecords.clear();
    shallowestBranch = nullptr;
    if (pinRoutes.size() < 2) return true;
    for (size_t b = 0; b < pinRoutes.size(); ++b) {
        for (size_t c = b + 1; c < pinRoutes.size(); ++c) {
            N3DIKIkCcdSingle* rb = pinRoutes[b];
            N3DIKIkCcdSingle* rc = pinRoutes[c];
            if (!rb || !rc) return false;
            N3DIKBridgePair pair;
            N3DIKHjointList there, back;
            if (!N3DIKCommonRouteStart(rb, rc, &pair.branch, &pair.branchPosition, &pair.firstDistance,
                                       &pair.secondDistance, &there, &back))
                return false;
            pair.firstEnd = rb->endBody;
            pair.secondEnd = rc->endBody;
            pairRecords.push_back(pair);
            auto forth = std::make_unique<N3DIKIkCcdSingle>(2, rb->endBody, rc->endBody, ikManager);
            if (!forth->SetRoute(&there)) {
                ReleaseRoutes();
                return false;
            }
            forth->branch = pair.branch;
            // The distance is the one from the branch to the end of this bridge, so forth takes
            // the second route's value and the returning bridge the first's. The nearest-branch
            // search below relies on that.
            forth->branchDistance = pair.secondDistance;
            bridgeRoutes.push_back(forth.release());
            auto returning = std::make_unique<N3DIKIkCcdSingle>(2, rc->endBody, rb->endBody, ikManager);
            if (!returning->SetRoute(&back)) {
                ReleaseRoutes();
                return false;
            }
            returning->branch = pair.branch;
            returning->branchDistance = pair.firstDistance;
            bridgeRoutes.push_back(returning.release());
        }
    }
    const N3DIKBridgePair* shallowest = nullptr;
    // The smallest position is the branch closest to the dragged body; on a tie the earlier pair
    // wins.
    for (const N3DIKBridgePair& p : pairRecords)
        if (!shallowest || p.branchPosition < shallowest->branchPosition) shallowest = &p;
    shallowestBranch = shallowest ? shallowest->branch : nullptr;
    for (N3DIKIkCcdSingle* route : pinRoutes) {
        const N3DIKIkCcdSingle* best = nullptr;
        // Among the bridges that end on this route's pin, the shortest way from branch to end
        // shows where the pin's own limb joins the rest. RotateCandidates sends the pin's cursor
        // back once it gets there.
        for (const N3DIKIkCcdSingle* bridge : bridgeRoutes)
            if (bridge && bridge->endBody == route->endBody && (!best || bridge->branchDistance < best->branchDistance))
                best = bridge;
        if (!best || !best->branch) return false;
        route->nearestBranch = best->branch;
    }
    return true;
}

void N3DIKIkCcdMulti::MarkPinReferences() {
    for (N3DIKRootEntry& pin : usedPins) {
        if (!pin.body) continue;
        const auto route = std::find_if(pinRoutes.begin(), pinRoutes.end(),
                                        [&pin](const N3DIKIkCcdSingle* r) { return r && r->endBody == pin.body; });
        if (route == pinRoutes.end() || !(*route)->routeInfo) continue;
        const N3DIKHjointList& hjoints = (*route)->routeInfo->GetHjoints();
        if (hjoints.empty() || !hjoints.back()) continue;
        // A route closed past the pin anchors it on its reference.
        pin.SetUseReference(hjoints.back()->body != (*route)->endBody);
    }
}

// The starting body itself is not tested. The walk gives null on reaching the dragged body, the
// stop body or the route's start, and the step limit ends it should the previous bodies ever form
// a loop.
N3DIKBody* N3DIKIkCcdMulti::FindKind2Towards(const N3DIKIkCcdSingle* route, N3DIKBody* from,
                                             const N3DIKBody* stop) const {
    N3DIKBody* b = from;
    for (size_t guard = 0; b && guard <= bodyMatrices.size() + 1024; ++guard) {
        N3DIKBody* previous = nullptr;
        if (!route->FindPreviousBody(b, &previous)) return nullptr;
        b = previous;
        if (!b || b == draggedBody || b == stop) return nullptr;
        if (b->kind == 2) return b;
    }
    return nullptr;
}

bool N3DIKIkCcdMulti::FindSplitBodies(std::vector<N3DIKBody*>& out) const {
    out.clear();
    if (pinRoutes.size() < 2) return false;
    // Looks only along the first pin route, from the shallowest branch towards the dragged body.
    // It may return true with an empty list, so callers test for that as well.
    auto twoRouteWalk = [this, &out]() {
        if (!pinRoutes[0]) return false;
        if (shallowestBranch != draggedBody)
            if (N3DIKBody* b = FindKind2Towards(pinRoutes[0], shallowestBranch, nullptr)) out.push_back(b);
        return true;
    };
    if (pinRoutes.size() == 2) return twoRouteWalk();
    // Sets, so that a body found through several pairs is listed once.
    std::set<N3DIKBody*> split, involved;
    for (size_t i = 0; i < pinRoutes.size(); ++i) {
        const N3DIKIkCcdSingle* ri = pinRoutes[i];
        if (!ri || !ri->endBody || !ri->nearestBranch) continue;
        for (size_t j = i + 1; j < pinRoutes.size(); ++j) {
            const N3DIKIkCcdSingle* rj = pinRoutes[j];
            if (!rj || !rj->endBody) continue;
            const N3DIKIkCcdSingle* bridge = FindRouteSolver(2, ri->endBody, rj->endBody, nullptr);
            // A pair qualifies only where the first pin's own limb joins the second's, and only if
            // that branch lies apart from the shallowest one and from the dragged body.
            if (!bridge || bridge->branch != ri->nearestBranch || bridge->branch == shallowestBranch ||
                bridge->branch == draggedBody)
                continue;
            if (N3DIKBody* b = FindKind2Towards(ri, bridge->branch, shallowestBranch)) {
                split.insert(b);
                involved.insert(ri->endBody);
                involved.insert(rj->endBody);
            }
        }
    }
    // The body found stands in for the pins of its pair, and the other pins are kept. With pins P,
    // Q, R where P and Q meet at a deeper branch and K lies above it, the result is R, K: two pins
    // instead of three.
    for (const N3DIKIkCcdSingle* r : pinRoutes)
        if (r && !involved.count(r->endBody)) out.push_back(r->endBody);
    out.insert(out.end(), split.begin(), split.end());
    if (split.empty()) {
        out.clear();
        return twoRouteWalk();
    }
    return true;
}

// Start and end are matched in that order, so swapping them gives the other bridge of a pair. The
// returned solver stays owned by this object and is gone after ReleaseRoutes.
N3DIKIkCcdSingle* N3DIKIkCcdMulti::FindRouteSolver(int32_t which, const N3DIKBody* start, const N3DIKBody* end,
                                                   N3DIKBody** branch) const {
    if (branch) *branch = nullptr;
    if (!start || !end || which < 1 || which > 3) return nullptr;
    const std::vector<N3DIKIkCcdSingle*>& list = which == 1 ? pinRoutes : bridgeRoutes;
    for (N3DIKIkCcdSingle* r : list) {
        if (!r || r->startBody != start || r->endBody != end) continue;
        if (which != 3) return r;
        if (branch) *branch = r->branch;
        return r->branch ? r : nullptr;
    }
    return nullptr;
}

} // namespace N3DCore
