// Deleting materials of a set through the set controller: the confirmation box (answered by pressing its
// buttons), the query sent before each deletion, and the rows left in the catalog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/tests/MaterialSetAlertTestKit.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/AlertTestKit.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"
#include "win32compat/testing/TestInput.h"

namespace materialset {

namespace {

// Answers a deletion's query: records it, and answers with the values given.
class AskingController : public RecordingSetController {
public:
    static std::shared_ptr<AskingController> Create(const std::shared_ptr<ZTMaterialSetModel>& model) {
        auto controller = std::make_shared<AskingController>();
        ZTController::CompleteCreation(controller);
        controller->SetModel(model);
        return controller;
    }
    uint32_t HandleEvent(ZTEvent& event) override {
        if (event.GetKind() != kMaterialSetDeleteQueryEvent.Get()) return RecordingSetController::HandleEvent(event);
        std::shared_ptr<ZTMaterialModel> material;
        event.GetParameters().GetValue(kSearchModelKey.Get(), material);
        ZTString name;
        if (material) material->GetName(name);
        asked.push_back(U8(name));
        const size_t at = asked.size() - 1;
        event.GetParameters().SetUnsignedValue(kDeleteQueryAnswerKey.Get(), at < answers.size() ? answers[at] : 1);
        event.GetParameters().SetUnsignedValue(kDeleteQueryStopAskingKey.Get(), at + 1 == stopAfter ? 1 : 0);
        return 1;
    }
    std::vector<std::string> asked;
    std::vector<uint32_t> answers;
    size_t stopAfter = 0;
};

} // namespace

class MaterialSetDeletionTest : public MaterialSetAlertTest {
protected:
    void SetUp() override {
        MaterialSetAlertTest::SetUp();
        for (int i = 0; i < 11; ++i) AddMaterial("m" + std::to_string(i));
        MakeModel();
        asking = AskingController::Create(model);
        controller = asking;
        for (const auto& m : materials) {
            model->AddEntry(m);
            ids.push_back(m->GetSerialNumber());
        }
    }
    void ReleaseControllers() override { asking.reset(); }
    // The configuration rewritten with other cloud flags.
    void UsePreferencesAgain(uint32_t syncMaterial, uint32_t syncBackup) {
        auto record = std::make_shared<SAppConfig>();
        record->useCloudSync = syncMaterial || syncBackup;
        record->useCloudSyncMaterial = syncMaterial;
        record->useCloudSyncPrefBackup = syncBackup;
        WriteAppConfig(record);
    }
    std::vector<int32_t> First(size_t n) const { return std::vector<int32_t>(ids.begin(), ids.begin() + n); }
    std::string Rows() { return testkit::Sqlite3(catalog, "SELECT COUNT(*) FROM MaterialModifier;\n"); }

    std::shared_ptr<AskingController> asking;
    std::vector<int32_t> ids;
};

TEST_F(MaterialSetDeletionTest, TenMaterialsAreNamedInTheConfirmationAndNoKeepsThemAll) {
    Answer(NoCommand.Get());
    asking->DeleteMaterials(First(10));
    ASSERT_EQ(messages.size(), 1u);
    for (int i = 0; i < 10; ++i) EXPECT_NE(messages[0].find("'Item m" + std::to_string(i) + "'"), std::string::npos) << i;
    EXPECT_EQ(messages[0].find("'Item m10'"), std::string::npos);
    EXPECT_TRUE(asking->asked.empty()) << "nothing is asked before the confirmation";
    EXPECT_EQ(model->GetEntryCount(), 11);
    EXPECT_EQ(Rows(), "11\n");
}

TEST_F(MaterialSetDeletionTest, ElevenMaterialsAreCountedAndAStopToTheQuestionsDeletesTheRestUnasked) {
    asking->answers = {0, 1};
    asking->stopAfter = 2;
    Answer(YesCommand.Get());
    asking->DeleteMaterials(ids);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find("'Item m0'"), std::string::npos) << "more than ten: a count, not the names";
    EXPECT_EQ(asking->asked, (std::vector<std::string>{"Item m0", "Item m1"})) << "asked until it said stop";
    EXPECT_EQ(model->GetEntryCount(), 1) << "the first was refused";
    EXPECT_EQ(model->IndexOf(ids[0]), 0);
    EXPECT_EQ(Rows(), "1\n");
}

