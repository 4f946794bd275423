// Line layout of the plain text engine: the break rules' cases, random texts against a Python model of the
// rules written apart from the code, the tables and classes against Debian's Unicode data, and the
// katakana conversions against Python's NFKC.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/ui/tests/RichInputTestKit.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/text/ZTLineBreakRules.h"

namespace {

using namespace Zantor;
using texttest::EngineFixture;
using texttest::U;

class TextInputLayout : public EngineFixture {
protected:
    // Lays the text out in a text area of the extent and answers the line starts.
    std::vector<int32_t> Starts(std::u16string_view text, int32_t extent, bool vertical = false) {
        input->SetFont(texttest::TestFont(vertical));
        input->SetFrame(vertical ? SRect{0, 0, 100, extent + 6} : SRect{0, 0, extent + 6, 100});
        input->SetSingleLine(0);
        input->SetText(U(text));
        std::vector<int32_t> starts;
        for (int32_t line = 1; line <= input->GetLineCount(); ++line) starts.push_back(input->GetLineStart(line));
        return starts;
    }
};

TEST_F(TextInputLayout, TheFaceHasItsFixedAdvances) {
    ZTFont font = texttest::TestFont();
    int32_t w = 0, h = 0;
    font.GetTextExtent(U(u"ab\u3042\uFF76"), 0, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(input->GetLinePitch(), 23);
}

TEST_F(TextInputLayout, BreakRuleCases) {
    struct Case {
        std::u16string text;
        int32_t extent;
        std::vector<int32_t> starts;
    };
    const Case cases[] = {
        // The word moves; the space stays on the first line.
        {u"ab cd", 40, {0, 3}},
        // U+3001 hangs on its line beyond the width.
        {u"\u3042\u3042\u3001\u3042", 40, {0, 3}},
        // U+FF01 takes the character before it along.
        {u"\u3042\u3042\uFF01\u3042", 40, {0, 1, 3}},
        // U+300C never ends a line.
        {u"\u3042\u300C\u3042\u3042", 40, {0, 1, 3}},
        // "re-use" breaks after the hyphen.
        {u"re-use", 50, {0, 3}},
        // A word longer than the line is split where it overflows.
        {u"abcdefgh", 30, {0, 3, 6}},
        // Hard breaks: CR LF counts once; CR, LF and FF each end a line.
        {u"a\r\nb\rc\nd\fe", 100, {0, 3, 5, 7, 9}},
        // A space overflowing after a word stays, with the break after it.
        {u"ab \ncd", 20, {0, 4}},
        // A character wider than the area stays on its own line (the last one too, as a hanging mark does).
        {u"\u3042\u3042", 15, {0, 1, 2}},
        {u"a\u3042b", 5, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(Starts(c.text, c.extent), c.starts) << texttest::Utf8(U(c.text));
}

// A weak no-line-start mark takes the character before it along: after a supplementary-plane character
// that is both halves of its pair, so a click at the start of the second line and a typed character
// keep the pair whole.
TEST_F(TextInputLayout, AMarkAfterAPairTakesTheWholePairToTheNextLine) {
    const std::u16string text = {u'\u3042', char16_t(0xD840), char16_t(0xDC0B), u'\uFF01'};
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        EXPECT_EQ(Starts(text, 50, vertical), (std::vector<int32_t>{0, 1}));
        // Breaking at the mark itself answers the same place.
        EXPECT_EQ(input->FindBreakPosition(0, 4, 50, true), 1);
    }
    Starts(text, 50);
    texttest::Click(*input, SPointD{3 + 1, double(3 + input->GetLinePitch() + 5)});
    SRange selection;
    input->GetSelection(selection);
    EXPECT_EQ(texttest::Range(selection), "{1,0}");
    input->HandleCharacter(u'x', 0);
    ZTString typed;
    input->GetText(typed);
    EXPECT_EQ(texttest::Utf8(typed), "<3042>x<D840><DC0B><FF01>");
}

TEST_F(TextInputLayout, SingleLineInputsHaveOneLine) {
    input->SetFrame(SRect{0, 0, 26, 100});
    input->SetSingleLine(1);
    input->SetText(U(u"a\r\nbcdefgh ij"));
    EXPECT_EQ(input->GetLineCount(), 1);
    SSize content;
    input->GetContentSize(content);
    EXPECT_EQ(content, (SSize{130, 20}));
}

TEST_F(TextInputLayout, LinesOfPositionsAndTheirStarts) {
    Starts(u"abc\r\ndef", 100);
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {3, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 2}, {-1, 2}};
    for (const auto& [position, line] : cases) EXPECT_EQ(input->GetLineOfPosition(position), line) << position;
    EXPECT_EQ(input->GetLineStart(3), 8);
}

TEST_F(TextInputLayout, WordAndParagraphRanges) {
    Set(u"ab12 \u3042\u3044\u30A2\u4E00.\r\nxy", 0);
    const std::pair<int32_t, SRange> words[] = {
        {0, {0, 4}}, {4, {4, 1}}, {5, {5, 2}}, {7, {7, 1}}, {8, {8, 1}}, {9, {9, 1}}, {10, {10, 2}}, {11, {10, 2}}, {14, {14, 0}}};
    for (const auto& [position, range] : words) {
        SRange r;
        input->GetWordRange(r, position);
        EXPECT_EQ(r, range) << position;
    }
    SRange p;
    input->GetParagraphRange(p, SRange{2, 1});
    EXPECT_EQ(p, (SRange{0, 12}));
    input->GetParagraphRange(p, SRange{13, 0});
    EXPECT_EQ(p, (SRange{12, 2}));
}

const std::string kLayoutModel = std::string("import math, sys\n") + texttest::kBreakRulesPython + R"(
for line in sys.stdin:
    width, text = line.split()
    W = int(width)
    s = [int(text[i:i + 4], 16) for i in range(0, len(text), 4)]
    n = len(s)
    starts, p, st, run = [0], 0, 0, 0.0
    while p < n:
        u = s[p]
        if ctrl(u) and not hard(u) and u != 0x09:
            p += 1
            continue
        if hard(u):
            p += 2 if u == CR and p + 1 < n and s[p + 1] == LF else 1
            starts.append(p); st = p; run = 0.0
            continue
        k = 2 if sur(u) and p + 1 < n else 1
        run += advance(s[p:p + k])
        if math.ceil(run) > W:
            b = p - wrap(s, n, p, st)
            if b <= st:
                b = p + k
                while b < n and joined(s, n, b): b += 1
            starts.append(b); st = b; run = 0.0; p = b
        else:
            p += k
    print(' '.join(map(str, starts)))
)";

TEST_F(TextInputLayout, RandomTextsAgreeWithTheModelInBothDirections) {
    const std::vector<std::u16string> pieces = {
        std::u16string{char16_t(0xD840), char16_t(0xDC00)},
        u"a", u"word", u"re-use", u" ", u"  ", u"\u3042", u"\u30A2\u30A4", u"\u4E00\u4E8C", u"\u3001", u"\u3002",
        u"\uFF01", u"\u300C", u"\u300D", u"(", u")", u",", u".", u"!", u"?", u"\u3005", u"\u30FC", u"\r\n", u"\n",
        u"\r", u"\uFF76", u"\uFF9E", u"\u2030", u"\u00B0", u"$", u"\u3014", u"\u0001",
        // The face's own combining mark (other marks would be measured with a fallback face's advances).
        u"\u304B\u3099", u"\u3099"};
    std::mt19937 random(54);
    std::vector<std::string> lines;
    std::vector<std::vector<int32_t>> got;
    for (int i = 0; i < 240; ++i) {
        std::u16string text;
        const int count = 1 + int(random() % 30);
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        const int32_t extent = 15 + int32_t(random() % 160);
        const bool vertical = i % 2 == 1;
        got.push_back(Starts(text, extent, vertical));
        std::ostringstream line;
        line << extent << ' ';
        for (char16_t u : text) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04X", unsigned(u));
            line << buf;
        }
        lines.push_back(line.str());
    }
    const auto answers = testkit::RunPython(kLayoutModel, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string mine;
        for (int32_t s : got[i]) mine += (mine.empty() ? "" : " ") + std::to_string(s);
        EXPECT_EQ(mine, answers[i]) << lines[i] << (i % 2 ? " (vertical)" : "");
    }
}

