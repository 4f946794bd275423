// The cloth simulation driver: what a build makes (proxies, move units, ring neighbours), the parameters
// it writes, the single-precision time step, collisions added twice or never, and the grid view.
#include <gtest/gtest.h>

#include <cmath>

#include "velkor/physics/VKCClothSimulation.h"

using namespace Velkor;
using namespace Velkor::RyCloth;

namespace {

// Points lie on a cylinder of radius 2 around the y axis, 0.4 radians apart, with row 0 at y = 10
// and each further row one unit lower. With 16 columns the last sits at 6.0 radians, just short of
// a full turn, so a closed grid joins it to column 0 over a short gap.
std::shared_ptr<VKCClothSimulation> Build(uint32_t rows, uint32_t columns, bool closed) {
    VKDClothSetting setting(rows, columns);
    setting.SetClosed(closed);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) setting.SetPoint(r, c, std::cos(c * 0.4) * 2, 10.0 - r, std::sin(c * 0.4) * 2);
    // The cast is unchecked and relies on the factory returning a VKCClothSimulation; the tests
    // need the concrete type to reach the solver and the skeleton.
    return std::static_pointer_cast<VKCClothSimulation>(CreateClothSimulation(setting));
}

} // namespace

TEST(VelkorClothDriver, BuildFacts) {
    auto sim = Build(7, 16, true);
    // A reference into the solver, so sim has to stay alive while it is used.
    const ClothSet& set = *sim->GetSolver();
    ASSERT_EQ(set.boneProxies.size(), 112u);
    ASSERT_EQ(set.moveUnits.size(), 112u);
    EXPECT_TRUE(Zantor::ZTString::IsEqual(set.boneProxies[0]->GetName(), Zantor::ZTString("_0_0"), 0));
    // Row 2, column 5 is named column first.
    EXPECT_TRUE(Zantor::ZTString::IsEqual(set.boneProxies[2 * 16 + 5]->GetName(), Zantor::ZTString("_5_2"), 0));
    // The last proxy has index 6 * 16 + 15 = 111: storage runs row by row, although the name puts
    // the column first.
    EXPECT_TRUE(Zantor::ZTString::IsEqual(set.boneProxies.back()->GetName(), Zantor::ZTString("_15_6"), 0));
    EXPECT_EQ(set.moveUnits[2 * 16 + 5].row, 2);
    EXPECT_EQ(set.moveUnits[2 * 16 + 5].column, 5);
    EXPECT_EQ(set.moveUnits[2 * 16 + 5].source, &set.root);
    EXPECT_TRUE(set.closed);
    const auto& woofs = sim->GetFirstSkeleton()->Woofs();
    ASSERT_EQ(woofs.size(), 7u);
    for (size_t r = 0; r < 7; ++r) {
        const ClothWoof& woof = *woofs[r];
        EXPECT_EQ(woof[15].links[kRight].other, &woof[0]) << "the ring closes, row " << r;
        EXPECT_EQ(woof[0].links[kLeft].other, &woof[15]);
        if (r + 1 < 7) {
            // The diagonal wraps as well: column 15 of one row leads to column 0 of the row below.
            EXPECT_EQ(woof[15].links[kDownRight].other, &(*woofs[r + 1])[0]);
            EXPECT_EQ(woof[3].links[kDown].other, &(*woofs[r + 1])[3]);
        } else {
            EXPECT_EQ(woof[3].links[kDown].other, nullptr);
            EXPECT_EQ(woof[15].links[kDownRight].other, nullptr);
        }
    }
    // Rest state: link rest lengths are the proxy distances, a row-1 particle may move twice its distance.
    const ClothParticle& p = (*woofs[1])[4];
    // Row 1 is at y = 9 straight below row 0 at y = 10, so the link length is exactly the row
    // spacing.
    EXPECT_NEAR(p.links[kUp].rest, 1.0, 1e-12);
    EXPECT_NEAR(p.allowedRadius, 2.0, 1e-12);
    EXPECT_NEAR(p.grandparentRest, 2.0, 1e-12);
    // The parent in row 0 has no parent itself, so the grandparent rest length above is twice the
    // parent distance instead of a measured one. Row 2 is the first with a real grandparent.
    EXPECT_EQ(p.grandparent, nullptr);
    EXPECT_EQ((*woofs[2])[4].grandparent, &(*woofs[0])[4]);
    // The grid view.
    auto net = sim->GetClothNet();
    EXPECT_EQ(net->GetRowCount(), 7u);
    EXPECT_EQ(net->GetColumnCount(), 16u);
    EXPECT_NEAR(net->GetPosition(3, 2).y, 7.0, 1e-12);
    // Row 7 and column 16 are one past the end; such reads answer with a fixed vector, zero for a
    // position and +y for a normal.
    EXPECT_EQ(net->GetPosition(7, 0), V3d(0, 0, 0));
    EXPECT_EQ(net->GetNormal(0, 16), V3d(0, 1, 0));
    net->SetLocation(VKDLocation(V3d(0, 2, 0), Imath::Quatd()));
    sim->Step(1.0 / 60.0);
    // Row 0 started at y = 10 and the root moved up by 2. Lower rows are simulated, so only this
    // row has an exact expected height.
    EXPECT_NEAR(net->GetPosition(0, 0).y, 12.0, 1e-12) << "row 0 follows the root";
    // An open grid: the last column has no right and no down-right neighbour.
    auto open = Build(3, 4, false);
    const ClothWoof& top = *open->GetFirstSkeleton()->Woofs()[0];
    EXPECT_EQ(top[3].links[kRight].other, nullptr);
    EXPECT_EQ(top[3].links[kDownRight].other, nullptr);
    EXPECT_EQ(top[0].links[kLeft].other, nullptr);
}

