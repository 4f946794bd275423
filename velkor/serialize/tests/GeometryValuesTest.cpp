// The model's geometry in the 3D data file: locations, the shared vector and weight arrays, shape
// deforms and bind matrices that are no finite numbers are refused by the reader (code 100, the object
// asked for left as it was) and by the writer; a vertex array takes only per-vertex normals and texture
// coordinates. Files of the Python fixture writer give the values no writer of ours makes; a saved
// model's and a bank's own cells are replaced by each value in turn and loaded through their streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "testkit/NonFiniteFloats.h"
#include "velkor/core/VKCFlyweightFactoryT.h"
#include "velkor/serialize/VKSerializePhysics.h"
#include "velkor/serialize/tests/VelkorBankTestKit.h"
#include "velkor/serialize/tests/VelkorDataFileTestKit.h"

using namespace velkorbank;

namespace {

class VelkorGeometryValues : public CodecInstalled {};

// The test kit's unusable doubles as Python expressions for the fixture writer; a float cell holds only
// those a float holds.
struct StoredNumber {
    std::string name;
    std::string python;
    bool fitsFloat;
};

std::vector<StoredNumber> StoredNumbers() {
    std::vector<StoredNumber> numbers;
    for (const testkit::UnusableDouble& d : testkit::UnusableDoubles()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", d.value);
        const std::string python = std::isnan(d.value)   ? "float('nan')"
                                   : std::isinf(d.value) ? (d.value > 0 ? "float('inf')" : "float('-inf')")
                                                         : text;
        numbers.push_back({d.what, python, !std::isfinite(d.value) || std::fabs(d.value) <= std::numeric_limits<float>::max()});
    }
    return numbers;
}

} // namespace

