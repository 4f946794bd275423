// The Nnb bone tree manager on hand-written skeletons: the six maps, the name map and the trunk step
// against tables derived by hand, the lookups by kind, the rest matrices and the chain rules.
#include <gtest/gtest.h>

#include "velkor/mannequin/VKCNnbBoneTreeManager.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"

using namespace Velkor;
using namespace mannequintest;

namespace {

// Writes a map as "key:value" pairs in the map's own iteration order, so the expected strings
// below pin the order of the entries as well as the pairs. The values are dereferenced, so no
// entry may hold a null bone.
std::string Dump(const VKCNnbBoneTreeManager::BoneMap& map) {
    std::string s;
    for (const auto& [key, value] : map) s += (s.empty() ? "" : " ") + Short(key.bone->GetName()) + ":" + Short(value->GetName());
    return s;
}

std::string Dump(const VKCNnbBoneTreeManager::BoneSet& set) {
    std::string s;
    for (const auto& key : set) s += (s.empty() ? "" : " ") + Short(key.bone->GetName());
    return s;
}

// Keeps repeated names and the vector's order; the test with two spines relies on seeing "spine
// spine".
std::string Dump(const std::vector<VKDName>& names) {
    std::string s;
    for (const auto& name : names) s += (s.empty() ? "" : " ") + Short(name);
    return s;
}

} // namespace

TEST(VelkorNnbBoneTreeManager, MapsOfTheSmallHumanoidMatchTheHandTables) {
    // Turning the bones changes no length, so the tables stay.
    for (bool turned : {false, true}) {
        // Names the pass in failure output, since both passes run the same checks.
        SCOPED_TRACE(turned ? "turned" : "straight");
        Rig rig(turned);
        const auto m = rig.Manager();
        EXPECT_FALSE(m->IsIdentityMode());
        // Nearest and following differ where the two skeletons' joints do not line up: the twist
        // bone lies between leftarm and leftforearm and gets the first here and the second below.
        // Tail, Tail2 and Prop are in no chain and fall to the hips in both maps. The jaw is
        // absent because it is matched by name instead.
        EXPECT_EQ(Dump(m->GetNearestSourceMap()),
                  "Pelvis:hips Waist:hips Chest:spine1 Neck:neck Head:head L_Clavicle:leftshoulder L_UpperArm:leftarm "
                  "L_UpperArmTwist:leftarm L_Forearm:leftforearm L_Hand:lefthand L_Thigh:leftupleg L_Calf:leftleg "
                  "L_Foot:leftfoot Tail:hips Tail2:hips Prop:hips");
        // The chest, anchor of the arm, keeps the spine chain's counterpart.
        EXPECT_EQ(Dump(m->GetFollowingSourceMap()),
                  "Pelvis:hips Waist:spine Chest:neck Neck:neck Head:head L_Clavicle:leftshoulder L_UpperArm:leftarm "
                  "L_UpperArmTwist:leftforearm L_Forearm:leftforearm L_Hand:lefthand L_Thigh:leftupleg L_Calf:leftleg "
                  "L_Foot:leftfoot Tail:hips Tail2:hips Prop:hips");
        // The reverse maps are not the forward ones turned round: spine gives Waist, while Waist
        // gives hips. They hold the source's chain bones only, so L_UpperArmTwist, the tails and
        // the prop never appear as a value.
        EXPECT_EQ(Dump(m->GetNearestDestinationMap()),
                  "hips:Pelvis spine:Waist spine1:Chest neck:Neck head:Head leftshoulder:L_Clavicle leftarm:L_UpperArm "
                  "leftforearm:L_Forearm lefthand:L_Hand leftupleg:L_Thigh leftleg:L_Calf leftfoot:L_Foot");
        EXPECT_EQ(Dump(m->GetFollowingDestinationMap()),
                  "hips:Pelvis spine:Chest spine1:Chest neck:Neck head:Head leftshoulder:L_Clavicle leftarm:L_UpperArm "
                  "leftforearm:L_Forearm lefthand:L_Hand leftupleg:L_Thigh leftleg:L_Calf leftfoot:L_Foot");
        // A chain contributes its anchor as well as its last bone: Chest:spine1 is here because
        // the arm hangs from it, and Pelvis:hips because the spine and the leg start there.
        EXPECT_EQ(Dump(m->GetChainEndMap()), "Pelvis:hips Chest:spine1 Neck:neck Head:head L_Hand:lefthand L_Foot:leftfoot");
        EXPECT_EQ(Dump(m->GetNameMap()), "root_group_:root_group_ jaw:jaw");
        // Side 0 is the source and side 1 the destination. A bone that ends one chain is still
        // inner when another chain starts from it, as the neck does for the head; head, lefthand
        // and leftfoot only end chains and are left out.
        EXPECT_EQ(Dump(m->GetInnerChainBones(0)), "hips spine spine1 neck leftshoulder leftarm leftforearm leftupleg leftleg");
        EXPECT_EQ(Dump(m->GetInnerChainBones(1)),
                  "Pelvis Waist Chest Neck L_Clavicle L_UpperArm L_UpperArmTwist L_Forearm L_Thigh L_Calf");
        // Starts with one stale entry, so the comparison fails if the call appends to the vector
        // instead of replacing its contents.
        std::vector<VKDName> mapped{VKDName()};
        m->GetHumanoidBoneNames(mapped);
        EXPECT_EQ(Dump(mapped), "hips spine spine1 neck leftshoulder leftarm leftforearm leftupleg leftleg");
    }
}

