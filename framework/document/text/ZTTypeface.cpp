/*
 * Turns a face name and weight into a shared typeface whose metrics and glyph images come from
 * GDI, with GDI+ stroking the outlines. GetTypeface and GetBoldTypeface go through Lookup, which
 * hands back a live object from a cache of weak pointers or builds a ZTTypefacePrivate. Its
 * constructor makes one font at the em size, which serves design-unit queries, table reads and
 * outlines, while PixelQuery makes a temporary font at the wanted pixel height for bounds and
 * filled bitmaps. Ascent, underline, strikeout and font tables are read on first use and kept,
 * guarded by once flags or the record's lock. A typeface whose font could not be made still exists
 * and answers with the default metrics and glyph index 0.
 */
#include "framework/document/text/ZTTypeface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "framework/document/text/ZTTypefaceTables.h"
#include "framework/foundation/ZTData.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/graphics/text/ZTGSUB.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "framework/graphics/text/ZTMeasuringDC.h"
#include "win32compat/Windows.h"
#include "win32compat/gdi/GdiplusPaths.h"

namespace Zantor {
namespace {

// Shared by the invisible typeface and by a ZTTypefacePrivate that has no font. Ascent minus
// descent, 880 + 120, fills the em of 1000 exactly.
constexpr double kDefaultUnitsPerEm = 1000, kDefaultAscent = 880, kDefaultDescent = -120;
constexpr std::pair<double, double> kDefaultUnderline{0, 49.8046875}, kDefaultStrikeout{224.609375, 49.8046875};

// 16.16, truncated toward zero.
FIXED ToFixed(double v) {
    // The product has to fit int32_t, so v must stay within about ±32768. The shift rounds down
    // and the low half is always added back: -0.5 gives i = -32768, hence value -1 and fract
    // 0x8000, which FromFixed reads as -1 + 0.5.
    const auto i = int32_t(v * 65536.0);
    FIXED f;
    f.value = short(i >> 16);
    f.fract = WORD(uint32_t(i) & 0xFFFF);
    return f;
}

// The off-diagonal entries change places, c going to eM12 and b to eM21, because GDI multiplies
// row vectors. MAT2 has no room for a translation, so the matrix's offset never reaches GDI.
MAT2 ToMat2(const SAffineMatrix& m) { return MAT2{ToFixed(m.a), ToFixed(m.c), ToFixed(m.b), ToFixed(m.d)}; }

double FromFixed(const FIXED& f) { return double(f.value) + double(f.fract) / 65536.0; }

// The tag's letters in file order, as GetFontData wants them.
DWORD FileOrderTag(uint32_t tag) {
    // Reverses the four bytes: 0x01020304 becomes 0x04030201, which a little-endian machine stores
    // as 01 02 03 04.
    return DWORD((tag >> 24) | ((tag >> 8) & 0xFF00) | ((tag << 8) & 0xFF0000) | (tag << 24));
}

// Fills the caller's LOGFONTW from the first face enumerated, then returns 0 to stop the
// enumeration. A negative lfHeight asks for an em height rather than a cell height, so an em of
// 2048 gives -2048 and one logical unit equals one design unit. If the callback never runs,
// lfHeight stays 0, which CreateGDIFont tests for.
int CALLBACK TakeFirstFont(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD, LPARAM data) {
    auto* wanted = reinterpret_cast<LOGFONTW*>(data);
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEXW*>(metrics);
    wanted->lfHeight = -LONG(ntm->ntmTm.ntmSizeEM);
    wanted->lfCharSet = font->lfCharSet;
    return 0;
}

// A font of the record at another height, deleted with the object.
class ScopedFont {
public:
    explicit ScopedFont(HFONT f) : font_(f) {}
    ~ScopedFont() {
        if (font_) DeleteObject(font_);
    }
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;
    HFONT get() const { return font_; }

private:
    HFONT font_;
};

} // namespace

// The GDI side of a typeface: its font at the em size, so that GDI's metrics come out in design units,
// and what was read of the font's tables.
struct STypefaceGDIFont {
    HFONT font = nullptr;
    double unitsPerEm = 0;
    std::mutex lock;  // guards both maps; their entries never change once made
    // Table hands out references to these entries after releasing the lock. That holds because
    // std::map does not move its nodes on insertion and nothing here erases one.
    std::map<uint32_t, ZTData> tables;
    std::map<uint32_t, uint16_t> fallbackGlyphs;

