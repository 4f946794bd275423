/*
 * Draws and runs an on-screen number pad: an edit box holds the number, and keypad keys, two step
 * arrows and a slider change it. Key and arrow notices meet in HandleKeypadNotification, which
 * edits the box, moves the slider to match and then announces the value; a slider drag goes the
 * other way, from slider to box. The edit box is the only store of the number, and m_fresh decides
 * whether the next typed character replaces it or is appended. OnCreated must have loaded the
 * layout before there is a box or slider to work on. The static accessors at the end reach the
 * same state through a plain view pointer.
 */
#include "framework/ui/controls/ZTNumberEditView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/rational.hpp>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTSliderBar.h"

namespace Zantor {

ZTIdentifier kNotifyNumberEditArrowStep;
ZTIdentifier kTimerNumberEditArrowRepeat;

namespace {

// The wait before a held arrow starts repeating, then the shorter interval between its repeats.
constexpr int64_t kArrowFirstRepeatMs = 500;
constexpr int64_t kArrowRepeatMs = 100;

int64_t ClampToInt64(double v) {
    // Just under 2^63 (about 9.223e18), so the cast stays defined; converting a double outside the
    // int64_t range would not be.
    constexpr double limit = 9.2e18;
    return int64_t(std::clamp(v, -limit, limit));
}

double ToDouble(const ZTRational& r) { return boost::rational_cast<double>(r); }

// v + step x 1; false (v kept) when the sum leaves 64 bits.
bool AddWhole(ZTRational& v, int64_t step) {
    // Adding step x denominator to the numerator adds a whole number: 7/2 with step 1 gives (7 +
    // 2)/2 = 9/2. Both operations are checked before v is written, so a failure leaves it
    // untouched.
    int64_t numerator = 0;
    if (__builtin_mul_overflow(step, v.denominator(), &numerator)) return false;
    if (__builtin_add_overflow(v.numerator(), numerator, &numerator)) return false;
    v = ZTRational(numerator, v.denominator());
    return true;
}

// The keys in the order their handlers are connected, with the character each types (0: not a character).
struct SKeypadKey {
    uint32_t id;
    char16_t character;
};
// An entry whose character is 0 still gets its handler connected, but the typing loop passes over
// it.
constexpr SKeypadKey kKeypadKeys[] = {
    {0x40021, u'0'}, {0x4001B, u'1'}, {0x4001D, u'2'}, {0x4001F, u'3'}, {0x40015, u'4'}, {0x40017, u'5'},
    {0x40019, u'6'}, {0x4000F, u'7'}, {0x40011, u'8'}, {0x40013, u'9'}, {0x40025, u'-'}, {0x40023, u'.'},
    {0x40006, 0},    {0x40004, 0},    {0x4000B, 0},    {0x40009, 0},
};

template <class Member>
ZTEventSlot PanelSlot(const std::shared_ptr<ZTView>& panel, Member member) {
    // The handler is stored in a child's sender, so a strong pointer would make the panel and its
    // child keep each other alive. Once the panel is gone, the handler answers 0.
    std::weak_ptr<ZTView> weak = panel;
    return [weak, member](ZTEvent& event) -> uint32_t {
        auto view = std::dynamic_pointer_cast<ZTNumberEditView>(weak.lock());
        return view ? ((*view).*member)(event) : 0;
    };
}

} // namespace

// ---- the arrow ----

ZTNumberEditInnerArrowView::ZTNumberEditInnerArrowView(int32_t direction) : m_direction(direction) {
    SetMouseAcceptance(3);
    SetFocusAcceptance(0);
}

ZTNumberEditInnerArrowView::~ZTNumberEditInnerArrowView() = default;

std::shared_ptr<ZTNumberEditInnerArrowView> ZTNumberEditInnerArrowView::Create(int32_t direction) {
    auto arrow = std::shared_ptr<ZTNumberEditInnerArrowView>(new ZTNumberEditInnerArrowView(direction));
    ZTView::CompleteCreation(arrow);
    return arrow;
}

uint32_t ZTNumberEditInnerArrowView::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == LeftButtonDownEvent || kind == LeftButtonDoubleClickEvent) {
        // No step is sent on the press itself. It comes either from the first timer tick or, for a
        // short click, from the release.
        m_pressed = 1;
        m_repeating = 0;
        SetTimer(kTimerNumberEditArrowRepeat, ZTTimeSecond(kArrowFirstRepeatMs));
        Invalidate();
        SetMouseCapture();
        return 1;
    }
    if (kind != LeftButtonUpEvent) return 0;
    // The view letting go of the capture is not told of the loss: the release ends the press itself.
    ReleaseMouseCapture();
    return HandleCaptureLost(event);
}

