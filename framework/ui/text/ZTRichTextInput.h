#pragma once
// Editing engine for attributed text. It keeps the plain engine's caret, selection, composition and
// undo, and adds a text whose units carry attribute runs, whole-text settings for the renderer of text
// layers, and a layout in layout units that a display scale turns into pixels: either the plain engine's
// free layout or lines packed into fixed-size frames (columns or pages) placed side by side.
// Vertical lines are stacked right to left, so vertical content sits at negative x. UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "framework/foundation/ZTData.h"
#include "framework/ui/text/SRichRecords.h"
#include "framework/ui/text/ZTRichString.h"
#include "framework/ui/text/ZTTextInput.h"

namespace Zantor {

class ZTFontInfoForMixed;

// The items of attributed text on a clipboard: the plain text, one run list per attribute kind and the
// whole-text font and colour, each with whether it was there.
struct SRichClipboardItems {
    static constexpr int32_t kKinds = 18;
    ZTString text;
    ZTData runs[kKinds];
    bool hasRuns[kKinds] = {};
    ZTData wholeText;
    bool hasWholeText = false;
};

// The frame every line of a framed text is packed into (layout units).
struct SRichTextFrame {
    int32_t width = 10000;
    int32_t height = 10000;
    int32_t leftMargin = 0;
    int32_t topMargin = 0;
    int32_t rightMargin = 0;
    int32_t bottomMargin = 0;
    // 2 distributes a frame's lines evenly over its extent.
    int32_t linePlacement = 0;
    int32_t reserved = 0;
    int16_t reservedShort = 0;
};

class ZTRichTextInput : public ZTTextInput {
public:
    // Bit 24 of a line's extent entry: a new frame begins after the line.
    static constexpr uint32_t kFrameBreakBit = 0x1000000;
    static constexpr uint32_t kExtentMask = 0xFFFFFF;
    // An object record as the layout reads it: width, height, whole-frame switch.
    static constexpr int32_t kObjectRecordSize = 40;

    // Owner notifications and their parameters.
    static ZTIdentifier RichTextDrawObject;
    static ZTIdentifier RichTextFramesChanged;
    static ZTIdentifier RichTextCompositionRect;
    static ZTIdentifier RichTextParamRect;
    static ZTIdentifier RichTextParamGraphicContext;
    static ZTIdentifier RichTextParamPosition;
    static ZTIdentifier RichTextParamExtent;
    static ZTIdentifier RichTextParamIndex;
    static ZTIdentifier RichTextParamObjectSize;
    static ZTIdentifier RichTextParamFrameRect;
    static ZTIdentifier RichTextParamScale;
    static ZTIdentifier RichTextParamFirstFrame;
    static ZTIdentifier RichTextParamFrames;
    static ZTIdentifier RichTextParamFrameFlag;
    static ZTIdentifier RichTextCompositionEnd;
    static ZTIdentifier RichTextRunSelected;
    static ZTIdentifier RichTextCaretRequest;
    static ZTIdentifier RichTextFrameQuery;
    static ZTIdentifier RichTextFrameRestore;
    static ZTIdentifier RichTextEmbeddedData;
    static ZTIdentifier RichTextParamHandled;
    static ZTIdentifier RichTextParamFramePosition;
    static ZTIdentifier RichTextParamFrameValue;
    static ZTIdentifier RichTextParamEmbeddedId;
    static ZTIdentifier RichTextParamEmbeddedData;
    // Clipboard formats: entry 0 the text-wide font and colour, entries 1 to 18 the attribute kinds.
    static ZTIdentifier RichClipboardFormats[19];

    ZTRichTextInput();
    ~ZTRichTextInput() override;

    // ---- Access ----
    virtual ZTRichString* GetRichString();
    virtual ZTRichString* AccessRichString();

