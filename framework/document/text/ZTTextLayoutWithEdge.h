#pragma once
// Text with an edge: a band of one colour of a given width around every glyph, laid behind the text.
// Each character's edge is made once from its own rendering, by dilating its coverage with an
// anti-aliased disc, and kept until the string changes; every draw composites the kept edges in the edge
// colour, then draws the text over them.
#include <cstdint>
#include <memory>

#include "framework/document/text/ZTTextLayout.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTVOffscreen;

// Widths past this many pixels are taken as this many: a width from a document could otherwise ask for
// unbounded images and time.
inline constexpr double kMaxTextEdgeWidth = 256.0;

// A negative or non-finite width gives a layout that draws no edge and adds no margin.
std::shared_ptr<ZTTextLayout> CreateTextLayoutWithEdge(std::shared_ptr<ZTTextLayout> inner, double width,
                                                       const ZTRGBColor& color);

// The margin the edge adds on every side: ceil(width + 0.5) with a tolerance of 1e-8.
int32_t TextEdgeMargin(double width);

// Dilates the source's alpha into the edge image's alpha inside the destination rectangle, with a disc of
// radius (width + 0.5) x scale; both images one byte per channel.
void DilateEdgeBlock(const SRect& destination, ZTVOffscreen& edge, ZTVOffscreen& source, double scale, double width);

} // namespace Zantor
