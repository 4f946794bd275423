// GDI+ bitmaps over caller memory, graphics with a translation and a clip, solid brushes, string formats,
// and strings measured and drawn by the text engine under one layout rule (Gdiplus.h).
#include <cmath>

#include "win32compat/gdi/FontEngine.h"
#include "win32compat/gdi/GdiText.h"
#include "win32compat/gdi/GdiplusObjects.h"
#include "win32compat/gdi/TextLayout.h"

namespace w32c {
namespace {

// Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2.
int Round(REAL v) { return int(std::floor(double(v) + 0.5)); }

// The laid-out text: what is drawn, its box and where the pen starts, in world coordinates.
struct Layout {
    // The text after prefix marks are removed and any trimming is done, so it can be shorter than
    // the caller's.
    std::u16string text;
    // Index into text, in UTF-16 units, of the character to underline; -1 for none.
    int mnemonic = -1;
    bool vertical = false;
    RectF box;
    REAL penX = 0, penY = 0;  // the cell's left (or, vertical, right) edge and top
    // The width of text alone in pixels, without the padding that the box includes.
    int advance = 0;
};

// The box: the advance plus a padding of one sixth of the em at each end, by the cell height.
bool MakeLayout(RealizedFont& f, const WCHAR* text, INT length, const RectF& rect, const GpStringFormat* format,
                Layout& out) {
    // A negative length means zero-terminated text; null text then counts as empty.
    if (length < 0) length = text ? INT(std::char_traits<char16_t>::length(text)) : 0;
    out.text.assign(text ? text : u"", size_t(length));
    const INT flags = format ? format->flags : 0;
    out.vertical = (flags & StringFormatFlagsDirectionVertical) != 0;
    const INT hotkey = format ? format->hotkey : HotkeyPrefixNone;
    // The marks must go before any width is measured, since they take no room when drawn. Hiding
    // removes them as well but forgets the position, so no underline follows.
    if (hotkey != HotkeyPrefixNone) {
        out.text = StripPrefixes(out.text, out.mnemonic);
        if (hotkey == HotkeyPrefixHide) out.mnemonic = -1;
    }
    // em26 counts 64ths of a pixel: 768 is an em of 12 pixels and gives a padding of 2.
    const REAL pad = REAL(f.em26) / 64.0f / 6.0f;
    const REAL along = out.vertical ? rect.Height : rect.Width;
    const StringTrimming trimming = format ? format->trimming : StringTrimmingCharacter;
    // An extent of zero or less sets no limit, so nothing is shortened. The other trimming kinds
    // leave the text whole, even when it runs out of the rectangle.
    if (along > 0 && (trimming == StringTrimmingEllipsisCharacter || trimming == StringTrimmingEllipsisWord ||
                      trimming == StringTrimmingEllipsisPath)) {
        // Both paddings come off first: an extent of 50 with a padding of 2 leaves 46 pixels for
        // the text.
        const int room = int(along - 2 * pad);
        if (Width(f, out.text) > room) {
            const UINT kind = trimming == StringTrimmingEllipsisPath  ? DT_PATH_ELLIPSIS
                              : trimming == StringTrimmingEllipsisWord ? DT_WORD_ELLIPSIS
                                                                       : DT_END_ELLIPSIS;
            out.text = Ellipsize(f, out.text, room, kind);
            // The shortened text may no longer hold the marked character at that index, so the
            // underline is dropped.
            out.mnemonic = -1;
        }
    }
    // Measured again because the text may have been shortened above.
    out.advance = Width(f, out.text);
    const REAL length1 = REAL(out.advance) + 2 * pad, cell = REAL(f.Height());
    // With a positive size the item is aligned inside it, otherwise around the start itself. For
    // start 10 and item 40, a size of 100 gives 40 centred and 70 far, while a size of 0 gives -10
    // and -30.
    const auto place = [](REAL start, REAL size, REAL item, StringAlignment a) {
        if (a == StringAlignmentCenter) return size > 0 ? start + (size - item) / 2 : start - item / 2;
        if (a == StringAlignmentFar) return size > 0 ? start + size - item : start - item;
        return start;
    };
    const StringAlignment align = format ? format->align : StringAlignmentNear;
    const StringAlignment line = format ? format->lineAlign : StringAlignmentNear;
    if (!out.vertical) {
        out.box = RectF{place(rect.X, rect.Width, length1, align), place(rect.Y, rect.Height, cell, line), length1, cell};
        out.penX = out.box.X + pad;
        out.penY = out.box.Y;
    } else {
        // The axes change places: the line alignment now works across X and the alignment along Y.
        out.box = RectF{place(rect.X, rect.Width, cell, line), place(rect.Y, rect.Height, length1, align), cell, length1};
        // The right edge, because DrawRun lays a top-aligned run down the page with its cell
        // reaching left from the reference point.
        out.penX = out.box.X + cell;
        out.penY = out.box.Y + pad;
    }
    return true;
}

// The callers test the result for null and answer GenericError.
std::shared_ptr<RealizedFont> FontOf(const GpFont* font) { return font ? Realize(font->logFont) : nullptr; }

} // namespace
} // namespace w32c

