/*
 * Softens the staircase where two flat areas of an image meet, by blending the pixels beside each
 * step with the colour across it. SmoothOffscreenEdges checks and clips its input, then
 * SEdgeSmoothWork::Run works in strips over all rows and then over all columns. In each pass
 * SegmentLine cuts lines into runs of similar pixels, and SmoothRun compares a run with the two
 * neighbouring lines and writes blends to a separate result strip. The row pass leaves its blends
 * in the target, the column pass overwrites them where it blends too, and CombinePasses then lays
 * the outcome over the source pixels. Both passes read the source, so target and source must be
 * separate images.
 */
#include "framework/document/vector/ZTEdgeSmooth.h"

#include <algorithm>

#include "framework/graphics/text/ZTBitmap.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"

namespace Zantor {

namespace {

// Subtracts the smaller from the larger, since an unsigned difference would wrap below zero.
uint32_t Diff(uint32_t a, uint32_t b) noexcept { return a > b ? a - b : b - a; }

// Weights q by w and p by e - w, then rounds to nearest. With p = 0, q = 200, w = 0.625 and e = 1
// the sum is 125.50000001, giving 125. The limits are tested on the double because converting an
// out-of-range value to uint32_t is undefined.
uint32_t Blend1(uint32_t p, uint32_t q, double w, double e, uint32_t max) noexcept {
    const double v = double(q) * w + double(p) * (e - w) + 0.50000001;
    if (v <= 0) return 0;
    return v >= double(max) ? max : uint32_t(v);
}

// Takes sums of channels as a double, because with four-byte channels they can exceed 32 bits. The
// fraction is cut off and v must not be negative.
uint32_t AddClamped(double v, uint32_t max) noexcept { return v >= double(max) ? max : uint32_t(v); }

std::shared_ptr<ZTBitmap> Strip(int32_t w, int32_t h, int32_t bytes, int32_t kind) {
    auto b = ZTBitmap::Create();
    b->InitKind(w, h, bytes, kind);
    return b;
}

} // namespace

uint32_t SEdgeSmoothWork::Max() const noexcept {
    return ChannelMaximum(channelBytes);
}

// The value that stands for "nothing written here" in a result strip. With colour it is white at
// alpha 0, so a blend that stores alpha 0 with another colour can still be told apart from it.
SEdgeSmoothPixel SEdgeSmoothWork::Empty() const noexcept {
    if (IsAlphaOnly()) return {};
    const uint32_t m = Max();
    return {m, m, m, 0};
}

bool SEdgeSmoothWork::IsUntouched(const SEdgeSmoothPixel& p) const noexcept {
    const uint32_t m = Max();
    return p.alpha == 0 && p.red >= m && p.green >= m && p.blue >= m;
}

// Takes image coordinates. lineOriginX and lineOriginY are the image position of the strip's first
// pixel, so they must be set for the current strip before any read or write. A position without an
// address yields a default pixel.
SEdgeSmoothPixel SEdgeSmoothWork::ReadPixel(const ZTBitmap& bitmap, int32_t x, int32_t y) const {
    const uint8_t* a = bitmap.PixelAddress(x - lineOriginX, y - lineOriginY);
    SEdgeSmoothPixel p;
    if (!a) return p;
    const int32_t c = channelBytes;
    if (layout & 0x20) {
        p.blue = ReadChannelValue(a, c);
        p.green = ReadChannelValue(a + c, c);
        p.red = ReadChannelValue(a + 2 * c, c);
        p.alpha = ReadChannelValue(a + 3 * c, c);
    } else if (layout & 0x10) {
        // Grey is copied into all three colours, so IsEdge counts a grey difference three times:
        // 14 levels make 42, 15 make 45.
        p.red = p.green = p.blue = ReadChannelValue(a, c);
        p.alpha = ReadChannelValue(a + c, c);
    } else
        p.alpha = ReadChannelValue(a, c);
    return p;
}

void SEdgeSmoothWork::WritePixel(ZTBitmap& bitmap, int32_t x, int32_t y, const SEdgeSmoothPixel& p) const {
    uint8_t* a = bitmap.PixelAddress(x - lineOriginX, y - lineOriginY);
    if (!a) return;
    const int32_t c = channelBytes;
    if (layout & 0x20) {
        WriteChannelValue(a, c, p.blue);
        WriteChannelValue(a + c, c, p.green);
        WriteChannelValue(a + 2 * c, c, p.red);
        WriteChannelValue(a + 3 * c, c, p.alpha);
    } else if (layout & 0x10) {
        WriteChannelValue(a, c, p.red);
        WriteChannelValue(a + c, c, p.alpha);
    } else
        WriteChannelValue(a, c, p.alpha);
}

// Position 0 of a vertical line is its bottom pixel and positions rise upward, while the previous
// line is the column to the left. That is the row layout turned by a quarter, which lets SmoothRun
// serve both directions unchanged.
SEdgeSmoothPixel SEdgeSmoothWork::ReadAt(const SEdgeSmoothLine& line, int32_t position) const {
    if (line.vertical) return ReadPixel(*line.bitmap, line.line, line.first - position);
    return ReadPixel(*line.bitmap, line.first + position, line.line);
}

void SEdgeSmoothWork::WriteAt(ZTBitmap& bitmap, const SEdgeSmoothLine& line, int32_t position,
                              const SEdgeSmoothPixel& p) const {
    if (line.vertical) WritePixel(bitmap, line.line, line.first - position, p);
    else WritePixel(bitmap, line.first + position, line.line, p);
}

// Strict uses the lower limit and so finds more edges: for one-byte channels the summed colour
// difference must exceed 42, otherwise 64. Colours equal or close enough still form an edge when
// the alphas differ by more than 200.
bool SEdgeSmoothWork::IsEdge(const SEdgeSmoothPixel& p, const SEdgeSmoothPixel& q, bool strict) const noexcept {
    const uint32_t alphaLimit = channelBytes == 1 ? 200u : channelBytes == 2 ? 0xc8c8u : 0xc8c8ffffu;
    // Without colour, strict has no effect, and any step between clear and not clear is an edge,
    // however small.
    if (IsAlphaOnly()) {
        if (p.alpha == q.alpha) return false;
        if (p.alpha == 0 || q.alpha == 0) return true;
        return Diff(p.alpha, q.alpha) > alphaLimit;
    }
    // Two fully transparent pixels are alike whatever colour they hold.
    if (p.alpha == q.alpha && (p.alpha == 0 || (p.red == q.red && p.green == q.green && p.blue == q.blue)))
        return false;
    const uint64_t limit = strict ? (channelBytes == 1 ? 0x2au : channelBytes == 2 ? 0x2a2au : 0x2a2a2a2au)
                                  : (channelBytes == 1 ? 0x40u : channelBytes == 2 ? 0x4040u : 0x40404040u);
    const uint64_t colour = uint64_t(Diff(p.red, q.red)) + Diff(p.green, q.green) + Diff(p.blue, q.blue);
    if (colour > limit) return true;
    return Diff(p.alpha, q.alpha) > alphaLimit;
}

SEdgeSmoothPixel SEdgeSmoothWork::BlendPixel(const SEdgeSmoothPixel& p, const SEdgeSmoothPixel& q, double w,
                                             double e) const noexcept {
    const uint32_t m = Max();
    SEdgeSmoothPixel r;
    r.alpha = Blend1(p.alpha, q.alpha, w, e, m);
    if (IsAlphaOnly()) return r;
    r.red = Blend1(p.red, q.red, w, e, m);
    r.green = Blend1(p.green, q.green, w, e, m);
    r.blue = Blend1(p.blue, q.blue, w, e, m);
    // Alpha 0 marks a colour-only result for CombinePixel, so a blend that rounds to 0 is raised
    // to 1 and keeps counting as an alpha change.
    if (r.alpha == 0) r.alpha = 1;
    return r;
}

// Fills one slot of the run tables for a line. Runs are half-open, cover the line without gaps and
// number at most one per pixel, so stride must be at least the line length.
void SEdgeSmoothWork::SegmentLine(int32_t slot, const SEdgeSmoothLine& line) {
    SEdgeSmoothRun* runs = runTable.data() + size_t(slot) * size_t(stride);
    int32_t* index = runIndex.data() + size_t(slot) * size_t(stride);
    int32_t count = 0;
    SEdgeSmoothPixel first, before;
    // Represents the run by the average of its first and last pixels, summed in 64 bits so that
    // four-byte channels cannot overflow.
    const auto close = [&](int32_t end, const SEdgeSmoothPixel& last) {
        SEdgeSmoothRun& r = runs[count - 1];
        r.end = uint32_t(end);
        r.red = uint32_t((uint64_t(first.red) + last.red) >> 1);
        r.green = uint32_t((uint64_t(first.green) + last.green) >> 1);
        r.blue = uint32_t((uint64_t(first.blue) + last.blue) >> 1);
        r.alpha = uint32_t((uint64_t(first.alpha) + last.alpha) >> 1);
    };
    for (int32_t p = 0; p < line.length; ++p) {
        const SEdgeSmoothPixel px = ReadAt(line, p);
        // Compares direct neighbours, so a gentle gradient stays one run even if its ends differ
        // widely.
        if (p == 0 || IsEdge(before, px, true)) {
            if (count > 0) close(p, before);
            runs[count++] = SEdgeSmoothRun{uint32_t(p), uint32_t(p), 0, 0, 0, 0};
            first = px;
        }
        // Maps each position to its run, so that SmoothRun can enter a neighbouring line's table
        // without searching from the start.
        index[p] = count - 1;
        before = px;
    }
    if (count > 0) close(line.length, before);
    runCount[slot] = count;
}

namespace {

struct SMatches {
    // First similar run that begins after rs and no later than re.
    const SEdgeSmoothRun* start = nullptr;
    // First similar run that ends at rs or later, but before re.
    const SEdgeSmoothRun* end = nullptr;
    const SEdgeSmoothRun* cover = nullptr;  // one run holding all of R
};

} // namespace

// Smooths one run against its neighbouring lines, either of which may be null at the rectangle's
// border. Pixels come from the source strip, so earlier blends do not feed later ones; where two
// rules hit the same pixel, the last write stands.
void SEdgeSmoothWork::SmoothRun(const SEdgeSmoothLine& cur, const SEdgeSmoothLine* prev, int32_t prevSlot,
                                const SEdgeSmoothLine* next, int32_t nextSlot, const SEdgeSmoothRun& run,
                                ZTBitmap& result, ZTBitmap& marker) {
    const int32_t rs = int32_t(run.start), re = int32_t(run.end);
    const SEdgeSmoothPixel mean{run.red, run.green, run.blue, run.alpha};
    // The pixels just outside the run. At either end of the line there is none, and the run's own
    // end pixel takes its place.
    const SEdgeSmoothPixel p0 = ReadAt(cur, rs > 0 ? rs - 1 : rs);
    const SEdgeSmoothPixel p1 = ReadAt(cur, re < cur.length ? re : re - 1);
    const SEdgeSmoothPixel empty = Empty();
    // True for every layout with colour, not just the grey one.
    const bool grey = !IsAlphaOnly();

    const auto findMatches = [&](int32_t slot) {
        SMatches m;
        const SEdgeSmoothRun* runs = runTable.data() + size_t(slot) * size_t(stride);
        const int32_t n = runCount[slot];
        // Starts at the neighbour's run holding rs - 1. Earlier runs end before rs, so they could
        // match none of the three kinds.
        int32_t i = rs > 0 ? runIndex[size_t(slot) * size_t(stride) + size_t(rs - 1)] : 0;
        for (; i < n && !(m.start && m.end); ++i) {
            const SEdgeSmoothRun& s = runs[i];
            if (int32_t(s.start) > re) break;  // neither kind can follow
            const bool like = !IsEdge({s.red, s.green, s.blue, s.alpha}, mean, false);
            if (!like) continue;
            if (!m.start && int32_t(s.start) > rs && int32_t(s.start) <= re) m.start = &s;
            if (!m.end && int32_t(s.end) >= rs && int32_t(s.end) < re) m.end = &s;
            if (!m.cover && int32_t(s.start) <= rs && int32_t(s.end) >= re) m.cover = &s;
        }
        return m;
    };

    // Writes one smoothed pixel with the colour-only rule while no transparent pixel has been met.
    const auto put = [&](int32_t position, SEdgeSmoothPixel b, const SEdgeSmoothPixel& own,
                         const SEdgeSmoothPixel& outside, bool seenClear, bool bend) {
        // Between pixels that are not clear, alpha 0 is stored so that the source alpha survives.
        // Once a clear pixel is involved, the blended alpha carries the transition and the colour
        // is copied whole from one side, which keeps the colour of transparent pixels out of the
        // edge.
        if (!seenClear) b.alpha = 0;
        else if (grey) {
            const bool useOutside = bend ? outside.alpha == Max() : own.alpha == 0;
            const SEdgeSmoothPixel& c = useOutside ? outside : own;
            b.red = c.red, b.green = c.green, b.blue = c.blue;
        }
        WriteAt(result, cur, position, b);
    };

    // Smooths a step of d pixels between this run's end and that of the similar run across. If the
    // run starts at 10 and the one above at 14, then d = 4 and pixels 10 and 11 are blended.
    // fromEnd works inward from the run's other end.
    const auto ramp = [&](const SEdgeSmoothLine& across, int32_t d, bool fromEnd, bool lower) {
        if (d <= 0) return;
        // Steps of one pixel are left to the row pass; a column blend would replace the value that
        // pass stored.
        if (cur.vertical && d == 1) return;
        const SEdgeSmoothPixel& outside = fromEnd ? p1 : p0;
        const int32_t count = (d + 1) / 2;
        SEdgeSmoothPixel before = outside;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t p = fromEnd ? re - 1 - k : rs + k;
            const SEdgeSmoothPixel here = ReadAt(cur, p), there = ReadAt(across, p);
            // Each pixel across must differ from this run and continue the outside colour. The
            // check covers the whole stretch before anything is written, so a failing step is left
            // without a partial ramp.
            if (!IsEdge(here, there, true) || IsEdge(there, before, false)) return;
            before = there;
        }
        if (lower && d == 1 && !(ReadAt(SEdgeSmoothLine{&marker, cur.vertical, cur.line, cur.first, cur.length},
                                        fromEnd ? re - 1 : rs) == empty))
            return;
        bool seenClear = outside.alpha == 0;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t p = fromEnd ? re - 1 - k : rs + k;
            const SEdgeSmoothPixel own = ReadAt(cur, p);
            if (own.alpha == 0) seenClear = true;
            // w is the share of the pixel's own value, rising away from the step. For d = 4 it is
            // 0.625, then 0.875. With odd d the last pixel is the middle of the step and gets
            // nearly all of its own value: d = 3 gives 0.667, then 0.958, and d = 1 gives 0.875.
            const double w = (d % 2 == 1 && k == count - 1) ? 1.0 - 1.0 / (8.0 * d) : 0.5 + (2.0 * k + 1) / (2.0 * d);
            put(p, BlendPixel(outside, own, w, 1.0), own, outside, seenClear, false);
            if (k == 0 && d > 1) WriteAt(marker, cur, p, empty);
        }
    };

    SMatches up, down;
    if (prev) up = findMatches(prevSlot);
    if (next) down = findMatches(nextSlot);
    if (prev && up.start) ramp(*prev, int32_t(up.start->start) - rs, false, false);
    if (next && down.start) ramp(*next, int32_t(down.start->start) - rs, false, true);
    if (prev && up.end) ramp(*prev, re - int32_t(up.end->end), true, false);
    if (next && down.end) ramp(*next, re - int32_t(down.end->end), true, true);

    // The rule below needs a real pixel before the run and at least two pixels to divide into
    // halves.
    if (re - rs <= 1 || rs == 0) return;
    // True when the line across differs from the run along its full length and passes from p0 to
    // p1 without an edge, so the surroundings wrap around the run on that side.
    const auto bent = [&](const SEdgeSmoothLine& across) {
        SEdgeSmoothPixel before = p0;
        for (int32_t p = rs; p < re; ++p) {
            const SEdgeSmoothPixel there = ReadAt(across, p);
            if (!IsEdge(there, ReadAt(cur, p), false) || IsEdge(there, before, true)) return false;
            before = there;
        }
        return !IsEdge(before, p1, true);
    };
    // Rounds off the run's halves on the side away from the wrap. A half is blended if a similar
    // run in the other line reaches past that end of this run, which shows that the shape widens
    // there.
    const auto bend = [&](const SMatches& other) {
        const bool beyondEnd = (other.start && int32_t(other.start->end) > re) ||
                               (other.cover && int32_t(other.cover->end) > re);
        const bool fromBefore = (other.end && int32_t(other.end->start) < rs) ||
                                (other.cover && int32_t(other.cover->start) < rs);
        const int32_t h = (re - rs) / 2;
        const auto side = [&](bool fromEnd) {
            const SEdgeSmoothPixel& outside = fromEnd ? p1 : p0;
            bool seenClear = outside.alpha == 0;
            for (int32_t k = 0; k < h; ++k) {
                const int32_t p = fromEnd ? re - 1 - k : rs + k;
                const SEdgeSmoothPixel own = ReadAt(cur, p);
                // The own share starts just above one half and stays below 1. A run of 8 pixels
                // has h = 4 and gets 0.53125, 0.65625, 0.78125 and 0.90625 from its end to its
                // middle.
                const SEdgeSmoothPixel b = BlendPixel(outside, own, 0.5 + 1.0 / (8.0 * h) + k / (2.0 * h), 1.0);
                put(p, b, own, outside, seenClear, true);
                if (b.alpha == 0 || own.alpha == 0) seenClear = true;
                WriteAt(marker, cur, p, empty);
            }
        };
        if (fromBefore) side(false);
        // At the end of the line p1 is the run's own pixel, so there is nothing to blend with.
        if (beyondEnd && re < cur.length) side(true);
    };
    const bool bentUp = prev && bent(*prev);
    const bool bentDown = next && bent(*next);
    // The wrap is on one side and the matches come from the opposite one. If both sides wrap, the
    // previous line decides.
    if (bentUp) bend(down);
    else if (bentDown) bend(up);
}

