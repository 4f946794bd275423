// Characters, 3D objects and banks in the 3D data file: every record kind both ways, items shared between
// characters, 3D objects and stages staying one row and one object, the bank's table byte by byte, tables
// of another version read by label, damaged files leaving the target as it was, and the item pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "velkor/serialize/VKCCatalogFacial.h"
#include "velkor/serialize/tests/VelkorBankTestKit.h"

using namespace velkorbank;

namespace {

class VelkorBankCatalog : public CodecInstalled {};

void ExpectSameCharacter(const VKICatalogCharacter& loaded, const VKICatalogCharacter& saved, bool whole) {
    ExpectSameCommon(loaded, saved, whole);
    EXPECT_EQ(loaded.GetDefaultLightEnable(), saved.GetDefaultLightEnable());
    const VKDPresetCharacter a = loaded.GetInitPreset(), b = saved.GetInitPreset();
    EXPECT_TRUE(a.GetBodyID().Equals(b.GetBodyID()));
    EXPECT_TRUE(a.GetHairID().Equals(b.GetHairID()));
    EXPECT_EQ(a.GetAccessoryIDs(), b.GetAccessoryIDs());
    // The record alone carries no groups.
    const size_t groups = whole ? 1 : 0;
    EXPECT_EQ(CountOf(loaded.GetBodyPartGroup()), groups * CountOf(saved.GetBodyPartGroup()));
    EXPECT_EQ(CountOf(loaded.GetFacePartGroup()), groups * CountOf(saved.GetFacePartGroup()));
    EXPECT_EQ(CountOf(loaded.GetHairPartGroup()), groups * CountOf(saved.GetHairPartGroup()));
    EXPECT_EQ(CountOf(loaded.GetAccessoryGroup()), groups * CountOf(saved.GetAccessoryGroup()));
    EXPECT_EQ(CountOf(loaded.GetPoseGroup()), groups * CountOf(saved.GetPoseGroup()));
    EXPECT_EQ(CountOf(loaded.GetMotionGroup()), groups * CountOf(saved.GetMotionGroup()));
    if (whole) {
        for (int32_t i = 0; i < loaded.GetAccessoryGroup()->GetCount(); ++i)
            EXPECT_TRUE(loaded.GetAccessoryGroup()->GetItem(i)->GetUuid().Equals(
                saved.GetAccessoryGroup()->GetItem(i)->GetUuid()));
        EXPECT_EQ(DocumentOf(*loaded.GetMotionGroup()->GetItem(0)), DocumentOf(*saved.GetMotionGroup()->GetItem(0)));
        EXPECT_EQ(loaded.GetBodyPartGroup()->GetItem(0)->GetIsIntegrated(), 7u);
    }
}

void ExpectSameObject(const VKICatalog3DObject& loaded, const VKICatalog3DObject& saved, bool whole) {
    ExpectSameCommon(loaded, saved, whole);
    EXPECT_EQ(loaded.Get3DItem().GetMeshes().size(), saved.Get3DItem().GetMeshes().size());
    const size_t groups = whole ? 1 : 0;
    EXPECT_EQ(CountOf(loaded.GetForms()), groups * CountOf(saved.GetForms()));
    EXPECT_EQ(CountOf(loaded.GetAlignments()), groups * CountOf(saved.GetAlignments()));
    EXPECT_EQ(CountOf(loaded.GetMovables()), groups * CountOf(saved.GetMovables()));
    EXPECT_EQ(CountOf(loaded.GetMotions()), groups * CountOf(saved.GetMotions()));
    if (whole) {
        EXPECT_TRUE(loaded.GetAlignments()->GetItem(0)->GetObjectLocation() ==
                    saved.GetAlignments()->GetItem(0)->GetObjectLocation());
        EXPECT_EQ(DocumentOf(*loaded.GetMotions()->GetItem(0)), DocumentOf(*saved.GetMotions()->GetItem(0)));
    }
}

// A bank of two characters and two 3D objects sharing one motion, and two stages and a 3D object sharing
// one form.
struct SharedBank {
    VKCCatalogBank bank;
    VKDCatalogMotionPtr motion;
    VKDCatalogFormPtr form;
    VKDCatalogBodyPartPtr body;

    explicit SharedBank(uint32_t seed) {
        Content content(seed);
        motion = Motion(content, 2);
        auto first = Character(content, motion), second = Character(content, motion);
        body = first->GetBodyPartGroup()->GetItem(0);
        second->GetBodyPartGroup()->AddItem(body);
        auto object = Object3D(content, motion), other = Object3D(content, motion);
        form = object->GetForms()->GetItem(0);
        other->GetForms()->AddItem(form);
        bank.AddCharacter(first);
        bank.AddCharacter(second);
        bank.Add3DObject(object);
        bank.Add3DObject(other);
        bank.AddStage(Stage(content, form));
        bank.AddStage(Stage(content, form));
    }
};

std::vector<std::string> Uuids(const VKCCatalogBank& bank) {
    std::vector<std::string> ids;
    for (const auto& c : bank.GetCharacters()) ids.push_back(testkit::Hex(c->GetUuid().GetData(), 16));
    for (const auto& o : bank.Get3DObjects()) ids.push_back(testkit::Hex(o->GetUuid().GetData(), 16));
    for (const auto& s : bank.GetStages()) ids.push_back(testkit::Hex(s->GetUuid().GetData(), 16));
    return ids;
}

std::string KindHex(VKDCatalogKind kind) { return KindHexOf(kind); }

const std::string kCharacterCols =
    "[single('catalog_data', REF)] + [array(c, REF) for c in ('body_part', 'face_part', 'hair_part', 'accessory',"
    " 'pose', 'motion')] + [single('init_preset', REF), single('default_light_enable', U32)]";
// A character row with catalog data (a row of CatalogInfoTable) and without groups or preset.
std::string BareCharacter(int catalogRow) {
    return "i32s(" + std::to_string(catalogRow) + ") + u32(0) * 6 + i32s(-1) + u32(5)";
}

} // namespace

