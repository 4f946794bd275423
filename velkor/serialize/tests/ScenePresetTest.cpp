// The scene preset tables: images, shared arrays and faces, textures and materials, meshes, shapes, skins,
// nodes and items. Every file written goes through the Python decoder, which checks the tables' schemas;
// fixtures written in Python cover tables of other versions and rows no writer of ours makes.
#include <gtest/gtest.h>

#include "framework/foundation/tests/ExceptionTestKit.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "velkor/core/VKCFlyweightFactoryT.h"
#include "velkor/core/VKCMesh.h"
#include "velkor/core/VKCTextureImage.h"
#include "velkor/core/VKIPlacement.h"
#include "velkor/core/VKCTexture.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/core/VKINode.h"
#include "velkor/core/tests/VelkorImageTestKit.h"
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

// Tests on this fixture use the suite name VelkorScenePresetTest. gtest does not allow TEST and
// TEST_F under one suite name, so the two plain tests at the end use VelkorScenePreset.
class VelkorScenePresetTest : public imagetest::ImageTest {};

// Lets separate image objects be compared by content. A failed read is reported here, and the
// bytes gathered so far are still returned.
std::vector<uint8_t> Pixels(const VKDOffscreenPtr& image) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Zantor::ReadOffscreenRGBA(image, bytes));
    return bytes;
}

// The described lines of one table: its TABLE line, then its rows.
std::vector<std::string> TableLines(const std::vector<std::string>& lines, const std::string& label) {
    std::vector<std::string> out;
    bool inside = false;
    for (const auto& line : lines) {
        // Each TABLE line switches the copying on or off for the lines after it. The space after
        // the label matters: without it "texture" would also match the table "texture_image".
        if (line.rfind("TABLE ", 0) == 0) inside = line.rfind("TABLE " + label + " ", 0) == 0;
        if (inside) out.push_back(line);
    }
    return out;
}

// Gives 0 for an absent table as well as for an empty one. Use TableLines where the difference
// matters.
size_t RowCount(const std::vector<std::string>& lines, const std::string& label) {
    const auto table = TableLines(lines, label);
    return table.empty() ? 0 : table.size() - 1;
}

// Keeps the manager's order, which the tests compare in order to see that the exporters a table
// refers to stand before it.
std::vector<std::string> Labels(const std::vector<std::shared_ptr<VKIExporter>>& exporters) {
    std::vector<std::string> labels;
    for (const auto& e : exporters) labels.push_back(Text(e->GetTypeLabel()));
    return labels;
}

template <class T>
std::shared_ptr<VKCImporterT<T>> Typed(const std::shared_ptr<VKCImporterManager>& manager) {
    return std::dynamic_pointer_cast<VKCImporterT<T>>(GetOrCreateImporter<T>(manager));
}

// Goes through GetSharedData, so equal values give the same live object. A test that needs a
// second object of equal content has to build it with make_shared.
VKDSharedData<VKDVec3fVector> Vectors(std::initializer_list<Imath::V3f> values) { return GetSharedData(VKDVec3fVector(values)); }

} // namespace

TEST_F(VelkorScenePresetTest, OffscreenRowsHoldEachImageOnceAndRoundTripPixelForPixel) {
    auto manager = CreateExporterManager();
    auto images = GetOrCreateOffscreenExporter(manager);
    auto names = GetOrCreateNameExporter(manager);
    // Rows are shared by object and not by content: twin has the same pixels as a but gets row 1,
    // while alias points at the same image and gets row 0 again.
    const auto a = velkortest::Pattern(300, 20, 1), twin = velkortest::Pattern(300, 20, 1);
    const VKDOffscreenPtr alias(a, a.get());  // another pointer sharing ownership
    // A null image takes no row. Its reference is -1, which the importer below accepts and turns
    // back into null.
    EXPECT_EQ(images->Add(nullptr), -1);
    EXPECT_EQ(images->Add(a), 0);
    EXPECT_EQ(images->Add(alias), 0);
    EXPECT_EQ(images->Add(twin), 1);
    names->Add(VKDName(ZTString("n")));
    const auto bytes = Export(manager);  // "offscreen" after "name", though registered first
    const auto lines = Describe(bytes);
    EXPECT_EQ(RowCount(lines, "offscreen"), 2u);

    auto importer = GetOrCreateOffscreenImporter(Import(bytes));
    VKDOffscreenPtr x, y, z, none;
    importer->GetObject(0, x);
    // Reading row 0 a second time has to give the same object, or images shared before the save
    // would come back as copies.
    importer->GetObject(0, y);
    importer->GetObject(1, z);
    ASSERT_TRUE(x);
    ASSERT_TRUE(z);
    EXPECT_EQ(x, y);
    EXPECT_NE(x, z);
    EXPECT_EQ(x->GetWidth(), 300);
    EXPECT_EQ(Pixels(x), Pixels(a));
    EXPECT_TRUE(importer->GetObject(-1, none));
    EXPECT_FALSE(none);
    // There are two rows, 0 and 1, so 2 is the first index past the table.
    EXPECT_EQ(CodeOf([&] { importer->GetObject(2, none); }), 100);

    // An empty table is still written.
    auto empty = CreateExporterManager();
    GetOrCreateOffscreenExporter(empty);
    // The last 0 on the line is the row count. TableLines is used because RowCount could not tell
    // this from a missing table.
    EXPECT_EQ(TableLines(Describe(Export(empty)), "offscreen"),
              (std::vector<std::string>{"TABLE offscreen 1 offscreen_data/1/202/202 0"}));
}

