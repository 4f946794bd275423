/*
 * Checks the single named values first and then the map that holds them. The values are created
 * through shared pointers to their base type and examined through the As... tests, which give null
 * for a foreign kind. Conversion, equality and copying depend on that kind, and the map's merging
 * relies on the same copying rule: a value changes its content but neither its kind nor its name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/document/animation/ZTNamedValue.h"

using namespace Zantor;

namespace {

std::shared_ptr<ZTNamedValue> Int(const char* name, int32_t v) { return std::make_shared<ZTNamedIntValue>(name, v); }
std::shared_ptr<ZTNamedValue> Bool(const char* name, int32_t v) { return std::make_shared<ZTNamedBoolValue>(name, v); }
std::shared_ptr<ZTNamedValue> Dbl(const char* name, double v) { return std::make_shared<ZTNamedDoubleValue>(name, v); }
std::shared_ptr<ZTNamedValue> Quat(double w, double x, double y, double z) {
    return std::make_shared<ZTNamedQuatValue>("q", w, x, y, z);
}

bool Same(const ZTString& a, const char* b) { return ZTString::IsEqual(a, ZTString(b)); }

} // namespace

TEST(NamedValue, SetFromDoubleConversions) {
    struct Case {
        double in;
        int32_t asInt;
        double asBoolDouble;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The integer is rounded down, with a small allowance just below a whole number: -0.5 gives -1
    // and 2.5 gives 2, but 2.999999995 gives 3 while 0.999 gives 0. NaN becomes 0 and 1e300 stops
    // at INT32_MAX. The flag reads 1.0 for the inputs from 1.0 up and 0.0 for the rest, so -1.0
    // does not set it.
    const Case cases[] = {
        {-0.5, -1, 0.0}, {2.999999995, 3, 1.0}, {-1.0, -1, 0.0}, {2.5, 2, 1.0},  {-1.5, -2, 0.0},
        {0.999, 0, 0.0}, {1.0, 1, 1.0},         {7.0, 7, 1.0},   {nan, 0, 0.0}, {1e300, INT32_MAX, 1.0},
    };
    for (const Case& c : cases) {
        // The start value 42 is not among the expected results, so a conversion that left the
        // value untouched would show.
        ZTNamedIntValue i("i", 42);
        i.SetFromDouble(c.in);
        EXPECT_EQ(i.GetValue(), c.asInt) << c.in;
        ZTNamedBoolValue b("b", 0);
        b.SetFromDouble(c.in);
        EXPECT_EQ(b.GetAsDouble(), c.asBoolDouble) << c.in;
    }
    // The stored word 5 reads as 1.0, since the number of a flag is its truth value.
    EXPECT_EQ(ZTNamedBoolValue("b", 5).GetAsDouble(), 1.0);
}

TEST(NamedValue, EqualityByKindAndTolerance) {
    struct Case {
        std::shared_ptr<ZTNamedValue> a, b;
        bool equal;
    };
    // Kinds must match, names are ignored, and numbers may differ slightly: 0.00005 is accepted
    // and 0.0002 is not. Flags compare by truth, so 5 equals 1. Quaternions compare by component,
    // so w = 1 and w = -1 differ although both describe the same rotation.
    const Case cases[] = {
        {Dbl("a", 1.0), Dbl("b", 1.00005), true},
        {Dbl("a", 1.0), Dbl("a", 1.0002), false},
        {Int("a", 1), Dbl("a", 1.0), false},
        {Dbl("a", 1.0), Int("a", 1), false},
        {Int("a", 3), Int("z", 3), true},
        {Bool("a", 5), Bool("a", 1), true},
        {Bool("a", 0), Bool("a", 2), false},
        {Quat(1, 0, 0, 0), Quat(-1, 0, 0, 0), false},
        {Quat(1, 0, 0, 0), Quat(1, 0.00005, 0, 0), true},
        {std::make_shared<ZTNamedVector3Value>("v", 1, 2, 3), std::make_shared<ZTNamedVector3Value>("w", 1, 2, 3.0002), false},
        {std::make_shared<ZTNamedVector2Value>("v", 1, 2), std::make_shared<ZTNamedVector2Value>("w", 1.00001, 2), true},
        {std::make_shared<ZTNamedVector2Value>("v", 1, 2), std::make_shared<ZTNamedVector3Value>("v", 1, 2, 0), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].a->IsEqual(cases[i].b), cases[i].equal) << i;
    EXPECT_FALSE(Dbl("a", 1.0)->IsEqual(nullptr));
}

TEST(NamedValue, KindTestsAnswerTheirOwnKindsOnly) {
    auto i = Int("i", 1), b = Bool("b", 1), d = Dbl("d", 1);
    auto v2 = std::make_shared<ZTNamedVector2Value>("v", 0, 0);
    auto q = Quat(1, 0, 0, 0);
    // AsSingleValue answers for the three kinds that hold one number, and the narrower tests then
    // tell them apart. An integer is not accepted as a double, so callers must ask for the right
    // kind.
    EXPECT_TRUE(i->AsSingleValue() && i->AsIntValue() && !i->AsBoolValue() && !i->AsDoubleValue());
    EXPECT_TRUE(b->AsSingleValue() && b->AsBoolValue() && !b->AsIntValue());
    EXPECT_TRUE(d->AsSingleValue() && d->AsDoubleValue() && !d->AsIntValue());
    EXPECT_TRUE(!v2->AsSingleValue() && v2->AsVector2Value() && !v2->AsVector3Value());
    EXPECT_TRUE(!q->AsSingleValue() && q->AsQuatValue());
    EXPECT_TRUE(i->IsDiscrete() && b->IsDiscrete());
    EXPECT_FALSE(d->IsDiscrete() || v2->IsDiscrete() || q->IsDiscrete());
}

TEST(NamedValue, CopyFromKeepsNameAndNeedsTheSameKind) {
    auto target = Int("target", 7);
    auto source = Dbl("source", 3.0);
    source->SetTag("t");
    // The kinds differ, so nothing is taken over: the integer keeps 7 and does not even receive
    // the tag.
    target->CopyFrom(source);
    EXPECT_EQ(target->AsIntValue()->GetValue(), 7);
    EXPECT_TRUE(target->GetTag().GetLength() == 0);

    auto d = Dbl("mine", 1.0);
    // Between equal kinds the value and the tag are copied and the name stays "mine". A map files
    // its values by name, so a copy that renamed them would break the match with their keys.
    d->CopyFrom(source);
    EXPECT_EQ(d->AsDoubleValue()->GetValue(), 3.0);
    EXPECT_TRUE(Same(d->GetTag(), "t"));
    EXPECT_TRUE(Same(d->GetName(), "mine"));
    d->CopyFrom(nullptr);
    EXPECT_EQ(d->AsDoubleValue()->GetValue(), 3.0);

    auto q = Quat(0.5, 0.5, 0.5, 0.5);
    q->SetTag("rot");
    // Unlike CopyFrom, Clone carries the name over too.
    auto c = q->Clone();
    EXPECT_TRUE(c->IsEqual(q));
    EXPECT_TRUE(Same(c->GetTag(), "rot") && Same(c->GetName(), "q"));
    EXPECT_NE(c.get(), q.get());
}

TEST(NamedValueMap, AddFindAndMerging) {
    ZTNamedValueMap map;
    auto first = Dbl("a", 1.0);
    EXPECT_TRUE(map.Add(first));
    // Add refuses a name that is already present: it returns false and the first value stays,
    // unlike the subscript below.
    EXPECT_FALSE(map.Add(Dbl("a", 9.0)));
    EXPECT_EQ(map.Find("a"), first);
    EXPECT_EQ(map.Find("A"), nullptr);
    EXPECT_TRUE(map.AddInt("b", 3, "tag"));
    EXPECT_TRUE(Same(map.Find("b")->GetTag(), "tag"));

    // The subscript replaces what was stored.
    auto replacement = Dbl("a", 5.0);
    map["a"] = replacement;
    EXPECT_EQ(map.Find("a"), replacement);

    // Assigning {a: 2.0} into {a: 1.0, b: 3}: missing names first, then values of the same kind.
    auto target = std::make_shared<ZTNamedValueMap>();
    target->Add(Dbl("a", 1.0));
    target->AddInt("b", 3, ZTString());
    target->Add(Int("k", 1));
    auto source = std::make_shared<ZTNamedValueMap>();
    source->Add(Dbl("a", 2.0));
    source->Add(Dbl("k", 8.0));
    source->Add(Dbl("new", 4.0));
    // AddMissingFrom adds just "new", because "a" and "k" are already there. CopyValuesFrom then
    // turns "a" from 1.0 into 2.0 and skips "k", an integer that meets a double.
    target->AddMissingFrom(source);
    target->CopyValuesFrom(source);
    EXPECT_EQ(target->Find("a")->AsDoubleValue()->GetValue(), 2.0);
    EXPECT_EQ(target->Find("b")->AsIntValue()->GetValue(), 3);
    EXPECT_EQ(target->Find("k")->AsIntValue()->GetValue(), 1); // kinds differ: kept
    ASSERT_TRUE(target->Find("new"));
    EXPECT_NE(target->Find("new"), source->Find("new")); // a clone, not the shared value
    EXPECT_EQ(target->GetCount(), 4u);

    auto clones = std::make_shared<ZTNamedValueMap>();
    // Starting from an empty map, all three values arrive as separate objects with equal content.
    clones->AddClonesFrom(source);
    EXPECT_EQ(clones->GetCount(), 3u);
    EXPECT_NE(clones->Find("a"), source->Find("a"));
    EXPECT_TRUE(clones->Find("a")->IsEqual(source->Find("a")));

    // Iteration follows the string order: capitals before small letters, a prefix first.
    ZTNamedValueMap order;
    for (const char* n : {"ab", "a", "B", "b"}) order.Add(Int(n, 0));
    std::vector<std::string> names;
    // The UTF-16 units are narrowed to char one by one, which keeps the text intact because these
    // names are plain ASCII.
    for (const auto& [name, value] : order) names.emplace_back(name.GetView().begin(), name.GetView().end());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "ab", "b"}));
}
