// The layout factory, and the whole-text helpers over any layout.
#include "framework/document/text/ZTTextLayout.h"

#include <utility>

#include "framework/document/text/ZTGlyphSubstitutionVertical.h"
#include "framework/document/text/ZTTextLayoutCache.h"
#include "framework/document/text/ZTTextLayoutParameter.h"
#include "framework/document/text/ZTTextLayoutWithEdge.h"
#include "framework/document/text/ZTTextLayoutWithLine.h"

namespace Zantor {

namespace {

using P = ZTTextLayoutParameter;

// The placement chain of a writing mode: main text wraps and stacks lines, ruby text is justified over
// its base, and horizontal-in-vertical runs are placed unaligned.
std::vector<std::shared_ptr<ZTGlyphPlacement>> PlacementChain(const P::WritingMode& mode, bool alternate,
                                                              bool wrap) {
    // Horizontal-in-vertical mode makes all three flags false, so it takes the horizontal
    // placements and skips wrapping, ruby justification, alignment and line advances.
    const bool vertical = mode == P::Vertical() || mode == P::RubyVertical();
    const bool main = mode == P::Vertical() || mode == P::Horizontal();
    const bool ruby = mode == P::RubyVertical() || mode == P::RubyHorizontal();
    // Order matters, as the steps build on each other's offsets and advances. Wrapped vertical
    // text with alternate metrics gets, in turn: advance, alternate metrics, tsume, tracking,
    // wrapping, tail tracking removal, alignment, line advance and ruby line advance.
    std::vector<std::shared_ptr<ZTGlyphPlacement>> chain;
    // Comes first because alternate metrics and tsume subtract from offsets and advances that must
    // already be there.
    chain.push_back(vertical ? CreateGlyphPlacementAdvanceVertical() : CreateGlyphPlacementAdvanceHorizontal());
    // Horizontal ruby gets alternate metrics whatever the flag says. The step stands before tsume,
    // so that tsume measures the margins left in the halved cell and does not squeeze blank space
    // that is about to be removed.
    if (alternate || mode == P::RubyHorizontal())
        chain.push_back(vertical ? CreateGlyphPlacementAlternateMetricsVertical()
                                 : CreateGlyphPlacementAlternateMetricsHorizontal());
    chain.push_back(vertical ? CreateGlyphPlacementTsumeVertical() : CreateGlyphPlacementTsumeHorizontal());
    chain.push_back(vertical ? CreateGlyphPlacementTrackingVertical() : CreateGlyphPlacementTrackingHorizontal());
    if (main && wrap)
        chain.push_back(vertical ? CreateGlyphPlacementWrappingVertical() : CreateGlyphPlacementWrappingHorizontal());
    chain.push_back(vertical ? CreateGlyphPlacementRemoveTailTrackingVertical()
                             : CreateGlyphPlacementRemoveTailTrackingHorizontal());
    if (ruby)
        chain.push_back(vertical ? CreateGlyphPlacementRubyJustificationVertical()
                                 : CreateGlyphPlacementRubyJustificationHorizontal());
    // Three outcomes: unwrapped main text is aligned in the draw rectangle, horizontal-in-vertical
    // text is not aligned, and wrapped main text and both ruby modes take the plain alignment.
    if (main && !wrap)
        chain.push_back(vertical ? CreateGlyphPlacementAlignmentInDrawRectVertical()
                                 : CreateGlyphPlacementAlignmentInDrawRectHorizontal());
    else if (mode != P::TateChuYoko())
        chain.push_back(vertical ? CreateGlyphPlacementAlignmentVertical() : CreateGlyphPlacementAlignmentHorizontal());
    // Only main text stacks lines, so ruby and horizontal-in-vertical chains end before this.
    if (main) {
        chain.push_back(vertical ? CreateGlyphPlacementLineAdvanceVertical()
                                 : CreateGlyphPlacementLineAdvanceHorizontal());
        chain.push_back(vertical ? CreateGlyphPlacementLineAdvanceRubyVertical()
                                 : CreateGlyphPlacementLineAdvanceRubyHorizontal());
    }
    return chain;
}

} // namespace

// Turns a parameter set into a layout: checks the writing mode, adds a placement chain and a glyph
// generator that suit it, then picks the layout class and its wrappers. The result is null when
// the mode is missing or is not one of the five known ones, so callers must test it.
std::shared_ptr<ZTTextLayout> CreateTextLayout(const ZTEncyclopedia& parameters) {
    P::WritingMode mode;
    P::GetWritingMode(parameters, mode);
    // The getters' results are not checked, so these zeros serve as the defaults: no alternate
    // metrics and no wrapping.
    uint32_t alternate = 0, wrap = 0;
    P::GetAlternateMetrics(parameters, alternate);
    P::GetWrapping(parameters, wrap);
    std::shared_ptr<ZTGlyphStorage> storage;
    P::GetGlyphStorage(parameters, storage);
    // By identity: a string that only reads like a mode is none.
    if (!mode || (mode != P::Vertical() && mode != P::Horizontal() && mode != P::RubyVertical() &&
                  mode != P::RubyHorizontal() && mode != P::TateChuYoko()))
        return nullptr;

    // The placement and the generator are set on this copy; the caller's parameters are const and
    // are still read below for the edge.
    ZTEncyclopedia copy = parameters;
    auto combiner = CreateGlyphPlacementCombiner();
    combiner->SetPlacements(PlacementChain(mode, alternate != 0, wrap != 0));
    P::SetGlyphPlacement(copy, combiner);
    auto generator = CreateGlyphGenerator(std::move(storage));
    // Only the two vertical modes swap in vertical forms. Horizontal-in-vertical text is set
    // horizontally and keeps its ordinary glyphs.
    if (mode == P::Vertical() || mode == P::RubyVertical()) generator->SetGlyphSubstitution(CreateGlyphSubstitutionVertical());
    P::SetGlyphGenerator(copy, generator);

    // Ruby and horizontal-in-vertical layouts leave here, with neither cache nor edge.
    if (mode != P::Horizontal() && mode != P::Vertical()) return CreateTextLayoutPrivate(copy);
    // Both main modes are cached, but only horizontal text uses the line layout.
    auto cached = CreateTextLayoutCache(mode == P::Horizontal() ? CreateTextLayoutWithLine(copy)
                                                                : CreateTextLayoutPrivate(copy));
    // Main text with both an edge width and an edge colour is edged.
    double edgeWidth = 0;
    ZTRGBColor edgeColor;
    // The edge goes around the cache, not inside it. Only the presence of the two values is
    // tested, so an edge width of 0 still gives an edged layout.
    if (P::GetEdgeWidth(parameters, edgeWidth) && P::GetEdgeColor(parameters, edgeColor))
        return CreateTextLayoutWithEdge(std::move(cached), edgeWidth, edgeColor);
    return cached;
}

// Draws characters 0 to the string's length; a layout without a string is drawn with an empty
// range, and a null layout is ignored.
void DrawTextLayout(const std::shared_ptr<ZTTextLayout>& layout, ZTGraphicContext& context, SPoint origin) {
    if (!layout) return;
    const auto string = layout->GetAttributedString();
    layout->Draw(context, origin, SRange{0, string ? string->GetLength() : 0});
}

namespace {

// The measure is a pointer to a member function called on the layout, so the two helpers below
// share this loop and differ only in the rectangles they ask for. A null layout gives the zero
// rectangle, and a missing string is measured as an empty range.
SRect UnionOfWholeText(const std::shared_ptr<ZTTextLayout>& layout,
                       std::vector<SRect> (ZTTextLayout::*measure)(SRange)) {
    SRect out{0, 0, 0, 0};
    if (!layout) return out;
    const auto string = layout->GetAttributedString();
    for (const SRect& r : (layout.get()->*measure)(SRange{0, string ? string->GetLength() : 0})) out.Union(r);
    return out;
}

} // namespace

SRect GetTextLayoutBounds(const std::shared_ptr<ZTTextLayout>& layout) {
    return UnionOfWholeText(layout, &ZTTextLayout::GetCharacterBounds);
}

SRect GetTextLayoutCellBounds(const std::shared_ptr<ZTTextLayout>& layout) {
    return UnionOfWholeText(layout, &ZTTextLayout::GetCharacterCells);
}

} // namespace Zantor
