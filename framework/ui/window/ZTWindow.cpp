/*
 * Ties a framework window to its platform record: it creates the record on demand, receives its
 * notifications and takes both apart again. A window first lives without a record, keeping title,
 * frame, focus and other wishes in members; creating the platform window leads to OnCreated, which
 * applies them and enters the window in the registry. From then on, callbacks find the window
 * through the record and hold a shared reference while they run. A destroy notice leads to
 * Destroyed, which closes the views, leaves the registry, passes the keyboard on and retires the
 * record for later freeing. Windows must be made through Create or MakeShared, since much of this
 * relies on GetShared().
 */
#include "framework/ui/window/ZTWindow.h"

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTPeriodicTick.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTWorkOrderDispatcher.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/platform/PlatformWindowImeWin.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTMenuBar.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindowFrame.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "framework/ui/window/ZTWindowTitleBar.h"

namespace Zantor {

// PutIntoEvent stores the window under this key and FromEvent reads it back.
ZTIdentifier WindowKey;
ZTIdentifier WindowActivatedEvent;
ZTIdentifier WindowNonClientActivationEvent;
ZTIdentifier WindowFrameChangedEvent;
ZTIdentifier WindowSizeMoveBeganEvent;
ZTIdentifier WindowSizeMoveEndedEvent;
ZTIdentifier WindowTitleChangedEvent;
ZTIdentifier WindowPopupCancelEvent;
ZTIdentifier WindowNoKeyWindowEvent;
ZTIdentifier PointerUpdateEvent;
// Besides being sent as a command, this is what the root view looks for among its buttons on
// Alt+F4.
ZTIdentifier WindowCloseCommand("ZTCommand", "windowclose", 1);
ZTIdentifier WindowMinimizeCommand("ZTCommand", "windowminimize", 1);
ZTIdentifier WindowMaximizeCommand("ZTCommand", "windowmaximize", 1);
// OkCommand and CancelCommand are the edit commands' (ZTTextInput.cpp): one identifier each.
ZTIdentifier YesCommand("ZTCommand", "yes", 1);
ZTIdentifier NoCommand("ZTCommand", "no", 1);
// Read for a popup while its platform window is being created, to set up its command dispatcher,
// so a value set later does not reach that dispatcher.
ZTIdentifier MenuWindowDispatchKey;
ZTIdentifier PointerFocusKey;

namespace {

using Legacy::SPlatformNotification;
using Legacy::SPlatformWindow;

// Gives null for a record whose link to the window was cut, by the destructor or by a failed
// creation; the callbacks then answer 0.
ZTWindow* WindowOf(const SPlatformWindow* record) { return Legacy::GetFrameworkWindowOf(record); }

int CreatedCallback(SPlatformWindow* record) {
    ZTWindow* window = WindowOf(record);
    if (!window) return 0;
    const std::shared_ptr<ZTWindow> keep = window->GetShared();
    return window->OnCreated(record);
}

// Callbacks 1 to 14 and 16: the notification goes to the window's handler; nothing without a window. The
// window is held for the whole notification: a handler may close it and drop its last reference.
template <int (ZTWindow::*Handler)(SPlatformNotification*)>
int Forward(SPlatformWindow* record, SPlatformNotification* n) {
    ZTWindow* window = WindowOf(record);
    if (!window) return 0;
    const std::shared_ptr<ZTWindow> keep = window->GetShared();
    return (window->*Handler)(n);
}

int PostedEventCallback(SPlatformWindow* record, uint32_t id) {
    ZTWindow* window = WindowOf(record);
    if (!window) return 0;
    const std::shared_ptr<ZTWindow> keep = window->GetShared();
    return window->OnPostedEvent(id);
}

// Records whose native window went away while their notification was still running: the platform reads
// them until the message ends, so they are freed later, once their window handle is gone.
std::vector<SPlatformWindow*>& RetiredRecords() {
    static std::vector<SPlatformWindow*> records;
    return records;
}

} // namespace

// Runs at the start of each platform window creation. A record whose handle is still set is kept
// for a later call, so retired records may stay in the list for a while.
void FreeRetiredPlatformRecords() {
    auto& records = RetiredRecords();
    for (auto it = records.begin(); it != records.end();) {
        if ((*it)->handle) {
            ++it;
            continue;
        }
        Legacy::FreePlatformWindow(*it);
        it = records.erase(it);
    }
}

namespace {

void SendClosedEvent(ZTWindow& window, uint32_t kind, ZTEvent& event) {
    ZTCloseEventParameter close(kind);
    close.SetWindow(window.GetShared());
    close.WriteTo(event);
    window.SendEvent(event);
}

} // namespace

// Sender and vault get a plain pointer to this window, which is why the destructor has to unhook
// them. Work that needs a shared reference cannot be done here and waits for CompleteCreation.
ZTWindow::ZTWindow(const SWindowDescription& description)
    : m_description(description),
      m_backBuffer(ZTVOffscreen::Create()),
      m_eventSender(std::make_shared<ZTEventSender>(this, &ZTWindow::SendEvent)),
      m_vault(std::make_shared<ZTVault>(this, &ZTWindow::SetPropertyValue, &ZTWindow::GetPropertyValue,
                                        &ZTWindow::ErasePropertyValue)) {
    // Fully opaque. ApplyPendingState leaves the platform's opacity alone as long as the value is
    // still 0xFF.
    m_opacity.Set8(0xFF);
}

ZTWindow::~ZTWindow() {
    if (SPlatformWindow* record = m_platform) {
        // The platform must not reach this window from its notifications any more.
        m_platform = nullptr;
        // Cut before the record is freed, so a notification sent during the freeing finds no
        // window instead of a half-destroyed one.
        record->frameworkWindow = nullptr;
        Legacy::FreePlatformWindow(record);
    }
    ReleasePostedEvents();
    m_workOrderDispatcher.reset();
    m_commandDispatcher.reset();
    // The vault and the sender are handed out and may outlive the window.
    m_vault->ClearHooks();
    m_eventSender->SetHook(nullptr);
}

std::shared_ptr<ZTWindow> ZTWindow::Create(const SWindowDescription& description) {
    return MakeShared(new ZTWindow(description));
}

// Takes ownership of a plain pointer. Calling it again for the same window returns the existing
// owner; a second shared_ptr made from the raw pointer would delete the window twice.
std::shared_ptr<ZTWindow> ZTWindow::MakeShared(ZTWindow* window) {
    if (!window) return nullptr;
    if (auto shared = window->m_self.lock()) return shared;
    std::shared_ptr<ZTWindow> shared(window);
    // Must come before CompleteCreation, which gives up at once if GetShared() finds nothing.
    window->m_self = shared;
    window->CompleteCreation();
    return shared;
}

std::shared_ptr<ZTWindow> ZTWindow::FromPlatformWindow(const SPlatformWindow* record) {
    ZTWindow* window = WindowOf(record);
    return window ? window->GetShared() : nullptr;
}

// Builds the parts that need a shared reference to the window: the root view, the frame parts and,
// for a main window, the application menu. No platform window is made here.
void ZTWindow::CompleteCreation() {
    auto self = GetShared();
    if (!self) return;
    try {
        m_defaultCursor = GetFrameworkCursor(CursorKey1);
    } catch (const ZTException&) {
        // Without the framework's cursor table the window keeps the platform's class cursor.
    }
    SetCursor(nullptr);
    m_frameView = ZTSash::Create(self);
    // A starting size, set before the bounds are read below, so that the frame parts are built for
    // a real area; LoadFromResource may replace it.
    SetScaledFrame(SRect{0, 0, 640, 480});
    m_frameView->SetVisible(true);
    m_frameView->SetEnabled(true);
    const SRect bounds = m_frameView->GetBounds();
    BuildFrameParts(bounds);
    if (GetKind() == kWindowKindMain) {
        if (ZTWindowRegistry* registry = ZTWindowRegistry::Get(); registry && registry->GetApplicationMenu())
            SetMenu(registry->GetApplicationMenu(), registry->GetSecondMenu());
    }
    if (m_frameMode != 1) {
        m_frameMode = 1;
        LayoutFrame();
    }
}

// Reads the window's properties first and its child views second. A section that does not carry
// this window's class name is left alone, and the window keeps its defaults.
void ZTWindow::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!record.IsSection(ZTString(GetClassName()))) return;
    SSize minimum{0, 0}, maximum{0, 0};
    SRect frame{0, 0, 0, 0};
    {
        ZTImportResourceStream properties(record, 1);
        m_identifier = properties.ReadUInt32(1);
        if (const uint32_t titleId = properties.ReadUInt32(2)) {
            ZTString title;
            GetResourceString(title, titleId, package);
            SetTitle(title);
        }
        frame = properties.ReadRect(3);
        properties.ReadUInt32(4);
        minimum = properties.ReadSize(5);
        maximum = properties.ReadSize(6);
    }
    SRect scaled;
    // The resource gives limits for the content, while the window wants them for the outer frame.
    // With borders of 8 and a caption of 30, content of 300 by 200 gives {-8, -30, 308, 208}, so
    // the minimum is 316 by 238. The origin may be negative, hence the subtractions. A limit
    // counts only if both sides are positive.
    if (minimum.width > 0 && minimum.height > 0) {
        ScaledFrameRectFromContentRect(scaled, SRect{0, 0, minimum.width, minimum.height});
        SetMinimumSize(scaled.right - scaled.left, scaled.bottom - scaled.top);
    }
    if (maximum.width > 0 && maximum.height > 0) {
        ScaledFrameRectFromContentRect(scaled, SRect{0, 0, maximum.width, maximum.height});
        SetMaximumSize(scaled.right - scaled.left, scaled.bottom - scaled.top);
    }
    if (frame.IsNotEmpty()) {
        ScaledFrameRectFromContentRect(scaled, frame);
        SetFrame(scaled);
    }
    const int32_t count = record.ReadInt32(2);
    if (count <= 0) return;
    ZTImportResourceStream children(record, 3);
    // Children are numbered from 1. One that cannot be created comes back null, and AddSubview
    // skips it without ending the loop.
    for (int32_t i = 1; i <= count; ++i) {
        ZTImportResourceStream child(children, i);
        AddSubview(CreateViewFromResource(child, package));
    }
}

