// Character alignments, movable nodes, displacements and bone mappings in the 3D data file, pair trees of
// a hundred thousand pairs through a file, and two threads loading files that share arrays and images.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "framework/foundation/tests/ExceptionTestKit.h"
#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/core/VKCTexture.h"
#include "velkor/core/tests/VelkorImageTestKit.h"
#include "velkor/serialize/VKSerializeBoneGroupPair.h"
#include "velkor/serialize/tests/VelkorDataFileTestKit.h"

using namespace Velkor;
using namespace Velkor::serialize;
using exceptiontest::CodeOf;
using velkorfile::Describe;
using velkorfile::Export;
using velkorfile::Fixture;
using velkorfile::Import;
using velkorfile::Text;
using Zantor::ZTString;

namespace {

// A table missing from the description gives 0, just as an empty one does. The space after the
// label stops a longer label with the same beginning from matching, and the count is the last word
// of the table's line.
size_t Rows(const std::vector<std::string>& lines, const std::string& label) {
    for (const auto& line : lines)
        if (line.rfind("TABLE " + label + " ", 0) == 0) return size_t(std::stoul(line.substr(line.rfind(' ') + 1)));
    return 0;
}

// Row lines follow their table's line directly, so row 0 is the next line. The bound is the end of
// the whole description, not of the table, so a row past the table's last one returns text that
// belongs to whatever follows.
std::string RowOf(const std::vector<std::string>& lines, const std::string& label, size_t row) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("TABLE " + label + " ", 0) == 0) return i + 1 + row < lines.size() ? lines[i + 1 + row] : "";
    return "";
}

// Two calls with the same text give names with different identifiers, which the name count in the
// mapping test relies on. Keep the returned name if it has to be looked up again later.
VKDName Named(const char* text) { return VKDName(ZTString(text)); }

// x goes into both the position and the pivot, so a displacement read back shows which one it was:
// Displacement(2) has the pivot (2, 1, 2).
VKDPresetDisplacement Displacement(double x) {
    VKDPresetDisplacement d;
    d.SetLocation(VKDLocation(V3d(x, 0, 0), Quatd(1, 0, 0, 0)));
    d.SetRotationPivot(V3d(x, 1, 2));
    return d;
}

} // namespace

