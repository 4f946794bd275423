// The attributed-text engine and its owner: notifications and answers, focus and mouse, attributed text
// through the clipboard (also between two processes and from hostile items), pasting's preparation and
// faces.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTMixedFont.h"
#include "framework/platform/ClipboardServicesWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/tests/FrameworkTeardown.h"
#include "framework/ui/tests/RichInputTestKit.h"
#include "framework/ui/text/RichBytes.h"
#include "framework/ui/text/ZTTextUndo.h"
#include "testkit/ChildProcess.h"
#include "testkit/PythonOracle.h"
#include "testkit/RecordingGraphicContext.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"

namespace {

using namespace Zantor;
using namespace richinput;

std::string Hex(const ZTData& d) { return testkit::Hex(d.GetBytes(), size_t(d.GetSize())); }

// The text and the eighteen lists of an attributed text, one line.
std::string Describe(const ZTRichString& r) {
    std::string out;
    // AnotherProcessPastesWhatThisOneCopied has the child send this string back as a single
    // message, so a line break in the text is spelled out as <0A> instead of splitting it.
    for (char c : texttest::Utf8(r.GetText())) out += c == '\n' ? std::string("<0A>") : std::string(1, c);
    // Empty lists are left out, so a text that carries no runs describes as its text alone. The
    // tests on refused items rely on that: "[plain]" proves that not one list came along, because
    // a surviving one would append its number and bytes.
    for (int32_t k = 1; k <= 18; ++k)
        if (r.GetRunList(k).GetSize() > 0) out += " " + std::to_string(k) + ":" + Hex(r.GetRunList(k));
    return out;
}

SRichCharacterAttributes Attributes(double size, uint16_t flags, std::u16string_view face = u"") {
    SRichCharacterAttributes r;
    r.flags = flags;
    r.size = size;
    r.SetFaceName(ZTString(face));
    return r;
}

// An owner under a logging root that logs every notification of the engine with its parameters and
// answers as told.
class RichOwner : public RichFixture {
protected:
    // Each engine notification used here gets a handler whose suffix shows the parameters the
    // tests care about. The root is cleared last, so that tests comparing its recorded calls see
    // only what they caused themselves.
    void SetUp() override {
        RichFixture::SetUp();
        root = RootOver(owner);
        using R = ZTRichTextInput;
        Log(R::RichTextCompositionEnd, "CompositionEnd", [this](ZTEncyclopedia& p) {
            // The answer is written as an unsigned value. AnswersOfAnotherTypeReadAsAbsent shows
            // that the same 1 written as an int does not count.
            if (handleCompositionEnd) p.SetUnsignedValue(R::RichTextParamHandled, 1);
            return std::string();
        });
        Log(R::RichTextRunSelected, "RunSelected", [](ZTEncyclopedia&) { return std::string(); });
        Log(R::RichTextCaretRequest, "CaretRequest", [](ZTEncyclopedia&) { return std::string(); });
        Log(R::RichTextDrawObject, "DrawObject", [](ZTEncyclopedia& p) {
            int32_t index = 0, size = 0;
            p.GetIntValue(R::RichTextParamIndex, index);
            p.GetIntValue(R::RichTextParamObjectSize, size);
            return " " + std::to_string(index) + " size " + std::to_string(size);
        });
        Log(R::RichTextEmbeddedData, "EmbeddedData", [this](ZTEncyclopedia& p) {
            int32_t id = 0;
            std::shared_ptr<ZTData> data;
            p.GetIntValue(R::RichTextParamEmbeddedId, id);
            p.GetValue(R::RichTextParamEmbeddedData, data);
            // Objects with an odd id get no answer at all, which the engine takes as a refusal. Of
            // the ids 1, 2 and 3, only object 2 therefore survives a paste.
            if (id % 2 == 0) p.SetUnsignedValue(R::RichTextParamHandled, keepEvenObjects ? 1u : 0u);
            // A size of -1 stands for a data parameter that was not there, which keeps it apart
            // from data of zero bytes.
            return " " + std::to_string(id) + " data " + std::to_string(data ? data->GetSize() : -1);
        });
        root->Clear();
    }
    void TearDown() override {
        // The handlers capture this fixture and append to its log, so they are cut off before the
        // base class starts taking the owner and engine apart.
        for (auto& c : logged) c.disconnect();
        RichFixture::TearDown();
    }
    // Connects one handler for a notification and keeps the connection for TearDown. The handler
    // first lets describe read or answer the parameters, then logs the name with the returned
    // suffix. A suffix brings its own leading space, so an empty one leaves the bare name, as in
    // "CompositionEnd".
    template <class Describe>
    void Log(ZTIdentifier& id, const std::string& name, Describe describe) {
        logged.push_back(owner->ConnectSenderHandler(
            [this, name, describe](ZTEvent& e) -> uint32_t {
                ZTEncyclopedia& p = e.GetParameters();
                log.push_back(name + describe(p));
                return 1;
            },
            id.Get()));
    }
    // Opens or updates a composition with the caret behind its last unit: two units of text give
    // the selection {2, 0}. The second string has a fixed length of two units, and no test here
    // composes more text than that.
    void Compose(std::u16string_view text) {
        input->UpdateComposition(ZTString(text), ZTString(u"\x01\x01"), SRange{int32_t(text.size()), 0});
    }
    SRange Selection() {
        SRange s;
        input->GetSelection(s);
        return s;
    }
    // Hands a focus event with nothing but its kind straight to the engine, bypassing the view
    // tree. The root's recorded calls then come from the engine's own reaction to the change.
    uint32_t Focus(uint32_t kind) {
        ZTEvent e;
        e.SetKind(kind);
        return input->HandleFocus(e);
    }