// The constructor gives these three to the vault as its hooks; they end in the vault's own direct
// store.
void ZTWindow::SetPropertyValue(uint32_t id, std::any& value) { m_vault->SetDirect(id, value); }
const std::any& ZTWindow::GetPropertyValue(uint32_t id) { return m_vault->GetDirect(id); }
void ZTWindow::ErasePropertyValue(uint32_t id) { m_vault->EraseDirect(id); }

bool ZTWindow::HasPlatformWindow() const noexcept { return Legacy::HasWindowHandle(m_platform); }

// This and the next three ask the platform record while there is one and the description
// otherwise. They stay usable before creation and after Destroyed() has cleared m_platform.
int32_t ZTWindow::GetLevel() const { return m_platform ? Legacy::GetLevelOf(m_platform) : m_description.level; }
uint32_t ZTWindow::GetStyle() const { return m_platform ? Legacy::GetStyleFlagsOf(m_platform) : m_description.style; }
int32_t ZTWindow::GetKind() const { return m_platform ? Legacy::GetKindOf(m_platform) : m_description.kind; }
uint32_t ZTWindow::GetOptions() const { return m_platform ? Legacy::GetOptionsOf(m_platform) : m_description.options; }

std::shared_ptr<ZTWindowFrame> ZTWindow::GetBorderView(int32_t side) const {
    // Sides are numbered 1 to 4 and stored at 0 to 3; any other number gives null instead of
    // reading past the array.
    return side >= 1 && side <= 4 ? m_borders[side - 1] : nullptr;
}

