// The material set model over materials registered in a real catalog: entries and their current flags,
// the tag clouds, the removal events, and the manager's notices relayed.
#include <gtest/gtest.h>

#include <thread>

#include "framework/library/tests/MaterialSetTestKit.h"
#include "testkit/SqliteTool.h"

namespace materialset {

namespace {

std::string Cloud(const ZTMaterialSetModel::TagCloud& cloud) {
    std::string out;
    for (const auto& e : cloud.GetEntries()) out += (out.empty() ? "" : ",") + U8(e.item->GetName()) + ":" + std::to_string(e.count);
    return out;
}

std::string Cloud(const ZTMaterialSetModel::SystemTagCloud& cloud) {
    std::string out;
    for (const auto& e : cloud.GetEntries()) out += (out.empty() ? "" : ",") + U8(e.item->GetName()) + ":" + std::to_string(e.count);
    return out;
}

} // namespace

class MaterialSetModelTest : public MaterialSetTest {
protected:
    void SetUp() override {
        MaterialSetTest::SetUp();
        AddMaterial("a", {"cat", "dog"}, {"Brush"});
        AddMaterial("b", {"cat"}, {"brush", "Tone"});
        AddMaterial("c");
        MakeModel();
    }
    int32_t Id(size_t i) const { return materials[i]->GetSerialNumber(); }
};

TEST_F(MaterialSetModelTest, EntriesAreKeyedByIdAndCountTheirTagsWhileCurrent) {
    int32_t reactivated = 0;
    EXPECT_EQ(model->AddEntry(materials[0], reactivated), 0);
    EXPECT_EQ(model->AddEntry(materials[1], reactivated), 1);
    EXPECT_EQ(reactivated, 0);
    EXPECT_EQ(Cloud(model->GetTagCloud()), "cat:2,dog:1");
    EXPECT_EQ(Cloud(model->GetSystemTagCloud()), "Brush:2,Tone:1") << "system tags match ignoring case";
    // Present and current: the index, nothing else.
    EXPECT_EQ(model->AddEntry(materials[0], reactivated), 0);
    EXPECT_EQ(reactivated, 0);
    EXPECT_EQ(Cloud(model->GetTagCloud()), "cat:2,dog:1");
    EXPECT_EQ(model->IndexOf(Id(1)), 1);
    EXPECT_EQ(model->IndexOf(-5), -1);
    EXPECT_THROW(model->GetEntry(2), ZTException);
    EXPECT_THROW(model->GetEntry(-1), ZTException);
    ZTString path, key;
    materials[1]->GetPath(path);
    materials[1]->GetMaterialUuid(key);
    EXPECT_EQ(model->FindEntry(path, key), 1);
    EXPECT_EQ(model->FindEntry(path, ZTString("it-a")), -1);

    // A new search: nothing current, empty clouds; present but not current comes back reactivated.
    model->BeginUpdate();
    EXPECT_EQ(Cloud(model->GetTagCloud()), "");
    ZTMaterialModelList current;
    model->GetCurrentEntries(current);
    EXPECT_TRUE(current.empty());
    EXPECT_EQ(model->AddEntry(materials[1], reactivated), 1);
    EXPECT_EQ(reactivated, 1);
    EXPECT_EQ(Cloud(model->GetTagCloud()), "cat:1");
    model->GetCurrentEntries(current);
    EXPECT_EQ(current, ZTMaterialModelList{materials[1]});

    // The stale entry goes; the event names it and the set is not empty.
    model->RemoveStaleEntries();
    EXPECT_EQ(Events(), "removed");
    EXPECT_EQ(model->GetEntryCount(), 1);
    model->RemoveStaleEntries();
    EXPECT_EQ(Events(), "") << "nothing stale, nothing published";
}

TEST_F(MaterialSetModelTest, RemovalsPublishTheirIdsWithTheEmptyAndDeletedFlags) {
    for (const auto& m : materials) model->AddEntry(m);
    model->RemoveEntries({Id(2), -7, Id(0)}, 1);
    ASSERT_EQ(Events(), "removed");
    EXPECT_EQ(Cloud(model->GetTagCloud()), "cat:1");
    model->RemoveEntries({-7}, 1);
    EXPECT_EQ(Events(), "") << "no id in the set: nothing published";

    model->RemoveAllEntries();
    model->RemoveAllEntries();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Removal(records[0].second), "[] empty 1 deleted 0");
    EXPECT_EQ(Removal(records[1].second), "[] empty 1 deleted 0") << "published even for an empty set";
    Events();

