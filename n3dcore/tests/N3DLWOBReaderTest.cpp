/*
 * Feeds LoadLWOBFile small object files built by an embedded Python script and checks the single
 * mesh each successful load gives. In this format a list of names creates the materials, polygons
 * point into that list by number, and later surface chunks fill the materials in by name. The
 * tests follow that path from points and triangles through surface numbers and factors to planar
 * texture coordinates, and end with the inputs that fail or stop a load. The expected values are
 * worked out from the fixture script, so a change to one needs a change to the other.
 */
#include <gtest/gtest.h>

#include <memory>

#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/tests/N3DReaderTestKit.h"

using namespace N3DCore;
using Imath::V3f;

namespace {

const std::map<std::string, std::string>& Fixtures() {
    // Each polygon is a corner list with a surface number after it. The textured helper varies
    // just the flag, texture name and image, so its fixtures share the same points, centre (1, 1,
    // 1) and size (2, 4, 8).
    static const auto fixtures = readertest::MakeFixtures(R"PY(
def polys(ps):
    return chunk('POLS', b''.join(u2(len(c)) + u2(*c) + u2(s) for c, s in ps))
def srfs(names):
    return chunk('SRFS', b''.join(s0(n) for n in names))
def surf(name, subs):
    return chunk('SURF', s0(name) + b''.join(subs))
quad = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
out('point', form('LWOB', [pnts([(1, 2, 3), (0, 0, 0), (1, 0, 0)]), srfs(['A']), polys([([0, 1, 2], 1)])]))
out('quad', form('LWOB', [pnts(quad), srfs(['A']), polys([([0, 1, 2, 3], 1)])]))
out('pentagon', form('LWOB', [pnts([(0, 0, 0), (2, 0, 0), (3, 1, 0), (1, 3, 0), (-1, 1, 0)]), srfs(['A']), polys([([0, 1, 2, 3, 4], 1)])]))
out('dropped', form('LWOB', [pnts(quad), srfs(['A']), polys([([3], 1), ([0, 1], 1), ([0, 1, 2], 1)])]))
out('numbers', form('LWOB', [pnts(quad), srfs(['A', '', 'B']), polys([([0, 1, 2], 0), ([0, 1, 2], 3), ([0, 2, 3], 2), ([1, 2, 3], 40000)])]))
out('factors', form('LWOB', [pnts(quad), srfs(['A', 'B', 'C', 'D', 'E']), polys([([0, 1, 2], 1)]),
    surf('A', [sub('VDIF', f4(0.5)), sub('DIFF', u2(128))]),
    surf('B', [sub('DIFF', u2(128)), sub('VDIF', f4(0.5))]),
    surf('C', [sub('DIFF', u2(255)), sub('SPEC', u2(51)), sub('LUMI', u2(0)), sub('TRAN', u2(255))]),
    surf('D', [sub('DIFF', u2(256)), sub('COLR', bytes([255, 128, 0, 0])), sub('REFL', u2(9)), sub('SMAN', f4(1))]),
    surf('E', [sub('VSPC', f4(0.25)), sub('SPEC', u2(255)), sub('VLUM', f4(0.5)), sub('VTRN', f4(0.75)), sub('VRFL', f4(0.125))])]))
def textured(flag, texture='Planar Image Map', image='C:\\Images\\wood.iff'):
    return form('LWOB', [pnts([(1, 2, 3), (3, 4, 5), (0, 0, 1), (9, 9, 9)]), srfs(['Plain', 'Wood']),
        polys([([0, 1, 2], 2)]), surf('Wood', [sub('CTEX', s0(texture)), sub('TIMG', s0(image)), sub('TFLG', u2(flag)),
        sub('TSIZ', f4(2, 4, 8)), sub('TCTR', f4(1, 1, 1))])])
out('tflg1', textured(1))
out('tflg9', textured(9))
out('cubic', textured(4, 'Cubic Image Map'))
out('spherical', textured(4, 'Spherical Image Map'))
out('procedural', textured(2, 'Fractal Noise'))
out('unknown_surface', form('LWOB', [pnts(quad), srfs(['A']), polys([([0, 1, 2], 1)]), surf('Nope', [])]))
out('zero_length', form('LWOB', [pnts(quad), srfs(['A']), polys([([0, 1, 2], 1)]), raw_chunk('XXXX', b''), pnts([(7, 7, 7)])]))
out('two_lists', form('LWOB', [pnts(quad), srfs(['A', 'B']), polys([([0, 1, 2], 1)]), polys([([0, 2, 3], 2), ([1, 2, 3], 1)])]))
out('bad_corner', form('LWOB', [pnts(quad), srfs(['A']), polys([([0, 1, 9], 1)])]))
out('bad_large', form('LWOB', [pnts(quad), srfs(['A']), polys([([0, 1, 2, 3, 9], 1)])]))
out('no_points', form('LWOB', [srfs(['A'])]))
)PY");
    return fixtures;
}

std::unique_ptr<N3DObjectLayer> Load(const char* name) {
    N3DLightWaveLoadSettings settings;
    // The settings are new for every load and gone afterwards, so the tests can look at nothing
    // but the returned object.
    return readertest::LoadFixture(Fixtures(), name, [&](const N3DString& path) { return LoadLWOBFile(path, &settings); });
}

std::string Name(const N3DString& s) { return filetest::U8(s.GetString()); }

// ASSERT macros need a function that returns void, so a missing material is recorded with EXPECT
// under its name and null is still returned to the caller.
const N3DMaterial* Material(const N3DMesh* mesh, const char* name) {
    const N3DMaterial* m = mesh->FindMaterial(N3DString(name));
    EXPECT_TRUE(m) << name;
    return m;
}

} // namespace

