// The root view's keyboard side: the focus view, access keys, default and cancel buttons, Alt+F4, Tab
// and arrow navigation, input-method routing and the views' timers.
#include <algorithm>

#include "framework/app/ZTHotKeyEventParameter.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTClock.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

namespace {

// Vault key shared by SetFocusChainRoot and GetFocusChainRoot; the searches for access keys,
// default buttons and Tab stops start at the view stored there.
ZTIdentifier FocusChainRootKey;

// Option bits of the window the root reads.
constexpr uint32_t kDialogKeys = 0x2;
constexpr uint32_t kKeyboardNavigation = 0x4;
constexpr uint32_t kFixedFocus = 0x100;
constexpr uint32_t kAccessKeysWithoutAlt = 0x200;

constexpr int32_t kAlt = 1;
constexpr int32_t kShift = 2;
constexpr int32_t kKeyF4 = 40;

bool Usable(const ZTView& view) { return view.IsEffectivelyVisible() && view.IsEffectivelyEnabled(); }

bool IsKeyInput(uint32_t kind) { return kind == KeyDownEvent || kind == KeyUpEvent || kind == KeyCharacterEvent; }

// Folds ASCII letters only: 'a' (97) gives 97 - 97 + 65 = 65, while digits and values above 'z'
// come back unchanged.
uint32_t Upper(uint32_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

int64_t Nanoseconds(const ZTTimeSecond& t) { return t.GetNanoseconds(); }

// The due times are compared on the clock that does not wrap, as the timer services' own.
ZTTimeSecond Now() { return ZTTimeSecond(GetMonotonicMilliseconds()); }

} // namespace

// Only a weak reference goes into the vault, so being the chain root does not keep a view alive.
void ZTSash::SetFocusChainRoot(const std::shared_ptr<ZTView>& view) {
    GetVault().SetTyped(FocusChainRootKey, std::weak_ptr<ZTView>(view));
}

// Null means either that no chain root was set or that its view is gone; callers treat both as
// nothing to search.
std::shared_ptr<ZTView> ZTSash::GetFocusChainRoot() {
    std::weak_ptr<ZTView> stored;
    if (!GetVault().GetViewReferenceValue(FocusChainRootKey, stored)) return nullptr;
    return stored.lock();
}

// Walks the list as a ring: in {A, B, C}, forward from C gives A and backward from A gives C.
// Without a current view it starts at A going forward and at C going backward. A current view that
// is not in the list gives null, by which HandleKey learns that an arrow group does not hold the
// focus.
std::shared_ptr<ZTView> FindAdjacentView(const ZTViewList& list, const std::shared_ptr<ZTView>& current,
                                         bool backward) {
    if (list.empty()) return nullptr;
    if (!current) return backward ? list.back() : list.front();
    if (!backward) {
        auto found = std::find(list.begin(), list.end(), current);
        if (found == list.end()) return nullptr;
        ++found;
        return found == list.end() ? list.front() : *found;
    }
    auto found = std::find(list.rbegin(), list.rend(), current);
    if (found == list.rend()) return nullptr;
    ++found;
    return found == list.rend() ? list.back() : *found;
}

// Depth-first search that tests a view before its usability, so a disabled match can be returned
// and callers must check it themselves. The first usable match wins; failing that, the last
// unusable one found is returned. Unless includeHidden is set, the children of an unusable view
// are not searched.
std::shared_ptr<ZTView> ZTSash::FindButton(const std::shared_ptr<ZTView>& root,
                                           const std::function<bool(const std::shared_ptr<ZTView>&)>& predicate, bool includeHidden) {
    if (!root) return nullptr;
    if (predicate(root)) return root;
    if (!includeHidden && !Usable(*root)) return nullptr;
    std::shared_ptr<ZTView> last;
    ZTViewList children;
    root->GetSubviews(children);
    for (const auto& child : children) {
        auto found = FindButton(child, predicate, includeHidden);
        if (!found) continue;
        if (Usable(*found)) return found;
        last = found;
    }
    return last;
}

// ---- Focus ----

std::shared_ptr<ZTView> ZTSash::GetFocusView() { return m_focusView.lock(); }

void ZTSash::SendFocusEvent(const std::shared_ptr<ZTView>& view, uint32_t kind, uint32_t options) {
    if (!view) return;
    ZTKeyboardEventParameter focus(kind);
    ZTEvent event;
    focus.WriteTo(event);
    view->DispatchEvent(event);
    if (options & kKeyboardNavigation) {
        ZTEvent redraw(RedrawRequestEvent);
        view->DispatchEvent(redraw);
    }
}

// A true result says that the window has the keyboard, not that this view became the focus view: a
// refusal by CanTakeFocus or the kFixedFocus option leaves m_focusView as it was. Callers that
// need to know must compare GetFocusView() afterwards, as HandleKey does.
bool ZTSash::SetFocusView(ZTView* view) {
    auto window = GetWindow();
    if (!view || view == this || !view->IsOwned() || !window) return false;
    const auto next = view->GetSelf();
    const auto current = m_focusView.lock();
    if (CanTakeFocus(next, 7) && next != current) {
        // The composition is ended while the old view is still the focus view, since
        // HandleInputMethod sends input-method events to whatever m_focusView names.
        if (window->HasFocus()) window->CompleteComposition();
        if (!(window->GetOptions() & kFixedFocus)) {
            const uint32_t options = window->GetOptions();
            // Stored before the events go out, so a handler that asks for the focus view during
            // either of them already gets the new one.
            m_focusView = next;
            SendFocusEvent(current, KeyboardFocusLostEvent, options);
            SendFocusEvent(next, KeyboardFocusGainedEvent, options);
        }
    }
    if (window->HasFocus() || window->SetFocus()) return true;
    // Without the keyboard the root keeps no focus view, not even the previous one.
    m_focusView.reset();
    return false;
}

void ZTSash::KillFocusView(ZTView* view) {
    auto current = m_focusView.lock();
    if (!current || current.get() != view) return;
    // Cleared before the event, so the view's handler already finds no focus view. Without a
    // window the options are 0 and the redraw request is left out.
    m_focusView.reset();
    auto window = GetWindow();
    SendFocusEvent(current, KeyboardFocusLostEvent, window ? window->GetOptions() : 0);
}

void ZTSash::ValidateFocus() {
    auto current = m_focusView.lock();
    if (!current || Usable(*current)) return;
    auto chain = GetFocusChainRoot();
    if (!chain) return;
    ZTViewList list;
    chain->CollectFocusCandidates(list);
    if (auto next = FindAdjacentView(list, current, false)) SetFocusView(next.get());
}

// False marks the keys the root acts on itself: Alt+F4, category 1 and 2 keys in windows with
// dialog keys, and category 3 and 5 keys in windows with keyboard navigation. The modifier test is
// exact, so Alt+Shift+F4 gives true, and so does Shift with any navigation key.
bool ZTSash::AllowsFocusNavigation(ZTEvent& keyEvent) {
    const uint32_t kind = keyEvent.GetKind();
    auto window = GetWindow();
    if (!IsKeyInput(kind) || !window) return true;
    const ZTKeyboardEventParameter key(keyEvent);
    const uint32_t options = window->GetOptions();
    const int32_t code = key.GetKeyCode();
    const int32_t category = key.GetKeyCategory();
    if (key.GetModifiers() == kAlt && code == kKeyF4) return false;
    if (key.GetModifiers() != 0) return true;
    if ((options & kDialogKeys) && (category == 1 || category == 2)) return false;
    if ((options & kKeyboardNavigation) && (category == 3 || category == 5)) return false;
    return true;
}

// Offers the key in a fixed order: access keys, Alt+F4, the focus view, default and cancel
// buttons, then Tab and arrows. The first step that takes it returns non-zero. The focus view thus
// sees a plain key before any button does, but can stop access keys and Alt+F4 only through
// AllowsFocusNavigation.
uint32_t ZTSash::HandleKey(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTKeyboardEventParameter key(event);
    const auto focus = m_focusView.lock();
    const auto window = GetWindow();
    const uint32_t options = window ? window->GetOptions() : 0;
    const int32_t modifiers = key.GetModifiers();
    const int32_t category = key.GetKeyCategory();
    // Keeps a key-down with repeat value 2 from sending close, default or cancel commands. Access
    // keys and Tab test only the kind, so they still act on such an event.
    const bool firstPress = kind == KeyDownEvent && key.GetRepeat() != 2;
    // -1 until asked.
    int32_t focusAllows = -1;
    // Asks the focus view at most once per event, and only when a step needs the answer; without a
    // focus view nothing objects.
    auto askFocus = [&]() -> bool {
        if (focusAllows < 0) focusAllows = focus ? (focus->AllowsFocusNavigation(event) ? 1 : 0) : 1;
        return focusAllows != 0;
    };

    // Access keys.
    if (kind == KeyDownEvent && ((modifiers & kAlt) || (options & kAccessKeysWithoutAlt))) {
        const uint32_t character = Upper(MapKeyToCharacter(uint32_t(key.GetKeyCode())) & 0xFF);
        if (character != 0 && askFocus()) {
            ZTViewList list;
            if (auto chain = GetFocusChainRoot()) chain->CollectAccessKeyCandidates(list);
            const auto at = std::find(list.begin(), list.end(), focus);
            const ptrdiff_t index = at == list.end() ? -1 : at - list.begin();
            ZTViewList candidates;
            auto take = [&](ptrdiff_t from, ptrdiff_t to) {
                for (ptrdiff_t i = from; i < to; ++i)
                    if (list[size_t(i)] && Upper(list[size_t(i)]->GetStyle()) == character) candidates.push_back(list[size_t(i)]);
            };
            // Collects matches from just after the focus round to the focus itself. With five
            // entries and the focus at index 2 the order is 3, 4, 0, 1, 2; with the focus outside
            // the list, index is -1 and the first call covers everything.
            take(index + 1, ptrdiff_t(list.size()));
            take(0, index + 1);
            if (candidates.size() == 1) {
                candidates.front()->TakeFocus();
                return 1;
            }
            // Several views share the character, so the nearest one after the focus is only
            // focused. Once the focus is there, the next press starts behind it and reaches the
            // following match.
            if (candidates.size() > 1) {
                candidates.front()->SetFocus();
                return 1;
            }
        }
    }

    // Alt+F4.
    if (firstPress && modifiers == kAlt && key.GetKeyCode() == kKeyF4 && askFocus()) {
        const uint32_t close = WindowCloseCommand;
        auto button = FindButton(
            GetSelf(), [close](const std::shared_ptr<ZTView>& v) { return GetPushButtonCommand(v) == close; }, false);
        if (button && Usable(*button)) {
            button->SendSimpleCommand(close);
            return 1;
        }
        return 0;
    }

    // The focus view.
    if (focus && Usable(*focus) && focus->AcceptsFocus(category)) {
        if (IsKeyInput(kind)) {
            // While another view holds the capture, key input is swallowed here: the focus view
            // does not get it and neither do the steps below.
            auto capture = m_captureView.lock();
            if (capture && capture != focus) return 1;
        }
        if (const uint32_t handled = focus->DispatchEvent(event)) return handled;
    }

    // Default and cancel buttons.
    if (firstPress && (category == 1 || category == 2)) {
        const int32_t role = category == 1 ? 2 : 3;
        auto button = FindButton(
            GetFocusChainRoot(), [role](const std::shared_ptr<ZTView>& v) { return GetPushButtonRole(v) == role; }, false);
        if (button) {
            // A disabled default or cancel button ends the search with the key untaken. It must
            // not fall through to the general command below, which would confirm or cancel the
            // dialog past the disabled button.
            if (!Usable(*button)) return 0;
            button->SendSimpleCommand(GetPushButtonCommand(button));
            return 1;
        }
        if (options & kDialogKeys) {
            SendSimpleCommand(category == 1 ? OkCommand.Get() : CancelCommand.Get());
            return 1;
        }
        return 0;
    }

    // Tab and arrows.
    if (kind == KeyDownEvent && (category == 3 || category == 5) && (options & kKeyboardNavigation)) {
        auto chain = GetFocusChainRoot();
        if (!chain) return 0;
        const int32_t code = key.GetKeyCode();
        const bool backward = category == 3 ? (modifiers & kShift) != 0 : (code == kKeyLeft || code == kKeyUp);
        std::shared_ptr<ZTView> next;
        bool found = false;
        if (category == 5) {
            ZTViewList group;
            // Arrows first stay within the group the chain reports. If that group does not hold
            // the focus, FindAdjacentView gives null and the whole candidate list is used, as it
            // is for Tab.
            if (chain->FindFocusTarget(group)) {
                next = FindAdjacentView(group, focus, backward);
                found = next != nullptr;
            }
        }
        if (!found) {
            ZTViewList list;
            chain->CollectFocusCandidates(list);
            next = FindAdjacentView(list, focus, backward);
        }
        if (next) {
            SetFocusView(next.get());
            // SetFocusView can leave the focus where it was, so the arrival notice goes out only
            // if the view really became the focus view. The key counts as taken either way.
            if (m_focusView.lock() == next) {
                ZTHotKeyEventParameter arrived(FocusArrivedByKeyboardEvent);
                ZTEvent notice;
                arrived.WriteTo(notice);
                next->DispatchEvent(notice);
            }
            return 1;
        }
    }
    return 0;
}

uint32_t ZTSash::HandleInputMethod(ZTEvent& event) {
    auto focus = m_focusView.lock();
    if (!focus) return 0;
    // While another view holds the capture, the question whether text is accepted is answered with
    // 0 here, and the 1 returned marks it as answered.
    if (event.GetKind() == AcceptsTextInputEvent) {
        auto capture = m_captureView.lock();
        if (capture && capture != focus) {
            ZTInputMethodEventParameter answer(event);
            answer.SetResult(0);
            answer.WriteTo(event);
            return 1;
        }
    }
    return focus->DispatchEvent(event);
}

// ---- View timers ----

void ZTSash::PruneExpiredTimers() {
    // A view's records go with it, so that the platform timer stops with the last live one.
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (!it->view.expired()) {
            ++it;
            continue;
        }
        // The map entry goes first because its key is read from the record that the next line
        // erases. The map holds iterators into m_timers, so both must lose a timer together.
        m_timersByView.erase({it->identity, it->id});
        it = m_timers.erase(it);
    }
}

