// The skirt manager, net, collisions and deform filters: the skirt deform checked against a numpy model
// on a net the cloth has moved, the binding's tie order, lengths handed to the solver, Reset carried by the
// moved hips, and the answers of a manager that could not be set up.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "testkit/PythonOracle.h"
#include "velkor/physics/VKCClothSimulation.h"
#include "velkor/physics/VKCSkirtManager.h"
#include "velkor/physics/VKCSkirtNet.h"
#include "velkor/physics/VKCSkirtPlacement.h"
#include "velkor/physics/tests/SkirtFixture.h"
#include "velkor/physics/tests/SkirtNearestQuadModel.h"

using namespace Velkor;

namespace {

// Seventeen significant digits let a double come back unchanged when the Python side reads the
// text. Each number is followed by a space, so two results can be joined into one line, as the
// Reset test does with its two hip locations.
std::string Numbers(std::initializer_list<double> values) {
    std::ostringstream out;
    out.precision(17);
    for (double v : values) out << v << ' ';
    return out.str();
}

// Points go out row by row and, within a row, column by column. The scripts depend on that order
// when they reshape the 7 * 16 * 3 = 336 numbers to (7, 16, 3).
std::string NetLine(const VKDSkirtPresetNet& net) {
    std::ostringstream out;
    out.precision(17);
    for (int r = 0; r < net.GetRowCount(); ++r)
        for (int c = 0; c < net.GetColumnCount(); ++c) {
            const V3d& p = net.GetPoint(r, c);
            out << p.x << ' ' << p.y << ' ' << p.z << ' ';
        }
    return out.str();
}

// Reading stops at the first token that is not a number and raises no error, so the callers check
// how many values came back before they index them.
std::vector<double> Parse(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

// The item, the preset and the manager of one test, with the item and the preset built from the
// same cylinder so that net and mesh match. Setup is left to the test, which may first edit the
// preset or look at the manager in its unprepared state.
struct SkirtRig {
    skirttest::Cylinder cylinder;
    std::shared_ptr<VKCDeformItem> item;
    std::shared_ptr<VKCSkirtManager> manager;
    VKDSkirtPreset preset;

    // Without legs the skeleton offers a bone to the first collision slot alone.
    explicit SkirtRig(bool legs = true) {
        item = skirttest::SkirtItem(skirttest::HipsSkeleton(legs), cylinder);
        preset = skirttest::CylinderPreset(cylinder);
        manager = std::make_shared<VKCSkirtManager>(item);
    }
    std::shared_ptr<VKINode> Hips() const { return skirttest::Hips(item); }
    // The hips' place at step k of a drift: along x and up, turning about y and z.
    void MoveHips(int k) const {
        // These are half angles, as a quaternion takes them: k = 50 gives a = 0.5 and b = 0.25, so
        // a turn of 1 radian about y and of 0.5 about z, at the place (1, 10.5, -0.5). The result
        // depends on k alone and not on the current pose, so a call with a distant k is a jump.
        const double a = 0.01 * k, b = 0.005 * k;
        const Quatd turn = Quatd(std::cos(a), 0, std::sin(a), 0) * Quatd(std::cos(b), 0, 0, std::sin(b));
        Hips()->SetLocation(VKDLocation(V3d(0.02 * k, 10.0 + 0.01 * k, -0.01 * k), turn.normalized()));
    }
};

} // namespace

// The row, column, s and t come from the binding itself, and the model rebuilds the deformed
// vertex from them. This checks the deform for a given binding; whether the binding chose the
// nearest element is the business of the net tests further down.
TEST(VelkorSkirtDeform, BoundVerticesFollowANetMovedByFiftyStepsAsTheNumpyModelDoes) {
    SkirtRig rig;
    ASSERT_TRUE(rig.manager->Setup(rig.preset));
    const auto filter = rig.manager->CreateDeformFilter();
    const auto mesh = rig.item->GetMeshes().at(0);
    // The bindings are reached through the skirt's own filter type, hence the cast. A null result
    // would mean that the mesh was given no skirt filter.
    const auto meshFilter = std::dynamic_pointer_cast<VKCSkirtMeshDeformFilter>(filter->CreateMeshFilter(mesh));
    ASSERT_TRUE(meshFilter);
    const auto& records = rig.manager->GetVertexMap().at(mesh.get());
    ASSERT_EQ(records.size(), size_t(rig.cylinder.segments * rig.cylinder.rings));
    // The records are the skinned mesh in the world: the cylinder's top ring at the hips' height.
    EXPECT_NEAR(records.front().position.y, rig.cylinder.top.y, 1e-5);
    EXPECT_NEAR(std::hypot(records.front().position.x, records.front().position.z), rig.cylinder.radius, 1e-5);
    // The hips move before each step, so the cloth is dragged along and lags behind them. That lag
    // is what makes the net differ from its rest shape.
    for (int k = 1; k <= 50; ++k) {
        rig.MoveHips(k);
        ASSERT_TRUE(rig.manager->Step(1.0 / 60.0));
    }
    const auto net = rig.manager->GetNetPreset();
    std::vector<std::string> lines = {NetLine(rig.preset.GetNet()), NetLine(net)};
    double moved = 0.0;
    for (const auto& record : records) {
        // Bindings are looked up by the vertex's index in the mesh, which the record carries, and
        // not by the record's place in the list.
        const auto binding = meshFilter->GetBinding(uint32_t(record.index));
        ASSERT_TRUE(binding) << record.index;
        const V3d p = binding->GetPosition(), n = binding->GetNormal();
        moved = std::max(moved, (p - record.position).length());
        // Sixteen numbers per vertex, read by position in the script: 0-1 row and column, 2-3 s
        // and t, 4-6 rest position, 7-9 rest normal, 10-12 deformed position, 13-15 deformed
        // normal. A change of order here needs the same change in the slices there.
        lines.push_back(Numbers({double(binding->GetElement()->GetRow()), double(binding->GetElement()->GetColumn()),
                                 binding->GetS(), binding->GetT(), record.position.x, record.position.y,
                                 record.position.z, record.normal.x, record.normal.y, record.normal.z, p.x, p.y, p.z,
                                 n.x, n.y, n.z}));
    }
    // The cloth has really moved in the frame, so the turn is not the identity.
    EXPECT_GT(moved, 0.05);
    // The model takes the vertex's offset from its point on the rest element, turns it by the
    // shortest rotation from the rest normal to the current one, and adds it to the same (s, t)
    // point on the current element. The normal gets the same rotation. One line comes back: worst
    // position error, worst normal error, number of vertices.
    const auto answer = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "from scipy.spatial.transform import Rotation\n"
        "lines = [l for l in sys.stdin.read().split('\\n') if l.strip()]\n"
        "rest = np.array(lines[0].split(), float).reshape(7, 16, 3)\n"
        "cur = np.array(lines[1].split(), float).reshape(7, 16, 3)\n"
        "def corners(net, R, C):\n"
        "    n = (C + 1) % 16\n"
        "    return net[R, C], net[R, n], net[R + 1, n], net[R + 1, C]\n"
        "def point(c, s, t):\n"
        "    c0, c1, c2, c3 = c\n"
        "    return 0.25 * ((1 + s) * ((1 + t) * c2 + (1 - t) * c1) + (1 - s) * ((1 + t) * c3 + (1 - t) * c0))\n"
        "def normal(c, s, t):\n"
        "    c0, c1, c2, c3 = c\n"
        "    ds = 0.25 * ((1 + t) * (c2 - c3) + (1 - t) * (c1 - c0))\n"
        "    dt = 0.25 * ((1 + s) * (c2 - c1) + (1 - s) * (c3 - c0))\n"
        "    n = np.cross(ds, dt)\n"
        "    return n / np.linalg.norm(n)\n"
        "def turn(a, b):\n"
        "    axis = np.cross(a, b)\n"
        "    if np.linalg.norm(axis) == 0.0:\n"
        "        return Rotation.identity()\n"
        "    axis = axis / np.linalg.norm(axis)\n"
        "    # The axis held still pins the shortest turn among those carrying a onto b.\n"
        "    r, _ = Rotation.align_vectors([b, axis], [a, axis])\n"
        "    return r\n"
        "wp = wn = 0.0\n"
        "for l in lines[2:]:\n"
        "    v = np.array(l.split(), float)\n"
        "    R, C, s, t = int(v[0]), int(v[1]), v[2], v[3]\n"
        "    rc, cc = corners(rest, R, C), corners(cur, R, C)\n"
        "    rot = turn(normal(rc, s, t), normal(cc, s, t))\n"
        "    p = rot.apply(v[4:7] - point(rc, s, t)) + point(cc, s, t)\n"
        "    wp = max(wp, np.abs(p - v[10:13]).max())\n"
        "    wn = max(wn, np.abs(rot.apply(v[7:10]) - v[13:16]).max())\n"
        "print(repr(wp), repr(wn), len(lines) - 2)\n",
        lines);
    ASSERT_EQ(answer.size(), 1u);
    const auto worst = Parse(answer[0]);
    ASSERT_EQ(worst.size(), 3u) << answer[0];
    // The count shows that every record was compared. With no vertices the script would report
    // errors of 0 and the two limits below would pass.
    EXPECT_EQ(size_t(worst[2]), records.size());
    EXPECT_LE(worst[0], 1e-12) << "position";
    EXPECT_LE(worst[1], 1e-12) << "normal";

