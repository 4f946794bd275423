#pragma once
// The layout proper: the layout pass over the placement chain, line ranges, ruby and horizontal-in-vertical
// sub-layouts, and the measuring and drawing operations. Built results are shared lists, handed out as they
// are: a caller holding one still has a valid, though stale, list once the layout lets it go.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/text/ZTAttributedGlyph.h"
#include "framework/document/text/ZTGlyph.h"
#include "framework/document/text/ZTGlyphImageStorage.h"
#include "framework/document/text/ZTGlyphPlacement.h"
#include "framework/document/text/ZTTextLayout.h"

namespace Zantor {

class ZTTextLayoutPrivate : public ZTTextLayout {
public:
    // Copies the parameters; a generator in them starts with an empty text.
    explicit ZTTextLayoutPrivate(const ZTEncyclopedia& parameters);

    ZTEncyclopedia GetParameters() const override { return m_parameters; }
    void SetAttributedString(std::shared_ptr<ZTAttributedString> string) override;
    std::shared_ptr<ZTAttributedString> GetAttributedString() const override;
    void SetDrawRect(const SRect& rect) override;
    SRect GetDrawRect() const override { return m_drawRect; }
    std::vector<SRect> GetCharacterBounds(SRange range) override;
    std::vector<SRect> GetCharacterCells(SRange range) override;
    std::vector<SRect> GetRangeRects(SRange range) override;
    SRect GetCaretRect(int32_t index, std::shared_ptr<ZTAttributedString> caret) override;
    std::vector<SRange> GetLineRanges() override;
    void Draw(ZTGraphicContext& context, SPoint origin, SRange range) override;

    std::shared_ptr<ZTGlyphGenerator> GetGlyphGenerator() const;
    std::shared_ptr<ZTGlyphPlacement> GetGlyphPlacement() const;
    std::shared_ptr<ZTGlyphImageStorage> GetGlyphImageStorage() const;
    // False only for the three horizontal modes; an absent or unknown mode counts as vertical.
    bool IsVertical() const;

    std::shared_ptr<ZTAttributedGlyph> GetAttributedGlyph();
    // Measured from the layout origin after the pass completes.
    std::shared_ptr<ZTGlyphPointVector> GetGlyphPositions();
    std::shared_ptr<ZTGlyphPointVector> GetGlyphOffsets();
    std::shared_ptr<ZTGlyphPointVector> GetGlyphAdvances();
    // Ascending indexes of the first glyph of every line but the first.
    std::shared_ptr<ZTLineBreakVector> GetLineBreaks();
    std::shared_ptr<ZTTextSubLayoutList> GetRubyLayouts();
    std::shared_ptr<std::vector<SPointD>> GetRubyOrigins();
    std::shared_ptr<ZTTextSubLayoutList> GetTateChuYokoLayouts();
    std::shared_ptr<std::vector<SPointD>> GetTateChuYokoOrigins();

protected:
    // Drops every built result.
    virtual void ResetCaches();

    // The range cut to the text.
    SRange CutToText(SRange range) const;
    // The glyphs made from one unit, through the generator's mapping.
    SRange GlyphsOfUnit(int32_t unit);

private:
    void RunLayoutPass();
    // Per glyph: the pen, the glyph image mode (0 horizontal, 1 upright, 2 turned) and the image.
    class SGlyphWalk;
    // Each unit of the range and glyph made from it, horizontal-in-vertical runs left out (their
    // sub-layouts stand for them).
    template <class Each>
    void ForEachGlyph(SGlyphWalk& walk, SRange range, Each each);
    // Each ruby whose base starts inside the range, with its origin floored.
    template <class Each>
    void ForEachRubyStartingIn(SRange range, Each each);
    // Each run of a horizontal-in-vertical sub-layout intersected with the range, with its origin.
    template <class Each>
    void ForEachTateChuYokoUnit(SRange range, Each each);
    // Where the caret would sit for a character typed after the text's last one, in the last glyph's font.
    SRect CaretAfterLastGlyph();

    SRect m_drawRect{0, 0, 2147483647, 2147483647};
    ZTEncyclopedia m_parameters;
    std::shared_ptr<ZTAttributedGlyph> m_attributedGlyph;
    std::shared_ptr<ZTLineBreakVector> m_lineBreaks;
    std::shared_ptr<ZTGlyphPointVector> m_positions;
    std::shared_ptr<ZTGlyphPointVector> m_offsets;
    std::shared_ptr<ZTGlyphPointVector> m_advances;
    std::shared_ptr<ZTTextSubLayoutList> m_rubyLayouts;
    std::shared_ptr<std::vector<SPointD>> m_rubyOrigins;
    std::shared_ptr<ZTTextSubLayoutList> m_tateChuYokoLayouts;
    std::shared_ptr<std::vector<SPointD>> m_tateChuYokoOrigins;
};

// Only the factory makes layouts.
std::shared_ptr<ZTTextLayoutPrivate> CreateTextLayoutPrivate(const ZTEncyclopedia& parameters);

} // namespace Zantor
