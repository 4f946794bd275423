#include "framework/graphics/text/ZTGSUB.h"

#include <cstring>
#include <new>
#include <vector>

namespace Zantor {
namespace {

// Big-endian reads that fail (false) past the copy.
bool U16(const SGSUBTable* t, uint64_t at, uint16_t& v) {
    if (!t || at + 2 > t->length) return false;
    v = uint16_t((t->bytes[at] << 8) | t->bytes[at + 1]);
    return true;
}

bool U32(const SGSUBTable* t, uint64_t at, uint32_t& v) {
    if (!t || at + 4 > t->length) return false;
    v = (uint32_t(t->bytes[at]) << 24) | (uint32_t(t->bytes[at + 1]) << 16) | (uint32_t(t->bytes[at + 2]) << 8) |
        uint32_t(t->bytes[at + 3]);
    return true;
}

// The coverage index of a glyph in the coverage table a subtable names (its second field).
int32_t CoverageIndex(const SGSUBTable* t, uint32_t subtable, uint16_t glyph) {
    uint16_t offset = 0, format = 0;
    if (!U16(t, uint64_t(subtable) + 2, offset)) return -1;
    const uint32_t coverage = subtable + offset;
    if (!U16(t, coverage, format)) return -1;
    if (format == 1) return FindGlyphInCoverageArray(t, coverage, glyph);
    if (format == 2) return FindGlyphInCoverageRanges(t, coverage, glyph);
    return -1;
}

int32_t ApplyByType(const SGSUBTable* t, uint16_t type, uint32_t subtable, uint16_t glyph, uint16_t* output,
                    int32_t limit, int depth) {
    switch (type) {
    case 1: return ApplySingleSubstitution(t, subtable, glyph, output, limit);
    case 3: return ApplyAlternateSubstitutionIfFormat1(t, subtable, glyph, output, limit);
    case 7: return ApplyExtensionSubstitution(t, subtable, glyph, output, limit, depth + 1);
    default: return 0;
    }
}

// A lookup's subtables tried in turn while the budget lasts; every subtable tried spends one unit.
int32_t ApplyLookupWithin(const SGSUBTable* t, uint32_t index, uint16_t glyph, uint16_t* output, int32_t limit,
                          int32_t* lookupType, int32_t& budget) {
    uint16_t count = 0, offset = 0, type = 0, subtables = 0;
    if (!t || t->lookupList == 0 || !U16(t, t->lookupList, count) || index >= count) return 0;
    if (!U16(t, uint64_t(t->lookupList) + 2 + 2 * uint64_t(index), offset)) return 0;
    const uint64_t lookup = uint64_t(t->lookupList) + offset;
    if (!U16(t, lookup, type) || !U16(t, lookup + 4, subtables)) return 0;
    for (uint32_t i = 0; i < subtables && budget > 0; ++i, --budget) {
        uint16_t sub = 0;
        if (!U16(t, lookup + 6 + 2 * uint64_t(i), sub)) return 0;
        const uint64_t at = lookup + sub;
        if (at >= t->length) continue;
        if (int32_t n = ApplyByType(t, type, uint32_t(at), glyph, output, limit, 0)) {
            if (lookupType) *lookupType = type;
            return n;
        }
    }
    return 0;
}

} // namespace

SGSUBTable* ReadGSUB(const void* bytes, uint32_t length) {
    auto* t = new (std::nothrow) SGSUBTable;
    if (!t) return nullptr;
    t->bytes = new (std::nothrow) uint8_t[length ? length : 1];
    if (!t->bytes) {
        delete t;
        return nullptr;
    }
    if (length) std::memcpy(t->bytes, bytes, length);
    t->length = length;
    uint16_t v = 0;
    if (U16(t, 4, v)) t->scriptList = v;
    if (U16(t, 6, v)) t->featureList = v;
    if (U16(t, 8, v)) t->lookupList = v;
    return t;
}

SGSUBTable* ReadGSUBCopy(const void* bytes, uint32_t length) { return ReadGSUB(bytes, length); }

void ReleaseGSUB(SGSUBTable* t) {
    if (!t || --t->referenceCount > 0) return;
    delete[] t->bytes;
    delete t;
}

uint16_t SubstituteGlyph(const SGSUBTable* t, uint32_t tag, uint16_t glyph) {
    if (!t || t->featureList == 0) return 0;
    const uint32_t feature = FindGSUBFeature(t, t->featureList, tag);
    if (feature == kGSUBFeatureAbsent) return 0;
    uint16_t output[10] = {};
    return ApplyGSUBFeature(t, feature, glyph, output, 10) > 0 ? output[0] : 0;
}

uint32_t FindGSUBFeature(const SGSUBTable* t, uint32_t list, uint32_t tag) {
    uint16_t count = 0;
    uint32_t first = 0, last = 0;
    if (!U16(t, list, count) || count == 0) return kGSUBFeatureAbsent;
    if (!U32(t, uint64_t(list) + 2, first) || !U32(t, uint64_t(list) + 2 + 6 * uint64_t(count - 1), last))
        return kGSUBFeatureAbsent;
    if (tag < first || tag > last) return kGSUBFeatureAbsent;
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        uint32_t v = 0;
        if (!U32(t, uint64_t(list) + 2 + 6 * uint64_t(mid), v)) return kGSUBFeatureAbsent;
        if (v < tag) lo = mid + 1;
        else hi = mid;
    }
    uint32_t found = 0;
    if (lo >= count || !U32(t, uint64_t(list) + 2 + 6 * uint64_t(lo), found) || found != tag) return kGSUBFeatureAbsent;
    return lo;
}

