// The shared bodies of tables whose rows are int32 cells alone, checked against the Python decoder both
// ways, and the named conversions between camera presets, locations and their rows.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "framework/foundation/tests/ExceptionTestKit.h"
#include "velkor/file/tests/VelkorFileOracle.h"
#include "velkor/serialize/VKSerializeTypes.h"

using namespace Velkor;
using namespace Velkor::serialize;
using exceptiontest::CodeOf;

namespace {

// Local to this test, like the two row types below, so the row functions have to accept row types
// the library has not declared.
struct TwoRefs {
    int32_t first = -1, second = -1;
};
using ThreeRefs = std::array<int32_t, 3>;
struct FourRefs {
    int32_t a = -1, b = -1, c = -1, d = -1;
};

// The table body behind a schema of count int32 columns, so that the decoder reads it as a whole table.
std::vector<uint8_t> WithSchema(size_t columns, const std::function<void(VKIExportStream&)>& writeBody) {
    VKDChunkSchema schema;
    schema.label = Zantor::ZTString("refs");
    schema.version = 1;
    for (size_t i = 0; i < columns; ++i)
        schema.columns.emplace_back(Zantor::ZTString(("c" + std::to_string(i)).c_str()), kShapeSingle, kKindInt32,
                                    kKindInt32);
    VKCBinaryExportStream out;
    schema.Write(out);
    writeBody(out);
    return out.TakeBytes();
}

// The decoder's rows of such a table, one line of cells per row.
std::vector<std::string> DecodedRows(const std::vector<uint8_t>& bytes) {
    return velkorfile::Run("for line in sys.stdin:\n"
                           "    label, version, cols, rows = table(Reader(open(line.strip(), 'rb').read()))\n"
                           "    for row in rows:\n"
                           "        print(' '.join(row))\n",
                           {velkorfile::WriteBytes("rows.bin", bytes)});
}

// A table body written in Python: markers, the count (the rows' own unless given) and the int32 cells.
std::vector<uint8_t> PythonBody(const std::string& rows, const std::string& count = "None",
                                const std::string& end = "table_end") {
    const auto lines =
        velkorfile::Run("import os\n"
                        "rows = " + rows + "\n"
                        "n = " + count + "\n"
                        "body = s('table_begin') + u32(len(rows) if n is None else n)\n"
                        "body += b''.join(struct.pack('<%di' % len(r), *r) for r in rows) + s('" + end + "')\n"
                        "path = os.path.join(os.path.dirname(sys.argv[0]), 'body.bin')\n"
                        "open(path, 'wb').write(body)\n"
                        "print(path)\n");
    // EXPECT and not ASSERT, since gtest's fatal checks need a function returning void. The next
    // line therefore has to handle an empty result itself.
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? std::vector<uint8_t>() : velkorfile::ReadBytes(lines[0]);
}

} // namespace

TEST(VelkorInt32Rows, WrittenRowsDecodeInPythonCellByCell) {
    const std::vector<TwoRefs> two = {{0, -1}, {7, 2147483647}};
    // 2147483648 does not fit an int, so the smallest int32 is spelled as a subtraction that stays
    // within int.
    const std::vector<ThreeRefs> three = {{-2147483647 - 1, 1, 2}};
    const std::vector<FourRefs> four = {{1, 2, 3, 4}, {-1, -1, -1, -1}, {5, 0, 5, 0}};
    EXPECT_EQ(DecodedRows(WithSchema(2, [&](VKIExportStream& s) { WriteRowsOfTwoInt32(s, two); })),
              (std::vector<std::string>{"0 -1", "7 2147483647"}));
    EXPECT_EQ(DecodedRows(WithSchema(3, [&](VKIExportStream& s) { WriteRowsOfThreeInt32(s, three); })),
              (std::vector<std::string>{"-2147483648 1 2"}));
    EXPECT_EQ(DecodedRows(WithSchema(4, [&](VKIExportStream& s) { WriteRowsOfFourInt32(s, four); })),
              (std::vector<std::string>{"1 2 3 4", "-1 -1 -1 -1", "5 0 5 0"}));
    // No rows: the markers and a count of 0.
    VKCBinaryExportStream empty;
    // Written without WithSchema, so the bytes below also show that the row function emits the
    // body alone.
    WriteRowsOfTwoInt32(empty, std::vector<TwoRefs>());
    EXPECT_EQ(testkit::Hex(empty.GetBytes().data(), empty.GetBytes().size()),
              "0b0000007461626c655f626567696e" "00000000" "090000007461626c655f656e64");
}

