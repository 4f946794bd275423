// The font of each character, chosen through the composer's font cache, and the measuring primitives
// that layout, punctuation compression, rubies and drawing share. Every font is built at the measuring
// factor; callers divide back.
#include <algorithm>
#include <cmath>

#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/document/text/composer/ZTQVText.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontMeasuring.h"
#include "framework/platform/SystemFontsWin.h"

namespace Zantor {

namespace {

// Turns a word or ruby into a ZTFont and measures single characters with it. Resolution tries the
// asked face first and, where coverage is checked and fails, moves on to other faces; fontCache
// remembers which faces have been built, so that glyph coverage can be asked again without a new
// font. The installed faces and the default face are read lazily and kept until ForgetSystemFaces
// drops them. The measuring functions take a finished font and answer in its own pixels, while
// MeasureRun resolves, measures and divides by the factor in one go.
constexpr double kFontResolution = 72.0;

// The character a word stands for: its first unit, or two when the first is a surrogate.
int32_t CharacterUnits(const ZTString& text) {
    // An empty text gives 0, which ResolveWordFont takes as nothing to check and MeasureOverhang
    // as no overhang. A lone surrogate counts as one unit, so no read goes past the text.
    const int32_t n = text.GetLength();
    if (n == 0) return 0;
    return IsSurrogate(text.GetBuffer()[0]) && n >= 2 ? 2 : 1;
}

// The word's flag bits are handed on unchanged as font style bits, so kBold and kItalic must keep
// the values ZTFont expects. A vertical font drops italic.
int WordStyle(const ZTQVTextWord& word, bool vertical) {
    return vertical ? int(word.flags & ZTQVTextWord::kBold) | ZTFont::kStyleVertical
                    : int(word.flags & (ZTQVTextWord::kBold | ZTQVTextWord::kItalic));
}

// Makes a new font on each call. The size must already carry the measuring factor.
std::shared_ptr<ZTFont> MakeFont(const ZTString& face, double size, int style) {
    return std::make_shared<ZTFont>(face, size, style, kFontResolution);
}

bool SameFaceIgnoringCase(const ZTString& a, const ZTString& b) { return ZTString::Compare(a, b, 1) == 0; }

} // namespace

// ---- Faces of the system -------------------------------------------------------------------------------

const std::vector<std::shared_ptr<ZTString>>& ZTQVText::InstalledFaces() {
    // Enumerated on first use only. The returned reference lasts until ForgetSystemFaces, so don't
    // hold it across a layout.
    if (!m_installedFaces) {
        std::vector<std::shared_ptr<ZTString>> faces;
        Legacy::EnumerateFontFamilies(faces);
        m_installedFaces = std::move(faces);
    }
    return *m_installedFaces;
}

const ZTString& ZTQVText::DefaultFace() {
    // The reference points into m_defaultFace and dies with ForgetSystemFaces; ResolveWordFont
    // works on a copy.
    if (!m_defaultFace) m_defaultFace = GetRichTextDefaultFaceName();
    return *m_defaultFace;
}

void ZTQVText::ForgetSystemFaces() {
    // Only the names are dropped; fontCache keeps its fonts. Layout calls this first, so each
    // layout of a non-empty text sees the faces installed at that time.
    m_installedFaces.reset();
    m_defaultFace.reset();
}

void ZTQVText::AddCachedFont(std::shared_ptr<ZTFont> font, const ZTString& face) {
    // New entries go to the front, so a lookup meets the latest entry of a face first. Size and
    // style are no part of the key: cached fonts answer coverage questions, and the font returned
    // to a caller is built for its own size and style.
    fontCache.insert(fontCache.begin(), std::make_unique<ZTQVFontInfo>(std::move(font), face));
}

// ---- Resolution ----------------------------------------------------------------------------------------

int32_t ZTQVText::FindCachedFace(const char16_t* units, int32_t count, const ZTString& face) const {
    // Three answers: -1 when the face has no entry, 0 when its entry lacks the glyph or holds no
    // font, 1 when it covers it. The first entry with the name decides, and later ones are not
    // asked.
    for (const auto& entry : fontCache) {
        if (!SameFaceIgnoringCase(entry->faceName, face)) continue;
        return entry->font && entry->font->HasGlyph(units, count) ? 1 : 0;
    }
    return -1;
}

// Looks among cached fonts only and builds none, which makes it the cheap step before the full
// search. face is written only when the result is true.
bool ZTQVText::FindFallbackFace(const char16_t* units, int32_t count, ZTString& face) {
    auto cachedCover = [&](const ZTString& candidate) {
        for (const auto& entry : fontCache) {
            if (ZTString::IsEqual(entry->faceName, candidate) && entry->font && entry->font->HasGlyph(units, count)) {
                face = entry->faceName;
                return true;
            }
        }
        return false;
    };
    // The default face goes first, so it wins over another cached face that also covers the
    // character.
    if (cachedCover(DefaultFace())) return true;
    const auto& installed = InstalledFaces();
    for (size_t i = 0; i + 1 < installed.size(); ++i)
        if (installed[i] && cachedCover(*installed[i])) return true;
    return false;
}

// Tries the word's own face, then cached faces, then the candidate list. faceUsed names the face
// of the returned font, and verticalMade merely echoes the request.
std::shared_ptr<ZTFont> ZTQVText::ResolveWordFont(const ZTQVTextWord& word, bool vertical, double factor,
                                                  bool checkCoverage, int32_t& verticalMade, ZTString& faceUsed) {
    verticalMade = vertical ? 1 : 0;
    faceUsed = word.faceName;
    const double size = word.size * factor;
    const int style = WordStyle(word, vertical);
    auto font = MakeFont(word.faceName, size, style);
    const int32_t count = CharacterUnits(word.text);
    // Line breaks and empty words have no glyph to look for, so their own face is kept as it is.
    if (!checkCoverage || word.IsLineBreak() || count == 0) return font;
    const char16_t* units = word.text.GetBuffer();

    const int32_t cached = FindCachedFace(units, count, word.faceName);
    if (cached < 0) {
        // Cached before its coverage is known, so that the next word in this face gets 0 or 1 from
        // the cache. An answer of 0 falls through to the fallbacks.
        AddCachedFont(font, word.faceName);
        if (font->HasGlyph(units, count)) return font;
    } else if (cached == 1) {
        return font;
    }

    ZTString fallback;
    if (FindFallbackFace(units, count, fallback)) {
        faceUsed = fallback;
        return MakeFont(fallback, size, style);
    }

    // The default face, every other installed face, and the default face again whatever it covers.
    const ZTString defaultFace = DefaultFace();
    // The list holds pointers into the local copy and into the installed names, so neither may be
    // reset before the search ends. Adding to fontCache doesn't touch them.
    std::vector<const ZTString*> candidates{&defaultFace};
    for (const auto& face : InstalledFaces())
        if (face && !ZTString::IsEqual(*face, defaultFace)) candidates.push_back(face.get());
    candidates.push_back(&defaultFace);
    for (size_t i = 0; i < candidates.size(); ++i) {
        const ZTString& candidate = *candidates[i];
        // The last candidate is taken without a coverage test, which guarantees a font even when
        // no face has the character.
        if (i + 1 == candidates.size()) {
            faceUsed = candidate;
            return MakeFont(candidate, size, style);
        }
        const int32_t answer = FindCachedFace(units, count, candidate);
        // A face known to lack the glyph is passed over before a font is built for it.
        if (answer == 0) continue;
        auto tried = MakeFont(candidate, size, style);
        if (answer == 1) {
            faceUsed = candidate;
            return tried;
        }
        if (tried->HasGlyph(units, count)) {
            // Only a face that covers the character enters the cache here; one that fails is
            // dropped again.
            AddCachedFont(tried, candidate);
            faceUsed = candidate;
            return tried;
        }
    }
    return font;
}

std::shared_ptr<ZTFont> ZTQVText::ResolveRubyFont(const ZTQVTextRubi& ruby, const char16_t* units, int32_t count,
                                                  bool vertical, double factor, bool checkCoverage,
                                                  int32_t& verticalMade) {
    // Rubies use a shorter path than words: their own face, or else the default face without a
    // coverage test or a search.
    verticalMade = vertical ? 1 : 0;
    // Ruby text is always bold.
    const int style = vertical ? (ZTFont::kStyleBold | ZTFont::kStyleVertical) : ZTFont::kStyleBold;
    const double size = factor * ruby.size;
    auto font = MakeFont(ruby.faceName, size, style);
    if (!checkCoverage || !units || count <= 0) return font;
    const int32_t cached = FindCachedFace(units, count, ruby.faceName);
    if (cached < 0) {
        AddCachedFont(font, ruby.faceName);
        if (font->HasGlyph(units, count)) return font;
    } else if (cached == 1) {
        return font;
    }
    return MakeFont(DefaultFace(), size, style);
}

// ---- Measuring -----------------------------------------------------------------------------------------

bool GetCharABC(const ZTFont& font, const char16_t* units, int32_t count, int32_t& a, int32_t& b, int32_t& c) {
    // Stops null or empty input before it reaches the font. Callers set a, b and c to 0 beforehand
    // and look at the result before using them.
    return units && count > 0 && font.GetCharABCWidths(units, count, a, b, c);
}

bool GetGlyphBox(const ZTFont& font, const char16_t* units, int32_t count, SQVGlyphBox& out) {
    SRect ink{0, 0, 0, 0};
    int32_t advance = 0;
    // On failure out is left untouched, so callers must check the result.
    if (!units || count <= 0 || !font.GetGlyphBounds(units, count, ink, advance)) return false;
    const int32_t left = ink.left, width = ink.right - ink.left, height = ink.bottom - ink.top;
    SFontLineMetrics metrics;
    // Sets the ink against the ascent: with ascent 100 and ink from 20 to 90, c is 10 and the
    // horizontal box runs from 10 to 80. Without line metrics c is 0. The box's height is the
    // ink's in both branches.
    const int32_t c = font.GetLineMetrics(metrics) ? int32_t(metrics.ascent) - ink.bottom : 0;
    if (font.GetStyle() & ZTFont::kStyleVertical) {
        out.inkBox = SRect{left, c - advance, left + width, c - advance + height};
        out.inkOrigin = SPoint{ink.left, ink.bottom - advance};
        out.advance = SPoint{0, advance};
    } else {
        out.inkBox = SRect{left, c, left + width, c + height};
        out.inkOrigin = SPoint{ink.left, ink.top};
        out.advance = SPoint{advance, 0};
    }
    return true;
}

SSize MeasureCharacter(const ZTFont& font, const char16_t* units, int32_t count) {
    // Takes one character, of one or two units; anything else measures as zero.
    if (!units || count < 1 || count > 2) return {0, 0};
    const bool vertical = (font.GetStyle() & ZTFont::kStyleVertical) != 0;
    int32_t along = 0, across = 0;
    SRect ink{0, 0, 0, 0};
    int32_t advance = 0;
    const bool glyph = font.GetGlyphBounds(units, count, ink, advance);
    SFontLineMetrics metrics;
    const bool outline = font.GetLineMetrics(metrics);
    // The text extent stands in for whichever source failed, and the two tests below then replace
    // just the half that is known.
    if (!glyph || !outline) {
        int32_t w = 0, h = 0;
        font.GetTextExtent(ZTString(units, count), 0, w, h);
        // The extent comes on screen axes; here it is taken along and across the line.
        along = vertical ? h : w;
        across = vertical ? w : h;
    }
    if (glyph) along = advance;
    if (outline) across = int32_t(metrics.ascent + metrics.descent);
    // Back to screen axes: an advance of 60 and a line height of 100 give 60 by 100 in a
    // horizontal font and 100 by 60 in a vertical one.
    return vertical ? SSize{across, along} : SSize{along, across};
}

SSize MeasureOverhang(const ZTFont& font, const ZTQVTextWord& word, int32_t advance, int32_t /*height*/) {
    SSize out{0, 0};
    const int32_t count = CharacterUnits(word.text);
    if (count == 0 || word.IsLineBreak()) return out;
    SRect ink{0, 0, 0, 0};
    int32_t unused = 0;
    if (!font.GetGlyphBounds(word.text.GetBuffer(), count, ink, unused)) return out;
    // The distance of the ink from the origin plus its width. Ink from -5 to 100 gives 5 + 105 =
    // 110; against an advance of 100 the whole 110 is stored, not the excess of 10.
    const int32_t span = std::abs(ink.left) + (ink.right - ink.left);
    if (span > advance) out.width = span;
    if (ink.top < 0) out.height = -ink.top;
    // Outline room is added even where the ink stays inside its cell, and the thin outline wins if
    // both flags are set.
    const int32_t outline = (word.flags & ZTQVTextWord::kThinOutline) ? 4 : (word.flags & ZTQVTextWord::kThickOutline) ? 8 : 0;
    out.width += outline;
    out.height += outline;
    return out;
}

// Measures words lying side by side in a vertical column, hence the horizontal fonts: widths add
// up and the tallest gives the height. Tracking is left to Layout.
bool ZTQVText::MeasureRun(int32_t first, int32_t count, double factor, SSize& out) {
    out = SSize{0, 0};
    if (count < 2 || first < 0 || first + count > int32_t(words.size())) return false;
    for (int32_t i = first; i < first + count; ++i) {
        const ZTQVTextWord& w = *words[size_t(i)];
        int32_t verticalMade = 0;
        ZTString used;
        auto font = ResolveWordFont(w, false, factor, true, verticalMade, used);
        SSize m;
        if (w.IsLineBreak()) {
            SFontLineMetrics metrics;
            const int32_t e = font->GetLineMetrics(metrics) ? int32_t(metrics.ascent + metrics.descent)
                                                             : int32_t(font->GetSize());
            m = SSize{e, e};
        } else {
            m = MeasureCharacter(*font, w.text.GetBuffer(), CharacterUnits(w.text));
        }
        // Each word is divided and cut on its own: at a factor of 10, widths of 57 and 63 make 5 +
        // 6 = 11, not 12.
        out.width += std::max(1, int32_t(m.width / factor));
        out.height = std::max(out.height, std::max(1, int32_t(m.height / factor)));
    }
    return true;
}

// Decides by the first unit alone. Neither table holds a surrogate, so a two-unit character stays
// in the horizontal font.
bool UsesVerticalForm(const char16_t* units, int32_t count, bool italic) {
    if (!units || count < 1) return false;
    static constexpr char16_t kAlways[] = {
        0x0020, 0x3000, 0x30FC, 0x2025, 0x2026, 0xFF5E, 0x2015, 0x2500, 0x2501, 0xFF1D, 0xFF0D,
        0x3001, 0x3002, 0xFF0C, 0xFF0E, 0x30FB, 0x003D, 0x002D, 0x002B, 0x0028, 0x0029, 0x002F,
        0xFF08, 0xFF09, 0x300C, 0x300D, 0xFF1C, 0xFF1E, 0x3014, 0x3015, 0x300A, 0x300B, 0xFF3B,
        0xFF3D, 0x300E, 0x300F, 0x3010, 0x3011, 0x226A, 0x226B, 0xFF5B, 0xFF5D, 0x301C};
    static constexpr char16_t kSmallKana[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085,
                                              0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
                                              0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6};
    const char16_t u = units[0];
    if (std::find(std::begin(kAlways), std::end(kAlways), u) != std::end(kAlways)) return true;
    // Small kana take the vertical font only when upright, whereas the marks in the first table
    // take it in italics too.
    return !italic && std::find(std::begin(kSmallKana), std::end(kSmallKana), u) != std::end(kSmallKana);
}

} // namespace Zantor