    // Through the item's chain the mesh shows the bound positions (the mesh sits at the item's origin).
    rig.item->SetItemFilters({filter});
    // The update runs the filter chain and writes the mesh's vertex array. No step lies between
    // this and the new mesh filter below, so both see the same net.
    rig.item->Update();
    const auto& shown = mesh->GetVertexArray()->GetPositions();
    ASSERT_EQ(shown.size(), records.size());
    const auto again = std::dynamic_pointer_cast<VKCSkirtMeshDeformFilter>(filter->CreateMeshFilter(mesh));
    for (const auto& record : records) {
        const V3d p = again->GetBinding(uint32_t(record.index))->GetPosition();
        const Imath::V3f& s = shown[size_t(record.index)];
        // The shown positions are floats, whose spacing near 10 is about 1e-6, so the limit is far
        // wider than the 1e-12 used for the doubles above.
        EXPECT_NEAR(s.x, p.x, 1e-5);
        EXPECT_NEAR(s.y, p.y, 1e-5);
        EXPECT_NEAR(s.z, p.z, 1e-5);
    }
}

// No step is taken after Setup, so the current net equals the rest net, the turn is the identity,
// and the offset added back to its own element point returns the vertex up to rounding.
TEST(VelkorSkirtDeform, AnUndeformedNetGivesBackTheBoundVertex) {
    SkirtRig rig;
    ASSERT_TRUE(rig.manager->Setup(rig.preset));
    const auto mesh = rig.item->GetMeshes().at(0);
    const auto meshFilter =
        std::dynamic_pointer_cast<VKCSkirtMeshDeformFilter>(rig.manager->CreateDeformFilter()->CreateMeshFilter(mesh));
    for (const auto& record : rig.manager->GetVertexMap().at(mesh.get())) {
        const auto b = meshFilter->GetBinding(uint32_t(record.index));
        EXPECT_LT((b->GetPosition() - record.position).length(), 1e-12);
        EXPECT_LT((b->GetNormal() - record.normal).length(), 1e-12);
    }
}

