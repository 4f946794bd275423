/*
 * Builds attributed strings out of other attributed strings: a part, a join, a scaled view, and an
 * empty one made of constants. Parts and joins share a relay that picks the source string and
 * index for a query, asks it, and shifts the returned range into its own positions. The scaled
 * view keeps the indices and changes just the lengths and the glyph transform. Composites read
 * their sources at query time and hold them by shared pointer, so nested ones pass a query down
 * layer by layer.
 */
#include "framework/document/text/ZTAttributedString.h"

#include <utility>

namespace Zantor {

namespace {

// Constants answer whatever the index is, so even a query on this string of length 0 gets a usable
// typeface and a size of 1.0, not 0.
class ZTAttributedStringEmpty final : public ZTAttributedStringWithoutRuns {
public:
    int32_t GetLength() const override { return 0; }
    std::shared_ptr<ZTTypeface> GetTypeface(int32_t) const override { return GetInvisibleTypeface(); }
    double GetSize(int32_t) const override { return 1.0; }
    SAffineMatrix GetTransform(int32_t) const override { return {}; }
    ZTRGBColor GetColor(int32_t) const override { return {}; }
    ZTChannel GetAlpha(int32_t) const override { return ZTChannel(uint8_t(0)); }
    double GetTracking(int32_t) const override { return 0; }
    double GetTsume(int32_t) const override { return 0; }
    SAttributedLineSpacing GetLineSpacing(int32_t) const override { return {}; }
    int32_t GetAlignment(int32_t) const override { return 0; }
    int32_t GetRubyJustification(int32_t) const override { return 0; }
    ZTString GetText() const override { return {}; }
    const char16_t* GetTextBuffer() const override { return m_text.GetBuffer(); }

private:
    ZTString m_text;
};

// A string that answers every query from another string at another index, moving the ranges it gets back
// into its own positions.
class ZTAttributedStringRelay : public ZTAttributedString {
public:
    // Length and text come from the object's own m_text, which the deriving constructor has to
    // fill; only the attributes are fetched from the source.
    int32_t GetLength() const override { return m_text.GetLength(); }
    ZTString GetText() const override { return m_text; }
    const char16_t* GetTextBuffer() const override { return m_text.GetBuffer(); }

    std::shared_ptr<ZTTypeface> GetTypeface(int32_t i) const override { return Value(i, &ZTAttributedRange::GetTypeface); }
    double GetSize(int32_t i) const override { return Value(i, &ZTAttributedRange::GetSize); }
    SAffineMatrix GetTransform(int32_t i) const override { return Value(i, &ZTAttributedRange::GetTransform); }
    ZTRGBColor GetColor(int32_t i) const override { return Value(i, &ZTAttributedRange::GetColor); }
    ZTChannel GetAlpha(int32_t i) const override { return Value(i, &ZTAttributedRange::GetAlpha); }
    double GetTracking(int32_t i) const override { return Value(i, &ZTAttributedRange::GetTracking); }
    double GetTsume(int32_t i) const override { return Value(i, &ZTAttributedRange::GetTsume); }
    SAttributedLineSpacing GetLineSpacing(int32_t i) const override { return Value(i, &ZTAttributedRange::GetLineSpacing); }
    int32_t GetAlignment(int32_t i) const override { return Value(i, &ZTAttributedRange::GetAlignment); }
    int32_t GetRubyJustification(int32_t i) const override {
        return Value(i, &ZTAttributedRange::GetRubyJustification);
    }
    double GetOutlineWidth(int32_t i) const override { return Value(i, &ZTAttributedRange::GetOutlineWidth); }

