/*
 * Changes a layout from outside by wrapping it in another layout. The base class forwards each
 * operation, and a decorator overrides the rectangles, the drawing or the input it has to change.
 * Rotation, resampling and mirroring draw the inner layout into an offscreen image, transform that
 * into a second image and put the result on the context; clipping narrows the context's clip, and
 * the parametric scaling changes the string and rectangle the inner layout is given.
 * CreateScaledLayout chooses among the scalings and stacks them: parametric innermost, resampling
 * around it, mirroring outermost.
 */
#include "framework/document/text/ZTTextLayoutDecorators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/document/text/ZTTextLayoutParameter.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/SVOffscreenStretchParam.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Passes every operation to the inner layout; each decorator overrides what it changes.
class ZTTextLayoutDecorator : public ZTTextLayout {
public:
    explicit ZTTextLayoutDecorator(std::shared_ptr<ZTTextLayout> inner) : m_inner(std::move(inner)) {}

    ZTEncyclopedia GetParameters() const override { return m_inner->GetParameters(); }
    void SetAttributedString(std::shared_ptr<ZTAttributedString> s) override { m_inner->SetAttributedString(std::move(s)); }
    std::shared_ptr<ZTAttributedString> GetAttributedString() const override { return m_inner->GetAttributedString(); }
    void SetDrawRect(const SRect& rect) override { m_inner->SetDrawRect(rect); }
    SRect GetDrawRect() const override { return m_inner->GetDrawRect(); }
    std::vector<SRect> GetCharacterBounds(SRange range) override { return m_inner->GetCharacterBounds(range); }
    std::vector<SRect> GetCharacterCells(SRange range) override { return m_inner->GetCharacterCells(range); }
    std::vector<SRect> GetRangeRects(SRange range) override { return m_inner->GetRangeRects(range); }
    SRect GetCaretRect(int32_t index, std::shared_ptr<ZTAttributedString> caret) override {
        return m_inner->GetCaretRect(index, std::move(caret));
    }
    std::vector<SRange> GetLineRanges() override { return m_inner->GetLineRanges(); }
    void Draw(ZTGraphicContext& context, SPoint origin, SRange range) override { m_inner->Draw(context, origin, range); }

protected:
    // The union of the inner layout's pixels for the range; all zero when nothing is drawn.
    SRect InnerBounds(SRange range) {
        SRect u{0, 0, 0, 0};
        for (const SRect& r : m_inner->GetCharacterBounds(range)) u.Union(r);
        return u;
    }
    // The inner layout drawn into a new colour image of the rectangle's size, the rectangle's corner at
    // the image's corner, only where the image's part lies; null for an empty rectangle.
    std::shared_ptr<ZTVOffscreen> DrawInnerInto(const SRect& area, SRange range, const SRect& part) {
        // The area is in the inner layout's space, the part in the image's own pixels. The image
        // has the full size of the area, so a small part saves drawing, not memory.
        if (area.IsEmpty()) return nullptr;
        auto image = ZTVOffscreen::Create();
        image->InitColor(area.right - area.left, area.bottom - area.top, 1);
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(image);
        gc.BeginDraw();
        gc.SetOrigin(SPoint{0, 0});
        SRect clip = image->GetBounds();
        clip.Intersect(part);
        gc.SetClipRect(clip);
        // Moves the area's corner to pixel {0, 0}: an area of {-3, 5, 17, 25} makes a 20 by 20
        // image with the inner origin at {3, -5}.
        m_inner->Draw(gc, SPoint{-area.left, -area.top}, range);
        gc.EndDraw();
        return image;
    }
    std::shared_ptr<ZTVOffscreen> DrawInnerInto(const SRect& area, SRange range) {
        return DrawInnerInto(area, range, SRect{0, 0, area.right - area.left, area.bottom - area.top});
    }
    template <class Map>
    static std::vector<SRect> MapEach(std::vector<SRect> rects, Map map) {
        for (SRect& r : rects) r = map(r);
        return rects;
    }

    std::shared_ptr<ZTTextLayout> m_inner;
};

std::shared_ptr<ZTVOffscreen> ColourImageLike(int32_t width, int32_t height) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(width, height, 1);
    return image;
}

const ZTChannel& Opaque() {
    static const ZTChannel full(uint8_t(255));
    return full;
}

