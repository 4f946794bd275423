#pragma once
// The on-screen gizmo that turns, moves and scales a node: three rings (handles 1-3), three arrows (4-6),
// the centre circle (7), the link to the parent joint (8) and the whole model (9). This is its set-up
// and state, the colours, grabs and handle drags; drawing and hit tests are not here yet, so Draw does
// nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <Imath/ImathColor.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

class N3DBonePerspectiveRecord;
class N3DCamera;
class N3DIKContext;
class N3DIKIkCcdMulti;
class N3DIkCcd;
class N3DManipulatorDrag;
class N3DNode;
class N3DPickRenderer;
class N3DScene;
class N3DSceneDrawer;
class N3DSelect;
class N3DSelector;

struct N3DHandleRecord {
    Imath::V3f centre{0.0f, 0.0f, 0.0f};
    Imath::V3f direction{0.0f, 0.0f, 0.0f};
    Imath::V3f sinAxis{0.0f, 0.0f, 0.0f};
    Imath::V3f cosAxis{0.0f, 0.0f, 0.0f};
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    bool enabled = false;
};

class N3DOpenGLManipulator {
public:
    N3DOpenGLManipulator();
    N3DOpenGLManipulator(const N3DOpenGLManipulator&) = delete;
    N3DOpenGLManipulator& operator=(const N3DOpenGLManipulator&) = delete;
    virtual ~N3DOpenGLManipulator();

    virtual void Draw(bool highlighted, bool rings, bool arrows, bool centre);
    // With handlesFirst the handles are tried before the link.
    virtual bool Drag(int32_t x, int32_t y, int32_t dx, int32_t dy, float speed, bool handlesFirst);
    virtual void OnParentTarget(N3DNode* /*node*/) {}

    void Reset();
    void SetCamera(N3DCamera* value);
    void SetScene(N3DScene* value);
    void SetCoordinateMode(int32_t mode);
    void SetTargetNode(N3DNode* node);
    void SetHandleEnabled(int32_t id, bool enabled);
    void SetNeedsUpdate(bool flag, bool recursive);
    void InvalidateSolvers();
    // The hover test: which handle is under the pointer (none yet).
    void UpdatePointer(int32_t x, int32_t y, bool active, bool enabled);
    int32_t GetSelectedHandleCount() const;
    int32_t GetSelectedHandle() const;
    bool IsGrabbedAt(int32_t x, int32_t y) const;
    bool IsChangeNotifying() const { return reportsChanges; }
    bool IsRouteHandleSelected() const;
    virtual void GetHandleColor(int32_t id, Imath::C4f& colour) const;

    // Turns node by angle about axis (through centre) as coordinate mode `mode` says.
    virtual void ApplyRotation(N3DNode* node, float angle, int32_t axisIndex, const Imath::V3f& axis,
                               const Imath::V3f& centre, int32_t mode);
    // Takes hold of handle `name` of node; the drag then starts from the scene's first root.
    void Grab(int32_t name, int32_t x, int32_t y, N3DNode* node);
    // Each is true when it applies to the selected handle (a disabled record applies without change).
    virtual bool DragRing(int32_t x, int32_t y, int32_t dx, int32_t dy, float speed);
    virtual bool DragArrow(int32_t dx, int32_t dy);
    virtual bool DragCentre(int32_t x, int32_t y);
    bool DragLink(int32_t x, int32_t y);
    // The model handle, then the rings, arrows (or scaling) and centre, or in the link pass the link.
    bool DragHandles(int32_t x, int32_t y, int32_t dx, int32_t dy, float speed, bool linkPass);
    bool DragScale(int32_t dx, int32_t dy);
    bool DragModel(int32_t x, int32_t y);
    // True when the inverse kinematics takes the goal for the grabbed node, so that nothing else moves it.
    virtual bool MoveEffector(const Imath::V3f& goal);
    // The joint the gizmo turns instead of the target: its skeleton parent in skeleton-parent mode.
    N3DNode* GetParentJoint() const;

private:
    // Moves the grabbed node with the pointer in the view plane, or gives its goal to the solvers.
    void MoveGrabbedNode(int32_t x, int32_t y, bool direct);

public:

    int32_t hoverState = 0;
    N3DIKContext* ikOwner = nullptr;
    std::unique_ptr<N3DIKIkCcdMulti> multiSolver;
    bool changed = false;
    bool reportsChanges = true;
    std::vector<N3DOpenGLManipulator*> subManipulators;
    bool skeletonParentMode = true;
    bool scaleMode = false;
    std::unique_ptr<N3DSelect> handleSelection;
    std::unique_ptr<N3DSelector> selector;
    std::unique_ptr<N3DManipulatorDrag> drag;
    std::unique_ptr<N3DIkCcd> singleSolver;
    N3DScene* scene = nullptr;
    N3DPickRenderer* pickDrawer = nullptr;
    N3DNode* targetNode = nullptr;
    N3DNode* secondNode = nullptr;
    N3DSceneDrawer* nodeDrawer = nullptr;
    bool limitMode = false;
    bool ikOption = false;
    int32_t coordinateMode = 0;
    N3DCamera* camera = nullptr;
    N3DSelect* multipleSelection = nullptr;
    N3DBonePerspectiveRecord* perspectiveRecord = nullptr;
    std::array<N3DHandleRecord, 10> handles;
    N3DNode* grabbedNode = nullptr;
    std::unique_ptr<N3DSelect> routeSet;
};

// The variant that moves and turns a whole object layer through its root node.
class N3DObjectRootManipulator : public N3DOpenGLManipulator {
public:
    N3DObjectRootManipulator() = default;
};

} // namespace N3DCore
