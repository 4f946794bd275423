/*
 * Passes the working data of glyph placement between steps through a context addressed by keys,
 * and gives the steps helpers for reading it. The combiner runs its steps in turn on one context.
 * A step loads the shared vectors with SGlyphPlacementInputs::Read, which has to succeed before
 * the other members are used, since they rely on the count and pointers it sets. The free
 * functions at the end turn a sorted list of break indexes into line ranges.
 */
#include "framework/document/text/ZTGlyphPlacement.h"

#include <algorithm>

namespace Zantor {

namespace {

template <class T>
bool Read(const ZTGlyphPlacementContext& c, const ZTIdentifier& key, T& out) {
    // A nonzero result from the context means the value was found.
    return c.GetValue(key.Get(), out) != 0;
}

} // namespace

const ZTIdentifier ZTGlyphPlacementKey::AttributedString;
const ZTIdentifier ZTGlyphPlacementKey::RangeMapping;
const ZTIdentifier ZTGlyphPlacementKey::AttributedGlyph;
const ZTIdentifier ZTGlyphPlacementKey::Positions;
const ZTIdentifier ZTGlyphPlacementKey::Advances;
const ZTIdentifier ZTGlyphPlacementKey::Offsets;
const ZTIdentifier ZTGlyphPlacementKey::LineBreaks;
const ZTIdentifier ZTGlyphPlacementKey::DrawRect;
const ZTIdentifier ZTGlyphPlacementKey::TrackingAmounts;

void ZTGlyphPlacementKey::SetAttributedString(ZTGlyphPlacementContext& c,
                                              const std::shared_ptr<const ZTAttributedString>& v) {
    c.SetValue(AttributedString.Get(), v);
}
bool ZTGlyphPlacementKey::GetAttributedString(const ZTGlyphPlacementContext& c,
                                              std::shared_ptr<const ZTAttributedString>& v) {
    return Read(c, AttributedString, v);
}
void ZTGlyphPlacementKey::SetRangeMapping(ZTGlyphPlacementContext& c,
                                          const std::shared_ptr<ZTAttributedRangeMapping>& v) {
    c.SetValue(RangeMapping.Get(), v);
}
bool ZTGlyphPlacementKey::GetRangeMapping(const ZTGlyphPlacementContext& c,
                                          std::shared_ptr<ZTAttributedRangeMapping>& v) {
    return Read(c, RangeMapping, v);
}
void ZTGlyphPlacementKey::SetAttributedGlyph(ZTGlyphPlacementContext& c,
                                             const std::shared_ptr<const ZTAttributedGlyph>& v) {
    c.SetValue(AttributedGlyph.Get(), v);
}
bool ZTGlyphPlacementKey::GetAttributedGlyph(const ZTGlyphPlacementContext& c,
                                             std::shared_ptr<const ZTAttributedGlyph>& v) {
    return Read(c, AttributedGlyph, v);
}
void ZTGlyphPlacementKey::SetPositions(ZTGlyphPlacementContext& c, const std::shared_ptr<ZTGlyphPointVector>& v) {
    c.SetValue(Positions.Get(), v);
}
bool ZTGlyphPlacementKey::GetPositions(const ZTGlyphPlacementContext& c, std::shared_ptr<ZTGlyphPointVector>& v) {
    return Read(c, Positions, v);
}
void ZTGlyphPlacementKey::SetAdvances(ZTGlyphPlacementContext& c, const std::shared_ptr<ZTGlyphPointVector>& v) {
    c.SetValue(Advances.Get(), v);
}
bool ZTGlyphPlacementKey::GetAdvances(const ZTGlyphPlacementContext& c, std::shared_ptr<ZTGlyphPointVector>& v) {
    return Read(c, Advances, v);
}
void ZTGlyphPlacementKey::SetOffsets(ZTGlyphPlacementContext& c, const std::shared_ptr<ZTGlyphPointVector>& v) {
    c.SetValue(Offsets.Get(), v);
}
bool ZTGlyphPlacementKey::GetOffsets(const ZTGlyphPlacementContext& c, std::shared_ptr<ZTGlyphPointVector>& v) {
    return Read(c, Offsets, v);
}
void ZTGlyphPlacementKey::SetLineBreaks(ZTGlyphPlacementContext& c, const std::shared_ptr<ZTLineBreakVector>& v) {
    // Line breaks use the context's own pair of calls for integer vectors, unlike the other keys,
    // so setter and getter have to stay paired.
    c.SetHeapIntVectorValue(LineBreaks.Get(), v);
}
bool ZTGlyphPlacementKey::GetLineBreaks(const ZTGlyphPlacementContext& c, std::shared_ptr<ZTLineBreakVector>& v) {
    return c.GetHeapIntVectorValue(LineBreaks.Get(), v) != 0;
}
void ZTGlyphPlacementKey::SetDrawRect(ZTGlyphPlacementContext& c, const SRectD& v) {
    c.SetValue(DrawRect.Get(), v);
}
bool ZTGlyphPlacementKey::GetDrawRect(const ZTGlyphPlacementContext& c, SRectD& v) { return Read(c, DrawRect, v); }
void ZTGlyphPlacementKey::SetTrackingAmounts(ZTGlyphPlacementContext& c,
                                             const std::shared_ptr<std::vector<double>>& v) {
    c.SetValue(TrackingAmounts.Get(), v);
}
bool ZTGlyphPlacementKey::GetTrackingAmounts(const ZTGlyphPlacementContext& c,
                                             std::shared_ptr<std::vector<double>>& v) {
    return Read(c, TrackingAmounts, v);
}

void ZTGlyphPlacementCombinerPrivate::Place(SRange range, ZTGlyphPlacementContext& context) const {
    // Order matters: each step works on the context as the earlier ones left it. Null entries are
    // skipped.
    for (const auto& p : m_placements)
        if (p) p->Place(range, context);
}

void ZTGlyphPlacementCombinerPrivate::SetPlacements(const std::vector<std::shared_ptr<ZTGlyphPlacement>>& placements) {
    // Copies the list but shares the steps, so later changes to the caller's vector have no effect
    // here.
    m_placements = placements;
}

std::vector<std::shared_ptr<ZTGlyphPlacement>> ZTGlyphPlacementCombinerPrivate::GetPlacements() const {
    return m_placements;
}

std::shared_ptr<ZTGlyphPlacementCombiner> CreateGlyphPlacementCombiner() {
    return std::make_shared<ZTGlyphPlacementCombinerPrivate>();
}

// Stops at the first missing or null input; the fields read before it are then filled, but count
// is not set.
bool SGlyphPlacementInputs::Read(const ZTGlyphPlacementContext& context) {
    if (!ZTGlyphPlacementKey::GetAttributedGlyph(context, glyphs) || !glyphs) return false;
    if (!ZTGlyphPlacementKey::GetPositions(context, positions) || !positions) return false;
    if (!ZTGlyphPlacementKey::GetAdvances(context, advances) || !advances) return false;
    if (!ZTGlyphPlacementKey::GetOffsets(context, offsets) || !offsets) return false;
    if (!ZTGlyphPlacementKey::GetLineBreaks(context, breaks) || !breaks) return false;
    // Optional, so the result is ignored; GlyphsOfCharacters copes with a null mapping.
    ZTGlyphPlacementKey::GetRangeMapping(context, mapping);
    // Every vector holds one element per glyph; a shorter one limits the glyphs placed.
    count = std::max(glyphs->GetLength(), 0);
    for (const auto* v : {positions.get(), advances.get(), offsets.get()}) count = std::min(count, int32_t(v->size()));
    return true;
}

SRange SGlyphPlacementInputs::Clamp(SRange range) const {
    // With count = 10 the range {8, 5} becomes {8, 2}, while {12, 3} becomes {12, 0}: the start is
    // kept and loops over the range do nothing.
    if (!range.Intersect(SRange{0, count})) return SRange{range.start, 0};
    return range;
}

SAffineMatrix SGlyphPlacementInputs::EmTransform(int32_t i) const { return GetScaledTransform(*glyphs, i); }

SPointD SGlyphPlacementInputs::EmExtent(int32_t i) const { return ScaleOfAffine(EmTransform(i)); }

bool SGlyphPlacementInputs::IsInvisible(int32_t i) const {
    // Made once on the first call and shared by all inputs; the comparison goes by typeface and
    // index, so it need not be the same object. The index i is not checked and has to be below
    // count.
    static const std::shared_ptr<ZTGlyph> invisible = CreateInvisibleGlyph();
    return CompareGlyphs(glyphs->GetGlyphBuffer()[i], invisible) == 0;
}

std::vector<SRange> SGlyphPlacementInputs::Lines(SRange range) const {
    auto lines = LinesOverlapping(*breaks, count, range);
    for (SRange& line : lines) {
        // Breaks are not checked against count, so a line can reach past it: count 8 with breaks
        // {5, 12} yields {5, 7}, cut here to {5, 3}. The start is limited first because the length
        // depends on it.
        line.start = std::min(std::max(line.start, 0), count);
        line.length = std::max(std::min(line.length, count - line.start), 0);
    }
    return lines;
}

// Without a mapping, character and glyph indexes are taken as equal. The result is not limited to
// count, so clamp it before indexing.
SRange SGlyphPlacementInputs::GlyphsOfCharacters(SRange characters) const {
    // After a surrogate pair character and glyph indices part ways.
    if (mapping) return GlyphRangeOfCharacters(*mapping, characters.start, characters.length);
    return characters;
}

// Adds up advances only, without offsets; an empty line gives 0. The line has to lie within count,
// as Lines ensures, because the indexes are not checked.
double SGlyphPlacementInputs::LineLength(SRange line, bool vertical) const {
    double sum = 0;
    for (int32_t k = line.start; k < line.start + line.length; ++k)
        sum += vertical ? (*advances)[k].y : (*advances)[k].x;
    return sum;
}

void InsertLineBreak(ZTLineBreakVector& breaks, int32_t index) {
    // Keeps the list sorted, as the line functions below need, provided it was sorted before. An
    // index already present is added again, which makes an empty line between the two.
    breaks.insert(std::upper_bound(breaks.begin(), breaks.end(), index), index);
}

std::vector<SRange> LinesOverlapping(const ZTLineBreakVector& breaks, int32_t count, SRange range) {
    std::vector<SRange> lines;
    if (count <= 0) return lines;
    // Without breaks there is one line, returned whatever the range is.
    if (breaks.empty()) {
        lines.push_back(SRange{0, count});
        return lines;
    }
    const int32_t end = range.start + range.length;
    int32_t s = 0;
    for (const int32_t b : breaks) {
        // Lines are returned whole, not cut to the range: breaks {4, 7} and range {5, 1} give {4,
        // 3}. An empty range inside a line still finds that line, but one at a line's start finds
        // none.
        if (s < end && range.start < b) lines.push_back(SRange{s, b - s});
        s = b;
    }
    // The last line has no break at its end; a break equal to count leaves no empty line after it.
    if (s < count && s < end && range.start < count) lines.push_back(SRange{s, count - s});
    return lines;
}

std::vector<SRange> SplitRangeAtLineBreaks(const ZTLineBreakVector& breaks, SRange range) {
    std::vector<SRange> pieces;
    if (breaks.empty()) {
        // No glyph count is known here, so the range comes back as given unless it is empty.
        if (range.length > 0) pieces.push_back(range);
        return pieces;
    }
    int32_t s = 0;
    for (const int32_t b : breaks) {
        SRange piece{s, b - s};
        // Unlike in LinesOverlapping, a line ending at a break is cut to the range: with breaks
        // {4, 7} and range {2, 3}, {0, 4} becomes {2, 2} and {4, 3} becomes {4, 1}.
        if (piece.Intersect(range)) pieces.push_back(piece);
        s = b;
    }
    const int32_t end = range.start + range.length;
    if (s < end) pieces.push_back(SRange{s, end - s});
    return pieces;
}

// Only the diagonal and translation entries count: a = 12 and d = 14 with tx = ty = 0 give {12,
// 14}.
SPointD ScaleOfAffine(const SAffineMatrix& m) { return SPointD{m.a + m.tx, m.d + m.ty}; }

} // namespace Zantor
