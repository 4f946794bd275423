// Drawing of the attributed-text engine: the background, selection and text passes over lines and frames,
// one line segment by segment with ruby, underlines and unit-run boxes, and the control marks.
#include <algorithm>
#include <cmath>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/text/RichBytes.h"
#include "framework/ui/text/ZTLineBreakRules.h"
#include "framework/ui/text/ZTRichTextInput.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {

// Yardstick character: its measured size stands for one full character cell, used for the advance
// of an upright run and for how far ruby is set off from its base text.
constexpr char16_t kDrawIdeograph[1] = {0x4E9C};

// Intersect is called on a copy, so neither argument is changed by the test.
bool Meets(const SRect& a, const SRect& b) {
    SRect r = a;
    return r.Intersect(b);
}

// Reads three consecutive 16-bit channels at offsets 0, 2 and 4. The caller must make sure that
// six bytes are readable at p.
ZTRGBColor Color16(const uint8_t* p) { return ZTRGBColor(rich::Get16(p), rich::Get16(p + 2), rich::Get16(p + 4)); }

ZTChannel Opacity16(const uint8_t* p) {
    ZTChannel c;
    c.Set16(rich::Get16(p));
    return c;
}

// This is a prefix test, so face names with further text after the four characters match as well.
// The length check has to come first because GetAt is then called for indexes 0 to 3.
bool StartsWithTallFace(const ZTString& face) {
    static const char16_t kPrefix[4] = {0x30E1, 0x30A4, 0x30EA, 0x30AA};
    if (face.GetLength() < 4) return false;
    for (int32_t i = 0; i < 4; ++i)
        if (face.GetAt(i) != kPrefix[i]) return false;
    return true;
}

// Thickness grows by one for every 16 units of size: sizes from 1 up to just under 17 give 1, size
// 17 gives floor(16 * 0.0625) + 1 = 2, and size 33 gives 3. A size below 1 gives 0, and the bar
// then has no thickness.
int32_t UnderlineThickness(double size) { return int32_t(std::floor((size - 1) * 0.0625)) + 1; }

} // namespace

// ---- Passes ----------------------------------------------------------------------------------------------------

void ZTRichTextInput::DrawText(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip) {
    // The flag value 1 turns on the unit-run boxes and the control marks, which DrawFrame leaves
    // out by passing 0.
    DrawContent(context, x, y, clip, 1, GetDisplayScale());
}

// Starts from the defaults of the whole text and lets the records at the line's first unit
// override them. DrawLines and both selection passes call this, so text and highlight agree on the
// alignment of a line.
void ZTRichTextInput::LineAttributes(int32_t line, int32_t& alignment, int32_t& height) {
    alignment = m_alignment;
    height = GetLineSpacing();
    const int32_t u = GetLineStart(line);
    SRichParagraphSettings settings;
    // A paragraph settings record wins outright: the early return keeps the separate alignment run
    // from being read. A stored line space of 0 means no override, so the default spacing stays.
    if (m_rich.GetLineSpaceRun(u, settings) > 0) {
        if (settings.lineSpace != 0) height = FloorWithTolerance(settings.lineSpace);
        if (settings.alignment != alignment) alignment = settings.alignment;
        return;
    }
    int paragraph = 0;
    if (m_rich.GetParagraphAlignmentRun(u, paragraph) > 0) alignment = paragraph;
}

// Places lines first to last, both included, one after another across the block. In vertical
// layout block.x is the right edge and lines advance to the left; otherwise block.y is the top
// edge and they advance downwards. An empty range, with last below first, draws nothing.
void ZTRichTextInput::DrawLines(ZTGraphicContext& context, int32_t first, int32_t last, SPoint block, SPoint content,
                                const SRect& clip, const SRect* frame, int32_t flag, double scale) {
    const bool vertical = IsVertical();
    const bool scaled = IsScaled(scale);
    const int32_t n = Text().GetLength();
    // Running sum of unscaled extents, kept in 64 bits so that a long text cannot overflow it; it
    // is capped to the 32-bit range just before scaling.
    int64_t f = 0;
    for (int32_t line = first; line <= last; ++line) {
        const int32_t e = ExtentOf(line);
        // The running sum is scaled rather than adding up scaled extents. Rounding therefore does
        // not build up from line to line, and a line's start lands where the end of the line
        // before it was computed.
        const int64_t fs = scaled ? ScaleLengthBy(int32_t(std::min<int64_t>(f, INT32_MAX)), scale) : f;
        const int64_t ns = scaled ? ScaleLengthBy(int32_t(std::min<int64_t>(f + e, INT32_MAX)), scale) : f + e;
        if (vertical) {
            // The line lies wholly before the clip. Its extent must still be added, or the lines
            // after it would be placed too early.
            if (block.x - ns >= clip.right) {
                f += e;
                continue;
            }
            // Lines advance in one direction, so once one starts beyond the clip the rest do too
            // and the walk can stop.
            if (clip.left >= block.x - fs) break;
        } else {
            if (block.y + ns <= clip.top) {
                f += e;
                continue;
            }
            if (block.y + fs >= clip.bottom) break;
        }
        int32_t alignment = 0, height = 0;
        LineAttributes(line, alignment, height);
        const int32_t u = std::min(GetLineStart(line), n);
        const int32_t end = LineUnitsEnd(line);
        const int32_t E = scaled ? ScaleLengthBy(e, scale) : e;
        // The origin is the top left corner of the line's band. Vertical bands are measured from
        // the right, so the line's own extent is subtracted as well: with block.x 500, 40 already
        // used and an extent of 20, the band starts at 440.
        SPoint origin = vertical ? SPoint{int32_t(block.x - E - fs), block.y} : SPoint{block.x, int32_t(block.y + fs)};
        // For these two alignments the position along the line comes from GetLineOrigin, which
        // counts from the content origin and not from the frame's block. That is why both points
        // are passed in. Other alignment values start at the block's edge.
        if (alignment == 1 || alignment == 2) {
            SPoint o;
            GetLineOrigin(o, line);
            if (scaled) o = ScalePointBy(o, scale);
            if (vertical) origin.y = content.y + o.y;
            else origin.x = content.x + o.x;
        }
        // A line without units draws nothing but still takes up its extent below.
        if (end > u)
            DrawLine(context, SRange{u, end - u}, origin, E, height, m_font, m_textColor, m_opacity, frame, flag, scale,
                     &clip);
        f += e;
    }
}

