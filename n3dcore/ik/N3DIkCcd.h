#pragma once
// The single-chain CCD solver: one dragged node (the effector) is moved toward a target by turning one
// joint at a time, while other nodes of its skeleton (the pins) keep their world positions and rotations.
// It works on the live skeleton: each turn is written into the nodes at once and later steps read the
// world matrices back. Between calls it keeps, per nesting level, the routes it built and the pins' places.
#include <cstdint>
#include <utility>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include "n3dcore/ik/N3DIKRoute.h"

namespace N3DCore {

class N3DNode;

struct N3DIKCcdJoint {
    N3DNode* node = nullptr;
    // At or beyond the route's split: turned from the root's side, so that the pin's side stays.
    bool farSide = false;
    float stiffness = 0.33f;
    float weight = 1.0f;
};

struct N3DIKCcdPinLink {
    Imath::V3f savedPosition{0.0f, 0.0f, 0.0f};
    N3DNode* pin = nullptr;
    // The last node the two pins' routes share.
    N3DNode* lastShared = nullptr;
};

struct N3DIKCcdSolveState {
    bool toggle = false;
    bool pinsIndependent = false;
    bool effectorBetweenPins = false;
    N3DNode* branchNode = nullptr;
    N3DNode* lastEffector = nullptr;
    std::vector<std::pair<N3DNode*, N3DNode*>> routeKeys;
    std::vector<N3DIKRoute> cachedRoutes;
    std::vector<N3DIKRouteCodes> cachedCodes;
    std::vector<std::vector<N3DIKCcdJoint>> cachedJoints;
    std::vector<bool> nestedPins;
    std::vector<N3DNode*> pins;
    std::vector<N3DNode*> pinNeighbours;
    std::vector<std::vector<N3DIKCcdPinLink>> pinLinks;
    std::vector<N3DNode*> pinBranchNodes;
    std::vector<Imath::M33f> savedPinRotations;
    std::vector<Imath::Quatf> savedPinQuats;
    std::vector<Imath::V3f> savedPinPositions;
};

// The working record of one pin during a multi-pin solve.
struct N3DIKCcdPinRecord {
    int32_t index = 0;
    // The node this pin's corrections move; it walks along the pin's route.
    N3DNode* current = nullptr;
    N3DNode* pin = nullptr;
    Imath::M33f rotation1;
    Imath::M33f rotation2;
    Imath::Quatf quat{1.0f, 0.0f, 0.0f, 0.0f};
    Imath::V3f position{0.0f, 0.0f, 0.0f};
    bool nested = false;
    std::vector<N3DIKCcdPinLink> links;
    N3DNode* branchNode = nullptr;
};

// The goal of one step of a multi-pin pass.
struct N3DIKCcdStepGoal {
    Imath::V3f goal{0.0f, 0.0f, 0.0f};
    N3DNode* moving = nullptr;
    N3DNode* fixed = nullptr;
    bool nested = false;
};

class N3DIkCcd {
public:
    N3DIkCcd();
    virtual ~N3DIkCcd();

    void SetDirty() { m_dirty = true; }

    // The change class 0 to 4 of the pose (ClassifyPoseChange). `routes` run from the effector to each pin
    // (BuildPinRoutes); a solve without pins appends the route it used. Callers pass 1 and 1 as the two
    // reserved values.
    int32_t Solve(N3DNode* effector, const Imath::V3f& target, int32_t reserved1, int32_t reserved2, bool applyLimits,
                  bool decelerate, bool weighted, int32_t slot, bool coarse, bool toggle,
                  std::vector<N3DIKRoute>& routes);

    // Swings the released effector through four points on a small circle around its place and back,
    // solving at each. False when nothing was solved.
    bool Settle(N3DNode* effector, int32_t strength, int32_t unused1, int32_t unused2, int32_t unused3,
                int32_t unused4, std::vector<N3DIKRoute>& routes);