TEST(VelkorClothDriver, ParametersAndTimeStep) {
    auto sim = Build(4, 6, true);
    EXPECT_EQ(sim->GetGravity(), 0.0);
    EXPECT_EQ(sim->GetStretchResponse(), 0.25);
    EXPECT_EQ(sim->GetGrandparentStiffness(), 500.0);
    EXPECT_EQ(sim->GetGroundOffset(), 0.0);
    const ClothSkeleton& skeleton = *sim->GetFirstSkeleton();
    EXPECT_EQ(skeleton.damping, 0.5);
    EXPECT_EQ(skeleton.targetStiffness, 200.0);
    EXPECT_EQ(skeleton.mass, 0.1);
    sim->SetGrandparentStiffness(800.0);
    EXPECT_EQ(sim->GetGrandparentStiffness(), 800.0);
    // The setter has to reach the particles too, since each holds its own copy of the stiffness.
    for (const auto& woof : skeleton.Woofs())
        for (const ClothParticle* p : woof->GetParticles()) EXPECT_EQ(p->grandparentStiffness, 800.0);
    sim->SetGravity(-9.8);
    sim->SetGroundOffset(1.5);
    EXPECT_EQ(sim->GetGravity(), -9.8);
    EXPECT_EQ(sim->GetGroundOffset(), 1.5);

    // The time step reaches the solver in single precision: one unit of gravity over one step shows it.
    auto a = Build(2, 3, true), b = Build(2, 3, true);
    for (auto* s : {a.get(), b.get()}) {
        s->SetGravity(-9.8);
        s->GetFirstSkeleton()->damping = 0.0;
    }
    a->Step(1.0 / 60.0);
    // Bypasses Step and hands the solver the rounded value directly. The comparisons below are
    // exact, so a step passed on in double precision could show up in the last digits.
    b->GetSolver()->Update(0.01666666753590107);
    const ClothParticle& pa = (*a->GetFirstSkeleton()->Woofs()[1])[1];
    const ClothParticle& pb = (*b->GetFirstSkeleton()->Woofs()[1])[1];
    EXPECT_EQ(pa.position, pb.position);
    EXPECT_EQ(pa.velocity, pb.velocity);
    // Guards the two equalities above: they would also hold if neither cloth had moved.
    EXPECT_NE(pa.velocity.y, 0.0);
    // Confirms that the literal used for b is 1/60 rounded to float.
    EXPECT_EQ(double(float(1.0 / 60.0)), 0.01666666753590107);

    // Without a solver: the neutral answers.
    VKCClothSimulation empty;
    // A default-constructed simulation has no solver, so Step reports failure while the getters
    // still give the usual defaults.
    EXPECT_FALSE(empty.Step(1.0 / 60.0));
    EXPECT_EQ(empty.GetStretchResponse(), 0.25);
    EXPECT_EQ(empty.GetGrandparentStiffness(), 500.0);
    EXPECT_FALSE(empty.ApplyDefaults());
}

