// Geometry of the plain text engine: coordinates, measurements, scrolling, the four drawing passes and the
// redraw requests.
#include <algorithm>
#include <cmath>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFontMeasuring.h"
#include "framework/graphics/text/ZTLegacyFont.h"
#include "framework/ui/text/ZTLineBreakRules.h"
#include "framework/ui/text/ZTTextInput.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {

// The cast drops the fraction toward zero, so 12.9 becomes 12 and -12.9 becomes -12.
int32_t Truncated(double value) { return int32_t(value); }

// Intersect changes the rectangle it is called on, so the test works on a copy and the caller's
// rectangles stay as they were.
bool Overlaps(const SRect& a, const SRect& b) {
    SRect r = a;
    return r.Intersect(b);
}

} // namespace

// ---- Areas and coordinates ----------------------------------------------------------------------------

void ZTTextInput::GetTextAreaSize(SSize& out) const {
    // The margin is taken off on both sides: a frame 100 wide with a margin of 5 leaves 90.
    // Nothing is clamped here, so a frame narrower than its two margins gives a negative size.
    out = SSize{m_frame.right - m_frame.left - 2 * m_margins.width, m_frame.bottom - m_frame.top - 2 * m_margins.height};
}

SRect ZTTextInput::GetTextArea() const {
    SRect area = m_frame;
    area.left += m_margins.width;
    area.right -= m_margins.width;
    area.top += m_margins.height;
    area.bottom -= m_margins.height;
    return area;
}

// This rectangle is in content coordinates: it starts at the scroll position and not at the frame,
// unlike GetTextArea.
void ZTTextInput::GetTextAreaRect(SRect& out) const {
    SPoint p;
    GetScrollPosition(p);
    SSize size;
    GetTextAreaSize(size);
    out = SRect{p.x, p.y, p.x + size.width, p.y + size.height};
}

// The room available along a line, which is the height when lines run downwards. Alignment offsets
// are computed from it.
int32_t ZTTextInput::GetLineExtent() const {
    SSize size;
    GetTextAreaSize(size);
    return IsVertical() ? size.height : size.width;
}

void ZTTextInput::GetTextOrigin(SPoint& out, const SRect& area) {
    out = IsVertical() ? SPoint{area.right - m_linePitch, area.top} : SPoint{area.left, area.top};
    out.x += m_textOffset.x - m_scroll.x;
    out.y += m_textOffset.y - m_scroll.y;
}

// Without a live owner the input coordinates come back unchanged. ViewToText undoes exactly these
// terms, so a change to one of the two methods needs the opposite change in the other.
void ZTTextInput::TextToView(SPoint& out, int32_t x, int32_t y) const {
    out = SPoint{x, y};
    if (!m_owner.lock()) return;
    out.x = x + m_textOffset.x - m_scroll.x + m_margins.width + m_frame.left;
    out.y = y + m_textOffset.y - m_scroll.y + m_margins.height + m_frame.top;
    if (IsVertical()) {
        out.x += m_frame.right - m_frame.left;
        out.y += m_margins.height;
    }
}

void ZTTextInput::ViewToText(SPoint& out, int32_t x, int32_t y) const {
    out = SPoint{x, y};
    if (!m_owner.lock()) return;
    out.x = x - m_textOffset.x + m_scroll.x - m_margins.width - m_frame.left;
    out.y = y - m_textOffset.y + m_scroll.y - m_margins.height - m_frame.top;
    if (IsVertical()) {
        out.x -= m_frame.right - m_frame.left;
        out.y -= m_margins.height;
    }
}

// ---- Measurements ------------------------------------------------------------------------------------------

void ZTTextInput::UpdateLinePitch() {
    // The pitch comes from the extent of one sample letter, taking its width for vertical text and
    // its height otherwise. It therefore depends on the font, the orientation and the spacing, and
    // is out of date once one of them changes until this runs again.
    int32_t w = 0, h = 0;
    m_font.GetTextExtent(ZTString("a"), 0, w, h);
    // A negative spacing must not make the pitch, a divisor, 0 or less.
    m_linePitch = std::max((IsVertical() ? w : h) + m_lineSpacing, 1);
}

