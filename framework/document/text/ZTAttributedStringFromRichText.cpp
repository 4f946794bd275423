/*
 * Turns rich text into attributed strings, for a plain rich string, a text input, the ruby above a
 * run, and the caret. Queries look up the stored record at the unit, fall back on the font's own
 * values, and bound the numbers before the layout uses them. The text input variant reuses the
 * plain one and changes it through virtual hooks for scale, colour and vertical runs. Typefaces,
 * coverage fonts and run tables are worked out on first need and kept inside the string, guarded
 * so that several threads can query it.
 */
#include "framework/document/text/ZTAttributedStringFromRichText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/document/text/ZTCharacterClasses.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTMath.h"
#include "framework/ui/text/SRichRecords.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTLineBreakRules.h"
#include "framework/ui/text/ZTRichTextInput.h"

namespace Zantor {

namespace {

constexpr int kBold = ZTFont::kStyleBold;
constexpr int kItalic = ZTFont::kStyleItalic;
constexpr int kUnderline = ZTFont::kStyleUnderline;
constexpr int kStrikeout = ZTFont::kStyleStrikeout;
constexpr int kVertical = ZTFont::kStyleVertical;
// Coverage is asked of a font of this size.
constexpr double kCoverageSize = 9.0;

// Only this code counts as having no font list; the handlers below rethrow any other, so real
// failures still reach the caller.
bool IsNoList(const ZTException& e) { return e.GetCode() == 1; }

ZTString DefaultFaceName() { return GetRichTextDefaultFaceName(); }

// The list's primary name of the face; none when the list does not hold it.
std::optional<ZTString> ListedFace(const ZTString& name) {
    // An absent name and a missing list both give none. A face that is in the list but has no
    // primary name gives an empty string, which still counts as listed.
    try {
        const int32_t i = FindFontIndex(name);
        if (i < 0) return std::nullopt;
        const auto primary = GetPrimaryNameAt(i);
        return primary ? *primary : ZTString();
    } catch (const ZTException& e) {
        if (!IsNoList(e)) throw;
        return std::nullopt;
    }
}

// The units of the character at the index: a surrogate pair is one character, found from either unit.
SRange CharacterAt(const char16_t* text, int32_t length, int32_t i) {
    // For the units 0041 D83D DE00, index 1 and index 2 both give {1, 2}. A surrogate without its
    // partner counts as a character of one unit. The index must lie inside the text, since text[i]
    // is read without a check.
    if (IsHighSurrogate(text[i]) && i + 1 < length && IsLowSurrogate(text[i + 1])) return {i, 2};
    if (IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1])) return {i - 1, 2};
    return {i, 1};
}

int32_t CodePoint(const char16_t* text, SRange c) {
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c.length == 2) return 0x10000 + ((int32_t(text[c.start]) - 0xD800) << 10) + (int32_t(text[c.start + 1]) - 0xDC00);
    return text[c.start];
}

// Control units and the space are never tested for coverage.
bool SkipsCoverage(const char16_t* text, SRange c) {
    // A pair can be neither a control unit nor a space, so it is ruled out before a single unit is
    // read.
    if (c.length != 1) return false;
    const char16_t u = text[c.start];
    return IsControlUnit(u) || u == u' ';
}

// The run of characters turned sideways in vertical text around the index, or {i + 1, -1}.
SRange SidewaysRun(const char16_t* text, int32_t length, int32_t i) {
    // Grows the run both ways from the character, a whole character at a time, so no surrogate
    // pair is split at either end. Two Latin letters between two ideographs at units 1 and 2 give
    // {1, 2} from either letter.
    SRange c = CharacterAt(text, length, i);
    if (GetVerticalOrientation(CodePoint(text, c)) != kVerticalOrientationRotated) return {i + 1, -1};
    int32_t first = c.start;
    while (first > 0) {
        const SRange before = CharacterAt(text, length, first - 1);
        if (GetVerticalOrientation(CodePoint(text, before)) != kVerticalOrientationRotated) break;
        first = before.start;
    }
    int32_t end = c.start + c.length;
    while (end < length) {
        const SRange after = CharacterAt(text, length, end);
        if (GetVerticalOrientation(CodePoint(text, after)) != kVerticalOrientationRotated) break;
        end = after.start + after.length;
    }
    return {first, end - first};
}

