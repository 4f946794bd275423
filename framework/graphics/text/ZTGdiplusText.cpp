// Measuring with GDI+, and the string formats of text flags.
#include "framework/graphics/text/ZTLegacyFont.h"

namespace Zantor {

// Sets up a caller's GDI+ string format from flag bits and an alignment code, and measures text
// through such a format. Measuring needs a graphics context, so one is made over a throwaway
// one-pixel bitmap; a failure at any step leaves the size 0 by 0.
void ApplyStringFormat(void* handle, uint32_t flags, bool vertical, uint32_t align) {
    auto* format = static_cast<GpStringFormat*>(handle);
    if (!format) return;
    // Bits 0-1 align along the line, bits 2-3 across lines: 14 gives 14 & 3 = 2, centre, and 14 &
    // 12 = 12, far. Zero keeps the format's own alignment.
    if (align != 0) {
        const auto map = [](uint32_t code, uint32_t centre, uint32_t far) {
            return code == centre ? StringAlignmentCenter : code == far ? StringAlignmentFar : StringAlignmentNear;
        };
        GdipSetStringFormatAlign(format, map(align & 3, 2, 3));
        GdipSetStringFormatLineAlign(format, map(align & 12, 8, 12));
    }
    if (flags != 0) {
        if (flags & kTextEllipsis)
            GdipSetStringFormatTrimming(format, (flags & kTextPathEllipsis)   ? StringTrimmingEllipsisPath
                                                : (flags & kTextWordEllipsis) ? StringTrimmingEllipsisWord
                                                                              : StringTrimmingEllipsisCharacter);
        if (flags & kTextMnemonicShown) GdipSetStringFormatHotkeyPrefix(format, HotkeyPrefixShow);
        else if (flags & kTextMnemonicHidden) GdipSetStringFormatHotkeyPrefix(format, HotkeyPrefixHide);
    }
    // Setting flags replaces the whole set, so the present ones are read first and kept.
    INT current = 0;
    GdipGetStringFormatFlags(format, &current);
    if (vertical) current |= StringFormatFlagsDirectionVertical;
    GdipSetStringFormatFlags(format, current | StringFormatFlagsNoWrap);
}

void ZTFont::ZTLegacyFont::MeasureTextGdiplus(const ZTString& text, uint32_t flags, float& width, float& height) const {
    width = height = 0;
    // The bitmap uses this variable as its pixel memory, so it must outlive the bitmap.
    uint32_t pixel = 0;
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(1, 1, 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(&pixel), &bitmap) != Ok) return;
    GpGraphics* graphics = nullptr;
    GpStringFormat* format = nullptr;
    if (GdipGetImageGraphicsContext(bitmap, &graphics) == Ok &&
        GdipCreateStringFormat(0, LANG_NEUTRAL, &format) == Ok) {
        ApplyStringFormat(format, flags, vertical != 0, 0);
        // A zero width and height mean no limit to GDI+, not an empty box.
        const RectF layout{0, 0, 0, 0};
        RectF box;
        if (GdipMeasureString(graphics, text.GetBuffer(), text.GetLength(), gdiplusFont, &layout, format, &box, nullptr,
                              nullptr) == Ok) {
            width = box.Width;
            height = box.Height;
        }
    }
    // Either may be null after a failure above; the bitmap goes last because the graphics draws on
    // it.
    if (format) GdipDeleteStringFormat(format);
    if (graphics) GdipDeleteGraphics(graphics);
    GdipDisposeImage(bitmap);
}

} // namespace Zantor
