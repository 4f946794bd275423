/*
 * Receives the registry's progress events, finds or creates the item for the entry id and passes
 * the event's value to the matching part of that item. The first item brings up the shared modal
 * window, later ones are stacked below it, and removing the last closes the window again. In the
 * other direction, an item's cancel button marks its entry cancelled in the registry. The host
 * object is handed to the registry, while a plain global pointer lets the free functions at the
 * end reach it.
 */
#include "framework/ui/app/ZTProgressWindowItems.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/ui/controls/ZTProgressBar.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

const ZTIdentifier ProgressWindowTitleTextId;
const ZTIdentifier ProgressItemIdKey;

namespace {

class ZTProgressWindowItems;
// Set by the constructor and cleared by the destructor; it does not own the host.
ZTProgressWindowItems* g_progressItems = nullptr;

class ZTProgressWindowItems : public ZTProgressItemHost {
public:
    ZTProgressWindowItems() { g_progressItems = this; }
    ~ZTProgressWindowItems() override {
        // A replacement host is constructed before it is handed over, so the pointer may already
        // name the newer one when this one is destroyed.
        if (g_progressItems == this) g_progressItems = nullptr;
        if (m_window) {
            // A destructor must not let an exception out, as that would end the process.
            try {
                m_window->Close();
            } catch (...) {
            }
        }
    }

    void Run(const SProgressWindowKind& kind, ZTEvent& event) override {
        const ZTEncyclopedia& values = event.GetParameters();
        const uint32_t key = ZTProgressWindow::ValueKey();
        // The same key is read as two types. Each case acts on the type it expects, so an event
        // carrying another type changes nothing.
        const auto* flag = values.FindAs<uint32_t>(key);
        const auto* count = values.FindAs<int64_t>(key);
        // Opening is the one kind that creates an item; other events for an unknown id are dropped
        // just below.
        std::shared_ptr<ZTView> item = kind.code == ZTProgressWindow::kOpen ? GetOrCreateItem(kind.id) : Find(kind.id);
        if (!item) return;
        switch (kind.code) {
        case ZTProgressWindow::kOpen:
            // Opening an id that already has an item reuses it and at most updates its cancel
            // button.
            if (flag) EnableCancel(item, *flag != 0);
            break;
        case ZTProgressWindow::kClose: RemoveItem(kind.id); break;
        case ZTProgressWindow::kSetBusy:
            if (flag) SetProgressBarIndeterminate(item->FindViewById(kProgressItemBar), *flag ? 1 : 0);
            break;
        case ZTProgressWindow::kSetTotal:
            if (count) SetProgressBarTotal(item->FindViewById(kProgressItemBar), *count);
            break;
        case ZTProgressWindow::kSetPosition:
            if (count) SetProgressBarValue(item->FindViewById(kProgressItemBar), *count);
            break;
        case ZTProgressWindow::kSetMessage:
            if (const auto* text = values.FindAs<std::shared_ptr<ZTString>>(key); text && *text)
                SetStaticText(item->FindViewById(kProgressItemMessage), **text);
            break;
        case ZTProgressWindow::kSetCancellable:
            // A cancelled entry's button stays disabled.
            if (flag && !(*flag && ZTProgressWindow::IsCancelled(kind.id))) EnableCancel(item, *flag != 0);
            break;
        default: break;
        }
    }

    std::shared_ptr<ZTView> Find(int32_t id) const {
        for (const auto& [itemId, view] : m_items)
            if (itemId == id) return view;
        return nullptr;
    }

    const std::shared_ptr<ZTWindow>& GetWindow() const noexcept { return m_window; }

private:
    static void EnableCancel(const std::shared_ptr<ZTView>& item, bool enabled) {
        if (auto button = item->FindViewById(kProgressItemCancel)) button->SetEnabled(enabled);
    }

    // Returns the item of the id, building it on first use. The first item also creates, places
    // and shows the window; later ones join the existing window, which is laid out anew but not
    // centred again.
    std::shared_ptr<ZTView> GetOrCreateItem(int32_t id) {
        if (auto existing = Find(id)) return existing;
        std::shared_ptr<ZTView> view;
        CreateResourceView(view, kProgressItemLayout, GetFrameworkResource());
        if (!view) return nullptr;
        // The command handler reads the id back from here to know which entry to cancel.
        view->GetVault().SetInt64Value(ProgressItemIdKey, id);
        SetPushButtonCommand(view->FindViewById(kProgressItemCancel), CancelCommand);
        ConnectItem(view);
        // Comes before Layout, which walks this list and would otherwise leave the new item out of
        // the stacking and the window size.
        m_items.emplace_back(id, view);
        if (m_window) {
            m_window->AddSubview(view);
            Layout();
            return view;
        }
        m_window = ZTWindow::Create(SWindowDescription{4, kWindowStyleCaption, kWindowKindModalDialog,
                                                       kWindowOptionNeverKey});
        ZTString title;
        GetFrameworkText(ProgressWindowTitleTextId, title);
        m_window->SetTitle(title);
        m_window->AddSubview(view);
        // Gives the window its size, which centring depends on.
        Layout();
        m_window->CenterOnMonitor();
        ZTWindowPlacementSaver::Create(m_window, ZTString("progresswindow"), 0);
        m_window->Show(true);
        ZTProgressWindow::Announce(ZTProgressWindow::WindowOpenedKind());
        // Sent once per window, not per item; RemoveItem sends the matching false when the window
        // goes.
        NotifyModalLoop(true);
        return view;
    }