// Each stored geometry value that is no number fails its row's read with code 100 and leaves the object
// as it was; a rotation of huge finite components is a rotation still, and a weight or bind matrix of
// 1e300 a number the model can carry.
TEST_F(VelkorGeometryValues, CellsThatAreNoNumberAreRefusedAtLoad) {
    struct Case {
        const char* what;
        std::string table;  // {v} stands for the stored value
        bool doubleCell;
        std::function<void(const std::shared_ptr<VKCImporterManager>&)> read;  // throws, or checks what it read
        bool hugeLoads;  // whether 1e300 reads
        int code = 100;  // of the refusal: damage, or a bad physics preset
    };
    auto tableAlone = [](const std::shared_ptr<VKCImporterManager>&) {};  // refused as the table is read
    auto rigidBody = [](const std::shared_ptr<VKCImporterManager>& m) {
        VKDBulletPresetRigidBody body;
        GetOrCreateBulletPresetRigidBodyImporter(m)->GetObject(0, body);
    };
    auto constraint = [](const std::shared_ptr<VKCImporterManager>& m) {
        VKDBulletPresetConstraint c;
        GetOrCreateBulletPresetConstraintImporter(m)->GetObject(0, c);
    };
    const VKDLocation kept(V3d(7, 8, 9), Quatd(0, 1, 0, 0));
    auto location = [&](const std::shared_ptr<VKCImporterManager>& m) {
        VKDLocation l = kept;
        try {
            GetOrCreateLocationImporter(m)->GetObject(0, l);
        } catch (const Zantor::ZTException&) {
            EXPECT_TRUE(l == kept);
            throw;
        }
        // A rotation of huge components: the unit rotation it points at.
        EXPECT_NEAR(l.GetRotation().length(), 1.0, 1e-15);
    };
    const auto keptVectors = GetSharedData(VKDVec3fVector{{1, 2, 3}});
    auto vector3 = [&](const std::shared_ptr<VKCImporterManager>& m) {
        auto v = keptVectors;
        try {
            GetOrCreateVector3ArrayImporter(m)->GetObject(0, v);
        } catch (const Zantor::ZTException&) {
            EXPECT_EQ(v, keptVectors);
            throw;
        }
    };
    auto vector2 = [&](const std::shared_ptr<VKCImporterManager>& m) {
        VKDSharedData<VKDVec2fVector> v;
        GetOrCreateVector2ArrayImporter(m)->GetObject(0, v);
    };
    auto weights = [&](const std::shared_ptr<VKCImporterManager>& m) {
        VKDSharedData<VKDWeightMap> w;
        GetOrCreateWeightInfoMapImporter(m)->GetObject(0, w);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->GetData().at(4), 1e300);
    };
    auto shape = [&](const std::shared_ptr<VKCImporterManager>& m) {
        VKDPresetShape s;
        s.name = VKDName(Zantor::ZTString("kept"));
        try {
            GetOrCreateShapeImporter(m)->GetObject(0, s);
        } catch (const Zantor::ZTException&) {
            EXPECT_TRUE(s.deltas.empty());
            EXPECT_EQ(velkorfile::Text(s.name.GetText(0)), "kept");
            throw;
        }
    };
    auto skin = [&](const std::shared_ptr<VKCImporterManager>& m) {
        VKDPresetSkin s;
        try {
            GetOrCreateSkinImporter(m)->GetObject(0, s);
        } catch (const Zantor::ZTException&) {
            EXPECT_EQ(s.GetBindMatrix(), M44d());
            throw;
        }
        EXPECT_EQ(s.GetBindMatrix()[2][1], 1e300);
    };
    const std::string vec3 = "tab('flyweight_data_vector3_array', 1, SCHEMAS['flyweight_data_vector3_array'], ";
    const Case cases[] = {
        {"position x", "tab('location', 1, LOCATION_COLS, [d({v}, 0, 0, 1, 0, 0, 0)])", true, location, false},
        {"position z", "tab('location', 1, LOCATION_COLS, [d(0, 0, {v}, 1, 0, 0, 0)])", true, location, false},
        {"position by label", "tab('location', 2, LOCATION_COLS[:1], [d(1, {v}, 0)])", true, location, false},
        {"rotation w", "tab('location', 1, LOCATION_COLS, [d(0, 0, 0, {v}, 0, 0, 0)])", true, location, true},
        {"rotation z", "tab('location', 1, LOCATION_COLS, [d(0, 0, 0, 1, 0, 0, {v})])", true, location, true},
        {"coordinate", vec3 + "[u32(2) + f(1, 2, 3, 4, {v}, 6)])", false, vector3, false},
        {"coordinate by label", "tab('flyweight_data_vector3_array', 2, SCHEMAS['flyweight_data_vector3_array'] + "
                                "[single('extra', U32)], [u32(1) + f({v}, 0, 0) + u32(0)])",
         false, vector3, false},
        {"texture coordinate",
         "tab('flyweight_data_vector2_array', 1, SCHEMAS['flyweight_data_vector2_array'], [u32(1) + f(0.5, {v})])", false,
         vector2, false},
        {"weight", "tab('flyweight_data_weightinfo_map', 1, SCHEMAS['flyweight_data_weightinfo_map'], "
                   "[u32(1) + u32(4) + d({v})])",
         true, weights, true},
        {"deform coordinate", "tab('shape', 1, SCHEMAS['shape'], [i32s(-1, -1) + u32(1) + u32(4) + u32(1) + f(0, {v}, 0) "
                              "+ u32(1) + f(0, 0, 1)])",
         false, shape, false},
        {"deform normal", "tab('shape', 1, SCHEMAS['shape'], [i32s(-1, -1) + u32(1) + u32(4) + u32(1) + f(0, 0, 0) "
                          "+ u32(1) + f(0, 0, {v})])",
         false, shape, false},
        {"bind matrix", "tab('skin', 1, SCHEMAS['skin'], [i32s(-1, -1, -1) + d(*([0] * 9 + [{v}] + [0] * 6))])", true, skin,
         true},
        {"rotation pivot", "tab('preset_displacement', 1, SCHEMAS['preset_displacement'], [i32s(-1) + d(0, {v}, 0)])", true,
         tableAlone, true},
        {"feature point", "tab('catalog_feature_point', 1, SCHEMAS['catalog_feature_point'], [i32s(-1, -1) + d(0, 0, {v})])",
         true, tableAlone, true},
        {"layout scale", "tab('catalog_info_layout', 1, SCHEMAS['catalog_info_layout'], "
                         "[i32s(-1) + u32(0) + u32(1) + i32s(0) + d(1, {v}, 1) + u32(0)])",
         true, tableAlone, true},
        {"bone matrix", "tab('preset_bonemappinginfo', 1, SCHEMAS['preset_bonemappinginfo'], "
                        "[u32(0) + u32(1) + i32s(0) + d(*([0] * 5 + [{v}] + [0] * 10)) + u32(0)])",
         true, tableAlone, true},
        {"rigid body mass", "tab('preset_bullet_rigidbody', 1, SCHEMAS['preset_bullet_rigidbody'], "
                            "[i32s(-1, -1) + u32(0) + u32(0) + d(1, 1, 1) + i32s(-1) + d({v}, 0, 0, 0, 0) + u32(0) + u32(0) + s('')])",
         true, rigidBody, true, 1},
        {"constraint limit", "tab('preset_bullet_constraint', 1, SCHEMAS['preset_bullet_constraint'], "
                             "[i32s(-1, -1, -1, -1) + d(0, {v}, *([0.0] * 16))])",
         true, constraint, true, 1},
    };
    struct Run {
        const Case* c;
        const StoredNumber* value;
    };
    const std::vector<StoredNumber> numbers = StoredNumbers();
    std::vector<Run> runs;
    std::vector<std::string> tables;
    for (const Case& c : cases)
        for (const StoredNumber& value : numbers) {
            if (!c.doubleCell && !value.fitsFloat) continue;
            std::string table = c.table;
            table.replace(table.find("{v}"), 3, value.python);
            runs.push_back({&c, &value});
            tables.push_back("[" + table + "]");
        }
    const auto files = velkorfile::Fixtures(tables);
    ASSERT_EQ(files.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string(runs[i].c->what) + " of " + runs[i].value->name);
        const bool loads = runs[i].c->hugeLoads && !runs[i].value->fitsFloat;
        EXPECT_EQ(CodeOf([&] { runs[i].c->read(velkorfile::Import(files[i])); }), loads ? -1 : runs[i].c->code);
    }
}

