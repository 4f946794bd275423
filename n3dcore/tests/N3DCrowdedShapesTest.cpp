// The shapes of the readers' cost table read through the 3D core at two sizes 4x apart: its own LightWave
// reader and its OBJ reader give crease normals by the angle-weighted rule at every corner, the reader
// over the library reads every shape.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
