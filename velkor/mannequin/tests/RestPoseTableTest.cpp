// The mannequin's rest-pose table: the telling rows, the order and parents of the rows, unit rotations,
// the mirrored right side, the preset nodes made from it and the bone checker's verdict on its skeleton.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "velkor/mannequin/VKCDessinDollItem.h"
#include "velkor/physics/VKCCharacterBoneChecker.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

// One expected row of the table. Both names are plain strings, so the expectation is built without
// the name constants that the tests compare it with.
struct Named {
    std::string bone;
    std::string parent;
};

// The rows by the table's building rules, each name with its parent.
std::vector<Named> RuledRows() {
    // The torso comes first, in rows 0 to 7. The spine row hangs on the hips and not on the
    // hips_end row before it, so these three are written out and chaining by the last row starts
    // only at spine1.
    std::vector<Named> rows{{"hips", "root_group_"}, {"hips_end", "hips"}, {"spine", "hips"}};
    for (const char* b : {"spine1", "spine2", "neck", "head", "head_end"}) rows.push_back({b, rows.back().bone});
    for (const std::string side : {"left", "right"}) {
        // The shoulder names its parent outright because the last row at this point is head_end
        // for the left side and the left thumb's fourth joint for the right.
        rows.push_back({side + "shoulder", "spine2"});
        for (const char* b : {"arm", "forearm", "hand"}) rows.push_back({side + b, rows.back().bone});
        // Joint 1 of each finger returns to the hand and joints 2 to 4 chain on the row before.
        // One side gives 1 + 3 + 5 * 4 = 24 rows, so the left arm fills rows 8 to 31 and the right
        // arm 32 to 55.
        for (const char* finger : {"middle", "index", "ring", "pinky", "thumb"})
            for (int i = 1; i <= 4; ++i)
                rows.push_back({side + "hand" + finger + std::to_string(i), i == 1 ? side + "hand" : rows.back().bone});
    }
    // Legs follow both arms, five rows a side: 56 to 60 left, 61 to 65 right, which makes 66 in
    // total.
    for (const std::string side : {"left", "right"}) {
        rows.push_back({side + "upleg", "hips"});
        for (const char* b : {"leg", "foot", "toebase", "toebase_end"}) rows.push_back({side + b, rows.back().bone});
    }
    // The suffix goes on last, so the chaining above can work with bare names. The root's name
    // already has its final form and must stay as it is.
    for (auto& row : rows) {
        row.bone += "_bb_";
        if (row.parent != "root_group_") row.parent += "_bb_";
    }
    return rows;
}

double Length(const Quatd& q) { return std::sqrt(q.r * q.r + q.v.length2()); }

// World locations of the nodes, each composed with its parent's.
std::map<std::string, VKDLocation> WorldLocations(const std::vector<VKDPresetNode>& nodes) {
    std::map<std::string, VKDLocation> world;
    for (const auto& node : nodes) {
        const auto parent = world.find(Text(node.parentName));
        world[Text(node.name)] = parent == world.end() ? node.GetLocation() : node.GetLocation().Compose(parent->second);
    }
    return world;
}

} // namespace

TEST(VelkorRestPoseTable, TellingRowsToSixPlaces) {
    struct Row {
        size_t index;
        const char* bone;
        double w, x, y, z, tx, ty, tz;
    };
    // clang-format off
    const Row rows[] = {
        {0, "hips_bb_", 0.707055, -0.008531, -0.008531, -0.707055, 0.000000, 92.522667, -0.762112},
        {1, "hips_end_bb_", 0.707055, 0.008531, 0.008531, 0.707055, 16.062949, 0.000000, 0.000000},
        {2, "spine_bb_", -0.040394, 0.000000, 0.999184, 0.000000, 0.000000, 0.000000, 0.000000},
        {3, "spine1_bb_", 0.997651, 0.000000, -0.068497, 0.000000, 10.804972, 0.000000, 0.000000},
        {7, "head_end_bb_", 0.000000, 0.707107, 0.707107, 0.000000, 20.276018, 0.000000, 0.000000},
        {8, "leftshoulder_bb_", -0.081628, 0.811606, 0.564976, -0.124236, 12.735389, 6.100126, 0.890835},
        {9, "leftarm_bb_", 0.982974, 0.003387, 0.019495, -0.182676, 7.617714, 0.000000, 0.000000},
        {10, "leftforearm_bb_", 0.999780, 0.000000, -0.020976, 0.000000, 22.600745, 0.000000, 0.000000},
        {11, "lefthand_bb_", 0.998532, -0.003269, -0.051934, 0.015003, 22.521228, 0.000000, 0.000000},
        {16, "lefthandindex1_bb_", 0.996220, 0.000703, 0.057141, -0.065416, 7.588979, -0.069487, 1.735171},
        {17, "lefthandindex2_bb_", 0.999878, 0.000000, 0.000000, -0.015604, 3.592839, 0.000000, 0.000000},
        {56, "leftupleg_bb_", 0.998373, -0.000241, 0.056856, -0.004226, 8.254403, 7.784254, -0.138050},
        {57, "leftleg_bb_", 0.999615, 0.000101, -0.027325, 0.004768, 38.163613, 0.000000, 0.000000},
        {58, "leftfoot_bb_", 0.835823, 0.005574, -0.548891, -0.009387, 39.659190, 0.000000, 0.000000},
        {59, "lefttoebase_bb_", 0.975443, 0.002352, -0.219994, 0.010430, 12.513723, 0.000000, 0.000000},
        {60, "lefttoebase_end_bb_", 0.500000, 0.500000, 0.500000, 0.500000, 5.611922, 0.000000, 0.000000},
        {61, "rightupleg_bb_", -0.056856, -0.004226, 0.998373, 0.000241, 8.254439, -7.784250, -0.138051},
        {62, "rightleg_bb_", 0.999615, 0.000101, -0.027325, 0.004768, -38.163606, -0.000007, 0.000005},
    };
    // clang-format on
    const auto& table = VKCDessinDollItem::BuildRestPoseTable();
    ASSERT_EQ(table.size(), 66u);
    // Half a unit in the sixth decimal, the most that rounding to six places can shift a value,
    // plus a little slack for the binary form of the literals.
    const double place = 5e-7 + 1e-12;
    for (const auto& row : rows) {
        const auto& entry = table[row.index];
        EXPECT_EQ(Text(entry.boneName), row.bone) << row.index;
        // Elements 0 to 3 are the rotation with w first, 4 to 6 the translation, hence the offset
        // of 4 in the second loop.
        const double expected[7] = {row.w, row.x, row.y, row.z, row.tx, row.ty, row.tz};
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(entry.rotation[i], expected[i], place) << row.bone << " " << i;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(entry.translation[i], expected[4 + i], place) << row.bone << " " << i;
    }
}

