#pragma once
// The editing engine of plain text: one text with one font and colour, caret and selection, line layout
// with Latin and Japanese break rules, input kinds that filter what may be typed, input-method
// composition and undo. It is no view: its owner (an edit box) forwards events to it and is reached
// through a weak link for redraws, timers, capture, focus, cursor, notifications and the screen scale.
// UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/rational.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRange.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/text/ZTFont.h"

namespace Zantor {

class ZTEvent;
class ZTFontWork;
class ZTGraphicContext;
class ZTTextUndo;
class ZTView;

// The framework's edit commands (one namespace for all of them).
extern ZTIdentifier UndoCommand;
extern ZTIdentifier RedoCommand;
extern ZTIdentifier CutCommand;
extern ZTIdentifier CopyCommand;
extern ZTIdentifier PasteCommand;
extern ZTIdentifier ClearCommand;
extern ZTIdentifier SelectAllCommand;
extern ZTIdentifier OkCommand;
extern ZTIdentifier CancelCommand;

class ZTTextInput {
public:
    // Input kinds.
    enum : int32_t {
        kFreeText = 0,
        kSignedInteger = 1,
        kUnsignedInteger = 2,
        kSignedReal = 3,
        kUnsignedReal = 4,
        kName = 5,
        kFileName = 6,
        kPassword = 7,
        kDigitsAndPlus = 8,
        kKatakana = 9,
        kReadOnly = 10,
    };
    // Draw payload flags the engine reads: the owner is the focus view; the caret may be drawn.
    enum : int32_t { kDrawFocused = 0x2, kDrawCaret = 0x10 };
    // Modifier flags of the keyboard and mouse payloads.
    enum : int32_t { kAlt = 1, kShift = 2, kControl = 4 };

    // Notification sender identifiers, parameter keys and the timer.
    static ZTIdentifier FocusGainedId;
    static ZTIdentifier FocusLostId;
    static ZTIdentifier TextChangedId;
    static ZTIdentifier DeletedId;
    static ZTIdentifier SelectionChangedId;
    static ZTIdentifier ScrolledId;
    static ZTIdentifier LayoutChangedId;
    static ZTIdentifier DeletedFlagKey;
    static ZTIdentifier MarkedFlagKey;
    static ZTIdentifier TimerId;
    // The framework cursor used over vertical text (the I-beam when none is registered under it).
    static ZTIdentifier VerticalTextCursorKey;

    ZTTextInput();
    ZTTextInput(const ZTTextInput&) = delete;
    ZTTextInput& operator=(const ZTTextInput&) = delete;

    // ---- Text, font, colours and settings ----
    virtual ~ZTTextInput();
    virtual void SetText(const ZTString& text);
    virtual void GetText(ZTString& out) const;
    virtual void SetFont(const ZTFont& font);
    virtual void GetFont(ZTFont& out) const;
    virtual void SetTextColor(const ZTRGBColor& color);
    virtual void GetTextColor(ZTRGBColor& out) const;
    virtual void SetAlignment(int32_t alignment);
    virtual int32_t GetAlignment() const;
    virtual void SetInputKind(int32_t kind);
    virtual int32_t GetInputKind() const;
    virtual bool IsNumeric() const;
    virtual bool IsReadOnly() const;
    virtual void SetMaxLength(int32_t length);
    virtual int32_t GetMaxLength() const;
    virtual bool CanInsert(const ZTString& text) const;
    virtual void SetMinimum(const ZTRational& value);
    virtual void GetMinimum(ZTRational& out) const;
    virtual void SetMaximum(const ZTRational& value);
    virtual void GetMaximum(ZTRational& out) const;
    virtual bool ValidateNumber(bool beep);
    virtual void SetSelection(const SRange& range);
    virtual void GetSelection(SRange& out) const;
    virtual void SetSingleLine(int32_t on);
    virtual int32_t IsSingleLine() const;
    virtual void MarkUnmodified();
    virtual bool IsModified() const;
    virtual int32_t GetCharacterCount() const;
    virtual bool IsVertical() const;
    virtual const ZTString* GetTextRef() const;
    virtual const char16_t* GetDisplayUnits();
    virtual ZTFont* GetFontRef();
    virtual ZTRGBColor* GetTextColorRef();