// Without frames the block and the content origin are the same point, and no frame rectangle is
// handed on. Lines are numbered from 1.
void ZTRichTextInput::DrawContentFree(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip, int32_t flag,
                                      double scale) {
    DrawLines(context, 1, m_lineCount, SPoint{x, y}, SPoint{x, y}, clip, nullptr, flag, scale);
}

// In frame mode a frame's rectangle gives the block its lines are stacked in. Frame indexes count
// from 0 here, while DrawFrame and FrameOfLine count from 1.
void ZTRichTextInput::DrawContent(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip, int32_t flag,
                                  double scale) {
    if (!m_frameMode) {
        DrawContentFree(context, x, y, clip, flag, scale);
        return;
    }
    const bool vertical = IsVertical();
    for (int32_t i = 0; i < m_frameCount; ++i) {
        // The second argument is true here and in DrawSelection, so text and highlight share one
        // rectangle. The background pass and DrawFrame pass false. Keep the two selection and text
        // calls in step.
        SRect R = GetFrameRect(i, true);
        if (IsScaled(scale)) R = ScaleRectBy(R, scale);
        R.Offset(x, y);
        if (!Meets(R, clip)) {
            // Frames follow each other in the same direction as lines, so a frame beyond the clip
            // ends the loop, while one that lies before it is merely skipped.
            if (vertical ? R.right < clip.left : clip.bottom < R.top) break;
            continue;
        }
        int32_t first = 0, end = 0;
        FrameLines(i, first, end);
        // FrameLines yields an end that is one past the last line, whereas DrawLines expects the
        // last line itself.
        DrawLines(context, first, end - 1, vertical ? SPoint{R.right, R.top} : SPoint{R.left, R.top}, SPoint{x, y}, clip,
                  &R, flag, scale);
    }
}

// Fills the clip with the surround colour first and then paints the visible frames over it, so the
// order of the two fills matters. Outside frame mode nothing is painted.
void ZTRichTextInput::DrawBackground(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip) {
    if (!m_frameMode) return;
    context.FillRect(clip.left, clip.top, clip.right, clip.bottom, m_frameSurroundColor, m_opacity);
    const bool vertical = IsVertical();
    for (int32_t i = 0; i < m_frameCount; ++i) {
        SRect R = GetFrameRect(i, false);
        if (IsScaled(m_displayScale)) R = ScaleRectBy(R, m_displayScale);
        R.Offset(x, y);
        if (Meets(R, clip)) {
            context.FillRect(R.left, R.top, R.right, R.bottom, m_frameFillColor, m_opacity);
            continue;
        }
        if (vertical ? R.right <= clip.left : R.top >= clip.bottom) break;
    }
}

// Takes a frame number from 1. A number out of range, such as 0, draws nothing and returns the
// frame count, so the call can also be used to ask for it; after drawing, the result is 0.
int32_t ZTRichTextInput::DrawFrame(ZTGraphicContext& context, int32_t frame, double scale) {
    if (frame < 1 || frame > m_frameCount) return m_frameCount;
    SRect R = GetFrameRect(frame - 1, false);
    if (IsScaled(scale)) R = ScaleRectBy(R, scale);
    // Shifting the content by the frame's negated corner puts that corner at (0, 0), and a clip of
    // the frame's size keeps the other frames out of the picture.
    DrawContent(context, -R.left, -R.top, SRect{0, 0, R.right - R.left, R.bottom - R.top}, 0, scale);
    return 0;
}

int32_t ZTRichTextInput::DrawFrameUnscaled(ZTGraphicContext& context, int32_t frame) {
    return DrawFrame(context, frame, 1.0);
}

// The points are relative to the content origin and already at display scale. The callers add
// their own x and y offset after building each rectangle.
void ZTRichTextInput::SelectionEnds(int32_t& firstLine, int32_t& lastLine, SPoint& from, SPoint& to) {
    const int32_t start = m_selection.start, end = m_selection.start + m_selection.length;
    firstLine = GetLineOfPosition(start);
    lastLine = GetLineOfPosition(end);
    GetPositionPoint(from, start);
    GetPositionPoint(to, end);
    if (IsScaled(m_displayScale)) {
        from = ScalePointBy(from, m_displayScale);
        to = ScalePointBy(to, m_displayScale);
    }
}

