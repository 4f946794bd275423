#pragma once
// Undo records of the attributed-text engine: snapshots of attribute runs (with the whole-text font or
// colour where a change also touched it), whole-text settings and frame moves made by the owner. Each
// keeps what was there before a change; before applying a record the engine saves the current state in a
// new record of that kind, so one class serves undo and redo.
#include <cstdint>
#include <iterator>
#include <utility>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/ZTRichString.h"
#include "framework/ui/text/ZTTextUndo.h"

namespace Zantor {

// Record kinds beyond the plain engine's.
namespace richundo {
constexpr int32_t kAllAttributes = 5;
constexpr int32_t kFontAndCharacters = 25;
constexpr int32_t kColorAndCharacters = 26;
constexpr int32_t kLastAttribute = 35;
constexpr int32_t kMove = 36;
constexpr int32_t kResize = 37;
constexpr int32_t kTextFont = 39;
constexpr int32_t kLineSpace = 40;
constexpr int32_t kTateChuYoko = 41;
constexpr int32_t kRubyScale = 42;
constexpr int32_t kAntiAlias = 43;
constexpr int32_t kFrameType = 44;
constexpr int32_t kAlternateHalfMetrics = 45;
constexpr int32_t kTextAlignment = 46;
constexpr int32_t kBackground = 47;
constexpr int32_t kTextEdge = 48;
constexpr int32_t kLastRich = 49;
inline bool IsAttributeKind(int32_t kind) noexcept { return kind >= kAllAttributes && kind <= kLastAttribute; }
inline bool IsRichKind(int32_t kind) noexcept { return kind >= kAllAttributes && kind <= kLastRich; }
} // namespace richundo

// What a text change does around its own units that their runs cannot give back: a deletion that joins
// two paragraphs widens one paragraph's runs over the other, and an edit inside a ruby or upright group
// leaves the group's pieces apart, each drawing the reading. A text-edit record holds, as they stood before
// its change, the groups (kinds 10 and 18) of the paragraphs the change touches and the paragraph runs
// (kinds 3, 8 and 15) that reach them, all of each, in the coordinates of the text as it was.
class ZTEditSurroundings {
public:
    // Taken from the text before a change of the range (a caret for an insertion).
    void Capture(const ZTRichString& text, SRange changed);
    // Put back over the text once it holds the units it held at capture again.
    void Restore(ZTRichString& text) const;
    // These were taken after an earlier deletion of olderLength units at olderStart, whose record held
    // older, and the two deletions become one record: afterwards they describe the text before both.
    void MergeOlder(const ZTEditSurroundings& older, int32_t olderStart, int32_t olderLength);
    bool IsHeld() const noexcept { return m_held; }

private:
    // The kinds held, each over its own extent.
    static constexpr int32_t kKinds[] = {ZTRichString::kParagraphAlignment, ZTRichString::kParagraphSettings,
                                         ZTRichString::kParagraphLineSpacing, ZTRichString::kRichRuby,
                                         ZTRichString::kTateChuYoko};
    bool m_held = false;
    SRange m_extents[std::size(kKinds)] = {};
    // Each kind's runs over its extent, relative to the extent's start; no text.
    ZTRichString m_runs;
};

class ZTTextUndoRichString : public ZTTextUndo {
public:
    using ZTTextUndo::ZTTextUndo;

    void SetText(const ZTString& text) override { m_rich.SetText(text); }
    void GetText(ZTString& out) const override { out = m_rich.GetText(); }
    bool IsEmpty() const override;
    virtual void SetRichText(const ZTRichString& text) { m_rich.Assign(text); }
    virtual void GetRichText(ZTRichString& out) const { out.Assign(m_rich); }
    virtual const ZTString* GetTextPointer() const { return &m_rich.GetText(); }

    // The engine fills the snapshot in place.
    ZTRichString& Rich() noexcept { return m_rich; }
    const ZTRichString& Rich() const noexcept { return m_rich; }
    // Of text-edit records (kinds 0 to 4) only.
    ZTEditSurroundings& Surroundings() noexcept { return m_surroundings; }
    const ZTEditSurroundings& Surroundings() const noexcept { return m_surroundings; }

private:
    ZTRichString m_rich;
    ZTEditSurroundings m_surroundings;
};

class ZTTextUndoRichStringWithFont : public ZTTextUndoRichString {
public:
    using ZTTextUndoRichString::ZTTextUndoRichString;
    ZTFont font;
};

class ZTTextUndoRichStringWithColor : public ZTTextUndoRichString {
public:
    using ZTTextUndoRichString::ZTTextUndoRichString;
    ZTRGBColor color;
};

class ZTTextUndoMoveOrResize : public ZTTextUndo {
public:
    using ZTTextUndo::ZTTextUndo;
    SPoint position{0, 0};
    double fontSize = 0.0;
    double lineSpace = 0.0;
    int32_t frameValue = 0;
};

class ZTTextUndoTextFont : public ZTTextUndo {
public:
    using ZTTextUndo::ZTTextUndo;
    ZTFont font;
};

class ZTTextUndoLineSpace : public ZTTextUndo {
public:
    using ZTTextUndo::ZTTextUndo;
    double lineSpace = 0.0;
};

// One signed 32-bit setting; the kind tells which.
template <int32_t Kind>
class ZTTextUndoIntSetting : public ZTTextUndo {
public:
    static constexpr int32_t kKind = Kind;
    using ZTTextUndo::ZTTextUndo;
    int32_t value = 0;
};

using ZTTextUndoTateChuYoko = ZTTextUndoIntSetting<richundo::kTateChuYoko>;
using ZTTextUndoAntiAlias = ZTTextUndoIntSetting<richundo::kAntiAlias>;
using ZTTextUndoFrameType = ZTTextUndoIntSetting<richundo::kFrameType>;
using ZTTextUndoTextAlignment = ZTTextUndoIntSetting<richundo::kTextAlignment>;
using ZTTextUndoAlternateHalfMetrics = ZTTextUndoIntSetting<richundo::kAlternateHalfMetrics>;

class ZTTextUndoTextEdge : public ZTTextUndo {
public:
    using ZTTextUndo::ZTTextUndo;
    int32_t edge = 0;
    std::pair<double, double> size{0.0, 0.0};
    ZTRGBColor color;
};

class ZTTextUndoBackgroundColor : public ZTTextUndo {
public:
    using ZTTextUndo::ZTTextUndo;
    int32_t mode = 0;
    ZTRGBColor color;
    ZTChannel opacity;
};

class ZTTextUndoRubyScale : public ZTTextUndo {
public:
    using ZTTextUndo::ZTTextUndo;
    double scale = 0.0;
};

} // namespace Zantor
