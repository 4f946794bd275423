#pragma once
// The glyph-level twin of an attributed string: glyphs that answer every attribute query by glyph index,
// through the mapping to the units they were made from.
#include <memory>
#include <vector>

#include "framework/document/text/ZTAttributedString.h"
#include "framework/document/text/ZTGlyph.h"

namespace Zantor {

// Values are those of the glyph's first unit; the four run queries come back as glyph ranges; ruby
// answers stay in unit positions of the string.
class ZTAttributedGlyph : public ZTAttributedRange {
public:
    // Valid while the object lives.
    virtual const std::shared_ptr<ZTGlyph>* GetGlyphBuffer() const = 0;
};

std::shared_ptr<ZTAttributedGlyph> CreateAttributedGlyph(std::vector<std::shared_ptr<ZTGlyph>> glyphs,
                                                         std::shared_ptr<ZTAttributedString> string,
                                                         std::shared_ptr<ZTAttributedRangeMapping> mapping);

} // namespace Zantor
