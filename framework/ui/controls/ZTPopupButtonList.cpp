// The popup button's item list: a list box in a popup window below or above the button.
#include "framework/ui/controls/ZTPopupButton.h"

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTClock.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

namespace {
// OpenList gives the list this id, and HandleListEvent finds the list in the popup window by it.
constexpr uint32_t kListViewId = 1;
} // namespace

// The slot holds the button weakly, so a connection that outlives the button neither keeps it
// alive nor calls into it: a failed lock answers 0. OpenList uses this for the list itself.
void ZTPopupButton::ConnectViewHandler(const std::shared_ptr<ZTView>& view) {
    std::weak_ptr<ZTView> weak = GetSelf();
    ZTEventSlot slot([weak](ZTEvent& event) -> uint32_t {
        auto self = weak.lock();
        return self ? static_cast<ZTPopupButton&>(*self).HandleListEvent(event) : 0;
    });
    slot.track_foreign(weak);
    view->GetEventSender().Connect(slot);
}

// Works as ConnectViewHandler but for a single event kind. OpenList connects the list's content
// view this way for key presses.
void ZTPopupButton::ConnectViewKindHandler(const std::shared_ptr<ZTView>& view, uint32_t kind) {
    std::weak_ptr<ZTView> weak = GetSelf();
    ZTEventSlot slot([weak](ZTEvent& event) -> uint32_t {
        auto self = weak.lock();
        return self ? static_cast<ZTPopupButton&>(*self).HandleListEvent(event) : 0;
    });
    slot.track_foreign(weak);
    view->GetEventSender().ConnectKind(slot, kind);
}

void ZTPopupButton::ConnectWindowHandler(const std::shared_ptr<ZTWindow>& window) {
    std::weak_ptr<ZTView> weak = GetSelf();
    ZTEventSlot slot([weak](ZTEvent& event) -> uint32_t {
        auto self = weak.lock();
        return self ? static_cast<ZTPopupButton&>(*self).HandleListEvent(event) : 0;
    });
    slot.track_foreign(weak);
    window->GetEventSender().Connect(slot);
}

void ZTPopupButton::CloseList() {
    // The reference goes when the window reports its close.
    if (auto window = m_listWindow) window->Close();
}

// Prefers the space below, then above, and compares only after the height was limited and fitted
// to rows. With a work area from 0 to 768, a button from 680 to 700 and a fitted height of 200,
// the 68 below are too few and the 680 above suffice, so the list opens above with 200.
SPopupListPlacement PlacePopupList(const SRect& S, const SRect& W, int32_t contentHeight, int32_t maxHeight,
                                   int32_t rowHeight, bool separator) {
    int32_t h = contentHeight;
    // A maximum of 0 means no limit.
    if (maxHeight != 0 && maxHeight < h) h = maxHeight;
    h = FitHeightToRows(rowHeight, separator, h);
    bool below = true;
    if (W.bottom - S.bottom < h) {
        const int32_t above = S.top - W.top;
        if (above < h) {
            // Neither side has room: the side with more, cut to whole rows.
            if (W.bottom - S.bottom < above) {
                h = FitHeightToRows(rowHeight, separator, above);
                below = false;
            } else {
                h = FitHeightToRows(rowHeight, separator, W.bottom - S.bottom);
            }
        } else {
            below = false;
        }
    }
    return SPopupListPlacement{h, below};
}

// Answers false, with no window left open, when there are no items or the list has no content
// size. A list that is already open is closed first.
bool ZTPopupButton::OpenList(bool byKeyboard) {
    if (m_listWindow) {
        auto open = m_listWindow;
        // The reference is dropped before closing, so the old window's close report cannot match
        // m_listWindow and clear the reference to the new one.
        m_listWindow.reset();
        open->Close();
    }
    const auto self = GetSelf();
    const SRect b = GetBounds();
    SMonitorInfo monitor;
    GetViewMonitorRects(monitor, self);
    const ZTListBoxItemsPtr items = GetItems(self);
    if (!items) return false;
    const std::shared_ptr<ZTView> list = ZTListBox::Create();
    if (GetCheckMode(self) == 1) SetScrolledListBoxMode(list, 2);
    SetScrolledListBoxItems(list, *items);
    SetScrolledListBoxSelection(list, GetSelectedIndex(self));
    SSize content{0, 0};
    GetScrollViewContentSize(list, content);
    if (content.width == 0 || content.height == 0) return false;
    SRect S;
    ConvertRectToScreen(S, b);
    const SRect& W = monitor.workArea;
    // A button beyond the work area is moved to its edge for placement, so the room on one side is
    // at most the whole area. With an area from 0 to 768, a top of 800 becomes 768 and leaves 768
    // above.
    if (S.top > W.bottom) S.top = W.bottom;
    if (S.bottom < W.top) S.bottom = W.top;
    auto* listBox = dynamic_cast<ZTListBox*>(ZTScrollView::GetContentView(list).get());
    const SPopupListPlacement placed = PlacePopupList(S, W, content.height, GetMaxListHeight(self),
                                                      listBox ? listBox->GetRowHeight() : 0, listBox && listBox->HasSeparator());
    const int32_t h = placed.height;
    const bool below = placed.below;
    if (h < content.height) ZTScrollView::SetScrollBarPlacement(list, 4);
    SRect F;
    GetScrollViewFrameForContent(list, F, SRect{0, 0, content.width, h});
    // The frame becomes the list's position inside its window, so it starts at the origin. It is
    // then widened to at least the button's width: a list 90 wide under a button 120 wide gets
    // 120.
    F.Offset(-F.left, -F.top);
    if (F.right - F.left < b.right - b.left) F.right = F.left + (b.right - b.left);
    list->SetFrame(F);
    list->SetResizeFlags(15);
    list->SetIdentifier(kListViewId);
    list->SetEnabled(true);
    list->SetVisible(true);
    ConnectViewHandler(list);
    if (auto listBox = ZTScrollView::GetContentView(list)) {
        listBox->SetFocusAcceptance(listBox->GetFocusAcceptance() | 8);
        ConnectViewKindHandler(listBox, KeyDownEvent);
    }
    auto window = ZTWindow::Create(SWindowDescription{6, 256, 5, 2});
    // Must be set before events are expected: with no window here, HandleListEvent handles nothing
    // but close reports and command queries.
    m_listWindow = window;
    SRect R;
    window->FrameRectFromContentRect(R, F);
    // R includes the window's own frame, so its outer edge meets the button: its top at the
    // button's bottom, or its bottom at the button's top.
    if (below) R.Offset(S.left - R.left, S.bottom - R.top);
    else R.Offset(S.left - R.left, S.top - R.bottom);
    ScrollListBoxToItem(list, GetScrolledListBoxSelection(list), below);
    SRect kept;
    // Only the horizontal position is corrected, as PlacePopupList has already settled the
    // vertical one.
    SRect::KeepInsideHorizontally(kept, R, monitor);
    window->SetFrame(kept);
    window->AddSubview(list);
    if (!byKeyboard) BeginListBoxTracking(list);
    list->SetFocus();
    m_listOpenTime = GetMonotonicMilliseconds();
    window->NotifyOwnerView(self);
    window->Show(true);
    ConnectWindowHandler(window);
    return true;
}

