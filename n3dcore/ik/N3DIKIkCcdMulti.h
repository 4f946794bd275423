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
};

} // namespace N3DCore
