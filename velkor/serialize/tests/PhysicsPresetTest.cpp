/*
 * Builds presets from fixed values, saves them through exporters, reads them back through
 * importers and compares the results exactly. Small builders supply the presets and the ExpectSame
 * helpers compare them field by field, so a test can also show that a failed read left its target
 * alone. Layout checks look at the described rows of the exported bytes as words. Damaged files
 * and files with other columns come from text table descriptions that velkorfile::Fixture turns
 * into bytes. CodeOf turns a thrown error into a number, with -1 meaning that nothing was thrown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKSerializePhysics.h"
#include "velkor/serialize/tests/VelkorCatalogTestKit.h"

using namespace Velkor;
using namespace Velkor::serialize;
using velkorcatalog::Bytes;
using velkorcatalog::CodeOf;
using velkorcatalog::ExpectSameName;
using velkorcatalog::RowsOf;

namespace {

VKDName Named(const char* uuid, const char* text) { return VKDName(VKDUuid(Zantor::ZTString(uuid)), Zantor::ZTString(text)); }

// The fixtures below store these same identifier digits without hyphens, together with the text
// head_bb_, so a name read from them must compare equal to kHead.
const VKDName kHead = Named("10000000-0000-0000-0000-000000000001", "head_bb_");
const VKDName kNeck = Named("20000000-0000-0000-0000-000000000002", "neck_bb_");
const VKDName kHair = Named("30000000-0000-0000-0000-000000000003", "hair");
// The head's identifier under another text, and the head's text under another identifier.
const VKDName kHeadRenamed = Named("10000000-0000-0000-0000-000000000001", "other");
const VKDName kHeadTextOnly = Named("40000000-0000-0000-0000-000000000004", "head_bb_");

// Splits at each single space and keeps empty words, so "a  b" gives three words and an empty row
// gives one empty word. Word positions therefore match cell positions, which the column checks
// rely on. After a space the search resumes at end + 1, which is at most row.size(), so substr
// stays within its allowed range.
std::vector<std::string> Words(const std::string& row) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at <= row.size()) {
        const size_t end = row.find(' ', at);
        words.push_back(row.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return words;
}

// The order of the labels is the order GetExporters returns, which is what the order test
// compares. The list must be taken after Add, once the exporters in question have been registered.
std::vector<std::string> ExporterLabels(const std::shared_ptr<VKCExporterManager>& manager) {
    std::vector<std::string> labels;
    for (const auto& exporter : manager->GetExporters()) labels.push_back(velkorfile::Text(exporter->GetTypeLabel()));
    return labels;
}

// Derives most fields from seed so that bodies of different seeds can be told apart. Seed 1 gives
// shape 1, move mode 1, group 8 and friction 0.25; seed 2 gives shape 2, move mode 2 and group 9.
// Use seeds of zero or more, since a negative one would give negative remainders for shape and
// move mode. The fractions are exact in binary, so results can be compared with equality. Gravity
// is left at its default.
VKDBulletPresetRigidBody Body(const VKDName& name, const VKDName& node, double seed) {
    VKDBulletPresetRigidBody body;
    body.name = name;
    body.nodeName = node;
    body.SetShape(int32_t(seed) % 4);
    body.SetMoveMode(int32_t(seed) % 3);
    body.size = V3d(seed, seed + 0.5, -seed);
    body.SetLocation(VKDLocation(V3d(seed, 1, 2), Quatd(0, 0, 1, 0)));
    body.mass = seed * 2;
    body.translateDamping = 0.25;
    body.rotateDamping = 0.125;
    body.restitution = 0.5;
    body.friction = seed / 4;
    body.groupIndex = int32_t(seed) + 7;
    body.targetFlags.set(0).set(15);
    body.nodeDescription = Zantor::ZTString("bone of the head");
    return body;
}

// Only the location, the sideways limits and the last rotate stiffness depend on seed. With seed 3
// the location is (0, 3, 0) and the limits on the first axis run from -3 to 3; a negative seed
// would swap minimum and maximum.
VKDBulletPresetConstraint Constraint(double seed) {
    VKDBulletPresetConstraint constraint;
    constraint.name = kHair;
    constraint.bodyNames[0] = kHead;
    constraint.bodyNames[1] = kNeck;
    constraint.SetLocation(VKDLocation(V3d(0, seed, 0), Quatd(1, 0, 0, 0)));
    constraint.translateLimitMin = V3d(-seed, -1, -2);
    constraint.translateLimitMax = V3d(seed, 1, 2);
    constraint.rotateLimitMin = V3d(-30, -45, -60);
    constraint.rotateLimitMax = V3d(30, 45, 60);
    constraint.translateStiffness = V3d(1, 2, 3);
    constraint.rotateStiffness = V3d(4, 5, seed);
    return constraint;
}

// Bodies of seeds 1 and 2 and a constraint of seed 3. Row counts and positions expected in the
// tests, such as 13 after a move by 10, follow from these numbers, so changing them here means
// changing them there.
VKDBulletPresetItem Item() {
    VKDBulletPresetItem item;
    item.rigidBodies = {Body(kHair, kHead, 1), Body(kHair, kNeck, 2)};
    item.constraints = {Constraint(3)};
    return item;
}

// Fills the net, the collision slots and the face arrays with values that differ from the
// defaults, so a cell that is dropped or reset on the way shows up.
VKDSkirtPreset Skirt() {
    VKDSkirtPreset preset;
    VKDSkirtPresetNet net;
    // Column and row both enter the point, so no two points are equal and a swap of rows and
    // columns is caught. Row 6 of column 15 becomes (15, -6, 13.5).
    for (int32_t c = 0; c < net.GetColumnCount(); ++c)
        for (int32_t r = 0; r < net.GetRowCount(); ++r) net.SetPoint(r, c, V3d(c, -r, c * 0.5 + r));
    net.SetInitWorldLocation(VKDLocation(V3d(0, 90, 0), Quatd(0, 1, 0, 0)));
    preset.SetNet(net);
    // Even slots name the head and odd ones the neck. Slot 2 has radius 5 and length 22, slot 4
    // has radius 7; later checks use these numbers.
    for (int32_t slot = 0; slot < VKDSkirtPreset::kCollisionCount; ++slot) {
        VKDSkirtPresetCollision collision;
        collision.boneName = slot % 2 ? kNeck : kHead;
        collision.SetLocation(VKDLocation(V3d(slot, 0, 0), Quatd(1, 0, 0, 0)));
        collision.radius = 3 + slot;
        collision.length = 20 + slot;
        preset.SetCollision(slot, collision);
    }
    // One list repeats an index and the other stays empty and unnamed, so both the repeated value
    // and the zero count pass through the file.
    VKDSkirtPresetFaceArray faces, empty;
    faces.belongMeshName = kHair;
    faces.SetIndices({4, 4, 0, 9});
    preset.SetFaceArrays({faces, empty});
    return preset;
}

// Uses exact equality for the numbers, because a stored value has to come back unchanged. Gravity
// is compared as well, although the file does not hold it: two bodies agree on it as long as
// neither had it changed from the default.
void ExpectSameBody(const VKDBulletPresetRigidBody& a, const VKDBulletPresetRigidBody& b) {
    ExpectSameName(a.name, b.name);
    ExpectSameName(a.nodeName, b.nodeName);
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.moveMode, b.moveMode);
    EXPECT_EQ(a.size, b.size);
    EXPECT_TRUE(a.GetLocation() == b.GetLocation());
    EXPECT_EQ(a.mass, b.mass);
    EXPECT_EQ(a.translateDamping, b.translateDamping);
    EXPECT_EQ(a.rotateDamping, b.rotateDamping);
    EXPECT_EQ(a.restitution, b.restitution);
    EXPECT_EQ(a.friction, b.friction);
    EXPECT_EQ(a.groupIndex, b.groupIndex);
    EXPECT_EQ(a.targetFlags, b.targetFlags);
    EXPECT_EQ(velkorfile::Text(a.nodeDescription), velkorfile::Text(b.nodeDescription));
    EXPECT_EQ(a.gravity, b.gravity);
}

// Order matters for the two body names: a constraint with its bodies swapped counts as different.
void ExpectSameConstraint(const VKDBulletPresetConstraint& a, const VKDBulletPresetConstraint& b) {
    ExpectSameName(a.name, b.name);
    ExpectSameName(a.bodyNames[0], b.bodyNames[0]);
    ExpectSameName(a.bodyNames[1], b.bodyNames[1]);
    EXPECT_TRUE(a.GetLocation() == b.GetLocation());
    EXPECT_EQ(a.translateLimitMin, b.translateLimitMin);
    EXPECT_EQ(a.translateLimitMax, b.translateLimitMax);
    EXPECT_EQ(a.rotateLimitMin, b.rotateLimitMin);
    EXPECT_EQ(a.rotateLimitMax, b.rotateLimitMax);
    EXPECT_EQ(a.translateStiffness, b.translateStiffness);
    EXPECT_EQ(a.rotateStiffness, b.rotateStiffness);
}

// The size checks are ASSERTs because the loops index both lists by the length of the first. A
// failed ASSERT returns from this helper only; the calling test is marked as failed but runs on.
void ExpectSameItem(const VKDBulletPresetItem& a, const VKDBulletPresetItem& b) {
    ASSERT_EQ(a.rigidBodies.size(), b.rigidBodies.size());
    ASSERT_EQ(a.constraints.size(), b.constraints.size());
    for (size_t i = 0; i < a.rigidBodies.size(); ++i) ExpectSameBody(a.rigidBodies[i], b.rigidBodies[i]);
    for (size_t i = 0; i < a.constraints.size(); ++i) ExpectSameConstraint(a.constraints[i], b.constraints[i]);
}

// On a mismatch the message shows row and column with nothing between them, so row 6 of column 15
// prints as 615.
void ExpectSameNet(const VKDSkirtPresetNet& a, const VKDSkirtPresetNet& b) {
    for (int32_t c = 0; c < VKDSkirtPresetNet::kColumnCount; ++c)
        for (int32_t r = 0; r < VKDSkirtPresetNet::kRowCount; ++r) EXPECT_EQ(a.GetPoint(r, c), b.GetPoint(r, c)) << r << c;
    EXPECT_TRUE(a.GetInitWorldLocation() == b.GetInitWorldLocation());
}

// Slots are compared by position, so the same collisions in another order do not match. The ASSERT
// on the face array count protects the indexing in the loop after it.
void ExpectSameSkirt(const VKDSkirtPreset& a, const VKDSkirtPreset& b) {
    ExpectSameNet(a.GetNet(), b.GetNet());
    for (int32_t slot = 0; slot < VKDSkirtPreset::kCollisionCount; ++slot) {
        const auto x = a.GetCollision(slot), y = b.GetCollision(slot);
        ExpectSameName(x.boneName, y.boneName);
        EXPECT_TRUE(x.GetLocation() == y.GetLocation());
        EXPECT_EQ(x.radius, y.radius);
        EXPECT_EQ(x.length, y.length);
    }
    ASSERT_EQ(a.GetFaceArrays().size(), b.GetFaceArrays().size());
    for (size_t i = 0; i < a.GetFaceArrays().size(); ++i) {
        ExpectSameName(a.GetFaceArrays()[i].belongMeshName, b.GetFaceArrays()[i].belongMeshName);
        EXPECT_EQ(a.GetFaceArrays()[i].GetIndices(), b.GetFaceArrays()[i].GetIndices());
    }
}

} // namespace

// A first exporter registers the tables it refers to before itself, so the file holds them in that order.
TEST(VelkorPhysicsPresets, TablesAreWrittenInTheOrderTheyAreReached) {
    auto items = CreateExporterManager();
    GetOrCreateBulletPresetItemExporter(items)->Add(Item());
    EXPECT_EQ(ExporterLabels(items), (std::vector<std::string>{"name", "location", "preset_bullet_rigidbody",
                                                               "preset_bullet_constraint", "preset_bullet_item"}));
    // The result is not compared: this step shows that tables registered in this order can be
    // written out, as an exception would fail the test.
    velkorfile::Export(items);

    // A fresh manager is needed, since the one above already has name and location registered and
    // would hide the order the skirt reaches them in. Here the net comes first and brings location
    // with it; name follows with the face arrays. The collisions need both tables too, but find
    // them registered.
    auto skirts = CreateExporterManager();
    GetOrCreateSkirtPresetExporter(skirts)->Add(Skirt());
    EXPECT_EQ(ExporterLabels(skirts), (std::vector<std::string>{"location", "preset_skirtnet", "name", "preset_facearray",
                                                                "preset_skirtcollision", "preset_skirt"}));
    velkorfile::Export(skirts);
}

// Writes both kinds of preset into one file, checks the stored cells, then reads each row back.
// The row numbers returned by Add are the ones handed to GetObject later.
TEST(VelkorPhysicsPresets, PresetsRoundTrip) {
    auto manager = CreateExporterManager();
    auto items = GetOrCreateBulletPresetItemExporter(manager);
    auto skirts = GetOrCreateSkirtPresetExporter(manager);
    EXPECT_EQ(items->Add(Item()), 0);
    EXPECT_EQ(items->Add(VKDBulletPresetItem()), 1);
    // Nothing is shared: the same item again writes its bodies again.
    EXPECT_EQ(items->Add(Item()), 2);
    EXPECT_EQ(skirts->Add(Skirt()), 0);
    EXPECT_EQ(skirts->Add(VKDSkirtPreset()), 1);
    const Bytes bytes = velkorfile::Export(manager);
    const auto lines = velkorfile::Describe(bytes);

    // Two bodies for each of the two full items and none for the default one make 4 rows.
    EXPECT_EQ(RowsOf(lines, "preset_bullet_rigidbody").size(), 4u);
    // The default item is row 1: a zero count of bodies and a zero count of constraints, with no
    // references after either.
    EXPECT_EQ(RowsOf(lines, "preset_bullet_item")[1], "0 0");
    // Flags 0 and 15 as the number 1 + 2^15; the body's cells in column order.
    const auto body = Words(RowsOf(lines, "preset_bullet_rigidbody")[0]);
    // The description "bone of the head" contains spaces, yet the row has 14 words, one for each
    // cell, so this count also checks that Describe keeps a text in one word. If it did not, the
    // positions used below would say nothing about columns.
    ASSERT_EQ(body.size(), 14u);
    EXPECT_EQ(body[2], "1");
    EXPECT_EQ(body[3], "1");
    // The group index of seed 1, which is 1 + 7.
    EXPECT_EQ(body[11], "8");
    EXPECT_EQ(body[12], "32769");
    // The default skirt: 112 points at the origin, five collisions, no face arrays.
    const auto skirtRows = RowsOf(lines, "preset_skirt");
    ASSERT_EQ(skirtRows.size(), 2u);
    const auto defaultSkirt = Words(skirtRows[1]);
    // One net reference, a face array count, a collision count and 5 collision references make 8
    // words.
    ASSERT_EQ(defaultSkirt.size(), 8u);
    EXPECT_EQ(defaultSkirt[1], "0");
    EXPECT_EQ(defaultSkirt[2], "5");
    const auto defaultNet = Words(RowsOf(lines, "preset_skirtnet")[1]);
    // A point count, 112 points of one word each and a location reference make 114 words.
    ASSERT_EQ(defaultNet.size(), 114u);
    // A point is three 8-byte numbers at two hex digits a byte, hence 48 digits. All of them being
    // zero also rules out a negative zero, whose sign bit would show.
    EXPECT_EQ(defaultNet[1], std::string(48, '0'));
    // Five slots for each of the two skirts. Slots that hold default collisions are written too.
    EXPECT_EQ(RowsOf(lines, "preset_skirtcollision").size(), 10u);
    // Repeated face indices go through unchanged; an empty list is a zero count.
    const auto faces = Words(RowsOf(lines, "preset_facearray")[0]), none = Words(RowsOf(lines, "preset_facearray")[1]);
    // Word 0 is the reference to the mesh name and is skipped; the count 4 comes next, then the
    // four indices.
    EXPECT_EQ(std::vector<std::string>(faces.begin() + 1, faces.end()), (std::vector<std::string>{"4", "4", "4", "0", "9"}));
    EXPECT_EQ(std::vector<std::string>(none.begin() + 1, none.end()), std::vector<std::string>{"0"});

    auto importers = velkorfile::Import(bytes);
    VKDBulletPresetItem item;
    ASSERT_TRUE(GetOrCreateBulletPresetItemImporter(importers)->GetObject(0, item));
    ExpectSameItem(item, Item());
    // The same object is read into again while it still holds the two bodies and the constraint of
    // row 0, so this also checks that a read replaces the lists instead of adding to them.
    ASSERT_TRUE(GetOrCreateBulletPresetItemImporter(importers)->GetObject(1, item));
    EXPECT_TRUE(item.rigidBodies.empty());
    EXPECT_TRUE(item.constraints.empty());
    VKDSkirtPreset skirt;
    ASSERT_TRUE(GetOrCreateSkirtPresetImporter(importers)->GetObject(0, skirt));
    ExpectSameSkirt(skirt, Skirt());
    // The target is still the full skirt of row 0. Its net points, collision slots and face arrays
    // all have to go back to the defaults of a new preset.
    ASSERT_TRUE(GetOrCreateSkirtPresetImporter(importers)->GetObject(1, skirt));
    ExpectSameSkirt(skirt, VKDSkirtPreset());
    EXPECT_FALSE(skirt.HasFaceArrays());
    // The default body: shape 3, move mode 2 and gravity kept, which is never stored.
    VKDBulletPresetItem defaults;
    defaults.rigidBodies.resize(1);
    auto again = CreateExporterManager();
    GetOrCreateBulletPresetItemExporter(again)->Add(defaults);
    const Bytes defaultBytes = velkorfile::Export(again);
    const auto defaultBody = Words(RowsOf(velkorfile::Describe(defaultBytes), "preset_bullet_rigidbody")[0]);
    EXPECT_EQ(defaultBody[2], "3");
    EXPECT_EQ(defaultBody[3], "2");
    EXPECT_EQ(defaultBody[12], "0");
    // Item has no bodies at this point, so the body checked below is created by the read and its
    // gravity can only come from the defaults of the type.
    ASSERT_TRUE(GetOrCreateBulletPresetItemImporter(velkorfile::Import(defaultBytes))->GetObject(0, item));
    ASSERT_EQ(item.rigidBodies.size(), 1u);
    EXPECT_EQ(item.rigidBodies[0].gravity, V3d(0, -9.8, 0));
    EXPECT_EQ(item.rigidBodies[0].shape, 3);
}

// Covers the operations that change presets in memory, without any file: retargeting bodies,
// moving constraints, appending items and setting a collision slot.
TEST(VelkorPhysicsPresets, ItemOperations) {
    const VKDLocation moved(V3d(0, 10, 0), Quatd(1, 0, 0, 0));
    // The entries of movedBodies stand for the bodies of base by position, so a body added to base
    // needs another entry in each case.
    struct Case {
        const char* what;
        VKDName from, to;
        bool answer;
        std::vector<bool> movedBodies;
    };
    VKDBulletPresetItem base;
    // The four bodies follow the head, the neck, the head's identifier under another text, and the
    // head's text under another identifier. Retargeting the head must pick the first and third and
    // pass over the fourth.
    base.rigidBodies = {Body(kHair, kHead, 1), Body(kHair, kNeck, 2), Body(kHair, kHeadRenamed, 2),
                        Body(kHair, kHeadTextOnly, 3)};
    // In the last case kHair is the name of all the bodies but the node of none, which shows that
    // matching goes by nodeName and not by the body's own name.
    const Case cases[] = {
        {"identifier matches, texts aside", kHead, kNeck, true, {true, false, true, false}},
        {"nil from", VKDName(), kNeck, false, {false, false, false, false}},
        {"nil to", kHead, VKDName(), false, {false, false, false, false}},
        {"no body follows it", kHair, kNeck, false, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on its own copy; base stays as it was and serves as the state to compare
        // with.
        VKDBulletPresetItem item = base;
        EXPECT_EQ(item.RetargetRigidBodies(c.from, c.to, moved), c.answer);
        for (size_t i = 0; i < item.rigidBodies.size(); ++i) {
            const auto& body = item.rigidBodies[i];
            const auto& before = base.rigidBodies[i];
            if (c.movedBodies[i]) {
                ExpectSameName(body.nodeName, c.to);
                // Body 2 has seed 2 and so begins with move mode 2; there the change to 1 is
                // visible, while body 0 had mode 1 from the start.
                EXPECT_EQ(body.moveMode, 1);
                // For body 0 the position goes from (1, 1, 2) to (1, 11, 2).
                EXPECT_EQ(body.GetLocation().GetPosition(), before.GetLocation().GetPosition() + V3d(0, 10, 0));
            } else {
                // Bodies that were not picked must keep all compared fields, also when the call as
                // a whole answers true.
                ExpectSameBody(body, before);
            }
        }
    }

    VKDBulletPresetItem joined = Item();
    // The result is the number of constraints moved, so an item without any gives 0.
    EXPECT_EQ(VKDBulletPresetItem().TransformConstraintLocations(moved), 0);
    EXPECT_EQ(joined.TransformConstraintLocations(moved), 1);
    EXPECT_EQ(joined.constraints[0].GetLocation().GetPosition(), V3d(0, 13, 0));
    VKDBulletPresetItem other;
    other.rigidBodies = {Body(kNeck, kNeck, 9)};
    joined.Append(other);
    ASSERT_EQ(joined.GetRigidBodyCount(), 3);
    ExpectSameName(joined.rigidBodies[2].name, kNeck);
    // Source and target are the same object here, so the lists grow while they are being read. The
    // three bodies must be added exactly once, giving 6, and body 5 must be the copy of body 2.
    // The appended item had no constraints, so their number goes from 1 to 2.
    joined.Append(joined);
    EXPECT_EQ(joined.GetRigidBodyCount(), 6);
    EXPECT_EQ(joined.constraints.size(), 2u);
    ExpectSameName(joined.rigidBodies[5].name, kNeck);

    VKDSkirtPreset preset = Skirt();
    VKDSkirtPresetCollision far;
    far.radius = 99;
    // Slots run from 0 to 4. Setting slot 5 has no effect, reading it gives a default collision
    // with radius 0, and the neighbouring slot 4 keeps its radius 3 + 4 = 7.
    preset.SetCollision(5, far);
    EXPECT_EQ(preset.GetCollision(5).radius, 0);
    EXPECT_EQ(preset.GetCollision(4).radius, 7);
    EXPECT_TRUE(preset.HasFaceArrays());
    EXPECT_FALSE(VKDSkirtPreset().HasFaceArrays());
}

// Tables of another version are read by label; cells the file lacks take the row's own defaults.
TEST(VelkorPhysicsPresets, TablesByLabel) {
    const std::string names = "tab('name', 1, NAME_COLS, [name_row('10000000000000000000000000000001', 'head_bb_')])";
    auto manager = velkorfile::Import(velkorfile::Fixture(
        "[" + names +
        ", tab('location', 1, LOCATION_COLS, [location_row(1, 2, 3)]),"
        // No "shape"; the target cells bit 16 alone and all 32 bits.
        " tab('preset_bullet_rigidbody', 2, [single('node_name', REF), single('target_index', U32),"
        " single('x', STR)], [i32s(0) + u32(1 << 16) + s('a'), i32s(-1) + u32(0xFFFFFFFF) + s('b')]),"
        // No "rotate_stiffness".
        " tab('preset_bullet_constraint', 2, [single('rotate_limit_max', V3D), single('location', REF)],"
        " [d(1, 2, 3) + i32s(0)]),"
        // A version-1 net with a column of another label; five points only.
        " tab('preset_skirtnet', 1, [array('coordinate', V3D), single('extra', F64), single('initworldlocation', REF)],"
        " [u32(5) + d(*([7.0] * 15)) + d(4) + i32s(0)]),"
        // A collision table without "length".
        " tab('preset_skirtcollision', 2, [single('radius', F64), single('bone_name', REF)], [d(2.5) + i32s(0)]),"
        // Three collisions only: slots 3 and 4 keep default collisions.
        " tab('preset_skirt', 2, [array('collision_array', REF), single('net', REF)], [u32(3) + i32s(0, -1, 0) + i32s(0)])]"));
    // Takes the importer as auto because GetRows is called on importers of a concrete row type.
    const auto rows = [&](auto importer) { return importer->GetRows().size(); };
    // GetRows is reached through the typed importer here. The cast gives null if the factory
    // returns another type, which is why the ASSERT comes before the first use.
    auto bodies = std::dynamic_pointer_cast<VKCImporterT<VKDBulletPresetRigidBody>>(GetOrCreateBulletPresetRigidBodyImporter(manager));
    ASSERT_TRUE(bodies);
    ASSERT_EQ(rows(bodies), 2u);
    VKDBulletPresetRigidBody body;
    ASSERT_TRUE(bodies->GetObject(0, body));
    // The file has no shape or move mode column, so both become the row's 0 and not the 3 and 2
    // that a new body starts with.
    EXPECT_EQ(body.shape, 0);
    EXPECT_EQ(body.moveMode, 0);
    // The cell has only bit 16 set, which lies past the highest flag, 15, and is dropped. In the
    // next row all 32 bits are set and the flags come out full without an error.
    EXPECT_TRUE(body.targetFlags.none());
    ExpectSameName(body.nodeName, kHead);
    // The name row of -1 leaves the target's node name.
    ASSERT_TRUE(bodies->GetObject(1, body));
    EXPECT_TRUE(body.targetFlags.all());
    ExpectSameName(body.nodeName, kHead);

    // Begins with filled values to tell the two kinds of gap apart. The missing stiffness column
    // turns (4, 5, 1) into zeros, while a missing name column counts as reference -1 and leaves
    // the name alone.
    VKDBulletPresetConstraint constraint = Constraint(1);
    ASSERT_TRUE(GetOrCreateBulletPresetConstraintImporter(manager)->GetObject(0, constraint));
    EXPECT_EQ(constraint.rotateStiffness, V3d(0, 0, 0));
    EXPECT_EQ(constraint.rotateLimitMax, V3d(1, 2, 3));
    EXPECT_EQ(constraint.GetLocation().GetPosition(), V3d(1, 2, 3));
    ExpectSameName(constraint.name, kHair);  // -1: kept

    VKDSkirtPresetNet net = Skirt().GetNet();
    // The unknown column sits between the coordinates and the location, so the reader has to step
    // over its 8 bytes to find the right location reference.
    ASSERT_TRUE(GetOrCreateSkirtPresetNetImporter(manager)->GetObject(0, net));
    // Points are stored column by column: the five in the file fill rows 0 to 4 of column 0. The
    // rest are cleared, not kept, so row 5 of column 0 goes from (0, -5, 5) to the origin and row
    // 6 of column 15 from (15, -6, 13.5).
    EXPECT_EQ(net.GetPoint(4, 0), V3d(7, 7, 7));
    EXPECT_EQ(net.GetPoint(5, 0), V3d(0, 0, 0));
    EXPECT_EQ(net.GetPoint(6, 15), V3d(0, 0, 0));
    EXPECT_EQ(net.GetInitWorldLocation().GetPosition(), V3d(1, 2, 3));

    VKDSkirtPreset skirt = Skirt();
    ASSERT_TRUE(GetOrCreateSkirtPresetImporter(manager)->GetObject(0, skirt));
    EXPECT_EQ(skirt.GetCollision(0).radius, 2.5);
    EXPECT_EQ(skirt.GetCollision(0).length, 0);
    ExpectSameName(skirt.GetCollision(0).boneName, kHead);
    // A reference of -1 inside the collision array gives a default collision. The slot does not
    // keep the radius 4 it had before the read, unlike a plain -1 reference, which leaves its
    // target alone.
    EXPECT_EQ(skirt.GetCollision(1).radius, 0);
    EXPECT_EQ(skirt.GetCollision(2).radius, 2.5);
    EXPECT_EQ(skirt.GetCollision(3).radius, 0);
    EXPECT_EQ(skirt.GetCollision(4).radius, 0);
    // The table has no face array column, which reads as an empty list and removes the two arrays
    // the target came with.
    EXPECT_FALSE(skirt.HasFaceArrays());
    EXPECT_EQ(skirt.GetNet().GetPoint(0, 0), V3d(7, 7, 7));
}

// Row -1 keeps the target; a row at the row count fails with code 100 and keeps it too.
TEST(VelkorPhysicsPresets, RowsOutsideTheTable) {
    auto exporters = CreateExporterManager();
    GetOrCreateBulletPresetItemExporter(exporters)->Add(Item());
    GetOrCreateSkirtPresetExporter(exporters)->Add(Skirt());
    auto manager = velkorfile::Import(velkorfile::Export(exporters));
    // Takes the target by value and keeps a second copy to compare with. The read of row -1 counts
    // as a success and returns true, and rowCount, being the first index past the end, has to
    // throw. Both comparisons are needed, since either call could change the target.
    const auto probe = [](auto importer, auto target, auto same, int32_t rowCount) {
        const auto before = target;
        EXPECT_TRUE(importer->GetObject(-1, target));
        same(target, before);
        EXPECT_EQ(CodeOf([&] { importer->GetObject(rowCount, target); }), 100);
        same(target, before);
    };
    // The counts follow from one Item and one Skirt: 2 bodies, 1 constraint, 5 collisions, 2 face
    // arrays. Seed 5 occurs in neither preset, so a body or constraint overwritten from the file
    // would be noticed.
    probe(GetOrCreateBulletPresetRigidBodyImporter(manager), Body(kHair, kHead, 5), ExpectSameBody, 2);
    probe(GetOrCreateBulletPresetConstraintImporter(manager), Constraint(5), ExpectSameConstraint, 1);
    probe(GetOrCreateBulletPresetItemImporter(manager), Item(), ExpectSameItem, 1);
    probe(GetOrCreateSkirtPresetNetImporter(manager), Skirt().GetNet(), ExpectSameNet, 1);
    probe(GetOrCreateSkirtPresetImporter(manager), Skirt(), ExpectSameSkirt, 1);
    probe(GetOrCreateSkirtPresetCollisionImporter(manager), Skirt().GetCollision(2),
          [](const VKDSkirtPresetCollision& a, const VKDSkirtPresetCollision& b) { EXPECT_EQ(a.radius, b.radius); }, 5);
    probe(GetOrCreateSkirtPresetFaceArrayImporter(manager), Skirt().GetFaceArrays()[0],
          [](const VKDSkirtPresetFaceArray& a, const VKDSkirtPresetFaceArray& b) {
              EXPECT_EQ(a.GetIndices(), b.GetIndices());
          },
          2);
}

// Hostile files: a reference past its table fails with code 100 and leaves the target as it was, even
// when earlier fields of the row had resolved; counts beyond the bytes left fail the import.
TEST(VelkorPhysicsPresets, HostileFilesLoseNothing) {
    auto manager = velkorfile::Import(velkorfile::Fixture(
        "[tab('name', 1, NAME_COLS, [name_row('10000000000000000000000000000001', 'head_bb_')]),"
        " tab('location', 1, LOCATION_COLS, [location_row(1, 2, 3)]),"
        " tab('preset_bullet_rigidbody', 1, SCHEMAS['preset_bullet_rigidbody'],"
        "     [i32s(0, 0) + u32(1) + u32(1) + d(0, 0, 0) + i32s(4) + d(0, 0, 0, 0, 0) + u32(0) + u32(0) + s('')]),"
        " tab('preset_bullet_item', 1, SCHEMAS['preset_bullet_item'], [u32(1) + i32s(0) + u32(1) + i32s(0)]),"
        " tab('preset_skirtnet', 2, SCHEMAS['preset_skirtnet'], [u32(112) + d(*([9.0] * 336)) + i32s(3)]),"
        " tab('preset_facearray', 1, SCHEMAS['preset_facearray'], [i32s(0) + u32(1) + u32(5)]),"
        " tab('preset_skirt', 1, SCHEMAS['preset_skirt'], [i32s(-1) + u32(2) + i32s(0, 1) + u32(0)])]"));
    // The row's name and node references are good and lead to the head, but its location reference
    // is 4 in a table of one row. Starting from kHair and kNeck, the comparison shows that the
    // names resolved first are not left behind in the target.
    VKDBulletPresetRigidBody body = Body(kHair, kNeck, 1);
    EXPECT_EQ(CodeOf([&] { GetOrCreateBulletPresetRigidBodyImporter(manager)->GetObject(0, body); }), 100);
    ExpectSameBody(body, Body(kHair, kNeck, 1));
    // The fault lies a level deeper: body row 0 exists but fails at its own location. The item's
    // constraint reference has no table to point into either.
    VKDBulletPresetItem item = Item();
    EXPECT_EQ(CodeOf([&] { GetOrCreateBulletPresetItemImporter(manager)->GetObject(0, item); }), 100);
    ExpectSameItem(item, Item());
    // All 112 points of the row are valid nines and only location 3 is past the table, so the
    // points must not reach the target before the location has resolved.
    VKDSkirtPresetNet net = Skirt().GetNet();
    EXPECT_EQ(CodeOf([&] { GetOrCreateSkirtPresetNetImporter(manager)->GetObject(0, net); }), 100);
    ExpectSameNet(net, Skirt().GetNet());
    // Face array 0 exists and 1 does not, so the list fails halfway and the target must still hold
    // its own two arrays.
    VKDSkirtPreset skirt = Skirt();
    EXPECT_EQ(CodeOf([&] { GetOrCreateSkirtPresetImporter(manager)->GetObject(0, skirt); }), 100);
    ExpectSameSkirt(skirt, Skirt());

    // Counts larger than the bytes left.
    for (const char* table :
         {"tab('preset_skirtnet', 2, SCHEMAS['preset_skirtnet'], [u32(1 << 30) + d(1, 2, 3)])",
          "tab('preset_facearray', 1, SCHEMAS['preset_facearray'], [i32s(-1) + u32(0x7FFFFFFF)])",
          "tab('preset_bullet_item', 1, SCHEMAS['preset_bullet_item'], [u32(1000000) + i32s(0)])",
          "tab('preset_skirt', 1, SCHEMAS['preset_skirt'], [], count=100000)"}) {
        SCOPED_TRACE(table);
        // The error has to come from Import itself, before any row is asked for. For the net, 2^30
        // points of 24 bytes are 6 * 2^32 bytes, a product that would wrap to 0 in 32 bits, so the
        // count has to be compared with the bytes left without such a wrap.
        const Bytes file = velkorfile::Fixture(std::string("[") + table + "]");
        const int code = CodeOf([&] { velkorfile::Import(file); });
        // Either code counts as a refusal; -1, meaning that the import went through, does not.
        EXPECT_TRUE(code == 1 || code == 100) << code;
    }
}

// Coordinates, radii, lengths, sizes and locations that are no finite numbers make a bad preset: the read
// fails and leaves the target as it was, where they would make a net and a skirt of NaN. A location that
// is no number is refused by the location table itself as damage (code 100), the preset's own values and
// locations beyond the skirt's reach with code 1.
TEST(VelkorPhysicsPresets, ValuesThatAreNoFiniteNumbersAreABadPreset) {
    const std::string nan = "float('nan')", inf = "float('inf')";
    struct Case {
        const char* what;
        std::string tables;
    };
    // The start of each label decides which importer is used, and two labels decide the expected
    // code, so a label is more than a message. A net row needs 336 numbers, three for each of 112
    // points: 1 + 335, or 200 + 1 + 135 where the bad value sits in the middle. That case and the
    // negative length show that points past the first and values below zero are checked too.
    const Case cases[] = {
        {"net coordinate", "tab('location', 1, LOCATION_COLS, [location_row(0, 0, 0)]),"
                           " tab('preset_skirtnet', 2, SCHEMAS['preset_skirtnet'], [u32(112) + d(" + nan +
                               ", *([1.0] * 335)) + i32s(0)])"},
        {"net location", "tab('location', 1, LOCATION_COLS, [location_row(" + inf + ", 0, 0)]),"
                         " tab('preset_skirtnet', 2, SCHEMAS['preset_skirtnet'], [u32(112) + d(*([1.0] * 336)) + i32s(0)])"},
        {"collision radius", "tab('location', 1, LOCATION_COLS, [location_row(0, 0, 0)]),"
                             " tab('preset_skirtcollision', 1, SCHEMAS['preset_skirtcollision'], [i32s(-1, 0) + d(" + inf +
                                 ", 2.0)])"},
        {"collision length", "tab('location', 1, LOCATION_COLS, [location_row(0, 0, 0)]),"
                             " tab('preset_skirtcollision', 1, SCHEMAS['preset_skirtcollision'], [i32s(-1, 0) + d(1.0, " +
                                 nan + ")])"},
        {"collision location", "tab('location', 1, LOCATION_COLS, [location_row(0, " + nan + ", 0)]),"
                               " tab('preset_skirtcollision', 1, SCHEMAS['preset_skirtcollision'], [i32s(-1, 0) + d(1.0, 2.0)])"},
        // Finite but so far out that the solver's products of them overflow.
        {"net coordinate far out", "tab('location', 1, LOCATION_COLS, [location_row(0, 0, 0)]),"
                                   " tab('preset_skirtnet', 2, SCHEMAS['preset_skirtnet'], [u32(112) + d(1e21"
                                   ", *([1.0] * 335)) + i32s(0)])"},
        {"net coordinate far out below", "tab('location', 1, LOCATION_COLS, [location_row(0, 0, 0)]),"
                                         " tab('preset_skirtnet', 2, SCHEMAS['preset_skirtnet'], [u32(112) + d(*([1.0] * 200)"
                                         ", -1e9, *([1.0] * 135)) + i32s(0)])"},
        {"net location far out", "tab('location', 1, LOCATION_COLS, [location_row(0, 0, 1e21)]),"
                                 " tab('preset_skirtnet', 2, SCHEMAS['preset_skirtnet'], [u32(112) + d(*([1.0] * 336)) + i32s(0)])"},
        {"collision radius far out", "tab('location', 1, LOCATION_COLS, [location_row(0, 0, 0)]),"
                                     " tab('preset_skirtcollision', 1, SCHEMAS['preset_skirtcollision'], [i32s(-1, 0) + d(1e21, 2.0)])"},
        {"collision length far out", "tab('location', 1, LOCATION_COLS, [location_row(0, 0, 0)]),"
                                     " tab('preset_skirtcollision', 1, SCHEMAS['preset_skirtcollision'], [i32s(-1, 0) + d(1.0, -1e21)])"},
        {"collision location far out", "tab('location', 1, LOCATION_COLS, [location_row(1e21, 0, 0)]),"
                                       " tab('preset_skirtcollision', 1, SCHEMAS['preset_skirtcollision'], [i32s(-1, 0) + d(1.0, 2.0)])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The import is not wrapped in CodeOf: these files have to open, and the bad value is
        // refused only when the row is read.
        auto manager = velkorfile::Import(velkorfile::Fixture("[" + c.tables + "]"));
        VKDSkirtPresetNet net = Skirt().GetNet();
        VKDSkirtPresetCollision collision = Skirt().GetCollision(2);
        const std::string text = c.what;
        // An infinite or NaN location gives 100. A location that is finite but far out passes the
        // location table and is refused by the preset with 1.
        const int code = text == "net location" || text == "collision location" ? 100 : 1;
        // True when the label begins with "net"; the other cases read a collision row.
        if (text.rfind("net", 0) == 0) {
            EXPECT_EQ(CodeOf([&] { GetOrCreateSkirtPresetNetImporter(manager)->GetObject(0, net); }), code);
            ExpectSameNet(net, Skirt().GetNet());
        } else {
            EXPECT_EQ(CodeOf([&] { GetOrCreateSkirtPresetCollisionImporter(manager)->GetObject(0, collision); }), code);
            // Slot 2 starts with radius 5 and length 22, which differ from the values in the
            // fixture rows, so a partial write would show.
            EXPECT_EQ(collision.radius, Skirt().GetCollision(2).radius);
            EXPECT_EQ(collision.length, Skirt().GetCollision(2).length);
        }
    }
    // Finite values within reach read as stored, a million units out included.
    auto manager = velkorfile::Import(velkorfile::Fixture(
        "[tab('location', 1, LOCATION_COLS, [location_row(0, 0, -1e6)]),"
        " tab('preset_skirtcollision', 1, SCHEMAS['preset_skirtcollision'], [i32s(-1, 0) + d(1.5, 1e6)])]"));
    // The name reference of this row is -1, so the collision keeps its default name. The values of
    // plus and minus 1e6 show that a size of exactly a million is still accepted.
    VKDSkirtPresetCollision collision;
    ASSERT_TRUE(GetOrCreateSkirtPresetCollisionImporter(manager)->GetObject(0, collision));
    EXPECT_EQ(collision.radius, 1.5);
    EXPECT_EQ(collision.length, 1e6);
    EXPECT_EQ(collision.GetLocation().GetPosition(), V3d(0, 0, -1e6));
}

// The writers refuse what the readers refuse (code 1), so that a save never makes a file that fails to
// open; values within reach, a million units out included, are written.
TEST(VelkorPhysicsPresets, WritersRefuseWhatTheReadersRefuse) {
    const double nan = std::nan("");
    // The change function gets a fresh skirt and a fresh item and alters at most one of them, so
    // the code can be traced to that change. A code of -1 means that both are written.
    struct Case {
        const char* what;
        std::function<void(VKDSkirtPreset&, VKDBulletPresetItem&)> change;
        int code;
    };
    // Copies slot 1, lets the callback change the copy and stores it back. Fields the callback
    // does not touch keep good values, radius 4 and length 21, so only the changed one can cause a
    // refusal.
    auto collision = [](VKDSkirtPreset& s, auto set) {
        VKDSkirtPresetCollision c = s.GetCollision(1);
        set(c);
        s.SetCollision(1, c);
    };
    // The same copy, change and store for the net, whose other points and location stay within
    // reach.
    auto net = [](VKDSkirtPreset& s, auto set) {
        VKDSkirtPresetNet n = s.GetNet();
        set(n);
        s.SetNet(n);
    };
    // Several entries capture nan and the two helpers above by reference, so the table must not
    // outlive this test's scope. A radius of 1e6 is written and one of 2e6 is not, which puts the
    // limit between the two.
    const Case cases[] = {
        {"as built", [](VKDSkirtPreset&, VKDBulletPresetItem&) {}, -1},
        {"a radius of a million", [&](VKDSkirtPreset& s, VKDBulletPresetItem&) { collision(s, [](auto& c) { c.radius = 1e6; }); }, -1},
        {"a radius of 2e6", [&](VKDSkirtPreset& s, VKDBulletPresetItem&) { collision(s, [](auto& c) { c.radius = 2e6; }); }, 1},
        {"a NaN radius", [&](VKDSkirtPreset& s, VKDBulletPresetItem&) { collision(s, [&](auto& c) { c.radius = nan; }); }, 1},
        {"a length of -2e6", [&](VKDSkirtPreset& s, VKDBulletPresetItem&) { collision(s, [](auto& c) { c.length = -2e6; }); }, 1},
        {"a collision far out",
         [&](VKDSkirtPreset& s, VKDBulletPresetItem&) {
             collision(s, [](auto& c) { c.SetLocation(VKDLocation(V3d(0, 1e7, 0), Quatd(1, 0, 0, 0))); });
         },
         1},
        {"a net point at 1e7", [&](VKDSkirtPreset& s, VKDBulletPresetItem&) { net(s, [](auto& n) { n.SetPoint(3, 2, V3d(1e7, 0, 0)); }); }, 1},
        {"a net placed far out",
         [&](VKDSkirtPreset& s, VKDBulletPresetItem&) {
             net(s, [](auto& n) { n.SetInitWorldLocation(VKDLocation(V3d(0, 0, -1e7), Quatd(1, 0, 0, 0))); });
         },
         1},
        {"a rigid body of NaN size", [&](VKDSkirtPreset&, VKDBulletPresetItem& i) { i.rigidBodies[0].size = V3d(1, nan, 1); }, 1},
        {"a rigid body placed at infinity",
         [](VKDSkirtPreset&, VKDBulletPresetItem& i) {
             // HUGE_VAL is infinity for IEEE doubles. The writer answers with 1 here, where
             // reading a location that is not finite gives 100.
             i.rigidBodies[1].SetLocation(VKDLocation(V3d(HUGE_VAL, 0, 0), Quatd(1, 0, 0, 0)));
         },
         1},
        {"a constraint placed at NaN",
         [&](VKDSkirtPreset&, VKDBulletPresetItem& i) {
             i.constraints[0].SetLocation(VKDLocation(V3d(0, 0, nan), Quatd(1, 0, 0, 0)));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VKDSkirtPreset skirt = Skirt();
        VKDBulletPresetItem item = Item();
        c.change(skirt, item);
        auto manager = CreateExporterManager();
        // The skirt is added first, so when it is refused the item is not tried at all. Cases that
        // change the item need the unchanged skirt to pass before they reach their own check.
        EXPECT_EQ(CodeOf([&] {
                      GetOrCreateSkirtPresetExporter(manager)->Add(skirt);
                      GetOrCreateBulletPresetItemExporter(manager)->Add(item);
                  }),
                  c.code);
        // A refused preset leaves no complete set of rows to save, so only accepted cases go on to
        // the export.
        if (c.code != -1) continue;
        // What is written opens again.
        auto importers = velkorfile::Import(velkorfile::Export(manager));
        VKDSkirtPreset read;
        VKDBulletPresetItem readItem;
        // Only the success of the reads is checked here; the round trip test compares the
        // contents.
        EXPECT_TRUE(GetOrCreateSkirtPresetImporter(importers)->GetObject(0, read));
        EXPECT_TRUE(GetOrCreateBulletPresetItemImporter(importers)->GetObject(0, readItem));
    }
}
