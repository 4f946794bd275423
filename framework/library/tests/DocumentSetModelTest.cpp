// The document set model: results of search passes, tag clouds, the relays of the document manager's
// events, and the folder-tree state file read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tags/FolderTagTreeLookups.h"
#include "framework/library/tests/DocumentTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/platform/PlatformServicesWin.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace documenttest;
using Set = ZTDocumentSetModel;

int32_t Japanese() { return 2; }

struct SSeen {
    std::string kind;
    std::vector<int32_t> serials;
    uint32_t listEmpty = 9, deleted = 9, mask = 0, affects = 9;
    int32_t row = -1;
};

class DocumentSetModelTest : public DocumentPackageTest {
protected:
    void SetUp() override {
        DocumentPackageTest::SetUp();
        fs::create_directories(root + "/pref");
        SetNamedString(PreferenceFolder.Get(), Win(root + "/pref"));
        CreatePreferenceManager();
        InstallPlatformServices();
        InstallResourceImageServices();
        SetResourceLanguage(&Japanese);
        ZTResourceManager::Create();
        manager = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                      Win(documents));
        manager->Initialize();
    }
    void TearDown() override {
        model.reset();
        manager.reset();
        DestroyPreferenceManager();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        DocumentPackageTest::TearDown();
    }
    void Make(const ZTDocumentSetAttribute& conditions = ZTDocumentSetAttribute()) {
        model = Set::Create(manager, conditions);
        model->GetEventSender().Connect([this](ZTEvent& event) {
            SSeen seen;
            const std::pair<ZTIdentifier*, const char*> names[] = {
                {&Set::ResultsRemovedEvent, "removed"},       {&Set::DocumentStatusChangedEvent, "status"},
                {&Set::CatalogChangedEvent, "catalog"},       {&Set::FolderTagsChangedEvent, "folders"},
                {&Set::DocumentChangedEvent, "document"},     {&Set::FolderTagsEditedEvent, "edited"},
                {&Set::FolderTagDeletedEvent, "deleted-row"}, {&Set::FolderTagsReloadedEvent, "reloaded"},
                {&Set::BeginWriteEvent, "begin"},             {&Set::EndWriteEvent, "end"}};
            for (const auto& [id, name] : names)
                if (event.GetKind() == id->Get()) seen.kind = name;
            auto& p = event.GetParameters();
            std::shared_ptr<std::vector<int32_t>> serials;
            if (p.GetValue(Set::SerialsParameter.Get(), serials) && serials) seen.serials = *serials;
            p.GetUIntValue(Set::ListEmptyParameter.Get(), seen.listEmpty);
            p.GetUIntValue(Set::DeletedParameter.Get(), seen.deleted);
            p.GetUIntValue(Set::ChangeMaskParameter.Get(), seen.mask);
            p.GetUIntValue(Set::AffectsSearchParameter.Get(), seen.affects);
            p.GetIntValue(Set::FolderTagRowKey.Get(), seen.row);
            events.push_back(seen);
            return 0u;
        });
    }
    // A document package whose catalog carries the tags given; its model as the manager reads it.
    std::shared_ptr<ZTDocumentModel> Document(const std::string& name, const std::vector<std::string>& tags,
                                              const std::vector<std::string>& systemTags) {
        const std::string dir = documents + "/" + name;
        MakeDocument(dir, name);
        EditFacts(dir, [&](SCatalogInfo& info) {
            info.tags = std::make_shared<ZTStringList>();
            for (const auto& t : tags) info.tags->push_back(std::make_shared<ZTString>(U16(t)));
            info.systemTags = std::make_shared<ZTStringList>();
            for (const auto& t : systemTags) info.systemTags->push_back(std::make_shared<ZTString>(U16(t)));
        });
        auto read = manager->ReadFolderRecord(Win(dir), ZTString());
        EXPECT_TRUE(read) << name;
        return read;
    }
    template <class Cloud>
    static std::string ShowCloud(const Cloud& cloud) {
        std::string out;
        for (const auto& e : cloud.GetEntries()) out += U8(e.item->GetName()) + "=" + std::to_string(e.count) + ";";
        return out;
    }
    std::shared_ptr<ZTDocumentManager> manager;
    std::shared_ptr<Set> model;
    std::vector<SSeen> events;
};

