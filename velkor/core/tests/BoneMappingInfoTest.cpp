// Bone-group pairs and the bone mapping information: defaults, names by index, the child rules of the
// pair tree, and lists replaced by copies.
#include <gtest/gtest.h>

#include "velkor/core/VKCBoneMappingInfo.h"

using namespace Velkor;
using Zantor::ZTString;

// Covers the defaults of a new pair, the copying of name lists and reads by index. Source and
// target names are separate lists with their own counts.
TEST(VelkorBoneGroupPairNode, ANewPairIsLongFormatWithoutNamesAndNamesOutOfRangeAreDefault) {
    auto pair = VKCBoneGroupPair::Create();
    EXPECT_EQ(pair->IsLongFormat(), 1);
    EXPECT_EQ(pair->GetSrcNameCount(), 0);
    EXPECT_EQ(pair->GetDstNameCount(), 0);
    EXPECT_TRUE(pair->IsRoot());
    EXPECT_TRUE(pair->IsLeaf());
    std::vector<VKDName> names = {VKDName(ZTString("anchor")), VKDName(ZTString("spine"))};
    pair->SetSrcNames(names);
    names[0] = VKDName(ZTString("changed"));  // the pair holds a copy
    pair->SetDstNames({VKDName(ZTString("hips_bb_"))});
    pair->SetLongFormat(0);
    EXPECT_EQ(pair->IsLongFormat(), 0);
    EXPECT_EQ(pair->GetSrcNameCount(), 2);
    EXPECT_EQ(pair->GetSrcName(0).GetText(0).GetView(), std::u16string_view(u"anchor"));
    EXPECT_EQ(pair->GetDstName(0).GetText(0).GetView(), std::u16string_view(u"hips_bb_"));
    // With two names stored, -1 lies before the list, 2 just past its end and 1000 far beyond.
    // Each gives a name with a nil identifier rather than a failure.
    for (int32_t index : {-1, 2, 1000}) {
        EXPECT_TRUE(pair->GetSrcName(index).GetUuid().IsNil()) << index;
    }
    EXPECT_TRUE(pair->GetDstName(1).GetUuid().IsNil());
}

// A null child, the node itself and an ancestor at any distance are all refused, as the last two
// would close a loop in the tree. A refusal must leave the child counts as they were.
TEST(VelkorBoneGroupPairNode, ChildrenAreAppendedInOrderAndCyclesRefused) {
    auto root = VKCBoneGroupPair::Create();
    auto a = VKCBoneGroupPair::Create();
    auto b = VKCBoneGroupPair::Create();
    auto c = VKCBoneGroupPair::Create();
    EXPECT_TRUE(root->AddChild(a));
    EXPECT_TRUE(root->AddChild(b));
    EXPECT_TRUE(a->AddChild(c));
    EXPECT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChild(0), a);
    EXPECT_EQ(root->GetChild(1), b);
    EXPECT_EQ(root->GetChild(2), nullptr);
    EXPECT_EQ(c->GetParent(), a);
    EXPECT_EQ(c->GetRoot(), root);
    EXPECT_FALSE(a->AddChild(nullptr));
    EXPECT_FALSE(a->AddChild(a));
    EXPECT_FALSE(c->AddChild(root));  // c lies below root
    // a is the direct parent of c, so this is the shortest loop between two nodes.
    EXPECT_FALSE(c->AddChild(a));
    EXPECT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(a->GetChildCount(), 1);
    EXPECT_TRUE(root->IsRoot());
}