// Every line has the same height, so the line number is ignored.
int32_t ZTTextInput::GetLineHeight(int32_t) const { return m_linePitch; }

// The range is first cut to the text: start -2 with length 5 becomes start 0 with 3 units. A range
// that is empty or lies past the end measures 0 by 0. The extent is taken with the measuring font
// and divided by its scale to return to layout units.
void ZTTextInput::MeasureRange(SSize& out, const SRange& range) {
    const int32_t n = Text().GetLength();
    out = SSize{0, 0};
    if (range.length <= 0 || range.start >= n) return;
    const int32_t start = std::max(range.start, 0);
    const int32_t count = std::min(range.start + range.length, n) - start;
    if (count <= 0) return;
    ZTFont font;
    const double scale = GetMeasuringFont(font);
    int32_t w = 0, h = 0;
    font.GetTextExtent(ZTString(GetDisplayUnits() + start, count), 0, w, h);
    out = SSize{Truncated(w / scale), Truncated(h / scale)};
}

int32_t ZTTextInput::GetRangeAdvance(const SRange& range) {
    SSize size;
    MeasureRange(size, range);
    return IsVertical() ? size.height : size.width;
}

// Entry i receives the advance of the units from start up to and including start + i. The vector
// is sized and zeroed first, so if no context opens or the measurement fails, callers can still
// index it and read advances of 0. Start and count are not cut to the text here; the caller must
// pass a range that lies inside it.
void ZTTextInput::MeasurePrefixAdvances(std::vector<int32_t>& out, int32_t start, int32_t count) {
    out.assign(size_t(std::max(count, 0)), 0);
    if (count <= 0) return;
    ZTFont font;
    const double scale = GetMeasuringFont(font);
    ZTFont::ZTLegacyFont* platform = font.GetLegacyFont();
    SFontMeasuringContext* context = platform ? platform->OpenMeasuringContext() : nullptr;
    if (!context) return;
    std::vector<INT> widths(size_t(count), 0);
    SIZE size{};
    // With a null fit pointer the maximum extent of 0 is ignored, so all units are measured. The
    // call fills in running totals, not the widths of single characters.
    const bool measured = GetTextExtentExPointW(static_cast<HDC>(context->dc),
                                                reinterpret_cast<LPCWSTR>(GetDisplayUnits() + start), count, 0,
                                                nullptr, widths.data(), &size);
    // The context is closed before the result is tested, so a failed measurement releases it too.
    CloseMeasuringContext(context);
    if (!measured) return;
    // Each running total is scaled and truncated separately, so rounding losses do not add up
    // along the line.
    for (int32_t i = 0; i < count; ++i) out[size_t(i)] = Truncated(widths[size_t(i)] / scale);
}

// Line numbers start at 1, and the last line ends at the text length because no further line start
// exists.
SRange ZTTextInput::GetDrawnLineRange(int32_t line) const {
    const int32_t start = GetLineStart(line);
    const int32_t end = line < m_lineCount ? GetLineStart(line + 1) : Text().GetLength();
    int32_t length = end - start;
    const char16_t* u = Text().GetBuffer();
    // Removes the line terminator from the range: a CR second from the end takes two units off, a
    // lone CR or LF takes one. A line of 3 units ending in CR LF keeps 1, and an empty line ending
    // in LF keeps 0.
    if (length >= 2 && u[end - 2] == 0x0D) length -= 2;
    else if (length >= 1 && (u[end - 1] == 0x0D || u[end - 1] == 0x0A)) length -= 1;
    return SRange{start, length};
}

// Alignment 0 needs no shift, 1 pushes the line to the far end and other values centre it. With an
// extent of 100 and a drawn length of 40 the offsets are 60 and 30. The lower bound of 0 keeps an
// overlong line starting at the near edge.
int32_t ZTTextInput::GetAlignmentOffset(int32_t line) {
    if (m_alignment == 0) return 0;
    const SRange drawn = GetDrawnLineRange(line);
    int32_t w = 0, h = 0;
    if (drawn.length > 0) m_font.GetTextExtent(ZTString(GetDisplayUnits() + drawn.start, drawn.length), 0, w, h);
    const int32_t e = IsVertical() ? h : w;
    const int32_t room = GetLineExtent() - e;
    return std::max(m_alignment == 1 ? room : room / 2, 0);
}