// Kinds 0, 1 and 2 read the nearest, following and chain end maps. A bone not found there is
// looked up in the name map, which is why the jaw answers for all three. Another kind, such as 3,
// finds nothing, not even by name.
TEST(VelkorNnbBoneTreeManager, LookupsByKindWithTheNameMapBehind) {
    Rig rig;
    const auto m = rig.Manager();
    // With toSource set, the bone is one of the destination's and the answer one of the source's;
    // otherwise the reverse. An expected "-" stands for no bone.
    struct Case {
        const char* bone;
        int32_t kind;
        bool toSource;
        const char* expected;
    };
    const Case cases[] = {
        {"L_UpperArmTwist", 0, true, "leftarm"}, {"L_UpperArmTwist", 1, true, "leftforearm"},
        {"L_UpperArmTwist", 2, true, "-"},       {"Chest", 2, true, "spine1"},
        {"jaw", 0, true, "jaw"},                 {"jaw", 1, true, "jaw"},
        {"jaw", 2, true, "jaw"},                 {"jaw", 3, true, "-"},
        {"Pelvis", 3, true, "-"},                {"Tail2", 2, true, "-"},
        {"spine", 0, false, "Waist"},            {"spine", 1, false, "Chest"},
        {"spine", 2, false, "-"},                {"hips", 2, false, "Pelvis"},
        {"spine1", 2, false, "Chest"},           {"jaw", 0, false, "jaw"},
        {"jaw", 2, false, "jaw"},                {"jaw", 3, false, "-"},
        {"root_group_", 0, false, "root_group_"},
    };
    for (const auto& c : cases) {
        const auto bone = c.toSource ? rig.Dst(c.bone) : rig.Src(c.bone);
        // A null bone also yields a null answer, so without this stop a mistyped name in the table
        // would pass every row that expects "-".
        ASSERT_TRUE(bone) << c.bone;
        const auto found = c.toSource ? m->GetSourceBone(bone, c.kind) : m->GetDestinationBone(bone, c.kind);
        EXPECT_EQ(found ? Short(found->GetName()) : "-", c.expected) << c.bone << " kind " << c.kind;
        // The found bone is the skeleton's own object.
        if (found) {
            // Comparing pointers catches a copy or a same-named bone of the wrong skeleton, which
            // the name check above would let through.
            EXPECT_EQ(found, c.toSource ? rig.Src(c.expected) : rig.Dst(c.expected)) << c.bone;
        }
    }
    // The interface's slots take kind 0.
    EXPECT_EQ(m->MapBone(rig.Dst("L_UpperArmTwist")), rig.Src("leftarm"));
    // The const manager and the pointer to const select the const overload, which has to give the
    // same nearest bone as the other one.
    EXPECT_EQ(std::as_const(*m).MapBone(std::shared_ptr<const VKINode>(rig.Dst("Waist"))), rig.Src("hips"));
    // Waist is the nearest answer; the following one would be Chest, so this pair tells the two
    // kinds apart.
    EXPECT_EQ(m->UnmapBone(rig.Src("spine")), rig.Dst("Waist"));
    EXPECT_EQ(m->GetSourceBone(nullptr, 0), nullptr);
    EXPECT_EQ(m->GetDestinationBone(nullptr, 2), nullptr);
}

