#pragma once
// Text with an edge: a band of one colour of a given width around every glyph, laid behind the text.
// Each character's edge is made from its own rendering, by dilating its coverage with an anti-aliased
// disc; every draw composites the edges in the edge colour, then draws the text over them. A layout keeps
// its edges until its string changes, and every edged layout of the process shares one bounded store of
// edges by the character's rendered pixels and the width, so that a new layout of unchanged text dilates
// nothing again.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/document/text/ZTTextLayout.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTVOffscreen;

// Widths past this many pixels are taken as this many: a width from a document could otherwise ask for
// unbounded images and time. Room above the widest edge lettering is given (10 mm at 1200 dpi, 472 pixels);
// the first draw of 8 characters at 472 pixels takes some 110 times that at 24 (TextEdgeBench).
inline constexpr double kMaxTextEdgeWidth = 500.0;

// A negative or non-finite width gives a layout that draws no edge and adds no margin.
std::shared_ptr<ZTTextLayout> CreateTextLayoutWithEdge(std::shared_ptr<ZTTextLayout> inner, double width,
                                                       const ZTRGBColor& color);

// The margin the edge adds on every side: ceil(width + 0.5) with a tolerance of 1e-8.
int32_t TextEdgeMargin(double width);

// The shared edge store: the dilations edged layouts have made in this process, and what the store holds.
struct STextEdgeStoreState {
    uint64_t dilations = 0;
    size_t entries = 0;
    size_t bytes = 0;
    size_t budget = 0;
};
STextEdgeStoreState GetTextEdgeStoreState();
// The most the store holds (32 MiB unless set); an edge past an eighth of it is not kept. Setting it drops
// the edges past the new eighth, then what no longer fits, least recently used first.
void SetTextEdgeStoreBudget(size_t bytes);
// Drops every kept edge (layouts keep their own until their string changes).
void ReleaseTextEdgeStore();

// Dilates the source's alpha into the edge image's alpha inside the destination rectangle, with a disc of
// radius (width + 0.5) x scale; both images one byte per channel.
void DilateEdgeBlock(const SRect& destination, ZTVOffscreen& edge, ZTVOffscreen& source, double scale, double width);

} // namespace Zantor