    std::shared_ptr<viewtest::TestRootView> root;
    std::vector<boost::signals2::connection> logged;
    // One entry per notification in the order of arrival. Tests compare the whole list, so those
    // that cause notifications while setting up clear it first.
    std::vector<std::string> log;
    bool handleCompositionEnd = false;
    bool keepEvenObjects = true;
};

TEST_F(RichOwner, AHandledCompositionEndKeepsTheCompositionOpen) {
    Set(u"abc");
    input->SetSelection(SRange{3, 0});
    Compose(u"\u304b");
    handleCompositionEnd = true;
    // The commit asks the owner first and does nothing more once that answers "handled". The
    // composition stays open, and the same call can close it later when the owner lets it through.
    input->CommitComposition();
    EXPECT_EQ(log, std::vector<std::string>{"CompositionEnd"});
    EXPECT_TRUE(input->IsComposing());
    handleCompositionEnd = false;
    input->CommitComposition();
    EXPECT_FALSE(input->IsComposing());
    // The second commit was announced as well. Clearing the log here lets the last check tell that
    // a commit without an open composition does not notify the owner.
    log.clear();
    input->CommitComposition();
    EXPECT_TRUE(log.empty()) << "nothing open, nothing asked";
}

TEST_F(RichOwner, FocusLossCommitsAndKeepsTheSelectionGainDoesNotSelect) {
    Set(u"abcdef");
    input->SetSelection(SRange{1, 2});
    // This replaces the selection {1,2}, so the composition starts behind the last letter. Its two
    // units then occupy {6,2}, the range expected to be selected after the focus is lost.
    input->SetSelection(SRange{6, 0});
    Compose(u"\u304b\u306a");
    root->Clear();
    EXPECT_EQ(Focus(KeyboardFocusLostEvent), 1u);
    EXPECT_FALSE(input->IsComposing());
    EXPECT_EQ(texttest::Range(Selection()), "{6,2}") << "the committed composition stays selected";
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "abcdef<304B><306A>");
    EXPECT_EQ(root->calls, std::vector<std::string>{"EndTextInput 2"});
    root->Clear();
    // A selection in the middle makes a difference visible: an engine that selected everything on
    // gaining the focus would report {0,8} here instead of {2,1}.
    input->SetSelection(SRange{2, 1});
    EXPECT_EQ(Focus(KeyboardFocusGainedEvent), 1u);
    EXPECT_EQ(texttest::Range(Selection()), "{2,1}");
    EXPECT_EQ(root->calls, std::vector<std::string>{"BeginTextInput 2"});
    EXPECT_TRUE(input->IsBlinking());
    // Losing the focus goes through the same question to the owner as a direct commit. It is asked
    // once, and gaining the focus adds no second one.
    EXPECT_EQ(std::count(log.begin(), log.end(), "CompositionEnd"), 1);
}

TEST_F(RichOwner, ADoubleClickInAUnitRunSelectsTheRun) {
    Set(u"abcdefgh");
    SRichUnitRun run;
    run.SetUnits(ZTString(u"u"));
    // The run covers units 2 to 5, and the caret set next at 3 lies inside it. The click then has
    // to widen the empty selection to the full run {2,4}, not to a word of the text, which would
    // be all eight letters.
    input->SetUnitRun(SRange{2, 4}, 2, run);
    input->SetSelection(SRange{3, 0});
    ZTMouseEventParameter click(LeftButtonDoubleClickEvent);
    ZTEvent e;
    click.WriteTo(e);
    EXPECT_EQ(input->HandleMouseButton(e), 1u);
    EXPECT_EQ(texttest::Range(Selection()), "{2,4}");
    EXPECT_EQ(log, std::vector<std::string>{"RunSelected"});
}

TEST_F(RichOwner, CaretRedrawsOfAnOwnerManagedLayoutAreAskedOfTheOwner) {
    Set(u"abc");
    // In this mode the engine sends a request to its owner instead of invalidating the view
    // itself, which is why the root must have recorded no invalidation at all.
    input->SetLineHeightMode(2);
    input->InvalidateCaret();
    // The old caret is passed with differing rectangles and numbers on purpose. Together with the
    // call above, four calls produce only two requests, so an old caret is not reported in every
    // case.
    input->InvalidateOldCaret(SRect{0, 0, 2, 20}, 5, 0);
    input->InvalidateOldCaret(SRect{0, 0, 0, 0}, 0, 0);
    input->InvalidateOldCaret(SRect{0, 0, 2, 20}, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"CaretRequest", "CaretRequest"}));
    EXPECT_TRUE(root->invalidated.empty());
    // Back in mode 0 the same call takes the other path: the view is invalidated directly and the
    // log stays at its two entries.
    input->SetLineHeightMode(0);
    input->InvalidateCaret();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(root->invalidated.empty());
}

TEST_F(RichOwner, AnObjectsDataLengthCountsOnlyAsFarAsItsRecord) {
    Set(u"a b");
    // The record's head takes 36 bytes, with the data length at offset 32 and the data behind it.
    // Cut to 48 bytes, the record holds 12 bytes of data while its length field claims 100000. The
    // owner is told 40 + 12 = 52, so the size follows what is really there.
    std::vector<uint8_t> record = ObjectRecord(10, 10);
    record.resize(48);
    rich::Put32(record.data() + 32, 100000);
    testkit::RecordingGraphicContext context;
    input->DrawInlineObject(context, 1, SPoint{0, 0}, 20, record, nullptr, 1.0);
    EXPECT_EQ(log, std::vector<std::string>{"DrawObject 1 size 52"});
}