// Runs of a fixed text found in one pass the first time one is asked, so that the per-glyph queries of a
// layout cost a look-up each instead of a walk of the run around the glyph. Strings are shared between
// threads: the pass is made once.
class ZTUnitRunTable {
public:
    // The run around unit i as Find makes it: {first, length} inside a run, {0, -1} outside.
    template <class Find>
    SRange At(int32_t length, int32_t i, const Find& find) const {
        // The first call fixes the table: later ones ignore their length for building and never
        // run find again. One table therefore serves one unchanging text and one rule. If find
        // throws, the flag stays unset and the next call tries again.
        std::call_once(m_made, [&] {
            // A first of -1 marks a unit outside any run. The max keeps a negative length from
            // turning into a huge size.
            m_first.assign(size_t(std::max(length, 0)), -1);
            m_end.assign(m_first.size(), 0);
            for (int32_t at = 0; at < length;) {
                const SRange run = find(at);  // a run starting at or after at, or {next, -1}
                if (run.length < 0) {
                    // At least one unit forward on each round, whatever find returns, so the loop
                    // ends.
                    at = std::max(run.start, at + 1);
                    continue;
                }
                // Every unit of the run gets the same pair, so a run {1, 2} stores first 1 and end
                // 3 at units 1 and 2. The run has to lie within the text, as the vectors are
                // indexed unchecked.
                for (int32_t k = run.start; k < run.start + run.length; ++k) {
                    m_first[size_t(k)] = run.start;
                    m_end[size_t(k)] = run.start + run.length;
                }
                at = std::max(run.start + run.length, at + 1);
            }
        });
        if (i < 0 || i >= length || m_first[size_t(i)] < 0) return {0, -1};
        return {m_first[size_t(i)], m_end[size_t(i)] - m_first[size_t(i)]};
    }

private:
    // The flag can be neither copied nor moved, and so neither can a string that holds a table.
    mutable std::once_flag m_made;
    mutable std::vector<int32_t> m_first, m_end;
};

// The sideways runs of a text, each found once.
class ZTSidewaysRuns {
public:
    SRange At(const char16_t* text, int32_t length, int32_t i) const {
        if (i < 0 || i >= length) return SidewaysRun(text, length, i);
        // The pass steps from character to character and skips pairs whole. Each run is met at its
        // first character, so the backward walk in SidewaysRun stops at once and the full pass
        // stays linear in the text length.
        const SRange run = m_table.At(length, i, [&](int32_t at) {
            const SRange c = CharacterAt(text, length, at);
            if (GetVerticalOrientation(CodePoint(text, c)) != kVerticalOrientationRotated)
                return SRange{c.start + c.length, -1};
            return SidewaysRun(text, length, c.start);
        });
        // The table marks no run as {0, -1}; this restores the form SidewaysRun uses, a range that
        // starts after the index.
        return run.length < 0 ? SRange{i + 1, -1} : run;
    }

private:
    ZTUnitRunTable m_table;
};

// Stored texts bound each size and percentage alone; products of them take the rich engine's bounds, in
// points: larger text fits no page, smaller shows nothing.
constexpr double kMinRunSize = 1.0, kMaxRunSize = 4096.0;

// NaN has to be caught first, because clamp would hand it through. The fallback is returned as it
// is, without being clamped: 5000 becomes 4096, NaN becomes the fallback.
double BoundedSize(double size, double fallback) {
    return std::isnan(size) ? fallback : std::clamp(size, kMinRunSize, kMaxRunSize);
}

// The base size adjusted by a character record: a relative size first, then a percentage.
double AdjustedSize(double size, const SRichCharacterAttributes* record) {
    // Without a record the font's size passes untouched, even outside the bounds.
    if (!record) return size;
    const double base = size;
    // Both steps may apply: size 12 with scale 150 gives 18, and a percentage of 50 then gives 9.
    // Should a stored value make the product NaN, the size from before both steps is used.
    if (record->flags & SRichCharacterAttributes::kScaleApplied) size = record->scale * size / 100.0;
    if (record->flags & SRichCharacterAttributes::kSizeIsPercent) size = size * record->size / 100.0;
    return BoundedSize(size, base);
}