TEST(VelkorInt32Rows, RowsWrittenInPythonReadBackAndReplaceWhatWasHeld) {
    const auto body = PythonBody("[(3, -1, 9, 4), (0, 1, 2, 3)]");
    VKCBinaryImportStream in(body.data(), body.size());
    // Five rows are held before the read and two afterwards. Appending would give seven, and
    // overwriting in place would leave five.
    std::vector<FourRefs> four(5);
    ReadRowsOfFourInt32(in, four);
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(four[0].a, 3);
    EXPECT_EQ(four[0].b, -1);
    EXPECT_EQ(four[0].c, 9);
    EXPECT_EQ(four[1].d, 3);
    // Nothing is left over, so the read consumed the end marker as well as the rows.
    EXPECT_EQ(in.GetRemaining(), 0u);

    const auto twoBody = PythonBody("[(-5, 6)]");
    VKCBinaryImportStream twoIn(twoBody.data(), twoBody.size());
    std::vector<TwoRefs> two;
    ReadRowsOfTwoInt32(twoIn, two);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].first, -5);
    EXPECT_EQ(two[0].second, 6);

    const auto threeBody = PythonBody("[]");
    VKCBinaryImportStream threeIn(threeBody.data(), threeBody.size());
    // A count of 0 still has to clear the two rows held here.
    std::vector<ThreeRefs> three(2);
    ReadRowsOfThreeInt32(threeIn, three);
    EXPECT_TRUE(three.empty());
}

// As the cases show, code 1 stands for data that runs out and code 100 for a marker that does not
// match.
TEST(VelkorInt32Rows, BadBodiesFailAndLeaveTheRowsAlone) {
    struct Case {
        const char* name;
        // With a count of 2 and one row of 12 bytes, the second row meets the 13 bytes of the end
        // marker; even if 12 of them passed for cells, one byte would remain where a marker is
        // due. The huge count would need about 51 GB of cells, so it cannot be met either.
        std::string rows, count, end;
        int code;
    } cases[] = {
        {"count past the data", "[(1, 2, 3)]", "2", "table_end", 1},
        {"2^32-1 rows", "[]", "0xFFFFFFFF", "table_end", 1},
        {"rows cut short of the count", "[(1, 2)]", "None", "table_end", 1},  // two int32 where three are due
        {"wrong end marker", "[(1, 2, 3)]", "None", "table_stop", 100},
    };
    for (const auto& c : cases) {
        const auto body = PythonBody(c.rows, c.count, c.end);
        VKCBinaryImportStream in(body.data(), body.size());
        // In the last case count and cells are right and the marker alone is wrong, so the reader
        // may hand over its rows no earlier than after checking the marker.
        std::vector<ThreeRefs> held = {{7, 7, 7}};
        EXPECT_EQ(CodeOf([&] { ReadRowsOfThreeInt32(in, held); }), c.code) << c.name;
        ASSERT_EQ(held.size(), 1u) << c.name;
        EXPECT_EQ(held[0], (ThreeRefs{7, 7, 7})) << c.name;
    }
}