int32_t ApplyGSUBFeature(const SGSUBTable* t, uint32_t index, uint16_t glyph, uint16_t* output, int32_t limit) {
    uint16_t offset = 0, lookups = 0;
    const uint64_t record = uint64_t(t ? t->featureList : 0) + 2 + 6 * uint64_t(index);
    if (!U16(t, record + 4, offset)) return 0;
    const uint64_t feature = uint64_t(t->featureList) + offset;
    if (!U16(t, feature + 2, lookups)) return 0;
    // A lookup named again answers as it did the first time: it is tried once.
    std::vector<bool> tried(65536, false);
    int32_t budget = kGSUBWorkBudget;
    for (uint32_t i = 0; i < lookups && budget > 0; ++i) {
        uint16_t lookup = 0;
        if (!U16(t, feature + 4 + 2 * uint64_t(i), lookup)) return 0;
        if (tried[lookup]) continue;
        tried[lookup] = true;
        if (int32_t n = ApplyLookupWithin(t, lookup, glyph, output, limit, nullptr, budget)) return n;
    }
    return 0;
}

int32_t ApplyGSUBLookup(const SGSUBTable* t, uint32_t index, uint16_t glyph, uint16_t* output, int32_t limit,
                        int32_t* lookupType) {
    int32_t budget = kGSUBWorkBudget;
    return ApplyLookupWithin(t, index, glyph, output, limit, lookupType, budget);
}

