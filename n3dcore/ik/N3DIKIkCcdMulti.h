#pragma once
// The multi-effector solver: one dragged body moved while several pinned bodies keep their places, over
// one route to every pin and two between the ends of every pair of pin routes. It registers with its IK
// manager for its lifetime, so that a reset of the pins clears it.
#include <cstdint>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKRouteGroup.h"
#include "n3dcore/ik/N3DIKSkeleton.h"

namespace N3DCore {

class N3DIKIkCcdSingle;
class N3DNode;

// What a solve is asked to do.
struct N3DIKMultiRequest {
    Imath::V3f target{0.0f, 0.0f, 0.0f};
    bool limits = false;
    // Joints in stiffness order, slowed in their decelerate zones when limits apply.
    bool stiffnessOrder = false;
    // Stiffness order with reciprocal weights, each joint's angle scaled by its weight and the pass weight.
    bool stiffnessWeight = false;
    int32_t reserved = 0;
    // Solve on every second call only.
    bool alternateCalls = false;
    bool restoreOnFailure = false;
    int32_t* changeClass = nullptr;
    int32_t level = 0;
};

struct N3DIKNodeSnapshot {
    N3DNode* node = nullptr;
    Imath::Quatf rotation;
    Imath::V3f translation;
};
using N3DIKNodeSnapshots = std::vector<N3DIKNodeSnapshot>;

// One used pin during a solve.
struct N3DIKPinCandidate {
    void Reset() { *this = N3DIKPinCandidate(); }
    static N3DIKPinCandidate* FindByBody(std::vector<N3DIKPinCandidate>& list, const N3DIKBody* pinned);

    int32_t index = -1;
    double score = 0.0;
    bool chosen = false;
    N3DIKBody* pinnedBody = nullptr;
    // The body being pulled back for this pin; starts on the pinned body.
    N3DIKBody* cursorBody = nullptr;
    Imath::M44f targetFrame;
    Imath::M44f currentFrame;
    int32_t nextIndex = -1;
    N3DIKBody* branch = nullptr;
    bool finished = false;
};
using N3DIKPinCandidates = std::vector<N3DIKPinCandidate>;

// Holds the IK manager's busy count raised for a scope.
class N3DIKBusyScope {
public:
    explicit N3DIKBusyScope(N3DIKIkManager* manager) : m_manager(manager) {
        if (m_manager) m_manager->Lock();
    }
    ~N3DIKBusyScope() {
        if (m_manager) m_manager->Unlock();
    }
    N3DIKBusyScope(const N3DIKBusyScope&) = delete;
    N3DIKBusyScope& operator=(const N3DIKBusyScope&) = delete;

private:
    N3DIKIkManager* m_manager;
};

struct N3DIKBridgePair {
    N3DIKBody* firstEnd = nullptr;
    N3DIKBody* secondEnd = nullptr;
    // The last body both pin routes share.
    N3DIKBody* branch = nullptr;
    int32_t branchPosition = 0;
    int32_t firstDistance = 0;
    int32_t secondDistance = 0;
};

class N3DIKIkCcdMulti {
public:
    // Null managers stand for the process-wide ones.
    N3DIKIkCcdMulti(N3DIKIkManager* ikManager, N3DIKSkeletonManager* skeletonManager, N3DIKIkRootManager* rootManager);
    N3DIKIkCcdMulti(const N3DIKIkCcdMulti&) = delete;
    N3DIKIkCcdMulti& operator=(const N3DIKIkCcdMulti&) = delete;
    virtual ~N3DIKIkCcdMulti();

    // Back to the unprepared state.
    void Clear();
    void ReleaseRoutes();

    // Builds for the node's first body with the pins the root manager holds; true without pins too.
    bool Prepare(N3DNode* node, bool refresh);
    // With `bodies`, those are the pins and `matrices` the working set; else both are collected from the
    // root manager. Routes are rebuilt only when the pin set changed; frames are reloaded every time.
    bool Build(N3DIKBody* dragged, const std::vector<N3DIKBody*>* bodies, const N3DIKBodyMatrixList* matrices,
               bool refresh, int32_t level = 0);
    // The same dragged body and, in any order, the same pin bodies as the pins or the used pins.
    bool SamePins(const N3DIKBody* dragged, const std::vector<N3DIKRootEntry>* newPins) const;
    bool BuildPinRoutes();
    bool BuildBridges();
    void MarkPinReferences();
    void RefreshFrames();
    // The pins of the split sub-problem.
    bool FindSplitBodies(std::vector<N3DIKBody*>& out) const;
    // 1: a pin route, 2: a bridge route, 3: a bridge route with a branch (stored into `branch`).
    N3DIKIkCcdSingle* FindRouteSolver(int32_t which, const N3DIKBody* start, const N3DIKBody* end,
                                      N3DIKBody** branch) const;