uint32_t ZTNumberEditInnerArrowView::HandleCaptureLost(ZTEvent&) {
    // Without a press there is nothing to end. This also makes a second call for the same press
    // harmless, so it cannot add a step.
    if (!m_pressed) return 1;
    KillTimer(kTimerNumberEditArrowRepeat);
    // A press that ended before the first tick counts as one click and steps once. If the timer
    // has already stepped, the release adds nothing: held for 750 ms, the arrow steps at about
    // 500, 600 and 700 ms, three times in all.
    if (!m_repeating) Notify(kNotifyNumberEditArrowStep);
    m_repeating = 0;
    m_pressed = 0;
    Invalidate();
    return 1;
}

uint32_t ZTNumberEditInnerArrowView::HandleTimer(ZTEvent&) {
    // The first tick swaps the long wait for the short interval; later ticks find m_repeating set
    // and leave the timer running.
    if (!m_repeating) {
        m_repeating = 1;
        KillTimer(kTimerNumberEditArrowRepeat);
        SetTimer(kTimerNumberEditArrowRepeat, ZTTimeSecond(kArrowRepeatMs));
    }
    Notify(kNotifyNumberEditArrowStep);
    return 1;
}

uint32_t ZTNumberEditInnerArrowView::HandleMouseMove(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    // Only entering and leaving change the look, so plain moves cause no redraw.
    if (kind != MouseEnteredEvent && kind != MouseExitedEvent) return 1;
    m_hovered = kind == MouseEnteredEvent ? 1 : 0;
    Invalidate();
    return 1;
}

uint32_t ZTNumberEditInnerArrowView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return 1;
    const bool enabled = IsEffectivelyEnabled();
    ZTRGBColor arrow = draw.GetColor(17);
    // Enabled arrows are drawn lighter.
    if (enabled) MixColors96(arrow, arrow, draw.GetColor(5));
    const ZTChannel opaque(uint8_t(255));
    const SRect b = GetBounds();
    context->FillRect(b.left, b.top, b.right, b.bottom, draw.GetColor(5), opaque);
    const int32_t flags = draw.GetDrawFlags();
    // The button state is a bit set: 1 enabled, 2 and 8 from the draw flags, 4 hovered, 16
    // pressed. An enabled arrow that is hovered and pressed, with neither flag set, gives 1 + 4 +
    // 16 = 21.
    const uint32_t state = (enabled ? 1u : 0u) | ((flags & 1) ? 2u : 0u) | (m_hovered ? 4u : 0u) |
                           ((flags & 2) ? 8u : 0u) | (m_pressed ? 16u : 0u);
    DrawButton(*context, b, ZTPiece(), ZTString(), 1, state, draw.GetColor(5), draw.GetColor(15), draw.GetColor(16),
               draw.GetColor(2), ZTFont());
    // A quarter of the size comes off each side, which leaves the triangle the middle half: in a
    // 40 x 24 view dx is 10 and dy is 6, so it is 20 x 12. It is filled after the button so that
    // it lies on top.
    const int32_t dx = int32_t(RoundControlPosition((b.right - b.left) / 4.0));
    const int32_t dy = int32_t(RoundControlPosition((b.bottom - b.top) / 4.0));
    SRect t = b;
    t.Deflate(dx, dy);
    // 1 points right, 2 down, 3 left and any other value up.
    switch (m_direction) {
    case 1: context->FillTriangleRight(t.left, t.top, t.right, t.bottom, arrow, opaque); break;
    case 2: context->FillTriangleDown(t.left, t.top, t.right, t.bottom, arrow, opaque); break;
    case 3: context->FillTriangleLeft(t.left, t.top, t.right, t.bottom, arrow, opaque); break;
    default: context->FillTriangleUp(t.left, t.top, t.right, t.bottom, arrow, opaque); break;
    }
    return 1;
}

// ---- the panel ----

ZTNumberEditView::ZTNumberEditView() {
    SetMouseAcceptance(3);
    SetFocusAcceptance(0);
}

ZTNumberEditView::~ZTNumberEditView() = default;

std::shared_ptr<ZTNumberEditView> ZTNumberEditView::Create() { return CreateControl<ZTNumberEditView>(); }

