// Property objects: the kind queries, the typed value moves and the float bridge of each kind, copies
// that carry the name, and the transform's decomposition and recomposition.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "velkor/rig/RyObj.h"

using namespace Velkor::RySys;
using N3DCore::N3DString;

TEST(VelkorRigPropertyObjects, KindQueriesAndIntegrality) {
    BoolObj b;
    IntObj i;
    FloatObj f;
    DoubleObj d;
    Vector3Obj v;
    QuatObj q;
    RyTransformObj t;
    // The transform answers null to the three queries, so code that sorts objects by them has to
    // handle it separately. IsIntegral holds for bool and int, not for the other kinds.
    struct Case {
        StructObj* object;
        bool single, vector, quat, integral;
    } cases[] = {
        {&b, true, false, false, true},   {&i, true, false, false, true},    {&f, true, false, false, false},
        {&d, true, false, false, false},  {&v, false, true, false, false},   {&q, false, false, true, false},
        {&t, false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.object->AsStructSingleObj() != nullptr, c.single);
        EXPECT_EQ(c.object->AsVector3Obj() != nullptr, c.vector);
        EXPECT_EQ(c.object->AsQuatObj() != nullptr, c.quat);
        EXPECT_EQ(c.object->IsIntegral(), c.integral);
    }
}