TEST(VelkorAlignmentPresets, AlignmentsStoreTheirPoseInIdentifierOrderAndReadBack) {
    const VKDName bones[] = {Named("hips"), Named("spine"), Named("head")};
    VKDPresetCharacterAlignment forward, backward;
    forward.location = VKDLocation(V3d(1, 2, 3), Quatd(1, 0, 0, 0));
    backward.location = forward.location;
    for (int i = 0; i < 3; ++i) forward.pose[bones[i]] = VKDLocation(V3d(i, 0, 0), Quatd(1, 0, 0, 0));
    // The same three entries go in from last to first. The two maps have equal content but may
    // iterate differently, so the files match only if the writer puts the entries in an order of
    // its own.
    for (int i = 2; i >= 0; --i) backward.pose[bones[i]] = VKDLocation(V3d(i, 0, 0), Quatd(1, 0, 0, 0));
    std::vector<uint8_t> files[2];
    for (int f = 0; f < 2; ++f) {
        auto manager = CreateExporterManager();
        EXPECT_EQ(GetOrCreatePresetCharacterAlignmentExporter(manager)->Add(f ? backward : forward), 0);
        files[f] = Export(manager);
    }
    EXPECT_EQ(files[0], files[1]) << "a save does not depend on the hash map's order";
    const auto lines = Describe(files[0]);
    // One location for the alignment itself, (1, 2, 3), and three for the pose.
    EXPECT_EQ(Rows(lines, "location"), 4u);
    EXPECT_EQ(Rows(lines, "name"), 3u);
    // The row holds the alignment's location row 0, the pose count 3, then pairs of name row and
    // location row: 0 with 1, 1 with 2, 2 with 3.
    EXPECT_EQ(RowOf(lines, "preset_character_alignment", 0), "ROW 0 3 0 1 1 2 2 3");

    auto reader = GetOrCreatePresetCharacterAlignmentImporter(Import(files[0]));
    VKDPresetCharacterAlignment back;
    // An entry the file does not have. The size of 3 checked below shows that GetObject replaces
    // the old pose and does not merge into it.
    back.pose[Named("other")] = VKDLocation();
    reader->GetObject(0, back);
    EXPECT_EQ(back.location, forward.location);
    ASSERT_EQ(back.pose.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.pose.at(bones[i]).GetPosition(), V3d(i, 0, 0));

    // A -1 location row resets the location; a pose map with a repeated name keeps the first.
    const std::string uuid = testkit::Hex(bones[0].GetUuid().GetData(), 16);
    // The row reads as location -1, two entries, name 0 with location 0 and name 1 with location
    // 1. Both names carry the identifier of hips, so the second entry is a repeat and x = 1
    // remains, not 2.
    const auto fixture = Fixture("[tab('name', 1, NAME_COLS, [name_row('" + uuid + "', 'a'), name_row('" + uuid +
                                 "', 'b')]), tab('location', 1, LOCATION_COLS, [d(1, 0, 0, 1, 0, 0, 0), d(2, 0, 0, 1, 0, 0, 0)]), "
                                 "tab('preset_character_alignment', 1, SCHEMAS['preset_character_alignment'], "
                                 "[u32(0xFFFFFFFF) + u32(2) + u32(0) + u32(0) + u32(1) + u32(1)])]");
    GetOrCreatePresetCharacterAlignmentImporter(Import(fixture))->GetObject(0, back);
    // back still held (1, 2, 3) from the first load, so this fails if a row of -1 merely leaves
    // the target alone.
    EXPECT_EQ(back.location, VKDLocation());
    ASSERT_EQ(back.pose.size(), 1u);
    EXPECT_EQ(back.pose.begin()->second.GetPosition(), V3d(1, 0, 0));
}

TEST(VelkorAlignmentPresets, MovableKeysCloserThanTheToleranceAreOneKey) {
    // keys are listed in the order of insertion, kept in the order of iteration. A gap of 0.001
    // makes two keys, one of 0.0008 does not. Distance is measured to the stored keys: after
    // 0.0005, the key 0.0012 is 0.0007 away and adds nothing, while 0.0016 is 0.0011 away and
    // stays, though it is only 0.0004 from the dropped 0.0012. NaN is not stored.
    struct Case {
        std::vector<double> keys;
        std::vector<double> kept;
    } cases[] = {
        {{0, 0.001}, {0, 0.001}},
        {{0, 0.0005}, {0}},
        {{0.0005, 0, 0.0012, 0.0016}, {0.0005, 0.0016}},
        {{1, 0.9995, 1.0008, 2}, {1, 2}},
        {{std::nan(""), 3}, {3}},
    };
    for (const auto& c : cases) {
        VKDSaveDataMovableNode node;
        for (double key : c.keys) node.Insert(key, Displacement(key));
        std::vector<double> kept;
        for (const auto& [key, displacement] : node.GetDisplacements()) kept.push_back(key);
        EXPECT_EQ(kept, c.kept);
    }
    VKDSaveDataMovableNode node, empty;
    // The larger key goes in first and the displacements differ, so a save or load that pairs a
    // key with the wrong displacement shows up in the values read back.
    node.Insert(0.001, Displacement(2));
    node.Insert(0, Displacement(1));
    auto manager = CreateExporterManager();
    auto movables = GetOrCreateMovableNodeExporter(manager);
    EXPECT_EQ(movables->Add(node), 0);
    EXPECT_EQ(movables->Add(empty), 1);
    const auto bytes = Export(manager);
    const auto lines = Describe(bytes);
    // An empty node still takes a row of its own, which is just its count of zero.
    EXPECT_EQ(RowOf(lines, "catalog_movable_node", 1), "ROW 0");
    EXPECT_EQ(Rows(lines, "preset_displacement"), 2u);
    VKDSaveDataMovableNode back;
    GetOrCreateMovableNodeImporter(Import(bytes))->GetObject(0, back);
    ASSERT_EQ(back.GetDisplacements().size(), 2u);
    EXPECT_EQ(back.GetDisplacements().at(0.001).GetRotationPivot(), V3d(2, 1, 2));
    EXPECT_EQ(back.GetDisplacements().at(0).GetLocation().GetPosition(), V3d(1, 0, 0));

    // Stored keys 0 and 0.0005 read back as one; a NaN key is refused; a displacement row without a pivot.
    const std::string base = "tab('location', 1, LOCATION_COLS, [d(5, 0, 0, 1, 0, 0, 0)]), "
                             "tab('preset_displacement', 2, [SCHEMAS['preset_displacement'][0]], [u32(0), u32(0)]), ";
    // The file lists 0.0005 with displacement row 1 before 0 with row 0, yet 0 is the key that
    // remains. This differs from a series of Insert calls, where the first of two close keys
    // stays.
    const auto close = Fixture("[" + base + "tab('catalog_movable_node', 1, SCHEMAS['catalog_movable_node'], "
                               "[u32(2) + d(0.0005) + u32(1) + d(0) + u32(0)])]");
    GetOrCreateMovableNodeImporter(Import(close))->GetObject(0, back);
    ASSERT_EQ(back.GetDisplacements().size(), 1u);
    EXPECT_EQ(back.GetDisplacements().begin()->first, 0.0);
    // The displacement table was built with its first column only, so the file has no pivot and it
    // loads as zero.
    EXPECT_EQ(back.GetDisplacements().begin()->second.GetRotationPivot(), V3d(0, 0, 0));
    const auto nan = Fixture("[" + base + "tab('catalog_movable_node', 1, SCHEMAS['catalog_movable_node'], "
                             "[u32(1) + d(float('nan')) + u32(0)])]");
    // Only Import runs inside the check, so the refusal has to come while the file is read, before
    // an object is asked for.
    EXPECT_EQ(CodeOf([&] { Import(nan); }), 100);
}