using namespace w32c;

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, ::PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    // The output is already null here, so each failure from this point leaves no stale pointer
    // with the caller.
    if (!GdiplusRunning()) return GdiplusNotInitialized;
    if (width <= 0 || height <= 0 || (format != PixelFormat32bppRGB && format != PixelFormat32bppARGB))
        return InvalidParameter;
    auto b = std::make_unique<BitmapObject>();
    b->width = width;
    b->height = height;
    b->format = format;
    if (scan0) {
        // Either sign of stride will do if its size covers a row of four-byte pixels: for a width
        // of 10, both 40 and -40 pass, while 39 fails.
        if (stride < width * 4 && -stride < width * 4) return InvalidParameter;
        b->stride = stride;
        // The caller's memory is used in place, not copied, so it has to outlive the bitmap's use.
        b->scan0 = scan0;
    } else {
        b->stride = width * 4;
        // Starts as zeros, which is fully transparent black in the ARGB format.
        b->owned.assign(size_t(width) * size_t(height) * 4, 0);
        b->scan0 = b->owned.data();
    }
    *bitmap = b.release();
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
    if (!image) return InvalidParameter;
    delete image;
    return Ok;
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
    if (!graphics) return InvalidParameter;
    *graphics = nullptr;
    // The cast gives null for a null image as well as for an image of another kind, so one test
    // covers both.
    auto* bitmap = dynamic_cast<BitmapObject*>(image);
    if (!bitmap) return InvalidParameter;
    *graphics = new GpGraphics;
    (*graphics)->bitmap = bitmap;
    return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
    if (!graphics) return InvalidParameter;
    delete graphics;
    return Ok;
}

GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, GpMatrixOrder) {
    if (!graphics) return InvalidParameter;
    // Offsets add up: 5 and then 3 move by 8. The order argument is ignored, as a sum of
    // translations is the same in either order.
    graphics->dx += dx;
    graphics->dy += dy;
    return Ok;
}

GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode) {
    if (!graphics) return InvalidParameter;
    // The clip is stored with the current translation already added, so a later
    // GdipTranslateWorldTransform does not move it.
    RectF r{x + graphics->dx, y + graphics->dy, width, height};
    // Intersecting while no clip is set falls through to a plain replacement, because the area so
    // far is unlimited.
    if (mode == CombineModeIntersect && graphics->clipped) {
        const RectF& c = graphics->clip;
        const REAL l = std::max(c.X, r.X), t = std::max(c.Y, r.Y);
        const REAL rr = std::min(c.X + c.Width, r.X + r.Width), b = std::min(c.Y + c.Height, r.Y + r.Height);
        // Rectangles that do not meet give a size of zero, never a negative one: spans 0 to 10 and
        // 20 to 30 become X 20 with width 0. The clip stays set, so nothing is drawn.
        r = RectF{l, t, std::max(0.0f, rr - l), std::max(0.0f, b - t)};
    } else if (mode != CombineModeReplace && mode != CombineModeIntersect) {
        // Other modes are refused before the stored clip is touched.
        return InvalidParameter;
    }
    graphics->clip = r;
    graphics->clipped = true;
    return Ok;
}

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
    if (!brush) return InvalidParameter;
    auto* fill = new SolidFillObject;
    // The alpha stays in the colour; GdipDrawString splits it off as the opacity.
    fill->color = color;
    *brush = fill;
    return Ok;
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
    if (!brush) return InvalidParameter;
    delete brush;
    return Ok;
}

// The language is ignored, and the members other than the flags keep their defaults.
GpStatus GdipCreateStringFormat(INT flags, LANGID, GpStringFormat** format) {
    if (!format) return InvalidParameter;
    *format = new GpStringFormat;
    (*format)->flags = flags;
    return Ok;
}

GpStatus GdipDeleteStringFormat(GpStringFormat* format) {
    if (!format) return InvalidParameter;
    delete format;
    return Ok;
}

