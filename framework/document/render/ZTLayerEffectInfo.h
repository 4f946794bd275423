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

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZT2DLT;
class ZTData;
class ZTElement;
class ZTLayer;
class ZTMipmap;
class ZTToneRenderer;
class ZTVOffscreen;

// The request of one effect pass: the layer's images at the requested level and what the passes read of
// the layer. Each pass works on a copy whose destination, sources and rectangle it replaces.
struct SLayerEffectRenderRequest {
    std::shared_ptr<ZTVOffscreen> destination;
    std::shared_ptr<ZTVOffscreen> source;      // the layer image at the pass level
    std::shared_ptr<ZTVOffscreen> maskSource;  // the mask image at the pass level
    std::shared_ptr<ZTVOffscreen> levelImage;  // the layer image at the requested level
    std::shared_ptr<ZTMipmap> mipmap;
    std::shared_ptr<ZTVOffscreen> maskLevelImage;
    std::shared_ptr<ZTMipmap> maskMipmap;
    int32_t maskShown = 0;
    int32_t masking = 0;
    SPoint renderOrigin{0, 0};
    SPoint maskOffset{0, 0};
    double scale = 1.0;
    int32_t displayLevel = 0;
    int32_t passLevel = 0;
    SRect rect{0, 0, 0, 0};
    std::shared_ptr<ZTRGBColor> drawColor;
    std::shared_ptr<ZTRGBColor> secondColor;
    int32_t opacity = 256;
    uint32_t drawColorEnable = 0;
    int32_t fullOutput = 1;
    int32_t previewColorTypeInForce = 0;
    SPreviewRenderColorType previewColorType;
    SPreviewMaskColorType previewMaskColorType;
    int32_t previewOpacity = 256;
};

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
    // Stores the timing switch of edge passes; storing 0 ends a deferred edge and answers whether one was.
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
    // ---- caches and passes ----
    // The edge, line and tone caches brought in line with the layer's render offscreen; force drops them.
    void UpdateEffectCaches(const std::shared_ptr<ZTLayer>& layer, int32_t force);
    void UpdateEdgeCache(const std::shared_ptr<ZTLayer>& layer, int32_t force);
    void UpdateLineCache(const std::shared_ptr<ZTLayer>& layer, int32_t force);
    void UpdateToneCache(const std::shared_ptr<ZTLayer>& layer, int32_t force);
    // Each fills the stale blocks of its cache that the request needs; 1.
    int32_t RenderLineEffect(const SLayerEffectRenderRequest& request, const SEffectRenderMipmapSet& set,
                             const std::vector<SPointD>& mesh);
    int32_t RenderEdgeEffect(const SLayerEffectRenderRequest& request, const SEffectRenderMipmapSet& set,
                             const std::vector<SPointD>& mesh, const SRect& limit);
    int32_t RenderToneEffect(const SLayerEffectRenderRequest& request, const SEffectRenderMipmapSet& set,
                             const std::vector<SPointD>& mesh, int32_t toneFromEdge);
    // The layer image seen through the mask when the effects take it so; null otherwise.
    std::shared_ptr<ZTVOffscreen> PrepareMaskedSource(const SLayerEffectRenderRequest& request, const SRect& rect,
                                                      int32_t toneSource) const;
    void CloneEffectCaches(SEffectRenderMipmapSet& set) const;
    static std::shared_ptr<ZTMipmap> CloneEffectCache(const std::shared_ptr<ZTMipmap>& cache,
                                                      const std::shared_ptr<ZTElement>& owner);
    int32_t BuildLineImageTable(const std::shared_ptr<ZTVOffscreen>& image, int32_t force);
    // The stale blocks of one pass drawn together over one work area around them all.
    void RenderEdgeBlocks(const SLayerEffectRenderRequest& copy, const std::vector<SRect>& blocks);
    // The stale blocks of one pass, their source filtered once over a work area around them all.
    void RenderWaterEdgeBlocks(const SLayerEffectRenderRequest& copy, const std::vector<SRect>& blocks,
                               const SRect& limit);
    void RenderToneBlock(const SLayerEffectRenderRequest& copy);
    void RenderLineBlock(const SLayerEffectRenderRequest& copy);
    // The disc kernel of radius R at a scale, kept while both stay within 1e-8; false for a disc too large
    // to draw (over 2^26 cells).
    bool PrepareEdgeKernel(double radius, double scale);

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
    // The largest watercolour radius and blur, and line thickness, that the effect's settings offer: each
    // sizes a render's work (the edge's margin around every block, the thickness's passes over the layer).
    static constexpr double kMostWaterEdgeRadius = 20.0;
    static constexpr double kMostWaterEdgeBlur = 40.0;
    static constexpr int32_t kMostLineThickness = 8;
    // The widest solid edge, in pixels: 21 mm at 1200 dpi, 42 mm at 600 dpi, past any edge a page is given. Its
    // kernel (16 MB at this width) and the work area around a pass's blocks grow with the width: one pass over
    // a 2048-pixel square of line art costs 2.8 times that of a 100-pixel edge (EffectBench, BM_SolidEdge).
    static constexpr double kMostEdgeWidth = 1000.0;
    // The values last read or set past their bound and taken as it (never stored): the caller tells the user.
    enum ECutValue : uint32_t {
        kCutEdgeWidth = 1,
        kCutWaterEdgeRadius = 2,
        kCutWaterEdgeBlur = 4,
        kCutLineThickness = 8,
    };
    uint32_t cutValues = 0;
    static double BoundedEdgeWidth(double width);
    static double BoundedWaterEdgeRadius(double radius);
    static double BoundedWaterEdgeBlur(double blur);
    static int32_t BoundedLineThickness(int64_t thickness);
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

// Called by every edge pass after its blocks, before its time is taken: tests move their clock there.
using EdgePassHook = void (*)();
EdgePassHook SetEdgePassTestHook(EdgePassHook hook);

std::shared_ptr<ZTLayerEffectInfo> CloneLayerEffectInfo(const std::shared_ptr<ZTLayerEffectInfo>& source);
// A default record; its caches are brought up to date for the layer by the effect passes when installed.
std::shared_ptr<ZTLayerEffectInfo> CreateLayerEffectInfo(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
