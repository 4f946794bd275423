#pragma once
// Every parameter of a brush a vector stroke is drawn with, stored as one row of "BrushStyle". Styles are
// shared and de-duplicated through the layer's ZTBrushStyleManager; a listed style stays unchanged, and
// the parameters go into its row only once, at its creation.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/db/ZTElement.h"
#include "framework/document/brush/SBrushDab.h"
#include "framework/document/brush/SStrokePoint.h"
#include "framework/document/brush/ZTBrushParameterEffector.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBrushFixedSpray;
class ZTBrushPatternImage;
class ZTBrushPatternStyle;
class ZTBrushStyleManager;
class ZTDB;
class ZTDBTable;
class ZTDBTableRow;
struct SBrushRandomState;

// The paper texture of a brush, copied as one unit by the drawing code.
struct SBrushTextureSetting {
    std::shared_ptr<ZTBrushPatternImage> pattern;
    // Bit 0 texture on; 0x10 density recomputed for each dab.
    uint32_t flag = 0;
    int32_t composite = 0;
    double scale = 1.0;
    double rotate = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

class ZTBrushStyle : public ZTElement {
public:
    // Every new style and every copy carries these.
    static constexpr uint32_t kNewStyleFlags = 0xC000;

    ~ZTBrushStyle() override;

    // In the owner's file; no scheme and MainId 0 when there is none.
    static std::shared_ptr<ZTBrushStyle> Create(const std::shared_ptr<ZTElement>& owner);
    static std::shared_ptr<ZTBrushStyle> CreateCopy(const std::shared_ptr<ZTElement>& owner, const ZTBrushStyle& source,
                                                    ZTBrushStyleManager& manager, bool keepId);
    // Empty when neither scale nor rotation changes anything of the style.
    static std::shared_ptr<ZTBrushStyle> CreateTransformedCopy(const std::shared_ptr<ZTElement>& owner,
                                                               const ZTBrushStyle& source, ZTBrushStyleManager& manager,
                                                               double scale, double rotation);
    void AssignFrom(const ZTBrushStyle& source, ZTBrushStyleManager& manager, bool sameFile);
    bool Equals(const ZTBrushStyle& other) const { return IsEquivalent(other); }
    // Strict equivalence, which the manager uses to de-duplicate.
    bool IsEquivalent(const ZTBrushStyle& other) const;
    void SetUpPen(ZTBrushStyleManager& manager, double rotation, double thickness, int32_t antiAlias,
                  bool sizeByPressure, bool thicknessCurve, bool rotationFollowsPen);

