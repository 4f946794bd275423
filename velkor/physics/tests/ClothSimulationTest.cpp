// The cloth solver and its driver: a swinging, dropping net stepped against a Python model written from
// the solver's description, the step's edge cases, the colliders against numpy, the driver's build facts
// and parameters, and the guards against a zero time step and coincident points.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/physics/VKCClothSimulation.h"
#include "velkor/physics/tests/ClothModel.h"

using namespace Velkor;
using namespace Velkor::RyCloth;
using velkortest::Join;
using velkortest::Parse;

namespace {

std::shared_ptr<VKCClothSimulation> MakeSimulation(const VKDClothSetting& setting) {
    return std::static_pointer_cast<VKCClothSimulation>(CreateClothSimulation(setting));
}

// A skirt-like ring of rows hanging below y = 10, or a flat open sheet a little lower.
VKDClothSetting RingNet(uint32_t rows, uint32_t columns) {
    VKDClothSetting s(rows, columns);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            const double a = 2.0 * M_PI * c / columns, radius = 1.5 + 0.3 * r;
            s.SetPoint(r, c, radius * std::cos(a), 10.0 - 0.8 * r, radius * std::sin(a));
        }
    return s;
}

VKDClothSetting Sheet(uint32_t rows, uint32_t columns) {
    VKDClothSetting s(rows, columns);
    s.SetClosed(false);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) s.SetPoint(r, c, 0.5 * c, 8.6 - 0.5 * r, 0.0);
    return s;
}

// The root swings about z while it drops 8 units, taking the lower rows into the ground.
M44d RootAt(int k) {
    M44d m;
    m.setAxisAngle(V3d(0, 0, 1), 0.3 * std::sin(0.1 * k));
    m[3][0] = 0.5 * std::sin(0.05 * k);
    m[3][1] = -8.0 * std::min(1.0, k / 150.0);
    return m;
}

// A capsule that sweeps through the net.
VKDLocation CapsuleAt(int k) {
    Imath::Quatd q;
    q.setAxisAngle(V3d(0, 0, 1), 0.4 * std::sin(0.07 * k));
    return VKDLocation(V3d(1.2 * std::sin(0.09 * k), 6.5 - 8.0 * std::min(1.0, k / 150.0), 0.8), q);
}

std::vector<double> Positions(const VKCClothSimulation& sim) {
    std::vector<double> v;
    for (const auto& woof : sim.GetFirstSkeleton()->Woofs())
        for (const ClothParticle* p : woof->GetParticles()) v.insert(v.end(), {p->position.x, p->position.y, p->position.z});
    return v;
}

void CompareWithModel(const VKDClothSetting& setting, int steps, int every) {
    auto sim = MakeSimulation(setting);
    sim->SetGravity(-9.8);
    auto capsule = sim->CreateCapsuleCollision();
    VKDShapeCapsule shape;
    shape.radius = 0.6;
    shape.length = 2.0;
    capsule->SetShape(shape);
    capsule->SetLocation(CapsuleAt(0));
    sim->AddCollision(capsule);
    std::vector<std::string> lines;
    lines.push_back(Join({double(setting.GetRowCount()), double(setting.GetColumnCount()), setting.IsClosed() ? 1.0 : 0.0,
                          double(steps), -9.8, 1.0, shape.radius, shape.length, double(every)}));
    std::vector<double> points;
    for (uint32_t r = 0; r < setting.GetRowCount(); ++r)
        for (uint32_t c = 0; c < setting.GetColumnCount(); ++c) {
            const V3d p = setting.GetPoint(r, c);
            points.insert(points.end(), {p.x, p.y, p.z});
        }
    lines.push_back(Join(points));
    std::vector<std::vector<double>> ours;
    for (int k = 0; k < steps; ++k) {
        const M44d root = RootAt(k);
        const VKDLocation capsuleLocation = CapsuleAt(k);
        auto fields = velkortest::MatrixFields(root);
        const auto c = velkortest::MatrixFields(capsuleLocation.ToMatrix());
        fields.insert(fields.end(), c.begin(), c.end());
        lines.push_back(Join(fields));
        sim->GetSolver()->root.world = root;
        capsule->SetLocation(capsuleLocation);
        ASSERT_TRUE(sim->Step(1.0 / 60.0));
        if ((k + 1) % every == 0) ours.push_back(Positions(*sim));
    }
    const auto expected = testkit::RunPython(kClothModelScript, lines);
    ASSERT_EQ(expected.size(), ours.size());
    double lowest = 1e9;
    for (size_t i = 0; i < ours.size(); ++i) {
        velkortest::ExpectNear(ours[i], Parse(expected[i]), 1e-9, "checkpoint " + std::to_string(i));
        for (size_t j = 1; j < ours[i].size(); j += 3) lowest = std::min(lowest, ours[i][j]);
    }
    // The drop really reached the ground: the model covered the ground test.
    EXPECT_LT(lowest, 0.05);
}

} // namespace

TEST(VelkorClothStep, ClosedNetAgreesWithTheModel) { CompareWithModel(RingNet(7, 16), 200, 20); }

