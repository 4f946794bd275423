// The pass loop of a solve with two or more pins: the effector is pulled toward the target with one pin
// held, then each pin is pulled back to its saved place with another held, the whole skeleton re-anchored
// through its root after each correction.
#include <algorithm>
#include <cmath>

#include "n3dcore/ik/N3DIkCcd.h"
#include "n3dcore/scene/N3DJointLimits.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

namespace {

// Moves the skeleton rigidly, through its root, so that `current` gets `rotation` and stands at `position`.
void Reanchor(N3DNode* root, N3DNode* current, const M33f& rotation, const V3f& position) {
    if (!current) return;
    // Rotation comes first: turning the root moves the node, and the translation then makes up for
    // it.
    root->SetRotationFromMatrix(RootRotationKeepingNode(rotation, current, root));
    MoveRootToKeepNode(root, current, position);
}

void Reanchor(N3DNode* root, const N3DIKCcdPinRecord& r) { Reanchor(root, r.current, r.rotation1, r.position); }

// Counts a pin once however often it finishes; a double count would end the pass before the other
// pins are done.
void MarkDone(N3DNode* pin, int32_t& doneCount, std::vector<N3DNode*>& done) {
    if (std::find(done.begin(), done.end(), pin) != done.end()) return;
    done.push_back(pin);
    ++doneCount;
}

} // namespace

std::vector<std::vector<N3DIKCcdPinLink>> N3DIkCcd::BuildPinLinks(int32_t n, const std::vector<N3DIKRoute>& routes,
                                                                  const std::vector<N3DNode*>& pins,
                                                                  const std::vector<V3f>& savedPositions) {
    // The shortest list sets the count, so the indexing below stays in range; a negative n gives
    // no links.
    const size_t count = std::min({size_t(std::max(n, 0)), routes.size(), pins.size(), savedPositions.size()});
    std::vector<std::vector<N3DIKCcdPinLink>> links(count);
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < count; ++j) {
            if (i == j) continue;
            // Routes E, a, b, P0 and E, a, c, P1 share a run of 2, so the last shared node is a.
            // Routes with nothing in common get null, and a step built on that is skipped.
            const size_t l = CommonRunLength(routes[i], routes[j]);
            links[i].push_back(N3DIKCcdPinLink{savedPositions[j], pins[j], l ? routes[i][l - 1] : nullptr});
        }
    }
    return links;
}

N3DIKCcdStepGoal N3DIkCcd::ChooseStepGoal(std::vector<N3DIKCcdPinRecord>& s, const std::vector<N3DIKCcdPinRecord>& v,
                                          int32_t pass, int32_t cursor, int32_t n, const V3f& target,
                                          N3DNode* effector, N3DNode* root, bool pinsIndependent) {
    N3DIKCcdStepGoal step;
    // The usual step: cursor 0 pulls the effector to the target, later ones pull the second
    // record's node to its place, both with the first record's node held. Only the first n passes
    // over three or more independent pins go on below, for cursors 1 to n.
    if (cursor == 0 || n == 2 || !pinsIndependent || pass >= n || cursor > n) {
        if (cursor > 0) {
            step.goal = s[1].position;
            step.moving = s[1].current;
        } else {
            step.goal = target;
            step.moving = effector;
        }
        step.fixed = s[0].current;
        step.nested = s[0].nested;
        return step;
    }
    if (cursor == n) {
        // The linked pins have had their turn, so the records return to their state at the start
        // of the pass. With n = 3, cursors 1 and 2 use the links and cursor 3 comes here.
        s = v;
        step.goal = s[1].position;
        step.moving = s[1].current;
        step.fixed = s[0].current;
    } else if (size_t(cursor - 1) < s[0].links.size()) {
        const N3DIKCcdPinLink& link = s[0].links[size_t(cursor - 1)];
        step.goal = link.savedPosition;
        step.moving = link.pin;
        step.fixed = link.lastShared;
    }
    step.nested = false;
    Reanchor(root, s[0]);
    return step;
}

