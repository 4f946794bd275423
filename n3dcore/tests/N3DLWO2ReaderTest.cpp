/*
 * Runs the LWO2 reader over small object files that an embedded Python script builds in memory,
 * and checks the resulting meshes, materials and texture coordinates. Load sends a named fixture
 * through LoadLWO2File and returns the finished object, or null where the load fails. Walk runs
 * ReadLWO2Chunks alone over the same bytes, so that layer records, clip paths and texture mappings
 * can be inspected as the chunk walk leaves them. ProjectTexturePoint is also called directly,
 * with hand-made mappings. The expected numbers follow from the fixture script, so the two have to
 * be changed together.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/foundation/ZTDataStream.h"
#include "n3dcore/readers/N3DLWO2Reader.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/tests/N3DReaderTestKit.h"

using namespace N3DCore;
using Imath::V3f;
using Zantor::ZTString;

namespace {

// The static local runs the script once, on the first call, and later calls share the same map.
// Keys are the names given to out(), and Walk's at() throws on a name the script does not produce.
const std::map<std::string, std::string>& Fixtures() {
    // The raw string hands its backslashes to Python untouched, so 'C:\\tex\\a.png' reaches the
    // file with single ones. quad and tri are shared by many fixtures: moving one of their points
    // changes the indices, positions or texture coordinates expected in several tests.
    static const auto fixtures = readertest::MakeFixtures(R"PY(
def surf(name, subs):
    return chunk('SURF', s0(name) + s0('') + b''.join(subs))
def clip(index, path):
    return chunk('CLIP', struct.pack('>I', index) + sub('STIL', s0(path)))
def blok(clip_index, proj, axis=2, size=(1, 1, 1), centre=(0, 0, 0), vmap=None):
    head = sub('IMAP', s0('\x80') + sub('CHAN', b'COLR') + sub('ENAB', u2(1)))
    tmap = sub('TMAP', sub('CNTR', f4(*centre) + u2(0)) + sub('SIZE', f4(*size) + u2(0)) + sub('ROTA', f4(0, 0, 0) + u2(0)))
    rest = sub('PROJ', u2(proj)) + sub('AXIS', u2(axis)) + sub('IMAG', vx(clip_index)) + sub('WRAP', u2(0, 1))
    if vmap: rest += sub('VMAP', s0(vmap))
    return sub('BLOK', head + tmap + rest)
def vmap(name, entries, dim=2, kind='TXUV'):
    return chunk('VMAP', kind.encode() + u2(dim) + s0(name) + b''.join(vx(p) + f4(*uv) for p, uv in entries))
def vmad(name, entries):
    return chunk('VMAD', b'TXUV' + u2(2) + s0(name) + b''.join(vx(p) + vx(q) + f4(*uv) for p, q, uv in entries))
quad = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
tri = [layr(0, 'T'), pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]), pols([[0, 1, 2]])]
out('basic', form('LWO2', [tags(['Red', 'Blue']), layr(0, 'Body'), pnts(quad + [(2, 0, 0)]),
    pols([[0, 1, 2, 3], [1, 4, 2], [0, 1]]), ptag([(0, 0), (1, 1), (2, 0)]),
    surf('Red', [sub('COLR', f4(1, 0, 0) + u2(0)), sub('GLOS', f4(0.4) + u2(0)), sub('DIFF', f4(0.5) + u2(0)),
                 sub('SPEC', f4(0.25) + u2(0)), sub('LUMI', f4(0.75) + u2(0)), sub('REFL', f4(0.125) + u2(0)),
                 sub('TRAN', f4(0.375) + u2(0))])]))
out('zero_length', form('LWO2', tri + [raw_chunk('XXXX', b''), layr(1, 'Late'), pnts([(5, 5, 5)])]))
out('odd_length', form('LWO2', [layr(0, 'O'), chunk('ABCD', b'abc'), pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]), pols([[0, 1, 2]])]))
out('second_face', form('LWO2', tri + [pols([[0, 1, 2]])]))
out('second_other', form('LWO2', tri + [pols([[0, 1, 2]], 'BONE')]))
out('patch', form('LWO2', [layr(0, 'P'), pnts(quad), pols([[0, 1, 2, 3]], 'PTCH')]))
out('wide_index', form('LWO2', [layr(0, 'W'), pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]),
    chunk('POLS', b'FACE' + u2(3) + struct.pack('>I', 0xFF000002) + vx(1) + vx(0))]))
out('layers', form('LWO2', [layr(3, 'Parented', 7), pnts(quad), layr(4, 'Even')] + [chunk('LAYR', u2(5, 0) + f4(1, 2, 3) + s0('Last'))]))
out('surf_first', form('LWO2', [tags(['Red']), surf('Red', [sub('COLR', f4(0, 1, 0) + u2(0))])] + tri + [ptag([(0, 0)])]))
out('clips', form('LWO2', tri + [clip(1, 'Images:wood.png'), clip(2, 'C:\\tex\\a.png'), clip(3, 'plain.png'), clip(4, ''), clip(1, 'Vol:again.png')]))
pts = [(0, 0, 0), (1, 0, 2), (1, 1, 4), (0, 1, 6)]
out('planar', form('LWO2', [tags(['Wood']), layr(0, 'M'), pnts(pts), pols([[0, 1, 2, 3]]), ptag([(0, 0)]), clip(1, 'wood.png'),
    surf('Wood', [blok(1, 0, 1, (2, 4, 8))])]))
out('cubic', form('LWO2', [tags(['Box']), layr(0, 'M'), pnts(quad), pols([[0, 1, 2, 3]]), ptag([(0, 0)]), clip(1, 'box.png'),
    surf('Box', [blok(1, 3, 2, (2, 4, 8))])]))
uva = [(i, (0.1 * i, 0.2 * i)) for i in range(4)]
uvb = [(i, (0.5 + 0.1 * i, 0.25 * i)) for i in range(4)]
out('uvmaps', form('LWO2', [tags(['Skin']), layr(0, 'U'), pnts(quad), pols([[0, 1, 2, 3]]), ptag([(0, 0)]), vmap('uvA', uva),
    vmap('uvB', uvb), vmad('uvB', [(0, 0, (0.9, 0.8)), (1, 5, (0.7, 0.7))]), clip(1, 'skin.png'), surf('Skin', [blok(1, 5, vmap='uvB')])]))
out('one_map', form('LWO2', [tags(['Skin']), layr(0, 'U'), pnts(quad), pols([[0, 1, 2, 3]]), ptag([(0, 0)]), vmap('other', uva),
    clip(1, 'skin.png'), surf('Skin', [blok(1, 5, vmap='uvB')])]))
out('dim3_map', form('LWO2', [layr(0, 'U'), pnts(quad), pols([[0, 1, 2, 3]]), vmap('uv3', uva, 3)]))
out('two_bodies', form('LWO2', [layr(0, 'A/B')] + tri[1:] + [layr(1, 'A/B')] + tri[1:]))
out('retag', form('LWO2', [tags(['One', 'Two']), tags(['Three'])] + tri + [ptag([(0, 0)]), ptag([(0, 0)])]))
out('ptag_ignored', form('LWO2', [tags(['', 'Blue'])] + tri + [ptag([(0, 0), (0, 1), (9, 1), (0, 7)])]))
out('points_only', form('LWO2', [layr(0, 'Pts'), pnts(quad), layr(1, 'Nothing')]))
out('late_surface', form('LWO2', [tags(['Paint']), layr(0, 'A'), pnts(quad), pols([[0, 1, 2, 3]]), ptag([(0, 0)]),
    layr(1, 'B'), pnts(quad), pols([[0, 1, 2, 3]]), ptag([(0, 0)]), clip(1, 'p.png'),
    surf('Paint', [sub('COLR', f4(0, 0, 1) + u2(0)), blok(1, 0)])]))
out('surface_between_layers', form('LWO2', [tags(['Wood', 'Steel']), layr(0, 'A'), pnts(quad), pols([[0, 1, 2, 3]]),
    ptag([(0, 0)]), clip(1, 'w.png'), surf('Steel', [sub('COLR', f4(0, 1, 0) + u2(0)), blok(1, 0)]), layr(1, 'B'), pnts(quad),
    pols([[0, 1, 2, 3]]), ptag([(0, 0), (0, 1)]), layr(2, 'C'), pnts(quad), pols([[0, 1, 2, 3]]), ptag([(0, 1)])]))
out('unknown_surface', form('LWO2', [tags(['Red'])] + tri + [ptag([(0, 0)]), surf('Green', [])]))
out('bad_large', form('LWO2', [layr(0, 'L'), pnts(quad), pols([[0, 1, 2, 3, 9]])]))
out('pentagon', form('LWO2', [layr(0, 'P'), pnts([(0, 0, 0), (2, 0, 0), (3, 1, 0), (1, 3, 0), (-1, 1, 0)]), pols([[0, 1, 2, 3, 4]])]))
)PY");
    return fixtures;
}

// Without settings, a fresh default object is used that lives until the load returns, so no state
// passes from one test to the next. A caller that passes its own object can read back what the
// loader wrote into it, as the mesh name test does with meshNameMap.
std::unique_ptr<N3DObjectLayer> Load(const char* name, N3DLightWaveLoadSettings* settings = nullptr) {
    N3DLightWaveLoadSettings defaults;
    return readertest::LoadFixture(Fixtures(), name, [&](const N3DString& path) {
        return LoadLWO2File(path, settings ? settings : &defaults);
    });
}

std::string Name(const N3DString& s) { return filetest::U8(s.GetString()); }

// Names come in the layer's mesh order, so one comparison checks the count, the order and the
// spelling together.
std::vector<std::string> MeshNames(N3DObjectLayer& layer) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < layer.GetMeshCount(); ++i) names.push_back(Name(layer.GetMesh(i)->name));
    return names;
}

// The walk alone, for what the layer does not keep.
struct Walk {
    // Members are initialised in the order they are declared, not in the order written here.
    // settings has to stay declared above reader, which receives its address.
    explicit Walk(const char* name) : reader(&settings) {
        auto stream = std::make_shared<Zantor::ZTDataStream>();
        const std::string& bytes = Fixtures().at(name);
        stream->Write(bytes.data(), int32_t(bytes.size()));
        // An IFF file opens with a four-byte FORM tag, a four-byte length and a four-byte form
        // type. The first chunk therefore starts at byte 12, which is where the walk has to begin.
        stream->Seek(12);
        in = std::make_unique<Zantor::ZTImportStream>(stream);
        in->Seek(12);
        // The result is kept instead of being checked here, because a constructor cannot stop a
        // test. Each test asserts ok before it looks at the other members.
        ok = ReadLWO2Chunks(reader, *in, layers, meshes, mappings);
    }
    // The walk leaves raw mesh pointers behind, and in this struct nothing else frees them. The
    // unique_ptr member makes Walk non-copyable, so two copies cannot delete the same meshes.
    ~Walk() {
        for (N3DMesh* m : meshes) delete m;
    }
    N3DLightWaveLoadSettings settings;
    N3DLWO2Reader reader;
    std::unique_ptr<Zantor::ZTImportStream> in;
    N3DLWO2LayerInfoMap layers;
    std::vector<N3DMesh*> meshes;
    // Keyed by material pointer, not by surface name: two meshes with a surface of the same name
    // can differ in whether they have a mapping.
    N3DTextureMappingMap mappings;
    bool ok = false;
};

} // namespace

TEST(N3DLWO2Reader, ReadsPointsPolygonsTagsAndSurfaces) {
    auto layer = Load("basic");
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->GetMeshCount(), 1);
    N3DMesh* mesh = layer->GetMesh(0);
    // The layer is called Body; the loader appends a three-digit mesh number and a further _1. The
    // mesh, its bound node name and the node itself all have to carry the same string.
    EXPECT_EQ(Name(mesh->name), "Body_001_1");
    EXPECT_EQ(Name(mesh->boundNodeName), "Body_001_1");
    ASSERT_TRUE(mesh->boundNode);
    EXPECT_EQ(Name(mesh->boundNode->name), "Body_001_1");
    // Mirrored about y by half a turn and scaled by 100.
    ASSERT_EQ(mesh->positions.size(), 5u);
    // Point 2 is (1, 1, 0) in the file. Negating x gives (-1, 1, 0), the half turn about y negates
    // x and z and so brings x back to 1, and the scale makes it (100, 100, 0).
    EXPECT_EQ(mesh->positions[2], V3f(100, 100, 0));
    EXPECT_EQ(mesh->positions[4], V3f(200, 0, 0));
    // The quadrangle (a, b, c, d) gives (c, b, a) and (d, c, a); the two-corner polygon keeps its place.
    EXPECT_EQ(mesh->indices, (std::vector<int32_t>{2, 1, 0, 3, 2, 0, 2, 4, 1}));
    ASSERT_EQ(mesh->materials.size(), 2u);
    const N3DMaterial* red = mesh->FindMaterial(N3DString("Red"));
    const N3DMaterial* blue = mesh->FindMaterial(N3DString("Blue"));
    ASSERT_TRUE(red && blue);
    // The file tags polygons, while materials list triangles. Polygon 0 is the quadrangle and
    // becomes triangles 0 and 1, and polygon 1 becomes triangle 2. Polygon 2 is tagged Red as
    // well, but its two corners make no triangle, so it adds no number.
    EXPECT_EQ(red->triangles, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(blue->triangles, (std::vector<int32_t>{2}));
    EXPECT_EQ(red->colors[N3DMaterial::kDiffuse], (N3DColorRGB{1, 0, 0}));
    EXPECT_FLOAT_EQ(red->shininess, 0.4f);
    // The fixture gives every factor a different value, so a swapped slot shows up: DIFF goes to
    // 0, SPEC to 1, LUMI to 3 and REFL to 5. TRAN is stored as a grey colour, 0.375 in each
    // channel.
    EXPECT_FLOAT_EQ(red->intensities[0], 0.5f);
    EXPECT_FLOAT_EQ(red->intensities[1], 0.25f);
    EXPECT_FLOAT_EQ(red->intensities[3], 0.75f);
    EXPECT_FLOAT_EQ(red->intensities[5], 0.125f);
    EXPECT_EQ(red->colors[N3DMaterial::kColor5], (N3DColorRGB{0.375f, 0.375f, 0.375f}));
    // Blue is used by a polygon but has no SURF chunk, so it shows the values a material holds
    // before any surface is read: grey 0.8 and shininess 20.
    EXPECT_EQ(blue->colors[N3DMaterial::kDiffuse], (N3DColorRGB{0.8f, 0.8f, 0.8f}));
    EXPECT_FLOAT_EQ(blue->shininess, 20.0f);
    // With normalsPerVertex at 0 there is one normal for each triangle corner, nine here, and not
    // one for each of the five points.
    EXPECT_EQ(mesh->normals.size(), mesh->indices.size());
    EXPECT_EQ(mesh->normalsPerVertex, 0);
    EXPECT_TRUE(layer->sourcePath.GetLength() > 0);
}

TEST(N3DLWO2Reader, ChunkLengthsSteerTheWalk) {
    auto zero = Load("zero_length");
    ASSERT_TRUE(zero);
    // The empty chunk ends the walk without failing the load. The layer Late comes after it and
    // has a point, which would be enough to keep it, so its absence shows that nothing past the
    // empty chunk was read.
    EXPECT_EQ(MeshNames(*zero), (std::vector<std::string>{"T_001_1"}));
    auto odd = Load("odd_length");
    ASSERT_TRUE(odd);
    // The unknown chunk before the points holds three bytes, and IFF pads odd chunks to an even
    // length. The points come out right only if the reader steps over the pad byte as well as the
    // body.
    EXPECT_EQ(odd->GetMesh(0)->positions.size(), 3u);
    EXPECT_EQ(odd->GetMesh(0)->indices.size(), 3u);
}

TEST(N3DLWO2Reader, SecondPolygonListsAndPatches) {
    // A second face list starts a mesh without points: its corners name nothing, so the object fails.
    EXPECT_FALSE(Load("second_face"));
    // Here the second list is of type BONE. Unlike a second FACE list it leaves neither a mesh nor
    // a node behind, and the triangle of the first list stays as it was.
    auto other = Load("second_other");
    ASSERT_TRUE(other);
    ASSERT_EQ(other->GetMeshCount(), 1);
    EXPECT_EQ(other->GetMesh(0)->indices.size(), 3u);
    EXPECT_EQ(other->root->GetChildren().size(), 1u);
    EXPECT_FALSE(Load("patch"));
    // A five-corner polygon names point 9 where only four points exist. A corner out of range
    // fails the whole load; the polygon is not just skipped.
    EXPECT_FALSE(Load("bad_large"));
}

TEST(N3DLWO2Reader, FourByteIndicesAndLargePolygons) {
    auto wide = Load("wide_index");
    ASSERT_TRUE(wide);
    // The first corner is written as 0xFF000002: a leading 0xFF marks the four-byte form and the
    // lower 24 bits hold the index, 2. The corners read are (2, 1, 0), stored reversed as (0, 1,
    // 2).
    EXPECT_EQ(wide->GetMesh(0)->indices, (std::vector<int32_t>{0, 1, 2}));
    auto pentagon = Load("pentagon");
    ASSERT_TRUE(pentagon);
    // Split after the x negation of the points reader, so corner 2 is the extreme one: (2, 3, 1), then
    // (1, 3, 0) and (3, 4, 0), each stored reversed.
    EXPECT_EQ(pentagon->GetMesh(0)->indices, (std::vector<int32_t>{1, 3, 2, 0, 3, 1, 0, 4, 3}));
}

TEST(N3DLWO2Reader, LayerRecordsWithAndWithoutParent) {
    Walk walk("layers");
    ASSERT_TRUE(walk.ok);
    ASSERT_EQ(walk.meshes.size(), 3u);
    // Records are found by mesh pointer, and walk.meshes gives the pointers in file order. The
    // number 3 is the one stored in the file, not the position of the layer.
    const N3DLWO2LayerInfo& first = walk.layers[walk.meshes[0]];
    EXPECT_EQ(first.number, 3);
    EXPECT_EQ(first.parent, 7);
    EXPECT_EQ(Name(first.name), "Parented");
    // This layer's chunk ends after its name, with no parent field. The reader has to report -1
    // then, because 0 is a valid layer number.
    EXPECT_EQ(walk.layers[walk.meshes[1]].parent, -1);
    const N3DLWO2LayerInfo& last = walk.layers[walk.meshes[2]];
    EXPECT_EQ(last.number, 5);
    // The walk keeps the pivot as the file has it, neither mirrored nor scaled by 100 as the
    // points of a loaded object are.
    EXPECT_EQ(last.pivot, V3f(1, 2, 3));
    EXPECT_EQ(Name(last.name), "Last");
    EXPECT_EQ(last.parent, -1);
    // Only the layer with points stays in the object.
    auto layer = Load("layers");
    ASSERT_TRUE(layer);
    EXPECT_EQ(MeshNames(*layer), (std::vector<std::string>{"Parented_001_1"}));
    EXPECT_EQ(layer->root->GetChildren().size(), 1u);
}

TEST(N3DLWO2Reader, SurfaceBeforeAnyLayerIsSkipped) {
    auto layer = Load("surf_first");
    ASSERT_TRUE(layer);
    const N3DMaterial* red = layer->GetMesh(0)->FindMaterial(N3DString("Red"));
    ASSERT_TRUE(red);
    // The surface sets green but comes before the first LAYR chunk, so Red keeps the default grey.
    // The load still succeeds.
    EXPECT_EQ(red->colors[N3DMaterial::kDiffuse], (N3DColorRGB{0.8f, 0.8f, 0.8f}));
    // A SURF chunk that follows a layer and names a surface absent from the tag list is an error,
    // not something to skip.
    EXPECT_FALSE(Load("unknown_surface"));
}

TEST(N3DLWO2Reader, StillPathsLoseTheirVolume) {
    Walk walk("clips");
    ASSERT_TRUE(walk.ok);
    std::map<uint32_t, std::string> paths;
    for (const auto& [index, path] : walk.reader.clipPaths) paths[index] = filetest::U8(path);
    // Everything up to the colon is dropped, so 'C:\tex\a.png' keeps its leading backslash, and a
    // path without a colon is unchanged. Index 1 is defined twice and the later clip wins.
    EXPECT_EQ(paths, (std::map<uint32_t, std::string>{{1, "again.png"}, {2, "\\tex\\a.png"}, {3, "plain.png"}}));
}

TEST(N3DLWO2Reader, PlanarAndCubicProjections) {
    auto layer = Load("planar");
    ASSERT_TRUE(layer);
    const N3DMesh* mesh = layer->GetMesh(0);
    ASSERT_EQ(mesh->texCoordsPerVertex, 0);
    ASSERT_EQ(mesh->texCoords.size(), 6u);
    // Stored points at projection time: (x, y, -z) of the file; axis y: u = -x / 2 + 0.5, v = z / 4 + 0.5.
    const float file[4][3] = {{0, 0, 0}, {1, 0, 2}, {1, 1, 4}, {0, 1, 6}};
    for (size_t c = 0; c < 6; ++c) {
        // Loading keeps the point order, so a corner's index also finds the file's own
        // coordinates. Point 2 is (1, 1, 4): u = -1 / 2 + 0.5 = 0 and v = -4 / 4 + 0.5 = -0.5.
        // Results outside 0 to 1 are not wrapped or clamped.
        const float* p = file[size_t(mesh->indices[c])];
        EXPECT_FLOAT_EQ(mesh->texCoords[c].x, -p[0] / 2 + 0.5f) << c;
        EXPECT_FLOAT_EQ(mesh->texCoords[c].y, -p[2] / 4 + 0.5f) << c;
    }
    const N3DMaterial* wood = mesh->FindMaterial(N3DString("Wood"));
    ASSERT_TRUE(wood);
    EXPECT_EQ(Name(wood->slots[0].fileName), "wood.png");
    EXPECT_EQ(Name(wood->slots[0].fileNameAsRead), "wood.png");
    EXPECT_EQ(wood->slots[0].inUse, 1);
    EXPECT_EQ(wood->slots[0].kind, 1);
    // The fixture's WRAP holds 0 for the first direction and 1 for the second: 0 sets the clamp
    // flag and 1 leaves it clear.
    EXPECT_EQ(wood->slots[0].clampS, 1);
    EXPECT_EQ(wood->slots[0].clampT, 0);
    EXPECT_EQ(Name(wood->slots[0].baseFolder), Name(layer->sourcePath));

    auto cubic = Load("cubic");
    ASSERT_TRUE(cubic);
    // The quadrangle faces along z: u from x over size x, v from y over size y.
    const N3DMesh* box = cubic->GetMesh(0);
    ASSERT_EQ(box->texCoords.size(), 6u);
    // The first stored corner is point 2, (1, 1, 0) in the file and x = -1 once negated. That
    // gives u = 0 and v = 0.75.
    EXPECT_FLOAT_EQ(box->texCoords[0].x, -1.0f / 2 + 0.5f);
    EXPECT_FLOAT_EQ(box->texCoords[0].y, 1.0f / 4 + 0.5f);
}

TEST(N3DLWO2Reader, ProjectTexturePointTable) {
    // Every row projects the point (1, 2, 3) with size (2, 4, 8). Projection 0 goes by axis and
    // divides by the x and y sizes whichever axis is set. Projection 1 ignores the axis, follows
    // the largest normal component and divides each coordinate by its own size: z / 8, not z / 2.
    // On a tie between x and y, x wins, and the sign of the normal does not matter. A NaN normal
    // and projection 4 both give zero.
    const struct {
        int32_t projection, axis;
        V3f normal, uv;
    } cases[] = {
        {0, 0, V3f(0), V3f(3.0f / 2 + 0.5f, 2.0f / 4 + 0.5f, 0)},
        {0, 1, V3f(0), V3f(-1.0f / 2 + 0.5f, 3.0f / 4 + 0.5f, 0)},
        {0, 2, V3f(0), V3f(-1.0f / 2 + 0.5f, 2.0f / 4 + 0.5f, 0)},
        {1, 2, V3f(1, 1, 0), V3f(3.0f / 8 + 0.5f, 2.0f / 4 + 0.5f, 0)},
        {1, 2, V3f(0, 2, 1), V3f(-1.0f / 2 + 0.5f, 3.0f / 8 + 0.5f, 0)},
        {1, 2, V3f(0, 0, -1), V3f(-1.0f / 2 + 0.5f, 2.0f / 4 + 0.5f, 0)},
        {1, 2, V3f(NAN, 0, 1), V3f(0)},
        {4, 2, V3f(0, 0, 1), V3f(0)},
    };
    for (const auto& c : cases) {
        N3DTextureMapping m;
        m.projection = c.projection;
        m.axis = c.axis;
        m.size = V3f(2, 4, 8);
        const V3f uv = ProjectTexturePoint(1, 2, 3, c.normal.x, c.normal.y, c.normal.z, 0, 0, 0, m);
        EXPECT_EQ(uv, c.uv) << c.projection << " " << c.axis;
    }
    N3DTextureMapping zero;
    zero.projection = 0;
    // The result is dropped because the effect on the mapping is what counts: the call writes into
    // it. The x and y sizes come out as 1, which keeps the division defined, while z, not a
    // divisor in projection 0, is left at 0.
    ProjectTexturePoint(0, 0, 0, 0, 0, 0, 0, 0, 0, zero);
    EXPECT_EQ(zero.size, V3f(1, 1, 0));
}

TEST(N3DLWO2Reader, VertexMapsGiveTextureCoordinates) {
    auto layer = Load("uvmaps");
    ASSERT_TRUE(layer);
    const N3DMesh* mesh = layer->GetMesh(0);
    ASSERT_EQ(mesh->texCoordsPerVertex, 0);
    ASSERT_EQ(mesh->indices, (std::vector<int32_t>{2, 1, 0, 3, 2, 0}));
    // From the map the surface names; the corners of point 0 from the discontinuous map.
    const std::vector<V3f> expected = {V3f(0.7f, 0.5f, 0), V3f(0.6f, 0.25f, 0), V3f(0.9f, 0.8f, 0),
                                       V3f(0.8f, 0.75f, 0), V3f(0.7f, 0.5f, 0), V3f(0.9f, 0.8f, 0)};
    ASSERT_EQ(mesh->texCoords.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(mesh->texCoords[i].x, expected[i].x, 1e-6) << i;
        EXPECT_NEAR(mesh->texCoords[i].y, expected[i].y, 1e-6) << i;
    }
    auto one = Load("one_map");
    ASSERT_TRUE(one);
    // The surface asks for uvB but the mesh has just the map called other, which is used instead.
    // With no discontinuous map the coordinates stay one per point: point 3 has v = 0.2 * 3 = 0.6.
    EXPECT_EQ(one->GetMesh(0)->texCoordsPerVertex, 1);
    ASSERT_EQ(one->GetMesh(0)->texCoords.size(), 4u);
    EXPECT_NEAR(one->GetMesh(0)->texCoords[3].y, 0.6f, 1e-6);
    auto dim3 = Load("dim3_map");
    ASSERT_TRUE(dim3);
    // A map of dimension 3 is not taken as texture coordinates, and the load succeeds without any.
    EXPECT_TRUE(dim3->GetMesh(0)->texCoords.empty());
}

TEST(N3DLWO2Reader, MeshNamesByCountOrByLayer) {
    auto plain = Load("two_bodies");
    ASSERT_TRUE(plain);
    // Both layers have the same name, so it is the running mesh number that keeps the mesh names
    // apart.
    EXPECT_EQ(MeshNames(*plain), (std::vector<std::string>{"A/B_001_1", "A/B_002_1"}));
    N3DLightWaveLoadSettings grouped;
    grouped.groupByLayer = true;
    auto layer = Load("two_bodies", &grouped);
    ASSERT_TRUE(layer);
    EXPECT_EQ(MeshNames(*layer), (std::vector<std::string>{"A_B_001_1", "A_B_002_1"}));
    std::map<std::string, std::string> map;
    for (const auto& [a, b] : grouped.meshNameMap) map[Name(a)] = Name(b);
    // Grouping replaces the slash in the mesh name. The map leads from the new name back to the
    // layer's own spelling with its number, without the final _1.
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"A_B_001_1", "A/B_001"}, {"A_B_002_1", "A/B_002"}}));
    N3DLightWaveLoadSettings straight;
    straight.halfTurnY = false;
    auto unturned = Load("basic", &straight);
    ASSERT_TRUE(unturned);
    // Without the half turn just the negation of x remains, so the file's (2, 0, 0) ends at -200.
    EXPECT_EQ(unturned->GetMesh(0)->positions[4], V3f(-200, 0, 0));
}

TEST(N3DLWO2Reader, TagsReplacedAndListedOnce) {
    auto layer = Load("retag");
    ASSERT_TRUE(layer);
    const N3DMesh* mesh = layer->GetMesh(0);
    ASSERT_EQ(mesh->materials.size(), 1u);
    // The second TAGS chunk replaces the first instead of extending it, so tag 0 now means Three
    // and no longer One.
    EXPECT_EQ(Name(mesh->materials[0]->name), "Three");
    // Two PTAG chunks assign the same polygon. The material is made once, but each assignment
    // appends its triangle, so 0 appears twice.
    EXPECT_EQ(mesh->materials[0]->triangles, (std::vector<int32_t>{0, 0}));
    auto ignored = Load("ptag_ignored");
    ASSERT_TRUE(ignored);
    ASSERT_EQ(ignored->GetMesh(0)->materials.size(), 1u);
    // The entries for polygon 9 and for tag 7 point at nothing and are passed over without failing
    // the load.
    EXPECT_EQ(ignored->GetMesh(0)->materials[0]->triangles, (std::vector<int32_t>{0}));
}

TEST(N3DLWO2Reader, EmptyLayersGoPointLayersStay) {
    auto layer = Load("points_only");
    ASSERT_TRUE(layer);
    // Points alone are enough to keep a layer, even without polygons. The second layer has neither
    // and is removed.
    EXPECT_EQ(MeshNames(*layer), (std::vector<std::string>{"Pts_001_1"}));
    EXPECT_EQ(layer->GetMesh(0)->positions.size(), 4u);
}

TEST(N3DLWO2Reader, LateSurfaceReachesEarlierMeshes) {
    // The image has to exist beside the object before the load, because existingTexturePaths lists
    // files that are found. The content does not matter here.
    filetest::Put(readertest::TempPath("p.png"), "image");
    auto layer = Load("late_surface");
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->GetMeshCount(), 2);
    const N3DMaterial* first = layer->GetMesh(0)->FindMaterial(N3DString("Paint"));
    const N3DMaterial* second = layer->GetMesh(1)->FindMaterial(N3DString("Paint"));
    ASSERT_TRUE(first && second);
    for (const N3DMaterial* m : {first, second}) {
        EXPECT_EQ(m->colors[N3DMaterial::kDiffuse], (N3DColorRGB{0, 0, 1}));
        EXPECT_EQ(Name(m->slots[0].fileName), "p.png");
    }
    // The mapping stays with the newest mesh's material: only that mesh is projected.
    EXPECT_TRUE(layer->GetMesh(0)->texCoords.empty());
    EXPECT_EQ(layer->GetMesh(1)->texCoords.size(), 6u);
    // Materials on two meshes name the same image, but its path is listed once.
    ASSERT_EQ(layer->existingTexturePaths.size(), 1u);
    EXPECT_EQ(Name(layer->existingTexturePaths[0]), filetest::U8(readertest::TempPath("p.png")));
}

TEST(N3DLWO2Reader, ASurfaceReadBetweenLayersReachesLaterLayersWithoutItsMapping) {
    // The walk is used directly because the loaded object does not keep the mappings checked at
    // the end.
    Walk walk("surface_between_layers");
    ASSERT_TRUE(walk.ok);
    ASSERT_EQ(walk.meshes.size(), 3u);
    const N3DMaterial* a = walk.meshes[0]->FindMaterial(N3DString("Steel"));
    const N3DMaterial* b = walk.meshes[1]->FindMaterial(N3DString("Steel"));
    const N3DMaterial* c = walk.meshes[2]->FindMaterial(N3DString("Steel"));
    // The first layer never used the surface; the two later ones each hold a copy of what it set.
    EXPECT_EQ(a, nullptr);
    ASSERT_TRUE(b && c);
    // Separate copies let a later change to one mesh's material leave the other mesh alone.
    EXPECT_NE(b, c);
    for (const N3DMaterial* m : {b, c}) EXPECT_EQ(m->colors[N3DMaterial::kDiffuse], (N3DColorRGB{0, 1, 0}));
    // Polygon 0 of the second layer is tagged with both Wood and Steel, and the second tag adds a
    // material instead of replacing the first.
    ASSERT_EQ(walk.meshes[1]->materials.size(), 2u);
    EXPECT_NE(walk.meshes[0]->FindMaterial(N3DString("Wood")), walk.meshes[1]->FindMaterial(N3DString("Wood")));
    // The projection was set on the material of the layer that was current, which no mesh took.
    EXPECT_EQ(walk.mappings.count(const_cast<N3DMaterial*>(b)), 0u);
    EXPECT_EQ(walk.mappings.count(const_cast<N3DMaterial*>(c)), 0u);
}
