// The tree-node template on rigid nodes: linking, moving and refusing children, the child accessors and
// the pre-order walk that never climbs above its root.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "velkor/core/VKCNodeT.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

std::shared_ptr<VKINode> Node(const char* text) {
    VKDPresetNode preset;
    preset.name = VKDName(ZTString(text));
    return std::make_shared<VKCRigidNode>(preset);
}

std::string Text(const VKDName& name) {
    const auto v = name.GetText(0).GetView();
    return std::string(v.begin(), v.end());
}

// Joins the children's one-letter names in order, so a single string comparison checks both
// membership and order.
std::string Children(const std::shared_ptr<VKINode>& node) {
    std::string s;
    for (const auto& c : node->GetChildren()) s += Text(c->GetName());
    return s;
}

// The node type is a parameter so that the same walk also runs over const nodes.
template <class N>
std::string Walk(const std::shared_ptr<N>& root) {
    std::string s;
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it) s += Text((*it)->GetName());
    return s;
}

} // namespace

TEST(VelkorTreeNode, AddChildLinksLastAndRefusesCyclesAndRepeats) {
    auto p = Node("p"), a = Node("a"), b = Node("b");
    EXPECT_TRUE(p->AddChild(a));
    EXPECT_TRUE(p->AddChild(b));
    EXPECT_EQ(Children(p), "ab");
    // A repeated add is refused rather than moving the child to the end, so the order stays "ab".
    EXPECT_FALSE(p->AddChild(a));
    EXPECT_EQ(Children(p), "ab");
    EXPECT_FALSE(p->AddChild(nullptr));
    EXPECT_FALSE(p->AddChild(p));
    EXPECT_FALSE(a->AddChild(p));
    auto c = Node("c");
    b->AddChild(c);
    // Here p is two levels above c, so the cycle check must follow the whole chain of ancestors,
    // not just the direct parent.
    EXPECT_FALSE(c->AddChild(p));
    EXPECT_TRUE(c->IsDescendantOf(p));
    EXPECT_FALSE(p->IsDescendantOf(c));
    EXPECT_EQ(c->GetRoot(), p);
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_TRUE(p->IsRoot());
    EXPECT_FALSE(c->IsRoot());
    EXPECT_TRUE(c->IsLeaf());
}

TEST(VelkorTreeNode, AddingToAnotherParentDetachesFirst) {
    auto p = Node("p"), q = Node("q"), a = Node("a"), b = Node("b");
    p->AddChild(a);
    p->AddChild(b);
    EXPECT_TRUE(q->AddChild(a));
    EXPECT_EQ(Children(p), "b");
    EXPECT_EQ(Children(q), "a");
    EXPECT_EQ(a->GetParent(), q);
    // The old link from a to b must be cleared in the move; otherwise the children of q would run
    // on into those of p.
    EXPECT_FALSE(a->GetNextSibling());
}

TEST(VelkorTreeNode, InsertChildPlacesMovesAndClampsTheIndex) {
    struct Case {
        uint32_t index;
        const char* expected;
    } cases[] = {{0, "cab"}, {1, "acb"}, {2, "abc"}, {5, "abc"}};
    // The nodes are made anew for each case, because inserting changes their links. Index 5 is
    // beyond the two children, so c goes last.
    for (const auto& k : cases) {
        auto p = Node("p"), a = Node("a"), b = Node("b"), c = Node("c");
        p->AddChild(a);
        p->AddChild(b);
        EXPECT_TRUE(p->InsertChild(k.index, c));
        EXPECT_EQ(Children(p), k.expected) << k.index;
        EXPECT_EQ(c->GetParent(), p);
    }
    auto p = Node("p"), a = Node("a"), b = Node("b");
    p->AddChild(a);
    p->AddChild(b);
    // Unlike AddChild, InsertChild accepts a node that is already a child of this parent and moves
    // it, here from last to first.
    EXPECT_TRUE(p->InsertChild(0, b));
    EXPECT_EQ(Children(p), "ba");
    // Inserting refuses cycles just as adding does: p is the parent of a, and the next line tries
    // p under itself.
    EXPECT_FALSE(a->InsertChild(0, p));
    EXPECT_FALSE(p->InsertChild(0, p));
}

TEST(VelkorTreeNode, ChildAccessorsAndRemoval) {
    auto p = Node("p"), a = Node("a"), b = Node("b"), c = Node("c");
    for (const auto& n : {a, b, c}) p->AddChild(n);
    EXPECT_EQ(p->GetChildCount(), 3);
    EXPECT_EQ(p->GetChild(1), b);
    EXPECT_FALSE(p->GetChild(3));
    EXPECT_FALSE(p->GetChild(-1));
    EXPECT_EQ(p->GetFirstChild(), a);
    EXPECT_EQ(a->GetNextSibling(), b);
    // Removing the middle child must join a to c, and b must lose both its parent and its sibling
    // link.
    EXPECT_TRUE(p->RemoveChild(b));
    EXPECT_EQ(Children(p), "ac");
    EXPECT_FALSE(b->GetParent());
    EXPECT_FALSE(b->GetNextSibling());
    EXPECT_FALSE(p->RemoveChild(b));
    // Removing the first child has no earlier sibling to relink, so the parent's own link has to
    // move on to c.
    EXPECT_TRUE(p->RemoveChild(a));
    EXPECT_EQ(Children(p), "c");
}

