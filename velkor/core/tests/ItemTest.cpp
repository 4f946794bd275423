// Meshes, nodes, the prototype item built from presets, the name lookups, the bone tree manager, the
// rotation/position constraint and the resolution of attachments.
#include <gtest/gtest.h>

#include <utility>

#include "velkor/core/VKCMesh.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKCRotPosConstraint.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/core/VKIBoneTreeManager.h"
#include "velkor/core/VKIMaterial.h"
#include "velkor/core/tests/VelkorTestKit.h"

using namespace Velkor;
using namespace velkortest;
using Zantor::ZTString;

namespace {

// A quaternion holds half the angle, so pi / 4 here makes a quarter turn about z, which takes x to
// y.
const Quatd kQuarterZ(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4));

std::string Text(const VKDName& name) {
    const auto v = name.GetText(0).GetView();
    return std::string(v.begin(), v.end());
}

// An empty parent name makes the node a root. The parent name matters only when a tree is built
// from a preset; nodes made directly from this are joined by AttachChildNode.
VKDPresetNode PresetNode(const VKDName& name, const VKDName& parent, const V3d& position = V3d(0, 0, 0)) {
    VKDPresetNode node;
    node.name = name;
    node.parentName = parent;
    node.SetLocation(VKDLocation(position, Quatd(1, 0, 0, 0)));
    return node;
}

// Joins the texts of the direct children in their order, so "BC" checks number, names and order in
// one comparison.
std::string Children(const std::shared_ptr<const VKINode>& node) {
    std::string s;
    for (const auto& c : node->GetChildren()) s += Text(c->GetName());
    return s;
}

// Each Names object makes its own identifiers, so names from two objects differ even where their
// texts agree.
struct Names {
    VKDName a{ZTString("A")}, b{ZTString("B")}, c{ZTString("C")}, d{ZTString("D")};
};

} // namespace

TEST(VelkorFaceData, TrianglesQuadsAndDefaults) {
    EXPECT_EQ(VKDFaceData(1, 2, 3).GetVertexCount(), 3u);
    EXPECT_EQ(VKDFaceData(1, 2, 3, 4).GetVertexCount(), 4u);
    // The first three indices agree, so it is the vertex count that has to set a triangle apart
    // from a quad.
    EXPECT_FALSE(VKDFaceData(1, 2, 3) == VKDFaceData(1, 2, 3, 4));
    EXPECT_TRUE(VKDFaceData() == VKDFaceData());
    EXPECT_EQ(VKDFaceData().GetIndex(0), 0xFFFFFFFFu);
    // Reading past the last index answers 0, unlike the unset indices of a default face, which are
    // 0xFFFFFFFF.
    EXPECT_EQ(VKDFaceData(1, 2, 3, 4).GetIndex(4), 0u);
}

TEST(VelkorMesh, ANewMeshStandsAtItsLocation) {
    const VKDLocation l(V3d(1, 2, 3), kQuarterZ);
    VKCMesh mesh(l);
    ExpectSameLocation(mesh.GetWorldLocation(), l, 1e-12, "world");
    // Without a node there is nothing to be relative to, so the model location is the mesh's own
    // location.
    EXPECT_EQ(mesh.GetModelLocation(), l);
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    EXPECT_EQ(mesh.GetFaceCount(), 0);
    EXPECT_FALSE(mesh.GetNode());
    EXPECT_FALSE(mesh.GetSecondNode());
    EXPECT_EQ(mesh.GetMeshFlags(), 0);
}

TEST(VelkorMesh, AMeshOnANodeFollowsItButKeepsItsModelLocation) {
    const Names n;
    // The root stands at (10, 0, 0) and the child at (0, 1, 0) below it. A mesh at (0, 0, 2) on
    // the child is then at (10, 1, 2) in the world but at (0, 1, 2) in the model, because the
    // model location leaves out the root.
    auto root = std::make_shared<VKCRigidNode>(PresetNode(n.a, VKDName(), V3d(10, 0, 0)));
    auto child = std::make_shared<VKCRigidNode>(PresetNode(n.b, n.a, V3d(0, 1, 0)));
    ASSERT_TRUE(AttachChildNode(root, child));
    const VKDLocation l(V3d(0, 0, 2), kQuarterZ);
    VKCMesh mesh(l);
    mesh.SetNode(child);
    EXPECT_EQ(mesh.GetLocation(), l);
    ExpectSameLocation(mesh.GetWorldLocation(), l.Compose(child->GetWorldLocation()), 1e-12, "world");
    const VKDLocation model = mesh.GetModelLocation();
    ExpectSameLocation(model, l.Compose(child->GetLocation()), 1e-12, "model");
    // Goes through the placement, since SetLocation on a rigid node does nothing. Moving the root
    // moves the whole model, so the mesh's world location changes and its model location does not.
    root->GetPlacement()->SetLocation(VKDLocation(V3d(-4, 4, 4), kQuarterZ));
    ExpectSameLocation(mesh.GetModelLocation(), model, 1e-12, "model after the root moved");
    ExpectSameLocation(mesh.GetWorldLocation(), l.Compose(child->GetWorldLocation()), 1e-12, "world after");
}

