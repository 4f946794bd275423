// Layer materials made from layers and folders of a drawing: their canvas, switches and tone, stored in
// a material file with the sqlite3 tool looking on and read back, and the pictures that stand for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/material/LayerMaterialCreation.h"
#include "framework/document/material/ZTLayerMaterialUtility.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/SqliteTool.h"

using namespace projecttest;

namespace {

// No painted rectangle in these tests covers the whole 300 x 200 drawing, so a made canvas of that
// size comes from the source's size and a smaller one from the bounds of the content.
constexpr int32_t kWidth = 300, kHeight = 200;

// Handed to SetResourceLanguage by RegisterKinds and replaced with null in TearDown, so the choice
// does not outlive a test.
int32_t English() { return 3; }

// Fixture for making materials out of a drawing. The base class supplies the drawing's canvas, its
// root and the material file; a test paints layers, describes them with Source, creates a material
// at file.path, then checks it in memory, in the saved rows through Ask, and once more after
// OpenMaterial.
class LayerMaterialCreationTest : public LayerKindFileTest {
protected:
    LayerMaterialCreationTest() : LayerKindFileTest("materials/made.layer", kWidth, kHeight) {}
    // The order matters: the language and image services are in place before the resource manager
    // is created, and the material parameter manager exists before the two material utilities
    // register. TearDown undoes this from the other end.
    void RegisterKinds() override {
        SetResourceLanguage(&English);
        InstallResourceImageServices();
        ZTResourceManager::Create();
        RegisterCommonParameterFactory(0);
        RegisterMonochromeFillLayerUtility();
        RegisterFilterLayerUtility(0);
        RegisterResizableLayerUtility();
        CreateMaterialParameterManager();
        RegisterLayerMaterialUtility();
        RegisterFileMaterialUtility();
        // SQLite creates a missing database file but not a missing directory, so the folder has to
        // be there before a material is stored.
        std::filesystem::create_directories(std::filesystem::path(file.host).parent_path());
    }
    void TearDown() override {
        DeleteMaterialParameterManager();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        LayerKindFileTest::TearDown();
    }
    // The layer is as large as the drawing but opaque only inside rect, so its content bounds are
    // exactly rect. The expected sizes and offsets of the tests are worked out from that.
    std::shared_ptr<ZTLayer> Painted(const char* name, const SRect& rect) {
        auto layer = AddRaster(canvas, root, name, kWidth, kHeight);
        const ZTChannel opaque(uint8_t(255));
        ZTVOffscreen::FillRect(layer->GetRenderOffscreen().get(), rect, ZTRGBColor(uint8_t(30), uint8_t(60), uint8_t(90)),
                               &opaque);
        return layer;
    }
    // Leaves singleLayer at its default; a test that wants the layer directly under the material's
    // root sets it to 1 itself. The resolution of 350 comes back in the Canvas row that kStored
    // reads.
    SLayerMaterialSource Source(std::vector<std::shared_ptr<ZTLayer>> layers) {
        SLayerMaterialSource s;
        s.layers = std::move(layers);
        s.rootFolder = root;
        s.width = kWidth;
        s.height = kHeight;
        s.resolution = 350.0;
        s.colorKind = 1;
        return s;
    }
    // The tree under the root, each folder's children in brackets.
    static std::string Tree(const std::shared_ptr<ZTLayer>& layer) {
        std::string out;
        for (int32_t i = 0; i < layer->GetChildCount(); ++i) {
            const auto& child = layer->GetChildAt(i);
            // An unnamed layer shows as "^", which keeps the folder added by the creation visible:
            // an unnamed folder holding a and b reads "^[ab]". Children appear in index order, and
            // the root itself is left out.
            out += IsEmpty(child->GetName()) ? std::string("^") : dbtest::Narrow(child->GetName());
            if (child->IsFolder()) out += "[" + Tree(child) + "]";
        }
        return out;
    }
    static std::string Names(const std::shared_ptr<ZTMaterial>& material) {
        auto c = GetLayerMaterialCanvas(material);
        return c && c->GetLayerManager() ? Tree(c->GetLayerManager()->GetRoot()) : "";
    }
    static uint32_t RemoveRoot(const std::shared_ptr<ZTMaterial>& material) {
        // The switch is 0 or 1 in these tests, so a 9 coming back means that the parameter was not
        // there to be read.
        uint32_t value = 9;
        material->GetUIntParameter(kLayerMaterialRemoveRootFolder, value);
        return value;
    }
};

// Prints three lines: the material's link and switches, the canvas size, and the layer names.
// SQLite answers a comparison with 1 or 0, so the first column is 1 when the link names the canvas
// row whatever its number is. The inner ORDER BY fixes the order in which the names are joined.
const char* const kStored =
    "SELECT Canvas = (SELECT MainId FROM Canvas), LayerFit, MaterialRemoveRootFolder, MaterialToneDensityType FROM "
    "Material;\nSELECT CanvasWidth, CanvasHeight, CanvasResolution FROM Canvas;\n"
    "SELECT group_concat(LayerName, '') FROM (SELECT LayerName FROM Layer WHERE LayerName IN ('a', 'b', 'f', 'g') "
    "ORDER BY LayerName);\n";

TEST_F(LayerMaterialCreationTest, TwoLayersGoIntoOneFolderUnderTheRootAndAreStored) {
    auto a = Painted("a", SRect{10, 20, 50, 60});
    auto b = Painted("b", SRect{100, 30, 140, 90});
    auto material = CreateLayerMaterialFromLayers(file.path, 120, Source({a, b}));
    ASSERT_TRUE(material);
    auto made = GetLayerMaterialCanvas(material);
    ASSERT_TRUE(made);
    // The union of both rectangles runs from (10, 20) to (140, 90), hence 130 x 70 rather than the
    // drawing's 300 x 200.
    EXPECT_EQ(made->GetWidthInPixels(), 130) << "the rendered content's bounds";
    EXPECT_EQ(made->GetHeightInPixels(), 70);
    auto top = made->GetLayerManager()->GetRoot();
    ASSERT_EQ(top->GetChildCount(), 1);
    auto folder = top->GetChildAt(0);
    EXPECT_TRUE(folder->IsFolder());
    EXPECT_EQ(Names(material), "^[ab]");
    EXPECT_EQ(GetLayerMaterialFit(material), 0);
    // The switch is set because the folder was added around the layers; the single layer further
    // down has no such folder and gets 0.
    EXPECT_EQ(RemoveRoot(material), 1u);
    // The content moved by the rectangle's corner: a at (0, 0), b at (90, 10).
    const auto pa = rendertest::ReadPixel(*folder->GetChildAt(0)->GetRenderOffscreen(), 0, 0);
    EXPECT_EQ(pa.alpha, 255u);
    // A layer's image need not begin at the canvas corner, so a canvas position is turned into an
    // image position by subtracting the origin.
    const SPoint bo = folder->GetChildAt(1)->GetRenderOffscreenOrigin();
    EXPECT_EQ(rendertest::ReadPixel(*folder->GetChildAt(1)->GetRenderOffscreen(), 90 - bo.x, 10 - bo.y).alpha, 255u);
    // The pixel just left of b must be clear. Together with the opaque one at 90 it pins the shift
    // exactly: 100 - 10 = 90 across and 30 - 20 = 10 down.
    EXPECT_EQ(rendertest::ReadPixel(*folder->GetChildAt(1)->GetRenderOffscreen(), 89 - bo.x, 10 - bo.y).alpha, 0u);

    material->Save();
    EXPECT_EQ(Ask(kStored), "1|0|1|0\n130.0|70.0|350.0\nab\n");
    // Level 3 reads the layer tree as well, which Names needs.
    auto read = OpenMaterial(file.path, 3);
    ASSERT_TRUE(read);
    EXPECT_EQ(Names(read), "^[ab]");
    EXPECT_EQ(RemoveRoot(read), 1u);
    EXPECT_EQ(GetLayerMaterialCanvas(read)->GetWidthInPixels(), 130);
}

// An image-material layer comes into the material drawn, alone and inside the folder of several layers, so
// the material's picture shows it.
TEST_F(LayerMaterialCreationTest, AnImageLayerIsDrawnInTheMaterialAloneAndInAFolder) {
    auto image = rendertest::MakeImage(100, 80, 1, 33);
    const ZTChannel opaque(uint8_t(255));
    ZTVOffscreen::FillRect(image.get(), image->GetBounds(), ZTRGBColor(uint8_t(200), uint8_t(10), uint8_t(10)),
                           &opaque);
    // The target rectangle is 100 x 80, the size of the image itself, so the layer is placed
    // without scaling.
    auto placed = CreateResizableImageLayer(canvas, kWidth, kHeight, image, SRect{150, 100, 250, 180}, 0, kWidth,
                                            kHeight);
    ASSERT_TRUE(placed && root->AppendChild(placed));
    // As the document's view has drawn it.
    ResizableDrawToRenderOffscreen(placed, placed->GetRenderOffscreen()->GetBounds(), nullptr);
    auto raster = Painted("r", SRect{10, 20, 50, 60});
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<ZTLayer>> layers;
        SPoint centre; // the image's centre in the material
    };
    // Alone, the image fills the material and its centre is (50, 40). With the raster the content
    // starts at (10, 20), so the image starts at (140, 80) and its centre moves to (190, 120).
    const Case cases[] = {{"alone", {placed}, {50, 40}}, {"with a raster", {raster, placed}, {190, 120}}};
    for (const Case& c : cases) {
        auto material = CreateLayerMaterialFromLayers(file.path, 120, Source(c.layers));
        ASSERT_TRUE(material) << c.name;
        auto top = GetLayerMaterialCanvas(material)->GetLayerManager()->GetRoot()->GetChildAt(0);
        // The image layer is the last in both lists, so inside a folder it is the last child;
        // without a folder the root's child is the layer itself.
        auto layer = top->IsFolder() ? top->GetChildAt(top->GetChildCount() - 1) : top;
        ASSERT_TRUE(IsResizableImageLayer(layer)) << c.name;
        const SPoint o = layer->GetRenderOffscreenOrigin();
        const auto pixel = rendertest::ReadPixel(*layer->GetRenderOffscreen(), c.centre.x - o.x, c.centre.y - o.y);
        EXPECT_EQ(pixel.alpha, 255u) << c.name;
        // Taking the largest of the three channels makes the check independent of their order: the
        // fill was 200, 10, 10.
        EXPECT_EQ(std::max({pixel.c[0], pixel.c[1], pixel.c[2]}), 200u) << c.name;
        auto picture = MakeLayerMaterialPicture(material);
        ASSERT_TRUE(picture) << c.name;
        SRect content{0, 0, 0, 0};
        EXPECT_TRUE(picture->GetContentRect(content) && content.IsNotEmpty()) << c.name << ": a blank picture";
    }
}

