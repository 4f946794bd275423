// Full-width punctuation set tight: the advance cut to the ink, two measuring pixels and a third of the
// positive side bearings, the glyph moved back by two thirds of its leading bearing.
#include "framework/document/text/composer/ZTQVText.h"
#include "framework/graphics/text/ZTFont.h"

namespace Zantor {

namespace {

struct SPunctuation {
    char16_t unit;
    uint32_t mask;
};

// One class bit per mark, or per pair of brackets.
constexpr SPunctuation kPunctuation[25] = {
    {0x3001, 0x0001}, {0x3002, 0x0002}, {0xFF0C, 0x0004}, {0xFF0E, 0x0008}, {0x30FB, 0x0010},
    {0xFF1A, 0x0020}, {0xFF1B, 0x0040}, {0x2018, 0x0080}, {0x2019, 0x0080}, {0x201C, 0x0100},
    {0x201D, 0x0100}, {0xFF08, 0x0200}, {0xFF09, 0x0200}, {0x300C, 0x0400}, {0x300D, 0x0400},
    {0x300A, 0x0800}, {0x300B, 0x0800}, {0xFF5B, 0x1000}, {0xFF5D, 0x1000}, {0x300E, 0x2000},
    {0x300F, 0x2000}, {0x3010, 0x4000}, {0x3011, 0x4000}, {0x301D, 0x8000}, {0x301F, 0x8000}};

// (int)(v / f), plus 1 when that falls short of v.
int32_t CeilAtFactor(double v, double f) {
    int32_t n = int32_t(v / f);
    if (n * f < v) ++n;
    return n;
}

} // namespace

int32_t CompressToInk(const ZTFont& font, const char16_t* units, int32_t count, SSize& size, int32_t& shiftX,
                      int32_t& shiftY, bool alongY, bool verticalFont, uint32_t, double factor) {
    if (!alongY) {
        int32_t a = 0, b = 0, c = 0;
        if (!GetCharABC(font, units, count, a, b, c)) return 1;
        size.width = CeilAtFactor(double(b + 2 + (a > 0 ? a / 3 : 0) + (c > 0 ? c / 3 : 0)), factor);
        shiftX += int32_t(double((-2 * a) / 3) / factor);
        return 1;
    }
    if (!verticalFont) return 1;
    SQVGlyphBox box;
    if (!GetGlyphBox(font, units, count, box)) return 1;
    const int32_t e = box.advance.y, h = box.inkBox.bottom - box.inkBox.top, o = box.inkOrigin.y;
    if (e < 1) return 1;
    size.height = CeilAtFactor(double(h + 2 + (o < 0 ? (-o) / 3 : 0) + (e + o - h > 0 ? (e + o - h) / 3 : 0)), factor);
    shiftY += int32_t(double((2 * o) / 3) / factor);
    return 1;
}

int32_t CompressPunctuation(const ZTFont& font, const char16_t* units, int32_t count, SSize& size, int32_t& shiftX,
                            int32_t& shiftY, bool alongY, bool verticalFont, uint32_t mask, double factor) {
    if (!units || count != 1) return 0;
    for (const SPunctuation& p : kPunctuation) {
        if (p.unit != units[0]) continue;
        if (!(mask & p.mask)) return 0;
        return CompressToInk(font, units, count, size, shiftX, shiftY, alongY, verticalFont, mask, factor);
    }
    return 0;
}

} // namespace Zantor
