// Letter spacing, line wrapping at the draw rectangle's edge (never inside a ruby's base), and removal of
// the spacing after each line's final visible glyph.
#include <algorithm>

#include "framework/document/text/ZTGlyphPlacement.h"

namespace Zantor {

namespace {

// Returns a reference into the point, so callers change the stored advance itself.
double& Along(SPointD& p, bool vertical) { return vertical ? p.y : p.x; }

// Adds glyph i's tracking to the advance of glyph at, never below 0, and records the step taken.
void Track(const SGlyphPlacementInputs& in, std::vector<double>& amounts, int32_t at, bool vertical) {
    double& advance = Along((*in.advances)[at], vertical);
    // The tracking is read from glyph at itself. With an advance of 10 and tracking of -15 the
    // result is 0 and the recorded amount -10, not -15, so subtracting the amount later gives back
    // exactly 10.
    const double tracked = std::max(advance + in.glyphs->GetTracking(at), 0.0);
    amounts[at] = tracked - advance;
    advance = tracked;
}

void AddTracking(SRange range, ZTGlyphPlacementContext& context, bool vertical) {
    SGlyphPlacementInputs in;
    if (!in.Read(context)) return;
    range = in.Clamp(range);
    // One entry for each glyph of the text, not just of the range; glyphs that are skipped or out
    // of range keep 0. The vector replaces the one in the context, so amounts from an earlier run
    // are lost.
    auto amounts = std::make_shared<std::vector<double>>(size_t(in.count), 0.0);
    const int32_t end = range.start + range.length;
    for (int32_t i = range.start; i < end;) {
        if (in.IsInvisible(i)) {
            ++i;
            continue;
        }
        // Horizontal text has no such runs; the empty range sends each glyph down the single-glyph
        // path.
        const SRange run = vertical ? in.glyphs->GetTateChuYokoRange(i) : SRange{0, 0};
        if (!RangeContains(i, &run)) {
            Track(in, *amounts, i, vertical);
            ++i;
            continue;
        }
        // A horizontal-in-vertical run is tracked once, at its last glyph, which carries its advance.
        const int32_t runEnd = std::min(run.start + run.length, in.count);
        Track(in, *amounts, runEnd - 1, vertical);
        // Jumping past the run keeps its other glyphs from being tracked too.
        i = runEnd;
    }
    ZTGlyphPlacementKey::SetTrackingAmounts(context, amounts);
}

// Needs the amounts recorded by AddTracking and does nothing without them. It has to run after
// wrapping, because the breaks decide which glyphs are tails. The amounts are not cleared, so a
// second run would subtract them again.
void RemoveTailTracking(SRange range, ZTGlyphPlacementContext& context, bool vertical) {
    SGlyphPlacementInputs in;
    std::shared_ptr<std::vector<double>> amounts;
    if (!in.Read(context) || !ZTGlyphPlacementKey::GetTrackingAmounts(context, amounts) || !amounts) return;
    const int32_t limit = std::min(in.count, int32_t(amounts->size()));
    for (const SRange& piece : SplitRangeAtLineBreaks(*in.breaks, range)) {
        // Walks back from the end of the piece over invisible glyphs, which were not tracked
        // themselves, to the last visible one. The range is not clamped beforehand, so the bounds
        // here keep k inside both vectors.
        for (int32_t k = std::min(piece.start + piece.length, limit) - 1; k >= std::max(piece.start, 0); --k) {
            if (in.IsInvisible(k)) continue;
            int32_t at = k;
            if (vertical) {
                const SRange run = in.glyphs->GetTateChuYokoRange(k);
                // The run's tracking sits on its last glyph, whichever of its glyphs was found
                // first.
                if (RangeContains(k, &run)) at = std::min(run.start + run.length, limit) - 1;
            }
            Along((*in.advances)[at], vertical) -= (*amounts)[at];
            break;
        }
    }
}

// A unit is one glyph or a ruby's base glyphs within the line; a unit that does not fit what is left of
// the line starts a new one.
void Wrap(SRange range, ZTGlyphPlacementContext& context, bool vertical) {
    SGlyphPlacementInputs in;
    if (!in.Read(context)) return;
    SRectD r{0, 0, 0, 0};
    ZTGlyphPlacementKey::GetDrawRect(context, r);
    // Without a draw rect this is 0, and each unit with a positive extent starts a new line.
    const double available = vertical ? r.bottom - r.top : r.right - r.left;
    // The lines as they were before this pass; the breaks added below do not change them.
    const auto lines = in.Lines(range);
    for (const SRange& line : lines) {
        double used = 0;
        const int32_t end = line.start + line.length;
        for (int32_t i = line.start; i < end; ++i) {
            SRange base = in.GlyphsOfCharacters(in.glyphs->GetRuby(i).range);
            double extent = 0;
            int32_t breakAt = i;
            // Intersect also cuts base to this line, so a base already split by an earlier break
            // is measured only by its part here. A glyph without a base in the line is a unit by
            // itself.
            if (!base.Intersect(line)) {
                extent = Along((*in.advances)[i], vertical);
            } else {
                const int32_t unitEnd = base.start + base.length;
                for (int32_t k = i; k < unitEnd; ++k) extent += Along((*in.advances)[k], vertical);
                breakAt = base.start;
                // Leaves i on the unit's last glyph for the loop to step past; max keeps i from
                // moving backwards.
                i = std::max(i, unitEnd - 1);
            }
            // An exact fit stays on the line. With 100 available, units of 40, 40 and 30 reach 80,
            // then 110, so the break goes before the third and the new line starts with 30 used.
            // Advances include tracking here, even for a glyph that ends up as the tail.
            if (used + extent <= available) {
                used += extent;
            } else {
                used = extent;
                // Breaking at the start of the base, not at a glyph within it, keeps the base in
                // one piece under its ruby.
                InsertLineBreak(*in.breaks, breakAt);
            }
        }
    }
}

} // namespace

void ZTGlyphPlacementTrackingHorizontal::Place(SRange range, ZTGlyphPlacementContext& context) const {
    AddTracking(range, context, false);
}

void ZTGlyphPlacementTrackingVertical::Place(SRange range, ZTGlyphPlacementContext& context) const {
    AddTracking(range, context, true);
}

void ZTGlyphPlacementRemoveTailTrackingHorizontal::Place(SRange range, ZTGlyphPlacementContext& context) const {
    RemoveTailTracking(range, context, false);
}

void ZTGlyphPlacementRemoveTailTrackingVertical::Place(SRange range, ZTGlyphPlacementContext& context) const {
    RemoveTailTracking(range, context, true);
}

void ZTGlyphPlacementWrappingHorizontal::Place(SRange range, ZTGlyphPlacementContext& context) const {
    Wrap(range, context, false);
}

void ZTGlyphPlacementWrappingVertical::Place(SRange range, ZTGlyphPlacementContext& context) const {
    Wrap(range, context, true);
}

std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementTrackingHorizontal() {
    return std::make_shared<ZTGlyphPlacementTrackingHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementTrackingVertical() {
    return std::make_shared<ZTGlyphPlacementTrackingVertical>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementRemoveTailTrackingHorizontal() {
    return std::make_shared<ZTGlyphPlacementRemoveTailTrackingHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementRemoveTailTrackingVertical() {
    return std::make_shared<ZTGlyphPlacementRemoveTailTrackingVertical>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementWrappingHorizontal() {
    return std::make_shared<ZTGlyphPlacementWrappingHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementWrappingVertical() {
    return std::make_shared<ZTGlyphPlacementWrappingVertical>();
}

} // namespace Zantor