// The same object on both sides switches the manager to identity mode although the mapping info
// still describes two different skeletons. The maps stay empty and each lookup hands back the bone
// it was given.
TEST(VelkorNnbBoneTreeManager, OneSkeletonOnBothSidesIsTheIdentity) {
    Rig rig;
    const auto m = std::make_shared<VKCNnbBoneTreeManager>(rig.info, rig.source, rig.source);
    EXPECT_TRUE(m->IsIdentityMode());
    // Kinds 3 and -1 belong to no map, yet here they return the bone too, because the kind does
    // not matter in identity mode.
    for (int32_t kind : {0, 1, 2, 3, -1}) {
        EXPECT_EQ(m->GetSourceBone(rig.Src("leftarm"), kind), rig.Src("leftarm"));
        EXPECT_EQ(m->GetDestinationBone(rig.Src("leftarm"), kind), rig.Src("leftarm"));
    }
    VKDAttachInfo in;
    in.boneName = rig.names("leftarm_bb_");
    in.SetRatio(0.3);
    in.SetOffsetPosition(V3d(1, 2, 3));
    const auto out = m->MapAttachInfo(in);
    EXPECT_TRUE(out.boneName.Equals(in.boneName));
    // Compared exactly, without a tolerance: the attach info must pass through with no arithmetic
    // done on it.
    EXPECT_EQ(out.GetRatio(), 0.3);
    EXPECT_EQ(out.GetOffsetPosition(), V3d(1, 2, 3));
    EXPECT_EQ(m->UnmapAttachInfo(in).GetRatio(), 0.3);
    std::vector<VKDName> mapped{VKDName()};
    m->GetHumanoidBoneNames(mapped);
    // The stale entry put in above must be gone: with no chains the result is an empty list, not
    // an untouched one.
    EXPECT_TRUE(mapped.empty());
    EXPECT_TRUE(m->GetNearestSourceMap().empty());
}

TEST(VelkorNnbBoneTreeManager, AFailingGroupStopsTheBuildingWhereItIs) {
    Rig rig;
    // The arm group names a bone the character lacks: the spine group stays, the rest is never built.
    auto root = Pair(rig.names, 1, {"hips_bb_", "spine_bb_", "spine1_bb_", "neck_bb_"}, {"Pelvis", "Waist", "Chest", "Neck"});
    root->AddChild(Pair(rig.names, 0, {"leftshoulder_bb_"}, {"L_Missing"}));
    // This group is valid by itself. It comes after the failing one, so the lack of Head:head
    // below shows that building stops there and does not just skip the bad group.
    root->AddChild(Pair(rig.names, 0, {"head_bb_"}, {"Head"}));
    auto info = VKCBoneMappingInfo::Create(root);
    // The rest matrices are the rig's own, which leaves the unknown bone name as the only cause of
    // failure.
    info->SetSrcNameMatrices(rig.info->GetSrcNameMatrices());
    info->SetDstNameMatrices(rig.info->GetDstNameMatrices());
    VKCNnbBoneTreeManager m(info, rig.source, rig.destination);
    // No Tail:hips or Prop:hips either: the trunk step comes after the groups and is not reached.
    EXPECT_EQ(Dump(m.GetNearestSourceMap()), "Pelvis:hips Waist:hips Chest:spine1 Neck:neck");
    // Chest:spine1 is absent, unlike in the full rig, because it enters this map only as the
    // anchor of the arm, and the arm was not built.
    EXPECT_EQ(Dump(m.GetChainEndMap()), "Pelvis:hips Neck:neck");
    // The jaw and root_group_ exist on both sides, but the name map is also filled only after all
    // groups succeed.
    EXPECT_EQ(Dump(m.GetNameMap()), "");

    // No root pair at all: nothing is built.
    auto bare = std::make_shared<VKCBoneMappingInfo>(nullptr);
    VKCNnbBoneTreeManager empty(bare, rig.source, rig.destination);
    EXPECT_TRUE(empty.GetNearestSourceMap().empty());
    EXPECT_TRUE(empty.GetNameMap().empty());
    EXPECT_EQ(empty.GetSourceBone(rig.Dst("Pelvis"), 0), nullptr);
}

