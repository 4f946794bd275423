/*
 * Decides where a wrapped line ends, classifies units for word selection and converts kana.
 * WrapBackoff joins the break rules: it asks the Latin rule first, the kinsoku rule only when the
 * first gives 0, and then moves a break that would split a visible character. Amounts are signed:
 * a positive one moves units down to the new line, a negative one lets units hang on the current
 * line. Nothing here keeps state; the results depend only on the arguments and constant tables.
 */
#include "framework/ui/text/ZTLineBreakRules.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "framework/foundation/ZTString.h"

namespace Zantor {

const char16_t kNoLineStartUnits[31] = {
    0x002C, 0x002E, 0xFF61, 0xFF64, 0xFF0C, 0xFF0E, 0x3001, 0x3002, 0x0029, 0x005D, 0x007D,
    0xFF63, 0xFF9E, 0xFF9F, 0x309B, 0x309C, 0x2019, 0x201D, 0xFF09, 0x3015, 0xFF3D, 0xFF5D,
    0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x00B0, 0x2032, 0x2033, 0x301F};

const char16_t kWeakNoLineStartUnits[20] = {0x0021, 0x003A, 0x003B, 0x003F, 0xFF65, 0xFF01, 0xFF1A,
                                            0xFF1B, 0xFF1F, 0x30FB, 0x30FD, 0x30FE, 0x309D, 0x309E,
                                            0x3005, 0x2103, 0xFFE0, 0xFF05, 0x2030, 0x2010};

const char16_t kNoLineEndUnits[20] = {0x0028, 0x005B, 0x007B, 0xFF62, 0x00A5, 0x0024, 0x2018,
                                      0x201C, 0xFF08, 0x3014, 0xFF3B, 0xFF5B, 0x3008, 0x300A,
                                      0x300C, 0x300E, 0x3010, 0xFFE5, 0xFF04, 0x301D};

namespace {

template <size_t N>
bool InTable(const char16_t (&table)[N], char16_t unit) noexcept {
    // A linear search, so these tables need no sorted order.
    return std::find(table, table + N, unit) != table + N;
}

bool In(char16_t u, char16_t low, char16_t high) noexcept { return u >= low && u <= high; }

// The scattered wide symbols between U+2020 and U+2BFF.
bool IsWideSymbol(char16_t u) noexcept {
    static const char16_t kSingles[] = {0x2020, 0x2021, 0x2030, 0x203C, 0x2042, 0x2051, 0x2100, 0x2103,
                                        0x2105, 0x2109, 0x210A, 0x2113, 0x2116, 0x2121, 0x2122, 0x2126,
                                        0x2127, 0x212A, 0x212B, 0x2135, 0x213B, 0x217F, 0x21CB, 0x21CC,
                                        0x21D0, 0x21D2, 0x21D4};
    static const char16_t kRanges[][2] = {{0x2047, 0x2049}, {0x2150, 0x216B}, {0x2170, 0x217B}, {0x2190, 0x2194},
                                          {0x2196, 0x2199}, {0x21C4, 0x21C6}, {0x21E4, 0x21EA}, {0x239B, 0x23CF},
                                          {0x2460, 0x2573}, {0x25A0, 0x2756}, {0x2776, 0x27FF}, {0x2900, 0x297F},
                                          {0x2B00, 0x2BFF}};
    if (InTable(kSingles, u)) return true;
    for (const auto& r : kRanges)
        if (In(u, r[0], r[1])) return true;
    return false;
}

// Full-width forms of U+FF61 to U+FF9F.
const char16_t kFullWidthKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x3099, 0x309A};

// ハ to ホ.
bool HasSemiVoicedForm(char16_t k) noexcept { return In(k, 0x30CF, 0x30DB) && (k - 0x30CF) % 3 == 0; }

// カ to コ, サ to ソ, タ to ト (with ツ between チ and テ) and ハ to ホ: the kana that have a voiced form.
bool HasVoicedForm(char16_t k) noexcept {
    // Plain and voiced kana alternate here, so even offsets are the plain ones. The small U+30C3
    // breaks the rhythm, which is why the count starts again at U+30C4. The last row goes in steps
    // of three: plain, voiced, semi-voiced.
    if (In(k, 0x30AB, 0x30C2)) return (k - 0x30AB) % 2 == 0;
    if (In(k, 0x30C4, 0x30C8)) return (k - 0x30C4) % 2 == 0;
    return HasSemiVoicedForm(k);
}

} // namespace