// The result steers the caller's walk over the lines: -1 for a band before the clip, so go on; 1
// for a band beyond it, so stop; 0 otherwise. An empty rectangle inside the clip also returns 0
// but fills nothing, as when the selection ends at the very start of a line.
int32_t ZTRichTextInput::FillSelectionRect(ZTGraphicContext& context, const SRect& r, const SRect& clip,
                                           const ZTRGBColor& color) {
    const bool vertical = IsVertical();
    if (vertical ? r.left >= clip.right : r.bottom <= clip.top) return -1;
    if (vertical ? r.right <= clip.left : r.top >= clip.bottom) return 1;
    if (r.IsNotEmpty()) context.FillRect(r.left, r.top, r.right, r.bottom, color, m_opacity);
    return 0;
}

void ZTRichTextInput::DrawSelection(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip, bool active) {
    if (!m_frameMode) {
        DrawSelectionFree(context, x, y, clip, active);
        return;
    }
    if (m_selection.length <= 0) return;
    const bool vertical = IsVertical();
    const double s = m_displayScale;
    const bool scaled = IsScaled(s);
    auto sc = [&](int64_t v) { return scaled ? int64_t(ScaleLengthBy(int32_t(v), s)) : v; };
    int32_t firstLine = 0, lastLine = 0;
    SPoint from, to;
    SelectionEnds(firstLine, lastLine, from, to);
    // The active colour needs both the object's own active state and the caller's flag; if either
    // is false the inactive colour is used.
    const ZTRGBColor& color = (IsActive() && active) ? m_selectionColor : m_inactiveSelectionColor;
    const int32_t firstFrame = FrameOfLine(firstLine), lastFrame = FrameOfLine(lastLine);
    // FrameOfLine counts from 1, hence frame - 1 for the rectangle and line lookups.
    for (int32_t frame = firstFrame; frame <= lastFrame; ++frame) {
        SRect R = GetFrameRect(frame - 1, true);
        if (scaled) R = ScaleRectBy(R, s);
        int32_t lineFirst = 0, lineEnd = 0;
        FrameLines(frame - 1, lineFirst, lineEnd);
        const int32_t frameLast = lineEnd - 1;
        int32_t line = std::max(lineFirst, firstLine);
        SPoint o;
        GetLineOrigin(o, line);
        if (scaled) o = ScalePointBy(o, s);
        // The band walk starts at the first drawn line's edge across the lines.
        int64_t across = vertical ? int64_t(o.x) + sc(ExtentOf(line)) : o.y;
        // The band is stepped on before the clip test, so skipping a line with continue leaves the
        // next one in the right place. A band beyond the clip ends the whole pass, including later
        // frames.
        for (; line <= std::min(frameLast, lastLine); ++line) {
            const int64_t e = sc(ExtentOf(line));
            int32_t alignment = 0, height = 0;
            LineAttributes(line, alignment, height);
            SPoint lo;
            GetLineOrigin(lo, line);
            if (scaled) lo = ScalePointBy(lo, s);
            SRect r;
            if (vertical) {
                // The first selected line starts at the selection point. Later lines start at
                // their own origin if they are aligned, otherwise at the frame edge. Apart from
                // the last line, which stops at the selection's end point, the highlight runs on
                // to the frame's far edge.
                const int32_t top = line == firstLine ? from.y : (alignment != 0 ? lo.y : R.top);
                const int32_t bottom = line == lastLine ? to.y : R.bottom;
                r = SRect{int32_t(across - e), top, int32_t(across), bottom};
                across -= e;
            } else {
                const int32_t left = line == firstLine ? from.x : (alignment != 0 ? lo.x : R.left);
                const int32_t right = line == lastLine ? to.x : R.right;
                r = SRect{left, int32_t(across), right, int32_t(across + e)};
                across += e;
            }
            r.Offset(x, y);
            const int32_t place = FillSelectionRect(context, r, clip, color);
            if (place < 0) continue;
            if (place > 0) return;
        }
    }
}

void ZTRichTextInput::DrawSelectionFree(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip, bool active) {
    if (m_selection.length <= 0) return;
    const bool vertical = IsVertical();
    const double s = m_displayScale;
    const bool scaled = IsScaled(s);
    int32_t firstLine = 0, lastLine = 0;
    SPoint from, to;
    SelectionEnds(firstLine, lastLine, from, to);
    const ZTRGBColor& color = (IsActive() && active) ? m_selectionColor : m_inactiveSelectionColor;
    // Without frames there is no frame edge to run to, so the length of the clip stands in as the
    // far end of the lines before the last one.
    const int32_t fullAlong = vertical ? clip.bottom - clip.top : clip.right - clip.left;
    int64_t before = SumExtents(1, firstLine);
    for (int32_t line = firstLine; line <= lastLine; ++line) {
        const int32_t e = ExtentOf(line);
        // Both edges are scaled from the running sum, so neighbouring bands meet without a gap.
        // With 40 units before a line of extent 20 at scale 1.5, the band runs from 60 to 90; in
        // vertical layout that becomes x from -90 to -60, because the content grows leftwards from
        // x.
        const int32_t low = scaled ? ScaleLengthBy(int32_t(before), s) : int32_t(before);
        const int32_t high = scaled ? ScaleLengthBy(int32_t(before + e), s) : int32_t(before + e);
        before += e;
        int32_t alignment = 0, height = 0;
        LineAttributes(line, alignment, height);
        SPoint lo;
        GetLineOrigin(lo, line);
        if (scaled) lo = ScalePointBy(lo, s);
        SRect r;
        if (vertical) {
            const int32_t top = line == firstLine ? from.y : (alignment != 0 ? lo.y : 0);
            const int32_t bottom = line == lastLine ? to.y : fullAlong;
            r = SRect{-high, top, -low, bottom};
        } else {
            const int32_t left = line == firstLine ? from.x : (alignment != 0 ? lo.x : 0);
            const int32_t right = line == lastLine ? to.x : fullAlong;
            r = SRect{left, low, right, high};
        }
        r.Offset(x, y);
        const int32_t place = FillSelectionRect(context, r, clip, color);
        if (place < 0) continue;
        if (place > 0) return;
    }
}