// A generated root name is "__SkeletonRoot" in exactly this case followed by exactly three digits
// and nothing more. A rest matrix listed under such a name is found under "root_group_" instead of
// its own name.
TEST(VelkorNnbBoneTreeManager, RestMatricesUnderGeneratedRootNamesAndFirstEntries) {
    NameBook names;
    const auto bone = VKCNnbDeformBone::Create();
    struct Case {
        const char* text;
        bool generated;
    };
    const Case cases[] = {
        {"__SkeletonRoot007", true},  {"__SkeletonRoot000", true},   {"__SkeletonRoot07", false},
        {"__SkeletonRoot0071", false}, {"__SkeletonRoot0a7", false}, {"__skeletonRoot007", false},
        {"x__SkeletonRoot07", false}, {"__SkeletonRoot", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsGeneratedRootName(Zantor::ZTString(c.text)), c.generated) << c.text;
        auto info = std::make_shared<VKCBoneMappingInfo>(nullptr);
        M44d m;
        m[3][0] = 5;
        info->SetSrcNameMatrices({{names(c.text), m}});
        // The two bones are separate objects, so the manager is not in identity mode. With no root
        // pair only the list of rest matrices matters.
        VKCNnbBoneTreeManager manager(info, bone, VKCNnbDeformBone::Create());
        M44d out;
        EXPECT_EQ(manager.LookupRestMatrix(names("root_group_"), 0, out), c.generated) << c.text;
        // Its own name finds it only when it was kept.
        EXPECT_EQ(manager.LookupRestMatrix(names(c.text), 0, out), !c.generated) << c.text;
    }

    // First entry of a name wins, by identifier and by text; the text finds an entry of another identifier.
    auto info = std::make_shared<VKCBoneMappingInfo>(nullptr);
    M44d first, second, third;
    first[3][0] = 1;
    second[3][0] = 2;
    third[3][0] = 3;
    // Two names with equal text but separate identifiers, which lets the lookups below tell a
    // match by identifier from a match by text.
    const VKDName twin(Zantor::ZTString("arm")), other(Zantor::ZTString("arm"));
    info->SetDstNameMatrices({{twin, first}, {twin, second}, {other, third}});
    VKCNnbBoneTreeManager manager(info, bone, VKCNnbDeformBone::Create());
    M44d out;
    ASSERT_TRUE(manager.LookupRestMatrix(twin, 1, out));
    EXPECT_EQ(out[3][0], 1);
    // The identifier goes before the text: by text alone the first "arm" would win and give 1, not
    // 3.
    ASSERT_TRUE(manager.LookupRestMatrix(other, 1, out));
    EXPECT_EQ(out[3][0], 3);
    // A third "arm" whose identifier is in no entry, so the text decides and the first entry gives
    // 1.
    ASSERT_TRUE(manager.LookupRestMatrix(VKDName(Zantor::ZTString("arm")), 1, out));
    EXPECT_EQ(out[3][0], 1);
    // Each side has its own list; only the destination's, side 1, was filled.
    EXPECT_FALSE(manager.LookupRestMatrix(twin, 0, out));
    EXPECT_FALSE(manager.LookupRestMatrix(VKDName(Zantor::ZTString("leg")), 1, out));
}

