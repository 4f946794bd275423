#pragma once
// One model placed in a 3D layer: which model data it is, its scale, outline, chosen parts, cloth and
// mannequin settings, facial expression, visibility, and the pose of its nodes by name; stored as a row of
// the model-info table with the node poses in node-info chains.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/document/3d/ZT3DModelNodeInfo.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

struct SSkirtClothNode {
    float values[6] = {};
    uint32_t flag = 0;
};

using ZT3DNodeTransformMap = std::map<ZTString, S3DNodeTransform, ZTNodeNameLess>;
using ZT3DNodeInfoMap = std::map<ZTString, std::shared_ptr<ZT3DModelNodeInfo>, ZTNodeNameLess>;

class ZT3DModelInfo : public ZTElement {
public:
    static std::shared_ptr<ZT3DModelInfo> Create(const std::shared_ptr<ZTElement>& owner, int32_t kind);
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes, int32_t kind,
                                                         uint32_t ownerKeys);
    // Empty when the row is missing or damaged (a blob too short for what it claims).
    static std::shared_ptr<ZT3DModelInfo> ReadRecord(ZTDB& db, ZTDBTable& table,
                                                     const std::shared_ptr<ZTElement>& owner,
                                                     const std::shared_ptr<ZTElementScheme>& scheme, uint32_t mainId,
                                                     uint32_t& next, int32_t kind);
    void WriteRecord(ZTDB& db, ZTDBTable& table, uint32_t next);
    void CopyFrom(const ZT3DModelInfo& other);
    void SyncNodeInfos(ZT3DNodeInfoMap& infos, const ZT3DNodeTransformMap& transforms);
    static void CopyNodeTreeGUIState(const ZT3DNodeTransformMap& source, ZT3DNodeTransformMap& target);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    int32_t GetTableKind() const { return m_kind; }

    int32_t ModelNo = -1;
    ZT3DNodeTransformMap nodeTransforms, nnbNodeTransforms;
    ZT3DNodeInfoMap nodeInfos, nnbNodeInfos;
    float BBox[6] = {};
    int32_t Scale = 25;
    float ScaleFloat = 25.0f;
    float OffsetScale = 1.0f;
    int32_t ModelType = 0;
    std::array<int32_t, 15> parts{0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0};
    std::vector<int32_t> PartsMovable;
    int32_t LastVisibleType = 6;
    std::vector<int32_t> PartsAc;
    float OutlineWidth = 2.0f;
    ZTRGBColor outlineColor;
    ZTChannel outlineAlpha{uint32_t(0xFFFFFFFFu)};
    uint32_t GroundToeAutoPosition = 1;
    float GroundHeight = 0.0f;
    uint32_t Hcamera = 0;
    float HcameraValue = 0.5f;
    uint32_t HcameraCollisionAdjust = 0;
    uint32_t ForcedTextureOff = 0;
    float SkirtGravity = -100.0f;
    float SkirtSpryness = 0.1f;
    float SkirtBendSpring = 10.0f;
    std::vector<SSkirtClothNode> skirtClothNodes;
    std::vector<double> DessindollShapeInfo = std::vector<double>(4, 0.0);
    std::vector<double> DessindollBoneInfo = std::vector<double>(14, 0.0);
    int32_t FacialCategory = -1;
    int32_t FacialDetailEyes = 0, FacialDetailMouth = 0;
    int32_t ModelDocVer = 100;
    // Run-time state, never stored.
    int32_t index = 0;
    ZTString modelFilePath;
    int32_t engineHandle = -1, instance = -1;
    float rootNodeVector[3] = {}, secondNodeVector[3] = {};
    int32_t angleState[2] = {};
    ZTString spare[2];
    int32_t rebuild = 0, partsChanged = 0;
    std::array<std::vector<ZTString>, 15> partNames, partNamesSecond;
    ZTString engineModelName;
    // What a record of the old rotation-only form carried.
    uint32_t legacyRotation = 0;
    float legacyRootTranslation[3] = {}, legacySkeletonRootTranslation[3] = {};
    ZTString ModelNameForGUI;
    // The stored "IsModelVisible" and "IsModelEditLocked".
    uint32_t visibleFlag = 1;
    uint32_t editLockFlag = 0;
    // The visible flag as stored (2 counts as visible as well).
    int32_t IsModelVisible() const { return int32_t(visibleFlag); }
    // 1 for a visible model that is not edit-locked, else 0.
    int32_t IsModelEditable() const { return visibleFlag != 0 && editLockFlag == 0 ? 1 : 0; }

private:
    using ZTElement::ZTElement;
    void CopyNodeInfoMap(ZT3DNodeInfoMap& target, const ZT3DNodeInfoMap& source);
    std::weak_ptr<ZT3DModelInfo> m_self;
    int32_t m_kind = 0;
};

const ZTString& ModelInfoTableName(int32_t kind);

// The blobs of the model-info columns: big-endian, headerless, counts of 0 or less an empty list. The
// readers throw ZTException code 1 on a blob shorter than it claims and fill nothing then.
std::shared_ptr<ZTData> Write3DBoundingBox(const float box[6]);
void Read3DBoundingBox(const ZTData& data, float box[6]);
std::shared_ptr<ZTData> WriteInt32ListBlob(const std::vector<int32_t>& list);
void ReadInt32ListBlob(const ZTData& data, std::vector<int32_t>& list);
std::shared_ptr<ZTData> WriteDoubleListBlob(const std::vector<double>& list);
void ReadDoubleListBlob(const ZTData& data, std::vector<double>& list);
std::shared_ptr<ZTData> WriteSkirtClothNodeBlob(const std::vector<SSkirtClothNode>& list);
void ReadSkirtClothNodeBlob(const ZTData& data, std::vector<SSkirtClothNode>& list);
void ReadVector3Blob(const ZTData& data, float v[3]);
// The old forms: names with their rotation; names (":" separating the path) with all ten values.
void ReadLegacyNodeRotationBlob(const ZTData& data, ZT3DNodeTransformMap& map);
void ReadLegacyNodeInfoBlob(const ZTData& data, ZT3DNodeTransformMap& map);

} // namespace Zantor
