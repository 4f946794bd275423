// The typefaces' font-table readers on arbitrary bytes: the first bytes pick a code, a glyph and where
// the bytes split into two tables ("vhea" exactly 36 bytes long when the split byte says so); every
// reader runs over the tables.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "framework/document/text/ZTTypefaceTables.h"
#include "framework/foundation/ZTData.h"
#include "fuzz/FuzzInput.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const auto code = in.Take<uint16_t>();
    const auto glyph = in.Take<uint16_t>();
    const auto split = in.Take<uint8_t>();
    size_t first = size_t(split & 0x7F) * in.n / 127;
    if (split & 0x80) first = in.n < 36 ? in.n : 36;
    const ZTData whole(in.p, int32_t(in.n));
    const ZTData head(in.p, int32_t(first)), rest(in.p + first, int32_t(in.n - first));
    (void)LookupShiftJISGlyph(whole, code);
    (void)LookupShiftJISGlyph(whole, uint32_t(code) + 0x10000u);
    std::pair<double, double> line;
    (void)ReadUnderlineTable(whole, line);
    (void)ReadStrikeoutTable(whole, line);
    double v = 0;
    for (int d = 0; d < 3; ++d) {
        (void)ReadVerticalAdvanceTable(head, rest, uint16_t(glyph + d), v);
        (void)ReadVerticalOriginTable(head, rest, uint16_t(glyph + d), v);
    }
    return 0;
}
