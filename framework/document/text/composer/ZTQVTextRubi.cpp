// Rubies: their fonts' thickness across the line, where their characters go beside the base box, and
// their one-bit rendering.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "framework/document/text/composer/ZTQVText.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/graphics/text/ZTFont.h"

namespace Zantor {

namespace {

// The ruby's characters as {start, units}: a high surrogate takes the next unit with it.
std::vector<SRange> RubyCharacters(const ZTString& text) {
    std::vector<SRange> out;
    const char16_t* u = text.GetBuffer();
    const int32_t n = text.GetLength();
    for (int32_t i = 0; i < n;) {
        // A high surrogate that is the last unit stands alone, so no range reaches past the text.
        const int32_t take = IsHighSurrogate(u[i]) && i + 1 < n ? 2 : 1;
        out.push_back(SRange{i, take});
        i += take;
    }
    return out;
}

// The set bits of source into target with source's top-left at (x, y), clipped to target.
void OrInto(ZTBitmap1Bit& target, const ZTBitmap1Bit& source, int32_t x, int32_t y) {
    uint8_t* out = target.GetBits();
    // Either bitmap may be without bits; nothing is drawn then.
    if (!out || !source.GetBits()) return;
    for (int32_t sy = 0; sy < source.GetHeight(); ++sy) {
        const int32_t ty = y + sy;
        if (ty < 0 || ty >= target.GetHeight()) continue;
        uint8_t* row = out + size_t(ty) * size_t(target.GetRowBytes());
        for (int32_t sx = 0; sx < source.GetWidth(); ++sx) {
            const int32_t tx = x + sx;
            // Pixels are packed from the highest bit down: column 10 is bit 0x20 of byte 1. Bits
            // are only set, so overlapping characters keep each other's ink.
            if (tx >= 0 && tx < target.GetWidth() && source.GetPixel(sx, sy)) row[tx >> 3] |= uint8_t(0x80 >> (tx & 7));
        }
    }
}

} // namespace

// The result is in layout pixels, at least 1 for a ruby with text and 0 for an empty one. It
// resolves fonts just as PlaceAndRender does, so the room Layout reserves fits what is drawn.
int32_t ZTQVTextRubi::MeasureThickness(ZTQVText& composer, bool vertical, double factor, int32_t* second) {
    if (second) *second = 0;
    int32_t thickness = 0;
    const char16_t* u = text.GetBuffer();
    for (const SRange c : RubyCharacters(text)) {
        int32_t verticalMade = 0;
        auto font = composer.ResolveRubyFont(*this, u + c.start, c.length, vertical, factor, true, verticalMade);
        const SSize m = MeasureCharacter(*font, u + c.start, c.length);
        const int32_t x = std::max(1, int32_t(m.width / factor)), y = std::max(1, int32_t(m.height / factor));
        thickness = std::max(thickness, vertical ? x : y);
    }
    return thickness;
}

// Works in measuring pixels throughout. With computeOnly, baseBox goes in as the words' box and
// comes out as the ruby's; otherwise baseBox stays as it is, the characters are drawn from the
// origin, and rubyBox is set.
void ZTQVTextRubi::PlaceAndRender(ZTBitmap1Bit* target, ZTQVText& composer, SRect& baseBox, double factor,
                                  bool vertical, bool computeOnly, int32_t originX, int32_t originY) {
    struct SMeasured {
        SRange units;
        std::shared_ptr<ZTFont> font;
        SSize extent;
    };
    std::vector<SMeasured> characters;
    const char16_t* u = text.GetBuffer();
    int32_t advanceSum = 0, thickness = 0, lead = 0, trail = 0;
    for (const SRange c : RubyCharacters(text)) {
        int32_t verticalMade = 0;
        auto font = composer.ResolveRubyFont(*this, u + c.start, c.length, vertical, factor, true, verticalMade);
        const SSize m = MeasureCharacter(*font, u + c.start, c.length);
        int32_t a = 0, b = 0, cw = 0;
        const bool abc = GetCharABC(*font, u + c.start, c.length, a, b, cw);
        // A negative bearing means ink outside the advance. Its size is kept as room before the
        // first and after the last character.
        const int32_t charLead = abc && a < 0 ? -a : 0, charTrail = abc && cw < 0 ? -cw : 0;
        if (vertical) {
            advanceSum += m.height;
            thickness = std::max(thickness, m.width);
            lead = std::max(lead, charLead);
        } else {
            advanceSum += m.width;
            thickness = std::max(thickness, m.height);
            lead = std::max(lead, charLead);
            trail = std::max(trail, charTrail);
        }
        characters.push_back(SMeasured{c, std::move(font), m});
    }

    const int32_t n = int32_t(characters.size());
    const int32_t baseLength = vertical ? baseBox.bottom - baseBox.top : baseBox.right - baseBox.left;
    int32_t g = 0;
    // A single character has no gaps to spread, so g stays 0 and its length is its plain advance.
    if (n >= 2) {
        int32_t gaps = 0;
        if (flags & kSpacingInner) gaps = n - 1;
        else if (flags & kSpacingOuter) gaps = n + 1;
        else if (flags & kSpacingPerCharacter) gaps = n;
        // For a base of 100 and three characters adding up to 60, inner spacing gives 40 / 2 = 20,
        // outer 40 / 4 = 10 and per character 40 / 3 = 13. A ruby longer than its base gets a
        // negative g, which draws the characters together. Fixed spacing counts only if none of
        // the three is set.
        if (gaps > 0) g = (baseLength - advanceSum) / gaps;
        else if (flags & kSpacingFixed) g = int32_t(fixedSpacing * factor);
    }
    int32_t length = advanceSum;
    // With inner spacing in the example, 20 * 2 + 60 = 100; lead and trail come on top in
    // horizontal text only.
    if (n >= 2) length = g * (n - 1) + advanceSum + (vertical ? 0 : trail + lead);

    const uint32_t align = flags & kAlignBits;
    const int32_t gapPixels = int32_t(factor * gap);
    int32_t x = 0, y = 0;
    if (!vertical) {
        if (align & kAlignStart) x = baseBox.left;
        else if (align & kAlignCenter) x = baseBox.left + (baseBox.right - baseBox.left - length) / 2;
        else if (align & kAlignEnd) x = baseBox.right - length;
        // The ruby sits above the base, or to its right in a column. Without an alignment bit it
        // is placed from 0 instead of from the base box.
        y = (align ? baseBox.top - thickness : 0) - gapPixels;
        x += int32_t(shift * factor);
    } else {
        x = (align ? baseBox.right : 0) + gapPixels;
        if (align & kAlignStart) y = baseBox.top;
        else if (align & kAlignCenter) y = baseBox.top + (baseBox.bottom - baseBox.top - length) / 2;
        else if (align & kAlignEnd) y = baseBox.bottom - length;
        y += int32_t(shift * factor);
    }

    if (computeOnly) {
        baseBox = vertical ? SRect{x - lead, y, x + thickness, y + length} : SRect{x, y, x + length, y + thickness};
        return;
    }
    if (!target) return;

    SRect united{0, 0, 0, 0};
    int32_t ox = 0, oy = 0;
    const SRect bounds{0, 0, target->GetWidth(), target->GetHeight()};
    for (const SMeasured& c : characters) {
        // Horizontal characters start after the lead, so that ink reaching left of the first one
        // stays in the image.
        const SPoint at = vertical ? SPoint{originX + ox, originY + oy} : SPoint{originX + ox + lead, originY + oy};
        // Each character is drawn into its own neighbourhood (a cell's size on every side holds its ink
        // whichever way its font aligns it) and set into the ruby's image: drawing each into an image of the
        // whole ruby cost the ruby's area for every character.
        const int64_t margin = std::max<int64_t>({c.extent.width, c.extent.height, 1});
        // Computed in 64 bits and then clamped, since a far origin plus the margin could overflow
        // 32 bits.
        SRect window{int32_t(std::clamp<int64_t>(at.x - margin, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(at.y - margin, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(int64_t(at.x) + c.extent.width + margin, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(int64_t(at.y) + c.extent.height + margin, INT32_MIN, INT32_MAX))};
        // Characters wholly outside the target are not rasterised, but still count in the box and
        // the pen below.
        if (window.Intersect(bounds)) {
            ZTBitmap1Bit glyph;
            // The position is given relative to the window, because the glyph gets a bitmap of the
            // window's size.
            c.font->RasterizeGlyph(glyph, u + c.units.start, c.units.length, SPoint{at.x - window.left, at.y - window.top},
                                   SSize{window.right - window.left, window.bottom - window.top});
            // A bitmap of any other size, such as an empty one, is not drawn.
            if (glyph.GetWidth() == window.right - window.left && glyph.GetHeight() == window.bottom - window.top)
                OrInto(*target, glyph, window.left, window.top);
        }
        // Unites the cells, not the ink, and isn't clipped to the target.
        united.Union(SRect{originX + ox, originY + oy, originX + ox + c.extent.width, originY + oy + c.extent.height});
        if (vertical) oy += c.extent.height + g;
        else ox += c.extent.width + g;
    }
    rubyBox = united;
}

} // namespace Zantor