TEST_F(LayerMaterialCreationTest, OneLayerGoesDirectlyUnderTheRoot) {
    auto a = Painted("a", SRect{10, 20, 50, 60});
    auto source = Source({a});
    // Asks for the layer itself under the root, without a folder around it. That is why the name
    // reads "a" with no brackets and the root-folder switch stays 0.
    source.singleLayer = 1;
    auto material = CreateLayerMaterialFromLayers(file.path, 120, source);
    ASSERT_TRUE(material);
    auto made = GetLayerMaterialCanvas(material);
    EXPECT_EQ(made->GetWidthInPixels(), 40) << "its own bounds";
    EXPECT_EQ(made->GetHeightInPixels(), 40);
    EXPECT_EQ(Names(material), "a");
    EXPECT_EQ(RemoveRoot(material), 0u);
    EXPECT_EQ(GetLayerMaterialTopLayer(material), made->GetLayerManager()->GetRoot()->GetChildAt(0));
    material->Save();
    EXPECT_EQ(Ask(kStored), "1|0|0|0\n40.0|40.0|350.0\na\n");
    auto read = OpenMaterial(file.path, 3);
    ASSERT_TRUE(read);
    EXPECT_EQ(Names(read), "a");
}

// Without content there are no bounds to crop to, so the canvas takes the size given in the
// source.
TEST_F(LayerMaterialCreationTest, LayersThatDrawNothingGiveTheWholeSourceAndAWidthOfZeroIsOne) {
    auto blank = AddRaster(canvas, root, "a", kWidth, kHeight);
    auto other = AddRaster(canvas, root, "b", kWidth, kHeight);
    auto material = CreateLayerMaterialFromLayers(file.path, 120, Source({blank, other}));
    ASSERT_TRUE(material);
    EXPECT_EQ(GetLayerMaterialCanvas(material)->GetWidthInPixels(), kWidth);
    EXPECT_EQ(GetLayerMaterialCanvas(material)->GetHeightInPixels(), kHeight);
    auto narrow = Source({blank, other});
    // Width and height are treated apart: the width of 0 is raised to 1 while the height stays
    // 200.
    narrow.width = 0;
    auto thin = CreateLayerMaterialFromLayers(file.path, 120, narrow);
    ASSERT_TRUE(thin);
    EXPECT_EQ(GetLayerMaterialCanvas(thin)->GetWidthInPixels(), 1);
    EXPECT_EQ(GetLayerMaterialCanvas(thin)->GetHeightInPixels(), kHeight);
    EXPECT_FALSE(CreateLayerMaterialFromLayers(file.path, 120, Source({}))) << "no layers";
}