    // Declares after the sub-record tables, which it links.
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    // Queues the parameters for the row, then performs the writes together with the kept unknown columns.
    void WriteRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added);
    // "NextIndex", plus the parameters if the row is freshly created.
    void WriteRow(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next);
    void ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, ZTBrushStyleManager& manager);
    // Null if the table lacks that row; next is then left untouched.
    static std::shared_ptr<ZTBrushStyle> Load(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                                              const std::shared_ptr<ZTElement>& owner, uint32_t mainId,
                                              ZTBrushStyleManager& manager, uint32_t& next);

    // ---- Dabs of a stroke (ZTBrushStyleDab.cpp) ----
    // One dab; leaves the distance to the next one in the state.
    void ComputeDab(const SStrokePoint& point, double lineWidth, int32_t twoLevel, int32_t samplingAllowed,
                    SBrushDab& dab, SBrushRandomState& state) const;
    void ComputeSpray(const SStrokePoint& point, double lineWidth, double dabAngle, SBrushSprayParameters& spray,
                      SBrushRandomState& state) const;
    // dab is a copy of the dab's record, adjusted for the particle at position.
    void ComputeSprayParticle(const SStrokePoint& point, SBrushDab& dab, const SPointD& position,
                              double sprayRotation, int32_t samplingAllowed, SBrushRandomState& state) const;
    // The next dab of a tip stretched from dab to dab; dab.ribbon must point at the drawer's state.
    void ComputeConnectedDab(const SStrokePoint& point, double lineWidth, int32_t dabCounter, int32_t twoLevel,
                             SBrushDab& dab, int32_t& mirror, int32_t& turn, SBrushRandomState& state,
                             std::shared_ptr<ZTBrushPatternImage>& tip, int32_t& carry, double& alongEnd) const;
    void QueryStrokeModes(int32_t twoLevel, SBrushStrokeModes& modes) const;
    bool HasMultipleTips() const;
    // Only when the texture is on; the target is left as it was otherwise.
    void CopyTextureSetting(SBrushTextureSetting& target) const;
    void PrepareTipSequence(SBrushRandomState& state) const;

    // ---- Per-dab evaluators (ZTBrushStyleEvaluators.cpp) ----
    // plainTarget: anti-aliasing, watercolour, water edges, blur and "StyleFlag" 0x4 do not count.
    int32_t NeedsStrokeDirection() const;
    void GetShapeSummary(double& rotation, double& thickness, int32_t& antiAliasLevel, uint32_t& sizeEffectorOn,
                         uint32_t& thicknessSource20, uint32_t& rotationFollowsInputAngle) const;
    double GetEffectiveHardness() const;
    double GetStrokeSize(double size) const;
    void GetEndFactors(const ZTBrushDabInput& input, double& sizeFactor, double& flowFactor) const;
    // bound: an upper bound for bounding rectangles; else the reach of hit tests and outlines.
    double GetDabExtent(const ZTBrushDabInput& input, double size, int32_t bound) const;
    double GetDabSize(const ZTBrushDabInput& input, double size) const;
    double GetThickness(const ZTBrushDabInput& input) const;
    double GetRotation(const ZTBrushDabInput& input) const;
    // From the dab centre to one edge of a stroke going in the unit direction (dx, dy).
    SPointD GetEdgeOffset(const ZTBrushDabInput& input, double size, double dx, double dy, int32_t useDabSize) const;
    int32_t HasDenseDabs() const;
    int32_t IsLargeDab(double size, int32_t plainTarget) const;
    int32_t CanDrawAsSolidStroke(int32_t plainTarget) const;
    void GetColorMixValues(const ZTBrushDabInput& input, int32_t plainTarget, ZTBrushColorMix& mix,
                           SBrushRandomState& state) const;

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    // A pattern, texture or fixed-spray link that found no element when the style was read.
    bool HasUnreadLinks() const { return m_unreadLinks[0] || m_unreadLinks[1] || m_unreadLinks[2]; }
    bool HasUnreadPatternStyle() const { return m_unreadLinks[0] != 0; }

    uint32_t styleFlag = kNewStyleFlags;
    ZTBrushParameterEffector sizeEffector;
    ZTBrushParameterEffector opacityEffector;
    double flowBase = 1.0;
    ZTBrushParameterEffector flowEffector;
    int32_t antiAlias = 2;
    double hardness = 1.0;
    double intervalBase = 1.0;
    ZTBrushParameterEffector intervalEffector;
    int32_t autoIntervalType = 2;
    double thicknessBase = 1.0;
    ZTBrushParameterEffector thicknessEffector;
    double rotationBase = 0.0;
    uint32_t rotationEffector = 0;
    double rotationRandom = 1.0;
    double rotationInSprayBase = 0.0;
    uint32_t rotationEffectorInSpray = 0;
    double rotationRandomInSpray = 1.0;
    std::shared_ptr<ZTBrushPatternStyle> patternStyle;
    int32_t compositeMode = 0;
    SBrushTextureSetting texture;
    double textureDensityBase = 1.0;
    ZTBrushParameterEffector textureDensityEffector;
    uint32_t useWaterColor = 0;
    int32_t waterColorType = 0;
    double mixColorBase = 1.0;
    ZTBrushParameterEffector mixColorEffector;
    double mixAlphaBase = 1.0;
    ZTBrushParameterEffector mixAlphaEffector;
    double colorExtension = 0.0;
    double blurBase = 0.0;
    ZTBrushParameterEffector blurEffector;
    double subColorBase = 0.0;
    ZTBrushParameterEffector subColorEffector;
    uint32_t sprayFlag = 0;
    double spraySizeBase = 1.0;
    ZTBrushParameterEffector spraySizeEffector;
    double sprayDensityBase = 1.0;
    ZTBrushParameterEffector sprayDensityEffector;
    double sprayBias = 1.0;
    std::shared_ptr<ZTBrushFixedSpray> fixedSpray;
    uint32_t waterEdgeFlag = 0;
    double waterEdgeRadius = 1.0;
    double waterEdgeAlphaPower = 0.0;
    double waterEdgeValuePower = 0.0;
    double waterEdgeBlur = 0.0;

private:
    using ZTElement::ZTElement;
    static std::shared_ptr<ZTBrushStyle> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                              const std::shared_ptr<ZTElement>& owner, uint32_t mainId);

    std::weak_ptr<ZTBrushStyle> m_self;
    // Per link (pattern, texture pattern, fixed spray), the stored id that found no element: written back
    // while the link stays empty.
    std::array<uint32_t, 3> m_unreadLinks{};
};

} // namespace Zantor
