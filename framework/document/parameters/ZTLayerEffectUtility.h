#pragma once
// Layer effects as layer parameters: the effect record (300, stored as the blob "LayerEffectInfo") and the
// attached switch (301, "LayerEffectAttached"). A layer read with the switch off keeps its record as data.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"

namespace Zantor {

class ZTLayerEffectUtility : public ZTProjectParameterFactory {
public:
    // effectLayers: a layer read attached gets run-time attribute bit 2; lineEffectLayers: likewise a
    // layer whose read record has its line effect on.
    ZTLayerEffectUtility(int32_t effectLayers, int32_t lineEffectLayers);

    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    // A cut record throws from here; the switch may already be set, the record is not.
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    // Brings every record's mask switch in line with the layer's effect range and its tone output mode
    // to the process-wide one; a record changed that way counts as a change of its layer. Always true.
    bool CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void> extra) override;

private:
    int32_t m_effectLayers;
    int32_t m_lineEffectLayers;
};

// Also sets the process-wide tone output mode to 0.
void RegisterLayerEffectUtility(int32_t effectLayers, int32_t lineEffectLayers);
int32_t GetProcessToneOutputMode();

} // namespace Zantor