TEST(VelkorRestPoseTable, RowsFollowTheBuildingRules) {
    const auto& table = VKCDessinDollItem::BuildRestPoseTable();
    const auto ruled = RuledRows();
    // Must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(table.size(), ruled.size());
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(Text(table[i].boneName), ruled[i].bone) << i;
        EXPECT_EQ(Text(table[i].parentName), ruled[i].parent) << i;
        // Copies of the constants: the identifier and both texts.
        EXPECT_TRUE(IsHumanoidBoneName(table[i].boneName)) << i;
        EXPECT_TRUE(IsHumanoidBoneName(table[i].parentName)) << i;
        // Looks the constant up again by the row's first text, then compares identifier and second
        // text, so a row with the right first text but a different second one still fails.
        const VKDName& constant = GetHumanoidBoneName(table[i].boneName.GetText(0));
        EXPECT_TRUE(constant.Equals(table[i].boneName) && Zantor::ZTString::IsEqual(constant.GetText(1), table[i].boneName.GetText(1))) << i;
        // Row 0 is exempt because its parent root_group_ never gets a row of its own.
        if (i > 0) {
            EXPECT_TRUE(seen.count(Text(table[i].parentName))) << "parent after child at " << i;
        }
        // Recorded only after the parent check, so a row naming itself as parent would fail too.
        seen[Text(table[i].boneName)] = i;
    }
    for (const char* absent : {"root_group_", "jaw_bb_", "jaw_end_bb_"}) EXPECT_FALSE(seen.count(absent)) << absent;
    // Two calls share one list.
    EXPECT_EQ(&VKCDessinDollItem::BuildRestPoseTable(), &table);
}

TEST(VelkorRestPoseTable, RotationsAreUnitAndBonesRunAlongTheirParentsX) {
    // Parents whose children may sit off the X axis. The left upper leg, for example, lies at
    // (8.25, 7.78, -0.14) from the hips, and the spine at zero distance, which the sign check
    // below would reject.
    const std::vector<std::string> free = {"root_group_", "hips_bb_", "spine2_bb_", "lefthand_bb_", "righthand_bb_"};
    for (const auto& entry : VKCDessinDollItem::BuildRestPoseTable()) {
        const std::string bone = Text(entry.boneName), parent = Text(entry.parentName);
        const auto& r = entry.rotation;
        // The tolerance is just above the double epsilon of about 2.22e-16, so the length may miss
        // 1 only by the last bits. This runs before the skip below and so covers the free bones as
        // well.
        EXPECT_NEAR(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]), 1.0, 2.3e-16) << bone;
        if (std::find(free.begin(), free.end(), parent) != free.end()) continue;
        const auto& t = entry.translation;
        EXPECT_LT(std::abs(t[1]), 0.001) << bone;
        EXPECT_LT(std::abs(t[2]), 0.001) << bone;
        // Right-side bones run along negative X: the left lower leg has 38.163613 and the right
        // one -38.163606.
        const bool right = bone.rfind("right", 0) == 0;
        EXPECT_GT(right ? -t[0] : t[0], 0.0) << bone;
    }
}

