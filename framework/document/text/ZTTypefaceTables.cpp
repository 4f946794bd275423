/*
 * Pulls single values out of raw font-table bytes: the glyph of a character code, line positions
 * and thicknesses, vertical advances and origins. The table functions wrap their bytes in a
 * TableReader, whose reads fail past the end, and turn a failed read into 0 or false. The two
 * vertical readers share one check of their tables, which also tells them where the long records
 * end. Nothing is kept between calls, so the data need only live as long as the call.
 */
#include "framework/document/text/ZTTypefaceTables.h"

#include <algorithm>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {
namespace {

// A checked big-endian reader over one table.
class TableReader {
public:
    // A negative size counts as 0, so all reads fail before the pointer is used.
    explicit TableReader(const ZTData& data) : bytes_(data.GetBytes()), size_(uint64_t(std::max(data.GetSize(), 0))) {}
    uint64_t Size() const { return size_; }
    bool U16(uint64_t at, uint16_t& out) const {
        // Positions are 64-bit, so sums of 16-bit and 32-bit table fields cannot wrap past this
        // check.
        if (at + 2 > size_) return false;
        out = uint16_t(bytes_[at] << 8 | bytes_[at + 1]);
        return true;
    }
    bool S16(uint64_t at, double& out) const {
        uint16_t v;
        if (!U16(at, v)) return false;
        // The cast restores the sign: 0xFF9C reads as -100.
        out = double(int16_t(v));
        return true;
    }
    bool U32(uint64_t at, uint32_t& out) const {
        uint16_t hi, lo;
        if (!U16(at, hi) || !U16(at + 2, lo)) return false;
        out = uint32_t(hi) << 16 | lo;
        return true;
    }

private:
    const uint8_t* bytes_;
    uint64_t size_;
};

// The number of long vertical metrics, from a "vhea" of exactly 36 bytes; 0 when unusable.
uint16_t LongVerticalMetrics(const ZTData& vhea, const ZTData& vmtx) {
    uint16_t n = 0;
    if (vhea.GetSize() != 36 || vmtx.GetSize() <= 0 || !TableReader(vhea).U16(34, n)) return 0;
    return n;
}

} // namespace

uint16_t LookupShiftJISGlyph(const ZTData& cmap, uint32_t code) {
    const TableReader t(cmap);
    uint16_t count = 0;
    if (!t.U16(2, count)) return 0;
    uint64_t sub = 0;
    bool found = false;
    for (uint32_t i = 0; i < count && !found; ++i) {
        const uint64_t record = 4 + 8 * uint64_t(i);
        uint16_t platform, encoding, format;
        uint32_t offset;
        if (!t.U16(record, platform) || !t.U16(record + 2, encoding) || !t.U32(record + 4, offset)) return 0;
        // A matching record whose subtable has another format or lies outside the table is passed
        // over, and the search goes on.
        if (platform == 3 && encoding == 2 && t.U16(offset, format) && format == 4) {
            sub = offset;
            found = true;
        }
    }
    if (!found) return 0;
    uint16_t segX2 = 0;
    if (!t.U16(sub + 6, segX2)) return 0;
    const uint64_t segments = segX2 / 2;
    // Two bytes lie between the end codes and the start codes. With 3 segments the arrays begin at
    // sub + 14, 22, 28 and 34.
    const uint64_t ends = sub + 14, starts = sub + 16 + 2 * segments, deltas = sub + 16 + 4 * segments,
                   ranges = sub + 16 + 6 * segments;
    for (uint64_t s = 0; s < segments; ++s) {
        uint16_t end;
        if (!t.U16(ends + 2 * s, end)) return 0;
        // The first segment whose end reaches the code is the one candidate, which relies on
        // ascending end codes.
        if (end < code) continue;
        uint16_t start, delta, range;
        if (!t.U16(starts + 2 * s, start) || !t.U16(deltas + 2 * s, delta) || !t.U16(ranges + 2 * s, range)) return 0;
        if (start > code) return 0;
        // The sum wraps at 65536: code 0x8140 with delta 0x7F00 gives glyph 0x0040.
        if (range == 0) return uint16_t((code + delta) & 0xFFFF);
        uint16_t value;
        // The range is a byte distance from its own slot in the array, not from the subtable's
        // start.
        if (!t.U16(ranges + 2 * s + range + 2 * (uint64_t(code) - start), value) || value == 0) return 0;
        return uint16_t((value + delta) & 0xFFFF);
    }
    return 0;
}

uint32_t SystemCodePageCode(char16_t unit) {
    ZTData bytes;
    StringToSystemCodePage(bytes, &unit, 1);
    const uint8_t* b = bytes.GetBytes();
    if (bytes.GetSize() == 1) return b[0];
    if (bytes.GetSize() == 2) return uint32_t(b[0]) * 256 + b[1];
    return 0;
}

bool ReadUnderlineTable(const ZTData& post, std::pair<double, double>& out) {
    const TableReader t(post);
    if (t.Size() <= 11) return false;
    return t.S16(8, out.first) && t.S16(10, out.second);
}

bool ReadStrikeoutTable(const ZTData& os2, std::pair<double, double>& out) {
    const TableReader t(os2);
    if (t.Size() < 30) return false;
    // The thickness comes before the position in this table, hence the swapped offsets.
    return t.S16(28, out.first) && t.S16(26, out.second);
}

bool ReadVerticalAdvanceTable(const ZTData& vhea, const ZTData& vmtx, uint16_t glyph, double& out) {
    const uint16_t n = LongVerticalMetrics(vhea, vmtx);
    if (n == 0) return false;
    // Glyphs past the last long record share its advance: with n = 3, glyph 10 reads entry 2 at
    // byte 8.
    const uint64_t entry = std::min<uint64_t>(glyph, n - 1u);
    const TableReader t(vmtx);
    uint16_t v;
    if (entry * 4 + 4 > t.Size() || !t.U16(entry * 4, v)) return false;
    out = v;
    return true;
}

bool ReadVerticalOriginTable(const ZTData& vhea, const ZTData& vmtx, uint16_t glyph, double& out) {
    const uint16_t n = LongVerticalMetrics(vhea, vmtx);
    if (n == 0) return false;
    // Glyphs past the long metrics have only their top side bearings, after the long records.
    const uint64_t at = glyph < n ? uint64_t(glyph) * 4 + 2 : (uint64_t(glyph) + n) * 2;
    // With n = 3, glyph 1 reads byte 6 and glyph 5 reads byte 16, the third bearing after the 12
    // bytes of long records.
    return TableReader(vmtx).S16(at, out);
}

} // namespace Zantor