// Receives the events of the list, its content view and the window. Close reports and command
// queries come before the window test because they need no open list. An answer of 1 means
// handled.
uint32_t ZTPopupButton::HandleListEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const auto self = GetSelf();
    if (kind == ClosedEvent) {
        const ZTCloseEventParameter close(event);
        // A report from any window but the current one is ignored.
        if (m_listWindow && close.GetWindow() == m_listWindow) m_listWindow.reset();
        return 0;
    }
    if (kind == CommandQueryEvent) {
        ZTCommandEventParameter command(event);
        // Ok and Cancel are reported as enabled; the key branch below depends on this before it
        // executes Ok.
        if (command.GetCommand() != OkCommand && command.GetCommand() != CancelCommand) return 0;
        command.SetEnabled(1);
        command.WriteTo(event);
        return 1;
    }
    if (!m_listWindow) return 0;
    if (kind == KeyDownEvent) {
        const ZTKeyboardEventParameter key(event);
        if (key.GetKeyCode() != 95 || key.GetRepeat() != 1) return 0;
        // Holds the window through both sends, since executing Ok closes the list and the close
        // report clears m_listWindow.
        const auto window = m_listWindow;
        ZTCommandEventParameter query(CommandQueryEvent);
        query.SetCommand(OkCommand);
        ZTEvent asked;
        query.WriteTo(asked);
        if (!window->SendEvent(asked) || !ZTCommandEventParameter(asked).GetEnabled()) return 0;
        ZTCommandEventParameter execute(CommandExecuteEvent);
        execute.SetCommand(OkCommand);
        ZTEvent run;
        execute.WriteTo(run);
        return window->SendEvent(run) ? 1 : 0;
    }
    const std::shared_ptr<ZTView> list = m_listWindow->FindViewById(kListViewId);
    if (!list) return 0;
    if (kind == ControlNotificationEvent) {
        const uint32_t sender = uint32_t(GetSenderId(event));
        if (sender == kNotifyListBoxItemClicked) {
            const int32_t i = GetScrolledListBoxSelection(list);
            if (i < 0) return 0;
            // The selection was read above, while the list was still open. Closing comes before
            // the notification, so listeners are told after the close was requested.
            CloseList();
            SetSelectedIndex(self, i);
            Notify(kNotifyPopupButtonSelected);
            return 1;
        }
        if (sender == kNotifyListBoxCheckChanged) {
            int32_t index = -1, state = 2;
            uint32_t onBox = 0, onIcon = 0;
            if (!GetChangedCheckParameters(event, index, state, onBox, onIcon)) return 0;
            // The list stays open here, so several items can be checked in one go.
            SetItemCheckState(self, index, state);
            Notify(kNotifyPopupButtonCheckChanged);
            return 1;
        }
        if (sender == kNotifyListBoxReleasedOutside) {
            // A release outside sooner than this leaves the list open, so the release of the press
            // that opened it does not close it at once. After 200 ms nothing happens; after 800 ms
            // the list closes.
            if (GetMonotonicMilliseconds() - m_listOpenTime > 500) {
                CloseList();
                return 1;
            }
        }
        return 0;
    }
    if (kind == CommandExecuteEvent) {
        const ZTCommandEventParameter command(event);
        if (command.GetCommand() == OkCommand) {
            const int32_t i = GetScrolledListBoxSelection(list);
            CloseList();
            // Unlike a click, Ok without a selection still closes the list, but changes and
            // notifies nothing.
            if (i >= 0) {
                SetSelectedIndex(self, i);
                Notify(kNotifyPopupButtonSelected);
            }
            return 1;
        }
        if (command.GetCommand() == CancelCommand) {
            CloseList();
            return 1;
        }
    }
    return 0;
}

} // namespace Zantor