    // ---- Events: nonzero when handled ----
    virtual uint32_t HandleDraw(ZTEvent& event);
    virtual uint32_t HandleMouseMove(ZTEvent& event);
    virtual uint32_t HandleMouseButton(ZTEvent& event);
    virtual uint32_t EventHookA(ZTEvent& event);
    virtual uint32_t EventHookB(ZTEvent& event);
    virtual uint32_t HandleMouseWheel(ZTEvent& event);
    virtual uint32_t EventHookC(ZTEvent& event);
    virtual uint32_t HandleKey(ZTEvent& event);
    virtual uint32_t HandleFocus(ZTEvent& event);
    virtual uint32_t HandleInputMethod(ZTEvent& event);
    virtual uint32_t HandleTimer(ZTEvent& event);
    virtual uint32_t HandleCommand(ZTEvent& event);
    virtual bool AllowsShortcutKey(ZTEvent& event);

    // ---- Geometry and drawing ----
    virtual void GetTextOrigin(SPoint& out, const SRect& area);
    virtual void DrawText(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip);
    virtual void DrawSelection(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip, bool focused);
    virtual void DrawCaret(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip);
    virtual void DrawCompositionMarks(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip);
    virtual void DrawBackground(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip);
    virtual void BlinkCaret();
    virtual void GetCaretRect(SRect& out);
    virtual void ComputeCaretRect(SRect& out, int32_t x, int32_t y, const SRect& clip, bool endAdjustment);
    virtual void GetCaretRectNoAdjust(SRect& out);
    virtual void GetLinesRect(SRect& out, const SRange& range);
    virtual void ComputeLinesRect(SRect& out, const SRange& range, int32_t x, int32_t y, const SRect& area);
    virtual void GetSelectionRects(std::vector<SRect>& out);
    virtual void GetCompositionClauseRects(std::vector<SRect>& out, int32_t& target);

    // ---- Edit commands ----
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

    // ---- Owner, frame and layout state ----
    virtual void SetOwnerView(const std::weak_ptr<ZTView>& owner);
    virtual std::shared_ptr<ZTView> GetOwnerView() const;
    virtual void SetFrame(const SRect& frame);
    virtual void GetFrame(SRect& out) const;
    virtual void SetScrollPosition(const SPoint& position);
    virtual void GetScrollPosition(SPoint& out) const;
    virtual void GetContentSize(SSize& out) const;
    virtual void GetTextAreaSize(SSize& out) const;
    virtual void GetTextAreaRect(SRect& out) const;
    virtual void SetTextOffset(const SPoint& offset);
    virtual void GetTextOffset(SPoint& out) const;
    virtual void SetActive(int32_t on);
    virtual int32_t IsActive() const;
    virtual void SetCaretVisible(int32_t on);
    virtual int32_t IsCaretVisible() const;
    virtual int32_t GetLineCount() const;
    virtual void Relayout();
    virtual int32_t FindBreakPosition(int32_t start, int32_t end, int32_t extent, bool rules);
    virtual int32_t GetLineExtent() const;
    virtual void ResetScroll();
    virtual int32_t GetLinePitch() const;
    virtual void UpdateLinePitch();
    virtual int32_t GetLineOfPosition(int32_t position) const;
    virtual char16_t GetUnitAt(int32_t index) const;
    virtual void GetWordRange(SRange& out, int32_t position) const;
    virtual void GetParagraphRange(SRange& out, const SRange& range) const;
    virtual void MeasureRange(SSize& out, const SRange& range);
    virtual int32_t GetRangeAdvance(const SRange& range);
    virtual int32_t GetLineHeight(int32_t line) const;
    virtual void GetLineOrigin(SPoint& out, int32_t line);
    virtual int32_t GetLineStart(int32_t line) const;
    virtual void GetPositionPoint(SPoint& out, int32_t position);
    virtual int32_t HitTest(int32_t x, int32_t y);
    virtual void TextToView(SPoint& out, int32_t x, int32_t y) const;
    virtual void ViewToText(SPoint& out, int32_t x, int32_t y) const;