TEST_F(VelkorBankCatalog, CharactersRoundTripWithAllSixGroups) {
    ExpectRoundTrip<VKCCatalogCharacter>(
        kCatalogKindCharacter,
        [](bool) {
            Content content(21);
            return Character(content, Motion(content, 1));
        },
        ExpectSameCharacter);
}

TEST_F(VelkorBankCatalog, ObjectsRoundTripWithAllFourGroups) {
    ExpectRoundTrip<VKCCatalog3DObject>(
        kCatalogKind3DObject,
        [](bool) {
            Content content(22);
            return Object3D(content, Motion(content, 1));
        },
        ExpectSameObject);
}

// The record alone: the tables of the common part, the preset and the record, and no group's table; a row
// whose common part is -1 keeps the record's name while the light value is always set.
TEST_F(VelkorBankCatalog, CharacterRecordsAlone) {
    Content content(23);
    const auto character = Character(content, Motion(content, 1));
    Zantor::ZTData data;
    ASSERT_TRUE(character->SaveToData(data));
    std::vector<std::string> tables;
    for (const auto& line : Checked(ToBytes(data), kCatalogKindCharacter))
        if (line.rfind("TABLE ", 0) == 0) tables.push_back(line.substr(6, line.find(' ', 6) - 6));
    EXPECT_EQ(tables, (std::vector<std::string>{"name", "catalog_info_base", "preset_character", "catalog_info_character"}));

    auto importer = GetOrCreateCatalogInfoCharacterImporter(velkorfile::Import(velkorfile::Fixture(
        "[tab('catalog_info_character', 1, [single('common_info', REF), single('default_light_enable', U32),"
        " single('init_preset', REF)], [i32s(-1) + u32(9) + i32s(-1)]),"
        " tab('catalog_info_3d_object', 2, [single('item_data', REF)], [i32s(-1)])]")));
    VKDCatalogInfoCharacter record;
    record.base.SetComment(ZTString("kept"));
    record.defaultLightEnable = 3;
    record.initPreset.SetBodyID(content.Uuid());
    const VKDUuid body = record.initPreset.GetBodyID();
    ASSERT_TRUE(importer->GetObject(0, record));
    EXPECT_EQ(velkorfile::Text(record.base.GetComment()), "kept");
    EXPECT_EQ(record.defaultLightEnable, 9u);
    EXPECT_TRUE(record.initPreset.GetBodyID().Equals(body));
    EXPECT_EQ(CodeOf([&] { importer->GetObject(1, record); }), 100);
}

// Characters and 3D objects by label: reordered columns, an unknown one, missing ones at their defaults.
TEST_F(VelkorBankCatalog, ItemTablesByLabel) {
    auto manager = velkorfile::Import(velkorfile::Fixture(
        "[" + CatalogInfoTable(3) +
        ", tab('catalog_hair', 1, [single(c, REF) for c in ('catalog_data', 'item', 'bullet')], [i32s(0, -1, -1)]),"
        " tab('catalog_character', 2, [single('x', STR), array('hair_part', REF), single('catalog_data', REF)],"
        " [s('skipped') + u32(1) + i32s(0) + i32s(1)]),"
        " tab('catalog_object', 2, [array('layout', REF), single('y', V3D), single('catalog_data', REF)],"
        " [u32(0) + d(1, 2, 3) + i32s(2)])]"));
    VKDCatalogCharacterPtr character;
    ASSERT_TRUE(GetOrCreateCatalogCharacterImporter(manager)->GetObject(0, character));
    EXPECT_EQ(character->GetHairPartGroup()->GetCount(), 1);
    EXPECT_EQ(character->GetDefaultLightEnable(), 0u);
    EXPECT_TRUE(character->GetInitPreset().GetAccessoryIDs().empty());
    EXPECT_EQ(character->GetMotionGroup()->GetCount(), 0);
    VKDCatalog3DObjectPtr object;
    ASSERT_TRUE(GetOrCreateCatalog3DObjectImporter(manager)->GetObject(0, object));
    EXPECT_TRUE(object->Get3DItem().GetMeshes().empty());
    EXPECT_EQ(object->GetAlignments()->GetCount(), 0);
}