// ---- Rotation -------------------------------------------------------------------------------------------

class ZTTextLayoutRotationPrivate final : public ZTTextLayoutDecorator {
public:
    ZTTextLayoutRotationPrivate(std::shared_ptr<ZTTextLayout> inner, double degrees)
        : ZTTextLayoutDecorator(std::move(inner)) {
        // Starts from the identity in m_turn. The matrix is read by rows, x from entries 0 to 2
        // and y from 3 to 5; entries 2 and 5 are the offsets and stay 0, which makes the layout
        // origin the centre of the turn.
        RotateAffine(m_turn, degrees);
    }

    std::vector<SRect> GetCharacterBounds(SRange range) override { return Turned(m_inner->GetCharacterBounds(range)); }
    std::vector<SRect> GetCharacterCells(SRange range) override { return Turned(m_inner->GetCharacterCells(range)); }
    std::vector<SRect> GetRangeRects(SRange range) override { return Turned(m_inner->GetRangeRects(range)); }
    SRect GetCaretRect(int32_t index, std::shared_ptr<ZTAttributedString> caret) override {
        return Turn(m_inner->GetCaretRect(index, std::move(caret)), m_turn);
    }

    void Draw(ZTGraphicContext& context, SPoint origin, SRange range) override {
        // The box is that of the whole text, not of the range, so runs drawn one at a time share
        // the same matrix and rounding and fit together.
        const SRect b = GetTextLayoutBounds(m_inner);
        if (b.IsEmpty()) return;
        const double x0 = m_turn[0] * -b.left + m_turn[1] * -b.top, y0 = m_turn[3] * -b.left + m_turn[4] * -b.top;
        const SRect t = Turn(SRect{0, 0, b.right - b.left, b.bottom - b.top}, m_turn);
        if (t.IsEmpty()) return;
        double placed[6];
        std::copy(m_turn, m_turn + 6, placed);
        placed[2] = -t.left;
        placed[5] = -t.top;
        SRect area{0, 0, 0, 0};
        for (SRect r : m_inner->GetCharacterBounds(range)) {
            r.Offset(-b.left, -b.top);
            area.Union(Turn(r, placed));
        }
        // Drawn block by block, the layout is turned only where the context's clip shows it.
        const int32_t dx = origin.x - RoundToNearest(x0 - t.left), dy = origin.y - RoundToNearest(y0 - t.top);
        // dx and dy take the clip into destination pixels. For b {10, 20, 30, 60} at 90 degrees,
        // x0 is 20, y0 is -10 and t is {-40, 0, 0, 20}, so the image goes 60 left of the origin
        // and 10 below it, which is where b itself turns to: {-60, 10, -20, 30}.
        SRect shown = context.GetClipRect();
        shown.Offset(-dx, -dy);
        if (!shown.Intersect(area)) return;
        SVOffscreenAffineParam param;
        std::copy(placed, placed + 6, param.matrix);
        // The bilinear copy maps pixel indexes (centres), the turn pixel corners: a quarter turn would land
        // one pixel off and lose its last row.
        param.matrix[2] += 0.5 * (placed[0] + placed[1]) - 0.5;
        // At 90 degrees the two corrections are -1 and 0: with a source 40 pixels high, row 0 goes
        // to column 39 instead of column 40, which lies outside the image.
        param.matrix[5] += 0.5 * (placed[3] + placed[4]) - 0.5;
        double back[6];
        // The inverse leads from a destination pixel back to the source pixel it samples; without
        // one nothing is drawn.
        if (!InvertAffine(param.matrix, back)) return;
        // The source pixels the shown ones sample, with room for the bilinear neighbours.
        SRectD needed{};
        TransformedBounds(needed, SRectD{shown.left - 2.0, shown.top - 2.0, shown.right + 2.0, shown.bottom + 2.0}, back);
        SRect part = needed.ToEnclosingRect();
        part.Inflate(1, 1);
        const auto source = DrawInnerInto(b, range, part);
        if (!source) return;
        auto destination = ColourImageLike(t.right - t.left, t.bottom - t.top);
        param.dst = destination;
        param.src = source;
        param.srcRect = source->GetBounds();
        // Whole blocks of the destination, so that each is walked from the corner a whole drawing starts it at
        // and the pixels come out the same.
        param.dstRect = ZTVOffscreen::BlockAlignedRect(shown);
        param.dstRect.Intersect(area);
        param.filter = 1;
        ZTVOffscreen::AffineCopy(param);
        // The whole blocks in dstRect may reach beyond the shown part, so just the shown part is
        // passed on.
        context.DrawOffscreen(dx + shown.left, dy + shown.top, *destination, shown.left, shown.top,
                              shown.right - shown.left, shown.bottom - shown.top, Opaque(), 2);
    }

private:
    // Gives the whole-pixel box around the turned rectangle. At 90 degrees {0, 0, 10, 20} becomes
    // {-20, 0, 0, 10}; at a slanted angle the box is larger than the turned shape, and the boxes
    // of neighbouring characters can overlap.
    static SRect Turn(const SRect& r, const double m[6]) {
        SRectD turned{};
        TransformedBounds(turned, SRectD{double(r.left), double(r.top), double(r.right), double(r.bottom)}, m);
        return turned.ToEnclosingRect();
    }
    std::vector<SRect> Turned(std::vector<SRect> rects) const {
        return MapEach(std::move(rects), [this](const SRect& r) { return Turn(r, m_turn); });
    }