int32_t FindGlyphInCoverageArray(const SGSUBTable* t, uint32_t coverage, uint16_t glyph) {
    uint16_t count = 0, first = 0, last = 0;
    if (!U16(t, uint64_t(coverage) + 2, count) || count == 0) return -1;
    if (!U16(t, uint64_t(coverage) + 4, first) || !U16(t, uint64_t(coverage) + 4 + 2 * uint64_t(count - 1), last))
        return -1;
    if (glyph < first || glyph > last) return -1;
    int32_t lo = 0, hi = int32_t(count) - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        uint16_t v = 0;
        if (!U16(t, uint64_t(coverage) + 4 + 2 * uint64_t(mid), v)) return -1;
        if (v == glyph) return mid;
        if (v < glyph) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

int32_t CompareCoverageRange(const SGSUBTable* t, uint32_t record, uint16_t glyph) {
    uint16_t start = 0, end = 0;
    if (!U16(t, record, start) || !U16(t, uint64_t(record) + 2, end)) return -1;
    if (glyph < start) return -1;
    if (glyph > end) return 1;
    return 0;
}

int32_t FindGlyphInCoverageRanges(const SGSUBTable* t, uint32_t coverage, uint16_t glyph) {
    uint16_t count = 0;
    if (!U16(t, uint64_t(coverage) + 2, count) || count == 0) return -1;
    if (uint64_t(coverage) + 4 + 6 * uint64_t(count) > t->length) return -1;
    int32_t lo = 0, hi = int32_t(count) - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const uint32_t record = coverage + 4 + 6 * uint32_t(mid);
        const int32_t c = CompareCoverageRange(t, record, glyph);
        if (c == 0) {
            uint16_t start = 0, startIndex = 0;
            U16(t, record, start);
            U16(t, uint64_t(record) + 4, startIndex);
            return int32_t(startIndex) + int32_t(glyph) - int32_t(start);
        }
        if (c > 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

int32_t ApplySingleSubstitution(const SGSUBTable* t, uint32_t subtable, uint16_t glyph, uint16_t* output,
                                int32_t limit) {
    uint16_t format = 0;
    if (!U16(t, subtable, format)) return 0;
    return format == 1 ? ApplySingleSubstitutionDelta(t, subtable, glyph, output, limit)
                       : ApplySingleSubstitutionArray(t, subtable, glyph, output, limit);
}

int32_t ApplySingleSubstitutionDelta(const SGSUBTable* t, uint32_t subtable, uint16_t glyph, uint16_t* output,
                                     int32_t limit) {
    uint16_t delta = 0;
    if (limit < 1 || !output || CoverageIndex(t, subtable, glyph) < 0 || !U16(t, uint64_t(subtable) + 4, delta)) return 0;
    output[0] = uint16_t(glyph + delta);
    return 1;
}

int32_t ApplySingleSubstitutionArray(const SGSUBTable* t, uint32_t subtable, uint16_t glyph, uint16_t* output,
                                     int32_t limit) {
    uint16_t count = 0, substitute = 0;
    const int32_t index = CoverageIndex(t, subtable, glyph);
    if (limit < 1 || !output || index < 0 || !U16(t, uint64_t(subtable) + 4, count) || index >= count) return 0;
    if (!U16(t, uint64_t(subtable) + 6 + 2 * uint64_t(index), substitute)) return 0;
    output[0] = substitute;
    return 1;
}

int32_t ApplyAlternateSubstitution(const SGSUBTable* t, uint32_t subtable, uint16_t glyph, uint16_t* output,
                                   int32_t limit) {
    uint16_t sets = 0, offset = 0, count = 0;
    const int32_t index = CoverageIndex(t, subtable, glyph);
    if (!output || index < 0 || !U16(t, uint64_t(subtable) + 4, sets) || index >= sets) return 0;
    if (!U16(t, uint64_t(subtable) + 6 + 2 * uint64_t(index), offset)) return 0;
    const uint64_t set = uint64_t(subtable) + offset;
    if (!U16(t, set, count)) return 0;
    int32_t written = 0;
    for (uint32_t i = 0; i < count && written < limit; ++i) {
        uint16_t g = 0;
        if (!U16(t, set + 2 + 2 * uint64_t(i), g)) break;
        output[written++] = g;
    }
    return written;
}

int32_t ApplyAlternateSubstitutionIfFormat1(const SGSUBTable* t, uint32_t subtable, uint16_t glyph, uint16_t* output,
                                            int32_t limit) {
    uint16_t format = 0;
    if (!U16(t, subtable, format) || format != 1) return 0;
    return ApplyAlternateSubstitution(t, subtable, glyph, output, limit);
}

int32_t ApplyExtensionSubstitution(const SGSUBTable* t, uint32_t subtable, uint16_t glyph, uint16_t* output,
                                   int32_t limit, int depth) {
    uint16_t format = 0, type = 0;
    uint32_t offset = 0;
    if (depth > kGSUBMaxExtensionDepth) return 0;
    if (!U16(t, subtable, format) || format != 1 || !U16(t, uint64_t(subtable) + 2, type) ||
        !U32(t, uint64_t(subtable) + 4, offset))
        return 0;
    const uint64_t real = uint64_t(subtable) + offset;
    if (real >= t->length) return 0;
    return ApplyByType(t, type, uint32_t(real), glyph, output, limit, depth);
}

} // namespace Zantor
