// Captures of model files against a reference rendering drawn from the file alone (pywavefront, PIL, numpy and
// fixed-function OpenGL on Mesa in a 4-sample buffer, testkit/capture_oracle.py): the framing, the turn,
// the default lights, the materials and their textures, the shaded pass and the black line pass.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "n3dcore/draw/N3DModelCapture.h"
#include "n3dcore/tests/N3DReaderTestKit.h"
#include "testkit/AssimpTool.h"
#include "testkit/ImagePlanes.h"
#include "testkit/TestModels.h"
#include "win32compat/kernel/DataRoot.h"

namespace {

using namespace N3DCore;

// One picture to compare. The name serves failure messages only, and the path is the one the host
// sees: the oracle gets it unchanged, while the capture gets it through readertest::HostPath. Both
// sides thus read the same model file.
struct Case {
    std::string name;
    std::string hostPath;
    N3DCaptureOptions options;
};

// Two materials on a lopsided octahedron with its own normals, written beside its material library.
std::string WriteGeneratedModel() {
    const std::string folder = w32c::DriveC() + "/generated";
    mkdir(folder.c_str(), 0700);
    std::ofstream mtl(folder + "/gem.mtl");
    mtl << "newmtl Blue\nKa 0.1 0.1 0.3\nKd 0.2 0.3 0.9\nKs 0.5 0.5 0.5\nNs 30\n"
           "newmtl Red\nKa 0.3 0.1 0.1\nKd 0.9 0.2 0.1\nKs 0.2 0.2 0.2\nNs 8\n";
    std::ofstream obj(folder + "/gem.obj");
    obj << "mtllib gem.mtl\n"
           "v 2 0 0\nv -1.5 0 0\nv 0 3 0\nv 0 -1 0\nv 0 0 1.2\nv 0 0 -2\n";
    // Corners count from one, as OBJ does, hence the "- 1" on each lookup below. The table p
    // repeats the six "v" lines above and has to change with them, or the normals no longer belong
    // to the faces.
    const int faces[8][3] = {{1, 3, 5}, {3, 2, 5}, {2, 4, 5}, {4, 1, 5}, {3, 1, 6}, {2, 3, 6}, {4, 2, 6}, {1, 4, 6}};
    const double p[6][3] = {{2, 0, 0}, {-1.5, 0, 0}, {0, 3, 0}, {0, -1, 0}, {0, 0, 1.2}, {0, 0, -2}};
    for (const auto& f : faces) {
        const double* a = p[f[0] - 1];
        const double* b = p[f[1] - 1];
        const double* c = p[f[2] - 1];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of the two edges leaving the first corner. For face 1 3 5 the edges
        // are (-2, 3, 0) and (-2, 0, 1.2), which gives (3.6, 2.4, 6), pointing away from the
        // origin. Divided by its length of about 7.4 it is written as roughly (0.49, 0.32, 0.81).
        // Reversing the corner order would flip the sign.
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        obj << "vn " << n[0] / l << ' ' << n[1] / l << ' ' << n[2] / l << "\n";
    }
    // Faces alternate between the materials, so each one needs its own usemtl line. Normals were
    // written one per face in the same order, and all three corners name that normal, which gives
    // flat shading. The texture slot stays empty: the first face reads "f 1//1 3//1 5//1".
    for (int i = 0; i < 8; ++i) {
        obj << "usemtl " << (i % 2 ? "Red" : "Blue") << "\nf";
        for (int k = 0; k < 3; ++k) obj << ' ' << faces[i][k] << "//" << i + 1;
        obj << "\n";
    }
    // Both streams are closed by their destructors on the way out, so the model and its material
    // library are fully written before the caller opens this path.
    return folder + "/gem.obj";
}

// The capture's image as a plane for the oracle.
void WriteCapturePlane(const std::shared_ptr<Zantor::ZTVOffscreen>& image, const std::string& name) {
    std::vector<uint8_t> rgba;
    // A failed read leaves only this helper, because ASSERT_TRUE returns from the function it
    // stands in. The failure is recorded, no plane is written, and the calling test carries on.
    ASSERT_TRUE(Zantor::ReadOffscreenRGBA(image, rgba, false));
    // Height comes before width here. The captures in these tests are square, so exchanging the
    // two would not show in their results.
    testkit::Plane plane = testkit::MakePlane(image->GetHeight(), image->GetWidth(), 4);
    plane.bytes = rgba;
    testkit::WritePlane(name, plane);
}

// One run of the capture oracle; its three numbers per request.
std::vector<std::array<double, 3>> RunCaptureOracle(const std::vector<std::string>& requests) {
    std::ifstream file(testkit::TestkitScript("capture_oracle.py"));
    std::ostringstream script;
    script << file.rdbuf();
    std::vector<std::array<double, 3>> out;
    // All requests go to a single Python run, one per line, and the answers are matched to them by
    // position alone. The script must therefore print exactly one line per request, in the order
    // given.
    for (const std::string& line : testkit::RunPythonWithPlanes(script.str(), requests)) {
        std::istringstream words(line);
        // Zeroed first, so a line that holds no numbers yields 0, 0, 0 and fails the callers'
        // lower bounds instead of passing on leftover values.
        std::array<double, 3> v{};
        words >> v[0] >> v[1] >> v[2];
        out.push_back(v);
    }
    // EXPECT is used because ASSERT needs a function returning void. The callers check the size
    // again with ASSERT_EQ before they index the answers.
    EXPECT_EQ(out.size(), requests.size()) << "the capture oracle did not answer every request";
    return out;
}

// Runs each test on the pinned software renderer, which is chosen before the base set-up starts.
// The 3D operation host is shut down before the base tear-down, so one test's host is not handed
// on to the next.
class N3DModelCaptureReferenceTest : public imagetest::ImageTest {
protected:
    void SetUp() override {
        gltest::PinSoftwareRenderer();
        imagetest::ImageTest::SetUp();
    }
    void TearDown() override {
        Zantor::Shutdown3DOperationHost();
        imagetest::ImageTest::TearDown();
    }
};

TEST_F(N3DModelCaptureReferenceTest, CapturesEqualTheReferenceRendering) {
    const std::string box = std::string(testkit::kAssimpModels) + "/OBJ/box.obj";
    const std::string gem = WriteGeneratedModel();
    const std::string spider = std::string(testkit::kAssimpModels) + "/OBJ/spider.obj";
    std::vector<Case> cases;
    // Each of the three models is captured with four sets of options, twelve cases in all. Every
    // set starts from the default options and changes only what its label says, so a failing label
    // points at the pass or the turn that differs.
    for (const std::string& path : {box, gem, spider}) {
        const std::string stem = path == box ? "box" : path == gem ? "gem" : "spider";
        N3DCaptureOptions converter;
        cases.push_back({stem + " as the converter asks", path, converter});
        N3DCaptureOptions unlit = converter;
        unlit.lighting = 0;
        unlit.edgeOverlay = 0;
        unlit.turn = 2;
        cases.push_back({stem + " unlit, turned the other way", path, unlit});
        N3DCaptureOptions wire = converter;
        wire.wireframe = 1;
        wire.edgeOverlay = 0;
        // Blue differs from red and green here, so a mix-up of blue with either of them shows in
        // the background. The default grey of 221, 221, 221 could not reveal that.
        wire.background = Zantor::ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(240));
        cases.push_back({stem + " in wireframe", path, wire});
        N3DCaptureOptions plain = converter;
        plain.edgeOverlay = 0;
        plain.turn = 0;
        cases.push_back({stem + " shaded only, unturned", path, plain});
    }
    std::vector<std::string> requests;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        auto image = CaptureModelImage(readertest::HostPath(c.hostPath).GetString(), 240, 240, c.options);
        ASSERT_NE(image, nullptr) << c.name;
        // The index keeps plane names apart: every capture is written first and the oracle reads
        // them all afterwards, so a shared name would leave only the last picture for several
        // requests.
        const std::string name = "capture" + std::to_string(i);
        WriteCapturePlane(image, name);
        const N3DCaptureOptions& o = c.options;
        std::ostringstream json;
        // The settings are copied from the case, so that the oracle draws with the same ones as
        // the capture. An option that a new case changes also needs a key here and in the script.
        // Paths and names go in without escaping and must hold no quotes or backslashes. The size
        // of 240 repeats the one passed to CaptureModelImage.
        json << "{\"obj\": \"" << c.hostPath << "\", \"ours\": \"" << name << "\", \"width\": 240, \"height\": 240"
             << ", \"lighting\": " << o.lighting << ", \"wireframe\": " << o.wireframe << ", \"edge\": " << o.edgeOverlay
             << ", \"turn\": " << o.turn << ", \"background\": [" << o.background.GetRed8() << ", "
             << o.background.GetGreen8() << ", " << o.background.GetBlue8() << "], \"limit\": " << o.limitSize
             << ", \"sizeLimit\": " << o.sizeLimit << "}";
        requests.push_back(json.str());
    }
    const auto answers = RunCaptureOracle(requests);
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // The second number only explains a failure. The third is tested separately because an
        // almost empty reference would agree with an equally empty capture, and the first number
        // alone would not tell.
        const auto [within, largest, covered] = answers[i];
        EXPECT_GE(within, 0.99) << cases[i].name << ": largest difference " << largest;
        // Lines alone cover about a thousand pixels of the smaller model.
        EXPECT_GT(covered, 800) << cases[i].name << ": the reference hardly shows the model";
    }
}

} // namespace