// ---- Pasting's preparation -----------------------------------------------------------------------------------

TEST_F(RichOwner, PreparationMakesSizesRelativeAndCompletesFacesAndColours) {
    ZTRichString text;
    text.SetText(ZTString(u"abcdefgh"));
    // The three records cover the cases of a size: 33 without the percentage flag 0x200, 80 with
    // it, and 12 under another flag beside an overlong face. Units 4, 5 and 7 stay without a
    // record, so that both an inner gap and one at the end have to be filled.
    text.SetCharacterAttributesRun(SRange{0, 2}, 2, Attributes(33, 0));
    text.SetCharacterAttributesRun(SRange{2, 2}, 2, Attributes(80, 0x200, u"Own"));
    text.SetCharacterAttributesRun(SRange{6, 1}, 2, Attributes(12, 0x100, std::u16string(600, u'f')));
    input->SetFont(ZTFont(ZTString(u"QvTextFace"), 20, 0));
    // This font stands for the one the text was copied with. Its size 10 is measured against the
    // engine's 20, and its face of 520 units is longer than a record can take.
    const ZTFont clipboardFont(ZTString(std::u16string(520, u'c')), 10, 0);
    input->PrepareRichPaste(text, clipboardFont, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    SRichCharacterAttributes r;
    SRange range;
    ASSERT_GT(text.GetCharacterAttributes(0, r, &range), 0);
    EXPECT_EQ(texttest::Range(range), "{0,2}");
    EXPECT_EQ(r.flags & 0x300, 0x300);
    // With flags 0 the record's own 33 does not enter the calculation, so the result is the same
    // as for units that had no record.
    EXPECT_EQ(r.size, 50.0) << "10 / 20 x 100, whatever size it had";
    EXPECT_EQ(r.faceNameLength, 499) << "the clipboard font's face, cut";
    ASSERT_GT(text.GetCharacterAttributes(2, r), 0);
    EXPECT_EQ(r.size, 40.0) << "a percentage is rescaled: 10 x 80 / 20";
    EXPECT_EQ(texttest::Utf8(r.GetFaceName()), "Own");
    // This record brought its own face but no colour. The face stays, and the colour handed to the
    // call is filled in.
    EXPECT_EQ(r.red, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)).GetRed16());
    // Units without a record get one of their own.
    ASSERT_GT(text.GetCharacterAttributes(4, r, &range), 0);
    // The gap lies between the record ending at 4 and the one starting at 6, so the new record
    // covers exactly units 4 and 5.
    EXPECT_EQ(texttest::Range(range), "{4,2}");
    EXPECT_EQ(r.flags & 0x300, 0x300);
    EXPECT_EQ(r.size, 50.0);
    ASSERT_GT(text.GetCharacterAttributes(7, r, &range), 0);
    // The last unit has no record either. Filling must go on past the last existing record up to
    // the end of the text at 8.
    EXPECT_EQ(range.start + range.length, 8);
    ASSERT_GT(text.GetCharacterAttributes(6, r), 0);
    // A face the record brought itself obeys the same limit as the clipboard font's: 600 units end
    // up as 499.
    EXPECT_EQ(r.faceNameLength, 499);

    // A font of size 0 gives 100.
    input->SetFont(ZTFont(ZTString(u"QvTextFace"), 0, 0));
    ZTRichString zero;
    zero.SetText(ZTString(u"ab"));
    input->PrepareRichPaste(zero, clipboardFont, ZTRGBColor());
    ASSERT_GT(zero.GetCharacterAttributes(0, r), 0);
    EXPECT_EQ(r.size, 100.0);
}

TEST_F(RichOwner, ObjectsAreOfferedLastFirstAndRefusedOnesGoWithTheirUnit) {
    ZTRichString text;
    text.SetText(ZTString(u"a1b2c3d"));
    // Objects stand on units 1, 3 and 5 with the ids 1, 2 and 3. The id lies at offset 28 of the
    // record and the data length at offset 32.
    for (int32_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> record = ObjectRecord(5, 5);
        record.resize(44);
        rich::Put32(record.data() + 28, i + 1);
        // The middle record claims 5000 bytes of data, but 44 bytes less the 36 of the head leave
        // 8. The owner must be offered 8 for this one too.
        rich::Put32(record.data() + 32, i == 1 ? 5000 : 8);
        text.SetInlineObject(SRange{1 + 2 * i, 1}, 2, record.data(), int32_t(record.size()));
    }
    input->PrepareRichPaste(text, texttest::TestFont(), ZTRGBColor());
    // Going from the last object to the first keeps positions valid while refused objects are
    // removed with their units. Dropping unit 5 does not move the objects at 3 and 1, whereas
    // dropping unit 1 first would shift both of the others.
    EXPECT_EQ(log, (std::vector<std::string>{"EmbeddedData 3 data 8", "EmbeddedData 2 data 8", "EmbeddedData 1 data 8"}));
    EXPECT_EQ(texttest::Utf8(text.GetText()), "ab2cd");
    EXPECT_EQ(text.CountInlineObjects(), 1);
    SRange object;
    EXPECT_GT(text.GetInlineObject(2, nullptr, 0, &object), 0);
    // Object 2 stood on unit 3 and moved down by one when unit 1 was removed. The removal of unit
    // 5 behind it had no effect on its place.
    EXPECT_EQ(texttest::Range(object), "{2,1}");
    // Without an owner nothing is kept.
    input->SetOwnerView(std::weak_ptr<ZTView>());
    input->PrepareRichPaste(text, texttest::TestFont(), ZTRGBColor());
    EXPECT_EQ(texttest::Utf8(text.GetText()), "abcd");
    EXPECT_EQ(text.CountInlineObjects(), 0);
}