// ---- Tables and classes against Debian's Unicode data ----

const char* const kUnicodeChecks = R"(
import sys, unicodedata
def load(path):
    table = {}
    for line in open(path):
        line = line.split('#')[0].strip()
        if not line: continue
        r, v = [x.strip() for x in line.split(';')]
        a, b = (r.split('..') + [r])[:2]
        for c in range(int(a, 16), min(int(b, 16), 0xFFFF) + 1): table[c] = v
    return table
lb = load('/usr/share/unicode/LineBreak.txt')
eaw = load('/usr/share/unicode/EastAsianWidth.txt')
# The kinsoku tables follow the line-break classes, with their deliberate differences: the closing
# and opening quotation marks are quotes (QU) in Unicode, the hyphen U+2010 breaks after (BA).
allowed = {'start': {'CL', 'CP', 'IS', 'NS', 'PO', 'EX'}, 'weak': {'EX', 'IS', 'NS', 'PO'}, 'end': {'OP', 'PR'}}
deliberate = {0x2019: 'QU', 0x201D: 'QU', 0x2018: 'QU', 0x201C: 'QU', 0x2010: 'BA'}
for line in sys.stdin:
    kind, data = line.split()
    if kind in allowed:
        bad = [u for u in (int(x, 16) for x in data.split(','))
               if lb.get(u) not in allowed[kind] and deliberate.get(u) != lb.get(u)]
        print('ok' if not bad else kind + ' ' + ' '.join('%04X=%s' % (u, lb.get(u)) for u in bad))
    elif kind == 'wide':
        bits = bin(int(data, 16))[2:].zfill(65536)
        wide = lambda c: bits[c] == '1'
        cjk = lambda c: (0x1100 <= c <= 0x115F or 0x3000 <= c <= 0x9FFF or 0xF900 <= c <= 0xFAFF or
                         0xFF00 <= c <= 0xFF60 or 0xFFE0 <= c <= 0xFFE6 or 0xAC00 <= c <= 0xD7A3)
        bad = []
        for c in range(0x10000):
            if 0xD800 <= c <= 0xDFFF: continue
            e = eaw.get(c, 'N')
            # Narrow and half-width forms are measured alone; the half-width symbols U+FFE8 to U+FFEE
            # fall in the wide private and compatibility block deliberately.
            # the narrow brackets U+27E6 to U+27ED and the half-width Hangul U+FFA0 to U+FFDC lie inside
            # these wide blocks deliberately too.
            if e in ('Na', 'H') and wide(c) and not (0xFFE8 <= c <= 0xFFEE or 0x27E6 <= c <= 0x27ED or
                                                     0xFFA0 <= c <= 0xFFDC): bad.append(c)
            # The CJK blocks' wide and full-width characters share the wide advance, but the Yi block.
            if e in ('W', 'F') and cjk(c) and not 0xA000 <= c <= 0xA4CF and not wide(c): bad.append(c)
            if 0xA000 <= c <= 0xA4CF and wide(c): bad.append(c)
        print('ok' if not bad else 'wide ' + ' '.join('%04X' % c for c in bad[:60]))
    elif kind == 'kana':
        bad = []
        # Only the voiced forms of U+30AB to U+30DB and U+30A6 combine: wa and wo (U+FF9C, U+FF66) with the
        # voiced mark, which compose in NFKC, stay two characters deliberately.
        for item in data.split(','):
            c, m, full, combined = (int(x, 16) for x in item.split(':'))
            if m == 0xFF9E and c in (0xFF9C, 0xFF66): continue
            nfkc = unicodedata.normalize('NFKC', chr(c) + (chr(m) if m else ''))
            if combined:
                if len(nfkc) != 1 or ord(nfkc) != full: bad.append(item)
            elif m == 0 and nfkc != chr(full): bad.append(item)
            elif m and len(nfkc) == 1: bad.append(item)
        print('ok' if not bad else 'kana ' + ' '.join(bad[:20]))
    elif kind == 'hira':
        bad = [x for x in data.split(',') if unicodedata.name(chr(int(x.split(':')[1], 16))) !=
               unicodedata.name(chr(int(x.split(':')[0], 16))).replace('HIRAGANA', 'KATAKANA')]
        print('ok' if not bad else 'hira ' + ' '.join(bad[:20]))
)";