TEST_F(VelkorScenePresetTest, RejectedAndTruncatedImageBytes) {
    // Two hex digits stand for one byte. The third image row below drops the last 10 digits, which
    // is 5 bytes, and its length prefix is reduced by 5 to match. The table itself thus stays well
    // formed and the image data alone ends early.
    const std::string good = testkit::Hex(WriteOffscreenData(velkortest::Pattern(8, 8)).data(),
                                          WriteOffscreenData(velkortest::Pattern(8, 8)).size());
    const auto bytes = Fixture(
        "[]", "[tab('offscreen', 1, SCHEMAS['offscreen'], [s('garbage bytes here'), s(''), "
              "u32(" + std::to_string(good.size() / 2 - 5) + ") + bytes.fromhex('" + good.substr(0, good.size() - 10) + "')]), "
              "tab('texture_image', 1, SCHEMAS['texture_image'], [s(''), s('garbage bytes here')])]");
    const auto manager = Import(bytes);
    auto offscreens = GetOrCreateOffscreenImporter(manager);
    // The pointer starts out holding an image, here and before each later read, so that the null
    // seen afterwards must come from the importer.
    VKDOffscreenPtr image = velkortest::Pattern(2, 2);
    offscreens->GetObject(0, image);
    EXPECT_FALSE(image) << "a rejected image gives no image";
    image = velkortest::Pattern(2, 2);
    offscreens->GetObject(1, image);
    EXPECT_FALSE(image);
    image = velkortest::Pattern(2, 2);
    offscreens->GetObject(2, image);
    EXPECT_FALSE(image) << "bytes that end early are rejected";
    auto textureImages = GetOrCreateTextureImageImporter(manager);
    for (int32_t row : {0, 1}) {
        VKDTextureImagePtr t;
        textureImages->GetObject(row, t);
        // Texture images treat bad bytes differently from offscreens: the reader gets an object,
        // but one without an image.
        ASSERT_TRUE(t) << row;
        EXPECT_FALSE(t->HasImage()) << row;
    }
}

TEST_F(VelkorScenePresetTest, TexturesAndImagesAreSharedOnceAndComeBackShared) {
    auto manager = CreateExporterManager();
    auto materials = GetOrCreateMaterialExporter(manager);
    // Asking for the material exporter alone registers the ones it depends on, each before the
    // tables that refer to it.
    EXPECT_EQ(Labels(manager->GetExporters()),
              (std::vector<std::string>{"name", "texture_image", "texture", "material"}));
    const auto pixels = velkortest::Pattern(40, 30, 5);
    const auto image = GetSharedData(pixels);
    // Built directly and not through GetSharedData, so it is a second object with the same pixels.
    // It gets its own row on export, yet on import both rows lead to the one live image.
    const auto equalImage = std::make_shared<VKCTextureImage>(velkortest::Pattern(40, 30, 5));
    auto shared = std::make_shared<VKCTexture>(image);
    shared->SetName(VKDName(ZTString("skin")));
    shared->SetWrapMode(0, 3);
    shared->SetWrapMode(1, 7);
    shared->SetTextureOperation(9);
    auto second = std::make_shared<VKCTexture>(image);
    auto twin = std::make_shared<VKCTexture>(equalImage);
    auto bare = std::make_shared<VKCTexture>(nullptr);
    auto m1 = CreateMaterial(), m2 = CreateMaterial();
    m1->SetName(VKDName(ZTString("cloth")));
    m1->SetTexture(0, shared);
    m1->SetTexture(2, second);
    m1->SetAmbient({0.1f, 0.2f, 0.3f});
    m1->SetOpacity(0.5f);
    m1->SetShininess(3.0f);
    // The material row does not carry the flags: 3 is set here and 0 is read back below.
    m1->SetFlags(3);
    m2->SetTexture(1, shared);
    m2->SetTexture(3, twin);
    m2->SetTexture(0, bare);
    EXPECT_EQ(materials->Add(m1), 0);
    EXPECT_EQ(materials->Add(m2), 1);
    // Adding a material again gives its first row number and writes no second row.
    EXPECT_EQ(materials->Add(m1), 0);
    EXPECT_EQ(materials->Add(nullptr), -1);
    const auto bytes = Export(manager);
    const auto lines = Describe(bytes);
    // Textures are numbered as the materials' slots are walked: m1 gives shared 0 and second 1,
    // then m2 gives bare 2, shared again as 0, and twin 3.
    EXPECT_EQ(RowCount(lines, "texture"), 4u);
    EXPECT_EQ(RowCount(lines, "texture_image"), 2u) << "one image, and one of equal pixels";
    const auto materialRows = TableLines(lines, "material");
    ASSERT_EQ(materialRows.size(), 3u);
    const auto endsWith = [](const std::string& line, const std::string& tail) {
        return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    // The tail is the slot count followed by one texture row per slot, -1 for an empty slot. For
    // m1, slots 0 and 2 are filled, hence 4 0 -1 1 -1.
    EXPECT_TRUE(endsWith(materialRows[1], " 4 0 -1 1 -1")) << materialRows[1];
    EXPECT_TRUE(endsWith(materialRows[2], " 4 2 0 -1 3")) << materialRows[2];
    // Index 3 is texture row 2, the bare one: two wrap modes of 0, then -1 for the missing image.
    EXPECT_TRUE(endsWith(TableLines(lines, "texture")[3], " 2 0 0 -1")) << "no image";

    auto reader = GetOrCreateMaterialImporter(Import(bytes));
    VKDMaterialPtr a, b, again;
    reader->GetObject(0, a);
    reader->GetObject(1, b);
    reader->GetObject(0, again);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, again);
    EXPECT_EQ(a->GetTexture(0), b->GetTexture(1)) << "a texture shared before the save";
    EXPECT_FALSE(a->GetTexture(1));
    EXPECT_FALSE(a->GetTexture(3));
    EXPECT_EQ(a->GetTexture(0)->GetImage(), a->GetTexture(2)->GetImage());
    // This depends on image still being alive in this test, since the importer looks up equal
    // content among the live images before it makes a new one.
    EXPECT_EQ(a->GetTexture(0)->GetImage(), image) << "the store hands out the live image of equal pixels";
    EXPECT_EQ(b->GetTexture(3)->GetImage(), image);
    EXPECT_FALSE(b->GetTexture(0)->GetImage());
    EXPECT_EQ(a->GetTexture(0)->GetWrapMode(0), 3);
    EXPECT_EQ(a->GetTexture(0)->GetWrapMode(1), 7);
    EXPECT_EQ(a->GetTexture(0)->GetTextureOperation(), 9);
    EXPECT_TRUE(a->GetTexture(0)->GetName().Equals(shared->GetName()));
    EXPECT_TRUE(a->GetName().Equals(m1->GetName()));
    EXPECT_EQ(a->GetAmbient(), Imath::V3f(0.1f, 0.2f, 0.3f));
    // The diffuse colour was not set above, so this is the default of a new material after a round
    // trip.
    EXPECT_EQ(a->GetDiffuse(), Imath::V3f(0.8f, 0.8f, 0.8f));
    EXPECT_EQ(a->GetOpacity(), 0.5f);
    EXPECT_EQ(a->GetShininess(), 3.0f);
    EXPECT_EQ(a->GetFlags(), 0u);
    EXPECT_EQ(Pixels(static_cast<const VKCTextureImage&>(*b->GetTexture(3)->GetImage()).GetOffscreen()), Pixels(pixels));
}