TEST_F(MaterialSetDeletionTest, TheNameListQuotesEachMaterialOnItsOwnLine) {
    LeaveLibraryNotWhole("an editing marker of a sibling is left by hand");
    ZTString text;
    asking->GetMaterialListText(text, {ids[1], -3, ids[0]});
    EXPECT_EQ(U8(text), "'Item m1'\r\n'Item m0'");
    EXPECT_EQ(asking->CanDeleteMaterials({}), 0);
    EXPECT_EQ(asking->CanDeleteMaterials({-3, -4}), 1) << "ids outside the set are passed over";
    EXPECT_EQ(asking->CanDeleteMaterials({ids[0], ids[1]}), 1);
    std::filesystem::create_directories(material + "/Plain/m1");
    testkit::Sqlite3(catalog, "SELECT 1;\n");
    { std::ofstream(material + "/Plain/m1/uuid.txt") << "x"; }
    materials[1]->Reload();
    EXPECT_EQ(asking->HasUuidMarker(ids[1]), 1);
    EXPECT_EQ(asking->CanDeleteMaterials({ids[0], ids[1]}), 0) << "a confirmed uuid marker keeps it";
}

TEST_F(MaterialSetDeletionTest, AMaterialSyncedToTheCloudIsWarnedAboutAndListedForTheCloudPass) {
    UsePreferencesAgain(1, 0);
    {
        ZTCatalogData d;
        const ZTString path = Win(material + "/Plain/m3");
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        SCatalogCloudInfo cloud;
        cloud.contentId = ZTString("c-77");
        ASSERT_EQ(d.WriteCloudInfo(cloud), 1);
        ASSERT_TRUE(d.Save());
    }
    Answer(YesCommand.Get());
    asking->DeleteMaterials({ids[2], ids[3]});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find("'Item m2'"), std::string::npos) << "the cloud warning, not the name list";
    EXPECT_EQ(model->GetEntryCount(), 9);
    std::vector<std::shared_ptr<ZTString>> listed;
    ReadCatalogCloudUpdateList(listed, false);
    std::vector<std::string> names;
    for (const auto& entry : listed) names.push_back(entry ? U8(*entry) : "");
    EXPECT_EQ(names, (std::vector<std::string>{"m2", "m3"})) << "each deleted material for the next cloud pass";
}

TEST_F(MaterialSetDeletionTest, ADeletionTheCatalogRefusesKeepsTheEntriesSaysSoAndListsNothingForTheCloud) {
    UsePreferencesAgain(1, 0);
    {
        ZTCatalogData d;
        const ZTString path = Win(material + "/Plain/m3");
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        SCatalogCloudInfo cloud;
        cloud.contentId = ZTString("c-77");
        ASSERT_EQ(d.WriteCloudInfo(cloud), 1);
        ASSERT_TRUE(d.Save());
    }
    // A second manager of the same catalog holds it writable.
    auto other = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(folderTags), Win(common), Win(material));
    other->Initialize();
    ASSERT_EQ(other->OpenWritable(), 1);
    Answer(YesCommand.Get());
    Answer(OkCommand.Get());
    asking->DeleteMaterials({ids[2], ids[3]});
    other->CloseWritable();
    ASSERT_EQ(messages.size(), 2u) << "the question, then the refusal";
    EXPECT_NE(messages[1].find("could not be deleted"), std::string::npos) << messages[1];
    EXPECT_EQ(model->GetEntryCount(), 11) << "both entries stay";
    EXPECT_EQ(Rows(), "11\n");
    std::vector<std::shared_ptr<ZTString>> listed;
    ReadCatalogCloudUpdateList(listed, false);
    EXPECT_TRUE(listed.empty()) << "nothing was removed, so nothing goes to the cloud pass";
}

// How a package of the selection is broken: its folder gone, or its catalog files unreadable.
enum class Breakage { kFolderRemoved, kCatalogDamaged };

struct SBrokenCase {
    size_t place;        // of the broken one among m0..m3
    uint32_t syncMaterial, syncBackup;
    Breakage breakage;
};