int32_t ZTWindow::AddSubview(const std::shared_ptr<ZTView>& view) {
    if (!m_contentView || !view) return 0;
    m_contentView->AddSubview(view);
    return 1;
}

std::shared_ptr<ZTView> ZTWindow::FindViewById(uint32_t id) {
    return m_contentView ? m_contentView->FindViewById(id) : nullptr;
}

// ---- Platform window --------------------------------------------------------------------------------

void ZTWindow::Show(bool shown) {
    // The platform window is made on the first real showing; hiding a window that was never shown
    // does not create it. Destroyed() leaves the flag set, so a later Show() does not make a
    // second one.
    if (shown && !m_platformCreated) EnsurePlatformWindow();
    Legacy::Show(m_platform, shown);
}

void ZTWindow::EnsurePlatformWindow() {
    if (m_platformCreated) return;
    switch (m_description.kind) {
    case kWindowKindModalDialog: CreateAsModalDialog(); break;
    case kWindowKindPopup: CreateAsPopup(nullptr); break;
    default: CreatePlatformWindow(m_description.level, m_description.kind, m_description.options, nullptr); break;
    }
}

void ZTWindow::CreateAsModalDialog() {
    if (m_platformCreated) return;
    std::shared_ptr<ZTWindow> root;
    GetModalRoot(root, GetShared());
    // The platform takes owners of the same level only: a dialog above a dialog of another level has none.
    if (root && root->GetLevel() != m_description.level) root.reset();
    CreatePlatformWindow(m_description.level, kWindowKindModalDialog, m_description.options, root);
}

