/*
 * Builds a window that shows a menu as tiles, with a back and a close button at the left and a
 * title and a path line above, and keeps both texts in step with the menu shown. The window's
 * store leads to the tiled view, the tiled view's store leads to the two texts, and the path
 * text's store holds the list of captions. Choosing a tile appends a caption to that list and Back
 * removes the last one. A window is created first and then given its menu and final size by
 * ShowTiledMenuWindow.
 */
#include "framework/ui/controls/ZTTiledMenuWindow.h"

#include <atomic>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/controls/ZTMenuTilingView.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

// This key belongs to the window's store, the next two to the tiled view's store and the last to
// the path text's store, where it names a list of strings.
ZTIdentifier kPropertyTiledMenuView;
ZTIdentifier kPropertyTiledMenuTitleView;
ZTIdentifier kPropertyTiledMenuPathView;
ZTIdentifier kPropertyTiledMenuPath;

namespace {

constexpr uint32_t kBackPicture = 0x30002;
constexpr uint32_t kClosePicture = 0x30003;

// Atomic, so that setting it on one thread and reading it on another is not a data race.
std::atomic<bool> g_touchMenu{false};

const ZTString& PathSeparator() {
    static const ZTString separator(" > ");
    return separator;
}

// The path must not be null; both callers check it first. Entries "Main" and "File" are shown as
// "Main > File".
void ShowJoinedPath(const std::shared_ptr<ZTView>& text, const ZTStringListPtr& path) {
    ZTStringList list(path->begin(), path->end());
    ZTString joined;
    ZTString::Join(joined, list, PathSeparator());
    SetStaticText(text, joined);
}

// The kind alone is not enough, as different notifications share it; the sender id tells a button
// click from a chosen tile.
bool IsNotificationFrom(const ZTEvent& event, uint32_t senderId) {
    return event.GetKind() == ControlNotificationEvent && GetSenderId(event) == uint64_t(senderId);
}

std::shared_ptr<ZTView> MakeButton(const SRect& frame, uint32_t picture) {
    auto button = ZTPushButton::Create();
    button->SetFocusAcceptance(0);
    button->SetFrame(frame);
    button->SetEnabled(true);
    button->SetVisible(true);
    SetPushButtonPicture(button, GetFrameworkPicture(picture));
    SetPushButtonStyle(button, 3);
    return button;
}

std::shared_ptr<ZTView> MakeText(const SRect& frame, double scale) {
    auto text = ZTStaticText::Create();
    text->SetFrame(frame);
    // Made before the window covers its work area, the texts keep to its right edge as the tiles do.
    text->SetResizeFlags(kResizeStretchWidth | kResizeFollowRight);
    if (const auto current = GetStaticTextFont(text)) {
        // The size is changed on a copy, because the font object handed out may be in use by other
        // texts. With a scale of 2.0 a size of 12 becomes 24; a text without a font is left as it
        // is.
        auto font = std::make_shared<ZTFont>(*current);
        font->SetSize(current->GetSize() * scale);
        SetStaticTextFont(text, font);
    }
    return text;
}

} // namespace

bool SetWindowViewRefProperty(const std::shared_ptr<ZTWindow>& window, uint32_t id, const std::shared_ptr<ZTView>& value) {
    if (!window) return false;
    window->GetVault().SetViewRefValue(id, value);
    return true;
}

// For an empty window the store is not touched and out keeps the value it came with.
bool GetWindowViewRefProperty(const std::shared_ptr<ZTWindow>& window, uint32_t id, std::shared_ptr<ZTView>& out) {
    return window && window->GetVault().GetViewRefValue(id, out);
}