GpStatus GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align) {
    // A refused value leaves the format unchanged.
    if (!format || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    format->align = align;
    return Ok;
}

GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align) {
    if (!format || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    format->lineAlign = align;
    return Ok;
}

GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming) {
    if (!format || trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath) return InvalidParameter;
    format->trimming = trimming;
    return Ok;
}

GpStatus GdipSetStringFormatHotkeyPrefix(GpStringFormat* format, INT prefix) {
    if (!format || prefix < HotkeyPrefixNone || prefix > HotkeyPrefixHide) return InvalidParameter;
    format->hotkey = prefix;
    return Ok;
}

GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags) {
    if (!format || !flags) return InvalidParameter;
    *flags = format->flags;
    return Ok;
}

GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags) {
    if (!format) return InvalidParameter;
    // Replaces the whole set of flags; to add one, read the old set with GdipGetStringFormatFlags
    // first.
    format->flags = flags;
    return Ok;
}

GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                           const RectF* layout, const GpStringFormat* format, RectF* bounds, INT* codepointsFitted,
                           INT* linesFilled) {
    // Null text passes only with a length of exactly 0; a negative length would need a terminator
    // to look for.
    if (!graphics || !font || !layout || !bounds || (!text && length != 0)) return InvalidParameter;
    auto f = FontOf(font);
    if (!f) return GenericError;
    auto lock = FontEngineLock();
    Layout l;
    MakeLayout(*f, text, length, *layout, format, l);
    *bounds = l.box;
    if (codepointsFitted) *codepointsFitted = length < 0 ? INT(l.text.size()) : length;
    // The layout never breaks lines, so the answer is one even for empty text.
    if (linesFilled) *linesFilled = 1;
    return Ok;
}

GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                        const RectF* layout, const GpStringFormat* format, const GpBrush* brush) {
    if (!graphics || !graphics->bitmap || !font || !layout || !brush || (!text && length != 0)) return InvalidParameter;
    const auto* solid = dynamic_cast<const SolidFillObject*>(brush);
    if (!solid) return InvalidParameter;
    auto f = FontOf(font);
    if (!f) return GenericError;
    auto lock = FontEngineLock();
    Layout l;
    MakeLayout(*f, text, length, *layout, format, l);
    const BitmapObject& b = *graphics->bitmap;
    DrawTarget t;
    // The namespace is spelled out because the global PixelFormat of the bitmap functions is
    // visible here too.
    t.canvas = Canvas{b.scan0, b.width, b.height, b.stride, w32c::PixelFormat{}};
    // Lets BlendPixel combine the alpha byte as well when the bitmap has one.
    t.blendAlpha = b.format == PixelFormat32bppARGB;
    RECT area{0, 0, b.width, b.height};
    if (graphics->clipped) {
        const RectF& c = graphics->clip;
        // The edges are rounded rather than the size, so clips that share an edge still meet: X
        // 0.4 with width 10.2 covers columns 0 up to 11.
        const RECT clip{Round(c.X), Round(c.Y), Round(c.X + c.Width), Round(c.Y + c.Height)};
        // A clip outside the bitmap leaves nothing to draw, which counts as success.
        if (!IntersectRect(&area, &area, &clip)) return Ok;
    }
    const ARGB argb = solid->color;
    const int opacity = int(argb >> 24);
    if (opacity == 0) return Ok;
    // COLORREF keeps red in the lowest byte, the reverse of ARGB: 0xFF112233 becomes 0x332211.
    const COLORREF color = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    const std::vector<char32_t> cps = CodePoints(l.text.data(), int(l.text.size()));
    // The translation is added before rounding, so that fractions count together: 0.4 and 0.4 give
    // 1, not 0.
    const int x = Round(l.penX + graphics->dx), y = Round(l.penY + graphics->dy);
    RECT touched{0, 0, 0, 0};
    DrawRun(t, {area}, *f, cps, x, y, TA_TOP | TA_LEFT, color, nullptr, touched, 0, opacity);
    if (l.mnemonic >= 0 && !l.vertical && size_t(l.mnemonic) < l.text.size()) {
        // The mnemonic's underline, one pixel under the base line.
        const int x0 = x + Width(*f, l.text.substr(0, size_t(l.mnemonic)));
        const int x1 = x + Width(*f, l.text.substr(0, size_t(l.mnemonic) + 1));
        const int row = y + f->ascent + 1;
        // Put is called straight on the canvas here, so the columns and the row have to be cut to
        // the area first.
        for (int px = std::max(x0, int(area.left)); px < std::min(x1, int(area.right)); ++px)
            if (row >= area.top && row < area.bottom) t.canvas.Put(px, row, color);
    }
    return Ok;
}
