// A mapping's pair tree and its flat list: pre-order with parent indices, the rebuilt tree's shape, the
// records a rebuilt tree leaves out, and the round trip through a data file.
#include <gtest/gtest.h>

#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/file/tests/VelkorFileOracle.h"
#include "velkor/serialize/VKSerializeBoneGroupPair.h"
#include "velkor/serialize/VKSerializeTypes.h"

using namespace Velkor;
using namespace Velkor::serialize;
using Zantor::ZTString;

namespace {

// Labels carry only this text, so two names that print alike can still differ under Equals; the
// tests check that separately.
std::string Text(const VKDName& name) { return velkorfile::Text(name.GetText(0)); }

// Flag, source names and destination names of one pair: "flag:a,b>c".
template <class Names>
std::string Label(int32_t flag, const Names& source, const Names& destination) {
    // The flag is printed as a number, so 3 stays distinct from 1. Names are not escaped: one
    // containing a comma, ">" or a space would make labels ambiguous.
    std::string s = std::to_string(flag) + ":";
    for (size_t i = 0; i < source.size(); ++i) s += (i ? "," : "") + Text(source[i]);
    s += ">";
    for (size_t i = 0; i < destination.size(); ++i) s += (i ? "," : "") + Text(destination[i]);
    return s;
}

std::string Label(const VKIBoneGroupPair& pair) {
    // Collecting the names into vectors sends a live pair through the same template as a flat
    // record, so both print alike.
    std::vector<VKDName> s, d;
    for (int32_t i = 0; i < pair.GetSrcNameCount(); ++i) s.push_back(pair.GetSrcName(i));
    for (int32_t i = 0; i < pair.GetDstNameCount(); ++i) d.push_back(pair.GetDstName(i));
    return Label(pair.IsLongFormat(), s, d);
}

// "label(child child)" for the whole tree.
std::string Shape(const std::shared_ptr<VKIBoneGroupPair>& pair) {
    // A null tree prints "-", so a missing root shows up as a text mismatch and is not
    // dereferenced.
    if (!pair) return "-";
    std::string s = Label(*pair);
    const auto children = pair->GetChildren();
    if (children.empty()) return s;
    s += "(";
    for (size_t i = 0; i < children.size(); ++i) s += (i ? " " : "") + Shape(children[i]);
    return s + ")";
}

// Each entry ends in "^" and the parent index, which makes a wrong link visible even where the
// labels match.
std::string List(const std::vector<VKDPresetBoneGroupPair>& list) {
    std::string s;
    for (const auto& r : list)
        s += (s.empty() ? "" : " ") + Label(r.isLongFormat, r.sourceNames, r.destinationNames) + "^" +
             std::to_string(r.parent);
    return s;
}

std::shared_ptr<VKIBoneGroupPair> Pair(int32_t flag, std::vector<const char*> source, std::vector<const char*> destination) {
    auto pair = VKCBoneGroupPair::Create();
    pair->SetLongFormat(flag);
    std::vector<VKDName> s, d;
    for (const char* t : source) s.emplace_back(ZTString(t));
    for (const char* t : destination) d.emplace_back(ZTString(t));
    pair->SetSrcNames(s);
    pair->SetDstNames(d);
    return pair;
}

// spine(arm(hand) leg head), with a flag other than 0 and 1 kept as given.
std::shared_ptr<VKIBoneGroupPair> Tree() {
    auto root = Pair(1, {"hips", "spine"}, {"Pelvis", "Waist"});
    auto arm = Pair(0, {"arm"}, {"UpperArm", "Twist"});
    arm->AddChild(Pair(3, {"hand"}, {}));
    root->AddChild(arm);
    // "hips" and "Pelvis" also occur in the root pair, so names repeat across pairs while each
    // pair stays a node of its own.
    root->AddChild(Pair(1, {"hips", "leg"}, {"Pelvis", "Thigh"}));
    // A pair with no source names prints as "0:>Head"; the hand pair covers the opposite case, no
    // destination names.
    root->AddChild(Pair(0, {}, {"Head"}));
    return root;
}

// The flag and destination names keep their defaults, which is why the expected labels read like
// "0:r>".
VKDPresetBoneGroupPair Record(const char* source, int32_t parent) {
    VKDPresetBoneGroupPair r;
    r.sourceNames = {VKDName(ZTString(source))};
    r.parent = parent;
    return r;
}

} // namespace