// A movable node's key at either infinity is no key: refused with code 100 by the reader, as NaN is, and by
// the writer, which would store it; the largest finite keys read.
TEST(VelkorAlignmentPresets, AKeyAtInfinityIsRefusedBothWays) {
    const std::string base = "tab('location', 1, LOCATION_COLS, [d(5, 0, 0, 1, 0, 0, 0)]), "
                             "tab('preset_displacement', 2, [SCHEMAS['preset_displacement'][0]], [u32(0)]), ";
    for (const char* key : {"float('inf')", "float('-inf')", "1.7976931348623157e308"}) {
        SCOPED_TRACE(key);
        const auto file = Fixture("[" + base + "tab('catalog_movable_node', 1, SCHEMAS['catalog_movable_node'], "
                                  "[u32(1) + d(" + std::string(key) + ") + u32(0)])]");
        // The finite key is recognised by its text starting with 1. Another finite key added to
        // the list has to start the same way, or it will be expected to fail.
        const bool finite = key[0] == '1';
        // CodeOf gives -1 when nothing is thrown, so the finite key must pass both the import and
        // GetObject.
        EXPECT_EQ(CodeOf([&] {
                      VKDSaveDataMovableNode back;
                      GetOrCreateMovableNodeImporter(Import(file))->GetObject(0, back);
                      EXPECT_EQ(back.GetDisplacements().size(), 1u);
                  }),
                  finite ? -1 : 100);
    }
    for (const double key : {HUGE_VAL, -HUGE_VAL}) {
        VKDSaveDataMovableNode node;
        // Insert takes an infinite key, unlike NaN, so it is the exporter's Add that has to refuse
        // it. The assertion makes sure the node is not empty, since an empty node is accepted.
        ASSERT_TRUE(node.Insert(key, Displacement(1)));
        EXPECT_EQ(CodeOf([&] { GetOrCreateMovableNodeExporter(CreateExporterManager())->Add(node); }), 100) << key;
    }
}