// A chain's parameters are the distances along it divided by its total length, starting at 0 for
// the anchor. Root to a is 0.1 and a to b is 0.5, so a sits at 0.1 / 0.6 = 1/6. A second length of
// 0.05 is raised to 0.1, which gives 0.1 / 0.2 = 0.5.
TEST(VelkorNnbBoneTreeManager, ChainRulesOfLengthScaleAndShape) {
    struct Case {
        const char* what;
        V3d scale;
        double shear;
        double secondLength;
        // In the long format the first name is the anchor itself; otherwise the anchor is the
        // parent of the first named bone. That is why {"root", "a", "b"} in the long format and
        // {"a", "b"} in the short one give the same chain, and why the short format cannot start
        // at the root.
        bool longFormat;
        std::vector<std::string> names;
        bool builds;
        std::vector<double> parameters;
    };
    const Case cases[] = {
        {"plain", {1, 1, 1}, 0, 0.5, false, {"a", "b"}, true, {0, 1.0 / 6, 1}},
        {"scale 1.005 accepted", {1.005, 1, 1}, 0, 0.5, false, {"a", "b"}, true, {0, 1.0 / 6, 1}},
        {"scale 1.02 refused", {1, 1.02, 1}, 0, 0.5, false, {"a", "b"}, false, {}},
        {"scale 0.98 refused", {1, 1, 0.98}, 0, 0.5, false, {"a", "b"}, false, {}},
        {"shear 0.02 refused", {1, 1, 1}, 0.02, 0.5, false, {"a", "b"}, false, {}},
        {"length 0.05 counts as 0.1", {1, 1, 1}, 0, 0.05, false, {"a", "b"}, true, {0, 0.5, 1}},
        {"one named bone", {1, 1, 1}, 0, 0.5, false, {"a"}, true, {0, 1}},
        {"long format skips the anchor", {1, 1, 1}, 0, 0.5, true, {"root", "a", "b"}, true, {0, 1.0 / 6, 1}},
        {"long format without members", {1, 1, 1}, 0, 0.5, true, {"root"}, false, {}},
        {"no names", {1, 1, 1}, 0, 0.5, false, {}, false, {}},
        {"missing bone", {1, 1, 1}, 0, 0.5, false, {"a", "zz"}, false, {}},
        {"root has no anchor", {1, 1, 1}, 0, 0.5, false, {"root", "a"}, false, {}},
        {"broken parent chain", {1, 1, 1}, 0, 0.5, false, {"b", "c"}, false, {}},
    };
    for (const auto& c : cases) {
        NameBook names;
        // root -> a (0.1 along x) -> b (second length) -> c; c then sits under a, not b.
        const auto skeleton = Bones(names, {{"root", "", {0, 0, 0}},
                                            {"a", "root", {0.1, 0, 0}},
                                            {"b", "a", {c.secondLength, 0, 0}},
                                            {"c", "a", {0, 1, 0}}});
        auto rest = RestList(skeleton);
        for (auto& entry : rest) {
            M44d s;
            s[0][0] = c.scale.x;
            s[1][1] = c.scale.y;
            s[2][2] = c.scale.z;
            s[1][0] = c.shear;
            // The scale goes on the left, so it changes the axes of the rest matrix but not its
            // position. The bone lengths stay the same, and the accepted 1.005 still gives 1/6.
            entry.matrix = s * entry.matrix;
        }
        auto info = VKCBoneMappingInfo::Create(Pair(names, c.longFormat, c.names, c.names));
        info->SetSrcNameMatrices(rest);
        VKCNnbBoneTreeManager manager(info, skeleton, VKCNnbDeformBone::Create());
        // Only the rest matrices were scaled, not the skeleton, and the same rows must be refused
        // for both values of the flag.
        for (bool fromLocal : {true, false}) {
            VKDBoneChain chain;
            const bool built = manager.BuildChain(chain, info->GetRootGroupPair(), 0, fromLocal);
            EXPECT_EQ(built, c.builds) << c.what;
            // A wrong outcome has already been reported above; a refused chain has no contents to
            // compare.
            if (!built || !c.builds) continue;
            // Has to stop the test on a mismatch, because the loop below indexes both vectors by
            // the chain's size.
            ASSERT_EQ(chain.parameters.size(), c.parameters.size()) << c.what;
            for (size_t i = 0; i < chain.parameters.size(); ++i)
                EXPECT_NEAR(chain.parameters[i], c.parameters[i], 1e-12) << c.what << " parameter " << i;
            // The end must be exactly 1, not merely within the tolerance used above.
            EXPECT_EQ(chain.parameters.back(), 1.0) << c.what;
            // The anchor is the first bone of the chain in both formats, also when it was not
            // among the names.
            EXPECT_EQ(chain.bones.front(), Find(skeleton, "root")) << c.what;
            EXPECT_EQ(chain.restMatrices.size(), chain.bones.size()) << c.what;
        }
    }
}

