#pragma once
// The on-screen gizmo that turns, moves and scales a node: three rings (handles 1-3), three arrows (4-6),
// the centre circle (7), the link to the parent joint (8) and the whole model (9). It draws its handles
// with OpenGL, or into a selector's pick context to find the handle under the pointer, and turns pointer
// drags into turns, moves and scaling of its target or into goals of the inverse kinematics.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include <Imath/ImathBox.h>
#include <Imath/ImathColor.h>
#include <Imath/ImathMatrix.h>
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

    // While a pick drawer is set the handles go to it, each under its id as pick name.
    virtual void Draw(bool limits, bool handles, bool link);
    // With handlesFirst the handles are tried before the link.
    virtual bool Drag(int32_t x, int32_t y, int32_t dx, int32_t dy, float speed, bool handlesFirst);
    // The bone perspective record of the target's parent joint, when its layer's perspective is on.
    virtual void UpdateContext();
    virtual void OnParentTarget(N3DNode* /*node*/) {}
    // The gizmo frame at the node: centre, size of 100 pixels and the axis triples of every mode.
    virtual bool UpdateFrame(N3DNode* node);
    virtual void DrawRing(int32_t id);
    virtual void DrawArrowHandle(int32_t id);
    virtual void DrawCentreCircle();
    virtual void DrawOuterCircle();
    virtual void DrawArrowHandleAt(const Imath::V3f& tail, const Imath::V3f& tip, float headLength, float headWidth);

    // The handle under the pointer into the handle selection: the centre circle first, then rings 1, 2,
    // 3, then the nearest; its id, -1 when nothing is hit (or without a selector), 0 without a camera.
    int32_t HitTest(int32_t x, int32_t y, bool limits, bool handles, bool link);
    void DrawCentreHandle();
    void DrawLink();
    void DrawLinkForPick();
    // The target's faces (in the node drawer's face mode) or its bone from the parent joint.
    void DrawLinkedNode(bool solid);
    void DrawJointLimits(N3DNode* joint);
    // The world matrix of the node's parent in its joint's reference frame; the identity at the top.
    Imath::M44f GetBoundParentMatrix(N3DNode* node) const;

    void Reset();
    void SetCamera(N3DCamera* value);
    void SetScene(N3DScene* value);
    void SetCoordinateMode(int32_t mode);
    void SetTargetNode(N3DNode* node);
    // Lets go of the nodes named (those of a layer about to leave the scene): as target, second or grabbed
    // node and in the route set, here and in every sub-manipulator; a lost target drops the grab too.
    void ForgetNodes(const std::unordered_set<const void*>& gone);
    void SetHandleEnabled(int32_t id, bool enabled);
    void SetNeedsUpdate(bool flag, bool recursive);
    void InvalidateSolvers();
    // The hover test: the handle under the pointer is grabbed (the handles when active, else the link),
    // and the drag starts from the world point under the pointer. Recursive.
    void UpdatePointer(int32_t x, int32_t y, bool limits, bool active);
    // The grabbed node becomes the node the target's layer binding maps it to, the IK effectors the
    // binding owns; false without a binding or a mapped node.
    bool GrabEffector(int32_t x, int32_t y);
    // One settling step of the inverse kinematics for a skeleton target. Recursive.
    bool StepIK(int32_t x, int32_t y, int32_t step);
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

protected:
    // The handle's colour, or the highlight colour when it is selected.
    Imath::C4f HandleColour(int32_t id) const;
    // Moves the grabbed node with the pointer in the view plane, or gives its goal to the solvers.
    void MoveGrabbedNode(int32_t x, int32_t y, bool direct);
    // Copies the drag state's ring frame of the axis (a mode past 6: the current one) into the record.
    void FillRecord(int32_t id, int32_t axis, int32_t mode = -1);
    // The pick name of the handle, made current, while picking.
    void LoadHandleName(int32_t id);
    bool IsHandleSelected(int32_t id) const;
    // The skeleton-node effectors of the set that share the node's skeleton root, and their routes.
    void BuildRoutesTo(N3DNode* node, const N3DSelect& effectors, std::vector<std::vector<N3DNode*>>& out);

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
    // A scale drag: the node and axis it scales, the factor it began from and the motion since, in gizmo
    // sizes, and the factor it set last. Another node, axis or a factor changed in between starts anew.
    struct ScaleDrag {
        N3DNode* node = nullptr;
        int32_t axis = -1;
        float start = 1.0f;
        float motion = 0.0f;
        float applied = 1.0f;
    } scaleDrag;
};

// The variant that moves and turns a whole object layer through its root node.
class N3DObjectRootManipulator : public N3DOpenGLManipulator {
public:
    N3DObjectRootManipulator() = default;

    bool UpdateFrame(N3DNode* node) override;
    void DrawRing(int32_t id) override;
    void DrawArrowHandle(int32_t id) override;
    void DrawOuterCircle() override {}
    // The bounds of the layer that holds the target, at least 50 on every side; the flag does not matter.
    virtual Imath::Box3f GetLayerBounds(int32_t flag);
    static Imath::C4f GetHighlightColor() { return Imath::C4f(1.0f, 1.0f, 0.0f, 1.0f); }

private:
    // One of the model's arrows, with the head factors of every handle arrow.
    void DrawHandleArrow(const Imath::V3f& tail, const Imath::V3f& tip) { DrawArrowHandleAt(tail, tip, 0.2f, 0.1f); }
    // The layer holding the target, its bounds and the ring radius; false when one is missing.
    bool GetRingSize(Imath::Box3f& bounds, float& radius, float& factor);
};

// A height below the minimum is raised by moving max.y up; a width or depth below it is widened equally on
// both sides. An empty box stays empty.
void GrowBoxToMinimum(Imath::Box3f& box, float minimum);

} // namespace N3DCore
