#include "framework/ui/controls/ZTEditBox.h"

#include <boost/bind/bind.hpp>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTVault.h"

namespace Zantor {

ZTIdentifier kPropertyEditBoxText;
ZTIdentifier kPropertyEditBoxFont;
ZTIdentifier kPropertyEditBoxTextColor;
ZTIdentifier kPropertyEditBoxAlignment;
ZTIdentifier kPropertyEditBoxInputKind;
ZTIdentifier kPropertyEditBoxMaxLength;
ZTIdentifier kPropertyEditBoxSelection;
ZTIdentifier kPropertyEditBoxSingleLine;
ZTIdentifier kPropertyEditBoxMinimum;
ZTIdentifier kPropertyEditBoxMaximum;
ZTIdentifier kPropertyEditBoxInputMethodMode;
ZTIdentifier kEventEditBoxQuery;
ZTIdentifier kParamEditBoxQueryCode;
ZTIdentifier kParamEditBoxQueryValue;

namespace {

// Focus kinds 4 to 6; kind 1 (bit 0) is added for multi-line boxes only.
constexpr uint32_t kEditBoxFocusKinds = 56;

int64_t Truncated(const ZTRational& value) { return value.numerator() / value.denominator(); }

template <class T>
void SetTypedFrom(std::any& value, void (*apply)(ZTEditBox&, const T&), ZTEditBox& box) {
    if (const T* typed = std::any_cast<T>(&value)) apply(box, *typed);
}

} // namespace

ZTEditBox::ZTEditBox() : m_dispatcher(1, 0, 1) {
    SetMouseAcceptance(3);
    SetFocusAcceptance(kEditBoxFocusKinds);
    using boost::placeholders::_1;
    for (ZTIdentifier* command : {&UndoCommand, &RedoCommand, &CutCommand, &CopyCommand, &PasteCommand, &ClearCommand,
                                  &SelectAllCommand})
        m_dispatcher.Connect(boost::bind(&ZTView::DispatchEvent, this, _1), *command);
}

ZTEditBox::~ZTEditBox() = default;

std::shared_ptr<ZTEditBox> ZTEditBox::Create() { return CreateControl<ZTEditBox>(); }

void ZTEditBox::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTEditBox::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    LoadControlBase(*this, record, package, GetClassName());
}

void ZTEditBox::OnCreated() {
    m_input.SetOwnerView(GetSelf());
    SRect area = GetBounds();
    area.Inflate(-2, -2);
    m_input.SetFrame(area);
    UpdateTextOffset();
}

void ZTEditBox::NotifyFrameChanged() {
    SRect area = GetBounds();
    area.Deflate(2, 2);
    SRect old;
    m_input.GetFrame(old);
    m_input.SetFrame(area);
    if (area.right - area.left != old.right - old.left || area.bottom - area.top != old.bottom - old.top)
        m_input.Relayout();
    UpdateTextOffset();
    ZTView::NotifyFrameChanged();
}

void ZTEditBox::UpdateTextOffset() {
    if (IsSingleLine()) {
        SSize inner;
        m_input.GetTextAreaSize(inner);
        const int32_t y = (inner.height - m_input.GetLinePitch()) / 2;
        m_input.SetTextOffset(SPoint{0, y < 0 ? 0 : y});
    } else {
        m_input.SetTextOffset(SPoint{0, 0});
    }
}

// ---- Focus, activation and the command chain ----

void ZTEditBox::UpdateDispatcherLink() {
    if (IsWindowActive() && IsFocusView()) {
        if (m_dispatcher.IsUnlinked()) m_dispatcher.Activate();
    } else {
        m_dispatcher.Unlink();
    }
}

void ZTEditBox::NotifyActivationChanged() {
    UpdateDispatcherLink();
    ZTView::NotifyActivationChanged();
}

uint32_t ZTEditBox::HandleFocusChange(ZTEvent& event) {
    const uint32_t result = m_input.HandleFocus(event);
    UpdateDispatcherLink();
    if (event.GetKind() == KeyboardFocusGainedEvent) ApplyInputMethodMode();
    return result;
}

void ZTEditBox::ApplyInputMethodMode() {
    const uint32_t mode = GetEditBoxInputMethodMode(GetSelf());
    bool open = false, close = false;
    if (mode == 1) {
        const int32_t kind = m_input.GetInputKind();
        open = kind == ZTTextInput::kFreeText || kind == ZTTextInput::kFileName;
        close = (kind >= ZTTextInput::kSignedInteger && kind <= ZTTextInput::kUnsignedReal) ||
                kind == ZTTextInput::kPassword || kind == ZTTextInput::kDigitsAndPlus;
    } else {
        open = mode == 2;
        close = mode == 3;
    }
    if (open) OpenInputMethod();
    else if (close) CloseInputMethod();
}