// The bank's table as written for one bank holding one character, byte by byte.
TEST_F(VelkorBankCatalog, TheBankTableAsWritten) {
    VKCCatalogBank bank;
    ASSERT_TRUE(bank.AddCharacter(VKCCatalogCharacter::Create()));
    auto manager = CreateExporterManager();
    auto exporter = GetOrCreateCatalogBankExporter(manager);
    EXPECT_EQ(exporter->Add(bank), 0);
    auto stream = std::make_shared<VKCBinaryExportStream>();
    ASSERT_TRUE(exporter->WriteTable(stream));
    Bytes expected;
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) expected.push_back(uint8_t(v >> (8 * i)));
    };
    auto text = [&](const std::string& t) {
        word(uint32_t(t.size()));
        expected.insert(expected.end(), t.begin(), t.end());
    };
    text("catalog_bank");
    word(1);
    word(3);
    for (const char* column : {"character", "object", "stage"}) {
        text(column);
        word(2);
        word(103);
    }
    text("table_begin");
    word(1);
    word(1);
    word(0);
    word(0);
    word(0);
    text("table_end");
    EXPECT_EQ(stream->GetBytes(), expected);
    // The character's own table comes first, with its row 0.
    std::vector<std::string> labels;
    for (const auto& e : manager->GetExporters()) labels.push_back(velkorfile::Text(e->GetTypeLabel()));
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.back(), "catalog_bank");
    EXPECT_LT(std::find(labels.begin(), labels.end(), "catalog_character"), std::find(labels.begin(), labels.end(), "catalog_object"));
    EXPECT_LT(std::find(labels.begin(), labels.end(), "catalog_object"), std::find(labels.begin(), labels.end(), "catalog_stage"));
}

// An empty bank is one row of three empty lists and loads into no change.
TEST_F(VelkorBankCatalog, AnEmptyBank) {
    const Bytes bytes = SaveBank(VKCCatalogBank());
    const auto lines = Checked(bytes, kCatalogKindBank);
    EXPECT_EQ(RowsOf(lines, "catalog_bank"), (std::vector<std::string>{"0 0 0"}));
    SharedBank shared(30);
    const auto before = Uuids(shared.bank);
    LoadBank(shared.bank, bytes);
    EXPECT_EQ(Uuids(shared.bank), before);
}

// Items shared between characters, 3D objects and stages are one row and, loaded, one object; the lists
// come in identifier order; the bank saves the same bytes again.
TEST_F(VelkorBankCatalog, SharedItemsStayShared) {
    SharedBank shared(31), same(31);
    const Bytes bytes = SaveBank(shared.bank);
    EXPECT_EQ(SaveBank(same.bank), bytes);
    const auto lines = Checked(bytes, kCatalogKindBank);
    EXPECT_EQ(RowsOf(lines, "catalog_motion").size(), 1u);
    // Each holder has a form or body part of its own besides the shared one.
    EXPECT_EQ(RowsOf(lines, "catalog_form").size(), 2u);
    EXPECT_EQ(RowsOf(lines, "catalog_body").size(), 2u);
    EXPECT_EQ(RowsOf(lines, "catalog_bank"), (std::vector<std::string>{"2 0 1 2 0 1 2 0 1"}));

    VKCCatalogBank loaded;
    LoadBank(loaded, bytes);
    EXPECT_EQ(Uuids(loaded), Uuids(shared.bank));
    const auto characters = loaded.GetCharacters();
    const auto objects = loaded.Get3DObjects();
    const auto stages = loaded.GetStages();
    ASSERT_EQ(characters.size(), 2u);
    ASSERT_EQ(objects.size(), 2u);
    ASSERT_EQ(stages.size(), 2u);
    const auto motion = characters[0]->GetMotionGroup()->GetItem(0);
    EXPECT_EQ(characters[1]->GetMotionGroup()->GetItem(0), motion);
    EXPECT_EQ(objects[0]->GetMotions()->GetItem(0), motion);
    EXPECT_EQ(objects[1]->GetMotions()->GetItem(0), motion);
    EXPECT_EQ(DocumentOf(*motion), DocumentOf(*shared.motion));
    const auto form = stages[0]->GetForms()->GetItem(0);
    EXPECT_EQ(stages[1]->GetForms()->GetItem(0), form);
    EXPECT_TRUE(form->GetUuid().Equals(shared.form->GetUuid()));
    std::set<const void*> forms, bodies;
    for (const auto& object : objects)
        for (int32_t i = 0; i < object->GetForms()->GetCount(); ++i) forms.insert(object->GetForms()->GetItem(i).get());
    for (const auto& character : characters)
        for (int32_t i = 0; i < character->GetBodyPartGroup()->GetCount(); ++i)
            bodies.insert(character->GetBodyPartGroup()->GetItem(i).get());
    EXPECT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms.count(form.get()), 1u);
    EXPECT_EQ(bodies.size(), 2u);
    EXPECT_EQ(SaveBank(loaded), bytes);
}

// Loading into a bank that holds an item of a loaded item's identifier keeps the bank's own item.
TEST_F(VelkorBankCatalog, AClashingIdentifierKeepsTheBanksItem) {
    SharedBank shared(32);
    const Bytes bytes = SaveBank(shared.bank);
    auto own = VKCCatalogCharacter::Create();
    own->SetUuid(shared.bank.GetCharacters()[1]->GetUuid());
    own->SetComment(ZTString("own"));
    VKCCatalogBank target;
    ASSERT_TRUE(target.AddCharacter(own));
    EXPECT_FALSE(target.AddCharacter(VKDCatalogCharacterPtr()));
    EXPECT_FALSE(target.AddCharacter(own));
    LoadBank(target, bytes);
    EXPECT_EQ(Uuids(target), Uuids(shared.bank));
    EXPECT_EQ(target.GetCharacters()[1], own);
    EXPECT_EQ(velkorfile::Text(target.GetCharacters()[1]->GetComment()), "own");
}