TEST_F(DocumentSetModelTest, SearchPassesKeepOrderAndSendOnlyWhatLeft) {
    Make();
    auto a = Document("a", {"blue"}, {"Favorite"});
    auto b = Document("b", {"Blue"}, {"favorite"});
    auto c = Document("c", {"blue", "red"}, {});
    model->BeginUpdate();
    EXPECT_EQ(model->AddResult(a), 0);
    EXPECT_EQ(model->AddResult(b), 1);
    EXPECT_EQ(model->AddResult(c), 2);
    EXPECT_EQ(model->AddResult(b), 1) << "marked already: neither list nor clouds change";
    model->EndUpdate();
    EXPECT_TRUE(events.empty());
    // User tags by case, system tags ignoring case.
    EXPECT_EQ(ShowCloud(model->GetTagCloud()), "blue=2;Blue=1;red=1;");
    EXPECT_EQ(ShowCloud(model->GetSystemTagCloud()), "Favorite=2;");
    EXPECT_TRUE(manager->FindEqualModel(*a)) << "handed to the manager's cache";

    // The same documents again: nothing sent.
    model->BeginUpdate();
    for (auto& m : {c, a, b}) model->AddResult(m);
    model->EndUpdate();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(model->GetResult(0), a) << "results keep the order they were first added in";

    // A pass without b.
    model->BeginUpdate();
    model->AddResult(a);
    model->AddResult(c);
    model->EndUpdate();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "removed");
    EXPECT_EQ(events[0].serials, std::vector<int32_t>{b->GetSerialNumber()});
    EXPECT_EQ(events[0].listEmpty, 0u);
    EXPECT_EQ(events[0].deleted, 0u);
    EXPECT_EQ(ShowCloud(model->GetTagCloud()), "blue=2;red=1;");
    EXPECT_EQ(model->FindResultBySerial(b->GetSerialNumber()), -1);
    EXPECT_THROW(model->GetResult(2), ZTException);
    EXPECT_THROW(model->GetResult(-1), ZTException);
}

TEST_F(DocumentSetModelTest, RemovingTheLastResultTellsWhetherTheListIsEmpty) {
    Make();
    auto a = Document("a", {"blue"}, {});
    auto b = Document("b", {"blue"}, {});
    model->BeginUpdate();
    model->AddResult(a);
    model->AddResult(b);
    model->EndUpdate();
    model->RemoveResults({a->GetSerialNumber(), 12345}, 1);
    ASSERT_EQ(events.size(), 1u) << "the manager's release while busy does not come back";
    EXPECT_EQ(events[0].serials, std::vector<int32_t>{a->GetSerialNumber()});
    EXPECT_EQ(events[0].listEmpty, 0u);
    EXPECT_EQ(events[0].deleted, 1u);
    EXPECT_EQ(ShowCloud(model->GetTagCloud()), "blue=1;");
    model->RemoveResults({b->GetSerialNumber()}, 0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].listEmpty, 1u);
    EXPECT_EQ(ShowCloud(model->GetTagCloud()), "");

    // The last one removed through RemoveResultAt: list-empty 0, deleted 1; the manager removes it.
    auto c = Document("c", {}, {});
    model->BeginUpdate();
    model->AddResult(c);
    model->EndUpdate();
    events.clear();
    EXPECT_TRUE(model->RemoveResultAt(0, 0, true, true, false));
    // The manager's write notices are relayed; its removal notice, raised while busy, does not come back.
    std::vector<SSeen> removed;
    for (const auto& e : events)
        if (e.kind == "removed") removed.push_back(e);
    events = removed;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].serials, std::vector<int32_t>{c->GetSerialNumber()});
    EXPECT_EQ(events[0].listEmpty, 0u);
    EXPECT_EQ(events[0].deleted, 1u);
    EXPECT_EQ(model->GetResultCount(), 0);
    EXPECT_FALSE(manager->FindEqualModel(*c)) << "the manager removed it";
    EXPECT_THROW(model->RemoveResultAt(0, 0, true, false, false), ZTException);
}

TEST_F(DocumentSetModelTest, ARemovalTheCatalogRefusesKeepsTheResult) {
    Make();
    auto a = Document("a", {"blue"}, {});
    model->BeginUpdate();
    model->AddResult(a);
    model->EndUpdate();
    const std::string rows = testkit::Sqlite3(documentCatalog, "SELECT COUNT(*) FROM DocumentModifier;\n", true);
    ASSERT_NE(rows, "0\n");
    // A second manager of the same catalog holds it writable: this one's removal cannot open it.
    auto other = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                     Win(documents));
    other->Initialize();
    ASSERT_EQ(other->OpenWritable(), 1);
    events.clear();
    EXPECT_FALSE(model->RemoveResultAt(0, 1, true, true, true)) << "the catalog refused";
    other->CloseWritable();
    for (const auto& e : events) EXPECT_NE(e.kind, "removed") << "nothing was removed";
    EXPECT_EQ(model->GetResultCount(), 1) << "the result stays";
    EXPECT_EQ(ShowCloud(model->GetTagCloud()), "blue=1;") << "and so do its tags";
    EXPECT_EQ(testkit::Sqlite3(documentCatalog, "SELECT COUNT(*) FROM DocumentModifier;\n", true), rows);
    EXPECT_TRUE(fs::exists(documents + "/a"));
}

