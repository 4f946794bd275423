#pragma once
// Glyph placement: small stateless strategies, each doing one typographic job over a shared placement
// context (advances, offsets, line positions, line breaks), chained by a combiner and run once over all
// glyphs of a layout. Layout space has x to the right and y down. Horizontal writing moves the pen along
// +x and stacks lines along +y; vertical writing moves it along +y and stacks columns along -x, the first
// just left of x = 0. Lengths are the attributed string's units.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTEncyclopedia.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/text/ZTAttributedGlyph.h"
#include "framework/foundation/SRange.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

using ZTGlyphPlacementContext = ZTEncyclopedia;
using ZTGlyphPointVector = std::vector<SPointD>;
using ZTLineBreakVector = std::vector<int32_t>;

class ZTGlyphPlacement {
public:
    virtual ~ZTGlyphPlacement() = default;
    // range: glyph indices; the effect is on the context's vectors.
    virtual void Place(SRange range, ZTGlyphPlacementContext& context) const = 0;
};

// Runs its members in order over the same range and context; each sees what the earlier ones wrote.
class ZTGlyphPlacementCombiner : public ZTGlyphPlacement {
public:
    virtual void SetPlacements(const std::vector<std::shared_ptr<ZTGlyphPlacement>>& placements) = 0;
    virtual std::vector<std::shared_ptr<ZTGlyphPlacement>> GetPlacements() const = 0;
};

class ZTGlyphPlacementCombinerPrivate final : public ZTGlyphPlacementCombiner {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
    void SetPlacements(const std::vector<std::shared_ptr<ZTGlyphPlacement>>& placements) override;
    std::vector<std::shared_ptr<ZTGlyphPlacement>> GetPlacements() const override;

private:
    std::vector<std::shared_ptr<ZTGlyphPlacement>> m_placements;
};

std::shared_ptr<ZTGlyphPlacementCombiner> CreateGlyphPlacementCombiner();

// The typed accessors of the placement context. Setters replace; getters answer false and leave the out
// value alone when the key is missing or holds another type.
class ZTGlyphPlacementKey {
public:
    static void SetAttributedString(ZTGlyphPlacementContext& c, const std::shared_ptr<const ZTAttributedString>& v);
    static bool GetAttributedString(const ZTGlyphPlacementContext& c, std::shared_ptr<const ZTAttributedString>& v);
    static void SetRangeMapping(ZTGlyphPlacementContext& c, const std::shared_ptr<ZTAttributedRangeMapping>& v);
    static bool GetRangeMapping(const ZTGlyphPlacementContext& c, std::shared_ptr<ZTAttributedRangeMapping>& v);
    static void SetAttributedGlyph(ZTGlyphPlacementContext& c, const std::shared_ptr<const ZTAttributedGlyph>& v);
    static bool GetAttributedGlyph(const ZTGlyphPlacementContext& c, std::shared_ptr<const ZTAttributedGlyph>& v);
    // Per glyph: the line and alignment part of the pen position.
    static void SetPositions(ZTGlyphPlacementContext& c, const std::shared_ptr<ZTGlyphPointVector>& v);
    static bool GetPositions(const ZTGlyphPlacementContext& c, std::shared_ptr<ZTGlyphPointVector>& v);
    // Per glyph: how far the pen moves after it.
    static void SetAdvances(ZTGlyphPlacementContext& c, const std::shared_ptr<ZTGlyphPointVector>& v);
    static bool GetAdvances(const ZTGlyphPlacementContext& c, std::shared_ptr<ZTGlyphPointVector>& v);
    // Per glyph: the shift of its image from the pen.
    static void SetOffsets(ZTGlyphPlacementContext& c, const std::shared_ptr<ZTGlyphPointVector>& v);
    static bool GetOffsets(const ZTGlyphPlacementContext& c, std::shared_ptr<ZTGlyphPointVector>& v);
    // Sorted glyph indices at which a line starts; equal entries make empty lines.
    static void SetLineBreaks(ZTGlyphPlacementContext& c, const std::shared_ptr<ZTLineBreakVector>& v);
    static bool GetLineBreaks(const ZTGlyphPlacementContext& c, std::shared_ptr<ZTLineBreakVector>& v);
    static void SetDrawRect(ZTGlyphPlacementContext& c, const SRectD& v);
    static bool GetDrawRect(const ZTGlyphPlacementContext& c, SRectD& v);
    // Per glyph: the tracking actually added to its advance.
    static void SetTrackingAmounts(ZTGlyphPlacementContext& c, const std::shared_ptr<std::vector<double>>& v);
    static bool GetTrackingAmounts(const ZTGlyphPlacementContext& c, std::shared_ptr<std::vector<double>>& v);

private:
    // Anonymous: each gets a fresh id of its own on first use.
    static const ZTIdentifier AttributedString;
    static const ZTIdentifier RangeMapping;
    static const ZTIdentifier AttributedGlyph;
    static const ZTIdentifier Positions;
    static const ZTIdentifier Advances;
    static const ZTIdentifier Offsets;
    static const ZTIdentifier LineBreaks;
    static const ZTIdentifier DrawRect;
    static const ZTIdentifier TrackingAmounts;
};

// What most strategies read, taken from the context at once; false when a part is missing.
struct SGlyphPlacementInputs {
    std::shared_ptr<const ZTAttributedGlyph> glyphs;
    std::shared_ptr<ZTGlyphPointVector> positions;
    std::shared_ptr<ZTGlyphPointVector> advances;
    std::shared_ptr<ZTGlyphPointVector> offsets;
    std::shared_ptr<ZTLineBreakVector> breaks;
    // Optional: without it character ranges stand for glyph ranges.
    std::shared_ptr<ZTAttributedRangeMapping> mapping;
    int32_t count = 0;

