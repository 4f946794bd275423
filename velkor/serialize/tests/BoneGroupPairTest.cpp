// The "preset_bonegrouppair" table: rows against the Python decoder, by-label fixtures of other versions,
// name rows that are none or past the name table, and hostile counts.
#include <gtest/gtest.h>

#include "framework/foundation/tests/ExceptionTestKit.h"
#include "velkor/file/tests/VelkorFileOracle.h"
#include "velkor/serialize/VKSerializeTypes.h"

using namespace Velkor;
using namespace Velkor::serialize;
using Zantor::ZTString;
using exceptiontest::CodeOf;

namespace {

// Checks that bone group pairs keep their flag, name lists and parent through export and import,
// and that malformed tables fail with a fixed code. A pair row holds row numbers into the "name"
// table, which stands before it in the file, so both tables must be right for a pair to read back.
// Bytes come either from the C++ exporter or from Fixture, where a Python script builds a table
// with columns, counts and values chosen by hand. Import turns them into a manager, and GetObject
// on its pair importer then builds the records to compare. Both sources mark the file with the
// same kind.
const VKDName& Kind() {
    static const VKDName kind(VKDUuid(ZTString("0c9a4ba2-6c1e-4d52-9a07-1f3d1bc4a0e5")), ZTString("kind"));
    return kind;
}

std::string KindHex() { return testkit::Hex(Kind().GetUuid().GetData(), 16); }

using velkorfile::Text;

std::vector<std::string> Texts(const std::vector<VKDName>& names) {
    std::vector<std::string> out;
    for (const auto& n : names) out.push_back(Text(n.GetText(0)));
    return out;
}

std::shared_ptr<VKCImporterManager> Import(const std::vector<uint8_t>& bytes) {
    auto manager = CreateImporterManager(Kind());
    // Registered before the import runs, so that the pair table has an importer when the stream
    // reaches it. Tests call the same function again afterwards to get at the rows.
    GetOrCreateBoneGroupPairImporter(manager);
    VKCBinaryImportStream in(bytes.data(), bytes.size());
    manager->Import(in);
    return manager;
}

// A file of a "name" table with the names "n0" ... "n3" (rows 0 to 3) and the given pair table.
std::vector<uint8_t> Fixture(const std::string& pairTable) {
    // pairTable is pasted into the script as Python source, so it must be an expression for one
    // table and may use PAIR_COLS and ints. ints(3) gives a count of 1 and then the value 3. The
    // name uuids are 1 to 4, so none of them is nil like that of a default name.
    const auto lines = velkorfile::Run(
        "import os\n"
        "kind = sys.stdin.readline().strip()\n"
        "names = tab('name', 1, NAME_COLS, [name_row('%032x' % (i + 1), 'n%d' % i) for i in range(4)])\n"
        "PAIR_COLS = [('is_long_format', 1, 113, 113), ('src_name', 2, 1, 103), ('dst_name', 2, 1, 103), "
        "('parent', 1, 103, 103)]\n"
        "def ints(*v):\n"
        "    return u32(len(v)) + b''.join(u32(x) for x in v)\n"
        "path = os.path.join(os.path.dirname(sys.argv[0]), 'pairs.vkd')\n"
        "open(path, 'wb').write(frame(kind, [names, " + pairTable + "]))\n"
        "print(path)\n",
        {KindHex()});
    EXPECT_EQ(lines.size(), 1u);
    // A script that printed nothing gives empty bytes here instead of an out-of-range lines[0].
    return lines.empty() ? std::vector<uint8_t>() : velkorfile::ReadBytes(lines[0]);
}

} // namespace