    // ---- Editing ----
    virtual bool InsertText(const ZTString& text);
    virtual bool TypeText(const ZTString& text);
    virtual bool DeleteSelection(int32_t undoKind);
    virtual bool DeleteSelectionCommand();
    virtual bool Backspace();
    virtual bool DeleteForward();
    virtual int32_t ReplaceFound(const ZTString& find, const ZTString& replacement, uint32_t flags, int32_t count);
    virtual bool FindAndSelect(const ZTString& find, uint32_t flags, bool testOnly);
    virtual void SelectRange(const SRange& range);
    virtual void MoveBackward(int32_t modifiers);
    virtual void MoveForward(int32_t modifiers);
    virtual void MoveLineUp(int32_t modifiers);
    virtual void MoveLineDown(int32_t modifiers);
    virtual void MoveToLineStart(int32_t modifiers);
    virtual void MoveToLineEnd(int32_t modifiers);
    virtual void PageUp(int32_t modifiers);
    virtual void PageDown(int32_t modifiers);
    virtual void MoveToTextStart(int32_t modifiers);
    virtual void MoveToTextEnd(int32_t modifiers);
    virtual void SelectAtPoint(int32_t x, int32_t y, bool press, int32_t modifiers);
    virtual void ScrollLines(int32_t lines);
    virtual void StepNumber(int32_t step);

    // ---- Redraw and appearance ----
    virtual void InvalidateAll();
    virtual void InvalidateRect(const SRect& rect);
    virtual void InvalidateCaret();
    virtual void InvalidateOldCaret(const SRect& oldCaret, int32_t oldScrollX, int32_t oldScrollY);
    virtual void InvalidateRange(const SRange& range);
    virtual void BeforeInvalidateRect(SRect& rect);
    virtual void ScrollToCaret();
    virtual void SetSelectionColor(const ZTRGBColor& color);
    virtual void GetSelectionColor(ZTRGBColor& out) const;
    virtual void SetInactiveSelectionColor(const ZTRGBColor& color);
    virtual void GetInactiveSelectionColor(ZTRGBColor& out) const;
    virtual void SetCaretColor(const ZTRGBColor& color);
    virtual void GetCaretColor(ZTRGBColor& out) const;
    virtual void SetOpacity(const ZTChannel& opacity);
    virtual void GetOpacity(ZTChannel& out) const;
    virtual void SetMargins(const SSize& margins);
    virtual void GetMargins(SSize& out) const;
    virtual void SetScrollLead(int32_t lead);
    virtual int32_t GetScrollLead() const;
    virtual void SetLineSpacing(int32_t spacing);
    virtual int32_t GetLineSpacing() const;
    virtual ZTChannel* GetOpacityRef();

    // ---- Input-method composition ----
    virtual void CommitComposition();
    virtual bool AcceptsInputMethod() const;
    virtual bool IsComposing() const;
    virtual void InsertResultString(const ZTString& text, const SRange& range);
    virtual void UpdateComposition(const ZTString& text, const ZTString& clauses, const SRange& cursor);
    virtual void FixComposition();
    virtual void CancelComposition();
    virtual void GetCompositionRange(SRange& out) const;
    virtual void GetConversionTarget(SRange& out) const;
    virtual SRect GetCompositionWindowRect(const SRange& range);
    virtual int32_t PositionFromViewPoint(int32_t x, int32_t y);
    virtual bool GetInputMethodFont(ZTFont& out) const;
    virtual int32_t MovePosition(int32_t start, int32_t characters, int32_t lines);
    virtual void ResetUndo();