// Displacements are not compared by content: a second Add of equal values gets a new index and
// writes a second location row as well.
TEST(VelkorAlignmentPresets, EqualDisplacementsAreTwoRows) {
    auto manager = CreateExporterManager();
    auto displacements = GetOrCreatePresetDisplacementExporter(manager);
    EXPECT_EQ(displacements->Add(Displacement(1)), 0);
    EXPECT_EQ(displacements->Add(Displacement(1)), 1);
    const auto lines = Describe(Export(manager));
    EXPECT_EQ(Rows(lines, "preset_displacement"), 2u);
    EXPECT_EQ(Rows(lines, "location"), 2u);
}

namespace {

// Builds a root with children a and b, and c below a. Only a has its flag set to 0; the others
// keep the default, which reads as 1. Each call makes new objects and new names, so two results
// are alike in content but share nothing.
std::shared_ptr<VKIBoneMappingInfo> Mapping() {
    auto root = VKCBoneGroupPair::Create();
    root->SetSrcNames({Named("hips")});
    auto a = VKCBoneGroupPair::Create(), b = VKCBoneGroupPair::Create(), c = VKCBoneGroupPair::Create();
    a->SetLongFormat(0);
    a->SetDstNames({Named("leg"), Named("knee")});
    root->AddChild(a);
    root->AddChild(b);
    a->AddChild(c);
    auto info = VKCBoneMappingInfo::Create(root);
    const VKDName shared = Named("spine");
    // The second entry has the identifier of spine under another text. It counts as a repeat, so
    // after a load the matrix 2.0 is expected for spine and 3.0 is gone.
    info->SetSrcNameMatrices({{shared, M44d(2.0)}, {VKDName(shared.GetUuid(), ZTString("again")), M44d(3.0)},
                              {Named("neck"), M44d(4.0)}});
    info->SetDstNameMatrices({{Named("chest"), M44d(5.0)}});
    return info;
}

// The pair tree as text: each pair's flag and names, its children in brackets.
std::string Shape(const std::shared_ptr<VKIBoneGroupPair>& pair) {
    // This calls itself once per level, so it suits small trees only; the chain of a hundred
    // thousand pairs below is walked with a loop instead.
    std::string s = std::to_string(pair->IsLongFormat());
    // The s for source or d for destination is joined to the name, so the source name hips appears
    // as "ships".
    for (int32_t i = 0; i < pair->GetSrcNameCount(); ++i) s += " s" + Text(pair->GetSrcName(i).GetText(0));
    for (int32_t i = 0; i < pair->GetDstNameCount(); ++i) s += " d" + Text(pair->GetDstName(i).GetText(0));
    std::string children;
    for (const auto& child : pair->GetChildren()) children += "[" + Shape(child) + "]";
    return s + children;
}

} // namespace