void ZTTextInput::GetLineOrigin(SPoint& out, int32_t line) {
    const int32_t f = GetAlignmentOffset(line);
    out = IsVertical() ? SPoint{-(line - 1) * m_linePitch, f} : SPoint{f, (line - 1) * m_linePitch};
}

// The caller names the line because the position at a line break is both the end of one line and
// the start of the next. Passing the line lets CompositionBars ask for the end of a line without
// landing on the following one. A position at or before the line start has an advance of 0.
SPoint ZTTextInput::PointOnLine(int32_t line, int32_t position) {
    const int32_t start = GetLineStart(line);
    SSize advance{0, 0};
    if (position > start) MeasureRange(advance, SRange{start, position - start});
    SPoint p = IsVertical() ? SPoint{-(line - 1) * m_linePitch, advance.height}
                            : SPoint{advance.width, (line - 1) * m_linePitch};
    if (m_alignment != 0) {
        if (IsVertical()) p.y += GetAlignmentOffset(line);
        else p.x += GetAlignmentOffset(line);
    }
    return p;
}

void ZTTextInput::GetPositionPoint(SPoint& out, int32_t position) { out = PointOnLine(GetLineOfPosition(position), position); }

// Walks from a to the first unit whose running advance exceeds the extent, and stops earlier at a
// hard break; if everything fits the result is b. The prefix vector must start at a. With an
// extent of 50 and advances of 20, 40 and 60 the result is a + 2. The result can be a itself when
// even the first character is too wide.
int32_t ZTTextInput::FindBreakIn(const std::vector<int32_t>& prefix, int32_t a, int32_t b, int32_t extent, bool rules) {
    const char16_t* units = GetDisplayUnits();
    int32_t r = a;
    while (r < b) {
        const char16_t u = units[r];
        // Silent control units are passed over without a width check, so they never cause a break
        // themselves.
        if (IsSilentControlUnit(u)) {
            ++r;
            continue;
        }
        if (IsHardLineBreak(u)) return r;
        // A surrogate pair is tested by the advance of its second unit and skipped as a whole, so
        // the walk does not stop in its middle.
        const int32_t length = (IsSurrogateUnit(u) && r + 1 < b) ? 2 : 1;
        if (prefix[size_t(r + length - 1 - a)] > extent) {
            if (!rules) return r;
            // With rules on, WrapBackoff tells how many units to step back from the overflow.
            // HitTest passes false because it needs the character actually under the point.
            return r - WrapBackoff(units, b, r, a);
        }
        r += length;
    }
    return b;
}

// The end is cut to the text length first, which keeps the measurement inside the buffer. An empty
// or reversed range returns the cut end without measuring.
int32_t ZTTextInput::FindBreakPosition(int32_t a, int32_t b, int32_t extent, bool rules) {
    b = std::min(b, Text().GetLength());
    if (a >= b) return b;
    // The advances of every prefix, measured at once: the same values as measuring each prefix alone.
    std::vector<int32_t> prefix;
    MeasurePrefixAdvances(prefix, a, b - a);
    return FindBreakIn(prefix, a, b, extent, rules);
}

// Takes text coordinates, picks the line by dividing by the pitch, then looks for the position
// along that line. A negative line index gives position 0, and a point beyond the last line is
// treated as being on it.
int32_t ZTTextInput::HitTest(int32_t x, int32_t y) {
    int32_t i = IsVertical() ? -(x / m_linePitch) : y / m_linePitch;
    if (i < 0) return 0;
    i = std::min(i, m_lineCount - 1);
    const int32_t line = i + 1;
    const int32_t coordinate = (IsVertical() ? y : x) - GetAlignmentOffset(line);
    const int32_t n = Text().GetLength();
    const int32_t start = GetLineStart(line);
    const int32_t end = line < m_lineCount ? GetLineStart(line + 1) : n;
    std::vector<int32_t> prefix;
    MeasurePrefixAdvances(prefix, start, end - start);
    int32_t h = start < end ? FindBreakIn(prefix, start, end, coordinate, false) : end;
    const char16_t* units = GetDisplayUnits();
    // A stop at a control unit, such as a line terminator, is kept as it is, so the hit stays in
    // front of it.
    if (h < end && !IsControlUnit(units[h])) {
        const int32_t u = IsSurrogateUnit(units[h]) ? 2 : 1;
        const int32_t before = h > start ? prefix[size_t(h - 1 - start)] : 0;
        const int32_t after = h + u <= end ? prefix[size_t(h + u - 1 - start)] : GetRangeAdvance(SRange{start, h + u - start});
        // Doubling avoids a division when testing for the middle of the character. Between
        // advances 20 and 30, coordinate 26 gives 10 < 12 and moves behind the character, while 25
        // gives 10 < 10 and stays in front.
        if (after - before < 2 * (coordinate - before)) h += u;
    }
    return std::min(h, n);
}