// Many elements at exactly the same distance make the search order visible. The result has to be
// stable, since a vertex bound to another element would follow different net points.
TEST(VelkorSkirtNet, EqualDistancesBindToTheFirstElementInRowThenColumnOrder) {
    // Degenerate nets give exact distances: all points at the origin, or column 3 moved out along x.
    struct Case {
        const char* what;
        bool moveColumn3;
        V3d vertex;
        int row, column;
    };
    // In the first case all 96 elements lie at distance sqrt(14) from (1, 2, 3), and (0, 0) comes
    // first. In the second, the twelve elements touching column 3 have their nearest point at (50,
    // 0, 0), a distance of 10 from the vertex, and (0, 2) is the first of them in row, then column
    // order.
    const Case cases[] = {
        {"all elements at the origin", false, V3d(1, 2, 3), 0, 0},
        {"elements (r, 2) and (r, 3) reach x = 50", true, V3d(60, 0, 0), 0, 2},
    };
    for (const Case& c : cases) {
        VKDSkirtPresetNet preset;
        // A default preset net has its points at the origin, so only the moved column needs
        // setting.
        if (c.moveColumn3)
            for (int r = 0; r < preset.GetRowCount(); ++r) preset.SetPoint(r, 3, V3d(50, 0, 0));
        const auto net = CreateSkirtNet(preset, nullptr);
        const auto binding = net->FindBinding(c.vertex, V3d(0, 1, 0));
        ASSERT_TRUE(binding) << c.what;
        EXPECT_EQ(binding->GetElement()->GetRow(), c.row) << c.what;
        EXPECT_EQ(binding->GetElement()->GetColumn(), c.column) << c.what;
    }
}

