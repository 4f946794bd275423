/*
 * Implements a check box control together with the free function that paints it. Resource loading
 * and the setters fill the fields, and a finished press ends in Click, which moves the state,
 * notifies and may send a command. Title, picture and style changes drop a cached fitting
 * rectangle, which GetFittingRect rebuilds on demand for the preferred size. Draw turns the view's
 * condition into a state word and hands it to DrawCheckBox, which needs no control object. The
 * functions at the end reach the same methods through a plain view pointer and do nothing to a
 * view of another class.
 */
#include "framework/ui/controls/ZTCheckBox.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTPushButton.h"

namespace Zantor {

ZTIdentifier kNotifyCheckBoxClicked;
ZTIdentifier kNotifyCheckBoxStateChanged;

ZTCheckBox::ZTCheckBox() {
    SetMouseAcceptance(3);
    SetFocusAcceptance(8);
}

ZTCheckBox::~ZTCheckBox() = default;

std::shared_ptr<ZTCheckBox> ZTCheckBox::Create() { return CreateControl<ZTCheckBox>(); }

void ZTCheckBox::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

// The state member starts at 2, so SetState(0) is a real change here: it repaints and sends the
// state notification. The style already is 1, so that call returns at once.
void ZTCheckBox::OnCreated() {
    SetBoxStyle(1);
    SetState(0);
}

// A failed base load leaves all check box fields as they were. A style of 0 keeps the current
// style, while the state is applied even when it is 0. The manual option can only be switched on
// here: a clear bit leaves an earlier setting in place.
void ZTCheckBox::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    ReadResourceKeyEntry(m_command, record, 2, package);
    ZTString title;
    if (ReadStringEntry(title, record, 3, package)) SetTitle(title);
    ZTPiece picture;
    if (ReadButtonPictureEntries(picture, record, 4, package)) SetPicture(picture);
    if (const uint32_t style = record.ReadUInt32(6)) SetBoxStyle(int32_t(style));
    SetState(int32_t(record.ReadUInt32(7)));
    if (record.ReadUInt32(8) & 1) SetManual(1);
}

// Rebuilds the shown title from the raw one, so m_title stays the source and can be converted
// again whenever the style changes. The cached rectangle was measured from the old shown title and
// has to go with it.
void ZTCheckBox::StyleChanged() {
    MakeControlTitle(m_displayTitle, m_title, false, *this);
    m_fittingValid = false;
    AnnounceTitleChange(*this, m_title);
}

void ZTCheckBox::SetTitle(const ZTString& title) {
    m_title = title;
    StyleChanged();
}

void ZTCheckBox::SetPicture(const ZTPiece& picture) {
    m_picture = picture;
    m_fittingValid = false;
    InvalidatePreferredSize();
    Invalidate();
}

void ZTCheckBox::SetBoxStyle(int32_t style) {
    if (style == m_boxStyle) return;
    m_boxStyle = style;
    m_fittingValid = false;
    InvalidatePreferredSize();
    Invalidate();
}

void ZTCheckBox::SetCommand(uint32_t command) { m_command.SetId(command); }

uint32_t ZTCheckBox::GetCommand() { return m_command.GetId(); }

// The new state is stored before the notification goes out, so a handler that reads GetState sees
// the new value. Setting the current state again neither repaints nor notifies, which also ends a
// handler's attempt to set the same value once more. The value is stored without a range check.
void ZTCheckBox::SetState(int32_t state) {
    if (state == m_state) return;
    m_state = state;
    Invalidate();
    Notify(kNotifyCheckBoxStateChanged);
}

const SRect& ZTCheckBox::GetFittingRect() {
    if (m_fittingValid) return m_fitting;
    const bool mnemonic = GetStyle() != 0;
    // Styles 3 and 4 are push-button looks and map to button styles 1 and 2, here and in
    // DrawCheckBox alike, so that measuring and drawing agree.
    if (m_boxStyle == 3 || m_boxStyle == 4) {
        m_fitting = ComputeButtonFittingRect(m_displayTitle, m_picture, m_boxStyle - 2, mnemonic);
    } else if (const std::shared_ptr<ZTFont> font = FindInterfaceFont()) {
        const int32_t box = ScaleY(16);
        if (m_displayTitle.GetLength() != 0) {
            int32_t tw = 0, th = 0;
            font->MeasureText(m_displayTitle, mnemonic ? 16 : 0, tw, th);
            // The box grows with tall text, because drawing makes it as high as the rectangle.
            // With a box of 16 and a text of 50 by 20, h is 20 and the result is 74 by 20: a box
            // of 20, a gap of 4 and 50 for the text.
            const int32_t h = std::max(box, th);
            m_fitting = SRect{0, 0, h + tw + 4, h};
        } else {
            m_fitting = SRect{0, 0, box, box};
        }
    } else {
        m_fitting = SRect{0, 0, 0, 0};
    }
    m_fittingValid = true;
    return m_fitting;
}