    ~STypefaceGDIFont() {
        if (font) DeleteObject(font);
    }
};

// The const methods fill the mutable members lazily, so each such member needs its once flag, or
// the record's lock for the maps. m_font is null when no font could be made; each method has to
// check it before calling Table or FallbackGlyph, which do not.
class ZTTypefacePrivate final : public ZTTypeface {
public:
    ZTTypefacePrivate(const ZTString& name, int bold);

    ZTString GetName() const override { return m_name; }
    int IsBold() const override { return m_bold; }
    uint16_t GetGlyphIndex(const char16_t* units, int32_t count) const override;
    uint16_t GetVerticalGlyph(uint16_t glyph) const override;
    double GetUnitsPerEm() const override { return m_font ? m_font->unitsPerEm : kDefaultUnitsPerEm; }
    double GetAscent() const override;
    double GetDescent() const override;
    std::pair<double, double> GetUnderline() const override;
    std::pair<double, double> GetStrikeout() const override;
    SPointD GetAdvance(uint16_t glyph) const override;
    SPointD GetVerticalAdvance(uint16_t glyph) const override;
    SPointD GetVerticalOrigin(uint16_t glyph) const override;
    SRectD GetGlyphBounds(uint16_t glyph, SAffineMatrix matrix) const override;
    std::shared_ptr<ZTBitmap> CreateGrayGlyphBitmap(uint16_t glyph, SAffineMatrix matrix) const override;
    std::shared_ptr<ZTBitmap1Bit> CreateMonoGlyphBitmap(uint16_t glyph, SAffineMatrix matrix) const override;
    std::shared_ptr<ZTBitmap1Bit> CreateOutlineGlyphBitmap(uint16_t glyph, SAffineMatrix matrix,
                                                           double width) const override;

    // All six entries divided by the units per em: from em space to design units.
    SAffineMatrix NormalizeTransform(SAffineMatrix matrix) const;

private:
    static std::unique_ptr<STypefaceGDIFont> CreateGDIFont(const ZTString& name, int bold);
    // The whole table (empty when the font lacks it), read once.
    const ZTData& Table(uint32_t tag) const;
    uint16_t FallbackGlyph(char16_t unit) const;
    void FillAscentDescent() const;
    // GetGlyphOutlineW at the hinted pixel size: the font of that height and the rest of the transform.
    // False when the matrix is too small to draw.
    bool PixelQuery(uint16_t glyph, const SAffineMatrix& matrix, UINT format, GLYPHMETRICS& metrics,
                    std::vector<uint8_t>* data) const;