    SRange GetUnderlineRange(int32_t i) const override { return Run(i, &ZTAttributedRange::GetUnderlineRange, true); }
    SRange GetStrikeoutRange(int32_t i) const override { return Run(i, &ZTAttributedRange::GetStrikeoutRange, true); }
    SRange GetTateChuYokoRange(int32_t i) const override {
        return Run(i, &ZTAttributedRange::GetTateChuYokoRange, false);
    }
    SRange GetSidewaysRange(int32_t i) const override { return Run(i, &ZTAttributedRange::GetSidewaysRange, false); }
    SAttributedRuby GetRuby(int32_t i) const override {
        const STarget t = Target(i);
        SAttributedRuby r = t.string->GetRuby(t.index);
        // Only the range is moved. The ruby text has positions of its own and stays the source's
        // object.
        r.range = Move(r.range, t.shift, true);
        return r;
    }
    SAttributedRubyValue GetRubyShift(int32_t i) const override { return RubyValue(i, &ZTAttributedRange::GetRubyShift); }
    SAttributedRubyValue GetRubyOffset(int32_t i) const override {
        return RubyValue(i, &ZTAttributedRange::GetRubyOffset);
    }

protected:
    struct STarget {
        const ZTAttributedString* string;
        int32_t index;
        int32_t shift;  // added to the starts of the ranges it answers
    };
    // Names the string that answers for an index, the index to ask there, and the shift that
    // brings its ranges back. The pointer is not owning, so the deriving class must hold the
    // string for as long as it lives itself.
    virtual STarget Target(int32_t index) const = 0;
    // Underline, strike-out and ruby ranges pass here after the shift.
    virtual SRange Limit(SRange range) const { return range; }

    ZTString m_text;

private:
    // The three helpers below take the query as a pointer to member, called through the base
    // class, so the call stays virtual and reaches the source's own override.
    template <class R>
    R Value(int32_t i, R (ZTAttributedRange::*query)(int32_t) const) const {
        const STarget t = Target(i);
        return (t.string->*query)(t.index);
    }
    SRange Move(SRange range, int32_t shift, bool limited) const {
        // A range that stands for no run is shifted as well: {0, 0} from a source with shift 3
        // becomes {3, 0}. Test the length or whether the range holds the index, not whether the
        // start is 0.
        range.start += shift;
        return limited ? Limit(range) : range;
    }
    SRange Run(int32_t i, SRange (ZTAttributedRange::*query)(int32_t) const, bool limited) const {
        const STarget t = Target(i);
        return Move((t.string->*query)(t.index), t.shift, limited);
    }
    SAttributedRubyValue RubyValue(int32_t i, SAttributedRubyValue (ZTAttributedRange::*query)(int32_t) const) const {
        const STarget t = Target(i);
        SAttributedRubyValue v = (t.string->*query)(t.index);
        v.range = Move(v.range, t.shift, true);
        return v;
    }
};

// With range {5, 4}, index 2 asks the base at 7 with shift -5. A base underline {3, 10} becomes
// {-2, 10} and Limit cuts it to {0, 4}. The tate-chu-yoko and sideways ranges skip that cut, so
// they can begin below 0 or end past the part.
class ZTAttributedSubString : public ZTAttributedStringRelay {
public:
    ZTAttributedSubString(std::shared_ptr<ZTAttributedString> base, SRange range)
        : m_base(std::move(base)), m_start(range.start), m_length(range.length) {
        // Reads m_base and not the parameter, which was emptied by the move in the initialiser
        // list.
        m_text = ZTString(m_base->GetText(), range);
    }

protected:
    STarget Target(int32_t index) const override { return {m_base.get(), index + m_start, -m_start}; }
    SRange Limit(SRange range) const override {
        range.Intersect(SRange{0, m_length});
        return range;
    }

private:
    std::shared_ptr<ZTAttributedString> m_base;
    int32_t m_start;
    int32_t m_length;
};

// A run holds no further runs and no ruby of its own.
class ZTAttributedSubStringForTateChuYoko final : public ZTAttributedSubString {
public:
    using ZTAttributedSubString::ZTAttributedSubString;
    // These four answer without asking the base; the remaining queries, the sideways one among
    // them, are still relayed.
    SRange GetTateChuYokoRange(int32_t) const override { return {0, 0}; }
    SAttributedRuby GetRuby(int32_t) const override { return {}; }
    SAttributedRubyValue GetRubyShift(int32_t) const override { return {}; }
    SAttributedRubyValue GetRubyOffset(int32_t) const override { return {}; }
};

// Runs are not merged across the joint: text underlined on both sides of it answers with two
// ranges, one for each part. Both parts must be non-null, because the constructor reads them at
// once.
class ZTAttributedStringCombiner final : public ZTAttributedStringRelay {
public:
    ZTAttributedStringCombiner(std::shared_ptr<ZTAttributedString> first, std::shared_ptr<ZTAttributedString> second)
        : m_first(std::move(first)), m_second(std::move(second)) {
        // The split has to be known before the appends, and Target depends on it for every query.
        m_split = m_first->GetLength();
        m_text.Append(m_first->GetTextBuffer(), m_split);
        m_text.Append(m_second->GetTextBuffer(), m_second->GetLength());
    }

protected:
    STarget Target(int32_t index) const override {
        // With a split of 3, index 5 asks the second string at 2, and its run {1, 4} comes back as
        // {4, 4}. Index 3 already belongs to the second string.
        if (index < m_split) return {m_first.get(), index, 0};
        return {m_second.get(), index - m_split, m_split};
    }

private:
    std::shared_ptr<ZTAttributedString> m_first;
    std::shared_ptr<ZTAttributedString> m_second;
    int32_t m_split = 0;
};

// A view on the base with the same units, so ranges pass through unchanged. For horizontal text sy
// must not be 0, and for vertical text sx must not be 0, since GetTransform divides by them.
class ZTAttributedStringScalePrivate final : public ZTAttributedStringScale {
public:
    ZTAttributedStringScalePrivate(std::shared_ptr<ZTAttributedString> base, double sx, double sy, int32_t vertical)
        : m_base(std::move(base)), m_sx(sx), m_sy(sy), m_vertical(vertical) {}

