// App bars, drop-target registration, the clipboard viewer chain, layered attributes, stock objects,
// beeps and the tooltip control.
#include <gtest/gtest.h>

#include <atomic>

#include "win32compat/user/Beep.h"
#include "win32compat/user/ClipboardViewer.h"
#include "win32compat/user/CommonControls.h"
#include "win32compat/user/LayeredWindows.h"
#include "win32compat/ole/Ole.h"
#include "win32compat/shell/Shell.h"
#include "win32compat/gdi/StockObjects.h"
#include "win32compat/tests/UserTestKit.h"

namespace {

using ut::UserTest;

// Stands in for a real drop target. It lives on the test's stack and Release never deletes it, so
// the count can be read at any moment to see how many references a registration holds.
class CountingTarget final : public IDropTarget {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        // A successful query hands out a counted reference, and a refused one leaves a null
        // pointer behind, as COM callers expect.
        if (riid == IID_IUnknown || riid == IID_IDropTarget) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    // Starts at 1 for the test's own hold, so a registered target reads 2 and a revoked one 1
    // again.
    std::atomic<ULONG> refs{1};
};

// Fills in what the calls below need and zeroes the rest. Without arguments it makes a plain query
// that names no window.
APPBARDATA Bar(HWND hwnd = nullptr, UINT callback = 0) {
    APPBARDATA bar{};
    bar.cbSize = sizeof bar;
    bar.hWnd = hwnd;
    bar.uCallbackMessage = callback;
    return bar;
}

class ShellServicesTest : public UserTest {
protected:
    // The task bar's edge and the beeps heard are not members of the fixture, so they would carry
    // over into the next test if they were not put back here.
    void TearDown() override {
        w32c::shell::ResetTaskBar();
        w32c::beeps::Clear();
        UserTest::TearDown();
    }
};

} // namespace

TEST_F(ShellServicesTest, TaskBarFollowsTheDesktopAndTheEdgeATestGivesIt) {
    w32c::testinput::SetDesktop("1600x900@96");
    APPBARDATA bar = Bar();
    ASSERT_TRUE(SHAppBarMessage(ABM_GETTASKBARPOS, &bar));
    // Until a test calls SetTaskBar the bar sits at the bottom, 40 pixels thick and as wide as the
    // desktop: 900 - 40 gives the top of 860.
    EXPECT_EQ(bar.uEdge, UINT(ABE_BOTTOM));
    EXPECT_EQ(bar.rc.left, 0);
    EXPECT_EQ(bar.rc.top, 860);
    EXPECT_EQ(bar.rc.right, 1600);
    EXPECT_EQ(bar.rc.bottom, 900);
    // Compared whole rather than by bit, so this also shows that auto-hide is off at the start.
    EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &bar), UINT_PTR(ABS_ALWAYSONTOP));

    struct Case {
        UINT edge;
        bool autoHide;
        RECT rect;
    };
    // The bar keeps its 40 pixels on each edge and runs the full length of it. On the right edge
    // that makes left 1600 - 40 = 1560.
    const Case cases[] = {{ABE_LEFT, false, {0, 0, 40, 900}},
                          {ABE_TOP, false, {0, 0, 1600, 40}},
                          {ABE_RIGHT, true, {1560, 0, 1600, 900}},
                          {ABE_BOTTOM, true, {0, 860, 1600, 900}}};
    for (const Case& c : cases) {
        w32c::shell::SetTaskBar(c.edge, c.autoHide);
        // A fresh structure for each case, so a rectangle left from the case before cannot pass
        // for an answer.
        APPBARDATA q = Bar();
        ASSERT_TRUE(SHAppBarMessage(ABM_GETTASKBARPOS, &q));
        EXPECT_EQ(q.uEdge, c.edge);
        EXPECT_TRUE(EqualRect(&q.rc, &c.rect)) << c.edge;
        EXPECT_EQ((SHAppBarMessage(ABM_GETSTATE, &q) & ABS_AUTOHIDE) != 0, c.autoHide);
        // The four edges are numbered 0 to 3 without a gap. An auto-hide bar is reported for its
        // own edge only, and a bar that does not hide is reported for none.
        for (UINT edge = ABE_LEFT; edge <= ABE_BOTTOM; ++edge) {
            q.uEdge = edge;
            EXPECT_EQ(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &q) != 0, c.autoHide && edge == c.edge) << edge;
        }
    }
}

TEST_F(ShellServicesTest, AppBarRegistrationIsOncePerWindow) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    // Later counts are compared with this one, not with zero, so bars registered elsewhere do not
    // matter.
    size_t before = w32c::shell::AppBarCount();
    APPBARDATA bar = Bar(h, 0x8007);
    EXPECT_TRUE(SHAppBarMessage(ABM_NEW, &bar));
    // A second registration of the same window is refused and must not be counted, since the
    // single ABM_REMOVE below has to bring the count back to where it began.
    EXPECT_FALSE(SHAppBarMessage(ABM_NEW, &bar));
    EXPECT_EQ(w32c::shell::AppBarCallbackMessage(h), 0x8007u);
    EXPECT_TRUE(SHAppBarMessage(ABM_REMOVE, &bar));
    // A window that is not registered answers 0 for its callback message.
    EXPECT_EQ(w32c::shell::AppBarCallbackMessage(h), 0u);
    EXPECT_EQ(w32c::shell::AppBarCount(), before);
    APPBARDATA dead = Bar(reinterpret_cast<HWND>(uintptr_t(0xFFFFF0)));
    EXPECT_FALSE(SHAppBarMessage(ABM_NEW, &dead));
}