TEST(VelkorTreeNode, WalkIsPreOrderAndStaysInsideTheSubtree) {
    // p(a(c, d(e)), b(f))
    std::map<char, std::shared_ptr<VKINode>> n;
    for (char ch : std::string("pabcdef")) n[ch] = Node(std::string(1, ch).c_str());
    n['p']->AddChild(n['a']);
    n['p']->AddChild(n['b']);
    n['a']->AddChild(n['c']);
    n['a']->AddChild(n['d']);
    n['d']->AddChild(n['e']);
    n['b']->AddChild(n['f']);
    EXPECT_EQ(Walk(n['p']), "pacdebf");
    // The walk stops after e although a has a sibling b, because the climb from e ends at the root
    // of the range.
    EXPECT_EQ(Walk(n['a']), "acde");
    EXPECT_EQ(Walk(n['d']), "de");
    EXPECT_EQ(Walk(n['f']), "f");
    // A pointer to a const node selects the read-only walk, which must visit the same nodes in the
    // same order.
    const std::shared_ptr<const VKINode> readOnly = n['a'];
    EXPECT_EQ(Walk(readOnly), "acde");
}

TEST(VelkorTreeNode, AChildOfAVanishedParentIsARoot) {
    auto a = Node("a");
    {
        // This is the sole owner of p. A child does not keep its parent alive, so p is gone at the
        // end of the scope while a lives on.
        auto p = Node("p");
        p->AddChild(a);
        EXPECT_FALSE(a->IsRoot());
    }
    EXPECT_TRUE(a->IsRoot());
    EXPECT_FALSE(a->GetParent());
    // With the parent gone, the climb to the root has nowhere to go and ends at a itself.
    EXPECT_EQ(a->GetRoot(), a);
}

TEST(VelkorTreeNode, OneStepAndTheClimbFollowTheirCasesAndNeverLeaveTheRange) {
    // q(p(a(c, d(e)), b), s): the range's root p has a next sibling s.
    std::map<char, std::shared_ptr<VKINode>> n;
    for (char ch : std::string("qpabcdes")) n[ch] = Node(std::string(1, ch).c_str());
    n['q']->AddChild(n['p']);
    n['q']->AddChild(n['s']);
    n['p']->AddChild(n['a']);
    n['p']->AddChild(n['b']);
    n['a']->AddChild(n['c']);
    n['a']->AddChild(n['d']);
    n['d']->AddChild(n['e']);
    // A finished iterator yields a null node, which is shown as "end" to match the table.
    const auto name = [](const TreeNodeIterator<VKINode>& it) { return *it ? Text((*it)->GetName()) : std::string("end"); };
    struct Case {
        char root, from;
        const char* next;
    } cases[] = {
        {'p', 'a', "c"},    // to the first child
        {'p', 'c', "d"},    // a leaf to its next sibling
        {'p', 'e', "b"},    // the last descendant of a climbs to a's sibling
        {'p', 'b', "end"},  // a child of the root without a sibling ends the walk
        {'a', 'e', "end"},  // a's own sibling b lies outside a range rooted at a
        {'p', 'p', "a"},
        {'d', 'e', "end"},
    };
    for (const auto& k : cases) {
        // The range's root and the starting node are given separately, so each step can be tested
        // without walking up to it.
        TreeNodeIterator<VKINode> it(n[k.root], n[k.from]);
        NextNodeInPreorder(it);
        EXPECT_EQ(name(it), k.next) << k.root << " from " << k.from;
        if (std::string(k.next) == "end") {
            // An ended iterator must equal a default one, since loops recognise the end by that
            // comparison.
            EXPECT_TRUE(it == TreeNodeIterator<VKINode>()) << k.root << " from " << k.from;
        }
    }
    // A leaf root with a next sibling: the range is the root alone.
    auto leaf = n['s'];
    // The sibling link is set directly, which gives the leaf s a follower that a walk rooted at s
    // must not enter.
    n['s']->SetNextSibling(Node("t"));
    EXPECT_EQ(Walk(n['s']), "s");
    EXPECT_EQ(Walk(n['p']), "pacdeb");
    TreeNodeIterator<VKINode> alone(leaf, leaf);
    // The starting node is already the range's root, so the climb stops before it looks at the
    // sibling t.
    EXPECT_FALSE(ClimbToNextNode(alone, leaf));
    EXPECT_TRUE(alone == TreeNodeIterator<VKINode>());
    // A node without parent or sibling ends the walk.
    auto orphan = Node("o");
    // The orphan is not under p, so the climb never reaches the range's root and has to stop when
    // the parents run out.
    TreeNodeIterator<VKINode> lone(n['p'], orphan);
    EXPECT_FALSE(ClimbToNextNode(lone, orphan));
    EXPECT_FALSE(lone.GetRoot());
    TreeNodeIterator<VKINode> climb(n['p'], n['e']);
    // From e, neither e nor d has a next sibling, so the climb goes on to a and returns its
    // sibling b, keeping p as the range's root.
    EXPECT_EQ(ClimbToNextNode(climb, n['e']), n['b']);
    EXPECT_EQ(climb.GetRoot(), n['p']);
}
