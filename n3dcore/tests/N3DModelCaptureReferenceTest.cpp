// Captures of model files against a reference rendering drawn from the file alone (pywavefront, numpy and
// fixed-function OpenGL on Mesa in a 4-sample buffer, testkit/capture_oracle.py): the framing, the turn,
// the default lights, the materials, the shaded pass and the black line pass.
#include <gtest/gtest.h>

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
    const int faces[8][3] = {{1, 3, 5}, {3, 2, 5}, {2, 4, 5}, {4, 1, 5}, {3, 1, 6}, {2, 3, 6}, {4, 2, 6}, {1, 4, 6}};
    const double p[6][3] = {{2, 0, 0}, {-1.5, 0, 0}, {0, 3, 0}, {0, -1, 0}, {0, 0, 1.2}, {0, 0, -2}};
    for (const auto& f : faces) {
        const double* a = p[f[0] - 1];
        const double* b = p[f[1] - 1];
        const double* c = p[f[2] - 1];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        obj << "vn " << n[0] / l << ' ' << n[1] / l << ' ' << n[2] / l << "\n";
    }
    for (int i = 0; i < 8; ++i) {
        obj << "usemtl " << (i % 2 ? "Red" : "Blue") << "\nf";
        for (int k = 0; k < 3; ++k) obj << ' ' << faces[i][k] << "//" << i + 1;
        obj << "\n";
    }
    return folder + "/gem.obj";
}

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
    std::vector<Case> cases;
    for (const std::string& path : {box, gem}) {
        const std::string stem = path == box ? "box" : "gem";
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
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(Zantor::ReadOffscreenRGBA(image, rgba, false));
        testkit::Plane plane = testkit::MakePlane(240, 240, 4);
        plane.bytes = rgba;
        const std::string name = "capture" + std::to_string(i);
        testkit::WritePlane(name, plane);
        const N3DCaptureOptions& o = c.options;
        std::ostringstream json;
        json << "{\"obj\": \"" << c.hostPath << "\", \"ours\": \"" << name << "\", \"width\": 240, \"height\": 240"
             << ", \"lighting\": " << o.lighting << ", \"wireframe\": " << o.wireframe << ", \"edge\": " << o.edgeOverlay
             << ", \"turn\": " << o.turn << ", \"background\": [" << o.background.GetRed8() << ", "
             << o.background.GetGreen8() << ", " << o.background.GetBlue8() << "], \"limit\": " << o.limitSize
             << ", \"sizeLimit\": " << o.sizeLimit << "}";
        requests.push_back(json.str());
    }
    std::ifstream file(testkit::TestkitScript("capture_oracle.py"));
    std::ostringstream script;
    script << file.rdbuf();
    const auto answers = testkit::RunPythonWithPlanes(script.str(), requests);
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        std::istringstream words(answers[i]);
        double within = 0;
        int largest = 0, covered = 0;
        words >> within >> largest >> covered;
        EXPECT_GE(within, 0.99) << cases[i].name << ": largest difference " << largest;
        // Lines alone cover about a thousand pixels of the smaller model.
        EXPECT_GT(covered, 800) << cases[i].name << ": the reference hardly shows the model";
    }
}

} // namespace