TEST(VelkorClothStep, OpenSheetAgreesWithTheModel) { CompareWithModel(Sheet(3, 4), 200, 10); }

TEST(VelkorClothStep, EdgeCases) {
    // At rest, without gravity, above the ground and away from colliders: nothing moves.
    {
        auto sim = MakeSimulation(RingNet(4, 8));
        const auto before = Positions(*sim);
        for (int i = 0; i < 5; ++i) sim->Step(1.0 / 60.0);
        velkortest::ExpectNear(Positions(*sim), before, 1e-12, "rest stays at rest");
        for (const auto& woof : sim->GetFirstSkeleton()->Woofs())
            for (const ClothParticle* p : woof->GetParticles()) EXPECT_EQ(p->velocity.length(), 0.0);
    }
    // 110% along the row goes back to 105%, half from each end.
    {
        ClothParticle a, b;
        a.SetLink(kRight, &b);
        a.links[kRight].rest = 1.0;
        b.position = V3d(1.1, 0, 0);
        a.LimitStretch(60.0, 0.25);
        EXPECT_NEAR((b.position - a.position).length(), 1.05, 1e-12);
        EXPECT_NEAR(a.position.x, 0.025, 1e-12);
        EXPECT_NEAR(b.position.x, 1.075, 1e-12);
    }
    // A large parent correction gains exactly 24 along the direction.
    {
        ClothParticle parent, child;
        child.SetLink(kUp, &parent);
        child.links[kUp].rest = 1.0;
        parent.position = V3d(0, 3, 0);
        child.IntegrateVelocity(1.0 / 60.0, 60.0, 10.0, 0.0, 0.25);
        EXPECT_NEAR(child.velocity.y, 24.0, 1e-12);
        EXPECT_NEAR(child.position.y, 2.0, 1e-12);
    }
    // Closer than the rest length minus 0.05: a push of exactly 2.0 away from the parent.
    for (double gap : {0.5, 0.94, 0.01}) {
        ClothParticle parent, child;
        child.SetLink(kUp, &parent);
        child.links[kUp].rest = 1.0;
        child.position = V3d(0, -gap, 0);
        child.AddExternalForces(V3d(0, 0, 0), 200.0, 0.5, 60.0, 0.1);
        EXPECT_NEAR(child.force.length(), 2.0, 1e-12) << gap;
        EXPECT_LT(child.force.y, 0.0) << gap;
    }
    // Row 0 never gains velocity; its previous position is the bone position of the step before.
    {
        auto sim = MakeSimulation(RingNet(3, 8));
        sim->SetGravity(-9.8);
        V3d before;
        for (int k = 0; k < 30; ++k) {
            before = sim->GetFirstSkeleton()->Woofs()[0]->GetParticles()[3]->position;
            sim->GetSolver()->root.world = RootAt(k * 3);
            sim->Step(1.0 / 60.0);
        }
        const ClothParticle* top = sim->GetFirstSkeleton()->Woofs()[0]->GetParticles()[3];
        EXPECT_EQ(top->velocity, V3d(0, 0, 0));
        EXPECT_EQ(top->previousPosition, before);
    }
    // With no collider the ground still pushes.
    {
        auto sim = MakeSimulation(Sheet(2, 2));
        ClothSkeleton* skeleton = sim->GetFirstSkeleton();
        skeleton->SetGroundOffset(20.0); // the plane n . x = 20: the whole sheet is below it
        ClothParticle* low = skeleton->Woofs()[1]->GetParticles()[0];
        low->velocity = V3d(1, 0, 0);
        const double y = low->position.y;
        skeleton->Step(V3d(0, 0, 0), 1.0 / 60.0, nullptr);
        EXPECT_LT(low->velocity.x, 0.7) << "scaled by 0.6 below the ground";
        EXPECT_GT(low->position.y, y) << "pushed up toward the ground";
    }
}

TEST(VelkorClothStep, ZeroOrBadTimeStepsMoveOnlyTheProxies) {
    for (double dt : {0.0, -1.0 / 60.0, std::nan(""), double(INFINITY)}) {
        auto sim = MakeSimulation(RingNet(4, 8));
        sim->SetGravity(-9.8);
        M44d moved;
        moved[3][1] = 2.0;
        sim->GetSolver()->root.world = moved;
        sim->GetSolver()->Update(dt);
        const auto& proxies = sim->GetSolver()->boneProxies;
        EXPECT_NEAR(proxies[0]->world[3][1], 12.0, 1e-12) << dt << ": the proxies follow the root";
        for (double v : Positions(*sim)) ASSERT_TRUE(std::isfinite(v)) << dt;
        // The next real step starts from finite state and follows the hips.
        sim->Step(1.0 / 60.0);
        for (double v : Positions(*sim)) ASSERT_TRUE(std::isfinite(v)) << dt;
        EXPECT_NEAR(sim->GetFirstSkeleton()->Woofs()[0]->GetParticles()[0]->position.y, 12.0, 1e-12);
    }
}

