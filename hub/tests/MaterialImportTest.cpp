// Converted materials road by road: a picture, a tone, comic materials and templates read by the scripted file
// plug-in, 3D models with their side files; each package checked file by file, its catalog rows with the sqlite3
// tool, its thumbnail with Pillow, its data through the independent container reader and its catalog document with
// xmllint; and the failures that leave nothing behind.
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "hub/import/RDMaterialBuilders.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "hub/tests/MaterialImportKit.h"
#include "testkit/ImagePlanes.h"
#include "testkit/ChildProcess.h"
#include "testkit/Q4TOracle.h"

namespace {

using namespace importtest;

// Size, then the colour at (x, y), of each picture path read from stdin.
const char* const kPictureReader = R"PY(
import sys
from PIL import Image
for line in sys.stdin:
    p, x, y = line.split()
    im = Image.open(p).convert('RGBA')
    print(im.size[0], im.size[1], *im.getpixel((int(x), int(y))))
)PY";

// Common ground of the tests below. Sources and Picture lay files under the source folder, Run
// converts them, and the checks read back what lies on disk: rows through sqlite3, pictures
// through Pillow, container and catalog document through separate tools. Most helpers build their
// paths on the source member, so a test that points it elsewhere moves Sources, Run and Marker
// together.
class MaterialRoads : public MaterialImportTest {
protected:
    // A line reads "kind|path|further fields", for example "tone|<path>|<name>". The ASSERT ends
    // this helper alone, not the test that called it; a test goes on to its own checks after a
    // failed write.
    void Sources(const std::vector<std::string>& lines) {
        ASSERT_EQ(Python(kSourceWriter, lines), std::vector<std::string>{"ok"});
    }
    // The answer is "width height red green blue alpha", for example "300 150 10 120 240 255", so
    // one text checks the size and a pixel. Path and coordinates travel as one line that the
    // reader splits at blanks, which is why the path must hold none.
    std::string PictureAt(const std::string& path, int x = 0, int y = 0) {
        const auto lines = Python(kPictureReader, {path + " " + std::to_string(x) + " " + std::to_string(y)});
        return lines.size() == 1 ? lines[0] : "unread";
    }
    // Converts the whole source folder under the tag path Earlier:Kind. The tests expect 1 when
    // the run succeeds, 3 when materials were skipped and 0 when a failure stopped it. Runs over
    // information files set wholeNames, since their filter holds file names instead of extensions,
    // and onePerFolder.
    int32_t Run(RDVandrelMaterialConvert& c, const RDConstStringListPtr& filter, int32_t wholeNames = 0,
                int32_t onePerFolder = 0) {
        // The 1 after onePerFolder comes back as the third column of the catalog rows:
        // "cover|image|1|..." here, while the tests that call Convert themselves with 0 there
        // expect "first|image|0|...".
        return c.Convert(manager, nullptr, Win(source), Texts({"Earlier", "Kind"}), filter, wholeNames, 1,
                         onePerFolder, 1, 0, nullptr);
    }
    std::string Materials() const { return MaterialRows(catalog); }
    // The catalog document's archive version, item type, its type version and the uploadable flag, read by
    // xmllint; then the tone block as the package's record gives it: scaling, super position, use of the layer
    // colour, main and sub colour.
    static std::string CatalogFacts(const std::string& package) {
        // Joined with "|" in a fixed order, so a test can compare the whole text or a counted
        // start of it.
        std::string out;
        // The document is queried by xmllint and the tone block below is read through the library,
        // so the two halves of the text come from different readers.
        for (const char* xpath : {"string(/archive/version)", "string(//item/type)", "string(//item/type/@ver)",
                                  "string(/archive/catalog/uploadable)"}) {
            // Path and expression go in as two lines, so neither has to be quoted. An empty result
            // is printed as "-", which keeps the later fields at their places.
            const auto lines = Python("import subprocess, sys\np, x = sys.stdin.read().split('\\n')[:2]\n"
                                      "r = subprocess.run(['xmllint', '--xpath', x, p], capture_output=True, text=True)\n"
                                      "print(r.stdout.strip() or '-')\n",
                                      {package + "/catalog.xml", xpath});
            out += (out.empty() ? "" : "|") + (lines.empty() ? std::string("?") : lines[0]);
        }
        // The record is read in three steps that depend on each other: open the package,
        // initialise the info, read into it. If one fails, the four document facts are still
        // returned, followed by "|unread", so the failing test shows which half broke.
        ZTCatalogData data;
        const ZTString folder = Win(package);
        SCatalogInfo info;
        if (data.Open(&folder, 1, ZTString()) != 1 || !InitCatalogInfo(info) || !data.ReadCatalogInfo(info, ZTString()))
            return out + "|unread";
        // Nine numbers in the order of the record. "|4|-1|0|0|0|0|-1|-1|-1" is scaling 4, super
        // position -1, layer colour not used, main colour 0,0,0 and sub colour -1,-1,-1.
        for (int32_t v : {info.scaling, info.superPosition, info.useLayerColor, info.mainColorRed, info.mainColorGreen,
                          info.mainColorBlue, info.subColorRed, info.subColorGreen, info.subColorBlue})
            out += "|" + std::to_string(v);
        return out;
    }
    static bool Has(const std::vector<std::string>& files, const std::string& name) {
        return std::find(files.begin(), files.end(), name) != files.end();
    }
    // The container's content read by the independent reader: its first bytes.
    static std::string Unpacked(const std::string& path, size_t count) {
        // Container key and file bytes are sent in hexadecimal on one line, and the content comes
        // back in hexadecimal as well, so binary data survives the line-based exchange.
        const auto lines = testkit::RunPython(
            q4ttest::kOracleScript, {"R " + q4ttest::HexOrDash(GetCatalogContainerKey()) + " " +
                                     q4ttest::HexOrDash(ziptest::ReadFile(path))});
        // A text that cannot equal an expected beginning, so a refused container fails the
        // comparison and names the reason.
        if (lines.size() != 1 || lines[0] == "FAIL") return "no container";
        return q4ttest::FromHexOrDash(lines[0]).substr(0, count);
    }
    // The name is relative to the current source folder and may hold subfolders, as in
    // "sub/preConversion_dots.pcf".
    std::string Marker(const std::string& name) const { return ziptest::ReadFile(source + "/" + name); }
};