TEST(VelkorRowConversions, CameraRowsRoundTheUpGuideAndStoreBottomBeforeTop) {
    VKDPresetCamera camera;
    camera.SetUpGuide(V3d(0.1, 0.2, 0.3));
    // Imath takes near, far, left, right, top, bottom. Top 2 and bottom -3 differ in size as well
    // as sign, so a swap of the two shows up.
    camera.SetFrustum(Imath::Frustumd(0.5, 50.0, -4.0, 4.0, 2.0, -3.0, true));
    camera.GetLocation().SetRotation(Quatd(2.0, 0.0, 0.0, 0.0));
    const auto row = CameraPresetToRow(camera);
    EXPECT_EQ(row.upGuide, Imath::V3f(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(row.bottom, -3.0);
    EXPECT_EQ(row.top, 2.0);
    EXPECT_EQ(row.orthographic, 1u);

    VKDPresetCamera back;
    RowToCameraPreset(row, back);
    // The row holds the guide in floats, so 0.1 comes back as the double nearest to 0.1f and not
    // as 0.1 itself.
    EXPECT_EQ(back.GetUpGuide().x, double(0.1f));
    EXPECT_EQ(back.GetFrustum().top(), 2.0);
    EXPECT_EQ(back.GetFrustum().bottom(), -3.0);
    // Unlike RowToLocation in the next test, this conversion leaves a rotation of length 2 as it
    // is.
    EXPECT_EQ(back.GetLocation().GetRotation(), Quatd(2.0, 0.0, 0.0, 0.0));  // kept as stored

    // A fresh row overwrites every member, the constructor's defaults included.
    RowToCameraPreset(serialize_traits<VKDPresetCamera>::Row(), back);
    EXPECT_EQ(back.GetUpGuide(), V3d(0.0, 0.0, 0.0));
    EXPECT_EQ(back.GetFrustum().farPlane(), 0.0);
    EXPECT_FALSE(back.GetFrustum().orthographic());
    EXPECT_EQ(back.GetTargetDistance(), 0.0);
}

TEST(VelkorRowConversions, LocationRowsNormaliseTheRotation) {
    struct Case {
        Quatd stored, read;
    } cases[] = {
        {Quatd(2.0, 0.0, 0.0, 0.0), Quatd(1.0, 0.0, 0.0, 0.0)},
        {Quatd(0.0, 0.0, 0.0, 0.0), Quatd(1.0, 0.0, 0.0, 0.0)},
        {Quatd(0.0, 0.0, 0.0, -3.0), Quatd(0.0, 0.0, 0.0, -1.0)},
        // Components whose squares overflow still point at a rotation.
        {Quatd(-1e300, 0.0, 0.0, 0.0), Quatd(-1.0, 0.0, 0.0, 0.0)},
        {Quatd(0.0, 1e308, 0.0, 0.0), Quatd(0.0, 1.0, 0.0, 0.0)},
    };
    for (const auto& c : cases) {
        VKDLocation location;
        // Exact comparison works because each rotation has at most one nonzero component: 2
        // becomes 1 and -3 becomes -1, sign kept. Zero length gives the identity. Squaring 1e300
        // gives infinity, so a plain division by the length would end in zero. The position passes
        // through unchanged, large values included.
        RowToLocation({V3d(1.5, -2.25, 1e150), c.stored}, location);
        EXPECT_EQ(location.GetRotation(), c.read);
        EXPECT_EQ(location.GetPosition(), V3d(1.5, -2.25, 1e150));
    }
}

TEST(VelkorRowConversions, ImportersTakeTheManagersNameTextTable) {
    const VKDUuid id(Zantor::ZTString("61c32aa0-29c8-44d1-a9d7-a99e4c8d6966"));
    auto names = std::make_shared<VKDNameTextTable>();
    (*names)[id] = Zantor::ZTString("from the table");
    const VKDName kind(id, Zantor::ZTString("kind"));
    auto manager = CreateImporterManager(kind, names);
    // The manager shares the caller's table and does not copy it; without the second argument
    // there is none.
    EXPECT_EQ(manager->GetNameTextTable().get(), names.get());
    EXPECT_EQ(CreateImporterManager(kind)->GetNameTextTable(), nullptr);

    VKDNameRow row;
    // The row has its own text "b" at index 1, but its uuid is also a key of the table, and the
    // table's text wins.
    row.texts = {{0, Zantor::ZTString("a")}, {1, Zantor::ZTString("b")}};
    row.uuid = id;
    VKDName out;
    VKDNoRefs none;
    serialize_traits<VKDName>::MakeObject(manager->GetContext(), none, row, out);
    EXPECT_EQ(out.GetText(1).GetView(), std::u16string_view(u"from the table"));
}
