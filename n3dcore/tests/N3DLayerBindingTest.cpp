/*
 * Checks what a layer binding does to its node tree when Update runs, along with its lookups and
 * the swing-twist matrices of joint frames. Most tests build the same four-node Body, switch on
 * one feature of the binding, call Update and compare rotations or positions with values taken
 * before or worked out by hand. The features are a rig, ground candidates, a chain, fixed joints
 * and named rotations. Small fake rigs and chains supply just the input a test needs, and rigs act
 * by setting rotation overrides during the update.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <Imath/ImathEuler.h>

#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/mesh/N3DObjectLayer.h"

using namespace N3DCore;
using Imath::M33f;
using Imath::V3f;

namespace {

struct Counter : N3DNotifyHandler {
    intptr_t OnNotify(int32_t code, N3DNode* node) override {
        // Other codes are ignored, so the count covers only the event that a test expects once per
        // Update.
        if (code == 2012) {
            ++updates;
            last = node;
        }
        return 0;
    }
    int updates = 0;
    N3DNode* last = nullptr;
};

// Hands out references to its own lists, so a test fills them before Update. The matrix starts as
// the identity.
struct FakeChain : N3DLayerBindingChain {
    const std::vector<N3DNode*>& GetNodes() const override { return nodes; }
    const std::vector<N3DNode*>& GetReferenceNodes() const override { return reference; }
    const Imath::M44f* GetReferenceMatrix() const override { return &matrix; }
    std::vector<N3DNode*> nodes, reference;
    Imath::M44f matrix;
};

// The death count lives in the test, because it is read after the rig has been destroyed.
struct FakeRig : N3DLayerBindingRig {
    explicit FakeRig(int* deaths) : deaths(deaths) {}
    ~FakeRig() override { ++*deaths; }
    void RunRigStep(N3DLayerBinding& binding) override {
        ++steps;
        // Without a target the rig only counts its steps. With one it asks for the identity as the
        // node's world rotation.
        if (target) binding.SetRotationOverride(target, M33f());
    }
    int* deaths;
    int steps = 0;
    N3DNode* target = nullptr;
};

// A layer whose tree is root - hip - (leftFoot, rightFoot), every node turned somewhat.
struct Body {
    N3DObjectLayer layer;
    // Plain pointers for the tests to reach the nodes; Body never deletes them itself.
    N3DNode *root, *hip, *left, *right;
    Body() {
        root = new N3DNode;
        hip = new N3DNode;
        left = new N3DNode;
        right = new N3DNode;
        layer.SetRoot(root);
        root->AddChild(hip);
        hip->AddChild(left);
        hip->AddChild(right);
        // The hip is 1 above the root and the feet 1 below the hip, so with root and hip unturned
        // both feet are at height 0, at x = -0.2 and 0.2.
        hip->SetTranslation(V3f(0, 1, 0));
        left->SetTranslation(V3f(-0.2f, -1, 0));
        right->SetTranslation(V3f(0.2f, -1, 0));
        root->SetRotationEulerXYZ(V3f(0.1f, 0.2f, 0.3f));
        hip->SetRotationEulerXYZ(V3f(-0.3f, 0.5f, 0.1f));
        left->SetRotationEulerXYZ(V3f(0.2f, 0.0f, -0.4f));
        right->SetRotationEulerXYZ(V3f(0.0f, 0.3f, 0.3f));
        hip->SetInheritRotation(true);
        layer.binding = std::make_unique<N3DLayerBinding>();
        layer.binding->root = root;
    }
};

M33f Turn(const V3f& angles) { return Imath::Eulerf(angles).toMatrix33(); }

// A rig that gives one node a world rotation of its own.
struct TurnNode : N3DLayerBindingRig {
    // The override is set again in each rig step, so it holds for every Update and not just the
    // first.
    TurnNode(N3DNode* node, const V3f& angles) : node(node), angles(angles) {}
    void RunRigStep(N3DLayerBinding& b) override { b.SetRotationOverride(node, Turn(angles)); }
    N3DNode* node;
    V3f angles;
};

// A quaternion and its negative are the same rotation. The dot product a ^ b is negative when the
// two have opposite signs, and b is then flipped: (1, 0, 0, 0) against (-1, 0, 0, 0) gives -1 and
// the parts match.
void ExpectSameRotation(const Imath::Quatf& a, const Imath::Quatf& b, const char* what) {
    const float sign = (a ^ b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.r, sign * b.r, 1e-5f) << what;
    EXPECT_NEAR(a.v.x, sign * b.v.x, 1e-5f) << what;
    EXPECT_NEAR(a.v.y, sign * b.v.y, 1e-5f) << what;
    EXPECT_NEAR(a.v.z, sign * b.v.z, 1e-5f) << what;
}

} // namespace

TEST(N3DLayerBinding, UnchangedUpdateKeepsEveryRotationAndSendsOneEvent) {
    Body body;
    Counter counter;
    // The notifier is shared by the process and the counter is a local, so it has to be removed
    // before the test ends.
    GetNotify().AddHandler(&counter);
    // Copies, not references, since Update writes to the same members.
    const Imath::Quatf before[] = {body.root->rotquat, body.hip->rotquat, body.left->rotquat, body.right->rotquat};
    const V3f rootTrans = body.root->trans;
    body.layer.binding->Update(false);
    GetNotify().RemoveHandler(&counter);
    ExpectSameRotation(body.root->rotquat, before[0], "root");
    ExpectSameRotation(body.hip->rotquat, before[1], "hip");
    ExpectSameRotation(body.left->rotquat, before[2], "left");
    ExpectSameRotation(body.right->rotquat, before[3], "right");
    EXPECT_EQ(body.root->trans, rootTrans);
    EXPECT_EQ(counter.updates, 1);
    EXPECT_EQ(counter.last, body.root);
}

TEST(N3DLayerBinding, RigOverridesAreReappliedAndTheRigDiesWithTheBinding) {
    Body body;
    int deaths = 0;
    auto rig = std::make_unique<FakeRig>(&deaths);
    // Ownership moves to the binding on the next line. This pointer stays usable until the binding
    // is reset.
    FakeRig* r = rig.get();
    body.layer.binding->rig = std::move(rig);
    r->target = body.left;
    body.layer.binding->Update(false);
    EXPECT_EQ(r->steps, 1);
    // Root and hip are both turned, so the foot can have an identity world rotation only if the
    // override was converted against its parents.
    const M33f world = body.left->GetWorldRotation();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(world[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << "rig override";
    body.layer.binding.reset();
    EXPECT_EQ(deaths, 1);
}

TEST(N3DLayerBinding, GroundAnchorStaysInPlace) {
    Body body;
    // The right foot is listed first, which decides the tie between two feet of equal height.
    body.layer.binding->groundCandidates = {body.right, body.left};
    // Equal heights: the first candidate listed is the anchor.
    body.root->SetRotation(Imath::Quatf());
    body.hip->SetRotation(Imath::Quatf());
    // With root and hip unturned this is (0.2, 0, 0). It has to be taken before Update, which
    // moves the tree.
    const V3f anchor = body.right->GetWorldPosition();
    // Turn the hip through the rig so that the update moves the feet, then check the anchor is kept.
    body.layer.binding->rig = std::make_unique<TurnNode>(body.hip, V3f(0, 0, 0.5f));
    body.layer.binding->Update(true);
    const V3f after = body.right->GetWorldPosition();
    EXPECT_NEAR(after.x, anchor.x, 1e-5f);
    EXPECT_NEAR(after.y, anchor.y, 1e-5f);
    EXPECT_NEAR(after.z, anchor.z, 1e-5f);
    // Keeping one foot in place means moving the whole tree. The left foot started at (-0.2, 0, 0)
    // and ends about 0.2 away, so the check shows that the hip really turned.
    EXPECT_GT((body.left->GetWorldPosition() - V3f(-0.2f, 0, 0)).length(), 1e-3f) << "the other foot moved";
}

TEST(N3DLayerBinding, TwistModeAnchorsTheChainEnd) {
    Body body;
    FakeChain chain;
    // The left foot is last in the list and is the node expected to stay. The turned hip would
    // swing it away unless the update moves the tree back.
    chain.nodes = {body.right, body.left};
    chain.reference = {body.hip};
    body.layer.binding->chain = &chain;
    body.layer.binding->SetTwistMode(1);
    body.layer.binding->rig = std::make_unique<TurnNode>(body.hip, V3f(0.4f, 0.0f, 0.0f));
    const V3f anchor = body.left->GetWorldPosition();
    body.layer.binding->Update(false);
    const V3f after = body.left->GetWorldPosition();
    EXPECT_NEAR((after - anchor).length(), 0.0f, 1e-5f);
}

TEST(N3DLayerBinding, FixedJointsTakeTheirLimitRotation) {
    Body body;
    N3DNode* n = body.left;
    n->isanglelimitfreex = n->isanglelimitfreey = n->isanglelimitfreez = false;
    // All three axes are limited and each range has equal ends, so a single pose is left: 0.3
    // radians about x. That is what makes the joint count as fixed.
    n->anglelimitx = {0.3f, 0.3f};
    n->anglelimity = {0.0f, 0.0f};
    n->anglelimitz = {0.0f, 0.0f};
    n->anglereferencetype = 0;
    n->anglelimitrottype = 0;
    ASSERT_TRUE(n->IsJointFixed());
    body.layer.binding->fixedJointsOn = true;
    // Two different starting poses show that the result comes from the limits and not from the
    // rotation the node had before.
    for (float start : {0.0f, 1.0f}) {
        n->SetRotationEulerXYZ(V3f(start, 0.4f, 0.0f));
        body.layer.binding->Update(false);
        const Imath::Quatf expected = Imath::Quatf().setAxisAngle(V3f(1, 0, 0), 0.3f);
        ExpectSameRotation(n->rotquat, expected, "fixed joint");
    }
}

TEST(N3DLayerBinding, ChainRotationsComeFromTheNamedTable) {
    Body body;
    FakeChain chain;
    chain.reference = {body.root};
    // The reference matrix equals the root's present world rotation, so the correction between the
    // two is the identity and the table's rotation should arrive unchanged.
    chain.matrix = Imath::M44f(body.root->GetWorldRotation(), V3f(0.0f));
    body.left->SetName(N3DString("foot"));
    body.layer.binding->chain = &chain;
    body.layer.binding->chainRotationsOn = 1;
    // Both feet are listed, but the table has an entry only for the name "foot", so only the left
    // one is checked.
    body.layer.binding->listedNodes = {body.left, body.right};
    const Imath::M44f named = Imath::Eulerf(V3f(0.0f, 0.6f, 0.0f)).toMatrix44();
    body.layer.binding->namedRotations[N3DString("foot")] = named;
    body.layer.binding->Update(false);
    // B = transpose(reference) x world(reference) = identity: the foot's world rotation is the table's.
    const M33f world = body.left->GetWorldRotation();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(world[i][j], named[i][j], 1e-5f);
}

TEST(N3DLayerBinding, Lookups) {
    N3DLayerBinding binding;
    N3DNode a, b, c, child;
    a.AddChild(&child);
    binding.root = &a;
    EXPECT_TRUE(binding.OwnsNode(&child));
    EXPECT_FALSE(binding.OwnsNode(&b));
    EXPECT_FALSE(binding.OwnsNode(nullptr));
    // The bound root belongs to boundLayer, which is not set yet; the binding's own root does not
    // take its place.
    EXPECT_EQ(binding.GetBoundRoot(), nullptr);
    binding.mainNodeMap[&b] = &c;
    binding.mainNodeMap[&c] = &c;
    binding.itemMap[&b] = nullptr;
    binding.nodeMap[&b] = &a;
    EXPECT_EQ(binding.FindNodeForItem(&b), &c) << "a null item entry falls back to the main map";
    EXPECT_EQ(binding.FindNodeForItem(nullptr), nullptr);
    // Node b is in both maps, and nodeMap's answer a wins over the main map's c. Node c is only in
    // the main map, so the next lookup falls back to it.
    EXPECT_EQ(binding.FindNodeForNode(&b), &a);
    EXPECT_EQ(binding.FindNodeForNode(&c), &c);
    // Both b and c map to c, so either could be the key. The order of local variables in memory is
    // not fixed, so the expected key is worked out from their addresses.
    const void* first = std::min<const void*>(&b, &c);
    EXPECT_EQ(binding.GetKeyOfNode(&c), first) << "the first key in key order";
    // Node a is a value in nodeMap but not in mainNodeMap, so the search for a key covers the main
    // map only.
    EXPECT_EQ(binding.GetKeyOfNode(&a), nullptr);
    EXPECT_TRUE(binding.IsMappedNode(&b));
    binding.exclusions.insert(&a);
    EXPECT_TRUE(binding.IsExcludedNode(&a));
    binding.nameMap[&a] = &b;
    EXPECT_EQ(binding.FindNodeForName(&a), &b);
    binding.boundLayer = std::make_unique<N3DObjectLayer>();
    auto* boundRoot = new N3DNode;
    binding.boundLayer->SetRoot(boundRoot);
    EXPECT_EQ(binding.GetBoundRoot(), boundRoot);
    // Both nodes are locals, so the link is undone before either is destroyed.
    a.RemoveChild(&child);
}

TEST(N3DJointFrame, SwingTwistMatrices) {
    M33f m;
    // The first component is the twist about x and the other two are the swing. With no swing the
    // result must equal the plain x rotation below exactly, with its positive sine above the
    // diagonal as row vectors need.
    SwingTwistToMatrix33(V3f(0.5f, 0.0f, 0.0f), m, 0, 0);
    const M33f twist(1, 0, 0, 0, std::cos(0.5f), std::sin(0.5f), 0, -std::sin(0.5f), std::cos(0.5f));
    EXPECT_EQ(m, twist);
    // A pure swing about y is the rotation about y; re-orienting moves columns exactly.
    SwingTwistToMatrix33(V3f(0.0f, 0.4f, 0.0f), m, 0, 0);
    M33f reoriented;
    SwingTwistToMatrix33(V3f(0.0f, 0.4f, 0.0f), reoriented, 1028, 0);
    // P(-1028) = P(1028): column 0 and 2 negated.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(reoriented[r][0], -m[r][0]);
        EXPECT_EQ(reoriented[r][1], m[r][1]);
        EXPECT_EQ(reoriented[r][2], -m[r][2]);
    }
    M33f unknown;
    SwingTwistToMatrix33(V3f(0.0f, 0.4f, 0.0f), unknown, 12345, 0);
    // An orientation code that is not known gives the same matrix as code 0, instead of failing or
    // leaving the output unset.
    EXPECT_EQ(unknown, m);
    // Swing then twist versus twist then swing.
    M33f a, b;
    SwingTwistToMatrix33(V3f(0.3f, 0.2f, 0.1f), a, 0, 3);
    SwingTwistToMatrix33(V3f(0.3f, 0.2f, 0.1f), b, 0, 0);
    // The last argument selects the order. The two orders differ only when both swing and twist
    // are present, so all three components are non-zero here.
    EXPECT_NE(a, b);
    // A determinant of 1 shows that the other order still gives a rotation, without mirroring or
    // scaling.
    EXPECT_NEAR(a.determinant(), 1.0f, 1e-6f);
}
