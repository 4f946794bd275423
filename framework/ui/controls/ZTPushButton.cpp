/*
 * Implements a push button together with press tracking, drawing and measuring functions that work
 * on a plain view or on passed values. Mouse and key events both go to TrackButtonEvent, which
 * keeps the hover, mouse and key state in the view's vault and tells when a click is complete.
 * ReportClick then sends a notification and, if nobody handled it, the button's command. For
 * painting, MakeButtonStateWord packs the vault state and draw flags into bits that DrawButton
 * reads. The fitting size is cached, and changes to title, picture or style must drop it.
 */
#include "framework/ui/controls/ZTPushButton.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTVault.h"

namespace Zantor {

// Vault key of the press state, which is kept per view and not in a button member, so the
// functions below work on views of other classes too.
ZTIdentifier kPropertyButtonPressState;
ZTIdentifier kNotifyPushButtonClicked;
ZTIdentifier kParamPushButtonModifiers;
ZTIdentifier kParamPushButtonInputSource;

namespace {

// Framework key codes that trigger a press: the keypad separator, Return and Space.
bool IsTriggerKey(int32_t code) { return code == 95 || code == 93 || code == 76; }

} // namespace

ZTPushButton::ZTPushButton() {
    SetMouseAcceptance(3);
    SetFocusAcceptance(9);
}

ZTPushButton::~ZTPushButton() = default;

std::shared_ptr<ZTPushButton> ZTPushButton::Create() { return CreateControl<ZTPushButton>(); }

void ZTPushButton::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTPushButton::OnCreated() {
    SetButtonStyle(1);
    SetRole(1);
}

// A zero style or role counts as not given. The title flags are tested by field type instead,
// because zero is a meaningful value there and must be able to clear them.
void ZTPushButton::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    ReadResourceKeyEntry(m_command, record, 2, package);
    ZTString title;
    if (ReadStringEntry(title, record, 3, package)) SetTitle(title);
    ZTPiece picture;
    if (ReadButtonPictureEntries(picture, record, 4, package)) SetPicture(picture);
    if (const uint32_t style = record.ReadUInt32(6)) SetButtonStyle(int32_t(style));
    if (const uint32_t role = record.ReadUInt32(7)) SetRole(int32_t(role));
    if (record.GetFieldType(8) == ZTImportResourceStream::kUInt32) SetTitleFlags(int32_t(record.ReadUInt32(8)));
}

void ZTPushButton::ClearFitting() {
    m_fittingValid = false;
    InvalidatePreferredSize();
}

// Derives the displayed title from the raw one; needed whenever the title, its flags or the view's
// style changes. The cached fitting is dropped before the announcement, so a size query made
// during it measures the new text.
void ZTPushButton::RebuildTitle() {
    MakeControlTitle(m_displayTitle, m_title, (m_titleFlags & 1) != 0, *this);
    m_fittingValid = false;
    AnnounceTitleChange(*this, m_title);
}

// The measuring in GetFittingRect depends on GetStyle(), so a style change must also drop the
// cached size, which RebuildTitle does.
void ZTPushButton::StyleChanged() { RebuildTitle(); }

void ZTPushButton::SetTitle(const ZTString& title) {
    m_title = title;
    RebuildTitle();
}

void ZTPushButton::SetPicture(const ZTPiece& picture) {
    m_picture = picture;
    ClearFitting();
    Invalidate();
}

void ZTPushButton::SetButtonStyle(int32_t style) {
    if (style == m_buttonStyle) return;
    m_buttonStyle = style;
    // The style decides the margins (style 3 has none), so the size must be measured again as well
    // as the button redrawn.
    ClearFitting();
    Invalidate();
}

void ZTPushButton::SetRole(int32_t role) {
    if (role == m_role) return;
    m_role = role;
    // A role affects drawing but not the measured size, so the cached fitting stays valid.
    Invalidate();
}

void ZTPushButton::SetTitleFlags(int32_t flags) {
    if (flags == m_titleFlags) return;
    m_titleFlags = flags;
    RebuildTitle();
}

void ZTPushButton::SetCommand(uint32_t command) { m_command.SetId(command); }

uint32_t ZTPushButton::GetCommand() { return m_command.GetId(); }

