// The cloth solver's property objects and transforms: decomposition and angles against transforms3d's
// static xyz angles, recomposition, the gimbal cases and the two tolerances; the plane carried by a
// matrix against numpy; the colliders' particle and edge tests against numpy.
#include <gtest/gtest.h>

#include <cmath>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKDShapes.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/physics/RyClothSolver.h"

using namespace Velkor::RyCloth;
using velkortest::ExpectNear;
using velkortest::Join;
using velkortest::MatrixFields;
using velkortest::Parse;

namespace {

M44d Composed(const V3d& degrees, const V3d& scale, const V3d& translation) {
    RyTransformObj t;
    t.Scale().Set(scale);
    t.Rotation().Set(degrees);
    t.Translation().Set(translation);
    return t.ComposeMatrix();
}

} // namespace

TEST(VelkorClothObjects, DecomposeAgreesWithTransforms3d) {
    velkortest::RandomLocations random;
    std::vector<M44d> matrices;
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        const V3d degrees(random.Uniform(-179, 179), random.Uniform(-89, 89), random.Uniform(-179, 179));
        V3d scale(random.Uniform(0.3, 3), random.Uniform(0.3, 3), random.Uniform(0.3, 3));
        if (i % 3 == 0) scale.x = -scale.x;
        matrices.push_back(Composed(degrees, scale, V3d(random.Uniform(-5, 5), random.Uniform(-5, 5), 1.0)));
        lines.push_back(Join(MatrixFields(matrices.back())));
    }
    // transforms3d works on column vectors: the row-vector rotation transposed, the x axis unmirrored.
    const auto expected = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "from transforms3d.euler import mat2euler\n"
        "for line in sys.stdin:\n"
        "    m = np.array(list(map(float, line.split()))).reshape(4, 4)\n"
        "    r = m[:3, :3].copy()\n"
        "    if np.dot(np.cross(r[0], r[1]), r[2]) < 0:\n"
        "        r[0] = -r[0]\n"
        "    r = r / np.linalg.norm(r, axis=1)[:, None]\n"
        "    print(' '.join(repr(float(np.degrees(a))) for a in mat2euler(r.T, 'sxyz')))\n",
        lines);
    ASSERT_EQ(expected.size(), matrices.size());
    for (size_t i = 0; i < matrices.size(); ++i) {
        V3d s, degrees, t;
        DecomposeMatrix(matrices[i], s, degrees, t);
        ExpectNear({degrees.x, degrees.y, degrees.z}, Parse(expected[i]), 1e-9, "angles " + lines[i]);
        ExpectNear(MatrixFields(Composed(degrees, s, t)), MatrixFields(matrices[i]), 1e-12, "recomposed " + lines[i]);
        if (i % 3 == 0) {
            EXPECT_LT(s.x, 0.0);
        }
        const V3d fromMatrix = AnglesFromMatrix(Composed(degrees, V3d(1, 1, 1), t));
        ExpectNear({fromMatrix.x, fromMatrix.y, fromMatrix.z}, Parse(expected[i]), 1e-9, "AnglesFromMatrix " + lines[i]);
    }
}