TEST(VelkorMesh, PresetArraysAndElementReads) {
    VKDPresetMesh preset;
    preset.name = VKDName(ZTString("body"));
    preset.GetVertexArray().SetPositions({{1, 2, 3}, {4, 5, 6}});
    // There are two positions but only one normal, so vertex 1 has a position and no normal. The
    // element reads further down need that gap.
    preset.GetVertexArray().SetNormals({{0, 0, 1}});
    preset.GetFaceArray().SetFaceData({VKDFaceData(0, 1, 0)});
    preset.GetFaceArray().SetMaterialIndex({0});
    const auto material = CreateMaterial();
    preset.GetMaterials().push_back(material);
    std::shared_ptr<const VKIMesh> mesh = CreateMeshFromPreset(preset);
    EXPECT_TRUE(mesh->GetName().Equals(preset.name));
    EXPECT_EQ(mesh->GetVertexCount(), 2);
    EXPECT_EQ(mesh->GetFaceCount(), 1);
    EXPECT_EQ(mesh->GetMaterials(), (std::vector<std::shared_ptr<VKIMaterial>>{material}));
    EXPECT_EQ(mesh->GetFaceArray()->GetFace(0), VKDFaceData(0, 1, 0));
    EXPECT_EQ(mesh->GetFaceArray()->GetFace(1), VKDFaceData());
    // A material index past the end of its array answers 0 and is no error; in the same way the
    // next link index is 0 where the preset set no links.
    EXPECT_EQ(mesh->GetFaceArray()->GetMaterialIndex(9), 0);
    EXPECT_EQ(mesh->GetVertexArray()->GetNextLinkIndex(0), 0);

    const VKDMeshElementRef second(mesh, 1), outside(mesh, 2), negative(mesh, -1), normal(mesh, 0);
    EXPECT_EQ(second.GetVertexPosition(), V3d(4, 5, 6));
    EXPECT_EQ(outside.GetVertexPosition(), V3d(0, 0, 0));
    EXPECT_EQ(negative.GetVertexPosition(), V3d(0, 0, 0));
    EXPECT_EQ(second.GetVertexNormal(), V3d(0, 0, 0));
    EXPECT_EQ(normal.GetVertexNormal(), V3d(0, 0, 1));
    // Drops the only owner of the mesh. The element reference does not keep it alive, and reads
    // from then on answer with zeros.
    mesh.reset();
    EXPECT_EQ(second.GetVertexPosition(), V3d(0, 0, 0));
}

TEST(VelkorMesh, SkinsFromOnePresetShareTheirWeights) {
    VKDPresetSkin preset;
    preset.SetWeightInfo({{1, 0.5}, {2, 0.25}});
    const auto a = CreateSkin(preset), b = CreateSkin(preset);
    // Compares addresses: both skins point to the same weights, so a preset used for many items
    // holds them in memory once.
    EXPECT_EQ(&a->GetWeights(), &b->GetWeights());
    EXPECT_EQ(a->GetBindMatrix(), M44d());
}

TEST(VelkorNode, RigidAndBoneNodesAndTheirInertSetters) {
    const Names n;
    VKCRigidNode rigid(PresetNode(n.a, VKDName(), V3d(1, 2, 3)));
    VKCBoneNode bone(PresetNode(n.b, VKDName()));
    EXPECT_EQ(rigid.IsRigid(), 1);
    EXPECT_EQ(bone.IsRigid(), 0);
    const VKDLocation before = rigid.GetLocation();
    // All three location setters are called with a value unlike the current one, so any of them
    // that took effect would show in the comparison with the earlier location.
    rigid.SetLocation(VKDLocation(V3d(9, 9, 9), kQuarterZ));
    rigid.SetWorldLocation(VKDLocation(V3d(9, 9, 9), kQuarterZ));
    rigid.SetModelLocation(VKDLocation(V3d(9, 9, 9), kQuarterZ));
    EXPECT_EQ(rigid.GetLocation(), before);
    EXPECT_EQ(rigid.GetRestLocation(), before);
}

TEST(VelkorNode, AttachingAnAncestorIsRefusedAndLeavesThePlacements) {
    const Names n;
    auto a = std::make_shared<VKCRigidNode>(PresetNode(n.a, VKDName()));
    auto b = std::make_shared<VKCRigidNode>(PresetNode(n.b, n.a));
    ASSERT_TRUE(AttachChildNode(a, b));
    EXPECT_EQ(b->GetPlacement()->GetParent(), a->GetPlacement());
    // b is already below a, so putting a below b would make a ring in which walking up the parents
    // has no end. The refusal has to come before any placement is changed.
    EXPECT_FALSE(AttachChildNode(b, a));
    EXPECT_FALSE(a->GetPlacement()->GetParent());
    EXPECT_FALSE(AttachChildNode(a, nullptr));
    EXPECT_EQ(std::as_const(*a).GetModelLocation(), VKDLocation());
}