// Without a root pair no information object is made. The source and target lists are replaced
// whole and independently of each other.
TEST(VelkorBoneMappingInfo, CreatedOnlyWithARootAndListsReplacedByCopiesInOrder) {
    EXPECT_EQ(VKCBoneMappingInfo::Create(nullptr), nullptr);
    auto root = VKCBoneGroupPair::Create();
    auto info = VKCBoneMappingInfo::Create(root);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetRootGroupPair(), root);
    EXPECT_TRUE(info->GetSrcNameMatrices().empty());
    EXPECT_TRUE(info->GetDstNameMatrices().empty());
    M44d moved;
    moved.setTranslation(V3d(1, 2, 3));
    // The names are out of alphabetical order on purpose: b must stay in front of a, which shows
    // that the list is not sorted.
    std::vector<VKDNameMatrix> entries = {{VKDName(ZTString("b")), moved}, {VKDName(ZTString("a")), M44d()}};
    info->SetSrcNameMatrices(entries);
    // Emptying the caller's vector must not touch the stored list.
    entries.clear();
    ASSERT_EQ(info->GetSrcNameMatrices().size(), 2u);
    EXPECT_EQ(info->GetSrcNameMatrices()[0].name.GetText(0).GetView(), std::u16string_view(u"b"));
    EXPECT_EQ(info->GetSrcNameMatrices()[0].matrix, moved);
    EXPECT_EQ(info->GetSrcNameMatrices()[1].matrix, M44d());
    EXPECT_TRUE(info->GetDstNameMatrices().empty());
    info->SetDstNameMatrices({{VKDName(ZTString("c")), moved}});
    EXPECT_EQ(info->GetDstNameMatrices().size(), 1u);
}

// Builds one chain 300000 links deep and one row of 300000 siblings. Freeing either with a nested
// destructor call for each node could exhaust the stack.
TEST(VelkorBoneGroupPairNode, DeepAndLongTreesAreFreedWithoutRecursion) {
    constexpr int kCount = 300000;
    std::weak_ptr<VKIBoneGroupPair> deepest, last;
    {
        // Built bottom-up so that every link is made in constant time.
        auto top = VKCBoneGroupPair::Create();
        // The weak pointers watch the far ends without keeping them alive; this first node becomes
        // the deepest as parents are put on top.
        deepest = top;
        for (int i = 0; i < kCount; ++i) {
            auto parent = VKCBoneGroupPair::Create();
            ASSERT_TRUE(parent->AddChild(top));
            top = parent;
        }
        auto wide = VKCBoneGroupPair::Create();
        for (int i = 0; i < kCount; ++i) {
            auto child = VKCBoneGroupPair::Create();
            if (i == 0) last = child;
            // Every child goes in at the front, so the one made first ends up at the far end of
            // the row.
            ASSERT_TRUE(wide->InsertChild(0, child));
        }
        // A first sibling held alone, its parent gone, still frees the siblings after it in a loop.
        auto orphan = wide->GetChild(0);
        // From here on only orphan keeps the row alive, through the links from sibling to sibling.
        wide.reset();
        EXPECT_FALSE(deepest.expired());
        EXPECT_FALSE(last.expired());
    }
    // Once the block has ended, an expired far end shows that freeing went through the whole chain
    // and the whole row.
    EXPECT_TRUE(deepest.expired());
    EXPECT_TRUE(last.expired());
}

// The middle of three children is held from outside when the root goes. It must keep its own
// children, and the sibling after it, while the one before it is freed.
TEST(VelkorBoneGroupPairNode, AFreedParentLeavesChildrenHeldElsewhereWhole) {
    std::shared_ptr<VKIBoneGroupPair> kept, grandchild;
    std::weak_ptr<VKIBoneGroupPair> dropped, keptSibling;
    {
        auto root = VKCBoneGroupPair::Create();
        auto first = VKCBoneGroupPair::Create(), second = VKCBoneGroupPair::Create(), third = VKCBoneGroupPair::Create();
        root->AddChild(first);
        root->AddChild(second);
        root->AddChild(third);
        grandchild = VKCBoneGroupPair::Create();
        second->AddChild(grandchild);
        second->AddChild(VKCBoneGroupPair::Create());
        kept = second;
        dropped = first;
        keptSibling = third;
    }
    EXPECT_TRUE(dropped.expired());
    // The kept pair keeps its children and the sibling it links to.
    EXPECT_EQ(kept->GetChildCount(), 2);
    EXPECT_EQ(kept->GetChild(0), grandchild);
    // Only a weak pointer outside the block refers to the third pair, so it is the kept pair's
    // link that holds it.
    EXPECT_FALSE(keptSibling.expired());
    // With its former parent freed, the kept pair counts as a root.
    EXPECT_TRUE(kept->IsRoot());
}
