#pragma once
// Text layouts: an attributed string converted to glyphs positioned within a draw rectangle, with the
// questions callers ask of the result (character rectangles, lines, the caret) and drawing. A layout is
// configured once by its parameters (ZTTextLayoutParameter); afterwards only the string and the draw
// rectangle change, and each result is computed when first asked for and discarded when either changes.
//
// Indexes and ranges count UTF-16 units of the attributed string. Rectangles are whole pixels of the
// layout's own space; Draw places that space's origin at the point passed to it. A range is cut to the text.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/app/ZTEncyclopedia.h"
#include "framework/document/text/ZTAttributedString.h"
#include "framework/foundation/SRange.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTGraphicContext;

class ZTTextLayout {
public:
    virtual ~ZTTextLayout() = default;
    // A copy; its shared values (generator, placement, storages) remain shared with the layout.
    virtual ZTEncyclopedia GetParameters() const = 0;
    // Null is laid out as empty text.
    virtual void SetAttributedString(std::shared_ptr<ZTAttributedString> string) = 0;
    virtual std::shared_ptr<ZTAttributedString> GetAttributedString() const = 0;
    // Always drops the built results, even for the rectangle already set.
    virtual void SetDrawRect(const SRect& rect) = 0;
    virtual SRect GetDrawRect() const = 0;
    // One rectangle per unit: the pixels drawn for it.
    virtual std::vector<SRect> GetCharacterBounds(SRange range) = 0;
    // One rectangle per unit: its typographic cell.
    virtual std::vector<SRect> GetCharacterCells(SRange range) = 0;
    // Rectangles covering the range for highlighting, line by line; some may be empty.
    virtual std::vector<SRect> GetRangeRects(SRange range) = 0;
    // The caret in front of the unit at the index; the caret string (or null) carries the attributes of
    // what would be typed there.
    virtual SRect GetCaretRect(int32_t index, std::shared_ptr<ZTAttributedString> caret) = 0;
    // The unit range of every line.
    virtual std::vector<SRange> GetLineRanges() = 0;
    virtual void Draw(ZTGraphicContext& context, SPoint origin, SRange range) = 0;
};

// A ruby or horizontal-in-vertical run with its sub-layout.
using ZTTextSubLayout = std::pair<SRange, std::shared_ptr<ZTTextLayout>>;
using ZTTextSubLayoutList = std::vector<ZTTextSubLayout>;

// Builds the layout the parameters' writing mode calls for; null without one of the five modes. The
// caller's parameters are left alone; each call makes a new generator and placement chain.
std::shared_ptr<ZTTextLayout> CreateTextLayout(const ZTEncyclopedia& parameters);

void DrawTextLayout(const std::shared_ptr<ZTTextLayout>& layout, ZTGraphicContext& context, SPoint origin);
// The union of the bounds (cells) of the whole text; {0, 0, 0, 0} when nothing is drawn.
SRect GetTextLayoutBounds(const std::shared_ptr<ZTTextLayout>& layout);
SRect GetTextLayoutCellBounds(const std::shared_ptr<ZTTextLayout>& layout);

} // namespace Zantor