// ---- Scrolling ---------------------------------------------------------------------------------------------

void ZTTextInput::GetScrollPosition(SPoint& out) const {
    out = m_scroll;
    if (IsVertical()) {
        SSize area;
        GetTextAreaSize(area);
        // Vertical text stores its scroll as 0 or a negative distance from the right edge, while
        // callers see a distance from the left. With content 500 wide, an area of 200 and a stored
        // -100 the result is 200.
        out.x = std::max(m_contentSize.width - area.width + m_scroll.x, 0);
    }
}

// Reverses the conversion in GetScrollPosition: with content 500 and area 200, position 200 is
// stored as -100. ClampScroll compares against the value stored here, so a position already in
// range is kept as given.
void ZTTextInput::SetScrollPosition(const SPoint& position) {
    if (IsVertical()) {
        SSize area;
        GetTextAreaSize(area);
        m_scroll = SPoint{-std::max(0, m_contentSize.width - area.width - position.x), position.y};
    } else {
        m_scroll = position;
    }
    ClampScroll();
}

void ZTTextInput::ClampScroll() {
    SSize content = m_contentSize;
    SSize area;
    GetTextAreaSize(area);
    // A single line reserves room for the caret behind its last character. Alignment 1 does not
    // need it, because ComputeCaretRect moves the caret inwards at the end of the text.
    if (m_singleLine && m_alignment != 1) {
        if (IsVertical()) content.height += m_caretWidth;
        else content.width += m_caretWidth;
    }
    SPoint s = m_scroll;
    if (IsVertical()) {
        if (s.x - area.width < -content.width) s.x = area.width - content.width;
    } else if (s.x + area.width > content.width) {
        s.x = content.width - area.width;
    }
    if (s.y + area.height > content.height) s.y = content.height - area.height;
    // The bound at 0 comes after the far end bound and wins when the content is smaller than the
    // area: content 50 high in an area of 200 first gives -150, then 0. Vertical x runs the other
    // way, from area minus content up to 0.
    s.x = IsVertical() ? std::min(s.x, 0) : std::max(s.x, 0);
    s.y = std::max(s.y, 0);
    if (s == m_scroll) return;
    m_scroll = s;
    NotifyScrolled();
}

void ZTTextInput::ScrollToCaret() {
    const int32_t c = GetMovingEnd();
    SPoint p;
    GetPositionPoint(p, c);
    const bool vertical = IsVertical();
    const SRect box = vertical ? SRect{p.x - m_linePitch, p.y, p.x, p.y + m_caretWidth}
                               : SRect{p.x, p.y, p.x + m_caretWidth, p.y + m_linePitch};
    SSize area;
    GetTextAreaSize(area);
    SPoint s = m_scroll;
    // For vertical text the stored scroll marks the right side of the visible span, so the span
    // reaches left from it by the area width.
    const int32_t visibleLeft = vertical ? s.x - area.width : s.x;
    const int32_t visibleRight = vertical ? s.x : s.x + area.width;
    const int32_t pitch = m_linePitch;
    // The scroll moves by whole pitches plus a lead. At a pitch of 20 and a lead of 2, a caret 31
    // past the right side moves it by 20 * (1 + 2) = 60. The division drops the remainder, which
    // the lead has to cover.
    if (box.left < visibleLeft) s.x -= pitch * ((visibleLeft - box.left) / pitch + m_scrollLead);
    else if (box.right > visibleRight) s.x += pitch * ((box.right - visibleRight) / pitch + m_scrollLead);
    if (box.top < s.y) s.y -= pitch * ((s.y - box.top) / pitch + 2);
    else if (box.bottom > s.y + area.height) s.y += pitch * ((box.bottom - (s.y + area.height)) / pitch + 2);
    if (s != m_scroll) {
        m_scroll = s;
        NotifyScrolled();
        // The lead can overshoot the content, so the new position is clamped afterwards. If that
        // changes it, a second scroll notification follows.
        ClampScroll();
    } else if (m_alignment != 0) {
        ClampScroll();
    }
}

