#pragma once
// One route of the multi-effector solver: a pin route from the dragged body to a pin (kind 1) or a bridge
// route from one pin to another (kind 2), with its shared route info and the double-precision frames the
// CCD step turns. Along a route the body of hjoint i's mate lies on the moving side, hjoint i's own body on
// the fixed side.
#include <cstdint>
#include <vector>

#include <Imath/ImathBox.h>
#include <Imath/ImathMatrix.h>

#include "n3dcore/ik/N3DIKSkeleton.h"

namespace N3DCore {

class N3DIKCcdRouteInfo;
class N3DIKIkManager;

class N3DIKIkCcdSingle {
public:
    N3DIKIkCcdSingle(int32_t kind, N3DIKBody* start, N3DIKBody* end, N3DIKIkManager* manager);
    N3DIKIkCcdSingle(const N3DIKIkCcdSingle&) = delete;
    N3DIKIkCcdSingle& operator=(const N3DIKIkCcdSingle&) = delete;
    // Gives its use of the route info back.
    virtual ~N3DIKIkCcdSingle();

    // Takes a route info for the list from the IK manager (null: the global one).
    bool SetRoute(const N3DIKHjointList* hjoints);
    // Frame i from the working-set record of the body on hjoint i's moving side, frame n from the end body.
    bool LoadFrames(const N3DIKBodyMatrixIndex& index);
    bool LoadFramesFromBodies();

    // The body after (towards the fixed end) or before a body on the route; null when it is not on it.
    bool FindNextBody(const N3DIKBody* body, N3DIKBody** out) const;
    bool FindPreviousBody(const N3DIKBody* body, N3DIKBody** out) const;
    // The hjoints from the body to the route's end.
    bool CountFromBody(const N3DIKBody* body, int32_t* count) const;
    // 1 for the hjoints from the moving body up to, not including, the fixed one; one more after a last
    // active hjoint of kind 2.
    bool MarkActiveJoints(const N3DIKBody* moving, const N3DIKBody* fixed, std::vector<int32_t>* active) const;
    // Minus the volume of the box of the working-set bodies the route does not move.
    float FreeVolume(const N3DIKBodyMatrixList& workingSet, Imath::Box3f* bounds) const;

    // CCD passes turning the route's frames so that the effector frame (the first active one) swings toward
    // the target, then the change since the start frames written into the working set.
    bool RunCcd(const Imath::V3f& target, const N3DIKBodyMatrixIndex& index, bool limits, bool stiffnessOrder,
                bool stiffnessWeight, const std::vector<int32_t>* active, float passWeight, int32_t passes);
    // Turns the body's side of the route in the working set about the joint on the body's fixed side.
    bool RotateHjoint(N3DIKBody* body, const Imath::M44f& rotation, bool limits, bool decelerate,
                      const N3DIKBodyMatrixIndex& index);

    int32_t kind;
    N3DIKBody* startBody;
    N3DIKBody* endBody;
    N3DIKIkManager* manager;
    N3DIKCcdRouteInfo* routeInfo = nullptr;
    std::vector<Imath::M44d> currentFrames;
    std::vector<Imath::M44d> startFrames;
    N3DIKBody* nearestBranch = nullptr;
    N3DIKBody* branch = nullptr;
    int32_t branchDistance = -1;

private:
    // True when every hjoint, its mate and both bodies are there.
    bool RouteIsWhole() const;
};

} // namespace N3DCore