template <size_t N>
std::string HexList(const char16_t (&table)[N]) {
    std::string out;
    for (char16_t u : table) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : ",", unsigned(u));
        out += buf;
    }
    return out;
}

TEST(TextInputTables, AgreeWithTheUnicodeData) {
    std::vector<std::string> lines = {"start " + HexList(kNoLineStartUnits), "weak " + HexList(kWeakNoLineStartUnits),
                                      "end " + HexList(kNoLineEndUnits)};
    std::string bits;
    for (uint32_t c = 0; c < 0x10000; c += 4) {
        int nibble = 0;
        for (uint32_t k = 0; k < 4; ++k) nibble = nibble * 2 + (IsWideCharacter(char16_t(c + k)) ? 1 : 0);
        bits += "0123456789abcdef"[nibble];
    }
    lines.push_back("wide " + bits);
    std::string kana, hira;
    char buf[40];
    for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) {
        for (char16_t m : {char16_t(0), char16_t(0xFF9E), char16_t(0xFF9F)}) {
            std::snprintf(buf, sizeof buf, "%s%04X:%04X:%04X:%d", kana.empty() ? "" : ",", unsigned(c), unsigned(m),
                          unsigned(HalfWidthKatakanaToFullWidth(c, m)), m && CombinesWithMark(c, m) ? 1 : 0);
            kana += buf;
        }
    }
    for (char16_t c = 0x3041; c <= 0x3096; ++c) {
        std::snprintf(buf, sizeof buf, "%s%04X:%04X", hira.empty() ? "" : ",", unsigned(c), unsigned(HiraganaToKatakana(c)));
        hira += buf;
    }
    lines.push_back("kana " + kana);
    lines.push_back("hira " + hira);
    const auto answers = testkit::RunPython(kUnicodeChecks, lines);
    EXPECT_EQ(answers, std::vector<std::string>(lines.size(), "ok"));
}