// ---- Marks and objects -----------------------------------------------------------------------------------------

void ZTRichTextInput::DrawControlMark(ZTGraphicContext& gc, int32_t character, int32_t x, int32_t y, int32_t extent,
                                      const ZTRGBColor& color, const ZTChannel& opacity) {
    // The member switch is checked here, on top of the marks flag that DrawLine has already
    // tested, so both must be on for a mark to appear.
    if (!m_showControlMarks) return;
    auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b) { gc.FillRect(l, t, r, b, color, opacity); };
    const bool vertical = IsVertical();
    // Line feed and carriage return share one arrow, built from thin filled bars. In horizontal
    // text with an extent of 20 the shaft lies 13 below y, since (20 + 6) / 2 = 13, and the stem
    // rises at its right end.
    if (character == 10 || character == 13) {
        if (vertical) {
            const int32_t a = x + extent / 2;
            fill(a, y + 1, a + 1, y + 7);
            fill(a - 1, y + 2, a + 2, y + 3);
            fill(a - 2, y + 3, a + 3, y + 4);
            fill(a, y + 7, a + 5, y + 8);
        } else {
            const int32_t b = y + (extent + 6) / 2;
            fill(x + 1, b, x + 7, b + 1);
            fill(x + 2, b - 1, x + 3, b + 2);
            fill(x + 3, b - 2, x + 4, b + 3);
            fill(x + 7, b - 5, x + 8, b + 1);
        }
        return;
    }
    // Form feed is the last character that has a mark; other break units leave nothing on screen.
    if (character != 12) return;
    // The mark is 10 wide and 14 high. Across a vertical line it is centred.
    const int32_t f = vertical ? x + (extent - 10) / 2 : x + 1;
    // In horizontal text two thirds of the spare height go above the mark: an extent of 29 leaves
    // 15, so (58 - 28) / 3 = 10 lie above and 5 below.
    const int32_t g = vertical ? y + 1 : y + (2 * extent - 28) / 3;
    // These two pixels close the slanted corner between the left edge and the top edge drawn
    // below.
    gc.DrawPixel(f + 1, g + 2, color, opacity);
    gc.DrawPixel(f + 2, g + 1, color, opacity);
    fill(f, g + 3, f + 4, g + 4);
    fill(f, g + 3, f + 1, g + 14);
    fill(f + 3, g, f + 4, g + 4);
    fill(f + 3, g, f + 10, g + 1);
    fill(f, g + 13, f + 10, g + 14);
    fill(f + 9, g, f + 10, g + 14);
    fill(f + 2, g + 8, f + 7, g + 9);
    fill(f + 3, g + 7, f + 4, g + 10);
    fill(f + 4, g + 6, f + 5, g + 11);
    fill(f + 6, g + 3, f + 7, g + 9);
}

// Objects are not painted here; the owner is notified with everything it needs to paint them. If
// the owner is already gone nothing is drawn, but DrawLine still leaves the object's space, as it
// takes the size from the record.
void ZTRichTextInput::DrawInlineObject(ZTGraphicContext& context, int32_t index, SPoint origin, int32_t extent,
                                       const std::vector<uint8_t>& record, const SRect* frame, double scale) {
    auto owner = m_owner.lock();
    if (!owner) return;
    // The data length counts only as far as the record's bytes reach.
    const int32_t room = int32_t(std::min<size_t>(record.size(), 0x7FFFFFFF)) - SRichInlineObjectHead::kHeadSize;
    // A record shorter than its head is never read and counts as having no data. A negative stored
    // length becomes 0, and one larger than the bytes present is cut to them.
    const int32_t dataLength =
        room >= 0 ? std::clamp(rich::Get32(record.data() + SRichInlineObjectHead::kDataLengthOffset), 0, room) : 0;
    ZTEvent event;
    ZTEncyclopedia& p = event.GetParameters();
    // The event carries a plain pointer to the caller's context and does not own it.
    p.SetValue(RichTextParamGraphicContext, &context);
    p.SetPointValue(RichTextParamPosition, origin);
    p.SetIntValue(RichTextParamExtent, extent);
    p.SetIntValue(RichTextParamIndex, index);
    p.SetIntValue(RichTextParamObjectSize, dataLength + kObjectRecordSize);
    // Present only when drawing inside a frame, so a handler has to allow for its absence.
    if (frame) p.SetValue(RichTextParamFrameRect, *frame);
    p.SetValue(RichTextParamScale, scale);
    owner->NotifyWith(RichTextDrawObject, event);
}

// ---- One line -------------------------------------------------------------------------------------------------------