    // ---- Scaling hooks (identity here) ----
    virtual void ScaleLength(int32_t& length);
    virtual void ScaleRect(SRect& rect);
    virtual void ScalePoint(SPoint& point);
    virtual void ScaleSize(SSize& size);
    virtual void UnscaleLength(int32_t& length);
    virtual void UnscaleRect(SRect& rect);
    virtual void UnscalePoint(SPoint& point);
    virtual void UnscaleSize(SSize& size);

    // ---- Text primitives and filters ----
    // Either leaves out untouched and answers the text, or fills out and answers &out.
    virtual const ZTString& FilterText(const ZTString& text, ZTString& out, bool final);
    virtual void PrepareInsertText(ZTString& text);
    virtual void SetTextRaw(const ZTString& text);
    virtual void InsertRaw(int32_t position, const ZTString& text);
    virtual void ReplaceRaw(const SRange& range, const ZTString& text);
    virtual void EraseRaw(const SRange& range);
    virtual void EnforceMaxLength();
    virtual void ClampNumber();
    virtual bool FitsMaxLength(const SRange& range, const ZTString& text) const;
    virtual const ZTString& FilterTextForKind(const ZTString& text, ZTString& out, bool final, bool stripNewlines);
    virtual uint32_t HandleKeyDown(int32_t key, int32_t modifiers);
    virtual uint32_t HandleCharacter(int32_t character, int32_t modifiers);
    virtual bool IsEditingKey(int32_t key, int32_t modifiers) const;
    virtual bool AcceptsCharacter(int32_t character, int32_t modifiers, int32_t kind) const;
    virtual bool IsFunctionKey(int32_t key, int32_t modifiers) const;

    // ---- Timer and owner services ----
    virtual void StartCaretBlink();
    virtual void StartAutoScroll(int32_t x, int32_t y);
    virtual void StopTimer();
    virtual void Notify(uint32_t senderId);
    virtual void NotifyFocusGained();
    virtual void NotifyFocusLost();
    virtual void NotifyTextChanged();
    virtual void NotifyTextDeleted();
    virtual void NotifyTextChangedMarked();
    virtual void NotifyDeleted();
    virtual void NotifySelectionChanged();
    virtual void NotifyScrolled();
    virtual void NotifyLayoutChanged();
    virtual void BeginSelectionChange();
    virtual void EndSelectionChange();
    virtual void BeginTextChange();
    virtual void EndTextChange();
    virtual void SetMouseCapture(bool on);
    virtual void TakeFocus();
    virtual void GetOwnerBounds(SRect& out) const;
    virtual double GetMeasuringFont(ZTFont& out) const;

    // ---- Undo ----
    virtual void ClearUndo();
    virtual void ClearRedo();
    virtual void PushUndo(ZTTextUndo* record);
    virtual void PushRedo(ZTTextUndo* record);
    virtual void PopUndo();
    virtual void PopRedo();
    virtual ZTTextUndo* TopUndo() const;
    virtual ZTTextUndo* TopRedo() const;
    virtual ZTTextUndo* CreateRecordOfKind(int32_t kind);
    virtual ZTTextUndo* CreateUndoRecord();
    virtual ZTTextUndo* CreateRedoRecord(int32_t kind);
    virtual void AddUndo(ZTTextUndo* record);
    virtual void AddRedo(ZTTextUndo* record);
    virtual void ApplyRecord(ZTTextUndo* record);
    virtual int32_t GetTopUndoKind() const;
    virtual void UpdateTopUndo(int32_t kind, const SRange* range);
    virtual void EndTyping();
    virtual void MergeUndoText(ZTTextUndo* record, ZTTextUndo* previous, bool append);

