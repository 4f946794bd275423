// Edits that arrive while the input method composes, in both text engines: every edit entry commits the
// composition first and applies at the caret it left, and the input method's cancel or update that follows
// takes away no unit of the user's text; where an owner keeps the composition open, cancel and update touch
// the composition's range only while it still holds the composed units.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/ui/tests/RichInputTestKit.h"
#include "framework/ui/tests/TextInputTestKit.h"

namespace {

using namespace Zantor;
using texttest::U;
using texttest::Utf8;

// The third value is the rich engine with an owner that answers the end of a composition as
// handled, so the composition can still be open after an edit.
enum class Engine { kPlain, kRich, kRichOwnerKeepsComposition };

const char* Name(Engine e) {
    switch (e) {
    case Engine::kPlain: return "plain";
    case Engine::kRich: return "rich";
    case Engine::kRichOwnerKeepsComposition: return "rich, owner keeps the composition";
    }
    // Reached only by a value outside the enumerators; it keeps the function from ending without a
    // result.
    return "?";
}

// Takes the place of the system clipboard. The services installed in SetUp read and write it, and
// Compose refills it with X before each row, because Cut or Clear may have changed it.
ZTString g_clipboard;

// Sends a command as an event through HandleCommand, so the command rows cover that route and not
// only the editing methods.
uint32_t Execute(ZTTextInput& input, ZTIdentifier& command) {
    ZTCommandEventParameter p(CommandExecuteEvent);
    p.SetCommand(command);
    ZTEvent e;
    p.WriteTo(e);
    return input.HandleCommand(e);
}

struct Row {
    const char* entry;
    // The conversion cursor inside the two composed kana.
    SRange cursor;
    std::function<void(ZTTextInput&)> edit;
    // The text after the edit: the composition committed, the edit at the caret.
    const char* edited;
    // Set for rows whose edit goes through Rich; the test skips them for the plain engine.
    bool richOnly = false;
};

// A cast to a reference throws std::bad_cast for an engine of another type, so this must not be
// called on the plain one.
ZTRichTextInput& Rich(ZTTextInput& input) { return dynamic_cast<ZTRichTextInput&>(input); }

// The text before each edit is abc, two composed kana, defgh. The cursor is a start and a length
// inside the kana: {0, 0} puts the caret before them, {2, 0} after them, and {1, 1} covers the
// second. Backspace at {0, 0} therefore removes the c, and at {1, 1} the second kana, while Cut,
// Clear and DeleteSelectionCommand at {1, 1} are expected to leave the whole text. Units outside
// ASCII are written as hexadecimal in angle brackets.
const Row kRows[] = {
    {"InsertText", {0, 0}, [](ZTTextInput& t) { t.InsertText(U(u"X")); }, "abcX<304B><306A>defgh"},
    {"TypeText", {0, 0}, [](ZTTextInput& t) { t.TypeText(U(u"X")); }, "abcX<304B><306A>defgh"},
    {"Paste command", {0, 0}, [](ZTTextInput& t) { Execute(t, PasteCommand); }, "abcX<304B><306A>defgh"},
    {"Paste command at the end", {2, 0}, [](ZTTextInput& t) { Execute(t, PasteCommand); }, "abc<304B><306A>Xdefgh"},
    {"Backspace", {0, 0}, [](ZTTextInput& t) { t.Backspace(); }, "ab<304B><306A>defgh"},
    {"Backspace on a clause", {1, 1}, [](ZTTextInput& t) { t.Backspace(); }, "abc<304B>defgh"},
    {"DeleteForward", {0, 0}, [](ZTTextInput& t) { t.DeleteForward(); }, "abc<306A>defgh"},
    {"DeleteForward at the end", {2, 0}, [](ZTTextInput& t) { t.DeleteForward(); }, "abc<304B><306A>efgh"},
    {"Cut command", {1, 1}, [](ZTTextInput& t) { Execute(t, CutCommand); }, "abc<304B><306A>defgh"},
    {"Clear command", {1, 1}, [](ZTTextInput& t) { Execute(t, ClearCommand); }, "abc<304B><306A>defgh"},
    {"DeleteSelectionCommand", {1, 1}, [](ZTTextInput& t) { t.DeleteSelectionCommand(); }, "abc<304B><306A>defgh"},
    {"ReplaceFound backwards", {0, 0}, [](ZTTextInput& t) { t.ReplaceFound(U(u"b"), U(u"XY"), 0x80000000u, 1); },
     "aXYc<304B><306A>defgh"},
    {"rich InsertRichString", {0, 0},
     [](ZTTextInput& t) {
         ZTRichString x;
         x.SetText(U(u"X"));
         Rich(t).InsertRichString(x);
     },
     "abcX<304B><306A>defgh", true},
    {"rich InsertInlineObject", {0, 0},
     [](ZTTextInput& t) { Rich(t).InsertInlineObject(1, richinput::ObjectRecord(10, 10)); }, "a bc<304B><306A>defgh",
     true},
};

// Runs once for each Engine value. SetUp replaces the platform services with ones backed by
// g_clipboard, and Compose builds a new owner and input for each row.
class CompositionEdit : public viewtest::ViewTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        texttest::EnsureTestFace();
        SPlatformServices s;
        s.putClipboardText = [](const ZTString& t) { g_clipboard = t; };
        s.clearClipboard = [] { g_clipboard = ZTString(); };
        s.claimClipboard = [] {};
        // The rich engine's formats: registered and put nowhere; only the text comes back.
        s.registerFormat = [](uint32_t, const ZTString&) {};
        s.getPlatformFormats = [](std::vector<std::shared_ptr<ZTString>>& out, uint32_t) { out.clear(); };
        s.putClipboard = [](const std::vector<std::shared_ptr<ZTFixedFormData>>&, const std::vector<uint32_t>&) {};
        // Offers the text format only while there is text, so an empty clipboard has nothing to
        // paste.
        s.getClipboardFormats = [](std::vector<uint32_t>& out) {
            out.clear();
            if (g_clipboard.GetLength() > 0) out.push_back(kFixedFormatText);
        };
        s.getClipboardText = [](ZTString& out) { out = g_clipboard; };
        // The services are shared by the whole process, so the former ones are kept for TearDown
        // to put back. The new ones go in before the clipboard is created and come out after it is
        // destroyed.
        saved_ = GetPlatformServices();
        SetPlatformServices(s);
        CreateFormDataFormatTable();
        CreateClipboard();
    }
    void TearDown() override {
        for (auto& c : connections_) c.disconnect();
        input.reset();
        DestroyClipboard();
        DestroyFormDataFormatTable();
        SetPlatformServices(saved_);
    }

    // A fresh engine holding "abcdefgh" with two kana composed at 3 and the given conversion cursor.
    void Compose(SRange cursor) {
        // Called many times within one test, so it first takes down the engine of the previous
        // step: the connections to the old owner, then the input, and only then are the owner and
        // the root replaced.
        for (auto& c : connections_) c.disconnect();
        connections_.clear();
        input.reset();
        owner = viewtest::MakeView(2, SRect{0, 0, 400, 300});
        root = richinput::RootOver(owner);
        if (GetParam() == Engine::kPlain) input = std::make_unique<ZTTextInput>();
        else input = std::make_unique<richinput::TestRichInput>();
        if (GetParam() == Engine::kRichOwnerKeepsComposition)
            connections_.push_back(owner->ConnectSenderHandler(
                [](ZTEvent& e) -> uint32_t {
                    // The owner's answer that keeps the composition open: the handled value in the
                    // event's parameters, together with the result 1.
                    e.GetParameters().SetUnsignedValue(ZTRichTextInput::RichTextParamHandled, 1);
                    return 1;
                },
                ZTRichTextInput::RichTextCompositionEnd.Get()));
        input->SetOwnerView(owner);
        input->SetSingleLine(0);
        input->SetFrame(SRect{0, 0, 400, 300});
        input->SetFont(texttest::TestFont());
        input->SetText(U(u"abcdefgh"));
        // The caret goes between c and d, so the composition starts at 3 and the two kana take the
        // positions 3 and 4.
        input->SetSelection(SRange{3, 0});
        input->UpdateComposition(U(u"\u304B\u306A"), ZTString(u"\x02\x03"), cursor);
        ASSERT_TRUE(input->IsComposing());
        g_clipboard = U(u"X");
    }
    std::string Text() const {
        ZTString t;
        input->GetText(t);
        return Utf8(t);
    }
    // The text after the edit less the composed units, where the composition still holds them: what an
    // input method's cancel may leave.
    std::string WithoutIntactComposition(const std::string& edited, SRange composition) const {
        ZTString t;
        input->GetText(t);
        const std::u16string_view v = t.GetView();
        // The bound is checked before substr, which throws for a start past the end. The
        // composition counts as intact only with length 2 and the same two kana in its range; then
        // abcX, the kana, defgh becomes abcXdefgh. Otherwise the edited text is returned whole,
        // since a cancel may then remove nothing.
        if (input->IsComposing() && composition.start + 2 <= int32_t(v.size()) &&
            v.substr(size_t(composition.start), 2) == u"\u304B\u306A" && composition.length == 2) {
            ZTString cut(t);
            cut.Erase(composition);
            return Utf8(cut);
        }
        return edited;
    }

    std::shared_ptr<ZTView> owner;
    std::shared_ptr<viewtest::TestRootView> root;
    std::unique_ptr<ZTTextInput> input;