// The numpy search shares no code with FindBinding and tests every corner triangle of every
// element, so a shortcut in the C++ search that skipped the right element would show up here.
TEST(VelkorSkirtNet, BindingsAreTheNearestElementsANumpySearchOfEveryTriangleFinds) {
    // A net a little longer than the mesh, so that no mesh ring lies on a seam between element rows; and
    // scattered points inside, outside, above and below it.
    skirttest::Cylinder cylinder, longer;
    longer.length += 0.1;
    const VKDSkirtPresetNet preset = skirttest::CylinderPreset(longer).GetNet();
    const auto net = CreateSkirtNet(preset, nullptr);
    std::vector<V3d> points;
    const auto mesh = skirttest::CylinderMesh(cylinder, V3d(0, 0, 0));
    for (const Imath::V3f& p : mesh->GetVertexArray()->GetPositions()) points.emplace_back(p.x, p.y, p.z);
    // A fixed seed and plain integer arithmetic give the same points on each run. The product
    // wraps modulo 2^64, which unsigned arithmetic defines, and the top 53 bits divided by 2^53
    // give a double from 0 up to, but not including, 1.
    uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(1ull << 53);
    };
    // Each of x and z falls in [-6, 6) and y in [1, 13).
    for (int i = 0; i < 300; ++i) points.emplace_back(-6 + 12 * next(), 1 + 12 * next(), -6 + 12 * next());
    std::ostringstream all;
    all.precision(17);
    for (const V3d& p : points) all << p.x << ' ' << p.y << ' ' << p.z << ' ';
    const auto answer = testkit::RunPython(kSkirtNearestQuadScript, {NetLine(preset), all.str()});
    // The script prints one line per vertex and then a line with its running time, hence the extra
    // one. The loop below stops before that last line.
    ASSERT_EQ(answer.size(), points.size() + 1);
    double worst = 0.0;
    size_t ties = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto v = Parse(answer[i]);
        ASSERT_EQ(v.size(), 4u) << answer[i];
        const auto b = net->FindBinding(points[i], V3d(0, 1, 0));
        ASSERT_TRUE(b);
        const auto other = net->GetElement(int(v[0]), int(v[1]));
        ASSERT_TRUE(other) << answer[i];
        // Elements are compared by identity. When they differ, s and t belong to different quads
        // and cannot be compared, so the test compares the two distances instead and goes on to
        // the next point.
        if (b->GetElement() != other) {
            // Only where the nearest point is shared (an edge or corner of both), rounding deciding.
            EXPECT_NEAR(b->GetElement()->ClosestOnRest(points[i]).distance, other->ClosestOnRest(points[i]).distance,
                        1e-12)
                << "point " << i;
            ++ties;
            continue;
        }
        // Both s and t are fractions of the quad running from -1 to 1, so one limit serves for the
        // two of them.
        const double off = std::max(std::fabs(b->GetS() - v[2]), std::fabs(b->GetT() - v[3]));
        EXPECT_LE(off, 1e-9) << "point " << i << " (" << points[i].x << ", " << points[i].y << ", " << points[i].z
                             << ") s " << b->GetS() << " t " << b->GetT() << " against " << answer[i];
        worst = std::max(worst, off);
    }
    EXPECT_LE(worst, 1e-9);
    // The mesh's own vertices never sit on a seam.
    EXPECT_LT(ties, 10u);
}