TEST_F(VelkorScenePresetTest, TexturesAndMaterialsOfOtherVersionsStartFromTheRowDefaults) {
    // The texture table keeps the wrap mode list and adds an unknown list column, whose content
    // must be skipped at the right length for the second row to be found. The first row lists one
    // mode, 6, and the second lists three, of which the first two go to wrap modes 0 and 1.
    const auto bytes = Fixture(
        "[tab('texture', 2, [SCHEMAS['texture'][2], ('extra', 2, 1, 302)], [u32(1) + u32(6) + u32(1) + f(1, 2, 3), "
        "u32(3) + u32(1) + u32(2) + u32(3) + u32(0)]), "
        "tab('material', 2, [c for c in SCHEMAS['material'] if c[0] not in ('opacity', 'shininess', 'diffuse')], "
        "[u32(0xFFFFFFFF) + f(1, 1, 1) * 3 + u32(2) + u32(0xFFFFFFFF) + u32(0)])]");
    const auto manager = Import(bytes);
    VKDTexturePtr t;
    GetOrCreateTextureImporter(manager)->GetObject(0, t);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetWrapMode(0), 6);
    // One mode was stored, so the second keeps the row's default of 0.
    EXPECT_EQ(t->GetWrapMode(1), 0);
    EXPECT_FALSE(t->GetImage());
    GetOrCreateTextureImporter(manager)->GetObject(1, t);
    EXPECT_EQ(t->GetWrapMode(1), 2);
    VKDMaterialPtr m;
    GetOrCreateMaterialImporter(manager)->GetObject(0, m);
    ASSERT_TRUE(m);
    // Opacity and shininess have no column here and come back as 0, whereas the missing diffuse
    // colour comes back as 0.8 in each channel.
    EXPECT_EQ(m->GetOpacity(), 0.0f);
    EXPECT_EQ(m->GetShininess(), 0.0f);
    EXPECT_EQ(m->GetDiffuse(), Imath::V3f(0.8f, 0.8f, 0.8f));
    EXPECT_EQ(m->GetAmbient(), Imath::V3f(1, 1, 1));
    // The stored list is -1, 0: slot 0 is empty, slot 1 takes texture row 0, and slot 2 lies past
    // the end of the list and stays empty.
    EXPECT_FALSE(m->GetTexture(0));
    EXPECT_TRUE(m->GetTexture(1));
    EXPECT_FALSE(m->GetTexture(2));
}