    // Plain accessors (not in the slot table).
    const ZTString& GetClauseString() const noexcept { return m_clauses; }
    int32_t GetUndoDepth() const noexcept { return int32_t(m_undo.size()); }
    int32_t GetRedoDepth() const noexcept { return int32_t(m_redo.size()); }
    // The record at a depth of the stack, oldest first.
    const ZTTextUndo* GetUndoAt(int32_t index) const { return m_undo.at(size_t(index)).get(); }
    const ZTTextUndo* GetRedoAt(int32_t index) const { return m_redo.at(size_t(index)).get(); }
    bool IsBlinking() const noexcept { return m_blinking != 0; }
    bool IsAutoScrolling() const noexcept { return m_autoScrolling != 0; }
    bool IsTracking() const noexcept { return m_tracking != 0; }

protected:
    // The frame less the margins, in the owner's coordinates.
    SRect GetTextArea() const;
    void ClampScroll();
    // The point of a position measured on a given line (a line's end stays on that line).
    SPoint PointOnLine(int32_t line, int32_t position);
    int32_t FindBreakIn(const std::vector<int32_t>& prefix, int32_t a, int32_t b, int32_t extent, bool rules);
    // A line's band across the lines, offset by the origin; and whether it lies before (-1), inside (0) or
    // after (1) the clip in line order.
    void LineBand(int32_t line, int32_t x, int32_t y, int32_t& low, int32_t& high) const;
    int32_t LinePlacement(int32_t line, int32_t x, int32_t y, const SRect& clip) const;
    // The selection's rectangle on each line, offset by the origin; lines other than the last reach the
    // given extent.
    void SelectionLineRects(std::vector<SRect>& out, int32_t x, int32_t y, const SRect& clip, int32_t fullExtent);
    // The composition's clause bars and their kinds; lines outside a given clip are skipped.
    void CompositionBars(std::vector<SRect>& bars, std::vector<int32_t>& kinds, int32_t x, int32_t y, const SRect* clip);
    // The line-start table.
    void EnsureLineCapacity(int32_t count);
    void ResetLineTable();
    void EnsureMeasuringCache();
    void DeleteMeasuringCache();
    // The alignment offset of a line along it.
    int32_t GetAlignmentOffset(int32_t line);
    // The display units of a line without its closing break (CR LF, CR or LF; FF stays).
    SRange GetDrawnLineRange(int32_t line) const;
    // The moving end of the selection (the caret while it is empty).
    int32_t GetMovingEnd() const;
    // The change sequence of a text change: replaces the selection; a null record extends the open
    // typing record instead.
    void ReplaceSelection(const ZTString& text, ZTTextUndo* record, bool typing);
    // The end of a text change: the new selection, then the scroll and the closing notifications.
    void CloseTextChange(const SRange& selection);
    // The end of Undo and Redo.
    void FinishReplay();
    // The selection-only change sequence.
    void ChangeSelection(const SRange& selection, int32_t anchor);
    // The selection by the extension rule (Shift extends from the anchor); false when nothing changed.
    bool MoveTo(int32_t position, int32_t modifiers);
    // MoveTo, redrawing only the two caret places while nothing scrolled.
    void MoveKeepingCaret(int32_t position, int32_t modifiers);
    // The position on a line below the point of another position (the line's start when it misses).
    int32_t PositionOnLine(int32_t from, int32_t line);
    void ScrollBy(int32_t dx, int32_t dy);
    // The match of the find flags: bit 0 from the selection start, bit 1 case-sensitive, bit 31 backwards.
    bool FindText(SRange& hit, const ZTString& find, uint32_t flags) const;
    bool IsIntegerKind() const;
    // Prefix advances of [start, start + count): entry k is the advance of the first k + 1 units.
    void MeasurePrefixAdvances(std::vector<int32_t>& out, int32_t start, int32_t count);
    // Replaces the whole text through the change sequence, selects it and redraws (number entry).
    void ReplaceWholeText(const ZTString& text);
    bool HasLimits() const;
    void FormatNumber(ZTString& out, const ZTRational& value, int32_t decimals) const;
    // Announced to the owner's root when a press starts editing, and 0 when the focus goes.
    void AnnounceInputScope(uint32_t scope);
    // Every edit entry starts here: an open composition is committed as typed text and the edit applies
    // at the caret the composition left, so that it neither lands inside the composition nor replaces it.
    void CommitCompositionBeforeEdit();
    SRange CaretAfterSelection() const;
    // Whether the composition's range still holds the units last composed into it (an edit the owner let
    // through may have moved them).
    bool CompositionHoldsComposedUnits() const;
    // Ends the composition leaving the text as it stands; the undo record of its start covers its range.
    void CloseCompositionAsItStands();
    // The open composition's record, if it is the newest, closed over the units kept; dropped when empty.
    void CloseCompositionRecord(SRange kept);
    // A committed composition longer than the room left loses its last units (never half a pair).
    void FitCommittedComposition(SRange& composed);

