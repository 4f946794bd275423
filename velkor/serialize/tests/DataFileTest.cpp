// The serialiser family on the name, location and camera tables and a test-only pointer type: every file
// written is decoded by the Python decoder and checked against the objects; fixtures written in Python
// cover other versions, reordered, missing, doubled, unknown and mis-declared columns, unknown tables and
// hostile counts.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "velkor/file/VKUHugePages.h"
#include "velkor/serialize/VKSerializeTypes.h"
#include "velkor/serialize/tests/VelkorDataFileTestKit.h"

using namespace Velkor;
using namespace Velkor::serialize;
using Zantor::ZTString;
using exceptiontest::CodeOf;

namespace {

using velkorfile::Export;
using velkorfile::Fixture;
using velkorfile::Import;
using velkorfile::Kind;
using velkorfile::KindHex;
using velkorfile::Text;

// An empty text becomes "-", so a row still has one word per cell and can be compared as a whole
// line.
std::string TextHex(const ZTString& s) {
    const std::string t = Text(s);
    return t.empty() ? "-" : testkit::Hex(t.data(), t.size());
}

// Dumps the bytes of each double as they lie in memory, so 7 becomes 16 hex digits. The expected
// rows are thus compared bit for bit and not by rounded decimal text.
std::string Doubles(std::initializer_list<double> values) {
    std::string hex;
    for (double v : values) hex += testkit::Hex(&v, 8);
    return hex;
}

// Four bytes per value, for cells stored in single precision such as the camera's up guide.
std::string Floats(std::initializer_list<float> values) {
    std::string hex;
    for (float v : values) hex += testkit::Hex(&v, 4);
    return hex;
}

// The text cell is a map of two entries, slot 0 and slot 1, and the second is written even when
// empty. The identifier follows as 32 hex digits.
std::string NameRow(const VKDName& n) {
    return "ROW 2 0 " + TextHex(n.GetText(0)) + " 1 " + TextHex(n.GetText(1)) + " " +
           testkit::Hex(n.GetUuid().GetData(), 16);
}

// The rotation's real part comes first, then x, y and z. The quaternion keeps these in r and v, so
// the order is spelled out here.
std::string LocationRow(const VKDLocation& l) {
    const auto& p = l.GetPosition();
    const auto& q = l.GetRotation();
    return "ROW " + Doubles({p.x, p.y, p.z}) + " " + Doubles({q.r, q.v.x, q.v.y, q.v.z});
}

std::vector<std::string> Describe(const std::vector<uint8_t>& bytes) { return velkorfile::Describe(bytes); }

// A pointer type for the tests: one row per object, referring to a name and a location.
struct TestThing {
    VKDName name;
    VKDLocation where;
    int32_t id = 0;
};
using TestThingPtr = std::shared_ptr<TestThing>;

} // namespace