TEST(VelkorClothObjects, TransformEdgeCases) {
    RyTransformObj fresh;
    EXPECT_EQ(fresh.ComposeMatrix(), M44d());
    V3d s, r, t;
    DecomposeMatrix(Composed(V3d(30, 40, 50), V3d(1, 1, 1), V3d(1, 2, 3)), s, r, t);
    ExpectNear({r.x, r.y, r.z, s.x, s.y, s.z, t.x, t.y, t.z}, {30, 40, 50, 1, 1, 1, 1, 2, 3}, 1e-12, "round trip");
    // Exactly 90 degrees about y: the gimbal case, x takes the combined turn and z is 0.
    DecomposeMatrix(Composed(V3d(0, 90, 0), V3d(1, 1, 1), V3d(0, 0, 0)), s, r, t);
    ExpectNear({r.x, r.y, r.z}, {0, 90, 0}, 1e-12, "gimbal");
    DecomposeMatrix(Composed(V3d(20, 90, 15), V3d(1, 1, 1), V3d(0, 0, 0)), s, r, t);
    EXPECT_NEAR(r.y, 90, 1e-9);
    EXPECT_EQ(r.z, 0.0);
    ExpectNear(MatrixFields(Composed(r, V3d(1, 1, 1), V3d(0, 0, 0))),
               MatrixFields(Composed(V3d(20, 90, 15), V3d(1, 1, 1), V3d(0, 0, 0))), 1e-12, "combined into x");
    // An axis with |X.z| between 1 - 1e-4 and 1 - 1e-6: gimbal for the angles, general for the decomposition.
    const double iz = 1.0 - 1e-5;
    const M44d between = Composed(V3d(10, -std::asin(iz) * 180 / M_PI, 25), V3d(1, 1, 1), V3d(0, 0, 0));
    EXPECT_EQ(AnglesFromMatrix(between).z, 0.0) << "gimbal case";
    DecomposeMatrix(between, s, r, t);
    EXPECT_NEAR(r.z, 25.0, 1e-6) << "general case";
    // The value moves: nine doubles into the vectors, nothing out.
    RyTransformObj value;
    const std::array<double, 9> nine{2, 2, 2, 1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(value.SetValue(std::span<const double, 9>(nine)));
    EXPECT_EQ(value.GetMatrix(), M44d());
    EXPECT_EQ(value.Rotation().Get(), V3d(1, 2, 3));
    DoubleObj d(2.5);
    double out = 0;
    EXPECT_TRUE(d.GetValue(out));
    EXPECT_EQ(out, 2.5);
    EXPECT_EQ(d.AsStructSingleObj(), &d);
    EXPECT_FALSE(d.IsIntegral());
}

TEST(VelkorClothObjects, PlanesAndCollidersAgreeWithNumpy) {
    velkortest::RandomLocations random;
    std::vector<std::string> lines;
    struct Case {
        V3d n;
        double d;
        M44d m;
        V3d p, prev, centre, prevCentre, q, qPrev;
        double r;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 120; ++i) {
        Case c;
        c.n = V3d(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1)).normalized();
        c.d = random.Uniform(-3, 3);
        c.m = Composed(V3d(random.Uniform(-90, 90), random.Uniform(-80, 80), random.Uniform(-90, 90)),
                       V3d(random.Uniform(0.5, 2), random.Uniform(0.5, 2), random.Uniform(0.5, 2)),
                       V3d(random.Uniform(-2, 2), random.Uniform(-2, 2), random.Uniform(-2, 2)));
        c.r = random.Uniform(0.5, 1.5);
        c.centre = V3d(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1));
        // Slow and fast spheres, particles inside and outside.
        c.prevCentre = c.centre - V3d(random.Uniform(-1, 1), 0, random.Uniform(-1, 1)) * (i % 2 ? 1.5 : 0.05);
        c.p = c.centre + V3d(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1)) * c.r;
        c.prev = c.p - V3d(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1)) * (i % 3 ? 2.0 : 0.01);
        c.q = c.p + V3d(random.Uniform(-0.5, 0.5), random.Uniform(0.2, 0.6), 0);
        c.qPrev = c.q - (c.p - c.prev);
        cases.push_back(c);
        std::vector<double> f = {c.n.x, c.n.y, c.n.z, c.d};
        const auto mf = MatrixFields(c.m);
        f.insert(f.end(), mf.begin(), mf.end());
        for (const V3d& v : {c.p, c.prev, c.centre, c.prevCentre, c.q, c.qPrev}) f.insert(f.end(), {v.x, v.y, v.z});
        f.push_back(c.r);
        lines.push_back(Join(f));
    }
    // A sphere of stiffness 1500, particle mass 0.1: the force on the particle and on its up neighbour. Half
    // impulses go to left, right and lower neighbours only, so only the edge's spread from q reaches p.
    const auto expected = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "def hit(P, P0, c, c0, R, k, m):\n"
        "    rel = (P - P0) - (c - c0)\n"
        "    if (0.6 * R) ** 2 > rel @ rel:\n"
        "        d = P - c\n"
        "        L = np.linalg.norm(d)\n"
        "        return d * ((R - L) * k * m / L) if L < R else np.zeros(3), None\n"
        "    p0 = P0 - c0\n"
        "    a, b, cc = rel @ rel, 2 * (p0 @ rel), p0 @ p0 - R * R\n"
        "    disc = b * b - 4 * a * cc\n"
        "    if disc >= 0:\n"
        "        t = (-b - np.sqrt(disc)) / (2 * a)\n"
        "        if 0 <= t <= 1:\n"
        "            J = -k * m * (1 - t)\n"
        "            return J * rel, 0.5 * J * rel\n"
        "    return np.zeros(3), None\n"
        "for line in sys.stdin:\n"
        "    v = np.array(list(map(float, line.split())))\n"
        "    n, d, M = v[0:3], v[3], v[4:20].reshape(4, 4)\n"
        "    P, P0, c, c0, Q, Q0 = (v[20 + 3 * i:23 + 3 * i] for i in range(6))\n"
        "    R = v[38]\n"
        "    pts = np.array([n * d, n * d + np.cross(n, [0, 1, 0]), n * d + np.cross(n, [1, 0, 0])])\n"
        "    h = np.hstack([pts, np.ones((3, 1))]) @ M\n"
        "    w = h[:, :3] / h[:, 3:]\n"
        "    n2 = np.cross(w[1] - w[0], w[2] - w[0]) if np.dot(np.cross(pts[1] - pts[0], pts[2] - pts[0]), n) > 0 else np.cross(w[2] - w[0], w[1] - w[0])\n"
        "    n2 = n2 / np.linalg.norm(n2)\n"
        "    fp, spread = hit(P, P0, c, c0, R, 1500.0, 0.1)\n"
        "    E, E0 = 0.5 * Q + 0.5 * P, 0.5 * Q0 + 0.5 * P0\n"
        "    fe, espread = hit(E, E0, c, c0, R, 1500.0, 0.1)\n"
        "    fp, fq = fp + fe, fe.copy()\n"
        "    if espread is not None:\n"
        "        fp = fp + espread\n"
        "    print(' '.join(repr(float(x)) for x in list(n2) + [float(n2 @ w[0])] + list(fp) + list(fq)))\n",
        lines);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto v = Parse(expected[i]);
        ASSERT_EQ(v.size(), 10u);
        V3d n;
        double d;
        Velkor::TransformPlane(c.n, c.d, c.m, n, d);
        ExpectNear({n.x, n.y, n.z, d}, {v.begin(), v.begin() + 4}, 1e-9, "plane " + lines[i]);
        // The particle p with q as its up neighbour (q sees p as its down neighbour, which takes spread).
        auto shape = std::make_unique<ColiSphere>();
        shape->radius.SetDouble(c.r);
        shape->stiffness.SetDouble(1500.0);
        ClothCollisionSphere sphere(std::move(shape));
        sphere.previousCentre = c.prevCentre;
        sphere.centre = c.centre;
        sphere.motion = c.centre - c.prevCentre;
        ClothParticle p, q;
        p.SetLink(kUp, &q);
        p.position = c.p;
        p.previousPosition = c.prev;
        p.displacement = c.p - c.prev;
        q.position = c.q;
        q.previousPosition = c.qPrev;
        sphere.Collide(p, 0.1);
        ExpectNear({p.force.x, p.force.y, p.force.z, q.force.x, q.force.y, q.force.z}, {v.begin() + 4, v.end()}, 1e-9,
                   "sphere " + lines[i]);
    }
}