// Columns form a closed ring while rows have two ends. Seven rows of points make only six rows of
// elements, so the last point row has no element of its own and must be read from the lower
// corners of row 5.
TEST(VelkorSkirtNet, ElementsWrapAroundTheWaistAndPointRowSixReadsTheLastElementRow) {
    VKDSkirtPresetNet preset;
    // Each point gets different coordinates, so a swapped or shifted index cannot pass unnoticed:
    // point (6, 3), for example, is (3, -6, 9).
    for (int r = 0; r < preset.GetRowCount(); ++r)
        for (int c = 0; c < preset.GetColumnCount(); ++c) preset.SetPoint(r, c, V3d(c, -r, 0.5 * r * c));
    const auto net = CreateSkirtNet(preset, nullptr);
    EXPECT_EQ(net->GetColumnCount(), 16u);
    EXPECT_EQ(net->GetRowCount(), 7u);
    // The wrapped index must return the very same element and not an equal copy. Rows do not wrap:
    // -1 and 6 give null.
    EXPECT_EQ(net->GetElement(0, -1), net->GetElement(0, 15));
    EXPECT_EQ(net->GetElement(0, 16), net->GetElement(0, 0));
    EXPECT_FALSE(net->GetElement(-1, 0));
    EXPECT_FALSE(net->GetElement(6, 0));
    // The corners of element (r, c) run (r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c), so corner
    // 3 of element (5, 3) is point (6, 3).
    EXPECT_EQ(net->GetPoint(6, 3), net->GetElement(5, 3)->GetCorner(3));
    // Element (0, 15) closes the ring back onto column 0.
    EXPECT_EQ(net->GetElement(0, 15)->GetCorner(1), preset.GetPoint(0, 0));
    EXPECT_EQ(net->GetElement(0, 15)->GetCorner(2), preset.GetPoint(1, 0));
    const auto back = net->GetPreset();
    for (int r = 0; r < preset.GetRowCount(); ++r)
        for (int c = 0; c < preset.GetColumnCount(); ++c) EXPECT_EQ(back.GetPoint(r, c), preset.GetPoint(r, c));
    EXPECT_EQ(back.GetInitWorldLocation(), VKDLocation());
}

// Presets hold lengths in the character's units, while the solver works at a tenth of them here: a
// radius of 3 becomes 0.3 and a length of 20 becomes 2. The preset read back must still show the
// character's units.
TEST(VelkorSkirtCollision, LengthsReachTheSolverInSimulationUnits) {
    SkirtRig rig;
    VKDSkirtPresetCollision capsule;
    capsule.radius = 3.0;
    capsule.length = 20.0;
    capsule.boneName = GetHumanoidBoneNameById(2061); // another bone: slot 0 stays on the hips
    rig.preset.SetCollision(0, capsule);
    ASSERT_TRUE(rig.manager->Setup(rig.preset));
    const auto collision = std::dynamic_pointer_cast<VKCSkirtCollision>(rig.manager->GetCollision(0));
    ASSERT_TRUE(collision && collision->GetSolverCapsule());
    // The slot decides the bone: although the preset names another one, the capsule hangs from the
    // hips, and the preset read back below has a nil id in its bone name.
    EXPECT_EQ(collision->GetPlacement()->GetParent(), rig.Hips()->GetPlacement());
    const VKDShapeCapsule shape = collision->GetSolverCapsule()->GetShape();
    EXPECT_NEAR(shape.radius, 0.3, 1e-15);
    EXPECT_NEAR(shape.length, 2.0, 1e-15);
    // The test sets no stiffness, so this pins what a default collision preset hands to the
    // solver.
    EXPECT_NEAR(collision->GetSolverCapsule()->GetStiffness(), 1500.0, 1e-9);
    EXPECT_TRUE(collision->GetPreset().boneName.GetUuid().IsNil());
    EXPECT_EQ(collision->GetPreset().radius, 3.0);
}