void N3DIkCcd::AdvancePinCursor(int32_t cursor, int32_t n, N3DNode* effector, const N3DIKRoute& stepRoute,
                                int32_t split, bool effectorBetweenPins, bool pinsIndependent,
                                const std::vector<N3DIKCcdPinRecord>& v, std::vector<N3DIKCcdPinRecord>& s,
                                int32_t& doneCount, std::vector<N3DNode*>& donePins) {
    N3DIKCcdPinRecord& next = s[1];
    // A step that cannot walk on finishes its pin.
    auto finish = [&] {
        next.current = next.pin;
        MarkDone(next.pin, doneCount, donePins);
    };
    N3DNode* second = stepRoute.size() >= 2 ? stepRoute[1] : nullptr;
    // With more than two pins the node walks along the step's route and stops short of the pin's
    // branch node.
    if (n != 2) {
        if (!second || second == next.branchNode) {
            finish();
        } else {
            next.current = second;
        }
    } else if (pinsIndependent) {
        // Two independent pins walk up by parents until the split node is the next parent.
        N3DNode* q = split >= 0 && size_t(split) < stepRoute.size() ? stepRoute[size_t(split)] : nullptr;
        N3DNode* parent = next.current ? next.current->GetParent() : nullptr;
        if (!q || !parent) {
            finish();
        } else if (q == parent) {
            // The walked node is kept if the held one has reached the same parent; otherwise the
            // record starts over at its pin. The pin counts as done in both cases.
            if (!(s[0].current && s[0].current->GetParent() == q)) next.current = next.pin;
            MarkDone(next.pin, doneCount, donePins);
        } else {
            next.current = parent;
        }
    } else {
        N3DNode* m = effectorBetweenPins ? effector
                                         : split >= 0 && size_t(split) < stepRoute.size() ? stepRoute[size_t(split)]
                                                                                          : nullptr;
        if (!second || second == m) {
            finish();
        } else {
            next.current = second;
        }
    }
    // The next step aims at where the new node stands now. rotation2 and quat stay as they are,
    // since they hold the pin's own saved rotation.
    if (next.current) {
        next.rotation1 = next.current->GetWorldRotation();
        next.position = next.current->GetWorldPosition();
    }
    if (n == 2 || pinsIndependent) {
        // The record just corrected becomes the held one: A, B, C turns into B, C, A.
        std::rotate(s.begin(), s.begin() + 1, s.end());
        return;
    }
    // Pairs the pass's first record with each other one in both roles. For n = 3, cursor 1 gives
    // v[1] held and v[0] moved next, cursor 2 gives v[0] and v[2], cursor 3 gives v[2] and v[0],
    // and cursor 4 is back at v[0] and v[1].
    const int32_t a = cursor % (2 * n - 2);
    const size_t k = size_t(a / 2 + 1);
    if (k >= v.size()) return;
    const int32_t first = a % 2 == 0 ? v[0].index : v[k].index;
    const int32_t second2 = a % 2 == 0 ? v[k].index : v[0].index;
    std::vector<N3DIKCcdPinRecord> order;
    order.reserve(s.size());
    // v only supplies the order; the records come from s, so the progress of their walks is kept.
    for (int32_t wanted : {first, second2})
        for (const N3DIKCcdPinRecord& r : s)
            if (r.index == wanted) {
                order.push_back(r);
                break;
            }
    for (const N3DIKCcdPinRecord& r : s)
        if (r.index != first && r.index != second2) order.push_back(r);
    s = std::move(order);
}