    // The cancel button's command reaches the item: its query is answered enabled, its execution marks
    // the entry cancelled and disables the button. The item's handler list holds the connection.
    void ConnectItem(const std::shared_ptr<ZTView>& view) {
        // Held weakly because the item's own handler list keeps the lambda; a shared pointer here
        // would make the item keep itself alive.
        std::weak_ptr<ZTView> weak = view;
        view->ConnectCommandHandler(
            [weak](ZTEvent& event) -> uint32_t {
                const auto item = weak.lock();
                int64_t id = 0;
                // Returns 0, as for an event it does not handle, once the item is gone or when it
                // carries no id.
                if (!item || !item->GetVault().GetInt64Value(ProgressItemIdKey, id)) return 0;
                ZTCommandEventParameter command(event);
                if (event.GetKind() == CommandQueryEvent) {
                    command.SetEnabled(1);
                    command.WriteTo(event);
                    return 1;
                }
                if (event.GetKind() != CommandExecuteEvent) return 0;
                // The stored value came from an int32_t, so narrowing it back loses nothing. The
                // item itself stays until the entry's close event arrives.
                ZTProgressWindow::MarkCancelled(int32_t(id));
                EnableCancel(item, false);
                return 1;
            },
            CancelCommand);
    }

    void RemoveItem(int32_t id) {
        const auto it = std::find_if(m_items.begin(), m_items.end(), [id](const auto& e) { return e.first == id; });
        if (it == m_items.end()) return;
        // Own reference, so the view outlives its removal from the list and from its parent until
        // Close has run.
        const std::shared_ptr<ZTView> view = it->second;
        // Erased first, so a lookup made while the view closes no longer finds it.
        m_items.erase(it);
        view->RemoveFromParent();
        view->Close();
        if (!m_items.empty()) {
            Layout();
            return;
        }
        // The member is emptied before Close and the announcement, so code running during either
        // sees no progress window, and an entry opened then gets a new one.
        const std::shared_ptr<ZTWindow> window = std::move(m_window);
        m_window.reset();
        window->Close();
        ZTProgressWindow::Announce(ZTProgressWindow::WindowClosedKind());
        NotifyModalLoop(false);
    }

    // Items stacked downward from the top, each with its own left edge and size unchanged; the content
    // area is sized to the widest item and the total of the heights, with the window's upper-left corner fixed.
    void Layout() {
        // Items of 300 x 80 and 260 x 60 get tops 0 and 80, and the content area becomes 300 x
        // 140.
        int32_t top = 0, width = 0;
        for (const auto& [id, view] : m_items) {
            const SRect f = view->GetFrame();
            const int32_t h = f.bottom - f.top;
            view->SetFrame(SRect{f.left, top, f.right, top + h});
            top += h;
            width = std::max(width, f.right - f.left);
        }
        if (!m_window) return;
        SRect frame;
        m_window->FrameRectFromContentRect(frame, SRect{0, 0, width, top});
        // Just the size of the computed frame is used; the position comes from the window's
        // present frame, so a window the user has moved stays put.
        const SRect now = m_window->GetFrame();
        m_window->SetFrame(SRect{now.left, now.top, now.left + (frame.right - frame.left),
                                 now.top + (frame.bottom - frame.top)});
    }

    // Vector order is the stacking order from the top. Ids are unique, as GetOrCreateItem looks
    // for one before adding.
    std::vector<std::pair<int32_t, std::shared_ptr<ZTView>>> m_items;
    std::shared_ptr<ZTWindow> m_window;
};

} // namespace

void InstallProgressWindowItems() { ZTProgressWindow::SetItemHost(std::make_unique<ZTProgressWindowItems>()); }

std::shared_ptr<ZTWindow> GetProgressWindow() { return g_progressItems ? g_progressItems->GetWindow() : nullptr; }

std::shared_ptr<ZTView> GetProgressItem(int32_t id) { return g_progressItems ? g_progressItems->Find(id) : nullptr; }

} // namespace Zantor
