#pragma once
// The layer effects a raster layer carries (edge or watercolour edge, screen tone with posterization,
// texture map, line effect), their stored form "LayerEffectInfo", and what the effect passes derive from
// them: the three caches of rendered effect pixels, the edge's disc kernel, the two level tables, the tone
// renderer and the line effect's lookup table.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZT2DLT;
class ZTData;
class ZTLayer;
class ZTMipmap;
class ZTToneRenderer;

class ZTLayerEffectInfo {
public:
    using LevelList = std::vector<std::pair<int32_t, int32_t>>;  // (level, percent)
    using LevelTable = std::array<uint32_t, 256>;

    ZTLayerEffectInfo();
    // Every stored field, the flags kept beside them, the lists, tables, switches and placement points;
    // no cache, kernel, line table or draft output, and a tone renderer of its own.
    explicit ZTLayerEffectInfo(const ZTLayerEffectInfo& source);
    ZTLayerEffectInfo& operator=(const ZTLayerEffectInfo&) = delete;
    virtual ~ZTLayerEffectInfo();

    static std::shared_ptr<ZTLayerEffectInfo> CopyFrom(const std::shared_ptr<ZTLayerEffectInfo>& source);
    std::shared_ptr<ZTData> Write() const;
    // Sections that are missing, malformed or of an unknown version read as the fields' missing values.
    // Throws ZTException when the blob is too short for its fixed fields (size, version, the edge and
    // tone sections).
    static std::shared_ptr<ZTLayerEffectInfo> Read(const ZTData& data);

    // Setters that change what an effect looks like mark its cache stale, only on a real change.
    void SetEffectUsesMask(int32_t value);
    void SetEdgeEnabled(int32_t value);
    void SetEdgeWidth(double value);
    void SetEdgeColor(const ZTRGBColor& value);
    void SetToneDotKind(int32_t value);
    void SetToneAreaKind(int32_t value);
    void SetToneDensity(int32_t value);
    void SetToneOutputMode(int32_t value);
    void SetToneAngle(int32_t value);
    void SetToneSettingA(int32_t value);
    void SetToneSettingB(int32_t value);
    void SetApplyOpacity(int32_t value);
    void SetToneLine(double value);
    void SetToneOffset(int32_t x, int32_t y);
    void SetToneEnabled(int32_t enabled, double resolution);
    void SetToneResolution(double value);
    void SetTextureEnabled(int32_t value);
    void SetTextureStrength(int32_t value);
    void SetTextureBase(const ZTChannel& value);
    void SetDraftOutput(int32_t value);
    // Stores the flag; storing 0 also ends a deferred edge.
    // True when a zero clears a pending edge pass.
    bool SetStateWord(int32_t value);
    double GetEdgeWidth() const { return edgeWidth; }
    // The edge is drawn only with the trailing flag of its stored form set as well.
    bool IsEdgeInForce() const { return edgeEnabled != 0 && edgePreviewColor != 0; }
    double GetToneResolution() const { return toneResolution; }
    int32_t GetToneScreeningType() const { return toneDotKind; }
    double GetToneLine() const { return toneLine; }
    int32_t GetToneMode() const { return toneOutputMode; }
    int32_t GetToneAngle() const { return toneAngle; }
    int32_t GetToneNoiseSize() const { return toneSettingA; }
    int32_t GetToneNoiseDW() const { return toneSettingB; }
    int32_t GetApplyOpacity() const { return applyOpacity; }
    int32_t GetDraftOutput() const { return draftOutput; }
    int32_t GetTextureEnabled() const { return textureEnabled; }

    void InvalidateForToneArea();
    void InvalidateForMask();
    // Marks the caches stale over what a pixel change inside rect affects, and answers that area.
    SRect InvalidateRect(const SRect& rect);
    // rect grown by the margin the effects need at the mipmap level.
    SRect GetEffectMargin(const SRect& rect, int32_t level) const;
    void SetPlacementPoints(const SPoint& p1, const SPoint& p2, const SPoint& p3, const SPoint& p4);
    // The tone pattern follows the layer's movement since the points were last stored.
    void MovePlacementPoints(const SPoint& p1, const SPoint& p2, const SPoint& p3, const SPoint& p4,
                             int32_t regenerated);
    void BuildLineLevelTable();
    void BuildTonePosterizeTable();
    // A list's full-scale table; an empty list leaves the table as it is.
    static void BuildLevelTable(const LevelList& levels, LevelTable& table);

    int32_t effectUsesMask = 0;
    int32_t timeEdgePass = 0;
    int32_t edgeDeferred = 0;
    std::shared_ptr<ZTMipmap> edgeCache;
    int32_t edgeEnabled = 0;
    int32_t waterEdge = 0;
    int32_t edgePreviewColor = 0;
    double edgeWidth = 3.0;
    ZTRGBColor edgeColor{uint8_t(255), uint8_t(255), uint8_t(255)};
    double waterEdgeRadius = 5.0;
    double waterEdgeAlphaPower = 50.0;
    double waterEdgeValuePower = 20.0;
    double waterEdgeBlur = 10.0;
    std::shared_ptr<ZTMipmap> lineCache;
    int32_t lineEnabled = 0;
    int32_t lineMode = 1;
    uint32_t lineBaseLevel = 0xF0F0F0F0u;
    int32_t lineUseLevelTable = 0;
    LevelList lineLevels{{64, 75}, {128, 50}, {192, 25}};
    int32_t lineFlag = 0;
    int32_t lineWideMargin = 0;
    int32_t lineUseImageTable = 0;
    int32_t lineThreshold = 15;
    std::map<int32_t, int32_t> lineLevelSwitches{{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    double lineTableWeightA = 5.0;
    double lineTableWeightB = 5.0;
    std::shared_ptr<ZTMipmap> toneCache;
    int32_t toneEnabled = 0;
    double toneResolution = 300.0;
    int32_t toneDotKind = 1;
    int32_t toneAreaKind = 0;
    int32_t toneDensity = 20;
    int32_t tonePosterizeEnabled = 0;
    LevelList tonePosterizeLevels{{60, 50}, {120, 30}};
    double toneLine = 60.0;
    int32_t toneOutputMode = 0;
    int32_t applyOpacity = 1;
    int32_t toneAngle = 45;
    double toneAdjustX = 0.0;
    double toneAdjustY = 0.0;
    int32_t toneSettingA = 30;
    int32_t toneSettingB = 0;
    int32_t toneOffsetX = 0;
    int32_t toneOffsetY = 0;
    int32_t draftOutput = 0;
    int32_t textureEnabled = 0;
    int32_t textureStrength = 30;
    ZTChannel textureBase{uint8_t(128)};
    int32_t edgeKernelSize = 0;
    double edgeKernelRadius = 0.0;
    double edgeKernelScale = 0.0;
    std::unique_ptr<int32_t[]> edgeRowExtent;
    std::unique_ptr<int32_t[]> edgeKernel;
    std::unique_ptr<ZTToneRenderer> toneRenderer;
    LevelTable tonePosterizeTable{};
    LevelTable lineLevelTable{};
    std::shared_ptr<ZT2DLT> lineImageTable;
    std::array<SPoint, 4> placementPoints{};

private:
    // Edge margin before the final pixel, at a scale.
    int32_t EdgeReach(double scale) const;
};

std::shared_ptr<ZTLayerEffectInfo> CloneLayerEffectInfo(const std::shared_ptr<ZTLayerEffectInfo>& source);
// A default record; its caches are brought up to date for the layer by the effect passes when installed.
std::shared_ptr<ZTLayerEffectInfo> CreateLayerEffectInfo(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