// Measures on first use after a change and then answers from the cache. The returned reference is
// to the member, so its contents change when a later call measures again.
const SRect& ZTPushButton::GetFittingRect() {
    if (!m_fittingValid) {
        m_fitting = ComputeButtonFittingRect(m_displayTitle, m_picture, m_buttonStyle, GetStyle() != 0);
        m_fittingValid = true;
    }
    return m_fitting;
}

void ZTPushButton::UpdatePreferredSize() {
    const SRect& r = GetFittingRect();
    SetPreferredSize(SSize{r.right - r.left, r.bottom - r.top});
    ZTView::UpdatePreferredSize();
}

// Listeners come first: a nonzero answer from one is returned and holds back the command. Zero
// means the command was sent.
uint32_t ZTPushButton::ReportClick(ZTEvent& notification) {
    if (const uint32_t handled = NotifyWith(kNotifyPushButtonClicked, notification)) return handled;
    SendSimpleCommand(GetCommand());
    return 0;
}

// Taking focus this way also counts as a click, so the notification and possibly the command go
// out. No press is tracked, and the notification carries no modifiers or input source.
bool ZTPushButton::TakeFocus() {
    if (!CanTakeFocus(GetSelf(), 7)) return false;
    SetFocus();
    ZTEvent notification;
    ReportClick(notification);
    return true;
}

// TrackButtonEvent tells mouse and keyboard kinds apart itself, so both can share one path.
uint32_t ZTPushButton::HandleKey(ZTEvent& event) { return HandleMouse(event); }

// Returns the origin as it was before the event. On button up the caller thus still receives the
// modifiers and input source of the press, while the stored copy is already reset for the next
// one. Other kinds, keys included, leave it unchanged.
SPressOrigin SPressOrigin::Track(const ZTEvent& event) {
    const SPressOrigin before = *this;
    const uint32_t kind = event.GetKind();
    if (kind == LeftButtonDownEvent || kind == LeftButtonDoubleClickEvent) {
        const ZTMouseEventParameter mouse(event);
        modifiers = uint32_t(mouse.GetModifiers());
        inputSource = uint32_t(mouse.GetInputSource());
    } else if (kind == LeftButtonUpEvent || kind == MouseCaptureLostEvent) {
        *this = SPressOrigin{};
    }
    return before;
}

uint32_t ZTPushButton::HandleMouse(ZTEvent& event) {
    // Must run for each event, not just clicks, since the values are collected at button down.
    // Holding them in a local keeps them intact even if releasing the capture brings a
    // capture-lost event that resets the member.
    const SPressOrigin origin = m_pressOrigin.Track(event);
    bool clicked = false;
    const bool used = TrackButtonEvent(clicked, GetSelf(), event);
    if (clicked) {
        ZTEvent notification;
        notification.GetParameters().SetValue(kParamPushButtonModifiers, uint64_t(origin.modifiers));
        notification.GetParameters().SetValue(kParamPushButtonInputSource, uint64_t(origin.inputSource));
        ReportClick(notification);
    }
    return used ? 1 : 0;
}

uint32_t ZTPushButton::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 0;
    // Without an interface font the button itself isn't drawn, but the base class still gets its
    // turn.
    if (const std::shared_ptr<ZTFont> font = FindInterfaceFont()) {
        uint32_t state = MakeButtonStateWord(*this, parameter.GetDrawFlags());
        if (m_role == 2) state |= kButtonDefault;
        const bool fitted = DrawButton(*context, GetBounds(), m_picture, m_displayTitle, m_buttonStyle, state,
                                       parameter.GetColor(5), parameter.GetColor(15), parameter.GetColor(16),
                                       parameter.GetColor(6), *font);
        // A title that didn't fit turns the automatic tooltip on; one that fits turns it off
        // again.
        SetAutoToolTipEnabled(!fitted);
    }
    return ZTView::Draw(event);
}

// ---- Accessors ----

bool SetPushButtonTitle(const std::shared_ptr<ZTView>& view, const ZTString& title) {
    return WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { b.SetTitle(title); });
}

bool GetPushButtonTitle(const std::shared_ptr<ZTView>& view, ZTString& out) {
    // Cleared first, so a view of another class leaves an empty title and not the caller's old
    // text.
    out.Clear();
    return WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { out = b.GetTitle(); });
}