// A character scale factor that keeps the stretched size within the bounds.
double BoundedFactor(double factor, double size) {
    // The negated comparison catches a NaN size as well as 0 and below, so the division underneath
    // cannot be by zero. Size 100 with factor 50 would be 5000; it is held to 4096, so the factor
    // returned is 40.96.
    if (std::isnan(factor) || !(size > 0)) return 1.0;
    return BoundedSize(size * factor, size) / size;
}

// Coverage fonts and list lookups per face and style, made on first need. Strings are shared between
// threads, so the table is locked.
class ZTFaceTable {
public:
    // Read once: it is a package string.
    const ZTString& DefaultFace() {
        // Has a flag of its own and does not take m_lock. A read that throws leaves the flag
        // unset, so the next caller repeats it.
        std::call_once(m_defaultRead, [this] { m_default = DefaultFaceName(); });
        return m_default;
    }
    // The listed face, or none.
    std::optional<ZTString> Listed(const ZTString& name) {
        // Misses are stored too, so an unlisted name costs one search per string. If the search
        // throws, nothing is stored. The answer is returned by value, and so does not point into
        // the table once the lock is gone.
        std::lock_guard<std::mutex> hold(m_lock);
        auto at = m_listed.find(name);
        if (at == m_listed.end()) at = m_listed.emplace(name, ListedFace(name)).first;
        return at->second;
    }
    // The string keeps what it hands out alive: typefaces are shared only while someone holds them.
    std::shared_ptr<ZTTypeface> Typeface(const ZTString& name, bool bold) {
        // Regular and bold are separate entries under the same name. An entry that is still null
        // is asked for again on the next call.
        std::lock_guard<std::mutex> hold(m_lock);
        auto& slot = m_typefaces[std::make_pair(name, bold ? 1 : 0)];
        if (!slot) slot = bold ? GetBoldTypeface(name) : Zantor::GetTypeface(name);
        return slot;
    }
    bool Covers(const ZTString& face, int style, const char16_t* units, int32_t count) {
        // Two units mean a surrogate pair, which is taken as covered without asking the font, so
        // such characters stay in the face chosen for them.
        if (count == 2) return true;
        const ZTFont* font;
        {
            // Making and realising happen under the lock, so no other thread can pick up a font
            // that is half ready. The plain pointer outlives the lock because entries are never
            // removed and the map owns each font through a pointer.
            std::lock_guard<std::mutex> hold(m_lock);
            auto& slot = m_fonts[std::make_pair(face, style)];
            if (!slot) {
                slot = std::make_unique<ZTFont>(face, kCoverageSize, style);
                slot->Realize();
            }
            font = slot.get();
        }
        // A realised font is only read from here on.
        return font->HasGlyph(units, count);
    }

private:
    struct SNameLess {
        // Both orders rest on the same name comparison; names that compare equal share one entry.
        bool operator()(const ZTString& a, const ZTString& b) const { return ZTString::Compare(a, b, 0) < 0; }
    };
    struct SFaceLess {
        bool operator()(const std::pair<ZTString, int>& a, const std::pair<ZTString, int>& b) const {
            const int c = ZTString::Compare(a.first, b.first, 0);
            return c != 0 ? c < 0 : a.second < b.second;
        }
    };
    std::once_flag m_defaultRead;
    ZTString m_default;
    std::mutex m_lock;
    std::map<ZTString, std::optional<ZTString>, SNameLess> m_listed;
    std::map<std::pair<ZTString, int>, std::unique_ptr<ZTFont>, SFaceLess> m_fonts;
    // The number in the key is 0 or 1 for bold here, while in m_fonts it is the whole style.
    std::map<std::pair<ZTString, int>, std::shared_ptr<ZTTypeface>, SFaceLess> m_typefaces;
};

// The answers every string here gives alike.
template <class Base>
class ZTAttributedStringFixedParts : public Base {
public:
    int32_t GetLength() const override { return m_text.GetLength(); }
    ZTString GetText() const override { return m_text; }
    const char16_t* GetTextBuffer() const override { return m_text.GetBuffer(); }
    ZTChannel GetAlpha(int32_t) const override { return ZTChannel(uint8_t(255)); }
    int32_t GetRubyJustification(int32_t) const override { return 0; }

protected:
    // Filled by the deriving constructor and left alone afterwards. The buffer pointer handed out
    // and the run tables built from the text both rely on that.
    ZTString m_text;
};