    // ---- Frame and whole-text settings ----
    virtual void SetTextFrame(int32_t mode, const SRichTextFrame& frame);
    virtual int32_t GetTextFrame(SRichTextFrame& out) const;
    virtual void SetDefaultParagraphSettings(const SRichParagraphSettings& settings);
    virtual void GetDefaultParagraphSettings(SRichParagraphSettings& out) const;
    virtual void SetDisplayScale(double scale);
    virtual double GetDisplayScale() const;
    virtual void SetTateChuYoko(int32_t length);
    virtual int32_t GetTateChuYoko() const;
    virtual void SetAntiAlias(int32_t mode);
    virtual int32_t GetAntiAlias() const;
    virtual void SetFrameType(int32_t type);
    virtual int32_t GetFrameType() const;
    virtual void SetTextAlignment(int32_t alignment);
    virtual int32_t GetTextAlignment() const;
    virtual void SetAlternateHalfMetrics(int32_t on);
    virtual int32_t GetAlternateHalfMetrics() const;
    virtual void SetTextEdge(int32_t mode);
    virtual int32_t GetTextEdge() const;
    virtual void SetTextEdgeSize(const std::pair<double, double>& size);
    virtual std::pair<double, double> GetTextEdgeSize() const;
    virtual void SetTextEdgeColor(const ZTRGBColor& color);
    virtual ZTRGBColor GetTextEdgeColor() const;
    virtual void SetBackgroundMode(int32_t mode);
    virtual int32_t GetBackgroundMode() const;
    virtual void SetBackgroundColor(const ZTRGBColor& color);
    virtual ZTRGBColor GetBackgroundColor() const;
    virtual void SetBackgroundOpacity(const ZTChannel& opacity);
    virtual ZTChannel GetBackgroundOpacity() const;
    virtual void SetRubyScale(double scale);
    virtual double GetRubyScale() const;
    // For the renderer of text layers: 1 wraps the lines at the frame and places the content in it by the
    // frame alignment (0 start, 1 centre, 2 end across the lines).
    virtual void SetWrapInFrame(int32_t wrap);
    virtual int32_t GetWrapInFrame() const;
    virtual void SetFrameAlignment(int32_t alignment);
    virtual int32_t GetFrameAlignment() const;
    // Two option words the text layers' renderer sets (to 0) and nothing reads.
    virtual void SetOptionWords(int32_t first, int32_t second);
    virtual std::pair<int32_t, int32_t> GetOptionWords() const;
    virtual void SetLineSpace(double space);
    virtual double GetLineSpace() const;
    virtual void SetDefaultRichRuby(const SRichRubyRecord& record);
    virtual void GetDefaultRichRuby(SRichRubyRecord& out) const;
    virtual void SetDefaultRichRubySize(int32_t size);
    virtual int32_t GetDefaultRichRubySize() const;
    virtual bool SetDefaultRichRubyFaceName(const ZTString& name);
    virtual bool GetDefaultRichRubyFaceName(ZTString& out) const;
    virtual void SetDefaultRichRubyAlignment(int32_t alignment);
    virtual int32_t GetDefaultRichRubyAlignment() const;
    virtual int32_t SetDefaultRichRubyFirstLength(double length);
    virtual double GetDefaultRichRubyFirstLength() const;
    virtual int32_t SetDefaultRichRubySecondLength(double length);
    virtual double GetDefaultRichRubySecondLength() const;
    virtual void SetDefaultRichRubyPlacementMode(int32_t mode);
    virtual int32_t GetDefaultRichRubyPlacementMode() const;
    virtual int32_t SetDefaultRichRubyPlacementValue(double value);
    virtual double GetDefaultRichRubyPlacementValue() const;
    virtual void ScrollToFrame(int32_t frame);