bool N3DIkCcd::SolvePins(N3DNode* effector, const V3f& target, N3DNode* root, bool applyLimits, bool decelerate,
                         bool weighted, int32_t slot, bool coarse, const std::vector<N3DIKRoute>& routes,
                         const N3DIKPoseRotations& saved, int32_t& result) {
    N3DIKCcdSolveState& st = m_current;
    const int32_t n = int32_t(routes.size());
    const bool independent = st.pinsIndependent;

    // r keeps the saved places for the whole solve, s is reordered and walked during a pass, and v
    // is s as the pass began.
    std::vector<N3DIKCcdPinRecord> r(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        N3DIKCcdPinRecord& rec = r[size_t(i)];
        const size_t k = size_t(i);
        rec.index = i;
        rec.current = rec.pin = st.pins[k];
        if (k < st.savedPinRotations.size()) {
            rec.rotation1 = rec.rotation2 = st.savedPinRotations[k];
            rec.quat = st.savedPinQuats[k];
            rec.position = st.savedPinPositions[k];
        }
        if (k < st.nestedPins.size()) rec.nested = st.nestedPins[k];
        if (k < st.pinLinks.size()) rec.links = st.pinLinks[k];
        if (k < st.pinBranchNodes.size()) rec.branchNode = st.pinBranchNodes[k];
        if (!rec.pin) return false;
    }
    std::vector<N3DIKCcdPinRecord> s = r;
    int32_t offset = 0;
    // The pin farther from the target is held first. Offset 1 records the swap, so the next pass
    // begins with the other pin.
    if (n == 2 && (target - r[1].position).length() > (target - r[0].position).length()) {
        std::swap(s[0], s[1]);
        offset = 1;
    }
    // A pass is accepted only if it leaves the effector strictly nearer than this, so one already
    // on its target cannot be improved and the loop ends false.
    const float d0 = (target - effector->GetWorldPosition()).length();
    const int32_t passes = IKPassCount(n);
    const int32_t c = IKScheduleOffset(n);
    const Quatf rootRotation = root->rotquat;
    const V3f rootTranslation = root->trans;
    auto restoreRoot = [&] {
        root->SetRotation(rootRotation);
        root->SetTranslation(rootTranslation);
    };
    const float scale = coarse ? 10.0f : 1.0f;
    const float reach = 0.3f * scale;
    // The first pass that can be accepted is 1 when coarse, 10 for two pins, and otherwise n * c,
    // where the weights leave 1.0. For three pins that is pass 12.
    const int32_t minimumPass = coarse ? 0 : n == 2 ? 9 : n * c - 1;
    // The steps of a pass end when every pin is done; a pass whose pins cannot all be done is cut off.
    size_t longest = 1;
    for (const N3DIKRoute& route : routes) longest = std::max(longest, route.size());
    // With two pins and a longest route of 5 nodes this allows 48 steps.
    const int64_t stepLimit = 4 * int64_t(n) * int64_t(longest) + 4 * int64_t(n);

    std::vector<N3DIKCcdPinRecord> v;
    std::vector<N3DNode*> done;
    for (int32_t p = 0; p < passes; ++p) {
        v = s;
        done.clear();
        int32_t doneCount = 0;
        // With three or more pins, passes from 2n on leave out the effector's step and only
        // correct pins; for n = 3 that starts at pass 6.
        int32_t cursor = n > 2 && p > 2 * n - 1 ? 1 : 0;
        const float w = IKPassWeight(p, n, c);
        for (int64_t steps = 0; doneCount < n && steps < stepLimit; ++steps, ++cursor) {
            const N3DIKCcdStepGoal step = ChooseStepGoal(s, v, p, cursor, n, target, effector, root, independent);
            if (!step.moving || !step.fixed) continue;
            size_t entry = 0;
            // Moving and fixed node are an ordered pair. The key, route, codes and joints of an
            // entry share one index, so a new entry must add to all four lists.
            const std::pair<N3DNode*, N3DNode*> key(step.moving, step.fixed);
            while (entry < st.routeKeys.size() && st.routeKeys[entry] != key) ++entry;
            const bool fresh = entry == st.routeKeys.size();
            if (fresh) {
                st.routeKeys.push_back(key);
                st.cachedRoutes.emplace_back();
                st.cachedCodes.emplace_back();
                RebuildIKRoute(root, step.moving, step.fixed, st.cachedRoutes.back(), st.cachedCodes.back());
            }
            const N3DIKRoute& route = st.cachedRoutes[entry];
            int32_t split, kind;
            if (independent) {
                FindRouteSplit(st.cachedCodes[entry], split, kind);
            } else {
                FindRouteSplitForPin(root, route, st.cachedCodes[entry], split, kind);
            }
            if (fresh) {
                st.cachedJoints.emplace_back();
                // `decelerate` is passed as the sortByStiffness argument here.
                BuildJointList(st.cachedJoints.back(), split, route, weighted, decelerate);
            }
            const std::vector<N3DIKCcdJoint>& joints = st.cachedJoints[entry];

            int32_t sweeps;
            if (coarse) {
                // Two pins get extra sweeps on the effector's step in passes 3 to 6, then three on
                // each step from pass 7.
                sweeps = 1;
            } else if (n == 2) {
                sweeps = p >= 3 && p <= 6 && cursor == 0 ? 6 : p >= 7 ? 3 : 1;
            } else {
                sweeps = p >= 10 && cursor > 0 ? 2 : 1;
            }
            for (int32_t k = 0; k < sweeps; ++k) {
                RotateJoints(joints, step.goal, weighted, kind, root, applyLimits, decelerate, step.moving, w);
                if ((step.moving->GetWorldPosition() - step.goal).length() < reach) break;
            }

            // Steps that fail the gate only turn joints: no record walks and no pin is finished.
            // For three or more independent pins, the first n passes let through only cursors from
            // n up.
            const bool gate = n == 2 || !independent ? cursor > 0
                                                     : (cursor > n - 1 && p < n) || (cursor > 0 && p > n - 1);
            if (!gate) continue;
            if (independent || step.nested) {
                N3DNode* x = step.moving;
                const N3DIKCcdPinRecord& held = s[1];
                // The first three factors turn the moved node by what its pin lacks to reach its
                // saved rotation; the parent's inverse makes that local. If the moved node is the
                // pin itself, its current rotation cancels out.
                M33f fix = x->GetWorldRotation() * held.pin->GetWorldRotation().transposed() * held.rotation2 *
                           ParentWorldRotation(x).transposed();
                if (n == 2) {
                    // The old rotation must be read before the write, because the deceleration
                    // zones work on the change between the two.
                    const Quatf before = x->rotquat;
                    x->SetRotationFromMatrix(fix);
                    if (applyLimits) {
                        ApplyDecelerateZones(x, before);
                        ApplyNodeJointLimits(x);
                    }
                } else {
                    if (applyLimits) LimitJointRotation33(x, fix);
                    x->SetRotationFromMatrix(fix);
                }

                float orientation = 0.0f, position = 0.0f;
                for (const N3DIKCcdPinRecord& rec : s) {
                    Quatf q;
                    rec.pin->GetWorldRotationQuat(q);
                    // Zero for equal rotations; the absolute value is there because q and -q are
                    // the same rotation. A pin 20 degrees off adds about 0.015, so two pins, with
                    // a limit of 0.02, cannot both be that far off.
                    orientation += 1.0f - std::fabs(q.r * rec.quat.r + (q.v ^ rec.quat.v));
                }
                for (size_t i = 0; i < st.pins.size() && i < st.savedPinPositions.size(); ++i)
                    position += (st.pins[i]->GetWorldPosition() - st.savedPinPositions[i]).length();
                const float nf = float(n);
                if (p > minimumPass && orientation < 0.01f * nf * scale && position < 1.5f * nf * scale &&
                    (target - effector->GetWorldPosition()).length() < d0) {
                    // The accepted pose stays as it is, without another re-anchoring, and the
                    // commit keeps the route caches for the next solve.
                    Commit(slot);
                    result = ClassifyPoseChange(saved);
                    return true;
                }
            }
            // The root must be placed before the cursor advances, since AdvancePinCursor reads the
            // next node's world place from this pose.
            if (independent || step.nested) {
                Reanchor(root, step.moving, s[1].rotation1, s[1].position);
            } else {
                restoreRoot();
            }
            AdvancePinCursor(cursor, n, effector, route, split, st.effectorBetweenPins, independent, v, s, doneCount,
                             done);
        }
        // Each pass starts with the next pin held, at its saved place: the records are copied from
        // r again, which drops the places noted while walking. For n = 3 the offset runs 0, 1, 2,
        // 0.
        offset = offset == n - 1 ? 0 : offset + 1;
        s = r;
        std::rotate(s.begin(), s.begin() + offset, s.end());
        if (independent || !s[0].nested) {
            Reanchor(root, s[0]);
        } else {
            restoreRoot();
        }
    }
    // The nodes are left as the last pass had them; Solve restores the pose.
    return false;
}

} // namespace N3DCore