// Swaps a placeholder of the loaded layout for a live arrow. The arrow takes over the identifier
// as well as the frame, because the notification handler tells senders apart by identifier and
// SetFrame looks up the recorded frame by it. The search starts at the panel, so root must already
// be its subview.
void ZTNumberEditView::PlaceArrow(const std::shared_ptr<ZTView>& root, uint32_t placeholderId, int32_t direction) {
    auto arrow = ZTNumberEditInnerArrowView::Create(direction);
    if (auto placeholder = FindViewById(placeholderId)) {
        arrow->SetFrame(placeholder->GetFrame());
        arrow->SetIdentifier(placeholderId);
        placeholder->RemoveFromParent();
    } else {
        arrow->SetFrame(SRect{0, 0, 0, 0});
    }
    root->AddSubview(arrow);
}

void ZTNumberEditView::OnCreated() {
    std::shared_ptr<ZTView> root;
    CreateResourceView(root, kLayoutId, GetFrameworkResource());
    if (!root) return;
    AddSubview(root);
    ZTViewList children;
    root->GetSubviews(children);
    // These unscaled frames are the basis of each later resize. They are recorded before the
    // arrows replace their placeholders, and the arrows find them again under the inherited
    // identifiers.
    for (const auto& child : children) m_layoutFrames[child->GetIdentifier()] = child->GetFrame();
    m_layoutFrames[kRootId] = root->GetFrame();
    // The arrows have to be in place before the handlers are connected below; a handler connected
    // to a placeholder would be lost when it is removed.
    PlaceArrow(root, kIncrementId, 1);
    PlaceArrow(root, kDecrementId, 3);
    m_editBox = std::dynamic_pointer_cast<ZTEditBox>(root->FindViewById(kDisplayId));
    m_slider = std::dynamic_pointer_cast<ZTSliderBar>(root->FindViewById(kSliderId));
    if (m_slider) {
        ZTSliderBar::SetThumbStyle(m_slider, 1);
        ZTSliderBar::SetRange(m_slider, 0, kSliderMaximum);
        ZTSliderBar::SetStep(m_slider, 1);
    }
    const auto self = GetSelf();
    for (const SKeypadKey& key : kKeypadKeys) {
        auto view = root->FindViewById(key.id);
        if (!view) continue;
        view->GetEventSender().ConnectKind(PanelSlot(self, &ZTNumberEditView::HandleKeypadNotification),
                                           ControlNotificationEvent);
        // The keys leave the keyboard focus with the number, so that Return still confirms it.
        view->SetFocusAcceptance(0);
    }
    if (m_slider)
        m_slider->GetEventSender().ConnectKind(PanelSlot(self, &ZTNumberEditView::HandleSliderNotification),
                                               ControlNotificationEvent);
    // The first character typed replaces whatever number the panel was opened with.
    m_fresh = 1;
}

// Scales the children from the recorded layout and not from their present frames, so rounding
// errors do not build up over repeated resizes. With a recorded width of 200 and a new width of
// 300, sx is 1.5 and a child spanning 10 to 50 moves to 15 to 75. A child without a recorded frame
// gets an empty one.
void ZTNumberEditView::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    auto recorded = [this](uint32_t id) {
        const auto found = m_layoutFrames.find(id);
        return found == m_layoutFrames.end() ? SRect{0, 0, 0, 0} : found->second;
    };
    const SRect r0 = recorded(kRootId);
    // A recorded root of no width or height would divide by zero, so that axis keeps its scale of
    // 1.
    const double sx = r0.right == r0.left ? 1.0 : double(frame.right - frame.left) / (r0.right - r0.left);
    const double sy = r0.bottom == r0.top ? 1.0 : double(frame.bottom - frame.top) / (r0.bottom - r0.top);
    if (auto root = FindViewById(kRootId)) {
        ZTViewList children;
        root->GetSubviews(children);
        for (const auto& child : children) {
            const SRect r = recorded(child->GetIdentifier());
            auto scaled = [](int32_t edge, double factor) { return int32_t(RoundControlPosition(edge * factor)); };
            child->SetFrame(SRect{scaled(r.left, sx), scaled(r.top, sy), scaled(r.right, sx), scaled(r.bottom, sy)});
        }
    }
    if (m_editBox) {
        ZTFont font;
        m_editBox->GetFont(font);
        const SRect box = m_editBox->GetFrame();
        // The text follows the scaled box, so this comes after the children have moved: a box 50
        // high gets size 20.
        font.SetSize(0.4 * (box.bottom - box.top));
        m_editBox->SetFont(&font);
    }
}