TEST_F(LayerMaterialCreationTest, AFolderMakesAMaterialUnlessItHoldsOnlyAMonochromeFill) {
    auto folder = AddFolder(canvas, root, "F");
    auto fill = NewMonochromeFillLayer(canvas, kWidth, kHeight, kWidth, kHeight);
    fill->SetName(S("f"));
    folder->AppendChild(fill);
    const SLength w{double(kWidth), 0}, h{double(kHeight), 0};
    // Refused while the fill is the folder's sole layer. The same folder is accepted below once g
    // has joined it, so the refusal depends on the contents and not on the folder.
    EXPECT_FALSE(CreateLayerMaterialFromFolder(file.path, 120, true, folder, nullptr, nullptr, w, h, 350.0, 1));
    auto empty = AddFolder(canvas, root, "E");
    EXPECT_FALSE(CreateLayerMaterialFromFolder(file.path, 120, true, empty, nullptr, nullptr, w, h, 350.0, 1));
    auto g = AddRaster(canvas, folder, "g", kWidth, kHeight);
    const ZTChannel opaque(uint8_t(255));
    ZTVOffscreen::FillRect(g->GetRenderOffscreen().get(), SRect{5, 5, 15, 15}, ZTRGBColor(), &opaque);
    // Both ways copy the folder with its layers at the drawing's full size, not cropped to g's 10
    // x 10 square. They differ in the pixels: with place true g's image has data, with false it is
    // empty.
    for (bool place : {true, false}) {
        auto material = CreateLayerMaterialFromFolder(file.path, 120, place, folder, nullptr, nullptr, w, h, 350.0, 1);
        ASSERT_TRUE(material) << place;
        EXPECT_EQ(Names(material), "^[fg]") << place;
        EXPECT_EQ(RemoveRoot(material), 1u) << place;
        EXPECT_EQ(GetLayerMaterialCanvas(material)->GetWidthInPixels(), kWidth) << place;
        auto inner = GetLayerMaterialCanvas(material)->GetLayerManager()->GetRoot()->GetChildAt(0)->GetChildAt(1);
        SRect data;
        EXPECT_EQ(inner->GetRenderOffscreen()->GetDataBounds(data), place) << "only a placement brings pixels";
        int32_t fit = -1;
        // Asks whether the parameter is present at all, which the value alone would not tell.
        EXPECT_FALSE(material->GetIntParameter(kLayerMaterialFit, fit)) << "left as the new material had it";
    }
    auto material = CreateLayerMaterialFromFolder(file.path, 120, true, folder, nullptr, nullptr, w, h, 350.0, 1);
    material->Save();
    EXPECT_EQ(Ask("SELECT MaterialRemoveRootFolder FROM Material;\n"
                  "SELECT COUNT(*) FROM Layer WHERE LayerName IN ('f', 'g');\n"),
              "1\n2\n");
    auto read = OpenMaterial(file.path, 3);
    ASSERT_TRUE(read);
    EXPECT_EQ(Names(read), "^[fg]");
}

