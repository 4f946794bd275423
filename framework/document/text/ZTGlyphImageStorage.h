#pragma once
// Cache of glyph images keyed by glyph, matrix, quality and pen width: each combination is rendered only
// the first time it is asked for. Never evicts: entries live until cleared.
#include <cstdint>
#include <memory>

#include "framework/document/text/ZTGlyphImage.h"

namespace Zantor {

class ZTGlyphImageStorage {
public:
    virtual ~ZTGlyphImageStorage() = default;
    // Made and kept on the first request; a quality the factory refuses is kept as null too.
    virtual std::shared_ptr<ZTGlyphImage> GetGlyphImage(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix,
                                                        int32_t quality) = 0;
    // The pen width is rounded to eight decimals before it keys the image.
    virtual std::shared_ptr<ZTGlyphImage> GetOutlineGlyphImage(std::shared_ptr<ZTGlyph> glyph,
                                                               const SAffineMatrix& matrix, double penWidth,
                                                               int32_t quality) = 0;
    // Images already handed out keep working.
    virtual void Clear() = 0;
};

std::shared_ptr<ZTGlyphImageStorage> CreateGlyphImageStorage();

} // namespace Zantor