    double m_turn[6] = {1, 0, 0, 0, 1, 0};
};

// ---- Clipping -------------------------------------------------------------------------------------------

class ZTTextLayoutClippingPrivate final : public ZTTextLayoutDecorator {
public:
    ZTTextLayoutClippingPrivate(std::shared_ptr<ZTTextLayout> inner, const SRect& clip)
        : ZTTextLayoutDecorator(std::move(inner)), m_clip(clip) {}

    // Just the drawn pixels are cut. Cells, highlight rectangles and the caret pass through
    // unclipped, so they are still answered for units whose pixels are hidden.
    std::vector<SRect> GetCharacterBounds(SRange range) override {
        return MapEach(m_inner->GetCharacterBounds(range), [this](SRect r) {
            r.Intersect(m_clip);
            return r;
        });
    }

    void Draw(ZTGraphicContext& context, SPoint origin, SRange range) override {
        // The context gets its origin and clip back also when the inner drawing throws.
        struct SRestore {
            ZTGraphicContextState state;
            ~SRestore() { state.Restore(); }
        } saved;
        saved.state.Save(context);
        SRect clip = context.GetClipRect();
        // The clip rectangle moves with the layout: {0, 0, 50, 20} drawn at {100, 30} becomes
        // {100, 30, 150, 50}. It is intersected with the context's own clip and so cannot widen
        // it.
        SRect moved = m_clip;
        moved.Offset(origin.x, origin.y);
        clip.Intersect(moved);
        context.SetClipRect(clip);
        m_inner->Draw(context, origin, range);
    }

private:
    SRect m_clip;
};

// ---- Scalings -------------------------------------------------------------------------------------------

