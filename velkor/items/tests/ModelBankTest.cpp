// The document's 3D model bank over real catalog items: its row and loader chain, the 3D data files of the
// loader rows, saves of an unchanged bank, syncs after adds and removes, and damaged or foreign rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/document/tests/CanvasItemTestKit.h"
#include "velkor/items/VKCCanvas3DModelBank.h"
#include "velkor/items/VKCCatalogItemBank.h"
#include "velkor/serialize/tests/VelkorBankTestKit.h"

namespace {

using namespace itemtest;
using velkorbank::Content;
using Velkor::VKCCanvas3DModelBank;
using Velkor::VKDUuid;

class ModelBankTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        Velkor::N3DMotionData::InstallCatalogCodec();
        Velkor::InstallCanvas3DModelBank();
    }

    static std::shared_ptr<VKCCanvas3DModelBank> ModelBank(ZTCanvasItemBank& bank) {
        auto model = std::dynamic_pointer_cast<VKCCanvas3DModelBank>(bank.GetModelBank());
        EXPECT_TRUE(model) << "no model bank of the 3D library";
        return model;
    }

    // The loader rows as kind|uuid|next, in chain order from the bank's first index.
    std::string Chain() {
        return Ask("WITH RECURSIVE c(id, n) AS (SELECT FirstLoaderIndex, 0 FROM Canvas3DModelBank UNION ALL "
                   "SELECT l.NextIndex, c.n + 1 FROM Canvas3DModelLoader l JOIN c ON l.MainId = c.id WHERE c.n < 20) "
                   "SELECT l.ModelType || '|' || l.ModelUuid || '|' || l.NextIndex FROM c JOIN Canvas3DModelLoader l "
                   "ON l.MainId = c.id ORDER BY c.n;\n");
    }

    Content content{184};
};

std::string Line(int32_t kind, const VKDUuid& uuid, uint32_t next) {
    return std::to_string(kind) + "|" + Narrow(uuid.ToString()) + "|" + std::to_string(next) + "\n";
}

std::vector<uint8_t> Unhex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

template <class Item>
std::vector<uint8_t> Saved(const Item& item) {
    Velkor::VKCBinaryExportStream out;
    item.SaveToStream(out);
    return out.GetBytes();
}

// One character, one 3D object and one stage in a new document, synced and saved.
struct ThreeModels {
    boost::intrusive_ptr<Velkor::VKCCatalogCharacter> character;
    boost::intrusive_ptr<Velkor::VKCCatalog3DObject> object;
    Velkor::VKDCatalogStagePtr stage;
};

ThreeModels SaveThree(const DBFile& file, Content& content, std::vector<uint32_t>& ids) {
    ThreeModels made;
    Document doc(file);
    auto model = std::dynamic_pointer_cast<VKCCanvas3DModelBank>(doc.bank->GetModelBank());
    made.character = velkorbank::Character(content, velkorbank::Motion(content, 1));
    made.object = velkorbank::Object3D(content, velkorbank::Motion(content, 1));
    auto form = velkorbank::Named(content, Velkor::VKCCatalogForm::Create());
    made.stage = velkorbank::Stage(content, form);
    // Added against the sync order.
    EXPECT_TRUE(model->AddRoom(made.stage));
    EXPECT_TRUE(model->AddSmallObject(made.object));
    EXPECT_TRUE(model->AddCharacter(made.character));
    EXPECT_FALSE(model->AddCharacter(made.character)) << "the same identifier twice";
    EXPECT_EQ(model->GetChangeCount(), 3);
    doc.bank->SyncModelLoaders();
    for (const auto& loader : model->GetLoaders()) ids.push_back(loader->GetMainId());
    SaveDocument(file, doc);
    return made;
}

} // namespace

TEST_F(ModelBankTest, ABankWithoutModelsWritesFirstIndexZeroAndNoLoaderRows) {
    {
        Document doc(file);
        auto model = ModelBank(*doc.bank);
        ASSERT_TRUE(model);
        EXPECT_NE(model->GetMainId(), 0u);
        doc.bank->SyncModelLoaders();
        SaveDocument(file, doc);
    }
    EXPECT_EQ(Ask("SELECT FirstLoaderIndex FROM Canvas3DModelBank;\n"
                  "SELECT count(*) FROM sqlite_master WHERE name = 'Canvas3DModelLoader';\n"
                  "SELECT ModelBankMainIndex = (SELECT MainId FROM Canvas3DModelBank) FROM CanvasItemBank;\n"),
              "0\n0\n1\n");
    OpenedDocument opened(file);
    ASSERT_TRUE(opened.read);
    auto model = ModelBank(opened.Bank());
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->GetLoaders().empty());
}

