/*
 * Writes small model and library texts to temporary files, loads them through LoadOBJFile and
 * checks the mesh, the materials and the recorded paths that come back. Errors in the model text
 * make the load return null, while a library that cannot be used still gives a model, with one
 * nameless default material. A library therefore has to be on disk before the model naming it is
 * loaded. Later tests call the line parsers directly, without files, for number spellings, face
 * corners and material lines.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <memory>
#include <sstream>

#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/readers/N3DOBJReader.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/tests/N3DReaderTestKit.h"

using namespace N3DCore;
using Imath::V3f;

namespace {

std::string Name(const N3DString& s) { return filetest::U8(s.GetString()); }

// Takes ownership of the raw pointer from the loader, so a refused file shows up as an empty
// pointer. The text is a std::string and can therefore carry zero bytes into the file.
std::unique_ptr<N3DObjectLayer> LoadText(const std::string& name, const std::string& text, float scale = 1.0f) {
    const N3DString path = readertest::WriteTemp(name, text);
    const N3DModelScaleSettings settings{scale, 59.5f};
    return std::unique_ptr<N3DObjectLayer>(LoadOBJFile(path, &settings));
}

// Vertices only; each test adds its own faces. Wound in this order they face +z, which is the
// normal expected when the reader builds one.
const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// The marker -99 keeps a refused file apart from a loaded one, because no corner index is
// negative.
std::vector<int32_t> Corners(const std::string& text) {
    auto layer = LoadText("corners.obj", text);
    return layer ? layer->GetMesh(0)->indices : std::vector<int32_t>{-99};
}

} // namespace

TEST(N3DOBJReader, FacesAndTheirLines) {
    // Corners count from 1 in the file and from 0 in the mesh, and a quad becomes a fan around its
    // first corner: 1 2 3 4 gives 0 1 2 and 0 2 3. Faces with fewer than three corners are dropped
    // without an error, but zero, negative or too large indices refuse the file. A keyword alone
    // on its line is skipped, while the same word followed by a space and no value is an error.
    const struct {
        const char* text;
        std::vector<int32_t> corners;  // {-99}: the file fails
    } cases[] = {
        {"f 1 2 3 4\n", {0, 1, 2, 0, 2, 3}},
        {"f 1 2\nf 1\nf 1 2 3\n", {0, 1, 2}},
        {"f 1/1 2/2 3\n", {-99}},
        {"f -3 -2 -1\n", {-99}},
        {"f 0 1 2\n", {-99}},
        {"f 1 2 5\n", {-99}},
        {"f 1 2 x\n", {-99}},
        {"f 1 2 3 \n", {0, 1, 2}},
        {"f 1/2x/3 2 3\n", {-99}},
        {"f 1 2 3\nusemtl\n", {0, 1, 2}},
        {"f 1 2 3\nusemtl \n", {-99}},
        {"f 1 2 3\nmtllib \n", {-99}},
        {"v 1 2\nf 1 2 3\n", {-99}},
        {"vn 1 2\nf 1 2 3\n", {-99}},
        {"vt 1\nf 1 2 3\n", {-99}},
        {"# f 9 9 9\n\n   \nv\nf\ng group\ns 1\nunknown words here\nf 1 2 3\n", {0, 1, 2}},
        {"", {-99}},
    };
    for (const auto& c : cases) EXPECT_EQ(Corners(kSquare + c.text), c.corners) << c.text;
}

TEST(N3DOBJReader, ValuesAsWritten) {
    // The first vertex has a fourth number, which is ignored, and the others try an exponent, a
    // sign and a missing leading zero.
    auto layer = LoadText("values.obj", "v 1 2 3 4\nv 1e1 -2.5 .5\nv 0 0 1\nvt 0.25 0.75\nf 1//1 2//1 3//1\n");
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->GetMeshCount(), 1);
    const N3DMesh* mesh = layer->GetMesh(0);
    EXPECT_EQ(mesh->positions, (std::vector<V3f>{V3f(1, 2, 3), V3f(10, -2.5f, 0.5f), V3f(0, 0, 1)}));
    // An empty texture piece is texture coordinate 1.
    EXPECT_EQ(mesh->texCoordsPerVertex, 0);
    // One vt line serves all three corners, and its missing third value becomes 0.
    EXPECT_EQ(mesh->texCoords, std::vector<V3f>(3, V3f(0.25f, 0.75f, 0)));
    ASSERT_TRUE(mesh->boundNode);
    EXPECT_EQ(Name(mesh->boundNode->name), "objfile");
    ASSERT_EQ(mesh->materials.size(), 1u);
    // Without a library the single material lists no triangles, so code that uses the mesh cannot
    // count on finding each triangle in some material.
    EXPECT_TRUE(mesh->materials[0]->triangles.empty());
    auto scaled = LoadText("scaled.obj", kTriangle + "f 1 2 3\n", 2.0f);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->GetMesh(0)->positions[1], V3f(2, 0, 0));
}

TEST(N3DOBJReader, NormalsFromTheFileOrSmoothed) {
    // The normal in the file points against the winding, so it cannot be mistaken for a built one,
    // which would be (0, 0, 1).
    auto own = LoadText("own.obj", kTriangle + "vn 0 0 -1\nf 1//1 2//1 3//1\n");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetMesh(0)->normals, std::vector<V3f>(3, V3f(0, 0, -1)));
    // Normal lines that no face names: smooth normals are built instead.
    auto built = LoadText("built.obj", kTriangle + "vn 0 0 -1\nf 1 2 3\n");
    ASSERT_TRUE(built);
    EXPECT_EQ(built->GetMesh(0)->normals, std::vector<V3f>(3, V3f(0, 0, 1)));
    // Mixed corner forms leave the index lists short: file values are dropped.
    auto mixed = LoadText("mixed.obj", kSquare + "v 2 2 0\nv 3 3 1\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 -1\n"
                                                 "f 1/1/1 2/2/1 3/3/1\nf 4 5 6\n");
    ASSERT_TRUE(mixed);
    EXPECT_TRUE(mixed->GetMesh(0)->texCoords.empty());
    // The first face names normals and the second does not, leaving 3 entries for 6 corners. The
    // normals are built anew, one per corner, and the first can no longer be the -z from the file.
    EXPECT_EQ(mixed->GetMesh(0)->normals.size(), 6u);
    EXPECT_NE(mixed->GetMesh(0)->normals[0], V3f(0, 0, -1));
    // Only one vt line exists, so index 2 is out of range and refuses the whole file; the vn case
    // below does the same.
    EXPECT_FALSE(LoadText("badvt.obj", kTriangle + "vt 0 0\nf 1/1 2/2 3/3\n"));
    EXPECT_FALSE(LoadText("badvn.obj", kTriangle + "vn 0 0 1\nf 1//1 2//1 3//2\n"));
    EXPECT_FALSE(LoadText("points.obj", kTriangle));
}

TEST(N3DOBJReader, MaterialLibraries) {
    // In red, illum 1 comes after Ks and clears it; in blue, illum 2 leaves Ks alone. The bump map
    // must not replace the diffuse texture in the first slot.
    filetest::Put(readertest::TempPath("lib.mtl"),
                  "# library\nnewmtl red\nKa 0.1 0.2 0.3\nKd 1 0 0\nKs 0.5 0.5 0.5\nKe 0 0 0.25\nNs 64\n"
                  "illum 1\nmap_Kd textures/wood.png\nd 0.5\nmap_Bump b.png\n"
                  "newmtl blue\nKs 1 1 1\nillum 2\nKd 0 0 1\n");
    // The content is no real image, so only the presence of the file can matter to the reader.
    filetest::Put(readertest::TempPath("wood.png"), "image");
    // Triangle 0 comes before any usemtl, 1 and 3 are red, 2 is blue and 4 is green. Going back to
    // red has to add to the same material and not start a second one.
    auto layer = LoadText("lib.obj", kSquare + "mtllib lib.mtl\nf 1 2 3\nusemtl red\nf 1 3 4\nusemtl blue\n"
                                               "f 2 3 4\nusemtl red\nf 1 2 4\nusemtl green\nf 4 3 2\n");
    ASSERT_TRUE(layer);
    EXPECT_EQ(Name(layer->materialLibraryName), "lib.mtl");
    const N3DMesh* mesh = layer->GetMesh(0);
    ASSERT_EQ(mesh->materials.size(), 3u);
    // In name order; a name the library lacks is a default material.
    EXPECT_EQ(Name(mesh->materials[0]->name), "blue");
    EXPECT_EQ(Name(mesh->materials[1]->name), "green");
    EXPECT_EQ(Name(mesh->materials[2]->name), "red");
    const N3DMaterial* red = mesh->materials[2];
    EXPECT_EQ(red->triangles, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(red->colors[N3DMaterial::kAmbient], (N3DColorRGB{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(red->colors[N3DMaterial::kDiffuse], (N3DColorRGB{1, 0, 0}));
    EXPECT_EQ(red->colors[N3DMaterial::kSpecular], (N3DColorRGB{0, 0, 0}));
    EXPECT_EQ(red->colors[N3DMaterial::kEmission], (N3DColorRGB{0, 0, 0.25f}));
    EXPECT_FLOAT_EQ(red->shininess, 64.0f);
    EXPECT_EQ(Name(red->slots[0].fileName), "textures/wood.png");
    EXPECT_EQ(red->slots[0].inUse, 1);
    EXPECT_EQ(red->slots[0].kind, 1);
    EXPECT_EQ(Name(red->slots[0].baseFolder), Name(layer->sourcePath));
    const N3DMaterial* blue = mesh->materials[0];
    EXPECT_EQ(blue->colors[N3DMaterial::kSpecular], (N3DColorRGB{1, 1, 1}));
    EXPECT_EQ(blue->triangles, (std::vector<int32_t>{2}));
    // Green is used but not defined in the library, so it gets the default grey of 0.8.
    EXPECT_EQ(mesh->materials[1]->colors[N3DMaterial::kDiffuse], (N3DColorRGB{0.8f, 0.8f, 0.8f}));
    // The library, then the image found beside the model.
    ASSERT_EQ(layer->existingTexturePaths.size(), 2u);
    EXPECT_EQ(Name(layer->existingTexturePaths[0]), filetest::U8(readertest::TempPath("lib.mtl")));
    // The library asks for textures/wood.png, yet the file lies directly beside the model: the
    // search goes by the last part of the path, while the slot keeps the name as written.
    EXPECT_EQ(Name(layer->existingTexturePaths[1]), filetest::U8(readertest::TempPath("wood.png")));
}

TEST(N3DOBJReader, LibraryFailuresKeepOneDefaultMaterial) {
    filetest::Put(readertest::TempPath("early.mtl"), "Ka 1 1 1\nnewmtl red\nKd 1 0 0\n");
    filetest::Put(readertest::TempPath("broken.mtl"), "newmtl red\nKd 1 0 x\n");
    filetest::Put(readertest::TempPath("a.mtl"), "newmtl red\n");
    // In turn: a value before any newmtl, a word where a number belongs, a file that does not
    // exist, and two mtllib lines whose names are joined into one that matches no file.
    for (const char* lib : {"early.mtl", "broken.mtl", "missing.mtl", "a.mtl\nmtllib b.mtl"}) {
        auto layer = LoadText("fail.obj", kTriangle + "mtllib " + lib + "\nusemtl red\nf 1 2 3\n");
        ASSERT_TRUE(layer) << lib;
        const N3DMesh* mesh = layer->GetMesh(0);
        ASSERT_EQ(mesh->materials.size(), 1u) << lib;
        EXPECT_TRUE(mesh->materials[0]->name.IsEmpty()) << lib;
        // The usemtl line has no effect either, as the failed library leaves no material to hang
        // the triangle on.
        EXPECT_TRUE(mesh->materials[0]->triangles.empty()) << lib;
    }
    auto two = LoadText("two.obj", kTriangle + "mtllib a.mtl\nmtllib b.mtl\nf 1 2 3\n");
    ASSERT_TRUE(two);
    EXPECT_EQ(Name(two->materialLibraryName), "a.mtlb.mtl");
}

// A name holding a zero byte is a bad name: the model naming such a library or material is refused, a
// library defining one fails as a broken library does; cut at the zero, the name would find another file.
TEST(N3DOBJReader, NamesHoldingAZeroByteAreBadNames) {
    // Built by count because a zero inside a string literal would end the text there when it is
    // turned into a std::string.
    const std::string zero(1, '\0');
    // This is the file that the first name below would reach if it were cut at the zero, so a cut
    // name would load and be noticed.
    filetest::Put(readertest::TempPath("nul."), "newmtl red\nKd 1 0 0\n");
    filetest::Put(readertest::TempPath("nul.mtl"), "newmtl red\nKd 1 0 0\n");
    filetest::Put(readertest::TempPath("zeroname.mtl"), "newmtl re" + zero + "d\nKd 1 0 0\n");
    filetest::Put(readertest::TempPath("zeromap.mtl"), "newmtl red\nKd 1 0 0\nmap_Kd wo" + zero + "od.png\n");
    for (const std::string& line : {"mtllib nul." + zero + "tl\nusemtl red\n", "mtllib nul.mtl\nusemtl re" + zero + "d\n"}) {
        EXPECT_FALSE(LoadText("zero.obj", kTriangle + line + "f 1 2 3\n")) << Name(N3DString(line));
    }
    // Here the zero sits inside the library, so the model itself loads and only the library is
    // given up, even though its first line is good in zeromap.mtl.
    for (const char* lib : {"zeroname.mtl", "zeromap.mtl"}) {
        auto layer = LoadText("zerolib.obj", kTriangle + "mtllib " + lib + "\nusemtl red\nf 1 2 3\n");
        ASSERT_TRUE(layer) << lib;
        ASSERT_EQ(layer->GetMesh(0)->materials.size(), 1u) << lib;
        EXPECT_TRUE(layer->GetMesh(0)->materials[0]->name.IsEmpty()) << lib;
    }
    // The same names without the zero byte read.
    auto layer = LoadText("named.obj", kTriangle + "mtllib nul.mtl\nusemtl red\nf 1 2 3\n");
    ASSERT_TRUE(layer);
    EXPECT_EQ(Name(layer->GetMesh(0)->materials[0]->name), "red");
}

TEST(N3DOBJReader, ALibraryNameLongerThanAnyPathIsRecordedButNotLookedUp) {
    // The lengths sit at 32767, the largest signed 16-bit value, one above it and well beyond it,
    // so a length kept in too small a type would show.
    for (const size_t length : {size_t(32767), size_t(32768), size_t(40000)}) {
        // The 4 taken off makes room for the extension, so the whole name has exactly the wanted
        // length.
        const std::string lib = std::string(length - 4, 'n') + ".mtl";
        auto layer = LoadText("long.obj", kTriangle + "mtllib " + lib + "\nusemtl red\nf 1 2 3\n");
        ASSERT_TRUE(layer) << length;
        EXPECT_EQ(size_t(layer->materialLibraryName.GetLength()), length);
        EXPECT_TRUE(Name(layer->materialLibraryName) == lib) << length;  // not printed: 32k units
        const N3DMesh* mesh = layer->GetMesh(0);
        ASSERT_EQ(mesh->materials.size(), 1u) << length;
        EXPECT_TRUE(mesh->materials[0]->name.IsEmpty()) << length;
    }
}

TEST(N3DOBJReader, LibraryPathsStayBesideTheModel) {
    const Zantor::ZTString sub = readertest::TempPath("models");
    // The folders have to exist before the files below are put into them.
    ASSERT_EQ(mkdir(w32c::ToUnixPath(sub.GetView(), true).c_str(), 0700), 0);
    const Zantor::ZTString lib = readertest::TempPath("lib");
    ASSERT_EQ(mkdir(w32c::ToUnixPath(lib.GetView(), true).c_str(), 0700), 0);
    filetest::Put(readertest::TempPath("lib/up.mtl"), "newmtl up\nKd 0 1 0\n");
    filetest::Put(readertest::TempPath("models/x.mtl"), "newmtl here\nKd 1 1 0\n");
    const struct {
        const char* library;
        // A relative path is followed from the model's folder, with its parent step. A path with a
        // drive or a leading slash is cut to its last part, so both x.mtl cases read the file
        // beside the model.
        const char* material;
    } cases[] = {{"../lib/up.mtl", "up"}, {"C:\\lib\\x.mtl", "here"}, {"/elsewhere/x.mtl", "here"}, {"x.mtl", "here"}};
    for (const auto& c : cases) {
        auto layer = LoadText(std::string("models/") + "m.obj",
                              kTriangle + "mtllib " + c.library + "\nusemtl " + c.material + "\nf 1 2 3\n");
        ASSERT_TRUE(layer) << c.library;
        const N3DMaterial* m = layer->GetMesh(0)->materials[0];
        EXPECT_EQ(Name(m->name), c.material) << c.library;
        // The name alone proves little, since a material missing from a library that was read also
        // gets its name from usemtl. A diffuse colour other than the default shows that the right
        // library was found.
        EXPECT_NE(m->colors[N3DMaterial::kDiffuse], (N3DColorRGB{0.8f, 0.8f, 0.8f})) << c.library;
    }
}

TEST(N3DOBJReader, IlluminationOneClearsSpecularWithinItsMaterial) {
    N3DMTLReader reader;
    // The order of illum 1 and Ks must not matter within a material, and newmtl ends the effect: a
    // and b lose their specular colour and c keeps 0.5.
    for (const char* line : {"newmtl a", "illum 1", "Ks 1 1 1", "newmtl b", "Ks 1 1 1", "illum 1", "newmtl c",
                             "Ks 0.5 0.5 0.5"})
        ASSERT_TRUE(ParseMTLStream(reader, line)) << line;
    for (const char* name : {"a", "b"})
        EXPECT_EQ(reader.materials[name].colors[N3DMaterial::kSpecular], (N3DColorRGB{0, 0, 0})) << name;
    EXPECT_EQ(reader.materials["c"].colors[N3DMaterial::kSpecular], (N3DColorRGB{0.5f, 0.5f, 0.5f}));
    // 'map_Kd' takes the first word, options included; values before a failing one stay.
    ASSERT_TRUE(ParseMTLStream(reader, "map_Kd -s 1 1 1 a.png"));
    // The current material is still c, the last one begun, so later lines go on changing it even
    // after the checks on the map.
    EXPECT_EQ(Name(reader.current->slots[0].fileName), "-s");
    EXPECT_FALSE(ParseMTLStream(reader, "Kd 0.25 x 1"));
    // Components are stored as they are read, so a failed line can leave a colour half changed:
    // red is already 0.25 when x stops the parser.
    EXPECT_FLOAT_EQ(reader.current->colors[N3DMaterial::kDiffuse].r, 0.25f);
    // A trailing space makes the line count as having a value, which is then missing, while the
    // bare word below passes as a line to ignore.
    EXPECT_FALSE(ParseMTLStream(reader, "Ns"  " "));
    EXPECT_TRUE(ParseMTLStream(reader, "Ns"));
}

TEST(N3DOBJReader, CarriageReturnsAndLastLines) {
    // A carriage return left on the end would become part of the material name or upset the last
    // number of a line.
    auto crlf = LoadText("crlf.obj", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nusemtl m\r\nf 1 2 3\r\n");
    ASSERT_TRUE(crlf);
    // The last line has no line break and still has to count, or the file would have no face and
    // be refused.
    auto last = LoadText("last.obj", kTriangle + "f 1 2 3");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->GetMesh(0)->indices.size(), 3u);
    filetest::Put(readertest::TempPath("crlf.mtl"), "newmtl m\r\nKd 0 0 1\r\n");
    // If the carriage return stayed on the mtllib name, the library would not be found and the
    // material would have no name.
    auto lib = LoadText("crlflib.obj", "mtllib crlf.mtl\r\n" + kTriangle + "usemtl m\r\nf 1 2 3\r\n");
    ASSERT_TRUE(lib);
    EXPECT_EQ(Name(lib->GetMesh(0)->materials[0]->name), "m");
    EXPECT_EQ(lib->GetMesh(0)->materials[0]->colors[N3DMaterial::kDiffuse], (N3DColorRGB{0, 0, 1}));
}

TEST(N3DOBJReader, NumbersIgnoreTheProcessLocale) {
    // The result is copied because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    const std::locale oldGlobal;
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"));
    // Both the C and the C++ locale are switched, since number parsing can go through either;
    // German uses a decimal comma.
    std::locale::global(std::locale("de_DE.UTF-8"));
    auto layer = LoadText("locale.obj", "v 1.5 2.25 3\nv 0 0 0\nv 1e0 0 0\nf 1 2 3\n");
    // A comma ends the number: "1" is read, ",5" is not a number, and the line fails.
    auto comma = LoadText("comma.obj", "v 1,5 2 3\nv 0 0 0\nv 1 0 0\nf 1 2 3\n");
    // The locales are put back before the results are checked, because a failing ASSERT leaves the
    // function at once and would pass the German locale on to later tests.
    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, old.c_str());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetMesh(0)->positions[0], V3f(1.5f, 2.25f, 3));
    EXPECT_EQ(layer->GetMesh(0)->positions[2], V3f(1, 0, 0));
    EXPECT_FALSE(comma);
}

TEST(N3DOBJReader, NumberSpellingsReadAsTheClassicStreamReadsThem) {
    const char* const spellings[] = {
        "1",    "-1",    "+1",     "1.5",   ".5",     "5.",    "1e3",    "1E-3",  "1e",     "1e+",    "+",
        "-",    ".",     "abc",    "1.5.3", "0x10",   "inf",   "nan",    "1e999", "-1e999", "1e-400", "1e-320",
        "0012", "1,5",   "--1",    "+-1",   "1d3",    " 7 ",   "\t8\r",  "9abc",  "1e5x",   "3e38",   "4e38",
        "1e-45", "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999", "007", "1 2 3", "",
    };
    for (const char* text : spellings) {
        // Each number type gets its own pair of streams, as a double and an int stop at different
        // places: for 1.5.3 the int stops at the first point.
        std::istringstream sd{std::string(text)}, sf{std::string(text)}, si{std::string(text)};
        // A new stream takes the global locale, so the reference is pinned to the classic one.
        for (auto* s : {&sd, &sf, &si}) s->imbue(std::locale::classic());
        N3DOBJLineStream ld(text), lf(text), li(text);
        // Three reads in a row also compare where each read stops and that a failure sticks: 1 2 3
        // succeeds each time, while after abc the stream stays failed.
        for (int k = 0; k < 3; ++k) {
            double d1 = -7, d2 = -7;
            sd >> d1;
            const bool okd = ld.ReadDouble(d2);
            EXPECT_EQ(okd, !sd.fail()) << "double '" << text << "' " << k;
            // Values are compared only when both reads succeed. For failures such as an overflow
            // the result and the end-of-text state have to agree, but the number left behind is
            // not checked.
            if (okd && !sd.fail()) {
                EXPECT_EQ(d1, d2) << text;
            }
            EXPECT_EQ(ld.eof(), sd.eof()) << "double '" << text << "' " << k;
            float f1 = -7, f2 = -7;
            sf >> f1;
            const bool okf = lf.ReadFloat(f2);
            EXPECT_EQ(okf, !sf.fail()) << "float '" << text << "' " << k;
            if (okf && !sf.fail()) {
                EXPECT_EQ(f1, f2) << text;
            }
            int32_t i1 = -7, i2 = -7;
            si >> i1;
            const bool oki = li.ReadInt(i2);
            EXPECT_EQ(oki, !si.fail()) << "int '" << text << "' " << k;
            if (oki && !si.fail()) {
                EXPECT_EQ(i1, i2) << text;
            }
            EXPECT_EQ(li.eof(), si.eof()) << "int '" << text << "' " << k;
        }
    }
}

TEST(N3DOBJReader, FaceCornerPieces) {
    // An empty piece reads as 1, so 3//7 gives 3, 1, 7, and letters after a number are dropped, as
    // in 3x/2. The values are still counted from 1 and not checked against the model, which is why
    // -4 passes here although a face with a negative index is refused.
    const struct {
        const char* corner;
        bool ok;
        std::vector<int32_t> values;
    } cases[] = {
        {"3", true, {3}},        {"3//7", true, {3, 1, 7}}, {"3/", true, {3, 1}}, {"3/4/5/6", true, {3, 4, 5, 6}},
        {"+3/-4", true, {3, -4}}, {"3x/2", true, {3, 2}},    {"x", false, {}},    {"/", true, {1, 1}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> values;
        EXPECT_EQ(ParseOBJFaceIndices(c.corner, values), c.ok) << c.corner;
        // After a failure the content of the list is not part of the contract, so only the result
        // is checked.
        if (c.ok) {
            EXPECT_EQ(values, c.values) << c.corner;
        }
    }
}

TEST(N3DOBJReader, PipesAreNotRead) {
    // A pipe would block the reader; the platform's file open refuses it, for the model and its library.
    const Zantor::ZTString model = readertest::TempPath("pipe.obj");
    // No one writes to this pipe, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo(w32c::ToUnixPath(model.GetView(), true).c_str(), 0600), 0);
    const N3DModelScaleSettings settings{1.0f, 59.5f};
    EXPECT_FALSE(std::unique_ptr<N3DObjectLayer>(LoadOBJFile(N3DString(model), &settings)));
    const Zantor::ZTString library = readertest::TempPath("pipe.mtl");
    ASSERT_EQ(mkfifo(w32c::ToUnixPath(library.GetView(), true).c_str(), 0600), 0);
    auto layer = LoadText("piped.obj", kTriangle + "mtllib pipe.mtl\nusemtl red\nf 1 2 3\n");
    ASSERT_TRUE(layer);
    // A pipe in place of the library counts as a failed library: the model loads with its one
    // default material.
    ASSERT_EQ(layer->GetMesh(0)->materials.size(), 1u);
    EXPECT_TRUE(layer->GetMesh(0)->materials[0]->name.IsEmpty());
}