    // ---- Attribute runs: no undo, no layout, no notification ----
    virtual bool SetCharacterAttributesRun(SRange range, int32_t mode, const SRichCharacterAttributes& record);
    virtual bool ClearCharacterAttributesRuns(SRange range);
    virtual bool GetCharacterAttributes(int32_t index, SRichCharacterAttributes& out, SRange* range = nullptr);
    virtual bool SetMixedFontRun(SRange range, int32_t mode, const SRichCharacterAttributes& record);
    virtual bool ClearMixedFontRuns(SRange range);
    virtual bool GetMixedFontRun(int32_t index, SRichCharacterAttributes& out, SRange* range = nullptr);
    virtual bool SetCharacterScaleRun(SRange range, int32_t mode, const std::pair<double, double>& scale);
    virtual bool ClearCharacterScaleRuns(SRange range);
    virtual bool GetCharacterScaleRun(int32_t index, std::pair<double, double>& out, SRange* range = nullptr);
    virtual bool SetParagraphAlignmentRun(SRange range, int32_t mode, int value);
    virtual bool ClearParagraphAlignmentRuns(SRange range);
    virtual bool GetParagraphAlignmentRun(int32_t index, int& out, SRange* range = nullptr);
    virtual bool SetParagraphLineSpacingRun(SRange range, int32_t mode, const SRichParagraphLineSpacing& record);
    virtual bool ClearParagraphLineSpacingRuns(SRange range);
    virtual bool GetParagraphLineSpacingRun(int32_t index, SRichParagraphLineSpacing& out, SRange* range = nullptr);
    virtual bool SetTextValueRun(SRange range, int32_t mode, const SRichTextValue& record);
    virtual bool ClearTextValueRuns(SRange range);
    virtual bool GetTextValueRun(int32_t index, SRichTextValue& out, SRange* range = nullptr);
    virtual bool GetTextValueRunByIndex(int32_t i, SRichTextValue& out, SRange& range);
    virtual int32_t CountTextValueRuns();
    virtual void InsertInlineObject(int32_t index, const std::vector<uint8_t>& record);
    virtual bool SetInlineObject(SRange range, int32_t mode, const void* record, int32_t size);
    virtual bool ClearInlineObjects(SRange range);
    virtual bool GetInlineObject(int32_t index, void* out, int32_t capacity, SRange* range = nullptr);
    virtual bool SetShortValue6Run(SRange range, int32_t mode, int value);
    virtual bool ClearShortValue6Runs(SRange range);
    virtual bool GetShortValue6Run(int32_t index, int& out, SRange* range = nullptr);
    virtual bool SetUnitRun(SRange range, int32_t mode, const SRichUnitRun& record);
    virtual bool ClearUnitRuns(SRange range);
    virtual bool GetUnitRun(int32_t index, SRichUnitRun& out, SRange* range = nullptr);
    virtual bool GetUnitRunByIndex(int32_t i, SRichUnitRun& out, SRange& range);
    virtual int32_t CountUnitRuns();
    virtual bool SetLineSpaceRun(SRange range, int32_t mode, const SRichParagraphSettings& record);
    virtual bool ClearLineSpaceRuns(SRange range);
    virtual bool GetLineSpaceRun(int32_t index, SRichParagraphSettings& out, SRange* range = nullptr);
    virtual bool SetRubyRun(SRange range, int32_t mode, const SRichRuby& record);
    virtual bool ClearRubyRuns(SRange range);
    virtual bool GetRubyRun(int32_t index, SRichRuby& out, SRange* range = nullptr);
    virtual int32_t GetRubyExtent(int32_t line, const ZTFont& font, const ZTFont& unscaled, double scale);
    // Ruby runs overlapping a line (0 counts as 1), clipped to nothing: whole ranges and records.
    virtual bool CollectRubyRuns(int32_t line, std::vector<std::pair<SRange, SRichRuby>>& out);
    virtual bool SetRichRubyRun(SRange range, int32_t mode, const SRichRubyRecord& record);
    virtual bool ClearRichRubyRuns(SRange range);
    virtual bool GetRichRubyRun(int32_t index, SRichRubyRecord& out, SRange* range = nullptr);
    virtual bool SetUnderlineRun(SRange range, int32_t mode, int value);
    virtual bool ClearUnderlineRuns(SRange range);
    virtual bool GetUnderlineRun(int32_t index, int& out, SRange* range = nullptr);
    virtual bool SetStrikeoutRun(SRange range, int32_t mode, int value);
    virtual bool ClearStrikeoutRuns(SRange range);
    virtual bool GetStrikeoutRun(int32_t index, int& out, SRange* range = nullptr);
    virtual bool SetShortValue14Run(SRange range, int32_t mode, int value);
    virtual bool ClearShortValue14Runs(SRange range);
    virtual bool GetShortValue14Run(int32_t index, int& out, SRange* range = nullptr);
    virtual bool SetCharacterSpacingRun(SRange range, int32_t mode, double value);
    virtual bool ClearCharacterSpacingRuns(SRange range);
    virtual bool GetCharacterSpacingRun(int32_t index, double& out, SRange* range = nullptr);
    virtual bool SetPercentValue17Run(SRange range, int32_t mode, double value);
    virtual bool ClearPercentValue17Runs(SRange range);
    virtual bool GetPercentValue17Run(int32_t index, double& out, SRange* range = nullptr);
    virtual bool SetTateChuYokoRun(SRange range, int32_t mode, int value);
    virtual bool ClearTateChuYokoRuns(SRange range);
    // The upright run that begins at start, or else the plain stretch before the next such run.
    virtual bool NextTextSegment(int32_t start, int32_t end, int32_t maxLength, SRange& out);
    virtual bool GetTateChuYokoRun(int32_t index, int& out, SRange* range = nullptr);
    virtual int32_t GetWidestUprightRun(int32_t line);