// The ruby text of one ruby run.
class ZTAttributedRubyFromRichRubi final : public ZTAttributedStringFixedParts<ZTAttributedStringWithoutRuns> {
public:
    ZTAttributedRubyFromRichRubi(const SRichRubyRecord& record, double baseSize, const SAffineMatrix& transform,
                                 const ZTRGBColor& color, double sizeFactor)
        : m_transform(transform), m_color(color) {
        RubyRecordGetText(record, m_text);
        std::shared_ptr<ZTString> face;
        // With no font list the pointer stays null and the default face is used, just as when the
        // record yields no face.
        try {
            face = GetRubyFaceName(record);
        } catch (const ZTException& e) {
            if (!IsNoList(e)) throw;
        }
        m_face = face ? *face : DefaultFaceName();
        // Qualified because the member GetTypeface hides the free function inside this class.
        m_typeface = Zantor::GetTypeface(m_face);
        // A NaN size falls to the lower bound, as there is no better value to return to.
        m_size = BoundedSize(GetRubyFontSize(record, baseSize * sizeFactor), kMinRunSize);
        const int alignment = RubyRecordGetAlignment(record);
        m_alignment = alignment == 1 || alignment == 2 ? alignment : 0;
        // Three modes become distribution codes and leave the tracking at 0. Any other mode keeps
        // justification 0 and uses the placement value as tracking in hundredths: 250 gives 2.5.
        switch (RubyRecordGetPlacementMode(record)) {
        case 4: m_justification = 100; break;
        case 8: m_justification = 101; break;
        case 12: m_justification = 102; break;
        default: m_tracking = record.placementValue / 100.0; break;
        }
    }

    std::shared_ptr<ZTTypeface> GetTypeface(int32_t i) const override {
        const char16_t* text = m_text.GetBuffer();
        const SRange c = CharacterAt(text, m_text.GetLength(), i);
        // Falls back character by character: spaces, controls and covered characters keep the ruby
        // face, and the rest take the default face. Both units of a pair get the same answer,
        // since the test uses the whole character.
        if (SkipsCoverage(text, c) || m_faces.Covers(m_face, 0, text + c.start, c.length)) return m_typeface;
        return m_faces.Typeface(m_faces.DefaultFace(), false);
    }
    double GetSize(int32_t) const override { return m_size; }
    SAffineMatrix GetTransform(int32_t) const override { return m_transform; }
    ZTRGBColor GetColor(int32_t) const override { return m_color; }
    double GetTracking(int32_t) const override { return m_tracking; }
    double GetTsume(int32_t) const override { return 0; }
    SAttributedLineSpacing GetLineSpacing(int32_t) const override { return {}; }
    int32_t GetAlignment(int32_t) const override { return m_alignment; }
    int32_t GetRubyJustification(int32_t) const override { return m_justification; }
    // Answered from the characters alone; the ruby text is not told whether the writing is
    // vertical.
    SRange GetSidewaysRange(int32_t i) const override { return m_sideways.At(m_text.GetBuffer(), m_text.GetLength(), i); }

private:
    ZTSidewaysRuns m_sideways;
    ZTString m_face;
    std::shared_ptr<ZTTypeface> m_typeface;
    double m_size = 0;
    SAffineMatrix m_transform;
    ZTRGBColor m_color;
    double m_tracking = 0;
    int32_t m_alignment = 0;
    int32_t m_justification = 0;
    mutable ZTFaceTable m_faces;
};

// Alignment codes of the rich string to the layout's values; the zero-length rule and the last unit's
// run apply.
int32_t AlignmentAt(const ZTRichString& rich, int32_t i) {
    // Codes 1 and 2 trade places on the way to the layout, and a unit without a run gets 0. Text
    // and caret both come through here, so they agree on the alignment.
    int code = 0;
    if (rich.GetParagraphAlignmentRun(i, code) <= 0) return 0;
    return code == 1 ? 2 : code == 2 ? 1 : 0;
}

