/*
 * Measures text by selecting the font's GDI handle into a device context, and answers zero, false
 * or null when the handle, the context or the GDI query is missing or fails. Single queries open a
 * ZTMeasuringDC for one call; OpenMeasuringContext hands out a context for many calls, which
 * CloseMeasuringContext has to end. MeasureText chooses between GDI+ and the GDI extent, and
 * HasGlyph searches a range list that UnicodeRanges reads once and keeps in the font.
 */
#include "framework/graphics/text/ZTFontMeasuring.h"

#include <algorithm>
#include <unordered_set>

#include "framework/graphics/text/ZTLegacyFont.h"
#include "framework/graphics/text/ZTMeasuringDC.h"

namespace Zantor {
namespace {

bool UsableFont(const ZTFont::ZTLegacyFont* f) { return f && f->fontHandle; }

} // namespace

uint32_t ToDrawTextFormat(uint32_t flags) {
    uint32_t format = 0;
    // The path and word bits count only together with the ellipsis bit, and path wins over word:
    // 0x7 gives DT_PATH_ELLIPSIS, 0x2 alone gives no ellipsis.
    if (flags & kTextEllipsis) {
        if (flags & kTextPathEllipsis) format |= DT_PATH_ELLIPSIS;
        else if (flags & kTextWordEllipsis) format |= DT_WORD_ELLIPSIS;
        else format |= DT_END_ELLIPSIS;
    }
    // DrawText underlines the character after an ampersand by default, so the shown case adds no
    // bit. With neither flag set, DT_NOPREFIX makes the ampersand an ordinary character.
    if (flags & kTextMnemonicShown) {
    } else if (flags & kTextMnemonicHidden) {
        format |= DT_HIDEPREFIX;
    } else {
        format |= DT_NOPREFIX;
    }
    return format;
}

// ---- The platform font's measuring ---------------------------------------------------------------------

void ZTFont::ZTLegacyFont::GetTextExtent(const ZTString& text, uint32_t flags, int32_t& width, int32_t& height) const {
    width = height = 0;
    if (!UsableFont(this) || text.GetLength() == 0) return;
    ZTMeasuringDC dc(fontHandle);
    if (!dc.get()) return;
    // GetTextExtentPoint32W would count the ampersand as a visible character, so text with
    // mnemonics is measured by DrawTextW, where DT_CALCRECT only computes the rectangle.
    if (flags & (kTextMnemonicShown | kTextMnemonicHidden)) {
        RECT r{0, 0, 0, 0};
        if (DrawTextW(dc.get(), text.GetBuffer(), text.GetLength(), &r, ToDrawTextFormat(flags) | DT_CALCRECT) == 0) return;
        width = r.right - r.left;
        height = r.bottom - r.top;
        return;
    }
    SIZE size{};
    if (!GetTextExtentPoint32W(dc.get(), text.GetBuffer(), text.GetLength(), &size)) return;
    // GDI measures the extent along the baseline as if the text were horizontal; the swap turns it
    // into the width and height of a vertical column.
    if (dc.Vertical()) std::swap(size.cx, size.cy);
    width = size.cx;
    height = size.cy;
}

bool ZTFont::ZTLegacyFont::GetLineMetrics(SFontLineMetrics& out) const {
    if (!UsableFont(this)) return false;
    ZTMeasuringDC dc(fontHandle);
    if (!dc.get()) return false;
    OUTLINETEXTMETRICW o{};
    // Fails for fonts without outlines, such as raster fonts; the caller's record is then left
    // unchanged.
    if (GetOutlineTextMetricsW(dc.get(), sizeof o, &o) == 0) return false;
    out.ascent = o.otmTextMetrics.tmAscent;
    out.descent = o.otmTextMetrics.tmDescent;
    out.underlinePosition = o.otmsUnderscorePosition;
    out.underlineThickness = o.otmsUnderscoreSize;
    out.strikeoutPosition = o.otmsStrikeoutPosition;
    out.strikeoutThickness = o.otmsStrikeoutSize;
    return true;
}

bool ZTFont::ZTLegacyFont::GetGlyphBounds(const char16_t* units, int32_t count, SRect& bounds, int32_t& advance) const {
    if (!UsableFont(this) || !units || count < 1) return false;
    ZTMeasuringDC dc(fontHandle);
    if (!dc.get()) return false;
    // Each FIXED lists its fraction before its whole part, so {0, 1} is 1.0.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    if (GetGlyphOutlineW(dc.get(), units[0], GGO_METRICS, &gm, 0, nullptr, &identity) == GDI_ERROR_SIZE) return false;
    // The origin is the box's upper left corner with y growing upward, so top receives the lower
    // edge: for horizontal text, origin y 10 and box height 12 give top -2 and bottom 10.
    bounds.left = gm.gmptGlyphOrigin.x;
    bounds.right = gm.gmptGlyphOrigin.x + int32_t(gm.gmBlackBoxX);
    if (dc.Vertical()) {
        bounds.top = gm.gmCellIncY + gm.gmptGlyphOrigin.y - int32_t(gm.gmBlackBoxY);
        bounds.bottom = gm.gmCellIncY + gm.gmptGlyphOrigin.y;
        advance = gm.gmCellIncY;
    } else {
        bounds.top = gm.gmptGlyphOrigin.y - int32_t(gm.gmBlackBoxY);
        bounds.bottom = gm.gmptGlyphOrigin.y;
        advance = gm.gmCellIncX;
    }
    return true;
}

bool ZTFont::ZTLegacyFont::GetCharABCWidths(const char16_t* units, int32_t count, int32_t& a, int32_t& b,
                                            int32_t& c) const {
    if (!UsableFont(this) || !units || count < 1) return false;
    ZTMeasuringDC dc(fontHandle);
    if (!dc.get()) return false;
    ABC abc{};
    // The first and last character are the same, so one ABC record is filled; units after the
    // first are not looked at.
    if (!GetCharABCWidthsW(dc.get(), units[0], units[0], &abc)) return false;
    a = abc.abcA;
    b = int32_t(abc.abcB);
    c = abc.abcC;
    return true;
}

const std::vector<std::pair<uint32_t, uint32_t>>& ZTFont::ZTLegacyFont::UnicodeRanges() const {
    // Runs once per font object, even with several threads asking. An early return also counts as
    // done and leaves the list empty.
    std::call_once(m_rangesRead, [this] {
        ZTMeasuringDC dc(fontHandle);
        if (!dc.get()) return;
        // With a null buffer the call only answers the number of bytes the set needs.
        const DWORD size = GetFontUnicodeRanges(dc.get(), nullptr);
        if (size == 0) return;
        std::vector<uint8_t> buffer(size);
        auto* set = reinterpret_cast<GLYPHSET*>(buffer.data());
        if (GetFontUnicodeRanges(dc.get(), set) == 0) return;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (DWORD i = 0; i < set->cRanges; ++i) {
            const uint32_t low = set->ranges[i].wcLow;
            // Ranges are half open: a low of 32 with 95 glyphs becomes 32 to 127, where 127 itself
            // is outside.
            if (set->ranges[i].cGlyphs > 0) ranges.emplace_back(low, low + set->ranges[i].cGlyphs);
        }
        std::sort(ranges.begin(), ranges.end());
        for (const auto& r : ranges) {
            // Sorted input lets one pass merge overlapping and touching ranges: 32 to 127 and 127
            // to 160 become 32 to 160. HasGlyph relies on the result being sorted and disjoint.
            if (!m_ranges.empty() && r.first <= m_ranges.back().second)
                m_ranges.back().second = std::max(m_ranges.back().second, r.second);
            else
                m_ranges.push_back(r);
        }
    });
    return m_ranges;
}

bool ZTFont::ZTLegacyFont::HasGlyph(const char16_t* units, int32_t count) const {
    if (!UsableFont(this) || !units || count < 1) return false;
    // The ranges hold single 16-bit units, so a pair cannot be looked up and is reported as
    // present.
    if (count == 2) return true;
    const auto& ranges = UnicodeRanges();
    const uint32_t u = units[0];
    // Finds the first range starting after the unit; only the one before it can hold the unit.
    // With 32 to 127 and 160 to 256, unit 130 lands on the second, and the first ends too early,
    // so the answer is false.
    auto after = std::upper_bound(ranges.begin(), ranges.end(), u,
                                  [](uint32_t v, const std::pair<uint32_t, uint32_t>& r) { return v < r.first; });
    return after != ranges.begin() && u < std::prev(after)->second;
}

SFontMeasuringContext* ZTFont::ZTLegacyFont::OpenMeasuringContext() const {
    if (!UsableFont(this)) return nullptr;
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!dc) return nullptr;
    auto* context = new SFontMeasuringContext;
    context->dc = dc;
    context->previous = SelectObject(dc, fontHandle);
    LOGFONTW lf{};
    // Escapement is in tenths of a degree, so 2700 is a turn of 270 degrees, with text running
    // downward.
    context->vertical = GetObjectW(fontHandle, sizeof lf, &lf) == int(sizeof lf) && lf.lfEscapement == 2700;
    return context;
}