TEST(VelkorBoneMapping, MappingsAreOneRowPerObjectAndComeBackAsOneObject) {
    auto manager = CreateExporterManager();
    auto mappings = GetOrCreateBoneMappingInfoExporter(manager);
    std::vector<std::string> order;
    for (const auto& e : manager->GetExporters()) order.push_back(Text(e->GetTypeLabel()));
    // Asking for the mapping exporter also registers the exporters it builds on, and they come
    // before it in the list.
    EXPECT_EQ(order, (std::vector<std::string>{"name", "preset_bonegrouppair", "preset_bonemappinginfo", "bone_mapping_info"}));
    const auto info = Mapping(), equal = Mapping();
    // Another shared_ptr to the very same object. It must get row 0 again, whereas equal, a
    // separate object with like content, gets row 1: rows go by object, not by content.
    const std::shared_ptr<VKIBoneMappingInfo> alias(info, info.get());
    auto rootless = std::make_shared<VKCBoneMappingInfo>(nullptr);
    rootless->SetSrcNameMatrices({{Named("x"), M44d()}});
    EXPECT_EQ(mappings->Add(nullptr), -1);
    EXPECT_EQ(mappings->Add(info), 0);
    EXPECT_EQ(mappings->Add(alias), 0);
    EXPECT_EQ(mappings->Add(equal), 1);
    EXPECT_EQ(mappings->Add(rootless), 2);
    const auto bytes = Export(manager);
    const auto lines = Describe(bytes);
    EXPECT_EQ(Rows(lines, "bone_mapping_info"), 3u);
    EXPECT_EQ(Rows(lines, "preset_bonemappinginfo"), 3u);
    // Four pairs for each of the two trees; the mapping without a root adds none.
    EXPECT_EQ(Rows(lines, "preset_bonegrouppair"), 8u);
    // Per mapping: three names in pairs, two source matrices (one identifier twice), one destination.
    EXPECT_EQ(Rows(lines, "name"), 2 * 6u + 1u);

    auto reader = GetOrCreateBoneMappingInfoImporter(Import(bytes));
    std::shared_ptr<VKIBoneMappingInfo> x, y, z, none;
    reader->GetObject(0, x);
    reader->GetObject(0, y);
    reader->GetObject(2, z);
    ASSERT_TRUE(x);
    // Reading row 0 twice through one importer must give one object, not two equal ones.
    EXPECT_EQ(x, y);
    EXPECT_FALSE(z) << "no root pair, no mapping";
    // Row -1 stands for no mapping and succeeds with a null pointer, matching what Add returned
    // for null. Row 3 is one past the last of the three rows and is refused.
    EXPECT_TRUE(reader->GetObject(-1, none));
    EXPECT_FALSE(none);
    EXPECT_EQ(CodeOf([&] { reader->GetObject(3, none); }), 100);
    EXPECT_EQ(Shape(x->GetRootGroupPair()), "1 ships[0 dleg dknee[1]][1]");
    ASSERT_EQ(x->GetSrcNameMatrices().size(), 2u);
    // Matrices are matched by name, so the test does not depend on the order in which they come
    // back.
    for (const auto& entry : x->GetSrcNameMatrices())
        EXPECT_EQ(entry.matrix, Text(entry.name.GetText(0)) == "spine" ? M44d(2.0) : M44d(4.0));
    ASSERT_EQ(x->GetDstNameMatrices().size(), 1u);
    EXPECT_EQ(x->GetDstNameMatrices()[0].matrix, M44d(5.0));

    // The mapping row has no columns and so names no preset. x still points to the mapping loaded
    // before, and GetObject must set it to null.
    const auto noPreset = Fixture("[tab('bone_mapping_info', 2, [], [b''])]");
    reader = GetOrCreateBoneMappingInfoImporter(Import(noPreset));
    reader->GetObject(0, x);
    EXPECT_FALSE(x);
}

// A hundred thousand pairs as one chain and as one fan, saved and loaded: the tree is built in one pass.
TEST(VelkorBoneMapping, LongPairListsLoadIntoTheirTrees) {
    constexpr int32_t kPairs = 100000;
    for (const bool chain : {true, false}) {
        VKDPresetBoneMappingInfo preset;
        preset.pairs.resize(kPairs);
        // Pair 0 keeps its default parent and becomes the root. In the chain pair 2 hangs under
        // pair 1; in the fan every later pair hangs under pair 0.
        for (int32_t j = 1; j < kPairs; ++j) preset.pairs[size_t(j)].parent = chain ? j - 1 : 0;
        // The last pair is marked with 9, neither 0 nor 1, so finding it at the far end proves
        // that the order survived and that the flag is kept as a number.
        preset.pairs.back().isLongFormat = 9;
        auto manager = CreateExporterManager();
        GetOrCreateBoneMappingInfoExporter(manager)->Add(PresetToBoneMappingInfo(preset));
        VKCBinaryExportStream out;
        manager->Export(out, velkorfile::Kind());
        const auto bytes = out.TakeBytes();
        std::shared_ptr<VKIBoneMappingInfo> back;
        GetOrCreateBoneMappingInfoImporter(Import(bytes))->GetObject(0, back);
        ASSERT_TRUE(back);
        auto root = back->GetRootGroupPair();
        if (chain) {
            int32_t depth = 1;
            auto pair = root;
            while (auto child = pair->GetFirstChild()) {
                EXPECT_FALSE(child->GetNextSibling());
                pair = child;
                ++depth;
            }
            EXPECT_EQ(depth, kPairs);
            EXPECT_EQ(pair->IsLongFormat(), 9);
            // The way up is checked from the deepest pair, across all the levels.
            EXPECT_EQ(pair->GetRoot(), root);
        } else {
            EXPECT_EQ(root->GetChildCount(), kPairs - 1);
            // The root is pair 0, so child k is pair k + 1 and the marked pair 99,999 is child
            // 99,998.
            EXPECT_EQ(root->GetChild(kPairs - 2)->IsLongFormat(), 9);
            EXPECT_TRUE(root->GetChild(0)->IsLeaf());
        }
    }
}

