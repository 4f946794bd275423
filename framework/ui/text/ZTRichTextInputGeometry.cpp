// Geometry of the attributed-text engine: display scale, frames, line origins, positions, hit testing and
// the advance of a range with per-run fonts.
#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTMath.h"
#include "framework/ui/text/RichBytes.h"
#include "framework/ui/text/ZTFontWork.h"
#include "framework/ui/text/ZTLineBreakRules.h"
#include "framework/ui/text/ZTRichTextInput.h"

namespace Zantor {

// ---- Display scale ----------------------------------------------------------------------------------------

int32_t ZTRichTextInput::ScaleLengthBy(int32_t length, double factor) const {
    // A factor of exactly 1.0 hands the length back untouched, so unscaled text never goes through
    // rounding.
    if (factor == 1.0) return length;
    const double v = double(length) * factor;
    const double r = length >= 0 ? std::floor(v + 0.5) : std::floor(v - 0.5);
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined behaviour in C++.
    return int32_t(std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// Scales the origin and the size separately, so rectangles of equal size stay equal wherever they
// stand. With factor 1.5, left 1 and right 4 give left 2 and width 5, hence right 7, although
// scaling 4 by itself would give 6. Edges that touched before scaling may therefore differ by a
// pixel afterwards.
SRect ZTRichTextInput::ScaleRectBy(const SRect& rect, double factor) const {
    if (factor == 1.0) return rect;
    const int32_t left = ScaleLengthBy(rect.left, factor);
    const int32_t top = ScaleLengthBy(rect.top, factor);
    return SRect{left, top, left + ScaleLengthBy(rect.right - rect.left, factor),
                 top + ScaleLengthBy(rect.bottom - rect.top, factor)};
}

SPoint ZTRichTextInput::ScalePointBy(SPoint point, double factor) const {
    return SPoint{ScaleLengthBy(point.x, factor), ScaleLengthBy(point.y, factor)};
}

SPoint ZTRichTextInput::ScaleSizeBy(SPoint size, double factor) const { return ScalePointBy(size, factor); }
// Compares exactly, matching the shortcut in ScaleLengthBy: a factor that differs from 1.0 by the
// smallest step counts as scaled.
bool ZTRichTextInput::IsScaled(double factor) const { return factor != 1.0; }

// Returns a new font owned by the caller, with the same face and style. The size has a floor of
// 1.0, so size 10 at factor 0.05 gives 1.0 and not 0.5.
std::unique_ptr<ZTFont> ZTRichTextInput::ScaleFont(const ZTFont& font, double factor) {
    return std::make_unique<ZTFont>(font.GetFaceName(), std::max(font.GetSize() * factor, 1.0), font.GetStyle());
}

// With a scale other than 1.0 and a second font, the second font is measured and its extent
// multiplied by the scale. In the other cases the first font is measured and its extent is
// returned as it is, so a caller without a second font must pass one that already has the wanted
// size.
void ZTRichTextInput::MeasureString(SSize& out, const ZTString& text, const ZTFont& font, const ZTFont* second,
                                    double scale) {
    int32_t w = 0, h = 0;
    if (scale != 1.0 && second) {
        second->GetTextExtent(text, 0, w, h);
        out = SSize{ScaleLengthBy(w, scale), ScaleLengthBy(h, scale)};
        return;
    }
    font.GetTextExtent(text, 0, w, h);
    out = SSize{w, h};
}

// The Scale functions turn layout units into display pixels in place, and the Unscale functions go
// the other way.
void ZTRichTextInput::ScaleLength(int32_t& length) { length = ScaleLengthBy(length, m_displayScale); }
void ZTRichTextInput::ScaleRect(SRect& rect) { rect = ScaleRectBy(rect, m_displayScale); }
void ZTRichTextInput::ScalePoint(SPoint& point) { point = ScalePointBy(point, m_displayScale); }
void ZTRichTextInput::ScaleSize(SSize& size) {
    const SPoint p = ScaleSizeBy(SPoint{size.width, size.height}, m_displayScale);
    size = SSize{p.x, p.y};
}
// Rounding loses information, so scaling and unscaling is not an exact round trip: at scale 0.1 a
// length of 3 becomes 0 and comes back as 0.
void ZTRichTextInput::UnscaleLength(int32_t& length) {
    if (m_displayScale != 1.0) length = ScaleLengthBy(length, 1.0 / m_displayScale);
}
void ZTRichTextInput::UnscaleRect(SRect& rect) {
    if (m_displayScale != 1.0) rect = ScaleRectBy(rect, 1.0 / m_displayScale);
}
void ZTRichTextInput::UnscalePoint(SPoint& point) {
    if (m_displayScale != 1.0) point = ScalePointBy(point, 1.0 / m_displayScale);
}
void ZTRichTextInput::UnscaleSize(SSize& size) {
    if (m_displayScale == 1.0) return;
    const SPoint p = ScaleSizeBy(SPoint{size.width, size.height}, 1.0 / m_displayScale);
    size = SSize{p.x, p.y};
}

// m_contentSize is kept in layout units by Relayout, while the caller receives display pixels.
void ZTRichTextInput::GetContentSize(SSize& out) const {
    out = SSize{ScaleLengthBy(m_contentSize.width, m_displayScale), ScaleLengthBy(m_contentSize.height, m_displayScale)};
}

// Answers in layout units, whereas the base class answers in pixels. Code here that needs pixels,
// such as the scroll arithmetic, names ZTTextInput::GetTextAreaSize explicitly; mixing up the two
// only shows when the scale is not 1.0.
void ZTRichTextInput::GetTextAreaSize(SSize& out) const {
    ZTTextInput::GetTextAreaSize(out);
    if (m_displayScale == 1.0) return;
    out = SSize{ScaleLengthBy(out.width, 1.0 / m_displayScale), ScaleLengthBy(out.height, 1.0 / m_displayScale)};
}

// Changes the scale, lays the text out again and then puts the scroll position back so that the
// content in the middle of the area stays in the middle. Scales below 0.1 are raised to 0.1, since
// the unscaling functions divide by this value.
void ZTRichTextInput::SetDisplayScale(double scale) {
    if (scale < 0.1) scale = 0.1;
    const SPoint old = m_scroll;
    const double before = m_displayScale;
    m_displayScale = scale;
    // The scroll is cleared for the relayout; the old position is meaningful only in the old scale
    // and is converted below.
    m_scroll = SPoint{0, 0};
    Relayout();
    // A previous scale of zero cannot be divided by, so in that case the scroll stays at the
    // origin.
    if (before != 0.0) {
        SSize area;
        ZTTextInput::GetTextAreaSize(area);
        double w = area.width;
        const double h = area.height;
        // In vertical text the origin is at the right edge and x runs negative to the left, so the
        // middle of the area lies half a width on the negative side.
        if (old.x < 0) w = -w;
        // Takes the middle of the area, rescales it and steps back half the area. With width 200,
        // scroll 100 and a change from 1 to 2, the result is (100 + 100) * 2 - 100 = 300. An axis
        // that stood at 0 stays at 0, so text at its beginning does not drift.
        const int32_t x = old.x != 0 ? ToInt32(std::floor((w / 2 + old.x) * scale / before - w / 2)) : 0;
        const int32_t y = old.y != 0 ? ToInt32(std::floor((h / 2 + old.y) * scale / before - h / 2)) : 0;
        if (x != 0 || y != 0) {
            m_scroll = SPoint{x, y};
            // The converted position may lie outside the new content, so it is clamped only after
            // Relayout has set the new content size.
            ClampScroll();
        }
    }
    NotifyLayoutChanged();
}

// ---- Frames ------------------------------------------------------------------------------------------------

int32_t ZTRichTextInput::GetFrameCount() const { return m_frameCount; }

// Recomputes the content size and the offsets of the frames from m_frameCount, so pagination has
// to run first. Outside frame mode nothing is changed.
int32_t ZTRichTextInput::UpdateFrameExtent() {
    if (!m_frameMode) return IsVertical() ? 1 : 0;
    const bool vertical = IsVertical();
    const int32_t n = m_frameCount;
    const int32_t W = m_textFrame.width, H = m_textFrame.height, G = m_frameGap;
    // Frames stand side by side in vertical text and one below the other in horizontal text. Three
    // frames of 800 with a gap of 10 take 3 * 800 + 2 * 10 = 2420; the product is formed in 64
    // bits because many frames could exceed an int.
    const int64_t total = int64_t(n) * (vertical ? W : H) + int64_t(n - 1) * G;
    // Half the int range is the limit, which leaves room for adding the offsets to the total
    // below.
    const int32_t T = int32_t(std::clamp<int64_t>(total, 0, std::numeric_limits<int32_t>::max() / 2));
    m_contentSize = vertical ? SSize{T, H} : SSize{W, T};
    m_frameOffsetX = 20;
    m_frameOffsetY = 20;
    SSize area;
    GetTextAreaSize(area);
    // Only the direction across the row of frames is centred, and the offset does not drop below
    // 20. For a horizontal text area 800 wide and a frame 600 wide the offset is 100, and the
    // content width becomes 600 + 2 * 100 = 800.
    if (vertical) m_frameOffsetY = std::max(20, (area.height - m_contentSize.height) / 2);
    else m_frameOffsetX = std::max(20, (area.width - m_contentSize.width) / 2);
    m_contentSize.width += 2 * m_frameOffsetX;
    m_contentSize.height += 2 * m_frameOffsetY;
    return 2 * m_frameOffsetX;
}

void ZTRichTextInput::FrameLines(int32_t frame, int32_t& first, int32_t& end) const {
    // frame counts from 0; lines from 1.
    first = GetFrameStart(frame) + 1;
    end = frame + 1 < int32_t(m_frameStarts.size()) ? GetFrameStart(frame + 1) + 1 : m_lineCount + 1;
    // Both ends are held to one past the last line and end is not before first, so outdated frame
    // starts give an empty range and not an inverted one.
    first = std::min(first, m_lineCount + 1);
    end = std::clamp(end, first, m_lineCount + 1);
}

// Gives the rectangle of a frame, counted from 0, in layout units. The outer form is the whole
// frame; the inner form takes off the margins and may shift the result so that the lines are
// placed evenly, which moves the rectangle but keeps its size.
SRect ZTRichTextInput::GetFrameRect(int32_t i, bool inner) {
    const bool vertical = IsVertical();
    const int32_t W = m_textFrame.width, H = m_textFrame.height, G = m_frameGap;
    SRect r;
    if (vertical) {
        // Vertical frames run leftwards from x = 0. With width 600, offset 20 and gap 10, frame 0
        // spans -620 to -20 and frame 1 spans -1230 to -630.
        r.left = -((i + 1) * W) - m_frameOffsetX - i * G;
        r.top = m_frameOffsetY;
    } else {
        r.left = m_frameOffsetX;
        r.top = i * H + m_frameOffsetY + i * G;
    }
    r.right = r.left + W;
    r.bottom = r.top + H;
    if (!inner) return r;
    r.left += m_textFrame.leftMargin;
    r.right -= m_textFrame.rightMargin;
    r.top += m_textFrame.topMargin;
    r.bottom -= m_textFrame.bottomMargin;
    // Other placements start the lines directly at the margin; the rest of the method only works
    // out the shift for placement 2.
    if (m_textFrame.linePlacement != 2) return r;
    const int32_t A = vertical ? r.right - r.left : r.bottom - r.top;
    // A pitch of 0 is replaced by 1 because it is used as a divisor.
    const int32_t p = GetLinePitch() == 0 ? 1 : GetLinePitch();
    // Half of what whole lines leave over: 100 units with a pitch of 30 hold three lines and leave
    // 10, so u is 5. At least one line is counted, which makes u negative when the pitch is larger
    // than the space.
    int32_t u = (A - p * std::max(A / p, 1)) / 2;
    // FirstLineOfFrame counts frames from 1 while i counts from 0, hence i + 1 here and i + 2 for
    // the frame that follows.
    const int32_t first = FirstLineOfFrame(i + 1);
    const int32_t end = i + 1 < m_frameCount ? FirstLineOfFrame(i + 2) : m_lineCount + 1;
    int64_t S = 0;
    bool uniform = true;
    bool forced = false;
    int32_t e = -1;
    for (int32_t line = std::max(first, 1); line < end && line <= m_lineCount; ++line) {
        const int32_t x = ExtentOf(line);
        if (e < 0) e = x;
        else if (x != e) uniform = false;
        S += x;
        // A line carrying the break bit is the last one of its frame, and the frame may end well
        // before it is full.
        if (m_lineExtents[size_t(line - 1)] & kFrameBreakBit) {
            forced = true;
            break;
        }
    }
    // When the lines share one extent that differs from the pitch, the leftover is worked out
    // again with that extent, as for text set entirely in a larger run font.
    if (e >= 0 && uniform && e != p) {
        const int32_t e1 = e == 0 ? 1 : e;
        u = (A - e1 * std::max(A / e1, 1)) / 2;
    }
    if (S > 0) {
        const int32_t v = int32_t((int64_t(A) - S) / 2);
        const bool last = i + 1 >= m_frameCount;
        // A frame filled by the text centres its real lines (v). The last frame, or one ended by a
        // break, keeps the shift of a full frame: with one line of 30 in 100 units, v would be 35,
        // but u = 5 is kept so that a short frame begins where the full ones do.
        if (u >= v || !(last || forced)) u = v;
    }
    // A negative shift would push the lines over the opening margin, so it is dropped. Vertical
    // lines advance to the left, hence the negative offset.
    if (u > 0) {
        if (vertical) r.Offset(-u, 0);
        else r.Offset(0, u);
    }
    return r;
}

int32_t ZTRichTextInput::FrameOfLine(int32_t line) {
    if (line == 0) return 0;
    const int32_t count = int32_t(m_frameStarts.size());
    for (int32_t f = 1; f <= count; ++f) {
        const int32_t start = m_frameStarts[size_t(f - 1)];
        const int32_t next = f < count ? m_frameStarts[size_t(f)] : m_lineCount;
        if (start <= line - 1 && line - 1 < next) return f;
    }
    return 1;
}

int32_t ZTRichTextInput::FirstLineOfFrame(int32_t frame) {
    if (frame == 0) return 0;
    if (frame >= 1 && frame <= int32_t(m_frameStarts.size())) return m_frameStarts[size_t(frame - 1)] + 1;
    return m_lineCount;
}

int32_t ZTRichTextInput::FrameStartIndex(int32_t frame) { return GetLineStart(FirstLineOfFrame(frame)); }
int32_t ZTRichTextInput::FrameOfIndex(int32_t index) { return FrameOfLine(GetLineOfPosition(index)); }

// Takes a frame counted from 1 and clamps it, so 0 goes to the first frame and a number that is
// too large to the last.
void ZTRichTextInput::ScrollToFrame(int32_t frame) {
    const int32_t i = std::clamp(frame - 1, 0, std::max(m_frameCount - 1, 0));
    SRect R = GetFrameRect(i, false);
    // The scroll position is in pixels and frame rectangles are in layout units, so the rectangle
    // is scaled before the two are combined.
    if (IsScaled(m_displayScale)) R = ScaleRectBy(R, m_displayScale);
    SSize area;
    ZTTextInput::GetTextAreaSize(area);
    SPoint s = m_scroll;
    if (IsVertical()) {
        // In vertical text scroll.x is the right edge of what is visible. A frame from -620 to -20
        // in an area 800 wide gives -20 + 100 = 80, which shows -720 to 80 with the frame in the
        // middle. A frame larger than the area is aligned at its beginning.
        s.x = R.right;
        if (R.right - R.left < area.width) s.x += (area.width - (R.right - R.left)) / 2;
    } else {
        s.y = R.top;
        if (R.bottom - R.top < area.height) s.y -= (area.height - (R.bottom - R.top)) / 2;
    }
    if (s == m_scroll) return;
    m_scroll = s;
    NotifyScrolled();
    ClampScroll();
    InvalidateAll();
}

// ---- Lines -------------------------------------------------------------------------------------------------

int32_t ZTRichTextInput::LineUnitsEnd(int32_t line) const {
    const int32_t n = Text().GetLength();
    // For each line but the last, the end is the start of the next one, so the units of a hard
    // break count as part of the line they end.
    if (line < m_lineCount) return std::min(GetLineStart(line + 1), n);
    // The last line has no following start, so its end is taken from the paragraph it starts in
    // and held to the text length.
    const SRange p = m_rich.GetParagraphRange(SRange{GetLineStart(line), 0});
    return std::clamp(p.start + p.length, 0, n);
}

// Adds the extents of the lines from `from` up to, but not including, `to`. The mask removes the
// frame break bit stored in the same word, and the sum is 64 bits wide because many tall lines
// exceed an int. The cost grows with the number of lines.
int64_t ZTRichTextInput::SumExtents(int32_t from, int32_t to) const {
    int64_t sum = 0;
    for (int32_t line = std::max(from, 1); line < to && line <= int32_t(m_lineExtents.size()); ++line)
        sum += m_lineExtents[size_t(line - 1)] & kExtentMask;
    return sum;
}

int32_t ZTRichTextInput::CountLinesInRange(SRange range) {
    // An empty range still stands on one line, the line of the caret.
    if (range.length <= 0) return 1;
    const int32_t end = range.start + range.length;
    const int32_t endLine = GetLineOfPosition(end);
    int32_t count = endLine - GetLineOfPosition(range.start);
    // A range that ends exactly at a line's start does not reach into that line. With lines
    // starting at 0, 10 and 20, the range from 5 to 20 touches 2 lines and the range from 5 to 21
    // touches 3.
    if (GetLineStart(endLine) != end) ++count;
    return count;
}

bool ZTRichTextInput::GetLineRange(int32_t line, SRange* out) {
    const int32_t n = Text().GetLength();
    if (line < 1 || line > m_lineCount) return false;
    const int32_t start = GetLineStart(line);
    if (start > n) return false;
    // An empty line has its last unit one before its start, which the length below turns into 0.
    const int32_t last = LineUnitsEnd(line) - 1;
    if (last >= n) return false;
    // The out pointer may be null for callers that only ask whether the line exists.
    if (out) *out = SRange{start, std::max(last - start + 1, 0)};
    return true;
}

void ZTRichTextInput::GetLineBounds(SRect& out, int32_t line) {
    const double s = m_displayScale;
    const int64_t before = SumExtents(1, line);
    const int32_t e = ExtentOf(line);
    double l, t, r, b;
    if (IsVertical()) {
        t = m_scroll.y;
        b = double(m_scroll.y) + m_contentSize.height;
        // Vertical lines are stacked from the right edge of the content, so the extents of the
        // earlier lines are subtracted from it.
        r = double(m_scroll.x) + m_contentSize.width - double(before);
        l = r - e;
    } else {
        l = m_scroll.x;
        r = double(m_scroll.x) + m_contentSize.width;
        t = double(m_scroll.y) + double(before);
        b = t + e;
    }
    // The near edges are rounded down and the far edges up, so the pixel rectangle covers the
    // scaled line completely.
    out = SRect{ToInt32(std::floor(l * s)), ToInt32(std::floor(t * s)), ToInt32(std::ceil(r * s)), ToInt32(std::ceil(b * s))};
}

int32_t ZTRichTextInput::GetLineHeight(int32_t line) const {
    // The extent of a line depends on its run fonts, rubies and objects; only a line without a
    // stored extent takes the uniform height of the plain engine.
    if (line >= 1 && line <= m_lineCount && line <= int32_t(m_lineExtents.size())) return ExtentOf(line);
    return ZTTextInput::GetLineHeight(line);
}

// The length available to a line in layout units, which the alignment shift in GetLineOrigin is
// measured against.
int32_t ZTRichTextInput::GetLineExtent() const {
    if (m_frameMode) {
        return IsVertical() ? m_textFrame.height - m_textFrame.topMargin - m_textFrame.bottomMargin
                            : m_textFrame.width - m_textFrame.leftMargin - m_textFrame.rightMargin;
    }
    if (IsLayoutOwnerManaged()) {
        SSize content;
        GetContentSize(content);
        const int32_t v = IsVertical() ? content.height : content.width;
        // GetContentSize answers in pixels, so the value is divided by the scale to get back to
        // layout units.
        return m_displayScale != 1.0 ? int32_t(v / m_displayScale) : v;
    }
    return ZTTextInput::GetLineExtent();
}

// Finds where a line begins, working in two directions: `along` the line and `across` the lines.
// Across is counted as a positive distance to the left in vertical text and only becomes a
// negative x at the end.
void ZTRichTextInput::GetLineOrigin(SPoint& out, int32_t line) {
    const bool vertical = IsVertical();
    int64_t along = 0, across = 0;
    int32_t from = 1;
    if (m_frameMode) {
        const int32_t f = FrameOfLine(line);
        const SRect R = GetFrameRect(f - 1, true);
        along = vertical ? R.top : R.left;
        across = vertical ? -int64_t(R.right) : R.top;
        // Inside a frame only the frame's own lines are added, since its rectangle already stands
        // for everything before it.
        from = FirstLineOfFrame(f);
    }
    across += SumExtents(from, line);
    // The origin of a vertical line is its left edge, so its own extent is added too. With the
    // frame's right edge at -20 and lines of 30, the second line gets 20 + 30 + 30 = 80, that is x
    // = -80, and covers -80 to -50.
    if (vertical) across += ExtentOf(line);
    int32_t alignment = m_alignment;
    int paragraph = 0;
    const int32_t first = GetLineStart(line);
    // An alignment set on the paragraph takes precedence over that of the whole text.
    if (m_rich.GetParagraphAlignmentRun(first, paragraph) > 0) alignment = paragraph;
    if (alignment == 1 || alignment == 2) {
        const int32_t w = GetRangeAdvance(SRange{first, LineUnitsEnd(line) - first});
        int32_t shift = GetLineExtent() - w;
        // With an extent of 500 and a line of 300, alignment 1 moves the line by 200 to the far
        // end and alignment 2 by 100 to the middle.
        if (alignment == 2) shift /= 2;
        // A line longer than the extent is not moved back, so its beginning stays where unaligned
        // text begins.
        along += std::max(shift, 0);
    }
    const int32_t a = HeldCoordinate(along);
    const int32_t c = HeldCoordinate(across);
    out = vertical ? SPoint{-c, a} : SPoint{a, c};
}

void ZTRichTextInput::GetPositionPoint(SPoint& out, int32_t position) {
    const int32_t line = GetLineOfPosition(position);
    GetLineOrigin(out, line);
    const int32_t start = GetLineStart(line);
    // A position at the line's start needs no measuring; the origin already includes the alignment
    // shift.
    if (position <= start) return;
    const int32_t advance = GetRangeAdvance(SRange{start, position - start});
    if (IsVertical()) out.y += advance;
    else out.x += advance;
}

// Turns a point in layout units, relative to the text origin, into a text index in three steps:
// the frame, then the line by adding up extents, then the unit by measuring ever longer prefixes.
// Points outside the text go to the nearest frame and line.
int32_t ZTRichTextInput::HitTest(int32_t x, int32_t y) {
    const bool vertical = IsVertical();
    int32_t first = 1, end = m_lineCount + 1;
    int64_t pos = 0;
    if (m_frameMode) {
        int32_t f = 0;
        for (; f + 1 < m_frameCount; ++f) {
            const SRect R = GetFrameRect(f, false);
            // Each frame owns half of the gap on either side. With the bottom at 820 and a gap of
            // 10, y = 824 still belongs to the upper frame and y = 825 to the next one.
            const bool beyond = vertical ? x < R.left - m_frameGap / 2 : y >= R.bottom + m_frameGap / 2;
            if (!beyond) break;
        }
        FrameLines(f, first, end);
        const SRect inner = GetFrameRect(f, true);
        pos = vertical ? inner.right : inner.top;
    }
    // Holds a valid line in case the frame has no lines, because the loop below would then not set
    // one.
    int32_t line = std::max(std::min(first, m_lineCount), 1);
    for (int32_t l = first; l < end; ++l) {
        // Recorded before the test, so a point past the last line ends up on the last line.
        line = l;
        const int64_t e = ExtentOf(l);
        const int64_t far = vertical ? pos - e : pos + e;
        if (vertical ? far <= x : y < far) break;
        pos = far;
    }
    SPoint o;
    GetLineOrigin(o, line);
    const int32_t offset = vertical ? y - o.y : x - o.x;
    const int32_t start = GetLineStart(line);
    const int32_t lineEnd = LineUnitsEnd(line);
    const int32_t n = Text().GetLength();
    const char16_t* units = Text().GetBuffer();
    int32_t h = start;
    while (h < lineEnd) {
        const char16_t u = units[h];
        // Stopping at the break keeps the answer on this line; behind the break the index would
        // belong to the next one.
        if (IsHardLineBreak(u)) break;
        // The two halves of a surrogate pair are passed together, so the answer does not split a
        // character.
        const int32_t c = (u >= 0xD800 && u <= 0xDBFF && h + 1 < lineEnd) ? 2 : 1;
        // The prefix is measured from the line's start each time because an upright run counts
        // once as a whole and single advances cannot simply be added up.
        if (GetRangeAdvance(SRange{start, h + c - start}) > offset) break;
        h += c;
    }
    if (h < lineEnd && !IsControlUnit(units[h])) {
        const int32_t c = (units[h] >= 0xD800 && units[h] <= 0xDBFF && h + 1 < lineEnd) ? 2 : 1;
        const int32_t a = GetRangeAdvance(SRange{start, h - start});
        const int32_t b = GetRangeAdvance(SRange{start, h + c - start});
        // Chooses the nearer side of the unit the point falls in. For a unit from 20 to 30, offset
        // 26 gives 10 < 12 and goes behind it, while offset 25 gives 10 < 10 and stays in front.
        if ((b - a) < 2 * (offset - a)) h += c;
    }
    return std::min(h, n);
}

// ---- Advances ------------------------------------------------------------------------------------------------

int32_t ZTRichTextInput::GetRangeAdvance(const SRange& range) {
    // The text length and the end are not constant, since the loop lowers them when the text
    // changes while it is being measured.
    int32_t n = Text().GetLength();
    int32_t start = std::clamp(range.start, 0, n);
    // Start and length are added in 64 bits so that a very large length meaning "to the end" does
    // not overflow.
    int32_t end = std::clamp(int32_t(std::min<int64_t>(int64_t(range.start) + range.length, n)), start, n);
    if (end <= start) return 0;
    const bool vertical = IsVertical();
    const int32_t tcyLimit = vertical ? m_tateChuYoko : 0;
    EnsureMeasuringCache();
    // The platform font is opened once for the whole loop and closed after it. The loop is left
    // only by its condition or by break; a return inside it would skip the closing.
    const bool wholeOpen = m_measuringCache->OpenPlatformFont();
    std::unique_ptr<ZTFontWork> runWork;
    // A length of -1 marks the run as not yet fetched, which forces a lookup on the first pass.
    SRange fontRun{0, -1};
    SRange objectRun{0, -1};
    bool hasObject = false;
    uint8_t object[kObjectRecordSize] = {};
    double sum = 0.0;
    static const char16_t kIdeograph[1] = {0x4E9C};
    for (int32_t i = start; i < end;) {
        const char16_t* units = Text().GetBuffer();
        if (i < fontRun.start || i >= fontRun.start + fontRun.length || fontRun.length < 0) {
            SRichCharacterAttributes record;
            // The font of the previous run is dropped first, so a run without attributes falls
            // back to the whole-text font.
            runWork.reset();
            if (m_rich.GetCharacterAttributes(i, record, &fontRun) > 0) {
                if (auto font = GetRunFont(m_font, record, nullptr)) {
                    runWork = std::make_unique<ZTFontWork>(*font);
                    if (!runWork->OpenPlatformFont()) runWork.reset();
                }
            }
            // A lookup without a usable range is treated as covering one unit, and the next index
            // asks again.
            if (fontRun.length <= 0) fontRun = SRange{i, 1};
        }
        if (i < objectRun.start || i >= objectRun.start + objectRun.length || objectRun.length < 0) {
            hasObject = m_rich.GetInlineObject(i, object, kObjectRecordSize, &objectRun) > 0;
            if (objectRun.length <= 0) objectRun = SRange{i, 1};
        }
        ZTFontWork* work = runWork ? runWork.get() : (wholeOpen ? m_measuringCache : nullptr);
        char16_t c = units[i];
        // A tab is measured as a space; as a control unit it would otherwise add nothing.
        if (c == 0x09) c = 0x20;
        if (IsHardLineBreak(c)) break;
        // An object adds its size once, at the first unit of its run, and the index then moves
        // past the whole run.
        if (hasObject && objectRun.start == i) {
            if (rich::Get32(object + 24) != 0 && m_frameMode) {
                // The size of the inner rectangle is the same for each frame, so frame 0 serves
                // for an object standing in any of them.
                const SRect inner = GetFrameRect(0, true);
                sum += (vertical ? inner.bottom - inner.top : inner.right - inner.left) - 2;
            } else {
                sum += rich::Get32(object + (vertical ? 4 : 0));
            }
            i = std::min(objectRun.start + std::max(objectRun.length, 1), end);
            continue;
        }
        if (IsControlUnit(c)) {
            ++i;
            continue;
        }
        SRange run;
        // The run is found in the whole text; a range ending inside it still counts it once.
        if (tcyLimit > 0 && FindTateChuYokoRun(i, n, tcyLimit, run) && run.start == i) {
            // An upright run takes one ideograph's advance along the line, whatever its number of
            // characters; its own width lies across the line.
            if (work) {
                sum += work->MeasureUnits(kIdeograph, 1);
            } else {
                int32_t w = 0, h = 0;
                m_font.GetTextExtent(ZTString(kIdeograph, 1), 0, w, h);
                sum += vertical ? h : w;
            }
            i = std::min(run.start + run.length, end);
            continue;
        }
        const int32_t count = (c >= 0xD800 && c <= 0xDBFF && i + 1 < end) ? 2 : 1;
        if (work) {
            const char16_t one[1] = {c};
            sum += count == 1 ? work->MeasureUnits(one, 1) : work->MeasureUnits(units + i, 2);
        } else {
            // No font work: the extent of everything measured so far, with the whole-text font.
            int32_t w = 0, h = 0;
            m_font.GetTextExtent(ZTString(units + start, i + count - start), 0, w, h);
            sum = vertical ? h : w;
        }
        i += count;
        // The font machinery may call back and change the text.
        n = Text().GetLength();
        // The end may only shrink here: if the text grows during measuring, the added units are
        // not part of the requested range.
        end = std::min(end, n);
    }
    if (wholeOpen) m_measuringCache->ClosePlatformFont();
    // The tolerance absorbs errors from adding doubles: a sum of 30.0000000001 gives 30, where a
    // plain ceil would give 31.
    return ToInt32(std::ceil(sum - 1e-9));
}

// Measures the upright runs of a vertical line with the whole-text font and answers the largest
// width across the line, or 0 for horizontal text, an unknown line or a font that does not open.
int32_t ZTRichTextInput::GetWidestUprightRun(int32_t line) {
    if (!IsVertical() || line < 1 || line > m_lineCount) return 0;
    EnsureMeasuringCache();
    if (!m_measuringCache->OpenPlatformFont()) return 0;
    const int32_t n = Text().GetLength();
    const int32_t start = GetLineStart(line);
    const int32_t end = LineUnitsEnd(line);
    double widest = 0;
    for (int32_t i = start; i < end; ++i) {
        SRange run;
        if (NextTextSegment(i, n, m_tateChuYoko, run) && run.start >= start && run.start < end &&
            run.start + run.length <= n) {
            widest = std::max(widest, m_measuringCache->MeasureUnits(Text().GetBuffer() + run.start, run.length));
            // Moves to the run's last unit, and the loop's own increment then steps past it, so no
            // run is measured twice.
            i = std::max(i, run.start + run.length - 1);
        }
    }
    m_measuringCache->ClosePlatformFont();
    return ToInt32(std::ceil(widest));
}

// Gives the rectangle of the k-th line of a range, with k counted from 0, relative to the outer
// corner of the line's frame. The answer is false for a k out of range, and also for a fully
// covered line without any advance, whose rectangle is filled in nevertheless.
bool ZTRichTextInput::GetRangeLineRect(SRange range, int32_t k, SRect* out, int32_t* frame) {
    if (k < 0 || k >= CountLinesInRange(range)) return false;
    const bool vertical = IsVertical();
    const int32_t L = GetLineOfPosition(range.start) + k;
    const int32_t f = m_frameMode ? FrameOfLine(L) : 1;
    const SRect outer = m_frameMode ? GetFrameRect(f - 1, false) : SRect{0, 0, 0, 0};
    const int32_t E = ExtentOf(L);
    SPoint P, Q;
    GetPositionPoint(P, k == 0 ? range.start : GetLineStart(L));
    const int32_t endIndex = range.start + range.length;
    bool answer = true;
    // The line holding the range's end stops at that position; the lines before it run to the end
    // of their own text.
    if (L == GetLineOfPosition(endIndex)) {
        GetPositionPoint(Q, endIndex);
    } else {
        const int32_t first = GetLineStart(L);
        const int32_t w = GetRangeAdvance(SRange{first, LineUnitsEnd(L) - first});
        if (w == 0) answer = false;
        Q = P;
        if (vertical) Q.y += w;
        else Q.x += w;
    }
    const int32_t g = GetLineSpacing();
    if (vertical) {
        // P and Q become opposite corners: Q already stands at the far end along the line and is
        // now moved across it by the line's extent.
        Q.x += E;
        P.x -= 1;
        P.y -= 1;
        Q.y -= 1;
        if (g / 2 > 1) {
            P.x += g / 2 - 1;
            Q.x -= g / 2 - 2;
        }
    } else {
        Q.y += E;
        P.y -= 1;
        // Takes about half the line spacing off each side, so rectangles of neighbouring lines do
        // not fill the space between them. With spacing 8, a line of extent 30 at y 100 gets top
        // 101 and bottom 128. A spacing below 4 leaves the sides as they are.
        if (g / 2 > 1) {
            Q.y -= g / 2 - 1;
            P.y += g / 2 - 2;
        }
    }
    SRect r{std::min(P.x, Q.x), std::min(P.y, Q.y), std::max(P.x, Q.x) + 1, std::max(P.y, Q.y) + 1};
    r.Offset(-outer.left, -outer.top);
    if (out) *out = r;
    if (frame) *frame = f;
    return answer;
}

// ---- Scrolling -----------------------------------------------------------------------------------------------

void ZTRichTextInput::GetTextOrigin(SPoint& out, const SRect& area) {
    // Vertical text starts at the top right corner and grows to negative x, so its origin is the
    // right edge of the area.
    out = IsVertical() ? SPoint{area.right, area.top} : SPoint{area.left, area.top};
    out.x -= m_scroll.x;
    out.y -= m_scroll.y;
}

void ZTRichTextInput::ScrollToCaret() {
    const bool vertical = IsVertical();
    int32_t c = m_selection.start;
    // With a selection the caret is at the end that moves: if the selection starts at the anchor,
    // that is its far end.
    if (m_selection.length > 0 && m_selection.start == m_anchor) c = m_selection.start + m_selection.length;
    SPoint p;
    GetPositionPoint(p, c);
    const int32_t E = ExtentOf(GetLineOfPosition(c));
    SRect box = vertical ? SRect{p.x, p.y, p.x + E, p.y + m_caretWidth} : SRect{p.x, p.y, p.x + m_caretWidth, p.y + E};
    int32_t t = GetLinePitch();
    // The caret box and the step are brought to pixels because the scroll position and the base
    // class's area are in pixels.
    if (IsScaled(m_displayScale)) {
        box = ScaleRectBy(box, m_displayScale);
        t = ScaleLengthBy(t, m_displayScale);
    }
    SSize area;
    ZTTextInput::GetTextAreaSize(area);
    SPoint s = m_scroll;
    const int32_t left = vertical ? s.x - area.width : s.x;
    const int32_t right = vertical ? s.x : s.x + area.width;
    // A step of 0 would divide by zero, so the position is then left as it is.
    if (t != 0) {
        if (box.left < left) s.x -= t * ((left - box.left) / t + m_scrollLead);
        else if (box.right > right) s.x += t * ((box.right - right) / t + m_scrollLead);
        // Scrolls by whole steps with two extra, so the caret does not end up right at the edge.
        // With scroll 100, caret top 70 and step 20, the move is 20 * (30 / 20 + 2) = 60, down to
        // 40.
        if (box.top < s.y) s.y -= t * ((s.y - box.top) / t + 2);
        else if (box.bottom > s.y + area.height) s.y += t * ((box.bottom - (s.y + area.height)) / t + 2);
    }
    if (s == m_scroll) return;
    m_scroll = s;
    NotifyScrolled();
    ClampScroll();
}

} // namespace Zantor