void ZTCheckBox::UpdatePreferredSize() {
    const SRect& r = GetFittingRect();
    SetPreferredSize(SSize{r.right - r.left, r.bottom - r.top});
    ZTView::UpdatePreferredSize();
}

// States 0 and 2 both go to 1, and 1 goes to 0, so a click never produces the mixed state. The
// state notification therefore comes before the click notification. A non-zero answer to the
// latter means the click was handled, and the command is not sent.
void ZTCheckBox::Click() {
    if (!(m_manual & 1)) SetState(m_state == 1 ? 0 : 1);
    if (Notify(kNotifyCheckBoxClicked)) return;
    SendSimpleCommand(GetCommand());
}

// Taking the focus this way also counts as a click, so the state toggles and the command may be
// sent. When focus is refused, nothing is clicked.
bool ZTCheckBox::TakeFocus() {
    if (!CanTakeFocus(GetSelf(), 7)) return false;
    SetFocus();
    Click();
    return true;
}

uint32_t ZTCheckBox::HandleKey(ZTEvent& event) { return HandleMouse(event); }

// The tracker reports two things: whether the event was used, and whether it completed a click. A
// press can thus be consumed long before Click runs.
uint32_t ZTCheckBox::HandleMouse(ZTEvent& event) {
    bool clicked = false;
    const bool used = TrackButtonEvent(clicked, GetSelf(), event);
    if (clicked) Click();
    return used ? 1 : 0;
}

uint32_t ZTCheckBox::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 0;
    if (const std::shared_ptr<ZTFont> font = FindInterfaceFont()) {
        const uint32_t button = MakeButtonStateWord(*this, parameter.GetDrawFlags());
        // The low five bits mean the same in both state words, but the cue bits have their own
        // positions in the check box's word and must be translated one by one. DrawCheckBox
        // translates them back for the button looks.
        uint32_t state = button & 0x1F;
        if (button & kButtonCuesShown) state |= kCheckBoxCuesShown;
        if (button & kButtonCuesHidden) state |= kCheckBoxCuesHidden;
        const bool fitted = DrawCheckBox(*context, GetBounds(), m_picture, m_displayTitle, m_boxStyle, state, m_state,
                                         parameter.GetColor(5), parameter.GetColor(15), parameter.GetColor(16),
                                         parameter.GetColor(6), *font);
        // A title that was cut off turns the automatic tooltip on, and one that fitted turns it
        // off, renewed at each draw that has a font.
        SetAutoToolTipEnabled(!fitted);
    }
    return ZTView::Draw(event);
}

bool DrawCheckBox(ZTGraphicContext& context, const SRect& rect, const ZTPiece& picture, const ZTString& title,
                  int32_t style, uint32_t state, int32_t check, const ZTRGBColor& faceColor, const ZTRGBColor& glow,
                  const ZTRGBColor& focus, const ZTRGBColor& textColor, const ZTFont& font) {
    if (style == 3 || style == 4) {
        uint32_t word = state & 0x1F;
        if (state & kCheckBoxCuesShown) word |= kButtonCuesShown;
        if (state & kCheckBoxCuesHidden) word |= kButtonCuesHidden;
        // Only state 1 shows as on; a mixed state looks the same as off in the button looks.
        if (check == 1) word |= kButtonOn;
        return DrawButton(context, rect, picture, title, style - 2, word, faceColor, glow, focus, textColor, font);
    }
    // An empty rectangle counts as fitted, so it does not bring up a tooltip.
    if (rect.IsEmpty()) return true;
    const ZTChannel opaque(uint8_t(255));
    const bool enabled = state & kButtonEnabled, lit = enabled && (state & kButtonActive),
               hover = state & kButtonHover, focused = state & kButtonFocused, pressed = state & kButtonPressed;
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The box is a square of the shorter side, at the left and centred vertically. In a rectangle
    // 20 wide and 30 high with top 10, a is 20 and boxTop is 10 + 5 = 15.
    const int32_t a = std::min(width, height);
    const int32_t boxTop = rect.top + (height - a) / 2;
    const SRect box{rect.left, boxTop, rect.left + a, boxTop + a};
    ZTRGBColor face = faceColor, text = textColor;
    // The face is lightened first, because the text is then mixed towards the already lightened
    // face.
    if (!enabled) {
        LightShade(face, face);
        MixColors96(text, text, face);
    }
    const bool glowing = enabled && hover;
    // The pressed look needs the pointer over the box as well, so it disappears while a held press
    // is dragged outside.
    if (style == 1) {
        context.DrawButtonFace(box.left, box.top, box.right, box.bottom, 0, (pressed && hover) ? 1 : 0, lit ? 1 : 0, 1,
                               face, opaque);
        if (focused) context.FrameRoundedRect(box.left, box.top, box.right, box.bottom, focus, opaque);
        if (glowing) context.DrawInnerShadow(box.left, box.top, box.right, box.bottom, glow, opaque);
        if (check == 1) {
            context.DrawCheckMark(box.left, box.top, box.right, box.bottom, text, opaque);
        } else if (check == 2) {
            // The mixed dash is 2 high and keeps 4 clear on both sides: in a box from 0 to 16 it
            // covers 4 to 12 across and 8 to 10 down.
            const int32_t cy = (box.top + box.bottom) / 2;
            context.FillRect(box.left + 4, cy, box.right - 4, cy + 2, text, opaque);
        }
    } else if (style == 2) {
        context.DrawShadedEllipse(box.left, box.top, box.right, box.bottom, (pressed && hover) ? 1 : 0, lit ? 1 : 0,
                                  focused ? 1 : 0, face, focus, opaque);
        if (glowing) context.ShadeEllipse(box.left, box.top, box.right, box.bottom, glow, opaque);
        // The dot leaves a third of the box free on each side: for a box of 16 it spans 5 to 11. A
        // mixed state draws no mark in the round style.
        if (check == 1) {
            const int32_t dx = a / 3, dy = a / 3;
            context.FillEllipse(box.left + dx, box.top + dy, box.right - dx, box.bottom - dy, text, opaque);
        }
    }
    if (title.GetLength() == 0) return true;
    uint32_t flags = 1;
    if (state & kCheckBoxCuesShown) flags = 9;
    else if (state & kCheckBoxCuesHidden) flags = 17;
    // The text starts after the box and the same gap of 4 that GetFittingRect adds, so a rectangle
    // of the fitting size leaves exactly the measured text width.
    return context.DrawTextFitted(rect.left + a + 4, rect.top, rect.right, rect.bottom, title, font, 1 | kAlignMiddle,
                                  flags, text, opaque) != 0;
}