// A bank table of version 2 with its columns in another order and an unknown one reads its lists by label.
TEST_F(VelkorBankCatalog, ABankTableOfAnotherVersionByLabel) {
    VKCCatalogBank bank;
    LoadBank(bank, velkorfile::Fixture(
                       "[" + CatalogInfoTable(2) + ", tab('catalog_character', 1, " + kCharacterCols + ", [" +
                           BareCharacter(0) + ", " + BareCharacter(1) +
                           "]), tab('catalog_bank', 2, [array('stage', REF), single('x', STR), array('character', REF)],"
                           " [u32(0) + s('skipped') + u32(2) + i32s(1, 0)])]",
                       "[]", KindHex(kCatalogKindBank)));
    ASSERT_EQ(bank.GetCharacters().size(), 2u);
    EXPECT_EQ(bank.GetCharacters()[0]->GetDefaultLightEnable(), 5u);
    EXPECT_TRUE(bank.GetStages().empty());
}

// Damaged files: cut anywhere, references past their tables, counts beyond the bytes left, wrong markers,
// another kind. Each fails with code 1 or 100 and the bank holds what it held.
TEST_F(VelkorBankCatalog, DamagedFilesLeaveTheBankAsItWas) {
    SharedBank shared(33);
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto& path : DamagedCopies(SaveBank(shared.bank))) files.emplace_back(path, velkorfile::ReadBytes(path));
    const std::string bank = KindHex(kCatalogKindBank);
    const std::string character =
        CatalogInfoTable(1) + ", tab('catalog_character', 1, " + kCharacterCols + ", [" + BareCharacter(0) + "])";
    const std::pair<const char*, std::string> fixtures[] = {
        {"a character row past its table",
         "[" + character + ", tab('catalog_bank', 1, [array(c, REF) for c in ('character', 'object', 'stage')],"
                           " [u32(2) + i32s(0, 1) + u32(0) + u32(0)])]"},
        {"a 3D object table missing", "[" + character + ", tab('catalog_bank', 1, [array(c, REF) for c in"
                                                        " ('character', 'object', 'stage')], [u32(1) + i32s(0) + u32(1) + i32s(0) + u32(0)])]"},
        {"a motion row past its table",
         "[" + CatalogInfoTable(2) + ", tab('catalog_character', 1, " + kCharacterCols +
             ", [i32s(0) + u32(0) * 5 + u32(1) + i32s(4) + i32s(-1) + u32(0)]),"
             " tab('catalog_motion', 1, [single('catalog_data', REF), single('motion_data', DATA)], [i32s(1) + u32(0)]),"
             " tab('catalog_bank', 1, [array(c, REF) for c in ('character', 'object', 'stage')], [u32(1) + i32s(0) + u32(0) * 2])]"},
        {"a count beyond the bytes left",
         "[" + character + ", tab('catalog_bank', 1, [array(c, REF) for c in ('character', 'object', 'stage')],"
                           " [u32(0x7FFFFFFF) + i32s(0)])]"},
        {"a wrong marker", "[schema('catalog_bank', 1, [array(c, REF) for c in ('character', 'object', 'stage')]) +"
                           " s('table_start') + u32(0) + s('table_end')]"},
        {"no bank table", "[" + character + "]"}};
    for (const auto& [name, tables] : fixtures) files.emplace_back(name, velkorfile::Fixture(tables, "[]", bank));
    Content content(34);
    files.emplace_back("a character's file", SaveWhole(*Character(content, Motion(content, 1))));

    const auto before = Uuids(shared.bank);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const int code = CodeOf([&] { LoadBank(shared.bank, bytes); });
        EXPECT_TRUE(code == 1 || code == 100) << code;
        EXPECT_EQ(Uuids(shared.bank), before);
    }
}

// The pool finds a bank's items by identifier while something owns them, and keeps none alive.
TEST_F(VelkorBankCatalog, ThePoolHoldsBankItemsWeakly) {
    auto& pool = VKCCatalogItemPool::GetInstance();
    VKDUuid id;
    {
        VKCCatalogBank bank;
        auto character = VKCCatalogCharacter::Create();
        character->SetUuid(Content(35).Uuid());
        id = character->GetUuid();
        EXPECT_FALSE(pool.Find(id));
        ASSERT_TRUE(bank.AddCharacter(character));
        EXPECT_EQ(pool.Find(id), character);
        character.reset();
        EXPECT_TRUE(pool.Find(id));
        EXPECT_EQ(pool.Find(id)->GetKindName().GetUuid(), GetCatalogKindName(kCatalogKindCharacter).GetUuid());
    }
    EXPECT_FALSE(pool.Find(id));
    // Loaded items join it too.
    SharedBank shared(36);
    VKCCatalogBank loaded;
    LoadBank(loaded, SaveBank(shared.bank));
    for (const auto& object : loaded.Get3DObjects()) EXPECT_EQ(pool.Find(object->GetUuid()), object);
}