// ---- Drawing -------------------------------------------------------------------------------------------------

uint32_t ZTTextInput::HandleDraw(ZTEvent& event) {
    ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext>& context = parameter.GetGraphicContext();
    if (!context) return 0;
    const SRect area = GetTextArea();
    SPoint origin;
    GetTextOrigin(origin, area);
    SRect clip = area;
    // The clip selects which lines and carets are worth drawing; the passes do not cut their
    // shapes to it.
    clip.Intersect(parameter.GetUpdateRect());
    const int32_t flags = parameter.GetDrawFlags();
    DrawBackground(*context, origin.x, origin.y, clip);
    // The selection is filled before the text so that the glyphs stay on top of it. Composition
    // marks and the caret follow the text for the same reason.
    if (m_selection.length > 0) DrawSelection(*context, origin.x, origin.y, clip, (flags & kDrawFocused) != 0);
    DrawText(*context, origin.x, origin.y, clip);
    if (IsComposing()) DrawCompositionMarks(*context, origin.x, origin.y, clip);
    if (m_caretVisible && m_active && m_selection.length == 0 && (flags & kDrawCaret)) DrawCaret(*context, origin.x, origin.y, clip);
    return 1;
}

void ZTTextInput::DrawBackground(ZTGraphicContext&, int32_t, int32_t, const SRect&) {}

// The band of a line across the lines, in text coordinates offset by the origin: [low, high).
void ZTTextInput::LineBand(int32_t line, int32_t x, int32_t y, int32_t& low, int32_t& high) const {
    if (IsVertical()) {
        low = x - (line - 1) * m_linePitch;
    } else {
        low = y + (line - 1) * m_linePitch;
    }
    high = low + m_linePitch;
}

// Returns -1 for a line before the clip, 0 for one touching it and 1 for one behind it. Bands move
// steadily in one direction, so loops can skip on -1 and stop at the first 1. A band that merely
// meets the clip edge does not count as touching.
int32_t ZTTextInput::LinePlacement(int32_t line, int32_t x, int32_t y, const SRect& clip) const {
    int32_t low, high;
    LineBand(line, x, y, low, high);
    if (IsVertical()) {
        // Lines run right to left: "before" the clip is right of it.
        if (low >= clip.right) return -1;
        if (high <= clip.left) return 1;
        return 0;
    }
    if (high <= clip.top) return -1;
    if (low >= clip.bottom) return 1;
    return 0;
}

void ZTTextInput::DrawText(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip) {
    const char16_t* units = GetDisplayUnits();
    for (int32_t line = 1; line <= m_lineCount; ++line) {
        const int32_t place = LinePlacement(line, x, y, clip);
        if (place < 0) continue;
        if (place > 0) break;
        // The range is found in the text but applied to the display units, so both buffers must
        // correspond unit for unit.
        const SRange drawn = GetDrawnLineRange(line);
        if (drawn.length <= 0) continue;
        SPoint o;
        GetLineOrigin(o, line);
        context.DrawText(x + o.x, y + o.y, ZTString(units + drawn.start, drawn.length), m_font, m_textColor, m_opacity);
    }
}