void ZTRichTextInput::DrawLine(ZTGraphicContext& gc, SRange range, SPoint origin, int32_t c, int32_t d,
                               const ZTFont& font, const ZTRGBColor& color, const ZTChannel& opacity, const SRect* frame,
                               int32_t marks, double scale, const SRect* clip) {
    // The line is cut into inline objects and text segments of one font and one direction. The pen
    // position along the line moves on after each piece. Within a segment, underlines, unit boxes
    // and ruby are painted before the glyphs, which therefore end up on top.
    const bool vertical = IsVertical();
    const bool scaled = IsScaled(scale);
    const ZTString& text = Text();
    const int32_t n = text.GetLength();
    const int32_t start = std::clamp(range.start, 0, n);
    const int32_t end = std::clamp(range.start + range.length, start, n);
    const char16_t* units = text.GetBuffer();
    // Break units at the line's end are not drawn.
    int32_t drawnEnd = end;
    int32_t breakUnit = 0;
    // A CR LF pair counts as one break and is recorded as CR. For "ab" followed by CR LF, drawnEnd
    // goes from 4 to 3 to 2 and a single mark is drawn after the b.
    if (drawnEnd > start && IsHardLineBreak(units[drawnEnd - 1])) {
        breakUnit = units[drawnEnd - 1];
        --drawnEnd;
        if (breakUnit == 0x0A && drawnEnd > start && units[drawnEnd - 1] == 0x0D) {
            --drawnEnd;
            breakUnit = 0x0D;
        }
    }
    ZTFont base(font);
    bool wholeUnderline = false;
    // The underline style is taken off the font because underlines are painted as bars further
    // down; leaving it on would underline the text twice. The style underlines the whole line only
    // if the text has no underline runs at all, otherwise the runs alone decide.
    if (base.GetStyle() & ZTFont::kStyleUnderline) {
        base.SetStyle(base.GetStyle() & ~ZTFont::kStyleUnderline);
        wholeUnderline = m_rich.CountUnderlineRuns() == 0;
    }
    const int32_t line = GetLineOfPosition(start);
    std::vector<std::pair<SRange, SRichRuby>> rubies;
    const bool hasRuby = CollectRubyRuns(line, rubies);
    const int32_t rubyExtent = hasRuby ? GetRubyExtent(line, base, base, scale) : 0;
    const int32_t lineStartAlong = vertical ? origin.y : origin.x;
    const int32_t tcyLimit = vertical ? m_tateChuYoko : 0;
    int32_t along = lineStartAlong;
    // The loop has no step of its own, so both paths through the body must move pos forward by at
    // least one unit.
    for (int32_t pos = start; pos < drawnEnd;) {
        // Objects.
        uint8_t head[kObjectRecordSize] = {};
        SRange objectRun;
        const int32_t objectSize = m_rich.GetInlineObject(pos, head, kObjectRecordSize, &objectRun);
        // The run must begin exactly here, so that an object is drawn once and not again for each
        // unit it covers.
        if (objectSize > 0 && objectRun.start == pos) {
            std::vector<uint8_t> record(static_cast<size_t>(objectSize));
            // The first read filled just the fixed head; this one fetches the full record,
            // including the data behind it.
            m_rich.GetInlineObject(pos, record.data(), objectSize);
            const SPoint at = vertical ? SPoint{origin.x, along} : SPoint{along, origin.y};
            DrawInlineObject(gc, pos, at, c, record, frame, scale);
            int32_t size;
            // With the switch set, the object spans the frame less 2, so a frame 600 long gives
            // 598. The frame rectangle is already scaled and must not be scaled again. Otherwise
            // the stored size for the line's direction is used, at offset 4 for vertical and 0 for
            // horizontal.
            if (rich::Get32(head + SRichInlineObjectHead::kFrameSwitchOffset) != 0 && frame)
                size = (vertical ? frame->bottom - frame->top : frame->right - frame->left) - 2;
            else
                size = scaled ? ScaleLengthBy(rich::Get32(head + (vertical ? 4 : 0)), scale) : rich::Get32(head + (vertical ? 4 : 0));
            along += size;
            pos = std::min(objectRun.start + std::max(objectRun.length, 1), drawnEnd);
            continue;
        }
        // The segment: font run, next object, upright run or plain segment, line end.
        SRichCharacterAttributes record;
        SRange fontRun;
        const bool hasRecord = m_rich.GetCharacterAttributes(pos, record, &fontRun) > 0;
        int32_t segEnd = drawnEnd;
        if (fontRun.length > 0) segEnd = std::min(segEnd, fontRun.start + fontRun.length);
        // A segment must stop before the next object, or the object's units would be drawn as
        // text. The null buffer asks for the run without copying the record.
        for (int32_t q = pos + 1; q < segEnd; ++q) {
            SRange o;
            if (m_rich.GetInlineObject(q, nullptr, 0, &o) > 0 && o.start == q) {
                segEnd = q;
                break;
            }
        }
        SRange segment;
        const bool upright = NextTextSegment(pos, segEnd, tcyLimit, segment);
        // The found run may reach back before pos, so it is trimmed to begin here and its length
        // is counted again.
        if (upright) {
            segment.length = std::min(segment.start + segment.length, segEnd) - pos;
            segment.start = pos;
        }
        // At least one unit is taken, whatever the segment lookup returned, which keeps the loop
        // moving.
        segEnd = std::clamp(segment.start + segment.length, pos + 1, segEnd);
        const ZTString segText(units + pos, segEnd - pos);
        std::unique_ptr<ZTFont> runFont = hasRecord ? GetRunFont(base, record, nullptr) : nullptr;
        ZTFont unscaled(runFont ? *runFont : base);
        const ZTRGBColor segColor =
            (hasRecord && (record.flags & SRichCharacterAttributes::kColorSet)) ? ZTRGBColor(record.red, record.green, record.blue)
                                                                                : color;
        // Upright runs are set horizontally inside a vertical line. The style has to go before the
        // scaled font is made, so that measuring and drawing both see it removed.
        if (upright) unscaled.SetStyle(unscaled.GetStyle() & ~ZTFont::kStyleVertical);
        std::unique_ptr<ZTFont> drawFont = scaled ? ScaleFont(unscaled, scale) : std::make_unique<ZTFont>(unscaled);
        SSize size;
        MeasureString(size, segText, *drawFont, &unscaled, scale);
        int32_t extentAlong = vertical ? size.height : size.width;
        int32_t shiftUp = 0;
        // An upright run advances by one character cell, however many units it holds: two digits
        // in a font with a 20 wide cell move the pen by 20.
        if (upright) {
            SSize ideograph;
            MeasureString(ideograph, ZTString(kDrawIdeograph, 1), *drawFont, &unscaled, scale);
            extentAlong = ideograph.width;
            if (vertical && StartsWithTallFace(unscaled.GetFaceName())) {
                const double sz = drawFont->GetSize();
                // For these faces the box is moved back and the advance grows by the same amount.
                // At size 20 the shift is 10, or 6 where the platform kind is 1, so a 20 wide cell
                // then advances by 30 or 26.
                shiftUp = int32_t(std::floor(sz * (GetPlatformKind() == 1 ? 0.3 : 0.5)));
                extentAlong += shiftUp;
            }
        }
        // Across the line.
        SPoint box;
        // The ruby's share of the width is set aside first and the text is centred in the rest: 40
        // wide with 10 for ruby and text 20 wide gives (30 - 20 + 1) / 2 = 5. Integer division
        // cuts towards zero, so an upright run wider than the space subtracts one more to round
        // outwards: 20 against 25 gives -3.
        if (vertical) {
            const int32_t w = hasRuby ? c - rubyExtent : c;
            const int32_t t = size.width;
            int32_t off = (w - t + 1) / 2;
            if (upright) off = w < t ? (w - t - 1) / 2 : (w - t) / 2;
            box = SPoint{origin.x + off, along - shiftUp};
        } else {
            // Half the line spacing is kept free below the text. With an extent of 30 and a
            // spacing of 10, h is 25 and text 20 high is moved down by 5 to end at 25. Text taller
            // than h is centred in the full extent instead.
            const int32_t h = c - (d + 1) / 2;
            const int32_t t = size.height;
            const int32_t off = t < h ? h - t : (t > h ? (c - t + 1) / 2 : 0);
            box = SPoint{along, origin.y + off};
        }
        const int32_t boxAlong = vertical ? size.height : size.width;
        const int32_t boxAcross = vertical ? size.width : size.height;
        // Glyph offsets along the segment, for partial underlines and boxes.
        std::vector<double> positions;
        GetGlyphPositions(positions, segText, unscaled, unscaled, scale);
        // Turns a text position into a distance along the segment. Positions hold the glyph
        // starts, so an index at or past the end takes the measured length of the box, and one
        // before the segment takes the first glyph.
        auto offsetOf = [&](int32_t index) {
            const int32_t k = std::clamp(index - pos, 0, int32_t(positions.size()) - 1);
            if (index >= segEnd) return boxAlong;
            return int32_t(positions[size_t(k)]);
        };
        const int32_t thickness = UnderlineThickness(drawFont->GetSize());
        // The bar starts one pixel inside the far edge of the box and grows outwards with its
        // thickness: below horizontal text, to the right of vertical text.
        auto bar = [&](int32_t from, int32_t to, const ZTRGBColor& barColor, const ZTChannel& barOpacity) {
            const int32_t a0 = offsetOf(from), a1 = offsetOf(to);
            if (a1 <= a0) return;
            if (vertical) {
                const int32_t right = box.x + boxAcross;
                gc.FillRect(right - 1, box.y + a0, right - 1 + thickness, box.y + a1, barColor, barOpacity);
            } else {
                const int32_t bottom = box.y + boxAcross;
                gc.FillRect(box.x + a0, bottom - 1, box.x + a1, bottom - 1 + thickness, barColor, barOpacity);
            }
        };
        // Underlines.
        if (wholeUnderline) {
            bar(pos, segEnd, segColor, opacity);
        } else {
            for (int32_t q = pos; q < segEnd;) {
                int value = 0;
                SRange u;
                const bool has = m_rich.GetUnderlineRun(q, value, &u) > 0;
                // An empty run still moves on by one unit, and a run that starts earlier or ends
                // later is cut to this segment.
                const int32_t to = std::clamp(u.start + std::max(u.length, 1), q + 1, segEnd);
                if (has && value != 0) bar(q, to, segColor, opacity);
                q = to;
            }
        }
        // Unit runs.
        if (marks) {
            // Type 0 draws a line under the units, 1 a filled box, 2 an outline and 3 both, with
            // the fill first so that the outline stays visible.
            for (int32_t q = pos; q < segEnd;) {
                SRichUnitRun unit;
                SRange u;
                const bool has = m_rich.GetUnitRun(q, unit, &u) > 0;
                const int32_t to = std::clamp(u.start + std::max(u.length, 1), q + 1, segEnd);
                if (has) {
                    const int32_t type = rich::Get16(unit.head);
                    const int32_t a0 = offsetOf(q), a1 = offsetOf(to);
                    int32_t low = (vertical ? box.x : box.y) - 1;
                    int32_t high = (vertical ? box.x : box.y) + boxAcross + 1;
                    // The box already reaches one pixel past the text on both sides and gains one
                    // more where the line has room: text 20 high gives 22, which is below 25 for
                    // an extent of 30 and a spacing of 10, so it becomes 24.
                    if (high - low < c - (d + 1) / 2) {
                        --low;
                        ++high;
                    }
                    const SRect r = vertical ? SRect{low, box.y + a0, high, box.y + a1}
                                             : SRect{box.x + a0, low, box.x + a1, high};
                    if (type == 1 || type == 3)
                        gc.FillRect(r.left, r.top, r.right, r.bottom, Color16(unit.head + 10), Opacity16(unit.head + 16));
                    if (type == 2 || type == 3)
                        gc.FrameRect(r.left, r.top, r.right, r.bottom, thickness, Color16(unit.head + 2),
                                     Opacity16(unit.head + 8));
                    if (type == 0) bar(q, to, Color16(unit.head + 2), Opacity16(unit.head + 8));
                }
                q = to;
            }
        }
        // Ruby.
        for (const auto& [run, ruby] : rubies) {
            // A ruby run can span several segments. Each segment draws the part it shares with the
            // run, and DrawRuby picks the matching share of the ruby text.
            const int32_t from = std::max(run.start, pos);
            const int32_t to = std::min(run.start + run.length, segEnd);
            if (from >= to) continue;
            const int32_t a0 = offsetOf(from), a1 = offsetOf(to);
            const SPoint at = vertical ? SPoint{box.x + boxAcross, box.y + a0} : SPoint{box.x + a0, box.y - 1};
            DrawRuby(gc, SRange{from, to - from}, at, a1 - a0, run, ruby, *drawFont, segColor, opacity,
                     IsLayoutOwnerManaged() ? 0 : lineStartAlong, upright);
        }
        // The text.
        if (scaled || clip) {
            // The measured length of the box is passed on, not the pen advance, which differs for
            // upright runs.
            DrawRun(gc, box.x, box.y, segText, *drawFont, unscaled, boxAlong, segColor, opacity, scale, clip, upright);
        } else {
            gc.DrawText(box.x, box.y, segText, *drawFont, segColor, opacity);
        }
        along += extentAlong;
        pos = segEnd;
    }
    // The mark goes where the pen stopped after the last piece, so an empty line shows it at the
    // line's start.
    if (breakUnit && marks) {
        const SPoint at = vertical ? SPoint{origin.x, along} : SPoint{along, origin.y};
        DrawControlMark(gc, breakUnit, at.x, at.y, c, m_controlMarkColor, opacity);
    }
}

