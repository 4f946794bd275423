/*
 * Turns fixed tables of texts and identifiers into the doll's morph names and bone list, and holds
 * two lists of proportion limits. The tables are compile-time literals; the name objects are built
 * from them through MakeDollName on the first call of each accessor and then shared by reference
 * for the rest of the run. Table order carries over to the results, so moving a row changes the
 * index at which callers find it. The proportion lists do not take this path and are filled during
 * static initialisation.
 */
#include "velkor/mannequin/VKDDessinDollShape.h"

#include "velkor/core/VKDUuid.h"

namespace Velkor {

namespace {

// Holds only pointers to string literals, so a table of these can be constexpr; the real name
// object needs run-time parsing and is made later.
struct FixedDollName {
    const char* text;
    const char* uuid;
};

// A row gives the group first, while the finished VKDDessinDollBone takes the name first. The rows
// run in ascending group order, so the bones of one group are contiguous: group 0 fills indices 0
// to 3, the neck is index 4 and group 2 starts at index 5.
struct FixedDollBone {
    uint32_t group;
    const char* text;
    const char* uuid;
};

// clang-format off
constexpr FixedDollName kMorphNames[] = {
    {"dd_fat", "91fae2e7-8a74-4e4a-9150-1c2b6cbcb26c"},
    {"dd_thin", "1b778efd-3583-4f79-bf5c-ff75d3d56484"},
    {"dd_muscle", "0a0ae4e8-0ac1-4e4a-9292-d5c7dae66344"},
    {"dd_child", "3de3254a-ec82-4744-8619-880b97fe7dc4"},
};

// Group of each bone: 0 head, 1 neck, 2 trunk, 3 arms, 4 legs, 5 hands, 6 feet.
constexpr FixedDollBone kBoneNames[] = {
    {0, "dd_head_bb_", "d5f2f9fb-4242-4506-ac3a-a72c35a1c85d"},
    {0, "dd_head_end_bb_", "3bb35e0a-9d2f-4b55-92d2-c6bde8ba2b99"},
    {0, "dd_jaw_bb_", "306adf35-b4cc-484f-aa1d-885c2c392d10"},
    {0, "dd_jaw_end_bb_", "403d8790-6c36-497a-a243-bb3f93d312dd"},
    {1, "dd_neck_bb_", "8ea3c903-0ee3-4c48-a4de-95da432817ae"},
    {2, "dd_hips_bb_", "66a10ae7-4aec-4dbe-80d3-b5f813683fdd"},
    {2, "dd_hips_end_bb_", "60fa3bd4-d9fb-4432-9e6a-64a16285e53c"},
    {2, "dd_spine_bb_", "49c827be-e1e5-4c01-839d-96b650f44d75"},
    {2, "dd_spine1_bb_", "3bc97b67-cab3-41c3-80e4-fd12fb132275"},
    {2, "dd_spine2_bb_", "e15b08a6-8593-414b-95de-064430f048b0"},
    {2, "dd_leftpectoral_bb_", "4d81771b-0605-47ea-b2f0-4a9ac51c91d8"},
    {2, "dd_leftpectoral_end_bb_", "6fc51ec4-5343-4162-93db-90b29b674c9a"},
    {2, "dd_rightpectoral_bb_", "2d79cd13-59be-43c4-ad6f-01b3c81cd49a"},
    {2, "dd_rightpectoral_end_bb_", "9c11dbd1-eb45-42bd-9616-a04f030cdeb6"},
    {3, "dd_leftshoulder_bb_", "5ff22139-b980-47c8-bddd-7afb431b7043"},
    {3, "dd_leftarm_bb_", "b06f5059-5749-4ef6-b741-c2098215cec5"},
    {3, "dd_leftarm_1_bb_", "b89a2d0f-c09d-4f85-aabf-7e7c86e5bd38"},
    {3, "dd_leftarm_2_bb_", "6bd1ab48-b085-481a-9e25-29f3d4e32686"},
    {3, "dd_leftforearm_bb_", "b9a6e66a-34c6-4ea4-b3fc-544c3de129e5"},
    {3, "dd_leftforearm_1_bb_", "31f59b63-4dc5-4cdc-85f5-3c59481b1dcb"},
    {3, "dd_leftforearm_2_bb_", "238a6318-4979-4887-be7c-333bf4973438"},
    {3, "dd_rightshoulder_bb_", "9a8d7b54-721c-4d96-990a-6d289ba0b004"},
    {3, "dd_rightarm_bb_", "22c85c93-7961-497a-95b0-91e02c4668c9"},
    {3, "dd_rightarm_1_bb_", "996dfa13-8fe0-42fc-af34-32a1a53401bf"},
    {3, "dd_rightarm_2_bb_", "32d593e1-5959-4ed8-a560-97eeb51e865f"},
    {3, "dd_rightforearm_bb_", "2a3846b3-2ff2-4a1d-858f-96148f444c4c"},
    {3, "dd_rightforearm_1_bb_", "aac0ae3b-7dc8-4f89-9ad5-188b1ed7aca0"},
    {3, "dd_rightforearm_2_bb_", "42a5ad46-fb93-42d2-ae57-14d2b82bc237"},
    {4, "dd_leftupleg_bb_", "d596662a-19e6-4417-a4b8-553522641676"},
    {4, "dd_leftupleg_1_bb_", "47bfe6e9-3b7b-4cf9-ae37-394b277b00c5"},
    {4, "dd_leftupleg_2_bb_", "6f58b98a-10e4-4086-b4cf-cc46af1f3737"},
    {4, "dd_leftleg_bb_", "222b1880-d09d-43f6-90af-6c8d1aefe67e"},
    {4, "dd_leftleg_1_bb_", "54d8dbd9-e09a-422f-a919-6a8d441f689e"},
    {4, "dd_leftleg_2_bb_", "99a568ad-4c75-45e0-9e6d-0aff2726a602"},
    {4, "dd_rightupleg_bb_", "bdd5dec6-264a-478d-8d3f-23ecd6c1ae4b"},
    {4, "dd_rightupleg_1_bb_", "b5c1c7b0-fde4-4393-b74e-9b906930c98d"},
    {4, "dd_rightupleg_2_bb_", "57c992c0-d187-4c45-8b7e-d4233eb50253"},
    {4, "dd_rightleg_bb_", "ecd32a5b-3566-481d-afe6-8d237debad76"},
    {4, "dd_rightleg_1_bb_", "b4e31edc-0766-43bc-b4f8-d24780e69a44"},
    {4, "dd_rightleg_2_bb_", "c7910694-7bab-40a3-8f7b-5b418ad6d677"},
    {5, "dd_lefthand_bb_", "3ae33926-0841-45dc-8d36-eaebd95c0fad"},
    {5, "dd_lefthandthumb1_bb_", "6e0cf8cb-4cc1-4ddd-9db4-86d934c29de2"},
    {5, "dd_lefthandthumb2_bb_", "7b07f1f4-ef9b-4fc8-be86-c613fbce1dee"},
    {5, "dd_lefthandthumb3_bb_", "b70e4288-c5ee-4fc0-85c4-0cb1576d86db"},
    {5, "dd_lefthandthumb4_bb_", "a9a0b575-a063-4f3b-abde-1da4a2dbeea0"},
    {5, "dd_lefthandindex1_bb_", "ad198172-910a-482a-a4c5-689d2699549d"},
    {5, "dd_lefthandindex2_bb_", "c61766c9-85fc-4abb-9957-85331b23357b"},
    {5, "dd_lefthandindex3_bb_", "365519f8-304d-4f94-b849-5320e2290ac3"},
    {5, "dd_lefthandindex4_bb_", "3df823fd-9b3e-4683-ab10-38e8cc30339e"},
    {5, "dd_lefthandmiddle1_bb_", "49056a2a-6177-4187-acb0-2d50307a8f27"},
    {5, "dd_lefthandmiddle2_bb_", "14d19358-9907-4571-b1f5-8c8538d824a9"},
    {5, "dd_lefthandmiddle3_bb_", "ddea2d12-2ef7-4d67-a753-96401fb614aa"},
    {5, "dd_lefthandmiddle4_bb_", "73da5e19-d4ac-4a08-a553-19061eb61b06"},
    {5, "dd_lefthandring1_bb_", "a526203a-5241-4149-aed7-b88ceac8c68d"},
    {5, "dd_lefthandring2_bb_", "624ccc01-37a3-4a23-a027-ef4f947aa72a"},
    {5, "dd_lefthandring3_bb_", "20a92a90-fbf5-4ec8-a953-f9572bb6d5f9"},
    {5, "dd_lefthandring4_bb_", "311935f9-43a3-42e0-a1fa-eb18b1ae3b08"},
    {5, "dd_lefthandpinky1_bb_", "7fbcaffd-706a-41fd-aeaa-dbd868f486b5"},
    {5, "dd_lefthandpinky2_bb_", "c0454f86-8fef-4f53-8acc-61fc0cac0041"},
    {5, "dd_lefthandpinky3_bb_", "2df4a9ce-848f-474f-82d5-784980ebded2"},
    {5, "dd_lefthandpinky4_bb_", "71ea3e43-81ce-451e-94a5-34ab191eae0f"},
    {5, "dd_righthand_bb_", "6ce46b6e-ddf7-45bd-8a81-a716b95ccff4"},
    {5, "dd_righthandthumb1_bb_", "b6312b5b-4bea-4656-81b0-47c1cc9369a1"},
    {5, "dd_righthandthumb2_bb_", "ce189de5-b13c-41d2-826b-0e969130ed42"},
    {5, "dd_righthandthumb3_bb_", "b9e5bb4d-c3f1-437b-a67f-36dcac3c49c7"},
    {5, "dd_righthandthumb4_bb_", "b6ea6270-f139-4d11-81c9-1ca370d77536"},
    {5, "dd_righthandindex1_bb_", "425bfba0-4404-4742-9188-df9c8679060b"},
    {5, "dd_righthandindex2_bb_", "678a7d54-9ebf-47be-8a2e-10fb5446611a"},
    {5, "dd_righthandindex3_bb_", "d9a35169-a557-4a4a-a9de-ad08a2684300"},
    {5, "dd_righthandindex4_bb_", "eb5fb58e-7c5f-40fd-a564-f6f5a1bde1ec"},
    {5, "dd_righthandmiddle1_bb_", "cb30370f-da50-48fc-aff1-e063904fb2ee"},
    {5, "dd_righthandmiddle2_bb_", "6d41c612-9f47-4ca7-a64d-6db434c1a1a7"},
    {5, "dd_righthandmiddle3_bb_", "40ed9d03-3d6e-4470-a254-dbf4e11b9a9b"},
    {5, "dd_righthandmiddle4_bb_", "7c38362f-ca26-4def-b311-4fdbd12a2677"},
    {5, "dd_righthandring1_bb_", "3c7db5b5-5973-4635-a45c-7e38812e1d13"},
    {5, "dd_righthandring2_bb_", "7b6e30e9-0141-4fde-b9ea-0d7a732989ec"},
    {5, "dd_righthandring3_bb_", "34032962-9cd7-4b9e-9b52-793763cdfeba"},
    {5, "dd_righthandring4_bb_", "a860d93e-1085-4b8e-b799-7085228a6257"},
    {5, "dd_righthandpinky1_bb_", "611620e0-af22-4770-945a-f5151669b886"},
    {5, "dd_righthandpinky2_bb_", "3394ac8d-c30b-4091-90df-742606445a0d"},
    {5, "dd_righthandpinky3_bb_", "f5956200-09cc-414f-9bc8-97882c5c8a9f"},
    {5, "dd_righthandpinky4_bb_", "fe748270-68f4-441c-8bdf-881ff121b4f9"},
    {6, "dd_leftfoot_bb_", "36fa66e9-4b0f-402b-8a2b-02b4668c06ce"},
    {6, "dd_lefttoebase_bb_", "574f7877-7aa0-4e1e-9106-55a4abb67019"},
    {6, "dd_lefttoebase_end_bb_", "80cfd49e-aa36-4cf5-b428-012ca40d307a"},
    {6, "dd_rightfoot_bb_", "1cd058fa-6b1c-4fab-a028-f528c9930205"},
    {6, "dd_righttoebase_bb_", "ce2d5d35-ae2b-4c0f-94d7-1c7b4d0d0cb7"},
    {6, "dd_righttoebase_end_bb_", "580e2d54-ae60-47e2-b439-f2cd57233699"},
};
// clang-format on

VKDName MakeDollName(const char* text, const char* uuid) {
    // The identifier has to be parsed before the name is constructed, because the name is made
    // from the identifier as it stands at that moment. The uuid text comes from the tables in the
    // hyphenated 8-4-4-4-12 form.
    VKDUuid identifier;
    identifier.Parse(Zantor::ZTString(uuid));
    return VKDName(identifier, Zantor::ZTString(text));
}

} // namespace

// The decimal literals of single-precision values, as the tables were made.
const std::vector<double> DessinDollProportionStart = {0, 0, 0.0799999982, 0, 0, 0, 0.109999999, 0,
                                                       0.209999993, 0, 0, 0.0799999982, 0.170000002, 0};
// Has fourteen entries like the list above. No start is negative and every end is, so at each
// index the end lies below the start: index 2 runs from about 0.08 down to -0.27, index 8 from
// about 0.21 down to -0.5. Code that takes the difference end minus start gets a negative number.
// Both vectors are built at static initialisation, so an initialiser in another source file cannot
// count on finding them filled.
const std::vector<double> DessinDollProportionEnd = {-0.0500000007, -0.0500000007, -0.270000011, -0.270000011,
                                                     -0.5, -0.439999998, -0.5, -0.5, -0.5, -0.5,
                                                     -0.379999995, -0.379999995, -0.379999995, -0.370000005};

// The local static is initialised once, on the first call, even when several threads arrive
// together. That makes the accessor usable from other static initialisers, and the returned
// reference stays valid until the statics are destroyed at exit.
const std::array<VKDName, kDessinDollShapeCount>& DessinDollMorphNames() {
    static const std::array<VKDName, kDessinDollShapeCount> names = [] {
        std::array<VKDName, kDessinDollShapeCount> made;
        // The loop is bounded by the shape count and not by the table, so the count may not exceed
        // the four rows of kMorphNames; with a smaller one the last rows would be left out. Index
        // i of the result is row i of the table, so index 2 is dd_muscle.
        for (size_t i = 0; i < kDessinDollShapeCount; ++i) made[i] = MakeDollName(kMorphNames[i].text, kMorphNames[i].uuid);
        return made;
    }();
    return names;
}

// Unlike the morph names, the length follows the table: its 88 rows give 88 bones, and a row added
// there appears here without another change. The vector is const once built, so pointers to its
// elements stay valid as long as it lives.
const std::vector<VKDDessinDollBone>& DessinDollBones() {
    static const std::vector<VKDDessinDollBone> bones = [] {
        std::vector<VKDDessinDollBone> made;
        // The braces fill the bone in its own member order, name and then group, the reverse of
        // the table row. The first row therefore becomes the name dd_head_bb_ with group 0.
        for (const auto& bone : kBoneNames) made.push_back({MakeDollName(bone.text, bone.uuid), bone.group});
        return made;
    }();
    return bones;
}

} // namespace Velkor