// The writers refuse what the readers refuse, so that a save never makes a file that fails to open.
TEST_F(VelkorGeometryValues, WritersRefuseCellsThatAreNoNumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(const std::shared_ptr<VKCExporterManager>&)> add;
        int code = 100;  // of the refusal: damage, or a bad physics preset
    };
    VKDPresetMesh farMesh;
    farMesh.SetLocation(VKDLocation(V3d(1e300, 0, 0), Quatd(1, 0, 0, 0)));
    VKDPresetMesh nanMesh;
    nanMesh.GetVertexArray().SetPositions({{0, 0, 0}, {1, fnan, 0}});
    VKDPresetShape shape;
    shape.deltas[3] = {{0, 0, 0}, {0, 0, -std::numeric_limits<float>::infinity()}};
    VKDPresetSkin skin;
    M44d bind;
    bind[3][0] = nan;
    skin.SetBindMatrix(bind);
    VKDPresetSkin weights;
    weights.SetWeightHolder(GetSharedData(VKDWeightMap{{1, 0.5}, {2, -inf}}));
    VKDPresetDisplacement displacement;
    displacement.SetRotationPivot(V3d(0, 0, nan));
    VKDPresetBoneMappingInfo mapping;
    M44d far;
    far[1][1] = inf;
    mapping.sourceMatrices.emplace(VKDName(Zantor::ZTString("bone")), far);
    VKDBulletPresetRigidBody body;
    body.mass = nan;
    VKDBulletPresetConstraint constraint;
    constraint.translateLimitMax = V3d(inf, 0, 0);
    VKDPresetCamera camera;
    camera.SetTargetDistance(nan);
    const Case cases[] = {
        {"a location at NaN", [&](auto& m) { GetOrCreateLocationExporter(m)->Add(VKDLocation(V3d(0, nan, 0), Quatd(1, 0, 0, 0))); }},
        {"a location at infinity", [&](auto& m) { GetOrCreateLocationExporter(m)->Add(VKDLocation(V3d(inf, 0, 0), Quatd(1, 0, 0, 0))); }},
        {"a mesh placed at 1e300", [&](auto& m) { GetOrCreateMeshExporter(m)->Add(farMesh); }},
        {"a NaN coordinate", [&](auto& m) { GetOrCreateMeshExporter(m)->Add(nanMesh); }},
        {"a NaN texture coordinate",
         [&](auto& m) { GetOrCreateVector2ArrayExporter(m)->Add(GetSharedData(VKDVec2fVector{{fnan, 0}})); }},
        {"an infinite deform normal", [&](auto& m) { GetOrCreateShapeExporter(m)->Add(shape); }},
        {"a NaN bind matrix", [&](auto& m) { GetOrCreateSkinExporter(m)->Add(skin); }},
        {"an infinite weight", [&](auto& m) { GetOrCreateSkinExporter(m)->Add(weights); }},
        {"a rotation pivot at NaN", [&](auto& m) { GetOrCreatePresetDisplacementExporter(m)->Add(displacement); }},
        {"an infinite bone matrix", [&](auto& m) { GetOrCreateExporter<VKDPresetBoneMappingInfo>(m)->Add(mapping); }},
        {"a rigid body of NaN mass", [&](auto& m) { GetOrCreateBulletPresetRigidBodyExporter(m)->Add(body); }, 1},
        {"a constraint limit at infinity", [&](auto& m) { GetOrCreateBulletPresetConstraintExporter(m)->Add(constraint); }, 1},
        {"a camera at a distance of NaN", [&](auto& m) { GetOrCreateCameraPresetExporter(m)->Add(camera); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto manager = CreateExporterManager();
        EXPECT_EQ(CodeOf([&] { c.add(manager); }), c.code);
    }
    // Far but finite places and huge but finite weights are written, and read back as written.
    auto manager = CreateExporterManager();
    GetOrCreateLocationExporter(manager)->Add(VKDLocation(V3d(-1e150, 0, 1e150), Quatd(1, 0, 0, 0)));
    GetOrCreateWeightInfoMapExporter(manager)->Add(GetSharedData(VKDWeightMap{{1, 1e300}}));
    auto imported = velkorfile::Import(velkorfile::Export(manager));
    VKDLocation back;
    GetOrCreateLocationImporter(imported)->GetObject(0, back);
    EXPECT_EQ(back.GetPosition(), V3d(-1e150, 0, 1e150));
}

// A vertex array's normals and texture coordinates are one per vertex or none, and a face array's material
// indices one per face or none: a link to an array of another length (another mesh's row) is refused with
// code 100 and the array left as it was.
TEST_F(VelkorGeometryValues, AVertexArrayTakesOnlyPerVertexNormalsAndTextureCoordinates) {
    // Vector3 rows: 0 three coordinates, 1 two normals, 2 three normals, 3 none; vector2 rows: 0 three, 1 one.
    const std::string arrays =
        "tab('flyweight_data_vector3_array', 1, SCHEMAS['flyweight_data_vector3_array'], [u32(3) + f(*([1.0] * 9)), "
        "u32(2) + f(*([0.0, 0.0, 1.0] * 2)), u32(3) + f(*([0.0, 1.0, 0.0] * 3)), u32(0)]), "
        "tab('flyweight_data_vector2_array', 1, SCHEMAS['flyweight_data_vector2_array'], [u32(3) + f(*([0.5] * 6)), "
        "u32(1) + f(0.5, 0.5)])";
    struct Case {
        const char* row;
        bool loads;
    };
    const Case cases[] = {
        {"0, 2, 0, -1", true},    // three of each
        {"0, 3, -1, -1", true},   // no normals, no texture coordinates
        {"0, 0, 0, -1", true},    // the coordinates as their own normals
        {"0, 1, 0, -1", false},   // two normals for three vertices
        {"0, 2, 1, -1", false},   // one texture coordinate for three vertices
        {"3, 2, -1, -1", false},  // normals for no vertices
        {"1, 2, -1, -1", false},  // three normals for two vertices
    };
    std::vector<std::string> tables;
    for (const Case& c : cases)
        tables.push_back("[" + arrays + ", tab('vertex_array', 1, SCHEMAS['vertex_array'], [i32s(" + c.row + ")])]");
    const auto files = velkorfile::Fixtures(tables);
    ASSERT_EQ(files.size(), std::size(cases));
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(cases[i].row);
        VKDPresetVertexArray vertices;
        vertices.SetPositions({{5, 5, 5}});
        const auto before = vertices.GetPositionHolder();
        const int code = CodeOf([&] { GetOrCreateVertexArrayImporter(velkorfile::Import(files[i]))->GetObject(0, vertices); });
        EXPECT_EQ(code, cases[i].loads ? -1 : 100);
        if (!cases[i].loads) {
            EXPECT_EQ(vertices.GetPositionHolder(), before);
            EXPECT_TRUE(vertices.GetNormals().empty());
            EXPECT_TRUE(vertices.GetUVs().empty());
        }
    }
    // A face array's material indices are one per face or none, the same way.
    const std::string faceArrays =
        "tab('face_data', 1, SCHEMAS['face_data'], [u32(4) + u32(0) + u32(1) + u32(2) + u32(2)]), "
        "tab('flyweight_data_face_array', 1, SCHEMAS['flyweight_data_face_array'], [u32(2) + i32s(0, 0), u32(1) + i32s(0)]), "
        "tab('flyweight_data_uint32_array', 1, SCHEMAS['flyweight_data_uint32_array'], [u32(2) + u32(0) + u32(1)])";
    const std::pair<const char*, bool> faceCases[] = {{"0, 0", true}, {"1, -1", true}, {"1, 0", false}};
    std::vector<std::string> faceTables;
    for (const auto& [row, loads] : faceCases)
        faceTables.push_back("[" + faceArrays + ", tab('face_array', 1, SCHEMAS['face_array'], [i32s(" + row + ")])]");
    const auto faceFiles = velkorfile::Fixtures(faceTables);
    ASSERT_EQ(faceFiles.size(), std::size(faceCases));
    for (size_t i = 0; i < faceFiles.size(); ++i) {
        SCOPED_TRACE(faceCases[i].first);
        VKDPresetFaceArray faces;
        const int code = CodeOf([&] { GetOrCreateFaceArrayImporter(velkorfile::Import(faceFiles[i]))->GetObject(0, faces); });
        EXPECT_EQ(code, faceCases[i].second ? -1 : 100);
        if (!faceCases[i].second) {
            EXPECT_TRUE(faces.GetFaceData().empty());
        }
    }
    // The writers refuse the same.
    VKDPresetFaceArray oneShort;
    oneShort.SetFaceData({VKDFaceData(0, 1, 2, 2), VKDFaceData(0, 2, 3, 3)});
    oneShort.SetMaterialIndex({0});
    EXPECT_EQ(CodeOf([&] { GetOrCreateFaceArrayExporter(CreateExporterManager())->Add(oneShort); }), 100);
    VKDPresetVertexArray mismatched;
    mismatched.SetPositions({{0, 0, 0}, {1, 0, 0}});
    mismatched.SetNormals({{0, 0, 1}});
    EXPECT_EQ(CodeOf([&] { GetOrCreateVertexArrayExporter(CreateExporterManager())->Add(mismatched); }), 100);
}