bool IsNoLineStartUnit(char16_t unit) noexcept { return InTable(kNoLineStartUnits, unit); }
bool IsWeakNoLineStartUnit(char16_t unit) noexcept { return InTable(kWeakNoLineStartUnits, unit); }
bool IsNoLineEndUnit(char16_t unit) noexcept { return InTable(kNoLineEndUnits, unit); }

bool IsWideBreakCharacter(char16_t u) noexcept {
    if (In(u, 0x1100, 0x11FF)) return true;
    if (In(u, 0x2020, 0x2BFF)) return IsWideSymbol(u);
    if (In(u, 0x2E80, 0xD7FF)) return !In(u, 0x3008, 0x3011) && !In(u, 0x3014, 0x301C) && !In(u, 0xA000, 0xA4CF);
    // High surrogates of U+20000 to U+2FFFF, so an ideograph of that plane is recognised from its
    // first unit alone.
    if (In(u, 0xD840, 0xD87F)) return true;
    if (In(u, 0xE000, 0xFFEF))
        return !In(u, 0xF880, 0xF8FE) && !In(u, 0xFB00, 0xFE2F) && !In(u, 0xFE70, 0xFEFF) && !In(u, 0xFF61, 0xFF9F);
    return false;
}

// Differs from IsWideBreakCharacter where width and breaking part: the bracket U+300C is wide but
// not a free break, and private-use units are breakable but not assumed to share the wide advance.
bool IsWideCharacter(char16_t u) noexcept {
    if (u == 0x2015 || u == 0x2025 || u == 0x2026) return true;
    if (In(u, 0x3000, 0x303F)) return true;
    if (In(u, 0xE000, 0xF8FF)) return false;
    return IsWideBreakCharacter(u);
}

// The order of the tests matters. Line breaks, space and tab come before the control test, which
// would take most of them, and letters and digits before IsLatinUnit, which leaves class 4 the
// remaining Latin signs. Both halves of a surrogate pair get class 8.
int32_t GetCharacterClass(char16_t u) noexcept {
    if (u == 0x0D || u == 0x0A || u == 0x0C) return 1;
    if (u == 0x20 || u == 0x09) return 2;
    if (IsControlUnit(u)) return 0;
    if (In(u, u'0', u'9') || In(u, u'A', u'Z') || In(u, u'a', u'z') || In(u, 0xC0, 0x24F)) return 3;
    if (IsLatinUnit(u)) return 4;
    if (In(u, 0xFF66, 0xFF9F)) return 5;
    if (In(u, 0x3041, 0x3096)) return 6;
    if (In(u, 0x30A1, 0x30FA) || u == 0x30FC) return 7;
    if (In(u, 0x2E80, 0x2FFF) || In(u, 0x3400, 0x4DBF) || In(u, 0x4E00, 0x9FFF) || In(u, 0xD800, 0xDFFF) ||
        In(u, 0xF900, 0xFAFF))
        return 8;
    if (u == 0x3000) return 9;
    if (In(u, 0xFF10, 0xFF19) || In(u, 0xFF21, 0xFF3A) || In(u, 0xFF41, 0xFF5A)) return 10;
    return u >= 0x2000 ? 11 : 12;
}

bool IsTateChuYokoCharacter(char16_t u) noexcept {
    return In(u, 0x21, 0x27) || In(u, 0x2A, 0x3B) || In(u, 0x3F, 0x5A) || u == 0x5C || In(u, 0x5E, 0x7A) ||
           u == 0x7C || u == 0xFF61 || u == 0xFF64 || In(u, 0xFF66, 0xFF9F);
}

