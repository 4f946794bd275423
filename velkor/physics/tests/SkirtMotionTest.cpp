// A skirt on the skeleton of a public motion capture, as a deform item: settled, then carried for 10^4
// steps along the capture's recorded hips motion; the skirt mesh stays finite and hangs within reach.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <sstream>

#include "testkit/PythonOracle.h"
#include "velkor/physics/VKCSkirtManager.h"
#include "velkor/physics/tests/BvhSkeleton.h"
#include "velkor/physics/tests/SkirtFixture.h"

using namespace Velkor;

TEST(VelkorSkirtMotion, ASkirtFollowsTheCapturedHipsForTenThousandSteps) {
    ASSERT_EQ(access(bvhtest::kBvhPath, R_OK), 0) << bvhtest::kBvhPath << " is missing (assimp-testmodels)";
    // The hips' channels of every frame as a location: position, then the turn (w, x, y, z).
    const auto frames = testkit::RunPython(
        "import sys\n"
        "from scipy.spatial.transform import Rotation\n"
        "path = sys.stdin.readline().strip()\n"
        "lines = open(path).read().split('\\n')\n"
        "start = next(i for i, l in enumerate(lines) if l.startswith('Frame Time')) + 1\n"
        "for l in lines[start:]:\n"
        "    v = list(map(float, l.split()))\n"
        "    if len(v) < 6:\n"
        "        continue\n"
        "    x, y, z, w = Rotation.from_euler('ZYX', v[3:6], degrees=True).as_quat()\n"
        "    print(' '.join(repr(float(a)) for a in v[0:3] + [w, x, y, z]))\n",
        {bvhtest::kBvhPath});
    ASSERT_GT(frames.size(), 1000u);
    std::vector<VKDLocation> path;
    for (const auto& f : frames) {
        std::istringstream in(f);
        double v[7];
        for (double& x : v) in >> x;
        path.emplace_back(V3d(v[0], v[1], v[2]), Quatd(v[3], v[4], v[5], v[6]));
    }

    skirttest::Cylinder skirt;
    skirt.top = V3d(0, 0, 0);
    auto item = skirttest::SkirtItem(bvhtest::BuildSkeleton(bvhtest::ReadJoints(), false), skirt);
    ASSERT_TRUE(item);
    const auto hips = skirttest::Hips(item);
    ASSERT_TRUE(hips);
    VKCSkirtManager manager(item);
    ASSERT_TRUE(manager.Setup(skirttest::CylinderPreset(skirt)));
    for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(manager.GetCollision(i)) << "slot " << i;
    manager.SetGravity(-9.8);
    item->SetItemFilters({manager.CreateDeformFilter()});
    hips->SetLocation(path[0]);
    item->Update();
    manager.Settle();

    // Hanging from the waist ring, no vertex gets farther from the hips than out to the ring and down.
    const double reach = skirt.radius + 0.2 + skirt.length;
    const auto mesh = item->GetMeshes().at(0);
    // Two capture frames per step of 1/60, back and forth along the capture so the hips never jump.
    const size_t period = 2 * (path.size() - 1);
    double farthest = 0.0;
    for (int k = 0; k < 10000; ++k) {
        const size_t i = size_t(2 * k) % period;
        hips->SetLocation(path[i < path.size() ? i : period - i]);
        item->Update();
        ASSERT_TRUE(manager.Step(1.0 / 60.0));
        if (k % 10 != 9) continue;
        item->Update();
        const M44d world = item->GetWorldLocation().ToMatrix();
        const V3d centre = hips->GetWorldLocation().GetPosition();
        const auto& positions = mesh->GetVertexArray()->GetPositions();
        ASSERT_EQ(positions.size(), size_t(skirt.segments * skirt.rings));
        for (size_t j = 0; j < positions.size(); ++j) {
            const V3d local(positions[j].x, positions[j].y, positions[j].z);
            ASSERT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z))
                << "step " << k << " vertex " << j;
            V3d p;
            world.multVecMatrix(local, p);
            farthest = std::max(farthest, (p - centre).length());
            ASSERT_LE((p - centre).length(), reach) << "step " << k << " vertex " << j;
        }
    }
    RecordProperty("farthest", std::to_string(farthest));
}