TEST(TextInputTables, CharacterClassesAndPredicates) {
    const std::pair<char16_t, int32_t> classes[] = {
        {0x0001, 0},  {0x0D, 1},     {0x0C, 1},     {0x20, 2},     {0x09, 2},     {u'a', 3},     {0x00C0, 3},
        {u'!', 4},    {0x00A0, 4},   {0x0250, 4},   {0xFF66, 5},   {0x3041, 6},   {0x30FC, 7},   {0x30FB, 11},
        {0x4E00, 8},  {0xD800, 8},   {0x3000, 9},   {0xFF10, 10},  {0xFF41, 10},  {0x2000, 11},  {0x0300, 12},
        {0x007F, 0},  {0x30A1, 7},   {0x3097, 11},  {0xF900, 8},   {0x3400, 8},   {0x02B0, 12},  {0xFF5B, 11}};
    for (const auto& [unit, kind] : classes) EXPECT_EQ(GetCharacterClass(unit), kind) << std::hex << int(unit);
    EXPECT_TRUE(IsWideBreakCharacter(0xD840));
    EXPECT_FALSE(IsWideBreakCharacter(0xD800));
    EXPECT_FALSE(IsWideBreakCharacter(0x3008));
    EXPECT_TRUE(IsWideCharacter(0x3008));
    EXPECT_FALSE(IsWideCharacter(0xE000));
    EXPECT_TRUE(IsWideBreakCharacter(0xE000));
    EXPECT_TRUE(IsWideCharacter(0x2026));
    EXPECT_FALSE(IsWideBreakCharacter(0x2026));
}

} // namespace

TEST(TextInputTables, TateChuYokoCharactersArePrintableAsciiAndHalfWidthKanaButTheBrackets) {
    const std::u16string_view asciiOut = u"()<=>[]{}~";
    const std::u16string_view kanaOut = u"\uFF62\uFF63\uFF65";
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        const char16_t c = char16_t(u);
        bool expected = false;
        if (u >= 0x21 && u <= 0x7E) expected = asciiOut.find(c) == std::u16string_view::npos;
        if (u >= 0xFF61 && u <= 0xFF9F) expected = kanaOut.find(c) == std::u16string_view::npos;
        ASSERT_EQ(IsTateChuYokoCharacter(c), expected) << std::hex << u;
    }
}

// A wrap never starts a line inside a character the user sees as one: a letter with its combining marks,
// a character with its variation selector, an emoji sequence joined by U+200D, a flag's two regional
// indicators, a surrogate pair. Both text engines and the hit test's break search take the same rule.
namespace graphemewrap {

using namespace Zantor;

// One character as the user sees it, repeated: every line must start at a multiple of its length.
struct Cluster {
    const char* what;
    std::u16string units;
};

const Cluster kClusters[] = {
    {"a letter and a combining acute", u"e\u0301"},
    {"a letter and two combining marks", u"a\u0308\u0323"},
    {"a heart and its emoji selector", u"\u2764\uFE0F"},
    {"a kanji and a supplementary selector", u"\u845B\U000E0100"},
    {"a family joined by U+200D", u"\U0001F469\u200D\U0001F469\u200D\U0001F467"},
    {"a flag's two regional indicators", u"\U0001F1EF\U0001F1F5"},
    {"a kana and its combining voiced mark", u"\u304B\u3099"},
    {"a surrogate pair", u"\U00020000"},
};

std::u16string Repeated(const std::u16string& units, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i) out += units;
    return out;
}