class MaterialSetBrokenDeletionTest : public MaterialSetDeletionTest,
                                      public ::testing::WithParamInterface<SBrokenCase> {
protected:
    void Break(const std::string& name, Breakage breakage) {
        const std::string dir = material + "/Plain/" + name;
        if (breakage == Breakage::kFolderRemoved) {
            std::filesystem::remove_all(dir);
        } else {
            for (const auto& file : std::filesystem::directory_iterator(dir))
                if (file.path().stem() == "catalog") std::ofstream(file.path(), std::ios::trunc) << "not a catalog";
        }
        ZTCatalogData d;
        const ZTString path = Win(dir);
        ASSERT_NE(d.Open(&path, 1, ZTString()), 1) << name << " still opens";
    }
};

// A package whose folder is gone is refused by the catalog and named in the box; one whose catalog files
// cannot be read is deleted. Either way the sound ones go and nothing is left untold.
TEST_P(MaterialSetBrokenDeletionTest, EverySoundMaterialGoesAndTheBrokenOneGoesOrIsNamed) {
    const SBrokenCase c = GetParam();
    const bool brokenKept = c.breakage == Breakage::kFolderRemoved;
    UsePreferencesAgain(c.syncMaterial, c.syncBackup);
    const std::string broken = "m" + std::to_string(c.place);
    Break(broken, c.breakage);
    if (brokenKept) LeaveLibraryNotWhole("the broken package's folder is taken away by hand");
    Answer(YesCommand.Get());
    if (brokenKept) Answer(OkCommand.Get());
    asking->DeleteMaterials(First(4));
    for (size_t i = 0; i < 4; ++i) {
        if (i == c.place) continue;
        EXPECT_LT(model->IndexOf(ids[i]), 0) << "the sound m" << i << " goes";
    }
    EXPECT_EQ(model->IndexOf(ids[c.place]) >= 0, brokenKept);
    if (brokenKept) {
        ASSERT_EQ(messages.size(), 2u) << "the question, then the box that tells what was left";
        EXPECT_NE(messages[1].find("could not be deleted"), std::string::npos) << messages[1];
        EXPECT_NE(messages[1].find("'Item " + broken + "'"), std::string::npos) << messages[1];
        for (size_t i = 0; i < 4; ++i) {
            if (i == c.place) continue;
            EXPECT_EQ(messages[1].find("'Item m" + std::to_string(i) + "'"), std::string::npos) << "m" << i << " went";
        }
    } else {
        ASSERT_EQ(messages.size(), 1u) << "the question only: nothing was left";
    }
    EXPECT_EQ(model->GetEntryCount(), brokenKept ? 8 : 7);
    EXPECT_EQ(Rows(), brokenKept ? "8\n" : "7\n") << "the catalog rows follow the entries";
    std::vector<std::shared_ptr<ZTString>> listed;
    ReadCatalogCloudUpdateList(listed, false);
    std::vector<std::string> names;
    for (const auto& entry : listed) names.push_back(entry ? U8(*entry) : "");
    std::vector<std::string> expected;
    if (c.syncMaterial) {
        for (size_t i = 0; i < 4; ++i)
            if (i != c.place) expected.push_back("m" + std::to_string(i));
    }
    EXPECT_EQ(names, expected) << "the cloud pass hears of the sound ones only";
}

std::vector<SBrokenCase> BrokenCases() {
    std::vector<SBrokenCase> cases;
    for (Breakage breakage : {Breakage::kFolderRemoved, Breakage::kCatalogDamaged})
        for (const auto& [material, backup] : {std::pair{0u, 0u}, std::pair{1u, 0u}, std::pair{0u, 1u}})
            for (size_t place = 0; place < 4; ++place) cases.push_back({place, material, backup, breakage});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPlaceAndCloudSetting, MaterialSetBrokenDeletionTest, ::testing::ValuesIn(BrokenCases()),
                         [](const ::testing::TestParamInfo<SBrokenCase>& info) {
                             const SBrokenCase& c = info.param;
                             return std::string(c.breakage == Breakage::kFolderRemoved ? "Removed" : "Damaged") +
                                    "At" + std::to_string(c.place) +
                                    (c.syncMaterial ? "MaterialSync" : c.syncBackup ? "BackupSync" : "NoSync");
                         });

} // namespace materialset