TEST(VelkorRestPoseTable, RightSideMirrorsTheLeftAcrossTheMiddlePlane) {
    std::vector<VKDPresetNode> nodes;
    VKCDessinDollItem::GetRestPoseNodes(nodes);
    const auto world = WorldLocations(nodes);
    size_t pairs = 0;
    for (const auto& [bone, location] : world) {
        // Walking the left names alone visits each pair once; cutting four letters turns
        // leftarm_bb_ into rightarm_bb_.
        if (bone.rfind("left", 0) != 0) continue;
        const auto right = world.find("right" + bone.substr(4));
        ASSERT_NE(right, world.end()) << bone;
        const V3d l = location.GetPosition(), r = right->second.GetPosition();
        // Mirroring flips the sign of world X and keeps Y and Z. The tolerance is wider than in
        // the row test because the two sides' rows aren't exact negatives of each other (8.254403
        // against 8.254439) and the differences add up along a chain.
        EXPECT_NEAR(r.x, -l.x, 1e-4) << bone;
        EXPECT_NEAR(r.y, l.y, 1e-4) << bone;
        EXPECT_NEAR(r.z, l.z, 1e-4) << bone;
        ++pairs;
    }
    // 24 arm and hand bones plus 5 leg bones. Without this count the loop would also pass if no
    // name began with "left".
    EXPECT_EQ(pairs, 29u);
    // The middle bones stand on the plane; the figure stands upright with the head over the hips.
    for (const char* middle : {"hips_bb_", "spine2_bb_", "neck_bb_", "head_bb_", "head_end_bb_"})
        EXPECT_NEAR(world.at(middle).GetPosition().x, 0.0, 1e-9) << middle;
    EXPECT_GT(world.at("head_end_bb_").GetPosition().y, world.at("neck_bb_").GetPosition().y);
    EXPECT_GT(world.at("neck_bb_").GetPosition().y, world.at("hips_bb_").GetPosition().y);
    EXPECT_LT(world.at("lefttoebase_end_bb_").GetPosition().y, world.at("leftleg_bb_").GetPosition().y);
}

TEST(VelkorRestPoseTable, NodesReplaceTheListContent) {
    NameBook names;
    // Two entries already in the list: appending instead of replacing would leave 68 nodes and put
    // "stale" at the front.
    std::vector<VKDPresetNode> nodes = Description(names, {{"stale", "none", {1, 2, 3}}, {"old", "stale", {0, 0, 0}}});
    VKCDessinDollItem::GetRestPoseNodes(nodes);
    ASSERT_EQ(nodes.size(), 66u);
    EXPECT_EQ(Text(nodes.front().name), "hips_bb_");
    EXPECT_EQ(Text(nodes.front().parentName), "root_group_");
    EXPECT_EQ(Text(nodes.back().name), "righttoebase_end_bb_");
    EXPECT_EQ(Text(nodes.back().parentName), "righttoebase_bb_");
    const auto& table = VKCDessinDollItem::BuildRestPoseTable();
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_TRUE(nodes[i].name.Equals(table[i].boneName)) << i;
        EXPECT_EQ(nodes[i].GetScale(), V3d(1, 1, 1)) << i;
        EXPECT_NEAR(Length(nodes[i].GetLocation().GetRotation()), 1.0, 2.3e-16) << i;
        const auto& t = table[i].translation;
        // Compared exactly, as the translation has to reach the node without any arithmetic on it.
        EXPECT_EQ(nodes[i].GetLocation().GetPosition(), V3d(t[0], t[1], t[2])) << i;
        for (const char* absent : {"root_group_", "jaw_bb_", "jaw_end_bb_"}) EXPECT_NE(Text(nodes[i].name), absent);
    }
    EXPECT_EQ(nodes[2].GetLocation().GetPosition(), V3d(0, 0, 0));
    // Node 60 is the left toe end. Its four components are all +0.5, so the check catches a
    // flipped sign, though not a swapped order.
    const Quatd toe = nodes[60].GetLocation().GetRotation();
    for (double c : {toe.r, toe.v.x, toe.v.y, toe.v.z}) EXPECT_NEAR(c, 0.5, 5e-7);
}

TEST(VelkorRestPoseTable, BoneCheckerAcceptsTheSkeleton) {
    std::vector<VKDPresetNode> nodes;
    VKCDessinDollItem::GetRestPoseNodes(nodes);
    const auto skeleton = BuildNnbSkeleton(nodes);
    auto checker = CreateCharacterBoneChecker(skeleton);
    ASSERT_TRUE(checker);
    EXPECT_EQ(checker->Check(), 0);
    // The same checker runs a second time with other settings, so the verdict has to hold for its
    // initial state and for level 0 with the symmetry check on.
    checker->SetRequiredLevel(0);
    checker->SetSymmetryCheck(1);
    EXPECT_EQ(checker->Check(), 0);
    // The counts are read through the concrete class, and the assertion keeps a failed cast from
    // being dereferenced.
    const auto* counts = dynamic_cast<VKCCharacterBoneChecker*>(checker.get());
    ASSERT_TRUE(counts);
    // Read after two runs on one object: each count must be exactly 1, neither 0 nor 2.
    for (int32_t count : counts->GetCounts()) EXPECT_EQ(count, 1);
}
