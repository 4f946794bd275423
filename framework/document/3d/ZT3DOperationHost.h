#pragma once
// The one process-wide host of the current 3D engine: its 512 x 512 offscreen GL context, the current
// operation, the manager it served last, the model file sets and loaded models, and the lock the 3D layer
// renderer holds around a whole layer. Its forwarding calls do nothing without an operation, and those
// that address a model also nothing for handle -1, so callers never test for an engine themselves.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/document/3d/ZT3DOperation.h"
#include "framework/foundation/ZTCriticalSection.h"

namespace Zantor {

struct ZTGLOffscreen;

class ZTVOffscreen;

struct SModelFile {
    ZTString path;
    std::shared_ptr<ZTData> data;
};

// One model's files: the main file first, then its companions in order.
struct SModelFileSet {
    ZTString mainPath;
    std::shared_ptr<ZTData> mainData;
    std::vector<SModelFile> companions;
};

struct SLoadedModel {
    int32_t handle = -1;
    int32_t instance = -1;
};

class ZTOpenGLOffscreen {
public:
    ZTOpenGLOffscreen(const ZTString& resourcePath, const std::shared_ptr<ZT3DOperationBase>& operation);
    virtual ~ZTOpenGLOffscreen();
    ZTOpenGLOffscreen(const ZTOpenGLOffscreen&) = delete;
    ZTOpenGLOffscreen& operator=(const ZTOpenGLOffscreen&) = delete;

    int32_t Begin();
    void End();
    void ReadBackView(const std::shared_ptr<ZTVOffscreen>& image);
    void ReadBackViewEx(const std::shared_ptr<ZTVOffscreen>& image, int32_t multisample);
    ZTCriticalSection& GetLock() { return m_lock; }
    // 1 when the stamp differs from the one stored (and stores it), 0 when it is the same.
    int32_t SetCurrentOwner(int64_t stamp);