TEST(VelkorBoneGroupPair, RowsHoldNameRowsAndTheParentAsGivenAndDecodeInPython) {
    auto manager = CreateExporterManager();
    auto pairs = GetOrCreateBoneGroupPairExporter(manager);
    std::vector<std::string> order;
    for (const auto& e : manager->GetExporters()) order.push_back(Text(e->GetTypeLabel()));
    // Asking for the pair exporter alone also registers the name exporter, and ahead of it.
    EXPECT_EQ(order, (std::vector<std::string>{"name", "preset_bonegrouppair"}));

    VKDPresetBoneGroupPair root;
    root.isLongFormat = 1;
    root.sourceNames = {VKDName(ZTString("anchor")), VKDName(ZTString("spine"))};
    root.destinationNames = {VKDName(ZTString("hips_bb_"))};
    VKDPresetBoneGroupPair empty;  // no names: both counts 0
    empty.parent = 0;
    VKDPresetBoneGroupPair odd;
    odd.isLongFormat = -2;  // kept as given
    odd.parent = 7;         // an index into the owner's list, not a row here
    odd.destinationNames = {VKDName()};
    EXPECT_EQ(pairs->Add(root), 0);
    EXPECT_EQ(pairs->Add(empty), 1);
    EXPECT_EQ(pairs->Add(odd), 2);
    EXPECT_EQ(pairs->Add(root), 3);  // the same record again: a new row and new name rows

    VKCBinaryExportStream out;
    manager->Export(out, Kind());
    const auto lines = velkorfile::Describe(velkorfile::WriteBytes("pairs.vkd", out.GetBytes()));
    // One leading line, the name table with its 7 rows, then the pair table with its 4 rows: 1 + 8
    // + 5 = 14.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[1], "TABLE name 1 string/4/113/201 uuid/1/401/401 7");
    EXPECT_EQ(lines[9], "TABLE preset_bonegrouppair 1 is_long_format/1/113/113 src_name/2/103/103 dst_name/2/103/103 "
                        "parent/1/103/103 4");
    // Flag 1, two sources in name rows 0 and 1, one destination in name row 2, then the parent,
    // which root never sets and so is -1.
    EXPECT_EQ(lines[10], "ROW 1 2 0 1 1 2 -1");
    EXPECT_EQ(lines[11], "ROW 0 0 0 0");
    EXPECT_EQ(lines[12], "ROW 4294967294 0 1 3 7");
    // The decoder prints the flag unsigned, so -2 shows as 2^32 - 2. The default name takes a row
    // of its own, row 3.
    EXPECT_EQ(lines[13], "ROW 1 2 4 5 1 6 -1");

    auto importer = GetOrCreateBoneGroupPairImporter(Import(out.GetBytes()));
    VKDPresetBoneGroupPair back;
    // GetObject must replace what the lists held, not append to it.
    back.sourceNames = {VKDName(ZTString("stale"))};
    importer->GetObject(3, back);
    EXPECT_EQ(back.isLongFormat, 1);
    EXPECT_EQ(Texts(back.sourceNames), (std::vector<std::string>{"anchor", "spine"}));
    EXPECT_TRUE(back.sourceNames[0].Equals(root.sourceNames[0]));
    EXPECT_EQ(Texts(back.destinationNames), (std::vector<std::string>{"hips_bb_"}));
    EXPECT_EQ(back.parent, -1);
    importer->GetObject(1, back);
    EXPECT_TRUE(back.sourceNames.empty());
    EXPECT_TRUE(back.destinationNames.empty());
    EXPECT_EQ(back.parent, 0);
    importer->GetObject(2, back);
    EXPECT_EQ(back.isLongFormat, -2);
    EXPECT_EQ(back.parent, 7);
    ASSERT_EQ(back.destinationNames.size(), 1u);
    EXPECT_TRUE(back.destinationNames[0].GetUuid().IsNil());
    // Row -1 means no object: the call succeeds and leaves back as row 2 filled it, hence the
    // parent of 7 below.
    EXPECT_TRUE(importer->GetObject(-1, back));
    EXPECT_EQ(back.parent, 7);
    // Four rows were added, so 3 is the last valid index and 4 is the first to fail.
    EXPECT_EQ(CodeOf([&] { importer->GetObject(4, back); }), 100);
}