    // ---- Range setters: one undo step each ----
    virtual ZTTextUndo* MakeSelectionUndo();
    virtual ZTTextUndo* MakeAttributeUndo(SRange range, int32_t kind);
    virtual void CommitAttributeChange(ZTTextUndo* record);
    virtual void SetCharacterAttributes(const SRichCharacterAttributes& record);
    virtual void SetCharacterScale(const std::pair<double, double>& scale);
    virtual void SetParagraphAlignment(int32_t alignment);
    virtual void SetParagraphLineSpacing(const SRichParagraphLineSpacing& record);
    virtual void SetParagraphSettings(const SRichParagraphSettings& record);
    virtual void SetShortValue6(int32_t value);
    virtual void SetUnderline(int32_t value);
    virtual void SetStrikeout(int32_t value);
    virtual void SetShortValue14(int32_t value);
    virtual void SetCharacterSpacing(double value);
    virtual void SetPercentValue17(double value);
    virtual void MarkTateChuYoko(int32_t value);
    virtual void SetTextValue(const SRichTextValue& record);
    virtual void MarkUnitRun(const SRichUnitRun& record);
    virtual void SetRuby(const SRichRuby& record);
    virtual void SetRichRuby(const SRichRubyRecord& record);
    virtual void SetFontFace(const ZTString& face, int32_t addStyle, int32_t removeStyle);
    virtual void SetMixedFontInfo(SRange range);
    virtual void SetFontSize(double size, int32_t sizeFlags);
    virtual void SetFontStyle(int32_t addStyle, int32_t removeStyle);
    virtual void SetCharacterColor(const ZTRGBColor& color);
    virtual void SetCharacterScaleHorizontal(double value);
    virtual void SetCharacterScaleVertical(double value);
    virtual void SetLineSpaceValue(double value);
    virtual void SetLineSpaceSecondValue(double value);
    virtual void SetParagraphLineSpacingMode(int32_t mode);
    virtual void SetParagraphLineSpacingLength(double value);
    virtual void SetParagraphLineSpacingPercent(double value);
    virtual void SetRichRubyText(const ZTString& text);
    virtual void SetRichRubySize(int32_t size);
    virtual void SetRichRubyFaceName(const ZTString& name);
    virtual void SetRichRubyAlignment(int32_t alignment);
    virtual void SetRichRubyFirstLength(double value);
    virtual void SetRichRubySecondLength(double value);
    virtual void SetRichRubyPlacementMode(int32_t mode);
    virtual void SetRichRubyPlacementValue(double value);

