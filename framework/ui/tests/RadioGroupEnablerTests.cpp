// Check boxes in a real window turned into radio buttons and used to enable other views: clicks, Tab and
// the arrow keys by injected input, the groups read from hand-written records.
#include <gtest/gtest.h>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTCheckBoxEnabler.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTRadioGroup.h"
#include "framework/ui/tests/WindowDrawTestKit.h"

using namespace Zantor;
namespace ti = w32c::testinput;
using fixture::Bytes;

namespace radiotest {

// Sets up one window with three boxes between two focusable buttons and logs what the boxes and
// the window's command handler receive. The helpers encode group and enabler records as bytes, and
// Load hands them to an attachment, which looks up its views by identifier, so the views must be
// in the window first. Tests act through ClickOn and Press, which let the input settle, then read
// States, Focus, Enabled or the log. EnablerWindow adds a further box and two targets to the same
// window. Box commands count up from this base, so the log can show box indexes.
constexpr uint32_t kCommandBase = 0x6100;

// Wraps each identifier in an unnamed record of its own, behind an empty first field, so {1, 2}
// becomes a list of two records. Group members and enabler targets share this form.
Bytes IdList(const std::vector<uint32_t>& ids) {
    using namespace fixture;
    std::vector<Bytes> elements;
    for (uint32_t id : ids) elements.push_back(Record("", {Empty(), UInt32(id)}));
    return List(elements);
}

// The member count is a field of its own ahead of the list, so both are taken from the same vector
// to stay in step.
Bytes GroupSection(const std::vector<uint32_t>& members) {
    using namespace fixture;
    return Record("ZTRadioGroup", {Empty(), Nested(Record("ZTViewAttachment", {Empty()})), Nested(Record("", {Empty()})),
                                   Int32(int32_t(members.size())), Nested(IdList(members))});
}

// The box identifier and the option word sit together in a nested record ahead of the targets.
// Option word 1 turns follow-enabled on; 0 leaves that setting as it was.
Bytes EnablerSection(uint32_t box, uint32_t options, const std::vector<uint32_t>& targets) {
    using namespace fixture;
    return Record("ZTCheckBoxEnabler",
                  {Empty(), Nested(Record("ZTViewAttachment", {Empty()})), Nested(Record("", {Empty(), UInt32(box), UInt32(options)})),
                   Int32(int32_t(targets.size())), Nested(IdList(targets))});
}

// Fills the attachment in place, so a second call on the same object applies a later record on top
// of the settings it already has.
void Load(ZTViewAttachment& attachment, const Bytes& bytes) {
    auto data = std::make_shared<ZTDataStream>();
    data->Write(bytes.data(), int32_t(bytes.size()));
    ZTImportStream in(data);
    ZTImportResourceStream record(in);
    attachment.LoadFromResource(record, nullptr);
}

class RadioWindow : public drawtest::WindowDrawing {
protected:
    // The order matters: the subviews go in as before, group, after, which the Tab tests rely on,
    // and the radio group is loaded last, when members 1 to 3 can be found by identifier.
    void SetUp() override {
        WindowDrawing::SetUp();
        window = Open(0x4);
        before = ZTPushButton::Create();
        before->SetFrame(SRect{10, 5, 80, 25});
        window->AddSubview(before);
        group = ZTView::Create();
        group->SetIdentifier(100);
        group->SetFrame(SRect{10, 30, 200, 120});
        window->AddSubview(group);
        // Box i starts at 25 * i and is 20 high. The third spans 50 to 70, inside the group's
        // height of 90, so a click 5 units in from a box's corner hits that box alone.
        for (uint32_t i = 0; i < 3; ++i) {
            auto box = ZTCheckBox::Create();
            box->SetIdentifier(i + 1);
            box->SetFrame(SRect{0, int32_t(i) * 25, 150, int32_t(i) * 25 + 20});
            box->SetTitle(ZTString(std::string(1, char('A' + i)).c_str()));
            SetCheckBoxState(box, 0);
            SetCheckBoxCommand(box, kCommandBase + i);
            group->AddSubview(box);
            boxes.push_back(box);
            // The index is captured by value because the handler outlives the loop. The state is
            // read when the notification arrives, so the log keeps the order of the changes.
            connections.push_back(box->ConnectSenderHandler(
                [this, i](ZTEvent&) -> uint32_t {
                    log.push_back(std::string(1, char('A' + i)) + " " + std::to_string(GetCheckBoxState(boxes[i])));
                    return 0;
                },
                kNotifyCheckBoxStateChanged));
        }
        after = ZTPushButton::Create();
        after->SetFrame(SRect{10, 130, 80, 150});
        window->AddSubview(after);
        connections.push_back(window->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (!IsCommandEventKind(e.GetKind())) return 0;
            ZTCommandEventParameter command(e);
            // An execute event is logged; the other command events are not, but they too are
            // answered as enabled below.
            if (e.GetKind() == CommandExecuteEvent)
                log.push_back("command " + std::to_string(command.GetCommand() - kCommandBase));
            command.SetEnabled(1);
            // The parameter object was built from the event, and the enabled flag gets back into
            // the event through this write.
            command.WriteTo(e);
            return 1;
        }));
        radio = ZTRadioGroup::Create(group);
        // No view has identifier 77, so the group should end up with three members out of four
        // identifiers.
        Load(*radio, GroupSection({1, 2, 3, 77}));
        // Injected keys go to the foreground window, so it must be in front and hold the keyboard
        // focus before a test presses one.
        SetForegroundWindow(Handle(window));
        SetFocus(Handle(window));
        Settle();
    }
    void TearDown() override {
        // The handlers keep a pointer to this fixture and write to its log, so they are cut off
        // before the window is torn down.
        for (auto& c : connections) c.disconnect();
        WindowDrawing::TearDown();
    }
    // Injected clicks take screen coordinates, so the view's point (5, 5) is converted to the
    // window's and then to the screen's. Settle lets the click be handled before the caller checks
    // anything.
    void ClickOn(const std::shared_ptr<ZTView>& view) {
        SPoint client, screen;
        view->ConvertPointToWindow(client, SPoint{5, 5});
        window->ClientToScreen(screen, client);
        ti::Click(screen.x, screen.y);
        Settle();
    }
    void Press(int vk) {
        ti::Key(vk);
        Settle();
    }
    // One digit per box in order of creation: "010" means that B alone is checked, and a mixed box
    // would show as 2.
    std::string States() const {
        std::string s;
        for (const auto& b : boxes) s += std::to_string(GetCheckBoxState(b));
        return s;
    }
    // The answer "other" covers a missing focus view as well as a view that is not listed here.
    std::string Focus() const {
        const auto f = window->GetFrameView()->GetFocusView();
        if (f == before) return "before";
        if (f == after) return "after";
        for (size_t i = 0; i < boxes.size(); ++i)
            if (f == boxes[i]) return std::string(1, char('A' + i));
        return "other";
    }
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<ZTView> group;
    std::shared_ptr<ZTPushButton> before, after;
    std::vector<std::shared_ptr<ZTCheckBox>> boxes;
    std::shared_ptr<ZTRadioGroup> radio;
    // Shared by the box handlers and the command handler, so their entries stand in order of
    // arrival. Tests clear it after their setup calls to keep those entries out of the comparison.
    std::vector<std::string> log;
    std::vector<boost::signals2::connection> connections;
};

