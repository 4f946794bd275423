// Lines and columns of the composer: words are measured once and cached, then placed on every layout.
// Lines break only at line-break words.
#include <algorithm>
#include <cmath>

#include "framework/document/text/composer/ZTQVText.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontMeasuring.h"

namespace Zantor {

namespace {

// Places the words of the text in lines or columns and gives each its box. MeasureWord fills a
// word's cached measure once, and Layout then works on copies of it, since placing changes boxes
// and sub-pixel offsets every time. Layout first measures, then reserves room for rubies, places
// line after line, mirrors columns so that they run from right to left, aligns the lines, and
// lastly widens the text for rubies that reach past its ends. The order matters, because rubies
// are placed against the final word boxes.
int32_t WordUnits(const ZTQVTextWord& w) {
    const int32_t n = w.text.GetLength();
    if (n == 0) return 0;
    return IsSurrogate(w.text.GetBuffer()[0]) && n >= 2 ? 2 : 1;
}

// A line break ends a run even if it carries the flag itself.
bool InRun(const ZTQVTextWord& w) { return !w.IsLineBreak() && (w.flags & ZTQVTextWord::kTateChuYoko); }

// What every layout places anew, the cached measure aside.
struct SPlaced {
    // Width and height on screen axes. Along the line a column uses cellLength and a horizontal
    // line cellWidth.
    int32_t cellWidth = 0;
    int32_t cellLength = 0;
    // Counted by the breaks before the word; used to find the line a ruby's first word stands on.
    int32_t line = 0;
    // A following word of a horizontal-in-vertical run shares the first word's box.
    int32_t runHead = -1;
};

// Plain division cuts toward zero, which would shrink a box with negative edges. By 4, -7 gives -2
// here and -1 in CeilDivide, so the outward rounded box still holds all of the ruby. f must be
// positive.
int32_t FloorDivide(int32_t v, int32_t f) { return v >= 0 ? v / f : -((-v + f - 1) / f); }
int32_t CeilDivide(int32_t v, int32_t f) { return v >= 0 ? (v + f - 1) / f : -((-v) / f); }

} // namespace

// Expects the carries of the words measured before it in the same layout, and updates them for the
// next. Measures are taken at factor f and stored divided by it.
void ZTQVText::MeasureWord(ZTQVTextWord& w, bool vertical, double f, double& carryX, double& carryY) {
    const int32_t count = WordUnits(w);
    const char16_t* units = w.text.GetBuffer();
    int32_t verticalMade = 0;
    ZTString used;
    // The horizontal font is resolved even for columns, since most characters there may keep it.
    std::shared_ptr<ZTFont> font = ResolveWordFont(w, false, f, true, verticalMade, used);
    bool verticalChosen = false, verticalExists = false;
    if (vertical) {
        ZTString verticalUsed;
        auto verticalFont = ResolveWordFont(w, true, f, true, verticalMade, verticalUsed);
        verticalExists = verticalFont->GetLegacyFont() != nullptr;
        // The vertical font is taken only for line breaks and for characters with a vertical form.
        if (verticalExists && (w.IsLineBreak() || UsesVerticalForm(units, count, (w.flags & ZTQVTextWord::kItalic) != 0))) {
            font = verticalFont;
            used = verticalUsed;
            verticalChosen = true;
        }
    }
    w.faceNameUsed = used;

    SSize m{0, 0};
    SFontLineMetrics metrics;
    const bool hasMetrics = font->GetLineMetrics(metrics);
    if (w.IsLineBreak()) {
        // A break has no glyph, so it gets a square cell of the line height, or of the font size
        // when metrics fail.
        const int32_t e = hasMetrics ? int32_t(metrics.ascent + metrics.descent) : int32_t(font->GetSize());
        m = SSize{e, e};
    } else {
        m = MeasureCharacter(*font, units, count);
    }
    const SSize overhang = MeasureOverhang(*font, w, m.width, m.height);

    double exactWidth = m.width / f, exactHeight = m.height / f;
    // Columns round the width up, horizontal lines cut it: 10.4 becomes 11 in a column and 10 in a
    // line.
    SSize cell{std::max(1, int32_t(vertical ? exactWidth + 1 : exactWidth)), std::max(1, int32_t(exactHeight))};
    int32_t overhangWidth = int32_t(overhang.width / f), overhangHeight = int32_t(overhang.height / f);

    int32_t shiftX = 0, shiftY = 0;
    if (!w.IsLineBreak()) {
        const SSize before = cell;
        CompressPunctuation(*font, units, count, cell, shiftX, shiftY, verticalChosen, verticalExists, punctuationMask, f);
        const int32_t shrinkWidth = before.width - cell.width, shrinkHeight = before.height - cell.height;
        // Where punctuation was cut, the overhang is raised to at least the cut: a cell going from
        // 20 to 12 with an overhang of 3 ends with 8.
        if (shrinkWidth > 0 && shrinkWidth >= overhangWidth) overhangWidth = shrinkWidth;
        if (shrinkHeight > 0 && shrinkHeight >= overhangHeight) overhangHeight = shrinkHeight;
        // A compressed cell is already whole, so the exact size follows it and leaves no stale
        // fraction for the carry.
        if (!(before == cell)) {
            exactWidth = cell.width;
            exactHeight = cell.height;
        }
    }

    // Without metrics the values are zeroed and the flags cleared; a descent of 0 still lets the
    // word take part in baseline placement.
    if (hasMetrics) {
        w.ascent = metrics.ascent / f;
        w.descent = metrics.descent / f;
        w.strikeoutThickness = metrics.strikeoutThickness / f;
        w.strikeoutPosition = metrics.strikeoutPosition / f;
        w.underlineThickness = metrics.underlineThickness / f;
        w.underlinePosition = metrics.underlinePosition / f;
        w.metricsRead = w.metricsRead2 = 1;
    } else {
        w.ascent = w.descent = 0;
        w.strikeoutThickness = w.strikeoutPosition = w.underlineThickness = w.underlinePosition = 0;
        w.metricsRead = w.metricsRead2 = 0;
    }

    // Must stay at least 1: Layout reads a measuredWidth of 0 as not yet measured.
    cell.width = std::max(1, cell.width);
    cell.height = std::max(1, cell.height);
    w.measuredSubPixelX = w.measuredSubPixelY = 0;
    if (!w.IsLineBreak()) {
        if (!vertical) {
            // The offset is the fraction gathered before this word; its own fraction goes to the
            // next. Three widths of 10.4 carry 0.4, 0.8 and 1.2, so the third cell becomes 11 and
            // 0.2 is left. Without this, cut widths would make a long line too short.
            w.measuredSubPixelX = carryX;
            w.measuredSubPixelY = exactHeight - cell.height;
            carryX += exactWidth - cell.width;
            if (carryX >= 1) {
                carryX -= 1;
                cell.width += 1;
            }
        } else {
            // Across the column nothing is carried; an exact width of 10.4 in a cell of 11 gives
            // -0.6.
            w.measuredSubPixelX = exactWidth - cell.width;
            w.measuredSubPixelY = carryY;
            carryY += exactHeight - cell.height;
            if (carryY >= 1) {
                cell.height += 1;
                carryY -= 1;
            }
        }
    }
    w.measuredWidth = cell.width;
    w.measuredHeight = cell.height;
    w.compressionX = shiftX;
    w.compressionY = shiftY;
    w.overhangWidth = overhangWidth;
    w.overhangHeight = overhangHeight;
}

// Returns 0 for an empty text or empty bounds and then leaves both out parameters as they were;
// after the second case the word boxes have already been changed.
int32_t ZTQVText::Layout(SRect& outBounds, SRect& outFullBounds) {
    if (words.empty()) return 0;
    ForgetSystemFaces();
    const double f = MeasuringFactor();
    const bool vertical = (textFlags & kVertical) != 0;
    const bool percent = (textFlags & kPercentLineSpacing) != 0;
    const int32_t count = int32_t(words.size());

    // Measuring: only words without a cached measure.
    double carryX = 0, carryY = 0;
    std::vector<SPlaced> placed(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ZTQVTextWord& w = *words[size_t(i)];
        // Two or more neighbouring run words share one box; a single one is measured like any
        // other word. Runs are measured again at each layout.
        if (vertical && InRun(w) && i + 1 < count && InRun(*words[size_t(i + 1)])) {
            int32_t end = i + 1;
            while (end < count && InRun(*words[size_t(end)])) ++end;
            SSize run{0, 0};
            MeasureRun(i, end - i, f, run);
            // Tracking counts between the run's words, so the first word's is left out.
            for (int32_t k = i + 1; k < end; ++k) run.width += int32_t(words[size_t(k)]->tracking);
            placed[size_t(i)].cellWidth = run.width;
            placed[size_t(i)].cellLength = run.height;
            w.subPixelX = w.subPixelY = 0;
            for (int32_t k = i + 1; k < end; ++k) {
                placed[size_t(k)].runHead = i;
                words[size_t(k)]->subPixelX = words[size_t(k)]->subPixelY = 0;
            }
            // The loop's own step then lands on the first word after the run.
            i = end - 1;
            continue;
        }
        if (w.measuredWidth == 0) MeasureWord(w, vertical, f, carryX, carryY);
        // Copied rather than used in place, because placing adds to subPixelX and subPixelY and
        // repeated layouts would pile up in the cached values.
        w.subPixelX = w.measuredSubPixelX;
        w.subPixelY = w.measuredSubPixelY;
        SPlaced& p = placed[size_t(i)];
        p.cellWidth = w.measuredWidth;
        p.cellLength = w.measuredHeight;
        // A break takes a third of its cell along the line, at least 1: 24 becomes 8. The cached
        // measure keeps the full size.
        if (w.IsLineBreak()) {
            if (vertical) p.cellLength = std::max(1, w.measuredHeight / 3);
            else p.cellWidth = std::max(1, w.measuredWidth / 3);
        }
    }

    // Lines of the words, for the rubies' room.
    int32_t lineCount = 1;
    for (int32_t i = 0; i < count; ++i) {
        placed[size_t(i)].line = lineCount - 1;
        // A break belongs to the line it ends. A text ending in a break counts one line more here
        // than is placed below.
        if (words[size_t(i)]->IsLineBreak()) ++lineCount;
    }
    std::vector<int32_t> rubyRoom(size_t(lineCount), 0);
    for (auto& r : rubies) {
        if (r->text.GetLength() == 0 || r->firstWord < 0 || r->firstWord >= count) continue;
        const int32_t room = int32_t(r->MeasureThickness(*this, vertical, f) + r->gap);
        int32_t& slot = rubyRoom[size_t(placed[size_t(r->firstWord)].line)];
        // One room per line, wide enough for its thickest ruby with its gap.
        slot = std::max(slot, room);
    }

    SRect bounds{0, 0, 0, 0};
    std::vector<SRect> lineBoxes;
    std::vector<int32_t> wordLines(size_t(count), 0);
    SSize previous{0, 0};
    int32_t previousAcross = 0;
    int32_t largest = 0, summed = 0;

    for (int32_t start = 0; start < count;) {
        int32_t end = start;
        while (end < count && !words[size_t(end)]->IsLineBreak()) ++end;
        const bool closedByBreak = end < count;
        // The closing break is placed with its line.
        if (closedByBreak) ++end;
        const int32_t line = int32_t(lineBoxes.size());

        // Placing along the line.
        int32_t pen = 0, across = 0, italicExtra = 0, boxLength = 0;
        for (int32_t i = start; i < end; ++i) {
            ZTQVTextWord& w = *words[size_t(i)];
            wordLines[size_t(i)] = line;
            const SPlaced& p = placed[size_t(i)];
            if (p.runHead >= 0) {
                // Only provisional, as the head's box still changes; the column step copies it
                // again.
                w.box = words[size_t(p.runHead)]->box;
                continue;
            }
            const int32_t along = vertical ? p.cellLength : p.cellWidth;
            const int32_t side = vertical ? p.cellWidth : p.cellLength;
            // Negative tracking can take back no more than the word's own length: with a length of
            // 10 and tracking of -25 the pen ends where it began and never runs backwards.
            if (i > start) pen += std::max(int32_t(w.tracking), -along);
            // The length used for alignment stops before the break, so its cell doesn't push
            // centred or end-aligned text aside.
            if (w.IsLineBreak()) boxLength = pen;
            if (vertical) {
                // Until the column is placed, left holds the cell width and right is 0. The step
                // that sets the final edges depends on this.
                w.box = SRect{side, pen, 0, pen + along};
                if (w.flags & ZTQVTextWord::kItalic) italicExtra = std::max(italicExtra, w.measuredHeight / 2);
            } else {
                w.box = SRect{pen, -side, pen + along, 0};
                // Assigned for each word, so the last word decides: only its slant can reach past
                // the line's right end. A column instead keeps the largest value.
                italicExtra = (w.flags & ZTQVTextWord::kItalic) ? side / 2 : 0;
            }
            pen += along;
            across = std::max(across, side);
        }
        if (!closedByBreak) boxLength = pen;

        // Ending the line.
        if (vertical && !closedByBreak) {
            ZTQVTextWord& lastWord = *words[size_t(end - 1)];
            int32_t made = 0;
            ZTString used;
            auto font = ResolveWordFont(lastWord, true, f, true, made, used);
            SFontLineMetrics metrics;
            // The last column, if no break closes it, is at least as wide as the vertical font's
            // line height.
            if (font->GetLineMetrics(metrics)) across = std::max(across, int32_t((metrics.ascent + metrics.descent) / f));
        }
        SSize extent = vertical ? SSize{across, pen} : SSize{pen, across};
        // A line without extent takes the size of the last line that had one.
        if (extent.width == 0 || extent.height == 0) extent = previous;
        const int32_t extentAcross = vertical ? extent.width : extent.height;
        const int32_t extentAlong = vertical ? extent.height : extent.width;
        // A line spaced past the extent lies outside it at any larger spacing: held there, the sums stay in range.
        const double fixed = LineSpacingAt(line);
        // Percent spacing works on the line before: 150 after a line of 20 adds 10, and the first
        // line gets 0. The comparison of fixed with itself fails only for NaN, which then gives 0
        // instead of an undefined conversion.
        int32_t spacing = percent ? RoundToNearest((LineSpacingPercentageAt(line) - 100.0) * previousAcross / 100.0)
                          : fixed == fixed ? int32_t(std::clamp(fixed, -double(kMaxExtent), double(kMaxExtent)))
                                           : 0;
        // A line can be pulled back by its own extent at most, so with no ruby room the far edge
        // of the text stays where it was.
        spacing = std::min(std::max(spacing, -extentAcross), kMaxExtent);
        // With percent spacing only the first line gets ruby room; later rubies have to fit in the
        // spacing.
        const int32_t room = (!percent || line == 0) ? rubyRoom[size_t(std::min(line, lineCount - 1))] : 0;

        if (!vertical) {
            bounds.bottom += spacing + room;
            // Words of a line share a baseline set by the deepest descent; -1 means the line holds
            // nothing but a break.
            double deepest = -1;
            for (int32_t i = start; i < end; ++i)
                if (!words[size_t(i)]->IsLineBreak()) deepest = std::max(deepest, words[size_t(i)]->descent);
            for (int32_t i = start; i < end; ++i) {
                ZTQVTextWord& w = *words[size_t(i)];
                const double d = (deepest < 0 ? w.descent : deepest) - w.descent;
                const int32_t whole = int32_t(d);
                const int32_t height = w.box.bottom - w.box.top;
                // With an extent of 20 and descents of 4.5 and 2, the shallower word is 2.5
                // higher: its bottom is at 18 and the remaining 0.5 goes into subPixelY.
                const int32_t baseline = bounds.bottom + extentAcross - whole;
                w.box.top = baseline - height;
                w.box.bottom = baseline;
                w.subPixelY += d - whole;
            }
            bounds.right = std::max(bounds.right, extentAlong + italicExtra);
            bounds.bottom += extentAcross;
            largest = std::max(largest, boxLength);
            // Sums the lines without spacing or ruby room.
            summed += extentAcross;
        } else {
            // Columns are built from left to right here and mirrored once the full width is known.
            bounds.right += spacing + italicExtra + room;
            for (int32_t i = start; i < end; ++i) {
                ZTQVTextWord& w = *words[size_t(i)];
                if (placed[size_t(i)].runHead >= 0) continue;
                const int32_t cellWidth = w.box.left;
                // Centres the cell in the column: a cell of 20 in a column of 30 starting at 0
                // lies from 5 to 25.
                w.box.left = extentAcross / 2 + bounds.right - int32_t(cellWidth * 0.5);
                w.box.right = w.box.left + cellWidth;
            }
            for (int32_t i = start; i < end; ++i)
                if (placed[size_t(i)].runHead >= 0) words[size_t(i)]->box = words[size_t(placed[size_t(i)].runHead)]->box;
            bounds.bottom = std::max(bounds.bottom, extentAlong);
            bounds.right += extentAcross;
            largest = std::max(largest, boxLength);
            summed += extentAcross;
        }
        lineBoxes.push_back(vertical ? SRect{0, 0, extentAcross, boxLength} : SRect{0, 0, boxLength, extentAcross});
        if (extent.width != 0 && extent.height != 0) previous = extent;
        previousAcross = extentAcross;
        start = end;
    }

    if (bounds.right == 0 || bounds.bottom == 0) return 0;
    SRect full = bounds;

    if (vertical) {
        const int32_t width = full.right;
        for (auto& wp : words) {
            ZTQVTextWord& w = *wp;
            // In a text 100 wide, a box from 70 to 90 moves to 10 to 30, which puts the first
            // column at the right.
            const int32_t left = width - w.box.right, right = width - w.box.left;
            w.box.left = left;
            w.box.right = right;
            const int32_t toLeft = left, toRight = width - right;
            if (toLeft != toRight) w.subPixelX += (toRight - toLeft) / 2.0;
        }
    }
    AlignLines(vertical ? SRect{0, 0, summed, largest} : SRect{0, 0, largest, summed}, lineBoxes, wordLines);

    // Rubies reaching past the text's start move it; past its end they widen it.
    SRect united{0, 0, 0, 0};
    const int32_t scale = int32_t(f);
    for (auto& r : rubies) {
        if (r->text.GetLength() == 0 || r->firstWord < 0 || r->firstWord >= count) continue;
        SRect base = words[size_t(r->firstWord)]->box;
        base.Union(words[size_t(std::clamp(r->lastWord, r->firstWord, count - 1))]->box);
        // Rubies are placed in measuring pixels, so the base box is scaled up before the call and
        // the result scaled down after it.
        base = SRect{base.left * scale, base.top * scale, base.right * scale, base.bottom * scale};
        // With computeOnly set nothing is drawn, and base comes back as the ruby's own box.
        r->PlaceAndRender(nullptr, *this, base, f, vertical, true, 0, 0);
        united.Union(SRect{FloorDivide(base.left, scale), FloorDivide(base.top, scale), CeilDivide(base.right, scale),
                           CeilDivide(base.bottom, scale)});
    }
    if (united.IsNotEmpty()) {
        // Only overflow along the line is handled. A ruby starting at -3 moves all words by 3 and
        // widens the text by 3, so nothing keeps a negative position.
        if (!vertical && united.left < 0) {
            const int32_t d = -united.left;
            for (auto& w : words) w->box.Offset(d, 0);
            united.Offset(d, 0);
            full.right += d;
        } else if (vertical && united.top < 0) {
            const int32_t d = -united.top;
            for (auto& w : words) w->box.Offset(0, d);
            united.Offset(0, d);
            full.bottom += d;
        }
        if (!vertical) full.right = std::max(full.right, united.right);
        else full.bottom = std::max(full.bottom, united.bottom);
    }

    outFullBounds = full;
    // Only this box is held to kMaxExtent; the full bounds show how far the text really reaches.
    outBounds = SRect{full.left, full.top, std::min(full.right, kMaxExtent), std::min(full.bottom, kMaxExtent)};
    return 1;
}

// Moves the words along the line only. textBox and lineBoxes serve for their lengths, not their
// positions.
void ZTQVText::AlignLines(const SRect& textBox, const std::vector<SRect>& lineBoxes,
                          const std::vector<int32_t>& wordLines) {
    const bool vertical = (textFlags & kVertical) != 0;
    const int32_t textExtent = vertical ? textBox.bottom - textBox.top : textBox.right - textBox.left;
    int32_t line = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        ZTQVTextWord& w = *words[i];
        // Words without an entry fall back on the count of breaks, which also picks the alignment.
        const int32_t lineIndex = i < wordLines.size() ? wordLines[i] : line;
        if (lineIndex >= 0 && size_t(lineIndex) < lineBoxes.size()) {
            const SRect& box = lineBoxes[size_t(lineIndex)];
            const int32_t lineExtent = vertical ? box.bottom - box.top : box.right - box.left;
            const int32_t entry = LineAlignmentAt(line);
            int32_t shift = 0;
            // For a text of 100 and a line of 60, 128 shifts by 20 to the centre and 256 by 40 to
            // the end; other values leave the line at the start.
            if (entry == 128) shift = (textExtent - lineExtent) / 2;
            else if (entry == 256) shift = textExtent - lineExtent;
            if (vertical) w.box.Offset(0, shift);
            else w.box.Offset(shift, 0);
        }
        if (w.IsLineBreak()) ++line;
    }
}

} // namespace Zantor