    // ---- Whole-text settings with undo, the owner's frame steps and the font face ----
    virtual void SetVerticalWithUndo(bool vertical);
    virtual void SetLineSpaceWithUndo(double space);
    virtual void SetTateChuYokoWithUndo(int32_t length);
    virtual void SetAntiAliasWithUndo(int32_t mode);
    virtual void SetFrameTypeWithUndo(int32_t type);
    virtual void SetTextAlignmentWithUndo(int32_t alignment);
    virtual void SetAlternateHalfMetricsWithUndo(int32_t on);
    virtual void SetTextEdgeWithUndo(int32_t mode);
    virtual void SetTextEdgeSizeWithUndo(const std::pair<double, double>& size);
    virtual void SetTextEdgeColorWithUndo(const ZTRGBColor& color);
    virtual void SetBackgroundModeWithUndo(int32_t mode);
    virtual void SetBackgroundColorWithUndo(const ZTRGBColor& color);
    virtual void SetBackgroundOpacityWithUndo(const ZTChannel& opacity);
    virtual void SetRubyScaleWithUndo(double scale);
    // The owner has moved or resized the frame already and asks only for the undo step.
    virtual void RecordMoveUndo(SPoint position, int32_t frameValue);
    virtual void RecordResizeUndo(SPoint position, int32_t frameValue, double fontSize, double lineSpace);
    // Ends a continuous series: a newest record repeating the one before (kind and range) is dropped.
    virtual void DropRepeatedUndo();
    virtual void ApplyFontFace(const ZTString& face, const ZTFontInfoForMixed* mixed);
    virtual void SetMixedFontInfoByFace(SRange range);

    // ---- Attributed text from and to the clipboard ----
    // Returns 1 (nothing done) if the engine is read-only, 0 if the text does not fit.
    virtual int32_t InsertRichString(const ZTRichString& text);
    virtual void PrepareRichPaste(ZTRichString& text, const ZTFont& font, const ZTRGBColor& color);
    bool ReadRichClipboard(ZTRichString& text, ZTFont& font, ZTRGBColor& color);
    // Gives the nineteen formats their platform names, once per format table.
    static void RegisterClipboardFormats();
    // What ReadRichClipboard makes of the items: a run list is taken only when it passes CheckRunList for
    // the text; any list failing the check, or no list at all, answers false.
    static bool ReadRichItems(const SRichClipboardItems& items, ZTRichString& text, ZTFont& font, ZTRGBColor& color);
    // Builds the clipboard items for a selection of attributed text plus the text-wide font and colour.
    static void MakeRichItems(SRichClipboardItems& out, const ZTRichString& selected, const ZTFont& font,
                              const ZTRGBColor& color);

    // ---- Drawing ----
    virtual int32_t DrawFrame(ZTGraphicContext& context, int32_t frame, double scale);
    virtual int32_t DrawFrameUnscaled(ZTGraphicContext& context, int32_t frame);
    virtual void DrawContent(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip, int32_t flag, double scale);
    virtual void DrawContentFree(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip, int32_t flag,
                                 double scale);
    virtual void DrawSelectionFree(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip, bool active);
    virtual void GetCharacterRect(SRect& out, int32_t position, SPoint offset, const SRect& clip, bool endOfText);
    virtual void GetSelectionBounds(SRect& out);
    virtual void GetLineBounds(SRect& out, int32_t line);
    virtual void DrawInlineObject(ZTGraphicContext& context, int32_t index, SPoint origin, int32_t extent,
                                  const std::vector<uint8_t>& record, const SRect* frame, double scale);
    virtual void DrawControlMark(ZTGraphicContext& context, int32_t character, int32_t x, int32_t y, int32_t extent,
                                 const ZTRGBColor& color, const ZTChannel& opacity);
    // One line: its units, origin, extent c, line gap d, and the text-wide font, colour and opacity.
    virtual void DrawLine(ZTGraphicContext& context, SRange range, SPoint origin, int32_t extent, int32_t gap,
                          const ZTFont& font, const ZTRGBColor& color, const ZTChannel& opacity, const SRect* frame,
                          int32_t marks, double scale, const SRect* clip);
    virtual void DrawRun(ZTGraphicContext& context, int32_t x, int32_t y, const ZTString& text, const ZTFont& font,
                         const ZTFont& unscaled, int32_t extent, const ZTRGBColor& color, const ZTChannel& opacity,
                         double scale, const SRect* clip, bool upright);
    virtual void DrawRuby(ZTGraphicContext& context, SRange part, SPoint origin, int32_t extent, SRange run,
                          const SRichRuby& ruby, const ZTFont& base, const ZTRGBColor& color,
                          const ZTChannel& opacity, int32_t lineStart, bool uprightBase);
    virtual void GetGlyphPositions(std::vector<double>& out, const ZTString& text, const ZTFont& font,
                                   const ZTFont& unscaled, double scale);
    virtual void GetCharacterCentres(std::vector<int32_t>& out, int32_t offset, SRange range, const ZTFont& font,
                                     const ZTFont& unscaled, double scale);
    virtual void MeasureString(SSize& out, const ZTString& text, const ZTFont& font, const ZTFont* second, double scale);