// A menu needs an owner and takes the owner's level, whatever its own description says.
void ZTWindow::CreateAsMenu(const std::shared_ptr<ZTWindow>& owner) {
    if (m_platformCreated || !owner) return;
    CreatePlatformWindow(owner->GetLevel(), kWindowKindMenu, m_description.options, owner);
}

// Only another popup is accepted as owner, and then its level is used. Any other owner is ignored
// and the popup is created at its own level without one.
void ZTWindow::CreateAsPopup(const std::shared_ptr<ZTWindow>& owner) {
    if (m_platformCreated) return;
    if (owner && owner->GetKind() == kWindowKindPopup)
        CreatePlatformWindow(owner->GetLevel(), kWindowKindPopup, m_description.options, owner);
    else
        CreatePlatformWindow(m_description.level, kWindowKindPopup, m_description.options, nullptr);
}

// The one place where a platform record is requested; the other create functions only choose
// level, kind and owner. Calls after the first do nothing.
void ZTWindow::CreatePlatformWindow(int32_t level, int32_t kind, uint32_t options, const std::shared_ptr<ZTWindow>& owner) {
    if (m_platformCreated) return;
    FreeRetiredPlatformRecords();
    Legacy::SPlatformWindowCallbacks callbacks;
    // Empties every slot first, so a callback that is not set below is null and not a stray value.
    callbacks.Clear();
    callbacks.created = &CreatedCallback;
    callbacks.close = &Forward<&ZTWindow::OnClose>;
    callbacks.systemCommand = &Forward<&ZTWindow::OnSystemCommand>;
    callbacks.showActivate = &Forward<&ZTWindow::OnActivation>;
    callbacks.moveSize = &Forward<&ZTWindow::OnMoveSize>;
    callbacks.hitTest = &Forward<&ZTWindow::OnHitTest>;
    callbacks.draw = &Forward<&ZTWindow::OnDraw>;
    callbacks.mouse = &Forward<&ZTWindow::OnMouse>;
    callbacks.dropTarget = &Forward<&ZTWindow::OnDropTarget>;
    callbacks.keyboard = &Forward<&ZTWindow::OnKeyboard>;
    callbacks.inputMethod = &Forward<&ZTWindow::OnInputMethod>;
    callbacks.gesture = &Forward<&ZTWindow::OnGesture>;
    callbacks.timer = &Forward<&ZTWindow::OnTimer>;
    callbacks.tooltipText = &Forward<&ZTWindow::OnToolTip>;
    callbacks.boardMessage = &Forward<&ZTWindow::OnPanelTextRequest>;
    callbacks.windowEvent = &PostedEventCallback;
    callbacks.scaleQuery = &Forward<&ZTWindow::OnScaleChanged>;
    // The owner's record is passed to the platform below, so an owner that has none yet gets its
    // platform window first, without an owner of its own.
    if (owner && !owner->m_platformCreated)
        owner->CreatePlatformWindow(owner->GetLevel(), owner->GetKind(), owner->GetOptions(), nullptr);
    uint32_t style = GetStyle();
    // Both special captions imply the general caption bit, which is added only to the style handed
    // to the platform.
    if (style & (kWindowStyleSmallCaption | kWindowStyleBareCaption)) style |= kWindowStyleCaption;
    // The description now follows what the platform is asked for.
    m_description.level = level;
    m_description.kind = kind;
    m_description.options = options;
    SPlatformWindow* record = Legacy::CreatePlatformWindow(callbacks, level, style, kind, options,
                                                           owner ? owner->m_platform : nullptr, this);
    m_platform = record;
    m_platformCreated = 1;
}

int ZTWindow::OnCreated(SPlatformWindow* record) {
    // Set here already, before the creating call has returned the record, because the steps in
    // ApplyPendingState work through m_platform.
    m_platform = record;
    try {
        return ApplyPendingState(record);
    } catch (...) {
        // The platform fails the creation and frees the record itself: nothing may lead back here.
        if (ZTWindowRegistry* registry = ZTWindowRegistry::Get()) {
            ZTWindowRegistry::RemoveFromList(record, registry->ListOfKind(GetKind()));
            ZTWindowRegistry::RemoveFromList(record, &registry->m_keyCandidates);
            registry->m_all.remove(GetShared());
        }
        record->frameworkWindow = nullptr;
        m_platform = nullptr;
        throw;
    }
}