namespace Velkor::serialize {
// Tells the generic exporter and importer how to store a TestThingPtr. On writing, MakeRow adds
// the referenced name and location to their own tables and keeps their row numbers, then WriteRow
// stores the three integers. On reading, the rows are filled first, and MakeObject resolves the
// numbers when an object is asked for. Columns, WriteRow and ReadCell must agree on the order
// name, where, id.
template <>
struct serialize_traits<TestThingPtr> {
    // The references start at -1, meaning none. A file without these columns then gives objects
    // with a default name and location, where a default of 0 would point at the first row.
    struct Row {
        int32_t name = -1, where = -1, id = 0;
    };
    // The exporters of the referenced types, filled by AttachExporters before a row is made;
    // MakeRow uses both without a null check.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> name;
        std::shared_ptr<VKIExporterT<VKDLocation>> where;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> name;
        std::shared_ptr<VKIImporterT<VKDLocation>> where;
    };
    // A pointer type gets one row per object: adding the same pointer twice returns the same row,
    // and null returns -1. The value types in this file get a new row at each Add.
    static constexpr bool kPointer = true;
    static constexpr bool kCompressed = false;
    static constexpr int32_t kVersion = 1;
    static const ZTString& TypeLabel() {
        static const ZTString label("test_thing");
        return label;
    }
    // The position in this list is the column number passed to ReadCell. The references are plain
    // int32 columns.
    static const std::vector<VKDChunkColumn>& Columns() {
        static const std::vector<VKDChunkColumn> columns = {
            VKDChunkColumn(ZTString("name"), kShapeSingle, kKindInt32, kKindInt32),
            VKDChunkColumn(ZTString("where"), kShapeSingle, kKindInt32, kKindInt32),
            VKDChunkColumn(ZTString("id"), kShapeSingle, kKindInt32, kKindInt32)};
        return columns;
    }
    static void WriteRow(VKIExportStream& s, const Row& r) {
        s.WriteInt32(r.name);
        s.WriteInt32(r.where);
        s.WriteInt32(r.id);
    }
    // The three fields have the same type, so the conditional yields the field itself and the
    // value read is assigned straight into it. Any column number but 0 and 1 goes to id.
    static void ReadCell(size_t column, VKIImportStream& s, Row& r) {
        (column == 0 ? r.name : column == 1 ? r.where : r.id) = s.ReadInt32();
    }
    // Reads a row in the type's own column order, cell by cell in the sequence that WriteRow
    // wrote.
    static void ReadRow(VKIImportStream& s, Row& r) {
        for (size_t c = 0; c < 3; ++c) ReadCell(c, s, r);
    }
    // Attaching registers the referenced types with the manager ahead of this one, which gives the
    // order name, location, test_thing.
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& m, ExportRefs& r) {
        AttachNameExporter(m, r.name);
        AttachLocationExporter(m, r.where);
    }
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& m, ImportRefs& r) {
        AttachNameImporter(m, r.name);
        AttachLocationImporter(m, r.where);
    }
    // Braces evaluate from left to right, so the name is added before the location. Each Add
    // returns the row number that is stored as the reference.
    static Row MakeRow(ExportRefs& refs, const TestThingPtr& t) {
        return Row{refs.name->Add(t->name), refs.where->Add(t->where), t->id};
    }
    // A reference of -1 leaves the new object's default name or location. One that points past a
    // table makes GetObject throw, and the exception passes through to whoever asked for this
    // object.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, TestThingPtr& out) {
        out = std::make_shared<TestThing>();
        refs.name->GetObject(row.name, out->name);
        refs.where->GetObject(row.where, out->where);
        out->id = row.id;
    }
};
} // namespace Velkor::serialize

