/*
 * Adds underline and strikeout bars to a text layout that already places its glyphs. Both lists
 * are built on first request by one shared walk, LinesOfRuns, which goes through the layout's
 * lines, finds the runs in each and records one segment per glyph; they are kept until ResetCaches
 * drops them. GetCharacterBounds and Draw turn a segment into pixels through the same BandOf and
 * skip the same empty segments, so measured bounds and painted bars agree. The base class does its
 * part first in each override.
 */
#include "framework/document/text/ZTTextLayoutWithLine.h"

#include <algorithm>
#include <cmath>

#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTGraphicContext.h"

namespace Zantor {

namespace {

bool IsNearZero(double v) { return v >= -1e-8 && v <= 1e-8; }

// A glyph with no advance has coinciding ends and counts as lineless, whatever its thickness.
bool HasNoLine(const ZTTextLayoutWithLine::Line& l) {
    return IsNearZero(l.thickness) || (std::abs(l.x0 - l.x1) <= 1e-8 && std::abs(l.y0 - l.y1) <= 1e-8);
}

// The band the line covers: its centre line widened by half the thickness up and down.
SRect BandOf(const ZTTextLayoutWithLine::Line& l) {
    // With y0 = y1 = 20 and a thickness of 3, the edges 18.5 and 21.5 floor to 18 and 21: three
    // rows. Both ends are floored alike, so where one glyph's x1 is the next one's x0 the bands
    // meet without a gap or overlap.
    return SRect{FloorWithTolerance(l.x0), FloorWithTolerance(l.y0 - l.thickness / 2), FloorWithTolerance(l.x1),
                 FloorWithTolerance(l.y1 + l.thickness / 2)};
}

} // namespace

std::shared_ptr<ZTTextLayoutWithLine> CreateTextLayoutWithLine(const ZTEncyclopedia& parameters) {
    return std::make_shared<ZTTextLayoutWithLine>(parameters);
}

void ZTTextLayoutWithLine::ResetCaches() {
    // The lists derive from glyph positions and advances, so they must go whenever the base drops
    // its caches.
    ZTTextLayoutPrivate::ResetCaches();
    m_underlines.reset();
    m_strikeouts.reset();
}

namespace {

// One record per glyph: each line is announced, then every glyph of each run met in it gets the record made
// for it. A run goes on to the line's end only: its glyphs on later lines take their own line's values
// when that line is walked.
template <class RunOf, class LineStart, class Make>
std::shared_ptr<ZTTextLayoutWithLine::LineList> LinesOfRuns(ZTTextLayoutWithLine& layout, RunOf runOf,
                                                           LineStart lineStart, Make make) {
    const auto glyphs = layout.GetAttributedGlyph();
    const auto positions = layout.GetGlyphPositions();
    const auto advances = layout.GetGlyphAdvances();
    const auto mapping = layout.GetGlyphGenerator()->GetMapping();
    // Glyphs past the last known position are not walked; their records keep the default thickness
    // of 0.
    const int32_t count = std::min(glyphs->GetLength(), int32_t(positions->size()));
    auto lines = std::make_shared<ZTTextLayoutWithLine::LineList>(size_t(std::max(glyphs->GetLength(), 0)));
    for (const SRange& characters : layout.GetLineRanges()) {
        SRange line = GlyphRangeOfCharacters(*mapping, characters.start, characters.length);
        if (!line.Intersect(SRange{0, count})) continue;
        const int32_t end = line.start + line.length;
        lineStart(*glyphs, line);
        for (int32_t i = line.start; i < end;) {
            const SRange run = runOf(*glyphs, i);
            const int64_t runEnd = int64_t(run.start) + run.length;
            // No usable run here: step on by one glyph, or the loop would never end.
            if (run.length <= 0 || runEnd <= i) {
                ++i;
                continue;
            }
            // A run over glyphs 3 to 11, met on a line of glyphs 0 to 7, is filled from 3 to 7;
            // the next line meets it again at 8 and goes on to 11.
            const int32_t stop = int32_t(std::min<int64_t>(runEnd, end));
            for (int32_t j = i; j < stop; ++j)
                (*lines)[size_t(j)] = make(*glyphs, j, (*positions)[size_t(j)], (*advances)[size_t(j)]);
            i = stop;
        }
    }
    return lines;
}

} // namespace

std::shared_ptr<ZTTextLayoutWithLine::LineList> ZTTextLayoutWithLine::GetUnderlines() {
    if (m_underlines) return m_underlines;
    // Set anew at each line's start by the second callback and read by the third for that line's
    // glyphs.
    double lowest = 0, thickness = 1;
    m_underlines = LinesOfRuns(
        *this, [](const ZTAttributedGlyph& glyphs, int32_t i) { return glyphs.GetUnderlineRange(i); },
        [&](const ZTAttributedGlyph& glyphs, SRange line) {
            double widest = 0;
            // Every glyph of the line counts, underlined or not. For y1 values of -2 and -3 the
            // lowest is -3, so a glyph at y = 100 gets its line at 103; widths of 0.5 and 2 give a
            // thickness of 2.
            for (int32_t i = line.start; i < line.start + line.length; ++i) {
                const STypefaceLine u = TypefaceUnderlineLine(glyphs.GetTypeface(i), GetScaledTransform(glyphs, i));
                lowest = i == line.start ? u.y1 : std::min(lowest, u.y1);
                widest = i == line.start ? u.y2 : std::max(widest, u.y2);
            }
            thickness = std::max(1.0, widest);
        },
        [&](const ZTAttributedGlyph& glyphs, int32_t j, SPointD p, SPointD a) {
            const double y0 = p.y - lowest;
            return Line{p.x, y0, p.x + a.x, y0 + a.y, thickness, glyphs.GetOutlineWidth(j)};
        });
    return m_underlines;
}

std::shared_ptr<ZTTextLayoutWithLine::LineList> ZTTextLayoutWithLine::GetStrikeouts() {
    if (m_strikeouts) return m_strikeouts;
    m_strikeouts = LinesOfRuns(
        *this, [](const ZTAttributedGlyph& glyphs, int32_t i) { return glyphs.GetStrikeoutRange(i); },
        [](const ZTAttributedGlyph&, SRange) {},
        [](const ZTAttributedGlyph& glyphs, int32_t j, SPointD p, SPointD a) {
            const STypefaceLine s = TypefaceStrikeoutLine(glyphs.GetTypeface(j), GetScaledTransform(glyphs, j));
            const double y0 = p.y - s.y1;
            return Line{p.x, y0, p.x + a.x, y0 + a.y, std::max(1.0, s.y2), glyphs.GetOutlineWidth(j)};
        });
    return m_strikeouts;
}

std::vector<SRect> ZTTextLayoutWithLine::GetCharacterBounds(SRange range) {
    auto out = ZTTextLayoutPrivate::GetCharacterBounds(range);
    range = CutToText(range);
    if (range.length <= 0) return out;
    for (const auto& list : {GetUnderlines(), GetStrikeouts()}) {
        for (int32_t i = range.start; i < range.start + range.length; ++i) {
            const SRange gs = GlyphsOfUnit(i);
            for (int32_t g = gs.start; g < gs.start + gs.length; ++g) {
                if (g < 0 || size_t(g) >= list->size() || HasNoLine((*list)[size_t(g)])) continue;
                out[size_t(i - range.start)].Union(BandOf((*list)[size_t(g)]));
            }
        }
    }
    return out;
}

void ZTTextLayoutWithLine::Draw(ZTGraphicContext& context, SPoint origin, SRange range) {
    ZTTextLayoutPrivate::Draw(context, origin, range);
    range = CutToText(range);
    if (range.length <= 0) return;
    const auto glyphs = GetAttributedGlyph();
    const SRange gs = GlyphRangeOfCharacters(*GetGlyphGenerator()->GetMapping(), range.start, range.length);
    const ZTChannel opaque(uint8_t(255));
    for (const auto& list : {GetUnderlines(), GetStrikeouts()}) {
        for (int32_t g = gs.start; g < gs.start + gs.length; ++g) {
            if (g < 0 || size_t(g) >= list->size()) continue;
            const Line& l = (*list)[size_t(g)];
            if (HasNoLine(l)) continue;
            SRect band = BandOf(l);
            band.Offset(origin.x, origin.y);
            // Hollow, like the outlined glyphs; edges never reach beyond the band, which the bounds hold.
            const int32_t b = std::min(RoundToNearest(l.outlineWidth), band.bottom - band.top);
            const ZTRGBColor color = glyphs->GetColor(g);
            // A width that rounds to 0 gives a solid bar. In a band 5 high, a width of 1 fills the
            // first and last rows, while a width of 3 makes both fills overlap and cover the band.
            // The ends stay open, so hollow lines of adjoining glyphs run together.
            if (b == 0) {
                context.FillRect(band.left, band.top, band.right, band.bottom, color, opaque);
            } else {
                context.FillRect(band.left, band.top, band.right, band.top + b, color, opaque);
                context.FillRect(band.left, band.bottom - b, band.right, band.bottom, color, opaque);
            }
        }
    }
}

} // namespace Zantor
