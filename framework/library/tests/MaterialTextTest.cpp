/*
 * Checks text folding, word splitting, date conversion and kana composition, mostly against
 * independent models. The larger tests turn inputs into text lines, run a Python script over them
 * once, and compare answer i with input i, so inputs, lines and answers must keep one order and
 * one count. Smaller tables pin the rules that a model would not make obvious. Zone tests switch
 * the time zone of the whole process for as long as a guard object lives, so they cannot share the
 * process with other threads that use local time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>

#include "framework/library/catalog/ZTCatalogDateTime.h"
#include "framework/library/catalog/ZTSearchText.h"
#include "framework/library/material/ZTKanaComposition.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace materialtest;
using namespace std::string_view_literals;

namespace {

// The search form's rules, with NFKC standing for the half-width katakana table and its sound marks.
const char* const kSearchFormModel = R"PY(
import sys, unicodedata
def form(units):
    out = []; i = 0; n = len(units)
    while i < n:
        c = units[i]
        if 0xFF61 <= c <= 0xFF9F:
            if i + 1 < n and units[i + 1] in (0xFF9E, 0xFF9F):
                out.append(ord(unicodedata.normalize('NFKC', chr(c) + chr(units[i + 1]))[0])); i += 2; continue
            out.append(ord(unicodedata.normalize('NFKC', chr(c)))); i += 1; continue
        if 0x3041 <= c <= 0x3096: c += 0x60
        elif c == 0x3000: c = 0x20
        else:
            if 0xFF01 <= c <= 0xFF5E: c -= 0xFEE0
            if 0x41 <= c <= 0x5A: c += 32
        out.append(c); i += 1
    return out
for line in sys.stdin:
    line = line.strip()
    units = [] if line == '-' else [int(u, 16) for u in line.split()]
    r = form(units)
    print(' '.join('%x' % u for u in r) if r else '-')
)PY";

// Holds TZ at one zone for the lifetime of the object. The destructor sets UTC instead of the
// former value, so pins must not be nested: after an inner one ends, the outer zone would no
// longer be in force.
struct ZonePin {
    explicit ZonePin(const char* zone) {
        setenv("TZ", zone, 1);
        // The C library need not look at a changed TZ by itself; tzset makes it read the new
        // value.
        tzset();
    }
    ~ZonePin() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// Writes the fields as they are, neither padded nor normalised, so a minute of -30 reaches the
// Python model unchanged and an altered record shows up field by field.
std::string Text(const SDateTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

} // namespace

TEST(SearchText, SearchFormAgreesWithTheModelOnRandomTextsFromTheFoldedBlocks) {
    // A fixed seed gives the same inputs on each run. The engine's sequence is set by the
    // standard, and taking remainders avoids the library distributions, whose results may differ
    // between platforms.
    std::mt19937 random(20261218);
    // Inclusive ranges. The pair 0xFF9E, 0xFF9F has an entry of its own so that sound marks follow
    // other units often, and the last range reaches one unit beyond the half-width block on both
    // sides, where no folding may happen.
    const std::pair<char16_t, char16_t> blocks[] = {{0xFF61, 0xFF9F}, {0xFF9E, 0xFF9F}, {0x3041, 0x30FF},
                                                    {0xFF01, 0xFF5E}, {0x20, 0x7E},     {0x3000, 0x3000},
                                                    {0x4E00, 0x4E10}, {0xFF60, 0xFFA0}};
    // Edge cases that chance might miss: an empty text, a lone mark, marks that join their letter,
    // one that does not (U+FF71 U+FF9F), and a second mark after a pair that has already been
    // joined.
    std::vector<ZTString> inputs{ZTString(), U(u"\uFF9E"), U(u"\uFF76\uFF9E"), U(u"\uFF73\uFF9E"), U(u"\uFF71\uFF9F"),
                                 U(u"\uFF8A\uFF9F\uFF9E"), U(u"\uFF9C\uFF9E\uFF66\uFF9E")};
    for (int t = 0; t < 400; ++t) {
        ZTString s;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i) {
            const auto& b = blocks[random() % std::size(blocks)];
            // The + 1 keeps the last unit of the range reachable; for a range of one unit, such as
            // 0x3000, the remainder is then 0.
            const char16_t c = char16_t(b.first + random() % (b.second - b.first + 1));
            s.Append(&c, 1);
        }
        inputs.push_back(s);
    }
    std::vector<std::string> lines;
    for (const auto& s : inputs) lines.push_back(Units(s));
    const auto expected = testkit::RunPython(kSearchFormModel, lines);
    // Fatal, because the loop indexes the answers by input number.
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        // Old content in the output must be replaced, not extended.
        ZTString out(u"stale"sv);
        ToSearchForm(out, inputs[i]);
        EXPECT_EQ(Units(out), expected[i]) << "input " << lines[i];
    }
    // Three units shrink to two in place. If the output were cleared before the input had been
    // read, the result would be empty.
    ZTString same = U(u"\uFF76\uFF9EA");
    ToSearchForm(same, same);
    EXPECT_EQ(same.GetView(), u"\u30ACa") << "out may be the input";
}

TEST(SearchText, NaturalSortKeysPadEachDigitRunToEight) {
    // Runs are padded one by one, so v1.2 gets two padded numbers; a run of eight or more digits
    // stays as it is. Full-width digits are folded first: U+FF11 U+FF12 becomes 12, then 00000012.
    // With the padding a plain comparison puts 2 (00000002) before 12 (00000012).
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"Tone 12", u"tone 00000012"},
        {u"5", u"00000005"},
        {u"a123456789b", u"a123456789b"},
        {u"12345678", u"12345678"},
        {u"v1.2", u"v00000001.00000002"},
        {u"\uFF11\uFF12x", u"00000012x"},
        {u"", u""},
    };
    for (const auto& [in, key] : cases) {
        ZTString out;
        ToNaturalSortKey(out, U(in));
        EXPECT_EQ(out.GetView(), key) << Utf8(U(in));
    }
}

TEST(SearchText, SplitWordsKeepsQuotedPhrasesAndCutsTheRestAtBothSpaces) {
    struct Case {
        std::u16string_view text;
        std::vector<std::string> words;
    };
    // A quote ends the word before it even without a space, so x""y gives three words, the middle
    // one empty. Double spaces inside quotes survive. A quote that is not closed merely cuts: the
    // rest is split at spaces as usual.
    const Case cases[] = {
        {u"tone \"two words\" dot", {"tone", "two words", "dot"}},
        {u"  a\u3000\u3000b  ", {"a", "b"}},
        {u"open \"quote left", {"open", "quote", "left"}},
        {u"x\"\"y", {"x", "", "y"}},
        {u"\"a  b\"\"c\"", {"a  b", "c"}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        // Words are appended, so an entry already in the list has to stay in front.
        std::vector<std::shared_ptr<ZTString>> words{P(u"kept")};
        SplitSearchWords(words, U(c.text));
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(Texts(words), expected) << Utf8(U(c.text));
    }
    std::vector<std::shared_ptr<ZTString>> pieces{P(u"x")};
    // The answer 3 matches the full list, the x already there plus a and b; the outer spaces give
    // no empty pieces.
    EXPECT_EQ(SplitAtSpaces(pieces, U(u" a b ")), 3);
}

TEST(CatalogDateTime, TextFormsAndTheirFixedPositionParses) {
    // One-digit fields, so that both formats have to pad with zeros.
    const SDateTime t{2024, 3, 9, 7, 5, 1};
    ZTString compact, slash;
    FormatCompactDateTime(compact, t);
    FormatSlashDateTime(slash, t);
    EXPECT_EQ(compact.GetView(), u"20240309070501");
    EXPECT_EQ(slash.GetView(), u"2024/03/09 07:05:01");
    SDateTime back;
    ASSERT_TRUE(ParseCompactDateTime(back, compact));
    EXPECT_EQ(CompareDateTime(back, t), 0);
    ASSERT_TRUE(ParseSlashDateTime(back, ZTString("2024-03-09T07:05:01")));  // separators are not examined
    EXPECT_EQ(CompareDateTime(back, t), 0);

    // Six different values, so that a failed parse which had already written some fields would be
    // noticed.
    const SDateTime untouched{1, 2, 3, 4, 5, 6};
    // A one-digit month makes the text too short, as does the missing last digit. The x and the
    // minus sign stand where a digit must be; a general integer parser would take -024 as a
    // number.
    for (const char* bad : {"", "2024/3/09 07:05:01", "2024/03/09 07:05:0", "2024/03/09 07:05:x1", "-024/03/09 07:05:01"}) {
        SDateTime out = untouched;
        EXPECT_FALSE(ParseSlashDateTime(out, ZTString(bad))) << bad;
        EXPECT_EQ(CompareDateTime(out, untouched), 0) << bad;
    }
    // Empty, one digit short, and a letter O in the place of a zero.
    for (const char* bad : {"", "2024030907050", "20240309O70501"}) {
        SDateTime out = untouched;
        EXPECT_FALSE(ParseCompactDateTime(out, ZTString(bad))) << bad;
        EXPECT_EQ(CompareDateTime(out, untouched), 0) << bad;
    }
}

TEST(CatalogDateTime, ConversionsAgreeWithTheZoneDatabase) {
    // Both directions follow the zone's rules at the moment converted (summer time included).
    const char* const kZones[] = {"Asia/Tokyo", "Europe/Berlin", "America/New_York"};
    // The 2021 rows lie close to the Berlin clock changes: 01:30 universal on 28 March is already
    // 03:30 there. 2040 lies beyond a 32-bit time_t. The last two rows carry negative fields that
    // must be borrowed: 10 h -30 min is 09:30, and -1 s on 29 February 2000 is 28 February
    // 23:59:59.
    const SDateTime kTimes[] = {{2015, 6, 30, 9, 0, 0},   {2015, 1, 15, 12, 0, 0}, {2021, 3, 28, 1, 30, 0},
                                {2021, 10, 31, 0, 30, 0}, {1970, 1, 1, 0, 0, 0},   {2040, 7, 1, 23, 59, 59},
                                {2015, 6, 30, 10, -30, 0}, {2000, 2, 29, 0, 0, -1}};
    std::vector<std::string> lines;
    // Zones outside, times inside; the comparison loop has to nest the same way for its running
    // index to fit.
    for (const char* zone : kZones)
        for (const SDateTime& t : kTimes) lines.push_back(std::string(zone) + " " + Text(t));
    // The model returns the given fields unchanged when the universal moment lies before 1970.
    // Midnight of 1 January 1970 in Tokyo would be 15:00 on the day before in universal time, so
    // that half is printed as it came in.
    const char* const script = R"PY(
import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo
epoch = datetime(1970, 1, 1)
def show(d): return '%d %d %d %d %d %d' % (d.year, d.month, d.day, d.hour, d.minute, d.second)
for line in sys.stdin:
    f = line.split(); z = ZoneInfo(f[0]); v = [int(x) for x in f[1:]]
    moment = datetime(v[0], v[1], v[2]) + timedelta(hours=v[3], minutes=v[4], seconds=v[5])
    if moment < epoch: local = ' '.join(f[1:])
    else: local = show(moment.replace(tzinfo=timezone.utc).astimezone(z))
    universal = moment.replace(tzinfo=z).astimezone(timezone.utc).replace(tzinfo=None)
    print(local + ' | ' + (show(universal) if universal >= epoch else ' '.join(f[1:])))
)PY";
    const auto expected = testkit::RunPython(script, lines);
    ASSERT_EQ(expected.size(), lines.size());
    size_t i = 0;
    for (const char* zone : kZones) {
        // Scoped to one pass of the loop, so a pin has ended before the next zone is set.
        ZonePin pin(zone);
        for (const SDateTime& t : kTimes) {
            // Two copies, because both conversions change their argument in place.
            SDateTime local = t, universal = t;
            UniversalToLocalDateTime(local);
            LocalToUniversalDateTime(universal);
            EXPECT_EQ(Text(local) + " | " + Text(universal), expected[i]) << lines[i];
            ++i;
        }
    }
}

TEST(CatalogDateTime, SummerAndWinterTimesGoThereAndBack) {
    for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
        ZonePin pin(zone);
        // These times stay clear of the hours when clocks change, where one local time can stand
        // for two moments and the way back would not be unique. The late ones cross a date:
        // 23:59:59 on 31 December 2015 is already 2016 in Berlin.
        for (const SDateTime& t : {SDateTime{2024, 7, 15, 10, 0, 0}, SDateTime{2024, 1, 15, 10, 0, 0},
                                   SDateTime{2015, 8, 1, 23, 30, 0}, SDateTime{2015, 12, 31, 23, 59, 59}}) {
            SDateTime local = t;
            UniversalToLocalDateTime(local);
            SDateTime back = local;
            LocalToUniversalDateTime(back);
            EXPECT_EQ(Text(back), Text(t)) << zone << " " << Text(t) << " shown " << Text(local);
        }
    }
}

TEST(CatalogDateTime, RecordsOutsideTheCalendarOrBefore1970AreLeftAlone) {
    ZonePin pin("Asia/Tokyo");
    // Month 13, day 0, 30 February and day 32 do not exist, and the years 1399 and 10001 are
    // refused as well. Tokyo is nine hours off universal time, so a conversion made by mistake
    // would show in the fields.
    const SDateTime cases[] = {{2015, 13, 1, 0, 0, 0}, {2015, 6, 0, 0, 0, 0},  {2015, 2, 30, 0, 0, 0},
                               {1399, 6, 1, 0, 0, 0},  {10001, 1, 1, 0, 0, 0}, {2015, 6, 32, 0, 0, 0}};
    for (const SDateTime& c : cases) {
        SDateTime a = c, b = c;
        UniversalToLocalDateTime(a);
        LocalToUniversalDateTime(b);
        EXPECT_EQ(Text(a), Text(c));
        EXPECT_EQ(Text(b), Text(c));
    }
    // Local time would already be 08:00 on 1 January 1970, but the moment given lies before 1970,
    // and that decides.
    SDateTime before{1969, 12, 31, 23, 0, 0};
    UniversalToLocalDateTime(before);
    EXPECT_EQ(Text(before), "1969 12 31 23 0 0");
    SDateTime early{1970, 1, 1, 8, 59, 59};  // 1969-12-31 23:59:59 universal
    LocalToUniversalDateTime(early);
    EXPECT_EQ(Text(early), "1970 1 1 8 59 59");
    // The counter-check: under the same pin a valid record does move, from 9 to 18 hours.
    SDateTime tokyo{2015, 6, 30, 9, 0, 0};
    UniversalToLocalDateTime(tokyo);
    EXPECT_EQ(Text(tokyo), "2015 6 30 18 0 0");
}

TEST(KanaComposition, KindTwoComposesAsNfcDoesAndDropsMarksThatDoNotCompose) {
    std::vector<std::string> lines;
    std::vector<ZTString> inputs;
    // Pairs 191 units with both combining marks, 382 inputs, including units that take no mark.
    for (char16_t c = 0x3041; c <= 0x30FF; ++c)
        for (char16_t mark : {char16_t(0x3099), char16_t(0x309A)}) {
            const char16_t units[2] = {c, mark};
            inputs.emplace_back(units, 2);
            lines.push_back(Units(inputs.back()));
        }
    // The first character of the NFC form is the composed letter, or the bare base if nothing
    // composes, which is the same as dropping the mark. Pairs whose base is itself a sound mark
    // are skipped, since NFC would keep that mark.
    const auto expected = testkit::RunPython(R"PY(
import sys, unicodedata
for line in sys.stdin:
    a, b = (int(u, 16) for u in line.split())
    if a in (0x3099, 0x309A, 0x309B, 0x309C):
        print('skip'); continue
    nfc = unicodedata.normalize('NFC', chr(a) + chr(b))
    print('%x' % ord(nfc[0]))
)PY",
                                             lines);
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (expected[i] == "skip") continue;
        ZTString out;
        ComposeKanaSoundMarks(out, inputs[i], 2);
        EXPECT_EQ(Units(out), expected[i]) << lines[i];
    }

    // Marks that find no partner vanish, whether they lead the text, follow a Latin letter or come
    // second after a pair already composed. Kinds 2 and 3 must agree on these texts.
    const std::pair<std::u16string_view, std::u16string_view> rules[] = {
        {u"\u304B\u309A", u"\u304B"},       {u"a\u3099", u"a"},
        {u"\u3099\u304B", u"\u304B"},       {u"\u304B\u3099\u3099", u"\u304C"},
        {u"", u""},                         {u"\u306F\u309A\u30CF\u3099x", u"\u3071\u30D0x"},
    };
    for (const auto& [in, composed] : rules) {
        for (int32_t kind : {2, 3}) {
            ZTString out(u"stale"sv);
            ComposeKanaSoundMarks(out, U(in), kind);
            EXPECT_EQ(out.GetView(), composed) << Units(U(in)) << " kind " << kind;
        }
        ZTString copy;
        // Kind 1 copies the text with its marks, even those that would compose.
        ComposeKanaSoundMarks(copy, U(in), 1);
        EXPECT_EQ(copy.GetView(), in);
    }
    // No kind is passed here, so the function uses its own default; a composed result would have
    // length 1.
    ZTString onThisBuild;
    ComposeKanaSoundMarks(onThisBuild, U(u"\u304B\u3099"));
    EXPECT_EQ(onThisBuild.GetLength(), 2) << "this build reports kind 1: texts are copied";
}