    // Moves the dragged body toward the target with every used pin kept; the scene changes only when a
    // pass is accepted. False when unprepared or a step failed.
    bool Solve(const N3DIKMultiRequest& request);
    // Five short solves round a small circle about the dragged body's place, then one back to it.
    bool Settle(int32_t strength);
    // The six targets of a settle, the dragged body's place last.
    bool SettleTargets(int32_t strength, std::vector<Imath::V3f>& targets) const;

    // Steps of a solve.
    bool SelectPassRoute(int32_t u, int32_t k, int32_t n, const N3DIKPinCandidates& passStart, N3DIKPinCandidates& order,
                         const N3DIKMultiRequest& request, N3DIKIkCcdSingle** route, Imath::V3f* stepTarget,
                         N3DIKBody** moving, N3DIKBody** fixed, std::vector<int32_t>& active);
    bool RigidCorrection(N3DIKBody* body, const Imath::M44f& frame, Imath::M44f* matrix, Imath::V3f* offset,
                         N3DIKBodyMatrix** entry);
    bool RotateCandidates(int32_t k, int32_t n, N3DIKBody* dragged, N3DIKPinCandidates& passStart,
                          N3DIKPinCandidates& order, int32_t& finished, N3DIKIkCcdSingle* route);

    N3DIKIkManager* ikManager;
    N3DIKSkeletonManager* skeletonManager;
    N3DIKIkRootManager* rootManager;
    N3DIKBody* draggedBody = nullptr;
    std::vector<N3DIKRootEntry> pins;
    std::vector<N3DIKRootEntry> usedPins;
    N3DIKBodyMatrixList bodyMatrices;
    N3DIKBodyMatrixIndex matrixIndex;
    N3DIKRouteGroup routeGroup;
    std::vector<N3DIKIkCcdSingle*> pinRoutes;
    std::vector<N3DIKIkCcdSingle*> bridgeRoutes;
    std::vector<N3DIKBridgePair> pairRecords;
    N3DIKBody* shallowestBranch = nullptr;
    int32_t alternateToggle = 0;
    bool splitPending = false;

private:
    N3DIKIkRootManager* RootManager() const;
    // Body matrices (from the nodes first when asked) and the frames of every route.
    void ReloadFrames(bool fromNodes);
    // The body's record in the working set, or null.
    N3DIKBodyMatrix* Record(const N3DIKBody* body) const;
    // The whole working set turned so that the body's record takes the frame's rotation, then moved onto the
    // frame's translation.
    bool AnchorOn(N3DIKBody* body, const Imath::M44f& frame);
    void WriteToNodes();
    // The records and bodies refreshed from the nodes, the pins' anchors handed back to the root manager.
    void Commit(const N3DIKMultiRequest& request, const N3DIKNodeSnapshots& snapshots);
    void SplitSolve(const N3DIKMultiRequest& request, int32_t level);
    // From `from` towards the dragged body along a pin route, the first body of kind 2 before a stop body.
    N3DIKBody* FindKind2Towards(const N3DIKIkCcdSingle* route, N3DIKBody* from, const N3DIKBody* stop) const;
};

// The weight of a pass: 1.0 for two pins, else by bands of n·z, n·(z+1), ... 1.0, 0.7, 0.1, 0.5, 0.1.
float N3DIKPassWeight(int32_t n, int32_t z, int32_t u);
// The number of passes of a solve with n pins (two or more) and its stage length.
void N3DIKPassSchedule(int32_t n, int32_t* passes, int32_t* stage);
// 0 to 4 by the summed joint-angle change since the snapshots: above pi/4, pi/2, pi, 2 pi.
int32_t N3DIKPoseChangeClass(const N3DIKNodeSnapshots& snapshots);
// The one-pin active list: every joint but the closing one, for a pin that is the skeleton root unregistered.
bool N3DIKPinWeights(N3DIKIkRootManager* roots, const N3DIKBody* dragged, const N3DIKIkCcdSingle* route,
                     std::vector<int32_t>* active);
// Moves the pin's skeleton root so that the pin's node is back at the pin's own matrix, unless it is off by
// less than 5e-6 in every axis.
void N3DIKReanchorPin(const N3DIKRootEntry& pin);

// Where two routes from one start part: the last shared position and its body, the hjoints from each
// route's branch to its end, and (on request) the hjoint lists from A's end to B's end and back.
bool N3DIKCommonRouteStart(const N3DIKIkCcdSingle* a, const N3DIKIkCcdSingle* b, N3DIKBody** branch,
                           int32_t* position, int32_t* distanceA, int32_t* distanceB, N3DIKHjointList* aToB,
                           N3DIKHjointList* bToA);

} // namespace N3DCore
