#include "framework/library/q4t/Crc.h"

#include <zlib.h>

#include <algorithm>


namespace Q4T {

const uint32_t* GetCrcTable() {
    static const auto* table = reinterpret_cast<const uint32_t*>(get_crc_table());
    return table;
}

uint32_t FoldCrc(uint32_t accumulator, const void* bytes, size_t n) {
    // zlib keeps the complemented register; its table is the one of this format.
    const auto* p = static_cast<const Bytef*>(bytes);
    uLong crc = ~accumulator;
    while (n > 0) {
        const uInt piece = uInt(std::min<size_t>(n, 1u << 30));
        crc = crc32(crc, p, piece);
        p += piece;
        n -= piece;
    }
    return ~uint32_t(crc);
}

} // namespace Q4T
