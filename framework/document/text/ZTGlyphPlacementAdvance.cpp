// Glyph advances from the font metrics, and the stacking of lines (baselines) and columns (centre lines).
#include <algorithm>

#include "framework/document/text/ZTGlyphPlacement.h"

namespace Zantor {

namespace {

// The line offset after a line of the extent, by the spacing of its first glyph. A negative gap never
// moves the next line above the current one.
double NextLineOffset(double s, double extent, const SAttributedLineSpacing& spacing) {
    switch (spacing.kind) {
    case 0:
    case 2: {
        const double t = s + extent + spacing.value;
        return t >= s ? t : s;
    }
    case 1:
        return s + extent * spacing.value / 100;
    default:
        return s + extent;
    }
}

SAttributedLineSpacing SpacingOfLine(const SGlyphPlacementInputs& in, SRange line) {
    return line.start < in.count ? in.glyphs->GetLineSpacing(line.start) : SAttributedLineSpacing{};
}

// Baselines (horizontal) or column centre lines (vertical) stacked by each line's largest em.
void StackLines(const SGlyphPlacementInputs& in, bool vertical) {
    double s = 0;
    for (const SRange& line : in.AllLines()) {
        double extent = 0;
        for (int32_t k = line.start; k < line.start + line.length; ++k) {
            const SPointD e = in.EmExtent(k);
            const double v = vertical ? e.x : e.y;
            if (v >= extent) extent = v;
        }
        for (int32_t k = line.start; k < line.start + line.length; ++k) {
            if (vertical) (*in.positions)[k].x -= s + extent * 0.5;
            else (*in.positions)[k].y += s + extent;
        }
        s = NextLineOffset(s, extent, SpacingOfLine(in, line));
    }
}

// Room for the rubies of fixed-gap lines: each such line moves by the ruby heights (widths across a
// column) of itself and of every fixed-gap line before it.
void MakeRubyRoom(const SGlyphPlacementInputs& in, bool vertical) {
    double total = 0;
    for (const SRange& line : in.AllLines()) {
        if (SpacingOfLine(in, line).kind != 2) continue;
        double extent = 0;
        const int32_t end = line.start + line.length;
        for (int32_t f = line.start; f < end;) {
            const SAttributedRuby ruby = in.glyphs->GetRuby(f);
            const int32_t n = in.GlyphsOfCharacters(ruby.range).length;
            if (n <= 0) {
                ++f;
                continue;
            }
            // A ruby's characters share their attributes; an empty ruby measures nothing.
            const int32_t rubyLength = ruby.ruby ? ruby.ruby->GetLength() : 0;
            for (int32_t j = 0; j < rubyLength; ++j) {
                const SPointD e = ScaleOfAffine(GetScaledTransform(*ruby.ruby, j));
                const double v = vertical ? e.x : e.y;
                if (v >= extent) extent = v;
            }
            f += n;
        }
        total += extent;
        for (int32_t k = line.start; k < end; ++k) {
            if (vertical) (*in.positions)[k].x -= total;
            else (*in.positions)[k].y += total;
        }
    }
}

} // namespace

void ZTGlyphPlacementAdvanceHorizontal::Place(SRange range, ZTGlyphPlacementContext& context) const {
    SGlyphPlacementInputs in;
    if (!in.Read(context)) return;
    range = in.Clamp(range);
    const auto* glyphs = in.glyphs->GetGlyphBuffer();
    for (int32_t i = range.start; i < range.start + range.length; ++i)
        (*in.advances)[i].x += glyphs[i]->GetAdvance(in.EmTransform(i)).x;
}

void ZTGlyphPlacementAdvanceVertical::Place(SRange range, ZTGlyphPlacementContext& context) const {
    SGlyphPlacementInputs in;
    if (!in.Read(context)) return;
    range = in.Clamp(range);
    const auto* glyphs = in.glyphs->GetGlyphBuffer();
    const int32_t end = range.start + range.length;
    for (int32_t i = range.start; i < end;) {
        const SRange run = in.glyphs->GetTateChuYokoRange(i);
        if (!RangeContains(i, &run)) {
            const SAffineMatrix m = in.EmTransform(i);
            const SRange sideways = in.glyphs->GetSidewaysRange(i);
            (*in.advances)[i].y += RangeContains(i, &sideways) ? glyphs[i]->GetAdvance(m).x
                                                                : glyphs[i]->GetVerticalAdvance(m).y;
            ++i;
            continue;
        }
        // The run takes one em of its tallest glyph, carried by its last glyph.
        const int32_t runEnd = std::min(run.start + run.length, in.count);
        double tallest = 0;
        for (int32_t k = i; k < runEnd; ++k) tallest = std::max(tallest, in.EmExtent(k).y);
        (*in.advances)[runEnd - 1].y += tallest;
        i = runEnd;
    }
}

void ZTGlyphPlacementLineAdvanceHorizontal::Place(SRange, ZTGlyphPlacementContext& context) const {
    SGlyphPlacementInputs in;
    if (in.Read(context)) StackLines(in, false);
}

void ZTGlyphPlacementLineAdvanceVertical::Place(SRange, ZTGlyphPlacementContext& context) const {
    SGlyphPlacementInputs in;
    if (in.Read(context)) StackLines(in, true);
}

void ZTGlyphPlacementLineAdvanceRubyHorizontal::Place(SRange, ZTGlyphPlacementContext& context) const {
    SGlyphPlacementInputs in;
    if (in.Read(context)) MakeRubyRoom(in, false);
}

void ZTGlyphPlacementLineAdvanceRubyVertical::Place(SRange, ZTGlyphPlacementContext& context) const {
    SGlyphPlacementInputs in;
    if (in.Read(context)) MakeRubyRoom(in, true);
}

std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAdvanceHorizontal() {
    return std::make_shared<ZTGlyphPlacementAdvanceHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAdvanceVertical() {
    return std::make_shared<ZTGlyphPlacementAdvanceVertical>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementLineAdvanceHorizontal() {
    return std::make_shared<ZTGlyphPlacementLineAdvanceHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementLineAdvanceVertical() {
    return std::make_shared<ZTGlyphPlacementLineAdvanceVertical>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementLineAdvanceRubyHorizontal() {
    return std::make_shared<ZTGlyphPlacementLineAdvanceRubyHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementLineAdvanceRubyVertical() {
    return std::make_shared<ZTGlyphPlacementLineAdvanceRubyVertical>();
}

} // namespace Zantor
