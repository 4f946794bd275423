// The composer's drawing stage: every character and ruby keeps its own image, placement and drawn mark;
// a call renders what has no image (or one of the wrong form), places everything, refreshes the strips
// of the lines around what must be drawn again, and draws what lost its drawn mark.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "framework/document/text/composer/ZTQVText.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Pen sizes for the outline rasterizer; the two bands below are the heights, in target rows, of
// the edge lines that stand for an outlined character's underline or strikeout.
constexpr int32_t kThinPen = 1;
constexpr int32_t kThickPen = 2;
constexpr double kThinOutlineBand = 0.5;
constexpr double kThickOutlineBand = 0.75;

// The character: one unit, or two when the first is a surrogate.
int32_t UnitCount(const ZTString& text) {
    if (text.GetLength() <= 0) return 0;
    const char16_t u = text.GetBuffer()[0];
    // Either kind of surrogate counts as the start of a pair, and the second unit is not checked.
    // A lone surrogate at the end of the text counts as one unit.
    return (u >= 0xD800 && u <= 0xDFFF && text.GetLength() > 1) ? 2 : 1;
}

// ceil(v / s) as the drawing does it, with the scaled pixels that covers.
int32_t CeilDivide(int32_t v, double s, int32_t& scaled) {
    // Rounds up to whole text pixels and returns the same distance in scaled pixels, so that ink
    // and image can be shifted by equal amounts. For v = 5 and s = 4, q goes from 1 to 2 and
    // scaled becomes 8; v = 8 gives 2 and 8 directly.
    int32_t q = int32_t(v / s);
    scaled = v;
    if (s * q < v) {
        ++q;
        scaled = int32_t(s * q);
    }
    return q;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap.
bool Overlaps(const SRect& a, const SRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const SRect& inner, const SRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The clipped destination corner and source rectangle of an image drawn at (x, y) within limit.
void ClipToLimit(const SRect& limit, const SRect& placed, int32_t w, int32_t h, int32_t& x, int32_t& y, SRect& source) {
    source = SRect{0, 0, w, h};
    // An empty limit means no limit: the whole image is drawn at the given corner.
    if (limit.IsEmpty()) return;
    // For a 10-pixel-wide image placed at 10 to 20 and a limit of 12 to 18, the source columns are
    // 2 to 8 and x moves right by 2. This holds as long as the limit lies within the placed
    // rectangle.
    source = SRect{limit.left - placed.left, limit.top - placed.top, w + limit.right - placed.right,
                   h + limit.bottom - placed.bottom};
    x += limit.left - placed.left;
    y += limit.top - placed.top;
}

template <class Record>
void PlaceRecord(Record& r, const SRect& rect, bool force) {
    // Nothing changes for a drawn record that stays where it was, which is what lets Draw skip it.
    // A newly rendered image passes force, because its pixels differ even at the same place.
    if (!force && r.drawn && rect == r.placedRect) return;
    r.drawn = 0;
    // The old place is remembered for refreshing only when it differs from the new one.
    r.previousRect = rect == r.placedRect ? SRect{0, 0, 0, 0} : r.placedRect;
    r.placedRect = rect;
}

} // namespace

// ---- Characters ----

void ZTQVTextWord::RenderGlyph(const ZTFont* font, int32_t offsetX, int32_t offsetY, int32_t width, int32_t height,
                               double s, bool verticalWriting, bool verticalFont) {
    // Renders the glyph at the scale, then reduces it to coverage. Ink that would start before the
    // image's edge is moved inward by whole text pixels, and Place moves the image outward by the
    // same amount, so the glyph stays put on the page.
    imageOffsetX = imageOffsetY = 0;
    const int32_t ox = int32_t(s * offsetX), oy = int32_t(s * offsetY);
    const int32_t w = int32_t(s * width), h = int32_t(s * height);
    const int32_t count = UnitCount(text);
    const char16_t* units = text.GetBuffer();
    int32_t mx = 0, my = 0;
    if (font && count > 0) {
        if (verticalFont) {
            SQVGlyphBox box;
            if (GetGlyphBox(*font, units, count, box) && box.advance.y >= 1 && box.inkOrigin.y > 0)
                imageOffsetY = CeilDivide(box.inkOrigin.y, s, my);
        } else {
            int32_t a = 0, b = 0, c = 0;
            // A negative a means that the ink starts left of the origin. With a = -3 and s = 4 the
            // image offset is 1 and the ink moves right by 4 scaled pixels, beginning at column 1.
            if (GetCharABC(*font, units, count, a, b, c) && a < 0) imageOffsetX = CeilDivide(-a, s, mx);
        }
    }
    // Sub-pixel offsets show only as far as the scale resolves them: 0.5 is 2 scaled pixels at
    // scale 4 and nothing at scale 1. A positive y offset moves the ink up in horizontal writing
    // but down in vertical writing, and values outside the tested ranges are ignored.
    const double px = subPixelX, py = subPixelY;
    if (!verticalWriting) {
        if (px > 0 && px < 1) mx += int32_t(s * px);
        if (py > 0 && py < 2) my -= int32_t(s * py);
    } else {
        if (py > 0 && py < 1) my += int32_t(s * py);
        if (px > -1 && px < 1) mx += int32_t(s * px);
    }
    ZTBitmap1Bit bitmap;
    // The bitmap has at least one pixel each way, even for a cell measured as zero.
    const SSize size{std::max(w, 1), std::max(h, 1)};
    bitmap.Allocate(size.width, size.height);
    if (font && count > 0) {
        const SPoint at{mx + ox, my + oy};
        // The thick outline wins when both outline bits are set.
        if (flags & kThickOutline) font->RasterizeGlyphOutline(bitmap, units, count, at, size, kThickPen);
        else if (flags & kThinOutline) font->RasterizeGlyphOutline(bitmap, units, count, at, size, kThinPen);
        else font->RasterizeGlyph(bitmap, units, count, at, size);
    }
    // This also runs without a font or text, from a bitmap into which no glyph was drawn.
    image = CoverageFromBitmap1Bit(bitmap, w, h, s);
}

void ZTQVTextWord::Place(int32_t x, int32_t y, bool force) {
    if (!image) return;
    // Undoes the inward shift of the ink made in RenderGlyph.
    const int32_t left = x - imageOffsetX, top = y - imageOffsetY;
    PlaceRecord(*this, SRect{left, top, left + image->GetWidth(), top + image->GetHeight()}, force);
}

void ZTQVTextWord::SetFaceUsed(const ZTString& face) { faceNameUsed = ZTString::IsEqual(face, faceName) ? ZTString() : face; }

// Finds the rows shared by the whole line, so that an underline runs level through characters of
// different sizes. It reads the drawn cells of this word, its line and the next word, so those
// must be set first; Draw does that before it builds the refresh index.
bool ZTQVTextWord::LineBands(const ZTQVText& composer, SLineBands& out) const {
    out = SLineBands();
    if ((composer.textFlags & ZTQVText::kVertical) || !(flags & (kUnderline | kStrikeout))) return false;
    // The line segment: the words between the neighbouring line breaks.
    const auto& words = composer.words;
    int32_t self = -1;
    // The word does not know its own index, so each call searches the list from the start.
    for (size_t i = 0; i < words.size() && self < 0; ++i)
        if (words[i].get() == this) self = int32_t(i);
    if (self < 0) return false;
    int32_t first = self, last = self;
    while (first > 0 && !words[size_t(first - 1)]->IsLineBreak()) --first;
    while (last + 1 < int32_t(words.size()) && !words[size_t(last + 1)]->IsLineBreak()) ++last;
    double baseline = -1e300, thickness = underlineThickness, position = underlinePosition;
    int32_t cellBottom = drawnCell.bottom;
    for (int32_t i = first; i <= last; ++i) {
        const ZTQVTextWord& o = *words[size_t(i)];
        // The lowest baseline of the line counts, taken from the box bottoms less the descents.
        baseline = std::max(baseline, double(o.box.bottom) - o.descent);
        // Words whose underline metrics were not read are left out, since their zeros could win
        // the minimum; this word's own values are used regardless.
        if (o.metricsRead2 || &o == this) {
            thickness = std::max(thickness, o.underlineThickness);
            position = std::min(position, o.underlinePosition);
        }
        cellBottom = std::max(cellBottom, o.drawnCell.bottom);
    }
    out.x0 = drawnCell.left;
    // The band ends on the first column of the next cell, so neighbouring underlines meet without
    // a gap.
    out.x1 = self + 1 < int32_t(words.size()) ? words[size_t(self + 1)]->drawnCell.left : drawnCell.right;
    if (flags & kUnderline) {
        out.underline = true;
        // A negative position lies below the baseline: baseline 100, position -3 and thickness 2
        // give rows 103 to 105.
        out.underline0 = baseline - position;
        out.underline1 = out.underline0 + thickness;
        // An underline below the lowest cell of the line is moved up with its thickness kept. With
        // a cell bottom of 104, rows 103 to 105 become 102 to 104.
        if (out.underline1 > cellBottom) {
            out.underline1 = cellBottom;
            out.underline0 = out.underline1 - thickness;
        }
    }
    if (flags & kStrikeout) {
        out.strikeout = true;
        // The strikeout takes the shared baseline but this word's own position and thickness.
        out.strikeout0 = baseline - strikeoutPosition;
        out.strikeout1 = out.strikeout0 + strikeoutThickness;
    }
    return true;
}

// Refreshing just the placed rectangle would leave remains of the lines outside the glyph image.
// Without an image no lines are added, matching DrawImage, which then draws nothing.
SRect ZTQVTextWord::DrawnReach(const ZTQVText& composer) const {
    SRect reach = placedRect;
    SLineBands bands;
    if (!image || !LineBands(composer, bands)) return reach;
    // The bands run from this cell to the next one's start, both columns included, so they reach past
    // the image; an outlined band is drawn at the truncated ends, at most one row further.
    double top = 1e300, bottom = -1e300;
    for (const auto& [on, y0, y1] : {std::tuple{bands.underline, bands.underline0, bands.underline1},
                                     std::tuple{bands.strikeout, bands.strikeout0, bands.strikeout1}}) {
        if (!on) continue;
        // Rows 103.2 to 105.6 give a reach from 103 to 106, which also holds the outlined form's
        // second band at 105 to 105.75.
        top = std::min(top, std::trunc(y0));
        bottom = std::max(bottom, std::trunc(y1) + 1);
    }
    // The band's last column is inclusive and the rectangle's right edge exclusive, hence the
    // added 1.
    if (top < bottom) reach.Union(SRect{bands.x0, int32_t(std::floor(top)), bands.x1 + 1, int32_t(std::ceil(bottom))});
    return reach;
}

void ZTQVTextWord::DrawImage(const ZTQVText& composer, const std::shared_ptr<ZTVOffscreen>& target, int32_t x,
                             int32_t y, const ZTRGBColor& colour, const SRect& limit) {
    if (!image) return;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    // The image is clipped to the part of the limit over it; the lines to the whole limit.
    SRect imageLimit = limit;
    bool imageShown = true;
    // The limit may touch only an underline beyond the glyph. The flag then holds the glyph back,
    // since ClipToLimit reads an empty limit as no limit.
    if (limit.IsNotEmpty()) imageShown = imageLimit.Intersect(placedRect);
    int32_t dx = x, dy = y;
    SRect source;
    ClipToLimit(imageLimit, placedRect, w, h, dx, dy, source);
    SLineBands bands;
    if (target && LineBands(composer, bands)) {
        auto band = [&](double y0, double y1) {
            // An outlined character gets two narrow lines, at the top and bottom of the band, in
            // place of a solid one. Rows 103.2 to 105.6 become 103 to 103.5 and 105 to 105.5 for
            // the thin outline.
            if (flags & (kThinOutline | kThickOutline)) {
                const double t = (flags & kThinOutline) ? kThinOutlineBand : kThickOutlineBand;
                const double a = std::trunc(y0), b = std::trunc(y1);
                DrawLineBand(bands.x0, bands.x1, a, a + t, limit, *target, colour);
                DrawLineBand(bands.x0, bands.x1, b, b + t, limit, *target, colour);
            } else {
                DrawLineBand(bands.x0, bands.x1, y0, y1, limit, *target, colour);
            }
        };
        if (bands.underline) band(bands.underline0, bands.underline1);
        if (bands.strikeout) band(bands.strikeout0, bands.strikeout1);
    }
    if (target && imageShown) DrawCoverageMask(*target, dx, dy, *image, colour, source);
    // A limited drawing is a repair of part of the word and must not change its placement or mark.
    // An unlimited one records both, even when there is no target.
    if (limit.IsEmpty()) {
        placedRect = SRect{x, y, x + w, y + h};
        drawn = 1;
    }
}

// ---- Rubies ----

void ZTQVTextRubi::RenderImage(ZTQVText& composer, bool redraw, SRect& rect, double s, bool vertical) {
    // Works in two passes: the first computes the ruby's extent, which sets the bitmap's size, and
    // the second draws into a bitmap of that size. Without redraw only the first runs, which still
    // updates the ruby box around the existing image.
    SRect box{int32_t(rect.left * s), int32_t(rect.top * s), int32_t(rect.right * s), int32_t(rect.bottom * s)};
    const bool computeOnly = true;
    PlaceAndRender(nullptr, composer, box, s, vertical, computeOnly, 0, 0);
    // The image is cut at the extent the layout keeps: past it nothing is shown.
    const int64_t kept = std::max<int64_t>(1, int64_t(std::ceil(ZTQVText::kMaxExtent * std::max(s, 1.0))));
    // The 64-bit difference cannot overflow, and the clamp keeps the bitmap between 1 pixel and
    // the cut-off, 40000 pixels at scale 4.
    const int32_t w = int32_t(std::clamp<int64_t>(int64_t(box.right) - box.left, 1, kept));
    const int32_t h = int32_t(std::clamp<int64_t>(int64_t(box.bottom) - box.top, 1, kept));
    rect = SRect{int32_t(box.left / s), int32_t(box.top / s), int32_t(box.right / s), int32_t(box.bottom / s)};
    if (redraw) {
        ZTBitmap1Bit bitmap;
        bitmap.Allocate(w, h);
        const auto& words = composer.words;
        SRect base{0, 0, 0, 0};
        // The first pass replaced the box with the ruby's extent and rect was overwritten from it,
        // so the base is taken from the words again. A range outside the words leaves it empty.
        if (firstWord >= 0 && lastWord < int32_t(words.size()) && firstWord <= lastWord) {
            base = words[size_t(firstWord)]->box;
            base.Union(words[size_t(lastWord)]->box);
        }
        SRect scaled{int32_t(base.left * s), int32_t(base.top * s), int32_t(base.right * s), int32_t(base.bottom * s)};
        PlaceAndRender(&bitmap, composer, scaled, s, vertical, false, 0, 0);
        image = CoverageFromBitmap1Bit(bitmap, w, h, s);
    }
    // Set last, because the drawing pass also writes the ruby box. The size is the image's own, in
    // text pixels.
    rubyBox = image ? SRect{rect.left, rect.top, rect.left + image->GetWidth(), rect.top + image->GetHeight()}
                    : SRect{0, 0, 0, 0};
}

void ZTQVTextRubi::Place(int32_t x, int32_t y, bool force) {
    if (!image) return;
    PlaceRecord(*this, SRect{x, y, x + image->GetWidth(), y + image->GetHeight()}, force);
}

void ZTQVTextRubi::DrawImage(const std::shared_ptr<ZTVOffscreen>& target, int32_t x, int32_t y, const ZTRGBColor& colour,
                             const SRect& limit) {
    if (!image) return;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    int32_t dx = x, dy = y;
    SRect source;
    ClipToLimit(limit, placedRect, w, h, dx, dy, source);
    if (target) DrawCoverageMask(*target, dx, dy, *image, colour, source);
    if (limit.IsEmpty()) {
        placedRect = SRect{x, y, x + w, y + h};
        drawn = 1;
    }
}

// ---- The stage ----

void ZTQVText::BuildRefreshIndex() {
    // Needs the placements and drawn cells of the current drawing, since reaches are computed from
    // them. The index goes stale as soon as a word is moved or the list changes.
    m_reach.assign(words.size(), SRect{0, 0, 0, 0});
    m_refreshLines.clear();
    for (size_t i = 0; i < words.size(); ++i) {
        const ZTQVTextWord& w = *words[i];
        if (!w.IsLineBreak()) m_reach[i] = w.DrawnReach(*this);
        // A break closes its line and is that line's last word. For the first word the list is
        // still empty, so the word before it is not looked up.
        if (m_refreshLines.empty() || words[i - 1]->IsLineBreak())
            m_refreshLines.push_back(SRefreshLine{SRect{0, 0, 0, 0}, int32_t(i), int32_t(i)});
        SRefreshLine& line = m_refreshLines.back();
        line.last = int32_t(i);
        if (m_reach[i].IsNotEmpty()) line.reach.Union(m_reach[i]);
    }
    m_refreshIndexed = true;
}

ZTQVTextRubi* ZTQVText::RubyOver(int32_t index) const {
    for (const auto& r : rubies)
        if (index >= r->firstWord && index <= r->lastWord) return r.get();
    return nullptr;
}

void ZTQVText::RefreshRect(const std::shared_ptr<ZTVOffscreen>& target, const SRect& rect) {
    if (rect.IsEmpty()) return;
    // The area is cleared first, then painted again in a fixed order: characters in text order,
    // rubies on top.
    if (target) ZTVOffscreen::ClearRect(target.get(), rect);
    auto redraw = [&](ZTQVTextWord& w, const SRect& reach) {
        // A word without its drawn mark is left out, so a word about to be drawn must be marked
        // before the refresh that should include it.
        if (w.IsLineBreak() || !w.drawn || !Overlaps(reach, rect)) return;
        SRect limit = reach;
        limit.Intersect(rect);
        w.DrawImage(*this, target, w.placedRect.left, w.placedRect.top, w.color, limit);
    };
    if (m_refreshIndexed) {
        for (const SRefreshLine& line : m_refreshLines) {
            if (!Overlaps(line.reach, rect)) continue;
            for (int32_t i = line.first; i <= line.last; ++i) redraw(*words[size_t(i)], m_reach[size_t(i)]);
        }
    } else {
        // Without the index each reach is computed afresh, and for a word with lines that means a
        // search through the list.
        for (const auto& w : words) redraw(*w, w->DrawnReach(*this));
    }
    for (const auto& r : rubies) {
        if (!r->drawn || !Overlaps(r->placedRect, rect)) continue;
        SRect limit = r->placedRect;
        limit.Intersect(rect);
        // A ruby takes the colour of its first base character, or a default colour when that index
        // is outside the list.
        const ZTRGBColor colour = r->firstWord >= 0 && r->firstWord < int32_t(words.size())
                                      ? words[size_t(r->firstWord)]->color
                                      : ZTRGBColor();
        r->DrawImage(target, r->placedRect.left, r->placedRect.top, colour, limit);
    }
}

// Sets the run's characters side by side from x, using the upright fonts although the text is
// vertical. Sizes are measured at the scale and cut down to whole text pixels, with at least 1 for
// each cell.
void ZTQVText::RenderTateChuYokoRun(int32_t first, int32_t count, int32_t x, int32_t y, double s) {
    for (int32_t i = first; i < first + count && i < int32_t(words.size()); ++i) {
        ZTQVTextWord& w = *words[size_t(i)];
        int32_t verticalMade = 0;
        ZTString face;
        const auto font = ResolveWordFont(w, false, s, true, verticalMade, face);
        const int32_t units = UnitCount(w.text);
        SSize size{0, 0}, overhang{0, 0};
        if (w.IsLineBreak()) {
            size.width = size.height = int32_t(w.ascent + w.descent);
        } else if (font) {
            size = MeasureCharacter(*font, w.text.GetBuffer(), units);
        }
        if (font) overhang = MeasureOverhang(*font, w, size.width, size.height);
        const int32_t ow = int32_t(overhang.width / s), oh = int32_t(overhang.height / s);
        const int32_t width = std::max(1, int32_t(size.width / s)), height = std::max(1, int32_t(size.height / s));
        bool rendered = false;
        // An image already made for a run is reused; one made for ordinary vertical setting has to
        // be replaced.
        if (!(w.image && (w.imageState & ZTQVTextWord::kImageInTateChuYoko))) {
            w.RenderGlyph(font.get(), 0, 0, width + ow, height + oh, s, false, false);
            w.SetFaceUsed(face);
            w.imageState |= ZTQVTextWord::kImageInTateChuYoko;
            // Dropping the ruby's image makes the ruby stage of Draw render it again, and the
            // forced placement there clears its drawn mark.
            if (ZTQVTextRubi* r = RubyOver(i)) r->DropImage();
            rendered = true;
        }
        w.Place(x, y, rendered);
        w.drawnCell = SRect{x, y, x + width, y + height};
        x += width;
        // The tracking belongs to the character that follows. Draw adds up the run's width by the
        // same rule, so the two must change together.
        if (i + 1 < first + count && i + 1 < int32_t(words.size())) x += int32_t(words[size_t(i + 1)]->tracking);
    }
}

// The stages depend on their order. Rendering a character can drop the image of its ruby, so
// rubies come second; the refresh index reads final placements, so it is built after both;
// painting comes last.
bool ZTQVText::Draw(const std::shared_ptr<ZTVOffscreen>& target, int32_t originX, int32_t originY, int32_t fillAll) {
    if (words.empty()) return false;
    const double s = MeasuringFactor();
    const bool vertical = (textFlags & kVertical) != 0;
    const int32_t n = int32_t(words.size());

    // Characters.
    for (int32_t i = 0; i < n;) {
        ZTQVTextWord& w = *words[size_t(i)];
        // Neighbouring words with the flag form one run, up to the next break. A single flagged
        // word stays at a count of 1 and is set like an ordinary character.
        int32_t count = 1;
        if (vertical && !w.IsLineBreak() && (w.flags & ZTQVTextWord::kTateChuYoko))
            while (i + count < n && !words[size_t(i + count)]->IsLineBreak() &&
                   (words[size_t(i + count)]->flags & ZTQVTextWord::kTateChuYoko))
                ++count;
        // Past the cut-off nothing of a character reaches the image: none is rendered or kept, and where it
        // was placed is refreshed.
        if (w.box.left >= kMaxExtent || w.box.top >= kMaxExtent) {
            // The first word's position decides for the whole run.
            for (int32_t k = i; k < i + count; ++k) {
                ZTQVTextWord& skipped = *words[size_t(k)];
                skipped.image.reset();
                const int32_t left = originX + skipped.box.left, top = originY + skipped.box.top;
                // The empty rectangle moves the old place into previousRect, so that the drawing
                // loop clears it.
                if (!skipped.IsLineBreak()) PlaceRecord(skipped, SRect{left, top, left, top}, false);
                skipped.drawnCell = SRect{left, top, left + skipped.measuredWidth, top + skipped.measuredHeight};
            }
            i += count;
            continue;
        }
        if (count >= 2) {
            SSize measured{0, 0};
            MeasureRun(i, count, s, measured);
            int32_t runWidth = measured.width;
            for (int32_t k = 1; k < count; ++k) runWidth += int32_t(words[size_t(i + k)]->tracking);
            // Centres the run on its column: for a cell from 100 to 120 and a run 30 wide, x is
            // 100 + 10 - 15 = 95, relative to the origin.
            const int32_t x = originX + w.box.left + (w.box.right - w.box.left) / 2 - runWidth / 2;
            RenderTateChuYokoRun(i, count, x, originY + w.box.top, s);
            i += count;
            continue;
        }
        bool rendered = false;
        // Holds the values RenderGlyph is given that can change between layouts. A new input to
        // the rendering must be added here too, or old images would be kept.
        const ZTQVTextWord::SRenderKey key{w.subPixelX,       w.subPixelY,    w.size,
                                           w.flags,           w.measuredWidth + w.overhangWidth,
                                           w.measuredHeight + w.overhangHeight, w.compressionX,
                                           w.compressionY,    vertical ? 1 : 0};
        if (!w.IsLineBreak() &&
            (!w.image || (w.imageState & ZTQVTextWord::kImageInTateChuYoko) || !(key == w.renderedKey))) {
            w.renderedKey = key;
            int32_t made = 0, verticalMade = 0;
            ZTString face, verticalFace;
            const bool checkCoverage = true;
            const auto upright = ResolveWordFont(w, false, s, checkCoverage, made, face);
            std::shared_ptr<ZTFont> verticalFont;
            if (vertical) verticalFont = ResolveWordFont(w, true, s, checkCoverage, verticalMade, verticalFace);
            // A vertical line still uses the upright font when no vertical font was made or the
            // character has no need of a vertical form.
            const bool useVertical = verticalFont && verticalMade &&
                                     UsesVerticalForm(w.text.GetBuffer(), UnitCount(w.text),
                                                      (w.flags & ZTQVTextWord::kItalic) != 0);
            const auto& font = useVertical ? verticalFont : upright;
            w.RenderGlyph(font.get(), w.compressionX, w.compressionY, w.measuredWidth + w.overhangWidth,
                          w.measuredHeight + w.overhangHeight, s, vertical, useVertical);
            w.SetFaceUsed(useVertical ? verticalFace : face);
            // Clearing the bit makes the word render again if it later joins a run.
            w.imageState &= ~ZTQVTextWord::kImageInTateChuYoko;
            if (ZTQVTextRubi* r = RubyOver(i)) r->DropImage();
            rendered = true;
        }
        const int32_t left = originX + w.box.left, top = originY + w.box.top;
        if (!w.IsLineBreak()) w.Place(left, top, rendered);
        // The cell leaves out the overhang, unlike the image. Breaks get a cell too, as the
        // refresh of line ends and empty lines reads it.
        w.drawnCell = SRect{left, top, left + w.measuredWidth, top + w.measuredHeight};
        ++i;
    }

    // Rubies.
    for (const auto& r : rubies) {
        if (r->text.GetLength() == 0) continue;
        SRect base{0, 0, 0, 0};
        if (r->firstWord >= 0 && r->lastWord < n && r->firstWord <= r->lastWord) {
            base = words[size_t(r->firstWord)]->box;
            base.Union(words[size_t(r->lastWord)]->box);
        }
        // A ruby whose base characters moved is rendered again: its characters sit in the image where the
        // base put them.
        std::vector<SRect> boxes;
        for (int32_t k = std::max(0, r->firstWord); k <= r->lastWord && k < n; ++k) boxes.push_back(words[size_t(k)]->box);
        // The boxes are compared relative to the text, so a change of origin alone moves the ruby
        // without rendering it.
        const bool redraw = !r->image || boxes != r->renderedBoxes;
        r->renderedBoxes = std::move(boxes);
        r->RenderImage(*this, redraw, base, s, vertical);
        r->Place(originX + r->rubyBox.left, originY + r->rubyBox.top, redraw);
    }

    // Refresh and draw, line by line.
    BuildRefreshIndex();
    // Drops the index on every way out, exceptions included, so that a later RefreshRect call does
    // not use outdated reaches.
    struct SIndexScope {
        bool& flag;
        ~SIndexScope() { flag = false; }
    } scope{m_refreshIndexed};
    const int32_t width = target ? target->GetWidth() : 0, height = target ? target->GetHeight() : 0;
    auto refresh = [&](const SRect& r) {
        if (!fillAll) RefreshRect(target, r);
    };
    // The edge up to which earlier lines have been refreshed. Horizontal lines advance down from
    // 0, vertical ones leftward from the target's width.
    int32_t carried = vertical ? width : 0;
    int32_t bandLow = 0, bandHigh = 0, farEdge = 0;
    bool lineStart = true;
    for (int32_t i = 0; i < n; ++i) {
        ZTQVTextWord& w = *words[size_t(i)];
        if (lineStart) {
            // An empty line starts with its break, which is not placed and so has only its cell.
            const SRect& f = w.IsLineBreak() ? w.drawnCell : w.placedRect;
            if (!vertical) {
                // Starting from the carried edge covers the gap between lines: if the last band
                // ended at 40 and this line starts at 48, the band begins at 40.
                bandLow = std::min(carried, f.top);
                bandHigh = std::max(0, f.bottom);
            } else {
                bandLow = f.left;
                bandHigh = std::max(carried, f.right);
            }
            // The band grows to hold the line's later characters and the rubies over them, so the
            // strips below span its full thickness.
            for (int32_t k = i + 1; k < n && !words[size_t(k)]->IsLineBreak(); ++k) {
                const SRect& p = words[size_t(k)]->placedRect;
                bandLow = std::min(bandLow, vertical ? p.left : p.top);
                bandHigh = std::max(bandHigh, vertical ? p.right : p.bottom);
                if (const ZTQVTextRubi* r = RubyOver(k)) {
                    bandLow = std::min(bandLow, vertical ? r->placedRect.left : r->placedRect.top);
                    bandHigh = std::max(bandHigh, vertical ? r->placedRect.right : r->placedRect.bottom);
                }
            }
            // Refreshes the margin before the line's first character, where text may have stood
            // earlier.
            refresh(vertical ? SRect{bandLow, 0, bandHigh, f.top} : SRect{0, bandLow, f.left, bandHigh});
            farEdge = 0;
            lineStart = false;
        }
        if (!w.IsLineBreak()) {
            const SRect& p = w.placedRect;
            // Begins at the far edge of the previous character, so a gap between the two is
            // cleaned as well.
            const SRect strip = vertical ? SRect{bandLow, std::min(farEdge, p.top), bandHigh, p.bottom}
                                         : SRect{std::min(farEdge, p.left), bandLow, p.right, bandHigh};
            // With fillAll a word still marked drawn is not painted, so a caller that cleared the
            // target must clear the marks first, as InvalidateAll does.
            if (!w.drawn && fillAll) {
                w.DrawImage(*this, target, p.left, p.top, w.color, SRect{0, 0, 0, 0});
            } else if (!w.drawn) {
                // Marked drawn first, so that the refresh draws it among its neighbours in their order:
                // colour samples are set, not blended, and a glyph drawn over its later neighbours would
                // take the colour a full drawing gives them.
                w.drawn = 1;
                // The old place is refreshed separately only when the new one does not cover it.
                if (w.previousRect.IsNotEmpty() && !Inside(w.previousRect, p)) RefreshRect(target, w.previousRect);
                SRect area = strip;
                // The strip ends at the glyph's edge, while underline and strikeout can reach into
                // the next cell.
                area.Union(w.DrawnReach(*this));
                RefreshRect(target, area);
            }
            // This moves on for words that kept their mark too, so a later strip starts after
            // them.
            farEdge = vertical ? strip.bottom : strip.right;
        }
        if (w.IsLineBreak() || i == n - 1) {
            int32_t along;
            // A break's cell may start before the last glyph's edge; the smaller value leaves no
            // gap between text and margin.
            if (w.IsLineBreak()) along = std::min(farEdge, vertical ? w.drawnCell.top : w.drawnCell.left);
            else along = vertical ? w.drawnCell.bottom : w.drawnCell.right;
            SRect trailing = target ? (vertical ? SRect{bandLow, along, bandHigh, height} : SRect{along, bandLow, width, bandHigh})
                                    : SRect{0, 0, 0, 0};
            refresh(trailing);
            carried = vertical ? trailing.left : trailing.bottom;
            // Without a target the trailing strip is all zero, so the edge comes from the band
            // itself.
            if (!target) carried = vertical ? bandLow : bandHigh;
            lineStart = true;
        }
    }
    if (!fillAll) {
        // Cleans what lies beyond the last line: the columns left of it in vertical writing, the
        // rows below it in horizontal writing.
        if (vertical && carried >= 1) RefreshRect(target, SRect{0, 0, carried, height});
        if (!vertical && carried < height) RefreshRect(target, SRect{0, carried, width, height});
    }
    for (size_t k = 0; k < rubies.size(); ++k) {
        ZTQVTextRubi& r = *rubies[k];
        // A ruby that kept its mark was already repaired by the refreshes above where they touched
        // it.
        if (r.drawn) continue;
        // The refresh leaves this ruby out, as it is not marked yet; DrawImage below then paints
        // it whole over the restored characters and sets the mark.
        refresh(r.placedRect);
        if (r.previousRect.IsNotEmpty() && !Inside(r.previousRect, r.placedRect)) refresh(r.previousRect);
        const ZTRGBColor colour =
            r.firstWord >= 0 && r.firstWord < n ? words[size_t(r.firstWord)]->color : ZTRGBColor();
        r.DrawImage(target, r.placedRect.left, r.placedRect.top, colour, SRect{0, 0, 0, 0});
    }
    return true;
}

} // namespace Zantor