// Two threads load banks while a third saves one; every load gives the saved bank.
TEST_F(VelkorBankCatalog, BanksLoadAndSaveOnSeveralThreads) {
    constexpr int kRounds = 4;
    SharedBank shared(37);
    const Bytes bytes = SaveBank(shared.bank);
    const auto ids = Uuids(shared.bank);
    std::atomic<int> failures{0};
    auto load = [&] {
        for (int i = 0; i < kRounds; ++i) {
            VKCCatalogBank bank;
            LoadBank(bank, bytes);
            if (Uuids(bank) != ids) ++failures;
        }
    };
    auto save = [&] {
        for (int i = 0; i < kRounds; ++i)
            if (SaveBank(shared.bank) != bytes) ++failures;
    };
    std::thread a(load), b(load), c(save);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
}

// Every stored type label is one table's alone, and the get-or-create functions answer what the managers
// hold under those labels.
TEST_F(VelkorBankCatalog, TheGetOrCreateFunctionsAnswerWhatTheManagerHolds) {
    auto importers = velkorfile::Import(velkorfile::Fixture("[]"));
    auto exporters = CreateExporterManager();
    GetOrCreateCatalogBankExporter(exporters);
    GetOrCreateCatalogInfoMotionExporter(exporters);
    GetOrCreateCatalogInfoCharacterExporter(exporters);
    GetOrCreateCatalogInfo3DObjectExporter(exporters);
    const std::pair<std::shared_ptr<VKIImporter>, std::shared_ptr<VKIExporter>> pairs[] = {
        {GetOrCreateCatalogBankImporter(importers), GetOrCreateCatalogBankExporter(exporters)},
        {GetOrCreateCatalogCharacterImporter(importers), GetOrCreateCatalogCharacterExporter(exporters)},
        {GetOrCreateCatalogInfoCharacterImporter(importers), GetOrCreateCatalogInfoCharacterExporter(exporters)},
        {GetOrCreateCatalog3DObjectImporter(importers), GetOrCreateCatalog3DObjectExporter(exporters)},
        {GetOrCreateCatalogInfo3DObjectImporter(importers), GetOrCreateCatalogInfo3DObjectExporter(exporters)},
        {GetOrCreateCatalogMotionImporter(importers), GetOrCreateCatalogMotionExporter(exporters)},
        {GetOrCreateCatalogInfoMotionImporter(importers), GetOrCreateCatalogInfoMotionExporter(exporters)},
        {GetOrCreatePresetCharacterImporter(importers), GetOrCreatePresetCharacterExporter(exporters)}};
    for (const auto& [importer, exporter] : pairs) {
        EXPECT_EQ(importers->FindImporter(importer->GetTypeLabel()), importer);
        EXPECT_EQ(exporters->FindExporter(exporter->GetTypeLabel()), exporter);
        EXPECT_EQ(velkorfile::Text(importer->GetTypeLabel()), velkorfile::Text(exporter->GetTypeLabel()));
    }
    std::set<std::string> labels;
    for (const auto& label : GetStoredTypeLabels()) EXPECT_TRUE(labels.insert(velkorfile::Text(label)).second);
    for (const char* label : {"catalog_bank", "catalog_character", "catalog_info_character", "catalog_object",
                              "catalog_info_3d_object", "catalog_motion", "catalog_info_motion", "preset_character"})
        EXPECT_EQ(labels.count(label), 1u) << label;
}

