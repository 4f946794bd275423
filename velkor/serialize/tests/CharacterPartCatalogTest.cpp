/*
 * Builds catalogue parts of each character kind from a seed, saves and loads them, and compares
 * the result field by field. The Make helpers draw names, numbers and meshes from a Content in a
 * fixed order, so one seed and one order of calls give equal objects, and nested parts get seeds
 * derived from their owner's. The ExpectSame helpers mirror that nesting and pass a flag along
 * that says whether child lists are expected at all. Later tests look at the stored rows and table
 * order, at objects shared between parts, at tables read by column label, and at damaged files
 * loaded into a part that is already filled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "velkor/core/VKCBoneMappingInfo.h"
#include "velkor/core/VKCTexture.h"
#include "velkor/serialize/VKCCatalogCharacterPart.h"
#include "velkor/serialize/VKCCatalogFacial.h"
#include "velkor/serialize/tests/VelkorCatalogTestKit.h"

using namespace Velkor;
using namespace Velkor::serialize;
using namespace velkorcatalog;

namespace {

// The two wrap modes and the operation get different values, 1, 2 and 3, so a mix-up between these
// fields shows in ExpectSameTexture.
std::shared_ptr<VKITexture> Texture(Content& content) {
    auto texture = std::make_shared<VKCTexture>(nullptr);
    texture->SetName(content.Name());
    texture->SetWrapMode(0, 1);
    texture->SetWrapMode(1, 2);
    texture->SetTextureOperation(3);
    return texture;
}

VKDPreset3DItem Preset(Content& content) {
    VKDPreset3DItem item;
    item.name = content.Name();
    item.SetUuid(content.Uuid());
    item.SetMeshes({content.Mesh()});
    return item;
}

// Two rigid bodies drawn one after the other from the same content, so a swapped or repeated
// element is noticed when ExpectSameBullet compares them by index.
VKDBulletPresetItem Bullet(Content& content) {
    VKDBulletPresetItem bullet;
    for (int i = 0; i < 2; ++i) {
        VKDBulletPresetRigidBody body;
        body.name = content.Name();
        body.nodeName = content.Name();
        body.mass = content.Value();
        body.SetLocation(content.Location());
        bullet.rigidBodies.push_back(body);
    }
    VKDBulletPresetConstraint constraint;
    constraint.name = content.Name();
    constraint.rotateLimitMax = content.Vector();
    bullet.constraints.push_back(constraint);
    return bullet;
}

// Fills one net point, (3, 5), and one collision, number 2. ExpectSameSkirt reads these same
// indices, so the two functions have to be changed together.
VKDSkirtPreset Skirt(Content& content) {
    VKDSkirtPreset skirt;
    VKDSkirtPresetNet net;
    net.SetPoint(3, 5, content.Vector());
    net.SetInitWorldLocation(content.Location());
    skirt.SetNet(net);
    VKDSkirtPresetCollision collision;
    collision.boneName = content.Name();
    collision.radius = 3;
    skirt.SetCollision(2, collision);
    VKDSkirtPresetFaceArray faces;
    faces.belongMeshName = content.Name();
    // The repeated index 2 is deliberate input: the face indices are a list and must come back
    // with the repetition in place.
    faces.SetIndices({1, 2, 2});
    skirt.SetFaceArrays({faces});
    return skirt;
}

// The source and destination name lists have different lengths, one and two, so exchanging them
// would change the stored data. The matrix is a default-constructed one.
std::shared_ptr<VKIBoneMappingInfo> BoneMapping(Content& content) {
    auto root = VKCBoneGroupPair::Create();
    root->SetSrcNames({content.Name()});
    root->SetDstNames({content.Name(), content.Name()});
    auto mapping = VKCBoneMappingInfo::Create(root);
    mapping->SetSrcNameMatrices({VKDNameMatrix{content.Name(), M44d()}});
    return mapping;
}

// Eye and mouth parts share one class and differ by the factory that creates them, so the kind has
// to be chosen here and cannot be set later through the shared fields.
boost::intrusive_ptr<VKCCatalogExpressionPart> MakePart(uint32_t seed, bool mouth) {
    Content content(seed);
    auto part = mouth ? CreateMouthExpressionPart() : CreateEyeExpressionPart();
    content.Common(*part);
    part->SetTexture(Texture(content));
    return part;
}

// The parts take the seeds seed * 3, + 1 and + 2, so they differ from each other and from those of
// the next seed: seed 1 uses 3, 4 and 5, seed 2 uses 6, 7 and 8. Eye parts are added before the
// mouth part, which fixes the row order checked in RowsAndTableOrder.
boost::intrusive_ptr<VKCCatalogExpression> MakeExpression(uint32_t seed) {
    Content content(seed);
    auto expression = CreateCatalogExpression();
    content.Common(*expression);
    expression->SetBaseTexture(Texture(content));
    expression->GetEyeGroup()->AddItem(MakePart(seed * 3, false));
    expression->GetEyeGroup()->AddItem(MakePart(seed * 3 + 1, false));
    expression->GetMouthGroup()->AddItem(MakePart(seed * 3 + 2, true));
    return expression;
}

boost::intrusive_ptr<VKCCatalogFeaturePoint> MakeFeaturePoint(uint32_t seed) {
    Content content(seed);
    auto point = CreateCatalogFeaturePoint();
    content.Common(*point);
    point->SetReferBoneName(content.Name());
    point->SetTranslation(content.Vector());
    return point;
}

// Seed 1 gives expressions from seeds 7 and 8, whose parts use 21 to 26, and a feature point from
// seed 11. The nested objects draw from a content of their own, so adding one does not shift the
// values of the fields set here.
boost::intrusive_ptr<VKCCatalogFacePart> MakeFacePart(uint32_t seed) {
    Content content(seed);
    auto part = VKCCatalogFacePart::Create();
    content.Common(*part);
    part->SetItem(Preset(content));
    part->SetExpressionMaterialName(content.Name());
    part->SetBullet(Bullet(content));
    part->GetExpressionList()->AddItem(MakeExpression(seed * 7));
    part->GetExpressionList()->AddItem(MakeExpression(seed * 7 + 1));
    part->GetFeaturePointList()->AddItem(MakeFeaturePoint(seed * 11));
    return part;
}

// The integrated flag is set to 7, not 1, to show that the whole number is stored and not just
// whether it is zero.
boost::intrusive_ptr<VKCCatalogBodyPart> MakeBodyPart(uint32_t seed) {
    Content content(seed);
    auto part = VKCCatalogBodyPart::Create();
    content.Common(*part);
    part->SetIsIntegrated(7);
    part->SetItem(Preset(content));
    part->SetBoneMappingInfo(BoneMapping(content));
    part->SetSkirtSetting(Skirt(content));
    part->SetBullet(Bullet(content));
    // Two feature points in known positions; SharedObjectsStayShared adds a third and expects it
    // at index 2.
    part->GetFeaturePointList()->AddItem(MakeFeaturePoint(seed * 13));
    part->GetFeaturePointList()->AddItem(MakeFeaturePoint(seed * 13 + 1));
    return part;
}

boost::intrusive_ptr<VKCCatalogHairPart> MakeHairPart(uint32_t seed) {
    Content content(seed);
    auto part = VKCCatalogHairPart::Create();
    content.Common(*part);
    part->SetItem(Preset(content));
    part->SetBullet(Bullet(content));
    return part;
}

boost::intrusive_ptr<VKCCatalogAccessory> MakeAccessory(uint32_t seed) {
    Content content(seed);
    auto accessory = VKCCatalogAccessory::Create();
    content.Common(*accessory);
    accessory->SetItem(Preset(content));
    accessory->SetReferBoneName(content.Name());
    accessory->SetBullet(Bullet(content));
    return accessory;
}

// Both null counts as equal. An ASSERT leaves just this helper, not the calling test, so the null
// check below it is what keeps the later lines from dereferencing nothing.
void ExpectSameTexture(const std::shared_ptr<VKITexture>& a, const std::shared_ptr<VKITexture>& b) {
    ASSERT_EQ(bool(a), bool(b));
    if (!a) return;
    ExpectSameName(a->GetName(), b->GetName());
    EXPECT_EQ(a->GetWrapMode(0), b->GetWrapMode(0));
    EXPECT_EQ(a->GetWrapMode(1), b->GetWrapMode(1));
    EXPECT_EQ(a->GetTextureOperation(), b->GetTextureOperation());
}

// Meshes are compared by their vertex positions. The size assertion comes first because the loop
// indexes both lists by the length of the first.
void ExpectSamePreset(const VKDPreset3DItem& a, const VKDPreset3DItem& b) {
    ExpectSameName(a.name, b.name);
    EXPECT_TRUE(a.GetUuid().Equals(b.GetUuid()));
    ASSERT_EQ(a.GetMeshes().size(), b.GetMeshes().size());
    for (size_t i = 0; i < a.GetMeshes().size(); ++i)
        EXPECT_EQ(a.GetMeshes()[i].GetVertexArray().GetPositions(), b.GetMeshes()[i].GetVertexArray().GetPositions());
}

// Both sizes are asserted before either loop, since each loop runs over the first item's list and
// indexes the second with the same number.
void ExpectSameBullet(const VKDBulletPresetItem& a, const VKDBulletPresetItem& b) {
    ASSERT_EQ(a.rigidBodies.size(), b.rigidBodies.size());
    ASSERT_EQ(a.constraints.size(), b.constraints.size());
    for (size_t i = 0; i < a.rigidBodies.size(); ++i) {
        ExpectSameName(a.rigidBodies[i].name, b.rigidBodies[i].name);
        EXPECT_EQ(a.rigidBodies[i].mass, b.rigidBodies[i].mass);
        EXPECT_TRUE(a.rigidBodies[i].GetLocation() == b.rigidBodies[i].GetLocation());
    }
    for (size_t i = 0; i < a.constraints.size(); ++i)
        EXPECT_EQ(a.constraints[i].rotateLimitMax, b.constraints[i].rotateLimitMax);
}

// Looks at the entries that Skirt fills: net point (3, 5) and collision 2. The face arrays are
// compared by their index lists.
void ExpectSameSkirt(const VKDSkirtPreset& a, const VKDSkirtPreset& b) {
    EXPECT_EQ(a.GetNet().GetPoint(3, 5), b.GetNet().GetPoint(3, 5));
    EXPECT_TRUE(a.GetNet().GetInitWorldLocation() == b.GetNet().GetInitWorldLocation());
    EXPECT_EQ(a.GetCollision(2).radius, b.GetCollision(2).radius);
    ExpectSameName(a.GetCollision(2).boneName, b.GetCollision(2).boneName);
    ASSERT_EQ(a.GetFaceArrays().size(), b.GetFaceArrays().size());
    for (size_t i = 0; i < a.GetFaceArrays().size(); ++i)
        EXPECT_EQ(a.GetFaceArrays()[i].GetIndices(), b.GetFaceArrays()[i].GetIndices());
}

void ExpectSameBoneMapping(const std::shared_ptr<VKIBoneMappingInfo>& a, const std::shared_ptr<VKIBoneMappingInfo>& b) {
    ASSERT_EQ(bool(a), bool(b));
    if (!a) return;
    ASSERT_EQ(a->GetSrcNameMatrices().size(), b->GetSrcNameMatrices().size());
    ExpectSameName(a->GetSrcNameMatrices()[0].name, b->GetSrcNameMatrices()[0].name);
}

// The signature, two objects and the flag, is what ExpectSameGroup and ExpectRoundTrip expect of a
// check, so this function can be passed to either.
void ExpectSamePart(const VKICatalogExpressionPart& a, const VKICatalogExpressionPart& b, bool whole) {
    ExpectSameCommon(a, b, whole);
    EXPECT_TRUE(a.GetKindName().Equals(b.GetKindName()));
    ExpectSameTexture(a.GetTexture(), b.GetTexture());
}

// With whole false the loaded group must be empty even though the expected one is not: an eye
// group of two must come back with 0 items. The loop runs to the loaded count, so nothing is
// compared in that case. Children that are present are checked as whole, down to their own lists.
template <class Item, class Check>
void ExpectSameGroup(const VKDCatalogGroupPtr<Item>& a, const VKDCatalogGroupPtr<Item>& b, Check check, bool whole) {
    ASSERT_EQ(a->GetCount(), whole ? b->GetCount() : 0);
    for (int32_t i = 0; i < a->GetCount(); ++i) check(*a->GetItem(i), *b->GetItem(i), true);
}

// The texture belongs to the expression itself and is compared in both modes; the eye and mouth
// parts are compared when the whole object was stored.
void ExpectSameExpression(const VKICatalogExpression& a, const VKICatalogExpression& b, bool whole) {
    ExpectSameCommon(a, b, whole);
    ExpectSameTexture(a.GetBaseTexture(), b.GetBaseTexture());
    ExpectSameGroup(a.GetEyeGroup(), b.GetEyeGroup(), ExpectSamePart, whole);
    ExpectSameGroup(a.GetMouthGroup(), b.GetMouthGroup(), ExpectSamePart, whole);
}

void ExpectSameFeaturePoint(const VKICatalogFeaturePoint& a, const VKICatalogFeaturePoint& b, bool whole) {
    ExpectSameCommon(a, b, whole);
    ExpectSameName(a.GetReferBoneName(), b.GetReferBoneName());
    EXPECT_EQ(a.GetTranslation(), b.GetTranslation());
}

// The item, material name and bullet settings must survive either way of saving, while the two
// lists depend on the flag.
void ExpectSameFacePart(const VKICatalogFacePart& a, const VKICatalogFacePart& b, bool whole) {
    ExpectSameCommon(a, b, whole);
    ExpectSamePreset(a.GetItem(), b.GetItem());
    ExpectSameName(a.GetExpressionMaterialName(), b.GetExpressionMaterialName());
    ExpectSameBullet(a.GetBullet(), b.GetBullet());
    ExpectSameGroup(a.GetExpressionList(), b.GetExpressionList(), ExpectSameExpression, whole);
    ExpectSameGroup(a.GetFeaturePointList(), b.GetFeaturePointList(), ExpectSameFeaturePoint, whole);
}

// The bone mapping, skirt and bullet settings are part of the body's own record, so they are
// compared whatever the flag says. The feature points are the one list here that depends on it.
void ExpectSameBodyPart(const VKICatalogBodyPart& a, const VKICatalogBodyPart& b, bool whole) {
    ExpectSameCommon(a, b, whole);
    EXPECT_EQ(a.GetIsIntegrated(), b.GetIsIntegrated());
    ExpectSamePreset(a.GetItem(), b.GetItem());
    ExpectSameBoneMapping(a.GetBoneMappingInfo(), b.GetBoneMappingInfo());
    ExpectSameSkirt(a.GetSkirtSetting(), b.GetSkirtSetting());
    ExpectSameBullet(a.GetBullet(), b.GetBullet());
    ExpectSameGroup(a.GetFeaturePointList(), b.GetFeaturePointList(), ExpectSameFeaturePoint, whole);
}

void ExpectSameHairPart(const VKICatalogHairPart& a, const VKICatalogHairPart& b, bool whole) {
    ExpectSameCommon(a, b, whole);
    ExpectSamePreset(a.GetItem(), b.GetItem());
    ExpectSameBullet(a.GetBullet(), b.GetBullet());
}

void ExpectSameAccessory(const VKICatalogAccessory& a, const VKICatalogAccessory& b, bool whole) {
    ExpectSameCommon(a, b, whole);
    ExpectSamePreset(a.GetItem(), b.GetItem());
    ExpectSameName(a.GetReferBoneName(), b.GetReferBoneName());
    ExpectSameBullet(a.GetBullet(), b.GetBullet());
}

// Takes the word after the six characters of "TABLE ", up to the next space: "TABLE name 1 ..."
// gives "name". Row and kind lines are passed over, so the result is the order of the tables in
// the file.
std::vector<std::string> TableOrder(const std::vector<std::string>& lines) {
    std::vector<std::string> labels;
    for (const auto& line : lines)
        if (line.rfind("TABLE ", 0) == 0) labels.push_back(line.substr(6, line.find(' ', 6) - 6));
    return labels;
}

} // namespace

// Two seeds run through all eight kinds. The traces name the seed and the kind, because the
// failing line usually lies in a helper that they all share.
TEST(VelkorCharacterPartCatalog, EveryKindRoundTripsAndSavesTheSameBytes) {
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        {
            SCOPED_TRACE("eye part");
            // The two part kinds pass a factory for the object to load into, since one class
            // serves both and the class alone does not tell which kind to create.
            ExpectRoundTrip<VKCCatalogExpressionPart>(
                kCatalogKindExpressionEye, [seed](bool) { return MakePart(seed, false); }, ExpectSamePart,
                [] { return CreateEyeExpressionPart(); });
        }
        {
            SCOPED_TRACE("mouth part");
            ExpectRoundTrip<VKCCatalogExpressionPart>(
                kCatalogKindExpressionMouth, [seed](bool) { return MakePart(seed, true); }, ExpectSamePart,
                [] { return CreateMouthExpressionPart(); });
        }
        {
            SCOPED_TRACE("expression");
            ExpectRoundTrip<VKCCatalogExpression>(kCatalogKindExpression, [seed](bool) { return MakeExpression(seed); },
                                                  ExpectSameExpression);
        }
        {
            SCOPED_TRACE("feature point");
            ExpectRoundTrip<VKCCatalogFeaturePoint>(kCatalogKindFeaturePoint,
                                                    [seed](bool) { return MakeFeaturePoint(seed); }, ExpectSameFeaturePoint);
        }
        {
            SCOPED_TRACE("face part");
            ExpectRoundTrip<VKCCatalogFacePart>(kCatalogKindFacePart, [seed](bool) { return MakeFacePart(seed); },
                                                ExpectSameFacePart);
        }
        {
            SCOPED_TRACE("body part");
            ExpectRoundTrip<VKCCatalogBodyPart>(kCatalogKindBodyPart, [seed](bool) { return MakeBodyPart(seed); },
                                                ExpectSameBodyPart);
        }
        {
            SCOPED_TRACE("hair part");
            ExpectRoundTrip<VKCCatalogHairPart>(kCatalogKindHairPart, [seed](bool) { return MakeHairPart(seed); },
                                                ExpectSameHairPart);
        }
        {
            SCOPED_TRACE("accessory");
            ExpectRoundTrip<VKCCatalogAccessory>(kCatalogKindAccessory, [seed](bool) { return MakeAccessory(seed); },
                                                 ExpectSameAccessory);
        }
    }
}

// The cells and table orders as the decoder reads them.
TEST(VelkorCharacterPartCatalog, RowsAndTableOrder) {
    // Two eye parts, then the mouth part, by row.
    auto expression = MakeExpression(4);
    // Checked returns the decoded lines of the saved file, which RowsOf then filters by table
    // label.
    auto lines = Checked(SaveWhole(*expression), kCatalogKindExpression);
    const auto expressionRows = RowsOf(lines, "catalog_expression");
    ASSERT_EQ(expressionRows.size(), 1u);
    // The two nested searches skip the first two cells. What is left is the array of parts: the
    // count 3 and the rows 0, 1 and 2, eyes first as they were added.
    EXPECT_EQ(expressionRows[0].substr(expressionRows[0].find(' ', expressionRows[0].find(' ') + 1) + 1), "3 0 1 2");
    EXPECT_EQ(RowsOf(lines, "catalog_expression_part").size(), 3u);

    // Equal face-part and accessory records give identical rows in their own tables.
    Content content(5);
    VKDCatalogInfoFacePart face;
    face.item = Preset(content);
    face.expressionMaterialName = content.Name();
    face.bullet = Bullet(content);
    VKDCatalogInfoAccessory accessory;
    accessory.item = face.item;
    accessory.referBoneName = face.expressionMaterialName;
    accessory.bullet = face.bullet;
    // Each record gets a manager of its own, so the names, meshes and other tables they refer to
    // start at row 0 in both. In one shared manager the second record would get higher row numbers
    // and the rows would differ.
    auto faceManager = CreateExporterManager(), accessoryManager = CreateExporterManager();
    GetOrCreateFacePartInfoExporter(faceManager)->Add(face);
    GetOrCreateAccessoryInfoExporter(accessoryManager)->Add(accessory);
    EXPECT_EQ(RowsOf(velkorfile::Describe(velkorfile::Export(faceManager)), "catalog_info_face"),
              RowsOf(velkorfile::Describe(velkorfile::Export(accessoryManager)), "catalog_info_accessory"));

    // The body part's record table closes the compressed part; every table it reaches comes before it.
    auto body = VKCCatalogBodyPart::Create();
    Content bodyContent(6);
    body->SetItem(Preset(bodyContent));
    // All 32 bits set, which the decoder prints as 4294967295; the reload below must give the same
    // unsigned value.
    body->SetIsIntegrated(0xFFFFFFFF);
    Zantor::ZTData data;
    ASSERT_TRUE(body->SaveToData(data));
    lines = Checked(ToBytes(data), kCatalogKindBodyPart);
    const auto order = TableOrder(lines);
    const auto own = std::find(order.begin(), order.end(), "catalog_info_body");
    // An assertion, not an expectation, because own + 1 below is not valid when the table was not
    // found.
    ASSERT_NE(own, order.end());
    // A table that is absent gives end(), which is not less than own, so the comparison checks
    // that each table is there as well as that it comes earlier.
    for (const char* before : {"catalog_info_base", "preset_3d_item", "bone_mapping_info", "preset_skirt",
                               "preset_bullet_item", "name", "mesh"})
        EXPECT_LT(std::find(order.begin(), order.end(), before), own) << before;
    // After the body's record table no labels but these two may follow, in whatever number or
    // order.
    for (auto it = own + 1; it != order.end(); ++it)
        EXPECT_TRUE(*it == "texture_image" || *it == "offscreen") << *it;
    const auto bodyRow = RowsOf(lines, "catalog_info_body");
    ASSERT_EQ(bodyRow.size(), 1u);
    // No bone mapping: -1, and nothing in its table.
    EXPECT_EQ(bodyRow[0].substr(0, bodyRow[0].find(' ', bodyRow[0].find(' ') + 1)), "0 4294967295");
    EXPECT_TRUE(RowsOf(lines, "bone_mapping_info").empty());
    // The target gets a bone mapping before the load, so the final check shows that a stored
    // "none" clears it.
    auto back = VKCCatalogBodyPart::Create();
    back->SetBoneMappingInfo(BoneMapping(bodyContent));
    ASSERT_TRUE(back->LoadFromData(data));
    EXPECT_EQ(back->GetIsIntegrated(), 0xFFFFFFFFu);
    EXPECT_FALSE(back->GetBoneMappingInfo());
}

// Feature points held by a face part and a body part, and a bone mapping held by two body parts, are one
// row and, after loading, one object.
TEST(VelkorCharacterPartCatalog, SharedObjectsStayShared) {
    // The face part brings one feature point and the body part two. The face's point is then added
    // to both bodies, so three distinct points appear in five list positions.
    auto face = MakeFacePart(8);
    auto body = MakeBodyPart(9);
    auto other = VKCCatalogBodyPart::Create();
    other->SetBoneMappingInfo(body->GetBoneMappingInfo());
    other->GetFeaturePointList()->AddItem(face->GetFeaturePointList()->GetItem(0));
    body->GetFeaturePointList()->AddItem(face->GetFeaturePointList()->GetItem(0));
    auto manager = CreateExporterManager();
    EXPECT_EQ(GetOrCreateCatalogFacePartExporter(manager)->Add(face), 0);
    auto bodies = GetOrCreateCatalogBodyPartExporter(manager);
    EXPECT_EQ(bodies->Add(body), 0);
    EXPECT_EQ(bodies->Add(other), 1);
    // Adding the same body again returns its first row number and adds no row, which is why the
    // table below has two rows after three calls.
    EXPECT_EQ(bodies->Add(body), 0);
    const Bytes bytes = velkorfile::Export(manager);
    const auto lines = velkorfile::Describe(bytes);
    EXPECT_EQ(RowsOf(lines, "catalog_feature_point").size(), 3u);
    EXPECT_EQ(RowsOf(lines, "bone_mapping_info").size(), 1u);
    EXPECT_EQ(RowsOf(lines, "catalog_body").size(), 2u);

    // The importers all come from one manager. Objects are shared through it, so the pointer
    // comparisons below would fail if each part were read from its own import.
    auto importers = velkorfile::Import(bytes);
    VKDCatalogFacePartPtr faceBack;
    VKDCatalogBodyPartPtr bodyBack, otherBack;
    ASSERT_TRUE(GetOrCreateCatalogFacePartImporter(importers)->GetObject(0, faceBack));
    ASSERT_TRUE(GetOrCreateCatalogBodyPartImporter(importers)->GetObject(0, bodyBack));
    ASSERT_TRUE(GetOrCreateCatalogBodyPartImporter(importers)->GetObject(1, otherBack));
    const auto shared = faceBack->GetFeaturePointList()->GetItem(0);
    // Index 2, after the body's own two points. The pointers are compared, not the contents: an
    // equal copy would not do.
    EXPECT_EQ(bodyBack->GetFeaturePointList()->GetItem(2), shared);
    EXPECT_EQ(otherBack->GetFeaturePointList()->GetItem(0), shared);
    ASSERT_TRUE(bodyBack->GetBoneMappingInfo());
    EXPECT_EQ(bodyBack->GetBoneMappingInfo(), otherBack->GetBoneMappingInfo());
    ExpectSameFacePart(*faceBack, *face, true);
}

// Expressions regroup their parts by kind; a kind of another identifier, or none, is an eye; a part
// listed twice joins its group once. Tables of another version are read by label.
TEST(VelkorCharacterPartCatalog, PartsAndTablesByLabel) {
    // The identifier of the real mouth kind goes into row 0 of the name table, with an unrelated
    // name in row 1. The three parts then refer to kind 0, kind 1 and none.
    const std::string mouthKind = testkit::Hex(GetCatalogKindName(kCatalogKindExpressionMouth).GetUuid().GetData(), 16);
    auto manager = velkorfile::Import(velkorfile::Fixture(
        "[tab('name', 1, NAME_COLS, [name_row('" + mouthKind + "', 'mouth'),"
        " name_row('70000000000000000000000000000007', 'other')]),"
        " tab('catalog_expression_part', 1, SCHEMAS['catalog_expression_part'],"
        "     [i32s(1, -1, 0), i32s(2, -1, 1), i32s(3, -1, -1)]),"
        " tab('catalog_expression', 2, [array('parts', REF), single('catalog_data', REF)],"
        "     [u32(3) + i32s(1, 2, 0) + i32s(0)]), " + CatalogInfoTable(4) + ","
        // No "translation": (0, 0, 0).
        " tab('catalog_info_feature_point', 2, [single('refer_bone_name', REF), single('common_info', REF)],"
        "     [i32s(1, -1)]),"
        // No "skirt", an unknown column, no bone mapping.
        " tab('catalog_info_body', 2, [single('is_integrated', U32), single('x', F64)], [u32(2) + d(1)]),"
        " tab('catalog_info_face', 2, [single('expression_material_name', REF)], [i32s(-1)])]"));
    VKDCatalogExpressionPtr expression;
    ASSERT_TRUE(GetOrCreateExpressionImporter(manager)->GetObject(0, expression));
    // The expression lists its parts as rows 1, 2, 0. The mouth is part 0 although it comes last,
    // and the eye group keeps the listed order, rows 1 and 2.
    ASSERT_EQ(expression->GetMouthGroup()->GetCount(), 1);
    ASSERT_EQ(expression->GetEyeGroup()->GetCount(), 2);
    VKDCatalogExpressionPartPtr parts[3];
    // Asking the same manager for the rows gives the very objects the expression already holds, so
    // the checks below can compare pointers.
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(GetOrCreateExpressionPartImporter(manager)->GetObject(i, parts[i]));
    EXPECT_EQ(expression->GetMouthGroup()->GetItem(0), parts[0]);
    EXPECT_EQ(expression->GetEyeGroup()->GetItem(0), parts[1]);
    EXPECT_EQ(expression->GetEyeGroup()->GetItem(1), parts[2]);

    VKDCatalogInfoFeaturePoint point;
    // Starts away from zero, to show that a missing column resets the translation instead of
    // leaving the old value.
    point.translate = V3d(9, 9, 9);
    ASSERT_TRUE(GetOrCreateFeaturePointInfoImporter(manager)->GetObject(0, point));
    EXPECT_EQ(point.translate, V3d(0, 0, 0));
    EXPECT_EQ(velkorfile::Text(point.referBoneName.GetText(0)), "other");

    // The record is filled first because its two missing columns behave differently: the skirt is
    // kept, while the bone mapping becomes none.
    Content content(3);
    VKDCatalogInfoBodyPart body;
    body.skirt = Skirt(content);
    body.boneMappingInfo = BoneMapping(content);
    ASSERT_TRUE(GetOrCreateBodyPartInfoImporter(manager)->GetObject(0, body));
    EXPECT_EQ(body.isIntegrated, 2u);
    // The skirt was the first thing drawn from seed 3, so a fresh content with that seed rebuilds
    // it for comparison.
    Content again(3);
    ExpectSameSkirt(body.skirt, Skirt(again));
    EXPECT_FALSE(body.boneMappingInfo);

    // The name reference is -1, which leaves the name already in the record in place.
    VKDCatalogInfoFacePart face;
    face.expressionMaterialName = content.Name();
    const VKDName kept = face.expressionMaterialName;
    ASSERT_TRUE(GetOrCreateFacePartInfoImporter(manager)->GetObject(0, face));
    ExpectSameName(face.expressionMaterialName, kept);
}

// A damaged file fails with code 1 or 100 and leaves the part it was loaded into as it was; a record whose
// later reference fails keeps all it held.
TEST(VelkorCharacterPartCatalog, DamagedFilesChangeNothing) {
    // Saving the target again and comparing bytes covers all that is stored of it, without a
    // field-by-field check for each damaged copy.
    const Bytes whole = SaveWhole(*MakeFacePart(12));
    auto target = MakeFacePart(13);
    const Bytes before = SaveWhole(*target);
    std::vector<Bytes> damaged;
    for (const auto& path : DamagedCopies(whole)) damaged.push_back(velkorfile::ReadBytes(path));
    // Guards against a kit that returned few or no copies, in which case the loop would pass
    // without testing much.
    ASSERT_GT(damaged.size(), 40u);
    // This file is intact but holds a body part, so it must be refused by its kind.
    damaged.push_back(SaveWhole(*MakeBodyPart(2)));
    // One list of this face row has a single entry, row 0, but the fixture contains no table for
    // it. The fault lies in a reference, not in the file's layout.
    damaged.push_back(velkorfile::Fixture(
        "[tab('catalog_face', 1, SCHEMAS['catalog_face'], [i32s(-1, -1) + u32(1) + i32s(0) + u32(0) + i32s(-1, -1)])]",
        "[]", KindHexOf(kCatalogKindFacePart)));
    // The same target is used throughout, so a change caused by one file would also show in the
    // rounds after it.
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        const int code = CodeOf([&] { LoadWhole(*target, damaged[i]); });
        EXPECT_TRUE(code == 1 || code == 100) << code;
        EXPECT_EQ(SaveWhole(*target), before);
    }

    // The body row refers to a base record that exists and ends in a reference to row 4 of a table
    // the fixture lacks. The accessory row does the same with row 2.
    auto manager = velkorfile::Import(velkorfile::Fixture(
        "[tab('catalog_info_base', 1, SCHEMAS['catalog_info_base'], [i32s(-1) + s('new')]),"
        " tab('catalog_info_body', 1, SCHEMAS['catalog_info_body'], [i32s(0) + u32(5) + i32s(-1, -1, -1, 4)]),"
        " tab('catalog_info_accessory', 1, SCHEMAS['catalog_info_accessory'], [i32s(0, -1, -1, 2)])]"));
    auto part = MakeBodyPart(14);
    VKDCatalogInfoBodyPart record = part->GetInfo();
    EXPECT_EQ(CodeOf([&] { GetOrCreateBodyPartInfoImporter(manager)->GetObject(0, record); }), 100);
    // The stored value is 5 and MakeBodyPart set 7. The number stays 7, and the comment does not
    // become "new", although both could be read before the last reference failed.
    EXPECT_EQ(record.isIntegrated, 7u);
    EXPECT_TRUE(record.boneMappingInfo);
    EXPECT_EQ(velkorfile::Text(record.base.comment), velkorfile::Text(part->GetComment()));
    // The same rule for a second record type: its base reference resolves, its last one does not,
    // and the comment and bullet settings stay as they were.
    auto accessory = MakeAccessory(15);
    VKDCatalogInfoAccessory accessoryRecord = accessory->GetInfo();
    EXPECT_EQ(CodeOf([&] { GetOrCreateAccessoryInfoImporter(manager)->GetObject(0, accessoryRecord); }), 100);
    EXPECT_EQ(velkorfile::Text(accessoryRecord.base.comment), velkorfile::Text(accessory->GetComment()));
    ExpectSameBullet(accessoryRecord.bullet, accessory->GetBullet());
}