// ---- Accessors ----

bool SetCheckBoxTitle(const std::shared_ptr<ZTView>& view, const ZTString& title) {
    return WithControl<ZTCheckBox>(view, [&](ZTCheckBox& b) { b.SetTitle(title); });
}

bool SetCheckBoxPicture(const std::shared_ptr<ZTView>& view, const ZTPiece& picture) {
    return WithControl<ZTCheckBox>(view, [&](ZTCheckBox& b) { b.SetPicture(picture); });
}

bool SetCheckBoxStyle(const std::shared_ptr<ZTView>& view, int32_t style) {
    return WithControl<ZTCheckBox>(view, [&](ZTCheckBox& b) { b.SetBoxStyle(style); });
}

bool SetCheckBoxManual(const std::shared_ptr<ZTView>& view, int32_t manual) {
    return WithControl<ZTCheckBox>(view, [&](ZTCheckBox& b) { b.SetManual(manual); });
}

int32_t GetCheckBoxManual(const std::shared_ptr<ZTView>& view) {
    int32_t manual = 0;
    WithControl<ZTCheckBox>(view, [&](ZTCheckBox& b) { manual = b.GetManual(); });
    return manual;
}

bool SetCheckBoxCommand(const std::shared_ptr<ZTView>& view, uint32_t command) {
    return WithControl<ZTCheckBox>(view, [&](ZTCheckBox& b) { b.SetCommand(command); });
}

uint32_t GetCheckBoxCommand(const std::shared_ptr<ZTView>& view) {
    uint32_t command = 0;
    WithControl<ZTCheckBox>(view, [&](ZTCheckBox& b) { command = b.GetCommand(); });
    return command;
}

bool SetCheckBoxState(const std::shared_ptr<ZTView>& view, int32_t state) {
    return WithControl<ZTCheckBox>(view, [&](ZTCheckBox& b) { b.SetState(state); });
}

// Another class answers 2, which a mixed check box answers too, so the two cannot be told apart
// here. IsCheckBoxChecked compares with 1 and is false for both.
int32_t GetCheckBoxState(const std::shared_ptr<ZTView>& view) {
    int32_t state = 2;
    WithControl<ZTCheckBox>(view, [&](ZTCheckBox& b) { state = b.GetState(); });
    return state;
}

bool SetCheckBoxChecked(const std::shared_ptr<ZTView>& view, bool checked) {
    return SetCheckBoxState(view, checked ? 1 : 0);
}

bool IsCheckBoxChecked(const std::shared_ptr<ZTView>& view) { return GetCheckBoxState(view) == 1; }

// The rectangle is cleared first, so a failed call leaves zeros rather than the caller's old
// values.
bool GetCheckBoxFittingRect(const std::shared_ptr<ZTView>& view, SRect& out) {
    out = SRect{0, 0, 0, 0};
    return WithControl<ZTCheckBox>(view, [&](ZTCheckBox& b) { out = b.GetFittingRect(); });
}

} // namespace Zantor
