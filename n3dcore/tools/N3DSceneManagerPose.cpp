// Pose application, the animated pose change, the per-layer undo and redo history of poses, writing the
// scene's pose and putting the current model on the ground.
#include <algorithm>

#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrixAlgo.h>

#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DPoseDocument.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DSceneManager.h"

namespace N3DCore {

using Imath::M33f;

namespace {

// A default Box3f is empty, with min above max, so it fails here; ApplyPose relies on that to tell
// whether `before` was measured. A flat box, min equal to max on an axis, still passes.
bool IsValidBox(const Box3f& box) {
    return box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z;
}

void MarkLayer(N3DObjectLayer* layer) {
    if (!layer) return;
    layer->ClearDeformCaches();
    layer->updateFlag = true;
}

N3DObjectLayer* BoundLayer(N3DObjectLayer* layer) {
    return layer && layer->binding && layer->binding->boundLayer ? layer->binding->boundLayer.get() : nullptr;
}

M44f ToMatrix44(const M33f& r) {
    return M44f(r[0][0], r[0][1], r[0][2], 0.0f, r[1][0], r[1][1], r[1][2], 0.0f, r[2][0], r[2][1], r[2][2], 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
}

const N3DString& HipsName() {
    static const N3DString name("hips_bb_");
    return name;
}

// Turns the pose's hips so that they face the way the model's hips face.
void AlignHips(N3DPose& pose, N3DObjectLayer* target) {
    // front() needs at least one root, which ApplyPose checks before calling. Unless both sides
    // have hips, the pose stays as it was.
    N3DNode* poseHips = pose.GetRoots().front()->FindByName(HipsName());
    N3DNode* modelHips = target && target->root ? target->root->FindByName(HipsName()) : nullptr;
    if (!poseHips || !modelHips) return;
    M33f r1, r2;
    poseHips->GetWorldRotationCopy(r1);
    modelHips->GetWorldRotationCopy(r2);
    // Column 1 of a row-vector rotation is the world's Y axis as seen from the hips' own frame, so
    // u1 and u2 compare how the two hips sit relative to upright. A dot product below -0.5 means
    // they are more than 120 degrees apart.
    const V3f u1(r1[0][1], r1[1][1], r1[2][1]);
    const V3f u2(r2[0][1], r2[1][1], r2[2][1]);
    M33f w;
    if (std::abs(u2.x) < 0.5f && std::abs(u1.x) < 0.5f && u1.dot(u2) < -0.5f) {
        // Opposed hips: the shortest arc would turn the model over, so keep the pose's tilt and the
        // model's heading.
        const Imath::Eulerf e1(r1, Imath::Eulerf::XZY);
        const Imath::Eulerf e2(r2, Imath::Eulerf::XZY);
        w = Imath::Eulerf(e1.x, e1.y, e2.z, Imath::Eulerf::XZY).toMatrix33();
    } else {
        const M44f between = RotationMatrixBetween(u2, u1);
        M33f b;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) b[i][j] = between[i][j];
        w = b * r2;
    }
    M33f local = w;
    if (N3DNode* parent = poseHips->GetParent()) {
        M33f pw;
        parent->GetWorldRotationCopy(pw);
        // With row vectors world = local * parent, so the parent is taken off on the right; the
        // transpose serves as the inverse of a pure rotation.
        local = w * pw.transposed();
    }
    Quatf q = Imath::extractQuat(ToMatrix44(local));
    q.normalize();
    poseHips->SetRotation(q);
}

} // namespace

// Built for row vectors: from * m points along `to`, and lengths don't count. From (1,0,0) to
// (0,2,0) it is a quarter turn about Z.
M44f RotationMatrixBetween(const V3f& from, const V3f& to) {
    Quatf q;
    q.setRotation(from.normalized(), to.normalized());
    M44f m = q.toMatrix44();
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    return m;
}

bool N3DSceneManager::ApplyPose(N3DPose* pose, int32_t layerId, bool translate, bool storeAfter, bool animate,
                                bool alignHips, int32_t steps) {
    N3DObjectLayer* layer = scene->FindLayerById(layerId);
    if (!layer || !pose) return false;
    N3DObjectLayer* target = layer;
    const bool bound = BoundLayer(layer) != nullptr;
    if (bound) target = BoundLayer(layer);
    Box3f before;
    if (alignHips && !pose->GetRoots().empty()) {
        pose->sceneManagerFlag = 1;
        AlignHips(*pose, target);
        if (!translate) {
            before = scene->GetMeshBounds(true);
            if (!bound) {
                // A trial run: the scene's pose is kept, the new one applied just to measure the
                // mesh, and the old one put back before the translations are read, so that a blend
                // still starts from the old pose. The first root then makes up the height: with
                // the lowest point at 0 before and at -3 after, t.y rises by 3.
                N3DPose kept;
                const int32_t roots = scene->GetRootCount();
                for (int32_t i = 0; i < roots; ++i) kept.AddNodeFromScene(scene->GetRoot(i), nullptr, true);
                pose->ApplyToScene(target->root, false, true, false);
                const Box3f after = scene->GetMeshBounds(true);
                kept.ApplyToScene(target->root, false, true, false);
                pose->CaptureTranslationsFromScene(target->root);
                CPoseNode* first = pose->GetRoots().front();
                V3f t = first->trans;
                t.y -= after.min.y - before.min.y;
                first->SetTranslation(t);
            }
            // From here on the translations count as part of the pose, or the height correction
            // above would be lost.
            translate = true;
        }
    }
    if (bound) {
        pose->ApplyToScene(target->root, false, true, false);
        layer->binding->Update(false);
        layer->OnBindingUpdated();
        MarkLayer(layer);
        // `before` is filled just for a hips alignment without translation, the case in which the
        // lowest point must keep its height.
        if (IsValidBox(before)) {
            const Box3f after = scene->GetMeshBounds(true);
            if (layer->root) {
                V3f t = layer->root->trans;
                t.y -= after.min.y - before.min.y;
                layer->root->SetTranslation(t);
            }
            MarkLayer(layer);
        }
    }
    if (animate) {
        // A change of no steps is taken in one, at once (below).
        blendStepsLeft = std::max(steps, 1);
        blendPose.CopyFrom(*pose);
        SetPoseLayerId(blendPose, layerId);
        blendFlags = translate ? 1 : 0;
    } else if (!bound) {
        pose->ApplyToScene(target->root, false, true, translate);
    }
    if (!bound) MarkLayer(target);
    needsRedraw = 1;
    if (applyPoseToLayer) target->OnPoseApplied(pose, translate);
    // Just a request: StepPoseBlend does the storing at a blend's last step, so the flag must be
    // set before the call below that may finish the blend at once.
    if (storeAfter) storeAfterBlend = 1;
    SendNotify(2002, nullptr);
    InvalidateIK();
    if (animate && (renderMode != 0 || steps <= 0)) StepPoseBlend(true);
    lastLayer = layerId;
    return true;
}

// Each step covers 1/(e+1) of the distance left, e being the steps still to come, which makes the
// steps equal: over four steps the weights are 1/4, 1/3, 1/2 and 1. With `finish` the rest is done
// in one step of weight 1. Returns false if no blend is pending or its layer is gone.
bool N3DSceneManager::StepPoseBlend(bool finish) {
    if (blendStepsLeft <= 0) return false;
    if (finish) blendStepsLeft = 1;
    blendStepsLeft -= 1;
    const int32_t e = blendStepsLeft;
    N3DObjectLayer* layer = scene->FindLayerById(GetPoseLayerId(blendPose));
    if (!layer) return false;
    blendPose.BlendIntoScene(layer->root, 1.0f - float(e) / float(e + 1), false, true, blendFlags != 0);
    if (e == 0) {
        if (storeAfterBlend) {
            // Cleared first, since StorePose calls back into StepPoseBlend; with the count at 0
            // that call returns at once.
            storeAfterBlend = 0;
            StorePose();
            needsRedraw = 1;
        }
        SendNotify(2000, nullptr);
    }
    MarkLayer(layer);
    return true;
}

// storedPoses holds the latest pose of each layer, poseHistory the ones it replaced. A layer's
// first pose just fills its slot; a later one pushes the earlier pose into the history, where undo
// finds it. Both containers own their poses.
void N3DSceneManager::StorePose() {
    if (!poseRecording) return;
    PruneStoredPoses();
    N3DObjectLayer* layer = scene->GetCurrentLayer();
    if (!layer) return;
    // A running blend is finished first, or the captured pose would be one from halfway.
    StepPoseBlend(true);
    auto* pose = new N3DPose;
    if (layer->root) {
        if (N3DObjectLayer* other = BoundLayer(layer)) {
            pose->AddNodeFromScene(other->root, nullptr, true);
            pose->AddNodeFromScene(layer->root, nullptr, false);
        } else {
            pose->AddNodeFromScene(layer->root, nullptr, true);
        }
    }
    const int32_t id = layer->GetId();
    SetPoseLayerId(*pose, id);
    // A pose without nodes costs memory too: it counts as one against the history's budget.
    pose->recordedNodeCount = std::max<size_t>(pose->GetNodeCount(), 1);
    auto stored = storedPoses.find(id);
    if (stored == storedPoses.end()) {
        storedPoses[id] = pose;
        return;
    }
    // A new pose ends the redo branch: with five entries and historyIndex 2, entries 4 and 3 are
    // deleted.
    while (historyIndex < int32_t(poseHistory.size()) - 1) {
        delete poseHistory.back();
        poseHistory.pop_back();
    }
    poseHistory.push_back(stored->second);
    stored->second = pose;
    TrimPoseHistory();
    historyIndex = int32_t(poseHistory.size()) - 1;
    SendNotify(2011, nullptr);
}

// Drops poses from the old end until the node total fits. With a budget of 100 and counts of 60,
// 50 and 40, the first goes and 90 remain. Positions shift, so the caller must set historyIndex
// afterwards.
void N3DSceneManager::TrimPoseHistory() {
    size_t kept = 0;
    for (const N3DPose* entry : poseHistory)
        if (entry) kept += entry->recordedNodeCount;
    size_t oldest = 0;
    // The newest entry stays whatever it holds.
    while (kept > poseHistoryNodeBudget && oldest + 1 < poseHistory.size()) {
        if (N3DPose* entry = poseHistory[oldest]) {
            kept -= entry->recordedNodeCount;
            delete entry;
            ++posesDroppedFromHistory;
        }
        ++oldest;
    }
    poseHistory.erase(poseHistory.begin(), poseHistory.begin() + std::ptrdiff_t(oldest));
}

void N3DSceneManager::EnsureStoredPose() {
    N3DObjectLayer* layer = scene->GetCurrentLayer();
    if (!layer) {
        SetCurrentLayer(scene->GetLayer(0), false);
        layer = scene->GetCurrentLayer();
    }
    if (!layer || storedPoses.count(layer->GetId())) return;
    // The first stored pose is the state that undo can return to, so the joint limits are applied
    // before it is taken.
    ApplyJointLimitsToRoots();
    StorePose();
    layer->StorePose();
}

bool N3DSceneManager::StorePoseOfAllLayers() {
    N3DObjectLayer* remembered = scene->GetCurrentLayer();
    const std::vector<N3DObjectLayer*> layers = scene->GetLayers();
    for (N3DObjectLayer* layer : layers) {
        SetCurrentLayer(layer, false);
        StorePose();
    }
    return SetCurrentLayer(remembered, false);
}

// More than a query: a pose whose layer is gone is deleted here and its slot set to null, which
// keeps the other indices valid. CanUndoPose and CanRedoPose can thus free poses as well. The
// index must be in range.
bool N3DSceneManager::IsLiveHistoryEntry(int32_t index) {
    N3DPose*& entry = poseHistory[size_t(index)];
    if (!entry) return false;
    if (scene->FindLayerById(GetPoseLayerId(*entry))) return true;
    delete entry;
    entry = nullptr;
    return false;
}

int32_t N3DSceneManager::FindUndoPose() {
    for (int32_t i = std::min(historyIndex, int32_t(poseHistory.size()) - 1); i >= 0; --i) {
        if (IsLiveHistoryEntry(i)) return i;
    }
    return -1;
}

int32_t N3DSceneManager::FindRedoPose() {
    for (int32_t i = std::max(historyIndex + 1, 0); i < int32_t(poseHistory.size()); ++i) {
        if (IsLiveHistoryEntry(i)) return i;
    }
    return -1;
}

bool N3DSceneManager::CanUndoPose() { return FindUndoPose() >= 0; }

bool N3DSceneManager::CanRedoPose() { return FindRedoPose() >= 0; }

// Swaps the applied pose with the layer's stored one, so that a slot serves both directions. With
// A and B in the history and C stored, undo applies B and leaves C in slot 1; redo then finds C
// there and swaps back.
int32_t N3DSceneManager::ApplyHistoryEntry(int32_t index, bool immediate) {
    N3DPose*& entry = poseHistory[size_t(index)];
    N3DPose* pose = entry;
    const int32_t id = GetPoseLayerId(*pose);
    if (immediate)
        pose->ApplyToLinkedNodes(true, true, true);
    else
        ApplyPose(pose, id, true, false, IsPoseHipsAligned(*pose), false, 10);
    needsRedraw = 1;
    InvalidateAllLayers();
    auto stored = storedPoses.find(id);
    if (stored != storedPoses.end()) std::swap(entry, stored->second);
    return id;
}

void N3DSceneManager::UndoPose(bool immediate) {
    if (historyIndex < 0) return;
    StepPoseBlend(true);
    // Searched after the blend is finished, since finishing can store a pose and move
    // historyIndex.
    historyIndex = FindUndoPose();
    if (historyIndex < 0) return;
    const int32_t id = ApplyHistoryEntry(historyIndex, immediate);
    historyIndex -= 1;
    SetCurrentLayerById(id, true);
    SendNotify(2011, nullptr);
}

void N3DSceneManager::RedoPose(bool immediate) {
    StepPoseBlend(true);
    const int32_t i = FindRedoPose();
    if (i < 0) return;
    historyIndex = i;
    const int32_t id = ApplyHistoryEntry(i, immediate);
    SetCurrentLayerById(id, true);
    SendNotify(2011, nullptr);
}

void N3DSceneManager::ClearPoseHistory() {
    for (N3DPose* pose : poseHistory) delete pose;
    poseHistory.clear();
    historyIndex = -1;
    for (auto& [id, pose] : storedPoses) delete pose;
    storedPoses.clear();
}

// Frees the latest poses of layers that are gone; their history entries are left to
// IsLiveHistoryEntry.
void N3DSceneManager::PruneStoredPoses() {
    for (auto it = storedPoses.begin(); it != storedPoses.end();) {
        if (scene->FindLayerById(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = storedPoses.erase(it);
    }
}

bool N3DSceneManager::SavePose(const Zantor::ZTString& path, const Zantor::ZTString& poseName,
                               const std::vector<N3DString>& names) {
    N3DPose pose;
    pose.aliasName = poseName;
    for (const N3DString& name : names) pose.searchTags.push_back(name.GetString());
    const int32_t roots = scene->GetRootCount();
    for (int32_t i = 0; i < roots; ++i) pose.AddNodeFromScene(scene->GetRoot(i), nullptr, true);
    return WritePoseFile(&pose, path);
}

// Shifts the scene so that the lowest point lands on y = 0: a box starting at -2.5 moves up by
// 2.5. Without a current layer the box stays empty and nothing moves, yet recording and the steps
// after it still run.
void N3DSceneManager::PutOnGround(bool record) {
    N3DObjectLayer* layer = scene->GetCurrentLayer();
    Box3f box;
    if (layer) box = scene->GetMeshBounds(layer->attachedNodes.empty());
    if (IsValidBox(box)) {
        M44f move;
        move.setTranslation(V3f(0.0f, -box.min.y, 0.0f));
        if (N3DObjectLayer* other = BoundLayer(layer); other && other->root) {
            other->root->ApplyWorldDelta(move);
            layer->binding->Update(false);
            layer->OnBindingUpdated();
        }
        const int32_t roots = scene->GetRootCount();
        for (int32_t i = 0; i < roots; ++i) {
            N3DNode* root = scene->GetRoot(i);
            if (!root) continue;
            root->ApplyWorldDelta(move);
            if (N3DObjectLayer* owner = scene->FindLayerOfNode(root, false)) owner->ClearDeformCaches();
        }
    }
    if (record) {
        StorePose();
        needsRedraw = 1;
    }
    InvalidateIK();
    lastLayer = -1;
    const std::vector<N3DObjectLayer*>& layers = scene->GetLayers();
    for (size_t i = 0; i < layers.size(); ++i) {
        // The test for `layer` keeps a null list entry from matching a missing current layer.
        if (layers[i] == layer && layer) lastLayer = int32_t(i);
    }
}

} // namespace N3DCore