void ZTRichTextInput::DrawRun(ZTGraphicContext& gc, int32_t x, int32_t y, const ZTString& text, const ZTFont& font,
                              const ZTFont& unscaled, int32_t extent, const ZTRGBColor& color, const ZTChannel& opacity,
                              double scale, const SRect* clip, bool upright) {
    if (text.GetLength() == 0) return;
    // With no clip, and a natural length equal to the wanted extent, a plain draw gives the right
    // result and the glyph positions need not be computed.
    if (!clip) {
        int32_t w = 0, h = 0;
        font.GetTextExtent(text, 0, w, h);
        if (((font.GetStyle() & ZTFont::kStyleVertical) ? h : w) == extent) {
            gc.DrawText(x, y, text, font, color, opacity);
            return;
        }
    }
    std::vector<double> positions;
    GetGlyphPositions(positions, text, unscaled, unscaled, scale);
    // The drawing call gets exactly one position per text unit; anything beyond that is dropped.
    positions.resize(size_t(text.GetLength()));
    // Upright runs take the unclipped call even when a clip is given.
    if (clip && !upright) gc.DrawTextRunClipped(x, y, extent, positions, text, font, color, opacity, *clip);
    else gc.DrawTextRun(x, y, extent, positions, text, font, color, opacity);
}