// The first line starts at the selection start and the last ends at the selection end; lines
// between run from their alignment offset to fullExtent, past the end of their text.
void ZTTextInput::SelectionLineRects(std::vector<SRect>& out, int32_t x, int32_t y, const SRect& clip, int32_t fullExtent) {
    out.clear();
    const int32_t start = m_selection.start;
    const int32_t end = m_selection.start + m_selection.length;
    const int32_t first = GetLineOfPosition(start);
    const int32_t last = GetLineOfPosition(end);
    for (int32_t line = first; line <= last; ++line) {
        const int32_t place = LinePlacement(line, x, y, clip);
        if (place < 0) continue;
        if (place > 0) break;
        const SPoint from = line == first ? PointOnLine(line, start) : SPoint{0, 0};
        const SPoint to = line == last ? PointOnLine(line, end) : SPoint{0, 0};
        int32_t low, high;
        LineBand(line, x, y, low, high);
        SRect r;
        if (IsVertical()) {
            const int32_t top = line == first ? from.y : GetAlignmentOffset(line);
            const int32_t bottom = line == last ? to.y : fullExtent;
            r = SRect{low, y + top, high, y + bottom};
        } else {
            const int32_t left = line == first ? from.x : GetAlignmentOffset(line);
            const int32_t right = line == last ? to.x : fullExtent;
            r = SRect{x + left, low, x + right, high};
        }
        // A selection ending exactly at the start of its last line gives a rectangle without
        // extent there, which is dropped.
        if (r.IsNotEmpty()) out.push_back(r);
    }
}

void ZTTextInput::DrawSelection(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip, bool focused) {
    std::vector<SRect> rects;
    SelectionLineRects(rects, x, y, clip, IsVertical() ? clip.bottom - clip.top : clip.right - clip.left);
    const ZTRGBColor& color = (m_active && focused) ? m_selectionColor : m_inactiveSelectionColor;
    for (const SRect& r : rects) context.FillRect(r.left, r.top, r.right, r.bottom, color, m_opacity);
}

// The result stays all zero when the input is inactive, text is selected or the caret lies outside
// the clip. The caret visibility flag is deliberately not part of the test, since InvalidateCaret
// also needs the place of a hidden caret.
void ZTTextInput::ComputeCaretRect(SRect& out, int32_t x, int32_t y, const SRect& clip, bool endAdjustment) {
    out = SRect{0, 0, 0, 0};
    if (!m_active || m_selection.length != 0) return;
    const int32_t caret = m_selection.start;
    SPoint p;
    GetPositionPoint(p, caret);
    const int32_t h = GetLineHeight(GetLineOfPosition(caret));
    SRect r = IsVertical() ? SRect{p.x, p.y, p.x + h, p.y + m_caretWidth} : SRect{p.x, p.y, p.x + m_caretWidth, p.y + h};
    // Text aligned to the far end leaves no room behind its last character, so the caret is moved
    // back by its own width.
    if (endAdjustment && m_alignment == 1 && caret == Text().GetLength()) {
        if (IsVertical()) r.Offset(0, -m_caretWidth);
        else r.Offset(-m_caretWidth, 0);
    }
    // Scaling comes before the origin is added, so it affects the text coordinates and not the
    // view offset.
    ScaleRect(r);
    r.Offset(x, y);
    if (!Overlaps(r, clip)) return;
    out = r;
}

void ZTTextInput::DrawCaret(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip) {
    if (!m_caretVisible) return;
    SRect r;
    ComputeCaretRect(r, x, y, clip, true);
    if (r.IsEmpty()) return;
    if (!IsReadOnly()) {
        context.FillRect(r.left, r.top, r.right, r.bottom, m_caretColor, m_opacity);
        return;
    }
    // A read-only input shows the caret at 63 of 255 opacity, with an opaque 1 by 1 square in its
    // top left corner.
    ZTChannel faint;
    faint.Set8(63);
    ZTChannel full;
    full.Set8(255);
    context.FillRect(r.left, r.top, r.right, r.bottom, m_caretColor, faint);
    context.FillRect(r.left, r.top, r.left + 1, r.top + 1, m_inactiveSelectionColor, full);
}

