// The run-time link between a 3D layer's manager and the engine behind the operation host: state pushed
// before drawing, the draw call, models loaded from the canvas's model data, and model data kept current.
#include <cmath>
#include <cstdint>

#include "framework/document/3d/ZT3DManager.h"
#include "framework/document/3d/ZT3DModelDataLoader.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/graphics/ZTProgress.h"

namespace Zantor {

namespace {
// Points the current-model cursor at each model in turn and puts it back afterwards.
class SCurrentModelScope {
public:
    // The cursor is held by reference, so a scope must not outlive the manager whose currentModel
    // it was given.
    explicit SCurrentModelScope(int32_t& cursor) : m_cursor(cursor), m_saved(cursor) {}
    // Runs on every way out, including an exception from an engine call, so a loop over the models
    // cannot leave the user's current model pointing at the wrong one.
    ~SCurrentModelScope() { m_cursor = m_saved; }
    SCurrentModelScope(const SCurrentModelScope&) = delete;
    SCurrentModelScope& operator=(const SCurrentModelScope&) = delete;

private:
    int32_t& m_cursor;
    int32_t m_saved;
};

// False when the progress asks to stop; otherwise one step further.
bool Advance(const std::shared_ptr<ZTProgress>& progress) {
    // No progress object means nobody can cancel, so the work simply goes on.
    if (!progress) return true;
    if (ProgressIsCancelled(progress)) return false;
    ProgressSetPosition(progress, ProgressGetPosition(progress) + 1);
    return true;
}

// Only the top byte of the 32-bit channel counts: 0x80000000 gives 128 / 255, about 0.502, and
// 0xFFFFFFFF gives 1.0.
float Channel(uint32_t full) { return float(full >> 24) / 255.0f; }
} // namespace

// Null for a negative cursor or one past the end, so the methods built on this do nothing when no
// model is selected.
ZT3DModelInfo* ZT3DManager::Current() const {
    return currentModel >= 0 && size_t(currentModel) < models.size() ? models[size_t(currentModel)].get() : nullptr;
}

// ---- pushes of camera, view and per-model values -----------------------------------------------------------

void ZT3DManager::ApplyCamera() {
    if (auto* host = Get3DOperationHost()) host->SetCamera(cameraPosition, cameraTarget, cameraUp);
    if (auto* host = Get3DOperationHost()) host->SetCameraRoll(cameraRollFloat);
    if (auto* host = Get3DOperationHost()) host->SetViewportSize(viewportWidth, viewportHeight);
    // What goes out is temporaryFrustum, not frustum. A change made by ScaleFrustum is not seen by
    // the engine until UpdateWorkingFrustum has recomputed the working copy.
    if (auto* host = Get3DOperationHost()) host->SetFrustum(temporaryFrustum);
}

void ZT3DManager::ApplyViewportSize() {
    if (auto* host = Get3DOperationHost()) host->SetViewportSize(viewportWidth, viewportHeight);
}

void ZT3DManager::ApplyWorkingFrustum() {
    if (auto* host = Get3DOperationHost()) host->SetFrustum(temporaryFrustum);
}

void ZT3DManager::ApplyViewportRect(int32_t width, int32_t height, const SRect& visible) {
    if (auto* host = Get3DOperationHost())
        host->SetViewportRect(width, height, visible.left, visible.top, visible.right, visible.bottom);
}

// ---- camera arithmetic (held near, far, left, right, top, bottom) -------------------------------------------

void ZT3DManager::UpdateWorkingFrustum(const SPoint& point) {
    // The held frustum is shifted off its axis so that the view centre falls on the given point,
    // while its width and height stay the same. With a canvas 0 to 200 wide, sides -1 and 1 and px
    // = 100, the result is again -1 and 1; with px = 50 it is -0.5 and 1.5, still 2 wide. The
    // early return below leaves the previous working frustum in place.
    const double w = canvasRect[kRectRight] - canvasRect[kRectLeft];
    const double h = canvasRect[kRectBottom] - canvasRect[kRectTop];
    // A layer whose canvas rectangle is not set yet (created as 0) has no place to shift to.
    if (std::fabs(w) < 1e-8 || std::fabs(h) < 1e-8) return;
    const double px = point.x + axisPoint[0], py = point.y + axisPoint[1];
    const double dx = double(frustum[kFrustumRight]) - double(frustum[kFrustumLeft]);
    const double dy = double(frustum[kFrustumTop]) - double(frustum[kFrustumBottom]);
    temporaryFrustum[kFrustumNear] = frustum[kFrustumNear];
    temporaryFrustum[kFrustumFar] = frustum[kFrustumFar];
    temporaryFrustum[kFrustumLeft] = float(dx * (canvasRect[kRectLeft] - px) / w);
    temporaryFrustum[kFrustumRight] = float(dx * (canvasRect[kRectRight] - px) / w);
    // The vertical terms are subtracted the other way round because canvas y grows downwards while
    // the frustum's top is its larger value.
    temporaryFrustum[kFrustumTop] = float(dy * (py - canvasRect[kRectTop]) / h);
    temporaryFrustum[kFrustumBottom] = float(dy * (py - canvasRect[kRectBottom]) / h);
}

// Turns the frustum's width and near distance into a percentage of the field-of-view range. Near 1
// with sides -1 and 1 gives a half angle of 45 degrees, 90 in full, and with the range 20 to 160
// that is (90 - 20) * 100 / 140 = 50. False means both cameraPers values keep what they held.
bool ZT3DManager::UpdateCameraPers() {
    // The near distance takes part in the angle, and a frustum that has not been set up has none
    // to offer.
    if (std::fabs(frustum[kFrustumNear]) < 0.00001f) return false;
    const double angle = std::atan2((double(frustum[kFrustumRight]) - double(frustum[kFrustumLeft])) * 0.5,
                                    double(frustum[kFrustumNear]));
    double lo = 20.0, hi = 160.0;
    if (auto* host = Get3DOperationHost()) {
        lo = host->GetMinFieldOfView();
        hi = host->GetMaxFieldOfView();
    }
    // An empty range would make the division below meaningless.
    if (std::fabs(hi - lo) < 0.00001) return false;
    const double pers = (angle * 2.0 * 180.0 / 3.141592653589793 - lo) * 100.0 / (hi - lo);
    // A frustum of infinite sides gives no angle, and a range of the host's may give none an integer holds.
    if (!std::isfinite(pers) || pers <= double(INT32_MIN) - 1.0 || pers >= double(INT32_MAX) + 1.0) return false;
    // The percentage is not clamped, so a view narrower than the lower limit gives a negative
    // value. The integer copy drops the fraction, towards zero.
    cameraPersFloat = float(pers);
    cameraPers = int32_t(cameraPersFloat);
    return true;
}

// Scales the four sides but not near and far, so the field of view changes and the percentage has
// to be worked out again. When this returns false the sides have been scaled all the same; only
// the percentage is stale.
bool ZT3DManager::ScaleFrustum(double sx, double sy) {
    frustum[kFrustumLeft] = float(frustum[kFrustumLeft] * sx);
    frustum[kFrustumRight] = float(frustum[kFrustumRight] * sx);
    frustum[kFrustumTop] = float(frustum[kFrustumTop] * sy);
    frustum[kFrustumBottom] = float(frustum[kFrustumBottom] * sy);
    return UpdateCameraPers();
}

void ZT3DManager::ApplyLighting() {
    auto* host = Get3DOperationHost();
    if (!host) return;
    // The switch is sent in both states, since an engine left with lighting on has to be told to
    // turn it off. The light's own values matter only when it is on.
    host->SetLightingEnabled(IsLighting);
    if (IsLighting) host->SetLight(0, light0[0], light0[1], light0[2], light0[3]);
}

void ZT3DManager::ApplyModelOutlineWidths() {
    auto* host = Get3DOperationHost();
    if (!host) return;
    for (const auto& m : models) host->SetModelOutlineWidth(m->engineHandle, m->OutlineWidth);
}

void ZT3DManager::ApplyModelOutlineColors() {
    auto* host = Get3DOperationHost();
    if (!host) return;
    for (const auto& m : models) {
        // Opacity is kept apart from the colour, in outlineAlpha, and joins it only here as the
        // fourth component.
        const float rgba[4] = {Channel(m->outlineColor.GetRed()), Channel(m->outlineColor.GetGreen()),
                               Channel(m->outlineColor.GetBlue()), Channel(m->outlineAlpha.Get32())};
        host->SetModelOutlineColor(m->engineHandle, rgba);
    }
}

void ZT3DManager::RefreshModels() {
    auto* host = Get3DOperationHost();
    if (!host) return;
    for (const auto& m : models) host->PrepareModel(m->engineHandle);
}

void ZT3DManager::RegisterModel(ZT3DModelInfo& model) {
    auto* host = Get3DOperationHost();
    // A handle of -1 marks a model the engine does not hold. Checking it first keeps a second call
    // from loading the file again and losing the earlier handle, while a load that came back as -1
    // can be tried again.
    if (!host || model.engineHandle != -1) return;
    model.engineHandle = host->LoadModelFile(model.modelFilePath);
}

int32_t ZT3DManager::QueryModel(const ZT3DModelInfo& model) {
    auto* host = Get3DOperationHost();
    return host ? host->HasNnbNodes(model.engineHandle) : 0;
}

void ZT3DManager::ResolveFacialCategory(ZT3DModelInfo& model) {
    // -1 stands for "not resolved yet". Once an answer has been stored the engine is not asked
    // again; if it has none, both fields stay as they are and the next call tries once more.
    if (model.FacialCategory != -1) return;
    auto* host = Get3DOperationHost();
    if (!host) return;
    int32_t face = 0, category = 0;
    // parts[1] goes in as the current face and is replaced by the face number the engine answers
    // with, so it must be updated together with the category.
    if (host->ResolveFacialCategory(model.engineHandle, face, category, model.parts[1]) != 0) {
        model.parts[1] = face;
        model.FacialCategory = category;
    }
}

void ZT3DManager::ReadBackView(const std::shared_ptr<ZTVOffscreen>& image) {
    if (auto* host = Get3DOperationHost()) host->ReadBackView(image);
}

// Shared by Sync and Draw, so outline, Hcamera, lighting and texture values are brought up to date
// even when a draw comes without a Sync. Lighting belongs to the whole layer; the others go out
// once per model.
void ZT3DManager::ApplyModelValues(ZTOpenGLOffscreen& host) {
    ApplyModelOutlineWidths();
    ApplyModelOutlineColors();
    for (const auto& m : models) host.SetModelHcamera(m->engineHandle, m->Hcamera);
    for (const auto& m : models) host.SetModelHcameraValue(m->engineHandle, m->HcameraValue);
    for (const auto& m : models) host.SetModelHcameraCollisionAdjust(m->engineHandle, m->HcameraCollisionAdjust);
    ApplyLighting();
    for (const auto& m : models) host.SetModelTextureOff(m->engineHandle, m->ForcedTextureOff);
}

// ---- drawing -------------------------------------------------------------------------------------------------

void ZT3DManager::ListVisibleModels(std::vector<int32_t>& handles) const {
    // The caller's vector is emptied first, so it can be reused. Models with handle -1 are left
    // out because the engine has nothing to draw for them.
    handles.clear();
    for (const auto& m : models)
        if (m && m->engineHandle != -1 && m->IsModelVisible()) handles.push_back(m->engineHandle);
}

void ZT3DManager::ListEditableModels(std::vector<int32_t>& handles) const {
    handles.clear();
    for (const auto& m : models)
        if (m && m->engineHandle != -1 && m->IsModelEditable()) handles.push_back(m->engineHandle);
}

// Fills the fifteen slots in three layers, each overriding the one before: the normal values, then
// the cleared slots, then the fixed set. The slot numbers are a contract with DrawModels, so
// entries must not be moved.
void ZT3DManager::MakeDrawSettings(int32_t s[15]) const {
    // forceShadow works on two slots at once: it puts 0 in slot 8 in place of drawSwitches[5] and
    // 1 in slot 14 whatever IsDrawShadow says.
    const int32_t normal[15] = {0, int32_t(IsLighting), int32_t(IsFastDrawMode), int32_t(drawSwitches[0]),
                                int32_t(drawSwitches[1]), int32_t(drawSwitches[2]), int32_t(drawSwitches[3]),
                                int32_t(drawSwitches[4]), forceShadow ? 0 : int32_t(drawSwitches[5]),
                                int32_t(drawSwitches[6]), int32_t(drawSwitches[7]), int32_t(IsUseManipulator), 0,
                                int32_t(IsAngleLimit), forceShadow ? 1 : int32_t(IsDrawShadow)};
    std::copy(normal, normal + 15, s);
    // These slots hold drawSwitches[2], [3], [5] and [6] and the manipulator switch.
    if (clearSwitches)
        for (int w : {5, 6, 8, 9, 11}) s[w] = 0;
    // Replaces all fifteen values, so the clearing above and forceShadow have no effect in this
    // mode. Slot 12 is 1 only here.
    if (fixedSettings) {
        const int32_t fixed[15] = {0, 0, int32_t(IsFastDrawMode), 0, 0, 0, int32_t(drawSwitches[3]), 0, 0,
                                   int32_t(drawSwitches[6]), 0, int32_t(IsUseManipulator), 1, int32_t(IsAngleLimit),
                                   0};
        std::copy(fixed, fixed + 15, s);
    }
}

// Brings the engine in line with this manager before drawing. The order matters: ownership is
// settled first, then parts, values, poses and scales are sent, and the rebuild comes last so that
// it works on all of them. Returns what SetCurrentOwner reported, or 0 without a host.
int32_t ZT3DManager::Sync(int32_t argument) {
    auto* host = Get3DOperationHost();
    if (!host) return 0;
    std::vector<int32_t> editable;
    ListEditableModels(editable);
    host->SetActiveModels(editable);
    RefreshModels();
    // The manager's address serves only as an identity, letting the host tell whether another
    // manager used the engine in between.
    const int32_t changed = host->SetCurrentOwner(int64_t(reinterpret_cast<intptr_t>(this)));
    // After a change of owner the scene is reset, so every model's parts go out again, whether
    // marked as changed or not.
    if (changed) {
        host->ResetScene();
        SelectCurrentModel();
        PushAllModelsParts();
    }
    // PushAllModelsParts leaves the partsChanged marks standing, so this call is also what clears
    // them after a change of owner.
    PushChangedModelsParts();
    ApplyModelValues(*host);
    int32_t poseChanged = 0;
    PushModelPoses(argument, poseChanged);
    PushScales();
    // A rebuild of all models is asked for only when the owner changed and the engine also
    // reported a changed pose. Models marked earlier are rebuilt in either case.
    if (changed && poseChanged) MarkAllModelsForRebuild();
    RebuildMarkedModels();
    return changed;
}

// Sends values but no parts, poses or scales; those must already have reached the engine through
// Sync or the single-model pushes. Editable models become the active ones, while the list that is
// drawn holds the visible ones.
void ZT3DManager::Draw(int32_t multisample) {
    auto* host = Get3DOperationHost();
    if (!host) return;
    std::vector<int32_t> editable, visible;
    ListEditableModels(editable);
    host->SetActiveModels(editable);
    ListVisibleModels(visible);
    ApplyModelValues(*host);
    int32_t settings[15];
    MakeDrawSettings(settings);
    host->DrawModels(visible, settings, drawMode, multisample);
}

void ZT3DManager::EndModelDraws() {
    auto* host = Get3DOperationHost();
    if (!host) return;
    for (const auto& m : models) host->EndModelDraw(m->engineHandle);
}

// ---- current model -------------------------------------------------------------------------------------------

int32_t ZT3DManager::GetCurrentModel(std::shared_ptr<ZT3DModelInfo>& out) {
    out = nullptr;
    if (!Current()) return 0;
    out = models[size_t(currentModel)];
    ResolveFacialCategory(*out);
    return 1;
}

int32_t ZT3DManager::GetCurrentModelType() {
    std::shared_ptr<ZT3DModelInfo> m;
    return GetCurrentModel(m) ? m->ModelType : 0;
}

void ZT3DManager::GetCurrentModelFacial(int32_t& category, int32_t& eyes, int32_t& mouth) {
    std::shared_ptr<ZT3DModelInfo> m;
    // The three outputs are left untouched when there is no current model, so the caller has to
    // give them starting values.
    if (!GetCurrentModel(m)) return;
    category = m->FacialCategory;
    eyes = m->FacialDetailEyes;
    mouth = m->FacialDetailMouth;
}

// Takes effect only for a model of type 4 and a part from 0 to 14; anything else is dropped
// silently.
void ZT3DManager::SetCurrentModelPart(int32_t part, int32_t value) {
    ZT3DModelInfo* m = Current();
    if (!m || m->ModelType != 4 || part < 0 || part >= 15) return;
    m->parts[size_t(part)] = value;
    // Parts 6 and 7 compete to be the one shown, so the later of the two is remembered for
    // PushCurrentModelParts to repeat.
    if (part == 6 || part == 7) m->LastVisibleType = part;
}

void ZT3DManager::SetCurrentModelAngleState(int32_t value, int32_t state) {
    if (ZT3DModelInfo* m = Current()) m->angleState[0] = value, m->angleState[1] = state;
}

// Sends the parts of the current model in the form its ModelType calls for. Types outside 3 to 6
// send nothing.
void ZT3DManager::PushCurrentModelParts() {
    auto* host = Get3DOperationHost();
    ZT3DModelInfo* m = Current();
    if (!host || !m) return;
    const int32_t h = m->engineHandle;
    // Goes through SetCurrentModelPart although the value does not change, because that call also
    // records 6 as LastVisibleType.
    auto sendAngle = [&] {
        SetCurrentModelPart(6, m->parts[6]);
        SetCurrentModelAngleState(m->parts[6], 0);
        host->SetObjectAngle(h, m->parts[6], 1);
    };
    auto sendObjectPart = [&](int32_t part) {
        SetCurrentModelPart(part, m->parts[size_t(part)]);
        host->SetObjectPart(h, part, m->parts[size_t(part)]);
    };
    switch (m->ModelType) {
    case 3:
    case 5:
        for (int32_t i = 0; i < 3; ++i) host->SetCharacterPart(h, i, m->parts[size_t(i)]);
        host->SetCharacterAccessories(h, 3, &m->PartsAc);
        host->SetFacialExpression(h, m->FacialCategory, m->FacialDetailEyes, m->FacialDetailMouth);
        break;
    case 4: {
        // Must be read before the loop: sending part 6 and then part 7 overwrites LastVisibleType
        // each time.
        const int32_t last = m->LastVisibleType;
        // Of the indices walked, only 5 to 8 send anything, and they do so in that order.
        for (int32_t part = 4; part <= 14; ++part) {
            if (part == 5 || part == 7) sendObjectPart(part);
            else if (part == 6) sendAngle();
            else if (part == 8)
                for (size_t i = 0; i < m->PartsMovable.size(); ++i)
                    host->SetObjectMovablePart(h, int32_t(i), m->PartsMovable[i]);
        }
        // The part shown last is sent once more so that it is also the last one the engine hears
        // of. With last = 6 the loop ends on part 7, and this repeat puts 6 back both in the
        // engine and in LastVisibleType.
        if (last == 6) sendAngle();
        else if (last == 7) sendObjectPart(7);
        break;
    }
    case 6:
        host->SetRoomPart(h, 5, m->parts[5]);
        for (size_t i = 0; i < m->PartsMovable.size(); ++i) host->SetRoomMovablePart(h, int32_t(i), m->PartsMovable[i]);
        break;
    default: break;
    }
}

void ZT3DManager::PushAllModelsParts() {
    // PushCurrentModelParts works on currentModel, so the cursor itself has to travel over the
    // models.
    SCurrentModelScope scope(currentModel);
    for (size_t i = 0; i < models.size(); ++i) {
        currentModel = int32_t(i);
        PushCurrentModelParts();
    }
}

void ZT3DManager::PushChangedModelsParts() {
    SCurrentModelScope scope(currentModel);
    for (size_t i = 0; i < models.size(); ++i) {
        if (!models[i]->partsChanged) continue;
        currentModel = int32_t(i);
        PushCurrentModelParts();
        // Cleared after the push, so a model whose push throws stays marked. Call this with a host
        // at hand, as Sync does, because the push returns silently without one.
        models[i]->partsChanged = 0;
    }
}

void ZT3DManager::PushScales() {
    auto* host = Get3DOperationHost();
    if (!host) return;
    for (const auto& m : models) {
        // Type 5 models have their bones and body shape sent first; the overall scale follows for
        // every model in the loop below.
        if (m->ModelType == 5) {
            for (size_t i = 0; i < m->DessindollBoneInfo.size(); ++i)
                host->SetMannequinBone(m->engineHandle, int32_t(i), m->DessindollBoneInfo[i]);
            host->SetMannequinShape(m->engineHandle, &m->DessindollShapeInfo);
        }
    }
    SCurrentModelScope scope(currentModel);
    for (size_t i = 0; i < models.size(); ++i) {
        currentModel = int32_t(i);
        PushCurrentModelScale();
    }
}

void ZT3DManager::PushCurrentModelScale() {
    auto* host = Get3DOperationHost();
    ZT3DModelInfo* m = Current();
    if (!host || !m) return;
    // A ScaleFloat of 0 counts as "not set" rather than as a size of nothing: with OffsetScale 1.5
    // it sends 1.5, while ScaleFloat 2 sends 3.
    host->SetModelScale(m->engineHandle, m->ScaleFloat == 0.0f ? m->OffsetScale : m->ScaleFloat * m->OffsetScale);
}

// One changed flag is handed to the host for all models in turn; Sync uses it to decide about a
// full rebuild.
void ZT3DManager::PushModelPoses(int32_t argument, int32_t& changed) {
    auto* host = Get3DOperationHost();
    if (!host) return;
    for (const auto& m : models) {
        host->SetModelNodePose(m->engineHandle, m->nodeTransforms, m->skirtClothNodes, 1, 0, argument, changed, 0);
        host->SetModelNnbNodePose(m->engineHandle, m->nnbNodeTransforms, 1, 0);
    }
}

void ZT3DManager::PushCurrentModelPose(int32_t mode, int32_t option, int32_t argument, int32_t extra) {
    auto* host = Get3DOperationHost();
    ZT3DModelInfo* m = Current();
    if (!host || !m) return;
    if (host->HasNnbNodes(m->engineHandle)) host->SetModelNnbNodePose(m->engineHandle, m->nnbNodeTransforms, mode, option);
    // The host's report of a changed pose is not needed here and ends with this call.
    int32_t local = 0;
    host->SetModelNodePose(m->engineHandle, m->nodeTransforms, m->skirtClothNodes, mode, option, argument, local, extra);
}

void ZT3DManager::ReadRootNodeVector(ZTOpenGLOffscreen& host, ZT3DModelInfo& m) {
    ZTString defaultName, preferred, linked;
    GetDefaultNodeNames(defaultName, preferred);
    // The preferred root name is used only when this model has such a node; otherwise the default
    // name applies.
    const ZTString root = m.nodeTransforms.count(preferred) ? preferred : defaultName;
    host.GetLinkedNodeName(m.engineHandle, root, linked);
    // A linked nnb node takes precedence over the plain root. Indexing adds an empty record for a
    // name that is missing, so the maps may grow here.
    const S3DNodeTransform& record =
        linked.GetLength() > 0 ? m.nnbNodeTransforms[linked] : m.nodeTransforms[root];
    GetNodeVector(record, m.rootNodeVector);
}

// Refreshes the held pose from the engine. With replace set, the old maps are moved aside so the
// engine fills empty ones, and the old nodes then serve only to hand their tree display state over
// to the new ones.
void ZT3DManager::ReadBackCurrentModelPose(int32_t replace) {
    auto* host = Get3DOperationHost();
    ZT3DModelInfo* m = Current();
    if (!host || !m) return;
    ZT3DNodeTransformMap keptNodes, keptNnb;
    if (replace) {
        keptNodes.swap(m->nodeTransforms);
        keptNnb.swap(m->nnbNodeTransforms);
    }
    host->GetModelNodePose(m->engineHandle, m->nodeTransforms, m->skirtClothNodes, replace);
    host->GetModelNnbNodePose(m->engineHandle, m->nnbNodeTransforms, replace);
    ReadRootNodeVector(*host, *m);
    ZTString first, second;
    host->GetModelNodeNames(m->engineHandle, first, second, 1);
    // Zeroed first because neither name may be given, and the vector of an earlier pose must not
    // linger.
    for (float& v : m->secondNodeVector) v = 0.0f;
    // The second name belongs to the nnb nodes and wins over the first, which is looked up among
    // the ordinary nodes.
    if (second.GetLength() > 0)
        host->GetModelNodeVector(m->engineHandle, second, m->secondNodeVector, m->nnbNodeTransforms[second], 1);
    else if (first.GetLength() > 0)
        host->GetModelNodeVector(m->engineHandle, first, m->secondNodeVector, m->nodeTransforms[first], 0);
    if (replace) {
        ZT3DModelInfo::CopyNodeTreeGUIState(keptNodes, m->nodeTransforms);
        ZT3DModelInfo::CopyNodeTreeGUIState(keptNnb, m->nnbNodeTransforms);
    }
    // Comes last, since the steps above can still add nodes to both maps and the info lists have
    // to match their final content.
    m->SyncNodeInfos(m->nodeInfos, m->nodeTransforms);
    m->SyncNodeInfos(m->nnbNodeInfos, m->nnbNodeTransforms);
}

void ZT3DManager::FetchCurrentModelPartNames() {
    auto* host = Get3DOperationHost();
    ZT3DModelInfo* m = Current();
    if (!host || !m) return;
    // The names are gathered aside and moved in at the end, so a host call that throws leaves the
    // previous lists whole.
    std::array<std::vector<ZTString>, 15> names;
    for (int32_t c = 0; c < 15; ++c) host->GetPartNames(m->engineHandle, c, names[size_t(c)]);
    m->partNames = std::move(names);
}

void ZT3DManager::FetchCurrentModelPartNamesSecond() {
    auto* host = Get3DOperationHost();
    ZT3DModelInfo* m = Current();
    if (!host || !m) return;
    std::array<std::vector<ZTString>, 15> names;
    for (int32_t c = 0; c < 15; ++c) host->GetPartNamesSecond(m->engineHandle, c, names[size_t(c)]);
    m->partNamesSecond = std::move(names);
}

void ZT3DManager::FetchCurrentModelName() {
    auto* host = Get3DOperationHost();
    ZT3DModelInfo* m = Current();
    if (!host || !m) return;
    ZTString name;
    host->GetModelName(m->engineHandle, name);
    m->engineModelName = name;
}

void ZT3DManager::PrepareCurrentModel() {
    auto* host = Get3DOperationHost();
    if (ZT3DModelInfo* m = Current(); host && m) host->PrepareModel(m->engineHandle);
}

void ZT3DManager::SelectCurrentModel() {
    auto* host = Get3DOperationHost();
    if (ZT3DModelInfo* m = Current(); host && m) host->SelectModel(m->engineHandle);
}

void ZT3DManager::ApplyCurrentModelLegacyRotation() {
    auto* host = Get3DOperationHost();
    if (ZT3DModelInfo* m = Current(); host && m) host->ApplyLegacyNodeRotation(m->engineHandle, m->nodeTransforms);
}

void ZT3DManager::PushCurrentModelRootTranslations() {
    auto* host = Get3DOperationHost();
    if (ZT3DModelInfo* m = Current(); host && m)
        host->SetModelRootTranslations(m->engineHandle, m->legacyRootTranslation, m->legacySkeletonRootTranslation);
}

// Only sets the mark; the work is done later by RebuildMarkedModels, or by RebuildCurrentModel for
// a single model.
void ZT3DManager::MarkAllModelsForRebuild() {
    for (const auto& m : models) m->rebuild = 1;
}

void ZT3DManager::MarkCurrentModelForRebuild() {
    if (ZT3DModelInfo* m = Current()) m->rebuild = 1;
}

void ZT3DManager::RebuildMarkedModels() {
    auto* host = Get3DOperationHost();
    if (!host) return;
    for (const auto& m : models) {
        if (!m->rebuild) continue;
        host->RebuildModel(m->engineHandle);
        // The mark goes only after the engine call has returned, so a rebuild that throws is still
        // due next time.
        m->rebuild = 0;
    }
}

void ZT3DManager::RebuildCurrentModel() {
    auto* host = Get3DOperationHost();
    ZT3DModelInfo* m = Current();
    if (!host || !m || !m->rebuild) return;
    host->RebuildModel(m->engineHandle);
    m->rebuild = 0;
}

// ---- loading and model data ----------------------------------------------------------------------------------

int32_t ZT3DManager::LoadModelForInfo(ZT3DModelInfo& model, int32_t id, int32_t fromPath) {
    auto* host = Get3DOperationHost();
    if (!host) return 0;
    int32_t instance = 0;
    // Looks for the lowest instance number no model with this id uses: if instances 0 and 1 are
    // taken, the third round finds 2 free and leaves the loop before counting on.
    for (bool taken = true; taken; ++instance) {
        taken = false;
        for (const auto& m : models)
            if (m->ModelNo == id && m->instance == instance) taken = true;
        if (!taken) break;
    }
    int32_t handle = -1;
    // An empty path tells the host to write out the files registered under the id and load those.
    const int32_t result = host->LoadModelData(fromPath ? model.modelFilePath : ZTString(), id, instance, handle);
    model.engineHandle = handle;
    model.instance = instance;
    model.ModelNo = id;
    return result;
}

void ZT3DManager::LoadModels(ZT3DModelDataLoader& loader, const std::shared_ptr<ZTProgress>& progress) {
    auto* host = Get3DOperationHost();
    if (!host) return;
    for (size_t i = 0; i < models.size(); ++i) {
        ZT3DModelInfo& m = *models[size_t(i)];
        // A damaged item fails its model alone: it stays out of the engine (handle -1).
        try {
            std::shared_ptr<ZTData> item;
            int32_t at = -1;
            for (int32_t k = 0; k < loader.GetCount() && !item; ++k) {
                auto candidate = loader.GetItem(k);
                // The id lies in the second group of four bytes, so an item shorter than 8 bytes
                // cannot be asked for one.
                if (candidate && candidate->GetSize() >= 8 && GetModelDataId(*candidate) == m.ModelNo) {
                    item = candidate;
                    at = k;
                }
            }
            if (item) {
                SModelFileSet set;
                ParseModelData(*item, set);
                // The id returned may differ from the one stored in the item, because sets of
                // equal content share one id. LoadModelForInfo then puts the new id into ModelNo.
                const int32_t id = host->RegisterModelFiles(set);
                loader.MarkItemLoaded(at);
                if (LoadModelForInfo(m, id, 0) != 0) {
                    // The steps below work on the current model, so the cursor points at this one
                    // until the block ends.
                    SCurrentModelScope scope(currentModel);
                    currentModel = int32_t(i);
                    FetchCurrentModelPartNames();
                    FetchCurrentModelPartNamesSecond();
                    PrepareCurrentModel();
                    PushCurrentModelParts();
                    if (m.legacyRotation) {
                        ApplyCurrentModelLegacyRotation();
                        PushCurrentModelRootTranslations();
                    }
                    // The stored pose is sent, read back with replacement so that the maps hold
                    // the nodes the engine really has, and then sent again in mode 1.
                    PushCurrentModelPose(0, 0, 0, 0);
                    ReadBackCurrentModelPose(1);
                    PushCurrentModelPose(1, 0, 0, 0);
                    FetchCurrentModelName();
                    ReadRootNodeVector(*host, m);
                    PushCurrentModelScale();
                    // RebuildCurrentModel does nothing for an unmarked model, so the mark has to
                    // come first.
                    MarkCurrentModelForRebuild();
                    RebuildCurrentModel();
                }
            }
        } catch (const ZTException& e) {
            // Code 1 is what ParseModelData throws for data that ends too early. Any other code is
            // no matter of a single model and goes on to the caller.
            if (e.GetCode() != 1) throw;
            m.engineHandle = -1;
        }
        // Cancelling keeps the models loaded so far and skips the camera push below.
        if (!Advance(progress)) return;
    }
    ApplyCamera();
}

void ZT3DManager::SyncModelData(ZT3DModelDataLoader& loader, const std::shared_ptr<ZTProgress>& progress) {
    auto* host = Get3DOperationHost();
    if (!host) return;
    for (const auto& m : models) {
        if (m->ModelNo != -1) {
            bool held = false;
            // The count is read afresh for every model, so an item added for one model is found by
            // the next with the same ModelNo, and a shared id is stored once.
            for (int32_t k = 0; k < loader.GetCount() && !held; ++k) {
                auto item = loader.GetItem(k);
                held = item && item->GetSize() >= 8 && GetModelDataId(*item) == m->ModelNo;
            }
            if (!held) loader.AddItem(host->BuildModelData(m->ModelNo));
        }
        if (!Advance(progress)) return;
    }
}

} // namespace Zantor