TEST_F(RichOwner, PlainRubyIsNumberedConsecutivelyWherePayloadsHoldTheNumber) {
    ZTRichString text;
    text.SetText(ZTString(u"abcdefgh"));
    // The number sits at offset 12 of a ruby's head, so a payload of two bytes has no room for it.
    // Such a run must be passed over without reading or writing beyond its end.
    const uint8_t twoBytes[2] = {0, 0};
    text.SetKindRun(ZTRichString::kRuby, SRange{0, 2}, 0, twoBytes, 2);
    text.SetRubyRun(SRange{2, 2}, 0, RubyRecord(0, 0, u"r"));
    text.SetRubyRun(SRange{4, 2}, 0, RubyRecord(1, 0, u"m"));
    text.SetRubyRun(SRange{6, 2}, 0, RubyRecord(0, 0, u"s"));
    input->PrepareRichPaste(text, texttest::TestFont(), ZTRGBColor());
    SRichRuby a, b, c;
    ASSERT_GT(text.GetRubyRun(2, a), 0);
    ASSERT_GT(text.GetRubyRun(4, b), 0);
    ASSERT_GT(text.GetRubyRun(6, c), 0);
    // Only the difference is checked, not where the numbering starts. The emphasis mark between
    // the two rubies takes no number, or the difference would be 2.
    EXPECT_EQ(rich::Get32(c.head + 12) - rich::Get32(a.head + 12), 1);
    EXPECT_EQ(rich::Get32(b.head + 12), 0) << "emphasis marks keep theirs";
    uint8_t first[4] = {};
    // There is room for four bytes but two come back: the short payload was neither extended nor
    // dropped.
    EXPECT_EQ(text.GetKindRun(ZTRichString::kRuby, 0, first, 4, nullptr, false), 2);
}

TEST_F(RichOwner, FacesWithoutAFontListAndOnTheWholeText) {
    Set(u"abc");
    // No font list is installed in this fixture. Looking up a mixed font by face must then do
    // nothing, which the count of 0 character runs confirms.
    EXPECT_NO_THROW(input->SetMixedFontInfoByFace(SRange{0, 3}));
    EXPECT_EQ(input->GetRichString()->CountRuns(ZTRichString::kCharacterAttributes), 0);
    input->SetCharacterAttributesRun(SRange{1, 1}, 2, Attributes(0, 0x1000, u"Old"));
    input->SetSelection(SRange{0, 3});
    // The selection {0,3} is the whole text, so the face goes to the engine's font. The run on
    // unit 1 loses its own face "Old" and the flag 0x1000, since it would otherwise go on hiding
    // the new face.
    input->ApplyFontFace(ZTString(u"New"), nullptr);
    ZTFont font;
    input->GetFont(font);
    EXPECT_EQ(texttest::Utf8(font.GetFaceName()), "New");
    SRichCharacterAttributes r;
    ASSERT_TRUE(input->GetCharacterAttributes(1, r));
    EXPECT_EQ(r.faceNameLength, 0) << "runs follow the whole-text face";
    EXPECT_EQ(r.flags & 0x1000, 0);
    // A single undo brings back both halves of the change, the engine's font and the face cleared
    // from the run.
    ASSERT_TRUE(input->Undo());
    input->GetFont(font);
    EXPECT_EQ(texttest::Utf8(font.GetFaceName()), "QvTextFace");
    ASSERT_TRUE(input->GetCharacterAttributes(1, r));
    EXPECT_EQ(texttest::Utf8(r.GetFaceName()), "Old");
    // With only some of the text selected, the face is written into the runs.
    input->SetSelection(SRange{0, 1});
    input->ApplyFontFace(ZTString(u"Part"), nullptr);
    ASSERT_TRUE(input->GetCharacterAttributes(0, r));
    EXPECT_EQ(texttest::Utf8(r.GetFaceName()), "Part");
    input->GetFont(font);
    EXPECT_EQ(texttest::Utf8(font.GetFaceName()), "QvTextFace");
}

// With the host's font list: the mixed font's face goes into mixed-font runs, and for the whole text its
// first face becomes the whole-text face.
int32_t English() { return 3; }

class RichOwnerFonts : public RichOwner {
protected:
    void SetUp() override {
        RichOwner::SetUp();
        SetResourceLanguage(&English);
        ZTResourceManager::Create();
        auto list = std::make_shared<ZTFontList>();
        mixed = std::make_shared<ZTMixedFont>(std::make_shared<ZTString>(u"Mix"), nullptr);
        // Entry 0 is the one that matters for the whole text: its face, not the mixed font's name
        // "Mix", is what the engine's font takes over.
        mixed->AddFontInfo(0, ZTFont(ZTString("DejaVu Sans"), 12, 0), 100);
        mixed->AddFontInfo(1, ZTFont(ZTString("IPAGothic"), 12, 0), 90);
        list->AddEntry(mixed);
        ZTFontList::Install(list);
    }
    void TearDown() override {
        // The installed list is shared by the whole process.
        // FacesWithoutAFontListAndOnTheWholeText expects none, so it is withdrawn before the next
        // test can find it.
        ZTFontList::Install(nullptr);
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        RichOwner::TearDown();
    }
    std::shared_ptr<ZTMixedFont> mixed;
};

