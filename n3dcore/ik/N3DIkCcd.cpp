/*
 * Solves one drag of an effector on the live skeleton and grades how far the pose turned. Solve
 * loads the state of its slot into a working copy, refreshes what depends on the effector and the
 * pins, then sweeps a single route or hands two or more pins to the pass loop. If that loop
 * accepts no pass, the pose is put back and Solve may call itself one slot deeper with fewer pins.
 * Settle runs six such solves in a row over targets computed beforehand.
 */
#include "n3dcore/ik/N3DIkCcd.h"

#include <cmath>

#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

// Slot 0 must exist from the start, since Solve refuses a slot at or beyond the stack's size.
N3DIkCcd::N3DIkCcd() { m_stack.push_back(m_current); }

N3DIkCcd::~N3DIkCcd() = default;

// Also cuts off the levels above the slot, so states left by nested solves do not outlive a commit
// at a shallower one.
void N3DIkCcd::Commit(int32_t slot) {
    m_stack.resize(size_t(slot) + 1);
    m_stack[size_t(slot)] = m_current;
}

int32_t N3DIkCcd::Solve(N3DNode* effector, const V3f& target, int32_t reserved1, int32_t reserved2, bool applyLimits,
                        bool decelerate, bool weighted, int32_t slot, bool coarse, bool toggle,
                        std::vector<N3DIKRoute>& routes) {
    // Bad input answers no change and touches no node.
    if (slot < 0 || size_t(slot) >= m_stack.size() || !IsFiniteIKPoint(target)) return 0;
    N3DIKCcdSolveState& state = m_current;
    state = m_stack[size_t(slot)];
    // The flip goes into the stack at once, because the return below leaves without a commit.
    if (toggle) {
        state.toggle = !state.toggle;
        m_stack[size_t(slot)].toggle = state.toggle;
        if (!state.toggle) return 0;
    }
    N3DNode* root = effector ? effector->FindRoot(true) : nullptr;
    if (!root) return 0;
    const int32_t n = int32_t(routes.size());
    std::vector<N3DNode*> pins;
    pins.reserve(routes.size());
    for (const N3DIKRoute& route : routes) pins.push_back(route.empty() ? nullptr : route.back());

    if (m_dirty) {
        m_dirty = false;
        state = N3DIKCcdSolveState();
        Commit(slot);
    }

    const bool pinsChanged = pins != state.pins;
    // Copies, since the new pins are matched against them after state.pins has been overwritten.
    const std::vector<N3DNode*> oldPins = state.pins, oldNeighbours = state.pinNeighbours;
    if (pinsChanged) {
        state.pins = pins;
        state.pinNeighbours.clear();
        for (const N3DIKRoute& route : routes)
            state.pinNeighbours.push_back(route.size() >= 2 ? route[route.size() - 2] : nullptr);
    }
    const bool effectorChanged = effector != state.lastEffector;
    state.lastEffector = effector;

    N3DIKPoseRotations saved;
    if (n <= 1) {
        N3DNode* pin = n == 1 ? pins[0] : nullptr;
        if (!pin) {
            // Appended to the caller's vector, so that SavePoseRotations covers this route before
            // its joints turn.
            N3DIKRoute route;
            N3DIKRouteCodes codes;
            BuildIKRoute(root, effector, nullptr, route, codes);
            routes.push_back(std::move(route));
        }
        SavePoseRotations(routes, saved);
        SolveSingleRoute(target, root, effector, pin, weighted, applyLimits, decelerate, 5);
        // With these empty, the next solve of several pins reads their places from the pose
        // instead of carrying old ones over.
        state.savedPinRotations.clear();
        state.savedPinQuats.clear();
        state.savedPinPositions.clear();
        Commit(slot);
        return ClassifyPoseChange(saved);
    }

    if (effectorChanged || pinsChanged) {
        state.routeKeys.clear();
        state.cachedRoutes.clear();
        state.cachedCodes.clear();
        state.cachedJoints.clear();
    }
    if (pinsChanged) {
        std::vector<M33f> rotations;
        std::vector<Quatf> quats;
        std::vector<V3f> positions;
        // A pin that stays, with the same neighbour on its route, keeps its remembered place, so
        // small errors of earlier solves do not add up. Going from pins A, B to B, C, B is carried
        // over and C is read from the current pose.
        const bool carry = !oldPins.empty() && !state.savedPinRotations.empty();
        for (size_t i = 0; i < pins.size(); ++i) {
            size_t old = oldPins.size();
            if (carry) {
                for (size_t j = 0; j < oldPins.size(); ++j) {
                    if (oldPins[j] == pins[i] && j < oldNeighbours.size() && oldNeighbours[j] == state.pinNeighbours[i] &&
                        j < state.savedPinRotations.size()) {
                        old = j;
                        break;
                    }
                }
            }
            if (old < oldPins.size()) {
                rotations.push_back(state.savedPinRotations[old]);
                quats.push_back(state.savedPinQuats[old]);
                positions.push_back(state.savedPinPositions[old]);
            } else if (pins[i]) {
                Quatf q;
                rotations.push_back(pins[i]->GetWorldRotation());
                quats.push_back(pins[i]->GetWorldRotationQuat(q));
                positions.push_back(pins[i]->GetWorldPosition());
            } else {
                // Placeholders keep the three lists index-aligned with the pins; SolvePins turns
                // down a null pin before it moves a node.
                rotations.emplace_back();
                quats.emplace_back(1.0f, 0.0f, 0.0f, 0.0f);
                positions.emplace_back(0.0f);
            }
        }
        state.savedPinRotations = std::move(rotations);
        state.savedPinQuats = std::move(quats);
        state.savedPinPositions = std::move(positions);
    }
    // Runs after the saved places are settled, because the links copy them.
    if (effectorChanged || pinsChanged) {
        state.pinLinks = BuildPinLinks(n, routes, pins, state.savedPinPositions);
        state.branchNode = FindIKBranchNode(n, routes, effector);
        state.nestedPins = MarkNestedPins(n, root, pins);
        state.pinsIndependent = true;
        for (bool flag : state.nestedPins)
            if (flag) state.pinsIndependent = false;
        state.effectorBetweenPins =
            !state.pinsIndependent && n == 2 && IsOnIKRoute(effector, pins[0], pins[1], root);
        state.pinBranchNodes = FindPinBranchNodes(n, routes, effector);
    }

    SavePoseRotations(routes, saved);
    const Quatf rootRotation = root->rotquat;
    const V3f rootTranslation = root->trans;
    int32_t result = 0;
    if (SolvePins(effector, target, root, applyLimits, decelerate, weighted, slot, coarse, routes, saved, result))
        return result;

    // The passes wrote into the live nodes, so a failed loop must be undone before fewer pins are
    // tried or the pose is graded.
    for (const auto& [node, rotation] : saved) node->SetRotation(rotation);
    root->SetRotation(rootRotation);
    root->SetTranslation(rootTranslation);

    N3DNode* branch = state.branchNode;
    if (branch && branch != root) {
        std::vector<N3DNode*> reduced;
        ReducePins(routes, branch, reduced);
        if (int32_t(reduced.size()) < n && !(reduced.size() == 1 && reduced[0] == effector)) {
            // The nested call overwrites m_current, which `state` refers to, so this level is
            // stored first. The next slot must also exist to pass the range check. The recursion
            // ends because each level has fewer pins than the one above.
            m_stack[size_t(slot)] = m_current;
            if (m_stack.size() <= size_t(slot) + 1) m_stack.emplace_back();
            std::vector<N3DIKRoute> nestedRoutes;
            BuildPinRoutes(reduced, root, effector, nestedRoutes);
            Solve(effector, target, reserved1, reserved2, applyLimits, decelerate, weighted, slot + 1, coarse, false,
                  nestedRoutes);
        }
    }
    return ClassifyPoseChange(saved);
}

