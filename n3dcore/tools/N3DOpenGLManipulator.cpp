#include "n3dcore/tools/N3DOpenGLManipulator.h"

#include "n3dcore/N3DScopedLock.h"
#include "n3dcore/ik/N3DIKIkCcdMulti.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/ik/N3DIKSkeleton.h"
#include "n3dcore/ik/N3DIkCcd.h"
#include "n3dcore/tools/N3DManipulatorDrag.h"
#include "n3dcore/tools/N3DSelector.h"

namespace N3DCore {

N3DOpenGLManipulator::N3DOpenGLManipulator()
    : multiSolver(std::make_unique<N3DIKIkCcdMulti>(N3DIKIkManager::GetInstance(nullptr),
                                                   N3DIKSkeletonManager::GetInstance(nullptr),
                                                   N3DIKIkRootManager::GetInstance(nullptr))),
      handleSelection(std::make_unique<N3DSelect>()),
      selector(std::make_unique<N3DSelector>()),
      drag(std::make_unique<N3DManipulatorDrag>()),
      singleSolver(std::make_unique<N3DIkCcd>()),
      routeSet(std::make_unique<N3DSelect>()) {
    Reset();
}

N3DOpenGLManipulator::~N3DOpenGLManipulator() {
    for (N3DOpenGLManipulator* sub : subManipulators) delete sub;
    if (ikOwner) {
        N3DScopedLock lock(N3DIKLock());
        ikOwner->Release();
        ikOwner = nullptr;
    }
}

void N3DOpenGLManipulator::Draw(bool, bool, bool, bool) {}

bool N3DOpenGLManipulator::Drag(int32_t, int32_t, int32_t, int32_t, float, bool) { return false; }

void N3DOpenGLManipulator::Reset() {
    handleSelection->Clear();
    targetNode = secondNode = grabbedNode = nullptr;
    camera = nullptr;
    multipleSelection = nullptr;
    scene = nullptr;
    nodeDrawer = nullptr;
    perspectiveRecord = nullptr;
    pickDrawer = nullptr;
    coordinateMode = 0;
    limitMode = false;
    ikOption = false;
    hoverState = 0;
    for (int32_t id = 0; id < 10; ++id) handles[size_t(id)].enabled = id <= 3 || id >= 8;
}

void N3DOpenGLManipulator::SetCamera(N3DCamera* value) {
    camera = value;
    for (N3DOpenGLManipulator* sub : subManipulators) sub->SetCamera(value);
}

void N3DOpenGLManipulator::SetScene(N3DScene* value) {
    scene = value;
    for (N3DOpenGLManipulator* sub : subManipulators) sub->SetScene(value);
}

void N3DOpenGLManipulator::SetCoordinateMode(int32_t mode) {
    coordinateMode = mode;
    for (N3DOpenGLManipulator* sub : subManipulators) sub->SetCoordinateMode(mode);
}

void N3DOpenGLManipulator::SetTargetNode(N3DNode* node) {
    targetNode = grabbedNode = node;
    for (N3DOpenGLManipulator* sub : subManipulators) sub->OnParentTarget(node);
}

void N3DOpenGLManipulator::SetHandleEnabled(int32_t id, bool enabled) {
    if (id < 0 || id > 9) return;
    handles[size_t(id)].enabled = enabled;
}

void N3DOpenGLManipulator::SetNeedsUpdate(bool flag, bool recursive) {
    if (reportsChanges) changed = flag;
    if (!recursive) return;
    for (N3DOpenGLManipulator* sub : subManipulators) sub->SetNeedsUpdate(flag, true);
}

void N3DOpenGLManipulator::InvalidateSolvers() {
    singleSolver->SetDirty();
    for (N3DOpenGLManipulator* sub : subManipulators) sub->InvalidateSolvers();
}

void N3DOpenGLManipulator::UpdatePointer(int32_t, int32_t, bool, bool) {}

int32_t N3DOpenGLManipulator::GetSelectedHandleCount() const {
    int32_t count = handleSelection->GetCount();
    for (const N3DOpenGLManipulator* sub : subManipulators) count += sub->GetSelectedHandleCount();
    return count;
}

int32_t N3DOpenGLManipulator::GetSelectedHandle() const {
    if (handleSelection->GetCount() == 0) return 0;
    return int32_t(reinterpret_cast<intptr_t>(handleSelection->GetFirst()));
}

bool N3DOpenGLManipulator::IsGrabbedAt(int32_t x, int32_t y) const {
    if ((hoverState == 200 || hoverState == 210) && drag->grabX == x && drag->grabY == y) return true;
    for (const N3DOpenGLManipulator* sub : subManipulators) {
        if (sub->IsGrabbedAt(x, y)) return true;
    }
    return false;
}

} // namespace N3DCore