bool SetPushButtonPicture(const std::shared_ptr<ZTView>& view, const ZTPiece& picture) {
    return WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { b.SetPicture(picture); });
}

bool GetPushButtonPicture(const std::shared_ptr<ZTView>& view, ZTPiece& out) {
    out.Clear();
    return WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { out = b.GetPicture(); });
}

bool SetPushButtonStyle(const std::shared_ptr<ZTView>& view, int32_t style) {
    return WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { b.SetButtonStyle(style); });
}

int32_t GetPushButtonStyle(const std::shared_ptr<ZTView>& view) {
    int32_t style = 0;
    WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { style = b.GetButtonStyle(); });
    return style;
}

bool SetPushButtonRole(const std::shared_ptr<ZTView>& view, int32_t role) {
    return WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { b.SetRole(role); });
}

int32_t GetPushButtonRole(const std::shared_ptr<ZTView>& view) {
    int32_t role = 0;
    WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { role = b.GetRole(); });
    return role;
}

bool SetPushButtonTitleFlags(const std::shared_ptr<ZTView>& view, int32_t flags) {
    return WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { b.SetTitleFlags(flags); });
}

bool SetPushButtonCommand(const std::shared_ptr<ZTView>& view, uint32_t command) {
    return WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { b.SetCommand(command); });
}

uint32_t GetPushButtonCommand(const std::shared_ptr<ZTView>& view) {
    uint32_t command = 0;
    WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { command = b.GetCommand(); });
    return command;
}

bool GetPushButtonFittingRect(const std::shared_ptr<ZTView>& view, SRect& out) {
    out = SRect{0, 0, 0, 0};
    return WithControl<ZTPushButton>(view, [&](ZTPushButton& b) { out = b.GetFittingRect(); });
}

// Brings the enabled state in line with the command's. The result tells whether the view is a push
// button, not whether it ended up enabled.
bool UpdatePushButtonEnabled(const std::shared_ptr<ZTView>& view) {
    return WithControl<ZTPushButton>(view, [](ZTPushButton& b) { b.SetEnabled(b.IsCommandEnabled(b.GetCommand()) != 0); });
}

namespace {

// Searches depth first, a view before its children, and stops at the first visible and enabled
// match. A match that is hidden or disabled is put in other, where a later one replaces it. Needs
// a non-null view.
std::shared_ptr<ZTView> FindButtonIn(const std::shared_ptr<ZTView>& view, uint32_t command, bool includeHidden,
                                     std::shared_ptr<ZTView>& other) {
    // Looks at the view's own flags, not its ancestors': with includeHidden, a visible button
    // inside a hidden parent is a full match.
    const bool usable = view->IsVisible() && view->IsEnabled();
    if (auto* button = dynamic_cast<ZTPushButton*>(view.get()); button && button->GetCommand() == command) {
        if (usable) return view;
        other = view;
    }
    // Skips the whole subtree. The view itself has been tested by now, so a hidden button can
    // still end up in other when includeHidden is false.
    if (!usable && !includeHidden) return nullptr;
    ZTViewList children;
    view->GetSubviews(children);
    for (const auto& child : children) {
        if (!child) continue;
        if (auto found = FindButtonIn(child, command, includeHidden, other)) return found;
    }
    return nullptr;
}

} // namespace

// Prefers a usable button and falls back to the last unusable one met, so callers can't assume
// that the result is visible or enabled.
std::shared_ptr<ZTView> FindPushButtonByCommand(const std::shared_ptr<ZTView>& view, uint32_t command,
                                                bool includeHidden) {
    if (!view) return nullptr;
    std::shared_ptr<ZTView> other;
    if (auto found = FindButtonIn(view, command, includeHidden, other)) return found;
    return other;
}

// ---- Press state ----

SButtonPressState GetButtonPressState(const std::shared_ptr<ZTView>& view) {
    SButtonPressState state;
    if (view) view->GetVault().GetTyped(kPropertyButtonPressState, state);
    return state;
}