// Smooths lines firstLine up to, but not including, lastLine. Neighbours may lie outside that
// range but not outside rect, so strips join without a seam and the border lines have one
// neighbour.
void SEdgeSmoothWork::SmoothLines(bool vertical, const ZTBitmap& source, ZTBitmap& result, ZTBitmap& marker,
                                  const SRect& rect, int32_t firstLine, int32_t lastLine) {
    const int32_t rectFirst = vertical ? rect.left : rect.top;
    const int32_t rectLast = vertical ? rect.right : rect.bottom;  // exclusive
    const auto lineOf = [&](int32_t l) {
        if (vertical) return SEdgeSmoothLine{&source, true, l, rect.bottom - 1, rect.bottom - rect.top};
        return SEdgeSmoothLine{&source, false, l, rect.left, rect.right - rect.left};
    };
    // Three slots hold the previous, current and next line. Consecutive lines fall in different
    // slots, so segmenting l + 1 replaces l - 2. The second remainder keeps negative coordinates
    // in 0..2.
    const auto slotOf = [](int32_t l) { return ((l % 3) + 3) % 3; };
    if (firstLine > rectFirst) SegmentLine(slotOf(firstLine - 1), lineOf(firstLine - 1));
    SegmentLine(slotOf(firstLine), lineOf(firstLine));
    for (int32_t l = firstLine; l < lastLine; ++l) {
        const bool hasPrev = l > rectFirst, hasNext = l + 1 < rectLast;
        if (hasNext) SegmentLine(slotOf(l + 1), lineOf(l + 1));
        const SEdgeSmoothLine cur = lineOf(l), prev = lineOf(l - 1), next = lineOf(l + 1);
        const int32_t slot = slotOf(l);
        // Runs are copied: a run's own writes go to the result strip, never to the tables.
        const std::vector<SEdgeSmoothRun> runs(runTable.begin() + ptrdiff_t(slot) * stride,
                                               runTable.begin() + ptrdiff_t(slot) * stride + runCount[slot]);
        for (const SEdgeSmoothRun& r : runs)
            SmoothRun(cur, hasPrev ? &prev : nullptr, slotOf(l - 1), hasNext ? &next : nullptr, slotOf(l + 1), r,
                      result, marker);
    }
}