TEST_F(RadioWindow, AClickChecksOneMemberAndUnchecksTheOthers) {
    EXPECT_EQ(radio->GetMembers().size(), 3u) << "an identifier naming no view is dropped";
    SetCheckBoxChecked(boxes[0], true);
    log.clear();
    ClickOn(boxes[1]);
    EXPECT_EQ(States(), "010");
    EXPECT_EQ(sashtest::Join(log), "B 1; A 0; command 1") << "B on, then A off; C is left alone";
    // Clicking the checked member again unchecks it: no member is checked, and Tab skips the group.
    log.clear();
    ClickOn(boxes[1]);
    EXPECT_EQ(States(), "000");
    ASSERT_TRUE(before->SetFocus());
    Press(VK_TAB);
    EXPECT_EQ(Focus(), "after");
}

TEST_F(RadioWindow, ManualMembersAreCheckedByTheGroupAndStillSendTheirCommands) {
    // A manual box does not flip itself on a click, so the changes seen below are made by the
    // group.
    for (const auto& b : boxes) SetCheckBoxManual(b, 1);
    SetCheckBoxChecked(boxes[2], true);
    log.clear();
    ClickOn(boxes[0]);
    EXPECT_EQ(States(), "100");
    EXPECT_EQ(sashtest::Join(log), "A 1; C 0; command 0");
    log.clear();
    // An ordinary box would go to 0 here, as in the test above. The manual one stays at 1, and its
    // command is sent all the same.
    ClickOn(boxes[0]);
    EXPECT_EQ(States(), "100");
    EXPECT_EQ(sashtest::Join(log), "command 0") << "a click on the checked member changes nothing";
}