bool ZTEditBox::AllowsFocusNavigation(ZTEvent& keyEvent) { return m_input.AllowsShortcutKey(keyEvent); }

// ---- Events ----

uint32_t ZTEditBox::HandleEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (IsCommandEventKind(kind)) {
        if (const uint32_t handled = m_input.HandleCommand(event)) return handled;
        return ZTView::HandleEvent(event);
    }
    if (kind == kEventEditBoxQuery) {
        if (const uint32_t answered = AnswerQuery(event)) return answered;
    }
    return ZTView::HandleEvent(event);
}

uint32_t ZTEditBox::AnswerQuery(ZTEvent& event) {
    int64_t code = 0;
    ZTEncyclopedia& parameters = event.GetParameters();
    if (!parameters.GetInt64Value(kParamEditBoxQueryCode, code)) return 0;
    switch (uint32_t(code)) {
    case 1: parameters.SetInt64Value(kParamEditBoxQueryValue, m_input.GetLinePitch()); break;
    case 2: {
        SSize size;
        m_input.GetContentSize(size);
        parameters.SetValue(kParamEditBoxQueryValue, size);
        break;
    }
    case 3: {
        SSize size;
        m_input.GetTextAreaSize(size);
        parameters.SetValue(kParamEditBoxQueryValue, size);
        break;
    }
    case 4: {
        SPoint offset;
        m_input.GetScrollPosition(offset);
        parameters.SetPointValue(kParamEditBoxQueryValue, offset);
        break;
    }
    case 5: {
        SPoint offset{0, 0};
        parameters.GetPointValue(kParamEditBoxQueryValue, offset);
        m_input.SetScrollPosition(offset);
        Invalidate();
        break;
    }
    case 6: parameters.SetUnsignedValue(kParamEditBoxQueryValue, m_input.IsComposing() ? 1u : 0u); break;
    default: return 0;
    }
    return 1;
}

uint32_t ZTEditBox::Draw(ZTEvent& event) {
    DrawFrame(event);
    m_input.HandleDraw(event);
    return ZTView::Draw(event);
}

void ZTEditBox::DrawFrame(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const std::shared_ptr<ZTGraphicContext>& context = draw.GetGraphicContext();
    if (!context) return;
    const SRect r = GetBounds();
    const ZTChannel opaque(uint8_t(255));
    const bool editable = IsEffectivelyEnabled() && !m_input.IsReadOnly();
    // The disabled background comes from the scheme itself, whatever the payload carries.
    const ZTRGBColor background = editable ? draw.GetColor(11) : ZTApplicationColor::GetColor(14);
    context->FillRect(r.left, r.top, r.right, r.bottom, background, opaque);
    const ZTRGBColor frame = (draw.GetDrawFlags() & ZTTextInput::kDrawFocused) ? draw.GetColor(16) : draw.GetColor(5);
    context->DrawBevel(r.left, r.top, r.right, r.bottom, 1, 0, frame, opaque);
}

uint32_t ZTEditBox::HandleMouseMove(ZTEvent& event) { return m_input.HandleMouseMove(event); }
uint32_t ZTEditBox::HandleLeftButton(ZTEvent& event) { return m_input.HandleMouseButton(event); }
uint32_t ZTEditBox::HandleRightButton(ZTEvent& event) { return m_input.EventHookA(event); }
uint32_t ZTEditBox::HandleOtherButton(ZTEvent& event) { return m_input.EventHookB(event); }
uint32_t ZTEditBox::HandleMouseWheel(ZTEvent& event) { return m_input.HandleMouseWheel(event); }
uint32_t ZTEditBox::HandleCaptureLost(ZTEvent& event) { return m_input.EventHookC(event); }
uint32_t ZTEditBox::HandleKeyInput(ZTEvent& event) { return m_input.HandleKey(event); }
uint32_t ZTEditBox::HandleInputMethod(ZTEvent& event) { return m_input.HandleInputMethod(event); }
uint32_t ZTEditBox::HandleTimer(ZTEvent& event) { return m_input.HandleTimer(event); }

// ---- Property hooks ----

