// What the root view forwards to its window: redraw requests, commands no view answered, draw flags,
// owned windows, key state, the caption region, boards, and the defaults of a root whose window is gone.
#include <gtest/gtest.h>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTKeyStateMonitor.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/ZTModule.h"
#include "framework/platform/tests/LibraryTestKit.h"
#include "framework/ui/tests/SashTestKit.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"
#include "win32compat/kernel/Modules.h"

using namespace Zantor;
using sashtest::Join;
using sashtest::Probe;

namespace {

class SashServices : public sashtest::SashTest {};

ZTIdentifier TestQueryCommand;

std::string Text(const ZTString& s) { return std::string(s.GetView().begin(), s.GetView().end()); }

} // namespace

TEST_F(SashServices, InvalidationIsClippedToTheRootAndNothingOutsideIsAskedFor) {
    auto window = Open();
    auto root = window->GetFrameView();
    HWND hwnd = window->GetPlatformWindow()->handle;
    Pump();
    RECT update;
    ASSERT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
    const SRect bounds = root->GetBounds();
    root->InvalidateWindowRect(SRect{bounds.right + 5, 0, bounds.right + 50, 20});
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
    root->InvalidateWindowRect(SRect{-10, -10, 20, 20});
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ((SRect{update.left, update.top, update.right, update.bottom}), (SRect{0, 0, 20, 20}));
}

TEST_F(SashServices, CommandsOfferedToTheWindowRunOnlyWhenTheQueryAnswersEnabled) {
    auto window = Open();
    auto root = window->GetFrameView();
    int32_t enabled = 0;
    std::vector<std::string> seen;
    boost::signals2::scoped_connection c = window->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        if (!IsCommandEventKind(e.GetKind())) return 0;
        ZTCommandEventParameter command(e);
        if (command.GetCommand() != TestQueryCommand.Get()) return 0;
        seen.push_back(e.GetKind() == CommandQueryEvent ? "query " + std::to_string(command.GetArgument()) : "execute");
        if (e.GetKind() == CommandQueryEvent) {
            command.SetEnabled(enabled);
            command.WriteTo(e);
        }
        return 1;
    });
    EXPECT_EQ(root->SendCommand(0, 1), 0u);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(root->SendCommand(TestQueryCommand, 4), 1u);
    EXPECT_EQ(Join(seen), "query 4");
    enabled = 1;
    seen.clear();
    // From a view: the command climbs the tree unanswered and the root hands it to the window.
    auto v = Probe::Make("V", SRect{0, 0, 10, 10}, 3, log);
    window->GetContentView()->AddSubview(v);
    EXPECT_EQ(v->SendCommand(TestQueryCommand, 5), 1u);
    EXPECT_EQ(Join(seen), "query 5; execute");
    // A command nobody answers.
    ZTIdentifier unknown;
    EXPECT_EQ(root->SendCommand(unknown, 0), 0u);
}

TEST_F(SashServices, DrawFlagsShowKeyboardFocusUnderNavigationAndNoCaretUnderAnotherCapture) {
    auto window = Open(0x4);
    auto content = window->GetContentView();
    auto f = Probe::Make("F", SRect{10, 10, 50, 50}, 3, log);
    auto s = Probe::Make("S", SRect{60, 10, 100, 50}, 3, log);
    f->SetFocusAcceptance(0x3E);
    content->AddSubview(f);
    content->AddSubview(s);
    std::vector<int32_t> flags;
    boost::signals2::scoped_connection c = f->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t { return flags.push_back(ZTDrawEventParameter(e).GetDrawFlags()), 0; }, DrawEvent);
    auto draw = [&] {
        ZTDrawEventParameter parameter(DrawEvent);
        auto context = std::make_shared<ZTGraphicContext>();
        context->SetClipRect(window->GetFrameView()->GetBounds());
        parameter.SetGraphicContext(context);
        parameter.SetUpdateRect(window->GetFrameView()->GetBounds());
        parameter.SetDrawFlags(0x4 | 1);
        ZTEvent event;
        parameter.WriteTo(event);
        window->GetFrameView()->DispatchEvent(event);
    };
    f->SetFocus();
    draw();
    ASSERT_TRUE(s->SetMouseCapture());
    draw();
    s->ReleaseMouseCapture();
    ASSERT_TRUE(f->SetMouseCapture());
    draw();
    // The focus view is marked as such (2) by the views' own drawing.
    EXPECT_EQ(flags, (std::vector<int32_t>{0x100 | 0x4 | 2 | 1, 0x100 | 2 | 1, 0x100 | 0x4 | 2 | 1}));
}