    ZTString m_name;
    int m_bold;
    std::unique_ptr<STypefaceGDIFont> m_font;
    // A flag counts as used even when its read fails, so a failed read leaves the defaults in
    // place for the life of the object and is not tried again.
    mutable std::once_flag m_ascentOnce, m_underlineOnce, m_strikeoutOnce, m_gsubOnce;
    // The glyph substitution table, parsed once for every glyph asked after.
    mutable std::unique_ptr<SGSUBTable, void (*)(SGSUBTable*)> m_gsub{nullptr, &ReleaseGSUB};
    mutable double m_ascent = kDefaultAscent, m_descent = kDefaultDescent;
    mutable std::pair<double, double> m_underline = kDefaultUnderline, m_strikeout = kDefaultStrikeout;
};

ZTTypefacePrivate::ZTTypefacePrivate(const ZTString& name, int bold)
    : m_name(name), m_bold(bold), m_font(CreateGDIFont(name, bold)) {}

// Asks GDI for the face's em size first, then creates the font at that height. Returns null when
// no usable font results; once the record exists, its destructor deletes the font on the early
// returns.
std::unique_ptr<STypefaceGDIFont> ZTTypefacePrivate::CreateGDIFont(const ZTString& name, int bold) {
    // lfFaceName holds LF_FACESIZE units including the terminator, so 31 units is the longest name
    // that fits. The zeroed structure supplies the terminator.
    if (name.GetLength() >= LF_FACESIZE) return nullptr;
    LOGFONTW lf{};
    std::copy_n(name.GetBuffer(), name.GetLength(), lf.lfFaceName);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfWeight = bold ? 700 : 400;
    lf.lfOutPrecision = OUT_STROKE_PRECIS;
    lf.lfClipPrecision = 2;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_MODERN;
    if (HDC screen = GetDC(nullptr)) {
        // The enumeration reads this copy while the callback writes to lf, so the request does not
        // change under GDI.
        LOGFONTW filter = lf;
        EnumFontFamiliesExW(screen, &filter, &TakeFirstFont, reinterpret_cast<LPARAM>(&lf), 0);
        ReleaseDC(nullptr, screen);
    }
    auto record = std::make_unique<STypefaceGDIFont>();
    // 0 when nothing was enumerated; the branch below then replaces it before the record is
    // returned.
    record->unitsPerEm = -double(lf.lfHeight);
    record->font = CreateFontIndirectW(&lf);
    if (!record->font) return nullptr;
    if (lf.lfHeight == 0) {
        // Nothing enumerated: the substituted face's em, and the font made again at that size so that its
        // metrics come out in design units like every other record's.
        OUTLINETEXTMETRICW otm{};
        {
            // The inner block ends the DC's life before the font is deleted below, as GDI does not
            // delete a font that is still selected into a DC.
            ZTMeasuringDC dc(record->font);
            if (!dc.get() || GetOutlineTextMetricsW(dc.get(), sizeof otm, &otm) == 0 || otm.otmEMSquare == 0) return nullptr;
        }
        DeleteObject(record->font);
        lf.lfHeight = -LONG(otm.otmEMSquare);
        record->unitsPerEm = otm.otmEMSquare;
        record->font = CreateFontIndirectW(&lf);
        if (!record->font) return nullptr;
    }
    return record;
}

// Looks in the map, reads from GDI with the lock released, then locks again to store. Two threads
// may both read the same table; emplace keeps the first result and both get a reference to that
// one entry. A missing or failed table is stored as empty data, so GDI is not asked for it again.
const ZTData& ZTTypefacePrivate::Table(uint32_t tag) const {
    {
        std::lock_guard<std::mutex> hold(m_font->lock);
        if (auto it = m_font->tables.find(tag); it != m_font->tables.end()) return it->second;
    }
    ZTData bytes;
    {
        ZTMeasuringDC dc(m_font->font);
        const DWORD fileTag = FileOrderTag(tag);
        const DWORD length = dc.get() ? GetFontData(dc.get(), fileTag, 0, nullptr, 0) : GDI_ERROR_SIZE;
        // SetSize takes an int32_t, hence the upper bound. The first GetFontData call only asks
        // for the length; a second call returning any other count discards the bytes, so a partly
        // read table is never stored.
        if (length != GDI_ERROR_SIZE && length > 0 && length < 0x7FFFFFFF) {
            uint8_t* p = bytes.SetSize(int32_t(length));
            if (GetFontData(dc.get(), fileTag, 0, p, length) != length) bytes.Clear();
        }
    }
    std::lock_guard<std::mutex> hold(m_font->lock);
    return m_font->tables.emplace(tag, std::move(bytes)).first->second;
}

uint16_t ZTTypefacePrivate::FallbackGlyph(char16_t unit) const {
    {
        std::lock_guard<std::mutex> hold(m_font->lock);
        if (auto it = m_font->fallbackGlyphs.find(unit); it != m_font->fallbackGlyphs.end()) return it->second;
    }
    // Must run without the lock: Table takes the same std::mutex, which is not recursive, so
    // holding it here would deadlock.
    const uint16_t glyph = LookupShiftJISGlyph(Table(TypefaceTableTag("cmap")), SystemCodePageCode(unit));
    std::lock_guard<std::mutex> hold(m_font->lock);
    return m_font->fallbackGlyphs.emplace(unit, glyph).first->second;
}

// A single unit goes through the font's character map; a surrogate pair goes through
// GetCharacterPlacementW, since GetGlyphIndicesW does not combine surrogates. Any other count, a
// null pointer or a missing font gives 0.
uint16_t ZTTypefacePrivate::GetGlyphIndex(const char16_t* units, int32_t count) const {
    if (!m_font || !units) return 0;
    if (count == 1) {
        WORD index = 0;
        bool mapped = false;
        {
            ZTMeasuringDC dc(m_font->font);
            if (!dc.get()) return 0;
            mapped = GetGlyphIndicesW(dc.get(), units, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR_SIZE;
        }
        // The fallback serves only a failed call. A call that succeeds but finds no glyph marks it
        // 0xFFFF, which becomes 0 on the next line without a fallback. The DC above is already
        // gone when Table opens its own.
        if (!mapped) return FallbackGlyph(units[0]);
        return index == 0xFFFF ? 0 : index;
    }
    if (count == 2) {
        WCHAR glyphs[4] = {};
        GCP_RESULTSW results{};
        results.lStructSize = sizeof results;
        results.lpGlyphs = glyphs;
        results.nGlyphs = 4;
        ZTMeasuringDC dc(m_font->font);
        if (!dc.get() || GetCharacterPlacementW(dc.get(), units, 2, 0, &results, GCP_GLYPHSHAPE) == 0) return 0;
        return glyphs[0];
    }
    return 0;
}

uint16_t ZTTypefacePrivate::GetVerticalGlyph(uint16_t glyph) const {
    if (!m_font) return glyph;
    // The parse runs once even when the font has no GSUB table; m_gsub then stays null and glyphs
    // come back unchanged. m_gsub is declared after m_font, so it is released before the table
    // bytes held there.
    std::call_once(m_gsubOnce, [&] {
        const ZTData& gsub = Table(TypefaceTableTag("GSUB"));
        if (gsub.GetSize() > 0) m_gsub.reset(ReadGSUB(gsub.GetBytes(), uint32_t(gsub.GetSize())));
    });
    if (!m_gsub) return glyph;
    const uint16_t substitute = SubstituteGlyph(m_gsub.get(), TypefaceTableTag("vert"), glyph);
    return substitute ? substitute : glyph;
}

// One flag covers both values, so ascent and descent come from the same reading. They need no
// scaling because the font's height is its em size.
void ZTTypefacePrivate::FillAscentDescent() const {
    std::call_once(m_ascentOnce, [&] {
        if (!m_font) return;
        OUTLINETEXTMETRICW otm{};
        ZTMeasuringDC dc(m_font->font);
        if (!dc.get() || GetOutlineTextMetricsW(dc.get(), sizeof otm, &otm) == 0) return;
        m_ascent = otm.otmMacAscent;
        m_descent = otm.otmMacDescent;
    });
}

double ZTTypefacePrivate::GetAscent() const {
    FillAscentDescent();
    return m_ascent;
}

double ZTTypefacePrivate::GetDescent() const {
    FillAscentDescent();
    return m_descent;
}

std::pair<double, double> ZTTypefacePrivate::GetUnderline() const {
    std::call_once(m_underlineOnce, [&] {
        // Read into a local and copied only on success, so a failed read cannot disturb the
        // default pair.
        std::pair<double, double> v;
        if (m_font && ReadUnderlineTable(Table(TypefaceTableTag("post")), v)) m_underline = v;
    });
    return m_underline;
}

std::pair<double, double> ZTTypefacePrivate::GetStrikeout() const {
    std::call_once(m_strikeoutOnce, [&] {
        std::pair<double, double> v;
        if (m_font && ReadStrikeoutTable(Table(TypefaceTableTag("OS/2")), v)) m_strikeout = v;
    });
    return m_strikeout;
}

SPointD ZTTypefacePrivate::GetAdvance(uint16_t glyph) const {
    if (!m_font) return {};
    // FIXED stores fract before value, so {0, 1} is 1.0 and not 1/65536. With the em-size font, an
    // identity matrix gives advances in design units.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    ZTMeasuringDC dc(m_font->font);
    if (!dc.get() || GetGlyphOutlineW(dc.get(), glyph, GGO_GLYPH_INDEX | GGO_METRICS, &gm, 0, nullptr, &identity) ==
                         GDI_ERROR_SIZE)
        return {};
    return SPointD{double(gm.gmCellIncX), double(gm.gmCellIncY)};
}

SPointD ZTTypefacePrivate::GetVerticalAdvance(uint16_t glyph) const {
    double v = 0;
    if (m_font && ReadVerticalAdvanceTable(Table(TypefaceTableTag("vhea")), Table(TypefaceTableTag("vmtx")), glyph, v))
        return SPointD{0, v};
    // Without usable vertical tables the glyph advances one full em, 1000 when there is no font.
    return SPointD{0, GetUnitsPerEm()};
}

SPointD ZTTypefacePrivate::GetVerticalOrigin(uint16_t glyph) const {
    double v = 0;
    if (m_font && ReadVerticalOriginTable(Table(TypefaceTableTag("vhea")), Table(TypefaceTableTag("vmtx")), glyph, v))
        return SPointD{0, v};
    const double em = GetUnitsPerEm();
    // Scaling by the em cancels the division in NormalizeTransform, so the bounds come back in
    // design units. Their bottom member holds the highest y, since y points up: with an em of 1000
    // and a glyph top at 800, the origin is 880 - 800 = 80.
    const SRectD bounds = GetGlyphBounds(glyph, SAffineMatrix{em, 0, 0, 0, em, 0});
    return SPointD{0, 0.88 * em - bounds.bottom};
}

SAffineMatrix ZTTypefacePrivate::NormalizeTransform(SAffineMatrix m) const {
    const double em = GetUnitsPerEm();
    ScaleAffineRows(m, 1 / em, 1 / em);
    return m;
}

// Splits the transform into a whole pixel height, which selects the font GDI hints, and a
// remaining matrix. For an em of 1000 and a matrix with a = 24, d = 12, the normalized entries are
// 0.024 and 0.012; the font is made 12 pixels high and the matrix keeps a = 2, d = 1. A null data
// pointer asks for metrics alone.
bool ZTTypefacePrivate::PixelQuery(uint16_t glyph, const SAffineMatrix& matrix, UINT format, GLYPHMETRICS& gm,
                                   std::vector<uint8_t>* data) const {
    if (!m_font) return false;
    SAffineMatrix n = NormalizeTransform(matrix);
    // The size by the smaller magnitude: a mirror keeps its sign in the remaining transform.
    const double size = std::min(std::fabs(n.a), std::fabs(n.d));
    // This also keeps the divisions by scale below away from zero.
    if (size <= 1e-8) return false;
    const double em = GetUnitsPerEm();
    // The small addend stops a product such as 11.999999999 from truncating to 11. A real fraction
    // is dropped, not moved into the matrix: 12.5 pixels is drawn with a 12-pixel font and a
    // remaining scale of 1.
    int32_t pixels = int32_t(size * em + 1e-8);
    double scale = size;
    if (pixels < 1) {
        // A height of 0 would ask for the default height: one pixel, the rest of the scale in the matrix.
        pixels = 1;
        scale = 1 / em;
    }
    // For a wanted height of half a pixel at an em of 1000, scale is 0.001 and the entry 0.0005
    // becomes 0.5, which shrinks the one-pixel font to the right size.
    ScaleAffineRows(n, 1 / scale, 1 / scale);
    LOGFONTW lf{};
    // Starts from the description of the em-size font, so face, weight and character set stay the
    // same and only the height differs.
    if (GetObjectW(m_font->font, sizeof lf, &lf) != int(sizeof lf)) return false;
    lf.lfHeight = -pixels;
    ScopedFont font(CreateFontIndirectW(&lf));
    if (!font.get()) return false;
    // Declared after the font, so it is destroyed first and the font is no longer in use when
    // ScopedFont deletes it.
    ZTMeasuringDC dc(font.get());
    if (!dc.get()) return false;
    const MAT2 mat = ToMat2(n);
    if (!data) return GetGlyphOutlineW(dc.get(), glyph, GGO_GLYPH_INDEX | format, &gm, 0, nullptr, &mat) != GDI_ERROR_SIZE;
    const DWORD needed = GetGlyphOutlineW(dc.get(), glyph, GGO_GLYPH_INDEX | format, &gm, 0, nullptr, &mat);
    // A size of 0 means a glyph without pixels, such as a space. It counts as failure here, so the
    // bitmap methods return null for it.
    if (needed == 0 || needed == GDI_ERROR_SIZE) return false;
    data->assign(needed, 0);
    return GetGlyphOutlineW(dc.get(), glyph, GGO_GLYPH_INDEX | format, &gm, needed, data->data(), &mat) != GDI_ERROR_SIZE;
}

SRectD ZTTypefacePrivate::GetGlyphBounds(uint16_t glyph, SAffineMatrix matrix) const {
    GLYPHMETRICS gm{};
    if (!PixelQuery(glyph, matrix, GGO_METRICS, gm, nullptr)) return {};
    const double left = gm.gmptGlyphOrigin.x, top = gm.gmptGlyphOrigin.y;
    // GDI gives the upper left corner of the black box with y up, so the lowest y is the top minus
    // the height: origin (1, 9) and a 6 by 11 box give {1, -2, 7, 9}.
    return SRectD{left, top - double(gm.gmBlackBoxY), left + double(gm.gmBlackBoxX), top};
}

std::shared_ptr<ZTBitmap> ZTTypefacePrivate::CreateGrayGlyphBitmap(uint16_t glyph, SAffineMatrix matrix) const {
    GLYPHMETRICS gm{};
    std::vector<uint8_t> data;
    if (!PixelQuery(glyph, matrix, GGO_GRAY8_BITMAP, gm, &data)) return nullptr;
    auto bitmap = ZTBitmap::Create();
    const auto w = int32_t(gm.gmBlackBoxX), h = int32_t(gm.gmBlackBoxY);
    if (!bitmap->InitAlpha8(w, h)) return nullptr;
    // GDI pads rows to four bytes, so a width of 5 takes 8 bytes per row. The size check that
    // follows keeps the copy inside the buffer.
    const size_t row = size_t((w + 3) / 4 * 4);
    if (data.size() < row * size_t(h)) return nullptr;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = bitmap->PixelAddress(0, y);
        // GGO_GRAY8_BITMAP has 65 levels, 0 to 64. Multiplying by 255 and shifting by 6 maps 64 to
        // 255 and 32 to 127; the cap keeps the result within a byte.
        for (int32_t x = 0; x < w; ++x) out[x] = uint8_t(std::min<unsigned>(data[size_t(y) * row + size_t(x)], 64) * 255 >> 6);
    }
    return bitmap;
}

std::shared_ptr<ZTBitmap1Bit> ZTTypefacePrivate::CreateMonoGlyphBitmap(uint16_t glyph, SAffineMatrix matrix) const {
    GLYPHMETRICS gm{};
    std::vector<uint8_t> data;
    if (!PixelQuery(glyph, matrix, GGO_BITMAP, gm, &data)) return nullptr;
    const auto w = int32_t(gm.gmBlackBoxX), h = int32_t(gm.gmBlackBoxY);
    // Bits are rounded up to bytes, then bytes to a multiple of four: a width of 33 needs 5 bytes
    // and takes 8. The bitmap's own row must not be longer than this, as GetRowBytes() bytes are
    // copied from each source row.
    const size_t row = size_t(((w + 7) / 8 + 3) / 4 * 4);
    if (data.size() < row * size_t(h)) return nullptr;
    auto bitmap = std::make_shared<ZTBitmap1Bit>();
    bitmap->Allocate(w, h);
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(data.data() + size_t(y) * row, size_t(bitmap->GetRowBytes()),
                    bitmap->GetBits() + size_t(y) * size_t(bitmap->GetRowBytes()));
    return bitmap;
}

// Fetches the contours as cubic curves, rebuilds them as a GDI+ path, strokes that path into a
// text section and copies the result out. Null means no font or no outline; if the section is not
// ready, the bitmap comes back as allocated, with nothing drawn.
std::shared_ptr<ZTBitmap1Bit> ZTTypefacePrivate::CreateOutlineGlyphBitmap(uint16_t glyph, SAffineMatrix matrix,
                                                                          double width) const {
    if (!m_font) return nullptr;
    ZTMeasuringDC dc(m_font->font);
    if (!dc.get()) return nullptr;
    // The outline straight in pixels: the whole transform in the matrix, no size split.
    const MAT2 mat = ToMat2(NormalizeTransform(matrix));
    GLYPHMETRICS gm{};
    const DWORD needed = GetGlyphOutlineW(dc.get(), glyph, GGO_GLYPH_INDEX | GGO_BEZIER, &gm, 0, nullptr, &mat);
    if (needed == 0 || needed == GDI_ERROR_SIZE) return nullptr;
    std::vector<uint8_t> data(needed);
    if (GetGlyphOutlineW(dc.get(), glyph, GGO_GLYPH_INDEX | GGO_BEZIER, &gm, needed, data.data(), &mat) == GDI_ERROR_SIZE)
        return nullptr;

    GpPath* path = nullptr;
    if (GdipCreatePath(FillModeAlternate, &path) != Ok) return nullptr;
    // Every record is checked against the buffer: a short one ends the walk.
    for (size_t at = 0; at + sizeof(TTPOLYGONHEADER) <= data.size();) {
        TTPOLYGONHEADER header;
        std::memcpy(&header, data.data() + at, sizeof header);
        // cb covers the header and all curve records of one contour. Requiring at least a header's
        // length also guarantees that the walk moves forward and ends.
        if (header.cb < sizeof header || header.cb > data.size() - at) break;
        const size_t end = at + header.cb;
        GpPath* contour = nullptr;
        GdipCreatePath(FillModeAlternate, &contour);
        // GDI's y points up and GDI+'s points down, so y is negated here and for every later
        // point.
        GpPointF current{REAL(FromFixed(header.pfxStart.x)), REAL(-FromFixed(header.pfxStart.y))};
        for (size_t q = at + sizeof header; q + 4 <= end;) {
            WORD type, count;
            std::memcpy(&type, data.data() + q, 2);
            std::memcpy(&count, data.data() + q + 2, 2);
            if (q + 4 + size_t(count) * sizeof(POINTFX) > end) break;
            // A record lists only the points after the current one, so the current point is put in
            // front. A cubic record of 3 points thus becomes the 4 that GdipAddPathBeziers needs.
            std::vector<GpPointF> points{current};
            for (WORD i = 0; i < count; ++i) {
                POINTFX p;
                std::memcpy(&p, data.data() + q + 4 + size_t(i) * sizeof p, sizeof p);
                points.push_back(GpPointF{REAL(FromFixed(p.x)), REAL(-FromFixed(p.y))});
            }
            if (type == TT_PRIM_LINE) GdipAddPathLine2(contour, points.data(), INT(points.size()));
            else if (type == TT_PRIM_CSPLINE) GdipAddPathBeziers(contour, points.data(), INT(points.size()));
            current = points.back();
            q += 4 + size_t(count) * sizeof(POINTFX);
        }
        // GDI leaves out the closing edge when the last point differs from the start. Since the
        // path is stroked, not filled, that edge would be missing without this call.
        GdipClosePathFigure(contour);
        // FALSE keeps the contours apart; otherwise a line would join each one to the contour
        // before it.
        GdipAddPathPath(path, contour, FALSE);
        GdipDeletePath(contour);
        at = end;
    }
    GpRectF box;
    GdipGetPathWorldBounds(path, &box, nullptr, nullptr);
    // The bounds are taken without a pen, so one full pen width is added for the half on each
    // side, plus a pixel before rounding down: a box 10.4 wide with a pen of 2 gives 13.
    const auto w = int32_t(std::floor(double(box.Width) + width + 1 + 1e-8));
    const auto h = int32_t(std::floor(double(box.Height) + width + 1 + 1e-8));
    auto bitmap = std::make_shared<ZTBitmap1Bit>();
    bitmap->Allocate(std::max(w, 0), std::max(h, 0));
    {
        ZTTextSection section(dc.get(), w, h, 1);
        if (section.Ready()) {
            section.Clear();
            ZTGdiplusGraphics graphics = CreateGraphicsFromDC(dc.get());
            // The stroke reaches half the pen beyond the path on every side: the path starts that far in.
            TranslateGraphics(graphics, float(width / 2 - box.X), float(width / 2 - box.Y));
            {
                ZTGdiplusPen pen(0xFF000000u, float(width));
                if (graphics.graphics && pen.GetHandle()) GdipDrawPath(graphics.graphics, pen.GetHandle(), path);
            }
            // Done before CopyTo because GDI+ may hold drawing back, and the pixels must have
            // arrived in the section when they are read.
            DeleteGraphics(graphics);
            section.CopyTo(*bitmap);
        }
    }
    GdipDeletePath(path);
    return bitmap;
}

// ---- The invisible typeface ------------------------------------------------------------------------------

ZTString ZTTypefaceInvisible::GetName() const { return ZTString("::ZTInvisibleTypeface"); }
double ZTTypefaceInvisible::GetUnitsPerEm() const { return kDefaultUnitsPerEm; }
double ZTTypefaceInvisible::GetAscent() const { return kDefaultAscent; }
double ZTTypefaceInvisible::GetDescent() const { return kDefaultDescent; }
std::pair<double, double> ZTTypefaceInvisible::GetUnderline() const { return kDefaultUnderline; }
std::pair<double, double> ZTTypefaceInvisible::GetStrikeout() const { return kDefaultStrikeout; }

// ---- Lookup ---------------------------------------------------------------------------------------------

namespace {

struct NameOrder {
    bool operator()(const ZTString& a, const ZTString& b) const { return ZTString::Compare(a, b, 0) < 0; }
};

// Face names to weak typefaces; entries stay for the life of the process.
struct TypefaceCache {
    std::mutex lock;
    std::map<ZTString, std::weak_ptr<ZTTypeface>, NameOrder> entries;
};

// The lock is held while the typeface is built, so two threads asking for one name share a single
// object. A new name starts with an empty weak pointer and takes the same path as an expired one.
// The result is never null, even if no font could be made.
std::shared_ptr<ZTTypeface> Lookup(TypefaceCache& cache, const ZTString& name, int bold) {
    std::lock_guard<std::mutex> hold(cache.lock);
    std::weak_ptr<ZTTypeface>& entry = cache.entries[name];
    if (auto live = entry.lock()) return live;
    auto made = std::make_shared<ZTTypefacePrivate>(name, bold);
    entry = made;
    return made;
}

TypefaceCache& RegularCache() {
    // Never deleted, so lookups made while static objects are being destroyed still find a valid
    // cache.
    static auto* cache = new TypefaceCache;
    return *cache;
}

TypefaceCache& BoldCache() {
    static auto* cache = new TypefaceCache;
    return *cache;
}

// Divides the matrix by the em so that it accepts design units: a plain scale of 20 with an em of
// 1000 turns an ascent of 880 into 17.6. The typeface must not be null.
SPointD Through(const std::shared_ptr<ZTTypeface>& t, SAffineMatrix m, double y) {
    const double em = t->GetUnitsPerEm();
    ScaleAffineRows(m, 1 / em, 1 / em);
    return m.Apply(0, y);
}

STypefaceLine LineThrough(const std::shared_ptr<ZTTypeface>& t, const SAffineMatrix& m, std::pair<double, double> v) {
    // The thickness is mapped as a point, not as a length, so a translation in the matrix shows up
    // in both results.
    const SPointD p = Through(t, m, v.first), q = Through(t, m, v.second);
    return STypefaceLine{p.x, p.y, q.x, q.y};
}

} // namespace

// The caches are keyed by name alone, which is why regular and bold each have their own.
std::shared_ptr<ZTTypeface> GetTypeface(const ZTString& faceName) { return Lookup(RegularCache(), faceName, 0); }

std::shared_ptr<ZTTypeface> GetBoldTypeface(const ZTString& faceName) { return Lookup(BoldCache(), faceName, 1); }

std::shared_ptr<ZTTypeface> GetInvisibleTypeface() {
    static const std::shared_ptr<ZTTypeface> invisible = std::make_shared<ZTTypefaceInvisible>();
    return invisible;
}

int CompareTypefaces(const std::shared_ptr<ZTTypeface>& a, const std::shared_ptr<ZTTypeface>& b) {
    // Two empty pointers compare equal and a single empty one sorts first; past this line both can
    // be dereferenced.
    if (!a || !b) return !a && !b ? 0 : !a ? -1 : 1;
    if (const int byName = ZTString::Compare(a->GetName(), b->GetName(), 0)) return byName < 0 ? -1 : 1;
    const int ab = a->IsBold() ? 1 : 0, bb = b->IsBold() ? 1 : 0;
    return ab == bb ? 0 : ab > bb ? 1 : -1;
}

SPointD TypefaceAscentPoint(const std::shared_ptr<ZTTypeface>& t, SAffineMatrix m) { return Through(t, m, t->GetAscent()); }

SPointD TypefaceDescentPoint(const std::shared_ptr<ZTTypeface>& t, SAffineMatrix m) {
    return Through(t, m, t->GetDescent());
}

STypefaceLine TypefaceUnderlineLine(const std::shared_ptr<ZTTypeface>& t, SAffineMatrix m) {
    return LineThrough(t, m, t->GetUnderline());
}

STypefaceLine TypefaceStrikeoutLine(const std::shared_ptr<ZTTypeface>& t, SAffineMatrix m) {
    return LineThrough(t, m, t->GetStrikeout());
}

} // namespace Zantor
