// GDI text measuring over the text engine.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>

#include "win32compat/gdi/DeviceContext.h"
#include "win32compat/gdi/FontEngine.h"
#include "win32compat/gdi/GdiText.h"
#include "win32compat/kernel/Errors.h"

using namespace w32c;

namespace {

// Converts font design units to pixels. em26 is the em size in 26.6 fixed point, so dividing by 64
// gives pixels, and units_per_EM brings the value down to that em. With em26 = 1024 (16 pixels)
// and 2048 units per em, 1024 units become 8.0.
int Scaled(const RealizedFont& f, double units) {
    const double v = units * double(f.em26) / 64.0 / double(f.main->face->units_per_EM);
    // Rounds halves away from zero, so that heights and depths of equal size round alike: 2.5
    // gives 3 and -2.5 gives -3. A plain cast would cut both towards zero.
    return int(v >= 0 ? v + 0.5 : v - 0.5);
}

// Shared by the text metric calls and the font enumeration, so the three report the same values
// for a font. It reads the FreeType face, and its callers hold the engine lock around it.
void FillTextMetrics(const RealizedFont& f, TEXTMETRICW& tm) {
    tm = TEXTMETRICW{};
    tm.tmHeight = f.Height();
    tm.tmAscent = f.ascent;
    tm.tmDescent = f.descent;
    tm.tmInternalLeading = f.internalLeading;
    tm.tmAveCharWidth = f.averageWidth;
    tm.tmMaxCharWidth = f.maxWidth;
    // A weight of 0 in a LOGFONT means "don't care", so it is reported as the normal weight.
    tm.tmWeight = f.logFont.lfWeight ? f.logFont.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = f.logFont.lfItalic;
    tm.tmUnderlined = f.logFont.lfUnderline;
    tm.tmStruckOut = f.logFont.lfStrikeOut;
    // Despite its name, this Win32 bit is set for fonts of variable pitch and clear for fixed
    // pitch, hence the 0 for a fixed-width face.
    tm.tmPitchAndFamily = BYTE((FT_IS_FIXED_WIDTH(f.main->face) ? 0 : TMPF_FIXED_PITCH_FLAG) | TMPF_VECTOR_FLAG |
                               TMPF_TRUETYPE_FLAG);
    tm.tmCharSet = f.logFont.lfCharSet;
}

} // namespace

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics) {
    auto f = RealizeSelected(dc);
    if (!f || !metrics) return FALSE;
    auto lock = FontEngineLock();
    FillTextMetrics(*f, *metrics);
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
    if (!size || count < 0 || (count > 0 && !text)) return FALSE;
    auto f = RealizeSelected(dc);
    if (!f) return FALSE;
    auto lock = FontEngineLock();
    LONG width = 0;
    // Adds one advance per code point, so a surrogate pair counts as a single glyph. An empty text
    // has width 0 but still gets the font's full height.
    for (char32_t c : CodePoints(text, count)) width += f->Advance(f->Glyph(c));
    size->cx = width;
    size->cy = f->Height();
    return TRUE;
}

// Measures each prefix of the text: dx[i] is the width of the first i + 1 code units, and fit is
// the length of the longest prefix no wider than maxExtent. The loop goes on past maxExtent,
// because size and dx cover the whole text.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, INT* fit, INT* dx, LPSIZE size) {
    if (!size || count < 0 || (count > 0 && !text)) return FALSE;
    auto f = RealizeSelected(dc);
    if (!f) return FALSE;
    auto lock = FontEngineLock();
    LONG width = 0;
    int fitting = 0;
    for (int i = 0; i < count; ++i) {
        const char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The prefix that ends on the high surrogate measures it alone.
            const LONG alone = width + f->Advance(f->Glyph(c));
            // Joins the pair into one code point and adds its advance to the width before the
            // pair, not to alone. For D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            width += f->Advance(f->Glyph(0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00)));
            if (dx) dx[i] = INT(alone);
            if (alone <= maxExtent) fitting = i + 1;
            // Steps to the low surrogate, so the shared lines below store the width of the whole
            // pair in its slot and every code unit still has a dx entry.
            ++i;
        } else {
            width += f->Advance(f->Glyph(c));
        }
        if (dx) dx[i] = INT(width);
        if (width <= maxExtent) fitting = i + 1;
    }
    if (fit) *fit = fitting;
    size->cx = width;
    size->cy = f->Height();
    return TRUE;
}

BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC widths) {
    if (!widths || last < first) return FALSE;
    auto f = RealizeSelected(dc);
    if (!f) return FALSE;
    auto lock = FontEngineLock();
    for (UINT c = first; c <= last; ++c) {
        GlyphMetrics m;
        // A glyph without metrics ends the call, and the entries before it have already been
        // written by then.
        if (!f->Metrics(f->Glyph(char32_t(c)), m)) return FALSE;
        ABC& abc = widths[c - first];
        // A glyph without ink, such as a space, gets a black width of 1 and gives that pixel back
        // in abcC. The three still add up to the advance: an advance of 4 gives 0, 1 and 3.
        if (m.blackWidth == 0) {
            abc.abcA = 0;
            abc.abcB = 1;
            abc.abcC = m.advance - 1;
        } else {
            abc.abcA = m.originX;
            abc.abcB = UINT(m.blackWidth);
            // What is left of the advance after the ink. Advance 8, origin 1 and black width 6
            // leave 1; the value is negative when the ink reaches past the advance.
            abc.abcC = m.advance - m.originX - m.blackWidth;
        }
    }
    return TRUE;
}

namespace w32c {

// Takes line sizes and positions from the font's OS/2 and post tables. A font without one of them
// keeps the defaults of Decorations for that part. The caller holds the engine lock.
Decorations DecorationsOf(RealizedFont& f) {
    FT_Face face = f.main->face;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    Decorations d;
    if (os2) {
        // At small sizes the scaled thickness can round to 0, which would make the line vanish, so
        // it is at least one pixel.
        d.strikeoutSize = std::max(1, Scaled(f, os2->yStrikeoutSize));
        d.strikeoutPosition = Scaled(f, os2->yStrikeoutPosition);
    }
    if (post) {
        d.underlineSize = std::max(1, Scaled(f, post->underlineThickness));
        d.underlinePosition = Scaled(f, post->underlinePosition);
    }
    return d;
}

} // namespace w32c

UINT GetOutlineTextMetricsW(HDC dc, UINT size, LPOUTLINETEXTMETRICW metrics) {
    auto f = RealizeSelected(dc);
    if (!f) return 0;
    // A null buffer asks for the size needed, and it is answered before size is looked at.
    if (!metrics) return sizeof(OUTLINETEXTMETRICW);
    if (size < sizeof(OUTLINETEXTMETRICW)) return 0;
    auto lock = FontEngineLock();
    FT_Face face = f->main->face;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // The answer is built in a zeroed local and copied out at the end, so fields whose table is
    // absent from the font read as zero.
    OUTLINETEXTMETRICW o{};
    o.otmSize = sizeof o;
    FillTextMetrics(*f, o.otmTextMetrics);
    // The em square stays in design units, unlike the scaled measures after it.
    o.otmEMSquare = face->units_per_EM;
    o.otmAscent = Scaled(*f, face->ascender);
    o.otmDescent = Scaled(*f, face->descender);
    // FreeType's descender is negative below the baseline, so adding it takes the depth off.
    // Ascender 1900, descender -500 and height 2500 leave a gap of 100 units. The field is
    // unsigned, so a negative gap is clamped to 0 first.
    o.otmLineGap = UINT(std::max(0, Scaled(*f, face->height - face->ascender + face->descender)));
    // Font coordinates grow upwards, so yMax is the top of the box and yMin its bottom.
    o.otmrcFontBox = RECT{Scaled(*f, face->bbox.xMin), Scaled(*f, face->bbox.yMax), Scaled(*f, face->bbox.xMax),
                          Scaled(*f, face->bbox.yMin)};
    o.otmMacAscent = o.otmAscent;
    o.otmMacDescent = o.otmDescent;
    o.otmMacLineGap = o.otmLineGap;
    // A rise of 1 with the run left at 0 describes an upright caret.
    o.otmsCharSlopeRise = 1;
    if (os2) {
        o.otmfsSelection = os2->fsSelection;
        o.otmfsType = os2->fsType;
        o.otmsCapEmHeight = UINT(Scaled(*f, os2->sCapHeight));
        o.otmsXHeight = UINT(Scaled(*f, os2->sxHeight));
        const Decorations lines = DecorationsOf(*f);
        o.otmsStrikeoutSize = UINT(lines.strikeoutSize);
        o.otmsStrikeoutPosition = lines.strikeoutPosition;
        o.otmptSubscriptSize = POINT{Scaled(*f, os2->ySubscriptXSize), Scaled(*f, os2->ySubscriptYSize)};
        o.otmptSubscriptOffset = POINT{Scaled(*f, os2->ySubscriptXOffset), Scaled(*f, os2->ySubscriptYOffset)};
        o.otmptSuperscriptSize = POINT{Scaled(*f, os2->ySuperscriptXSize), Scaled(*f, os2->ySuperscriptYSize)};
        o.otmptSuperscriptOffset = POINT{Scaled(*f, os2->ySuperscriptXOffset), Scaled(*f, os2->ySuperscriptYOffset)};
        std::memcpy(&o.otmPanoseNumber, os2->panose, sizeof o.otmPanoseNumber);
    }
    if (post) {
        // The angle is 16.16 fixed point and the field wants tenths of a degree: -12.0 becomes -12
        // and then -120.
        o.otmItalicAngle = int(post->italicAngle >> 16) * 10;
        const Decorations lines = DecorationsOf(*f);
        o.otmsUnderscoreSize = lines.underlineSize;
        o.otmsUnderscorePosition = lines.underlinePosition;
    }
    std::memcpy(metrics, &o, sizeof o);
    return sizeof o;
}

