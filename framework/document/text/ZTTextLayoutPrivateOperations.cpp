// Queries on a completed layout: bounds and cells of characters, rectangles of ranges, the caret, and drawing.
#include <algorithm>
#include <utility>

#include "framework/document/text/ZTTextLayoutParameter.h"
#include "framework/document/text/ZTTextLayoutPrivate.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTGraphicContext.h"

namespace Zantor {

namespace {

// Each edge is rounded by itself rather than as a position plus a size, so two cells that share an
// edge at 10.4 both get 10 and meet without a gap or overlap.
SRect Rounded(double left, double top, double right, double bottom) {
    return SRect{RoundToNearest(left), RoundToNearest(top), RoundToNearest(right), RoundToNearest(bottom)};
}

// Brings a sub-layout's origin to whole pixels. Measuring and drawing both get their shifts
// through this, so a ruby or run is drawn where its rectangles say it is.
SPoint Floored(const SPointD& p) { return SPoint{FloorWithTolerance(p.x), FloorWithTolerance(p.y)}; }

SRect Moved(SRect r, SPoint by) {
    r.Offset(by.x, by.y);
    return r;
}

// Moves a context's origin (and with it the clip, which stays put on the surface) for its lifetime.
class SOriginShift {
public:
    // The saved origin is put back by the destructor, so leaving the scope early restores it too.
    // The context is held by reference and has to outlive this object.
    SOriginShift(ZTGraphicContext& context, SPoint by) : m_context(context), m_saved(context.GetOrigin()) {
        m_context.SetOrigin(SPoint{m_saved.x + by.x, m_saved.y + by.y});
    }
    ~SOriginShift() { m_context.SetOrigin(m_saved); }
    // A copy would restore the origin a second time, possibly after someone else had changed it.
    SOriginShift(const SOriginShift&) = delete;
    SOriginShift& operator=(const SOriginShift&) = delete;

private:
    ZTGraphicContext& m_context;
    SPoint m_saved;
};

// The items whose ranges hold a unit at or after the start, in text order (the lists are sorted and
// their ranges do not overlap).
ZTTextSubLayoutList::const_iterator FirstEndingAfter(const ZTTextSubLayoutList& items, int32_t start) {
    // A binary search on the range ends. With ranges {2, 3} and {8, 2}, a start of 4 finds the
    // first, since it ends at 5, and a start of 5 finds the second. The sum is made in 64 bits so
    // that it cannot overflow.
    return std::partition_point(items.begin(), items.end(), [&](const ZTTextSubLayout& item) {
        return int64_t(item.first.start) + item.first.length <= start;
    });
}

} // namespace

// What the operations read per glyph, taken from the layout once per call.
class ZTTextLayoutPrivate::SGlyphWalk {
public:
    // Asking for the positions runs the layout pass if it has not run yet. The walk holds its own
    // references, so its vectors stay alive even if the layout resets its caches meanwhile.
    explicit SGlyphWalk(ZTTextLayoutPrivate& layout)
        : string(layout.GetAttributedString()),
          glyphs(layout.GetAttributedGlyph()),
          positions(layout.GetGlyphPositions()),
          offsets(layout.GetGlyphOffsets()),
          advances(layout.GetGlyphAdvances()),
          vertical(layout.IsVertical()),
          m_storage(layout.GetGlyphImageStorage()) {
        auto generator = layout.GetGlyphGenerator();
        mapping = generator ? generator->GetMapping() : nullptr;
        // Stays in force when the parameters hold no draw quality, because the getter then leaves
        // it unchanged.
        ZTGlyphImageDrawQuality q = kGlyphImageDrawQualityMono;
        ZTTextLayoutParameter::GetDrawQuality(layout.m_parameters, q);
        m_quality = q;
    }

    // To be asked before Pen, Mode or Image, which index the buffers without checking.
    bool Has(int32_t g) const { return g >= 0 && g < glyphs->GetLength() && size_t(g) < positions->size(); }
    // The offset moves the drawn image only. Cells and carets are worked out from the position
    // alone.
    SPointD Pen(int32_t g) const {
        const SPointD p = (*positions)[size_t(g)], o = (*offsets)[size_t(g)];
        return SPointD{p.x + o.x, p.y + o.y};
    }