TEST_F(SashServices, OwnedWindowsAreMadeAsMenusOrPopupsOfTheRootsWindow) {
    auto window = Open();
    auto root = window->GetFrameView();
    auto menu = Make(1, 0x1, 1, 0);
    EXPECT_TRUE(root->ShowWindowRelative(menu, 2));
    EXPECT_EQ(menu->GetKind(), kWindowKindMenu);
    EXPECT_EQ(menu->GetOwner(), window);
    EXPECT_TRUE(menu->IsVisible());
    auto popup = Make(1, 0x1, 1, 0);
    EXPECT_TRUE(root->ShowWindowRelative(popup, 3));
    EXPECT_EQ(popup->GetKind(), kWindowKindPopup);
    auto plain = Make(1, 0x1, 1, 0);
    EXPECT_TRUE(root->ShowWindowRelative(plain, 1));
    EXPECT_EQ(plain->GetKind(), 1);
    EXPECT_TRUE(plain->IsVisible());
    EXPECT_FALSE(root->ShowWindowRelative(Make(1, 0x1, 1, 0), 7));
}

TEST_F(SashServices, KeysDownInTheApplicationsTableCountWhenThePlatformSaysUp) {
    auto window = Open();
    auto root = window->GetFrameView();
    EXPECT_EQ(root->IsKeyDown(40), 0u);
    UpdateProcessKeyTable(40, true);
    EXPECT_EQ(root->IsKeyDown(40), 1u);
    UpdateProcessKeyTable(40, false);
    EXPECT_EQ(root->IsKeyDown(300), 0u);
}

TEST_F(SashServices, TheCaptionRegionAndTheVisibleRectangleComeFromTheWindow) {
    auto window = Open();
    auto v = Probe::Make("V", SRect{10, 20, 110, 60}, 3, log);
    window->GetContentView()->AddSubview(v);
    v->SetCaptionArea(SRect{0, 0, 100, 10}, {SRect{90, 0, 100, 10}});
    EXPECT_EQ(window->GetCaptionArea(), (SRect{10, 20, 110, 30}));
    ASSERT_TRUE(window->GetCaptionExcluded());
    EXPECT_EQ(*window->GetCaptionExcluded(), (std::vector<SRect>{SRect{100, 20, 110, 30}}));
    SRect visible;
    window->GetFrameView()->GetVisibleRect(visible);
    EXPECT_EQ(visible, window->GetFrameView()->GetBounds());
}

TEST_F(SashServices, ARootWhoseWindowIsGoneAnswersTheDefaults) {
    auto window = ZTWindow::Create(SWindowDescription{1, 0x1, 1, 0});
    auto root = window->GetFrameView();
    auto v = Probe::Make("V", SRect{0, 0, 10, 10}, 3, log);
    root->AddSubview(v);
    window.reset();
    SPoint pointer{5, 5};
    EXPECT_FALSE(root->GetPointerPosition(pointer));
    EXPECT_EQ(pointer, (SPoint{-1, -1}));
    EXPECT_EQ(root->GetWindowScaleFactor(), 1.0);
    EXPECT_EQ(v->GetScaleFactor(), 1.0);
    EXPECT_FALSE(root->SetFocusView(v.get()));
    EXPECT_FALSE(root->SetMouseCaptureView(v.get()));
    EXPECT_FALSE(root->StartViewTimer(v.get(), 1, ZTTimeSecond(int64_t(5))));
    EXPECT_FALSE(root->AddToolTipRegion(v.get(), 1, 0, SRect{0, 0, 5, 5}));
    EXPECT_FALSE(root->IsWindowActive());
    EXPECT_FALSE(root->IsInputEnabled());
    EXPECT_EQ(root->IsKeyDown(40), 0u);
    EXPECT_EQ(root->SendCommand(TestQueryCommand, 0), 0u);
    EXPECT_EQ(root->CreateBoard(3), nullptr);
    SPoint screen;
    EXPECT_FALSE(root->ConvertPointToScreen(screen, SPoint{1, 1}));
}

TEST_F(SashServices, InProcessBoardsAreMadeToldAndDestroyedThroughTheirHandler) {
    auto window = Open();
    auto root = window->GetFrameView();
    std::vector<std::string> calls;
    ZTWindowRegistry::RegisterPanelHandler(
        9,
        [&](ZTWindowCustomBoardFunctionParameter& p) -> int32_t {
            if (p.GetFunction() == BoardCreateFunction) {
                calls.push_back("create");
                return 0;  // a plain board window of the platform
            }
            if (p.GetFunction() == BoardTellFunction) {
                calls.push_back("tell " + Text(p.GetArgumentText()));
                p.SetResultText(ZTString("pong"));
                return 1;
            }
            if (p.GetFunction() == BoardDestroyFunction) calls.push_back("destroy " + std::to_string(p.GetValue()));
            return 1;
        },
        false);
    auto v = Probe::Make("V", SRect{10, 10, 60, 60}, 3, log);
    window->GetContentView()->AddSubview(v);
    v->SetBoardId(9);
    HWND board = v->GetBoardWindow();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(IsWindow(board));
    const int32_t item = GetDlgCtrlID(board);
    ZTString answer;
    EXPECT_EQ(v->SendBoardCommand(answer, ZTString("ping")), 1);
    EXPECT_EQ(Text(answer), "pong");
    v->RemoveFromParent();
    EXPECT_FALSE(IsWindow(board));
    EXPECT_EQ(Join(calls), "create; tell ping; destroy " + std::to_string(item));
}