    void SetModelRootTranslations(int32_t handle, const float* root, const float* skeletonRoot);
    void ApplyLegacyNodeRotation(int32_t handle, ZT3DNodeTransformMap& nodes);
    int32_t SetObjectAngle(int32_t handle, int32_t value, int32_t ask);
    void RebuildModel(int32_t handle);
    int32_t HasNnbNodes(int32_t handle);
    void SetViewportSize(int32_t width, int32_t height);
    void SetViewportRect(int32_t width, int32_t height, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetFrustum(const float* frustum);
    void SetCamera(const float* position, const float* target, const float* up);
    void SetCameraRoll(float roll);
    void SetLightingEnabled(uint32_t enabled);
    void SetLight(int32_t light, float x, float y, float z, float w);
    void ResetScene();
    float GetMinFieldOfView();
    float GetMaxFieldOfView();
    void SetModelTextureOff(int32_t handle, uint32_t off);
    void PrepareModel(int32_t handle);
    void SetModelScale(int32_t handle, float scale);
    int32_t SelectModel(int32_t handle);
    void SetCharacterPart(int32_t handle, int32_t part, int32_t value);
    void SetObjectPart(int32_t handle, int32_t part, int32_t value);
    void SetRoomPart(int32_t handle, int32_t part, int32_t value);
    void SetObjectMovablePart(int32_t handle, int32_t position, int32_t value);
    void SetRoomMovablePart(int32_t handle, int32_t position, int32_t value);
    void SetCharacterAccessories(int32_t handle, int32_t part, const std::vector<int32_t>* values);
    void SetMannequinShape(int32_t handle, const std::vector<double>* values);
    void SetMannequinBone(int32_t handle, int32_t position, double value);
    int32_t SetFacialExpression(int32_t handle, int32_t category, int32_t eyes, int32_t mouth);
    int32_t ResolveFacialCategory(int32_t handle, int32_t& facePart, int32_t& category, int32_t currentFacePart);
    void GetModelNodeNames(int32_t handle, ZTString& first, ZTString& second, int32_t flag);
    void GetModelNodeVector(int32_t handle, const ZTString& node, float* vector, S3DNodeTransform& record,
                            int32_t second);
    void GetLinkedNodeName(int32_t handle, const ZTString& node, ZTString& linked);
    void SetModelOutlineWidth(int32_t handle, float width);
    void SetModelOutlineColor(int32_t handle, const float* rgba);
    void GetPartNames(int32_t handle, int32_t category, std::vector<ZTString>& names);
    void GetPartNamesSecond(int32_t handle, int32_t category, std::vector<ZTString>& names);
    void GetModelNodePose(int32_t handle, ZT3DNodeTransformMap& nodes, std::vector<SSkirtClothNode>& skirt,
                          int32_t flag);
    void GetModelNnbNodePose(int32_t handle, ZT3DNodeTransformMap& nodes, int32_t flag);
    void SetModelNnbNodePose(int32_t handle, ZT3DNodeTransformMap& nodes, int32_t mode, int32_t option);
    int32_t SetModelNodePose(int32_t handle, ZT3DNodeTransformMap& nodes, std::vector<SSkirtClothNode>& skirt,
                             int32_t mode, int32_t option, int32_t argument, int32_t& changed, int32_t extra);
    void GetModelName(int32_t handle, ZTString& name);
    void SetModelHcamera(int32_t handle, uint32_t value);
    void SetModelHcameraValue(int32_t handle, float value);
    void SetModelHcameraCollisionAdjust(int32_t handle, uint32_t value);
    void EndModelDraw(int32_t handle);
    void SetActiveModels(const std::vector<int32_t>& handles);
    void DrawModels(const std::vector<int32_t>& handles, const int32_t* settings, int32_t drawMode,
                    int32_t multisample);
    int32_t LoadModelFile(const ZTString& path);

    // Model data: model file sets under process-wide ids, and which are loaded in the engine.
    std::shared_ptr<ZTData> BuildModelData(int32_t id);
    // The id of the same files when held, else the smallest id that is neither held nor withheld.
    int32_t RegisterModelFiles(const SModelFileSet& set);
    // A stored item's files are held under the item's own id, so the same files take that id again and no
    // others are given it; an id that already names other files, or an item that cannot be read, is
    // withheld instead: given to nothing new.
    void KeepStoredModelData(const ZTData& item);
    // 1 with the root folder and file paths written below it; 0 when the set cannot be written there.
    int32_t ExtractModelFiles(int32_t id, ZTString& root, std::vector<ZTString>& paths);
    int32_t AddCompanionFiles(const ZTString& mainPath, const std::vector<ZTString>& paths, int32_t id);
    // 1 already loaded, 2 loaded now (or no engine), 0 failed.
    int32_t LoadModelData(const ZTString& path, int32_t id, int32_t instance, int32_t& handle);

    const std::shared_ptr<ZT3DOperationBase>& GetOperation() const { return m_operation; }
    ZTGLOffscreen* GetContext() const { return m_context; }
    std::map<int32_t, SModelFileSet>& GetModelFileSets() { return m_fileSets; }
    const std::multimap<int32_t, SLoadedModel>& GetLoadedModels() const { return m_loaded; }

private:
    friend ZTOpenGLOffscreen* Get3DOperationHost();
    friend void Shutdown3DOperationHost();
    ZTGLOffscreen* m_context = nullptr;
    std::shared_ptr<ZT3DOperationBase> m_operation;
    int64_t m_owner = 0;
    std::map<int32_t, SModelFileSet> m_fileSets;
    std::set<int32_t> m_withheld;
    std::multimap<int32_t, SLoadedModel> m_loaded;
    ZTString m_resourcePath;
    ZTCriticalSection m_lock;
};

void Create3DOperationHost(const ZTString& resourcePath, const std::shared_ptr<ZT3DOperationBase>& operation);
// The current host ready for drawing, or null. Without an operation there is no engine to draw, and no GL
// context is made for nothing.
ZTOpenGLOffscreen* Get3DOperationHost();
// The current host when it has its GL context; makes nothing.
ZTOpenGLOffscreen* GetCurrent3DOperation();
void Shutdown3DOperationHost();
void GetNodeVector(const S3DNodeTransform& record, float* vector);
void GetDefaultNodeNames(ZTString& defaultName, ZTString& preferred);

// Model data items and file names.
void ParseModelData(const ZTData& item, SModelFileSet& set);
int32_t GetModelDataId(const ZTData& item);
bool IsArchiveModelFile(const ZTString& path);
bool IsSceneModelFile(const ZTString& path);
ZTString MakeModelTempFolder(const ZTString& path);

} // namespace Zantor