TEST_F(ShellServicesTest, DropTargetRegistrationHoldsAReferenceUntilRevoked) {
    HWND h = Make(WS_POPUP, {0, 0, 10, 10});
    CountingTarget target;
    // For a live window the complaint is that nothing is registered. The same call on a destroyed
    // window, at the end of this test, complains about the handle instead.
    EXPECT_EQ(RevokeDragDrop(h), DRAGDROP_E_NOTREGISTERED);
    ASSERT_EQ(RegisterDragDrop(h, &target), S_OK);
    // One reference is the test's own, the other belongs to the registration.
    EXPECT_EQ(target.refs, 2u);
    EXPECT_EQ(w32c::ole::RegisteredDropTarget(h), &target);
    // The refused call must not keep a reference. If it did, the count after the revoke would be 2
    // instead of 1.
    EXPECT_EQ(RegisterDragDrop(h, &target), DRAGDROP_E_ALREADYREGISTERED);
    // The window still has its target here, so this also fixes the order of the checks: a null
    // target is reported before the existing registration.
    EXPECT_EQ(RegisterDragDrop(h, nullptr), E_INVALIDARG);
    EXPECT_EQ(RevokeDragDrop(h), S_OK);
    EXPECT_EQ(target.refs, 1u);
    EXPECT_EQ(w32c::ole::RegisteredDropTarget(h), nullptr);
    DestroyWindow(h);
    EXPECT_EQ(RegisterDragDrop(h, &target), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RevokeDragDrop(h), DRAGDROP_E_INVALIDHWND);
}

TEST_F(ShellServicesTest, ClipboardViewersChainAndPassTheChainMessagesOn) {
    HWND first = Make(WS_POPUP, {0, 0, 10, 10});
    HWND second = Make(WS_POPUP, {0, 0, 10, 10});
    // May be null or a viewer that was there already. Either way it becomes the end of the chain
    // built here.
    HWND before = GetClipboardViewer();
    // The return value is the viewer that was first until now, which is the one the newcomer has
    // to pass messages on to.
    EXPECT_EQ(SetClipboardViewer(first), before);
    // Joining the chain brings a draw message at once, without any change of the clipboard.
    EXPECT_EQ(ut::Count(first, WM_DRAWCLIPBOARD), 1);
    EXPECT_EQ(SetClipboardViewer(second), first);
    EXPECT_EQ(GetClipboardViewer(), second);

    // Drops the draw messages that came from joining, so only those caused by NotifyChanged are
    // counted.
    ut::ClearLog();
    w32c::clipboardviewer::NotifyChanged();
    // Only the head of the chain is told. Handing the message down is each viewer's own task, and
    // the test windows do not do it, so the first window sees nothing.
    EXPECT_EQ(ut::Messages(), std::vector<UINT>{WM_DRAWCLIPBOARD});
    EXPECT_EQ(ut::Events()[0].hwnd, second);

    // Taking out a viewer that is not first asks the first one to mend the chain.
    ut::ClearLog();
    // The chain now runs second, first, before. The head receives the window that leaves in wParam
    // and its successor in lParam.
    ChangeClipboardChain(first, before);
    auto change = ut::Last(second, WM_CHANGECBCHAIN);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->wParam, reinterpret_cast<WPARAM>(first));
    EXPECT_EQ(change->lParam, reinterpret_cast<LPARAM>(before));
    // Here the head itself leaves. The expected answer is FALSE although the removal works: the
    // named successor is the head afterwards.
    EXPECT_FALSE(ChangeClipboardChain(second, before));
    EXPECT_EQ(GetClipboardViewer(), before);
    // Null can also mean that there was no earlier viewer, so the next line checks that the dead
    // handle did not become the head.
    EXPECT_EQ(SetClipboardViewer(reinterpret_cast<HWND>(uintptr_t(0xFFFFF0))), nullptr);
    EXPECT_EQ(GetClipboardViewer(), before);
}

TEST_F(ShellServicesTest, LayeredAttributesNeedTheLayeredStyle) {
    HWND plain = Make(WS_POPUP, {0, 0, 10, 10});
    HWND layered = Make(WS_POPUP, {0, 0, 10, 10}, nullptr, WS_EX_LAYERED);
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 10, LWA_ALPHA));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    BYTE alpha = 0;
    DWORD flags = 0;
    // Starts at 1 so that the 0 expected further down proves the call wrote it.
    COLORREF key = 1;
    EXPECT_FALSE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));  // never set
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 77, LWA_ALPHA));
    ASSERT_TRUE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
    EXPECT_EQ(alpha, 77);
    EXPECT_EQ(flags, DWORD(LWA_ALPHA));
    EXPECT_EQ(key, 0u);
    // 0x10 is neither LWA_COLORKEY nor LWA_ALPHA, and a flag that is not known makes the whole
    // call fail.
    EXPECT_FALSE(SetLayeredWindowAttributes(layered, 0, 77, 0x10));
    // Without the style the attributes are not answered.
    SetWindowLongW(layered, GWL_EXSTYLE, 0);
    EXPECT_FALSE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
}