// The two kana blocks run in parallel 0x60 apart: U+3042 becomes U+30A2.
char16_t HiraganaToKatakana(char16_t u) noexcept { return In(u, 0x3041, 0x3096) ? char16_t(u + 0x60) : u; }

bool CombinesWithMark(char16_t unit, char16_t mark) noexcept {
    // The range test also keeps the index inside the 63-entry table: U+FF9F gives 62, the last
    // one.
    if (!In(unit, 0xFF61, 0xFF9F)) return false;
    const char16_t full = kFullWidthKana[unit - 0xFF61];
    if (mark == 0xFF9E) return full == 0x30A6 || HasVoicedForm(full);
    if (mark == 0xFF9F) return HasSemiVoicedForm(full);
    return false;
}

char16_t HalfWidthKatakanaToFullWidth(char16_t unit, char16_t next) noexcept {
    if (!In(unit, 0xFF61, 0xFF9F)) return unit;
    const char16_t full = kFullWidthKana[unit - 0xFF61];
    if (!CombinesWithMark(unit, next)) return full;
    if (next == 0xFF9F) return char16_t(full + 2);
    // A voiced form follows its plain kana directly and a semi-voiced form comes second: U+FF76
    // with U+FF9E gives U+30AB + 1 = U+30AC. U+30A6 is the exception, as its voiced form stands
    // apart at U+30F4.
    return full == 0x30A6 ? char16_t(0x30F4) : char16_t(full + 1);
}

// Reads units[p] unchecked, so p must be below count; s is the start of the current line.
int32_t LatinWrapBackoff(const char16_t* units, int32_t count, int32_t p, int32_t s) noexcept {
    const char16_t c = units[p];
    if (IsWideBreakCharacter(c) || IsControlUnit(c)) return 0;
    if (c == u' ') {
        // A space after a Latin unit hangs on the current line, with at most one more space and a
        // hard line break behind it. For "ab", two spaces, CR, LF and p = 2 the result is -4, so
        // the next line starts at 6, after the break, and no empty line appears.
        if (!(p > s && IsLatinUnit(units[p - 1]))) return 0;
        if (p + 1 >= count) return -1;
        int32_t m = 1;
        int32_t examined = p + 1;
        if (units[p + 1] == u' ') {
            m = 2;
            examined = p + 2;
        }
        if (examined < count && IsHardLineBreak(units[examined])) {
            ++m;
            if (units[examined] == 0x0D && examined + 1 < count && units[examined + 1] == 0x0A) ++m;
        }
        return -m;
    }
    if (IsLatinUnit(c)) {
        if (p <= s) return 0;
        // Walks back to the start of the word, or to just after a hyphen. In "ab cdef" with s = 0
        // and p = 5, w stops at 3 and the result is 2, so "cdef" moves down whole.
        int32_t w = p;
        while (w > s && IsLatinUnit(units[w - 1]) && units[w - 1] != u'-') --w;
        // A word that reaches back to the line start has no earlier break, so it is cut at p;
        // moving it down would leave the line empty.
        return w > s ? p - w : 0;
    }
    return 0;
}

int32_t NoLineStartBackoff(const char16_t* units, int32_t count, int32_t p, int32_t s) noexcept {
    const char16_t c = units[p];
    if (IsNoLineStartUnit(c)) {
        if (p + 1 >= count) return -1;
        const char16_t next = units[p + 1];
        // The hanging mark takes a following line break with it, CR LF counting as two units;
        // otherwise that break would make an empty line of its own.
        if (next == 0x0D && p + 2 < count && units[p + 2] == 0x0A) return -3;
        return IsHardLineBreak(next) ? -2 : -1;
    }
    // A weak mark does not hang: the unit before it moves down too, so the mark is not first. This
    // needs p - 1 > s, which leaves at least one unit on the line; with s = 0 and p = 1 the mark
    // does start the new line.
    if (IsWeakNoLineStartUnit(c)) return (p > s && p - 1 > s) ? 1 : 0;
    // An opening bracket just before the break moves down to join what it opens, under the same
    // limit.
    return (p > s && IsNoLineEndUnit(units[p - 1]) && p - 1 > s) ? 1 : 0;
}

