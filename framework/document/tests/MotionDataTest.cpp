/*
 * Checks the motion data layer from the bottom up: time ranges, clips that map timeline time to
 * source time, transitions, animation lists, and the motion data that joins named values to
 * curves. Curves are looked up by name and axis together, and the later tests record values into
 * such curves and read them back by the same pair. Copies are examined by comparing shared
 * pointers, since unequal pointers with equal contents show a deep clone. The offset matrix is
 * compared with SciPy through a Python process, and the name-order cursor with the list's own
 * search.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/animation/ZTMotionClip.h"
#include "framework/document/animation/ZTMotionData.h"
#include "framework/document/tests/AnimationTestSupport.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using animation_test::Key;
using animation_test::Range;

namespace {

// Returns a curve without keys. Name and axis are set before it goes into a list, because that
// pair decides whether AddAnimation appends it or replaces a curve already there.
std::shared_ptr<ZTAnimationFCurve> FCurve(const char* name, int32_t axis) {
    auto c = std::make_shared<ZTAnimationFCurve>();
    c->SetName(name);
    c->SetAxis(axis);
    return c;
}

// A small payload whose Clone builds a new object from the value. A cloned clip can then be told
// from one that shares its extension by address, and the number shows that the contents came
// along.
class Extension : public ZTExtMotionData {
public:
    explicit Extension(int v) : value(v) {}
    std::shared_ptr<ZTExtMotionData> Clone() const override { return std::make_shared<Extension>(value); }
    int value;
};

} // namespace

TEST(TimeRange, Operations) {
    // The range is half-open: its start 2 is inside, while its end 5 is outside although 4.999
    // still belongs to it. Two ranges that meet at 5 therefore do not both contain it.
    STimeRange r = Range(2, 5);
    EXPECT_EQ(r.GetLength(), 3.0);
    EXPECT_TRUE(r.Contains(2) && r.Contains(4.999));
    EXPECT_FALSE(r.Contains(5) || r.Contains(1.999));
    r.Clear();
    EXPECT_EQ(r.GetStart(), 0.0);
    EXPECT_EQ(r.GetEnd(), 0.0);
}

TEST(MotionClip, MapTimeAndSpeed) {
    ZTMotionClip clip("c");
    // The timeline is 60 long and the source 30, so the speed is 30 / 60 = 0.5. Time 130 lies 30
    // into the clip and maps to 0 + 30 * 0.5 = 15. Time 170 gives 70 * 0.5 = 35, which MapTime
    // clamps to the source end 30 and MapTimeUnclamped returns as it is. Time 90 would give -5 and
    // is clamped to 0.
    clip.SetTimelineRange(Range(100, 160));
    clip.SetSourceRange(Range(0, 30));
    EXPECT_EQ(clip.MapTime(90), 0.0);
    EXPECT_EQ(clip.MapTime(130), 15.0);
    EXPECT_EQ(clip.MapTime(170), 30.0);
    EXPECT_EQ(clip.MapTimeUnclamped(170), 35.0);
    EXPECT_EQ(clip.GetSpeed(), 0.5);
    EXPECT_EQ(clip.GetSourceStart(), 0.0);
    EXPECT_EQ(clip.GetSourceEnd(), 30.0);

    ZTMotionClip tiny("t");
    // A timeline this short counts as having no length, so the mapping does not divide by it. The
    // end 10.000001 still gives the source start 4, where plain interpolation would reach 8; a
    // time clearly past the end gives 8.
    tiny.SetTimelineRange(Range(10, 10.000001));
    tiny.SetSourceRange(Range(4, 8));
    EXPECT_EQ(tiny.MapTime(10), 4.0);
    EXPECT_EQ(tiny.MapTime(10.000001), 4.0);
    EXPECT_EQ(tiny.MapTime(11), 8.0);
}

TEST(MotionClip, CloneIsDeepAndAdditionalDataReplaces) {
    auto clip = std::make_shared<ZTMotionClip>("walk");
    clip->SetTimelineRange(Range(0, 60));
    clip->SetSourceRange(Range(5, 30));
    auto transition = std::make_shared<ZTStandardMotionTransition>();
    transition->SetRange(-4, 4);
    clip->SetTransition(transition);
    clip->GetMotionData()->GetNamedValues()->Add(std::make_shared<ZTNamedDoubleValue>("x", 1.0));
    clip->GetMotionData()->SetExtension(std::make_shared<Extension>(7));
    ZTMotionClip::AdditionalData data;
    data["k"] = "v";
    clip->SetAdditionalData(data);
    clip->SetAdditionalData(clip->GetAdditionalData()); // its own map: nothing changes
    ASSERT_EQ(clip->GetAdditionalData().size(), 1u);

    auto copy = clip->Clone();
    EXPECT_TRUE(ZTString::IsEqual(copy->GetName(), "walk"));
    EXPECT_NE(copy->GetMotionData(), clip->GetMotionData());
    EXPECT_NE(copy->GetMotionData()->FindValue("x"), clip->GetMotionData()->FindValue("x"));
    // The cast succeeds just when the copy kept the concrete type, which needs the virtual Clone
    // of the extension. The assertion after it guards the read of the value.
    auto* ext = dynamic_cast<Extension*>(copy->GetMotionData()->GetExtension().get());
    ASSERT_TRUE(ext);
    EXPECT_NE(copy->GetMotionData()->GetExtension(), clip->GetMotionData()->GetExtension());
    EXPECT_EQ(ext->value, 7);
    ASSERT_TRUE(copy->GetTransition());
    EXPECT_NE(copy->GetTransition(), clip->GetTransition());
    EXPECT_EQ(copy->GetTransition()->GetRange().start, -4.0);
    EXPECT_EQ(copy->GetSourceRange().start, 5.0);
    EXPECT_EQ(copy->GetTimelineRange().end, 60.0);
    EXPECT_TRUE(ZTString::IsEqual(copy->GetAdditionalData().at("k"), "v"));

    // Setting another map replaces the old one and does not merge with it: the size becomes 2, not
    // 3, and "k" is gone.
    ZTMotionClip::AdditionalData other;
    other["a"] = "1";
    other["b"] = "2";
    clip->SetAdditionalData(other);
    EXPECT_EQ(clip->GetAdditionalData().size(), 2u);
    EXPECT_EQ(clip->GetAdditionalData().count("k"), 0u);
}

TEST(MotionTransition, DisabledReportsTheEmptyRange) {
    ZTStandardMotionTransition t;
    EXPECT_EQ(t.GetRange().start, -8.0);
    EXPECT_EQ(t.GetRange().end, 16.0);
    t.SetRange(-2, 6);
    // Disabling changes what GetRange reports but keeps the stored limits, so -2 and 6 come back
    // on enabling. The clone is taken while the transition is disabled; enabling it later shows
    // that Clone copied the stored limits and not the reported 0 to 0.
    t.SetEnabled(0);
    EXPECT_EQ(t.GetRange().start, 0.0);
    EXPECT_EQ(t.GetRange().end, 0.0);
    auto clone = t.Clone();
    EXPECT_FALSE(clone->IsEnabled());
    t.SetEnabled(1);
    EXPECT_EQ(t.GetRange().start, -2.0);
    EXPECT_EQ(t.GetRange().end, 6.0);
    clone->SetEnabled(1);
    EXPECT_EQ(clone->GetRange().end, 6.0);
}

TEST(AnimationList, FindAddAndClone) {
    auto list = std::make_shared<ZTAnimationList>("Root");
    auto first = FCurve("Arm", 1);
    list->AddAnimation(first);
    list->AddAnimation(FCurve("Arm", 2));
    // The same name and axis as the first curve, so it takes that curve's place. "arm" differs
    // from "Arm" by case and is appended, which is why four additions leave three curves.
    auto replacement = FCurve("Arm", 1);
    list->AddAnimation(replacement);
    list->AddAnimation(FCurve("arm", 1));
    ASSERT_EQ(list->GetAnimations().size(), 3u);
    EXPECT_EQ(list->FindAnimation("Arm", 1), replacement);
    EXPECT_EQ(list->GetAnimations().back()->GetName().GetView(), u"arm");
    EXPECT_FALSE(list->FindAnimation("Arm", 3));

    auto child = std::make_shared<ZTAnimationList>("Child");
    child->AddAnimation(FCurve("Leg", 0));
    list->GetChildren().push_back(child);
    EXPECT_FALSE(list->FindAnimation("Leg", 0)); // children are not searched
    // Cloning goes down into the children, although searching does not: the child list is a new
    // object and its "Leg" curve is found in it.
    auto copy = list->Clone();
    ASSERT_EQ(copy->GetChildren().size(), 1u);
    EXPECT_NE(copy->GetChildren()[0], child);
    EXPECT_TRUE(copy->GetChildren()[0]->FindAnimation("Leg", 0));
    EXPECT_NE(copy->FindAnimation("Arm", 1), replacement);
}

TEST(MotionData, ValuesCloneAndVector3) {
    ZTMotionData motion;
    EXPECT_TRUE(ZTString::IsEqual(motion.GetAnimationList()->GetName(), "Root"));
    EXPECT_EQ(motion.GetFrameRate(), 60.0);
    motion.GetNamedValues()->Add(std::make_shared<ZTNamedIntValue>("own", 1));
    motion.GetNamedValues()->Add(std::make_shared<ZTNamedDoubleValue>("d", 1.0));
    auto values = std::make_shared<ZTNamedValueMap>();
    values->Add(std::make_shared<ZTNamedDoubleValue>("d", 2.0));
    values->Add(std::make_shared<ZTNamedVector3Value>("pos", 1, 2, 3));
    // SetValues merges into the existing map. "d" takes the new 2.0, "own" stays although the new
    // map lacks it, and "pos" arrives as a clone, so later changes to the caller's value do not
    // reach the motion.
    motion.SetValues(values);
    EXPECT_EQ(motion.FindValue("d")->AsDoubleValue()->GetValue(), 2.0);
    EXPECT_TRUE(motion.FindValue("own"));
    EXPECT_NE(motion.FindValue("pos"), values->Find("pos"));

    // Axis 2 drives y. Its keys hold 10 at time 0 and 20 at time 10, so time 5 gives 15. No curve
    // exists for axis 1, so x stays at the value's own 1, and the result is (1, 15, 3).
    auto y = FCurve("pos", 2);
    y->SetKeys(std::vector<ZTFCurveKey>{ZTFCurveKey{2, 0, 10, 0, 0, 0, {}}, ZTFCurveKey{2, 10, 20, 0, 0, 0, {}}});
    motion.GetAnimationList()->AddAnimation(y);
    motion.GetAnimationList()->AddAnimation(FCurve("pos", 3)); // no keys: the value's z stays
    EXPECT_EQ(motion.EvaluateVector3("pos", 5), Imath::V3d(1, 15, 3));
    // A name that belongs to a value of another kind and a name that is unknown both give the zero
    // vector instead of an error.
    EXPECT_EQ(motion.EvaluateVector3("d", 5), Imath::V3d(0, 0, 0));
    EXPECT_EQ(motion.EvaluateVector3("none", 5), Imath::V3d(0, 0, 0));

    auto copy = motion.Clone();
    // Both changes go to the copy: a new curve "d" and an overwritten first key of "pos". The
    // original must still lack "d" and still give y = 10 at time 0, which fails if the clone
    // shares its list, its curves or their keys.
    RecordValue(std::make_shared<ZTNamedDoubleValue>("d", 9.0), copy->GetAnimationList(), 0, 0, 3);
    EXPECT_TRUE(copy->GetAnimationList()->FindAnimation("d", 0));
    EXPECT_FALSE(motion.GetAnimationList()->FindAnimation("d", 0));
    copy->GetAnimationList()->FindAnimation("pos", 2)->AsFCurve()->GetKeyList()->SetKey(0, ZTFCurveKey{});
    EXPECT_EQ(motion.EvaluateVector3("pos", 0).y, 10.0);
}

TEST(Recording, KindsAxesAndCodes) {
    auto list = std::make_shared<ZTAnimationList>("Root");
    auto flag = std::make_shared<ZTNamedBoolValue>("flag", 1);
    flag->SetTag("on");
    // Hermite is asked for, but a flag has no values in between, so its key is stored as a hold.
    // The flag's tag travels into the key with the number.
    RecordValue(flag, list, 12, 0, ZTFCurveKey::kHermite);
    auto f = list->FindAnimation("flag", 0);
    ASSERT_TRUE(f && f->AsFCurve());
    const ZTFCurveKey& fk = f->AsFCurve()->GetKeyList()->GetKey(0);
    EXPECT_EQ(fk.interpolation, ZTFCurveKey::kHold);
    EXPECT_EQ(fk.time, 12.0);
    EXPECT_EQ(fk.value, 1.0);
    EXPECT_TRUE(ZTString::IsEqual(fk.tag, "on"));

    auto v3 = std::make_shared<ZTNamedVector3Value>("p", 4, 5, 6);
    RecordValue(v3, list, 3, 0, ZTFCurveKey::kHermite);
    // A vector is split into one curve per component on axes 1 to 3, so axis 1 holds 4 = 3.0 + 1.
    // Axis 0 stays free, as it is where single numbers and quaternions are recorded.
    for (int axis = 1; axis <= 3; ++axis) {
        auto c = list->FindAnimation("p", axis);
        ASSERT_TRUE(c && c->AsFCurve()) << axis;
        EXPECT_EQ(c->AsFCurve()->GetKeyList()->GetKey(0).value, 3.0 + axis);
        EXPECT_EQ(c->AsFCurve()->GetKeyList()->GetKey(0).interpolation, ZTFCurveKey::kHermite);
    }
    EXPECT_FALSE(list->FindAnimation("p", 0));

    auto v2 = std::make_shared<ZTNamedVector2Value>("uv", 7, 8);
    RecordValue(v2, list, 0, 0, ZTFCurveKey::kLinear);
    EXPECT_TRUE(list->FindAnimation("uv", 1) && list->FindAnimation("uv", 2) && !list->FindAnimation("uv", 3));

    // The components are given scalar first, so this is w = 0, x = 1. A quaternion is kept whole
    // in one curve on axis 0, and the hold code becomes a flag on its key.
    auto q = std::make_shared<ZTNamedQuatValue>("rot", 0, 1, 0, 0);
    RecordValue(q, list, 5, 0, ZTFCurveKey::kHold);
    auto qc = list->FindAnimation("rot", 0);
    ASSERT_TRUE(qc && qc->AsQuat());
    EXPECT_EQ(qc->AsQuat()->GetKeys()[0].hold, 1);
    EXPECT_EQ(qc->AsQuat()->GetKeys()[0].x, 1.0);
    EXPECT_EQ(qc->AsQuat()->GetKeys()[0].ease2X, 0.8425);

    // A one-number value meets a quaternion curve of its name: nothing is written.
    RecordValue(std::make_shared<ZTNamedDoubleValue>("rot", 2.0), list, 6, 0, 3);
    EXPECT_EQ(qc->AsQuat()->GetKeys().size(), 1u);
    // The seven curves are one for "flag", three for "p", two for "uv" and one for "rot". The
    // refused value has added none.
    EXPECT_EQ(list->GetAnimations().size(), 7u);

    // The tolerance replaces a key just before the time.
    RecordFCurveKey(list, "flag", 0, 12.5, 0.0, "off", 1, 0.5);
    // The old key at 12 lies exactly 0.5 before 12.5 and is still replaced, so the tolerance
    // includes its limit. The surviving key takes the new time and does not keep the old one.
    ASSERT_EQ(f->AsFCurve()->GetKeyList()->KeyCount(), 1);
    EXPECT_EQ(f->AsFCurve()->GetKeyList()->GetKey(0).time, 12.5);
    // Here the old key lies after the new time: 5 is 0.2 later than 4.8, so the tolerance works in
    // both directions.
    RecordQuatKey(list, "rot", 4.8, Imath::Quatd(1, 0, 0, 0), false, 0.5);
    ASSERT_EQ(qc->AsQuat()->GetKeys().size(), 1u);
    EXPECT_EQ(qc->AsQuat()->GetKeys()[0].w, 1.0);
}

TEST(OffsetTransform, MatrixMatchesScipyEulerTransposed) {
    struct Case {
        // Six numbers are stored, but just those at indexes 1, 3 and 5 are angles for the matrix,
        // in degrees about x, y and z. The cases put other numbers at indexes 0, 2 and 4 to show
        // that these leave the matrix alone yet come back from the getter. For example {1, 10, 2,
        // 20, 3, 30} turns by 10, 20 and 30.
        std::array<double, 6> rotation;
        Imath::V3d translation;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0}},
        {{9, 30, 0, 0, 0, 0}, {1, 2, 3}},
        {{0, 0, 0, 45, 0, 0}, {-1, 0, 0}},
        {{0, 0, 0, 0, 0, -60}, {0, 0, 5}},
        {{1, 10, 2, 20, 3, 30}, {0.5, -0.25, 8}},
        {{0, -170, 0, 95, 0, 200}, {0, 0, 0}},
    };
    std::vector<std::string> lines;
    std::vector<Imath::M44d> got;
    for (const Case& c : cases) {
        SMotionOffsetTransform t;
        t.SetRotationEntries(c.rotation);
        t.SetTranslation(c.translation);
        EXPECT_EQ(t.GetRotationEntries(), c.rotation);
        got.push_back(t.ToMatrix());
        std::ostringstream line;
        // Seventeen significant digits carry a double through text without loss, so the script
        // works on the same inputs as the C++ side.
        line.precision(17);
        line << c.rotation[1] << ' ' << c.rotation[3] << ' ' << c.rotation[5] << ' ' << c.translation.x << ' '
             << c.translation.y << ' ' << c.translation.z;
        lines.push_back(line.str());
    }
    // The expected matrix is laid out for row vectors: the rotation is transposed and the
    // translation fills the last row. Lowercase 'xyz' makes SciPy turn about the fixed axes, x
    // first. Changing either convention here without changing ToMatrix makes the rotated cases
    // disagree.
    const auto answers = testkit::RunPython(R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    m = np.zeros((4, 4))
    m[:3, :3] = Rotation.from_euler('xyz', v[0:3], degrees=True).as_matrix().T
    m[3, :3] = v[3:6]
    m[3, 3] = 1.0
    print(' '.join(repr(float(x)) for x in m.flatten()))
)PY",
                                            lines);
    // The loop below indexes the answers by case, so a script that printed fewer lines has to stop
    // the test here.
    ASSERT_EQ(answers.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        std::istringstream s(answers[i]);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                double e;
                s >> e;
                EXPECT_NEAR(got[i][r][c], e, 1e-12) << i << " " << r << c;
            }
    }
    SMotionOffsetTransform cleared;
    cleared.SetTranslation(Imath::V3d(1, 1, 1));
    cleared.Clear();
    // A default-constructed Imath matrix is the identity, so clearing must drop the translation as
    // well.
    EXPECT_EQ(cleared.ToMatrix(), Imath::M44d());
}

TEST(AnimationList, NameOrderWalkFindsWhatFindAnimationFinds) {
    auto list = std::make_shared<ZTAnimationList>("Root");
    const char* names[] = {"b", "a", "B", "ab", "a", "b"};
    const int32_t axes[] = {0, 2, 0, 1, 1, 3};
    for (int i = 0; i < 6; ++i) list->AddAnimation(FCurve(names[i], axes[i]));
    auto check = [&](const char* when) {
        // A new cursor is built for each check, so nothing is asked of a cursor that outlives a
        // change to the list. The queries rise by name in code unit order, then by axis, and
        // include pairs that do not exist; such a miss must give null and must not spoil the
        // searches after it.
        ZTAnimationCursor cursor(*list);
        for (const char* n : {"", "B", "a", "ab", "b", "c"})
            for (int32_t axis = 0; axis <= 3; ++axis)
                EXPECT_EQ(cursor.Find(n, axis), list->FindAnimation(n, axis).get()) << when << " " << n << axis;
        // A copy finds the copies of the same curves.
        const auto copy = list->Clone();
        ZTAnimationCursor copied(*copy);
        for (const char* n : {"", "B", "a", "ab", "b", "c"})
            for (int32_t axis = 0; axis <= 3; ++axis)
                EXPECT_EQ(copied.Find(n, axis), copy->FindAnimation(n, axis).get()) << when << " copy " << n << axis;
    };
    check("added");
    // Renaming after adding: two curves now share ("a", 2); the first in the array is the one found.
    list->GetAnimations()[0]->SetName("a");
    list->GetAnimations()[0]->SetAxis(2);
    // This turns ("ab", 1) into ("c", 1), so a name that was found before must now be missed, and
    // one that was missed must be found.
    list->GetAnimations()[3]->SetName("c");
    check("renamed");
    list->AddAnimation(FCurve("a", 2)); // replaces the first of the two
    check("replaced");
}
