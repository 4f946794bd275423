#pragma once
// A material catalog on disk for the set model and set controller tests: package folders registered
// through the manager, tags written into their facts, the job thread and the UI thread's message pump,
// and a set controller that records what reaches its hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/lists/ZTMaterialSetController.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "framework/net/CloudFeature.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Paths.h"

namespace materialset {

using namespace Zantor;
using materialpackage::MaterialCatalogTest;
using packagetest::List;
using packagetest::U16;
using packagetest::U8;

// One hook call as the test controller saw it.
struct SBlock {
    std::vector<int32_t> indexes;
    std::vector<int32_t> isNew;
    int32_t isLast = 0;
    int32_t returned = 0, remaining = 0, total = 0;
};

inline std::string Cloud(const ZTMaterialSetModel::TagCloud& cloud) {
    std::string out;
    for (const auto& e : cloud.GetEntries())
        out += (out.empty() ? "" : ",") + U8(e.item->GetName()) + ":" + std::to_string(e.count);
    return out;
}

inline std::string Cloud(const ZTMaterialSetModel::SystemTagCloud& cloud) {
    std::string out;
    for (const auto& e : cloud.GetEntries())
        out += (out.empty() ? "" : ",") + U8(e.item->GetName()) + ":" + std::to_string(e.count);
    return out;
}

// Another process holding a catalog's lock as its writer would: python3 takes the lock file of key with
// flock, exclusively (waiting while this process holds a side of it), answers "held", and lets go at
// "release" or at the end of its input. The process is killed when the object goes first.
class OtherProcessCatalogLock {
public:
    static constexpr int kLimitMs = 30000;
    explicit OtherProcessCatalogLock(const char* key) : m_child("catalog_lock_holder", {LockFilePath(key)}) {}
    // True once the other process holds the lock; a failure naming the wait when it did not come in time.
    bool AwaitHeld() { return Await("held"); }
    bool Release() {
        m_child.Send("release");
        const bool released = Await("released");
        m_child.Wait();
        return released;
    }
    static std::string LockFilePath(const char* key) {
        ZTString path = GetInterProcessFolder();
        AppendPath(path, GetInterProcessLockName(ZTString(key)));
        return w32c::ToUnixPath(path.GetView(), false);
    }

private:
    bool Await(const std::string& expected) {
        std::string line;
        if (m_child.Receive(line, kLimitMs) && line == expected) return true;
        ADD_FAILURE() << "the other process answered \"" << line << "\" instead of \"" << expected << "\"";
        return false;
    }
    testkit::ChildProcess m_child;
};

class RecordingSetController : public ZTMaterialSetController {
public:
    static std::shared_ptr<RecordingSetController> Create(const std::shared_ptr<ZTMaterialSetModel>& model) {
        auto controller = std::make_shared<RecordingSetController>();
        ZTController::CompleteCreation(controller);
        controller->SetModel(model);
        return controller;
    }
    void OnSearchStarted(int32_t arg) override { started.push_back(arg); }
    void OnResultCountKnown(int32_t count) override { counts.push_back(count); }
    void OnResultsAdded(const SSearchResultMaterialBlock& block) override {
        SBlock b;
        if (block.items)
            for (const auto& item : *block.items) {
                b.indexes.push_back(item->index);
                b.isNew.push_back(item->isNew);
            }
        b.isLast = block.isLast;
        b.returned = block.returned;
        b.remaining = block.remaining;
        b.total = block.total;
        blocks.push_back(b);
        if (block.isLast) ++lastBlocks;
    }
    void OnTagsCounted(const std::shared_ptr<SearchResultMaterialTagItems>& t,
                       const std::shared_ptr<SearchResultMaterialSystemTagItems>& s) override {
        tags = t;
        systemTags = s;
        ++tagCounts;
    }
    // The sizes of the blocks with rows in ascending order, "1,3,3": their load jobs run side by side and
    // end in any order, and when the last one ends before the job that read its rows, that job's end
    // closes the run with an empty block. A "*" follows when the block that came last was the one last
    // block.
    std::string Sizes() const {
        std::vector<size_t> sizes;
        for (const auto& b : blocks)
            if (!b.indexes.empty()) sizes.push_back(b.indexes.size());
        std::sort(sizes.begin(), sizes.end());
        std::string out;
        for (size_t size : sizes) out += (out.empty() ? "" : ",") + std::to_string(size);
        const auto lasts = std::count_if(blocks.begin(), blocks.end(), [](const SBlock& b) { return b.isLast != 0; });
        if (lasts == 1 && blocks.back().isLast) out += "*";
        return out;
    }
    // The block of that many rows; the first one when there are several.
    const SBlock* BlockOfSize(size_t size) const {
        for (const auto& b : blocks)
            if (b.indexes.size() == size) return &b;
        return nullptr;
    }