private:
    std::vector<boost::signals2::connection> connections_;
    SPlatformServices saved_;
};

// Each row runs twice, once followed by a cancel and once by an update. The text expected
// afterwards is worked out from the state the edit left, so one check serves engines that
// committed the composition and one that may still hold it.
TEST_P(CompositionEdit, AnEditThenACancelOrAnUpdateKeepsEveryUnitOfTheUser) {
    for (const Row& row : kRows) {
        for (const bool update : {false, true}) {
            if (row.richOnly && GetParam() == Engine::kPlain) continue;
            SCOPED_TRACE(std::string(row.entry) + ", " + Name(GetParam()) + (update ? ", update" : ", cancel"));
            Compose(row.cursor);
            row.edit(*input);
            const std::string edited = Text();
            // With an owner that keeps the composition, the row's text is not required; the text
            // the edit really gave becomes the base for the later checks.
            if (GetParam() != Engine::kRichOwnerKeepsComposition) {
                EXPECT_EQ(edited, row.edited) << "the composition is committed and the edit lands at its caret";
                EXPECT_FALSE(input->IsComposing());
            }
            SRange composition;
            // Read before the cancel or update, which ends or replaces the composition this range
            // belongs to.
            input->GetCompositionRange(composition);
            std::string kept = WithoutIntactComposition(edited, composition);
            if (!update) {
                input->CancelComposition();
                EXPECT_EQ(Text(), kept) << "a cancel erases nothing but composed units";
                EXPECT_FALSE(input->IsComposing());
                continue;
            }
            // With the composition committed the update starts a new one, which replaces what the edit
            // left selected (undo puts it back).
            SRange selected;
            input->GetSelection(selected);
            // Holds only when the update starts a new composition. One that is still open is
            // replaced itself, and kept already leaves its units out.
            const bool replacesSelection = !input->IsComposing() && selected.length > 0;
            if (replacesSelection) {
                ZTString t;
                input->GetText(t);
                t.Erase(selected);
                kept = Utf8(t);
            }
            // Composes characters other than the first two, so the range can be seen to hold the
            // new units and not the old kana.
            input->UpdateComposition(U(u"\u4EEE\u540D"), ZTString(u"\x02\x02"), SRange{2, 0});
            ASSERT_TRUE(input->IsComposing());
            input->GetCompositionRange(composition);
            ZTString now;
            input->GetText(now);
            ASSERT_EQ(composition.length, 2);
            EXPECT_EQ(Utf8(ZTString(now, composition)), "<4EEE><540D>");
            now.Erase(composition);
            EXPECT_EQ(Utf8(now), kept) << "the update replaces nothing but composed units";
            // Its cancel then takes away exactly what it composed.
            input->CancelComposition();
            EXPECT_EQ(Text(), kept);
            if (replacesSelection) {
                // The cancel does not bring back the selection the update replaced; one undo must.
                EXPECT_TRUE(input->Undo());
                EXPECT_EQ(Text(), edited);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CompositionEdit,
                         ::testing::Values(Engine::kPlain, Engine::kRich, Engine::kRichOwnerKeepsComposition),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the texts of Name, with their spaces and commas, cannot
                             // be used here.
                             switch (info.param) {
                             case Engine::kPlain: return std::string("Plain");
                             case Engine::kRich: return std::string("Rich");
                             case Engine::kRichOwnerKeepsComposition: return std::string("RichOwnerKeepsComposition");
                             }
                             return std::string("Unknown");
                         });

} // namespace