TEST_F(VelkorScenePresetTest, SharedArraysAreOneRowPerObjectAndOneObjectPerContent) {
    auto manager = CreateExporterManager();
    auto meshes = GetOrCreateMeshExporter(manager);
    const auto coordinates = Vectors({{1, 2, 3}, {4, 5, 6}});
    // A separate object around a copy of the data, outside the shared store. Exporting it next to
    // coordinates shows that the writer compares objects, and reading it back shows that the
    // reader compares content.
    const auto equalCoordinates = std::make_shared<VKCFlyweightDataT<VKDVec3fVector>>(coordinates->GetData());
    VKDPresetMesh a, b;
    a.name = VKDName(ZTString("a"));
    a.nodeName = a.name;
    // One array serves as positions and normals, so both columns of the vertex array row refer to
    // row 0.
    a.GetVertexArray().SetPositionHolder(coordinates);
    a.GetVertexArray().SetNormalHolder(coordinates);
    a.GetFaceArray().SetFaceData({VKDFaceData(0, 1, 2), VKDFaceData(0, 1, 2)});
    a.GetFaceArray().SetMaterialIndex({0, 0});
    a.GetMaterials() = {nullptr, CreateMaterial()};
    b.GetVertexArray().SetPositionHolder(equalCoordinates);
    b.GetVertexArray().SetUVs({{0.5f, 0.25f}, {1, 0}});
    b.SetLocation(VKDLocation(V3d(1, 2, 3), Quatd(1, 0, 0, 0)));
    EXPECT_EQ(meshes->Add(a), 0);
    EXPECT_EQ(meshes->Add(b), 1);
    const auto bytes = Export(manager);
    const auto lines = Describe(bytes);
    EXPECT_EQ(RowCount(lines, "vertex_array"), 2u);
    // a's coordinates and normals, b's equal coordinates, and b's normals (the shared empty array).
    EXPECT_EQ(RowCount(lines, "flyweight_data_vector3_array"), 3u);
    EXPECT_EQ(TableLines(lines, "vertex_array")[1], "ROW 0 0 0 0");
    EXPECT_EQ(RowCount(lines, "face_data"), 2u) << "equal faces are not merged";
    // A list is shown as its count followed by its entries: two faces, rows 0 and 1, although the
    // faces are equal.
    EXPECT_EQ(TableLines(lines, "flyweight_data_face_array")[1], "ROW 2 0 1");
    // Each mesh writes its name and its node name, which makes four, and the one material adds the
    // fifth.
    EXPECT_EQ(RowCount(lines, "name"), 5u) << "one name used twice is two rows, and the material's";
    // Name 0, node name 1, location 0, vertex array 0, face array 0, then two materials: -1 for
    // the null one and row 0.
    EXPECT_EQ(TableLines(lines, "mesh")[1], "ROW 0 1 0 0 0 2 -1 0");

    const auto imported = Import(bytes);
    auto reader = GetOrCreateMeshImporter(imported);
    VKDPresetMesh x, y;
    reader->GetObject(0, x);
    reader->GetObject(1, y);
    EXPECT_EQ(x.GetVertexArray().GetPositionHolder(), coordinates) << "the live array of equal content";
    // The file has two rows of equal content for the positions of a and b, and both become the one
    // live array.
    EXPECT_EQ(y.GetVertexArray().GetPositionHolder(), coordinates);
    EXPECT_EQ(x.GetVertexArray().GetNormalHolder(), coordinates);
    EXPECT_EQ(y.GetVertexArray().GetNormalHolder(), GetSharedData(VKDVec3fVector()));
    EXPECT_EQ(y.GetVertexArray().GetUVs(), (VKDVec2fVector{{0.5f, 0.25f}, {1, 0}}));
    EXPECT_EQ(x.GetFaceArray().GetFaceHolder(), a.GetFaceArray().GetFaceHolder());
    EXPECT_EQ(x.GetFaceArray().GetMaterialIndex(), (VKDIndexVector{0, 0}));
    ASSERT_EQ(x.GetMaterials().size(), 2u);
    EXPECT_FALSE(x.GetMaterials()[0]);
    EXPECT_TRUE(x.GetMaterials()[1]);
    EXPECT_TRUE(x.name.Equals(a.name));
    EXPECT_EQ(y.GetLocation(), b.GetLocation());
}

TEST_F(VelkorScenePresetTest, SharedArrayAndFaceRowsOfOtherFiles) {
    struct Case {
        const char* tables;
        // The code -1 is what CodeOf gives when nothing was thrown, so the first case is the one
        // that must succeed.
        int code;
    } cases[] = {
        // A face table without "vertex_index": faces of four zeros; a -1 face: four -1.
        {"[tab('face_data', 2, [], [b'']), tab('flyweight_data_face_array', 1, SCHEMAS['flyweight_data_face_array'], "
         "[u32(2) + u32(0) + u32(0xFFFFFFFF)])]", -1},
        // A face of three indices would leave one undefined: refused.
        {"[tab('face_data', 1, SCHEMAS['face_data'], [u32(3) + u32(1) + u32(2) + u32(3)]), "
         "tab('flyweight_data_face_array', 1, SCHEMAS['flyweight_data_face_array'], [u32(1) + u32(0)])]", 100},
        {"[tab('face_data', 1, SCHEMAS['face_data'], [u32(5) + u32(1) * 5]), "
         "tab('flyweight_data_face_array', 1, SCHEMAS['flyweight_data_face_array'], [u32(1) + u32(0)])]", 100},
        // A face row past the face table.
        {"[tab('face_data', 1, SCHEMAS['face_data'], []), "
         "tab('flyweight_data_face_array', 1, SCHEMAS['flyweight_data_face_array'], [u32(1) + u32(0)])]", 100},
    };
    for (const auto& c : cases) {
        const int code = CodeOf([&] {
            // Importing and fetching both run inside CodeOf, so a refusal counts at whichever of
            // the two steps it is raised.
            const auto manager = Import(Fixture(c.tables));
            VKDSharedData<VKDFaceVector> faces;
            GetOrCreateFaceDataArrayImporter(manager)->GetObject(0, faces);
            // An ASSERT inside the lambda leaves the lambda alone. The test goes on and compares
            // the code.
            ASSERT_TRUE(faces);
            EXPECT_EQ(faces->GetData(), (VKDFaceVector{VKDFaceData(0, 0, 0, 0), VKDFaceData()}));
        });
        EXPECT_EQ(code, c.code) << c.tables;
    }
    // Weight maps are written in ascending key order; a repeated stored key keeps the first weight.
    auto manager = CreateExporterManager();
    // The keys are given as 7, 2 and must appear in the row as 2, 7, each followed by its weight.
    GetOrCreateWeightInfoMapExporter(manager)->Add(GetSharedData(VKDWeightMap{{7, 0.5}, {2, 0.25}}));
    const auto lines = Describe(Export(manager));
    // The description shows a double as the hex of its eight bytes, so the weights are compared
    // bit for bit and not as rounded text.
    const double quarter = 0.25, half = 0.5;
    EXPECT_EQ(TableLines(lines, "flyweight_data_weightinfo_map")[1],
              "ROW 2 2 " + testkit::Hex(&quarter, 8) + " 7 " + testkit::Hex(&half, 8));
    // Three pairs are stored: 4 with 1, 4 with 2, and 1 with 3. The second pair for key 4 is
    // dropped, and keys out of order are accepted on reading.
    const auto repeated = Import(Fixture("[tab('flyweight_data_weightinfo_map', 1, SCHEMAS['flyweight_data_weightinfo_map'], "
                                         "[u32(3) + u32(4) + d(1) + u32(4) + d(2) + u32(1) + d(3)])]"));
    VKDSharedData<VKDWeightMap> weights;
    GetOrCreateWeightInfoMapImporter(repeated)->GetObject(0, weights);
    ASSERT_TRUE(weights);
    EXPECT_EQ(weights->GetData(), (VKDWeightMap{{1, 3.0}, {4, 1.0}}));
}