float MeasureCharWidth(SFontMeasuringContext* context, const char16_t* units, int32_t count) {
    if (!context || !units || count < 1) return 0.0f;
    char16_t copy[2] = {units[0], count > 1 ? units[1] : u'\0'};
    SIZE size{};
    if (!GetTextExtentPoint32W(static_cast<HDC>(context->dc), copy, std::min(count, 2), &size)) return 0.0f;
    return float(size.cx);
}

void CloseMeasuringContext(SFontMeasuringContext* context) {
    if (!context) return;
    // The earlier object goes back in before the context is deleted, so the font is no longer
    // selected anywhere through it.
    SelectObject(static_cast<HDC>(context->dc), context->previous);
    DeleteDC(static_cast<HDC>(context->dc));
    delete context;
}

namespace {

// Hashing and comparing the strings, not the pointers, lets the set drop a family that is reported
// again.
struct NameHash {
    size_t operator()(const std::shared_ptr<ZTString>& s) const { return ZTString::Hash(*s); }
};
struct NameEqual {
    bool operator()(const std::shared_ptr<ZTString>& a, const std::shared_ptr<ZTString>& b) const {
        return ZTString::IsEqual(*a, *b);
    }
};
using NameSet = std::unordered_set<std::shared_ptr<ZTString>, NameHash, NameEqual>;

int CALLBACK CollectFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM param) {
    // Names starting with "@" are the variants for vertical writing. Returning 1 here, too, keeps
    // the enumeration going.
    if (lf->lfFaceName[0] == u'@') return 1;
    auto name = std::make_shared<ZTString>();
    name->AssignZeroTerminated(lf->lfFaceName, LF_FACESIZE);
    reinterpret_cast<NameSet*>(param)->insert(std::move(name));
    return 1;
}

} // namespace

