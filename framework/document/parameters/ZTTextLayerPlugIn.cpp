/*
 * Gives plug-ins a table of plain functions for making text layers and building up their text
 * through handles. A plug-in creates a layer, asks for its first text object, then appends units
 * and line breaks and sets ruby, spacing, direction and scale on it. Each editing entry turns its
 * handle into the object, leaves without change when that fails or an argument is out of range,
 * and otherwise ends up in MarkEdited so that image and save follow the change.
 */
#include "framework/document/parameters/ZTTextLayerPlugIn.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/ui/text/SRichRecords.h"
#include "framework/ui/text/ZTRichString.h"

namespace Zantor {

// One slot for the size field and eleven for the functions. Plug-ins rely on this layout, so an
// added or removed entry has to be a deliberate change.
static_assert(sizeof(STextLayerFunctionsForPlugIn) == 12 * sizeof(void*));

namespace {

using PlugInEntry::Guarded;

constexpr int32_t kMonochromeIndex = 2, kComposerMode = 1, kPlacedTateChuYoko = 4;
constexpr int32_t kJoinNonEmpty = 2;
constexpr uint16_t kColourAndSize = SRichCharacterAttributes::kColorSet | SRichCharacterAttributes::kSizeIsPercent;
constexpr double kPointsPerInch = 72.0, kLeastSize = 1.0, kMostSize = 4096.0;

std::shared_ptr<ZTTextObject> ObjectOf(ZTWrapTextObject* handle) {
    return handle && ZTPlugInHandle::IsLive(handle) ? handle->GetObject() : nullptr;
}

// The object's content image goes stale and its layer is written again by the next save.
void MarkEdited(ZTWrapTextObject* handle, ZTTextObject& object) {
    object.MarkContentStale();
    if (auto layer = handle->GetLayer()) layer->NotifyChanged();
}

// The object's own rich text and font, or null when it lacks either.
ZTRichString* RichOf(const std::shared_ptr<ZTTextObject>& object) {
    // The plain pointer lives only as long as the rich text the object holds, so callers keep
    // their shared pointer to the object while they use it. The font is required because
    // AppendCharacterEntry divides by its size.
    return object && object->GetRichText() && object->GetFont() ? object->GetRichText().get() : nullptr;
}

// Takes the signed and the unsigned 16-bit range together, -32768 to 65535, because the ruby
// record mixes both kinds of field. The bits survive the cast: 65535 in a signed field reads as
// -1.
bool Fits16(int32_t v) { return v >= INT16_MIN && v <= UINT16_MAX; }

// The scale is the resolution over 72 points per inch, so 144 gives 2. A negative name length is
// refused before anything is built.
ZTWrapLayer* CreateTextLayerEntry(ZTWrapLayer* handle, int32_t index, const char16_t* name, int32_t unitCount,
                                  double resolution) {
    return Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto folder = PlugInLayerOf(handle);
        auto canvas = folder ? handle->GetCanvas() : nullptr;
        if (!canvas || !folder->IsFolder() || unitCount < 0) return nullptr;
        const SCanvasColorType& colour = canvas->GetDefaultColorType();
        auto layer = BuildTextLayer(canvas, canvas->GetWidthInPixels(), canvas->GetHeightInPixels(),
                                    SLayerColorType{colour.index, colour.black, colour.white}, canvas->GetChannelBytes());
        auto manager = GetTextLayerManager(layer);
        if (!manager) return nullptr;
        SetTextLayoutVersion(layer, kComposerMode);
        // A resolution giving a scale the stored form cannot hold (or no number) leaves the scale at 1.
        if (ZTTextObject::IsStorableScale(resolution / kPointsPerInch)) manager->SetScale(resolution / kPointsPerInch);
        manager->SetAntiAliasMode(colour.index == kMonochromeIndex ? 2 : 1);
        // The wrapper is made around the layer that the insertion returns, and only when there is
        // one, so a refused insertion gives null.
        auto placed = InsertPlugInLayer(folder, layer, index, name, unitCount);
        return placed ? new ZTWrapLayer(placed, canvas) : nullptr;
    });
}