TEST(VelkorItem, ADefaultItemAnswersEmpty) {
    // Held as const because a prototype answers through its read-only access; its modifiable forms
    // come back empty in any case, which would hide whether the item itself is empty.
    const std::shared_ptr<const VKI3DItem> item = std::make_shared<VKC3DItem>();
    EXPECT_TRUE(item->GetName().GetUuid().IsNil());
    EXPECT_TRUE(item->GetUuid().IsNil());
    EXPECT_EQ(item->GetDerivedModelKind(), 0);
    EXPECT_EQ(item->GetWorldLocation(), VKDLocation());
    EXPECT_FALSE(item->GetRigidRoot());
    EXPECT_FALSE(item->GetBoneRoot());
    EXPECT_FALSE(item->GetBoneRootNode());
    EXPECT_FALSE(item->GetBoneTreeManager());
    EXPECT_TRUE(item->GetMeshes().empty());
    EXPECT_TRUE(item->GetSkins().empty());
    EXPECT_TRUE(item->GetShapes().empty());
    EXPECT_TRUE(item->GetMaterials().empty());
    EXPECT_EQ(Text(item->GetKindName()), "prototype_item");
    // The name is compared with that of another, temporary item: equal identifiers show that
    // prototypes share one kind name and do not make one each.
    EXPECT_TRUE(item->GetKindName().Equals(VKC3DItem().GetKindName()));
    EXPECT_TRUE(item->GetKindName().GetUuid().IsValid());
}

TEST(VelkorItem, BuiltFromAPresetWithReadOnlyAccessOnly) {
    const Names n;
    VKDPreset3DItem preset;
    preset.name = VKDName(ZTString("prop"));
    preset.SetUuid(n.d.GetUuid());
    preset.derivedModelKind = 4;
    // The rigid tree and the bone tree use the same names A and B, but only the rigid one has C,
    // so the children tell which tree an accessor returned.
    preset.SetRigidNodes({PresetNode(n.a, VKDName()), PresetNode(n.b, n.a), PresetNode(n.c, n.a)});
    preset.SetBoneNodes({PresetNode(n.a, VKDName()), PresetNode(n.b, n.a)});
    VKDPresetMesh onB, nowhere, shared;
    onB.name = VKDName(ZTString("m1"));
    onB.nodeName = n.b;
    nowhere.name = VKDName(ZTString("m2"));
    nowhere.nodeName = VKDName(ZTString("missing"));
    const auto material = CreateMaterial(), other = CreateMaterial();
    onB.GetMaterials() = {material};
    // The two meshes name three materials in all, but one is the same object in both. The item
    // lists it once, hence the 2 expected below.
    nowhere.GetMaterials() = {material, other};
    preset.SetMeshes({onB, nowhere});
    VKDPresetSkin skin;
    skin.meshName = onB.name;
    VKDPresetShape shape1, shape2;
    shape1.name = VKDName(ZTString("s1"));
    shape2.name = VKDName(ZTString("s2"));
    preset.SetSkins({skin});
    preset.SetShapes({shape1, shape2});

    const std::shared_ptr<VKI3DItem> item = Create3DItemFromPreset(preset);
    // Through this const reference the read-only overloads are chosen; the same calls on item
    // itself pick the modifiable ones, which a prototype answers with nothing.
    const VKI3DItem& view = *item;
    EXPECT_TRUE(item->GetName().Equals(preset.name));
    EXPECT_TRUE(item->GetUuid().Equals(n.d.GetUuid()));
    EXPECT_EQ(item->GetDerivedModelKind(), 4);
    ASSERT_TRUE(view.GetRigidRoot());
    EXPECT_TRUE(view.GetRigidRoot()->GetName().Equals(n.a));
    EXPECT_EQ(Children(view.GetRigidRoot()), "BC");
    EXPECT_EQ(Children(view.GetBoneRoot()), "B");
    EXPECT_EQ(view.GetBoneRoot(), item->GetBoneRootNode());
    EXPECT_TRUE(view.GetBoneTreeManager());
    const auto meshes = view.GetMeshes();
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_TRUE(meshes[0]->GetName().Equals(onB.name));
    ASSERT_TRUE(meshes[0]->GetNode());
    EXPECT_TRUE(meshes[0]->GetNode()->GetName().Equals(n.b));
    // A node name that is not found leaves the mesh in the item without a node, and the build goes
    // on.
    EXPECT_FALSE(meshes[1]->GetNode());
    EXPECT_EQ(item->GetSkins().size(), 1u);
    ASSERT_EQ(item->GetShapes().size(), 2u);
    EXPECT_TRUE(item->GetShapes()[1]->GetName().Equals(shape2.name));
    EXPECT_EQ(item->GetMaterials().size(), 2u);

    // The modifiable forms of a prototype answer empty.
    EXPECT_FALSE(item->GetRigidRoot());
    EXPECT_FALSE(item->GetBoneRoot());
    EXPECT_FALSE(item->GetBoneTreeManager());
    EXPECT_TRUE(item->GetMeshes().empty());
    EXPECT_FALSE(item->GetPlacement());
    const auto connection = item->ConnectChanged([] {});
    EXPECT_FALSE(connection.connected());
}

