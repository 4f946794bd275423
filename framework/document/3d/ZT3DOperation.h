/*
 * Defines the abstract set of calls for loading, posing, dressing and drawing 3D models, plus an
 * implementation that does nothing. Models cross the interface as integer handles from LoadModel
 * rather than as objects. Poses travel as maps from node name to transform, and many results come
 * back through reference or pointer parameters. Slots with a body here are optional for an engine,
 * while pure ones must be implemented before it can be instantiated. The null class overrides just
 * the pure ones, so code holding a base pointer can run unchanged without a real engine.
 */
#pragma once
// The interface through which the document side drives a 3D engine, and its null object. Models are
// addressed by the handle the engine gave when it loaded them; -1 is no model. No engine ships with the
// system; every call reaches it through the operation host, which drops calls for handle -1.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/3d/ZT3DModelInfo.h"

namespace Zantor {

// Calling order an engine may rely on: Initialize once after the host's GL context exists and before
// anything else; Terminate once before the context goes. LoadModel, the part and mannequin calls,
// SetFacialExpression and Draw come with the host's context current; each draw pass is SetActiveModels,
// PrepareDraw, Draw. The reserved slots are not called by this system.
class ZT3DOperationBase {
public:
    // Has to be spelled out, because declaring the copy constructor below suppresses the implicit
    // default constructor.
    ZT3DOperationBase() = default;
    // Copying is barred, so an engine is shared by pointer and can't be sliced down to its base.
    ZT3DOperationBase(const ZT3DOperationBase&) = delete;
    ZT3DOperationBase& operator=(const ZT3DOperationBase&) = delete;
    // Virtual so that deleting through a base pointer runs the engine's own destructor.
    virtual ~ZT3DOperationBase() = default;
    // The number in a reserved name is its position among the operations below, with the
    // destructor not counted: LoadModel stands tenth, between Reserved009 and Reserved011. Common
    // ABIs lay out virtual functions in declaration order, so an engine built separately against
    // this header depends on that order. Inserting, removing or moving a slot shifts all that
    // follow it and requires such an engine to be rebuilt.
    virtual void Reserved001() = 0;
    virtual void Reserved002() = 0;
    virtual void Reserved003() = 0;
    virtual void Reserved004() = 0;
    // A slot with a body may be left alone by an engine; making it pure would stop engines that
    // don't override it from being instantiated.
    virtual void Reserved005() {}
    virtual int32_t Reserved006() { return 0; }
    virtual int32_t Reserved007() { return 0; }
    virtual int32_t Reserved008() { return 0; }
    virtual int32_t Reserved009() = 0;
    // The result is the handle to pass to the per-model calls, so it has to be compared with -1
    // before use.
    virtual int32_t LoadModel(const ZTString& path, const ZTString& title) = 0;
    virtual int32_t Reserved011() = 0;
    virtual void Reserved012() = 0;
    virtual void Reserved013() = 0;
    virtual int32_t Reserved014() = 0;
    virtual int32_t Reserved015() = 0;
    virtual void Reserved016() = 0;
    // Results go into the caller's vector. An implementation may leave it untouched, as the null
    // one does, so pass an empty vector if old entries must not be taken for an answer.
    virtual void GetModelFiles(int32_t handle, std::vector<ZTString>& files) = 0;
    virtual int32_t Initialize(const ZTString& resourcePath, int32_t width, int32_t height) = 0;
    virtual void Terminate() = 0;
    virtual void Reserved020() = 0;
    virtual int32_t Reserved021() = 0;
    virtual int32_t Reserved022() = 0;
    virtual int32_t Reserved023() = 0;
    virtual int32_t Reserved024() = 0;
    virtual int32_t Reserved025() = 0;
    // The settings pointer carries no length, so caller and engine must agree on the number of
    // entries; the compiler can't check it.
    virtual void Draw(const int32_t* settings, int32_t drawMode) = 0;
    virtual void Reserved027() = 0;
    virtual void PrepareDraw(const ZTString& text) = 0;
    // ZT3DModelInfo starts its OutlineWidth at 2.0.
    virtual void SetModelOutlineWidth(int32_t handle, float width) = 0;
    virtual void SetModelOutlineColor(int32_t handle, const float* rgba) = 0;
    virtual void SetCamera(const float* position, const float* target, const float* up) = 0;
    virtual void Reserved032() = 0;
    virtual void Reserved033() = 0;
    virtual void Reserved034() = 0;
    virtual int32_t Reserved035() { return 0; }
    virtual void Reserved036() = 0;
    // The limits in degrees and the two in radians below are separate constants, not derived from
    // one another. 20 degrees is 20 * pi / 180 = 0.3490658 and 160 degrees is 2.7925268, so an
    // engine that overrides one pair has to override the other to match.
    virtual float GetMinFieldOfView() { return 20.0f; }
    virtual float GetMaxFieldOfView() { return 160.0f; }
    virtual float GetMinFieldOfViewRadians() { return 0.3490658f; }
    virtual float GetMaxFieldOfViewRadians() { return 2.7925268f; }
    virtual void SetCameraRoll(float roll) = 0;
    virtual int32_t Reserved042() { return 0; }
    virtual void Reserved043() {}
    virtual int32_t Reserved044() { return 0; }
    virtual void Reserved045() {}
    virtual int32_t Reserved046() { return 0; }
    virtual void SetViewportSize(int32_t width, int32_t height) = 0;
    virtual void Reserved048() = 0;
    virtual void Reserved049() {}
    // The edges are passed as left, top, right, bottom after the full size. All six are plain
    // integers, so swapped arguments compile without complaint.
    virtual void SetViewportRect(int32_t width, int32_t height, int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void Reserved051() = 0;
    virtual void SetFrustum(const float* frustum) = 0;
    virtual void Reserved053() = 0;
    virtual void Reserved054() = 0;
    virtual void Reserved055() = 0;
    virtual int32_t Reserved056() = 0;
    virtual void Reserved057() = 0;
    virtual void Reserved058() = 0;
    // This call and the two after it ignore their arguments by default, so an engine without
    // lighting or a texture switch need not implement them.
    virtual void SetLightingEnabled(uint32_t) {}
    virtual void SetLight(int32_t, float, float, float, float) {}
    virtual void SetModelTextureOff(int32_t, uint32_t) {}
    virtual void PrepareModel(int32_t handle) = 0;
    virtual void Reserved063() = 0;
    // The list is taken by value, so the engine owns its copy and may reorder, empty or move from
    // it without touching the caller's handles.
    virtual void SetActiveModels(std::vector<int32_t> handles) = 0;
    virtual void Reserved065() = 0;
    virtual void SetModelScale(int32_t handle, float scale) = 0;
    virtual void Reserved067() = 0;
    virtual int32_t Reserved068() = 0;
    virtual void Reserved069() = 0;
    virtual void SelectModel(int32_t handle) = 0;
    virtual void Reserved071() = 0;
    virtual int32_t HasNnbNodes(int32_t handle) = 0;
    virtual int32_t Reserved073() = 0;
    virtual int32_t Reserved074() { return -1; }
    virtual int32_t Reserved075() { return 0; }
    virtual int32_t Reserved076() { return 0; }
    virtual int32_t Reserved077() { return 0; }
    virtual int32_t Reserved078() { return 0; }
    virtual int32_t Reserved079() { return 0; }
    virtual int32_t Reserved080() { return 0; }
    virtual int32_t Reserved081() { return 0; }
    virtual int32_t Reserved082() { return 0; }
    virtual int32_t Reserved083() { return 0; }
    virtual int32_t Reserved084() { return 0; }
    virtual int32_t Reserved085() { return 0; }
    virtual int32_t Reserved086() { return 0; }
    virtual int32_t Reserved087() { return 0; }
    virtual int32_t Reserved088() { return 0; }
    // Takes a bare float pointer with no length. The matching fields in ZT3DModelInfo,
    // legacyRootTranslation and legacySkeletonRootTranslation, hold three floats each.
    virtual void SetModelRootTranslation(int32_t handle, const float* translation) = 0;
    virtual void SetModelSkeletonRootTranslation(int32_t handle, const float* translation) = 0;
    // The map is not const, so an engine may alter entries or add them; a caller that needs its
    // original pose must keep a copy.
    virtual void ApplyLegacyNodeRotation(int32_t handle, ZT3DNodeTransformMap& nodes) = 0;
    virtual void Reserved092() = 0;
    // Nodes, skirt and changed are all mutable references, so this call can write back as well as
    // set. Initialize changed before the call, since an implementation may not assign it; the null
    // one doesn't.
    virtual void SetModelNodePose(int32_t handle, ZT3DNodeTransformMap& nodes, std::vector<SSkirtClothNode>& skirt, int32_t mode, int32_t option, int32_t argument, int32_t& changed, int32_t extra) = 0;
    virtual void GetModelNodePose(int32_t handle, ZT3DNodeTransformMap& nodes, std::vector<SSkirtClothNode>& skirt, int32_t flag) = 0;
    // Works on a separate node map and, unlike SetModelNodePose, has neither skirt data nor a
    // changed result. ZT3DModelInfo likewise keeps nodeTransforms and nnbNodeTransforms apart, so
    // the two maps must not be mixed up.
    virtual void SetModelNnbNodePose(int32_t handle, ZT3DNodeTransformMap& nodes, int32_t mode, int32_t option) = 0;
    virtual void GetModelNnbNodePose(int32_t handle, ZT3DNodeTransformMap& nodes, int32_t flag) = 0;
    virtual void Reserved097() = 0;
    virtual void Reserved098() = 0;
    virtual void RebuildModel(int32_t handle) = 0;
    virtual void Reserved100() {}
    virtual void Reserved101() {}
    virtual void Reserved102() {}
    virtual void Reserved103() = 0;
    virtual int32_t Reserved104() = 0;
    virtual void Reserved105() = 0;
    virtual void Reserved106() = 0;
    // There is no status result here, so the only sign of an answer is a change in the string
    // passed in.
    virtual void GetModelName(int32_t handle, ZTString& name) = 0;
    virtual void GetModelNodeNames(int32_t handle, ZTString& first, ZTString& second, int32_t flag) = 0;
    virtual void Reserved109() = 0;
    virtual void GetLinkedNodeName(int32_t handle, const ZTString& node, ZTString& linked) = 0;
    virtual void Reserved111() = 0;
    // Besides the vector, the engine may write to the record, which is passed by mutable
    // reference. The vector's length is not part of the signature.
    virtual void GetModelNodeVector(int32_t handle, const ZTString& node, float* vector, S3DNodeTransform& record, int32_t second) = 0;
    virtual void Reserved113() = 0;
    virtual void Reserved114() = 0;
    virtual void Reserved115() = 0;
    virtual int32_t Reserved116() = 0;
    virtual void Reserved117() = 0;
    virtual void Reserved118() = 0;
    virtual void Reserved119() = 0;
    // Takes no handle: the record is the only input and is const, in contrast to
    // GetModelNodeVector above.
    virtual void GetNodeVector(const S3DNodeTransform& record, float* vector) = 0;
    virtual void Reserved121() = 0;
    virtual int32_t Reserved122() = 0;
    virtual int32_t Reserved123() = 0;
    virtual void GetDefaultNodeNames(ZTString& defaultName, ZTString& preferred) = 0;
    // Character, object and room models have separate setters with the same parameter types, so
    // calling the wrong one still compiles. The caller has to choose by the type of model.
    // ZT3DModelInfo holds 15 part values, of which entries 3 and 8 start at -1 and the others at
    // 0.
    virtual void SetCharacterPart(int32_t handle, int32_t part, int32_t value) = 0;
    virtual void SetObjectPart(int32_t handle, int32_t part, int32_t value) = 0;
    virtual void SetRoomPart(int32_t handle, int32_t part, int32_t value) = 0;
    virtual void SetObjectMovablePart(int32_t handle, int32_t position, int32_t value) = 0;
    virtual void SetRoomMovablePart(int32_t handle, int32_t position, int32_t value) = 0;
    // The values are passed by pointer and stay the caller's; an engine that needs them after the
    // call should copy them, as the vector may change or go away.
    virtual void SetCharacterAccessories(int32_t handle, int32_t part, const std::vector<int32_t>* values) = 0;
    // Names come back for one category at a time. ZT3DModelInfo has 15 lists for these names and
    // another 15 for the second set.
    virtual void GetPartNames(int32_t handle, int32_t category, std::vector<ZTString>& names) = 0;
    virtual void GetPartNamesSecond(int32_t handle, int32_t category, std::vector<ZTString>& names) = 0;
    virtual void Reserved133() = 0;
    virtual void Reserved134() = 0;
    virtual float Reserved135() = 0;
    virtual int32_t Reserved136() = 0;
    virtual int32_t SetObjectAngle(int32_t handle, int32_t value) = 0;
    virtual void Reserved138() = 0;
    virtual int32_t Reserved139() = 0;
    virtual int32_t Reserved140() = 0;
    // The shape goes over as one whole list, whereas bone values are sent one by one with their
    // position, so setting several bones takes several calls.
    virtual void SetMannequinShape(int32_t handle, const std::vector<double>* values) = 0;
    virtual void SetMannequinBone(int32_t handle, int32_t position, double value) = 0;
    virtual void Reserved143() = 0;
    virtual int32_t Reserved144() = 0;
    virtual void Reserved145() = 0;
    virtual void Reserved146() = 0;
    virtual int32_t Reserved147() = 0;
    virtual int32_t Reserved148() = 0;
    virtual int32_t Reserved149() = 0;
    virtual int32_t Reserved150() = 0;
    virtual int32_t Reserved151() = 0;
    virtual int32_t Reserved152() = 0;
    virtual void Reserved153() = 0;
    virtual int32_t Reserved154() { return 0; }
    virtual void ResetScene() = 0;
    virtual void Reserved156() = 0;
    virtual int32_t Reserved157() = 0;
    virtual int32_t Reserved158() { return 0; }
    virtual int32_t Reserved159() { return 0; }
    virtual int32_t Reserved160() { return 0; }
    virtual int32_t Reserved161() { return 0; }
    virtual int32_t Reserved162() { return 0; }
    virtual int32_t Reserved163() { return 0; }
    virtual int32_t Reserved164() { return 0; }
    virtual void Reserved165() {}
    virtual int32_t Reserved166() { return 0; }
    virtual int32_t Reserved167() { return 0; }
    virtual int32_t Reserved168() { return 0; }
    virtual int32_t Reserved169() { return 0; }
    virtual int32_t Reserved170() { return 0; }
    virtual int32_t Reserved171() { return 0; }
    virtual int32_t Reserved172() { return 0; }
    virtual int32_t Reserved173() { return 0; }
    virtual int32_t Reserved174() { return 0; }
    // This slot and the next return 64 bits, unlike their neighbours; an override with a 32-bit
    // return type would not compile.
    virtual int64_t Reserved175() { return 0; }
    virtual int64_t Reserved176() { return 0; }
    virtual int32_t Reserved177() { return 0; }
    virtual int32_t Reserved178() { return 0; }
    virtual int32_t Reserved179() { return 0; }
    // The pointer arrives by value, so reset releases only this call's share of the object. If the
    // caller moved in the last reference, the object is destroyed at that point, before the
    // return, by the deleter stored in the shared pointer.
    virtual int32_t Reserved180(std::shared_ptr<void> held) {
        held.reset();
        return 0;
    }
    // The two reference parameters can carry results. The default leaves them as they were and
    // returns 0, so the caller's starting values survive on an engine that does not override this.
    virtual int32_t ResolveFacialCategory(int32_t, int32_t&, int32_t&, int32_t) { return 0; }
    virtual int32_t SetFacialExpression(int32_t, int32_t, int32_t, int32_t) { return 0; }
    virtual int32_t Reserved183() { return 0; }
    virtual int32_t Reserved184() { return 0; }
    virtual void SetModelHcamera(int32_t handle, uint32_t value) = 0;
    virtual void SetModelHcameraValue(int32_t handle, float value) = 0;
    virtual void SetModelHcameraCollisionAdjust(int32_t handle, uint32_t value) = 0;
    // Pure, so each engine has to supply it even if it has nothing to finish for a model.
    virtual void EndModelDraw(int32_t handle) = 0;
};

// Loads nothing, draws nothing, answers every question with its fixed value; has no state.
class ZT3DNullOperation : public ZT3DOperationBase {
public:
    // Slots that already have a body in the base are not repeated here. GetMinFieldOfView
    // therefore still answers 20 and Reserved074 still answers -1.
    void Reserved001() override {}
    void Reserved002() override {}
    void Reserved003() override {}
    void Reserved004() override {}
    int32_t Reserved009() override { return 0; }
    // No handle is ever issued, so a caller that checks for -1 treats each load as having produced
    // no model.
    int32_t LoadModel(const ZTString&, const ZTString&) override { return -1; }
    int32_t Reserved011() override { return -1; }
    void Reserved012() override {}
    void Reserved013() override {}
    int32_t Reserved014() override { return 0; }
    int32_t Reserved015() override { return 0; }
    void Reserved016() override {}
    // Leaves the vector exactly as passed and does not clear it.
    void GetModelFiles(int32_t, std::vector<ZTString>&) override {}
    // Answers 1, not the 0 that most integer slots here return, so a caller testing for a nonzero
    // result carries on as with a started engine.
    int32_t Initialize(const ZTString&, int32_t, int32_t) override { return 1; }
    void Terminate() override {}
    void Reserved020() override {}
    int32_t Reserved021() override { return 0; }
    int32_t Reserved022() override { return 0; }
    int32_t Reserved023() override { return 0; }
    int32_t Reserved024() override { return 0; }
    int32_t Reserved025() override { return 0; }
    void Draw(const int32_t*, int32_t) override {}
    void Reserved027() override {}
    void PrepareDraw(const ZTString&) override {}
    void SetModelOutlineWidth(int32_t, float) override {}
    void SetModelOutlineColor(int32_t, const float*) override {}
    void SetCamera(const float*, const float*, const float*) override {}
    void Reserved032() override {}
    void Reserved033() override {}
    void Reserved034() override {}
    void Reserved036() override {}
    void SetCameraRoll(float) override {}
    void SetViewportSize(int32_t, int32_t) override {}
    void Reserved048() override {}
    void SetViewportRect(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved051() override {}
    void SetFrustum(const float*) override {}
    void Reserved053() override {}
    void Reserved054() override {}
    void Reserved055() override {}
    int32_t Reserved056() override { return 0; }
    void Reserved057() override {}
    void Reserved058() override {}
    void PrepareModel(int32_t) override {}
    void Reserved063() override {}
    // Empties only the by-value copy; a vector the caller passed by name keeps its handles.
    void SetActiveModels(std::vector<int32_t> handles) override { handles.clear(); }
    void Reserved065() override {}
    void SetModelScale(int32_t, float) override {}
    void Reserved067() override {}
    int32_t Reserved068() override { return -1; }
    void Reserved069() override {}
    void SelectModel(int32_t) override {}
    void Reserved071() override {}
    int32_t HasNnbNodes(int32_t) override { return 0; }
    int32_t Reserved073() override { return 0; }
    void SetModelRootTranslation(int32_t, const float*) override {}
    void SetModelSkeletonRootTranslation(int32_t, const float*) override {}
    void ApplyLegacyNodeRotation(int32_t, ZT3DNodeTransformMap&) override {}
    void Reserved092() override {}
    // Pose, skirt and changed all keep the caller's values.
    void SetModelNodePose(int32_t, ZT3DNodeTransformMap&, std::vector<SSkirtClothNode>&, int32_t, int32_t, int32_t, int32_t&, int32_t) override {}
    // The map is not filled or emptied, so a pose already held by the caller is kept when no
    // engine is present.
    void GetModelNodePose(int32_t, ZT3DNodeTransformMap&, std::vector<SSkirtClothNode>&, int32_t) override {}
    void SetModelNnbNodePose(int32_t, ZT3DNodeTransformMap&, int32_t, int32_t) override {}
    void GetModelNnbNodePose(int32_t, ZT3DNodeTransformMap&, int32_t) override {}
    void Reserved097() override {}
    void Reserved098() override {}
    void RebuildModel(int32_t) override {}
    void Reserved103() override {}
    int32_t Reserved104() override { return 0; }
    void Reserved105() override {}
    void Reserved106() override {}
    void GetModelName(int32_t, ZTString&) override {}
    void GetModelNodeNames(int32_t, ZTString&, ZTString&, int32_t) override {}
    void Reserved109() override {}
    void GetLinkedNodeName(int32_t, const ZTString&, ZTString&) override {}
    void Reserved111() override {}
    // Writes neither the vector nor the record, so both need defined contents before the call if
    // they are read afterwards.
    void GetModelNodeVector(int32_t, const ZTString&, float*, S3DNodeTransform&, int32_t) override {}
    void Reserved113() override {}
    void Reserved114() override {}
    void Reserved115() override {}
    int32_t Reserved116() override { return 0; }
    void Reserved117() override {}
    void Reserved118() override {}
    void Reserved119() override {}
    void GetNodeVector(const S3DNodeTransform&, float*) override {}
    void Reserved121() override {}
    int32_t Reserved122() override { return 0; }
    int32_t Reserved123() override { return 0; }
    // Both names stay as given; a caller starting with empty strings gets empty strings back and
    // must cope with having no default node.
    void GetDefaultNodeNames(ZTString&, ZTString&) override {}
    void SetCharacterPart(int32_t, int32_t, int32_t) override {}
    void SetObjectPart(int32_t, int32_t, int32_t) override {}
    void SetRoomPart(int32_t, int32_t, int32_t) override {}
    void SetObjectMovablePart(int32_t, int32_t, int32_t) override {}
    void SetRoomMovablePart(int32_t, int32_t, int32_t) override {}
    void SetCharacterAccessories(int32_t, int32_t, const std::vector<int32_t>*) override {}
    // Adds no names, so lists that start empty stay empty.
    void GetPartNames(int32_t, int32_t, std::vector<ZTString>&) override {}
    void GetPartNamesSecond(int32_t, int32_t, std::vector<ZTString>&) override {}
    void Reserved133() override {}
    void Reserved134() override {}
    float Reserved135() override { return 0.0f; }
    int32_t Reserved136() override { return 0; }
    int32_t SetObjectAngle(int32_t, int32_t) override { return 0; }
    void Reserved138() override {}
    int32_t Reserved139() override { return 0; }
    int32_t Reserved140() override { return 0; }
    void SetMannequinShape(int32_t, const std::vector<double>*) override {}
    void SetMannequinBone(int32_t, int32_t, double) override {}
    void Reserved143() override {}
    // One of three reserved slots overridden here with -1, the others being Reserved011 and
    // Reserved068; the remaining integer ones return 0.
    int32_t Reserved144() override { return -1; }
    void Reserved145() override {}
    void Reserved146() override {}
    int32_t Reserved147() override { return 0; }
    int32_t Reserved148() override { return 0; }
    int32_t Reserved149() override { return 0; }
    int32_t Reserved150() override { return 0; }
    int32_t Reserved151() override { return 0; }
    int32_t Reserved152() override { return 0; }
    void Reserved153() override {}
    void ResetScene() override {}
    void Reserved156() override {}
    int32_t Reserved157() override { return 0; }
    void SetModelHcamera(int32_t, uint32_t) override {}
    void SetModelHcameraValue(int32_t, float) override {}
    void SetModelHcameraCollisionAdjust(int32_t, uint32_t) override {}
    void EndModelDraw(int32_t) override {}
};

// Each call makes a new object, and since the class has no state any two are interchangeable. The
// result is not an empty pointer: if allocation fails, std::make_shared throws instead.
std::shared_ptr<ZT3DOperationBase> MakeNullOperation();

} // namespace Zantor