// Bars and kinds are filled in step, so the same index describes the same bar. A clause that wraps
// gives one bar per line it touches. A null clip includes lines that are scrolled out of sight.
void ZTTextInput::CompositionBars(std::vector<SRect>& bars, std::vector<int32_t>& kinds, int32_t x, int32_t y,
                                  const SRect* clip) {
    bars.clear();
    kinds.clear();
    if (m_composition.length <= 0) return;
    // The clause parts in text order; the part the pairs do not cover is an input clause.
    std::vector<std::pair<SRange, int32_t>> parts;
    int32_t at = m_composition.start;
    const int32_t end = m_composition.start + m_composition.length;
    const char16_t* pairs = m_clauses.GetBuffer();
    // Each pair holds a length and a kind. For a composition of 10 units at 5 with pairs 4,2 and
    // 3,1 the parts are 5 to 9 of kind 2, 9 to 12 of kind 1 and the rest, 12 to 15, of kind 3.
    // Lengths are cut to what remains, and an unpaired last unit is ignored.
    for (int32_t i = 0; i + 1 < m_clauses.GetLength() && at < end; i += 2) {
        const int32_t length = std::min<int32_t>(pairs[i], end - at);
        if (length <= 0) continue;
        parts.push_back({SRange{at, length}, pairs[i + 1]});
        at += length;
    }
    if (at < end) parts.push_back({SRange{at, end - at}, 3});
    const int32_t firstLine = GetLineOfPosition(m_composition.start);
    const int32_t lastLine = GetLineOfPosition(end);
    for (int32_t line = firstLine; line <= lastLine; ++line) {
        if (clip) {
            const int32_t place = LinePlacement(line, x, y, *clip);
            if (place < 0) continue;
            if (place > 0) break;
        }
        const int32_t lineStart = GetLineStart(line);
        const int32_t lineEnd = line < m_lineCount ? GetLineStart(line + 1) : Text().GetLength();
        const int32_t h = GetLineHeight(line);
        int32_t low, high;
        LineBand(line, x, y, low, high);
        for (const auto& [range, kind] : parts) {
            const int32_t from = std::max(range.start, lineStart);
            const int32_t to = std::min(range.start + range.length, lineEnd);
            if (from >= to) continue;
            const SPoint a = PointOnLine(line, from);
            const SPoint b = PointOnLine(line, to);
            // Bars are 2 thick and 1 shorter at each end, which separates neighbouring clauses:
            // advances 10 to 50 give 11 to 49. A part with an advance of 2 or less vanishes.
            SRect bar = IsVertical() ? SRect{low + h - 2, y + a.y + 1, low + h, y + b.y - 1}
                                     : SRect{x + a.x + 1, low + h - 2, x + b.x - 1, low + h};
            if (bar.IsEmpty()) continue;
            bars.push_back(bar);
            kinds.push_back(kind);
        }
    }
}

void ZTTextInput::DrawCompositionMarks(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip) {
    std::vector<SRect> bars;
    std::vector<int32_t> kinds;
    CompositionBars(bars, kinds, x, y, &clip);
    const ZTRGBColor black(uint8_t(0), uint8_t(0), uint8_t(0));
    const ZTRGBColor grey(uint8_t(127), uint8_t(127), uint8_t(127));
    for (size_t i = 0; i < bars.size(); ++i) {
        const SRect& r = bars[i];
        context.FillRect(r.left, r.top, r.right, r.bottom, kinds[i] == 2 ? black : grey, m_opacity);
    }
}

void ZTTextInput::BlinkCaret() {
    if (!m_active && m_selection.length > 0) {
        SetCaretVisible(1);
        return;
    }
    SetCaretVisible(IsReadOnly() ? 1 : !m_caretVisible);
    // The caret rectangle does not depend on visibility, so this request also covers the area of a
    // caret that has just been hidden.
    InvalidateCaret();
}

// ---- Rectangles for the owner ------------------------------------------------------------------------------

void ZTTextInput::GetCaretRect(SRect& out) {
    out = SRect{0, 0, 0, 0};
    if (!m_owner.lock()) return;
    const SRect area = GetTextArea();
    SPoint origin;
    GetTextOrigin(origin, area);
    // The whole text area serves as the clip, so a caret scrolled out of view yields the zero
    // rectangle.
    ComputeCaretRect(out, origin.x, origin.y, area, true);
}

void ZTTextInput::GetCaretRectNoAdjust(SRect& out) {
    out = SRect{0, 0, 0, 0};
    if (!m_owner.lock()) return;
    const SRect area = GetTextArea();
    SPoint origin;
    GetTextOrigin(origin, area);
    ComputeCaretRect(out, origin.x, origin.y, area, false);
}