TEST_F(VelkorScenePresetTest, MeshRowsOfOtherFiles) {
    // Version 2: an unknown column between known ones, no "material_data", a vertex array of -1.
    const auto bytes = Fixture(
        "[tab('location', 1, LOCATION_COLS, [d(1, 2, 3, 1, 0, 0, 0)]), "
        "tab('mesh', 2, [SCHEMAS['mesh'][2], ('extra', 2, 1, 305), SCHEMAS['mesh'][3]], "
        "[u32(0) + u32(1) + d(1, 2, 3) + u32(0xFFFFFFFF)])]");
    VKDPresetMesh mesh;
    // The mesh starts with one material, so the empty list afterwards shows that a missing column
    // clears what was held. The vertex array is the opposite case: a reference of -1 keeps the
    // arrays the mesh already has.
    mesh.GetMaterials() = {CreateMaterial()};
    const auto before = mesh.GetVertexArray().GetPositionHolder();
    GetOrCreateMeshImporter(Import(bytes))->GetObject(0, mesh);
    EXPECT_EQ(mesh.GetLocation().GetPosition(), V3d(1, 2, 3));
    EXPECT_TRUE(mesh.GetMaterials().empty());
    EXPECT_EQ(mesh.GetVertexArray().GetPositionHolder(), before);
    // A material row beyond the material table leaves the list untouched.
    const auto past = Fixture("[tab('material', 1, SCHEMAS['material'], []), "
                              "tab('mesh', 2, [SCHEMAS['mesh'][5]], [u32(1) + u32(0)])]");
    // Two null entries are enough here, because the check is on the size: a list changed before
    // the failure would no longer have two.
    mesh.GetMaterials() = {nullptr, nullptr};
    EXPECT_EQ(CodeOf([&] { GetOrCreateMeshImporter(Import(past))->GetObject(0, mesh); }), 100);
    EXPECT_EQ(mesh.GetMaterials().size(), 2u);
}

