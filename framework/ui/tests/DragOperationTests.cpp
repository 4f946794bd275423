/*
 * Plays scripted pointer and key input against two test windows and checks what a drag reports to
 * its source, to the window under the pointer and to its caller. The fixture presses the button in
 * the source window and starts a blocking drag; the drag's own events then advance the script
 * while OnDrop records what arrives in a static list. Once the drag returns, the tests compare
 * that list, the source's event log and the modal loop counters. The last three tests use no
 * window and check click tables, click settings and a view's stored click-through value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "WindowTestKit.h"
#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDropSourceEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTFormDataEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTData.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/DataObjectWin.h"
#include "framework/platform/DragDropWin.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTDragDrop.h"
#include "win32compat/ole/ComModule.h"

using namespace Zantor;
using namespace Zantor::Legacy;
namespace ti = w32c::testinput;

namespace {

// The private kind travels with its bytes, while the promised kind is merely announced to
// DoDragDrop and gets its bytes when Drag answers a FormDataRequestEvent.
ZTIdentifier kPrivateDragKind;
ZTIdentifier kPromisedDragKind;
ZTIdentifier kTestCommand;

std::string Text(const ZTData& d) {
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

// The length leaves out the terminating zero, so "private bytes" is stored as 13 bytes and
// compares equal once Text turns it back into a string.
std::shared_ptr<ZTFreeFormData> Bytes(uint32_t kind, const char* text) {
    return std::make_shared<ZTFreeFormData>(kind, std::make_shared<ZTData>(text, int32_t(std::strlen(text))));
}

// What the target window saw of each drag notification, through the framework's drop payload.
struct Seen {
    int32_t kind = 0;  // 1 over, 2 enter, 3 leave, 4 drop
    bool inProcess = false;
    bool text = false;
    // Both byte strings stay empty unless the record is a drop, because OnDrop fetches data for
    // kind 4 alone.
    std::string privateBytes;
    std::string promisedBytes;
};

// OnDrop is a free function without access to the fixture, so its records go here. The list
// outlives a test, which is why SetUp clears it, and so do tests that run several drags.
std::vector<Seen>& SeenDrops() {
    static std::vector<Seen> seen;
    return seen;
}

// Accepts in-process drags only, with a copy.
int32_t OnDrop(SPlatformWindow*, SPlatformNotification* n) {
    ZTDropTargetEventParameter p(DropEvent);
    p.SetPlatformDrag(DragOfNotification(n));
    Seen s;
    // Word 0 of the notification carries the kind; the answer goes back in word 6 below.
    s.kind = n->Word(0);
    s.inProcess = IsInProcessDrag(p);
    s.text = p.HasFormat(kFixedFormatText);
    // Data is fetched on the drop alone, so the promised kind is not asked for while the pointer
    // is still moving over a window.
    if (s.kind == 4) {
        ZTData bytes;
        p.GetData(bytes, kPrivateDragKind);
        s.privateBytes = Text(bytes);
        ZTData promised;
        p.GetData(promised, kPromisedDragKind);
        s.promisedBytes = Text(promised);
    }
    SeenDrops().push_back(s);
    // The acceptance lies in this word, not in the return value, which is 1 for a refused drag
    // too.
    n->SetWord(6, s.inProcess ? 1 : 0);
    return 1;
}

class DragOperationTest : public wintest::WindowTest {
protected:
    // The order matters: the format table must exist before kinds are registered, and the drop
    // callback must be in place before ShownRecord passes callbacks_ to the new windows.
    void SetUp() override {
        wintest::WindowTest::SetUp();
        SeenDrops().clear();
        CreateFormDataFormatTable();
        RegisterFormDataFormat(kPrivateDragKind, ZTString("QvDragOperationPrivate"));
        RegisterFormDataFormat(kPromisedDragKind, ZTString("QvDragOperationPromised"));
        // OLE has to be initialised on this thread before a window can be registered as a drop
        // target or a drag can start.
        OleInitialize(nullptr);
        CreateModalLoopNotifier();
        // The two handlers capture this fixture, so TearDown destroys the notifier while the
        // fixture is still alive.
        ConnectModalLoopEvent(
            [this](ZTEvent&) -> uint32_t {
                ++began;
                return 0;
            },
            ModalLoopBeganEvent);
        ConnectModalLoopEvent(
            [this](ZTEvent&) -> uint32_t {
                ++ended;
                return 0;
            },
            ModalLoopEndedEvent);
        callbacks_.dropTarget = &OnDrop;
        // The windows share rows 100 to 300 and leave a gap from x 300 to 500. So (150, 150) and
        // (200, 160) lie in the source, (550, 150) and (560, 170) in the target.
        source = ShownRecord({100, 100, 300, 300});
        target = ShownRecord({500, 100, 700, 300});
    }
    void TearDown() override {
        // Windows go in the reverse order of creation, and before OLE and the format table they
        // were created under are shut down.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) FreePlatformWindow(*it);
        made_.clear();
        DestroyModalLoopNotifier();
        OleUninitialize();
        DestroyFormDataFormatTable();
        wintest::WindowTest::TearDown();
    }

    SPlatformWindow* ShownRecord(RECT at) {
        SPlatformWindow* r = CreatePlatformWindow(callbacks_, 0, 0, 3, 0, nullptr, nullptr);
        // Recorded before it is shown, so TearDown frees the window even if a later step throws.
        made_.push_back(r);
        SetFrame(r, SRect{at.left, at.top, at.right, at.bottom});
        Legacy::Show(r, true);
        Pump();
        return r;
    }

    // A drag from the source window: a press there, then one input step each time the drag tells its
    // source the pointer moved; past the script Escape ends it. extra sees every event first and answers
    // for the handler when it returns a value other than ~0u.
    uint32_t Drag(std::vector<std::function<void()>> steps, uint32_t allowed,
                  std::function<uint32_t(ZTEvent&)> extra = nullptr) {
        // The press must be pumped through before the drag starts, since the drag depends on the
        // left button being down.
        ti::MoveTo(150, 150);
        ti::ButtonDown();
        ti::Pump();
        size_t next = 0;
        // This call blocks until the drag ends, so the script cannot follow it as plain
        // statements; the handler runs it from inside the drag.
        const uint32_t result = DoDragDrop(
            {std::make_shared<ZTFreeFormData>(std::make_shared<ZTString>("dragged text")),
             Bytes(kPrivateDragKind, "private bytes")},
            {kPromisedDragKind}, allowed, [&](ZTEvent& event) -> uint32_t {
                kinds.push_back(event.GetKind());
                // One false reading sticks, so a single event delivered outside a running drag
                // fails the test that checks this flag.
                runningInside = runningInside && IsDragRunning();
                // Requests for a promised kind are answered and returned here, before extra is
                // consulted.
                if (event.GetKind() == FormDataRequestEvent) {
                    ZTFormDataEventParameter request(event);
                    requests.push_back(request.GetFormat());
                    request.SetAnswer(Bytes(kPromisedDragKind, "promised bytes"));
                    // The payload is a separate object: without writing it back, the event would
                    // not carry the answer.
                    request.WriteTo(event);
                    return 1;
                }
                if (extra) {
                    const uint32_t answer = extra(event);
                    // Any other value, 0 included, ends the handling here, so no script step is
                    // used up for this event.
                    if (answer != ~0u) return answer;
                }
                if (event.GetKind() == DragMovedEvent) {
                    if (next < steps.size())
                        steps[next++]();
                    else
                        ti::Key(VK_ESCAPE);
                }
                return 0;
            });
        // A drag ended by Escape leaves the left button down, and the case with both buttons
        // leaves the right one down too. Releasing both lets a later Drag in the same test start
        // from a clean press.
        ti::ButtonUp();
        ti::ButtonUp(VK_RBUTTON);
        ti::Pump();
        return result;
    }

    size_t Count(uint32_t kind) const { return size_t(std::count(kinds.begin(), kinds.end(), kind)); }

    SPlatformWindowCallbacks callbacks_{};
    std::vector<SPlatformWindow*> made_;
    SPlatformWindow* source = nullptr;
    SPlatformWindow* target = nullptr;
    // Neither list is cleared by Drag, so a test that drags twice sees the events of both drags.
    std::vector<uint32_t> kinds;
    std::vector<uint32_t> requests;
    bool runningInside = true;
    int began = 0;
    int ended = 0;
};

TEST_F(DragOperationTest, ADropOnTheOtherWindowIsInProcessAndAsksThePromisedKindOnce) {
    // The first step stays inside the source, the second enters the target, the third moves within
    // it and the fourth drops. The allowed mask is 3, so a result of 1 shows that the target's
    // answer came back and not the mask.
    const uint32_t result = Drag({[] { ti::MoveTo(200, 160); }, [] { ti::MoveTo(550, 150); },
                                  [] { ti::MoveTo(560, 170); }, [] { ti::ButtonUp(); }},
                                 1 | 2);
    EXPECT_EQ(result, 1u) << "the target's copy comes back";
    // Enter, over and drop make at least three records. Both windows use OnDrop, which ignores its
    // window argument, so records from the source window can be in the list as well.
    ASSERT_GE(SeenDrops().size(), 3u);
    EXPECT_EQ(SeenDrops().front().kind, 2) << "entered first";
    EXPECT_TRUE(std::any_of(SeenDrops().begin(), SeenDrops().end(), [](const Seen& s) { return s.kind == 1; }));
    const Seen& drop = SeenDrops().back();
    EXPECT_EQ(drop.kind, 4);
    EXPECT_TRUE(drop.inProcess);
    EXPECT_TRUE(drop.text);
    EXPECT_EQ(drop.privateBytes, "private bytes");
    EXPECT_EQ(drop.promisedBytes, "promised bytes");
    // The drop read two kinds, but the private one came with its bytes, so a single request
    // reached the source.
    EXPECT_EQ(requests, (std::vector<uint32_t>{kPromisedDragKind.Get()}));
    EXPECT_GT(Count(DragMovedEvent), 0u);
    EXPECT_GT(Count(DragContinueQuestionEvent), 0u);
    EXPECT_GT(Count(DragFeedbackQuestionEvent), 0u);
    EXPECT_TRUE(runningInside);
    EXPECT_FALSE(IsDragRunning());
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(GetModalLoopDepth(), 0);
}

TEST_F(DragOperationTest, EscapeAndBothButtonsCancel) {
    struct Case {
        const char* name;
        std::function<void()> step;
    };
    // Each case first moves over the target, so that cancelling has a window to leave. Drag
    // releases the buttons afterwards, which keeps the second case independent of the first.
    for (const Case& c : {Case{"escape", [] { ti::Key(VK_ESCAPE); }}, Case{"both buttons", [] { ti::ButtonDown(VK_RBUTTON); }}}) {
        SCOPED_TRACE(c.name);
        SeenDrops().clear();
        EXPECT_EQ(Drag({[] { ti::MoveTo(550, 150); }, c.step}, 1), 0u);
        ASSERT_FALSE(SeenDrops().empty());
        EXPECT_EQ(SeenDrops().back().kind, 3) << "left, not dropped";
    }
}

TEST_F(DragOperationTest, AContinueAnswerKeepsDraggingAfterTheRelease) {
    int questions = 0;
    std::vector<int32_t> buttons;
    const uint32_t result = Drag({[] { ti::MoveTo(550, 150); }, [] { ti::ButtonUp(); }, [] { ti::MoveTo(560, 150); }}, 1 | 2,
                                 [&](ZTEvent& event) -> uint32_t {
                                     if (event.GetKind() != DragContinueQuestionEvent) return ~0u;
                                     ZTDropSourceEventParameter question(event);
                                     buttons.push_back(question.GetButtons());
                                     // The first three questions are answered 1 to go on and the
                                     // fourth 2 to drop. The third already sees the button
                                     // released, so the drag outlasts the release by one question.
                                     question.SetContinuation(++questions < 4 ? 1 : 2);
                                     question.WriteTo(event);
                                     return 1;
                                 });
    EXPECT_EQ(result, 1u) << "the target answers a copy";
    EXPECT_EQ(buttons, (std::vector<int32_t>{1, 1, 0, 0})) << "still dragging after the release";
    EXPECT_EQ(SeenDrops().back().kind, 4);
}

TEST_F(DragOperationTest, ADragStartedDuringADragAnswers0AndLeavesTheCount) {
    std::vector<uint32_t> nested;
    bool stillRunning = false;
    Drag({[] { ti::MoveTo(550, 150); }, [] { ti::Key(VK_ESCAPE); }}, 1, [&](ZTEvent& event) -> uint32_t {
        // The empty check starts the inner drag once. Returning ~0u afterwards lets Drag still run
        // its script step for this same event.
        if (event.GetKind() == DragMovedEvent && nested.empty()) {
            nested.push_back(DoDragDrop({Bytes(kPrivateDragKind, "inner")}, 1, [](ZTEvent&) { return 0u; }));
            stillRunning = IsDragRunning();
        }
        return ~0u;
    });
    EXPECT_EQ(nested, (std::vector<uint32_t>{0}));
    EXPECT_TRUE(stillRunning);
    EXPECT_FALSE(IsDragRunning());
    // A count of 1 shows that the refused inner drag began no modal loop of its own.
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(DragOperationTest, AThrowingHandlerCancelsAndLeavesCountLoopAndModalStateAsBefore) {
    int moves = 0;
    // Starting from 99 makes sure the 0 expected below was really returned by Drag.
    uint32_t result = 99;
    EXPECT_NO_THROW(result = Drag({[] { ti::MoveTo(550, 150); }, [] { ti::MoveTo(560, 150); }, [] { ti::ButtonUp(); }},
                                  1, [&](ZTEvent& event) -> uint32_t {
                                      // The first move runs the step into the target; the second
                                      // throws before its step runs. The counter grows on moved
                                      // events alone, because the kind is compared first.
                                      if (event.GetKind() == DragMovedEvent && ++moves == 2)
                                          throw std::runtime_error("handler failed");
                                      return ~0u;
                                  }));
    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(IsDragRunning());
    EXPECT_FALSE(IsDragSourceActive());
    EXPECT_EQ(GetRunningDragDataObject(), nullptr);
    EXPECT_EQ(GetModalLoopDepth(), 0);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    // The next drag runs normally.
    SeenDrops().clear();
    EXPECT_EQ(Drag({[] { ti::MoveTo(550, 150); }, [] { ti::ButtonUp(); }}, 1), 1u);
}

TEST_F(DragOperationTest, ACommandQueryAnswersDisabledDuringACaptureAndDuringADrag) {
    ZTCommandDispatcher dispatcher(0, 0, 0);
    // The handler enables the command whenever it is reached, so a 0 from the query means the
    // dispatcher did not let that answer stand.
    dispatcher.Connect(
        [](ZTEvent& event) -> uint32_t {
            ZTCommandEventParameter payload(event);
            payload.SetEnabled(1);
            payload.WriteTo(event);
            return 1;
        },
        kTestCommand);
    auto enabled = [&] {
        ZTCommandEventParameter payload(CommandQueryEvent);
        payload.SetCommand(kTestCommand);
        ZTEvent query;
        payload.WriteTo(query);
        dispatcher.Dispatch(query, 0);
        return ZTCommandEventParameter(query).GetEnabled();
    };
    EXPECT_EQ(enabled(), 1);
    SetCapture(source->handle);
    EXPECT_EQ(enabled(), 0) << "during a capture";
    // Released before the drag, so this capture cannot be the cause of the 0 expected there.
    ReleaseCapture();
    int32_t duringDrag = -1;
    Drag({[] { ti::MoveTo(550, 150); }, [] { ti::Key(VK_ESCAPE); }}, 1, [&](ZTEvent& event) -> uint32_t {
        // The value -1 marks a question not asked yet; the first answer, 0 or 1, stops further
        // queries.
        if (event.GetKind() == DragMovedEvent && duringDrag < 0) duringDrag = enabled();
        return ~0u;
    });
    EXPECT_EQ(duringDrag, 0) << "during a drag";
    EXPECT_EQ(enabled(), 1);
}

TEST_F(DragOperationTest, AMarkerWithAnotherProcessIdIsNotInProcess) {
    // Another process's id, most significant byte first.
    const uint32_t other = uint32_t(GetCurrentProcessId()) ^ 1u;
    const char bytes[4] = {char(other >> 24), char(other >> 16), char(other >> 8), char(other)};
    auto marker = std::make_shared<ZTFreeFormData>(kDragSourceProcessKind, std::make_shared<ZTData>(bytes, 4));
    ti::MoveTo(150, 150);
    ti::ButtonDown();
    ti::Pump();
    int step = 0;
    SLegacyDragDropServerEventCallback callbacks;
    // The first notification moves into the target and the later ones release the button there.
    // The test calls RunDragDrop itself because it supplies its own marker.
    callbacks.dragNotification = [&](SLegacyDropSourceEventParameter*) {
        if (step++ == 0)
            ti::MoveTo(550, 150);
        else
            ti::ButtonUp();
    };
    // The buttons and Escape decide.
    callbacks.continueQuery = [](SLegacyDropSourceEventParameter*) -> uint32_t { return 0; };
    RunDragDrop({Bytes(kPrivateDragKind, "foreign"), marker}, {}, 1, callbacks);
    ti::Pump();
    ASSERT_FALSE(SeenDrops().empty());
    // OnDrop therefore wrote 0 into word 6, and the release over the target ends in a leave
    // instead of a drop.
    EXPECT_TRUE(std::none_of(SeenDrops().begin(), SeenDrops().end(), [](const Seen& s) { return s.inProcess; }));
    EXPECT_EQ(SeenDrops().back().kind, 3) << "the target takes in-process drags only";
}

TEST_F(DragOperationTest, TheMarkerFormatIsRegisteredUnderAnUpperCaseGuid) {
    const std::u16string name(kDragSourceProcessName);
    // The 36 units are 32 hexadecimal digits in groups of 8, 4, 4, 4 and 12 with a hyphen between
    // groups, which puts the hyphens at 8, 13, 18 and 23.
    ASSERT_EQ(name.size(), 36u);
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(c, u'-');
        else
            EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << "unit " << i;
    }
    EXPECT_TRUE(IsRegisteredFormDataFormat(kDragSourceProcessKind));
    RegisterInProcessDragFormat();  // again: the same name for the same kind is accepted
    DestroyFormDataFormatTable();
    // Without a format table the registration must fail with code 1. The table is then created
    // again because TearDown destroys one.
    EXPECT_EQ(wintest::CodeOf([] { RegisterInProcessDragFormat(); }), 1);
    CreateFormDataFormatTable();
}

TEST(PointerQueryTest, ClickKindsFollowTheirTables) {
    ZTIdentifierRegistry::Create();
    struct Row {
        uint32_t kind;
        bool activation, passThrough;
    };
    // Moves and left clicks belong to both tables and right clicks to the second alone. Double
    // clicks, other buttons, the wheel and kind 0 belong to neither.
    const Row rows[] = {
        {MouseMovedEvent, true, true},          {LeftButtonDownEvent, true, true},
        {LeftButtonUpEvent, true, true},        {RightButtonDownEvent, false, true},
        {RightButtonUpEvent, false, true},      {LeftButtonDoubleClickEvent, false, false},
        {OtherButtonDownEvent, false, false},   {MouseWheelEvent, false, false},
        {0, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IsActivationClickKind(r.kind), r.activation) << r.kind;
        EXPECT_EQ(IsPassThroughClickKind(r.kind), r.passThrough) << r.kind;
    }
}

TEST(PointerQueryTest, ClickActivationSettingsFollowTheirTable) {
    // These checks need the settings untouched, so the test puts them back to zeros at its end.
    EXPECT_FALSE(IsClickActivationMode1001());
    EXPECT_FALSE(IsClickActivationMode1002());
    EXPECT_EQ(GetClickActivationFlag(true), 0);
    EXPECT_EQ(GetClickActivationFlag(false), 0);
    struct Row {
        int32_t mode, first, second, third;
        bool is1001, is1002;
        int32_t firstClick, laterClick;
    };
    // The second row tells the two flags apart: settings 1, 0, 5 give 0 for true and 5 for false.
    // The third row, with 1 as its second setting, gives 5 for both.
    const Row rows[] = {
        {1001, 0, 0, 5, true, false, 5, 5},
        {1002, 1, 0, 5, false, true, 0, 5},
        {0, 1, 1, 5, false, false, 5, 5},
        {7, 1, 0, 0, false, false, 0, 0},
    };
    for (const Row& r : rows) {
        SetClickActivationSettings(r.mode, r.first, r.second, r.third);
        EXPECT_EQ(IsClickActivationMode1001(), r.is1001) << r.mode;
        EXPECT_EQ(IsClickActivationMode1002(), r.is1002) << r.mode;
        EXPECT_EQ(GetClickActivationFlag(true), r.firstClick) << r.mode;
        EXPECT_EQ(GetClickActivationFlag(false), r.laterClick) << r.mode;
    }
    SetClickActivationSettings(0, 0, 0, 0);
}

TEST(PointerQueryTest, AViewsClickThroughIsAnIntegerOfItsStore) {
    ZTIdentifierRegistry::Create();
    auto view = ZTView::Create();
    EXPECT_EQ(GetViewClickThrough(*view), 0);
    std::any three(int32_t(3));
    view->GetVault().Set(ViewClickThroughKey, three);
    EXPECT_EQ(GetViewClickThrough(*view), 3);
    std::any text(std::string("3"));
    // The string replaces the integer under the same key; it is not converted to 3 but reads as 0,
    // like a missing value.
    view->GetVault().Set(ViewClickThroughKey, text);
    EXPECT_EQ(GetViewClickThrough(*view), 0);
}

} // namespace