    // The units every operation reads; a derived engine may point it at a text it keeps itself, and then
    // overrides the four raw hooks to edit that text.
    const ZTString& Text() const noexcept { return *m_textSource; }
    void SetTextSource(const ZTString* source) noexcept { m_textSource = source ? source : &m_plainText; }

    ZTString m_plainText;
    const ZTString* m_textSource = &m_plainText;
    ZTString m_mask;
    ZTFont m_font;
    ZTRGBColor m_textColor;
    int32_t m_alignment = 0;
    int32_t m_kind = 0;
    ZTRational m_minimum{0};
    ZTRational m_maximum{0};
    int32_t m_maxLength = 0;
    int32_t m_singleLine = 1;
    int32_t m_active = 1;
    int32_t m_caretVisible = 0;
    int32_t m_tracking = 0;
    int32_t m_wordTracking = 0;
    int32_t m_linePitch = 0;
    int32_t m_lineCount = 1;
    int32_t m_inlineStarts[4] = {0, 0, 0, 0};
    int32_t* m_lineStarts = m_inlineStarts;
    int32_t m_lineCapacity = 0;
    SRange m_selection{0, 0};
    int32_t m_anchor = 0;
    SRect m_frame{0, 0, 0, 0};
    SPoint m_scroll{0, 0};
    SSize m_contentSize{0, 0};
    SPoint m_textOffset{0, 0};
    std::weak_ptr<ZTView> m_owner;
    ZTRGBColor m_selectionColor;
    ZTRGBColor m_inactiveSelectionColor;
    ZTRGBColor m_caretColor;
    ZTChannel m_opacity;
    SSize m_margins{3, 3};
    int32_t m_scrollLead = 2;
    int32_t m_lineSpacing = 3;
    int32_t m_caretWidth = 2;
    int32_t m_blinking = 0;
    int32_t m_autoScrolling = 0;
    SPoint m_autoScrollPoint{0, 0};
    SRange m_composition{0, 0};
    ZTString m_clauses;
    // The units the last update put into the composition's range.
    ZTString m_composedUnits;
    ZTFontWork* m_measuringCache = nullptr;
    std::vector<std::unique_ptr<ZTTextUndo>> m_undo;
    std::vector<std::unique_ptr<ZTTextUndo>> m_redo;
    int32_t m_savedUndoDepth = 0;
    // The saved state was dropped from the stack (an edit after undoing past it): never reached again.
    bool m_savedStateLost = false;
    // Redo is putting a record back: not a new change.
    bool m_replaying = false;
    // The first half of a typed surrogate pair, held until its second half comes.
    char16_t m_pendingHighSurrogate = 0;

private:
    // The scaled copy of the font that measurements use, kept while the font and scale stay.
    mutable std::unique_ptr<ZTFont> m_measuringFont;
    mutable double m_measuringScale = 0.0;
};

} // namespace Zantor