// Carries over everything that was asked of the window before it had a platform window. An
// exception from any step makes OnCreated undo the registration and fail the creation.
int ZTWindow::ApplyPendingState(SPlatformWindow* record) {
    m_backBuffer->InitColor(0, 0, 1);
    if (GetKind() == kWindowKindPopup) m_activeLook = 1;
    ZTWindowRegistry* registry = ZTWindowRegistry::Get();
    if (registry) {
        registry->m_all.push_back(GetShared());
        ZTWindowRegistry::AddToList(record, registry->ListOfKind(GetKind()));
        // Windows with the never-key option stay out of the candidates from which a key window is
        // taken.
        if (!(GetOptions() & kWindowOptionNeverKey)) ZTWindowRegistry::AddToList(record, &registry->m_keyCandidates);
    }
    const ZTString title = m_title;
    // Emptied first so that SetTitle receives the kept title as a new one and not as the text it
    // already holds.
    m_title = ZTString();
    SetTitle(title);
    SetPlatformMinMax();
    // An empty frame means that none was chosen, so the platform's own placement stands.
    if (m_frame.IsNotEmpty()) ApplyFrameToPlatform();
    if (m_showState == 2) Minimize();
    else if (m_showState == 3) Maximize();
    const int32_t kind = GetKind();
    // Dialogs and popups get dispatchers of their own. The call with true needs its counterpart
    // with false, and Destroyed() sends that only if it finds m_commandDispatcher set.
    if (kind == kWindowKindModalDialog || kind == kWindowKindPopup) {
        NotifyModalLoop(true);
        const int32_t passAll = kind == kWindowKindPopup ? static_cast<int32_t>(GetMenuWindowDispatchValue(GetShared())) : 0;
        m_commandDispatcher = kind == kWindowKindModalDialog ? std::make_shared<ZTCommandDispatcher>(0, 1, 0)
                                                             : std::make_shared<ZTCommandDispatcher>(0, 0, passAll);
        m_workOrderDispatcher = std::make_shared<ZTWorkOrderDispatcher>();
    }
    // Each pending mark is cleared before its action runs, so a call that comes back into the
    // window does not find the request still open.
    if (m_pendingCapture) {
        m_pendingCapture = 0;
        SetMouseCapture();
    }
    if (m_pendingFocus) {
        m_pendingFocus = 0;
        Legacy::SetWindowFocus(record);
    }
    // Two members are needed because closed is a valid request: one says that a state was asked
    // for, the other which.
    if (m_pendingImeGiven) {
        m_pendingImeGiven = 0;
        SetInputMethodOpen(m_pendingImeOpen != 0);
    }
    if (m_pendingConversion) {
        m_pendingConversion = 0;
        SetNativeConversion();
    }
    Legacy::SetMouseTransparent(record, m_hitTransparent != 0);
    if (m_opacity.Get8() != 0xFF) Legacy::SetOpacity(record, m_opacity);
    if (m_frameView) {
        m_frameView->Attach();
        m_frameView->Invalidate();
    }
    if (registry && kind == kWindowKindMain) {
        // A periodic tick that was started before the main window existed gets its timer on this
        // window now.
        if (IsPeriodicTickRunning()) StartHandlerTimer(GetPeriodicTickInterval(), GetPeriodicTickHandler());
        if (const NotificationHandler* handler = registry->FindNotificationHandler(1)) (*handler)(1, record);
    }
    // Done at the end, when this window is in the registry's lists and counts when the other
    // windows are enabled or disabled.
    if (kind == kWindowKindModalDialog || kind == kWindowKindPopup) ZTWindowRegistry::UpdateEnabledStates();
    return 1;
}