namespace {

// Every number a saved file holds, each replaced in turn by each of the test kit's unusable doubles (a
// float by those a float holds), made by the Python decoder: per table, column and component the first cell
// that holds one, the frame's checksum made good again. Each line: the value, the path, table:column.
std::vector<std::string> NumberDamages(const Bytes& bytes) {
    const std::string path = velkorfile::WriteBytes("whole.vkd", bytes);
    std::string values = "VALUES = [";
    for (const StoredNumber& v : StoredNumbers())
        values += "('" + v.name + "', " + v.python + ", " + (v.fitsFloat ? "True" : "False") + "), ";
    return velkorfile::Run(
        "import os\n" + std::string(kOpenSavedFrame) + values + "]\n" +
        "NUMBERS = {121: ('<f', 1), 122: ('<d', 1), 301: ('<f', 2), 302: ('<f', 3), 305: ('<d', 3), 314: ('<d', 16),"
        " 322: ('<d', 4)}\n"
        "slots = {}\n"
        "t = Reader(raw)\n"
        "def note(kind, label, column):\n"
        "    if kind in NUMBERS:\n"
        "        fmt, n = NUMBERS[kind]\n"
        "        for c in range(n): slots.setdefault((label, column, c), (t.p + c * struct.calcsize(fmt), fmt))\n"
        "    value(t, kind)\n"
        "for _ in range(packed):\n"
        "    label, cols = table_head(t)\n"
        "    for _ in range(t.u32()):\n"
        "        for column, (shape, key, k) in enumerate(cols):\n"
        "            if shape == 1:\n"
        "                note(k, label, column)\n"
        "                continue\n"
        "            for _ in range(t.u32()):\n"
        "                if shape == 4: note(key, label, column)\n"
        "                note(k, label, column)\n"
        "    assert t.string() == 'table_end'\n"
        "out = []\n"
        "for (label, column, c), (at, fmt) in sorted(slots.items()):\n"
        "    for name, v, fits in VALUES:\n"
        "        if fmt == '<f' and not fits: continue\n"
        "        p = os.path.join(os.path.dirname(path), 'number%d.vkd' % len(out))\n"
        "        cell = struct.pack(fmt, v)\n"
        "        body = raw[:at] + cell + raw[at + len(cell):]\n"
        "        open(p, 'wb').write(frame(kind, [body] + [b''] * (packed - 1), [plain], plain_count=plain_count))\n"
        "        out.append('%s %s %s:%d' % (name, p, label, column))\n"
        "print('\\n'.join(out))\n",
        {path});
}

// For each file, the table:column of every number in it that is no finite number, in one call.
std::vector<std::string> NumbersNotFinite(const std::vector<Bytes>& files) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size(); ++i)
        paths.push_back(velkorfile::WriteBytes("resaved" + std::to_string(i) + ".vkd", files[i]));
    return velkorfile::Run(
        "import math\n"
        "NUMBERS = {121: '<f', 122: '<d', 301: '<f', 302: '<f', 305: '<d', 314: '<d', 322: '<d'}\n"
        "for path in sys.stdin.read().split():\n"
        "    kind, tables = decode(open(path, 'rb').read())\n"
        "    bad = []\n"
        "    for label, version, cols, rows in tables:\n"
        "        kinds = []\n"
        "        for name, shape, key, k in cols:\n"
        "            kinds += [k] if shape == 1 else []\n"
        "        for row in rows:\n"
        "            r = 0\n"
        "            for column, (name, shape, key, k) in enumerate(cols):\n"
        "                cells = [(k, row[r])] if shape == 1 else []\n"
        "                if shape != 1:\n"
        "                    count = int(row[r]); r += 1\n"
        "                    for _ in range(count):\n"
        "                        if shape == 4: cells.append((key, row[r])); r += 1\n"
        "                        cells.append((k, row[r])); r += 1\n"
        "                else: r += 1\n"
        "                for kk, text in cells:\n"
        "                    if kk in NUMBERS:\n"
        "                        raw = bytes.fromhex(text)\n"
        "                        n = len(raw) // struct.calcsize(NUMBERS[kk])\n"
        "                        if not all(math.isfinite(x) for x in struct.unpack('<%d%s' % (n, NUMBERS[kk][1]), raw)):\n"
        "                            bad.append('%s:%d' % (label, column))\n"
        "    print(' '.join(bad) or '-')\n",
        paths);
}

