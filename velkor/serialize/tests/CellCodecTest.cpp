// The shared readers and writers of array, map and text-map cells: their byte layouts, what a read
// replaces, repeated keys, and counts or values past the data.
#include <gtest/gtest.h>

#include "framework/foundation/tests/ExceptionTestKit.h"
#include "testkit/PythonOracle.h"
#include "velkor/serialize/VKSerializeCells.h"

using namespace Velkor;
using namespace Velkor::serialize;
using exceptiontest::CodeOf;

namespace {

// Takes two hex digits per byte, so "0a00" gives 10 and 0. The bound i + 1 < size drops an odd
// last digit instead of reading past the string.
std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string HexOf(VKCBinaryExportStream& out) { return testkit::Hex(out.GetBytes().data(), out.GetBytes().size()); }

} // namespace

TEST(VelkorCells, ArraysAreACountAndTheValuesInOrder) {
    VKCBinaryExportStream out;
    WriteInt32Vector(out, {-1, 0, 7});
    WriteUInt32Vector(out, {0xFFFFFFFFu});
    WriteInt32Vector(out, {});
    // Counts and values are little-endian 32-bit words with nothing between them: the count 3 is
    // 03000000, and -1 has the same bytes as 0xFFFFFFFF. An empty array still takes its four-byte
    // count.
    EXPECT_EQ(HexOf(out), "03000000ffffffff0000000007000000" "01000000ffffffff" "00000000");
    VKCBinaryImportStream in(out.GetBytes().data(), out.GetBytes().size());
    // Four values are held and three are stored, so a read that appended, or only overwrote the
    // front, would show up here.
    std::vector<int32_t> ints = {42, 43, 44, 45};
    ReadInt32Vector(in, ints);
    EXPECT_EQ(ints, (std::vector<int32_t>{-1, 0, 7}));
    std::vector<uint32_t> uints = {5};
    ReadUInt32Vector(in, uints);
    EXPECT_EQ(uints, (std::vector<uint32_t>{0xFFFFFFFFu}));
    ReadInt32Vector(in, ints);
    EXPECT_TRUE(ints.empty());
    EXPECT_EQ(in.GetRemaining(), 0u);
}

TEST(VelkorCells, MapsAreWrittenInAscendingKeyOrderAndKeepTheFirstOfARepeatedKey) {
    VKCBinaryExportStream out;
    WriteInt32Map(out, {{3, 30}, {-1, 10}});
    // The order is by signed value: -1 comes before 3 although its bytes, ffffffff, are the larger
    // unsigned number.
    EXPECT_EQ(HexOf(out), "02000000" "ffffffff0a000000" "030000001e000000");
    // Three pairs, the key 5 twice.
    const auto stored = Bytes("03000000" "0500000001000000" "0500000002000000" "feffffff03000000");
    VKCBinaryImportStream in(stored.data(), stored.size());
    // The key 9 is not in the data and must be gone after the read.
    std::map<int32_t, int32_t> map = {{9, 9}};
    ReadInt32Map(in, map);
    // The second pair of key 5, with value 2, is dropped but its bytes are still consumed, so
    // nothing remains in the stream.
    EXPECT_EQ(map, (std::map<int32_t, int32_t>{{-2, 3}, {5, 1}}));
    EXPECT_EQ(in.GetRemaining(), 0u);
}

TEST(VelkorCells, TextMapsKeepTheFirstOfARepeatedSlotInAscendingOrder) {
    // After the count 3, each entry is a slot, a byte length and the text: slot 1 "b", slot 0 "a",
    // then slot 1 again with "c", which loses to "b".
    const auto stored = Bytes("03000000" "01000000" "0100000062" "00000000" "0100000061" "01000000" "0100000063");
    VKCBinaryImportStream in(stored.data(), stored.size());
    VKDTextMap texts = {{7, Zantor::ZTString("old")}};
    ReadTextMap(in, texts);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].first, 0u);
    EXPECT_EQ(texts[0].second.GetView(), std::u16string_view(u"a"));
    EXPECT_EQ(texts[1].second.GetView(), std::u16string_view(u"b"));
    // Slot 7 was held before the read; looking up a slot that is not there gives a text of length
    // 0.
    EXPECT_EQ(FindText(texts, 7).GetLength(), 0);
    VKCBinaryExportStream out;
    WriteTextMap(out, texts);
    EXPECT_EQ(HexOf(out), "02000000" "00000000" "0100000061" "01000000" "0100000062");
}

TEST(VelkorCells, CountsAndValuesPastTheDataFailWithCodeOne) {
    struct Case {
        const char* name;
        const char* hex;
        int which;  // 0 int32 array, 1 uint32 array, 2 int32 map, 3 text map
    } cases[] = {
        {"int32 array count past the data", "0200000001000000", 0},
        {"int32 array of 2^32-1", "ffffffff", 0},
        {"uint32 array count past the data", "03000000010000000200000003", 1},
        {"map pair cut after its key", "0100000005000000", 2},
        {"map of 2^32-1 pairs", "ffffffff0000000000000000", 2},
        {"text past the data", "01000000" "00000000" "0500000061", 3},
        {"no count at all", "010000", 0},
    };
    for (const auto& c : cases) {
        // The first case announces two values, eight bytes, but has four left after its count; the
        // last has three bytes, one short of a count.
        const auto stored = Bytes(c.hex);
        VKCBinaryImportStream in(stored.data(), stored.size());
        std::vector<int32_t> ints;
        std::vector<uint32_t> uints;
        std::map<int32_t, int32_t> map;
        VKDTextMap texts;
        const int code = CodeOf([&] {
            switch (c.which) {
            case 0: ReadInt32Vector(in, ints); break;
            case 1: ReadUInt32Vector(in, uints); break;
            case 2: ReadInt32Map(in, map); break;
            default: ReadTextMap(in, texts); break;
            }
        });
        EXPECT_EQ(code, 1) << c.name;
    }
}