// Code 1 asks whether the window may close and code 2 tells that it is being destroyed. Other
// codes are only acknowledged, and a notification without a readable code is left unhandled.
int ZTWindow::OnClose(SPlatformNotification* n) {
    int32_t code = 0;
    if (!Legacy::GetNotificationValue1(n, &code)) return 0;
    if (code == 1) {
        if (GetKind() == kWindowKindDocument && IsMinimized()) Restore();
        ZTCloseEventParameter close(CloseRequestEvent);
        close.SetWindow(GetShared());
        ZTEvent event;
        close.WriteTo(event);
        // Closing is allowed unless someone objects. The event handlers are asked first and the
        // view tree only if they agree, so a single refusal is enough; an unhandled request keeps
        // the 1.
        int32_t permitted = 1;
        if (SendEvent(event)) permitted = ZTCloseEventParameter(event).GetPermission();
        if (permitted && m_frameView) permitted = m_frameView->QueryClose() ? 1 : 0;
        Legacy::SetNotificationValue2(n, permitted ? 1 : 0);
        return 1;
    }
    if (code == 2) Destroyed();
    return 1;
}

// Takes the window out of use in a fixed order: views, closed event, dispatchers, registry, choice
// of the next window, posted events, record. The later steps depend on values noted early, such as
// wasKey and isMain, which could not be worked out once the registry and m_platform are cleared.
void ZTWindow::Destroyed() {
    // The registry's reference may be the last one.
    const std::shared_ptr<ZTWindow> self = GetShared();
    SPlatformWindow* record = m_platform;
    ZTWindowRegistry* registry = ZTWindowRegistry::Get();
    // Noted before ClearKeyWindow() below; the focus, input-method and no-key-window steps further
    // down all depend on it.
    const bool wasKey = registry && registry->GetStoredKeyWindow().get() == this;
    if (wasKey) {
        if (m_frameView) {
            m_frameView->NotifyActivationChanged();
            ZTEvent lost(KeyboardFocusLostEvent);
            m_frameView->DispatchEvent(lost);
        }
        registry->ClearKeyWindow();
    }
    if (m_frameView) {
        m_frameView->Detach();
        m_frameView->Close();
    }
    if (registry && record)
        if (const NotificationHandler* handler = registry->FindNotificationHandler(4); handler && *handler)
            (*handler)(4, record);
    ZTEvent closed;
    SendClosedEvent(*this, ClosedEvent, closed);
    const bool hadDispatcher = m_commandDispatcher != nullptr;
    m_commandDispatcher.reset();
    m_workOrderDispatcher.reset();
    // Balances the NotifyModalLoop(true) of ApplyPendingState, once, and only for a window that
    // had sent it.
    if (hadDispatcher) NotifyModalLoop(false);
    m_invalid.clear();
    const int32_t kind = GetKind();
    const bool isMain = record && Legacy::GetMainWindow() == record;
    if (registry) {
        // The window leaves the lists before a successor is looked for, so it cannot be picked as
        // its own.
        ZTWindowRegistry::RemoveFromList(record, registry->ListOfKind(kind));
        ZTWindowRegistry::RemoveFromList(record, &registry->m_keyCandidates);
        registry->m_all.remove(self);
    }
    m_timerHandler = nullptr;
    if (registry && isMain) {
        // Keeps the nested Destroyed() calls of the windows below from activating one another
        // while all of them go away.
        registry->m_closing = 1;
        std::list<std::shared_ptr<ZTWindow>> others;
        // The loop runs over a list of its own, because each destroyed window removes itself from
        // m_all. The swapped list also keeps the windows alive until the loop is done.
        others.swap(registry->m_all);
        for (const auto& other : others) {
            if (!other || other.get() == this || !other->m_platform) continue;
            SPlatformWindow* otherRecord = other->m_platform;
            Legacy::DestroyPlatformWindow(otherRecord, false);
            // Its own destruction notice retires the record; a window that got none is retired here.
            if (other->m_platform == otherRecord) {
                other->m_platform = nullptr;
                RetiredRecords().push_back(otherRecord);
            }
        }
        // Drops windows that were registered while the others were being destroyed.
        registry->m_all.clear();
    } else if (registry && !registry->m_closing) {
        // Without a document window left, the registry chooses the key window; otherwise the first
        // document window in its list is activated.
        if (registry->m_documentWindows.empty()) ZTWindowRegistry::UpdateKeyWindow();
        else Legacy::ActivateWindow(registry->m_documentWindows.front());
        if (wasKey) {
            if (!registry->GetStoredKeyWindow()) SendFocusGained(ZTWindowRegistry::GetFocusedWindow());
            // The input-method state saved in this window is handed to the window that now has the
            // focus, or to the main window if none has.
            if (m_savedImeGiven) {
                auto target = ZTWindowRegistry::GetFocusedWindow();
                if (!target) target = ZTWindowRegistry::GetMainWindow();
                if (target && target.get() != this) target->SetInputMethodOpen(m_savedImeOpen != 0);
            }
        }
    }
    ReleasePostedEvents();
    // Reported only if this window had the keyboard, is not the main window and left no other
    // window to take the keys.
    if (registry && wasKey && !isMain && !GetKeyboardTargetWindow(true)) ZTWindowRegistry::PostNoKeyWindow();
    if (kind == kWindowKindModalDialog || kind == kWindowKindPopup) ZTWindowRegistry::UpdateEnabledStates();
    m_platformDestroyed = 1;
    if (record) {
        m_platform = nullptr;
        // Retired and not freed, since the notification that led here still uses the record.
        RetiredRecords().push_back(record);
    }
}