// Adds a single UTF-16 unit with its own attributes; a character made of a surrogate pair takes
// two calls.
void AppendCharacterEntry(ZTWrapTextObject* handle, const char16_t* unit, const char16_t* face, int32_t faceCount,
                          double size, int32_t bold, int32_t italic, int32_t underline, int32_t strikeOut, int32_t thin,
                          int32_t thick, double tracking, int32_t red, int32_t green, int32_t blue) {
    Guarded([&] {
        auto object = ObjectOf(handle);
        ZTRichString* rich = RichOf(object);
        if (!rich || !unit) return;
        // Sizes the text input would not take are held to its range.
        const double points = std::isnan(size) ? kLeastSize : std::clamp(size, kLeastSize, kMostSize);
        // A name that is too long is passed over, not cut, and the unit is still appended.
        const bool named = face && faceCount >= 0 && faceCount < SRichCharacterAttributes::kMaxFaceName;
        // The first unit sets the object's base font, and later units are stored relative to it.
        // This must come before the percentage is worked out below.
        if (rich->GetLength() == 0) {
            ZTFont font;
            object->CopyFontTo(font);
            font.SetSize(points);
            if (named) font.SetFaceName(ZTString(face, faceCount));
            object->SetFont(std::make_shared<ZTFont>(font));
        }
        SRichCharacterAttributes record;
        record.flags = uint16_t(kColourAndSize | (bold ? 1 : 0) | (italic ? 2 : 0));
        // Spreads 8 bits over 16, so 255 becomes 65535 and 128 becomes 32896. The mask drops
        // higher bits: 256 counts as 0.
        record.red = uint16_t((red & 0xFF) * 257);
        record.green = uint16_t((green & 0xFF) * 257);
        record.blue = uint16_t((blue & 0xFF) * 257);
        // Percent of the base font. A first unit of 12 points makes the base 12 and stores 100; a
        // following one of 18 points stores 150.
        record.size = points * 100.0 / object->GetFont()->GetSize();
        record.scale = 1.0;
        if (named) record.SetFaceName(ZTString(face, faceCount));
        // Taken before the append, when the length is still the index of the new unit: with 5
        // units present the range is {5, 1}.
        const SRange at{rich->GetLength(), 1};
        rich->AppendText(unit, 1);
        rich->SetCharacterAttributesRun(at, kJoinNonEmpty, record);
        rich->SetCharacterSpacingRun(at, kJoinNonEmpty, std::isfinite(tracking) ? tracking : 0.0);
        // Thin wins when both are set. Here and below, a switch that is off clears the run instead
        // of skipping it, so the result does not depend on whether the append stretched the
        // previous unit's run.
        if (thin || thick) rich->SetShortValue14Run(at, kJoinNonEmpty, thin ? 1 : 2);
        else rich->ClearShortValue14Runs(at);
        if (underline) rich->SetUnderlineRun(at, kJoinNonEmpty, 1);
        else rich->ClearUnderlineRuns(at);
        if (strikeOut) rich->SetStrikeoutRun(at, kJoinNonEmpty, 1);
        else rich->ClearStrikeoutRuns(at);
        MarkEdited(handle, *object);
    });
}

// The units hold two strings back to back, first the a units of ruby text and then the b units of
// a face name. The record is attached to the base text from start over length units.
void AddRubyEntry(ZTWrapTextObject* handle, int32_t flags, int32_t sizePercent, int32_t shift, int32_t offset,
                  int32_t tracking, int32_t a, int32_t b, const char16_t* units, int32_t start, int32_t length) {
    Guarded([&] {
        auto object = ObjectOf(handle);
        ZTRichString* rich = RichOf(object);
        if (!rich) return;
        for (int32_t v : {flags, sizePercent, shift, offset, tracking, a, b})
            if (!Fits16(v)) return;
        // The 16-bit check above also keeps a + b from overflowing. Null units pass only when both
        // counts are 0.
        if (a < 0 || b < 0 || a + b > SRichRubyRecord::kBufferUnits || (a + b > 0 && !units)) return;
        // The 64-bit sum keeps a start near the top of the 32-bit range from wrapping round to a
        // small number.
        if (start < 0 || length < 0 || int64_t(start) + length > rich->GetLength()) return;
        SRichRubyRecord record;
        record.flags = uint16_t(flags);
        record.size = uint16_t(sizePercent);
        record.firstLength = int16_t(shift);
        record.secondLength = int16_t(offset);
        record.placementValue = int16_t(tracking);
        record.textLength = int16_t(a);
        record.faceNameLength = int16_t(b);
        std::copy(units, units + a + b, record.buffer);
        rich->SetRichRubyRun(SRange{start, length}, kJoinNonEmpty, record);
        MarkEdited(handle, *object);
    });
}

void AppendLineBreakEntry(ZTWrapTextObject* handle) {
    Guarded([&] {
        auto object = ObjectOf(handle);
        ZTRichString* rich = object ? object->GetRichText().get() : nullptr;
        if (!rich) return;
        const char16_t breakUnits[2] = {0x000D, 0x000A};
        // One break adds two units to the length. Text that begins with a break is no longer
        // empty, so the next AppendCharacterEntry leaves the base font as it is.
        rich->AppendText(breakUnits, 2);
        MarkEdited(handle, *object);
    });
}

