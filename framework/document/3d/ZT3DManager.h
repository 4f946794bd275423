#pragma once
// The 3D scene of one 3D layer: camera, frustum, viewport, the view's place on the canvas, display
// switches, the main light and the ordered models, stored as one row of the manager table with its models
// chained in the model-info table.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/3d/ZT3DModelInfo.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTProgress;
class ZTVOffscreen;
class ZT3DModelDataLoader;
class ZTOpenGLOffscreen;

// The display record of one model as a view of the 3D layer sets it up: twenty floats (identity scales,
// zero offsets) and two switches.
struct S3DModelDisplay {
    float values[20] = {1.0f, 0, 0, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f};
    int32_t switches[2] = {1, 1};
};

class ZT3DManager : public ZTElement {
public:
    // Slots of the frustum arrays (frustum, temporaryFrustum) and of canvasRect.
    enum : size_t { kFrustumNear, kFrustumFar, kFrustumLeft, kFrustumRight, kFrustumTop, kFrustumBottom };
    enum : size_t { kRectLeft, kRectTop, kRectRight, kRectBottom };

    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes, int32_t kind,
                                                         uint32_t ownerKeys);
    static std::shared_ptr<ZT3DManager> Create(const std::shared_ptr<ZTElement>& owner, int32_t kind);
    // Empty when the table or the row is missing.
    static std::shared_ptr<ZT3DManager> Load(ZTDB& db, const std::shared_ptr<ZTElement>& owner, uint32_t mainId,
                                             int32_t kind);
    void ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, const std::shared_ptr<ZTElement>& owner,
                    int32_t kind);
    // The row and, chained after it, the model infos in list order.
    void WriteRecord(ZTDB& db);
    void CopyFrom(const ZT3DManager& other);

    // The working frustum for an integer point of the layer: the stored frustum with its centre of
    // projection moved to the axis point seen from there. Unchanged while the canvas rectangle is empty.
    void UpdateWorkingFrustum(const SPoint& point);
    // The perspective as the horizontal field of view mapped onto 0..100 of the engine's range; false, and
    // nothing changed, for a near plane at 0 or an empty range.
    bool UpdateCameraPers();
    bool ScaleFrustum(double sx, double sy);

    // ---- the link to the 3D engine; every routine does nothing (0) without a ready operation host ----
    // Makes the engine match the record; 1 when another manager drove the engine since this one's last Sync.
    int32_t Sync(int32_t argument);
    void Draw(int32_t multisample);
    void LoadModels(ZT3DModelDataLoader& loader, const std::shared_ptr<ZTProgress>& progress);
    void SyncModelData(ZT3DModelDataLoader& loader, const std::shared_ptr<ZTProgress>& progress);
    void EndModelDraws();
    int32_t LoadModelForInfo(ZT3DModelInfo& model, int32_t id, int32_t fromPath);
    // The draw settings record handed to the engine.
    void MakeDrawSettings(int32_t settings[15]) const;

    int32_t GetCurrentModel(std::shared_ptr<ZT3DModelInfo>& out);
    int32_t GetCurrentModelType();
    void GetCurrentModelFacial(int32_t& category, int32_t& eyes, int32_t& mouth);
    void SetCurrentModelPart(int32_t part, int32_t value);
    void SetCurrentModelAngleState(int32_t value, int32_t state);
    void PushCurrentModelParts();
    void PushAllModelsParts();
    void PushChangedModelsParts();
    void PushScales();
    void PushCurrentModelScale();
    void PushModelPoses(int32_t argument, int32_t& changed);
    void PushCurrentModelPose(int32_t mode, int32_t option, int32_t argument, int32_t extra);
    void ReadBackCurrentModelPose(int32_t replace);
    void FetchCurrentModelPartNames();
    void FetchCurrentModelPartNamesSecond();
    void FetchCurrentModelName();
    void PrepareCurrentModel();
    void SelectCurrentModel();
    void ApplyCurrentModelLegacyRotation();
    void PushCurrentModelRootTranslations();
    void MarkAllModelsForRebuild();
    void MarkCurrentModelForRebuild();
    void RebuildMarkedModels();
    void RebuildCurrentModel();
    void ListVisibleModels(std::vector<int32_t>& handles) const;
    void ListEditableModels(std::vector<int32_t>& handles) const;

    // Camera, view and per-model values to the engine.
    void ApplyCamera();
    void ApplyViewportSize();
    void ApplyWorkingFrustum();
    // The viewport of the whole view with the part of it (bottom-up rows) that is drawn now.
    void ApplyViewportRect(int32_t width, int32_t height, const SRect& visible);
    void ApplyLighting();
    void ApplyModelOutlineWidths();
    void ApplyModelOutlineColors();
    // Each model's handle to the engine's refresh.
    void RefreshModels();
    // A model without a handle gets one from the engine, for its file.
    void RegisterModel(ZT3DModelInfo& model);
    // The engine's answer about the model's handle.
    int32_t QueryModel(const ZT3DModelInfo& model);
    void ResolveFacialCategory(ZT3DModelInfo& model);
    void ReadBackView(const std::shared_ptr<ZTVOffscreen>& image);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    int32_t GetTableKind() const { return m_kind; }
    // Models of the stored chain that the open could not read; their rows stay linked where they were.
    bool HasUnreadModels() const { return !m_unreadModels.empty() || m_countDamaged; }
    const std::shared_ptr<ZTVOffscreen>& GetViewImage() const { return m_viewImage; }

    // The stored and the working frustum by name, over the arrays.
    float& frustumNear() { return frustum[kFrustumNear]; }
    float& frustumFar() { return frustum[kFrustumFar]; }
    float& frustumLeft() { return frustum[kFrustumLeft]; }
    float& frustumRight() { return frustum[kFrustumRight]; }
    float& frustumTop() { return frustum[kFrustumTop]; }
    float& frustumBottom() { return frustum[kFrustumBottom]; }
    float& tempNear() { return temporaryFrustum[kFrustumNear]; }
    float& tempFar() { return temporaryFrustum[kFrustumFar]; }
    float& tempLeft() { return temporaryFrustum[kFrustumLeft]; }
    float& tempRight() { return temporaryFrustum[kFrustumRight]; }
    float& tempTop() { return temporaryFrustum[kFrustumTop]; }
    float& tempBottom() { return temporaryFrustum[kFrustumBottom]; }
    // x, y.
    double* layerAxisPoint() { return axisPoint; }

    std::vector<std::shared_ptr<ZT3DModelInfo>> models;
    float cameraPosition[3] = {}, cameraTarget[3] = {}, cameraUp[3] = {};
    float frustum[6] = {};          // near, far, left, right, top, bottom
    float temporaryFrustum[6] = {}; // the same, shifted to the canvas position being drawn
    int32_t viewportWidth = 0, viewportHeight = 0;
    double canvasRect[4] = {};      // left, top, right, bottom
    double axisPoint[2] = {};
    int32_t cameraPers = 0;
    float cameraPersFloat = 0.0f;
    int32_t cameraRoll = 0;
    float cameraRollFloat = 0.0f;
    float light0[4] = {1.2f, 1.0f, 1.4f, 0.0f};
    uint32_t IsDispGrid = 0, IsLighting = 0, IsFastDrawMode = 0;
    uint32_t drawSwitches[8] = {1, 1, 0, 0, 1, 1, 0, 0};
    uint32_t IsUseManipulator = 1, IsAngleLimit = 1, IsDrawShadow = 0;
    // Words set by the layer's parameter code; two of them travel with a copy.
    int32_t copiedWord = 0, copiedWordB = -1;
    int32_t drawMode = 1;
    float spareValue = 100.0f;
    int32_t currentModel = 0;
    int32_t forceShadow = 0, clearSwitches = 0, fixedSettings = 0;
    // Run-time: set when the view must be drawn again whatever its blocks say; never stored.
    uint32_t redrawFlags[3] = {};

private:
    using ZTElement::ZTElement;
    ZT3DModelInfo* Current() const;
    void ApplyModelValues(ZTOpenGLOffscreen& host);
    void ReadRootNodeVector(ZTOpenGLOffscreen& host, ZT3DModelInfo& model);
    std::weak_ptr<ZT3DManager> m_self;
    std::shared_ptr<ZTVOffscreen> m_viewImage;
    int32_t m_kind = 0;
    // A model row left unread: its id, after how many of the models read it stood.
    struct SUnreadModel {
        size_t position;
        uint32_t id;
    };
    std::vector<SUnreadModel> m_unreadModels;
    // The stored model count, kept while a model is unread: the rows after an unread one may still count.
    int32_t m_storedCount = 0;
    // The ids of the chain as read, and whether the stored count disagreed with it.
    std::vector<uint32_t> m_readChain;
    bool m_countDamaged = false;
};

const ZTString& ManagerTableName(int32_t kind);

} // namespace Zantor