TEST_F(RichOwnerFonts, AMixedFontGoesIntoMixedRunsAndNamesTheWholeTextFace) {
    Set(u"ab\u3042\u3044");
    input->SetSelection(SRange{0, 2});
    // Passing a font info selects the mixed-font path, while the tests with a null pointer write a
    // plain face. Two of four units are selected, so a mixed run is made and the engine's font
    // stays as it was.
    input->ApplyFontFace(ZTString(u"Mix"), mixed->FindFontInfo(0).get());
    SRichCharacterAttributes r;
    SRange run;
    ASSERT_TRUE(input->GetMixedFontRun(0, r, &run));
    ZTFont font;
    input->GetFont(font);
    EXPECT_EQ(texttest::Utf8(font.GetFaceName()), "QvTextFace") << "a part keeps the whole-text face";
    // Applying the face counts as one undo step.
    EXPECT_EQ(input->GetUndoDepth(), 1);
    input->SetSelection(SRange{0, 4});
    input->ApplyFontFace(ZTString(u"Mix"), mixed->FindFontInfo(0).get());
    input->GetFont(font);
    EXPECT_EQ(texttest::Utf8(font.GetFaceName()), "DejaVu Sans");
    ASSERT_TRUE(input->Undo());
    input->GetFont(font);
    EXPECT_EQ(texttest::Utf8(font.GetFaceName()), "QvTextFace");
    EXPECT_NO_THROW(input->SetMixedFontInfoByFace(SRange{0, 4}));
}

TEST_F(RichOwner, AnswersOfAnotherTypeReadAsAbsent) {
    Set(u"abc");
    // A frame value answered in 32 bits is no frame value; a handled flag answered as an int is no answer.
    auto query = owner->ConnectSenderHandler(
        [](ZTEvent& e) -> uint32_t {
            e.GetParameters().SetPointValue(ZTRichTextInput::RichTextParamFramePosition, SPoint{1, 2});
            e.GetParameters().SetIntValue(ZTRichTextInput::RichTextParamFrameValue, 77);
            return 1;
        },
        ZTRichTextInput::RichTextFrameQuery.Get());
    // This start value differs from both expected results, 5 and 0, so a restore notification that
    // never arrives cannot pass for a correct one.
    int32_t restored = -1;
    auto restore = owner->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            e.GetParameters().GetIntValue(ZTRichTextInput::RichTextParamFrameValue, restored);
            return 1;
        },
        ZTRichTextInput::RichTextFrameRestore.Get());
    input->RecordMoveUndo(SPoint{0, 0}, 5);
    ASSERT_TRUE(input->Undo());
    EXPECT_EQ(restored, 5);
    // Redo returns the frame that was captured from the owner through the query. Had the int 77
    // been accepted there, it would show up here in place of 0.
    ASSERT_TRUE(input->Redo());
    EXPECT_EQ(restored, 0) << "the captured value was absent";
    query.disconnect();
    // The handler holds a reference to a local variable of this test, while the owner lives on
    // into TearDown. It has to be disconnected before the test returns.
    restore.disconnect();

    auto wrongType = owner->ConnectSenderHandler(
        [](ZTEvent& e) -> uint32_t {
            e.GetParameters().SetIntValue(ZTRichTextInput::RichTextParamHandled, 1);
            return 1;
        },
        ZTRichTextInput::RichTextCompositionEnd.Get());
    input->SetSelection(SRange{3, 0});
    Compose(u"\u304b");
    input->CommitComposition();
    // The composition closes although the owner wrote a 1, because an int under the handled
    // parameter is not read as the unsigned flag.
    EXPECT_FALSE(input->IsComposing());
    wrongType.disconnect();
}

// ---- The clipboard --------------------------------------------------------------------------------------------

constexpr const char16_t* kAppId = u"{6b1d2c3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e}";

// The platform's framework and clipboard as a program has them; what one process puts there, another of
// the same data root reads.
struct ClipboardHost {
    Legacy::SPlatformApplication app;
    Legacy::SPlatformWindowCallbacks callbacks{};
    std::vector<Legacy::SPlatformWindow*> made;
    // The application record with its id and callback is complete before it is set and the
    // framework started. Both processes start with the same id. The platform is given the address
    // of app, so the host must outlive everything up to Stop.
    void Start() {
        w32c::testinput::SetDesktop(nullptr);
        w32c::clock::EnableTestClock();
        ZTIdentifierRegistry::Create();
        app.applicationId = ZTString(kAppId, 38);
        app.callbacks.clipboard = &Legacy::ClipboardNotificationCallback;
        Legacy::SetPlatformApplication(&app);
        Legacy::StartPlatformFramework();
        CreateFormDataFormatTable();
        CreateClipboard();
        made.push_back(Legacy::CreatePlatformWindow(callbacks, 0, 0, Legacy::kMainWindowKind, 0, nullptr, nullptr));
    }
    // Takes down in the opposite order of Start: the clipboard before its format table, then the
    // windows and framework. The application pointer is reset only after the framework is gone,
    // and the real clock returns last.
    void Stop() {
        DestroyClipboard();
        DestroyFormDataFormatTable();
        pt::TakeDownFramework(made);
        Legacy::SetPlatformApplication(nullptr);
        w32c::clock::DisableTestClock();
    }
};