TEST(VelkorItem, RootsOrphansAndRepeatedIdentifiers) {
    const Names n;
    // Two parentless nodes: the later is the root; a node naming a missing parent is left out.
    VKDPreset3DItem preset;
    preset.SetRigidNodes({PresetNode(n.a, VKDName()), PresetNode(n.b, VKDName()), PresetNode(n.c, VKDName(ZTString("x")))});
    const std::shared_ptr<const VKI3DItem> item = Create3DItemFromPreset(preset);
    // B comes after A and takes its place as the root. It is also a leaf: neither the earlier root
    // nor the orphan C is put below it.
    EXPECT_TRUE(item->GetRigidRoot()->GetName().Equals(n.b));
    EXPECT_TRUE(item->GetRigidRoot()->IsLeaf());

    // Two nodes with one identifier: children naming it go under the first.
    const VKDName a2(n.a.GetUuid(), ZTString("A2"));
    VKDPreset3DItem twins;
    // The last node names A as its parent, and both A and A2 carry that identifier.
    twins.SetRigidNodes({PresetNode(n.d, VKDName()), PresetNode(n.a, n.d), PresetNode(a2, n.d), PresetNode(n.c, n.a)});
    const std::shared_ptr<const VKI3DItem> built = Create3DItemFromPreset(twins);
    const auto children = built->GetRigidRoot()->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(Children(children[0]), "C");
    EXPECT_EQ(Children(children[1]), "");

    // No bones: an empty root and a manager over it.
    EXPECT_FALSE(built->GetBoneRoot());
    ASSERT_TRUE(built->GetBoneTreeManager());
    // Starts with an entry in it to show that the call clears the list before filling it.
    std::vector<VKDName> names{n.a};
    built->GetBoneTreeManager()->GetHumanoidBoneNames(names);
    EXPECT_TRUE(names.empty());
}

TEST(VelkorItem, SettingTheBoneRootReplacesTheManager) {
    const Names n;
    VKC3DItem item;
    item.SetBoneRoot(std::make_shared<VKCBoneNode>(PresetNode(n.a, VKDName())));
    // A weak pointer, so that watching the first manager does not keep it alive; it expires as
    // soon as the new root brings its own manager.
    const std::weak_ptr<const VKIBoneTreeManager> first = std::as_const(item).GetBoneTreeManager();
    item.SetBoneRoot(std::make_shared<VKCBoneNode>(PresetNode(n.b, VKDName())));
    EXPECT_TRUE(first.expired());
    VKDNodeAttachInfo in;
    in.nodeName = n.b;
    VKDAttachInfo out;
    // The new root B is found but has no child, so no bone starts at it and there is nothing to
    // attach to.
    EXPECT_FALSE(std::as_const(item).GetBoneTreeManager()->ToBoneAttachInfo(in, out));
}

TEST(VelkorLookup, PreOrderFirstMatchByIdentifierTextOrBoth) {
    // r(x(y), z) where y and z share an identifier; z's text is "hips".
    const VKDName r(ZTString("r")), x(ZTString("x")), y(ZTString("y"));
    const VKDName z(y.GetUuid(), ZTString("hips"));
    auto nr = std::make_shared<VKCBoneNode>(PresetNode(r, VKDName()));
    auto nx = std::make_shared<VKCBoneNode>(PresetNode(x, r));
    auto ny = std::make_shared<VKCBoneNode>(PresetNode(y, x));
    auto nz = std::make_shared<VKCBoneNode>(PresetNode(z, r));
    AttachChildNode(nr, nx);
    AttachChildNode(nx, ny);
    AttachChildNode(nr, nz);
    const std::shared_ptr<const VKINode> ro = nr;

    EXPECT_EQ(FindNodeById(nr, r), nr);
    // The order of the walk is r, x, y, z. y and z share an identifier and y is met first, so
    // asking for z gives y.
    EXPECT_EQ(FindNodeById(nr, z), ny);
    EXPECT_EQ(FindTreeNodeById(ro, z), ny);
    // A new identifier with the same text as z, so a search by identifier finds nothing, and a
    // search by text or by full name finds z.
    const VKDName textOnly(ZTString("hips"));
    EXPECT_FALSE(FindNodeById(nr, textOnly));
    EXPECT_EQ(FindNodeByText(nr, textOnly), nz);
    EXPECT_EQ(FindNodeByName(nr, textOnly), nz);
    EXPECT_EQ(FindTreeNodeByName(ro, textOnly), nz);
    EXPECT_FALSE(FindNodeByText(nr, VKDName(ZTString("Hips"))));
    // An identifier match wins over an earlier text match.
    const VKDName both(z.GetUuid(), ZTString("x"));
    // In the walk, x matches by text before y matches by identifier. Getting y shows that the
    // whole tree is searched by identifier before any text is compared.
    EXPECT_EQ(FindNodeByName(nr, both), ny);
    EXPECT_FALSE(FindNodeById(nullptr, r));
    EXPECT_FALSE(FindTreeNodeByText(nullptr, r));
    // The search begins at x, and z is not below it; the shared identifier leads to y instead.
    EXPECT_FALSE(FindNodeById(nx, z) == nz);
}