    static void BuildJointList(std::vector<N3DIKCcdJoint>& out, int32_t split, const N3DIKRoute& route, bool weighted,
                               bool sortByStiffness);
    // One sweep over the joints, each turned so that `moving` swings toward the goal.
    static void RotateJoints(const std::vector<N3DIKCcdJoint>& joints, const Imath::V3f& goal, bool weighted,
                             int32_t kind, N3DNode* root, bool applyLimits, bool decelerate, N3DNode* moving,
                             float factor);
    static void SolveSingleRoute(const Imath::V3f& target, N3DNode* root, N3DNode* effector, N3DNode* pin,
                                 bool weighted, bool applyLimits, bool decelerate, int32_t sweeps);

    static std::vector<std::vector<N3DIKCcdPinLink>> BuildPinLinks(int32_t n, const std::vector<N3DIKRoute>& routes,
                                                                   const std::vector<N3DNode*>& pins,
                                                                   const std::vector<Imath::V3f>& savedPositions);
    static N3DIKCcdStepGoal ChooseStepGoal(std::vector<N3DIKCcdPinRecord>& s, const std::vector<N3DIKCcdPinRecord>& v,
                                           int32_t pass, int32_t cursor, int32_t n, const Imath::V3f& target,
                                           N3DNode* effector, N3DNode* root, bool pinsIndependent);
    static void AdvancePinCursor(int32_t cursor, int32_t n, N3DNode* effector, const N3DIKRoute& stepRoute,
                                 int32_t split, bool effectorBetweenPins, bool pinsIndependent,
                                 const std::vector<N3DIKCcdPinRecord>& v, std::vector<N3DIKCcdPinRecord>& s,
                                 int32_t& doneCount, std::vector<N3DNode*>& donePins);

    const std::vector<N3DIKCcdSolveState>& GetStateStack() const { return m_stack; }

private:
    // The pass loop of two or more pins; true when a pass was accepted (the state is then committed).
    bool SolvePins(N3DNode* effector, const Imath::V3f& target, N3DNode* root, bool applyLimits, bool decelerate,
                   bool weighted, int32_t slot, bool coarse, const std::vector<N3DIKRoute>& routes,
                   const N3DIKPoseRotations& saved, int32_t& result);
    void Commit(int32_t slot);

    N3DIKCcdSolveState m_current;
    std::vector<N3DIKCcdSolveState> m_stack;
    bool m_dirty = false;
};

// The targets of a settle: the four circle points, the first again, then the effector's own place; false
// when the effector must not be settled. `coarse` is true when the anchor is the centre of several pins.
bool ComputeSettleTargets(N3DNode* effector, int32_t strength, const std::vector<N3DIKRoute>& routes,
                          Imath::V3f (&targets)[6], bool& coarse);

// Slows the node's latest rotation change per axis inside its deceleration zones.
void ApplyDecelerateZones(N3DNode* node, const Imath::Quatf& oldRotation);
Imath::Quatf DeceleratedRotation(N3DNode* node, const Imath::Quatf& oldRotation, const Imath::Quatf& newRotation);

// 0 to 4 by the summed joint-angle change of the saved nodes: above pi/4, pi/2, pi, 2 pi.
int32_t ClassifyPoseChange(const N3DIKPoseRotations& saved);

// The pass schedule of n pins: the number of passes, the weight of each pass and its offset in bands.
int32_t IKPassCount(int32_t n);
float IKPassWeight(int32_t pass, int32_t n, int32_t offset);
int32_t IKScheduleOffset(int32_t n);
// The world rotation of the node's parent; the identity at the top of a tree.
Imath::M33f ParentWorldRotation(N3DNode* node);
// Moves the root, in its parent's scaled space, so that `node` stands at `place` again.
void MoveRootToKeepNode(N3DNode* root, N3DNode* node, const Imath::V3f& place);
// The local rotation for `root` under which `node`, turning rigidly with it, gets the world rotation `wanted`.
Imath::M33f RootRotationKeepingNode(const Imath::M33f& wanted, N3DNode* node, N3DNode* root);

} // namespace N3DCore