void ZTTextInput::GetLinesRect(SRect& out, const SRange& range) {
    out = SRect{0, 0, 0, 0};
    if (!m_owner.lock()) return;
    const SRect area = GetTextArea();
    SPoint origin;
    GetTextOrigin(origin, area);
    ComputeLinesRect(out, range, origin.x, origin.y, area);
}

void ZTTextInput::ComputeLinesRect(SRect& out, const SRange& range, int32_t x, int32_t y, const SRect& area) {
    SPoint p0, p1;
    GetPositionPoint(p0, range.start);
    p1 = p0;
    const int32_t startLine = GetLineOfPosition(range.start);
    const int32_t endLine = GetLineOfPosition(range.start + range.length);
    if (endLine != startLine) GetPositionPoint(p1, range.start + range.length);
    int32_t h = GetLineHeight(IsVertical() ? startLine : endLine);
    ScaleLength(h);
    ScalePoint(p0);
    ScalePoint(p1);
    if (IsVertical()) out = SRect{p1.x + x, area.top, p0.x + h + x, area.bottom};
    else out = SRect{area.left, p0.y + y, area.right, p1.y + h + y};
}

void ZTTextInput::GetSelectionRects(std::vector<SRect>& out) {
    out.clear();
    if (m_selection.length <= 0) return;
    const SRect area = GetTextArea();
    SPoint origin;
    GetTextOrigin(origin, area);
    SSize size;
    GetTextAreaSize(size);
    SelectionLineRects(out, origin.x, origin.y, area, IsVertical() ? size.height : size.width);
    for (SRect& r : out) ScaleRect(r);
}

void ZTTextInput::GetCompositionClauseRects(std::vector<SRect>& out, int32_t& target) {
    out.clear();
    target = -1;
    if (!IsComposing()) return;
    const SRect area = GetTextArea();
    SPoint origin;
    GetTextOrigin(origin, area);
    std::vector<int32_t> kinds;
    CompositionBars(out, kinds, origin.x, origin.y, nullptr);
    // The target is the index in out of the last bar of kind 2, or -1 if there is none.
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == 2) target = int32_t(i);
}

// ---- Redraw requests -------------------------------------------------------------------------------------------

void ZTTextInput::InvalidateAll() {
    if (auto owner = m_owner.lock()) owner->Invalidate();
}

void ZTTextInput::InvalidateRect(const SRect& rect) {
    // An all-zero rectangle is how the caret and line queries report that there is nothing to
    // show, so no redraw is requested for it.
    if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) return;
    if (auto owner = m_owner.lock()) owner->InvalidateRect(rect);
}

void ZTTextInput::InvalidateCaret() {
    SRect r;
    GetCaretRect(r);
    InvalidateRect(r);
}

void ZTTextInput::InvalidateOldCaret(const SRect& oldCaret, int32_t oldScrollX, int32_t oldScrollY) {
    SRect now;
    GetCaretRect(now);
    // Old and new caret can share one small redraw only if the scroll position has not changed;
    // after scrolling the remaining text has moved as well and everything must be redrawn.
    if (oldCaret.IsNotEmpty() && now.IsNotEmpty() && m_scroll == SPoint{oldScrollX, oldScrollY}) {
        SRect both = oldCaret;
        both.Union(now);
        BeforeInvalidateRect(both);
        InvalidateRect(both);
        return;
    }
    InvalidateAll();
}

// The range is widened to whole paragraphs, since a change in one line can shift the wrapping of
// others in its paragraph. An empty rectangle falls back to a full redraw.
void ZTTextInput::InvalidateRange(const SRange& range) {
    SRange paragraphs;
    GetParagraphRange(paragraphs, range);
    SRect r;
    GetLinesRect(r, paragraphs);
    if (r.IsEmpty()) {
        InvalidateAll();
        return;
    }
    BeforeInvalidateRect(r);
    InvalidateRect(r);
}

// Does nothing here. The rectangle is passed by reference, so an adjustment made at this point
// would reach the redraw request that follows.
void ZTTextInput::BeforeInvalidateRect(SRect&) {}

} // namespace Zantor
