// The attributed-text engine: whole-text settings, attribute run access and the setters that change the
// attributes of the selection.
#include "framework/ui/text/ZTRichTextInput.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "framework/foundation/ZTMath.h"
#include "framework/ui/text/RichRunWalk.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTMixedFont.h"
#include "framework/ui/text/ZTTextUndo.h"

namespace Zantor {

// Turns edits of the current selection into changes of the run lists held in m_rich, and keeps the
// whole-text settings beside them. A selection edit makes its undo record first, then writes or
// clears runs through m_rich, and ends in CommitAttributeChange, which lays the text out again and
// files the record. Edits of one field go through EditRunByRun, which fills the range and then
// puts the earlier runs back with that field changed. When the selection is the whole text, face,
// size and colour move into the base settings and the runs give theirs up. The Set...Run and
// Clear...Runs forwarders go straight to m_rich and skip the undo and layout steps.
ZTIdentifier ZTRichTextInput::RichTextDrawObject;
ZTIdentifier ZTRichTextInput::RichTextFramesChanged;
ZTIdentifier ZTRichTextInput::RichTextCompositionRect;
ZTIdentifier ZTRichTextInput::RichTextParamRect;
ZTIdentifier ZTRichTextInput::RichTextParamGraphicContext;
ZTIdentifier ZTRichTextInput::RichTextParamPosition;
ZTIdentifier ZTRichTextInput::RichTextParamExtent;
ZTIdentifier ZTRichTextInput::RichTextParamIndex;
ZTIdentifier ZTRichTextInput::RichTextParamObjectSize;
ZTIdentifier ZTRichTextInput::RichTextParamFrameRect;
ZTIdentifier ZTRichTextInput::RichTextParamScale;
ZTIdentifier ZTRichTextInput::RichTextParamFirstFrame;
ZTIdentifier ZTRichTextInput::RichTextParamFrames;
ZTIdentifier ZTRichTextInput::RichTextParamFrameFlag;

namespace {

// Payload bytes of the records the run-by-run setters edit.
std::vector<uint8_t> PayloadOf(const SRichCharacterAttributes& r) {
    // Write is given no capacity, so the buffer has to be sized from the same record, unchanged,
    // just before it.
    std::vector<uint8_t> b(size_t(r.GetPayloadSize()));
    r.Write(b.data());
    return b;
}
std::vector<uint8_t> PayloadOf(const SRichParagraphSettings& r) {
    std::vector<uint8_t> b(size_t(r.GetPayloadSize()));
    r.Write(b.data());
    return b;
}
std::vector<uint8_t> PayloadOf(const SRichParagraphLineSpacing& r) {
    // This record has one fixed payload size, so nothing has to be asked of the record itself.
    std::vector<uint8_t> b(SRichParagraphLineSpacing::kPayloadSize);
    r.Write(b.data());
    return b;
}
std::vector<uint8_t> PayloadOf(const std::pair<double, double>& r) {
    // A pair is stored as two 8-byte doubles, the first at byte 0 and the second at byte 8. The
    // RecordFrom overload for pairs reads the same layout, so the two must change together.
    std::vector<uint8_t> b(16);
    rich::PutDouble(b.data(), r.first);
    rich::PutDouble(b.data() + 8, r.second);
    return b;
}
void RecordFrom(const uint8_t* p, int32_t size, SRichCharacterAttributes& r) { r.Read(p, size); }
void RecordFrom(const uint8_t* p, int32_t size, SRichParagraphSettings& r) { r.Read(p, size); }
void RecordFrom(const uint8_t* p, int32_t size, SRichParagraphLineSpacing& r) { r.Read(p, size); }
// A short payload is accepted: the half that is not there in full reads as 0.0. With 8 to 15
// bytes, for example, the first value is read and the second becomes 0.0.
void RecordFrom(const uint8_t* p, int32_t size, std::pair<double, double>& r) {
    r.first = size >= 8 ? rich::GetDouble(p) : 0.0;
    r.second = size >= 16 ? rich::GetDouble(p + 8) : 0.0;
}

// Serves the records that come with their own count, whose payload grows with their content. It
// has its own name, apart from the PayloadOf overloads that EditRunByRun picks by record type.
template <class Record>
std::vector<uint8_t> PayloadOfCounted(const Record& r) {
    std::vector<uint8_t> b(size_t(r.GetPayloadSize()));
    r.Write(b.data());
    return b;
}

// The part of an overlapping run a run-by-run edit changes: the run whole when it equals the target, else
// its intersection with the target (at a caret, the empty range there); false for runs beside it.
bool ClipToTarget(const rich::Head& h, SRange target, SRange& out) {
    // The run's own range is put in `out` before the tests, so after a false result `out` holds a
    // range that must not be used.
    out = SRange{h.start, h.length};
    if (h.start == target.start && h.length == target.length) return true;
    // The sum is made in 64 bits, so a target near the top of the int32 range cannot overflow.
    const int64_t tEnd = int64_t(target.start) + target.length;
    // A run that merely touches the target is beside it, but an empty run at the target's start
    // counts. For target start 5, length 5: a run at 2 of length 3 ends at 5 and is refused, while
    // an empty run at 5 passes and comes out as start 5, length 0.
    if (h.End() <= target.start && !(h.length == 0 && h.start == target.start)) return false;
    // The same rule at the far end, with an exception for a caret: with the target at 5 and length
    // 0, a run starting at 5 is accepted and cut to the empty range at 5.
    if (h.start >= tEnd && !(target.length == 0 && h.start == target.start)) return false;
    // The later start and the earlier end bound the shared part. Target start 5, length 5, and a
    // run at 8 of length 4 give 8 and 10, so start 8, length 2.
    const int64_t s = std::max<int64_t>(h.start, target.start);
    const int64_t e = std::min<int64_t>(h.End(), tEnd);
    out = SRange{int32_t(s), int32_t(std::max<int64_t>(e - s, 0))};
    return true;
}

// Decides whether a spacing or percent value counts as zero and clears runs instead of writing
// one. Both bounds are exclusive, and a NaN fails the comparison, so it is treated as a value to
// write.
bool NearZero(double v) { return v > -1e-8 && v < 1e-8; }

// Ruby measures are kept as whole hundredths in 16 bits: 1.25 becomes 125. The result has to fit
// an int16_t, so callers must stay within about -327.68 to 327.67.
int16_t Hundredths(double v) { return int16_t(RoundToNearest(v * 100.0)); }

} // namespace

ZTRichTextInput::ZTRichTextInput()
    : m_frameFillColor(uint8_t(255), uint8_t(255), uint8_t(255)),
      m_frameSurroundColor(uint8_t(200), uint8_t(200), uint8_t(220)),
      m_controlMarkColor(uint8_t(160), uint8_t(160), uint8_t(160)),
      m_textEdgeColor(uint8_t(255), uint8_t(255), uint8_t(255)),
      m_backgroundColor(uint8_t(0), uint8_t(0), uint8_t(0)) {
    // The text source is the string inside m_rich, not a copy, so edits made through m_rich are
    // made on the very string that was handed over here.
    SetTextSource(&m_rich.GetText());
    // The fractional line space starts from the existing m_lineSpacing value, so that GetLineSpace
    // agrees with it before anyone calls SetLineSpace.
    m_lineSpace = double(m_lineSpacing);
    m_defaultRuby.size = 50;
    m_backgroundOpacity.Set8(128);
    m_margins = SSize{0, 0};
}

// m_rich is destroyed right after this body, so the pointer given out in the constructor is
// withdrawn while the string still exists.
ZTRichTextInput::~ZTRichTextInput() { SetTextSource(nullptr); }

// ---- Access and text hooks ------------------------------------------------------------------------------

ZTRichString* ZTRichTextInput::GetRichString() { return &m_rich; }
// Hands out the live object for writing. A change made through this pointer does not pass through
// CommitAttributeChange, so layout and undo are left to the caller.
ZTRichString* ZTRichTextInput::AccessRichString() { return &m_rich; }
const ZTString* ZTRichTextInput::GetTextRef() const { return &m_rich.GetText(); }

// No mixed-font pass follows here, unlike in the insert and replace hooks below.
void ZTRichTextInput::SetTextRaw(const ZTString& text) { m_rich.SetText(text); }

void ZTRichTextInput::InsertRaw(int32_t position, const ZTString& text) {
    // The text goes in first because the range of the font pass is counted in the new text: three
    // units inserted at 10 are then found at start 10, length 3.
    m_rich.InsertText(position, text);
    SetMixedFontInfo(SRange{position, text.GetLength()});
}

void ZTRichTextInput::ReplaceRaw(const SRange& range, const ZTString& text) {
    m_rich.ReplaceText(range, text);
    // The length is that of the new text, not of the range replaced. Five units at 10 replaced by
    // two give start 10, length 2; using the old length would take in three units that were not
    // part of the edit.
    SetMixedFontInfo(SRange{range.start, text.GetLength()});
}

// Deleting brings in no new units, so there is no range to run the font pass over.
void ZTRichTextInput::EraseRaw(const SRange& range) { m_rich.DeleteText(range); }

void ZTRichTextInput::SetMixedFontInfo(SRange range) {
    // The font list is the host's: without one there is nothing to apply.
    try {
        // Both a null result and a ZTException end the pass quietly, so a text edit still goes
        // through when no font list can be had.
        if (!ZTFontList::GetInstalled()) return;
    } catch (const ZTException&) {
        return;
    }
    SMixedFontContext context;
    context.useBaseStyle = 1;
    // The base font is taken from m_font at the time of the call, so a caller that also changes
    // m_font has to mind the order.
    context.baseFont.Assign(m_font);
    m_rich.ApplyMixedFonts(range, context);
}

// ---- Frame and whole-text settings -----------------------------------------------------------------------

void ZTRichTextInput::SetTextFrame(int32_t mode, const SRichTextFrame& frame) {
    // Mode, frame and scroll position are all set before Relayout, so that the pass does not meet
    // a new frame with an old mode. The scroll position goes back to the origin because the old
    // offset was measured in the old frame.
    m_frameMode = mode;
    m_textFrame = frame;
    m_scroll = SPoint{0, 0};
    Relayout();
}

int32_t ZTRichTextInput::GetTextFrame(SRichTextFrame& out) const {
    out = m_textFrame;
    return m_frameMode;
}

void ZTRichTextInput::GetTextFrameRecord(SRichTextFrame& out) const { out = m_textFrame; }

void ZTRichTextInput::SetDefaultParagraphSettings(const SRichParagraphSettings& settings) {
    // The record is kept whole for the getter, while its alignment and line space are also passed
    // on to the whole-text settings. SetLineSpace does not write back here, so after a later call
    // to it the getter still returns the record as it was given.
    m_defaultParagraph = settings;
    SetAlignment(settings.alignment);
    SetLineSpace(settings.lineSpace);
}

void ZTRichTextInput::GetDefaultParagraphSettings(SRichParagraphSettings& out) const { out = m_defaultParagraph; }
double ZTRichTextInput::GetDisplayScale() const { return m_displayScale; }
// From here to SetOptionWords the setters store their value and do nothing more: none calls
// Relayout or InvalidateAll. A caller who wants to see the effect at once has to start that
// itself.
void ZTRichTextInput::SetTateChuYoko(int32_t length) { m_tateChuYoko = length; }
int32_t ZTRichTextInput::GetTateChuYoko() const { return m_tateChuYoko; }
void ZTRichTextInput::SetAntiAlias(int32_t mode) { m_antiAlias = mode; }
int32_t ZTRichTextInput::GetAntiAlias() const { return m_antiAlias; }
void ZTRichTextInput::SetFrameType(int32_t type) { m_frameType = type; }
int32_t ZTRichTextInput::GetFrameType() const { return m_frameType; }
void ZTRichTextInput::SetTextAlignment(int32_t alignment) { m_textAlignment = alignment; }
int32_t ZTRichTextInput::GetTextAlignment() const { return m_textAlignment; }
void ZTRichTextInput::SetAlternateHalfMetrics(int32_t on) { m_alternateHalfMetrics = on; }
int32_t ZTRichTextInput::GetAlternateHalfMetrics() const { return m_alternateHalfMetrics; }
void ZTRichTextInput::SetTextEdge(int32_t mode) { m_textEdge = mode; }
int32_t ZTRichTextInput::GetTextEdge() const { return m_textEdge; }
void ZTRichTextInput::SetTextEdgeSize(const std::pair<double, double>& size) { m_textEdgeSize = size; }
std::pair<double, double> ZTRichTextInput::GetTextEdgeSize() const { return m_textEdgeSize; }
void ZTRichTextInput::SetTextEdgeColor(const ZTRGBColor& color) { m_textEdgeColor = color; }
ZTRGBColor ZTRichTextInput::GetTextEdgeColor() const { return m_textEdgeColor; }
void ZTRichTextInput::SetBackgroundMode(int32_t mode) { m_backgroundMode = mode; }
int32_t ZTRichTextInput::GetBackgroundMode() const { return m_backgroundMode; }
void ZTRichTextInput::SetBackgroundColor(const ZTRGBColor& color) { m_backgroundColor = color; }
ZTRGBColor ZTRichTextInput::GetBackgroundColor() const { return m_backgroundColor; }
void ZTRichTextInput::SetBackgroundOpacity(const ZTChannel& opacity) { m_backgroundOpacity = opacity; }
ZTChannel ZTRichTextInput::GetBackgroundOpacity() const { return m_backgroundOpacity; }
void ZTRichTextInput::SetRubyScale(double scale) { m_rubyScale = scale; }
double ZTRichTextInput::GetRubyScale() const { return m_rubyScale; }
void ZTRichTextInput::SetWrapInFrame(int32_t wrap) { m_wrapInFrame = wrap; }
int32_t ZTRichTextInput::GetWrapInFrame() const { return m_wrapInFrame; }
void ZTRichTextInput::SetFrameAlignment(int32_t alignment) { m_frameAlignment = alignment; }
int32_t ZTRichTextInput::GetFrameAlignment() const { return m_frameAlignment; }
void ZTRichTextInput::SetOptionWords(int32_t first, int32_t second) { m_optionWords = {first, second}; }
std::pair<int32_t, int32_t> ZTRichTextInput::GetOptionWords() const { return m_optionWords; }

void ZTRichTextInput::SetLineSpace(double space) {
    // The exact value is kept for GetLineSpace, while SetLineSpacing gets a whole number: with
    // 12.4 the getter returns 12.4 and the line spacing is set to 12. Setting the spacing by
    // another route would leave the two apart.
    m_lineSpace = space;
    SetLineSpacing(RoundToNearest(space));
}

double ZTRichTextInput::GetLineSpace() const { return m_lineSpace; }

void ZTRichTextInput::SetDefaultRichRuby(const SRichRubyRecord& record) { m_defaultRuby = record; }
void ZTRichTextInput::GetDefaultRichRuby(SRichRubyRecord& out) const { out = m_defaultRuby; }
// The record holds the size in 16 bits, so the argument has to lie between 0 and 65535 to be read
// back unchanged.
void ZTRichTextInput::SetDefaultRichRubySize(int32_t size) { m_defaultRuby.size = uint16_t(size); }
int32_t ZTRichTextInput::GetDefaultRichRubySize() const { return m_defaultRuby.size; }

bool ZTRichTextInput::SetDefaultRichRubyFaceName(const ZTString& name) {
    return RubyRecordSetFaceName(m_defaultRuby, name);
}

bool ZTRichTextInput::GetDefaultRichRubyFaceName(ZTString& out) const {
    return RubyRecordGetFaceName(m_defaultRuby, out);
}

void ZTRichTextInput::SetDefaultRichRubyAlignment(int32_t alignment) { RubyRecordSetAlignment(m_defaultRuby, alignment); }
int32_t ZTRichTextInput::GetDefaultRichRubyAlignment() const { return RubyRecordGetAlignment(m_defaultRuby); }
void ZTRichTextInput::SetDefaultRichRubyPlacementMode(int32_t mode) { RubyRecordSetPlacementMode(m_defaultRuby, mode); }
int32_t ZTRichTextInput::GetDefaultRichRubyPlacementMode() const { return RubyRecordGetPlacementMode(m_defaultRuby); }

int32_t ZTRichTextInput::SetDefaultRichRubyFirstLength(double length) {
    // Returns the stored hundredths, not the argument: 1.234 is stored and returned as 123, and
    // the getter then gives 1.23. The second length and the placement value work the same way.
    return m_defaultRuby.firstLength = Hundredths(length);
}
double ZTRichTextInput::GetDefaultRichRubyFirstLength() const { return m_defaultRuby.firstLength / 100.0; }
int32_t ZTRichTextInput::SetDefaultRichRubySecondLength(double length) {
    return m_defaultRuby.secondLength = Hundredths(length);
}
double ZTRichTextInput::GetDefaultRichRubySecondLength() const { return m_defaultRuby.secondLength / 100.0; }
int32_t ZTRichTextInput::SetDefaultRichRubyPlacementValue(double value) {
    return m_defaultRuby.placementValue = Hundredths(value);
}
double ZTRichTextInput::GetDefaultRichRubyPlacementValue() const { return m_defaultRuby.placementValue / 100.0; }

// The colour, gap, mark and line-height setters from here on also just store their value, with no
// layout or redraw.
void ZTRichTextInput::SetFrameSurroundColor(const ZTRGBColor& color) { m_frameSurroundColor = color; }
ZTRGBColor ZTRichTextInput::GetFrameSurroundColor() const { return m_frameSurroundColor; }
void ZTRichTextInput::SetFrameFillColor(const ZTRGBColor& color) { m_frameFillColor = color; }
ZTRGBColor ZTRichTextInput::GetFrameFillColor() const { return m_frameFillColor; }
void ZTRichTextInput::SetFrameGap(int32_t gap) { m_frameGap = gap; }
int32_t ZTRichTextInput::GetFrameGap() const { return m_frameGap; }
void ZTRichTextInput::SetShowControlMarks(int32_t on) { m_showControlMarks = on; }
int32_t ZTRichTextInput::GetShowControlMarks() const { return m_showControlMarks; }
void ZTRichTextInput::SetControlMarkColor(const ZTRGBColor& color) { m_controlMarkColor = color; }
ZTRGBColor ZTRichTextInput::GetControlMarkColor() const { return m_controlMarkColor; }
void ZTRichTextInput::SetLineHeightMode(int32_t mode) { m_lineHeightMode = mode; }
int32_t ZTRichTextInput::GetLineHeightMode() const { return m_lineHeightMode; }
// This and the next test read the same mode, so at most one of them holds: 1 answers here, 2
// answers below, and with any other mode both are false.
bool ZTRichTextInput::IsLineHeightFixed() const { return m_lineHeightMode == 1; }
bool ZTRichTextInput::IsLayoutOwnerManaged() const { return m_lineHeightMode == 2; }

// ---- Attribute runs ----------------------------------------------------------------------------------------

bool ZTRichTextInput::SetCharacterAttributesRun(SRange r, int32_t mode, const SRichCharacterAttributes& record) {
    // The forwarders in this section change or read m_rich directly. They make no undo record, do
    // not lay out and send no notification, which lets InsertInlineObject use one inside its own
    // sequence. For an edit by the user, the selection setters further down are the ones to call.
    return m_rich.SetCharacterAttributesRun(r, mode, record);
}
bool ZTRichTextInput::ClearCharacterAttributesRuns(SRange r) { return m_rich.ClearCharacterAttributesRuns(r); }
bool ZTRichTextInput::GetCharacterAttributes(int32_t i, SRichCharacterAttributes& out, SRange* r) {
    // The m_rich getters return a number, and a result of zero or below is reported as not found.
    // The other run getters here make the same reduction.
    return m_rich.GetCharacterAttributes(i, out, r) > 0;
}
bool ZTRichTextInput::SetMixedFontRun(SRange r, int32_t mode, const SRichCharacterAttributes& record) {
    return m_rich.SetMixedFontRun(r, mode, record);
}
bool ZTRichTextInput::ClearMixedFontRuns(SRange r) { return m_rich.ClearMixedFontRuns(r); }
bool ZTRichTextInput::GetMixedFontRun(int32_t i, SRichCharacterAttributes& out, SRange* r) {
    return m_rich.GetMixedFontRun(i, out, r) > 0;
}
bool ZTRichTextInput::SetCharacterScaleRun(SRange r, int32_t mode, const std::pair<double, double>& scale) {
    return m_rich.SetCharacterScaleRun(r, mode, scale);
}
bool ZTRichTextInput::ClearCharacterScaleRuns(SRange r) { return m_rich.ClearCharacterScaleRuns(r); }
bool ZTRichTextInput::GetCharacterScaleRun(int32_t i, std::pair<double, double>& out, SRange* r) {
    return m_rich.GetCharacterScaleRun(i, out, r) > 0;
}
bool ZTRichTextInput::SetParagraphAlignmentRun(SRange r, int32_t mode, int value) {
    return m_rich.SetParagraphAlignmentRun(r, mode, value);
}
bool ZTRichTextInput::ClearParagraphAlignmentRuns(SRange r) { return m_rich.ClearParagraphAlignmentRuns(r); }
bool ZTRichTextInput::GetParagraphAlignmentRun(int32_t i, int& out, SRange* r) {
    return m_rich.GetParagraphAlignmentRun(i, out, r) > 0;
}
bool ZTRichTextInput::SetParagraphLineSpacingRun(SRange r, int32_t mode, const SRichParagraphLineSpacing& record) {
    // This record is passed field by field, so a field added to SRichParagraphLineSpacing would
    // not reach m_rich through this call until it is added here as well.
    return m_rich.SetParagraphLineSpacingRun(r, mode, record.mode, record.length, record.percent);
}
bool ZTRichTextInput::ClearParagraphLineSpacingRuns(SRange r) { return m_rich.ClearParagraphLineSpacingRuns(r); }
bool ZTRichTextInput::GetParagraphLineSpacingRun(int32_t i, SRichParagraphLineSpacing& out, SRange* r) {
    return m_rich.GetParagraphLineSpacingRun(i, out, r) > 0;
}
bool ZTRichTextInput::SetTextValueRun(SRange r, int32_t mode, const SRichTextValue& record) {
    return m_rich.SetTextValueRun(r, mode, record);
}
bool ZTRichTextInput::ClearTextValueRuns(SRange r) { return m_rich.ClearTextValueRuns(r); }
bool ZTRichTextInput::GetTextValueRun(int32_t i, SRichTextValue& out, SRange* r) {
    return m_rich.GetTextValueRun(i, out, r) > 0;
}
bool ZTRichTextInput::SetInlineObject(SRange r, int32_t mode, const void* record, int32_t size) {
    return m_rich.SetInlineObject(r, mode, record, size);
}
bool ZTRichTextInput::ClearInlineObjects(SRange r) { return m_rich.ClearInlineObjects(r); }
bool ZTRichTextInput::GetInlineObject(int32_t i, void* out, int32_t capacity, SRange* r) {
    return m_rich.GetInlineObject(i, out, capacity, r) > 0;
}
bool ZTRichTextInput::SetShortValue6Run(SRange r, int32_t mode, int value) { return m_rich.SetShortValue6Run(r, mode, value); }
bool ZTRichTextInput::ClearShortValue6Runs(SRange r) { return m_rich.ClearShortValue6Runs(r); }
bool ZTRichTextInput::GetShortValue6Run(int32_t i, int& out, SRange* r) { return m_rich.GetShortValue6Run(i, out, r) > 0; }
bool ZTRichTextInput::SetUnitRun(SRange r, int32_t mode, const SRichUnitRun& record) {
    return m_rich.SetUnitRun(r, mode, record);
}
bool ZTRichTextInput::ClearUnitRuns(SRange r) { return m_rich.ClearUnitRuns(r); }
bool ZTRichTextInput::GetUnitRun(int32_t i, SRichUnitRun& out, SRange* r) { return m_rich.GetUnitRun(i, out, r) > 0; }
bool ZTRichTextInput::SetLineSpaceRun(SRange r, int32_t mode, const SRichParagraphSettings& record) {
    return m_rich.SetLineSpaceRun(r, mode, record);
}
bool ZTRichTextInput::ClearLineSpaceRuns(SRange r) { return m_rich.ClearLineSpaceRuns(r); }
bool ZTRichTextInput::GetLineSpaceRun(int32_t i, SRichParagraphSettings& out, SRange* r) {
    return m_rich.GetLineSpaceRun(i, out, r) > 0;
}
bool ZTRichTextInput::SetRubyRun(SRange r, int32_t mode, const SRichRuby& record) { return m_rich.SetRubyRun(r, mode, record); }
bool ZTRichTextInput::ClearRubyRuns(SRange r) { return m_rich.ClearRubyRuns(r); }
bool ZTRichTextInput::GetRubyRun(int32_t i, SRichRuby& out, SRange* r) { return m_rich.GetRubyRun(i, out, r) > 0; }
bool ZTRichTextInput::SetRichRubyRun(SRange r, int32_t mode, const SRichRubyRecord& record) {
    return m_rich.SetRichRubyRun(r, mode, record);
}
bool ZTRichTextInput::ClearRichRubyRuns(SRange r) { return m_rich.ClearRichRubyRuns(r); }
bool ZTRichTextInput::GetRichRubyRun(int32_t i, SRichRubyRecord& out, SRange* r) {
    return m_rich.GetRichRubyRun(i, out, r) > 0;
}
bool ZTRichTextInput::SetUnderlineRun(SRange r, int32_t mode, int value) { return m_rich.SetUnderlineRun(r, mode, value); }
bool ZTRichTextInput::ClearUnderlineRuns(SRange r) { return m_rich.ClearUnderlineRuns(r); }
bool ZTRichTextInput::GetUnderlineRun(int32_t i, int& out, SRange* r) { return m_rich.GetUnderlineRun(i, out, r) > 0; }
bool ZTRichTextInput::SetStrikeoutRun(SRange r, int32_t mode, int value) { return m_rich.SetStrikeoutRun(r, mode, value); }
bool ZTRichTextInput::ClearStrikeoutRuns(SRange r) { return m_rich.ClearStrikeoutRuns(r); }
bool ZTRichTextInput::GetStrikeoutRun(int32_t i, int& out, SRange* r) { return m_rich.GetStrikeoutRun(i, out, r) > 0; }
bool ZTRichTextInput::SetShortValue14Run(SRange r, int32_t mode, int value) {
    return m_rich.SetShortValue14Run(r, mode, value);
}
bool ZTRichTextInput::ClearShortValue14Runs(SRange r) { return m_rich.ClearShortValue14Runs(r); }
bool ZTRichTextInput::GetShortValue14Run(int32_t i, int& out, SRange* r) { return m_rich.GetShortValue14Run(i, out, r) > 0; }
bool ZTRichTextInput::SetCharacterSpacingRun(SRange r, int32_t mode, double value) {
    return m_rich.SetCharacterSpacingRun(r, mode, value);
}
bool ZTRichTextInput::ClearCharacterSpacingRuns(SRange r) { return m_rich.ClearCharacterSpacingRuns(r); }
bool ZTRichTextInput::GetCharacterSpacingRun(int32_t i, double& out, SRange* r) {
    return m_rich.GetCharacterSpacingRun(i, out, r) > 0;
}
bool ZTRichTextInput::SetPercentValue17Run(SRange r, int32_t mode, double value) {
    return m_rich.SetPercentValue17Run(r, mode, value);
}
bool ZTRichTextInput::ClearPercentValue17Runs(SRange r) { return m_rich.ClearPercentValue17Runs(r); }
bool ZTRichTextInput::GetPercentValue17Run(int32_t i, double& out, SRange* r) {
    return m_rich.GetPercentValue17Run(i, out, r) > 0;
}
bool ZTRichTextInput::SetTateChuYokoRun(SRange r, int32_t mode, int value) { return m_rich.SetTateChuYokoRun(r, mode, value); }
bool ZTRichTextInput::ClearTateChuYokoRuns(SRange r) { return m_rich.ClearTateChuYokoRuns(r); }
bool ZTRichTextInput::GetTateChuYokoRun(int32_t i, int& out, SRange* r) { return m_rich.GetTateChuYokoRun(i, out, r) > 0; }

namespace {

// Reads the run at a given position in the list into a record. The head and up to `cap` payload
// bytes are copied out in one piece, then the range and the payload size are decoded from the
// copied head. When the index is negative or past the last run, `out` and `range` stay as they
// were.
template <class Record>
bool CountedRunByIndex(const ZTData& list, int32_t i, int32_t cap, Record& out, SRange& range) {
    if (i < 0) return false;
    std::vector<uint8_t> bytes(size_t(rich::kHead + cap), 0);
    if (!ZTRichString::RunAt(list, i, bytes.data(), int32_t(bytes.size()))) return false;
    // The head gives the payload size as stored, which can be larger than what RunAt copied.
    const int32_t size = rich::Get32(bytes.data() + 12);
    range = SRange{rich::Get32(bytes.data()), rich::Get32(bytes.data() + 4)};
    out = Record();
    // Reading stops at the smaller of the two sizes, so it stays inside the buffer: with a cap of
    // 1000 and a stored size of 1200, 1000 bytes are read.
    out.Read(bytes.data() + rich::kHead, std::min(size, cap));
    return true;
}

} // namespace

bool ZTRichTextInput::GetTextValueRunByIndex(int32_t i, SRichTextValue& out, SRange& range) {
    // std::as_const selects the const GetRunList, so a plain read does not ask for a writable
    // list.
    return CountedRunByIndex(std::as_const(m_rich).GetRunList(ZTRichString::kTextValue), i, 1000, out, range);
}
int32_t ZTRichTextInput::CountTextValueRuns() { return m_rich.CountRuns(ZTRichString::kTextValue); }
bool ZTRichTextInput::GetUnitRunByIndex(int32_t i, SRichUnitRun& out, SRange& range) {
    return CountedRunByIndex(std::as_const(m_rich).GetRunList(ZTRichString::kUnitRun), i, 1018, out, range);
}
int32_t ZTRichTextInput::CountUnitRuns() { return m_rich.CountRuns(ZTRichString::kUnitRun); }

void ZTRichTextInput::InsertInlineObject(int32_t index, const std::vector<uint8_t>& record) {
    // A pending composition is settled first, because committing it can change the text that
    // `index` and the new selection refer to.
    CommitCompositionBeforeEdit();
    SetSelection(SRange{index, 0});
    // A run needs a unit of text to cover, so one space is inserted and the object is laid over
    // exactly that unit, at start `index`, length 1.
    InsertText(ZTString(u" "));
    // With an empty record the space is still inserted, but it carries no object.
    if (!record.empty()) SetInlineObject(SRange{index, 1}, 2, record.data(), int32_t(record.size()));
    Relayout();
    ScrollToCaret();
    NotifySelectionChanged();
    InvalidateAll();
}

// ---- Range setters -----------------------------------------------------------------------------------------

ZTTextUndo* ZTRichTextInput::MakeSelectionUndo() { return CreateUndoRecord(); }

// Common ending of the attribute edits. The record must have been made before the runs were
// changed, since by now the old state is gone from m_rich.
void ZTRichTextInput::CommitAttributeChange(ZTTextUndo* record) {
    Relayout();
    NotifyTextChanged();
    // Scrolling follows Relayout because the caret's place depends on the new layout.
    ScrollToCaret();
    // Typing is closed before the record is added, so that the attribute change stands as its own
    // undo step and later typing does not continue the earlier one.
    EndTyping();
    AddUndo(record);
    // The steps waiting to be redone were made against the state before this change, so they
    // cannot be kept.
    ClearRedo();
}

void ZTRichTextInput::SelectionSetter(int32_t kind, bool clear, const void* payload, int32_t size, int32_t mode) {
    // The selection is copied, so the undo record and the run change work on the same range
    // whatever the calls in between do to m_selection.
    const SRange s = m_selection;
    ZTTextUndo* undo = MakeAttributeUndo(s, kind);
    // When `clear` is set, the payload, its size and the mode are not used; the callers pass them
    // anyway so that the decision stays a single flag.
    if (clear) m_rich.ClearKindRuns(kind, s);
    else m_rich.SetKindRun(kind, s, mode, payload, size);
    CommitAttributeChange(undo);
    InvalidateAll();
}

void ZTRichTextInput::ParagraphSetter(int32_t kind, const void* payload, int32_t size) {
    const SRange s = m_selection;
    // Paragraph attributes cover whole paragraphs, so the range is widened first. With the caret
    // at 12 in a paragraph from 10 to 18, the run is written at start 10, length 8, and the caret
    // is put back at 12.
    const SRange p = m_rich.GetParagraphRange(s);
    // The widened range stays selected while the undo record is made and committed. The caller's
    // selection is restored after that, so moving the restore up would change what is selected
    // during those steps.
    SetSelection(p);
    ZTTextUndo* undo = MakeAttributeUndo(p, kind);
    m_rich.SetKindRun(kind, p, 2, payload, size);
    CommitAttributeChange(undo);
    SetSelection(s);
    InvalidateAll();
}

void ZTRichTextInput::SetCharacterAttributes(const SRichCharacterAttributes& record) {
    // One complete record is written over the selection, so differences between the earlier runs
    // there are lost. SetFontFace, SetFontSize and SetCharacterColor change their own field and
    // carry the others over.
    const auto b = PayloadOf(record);
    SelectionSetter(ZTRichString::kCharacterAttributes, false, b.data(), int32_t(b.size()), 2);
}

void ZTRichTextInput::SetCharacterScale(const std::pair<double, double>& scale) {
    const auto b = PayloadOf(scale);
    SelectionSetter(ZTRichString::kCharacterScale, false, b.data(), int32_t(b.size()), 2);
}

void ZTRichTextInput::SetParagraphAlignment(int32_t alignment) {
    uint8_t b[2];
    rich::Put16(b, uint16_t(alignment));
    ParagraphSetter(ZTRichString::kParagraphAlignment, b, 2);
}

void ZTRichTextInput::SetParagraphLineSpacing(const SRichParagraphLineSpacing& record) {
    const auto b = PayloadOf(record);
    ParagraphSetter(ZTRichString::kParagraphLineSpacing, b.data(), int32_t(b.size()));
}

void ZTRichTextInput::SetParagraphSettings(const SRichParagraphSettings& record) {
    const auto b = PayloadOf(record);
    ParagraphSetter(ZTRichString::kParagraphSettings, b.data(), int32_t(b.size()));
}

void ZTRichTextInput::SetShortValue6(int32_t value) {
    uint8_t b[2];
    rich::Put16(b, uint16_t(value));
    // Zero means no run, and it is tested after narrowing to 16 bits, because that is what would
    // be stored: 65536 becomes 0 and clears too.
    SelectionSetter(ZTRichString::kShortValue6, uint16_t(value) == 0, b, 2, 2);
}

void ZTRichTextInput::SetShortValue14(int32_t value) {
    uint8_t b[2];
    rich::Put16(b, uint16_t(value));
    // Zero clears over a real selection, but at a caret it is written as a run. An explicit zero
    // can thus be set at a caret where a clear would have no units to act on.
    SelectionSetter(ZTRichString::kShortValue14, uint16_t(value) == 0 && m_selection.length > 0, b, 2, 2);
}

void ZTRichTextInput::SetCharacterSpacing(double value) {
    uint8_t b[8];
    rich::PutDouble(b, value);
    // A value within 1e-8 of zero removes the runs, so a rounding remainder does not leave a run
    // behind that has no visible effect.
    SelectionSetter(ZTRichString::kCharacterSpacing, NearZero(value), b, 8, 2);
}

void ZTRichTextInput::SetPercentValue17(double value) {
    uint8_t b[8];
    rich::PutDouble(b, value);
    SelectionSetter(ZTRichString::kPercentValue17, NearZero(value), b, 8, 2);
}

void ZTRichTextInput::MarkTateChuYoko(int32_t value) {
    uint8_t b[2];
    rich::Put16(b, uint16_t(value));
    // Mode 0 is passed here and for rich ruby, while the other selection setters pass 2.
    SelectionSetter(ZTRichString::kTateChuYoko, uint16_t(value) == 0, b, 2, 0);
}

void ZTRichTextInput::SetTextValue(const SRichTextValue& record) {
    const auto b = PayloadOfCounted(record);
    // A record that counts no content clears the selection's runs instead of storing an empty one.
    // MarkUnitRun and SetRuby follow the same rule.
    SelectionSetter(ZTRichString::kTextValue, record.count == 0, b.data(), int32_t(b.size()), 2);
}

void ZTRichTextInput::MarkUnitRun(const SRichUnitRun& record) {
    const auto b = PayloadOfCounted(record);
    SelectionSetter(ZTRichString::kUnitRun, record.count == 0, b.data(), int32_t(b.size()), 2);
}

void ZTRichTextInput::SetRuby(const SRichRuby& record) {
    const auto b = PayloadOfCounted(record);
    SelectionSetter(ZTRichString::kRuby, record.count == 0, b.data(), int32_t(b.size()), 2);
}

void ZTRichTextInput::SetRichRuby(const SRichRubyRecord& record) {
    std::vector<uint8_t> b(size_t(record.GetPayloadSize()));
    record.Write(b.data());
    // Rich ruby is judged by its text length: without text there is nothing to show above the base
    // text, so the runs are cleared whatever the rest of the record says.
    SelectionSetter(ZTRichString::kRichRuby, record.textLength < 1, b.data(), int32_t(b.size()), 0);
}

void ZTRichTextInput::LineMarkSetter(int32_t kind, int32_t styleBit, int32_t value) {
    const bool on = uint16_t(value) != 0;
    // Underline and strikeout can live in two places, as a style bit of the base font for the
    // whole text or as runs for parts of it. The code below keeps the two from both holding the
    // mark.
    const bool fontHas = (m_font.GetStyle() & styleBit) != 0;
    if (Text().GetLength() == 0) {
        // An empty text has no units to lay a run over, so the mark is switched in the base font.
        // Nothing is done when the font already agrees, and this path makes no undo record.
        if (on == fontHas) return;
        ZTFont font(m_font);
        font.SetStyle(on ? (font.GetStyle() | styleBit) : (font.GetStyle() & ~styleBit));
        SetFont(font);
        return;
    }
    // A mark held by the font cannot be changed for a part of the text, so it is first turned into
    // a run over the whole text. With 10 units and the mark switched off for start 2, length 3,
    // the full run is written, then cleared there, which leaves 0 to 2 and 5 to 10 marked.
    if (fontHas) {
        ZTFont font(m_font);
        font.SetStyle(font.GetStyle() & ~styleBit);
        SetFont(font);
        uint8_t one[2];
        rich::Put16(one, 1);
        m_rich.SetKindRun(kind, SRange{0, Text().GetLength()}, 2, one, 2);
    }
    const SRange s = m_selection;
    ZTTextUndo* undo = MakeAttributeUndo(s, kind);
    uint8_t b[2];
    rich::Put16(b, uint16_t(value));
    // Switching off at a caret writes a run with value 0 instead of clearing, as SetShortValue14
    // does.
    if (!on && s.length > 0) m_rich.ClearKindRuns(kind, s);
    else m_rich.SetKindRun(kind, s, 2, b, 2);
    CommitAttributeChange(undo);
    InvalidateAll();
}

void ZTRichTextInput::SetUnderline(int32_t value) {
    // The run kind and the font style bit must name the same mark, since LineMarkSetter moves the
    // mark from one to the other.
    LineMarkSetter(ZTRichString::kUnderline, ZTFont::kStyleUnderline, value);
}

void ZTRichTextInput::SetStrikeout(int32_t value) {
    LineMarkSetter(ZTRichString::kStrikeout, ZTFont::kStyleStrikeout, value);
}

// ---- Editing one field run by run --------------------------------------------------------------------------

template <class Record, class Edit>
void ZTRichTextInput::EditRunByRun(int32_t kind, SRange target, int32_t undoKind, const Record& first, Edit edit,
                                   const std::function<void()>& wholeText) {
    // The overlapping runs are copied out first, because writing `first` over the target replaces
    // them in m_rich and the loop below still needs their old payloads.
    ZTData overlapping;
    ZTRichString::CollectRuns(std::as_const(m_rich).GetRunList(kind), target, overlapping);
    // The undo record comes before both the whole-text change and the first run written, so that
    // it is made while the old font, colour and runs are still in place.
    ZTTextUndo* undo = MakeAttributeUndo(target, undoKind);
    if (wholeText) wholeText();
    const auto b0 = PayloadOf(first);
    // This fills the stretches that had no run. With target 0 to 10 and an old run from 2 to 5,
    // `first` goes over 0 to 10, then the old record with its one field changed goes back over 2
    // to 5, so 0 to 2 and 5 to 10 keep `first`.
    m_rich.SetKindRun(kind, target, 2, b0.data(), int32_t(b0.size()));
    for (rich::RunWalk w(overlapping); w.Valid(); w.Advance()) {
        SRange r;
        // CollectRuns also takes an empty run standing exactly at the target's end; ClipToTarget
        // turns it away, so it is not written again. Runs that reach past the target are cut, so
        // their outer parts are not touched.
        if (!ClipToTarget(w.Run(), target, r)) continue;
        Record record{};
        RecordFrom(w.Payload(), w.Run().size, record);
        // The edit changes its own field and leaves the rest of the decoded record alone; that is
        // how differing sizes survive a change of face, for instance.
        edit(record);
        const auto b = PayloadOf(record);
        m_rich.SetKindRun(kind, r, 2, b.data(), int32_t(b.size()));
    }
    CommitAttributeChange(undo);
    InvalidateAll();
}

void ZTRichTextInput::SetFontFace(const ZTString& face, int32_t addStyle, int32_t removeStyle) {
    const SRange t = m_selection;
    const bool whole = IsWholeText(t);
    // For the whole text the face goes into the base font and the runs get an empty name, so that
    // no run holds on to a face of its own over the new font.
    const ZTString written = whole ? ZTString() : face;
    const bool removing = (removeStyle & 0xFFFF) != 0;
    SRichCharacterAttributes first;
    first.flags = uint16_t((m_font.GetStyle() & 3) | addStyle);
    // Removal is applied after addition, here and in the edit below, so a bit named in both ends
    // up off: flags 1 with 2 added and 1 removed give 2.
    if (removing) first.flags = uint16_t(first.flags & ~removeStyle);
    first.SetFaceName(written);
    std::function<void()> wholeFont;
    if (whole) {
        // The lambda holds references to locals and parameters. That works because EditRunByRun
        // calls it before returning; it must not be stored for later.
        wholeFont = [&] {
            // An empty face stands for a change of style alone, so the base font keeps its present
            // name.
            const ZTString wholeFace = face.GetLength() > 0 ? face : m_font.GetFaceName();
            SetFont(ZTFont(wholeFace, m_font.GetSize(), (m_font.GetStyle() | addStyle) & ~removeStyle));
        };
    }
    EditRunByRun(
        ZTRichString::kCharacterAttributes, t, whole ? 20 : 1, first,
        [&](SRichCharacterAttributes& r) {
            // In a change of style alone, a run that names its own face keeps it. In the other
            // cases the name is replaced, with the empty one when the whole text is selected.
            if (!(face.GetLength() == 0 && r.faceNameLength > 0)) r.SetFaceName(written);
            r.flags = uint16_t((r.flags | addStyle) & ~removeStyle);
        },
        wholeFont);
}

void ZTRichTextInput::ApplyFontFace(const ZTString& face, const ZTFontInfoForMixed* mixed) {
    const SRange t = m_selection;
    const bool whole = IsWholeText(t);
    // One undo record spans everything below, including the clearing of mixed-font runs and the
    // change of the base font, so it has to be made before either branch starts.
    ZTTextUndo* undo = MakeAttributeUndo(t, whole ? 20 : 1);
    const uint16_t style = uint16_t(m_font.GetStyle() & 3);
    // Sets the record over the target, then each run that overlapped it again with the face changed.
    auto apply = [&](int32_t kind, const ZTString& written, auto change) {
        // Same order as in EditRunByRun: copy the old runs, fill the target, then write the old
        // ones back clipped. It is repeated here because the undo record and the commit must
        // surround more than one change.
        ZTData overlapping;
        ZTRichString::CollectRuns(std::as_const(m_rich).GetRunList(kind), t, overlapping);
        SRichCharacterAttributes first;
        first.flags = style;
        first.SetFaceName(written);
        const auto b0 = PayloadOf(first);
        m_rich.SetKindRun(kind, t, 2, b0.data(), int32_t(b0.size()));
        for (rich::RunWalk w(overlapping); w.Valid(); w.Advance()) {
            SRange r;
            if (!ClipToTarget(w.Run(), t, r)) continue;
            SRichCharacterAttributes record;
            record.Read(w.Payload(), w.Run().size);
            record.SetFaceName(written);
            change(record);
            const auto b = PayloadOf(record);
            m_rich.SetKindRun(kind, r, 2, b.data(), int32_t(b.size()));
        }
    };
    if (mixed) {
        apply(ZTRichString::kMixedFont, face, [](SRichCharacterAttributes&) {});
        // The font pass runs after the kMixedFont runs are written, so that it works on the new
        // face and not on the one being replaced.
        SetMixedFontInfo(t);
        // The base font changes just when the whole text is selected and a face name was supplied;
        // otherwise m_font stays and the runs alone carry the change.
        if (whole && mixed->faceName) SetFont(ZTFont(*mixed->faceName, m_font.GetSize(), m_font.GetStyle()));
    } else {
        // Mixed-font runs are removed first, so that the earlier mixed font does not remain beside
        // the plain face written next.
        m_rich.ClearMixedFontRuns(t);
        apply(ZTRichString::kCharacterAttributes, whole ? ZTString() : face, [](SRichCharacterAttributes& r) {
            // The scale and the flag that says it applies are reset together; clearing one alone
            // would leave the record at odds with itself.
            r.scale = 0;
            r.flags = uint16_t(r.flags & ~SRichCharacterAttributes::kScaleApplied);
        });
        // The runs were given an empty name in this case, so the base font has to take the new
        // face or it would be lost.
        if (whole) SetFont(ZTFont(face, m_font.GetSize(), m_font.GetStyle()));
    }
    CommitAttributeChange(undo);
    InvalidateAll();
}

// The empty face tells SetFontFace to leave existing face names alone and to change the style
// bits.
void ZTRichTextInput::SetFontStyle(int32_t addStyle, int32_t removeStyle) { SetFontFace(ZTString(), addStyle, removeStyle); }

void ZTRichTextInput::SetFontSize(double size, int32_t sizeFlags) {
    const SRange t = m_selection;
    const bool whole = IsWholeText(t);
    // For the whole text the size belongs to the base font, so the runs get size 0.0 and no size
    // flags, which keeps an old run size from standing against the new one.
    const double written = whole ? 0.0 : size;
    const int32_t flags = whole ? 0 : sizeFlags;
    SRichCharacterAttributes first;
    first.flags = uint16_t((m_font.GetStyle() & 3) | flags);
    first.size = written;
    std::function<void()> wholeFont;
    if (whole) wholeFont = [&] { SetFont(ZTFont(m_font.GetFaceName(), size, m_font.GetStyle())); };
    EditRunByRun(
        ZTRichString::kCharacterAttributes, t, whole ? 20 : 1, first,
        [&](SRichCharacterAttributes& r) {
            r.size = written;
            // The two bits of 0x600 are replaced as a group, so a former size flag does not
            // linger: 0x201 with the new flag 0x400 becomes 0x401. The caller's size flags should
            // stay inside that mask, as bits outside it are added but not cleared by a later call.
            r.flags = uint16_t((r.flags & ~0x600) | flags);
        },
        wholeFont);
}

void ZTRichTextInput::SetCharacterColor(const ZTRGBColor& color) {
    const SRange t = m_selection;
    const bool whole = IsWholeText(t);
    SRichCharacterAttributes first;
    if (whole) {
        // Over the whole text the colour becomes the text colour, and the runs drop both their
        // colour flag and their components. The text colour is set from the callback so that it
        // changes after the undo record is made.
        EditRunByRun(
            ZTRichString::kCharacterAttributes, t, 21, first,
            [](SRichCharacterAttributes& r) {
                r.flags = uint16_t(r.flags & ~SRichCharacterAttributes::kColorSet);
                r.red = r.green = r.blue = 0;
            },
            [&] { SetTextColor(color); });
        return;
    }
    first.flags = uint16_t((m_font.GetStyle() & 3) | SRichCharacterAttributes::kColorSet);
    // The flag and the three 16-bit components are written together, since the components count as
    // a colour of the run once kColorSet is on.
    first.red = uint16_t(color.GetRed16());
    first.green = uint16_t(color.GetGreen16());
    first.blue = uint16_t(color.GetBlue16());
    EditRunByRun(ZTRichString::kCharacterAttributes, t, 1, first, [&](SRichCharacterAttributes& r) {
        r.flags = uint16_t(r.flags | SRichCharacterAttributes::kColorSet);
        r.red = first.red;
        r.green = first.green;
        r.blue = first.blue;
    });
}

void ZTRichTextInput::SetCharacterScaleHorizontal(double value) {
    std::pair<double, double> first{value, 100.0};
    std::pair<double, double> at;
    // Stretches without a run take the vertical value found at the selection's start, or 100 when
    // there is none. If that run holds 80 and 120, a new horizontal value of 50 fills them with 50
    // and 120, while each old run keeps its own vertical value.
    if (m_rich.GetCharacterScaleRun(m_selection.start, at) > 0) first = {value, at.second};
    EditRunByRun(ZTRichString::kCharacterScale, m_selection, 2, first,
                 [&](std::pair<double, double>& r) { r.first = value; });
}

void ZTRichTextInput::SetCharacterScaleVertical(double value) {
    std::pair<double, double> first{100.0, value};
    std::pair<double, double> at;
    // Mirror of the horizontal setter: the horizontal value at the selection's start is carried
    // into the filling record.
    if (m_rich.GetCharacterScaleRun(m_selection.start, at) > 0) first = {at.first, value};
    EditRunByRun(ZTRichString::kCharacterScale, m_selection, 2, first,
                 [&](std::pair<double, double>& r) { r.second = value; });
}

void ZTRichTextInput::SetLineSpaceValue(double value) {
    SRichParagraphSettings first;
    first.lineSpace = value;
    // The range is the selection as it stands; unlike in SetParagraphSettings, it is not widened
    // to whole paragraphs here.
    EditRunByRun(ZTRichString::kParagraphSettings, m_selection, 8, first,
                 [&](SRichParagraphSettings& r) { r.lineSpace = value; });
}

void ZTRichTextInput::SetLineSpaceSecondValue(double value) {
    SRichParagraphSettings first;
    first.secondValue = value;
    // The filling record is written whole, so it must carry a line space too. Taking the current
    // one keeps stretches without a run at their spacing while the second value changes.
    first.lineSpace = GetLineSpace();
    EditRunByRun(ZTRichString::kParagraphSettings, m_selection, 8, first,
                 [&](SRichParagraphSettings& r) { r.secondValue = value; });
}

template <class Edit>
void ZTRichTextInput::EditLineSpacingField(const SRichParagraphLineSpacing& defaults, Edit edit) {
    const SRange t = m_rich.GetParagraphRange(m_selection);
    // The selection is left on the widened paragraphs afterwards, where ParagraphSetter puts the
    // earlier one back.
    SetSelection(t);
    SRichParagraphLineSpacing first;
    // Fields that are not being edited come from the run at the paragraph's start, and from
    // `defaults` when there is no run there.
    if (m_rich.GetParagraphLineSpacingRun(t.start, first) <= 0) first = defaults;
    // `first` has to be edited here, because EditRunByRun writes it as given and applies `edit`
    // just to the runs it collected.
    edit(first);
    EditRunByRun(ZTRichString::kParagraphLineSpacing, t, ZTRichString::kParagraphLineSpacing, first, edit);
}

void ZTRichTextInput::SetParagraphLineSpacingMode(int32_t mode) {
    EditLineSpacingField(SRichParagraphLineSpacing{0, 0.0, 100.0},
                         [&](SRichParagraphLineSpacing& r) { r.mode = uint16_t(mode); });
}

void ZTRichTextInput::SetParagraphLineSpacingLength(double value) {
    EditLineSpacingField(SRichParagraphLineSpacing{0, 0.0, 100.0},
                         [&](SRichParagraphLineSpacing& r) { r.length = value; });
}

void ZTRichTextInput::SetParagraphLineSpacingPercent(double value) {
    // The default begins in mode 1 here and in mode 0 for the other two setters. With no run at
    // the paragraph's start, a value of 150 therefore writes mode 1, length 0.0 and percent 150.
    EditLineSpacingField(SRichParagraphLineSpacing{1, 0.0, 100.0},
                         [&](SRichParagraphLineSpacing& r) { r.percent = value; });
}

// ---- Rich ruby -----------------------------------------------------------------------------------------------

template <class Edit>
void ZTRichTextInput::EditRichRuby(Edit edit) {
    const SRange s = m_selection;
    const bool whole = IsWholeText(s);
    // A change over the whole text also becomes the default for ruby added later. If no ruby is
    // found, the same edit runs on m_defaultRuby a second time below, so an edit passed here must
    // give the same result when repeated.
    if (whole) edit(m_defaultRuby);
    // The range grows to take in whole ruby runs, because a ruby's text and settings form one
    // record that cannot be changed for a part of its base text.
    const SRange e = m_rich.ExpandToRichRuby(s);
    ZTData overlapping;
    const bool any = e.length > 0 && m_rich.CollectRichRubyRuns(e, overlapping) && overlapping.GetSize() > 0;
    // Without ruby in reach the edit goes to the defaults, which SetRichRubyText starts from. No
    // run has changed, so there is no undo record and no new layout.
    if (!any) {
        edit(m_defaultRuby);
        InvalidateAll();
        return;
    }
    SetSelection(e);
    ZTTextUndo* undo = MakeAttributeUndo(e, ZTRichString::kRichRuby);
    for (rich::RunWalk w(overlapping); w.Valid(); w.Advance()) {
        SRichRubyRecord record;
        record.Read(w.Payload(), w.Run().size);
        edit(record);
        // The loop walks the collected copy, so rewriting runs in m_rich does not disturb it. Each
        // record goes back over its own full range, which keeps neighbouring rubies separate.
        m_rich.SetRichRubyRun(SRange{w.Run().start, w.Run().length}, 0, record);
    }
    CommitAttributeChange(undo);
    InvalidateAll();
}

void ZTRichTextInput::SetRichRubySize(int32_t size) {
    EditRichRuby([&](SRichRubyRecord& r) { r.size = uint16_t(size); });
}

void ZTRichTextInput::SetRichRubyFaceName(const ZTString& name) {
    EditRichRuby([&](SRichRubyRecord& r) { RubyRecordSetFaceName(r, name); });
}

void ZTRichTextInput::SetRichRubyAlignment(int32_t alignment) {
    EditRichRuby([&](SRichRubyRecord& r) { RubyRecordSetAlignment(r, alignment); });
}

void ZTRichTextInput::SetRichRubyPlacementMode(int32_t mode) {
    EditRichRuby([&](SRichRubyRecord& r) { RubyRecordSetPlacementMode(r, mode); });
}

void ZTRichTextInput::SetRichRubyFirstLength(double value) {
    EditRichRuby([&](SRichRubyRecord& r) { r.firstLength = Hundredths(value); });
}

void ZTRichTextInput::SetRichRubySecondLength(double value) {
    EditRichRuby([&](SRichRubyRecord& r) { r.secondLength = Hundredths(value); });
}

void ZTRichTextInput::SetRichRubyPlacementValue(double value) {
    EditRichRuby([&](SRichRubyRecord& r) { r.placementValue = Hundredths(value); });
}

void ZTRichTextInput::SetRichRubyText(const ZTString& text) {
    const SRange s = m_selection;
    ZTTextUndo* undo = MakeAttributeUndo(s, ZTRichString::kRichRuby);
    // Empty text takes the ruby away instead of storing a record with nothing to show.
    if (text.GetLength() == 0) {
        m_rich.ClearRichRubyRuns(s);
    } else {
        SRichRubyRecord record = m_defaultRuby;
        SRange at;
        SRichRubyRecord existing;
        // Settings of an existing ruby are kept when its range equals the selection exactly. With
        // start 4, length 2 selected, a ruby at 4 of length 2 keeps its size and face, but one at
        // 4 of length 3 does not count and the defaults are used.
        if (m_rich.GetRichRubyRun(s.start, existing, &at) > 0 && at.start == s.start && at.length == s.length)
            record = existing;
        // The text is set last, since copying the existing record would bring its old text back.
        RubyRecordSetText(record, text);
        m_rich.SetRichRubyRun(s, 0, record);
    }
    CommitAttributeChange(undo);
    InvalidateAll();
}

} // namespace Zantor
