#pragma once
// Vertical forms: each glyph set upright in a vertical line becomes the glyph the font's "vert" feature
// gives it; sideways runs keep their horizontal forms, since they are drawn turned.
#include <memory>

#include "framework/document/text/ZTGlyph.h"

namespace Zantor {

class ZTGlyphSubstitutionVertical : public ZTGlyphSubstitution {};

// Stateless: one object may serve any number of generators. Replacement glyphs are made anew on every
// generation and never stored.
std::shared_ptr<ZTGlyphSubstitutionVertical> CreateGlyphSubstitutionVertical();

} // namespace Zantor