TEST_F(VelkorScenePresetTest, ShapesAndSkinsRoundTrip) {
    auto manager = CreateExporterManager();
    auto shapes = GetOrCreateShapeExporter(manager);
    auto skins = GetOrCreateSkinExporter(manager);
    VKDPresetShape shape;
    shape.name = VKDName(ZTString("smile"));
    // The index 0x80000000 is above the int32 range and has to show up as 2147483648, not as a
    // negative number. It is also inserted before 5, yet the row lists 5 first.
    shape.deltas[0x80000000u] = {{1, 2, 3}, {0, 0, 1}};
    shape.deltas[5] = {{4, 5, 6}, {0, 1, 0}};
    shapes->Add(shape);
    shapes->Add(VKDPresetShape());
    const auto weights = GetSharedData(VKDWeightMap{{3, 0.75}});
    VKDPresetSkin s1, s2, bare;
    s1.SetWeightHolder(weights);
    s2.SetWeightHolder(weights);
    M44d bind;
    // The first cell becomes 1e-300, which a float would turn into 0; in the other cells the term
    // is too small to change i * 0.1. Storing the matrix at less than double precision would
    // therefore fail the memcmp below.
    for (int i = 0; i < 16; ++i) bind[i / 4][i % 4] = i * 0.1 + 1e-300;
    s1.SetBindMatrix(bind);
    // A null weight holder is written as -1 and comes back as the shared empty map, not as null.
    bare.SetWeightHolder(nullptr);
    skins->Add(s1);
    skins->Add(s2);
    skins->Add(bare);
    const auto bytes = Export(manager);
    const auto lines = Describe(bytes);
    EXPECT_EQ(RowCount(lines, "flyweight_data_weightinfo_map"), 1u);
    const auto shapeRows = TableLines(lines, "shape");
    ASSERT_EQ(shapeRows.size(), 3u);
    // Name 0, mesh name 1, two indices 5 and 2147483648, then the count of the next list. The
    // vectors that follow are cut off by the 24 characters.
    EXPECT_EQ(shapeRows[1].substr(0, 24), "ROW 0 1 2 5 2147483648 2");
    EXPECT_EQ(shapeRows[2], "ROW 2 3 0 0 0");
    // Names are numbered across tables: the two shapes use rows 0 to 3, the first two skins 4 to
    // 7, and the bare skin 8 and 9.
    EXPECT_EQ(TableLines(lines, "skin")[3].substr(0, 15), "ROW 8 9 -1 0000");

    const auto imported = Import(bytes);
    VKDPresetShape back;
    // The target already holds 5, which the row has too, and 6, which it lacks. Reading adds the
    // missing index and leaves both of these alone, so the result has three entries.
    back.deltas[5] = {{9, 9, 9}, {9, 9, 9}};
    back.deltas[6] = {{8, 8, 8}, {8, 8, 8}};
    GetOrCreateShapeImporter(imported)->GetObject(0, back);
    EXPECT_EQ(back.deltas.size(), 3u) << "present entries stay";
    EXPECT_EQ(back.deltas[5].first, Imath::V3f(9, 9, 9));
    EXPECT_EQ(back.deltas[0x80000000u].first, Imath::V3f(1, 2, 3));
    EXPECT_TRUE(back.name.Equals(shape.name));
    auto skinReader = GetOrCreateSkinImporter(imported);
    VKDPresetSkin b1, b2, b3;
    skinReader->GetObject(0, b1);
    skinReader->GetObject(1, b2);
    skinReader->GetObject(2, b3);
    EXPECT_EQ(b1.GetWeightHolder(), weights);
    EXPECT_EQ(b2.GetWeightHolder(), weights);
    EXPECT_EQ(b3.GetWeightHolder(), GetSharedData(VKDWeightMap()));
    EXPECT_EQ(std::memcmp(&b1.GetBindMatrix(), &bind, sizeof bind), 0) << "bit for bit";
    EXPECT_EQ(b2.GetBindMatrix(), M44d());
}

TEST_F(VelkorScenePresetTest, ShapeAndSkinRowsOfOtherFiles) {
    // The name table has a single row, so name 0 is valid and name 1 is the first one past the
    // end.
    const std::string name = "tab('name', 1, NAME_COLS, [name_row('" + velkorfile::KindHex() + "', 'n')])";
    struct Case {
        std::string table;
        int code;
        // How many entries the shape holds after the read. It is 0 for the refused rows, so
        // nothing may be added before the lists have been found to match in length.
        size_t entries;
    } cases[] = {
        // A repeated index keeps the first entry.
        {"tab('shape', 1, SCHEMAS['shape'], [u32(0) + u32(0xFFFFFFFF) + u32(2) + u32(4) + u32(4) + u32(2) + f(1, 1, 1, 2, 2, 2) "
         "+ u32(2) + f(0, 0, 1, 0, 0, 2)])", -1, 1},
        // Arrays of different lengths cannot be paired.
        {"tab('shape', 2, [SCHEMAS['shape'][2], SCHEMAS['shape'][3]], [u32(2) + u32(4) + u32(5) + u32(1) + f(1, 1, 1)])", 100, 0},
        {"tab('shape', 1, SCHEMAS['shape'], [u32(0) + u32(0) + u32(1) + u32(4) + u32(1) + f(1, 1, 1) + u32(0)])", 100, 0},
        // A name past the name table.
        {"tab('shape', 1, SCHEMAS['shape'], [u32(1) + u32(0) + u32(0) * 3])", 100, 0},
    };
    for (const auto& c : cases) {
        // A new shape for each case, because reading merges into the entries already there.
        VKDPresetShape shape;
        const int code = CodeOf([&] { GetOrCreateShapeImporter(Import(Fixture("[" + name + ", " + c.table + "]")))->GetObject(0, shape); });
        EXPECT_EQ(code, c.code) << c.table;
        EXPECT_EQ(shape.deltas.size(), c.entries) << c.table;
        if (c.entries) {
            EXPECT_EQ(shape.deltas[4].first, Imath::V3f(1, 1, 1));
            EXPECT_EQ(Text(shape.name.GetText(0)), "n");
            // The mesh name is stored as -1, which leaves the name of the new shape with its nil
            // uuid.
            EXPECT_TRUE(shape.meshName.GetUuid().IsNil());
        }
    }
    VKDPresetSkin skin;
    // Imath fills all sixteen cells with 2, so this matrix cannot be mistaken for the identity
    // that has to replace it.
    skin.SetBindMatrix(M44d(2.0));
    // The first three columns are kept and the matrix column is left out, so the matrix comes from
    // the row's default and overwrites the one held by the skin.
    GetOrCreateSkinImporter(Import(Fixture("[tab('skin', 2, SCHEMAS['skin'][:3], [u32(0xFFFFFFFF) * 3])]")))->GetObject(0, skin);
    EXPECT_EQ(skin.GetBindMatrix(), M44d()) << "the row's identity";
}