TEST(StockObjects, BrushesAndPensAreSharedAndKnownByTheirHandles) {
    for (int index : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN,
                      NULL_PEN, DC_BRUSH, DC_PEN}) {
        HGDIOBJ o = GetStockObject(index);
        ASSERT_NE(o, nullptr) << index;
        // Asking twice must give the same handle, since the reverse lookup below recognises
        // objects by it.
        EXPECT_EQ(GetStockObject(index), o);
        EXPECT_EQ(w32c::StockObjectIndex(o), index);
    }
    EXPECT_NE(GetStockObject(WHITE_BRUSH), GetStockObject(BLACK_BRUSH));
    // Numbers without an object here, below, between and above those listed, give null and no
    // substitute.
    for (int index : {-1, 9, 15, 20}) EXPECT_EQ(GetStockObject(index), nullptr) << index;
    EXPECT_EQ(w32c::StockObjectIndex(nullptr), -1);
    COLORREF c = 0;
    // The null brush paints nothing, so it has no colour to report.
    EXPECT_FALSE(w32c::StockObjectColor(NULL_BRUSH, c));
    ASSERT_TRUE(w32c::StockObjectColor(GRAY_BRUSH, c));
    EXPECT_EQ(c, 0x808080u);
}

TEST(MessageBeeps, AreHeardInOrder) {
    // This test does not use the fixture, so it clears the list itself, before and after.
    w32c::beeps::Clear();
    EXPECT_TRUE(MessageBeep(MB_ICONINFORMATION));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
    // The types are kept as they were passed. 0xFFFFFFFF is not turned into another value.
    EXPECT_EQ(w32c::beeps::Heard(), (std::vector<UINT>{0x40, 0xFFFFFFFF}));
    w32c::beeps::Clear();
    EXPECT_TRUE(w32c::beeps::Heard().empty());
}

TEST_F(ShellServicesTest, TooltipKeepsToolsAndAsksTheWindowForCallbackTexts) {
    // The size is one byte too large, and a structure of the wrong size is refused.
    INITCOMMONCONTROLSEX bad{sizeof(INITCOMMONCONTROLSEX) + 1, ICC_BAR_CLASSES};
    EXPECT_FALSE(InitCommonControlsEx(&bad));
    InitCommonControls();
    InitCommonControls();  // a second start changes nothing
    HWND owner = Make(WS_POPUP, {0, 0, 100, 100});
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    made_.push_back(tip);

    // Static, because the handler below captures nothing and its pointer is still read after the
    // handler has returned.
    static WCHAR answer[] = u"Zoom in";
    // Plays the owner window: tool 2 gets a text, other tools get null, and messages other than
    // the text request are left unanswered.
    ut::CurrentHandler() = [](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_NOTIFY) return std::nullopt;
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        if (info->hdr.code != TTN_GETDISPINFOW) return std::nullopt;
        info->lpszText = info->hdr.idFrom == 2 ? answer : nullptr;
        return 1;
    };
    // One structure serves all three tools, with only the id and the text changing. The control
    // must therefore keep its own copy of each tool.
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
    ti.hwnd = owner;
    ti.rect = {1, 2, 30, 40};
    // This value is not a string but a request to ask the owner with TTN_GETDISPINFOW whenever the
    // text is needed.
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    for (UINT_PTR id : {1, 2}) {
        ti.uId = id;
        EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    ti.uId = 3;
    static WCHAR fixed[] = u"Fixed";
    // A tool with its own text must not ask the owner. The handler would answer null for id 3 and
    // the result would be empty.
    ti.lpszText = fixed;
    EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
    // The answer is the previous width, and -1 means that none was set.
    EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 2000), -1);
    EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 2000);
    EXPECT_EQ(w32c::tooltips::RequestText(tip, owner, 2), u"Zoom in");
    EXPECT_EQ(w32c::tooltips::RequestText(tip, owner, 1), u"");
    EXPECT_EQ(w32c::tooltips::RequestText(tip, owner, 3), u"Fixed");
    // Id 9 was never added, so there is no text and no failure.
    EXPECT_EQ(w32c::tooltips::RequestText(tip, owner, 9), u"");

    // A tool is found by its window and id together. With 1 gone, tools 2 and 3 remain in the
    // order they were added.
    ti.uId = 1;
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    auto tools = w32c::tooltips::ToolsOf(tip);
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].id, 2u);
    EXPECT_EQ(tools[0].flags, UINT(TTF_SUBCLASS | TTF_TRANSPARENT));
    EXPECT_EQ(tools[0].rect.bottom, 40);
    ti.cbSize = 8;  // too short to be read
    EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    DestroyWindow(tip);
    EXPECT_TRUE(w32c::tooltips::ToolsOf(tip).empty());
}
