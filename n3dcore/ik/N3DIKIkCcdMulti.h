#pragma once
// The multi-effector solver: one dragged body moved while several pinned bodies keep their places, over
// one route to every pin and two between the ends of every pair of pin routes. It registers with its IK
// manager for its lifetime, so that a reset of the pins clears it.
#include <cstdint>
#include <vector>

#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKRouteGroup.h"
#include "n3dcore/ik/N3DIKSkeleton.h"

namespace N3DCore {

class N3DIKIkCcdSingle;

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
    // From `from` towards the dragged body along a pin route, the first body of kind 2 before a stop body.
    N3DIKBody* FindKind2Towards(const N3DIKIkCcdSingle* route, N3DIKBody* from, const N3DIKBody* stop) const;
};

// Where two routes from one start part: the last shared position and its body, the hjoints from each
// route's branch to its end, and (on request) the hjoint lists from A's end to B's end and back.
bool N3DIKCommonRouteStart(const N3DIKIkCcdSingle* a, const N3DIKIkCcdSingle* b, N3DIKBody** branch,
                           int32_t* position, int32_t* distanceA, int32_t* distanceB, N3DIKHjointList* aToB,
                           N3DIKHjointList* bToA);

} // namespace N3DCore