// The plain picture road, without any plug-in: one picture gives one package, one catalog row and
// one marker beside the picture.
TEST_F(MaterialRoads, APictureBecomesAnImageLayerMaterialWithAFittedThumbnail) {
    // Larger than the 300 x 300 thumbnail box on its long side: the factor is 300 / 1000, so 1000
    // x 500 becomes 300 x 150.
    Picture(source + "/cover.png", 1000, 500, 10, 120, 240);
    // A second picture in the same folder that must give no package. Passing over it does not
    // count as a skipped material: the run still answers 1, not 3.
    Picture(source + "/Icon.JPG", 20, 20);
    RDTAMaterialConvert convert;
    ASSERT_EQ(Run(convert, convert.GetFileMaterialExtensions()), 1);
    const auto packages = Packages();
    ASSERT_EQ(packages.size(), 1u) << "icon.jpg is no material";
    const auto files = FilesBelow(packages[0]);
    for (const char* f : {"data/material.layer", "thumbnail/thumbnail.png", "created.dat", "catalog.xml"})
        EXPECT_TRUE(Has(files, f)) << f;
    EXPECT_EQ(fs::path(packages[0]).filename().string().size(), 36u) << "named by a uuid";
    // The middle of the 300 x 150 thumbnail, where the source's one colour has to arrive unchanged
    // and opaque.
    EXPECT_EQ(PictureAt(packages[0] + "/thumbnail/thumbnail.png", 150, 75), "300 150 10 120 240 255");
    // Fifteen bytes are the readable part of an SQLite file's header; the sixteenth is a zero
    // byte.
    EXPECT_EQ(Unpacked(packages[0] + "/data/material.layer", 15), "SQLite format 3") << "packed in its container";
    EXPECT_EQ(Materials(), "cover|image|1|1|Resizable|Earlier:Kind\n");
    EXPECT_EQ(CatalogFacts(packages[0]), "2.0.8|image|1.0.1|1|0|-1|0|0|0|0|-1|-1|-1") << "the picture flag shows scaling 0";
    // The marker: the package path in UTF-8 without a byte-order mark, hidden.
    ZTString package = Win(packages[0]);
    ZTString stored;
    manager->GetCatalogPath(stored);
    EXPECT_EQ(Marker("preConversion_cover.pcf"), U(package));
    EXPECT_TRUE(IsFileHidden(Win(source + "/preConversion_cover.pcf")));
    // The name without a title belongs to the information file and page runs further down; a
    // picture's marker carries the picture's title.
    EXPECT_FALSE(fs::exists(source + "/preConversion.pcf"));
}

// The plug-in road: the file's content comes from the scripted plug-in, here one raster layer
// named dots, and ends up as an image material like a picture's.
TEST_F(MaterialRoads, ATonePlugInLayerIsTurnedIntoAnImageLayer) {
    Picture(root + "/dots.png", 40, 30, 0, 0, 0, 255);
    // The last field is the material's name. It differs from the file's title on purpose: the
    // catalog row shows the name, the marker's name the title "dots".
    Sources({"tone|" + source + "/sub/dots.tne|網点"});
    PlugIn("tone", "tne", {"raster dots " + root + "/dots.png"});
    // Plug-ins are added first and started afterwards; a test that changes them later destroys the
    // manager before it starts again.
    StartPlugIns();
    RDToneCollectionConvert convert;
    ASSERT_EQ(Run(convert, convert.GetToneExtensions()), 1);
    const auto packages = Packages();
    ASSERT_EQ(packages.size(), 1u);
    // The file lies one folder below the source, and that folder's name is appended to the tag
    // path: Earlier:Kind plus "sub".
    EXPECT_EQ(Materials(), "網点|image|1|1|Resizable|Earlier:Kind:sub\n");
    EXPECT_EQ(CatalogFacts(packages[0]), "2.0.8|image|1.0.1|1|4|-1|0|0|0|0|-1|-1|-1") << "a converted raster layer: scaling 4";
    // The image layer's bounds take the pixel its edge touches.
    EXPECT_EQ(PictureAt(packages[0] + "/thumbnail/thumbnail.png", 20, 15), "41 31 0 0 0 255");
    EXPECT_EQ(Marker("sub/preConversion_dots.pcf"), U(Win(packages[0])));
    // 0 comes once, then 5, 6 and 7 for the one file. The log is read while the plug-in manager
    // still stands; after DestroyFilePlugInManager it would end in a 1 too, as in the skipping
    // test below.
    EXPECT_EQ(Selectors("tone"), "0567") << "the kind is begun, converted and ended";
}

TEST_F(MaterialRoads, ComicMaterialsOfSeveralLayersAndOfOnlyASelection) {
    Picture(root + "/a.png", 30, 20);
    // The fields are path, a number, the name and a data name, which is empty here. The two files
    // differ in number and name.
    Sources({"info|" + source + "/two/info.mfd|4|二枚|", "info|" + source + "/sel/info.mfd|4096|sel|"});
    // One script serves both files, so both canvases hold two rasters and a selection, and both
    // materials get the same content tags whatever their number.
    PlugIn("comic", "mfd", {"raster a " + root + "/a.png", "raster b " + root + "/a.png", "selection s"});
    StartPlugIns();
    RDMO4MaterialConvert convert;
    // With the one-per-folder flag the folders "two" and "sel" do not enter the tag path, unlike
    // "sub" in the tone run above.
    ASSERT_EQ(Run(convert, convert.GetMaterialInfoNames(), 1, 1), 1);
    ASSERT_EQ(Packages().size(), 2u);
    EXPECT_EQ(Materials(), "sel|image|1|1|MultiLayer,OtherLayer|Earlier:Kind\n二枚|image|1|1|MultiLayer,OtherLayer|Earlier:Kind\n");
    // 27 characters reach just past the layer colour field and leave the six colour numbers out.
    // Scaling is 6 for these materials of several layers, against 4 for the single converted
    // raster.
    for (const auto& p : Packages()) EXPECT_EQ(CatalogFacts(p).substr(0, 27), "2.0.8|image|1.0.1|1|6|-1|0|") << p;
    // Both share the folder's one marker name, each in its own folder.
    EXPECT_FALSE(Marker("two/preConversion.pcf").empty());
    EXPECT_FALSE(Marker("sel/preConversion.pcf").empty());
    // A marker's text is the path of its package, so two materials can not share one text.
    EXPECT_NE(Marker("two/preConversion.pcf"), Marker("sel/preConversion.pcf"));
}

// The counterpart to the test above: a selection beside rasters is accepted, but alone it gives no
// material.
TEST_F(MaterialRoads, ACanvasWithOnlyASelectionIsSkipped) {
    Sources({"info|" + source + "/only/info.mfd|4|only|"});
    PlugIn("comic", "mfd", {"selection s"});
    StartPlugIns();
    RDMO4MaterialConvert convert;
    // 3 and not 0: the canvas was read properly and had nothing to make a material from, which is
    // a skip and no failure.
    EXPECT_EQ(Run(convert, convert.GetMaterialInfoNames(), 1, 1), 3);
    EXPECT_TRUE(Packages().empty());
    EXPECT_FALSE(fs::exists(source + "/only/preConversion.pcf"));
}