TEST_F(RadioWindow, TabStopsOnceAtTheCheckedMemberAndArrowsMoveAndCheck) {
    SetCheckBoxChecked(boxes[1], true);
    ASSERT_TRUE(before->SetFocus());
    log.clear();
    Press(VK_TAB);
    EXPECT_EQ(Focus(), "B");
    EXPECT_EQ(sashtest::Join(log), "") << "a member reached already checked sends nothing";
    // The log is still empty at this point, so the entries compared below come from this one key.
    Press(VK_DOWN);
    EXPECT_EQ(Focus(), "C");
    EXPECT_EQ(States(), "001");
    EXPECT_EQ(sashtest::Join(log), "C 1; B 0; command 2");
    log.clear();
    // The two presses lead from C over B to A. B is checked in passing, so just the final focus
    // and states are compared.
    Press(VK_UP);
    Press(VK_UP);
    EXPECT_EQ(Focus(), "A");
    EXPECT_EQ(States(), "100");
    // With the focus inside, the chain holds the focused member only.
    Press(VK_TAB);
    EXPECT_EQ(Focus(), "after");
    // A disabled member is passed over by the arrows.
    ASSERT_TRUE(boxes[0]->SetFocus());
    boxes[1]->SetEnabled(false);
    log.clear();
    // B can take no focus now, so the arrow goes from A straight to C, and the log has no entry
    // for B.
    Press(VK_DOWN);
    EXPECT_EQ(Focus(), "C");
    EXPECT_EQ(sashtest::Join(log), "C 1; A 0; command 2");
}

TEST_F(RadioWindow, TheAttachedViewsChainHoldsOneStop) {
    ZTViewList chain;
    group->CollectFocusCandidates(chain);
    EXPECT_EQ(chain.size(), 0u) << "no member checked and none focused";
    SetCheckBoxChecked(boxes[2], true);
    group->CollectFocusCandidates(chain);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0], boxes[2]);
    // The focused member replaces the checked one.
    ASSERT_TRUE(boxes[0]->SetFocus());
    // The list still holds C from the call before. A size of one therefore also shows that the
    // call replaces the contents instead of adding to them.
    group->CollectFocusCandidates(chain);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0], boxes[0]);
}

class EnablerWindow : public RadioWindow {
protected:
    // The base window must exist before holder can be added. Holder comes after the group among
    // the subviews, an order the test with a doubled identifier depends on.
    void SetUp() override {
        RadioWindow::SetUp();
        holder = ZTView::Create();
        holder->SetFrame(SRect{210, 30, 290, 150});
        window->AddSubview(holder);
        check = ZTCheckBox::Create();
        check->SetIdentifier(10);
        check->SetFrame(SRect{0, 0, 80, 20});
        holder->AddSubview(check);
        // The targets get identifiers 11 and 12 and lie at 30 to 50 and 60 to 80, below the box,
        // so clicks on the box miss them.
        for (uint32_t i = 0; i < 2; ++i) {
            auto t = ZTPushButton::Create();
            t->SetIdentifier(11 + i);
            t->SetFrame(SRect{0, 30 + int32_t(i) * 30, 80, 50 + int32_t(i) * 30});
            holder->AddSubview(t);
            targets.push_back(t);
        }
    }
    // One digit per target: "01" means 11 is off and 12 is on. The targets are children of holder
    // but still read 1 while holder is disabled, so the digits show their own flags.
    std::string Enabled() const {
        std::string s;
        for (const auto& t : targets) s += t->IsEnabled() ? "1" : "0";
        return s;
    }
    std::shared_ptr<ZTView> holder;
    std::shared_ptr<ZTCheckBox> check;
    std::vector<std::shared_ptr<ZTPushButton>> targets;
};