// Attributes are looked up in m_rich on each query, and the font's face, size and style fill in
// where no record is found. Sizes and lengths are bounded first and multiplied by Scale()
// afterwards, so the bounds hold in points whatever the display scale is.
class ZTAttributedStringFromRichStringPrivate : public ZTAttributedStringFixedParts<ZTAttributedString> {
public:
    ZTAttributedStringFromRichStringPrivate(const ZTRichString& rich, const ZTFont& font)
        : m_rich(rich), m_faceName(font.GetFaceName()), m_size(font.GetSize()), m_style(font.GetStyle()) {
        m_text = m_rich.GetText();
    }

    std::shared_ptr<ZTTypeface> GetTypeface(int32_t i) const override {
        ZTString name = m_faceName;
        int style = m_style;
        SRichCharacterAttributes record;
        if (m_rich.GetCharacterAttributes(i, record) > 0) {
            if (record.faceNameLength >= 1) name = record.GetFaceName();
            // The record's style replaces the font's as a whole: a record without the bold bit
            // makes regular text even when the font is bold. An empty face name, by contrast,
            // keeps the font's face.
            style = record.flags & SRichCharacterAttributes::kStyleBits;
        }
        // Coverage is tested only for a listed face. An unlisted one goes straight to the default
        // face, which is itself not tested. The bold choice made above survives either fallback.
        if (const auto listed = m_faces.Listed(name)) {
            name = *listed;
            const char16_t* text = m_text.GetBuffer();
            const SRange c = CharacterAt(text, m_text.GetLength(), i);
            // The vertical bit is dropped so that both writing directions share one coverage font
            // per face and style.
            if (!SkipsCoverage(text, c) && !m_faces.Covers(name, style & ~kVertical, text + c.start, c.length))
                name = m_faces.DefaultFace();
        } else {
            name = m_faces.DefaultFace();
        }
        return m_faces.Typeface(name, (style & kBold) != 0);
    }
    double GetSize(int32_t i) const override { return SizeAt(i); }
    SAffineMatrix GetTransform(int32_t i) const override {
        SAffineMatrix m;
        SRichCharacterAttributes record;
        const bool italic = m_rich.GetCharacterAttributes(i, record) > 0 ? (record.flags & kItalic) != 0
                                                                           : (m_style & kItalic) != 0;
        std::pair<double, double> scale;
        if (m_rich.GetCharacterScaleRun(i, scale) > 0) {
            const SRange sideways = GetSidewaysRange(i);
            // The stored pair is meant across and down the page. A sideways glyph is turned, so
            // 200 by 100 has to reach its own axes as 100 by 200.
            if (RangeContains(i, &sideways)) std::swap(scale.first, scale.second);
            // The unscaled size is right here, since the factors are held against bounds given in
            // points.
            const double size = SizeAt(i);
            ScaleAffineRows(m, BoundedFactor(scale.first / 100.0, size), BoundedFactor(scale.second / 100.0, size));
        }
        if (italic) {
            const double degree = 0.017453292519943295;
            // The slant is a shear by the tangent of 10 degrees, about 0.176 of the height.
            const SAffineMatrix shear{1, std::tan(10 * degree), 0, 0, 1, 0};
            MultiplyAffine(&m.a, &m.a, &shear.a);
        }
        return m;
    }
    ZTRGBColor GetColor(int32_t i) const override {
        SRichCharacterAttributes record;
        // A record may exist for other attributes alone; without its colour flag the default
        // colour applies.
        if (m_rich.GetCharacterAttributes(i, record) > 0 && (record.flags & SRichCharacterAttributes::kColorSet))
            return ZTRGBColor(record.red, record.green, record.blue);
        return DefaultColor();
    }
    double GetTracking(int32_t i) const override {
        double tracking = 0;
        // NaN is turned into 0 here because the clamp below would let it through. The clamp comes
        // before the scale, so the result may pass 4096 on an enlarged display.
        if (m_rich.GetCharacterSpacingRun(i, tracking) <= 0 || std::isnan(tracking)) tracking = 0;
        return std::clamp(tracking, -kMaxRunSize, kMaxRunSize) * Scale();
    }
    double GetTsume(int32_t i) const override {
        double percent = 0;
        if (m_rich.GetPercentValue17Run(i, percent) <= 0 || std::isnan(percent)) return 0.0;
        // 1 takes away all side space and -1 adds as much: past them a stored value only overflows the advances.
        return std::clamp(percent / 100.0, -1.0, 1.0);
    }
    SAttributedLineSpacing GetLineSpacing(int32_t i) const override {
        SRichParagraphLineSpacing record;
        if (m_rich.GetParagraphLineSpacingRun(i, record) <= 0) return {};
        // Only the length is multiplied by the scale: mode 0 with 18 at scale 2 gives {2, 36},
        // while mode 1 passes its percentage on as stored. Any other mode counts as not set.
        if (record.mode == 0) return {2, record.length * Scale()};
        if (record.mode == 1) return {1, record.percent};
        return {};
    }
    int32_t GetAlignment(int32_t i) const override { return AlignmentAt(m_rich, i); }
    SRange GetUnderlineRange(int32_t i) const override {
        return Decoration(i, &ZTRichString::GetUnderlineRun, kUnderline);
    }
    SRange GetStrikeoutRange(int32_t i) const override {
        return Decoration(i, &ZTRichString::GetStrikeoutRun, kStrikeout);
    }
    double GetOutlineWidth(int32_t i) const override {
        int code = 0;
        if (m_rich.GetShortValue14Run(i, code) <= 0) return 0;
        return code == 1 ? 1.0 : code == 2 ? 2.0 : 0.0;
    }
    SRange GetTateChuYokoRange(int32_t) const override { return {0, 0}; }
    // GetTransform asks this virtual query, so its swap of the scale factors takes effect only
    // where a deriving class reports sideways runs.
    SRange GetSidewaysRange(int32_t) const override { return {0, 0}; }