TEST(VelkorNnbBoneTreeManager, MappedStandardNamesInListOrderOncePerInnerBone) {
    NameBook names;
    // The second spine gets a name of its own at first, because parents are given by name and the
    // neck has to hang from this bone and not from the first spine.
    const auto source = Bones(names, {{"root_group_", "", {0, 0, 0}},
                                      {"hips_bb_", "root_group_", {0, 1, 0}},
                                      {"spine_bb_", "hips_bb_", {0, 0.25, 0}},
                                      {"spine1_bb_", "spine_bb_", {0, 0.25, 0}},
                                      {"spine_bb_#2", "spine1_bb_", {0, 0.25, 0}},
                                      {"neck_bb_", "spine_bb_#2", {0, 0.25, 0}}});
    // A second bone of the spine's name.
    std::dynamic_pointer_cast<VKCNnbDeformBone>(Find(source, "spine_bb_#2"))->SetName(names("spine_bb_"));
    const auto destination = Bones(names, {{"R", "", {0, 0, 0}},
                                           {"P", "R", {0, 1, 0}},
                                           {"A", "P", {0, 0.25, 0}},
                                           {"B", "A", {0, 0.25, 0}},
                                           {"C", "B", {0, 0.25, 0}},
                                           {"D", "C", {0, 0.25, 0}}});
    auto root = Pair(names, 1, {"hips_bb_", "spine_bb_", "spine1_bb_"}, {"P", "A", "B"});
    // In the short format this chain is anchored at the neck's parent, the second spine, which
    // makes that bone an inner one although no pair names it.
    root->AddChild(Pair(names, 0, {"neck_bb_"}, {"D"}));
    auto info = VKCBoneMappingInfo::Create(root);
    info->SetSrcNameMatrices(RestList(source));
    info->SetDstNameMatrices(RestList(destination));
    VKCNnbBoneTreeManager m(info, source, destination);
    std::vector<VKDName> mapped;
    m.GetMappedStandardBoneNames(mapped);
    // hips and both spines are inner bones; spine1 and neck end their chains.
    EXPECT_EQ(Dump(mapped), "hips spine spine");

    // The spine before the hips in the skeleton: the list's order stays.
    const auto upsideDown = Bones(names, {{"top", "", {0, 0, 0}},
                                          {"spine_bb_", "top", {0, 1, 0}},
                                          {"hips_bb_", "spine_bb_", {0, 0.25, 0}},
                                          {"neck_bb_", "hips_bb_", {0, 0.25, 0}}});
    // The short format takes "top" as the anchor. It becomes an inner bone, but being no standard
    // name it does not appear among the mapped ones.
    auto flipped = VKCBoneMappingInfo::Create(Pair(names, 0, {"spine_bb_", "hips_bb_", "neck_bb_"}, {"P", "A", "B"}));
    flipped->SetSrcNameMatrices(RestList(upsideDown));
    flipped->SetDstNameMatrices(RestList(destination));
    VKCNnbBoneTreeManager second(flipped, upsideDown, destination);
    EXPECT_EQ(Dump(second.GetInnerChainBones(0)), "top spine hips");
    // The vector still holds three names from the first manager; two must remain, so the call
    // clears it first.
    second.GetMappedStandardBoneNames(mapped);
    EXPECT_EQ(Dump(mapped), "hips spine");
}

TEST(VelkorNnbBoneTreeManager, TrunkStepGivesTheHipsToUnmappedTrunkBonesButNeverTheRootGroup) {
    NameBook names;
    // The source has no "root_group_" bone, so nothing matches the character's by name.
    const auto source = Bones(names, {{"top", "", {0, 0, 0}},
                                      {"hips_bb_", "top", {0, 1, 0}},
                                      {"spine_bb_", "hips_bb_", {0, 0.5, 0}},
                                      {"leftupleg_bb_", "hips_bb_", {0, -0.5, 0}}});
    // Belt hangs from a mapped bone, Sword from the end of a chain and Cape straight from the root
    // group: three places where an unmapped bone can sit.
    const auto destination = Bones(names, {{"root_group_", "", {0, 0, 0}},
                                           {"Pelvis", "root_group_", {0, 1, 0}},
                                           {"Spine", "Pelvis", {0, 0.5, 0}},
                                           {"Thigh", "Pelvis", {0, -0.5, 0}},
                                           {"Belt", "Pelvis", {0, 0, 0.2}},
                                           {"Sword", "Thigh", {0, 0, 0.2}},
                                           {"Cape", "root_group_", {0, 0, 0.2}}});
    auto root = Pair(names, 1, {"hips_bb_", "spine_bb_"}, {"Pelvis", "Spine"});
    root->AddChild(Pair(names, 0, {"leftupleg_bb_"}, {"Thigh"}));
    auto info = VKCBoneMappingInfo::Create(root);
    info->SetSrcNameMatrices(RestList(source));
    info->SetDstNameMatrices(RestList(destination));
    VKCNnbBoneTreeManager m(info, source, destination);
    // The thigh's chain ends at the thigh, so the sword below it is trunk as well.
    EXPECT_EQ(Dump(m.GetNearestSourceMap()), "Pelvis:hips Spine:spine Thigh:leftupleg Sword:hips Belt:hips Cape:hips");
    // The trunk step fills both maps alike, so the choice of kind makes no difference to Sword,
    // Belt and Cape.
    EXPECT_EQ(Dump(m.GetFollowingSourceMap()), "Pelvis:hips Spine:spine Thigh:leftupleg Sword:hips Belt:hips Cape:hips");
    // The destination's root is the root group itself. It is neither in a chain nor given the
    // hips, and the source's root is called "top", so the name map has no answer either.
    EXPECT_EQ(m.GetSourceBone(destination, 0), nullptr);
}