namespace {

// The one-cell damages of a saved bank, made by the Python decoder: each link its writer never stores as
// -1 (a bank's list entry, an item group's entry, an item's catalog data) set to -1 ("L path"), moved to
// the next row ("R path") and to the previous one ("P path"), and each list count raised by one ("I path"
// for a list of items, "C path" for any other list), each with the table and column damaged; the frame's
// checksum is made good again.
std::vector<std::string> OneCellDamages(const Bytes& bytes) {
    const std::string path = velkorfile::WriteBytes("whole.vkd", bytes);
    return velkorfile::Run(
        "import os\n" + std::string(kOpenSavedFrame) +
        "ITEM_LISTS = {'catalog_bank': (0, 1, 2), 'catalog_character': (1, 2, 3, 4, 5, 6),"
        " 'catalog_object': (2, 3, 4, 5), 'catalog_stage': (2, 3, 4, 5, 6), 'catalog_face': (2, 3),"
        " 'catalog_body': (3,), 'catalog_expression': (2,)}\n"
        "links, counts = [], []\n"
        "t = Reader(raw)\n"
        "for _ in range(packed):\n"
        "    label, cols = table_head(t)\n"
        "    catalog = REFERS.get(label, {}).get(0) == 'catalog_catalog_info'\n"
        "    for _ in range(t.u32()):\n"
        "        for column, (shape, key, k) in enumerate(cols):\n"
        "            if shape == 1:\n"
        "                if catalog and column == 0: links.append((t.p, label, column))\n"
        "                value(t, k)\n"
        "                continue\n"
        "            counts.append((t.p, label, column))\n"
        "            for _ in range(t.u32()):\n"
        "                if shape == 4: value(t, key)\n"
        "                if column in ITEM_LISTS.get(label, ()): links.append((t.p, label, column))\n"
        "                value(t, k)\n"
        "    assert t.string() == 'table_end'\n"
        "out = []\n"
        "def write(tag, at, label, column, cell):\n"
        "    p = os.path.join(os.path.dirname(path), 'damage%d.vkd' % len(out))\n"
        "    body = raw[:at] + cell + raw[at + 4:]\n"
        "    open(p, 'wb').write(frame(kind, [body] + [b''] * (packed - 1), [plain], plain_count=plain_count))\n"
        "    out.append('%s %s %s:%d' % (tag, p, label, column))\n"
        "for at, label, column in links: write('L', at, label, column, struct.pack('<i', -1))\n"
        "for at, label, column in links:\n"
        "    old = struct.unpack('<i', raw[at:at + 4])[0]\n"
        "    if old >= 0: write('R', at, label, column, struct.pack('<i', old + 1))\n"
        "    if old > 0: write('P', at, label, column, struct.pack('<i', old - 1))\n"
        "for at, label, column in counts:\n"
        "    tag = 'I' if column in ITEM_LISTS.get(label, ()) else 'C'\n"
        "    write(tag, at, label, column, struct.pack('<I', struct.unpack('<I', raw[at:at + 4])[0] + 1))\n"
        "print('\\n'.join(out))\n",
        {path});
}

// Rows per table of each file, in one call of the decoder.
std::vector<std::map<std::string, size_t>> RowCounts(const std::vector<Bytes>& files) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size(); ++i)
        paths.push_back(velkorfile::WriteBytes("saved" + std::to_string(i) + ".vkd", files[i]));
    const auto lines = velkorfile::Run(
        "for path in sys.stdin.read().split():\n"
        "    kind, tables = decode(open(path, 'rb').read())\n"
        "    print(' '.join('%s=%d' % (t[0], len(t[3])) for t in tables))\n",
        paths);
    std::vector<std::map<std::string, size_t>> counts;
    for (const auto& line : lines) {
        std::map<std::string, size_t> rows;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            const size_t equals = word.find('=');
            rows[word.substr(0, equals)] = std::stoul(word.substr(equals + 1));
        }
        counts.push_back(rows);
    }
    return counts;
}

} // namespace

// Loads each one-cell damage of a saved file: a damaged link its writer always stores, or a link moved to
// the next row, is refused with code 100; a link moved to the previous row, or a list count one too high,
// with code 1 or 100, unless the damage makes the very file its writer makes for what loads (a later item
// sharing an earlier one's part, which no reader can tell from the writer's own sharing): then the next
// save writes the file again.
// load answers the loaded target's next save, or throws with the target left as it was (checked by load).
// Answers how many damages loaded so.
size_t ExpectNoOneCellDamageLoadsAnotherFile(const Bytes& whole, const std::function<Bytes(const Bytes&)>& load,
                                             size_t fewestLinks = 11) {
    const auto damages = OneCellDamages(whole);
    EXPECT_GT(damages.size(), 30u);
    std::vector<Bytes> resaved{whole};
    std::vector<std::string> resavedFrom{"whole"};
    size_t links = 0, moved = 0, itemCounts = 0;
    for (const auto& line : damages) {
        SCOPED_TRACE(line);
        const char tag = line[0];
        links += tag == 'L';
        moved += tag == 'R';
        itemCounts += tag == 'I';
        const Bytes damaged = velkorfile::ReadBytes(line.substr(2, line.rfind(' ') - 2));
        Bytes saved;
        const int code = CodeOf([&] { saved = load(damaged); });
        if (tag == 'L' || tag == 'R') {
            EXPECT_EQ(code, 100) << (tag == 'R' ? "a link moved to the next row" : "a link set to -1");
        } else if (code == -1) {
            EXPECT_TRUE(saved == damaged) << "a damage loads as a file its writer does not make";
            resaved.push_back(saved);
            resavedFrom.push_back(line);
        } else {
            EXPECT_TRUE(code == 1 || code == 100) << code;
        }
    }
    EXPECT_GE(links, fewestLinks);
    EXPECT_GE(moved, fewestLinks);
    EXPECT_GT(itemCounts, 0u);
    const auto counts = RowCounts(resaved);
    EXPECT_EQ(counts.size(), resaved.size());
    for (size_t i = 1; i < counts.size(); ++i)
        for (const auto& [label, rows] : counts[0]) {
            const auto found = counts[i].find(label);
            EXPECT_GE(found == counts[i].end() ? 0 : found->second, rows) << resavedFrom[i] << " " << label;
        }
    return resaved.size() - 1;
}

