/*
 * Stores preset characters through an exporter manager, compares the decoded table rows as text,
 * and reads the rows back through an importer. Hand-written tables in other layouts go through the
 * same importer, which shows what a missing or unknown column does to the object being filled. The
 * presets given to the importer often hold values already, because the tests must tell a field
 * that was reset from one that was left alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velkor/serialize/VKSerializeCharacter.h"
#include "velkor/serialize/tests/VelkorCatalogTestKit.h"

using namespace Velkor;
using namespace Velkor::serialize;
using namespace velkorcatalog;

namespace {

VKDUuid Id(const char* text) { return VKDUuid(Zantor::ZTString(text)); }

const VKDUuid kLow = Id("01000000-0000-0000-0000-000000000000");
const VKDUuid kMid = Id("7f000000-0000-0000-0000-000000000000");
// Above both when the bytes compare unsigned.
const VKDUuid kHigh = Id("ff000000-0000-0000-0000-000000000000");

VKDPresetCharacter Preset() {
    VKDPresetCharacter preset;
    preset.SetBodyID(Id("b0000000-0000-0000-0000-00000000000b"));
    preset.SetFaceID(Id("f0000000-0000-0000-0000-00000000000f"));
    preset.SetHairID(Id("a0000000-0000-0000-0000-00000000000a"));
    // Given out of order, so the ascending order of the stored row cannot come from the input.
    preset.SetAccessoryIDs({kHigh, kLow, kMid});
    return preset;
}

std::string Hex(const VKDUuid& id) { return testkit::Hex(id.GetData(), 16); }

} // namespace

TEST(VelkorCharacterCatalog, PresetCharactersAsStored) {
    auto manager = CreateExporterManager();
    auto presets = GetOrCreatePresetCharacterExporter(manager);
    EXPECT_EQ(presets->Add(VKDPresetCharacter()), 0);
    EXPECT_EQ(presets->Add(Preset()), 1);
    EXPECT_EQ(presets->Add(Preset()), 2);
    const Bytes bytes = velkorfile::Export(manager);
    const auto rows = RowsOf(velkorfile::Describe(bytes), "preset_character");
    ASSERT_EQ(rows.size(), 3u);
    const std::string nil(32, '0');
    // A row is three identifiers of 32 hex digits, each followed by a space, then the accessory
    // count and the accessories. The accessory cell therefore starts at character 3 * 33 = 99.
    EXPECT_EQ(rows[0], nil + " " + nil + " " + nil + " 0");
    // Accessories in ascending identifier order whatever the order they were given in; equal presets are
    // two rows.
    EXPECT_EQ(rows[1].substr(3 * 33), "3 " + Hex(kLow) + " " + Hex(kMid) + " " + Hex(kHigh));
    EXPECT_EQ(rows[1], rows[2]);

    auto importer = GetOrCreatePresetCharacterImporter(velkorfile::Import(bytes));
    VKDPresetCharacter back;
    ASSERT_TRUE(importer->GetObject(1, back));
    EXPECT_TRUE(back.GetBodyID().Equals(Preset().GetBodyID()));
    EXPECT_TRUE(back.GetFaceID().Equals(Preset().GetFaceID()));
    EXPECT_TRUE(back.GetHairID().Equals(Preset().GetHairID()));
    EXPECT_EQ(back.GetAccessoryIDs(), Preset().GetAccessoryIDs());
    // Row -1 means no reference: the call succeeds and leaves the object alone. Row 3 is one past
    // the last of three rows; it fails with 100 and also leaves the object alone.
    ASSERT_TRUE(importer->GetObject(-1, back));
    EXPECT_EQ(back.GetAccessoryIDs().size(), 3u);
    EXPECT_EQ(CodeOf([&] { importer->GetObject(3, back); }), 100);
    EXPECT_EQ(back.GetAccessoryIDs().size(), 3u);
    // Row 0 holds the default preset, so the three accessories from the earlier read must be
    // cleared.
    ASSERT_TRUE(importer->GetObject(0, back));
    EXPECT_TRUE(back.GetBodyID().IsNil());
    EXPECT_TRUE(back.GetAccessoryIDs().empty());
}

// Tables of another version by label: an accessory cell listing one identifier twice, a missing identifier
// column, an unknown column, a table without "accessory_id".
TEST(VelkorCharacterCatalog, PresetCharactersByLabel) {
    auto importer = GetOrCreatePresetCharacterImporter(velkorfile::Import(velkorfile::Fixture(
        "[tab('preset_character', 2, [('accessory_id', 3, UUID, UUID), single('x', STR), single('face_id', UUID)],"
        " [u32(3) + bytes.fromhex('" + Hex(kMid) + Hex(kLow) + Hex(kMid) + "') + s('skipped') + bytes.fromhex('" +
        Hex(kHigh) + "')]),"
        " tab('catalog_unknown_table', 1, [single('y', REF)], [i32s(4)])]")));
    // Filled beforehand: the body and hair identifiers have no column in this table and must come
    // back nil, not keep these values.
    VKDPresetCharacter preset = Preset();
    ASSERT_TRUE(importer->GetObject(0, preset));
    EXPECT_EQ(preset.GetAccessoryIDs(), (VKDUuidSet{kLow, kMid}));
    EXPECT_TRUE(preset.GetFaceID().Equals(kHigh));
    EXPECT_TRUE(preset.GetBodyID().IsNil());
    EXPECT_TRUE(preset.GetHairID().IsNil());

    // Without an accessory column the set from the previous read is emptied.
    importer = GetOrCreatePresetCharacterImporter(velkorfile::Import(
        velkorfile::Fixture("[tab('preset_character', 2, [single('body_id', UUID)], [bytes.fromhex('" + Hex(kLow) + "')])]")));
    ASSERT_TRUE(importer->GetObject(0, preset));
    EXPECT_TRUE(preset.GetBodyID().Equals(kLow));
    EXPECT_TRUE(preset.GetAccessoryIDs().empty());
}