namespace {

// Adds nothing to ImageTest; it only gives this test a suite name of its own.
class VelkorSharedLoadTest : public imagetest::ImageTest {};

} // namespace

// Two threads load files whose meshes share arrays and images; both get the one shared object of each.
TEST_F(VelkorSharedLoadTest, TwoThreadsImportFilesSharingArraysAndImages) {
    // image and mesh stay alive until the final checks, so the loads can find the existing objects
    // and be compared with them.
    const auto image = GetSharedData(velkortest::Pattern(64, 64, 3));
    auto material = CreateMaterial();
    material->SetTexture(0, std::make_shared<VKCTexture>(image));
    VKDPresetMesh mesh;
    VKDVec3fVector positions;
    for (int i = 0; i < 3000; ++i) positions.emplace_back(float(i), 1.0f, 2.0f);
    mesh.GetVertexArray().SetPositions(positions);
    mesh.GetFaceArray().SetFaceData({VKDFaceData(0, 1, 2), VKDFaceData(2, 1, 0, 3)});
    mesh.GetMaterials() = {material};
    auto manager = CreateExporterManager();
    GetOrCreateMeshExporter(manager)->Add(mesh);
    VKCBinaryExportStream out;
    manager->Export(out, velkorfile::Kind());
    const auto bytes = out.TakeBytes();

    constexpr int kLoads = 20;
    // Each thread fills its own element, so these vectors need no lock. The stored holders and
    // pointers outlive the mesh of each round, which is destroyed at the end of the loop body.
    struct Loaded {
        std::vector<VKDSharedData<VKDVec3fVector>> positions;
        std::vector<VKDSharedData<VKDFaceVector>> faces;
        std::vector<std::shared_ptr<VKITextureImage>> images;
    } loaded[2];
    // The file bytes are shared by reference and only read. An exception leaving this function,
    // for example from at(0) on a mesh without materials, would end the whole process and not just
    // fail the test.
    const auto load = [&](Loaded& into) {
        for (int i = 0; i < kLoads; ++i) {
            VKDPresetMesh back;
            GetOrCreateMeshImporter(Import(bytes))->GetObject(0, back);
            into.positions.push_back(back.GetVertexArray().GetPositionHolder());
            into.faces.push_back(back.GetFaceArray().GetFaceHolder());
            into.images.push_back(back.GetMaterials().at(0)->GetTexture(0)->GetImage());
        }
    };
    // std::ref is needed because std::thread copies its arguments, and the results must land in
    // loaded.
    std::thread first(load, std::ref(loaded[0]));
    std::thread second(load, std::ref(loaded[1]));
    // Both joins must come before loaded is read, and before the locals captured by reference go
    // out of scope.
    first.join();
    second.join();
    for (const auto& l : loaded)
        for (int i = 0; i < kLoads; ++i) {
            EXPECT_EQ(l.positions[size_t(i)], mesh.GetVertexArray().GetPositionHolder());
            EXPECT_EQ(l.faces[size_t(i)], mesh.GetFaceArray().GetFaceHolder());
            // Comparing shared_ptr values compares addresses, so an image with equal pixels in a
            // second object would fail here.
            EXPECT_EQ(l.images[size_t(i)], image);
        }
}