void SetButtonPressState(const std::shared_ptr<ZTView>& view, const SButtonPressState& state) {
    // Mouse moves come through here constantly; without the comparison each would repaint the
    // button.
    if (!view || GetButtonPressState(view) == state) return;
    view->GetVault().SetTyped(kPropertyButtonPressState, state);
    view->Invalidate();
}

// Reads the whole state, changes one field and writes it back, so hover, mouse press and key press
// don't overwrite each other. The two setters below work alike.
void SetButtonHover(const std::shared_ptr<ZTView>& view, bool hover) {
    SButtonPressState state = GetButtonPressState(view);
    state.hover = hover ? 1 : 0;
    SetButtonPressState(view, state);
}

void SetButtonPressed(const std::shared_ptr<ZTView>& view, bool pressed) {
    SButtonPressState state = GetButtonPressState(view);
    state.pressed = pressed ? 1 : 0;
    SetButtonPressState(view, state);
}

void SetButtonPressedKey(const std::shared_ptr<ZTView>& view, int32_t key) {
    SButtonPressState state = GetButtonPressState(view);
    state.key = key;
    SetButtonPressState(view, state);
}

bool IsButtonHover(const std::shared_ptr<ZTView>& view) { return GetButtonPressState(view).hover != 0; }
// Covers a mouse press; one started from the keyboard shows up in IsButtonKeyPressed.
bool IsButtonPressed(const std::shared_ptr<ZTView>& view) { return GetButtonPressState(view).pressed != 0; }
bool IsButtonKeyPressed(const std::shared_ptr<ZTView>& view) { return GetButtonPressState(view).key != 0; }
int32_t GetButtonPressedKey(const std::shared_ptr<ZTView>& view) { return GetButtonPressState(view).key; }

// Returns whether the event was used; clicked is set just for the event that completes a click. A
// click needs a press and release with the same means: button down and up inside the view, or down
// and up of one trigger key. Callers should act on clicked after the return, when the pressed
// state has been cleared.
bool TrackButtonEvent(bool& clicked, const std::shared_ptr<ZTView>& view, ZTEvent& event) {
    clicked = false;
    if (!view) return false;
    const uint32_t kind = event.GetKind();
    // A snapshot from before the event. The branches decide by it, while the setters read the
    // vault again.
    SButtonPressState state = GetButtonPressState(view);
    if (ZTMouseEventParameter::IsMouseEventKind(kind)) {
        const ZTMouseEventParameter mouse(event);
        const SPoint p = mouse.GetPoint();
        const SRect b = view->GetBounds();
        const bool inside = b.ContainsPoint(p);
        if (kind == MouseMovedEvent || kind == MouseEnteredEvent) {
            // Capture keeps moves coming during a press, so dragging out clears hover and the face
            // rises; dragging back in sinks it again.
            SetButtonHover(view, inside);
        } else if (kind == MouseExitedEvent) {
            SetButtonHover(view, false);
        } else if (kind == LeftButtonDownEvent || kind == LeftButtonDoubleClickEvent) {
            // A press already under way, by mouse or key, blocks a second one. The event still
            // counts as used.
            if (!state.pressed && !state.key && inside) {
                SetButtonPressed(view, true);
                view->SetMouseCapture();
                view->SetFocus();
            }
        } else if (kind == LeftButtonUpEvent) {
            if (state.pressed) {
                // The snapshot already says that a press was active, so a capture-lost event
                // raised by this release can't swallow the click. Releasing outside the bounds
                // ends the press without one.
                view->ReleaseMouseCapture();
                SetButtonPressed(view, false);
                clicked = inside;
            }
        } else if (kind == MouseCaptureLostEvent) {
            // Cancels the press; no click follows when the button comes up later.
            SetButtonPressed(view, false);
        } else {
            return false;
        }
        return true;
    }
    if (ZTKeyboardEventParameter::IsKeyboardEventKind(kind)) {
        const ZTKeyboardEventParameter key(event);
        if (kind == KeyDownEvent && IsTriggerKey(key.GetKeyCode())) {
            // Repeats from a held key are consumed but start nothing, so holding a trigger key
            // gives one click, on release.
            if (key.GetRepeat() == 1 && !state.pressed && !state.key) SetButtonPressedKey(view, key.GetKeyCode());
            return true;
        }
        if (kind == KeyUpEvent && IsTriggerKey(key.GetKeyCode())) {
            // Only the key that began the press completes it. With one trigger key held, releasing
            // another is consumed without effect.
            if (state.key == key.GetKeyCode()) {
                SetButtonPressedKey(view, 0);
                clicked = true;
            }
            return true;
        }
        // Losing focus drops a key press without a click. The event is then reported as unused.
        if (kind == KeyboardFocusLostEvent && state.key) SetButtonPressedKey(view, 0);
    }
    return false;
}