    model->BeginUpdate();
    for (const auto& m : materials) model->AddEntry(m);
    model->BeginUpdate();
    model->RemoveStaleEntries();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Removal(records[0].second), "[" + std::to_string(Id(0)) + " " + std::to_string(Id(1)) + " " +
                                              std::to_string(Id(2)) + "] empty 1 deleted 0");
}

TEST_F(MaterialSetModelTest, TheManagersNoticesAreRelayedAndItsReleasesShrinkTheSet) {
    for (const auto& m : materials) model->AddEntry(m);
    for (auto* kind : {&MaterialAddedEvent, &MaterialsReloadEvent, &MaterialSetResetEvent, &FolderTagsRebuiltEvent,
                       &FolderTagTreeChangedEvent, &CatalogWriteBeginEvent, &CatalogWriteEndEvent}) {
        ZTEvent e(kind->Get());
        EXPECT_EQ(manager->GetEventSender().Send(e), 0u) << "the model never takes the manager's event";
    }
    EXPECT_EQ(Events(), "added,updated,reloaded,folders,edited,begin,end");
    manager->SendFolderTagContentsRemovedEvent(4);
    ASSERT_EQ(Events(), "notice");

    // A change of a material in the set names it; of one outside, only when it may touch the conditions.
    manager->SendMaterialChangedEvent(*materials[1], 0x2);
    ASSERT_EQ(records.size(), 1u);
    std::shared_ptr<ZTMaterialIdList> ids;
    uint32_t bits = 0, hit = 9;
    records[0].second.GetParameters().GetValue(ZTMaterialSetModel::kMaterialSetIdsKey.Get(), ids);
    records[0].second.GetParameters().GetUIntValue(ZTMaterialSetModel::kMaterialSetChangeBitsKey.Get(), bits);
    records[0].second.GetParameters().GetUIntValue(ZTMaterialSetModel::kMaterialSetConditionHitKey.Get(), hit);
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, ZTMaterialIdList{Id(1)});
    EXPECT_EQ(bits, 0x2u);
    EXPECT_EQ(hit, 0u);
    Events();
    model->RemoveEntries({Id(2)}, 0);
    Events();
    manager->SendMaterialChangedEvent(*materials[2], 0x2);
    EXPECT_EQ(Events(), "") << "outside the set and no tag condition";
    ZTTagCloudItem tag;
    tag.SetName(U16("cat"));
    model->GetConditions()->AddTag(tag);
    manager->SendMaterialChangedEvent(*materials[2], 0x2);
    EXPECT_EQ(Events(), "changed") << "the tag condition may be hit";

    // Models dropped from the manager's cache leave the set; while the model itself releases, they do not.
    std::vector<int32_t> released{Id(0)};
    ZTEvent e(ModelsReleasedEvent.Get());
    e.GetParameters().SetValue(ModelSerialsParameter.Get(), std::make_shared<std::vector<int32_t>>(released));
    manager->GetEventSender().Send(e);
    EXPECT_EQ(model->IndexOf(Id(0)), -1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Removal(records[0].second), "[" + std::to_string(Id(0)) + "] empty 0 deleted 0");
    Events();
    ZTEvent cleared(ModelsClearedEvent.Get());
    manager->GetEventSender().Send(cleared);
    EXPECT_EQ(model->GetEntryCount(), 0);
    EXPECT_EQ(Events(), "removed");
}

TEST_F(MaterialSetModelTest, DeletingTheLastEntryRemovesItsRowsAndPublishesNotEmpty) {
    UsePreferences();
    model->AddEntry(materials[2]);
    const int32_t id = Id(2);
    model->DeleteEntry(0, 1, 1, 0, 1);
    EXPECT_EQ(model->GetEntryCount(), 0);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(Removal(records[2].second), "[" + std::to_string(id) + "] empty 0 deleted 1");
    EXPECT_EQ(Events(), "begin,end,removed") << "the manager's removal notice, sent while busy, is not relayed again";
    EXPECT_THROW(model->DeleteEntry(0, 1, 1, 0, 1), ZTException);
    EXPECT_EQ(testkit::Sqlite3(catalog, "SELECT COUNT(*) FROM MaterialModifier WHERE MaterialName = 'Cat c';\n"),
              "0\n");
}

TEST_F(MaterialSetModelTest, AManagerNoticeFromAnotherThreadIsAnsweredOnTheUIThread) {
    model->AddEntry(materials[0]);
    std::thread other([&] {
        ZTEvent e(CatalogWriteBeginEvent.Get());
        manager->GetEventSender().Send(e);
    });
    other.join();
    EXPECT_EQ(Events(), "") << "not on the writer's thread";
    window->PumpUntil([&] { return !records.empty(); }, "the posted notice");
    EXPECT_EQ(Events(), "begin");
}

} // namespace materialset