TEST(VelkorDataFile, NamesLocationsAndCamerasRoundTripAndDecodeInPython) {
    auto manager = CreateExporterManager();
    auto names = GetOrCreateNameExporter(manager);
    auto locations = GetOrCreateLocationExporter(manager);
    auto cameras = GetOrCreateCameraPresetExporter(manager);
    // The single byte e9 must come back as the UTF-8 pair c3 a9, which the read below checks.
    VKDName a(ZTString("hips \xe9")), empty;
    a.SetSecondText(ZTString("other"));
    EXPECT_EQ(names->Add(a), 0);
    EXPECT_EQ(names->Add(empty), 1);
    // Names are values: adding an equal one gives a third row, not row 0 again.
    EXPECT_EQ(names->Add(a), 2);
    const VKDLocation l(V3d(1, -2, 3.25), Quatd(0.5, 0.5, -0.5, 0.5));
    VKDLocation raw;
    // Not of unit length on purpose. The row keeps the 2 as it is; reading the location gives the
    // unit rotation 1, 0, 0, 0, while the camera below gives the 2 back unchanged.
    raw.SetRotation(Quatd(2, 0, 0, 0));
    EXPECT_EQ(locations->Add(l), 0);
    EXPECT_EQ(locations->Add(raw), 1);
    VKDPresetCamera camera;
    camera.SetUpGuide(V3d(0.1, 0.2, 0.3));
    camera.SetTwist(0.25);
    camera.SetTargetDistance(7);
    // The constructor takes near, far, left, right, top, bottom, but the table has bottom before
    // top, so -3 stands ahead of 2 in the expected row.
    camera.SetFrustum(Imath::Frustumd(0.5, 90, -2, 3, 2, -3, true));
    camera.GetLocation().SetRotation(Quatd(2, 0, 0, 0));
    EXPECT_EQ(cameras->Add(camera), 0);
    const auto bytes = Export(manager);

    // The whole decoded file is compared, including each column's label and type numbers, so a
    // change in the layout fails here even if reading and writing still agree with each other.
    const auto lines = Describe(bytes);
    std::vector<std::string> expected = {
        "KIND " + KindHex(),
        "TABLE name 1 string/4/113/201 uuid/1/401/401 3",
        NameRow(a),
        "ROW 2 0 - 1 - 00000000000000000000000000000000",
        NameRow(a),
        "TABLE location 1 position/1/305/305 rotation/1/322/322 2",
        LocationRow(l),
        LocationRow(raw),
        "TABLE camera_preset 1 position/1/305/305 rotation/1/322/322 target_distance/1/122/122 up_guide/1/302/302 "
        "twist/1/122/122 frustum_near/1/122/122 frustum_far/1/122/122 frustum_left/1/122/122 frustum_right/1/122/122 "
        "frustum_bottom/1/122/122 frustum_top/1/122/122 is_orthographic/1/113/113 1",
        "ROW " + Doubles({0, 0, 0}) + " " + Doubles({2, 0, 0, 0}) + " " + Doubles({7}) + " " +
            Floats({0.1f, 0.2f, 0.3f}) + " " + Doubles({0.25}) + " " + Doubles({0.5}) + " " + Doubles({90}) + " " +
            Doubles({-2}) + " " + Doubles({3}) + " " + Doubles({-3}) + " " + Doubles({2}) + " 1",
    };
    EXPECT_EQ(lines, expected);

    const auto imported = Import(bytes);
    auto nameImporter = GetOrCreateNameImporter(imported);
    VKDName back;
    EXPECT_TRUE(nameImporter->GetObject(0, back));
    EXPECT_TRUE(back.Equals(a));
    EXPECT_EQ(Text(back.GetText(0)), "hips \xc3\xa9");
    EXPECT_EQ(Text(back.GetText(1)), "other");
    EXPECT_TRUE(nameImporter->GetObject(1, back));
    EXPECT_TRUE(back.GetUuid().IsNil());
    // Rows 0 to 2 exist, so 3 is the first number past the end.
    EXPECT_EQ(CodeOf([&] { nameImporter->GetObject(3, back); }), 100);
    // Row -1 reports success and leaves the name it was given alone, which is how a stored "none"
    // keeps a default.
    VKDName untouched(ZTString("keep"));
    const VKDName before = untouched;
    EXPECT_TRUE(nameImporter->GetObject(-1, untouched));
    EXPECT_TRUE(untouched.Equals(before));

    VKDLocation lb;
    auto locationImporter = GetOrCreateLocationImporter(imported);
    locationImporter->GetObject(0, lb);
    EXPECT_EQ(lb, l);
    locationImporter->GetObject(1, lb);
    EXPECT_EQ(lb.GetRotation(), Quatd(1, 0, 0, 0));

    VKDPresetCamera cb;
    GetOrCreateCameraPresetImporter(imported)->GetObject(0, cb);
    EXPECT_EQ(cb.GetLocation().GetRotation(), Quatd(2, 0, 0, 0));
    // The up guide passes through single precision, so 0.1 returns as the double nearest to 0.1f
    // and not as 0.1. The other camera values compared here are doubles in the file.
    EXPECT_EQ(cb.GetUpGuide(), V3d(double(0.1f), double(0.2f), double(0.3f)));
    EXPECT_EQ(cb.GetUpGuide().x, 0.10000000149011612);
    EXPECT_EQ(cb.GetTwist(), 0.25);
    EXPECT_EQ(cb.GetTargetDistance(), 7.0);
    const auto f = cb.GetFrustum();
    EXPECT_EQ(f.top(), 2.0);
    EXPECT_EQ(f.bottom(), -3.0);
    EXPECT_EQ(f.left(), -2.0);
    EXPECT_TRUE(f.orthographic());
}

TEST(VelkorDataFile, NameTextTableSuppliesTheSecondText) {
    auto manager = CreateExporterManager();
    VKDName a(ZTString("first"));
    a.SetSecondText(ZTString("second"));
    GetOrCreateNameExporter(manager)->Add(a);
    const auto bytes = Export(manager);
    // The table is keyed by the name's identifier. An entry found there takes the place of the
    // second text stored in the file, while the first text still comes from the row.
    auto table = std::make_shared<VKDNameTextTable>();
    (*table)[a.GetUuid()] = ZTString("");
    VKDName back;
    GetOrCreateNameImporter(Import(bytes, table))->GetObject(0, back);
    EXPECT_EQ(Text(back.GetText(0)), "first");
    EXPECT_EQ(Text(back.GetText(1)), "");
}

