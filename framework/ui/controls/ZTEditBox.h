#pragma once
// The text field: a view around the plain text engine. The box draws its frame and background, maps its
// properties onto the engine, places its own command dispatcher first in the chain whenever it has the
// focus of the active window (so the edit commands reach it first), chooses the input-method state on
// focus, answers geometry queries and centres a single line vertically. Everything else is the engine's.
#include <any>
#include <cstdint>
#include <memory>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRange.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/ZTTextInput.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

// Properties; apart from the input-method mode, the engine holds them all.
extern ZTIdentifier kPropertyEditBoxText;
extern ZTIdentifier kPropertyEditBoxFont;
extern ZTIdentifier kPropertyEditBoxTextColor;
extern ZTIdentifier kPropertyEditBoxAlignment;
extern ZTIdentifier kPropertyEditBoxInputKind;
extern ZTIdentifier kPropertyEditBoxMaxLength;
extern ZTIdentifier kPropertyEditBoxSelection;
extern ZTIdentifier kPropertyEditBoxSingleLine;
extern ZTIdentifier kPropertyEditBoxMinimum;
extern ZTIdentifier kPropertyEditBoxMaximum;
extern ZTIdentifier kPropertyEditBoxInputMethodMode;

// The geometry query: a 64-bit code in, the answer (or, for code 5, the new scroll offset) in the value.
extern ZTIdentifier kEventEditBoxQuery;
extern ZTIdentifier kParamEditBoxQueryCode;
extern ZTIdentifier kParamEditBoxQueryValue;

class ZTEditBox : public ZTView {
public:
    ZTEditBox();
    ~ZTEditBox() override;