namespace {

// The covered area of captures of model files of the test models against the triangles that assimp
// exports from the same files: OBJ as they are, LightWave objects with x mirrored (the 3D core turns
// LightWave's points half round about y, assimp only mirrors z).
TEST_F(N3DModelCaptureReferenceTest, CoveredAreaMatchesTheExportedTriangles) {
    const std::string root = testkit::kAssimpModels;
    // The obj flag decides how the request describes the model: its axes, and whether bounds are
    // sent at all. The cull flag is passed on by itself, so a model can be added whose faces need
    // the other treatment.
    const struct {
        const char* file;
        bool obj;
        bool cull;
    } models[] = {
        {"/OBJ/spider.obj", true, true},
        {"/OBJ/box.obj", true, true},
        {"/OBJ/WusonOBJ.obj", true, true},
        {"/OBJ/cube_usemtl.obj", true, true},
        {"/LWO/LWO2/transparency.lwo", false, false},
        {"/LWO/LWO2/sphere_with_mat_gloss_10pc.lwo", false, false},
        {"/LWO/LWO2/uvtest.lwo", false, false},
        {"/LWO/LWO2/boxuv.lwo", false, false},
        {"/LWO/LWO2/sphere_with_gradient.lwo", false, false},
    };
    N3DCaptureOptions options;
    // Only the outline of the filled triangles counts here, so lighting and the black line pass
    // are switched off.
    options.lighting = 0;
    options.edgeOverlay = 0;
    // A pixel counts as covered when it differs from the background, so this colour should not
    // occur in the models. The request below spells the same colour out as [255, 0, 255], and the
    // two must change together.
    options.background = Zantor::ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(255));
    std::vector<std::string> requests;
    for (size_t i = 0; i < std::size(models); ++i) {
        const std::string path = root + models[i].file;
        auto image = CaptureModelImage(readertest::HostPath(path).GetString(), 240, 240, options);
        ASSERT_NE(image, nullptr) << path;
        const std::string name = "covered" + std::to_string(i);
        WriteCapturePlane(image, name);
        std::ostringstream json;
        // An OBJ file sends its path twice, as coverage and as bounds, with axes [1, 1, 1] and
        // cull 1. A LightWave file sends no bounds, axes [-1, 1, 1] and cull 0. The limit and size
        // limit are literals that have to match the default options used for the capture.
        json << "{\"coverage\": \"" << path << "\", " << (models[i].obj ? "\"bounds\": \"" + path + "\", " : "")
             << "\"axes\": [" << (models[i].obj ? 1 : -1) << ", 1, 1], \"cull\": " << (models[i].cull ? 1 : 0)
             << ", \"ours\": \"" << name << "\", \"width\": 240, \"height\": 240, \"turn\": " << options.turn
             << ", \"background\": [255, 0, 255], \"limit\": 1, \"sizeLimit\": 1000.0}";
        requests.push_back(json.str());
    }
    const auto answers = RunCaptureOracle(requests);
    ASSERT_EQ(answers.size(), std::size(models));
    for (size_t i = 0; i < std::size(models); ++i) {
        const auto [iou, ours, theirs] = answers[i];
        EXPECT_GE(iou, 0.99) << models[i].file << ": " << ours << " pixels covered here, " << theirs << " in the model";
        EXPECT_GT(theirs, 500) << models[i].file;
    }
}

} // namespace