TEST(VelkorDataFile, NameRowsReadByLabelFromOtherVersionsAndLayouts) {
    // Each case is a table in the fixture writer's notation with the texts expected from its row;
    // nil says whether the name is expected to be the empty one, without an identifier.
    struct Case {
        const char* table;
        const char* text0;
        bool nil;
        const char* text1;
    } cases[] = {
        // Version 2, columns reordered.
        {"tab('name', 2, [NAME_COLS[1], NAME_COLS[0]], [bytes.fromhex(U) + u32(2) + u32(0) + s('a') + u32(1) + s('b')])",
         "a", false, "b"},
        // Version 1 but reordered: not T's own columns, so read by label as well.
        {"tab('name', 1, [NAME_COLS[1], NAME_COLS[0]], [bytes.fromhex(U) + u32(1) + u32(0) + s('a')])", "a", false, ""},
        // Without "uuid": empty names.
        {"tab('name', 2, [NAME_COLS[0]], [u32(1) + u32(0) + s('a')])", "", true, ""},
        // An unknown column between them is skipped.
        {"tab('name', 2, [NAME_COLS[0], ('extra', 2, 1, 103), NAME_COLS[1]], [u32(1) + u32(0) + s('a') + u32(2) + "
         "u32(7) + u32(8) + bytes.fromhex(U)])",
         "a", false, ""},
        // "uuid" declared as an int32: mis-declared, skipped by its declaration.
        {"tab('name', 2, [NAME_COLS[0], ('uuid', 1, 103, 103)], [u32(1) + u32(0) + s('a') + u32(5)])", "", true, ""},
        // "string" twice: the later column wins.
        {"tab('name', 2, [NAME_COLS[0], NAME_COLS[0], NAME_COLS[1]], [u32(1) + u32(0) + s('a') + u32(1) + u32(0) + "
         "s('z') + bytes.fromhex(U)])",
         "z", false, ""},
        // On a duplicate key the first text wins.
        {"tab('name', 1, NAME_COLS, [u32(2) + u32(0) + s('k') + u32(0) + s('j') + bytes.fromhex(U)])", "k", false, ""},
        // An identifier without a first text is the empty name, whatever the second.
        {"tab('name', 1, NAME_COLS, [u32(1) + u32(1) + s('b') + bytes.fromhex(U)])", "", true, ""},
        // A missing second text is an empty one.
        {"tab('name', 1, NAME_COLS, [u32(1) + u32(0) + s('a') + bytes.fromhex(U)])", "a", false, ""},
    };
    const VKDUuid id(ZTString("937254d7-acfc-40db-b886-e7ba52343fc5"));
    const std::string uuidHex = testkit::Hex(id.GetData(), 16);
    for (const auto& c : cases) {
        std::string table = c.table;
        // The 16 characters of "bytes.fromhex(U)" are replaced with the call on the real digits.
        // The new text has a quote after the bracket, so it does not match again and the loop
        // ends.
        for (size_t at; (at = table.find("bytes.fromhex(U)")) != std::string::npos;)
            table.replace(at, 16, "bytes.fromhex('" + uuidHex + "')");
        const auto bytes = Fixture("[" + table + "]");
        // Starts with a text, so the cases that expect an empty name prove that it was overwritten
        // and not merely left unset.
        VKDName back(ZTString("untouched"));
        GetOrCreateNameImporter(Import(bytes))->GetObject(0, back);
        EXPECT_EQ(Text(back.GetText(0)), c.text0) << c.table;
        EXPECT_EQ(back.GetUuid().IsNil(), c.nil) << c.table;
        EXPECT_EQ(Text(back.GetText(1)), c.text1) << c.table;
        if (!c.nil) {
            EXPECT_TRUE(back.GetUuid().Equals(id)) << c.table;
        }
    }
}

TEST(VelkorDataFile, LocationAndCameraRowsStartFromTheirDefaults) {
    // The location table lacks its rotation and the camera table has two of its twelve columns.
    // The unknown table in the second part has no importer and must be stepped over.
    const auto bytes = Fixture(
        "[tab('location', 2, [LOCATION_COLS[0]], [d(1, 2, 3)]), "
        "tab('camera_preset', 2, [('twist', 1, 122, 122), ('is_orthographic', 1, 113, 113)], [d(0.5) + u32(5)])]",
        "[tab('unknown_table', 1, [('x', 1, 401, 401)], [bytes(16)])]");
    const auto manager = Import(bytes);
    // The old rotation is neither identity nor stored in the file. It must become 1, 0, 0, 0,
    // because a row starts from the type's defaults and not from the object passed in.
    VKDLocation l(V3d(9, 9, 9), Quatd(0, 1, 0, 0));
    GetOrCreateLocationImporter(manager)->GetObject(0, l);
    EXPECT_EQ(l.GetPosition(), V3d(1, 2, 3));
    EXPECT_EQ(l.GetRotation(), Quatd(1, 0, 0, 0));
    VKDPresetCamera camera;
    GetOrCreateCameraPresetImporter(manager)->GetObject(0, camera);
    EXPECT_EQ(camera.GetTwist(), 0.5);
    EXPECT_EQ(camera.GetUpGuide(), V3d(0, 0, 0));
    const auto f = camera.GetFrustum();
    // Near and far are 0 since the row never had them; the stored 5 in is_orthographic counts as
    // true.
    EXPECT_EQ(f.nearPlane(), 0.0);
    EXPECT_EQ(f.farPlane(), 0.0);
    EXPECT_TRUE(f.orthographic());
    // Written back, a stored 5 becomes 1.
    auto out = CreateExporterManager();
    GetOrCreateCameraPresetExporter(out)->Add(camera);
    const auto lines = Describe(Export(out));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(lines[2].size() - 2), " 1");
}