// Where a layout started its lines inside a cluster.
std::string Inside(const std::vector<int32_t>& starts, size_t clusterLength) {
    std::string out;
    for (int32_t s : starts)
        if (size_t(s) % clusterLength != 0) out += " " + std::to_string(s);
    return out;
}

TEST(GraphemeWrap, TheBreakRulesMoveABreakInsideAClusterToItsStart) {
    for (const Cluster& c : kClusters) {
        const std::u16string text = u"ab" + Repeated(c.units, 3);
        const int32_t n = int32_t(text.size());
        for (int32_t p = 3; p < n; ++p) {
            for (const int32_t s : {0, 2}) {
                const int32_t b = p - WrapBackoff(text.data(), n, p, s);
                EXPECT_EQ((b - 2) % int32_t(c.units.size()), 0) << c.what << ": break at " << p << " from " << s;
                EXPECT_GT(b, s) << c.what;
            }
        }
        // A cluster that starts the line stays on it whole.
        const std::u16string alone = c.units + u"x";
        for (int32_t p = 1; p < int32_t(c.units.size()); ++p)
            EXPECT_EQ(p - WrapBackoff(alone.data(), int32_t(alone.size()), p, 0), int32_t(c.units.size())) << c.what;
    }
}

// A control (a line break, a tab) is a character of its own: a joiner or mark before or after it does not
// join it, so that no wrap moves into CR LF or past a break.
TEST(GraphemeWrap, ControlsStayCharactersOfTheirOwn) {
    const std::u16string texts[] = {u"b\u200D\r\nc", u"b\u0301\r\nc", u"b\u200D\tc", u"b\u200D\nc"};
    for (const std::u16string& text : texts) {
        const int32_t n = int32_t(text.size());
        EXPECT_FALSE(IsGraphemeContinuation(text.data(), n, 2)) << "unit 2 of " << texttest::Utf8(texttest::U(text));
        // A wrap at the joiner or mark, which starts the line with its letter, goes before the control.
        const int32_t b = 1 - WrapBackoff(text.data(), n, 1, 0);
        EXPECT_EQ(b, 2) << texttest::Utf8(texttest::U(text));
    }
}

class GraphemeWrapLayout : public texttest::EngineFixture {};

TEST_F(GraphemeWrapLayout, PlainLinesStartBetweenClusters) {
    for (const Cluster& c : kClusters) {
        const std::u16string text = Repeated(c.units, 40);
        for (int32_t extent = 12; extent <= 140; extent += 11) {
            input->SetFrame(SRect{0, 0, extent + 6, 100});
            input->SetSingleLine(0);
            input->SetText(texttest::U(text));
            std::vector<int32_t> starts;
            for (int32_t line = 1; line <= input->GetLineCount(); ++line) starts.push_back(input->GetLineStart(line));
            EXPECT_EQ(Inside(starts, c.units.size()), "") << c.what << " at " << extent;
            // The hit test's break search takes the same places.
            const int32_t found = input->FindBreakPosition(0, int32_t(text.size()), extent, true);
            EXPECT_EQ(found % int32_t(c.units.size()), 0) << c.what << " at " << extent;
        }
    }
}

class GraphemeWrapRich : public richinput::RichFixture {};

TEST_F(GraphemeWrapRich, AttributedLinesStartBetweenClusters) {
    for (const Cluster& c : kClusters) {
        const std::u16string text = Repeated(c.units, 40);
        for (int32_t extent = 12; extent <= 140; extent += 11) {
            input->SetFrame(SRect{0, 0, extent, 300});
            Set(text);
            input->Relayout();
            std::vector<int32_t> starts;
            for (int32_t i = 0; i < input->m_lineCount; ++i) starts.push_back(input->LineStartAt(i));
            EXPECT_EQ(Inside(starts, c.units.size()), "") << c.what << " at " << extent;
        }
    }
}

} // namespace graphemewrap