TEST(VelkorClothDriver, Collisions) {
    auto sim = Build(3, 8, true);
    auto capsule = sim->CreateCapsuleCollision();
    EXPECT_EQ(capsule->GetKind(), 2);
    EXPECT_EQ(capsule->GetStiffness(), 1500.0);
    EXPECT_EQ(capsule->GetShape().radius, 1.0);
    EXPECT_EQ(capsule->GetShape().length, 1.0);
    EXPECT_EQ(sim->GetCollisionCount(), 0u) << "created, not added";
    sim->AddCollision(capsule);
    sim->AddCollision(capsule);
    EXPECT_EQ(sim->GetCollisionCount(), 1u);
    // Fetched once and reused below to check that the solver's colliders stay in line with the
    // simulation's own list.
    ClothCollisionCluster* group = sim->GetSolver()->cloth->GetFirstGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetChildren().size(), 1u) << "one collider in the solver";
    EXPECT_EQ(sim->GetCollision(0), capsule);
    EXPECT_EQ(sim->GetCollision(1), nullptr);
    EXPECT_EQ(sim->GetCollision(100), nullptr);
    // A collision never added still detaches and leaves the list alone.
    auto sphere = sim->CreateSphereCollision();
    sim->RemoveCollision(sphere);
    EXPECT_EQ(sim->GetCollisionCount(), 1u);
    sim->RemoveCollision(capsule);
    EXPECT_EQ(sim->GetCollisionCount(), 0u);
    EXPECT_TRUE(group->GetChildren().empty());
    sim->AddCollision(nullptr);
    EXPECT_EQ(sim->GetCollisionCount(), 0u);
    // A plane made without a shape call collides as y = 0 once updated.
    auto plane = sim->CreatePlaneCollision();
    EXPECT_EQ(plane->GetKind(), 3);
    EXPECT_EQ(plane->GetShape().normal, V3d(0, 1, 0));
    EXPECT_EQ(plane->GetShape().distance, 0.0);
    VKDShapePlane unnormalised;
    unnormalised.normal = V3d(0, 2, 0);
    plane->SetShape(unnormalised);
    EXPECT_EQ(plane->GetShape().normal, V3d(0, 2, 0)) << "kept as given";
    EXPECT_EQ(sphere->GetKind(), 1);
    sim->AddCollision(plane);
    // This sphere went through RemoveCollision earlier without ever being added; it can still be
    // added now.
    sim->AddCollision(sphere);
    EXPECT_EQ(group->GetChildren().size(), 2u);
    // Colliders outliving the simulation's user keep it alive and leave the tree when they go.
    sim.reset();
    // Nothing is asserted from here on: the handles are released after sim on purpose, and the
    // test passes if their destruction runs through.
    plane.reset();
    sphere.reset();
    capsule.reset();
}

TEST(VelkorClothDriver, EmptySetting) {
    auto sim = std::static_pointer_cast<VKCClothSimulation>(CreateClothSimulation(VKDClothSetting()));
    EXPECT_TRUE(sim->GetSolver()->boneProxies.empty());
    ASSERT_NE(sim->GetFirstSkeleton(), nullptr);
    EXPECT_TRUE(sim->GetFirstSkeleton()->Woofs().empty());
    EXPECT_EQ(sim->GetClothNet()->GetRowCount(), 0u);
    EXPECT_EQ(sim->GetClothNet()->GetColumnCount(), 0u);
    // An empty grid still has a solver, so the step succeeds, unlike on a default-constructed
    // simulation.
    EXPECT_TRUE(sim->Step(1.0 / 60.0));
    VKDClothSetting s(2, 3);
    EXPECT_TRUE(s.IsClosed());
    // Row 5 is outside the two rows: reading gives zero, and the write below must be harmless. The
    // last valid cell, (1, 2), then still stores and returns its point.
    EXPECT_EQ(s.GetPoint(5, 0), V3d(0, 0, 0));
    s.SetPoint(5, 0, 1, 1, 1);
    s.SetPoint(1, 2, 1, 2, 3);
    EXPECT_EQ(s.GetPoint(1, 2), V3d(1, 2, 3));
}