    int32_t GetLength() const override { return m_base->GetLength(); }
    ZTString GetText() const override { return m_base->GetText(); }
    const char16_t* GetTextBuffer() const override { return m_base->GetTextBuffer(); }
    std::shared_ptr<ZTTypeface> GetTypeface(int32_t i) const override { return m_base->GetTypeface(i); }
    ZTRGBColor GetColor(int32_t i) const override { return m_base->GetColor(i); }
    ZTChannel GetAlpha(int32_t i) const override { return m_base->GetAlpha(i); }
    // A share of the side bearings, not a length, so it holds at any scale.
    double GetTsume(int32_t i) const override { return m_base->GetTsume(i); }
    int32_t GetAlignment(int32_t i) const override { return m_base->GetAlignment(i); }
    int32_t GetRubyJustification(int32_t i) const override { return m_base->GetRubyJustification(i); }
    SRange GetUnderlineRange(int32_t i) const override { return m_base->GetUnderlineRange(i); }
    SRange GetStrikeoutRange(int32_t i) const override { return m_base->GetStrikeoutRange(i); }
    SRange GetTateChuYokoRange(int32_t i) const override { return m_base->GetTateChuYokoRange(i); }
    SRange GetSidewaysRange(int32_t i) const override { return m_base->GetSidewaysRange(i); }
    double GetOutlineWidth(int32_t i) const override { return m_base->GetOutlineWidth(i); }

