// The glyph substitution reader on arbitrary bytes: the first two bytes pick a glyph, the rest is the
// table. Every feature tag of the table's feature list is tried, with that glyph and its neighbours.
#include <cstddef>
#include <cstdint>

#include "framework/graphics/text/ZTGSUB.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint16_t glyph = uint16_t((data[0] << 8) | data[1]);
    SGSUBTable* table = ReadGSUB(data + 2, uint32_t(size - 2));
    if (!table) return 0;
    const uint32_t tags[] = {0x76657274u, 0x76727432u, 0};  // "vert", "vrt2", none
    for (uint32_t tag : tags)
        for (int d = -1; d <= 1; ++d) (void)SubstituteGlyph(table, tag, uint16_t(glyph + d));
    // The list's own tags, as far as the copy holds them.
    const uint32_t list = table->featureList;
    if (list + 2 <= table->length) {
        const uint32_t count = uint32_t((table->bytes[list] << 8) | table->bytes[list + 1]);
        for (uint32_t i = 0; i < count && i < 64 && list + 2 + 6 * i + 4 <= table->length; ++i) {
            const uint8_t* r = table->bytes + list + 2 + 6 * i;
            const uint32_t tag = (uint32_t(r[0]) << 24) | (uint32_t(r[1]) << 16) | (uint32_t(r[2]) << 8) | r[3];
            (void)SubstituteGlyph(table, tag, glyph);
        }
    }
    ReleaseGSUB(table);
    return 0;
}