std::shared_ptr<ZTWindow> CreateTiledMenuWindow(const ZTString& title) {
    const int32_t X = ScaleX(50), Y = ScaleY(60), H1 = ScaleY(40), H2 = ScaleY(20);
    auto window = ZTWindow::Create(SWindowDescription{6, 258, 5, 0});
    const SRect c = window->GetClientRect();

    auto back = MakeButton(SRect{10, 10, X + 10, Y + 10}, kBackPicture);
    window->AddSubview(back);
    auto close = MakeButton(SRect{10, Y + 20, X + 10, 2 * Y + 20}, kClosePicture);
    window->AddSubview(close);

    auto titleText = MakeText(SRect{c.left + X + 20, 10, c.right, H1 + 10}, 2.0);
    SetStaticText(titleText, title);
    window->AddSubview(titleText);
    auto pathText = MakeText(SRect{c.left + X + 20, H1 + 10, c.right, H1 + H2 + 10}, 1.2);
    window->AddSubview(pathText);
    auto path = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    // The title is the root entry of the path, which lets Back restore it as the title later. The
    // path line itself gets no text yet, since one entry would only repeat the title.
    path->push_back(std::make_shared<ZTString>(title));
    SetViewStringList(pathText, kPropertyTiledMenuPath, path);

    auto scroll = ZTMenuTilingView::Create();
    window->AddSubview(scroll);
    scroll->SetFrame(SRect{c.left + X + 20, H1 + H2 + 10, c.right, c.bottom});
    scroll->SetEnabled(true);
    scroll->SetVisible(true);
    scroll->SetResizeFlags(15);
    scroll->SetFocus();

    // GetTiledMenuScrollView depends on this entry; without it ShowTiledMenuWindow returns without
    // doing anything.
    SetWindowViewRefProperty(window, kPropertyTiledMenuView, scroll);
    SetViewRefProperty(scroll, kPropertyTiledMenuTitleView, titleText);
    SetViewRefProperty(scroll, kPropertyTiledMenuPathView, pathText);

    // A strong capture would keep a view alive for as long as the handler stays connected. With a
    // weak one the handler finds the view gone and does nothing.
    const std::weak_ptr<ZTView> weakScroll = scroll, weakTitle = titleText, weakPath = pathText;
    back->ConnectSenderHandler([weakScroll](ZTEvent& e) -> uint32_t { return OnTiledMenuBack(weakScroll, e); },
                               kNotifyPushButtonClicked);
    close->ConnectSenderHandler([weakScroll](ZTEvent& e) -> uint32_t { return OnTiledMenuClose(weakScroll, e); },
                                kNotifyPushButtonClicked);
    // One handler function serves both texts and is connected once for each, so a chosen tile runs
    // it twice: here for the title and below for the path.
    scroll->ConnectSenderHandler([weakTitle](ZTEvent& e) -> uint32_t { return OnTiledMenuItemChosen(weakTitle, e); },
                                 kNotifyTiledMenuItemChosen);
    scroll->ConnectSenderHandler([weakPath](ZTEvent& e) -> uint32_t { return OnTiledMenuItemChosen(weakPath, e); },
                                 kNotifyTiledMenuItemChosen);
    return window;
}

std::shared_ptr<ZTView> GetTiledMenuScrollView(const std::shared_ptr<ZTWindow>& window) {
    std::shared_ptr<ZTView> scroll;
    GetWindowViewRefProperty(window, kPropertyTiledMenuView, scroll);
    return scroll;
}

void ShowTiledMenuWindow(const std::shared_ptr<ZTWindow>& window, const std::shared_ptr<ZTMenu>& menu, int32_t level,
                         const std::shared_ptr<void>& owner, const SRect& anchor) {
    const auto scroll = GetTiledMenuScrollView(window);
    if (!scroll) return;
    // Owner and level are set before the menu, so they are in place when ShowTiledMenu runs.
    SetTiledMenuOwner(scroll, owner);
    SetTiledMenuLevel(scroll, level);
    ShowTiledMenu(scroll, menu);
    SMonitorInfo monitor;
    GetMonitorRects(monitor, anchor);
    // The views were laid out in the client area the window had at creation; this call brings them
    // to the size of the work area through their resize flags.
    window->SetFrame(monitor.workArea);
}