// Three kinds of picture are covered in turn: a filter layer gives an icon on grey at 128 x 128, a
// fill layer a flat colour at 256 x 256, and other materials a copy of their composite.
TEST_F(LayerMaterialCreationTest, PicturesOfFilterAndFillMaterials) {
    auto filter = AddRaster(canvas, root, "x", kWidth, kHeight);
    // The parameter is what turns this ordinary raster layer into a filter layer.
    filter->SetParameter(LayerParam::kFilterLayer, CreateFilterLayerInfo(4));
    auto filterSource = Source({filter});
    filterSource.singleLayer = 1;
    auto filterMaterial = CreateLayerMaterialFromLayers(file.path, 120, filterSource);
    ASSERT_TRUE(filterMaterial);
    auto picture = MakeLayerMaterialPicture(filterMaterial);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 128);
    EXPECT_EQ(picture->GetHeight(), 128);
    // The point (3, 3) lies outside the icon's square, so it must show the plain background.
    const auto corner = rendertest::ReadPixel(*picture, 3, 3);
    EXPECT_EQ(corner.alpha, 255u);
    EXPECT_EQ(corner.c[0], 128u);
    EXPECT_EQ(corner.c[1], 128u);
    EXPECT_EQ(corner.c[2], 128u);
    // Grey with the 48-pixel icon of the kind over it from (40, 40): grey where the icon is clear, the
    // icon where it is opaque (its edge pixels are blended).
    ZTPiece icon = GetFrameworkPicture(0x160013);
    ASSERT_EQ(icon.GetWidth(), 48);
    // The icon is drawn by itself into an image of its own, which gives the expected colours and
    // the alpha that decides how each picture pixel is judged.
    auto iconImage = rendertest::MakeImage(48, 48, 1, 33);
    icon.DrawPart(*iconImage, 0, 0, 0, 0, 48, 48);
    const auto iconPlane = rendertest::PlaneOf(*iconImage, iconImage->GetBounds());
    const auto got = rendertest::PlaneOf(*picture, picture->GetBounds());
    // Mismatches are counted rather than checked one by one, so a wrong picture gives one failure
    // instead of up to 128 * 128 = 16384.
    int32_t wrong = 0, drawn = 0;
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            const bool inside = x >= 40 && x < 88 && y >= 40 && y < 88;
            // Outside the square i is null and is judged like a clear icon pixel: plain grey.
            // Partly transparent icon pixels are checked for opacity alone.
            const uint8_t* i = inside ? iconPlane.At(y - 40, x - 40) : nullptr;
            const uint8_t* p = got.At(y, x);
            if (p[3] != 255) ++wrong;
            if (!i || i[3] == 0) {
                if (p[0] != 128 || p[1] != 128 || p[2] != 128) ++wrong;
            } else if (i[3] == 255) {
                ++drawn;
                if (p[0] != i[0] || p[1] != i[1] || p[2] != i[2]) ++wrong;
            }
        }
    EXPECT_EQ(wrong, 0);
    // Without this a blank icon would pass, as each pixel would then be expected to be grey.
    EXPECT_GT(drawn, 400) << "the icon is there";

    auto fill = NewMonochromeFillLayer(canvas, kWidth, kHeight, kWidth, kHeight);
    SetMonochromeFillColor(fill, ZTRGBColor(uint8_t(10), uint8_t(200), uint8_t(30)));
    auto fillSource = Source({fill});
    fillSource.singleLayer = 1;
    auto fillMaterial = CreateLayerMaterialFromLayers(file.path, 120, fillSource);
    ASSERT_TRUE(fillMaterial);
    auto fillPicture = MakeLayerMaterialPicture(fillMaterial);
    ASSERT_TRUE(fillPicture);
    EXPECT_EQ(fillPicture->GetWidth(), 256);
    EXPECT_EQ(fillPicture->GetHeight(), 256);
    // Two opposite corners and a point between them stand for the whole flat picture.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{255, 255}, std::pair{100, 17}}) {
        const auto p = rendertest::ReadPixel(*fillPicture, x, y);
        EXPECT_EQ(p.alpha, 255u);
        // The channels lie in memory with blue first, so they are turned round to compare with the
        // red, green, blue of the fill.
        EXPECT_EQ((std::array<uint32_t, 3>{p.c[2], p.c[1], p.c[0]}), (std::array<uint32_t, 3>{10, 200, 30})) << x;
    }

    // Any other material: a copy of its top layer's folder composite.
    auto a = Painted("a", SRect{10, 20, 50, 60});
    auto plain = CreateLayerMaterialFromLayers(file.path, 120, Source({a, Painted("b", SRect{0, 0, 5, 5})}));
    ASSERT_TRUE(plain);
    auto copy = MakeLayerMaterialPicture(plain);
    ASSERT_TRUE(copy);
    auto composite = GetLayerMaterialCanvas(plain)->GetLayerManager()->GetRoot()->GetRenderOffscreen();
    // The picture has to be an image of its own, so that changing it leaves the material's
    // composite alone.
    EXPECT_NE(copy, composite);
    EXPECT_EQ(copy->GetWidth(), composite->GetWidth());
    EXPECT_FALSE(MakeLayerMaterialPicture(nullptr));
    SetLayerMaterialFit(plain, 6);
    EXPECT_EQ(GetLayerMaterialFit(plain), 6);
}

} // namespace
