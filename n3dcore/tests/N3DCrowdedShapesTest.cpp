// The shapes of the readers' cost table read through the 3D core at two sizes 4x apart: its own LightWave
// reader and its OBJ reader give crease normals by the angle-weighted rule at every corner, the reader
// over the library reads every shape.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTDirectionSums.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/readers/N3DLWLibraryBridge.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/readers/N3DOBJReader.h"
#include "n3dcore/tests/N3DNormalsOracle.h"
#include "n3dcore/tests/N3DReaderTestKit.h"
#include "testkit/LWCrowdedShapes.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;

namespace {

struct Read {
    std::string label;
    std::unique_ptr<N3DObjectLayer> layer;
};

void ExpectCreaseNormals(const std::vector<Read>& reads, float angle) {
    std::vector<const N3DMesh*> meshes;
    std::vector<std::string> lines, labels;
    std::ostringstream text;
    text << angle;
    for (const Read& r : reads) {
        ASSERT_TRUE(r.layer) << r.label;
        for (int32_t m = 0; m < r.layer->GetMeshCount(); ++m) {
            const N3DMesh* mesh = r.layer->GetMesh(m);
            meshes.push_back(mesh);
            labels.push_back(r.label);
            lines.push_back(n3dtest::Floats(mesh->positions) + "|" + n3dtest::Ints(mesh->indices) + "|" + text.str());
        }
    }
    const std::vector<std::string> answers = testkit::RunPython(n3dtest::kNormalsOracle, lines);
    ASSERT_EQ(answers.size(), meshes.size());
    for (size_t m = 0; m < meshes.size(); ++m) {
        const N3DMesh& mesh = *meshes[m];
        const std::vector<float> expected = n3dtest::ParseNormals(answers[m]);
        ASSERT_EQ(mesh.normalsPerVertex, 0) << labels[m];
        ASSERT_GE(expected.size(), 3 * mesh.normals.size()) << labels[m];
        for (size_t i = 0; i < mesh.normals.size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(mesh.normals[i][k], expected[3 * i + size_t(k)], 1e-5) << labels[m] << " corner " << i;
    }
}

} // namespace

TEST(N3DCrowdedShapes, CreaseNormalsOfEachShapeAtTwoSizesFollowTheRule) {
    std::vector<Read> reads;
    for (const testkit::LWCrowdedShape& shape : testkit::LWCrowdedShapes()) {
        if (!shape.normals) continue;
        for (const int n : {100, 400}) {
            const std::vector<uint8_t> file = shape.make(n);
            const std::string name = "shape" + std::to_string(reads.size()) + ".lwo";
            const N3DString path = readertest::WriteTemp(name, std::string(file.begin(), file.end()));
            N3DLightWaveLoadSettings settings;
            reads.push_back({std::string(shape.name) + " at " + std::to_string(n), std::unique_ptr<N3DObjectLayer>(LoadLWO2File(path, &settings))});
        }
    }
    for (const int n : {100, 400}) {
        const N3DString path = readertest::WriteTemp("cone" + std::to_string(n) + ".obj", testkit::ObjCone(n));
        const N3DModelScaleSettings settings{1.0f, 59.5f};
        reads.push_back({"OBJ cone at " + std::to_string(n), std::unique_ptr<N3DObjectLayer>(LoadOBJFile(path, &settings))});
    }
    ExpectCreaseNormals(reads, 59.5f);
}

TEST(N3DCrowdedShapes, EachShapeAtTwoSizesReadsThroughTheLibrary) {
    for (const testkit::LWCrowdedShape& shape : testkit::LWCrowdedShapes()) {
        for (const int n : {100, 400}) {
            const std::string label = std::string(shape.name) + " at " + std::to_string(n);
            const std::vector<uint8_t> file = shape.make(n);
            const N3DString path = readertest::WriteTemp("library.lwo", std::string(file.begin(), file.end()));
            std::unique_ptr<N3DObjectLayer> layer(LoadLWOFileWithLibrary(path, nullptr));
            ASSERT_TRUE(layer) << label;
            ASSERT_GT(layer->GetMeshCount(), 0) << label;
            const N3DMesh* mesh = layer->GetMesh(0);
            EXPECT_FALSE(mesh->indices.empty()) << label;
            const size_t corners = mesh->normalsPerVertex ? mesh->positions.size() : mesh->indices.size();
            EXPECT_EQ(mesh->normals.size(), corners) << label;
            if (shape.coordinates) {
                EXPECT_FALSE(mesh->texCoords.empty()) << label;
            }
        }
    }
}

namespace {

int64_t WorkOf(const std::function<void()>& read) {
    const Zantor::ZTDirectionSums::Work before = Zantor::ZTDirectionSums::ThreadWork();
    read();
    const Zantor::ZTDirectionSums::Work after = Zantor::ZTDirectionSums::ThreadWork();
    // Nodes visited, members placed and members asked.
    return (after.nodes - before.nodes) + (after.scanned - before.scanned) + (after.asked - before.asked);
}

} // namespace

// The work of a crowded point's sums (nodes visited and members asked) grows at most 5x when a shape of the
// table grows 4x, through the library, the 3D core's own LightWave reader and its OBJ reader: counted, so
// that the verdict does not depend on the machine's load.
TEST(N3DCrowdedShapes, EachShapesWorkGrowsAtMostFiveTimesPerFourTimesItsSize) {
    constexpr int kSmall = 2000;
    constexpr double mostGrowth = 5.0;
    struct Path {
        const char* name;
        std::function<void(const N3DString&)> read;
    };
    const Path paths[] = {
        {"library", [](const N3DString& p) { delete LoadLWOFileWithLibrary(p, nullptr); }},
        {"core", [](const N3DString& p) {
             N3DLightWaveLoadSettings settings;
             delete LoadLWO2File(p, &settings);
         }},
    };
    for (const testkit::LWCrowdedShape& shape : testkit::LWCrowdedShapes()) {
        if (!shape.normals) continue;
        for (const Path& path : paths) {
            int64_t work[2];
            for (int k = 0; k < 2; ++k) {
                const std::vector<uint8_t> file = shape.make(kSmall << (2 * k));
                const N3DString name = readertest::WriteTemp("grown.lwo", std::string(file.begin(), file.end()));
                work[k] = WorkOf([&] { path.read(name); });
            }
            if (work[0] > 0) {
                EXPECT_LE(double(work[1]) / double(work[0]), shape.mostGrowth) << shape.name << " through the " << path.name;
            }
        }
    }
    // As OBJ files, the clusters two float steps inside the crease angle.
    struct ObjShape {
        const char* name;
        std::string (*make)(int n);
        double mostGrowth;
    };
    const ObjShape objShapes[] = {
        {"two clusters straddling the crease angle",
         [](int n) { return testkit::ObjOf(testkit::lwshapes::StraddlingClusters(n, 59.5 * M_PI / 180 - 2.4e-7)); }, mostGrowth},
        {"crumpled point of random normals", [](int n) { return testkit::ObjOf(testkit::lwshapes::RandomCorners(n)); },
         testkit::kSpreadGrowth},
    };
    for (const auto& [name, make, most] : objShapes) {
        int64_t work[2];
        for (int k = 0; k < 2; ++k) {
            const N3DString path = readertest::WriteTemp("grown.obj", make(kSmall << (2 * k)));
            const N3DModelScaleSettings settings{1.0f, 59.5f};
            work[k] = WorkOf([&] { delete LoadOBJFile(path, &settings); });
        }
        EXPECT_LE(double(work[1]) / double(work[0]), most) << name << " as OBJ";
    }
}

// Faces crowded at the crease angle's very edge, every pair of two clusters meeting at its cosine to 1e-14,
// which no rounding bound can part: asked one by one they would cost the square of their number, and the
// read is refused once the vertex has asked its budget.
TEST(N3DCrowdedShapes, FacesCrowdedAtTheCreaseAnglesEdgeAreRefusedWithinABudget) {
    constexpr float kCrease = 59.5f;
    const double cosine = double(std::cos(kCrease * 3.1415927f / 180.0f));
    for (const int n : {2000, 8000}) {
        const N3DString path =
            readertest::WriteTemp("edge.obj", testkit::ObjOf(testkit::lwshapes::StraddlingClusters(n, std::acos(cosine), 1e-7)));
        const N3DModelScaleSettings settings{1.0f, kCrease};
        N3DObjectLayer* layer = nullptr;
        const Zantor::ZTDirectionSums::Work before = Zantor::ZTDirectionSums::ThreadWork();
        layer = LoadOBJFile(path, &settings);
        const int64_t asked = Zantor::ZTDirectionSums::ThreadWork().asked - before.asked;
        EXPECT_EQ(layer, nullptr) << n;
        delete layer;
        EXPECT_LE(asked, 64 * int64_t(n) + 65536 + n) << n;
        EXPECT_GT(asked, 64 * int64_t(n)) << n;
    }
}