// An engine with the caret between two brackets, so that the result shows where pasted text begins
// and ends. Pasted runs land one unit further on because of the opening bracket. Single-line mode
// is off, which lets line breaks survive. It has no owner, so objects are refused unless a test
// sets one.
std::unique_ptr<TestRichInput> PastingInput() {
    auto input = std::make_unique<TestRichInput>();
    input->SetSingleLine(0);
    input->SetFrame(SRect{0, 0, 400, 300});
    input->SetFont(texttest::TestFont());
    input->SetText(ZTString(u"[]"));
    input->SetSelection(SRange{1, 0});
    return input;
}

QV_CHILD_MAIN(RichPasteChild) {
    ClipboardHost host;
    host.Start();
    // Sent only after the host has started, so the parent never asks for a paste before this
    // process has a clipboard to read from.
    testkit::ChildSend("ready");
    for (std::string line = testkit::ChildReceive(); line == "paste"; line = testkit::ChildReceive()) {
        // A fresh engine for each request keeps one paste from adding to the text of the one
        // before. Any line other than "paste" ends the loop, the host is stopped, and the parent
        // sees exit code 0.
        auto input = PastingInput();
        input->Paste();
        testkit::ChildSend(Describe(*input->GetRichString()));
    }
    host.Stop();
    return 0;
}

class RichClipboard : public RichOwner {
protected:
    void SetUp() override {
        RichOwner::SetUp();
        host.Start();
    }
    void TearDown() override {
        // The clipboard host was started after the owner's set-up and therefore goes first here,
        // while the engine and owner still exist.
        host.Stop();
        RichOwner::TearDown();
    }
    // A text with runs of several kinds, the whole-text font changed.
    void Styled() {
        Set(u"Hello, world\nline two");
        // In the text these ranges are "Hello", "lo, wo", "world" and, on the second line, two
        // units of "line". The first two overlap and the last lies behind the line break, so a
        // partial copy can cut one run and leave another out entirely.
        input->SetCharacterAttributesRun(SRange{0, 5}, 2, Attributes(12, 0x101, u"Face"));
        input->SetCharacterSpacingRun(SRange{3, 6}, 2, 2.5);
        input->SetUnderlineRun(SRange{7, 5}, 2, 1);
        input->SetParagraphAlignmentRun(SRange{14, 2}, 2, 2);
        // The size of 30 differs from the 15 of PastingInput's font, which makes the conversion to
        // a percentage visible after a paste.
        input->SetFont(ZTFont(ZTString(u"QvTextFace"), 30, 0));
    }
    // Puts items of the given kinds' bytes beside a text.
    void PutItems(const std::string& text, const std::vector<std::pair<int32_t, std::vector<unsigned char>>>& items) {
        // The plain text comes first and the attribute items follow, each under the format of its
        // kind. An engine that refuses the items can then still paste the text.
        ZTFreeFormDataList list{std::make_shared<ZTFreeFormData>(std::make_shared<ZTString>(text.c_str()))};
        for (const auto& [kind, bytes] : items)
            list.push_back(std::make_shared<ZTFreeFormData>(
                ZTRichTextInput::RichClipboardFormats[kind].Get(),
                std::make_shared<ZTData>(bytes.data(), int32_t(bytes.size()))));
        ZTRichTextInput::RegisterClipboardFormats();
        SetClipboardContents(list);
    }
    ClipboardHost host;
};

TEST_F(RichClipboard, AnEmptySelectionCopiesNothing) {
    Set(u"abc");
    // A known text goes on the clipboard first, because a refused copy must leave the contents
    // alone and not merely return false.
    SetClipboardText(std::make_shared<ZTString>("before"));
    EXPECT_FALSE(input->Copy());
    ZTString text;
    GetClipboardText(text);
    EXPECT_EQ(texttest::Utf8(text), "before");
}

TEST_F(RichClipboard, CopiedRunsArePastedShiftedWithTheFontMadeRelative) {
    Styled();
    // The copy starts at 2 and is pasted at 1, so each run moves down by one: the spacing from
    // {3,6} to {2,6}, the underline from {7,5} to {6,5}. The character run {0,5} begins before the
    // copy and is cut to its last three units, which become {1,3}.
    input->SetSelection(SRange{2, 11});
    ASSERT_TRUE(input->Copy());
    EXPECT_TRUE(HasClipboardFormat(ZTRichTextInput::RichClipboardFormats[0].Get()));
    EXPECT_FALSE(HasClipboardFormat(ZTRichTextInput::RichClipboardFormats[ZTRichString::kParagraphAlignment].Get()))
        << "the paragraph run lies outside the copy";
    auto target = PastingInput();
    ASSERT_TRUE(target->Paste());
    const ZTRichString& pasted = *target->GetRichString();
    EXPECT_EQ(texttest::Utf8(pasted.GetText()), "[llo, world\n]");
    double spacing = 0;
    SRange run;
    ASSERT_GT(pasted.GetCharacterSpacingRun(3, spacing, &run), 0);
    EXPECT_EQ(texttest::Range(run), "{2,6}");
    EXPECT_EQ(spacing, 2.5);
    int underline = 0;
    ASSERT_GT(pasted.GetUnderlineRun(8, underline, &run), 0);
    EXPECT_EQ(texttest::Range(run), "{6,5}");
    SRichCharacterAttributes r;
    ASSERT_GT(pasted.GetCharacterAttributes(1, r, &run), 0);
    EXPECT_EQ(texttest::Range(run), "{1,3}");
    EXPECT_EQ(texttest::Utf8(r.GetFaceName()), "Face");
    EXPECT_EQ(r.size, 200.0) << "the copied font's 30 points over the target's 15";
    // This unit had no character record in the source. The paste gives it one with the copied
    // font's face, so it keeps its look under the target's different font.
    ASSERT_GT(pasted.GetCharacterAttributes(5, r, &run), 0);
    EXPECT_EQ(r.flags & 0x300, 0x300);
    EXPECT_EQ(texttest::Utf8(r.GetFaceName()), "QvTextFace");
    // One undo step takes the paste away.
    ASSERT_TRUE(target->Undo());
    EXPECT_EQ(texttest::Utf8(target->GetRichString()->GetText()), "[]");
}