TEST(VelkorDataFile, PointerTypesKeepOneRowPerObjectAndOneObjectPerRow) {
    auto manager = CreateExporterManager();
    auto things = GetOrCreateExporter<TestThingPtr>(manager);
    // The name and location exporters were never asked for here. They are registered through the
    // attach step, ahead of the type that refers to them.
    std::vector<std::string> order;
    for (const auto& e : manager->GetExporters()) order.push_back(Text(e->GetTypeLabel()));
    EXPECT_EQ(order, (std::vector<std::string>{"name", "location", "test_thing"}));
    auto a = std::make_shared<TestThing>();
    a->name = VKDName(ZTString("a"));
    a->where = VKDLocation(V3d(1, 2, 3), Quatd(1, 0, 0, 0));
    a->id = 7;
    auto b = std::make_shared<TestThing>();
    EXPECT_EQ(things->Add(a), 0);
    EXPECT_EQ(things->Add(b), 1);
    EXPECT_EQ(things->Add(a), 0);
    EXPECT_EQ(things->Add(nullptr), -1);
    const auto bytes = Export(manager);
    const auto lines = Describe(bytes);
    ASSERT_FALSE(lines.empty());
    // The second object has its own name and location rows, both number 1, and the id 0. Its name
    // and location are defaults but still take a row each.
    EXPECT_EQ(lines.back(), "ROW 1 1 0");
    EXPECT_EQ(lines[lines.size() - 3], "TABLE test_thing 1 name/1/103/103 where/1/103/103 id/1/103/103 2");

    // The reader is registered before the import, because the table's rows go to the importer
    // registered under its label. test_thing is not among the stored types listed by
    // GetStoredTypeLabels.
    auto importer = CreateImporterManager(Kind());
    auto reader = GetOrCreateImporter<TestThingPtr>(importer);
    VKCBinaryImportStream in(bytes.data(), bytes.size());
    importer->Import(in);
    // Row 0 is asked for twice and must give the same object; row 1 gives a different one.
    TestThingPtr x, y, z;
    reader->GetObject(0, x);
    reader->GetObject(0, y);
    reader->GetObject(1, z);
    ASSERT_TRUE(x);
    EXPECT_EQ(x, y);
    EXPECT_NE(x, z);
    EXPECT_EQ(x->id, 7);
    EXPECT_TRUE(x->name.Equals(a->name));
    EXPECT_EQ(x->where, a->where);
    TestThingPtr none;
    EXPECT_TRUE(reader->GetObject(-1, none));
    EXPECT_FALSE(none);
}

TEST(VelkorDataFile, GetOrCreateChecksTheClassOfWhatItFinds) {
    auto manager = CreateExporterManager();
    auto names = GetOrCreateNameExporter(manager);
    EXPECT_EQ(GetOrCreateNameExporter(manager), names);
    // A location exporter registered under the label "name" is not the name exporter.
    struct Impostor : VKIExporter {
        bool IsCompressed() const override { return true; }
        ZTString GetTypeLabel() const override { return ZTString("location"); }
        bool WriteTable(const std::shared_ptr<VKIExportStream>&) override { return true; }
    };
    // The impostor carries the label "location" but is not a location exporter. The lookup finds
    // it by label, and the class check then fails with 100 instead of handing back an object of
    // the wrong type.
    manager->AddExporter(std::make_shared<Impostor>());
    EXPECT_EQ(CodeOf([&] { GetOrCreateLocationExporter(manager); }), 100);
    // A repeated label would make the set smaller than the list. The last insertion shows that the
    // test's own label does not collide with a stored type.
    const auto labels = GetStoredTypeLabels();
    std::set<std::string> distinct;
    for (const auto& l : labels) distinct.insert(Text(l));
    EXPECT_EQ(distinct.size(), labels.size());
    distinct.insert("test_thing");
    EXPECT_EQ(distinct.size(), labels.size() + 1);
}