DWORD GetFontUnicodeRanges(HDC dc, LPGLYPHSET set) {
    auto f = RealizeSelected(dc);
    if (!f) return 0;
    auto lock = FontEngineLock();
    FT_Face face = f->main->face;
    std::vector<WCRANGE> ranges;
    DWORD total = 0;
    FT_UInt gi = 0;
    // Walks the character map in rising order. FreeType sets gi to 0 when no characters are left,
    // and the walk also stops above 0xFFFF because WCRANGE holds 16-bit characters.
    for (FT_ULong c = FT_Get_First_Char(face, &gi); gi != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(face, c, &gi)) {
        ++total;
        // A character right after the last range extends it, otherwise it opens a new one. The
        // characters 0x20 to 0x7E thus make one range with low 0x20 and count 95. The count is 16
        // bits wide, so a full range is not extended.
        if (!ranges.empty() && ranges.back().wcLow + ranges.back().cGlyphs == c && ranges.back().cGlyphs < 0xFFFF)
            ++ranges.back().cGlyphs;
        else
            ranges.push_back(WCRANGE{WCHAR(c), 1});
    }
    // GLYPHSET already contains room for one range, so three ranges add only two more WCRANGE.
    const DWORD bytes = DWORD(sizeof(GLYPHSET) + (ranges.empty() ? 0 : ranges.size() - 1) * sizeof(WCRANGE));
    if (!set) return bytes;
    set->cbThis = bytes;
    set->flAccel = 0;
    set->cGlyphsSupported = total;
    set->cRanges = DWORD(ranges.size());
    std::copy(ranges.begin(), ranges.end(), set->ranges);
    return bytes;
}

DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size) {
    auto f = RealizeSelected(dc);
    if (!f) return GDI_ERROR_SIZE;
    auto lock = FontEngineLock();
    // The tag's bytes lie in file order in memory; FreeType wants them as a big-endian number.
    const FT_ULong tag = table == 0 ? 0
                                    : (FT_ULong(table & 0xFF) << 24) | (FT_ULong((table >> 8) & 0xFF) << 16) |
                                          (FT_ULong((table >> 16) & 0xFF) << 8) | FT_ULong(table >> 24);
    FT_ULong length = 0;
    // Asks FreeType for the length alone, since a zero length on input means a query. Tag 0 stands
    // for the whole font file. An offset equal to the length is accepted and leaves nothing to
    // read.
    if (FT_Load_Sfnt_Table(f->main->face, tag, 0, nullptr, &length) != 0 || offset > length) return GDI_ERROR_SIZE;
    const FT_ULong available = length - offset;
    if (!buffer || size == 0) return DWORD(available);
    FT_ULong n = std::min<FT_ULong>(available, size);
    // Must come before the load: FreeType would take a length of 0 as a size query and put the
    // full length in n, which would then be answered although nothing was copied.
    if (n == 0) return 0;
    if (FT_Load_Sfnt_Table(f->main->face, tag, FT_Long(offset), static_cast<FT_Byte*>(buffer), &n) != 0)
        return GDI_ERROR_SIZE;
    return DWORD(n);
}