uint32_t ZTNumberEditView::HandleKeypadNotification(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent) return 0;
    const uint64_t s = GetSenderId(event);
    const auto sender = GetSenderView(event);
    const uint32_t k = sender ? sender->GetIdentifier() : 0;
    if (s == kNotifyPushButtonClicked.Get()) {
        if (k == kDecrementId) Decrement();
        else if (k == kIncrementId) Increment();
        else if (k == kClearId) Clear();
        else if (k == kBackspaceId) Backspace();
        else
            for (const SKeypadKey& key : kKeypadKeys)
                if (key.id == k && key.character) TypeCharacter(key.character);
        // Cleared only after the key has acted, since TypeCharacter reads it. With 12 showing and
        // m_fresh set, typing 5 gives 5, and 3 after that gives 53.
        m_fresh = 0;
    } else if (s == kNotifyNumberEditArrowStep.Get()) {
        if (k == kIncrementId) Increment();
        else if (k == kDecrementId) Decrement();
        // A stepped number counts as finished, so the next typed character starts a new one.
        m_fresh = 1;
    } else {
        return 0;
    }
    // Other notices have returned by now, so the slider moves and the value is announced only
    // after a key or arrow has acted.
    SyncSlider();
    AnnounceValue();
    return 0;
}

uint32_t ZTNumberEditView::HandleSliderNotification(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent || GetSenderId(event) != kNotifySliderUserChanged.Get()) return 0;
    m_fresh = 1;
    // The box must take the slider's value first, because AnnounceValue reads the number back from
    // the box.
    TakeValueFromSlider();
    AnnounceValue();
    return 0;
}

ZTRational ZTNumberEditView::CurrentValue() const {
    // The default goes in first, so it is the result whenever the box supplies no number.
    ZTRational v = m_defaultValue;
    GetEditBoxValue(m_editBox, v);
    return v;
}

// Steps by one whole unit and checks only the limit that lies in that direction. With a maximum of
// 10, 19/2 steps to 21/2 and is cut to 10. If the addition would overflow, v stays as it was and
// is still held to the limit.
void ZTNumberEditView::StepBy(int64_t direction) {
    ZTRational limit(0);
    if (direction > 0) GetEditBoxMaximum(m_editBox, limit);
    else GetEditBoxMinimum(m_editBox, limit);
    ZTRational v = CurrentValue();
    AddWhole(v, direction);
    if (direction > 0 ? limit < v : v < limit) v = limit;
    ReplaceEditBoxValue(m_editBox, v);
    SetEditBoxScrollOffset(m_editBox, SPoint{0, 0});
}

void ZTNumberEditView::Increment() { StepBy(1); }
void ZTNumberEditView::Decrement() { StepBy(-1); }

void ZTNumberEditView::Clear() { ReplaceEditBoxText(m_editBox, ZTString()); }

void ZTNumberEditView::Backspace() {
    if (!m_editBox) return;
    const int32_t n = m_editBox->GetTextRef().GetLength();
    // Moves to the end of the text first, so the key deletes the last character wherever the caret
    // was.
    SetEditBoxSelection(m_editBox, SRange{n, 0});
    m_editBox->DeleteBackward();
}

void ZTNumberEditView::TypeCharacter(char16_t c) {
    if (!m_editBox) return;
    // Starts a new number after opening, an arrow step or a slider move.
    if (m_fresh) Clear();
    ZTKeyboardEventParameter key(KeyCharacterEvent);
    key.SetCharacter(c);
    ZTEvent event;
    key.WriteTo(event);
    // The character goes straight to the box as a key event, so the box handles it like keyboard
    // input without needing the focus here.
    m_editBox->HandleKeyInput(event);
}

void ZTNumberEditView::SyncSlider() {
    if (!m_slider) return;
    ZTRational v(0), maximum(0), minimum(0);
    GetEditBoxValue(m_editBox, v);
    GetEditBoxMaximum(m_editBox, maximum);
    GetEditBoxMinimum(m_editBox, minimum);
    // An empty or reversed range has no position to show and would divide by zero or a negative
    // span; the slider stays where it is.
    if (maximum <= minimum) return;
    // Maps the value's share of the range onto the slider: 20 in a range of 0 to 50, on a slider
    // with maximum 1000, lands at 400.
    const double p = RoundControlPosition((ToDouble(v) - ToDouble(minimum)) * ZTSliderBar::GetMaximum(m_slider) /
                               (ToDouble(maximum) - ToDouble(minimum)));
    // The number may lie far outside its range, so it is clamped before the cast, which is
    // undefined for a double that does not fit.
    ZTSliderBar::SetValue(m_slider, int32_t(std::clamp(p, double(std::numeric_limits<int32_t>::min()),
                                                       double(std::numeric_limits<int32_t>::max()))));
}