TEST(N3DLWOBReader, PointsAreMirroredAndScaled) {
    auto layer = Load("point");
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->GetMeshCount(), 1);
    const N3DMesh* mesh = layer->GetMesh(0);
    // The file holds (1, 2, 3). Negating x and then turning half way about y leaves x positive and
    // z negative, and the scale is 100.
    EXPECT_EQ(mesh->positions[0], V3f(100, 200, -300));
    EXPECT_EQ(Name(mesh->boundNodeName), "lwofile");
    ASSERT_TRUE(mesh->boundNode);
    EXPECT_EQ(Name(mesh->boundNode->name), "lwofile");
    // Negating one axis flips the winding of a triangle and the half turn does not flip it back,
    // so the corners are stored in reverse.
    EXPECT_EQ(mesh->indices, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(mesh->normalsPerVertex, 0);
}

TEST(N3DLWOBReader, PolygonsAreFannedOrSplitAndReversed) {
    auto quad = Load("quad");
    ASSERT_TRUE(quad);
    // The fan starts at corner 0: (0, 1, 2) and (0, 2, 3), each then reversed.
    EXPECT_EQ(quad->GetMesh(0)->indices, (std::vector<int32_t>{2, 1, 0, 3, 2, 0}));
    EXPECT_EQ(Material(quad->GetMesh(0), "A")->triangles, (std::vector<int32_t>{0, 1}));
    auto pentagon = Load("pentagon");
    ASSERT_TRUE(pentagon);
    // Split after the x negation: (2, 3, 1), (1, 3, 0), (3, 4, 0), each reversed.
    EXPECT_EQ(pentagon->GetMesh(0)->indices, (std::vector<int32_t>{1, 3, 2, 0, 3, 1, 0, 4, 3}));
    auto dropped = Load("dropped");
    ASSERT_TRUE(dropped);
    // Polygons with one and two corners come first in this fixture and leave no triangle. The
    // material therefore lists 0, the triangle's number, and not 2, the polygon's.
    EXPECT_EQ(dropped->GetMesh(0)->indices, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(Material(dropped->GetMesh(0), "A")->triangles, (std::vector<int32_t>{0}));
    EXPECT_FALSE(Load("bad_corner"));
    // Triangles and larger polygons take different routes to their indices, so the missing point 9
    // is tried on both.
    EXPECT_FALSE(Load("bad_large"));
}

TEST(N3DLWOBReader, SurfaceNumbersNameMaterialsInListOrder) {
    auto layer = Load("numbers");
    ASSERT_TRUE(layer);
    const N3DMesh* mesh = layer->GetMesh(0);
    ASSERT_EQ(mesh->materials.size(), 2u);
    EXPECT_EQ(Name(mesh->materials[1]->name), "B");
    // 0, 3 and 40000 name no material; 2 is "B", moved up past the empty name.
    EXPECT_TRUE(Material(mesh, "A")->triangles.empty());
    // Surface numbers start at 1. Triangles without a material still count, so the third polygon
    // keeps triangle number 2.
    EXPECT_EQ(Material(mesh, "B")->triangles, (std::vector<int32_t>{2}));
}

TEST(N3DLWOBReader, FloatFactorsWinOverIntegerOnes) {
    auto layer = Load("factors");
    ASSERT_TRUE(layer);
    const N3DMesh* mesh = layer->GetMesh(0);
    // A has the float factor first and B has it last. Both give 0.5 and not 128 / 255, about
    // 0.502, so the order of the chunks does not decide.
    EXPECT_FLOAT_EQ(Material(mesh, "A")->intensities[0], 0.5f);
    EXPECT_FLOAT_EQ(Material(mesh, "B")->intensities[0], 0.5f);
    const N3DMaterial* c = Material(mesh, "C");
    EXPECT_FLOAT_EQ(c->intensities[0], 1.0f);
    // Integer factors are divided by 255: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(c->intensities[1], 0.2f);
    EXPECT_FLOAT_EQ(c->intensities[3], 0.0f);
    EXPECT_FLOAT_EQ(c->intensities[4], 1.0f);
    const N3DMaterial* d = Material(mesh, "D");
    // The quotient is not limited to 1: 256 gives about 1.004.
    EXPECT_FLOAT_EQ(d->intensities[0], 256.0f / 255.0f);
    EXPECT_EQ(d->colors[N3DMaterial::kDiffuse], (N3DColorRGB{1.0f, 128.0f / 255.0f, 0.0f}));
    // The integer REFL of 9 does not become 9 / 255 here; the slot reads 1. The float form in
    // surface E is stored as given.
    EXPECT_FLOAT_EQ(d->intensities[5], 1.0f);
    const N3DMaterial* e = Material(mesh, "E");
    EXPECT_FLOAT_EQ(e->intensities[1], 0.25f);
    EXPECT_FLOAT_EQ(e->intensities[3], 0.5f);
    // Transparency goes into slot 4 here, whereas the LWO2 reader stores it as a grey colour.
    EXPECT_FLOAT_EQ(e->intensities[4], 0.75f);
    EXPECT_FLOAT_EQ(e->intensities[5], 0.125f);
}

TEST(N3DLWOBReader, PlanarImageMapsGiveTheFirstTexturedSurfaceCoordinates) {
    filetest::Put(readertest::TempPath("wood.iff"), "image");
    const struct {
        const char* fixture;
        // The flag picks the axis: 1 gives x, 2 gives y, and 9 gives z although it shares its
        // lowest bit with 1. The procedural case shows that a texture name other than the planar
        // one still gets planar coordinates.
        int axis;
    } cases[] = {{"tflg1", 0}, {"tflg9", 2}, {"procedural", 1}};
    const float file[4][3] = {{1, 2, 3}, {3, 4, 5}, {0, 0, 1}, {9, 9, 9}};
    for (const auto& c : cases) {
        auto layer = Load(c.fixture);
        ASSERT_TRUE(layer) << c.fixture;
        const N3DMesh* mesh = layer->GetMesh(0);
        // Coordinates are stored per point, so there are four entries although the textured
        // triangle uses three points.
        ASSERT_EQ(mesh->texCoordsPerVertex, 1);
        ASSERT_EQ(mesh->texCoords.size(), 4u);
        for (size_t p = 0; p < 3; ++p) {
            // File coordinates less the centre (1, 1, 1), over the size's x and y.
            const float dx = file[p][0] - 1, dy = file[p][1] - 1, dz = file[p][2] - 1;
            // Unlike the positions, these use the file's coordinates unmirrored. Point 0 is (1, 2,
            // 3), so axis 0 gives u = 2 / 2 + 0.5 = 1.5 and v = 1 / 4 + 0.5 = 0.75. The values are
            // exact in binary, which allows the plain comparison below.
            const V3f uv = c.axis == 0 ? V3f(dz / 2 + 0.5f, dy / 4 + 0.5f, 0)
                           : c.axis == 1 ? V3f(dx / 2 + 0.5f, dz / 4 + 0.5f, 0)
                                         : V3f(dx / 2 + 0.5f, dy / 4 + 0.5f, 0);
            EXPECT_EQ(mesh->texCoords[p], uv) << c.fixture << " " << p;
        }
        EXPECT_EQ(mesh->texCoords[3], V3f(0)) << c.fixture;  // in no textured triangle
        const N3DMaterial* wood = Material(mesh, "Wood");
        // The material keeps the full path with its drive, while the search for the image uses the
        // last part of it.
        EXPECT_EQ(Name(wood->slots[0].fileName), "C:\\Images\\wood.iff");
        EXPECT_EQ(wood->slots[0].inUse, 1);
        EXPECT_EQ(Name(wood->slots[0].baseFolder), Name(layer->sourcePath));
        // Looked for beside the object.
        ASSERT_EQ(layer->existingTexturePaths.size(), 1u) << c.fixture;
        EXPECT_EQ(Name(layer->existingTexturePaths[0]), filetest::U8(readertest::TempPath("wood.iff")));
    }
    // The texture name matters after all for cubic and spherical maps: these fixtures make the
    // whole load fail instead of going without coordinates.
    EXPECT_FALSE(Load("cubic"));
    EXPECT_FALSE(Load("spherical"));
}

TEST(N3DLWOBReader, FailuresAndEndings) {
    // The surface chunk names Nope, which the name list does not contain, and that fails the load.
    EXPECT_FALSE(Load("unknown_surface"));
    // Nothing but names: still one mesh, without points.
    auto empty = Load("no_points");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->GetMesh(0)->positions.empty());
    auto zero = Load("zero_length");
    ASSERT_TRUE(zero);
    // The empty chunk ends the reading without an error, so the second point list after it does
    // not replace or extend the first four points.
    EXPECT_EQ(zero->GetMesh(0)->positions.size(), 4u);
}

TEST(N3DLWOBReader, TriangleNumbersRunOnAcrossPolygonLists) {
    auto layer = Load("two_lists");
    ASSERT_TRUE(layer);
    const N3DMesh* mesh = layer->GetMesh(0);
    EXPECT_EQ(mesh->indices.size(), 9u);
    // The second list continues the numbering at 1: its first triangle goes to B and its next one,
    // number 2, to A. Both lists fill the same mesh, whereas a second face list in an LWO2 file
    // starts a new one.
    EXPECT_EQ(Material(mesh, "A")->triangles, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(Material(mesh, "B")->triangles, (std::vector<int32_t>{1}));
}