// Loads each number damage of a saved file: it is refused (code 1 or 100, the target left as it was,
// which load checks), or it loads and the target's next save holds finite numbers only.
void ExpectNoNumberDamageLoadsNotFinite(const Bytes& whole, const std::function<Bytes(const Bytes&)>& load) {
    const auto damages = NumberDamages(whole);
    EXPECT_GT(damages.size(), 20u);
    std::vector<Bytes> resaved;
    std::vector<std::string> resavedFrom;
    for (const auto& line : damages) {
        SCOPED_TRACE(line);
        Bytes saved;
        const int code = CodeOf([&] { saved = load(velkorfile::ReadBytes(line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1))); });
        if (code == -1) {
            resaved.push_back(saved);
            resavedFrom.push_back(line);
        } else {
            EXPECT_TRUE(code == 1 || code == 100) << code;
        }
    }
    const auto bad = NumbersNotFinite(resaved);
    ASSERT_EQ(bad.size(), resaved.size());
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(bad[i], "-") << resavedFrom[i];
}

// A 3D item of every kind of geometry: rigid and bone nodes, a mesh with normals, texture coordinates,
// weights and a material, a shape and a skin.
VKDPreset3DItem FullItem(Content& content) {
    VKDPresetMesh mesh = content.Mesh();
    const size_t vertices = mesh.GetVertexArray().GetPositions().size();
    mesh.GetVertexArray().SetNormals(VKDVec3fVector(vertices, Imath::V3f(0, 0, 1)));
    mesh.GetVertexArray().SetUVs(VKDVec2fVector(vertices, Imath::V2f(0.25f, 0.75f)));
    auto material = CreateMaterial();
    material->SetAmbient(Imath::V3f(0.5f, 0.25f, 0.125f));
    material->SetOpacity(0.5f);
    material->SetShininess(8.0f);
    mesh.GetMaterials() = {material};
    VKDPresetShape shape;
    shape.name = content.Name();
    shape.meshName = mesh.name;
    shape.deltas[0] = {{0.5f, 0, 0}, {0, 1, 0}};
    VKDPresetSkin skin;
    skin.boneName = content.Name();
    skin.meshName = mesh.name;
    skin.SetWeightHolder(GetSharedData(VKDWeightMap{{0, 0.75}}));
    M44d bind;
    bind[3][1] = 2.5;
    skin.SetBindMatrix(bind);
    VKDPreset3DItem item;
    item.SetMeshes({mesh});
    item.SetRigidNodes({content.Node()});
    item.SetBoneNodes({content.Node()});
    item.SetShapes({shape});
    item.SetSkins({skin});
    return item;
}

} // namespace