    static std::shared_ptr<ZTEditBox> Create();
    static const char* GetClassName() noexcept { return "ZTEditBox"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    void NotifyActivationChanged() override;
    bool AllowsFocusNavigation(ZTEvent& keyEvent) override;
    void OnCreated() override;
    void NotifyFrameChanged() override;
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleRightButton(ZTEvent& event) override;
    uint32_t HandleOtherButton(ZTEvent& event) override;
    uint32_t HandleMouseWheel(ZTEvent& event) override;
    uint32_t HandleCaptureLost(ZTEvent& event) override;
    uint32_t HandleKeyInput(ZTEvent& event) override;
    uint32_t HandleFocusChange(ZTEvent& event) override;
    uint32_t HandleInputMethod(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;
    void SetPropertyValue(uint32_t id, std::any& value) override;
    const std::any& GetPropertyValue(uint32_t id) override;

    virtual void SetText(const ZTString* text);
    virtual void GetText(ZTString& out) const;
    virtual void SetFont(const ZTFont* font);
    virtual void GetFont(ZTFont& out) const;
    virtual void SetTextColor(const ZTRGBColor* color);
    virtual void GetTextColor(ZTRGBColor& out) const;
    virtual void SetAlignment(int32_t alignment);
    virtual int32_t GetAlignment() const;
    virtual void SetInputKind(int32_t kind);
    virtual int32_t GetInputKind() const;
    virtual void SetMaxLength(int32_t units);
    virtual int32_t GetMaxLength() const;
    virtual void SetSelection(const SRange* range);
    virtual SRange& GetSelection(SRange& out) const;
    virtual void SetSingleLine(uint32_t flag);
    virtual uint32_t IsSingleLine() const;
    virtual bool IsComposing() const;
    virtual int64_t GetIntegerValue();
    virtual bool IsVertical() const;
    virtual void SetLineSpacing(int32_t pixels);
    virtual int32_t GetLineSpacing() const;
    virtual int32_t GetLineOfPosition(int32_t position) const;
    virtual int32_t GetLineStart(int32_t line) const;
    virtual void MarkSaved();
    virtual bool IsModified() const;
    virtual void UpdateLayout();
    virtual int32_t CountCharacters() const;
    virtual const ZTString& GetTextRef() const;
    virtual const ZTFont& GetFontRef();
    virtual const ZTRGBColor& GetTextColorRef();
    virtual bool ValidateNumber(bool beep);
    virtual bool Undo();
    virtual bool Redo();
    virtual bool Cut();
    virtual bool Copy();
    virtual bool Paste();
    virtual bool Clear();
    virtual bool SelectAll();
    virtual bool CanUndo() const;
    virtual bool CanRedo() const;
    virtual bool CanCut() const;
    virtual bool CanCopy() const;
    virtual bool CanPaste() const;
    virtual bool CanClear() const;
    virtual bool CanSelectAll() const;
    virtual void ResetUndo();
    virtual bool InsertText(const ZTString& text);
    virtual void SelectAndReveal(SRange range);
    virtual bool FindText(const ZTString& pattern, uint32_t flags, bool testOnly);
    virtual int32_t ReplaceText(const ZTString& pattern, const ZTString& replacement, uint32_t flags, int32_t count);
    virtual bool DeleteBackward();
    virtual bool DeleteForward();
    virtual void SetMaximum(const ZTRational* value);
    virtual ZTRational& GetMaximum(ZTRational& out) const;
    virtual void SetMinimum(const ZTRational* value);
    virtual ZTRational& GetMinimum(ZTRational& out) const;
    virtual void DrawFrame(ZTEvent& event);

    ZTTextInput& GetTextInput() noexcept { return m_input; }
    const ZTTextInput& GetTextInput() const noexcept { return m_input; }
    bool IsDispatcherLinked() const noexcept { return !m_dispatcher.IsUnlinked(); }

    // Centres a lone line vertically within the area minus the margins.
    void UpdateTextOffset();

private:
    void UpdateDispatcherLink();
    void ApplyInputMethodMode();
    uint32_t AnswerQuery(ZTEvent& event);

    ZTTextInput m_input;
    std::any m_answer;
    ZTCommandDispatcher m_dispatcher;
};

// ---- Accessors by shared view pointer: given an empty pointer they change nothing, returning false, 0 or the default.
// Those marked "edit box only" act on a ZTEditBox alone; the others go through the property store (so on
// another view they reach its own store) or dispatch a query to the view.

void SetEditBoxText(const std::shared_ptr<ZTView>& view, const ZTString& text);
bool GetEditBoxText(const std::shared_ptr<ZTView>& view, ZTString& out);
// Edit box only: the whole text replaced as one undoable edit, without the kind's character filter.
void ReplaceEditBoxText(const std::shared_ptr<ZTView>& view, const ZTString& text);
void SetEditBoxAlignment(const std::shared_ptr<ZTView>& view, int32_t alignment);
void SetEditBoxInputKind(const std::shared_ptr<ZTView>& view, int32_t kind);
int32_t GetEditBoxInputKind(const std::shared_ptr<ZTView>& view);
void SetEditBoxMaxLength(const std::shared_ptr<ZTView>& view, int32_t units);
void SetEditBoxSelection(const std::shared_ptr<ZTView>& view, const SRange& range);
void SetEditBoxSingleLine(const std::shared_ptr<ZTView>& view, uint32_t flag);
uint32_t IsEditBoxSingleLine(const std::shared_ptr<ZTView>& view);
void SetEditBoxInputMethodMode(const std::shared_ptr<ZTView>& view, uint32_t mode);
// 1 when absent.
uint32_t GetEditBoxInputMethodMode(const std::shared_ptr<ZTView>& view);
bool SetEditBoxMinimum(const std::shared_ptr<ZTView>& view, const ZTRational& value);
// Edit box only; otherwise out = 0 and false.
bool GetEditBoxMinimum(const std::shared_ptr<ZTView>& view, ZTRational& out);
bool SetEditBoxMaximum(const std::shared_ptr<ZTView>& view, const ZTRational& value);
bool GetEditBoxMaximum(const std::shared_ptr<ZTView>& view, ZTRational& out);
bool GetEditBoxTextInput(const std::shared_ptr<ZTView>& view, ZTTextInput*& out);

// Numbers: integers are written in full 64 bits, real kinds (3 and 4) with two decimals.
void SetEditBoxInteger(const std::shared_ptr<ZTView>& view, int64_t value);
void ReplaceEditBoxInteger(const std::shared_ptr<ZTView>& view, int64_t value);
void SetEditBoxValue(const std::shared_ptr<ZTView>& view, const ZTRational& value);
void ReplaceEditBoxValue(const std::shared_ptr<ZTView>& view, const ZTRational& value);
// The text clamped to the minimum, then the maximum; false (out untouched) without text or a number.
bool GetEditBoxValue(const std::shared_ptr<ZTView>& view, ZTRational& out);
// The text truncated toward zero, clamped to the maximum, then the minimum; unparsable reads as 0.
bool GetEditBoxInteger(const std::shared_ptr<ZTView>& view, int64_t& out);
// The text of a number for an input kind.
void FormatEditBoxValue(ZTString& out, const ZTRational& value, int32_t kind);

// Geometry queries (codes 1 to 5).
int32_t GetEditBoxLineHeight(const std::shared_ptr<ZTView>& view);
bool GetEditBoxContentSize(const std::shared_ptr<ZTView>& view, SSize& out);
bool GetEditBoxVisibleSize(const std::shared_ptr<ZTView>& view, SSize& out);
bool GetEditBoxScrollOffset(const std::shared_ptr<ZTView>& view, SPoint& out);
void SetEditBoxScrollOffset(const std::shared_ptr<ZTView>& view, const SPoint& offset);

// A range kept as a property of the view.
bool SetViewRange(const std::shared_ptr<ZTView>& view, uint32_t id, const SRange& range);
bool GetViewRange(const std::shared_ptr<ZTView>& view, uint32_t id, SRange& out);

} // namespace Zantor
