#pragma once
// A small reader of OpenType glyph substitution tables for vertical forms: features by tag, single and
// alternate substitutions and extension subtables. Every offset and count is checked against the copied
// bytes: a damaged table answers "no substitute".
#include <cstdint>

namespace Zantor {

struct SGSUBTable {
    int32_t referenceCount = 1;
    uint32_t length = 0;
    uint32_t scriptList = 0;  // kept, not used
    uint32_t featureList = 0;
    void* listHeads[2] = {nullptr, nullptr};
    uint32_t lookupList = 0;
    uint8_t* bytes = nullptr;
};

inline constexpr uint32_t kGSUBFeatureAbsent = 0x7FFFFFFF;
// Extension subtables may point at further extensions; deeper chains answer nothing.
inline constexpr int kGSUBMaxExtensionDepth = 8;
// The subtables one substitution may try: a table that lists lookups and subtables over and over costs no
// more than this per glyph. A feature's lookup named twice is tried once.
inline constexpr int32_t kGSUBWorkBudget = 4096;

// A copy of the table (reference count 1), or null when memory is refused.
SGSUBTable* ReadGSUB(const void* bytes, uint32_t length);
SGSUBTable* ReadGSUBCopy(const void* bytes, uint32_t length);
void ReleaseGSUB(SGSUBTable* table);
// The substitute of a glyph under a feature ("vert" = 0x76657274), 0 when there is none.
uint16_t SubstituteGlyph(const SGSUBTable* table, uint32_t featureTag, uint16_t glyph);

// The steps, on offsets into the copy. Each answers the number of glyphs written (0: nothing).
uint32_t FindGSUBFeature(const SGSUBTable* table, uint32_t featureList, uint32_t tag);
int32_t ApplyGSUBFeature(const SGSUBTable* table, uint32_t featureIndex, uint16_t glyph, uint16_t* output, int32_t limit);
int32_t ApplyGSUBLookup(const SGSUBTable* table, uint32_t lookupIndex, uint16_t glyph, uint16_t* output, int32_t limit,
                        int32_t* lookupType = nullptr);
// Coverage index of a glyph, or -1.
int32_t FindGlyphInCoverageArray(const SGSUBTable* table, uint32_t coverage, uint16_t glyph);
int32_t FindGlyphInCoverageRanges(const SGSUBTable* table, uint32_t coverage, uint16_t glyph);
// -1, 0 or 1: the glyph below, inside or above the range record at the offset.
int32_t CompareCoverageRange(const SGSUBTable* table, uint32_t record, uint16_t glyph);
int32_t ApplySingleSubstitution(const SGSUBTable* table, uint32_t subtable, uint16_t glyph, uint16_t* output, int32_t limit);
int32_t ApplySingleSubstitutionDelta(const SGSUBTable* table, uint32_t subtable, uint16_t glyph, uint16_t* output,
                                     int32_t limit);
int32_t ApplySingleSubstitutionArray(const SGSUBTable* table, uint32_t subtable, uint16_t glyph, uint16_t* output,
                                     int32_t limit);
int32_t ApplyAlternateSubstitution(const SGSUBTable* table, uint32_t subtable, uint16_t glyph, uint16_t* output,
                                   int32_t limit);
int32_t ApplyAlternateSubstitutionIfFormat1(const SGSUBTable* table, uint32_t subtable, uint16_t glyph,
                                            uint16_t* output, int32_t limit);
int32_t ApplyExtensionSubstitution(const SGSUBTable* table, uint32_t subtable, uint16_t glyph, uint16_t* output,
                                   int32_t limit, int depth = 0);

} // namespace Zantor