// A model's own stream and a bank, each number of them replaced by NaN, an infinity or 1e300: no number
// that is not finite loads, so none is saved back.
TEST_F(VelkorGeometryValues, NoNumberThatIsNotFiniteLoadsThroughAModelOrABank) {
    Content content(51);
    const auto motion = Motion(content, 1);
    auto model = Object3D(content, motion);
    model->Set3DItem(FullItem(content));
    ExpectNoNumberDamageLoadsNotFinite(SaveWhole(*model), LoadsWholeInto<VKCCatalog3DObject>);
    ExpectNoNumberDamageLoadsNotFinite(SaveWhole(*Character(content, motion)), LoadsWholeInto<VKCCatalogCharacter>);
    VKCCatalogBank bank;
    bank.AddCharacter(Character(content, motion));
    auto object = Object3D(content, motion);
    bank.Add3DObject(object);
    bank.AddStage(Stage(content, object->GetForms()->GetItem(0)));
    ExpectNoNumberDamageLoadsNotFinite(SaveBank(bank), LoadsBank);
}

// A mesh, skin or node whose own cells are good but one of whose parts (a face array of another length, a
// weight or a place that is no number) is refused fails with code 100 and is left as it was: no name,
// place or array of the good cells read before the refused one.
TEST_F(VelkorGeometryValues, ARecordWithARefusedPartIsLeftAsItWas) {
    const std::string names = "tab('name', 1, NAME_COLS, [name_row('%032x' % 1, 'read')])";
    const std::string mesh =
        "[" + names + ", tab('location', 1, LOCATION_COLS, [d(1, 2, 3, 1, 0, 0, 0)]), "
        "tab('flyweight_data_vector3_array', 1, SCHEMAS['flyweight_data_vector3_array'], [u32(3) + f(*([1.0] * 9))]), "
        "tab('vertex_array', 1, SCHEMAS['vertex_array'], [i32s(0, -1, -1, -1)]), "
        "tab('face_data', 1, SCHEMAS['face_data'], [u32(4) + u32(0) + u32(1) + u32(2) + u32(2)]), "
        "tab('flyweight_data_face_array', 1, SCHEMAS['flyweight_data_face_array'], [u32(1) + i32s(0)]), "
        "tab('flyweight_data_uint32_array', 1, SCHEMAS['flyweight_data_uint32_array'], [u32(2) + u32(0) + u32(1)]), "
        "tab('face_array', 1, SCHEMAS['face_array'], [i32s(0, 0)]), "
        "tab('mesh', 1, SCHEMAS['mesh'], [i32s(0, 0, 0, 0, 0) + u32(0)])]";
    const std::string skin =
        "[" + names + ", tab('flyweight_data_weightinfo_map', 1, SCHEMAS['flyweight_data_weightinfo_map'], "
        "[u32(1) + u32(4) + d(float('nan'))]), "
        "tab('skin', 1, SCHEMAS['skin'], [i32s(0, 0, 0) + d(*([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]))])]";
    const std::string node = "[" + names + ", tab('location', 1, LOCATION_COLS, [d(float('nan'), 0, 0, 1, 0, 0, 0)]), "
                                           "tab('node', 1, SCHEMAS['node'], [i32s(0, 0, 0) + d(1, 1, 1)])]";
    const auto files = velkorfile::Fixtures({mesh, skin, node});
    ASSERT_EQ(files.size(), 3u);
    const VKDName kept(Zantor::ZTString("kept"));
    const VKDLocation place(V3d(7, 8, 9), Quatd(1, 0, 0, 0));
    {
        VKDPresetMesh m;
        m.name = m.nodeName = kept;
        m.SetLocation(place);
        m.GetVertexArray().SetPositions({{5, 5, 5}});
        const auto positions = m.GetVertexArray().GetPositionHolder();
        EXPECT_EQ(CodeOf([&] { GetOrCreateMeshImporter(velkorfile::Import(files[0]))->GetObject(0, m); }), 100);
        EXPECT_EQ(velkorfile::Text(m.name.GetText(0)), "kept");
        EXPECT_EQ(velkorfile::Text(m.nodeName.GetText(0)), "kept");
        EXPECT_TRUE(m.GetLocation() == place);
        EXPECT_EQ(m.GetVertexArray().GetPositionHolder(), positions);
    }
    {
        VKDPresetSkin s;
        s.boneName = s.meshName = kept;
        EXPECT_EQ(CodeOf([&] { GetOrCreateSkinImporter(velkorfile::Import(files[1]))->GetObject(0, s); }), 100);
        EXPECT_EQ(velkorfile::Text(s.boneName.GetText(0)), "kept");
        EXPECT_EQ(velkorfile::Text(s.meshName.GetText(0)), "kept");
    }
    {
        VKDPresetNode n;
        n.name = n.parentName = kept;
        n.SetLocation(place);
        EXPECT_EQ(CodeOf([&] { GetOrCreateNodeImporter(velkorfile::Import(files[2]))->GetObject(0, n); }), 100);
        EXPECT_EQ(velkorfile::Text(n.name.GetText(0)), "kept");
        EXPECT_EQ(velkorfile::Text(n.parentName.GetText(0)), "kept");
        EXPECT_TRUE(n.GetLocation() == place);
        EXPECT_EQ(n.GetScale(), V3d(1, 1, 1));
    }
}

