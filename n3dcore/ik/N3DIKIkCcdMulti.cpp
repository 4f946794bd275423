#include "n3dcore/ik/N3DIKIkCcdMulti.h"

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

} // namespace N3DCore