TEST_F(DocumentSetModelTest, EveryManagerEventIsRelayedUnlessTheModelIsBusy) {
    Make();
    auto a = Document("a", {}, {});
    auto b = Document("b", {}, {});
    model->BeginUpdate();
    model->AddResult(a);
    model->AddResult(b);
    model->EndUpdate();
    using M = ZTDocumentManager;
    auto send = [&](ZTIdentifier& kind) {
        ZTEvent event(kind.Get());
        manager->GetEventSender().Send(event);
    };
    const std::pair<ZTIdentifier*, const char*> plain[] = {
        {&M::CatalogChangedEvent, "catalog"}, {&M::FolderTagsChangedEvent, "folders"},
        {&M::DocumentChangedEvent, "document"}, {&M::FolderTagsEditedEvent, "edited"},
        {&M::BeginWriteEvent, "begin"},        {&M::EndWriteEvent, "end"},
        {&Set::ManagerFolderTagsReloadedEvent, "reloaded"}};
    for (const auto& [kind, name] : plain) {
        events.clear();
        send(*kind);
        ASSERT_EQ(events.size(), 1u) << name;
        EXPECT_EQ(events[0].kind, name);
    }
    events.clear();
    manager->NotifyFolderTagRowDeleted(7);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "deleted-row");
    EXPECT_EQ(events[0].row, 7);

    // Removals and releases of results, with their deleted flags.
    events.clear();
    manager->SendDocumentsRemoved(std::make_shared<std::vector<int32_t>>(1, a->GetSerialNumber()));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].deleted, 1u);
    events.clear();
    ZTEvent released(M::ModelsReleasedEvent.Get());
    released.GetParameters().SetValue(M::DocumentModelsParameter.Get(),
                                      std::make_shared<std::vector<int32_t>>(1, b->GetSerialNumber()));
    manager->GetEventSender().Send(released);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].deleted, 0u);
    EXPECT_EQ(events[0].listEmpty, 1u);
    events.clear();
    send(M::DocumentsResetEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].serials.empty());
    EXPECT_EQ(events[0].listEmpty, 1u);
}

TEST_F(DocumentSetModelTest, StatusChangesConcerningTheConditionsOrAResultAreRelayed) {
    ZTDocumentSetAttribute withFolders;
    ZTFolderTagCloudItem folder;
    folder.SetTitle(ZTString("Comics"));
    withFolders.AppendFolderTags({std::make_shared<ZTFolderTagCloudItem>(folder)});
    for (const bool folderCondition : {false, true}) {
        events.clear();
        Make(folderCondition ? withFolders : ZTDocumentSetAttribute());
        auto a = Document(folderCondition ? "a2" : "a", {"blue"}, {});
        auto other = Document(folderCondition ? "o2" : "o", {}, {});
        model->BeginUpdate();
        model->AddResult(a);
        model->EndUpdate();
        manager->NotifyStatusChanged(*other, 0);
        EXPECT_TRUE(events.empty()) << "mask 0";
        manager->NotifyStatusChanged(*other, 0x8);
        if (!folderCondition) {
            EXPECT_TRUE(events.empty()) << "neither a result nor a folder-tag condition";
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_TRUE(events[0].serials.empty());
            EXPECT_EQ(events[0].affects, 1u);
            EXPECT_EQ(events[0].mask, 0x8u);
        }
        events.clear();
        manager->NotifyStatusChanged(*a, 0x20);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].serials, std::vector<int32_t>{a->GetSerialNumber()});
        EXPECT_EQ(events[0].affects, 0u);
        model.reset();
    }
}

