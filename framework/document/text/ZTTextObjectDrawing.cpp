/*
 * Turns a text object's text and settings into its content image and blends that image into a
 * target. DrawInto renders only when the content is stale or the image's pixel layout differs from
 * the target's; Render then readies the image and hands the engine to one of three paths chosen by
 * the engine mode. The paths work out the content size before they draw, and draw only when there
 * is an image, so Measure can share them without a target. An engine passed to Render must already
 * be filled and, for the default path, laid out; Render does both only for an engine it makes
 * itself.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/document/text/ZTGlyphImageStorage.h"
#include "framework/document/text/ZTGlyphStorage.h"
#include "framework/document/text/ZTTextLayout.h"
#include "framework/document/text/ZTTextLayoutParameter.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/ui/text/RichRunWalk.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTRichTextInput.h"

namespace Zantor {

namespace {

// Serves twice: sizes this small count as zero, and the margin gets it as slack so that a quotient
// just below a whole number is not truncated down.
constexpr double kLeastSizeValue = 1e-8;
constexpr int32_t kNoAntiAlias = 2;

// The rich text engine's margin for the largest size q: one pixel, and one more per 16 past the first.
int32_t EngineMargin(double q) {
    // Size 12 gives 0.6875 and a margin of 1; size 17 gives exactly 1 and a margin of 2. The
    // negative branch rounds down instead of toward zero, so a size of 0.5 gives 0.
    const double m = (q - 1.0) * 0.0625;
    return m >= 0 ? int32_t(m + kLeastSizeValue) + 1 : int32_t(m - 0.99999999) + 1;
}

// The largest size the engine draws: its font at its scale, and every sized run of the character table.
double LargestSize(ZTRichTextInput& input) {
    ZTFont font;
    input.GetFont(font);
    const double scale = input.GetDisplayScale();
    double q = font.GetSize() * scale;
    const ZTRichString* rich = input.GetRichString();
    if (!rich) return q;
    // One walk over the list: runs on every character are common.
    constexpr int32_t kRecordBytes = SRichCharacterAttributes::kHeadSize + 2 * SRichCharacterAttributes::kMaxFaceName;
    // The read is capped at the largest record, so a run with an oversized payload is not read
    // past what the record can hold.
    for (rich::RunWalk w(rich->GetRunList(1)); w.Valid(); w.Advance()) {
        SRichCharacterAttributes a;
        a.Read(w.Payload(), std::min(w.Run().size, kRecordBytes));
        // A run without a size of its own adds nothing; the font's size already stands in q.
        if (std::fabs(a.size) <= kLeastSizeValue) continue;
        // A percentage is taken of the font's size: font size 12, run size 150 and scale 2 give
        // 36. Otherwise the run's size is only scaled.
        const double size = (a.flags & SRichCharacterAttributes::kSizeIsPercent) ? font.GetSize() * a.size * scale / 100.0
                                                                                 : a.size * scale;
        q = std::max(q, size);
    }
    return q;
}

void ClearImage(ZTVOffscreen& image) { ZTVOffscreen::ClearRect(&image, image.GetBounds()); }

// The image at the size, empty.
void SizeAndClear(ZTVOffscreen& image, const SSize& size) {
    // A new image, not a cleared one: drawing blends with the colour a clear leaves.
    image.InitLike(size.width, size.height, image);
}

// Source over destination at two or four bytes a channel, for images of one layout (straight colour).
template <class T>
void CompositeWide(ZTVOffscreen& target, const SRect& area, ZTVOffscreen& source, int32_t sx, int32_t sy) {
    const int32_t order = target.GetChannelOrder();
    // The colour count comes from the order's bits: three for 0x20, one for 0x10. With neither,
    // only the alpha is composited.
    const int32_t colours = (order & 0x20) ? 3 : (order & 0x10) ? 1 : 0;
    const double full = double(T(~T(0)));
    ZTVOffscreenAccessor from(&source), to(&target);
    // The source rectangle has the area's size, moved to (sx, sy), so one loop can walk both
    // images. If either lock fails, the target stays as it was.
    if (from.Lock(0, SRect{sx, sy, sx + area.right - area.left, sy + area.bottom - area.top}) != 1 || to.Lock(1, area) != 1) return;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) {
            if (!from.PixelAddress(sx + x - area.left, sy + y - area.top) || !from.AlphaAddress()) continue;
            const T* sa = reinterpret_cast<const T*>(from.AlphaAddress());
            // Leaving out source pixels with zero alpha also keeps out above zero, which the
            // division below needs.
            if (*sa == 0 || !to.PixelAddress(x, y) || !to.AlphaAddress()) continue;
            T* da = reinterpret_cast<T*>(to.AlphaAddress());
            // The weights of source and destination: a half-opaque source over an opaque target
            // gives a = 0.5, b = 0.5 and out = 1, the plain mean of the colours. Over an empty
            // target b is 0 and the source colour comes through unchanged.
            const double a = *sa / full, b = *da / full * (1.0 - a), out = a + b;
            const T* sc = reinterpret_cast<const T*>(from.ColorAddress());
            T* dc = reinterpret_cast<T*>(to.ColorAddress());
            for (int32_t c = 0; c < colours && sc && dc; ++c)
                dc[c] = T(std::lround((sc[c] * a + dc[c] * b) / out));
            *da = T(std::lround(out * full));
        }
}

// The colour and alpha written as they are (no blending), at the image's depth.
void WriteRect(ZTVOffscreen& image, const SRect& rect, const ZTRGBColor& colour, const ZTChannel& alpha) {
    // Values are taken at 32 bits and cut down to their top bits: a shift of 24 at one byte a
    // channel, 16 at two and none at four.
    const int32_t shift = 32 - 8 * image.GetChannelDepth();
    auto at = [shift](uint32_t value) { return shift > 0 ? value >> shift : value; };
    ZTVOffscreenAccessor a(&image);
    if (a.Lock(1, rect) != 1) return;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            if (a.PixelAddress(x, y)) a.SetPixel(at(alpha.Get32()), at(colour.GetBlue()), at(colour.GetGreen()), at(colour.GetRed()));
}

// The content image is laid out like the target: channel order, one-bit flag and (so that the composite
// can read it) channel depth.
bool LaidOutLike(const ZTVOffscreen& image, const ZTVOffscreen& target) {
    // All three must agree; a single difference makes DrawInto render again and Render set the
    // image up anew.
    return image.GetChannelOrder() == target.GetChannelOrder() && image.IsOneBitPerChannel() == target.IsOneBitPerChannel() &&
           image.GetChannelDepth() == target.GetChannelDepth();
}

} // namespace

bool ZTTextObject::CanRender() const {
    try {
        // Asking for the list can throw as well as give null, and both mean that nothing can be
        // rendered.
        return ZTFontList::GetInstalled() != nullptr;
    } catch (const ZTException&) {
        return false;
    }
}

// Modes other than 1 and 1000, including -1, take the rich text engine's own path.
int32_t ForEngineMode(int32_t mode) { return mode == 1 ? 1 : mode == 1000 ? 2 : 0; }

std::shared_ptr<ZTTextLayout> MakeTextLayout(ZTRichTextInput& input) {
    using P = ZTTextLayoutParameter;
    ZTEncyclopedia p = P::Create();
    P::SetWritingMode(p, input.IsVertical() ? P::Vertical() : P::Horizontal());
    P::SetGlyphStorage(p, CreateGlyphStorage());
    P::SetGlyphImageStorage(p, CreateGlyphImageStorage());
    P::SetDrawQuality(p, input.GetAntiAlias() == kNoAntiAlias ? kGlyphImageDrawQualityMono : kGlyphImageDrawQualityAuto);
    P::SetAlternateMetrics(p, uint32_t(input.GetAlternateHalfMetrics() != 0));
    P::SetWrapping(p, uint32_t(input.GetWrapInFrame() == 1));
    const double width = input.GetTextEdgeSize().first;
    // A width of zero or less counts as no edge even when the edge is switched on.
    if (input.GetTextEdge() && width > 0) {
        // Points at 72 dots an inch times the scale.
        P::SetEdgeWidth(p, width * input.GetDisplayScale());
        P::SetEdgeColor(p, input.GetTextEdgeColor());
    }
    return CreateTextLayout(p);
}

void ZTTextObject::FillInput(ZTRichTextInput& input) const {
    // Lines as long as the text: the object places and wraps them itself.
    input.SetLineHeightMode(2);
    input.SetScrollPosition(SPoint{0, 0});
    input.SetOptionWords(0, 0);
    input.SetTextAlignment(GetEffectiveAlignment());
    // A negative spacing reaches the engine as 0.
    input.SetLineSpace(std::max(0.0, GetEffectiveLineSpacing()));
    input.SetTateChuYoko(m_autoTateChuYokoLength);
    input.SetAntiAlias(m_antiAliasMode);
    input.SetWrapInFrame(m_wrapInFrame);
    input.SetFrameAlignment(m_frameAlignment);
    input.SetAlternateHalfMetrics(m_alternateMetrics);
    input.SetTextEdge(m_edge);
    input.SetTextEdgeSize({m_edgeWidth, double(m_edgeWidthUnit)});
    input.SetTextEdgeColor(m_edgeColor);
    input.SetBackgroundMode(m_background);
    input.SetBackgroundColor(m_backgroundColor);
    input.SetBackgroundOpacity(m_backgroundOpacity);
    input.SetDefaultRichRuby(m_rubyDefaults);
    // A stored 50 becomes 0.5; a percentage outside 10 to 100 leaves the engine's own ruby scale
    // in force.
    if (m_ratioPercent >= 10 && m_ratioPercent <= 100) input.SetRubyScale(m_ratioPercent / 100.0);
    if (input.GetDisplayScale() != m_scale) input.SetDisplayScale(m_scale);
    // Font, colour and text are optional: where the object has none, the engine keeps what it
    // already holds.
    if (m_font) input.SetFont(*m_font);
    if (m_color) input.SetTextColor(*m_color);
    if (m_richText) input.AccessRichString()->Assign(*m_richText);
}

void ZTTextObject::Render(std::shared_ptr<ZTRichTextInput> input, const std::shared_ptr<ZTVOffscreen>& target) {
    // Without fonts nothing is touched, so an image that cannot be made again survives and the
    // content stays stale.
    if (!CanRender()) return;
    if (!input) {
        input = std::make_shared<ZTRichTextInput>();
        FillInput(*input);
        // The composer path does its own synchronising and layout, so only the other paths need
        // the engine laid out here.
        if (ForEngineMode(m_engineMode) != 1) input->Relayout();
    }
    bool newImage = false;
    if (m_image && target && !LaidOutLike(*m_image, *target)) {
        // The same image object is set up again rather than replaced, so whoever shares the
        // pointer sees the change. At least one pixel each way is kept for an empty content size.
        m_image->InitLike(std::max(1, m_contentSize.width), std::max(1, m_contentSize.height), *target);
        newImage = true;
    } else if (!m_image && target) {
        m_image = ZTVOffscreen::Create();
        // One pixel is enough to carry the target's layout; the paths give the image its real size
        // once the text is measured.
        m_image->InitLike(1, 1, *target);
        newImage = true;
    }
    try {
        switch (ForEngineMode(m_engineMode)) {
        case 1: RenderWithComposer(*input, newImage); break;
        case 2: RenderWithTextLayout(*input); break;
        default: RenderWithEngine(*input); break;
        }
    } catch (const ZTException&) {
        // No face to lay the text out with: the image stays as it was and the content stale.
        return;
    }
    // Without an image nothing was drawn: the content stays stale.
    if (m_image) m_contentStale = false;
}

void ZTTextObject::RenderWithComposer(ZTRichTextInput& input, bool newImage) {
    int32_t fullRedraw = 0;
    // Reports whether anything differs from the composer's last state and sets fullRedraw when the
    // whole image must be drawn again.
    const int32_t changed = m_composer.SyncWithInput(input, fullRedraw);
    SRect bounds{0, 0, 0, 0}, full{0, 0, 0, 0};
    m_composer.Layout(bounds, full);
    m_contentSize = SSize{bounds.right - bounds.left, bounds.bottom - bounds.top};
    // Checked only after the layout, so the content size is current even when the image can stay
    // as it is.
    if (!changed && !newImage && !m_contentStale) return;
    if (newImage) {
        // The composer may hold its text as already drawn, but a new image has none of it, so
        // everything is invalidated and drawn in full.
        m_composer.InvalidateAll();
        fullRedraw = 1;
    }
    if (!m_image) return;
    // Empty content clears the old pixels but leaves the image at its previous size.
    if (m_contentSize.width <= 0 || m_contentSize.height <= 0) {
        ClearImage(*m_image);
        return;
    }
    if (m_image->GetWidth() != m_contentSize.width || m_image->GetHeight() != m_contentSize.height)
        m_image->Resize(m_contentSize.width, m_contentSize.height);
    if (fullRedraw) ClearImage(*m_image);
    m_composer.Draw(m_image, 0, 0, fullRedraw);
}

void ZTTextObject::RenderWithTextLayout(ZTRichTextInput& input) {
    auto layout = MakeTextLayout(input);
    if (!layout) return;
    layout->SetAttributedString(CreateAttributedStringFromRichTextInput(input));
    // The frame bounds the lines only when wrapping; otherwise they run as long as the text.
    if (input.GetWrapInFrame() == 1) layout->SetDrawRect(SRect{0, 0, m_frame.width, m_frame.height});
    const ZTRichString* rich = input.GetRichString();
    SRect r{0, 0, 0, 0};
    if (!rich || rich->GetLength() == 0) {
        // Empty text takes the caret's rectangle, so the content still has a size.
        r = layout->GetCaretRect(0, CreateCaretAttributedString(input, 0));
    } else {
        // The union covers whichever reaches further, the text's bounds or its cells.
        r = GetTextLayoutBounds(layout);
        r.Union(GetTextLayoutCellBounds(layout));
    }
    const bool vertical = IsVertical() != 0;
    // Moves the text to the image's origin. Across the lines a gap is always removed; along them a
    // gap before the text is kept and only an overhang is shifted in. Horizontal bounds of left
    // -3, top 2, right 50, bottom 20 give the offset (3, -2).
    const SPoint offset{vertical || r.left < 1 ? -r.left : 0, !(vertical && r.top > 0) ? -r.top : 0};
    // Must follow the offset's rules, or the text would be cut or leave spare room: the same
    // bounds give 50 + 3 = 53 by 20 - 2 = 18.
    m_contentSize = SSize{r.right + (vertical || r.left < 0 ? -r.left : 0), r.bottom + (!(vertical && r.top >= 0) ? -r.top : 0)};
    // Cut where the composer cuts its layout: past it the image would only grow, never be seen.
    m_contentSize.width = std::min(m_contentSize.width, ZTQVText::kMaxExtent);
    m_contentSize.height = std::min(m_contentSize.height, ZTQVText::kMaxExtent);
    if (!m_image) return;
    SizeAndClear(*m_image, m_contentSize);
    ZTVOffscreenGraphicContext context;
    context.SetTarget(m_image);
    context.BeginDraw();
    context.SetClipRect(m_image->GetBounds());
    DrawTextLayout(layout, context, offset);
    context.EndDraw();
}

void ZTTextObject::RenderWithEngine(ZTRichTextInput& input) {
    SSize size{0, 0};
    input.GetContentSize(size);
    const int32_t margin = EngineMargin(LargestSize(input));
    const bool vertical = input.IsVertical();
    // The margin goes across the lines: to the width in vertical writing, else to the height.
    // Content of 200 by 30 with a largest size of 24 becomes 200 by 32. The sum is made in 64 bits
    // so that it cannot overflow before the clamp.
    int64_t width = size.width, height = size.height;
    (vertical ? width : height) += margin;
    // Cut as the other two paths cut their content.
    size.width = int32_t(std::clamp<int64_t>(width, 0, ZTQVText::kMaxExtent));
    size.height = int32_t(std::clamp<int64_t>(height, 0, ZTQVText::kMaxExtent));
    m_contentSize = size;
    const SRect view{0, 0, size.width, size.height};
    // The engine's frame changes even when there is no image, so a caller's engine comes back with
    // this frame.
    input.SetFrame(view);
    if (!m_image) return;
    SizeAndClear(*m_image, size);
    ZTVOffscreenGraphicContext context;
    context.SetTarget(m_image);
    context.BeginDraw();
    context.SetClipRect(view);
    SPoint origin{0, 0};
    input.GetTextOrigin(origin, view);
    // The width was enlarged by the margin, so the origin moves left by the same amount.
    if (vertical) origin.x -= margin;
    input.DrawText(context, origin.x, origin.y, view);
    context.EndDraw();
}

void ZTTextObject::DrawInto(const std::shared_ptr<ZTVOffscreen>& target, const SRect& visible, int32_t x, int32_t y,
                            std::shared_ptr<ZTRichTextInput> input) {
    if (!target) return;
    const bool sameLayout = m_image && LaidOutLike(*m_image, *target);
    // Comes before the placement below, which uses the content size Render sets. If rendering
    // fails, an earlier image can still be drawn.
    if (!sameLayout || m_contentStale) Render(std::move(input), target);
    SRect destination{x, y, x + m_frame.width, y + m_frame.height};
    if (!destination.Intersect(visible) || !destination.Intersect(target->GetBounds())) return;
    // Fills the visible part of the whole frame, not just the text's part, and replaces the pixels
    // there before the text is blended over them.
    if (m_background) {
        WriteRect(*target, destination, m_backgroundColor, m_backgroundOpacity);
    }
    int32_t m = 0, n = 0;
    // Only wrapped text is aligned within the frame; other text starts at the frame's origin.
    if (m_wrapInFrame == 1) {
        if (IsVertical()) {
            const int32_t room = m_frame.width - m_contentSize.width;
            // Vertical writing starts from the right, so alignment 0 takes all the room, 1 half of
            // it, and other values stay at the left.
            m = m_frameAlignment == 0 ? room : m_frameAlignment == 1 ? room / 2 : 0;
        } else {
            const int32_t room = m_frame.height - m_contentSize.height;
            // A frame 100 high with content of 60 leaves 40, giving 0, 20 or 40. Content of 140
            // with alignment 2 gives -40, which shows its last 100 rows.
            n = m_frameAlignment == 0 ? 0 : m_frameAlignment == 1 ? room / 2 : m_frameAlignment == 2 ? room : 0;
        }
    }
    if (!m_image) return;
    // Only where the content image lies.
    SRect area = destination;
    if (!area.Intersect(SRect{x + m, y + n, x + m + m_image->GetWidth(), y + n + m_image->GetHeight()})) return;
    // Never negative, since the area was just cut to the image's rectangle.
    const int32_t sx = area.left - x - m, sy = area.top - y - n;
    const int32_t depth = target->GetChannelDepth();
    if (depth == 1) {
        ZTVOffscreen::Composite(target.get(), area.left, area.top, area.right - area.left, area.bottom - area.top,
                                m_image.get(), sx, sy, 0, 256, 0);
    } else if (m_image->GetChannelDepth() == depth && m_image->GetChannelOrder() == target->GetChannelOrder()) {
        // Deeper images are blended here only when depth and order match; an image left in another
        // layout by a failed render is not drawn.
        if (depth == 2) CompositeWide<uint16_t>(*target, area, *m_image, sx, sy);
        else CompositeWide<uint32_t>(*target, area, *m_image, sx, sy);
    }
}

SSize ZTTextObject::Measure() {
    auto input = std::make_shared<ZTRichTextInput>();
    FillInput(*input);
    const int32_t path = ForEngineMode(m_engineMode);
    // Render does not lay out an engine it is given, so the default path needs it done here.
    if (path != 1 && path != 2) input->Relayout();
    // With no target no image is created, but one that already exists is rendered too. If
    // rendering is not possible, the last known size is returned.
    Render(input, nullptr);
    return m_contentSize;
}

} // namespace Zantor