// A camera's place and turn are finite numbers whose squares overflow (components from 1e154): its reader
// refuses them with code 1, as its writer does, and keeps the camera as it was; 1e150 still reads.
TEST_F(VelkorGeometryValues, ACameraPlacedOrTurnedPastAnyDistanceIsRefusedAtLoad) {
    const auto row = [](const std::string& place) {
        return "[tab('camera_preset', 1, CAMERA_COLS, [d(" + place + ", 10) + f(0, 0, 1) + d(0, 1, 50, -4, 4, -3, 3) + u32(0)])]";
    };
    const auto files = velkorfile::Fixtures({row("1e200, -1e200, 0, 1, 0, 0, 0"), row("0, 0, 0, 1e155, 0, -1e155, 0"),
                                             row("1e150, 0, 0, 1e150, 0, 0, 0")});
    ASSERT_EQ(files.size(), 3u);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        VKDPresetCamera camera;
        camera.SetTargetDistance(3);
        const int code = CodeOf([&] { GetOrCreateCameraPresetImporter(velkorfile::Import(files[i]))->GetObject(0, camera); });
        EXPECT_EQ(code, i < 2 ? 1 : -1);
        EXPECT_EQ(camera.GetTargetDistance(), i < 2 ? 3 : 10);
    }
}