TEST(VelkorDataFile, HostileTablesFailWithCodeOne) {
    // Each table announces more than it holds: rows, map entries, text bytes or array values. In
    // the last one 0x10000000 values of 16 bytes make 2^32, which is 0 in 32-bit arithmetic, so
    // the size has to be worked out in a wider type.
    const char* tables[] = {
        "[tab('name', 1, NAME_COLS, [], count=0xFFFFFFFF)]",
        "[tab('location', 2, LOCATION_COLS, [d(1, 2, 3)], count=3)]",
        "[tab('name', 1, NAME_COLS, [u32(0xFFFFFFF0) + u32(0)])]",
        "[tab('name', 1, NAME_COLS, [u32(1) + u32(0) + u32(0x7FFFFFFF)])]",
        "[tab('name', 2, [('a', 2, 1, 401)], [u32(0x10000000)])]",
    };
    for (const char* t : tables) {
        const auto bytes = Fixture(t);
        EXPECT_EQ(CodeOf([&] { Import(bytes); }), 1) << t;
    }
    // Here the bytes are all present but a marker is not the expected one, so the code is 100 and
    // not the 1 of data that runs out.
    const auto wrongMarker = Fixture("[schema('location', 1, LOCATION_COLS) + s('table_start') + u32(0) + s('table_end')]");
    EXPECT_EQ(CodeOf([&] { Import(wrongMarker); }), 100);
}

namespace {

// Several fixtures of packed tables in one run of the writer.
std::vector<std::vector<uint8_t>> Fixtures(const std::vector<std::string>& packedTables) {
    // One Python process writes all the files and prints their paths, which are read back in the
    // same order. PAD adds a table with a text of 100000 bytes, so a count of 5000 rows is still
    // smaller than the bytes that follow and cannot be refused for that reason alone.
    std::string script = "import os\n"
                         "kind = sys.stdin.readline().strip()\n"
                         "base = os.path.dirname(sys.argv[0])\n"
                         "PAD = tab('pad', 1, [('d', 1, 202, 202)], [s('x' * 100000)])\n";
    for (size_t i = 0; i < packedTables.size(); ++i)
        script += "path = os.path.join(base, 'fixture" + std::to_string(i) + ".vkd')\n"
                  "open(path, 'wb').write(frame(kind, " + packedTables[i] + "))\n"
                  "print(path)\n";
    // The kind is passed on standard input, where the script's first readline picks it up.
    const auto lines = velkorfile::Run(script, {KindHex()});
    EXPECT_EQ(lines.size(), packedTables.size());
    std::vector<std::vector<uint8_t>> files;
    for (const auto& line : lines) files.push_back(velkorfile::ReadBytes(line));
    return files;
}

} // namespace

TEST(VelkorDataFile, RowsThatTakeNoBytesAndMemoryRunningOutFailWithTheirCodes) {
    const auto files = Fixtures({
        "[tab('name', 1, [], [], count=5000), PAD]",  // read by label: rows without a column
        "[tab('unknown', 1, [], [], count=5000), PAD]",  // skipped
        "[tab('name', 1, [], [], count=1024), PAD]",
        "[tab('name', 1, NAME_COLS, [name_row('00' * 16)] * 1000000)]",
    });
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(CodeOf([&] { Import(files[0]); }), 1);
    EXPECT_EQ(CodeOf([&] { Import(files[1]); }), 1);
    // 1024 rows without bytes are accepted and 5000 are not; CodeOf gives -1 when nothing was
    // thrown.
    EXPECT_EQ(CodeOf([&] { Import(files[2]); }), -1);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators do not fail under an address space limit";
#else
    // A million valid rows in a child whose address space cannot hold them.
    const pid_t child = fork();
    if (child == 0) {
        // Row storage kept from earlier loads would otherwise serve this import without new
        // memory.
        DropKeptRowBlocks();
        // Heap that earlier tests of this process freed stays mapped and would hold the rows within the
        // limit: the child takes it up first.
        malloc_trim(0);
        // Takes 4096 bytes at a time until less than about 4 MiB of free heap is left. The blocks
        // are never freed, since the child exits soon, and the count worked out at the start
        // bounds the loop.
        for (size_t left = mallinfo2().fordblks / 4096 + 64; left > 0 && mallinfo2().fordblks > (4u << 20); --left)
            if (!std::malloc(4096)) break;
        // The first number in statm is the size of the whole address space in pages, which is the
        // quantity RLIMIT_AS limits.
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        // Allows 16 MiB beyond what is mapped now, far less than a million rows of names need.
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(16) << 20);
        const rlimit limit = {room, room};
        setrlimit(RLIMIT_AS, &limit);
        // Stays 3 if the import returns normally, which tells "the rows fitted" apart from the
        // failures below.
        int result = 3;
        try {
            Import(files[3]);
        } catch (const Zantor::ZTAllocException& e) {
            // Only code 400 counts as success. This handler stands before the general one, which
            // would report the same exception as a wrong code.
            result = e.GetCode() == 400 ? 0 : 1;
        } catch (const Zantor::ZTException&) {
            result = 1;
        } catch (const std::bad_alloc&) {
            result = 2;
        }
        // Ends the child at once, without exit handlers or flushing buffers copied from the
        // parent, so the test program's output and summary are not produced twice.
        _exit(result);
    }
    int status = 0;
    // The exit status carries the result back to the parent, where a failed expectation can be
    // reported.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another code, 2: std::bad_alloc left the import, 3: it fitted";
    // With room, the same file reads.
    EXPECT_EQ(CodeOf([&] { Import(files[3]); }), -1);
