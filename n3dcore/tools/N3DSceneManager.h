#pragma once
// The controller behind one 3D view: the scene shown, the camera and its presets, the selection sets and
// picker, the drawer, the manipulators, a pose history with an animated pose change and an animated camera
// change. It listens to the 3D core's notifier and hands pointer input to the tool manager. The tools and
// manipulators read and write its members directly, so they are public.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "n3dcore/N3DString.h"
#include "n3dcore/draw/N3DSceneDrawer.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/scene/N3DPose.h"
#include "n3dcore/tools/N3DSelector.h"

namespace Zantor {
class ZTOpenGLTexture;
}

namespace N3DCore {

class N3D2DTexture;
class N3DIKContext;
class N3DObjectLayer;
class N3DObjectRootManipulator;
class N3DOpenGLManipulator;
class N3DScene;

// What one frame is drawn from; every pointer is borrowed.
struct N3DRenderRequest {
    N3DScene* scene = nullptr;
    N3DCamera* camera = nullptr;
    N3DSelector* selector = nullptr;
    N3DSelect* selection = nullptr;
    N3DSelect* setA = nullptr;
    N3DSelect* setB = nullptr;
    N3DSelect* setC = nullptr;
    uint8_t drawGrid = 0;
    uint8_t drawAxes = 0;
    uint8_t drawOutputFrame = 0;
    uint8_t drawManipulators = 0;
    uint8_t unused1 = 0;
    uint8_t drawRouteHighlights = 0;
    uint8_t drawLayerBox = 0;
    uint8_t drawShadows = 0;
    uint8_t keepViewport = 0;
    uint8_t drawVertexNodes = 0;
    uint8_t unused2[2] = {0, 0};
    // Three floats and a spare word per node index.
    const float* nodeColours = nullptr;
    int32_t nodeColourCount = 0;
};

// 32 edits of a model of 8,000 nodes, a thousand of a character of 250 bones.
constexpr size_t kPoseHistoryNodeBudget = size_t(1) << 18;

class N3DSceneManager : public N3DNotifyHandler {
public:
    explicit N3DSceneManager(bool withoutTools);
    N3DSceneManager(const N3DSceneManager&) = delete;
    N3DSceneManager& operator=(const N3DSceneManager&) = delete;
    ~N3DSceneManager() override;

    // Codes 2012 (a node: its layer's meshes are rebuilt), 2013 (a layer), 2014 (a scene: this manager's
    // one only); the object's pointer arrives in the node argument. Always true.
    intptr_t OnNotify(int32_t code, N3DNode* object) override;
    virtual N3DCamera* GetCamera() { return &camera; }
    virtual N3DSceneDrawer* GetDrawer() { return &drawer; }
    virtual void SetManipulatorTarget(N3DScene* target, N3DNode* node);
    virtual void UndoPose(bool immediate);
    virtual void RedoPose(bool immediate);
    virtual void StorePose();
    virtual void EnsureStoredPose();
    virtual bool StorePoseOfAllLayers();
    virtual bool CanUndoPose();
    virtual bool CanRedoPose();
    virtual void ClearPoseHistory();
    virtual bool SavePose(const Zantor::ZTString& path, const Zantor::ZTString& poseName,
                          const std::vector<N3DString>& names);
    virtual void PutOnGround(bool record);
    virtual void SelectLayerOfSelection();
    virtual void UpdateManipulatorHover(int32_t x, int32_t y);
    virtual bool IsOverManipulator(int32_t x, int32_t y);
    virtual bool DragManipulators(int32_t x, int32_t y, int32_t dx, int32_t dy, float factor);
    virtual void FrameSelection(bool refreshMeshBounds);
    virtual void OnMouseDrag(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third, float speed);
    virtual void OnMouseMove(int32_t x, int32_t y, int32_t first, int32_t second, int32_t third);
    virtual void OnMouseButton(int32_t button, int32_t state, int32_t x, int32_t y, int32_t m1, int32_t m2,
                               int32_t m3);
    virtual void DrawOutputFrame(const N3DRenderRequest* request);
    virtual bool SetCurrentLayerById(int32_t id, bool notify);
    virtual bool SetCurrentLayer(N3DObjectLayer* layer, bool notify);

    void Reset();

    // Camera control.
    void FitFrustumToViewport(N3DCamera* target, int32_t newWidth, int32_t newHeight, int32_t oldMarginX,
                              int32_t oldMarginY, int32_t newMarginX, int32_t newMarginY);
    void SetViewSize(N3DCamera* target, int32_t width, int32_t height, int32_t marginX, int32_t marginY);
    void SetDefaultCamera(float size, bool orthographic);
    void ResetCamera();
    bool StepCameraAnimation(bool finish);
    void ResetViewPresets();

    // Rendering.
    void Render(const N3DRenderRequest* request);
    void DrawOverlayItems(const std::vector<N3D2DTexture*>& list);
    void ReleaseTextures();

    // Poses.
    bool ApplyPose(N3DPose* pose, int32_t layerId, bool translate, bool storeAfter, bool animate, bool alignHips,
                   int32_t steps);
    bool StepPoseBlend(bool finish);
    int32_t FindUndoPose();
    int32_t FindRedoPose();
    void PruneStoredPoses();