// No one-cell damage of a bank loads with an item fewer or another's: a link its writer always stores set
// to -1 or moved to the next row, or a list entry named twice, is refused and the bank left as it was; a list
// count one too high is refused unless the shifted cells make a file its writer makes for what loads.
TEST_F(VelkorBankCatalog, NoOneCellDamageLoadsWithAnItemFewer) {
    SharedBank shared(38);
    const Bytes bank = SaveBank(shared.bank);
    EXPECT_EQ(LoadsBank(bank), bank);
    ExpectNoOneCellDamageLoadsAnotherFile(bank, LoadsBank);
    // An item saved whole, read through its own stream as a document reads its models, is held to the same;
    // with one owner of every part there is no earlier owner to share with, so no such damage loads.
    Content content(40);
    const auto character = Character(content, Motion(content, 1));
    EXPECT_EQ(ExpectNoOneCellDamageLoadsAnotherFile(SaveWhole(*character), LoadsWholeInto<VKCCatalogCharacter>), 0u);
    // An object holds fewer links: its item, its four groups' entries and their parts' data.
    const auto object = Object3D(content, Motion(content, 1));
    const size_t objectLinks = 9;
    EXPECT_EQ(ExpectNoOneCellDamageLoadsAnotherFile(SaveWhole(*object), LoadsWholeInto<VKCCatalog3DObject>, objectLinks),
              0u);
    // A stage: its item, its angle and form groups' entries and their parts' data.
    const auto stage = Stage(content, object->GetForms()->GetItem(0));
    auto& concreteStage = dynamic_cast<VKCCatalogStage&>(*stage);
    const size_t stageLinks = 4;
    EXPECT_EQ(ExpectNoOneCellDamageLoadsAnotherFile(SaveWhole(concreteStage), LoadsWholeInto<VKCCatalogStage>, stageLinks),
              0u);
    // The lists of a character's parts: a face part's feature points and expressions with their eye and
    // mouth parts, a body part's feature points.
    auto face = Named(content, VKCCatalogFacePart::Create());
    face->GetFeaturePointList()->AddItem(Named(content, CreateCatalogFeaturePoint()));
    for (int i = 0; i < 2; ++i) {
        auto expression = Named(content, CreateCatalogExpression());
        expression->GetEyeGroup()->AddItem(Named(content, CreateEyeExpressionPart()));
        expression->GetMouthGroup()->AddItem(Named(content, CreateMouthExpressionPart()));
        face->GetExpressionList()->AddItem(expression);
    }
    EXPECT_EQ(ExpectNoOneCellDamageLoadsAnotherFile(SaveWhole(*face), LoadsWholeInto<VKCCatalogFacePart>), 0u);
    auto body = Named(content, VKCCatalogBodyPart::Create());
    for (int i = 0; i < 2; ++i) body->GetFeaturePointList()->AddItem(Named(content, CreateCatalogFeaturePoint()));
    const size_t bodyLinks = 5;
    EXPECT_EQ(ExpectNoOneCellDamageLoadsAnotherFile(SaveWhole(*body), LoadsWholeInto<VKCCatalogBodyPart>, bodyLinks), 0u);
}

// A writer numbers the rows of items in the order it reaches them, so an item may name a row an item before
// it made (one object shared), never one an item after it makes: that row belongs to a later owner. Two
// characters, each with a motion, in a file of the writer's own layout.
TEST_F(VelkorBankCatalog, ARowOfALaterOwnerIsRefused) {
    const std::string bankCols = "[array(c, REF) for c in ('character', 'object', 'stage')]";
    const auto file = [&](const std::string& firstMotions, const std::string& secondMotions, const char* bankList,
                          const std::string& besides = "", const char* infoVersion = "1") {
        const auto character = [](int catalogRow, const std::string& motions) {
            return "i32s(" + std::to_string(catalogRow) + ") + u32(0) * 5 + " + motions + " + i32s(-1) + u32(0)";
        };
        return velkorfile::Fixture(
            "[" +
                std::regex_replace(CatalogInfoTable(4), std::regex("_info', 1,"), "_info', " + std::string(infoVersion) + ",") +
                ", tab('catalog_motion', 1, SCHEMAS['catalog_motion'], [i32s(1) + u32(0), i32s(3) + u32(0)]),"
                " tab('catalog_character', 1, " + kCharacterCols + ", [" + character(0, firstMotions) + ", " +
                character(2, secondMotions) + "]), tab('catalog_bank', 1, " + bankCols + ", [" + bankList +
                " + u32(0) * 2])" + besides + "]",
            "[]", KindHex(kCatalogKindBank));
    };
    const std::string one = "u32(1) + i32s(0)", two = "u32(1) + i32s(1)";
    struct Case {
        const char* name;
        Bytes bytes;
        int code;
    };
    const Case cases[] = {
        {"as written", file(one, two, "u32(2) + i32s(0, 1)"), -1},
        {"the second sharing the first one's motion", file(one, "u32(2) + i32s(1, 0)", "u32(2) + i32s(0, 1)"), -1},
        {"the first borrowing the second one's motion", file("u32(2) + i32s(0, 1)", two, "u32(2) + i32s(0, 1)"), 100},
        {"the characters listed out of their rows' order", file(one, two, "u32(2) + i32s(1, 0)"), 100},
        // A table of another version that reaches no item leaves the order as the writer's.
        {"the first borrowing, beside a name table of another version",
         file("u32(2) + i32s(0, 1)", two, "u32(2) + i32s(0, 1)", ", tab('name', 2, [single('uuid', UUID)], [])"), 100},
        // Nor does a table of the items' common data of another version: it reaches no item.
        {"as written, with common data of another version", file(one, two, "u32(2) + i32s(0, 1)", "", "2"), -1},
        {"the first borrowing, with common data of another version",
         file("u32(2) + i32s(0, 1)", two, "u32(2) + i32s(0, 1)", "", "2"), 100},
        // Nor does an item table of another version without rows, as the writer stores a kind the bank lacks.
        {"as written, beside an empty stage table of another version",
         file(one, two, "u32(2) + i32s(0, 1)", ", tab('catalog_stage', 2, SCHEMAS['catalog_stage'], [])"), -1},
        {"the first borrowing, beside an empty stage table of another version",
         file("u32(2) + i32s(0, 1)", two, "u32(2) + i32s(0, 1)", ", tab('catalog_stage', 2, SCHEMAS['catalog_stage'], [])"),
         100}};
    for (const auto& [name, bytes, code] : cases) {
        SCOPED_TRACE(name);
        VKCCatalogBank bank;
        EXPECT_EQ(CodeOf([&] { LoadBank(bank, bytes); }), code);
        EXPECT_EQ(bank.GetCharacters().size(), code == -1 ? 2u : 0u);
    }
    // Shared, the first one's motion is one object, and the two motions stay two rows at the next save.
    VKCCatalogBank bank;
    LoadBank(bank, cases[1].bytes);
    ASSERT_EQ(bank.GetCharacters().size(), 2u);
    const auto first = bank.GetCharacters()[0], second = bank.GetCharacters()[1];
    EXPECT_EQ(second->GetMotionGroup()->GetItem(1), first->GetMotionGroup()->GetItem(0));
    EXPECT_EQ(RowsOf(Checked(SaveBank(bank), kCatalogKindBank), "catalog_motion").size(), 2u);
}