// A canvas with nothing in it is refused by the layer material's folder creation: the empty template is not made,
// and the page template made before it stays.
TEST_F(MaterialRoads, PageFilesBecomePageTemplatesAndAnEmptyOneLeavesNothing) {
    // The second page has an empty name. The pages lie in separate folders so that each can be
    // converted by its own run with its own plug-in.
    Sources({"page|" + source + "/frames/p.mpz|コマ", "page|" + source + "/blank/q.mpz|"});
    PlugIn("frames", "mpz", {"frame f1"});
    StartPlugIns();
    RDMO3MaterialConvert convert;
    // Called directly, because the source is the page's own folder: nothing is appended to the tag
    // path, and the row below shows plain "Earlier".
    ASSERT_EQ(convert.Convert(manager, nullptr, Win(source + "/frames"), Texts({"Earlier"}), convert.GetPageExtensions(),
                              0, 1, 0, 0, 0, nullptr),
              1);
    // Both plug-ins take "mpz". The manager is destroyed and the first plug-in's file removed
    // before the second is started, so that the blank page is read by the new script alone.
    DestroyFilePlugInManager();
    fs::remove(plugIns + "/frames.qfpi");
    // The script sets a canvas size and adds no layer.
    PlugIn("blank", "mpz", {"canvas 64 48"});
    StartPlugIns();
    // The same converter object is used again: a run that succeeded must leave nothing in it that
    // hides this failure.
    EXPECT_EQ(convert.Convert(manager, nullptr, Win(source + "/blank"), Texts({"Earlier"}), convert.GetPageExtensions(),
                              0, 1, 0, 0, 0, nullptr),
              0);
    EXPECT_EQ(Materials(), "コマ|frame_template|0|1|LayerMaskClipping,PageTemplate,Panel,VectorLayer|Earlier\n");
    ASSERT_EQ(Packages().size(), 1u);
    const std::string facts = CatalogFacts(Packages()[0]);
    // 29 characters cover archive version, type, type version and the uploadable flag, which is 0
    // here because the call passes 0 where Run passes 1.
    EXPECT_EQ(facts.substr(0, 29), "2.0.8|frame_template|1.0.1|0|") << facts;
    // Searched for instead of compared at a fixed place, since the scaling in front of it is not
    // pinned by this test.
    EXPECT_NE(facts.find("|170|"), std::string::npos) << "the super position is the content type: " << facts;
    // Page files write the marker without a title although the one-per-folder argument is 0.
    EXPECT_FALSE(Marker("frames/preConversion.pcf").empty());
    EXPECT_FALSE(fs::exists(source + "/blank/preConversion.pcf"));
}

// A model whose title ends in "_t" takes a picture from its folder along and, having no
// information file with an icon, gets its thumbnail by capture.
TEST_F(MaterialRoads, AModelWithItsSidePictureAndACapturedThumbnail) {
    Sources({"obj|" + source + "/car/car_t.obj"});
    // Both pictures match the title without its "_t", "car", and differ in their extension. One of
    // them goes into the package, the .bmp.
    Picture(source + "/car/car.bmp", 8, 8);
    Picture(source + "/car/car.jpg", 8, 8);
    RD3DCollectionConvert convert;
    ASSERT_EQ(Run(convert, Texts({"obj"})), 1);
    const auto packages = Packages();
    ASSERT_EQ(packages.size(), 1u);
    const auto files = FilesBelow(packages[0] + "/data");
    // With a side file the model keeps its own name in "data"; without one it is embedded as
    // "material.3dmodel", as the single model below shows.
    EXPECT_EQ(files, (std::vector<std::string>{"car.bmp", "car_t.obj"})) << "the first picture named by the title";
    EXPECT_EQ(Materials(), "car_t|other_3dmodel|1|1|3DItem|Earlier:Kind:car\n");
    EXPECT_EQ(CatalogFacts(packages[0]), "2.0.8|other_3dmodel|1.0.1|1|0|-1|0|0|0|0|-1|-1|-1") << "no tone block: the record's defaults";
    // The corner pixel is background, so the check covers the capture's size of 240 x 240 and its
    // grey of 221, not the model.
    EXPECT_EQ(PictureAt(packages[0] + "/thumbnail/thumbnail.png", 0, 0), "240 240 221 221 221 255")
        << "captured on light grey";
    EXPECT_EQ(Marker("car/preConversion_car_t.pcf"), U(Win(packages[0])));
}

// A closed model larger than the capture's size limit is framed closer than its own size; its thumbnail
// still shows it, never the background alone.
TEST_F(MaterialRoads, ALargeClosedModelsThumbnailShowsTheModel) {
    // Half edges: the cubes measure 1002 and 2000000 along each side and are centred on the
    // origin.
    for (const char* half : {"501", "1000000"}) {
        const std::string name = std::string("big") + half;
        const std::string h = half, m = std::string("-") + half;
        std::string obj;
        // The three low bits of i choose the signs of x, y and z: i = 0 gives (-h, -h, -h) and i =
        // 5, binary 101, gives (h, -h, h). The file counts vertices from 1, so i = 5 is vertex 6.
        for (int i = 0; i < 8; ++i)
            obj += "v " + (i & 1 ? h : m) + " " + (i & 2 ? h : m) + " " + (i & 4 ? h : m) + "\n";
        // Six squares with their corners in an order that turns the normals outwards. "1 3 4 2"
        // has z = -h at its four corners and runs from (-h, -h) over (-h, h) to (h, h), which
        // gives a normal along -z. A wrong order would show the cube's inside and spoil the test.
        obj += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
        ziptest::WriteFile(source + "/" + name + "/" + name + "_t.obj", obj);
    }
    RD3DCollectionConvert convert;
    ASSERT_EQ(Run(convert, Texts({"obj"})), 1);
    const auto packages = Packages();
    ASSERT_EQ(packages.size(), 2u);
    // Pixel (120, 120) is the middle of the 240 x 240 capture; a model centred on the origin has
    // to cover it.
    for (const std::string& package : packages)
        EXPECT_NE(PictureAt(package + "/thumbnail/thumbnail.png", 120, 120), "240 240 221 221 221 255")
            << package << ": the thumbnail shows the background alone";
}

// The title "box" has no "_t", so even a picture of exactly that name stays out and the model
// travels alone.
TEST_F(MaterialRoads, ASingleModelIsEmbeddedInAFileMaterial) {
    Sources({"obj|" + source + "/box.obj"});
    Picture(source + "/box.jpg", 8, 8);
    RD3DCollectionConvert convert;
    ASSERT_EQ(Run(convert, Texts({"obj"})), 1);
    const auto packages = Packages();
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(FilesBelow(packages[0] + "/data"), std::vector<std::string>{"material.3dmodel"})
        << "no \"_t\" in the title: the pictures beside it are not taken";
    EXPECT_EQ(Materials(), "box|other_3dmodel|1|1|3DItem|Earlier:Kind\n");
}

TEST_F(MaterialRoads, AnInformationFilesSceneKeepsItsObjectFolder) {
    // The fourth field names the model file, relative to the information file's folder. Three
    // objects follow: one directly in "Object", one a level deeper and one in the similarly named
    // "Objects".
    Sources({"info|" + source + "/scene/info.mfd|64|街|s.lws", "obj|" + source + "/scene/Object/x.lwo",
             "obj|" + source + "/scene/Object/deeper/y.lwo", "obj|" + source + "/scene/Objects/z.lwo"});
    // The scene's text mentions no object file, so what is copied depends on the folder and not on
    // references in the scene.
    ziptest::WriteFile(source + "/scene/s.lws", "LWSC\n3\n\nFirstFrame 1\nLastFrame 60\n");
    Picture(source + "/scene/icon.jpg", 100, 50, 1, 2, 3);
    RD3DCollectionConvert convert;
    ASSERT_EQ(Run(convert, convert.GetMaterialInfoNames(), 1, 1), 1);
    const auto packages = Packages();
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(FilesBelow(packages[0] + "/data"), (std::vector<std::string>{"Object/x.lwo", "s.lws"}))
        << "only \"Object\", not below its first level";
    // Only the size is compared, as a JPEG does not keep exact colours. 100 x 50 proves the icon
    // was used: a captured thumbnail would be 240 x 240.
    EXPECT_EQ(PictureAt(packages[0] + "/thumbnail/thumbnail.png", 0, 0).substr(0, 7), "100 50 ") << "icon.jpg";
    EXPECT_FALSE(Marker("scene/preConversion.pcf").empty());
}