#endif
}

TEST(VelkorCameraPreset, MakePerspectiveScalesTheSidesByNearOverDistance) {
    VKDPresetCamera camera;
    // A new camera is already in perspective, which the call answers with 1.
    EXPECT_EQ(camera.MakePerspective(), 1);
    camera.SetFrustum(Imath::Frustumd(0.5, 100, -4, 4, 2, -2, true));
    EXPECT_EQ(camera.MakePerspective(), 0);  // no target distance: unchanged
    EXPECT_TRUE(camera.GetFrustum().orthographic());
    camera.SetTargetDistance(10);
    EXPECT_EQ(camera.MakePerspective(), 0);
    // The sides are scaled by near over target distance, 0.5 / 10 = 0.05: left -4 becomes -0.2 and
    // top 2 becomes 0.1. Near and far stay as they were.
    const auto f = camera.GetFrustum();
    EXPECT_FALSE(f.orthographic());
    EXPECT_EQ(f.nearPlane(), 0.5);
    EXPECT_EQ(f.farPlane(), 100.0);
    EXPECT_DOUBLE_EQ(f.left(), -0.2);
    EXPECT_DOUBLE_EQ(f.right(), 0.2);
    EXPECT_DOUBLE_EQ(f.top(), 0.1);
    EXPECT_DOUBLE_EQ(f.bottom(), -0.1);
    // The camera is now in perspective, so a second call answers 1 as at the start.
    EXPECT_EQ(camera.MakePerspective(), 1);
}

TEST(VelkorDataFile, WithoutAStreamWriteAndReadTableAnswerFalseAndChangeNothing) {
    auto exporters = CreateExporterManager();
    auto locations = GetOrCreateLocationExporter(exporters);
    locations->Add(VKDLocation(V3d(1, 2, 3), Quatd(1, 0, 0, 0)));
    EXPECT_FALSE(locations->WriteTable(nullptr));
    const auto bytes = Export(exporters);
    auto manager = Import(bytes);
    auto importer = std::dynamic_pointer_cast<VKCImporterT<VKDLocation>>(GetOrCreateLocationImporter(manager));
    ASSERT_TRUE(importer);
    // The schema passed in is empty. The old rows and the label "location" must survive, so the
    // stream has to be checked before either is replaced.
    EXPECT_FALSE(importer->ReadTable(nullptr, VKDChunkSchema()));
    EXPECT_EQ(importer->GetRows().size(), 1u);
    EXPECT_EQ(Text(importer->GetSchema().label), "location");
    VKDLocation back;
    importer->GetObject(0, back);
    EXPECT_EQ(back.GetPosition(), V3d(1, 2, 3));
}

TEST(VelkorDataFile, ALaterTableOfTheSameLabelReplacesTheRows) {
    // Two rows in the compressed part, then one row of another version in the plain part.
    const auto bytes = Fixture("[tab('location', 1, LOCATION_COLS, [d(1, 1, 1, 1, 0, 0, 0), d(2, 2, 2, 1, 0, 0, 0)])]",
                               "[tab('location', 3, LOCATION_COLS, [d(5, 5, 5, 0, 0, 0, 3)])]");
    // The later table has one row, so row 1 of the earlier one is gone and asking for it fails.
    // The stored rotation 0, 0, 0, 3 is brought to unit length.
    auto importer = GetOrCreateLocationImporter(Import(bytes));
    VKDLocation back;
    importer->GetObject(0, back);
    EXPECT_EQ(back.GetPosition(), V3d(5, 5, 5));
    EXPECT_EQ(back.GetRotation(), Quatd(0, 0, 0, 1));
    EXPECT_EQ(CodeOf([&] { importer->GetObject(1, back); }), 100);
}