TEST_F(VelkorScenePresetTest, ItemsStoreTheirListsInOrderWithTheirNamesAndLocations) {
    auto manager = CreateExporterManager();
    auto items = GetOrCreate3DItemExporter(manager);
    // One request registers the whole chain. A table stands after the tables its rows refer to,
    // for example "location" before "node" and "vertex_array" before "mesh".
    EXPECT_EQ(Labels(manager->GetExporters()),
              (std::vector<std::string>{"name", "location", "node", "flyweight_data_vector3_array",
                                        "flyweight_data_vector2_array", "flyweight_data_uint32_array", "vertex_array",
                                        "face_data", "flyweight_data_face_array", "face_array", "texture_image",
                                        "texture", "material", "mesh", "flyweight_data_weightinfo_map", "skin", "shape",
                                        "preset_3d_item"}));
    VKDPreset3DItem item;
    item.name = VKDName(ZTString("body"));
    item.SetUuid(VKDUuid(ZTString("937254d7-acfc-40db-b886-e7ba52343fc5")));
    item.derivedModelKind = 7;
    std::vector<VKDPresetNode> rigid(2), bones(3);
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].name = VKDName(ZTString(("bone" + std::to_string(i)).c_str()));
        // Bone 0 has no parent and each later bone hangs under the one before it. The scale and
        // the position also vary with i, so bones read back in the wrong order would be noticed.
        if (i) bones[i].parentName = bones[i - 1].name;
        bones[i].SetScale(V3d(1, 2, double(i)));
        bones[i].SetLocation(VKDLocation(V3d(0, double(i), 0), Quatd(1, 0, 0, 0)));
    }
    item.SetRigidNodes(rigid);
    item.SetBoneNodes(bones);
    EXPECT_EQ(items->Add(item), 0);
    EXPECT_EQ(items->Add(VKDPreset3DItem()), 1);
    const auto bytes = Export(manager);
    const auto lines = Describe(bytes);
    EXPECT_EQ(RowCount(lines, "node"), 5u);
    // One location per node, with no merging: the two rigid nodes have equal default locations and
    // still write a row each.
    EXPECT_EQ(RowCount(lines, "location"), 5u);
    // The first item has its own name plus a name and a parent name for each of its five nodes, 1
    // + 5 * 2 = 11, so the empty item's name is row 11.
    EXPECT_EQ(RowCount(lines, "name"), 12u) << "eleven for the first item, one for the empty one";
    const auto itemRows = TableLines(lines, "preset_3d_item");
    ASSERT_EQ(itemRows.size(), 3u);
    // After name and uuid come the lists, each as a count and its rows: rigid nodes 2 0 1, an
    // empty list 0, bones 3 2 3 4, and two more empty lists. The final 7 is derivedModelKind.
    EXPECT_EQ(itemRows[1], "ROW 0 937254d7acfc40dbb886e7ba52343fc5 2 0 1 0 3 2 3 4 0 0 7");
    EXPECT_EQ(itemRows[2], "ROW 11 00000000000000000000000000000000 0 0 0 0 0 0");

    auto reader = GetOrCreate3DItemImporter(Import(bytes));
    VKDPreset3DItem back;
    // The target starts with meshes and a shape that the stored item lacks. Both lists must come
    // back empty, so reading replaces lists and does not append to them.
    back.SetMeshes(std::vector<VKDPresetMesh>(2));
    back.SetShapes(std::vector<VKDPresetShape>(1));
    reader->GetObject(0, back);
    EXPECT_TRUE(back.name.Equals(item.name));
    EXPECT_EQ(back.GetUuid(), item.GetUuid());
    EXPECT_EQ(back.derivedModelKind, 7);
    EXPECT_TRUE(back.GetMeshes().empty());
    EXPECT_TRUE(back.GetShapes().empty());
    ASSERT_EQ(back.GetBoneNodes().size(), 3u);
    EXPECT_EQ(back.GetRigidNodes().size(), 2u);
    EXPECT_TRUE(back.GetBoneNodes()[2].parentName.Equals(bones[1].name));
    EXPECT_EQ(back.GetBoneNodes()[2].GetScale(), V3d(1, 2, 2));
    EXPECT_EQ(back.GetBoneNodes()[2].GetLocation(), bones[2].GetLocation());
    EXPECT_EQ(CodeOf([&] { reader->GetObject(2, back); }), 100);
}

TEST_F(VelkorScenePresetTest, NodeAndItemRowsOfOtherFiles) {
    // Version 2 without "scale" and "parent_name"; an item of a -1 bone node and an unknown column.
    const auto bytes = Fixture(
        "[tab('node', 2, [SCHEMAS['node'][2]], [u32(0xFFFFFFFF)]), "
        "tab('preset_3d_item', 2, [SCHEMAS['preset_3d_item'][4], ('extra', 4, 113, 201)], "
        "[u32(2) + u32(0) + u32(0xFFFFFFFF) + u32(1) + u32(3) + s('x')])]");
    const auto manager = Import(bytes);
    VKDPresetNode node;
    // Without a "parent_name" column the node keeps the name it holds, whereas the missing scale
    // is overwritten with zeros.
    node.parentName = VKDName(ZTString("kept"));
    GetOrCreateNodeImporter(manager)->GetObject(0, node);
    EXPECT_EQ(node.GetScale(), V3d(0, 0, 0));
    EXPECT_EQ(Text(node.parentName.GetText(0)), "kept");
    VKDPreset3DItem item;
    item.derivedModelKind = 4;
    GetOrCreate3DItemImporter(manager)->GetObject(0, item);
    ASSERT_EQ(item.GetBoneNodes().size(), 2u);
    EXPECT_EQ(item.GetBoneNodes()[1].GetScale(), V3d(1, 1, 1)) << "a -1 gives a default node";
    // Bone 0 is read from the node row and gets that row's zero scale, while bone 1 has no row and
    // keeps the scale of 1 of a new node.
    EXPECT_EQ(item.GetBoneNodes()[0].GetScale(), V3d(0, 0, 0));
    // The item held 4 before the read, so a column missing from the file resets this value to the
    // row's 0.
    EXPECT_EQ(item.derivedModelKind, 0);
    // Rigid node index that equals how many rows the node table has.
    const auto past = Fixture("[tab('node', 1, SCHEMAS['node'], []), tab('preset_3d_item', 2, [SCHEMAS['preset_3d_item'][2]], "
                              "[u32(1) + u32(0)])]");
    EXPECT_EQ(CodeOf([&] { GetOrCreate3DItemImporter(Import(past))->GetObject(0, item); }), 100);
}