// Lays the pass values a and b over the source pixel p. With b untouched, an untouched a leaves p
// as it is, an a with alpha 0 replaces the colour alone, and any other a replaces both colour and
// alpha.
SEdgeSmoothPixel SEdgeSmoothWork::CombinePixel(const SEdgeSmoothPixel& p, const SEdgeSmoothPixel& a,
                                               const SEdgeSmoothPixel& b, bool keepAlpha) const noexcept {
    const uint32_t m = Max();
    SEdgeSmoothPixel out = p;
    if (IsAlphaOnly()) {
        if (a.alpha == 0 && b.alpha == 0) return out;
        if (b.alpha == 0) out.alpha = a.alpha;
        else out.alpha = AddClamped(double(a.alpha) + double(b.alpha) + double(p.alpha / 2), m);
    } else {
        const bool ua = IsUntouched(a), ub = IsUntouched(b);
        if (ua && ub) return out;
        if (a.alpha == 0 && b.alpha == 0) {
            if (!ua && !ub) {
                out.red = AddClamped(double(a.red) + double(p.red / 2) + double(b.red), m);
                out.green = AddClamped(double(a.green) + double(p.green / 2) + double(b.green), m);
                out.blue = AddClamped(double(a.blue) + double(p.blue / 2) + double(b.blue), m);
            } else
                out.red = a.red, out.green = a.green, out.blue = a.blue;
        } else {
            out.red = a.red, out.green = a.green, out.blue = a.blue;
            out.alpha = b.alpha == 0 ? a.alpha : AddClamped(double(p.alpha / 2) + double(b.alpha) + double(a.alpha), m);
        }
    }
    // Applied last, so it overrides every case above and lets colour alone change.
    if (keepAlpha) out.alpha = p.alpha;
    return out;
}