uint32_t MakeButtonStateWord(ZTView& view, int32_t drawFlags) {
    const SButtonPressState press = GetButtonPressState(view.GetSelf());
    uint32_t state = 0;
    if (view.IsEffectivelyEnabled()) state |= kButtonEnabled;
    if (drawFlags & 1) state |= kButtonActive;
    // A key press counts as hover too, because DrawButton sinks the face only when pressed and
    // hover are both set.
    if (press.hover || press.key) state |= kButtonHover;
    if ((drawFlags & 2) || view.IsFocusView()) state |= kButtonFocused;
    if (press.pressed || press.key) state |= kButtonPressed;
    // With style zero neither cue bit is set, and DrawButton falls back to its plain text flags.
    if (view.GetStyle() != 0) state |= (drawFlags & 8) ? kButtonCuesShown : kButtonCuesHidden;
    return state;
}

// ---- Drawing and measuring ----

bool DrawButton(ZTGraphicContext& context, const SRect& rect, const ZTPiece& picture, const ZTString& title,
                int32_t style, uint32_t state, const ZTRGBColor& faceColor, const ZTRGBColor& glow,
                const ZTRGBColor& focus, const ZTRGBColor& textColor, const ZTFont& font) {
    if (rect.IsEmpty()) return true;
    const bool enabled = state & kButtonEnabled, active = state & kButtonActive, hover = state & kButtonHover,
               focused = state & kButtonFocused, pressed = state & kButtonPressed, on = state & kButtonOn;
    ZTRGBColor face = faceColor, text = textColor, tint = faceColor;
    ZTChannel textAlpha(uint8_t(255)), pictureAlpha(uint8_t(255)), tintAlpha(uint8_t(0));
    const ZTChannel opaque(uint8_t(255));
    if (style == 3) {
        // Starts dimmed and becomes opaque on hover. A pressed or switched-on button gets a black
        // tint, and the disabled case comes last.
        if (enabled && !hover) textAlpha = pictureAlpha = ZTChannel(uint8_t(170));
        if (enabled && (pressed || on)) {
            tint = ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
            tintAlpha = ZTChannel(uint8_t(140));
        }
        if (!enabled) {
            tintAlpha = ZTChannel(uint8_t(128));
            textAlpha = pictureAlpha = ZTChannel(uint8_t(170));
        }
    } else if (style == 4) {
        // The picture is tinted fully in the text colour, so opacity alone shows the state: 96 at
        // rest, 170 under the mouse, 255 when pressed or on.
        tint = textColor;
        tintAlpha = opaque;
        pictureAlpha = ZTChannel(uint8_t(170));
        if (enabled && !hover) {
            textAlpha = ZTChannel(uint8_t(170));
            pictureAlpha = ZTChannel(uint8_t(96));
        }
        // Placed after the hover test to override it: a press dragged outside keeps the picture at
        // 255 while the text drops to 170.
        if (enabled && (pressed || on)) pictureAlpha = opaque;
        if (!enabled) {
            textAlpha = ZTChannel(uint8_t(170));
            pictureAlpha = ZTChannel(uint8_t(96));
        }
    } else {
        if (!enabled) {
            // The face is lightened first, so the text is mixed with the colour it will really
            // stand on.
            LightShade(face, face);
            MixColors96(text, text, face);
            pictureAlpha = ZTChannel(uint8_t(80));
        }
        // Style 1 has a permanent face. Other styles reaching this path stay flat until hovered,
        // pressed, switched on or focused; when disabled, only the last two bring the face up.
        const bool drawFace = style == 1 || (enabled && (hover || pressed)) || on || focused;
        if (drawFace) {
            context.DrawButtonFace(rect.left, rect.top, rect.right, rect.bottom, on ? 1 : 0, (pressed && hover) ? 1 : 0,
                                   (enabled && active) ? 1 : 0, 1, face, opaque);
            // The default button gets two nested frames, one pixel apart: the focus colour and its
            // light shade when focused, otherwise shadow tones of the face. It comes before the
            // plain focus frame, which it replaces.
            if (state & kButtonDefault) {
                ZTShadeColors shades;
                ZTShadeColors::Make(shades, focused ? focus : face, 1, 0);
                const ZTRGBColor outer = focused ? focus : shades.shadow;
                ZTRGBColor inner = shades.light;
                if (!focused) {
                    inner = shades.dark;
                    MixColorsByAlpha(inner, shades.shadow, ZTChannel(uint8_t(196)));
                }
                context.FrameRoundedRect(rect.left, rect.top, rect.right, rect.bottom, outer, opaque);
                context.FrameRoundedRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1, inner, opaque);
            } else if (focused) {
                context.FrameRoundedRect(rect.left, rect.top, rect.right, rect.bottom, focus, opaque);
            }
            if (style == 1 && enabled && hover) context.DrawInnerShadow(rect.left, rect.top, rect.right, rect.bottom, glow, opaque);
        }
    }

    const int32_t mx = ScaleX(3), my = ScaleY(3);
    uint32_t flags = 1;
    if (state & kButtonCuesShown) flags = 9;
    else if (state & kButtonCuesHidden) flags = 17;
    const int32_t mode = enabled ? 1 : 2;
    const int32_t pw = picture.GetWidth(), ph = picture.GetHeight();
    const bool hasPicture = pw > 0 && ph > 0;
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    bool fitted = true;
    if (title.GetLength() != 0) {
        SRect box{rect.left + mx, rect.top + my, rect.right - mx, rect.bottom - my};
        if (hasPicture) {
            int32_t tw = 0, th = 0;
            font.MeasureText(title, flags, tw, th);
            // Centres picture, text and two margins as one row. With width 100, picture 16, text
            // 40 and margin 3, x is (100 - 40 - 6 - 16) / 2 = 19 from the left; the text box then
            // runs from 38 to 97 and the title is centred in it.
            const int32_t x = rect.left + (width - tw - 2 * mx - pw) / 2;
            picture.Draw(context, x, rect.top + (height - ph) / 2, 0, 0, pw, ph, mode, tint, tintAlpha, pictureAlpha);
            box.left = x + pw + mx;
        }
        fitted = context.DrawTextFitted(box.left, box.top, box.right, box.bottom, title, font, kAlignCenter | kAlignMiddle,
                                        flags, text, textAlpha) != 0;
    } else if (hasPicture) {
        picture.Draw(context, rect.left + (width - pw) / 2, rect.top + (height - ph) / 2, 0, 0, pw, ph, mode, tint,
                     tintAlpha, pictureAlpha);
    }
    return fitted;
}