int EnumFontFamiliesExW(HDC dc, LPLOGFONTW logFont, FONTENUMPROCW proc, LPARAM param, DWORD) {
    if (!logFont || !proc || !DeviceContextOf(dc)) return 0;
    const std::u16string wanted(logFont->lfFaceName, std::u16string_view(logFont->lfFaceName, LF_FACESIZE).find(u'\0'));
    const BYTE charset = logFont->lfCharSet;
    struct Entry {
        std::u16string name;
        BYTE charset;
        bool fixedPitch;
    };
    std::vector<Entry> entries;
    const auto families = ListFamilies();
    // CJK families are listed once per charset, as Western and as Japanese, so a caller asking for
    // either one finds them.
    for (const FamilyRecord& r : families) {
        entries.push_back({r.family, ANSI_CHARSET, r.fixedPitch});
        if (r.cjk) entries.push_back({r.family, SHIFTJIS_CHARSET, r.fixedPitch});
    }
    // The names with "@", GDI's mark for vertical writing, follow after all the plain ones. The
    // extra character counts against the face name limit, so a family that would no longer fit
    // with its terminator is left out.
    for (const FamilyRecord& r : families) {
        if (!r.cjk || r.family.size() + 1 >= LF_FACESIZE) continue;
        entries.push_back({u"@" + r.family, ANSI_CHARSET, r.fixedPitch});
        entries.push_back({u"@" + r.family, SHIFTJIS_CHARSET, r.fixedPitch});
    }
    int answer = 1;
    for (const Entry& e : entries) {
        // A name must leave room for the terminator, which comes from the zeroed structure and not
        // from the copies below.
        if (e.name.size() >= LF_FACESIZE) continue;
        // An empty name matches all families. Otherwise lengths must agree and letters are
        // compared with only A to Z folded, so other scripts must match exactly.
        if (!wanted.empty() && !(e.name.size() == wanted.size() &&
                                 std::equal(e.name.begin(), e.name.end(), wanted.begin(), [](char16_t a, char16_t b) {
                                     auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
                                     return fold(a) == fold(b);
                                 })))
            continue;
        if (charset != DEFAULT_CHARSET && charset != e.charset) continue;
        ENUMLOGFONTEXW elf{};
        LOGFONTW& lf = elf.elfLogFont;
        lf.lfHeight = -16;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = e.charset;
        lf.lfOutPrecision = OUT_STROKE_PRECIS;
        lf.lfClipPrecision = CLIP_STROKE_PRECIS;
        lf.lfQuality = DRAFT_QUALITY;
        lf.lfPitchAndFamily = BYTE(e.fixedPitch ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS);
        std::copy(e.name.begin(), e.name.end(), lf.lfFaceName);
        std::copy(e.name.begin(), e.name.end(), elf.elfFullName);
        const std::u16string script = e.charset == SHIFTJIS_CHARSET ? u"Japanese" : u"Western";
        std::copy(script.begin(), script.end(), elf.elfScript);
        std::copy_n(u"Regular", 7, elf.elfStyle);
        NEWTEXTMETRICEXW ntm{};
        // The lock is held just while the metrics are read and is released before proc runs, so
        // the callback is not called under it. If the font can't be realized, proc still gets the
        // entry, with zeroed metrics.
        if (auto f = Realize(lf)) {
            auto lock = FontEngineLock();
            FillTextMetrics(*f, ntm.ntmTm.tm);
            ntm.ntmTm.ntmSizeEM = f->main->face->units_per_EM;
        }
        answer = proc(&elf.elfLogFont, &ntm.ntmTm.tm, TRUETYPE_FONTTYPE, param);
        // The callback's 0 stops the enumeration and becomes the answer. With no match at all the
        // answer stays 1.
        if (answer == 0) break;
    }
    return answer;
}