// A skeleton a hundred thousand bones deep builds in linear time and frees without deep recursion.
TEST(VelkorScenePreset, ADeepChainOfBonesBuildsAnItem) {
    constexpr size_t kDepth = 100000;
    std::vector<VKDPresetNode> bones(kDepth);
    std::vector<VKDName> names(kDepth);
    // Each name is made once and then copied both to the bone and to its child's parentName, so
    // the two carry the same name when the links are resolved.
    for (size_t i = 0; i < kDepth; ++i) names[i] = VKDName(ZTString(("b" + std::to_string(i)).c_str()));
    // Listed leaf first, so that every link is made below a node that has its own child already.
    for (size_t i = 0; i < kDepth; ++i) {
        // Bone 0 is the leaf, b99999, with parent b99998. The last bone listed is b0, the one
        // without a parent and so the expected root.
        bones[i].name = names[kDepth - 1 - i];
        if (i + 1 < kDepth) bones[i].parentName = names[kDepth - 2 - i];
    }
    VKDPreset3DItem preset;
    preset.SetBoneNodes(bones);
    // Neither time nor release is asserted directly. The item is destroyed when the test returns,
    // and a release that recursed once per bone could exhaust the stack there.
    auto item = Create3DItemFromPreset(preset);
    auto node = item->GetBoneRootNode();
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->GetName().Equals(names[0]));
    size_t depth = 1;
    // A loop and not a recursive walk, for the same depth. As each node has one child, following
    // the first child visits the whole chain.
    for (auto child = node->GetFirstChild(); child; child = child->GetFirstChild()) {
        node = child;
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_TRUE(node->GetName().Equals(names[kDepth - 1]));
    // Asked from the deepest node, so the answer has to climb all the links.
    EXPECT_EQ(node->GetRoot(), item->GetBoneRootNode());
    EXPECT_EQ(node->GetPlacement()->GetParent(), node->GetParent()->GetPlacement());
}

TEST(VelkorScenePreset, NodesNamingEachOtherAsParentsLeaveOutTheLinkListedLast) {
    // a <- c, b <- a, c <- b closes the cycle and is left out; d hangs under c; e names itself; r is the root.
    const char* names[] = {"a", "b", "c", "d", "e"};
    std::vector<VKDName> n;
    for (const char* s : names) n.emplace_back(ZTString(s));
    std::vector<VKDPresetNode> nodes(5);
    // Entry i is the index of node i's parent: a has c, b has a, c has b, d has c, and e has
    // itself.
    const size_t parents[] = {2, 0, 1, 2, 4};
    std::vector<VKDPresetMesh> meshes(5);
    for (size_t i = 0; i < 5; ++i) {
        nodes[i].name = n[i];
        nodes[i].parentName = n[parents[i]];
        // Each mesh is tied to one node by name, which gives the test a way to reach nodes that do
        // not hang under the rigid root. Mesh i leads to node i.
        meshes[i].nodeName = n[i];
    }
    // Listed last and without a parent name. It becomes the root although c and e also end up
    // without a parent, because those two name one.
    nodes.emplace_back().name = VKDName(ZTString("r"));
    VKDPreset3DItem preset;
    preset.SetRigidNodes(nodes);
    preset.SetMeshes(meshes);
    const std::shared_ptr<const VKI3DItem> item = Create3DItemFromPreset(preset);
    ASSERT_TRUE(item->GetRigidRoot());
    EXPECT_EQ(Text(item->GetRigidRoot()->GetName().GetText(0)), "r");
    const auto built = item->GetMeshes();
    ASSERT_EQ(built.size(), 5u);
    const auto childNames = [](const std::shared_ptr<VKINode>& node) {
        std::string s;
        for (const auto& c : node->GetChildren()) s += Text(c->GetName().GetText(0));
        return s;
    };
    // Links are made in list order. a goes under c and b under a; c under b would then close the
    // circle and is dropped; d still goes under c, which gives the children a and d in that order.
    EXPECT_EQ(childNames(built[2]->GetNode()), "ad");
    EXPECT_EQ(childNames(built[0]->GetNode()), "b");
    EXPECT_FALSE(built[2]->GetNode()->GetParent());
    // The placements follow the node links, so a dropped link must be missing there as well.
    EXPECT_EQ(built[2]->GetNode()->GetPlacement()->GetParent(), nullptr);
    EXPECT_FALSE(built[4]->GetNode()->GetParent());
    // From b the path is b, a, c, and it ends at c because c's own link was left out.
    EXPECT_EQ(built[1]->GetNode()->GetRoot(), built[2]->GetNode());
    EXPECT_EQ(built[1]->GetNode()->GetPlacement()->GetParent(), built[0]->GetNode()->GetPlacement());
}