TEST(VelkorGroupPairTree, TreeToPreOrderListAndBack) {
    const auto tree = Tree();
    std::vector<VKDPresetBoneGroupPair> list;
    AppendGroupPairTree(tree, -1, list);
    // Arm lands at index 1, so hand gets parent 1; leg follows hand but points back to 0. Every
    // parent thus stands before its children.
    EXPECT_EQ(List(list), "1:hips,spine>Pelvis,Waist^-1 0:arm>UpperArm,Twist^0 3:hand>^1 1:hips,leg>Pelvis,Thigh^0 "
                          "0:>Head^0");
    EXPECT_TRUE(list[0].sourceNames[1].Equals(tree->GetSrcName(1)));
    const auto rebuilt = BuildGroupPairTree(list);
    EXPECT_EQ(Shape(rebuilt), Shape(tree));
    // This compares pointers: the rebuilt root must be a new object, not the one the list was made
    // from.
    EXPECT_NE(rebuilt, tree);
    EXPECT_TRUE(rebuilt->GetChild(0)->GetChild(0)->GetSrcName(0).Equals(tree->GetChild(0)->GetChild(0)->GetSrcName(0)));

    // A subtree appended to a list that holds something already starts at the given parent.
    std::vector<VKDPresetBoneGroupPair> more = {Record("first", -1)};
    // Arm lands at index 1 behind "first", so hand's parent is 1: indices count from the start of
    // the whole list, not of the subtree.
    AppendGroupPairTree(tree->GetChild(0), 0, more);
    EXPECT_EQ(List(more), "0:first>^-1 0:arm>UpperArm,Twist^0 3:hand>^1");
    AppendGroupPairTree(nullptr, 0, more);
    EXPECT_EQ(more.size(), 3u);
    EXPECT_EQ(BuildGroupPairTree({}), nullptr);
}

TEST(VelkorGroupPairTree, RecordsWithParentsOutsideTheListAreLeftOutWithTheirSubtrees) {
    struct Case {
        const char* what;
        std::vector<VKDPresetBoneGroupPair> list;
        const char* shape;
    };
    // A parent index must be smaller than the record's own index, except for record 0. In the
    // second case a (index 1) has parent -1 and is dropped, b names 1 and goes with it, and c
    // names 0 and stays. The last case shows that strict pre-order is not needed: c joins a
    // although b stands between them.
    const Case cases[] = {
        {"first record is the root whatever its parent", {Record("r", 5), Record("a", 0)}, "0:r>(0:a>)"},
        {"later parent -1", {Record("r", -1), Record("a", -1), Record("b", 1), Record("c", 0)}, "0:r>(0:c>)"},
        {"parent is the record itself", {Record("r", -1), Record("a", 1), Record("b", 1)}, "0:r>"},
        {"parent after the record", {Record("r", -1), Record("a", 2), Record("b", 0)}, "0:r>(0:b>)"},
        {"parent below -1", {Record("r", -1), Record("a", -7), Record("b", 0)}, "0:r>(0:b>)"},
        {"children in list order", {Record("r", -1), Record("a", 0), Record("b", 0), Record("c", 1), Record("d", 0)},
         "0:r>(0:a>(0:c>) 0:b> 0:d>)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shape(BuildGroupPairTree(c.list)), c.shape) << c.what;
}

TEST(VelkorGroupPairTree, TheListGoesThroughADataFileAndRebuildsTheTree) {
    const auto tree = Tree();
    std::vector<VKDPresetBoneGroupPair> list;
    AppendGroupPairTree(tree, -1, list);
    auto exporters = CreateExporterManager();
    auto pairs = GetOrCreateBoneGroupPairExporter(exporters);
    // Parents are positions in the list, so the records must be added in list order and read back
    // by the same row numbers.
    for (const auto& record : list) pairs->Add(record);
    VKCBinaryExportStream out;
    const VKDName kind(VKDUuid(ZTString("7d4e2f10-1c2b-4a5e-8f90-a1b2c3d4e5f6")), ZTString("kind"));
    exporters->Export(out, kind);

    auto importers = CreateImporterManager(kind);
    auto importer = GetOrCreateBoneGroupPairImporter(importers);
    VKCBinaryImportStream in(out.GetBytes().data(), out.GetBytes().size());
    importers->Import(in);
    // A row left at its default would fail the comparison below, as every record of this tree has
    // at least one name.
    std::vector<VKDPresetBoneGroupPair> back(list.size());
    for (size_t i = 0; i < back.size(); ++i) importer->GetObject(int32_t(i), back[i]);
    EXPECT_EQ(List(back), List(list));
    const auto rebuilt = BuildGroupPairTree(back);
    EXPECT_EQ(Shape(rebuilt), Shape(tree));
    EXPECT_TRUE(rebuilt->GetChild(1)->GetDstName(1).Equals(tree->GetChild(1)->GetDstName(1)));
}