void ZTEditBox::SetPropertyValue(uint32_t id, std::any& value) {
    if (id == kPropertyEditBoxText) {
        SetTypedFrom<ZTString>(value, [](ZTEditBox& b, const ZTString& v) { b.SetText(&v); }, *this);
    } else if (id == kPropertyEditBoxFont) {
        SetTypedFrom<ZTFont>(value, [](ZTEditBox& b, const ZTFont& v) { b.SetFont(&v); }, *this);
    } else if (id == kPropertyEditBoxTextColor) {
        SetTypedFrom<ZTRGBColor>(value, [](ZTEditBox& b, const ZTRGBColor& v) { b.SetTextColor(&v); }, *this);
    } else if (id == kPropertyEditBoxAlignment) {
        SetTypedFrom<int32_t>(value, [](ZTEditBox& b, const int32_t& v) { b.SetAlignment(v); }, *this);
    } else if (id == kPropertyEditBoxInputKind) {
        SetTypedFrom<int32_t>(value, [](ZTEditBox& b, const int32_t& v) { b.SetInputKind(v); }, *this);
    } else if (id == kPropertyEditBoxMaxLength) {
        SetTypedFrom<int32_t>(value, [](ZTEditBox& b, const int32_t& v) { b.SetMaxLength(v); }, *this);
    } else if (id == kPropertyEditBoxSelection) {
        SetTypedFrom<SRange>(value, [](ZTEditBox& b, const SRange& v) { b.SetSelection(&v); }, *this);
    } else if (id == kPropertyEditBoxSingleLine) {
        SetTypedFrom<uint32_t>(value, [](ZTEditBox& b, const uint32_t& v) { b.SetSingleLine(v); }, *this);
    } else if (id == kPropertyEditBoxMinimum) {
        SetTypedFrom<ZTRational>(value, [](ZTEditBox& b, const ZTRational& v) { b.SetMinimum(&v); }, *this);
    } else if (id == kPropertyEditBoxMaximum) {
        SetTypedFrom<ZTRational>(value, [](ZTEditBox& b, const ZTRational& v) { b.SetMaximum(&v); }, *this);
    } else {
        ZTView::SetPropertyValue(id, value);
    }
}

const std::any& ZTEditBox::GetPropertyValue(uint32_t id) {
    if (id == kPropertyEditBoxText) m_answer = GetTextRef();
    else if (id == kPropertyEditBoxFont) m_answer = GetFontRef();
    else if (id == kPropertyEditBoxTextColor) m_answer = GetTextColorRef();
    else if (id == kPropertyEditBoxAlignment) m_answer = GetAlignment();
    else if (id == kPropertyEditBoxInputKind) m_answer = GetInputKind();
    else if (id == kPropertyEditBoxMaxLength) m_answer = GetMaxLength();
    else if (id == kPropertyEditBoxSelection) {
        SRange range;
        m_answer = GetSelection(range);
    } else if (id == kPropertyEditBoxSingleLine) m_answer = IsSingleLine();
    else if (id == kPropertyEditBoxMinimum) {
        ZTRational value;
        m_answer = GetMinimum(value);
    } else if (id == kPropertyEditBoxMaximum) {
        ZTRational value;
        m_answer = GetMaximum(value);
    } else {
        return ZTView::GetPropertyValue(id);
    }
    return m_answer;
}

// ---- Operations forwarded to the engine ----

void ZTEditBox::SetText(const ZTString* text) { m_input.SetText(text ? *text : ZTString()); }
void ZTEditBox::GetText(ZTString& out) const { m_input.GetText(out); }
void ZTEditBox::SetFont(const ZTFont* font) {
    if (!font) return;
    m_input.SetFont(*font);
    // Another font has another line height: centre the single line again.
    UpdateTextOffset();
}
void ZTEditBox::GetFont(ZTFont& out) const { m_input.GetFont(out); }
void ZTEditBox::SetTextColor(const ZTRGBColor* color) {
    if (color) m_input.SetTextColor(*color);
}
void ZTEditBox::GetTextColor(ZTRGBColor& out) const { m_input.GetTextColor(out); }
void ZTEditBox::SetAlignment(int32_t alignment) { m_input.SetAlignment(alignment); }
int32_t ZTEditBox::GetAlignment() const { return m_input.GetAlignment(); }
void ZTEditBox::SetInputKind(int32_t kind) { m_input.SetInputKind(kind); }
int32_t ZTEditBox::GetInputKind() const { return m_input.GetInputKind(); }
void ZTEditBox::SetMaxLength(int32_t units) { m_input.SetMaxLength(units); }
int32_t ZTEditBox::GetMaxLength() const { return m_input.GetMaxLength(); }
void ZTEditBox::SetSelection(const SRange* range) {
    if (range) m_input.SetSelection(*range);
}
SRange& ZTEditBox::GetSelection(SRange& out) const {
    m_input.GetSelection(out);
    return out;
}