void ZTSash::StopPlatformTimerWhenIdle() {
    if (!m_timers.empty()) return;
    auto window = GetWindow();
    if (window && window->IsTimerRunning()) window->StopTimer();
}

// All view timers share one platform timer, which is started with the first of them; HandleTimer
// works out which are due. A view and id pair has one record, so starting it again restarts its
// count with the new interval.
bool ZTSash::StartViewTimer(ZTView* view, uint32_t id, const ZTTimeSecond& interval) {
    auto window = GetWindow();
    if (!view || view == this || !window) return false;
    if (!window->IsTimerRunning() && !window->StartTimer(ZTTimeSecond(int64_t(1)))) return false;
    const ZTTimeSecond now = Now();
    if (const auto found = m_timersByView.find({view, id}); found != m_timersByView.end()) {
        // Also the record of a gone view that left its address to this one.
        STimerRecord& record = *found->second;
        record.view = view->GetSelf();
        record.start = now;
        record.last = now;
        record.interval = interval;
        return true;
    }
    const auto it = m_timers.insert(m_timers.end(), STimerRecord{view->GetSelf(), view, id, now, now, interval});
    m_timersByView.emplace(std::make_pair(static_cast<const ZTView*>(view), id), it);
    return true;
}

void ZTSash::StopViewTimer(ZTView* view, uint32_t id) {
    if (const auto found = m_timersByView.find({view, id}); found != m_timersByView.end()) {
        m_timers.erase(found->second);
        m_timersByView.erase(found);
    }
    // Records of gone views are swept at the next tick, which then stops the platform timer.
    StopPlatformTimerWhenIdle();
}

