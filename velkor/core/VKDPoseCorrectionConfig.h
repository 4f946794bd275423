#pragma once
// A character's motion-correction records: the configuration (attachment, bone lengths, feature points)
// and the pose-correction lists that motions file under their pose-correction objects.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/document/animation/ZTNamedValue.h"
#include "framework/foundation/ZTString.h"
#include "velkor/core/VKDAttachInfo.h"
#include "velkor/core/VKDName.h"

namespace Velkor {

// Length vectors by bone; one key per identifier, whatever the texts.
using VKDBoneLengthInfo = std::unordered_map<VKDName, V3d, VKDNameHash>;

class VKDFeaturePointInfo {
public:
    VKDFeaturePointInfo() = default;

    VKDName name;

    const VKDName& GetBone() const noexcept { return m_bone; }
    void SetBone(const VKDName& bone) { m_bone = bone; }
    const V3d& GetTranslation() const noexcept { return m_translation; }
    void SetTranslation(double x, double y, double z) noexcept { m_translation = V3d(x, y, z); }

private:
    VKDName m_bone;
    V3d m_translation{0.0, 0.0, 0.0};
};

using VKDFeaturePointInfoList = std::vector<VKDFeaturePointInfo>;

struct VKDMovePartInfo {
    int32_t partKind = 0;
    double weight = 1.0;
    int32_t isAssistPart = 0;
};

class VKDPoseCorrectionInfo {
public:
    VKDPoseCorrectionInfo() = default;

    const Zantor::ZTString& GetName() const noexcept { return m_name; }
    void SetName(const Zantor::ZTString& name) { m_name = name; }
    const std::vector<VKDName>& GetPointsOfInterest() const noexcept { return m_pointsOfInterest; }
    void AddPointOfInterest(const VKDName& name) { m_pointsOfInterest.push_back(name); }
    const std::vector<VKDMovePartInfo>& GetMoveParts() const noexcept { return m_moveParts; }
    void AddMovePart(const VKDMovePartInfo& part) { m_moveParts.push_back(part); }

private:
    Zantor::ZTString m_name;
    std::vector<VKDName> m_pointsOfInterest;
    std::vector<VKDMovePartInfo> m_moveParts;
};

using VKDPoseCorrectionInfoList = std::vector<VKDPoseCorrectionInfo>;
// The correction table as motion documents exchange it: lists by the tag of a motion's "PoseCorrection"
// value, in string order.
using VKDPoseCorrectionInfoTable =
    std::map<Zantor::ZTString, std::shared_ptr<VKDPoseCorrectionInfoList>, Zantor::ZTStringOrder>;
using VKDPoseCorrectionInfoMap = std::shared_ptr<VKDPoseCorrectionInfoTable>;

class VKDPoseCorrectionConfig {
public:
    // The bones a configuration measures; documents store it as their bone-length count.
    static constexpr int32_t GetBoneCount() noexcept { return 66; }

    VKDPoseCorrectionConfig() = default;

    const VKDAttachInfo& GetAttachInfo() const noexcept { return m_attachInfo; }
    void SetAttachInfo(const VKDAttachInfo& info) { m_attachInfo = info; }

    // Iterates in unordered-map order; writers that need a stable order sort first.
    const VKDBoneLengthInfo& GetBoneLengthInfo() const noexcept { return m_boneLengths; }
    void SetBoneLengthInfo(const VKDBoneLengthInfo& info) { m_boneLengths = info; }
    void ClearBoneLengths() noexcept { m_boneLengths.clear(); }
    void SetBoneLength(const VKDName& bone, double x, double y, double z) { m_boneLengths[bone] = V3d(x, y, z); }

    const VKDFeaturePointInfoList& GetFeaturePointInfoList() const noexcept { return m_featurePoints; }
    void SetFeaturePointInfoList(const VKDFeaturePointInfoList& points) { m_featurePoints = points; }
    void SetFeaturePoints(const VKDFeaturePointInfoList& points) { SetFeaturePointInfoList(points); }
    // After the points already there.
    void AddFeaturePoints(const VKDFeaturePointInfoList& points) {
        m_featurePoints.insert(m_featurePoints.end(), points.begin(), points.end());
    }

private:
    VKDAttachInfo m_attachInfo;
    VKDBoneLengthInfo m_boneLengths;
    VKDFeaturePointInfoList m_featurePoints;
};

} // namespace Velkor