void SEdgeSmoothWork::CombinePasses(const ZTBitmap& source, ZTBitmap& result, const ZTBitmap& marker,
                                    const SRect& area, bool keepAlpha) {
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            WritePixel(result, x, y,
                       CombinePixel(ReadPixel(source, x, y), ReadPixel(result, x, y), ReadPixel(marker, x, y),
                                    keepAlpha));
}

// Expects rect to lie inside both images. Between the two loops the target holds row blends and
// Empty pixels instead of a picture; it is complete once the last column strip is written back.
void SEdgeSmoothWork::Run(ZTVOffscreen& target, ZTVOffscreen& source, const SRect& rect, bool keepAlpha) {
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Rows and columns share the tables, so a slot must hold the longer of the two.
    stride = std::max(source.GetWidth(), source.GetHeight());
    runTable.assign(size_t(3) * size_t(stride), SEdgeSmoothRun{});
    runIndex.assign(size_t(3) * size_t(stride), 0);
    const int32_t kind = layout;
    const auto temp = ZTVOffscreen::Create();
    temp->InitFrom(target);

    // Rows, in strips ending on multiples of 256.
    for (int32_t y0 = rect.top; y0 < rect.bottom;) {
        // From y0 = 100 the first strip ends at 256 and the next at 512, or earlier at the bottom
        // of rect.
        const int32_t y1 = std::min(((y0 >> 8) + 1) << 8, rect.bottom);
        // All three strips keep a context row above and below, so one origin addresses them.
        const auto src = Strip(w, y1 - y0 + 2, channelBytes, kind);
        const auto res = Strip(w, y1 - y0 + 2, channelBytes, kind);
        const auto mark = Strip(w, y1 - y0 + 2, channelBytes, kind);
        // Context rows beyond rect are not copied. At the top of rect the copy lands in strip row
        // 1 and row 0 stays unfilled, which SmoothLines does not read.
        const int32_t top = std::max(y0 - 1, rect.top), bottom = std::min(y1 + 1, rect.bottom);
        CopyOffscreenToBitmap(*src, 0, top - (y0 - 1), w, bottom - top, source, rect.left, top);
        lineOriginX = rect.left, lineOriginY = y0 - 1;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x) {
                WritePixel(*res, x, y, Empty());
                WritePixel(*mark, x, y, Empty());
            }
        SmoothLines(false, *src, *res, *mark, rect, y0, y1);
        CopyBitmapToOffscreen(target, rect.left, y0, w, y1 - y0, *res, 0, 1);
        CopyBitmapToOffscreen(*temp, rect.left, y0, w, y1 - y0, *mark, 0, 1);
        y0 = y1;
    }

    // Columns, the same way; every bitmap has the context columns so one origin serves all three.
    for (int32_t x0 = rect.left; x0 < rect.right;) {
        const int32_t x1 = std::min(((x0 >> 8) + 1) << 8, rect.right);
        const int32_t sw = x1 - x0 + 2;
        const auto src = Strip(sw, h, channelBytes, kind);
        const auto res = Strip(sw, h, channelBytes, kind);
        const auto mark = Strip(sw, h, channelBytes, kind);
        const int32_t left = std::max(x0 - 1, rect.left), right = std::min(x1 + 1, rect.right);
        CopyOffscreenToBitmap(*src, left - (x0 - 1), 0, right - left, h, source, left, rect.top);
        // Loads the row pass's blends, so that pixels the columns leave alone keep them.
        CopyOffscreenToBitmap(*res, 1, 0, x1 - x0, h, target, x0, rect.top);
        CopyOffscreenToBitmap(*mark, 1, 0, x1 - x0, h, *temp, x0, rect.top);
        lineOriginX = x0 - 1, lineOriginY = rect.top;
        SmoothLines(true, *src, *res, *mark, rect, x0, x1);
        // Has to follow SmoothLines for the strip and precede the copy back, since it turns the
        // blends in the result strip into final pixels.
        CombinePasses(*src, *res, *mark, SRect{x0, rect.top, x1, rect.bottom}, keepAlpha);
        CopyBitmapToOffscreen(target, x0, rect.top, x1 - x0, h, *res, 1, 0);
        x0 = x1;
    }
}