// Sends the due timers, then sweeps the records of gone views and stops the platform timer if none
// is left.
uint32_t ZTSash::HandleTimer(ZTEvent&) {
    // A timer's view may close the window and so release this root.
    const std::shared_ptr<ZTView> self = GetSelf();
    const ZTTimeSecond now = Now();
    struct SDue {
        const ZTView* identity;
        uint32_t id;
    };
    std::vector<SDue> due;
    for (const auto& record : m_timers) {
        if (record.view.expired()) continue;
        // With last at 1000 ms and an interval of 250 ms, the timer is due from 1250 ms. If the
        // tick comes at 1262, last becomes 1262 and the next is due at 1512: late time is not made
        // up for.
        if (Nanoseconds(now) >= Nanoseconds(record.last) + Nanoseconds(record.interval))
            due.push_back(SDue{record.identity, record.id});
    }
    for (const SDue& entry : due) {
        // Each due timer is looked up again, because a handler called earlier in this loop may
        // have stopped it and erased its record.
        const auto at = m_timersByView.find({entry.identity, entry.id});
        if (at == m_timersByView.end()) continue;
        const auto found = at->second;
        auto view = found->view.lock();
        if (!view) continue;
        ZTTimerEventParameter timer(TimerEvent);
        timer.SetTarget(found->id);
        timer.SetStartTime(found->start);
        timer.SetInterval(found->interval);
        timer.SetCurrentTime(now);
        // Written before the dispatch: the handler may stop this timer, after which the iterator
        // must not be touched.
        found->last = now;
        ZTEvent event;
        timer.WriteTo(event);
        view->DispatchEvent(event);
    }
    PruneExpiredTimers();
    StopPlatformTimerWhenIdle();
    return 1;
}

} // namespace Zantor