// Slot 0 belongs to the hips and slots 1 to 4 to leg bones. A slot whose bone is absent stays
// null, adds nothing to the simulation and does not make Setup fail; an index past the last slot
// also gives null.
TEST(VelkorSkirtManager, CollisionSlotsFollowTheBonesTheCharacterHas) {
    SkirtRig withLegs, hipsOnly(false);
    ASSERT_TRUE(withLegs.manager->Setup(withLegs.preset));
    ASSERT_TRUE(hipsOnly.manager->Setup(hipsOnly.preset));
    for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(withLegs.manager->GetCollision(i)) << i;
    EXPECT_FALSE(withLegs.manager->GetCollision(5));
    EXPECT_TRUE(hipsOnly.manager->GetCollision(0));
    EXPECT_FALSE(hipsOnly.manager->GetCollision(1));
    EXPECT_EQ(withLegs.manager->GetSimulation()->GetCollisionCount(), 5u);
    EXPECT_EQ(hipsOnly.manager->GetSimulation()->GetCollisionCount(), 1u);
}

// A second Setup starts its collision slots afresh: a slot whose bone is gone by then is empty, not the
// earlier preset's collision.
TEST(VelkorSkirtManager, ASecondSetupKeepsNoSlotOfTheEarlierPreset) {
    SkirtRig rig;
    ASSERT_TRUE(rig.manager->Setup(rig.preset));
    ASSERT_TRUE(rig.manager->GetCollision(1));
    // The right leg (slots 1 and 3) leaves the skeleton.
    auto hips = rig.Hips();
    // The removal below goes by child index, so the hips must have exactly their two legs at this
    // point.
    ASSERT_TRUE(hips && hips->GetChildCount() == 2);
    ASSERT_TRUE(hips->RemoveChild(hips->GetChild(0)));
    ASSERT_TRUE(rig.manager->Setup(rig.preset));
    // Slots keep their numbers when others are empty: the left leg stays at 2 and 4 and does not
    // move up into the gaps.
    EXPECT_TRUE(rig.manager->GetCollision(0));
    EXPECT_FALSE(rig.manager->GetCollision(1));
    EXPECT_TRUE(rig.manager->GetCollision(2));
    EXPECT_FALSE(rig.manager->GetCollision(3));
    EXPECT_TRUE(rig.manager->GetCollision(4));
    // Three and not eight: the five collisions of the first Setup are not carried into the new
    // simulation.
    EXPECT_EQ(rig.manager->GetSimulation()->GetCollisionCount(), 3u);
}

// Two different states are tried: a manager that can find no frame, whose Setup fails, and one
// that has a frame but has not been set up yet. In both, calls must return a neutral answer
// without needing a simulation.
TEST(VelkorSkirtManager, WithoutASkirtFrameOrBeforeSetupNothingIsTouched) {
    // No "hips_bb_": no frame, so Setup refuses.
    auto root = skirttest::Bone(kRootGroupBone, V3d(0, 0, 0));
    root->AddChild(skirttest::Bone(2065, V3d(-1, 0, 0)));
    skirttest::Cylinder cylinder;
    VKCSkirtManager noFrame(skirttest::SkirtItem(root, cylinder));
    EXPECT_FALSE(noFrame.GetSkirtFrame());
    EXPECT_FALSE(noFrame.Setup(skirttest::CylinderPreset(cylinder)));
    EXPECT_FALSE(noFrame.GetNet());
    EXPECT_FALSE(noFrame.Step(1.0 / 60.0));
    EXPECT_EQ(noFrame.GetScale(), 1.0);
    // Neither call returns anything, so the test is that they come back at all and leave no
    // simulation behind.
    noFrame.Reset();
    noFrame.Settle();
    EXPECT_FALSE(noFrame.GetSimulation());

    SkirtRig rig;
    EXPECT_EQ(rig.manager->GetGravity(), 0.0);
    EXPECT_FALSE(rig.manager->Step(1.0 / 60.0));
    // A net given before Setup is dropped: no net comes into being, and the preset read back has
    // its points at the origin. Setup then takes the net from its own argument.
    rig.manager->SetNetPreset(rig.preset.GetNet());
    EXPECT_FALSE(rig.manager->GetNet());
    const VKDSkirtPresetNet fresh = rig.manager->GetNetPreset();
    EXPECT_EQ(fresh.GetPoint(3, 7), V3d(0, 0, 0));
    ASSERT_TRUE(rig.manager->Setup(rig.preset));
    EXPECT_EQ(rig.manager->GetNetPreset().GetPoint(3, 7), rig.preset.GetNet().GetPoint(3, 7));
    EXPECT_TRUE(rig.manager->Step(1.0 / 60.0));
}