void ZTNumberEditView::TakeValueFromSlider() {
    if (!m_slider) return;
    const double s = ZTSliderBar::GetValue(m_slider), n = ZTSliderBar::GetMaximum(m_slider);
    ZTRational maximum(0), minimum(0);
    GetEditBoxMaximum(m_editBox, maximum);
    GetEditBoxMinimum(m_editBox, minimum);
    double f = ToDouble(minimum);
    // A slider with maximum 0 leaves f at the minimum.
    if (n != 0) f = ToDouble(minimum) + (ToDouble(maximum) - ToDouble(minimum)) * s / n;
    // The slider yields two decimals, counted here in hundredths. Position 333 of 1000 over 0 to
    // 10 gives f = 3.33 and k = 333, even if the product comes out a hair below 333. For negative
    // values, -150.5 becomes -151.49999999 and truncates to -151.
    const double x = f * 100;
    // Floors, except that a value falling short of an integer by under 1e-8 becomes that integer.
    const int64_t k = ClampToInt64(std::trunc(x < 0 ? x - 0.99999999 : x + 0.00000001));
    ReplaceEditBoxValue(m_editBox, ZTRational(k, 100));
    SetEditBoxScrollOffset(m_editBox, SPoint{0, 0});
}

void ZTNumberEditView::AnnounceValue() {
    ZTEvent event;
    event.SetKind(kEventValuePopup);
    SetSenderId(event, kValuePopupValue);
    SetSenderView(event, GetSelf());
    // CurrentValue falls back on the default, so listeners get a number even while the box is
    // empty.
    SetValuePopupValue(event, CurrentValue());
    DispatchEvent(event);
}

// ---- accessors ----

namespace {

template <class Operation>
bool WithPanel(const std::shared_ptr<ZTView>& view, Operation operation) {
    return WithControl<ZTNumberEditView>(view, operation);
}

} // namespace

bool ZTNumberEditView::SetNumberType(const std::shared_ptr<ZTView>& view, int32_t kind) {
    return WithPanel(view, [&](ZTNumberEditView& panel) {
        // Kind 1 allows the minus key only, 2 neither key, 3 both and 4 the point only. Any other
        // kind is treated as 3.
        const bool known = kind >= 1 && kind <= 4;
        SetEditBoxInputKind(panel.m_editBox, known ? kind : 3);
        const bool point = !known || kind == 3 || kind == 4;
        const bool minus = !known || kind == 1 || kind == 3;
        if (auto key = panel.FindViewById(kPointId)) key->SetEnabled(point);
        if (auto key = panel.FindViewById(kMinusId)) key->SetEnabled(minus);
    });
}

bool ZTNumberEditView::SetMinimum(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    return WithPanel(view, [&](ZTNumberEditView& panel) {
        SetEditBoxMinimum(panel.m_editBox, value);
        // The slider position depends on the range as well as the value, so a changed limit moves
        // it. No announcement is sent.
        panel.SyncSlider();
    });
}

bool ZTNumberEditView::SetMaximum(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    return WithPanel(view, [&](ZTNumberEditView& panel) {
        SetEditBoxMaximum(panel.m_editBox, value);
        panel.SyncSlider();
    });
}

bool ZTNumberEditView::SetValue(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    return WithPanel(view, [&](ZTNumberEditView& panel) {
        SetEditBoxValue(panel.m_editBox, value);
        panel.SyncSlider();
    });
}

bool ZTNumberEditView::SetValueAndNotify(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    return WithPanel(view, [&](ZTNumberEditView& panel) {
        // The value is stored before it is announced, since the announcement reads it from the
        // box.
        SetValue(view, value);
        panel.AnnounceValue();
    });
}

bool ZTNumberEditView::GetValue(const std::shared_ptr<ZTView>& view, ZTRational& out) {
    // False means either that the view is no number panel or that the box gave no number; unlike
    // CurrentValue, this does not fall back on the default.
    bool parsed = false;
    WithPanel(view, [&](ZTNumberEditView& panel) { parsed = GetEditBoxValue(panel.m_editBox, out); });
    return parsed;
}

bool ZTNumberEditView::SetDefaultValue(const std::shared_ptr<ZTView>& view, const ZTRational& value) {
    // Leaves the box and slider alone; the new default matters only when CurrentValue next finds
    // no number.
    return WithPanel(view, [&](ZTNumberEditView& panel) { panel.m_defaultValue = value; });
}

bool ZTNumberEditView::GetDefaultValue(const std::shared_ptr<ZTView>& view, ZTRational& out) {
    return WithPanel(view, [&](ZTNumberEditView& panel) { out = panel.m_defaultValue; });
}

} // namespace Zantor