// Sets direction and alignment first and measures afterwards, because the frame is made from the
// size of the text as it will now run.
void SetDirectionAndPlaceEntry(ZTWrapTextObject* handle, int32_t vertical, int32_t kind, int32_t x, int32_t y,
                               int32_t boxWidth, int32_t boxHeight) {
    Guarded([&] {
        auto object = ObjectOf(handle);
        if (!object) return;
        ZTFont font;
        object->CopyFontTo(font);
        font.SetStyle(vertical ? (font.GetStyle() | ZTFont::kStyleVertical) : (font.GetStyle() & ~ZTFont::kStyleVertical));
        object->SetFont(std::make_shared<ZTFont>(font));
        object->SetAutoTateChuYokoLength(kPlacedTateChuYoko);
        if (auto rich = object->GetRichText(); rich && rich->GetLength() > 0) {
            // The caller's numbers are not the stored ones: kind 2 is stored as 1, kind 1 as 2 and
            // anything else as 0.
            rich->SetParagraphAlignmentRun(SRange{0, rich->GetLength()}, kJoinNonEmpty, kind == 2 ? 1 : kind == 1 ? 2 : 0);
        }
        MarkEdited(handle, *object);
        const SSize size = object->Measure();
        SRect frame{x, y, x + size.width, y + size.height};
        if (vertical && boxWidth > 0 && boxWidth != size.width) {
            // Centres vertical text across the box width: x 100, box 200 and text 60 wide give a
            // shift of 70 and a frame from 170 to 230. Wider text gets a negative shift and sticks
            // out on both sides. Horizontal text is centred the same way in height.
            const int32_t shift = (boxWidth - size.width) / 2;
            frame.left += shift, frame.right += shift;
        } else if (!vertical && boxHeight > 0 && boxHeight != size.height) {
            const int32_t shift = (boxHeight - size.height) / 2;
            frame.top += shift, frame.bottom += shift;
        }
        object->SetFrame(frame);
    });
}

void SetTextScaleEntry(ZTWrapTextObject* handle, double scale) {
    Guarded([&] {
        auto object = ObjectOf(handle);
        // A scale that cannot be stored leaves the old one in place, and the layer is not marked
        // as changed.
        if (!object || !ZTTextObject::IsStorableScale(scale)) return;
        object->SetScale(scale);
        MarkEdited(handle, *object);
    });
}

// Works on the paragraph that is last at the time of the call, so a plug-in sets the spacing of
// each paragraph before it begins the next. Mode 0 carries a length and mode 1 a ratio; the other
// value is passed as 0.
void SetLastParagraphSpacing(ZTWrapTextObject* handle, int lineMode, double length, double percent) {
    Guarded([&] {
        auto object = ObjectOf(handle);
        ZTRichString* rich = object ? object->GetRichText().get() : nullptr;
        if (!rich || rich->GetLength() == 0) return;
        const SRange last = rich->GetLastParagraphRange();
        if (last.length <= 0) return;
        rich->SetParagraphLineSpacingRun(last, kJoinNonEmpty, lineMode, length, percent);
        MarkEdited(handle, *object);
    });
}

void SetLastParagraphLineSpacingEntry(ZTWrapTextObject* handle, double length) {
    SetLastParagraphSpacing(handle, 0, length, 0.0);
}

void SetLastParagraphLineSpacingRatioEntry(ZTWrapTextObject* handle, double ratio) {
    SetLastParagraphSpacing(handle, 1, 0.0, ratio);
}

int32_t IsTextLayerEntry(ZTWrapLayer* handle) {
    return Guarded(0, [&] { return IsTextLayer(PlugInLayerOf(handle)) ? 1 : 0; });
}

ZTWrapTextObject* GetTextObjectEntry(ZTWrapLayer* handle) {
    return Guarded<ZTWrapTextObject*>(nullptr, [&]() -> ZTWrapTextObject* {
        auto layer = PlugInLayerOf(handle);
        auto manager = GetTextLayerManager(layer);
        // Only the first object of the layer can be reached this way. Each successful call makes a
        // new wrapper, which the plug-in hands back through ReleaseHandle.
        auto object = manager ? manager->GetTextObject(0) : nullptr;
        return object ? new ZTWrapTextObject(object, layer) : nullptr;
    });
}

} // namespace

STextLayerFunctionsForPlugIn* GetTextLayerFunctions() {
    static STextLayerFunctionsForPlugIn table;
    static std::once_flag built;
    // Fills the table once even when several threads ask at the same time; later calls return the
    // same address.
    std::call_once(built, [] {
        table = STextLayerFunctionsForPlugIn{};
        table.size = sizeof(table);
        table.CreateTextLayer = &CreateTextLayerEntry;
        table.ReleaseHandle = &ReleaseWrapper;
        table.AppendCharacter = &AppendCharacterEntry;
        table.AddRuby = &AddRubyEntry;
        table.AppendLineBreak = &AppendLineBreakEntry;
        table.SetDirectionAndPlace = &SetDirectionAndPlaceEntry;
        table.SetTextScale = &SetTextScaleEntry;
        table.SetLastParagraphLineSpacing = &SetLastParagraphLineSpacingEntry;
        table.SetLastParagraphLineSpacingRatio = &SetLastParagraphLineSpacingRatioEntry;
        table.IsTextLayer = &IsTextLayerEntry;
        table.GetTextObject = &GetTextObjectEntry;
    });
    return &table;
}

} // namespace Zantor
