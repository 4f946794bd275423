// Line alignment (against the draw rectangle or the longest line) and the spreading of ruby text over
// its base.
#include <algorithm>

#include "framework/document/text/ZTGlyphPlacement.h"

namespace Zantor {

namespace {

// The smallest positive normal double: in-draw-rect alignment measures against at least this.
constexpr double kSmallestLength = 2.2250738585072014e-308;

double AvailableExtent(const ZTGlyphPlacementContext& context, bool vertical) {
    // The getter leaves r alone when the context holds no draw rect. The extent is then 0 and a
    // line's free space is minus its length, so a centred line of length 40 moves by -20.
    SRectD r{0, 0, 0, 0};
    ZTGlyphPlacementKey::GetDrawRect(context, r);
    return vertical ? r.bottom - r.top : r.right - r.left;
}

// The line's pen start moves; the spacing of its glyphs does not.
void ShiftLine(const SGlyphPlacementInputs& in, SRange line, double free, bool vertical) {
    // The first glyph decides for the whole line. An empty line after the last glyph starts at
    // count, where there is no glyph to ask, so it takes 0 and stays put.
    const int32_t alignment = line.start < in.count ? in.glyphs->GetAlignment(line.start) : 0;
    if (alignment != 1 && alignment != 2) return;
    // With 30 free, alignment 1 moves the line by 15 and 2 by 30. A line longer than the extent
    // has negative free space and moves backwards.
    const double shift = alignment == 1 ? free * 0.5 : free;
    for (int32_t k = line.start; k < line.start + line.length; ++k) {
        if (vertical) (*in.positions)[k].y += shift;
        else (*in.positions)[k].x += shift;
    }
}

// Line lengths are sums of advances, so passes that change advances or breaks have to run before
// this one. The shift is added to the positions, so a second run would move the lines again.
void AlignInExtent(SRange range, ZTGlyphPlacementContext& context, bool vertical) {
    SGlyphPlacementInputs in;
    if (!in.Read(context)) return;
    const double extent = AvailableExtent(context, vertical);
    for (const SRange& line : in.Lines(range)) ShiftLine(in, line, extent - in.LineLength(line, vertical), vertical);
}

void AlignInLongestLine(SRange range, ZTGlyphPlacementContext& context, bool vertical) {
    SGlyphPlacementInputs in;
    if (!in.Read(context)) return;
    const auto lines = in.Lines(range);
    // The longest line must be known before any line moves, hence two loops. With centred lines of
    // 80 and 50, the first stays and the second moves by 15.
    double longest = kSmallestLength;
    for (const SRange& line : lines) {
        const double l = in.LineLength(line, vertical);
        if (l >= longest) longest = l;
    }
    for (const SRange& line : lines) ShiftLine(in, line, longest - in.LineLength(line, vertical), vertical);
}

// No sign test: a ruby longer than its base gets negative gaps.
void SpreadRuby(SRange range, ZTGlyphPlacementContext& context, bool vertical) {
    SGlyphPlacementInputs in;
    if (!in.Read(context)) return;
    const double extent = AvailableExtent(context, vertical);
    for (const SRange& line : in.Lines(range)) {
        const int32_t n = line.length;
        // A single glyph has no inner gap, and mode 100 would divide by zero.
        if (n < 2) continue;
        const int32_t mode = in.glyphs->GetRubyJustification(line.start);
        if (mode == 0) continue;
        const double free = extent - in.LineLength(line, vertical);
        // Four glyphs of 10 in an extent of 100 leave 60 free. Mode 100 gives gaps of 20 and fills
        // the extent; 101 gives 12 and leaves 24; 102 gives 15 and leaves 15. A centring pass run
        // afterwards puts half the remainder on either side.
        const double gap = mode == 100 ? free / (n - 1) : mode == 101 ? free / (n + 1) : mode == 102 ? free / n : 0.0;
        // The last glyph gets no gap, since space after it would count as line length when the
        // line is aligned.
        for (int32_t k = line.start; k < line.start + n - 1; ++k) {
            if (vertical) (*in.advances)[k].y += gap;
            else (*in.advances)[k].x += gap;
        }
    }
}

} // namespace

void ZTGlyphPlacementAlignmentHorizontal::Place(SRange range, ZTGlyphPlacementContext& context) const {
    AlignInExtent(range, context, false);
}

void ZTGlyphPlacementAlignmentVertical::Place(SRange range, ZTGlyphPlacementContext& context) const {
    AlignInExtent(range, context, true);
}

void ZTGlyphPlacementAlignmentInDrawRectHorizontal::Place(SRange range, ZTGlyphPlacementContext& context) const {
    AlignInLongestLine(range, context, false);
}

void ZTGlyphPlacementAlignmentInDrawRectVertical::Place(SRange range, ZTGlyphPlacementContext& context) const {
    AlignInLongestLine(range, context, true);
}

void ZTGlyphPlacementRubyJustificationHorizontal::Place(SRange range, ZTGlyphPlacementContext& context) const {
    SpreadRuby(range, context, false);
}

void ZTGlyphPlacementRubyJustificationVertical::Place(SRange range, ZTGlyphPlacementContext& context) const {
    SpreadRuby(range, context, true);
}

std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlignmentHorizontal() {
    return std::make_shared<ZTGlyphPlacementAlignmentHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlignmentVertical() {
    return std::make_shared<ZTGlyphPlacementAlignmentVertical>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlignmentInDrawRectHorizontal() {
    return std::make_shared<ZTGlyphPlacementAlignmentInDrawRectHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlignmentInDrawRectVertical() {
    return std::make_shared<ZTGlyphPlacementAlignmentInDrawRectVertical>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementRubyJustificationHorizontal() {
    return std::make_shared<ZTGlyphPlacementRubyJustificationHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementRubyJustificationVertical() {
    return std::make_shared<ZTGlyphPlacementRubyJustificationVertical>();
}

} // namespace Zantor