namespace {

// LightWave objects of the first format written by Python from known triangles (also written as OBJ
// text in LightWave's own axes); the 3D core turns the points half round about y.
TEST_F(N3DModelCaptureReferenceTest, CoveredAreaOfWrittenLWOBFilesMatchesTheirTriangles) {
    // Each chunk is a tag, a big-endian length and the body, with a pad byte after an odd body
    // that the length leaves out. For the tetrahedron the parts take 4 + 56 + 16 + 48 bytes, so
    // FORM states 124. Corners count from zero in the LWOB file and from one in the OBJ file. The
    // ring drops the thirteenth angle, which would repeat the first, and closes through "% 12".
    // The fixed seed makes the scatter the same on every run. Each printed name becomes one entry
    // of the result.
    const auto written = testkit::RunPythonWithPlanes(
        "import struct\n"
        "import numpy as np\n"
        "def chunk(tag, body):\n"
        "    return tag + struct.pack('>I', len(body)) + body + (b'\\0' if len(body) % 2 else b'')\n"
        "def write(name, points, triangles):\n"
        "    pnts = b''.join(struct.pack('>fff', *p) for p in points)\n"
        "    pols = b''.join(struct.pack('>H', 3) + struct.pack('>HHH', *t) + struct.pack('>h', 1) for t in triangles)\n"
        "    body = b'LWOB' + chunk(b'PNTS', pnts) + chunk(b'SRFS', b'Default\\0') + chunk(b'POLS', pols)\n"
        "    with open(PREFIX + '/' + name + '.lwo', 'wb') as f:\n"
        "        f.write(b'FORM' + struct.pack('>I', len(body)) + body)\n"
        "    with open(PREFIX + '/' + name + '.obj', 'w') as f:\n"
        "        f.writelines('v %r %r %r\\n' % tuple(float(c) for c in p) for p in points)\n"
        "        f.writelines('f %d %d %d\\n' % tuple(i + 1 for i in t) for t in triangles)\n"
        "    print(name)\n"
        "rng = np.random.default_rng(7)\n"
        "# A lopsided tetrahedron, a ring of triangles around an axis, and a scatter of separate triangles.\n"
        "write('tetra', [(0, 0, 0), (3, 0, 0.5), (0.5, 2, 0), (1, 0.5, -2.5)], [(0, 1, 2), (0, 3, 1), (1, 3, 2), (0, 2, 3)])\n"
        "ring = [(np.cos(a) * 2, np.sin(a) * 2, z) for a in np.linspace(0, 2 * np.pi, 13)[:-1] for z in (-0.4, 0.4)]\n"
        "write('ring', ring, [(2 * i, 2 * ((i + 1) % 12), 2 * i + 1) for i in range(12)] +\n"
        "      [(2 * ((i + 1) % 12), 2 * ((i + 1) % 12) + 1, 2 * i + 1) for i in range(12)])\n"
        "pts = rng.uniform(-3, 3, (30, 3)).round(3)\n"
        "write('scatter', [tuple(p) for p in pts], [(3 * i, 3 * i + 1, 3 * i + 2) for i in range(10)])\n",
        {});
    ASSERT_EQ(written.size(), 3u);
    // Turn, limit and size limit keep their defaults here, while the request below writes them as
    // literals. Setting one of them on these options needs the same change there.
    N3DCaptureOptions options;
    options.lighting = 0;
    options.edgeOverlay = 0;
    options.wireframe = 0;
    options.background = Zantor::ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(255));
    std::vector<std::string> requests;
    for (const std::string& name : written) {
        const std::string stem = testkit::PlanePath(name);
        // Python wrote its files under the same prefix that PlanePath uses. Cutting ".plane" from
        // the plane's path leaves the common stem, to which ".lwo" is added for the capture and
        // ".obj" for the oracle.
        const std::string base = stem.substr(0, stem.size() - std::string(".plane").size());
        auto image = CaptureModelImage(readertest::HostPath(base + ".lwo").GetString(), 240, 240, options);
        ASSERT_NE(image, nullptr) << name;
        WriteCapturePlane(image, "lwob_" + name);
        // Mirrored into the 3D core's axes, LightWave's clockwise front faces stay clockwise on screen.
        requests.push_back("{\"coverage\": \"" + base + ".obj\", \"export\": false, \"axes\": [1, 1, -1], \"cull\": -1, "
                           "\"ours\": \"lwob_" + name + "\", \"width\": 240, \"height\": 240, \"turn\": 1, "
                           "\"background\": [255, 0, 255], \"limit\": 1, \"sizeLimit\": 1000.0}");
    }
    const auto answers = RunCaptureOracle(requests);
    ASSERT_EQ(answers.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        const auto [iou, ours, theirs] = answers[i];
        EXPECT_GE(iou, 0.99) << written[i] << ": " << ours << " pixels covered here, " << theirs << " in the model";
        // Guards against a comparison of two nearly empty pictures, which would say nothing about
        // the reader's points or axes.
        EXPECT_GT(theirs, 500) << written[i];
    }
}

} // namespace
