/*
 * Describes a font by face name, size, style and optional resolution, and creates the platform
 * font for it on first use. The setters drop the cached holder when a value changes, so the next
 * call through GetLegacyFont builds a fitting one. Copies share the holder, and dropping it in one
 * font leaves the other's in place. The measuring calls forward to the platform font and answer
 * with zeros or false when it could not be created.
 */
#include "framework/graphics/text/ZTFont.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/text/ZTLegacyFont.h"

namespace Zantor {

struct ZTFont::Holder {
    // Null when creation failed. The holder is kept even then, so the failure is remembered and
    // creation is not tried again on each call.
    std::unique_ptr<ZTLegacyFont> font;
};

namespace {

// The largest height in pixels a platform font is asked for: sizes from outside (pasted or stored text) may
// be anything, and a height outside the field's range has no value at all.
constexpr double kMaxLogFontHeight = 16384.0;

std::shared_ptr<const ZTString> EmptyName() {
    // Gives a default font a real string object, because SetFaceName and GetLegacyFont dereference
    // the name without a test.
    static const auto empty = std::make_shared<const ZTString>();
    return empty;
}

} // namespace

ZTFont::ZTFont() : m_faceName(EmptyName()) {}

ZTFont::ZTFont(const ZTString& faceName, double size, int style)
    : m_faceName(std::make_shared<const ZTString>(faceName)), m_size(size), m_style(style) {}

// The flag marks the resolution as the caller's; without it Create asks the screen for its own.
ZTFont::ZTFont(const ZTString& faceName, double size, int style, double resolution)
    : m_faceName(std::make_shared<const ZTString>(faceName)),
      m_size(size),
      m_style(style),
      m_resolutionGiven(1),
      m_resolution(resolution) {}

ZTFont::ZTFont(const ZTFont& other) = default;

ZTFont& ZTFont::operator=(const ZTFont& other) {
    Assign(other);
    return *this;
}

ZTFont::~ZTFont() = default;

void ZTFont::Assign(const ZTFont& other) {
    if (this == &other) return;
    m_faceName = other.m_faceName;
    m_size = other.m_size;
    m_style = other.m_style;
    m_resolutionGiven = other.m_resolutionGiven;
    m_resolution = other.m_resolution;
    // The values the holder was built from are copied above, so it fits this font too and spares a
    // second creation.
    m_platform = other.m_platform;
}

void ZTFont::SetFaceName(const ZTString& faceName) {
    if (ZTString::IsEqual(*m_faceName, faceName)) return;
    // A new string is made and the old one left unchanged, since copies of this font may share it.
    m_faceName = std::make_shared<const ZTString>(faceName);
    m_platform.reset();
}

void ZTFont::SetSize(double size) {
    // A size that is not a number is unequal even to itself, so setting it again still drops the
    // platform font.
    if (size == m_size) return;
    m_size = size;
    m_platform.reset();
}

void ZTFont::SetStyle(int style) {
    if (style == m_style) return;
    m_style = style;
    m_platform.reset();
}

ZTFont::ZTLegacyFont* ZTFont::GetLegacyFont() const {
    if (!m_platform) {
        auto holder = std::make_shared<Holder>();
        holder->font.reset(ZTLegacyFont::Create(*m_faceName, m_size, m_style, m_resolutionGiven != 0, m_resolution));
        m_platform = std::move(holder);
    }
    // The holder owns the font, so the pointer may end with the next setter or Assign; the callers
    // here use it at once and do not store it.
    return m_platform->font.get();
}

// Does the creation ahead of the first measurement; a failure shows only in the answers of later
// calls.
void ZTFont::Realize() const { (void)GetLegacyFont(); }

void ZTFont::GetTextExtent(const ZTString& text, uint32_t flags, int32_t& width, int32_t& height) const {
    width = height = 0;
    if (ZTLegacyFont* f = GetLegacyFont()) f->GetTextExtent(text, flags, width, height);
}

void ZTFont::MeasureText(const ZTString& text, uint32_t flags, int32_t& width, int32_t& height) const {
    float w = 0, h = 0;
    if (ZTLegacyFont* f = GetLegacyFont()) f->MeasureText(text, flags, w, h);
    // Rounded up so that a fraction of a pixel is not cut off: 10.2 becomes 11.
    width = int32_t(std::ceil(w));
    height = int32_t(std::ceil(h));
}

bool ZTFont::GetLineMetrics(SFontLineMetrics& metrics) const {
    ZTLegacyFont* f = GetLegacyFont();
    return f && f->GetLineMetrics(metrics);
}

bool ZTFont::GetGlyphBounds(const char16_t* units, int32_t count, SRect& bounds, int32_t& advance) const {
    ZTLegacyFont* f = GetLegacyFont();
    return f && f->GetGlyphBounds(units, count, bounds, advance);
}

bool ZTFont::GetCharABCWidths(const char16_t* units, int32_t count, int32_t& a, int32_t& b, int32_t& c) const {
    ZTLegacyFont* f = GetLegacyFont();
    return f && f->GetCharABCWidths(units, count, a, b, c);
}

bool ZTFont::HasGlyph(const char16_t* units, int32_t count) const {
    ZTLegacyFont* f = GetLegacyFont();
    return f && f->HasGlyph(units, count);
}

// ---- The platform font ---------------------------------------------------------------------------------

ZTFont::ZTLegacyFont::~ZTLegacyFont() {
    // Either handle can be missing, as when Create gives up after the GDI+ font was made and its
    // unique_ptr destroys the half-built object.
    if (gdiplusFont) GdipDeleteFont(gdiplusFont);
    if (fontHandle) DeleteObject(fontHandle);
}

bool ZTFont::ZTLegacyFont::MakeLogFont(LOGFONTW& lf, const ZTString& faceName, double size, int style,
                                       double resolution) {
    std::u16string_view face = faceName.GetView();
    const bool vertical = (style & kStyleVertical) != 0;
    // GDI takes a leading "@" as the request for a font's vertical form. A name that already has
    // it does not get a second one, and an empty name stays empty.
    const bool addAt = vertical && !face.empty() && face[0] != u'@';
    // The face field keeps LF_FACESIZE - 1 units and the terminator; a vertical name gains its "@" first.
    if (face.size() + (addAt ? 1 : 0) >= LF_FACESIZE) return false;
    // Clearing the whole structure also supplies the terminator behind the copied name.
    lf = LOGFONTW{};
    size_t at = 0;
    if (addAt) lf.lfFaceName[at++] = u'@';
    std::copy(face.begin(), face.end(), lf.lfFaceName + at);
    lf.lfWidth = 0;
    // A size that is no number asks for the default height (0).
    const double height = size * resolution / -72.0;
    // A negative height asks GDI for the character height without internal leading: size 12 at 96
    // dpi gives 12 * 96 / -72 = -16. The NaN test stands apart because clamp would pass such a
    // value on to the cast.
    lf.lfHeight = std::isnan(height) ? 0 : static_cast<LONG>(std::clamp(height, -kMaxLogFontHeight, kMaxLogFontHeight));
    // In tenths of a degree. Vertical and turned together give 4500, which is 450 degrees and so
    // the same as 90.
    lf.lfEscapement = vertical ? 2700 : 0;
    if (style & kStyleTurned) lf.lfEscapement += 1800;
    lf.lfOrientation = 0;
    lf.lfItalic = (style & kStyleItalic) ? 1 : 0;
    lf.lfUnderline = (style & kStyleUnderline) ? 1 : 0;
    lf.lfStrikeOut = (style & kStyleStrikeout) ? 1 : 0;
    lf.lfWeight = (style & kStyleBold) ? FW_BOLD : FW_NORMAL;
    lf.lfOutPrecision = OUT_STROKE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = FF_MODERN | VARIABLE_PITCH;
    lf.lfCharSet = ANSI_CHARSET;
    return true;
}

ZTFont::ZTLegacyFont* ZTFont::ZTLegacyFont::Create(const ZTString& faceName, double size, int style,
                                                   bool resolutionGiven, double resolution) {
    // The context serves the dpi query and the GDI+ call, and has to be released on every path
    // that follows.
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    const double dpi = resolutionGiven ? resolution : double(GetDeviceCaps(screen, LOGPIXELSY));
    LOGFONTW lf;
    if (!MakeLogFont(lf, faceName, size, style, dpi)) {
        ReleaseDC(nullptr, screen);
        return nullptr;
    }
    auto font = std::make_unique<ZTLegacyFont>();
    font->vertical = (style & kStyleVertical) ? 1 : 0;
    font->resolution = dpi;
    // A GDI+ failure does not end the creation: the status is kept in the font, and only a missing
    // GDI handle makes the answer null.
    font->gdiplusStatus = GdipCreateFontFromLogfontW(screen, &lf, &font->gdiplusFont);
    ReleaseDC(nullptr, screen);
    font->fontHandle = CreateFontIndirectW(&lf);
    if (!font->fontHandle) return nullptr;
    font->gdiOnly = (style & kStyleGdiOnly) ? 1 : 0;
    // Ownership passes to the caller; GetLegacyFont puts the pointer straight into its holder.
    return font.release();
}

} // namespace Zantor