int32_t ClassifyPoseChange(const N3DIKPoseRotations& saved) {
    // Magnitudes are summed per axis, so opposite turns do not cancel: +1 on one joint and -1 on
    // another give 2, which is class 2.
    float sum = 0.0f;
    for (const auto& [node, rotation] : saved) {
        V3f now, before;
        GetNodeSwingTwist(node, now);
        QuatToSwingTwist(rotation, before, node->anglereferencetype, node->anglelimitrottype);
        sum += std::fabs(now.x - before.x) + std::fabs(now.y - before.y) + std::fabs(now.z - before.z);
    }
    constexpr float pi = 3.1415927f;
    if (sum > 2.0f * pi) return 4;
    if (sum > pi) return 3;
    if (sum > pi / 2.0f) return 2;
    if (sum > pi / 4.0f) return 1;
    return 0;
}

// Above 25 pins, n + 3 leaves three passes after the n passes of full weight.
int32_t IKPassCount(int32_t n) { return n == 2 ? 13 : n <= 25 ? 25 : n + 3; }

float IKPassWeight(int32_t pass, int32_t n, int32_t offset) {
    if (n == 2) return 1.0f;
    // Tested from the last band down, so the first match wins. For n = 3 and offset 4, passes 0 to
    // 11 weigh 1.0, 12 to 14 weigh 0.7, 15 to 17 weigh 0.1, 18 to 20 weigh 0.5 and the rest 0.1.
    if (pass > n * (offset + 3) - 1) return 0.1f;
    if (pass > n * (offset + 2) - 1) return 0.5f;
    if (pass > n * (offset + 1) - 1) return 0.1f;
    if (pass > n * offset - 1) return 0.7f;
    return 1.0f;
}