TEST_F(ModelBankTest, LoaderRowsHoldEachModelAsADataFileInSyncOrder) {
    std::vector<uint32_t> ids;
    const ThreeModels made = SaveThree(file, content, ids);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(Chain(), Line(0, made.character->GetUuid(), ids[1]) + Line(1, made.object->GetUuid(), ids[2]) +
                           Line(2, made.stage->GetUuid(), 0));
    const auto stored = Unhex(Ask("SELECT hex(ModelData) FROM Canvas3DModelLoader WHERE ModelType = 0;\n"));
    EXPECT_EQ(stored, Saved(*made.character));
    // The decoder reads the row's bytes as a whole character file.
    EXPECT_FALSE(velkorbank::RowsOf(velkorbank::Checked(stored, Velkor::kCatalogKindCharacter), "catalog_character").empty());

    OpenedDocument opened(file);
    ASSERT_TRUE(opened.read);
    auto model = ModelBank(opened.Bank());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->GetLoaders().size(), 3u);
    EXPECT_EQ(model->GetChangeCount(), 0);
    auto character = model->FindCharacter(made.character->GetUuid());
    auto object = model->FindSmallObject(made.object->GetUuid());
    auto stage = model->FindRoom(made.stage->GetUuid());
    ASSERT_TRUE(character && object && stage);
    EXPECT_EQ(Saved(dynamic_cast<const Velkor::VKCCatalogCharacter&>(*character)), Saved(*made.character));
    EXPECT_EQ(Saved(dynamic_cast<const Velkor::VKCCatalog3DObject&>(*object)), Saved(*made.object));
    EXPECT_EQ(Saved(dynamic_cast<const Velkor::VKCCatalogStage&>(*stage)), Saved(dynamic_cast<const Velkor::VKCCatalogStage&>(*made.stage)));
    EXPECT_FALSE(model->FindCharacter(made.object->GetUuid())) << "kinds keep their own collections";
}

TEST_F(ModelBankTest, AnUnchangedBankWritesNoRowsButAdvancesProgress) {
    std::vector<uint32_t> ids;
    SaveThree(file, content, ids);
    // A link to a missing row ends the chain where it stands; a rewrite would end it with 0.
    Ask("UPDATE Canvas3DModelLoader SET NextIndex = 999 WHERE NextIndex = 0;\n");
    const std::string before = ReadHost(file.host);
    auto progress = ZTProgress::Create(0, false);
    {
        OpenedDocument opened(file);
        EXPECT_FALSE(opened.read) << "the open tells of the link it could not follow";
        auto model = ModelBank(opened.Bank());
        ASSERT_TRUE(model);
        ProgressSetPosition(progress, 10);
        EXPECT_TRUE(model->Write(opened.db, false, progress));
        ASSERT_TRUE(opened.db.Close());
    }
    EXPECT_EQ(ProgressGetPosition(progress), 14);
    EXPECT_TRUE(ReadHost(file.host) == before) << "an unchanged model bank changed its file";
    EXPECT_EQ(Ask("SELECT count(*) FROM Canvas3DModelLoader WHERE NextIndex = 999;\n"), "1\n");
}

// A model the writer refuses (a mesh placed at NaN) is not written: the bank's write answers false and no
// loader row holds it, while the models beside it are written as ever.
TEST_F(ModelBankTest, AModelOfANumberThatIsNotFiniteIsNotWritten) {
    Document doc(file);
    auto model = ModelBank(*doc.bank);
    ASSERT_TRUE(model);
    auto object = velkorbank::Object3D(content, velkorbank::Motion(content, 1));
    Velkor::VKDPreset3DItem item = object->Get3DItem();
    std::vector<Velkor::VKDPresetMesh> meshes = item.GetMeshes();
    ASSERT_FALSE(meshes.empty());
    meshes[0].SetLocation(Velkor::VKDLocation(Velkor::V3d(0, std::nan(""), 0), Velkor::Quatd(1, 0, 0, 0)));
    item.SetMeshes(meshes);
    object->Set3DItem(item);
    auto character = velkorbank::Character(content, velkorbank::Motion(content, 1));
    EXPECT_TRUE(model->AddSmallObject(object));
    EXPECT_TRUE(model->AddCharacter(character));
    doc.bank->SyncModelLoaders();
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        doc.schemes->FlushRemovals(db, false);
        EXPECT_FALSE(doc.bank->Write(db, false, nullptr));
        doc.schemes->WriteSchemes(db, false);
        ASSERT_TRUE(db.Close());
    }
    EXPECT_EQ(Ask("SELECT count(*) FROM Canvas3DModelLoader WHERE ModelType = 1;\n"), "0\n");
    EXPECT_EQ(Unhex(Ask("SELECT hex(ModelData) FROM Canvas3DModelLoader WHERE ModelType = 0;\n")), Saved(*character));
}