    bool Read(const ZTGlyphPlacementContext& context);
    // The range cut to the glyphs.
    SRange Clamp(SRange range) const;
    // The em transform of glyph i (its transform times its size) and its em extent.
    SAffineMatrix EmTransform(int32_t i) const;
    SPointD EmExtent(int32_t i) const;
    bool IsInvisible(int32_t i) const;
    // The lines overlapping the range, each cut to the glyphs; AllLines: those of the whole text.
    std::vector<SRange> Lines(SRange range) const;
    std::vector<SRange> AllLines() const { return Lines(SRange{0, count}); }
    // The glyphs made from a character range (a ruby's base text).
    SRange GlyphsOfCharacters(SRange characters) const;
    // The sum of the advances' x (horizontal) or y over the line.
    double LineLength(SRange line, bool vertical) const;
};

// After any equal entries.
void InsertLineBreak(ZTLineBreakVector& breaks, int32_t index);
// The lines of a text of count glyphs that overlap the range, whole.
std::vector<SRange> LinesOverlapping(const ZTLineBreakVector& breaks, int32_t count, SRange range);
// The range cut at the breaks.
std::vector<SRange> SplitRangeAtLineBreaks(const ZTLineBreakVector& breaks, SRange range);
// (a + tx, d + ty): the width and height one em takes under the matrix.
SPointD ScaleOfAffine(const SAffineMatrix& matrix);

// The families of strategies; none adds anything.
class ZTGlyphPlacementAdvance : public ZTGlyphPlacement {};
class ZTGlyphPlacementLineAdvance : public ZTGlyphPlacement {};
class ZTGlyphPlacementAlignment : public ZTGlyphPlacement {};
class ZTGlyphPlacementJustification : public ZTGlyphPlacement {};
class ZTGlyphPlacementTracking : public ZTGlyphPlacement {};
class ZTGlyphPlacementWrapping : public ZTGlyphPlacement {};
class ZTGlyphPlacementTsume : public ZTGlyphPlacement {};
class ZTGlyphPlacementAlternateMetrics : public ZTGlyphPlacement {};

class ZTGlyphPlacementAdvanceHorizontal final : public ZTGlyphPlacementAdvance {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAdvanceHorizontal();

class ZTGlyphPlacementAdvanceVertical final : public ZTGlyphPlacementAdvance {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAdvanceVertical();

class ZTGlyphPlacementLineAdvanceHorizontal final : public ZTGlyphPlacementLineAdvance {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementLineAdvanceHorizontal();

class ZTGlyphPlacementLineAdvanceVertical final : public ZTGlyphPlacementLineAdvance {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementLineAdvanceVertical();

class ZTGlyphPlacementLineAdvanceRubyHorizontal final : public ZTGlyphPlacementLineAdvance {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementLineAdvanceRubyHorizontal();

class ZTGlyphPlacementLineAdvanceRubyVertical final : public ZTGlyphPlacementLineAdvance {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementLineAdvanceRubyVertical();

class ZTGlyphPlacementAlignmentHorizontal final : public ZTGlyphPlacementAlignment {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlignmentHorizontal();

class ZTGlyphPlacementAlignmentVertical final : public ZTGlyphPlacementAlignment {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlignmentVertical();

class ZTGlyphPlacementAlignmentInDrawRectHorizontal final : public ZTGlyphPlacementAlignment {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlignmentInDrawRectHorizontal();

class ZTGlyphPlacementAlignmentInDrawRectVertical final : public ZTGlyphPlacementAlignment {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlignmentInDrawRectVertical();

class ZTGlyphPlacementRubyJustificationHorizontal final : public ZTGlyphPlacementJustification {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementRubyJustificationHorizontal();

class ZTGlyphPlacementRubyJustificationVertical final : public ZTGlyphPlacementJustification {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementRubyJustificationVertical();

class ZTGlyphPlacementTrackingHorizontal final : public ZTGlyphPlacementTracking {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementTrackingHorizontal();

class ZTGlyphPlacementTrackingVertical final : public ZTGlyphPlacementTracking {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementTrackingVertical();

class ZTGlyphPlacementRemoveTailTrackingHorizontal final : public ZTGlyphPlacementTracking {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementRemoveTailTrackingHorizontal();

class ZTGlyphPlacementRemoveTailTrackingVertical final : public ZTGlyphPlacementTracking {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementRemoveTailTrackingVertical();

class ZTGlyphPlacementWrappingHorizontal final : public ZTGlyphPlacementWrapping {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementWrappingHorizontal();

class ZTGlyphPlacementWrappingVertical final : public ZTGlyphPlacementWrapping {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementWrappingVertical();

class ZTGlyphPlacementTsumeHorizontal final : public ZTGlyphPlacementTsume {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementTsumeHorizontal();

class ZTGlyphPlacementTsumeVertical final : public ZTGlyphPlacementTsume {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementTsumeVertical();

class ZTGlyphPlacementAlternateMetricsHorizontal final : public ZTGlyphPlacementAlternateMetrics {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlternateMetricsHorizontal();

class ZTGlyphPlacementAlternateMetricsVertical final : public ZTGlyphPlacementAlternateMetrics {
public:
    void Place(SRange range, ZTGlyphPlacementContext& context) const override;
};
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlternateMetricsVertical();

} // namespace Zantor