int32_t IKScheduleOffset(int32_t n) {
    switch (n) {
    case 2: return 0;
    case 3: return 4;
    case 4: return 3;
    case 5:
    case 6: return 2;
    default: return 1;
    }
}

bool ComputeSettleTargets(N3DNode* effector, int32_t strength, const std::vector<N3DIKRoute>& routes,
                          V3f (&targets)[6], bool& coarse) {
    // The effector's parent gives the circle's axes: a node without one is not settled.
    if (!effector || !effector->GetParent()) return false;
    V3f s(0.0f);
    coarse = routes.size() >= 2;
    if (coarse) {
        int count = 0;
        for (const N3DIKRoute& route : routes) {
            if (route.empty() || !route.back()) continue;
            s += route.back()->GetWorldPosition();
            ++count;
        }
        if (count == 0) return false;
        s /= float(count);
    } else {
        N3DNode* anchor = routes.size() == 1 ? (routes[0].empty() ? nullptr : routes[0].back())
                                             : effector->FindRoot(true);
        if (!anchor || anchor == effector) return false;
        s = anchor->GetWorldPosition();
    }
    const V3f e = effector->GetWorldPosition();
    const V3f l = e - s;
    const float r0 = l.length();
    // w and k stand in for the sine and cosine of a small angle, so the circle keeps nearly the
    // old distance to the anchor. Strength 1 at distance 10 gives k = 0.98555 and rho = 1.7; a
    // point square to the line lies about 10.001 away. Strength 0 puts all targets on the
    // effector.
    const float w = float(strength) * 0.17f;
    const float k = 1.0f - w * w / 2.0f;
    const V3f c = s + l * k;
    float rho = w * r0;
    const M44f& pm = effector->GetParent()->GetWorldMatrix();
    const V3f p(pm[3][0], pm[3][1], pm[3][2]), x(pm[0][0], pm[0][1], pm[0][2]), y(pm[1][0], pm[1][1], pm[1][2]),
        z(pm[2][0], pm[2][1], pm[2][2]);
    // A negative radius starts the circle at the opposite point.
    if (!(x.dot(e - p) > 0.0f)) rho = -rho;
    targets[0] = c + z * rho;
    targets[1] = c - y * rho;
    targets[2] = c - z * rho;
    targets[3] = c + y * rho;
    targets[4] = targets[0];
    targets[5] = e;
    return true;
}

bool N3DIkCcd::Settle(N3DNode* effector, int32_t strength, int32_t, int32_t, int32_t, int32_t,
                      std::vector<N3DIKRoute>& routes) {
    V3f targets[6];
    bool coarse = false;
    if (!ComputeSettleTargets(effector, strength, routes, targets, coarse)) return false;
    // All targets are checked before the first solve, so a false answer leaves the pose untouched.
    for (const V3f& t : targets)
        if (!IsFiniteIKPoint(t)) return false;
    // Only the first five solves may be coarse; the last one, back to the starting place, uses the
    // tight tolerances.
    for (int i = 0; i < 6; ++i)
        Solve(effector, targets[i], 1, 1, true, false, true, 0, i < 5 && coarse, false, routes);
    return true;
}

} // namespace N3DCore