    // ---- Frames and lines ----
    virtual int32_t UpdateFrameExtent();
    virtual int32_t FrameOfLine(int32_t line);
    virtual int32_t FirstLineOfFrame(int32_t frame);
    virtual int32_t FrameStartIndex(int32_t frame);
    virtual int32_t FrameOfIndex(int32_t index);
    virtual int32_t CountLinesInRange(SRange range);
    virtual bool GetLineRange(int32_t line, SRange* out);
    virtual bool GetRangeLineRect(SRange range, int32_t k, SRect* out, int32_t* frame);
    virtual int32_t GetFrameCount() const;
    virtual void PaginateFrames();
    virtual SRect GetFrameRect(int32_t i, bool inner);
    virtual void GetTextFrameRecord(SRichTextFrame& out) const;
    // Font for the run, or null if the record alters nothing; lineExtent, when given, gets the run's line extent.
    virtual std::unique_ptr<ZTFont> GetRunFont(const ZTFont& base, const SRichCharacterAttributes& record,
                                               int32_t* lineExtent);
    virtual std::unique_ptr<ZTFont> ScaleFont(const ZTFont& font, double factor);
    virtual int32_t ScaleLengthBy(int32_t length, double factor) const;
    virtual SRect ScaleRectBy(const SRect& rect, double factor) const;
    virtual SPoint ScalePointBy(SPoint point, double factor) const;
    virtual SPoint ScaleSizeBy(SPoint size, double factor) const;
    virtual bool IsScaled(double factor) const;
    virtual void SetFrameSurroundColor(const ZTRGBColor& color);
    virtual ZTRGBColor GetFrameSurroundColor() const;
    virtual void SetFrameFillColor(const ZTRGBColor& color);
    virtual ZTRGBColor GetFrameFillColor() const;
    virtual void SetFrameGap(int32_t gap);
    virtual int32_t GetFrameGap() const;
    virtual void SetShowControlMarks(int32_t on);
    virtual int32_t GetShowControlMarks() const;
    virtual void SetControlMarkColor(const ZTRGBColor& color);
    virtual ZTRGBColor GetControlMarkColor() const;
    virtual void SetLineHeightMode(int32_t mode);
    virtual int32_t GetLineHeightMode() const;
    virtual bool IsLineHeightFixed() const;
    virtual bool IsLayoutOwnerManaged() const;
    virtual bool FindTateChuYokoRun(int32_t index, int32_t end, int32_t maxLength, SRange& out);
    virtual void NotifyFramesChanged(SRange frames, int32_t flag);
    virtual ZTTextUndo* CreateAttributeUndo(SRange range, int32_t kind);
    virtual void NotifyFramesFrom(int32_t index, int32_t kind);