TEST(VelkorClothObjects, CollidersEdgeCases) {
    // Ground: on the plane nothing; 0.1 below a plane of stiffness 1500 with mass 0.1: 15 up, velocity x 0.6.
    auto ground = ClothCollisionPlane::Create(0, 1, 0, 0, 1500.0);
    ground->Update();
    ClothParticle on, below;
    on.velocity = below.velocity = V3d(1, -1, 0);
    below.position = V3d(0, -0.1, 0);
    ground->Collide(on, 0.1);
    ground->Collide(below, 0.1);
    EXPECT_EQ(on.force, V3d(0, 0, 0));
    EXPECT_EQ(on.velocity, V3d(1, -1, 0));
    EXPECT_NEAR(below.force.y, 15.0, 1e-12);
    EXPECT_NEAR(below.velocity.x, 0.6, 1e-15);

    // A capsule of length 0 acts as a sphere of its radius.
    for (double length : {0.0, 4.0}) {
        auto shape = std::make_unique<ColiCapsule>();
        shape->radius.SetDouble(1.0);
        shape->length.SetDouble(length);
        shape->stiffness.SetDouble(1500.0);
        ClothCollisionCapsule capsule(std::move(shape));
        capsule.Reset();
        capsule.Update();
        ClothParticle p;
        p.position = p.previousPosition = V3d(0.5, 0.5, 0);
        capsule.Collide(p, 0.1);
        const V3d d = length == 0 ? V3d(0.5, 0.5, 0) : V3d(0.5, 0, 0);
        const V3d expected = d * ((1.0 - d.length()) * 1500.0 * 0.1 / d.length());
        ExpectNear({p.force.x, p.force.y, p.force.z}, {expected.x, expected.y, expected.z}, 1e-12,
                   "length " + std::to_string(length));
        // Far beyond an end, the closest point is the end of the axis segment.
        ClothParticle far;
        far.position = far.previousPosition = V3d(0.0, length / 2 + 0.7, 0);
        capsule.Collide(far, 0.1);
        EXPECT_NEAR(far.force.y, 0.3 * 1500.0 * 0.1, 1e-12);
    }

    // A fast particle that started inside gets nothing from the swept test (t < 0).
    auto shape = std::make_unique<ColiSphere>();
    shape->radius.SetDouble(1.0);
    shape->stiffness.SetDouble(1500.0);
    ClothCollisionSphere sphere(std::move(shape));
    sphere.Reset();
    ClothParticle inside;
    inside.previousPosition = V3d(0.1, 0, 0);
    inside.position = V3d(3, 0, 0);
    inside.displacement = inside.position - inside.previousPosition;
    sphere.Collide(inside, 0.1);
    EXPECT_EQ(inside.force, V3d(0, 0, 0));
    // A sphere moving with the particle takes the static test even deep inside.
    sphere.previousCentre = V3d(-5, 0, 0);
    sphere.centre = V3d(0, 0, 0);
    sphere.motion = V3d(5, 0, 0);
    ClothParticle riding;
    riding.position = V3d(0.2, 0, 0);
    riding.previousPosition = V3d(-4.8, 0, 0);
    riding.displacement = V3d(5, 0, 0);
    sphere.Collide(riding, 0.1);
    EXPECT_NEAR(riding.force.x, 0.8 * 1500.0 * 0.1 / 0.2 * 0.2, 1e-9);
}