TEST(VelkorBoneGroupPair, OtherVersionsAreReadByLabel) {
    // In the reordered case the row reads parent 2, destination row 3, a map of one entry (5 to
    // "x") to be stepped over, sources 1 and 0, then flag 1. Skipping the map by a wrong length
    // would shift the sources and the flag.
    struct Case {
        const char* table;
        int32_t flag;
        std::vector<std::string> sources, destinations;
        int32_t parent;
    } cases[] = {
        {"tab('preset_bonegrouppair', 1, PAIR_COLS, [u32(1) + ints(0, 1) + ints(2) + u32(0xFFFFFFFF)])", 1, {"n0", "n1"},
         {"n2"}, -1},
        // Reordered, with an unknown map column between.
        {"tab('preset_bonegrouppair', 2, [PAIR_COLS[3], PAIR_COLS[2], ('extra', 4, 113, 201), PAIR_COLS[1], "
         "PAIR_COLS[0]], [u32(2) + ints(3) + u32(1) + u32(5) + s('x') + ints(1, 0) + u32(1)])",
         1, {"n1", "n0"}, {"n3"}, 2},
        // Without "parent" and "is_long_format": -1 and 0.
        {"tab('preset_bonegrouppair', 2, [PAIR_COLS[1]], [ints(3)])", 0, {"n3"}, {}, -1},
        // "parent" declared as a double: skipped by its declaration, the parent stays -1.
        {"tab('preset_bonegrouppair', 2, [PAIR_COLS[0], ('parent', 1, 122, 122)], [u32(1) + d(4.0)])", 1, {}, {}, -1},
        // A name row of -1 is a default name in its place.
        {"tab('preset_bonegrouppair', 1, PAIR_COLS, [u32(0) + ints(0xFFFFFFFF, 2) + ints() + u32(0)])", 0, {"", "n2"},
         {}, 0},
    };
    for (const auto& c : cases) {
        const auto bytes = Fixture(c.table);
        VKDPresetBoneGroupPair back;
        // A value no case expects, so a missing "is_long_format" column has to reset the flag to 0
        // rather than leave it alone.
        back.isLongFormat = 9;
        GetOrCreateBoneGroupPairImporter(Import(bytes))->GetObject(0, back);
        EXPECT_EQ(back.isLongFormat, c.flag) << c.table;
        EXPECT_EQ(Texts(back.sourceNames), c.sources) << c.table;
        EXPECT_EQ(Texts(back.destinationNames), c.destinations) << c.table;
        EXPECT_EQ(back.parent, c.parent) << c.table;
    }
}

TEST(VelkorBoneGroupPair, NameRowsPastTheNameTableAndHostileCountsFail) {
    struct Case {
        // Sizes are picked at the edge of 32 bits: an empty row takes 16 bytes (flag, two counts,
        // parent), so 0x10000000 rows need 2^32 bytes, and so do 0x40000000 names of 4 bytes. Both
        // products would wrap to 0 in 32-bit arithmetic.
        const char* table;
        // Counts are checked while the table is read, but name rows are resolved in GetObject.
        // With names in rows 0 to 3, a pair naming row 4 therefore imports and fails later.
        int importCode;  // -1: the import succeeds and GetObject(0) fails with getCode
        int getCode;
    } cases[] = {
        {"tab('preset_bonegrouppair', 1, PAIR_COLS, [u32(0) + ints(4) + ints() + u32(0)])", -1, 100},
        {"tab('preset_bonegrouppair', 1, PAIR_COLS, [u32(0) + ints() + ints(1, 2, 7) + u32(0)])", -1, 100},
        {"tab('preset_bonegrouppair', 1, PAIR_COLS, [], count=0xFFFFFFFF)", 1, 0},
        // 2^32-1 rows cannot fit at 16 bytes each, even by label.
        {"tab('preset_bonegrouppair', 2, PAIR_COLS, [u32(0) * 4], count=0x10000000)", 1, 0},
        {"tab('preset_bonegrouppair', 1, PAIR_COLS, [u32(0) + u32(0x40000000) + u32(1) + u32(2)])", 1, 0},
        {"tab('preset_bonegrouppair', 2, [PAIR_COLS[2]], [u32(0xFFFFFFF0)])", 1, 0},
    };
    for (const auto& c : cases) {
        const auto bytes = Fixture(c.table);
        std::shared_ptr<VKCImporterManager> manager;
        EXPECT_EQ(CodeOf([&] { manager = Import(bytes); }), c.importCode) << c.table;
        // When the import throws, manager is never assigned, so there is nothing to ask for a row.
        if (c.importCode != -1) continue;
        VKDPresetBoneGroupPair back;
        back.parent = 5;
        EXPECT_EQ(CodeOf([&] { GetOrCreateBoneGroupPairImporter(manager)->GetObject(0, back); }), c.getCode) << c.table;
        // A failed GetObject must not leave a half-filled record: the parent stored in the row is
        // 0, yet back keeps its 5.
        EXPECT_EQ(back.parent, 5) << c.table;
        EXPECT_TRUE(back.sourceNames.empty()) << c.table;
    }
}