    std::vector<int32_t> started;
    std::vector<int32_t> counts;
    std::vector<SBlock> blocks;
    int32_t lastBlocks = 0;
    std::shared_ptr<SearchResultMaterialTagItems> tags;
    std::shared_ptr<SearchResultMaterialSystemTagItems> systemTags;
    int32_t tagCounts = 0;
};

// Holds the job thread's one running slot for its lifetime, as a pass of a cloud transfer does, so that
// normal jobs started meanwhile wait. It lets go by itself after 30 s.
class JobThreadBlocker {
public:
    JobThreadBlocker() {
        auto started = std::make_shared<std::promise<void>>();
        auto release = m_release;
        auto letGo = m_letGo;
        std::future<void> running = started->get_future();
        ZTJobThread::AddJobDetached(
            [started, release, letGo](ZTEvent&) {
                started->set_value();
                release->wait_for(std::chrono::seconds(30));
                letGo->store(true);
            },
            ZTEvent(), ZTJobThread::Receiver([](ZTEvent&) -> uint32_t { return 1; }), 2);
        EXPECT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the blocking job";
    }
    ~JobThreadBlocker() { m_promise.set_value(); }
    JobThreadBlocker(const JobThreadBlocker&) = delete;
    JobThreadBlocker& operator=(const JobThreadBlocker&) = delete;

    bool IsHolding() const { return !m_letGo->load(); }

private:
    std::promise<void> m_promise;
    std::shared_ptr<std::shared_future<void>> m_release =
        std::make_shared<std::shared_future<void>>(m_promise.get_future().share());
    std::shared_ptr<std::atomic<bool>> m_letGo = std::make_shared<std::atomic<bool>>(false);
};

class MaterialSetTest : public MaterialCatalogTest {
protected:
    void SetUp() override {
        MaterialCatalogTest::SetUp();
        CreateEventPool();
        window = std::make_unique<apptest::TestMessageWindow>();
        window->runPostedHandlers = true;
        ZTJobThread::Create();
        folderTags = root + "/mdb/MaterialFolderTag.mfta";
        manager = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(folderTags), Win(common), Win(material));
        manager->Initialize();
    }
    void TearDown() override {
        if (preferences) {
            DestroyPreferenceManager();
            SetCloudFeatureOn(false);
            SetConfigWriterFlag(0);
        }
        // Whatever throws here, the job thread is still ended: left running, it would hold up the next test.
        try {
            controller.reset();
            model.reset();
            materials.clear();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "releasing the set threw: " << e.what();
        }
        EndJobThread();
        manager.reset();
        window.reset();
        DestroyEventPool();
        MaterialCatalogTest::TearDown();
    }

    // Ends the job thread, handling the completions it posts on the way out: a fixture that releases fonts,
    // resources or controllers calls this first, as a quitting program ends its jobs before them.
    void EndJobThread() {
        if (!ZTJobThread::Exists()) return;
        ZTJobThread::RequestQuit();
        for (int attempt = 0; attempt < 100; ++attempt) {
            try {
                window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
                break;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "a message handled while the job thread ended threw: " << e.what();
            }
        }
        ZTJobThread::Destroy();
    }

    // The configuration store, which deletions consult, with the two cloud flags.
    void UsePreferences(uint32_t syncMaterial = 0, uint32_t syncBackup = 0) {
        std::filesystem::create_directories(root + "/pref");
        SetNamedString(PreferenceFolder.Get(), Win(root + "/pref"));
        SetNamedString(DefaultDataFolder.Get(), Win(root));
        SetConfigWriterFlag(1);
        SetCloudFeatureOn(true);
        CreatePreferenceManager();
        preferences = true;
        auto record = std::make_shared<SAppConfig>();
        record->useCloudSync = syncMaterial || syncBackup;
        record->useCloudSyncMaterial = syncMaterial;
        record->useCloudSyncPrefBackup = syncBackup;
        WriteAppConfig(record);
    }

