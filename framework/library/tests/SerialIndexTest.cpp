// The positions a set model finds its entries by: after every change each entry is found where it stands,
// and an entry that went is found nowhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/library/SerialIndex.h"

namespace {

using Zantor::SerialIndex;

struct SEntry {
    int32_t serial;
};

int32_t SerialOf(const SEntry& entry) { return entry.serial; }

// Serials joined by commas in list order, so one string compare checks both which entries remain
// and their order; an empty list gives an empty string.
std::string Serials(const std::vector<SEntry>& entries) {
    std::string out;
    for (const auto& entry : entries) out += (out.empty() ? "" : ",") + std::to_string(entry.serial);
    return out;
}

// Every entry is found at its own position; each serial of gone is found nowhere.
void ExpectFound(const SerialIndex<SEntry>& index, const std::vector<SEntry>& entries, const std::vector<int32_t>& gone,
                 const char* after) {
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(index.Find(entries[i].serial), int32_t(i)) << "serial " << entries[i].serial << " after " << after;
    for (int32_t serial : gone) EXPECT_EQ(index.Find(serial), -1) << "serial " << serial << " after " << after;
}

TEST(SerialIndex, EveryChangeLeavesEachEntryFoundWhereItStands) {
    // The index is given only the way to read a serial; the test owns the vector and hands it to
    // each change, so both move together.
    SerialIndex<SEntry> index(&SerialOf);
    std::vector<SEntry> entries;
    // Serials 10 to 19 land at positions 0 to 9; 9 and 20 are the nearest serials never added.
    for (int32_t serial = 10; serial < 20; ++serial) index.Append(entries, SEntry{serial});
    ExpectFound(index, entries, {9, 20}, "appending");

    index.EraseAt(entries, 0);
    // Position 4 counts after the first erase: in 11,12,13,14,15 it is serial 15.
    index.EraseAt(entries, 4);
    EXPECT_EQ(Serials(entries), "11,12,13,14,16,17,18,19");
    ExpectFound(index, entries, {10, 15}, "erasing the first and a middle one");

    // Serial 11 goes by position, 12, 14, 16 and 18 as even. That 13 stays shows positions are
    // those before the removal, not shifted as entries go.
    const size_t removed = index.EraseIf(entries, [](const SEntry& entry, size_t at) {
        return entry.serial % 2 == 0 || at == 0;
    });
    EXPECT_EQ(removed, 5u);
    EXPECT_EQ(Serials(entries), "13,17,19");
    ExpectFound(index, entries, {11, 12, 14, 16, 18}, "erasing by a test of serial and first position");

    EXPECT_EQ(index.EraseIf(entries, [](const SEntry&, size_t) { return false; }), 0u);
    ExpectFound(index, entries, {}, "erasing nothing");

    // Serial 19 leaves position 2 and returns there, so a serial once erased must be findable
    // again.
    index.EraseAt(entries, entries.size() - 1);
    index.Append(entries, SEntry{19});
    EXPECT_EQ(Serials(entries), "13,17,19");
    ExpectFound(index, entries, {}, "erasing the last one and adding it again");

    index.Clear(entries);
    EXPECT_TRUE(entries.empty());
    ExpectFound(index, entries, {13, 17, 19}, "clearing");
}

} // namespace