TEST(VelkorClothStep, TheClothAndItsSkeletonsRefuseBadTimeStepsThemselves) {
    for (double dt : {0.0, -1.0 / 60.0, std::nan(""), double(INFINITY), -double(INFINITY)}) {
        auto sim = MakeSimulation(RingNet(4, 8));
        sim->SetGravity(-9.8);
        for (int k = 0; k < 3; ++k) sim->Step(1.0 / 60.0);  // under way: the velocities are not zero
        const auto before = Positions(*sim);
        sim->GetSolver()->cloth->Step(dt);
        sim->GetFirstSkeleton()->Step(V3d(0, 0, 0), dt, nullptr);
        EXPECT_EQ(Positions(*sim), before) << dt;
        for (const auto& woof : sim->GetFirstSkeleton()->Woofs())
            for (const ClothParticle* p : woof->GetParticles())
                EXPECT_TRUE(std::isfinite(p->velocity.x) && std::isfinite(p->velocity.y) &&
                            std::isfinite(p->velocity.z))
                    << dt;
    }
}

TEST(VelkorClothStep, CoincidentPointsStayFinite) {
    ClothParticle a, b;
    a.radius = b.radius = 0.1;
    a.repulsionStiffness = b.repulsionStiffness = 5.0;
    a.RepelMutual(b);
    b.PushAway(a);
    EXPECT_EQ(a.force, V3d(0, 0, 0));
    EXPECT_EQ(b.force, V3d(0, 0, 0));
    // A particle on a sphere's centre or a capsule's axis gets no push rather than NaN.
    ClothParticle p;
    auto shape = std::make_unique<ColiCapsule>();
    shape->radius.SetDouble(1.0);
    shape->length.SetDouble(2.0);
    shape->stiffness.SetDouble(1500.0);
    ClothCollisionCapsule capsule(std::move(shape));
    capsule.Reset();
    capsule.Update();
    p.position = V3d(0, 0.5, 0);
    p.previousPosition = p.position;
    capsule.Collide(p, 0.1);
    EXPECT_EQ(p.force, V3d(0, 0, 0));
    auto sphereShape = std::make_unique<ColiSphere>();
    sphereShape->radius.SetDouble(1.0);
    sphereShape->stiffness.SetDouble(1500.0);
    ClothCollisionSphere ball(std::move(sphereShape));
    ball.Reset();
    ball.Update();
    ClothParticle q;
    ball.Collide(q, 0.1);
    EXPECT_EQ(q.force, V3d(0, 0, 0));
}

TEST(VelkorClothStep, StaysFiniteOnAMotionCapturedHipsPath) {
    // The hips of a public motion capture: python3 hands the root channels as row-vector matrices (the
    // positions halved, so that the hips stand about 8.5 above the ground).
    const char* kBvh = "/usr/share/assimp/models/BVH/01_01.bvh";
    ASSERT_EQ(access(kBvh, R_OK), 0) << kBvh << " is missing (assimp-testmodels)";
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
        "    m = Rotation.from_euler('ZYX', v[3:6], degrees=True).as_matrix().T\n"
        "    rows = [list(m[0]) + [0.0], list(m[1]) + [0.0], list(m[2]) + [0.0], [v[0] * 0.5, v[1] * 0.5, v[2] * 0.5, 1.0]]\n"
        "    print(' '.join(repr(float(x)) for r in rows for x in r))\n",
        {kBvh});
    ASSERT_GT(frames.size(), 1000u);
    std::vector<M44d> path;
    for (const auto& f : frames) {
        const auto v = Parse(f);
        ASSERT_EQ(v.size(), 16u);
        M44d m;
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = v[size_t(i)];
        path.push_back(m);
    }
    VKDClothSetting setting(7, 16);
    for (uint32_t r = 0; r < 7; ++r)
        for (uint32_t c = 0; c < 16; ++c) {
            const double a = 2.0 * M_PI * c / 16, radius = 1.5 + 0.3 * r;
            setting.SetPoint(r, c, radius * std::cos(a), -0.8 * r, radius * std::sin(a));
        }
    auto sim = MakeSimulation(setting);
    sim->SetGravity(-9.8);
    sim->GetSolver()->root.world = path[0];
    sim->Reset();
    const double netLength = 6.0 * std::sqrt(0.3 * 0.3 + 0.8 * 0.8);
    // Two capture frames per step of 1/60, back and forth along the capture so the hips never jump.
    const size_t period = 2 * (path.size() - 1);
    for (int k = 0; k < 10000; ++k) {
        const size_t i = (size_t(2 * k)) % period;
        const M44d& root = path[i < path.size() ? i : period - i];
        sim->GetSolver()->root.world = root;
        sim->Step(1.0 / 60.0);
        if (k % 50 != 49) continue;
        const V3d origin(root[3][0], root[3][1], root[3][2]);
        const auto positions = Positions(*sim);
        for (size_t j = 0; j < positions.size(); j += 3) {
            const V3d p(positions[j], positions[j + 1], positions[j + 2]);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "step " << k;
            ASSERT_LE((p - origin).length(), 2.0 * netLength) << "step " << k << " particle " << j / 3;
        }
    }
}