void ZTRichTextInput::DrawRuby(ZTGraphicContext& gc, SRange part, SPoint origin, int32_t c, SRange run,
                               const SRichRuby& ruby, const ZTFont& base, const ZTRGBColor& color,
                               const ZTChannel& opacity, int32_t lineStart, bool uprightBase) {
    // Here part is the stretch of base text in this segment, run is the whole ruby run, and c is
    // the drawn length of the part. Type 1 repeats a single emphasis mark over the base units;
    // other types spread a reading over the run.
    const bool vertical = IsVertical();
    const int32_t type = rich::Get16(ruby.head);
    const bool isMarks = type == 1;
    const int32_t partEnd = part.start + part.length;
    const bool before = run.start < part.start;
    const bool after = run.start + run.length > partEnd;
    ZTString rubyText;
    if (isMarks) {
        if (ruby.Count() <= 0) return;
        char16_t mark = ruby.units[0];
        // One mark character is replaced by a form that suits the direction. Later size and
        // position choices look at the replaced character, so this has to happen first.
        if (mark == 0x30FD) mark = vertical ? 0x3001 : 0x30FB;
        // An upright group occupies one cell and so gets one mark instead of one per unit.
        const int32_t count = uprightBase ? 1 : part.length;
        std::u16string marks(size_t(std::max(count, 0)), mark);
        rubyText = ZTString(marks);
    } else {
        const int32_t n = ruby.Count();
        const int32_t k = CountLinesInRange(run);
        // A ruby wrapped over lines loses two base units per extra line; keep the divisor positive.
        const int32_t b = std::max(run.length - 2 * (k - 1), 1);
        int32_t from = 0;
        // The ruby is shared out in proportion to the base units. For six ruby units over four
        // base units on one line, split after two, the first part ends at floor(2 * 6 / 4 + 0.6) =
        // 3 and the second begins at 3, so nothing is lost or repeated.
        if (before) from = std::min(ToInt32(std::floor(double(part.start - run.start - 2 * (k - 1)) * n / b + 0.6)), n);
        int32_t to = n;
        if (after) to = std::min(ToInt32(std::floor(double(partEnd - run.start) * n / b + 0.6)), n);
        if (from < 0 || to - from <= 0) return;
        rubyText = ZTString(ruby.units + from, to - from);
    }
    // The ruby font.
    const int32_t tenths = rich::Get16(ruby.head + 4);
    std::unique_ptr<ZTFont> font;
    // A stored size is in tenths, so 105 means 10.5, and needs the display scale applied. The
    // other branches derive from the base font, which DrawLine passes in already scaled.
    if (tenths != 0) {
        ZTFont sized(base.GetFaceName(), tenths / 10.0, base.GetStyle());
        font = IsScaled(m_displayScale) ? ScaleFont(sized, m_displayScale) : std::make_unique<ZTFont>(sized);
    } else if (isMarks) {
        const char16_t mark = rubyText.GetLength() > 0 ? rubyText.GetAt(0) : 0;
        // The two small marks keep the full font size, while other marks are drawn at half size.
        font = ScaleFont(base, (mark == 0x30FB || mark == 0x3001) ? 1.0 : 0.5);
    } else {
        font = ScaleFont(base, GetRubyScale());
    }
    // The base font of an upright run has lost its vertical style, but the ruby beside it still
    // runs down the line.
    if (uprightBase) font->SetStyle(font->GetStyle() | ZTFont::kStyleVertical);
    int32_t w = 0, h = 0, iw = 0, ih = 0;
    font->GetTextExtent(rubyText, 0, w, h);
    font->GetTextExtent(ZTString(kDrawIdeograph, 1), 0, iw, ih);
    const int32_t textAlong = vertical ? h : w;
    const int32_t textAcross = vertical ? w : h;
    const int32_t X = vertical ? ih : iw;
    SPoint at = vertical ? SPoint{origin.x + (X - textAcross - 1), origin.y} : SPoint{origin.x, origin.y - X};
    const int32_t m = rubyText.GetLength();
    if (isMarks) {
        const char16_t mark = m > 0 ? rubyText.GetAt(0) : 0;
        // Moves the mark within its cell towards the base text. For a cell of 20 in vertical
        // layout, this mark goes 2 + 10 = 12 to the left and 2 + 5 = 7 down.
        if (mark == 0x3001) {
            if (vertical) at = SPoint{at.x - X / 10 - X / 2, at.y + X / 10 + X / 4};
            else at.x += X / 10 + X / 4;
        } else if (mark == 0x30FB) {
            if (vertical) at.x -= X / 4;
            else at.y += X / 3;
        }
    }
    // Spreads the ruby evenly with half a gap at both ends. Three units 30 long over a base of 60
    // give a gap of 10 and a unit length of 10, so they start at 5, 25 and 45.
    if (textAlong < c || (isMarks && m > 1)) {
        const double G = double(c - textAlong) / m;
        const double U = double(textAlong) / m;
        std::vector<double> positions(size_t(m), 0.0);
        for (int32_t i = 0; i < m; ++i) positions[size_t(i)] = G / 2 + i * (G + U);
        // Emphasis marks follow the centres of their own characters rather than even spacing,
        // which would drift where the base glyphs differ in width. Marks without a centre keep the
        // even position.
        if (isMarks && !uprightBase) {
            std::vector<int32_t> centres;
            GetCharacterCentres(centres, int32_t(std::floor(U)), part, base, base, 1.0);
            for (int32_t i = 0; i < m && i < int32_t(centres.size()); ++i) positions[size_t(i)] = centres[size_t(i)];
        }
        gc.DrawTextRun(at.x, at.y, std::max(c, textAlong), positions, rubyText, *font, color, opacity);
        return;
    }
    // Handles a reading longer than its base. When the record's settings and the line height mode
    // allow it to overhang, its start is moved; otherwise it begins level with the base.
    if (!isMarks && textAlong > c && rich::Get16(ruby.head + 6) == 0 && !IsLineHeightFixed() &&
        !(rich::Get16(ruby.head + 2) & 1)) {
        int32_t& a = vertical ? at.y : at.x;
        if (rich::Get16(ruby.head + 2) & 2) a += textAlong - c;
        else a = std::max(a - (textAlong - c) / 2, lineStart);
        // At a split, both parts are set flush against the cut, so the excess hangs over the outer
        // ends. For a part starting at 100 with base length 30 and ruby 50, a following part
        // starts at 100, while a part that continues starts at 80 and ends at 130.
        if (before) a = vertical ? origin.y : origin.x;
        if (after) a = (vertical ? origin.y : origin.x) + c - textAlong;
    }
    gc.DrawText(at.x, at.y, rubyText, *font, color, opacity);
}

} // namespace Zantor
