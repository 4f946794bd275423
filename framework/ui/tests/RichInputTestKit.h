/*
 * Gives each test a fresh engine inside an owner view and drives it through the engine's own
 * calls. The fixture's SetUp wires view, engine and font together and then listens on the owner,
 * so frame notifications sent in its name end up as strings in frameLog. The record builders
 * return values that a test hands to the engine. ApplyTextEdit turns one table entry into calls on
 * either the plain or the attributed engine, so that the same edit can be compared between them.
 */
#pragma once
// Helpers of the attributed-text engine's tests: an engine on the fixed-advance test face (15 points: ASCII
// 10 pixels, wide characters 20, line extent 20) owned by a plain view, records built field by field,
// and a log of the frame notifications.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/text/RichBytes.h"
#include "framework/ui/text/ZTRichTextInput.h"
#include "testkit/TextEditTable.h"

namespace richinput {

using namespace Zantor;

// The engine with its protected tables in reach.
class TestRichInput : public ZTRichTextInput {
public:
    using ZTRichTextInput::ExtentOf;
    using ZTRichTextInput::m_contentSize;
    using ZTRichTextInput::m_lineCount;
    using ZTRichTextInput::m_scroll;
    // Reads the engine's line table directly; i goes to the index as it is, so the caller keeps it
    // within the lines laid out.
    int32_t LineStartAt(int32_t i) const { return m_lineStarts[i]; }
};

// Fields other than flags and size keep the record's own defaults.
inline SRichCharacterAttributes SizeRecord(double size, uint16_t flags = 0) {
    SRichCharacterAttributes r;
    r.flags = flags;
    r.size = size;
    return r;
}

inline SRichParagraphSettings LineSpaceRecord(double space) {
    SRichParagraphSettings r;
    r.lineSpace = space;
    return r;
}

// A ruby record: kind (1 emphasis marks), size (unit: 0.1 pt), text.
inline SRichRuby RubyRecord(int kind, int tenths, std::u16string_view text) {
    // The kind goes to byte 0 of the head and the size to byte 4, each as 16 bits; 7.5 pt is
    // passed as tenths = 75.
    SRichRuby r;
    rich::Put16(r.head, uint16_t(kind));
    rich::Put16(r.head + 4, uint16_t(tenths));
    r.SetUnits(ZTString(text));
    return r;
}

// An object record of 40 bytes: width, height, whole-frame switch.
inline std::vector<uint8_t> ObjectRecord(int32_t width, int32_t height, int32_t wholeFrame = 0) {
    // Starting from zeros leaves the fields not written below at 0; the three written ones sit at
    // bytes 0, 4 and 24.
    std::vector<uint8_t> b(40, 0);
    rich::Put32(b.data(), width);
    rich::Put32(b.data() + 4, height);
    rich::Put32(b.data() + 24, wholeFrame);
    return b;
}

// A logging root view over the owner, for the redraws and root services the engine asks for.
inline std::shared_ptr<viewtest::TestRootView> RootOver(const std::shared_ptr<ZTView>& owner) {
    auto root = viewtest::TestRootView::Create(1);
    root->SetFrame(SRect{0, 0, 800, 600});
    root->AddSubview(owner);
    // Clearing comes last, so that a test's log starts after the frame and the subview are set up.
    root->Clear();
    return root;
}

// One edit of the text-edit table at the present selection, in either engine.
inline void ApplyTextEdit(ZTTextInput& input, testkit::TextEdit edit) {
    // Null for the plain engine; the paste below then takes its text-only branch, and the face and
    // paragraph edits do nothing.
    auto* rich = dynamic_cast<ZTRichTextInput*>(&input);
    const ZTString composed(testkit::kComposedUnits);
    const ZTString firstComposed(composed.GetBuffer(), 1);
    const ZTString clauses(u"\x02\x03", 2);
    switch (edit) {
    case testkit::TextEdit::kType: input.TypeText(ZTString(testkit::kTypedUnits)); break;
    case testkit::TextEdit::kComposeThenCancel:
        // The composition grows from one unit with the caret at 1 to the whole text with the caret
        // at 2, so the cancel has to undo an updated composition and not just a first one.
        input.UpdateComposition(firstComposed, ZTString(), SRange{1, 0});
        input.UpdateComposition(composed, clauses, SRange{2, 0});
        input.CancelComposition();
        break;
    case testkit::TextEdit::kComposeThenCommit:
        input.UpdateComposition(composed, clauses, SRange{2, 0});
        input.CommitComposition();
        break;
    case testkit::TextEdit::kComposeThenFix:
        input.UpdateComposition(composed, clauses, SRange{2, 0});
        input.FixComposition();
        break;
    case testkit::TextEdit::kEmptyTheComposition:
        input.UpdateComposition(composed, clauses, SRange{2, 0});
        // The empty update leaves nothing composed, and the commit after it must cope with that.
        input.UpdateComposition(ZTString(), ZTString(), SRange{0, 0});
        input.CommitComposition();
        break;
    // The second call starts from the text and selection that the first one left.
    case testkit::TextEdit::kBackspace:
        input.Backspace();
        input.Backspace();
        break;
    case testkit::TextEdit::kDelete:
        input.DeleteForward();
        input.DeleteForward();
        break;
    case testkit::TextEdit::kPaste: {
        // Both branches take the same range of the present text, the rich one with its attributes.
        // The piece is built before the insertion changes the text it comes from.
        const SRange piece{testkit::kPastedStart, testkit::kPastedLength};
        if (rich) {
            ZTRichString pasted;
            pasted.SetSubString(*rich->GetRichString(), piece);
            rich->InsertRichString(pasted);
        } else {
            ZTString text;
            input.GetText(text);
            input.InsertText(ZTString(text, piece));
        }
        break;
    }
    case testkit::TextEdit::kApplyAFace:
        if (rich) rich->ApplyFontFace(ZTString(u"Plain"), nullptr);
        break;
    case testkit::TextEdit::kSetAParagraphAttribute:
        if (rich) rich->SetParagraphAlignment(1);
        break;
    }
}

class RichFixture : public viewtest::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        texttest::EnsureTestFace();
        owner = viewtest::MakeView(2, SRect{0, 0, 400, 300});
        input = std::make_unique<TestRichInput>();
        input->SetOwnerView(owner);
        input->SetSingleLine(0);
        input->SetFrame(SRect{0, 0, 400, 300});
        input->SetFont(texttest::TestFont());
        // Connected after the engine has its frame and font, so notifications from those steps are
        // not in frameLog.
        framesChanged = owner->ConnectSenderHandler(
            [this](ZTEvent& e) -> uint32_t {
                SRange r;
                e.GetParameters().GetValue(ZTRichTextInput::RichTextParamFrames, r);
                frameLog.push_back(texttest::Range(r));
                return 1;
            },
            ZTRichTextInput::RichTextFramesChanged.Get());
    }
    void TearDown() override {
        // The handler holds this fixture's pointer, and a plain boost connection does not
        // disconnect when destroyed. Cutting it before the engine goes also keeps notifications
        // from the engine's destruction out of the log.
        framesChanged.disconnect();
        input.reset();
    }
    void Vertical(bool on) { input->SetFont(texttest::TestFont(on)); }
    void Set(std::u16string_view text) { input->SetText(ZTString(text)); }
    SPoint Point(int32_t i) {
        SPoint p;
        input->GetPositionPoint(p, i);
        return p;
    }

    std::shared_ptr<ZTView> owner;
    std::unique_ptr<TestRichInput> input;
    std::vector<std::string> frameLog;
    boost::signals2::connection framesChanged;
};

} // namespace richinput
