/*
 * Pulls the dragged body to a target by CCD turns on the working matrices while the pins are held.
 * With one pin, Solve runs that route once and writes the result. With more it works in passes:
 * SelectPassRoute picks a route and a goal, RunCcd turns it, a correction puts the set back on a
 * pin's anchor, and RotateCandidates chooses the next step. The passes change records, not nodes;
 * an accepted pose goes through WriteToNodes and then Commit. If no pass is accepted, SplitSolve
 * tries a problem with fewer pins. Build must have prepared routes and records first.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKIkCcdMulti.h"
#include "n3dcore/ik/N3DIKIkCcdSingle.h"
#include "n3dcore/ik/N3DIKMatrix.h"
#include "n3dcore/ik/N3DIKRoute.h"
#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

using Imath::M44f;
using Imath::V3f;

namespace {

// Row 3 holds the translation, since Imath matrices act on row vectors.
V3f TranslationOf(const M44f& m) { return V3f(m[3][0], m[3][1], m[3][2]); }

bool Tiny(const V3f& d) {
    auto tiny = [](float v) { return v > -5e-6f && v < 5e-6f; };
    return tiny(d.x) && tiny(d.y) && tiny(d.z);
}

// Searched by index because the candidate list is reordered during a solve, so a candidate's place
// in it says nothing about its pin.
N3DIKPinCandidate* FindByIndex(N3DIKPinCandidates& list, int32_t index) {
    for (N3DIKPinCandidate& c : list)
        if (c.index == index) return &c;
    return nullptr;
}

// Gives every snapshot node its local rotation and translation back.
void Restore(const N3DIKNodeSnapshots& snapshots) {
    // The nodes need no null test here: Solve takes snapshots only of records that have a node.
    for (const N3DIKNodeSnapshot& s : snapshots) {
        s.node->SetRotation(s.rotation);
        s.node->SetTranslation(s.translation);
    }
}

// Pull-back steps a pass may take per pin: more means the cursors no longer advance, and the solve fails
// rather than spin.
constexpr int32_t kInnerStepBudget = 4096;

} // namespace

N3DIKPinCandidate* N3DIKPinCandidate::FindByBody(std::vector<N3DIKPinCandidate>& list, const N3DIKBody* pinned) {
    for (N3DIKPinCandidate& c : list)
        if (c.pinnedBody == pinned) return &c;
    return nullptr;
}

// Tested from the last band down. For n = 3 and z = 4, passes 0 to 11 weigh 1.0, 12 to 14 weigh
// 0.7, 15 to 17 weigh 0.1, 18 to 20 weigh 0.5 and the rest 0.1.
float N3DIKPassWeight(int32_t n, int32_t z, int32_t u) {
    if (n == 2) return 1.0f;
    if (u >= n * (z + 3)) return 0.1f;
    if (u >= n * (z + 2)) return 0.5f;
    if (u >= n * (z + 1)) return 0.1f;
    if (u >= n * z) return 0.7f;
    return 1.0f;
}

// The stage shrinks as pins are added so that the lighter bands still begin within 25 passes for
// up to 24 pins. With 30 pins there are 33 passes, the last three at 0.7. For two pins the stage
// has no effect.
void N3DIKPassSchedule(int32_t n, int32_t* passes, int32_t* stage) {
    *passes = 13;
    *stage = 0;
    if (n > 25) {
        *passes = n + 3;
        *stage = 1;
    } else if (n >= 3) {
        *passes = 25;
        *stage = n == 3 ? 4 : n == 4 ? 3 : n <= 6 ? 2 : 1;
    }
}

int32_t N3DIKPoseChangeClass(const N3DIKNodeSnapshots& snapshots) {
    float total = 0.0f;
    for (const N3DIKNodeSnapshot& s : snapshots) {
        if (!s.node) continue;
        V3f before, now;
        // Both rotations are split with the node's own two type settings, so their components can
        // be compared. Two joints that each changed one component by 0.5 sum to 1.0, which is
        // class 1.
        QuatToSwingTwist(s.rotation, before, s.node->anglereferencetype, s.node->anglelimitrottype);
        QuatToSwingTwist(s.node->rotquat, now, s.node->anglereferencetype, s.node->anglelimitrottype);
        total += std::fabs(now.x - before.x) + std::fabs(now.y - before.y) + std::fabs(now.z - before.z);
    }
    if (total > 6.2831855f) return 4;
    if (total > 3.1415927f) return 3;
    if (total > 1.5707964f) return 2;
    if (total > 0.78539819f) return 1;
    return 0;
}

// False is no error: Solve then runs the route without an active list. The route must be closed
// past the pin, since its last entry is the one switched off; five hjoints give 1, 1, 1, 1, 0.
bool N3DIKPinWeights(N3DIKIkRootManager* roots, const N3DIKBody* dragged, const N3DIKIkCcdSingle* route,
                     std::vector<int32_t>* active) {
    if (!dragged || !route || !active || !dragged->node || !route->endBody || !route->routeInfo) return false;
    if (route->endBody->node != dragged->node->FindRoot(true) || !roots || roots->FindEntry(route->endBody)) return false;
    const N3DIKHjointList& h = route->routeInfo->GetHjoints();
    if (h.empty() || !h.back() || h.back()->body == route->endBody) return false;
    active->assign(h.size(), 1);
    active->back() = 0;
    return true;
}

void N3DIKReanchorPin(const N3DIKRootEntry& pin) {
    if (!pin.body || !pin.body->node) return;
    const V3f d = pin.body->node->GetWorldPosition() - TranslationOf(pin.ownMatrix);
    if (Tiny(d)) return;
    N3DNode* root = pin.body->node->FindRoot(true);
    if (!root) return;
    V3f local = d;
    if (N3DNode* parent = root->GetParent()) {
        M33f p;
        parent->GetWorldRotationCopy(p);
        // The rows of p are the parent's axes in world space, so the dot products express the
        // offset in the parent's frame. If the parent's x axis points along world y, the offset
        // (0, 2, 0) becomes 2 along local x.
        for (int i = 0; i < 3; ++i) local[i] = p[i][0] * d.x + p[i][1] * d.y + p[i][2] * d.z;
    }
    V3f t;
    root->GetScaledTranslation(t);
    root->SetScaledTranslation(t - local);
}

// Null for a null body and for one outside the working set. The pointer leads into bodyMatrices
// and holds until Build replaces that list.
N3DIKBodyMatrix* N3DIKIkCcdMulti::Record(const N3DIKBody* body) const {
    const auto it = body ? matrixIndex.find(const_cast<N3DIKBody*>(body)) : matrixIndex.end();
    return it == matrixIndex.end() ? nullptr : it->second;
}

// Only measures; the working set is not changed. Each output may be null, and without a record for
// the body none is written.
bool N3DIKIkCcdMulti::RigidCorrection(N3DIKBody* body, const M44f& frame, M44f* matrix, V3f* offset,
                                      N3DIKBodyMatrix** entry) {
    N3DIKBodyMatrix* w = Record(body);
    if (!w) return false;
    if (matrix) N3DIKMulRotationF(w->matrix, frame, *matrix);
    if (offset) *offset = TranslationOf(frame) - TranslationOf(w->matrix);
    if (entry) *entry = w;
    return true;
}

bool N3DIKIkCcdMulti::AnchorOn(N3DIKBody* body, const M44f& frame) {
    M44f m;
    N3DIKBodyMatrix* w = nullptr;
    if (!RigidCorrection(body, frame, &m, nullptr, &w)) return false;
    N3DIKTransformFrames(bodyMatrices, m);
    // Measured after the turn instead of taken from RigidCorrection, because turning the set can
    // also move this record.
    N3DIKTranslateFrames(TranslationOf(frame) - TranslationOf(w->matrix), bodyMatrices);
    return true;
}

void N3DIKIkCcdMulti::WriteToNodes() {
    for (N3DIKBodyMatrix& r : bodyMatrices)
        if (r.body) r.body->ApplyWorldMatrix(&r.matrix, matrixIndex);
}

// Must follow the writing to the nodes, re-anchoring included: the records and bodies take over
// what the nodes really hold, and the change class compares the nodes with the snapshots.
void N3DIKIkCcdMulti::Commit(const N3DIKMultiRequest& request, const N3DIKNodeSnapshots& snapshots) {
    for (N3DIKBodyMatrix& r : bodyMatrices) {
        if (!r.body || !r.body->node) continue;
        r.matrix = r.body->node->GetWorldMatrix();
        r.body->worldMatrix = r.matrix;
    }
    for (const N3DIKRootEntry& pin : usedPins) pin.PushUseReferenceToManager(rootManager);
    if (request.changeClass) *request.changeClass = N3DIKPoseChangeClass(snapshots);
}

// A temporary solver takes the split bodies as pins and starts from the current records. Its
// result is not passed on, because a pose it accepts is already in the nodes. Callers split only
// into fewer pins than there are routes, so nested splits come to an end.
void N3DIKIkCcdMulti::SplitSolve(const N3DIKMultiRequest& request, int32_t level) {
    // Makes later level 0 solves try the split first, until Build sees a new pin set.
    splitPending = true;
    std::vector<N3DIKBody*> split;
    FindSplitBodies(split);
    N3DIKIkCcdMulti sub(ikManager, skeletonManager, rootManager);
    if (!sub.Build(draggedBody, &split, &bodyMatrices, false, level)) return;
    N3DIKMultiRequest inner = request;
    inner.level = level;
    sub.Solve(inner);
}

// True does not promise a new pose: it is also returned for a skipped alternate call, when the
// route and pin counts do not fit, and when the passes run out without an accepted pose.
bool N3DIKIkCcdMulti::Solve(const N3DIKMultiRequest& request) {
    N3DIKBusyScope busy(ikManager ? ikManager : N3DIKIkManager::GetInstance(nullptr));
    if (usedPins.empty() || !IsFiniteIKPoint(request.target)) return false;
    if (request.level == 0 && request.alternateCalls) {
        // Starting from 0, the first call sets the toggle to 1 and is skipped; the second sets it
        // back to 0 and solves. Split solves have a higher level and are not skipped.
        alternateToggle ^= 1;
        if (alternateToggle == 1) return true;
    }
    // Build keeps its old pin copies while the pin set is unchanged, so their data is fetched
    // again for each solve.
    for (N3DIKRootEntry& pin : usedPins) pin.LoadFromManager(rootManager);
    N3DIKNodeSnapshots snapshots;
    if (request.restoreOnFailure || request.changeClass)
        for (const N3DIKBodyMatrix& r : bodyMatrices)
            if (r.body && r.body->node) snapshots.push_back({r.body->node, r.body->node->rotquat, r.body->node->trans});
    // A failed step leaves no half pose behind when a restore was asked for.
    auto fail = [&]() {
        if (request.restoreOnFailure) {
            Restore(snapshots);
            RefreshFrames();
        }
        return false;
    };

    if (usedPins.size() == 1 && pinRoutes.size() == 1) {
        N3DIKIkCcdSingle* route = pinRoutes[0];
        std::vector<int32_t> active;
        const bool weighted = N3DIKPinWeights(RootManager(), draggedBody, route, &active);
        if (!route->RunCcd(request.target, matrixIndex, request.limits, request.stiffnessOrder, request.stiffnessWeight,
                           weighted ? &active : nullptr, 1.0f, 5))
            return fail();
        WriteToNodes();
        // Done between the two calls around it: the offset is measured on the written nodes, and
        // Commit must read the matrices after the root has moved.
        for (const N3DIKRootEntry& pin : usedPins)
            if (pin.body == route->endBody) N3DIKReanchorPin(pin);
        Commit(request, snapshots);
        return true;
    }
    // From here on usedPins[i] and pinRoutes[i] are read as a pair, so the counts must agree.
    // Otherwise the call ends without doing anything.
    if (usedPins.size() < 2 || pinRoutes.size() < 2 || pinRoutes.size() != usedPins.size()) return true;

    if (request.level == 0 && splitPending) {
        std::vector<N3DIKBody*> split;
        if (!FindSplitBodies(split)) return fail();
        // A split pays off only if it has fewer pins than there are routes, and the dragged body
        // cannot be its own sole pin.
        if (split.size() < pinRoutes.size() && !split.empty() && !(split.size() == 1 && split[0] == draggedBody))
            SplitSolve(request, 1);
    }

    const int32_t n = int32_t(usedPins.size());
    N3DIKPinCandidates candidates(static_cast<size_t>(n));
    // The target frame is the pin's own matrix, where it has to end up; the current frame is where
    // its cursor stands now and changes as the cursor moves.
    for (int32_t i = 0; i < n; ++i) {
        N3DIKPinCandidate& c = candidates[size_t(i)];
        const N3DIKRootEntry& pin = usedPins[size_t(i)];
        c.index = i;
        c.score = pinRoutes[size_t(i)]->FreeVolume(bodyMatrices, nullptr);
        c.pinnedBody = c.cursorBody = pin.body;
        c.targetFrame = pin.ownMatrix;
        const N3DIKBodyMatrix* w = Record(pin.body);
        if (!w) return fail();
        c.currentFrame = w->matrix;
        c.nextIndex = (i + 1) % n;
        c.branch = pinRoutes[size_t(i)]->nearestBranch;
    }
    size_t best = 0;
    // On a tie the earlier candidate stays. The flag counts at acceptance: a pose is taken only
    // while this pin is second in the order.
    for (size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].score > candidates[best].score) best = i;
    candidates[best].chosen = true;

    // The order is shuffled during a pass, while candidates keeps the starting state from which
    // each new pass is set up.
    N3DIKPinCandidates order = candidates;
    int32_t q = 0;
    if (n == 2) {
        const float d0 = (TranslationOf(candidates[0].targetFrame) - request.target).length2();
        const float d1 = (TranslationOf(candidates[1].targetFrame) - request.target).length2();
        // The pin farther from the target goes first, which makes it the one held in the opening
        // drag step. q remembers the shift so that the next pass starts with the other pin.
        if (d1 > d0) {
            std::rotate(order.begin(), order.begin() + 1, order.end());
            q = 1;
        }
    }
    const N3DIKBodyMatrix* draggedRecord = Record(draggedBody);
    if (!draggedRecord) return fail();
    // An accepted pose must bring the dragged body strictly closer than this. If it already stands
    // on the target, no pose can pass.
    const float reference = N3DIKLength(TranslationOf(draggedRecord->matrix) - request.target);

    int32_t passes = 0, z = 0;
    N3DIKPassSchedule(n, &passes, &z);

    for (int32_t u = 0; u < passes; ++u) {
        N3DIKPinCandidates passStart = order;
        // Step 0 drags the body to the target. With three or more pins, passes from 2n on leave it
        // out and only pull pins back; for three pins that starts at pass 6.
        int32_t k = n >= 3 && u >= 2 * n ? 1 : 0;
        int32_t finished = 0;
        for (int32_t step = 0;; ++step) {
            if (step >= kInnerStepBudget * n) return fail();
            N3DIKIkCcdSingle* route = nullptr;
            V3f stepTarget;
            N3DIKBody *moving = nullptr, *fixed = nullptr;
            std::vector<int32_t> active;
            if (!SelectPassRoute(u, k, n, passStart, order, request, &route, &stepTarget, &moving, &fixed, active))
                return fail();
            int32_t ccdPasses;
            if (n == 2) {
                // With two pins, passes 0 to 2 use one CCD round, passes 3 to 6 use six for the
                // drag step and one for the others, and later passes three. With more pins it is
                // one, then two for pull-back steps from pass 10.
                ccdPasses = u < 7 ? 1 : 3;
                if (u >= 3 && u <= 6 && k == 0) ccdPasses = 6;
            } else {
                ccdPasses = u < 10 ? 1 : k != 0 ? 2 : 1;
            }
            if (!route->RunCcd(stepTarget, matrixIndex, request.limits, request.stiffnessOrder, request.stiffnessWeight,
                               &active, N3DIKPassWeight(n, z, u), ccdPasses))
                return fail();
            // In the first n passes with three or more pins, steps 1 to n - 1 bring the other pins
            // along and step n is the first pull-back, so correction waits until then. A pass can
            // end only through corrected steps, since they alone raise the finished count.
            const bool correct = (n == 2 && k > 0) || (n >= 3 && ((u < n && k >= n) || (u >= n && k >= 1)));
            if (correct) {
                // Correction: the moving side turned so that the second candidate's anchor keeps its rotation,
                // then the whole set put back on that anchor.
                if (!Record(moving)) return fail();
                N3DIKBody* anchor = nullptr;
                M44f anchorMatrix;
                N3DIKRootEntry::FindAnchor(usedPins, order[1].pinnedBody, &anchor, &anchorMatrix);
                M44f turn;
                // Without a record for the anchor, turn stays the identity that Imath gives a new
                // matrix.
                if (const N3DIKBodyMatrix* a = Record(anchor)) N3DIKMulRotationF(a->matrix, anchorMatrix, turn);
                N3DIKBody* parent = nullptr;
                if (!moving->GetParentBody(&parent)) return fail();
                // A body with a parent is turned at its hjoint on the route; one without a parent
                // takes the whole working set round with it.
                if (parent)
                    route->RotateHjoint(moving, turn, request.limits, false, matrixIndex);
                else
                    N3DIKRotateFramesAbout(turn, TranslationOf(Record(moving)->matrix), bodyMatrices);
                N3DIKRootEntry::FindAnchor(usedPins, order[1].pinnedBody, &anchor, &anchorMatrix);
                if (const N3DIKBodyMatrix* a = Record(anchor)) {
                    M44f r;
                    N3DIKMulRotationF(a->matrix, anchorMatrix, r);
                    // Turning about the anchor's own place leaves its translation alone, so the
                    // move that follows puts it exactly on the anchor matrix.
                    N3DIKRotateFramesAbout(r, TranslationOf(a->matrix), bodyMatrices);
                    N3DIKTranslateFrames(TranslationOf(anchorMatrix) - TranslationOf(a->matrix), bodyMatrices);
                }

                // Measurement.
                float orientationDrift = 0.0f, positionDrift = 0.0f;
                for (const N3DIKPinCandidate& c : order) {
                    if (!N3DIKRootEntry::FindAnchor(usedPins, c.pinnedBody, &anchor, &anchorMatrix)) continue;
                    const N3DIKBodyMatrix* a = Record(anchor);
                    if (!a) continue;
                    Imath::Quatf qa, qw;
                    N3DIKMatrixToQuat(qa, anchorMatrix);
                    N3DIKMatrixToQuat(qw, a->matrix);
                    // One minus the absolute dot product is 0 for equal rotations, whichever sign
                    // the quaternions have. An anchor 20 degrees off adds 1 - cos 10°, about
                    // 0.015; two pins together may reach 0.02.
                    orientationDrift += 1.0f - std::fabs(qa.r * qw.r + (qa.v ^ qw.v));
                    positionDrift += N3DIKLength(TranslationOf(a->matrix) - TranslationOf(anchorMatrix));
                }
                // Tested for each pin by itself, besides the summed drift, so that one pin left
                // far behind cannot hide among others that fit well.
                bool reached = true;
                for (const N3DIKPinCandidate& c : order) {
                    const N3DIKBodyMatrix* w = Record(c.pinnedBody);
                    if (!w) return fail();
                    if (N3DIKLength(TranslationOf(w->matrix) - TranslationOf(c.targetFrame)) > 0.3f) {
                        reached = false;
                        break;
                    }
                }
                // This record was found before the passes and the index has not changed since,
                // hence no null test.
                const N3DIKBodyMatrix* d = Record(draggedBody);
                if (reached && order[1].chosen && orientationDrift < 0.01f * float(n) &&
                    positionDrift < 1.5f * 0.75f * float(n) && N3DIKLength(TranslationOf(d->matrix) - request.target) < reference) {
                    WriteToNodes();
                    Commit(request, snapshots);
                    return true;
                }
                if (moving == order[1].cursorBody &&
                    N3DIKRootEntry::FindAnchor(usedPins, order[1].pinnedBody, &anchor, &anchorMatrix))
                    AnchorOn(anchor, anchorMatrix);
                // Comes after the acceptance test, which depends on who is second in the order;
                // this call changes that.
                if (!RotateCandidates(k, n, draggedBody, passStart, order, finished, route)) return fail();
            }
            ++k;
            // The finished flags belong to this pass: each pin counts once, when its cursor has
            // come to the end of its way.
            if (finished >= n) break;
        }
        // Each pin gets its turn in front: for three pins starting at 0, 1, 2 the next passes
        // begin 1, 2, 0 and 2, 0, 1. The candidates are reset, but the records keep the pose
        // reached so far.
        q = (q + 1) % n;
        order = candidates;
        std::rotate(order.begin(), order.begin() + q, order.end());
        N3DIKBody* anchor = nullptr;
        M44f anchorMatrix;
        if (N3DIKRootEntry::FindAnchor(usedPins, order[0].pinnedBody, &anchor, &anchorMatrix)) AnchorOn(anchor, anchorMatrix);
    }

    // The passes ran out. The nodes get their old pose back if that was asked for, and a split
    // with fewer pins is tried one level deeper; its outcome does not affect the return value.
    if (request.restoreOnFailure) Restore(snapshots);
    std::vector<N3DIKBody*> split;
    if (!FindSplitBodies(split)) return false;
    if (split.size() < pinRoutes.size() && !split.empty() && !(split.size() == 1 && split[0] == draggedBody))
        SplitSolve(request, request.level + 1);
    return true;
}

// Step 0 drags the body to the target along a pin route with the first pin held. In the first n
// passes with three or more pins, steps 1 to n - 1 move each other pin towards its target frame.
// The remaining steps pull the second candidate's cursor back to its stored frame over the bridge
// to the first.
bool N3DIKIkCcdMulti::SelectPassRoute(int32_t u, int32_t k, int32_t n, const N3DIKPinCandidates& passStart,
                                      N3DIKPinCandidates& order, const N3DIKMultiRequest& request,
                                      N3DIKIkCcdSingle** route, V3f* stepTarget, N3DIKBody** moving, N3DIKBody** fixed,
                                      std::vector<int32_t>& active) {
    active.clear();
    *route = nullptr;
    *stepTarget = V3f(0.0f);
    *moving = *fixed = nullptr;
    if (order.size() < 2) return false;
    if (k != 0 && u < n && k <= n && n != 2) {
        if (k == n) {
            // Undoes the changes the gathering steps made to the order, so the pull-back starts
            // with the candidates as they were at the start of the pass.
            order = passStart;
            *stepTarget = TranslationOf(order[1].currentFrame);
            *moving = order[1].cursorBody;
            *fixed = order[0].cursorBody;
            *route = FindRouteSolver(2, order[1].pinnedBody, order[0].pinnedBody, nullptr);
            if (!*route) return false;
        } else {
            int32_t d = (order[0].nextIndex + 1) % n;
            // The held pin skips itself, as no bridge leads from a pin to itself. For pin 0 of
            // three, nextIndex starts at 1: step 1 gives pin 2, and step 2 would give 0 and moves
            // on to 1.
            if (d == order[0].index) d = (d + 1) % n;
            order[0].nextIndex = d;
            const N3DIKPinCandidate* other = FindByIndex(order, d);
            if (!other) return false;
            *stepTarget = TranslationOf(other->targetFrame);
            *moving = other->pinnedBody;
            *route = FindRouteSolver(3, other->pinnedBody, order[0].pinnedBody, fixed);
            if (!*route || !*fixed) return false;
        }
        // Puts the whole set back so that the held pin's cursor is on its stored frame before the
        // turns begin.
        if (!AnchorOn(order[0].cursorBody, order[0].currentFrame)) return false;
    } else {
        if (k != 0) {
            *stepTarget = TranslationOf(order[1].currentFrame);
            *moving = order[1].cursorBody;
            *fixed = order[0].cursorBody;
            *route = FindRouteSolver(2, order[1].pinnedBody, order[0].pinnedBody, nullptr);
        } else {
            *stepTarget = request.target;
            *moving = draggedBody;
            *fixed = order[0].cursorBody;
            *route = FindRouteSolver(1, draggedBody, order[0].pinnedBody, nullptr);
        }
        if (!*route) return false;
    }
    if (!(*route)->MarkActiveJoints(*moving, *fixed, &active)) return false;
    // Has to come last: the anchoring above may have moved the records from which the route loads
    // its frames.
    return (*route)->LoadFrames(matrixIndex);
}

// Moves the second candidate's cursor one body along the bridge, notes pins that are done, and
// sets the order for the next step. Both cursors must lie on the route given, and the second must
// have a body after it.
bool N3DIKIkCcdMulti::RotateCandidates(int32_t k, int32_t n, N3DIKBody* dragged, N3DIKPinCandidates& passStart,
                                       N3DIKPinCandidates& order, int32_t& finished, N3DIKIkCcdSingle* route) {
    if (!dragged || !route || order.size() < 2) return false;
    N3DIKBody* b = order[1].cursorBody;
    N3DIKBody *before = nullptr, *x = nullptr;
    if (!route->FindPreviousBody(order[0].cursorBody, &before) || !route->FindNextBody(b, &x) || !x) return false;
    auto markFinished = [&](const N3DIKBody* pinned) {
        N3DIKPinCandidate* c = N3DIKPinCandidate::FindByBody(passStart, pinned);
        if (!c) return false;
        // The flag lives in passStart, which is not reordered, so a pin reached again in the same
        // pass is not counted twice.
        if (!c->finished) {
            c->finished = true;
            ++finished;
        }
        return true;
    };
    bool reset = false;
    if (n == 2) {
        if (b == route->branch || b == dragged) {
            if (order[0].cursorBody == route->branch || order[0].cursorBody == dragged) {
                order[1].cursorBody = order[1].pinnedBody;
                order[0].cursorBody = order[0].pinnedBody;
                reset = true;
            }
            // With two pins, one cursor at the meeting point finishes both and so ends the pass
            // after this step. If the other cursor is there too, both go back to their pins and
            // the frames are renewed below.
            if (!markFinished(order[1].pinnedBody) || !markFinished(order[0].pinnedBody)) return false;
            if (!reset) return true;
        } else {
            order[1].cursorBody = x;
        }
    } else if (b == order[1].branch) {
        // With more pins each one finishes alone at its nearest branch. Its cursor starts over
        // from the pin, since the pass goes on until the others are done.
        order[1].cursorBody = order[1].pinnedBody;
        if (!markFinished(order[1].pinnedBody)) return false;
    } else {
        order[1].cursorBody = x;
    }
    const N3DIKBodyMatrix* w1 = Record(order[1].cursorBody);
    if (!w1) return false;
    // The next pull-back of this candidate aims at the place where its new cursor stands now.
    order[1].currentFrame = w1->matrix;
    if (reset) {
        const N3DIKBodyMatrix* w0 = Record(order[0].cursorBody);
        if (!w0) return false;
        order[0].currentFrame = w0->matrix;
    }
    if (n == 2) {
        // Two pins simply change roles: the one just moved is held in the next step.
        std::swap(order[0], order[1]);
        return true;
    }
    // Pairs the pass's first pin with each other pin in both roles over 2n - 2 steps. For n = 3, k
    // = 3 gives the pair (2, 0), 4 gives (0, 1), 5 gives (1, 0) and 6 gives (0, 2), as positions
    // in passStart. j stays between 1 and n - 1.
    const int32_t m = k % (2 * n - 2), j = m / 2 + 1;
    const int32_t firstIndex = m % 2 ? passStart[size_t(j)].index : passStart[0].index;
    const int32_t secondIndex = m % 2 ? passStart[0].index : passStart[size_t(j)].index;
    N3DIKPinCandidates next;
    next.reserve(order.size());
    const N3DIKPinCandidate* first = FindByIndex(order, firstIndex);
    const N3DIKPinCandidate* second = FindByIndex(order, secondIndex);
    if (!first || !second) return false;
    next.push_back(*first);
    next.push_back(*second);
    // The remaining candidates keep their relative order. The new list is built separately because
    // first and second point into the old one.
    for (const N3DIKPinCandidate& c : order)
        if (c.index != firstIndex && c.index != secondIndex) next.push_back(c);
    order = std::move(next);
    return true;
}

bool N3DIKIkCcdMulti::SettleTargets(int32_t strength, std::vector<V3f>& targets) const {
    targets.clear();
    if (pins.empty() || !draggedBody) return false;
    V3f centre(0.0f);
    // The centre is the mean of the pins' own positions. It uses the full pin list, so shadowed
    // pins count as well.
    for (const N3DIKRootEntry& pin : pins) centre += TranslationOf(pin.ownMatrix);
    centre /= float(pins.size());
    const N3DIKBodyMatrix* own = Record(draggedBody);
    if (!own) return false;
    const V3f place = TranslationOf(own->matrix), d = place - centre;
    // t acts as a small angle: v is the two-term series for its cosine, and t itself stands for
    // the sine. Strength 1 at distance 10 gives a middle 9.86 from the centre and a radius of 1.7,
    // so an offset square to d stays about 10 away.
    const float t = float(strength) * 0.17f, v = 1.0f - t * t / 2.0f;
    const V3f middle = centre + v * d;
    const float r = t * N3DIKLength(d);
    N3DIKBody* parent = nullptr;
    if (!draggedBody->GetParentBody(&parent)) return false;
    const M44f* frame = nullptr;
    if (parent) {
        const N3DIKBodyMatrix* w = Record(parent);
        if (!w) return false;
        frame = &w->matrix;
    } else {
        // A dragged body without a parent body takes its axes from its parent matrix instead.
        frame = draggedBody->GetParentMatrix();
        if (!frame) return false;
    }
    const M44f& axes = *frame;
    const V3f ex(axes[0][0], axes[0][1], axes[0][2]), ey(axes[1][0], axes[1][1], axes[1][2]),
        ez(axes[2][0], axes[2][1], axes[2][2]);
    // The side of the frame's x axis on which the body lies decides where the circle starts.
    const float s = (place - TranslationOf(axes)).dot(ex) > 0.0f ? r : -r;
    // The fifth point repeats the first and closes the circle; the body's own place follows as the
    // sixth.
    targets = {middle + s * ez, middle - s * ey, middle - s * ez, middle + s * ey, middle + s * ez, place};
    return true;
}

// The results of the single solves are ignored; true means only that the targets could be
// computed. As restoreOnFailure is set, a failed step puts the nodes back.
bool N3DIKIkCcdMulti::Settle(int32_t strength) {
    std::vector<V3f> targets;
    if (!SettleTargets(strength, targets)) return false;
    N3DIKMultiRequest request;
    request.limits = true;
    request.stiffnessWeight = true;
    request.restoreOnFailure = true;
    RefreshFrames();
    for (size_t i = 0; i + 1 < targets.size(); ++i) {
        request.target = targets[i];
        Solve(request);
        // Reads the scene again so that the next solve starts from the pose the nodes really have,
        // whether the last one was accepted or not.
        RefreshFrames();
    }
    request.target = targets.back();
    Solve(request);
    return true;
}

} // namespace N3DCore