TEST(VelkorLookup, NilNamesMatchNilIdentifiers) {
    const VKDName r(ZTString("r"));
    auto nr = std::make_shared<VKCBoneNode>(PresetNode(r, VKDName()));
    auto nil = std::make_shared<VKCBoneNode>(PresetNode(VKDName(), r));
    AttachChildNode(nr, nil);
    // Nil is compared like any other identifier, so an unset name does find a node whose own name
    // is unset. Callers that mean "no name" have to test for it first.
    EXPECT_EQ(FindNodeById(nr, VKDName()), nil);
}

TEST(VelkorLookup, MappedBonesAndMeshesOfAnItem) {
    const Names n;
    VKDPreset3DItem preset;
    preset.SetBoneNodes({PresetNode(n.a, VKDName()), PresetNode(n.b, n.a)});
    VKDPresetMesh m1, m2;
    m1.name = n.c;
    // Carries the identifier of the first mesh with another text, so the text read below tells
    // which of the two the lookup returned.
    m2.name = VKDName(n.c.GetUuid(), ZTString("second"));
    preset.SetMeshes({m1, m2});
    const std::shared_ptr<const VKI3DItem> item = Create3DItemFromPreset(preset);
    const auto bone = FindMappedBone(item, n.b);
    ASSERT_TRUE(bone);
    EXPECT_TRUE(bone->GetName().Equals(n.b));
    EXPECT_FALSE(FindMappedBone(nullptr, n.b));
    // An item without bones answers like a null item: no bone.
    EXPECT_FALSE(FindMappedBone(std::make_shared<VKC3DItem>(), n.b));
    const auto mesh = FindMeshById(item, n.c);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(Text(mesh->GetName()), "C");
    EXPECT_FALSE(FindMeshById(item, n.d));
}

TEST(VelkorBoneTreeManager, HumanoidBonesWithChildrenInTreeOrder) {
    // Every node is made without a parent name, since the tree is put together by the
    // AttachChildNode calls.
    auto bone = [](uint32_t number) {
        return std::make_shared<VKCBoneNode>(PresetNode(GetHumanoidBoneNameById(number), VKDName()));
    };
    // root_group_(hips(spine(neck(head(jaw(jaw_end)))), custom(x)), leftupleg) with a root that is humanoid.
    auto root = bone(2001), hips = bone(2002), spine = bone(2004), neck = bone(2007), head = bone(2008);
    auto jaw = bone(2010), jawEnd = bone(2011), leftUpLeg = bone(2060);
    const VKDName customName(ZTString("custom")), xName(ZTString("x"));
    auto custom = std::make_shared<VKCBoneNode>(PresetNode(customName, VKDName()));
    auto x = std::make_shared<VKCBoneNode>(PresetNode(xName, VKDName()));
    AttachChildNode(root, hips);
    AttachChildNode(hips, spine);
    AttachChildNode(spine, neck);
    AttachChildNode(neck, head);
    AttachChildNode(head, jaw);
    AttachChildNode(jaw, jawEnd);
    AttachChildNode(hips, custom);
    AttachChildNode(custom, x);
    AttachChildNode(root, leftUpLeg);
    const auto manager = CreateBoneTreeManager(root);
    std::vector<VKDName> names;
    manager->GetHumanoidBoneNames(names);
    std::string s;
    for (const auto& name : names) s += Text(name) + " ";
    // Four of the humanoid bones are expected. jaw_end and leftupleg have no child, custom is not
    // a humanoid name, and the root and the jaw are left out although both are humanoid and have a
    // child.
    EXPECT_EQ(s, "hips_bb_ spine_bb_ neck_bb_ head_bb_ ");
}

