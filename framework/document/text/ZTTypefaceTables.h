#pragma once
// The font-table readers of the typefaces, as functions of the table bytes. Multi-byte fields are
// big-endian; every read is checked against the table's length and a read outside it fails.
#include <cstdint>
#include <utility>

namespace Zantor {

class ZTData;

// Table tags: the four letters read big-endian ("cmap" = 0x636D6170).
constexpr uint32_t TypefaceTableTag(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}

// The glyph of a code in the first (3, 2) subtable of format 4; 0 when there is none or a read falls
// outside the table.
uint16_t LookupShiftJISGlyph(const ZTData& cmap, uint32_t code);
// The system code page's code of one UTF-16 unit: one byte, or lead byte * 256 + trail byte; 0 else.
uint32_t SystemCodePageCode(char16_t unit);
// "post": {position, thickness} when the table is longer than 11 bytes.
bool ReadUnderlineTable(const ZTData& post, std::pair<double, double>& out);
// "OS/2": {position, thickness} when the table holds at least 30 bytes.
bool ReadStrikeoutTable(const ZTData& os2, std::pair<double, double>& out);
// "vhea" of exactly 36 bytes with a nonzero count of long metrics, and "vmtx".
bool ReadVerticalAdvanceTable(const ZTData& vhea, const ZTData& vmtx, uint16_t glyph, double& out);
bool ReadVerticalOriginTable(const ZTData& vhea, const ZTData& vmtx, uint16_t glyph, double& out);

} // namespace Zantor