    // ---- Overrides of the plain engine ----
    const ZTString* GetTextRef() const override;
    void SetTextRaw(const ZTString& text) override;
    void InsertRaw(int32_t position, const ZTString& text) override;
    void ReplaceRaw(const SRange& range, const ZTString& text) override;
    void EraseRaw(const SRange& range) override;
    void Relayout() override;
    void UpdateLinePitch() override;
    int32_t GetLineExtent() const override;
    int32_t GetLineHeight(int32_t line) const override;
    void GetLineOrigin(SPoint& out, int32_t line) override;
    void GetPositionPoint(SPoint& out, int32_t position) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    int32_t GetRangeAdvance(const SRange& range) override;
    void ScrollToCaret() override;
    void GetTextOrigin(SPoint& out, const SRect& area) override;
    void GetContentSize(SSize& out) const override;
    void GetTextAreaSize(SSize& out) const override;
    void ScaleLength(int32_t& length) override;
    void ScaleRect(SRect& rect) override;
    void ScalePoint(SPoint& point) override;
    void ScaleSize(SSize& size) override;
    void UnscaleLength(int32_t& length) override;
    void UnscaleRect(SRect& rect) override;
    void UnscalePoint(SPoint& point) override;
    void UnscaleSize(SSize& size) override;
    void ComputeCaretRect(SRect& out, int32_t x, int32_t y, const SRect& clip, bool endAdjustment) override;
    void GetSelectionRects(std::vector<SRect>& out) override;
    SRect GetCompositionWindowRect(const SRange& range) override;
    void DrawText(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip) override;
    void DrawSelection(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip, bool active) override;
    void DrawBackground(ZTGraphicContext& context, int32_t x, int32_t y, const SRect& clip) override;
    ZTTextUndo* CreateUndoRecord() override;
    ZTTextUndo* CreateRecordOfKind(int32_t kind) override;
    void ApplyRecord(ZTTextUndo* record) override;
    void AddUndo(ZTTextUndo* record) override;
    void AddRedo(ZTTextUndo* record) override;
    void UpdateTopUndo(int32_t kind, const SRange* range) override;
    void MergeUndoText(ZTTextUndo* record, ZTTextUndo* previous, bool append) override;
    void NotifyScrolled() override;
    bool Undo() override;
    bool Redo() override;
    bool Cut() override;
    bool Copy() override;
    bool Paste() override;
    bool Clear() override;
    bool SelectAll() override;
    bool CanClear() const override;
    void SelectAtPoint(int32_t x, int32_t y, bool press, int32_t modifiers) override;
    void SetFrame(const SRect& frame) override;
    void InvalidateRect(const SRect& rect) override;
    void InvalidateCaret() override;
    void InvalidateOldCaret(const SRect& oldCaret, int32_t oldScrollX, int32_t oldScrollY) override;
    void BeforeInvalidateRect(SRect& rect) override;
    void SetMouseCapture(bool on) override;
    void GetOwnerBounds(SRect& out) const override;
    void CommitComposition() override;
    uint32_t HandleMouseButton(ZTEvent& event) override;
    uint32_t HandleFocus(ZTEvent& event) override;