// A save that a refused model made answer false is no save of it: the next save tries the model again,
// answering false while it is refused and writing it once it is mended, and the file holds it then.
TEST_F(ModelBankTest, AModelRefusedOnceIsWrittenByTheNextSaveOnceMended) {
    Document doc(file);
    auto model = ModelBank(*doc.bank);
    ASSERT_TRUE(model);
    auto object = velkorbank::Object3D(content, velkorbank::Motion(content, 1));
    const Velkor::VKDPreset3DItem good = object->Get3DItem();
    Velkor::VKDPreset3DItem item = good;
    std::vector<Velkor::VKDPresetMesh> meshes = item.GetMeshes();
    ASSERT_FALSE(meshes.empty());
    meshes[0].SetLocation(Velkor::VKDLocation(Velkor::V3d(0, std::nan(""), 0), Velkor::Quatd(1, 0, 0, 0)));
    item.SetMeshes(meshes);
    object->Set3DItem(item);
    EXPECT_TRUE(model->AddSmallObject(object));
    doc.bank->SyncModelLoaders();
    const auto save = [&] {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        doc.schemes->FlushRemovals(db, false);
        const bool written = doc.bank->Write(db, false, nullptr);
        doc.schemes->WriteSchemes(db, false);
        EXPECT_TRUE(db.Close());
        return written;
    };
    EXPECT_FALSE(save());
    EXPECT_FALSE(save()) << "the model is refused still";
    object->Set3DItem(good);
    EXPECT_TRUE(save());
    EXPECT_EQ(Unhex(Ask("SELECT hex(ModelData) FROM Canvas3DModelLoader WHERE ModelType = 1;\n")), Saved(*object));
}

TEST_F(ModelBankTest, ReadingCountsOnePerLoaderAfterTheBank) {
    std::vector<uint32_t> ids;
    SaveThree(file, content, ids);
    auto progress = ZTProgress::Create(0, false);
    ProgressSetPosition(progress, 100);
    OpenedDocument opened(file, true, progress);
    ASSERT_TRUE(opened.read);
    EXPECT_EQ(ProgressGetPosition(progress), 104);
}

TEST_F(ModelBankTest, AnAddedCharacterGetsOneNewRowLinkedFromTheCharacterBeforeIt) {
    std::vector<uint32_t> ids;
    const ThreeModels made = SaveThree(file, content, ids);
    auto added = velkorbank::Character(content, velkorbank::Motion(content, 1));
    {
        OpenedDocument opened(file);
        ASSERT_TRUE(opened.read);
        auto model = ModelBank(opened.Bank());
        ASSERT_TRUE(model);
        ASSERT_TRUE(model->AddCharacter(added));
        opened.Bank().SyncModelLoaders();
        ASSERT_EQ(model->GetLoaders().size(), 4u);
        opened.Bank().NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask("SELECT count(*) FROM Canvas3DModelLoader;\n"), "4\n");
    const std::string newId = Ask("SELECT MainId FROM Canvas3DModelLoader WHERE ModelUuid = '" +
                                  Narrow(added->GetUuid().ToString()) + "';\n");
    const std::string chain = Chain();
    // Characters in identifier order, then the object and the stage.
    const bool addedFirst = added->GetUuid() < made.character->GetUuid();
    const std::string expected =
        addedFirst ? "0|" + Narrow(added->GetUuid().ToString()) + "|" + std::to_string(ids[0]) + "\n" +
                         Line(0, made.character->GetUuid(), ids[1])
                   : "0|" + Narrow(made.character->GetUuid().ToString()) + "|" + newId +
                         "0|" + Narrow(added->GetUuid().ToString()) + "|" + std::to_string(ids[1]) + "\n";
    EXPECT_EQ(chain, expected + Line(1, made.object->GetUuid(), ids[2]) + Line(2, made.stage->GetUuid(), 0));
    EXPECT_EQ(Unhex(Ask("SELECT hex(ModelData) FROM Canvas3DModelLoader WHERE MainId = " + newId)), Saved(*added));
}

