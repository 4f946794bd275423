/*
 * Exercises the catalog item kinds (angle, alignment, movable): how they behave in memory, how
 * their records and whole items are saved and loaded, and how the tables beneath them behave.
 * Sample builders make items with known contents. These are saved to bytes, which a separate
 * decoder turns into text lines, so the stored rows are checked independently of the importers
 * that then read them back. Hand-built table files cover layouts and broken references. Expected
 * row texts and numbers follow from the sample values, so changing a builder means recomputing
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "velkor/core/VKCCatalogGroupT.h"
#include "velkor/core/tests/VelkorImageTestKit.h"
#include "velkor/serialize/VKCCatalogAlignment.h"
#include "velkor/serialize/VKCCatalogAngle.h"
#include "velkor/serialize/VKCCatalogMovable.h"
#include "velkor/serialize/tests/VelkorDataFileTestKit.h"

using namespace Velkor;
using namespace Velkor::serialize;

namespace {

VKDName Named(const char* uuid, const char* text) { return VKDName(VKDUuid(Zantor::ZTString(uuid)), Zantor::ZTString(text)); }

// The first bytes 0x10, 0x20 and 0x30 matter: the builders derive positions and keys from them,
// and their rising order makes A, B, C the identifier order. The alignment sample turns them into
// x = 16, 32, 48 and the movable sample into keys 1, 2, 3.
const VKDName kNodeA = Named("10000000-0000-0000-0000-000000000001", "node_a");
const VKDName kNodeB = Named("20000000-0000-0000-0000-000000000002", "node_b");
const VKDName kNodeC = Named("30000000-0000-0000-0000-000000000003", "node_c");

// Gives the kind's 16 identifier bytes as hex, the form found in the decoder's first line and
// passed to Fixture when a file has to declare its kind.
std::string KindHexOf(VKDCatalogKind kind) { return testkit::Hex(GetCatalogKindName(kind).GetUuid().GetData(), 16); }

std::vector<uint8_t> Bytes(const Zantor::ZTData& data) {
    return std::vector<uint8_t>(data.GetBytes(), data.GetBytes() + data.GetSize());
}

Zantor::ZTData Data(const std::vector<uint8_t>& bytes) { return Zantor::ZTData(bytes.data(), int32_t(bytes.size())); }

// The decoder's rows of one table.
std::vector<std::string> RowsOf(const std::vector<std::string>& lines, const std::string& label) {
    // A "TABLE" line switches collecting on or off until the next one, and "ROW " is cut from the
    // kept lines. The space after the label forces a whole-word match, so asking for "name" does
    // not pick up a table whose label merely starts with it. A missing table and a table without
    // rows both give an empty result.
    std::vector<std::string> rows;
    bool in = false;
    for (const auto& line : lines) {
        if (line.rfind("TABLE ", 0) == 0) {
            in = line.rfind("TABLE " + label + " ", 0) == 0;
        } else if (in && line.rfind("ROW ", 0) == 0) {
            rows.push_back(line.substr(4));
        }
    }
    return rows;
}

// The decoder checks the file; its description is handed back.
std::vector<std::string> Checked(const std::vector<uint8_t>& bytes, VKDCatalogKind kind) {
    const auto lines = velkorfile::Describe(bytes);
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. A failure therefore does not stop here, which is why the first
    // line is read only after the second check for emptiness.
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
        EXPECT_EQ(lines[0], "KIND " + KindHexOf(kind));
    }
    return lines;
}

// The frustum arguments are near 0.1, far 900, left -5, right 5, top 4, bottom -4, orthographic.
// Saving turns this into a perspective frustum by scaling the sides with near / distance, so
// distance 10 gives a factor of 0.01 and distance 0 leaves nothing to divide by.
VKDPresetCamera Orthographic(double distance) {
    VKDPresetCamera camera;
    camera.SetTargetDistance(distance);
    camera.SetPosition(V3d(1, 2, 3));
    camera.SetFrustum(Imath::Frustumd(0.1, 900, -5, 5, 4, -4, true));
    return camera;
}

// Identifier, name and comment are constants, so two samples built from the same hidden nodes in a
// different order must save to equal bytes. It also means that any two samples share one
// identifier, although they are separate objects.
boost::intrusive_ptr<VKCCatalogAngle> SampleAngle(const std::vector<VKDName>& hidden) {
    auto angle = VKCCatalogAngle::Create();
    angle->SetUuid(VKDUuid(Zantor::ZTString("a0000000-0000-0000-0000-00000000000a")));
    angle->SetName(Named("b0000000-0000-0000-0000-00000000000b", "front"));
    angle->SetComment(Zantor::ZTString("from the front"));
    angle->SetCamera(Orthographic(10));
    for (const auto& name : hidden) angle->SetNodeVisible(name, false);
    return angle;
}

boost::intrusive_ptr<VKCCatalogAlignment> SampleAlignment(const std::vector<VKDName>& order) {
    auto alignment = VKCCatalogAlignment::Create();
    alignment->SetUuid(VKDUuid(Zantor::ZTString("c0000000-0000-0000-0000-00000000000c")));
    alignment->SetName(Named("d0000000-0000-0000-0000-00000000000d", "sitting"));
    alignment->SetObjectLocation(VKDLocation(V3d(1, 2, 3), Quatd(1, 0, 0, 0)));
    VKDNodeLayout layout;
    // The x coordinate is the first identifier byte, so every node gets its own position and a
    // swapped name and location would show: node_b sits at x = 0x20 = 32.
    for (const auto& name : order)
        layout.emplace(name, VKDLocation(V3d(name.GetUuid().GetData()[0], 0, 1), Quatd(0, 1, 0, 0)));
    alignment->SetNodeLayout(layout);
    return alignment;
}

// The key is used twice, as the map key and as the pivot's x, so a displacement can be traced back
// to the node it was made for.
VKDSaveDataMovableNode Node(double key) {
    VKDSaveDataMovableNode node;
    VKDPresetDisplacement displacement;
    displacement.SetRotationPivot(V3d(key, 0, 0));
    node.Insert(key, displacement);
    return node;
}

// No name is set here, unlike in the other two samples; the comment "door" serves as the
// recognisable common value.
boost::intrusive_ptr<VKCCatalogMovable> SampleMovable(const std::vector<VKDName>& order) {
    auto movable = VKCCatalogMovable::Create();
    movable->SetUuid(VKDUuid(Zantor::ZTString("e0000000-0000-0000-0000-00000000000e")));
    movable->SetComment(Zantor::ZTString("door"));
    VKDMovableData preset;
    // Dividing the first identifier byte by 16 gives small exact keys, for example 0x30 / 16.0 =
    // 3.0 for node_c, which can be compared without a tolerance after loading.
    for (const auto& name : order) preset.emplace(name, Node(name.GetUuid().GetData()[0] / 16.0));
    movable->SetPreset(preset);
    return movable;
}

// Takes the pointer by reference, because a by-value parameter would hold a reference of its own
// and raise the count being measured.
template <class Ptr>
uint32_t References(const Ptr& item) {
    return item->GetReferenceCount();
}

} // namespace

// The texts and identifiers are part of the stored format, since a file names its kind by
// identifier; changing one would stop existing files from being recognised.
TEST(VelkorCatalogKinds, FixedNamesAndTexts) {
    struct Case {
        VKDCatalogKind kind;
        const char* text;
        const char* uuid;
    };
    for (const Case& c : {Case{kCatalogKindExpression, "catalog_kind_expression", "61c32aa0-29c8-44d1-a9d7-a99e4c8d6966"},
                          Case{kCatalogKindExpressionEye, "catalog_kind_expression_eye", "da755263-083e-4ef2-b3d3-4f0ce0b9c59c"},
                          Case{kCatalogKindExpressionMouth, "catalog_kind_expression_mouth", "01c0d29a-389f-47ca-8512-21edeaa782ee"},
                          Case{kCatalogKindFeaturePoint, "catalog_kind_featurepoint", "f58a8226-a195-4828-96f5-0359c59a6d98"},
                          Case{kCatalogKindAngle, "catalog_kind_angle", nullptr},
                          Case{kCatalogKindMotion, "catalog_kind_motion", nullptr},
                          Case{kCatalogKindStage, "catalog_kind_stage", nullptr}}) {
        const VKDName& name = GetCatalogKindName(c.kind);
        EXPECT_TRUE(velkorfile::Text(name.GetText(0)) == std::string(c.text)) << c.text;
        // A null identifier in the table means that only the text is compared for that kind; its
        // identifier is still covered by the validity and uniqueness checks below.
        if (c.uuid) {
            EXPECT_TRUE(velkorfile::Text(name.GetUuid().ToString()) == std::string(c.uuid)) << c.text;
        }
    }
    std::vector<VKDUuid> ids;
    // Walks all values below kCatalogKindCount, so a kind added to the enumeration is covered
    // without touching this loop. Looking up a kind's own name must lead back to the same kind.
    for (uint32_t k = 0; k < kCatalogKindCount; ++k) {
        const VKDName& name = GetCatalogKindName(VKDCatalogKind(k));
        EXPECT_TRUE(name.GetUuid().IsValid());
        EXPECT_EQ(FindCatalogKind(name), VKDCatalogKind(k));
        ids.push_back(name.GetUuid());
    }
    // Sorting brings equal identifiers next to each other, which is what adjacent_find needs to
    // detect a duplicate anywhere in the list.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "two kinds share an identifier";
    // An unknown name is answered with kCatalogKindCount, one past the last kind, so callers have
    // to compare with it before using the result as a kind.
    EXPECT_EQ(FindCatalogKind(VKDName()), kCatalogKindCount);
}

// Create must hand over exactly one reference, owned by the returned pointer; one more would leak
// the item. A new angle starts with a nil identifier, whereas a new alignment already has a valid
// one.
TEST(VelkorCatalogModel, CreateAnswersOneUnlockedReference) {
    const auto angle = VKCCatalogAngle::Create();
    EXPECT_EQ(References(angle), 1u);
    EXPECT_FALSE(angle->IsLocked());
    EXPECT_TRUE(angle->GetUuid().IsNil());
    EXPECT_TRUE(VKCCatalogAlignment::Create()->GetUuid().IsValid());  // a new random identifier
    EXPECT_TRUE(angle->GetKindName().Equals(GetCatalogKindName(kCatalogKindAngle)));
    {
        // The inner scope ends the copy's life, so the count is seen rising to 2 and falling back
        // to 1.
        const auto copy = angle;
        EXPECT_EQ(References(angle), 2u);
    }
    EXPECT_EQ(References(angle), 1u);
    const auto group = VKCCatalogGroupT<VKICatalogAngle>::Create(kCatalogKindAngle);
    ASSERT_TRUE(group->AddItem(angle));
    EXPECT_EQ(References(angle), 2u);  // the group keeps one
}

// Each case prepares a fresh group, produces a candidate and states whether it must be accepted.
// What decides about a locked item is what the group already holds: it may enter an empty group or
// follow a locked item, but not follow an unlocked one. An unlocked item may follow either.
TEST(VelkorCatalogModel, AddItemRules) {
    using Group = VKCCatalogGroupT<VKICatalogItem>;
    const auto lockedAngle = [] {
        auto a = VKCCatalogAngle::Create();
        a->Lock();
        return boost::intrusive_ptr<VKICatalogItem>(a);
    };
    const auto angle = [] { return boost::intrusive_ptr<VKICatalogItem>(VKCCatalogAngle::Create()); };
    struct Case {
        const char* what;
        std::function<void(Group&)> before;
        // The candidate is made from the prepared group, because the duplicate case has to offer
        // the very object the group already contains. An equal but separate angle would be
        // accepted.
        std::function<boost::intrusive_ptr<VKICatalogItem>(Group&)> item;
        bool added;
    };
    // The capturing lambdas refer to angle and lockedAngle by reference, so those two must be
    // declared before this table and outlive the loop that runs it.
    const std::vector<Case> cases = {
        {"an unlocked item", [](Group&) {}, [&](Group&) { return angle(); }, true},
        {"the group locked", [](Group& g) { g.Lock(); }, [&](Group&) { return angle(); }, false},
        {"no item", [](Group&) {}, [](Group&) { return boost::intrusive_ptr<VKICatalogItem>(); }, false},
        {"another kind", [](Group&) {},
         [](Group&) { return boost::intrusive_ptr<VKICatalogItem>(VKCCatalogMovable::Create()); }, false},
        {"already in the group", [&](Group& g) { g.AddItem(angle()); }, [](Group& g) { return g.GetItem(0); }, false},
        {"locked after an unlocked one", [&](Group& g) { g.AddItem(angle()); }, [&](Group&) { return lockedAngle(); },
         false},
        {"locked into an empty group", [](Group&) {}, [&](Group&) { return lockedAngle(); }, true},
        {"locked after a locked one", [&](Group& g) { g.AddItem(lockedAngle()); }, [&](Group&) { return lockedAngle(); },
         true},
        {"unlocked after a locked one", [&](Group& g) { g.AddItem(lockedAngle()); }, [&](Group&) { return angle(); },
         true},
    };
    for (const Case& c : cases) {
        const auto group = Group::Create(kCatalogKindAngle);
        c.before(*group);
        // Read after the preparation step, so it is also the index at which an accepted item must
        // appear: with one item already present, the new one is expected at index 1. A refused
        // item must leave the count alone.
        const int32_t count = group->GetCount();
        const auto item = c.item(*group);
        EXPECT_EQ(group->AddItem(item), c.added) << c.what;
        EXPECT_EQ(group->GetCount(), count + (c.added ? 1 : 0)) << c.what;
        if (c.added) {
            EXPECT_EQ(group->GetItem(count), item) << c.what;
        }
        // Both ends of the index range are probed: the first index past the end and -1 give an
        // empty pointer instead of failing.
        EXPECT_FALSE(group->GetItem(group->GetCount())) << c.what;
        EXPECT_FALSE(group->GetItem(-1)) << c.what;
    }
}

// On a locked item the setters return quietly and the old value stays, with SetUuid as the
// exception. The shared setters are run through the common interface for all three kinds, then
// each kind's own setters are tried on the items locked in that loop.
TEST(VelkorCatalogModel, LockedSettersChangeNothingButTheIdentifier) {
    auto angle = SampleAngle({kNodeA});
    auto alignment = SampleAlignment({kNodeA});
    auto movable = SampleMovable({kNodeA});
    const auto thumbnail = velkortest::Pattern(4, 4);
    for (VKICatalogItem* item : std::vector<VKICatalogItem*>{angle.get(), alignment.get(), movable.get()}) {
        item->Lock();
        // The old name is taken from the item itself, because the movable sample sets none and
        // there is no single text to expect for all three.
        const VKDName name = item->GetName();
        item->SetName(kNodeC);
        item->SetComment(Zantor::ZTString("changed"));
        item->SetThumbnail(thumbnail);
        EXPECT_TRUE(item->GetName().Equals(name));
        EXPECT_FALSE(velkorfile::Text(item->GetComment()) == std::string("changed"));
        // No sample has a thumbnail, so an empty pointer here proves that the call above was
        // ignored.
        EXPECT_FALSE(item->GetThumbnail());
        item->SetUuid(kNodeB.GetUuid());
        EXPECT_TRUE(item->GetUuid().Equals(kNodeB.GetUuid()));
    }
    angle->SetCamera(VKDPresetCamera());
    angle->SetNodeVisible(kNodeA, true);
    angle->SetNodeVisible(kNodeB, false);
    // The sample camera is orthographic and stays so in memory; the change to perspective belongs
    // to saving and loading, not to SetCamera.
    EXPECT_TRUE(angle->GetCamera().GetFrustum().orthographic());
    EXPECT_FALSE(angle->IsNodeVisible(kNodeA));
    // Hiding node_b after the lock had no effect, so it still counts as visible, while node_a
    // keeps the hidden state it had before.
    EXPECT_TRUE(angle->IsNodeVisible(kNodeB));
    alignment->SetObjectLocation(VKDLocation());
    alignment->SetNodeLayout(VKDNodeLayout());
    EXPECT_EQ(alignment->GetObjectLocation().GetPosition(), V3d(1, 2, 3));
    EXPECT_EQ(alignment->GetNodeLayout().size(), 1u);
    movable->SetPreset(VKDMovableData());
    EXPECT_EQ(movable->GetPreset().size(), 1u);
}

// Hiding a node again under another text adds no second entry and keeps the text stored first.
// Showing it under a third text still removes it, since the text plays no part in the comparison.
TEST(VelkorCatalogModel, InvisibleNodesCountByIdentifier) {
    auto angle = VKCCatalogAngle::Create();
    angle->SetNodeVisible(kNodeA, false);
    angle->SetNodeVisible(VKDName(kNodeA.GetUuid(), Zantor::ZTString("other text")), false);
    ASSERT_EQ(angle->GetInvisibleNodes().size(), 1u);
    EXPECT_TRUE(velkorfile::Text(angle->GetInvisibleNodes().begin()->GetText(0)) == std::string("node_a"));
    angle->SetNodeVisible(VKDName(kNodeA.GetUuid(), Zantor::ZTString("x")), true);
    EXPECT_TRUE(angle->GetInvisibleNodes().empty());
}

// Each kind's record alone, through its information table: the decoder agrees with the file, the names go
// in identifier order, and the record comes back.
TEST(VelkorCatalogInfo, RecordsRoundTripAndSaveTheSameBytesWhateverTheOrder) {
    Zantor::ZTData one, two;
    ASSERT_TRUE(SampleAngle({kNodeA, kNodeB, kNodeC})->SaveToData(one));
    ASSERT_TRUE(SampleAngle({kNodeC, kNodeA, kNodeB})->SaveToData(two));
    EXPECT_EQ(Bytes(one), Bytes(two));
    auto lines = Checked(Bytes(one), kCatalogKindAngle);
    // The cells read: common part in row 0, camera in row 0, three hidden nodes, then their name
    // rows 1, 2 and 3. Name row 0 is taken by the item's own name "front", which is why the nodes
    // start at 1.
    EXPECT_EQ(RowsOf(lines, "catalog_info_angle"), std::vector<std::string>{"0 0 3 1 2 3"});
    // The orthographic camera is stored as the perspective one: left -5 * 0.1 / 10.
    const auto camera = RowsOf(lines, "camera_preset");
    ASSERT_EQ(camera.size(), 1u);
    // The last cell of a camera row is the orthographic flag, so 0 shows that the conversion took
    // place while saving and not just while loading.
    EXPECT_EQ(camera[0].substr(camera[0].rfind(' ') + 1), "0");
    auto loaded = VKCCatalogAngle::Create();
    ASSERT_TRUE(loaded->LoadFromData(one));
    const VKDPresetCamera c = loaded->GetCamera();
    EXPECT_FALSE(c.GetFrustum().orthographic());
    // The sides are scaled by 0.1 / 10: left -5 becomes -0.05 and top 4 becomes 0.04. The small
    // tolerance allows for rounding in that product, while the far plane is not scaled and is
    // compared exactly.
    EXPECT_NEAR(c.GetFrustum().left(), -0.05, 1e-15);
    EXPECT_NEAR(c.GetFrustum().top(), 0.04, 1e-15);
    EXPECT_EQ(c.GetFrustum().farPlane(), 900);
    EXPECT_EQ(loaded->GetInvisibleNodes().size(), 3u);
    EXPECT_FALSE(loaded->IsNodeVisible(kNodeB));
    EXPECT_TRUE(velkorfile::Text(loaded->GetComment()) == std::string("from the front"));
    EXPECT_TRUE(loaded->GetUuid().IsNil());  // the record alone carries no identifier

    ASSERT_TRUE(SampleAlignment({kNodeA, kNodeB})->SaveToData(one));
    ASSERT_TRUE(SampleAlignment({kNodeB, kNodeA})->SaveToData(two));
    EXPECT_EQ(Bytes(one), Bytes(two));
    lines = Checked(Bytes(one), kCatalogKindAlignment);
    // Locations: the record's own, followed by one for each node; names: the common part's, then one for each node.
    EXPECT_EQ(RowsOf(lines, "location").size(), 3u);
    EXPECT_EQ(RowsOf(lines, "name").size(), 3u);
    // Common part row 0, own location row 0, two nodes, then pairs of name row and location row:
    // (1, 1) and (2, 2). Row 0 of both tables belongs to the alignment itself.
    EXPECT_EQ(RowsOf(lines, "catalog_info_alignment"), std::vector<std::string>{"0 0 2 1 1 2 2"});
    auto alignment = VKCCatalogAlignment::Create();
    ASSERT_TRUE(alignment->LoadFromData(one));
    const VKDNodeLayout layout = alignment->GetNodeLayout();
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(layout.at(kNodeB).GetPosition(), V3d(0x20, 0, 1));
    EXPECT_EQ(alignment->GetObjectLocation().GetPosition(), V3d(1, 2, 3));

    ASSERT_TRUE(SampleMovable({kNodeA, kNodeB, kNodeC})->SaveToData(one));
    ASSERT_TRUE(SampleMovable({kNodeB, kNodeC, kNodeA})->SaveToData(two));
    EXPECT_EQ(Bytes(one), Bytes(two));
    Checked(Bytes(one), kCatalogKindMovable);
    auto movable = VKCCatalogMovable::Create();
    ASSERT_TRUE(movable->LoadFromData(one));
    const VKDMovableData preset = movable->GetPreset();
    ASSERT_EQ(preset.size(), 3u);
    // Node_c's key 0x30 / 16 = 3.0 must come back under node_c, which shows that names and
    // displacement data were not paired wrongly after sorting.
    EXPECT_EQ(preset.at(kNodeC).GetDisplacements().begin()->first, 3.0);
    EXPECT_TRUE(velkorfile::Text(movable->GetComment()) == std::string("door"));

    // Empty containers: a zero count, and loading them empties the record.
    ASSERT_TRUE(VKCCatalogMovable::Create()->SaveToData(one));
    EXPECT_EQ(RowsOf(Checked(Bytes(one), kCatalogKindMovable), "catalog_info_movable"), std::vector<std::string>{"0 0"});
    // The movable still holds three entries from the load above, so an empty preset afterwards
    // proves that loading replaces the map and does not merge into it.
    ASSERT_TRUE(movable->LoadFromData(one));
    EXPECT_TRUE(movable->GetPreset().empty());
}

// The conversion to perspective divides by the target distance, so with distance 0 it must be left
// out. The frustum then passes through saving and loading unscaled, with left still exactly -5.
TEST(VelkorCatalogInfo, TargetDistanceZeroKeepsTheCameraOrthographic) {
    auto angle = VKCCatalogAngle::Create();
    angle->SetCamera(Orthographic(0));
    Zantor::ZTData data;
    ASSERT_TRUE(angle->SaveToData(data));
    auto loaded = VKCCatalogAngle::Create();
    ASSERT_TRUE(loaded->LoadFromData(data));
    EXPECT_TRUE(loaded->GetCamera().GetFrustum().orthographic());
    EXPECT_EQ(loaded->GetCamera().GetFrustum().left(), -5);
}

// A camera placed, aimed or framed by a value that is no finite number is refused by the writer with code 1,
// as its reader refuses it (each stored number of a bank's cameras replaced by one is refused at load: the
// geometry values' sweep); the same camera with finite values is written and loads.
TEST(VelkorCatalogInfo, ACameraOfNonFiniteValuesIsNotWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Two cases use components that are finite but whose squared length overflows a double: 1e200
    // squared is 1e400 and 1e155 squared is 1e310, both beyond about 1.8e308. Checking each
    // component on its own would let them through.
    const struct {
        const char* what;
        std::function<void(VKDPresetCamera&)> spoil;
    } cases[] = {
        {"target distance", [&](VKDPresetCamera& c) { c.SetTargetDistance(nan); }},
        {"twist", [&](VKDPresetCamera& c) { c.SetTwist(inf); }},
        {"position", [&](VKDPresetCamera& c) { c.SetPosition(V3d(0, nan, 0)); }},
        {"rotation", [&](VKDPresetCamera& c) { c.SetRotation(Quatd(1, inf, 0, 0)); }},
        {"up guide", [&](VKDPresetCamera& c) { c.SetUpGuide(V3d(0, inf, 0)); }},
        {"position farther than any distance", [&](VKDPresetCamera& c) { c.SetPosition(V3d(1e200, -1e200, 0)); }},
        {"rotation of a length past any", [&](VKDPresetCamera& c) { c.SetRotation(Quatd(1e155, 0, -1e155, 0)); }},
        {"frustum", [&](VKDPresetCamera& c) { c.SetFrustum(Imath::Frustumd(0.1, 900, -nan, 5, 4, -4, false)); }},
        {"nothing", [](VKDPresetCamera&) {}},
    };
    for (const auto& k : cases) {
        VKDPresetCamera camera = Orthographic(10);
        // Each case starts from a fresh camera that is already perspective, so no conversion
        // happens on saving and the single spoiled value is the one difference from the "nothing"
        // case, which must succeed.
        camera.SetFrustum(Imath::Frustumd(0.1, 900, -0.05, 0.05, 0.04, -0.04, false));
        k.spoil(camera);
        auto stored = VKCCatalogAngle::Create();
        stored->SetCamera(camera);
        Zantor::ZTData data;
        const bool spoiled = std::string(k.what) != "nothing";
        // Zero stands for "nothing thrown", which is what the unspoiled control case expects.
        int code = 0;
        try {
            stored->SaveToData(data);
        } catch (const Zantor::ZTException& e) {
            code = int(e.GetCode());
        }
        EXPECT_EQ(code, spoiled ? 1 : 0) << k.what;
        if (spoiled) continue;
        // The receiving sample has an orthographic camera with left -5, so reading perspective and
        // -0.05 afterwards can only come from the load. The comparison is exact because the stored
        // value was not rescaled.
        auto loaded = SampleAngle({});
        loaded->LoadFromData(data);
        EXPECT_FALSE(loaded->GetCamera().GetFrustum().orthographic()) << k.what;
        EXPECT_EQ(loaded->GetCamera().GetFrustum().left(), -0.05) << k.what;
    }
}

// A file of another kind, a file without a row and a row referring past a table all fail, and the item
// keeps what it had.
TEST(VelkorCatalogInfo, FailedLoadsLeaveTheItemAsItWas) {
    Zantor::ZTData angleData;
    ASSERT_TRUE(SampleAngle({kNodeA})->SaveToData(angleData));
    auto alignment = SampleAlignment({kNodeA, kNodeB});
    // Two nodes, the location (1, 2, 3) and the name "sitting" cover both the alignment's own
    // fields and the common part, so a load that replaced just one of them before failing is
    // noticed.
    const auto expectUnchanged = [&](const char* what) {
        EXPECT_EQ(alignment->GetNodeLayout().size(), 2u) << what;
        EXPECT_EQ(alignment->GetObjectLocation().GetPosition(), V3d(1, 2, 3)) << what;
        EXPECT_TRUE(velkorfile::Text(alignment->GetName().GetText(0)) == std::string("sitting")) << what;
    };
    // Turns the outcome into a number: the exception's code, or -1 when nothing was thrown, so a
    // load that wrongly succeeds also fails the comparison with 100.
    const auto code = [](const std::function<void()>& load) {
        try {
            load();
        } catch (const Zantor::ZTException& e) {
            return int(e.GetCode());
        }
        return -1;
    };
    EXPECT_EQ(code([&] { alignment->LoadFromData(angleData); }), 100);
    expectUnchanged("another kind");

    const std::string kind = KindHexOf(kCatalogKindAlignment);
    // The table is present with its full schema but has an empty row list, so the load fails for
    // want of a row and not for want of a table.
    const auto noRows = velkorfile::Fixture(
        "[tab('catalog_info_alignment', 1, SCHEMAS['catalog_info_alignment'], [])]", "[]", kind);
    EXPECT_EQ(code([&] { alignment->LoadFromData(Data(noRows)); }), 100);
    expectUnchanged("no row");

    // The second node's name row lies past the name table: nothing of the record may change, not even
    // the part of the layout read before.
    const auto pastTheEnd = velkorfile::Fixture(
        "[tab('name', 1, NAME_COLS, [name_row('40000000000000000000000000000004', 'base')]),"
        " tab('location', 1, LOCATION_COLS, [location_row(7, 7, 7), location_row(8, 8, 8)]),"
        " tab('catalog_info_base', 1, SCHEMAS['catalog_info_base'], [i32s(0) + s('new')]),"
        " tab('catalog_info_alignment', 1, SCHEMAS['catalog_info_alignment'],"
        "     [i32s(0, 0, 2, 0, 1, 5, 1)])]",
        "[]", kind);
    EXPECT_EQ(code([&] { alignment->LoadFromData(Data(pastTheEnd)); }), 100);
    expectUnchanged("a row past the name table");

    auto manager = velkorfile::Import(velkorfile::Fixture(
        "[tab('name', 1, NAME_COLS, [name_row('40000000000000000000000000000004', 'base')]),"
        " tab('location', 1, LOCATION_COLS, [location_row(7, 7, 7), location_row(8, 8, 8)]),"
        " tab('catalog_info_base', 1, SCHEMAS['catalog_info_base'], [i32s(0) + s('new')]),"
        " tab('catalog_info_alignment', 1, SCHEMAS['catalog_info_alignment'], [i32s(0, 0, 2, 0, 1, 5, 1)])]"));
    // The same tables are now read through the importer into a plain record, which shows that
    // GetObject itself leaves its target untouched on failure, without relying on the item around
    // it.
    auto importer = GetOrCreateAlignmentInfoImporter(manager);
    VKDCatalogInfoAlignment record = alignment->GetInfo();
    EXPECT_EQ(code([&] { importer->GetObject(0, record); }), 100);
    EXPECT_EQ(record.nodeLayout.size(), 2u);
    EXPECT_EQ(record.location.GetPosition(), V3d(1, 2, 3));
    // The table has one row, so index 1 is just past its end and fails with the same code, whereas
    // -1 means "no row" and is answered with success.
    EXPECT_EQ(code([&] { importer->GetObject(1, record); }), 100);
    EXPECT_TRUE(importer->GetObject(-1, record));
}

// Tables of another version are read by label: columns reordered, missing or unknown.
TEST(VelkorCatalogInfo, ByLabelTables) {
    // The name row in these files carries node_a's identifier under another text, so looking up
    // kNodeA finds it.
    const std::string angleKind = KindHexOf(kCatalogKindAngle);
    const std::string names = "tab('name', 1, NAME_COLS, [name_row('10000000000000000000000000000001', 'n')])";
    const std::string cameras = "tab('camera_preset', 1, CAMERA_COLS, [camera_row(10, 1, 50, -4, 4, -3, 3, True)])";
    // No camera column: the record keeps its camera, converted when orthographic.
    auto angle = VKCCatalogAngle::Create();
    // The camera set here is what the load has to keep. The file's row lists one hidden node, then
    // the unknown "extra" values, then -1 for the common part; the unknown values must be skipped
    // by their declared size or the last cell would be read from the wrong place.
    angle->SetCamera(Orthographic(10));
    ASSERT_TRUE(angle->LoadFromData(Data(velkorfile::Fixture(
        "[" + names + ", tab('catalog_info_angle', 2, [array('invisible_node_name', REF), ('extra', 2, 1, 305),"
        " single('common_info', REF)], [i32s(1, 0) + u32(1) + d(1, 2, 3) + i32s(-1)])]",
        "[]", angleKind))));
    EXPECT_FALSE(angle->GetCamera().GetFrustum().orthographic());
    EXPECT_NEAR(angle->GetCamera().GetFrustum().left(), -0.05, 1e-15);
    EXPECT_FALSE(angle->IsNodeVisible(kNodeA));

    // A camera row holding an orthographic camera (which no writer stores) reads back perspective.
    ASSERT_TRUE(angle->LoadFromData(Data(velkorfile::Fixture(
        "[" + cameras + ", tab('catalog_info_angle', 1, SCHEMAS['catalog_info_angle'], [i32s(-1, 0, 0)])]", "[]",
        angleKind))));
    // The stored row has distance 10, near 1 and sides -4, 4, -3, 3, so the factor is 1 / 10: left
    // becomes -0.4, right 0.4 and top 0.3. The far plane stays 50.
    const Imath::Frustumd f = angle->GetCamera().GetFrustum();
    EXPECT_FALSE(f.orthographic());
    EXPECT_NEAR(f.left(), -0.4, 1e-15);
    EXPECT_NEAR(f.right(), 0.4, 1e-15);
    EXPECT_NEAR(f.top(), 0.3, 1e-15);
    EXPECT_EQ(f.farPlane(), 50);
    EXPECT_TRUE(angle->GetInvisibleNodes().empty());

    // Version 2 with "node_layout", "common_info" plus a column it does not know: the location stays.
    auto alignment = SampleAlignment({kNodeA});
    // The row holds one layout entry, name row 0 with location row 0, then -1 for the common part.
    // Node_a's sample position (16, 0, 1) is therefore replaced by (5, 6, 7), while the
    // alignment's own location has no column and is kept.
    ASSERT_TRUE(alignment->LoadFromData(Data(velkorfile::Fixture(
        "[" + names + ", tab('location', 1, LOCATION_COLS, [location_row(5, 6, 7)]),"
        " tab('catalog_info_alignment', 2, [('node_layout', 4, REF, REF), single('common_info', REF),"
        " single('unknown', STR)], [u32(1) + i32s(0, 0, -1) + s('skipped')])]",
        "[]", KindHexOf(kCatalogKindAlignment)))));
    EXPECT_EQ(alignment->GetObjectLocation().GetPosition(), V3d(1, 2, 3));
    ASSERT_EQ(alignment->GetNodeLayout().size(), 1u);
    EXPECT_EQ(alignment->GetNodeLayout().at(kNodeA).GetPosition(), V3d(5, 6, 7));

    // A movable data map naming two rows of one identifier keeps the lower name row's entry.
    auto movable = SampleMovable({kNodeA});
    // The row lists name row 1 before name row 0, so "first" surviving shows that the lower row
    // number decides and not the order within the cell.
    ASSERT_TRUE(movable->LoadFromData(Data(velkorfile::Fixture(
        "[tab('name', 1, NAME_COLS, [name_row('10000000000000000000000000000001', 'first'),"
        " name_row('10000000000000000000000000000001', 'second')]),"
        " tab('catalog_info_movable', 2, [('movable_data', 4, REF, REF)], [u32(2) + i32s(1, -1, 0, -1)])]",
        "[]", KindHexOf(kCatalogKindMovable)))));
    ASSERT_EQ(movable->GetPreset().size(), 1u);
    EXPECT_TRUE(velkorfile::Text(movable->GetPreset().begin()->first.GetText(0)) == std::string("first"));
    EXPECT_TRUE(velkorfile::Text(movable->GetComment()) == std::string("door"));  // no common part: kept
}

// Whole items through their item tables.
TEST(VelkorCatalogItems, ItemsRoundTripThroughTheirTables) {
    auto angle = SampleAngle({kNodeB, kNodeA});
    angle->SetThumbnail(velkortest::Pattern(8, 6, 3));
    auto* angleItem = dynamic_cast<VKCCatalogAngle*>(angle.get());
    VKCBinaryExportStream out;
    ASSERT_TRUE(angleItem->SaveToStream(out));
    const auto bytes = out.TakeBytes();
    const auto lines = Checked(bytes, kCatalogKindAngle);
    // Two hidden nodes in name rows 1 and 2, after the item's own name in row 0. They were handed
    // in as B, A, and the item table follows the same cell pattern as the record table.
    EXPECT_EQ(RowsOf(lines, "catalog_angle"), std::vector<std::string>{"0 0 2 1 2"});
    EXPECT_EQ(RowsOf(lines, "offscreen").size(), 1u);
    // Saving must convert a copy of the camera. If it changed the angle itself, a user's
    // orthographic view would turn perspective merely by being saved.
    EXPECT_TRUE(angle->GetCamera().GetFrustum().orthographic());  // the saved angle keeps its camera

    auto loaded = VKCCatalogAngle::Create();
    VKCBinaryImportStream in(bytes.data(), bytes.size());
    ASSERT_TRUE(dynamic_cast<VKCCatalogAngle&>(*loaded).LoadFromStream(in));
    EXPECT_TRUE(loaded->GetUuid().Equals(angle->GetUuid()));
    EXPECT_TRUE(velkorfile::Text(loaded->GetName().GetText(0)) == std::string("front"));
    ASSERT_TRUE(loaded->GetThumbnail());
    EXPECT_EQ(loaded->GetThumbnail()->GetWidth(), 8);
    EXPECT_FALSE(loaded->GetCamera().GetFrustum().orthographic());
    EXPECT_EQ(loaded->GetInvisibleNodes().size(), 2u);

    auto alignment = SampleAlignment({kNodeC, kNodeA});
    auto otherOrder = SampleAlignment({kNodeA, kNodeC});
    VKCBinaryExportStream a, b;
    ASSERT_TRUE(dynamic_cast<VKCCatalogAlignment&>(*alignment).SaveToStream(a));
    ASSERT_TRUE(dynamic_cast<VKCCatalogAlignment&>(*otherOrder).SaveToStream(b));
    EXPECT_EQ(a.GetBytes(), b.GetBytes());
    Checked(a.GetBytes(), kCatalogKindAlignment);
    auto alignmentBack = VKCCatalogAlignment::Create();
    VKCBinaryImportStream alignmentIn(a.GetBytes().data(), a.GetBytes().size());
    ASSERT_TRUE(dynamic_cast<VKCCatalogAlignment&>(*alignmentBack).LoadFromStream(alignmentIn));
    EXPECT_TRUE(alignmentBack->GetUuid().Equals(alignment->GetUuid()));
    EXPECT_EQ(alignmentBack->GetNodeLayout().size(), 2u);

    auto movable = SampleMovable({kNodeA, kNodeB});
    VKCBinaryExportStream m;
    ASSERT_TRUE(dynamic_cast<VKCCatalogMovable&>(*movable).SaveToStream(m));
    Checked(m.GetBytes(), kCatalogKindMovable);
    auto movableBack = VKCCatalogMovable::Create();
    VKCBinaryImportStream movableIn(m.GetBytes().data(), m.GetBytes().size());
    ASSERT_TRUE(dynamic_cast<VKCCatalogMovable&>(*movableBack).LoadFromStream(movableIn));
    EXPECT_EQ(movableBack->GetPreset().size(), 2u);

    // A load of another kind's file changes nothing.
    VKCBinaryImportStream wrong(m.GetBytes().data(), m.GetBytes().size());
    EXPECT_THROW(dynamic_cast<VKCCatalogAlignment&>(*alignmentBack).LoadFromStream(wrong), Zantor::ZTException);
    // The failed file also held two entries, but of movable data; the alignment's own two nodes
    // from the earlier load must still be there.
    EXPECT_EQ(alignmentBack->GetNodeLayout().size(), 2u);
}

// Items reached twice are one row; a thumbnail shared by two items is one "offscreen" row and, after
// loading, one image.
TEST(VelkorCatalogItems, SharedItemsAndThumbnailsStayShared) {
    auto manager = CreateExporterManager();
    auto angles = GetOrCreateCatalogAngleExporter(manager);
    const auto thumbnail = velkortest::Pattern(5, 5, 9);
    auto first = SampleAngle({kNodeA});
    // Both samples carry the same identifier yet get rows 0 and 1 below, so the exporter
    // recognises a repeated item by the object and not by its identifier. Adding the first again
    // returns its old row, and an empty pointer gives -1 without a row.
    auto second = SampleAngle({});
    first->SetThumbnail(thumbnail);
    second->SetThumbnail(thumbnail);
    EXPECT_EQ(angles->Add(first), 0);
    EXPECT_EQ(angles->Add(second), 1);
    EXPECT_EQ(angles->Add(first), 0);
    EXPECT_EQ(angles->Add(VKDCatalogAnglePtr()), -1);
    const auto bytes = velkorfile::Export(manager);
    const auto lines = velkorfile::Describe(bytes);
    EXPECT_EQ(RowsOf(lines, "catalog_angle").size(), 2u);
    EXPECT_EQ(RowsOf(lines, "catalog_catalog_info").size(), 2u);
    EXPECT_EQ(RowsOf(lines, "offscreen").size(), 1u);
    // The two cameras are equal in value but still take two rows: sharing applies to items and
    // thumbnails, not to plain values.
    EXPECT_EQ(RowsOf(lines, "camera_preset").size(), 2u);

    auto importer = GetOrCreateCatalogAngleImporter(velkorfile::Import(bytes));
    VKDCatalogAnglePtr a, b, again;
    ASSERT_TRUE(importer->GetObject(0, a));
    ASSERT_TRUE(importer->GetObject(1, b));
    // Asking for row 0 twice must return the same object, not a second copy, otherwise items
    // shared in a file would come apart on loading.
    ASSERT_TRUE(importer->GetObject(0, again));
    EXPECT_EQ(a, again);
    ASSERT_TRUE(a->GetThumbnail());
    EXPECT_EQ(a->GetThumbnail(), b->GetThumbnail());
    EXPECT_FALSE(a->IsLocked());
    VKDCatalogAnglePtr none;
    // Index -1 is a valid "no item": the call succeeds and the pointer stays empty. Index 2 is
    // past the two rows and throws.
    EXPECT_TRUE(importer->GetObject(-1, none));
    EXPECT_FALSE(none);
    EXPECT_THROW(importer->GetObject(2, none), Zantor::ZTException);
}

// Item tables read by label: the movable's columns in another order, the alignment without a layout.
TEST(VelkorCatalogItems, ItemTablesByLabel) {
    // One common data row is referred to by both the movable and the alignment, so both end up
    // with the same identifier. The comment column comes before the identifier here, and the
    // movable's "x" column is unknown and has to be skipped.
    auto manager = velkorfile::Import(velkorfile::Fixture(
        "[tab('name', 1, NAME_COLS, [name_row('10000000000000000000000000000001', 'n')]),"
        " tab('catalog_catalog_info', 2, [single('comment', STR), single('uuid', UUID)],"
        "     [s('c') + bytes.fromhex('50000000000000000000000000000005')]),"
        " tab('catalog_movable', 2, [('preset', 4, REF, REF), single('catalog_data', REF), single('x', F64)],"
        "     [u32(1) + i32s(0, -1) + i32s(0) + d(1)]),"
        " tab('catalog_alignment', 3, [single('catalog_data', REF)], [i32s(0)])]"));
    VKDCatalogMovablePtr movable;
    ASSERT_TRUE(GetOrCreateCatalogMovableImporter(manager)->GetObject(0, movable));
    ASSERT_EQ(movable->GetPreset().size(), 1u);
    EXPECT_TRUE(velkorfile::Text(movable->GetComment()) == std::string("c"));
    EXPECT_EQ(velkorfile::Text(movable->GetUuid().ToString()), "50000000-0000-0000-0000-000000000005");
    // The common table has no thumbnail column, which leaves the new item without one.
    EXPECT_FALSE(movable->GetThumbnail());
    VKDCatalogAlignmentPtr alignment;
    ASSERT_TRUE(GetOrCreateCatalogAlignmentImporter(manager)->GetObject(0, alignment));
    EXPECT_TRUE(alignment->GetNodeLayout().empty());
    // With neither a layout nor a location column, the newly made alignment keeps its initial
    // values: no nodes and a position at the origin.
    EXPECT_EQ(alignment->GetObjectLocation().GetPosition(), V3d(0, 0, 0));
    EXPECT_EQ(velkorfile::Text(alignment->GetUuid().ToString()), "50000000-0000-0000-0000-000000000005");
}

// Two threads save and load items at once (run under ThreadSanitizer as well).
TEST(VelkorCatalogItems, ThreadsSaveAndLoadAtOnce) {
    std::atomic<int> failures{0};
    const auto work = [&failures](int seed) {
        for (int i = 0; i < 40; ++i) {
            auto angle = SampleAngle({kNodeA, kNodeB});
            // Every pass gets its own text, 1000 to 1039 in one thread and 2000 to 2039 in the
            // other, so data leaking from one thread into the other would show up as a wrong
            // comment.
            angle->SetComment(Zantor::ZTString(std::to_string(seed * 1000 + i).c_str()));
            Zantor::ZTData data;
            auto loaded = VKCCatalogAngle::Create();
            if (!angle->SaveToData(data) || !loaded->LoadFromData(data) ||
                !Zantor::ZTString::IsEqual(loaded->GetComment(), angle->GetComment()))
                ++failures;
        }
    };
    std::thread one(work, 1), two(work, 2);
    // Both joins must come before the counter is read and before it goes out of scope, since the
    // workers hold a reference to it.
    one.join();
    two.join();
    EXPECT_EQ(failures.load(), 0);
}

// The common tables on their own: one row per Add, names never merged, -1 cells.
TEST(VelkorCatalogCommonTables, InfoBaseAndItemDataRows) {
    auto manager = CreateExporterManager();
    auto bases = GetOrCreateCatalogInfoBaseExporter(manager);
    auto items = GetOrCreateCatalogItemExporter(manager);
    auto alignments = GetOrCreateCatalogAlignmentExporter(manager);
    VKDCatalogInfoBase empty, named;
    named.SetName(kNodeA);
    named.SetComment(Zantor::ZTString("c"));
    EXPECT_EQ(bases->Add(empty), 0);
    EXPECT_EQ(bases->Add(named), 1);
    EXPECT_EQ(bases->Add(named), 2);  // a value: every Add a row
    auto plain = SampleMovable({});
    // Adding the common part directly writes a row each time. The protection against repeated rows
    // lies in the per-kind tables, as the alignment added twice below shows.
    EXPECT_EQ(items->Add(*plain), 0);
    EXPECT_EQ(items->Add(*plain), 1);  // directly: two rows
    auto alignment = SampleAlignment({kNodeA, kNodeB});
    EXPECT_EQ(alignments->Add(alignment), 0);
    EXPECT_EQ(alignments->Add(alignment), 0);  // through its kind's table: one row, its rows added once
    const auto bytes = velkorfile::Export(manager);
    const auto lines = velkorfile::Describe(bytes);
    const auto baseRows = RowsOf(lines, "catalog_info_base");
    ASSERT_EQ(baseRows.size(), 3u);
    // Even an empty name gets a row, so the first cell is 0 and not -1; the empty comment is shown
    // as "-".
    EXPECT_EQ(baseRows[0], "0 -");
    const auto itemRows = RowsOf(lines, "catalog_catalog_info");
    // Two rows come from the direct calls and one from the alignment, whose exporter writes its
    // common part into this same table.
    ASSERT_EQ(itemRows.size(), 3u);
    EXPECT_EQ(itemRows[0].substr(itemRows[0].rfind(' ') + 1), "-1");  // no thumbnail
    EXPECT_EQ(RowsOf(lines, "name").size(), 3u + 3u + 2u);  // bases, item data, the alignment's two nodes
    EXPECT_EQ(RowsOf(lines, "location").size(), 3u);

    auto importer = velkorfile::Import(bytes);
    auto baseImporter = GetOrCreateCatalogInfoBaseImporter(importer);
    VKDCatalogInfoBase back;
    ASSERT_TRUE(baseImporter->GetObject(0, back));
    EXPECT_TRUE(back.GetName().GetUuid().IsNil());
    EXPECT_EQ(velkorfile::Text(back.GetComment()), "");
    auto itemImporter = GetOrCreateCatalogItemImporter(importer);
    // The row was written from a movable and is read into an angle, which works because the common
    // part does not depend on the kind. The thumbnail is set beforehand so that the -1 cell can be
    // seen clearing it.
    auto item = VKCCatalogAngle::Create();
    item->SetThumbnail(velkortest::Pattern(2, 2));
    ASSERT_TRUE(itemImporter->GetObject(0, *item));
    EXPECT_FALSE(item->GetThumbnail());
    EXPECT_TRUE(item->GetUuid().Equals(plain->GetUuid()));
    EXPECT_THROW(itemImporter->GetObject(3, *item), Zantor::ZTException);

    // With -1 in the name row, the record's name is kept and only the comment is replaced.
    auto fixture = velkorfile::Import(velkorfile::Fixture(
        "[tab('catalog_info_base', 1, SCHEMAS['catalog_info_base'], [i32s(-1) + s('only the comment')])]"));
    // Starts with node_a's name and the comment "c". Here -1 keeps the old name, unlike the
    // thumbnail cell of the item data, where -1 removes what was there.
    VKDCatalogInfoBase kept = named;
    ASSERT_TRUE(GetOrCreateCatalogInfoBaseImporter(fixture)->GetObject(0, kept));
    EXPECT_TRUE(kept.GetName().Equals(kNodeA));
    EXPECT_EQ(velkorfile::Text(kept.GetComment()), "only the comment");
}
