#pragma once
// One shared glyph per typeface and glyph index, so that a glyph's metric caches are filled once for all
// the text that uses it. Never evicts: entries live until cleared.
#include <cstdint>
#include <memory>

#include "framework/document/text/ZTGlyph.h"

namespace Zantor {

class ZTGlyphStorage {
public:
    virtual ~ZTGlyphStorage() = default;
    // Made and kept on the first request for the pair.
    virtual std::shared_ptr<ZTGlyph> GetGlyph(std::shared_ptr<ZTTypeface> typeface, uint16_t glyphIndex) = 0;
    // Glyphs already handed out keep working.
    virtual void Clear() = 0;
};

std::shared_ptr<ZTGlyphStorage> CreateGlyphStorage();

} // namespace Zantor