    // Registers the package "<name>" below the user's material folder with its tags and system tags.
    void AddMaterial(const std::string& name, std::initializer_list<const char*> tags = {},
                     std::initializer_list<const char*> systemTags = {}, int32_t contentId = 0) {
        const std::string dir = material + "/Plain/" + name;
        MakePackage(dir, name);
        if (preparePackage) preparePackage(dir);
        const auto tagList = List(tags);
        const auto systemList = List(systemTags);
        EditFacts(dir, [&](SCatalogInfo& info) {
            info.materialKind = std::make_shared<ZTString>(nextKind.c_str());
            info.tags = tagList;
            info.systemTags = systemList;
        });
        ZTCatalogData d;
        const ZTString path = Win(dir);
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        SCatalogInfo info;
        ASSERT_EQ(InitCatalogInfo(info), 1);
        ASSERT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
        info.contentId = contentId;
        auto added = manager->AddMaterial(path, info, 1, 0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(added) << name;
        materials.push_back(added);
    }
    void AddMaterials(int count) {
        for (int i = 0; i < count; ++i) AddMaterial("m" + std::to_string(i));
    }

    void MakeModel(const ZTMaterialSetAttribute& conditions = ZTMaterialSetAttribute()) {
        model = ZTMaterialSetModel::Create(manager, conditions);
        // Models made while registering are the manager's own; a search finds them again.
        records.clear();
        for (ZTIdentifier* kind : {&ZTMaterialSetModel::kMaterialSetEntriesRemovedEvent,
                                   &ZTMaterialSetModel::kMaterialSetEntryChangedEvent,
                                   &ZTMaterialSetModel::kMaterialSetWriteBeginEvent,
                                   &ZTMaterialSetModel::kMaterialSetWriteEndEvent,
                                   &ZTMaterialSetModel::kMaterialSetCatalogUpdatedEvent,
                                   &ZTMaterialSetModel::kMaterialSetCatalogReloadedEvent,
                                   &ZTMaterialSetModel::kMaterialSetMaterialAddedEvent,
                                   &ZTMaterialSetModel::kMaterialSetFolderTagsChangedEvent,
                                   &ZTMaterialSetModel::kMaterialSetEditedEvent,
                                   &ZTMaterialSetModel::kMaterialSetValueNoticeEvent})
            connections.push_back(model->GetEventSender().ConnectKind(
                [this, kind](ZTEvent& e) {
                    records.push_back({kind, e});
                    return 0u;
                },
                kind->Get()));
    }
    void MakeController() { controller = RecordingSetController::Create(model); }

    void PumpUntilIdle(const char* what) {
        window->PumpUntil([&] { return controller->GetRunningJobCount() == 0 && !controller->IsRestartPending(); },
                          what);
    }
    // Kinds of the model's events since the last call, by short names.
    std::string Events() {
        std::string out;
        for (const auto& [kind, e] : records) {
            const char* name = kind == &ZTMaterialSetModel::kMaterialSetEntriesRemovedEvent  ? "removed"
                               : kind == &ZTMaterialSetModel::kMaterialSetEntryChangedEvent  ? "changed"
                               : kind == &ZTMaterialSetModel::kMaterialSetWriteBeginEvent    ? "begin"
                               : kind == &ZTMaterialSetModel::kMaterialSetWriteEndEvent      ? "end"
                               : kind == &ZTMaterialSetModel::kMaterialSetCatalogUpdatedEvent ? "updated"
                               : kind == &ZTMaterialSetModel::kMaterialSetCatalogReloadedEvent ? "reloaded"
                               : kind == &ZTMaterialSetModel::kMaterialSetMaterialAddedEvent ? "added"
                               : kind == &ZTMaterialSetModel::kMaterialSetFolderTagsChangedEvent ? "folders"
                               : kind == &ZTMaterialSetModel::kMaterialSetEditedEvent        ? "edited"
                                                                                             : "notice";
            out += (out.empty() ? "" : ",") + std::string(name);
        }
        records.clear();
        return out;
    }
    // The ids, empty and deleted values of the removal event at position i of the last Events() batch.
    static std::string Removal(const ZTEvent& e) {
        std::shared_ptr<ZTMaterialIdList> ids;
        uint32_t empty = 9, deleted = 9;
        e.GetParameters().GetValue(ZTMaterialSetModel::kMaterialSetIdsKey.Get(), ids);
        e.GetParameters().GetUIntValue(ZTMaterialSetModel::kMaterialSetEmptyKey.Get(), empty);
        e.GetParameters().GetUIntValue(ZTMaterialSetModel::kMaterialSetDeletedKey.Get(), deleted);
        std::string out = "[";
        if (ids)
            for (size_t i = 0; i < ids->size(); ++i) out += (i ? " " : "") + std::to_string((*ids)[i]);
        return out + "] empty " + std::to_string(empty) + " deleted " + std::to_string(deleted);
    }
    std::string EntryNames() {
        std::string out;
        for (int32_t i = 0; i < model->GetEntryCount(); ++i) {
            ZTString name;
            model->GetEntry(i)->GetName(name);
            out += (out.empty() ? "" : ",") + U8(name);
        }
        return out;
    }

    std::string folderTags;
    // Run on each new package folder before it is registered.
    std::function<void(const std::string&)> preparePackage;
    // The kind text the next registrations carry.
    std::string nextKind = "tone";
    bool preferences = false;
    // The models the registrations made, in order.
    ZTMaterialModelList materials;
    std::unique_ptr<apptest::TestMessageWindow> window;
    std::shared_ptr<ZTMaterialManager> manager;
    std::shared_ptr<ZTMaterialSetModel> model;
    std::shared_ptr<RecordingSetController> controller;
    std::vector<boost::signals2::scoped_connection> connections;
    std::vector<std::pair<ZTIdentifier*, ZTEvent>> records;
};

} // namespace materialset