void ZTEditBox::SetSingleLine(uint32_t flag) {
    m_input.SetSingleLine(flag ? 1 : 0);
    const uint32_t focus = GetFocusAcceptance();
    SetFocusAcceptance(flag ? (focus & ~1u) : (focus | 1u));
    UpdateTextOffset();
}

uint32_t ZTEditBox::IsSingleLine() const { return uint32_t(m_input.IsSingleLine()); }
bool ZTEditBox::IsComposing() const { return m_input.IsComposing(); }

int64_t ZTEditBox::GetIntegerValue() {
    ZTRational parsed(0);
    if (!ParseDecimal(parsed, GetTextRef())) parsed = 0;
    int64_t v = Truncated(parsed);
    ZTRational bound;
    const int64_t maximum = Truncated(GetMaximum(bound));
    if (v > maximum) v = maximum;
    const int64_t minimum = Truncated(GetMinimum(bound));
    if (v < minimum) v = minimum;
    return v;
}

bool ZTEditBox::IsVertical() const { return m_input.IsVertical(); }
void ZTEditBox::SetLineSpacing(int32_t pixels) { m_input.SetLineSpacing(pixels); }
int32_t ZTEditBox::GetLineSpacing() const { return m_input.GetLineSpacing(); }
int32_t ZTEditBox::GetLineOfPosition(int32_t position) const { return m_input.GetLineOfPosition(position); }
int32_t ZTEditBox::GetLineStart(int32_t line) const { return m_input.GetLineStart(line); }
void ZTEditBox::MarkSaved() { m_input.MarkUnmodified(); }
bool ZTEditBox::IsModified() const { return m_input.IsModified(); }

void ZTEditBox::UpdateLayout() {
    m_input.Relayout();
    Invalidate();
}

int32_t ZTEditBox::CountCharacters() const { return m_input.GetCharacterCount(); }
const ZTString& ZTEditBox::GetTextRef() const { return *m_input.GetTextRef(); }
const ZTFont& ZTEditBox::GetFontRef() { return *m_input.GetFontRef(); }
const ZTRGBColor& ZTEditBox::GetTextColorRef() { return *m_input.GetTextColorRef(); }
bool ZTEditBox::ValidateNumber(bool beep) { return m_input.ValidateNumber(beep); }
bool ZTEditBox::Undo() { return m_input.Undo(); }
bool ZTEditBox::Redo() { return m_input.Redo(); }
bool ZTEditBox::Cut() { return m_input.Cut(); }
bool ZTEditBox::Copy() { return m_input.Copy(); }
bool ZTEditBox::Paste() { return m_input.Paste(); }
bool ZTEditBox::Clear() { return m_input.Clear(); }
bool ZTEditBox::SelectAll() { return m_input.SelectAll(); }
bool ZTEditBox::CanUndo() const { return m_input.CanUndo(); }
bool ZTEditBox::CanRedo() const { return m_input.CanRedo(); }
bool ZTEditBox::CanCut() const { return m_input.CanCut(); }
bool ZTEditBox::CanCopy() const { return m_input.CanCopy(); }
bool ZTEditBox::CanPaste() const { return m_input.CanPaste(); }
bool ZTEditBox::CanClear() const { return m_input.CanClear(); }
bool ZTEditBox::CanSelectAll() const { return m_input.CanSelectAll(); }
void ZTEditBox::ResetUndo() { m_input.ResetUndo(); }
bool ZTEditBox::InsertText(const ZTString& text) { return m_input.InsertText(text); }
void ZTEditBox::SelectAndReveal(SRange range) { m_input.SelectRange(range); }
bool ZTEditBox::FindText(const ZTString& pattern, uint32_t flags, bool testOnly) {
    return m_input.FindAndSelect(pattern, flags, testOnly);
}
int32_t ZTEditBox::ReplaceText(const ZTString& pattern, const ZTString& replacement, uint32_t flags, int32_t count) {
    return m_input.ReplaceFound(pattern, replacement, flags, count);
}
bool ZTEditBox::DeleteBackward() { return m_input.Backspace(); }
bool ZTEditBox::DeleteForward() { return m_input.DeleteForward(); }
void ZTEditBox::SetMaximum(const ZTRational* value) {
    if (value) m_input.SetMaximum(*value);
}
ZTRational& ZTEditBox::GetMaximum(ZTRational& out) const {
    m_input.GetMaximum(out);
    return out;
}
void ZTEditBox::SetMinimum(const ZTRational* value) {
    if (value) m_input.SetMinimum(*value);
}
ZTRational& ZTEditBox::GetMinimum(ZTRational& out) const {
    m_input.GetMinimum(out);
    return out;
}

} // namespace Zantor