    SAttributedRuby GetRuby(int32_t i) const override {
        SRichRubyRecord record;
        SRange run;
        if (m_rich.GetRichRubyRun(i, record, &run) <= 0) return {};
        SRichCharacterAttributes character;
        // The size is taken at the first unit of the ruby run, so each unit of the run yields ruby
        // of one size even when the text under it changes size.
        const bool found = m_rich.GetCharacterAttributes(run.start, character) > 0;
        const double base = AdjustedSize(m_size, found ? &character : nullptr) * Scale();
        // The display scale is already in the base size, hence the factor 1.0. The ruby object is
        // built anew on each call.
        return {run, std::make_shared<ZTAttributedRubyFromRichRubi>(record, base, SAffineMatrix{}, GetColor(i), 1.0)};
    }
    SAttributedRubyValue GetRubyShift(int32_t i) const override { return RubyValue(i, &SRichRubyRecord::firstLength); }
    SAttributedRubyValue GetRubyOffset(int32_t i) const override {
        return RubyValue(i, &SRichRubyRecord::secondLength);
    }

protected:
    // What a text input changes: its scale, its colour.
    virtual double Scale() const { return 1.0; }
    virtual ZTRGBColor DefaultColor() const { return {}; }

    // In points, without Scale(); callers that need display units multiply afterwards.
    double SizeAt(int32_t i) const {
        SRichCharacterAttributes record;
        const bool found = m_rich.GetCharacterAttributes(i, record) > 0;
        return AdjustedSize(m_size, found ? &record : nullptr);
    }

    ZTRichString m_rich;

private:
    SRange Decoration(int32_t i, int32_t (ZTRichString::*get)(int32_t, int&, SRange*, bool) const, int styleBit) const {
        int value = 0;
        SRange run{0, 0};
        const bool found = (m_rich.*get)(i, value, &run, false) > 0;
        // A stored value other than 0 decides alone. Otherwise the font's own style bit does,
        // using the stretch the lookup left in run; that stretch may reach past the text and is
        // therefore cut to it.
        if (found && value != 0) return run;
        if (!(m_style & styleBit)) return {0, 0};
        run.Intersect(SRange{0, GetLength()});
        return run;
    }
    SAttributedRubyValue RubyValue(int32_t i, int16_t SRichRubyRecord::*field) const {
        SRichRubyRecord record;
        SRange run{0, 0};
        if (m_rich.GetRichRubyRun(i, record, &run) <= 0) return {run, 0};
        // Stored in hundredths: 150 at scale 2 gives 3.0.
        return {run, record.*field / 100.0 * Scale()};
    }