TEST(VelkorRigPropertyObjects, FloatBridge) {
    // The threshold for true is 1, not nonzero: 0.999 and -3 both store false. A NaN fails any
    // ordered comparison and ends up false too.
    struct BoolCase {
        float in;
        bool stored;
    } boolCases[] = {{0.999f, false}, {1.0f, true}, {7.5f, true}, {0.5f, false}, {-3.0f, false},
                     {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const auto& c : boolCases) {
        // Starts from the opposite value, so a SetFloat that did nothing would fail.
        BoolObj b(!c.stored);
        b.SetFloat(c.in);
        EXPECT_EQ(b.Get(), c.stored) << c.in;
        EXPECT_EQ(b.GetFloat(), c.stored ? 1.0f : 0.0f) << c.in;
    }
    // Fractions are cut toward zero, values beyond the range stop at the limits, so 1e10 gives
    // 2147483647, and NaN gives 0. Such inputs need handling before the conversion, since a plain
    // C++ cast of an out-of-range float or a NaN to int32_t is undefined.
    struct IntCase {
        float in;
        int32_t stored;
    } intCases[] = {{-2.7f, -2}, {2.7f, 2}, {0.0f, 0}, {-0.5f, 0}, {1e10f, std::numeric_limits<int32_t>::max()},
                    {-1e10f, std::numeric_limits<int32_t>::min()}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : intCases) {
        IntObj i(7);
        i.SetFloat(c.in);
        EXPECT_EQ(i.Get(), c.stored) << c.in;
    }
    IntObj i(-5);
    EXPECT_EQ(i.GetFloat(), -5.0f);
    DoubleObj d(0.1);
    EXPECT_EQ(d.GetFloat(), 0.1f);
    double full = 0;
    EXPECT_TRUE(d.GetValue(full));
    EXPECT_EQ(full, 0.1) << "GetValue gives the full double";
    d.SetFloat(0.1f);
    // The bridge carries single precision: 0.1f widened is about 0.1000000015, so a double set
    // this way does not get its 0.1 back.
    EXPECT_EQ(d.Get(), double(0.1f));
    FloatObj f(0.25f);
    f.SetFloat(-1.5f);
    EXPECT_EQ(f.GetFloat(), -1.5f);
}

TEST(VelkorRigPropertyObjects, ValuesMoveOnlyInTheirKindsWidth) {
    std::unique_ptr<StructObj> objects[] = {std::make_unique<BoolObj>(true), std::make_unique<IntObj>(41),
                                            std::make_unique<FloatObj>(2.5f), std::make_unique<DoubleObj>(-3.25),
                                            std::make_unique<Vector3Obj>(1, 2, 3), std::make_unique<QuatObj>()};
    // Each object answers exactly one width; the others leave the caller's storage alone.
    for (size_t k = 0; k < std::size(objects); ++k) {
        StructObj& o = *objects[k];
        bool b = false;
        int32_t i = -1;
        float f = -1;
        double d = -1;
        std::array<double, 3> v{-1, -1, -1};
        std::array<double, 4> q{-1, -1, -1, -1};
        // The argument's type picks the overload, and a span's fixed length separates three
        // doubles from four. The sum counts acceptances, so a kind that also converted to a second
        // width would give 2.
        const int answered = int(o.GetValue(b)) + int(o.GetValue(i)) + int(o.GetValue(f)) + int(o.GetValue(d)) +
                             int(o.GetValue(std::span<double, 3>(v))) + int(o.GetValue(std::span<double, 4>(q)));
        EXPECT_EQ(answered, 1) << k;
    }
    bool b = false;
    EXPECT_TRUE(objects[0]->GetValue(b));
    EXPECT_TRUE(b);
    int32_t i = 0;
    EXPECT_TRUE(objects[1]->SetValue(int32_t(-9)));
    objects[1]->GetValue(i);
    EXPECT_EQ(i, -9);
    EXPECT_FALSE(objects[1]->SetValue(2.0)) << "a double does not reach an integer";
    objects[1]->GetValue(i);
    EXPECT_EQ(i, -9);
    const std::array<double, 3> nv{4, 5, 6};
    EXPECT_TRUE(objects[4]->SetValue(std::span<const double, 3>(nv)));
    EXPECT_EQ(objects[4]->AsVector3Obj()->Get(), V3d(4, 5, 6));
    std::array<double, 4> q{};
    // q starts as zeros, so the 1 must come from the object: the identity, with w first.
    objects[5]->GetValue(std::span<double, 4>(q));
    EXPECT_EQ(q, (std::array<double, 4>{1, 0, 0, 0}));
    const std::array<double, 4> nq{0.5, 0.5, 0.5, 0.5};
    objects[5]->SetValue(std::span<const double, 4>(nq));
    EXPECT_EQ(objects[5]->AsQuatObj()->Get(), Quatd(0.5, 0.5, 0.5, 0.5));
}

TEST(VelkorRigPropertyObjects, QuatObjDefaultsAndItsBoneIsNotItsValue) {
    QuatObj q;
    EXPECT_EQ(q.Get(), Quatd(1, 0, 0, 0));
    EXPECT_TRUE(q.GetBone().GetUuid().IsNil());
    const Velkor::VKDName bone(Zantor::ZTString("hips_bb_"));
    q.SetBone(bone);
    const std::array<double, 4> nq{0, 1, 0, 0};
    // The value is written after the bone, so a SetValue that reset the bone would show in the
    // next check.
    q.SetValue(std::span<const double, 4>(nq));
    EXPECT_TRUE(q.GetBone().Equals(bone));
    const QuatObj copy(q);
    EXPECT_TRUE(copy.GetBone().Equals(bone));
    EXPECT_TRUE(copy.GetBone().TextEquals(bone));
    EXPECT_EQ(copy.Get(), Quatd(0, 1, 0, 0));
}

TEST(VelkorRigPropertyObjects, TransformDefaultsValueAndMatrix) {
    RyTransformObj t;
    EXPECT_EQ(t.GetMatrix(), M44d());
    EXPECT_EQ(t.Scale().Get(), V3d(1, 1, 1));
    EXPECT_EQ(t.Rotation().Get(), V3d(0, 0, 0));
    EXPECT_EQ(t.Translation().Get(), V3d(0, 0, 0));
    t.SetMatrix(M44d());
    EXPECT_EQ(t.Scale().Get(), V3d(1, 1, 1));
    EXPECT_EQ(t.Rotation().Get(), V3d(0, 0, 0));
    EXPECT_EQ(t.Translation().Get(), V3d(0, 0, 0));

    // The nine doubles are scale, rotation in degrees and translation, in that order.
    const std::array<double, 9> nine{2, 3, 4, 10, 20, 30, 7, 8, 9};
    EXPECT_TRUE(t.SetValue(std::span<const double, 9>(nine)));
    EXPECT_EQ(t.Scale().Get(), V3d(2, 3, 4));
    EXPECT_EQ(t.Rotation().Get(), V3d(10, 20, 30));
    EXPECT_EQ(t.Translation().Get(), V3d(7, 8, 9));
    EXPECT_EQ(t.GetMatrix(), M44d()) << "SetValue leaves the matrix";
    std::array<double, 3> untouched{-1, -1, -1};
    EXPECT_FALSE(t.GetValue(std::span<double, 3>(untouched)));
    EXPECT_EQ(untouched, (std::array<double, 3>{-1, -1, -1}));

    // Composing: the rotation in degrees with the rig's factor, rows scaled, translation in row 3.
    const M44d m = t.UpdateMatrix();
    M44d expected = MatrixFromEulerDegrees(10, 20, 30);
    for (int c = 0; c < 3; ++c) {
        expected[0][c] *= 2;
        expected[1][c] *= 3;
        expected[2][c] *= 4;
    }
    expected[3][0] = 7;
    expected[3][1] = 8;
    expected[3][2] = 9;
    EXPECT_EQ(m, expected);
    EXPECT_EQ(t.GetMatrix(), expected);

    // SetMatrix splits the matrix and keeps it as given, sheared or not.
    M44d sheared = expected;
    // The 0.25 leaves rows 0 and 1 no longer perpendicular, which scale, rotation and translation
    // cannot rebuild. An UpdateMatrix after such a SetMatrix composes from the parts and would
    // lose the shear.
    sheared[1][0] += 0.25;
    RyTransformObj s;
    s.SetMatrix(sheared);
    EXPECT_EQ(s.GetMatrix(), sheared);
    EXPECT_NEAR(s.Translation().Get().y, 8, 0);
    RyTransformObj r;
    r.SetMatrix(expected);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r.Scale().Get()[k], V3d(2, 3, 4)[k], 1e-12);
        // Looser than the scale, because degrees go in by one rounded factor and come out by
        // another: 30 degrees returns about 3e-6 low.
        EXPECT_NEAR(r.Rotation().Get()[k], V3d(10, 20, 30)[k], 1e-5);
    }
}

