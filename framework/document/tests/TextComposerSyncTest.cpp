/*
 * Checks how Sync brings a composer in line with an edited input and how much of its old state
 * survives. Sync answers with a pair: whether something changed and whether a full redraw is due.
 * The usual path is to set text and runs, synchronise, edit the same input, synchronise the same
 * composer again and then look at its words, line tables and rubies. A composer that has followed
 * many edits has to equal a fresh one on the same input. Further tests feed in ruby records and
 * runs whose lengths do not fit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/document/tests/ComposerTestKit.h"
#include "framework/document/text/composer/ZTQVTextRubyRecord.h"
#include "framework/ui/text/SRichRecords.h"

namespace composertest {
namespace {

using Edit = std::function<void(ZTRichTextInput&, ZTRichString&)>;

// kept has one entry per word of after, so its length is also the expected word count.
struct EditCase {
    const char* name;
    std::u16string before;
    Edit edit;
    // The words after the edit, "|" after each.
    std::u16string after;
    // Per word after the edit: 1 when it is the same word as before with its measure kept.
    std::vector<int> kept;
    int32_t fullRedraw;
};

void SetTextOf(ZTRichString& rich, std::u16string_view text) { rich.SetText(ZTString(text)); }

// Sets the colour flag alone, so a run of this record has no reason to cost a word its measure.
SRichCharacterAttributes ColourRecord() {
    SRichCharacterAttributes r;
    r.flags = SRichCharacterAttributes::kColorSet;
    r.red = 0xFFFF;
    return r;
}

class ComposerSyncTest : public ComposerTest {};

TEST_F(ComposerSyncTest, EditsReplaceOnlyTheChangedWords) {
    // The word right after an insertion counts as not kept: with X put into ABC, B reads 0 and C
    // reads 1. A deletion spares its neighbours, so A|C| reads 1 and 1. Colour keeps the three
    // measures but asks for a full redraw; outline costs the middle word its measure without
    // asking for one.
    const EditCase cases[] = {
        {"append", u"AB", [](auto&, auto& r) { r.AppendText(u"B", 1); }, u"A|B|B|", {1, 1, 0}, 0},
        {"X into ABC", u"ABC", [](auto&, auto& r) { r.InsertText(1, ZTString(u"X")); }, u"A|X|B|C|", {1, 0, 0, 1}, 0},
        {"delete B", u"ABC", [](auto&, auto& r) { r.DeleteText(SRange{1, 1}); }, u"A|C|", {1, 1}, 0},
        {"AB to AAB", u"AB", [](auto&, auto& r) { r.InsertText(1, ZTString(u"A")); }, u"A|A|B|", {1, 0, 0}, 0},
        {"CR LF", u"A", [](auto&, auto& r) { SetTextOf(r, u"A\r\nB"); }, u"A|\r\n|B|", {1, 0, 0}, 0},
        {"CR alone", u"A", [](auto&, auto& r) { SetTextOf(r, u"A\rB"); }, u"A|\r|B|", {1, 0, 0}, 0},
        {"LF alone", u"A", [](auto&, auto& r) { SetTextOf(r, u"A\nB"); }, u"A|\n|B|", {1, 0, 0}, 0},
        {"surrogate pair", u"AB", [](auto&, auto& r) { SetTextOf(r, u"A\U0001F600B"); }, u"A|\U0001F600|B|", {1, 0, 0}, 0},
        {"colour only", u"ABA",
         [](auto&, auto& r) { r.SetCharacterAttributesRun(SRange{1, 1}, 0, ColourRecord()); }, u"A|B|A|", {1, 1, 1}, 1},
        {"outline only", u"ABA", [](auto&, auto& r) { r.SetShortValue14Run(SRange{1, 1}, 0, 1); }, u"A|B|A|",
         {1, 0, 1}, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        input = MakeInput();
        // Automatic horizontal runs off: half-width neighbours would change their flags too.
        input->SetTateChuYoko(0);
        SetText(c.before);
        ZTQVText composer;
        Sync(composer);
        SRect bounds{}, full{};
        // Words get their measured width here. Without this call the widths would still be 0 at
        // the edit, and no word could count as kept.
        ASSERT_EQ(composer.Layout(bounds, full), 1);
        std::vector<const ZTQVTextWord*> before;
        // The address serves as a word's identity: a kept word keeps it even when its index moves.
        // The pointers are compared later, not followed.
        for (const auto& w : composer.words) before.push_back(w.get());
        c.edit(*input, Rich());
        const auto [changed, redraw] = Sync(composer);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(redraw, c.fullRedraw);
        EXPECT_EQ(Texts(composer), c.after);
        ASSERT_EQ(composer.words.size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i) {
            const ZTQVTextWord* w = composer.words[i].get();
            // No Layout has run since the edit, so a width of 0 means that Sync dropped the
            // measure, even if the word object is the same.
            const bool same = std::find(before.begin(), before.end(), w) != before.end() && w->measuredWidth != 0;
            EXPECT_EQ(same ? 1 : 0, c.kept[i]) << "word " << i;
        }
        for (const auto& w : composer.words)
            EXPECT_EQ(w->IsLineBreak(), w->text.GetView() == u"\r\n" || w->text.GetView() == u"\r" || w->text.GetView() == u"\n");
    }
}

TEST_F(ComposerSyncTest, NothingChangedAnswersZero) {
    SetText(u"AB\nA");
    ZTQVText composer;
    // The first Sync reports a change and a full redraw; the second, on untouched input, has to
    // find nothing, or an idle text would keep causing redraws.
    EXPECT_EQ(Sync(composer), std::make_pair(1, 1));
    EXPECT_EQ(Sync(composer), std::make_pair(0, 0));
}

TEST_F(ComposerSyncTest, AutomaticHorizontalRunsInVerticalText) {
    struct Case {
        std::u16string text;
        SRange composition;
        std::vector<int> flagged;
    };
    // With the limit at 2, the two digits between kana are flagged and three digits are too many.
    // In A12 the letter belongs to the same half-width run and makes it three as well. In the last
    // row the composition takes the 1 out, and the 2 left over is flagged as a run of one.
    const Case cases[] = {
        {u"\u304212\u3042", {0, 0}, {0, 1, 1, 0}},
        {u"\u3042123\u3042", {0, 0}, {0, 0, 0, 0, 0}},
        {u"A12\u3042", {0, 0}, {0, 0, 0, 0}},
        {u"\u304212\u3042", {1, 1}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text.begin(), c.text.end())));
        input = MakeInput(ZTFont::kStyleVertical);
        input->SetTateChuYoko(2);
        SetText(c.text);
        if (c.composition.length > 0) {
            // The input method's composition over the unit.
            input->SetSelection(SRange{c.composition.start, c.composition.length});
            input->UpdateComposition(ZTString(c.text.substr(size_t(c.composition.start), size_t(c.composition.length))),
                                     ZTString(), SRange{1, 0});
            SRange range{0, 0};
            input->GetCompositionRange(range);
            ASSERT_EQ(range.start, c.composition.start);
            ASSERT_EQ(range.length, c.composition.length);
        }
        ZTQVText composer;
        Sync(composer);
        EXPECT_TRUE(composer.textFlags & ZTQVText::kVertical);
        ASSERT_EQ(composer.words.size(), c.flagged.size());
        for (size_t i = 0; i < c.flagged.size(); ++i)
            EXPECT_EQ((composer.words[i]->flags & ZTQVTextWord::kTateChuYoko) ? 1 : 0, c.flagged[i]) << i;
    }
}

TEST_F(ComposerSyncTest, LineZeroNeverTakesSpacing) {
    SetText(u"A\nB\nA");
    Rich().SetParagraphLineSpacingRun(SRange{0, 5}, 0, 0, 7.0, 150.0);
    input->SetDisplayScale(2.0);
    ZTQVText composer;
    Sync(composer);
    EXPECT_EQ(composer.lineSpacing[0], 0.0);
    EXPECT_EQ(composer.lineSpacingPercentage[0], 100.0);
    EXPECT_EQ(composer.lineSpacing[1], 14.0);
    EXPECT_EQ(composer.lineSpacingPercentage[1], 150.0);
    EXPECT_EQ(composer.lineSpacing[2], 14.0);
    // Mode 0 at the start: fixed distances.
    EXPECT_FALSE(composer.textFlags & ZTQVText::kPercentLineSpacing);
    // Sizes and distances carry the scale.
    EXPECT_DOUBLE_EQ(composer.words[0]->size, 50.0);
}

TEST_F(ComposerSyncTest, TwoRubiesOverOneRangeKeepTheirRunOrder) {
    SetText(u"ABAB");
    // A reference to the input's own list, so appending to it changes the runs that Sync reads.
    ZTData& list = Rich().GetRunList(ZTRichString::kRichRuby);
    for (std::u16string_view text : {u"x", u"yy"}) {
        const SRichRubyRecord r = Ruby(text);
        std::vector<uint8_t> run(size_t(ZTRichString::kRunHeadSize + r.GetPayloadSize()), 0);
        // The run head holds start, length, a zero and the payload's size in bytes; the payload
        // follows directly. Range {1,2} covers words 1 and 2, as lastWord is inclusive.
        const int32_t head[4] = {1, 2, 0, r.GetPayloadSize()};
        std::memcpy(run.data(), head, sizeof head);
        r.Write(run.data() + ZTRichString::kRunHeadSize);
        list.Append(run.data(), int32_t(run.size()));
    }
    ASSERT_EQ(ZTRichString::RunCount(list), 2);
    ZTQVText composer;
    EXPECT_EQ(Sync(composer), std::make_pair(1, 1));
    ASSERT_EQ(composer.rubies.size(), 2u);
    for (const auto& r : composer.rubies) {
        EXPECT_EQ(r->firstWord, 1);
        EXPECT_EQ(r->lastWord, 2);
    }
    EXPECT_EQ(composer.rubies[0]->text.GetView(), u"x");
    EXPECT_EQ(composer.rubies[1]->text.GetView(), u"yy");
    // Two runs with equal ranges have to find their own rubies again, or an unchanged text would
    // report a change.
    EXPECT_EQ(Sync(composer), std::make_pair(0, 0));
}

TEST_F(ComposerSyncTest, RubyFieldsFromTheRecordAndTheDefaults) {
    SetText(u"ABAB");
    SRichRubyRecord defaults = Ruby(u"", 0, 0, 40, u"DejaVu Sans");
    input->SetDefaultRichRuby(defaults);
    input->SetDisplayScale(2.0);
    // Centred, even gaps with both ends, its own size; then one with nothing of its own.
    Rich().SetRichRubyRun(SRange{0, 2}, 0, Ruby(u"ab", 1, 8, 60, u"IPAGothic", 150, -50, 25));
    Rich().SetRichRubyRun(SRange{2, 2}, 0, Ruby(u"c", 3, 0, 0));
    ZTQVText composer;
    Sync(composer);
    ASSERT_EQ(composer.rubies.size(), 2u);
    const ZTQVTextRubi& a = *composer.rubies[0];
    EXPECT_EQ(a.text.GetView(), u"ab");
    EXPECT_EQ(a.faceName.GetView(), u"IPAGothic");
    EXPECT_DOUBLE_EQ(a.size, 30.0);  // 60 % of 25 x 2
    EXPECT_DOUBLE_EQ(a.shift, 3.0);
    EXPECT_DOUBLE_EQ(a.gap, -1.0);
    EXPECT_DOUBLE_EQ(a.fixedSpacing, 0.5);
    EXPECT_EQ(a.flags, ZTQVTextRubi::kAlignCenter | ZTQVTextRubi::kSpacingOuter);
    const ZTQVTextRubi& c = *composer.rubies[1];
    EXPECT_EQ(c.faceName.GetView(), u"DejaVu Sans");
    EXPECT_DOUBLE_EQ(c.size, 20.0);
    EXPECT_EQ(c.flags, ZTQVTextRubi::kSpacingFixed);
    EXPECT_EQ(c.firstWord, 2);
    EXPECT_EQ(c.lastWord, 3);

    // Changing the alignment alone redraws the ruby only.
    Rich().SetRichRubyRun(SRange{2, 2}, 0, Ruby(u"c", 2, 0, 0));
    // The marks are set by hand because nothing has been drawn here; a mark that is gone
    // afterwards was cleared by Sync. The changed ruby loses its mark and the first word keeps its
    // own.
    for (auto& w : composer.words) w->drawn = 1;
    composer.rubies[1]->drawn = 1;
    EXPECT_EQ(Sync(composer), std::make_pair(1, 0));
    EXPECT_EQ(composer.rubies[1]->flags, ZTQVTextRubi::kAlignEnd | ZTQVTextRubi::kSpacingFixed);
    EXPECT_EQ(composer.rubies[1]->drawn, 0);
    EXPECT_EQ(composer.words[0]->drawn, 1);
}

// Ruby records from documents or the clipboard: lengths that do not fit give empty strings.
TEST_F(ComposerSyncTest, RubyRecordLengthsThatDoNotFitReadAsEmpty) {
    struct Case {
        int16_t textLength, faceLength;
        size_t text, face;
    };
    // Text and face name share 499 units. 300 + 200 = 500 is one too many, which drops the name
    // but keeps the text, and a text of 499 leaves no unit for a name. A name of 201 is refused
    // although 3 + 201 would fit. A negative text length empties the text while the name of 5 is
    // still read.
    const Case cases[] = {
        {3, 5, 3, 5}, {-2, 5, 0, 5}, {3, -1, 3, 0}, {3, 201, 3, 0}, {300, 200, 300, 0}, {499, 1, 499, 0}, {500, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.textLength) + " " + std::to_string(c.faceLength));
        // The record's bytes as a stored payload: head, then 499 units.
        std::vector<uint8_t> payload(size_t(SRichRubyRecord::kHeadSize + 2 * SRichRubyRecord::kBufferUnits), 0);
        payload[0] = 0x04;
        payload[2] = 50;
        // The lengths are signed 16-bit values stored low byte first, at 10 and 12: -2 becomes FE
        // FF.
        payload[10] = uint8_t(c.textLength & 0xFF);
        payload[11] = uint8_t(uint16_t(c.textLength) >> 8);
        payload[12] = uint8_t(c.faceLength & 0xFF);
        payload[13] = uint8_t(uint16_t(c.faceLength) >> 8);
        // Writes the low byte of a 16-bit unit; the high byte is already zero.
        for (size_t i = 0; i < size_t(SRichRubyRecord::kBufferUnits); ++i) payload[size_t(SRichRubyRecord::kHeadSize) + 2 * i] = 'a';
        SQVRubyRecord read;
        ASSERT_TRUE(ReadRubyRecordPayload(payload.data(), int32_t(payload.size()), read));
        EXPECT_EQ(size_t(read.text.GetLength()), c.text);
        EXPECT_EQ(size_t(read.faceName.GetLength()), c.face);
        // The same lengths in a record held in memory.
        SRichRubyRecord record;
        std::fill(std::begin(record.buffer), std::end(record.buffer), u'a');
        record.textLength = c.textLength;
        record.faceNameLength = c.faceLength;
        const SQVRubyRecord held = ReadRubyRecord(record);
        EXPECT_EQ(size_t(held.text.GetLength()), c.text > 499 ? 0 : c.text);
        EXPECT_EQ(size_t(held.faceName.GetLength()), c.face);
    }
    // A payload cut short of the lengths it claims.
    std::vector<uint8_t> cut(size_t(SRichRubyRecord::kHeadSize + 4), 0);
    // Four bytes behind the head are room for two units against the ten claimed, so reading
    // succeeds with an empty text. Ten bytes in total end before the lengths at 10 to 13, and that
    // payload is refused.
    cut[10] = 10;
    SQVRubyRecord read;
    ASSERT_TRUE(ReadRubyRecordPayload(cut.data(), int32_t(cut.size()), read));
    EXPECT_EQ(read.text.GetLength(), 0);
    EXPECT_FALSE(ReadRubyRecordPayload(cut.data(), 10, read));
}

// ---- Random edits ----------------------------------------------------------------------------------------

void ExpectSameComposers(const ZTQVText& a, const ZTQVText& b) {
    // Compares what Sync derives from the input. Measures and boxes are left out, since one
    // composer may have been laid out and the other not. A failed ASSERT leaves just this helper,
    // before b is indexed by a's count.
    ASSERT_EQ(a.words.size(), b.words.size());
    EXPECT_EQ(a.textFlags, b.textFlags);
    for (size_t i = 0; i < a.words.size(); ++i) {
        const ZTQVTextWord& x = *a.words[i];
        const ZTQVTextWord& y = *b.words[i];
        SCOPED_TRACE("word " + std::to_string(i));
        EXPECT_EQ(x.text.GetView(), y.text.GetView());
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_EQ(x.faceName.GetView(), y.faceName.GetView());
        EXPECT_NEAR(x.size, y.size, 1e-8);
        EXPECT_TRUE(x.color == y.color);
        EXPECT_NEAR(x.tracking, y.tracking, 1e-8);
    }
    // k breaks make k + 1 lines. The line tables have a fixed size, so the loop stops at the
    // smaller number, and entries past the last line are not compared.
    int32_t lines = 1;
    for (const auto& w : b.words)
        if (w->IsLineBreak()) ++lines;
    // Lines the attributes reach; the entry after a closing break counts too.
    for (int32_t l = 0; l < std::min(lines, ZTQVText::kLineTableSize); ++l) {
        SCOPED_TRACE("line " + std::to_string(l));
        EXPECT_NEAR(a.lineSpacing[l], b.lineSpacing[l], 1e-8);
        EXPECT_NEAR(a.lineSpacingPercentage[l], b.lineSpacingPercentage[l], 1e-8);
        EXPECT_EQ(a.lineAlignment[l], b.lineAlignment[l]);
    }
    ASSERT_EQ(a.rubies.size(), b.rubies.size());
    for (size_t i = 0; i < a.rubies.size(); ++i) {
        const ZTQVTextRubi& x = *a.rubies[i];
        const ZTQVTextRubi& y = *b.rubies[i];
        SCOPED_TRACE("ruby " + std::to_string(i));
        EXPECT_EQ(x.firstWord, y.firstWord);
        EXPECT_EQ(x.lastWord, y.lastWord);
        EXPECT_EQ(x.text.GetView(), y.text.GetView());
        EXPECT_EQ(x.faceName.GetView(), y.faceName.GetView());
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_NEAR(x.size, y.size, 1e-8);
        EXPECT_NEAR(x.gap, y.gap, 1e-8);
        EXPECT_NEAR(x.shift, y.shift, 1e-8);
        EXPECT_NEAR(x.fixedSpacing, y.fixedSpacing, 1e-8);
    }
}

TEST_F(ComposerSyncTest, RandomEditsEndWhereAFreshComposerStarts) {
    // The fixed seed brings a failing sequence back on the next run.
    std::mt19937 random(20261219);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const std::u16string alphabet = u"AB\u3042\u30441\u3001\u300C\r\n \U0001F600";
    const char16_t* faces[] = {u"QvSquare", u"DejaVu Sans", u"IPAGothic"};
    SetText(u"AB\u3042\nBA");
    ZTQVText composer;
    Sync(composer);
    SRect bounds{}, full{};
    composer.Layout(bounds, full);
    for (int step = 0; step < 200; ++step) {
        ZTRichString& rich = Rich();
        const int32_t n = rich.GetLength();
        // The start lies in 0..n-1 and the length in 1..min(6, n - start), so the range stays
        // inside the text: with n = 7 and start 5 the length is 1 or 2. An empty text gives {0,0}.
        auto someRange = [&] {
            const int32_t start = n ? pick(n) : 0;
            return SRange{start, n ? 1 + pick(std::max(1, std::min(6, n - start))) : 0};
        };
        // Three picks in twelve insert one to four characters and one deletes up to six units, so
        // the text tends to grow over the 200 steps; the check for more than 40 words at the end
        // relies on that.
        switch (pick(12)) {
        case 0:
        case 1:
        case 2: {
            std::u16string text;
            for (int k = 1 + pick(4); k > 0; --k) {
                const size_t at = size_t(pick(int(alphabet.size())));
                // Picking either half of the emoji inserts the whole pair, so the alphabet itself
                // never yields half of one. Insert positions and delete ranges count units,
                // though, and can still cut a pair or a CR LF apart.
                text += IsHighSurrogate(alphabet[at]) ? alphabet.substr(at, 2)
                        : IsLowSurrogate(alphabet[at]) ? alphabet.substr(at - 1, 2)
                                                        : alphabet.substr(at, 1);
            }
            rich.InsertText(n ? pick(n + 1) : 0, ZTString(text));
            break;
        }
        case 3:
            if (n) rich.DeleteText(someRange());
            break;
        case 4: {
            SRichCharacterAttributes r;
            r.flags = uint16_t(pick(4) | (pick(2) ? SRichCharacterAttributes::kColorSet : 0) |
                               (pick(3) == 0 ? SRichCharacterAttributes::kSizeIsPercent : 0));
            r.red = uint16_t(pick(65536));
            r.size = pick(3) ? 0.0 : double(10 + pick(30));
            r.SetFaceName(ZTString(faces[pick(3)]));
            if (n) rich.SetCharacterAttributesRun(someRange(), 0, r);
            break;
        }
        case 5:
            if (n) rich.SetUnderlineRun(someRange(), 0, pick(2));
            if (n) rich.SetShortValue14Run(someRange(), 0, pick(3));
            break;
        case 6:
            if (n) rich.SetParagraphLineSpacingRun(someRange(), 0, pick(2), double(pick(20)), double(50 + pick(150)));
            break;
        case 7:
            if (n) rich.SetCharacterSpacingRun(someRange(), 0, double(pick(9) - 4));
            break;
        case 8:
            if (n) rich.SetParagraphAlignmentRun(someRange(), 0, pick(3));
            break;
        case 9:
            if (n) rich.SetRichRubyRun(someRange(), 0, Ruby(pick(4) ? u"xy" : u"", pick(4), 4 * pick(4), 30 + pick(40),
                                                            pick(2) ? u"" : u"IPAGothic", pick(200), pick(100), pick(50)));
            if (n && pick(3) == 0) rich.ClearRichRubyRuns(someRange());
            break;
        case 10:
            FlipDirection(*input, pick(3));
            break;
        default:
            input->SetAntiAlias(pick(3));
            input->SetDisplayScale(pick(2) ? 1.0 : 1.5);
            break;
        }
        // Synchronising after each step gives the composer 200 small differences to follow instead
        // of one large one. Layout joins in at steps 0, 25 and so on, which mixes measured words
        // with new ones.
        Sync(composer);
        if (step % 25 == 0) composer.Layout(bounds, full);
    }
    // Built by a single Sync from the final input, this composer carries no trace of the edits and
    // serves as the expected state.
    ZTQVText fresh;
    Sync(fresh);
    // The edits leave a text worth comparing.
    EXPECT_GT(fresh.words.size(), 40u);
    EXPECT_FALSE(fresh.rubies.empty());
    ExpectSameComposers(composer, fresh);
}

} // namespace
} // namespace composertest

namespace composertest {
namespace {

// A ruby run of the given payload at the range, appended to the list.
void AppendRubyRun(ZTData& list, SRange range, const std::vector<uint8_t>& payload) {
    // The payload is stored as given, with no check that it is long enough for a ruby, because the
    // tests below need such runs.
    std::vector<uint8_t> run(size_t(ZTRichString::kRunHeadSize) + payload.size(), 0);
    const int32_t head[4] = {range.start, range.length, 0, int32_t(payload.size())};
    std::memcpy(run.data(), head, sizeof head);
    std::copy(payload.begin(), payload.end(), run.begin() + ZTRichString::kRunHeadSize);
    list.Append(run.data(), int32_t(run.size()));
}

std::vector<uint8_t> RubyPayload(std::u16string_view text) {
    const SRichRubyRecord r = Ruby(text);
    std::vector<uint8_t> payload(size_t(r.GetPayloadSize()), 0);
    r.Write(payload.data());
    return payload;
}

// Half a surrogate pair has no printable form, so traces show hex. Four digits, a space and the
// terminator take 6 of the 8 bytes.
std::string Hex(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X ", unsigned(u));
        out += buf;
    }
    return out;
}

class ComposerRubyRunTest : public ComposerTest {
protected:
    // "ABCD" with a ruby run {0,1} of a 4-byte payload, shorter than a ruby head, and {2,2} ruby "x".
    ZTData ShortThenRuby() {
        // With the short run first, the readable one is run 1 in the list but ruby 0 in the
        // composer, so code that mixes up the two indexes gives a wrong result.
        ZTData list;
        AppendRubyRun(list, SRange{0, 1}, {1, 2, 3, 4});
        AppendRubyRun(list, SRange{2, 2}, RubyPayload(u"x"));
        return list;
    }
    std::vector<std::string> Rubies(const ZTQVText& composer) {
        std::vector<std::string> out;
        for (const auto& r : composer.rubies)
            out.push_back(std::to_string(r->firstWord) + "-" + std::to_string(r->lastWord) + " " +
                          std::string(r->text.GetView().begin(), r->text.GetView().end()));
        return out;
    }
};

} // namespace

// Another process's rich clipboard items with a ruby run too short for its head: the reader refuses them.
TEST_F(ComposerRubyRunTest, TheRichClipboardRefusesARubyShorterThanItsHead) {
    SRichClipboardItems items;
    items.text = ZTString(u"ABCD");
    items.runs[ZTRichString::kRichRuby - 1] = ShortThenRuby();
    items.hasRuns[ZTRichString::kRichRuby - 1] = true;
    ZTRichString text;
    ZTFont font(ZTString("QvSquare"), 25, 0);
    ZTRGBColor color;
    // Reading the items and checking the list alone both have to refuse the run; 4 is the length
    // of ABCD.
    EXPECT_FALSE(ZTRichTextInput::ReadRichItems(items, text, font, color));
    EXPECT_FALSE(ZTRichString::CheckRunList(items.runs[ZTRichString::kRichRuby - 1], ZTRichString::kRichRuby, 4));
    // Whole heads are still taken.
    ZTData whole;
    AppendRubyRun(whole, SRange{2, 2}, RubyPayload(u"x"));
    items.runs[ZTRichString::kRichRuby - 1] = whole;
    EXPECT_TRUE(ZTRichTextInput::ReadRichItems(items, text, font, color));
    EXPECT_EQ(text.CountRichRubyRuns(), 1);
}

// An unreadable ruby run never stands for a ruby: synchronised twice, then edited, the composer keeps one
// ruby per readable run, with the run's text.
TEST_F(ComposerRubyRunTest, UnreadableRubyRunsAreLeftOutOfBothPasses) {
    SetText(u"ABCD");
    // Assigned straight into the list, past the check that the clipboard reader makes, so that
    // Sync itself meets the short run.
    Rich().GetRunList(ZTRichString::kRichRuby) = ShortThenRuby();
    ZTQVText composer;
    Sync(composer);
    EXPECT_EQ(Rubies(composer), std::vector<std::string>{"2-3 x"});
    // Now a ruby from the first pass exists and has to be matched to run 1 again, not to the short
    // run 0.
    Sync(composer);
    EXPECT_EQ(Rubies(composer), std::vector<std::string>{"2-3 x"}) << "the second synchronisation";
    // The readable run's text changes: the ruby follows it.
    ZTData edited;
    AppendRubyRun(edited, SRange{0, 1}, {1, 2, 3, 4});
    AppendRubyRun(edited, SRange{2, 2}, RubyPayload(u"yz"));
    Rich().GetRunList(ZTRichString::kRichRuby) = edited;
    Sync(composer);
    EXPECT_EQ(Rubies(composer), std::vector<std::string>{"2-3 yz"});
    // And a composer made fresh on the same input agrees.
    ZTQVText fresh;
    Sync(fresh);
    EXPECT_EQ(Rubies(fresh), Rubies(composer));
}

// Synchronised on a text that ends in half a pair and then on the whole pair (and the other way round),
// the composer holds the words a fresh one makes: a pair (and CR LF) is one word, never split.
TEST_F(ComposerRubyRunTest, AnEditNeverLeavesAPairSplitAcrossWords) {
    const char16_t hi = 0xD83D, lo = 0xDE00;
    // In A,hi to A,hi,lo the old text is a prefix of the new one; in A,B,lo,C to A,hi,lo,C the
    // units lo,C are a common tail. Matching unit by unit would keep the half as a word of its own
    // in both, so the reused part has to end at a word's edge in the old and the new text.
    const std::u16string texts[][2] = {
        {{u'A', hi}, {u'A', hi, lo}},
        {{u'A', u'B', lo, u'C'}, {u'A', hi, lo, u'C'}},
        {{u'A', hi, u'B'}, {u'A', hi, lo, u'B'}},
        {{hi, u'C'}, {hi, lo, u'C'}},
        {{u'A', hi, u'x'}, {u'A', hi, lo, u'x'}},
        // CR LF is one word as well.
        {{u'A', u'\r'}, {u'A', u'\r', u'\n'}},
        {{u'A', u'B', u'\n', u'C'}, {u'A', u'\r', u'\n', u'C'}},
    };
    for (const auto& pair : texts) {
        // In reverse the pair breaks up, and its single word has to give way to one for the half
        // that stays.
        for (const bool reversed : {false, true}) {
            const std::u16string& first = pair[reversed ? 1 : 0];
            const std::u16string& second = pair[reversed ? 0 : 1];
            SCOPED_TRACE(Hex(first) + " then " + Hex(second));
            SetText(first);
            ZTQVText composer;
            Sync(composer);
            SetText(second);
            Sync(composer);
            ZTQVText fresh;
            Sync(fresh);
            EXPECT_EQ(Texts(composer), Texts(fresh));
        }
    }
    // Half a pair before a plain character is a word of its own.
    SetText(std::u16string{u'A', hi, u'B'});
    ZTQVText fresh;
    Sync(fresh);
    EXPECT_EQ(Texts(fresh), (std::u16string{u'A', u'|', hi, u'|', u'B', u'|'}));
}

} // namespace composertest