// A 3D item whose rigid nodes read but one of whose meshes is refused (a face array of another length) fails
// with code 100 and keeps its name, nodes and kind as they were.
TEST_F(VelkorGeometryValues, AnItemWithARefusedMeshIsLeftAsItWas) {
    const std::string tables =
        "[tab('name', 1, NAME_COLS, [name_row('%032x' % 1, 'read')]), "
        "tab('node', 1, SCHEMAS['node'], [i32s(0, -1, -1) + d(2, 2, 2)]), "
        "tab('face_data', 1, SCHEMAS['face_data'], [u32(4) + u32(0) + u32(1) + u32(2) + u32(2)]), "
        "tab('flyweight_data_face_array', 1, SCHEMAS['flyweight_data_face_array'], [u32(1) + i32s(0)]), "
        "tab('flyweight_data_uint32_array', 1, SCHEMAS['flyweight_data_uint32_array'], [u32(2) + u32(0) + u32(1)]), "
        "tab('face_array', 1, SCHEMAS['face_array'], [i32s(0, 0)]), "
        "tab('mesh', 1, SCHEMAS['mesh'], [i32s(-1, -1, -1, -1, 0) + u32(0)]), "
        "tab('preset_3d_item', 2, [SCHEMAS['preset_3d_item'][0], SCHEMAS['preset_3d_item'][2], SCHEMAS['preset_3d_item'][3]], "
        "[i32s(0) + u32(1) + u32(0) + u32(1) + u32(0)])]";
    const auto files = velkorfile::Fixtures({tables});
    ASSERT_EQ(files.size(), 1u);
    VKDPreset3DItem item;
    item.name = VKDName(Zantor::ZTString("kept"));
    VKDPresetNode node;
    node.SetScale(V3d(5, 5, 5));
    item.SetRigidNodes({node});
    item.derivedModelKind = 4;
    EXPECT_EQ(CodeOf([&] { GetOrCreate3DItemImporter(velkorfile::Import(files[0]))->GetObject(0, item); }), 100);
    EXPECT_EQ(velkorfile::Text(item.name.GetText(0)), "kept");
    ASSERT_EQ(item.GetRigidNodes().size(), 1u);
    EXPECT_EQ(item.GetRigidNodes()[0].GetScale(), V3d(5, 5, 5));
    EXPECT_TRUE(item.GetMeshes().empty());
    EXPECT_EQ(item.derivedModelKind, 4);
}