TEST(VelkorRigPropertyObjects, CopiesCarryNamesAndLabels) {
    DoubleObj a(1.5);
    a.SetName(N3DString("ArmCap"));
    const uint8_t bytes[] = {1, 2, 3};
    a.SetData(Zantor::ZTData(bytes, 3));
    DoubleObj b(a);
    EXPECT_TRUE(b.GetName().Equals(a.GetName()));
    EXPECT_EQ(b.GetData().GetSize(), 3);
    EXPECT_EQ(b.Get(), 1.5);
    // Renaming the copy must leave the source's name alone, so a copy cannot merely refer to the
    // name it was made from.
    b.SetName(N3DString("LegCap"));
    EXPECT_FALSE(b.GetName().Equals(a.GetName()));
    Vector3Obj v(1, 2, 3), w;
    v.SetName(N3DString("OffsetTranslation"));
    w = v;
    EXPECT_TRUE(w.GetName().Equals(N3DString("OffsetTranslation")));
    EXPECT_EQ(w.Get(), V3d(1, 2, 3));
    RyTransformObj t;
    t.Rotation().SetName(N3DString("inner"));
    t.Rotation().Set(V3d(0, 45, 0));
    // Copying a transform has to copy its parts whole, with the names they carry as well as their
    // values.
    const RyTransformObj u(t);
    EXPECT_TRUE(u.Rotation().GetName().Equals(N3DString("inner")));
    EXPECT_EQ(u.Rotation().Get(), V3d(0, 45, 0));
    // Addresses are compared, not text: the label is the name object itself, so SetName changes
    // both at once.
    for (const RyObj* o : {static_cast<const RyObj*>(&a), static_cast<const RyObj*>(&w)})
        EXPECT_EQ(&o->GetLabel(), &o->GetName());
}