// Two rigs are needed because each call changes its own net. The points are compared exactly,
// which holds only if both calls do the same arithmetic in the same order.
TEST(VelkorSkirtManager, RelaxGivesWhatSettleGives) {
    SkirtRig a, b;
    ASSERT_TRUE(a.manager->Setup(a.preset));
    ASSERT_TRUE(b.manager->Setup(b.preset));
    a.MoveHips(20);
    b.MoveHips(20);
    a.manager->Relax();
    b.manager->Settle();
    const auto na = a.manager->GetNetPreset(), nb = b.manager->GetNetPreset();
    // Two calls that did nothing would also agree, so at least one point must have left the preset
    // by more than 1e-3.
    bool moved = false;
    for (int r = 0; r < na.GetRowCount(); ++r)
        for (int c = 0; c < na.GetColumnCount(); ++c) {
            EXPECT_EQ(na.GetPoint(r, c), nb.GetPoint(r, c)) << r << ' ' << c;
            moved = moved || (na.GetPoint(r, c) - a.preset.GetNet().GetPoint(r, c)).length() > 1e-3;
        }
    EXPECT_TRUE(moved);
}

TEST(VelkorSkirtManager, GroundHeightReachesTheSimulationAtTheNextStep) {
    SkirtRig rig;
    ASSERT_TRUE(rig.manager->Setup(rig.preset));
    rig.manager->SetGroundHeight(4.0);
    EXPECT_EQ(rig.manager->GetSimulation()->GetGroundOffset(), 0.0);
    rig.manager->Step(1.0 / 60.0);
    EXPECT_NEAR(rig.manager->GetSimulation()->GetGroundOffset(), 0.4, 1e-12);
}

TEST(VelkorSkirtManager, AfterResetTheCornersAreThePresetPointsCarriedByTheMovedHips) {
    SkirtRig rig;
    ASSERT_TRUE(rig.manager->Setup(rig.preset));
    // Taken before the first move, since the preset points belong to this pose of the hips. The
    // carry in the script is measured from it.
    const VKDLocation hips0 = rig.Hips()->GetWorldLocation();
    for (int k = 1; k <= 30; ++k) {
        rig.MoveHips(k);
        rig.manager->Step(1.0 / 60.0);
    }
    // A jump from step 30 to step 60 without stepping the cloth. Reset has to drop both the swing
    // gathered so far and the distance of the jump.
    rig.MoveHips(60);
    rig.manager->Reset();
    const VKDLocation hips1 = rig.Hips()->GetWorldLocation();
    const auto net = rig.manager->GetNet();
    std::vector<std::string> lines;
    // Seven numbers: the position, then the quaternion with its scalar part first. The script
    // moves the scalar to the end, where scipy expects it.
    auto location = [](const VKDLocation& l) {
        const V3d& p = l.GetPosition();
        const Quatd& q = l.GetRotation();
        return Numbers({p.x, p.y, p.z, q.r, q.v.x, q.v.y, q.v.z});
    };
    lines.push_back(location(hips0) + location(hips1));
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 16; ++c) {
            const V3d& p = rig.preset.GetNet().GetPoint(r, c);
            // World points are compared because the net read in the skirt frame would not show
            // whether it went along with the hips.
            const V3d w = net->GetWorldPoint(r, c);
            lines.push_back(Numbers({p.x, p.y, p.z, w.x, w.y, w.z}));
        }
    // Row vectors: the frame sits where the item was, so a point goes p -> p inverse(H0) H1.
    const auto answer = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "from scipy.spatial.transform import Rotation\n"
        "lines = [l for l in sys.stdin.read().split('\\n') if l.strip()]\n"
        "h = np.array(lines[0].split(), float)\n"
        "def matrix(v):\n"
        "    m = np.eye(4)\n"
        "    m[:3, :3] = Rotation.from_quat([v[4], v[5], v[6], v[3]]).as_matrix().T\n"
        "    m[3, :3] = v[:3]\n"
        "    return m\n"
        "carry = np.linalg.inv(matrix(h[:7])) @ matrix(h[7:])\n"
        "worst = 0.0\n"
        "for l in lines[1:]:\n"
        "    v = np.array(l.split(), float)\n"
        "    w = (np.append(v[:3], 1.0) @ carry)[:3]\n"
        "    worst = max(worst, np.abs(w - v[3:6]).max())\n"
        "print(repr(worst))\n",
        lines);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_LE(std::stod(answer[0]), 1e-5);
}