    // Horizontal writing gives 0; vertical writing gives 2 for a glyph in a sideways run and 1 otherwise.
    int32_t Mode(int32_t g) {
        // Returns before the mapping or string is needed. The method is not const because it
        // remembers the last sideways run; a glyph outside that run causes a new query.
        if (!vertical) return 0;
        const int32_t unit = mapping->CharacterRangeOfGlyph(g).start;
        // A run holds many glyphs: it is asked for once.
        if (!RangeContains(unit, &m_sideways)) m_sideways = string->GetSidewaysRange(unit);
        return RangeContains(unit, &m_sideways) ? 2 : 1;
    }

    // Without a storage the image is made for this use only.
    std::shared_ptr<ZTGlyphImage> Image(int32_t g) const {
        const auto& glyph = glyphs->GetGlyphBuffer()[g];
        const SAffineMatrix m = GetScaledTransform(*glyphs, g);
        double width = glyphs->GetOutlineWidth(g);
        // Widths within 1e-8 of 0 count as no outline, so a computed width that just misses 0
        // still gives a filled glyph. Any other width, negative ones included, takes the outline
        // path.
        const bool plain = width >= -1e-8 && width <= 1e-8;
        if (m_storage)
            return plain ? m_storage->GetGlyphImage(glyph, m, m_quality)
                         : m_storage->GetOutlineGlyphImage(glyph, m, width, m_quality);
        if (plain) return CreateGlyphImage(glyph, m, m_quality);
        RoundToEightDecimals(width);
        return CreateOutlineGlyphImage(glyph, m, width, m_quality);
    }

    // The run to skip at the unit, since its sub-layout measures and draws each horizontal-in-vertical run.
    int32_t SkipRun(int32_t unit) const {
        // Returns the unit to go on from, or -1 when the unit is in no run. For a run {4, 2}, unit
        // 4 gives 6. The result is at least one past the unit, so the caller's loop ends.
        const SRange run = string->GetTateChuYokoRange(unit);
        return run.length >= 1 ? std::max(unit + 1, run.start + run.length) : -1;
    }