TEST_F(SashServices, ABoardLibraryWithoutTheTellExportThrowsOne) {
    auto window = Open();
    auto module = std::make_shared<ZTModule>(pt::InProgramFolder(u"pelorinwinrt.dll"));
    ZTWindowRegistry::RegisterPanelModule(6, module);
    ZTString answer;
    EXPECT_EQ(wintest::CodeOf([&] { window->GetFrameView()->TellBoard(nullptr, 6, answer, ZTString("x")); }), 1);
}

TEST_F(SashServices, AScaleChangeReachesEveryViewThenRedrawsTheWindow) {
    auto window = Make(1, 0x1, 1, 0);
    auto v = Probe::Make("V", SRect{0, 0, 10, 10}, 3, log);
    auto w = Probe::Make("W", SRect{0, 0, 5, 5}, 3, log);
    window->GetContentView()->AddSubview(v);
    v->AddSubview(w);
    std::vector<double> scales;
    auto record = [&](ZTEvent& e) -> uint32_t { return scales.push_back(ZTBackingPropertyEventParameter(e).GetScale()), 0; };
    boost::signals2::scoped_connection a = v->GetEventSender().ConnectKind(record, BackingPropertyChangedEvent);
    boost::signals2::scoped_connection b = w->GetEventSender().ConnectKind(record, BackingPropertyChangedEvent);
    window->NotifyBackingScaleChanged(1.5);
    window->NotifyBackingScaleChanged(0);
    EXPECT_EQ(scales, (std::vector<double>{1.5, 1.5, 1.0, 1.0}));
    ASSERT_FALSE(window->GetInvalidRects().empty());
    EXPECT_EQ(window->GetInvalidRects().back(), window->GetFrameView()->GetBounds());
}

TEST_F(SashServices, ABoardLibrarysMessageReachesTheViewOfThatBoard) {
    auto module = std::make_shared<ZTModule>(pt::InProgramFolder(u"QvTestBoard.dll"));
    auto reset = w32c::ProcAs<void (*)()>(module->FindExport(ZTString("qvboard_reset")));
    auto callHost = w32c::ProcAs<int32_t (*)(int32_t, int32_t, const char16_t*, int32_t, int32_t, int32_t, char16_t*, int32_t)>(
        module->FindExport(ZTString("qvboard_call_host")));
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(callHost, nullptr);
    reset();
    auto window = Open();
    ZTWindowRegistry::RegisterPanelModule(5, module);
    auto a = Probe::Make("A", SRect{10, 10, 60, 60}, 3, log);
    auto b = Probe::Make("B", SRect{70, 10, 120, 60}, 3, log);
    window->GetContentView()->AddSubview(a);
    window->GetContentView()->AddSubview(b);
    a->SetBoardId(5);
    b->SetBoardId(5);
    const int32_t boardOfB = GetDlgCtrlID(b->GetBoardWindow());
    ASSERT_GT(boardOfB, 0);
    // The other view's identifier is the number of B's board: the board's own view still gets the text.
    a->SetIdentifier(uint32_t(boardOfB));
    auto answer = [](const char* name) {
        return [name](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != BoardMessageEvent) return 0;
            SetBoardAnswerText(e, ZTString(name));
            return 1;
        };
    };
    boost::signals2::scoped_connection ca = a->GetEventSender().Connect(answer("A"));
    boost::signals2::scoped_connection cb = b->GetEventSender().Connect(answer("B"));
    char16_t reply[16] = {};
    EXPECT_EQ(callHost(boardOfB, boardOfB, u"ping", 4, 1, 1, reply, 15), 1);
    EXPECT_EQ(std::u16string(reply), u"B");
    a->RemoveFromParent();
    b->RemoveFromParent();
    Legacy::DestroyPlatformWindow(window->GetPlatformWindow(), false);
    Pump();
    reset();
}

TEST_F(SashServices, APlugInBoardOfAViewIsMadeAndToldThroughTheRoot) {
    auto module = std::make_shared<ZTModule>(pt::InProgramFolder(u"QvTestBoard.dll"));
    auto script = w32c::ProcAs<void (*)(int32_t, const char16_t*, int32_t)>(module->FindExport(ZTString("qvboard_script_tell")));
    auto reset = w32c::ProcAs<void (*)()>(module->FindExport(ZTString("qvboard_reset")));
    ASSERT_NE(script, nullptr);
    ASSERT_NE(reset, nullptr);
    reset();
    auto window = Open();
    ZTWindowRegistry::RegisterPanelModule(5, module);
    auto v = Probe::Make("V", SRect{10, 10, 60, 60}, 3, log);
    window->GetContentView()->AddSubview(v);
    v->SetBoardId(5);
    HWND board = v->GetBoardWindow();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(window->GetPlatformWindow()->boards[GetDlgCtrlID(board)].isPlugInBoard, 1);
    script(1, u"pong", 4);
    ZTString answer;
    EXPECT_EQ(v->SendBoardCommand(answer, ZTString("ping")), 1);
    EXPECT_EQ(Text(answer), "pong");
    v->RemoveFromParent();
    EXPECT_FALSE(IsWindow(board));
    Legacy::DestroyPlatformWindow(window->GetPlatformWindow(), false);
    Pump();
    reset();
}
