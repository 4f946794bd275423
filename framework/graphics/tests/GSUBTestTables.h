#pragma once
// A substitution table for the tests and the benchmark of the lookup work budget.
#include <cstdint>
#include <vector>

namespace gsubtest {

// A feature "vert" that names lookup 0 `repeats` times, then lookup 1: lookup 0 holds `subtables` single
// substitutions that all miss (they cover glyph 100 only), lookup 1 one that turns glyph 7 into 8.
inline std::vector<uint8_t> RepeatedLookupTable(uint32_t repeats, uint32_t subtables) {
    std::vector<uint8_t> b;
    auto u16 = [&](uint32_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    };
    auto put16 = [&](size_t at, uint32_t v) {
        b[at] = uint8_t(v >> 8);
        b[at + 1] = uint8_t(v);
    };
    u16(1), u16(0), u16(0), u16(10), u16(0);  // version, script list, feature list at 10, lookup list later
    u16(1);
    for (char c : {'v', 'e', 'r', 't'}) b.push_back(uint8_t(c));
    u16(8);                                    // the feature, 8 bytes after the list
    u16(0), u16(repeats + 1);
    for (uint32_t i = 0; i < repeats; ++i) u16(0);
    u16(1);
    const size_t lookups = b.size();
    put16(8, uint32_t(lookups));
    u16(2), u16(0), u16(0);
    const size_t first = b.size();
    put16(lookups + 2, uint32_t(first - lookups));
    u16(1), u16(0), u16(subtables);
    for (uint32_t i = 0; i < subtables; ++i) u16(uint32_t(6 + 2 * subtables));
    u16(1), u16(6), u16(1), u16(1), u16(1), u16(100);  // delta 1 over glyph 100
    const size_t second = b.size();
    put16(lookups + 4, uint32_t(second - lookups));
    u16(1), u16(0), u16(1), u16(8);
    u16(1), u16(6), u16(1), u16(1), u16(1), u16(7);    // delta 1 over glyph 7
    return b;
}

} // namespace gsubtest