    std::shared_ptr<ZTAttributedString> string;
    std::shared_ptr<ZTAttributedGlyph> glyphs;
    std::shared_ptr<ZTAttributedRangeMapping> mapping;
    std::shared_ptr<ZTGlyphPointVector> positions, offsets, advances;
    bool vertical;

private:
    std::shared_ptr<ZTGlyphImageStorage> m_storage;
    int32_t m_quality = 0;
    SRange m_sideways{0, 0};
};

// Calls back with the part of a run that lies in the range, the start of the whole run, its
// sub-layout and its shift. For a run {4, 3} and a range {5, 10} the part is {5, 2} and the start
// 4, so the callback asks the sub-layout for its units 1 and 2.
template <class Each>
void ZTTextLayoutPrivate::ForEachTateChuYokoUnit(SRange range, Each each) {
    const auto items = GetTateChuYokoLayouts();
    if (items->empty() || range.length <= 0) return;
    const auto origins = GetTateChuYokoOrigins();
    for (auto at = FirstEndingAfter(*items, range.start); at != items->end(); ++at) {
        SRange part = at->first;
        // The list is in text order, so no later run can reach back into the range.
        if (part.start >= range.start + range.length) break;
        if (!part.Intersect(range)) continue;
        const SPoint shift = Floored((*origins)[size_t(at - items->begin())]);
        each(part, at->first.start, *at->second, shift);
    }
}

// A unit without glyphs causes no call, and a glyph shared by two units is reported for both.
// Measuring needs that, as both units get a rectangle; drawing has to filter out the repeat.
template <class Each>
void ZTTextLayoutPrivate::ForEachGlyph(SGlyphWalk& walk, SRange range, Each each) {
    for (int32_t i = range.start; i < range.start + range.length;) {
        if (const int32_t next = walk.SkipRun(i); next >= 0) {
            i = next;
            continue;
        }
        const SRange gs = GlyphsOfUnit(i);
        for (int32_t g = gs.start; g < gs.start + gs.length; ++g)
            if (walk.Has(g)) each(i, g);
        ++i;
    }
}

template <class Each>
void ZTTextLayoutPrivate::ForEachRubyStartingIn(SRange range, Each each) {
    const auto rubies = GetRubyLayouts();
    if (rubies->empty()) return;
    const auto origins = GetRubyOrigins();
    const int64_t end = int64_t(range.start) + range.length;
    // Searches by start, not by end: for a base {2, 4} and a range {3, 5} the ruby is left out.
    // Text handled in adjoining pieces therefore gets each ruby once, with the piece that holds
    // the start of its base.
    const auto first = std::partition_point(rubies->begin(), rubies->end(),
                                            [&](const ZTTextSubLayout& item) { return item.first.start < range.start; });
    for (auto at = first; at != rubies->end() && at->first.start < end; ++at)
        each(at->first.start, at->second, Floored((*origins)[size_t(at - rubies->begin())]));
}

// Measures the glyph images, so the result follows the ink and the offsets, whereas
// GetCharacterCells follows the advances. The list is as long as the cut range, which may be
// shorter than the one asked for, and a character without an image keeps an empty rectangle.
std::vector<SRect> ZTTextLayoutPrivate::GetCharacterBounds(SRange range) {
    range = CutToText(range);
    std::vector<SRect> out(size_t(range.length), SRect{0, 0, 0, 0});
    // Also returns before the walk is built when there is no string, in which case there may be no
    // glyph list to walk.
    if (range.length <= 0) return out;
    SGlyphWalk walk(*this);
    ForEachGlyph(walk, range, [&](int32_t i, int32_t g) {
        if (auto image = walk.Image(g)) out[size_t(i - range.start)].Union(image->GetImageRect(walk.Mode(g), walk.Pen(g)));
    });
    // A ruby counts with the first character of its base when that lies in the range.
    ForEachRubyStartingIn(range, [&](int32_t baseStart, const std::shared_ptr<ZTTextLayout>& ruby, SPoint shift) {
        // The index is within the list because only rubies whose base starts inside the range are
        // reported.
        out[size_t(baseStart - range.start)].Union(Moved(GetTextLayoutBounds(ruby), shift));
    });
    ForEachTateChuYokoUnit(range, [&](SRange part, int32_t itemStart, ZTTextLayout& sub, SPoint shift) {
        // The sub-layout is asked for one character at a time so that each answer goes to that
        // character's own entry.
        for (int32_t i = part.start; i < part.start + part.length; ++i)
            for (const SRect& r : sub.GetCharacterBounds(SRange{i - itemStart, 1}))
                out[size_t(i - range.start)].Union(Moved(r, shift));
    });
    return out;
}

// A cell spans the advance along the line and the font's extent across it, whatever the ink looks
// like. Rubies are not counted: their own layouts are sized from these cells.
std::vector<SRect> ZTTextLayoutPrivate::GetCharacterCells(SRange range) {
    range = CutToText(range);
    std::vector<SRect> out(size_t(range.length), SRect{0, 0, 0, 0});
    if (range.length <= 0) return out;
    SGlyphWalk walk(*this);
    ForEachGlyph(walk, range, [&](int32_t i, int32_t g) {
        SRect& entry = out[size_t(i - range.start)];
        const SPointD p = (*walk.positions)[size_t(g)], a = (*walk.advances)[size_t(g)];
        const SAffineMatrix m = GetScaledTransform(*walk.glyphs, g);
        SRect cell;
        if (!walk.vertical) {
            const auto typeface = walk.glyphs->GetTypeface(g);
            // Y grows downward while ascent and descent are measured upward, hence the
            // subtraction. At y 100, an ascent of 12 and a descent of -3 give a cell from 88 to
            // 103.
            const double ascent = TypefaceAscentPoint(typeface, m).y, descent = TypefaceDescentPoint(typeface, m).y;
            cell = Rounded(p.x, p.y - ascent, p.x + a.x, p.y - descent);
            // A negative advance puts the right edge before the left, and the swap makes it a
            // proper rectangle again.
            if (cell.right < cell.left) std::swap(cell.left, cell.right);
        } else {
            const SPointD em = ScaleOfAffine(m);
            // A glyph in a sideways run is turned, so its em height lies across the column. The
            // cell is centred on the position: a width of 20 at x 100 covers 90 to 110.
            const double w = walk.Mode(g) == 2 ? em.y : em.x;
            cell = Rounded(p.x - w / 2, p.y, p.x + w / 2, p.y + a.y);
            if (cell.bottom < cell.top) std::swap(cell.top, cell.bottom);
        }
        if (cell.IsNotEmpty()) {
            entry.Union(cell);
        } else {
            // Even with no advance the position is recorded.
            entry.AddPoint(SPoint{cell.left, cell.top});
            // The second point keeps the extent across the line: the top edge in vertical writing,
            // the left edge in horizontal writing.
            entry.AddPoint(walk.vertical ? SPoint{cell.right, cell.top} : SPoint{cell.left, cell.bottom});
        }
    });
    ForEachTateChuYokoUnit(range, [&](SRange part, int32_t itemStart, ZTTextLayout& sub, SPoint shift) {
        for (int32_t i = part.start; i < part.start + part.length; ++i)
            for (const SRect& r : sub.GetCharacterCells(SRange{i - itemStart, 1})) {
                const SRect moved = Moved(r, shift);
                SRect& entry = out[size_t(i - range.start)];
                // The sub-layout is horizontal, so a cell with no width is recorded by its left
                // edge, top to bottom.
                if (moved.IsNotEmpty()) {
                    entry.Union(moved);
                } else {
                    entry.AddPoint(SPoint{moved.left, moved.top});
                    entry.AddPoint(SPoint{moved.left, moved.bottom});
                }
            }
    });
    return out;
}

// Gives rectangles line by line, then those of the rubies. For a line of units 0 to 5 with a run
// {2, 2} it gives one for units 0 and 1, one for the run and one for units 4 and 5.
std::vector<SRect> ZTTextLayoutPrivate::GetRangeRects(SRange range) {
    std::vector<SRect> out;
    if (range.length <= 0) return out;
    const auto string = GetAttributedString();
    for (const SRange& line : GetLineRanges()) {
        SRange part = line;
        if (!part.Intersect(range)) continue;
        const auto cells = GetCharacterCells(part);
        const auto cell = [&](int32_t i) {
            const size_t k = size_t(i - part.start);
            return k < cells.size() ? cells[k] : SRect{0, 0, 0, 0};
        };
        SRect r{0, 0, 0, 0};
        const int32_t end = part.start + part.length;
        for (int32_t i = part.start; i < end;) {
            SRange run = string->GetTateChuYokoRange(i);
            // A run of a single character takes up one ordinary place in the column, so it is
            // merged with its neighbours.
            if (run.length < 2 || !RangeContains(i, &run)) {
                r.Union(cell(i));
                ++i;
                continue;
            }
            // Horizontal runs longer than one character get their own rectangle.
            if (r.IsNotEmpty()) {
                out.push_back(r);
                r = SRect{0, 0, 0, 0};
            }
            // The range may begin or end inside the run, and cells were fetched for this part
            // only.
            run.Intersect(part);
            SRect own{0, 0, 0, 0};
            for (int32_t k = run.start; k < run.start + run.length; ++k) own.Union(cell(k));
            out.push_back(own);
            i = std::max(i + 1, run.start + run.length);
        }
        // Added without a test, so a line that ends in a run of its own also contributes an empty
        // rectangle.
        out.push_back(r);
    }
    const auto rubies = GetRubyLayouts();
    if (!rubies->empty()) {
        const auto origins = GetRubyOrigins();
        const int64_t end = int64_t(range.start) + range.length;
        // A ruby counts here as soon as the range touches its base, even past the base's start,
        // and its whole rectangle is added. This is wider than the rule used for bounds and
        // drawing.
        for (auto at = FirstEndingAfter(*rubies, range.start); at != rubies->end() && at->first.start < end; ++at)
            out.push_back(Moved(GetTextLayoutCellBounds(at->second), Floored((*origins)[size_t(at - rubies->begin())])));
    }
    return out;
}

SRect ZTTextLayoutPrivate::CaretAfterLastGlyph() {
    SGlyphWalk walk(*this);
    const int32_t g = walk.glyphs->GetLength() - 1;
    if (!walk.Has(g)) return SRect{0, 0, 0, 0};
    const SPointD p = (*walk.positions)[size_t(g)], a = (*walk.advances)[size_t(g)];
    // The last glyph's position plus its advance is where the next pen would stand: x 40 with an
    // advance of 10 gives 50.
    const double x = p.x + a.x, y = p.y + a.y;
    const SAffineMatrix m = GetScaledTransform(*walk.glyphs, g);
    if (walk.vertical) {
        const double w = ScaleOfAffine(m).x;
        return Rounded(x - w / 2, y, x + w / 2, y + 2);
    }
    const auto typeface = walk.glyphs->GetTypeface(g);
    return Rounded(x, y - TypefaceAscentPoint(typeface, m).y, x + 2, y - TypefaceDescentPoint(typeface, m).y);
}

// Valid indexes run from 0 to the text length inclusive, the last meaning after the text; others
// give an empty rectangle. The caret string lends its font to size the caret, which is 2 units
// thick.
SRect ZTTextLayoutPrivate::GetCaretRect(int32_t index, std::shared_ptr<ZTAttributedString> caret) {
    const auto string = GetAttributedString();
    const int32_t length = string ? string->GetLength() : 0;
    if (index < 0 || index > length) return SRect{0, 0, 0, 0};
    const bool hasCaret = caret && caret->GetLength() > 0;
    if (index == length) {
        // Without a caret character the temporary layout would hold the same text and ask again.
        if (!hasCaret) return CaretAfterLastGlyph();
        // Lays out the text with the caret string added, so the index now names a real character
        // and the nested call takes the ordinary path. The draw rectangle is passed on so that the
        // added character is laid out within the same limits.
        auto temporary = CreateTextLayout(m_parameters);
        if (!temporary) return SRect{0, 0, 0, 0};
        temporary->SetAttributedString(CombineAttributedStrings(string, caret));
        temporary->SetDrawRect(GetDrawRect());
        return temporary->GetCaretRect(index, nullptr);
    }
    const SRange run = string->GetTateChuYokoRange(index);
    if (run.length >= 2 && RangeContains(index, &run)) {
        const auto items = GetTateChuYokoLayouts();
        const auto at = FirstEndingAfter(*items, index);
        if (at != items->end() && RangeContains(index, &at->first)) {
            const SPointD o = (*GetTateChuYokoOrigins())[size_t(at - items->begin())];
            // Inside a run the text is horizontal, so the sub-layout makes the caret, using the
            // index counted from the start of the run. The caret string is not passed on, so the
            // run's own font sizes it.
            return Moved(at->second->GetCaretRect(index - at->first.start, nullptr),
                         SPoint{RoundToNearest(o.x), RoundToNearest(o.y)});
        }
    }
    SGlyphWalk walk(*this);
    const int32_t g = GlyphsOfUnit(index).start;
    if (!walk.Has(g)) return SRect{0, 0, 0, 0};
    const SPointD p = (*walk.positions)[size_t(g)];
    // The position comes from the text and the size from the caret string when there is one, so
    // the caret shows the font about to be typed.
    const std::shared_ptr<ZTTypeface> typeface = hasCaret ? caret->GetTypeface(0) : walk.glyphs->GetTypeface(g);
    const SAffineMatrix m = hasCaret ? GetScaledTransform(*caret, 0) : GetScaledTransform(*walk.glyphs, g);
    if (walk.vertical) {
        const double w = ScaleOfAffine(m).x;
        return Rounded(p.x - w / 2, p.y, p.x + w / 2, p.y + 2);
    }
    return Rounded(p.x, p.y - TypefaceAscentPoint(typeface, m).y, p.x + 2, p.y - TypefaceDescentPoint(typeface, m).y);
}

// Draws the glyphs first, then the rubies whose base starts in the range, then the horizontal
// runs. The first block has its own scope so that the context's origin is back in place before the
// sub-layouts are drawn.
void ZTTextLayoutPrivate::Draw(ZTGraphicContext& context, SPoint origin, SRange range) {
    range = CutToText(range);
    if (range.length <= 0) return;
    SGlyphWalk walk(*this);
    {
        // Glyphs are drawn at the very pens they were measured at, in the context moved by the origin: a pen
        // half a pixel off would otherwise round to another pixel depending on where the layout is drawn.
        SOriginShift shift(context, origin);
        // The two units of a surrogate pair share one glyph, which is drawn once.
        int32_t drawn = -1;
        ForEachGlyph(walk, range, [&](int32_t, int32_t g) {
            // Relies on glyph indexes rising with the text: an index at or below the last one
            // drawn is taken as already done.
            if (g <= drawn) return;
            drawn = g;
            if (auto image = walk.Image(g))
                image->Draw(context, walk.Mode(g), walk.Pen(g), walk.glyphs->GetColor(g), walk.glyphs->GetAlpha(g));
        });
    }
    ForEachRubyStartingIn(range, [&](int32_t, const std::shared_ptr<ZTTextLayout>& ruby, SPoint shift) {
        // The context is no longer shifted here, so the origin is added to the ruby's own shift.
        // Using both would move the ruby twice.
        DrawTextLayout(ruby, context, SPoint{origin.x + shift.x, origin.y + shift.y});
    });
    ForEachTateChuYokoUnit(range, [&](SRange part, int32_t itemStart, ZTTextLayout& sub, SPoint shift) {
        // The part is turned into the sub-layout's own indexes: {5, 2} of a run starting at 4
        // becomes {1, 2}. A run partly in the range is thus drawn only in part.
        sub.Draw(context, SPoint{origin.x + shift.x, origin.y + shift.y}, SRange{part.start - itemStart, part.length});
    });
}

} // namespace Zantor