// The integer part of c + 0.50000001, kept inside 32 bits.
int32_t ScaledEdge(double c) {
    const double v = std::trunc(c + 0.50000001);
    // Both tests are written negated so that a NaN, which fails either comparison, is caught here;
    // converting it or an out-of-range value to an integer would be undefined.
    if (!(v > double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
    if (!(v < double(std::numeric_limits<int32_t>::max()))) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

// Enlarges by changing what the inner layout is given: a scaled string in a scaled draw rectangle.
// The getters answer with the unscaled string and rectangle kept here, but bounds, cells and
// drawing pass through and so come in enlarged pixels, which CreateScaledLayout shrinks again with
// a raster scaling around this one.
class ZTTextLayoutScaleParametric final : public ZTTextLayoutDecorator {
public:
    ZTTextLayoutScaleParametric(std::shared_ptr<ZTTextLayout> inner, double sx, double sy)
        : ZTTextLayoutDecorator(std::move(inner)), m_sx(sx), m_sy(sy) {
        ZTTextLayoutParameter::WritingMode mode;
        m_vertical = ZTTextLayoutParameter::GetWritingMode(m_inner->GetParameters(), mode) && mode &&
                     ZTString::IsEqual(*mode, *ZTTextLayoutParameter::Vertical());
        // Both are read before the setters overwrite them on the inner layout. From then on the
        // inner layout holds scaled values, so wrapping the same one a second time would scale it
        // twice.
        m_string = m_inner->GetAttributedString();
        m_rect = m_inner->GetDrawRect();
        SetAttributedString(m_string);
        SetDrawRect(m_rect);
    }

    void SetAttributedString(std::shared_ptr<ZTAttributedString> s) override {
        m_string = s;
        m_inner->SetAttributedString(s ? CreateScaledAttributedString(s, m_sx, m_sy, m_vertical ? 1 : 0) : nullptr);
    }
    std::shared_ptr<ZTAttributedString> GetAttributedString() const override { return m_string; }
    void SetDrawRect(const SRect& r) override {
        m_rect = r;
        // At a factor of 4, {0, 0, 100, 30} goes down as {0, 0, 400, 120}.
        m_inner->SetDrawRect(SRect{ScaledEdge(r.left * m_sx), ScaledEdge(r.top * m_sy), ScaledEdge(r.right * m_sx),
                                   ScaledEdge(r.bottom * m_sy)});
    }
    SRect GetDrawRect() const override { return m_rect; }

private:
    double m_sx, m_sy;
    bool m_vertical = false;
    std::shared_ptr<ZTAttributedString> m_string;
    SRect m_rect{0, 0, 0, 0};
};

class ZTTextLayoutScaleRaster final : public ZTTextLayoutDecorator {
public:
    ZTTextLayoutScaleRaster(std::shared_ptr<ZTTextLayout> inner, double sx, double sy)
        : ZTTextLayoutDecorator(std::move(inner)), m_sx(sx), m_sy(sy) {}

    std::vector<SRect> GetCharacterBounds(SRange range) override { return Scaled(m_inner->GetCharacterBounds(range)); }
    std::vector<SRect> GetCharacterCells(SRange range) override { return Scaled(m_inner->GetCharacterCells(range)); }
    std::vector<SRect> GetRangeRects(SRange range) override { return Scaled(m_inner->GetRangeRects(range)); }
    SRect GetCaretRect(int32_t index, std::shared_ptr<ZTAttributedString> caret) override {
        return Scale(m_inner->GetCaretRect(index, std::move(caret)));
    }

    void Draw(ZTGraphicContext& context, SPoint origin, SRange range) override {
        const SRect b = GetTextLayoutBounds(m_inner);
        const auto source = DrawInnerInto(b, range);
        if (!source) return;
        // Rounded outwards: a source 101 pixels wide gives 51 columns at 0.5, so the odd column
        // still has a place.
        const SRect t = Scale(source->GetBounds());
        if (t.IsEmpty()) return;
        auto destination = ColourImageLike(t.right, t.bottom);
        SRect area{0, 0, 0, 0};
        for (SRect r : m_inner->GetCharacterBounds(range)) {
            r.Offset(-b.left, -b.top);
            area.Union(Scale(r));
        }
        ZTVOffscreen::StretchCopyRect(destination, t, source, source->GetBounds(), area, 0, 0, 0);
        // The image starts at b's corner, so the scaled corner is added to the origin: b.left 10
        // at 0.5 moves the image 5 to the right.
        context.DrawOffscreen(origin.x - FloorWithTolerance(-b.left * m_sx), origin.y - FloorWithTolerance(-b.top * m_sy),
                              *destination, 0, 0, t.right - t.left, t.bottom - t.top, Opaque(), 2);
    }

private:
    // Needs positive factors, as a negative one would put left beyond right. CreateScaledLayout
    // takes the signs off first and brings them back as a mirror.
    SRect Scale(const SRect& r) const {
        return SRectD{r.left * m_sx, r.top * m_sy, r.right * m_sx, r.bottom * m_sy}.ToEnclosingRect();
    }
    std::vector<SRect> Scaled(std::vector<SRect> rects) const {
        return MapEach(std::move(rects), [this](const SRect& r) { return Scale(r); });
    }

    double m_sx, m_sy;
};

class ZTTextLayoutReverse final : public ZTTextLayoutDecorator {
public:
    ZTTextLayoutReverse(std::shared_ptr<ZTTextLayout> inner, int32_t mirrorX, int32_t mirrorY)
        : ZTTextLayoutDecorator(std::move(inner)), m_mirrorX(mirrorX), m_mirrorY(mirrorY) {}

    std::vector<SRect> GetCharacterBounds(SRange range) override { return Mirrored(m_inner->GetCharacterBounds(range)); }
    std::vector<SRect> GetCharacterCells(SRange range) override { return Mirrored(m_inner->GetCharacterCells(range)); }
    std::vector<SRect> GetRangeRects(SRange range) override { return Mirrored(m_inner->GetRangeRects(range)); }
    SRect GetCaretRect(int32_t index, std::shared_ptr<ZTAttributedString> caret) override {
        return Mirror(m_inner->GetCaretRect(index, std::move(caret)));
    }

    void Draw(ZTGraphicContext& context, SPoint origin, SRange range) override {
        const SRect u = InnerBounds(range);
        if (u.IsEmpty()) return;
        const SRect whole{0, 0, u.right - u.left, u.bottom - u.top};
        // Mirroring makes the far edge the near one: u from 10 to 30 covers -30 to -10 afterwards,
        // hence -u.right as the new left edge.
        const int32_t dx = origin.x + (m_mirrorX ? -u.right : u.left), dy = origin.y + (m_mirrorY ? -u.bottom : u.top);
        // Drawn block by block, only the part under the context's clip is drawn and turned over.
        SRect shown = context.GetClipRect();
        shown.Offset(-dx, -dy);
        if (!shown.Intersect(whole)) return;
        SRect part = shown;
        // Finds the source columns behind the shown ones, counted from the other end: of 20
        // columns, shown 0 to 5 needs 15 to 20. The values come from shown, not from part, so the
        // order of the two assignments does not matter.
        if (m_mirrorX) part.left = whole.right - shown.right, part.right = whole.right - shown.left;
        if (m_mirrorY) part.top = whole.bottom - shown.bottom, part.bottom = whole.bottom - shown.top;
        part.Inflate(1, 1);
        const auto source = DrawInnerInto(u, range, part);
        if (!source) return;
        auto destination = ColourImageLike(source->GetWidth(), source->GetHeight());
        // Whole blocks of the destination, each walked from the corner a whole drawing starts it at.
        SRect limit = ZTVOffscreen::BlockAlignedRect(shown);
        limit.Intersect(whole);
        ZTVOffscreen::StretchCopyRect(destination, whole, source, whole, limit, 1, m_mirrorX ? 1 : 0, m_mirrorY ? 1 : 0);
        context.DrawOffscreen(dx + shown.left, dy + shown.top, *destination, shown.left, shown.top,
                              shown.right - shown.left, shown.bottom - shown.top, Opaque(), 2);
    }

private:
    // Negating alone would leave left greater than right, so the edges change places too: {10, 0,
    // 30, 5} mirrored in x is {-30, 0, -10, 5}.
    SRect Mirror(SRect r) const {
        if (m_mirrorX) r = SRect{-r.right, r.top, -r.left, r.bottom};
        if (m_mirrorY) r = SRect{r.left, -r.bottom, r.right, -r.top};
        return r;
    }
    std::vector<SRect> Mirrored(std::vector<SRect> rects) const {
        return MapEach(std::move(rects), [this](const SRect& r) { return Mirror(r); });
    }

    int32_t m_mirrorX, m_mirrorY;
};

// The layout for a factor near 0; string and draw rectangle still reach the inner layout. Bounds
// and cells keep one empty rectangle per unit, as the interface promises, and the inner layout is
// asked just for their number.
class ZTTextLayoutZeroScale final : public ZTTextLayoutDecorator {
public:
    using ZTTextLayoutDecorator::ZTTextLayoutDecorator;

    std::vector<SRect> GetCharacterBounds(SRange range) override {
        return std::vector<SRect>(m_inner->GetCharacterBounds(range).size(), SRect{0, 0, 0, 0});
    }
    std::vector<SRect> GetCharacterCells(SRange range) override {
        return std::vector<SRect>(m_inner->GetCharacterCells(range).size(), SRect{0, 0, 0, 0});
    }
    std::vector<SRect> GetRangeRects(SRange) override { return {}; }
    SRect GetCaretRect(int32_t, std::shared_ptr<ZTAttributedString>) override { return SRect{0, 0, 0, 0}; }
    void Draw(ZTGraphicContext&, SPoint, SRange) override {}
};

} // namespace

std::shared_ptr<ZTTextLayout> CreateRotatedLayout(std::shared_ptr<ZTTextLayout> inner, double degrees) {
    return std::make_shared<ZTTextLayoutRotationPrivate>(std::move(inner), degrees);
}

std::shared_ptr<ZTTextLayout> CreateClippedLayout(std::shared_ptr<ZTTextLayout> inner, const SRect& clip) {
    return std::make_shared<ZTTextLayoutClippingPrivate>(std::move(inner), clip);
}

std::shared_ptr<ZTTextLayout> CreateZeroScaleLayout(std::shared_ptr<ZTTextLayout> inner) {
    return std::make_shared<ZTTextLayoutZeroScale>(std::move(inner));
}

std::shared_ptr<ZTTextLayout> CreateRasterScaledLayout(std::shared_ptr<ZTTextLayout> inner, double sx, double sy) {
    return std::make_shared<ZTTextLayoutScaleRaster>(std::move(inner), sx, sy);
}

std::shared_ptr<ZTTextLayout> CreateParametricScaledLayout(std::shared_ptr<ZTTextLayout> inner, int32_t sx,
                                                           int32_t sy) {
    return std::make_shared<ZTTextLayoutScaleParametric>(std::move(inner), double(sx), double(sy));
}

std::shared_ptr<ZTTextLayout> CreateReversedLayout(std::shared_ptr<ZTTextLayout> inner, int32_t mirrorX,
                                                   int32_t mirrorY) {
    return std::make_shared<ZTTextLayoutReverse>(std::move(inner), mirrorX, mirrorY);
}

// If neither factor exceeds 1 in size, a single resampling does; if either does, both axes go
// through the enlarged layout. The layout passed in is taken over: growing without an edge width
// replaces its string and draw rectangle, so it should not be used by itself afterwards.
std::shared_ptr<ZTTextLayout> CreateScaledLayout(std::shared_ptr<ZTTextLayout> layout, double sx, double sy) {
    // A factor that is not a number or not finite counts as none at all.
    if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) <= 1e-8 || std::fabs(sy) <= 1e-8)
        return CreateZeroScaleLayout(std::move(layout));
    const double ax = std::fabs(sx), ay = std::fabs(sy);
    std::shared_ptr<ZTTextLayout> result;
    if (ax <= 1 && ay <= 1) {
        result = CreateRasterScaledLayout(layout, ax, ay);
    } else {
        // The smallest power of two above the whole factor, at least 2.
        const double whole = std::trunc(std::max(ax, ay) + 1e-8);
        // A factor of 1.5 gives 2, 2 gives 4 and 5 gives 8, so the resampling has something to
        // shrink; the small addition makes 3.999999999 count as 4. The bound ends the doubling at
        // 2^30, which still fits the int32_t below.
        int64_t o = 2;
        while (double(o) <= whole && o < (int64_t(1) << 30)) o *= 2;
        // The edge width is a layout parameter and not part of the string, so scaling the string
        // would leave it as it was. Parameters are fixed once a layout is built, hence a new one:
        // an edge of 1.5 at o = 4 is laid out as 6 and shrinks with the glyphs. If none can be
        // built, the old layout goes on with its edge unscaled.
        ZTEncyclopedia parameters = layout->GetParameters();
        double edge = 0;
        if (ZTTextLayoutParameter::GetEdgeWidth(parameters, edge)) {
            ZTTextLayoutParameter::SetEdgeWidth(parameters, edge * double(o));
            if (auto rebuilt = CreateTextLayout(parameters)) {
                // String and rectangle must be in place before the parametric layout is made,
                // whose constructor reads them.
                rebuilt->SetAttributedString(layout->GetAttributedString());
                rebuilt->SetDrawRect(layout->GetDrawRect());
                layout = std::move(rebuilt);
            }
        }
        // Both axes use the same power, so the enlarged text keeps its proportions and the
        // difference is left to the resampling: 3 by 0.5 gives o = 4, then 0.75 and 0.125.
        auto parametric = CreateParametricScaledLayout(layout, int32_t(o), int32_t(o));
        result = CreateRasterScaledLayout(parametric, ax / double(o), ay / double(o));
    }
    // Outermost, so that it turns over pixels already at their final size; -2 by 1 is resampled as
    // 2 by 1 and then mirrored in x.
    if (sx < 0 || sy < 0) result = CreateReversedLayout(result, sx < 0 ? 1 : 0, sy < 0 ? 1 : 0);
    return result;
}

} // namespace Zantor
