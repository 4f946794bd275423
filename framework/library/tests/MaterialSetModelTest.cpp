// The material set model over materials registered in a real catalog: entries and their current flags,
// the tag clouds, the removal events, and the manager's notices relayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "framework/library/tests/MaterialSetTestKit.h"
#include "testkit/SqliteTool.h"

namespace materialset {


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

TEST_F(MaterialSetModelTest, ADeletionTheCatalogRefusesKeepsTheEntry) {
    UsePreferences();
    model->AddEntry(materials[1]);
    // A second manager of the same catalog holds it writable: this one's removal cannot open it.
    auto other = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(folderTags), Win(common), Win(material));
    other->Initialize();
    ASSERT_EQ(other->OpenWritable(), 1);
    Events();
    EXPECT_FALSE(model->DeleteEntry(0, 1, 1, 0, 1)) << "the catalog refused";
    other->CloseWritable();
    EXPECT_EQ(Events().find("removed"), std::string::npos) << "nothing was removed";
    EXPECT_EQ(model->GetEntryCount(), 1) << "the entry stays";
    EXPECT_EQ(Cloud(model->GetTagCloud()), "cat:1") << "and so do its tags";
    EXPECT_EQ(testkit::Sqlite3(catalog, "SELECT COUNT(*) FROM MaterialModifier WHERE MaterialName = 'Item b';\n"),
              "1\n");
    EXPECT_TRUE(std::filesystem::exists(material + "/Plain/b"));
}

TEST_F(MaterialSetModelTest, DeletingTheLastEntryRemovesItsRowsAndPublishesNotEmpty) {
    UsePreferences();
    model->AddEntry(materials[2]);
    const int32_t id = Id(2);
    EXPECT_TRUE(model->DeleteEntry(0, 1, 1, 0, 1));
    EXPECT_EQ(model->GetEntryCount(), 0);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(Removal(records[2].second), "[" + std::to_string(id) + "] empty 0 deleted 1");
    EXPECT_EQ(Events(), "begin,end,removed") << "the manager's removal notice, sent while busy, is not relayed again";
    EXPECT_THROW(model->DeleteEntry(0, 1, 1, 0, 1), ZTException);
    EXPECT_EQ(testkit::Sqlite3(catalog, "SELECT COUNT(*) FROM MaterialModifier WHERE MaterialName = 'Item c';\n"),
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

namespace materialset {

namespace {

std::shared_ptr<SFolderTagTreeItem> Node(const char* title, std::initializer_list<std::shared_ptr<SFolderTagTreeItem>> kids = {}) {
    auto node = std::make_shared<SFolderTagTreeItem>();
    node->title = std::make_shared<ZTString>(U16(title));
    node->alternateTitle = node->title;
    node->uuid = std::make_shared<ZTUuid>();
    node->children = kids;
    return node;
}

// A deep copy with the same uuids, as a rebuilt tree has.
std::shared_ptr<SFolderTagTreeItem> Copy(const std::shared_ptr<SFolderTagTreeItem>& node) {
    auto copy = std::make_shared<SFolderTagTreeItem>(*node);
    copy->uuid = std::make_shared<ZTUuid>(*node->uuid);
    copy->children.clear();
    for (const auto& kid : node->children) copy->children.push_back(Copy(kid));
    return copy;
}

std::string Titles(const ZTMaterialSetModel::FolderTagRefs& refs) {
    std::string out;
    for (const auto& weak : refs) {
        auto node = weak.lock();
        out += (out.empty() ? "" : ",") + (node ? U8(*node->title) : std::string("<gone>"));
    }
    return out;
}

} // namespace

class MaterialSetFolderTagTest : public MaterialSetTest {
protected:
    void SetUp() override {
        MaterialSetTest::SetUp();
        deep = Node("Deep");
        inner = Node("Inner", {deep});
        top = Node("Top", {inner});
        other = Node("Other");
        all = Node("All", {top, other});
        all->IsRoot = 1;
        manager->SetFolderTagTree({all});
        MakeModel();
        stateFile = Win(root + "/state.pref");
    }
    std::shared_ptr<SFolderTagTreeItem> all, top, inner, deep, other;
    ZTString stateFile;
};

TEST_F(MaterialSetFolderTagTest, SelectingANestedFolderTagOpensEveryAncestor) {
    model->RefreshFolderTags(deep);
    EXPECT_EQ(Titles(model->GetSelectedFolderTags()), "Deep");
    EXPECT_EQ(Titles(model->GetOpenedFolderTags()), "Deep,Inner,Top,All");
    ZTString path;
    std::shared_ptr<SFolderTagTreeItem> node;
    ASSERT_EQ(model->GetSelectedFolderTag(path, node), 1);
    EXPECT_EQ(node, deep);
    EXPECT_EQ(U8(path), "Top:Inner:Deep");
    model->MarkOpenedFolderTags(1);
    model->MarkSelectedFolderTags(1);
    EXPECT_EQ(inner->expanded, 1);
    EXPECT_EQ(other->expanded, 0);
    EXPECT_EQ(deep->selected, 1);

    // The manager rebuilds its tree: the same folder tags are found again by uuid in the new nodes.
    auto rebuilt = Copy(all);
    manager->SetFolderTagTree({rebuilt});
    model->RefreshFolderTags(nullptr);
    ASSERT_EQ(model->GetSelectedFolderTag(path, node), 1);
    EXPECT_EQ(node, rebuilt->children[0]->children[0]->children[0]);
    EXPECT_EQ(Titles(model->GetOpenedFolderTags()), "Deep,Inner,Top,All");

    // A folder tag dropped from the tree drops out; without a selection the built-in root is selected.
    rebuilt->children[0]->children[0]->children.clear();
    auto pruned = Copy(rebuilt);
    manager->SetFolderTagTree({pruned});
    model->RefreshFolderTags(nullptr);
    EXPECT_EQ(Titles(model->GetSelectedFolderTags()), "All");
    EXPECT_EQ(Titles(model->GetOpenedFolderTags()), "Inner,Top,All");
}

TEST_F(MaterialSetFolderTagTest, TheStateFileKeepsOpenedAndSelectedFolderTagsByPath) {
    model->RefreshFolderTags(inner);
    model->SetFolderTagOpened(other, 1);
    model->SetFolderTagOpened(other, 1);
    model->SaveFolderTagState(stateFile);

    auto again = ZTMaterialSetModel::Create(manager, ZTMaterialSetAttribute());
    again->SetStateFile(stateFile);
    EXPECT_EQ(Titles(again->GetSelectedFolderTags()), "Inner");
    EXPECT_EQ(Titles(again->GetOpenedFolderTags()), "Inner,Top,All,Other") << "each opened one with its ancestors";

    // A selected path that no longer exists selects nothing; the next refresh picks the root.
    again->SetFolderTagSelected(deep, 1);
    again->SetFolderTagSelected(inner, 0);
    again->Close();  // saves to the state file
    top->children.clear();
    auto third = ZTMaterialSetModel::Create(manager, ZTMaterialSetAttribute());
    third->SetStateFile(stateFile);
    EXPECT_EQ(Titles(third->GetSelectedFolderTags()), "");
    third->RefreshFolderTags(nullptr);
    EXPECT_EQ(Titles(third->GetSelectedFolderTags()), "All");

    // A store that cannot be opened changes nothing and throws nothing.
    third->LoadFolderTagState(Win(root + "/missing/dir/state.pref"));
    third->SaveFolderTagState(ZTString());
}

} // namespace materialset