    // Manipulators and selections.
    void ClearSelections(bool clearMulti);
    void CreateManipulators();
    void SetUpRootManipulator(N3DOpenGLManipulator* manipulator);
    N3DOpenGLManipulator* GetManipulatorWithSelection();
    bool HasExtraManipulator(const N3DOpenGLManipulator* manipulator) const;
    void SetActiveManipulator(const N3DOpenGLManipulator* manipulator);
    // Hands a grab of the handle to the main, the object-root (when enabled) and every extra manipulator.
    void GrabManipulators(int32_t pickIndex, int32_t x, int32_t y, N3DNode* node);
    // Offers one stepped IK turn to every manipulator; false without a selection or when none took it.
    bool StepManipulators(int32_t x, int32_t y, int32_t step);
    // Fills the two IK route highlight sets from the routes between the hover node and the IK effectors.
    void UpdateRouteHighlights();
    // Picks the node under the viewport point into the set (replacing, or toggling); when nothing is hit a
    // second pass falls back to naming meshes by their first child, and a miss there empties the set.
    void PickAt(N3DCamera* view, N3DSelect* set, N3DScene* target, int32_t x, int32_t y, bool toggle,
                bool pickByLayer);
    // The selector's nearest hit into the set; its record's position in the pick buffer, -1 for none.
    int32_t ApplyPickResult(N3DSelect* set, N3DSelector* picker, N3DCamera* view, N3DScene* target, bool toggle);
    void DrawForPick(N3DScene* target, N3DCamera* view);
    // Turns every selected node's joint by steps sixteenths of a half turn; false without a selection.
    bool TwistSelection(int32_t a, int32_t b, int32_t steps);

    void InvalidateIK();
    void InvalidateLayerOfNode(N3DNode* node);
    N3DScene* InvalidateAllLayers();
    void ApplyJointLimitsToRoots();
    void SetTwistMode(uint8_t mode);

    int32_t lastLayer = -1;
    uint8_t rootManipulatorOnly = 0;
    uint8_t hideRootManipulator = 0;
    uint8_t poseRecording = 1;
    int32_t outputWidth = 512, outputHeight = 512;
    Zantor::ZTOpenGLTexture* outputFrameTexture = nullptr;
    uint8_t storeAfterBlend = 0;
    uint8_t twistMode = 0;
    uint8_t manipulatorOption = 0;
    uint8_t manipulatorsEnabled = 0;
    uint8_t rootManipulatorEnabled = 1;
    uint8_t needsRedraw = 0;
    int32_t highlightLayerId = -1;
    N3DPose framingPose;
    std::vector<N3DNode*> highlightNodes;
    N3DSelect selection;
    N3DSelect selectionA;
    N3DSelect multiSet;
    N3DSelect hoverSet;
    N3DSelect routeSetA, routeSetB;
    N3DSelector selector;
    N3DScene* scene = nullptr;
    N3DSceneDrawer drawer;
    N3DOpenGLManipulator* mainManipulator = nullptr;
    N3DObjectRootManipulator* rootManipulator = nullptr;
    std::vector<N3DOpenGLManipulator*> extraManipulators;
    int32_t activeManipulator = -1;
    std::vector<N3DPose*> poseHistory;
    int32_t historyIndex = -1;
    // The pose nodes the history keeps at most (each some 0.9 kB: about 230 MB in all); past it the oldest
    // entries go, and each one gone is counted.
    size_t poseHistoryNodeBudget = kPoseHistoryNodeBudget;
    uint32_t posesDroppedFromHistory = 0;
    std::map<int32_t, N3DPose*> storedPoses;
    N3DCamera camera;
    N3DCamera viewPresets[4];
    N3DCamera animationTargetCamera;
    N3DPose blendPose;
    uint8_t blendFlags = 0;
    int32_t blendStepsLeft = 0;
    int32_t cameraStepsLeft = 0;
    uint8_t renderModeArmed = 0;
    int32_t renderMode = 0;
    uint8_t moveEnabled = 0;
    uint8_t applyPoseToLayer = 1;
    int32_t toolOperation = 0, toolSubOperation = 0;
    N3DIKContext* ikOwner = nullptr;

private:
    // Empties the main selection and the manipulator targets when the current layer is not `before`.
    void AfterLayerSwitch(const N3DObjectLayer* before);
    // Deletes the oldest history entries while the history holds more pose nodes than its budget.
    void TrimPoseHistory();
    // True for a history entry whose layer still exists; an entry of a removed layer is deleted.
    bool IsLiveHistoryEntry(int32_t index);
    // Puts history entry i on the scene and swaps it with its layer's stored pose; the layer id.
    int32_t ApplyHistoryEntry(int32_t index, bool immediate);
    // Lets go of every node of a layer that leaves the scene: the selection, multi-selection, hover and
    // route sets, the highlight list, the framing pose's links and the manipulators' targets.
    void ForgetLayerNodes(const N3DObjectLayer& layer);
    // The shown scene's layer that the object of an event names, or null.
    N3DObjectLayer* FindSceneLayer(const void* object) const;
};

// The shortest-arc rotation from one direction to the other, without translation.
Imath::M44f RotationMatrixBetween(const Imath::V3f& from, const Imath::V3f& to);

// The layer id a pose of the history belongs to, and its hips-aligned mark.
inline int32_t GetPoseLayerId(const N3DPose& pose) { return pose.reserved; }
inline void SetPoseLayerId(N3DPose& pose, int32_t id) { pose.reserved = id; }
inline bool IsPoseHipsAligned(const N3DPose& pose) { return pose.sceneManagerFlag != 0; }

} // namespace N3DCore