    // Size and transform together scale the glyph by sx across and sy down the page.
    double GetSize(int32_t i) const override { return m_base->GetSize(i) * Down(); }
    // The size already carries the factor across the line, so the matrix adds only the ratio. With
    // sx 2 and sy 3, horizontal text has its size times 3 and its first row times 2/3, which gives
    // 2 across and 3 down. Vertical text has its size times 2 and one row times 1.5.
    SAffineMatrix GetTransform(int32_t i) const override {
        SAffineMatrix m = m_base->GetTransform(i);
        if (!m_vertical) {
            ScaleAffineRows(m, m_sx / m_sy, 1.0);
        } else {
            const SRange sideways = m_base->GetSidewaysRange(i);
            // A sideways glyph lies turned, so its own first axis runs down the page and takes the
            // extra factor; an upright glyph takes it on its second row.
            if (RangeContains(i, &sideways))
                ScaleAffineRows(m, m_sy / m_sx, 1.0);
            else
                ScaleAffineRows(m, 1.0, m_sy / m_sx);
        }
        return m;
    }
    double GetTracking(int32_t i) const override {
        const double t = m_base->GetTracking(i);
        if (!m_vertical) return t * m_sx;
        // Inside a horizontal run the space lies across the column, except after its last character.
        const SRange run = m_base->GetTateChuYokoRange(i);
        // For a run {4, 3}, units 4 and 5 use sx, while unit 6 uses sy because the space after it
        // separates the run from what follows down the column. A run of length 0 or -1 fails the
        // first test.
        if (run.length >= 1 && i >= run.start && i < run.start + run.length - 1) return t * m_sx;
        return t * m_sy;
    }
    SAttributedLineSpacing GetLineSpacing(int32_t i) const override {
        SAttributedLineSpacing s = m_base->GetLineSpacing(i);
        // A relative spacing follows the font size, which is scaled already; scaling it here would
        // count the factor twice.
        if (s.kind != 1) s.value *= Down();
        return s;
    }
    SAttributedRuby GetRuby(int32_t i) const override {
        SAttributedRuby r = m_base->GetRuby(i);
        // The ruby text gets the same scaling through a wrapper made anew on each call, so compare
        // contents and not pointers. A null ruby stays null.
        if (r.ruby) r.ruby = std::make_shared<ZTAttributedStringScalePrivate>(r.ruby, m_sx, m_sy, m_vertical);
        return r;
    }
    SAttributedRubyValue GetRubyShift(int32_t i) const override {
        SAttributedRubyValue v = m_base->GetRubyShift(i);
        v.value *= Along();
        return v;
    }
    SAttributedRubyValue GetRubyOffset(int32_t i) const override {
        SAttributedRubyValue v = m_base->GetRubyOffset(i);
        v.value *= Down();
        return v;
    }

private:
    // The factor along the line and the one across it.
    double Along() const { return m_vertical ? m_sy : m_sx; }
    // Also the factor for the size, since a line's thickness is measured across it.
    double Down() const { return m_vertical ? m_sx : m_sy; }

    std::shared_ptr<ZTAttributedString> m_base;
    double m_sx;
    double m_sy;
    int32_t m_vertical;
};

} // namespace

std::shared_ptr<ZTAttributedString> CreateEmptyAttributedString() {
    return std::make_shared<ZTAttributedStringEmpty>();
}

std::shared_ptr<ZTAttributedString> CreateTateChuYokoSubString(std::shared_ptr<ZTAttributedString> string, SRange run) {
    return std::make_shared<ZTAttributedSubStringForTateChuYoko>(std::move(string), run);
}

std::shared_ptr<ZTAttributedString> CreateAttributedSubString(std::shared_ptr<ZTAttributedString> string, SRange range) {
    return std::make_shared<ZTAttributedSubString>(std::move(string), range);
}

std::shared_ptr<ZTAttributedString> CombineAttributedStrings(std::shared_ptr<ZTAttributedString> first,
                                                             std::shared_ptr<ZTAttributedString> second) {
    // The moves happen only on this path, so both pointers are still intact for the line below.
    // With one string present the caller gets that same object back, not a copy.
    if (first && second) return std::make_shared<ZTAttributedStringCombiner>(std::move(first), std::move(second));
    return first ? first : second;
}

std::shared_ptr<ZTAttributedString> CreateScaledAttributedString(std::shared_ptr<ZTAttributedString> string, double sx,
                                                                 double sy, int32_t vertical) {
    return std::make_shared<ZTAttributedStringScalePrivate>(std::move(string), sx, sy, vertical);
}

// Here the two halves of a scaled string meet: size 10 under sx 2 and sy 3 in horizontal text is
// size 30 with a first row of 2/3, which comes out as 20 across and 30 down.
SAffineMatrix GetScaledTransform(const ZTAttributedRange& object, int32_t index) {
    SAffineMatrix m = object.GetTransform(index);
    const double s = object.GetSize(index);
    ScaleAffineRows(m, s, s);
    return m;
}

} // namespace Zantor