// Must agree with the margins used in DrawButton. Style 3 gets none, and without a font the result
// is an empty rectangle.
SRect ComputeButtonFittingRect(const ZTString& title, const ZTPiece& picture, int32_t style, bool mnemonic) {
    const std::shared_ptr<ZTFont> font = FindInterfaceFont();
    if (!font) return SRect{0, 0, 0, 0};
    const int32_t mx = style == 3 ? 0 : ScaleX(3), my = style == 3 ? 0 : ScaleY(3);
    int32_t tw = 0, th = 0;
    font->MeasureText(title, mnemonic ? 16 : 0, tw, th);
    const int32_t pw = picture.GetWidth(), ph = picture.GetHeight();
    if (title.GetLength() == 0) {
        if (pw > 0 && ph > 0) return SRect{0, 0, 2 * mx + pw, 2 * my + ph};
        return SRect{0, 0, 2 * mx, 2 * my};
    }
    if (pw <= 0 || ph <= 0) return SRect{0, 0, 2 * mx + tw, 2 * my + th};
    // Three margins across: left, between picture and title, and right. Text 40 by 14 with a 16 by
    // 16 picture and margins of 3 gives 40 + 9 + 16 = 65 wide and 6 + 16 = 22 high, the taller of
    // the two deciding.
    return SRect{0, 0, tw + 3 * mx + pw, 2 * my + (ph < th ? th : ph)};
}

} // namespace Zantor