TEST_F(ModelBankTest, ARemovedStageLosesItsRowAndTheChainSkipsIt) {
    std::vector<uint32_t> ids;
    const ThreeModels made = SaveThree(file, content, ids);
    {
        OpenedDocument opened(file);
        ASSERT_TRUE(opened.read);
        auto model = ModelBank(opened.Bank());
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->RemoveRoom(made.stage->GetUuid()));
        EXPECT_TRUE(model->RemoveRoom(made.stage->GetUuid())) << "a remove succeeds whenever the catalog exists";
        EXPECT_EQ(model->GetChangeCount(), 2);
        opened.Bank().SyncModelLoaders();
        ASSERT_EQ(model->GetLoaders().size(), 2u);
        opened.Bank().NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Chain(), Line(0, made.character->GetUuid(), ids[1]) + Line(1, made.object->GetUuid(), 0));
    EXPECT_EQ(Ask("SELECT count(*) FROM Canvas3DModelLoader;\n"), "2\n");
}

TEST_F(ModelBankTest, ForeignKindsAndBadIdentifiers) {
    std::vector<uint32_t> ids;
    const ThreeModels made = SaveThree(file, content, ids);
    // The object's row becomes kind 5; the character's row loses its identifier text.
    Ask("UPDATE Canvas3DModelLoader SET ModelType = 5 WHERE ModelType = 1;\n"
        "UPDATE Canvas3DModelLoader SET ModelUuid = 'not a uuid' WHERE ModelType = 0;\n");
    {
        OpenedDocument opened(file);
        ASSERT_TRUE(opened.read);
        auto model = ModelBank(opened.Bank());
        ASSERT_TRUE(model);
        ASSERT_EQ(model->GetLoaders().size(), 3u);
        EXPECT_TRUE(model->GetLoaders()[0]->GetModelUuid().IsNil());
        EXPECT_TRUE(model->GetLoaders()[1]->HasUnknownModelKind());
        EXPECT_TRUE(model->FindCharacter(made.character->GetUuid())) << "the model reads whatever its identifier text";
        EXPECT_FALSE(model->FindSmallObject(made.object->GetUuid()));
        EXPECT_FALSE(model->FindCharacter(made.object->GetUuid()));
        opened.Bank().SyncModelLoaders();
        // The character gets a new loader, the stage keeps its own; kind 5 is let go.
        ASSERT_EQ(model->GetLoaders().size(), 2u);
        EXPECT_NE(model->GetLoaders()[0]->GetMainId(), ids[0]);
        EXPECT_EQ(model->GetLoaders()[1]->GetMainId(), ids[2]);
        opened.Bank().NotifyChanged();
        // Only a change of the bank's own makes it write its row and the new loader.
        EXPECT_TRUE(model->RemoveSmallObject(made.object->GetUuid()));
        opened.Save();
    }
    EXPECT_EQ(Ask("SELECT ModelType FROM Canvas3DModelLoader ORDER BY MainId;\n"
                  "SELECT count(*) FROM Canvas3DModelLoader WHERE MainId = " + std::to_string(ids[0]) + ";\n"),
              "5\n2\n0\n0\n");
    EXPECT_EQ(Chain(), Line(0, made.character->GetUuid(), ids[2]) + Line(2, made.stage->GetUuid(), 0));
}

// A loader whose model does not read back keeps its row, its bytes and its place in the chain through a
// sync and a save, as a loader of an unknown kind keeps its row: that row is the only copy of the model.
TEST_F(ModelBankTest, ALoaderWhoseModelDoesNotReadKeepsItsRowAndBytes) {
    std::vector<uint32_t> ids;
    const ThreeModels made = SaveThree(file, content, ids);
    Ask("UPDATE Canvas3DModelLoader SET ModelData = x'00112233445566778899' WHERE ModelType = 1;\n");
    const std::string kept = Ask("SELECT MainId || '|' || hex(ModelData) FROM Canvas3DModelLoader WHERE ModelType = 1;\n");
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        {
            OpenedDocument opened(file);
            ASSERT_TRUE(opened.read);
            auto model = ModelBank(opened.Bank());
            ASSERT_TRUE(model);
            ASSERT_EQ(model->GetLoaders().size(), cycle == 0 ? 3u : 2u);
            EXPECT_FALSE(model->FindSmallObject(made.object->GetUuid()));
            // A change of the bank's own makes it write its row and its chain.
            if (cycle == 0) {
                EXPECT_TRUE(model->RemoveRoom(made.stage->GetUuid()));
            }
            opened.Bank().SyncModelLoaders();
            opened.Bank().NotifyChanged();
            opened.Save();
        }
        EXPECT_EQ(Ask("SELECT MainId || '|' || hex(ModelData) FROM Canvas3DModelLoader WHERE ModelType = 1;\n"), kept);
        EXPECT_EQ(Chain(), Line(0, made.character->GetUuid(), ids[1]) + Line(1, made.object->GetUuid(), 0));
    }
}