// With the path Main, File, Export, one Back makes File the title and shows "Main > File"; the
// next makes Main the title and blanks the path line.
bool OnTiledMenuBack(const std::weak_ptr<ZTView>& weakScroll, ZTEvent& event) {
    const auto scroll = weakScroll.lock();
    if (!scroll || !IsNotificationFrom(event, kNotifyPushButtonClicked)) return false;
    TiledMenuGoBack(scroll);
    std::shared_ptr<ZTView> title, pathText;
    ZTStringListPtr path;
    // The tiled view has already gone back at this point. If a text or the path is missing, only
    // the texts stay unchanged.
    if (!GetViewRefProperty(scroll, kPropertyTiledMenuTitleView, title) || !title ||
        !GetViewRefProperty(scroll, kPropertyTiledMenuPathView, pathText) || !pathText ||
        !GetViewStringList(pathText, kPropertyTiledMenuPath, path) || !path || path->empty())
        return false;
    // The check above guarantees at least one entry, which pop_back needs on a vector.
    path->pop_back();
    SetViewStringList(pathText, kPropertyTiledMenuPath, path);
    // The root entry itself was removed, so there is no caption left to show in either text.
    if (path->empty()) {
        SetStaticText(title, ZTString());
        SetStaticText(pathText, ZTString());
    } else {
        SetStaticText(title, *path->back());
        // A single entry is already shown as the title, so the path line is blanked instead of
        // repeating it.
        if (path->size() < 2)
            SetStaticText(pathText, ZTString());
        else
            ShowJoinedPath(pathText, path);
    }
    return false;
}

bool OnTiledMenuClose(const std::weak_ptr<ZTView>& weakScroll, ZTEvent& event) {
    const auto scroll = weakScroll.lock();
    if (!scroll || !IsNotificationFrom(event, kNotifyPushButtonClicked)) return false;
    DismissTiledMenu(scroll);
    return false;
}

// Follows a chosen tile in one text: the path line grows by the tile's caption, while the title is
// replaced by it.
bool OnTiledMenuItemChosen(const std::weak_ptr<ZTView>& weakText, ZTEvent& event) {
    const auto text = weakText.lock();
    if (!text || !IsNotificationFrom(event, kNotifyTiledMenuItemChosen)) return false;
    int32_t index = -1;
    if (!GetTiledMenuChosenIndex(event, index)) return false;
    // The notification comes before the tiled view acts, so its current menu still holds the item.
    const auto menu = GetTiledMenuCurrentMenu(GetSenderView(event));
    const auto item = menu ? menu->GetItem(index) : nullptr;
    if (!item) return false;
    // A sub-menu tile has no command to ask about; it opens a level like an enabled command would, so the
    // title and path follow it and a later Back finds its entry.
    if (!item->GetSubmenu()) {
        ZTCommandEventParameter query(CommandQueryEvent);
        query.SetCommand(item->GetCommand());
        query.SetArgument(item->GetArgument());
        ZTEvent asked;
        query.WriteTo(asked);
        if (!DispatchCommandEvent(asked)) return false;
        const ZTCommandEventParameter answer(asked);
        // The texts change only if the query was dispatched, the enabled state was given and it is
        // true. A command that nobody answers for therefore leaves title and path as they were.
        if (!answer.GetEnabledGiven() || !answer.GetEnabled()) return false;
    }
    ZTStringListPtr path;
    // Only the path text was given a list at creation, so the title text takes the other branch
    // and shows the caption alone.
    if (GetViewStringList(text, kPropertyTiledMenuPath, path) && path) {
        path->push_back(std::make_shared<ZTString>(item->GetCaption()));
        // Stores the longer list again, so that Back later finds this entry as the last one.
        SetViewStringList(text, kPropertyTiledMenuPath, path);
        ShowJoinedPath(text, path);
    } else {
        SetStaticText(text, item->GetCaption());
    }
    return false;
}

void SetTouchMenuEnabled(bool on) noexcept { g_touchMenu = on; }
bool IsTouchMenuEnabled() noexcept { return g_touchMenu; }

} // namespace Zantor