TEST(VelkorBoneTreeManager, NodeAttachmentsBecomeTheStartOfTheFirstChildsBone) {
    const Names n;
    auto a = std::make_shared<VKCBoneNode>(PresetNode(n.a, VKDName()));
    auto b = std::make_shared<VKCBoneNode>(PresetNode(n.b, n.a));
    auto c = std::make_shared<VKCBoneNode>(PresetNode(n.c, n.a));
    AttachChildNode(a, b);
    AttachChildNode(a, c);
    const auto manager = CreateBoneTreeManager(a);
    VKDNodeAttachInfo in;
    in.nodeName = VKDName(ZTString("A"));  // found by text when the identifier differs
    in.SetPosition(V3d(1, 2, 3));
    in.SetRotation(Quatd(0, 1, 0, 0));
    in.SetScale(2);
    VKDAttachInfo out;
    // Set beforehand to a value other than 0, so the expected 0.0 must have been written by the
    // conversion.
    out.SetRatio(0.7);
    ASSERT_TRUE(manager->ToBoneAttachInfo(in, out));
    // A bone is named after the node at its end and starts at that node's parent. An attachment at
    // node A is thus the start, ratio 0, of a bone beginning at A, and B is taken because it is
    // the first child.
    EXPECT_TRUE(out.boneName.Equals(n.b));
    EXPECT_EQ(out.GetRatio(), 0.0);
    EXPECT_EQ(out.GetOffsetPosition(), V3d(1, 2, 3));
    EXPECT_EQ(out.GetOffsetRotation(), Quatd(0, 1, 0, 0));
    EXPECT_EQ(out.GetScale(), 2.0);
    in.nodeName = n.c;
    VKDAttachInfo untouched;
    // C has no child, so no bone starts there. The call fails and must leave the output as it was.
    EXPECT_FALSE(manager->ToBoneAttachInfo(in, untouched));
    EXPECT_FALSE(untouched.IsValid());
    VKDNodeAttachInfo copied;
    EXPECT_TRUE(manager->MapNodeAttachInfo(in, copied));
    EXPECT_TRUE(copied.nodeName.Equals(n.c));
    EXPECT_EQ(manager->UnmapBone(b), b);
}

TEST(VelkorAttachInfo, OffsetMatrixRoundTrip) {
    EXPECT_EQ(VKDAttachInfo().GetOffsetMatrix(), M44d());
    M44d m;
    // setScale resets the whole matrix, so the translation has to be written after it; Imath keeps
    // it in the fourth row. The factors (2, -2, 2) equal -2 times (-1, 1, -1), which is a half
    // turn about y, so one signed scale and a rotation can express them.
    m.setScale(V3d(2, -2, 2));
    m[3][0] = 1;
    m[3][1] = 2;
    m[3][2] = 3;
    VKDAttachInfo info;
    info.SetRatio(0.25);
    info.SetOffsetFromMatrix(m);
    // A mirroring matrix keeps the sign in the scale, so that the matrix made again mirrors as this one.
    EXPECT_DOUBLE_EQ(info.GetScale(), -2.0);
    EXPECT_TRUE(info.GetOffsetMatrix().equalWithAbsError(m, 1e-12)) << info.GetOffsetMatrix();
    EXPECT_EQ(info.GetOffsetPosition(), V3d(1, 2, 3));
    // The matrix carries no ratio, so taking the offset from it leaves the ratio set earlier.
    EXPECT_EQ(info.GetRatio(), 0.25);
    VKDAttachInfo turned;
    turned.SetOffsetRotation(kQuarterZ);
    turned.SetScale(3);
    turned.SetOffsetPosition(V3d(4, 5, 6));
    VKDAttachInfo back;
    back.SetOffsetFromMatrix(turned.GetOffsetMatrix());
    EXPECT_NEAR(back.GetScale(), 3.0, 1e-12);
    ExpectSameTurn(back.GetOffsetRotation(), {kQuarterZ.r, 0, 0, kQuarterZ.v.z}, 1e-12, "rotation");
}

TEST(VelkorAttachInfo, ResolvedIntoTheFrameOfTheBonesStart) {
    const Names n;
    auto a = std::make_shared<VKCBoneNode>(PresetNode(n.a, VKDName()));
    auto b = std::make_shared<VKCBoneNode>(PresetNode(n.b, n.a, V3d(0, 10, 0)));
    AttachChildNode(a, b);
    VKDAttachInfo info;
    info.boneName = n.b;
    info.SetRatio(0.5);
    info.SetScale(2);
    info.SetOffsetPosition(V3d(1, 0, 0));
    info.SetOffsetRotation(kQuarterZ);
    const auto resolved = ResolveAttachInfoAtBone(b, info);
    // Half way along the bone from (0, 0, 0) to (0, 10, 0) is (0, 5, 0), and the offset (1, 0, 0)
    // times the scale 2 adds (2, 0, 0). The offset is not turned by the offset rotation: a quarter
    // turn would have given (0, 7, 0).
    EXPECT_EQ(resolved.GetPosition(), V3d(2, 5, 0));
    EXPECT_TRUE(resolved.nodeName.Equals(n.a));
    EXPECT_EQ(resolved.GetRotation(), kQuarterZ);
    EXPECT_EQ(resolved.GetScale(), 2.0);
    // The root has no parent, so no bone ends at it and the answer is an empty attachment, the
    // same as for a null bone.
    EXPECT_TRUE(ResolveAttachInfoAtBone(a, info).nodeName.GetUuid().IsNil());
    EXPECT_TRUE(ResolveAttachInfoAtBone(nullptr, info).nodeName.GetUuid().IsNil());

    auto item = std::make_shared<VKC3DItem>();
    item->SetBoneRoot(a);
    EXPECT_TRUE(ResolveAttachInfo(item, info).nodeName.Equals(n.a));
    VKDAttachInfo byText = info;
    byText.boneName = VKDName(ZTString("B"));
    // The name has the right text but another identifier. Resolving goes by identifier alone here,
    // unlike the manager's lookup of a node, which also accepts the text.
    EXPECT_TRUE(ResolveAttachInfo(item, byText).nodeName.GetUuid().IsNil());
    EXPECT_TRUE(ResolveAttachInfo(nullptr, info).nodeName.GetUuid().IsNil());
}