    // Plain accessors for the layout's tables.
    int32_t GetLineExtentEntry(int32_t line) const {
        return line >= 1 && line <= int32_t(m_lineExtents.size()) ? int32_t(m_lineExtents[size_t(line - 1)]) : 0;
    }
    int32_t GetFrameStart(int32_t i) const {
        return i >= 0 && i < int32_t(m_frameStarts.size()) ? m_frameStarts[size_t(i)] : 0;
    }

protected:
    // A double truncated toward zero into 32 bits, held at the ends of the range (NaN gives 0): sizes of
    // objects from clipboards and files can push sums past them.
    static int32_t ToInt32(double v) noexcept {
        if (!(v == v)) return 0;
        if (v >= 2147483647.0) return 2147483647;
        if (v <= -2147483648.0) return -2147483647 - 1;
        return int32_t(v);
    }
    // The extent of a line (bits 0 to 23), 0 outside the table.
    int32_t ExtentOf(int32_t line) const {
        return line >= 1 && line <= int32_t(m_lineExtents.size()) ? int32_t(m_lineExtents[size_t(line - 1)] & kExtentMask)
                                                                   : 0;
    }
    // Where a line's units end: where the following line begins; the last line ends with its paragraph.
    int32_t LineUnitsEnd(int32_t line) const;
    // The extents of lines [from, to) summed (1-based lines).
    int64_t SumExtents(int32_t from, int32_t to) const;
    // Kind-1 editing, run by run, of one field over a range; edit modifies a record in place.
    // wholeText runs after the undo record is made, before the runs change.
    template <class Record, class Edit>
    void EditRunByRun(int32_t kind, SRange target, int32_t undoKind, const Record& first, Edit edit,
                      const std::function<void()>& wholeText = {});
    void SelectionSetter(int32_t kind, bool clear, const void* payload, int32_t size, int32_t mode);
    void ParagraphSetter(int32_t kind, const void* payload, int32_t size);
    void LineMarkSetter(int32_t kind, int32_t styleBit, int32_t value);
    template <class Edit>
    void EditRichRuby(Edit edit);
    // Kind-15 run-by-run editing over the selection widened to paragraphs.
    template <class Edit>
    void EditLineSpacingField(const SRichParagraphLineSpacing& defaults, Edit edit);
    bool IsWholeText(SRange range) const { return range.start == 0 && range.length == Text().GetLength(); }
    // A line's alignment and line height from its paragraph runs.
    void LineAttributes(int32_t line, int32_t& alignment, int32_t& height);
    // Walks lines [first, last] from a block origin; draws the visible ones.
    void DrawLines(ZTGraphicContext& context, int32_t first, int32_t last, SPoint block, SPoint content,
                   const SRect& clip, const SRect* frame, int32_t flag, double scale);
    // A frame's lines: first and one past the last (1-based).
    void FrameLines(int32_t frame, int32_t& first, int32_t& end) const;
    void StoreExtent(int32_t line, uint32_t value);
    // The box of units [from, to) of an upright run: across the line as they stand, along it the run's one
    // ideograph.
    SRect UprightUnitsRect(SRange run, int32_t from, int32_t to);
    // The line extent of a run's font: its pixel size in line height mode 1, else the letter a across.
    int32_t RunLineExtent(const ZTFont& font) const;
    // The selection's first and last lines and its two ends, display-scaled.
    void SelectionEnds(int32_t& firstLine, int32_t& lastLine, SPoint& from, SPoint& to);
    // Fills a selection rectangle that meets the clip: -1 when it lies before the clip in line order, 1
    // after it, else 0.
    int32_t FillSelectionRect(ZTGraphicContext& context, const SRect& r, const SRect& clip, const ZTRGBColor& color);
    // Undo records of the whole-text settings (none for kinds 38 and 49) and of the owner's frame.
    ZTTextUndo* CaptureWholeTextUndo(int32_t kind);
    // The attribute record of CreateAttributeUndo for a range it has a snapshot for.
    ZTTextUndo* MakeAttributeRecord(SRange range, int32_t kind);
    void RestoreWholeText(ZTTextUndo* record);
    ZTTextUndo* CaptureFrameUndo(int32_t kind);
    void RestoreFrameUndo(ZTTextUndo* record);
    template <class Record>
    ZTTextUndo* IntSettingRecord(int32_t value);
    template <class Apply>
    void SettingWithUndo(int32_t kind, Apply apply);
    void PushWholeTextUndo(ZTTextUndo* record);
    void EraseForUndo(SRange range);
    template <class Command>
    bool AfterComposition(Command command);
    // The owner's answer to a notification, false without an owner.
    bool AskOwner(uint32_t senderId, ZTEvent& event);

    ZTRichString m_rich;
    int32_t m_frameMode = 0;
    SRichTextFrame m_textFrame;
    int32_t m_frameOffsetX = 20;
    int32_t m_frameOffsetY = 20;
    int32_t m_frameGap = 30;
    ZTRGBColor m_frameFillColor;
    ZTRGBColor m_frameSurroundColor;
    int32_t m_showControlMarks = 1;
    ZTRGBColor m_controlMarkColor;
    SRichParagraphSettings m_defaultParagraph;
    boost::container::small_vector<uint32_t, 4> m_lineExtents;
    int32_t m_frameCount = 1;
    boost::container::small_vector<int32_t, 4> m_frameStarts;
    // -1: no text edit waits to be announced.
    int32_t m_pendingChangeIndex = -1;
    double m_displayScale = 1.0;
    int32_t m_lineHeightMode = 0;
    int32_t m_tateChuYoko = 3;
    double m_rubyScale = 0.5;
    double m_lineSpace = 3.0;
    SRichRubyRecord m_defaultRuby;
    int32_t m_antiAlias = 0;
    int32_t m_alternateHalfMetrics = 1;
    int32_t m_frameType = 0;
    int32_t m_textAlignment = 0;
    int32_t m_textEdge = 0;
    std::pair<double, double> m_textEdgeSize{1.0, 0.0};
    ZTRGBColor m_textEdgeColor;
    int32_t m_backgroundMode = 0;
    ZTRGBColor m_backgroundColor;
    ZTChannel m_backgroundOpacity;
    int32_t m_wrapInFrame = 0;
    int32_t m_frameAlignment = 0;
    std::pair<int32_t, int32_t> m_optionWords{0, 0};
};

} // namespace Zantor