TEST_F(DocumentSetModelTest, TheTreeStateIsSavedAsTagPathsAndRestoredSkippingDeletedFolders) {
    ZTFolderTagTrees trees;
    BuildDefaultDocumentFolderTagTrees(trees);
    auto make = [](const char* title) {
        auto item = std::make_shared<SFolderTagTreeItem>();
        item->title = std::make_shared<ZTString>(title);
        item->alternateTitle = item->title;
        item->uuid = std::make_shared<ZTUuid>();
        return item;
    };
    auto comics = make("Comics"), year = make("2024"), notes = make("Notes");
    AddFolderTagChild(comics, year, false);
    trees[2]->children.push_back(comics);
    trees[2]->children.push_back(notes);
    manager->SetFolderTagTrees(trees);
    Make();
    model->SetTagOpened(year, true);
    model->SetTagOpened(notes, true);
    model->SetTagSelected(comics, true);
    model->SetTagSelected(comics, true);
    EXPECT_EQ(model->GetSelectedTags().size(), 1u) << "one weak pointer per entry";
    ZTString title;
    std::shared_ptr<SFolderTagTreeItem> first;
    ASSERT_TRUE(model->GetFirstSelectedTag(title, first));
    EXPECT_EQ(U8(title), "Comics");
    model->SetSelectedTagsState(3);
    EXPECT_EQ(comics->selected, 3);

    const std::string state = root + "/pref/DocumentTree.pref";
    model->SaveTreeState(ZTString());  // nothing without a path
    EXPECT_FALSE(fs::exists(state));
    model->SaveTreeState(Win(state));
    EXPECT_EQ(testkit::Sqlite3(state, "SELECT TagPath FROM OpenedTag ORDER BY _ZT_ID;\n"), "Comics:2024\nNotes\n");
    EXPECT_EQ(testkit::Sqlite3(state, "SELECT TagPath FROM SelectedTag ORDER BY _ZT_ID;\n"), "Comics\n");

    // "Notes" was deleted meanwhile: it is skipped; an opened folder opens its ancestors.
    manager->RemoveFolderTagItem(notes);
    auto restored = Set::Create(manager, ZTDocumentSetAttribute());
    restored->LoadTreeState(Win(state));
    EXPECT_EQ(U8(restored->GetStateFilePath()), U8(Win(state)));
    std::vector<std::string> opened;
    for (const auto& weak : restored->GetOpenedTags())
        if (auto e = weak.lock()) opened.push_back(U8(*e->title));
    EXPECT_EQ(opened, (std::vector<std::string>{"2024", "Comics", U8(*trees[2]->title)}));
    ASSERT_EQ(restored->GetSelectedTags().size(), 1u);
    EXPECT_EQ(restored->GetSelectedTags()[0].lock(), comics);

    // Closing saves; nothing opened leaves an empty table.
    auto empty = Set::Create(manager, ZTDocumentSetAttribute());
    empty->LoadTreeState(Win(state));
    for (const auto& weak : std::vector<std::weak_ptr<SFolderTagTreeItem>>(empty->GetOpenedTags()))
        empty->SetTagOpened(weak.lock(), false);
    empty->Close();
    EXPECT_EQ(testkit::Sqlite3(state, "SELECT count(*) FROM OpenedTag;\n"), "0\n");
    EXPECT_EQ(testkit::Sqlite3(state, "SELECT TagPath FROM SelectedTag;\n"), "Comics\n");
}

TEST_F(DocumentSetModelTest, RefreshingTheTreeStateFollowsTheReloadedTrees) {
    ZTFolderTagTrees trees;
    BuildDefaultDocumentFolderTagTrees(trees);
    auto comics = std::make_shared<SFolderTagTreeItem>();
    comics->title = std::make_shared<ZTString>("Comics");
    comics->alternateTitle = comics->title;
    comics->uuid = std::make_shared<ZTUuid>();
    trees[2]->children.push_back(comics);
    manager->SetFolderTagTrees(trees);
    Make();
    model->RefreshTreeState(nullptr);
    ASSERT_EQ(model->GetSelectedTags().size(), 1u);
    EXPECT_EQ(model->GetSelectedTags()[0].lock(), trees[0]) << "nothing selected: the first marked tree";
    EXPECT_EQ(model->GetFolderTagTrees().size(), 3u);

    // The trees are rebuilt with new entries carrying the same identifiers.
    model->SetTagSelected(trees[0], false);
    model->SetTagSelected(comics, true);
    ZTFolderTagTrees rebuilt;
    for (const auto& t : trees) rebuilt.push_back(CloneFolderTagTreeItem(t));
    manager->SetFolderTagTrees(rebuilt);
    model->RefreshTreeState(nullptr);
    ASSERT_EQ(model->GetSelectedTags().size(), 1u);
    EXPECT_EQ(model->GetSelectedTags()[0].lock(), rebuilt[2]->children[1]) << "by UUID";
    EXPECT_EQ(model->GetOpenedTags().size(), 3u) << "the earlier opened entry re-mapped, the selection and its root";

    ZTFolderTagCloudItem tag;
    tag.SetTitle(U16(U8(*trees[2]->children[0]->title)));
    model->RefreshTreeState(std::make_shared<ZTFolderTagCloudItem>(tag));
    ASSERT_EQ(model->GetSelectedTags().size(), 1u);
    EXPECT_EQ(model->GetSelectedTags()[0].lock(), rebuilt[2]->children[0]);
}

} // namespace