    ZTString m_faceName;
    double m_size;
    int m_style;
    // Mutable because const queries fill it; it does its own locking.
    mutable ZTFaceTable m_faces;
};

// Adds the display scale, the input's text colour and vertical writing. The values are taken over
// at construction, so the string does not follow later changes of the input.
class ZTAttributedStringFromRichTextInputPrivate final : public ZTAttributedStringFromRichStringPrivate {
public:
    explicit ZTAttributedStringFromRichTextInputPrivate(const SRichTextInputValues& v)
        : ZTAttributedStringFromRichStringPrivate(v.rich, v.font),
          m_scale(v.scale),
          m_color(v.textColor),
          m_vertical(v.vertical),
          m_limit(v.tateChuYokoLimit) {}

    // Only the text size is rounded after scaling. The ruby base size, tracking and line spacing
    // are scaled without it.
    double GetSize(int32_t i) const override { return RoundToNearest(SizeAt(i) * m_scale); }
    SRange GetTateChuYokoRange(int32_t i) const override {
        if (!m_vertical) return {0, 0};
        // Without a positive limit the runs marked in the rich text count, and only those with
        // value 1. With one, the marks are ignored and runs are found from the characters.
        if (m_limit <= 0) {
            int value = 0;
            SRange run{0, 0};
            return m_rich.GetTateChuYokoRun(i, value, &run) > 0 && value == 1 ? run : SRange{0, 0};
        }
        const char16_t* text = m_text.GetBuffer();
        const int32_t length = m_text.GetLength();
        auto passes = [&](int32_t k) {
            const char16_t u = text[k];
            return u > 32 && u != 127 && IsTateChuYokoCharacter(u);
        };
        // Runs before the table is used, so a text without eligible characters never builds it.
        if (i < 0 || i >= length || !passes(i)) return {0, 0};
        const SRange run = m_automatic.At(length, i, [&](int32_t at) {
            if (!passes(at)) return SRange{at + 1, -1};
            int32_t end = at + 1;
            while (end < length && passes(end)) ++end;
            return SRange{at, end - at};
        });
        // The table holds runs of any length, and the limit is applied afterwards. A run that is
        // too long is dropped whole, not cut: with limit 2, four eligible characters in a row all
        // stay out.
        return run.length >= 0 && run.length <= m_limit ? run : SRange{0, 0};
    }
    SRange GetSidewaysRange(int32_t i) const override {
        if (!m_vertical) return {0, 0};
        // Must come first: characters of a horizontal run may also be of the rotated class, and
        // without this test they would be reported as sideways too.
        const SRange run = GetTateChuYokoRange(i);
        if (RangeContains(i, &run)) return {0, 0};
        return m_sideways.At(m_text.GetBuffer(), m_text.GetLength(), i);
    }

protected:
    double Scale() const override { return m_scale; }
    ZTRGBColor DefaultColor() const override { return m_color; }

private:
    double m_scale;
    ZTRGBColor m_color;
    int32_t m_vertical;
    int32_t m_limit;
    ZTUnitRunTable m_automatic;  // runs of characters that may stand horizontal in vertical text
    ZTSidewaysRuns m_sideways;
};

// One space that gives the caret a line height, typeface and alignment where there may be no
// character to take them from. All answers are constants and ignore the index.
class ZTAttributedStringForCaretFromRichTextInput final : public ZTAttributedStringFixedParts<ZTAttributedStringWithoutRuns> {
public:
    ZTAttributedStringForCaretFromRichTextInput(std::shared_ptr<ZTTypeface> typeface, double size, int32_t alignment)
        : m_typeface(std::move(typeface)), m_size(size), m_alignment(alignment) {
        // Built once and assigned to each caret string.
        static const ZTString space(u" ");
        m_text = space;
    }

    std::shared_ptr<ZTTypeface> GetTypeface(int32_t) const override { return m_typeface; }
    double GetSize(int32_t) const override { return m_size; }
    SAffineMatrix GetTransform(int32_t) const override { return m_transform; }
    ZTRGBColor GetColor(int32_t) const override { return {}; }
    double GetTracking(int32_t) const override { return 0; }
    // The space's side bearings vanish: the caret takes no advance.
    double GetTsume(int32_t) const override { return 1.0; }
    // Kind 2 with value 0 is a set length of zero, which differs from the kind 0 that {} would
    // give for not set.
    SAttributedLineSpacing GetLineSpacing(int32_t) const override { return {2, 0}; }
    int32_t GetAlignment(int32_t) const override { return m_alignment; }

private:
    std::shared_ptr<ZTTypeface> m_typeface;
    double m_size;
    int32_t m_alignment;
    SAffineMatrix m_transform;
};

} // namespace