TEST_F(ModelBankTest, ALoaderChainThatComesBackStopsAtTheRowAlreadyRead) {
    std::vector<uint32_t> ids;
    SaveThree(file, content, ids);
    Ask("UPDATE Canvas3DModelLoader SET NextIndex = " + std::to_string(ids[0]) + " WHERE MainId = " +
        std::to_string(ids[2]) + ";\n");
    auto progress = ZTProgress::Create(0, false);
    OpenedDocument opened(file, true, progress);
    EXPECT_FALSE(opened.read) << "the open tells of the link back";
    auto model = ModelBank(opened.Bank());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetLoaders().size(), 3u);
    EXPECT_EQ(ProgressGetPosition(progress), 4);
}

// A loader link back to a row read before, or to a row not there, hides the loaders after it: every open tells,
// and a save of the changed bank writes the link back, so the rows beyond stay reachable.
TEST_F(ModelBankTest, ALoaderLinkThatCannotBeFollowedIsToldAndKeptThroughASave) {
    std::vector<uint32_t> ids;
    SaveThree(file, content, ids);
    const std::string pristine = Ask("SELECT quote(ModelData) FROM Canvas3DModelLoader ORDER BY MainId;\n");
    for (const std::string& link : {std::to_string(ids[0]), std::to_string(ids[1]), std::string("999999")}) {
        SCOPED_TRACE(link);
        Ask("UPDATE Canvas3DModelLoader SET NextIndex = " + link + " WHERE MainId = " + std::to_string(ids[1]) + ";\n");
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            OpenedDocument opened(file);
            EXPECT_FALSE(opened.read) << "the open tells of the loaders it did not reach";
            auto model = ModelBank(opened.Bank());
            ASSERT_TRUE(model);
            EXPECT_EQ(model->GetLoaders().size(), 2u);
            // A change of the bank's own makes it write its row and its chain.
            EXPECT_TRUE(model->RemoveRoom(VKDUuid()));
            opened.Bank().SyncModelLoaders();
            opened.Bank().NotifyChanged();
            opened.Save();
            opened.db.Close();
            EXPECT_EQ(Ask("SELECT NextIndex FROM Canvas3DModelLoader WHERE MainId = " + std::to_string(ids[1]) + ";\n"),
                      link + "\n");
            EXPECT_EQ(Ask("SELECT quote(ModelData) FROM Canvas3DModelLoader ORDER BY MainId;\n"), pristine)
                << "every loader row stays";
        }
        Ask("UPDATE Canvas3DModelLoader SET NextIndex = " + std::to_string(ids[2]) + " WHERE MainId = " +
            std::to_string(ids[1]) + ";\n");
    }
}

TEST_F(ModelBankTest, MissingTablesAndRows) {
    std::vector<uint32_t> ids;
    SaveThree(file, content, ids);
    {
        // A missing middle row ends the chain after the first.
        Ask("DELETE FROM Canvas3DModelLoader WHERE MainId = " + std::to_string(ids[1]) + ";\n");
        OpenedDocument opened(file);
        auto model = ModelBank(opened.Bank());
        ASSERT_TRUE(model);
        EXPECT_EQ(model->GetLoaders().size(), 1u);
    }
    {
        Ask("DROP TABLE Canvas3DModelLoader;\n");
        OpenedDocument opened(file);
        auto model = ModelBank(opened.Bank());
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->GetLoaders().empty());
    }
    Ask("DELETE FROM Canvas3DModelBank;\n");
    OpenedDocument opened(file);
    // The bank's row is gone: the item bank makes a new, empty model bank on demand.
    auto model = ModelBank(opened.Bank());
    ASSERT_TRUE(model);
    EXPECT_NE(model->GetMainId(), ids[0]);
    EXPECT_TRUE(model->GetLoaders().empty());
}