// Constraints whose targets steer each other's references would set each other's targets for ever: the
// one that would close the loop is refused, by the maker and by a new reference; a chain without a loop
// is taken and settles.
TEST(VelkorConstraint, AConstraintThatWouldCloseALoopIsRefused) {
    auto p = CreatePlacement(), q = CreatePlacement(), r = CreatePlacement();
    EXPECT_FALSE(CreateRotPosConstraint(p, p)) << "a placement held in its own frame";
    auto child = CreatePlacement();
    child->SetParent(p);
    EXPECT_FALSE(CreateRotPosConstraint(p, child)) << "a placement held in the frame of one below it";
    // Holds p in the frame of q. The constraint stays in a local because it works only while it is
    // alive, and the refusals below depend on it.
    const auto pq = CreateRotPosConstraint(p, q);
    ASSERT_TRUE(pq);
    EXPECT_FALSE(CreateRotPosConstraint(q, p)) << "two placements holding each other";
    const auto qr = CreateRotPosConstraint(q, r);
    ASSERT_TRUE(qr) << "a chain";
    // With p held by q and q by r, holding r by p would close the ring p, q, r.
    EXPECT_FALSE(CreateRotPosConstraint(r, p)) << "three placements in a ring";
    auto s = CreatePlacement();
    const auto rs = CreateRotPosConstraint(r, s);
    ASSERT_TRUE(rs);
    // r is held by s so far. Taking p as its reference would close the same ring, so the call has
    // to keep s.
    rs->SetReference(p);
    EXPECT_EQ(rs->GetReference(), s) << "a new reference that closes the ring is ignored";
    // The chain settles: r follows s, q follows r, p follows q.
    pq->SetLocation(VKDLocation(V3d(1, 0, 0), Quatd(1, 0, 0, 0)));
    qr->SetLocation(VKDLocation(V3d(0, 1, 0), Quatd(1, 0, 0, 0)));
    rs->SetLocation(VKDLocation(V3d(0, 0, 1), Quatd(1, 0, 0, 0)));
    // Only s is moved, and the other three have to follow one after another. The turn makes sure
    // that each offset is taken in the turned frame of its reference and not in world axes.
    s->SetLocation(VKDLocation(V3d(5, 5, 5), kQuarterZ));
    const auto relative = [](const std::shared_ptr<VKIPlacement>& a, const std::shared_ptr<VKIPlacement>& b) {
        return a->GetLocationRelativeTo(b).GetPosition();
    };
    EXPECT_LT((relative(r, s) - V3d(0, 0, 1)).length(), 1e-12);
    EXPECT_LT((relative(q, r) - V3d(0, 1, 0)).length(), 1e-12);
    EXPECT_LT((relative(p, q) - V3d(1, 0, 0)).length(), 1e-12);
    // A ring through the whole chain.
    EXPECT_FALSE(CreateRotPosConstraint(s, p));
}