TEST(VelkorDataFile, ReferencesStartAtNoneAndAReferenceIntoAMissingTableFails) {
    const char* columns = "[('name', 1, 103, 103), ('where', 1, 103, 103), ('id', 1, 103, 103)]";
    struct Case {
        std::string plain;
        int code;      // -1: read
        int32_t id;
    } cases[] = {
        // Version 2 with only "id": both references stay -1, the objects keep their defaults.
        {"[tab('test_thing', 2, [('id', 1, 103, 103)], [u32(9)])]", -1, 9},
        // A reference to row 0 of "location", which the file lacks.
        {std::string("[tab('test_thing', 1, ") + columns + ", [u32(0xFFFFFFFF) + u32(0) + u32(4)])]", 100, 0},
        // A reference past the rows of a table that is there.
        {std::string("[tab('test_thing', 1, ") + columns + ", [u32(1) + u32(0xFFFFFFFF) + u32(4)])]", 100, 0},
    };
    for (const auto& c : cases) {
        // The name table in the first part has a single row. The third case therefore points one
        // past it with its name reference 1, while the second case has no name and points into a
        // table that is absent.
        const auto bytes =
            Fixture("[tab('name', 1, NAME_COLS, [name_row('" + testkit::Hex(Kind().GetUuid().GetData(), 16) + "', 'n')])]",
                    c.plain);
        auto manager = CreateImporterManager(Kind());
        auto reader = GetOrCreateImporter<TestThingPtr>(manager);
        VKCBinaryImportStream in(bytes.data(), bytes.size());
        // The import itself succeeds in each case. A bad reference is found when the object is
        // asked for, so the code is taken from GetObject.
        manager->Import(in);
        TestThingPtr thing;
        const int code = CodeOf([&] { reader->GetObject(0, thing); });
        EXPECT_EQ(code, c.code) << c.plain;
        if (c.code == -1) {
            ASSERT_TRUE(thing);
            EXPECT_EQ(thing->id, c.id);
            // With both columns missing the references stay at -1, and the object has the name and
            // location it was constructed with.
            EXPECT_TRUE(thing->name.GetUuid().IsNil());
            EXPECT_EQ(thing->where, VKDLocation());
        }
    }
}

TEST(VelkorDataFile, ImportersOfReferencedTypesAreRegisteredFirst) {
    auto manager = CreateImporterManager(Kind());
    GetOrCreateImporter<TestThingPtr>(manager);
    // The name importer already exists through the attach step, so this call must find it and not
    // add a second entry.
    GetOrCreateNameImporter(manager);
    std::vector<std::string> order;
    for (const auto& i : manager->GetImporters()) order.push_back(Text(i->GetTypeLabel()));
    EXPECT_EQ(order, (std::vector<std::string>{"name", "location", "test_thing"}));
}

// A large table is read into row storage kept from the load before, and reads the same.
TEST(VelkorDataFile, ALoadWritesItsRowsWhereAnEarlierLoadHadThem) {
    // Starts with no kept storage, so the address compared below comes from the loads in this
    // test.
    DropKeptRowBlocks();
    auto exporters = CreateExporterManager();
    auto locations = GetOrCreateLocationExporter(exporters);
    // Seven doubles a row are 56 bytes, and 50000 of them make 2.8 million bytes, more than a 2
    // MiB page.
    constexpr int kRows = 50000;  // past one huge page of rows
    for (int i = 0; i < kRows; ++i) locations->Add(VKDLocation(V3d(i, -i, 0.5), Quatd(1, 0, 0, 0)));
    const auto bytes = Export(exporters);
    const auto load = [&] {
        auto importer = std::dynamic_pointer_cast<VKCImporterT<VKDLocation>>(GetOrCreateLocationImporter(Import(bytes)));
        EXPECT_TRUE(importer);
        return importer;
    };
    const void* earlier = nullptr;
    {
        // The first importer has to be destroyed before the second load, as its row storage can be
        // reused only once it has been given up. The address is kept just for comparison and is
        // never read through.
        auto first = load();
        ASSERT_TRUE(first);
        earlier = first->GetRows().data();
    }
    auto second = load();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetRows().data(), earlier);
    ASSERT_EQ(second->GetRows().size(), size_t(kRows));
    // The first two rows, one in the middle and the last show that reused storage holds the new
    // rows over its whole length.
    for (int i : {0, 1, kRows / 2, kRows - 1}) {
        VKDLocation back;
        second->GetObject(i, back);
        EXPECT_EQ(back.GetPosition(), V3d(i, -i, 0.5));
    }
    // Releasing the second importer gives its block back to the kept storage, so dropping that
    // must report more than 0.
    second.reset();
    EXPECT_GT(DropKeptRowBlocks(), 0u);
}