void EnumerateFontFamilies(std::vector<std::shared_ptr<ZTString>>& families) {
    try {
        HDC screen = GetDC(nullptr);
        if (!screen) return;
        NameSet names(11);
        names.max_load_factor(1.0f);
        LOGFONTW query{};
        // With DEFAULT_CHARSET and an empty face name GDI reports a family once for each character
        // set it supports, hence the set.
        query.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(screen, &query, CollectFamily, reinterpret_cast<LPARAM>(&names), 0);
        ReleaseDC(nullptr, screen);
        families.reserve(families.size() + names.size());
        families.insert(families.end(), names.begin(), names.end());
        std::sort(families.begin(), families.end(), [](const std::shared_ptr<ZTString>& a, const std::shared_ptr<ZTString>& b) {
            return ZTString::Compare(*a, *b, 0) < 0;
        });
    } catch (...) {
        // On an exception the caller's list ends up empty, including entries it held before the
        // call.
        families.clear();
        throw;
    }
}

} // namespace Zantor

namespace Zantor {

void ZTFont::ZTLegacyFont::MeasureText(const ZTString& text, uint32_t flags, float& width, float& height) const {
    width = height = 0.0f;
    if (!UsableFont(this)) return;
    // Without a working GDI+ font, or for a font marked GDI only, the whole-number GDI extent is
    // used.
    if (gdiplusStatus != Ok || !gdiplusFont || gdiOnly) {
        int32_t w = 0, h = 0;
        GetTextExtent(text, flags, w, h);
        width = float(w);
        height = float(h);
        return;
    }
    MeasureTextGdiplus(text, flags, width, height);
}

} // namespace Zantor