// Two characters of one identifier in one bank: the load is refused and the bank left as it was, where it
// used to keep one of them and lose the other at the next save.
TEST_F(VelkorBankCatalog, TwoItemsOfOneIdentifierAreRefused) {
    const std::string bankCols = "[array(c, REF) for c in ('character', 'object', 'stage')]";
    const std::string sameInfo = "tab('catalog_catalog_info', 1, SCHEMAS['catalog_catalog_info'], [i32s(-1) + "
                                 "bytes.fromhex('6%031x' % 7) + s('') + i32s(-1) for i in range(2)])";
    const std::string tables = "[" + sameInfo + ", tab('catalog_character', 1, " + kCharacterCols + ", [" +
                               BareCharacter(0) + ", " + BareCharacter(1) + "]), tab('catalog_bank', 1, " + bankCols +
                               ", [u32(2) + i32s(0, 1) + u32(0) * 2])]";
    SharedBank shared(41);
    const auto before = Uuids(shared.bank);
    EXPECT_EQ(CodeOf([&] { LoadBank(shared.bank, velkorfile::Fixture(tables, "[]", KindHex(kCatalogKindBank))); }), 100);
    EXPECT_EQ(Uuids(shared.bank), before);
}

// The lists and links a writer always stores, refused in files of the library's own layout.
TEST_F(VelkorBankCatalog, ListsNamingARowTwiceOrNoneAreRefused) {
    const std::string bankCols = "[array(c, REF) for c in ('character', 'object', 'stage')]";
    const std::string twoCharacters = CatalogInfoTable(2) + ", tab('catalog_character', 1, " + kCharacterCols + ", [" +
                                      BareCharacter(0) + ", " + BareCharacter(1) + "])";
    const std::pair<const char*, std::string> fixtures[] = {
        {"a bank list naming a row twice",
         "[" + twoCharacters + ", tab('catalog_bank', 1, " + bankCols + ", [u32(3) + i32s(0, 1, 1) + u32(0) * 2])]"},
        {"a bank list holding -1",
         "[" + twoCharacters + ", tab('catalog_bank', 1, " + bankCols + ", [u32(2) + i32s(0, -1) + u32(0) * 2])]"},
        {"a group naming a row twice",
         "[" + CatalogInfoTable(2) + ", tab('catalog_motion', 1, SCHEMAS['catalog_motion'], [i32s(1) + u32(0)]),"
         " tab('catalog_character', 1, " + kCharacterCols + ", [i32s(0) + u32(0) * 5 + u32(2) + i32s(0, 0) +"
         " i32s(-1) + u32(0)]), tab('catalog_bank', 1, " + bankCols + ", [u32(1) + i32s(0) + u32(0) * 2])]"},
        {"a group holding -1",
         "[" + CatalogInfoTable(1) + ", tab('catalog_character', 1, " + kCharacterCols +
         ", [i32s(0) + u32(0) * 5 + u32(1) + i32s(-1) + i32s(-1) + u32(0)]),"
         " tab('catalog_bank', 1, " + bankCols + ", [u32(1) + i32s(0) + u32(0) * 2])]"},
        {"a character without catalog data",
         "[tab('catalog_character', 1, " + kCharacterCols + ", [i32s(-1) + u32(0) * 6 + i32s(-1) + u32(5)]),"
         " tab('catalog_bank', 1, " + bankCols + ", [u32(1) + i32s(0) + u32(0) * 2])]"}};
    SharedBank shared(39);
    const auto before = Uuids(shared.bank);
    for (const auto& [name, tables] : fixtures) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CodeOf([&] { LoadBank(shared.bank, velkorfile::Fixture(tables, "[]", KindHex(kCatalogKindBank))); }), 100);
        EXPECT_EQ(Uuids(shared.bank), before);
    }
}