// ---- Events ------------------------------------------------------------------------------------------

uint32_t ZTWindow::SendEvent(ZTEvent& event) {
    if (m_eventSender->HasHandlers()) {
        PutIntoEvent(event, GetShared());
        if (m_eventSender->SendToHandlers(event)) return 1;
    }
    return HandleEvent(event);
}

void ZTWindow::PutIntoEvent(ZTEvent& event, const std::shared_ptr<ZTWindow>& window) {
    SetWindowParameter(event.GetParameters(), WindowKey, window);
}

std::shared_ptr<ZTWindow> ZTWindow::FromEvent(const ZTEvent& event) {
    std::shared_ptr<ZTWindow> window;
    ZTVault::GetWindowValue(event.GetParameters(), WindowKey, window);
    return window;
}

void ZTWindow::SetWindowParameter(ZTEncyclopedia& parameters, uint32_t id, const std::shared_ptr<ZTWindow>& window) {
    // The parameters hold a shared reference, so the window stays alive at least as long as the
    // event that names it.
    parameters.SetValue(id, window);
}

int ZTVault::GetWindowValue(const ZTEncyclopedia& parameters, uint32_t id, std::shared_ptr<ZTWindow>& out) {
    // The lookup goes by id and exact type. On a miss out is left alone, so FromEvent relies on
    // its pointer starting out null.
    const auto* stored = parameters.FindAs<std::shared_ptr<ZTWindow>>(id);
    if (!stored) return 0;
    out = *stored;
    return 1;
}

// ---- Helpers other window code relies on --------------------------------------------------------------------------

void SetWindowUInt(const std::shared_ptr<ZTWindow>& window, uint32_t id, uint32_t value) {
    if (window) window->GetVault().SetUInt(id, value);
}

// Gives 0 both for a null window and for a value that was never set, so callers cannot tell a
// stored 0 from a missing one.
uint32_t GetWindowUIntOrZero(const std::shared_ptr<ZTWindow>& window, uint32_t id) {
    uint32_t value = 0;
    if (window) window->GetVault().GetUIntOrZero(id, value);
    return value;
}

uint32_t GetMenuWindowDispatchValue(const std::shared_ptr<ZTWindow>& window) {
    return GetWindowUIntOrZero(window, MenuWindowDispatchKey);
}

void SetMenuWindowDispatchValue(const std::shared_ptr<ZTWindow>& window, uint32_t value) {
    SetWindowUInt(window, MenuWindowDispatchKey, value);
}

void GetWindowMonitorRects(SMonitorInfo& out, const std::shared_ptr<ZTWindow>& window) {
    // Unlike the helpers above, this one throws on a null window, as there is no frame from which
    // to choose a monitor.
    if (!window) throw ZTException(2, "", 0, "");
    GetMonitorRects(out, window->GetFrame());
}

// Views hear of the changed activation before the focus event reaches the root view. A null
// window, or one without a root view, is passed over, so callers may hand in a lookup result
// unchecked.
void SendFocusGained(const std::shared_ptr<ZTWindow>& window) {
    if (!window || !window->GetFrameView()) return;
    window->GetFrameView()->NotifyActivationChanged();
    ZTEvent event(KeyboardFocusGainedEvent);
    window->GetFrameView()->DispatchEvent(event);
}

void SendFocusLost(const std::shared_ptr<ZTWindow>& window) {
    if (!window || !window->GetFrameView()) return;
    window->GetFrameView()->NotifyActivationChanged();
    ZTEvent event(KeyboardFocusLostEvent);
    window->GetFrameView()->DispatchEvent(event);
}

} // namespace Zantor
