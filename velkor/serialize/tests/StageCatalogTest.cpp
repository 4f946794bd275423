/*
 * Checks that catalog items come back from a save as they went in, that their rows hold the
 * expected cells, and that a failed load changes nothing. The Make functions build items from a
 * seed through Content, and the ExpectSame functions compare a loaded item with its source; the
 * round-trip test hands both to ExpectRoundTrip. Tests save either through SaveWhole or through
 * SaveToData, which stores the information record alone. Input that saving these items would not
 * give is written by hand as table text for velkorfile::Fixture. Several expected numbers rest on
 * constants in the Make functions, such as 12 bones, 3 disabled names and 4 nodes, so change them
 * together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKCCatalogAngle.h"
#include "velkor/serialize/VKCCatalogForm.h"
#include "velkor/serialize/VKCCatalogLayout.h"
#include "velkor/serialize/VKCCatalogMovable.h"
#include "velkor/serialize/VKCCatalogPose.h"
#include "velkor/serialize/VKCCatalogSituation.h"
#include "velkor/serialize/VKCCatalogStage.h"
#include "velkor/serialize/tests/VelkorCatalogTestKit.h"

using namespace Velkor;
using namespace Velkor::serialize;
using namespace velkorcatalog;

namespace {

// A hash container filled in one order or the reverse, so that what a save writes cannot follow the
// order of filling.
template <class Map, class Entries>
Map Filled(const Entries& entries, bool reversed) {
    // The entries need distinct keys. Where emplace leaves a present key alone, a repeated key
    // would keep its first value when filled forward and its last when reversed, and the two maps
    // would then differ in content as well as in order.
    Map map;
    if (reversed)
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) map.emplace(it->first, it->second);
    else
        for (const auto& entry : entries) map.emplace(entry.first, entry.second);
    return map;
}

// Draws count pairs from the same generator that the value callback uses. Value has to be named at
// the call, because a lambda does not let the compiler deduce the type inside std::function.
template <class Value>
std::vector<std::pair<VKDName, Value>> Pairs(Content& content, size_t count, const std::function<Value()>& value) {
    std::vector<std::pair<VKDName, Value>> pairs;
    for (size_t i = 0; i < count; ++i) {
        // The name is drawn in a statement of its own because C++ leaves the order of function
        // arguments open. With both draws inside the emplace_back call, one seed could give
        // different content on different compilers.
        VKDName name = content.Name();
        pairs.emplace_back(std::move(name), value());
    }
    return pairs;
}

boost::intrusive_ptr<VKCCatalogForm> MakeForm(uint32_t seed) {
    Content content(seed);
    auto form = VKCCatalogForm::Create();
    content.Common(*form);
    std::vector<VKDPresetMesh> meshes;
    // Starting from 1 keeps the mesh list from being empty whatever Count draws. Keeping the
    // result in n draws it once; a call in the loop condition would take a new number on each pass
    // and shift all later content.
    for (size_t i = 0, n = 1 + content.Count(3); i < n; ++i) meshes.push_back(content.Mesh());
    form->SetMeshData(meshes);
    return form;
}

// The seed alone decides the content, and reversed changes just the order in which the bones are
// put into the map. Two poses of one seed therefore differ in filling order and in nothing else,
// which is what the comparison of saved bytes needs.
boost::intrusive_ptr<VKCCatalogPose> MakePose(uint32_t seed, bool reversed) {
    Content content(seed);
    auto pose = VKCCatalogPose::Create();
    content.Common(*pose);
    VKDPoseData data;
    // The flag 7 and the 12 bones below are expected again by the test of failed records, which
    // checks that both are still there after an import that breaks off.
    data.SetHandPoseFlag(7);
    // The name is set although it is not stored: ExpectSamePose wants a nil name after loading,
    // and that check would prove little if the saved name were nil too.
    data.SetName(content.Name());
    data.SetBoneLayout(Filled<BoneLayout>(Pairs<VKDLocation>(content, 12, [&] { return content.Location(); }), reversed));
    pose->SetPoseData(data);
    return pose;
}

boost::intrusive_ptr<VKCCatalogSituation> MakeSituation(uint32_t seed, bool reversed) {
    Content content(seed);
    auto situation = VKCCatalogSituation::Create();
    content.Common(*situation);
    situation->SetAngleID(content.Uuid());
    situation->SetFormID(content.Uuid());
    situation->SetLayoutID(content.Uuid());
    // There is at least one alignment, so comparing alignments or counting their rows has
    // something to work on. Each one gets six bones, filled in the order asked for.
    for (size_t i = 0, n = 1 + content.Count(3); i < n; ++i) {
        VKDPresetCharacterAlignment alignment;
        alignment.location = content.Location();
        alignment.pose = Filled<BoneLayout>(Pairs<VKDLocation>(content, 6, [&] { return content.Location(); }), reversed);
        situation->AddCharacterAlignment(alignment);
    }
    return situation;
}

boost::intrusive_ptr<VKCCatalogLayout> MakeLayout(uint32_t seed, bool reversed) {
    Content content(seed);
    auto layout = VKCCatalogLayout::Create();
    content.Common(*layout);
    const auto locations = Pairs<VKDLocation>(content, 9, [&] { return content.Location(); });
    // Not const like the locations, because one more scale is added for the first location's node.
    // The layout thus has 9 locations and 8 scales, with one node found in both maps.
    auto scales = Pairs<V3d>(content, 7, [&] { return content.Vector(); });
    // A node with both a location and a scale.
    scales.emplace_back(locations[0].first, V3d(1.5, -2, 0));
    layout->SetLocationData(Filled<VKDNodeLocations>(locations, reversed));
    layout->SetScaleData(Filled<VKDNodeScales>(scales, reversed));
    // The names go in as a list, so reversed does not touch them. The test of failed records
    // counts on there being three.
    layout->SetDisableData(content.Names(3));
    return layout;
}

boost::intrusive_ptr<VKCCatalogAngle> MakeAngle(uint32_t seed) {
    Content content(seed);
    auto angle = VKCCatalogAngle::Create();
    content.Common(*angle);
    for (const auto& name : content.Names(3)) angle->SetNodeVisible(name, false);
    return angle;
}

boost::intrusive_ptr<VKCCatalogMovable> MakeMovable(uint32_t seed) {
    Content content(seed);
    auto movable = VKCCatalogMovable::Create();
    content.Common(*movable);
    VKDMovableData preset;
    // Names(2) is evaluated once, before the loop body first runs, so both names are drawn ahead
    // of the pivots and values. The node is filled before it goes into preset, since emplace given
    // a named object stores a copy of it.
    for (const auto& name : content.Names(2)) {
        VKDSaveDataMovableNode node;
        VKDPresetDisplacement displacement;
        displacement.SetRotationPivot(content.Vector());
        node.Insert(content.Value(), displacement);
        preset.emplace(name, node);
    }
    movable->SetPreset(preset);
    return movable;
}

// Builds a stage with four nodes and two items in each of its five groups. The tests of shared
// items count on these numbers: two such node lists make 8 node rows.
boost::intrusive_ptr<VKCCatalogStage> MakeStage(uint32_t seed, bool reversed) {
    Content content(seed);
    auto stage = VKCCatalogStage::Create();
    content.Common(*stage);
    std::vector<VKDPresetNode> nodes;
    for (size_t i = 0; i < 4; ++i) nodes.push_back(content.Node());
    stage->SetNodeData(nodes);
    for (uint32_t i = 0; i < 2; ++i) {
        // Each item has a seed of its own, so the two in a group are built apart and mixing up
        // positions or groups can show. For seed 7 the angles get 70 and 71, the forms 140 and
        // 141, the movables 210 and 211, the layouts 280 and 281, and the situations 350 and 351.
        stage->GetAngles()->AddItem(MakeAngle(seed * 10 + i));
        stage->GetForms()->AddItem(MakeForm(seed * 20 + i));
        stage->GetMovables()->AddItem(MakeMovable(seed * 30 + i));
        stage->GetLayouts()->AddItem(MakeLayout(seed * 40 + i, reversed));
        stage->GetSituations()->AddItem(MakeSituation(seed * 50 + i, reversed));
    }
    return stage;
}

// ---- comparisons of what a load gave with what was saved ----

void ExpectSameMeshes(const std::vector<VKDPresetMesh>& loaded, const std::vector<VKDPresetMesh>& saved) {
    // The size check must be fatal, as the loop indexes both lists by the saved size and would run
    // past a shorter loaded one. A failed ASSERT leaves just this helper; the function that called
    // it carries on with its next check.
    ASSERT_EQ(loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        ExpectSameName(loaded[i].name, saved[i].name);
        ExpectSameName(loaded[i].nodeName, saved[i].nodeName);
        EXPECT_TRUE(loaded[i].GetLocation() == saved[i].GetLocation());
        EXPECT_EQ(loaded[i].GetVertexArray().GetPositions(), saved[i].GetVertexArray().GetPositions());
    }
}

// All the comparers take whole as their last parameter so that ExpectRoundTrip and ExpectSameGroup
// can call them alike. Here it matters to the common part alone; the meshes are compared either
// way.
void ExpectSameForm(const VKICatalogForm& loaded, const VKICatalogForm& saved, bool whole) {
    ExpectSameCommon(loaded, saved, whole);
    ExpectSameMeshes(loaded.GetMeshData(), saved.GetMeshData());
}

void ExpectSamePose(const VKICatalogPose& loaded, const VKICatalogPose& saved, bool whole) {
    ExpectSameCommon(loaded, saved, whole);
    EXPECT_EQ(loaded.GetPoseData().GetHandPoseFlag(), saved.GetPoseData().GetHandPoseFlag());
    // The maps are compared through ExpectSameMap and not by position, since a hash container's
    // order may differ between the saved and the loaded pose.
    ExpectSameMap(loaded.GetPoseData().GetBoneLayout(), saved.GetPoseData().GetBoneLayout());
    // The pose data's name is never stored.
    EXPECT_TRUE(loaded.GetPoseData().GetName().GetUuid().IsNil());
}

void ExpectSameAlignments(const VKICatalogSituation& loaded, const VKICatalogSituation& saved) {
    ASSERT_EQ(loaded.GetCharacterAlignmentCount(), saved.GetCharacterAlignmentCount());
    for (int32_t i = 0; i < saved.GetCharacterAlignmentCount(); ++i) {
        EXPECT_TRUE(loaded.GetCharacterAlignment(i).location == saved.GetCharacterAlignment(i).location);
        ExpectSameMap(loaded.GetCharacterAlignment(i).pose, saved.GetCharacterAlignment(i).pose);
    }
}

void ExpectSameSituation(const VKICatalogSituation& loaded, const VKICatalogSituation& saved, bool whole) {
    ExpectSameCommon(loaded, saved, whole);
    EXPECT_TRUE(loaded.GetAngleID().Equals(saved.GetAngleID()));
    EXPECT_TRUE(loaded.GetFormID().Equals(saved.GetFormID()));
    EXPECT_TRUE(loaded.GetLayoutID().Equals(saved.GetLayoutID()));
    ExpectSameAlignments(loaded, saved);
}

void ExpectSameLayout(const VKICatalogLayout& loaded, const VKICatalogLayout& saved, bool whole) {
    ExpectSameCommon(loaded, saved, whole);
    ExpectSameMap(loaded.GetLocationData(), saved.GetLocationData());
    ExpectSameMap(loaded.GetScaleData(), saved.GetScaleData());
    // The disabled names are a list, so they are compared position by position: their order has to
    // survive a save, unlike that of the two maps above.
    const auto disabled = loaded.GetDisableData(), expected = saved.GetDisableData();
    ASSERT_EQ(disabled.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ExpectSameName(disabled[i], expected[i]);
}

// Compares two groups item by item at equal positions, so the order within a group counts as
// stored content. The check gets true for whole, because groups are compared just for stages that
// were themselves loaded whole.
template <class Item, class Check>
void ExpectSameGroup(const VKDCatalogGroupPtr<Item>& loaded, const VKDCatalogGroupPtr<Item>& saved, Check check) {
    ASSERT_EQ(loaded->GetCount(), saved->GetCount());
    for (int32_t i = 0; i < saved->GetCount(); ++i) check(*loaded->GetItem(i), *saved->GetItem(i), true);
}

void ExpectSameStage(const VKICatalogStage& loaded, const VKICatalogStage& saved, bool whole) {
    ExpectSameCommon(loaded, saved, whole);
    const auto nodes = loaded.GetNodeData(), expected = saved.GetNodeData();
    ASSERT_EQ(nodes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ExpectSameName(nodes[i].name, expected[i].name);
        ExpectSameName(nodes[i].parentName, expected[i].parentName);
        EXPECT_TRUE(nodes[i].GetLocation() == expected[i].GetLocation());
        EXPECT_EQ(nodes[i].GetScale(), expected[i].GetScale());
    }
    // The counts are added up because a sum of counts that is 0 means that each of the five groups
    // is empty. Returning here also matters: the group comparisons below would fail against the
    // saved stage, whose groups are filled.
    if (!whole) {
        // The record alone stores no group.
        EXPECT_EQ(loaded.GetAngles()->GetCount() + loaded.GetForms()->GetCount() + loaded.GetLayouts()->GetCount() +
                      loaded.GetMovables()->GetCount() + loaded.GetSituations()->GetCount(),
                  0);
        return;
    }
    ExpectSameGroup(loaded.GetForms(), saved.GetForms(), ExpectSameForm);
    ExpectSameGroup(loaded.GetLayouts(), saved.GetLayouts(), ExpectSameLayout);
    ExpectSameGroup(loaded.GetSituations(), saved.GetSituations(), ExpectSameSituation);
    // For angles and movables the common part and the number of entries are compared, not the
    // entries one by one. The unnamed bool is there to fit the call in ExpectSameGroup.
    ExpectSameGroup(loaded.GetAngles(), saved.GetAngles(), [](const VKICatalogAngle& a, const VKICatalogAngle& b, bool) {
        ExpectSameCommon(a, b, true);
        EXPECT_EQ(a.GetInvisibleNodes().size(), b.GetInvisibleNodes().size());
    });
    ExpectSameGroup(loaded.GetMovables(), saved.GetMovables(),
                    [](const VKICatalogMovable& a, const VKICatalogMovable& b, bool) {
                        ExpectSameCommon(a, b, true);
                        EXPECT_EQ(a.GetPreset().size(), b.GetPreset().size());
                    });
}

} // namespace

// Runs each kind for three seeds. The maker passed to ExpectRoundTrip takes a bool for the filling
// order, so one seed can give equal content filled both ways. Each kind has its own block because
// SCOPED_TRACE lasts to the end of its scope; a failure then names its seed and one kind.
TEST(VelkorStageCatalog, EveryKindRoundTripsAndSavesTheSameBytesWhateverTheOrder) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        {
            SCOPED_TRACE("form");
            // MakeForm fills no hash container, so its maker ignores the order flag.
            ExpectRoundTrip<VKCCatalogForm>(kCatalogKindForm, [seed](bool) { return MakeForm(seed); }, ExpectSameForm);
        }
        {
            SCOPED_TRACE("pose");
            ExpectRoundTrip<VKCCatalogPose>(kCatalogKindPose, [seed](bool r) { return MakePose(seed, r); }, ExpectSamePose);
        }
        {
            SCOPED_TRACE("situation");
            ExpectRoundTrip<VKCCatalogSituation>(kCatalogKindSituation, [seed](bool r) { return MakeSituation(seed, r); },
                                                 ExpectSameSituation);
        }
        {
            SCOPED_TRACE("layout");
            ExpectRoundTrip<VKCCatalogLayout>(kCatalogKindLayout, [seed](bool r) { return MakeLayout(seed, r); },
                                              ExpectSameLayout);
        }
        {
            SCOPED_TRACE("stage");
            ExpectRoundTrip<VKCCatalogStage>(kCatalogKindStage, [seed](bool r) { return MakeStage(seed, r); },
                                             ExpectSameStage);
        }
    }
}

// The cells as the tables lay them out, read back by the decoder.
TEST(VelkorStageCatalog, RowsAsStored) {
    // An empty stage: its catalog row, then six zero counts.
    auto empty = VKCCatalogStage::Create();
    auto lines = Checked(SaveWhole(*empty), kCatalogKindStage);
    EXPECT_EQ(RowsOf(lines, "catalog_stage"), std::vector<std::string>{"0 0 0 0 0 0 0"});

    // A layout: both maps by ascending name row; the node with a location and a scale has two name rows.
    auto layout = VKCCatalogLayout::Create();
    // One name serves for the location, the scale and the disabled list, so the row numbers below
    // show whether equal names share a row. They do not: each use gets its own.
    const VKDName node(VKDUuid(Zantor::ZTString("10000000-0000-0000-0000-000000000001")), Zantor::ZTString("hip"));
    layout->SetLocationData({{node, VKDLocation(V3d(1, 2, 3), Quatd(1, 0, 0, 0))}});
    layout->SetScaleData({{node, V3d(1.5, -2, 0)}});
    layout->SetDisableData({node});
    Zantor::ZTData data;
    ASSERT_TRUE(layout->SaveToData(data));
    // The expected row reads as follows: common part in row 0; 1 location, with name row 1 and
    // location row 0; 1 scale, with name row 2 and three little-endian doubles; then 1 disabled
    // name in row 3. In the hex run, 000000000000f83f is 1.5, 00000000000000c0 is -2, and sixteen
    // zeros are 0. Adding a name before one of these would shift the later name rows.
    lines = Checked(ToBytes(data), kCatalogKindLayout);
    // Name rows: 0 the common part's, 1 the location's node, 2 the scale's, 3 the disabled one.
    EXPECT_EQ(RowsOf(lines, "catalog_info_layout"),
              std::vector<std::string>{"0 1 1 0 1 2 000000000000f83f00000000000000c00000000000000000 1 3"});
    auto back = VKCCatalogLayout::Create();
    ASSERT_TRUE(back->LoadFromData(data));
    EXPECT_EQ(back->GetScaleData().at(node), V3d(1.5, -2, 0));
    EXPECT_TRUE(back->GetLocationData().at(node) == VKDLocation(V3d(1, 2, 3), Quatd(1, 0, 0, 0)));

    // A situation without identifiers or alignments: 16 zero bytes each and a zero count.
    lines = Checked(SaveWhole(*VKCCatalogSituation::Create()), kCatalogKindSituation);
    const std::string nil(32, '0');
    EXPECT_EQ(RowsOf(lines, "catalog_situation"), std::vector<std::string>{"0 " + nil + " " + nil + " " + nil + " 0"});

    // A pose: the flag as it is, no bones.
    auto pose = VKCCatalogPose::Create();
    VKDPoseData flagged;
    flagged.SetHandPoseFlag(2);
    pose->SetPoseData(flagged);
    lines = Checked(SaveWhole(*pose), kCatalogKindPose);
    EXPECT_EQ(RowsOf(lines, "catalog_pose"), std::vector<std::string>{"0 2 0"});

    // A form without meshes.
    lines = Checked(SaveWhole(*VKCCatalogForm::Create()), kCatalogKindForm);
    EXPECT_EQ(RowsOf(lines, "catalog_form"), std::vector<std::string>{"0 0"});
}

// Items held by two stages are one row and, after loading, one object; nodes and equal character
// alignments of different situations get rows of their own.
TEST(VelkorStageCatalog, SharedItemsStayShared) {
    auto first = MakeStage(7, false);
    auto second = VKCCatalogStage::Create();
    second->SetNodeData(first->GetNodeData());
    // The shared items are taken from differing positions: angle 1 and layout 1 of the first stage
    // become item 0 of the second. Items matched by position instead of by identity would fail the
    // pointer checks below.
    second->GetAngles()->AddItem(first->GetAngles()->GetItem(1));
    second->GetForms()->AddItem(first->GetForms()->GetItem(0));
    second->GetMovables()->AddItem(first->GetMovables()->GetItem(0));
    second->GetLayouts()->AddItem(first->GetLayouts()->GetItem(1));
    second->GetSituations()->AddItem(first->GetSituations()->GetItem(0));
    // A third situation whose alignments equal those of the shared one.
    auto twin = VKCCatalogSituation::Create();
    const VKDCatalogSituationPtr shared = first->GetSituations()->GetItem(0);
    // The twin copies the alignments but is an object of its own, so it must get a situation row
    // of its own however equal its alignments are.
    for (int32_t i = 0; i < shared->GetCharacterAlignmentCount(); ++i)
        twin->AddCharacterAlignment(shared->GetCharacterAlignment(i));
    second->GetSituations()->AddItem(twin);

    auto manager = CreateExporterManager();
    auto stages = GetOrCreateCatalogStageExporter(manager);
    // Add answers with the row index. Adding the first stage again gives 0 once more without a new
    // row, and a null pointer gives -1, the number that stands for no object in a reference
    // column. Both stages have to be added before Export, which writes what the manager has
    // gathered.
    EXPECT_EQ(stages->Add(first), 0);
    EXPECT_EQ(stages->Add(second), 1);
    EXPECT_EQ(stages->Add(first), 0);
    EXPECT_EQ(stages->Add(VKDCatalogStagePtr()), -1);
    const Bytes bytes = velkorfile::Export(manager);
    const auto lines = velkorfile::Describe(bytes);
    // The second stage brings no new angle, form or layout, so those tables stay at the 2 rows of
    // the first stage. The twin makes the situations 3. Nodes are not shared, so 4 equal nodes in
    // each stage make 8 rows.
    EXPECT_EQ(RowsOf(lines, "catalog_stage").size(), 2u);
    EXPECT_EQ(RowsOf(lines, "catalog_angle").size(), 2u);
    EXPECT_EQ(RowsOf(lines, "catalog_form").size(), 2u);
    EXPECT_EQ(RowsOf(lines, "catalog_layout").size(), 2u);
    EXPECT_EQ(RowsOf(lines, "catalog_situation").size(), 3u);
    EXPECT_EQ(RowsOf(lines, "node").size(), 8u);
    // Each situation row is counted once: the first stage's two and the twin. The shared
    // situation's alignments are not added again for the second stage, while the twin's equal ones
    // do count.
    size_t alignments = 0;
    for (int32_t i = 0; i < 2; ++i) alignments += size_t(first->GetSituations()->GetItem(i)->GetCharacterAlignmentCount());
    alignments += size_t(twin->GetCharacterAlignmentCount());
    EXPECT_EQ(RowsOf(lines, "preset_character_alignment").size(), alignments);

    auto importer = GetOrCreateCatalogStageImporter(velkorfile::Import(bytes));
    VKDCatalogStagePtr a, b, again;
    ASSERT_TRUE(importer->GetObject(0, a));
    ASSERT_TRUE(importer->GetObject(1, b));
    ASSERT_TRUE(importer->GetObject(0, again));
    // Comparing the pointers checks for the same object, not for equal content: asking for row 0
    // twice must give one stage. The checks that follow ask the same of items reached through
    // different stages, all read by one importer.
    EXPECT_EQ(a, again);
    EXPECT_EQ(a->GetAngles()->GetItem(1), b->GetAngles()->GetItem(0));
    EXPECT_EQ(a->GetForms()->GetItem(0), b->GetForms()->GetItem(0));
    EXPECT_EQ(a->GetMovables()->GetItem(0), b->GetMovables()->GetItem(0));
    EXPECT_EQ(a->GetLayouts()->GetItem(1), b->GetLayouts()->GetItem(0));
    EXPECT_EQ(a->GetSituations()->GetItem(0), b->GetSituations()->GetItem(0));
    EXPECT_NE(b->GetSituations()->GetItem(0), b->GetSituations()->GetItem(1));
    ExpectSameStage(*a, *first, true);
    VKDCatalogStagePtr none;
    // Index -1 is a valid reference to nothing: the call succeeds and leaves the pointer empty.
    // Index 2 equals the row count and fails with code 100.
    EXPECT_TRUE(importer->GetObject(-1, none));
    EXPECT_FALSE(none);
    EXPECT_EQ(CodeOf([&] { importer->GetObject(2, none); }), 100);
}

// Tables of another version are read by label: columns reordered, missing, unknown or stored in another
// encoding are skipped or left at their defaults.
TEST(VelkorStageCatalog, TablesByLabel) {
    const std::string catalogRow =
        "tab('catalog_catalog_info', 1, SCHEMAS['catalog_catalog_info'],"
        " [i32s(-1) + bytes.fromhex('50000000000000000000000000000005') + s('kept') + i32s(-1)])";
    // The two identifiers differ, so reading the reordered columns in their usual order would be
    // noticed.
    const std::string uuidA = "a0000000000000000000000000000001", uuidL = "c0000000000000000000000000000003";
    // The situation's columns reordered, "catalog_cata" found by its label, no "form_id", an unknown column.
    auto manager = velkorfile::Import(velkorfile::Fixture(
        "[" + catalogRow +
        ", tab('preset_character_alignment', 1, SCHEMAS['preset_character_alignment'], [i32s(-1) + u32(0)]),"
        " tab('catalog_situation', 2, [array('character_alignment', REF), single('layout_id', UUID),"
        " single('x', F64), single('catalog_cata', REF), single('angle_id', UUID)],"
        " [u32(2) + i32s(0, -1) + bytes.fromhex('" + uuidL + "') + d(1) + i32s(0) + bytes.fromhex('" + uuidA +
        "')]),"
        // The same by "catalog_data", which is no column of this table: the layout has no catalog data.
        " tab('catalog_layout', 2, [single('catalog_data', REF), ('location_data', 4, REF, REF)], [i32s(0) + u32(0)])]"));
    // The situation row is read in the order of its own columns: 2 alignments, with references 0
    // and -1; the layout's identifier; one double for the unknown column x; catalog row 0; the
    // angle's identifier. The reader has to step over x by exactly its stored size, or the catalog
    // reference and the angle after it would come out wrong.
    VKDCatalogSituationPtr situation;
    ASSERT_TRUE(GetOrCreateCatalogSituationImporter(manager)->GetObject(0, situation));
    EXPECT_EQ(velkorfile::Text(situation->GetComment()), "kept");
    EXPECT_EQ(velkorfile::Text(situation->GetUuid().ToString()), "50000000-0000-0000-0000-000000000005");
    EXPECT_EQ(testkit::Hex(situation->GetAngleID().GetData(), 16), uuidA);
    EXPECT_EQ(testkit::Hex(situation->GetLayoutID().GetData(), 16), uuidL);
    EXPECT_TRUE(situation->GetFormID().IsNil());
    // The entry of -1 still counts as an alignment, so the list keeps its stored length of 2.
    EXPECT_EQ(situation->GetCharacterAlignmentCount(), 2);
    VKDCatalogLayoutPtr layout;
    // Finding no catalog data is an error here and not a default: the import ends with code 100
    // and the pointer stays empty. Labels belong to their table, for the stage table further down
    // is read by the very label that does not count here.
    EXPECT_EQ(CodeOf([&] { GetOrCreateCatalogLayoutImporter(manager)->GetObject(0, layout); }), 100);
    EXPECT_FALSE(layout);

    // A stage without "movable": a node entry of -1 is a default node.
    manager = velkorfile::Import(velkorfile::Fixture(
        "[" + CatalogInfoTable(2) + ", tab('node', 1, SCHEMAS['node'], [i32s(-1, -1, -1) + d(2, 2, 2)]),"
        " tab('catalog_situation', 1, SCHEMAS['catalog_situation'], [i32s(1) + bytes(48) + u32(0)]),"
        " tab('catalog_stage', 2, [single('catalog_data', REF), array('node_data', REF), array('situation', REF),"
        " array('form', REF)], [i32s(0) + u32(2) + i32s(-1, 0) + u32(1) + i32s(0) + u32(0)])]"));
    VKDCatalogStagePtr stage;
    ASSERT_TRUE(GetOrCreateCatalogStageImporter(manager)->GetObject(0, stage));
    const auto nodes = stage->GetNodeData();
    ASSERT_EQ(nodes.size(), 2u);
    // The stage row lists the nodes as -1 and 0. The first therefore has the default scale of 1 on
    // each axis, and the second the 2, 2, 2 of the stored row, which also shows that -1 does not
    // shift the entries after it.
    EXPECT_EQ(nodes[0].GetScale(), V3d(1, 1, 1));
    EXPECT_EQ(nodes[1].GetScale(), V3d(2, 2, 2));
    EXPECT_EQ(stage->GetSituations()->GetCount(), 1);
    EXPECT_EQ(stage->GetForms()->GetCount(), 0);
    EXPECT_EQ(stage->GetMovables()->GetCount(), 0);

    // Information records: a pose table of version 2 ("bone_layout", "common_info", unknown), a layout
    // table without "scale", a form whose "mesh_data" is stored as a single value (another encoding).
    manager = velkorfile::Import(velkorfile::Fixture(
        "[tab('name', 1, NAME_COLS, [name_row('10000000000000000000000000000001', 'first'),"
        " name_row('10000000000000000000000000000001', 'second')]),"
        " tab('location', 1, LOCATION_COLS, [location_row(1, 2, 3), location_row(4, 5, 6)]),"
        " tab('catalog_info_pose', 2, [('bone_layout', 4, REF, REF), single('common_info', REF), single('z', STR)],"
        " [u32(2) + i32s(1, 1, 0, 0) + i32s(-1) + s('skipped')]),"
        " tab('catalog_info_layout', 2, [single('common_info', REF), ('location', 4, REF, REF),"
        " array('disabled_node_name', REF)], [i32s(-1) + u32(1) + i32s(0, 1) + u32(1) + i32s(1)]),"
        " tab('catalog_info_form', 2, [single('common_info', REF), single('mesh_data', REF)], [i32s(-1, 3)])]"));
    VKDCatalogInfoPose pose;
    // The record is filled beforehand to tell a reset from an untouched field. The table has no
    // column for the flag, so 5 must become 0 and not stay, whereas the name is no part of what is
    // stored and must keep its value.
    pose.poseData.SetHandPoseFlag(5);
    const VKDName further(VKDUuid(Zantor::ZTString("90000000-0000-0000-0000-000000000009")), Zantor::ZTString("f"));
    pose.poseData.SetName(further);
    ASSERT_TRUE(GetOrCreatePoseInfoImporter(manager)->GetObject(0, pose));
    EXPECT_EQ(pose.poseData.GetHandPoseFlag(), 0u);
    // Two name rows of one identifier: the lower row's entry stays.
    ASSERT_EQ(pose.poseData.GetBoneLayout().size(), 1u);
    EXPECT_EQ(velkorfile::Text(pose.poseData.GetBoneLayout().begin()->first.GetText(0)), "first");
    EXPECT_EQ(pose.poseData.GetBoneLayout().begin()->second.GetPosition(), V3d(1, 2, 3));
    EXPECT_TRUE(pose.poseData.GetName().GetUuid().Equals(further.GetUuid()));
    VKDCatalogInfoLayout layoutInfo;
    // A scale is put in beforehand, so the empty map below shows that a missing column clears old
    // entries. The stored pair 0, 1 joins name row 0 to location row 1, which gives position 4, 5,
    // 6.
    layoutInfo.scales.emplace(further, V3d(9, 9, 9));
    ASSERT_TRUE(GetOrCreateLayoutInfoImporter(manager)->GetObject(0, layoutInfo));
    EXPECT_TRUE(layoutInfo.scales.empty());
    ASSERT_EQ(layoutInfo.locations.size(), 1u);
    EXPECT_EQ(layoutInfo.locations.begin()->second.GetPosition(), V3d(4, 5, 6));
    ASSERT_EQ(layoutInfo.disabledNodeNames.size(), 1u);
    VKDCatalogInfoForm form;
    // The two meshes put in here must be gone afterwards. The stored single value 3 is passed
    // over, not followed as a reference; there is no mesh table in this input for it to point
    // into.
    form.meshData.resize(2);
    ASSERT_TRUE(GetOrCreateFormInfoImporter(manager)->GetObject(0, form));
    EXPECT_TRUE(form.meshData.empty());
}

// A damaged file fails with code 1 or 100 and leaves the stage it was loaded into as it was.
TEST(VelkorStageCatalog, DamagedFilesChangeNothing) {
    // The damaged copies come from seed 5 and the target from seed 9, so the two differ in content
    // and anything taken over from a damaged file would show up in the target's saved bytes.
    const Bytes whole = SaveWhole(*MakeStage(5, false));
    auto target = MakeStage(9, false);
    const Bytes before = SaveWhole(*target);
    Zantor::ZTData beforeData;
    ASSERT_TRUE(target->SaveToData(beforeData));

    std::vector<Bytes> damaged;
    for (const auto& path : DamagedCopies(whole)) damaged.push_back(velkorfile::ReadBytes(path));
    // Guards the loop below against passing for want of input, should DamagedCopies give few
    // files.
    ASSERT_GT(damaged.size(), 40u);

    // Handmade: a row reference past its table, a count beyond the bytes left, a wrong table marker.
    const std::string stageKind = KindHexOf(kCatalogKindStage);
    // The stage row has six counts after its catalog reference. Here the node count is 1 with a
    // reference to row 0, but the input has no node table; u32(0) * 5 repeats the zero bytes for
    // the five groups. In the next row the count of 100000 is followed by one reference and those
    // same zeros.
    damaged.push_back(velkorfile::Fixture(
        "[tab('catalog_stage', 1, SCHEMAS['catalog_stage'], [i32s(-1) + u32(1) + i32s(0) + u32(0) * 5])]", "[]",
        stageKind));
    damaged.push_back(velkorfile::Fixture(
        "[tab('catalog_stage', 1, SCHEMAS['catalog_stage'], [i32s(-1) + u32(100000) + i32s(0) + u32(0) * 5])]", "[]",
        stageKind));
    damaged.push_back(velkorfile::Fixture(
        "[schema('catalog_stage', 1, SCHEMAS['catalog_stage']) + s('table_bogin') + u32(0) + s('table_end')]", "[]",
        stageKind));
    // Another kind's file.
    damaged.push_back(SaveWhole(*MakeForm(3)));

    // One target takes all the loads in turn. That works because a failed load must leave it as it
    // was, so each pass starts from the same state and can be compared with the same bytes.
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        const int code = CodeOf([&] { LoadWhole(*target, damaged[i]); });
        EXPECT_TRUE(code == 1 || code == 100) << code;
        EXPECT_EQ(SaveWhole(*target), before);
    }

    // The information record alone, from a file whose node row lies past its table.
    const int code = CodeOf([&] {
        // The base row can be read in full and is reached before the node reference 3, for which
        // there is no table. The comparison with beforeData therefore also shows that the base
        // part was not taken over ahead of the failure.
        target->LoadFromData(ToData(velkorfile::Fixture(
            "[tab('catalog_info_base', 1, SCHEMAS['catalog_info_base'], [i32s(-1) + s('new')]),"
            " tab('catalog_info_stage', 1, SCHEMAS['catalog_info_stage'], [i32s(0) + u32(1) + i32s(3)])]",
            "[]", stageKind)));
    });
    EXPECT_EQ(code, 100);
    Zantor::ZTData afterData;
    ASSERT_TRUE(target->SaveToData(afterData));
    EXPECT_EQ(ToBytes(afterData), ToBytes(beforeData));
}

// Records filled through their importers keep what they held when a reference fails: nothing of a
// half-built record reaches the caller.
TEST(VelkorStageCatalog, FailedRecordsKeepWhatTheyHeld) {
    const std::string names = "tab('name', 1, NAME_COLS, [name_row('10000000000000000000000000000001', 'n')])";
    const std::string base = "tab('catalog_info_base', 1, SCHEMAS['catalog_info_base'], [i32s(0) + s('new')])";
    // Each record starts with good cells and breaks later. The pose has flag 3 and a first bone 0,
    // 0 before the pair 1, 5 leaves the one-row tables; the layout has a good location before
    // disabled name 4; the situation's alignment 2 and the form's mesh 1 have no table at all. Had
    // the first reference failed, a half-filled record could not be told from an untouched one.
    auto manager = velkorfile::Import(velkorfile::Fixture(
        "[" + names + ", " + base +
        ", tab('location', 1, LOCATION_COLS, [location_row(7, 7, 7)]),"
        " tab('catalog_info_pose', 1, SCHEMAS['catalog_info_pose'], [i32s(0) + u32(3) + u32(2) + i32s(0, 0, 1, 5)]),"
        " tab('catalog_info_layout', 1, SCHEMAS['catalog_info_layout'],"
        "     [i32s(0) + u32(1) + i32s(0, 0) + u32(0) + u32(2) + i32s(0, 4)]),"
        " tab('catalog_info_situation', 1, SCHEMAS['catalog_info_situation'], [i32s(0) + bytes(48) + u32(1) + i32s(2)]),"
        " tab('catalog_info_form', 1, SCHEMAS['catalog_info_form'], [i32s(0) + u32(1) + i32s(1)])]"));

    auto pose = MakePose(4, false);
    // The importer is given this local record and not the pose itself, so the pose stays at hand
    // to show what the record held before.
    VKDCatalogInfoPose poseInfo = pose->GetInfo();
    EXPECT_EQ(CodeOf([&] { GetOrCreatePoseInfoImporter(manager)->GetObject(0, poseInfo); }), 100);
    EXPECT_EQ(poseInfo.poseData.GetHandPoseFlag(), 7u);
    EXPECT_EQ(poseInfo.poseData.GetBoneLayout().size(), 12u);
    // The stored base row is sound, so reading it succeeds. The name must still be the old one,
    // because nothing may be handed over until the whole record has been read.
    EXPECT_TRUE(poseInfo.base.name.TextEquals(pose->GetName()));

    auto layout = MakeLayout(4, false);
    VKDCatalogInfoLayout layoutInfo = layout->GetInfo();
    EXPECT_EQ(CodeOf([&] { GetOrCreateLayoutInfoImporter(manager)->GetObject(0, layoutInfo); }), 100);
    ExpectSameMap(layoutInfo.locations, layout->GetLocationData());
    EXPECT_EQ(layoutInfo.disabledNodeNames.size(), 3u);
    EXPECT_TRUE(layoutInfo.base.name.TextEquals(layout->GetName()));

    auto situation = MakeSituation(4, false);
    VKDCatalogInfoSituation situationInfo = situation->GetInfo();
    EXPECT_EQ(CodeOf([&] { GetOrCreateSituationInfoImporter(manager)->GetObject(0, situationInfo); }), 100);
    EXPECT_TRUE(situationInfo.angleId.Equals(situation->GetAngleID()));
    EXPECT_EQ(situationInfo.GetCharacterAlignmentCount(), situation->GetCharacterAlignmentCount());

    auto form = MakeForm(4);
    VKDCatalogInfoForm formInfo = form->GetInfo();
    EXPECT_EQ(CodeOf([&] { GetOrCreateFormInfoImporter(manager)->GetObject(0, formInfo); }), 100);
    ExpectSameMeshes(formInfo.meshData, form->GetMeshData());
    EXPECT_TRUE(formInfo.base.name.TextEquals(form->GetName()));

    // A row index at the row count fails the same way; -1 changes nothing.
    EXPECT_EQ(CodeOf([&] { GetOrCreateFormInfoImporter(manager)->GetObject(1, formInfo); }), 100);
    // The result is true although nothing was read, so a caller cannot tell from it whether the
    // record was filled. A pointer asked for with -1 comes back empty, but a record keeps its
    // content.
    EXPECT_TRUE(GetOrCreateFormInfoImporter(manager)->GetObject(-1, formInfo));
    ExpectSameMeshes(formInfo.meshData, form->GetMeshData());
}

TEST(VelkorStageCatalog, SituationRecordOperations) {
    VKDCatalogInfoSituation info;
    EXPECT_TRUE(info.GetAngleId().IsNil());
    VKDPresetCharacterAlignment a, b;
    a.location = VKDLocation(V3d(1, 0, 0), Quatd(1, 0, 0, 0));
    b.location = VKDLocation(V3d(2, 0, 0), Quatd(1, 0, 0, 0));
    info.AddCharacterAlignment(a);
    info.AddCharacterAlignment(b);
    // The list is now a, b, a. Removing at 3, which is the count, or at -1 is ignored. Removing at
    // 0 leaves b, a, so the first entry has x = 2; taking out both equal entries would leave a
    // count of 1 instead of 2.
    info.AddCharacterAlignment(a);
    info.RemoveCharacterAlignment(3);
    info.RemoveCharacterAlignment(-1);
    EXPECT_EQ(info.GetCharacterAlignmentCount(), 3);
    info.RemoveCharacterAlignment(0);
    ASSERT_EQ(info.GetCharacterAlignmentCount(), 2);
    EXPECT_EQ(info.GetCharacterAlignment(0).location.GetPosition(), V3d(2, 0, 0));

    // A locked item's setters change nothing.
    auto situation = MakeSituation(8, false);
    const VKDUuid angle = situation->GetAngleID();
    const int32_t count = situation->GetCharacterAlignmentCount();
    // The setters called after Lock give no sign that they did nothing, so a caller sees it just
    // by reading the values back. The angle and the count are noted beforehand for that reason.
    situation->Lock();
    situation->SetAngleID(VKDUuid());
    situation->AddCharacterAlignment(a);
    EXPECT_TRUE(situation->GetAngleID().Equals(angle));
    EXPECT_EQ(situation->GetCharacterAlignmentCount(), count);
    auto stage = VKCCatalogStage::Create();
    stage->Lock();
    // The stage was empty when it was locked, so a single default node getting through would be
    // enough to fail the check below.
    stage->SetNodeData({VKDPresetNode()});
    EXPECT_TRUE(stage->GetNodeData().empty());
}