namespace {

// Marks that extend the character before them (general categories Mn and Me of the scripts the faces
// carry, and the joiners), in ascending ranges. The half-width voiced marks are characters of their own
// here, which the no-line-start table keeps on their line.
constexpr std::pair<char16_t, char16_t> kExtendingRanges[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5},
    {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
    {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0903}, {0x093A, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D},
    {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

constexpr char16_t kZeroWidthJoiner = 0x200D;

bool IsExtendingUnit(char16_t u) noexcept {
    const auto* end = std::end(kExtendingRanges);
    // Finds the first range that ends at or after u, which works only while the ranges stay
    // ascending and apart. U+05BE lands on the range of U+05BF, whose start is greater, so it does
    // not extend.
    const auto* r = std::lower_bound(std::begin(kExtendingRanges), end, u,
                                     [](const std::pair<char16_t, char16_t>& range, char16_t v) { return range.second < v; });
    return r != end && r->first <= u;
}

// The supplementary code point whose high surrogate is at i, or 0.
char32_t PairAt(const char16_t* units, int32_t count, int32_t i) noexcept {
    // The bounds test lets callers pass any index. The result 0 lies outside the supplementary
    // ranges tested below, so it needs no check of its own.
    if (i < 0 || i + 1 >= count || !IsHighSurrogate(units[i]) || !IsLowSurrogate(units[i + 1])) return 0;
    // For example, 0xD83C 0xDDEF gives 0x10000 + 0xF000 + 0x1EF = 0x1F1EF.
    return 0x10000 + ((char32_t(units[i]) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
}

bool IsRegionalIndicator(char32_t c) noexcept { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Supplementary code points that extend the character before them: emoji modifiers, tags and the
// supplementary variation selectors.
bool IsExtendingPair(char32_t c) noexcept {
    return (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

} // namespace

bool IsGraphemeContinuation(const char16_t* units, int32_t count, int32_t i) noexcept {
    // Neither end of the text is a continuation, so WrapBackoff may ask about a break at count.
    if (i <= 0 || i >= count) return false;
    const char16_t u = units[i], before = units[i - 1];
    // A control (a line break, a tab) is a character of its own: nothing joins it.
    if (IsControlUnit(u) || IsControlUnit(before)) return false;
    if (IsLowSurrogate(u) && IsHighSurrogate(before)) return true;
    if (IsExtendingUnit(u) || before == kZeroWidthJoiner) return true;
    const char32_t c = PairAt(units, count, i);
    if (IsExtendingPair(c)) return true;
    // Regional indicators pair up from the first of a run of them: a flag is two.
    if (!IsRegionalIndicator(c)) return false;
    int32_t run = 0;
    // Counts the indicators before this one, two units each. With four in a row from index 0, the
    // one at 4 has two before it and starts a flag, while the one at 6 has three and completes it.
    for (int32_t j = i - 2; IsRegionalIndicator(PairAt(units, count, j)); j -= 2) ++run;
    return run % 2 == 1;
}

int32_t WrapBackoff(const char16_t* units, int32_t count, int32_t p, int32_t s) noexcept {
    int32_t amount = LatinWrapBackoff(units, count, p, s);
    if (amount == 0) amount = NoLineStartBackoff(units, count, p, s);
    int32_t b = p - amount;
    if (!IsGraphemeContinuation(units, count, b)) return amount;
    // A break inside a character the user sees as one goes before it, or after it when it starts the line.
    int32_t back = b;
    while (back > s && IsGraphemeContinuation(units, count, back)) --back;
    // Moving back is allowed only if something stays on the line and no units were meant to hang.
    // If U+3002 at p is followed by U+FE00, the amount -1 becomes -2, so mark and selector stay
    // together.
    if (back > s && amount >= 0) return p - back;
    while (b < count && IsGraphemeContinuation(units, count, b)) ++b;
    // Going forward past the whole character always advances the line: for U+304B U+3099 with s =
    // 0 and p = 1 the result is -1, and the next line starts at 2.
    return p - b;
}

} // namespace Zantor
