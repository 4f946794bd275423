#pragma once
// The pose-correction settings a catalog motion keeps by value, and their move to and from the shapes a
// motion document takes (a configuration and a shared correction table).
#include <map>

#include "velkor/core/VKDPoseCorrectionConfig.h"

namespace Velkor {

class VKDPoseCorrectionData {
public:
    using CorrectionInfoLists = std::map<Zantor::ZTString, VKDPoseCorrectionInfoList, Zantor::ZTStringOrder>;

    VKDPoseCorrectionData() = default;
    // Every member is a value: copies share nothing.
    VKDPoseCorrectionData(const VKDPoseCorrectionData&) = default;
    VKDPoseCorrectionData& operator=(const VKDPoseCorrectionData&) = default;
    ~VKDPoseCorrectionData() = default;

    const VKDAttachInfo& GetAttachInfo() const noexcept { return m_attachInfo; }
    void SetAttachInfo(const VKDAttachInfo& info) { m_attachInfo = info; }
    const VKDFeaturePointInfoList& GetFeaturePointInfoList() const noexcept { return m_featurePoints; }
    void SetFeaturePointInfoList(const VKDFeaturePointInfoList& points) { m_featurePoints = points; }
    const VKDBoneLengthInfo& GetBoneLengthInfo() const noexcept { return m_boneLengths; }
    void SetBoneLengthInfo(const VKDBoneLengthInfo& info) { m_boneLengths = info; }
    const CorrectionInfoLists& GetCorrectionInfoLists() const noexcept { return m_correctionInfoLists; }

    // A new table holding copies; never an empty pointer.
    VKDPoseCorrectionInfoMap GetCorrectionInfoMap() const;
    // Copies of the table's entries replace the lists; an empty pointer or entry reads as empty.
    void SetCorrectionInfoMap(VKDPoseCorrectionInfoMap map);

private:
    VKDAttachInfo m_attachInfo;
    CorrectionInfoLists m_correctionInfoLists;
    VKDBoneLengthInfo m_boneLengths;
    VKDFeaturePointInfoList m_featurePoints;
};

} // namespace Velkor