TEST_F(RichClipboard, TextWithoutCharacterRecordsHasNoWholeTextItem) {
    Set(u"abcdef");
    input->SetUnderlineRun(SRange{1, 2}, 2, 1);
    input->SetSelection(SRange{0, 4});
    ASSERT_TRUE(input->Copy());
    // The whole-text font item goes along only when character records do. Here just the
    // underline's own format is offered beside the text.
    EXPECT_FALSE(HasClipboardFormat(ZTRichTextInput::RichClipboardFormats[0].Get()));
    EXPECT_TRUE(HasClipboardFormat(ZTRichTextInput::RichClipboardFormats[ZTRichString::kUnderline].Get()));
    // A password is not copied.
    input->SetInputKind(ZTTextInput::kPassword);
    SetClipboardText(std::make_shared<ZTString>("kept"));
    EXPECT_FALSE(input->Copy());
    EXPECT_FALSE(input->Cut());
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "abcdef");
}

TEST_F(RichClipboard, OnlyAFontItemReadsNothingAndPlainTextIsPasted) {
    PutItems("plain", {{0, std::vector<unsigned char>(26, 0)}});
    ZTRichString text;
    ZTFont font;
    ZTRGBColor color;
    // The whole-text font alone describes no runs. Reading reports failure, and Paste falls back
    // to the plain text.
    EXPECT_FALSE(input->ReadRichClipboard(text, font, color));
    auto target = PastingInput();
    ASSERT_TRUE(target->Paste());
    EXPECT_EQ(Describe(*target->GetRichString()), "[plain]");
}

TEST_F(RichClipboard, ReadOnlyTextRefusesBeforeAnyObjectIsOffered) {
    Set(u"a b");
    std::vector<uint8_t> record = ObjectRecord(5, 5);
    input->SetInlineObject(SRange{1, 1}, 2, record.data(), int32_t(record.size()));
    input->SetSelection(SRange{0, 3});
    ASSERT_TRUE(input->Copy());
    input->SetInputKind(ZTTextInput::kReadOnly);
    // The copy may have notified the owner. From here on, an entry in the log would mean that the
    // paste got as far as offering the object.
    log.clear();
    EXPECT_FALSE(input->Paste());
    EXPECT_TRUE(log.empty());
    // The direct insertion refuses read-only text as well, reporting 1 and leaving the text
    // unchanged.
    EXPECT_EQ(input->InsertRichString(*input->GetRichString()), 1);
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "a b");
}

TEST_F(RichClipboard, HostileItemsPasteThePlainText) {
    // Items built field by field elsewhere than in the engine: cut heads, payloads past the end, ranges past
    // the text, overlaps, descending starts, payloads over the limit, bytes after the last run.
    const char* script = R"(
import struct
def run(start, length, payload, joinable=1):
    return struct.pack('<iiii', start, length, joinable, len(payload)) + payload
def attrs(size=12.0, face='F', flags=0):
    return struct.pack('<HHHHddH', flags, 0, 0, 0, size, 0.0, len(face)) + face.encode('utf-16-le')
d = lambda v: struct.pack('<d', v)
cases = [
    ('cut head', 1, run(0, 3, attrs())[:10] + b'\x05\x00\x00\x00\x00\x00\x00\x00'),
    ('payload past the end', 1, struct.pack('<iiii', 0, 3, 1, 500) + attrs()),
    ('range past the text', 1, run(5, 20, attrs())),
    ('negative start', 16, run(-1, 3, d(1.0))),
    ('overlap', 1, run(0, 5, attrs()) + run(3, 4, attrs(face='G'))),
    ('descending', 16, run(5, 2, d(1.0)) + run(0, 2, d(2.0))),
    ('payload over the limit', 1, run(0, 3, attrs() + b'\0' * 2000)),
    ('bytes after the last run', 16, run(0, 2, d(1.0)) + b'\1\2\3'),
    ('huge length', 11, run(1, 0x7FFFFFFF, struct.pack('<H', 1))),
]
for name, kind, data in cases:
    print(name + '|' + str(kind) + '|' + data.hex())
)";
    const auto lines = testkit::RunPython(script, {});
    // Without this count, a script that printed nothing would let the loop run zero times and the
    // test pass. Each line holds the case's name, the item's kind and its bytes in hex.
    ASSERT_EQ(lines.size(), 9u);
    for (const std::string& line : lines) {
        const size_t a = line.find('|'), b = line.find('|', a + 1);
        const std::string name = line.substr(0, a);
        const int32_t kind = std::stoi(line.substr(a + 1, b - a - 1));
        PutItems("hello world", {{kind, testkit::FromHex(line.substr(b + 1))}});
        auto target = PastingInput();
        ASSERT_TRUE(target->Paste()) << name;
        // An item is dropped as a whole, not repaired. The case with trailing bytes holds a
        // well-formed run {0,2} before them, yet no run may appear. For the huge length, the start
        // 1 plus 0x7FFFFFFF no longer fits 32 signed bits, so the end of the range must not be
        // computed carelessly.
        EXPECT_EQ(Describe(*target->GetRichString()), "[hello world]") << name;
    }
}