TEST_F(EnablerWindow, TheTargetsFollowTheCheckedState) {
    SetCheckBoxChecked(check, true);
    auto enabler = ZTCheckBoxEnabler::Create(window->GetContentView());
    EXPECT_FALSE(enabler->GetCheckBox()) << "nothing to resolve before the record";
    // Identifiers 0 and 99 lead to no target, so four identifiers go in and two targets come out.
    Load(*enabler, EnablerSection(10, 0, {11, 0, 12, 99}));
    EXPECT_EQ(enabler->GetTargetCount(), 2u);
    EXPECT_EQ(Enabled(), "11");
    ClickOn(check);
    EXPECT_EQ(GetCheckBoxState(check), 0);
    EXPECT_EQ(Enabled(), "00");
    ClickOn(check);
    EXPECT_EQ(Enabled(), "11");
    SetCheckBoxState(check, 2);
    EXPECT_EQ(Enabled(), "00") << "mixed counts as off";
    // Without follow-enabled, the box's own enabled flag only re-applies the checked state.
    SetCheckBoxState(check, 1);
    check->SetEnabled(false);
    EXPECT_EQ(Enabled(), "11");
}

TEST_F(EnablerWindow, FollowEnabledUsesTheBoxsOwnFlagNotItsAncestors) {
    SetCheckBoxChecked(check, true);
    auto enabler = ZTCheckBoxEnabler::Create(window->GetContentView());
    // With option word 1 the targets are on while the box is both checked and enabled.
    Load(*enabler, EnablerSection(10, 1, {11, 12}));
    EXPECT_EQ(enabler->GetFollowEnabled(), 1);
    check->SetEnabled(false);
    EXPECT_EQ(Enabled(), "00");
    check->SetEnabled(true);
    EXPECT_EQ(Enabled(), "11");
    holder->SetEnabled(false);
    EXPECT_EQ(Enabled(), "11") << "a disabled ancestor does not count";
    holder->SetEnabled(true);
    // A later record with option word 0 keeps the setting.
    Load(*enabler, EnablerSection(10, 0, {11}));
    EXPECT_EQ(enabler->GetFollowEnabled(), 1);
    check->SetEnabled(false);
    EXPECT_EQ(Enabled(), "01") << "only the one target of the new record";
}

TEST_F(EnablerWindow, ATargetIdentifierTwiceInTheWindowNamesTheFirstViewDepthFirst) {
    // The group, and the twin inside it, come before the holder of the other view 11.
    auto twin = ZTPushButton::Create();
    twin->SetIdentifier(11);
    twin->SetFrame(SRect{0, 80, 80, 100});
    group->AddSubview(twin);
    SetCheckBoxChecked(check, false);
    auto enabler = ZTCheckBoxEnabler::Create(window->GetContentView());
    // Loading alone applies the unchecked state, with no click. The twin goes off, and the view 11
    // in holder stays on because the search ends at the first match.
    Load(*enabler, EnablerSection(10, 0, {11}));
    EXPECT_EQ(enabler->GetTargetCount(), 1u);
    EXPECT_FALSE(twin->IsEnabled());
    EXPECT_EQ(Enabled(), "11");
}

TEST_F(EnablerWindow, TheBoxAsItsOwnTargetAndAnUnknownBox) {
    SetCheckBoxChecked(check, true);
    auto enabler = ZTCheckBoxEnabler::Create(window->GetContentView());
    // Unchecking the box switches off the box itself along with 11. View 12 is not listed and
    // stays on, which gives "01".
    Load(*enabler, EnablerSection(10, 0, {10, 11}));
    ClickOn(check);
    EXPECT_FALSE(check->IsEnabled());
    EXPECT_EQ(Enabled(), "01");
    ClickOn(check);
    EXPECT_EQ(GetCheckBoxState(check), 0) << "the disabled box takes no click";
    auto lost = ZTCheckBoxEnabler::Create(window->GetContentView());
    // Puts 12 into a known state first. Although view 12 exists, a record whose box is not found
    // keeps no targets and changes nothing.
    targets[1]->SetEnabled(true);
    Load(*lost, EnablerSection(55, 0, {12}));
    EXPECT_FALSE(lost->GetCheckBox());
    EXPECT_EQ(lost->GetTargetCount(), 0u);
    EXPECT_TRUE(targets[1]->IsEnabled()) << "targets keep their state";
    // A view that is no check box reads as unchecked.
    auto plain = ZTCheckBoxEnabler::Create(window->GetContentView());
    Load(*plain, EnablerSection(11, 0, {12}));
    EXPECT_FALSE(targets[1]->IsEnabled());
}

} // namespace radiotest