// An information file whose data name leaves its folder (climbing out, or absolute), or whose model's
// object folder is a link out of it, brings nothing from outside: the material is skipped and counted so,
// and the library and the catalog hold what they held.
TEST_F(MaterialRoads, AHostileInformationFileBringsNothingFromOutsideItsFolder) {
    const std::string outside = root + "/Outside";
    ziptest::WriteFile(outside + "/s.lws", "LWSC\n3\n\nFirstFrame 1\nLastFrame 60\n");
    ziptest::WriteFile(outside + "/private.txt", "a private text");
    // A real model in the outside folder, so that following the link further down would have
    // something to copy and show up in the package.
    Sources({"obj|" + outside + "/Object/secret.lwo"});
    // Lists folders as well as files, so even an empty folder left by a skipped run would change
    // the list.
    const auto listing = [this] {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(material)) out.push_back(fs::relative(e.path(), material).string());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = listing();
    // Counts the catalog's schema entries: as long as no material was written the material table
    // may not exist, and its rows could not be counted.
    const std::string rows = Rows("SELECT count(*) FROM sqlite_master;\n");
    // From the folder "scene" the first name climbs over "Earlier" to the test's root and down
    // into "Outside"; the second gives the same file by its full path.
    for (const std::string& data : {std::string("..\\..\\Outside\\s.lws"), U(Win(outside + "/s.lws"))}) {
        SCOPED_TRACE(data);
        // Each round starts from an empty source, so nothing of the first can influence the
        // second.
        fs::remove_all(source);
        Sources({"info|" + source + "/scene/info.mfd|64|outside|" + data});
        // With an icon at hand no thumbnail has to be captured; the data name is what the round is
        // about.
        Picture(source + "/scene/icon.jpg", 10, 10);
        RD3DCollectionConvert convert;
        EXPECT_EQ(Run(convert, convert.GetMaterialInfoNames(), 1, 1), 3) << "skipped";
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(Rows("SELECT count(*) FROM sqlite_master;\n"), rows);
    }
    // A data name inside the folder, with its object folder a link to the outside one: only the scene.
    fs::remove_all(source);
    Sources({"info|" + source + "/scene/info.mfd|64|linked|s.lws"});
    ziptest::WriteFile(source + "/scene/s.lws", "LWSC\n3\n\nFirstFrame 1\nLastFrame 60\n");
    Picture(source + "/scene/icon.jpg", 10, 10);
    // One link carries the folder name that a scene's objects are taken from; the other has the
    // similar name and points to a single text file.
    ASSERT_EQ(symlink((outside + "/Object").c_str(), (source + "/scene/Object").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/private.txt").c_str(), (source + "/scene/Objects").c_str()), 0);
    RD3DCollectionConvert convert;
    // The links do not make the run fail: the scene itself lies inside its folder and is converted
    // as if it had no objects.
    ASSERT_EQ(Run(convert, convert.GetMaterialInfoNames(), 1, 1), 1);
    const auto packages = Packages();
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(FilesBelow(packages[0] + "/data"), std::vector<std::string>{"material.3dmodel"})
        << "the scene alone, embedded: no file through the links";
}

TEST_F(MaterialRoads, PlugInAnswersThatSkipAndThatStop) {
    // Two tones, so the log tells a run that goes on after the first from one that stops there.
    Sources({"tone|" + source + "/a.tne|a", "tone|" + source + "/b.tne|b"});
    // For each of these answers both files are passed over and the run reports 3.
    for (const char* code : {"106", "107", "109"}) {
        PlugIn("skip", "tne", {std::string("convert ") + code});
        StartPlugIns();
        RDToneCollectionConvert convert;
        EXPECT_EQ(Run(convert, convert.GetToneExtensions()), 3) << code;
        DestroyFilePlugInManager();
        // Reads as 0, then 5 6 7 for a, 5 6 7 for b, and 1 from destroying the manager, which is
        // why the manager goes first.
        EXPECT_EQ(Selectors("skip"), "05675671") << code << ": the run goes on to b";
        // The expected text covers a single round, so the log is taken away before the next code
        // is tried.
        fs::remove(plugIns + "/skip.qfpi.log");
    }
    // The skipping plug-in takes "tne" as well and has to be gone before the stopping one starts.
    fs::remove(plugIns + "/skip.qfpi");
    PlugIn("stop", "tne", {"convert 108"});
    StartPlugIns();
    RDToneCollectionConvert convert;
    EXPECT_EQ(Run(convert, convert.GetToneExtensions()), 0);
    // One group of 5 6 7 although two tones lie in the folder: b was not offered to the plug-in.
    EXPECT_EQ(Selectors("stop"), "0567") << "the walk stops at the first";
    EXPECT_TRUE(Packages().empty());
    // Asks first whether the table exists, because selecting from a missing table gives an error
    // instead of a count. A missing table counts as no rows.
    EXPECT_EQ(Rows("SELECT count(*) FROM sqlite_master WHERE name = 'MaterialModifier';\n") == "0\n"
                  ? "0\n"
                  : Rows("SELECT count(*) FROM MaterialModifier;\n"),
              "0\n");
    EXPECT_FALSE(fs::exists(source + "/preConversion_a.pcf"));
}

// The plug-in throws in the middle of the conversion. The exception must not leave Convert: the
// run answers 0, and the step that ends the kind still takes place.
TEST_F(MaterialRoads, AThrowingConversionStillEndsTheKind) {
    Sources({"tone|" + source + "/a.tne|a"});
    PlugIn("thrower", "tne", {"throw-convert"});
    StartPlugIns();
    RDToneCollectionConvert convert;
    EXPECT_EQ(Run(convert, convert.GetToneExtensions()), 0);
    // The 7 after the 6 is the point: it is logged although the conversion before it threw.
    EXPECT_EQ(Selectors("thrower"), "0567");
    EXPECT_TRUE(Packages().empty());
}

} // namespace

namespace {

using namespace importtest;

// Failures must leave neither folder nor row, so both are counted directly: folders by walking the
// disk, rows by asking the table.
class MaterialImportFailures : public MaterialRoads {
protected:
    // The uuid folders below the material folder's two drawn levels.
    std::vector<std::string> PackageFolders() const {
        // The order is the file system's, not sorted. A first level name of two characters
        // separates the package tree from other folders beside it; below it, each entry is
        // expected to be a folder.
        std::vector<std::string> out;
        for (const auto& first : fs::directory_iterator(material))
            if (first.is_directory() && first.path().filename().string().size() == 2)
                for (const auto& second : fs::directory_iterator(first.path()))
                    for (const auto& package : fs::directory_iterator(second.path())) out.push_back(package.path());
        return out;
    }
    std::string RowCount() const {
        // The table may not exist before the first material is written, so its absence is reported
        // as "0\n" like an empty table.
        return Rows("SELECT count(*) FROM sqlite_master WHERE name = 'MaterialModifier';\n") == "0\n"
                   ? "0\n"
                   : Rows("SELECT count(*) FROM MaterialModifier;\n");
    }
};

TEST_F(MaterialImportFailures, ASideFileThatCannotBeCopiedFailsTheBuildAndLeavesNoPackage) {
    // The folder names put the good model before the failing one, so a package already stands when
    // the failure comes.
    Sources({"obj|" + source + "/a/box.obj", "obj|" + source + "/b/car_t.obj"});
    // A folder with a picture's name: it matches the title "car" like a side picture, but it
    // cannot be copied as a file.
    fs::create_directories(source + "/b/car.bmp");
    RD3DCollectionConvert convert;
    EXPECT_EQ(Run(convert, Texts({"obj"})), 0) << "the walk stops at the failed build";
    const auto folders = PackageFolders();
    ASSERT_EQ(folders.size(), 1u) << "the failed package's folder is taken away whole";
    // Compares the walk over the disk with the library helper's list; both must name the one
    // package of "a".
    EXPECT_EQ(Packages(), folders) << "the earlier material stays";
    EXPECT_EQ(Materials(), "box|other_3dmodel|1|1|3DItem|Earlier:Kind:a\n");
    EXPECT_FALSE(fs::exists(source + "/b/preConversion_car_t.pcf"));
    EXPECT_TRUE(fs::exists(source + "/a/preConversion_box.pcf"));
}

TEST_F(MaterialImportFailures, ACatalogLockedByAnotherProcessLeavesNoPackageAndNoRow) {
    // The first conversion runs without the lock. It leaves one package and one row as the state
    // the failed run has to preserve.
    Picture(source + "/one/first.png", 64, 32);
    RDTAMaterialConvert convert;
    ASSERT_EQ(convert.Convert(manager, nullptr, Win(source + "/one"), Texts({"Earlier"}), Texts({"png"}), 0, 1, 0, 0,
                              0, nullptr),
              1);
    Picture(source + "/two/second.png", 64, 32);
    // The holder is the catalog lock's child of the cloud content tests.
    testkit::ChildProcess holder("MaterialCatalogLockHolder");
    // Waits until the child reports that it holds the lock; without this the second conversion
    // could get in first and succeed.
    ASSERT_EQ(holder.Expect(), "held");
    EXPECT_EQ(convert.Convert(manager, nullptr, Win(source + "/two"), Texts({"Earlier"}), Texts({"png"}), 0, 1, 0, 0,
                              0, nullptr),
              0);
    // The lock is given up and the child has ended before the catalog is read below, so the checks
    // do not run against a held lock.
    holder.Send("release");
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_EQ(PackageFolders().size(), 1u);
    EXPECT_EQ(RowCount(), "1\n");
    EXPECT_EQ(Materials(), "first|image|0|1|Resizable|Earlier\n");
    EXPECT_FALSE(fs::exists(source + "/two/preConversion_second.pcf"));
}

TEST_F(MaterialImportFailures, APictureTheImageLayerCannotReadFailsAndAMissingPluginFails) {
    // The extension passes the filter, so the failure comes from reading the content.
    ziptest::WriteFile(source + "/bad.png", "not a picture at all");
    RDTAMaterialConvert convert;
    EXPECT_EQ(Run(convert, Texts({"png"})), 0);
    fs::remove(source + "/bad.png");
    Sources({"tone|" + source + "/t.tne|t"});
    // No plug-in was added or started in this test. The tone is found by its extension and nothing
    // can open it: a failure with 0, not a skip with 3.
    EXPECT_EQ(Run(convert, convert.GetToneExtensions()), 0) << "no plug-in takes the tone";
    EXPECT_TRUE(PackageFolders().empty());
    EXPECT_EQ(RowCount(), "0\n");
}

// These tests all look at the hidden file written beside a converted picture: its bytes, how an
// existing entry at its name is treated, and when it is left out.
class PreConversionMarkers : public MaterialRoads {
protected:
    std::string MarkerPath() const { return source + "/preConversion_cover.pcf"; }
    int32_t Convert() {
        RDTAMaterialConvert convert;
        return Run(convert, Texts({"png"}));
    }
    // cmp's answer on the marker against the text's UTF-8 bytes written by Python.
    std::string CompareWithUtf8(const std::string& text) {
        // The expected bytes are written next to the marker as "<marker>.expected" and compared by
        // cmp, whose exit status is 0 for equal files and 1 for different ones. A byte-order mark
        // or a leftover tail would give 1.
        const auto lines = Python("import subprocess, sys\nm, t = sys.stdin.read().split('\\n')[:2]\n"
                                  "open(m + '.expected', 'wb').write(t.encode('utf-8'))\n"
                                  "print(subprocess.run(['cmp', m, m + '.expected']).returncode)\n",
                                  {MarkerPath(), text});
        return lines.empty() ? "?" : lines[0];
    }
};

TEST_F(PreConversionMarkers, ASecondRunReplacesTheMarkerWholeInUtf8WithoutAMark) {
    Picture(source + "/cover.png", 200, 100);
    // Far longer than a package path, so writing over the old file without shortening it would
    // leave some of the x's behind.
    ziptest::WriteFile(MarkerPath(), std::string(2000, 'x'));
    ASSERT_EQ(Convert(), 1);
    ASSERT_EQ(Packages().size(), 1u);
    EXPECT_EQ(CompareWithUtf8(U(Win(Packages()[0]))), "0") << "no tail of the longer old text, no mark";
    EXPECT_TRUE(IsFileHidden(Win(MarkerPath())));
    // 200 x 100 lies inside the 300 x 300 box and is not enlarged. The layer's bounds take one
    // pixel more in each direction, which gives 201 x 101.
    EXPECT_EQ(PictureAt(Packages()[0] + "/thumbnail/thumbnail.png").substr(0, 7), "201 101")
        << "a picture inside the box keeps its size";
    // Looks for leftovers with ".saving" in their name; the file that the comparison above wrote
    // has a different ending.
    for (const auto& e : fs::directory_iterator(source))
        EXPECT_EQ(e.path().filename().string().find(".saving"), std::string::npos) << "no side file stays";
}

TEST_F(PreConversionMarkers, ALinkPlantedAtTheMarkersNameIsReplacedNotFollowed) {
    Picture(source + "/cover.png", 20, 10);
    ziptest::WriteFile(root + "/victim.txt", "keep");
    // The link leads to an existing file with known content, so a write through it would show in
    // that file.
    fs::create_symlink(root + "/victim.txt", MarkerPath());
    ASSERT_EQ(Convert(), 1);
    EXPECT_EQ(ziptest::ReadFile(root + "/victim.txt"), "keep");
    // symlink_status looks at the entry itself; a check that follows links would describe the file
    // behind it.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(MarkerPath())));
    ASSERT_EQ(Packages().size(), 1u);
    EXPECT_EQ(Marker("preConversion_cover.pcf"), U(Win(Packages()[0])));
}

TEST_F(PreConversionMarkers, AReadOnlySourceGetsNoMarkerAndIsStillConverted) {
    Picture(source + "/cover.png", 20, 10);
    // Set on the picture, not on the folder: the missing marker is decided by the source file's
    // attribute, and the conversion's result does not suffer from it.
    SetFileReadOnly(Win(source + "/cover.png"), true);
    EXPECT_EQ(Convert(), 1);
    EXPECT_EQ(Packages().size(), 1u);
    EXPECT_FALSE(fs::exists(MarkerPath()));
}

TEST_F(PreConversionMarkers, AnEmptyTextGivesAnEmptyHiddenFileAndAMissingSourceNothing) {
    ziptest::WriteFile(source + "/p.mpz", "page");
    // With 0 as last argument the name is plain "preConversion.pcf"; with 1, as below, the
    // source's title is added, so "gone.tne" would give "preConversion_gone.pcf".
    RDVandrelMaterialConvert::WritePreConversionFile(Win(source + "/p.mpz"), ZTString(), 0);
    EXPECT_EQ(ziptest::ReadFile(source + "/preConversion.pcf"), "");
    EXPECT_TRUE(IsFileHidden(Win(source + "/preConversion.pcf")));
    RDVandrelMaterialConvert::WritePreConversionFile(Win(source + "/gone.tne"), Z("x"), 1);
    EXPECT_FALSE(fs::exists(source + "/preConversion_gone.pcf"));
    fs::create_directories(source + "/preConversion_dir.pcf");
    // The source exists this time, so the folder at the marker's name is the one thing in the way.
    ziptest::WriteFile(source + "/dir.tne", "t");
    RDVandrelMaterialConvert::WritePreConversionFile(Win(source + "/dir.tne"), Z("x"), 1);
    EXPECT_TRUE(fs::is_directory(source + "/preConversion_dir.pcf")) << "a folder at the name is left alone";
}

} // namespace

#include "framework/library/document/ThumbnailImage.h"
#include "framework/raster/ZTVOffscreen.h"

namespace {

using namespace importtest;

// A picture's size and the beginning of PictureAt's answer for its thumbnail, "width height".
struct SThumbnailCase {
    int32_t width, height;
    const char* written;
};

TEST_F(MaterialRoads, ThumbnailsAreFittedIntoTheBoxKeepingTheirAspect) {
    // The sides are rounded, not cut: 1001 x 500 gives 500 * 300 / 1001 = 149.85 and so 150. No
    // side falls to zero: 1000 x 1 would be 0.3 high and becomes 1, and 3 x 2000 would be 0.45
    // wide and becomes 1. Pictures inside the box, such as 200 x 100, are not enlarged.
    const SThumbnailCase cases[] = {{1000, 500, "300 150"}, {500, 1000, "150 300"}, {200, 100, "200 100"},
                                    {300, 300, "300 300"},  {1000, 1, "300 1"},     {3, 2000, "1 300"},
                                    {999, 500, "300 150"},  {1001, 500, "300 150"}};
    for (const auto& c : cases) {
        auto image = ZTVOffscreen::Create();
        image->InitColor(c.width, c.height, 1);
        const std::string path = root + "/thumb.png";
        ASSERT_EQ(WriteThumbnailImage(Win(path), 300, 300, image), 1) << c.width << "x" << c.height;
        EXPECT_EQ(PictureAt(path).substr(0, std::string(c.written).size()), c.written) << c.width << "x" << c.height;
    }
    // Without an image the answer is 0.
    EXPECT_EQ(WriteThumbnailImage(Win(root + "/none.png"), 300, 300, nullptr), 0);
}

} // namespace

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"

namespace {

using namespace importtest;

// Builds a small layer tree through the plug-in functions and compares two collectors: one that
// lists the whole tree and one that lists what a material is made from.
TEST_F(MaterialImportTest, ContentLayersLeaveOutKindsWithoutContentAndWhatASelectedFolderHolds) {
    const auto canvas = ZTCanvas::Create(nullptr);
    auto* handle = new ZTWrapCanvas(canvas);
    const auto* canvases = GetCanvasFunctionsForPlugIn();
    const auto* layers = GetLayerFunctionsForPlugIn();
    ASSERT_EQ(canvases->Setup(handle, 64, 48, 0, 72.0, 1), 1);
    ZTWrapLayer* root = canvases->GetRootFolder(handle);
    std::vector<ZTWrapLayer*> made;
    // Remembers the wrapper in "made" so that it can be released at the end. The name's length is
    // passed in UTF-16 units beside the text.
    const auto layer = [&](ZTWrapLayer* folder, const char16_t* name) {
        made.push_back(layers->CreateLayer(folder, -1, name, int32_t(std::u16string_view(name).size()), 0, 0, 0, 1, 1));
        return made.back();
    };
    const auto folder = [&](const char16_t* name) {
        made.push_back(layers->CreateFolder(root, -1, name, int32_t(std::u16string_view(name).size()), 0));
        return made.back();
    };
    // The tree becomes: root with a, F holding b, G holding c, the selection s and the fill.
    layer(root, u"a");
    ZTWrapLayer* selected = folder(u"F");
    layer(selected, u"b");
    layer(folder(u"G"), u"c");
    made.push_back(CreateSelectAreaLayer(root, -1, u"s", 1, 0, 0));
    made.push_back(CreateDefaultMonochromeFillLayer(root, -1));
    // Set before collecting, since the selection of F decides whether b is listed.
    PlugInLayerOf(selected)->SetSelected(true);

    // An unnamed layer is shown as "^", so it still takes up a place in the message of a failed
    // check.
    const auto names = [](const RDLayerList& list) {
        std::string out;
        for (const auto& l : list) out += (out.empty() ? "" : ",") + (IsEmpty(l->GetName()) ? std::string("^") : U(l->GetName()));
        return out;
    };
    RDLayerList tree;
    RDVandrelMaterialConvert::CollectLayers(tree, canvas->GetLayerManager()->GetRoot());
    // Eight: root, a, F, b, G, c, s and the fill. Pre-order puts F at index 2 and its child b at
    // 3, ahead of G.
    EXPECT_EQ(tree.size(), 8u) << names(tree) << ": the whole tree in pre-order, the root first";
    EXPECT_EQ(U(tree[2]->GetName()), "F");
    EXPECT_EQ(U(tree[3]->GetName()), "b");
    RDLayerList content;
    RDVandrelMaterialConvert::CollectContentLayers(content, canvas->GetLayerManager());
    // A selected folder stands for what it holds, so F is listed without b. G is not selected, and
    // both it and c appear.
    EXPECT_EQ(names(content), "a,F,G,c") << "not the root, the selection, the fill, nor b below the selected F";
    // A missing layer manager is accepted and adds nothing.
    RDLayerList none;
    RDVandrelMaterialConvert::CollectContentLayers(none, nullptr);
    EXPECT_TRUE(none.empty());
    // The wrappers made here are released one by one, then the root folder's and at last the
    // canvas's.
    for (ZTWrapLayer* h : made) ReleaseWrapper(h);
    ReleaseWrapper(root);
    ReleaseWrapper(handle);
}

} // namespace

namespace {

using namespace importtest;

// The side files a model takes, named by its title, each model described by an information file whose picture
// stands beside it (so nothing is captured): name, then the files of its package's "data".
TEST_F(MaterialRoads, AModelsSidePicturesAreFoundByItsTitle) {
    // One folder per case, the names f1 to f5 serving as material names. The model's title decides
    // which pictures are looked for.
    Sources({"info|" + source + "/f1/info.mfd|16|f1|ab_lp_t.obj", "obj|" + source + "/f1/ab_lp_t.obj",
             "info|" + source + "/f2/info.mfd|16|f2|ab_lp_t.obj", "obj|" + source + "/f2/ab_lp_t.obj",
             "info|" + source + "/f3/info.mfd|16|f3|car_t.obj", "obj|" + source + "/f3/car_t.obj",
             "info|" + source + "/f4/info.mfd|16|f4|_t.obj", "obj|" + source + "/f4/_t.obj",
             "info|" + source + "/f5/info.mfd|16|f5|a_t.obj", "obj|" + source + "/f5/a_t.obj"});
    for (const char* picture : {"f1/ab.jpg", "f1/other.png", "f2/ab_lp.bmp", "f2/ab.jpg", "f3/x.png", "f4/_t.bmp",
                                "f5/a.jpg", "f1/icon.jpg", "f2/icon.jpg", "f3/icon.jpg", "f4/icon.jpg", "f5/icon.jpg"})
        Picture(source + "/" + picture, 4, 4);
    // Lies in f3, where the pictures are taken without regard to their name; a file that is no
    // picture must still stay out.
    ziptest::WriteFile(source + "/f3/notes.txt", "not a picture");
    RD3DCollectionConvert convert;
    ASSERT_EQ(Run(convert, convert.GetMaterialInfoNames(), 1, 1), 1);
    std::vector<std::string> seen;
    // Package folders are named by uuid, so their order says nothing; the material's name is read
    // from each record to tell them apart.
    for (const auto& p : Packages()) {
        ZTCatalogData data;
        const ZTString folder = Win(p);
        SCatalogInfo info;
        ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
        ASSERT_TRUE(InitCatalogInfo(info) && data.ReadCatalogInfo(info, ZTString()));
        std::string line = U(*info.name) + ":";
        for (const auto& f : FilesBelow(p + "/data")) line += " " + f;
        seen.push_back(line);
    }
    std::sort(seen.begin(), seen.end());
    // f1 has no "ab_lp" picture and falls back to "ab". f2 has both, and the longer name wins. f3
    // has no "car" picture, so the folder's pictures are taken, the icon included. In f4 nothing
    // stands before "_t", so no picture is taken and the model is embedded. f5 finds "a" for
    // "a_t".
    EXPECT_EQ(seen, (std::vector<std::string>{"f1: ab.jpg ab_lp_t.obj", "f2: ab_lp.bmp ab_lp_t.obj",
                                              "f3: car_t.obj icon.jpg x.png", "f4: material.3dmodel",
                                              "f5: a.jpg a_t.obj"}));
}

} // namespace

#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"

namespace {

using namespace importtest;

// Here tags are registered and the next to last argument of Convert is 1, where Run passes 0: the
// start of the tag path has to exist, and folders met on the walk are added below it.
TEST_F(MaterialRoads, RegisteredFolderTagsNameEveryTagTheWalkBuilds) {
    ZTFolderTagTrees defaults;
    BuildDefaultMaterialFolderTagTrees(defaults);
    manager->SetFolderTagTrees(defaults);
    // The trees are synchronised twice, once with the defaults and again after the import tags
    // were added to them.
    SyncMaterialFolderTagTrees(manager, false, true);
    ASSERT_TRUE(AddImportFolderTags(manager, 0x180086));
    SyncMaterialFolderTagTrees(manager, false, true);
    Picture(root + "/dots.png", 8, 8);
    Sources({"tone|" + source + "/x/y/f.tne|f"});
    PlugIn("tone", "tne", {"raster dots " + root + "/dots.png"});
    StartPlugIns();
    RDTAMaterialConvert convert;
    const auto tagPath = convert.GetToneTagPath();
    // Checked before the run, since the expected tag and row below are written out with these two
    // names.
    ASSERT_EQ(U(*tagPath->at(0)) + ":" + U(*tagPath->at(1)), "Tessard:トーン");
    ASSERT_EQ(convert.Convert(manager, nullptr, Win(source), tagPath, convert.GetToneExtensions(), 0,
                              convert.FirstFixedFlag(), 0, 0, 1, nullptr),
              1);
    // The file lies in x/y below the source, and neither folder was registered before the run.
    EXPECT_TRUE(manager->FindFolderTagItemByPath(Z("Tessard:トーン:x:y"))) << "the source's folders became tags";
    EXPECT_EQ(Materials(), "f|image|0|1|Resizable|Tessard:トーン:x:y\n");
    // A tag path that names no tag fails the run before anything is written.
    RDTAMaterialConvert other;
    // The same source and filter as the successful run; the tag path makes the difference.
    EXPECT_EQ(other.Convert(manager, nullptr, Win(source), Texts({"Nowhere"}), other.GetToneExtensions(), 0, 0, 0, 0, 1,
                            nullptr),
              0);
    EXPECT_EQ(Packages().size(), 1u);
}

// Pictures with transparency, written by Pillow: a straight-alpha RGBA picture with a transparent margin and
// every alpha level (also as TGA), a palette picture whose transparent index leaves holes, and a tone of soft black dots
// on a transparent ground. Prints "ok".
const char* const kTransparentPictures = R"PY(
import sys
from PIL import Image
folder = sys.stdin.read().strip()
rgba = Image.new('RGBA', (37, 23), (0, 0, 0, 0))
for y in range(2, 21):
    for x in range(3, 34):
        rgba.putpixel((x, y), ((x * 37 + y) % 256, (y * 53) % 256, (x * y * 7) % 256, (x * 13 + y * 29) % 256))
rgba.putpixel((5, 5), (70, 0, 0, 130))
rgba.save(folder + '/rgba.png')
rgba.save(folder + '/rgbatga.tga')
pal = Image.new('P', (20, 16), 0)
pal.putpalette([255, 255, 255, 200, 30, 60, 10, 120, 240] + [0] * 759)
for y in range(16):
    for x in range(20):
        pal.putpixel((x, y), 0 if (x + y) % 3 == 0 else 1 + (x // 10))
pal.save(folder + '/palette.png', transparency=0)
assert Image.open(folder + '/palette.png').mode == 'P'
dots = Image.new('RGBA', (30, 20), (0, 0, 0, 0))
for y in range(20):
    for x in range(30):
        d = (x % 6 - 3) ** 2 + (y % 6 - 3) ** 2
        if d < 6:
            dots.putpixel((x, y), (0, 0, 0, 255 if d < 3 else 96))
dots.save(folder + '/dots.png')
print('ok')
)PY";

// For each "SOURCE PLANE": the pixels where the material's image and the source's part that is not fully
// transparent differ, alpha included (colour only where a pixel is not fully transparent); "size" when the
// image is not the size of that part.
const char* const kPixelsAgainstSource = R"PY(
import sys
from PIL import Image
for line in sys.stdin:
    path, plane = line.split()
    rgba = Image.open(path).convert('RGBA')
    left, top, right, bottom = rgba.getchannel('A').getbbox()
    src = np.array(rgba)[top:bottom, left:right]
    got = load_plane(plane)
    if got.shape != src.shape:
        print('size', got.shape, src.shape)
        continue
    alpha = got[..., 3] != src[..., 3]
    colour = (src[..., 3] > 0) & np.any(got[..., :3] != src[..., :3], axis=2)
    bad = np.argwhere(alpha | colour)
    print(int(np.count_nonzero(alpha | colour)), 'of', src.shape[0] * src.shape[1],
          [(tuple(b), tuple(src[tuple(b)]), tuple(got[tuple(b)])) for b in bad[:2]])
)PY";

// The image an image-material layer holds, as red, green, blue and alpha.
testkit::Plane ImageOfLayer(const std::shared_ptr<ZTLayer>& layer) {
    // An empty plane is returned when the layer holds no image or its pixels cannot be locked.
    const auto image = GetLayerImageBaseLevel(layer);
    if (!image) return {};
    testkit::Plane plane = testkit::MakePlane(image->GetHeight(), image->GetWidth(), 4);
    ZTVOffscreenAccessor accessor(image.get());
    if (accessor.LockAll(0) != 1) return {};
    // The image may store one or two bytes per channel and in different channel orders; both are
    // asked for so that the plane always ends up with 8-bit red, green, blue and alpha.
    const int32_t bytes = accessor.GetChannelBytes(), order = accessor.GetChannelOrder();
    // Of a two-byte channel the upper byte is kept: 0x8234 becomes 0x82.
    const auto high = [bytes](const uint8_t* at) {
        return bytes == 2 ? uint8_t(*reinterpret_cast<const uint16_t*>(at) >> 8) : *at;
    };
    for (int32_t y = 0; y < plane.height; ++y)
        for (int32_t x = 0; x < plane.width; ++x) {
            // PixelAddress comes first: it moves the accessor to (x, y), and the alpha and colour
            // addresses read below belong to that pixel. A pixel without an address is passed
            // over.
            if (!accessor.PixelAddress(x, y)) continue;
            uint8_t* out = plane.At(y, x);
            if (accessor.AlphaAddress()) out[3] = high(accessor.AlphaAddress());
            const uint8_t* c = accessor.ColorAddress();
            // In order 33 red is the last of the three colour channels: for k = 0 the offset is 2
            // * bytes, which is 4 with two-byte channels. Order 17 has one channel, which is
            // copied to red, green and blue.
            if (c && order == 33)
                for (int32_t k = 0; k < 3; ++k) out[k] = high(c + (2 - k) * bytes);
            else if (c && order == 17)
                out[0] = out[1] = out[2] = high(c);
        }
    // The addresses used in the loop belong to the lock, so it is given up after the last pixel
    // was copied.
    accessor.Unlock();
    return plane;
}

// Sends the same pictures down the picture road and the plug-in road, then compares the image
// inside each material with its source pixel by pixel.
TEST_F(MaterialRoads, TransparentPicturesKeepEveryPixelAndItsAlphaOnBothRoads) {
    const std::string pictures = root + "/pictures";
    fs::create_directories(pictures);
    ASSERT_EQ(Python(kTransparentPictures, {pictures}), std::vector<std::string>{"ok"});
    const std::vector<std::string> names{"rgba", "palette", "dots"};
    // The TGA is in this map but not in the list of names above, so it takes the picture road
    // alone.
    const std::map<std::string, std::string> files{
        {"rgba", "rgba.png"}, {"palette", "palette.png"}, {"dots", "dots.png"}, {"rgbatga", "rgbatga.tga"}};
    // Run and Sources work on the source member, which is pointed at a different folder for each
    // road and put back afterwards.
    const std::string top = source;
    // The picture road: the files of one folder.
    source = top + "/pictures";
    fs::create_directories(source);
    for (const auto& [title, file] : files) fs::copy_file(pictures + "/" + file, source + "/" + file);
    RDTAMaterialConvert pictureRoad;
    ASSERT_EQ(Run(pictureRoad, Texts({"png", "tga"})), 1);
    // The plug-in road: a tone per picture, the plug-in reading whichever picture lies at its path.
    PlugIn("tone", "tne", {"raster dots " + root + "/current.png"});
    StartPlugIns();
    for (const auto& n : names) {
        source = top + "/tones-" + n;
        // The prefix keeps the tone's material apart from the picture's of the same title and
        // leads back to the source file later.
        Sources({"tone|" + source + "/t.tne|tone-" + n});
        fs::copy_file(pictures + "/" + n + ".png", root + "/current.png", fs::copy_options::overwrite_existing);
        RDToneCollectionConvert toneRoad;
        ASSERT_EQ(Run(toneRoad, toneRoad.GetToneExtensions()), 1) << n;
    }
    source = top;
    std::vector<std::string> lines, made;
    for (const auto& package : Packages()) {
        // Numbered by the materials done so far, so no unpacked file overwrites an earlier one.
        const std::string unpacked = root + "/unpacked" + std::to_string(made.size()) + ".layer";
        // The package holds the layer file inside its container; it has to be unpacked before it
        // can be opened as a material.
        ASSERT_TRUE(UnpackCatalogContainer(Win(package + "/data/material.layer"), Win(unpacked))) << package;
        const auto material = OpenMaterial(Win(unpacked), 3);
        ASSERT_TRUE(material) << package;
        const std::string name = U(material->GetName());
        const auto layer = GetLayerMaterialTopLayer(material);
        ASSERT_TRUE(layer) << name;
        // Stored under the material's name, which the comparison script uses to load it, so this
        // must come before the script runs.
        testkit::WritePlane(name, ImageOfLayer(layer));
        // "tone-dots" becomes "dots", while a picture's material already bears its file's title.
        const std::string title = name.rfind("tone-", 0) == 0 ? name.substr(5) : name;
        // Guards the look-up below, which would throw for an unknown title.
        ASSERT_EQ(files.count(title), 1u) << name;
        lines.push_back(pictures + "/" + files.at(title) + " " + name);
        made.push_back(name);
    }
    // Four files on the picture road and three tones on the plug-in road.
    ASSERT_EQ(made.size(), 7u);
    // The source is cut to the box around its pixels that are not fully transparent. For rgba.png
    // this is x 3 to 33 and y 2 to 20, 31 x 19 pixels, so a perfect match answers "0 of 589 []".
    const auto differing = testkit::RunPythonWithPlanes(kPixelsAgainstSource, lines);
    ASSERT_EQ(differing.size(), made.size());
    // The first word is the number of differing pixels, or "size" when the dimensions differ;
    // either one fails against "0" and the whole line is shown.
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(differing[i].substr(0, differing[i].find(' ')), "0") << made[i] << ": " << differing[i];
}

} // namespace