// A zero time step must not be treated as nothing to do: the cloth's root still has to take up the
// new place of the hips, and the net has to go with it rigidly.
TEST(VelkorSkirtManager, AStepOfZeroMovesTheNetWithTheHips) {
    SkirtRig rig;
    ASSERT_TRUE(rig.manager->Setup(rig.preset));
    const auto net = rig.manager->GetNet();
    const V3d before = net->GetWorldPoint(3, 5), skirtBefore = rig.manager->GetNetPreset().GetPoint(3, 5);
    const V3d rootBefore = rig.manager->GetSimulation()->GetClothNet()->GetLocation().GetPosition();
    rig.MoveHips(25);
    ASSERT_TRUE(rig.manager->Step(0.0));
    const auto frame = rig.manager->GetSkirtFrame();
    const VKDLocation root = rig.manager->GetSimulation()->GetClothNet()->GetLocation();
    // The expected root is the frame's placement in simulation units, read after the move, the
    // same space as the cloth net's location.
    const VKDLocation expected = frame->GetSimulationLocation(frame->GetFramePlacement());
    EXPECT_LT((root.GetPosition() - expected.GetPosition()).length(), 1e-6);
    EXPECT_GT((root.GetPosition() - rootBefore).length(), 0.01) << "the root did not move";
    // No time passed: the net went along with the hips, unchanged in the skirt frame.
    EXPECT_GT((net->GetWorldPoint(3, 5) - before).length(), 0.1);
    EXPECT_LT((rig.manager->GetNetPreset().GetPoint(3, 5) - skirtBefore).length(), 1e-6);
}

TEST(VelkorSkirtManager, ANetThatGoesNonFiniteIsResetNotSpread) {
    // One net point thrown far out: the solver's forces on it overflow within a few steps.
    for (const double far : {1e21, 1e150}) {
        SkirtRig rig;
        VKDSkirtPresetNet net = rig.preset.GetNet();
        net.SetPoint(3, 5, V3d(far, 0, 0));
        rig.preset.SetNet(net);
        ASSERT_TRUE(rig.manager->Setup(rig.preset));
        for (int k = 0; k < 20; ++k) {
            rig.MoveHips(k);
            rig.item->Update();
            // The step must still report success, because a reset is part of its normal work and
            // not a failure.
            ASSERT_TRUE(rig.manager->Step(1.0 / 60.0));
            for (int row = 0; row < net.GetRowCount(); ++row)
                for (int column = 0; column < net.GetColumnCount(); ++column) {
                    // The whole net is checked after each step, since one non-finite point would
                    // reach its neighbours through the cloth's links in later steps.
                    const V3d p = rig.manager->GetNet()->GetWorldPoint(row, column);
                    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                        << far << " step " << k << " point " << row << "," << column;
                }
        }
    }
}
