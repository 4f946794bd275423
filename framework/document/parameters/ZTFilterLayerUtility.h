#pragma once
// Adjustment layers as layer parameters: the adjustment record (700) stored as the blob "FilterLayerInfo",
// and "FilterLayerV132", which marks a gradient map for older readers and is never read back.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"

namespace Zantor {

class ZTFilterLayerInfo;

class ZTFilterLayerUtility : public ZTProjectParameterFactory {
public:
    explicit ZTFilterLayerUtility(int32_t setting);

    // The copy gets a clone of the record, prepared.
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    // A record whose kind cannot be stored writes nothing at all.
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;

    int32_t GetSetting() const { return m_setting; }

private:
    int32_t m_setting;
};

void RegisterFilterLayerUtility(int32_t setting);

std::shared_ptr<ZTFilterLayerInfo> GetFilterLayerInfo(const std::shared_ptr<ZTLayer>& layer);
// 0 for a layer without a record.
int32_t GetFilterLayerKind(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