TEST_F(RichClipboard, SizesAndSpacingsPastAnyWindowPasteBoundedAndLayOut) {
    // Another program's records: a percentage size and a second percentage far past any font, line spacings
    // far past any window either way.
    ZTRichString items;
    items.SetText(ZTString(u"ab\ncd\nef"));
    SRichCharacterAttributes huge = Attributes(-2.6e289, 0x1200);
    huge.scale = 1e300;
    items.SetCharacterAttributesRun(SRange{0, 4}, 2, huge);
    SRichParagraphSettings spacing;
    spacing.lineSpace = 1e300;
    items.SetLineSpaceRun(SRange{0, 0}, 1, spacing);
    spacing.lineSpace = -1e300;
    items.SetLineSpaceRun(SRange{6, 0}, 1, spacing);
    // Takes the bytes straight from the run list, so the extreme values reach the clipboard as
    // they are, without passing through Copy.
    const auto bytes = [&](int32_t kind) {
        const ZTData& list = items.GetRunList(kind);
        return std::vector<unsigned char>(list.GetBytes(), list.GetBytes() + list.GetSize());
    };
    PutItems("ab\ncd\nef", {{ZTRichString::kCharacterAttributes, bytes(ZTRichString::kCharacterAttributes)},
                             {ZTRichString::kParagraphSettings, bytes(ZTRichString::kParagraphSettings)}});
    auto target = PastingInput();
    ASSERT_TRUE(target->Paste());
    SRichParagraphSettings read;
    // The empty ranges at 0 and 6 address the first and third paragraphs. Behind the opening
    // bracket, units 2 and 8 lie in those two, and their spacings are held to 16384 in either
    // direction.
    ASSERT_GT(target->GetRichString()->GetLineSpaceRun(2, read), 0);
    EXPECT_EQ(read.lineSpace, 16384.0);
    ASSERT_GT(target->GetRichString()->GetLineSpaceRun(8, read), 0);
    EXPECT_EQ(read.lineSpace, -16384.0);
    SSize content;
    target->GetContentSize(content);
    EXPECT_EQ(target->GetLineCount(), 3);
    EXPECT_GT(content.height, 16384);
    // The upper bound is 3 x 24576 = 73728, far below anything the values on the clipboard would
    // give if they were used unchanged.
    EXPECT_LT(content.height, 3 * (16384 + 8192)) << "each line its bounded spacing and a bounded run font";
}

TEST_F(RichClipboard, StructurallySoundItemsWithOverlongInnerFieldsAreHeldToTheirPayload) {
    // An object whose data length reaches past its payload, and a ruby of two bytes.
    const char* script = R"(
import struct
def run(start, length, payload, joinable=1):
    return struct.pack('<iiii', start, length, joinable, len(payload)) + payload
obj = struct.pack('<iiiiiiiii', 10, 10, 0, 0, 0, 0, 0, 4, 100000) + b'abcd'
print(run(1, 1, obj).hex())
print(run(3, 2, struct.pack('<H', 0)).hex())
)";
    const auto lines = testkit::RunPython(script, {});
    ASSERT_EQ(lines.size(), 2u);
    PutItems("a b cd", {{5, testkit::FromHex(lines[0])}, {9, testkit::FromHex(lines[1])}});
    auto target = PastingInput();
    // With no owner the object would be removed together with its unit. Its id 4 is even, so the
    // fixture's handler accepts it.
    target->SetOwnerView(owner);
    log.clear();
    ASSERT_TRUE(target->Paste());
    // Four bytes follow the 36 of the head, so the owner is offered 4 bytes whatever the length
    // field of 100000 says.
    EXPECT_EQ(log, std::vector<std::string>{"EmbeddedData 4 data 4"});
    EXPECT_EQ(texttest::Utf8(target->GetRichString()->GetText()), "[a b cd]");
    EXPECT_EQ(target->GetRichString()->CountInlineObjects(), 1);
    std::vector<uint8_t> record(64);
    const int32_t size = target->GetRichString()->GetInlineObject(2, record.data(), 64);
    // The buffer of 64 bytes leaves room to spare, so 40 is the stored record's own size: the head
    // and the four bytes.
    ASSERT_EQ(size, 40);
    record.resize(size_t(size));
    log.clear();
    testkit::RecordingGraphicContext context;
    target->DrawInlineObject(context, 2, SPoint{0, 0}, 20, record, nullptr, 1.0);
    // The same rule holds when a pasted object is drawn: 40 + 4 = 44, and the claimed length has
    // no influence.
    EXPECT_EQ(log, std::vector<std::string>{"DrawObject 2 size 44"});
}

TEST_F(RichClipboard, AnotherProcessPastesWhatThisOneCopied) {
    Styled();
    // Units 1 to 18 include the aligned range {14,2} on the second line, so the paragraph list
    // travels to the other process too.
    input->SetSelection(SRange{1, 18});
    ASSERT_TRUE(input->Copy());
    // A paste within this process serves as the reference. The child has to arrive at the same
    // text and the same bytes in all its run lists.
    auto local = PastingInput();
    ASSERT_TRUE(local->Paste());
    testkit::ChildProcess child("RichPasteChild");
    ASSERT_EQ(child.Expect(), "ready");
    child.Send("paste");
    EXPECT_EQ(child.Expect(), Describe(*local->GetRichString()));
    child.Send("done");
    EXPECT_EQ(child.Wait(), 0);
}

} // namespace