// Without an installed list nothing is listed, and the default face stands in.
ZTString GetRichTextDefaultFaceName() {
    // Asks the font list first and the framework only when there is none. If the source asked has
    // no name, the result is an empty string, not a failure.
    std::shared_ptr<ZTString> name;
    try {
        name = GetDefaultFaceName();
    } catch (const ZTException& e) {
        if (!IsNoList(e)) throw;
        name = GetFrameworkDefaultFaceName();
    }
    return name ? *name : ZTString();
}

std::shared_ptr<ZTAttributedString> CreateAttributedStringFromRichString(const ZTRichString& rich, const ZTFont& font) {
    return std::make_shared<ZTAttributedStringFromRichStringPrivate>(rich, font);
}

std::shared_ptr<ZTAttributedString> CreateAttributedStringFromRichTextInputValues(const SRichTextInputValues& values) {
    return std::make_shared<ZTAttributedStringFromRichTextInputPrivate>(values);
}

std::shared_ptr<ZTAttributedString> CreateCaretAttributedString(const ZTRichString& rich, const ZTFont& font,
                                                                double scale, int32_t position) {
    // A run ending at the caret speaks for it unless an empty run waits right there.
    SRichCharacterAttributes record;
    SRange run{0, 0};
    bool found = rich.GetCharacterAttributes(position, record, &run, true) > 0;
    // With bold on units 0 to 4 and plain text from 5, a caret at 5 finds the plain run, sees that
    // it is not empty, and takes the bold record of unit 4. An empty run at 5 is kept. At position
    // 0 there is nothing before, so the record found there stands.
    if (position > 0 && (!found || run.length > 0)) {
        SRichCharacterAttributes before;
        // If the unit before has no record, the one found at the caret stays in use.
        if (rich.GetCharacterAttributes(position - 1, before, nullptr, true) > 0) {
            record = before;
            found = true;
        }
    }
    // The display scale goes in before the record's adjustments, so the bounds apply to the scaled
    // size here.
    const double size = AdjustedSize(font.GetSize() * scale, found ? &record : nullptr);
    const ZTString name = found && record.faceNameLength >= 1 ? record.GetFaceName() : font.GetFaceName();
    // Uses the listing rule of the text but no coverage test. The name is looked up directly,
    // since no string exists yet whose table could keep it.
    const ZTString face = ListedFace(name).value_or(DefaultFaceName());
    return std::make_shared<ZTAttributedStringForCaretFromRichTextInput>(GetTypeface(face), size,
                                                                        AlignmentAt(rich, position));
}

namespace {

// Gathers all that the string needs from the input, so that nothing made from it refers back to
// the control. The input must have a rich string, as the pointer is dereferenced unchecked.
SRichTextInputValues InputValuesOf(ZTRichTextInput& input) {
    SRichTextInputValues values;
    values.rich = *input.GetRichString();
    input.GetFont(values.font);
    values.scale = input.GetDisplayScale();
    input.GetTextColor(values.textColor);
    // Any vertical setting is reduced to 0 or 1.
    values.vertical = input.IsVertical() ? 1 : 0;
    values.tateChuYokoLimit = input.GetTateChuYoko();
    return values;
}

} // namespace

std::shared_ptr<ZTAttributedString> CreateAttributedStringFromRichTextInput(ZTRichTextInput& input) {
    return CreateAttributedStringFromRichTextInputValues(InputValuesOf(input));
}

// Reads just the font, rich string and scale from the input; the position is a unit index between
// characters, so it may equal the text length.
std::shared_ptr<ZTAttributedString> CreateCaretAttributedString(ZTRichTextInput& input, int32_t position) {
    ZTFont font;
    input.GetFont(font);
    return CreateCaretAttributedString(*input.GetRichString(), font, input.GetDisplayScale(), position);
}

} // namespace Zantor