// Does nothing when an image is missing, the clipped rectangle is empty, or the formats differ or
// are not supported. rect is clipped to both images, so it may reach beyond either.
void SmoothOffscreenEdges(const std::shared_ptr<ZTVOffscreen>& target, const std::shared_ptr<ZTVOffscreen>& source,
                          const SRect& rect, bool keepAlpha) {
    if (!target || !source) return;
    SRect r = rect;
    if (!r.Intersect(target->GetBounds()) || r.IsEmpty()) return;
    if (!r.Intersect(source->GetBounds()) || r.IsEmpty()) return;
    const int32_t order = source->GetChannelOrder();
    if (order != target->GetChannelOrder() || source->GetChannelDepth() != target->GetChannelDepth()) return;
    if (source->IsOneBitPerChannel() || target->IsOneBitPerChannel()) return;
    // 33 has bit 0x20 set, 17 has bit 0x10 and 1 has neither, which matches the three branches of
    // ReadPixel and WritePixel.
    if (order != 1 && order != 17 && order != 33) return;
    SEdgeSmoothWork work(order, source->GetChannelDepth());
    work.Run(*target, *source, r, keepAlpha);
}

// Reads from copy and writes into lines, so copy must already hold the picture to smooth. Alpha
// may change as well as colour.
void RunLineEdgePass(const std::shared_ptr<ZTVOffscreen>& copy, const std::shared_ptr<ZTVOffscreen>& lines,
                     const SRect& rect) {
    SmoothOffscreenEdges(lines, copy, rect, false);
}

} // namespace Zantor