// Constraints made without a loop close one when a placement is moved under another: while the loop
// stands neither sets its target, and once it is opened again both follow. A listener opens it after
// many signals, so that a drain that would run for ever ends.
TEST(VelkorConstraint, ALoopClosedByNewParentsIsNotFollowed) {
    auto a = CreatePlacement(), b = CreatePlacement(), c = CreatePlacement(), d = CreatePlacement();
    // Two separate chains, a held by b and c held by d, so there is no loop to refuse when the
    // constraints are made.
    const auto ab = CreateRotPosConstraint(a, b), cd = CreateRotPosConstraint(c, d);
    ASSERT_TRUE(ab && cd);
    ab->SetLocation(VKDLocation(V3d(1, 0, 0), Quatd(1, 0, 0, 0)));
    cd->SetLocation(VKDLocation(V3d(0, 1, 0), Quatd(1, 0, 0, 0)));
    constexpr int kMany = 10000;
    int signals = 0;
    const auto counting = a->ConnectChanged([&] {
        // A way out for the case that the loop is followed: after 10000 signals b is taken out
        // from under c, so the test fails on the count instead of hanging.
        if (++signals == kMany) b->SetParent(nullptr);
    });
    d->SetParent(a);
    // This closes the loop: a follows b, b moves with c, c follows d, and d moves with a. The
    // constraints were made earlier, so only a check made while following can notice it.
    b->SetParent(c);
    b->SetLocation(VKDLocation(V3d(0, 0, 1), Quatd(1, 0, 0, 0)));
    EXPECT_LT(signals, 10) << "a follows b under c, and c follows d under a";
    // Opening the loop has to bring both targets back to their offsets, without a new call to
    // either constraint.
    b->SetParent(nullptr);
    EXPECT_LT((a->GetLocationRelativeTo(b).GetPosition() - V3d(1, 0, 0)).length(), 1e-12) << "the loop opened";
    EXPECT_LT((c->GetLocationRelativeTo(d).GetPosition() - V3d(0, 1, 0)).length(), 1e-12) << "the loop opened";
}

TEST(VelkorConstraint, TheTargetFollowsTheReferenceAndIsPutBack) {
    EXPECT_FALSE(CreateRotPosConstraint(nullptr, CreatePlacement()));
    auto target = CreatePlacement(), reference = CreatePlacement(), grand = CreatePlacement();
    EXPECT_FALSE(CreateRotPosConstraint(target, nullptr));
    // With a parent above it, the reference can move in the world while its own location stays the
    // same. The constraint has to notice that too.
    reference->SetParent(grand);
    reference->SetLocation(VKDLocation(V3d(0, 1, 0), kQuarterZ));
    target->SetLocation(VKDLocation(V3d(7, 7, 7), Quatd(1, 0, 0, 0)));
    auto constraint = CreateRotPosConstraint(target, reference);
    ASSERT_TRUE(constraint);
    EXPECT_EQ(target->GetLocation().GetPosition(), V3d(7, 7, 7));  // not applied yet

    // The identity means no offset, so the target lands exactly on the reference. This is also the
    // first call that moves the target; making the constraint did not.
    constraint->SetLocation(VKDLocation());
    ExpectSameLocation(target->GetWorldLocation(), reference->GetWorldLocation(), 1e-12, "onto the reference");

    grand->SetLocation(VKDLocation(V3d(5, 0, 0), Quatd(1, 0, 0, 0)));
    ExpectSameLocation(target->GetWorldLocation(), reference->GetWorldLocation(), 1e-12, "followed");

    // Someone else moves the target while the reference stands still; the constraint holds it and
    // sets it back.
    target->SetLocation(VKDLocation(V3d(-3, 0, 0), Quatd(1, 0, 0, 0)));
    ExpectSameLocation(target->GetWorldLocation(), reference->GetWorldLocation(), 1e-12, "put back");

    int signals = 0;
    target->ConnectChanged([&] { ++signals; });
    // The offset asked for is the one the target already has, so nothing changes and listeners
    // must hear nothing. A needless signal could set off other constraints.
    constraint->SetLocation(target->GetLocationRelativeTo(reference));
    EXPECT_EQ(signals, 0);

    constraint->SetPosition(V3d(1, 0, 0));
    // The expected point is worked out by matrix, as a second way besides Compose. The reference
    // stands at (5, 1, 0) with a quarter turn about z, so the offset (1, 0, 0) becomes (0, 1, 0)
    // and the point (5, 2, 0).
    const V3d expected = V3d(1, 0, 0) * reference->GetWorldLocation().ToMatrix();
    const V3d at = target->GetWorldLocation().GetPosition();
    ExpectNear({at.x, at.y, at.z}, {expected.x, expected.y, expected.z}, 1e-12, "offset");

    const auto before = constraint->GetReference();
    // A null reference is ignored, so the constraint goes on with the one it has.
    constraint->SetReference(nullptr);
    EXPECT_EQ(constraint->GetReference(), before);
    auto other = CreatePlacement();
    other->SetLocation(VKDLocation(V3d(0, 0, 9), Quatd(1, 0, 0, 0)));
    // The offset (1, 0, 0) is kept and applied at once to the new reference at (0, 0, 9), which
    // gives (1, 0, 9). The remaining four numbers are the identity rotation.
    constraint->SetReference(other);
    ExpectNear(Fields(target->GetWorldLocation()), {1, 0, 9, 1, 0, 0, 0}, 1e-12, "new reference");
    // Destroying the constraint ends its hold on the target, so the location set next stays.
    constraint.reset();
    target->SetLocation(VKDLocation(V3d(3, 3, 3), Quatd(1, 0, 0, 0)));
    EXPECT_EQ(target->GetLocation().GetPosition(), V3d(3, 3, 3));
}
