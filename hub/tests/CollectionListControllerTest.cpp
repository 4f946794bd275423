// The collection list controller over a real material catalog on disk: loads on the job thread in batches,
// reloads and write pauses (with a writer in another process and on another thread), the buttons, the
// tabs, drops of materials and the manager's removal notices.
#include <gtest/gtest.h>

// The library's package kit names the folder of its oracles, which these tests do not use.
#ifndef QV_LIBRARY_TESTS_DIR
#define QV_LIBRARY_TESTS_DIR "framework/library/tests"
#endif

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "framework/library/material/ZTMaterialDragData.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "framework/library/tests/WriteBeginWatch.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "hub/materials/RDControllerJobs.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialCollectionTab.h"
#include "testkit/ChildProcess.h"
#include "testkit/SqliteTool.h"
#include "testkit/TestClockHold.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace collectioncontrollertest {

using materialpackage::MaterialPackageTest;
using packagetest::U8;
namespace fs = std::filesystem;
using Source = RDMaterialCollectionListController::RDMaterialCollectionSource;

// The drag hooks installed in SetUp capture nothing, so they find the drag data through this
// global. While it is null, no format is reported. TearDown clears it, so that no test inherits
// the drag of another.
std::shared_ptr<ZTFreeFormData> g_dragItem;

// A collection of the catalog: its package folder name, whether the user made it, and its creation stamp.
struct SCollection {
    std::string name;
    int32_t created;
    std::string stamp;
};

// The test thread plays the UI thread. Loads run on the job thread, and their completions reach
// the controller only while the test pumps the message window, so between two pumps a test can
// look at a load that is still under way.
class CollectionListController : public MaterialPackageTest {
protected:
    void SetUp() override {
        MaterialPackageTest::SetUp();
        dbtest::RegisterPlainSources();
        ForgetInterProcessFolderForTests();
        // The child process that writes the catalog registers its locks under the same name;
        // otherwise the two processes would not shut each other out.
        RegisterProcessLocks(ZTString("VANDREL"));
        fs::create_directories(root + "/mdb");
        catalog = root + "/mdb/CatalogMaterial.cmdb";
        folderTags = root + "/mdb/MaterialFolderTag.mfta";

        texttest::EnsureTestFace();
        // Starts from the services already installed and replaces only those the tests depend on,
        // so the others keep working.
        SPlatformServices s = GetPlatformServices();
        s.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(96, 96); };
        s.getSystemFontPoints = [](int32_t) { return 9.0; };
        // Any drag counts as this process's own, which is why the tests can pass a dummy pointer
        // as the platform drag.
        s.isOwnDrag = [](const Legacy::SLegacyDrag*) { return true; };
        s.ownDragHasFormat = [](uint32_t f) { return g_dragItem && f == g_dragItem->GetFormat(); };
        s.ownDragItem = [](uint32_t f) -> std::shared_ptr<ZTFreeFormData> {
            return g_dragItem && f == g_dragItem->GetFormat() ? g_dragItem : nullptr;
        };
        SetPlatformServices(s);
        // Has to follow the new services, so that a scale worked out from an earlier resolution is
        // not used again.
        ResetScreenScaleForTesting();
        CreateEventPool();
        window = std::make_unique<apptest::TestMessageWindow>();
        window->runPostedHandlers = true;
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        ZTJobThread::Create();
        rootView = viewtest::TestRootView::Create(1);
        rootView->SetFrame(SRect{0, 0, 300, 400});

        model = ZTMaterialManageModel::Create(Win(catalog), Win(folderTags), Win(common), Win(material));
        manager = model->GetManager();
    }
    void TearDown() override {
        // The controller goes before the model it observes, and before the job thread and window
        // that its completions need.
        DropController();
        model.reset();
        manager.reset();
        g_dragItem.reset();
        if (ZTJobThread::Exists()) {
            // The end of the thread is itself learned by pumping, so the window must outlive this
            // step.
            ZTJobThread::RequestQuit();
            window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
            ZTJobThread::Destroy();
        }
        rootView.reset();
        DeleteFontManager();
        window.reset();
        DestroyEventPool();
        // Puts empty services back, so that the hooks of this fixture do not stay in place after
        // the test.
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
        ReleaseProcessLocks();
        DestroyDBSourceRegistry();
        MaterialPackageTest::TearDown();
    }

    // The collection packages, registered in the catalog with the stamps as their creation times.
    void MakeCollections(const std::vector<SCollection>& collections) {
        // Each package is made on disk, opened for its catalog info and added to the manager's
        // catalog. The stamp is not among the arguments of AddMaterial, so it is written straight
        // into the table afterwards, with the row found by its name, "Cat " plus the folder name.
        for (const SCollection& c : collections) {
            const std::string dir = material + "/" + c.name;
            MakePackage(dir, c.name, 1);
            ZTCatalogData d;
            const ZTString path = Win(dir);
            ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
            SCatalogInfo info;
            ASSERT_EQ(InitCatalogInfo(info), 1);
            ASSERT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
            ASSERT_TRUE(manager->AddMaterial(path, info, 1, 1, 0, c.created, 0, 0, 0)) << c.name;
            testkit::Sqlite3(catalog, "UPDATE MaterialModifier SET CreateTime = '" + c.stamp +
                                          "' WHERE MaterialName = 'Cat " + c.name + "';\n");
        }
    }
    // The collections come oldest first, the reverse of the order the lists must show, so an
    // unsorted load would be noticed. c1, c3 and c4 are the user's own and belong in the first
    // list, c2 and c5 in the second.
    std::vector<SCollection> Five() {
        return {{"c1", 1, "20200101000000"},
                {"c2", 0, "20200102000000"},
                {"c3", 1, "20200103000000"},
                {"c4", 1, "20200104000000"},
                {"c5", 0, "20200105000000"}};
    }

    // The model is set last, when the handlers are connected and the view is in place, so no event
    // of the controller is missed. No load starts here; a test calls Load or Reload itself.
    void MakeController() {
        controller = RDMaterialCollectionListController::Create();
        // Stands in for the name dialog. The name it is offered is noted first; a null answerName
        // then returns 2, a cancelled dialog, and any other value is written back with the answer
        // 1.
        controller->SetNameAsker([this](ZTString& name) {
            asked.push_back(U8(name));
            if (!answerName) return 2;
            name = ZTString(answerName);
            return 1;
        });
        view = controller->GetView();
        ASSERT_TRUE(view);
        view->SetFrame(SRect{0, 0, 240, 360});
        rootView->AddSubview(view);
        for (const ZTIdentifier* id : {&NotifyCollectionOpenDetail, &NotifyCollectionCreate, &NotifyCollectionDelete,
                                       &NotifyCollectionAddMaterials, &NotifyCollectionMaterialsAdded})
            view->ConnectSenderHandler(
                [this, id](ZTEvent& e) -> uint32_t {
                    // The pair holds its own copy of the event, so a test can read the parameters
                    // long after the send has returned.
                    sent.push_back({id->Get(), e});
                    // The result is written into the event itself, where the controller reads it
                    // after sending. With addAnswer at 0 the parameter stays unset, and the
                    // controller does not count the add as done.
                    if (id == &NotifyCollectionAddMaterials && addAnswer)
                        e.GetParameters().SetUnsignedValue(ParamCollectionAddResult, addAnswer);
                    return 1;
                },
                id->Get());
        controller->GetEventSender().ConnectKind(
            [this](ZTEvent&) -> uint32_t {
                // Notes the running total of rows in both lists, not the size of the batch:
                // batches of 3, 1 and 1 are recorded as 3, 4, 5.
                batches.push_back(RowCount(controller->GetFirstList()) + RowCount(controller->GetSecondList()));
                return 0;
            },
            CollectionListUpdatedEvent);
        controller->GetEventSender().ConnectKind(
            [this](ZTEvent&) -> uint32_t {
                ++idles;
                return 0;
            },
            CollectionJobsIdleEvent);
        controller->SetModel(model);
    }
    // The model keeps its observers; the controller goes once it lets go of it.
    void DropController() {
        // Tests may drop the controller themselves, and TearDown then calls this again, so a
        // second call must do nothing.
        if (!controller) return;
        // Taking the model away first makes the controller let go of the manager's events. Only
        // then can the reset below release the last reference.
        controller->SetModel(std::shared_ptr<ZTMaterialManageModel>());
        if (view) view->RemoveFromParent();
        view.reset();
        controller.reset();
    }

    // Expects one of the controller's two scroll views. For another view the cast gives null,
    // which the callers here do not test for.
    static RDMaterialCollectionListView* List(const std::shared_ptr<ZTView>& scroll) {
        return dynamic_cast<RDMaterialCollectionListView*>(ZTScrollView::GetContentView(scroll).get());
    }
    static int32_t RowCount(const std::shared_ptr<ZTView>& scroll) { return List(scroll)->GetItemCount(); }
    static std::vector<std::string> Names(const std::shared_ptr<ZTView>& scroll) {
        std::vector<std::string> out;
        auto* list = List(scroll);
        for (int32_t r = 0; r < list->GetItemCount(); ++r) out.push_back(U8(*list->GetItemAt(r)->name));
        return out;
    }
    void PumpUntilIdle(const char* what) {
        // A job count of zero is not enough: a cancelled load may have run out while the reload
        // that follows it has not begun, so a pending reload counts as busy as well.
        window->PumpUntil([&] { return controller->GetRunningJobCount() == 0 && !controller->IsReloadPending(); },
                          what);
        // Every job posted before a probe job has completed once the probe has.
        bool probed = false;
        PostJob([](ZTEvent&) {}, [&](ZTEvent&) { probed = true; }, ZTEvent(), 2);
        window->PumpUntil([&] { return probed; }, "the probe job");
    }
    void Load() {
        controller->Reload();
        PumpUntilIdle("the load");
    }
    // Sends the event straight to the target in the target's own coordinates, without a search
    // through the view tree.
    static void Mouse(ZTView& target, uint32_t kind, int32_t x, int32_t y) {
        ZTMouseEventParameter p(kind);
        p.SetViewLocation(SPointD{double(x), double(y)});
        p.SetInputSource(1);
        ZTEvent event;
        p.WriteTo(event);
        target.DispatchEvent(event);
    }
    // A left press and release on a row of the shown list.
    void ClickRow(const std::shared_ptr<ZTView>& scroll, int32_t row) {
        auto* list = List(scroll);
        // Aims at the middle of the row: with a row height of 20, row 1 gives 20 + 10 = 30.
        const int32_t y = row * list->GetRowHeight() + list->GetRowHeight() / 2;
        Mouse(*list, LeftButtonDownEvent, 10, y);
        Mouse(*list, LeftButtonUpEvent, 10, y);
    }
    // Gives the notices in the order they were sent, so that a test can compare order and number
    // in one step.
    std::vector<uint32_t> SentIds() const {
        std::vector<uint32_t> ids;
        for (const auto& s : sent) ids.push_back(s.first);
        return ids;
    }
    static std::string EntryName(const ZTEvent& e) {
        std::shared_ptr<ZTMaterialModifier> entry;
        if (!e.GetParameters().GetValue(ParamCollectionEntry, entry) || !entry) return "<none>";
        ZTString name;
        entry->GetName(name);
        return U8(name);
    }
    // A drop-target event of the kind at a point of the list, with this process's drag data.
    uint32_t Drop(uint32_t kind, const std::shared_ptr<ZTView>& scroll, int32_t x, int32_t y, int32_t& effect) {
        auto* list = List(scroll);
        SPoint at{0, 0};
        // The point is given in the list's coordinates, but a drop event carries window
        // coordinates. The event then goes to the scroll view, as the target that has to find the
        // row again.
        list->ConvertPointToWindow(at, SPoint{x, y});
        // Only the address is used, as a drag that is not null. The drag hooks above never read
        // what it points to.
        static const int kDrag = 0;
        ZTDropTargetEventParameter drop(kind);
        drop.SetPlatformDrag(reinterpret_cast<const Legacy::SLegacyDrag*>(&kDrag));
        drop.SetWindowLocation(SPointD{double(at.x), double(at.y)});
        ZTEvent event;
        drop.WriteTo(event);
        const uint32_t handled = scroll->DispatchEvent(event);
        // The controller answers through the event, so the effect is read back after the dispatch;
        // the return value only says whether the event was handled.
        effect = ZTDropTargetEventParameter(event).GetEffect();
        return handled;
    }
    // Saves the mark in the package itself. The list learns of it when it loads, so this must be
    // called before the load.
    void SetReadOnly(const std::string& name) {
        ZTCatalogData d;
        const ZTString path = Win(material + "/" + name);
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        d.GetCatalogElement()->readonly = true;
        ASSERT_TRUE(d.Save());
    }

    std::string catalog, folderTags;
    std::unique_ptr<apptest::TestMessageWindow> window;
    std::shared_ptr<viewtest::TestRootView> rootView;
    std::shared_ptr<ZTMaterialManageModel> model;
    std::shared_ptr<ZTMaterialManager> manager;
    std::shared_ptr<RDMaterialCollectionListController> controller;
    std::shared_ptr<ZTView> view;
    std::vector<std::pair<uint32_t, ZTEvent>> sent;
    std::vector<int32_t> batches;
    std::vector<std::string> asked;
    const char* answerName = nullptr;
    uint32_t addAnswer = 0;
    int idles = 0;
};

// Setting the model alone loads nothing. After the reload the rows are split by who made the
// collection, and each list is ordered by the stamps: c4 of 4 January stands before c3 and c1.
TEST_F(CollectionListController, FiveCollectionsArriveInBatchesOfThreeOneAndOneNewestFirst) {
    MakeCollections(Five());
    MakeController();
    EXPECT_EQ(RowCount(controller->GetFirstList()), 0) << "nothing before the first reload";
    Load();
    EXPECT_EQ(batches, (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(Names(controller->GetFirstList()), (std::vector<std::string>{"Cat c4", "Cat c3", "Cat c1"}));
    EXPECT_EQ(Names(controller->GetSecondList()), (std::vector<std::string>{"Cat c5", "Cat c2"}));
    EXPECT_EQ(controller->GetSources().size(), 5u);
    EXPECT_EQ(idles, 0) << "a load that ran to its end sends no idle event";
    EXPECT_EQ(controller->GetCatalogHoldCount(), 0);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0) << "the load's read-only open is given back";
}

TEST_F(CollectionListController, TheCatalogIsOpenedForReadingOncePerLoad) {
    MakeCollections(Five());
    MakeController();
    // A reader that counts the read-only opens made on top of its own.
    int32_t opens = 0;
    // This open stays for the whole load, so the count below never falls under 1 because of the
    // test.
    ASSERT_EQ(manager->OpenReadOnly(), 1);
    controller->Reload();
    window->PumpUntil(
        [&] {
            // The count includes the test's own open, so a count of 2 stands for one open by the
            // load. The highest value seen at any check is kept.
            opens = std::max(opens, manager->GetConnections().GetReadOnlyCount() - 1);
            return controller->GetRunningJobCount() == 0;
        },
        "the load");
    manager->CloseReadOnly();
    EXPECT_EQ(opens, 1) << "the next enumeration takes its hold before the last one gives its back";
    EXPECT_EQ(RowCount(controller->GetFirstList()) + RowCount(controller->GetSecondList()), 5);
}

TEST_F(CollectionListController, AReloadDuringALoadAddsNoRowOfTheOldLoad) {
    MakeCollections(Five());
    MakeController();
    controller->Reload();
    // Nothing has been pumped since the first call, so that load is still running. The second call
    // cancels it and has to wait, which is why a reload is pending.
    controller->Reload();
    EXPECT_TRUE(controller->IsReloadPending());
    PumpUntilIdle("the second load");
    // Compare the plain load above, which sends none: the idle event marks the end of jobs that
    // were cancelled.
    EXPECT_EQ(idles, 1) << "one idle event for the cancelled load";
    EXPECT_EQ(Names(controller->GetFirstList()), (std::vector<std::string>{"Cat c4", "Cat c3", "Cat c1"}));
    EXPECT_EQ(Names(controller->GetSecondList()), (std::vector<std::string>{"Cat c5", "Cat c2"}));
    EXPECT_EQ(batches, (std::vector<int32_t>{3, 4, 5})) << "only the new load's batches";
}

TEST_F(CollectionListController, AnEmptyCatalogLoadsNothingAndGivesTheCatalogBack) {
    MakeController();
    Load();
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
}

// The other process of the write test. It takes the four paths of the manager as arguments and is
// led by messages: "write" is answered with "writing" or "locked out", "close" with "closed". An
// exit code of 2 or 3 tells which message was not the expected one.
QV_CHILD_MAIN(collection_catalog_writer) {
    ZTIdentifierRegistry::Create();
    CreateNamedStrings();
    dbtest::RegisterPlainSources();
    RegisterProcessLocks(ZTString("VANDREL"));
    {
        // The manager lives in an inner block, so it is gone before the locks and the source
        // registry below are released.
        ZTMaterialManager writer(1, packagetest::U16(args.at(0)), packagetest::U16(args.at(1)),
                                 packagetest::U16(args.at(2)), packagetest::U16(args.at(3)));
        writer.Initialize();
        if (testkit::ChildReceive() != "write") return 2;
        const int32_t opened = writer.OpenWritable();
        testkit::ChildSend(opened ? "writing" : "locked out");
        if (testkit::ChildReceive() != "close") return 3;
        // Only an open that succeeded is closed; after "locked out" there is nothing to give back.
        if (opened) writer.CloseWritable();
        testkit::ChildSend("closed");
    }
    ReleaseProcessLocks();
    DestroyDBSourceRegistry();
    return 0;
}

TEST_F(CollectionListController, AWriteBeginDuringALoadLetsAnotherProcessWriteAndReloadsOnceAfterTheEnd) {
    MakeCollections(Five());
    MakeController();
    controller->Reload();
    // Without a load that holds the catalog, the write below would succeed anyway and show
    // nothing. Reload takes its hold at once, before any pumping.
    ASSERT_EQ(manager->IsReadOnlyOpen(), 1) << "the load holds the catalog open";
    // The manager's notice before a writable open of this process.
    ZTEvent begin(CatalogWriteBeginEvent);
    // The real writer sits in another process, whose manager cannot send this manager's events, so
    // the notice is sent by hand. The holds must be gone when Send returns, as nothing is pumped
    // before the next check.
    manager->GetEventSender().Send(begin);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    EXPECT_EQ(controller->GetCatalogHoldCount(), 0);

    testkit::ChildProcess writer("collection_catalog_writer",
                                 {U8(Win(catalog)), U8(Win(folderTags)), U8(Win(common)), U8(Win(material))});
    writer.Send("write");
    EXPECT_EQ(writer.Expect(), "writing") << "the exclusive lock is free within the writer's wait";
    window->PumpUntil([&] { return controller->GetRunningJobCount() == 0; }, "the cancelled jobs");
    EXPECT_EQ(idles, 0) << "nothing reloads while the write goes on";
    // The cancelled jobs have finished by now, and still none of their rows may have reached the
    // lists.
    EXPECT_EQ(RowCount(controller->GetFirstList()) + RowCount(controller->GetSecondList()), 0);
    writer.Send("close");
    EXPECT_EQ(writer.Expect(), "closed");
    // Exit code 0 confirms that the child got both messages as expected.
    EXPECT_EQ(writer.Wait(), 0);

    ZTEvent end(CatalogWriteEndEvent);
    // The end notice releases the reload that was held back, and only now does the idle event for
    // the cancelled jobs arrive.
    manager->GetEventSender().Send(end);
    PumpUntilIdle("the load after the write");
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(batches, (std::vector<int32_t>{3, 4, 5})) << "one full load";
}

// Here the write begin comes from the writer's thread, while the controller lives on the test's
// thread. The writable open can succeed only after the pump has let the controller give its
// read-only hold back.
TEST_F(CollectionListController, AWriterOnAnotherThreadIsAnsweredOnTheUIThread) {
    MakeCollections(Five());
    MakeController();
    controller->Reload();
    // -1 means that OpenWritable has not returned yet; after that the value is its result, 1 for a
    // successful open.
    std::atomic<int> opened{-1}, closed{0};
    std::atomic<bool> close{false};
    // The writer's lock wait must not run out before the UI thread has answered its write begin.
    testkit::TestClockHold hold;
    // The watch has to exist before the writer thread starts, or the notice could be sent before
    // anyone looks for it.
    librarytest::WriteBeginWatch began(*manager, CatalogWriteBeginEvent);
    std::thread writer([&] {
        hold.HoldThisThread();
        opened = manager->OpenWritable();
        hold.StopHolding();
        // Wakes the pump that waits for the open.
        PostEventWithHandler(ZTEvent(), [](ZTEvent&) { return 1u; });
        while (!close) std::this_thread::yield();
        if (opened == 1) manager->CloseWritable();
        closed = 1;
    });
    EXPECT_TRUE(began.WaitSent()) << "the writer never sent its write begin";
    window->PumpUntil(
        [&] {
            // Either sign shows that the controller has answered the write begin, and from then on
            // the writer's clock may run again.
            if (controller->IsWriteHeld() || manager->IsReadOnlyOpen() == 0) hold.Let();
            return opened != -1;
        },
        "the writable open");
    hold.Let();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(controller->IsWriteHeld());
    window->PumpUntil([&] { return controller->GetRunningJobCount() == 0; }, "the cancelled jobs");
    // The cancelled jobs are finished, but the write is not, so the idle event must still be held
    // back.
    EXPECT_EQ(idles, 0);
    // The flag must be set before the join, because the writer spins on it and would otherwise
    // never end.
    close = true;
    writer.join();
    PumpUntilIdle("the load after the write");
    EXPECT_EQ(idles, 1);
    EXPECT_FALSE(controller->IsWriteHeld());
    EXPECT_EQ(RowCount(controller->GetFirstList()) + RowCount(controller->GetSecondList()), 5);
}

TEST_F(CollectionListController, ADestroyedControllerCancelsItsJobsAndItsCompletionsDoNothing) {
    MakeCollections(Five());
    MakeController();
    controller->Reload();
    // The weak pointer tells whether the controller is really destroyed. It must expire while its
    // jobs are still about, so neither a job nor a completion may keep it alive.
    std::weak_ptr<RDMaterialCollectionListController> weak = controller;
    DropController();
    EXPECT_TRUE(weak.expired());
    bool probed = false;
    // The probe is posted after the load's jobs. Once it completes, their completions have run
    // too, with no controller left to receive them.
    PostJob([](ZTEvent&) {}, [&](ZTEvent&) { probed = true; }, ZTEvent(), 2);
    window->PumpUntil([&] { return probed; }, "the probe job");
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0) << "the destroyed list held nothing open";
}

TEST_F(CollectionListController, TheDeleteButtonFollowsTheSelection) {
    MakeCollections(Five());
    MakeController();
    Load();
    EXPECT_TRUE(controller->GetNewButton()->IsEnabled());
    EXPECT_FALSE(controller->GetDeleteButton()->IsEnabled());
    // Row 1 is c3, as the first list shows c4, c3, c1. The click both selects the row and asks for
    // its detail.
    ClickRow(controller->GetFirstList(), 1);
    EXPECT_TRUE(controller->GetDeleteButton()->IsEnabled());
    ASSERT_EQ(SentIds(), (std::vector<uint32_t>{NotifyCollectionOpenDetail.Get()}));
    EXPECT_EQ(EntryName(sent[0].second), "Cat c3");

    // The other tab has no selection: the index goes, the uuid stays.
    const std::string uuid = U8(controller->GetSelectedUuid());
    controller->ShowTab(1);
    EXPECT_EQ(controller->GetSelectedIndex(), -1);
    EXPECT_FALSE(controller->GetDeleteButton()->IsEnabled());
    EXPECT_EQ(U8(controller->GetSelectedUuid()), uuid);
    EXPECT_FALSE(controller->GetFirstList()->IsVisible());
    EXPECT_TRUE(controller->GetSecondList()->IsVisible());
}

TEST_F(CollectionListController, DeleteSendsTheSelectedEntryAndWhetherItWasTheLastRow) {
    // Each list gets a single row, so deleting the one in the second list leaves that list empty,
    // and the detail is to be closed.
    MakeCollections({{"only", 0, "20200101000000"}, {"mine", 1, "20200102000000"}});
    MakeController();
    Load();
    controller->ShowTab(1);
    ClickRow(controller->GetSecondList(), 0);
    sent.clear();
    // Sends the button's command directly, without going through the mouse.
    controller->GetDeleteButton()->SendSimpleCommand(CollectionDeleteButtonCommand);
    ASSERT_EQ(SentIds(), (std::vector<uint32_t>{NotifyCollectionDelete.Get()}));
    // Starts at -1, so a notice without the parameter differs from one that says 0 or 1.
    int32_t close = -1;
    sent[0].second.GetParameters().GetIntValue(ParamCollectionCloseDetail, close);
    EXPECT_EQ(close, 1);
    EXPECT_EQ(EntryName(sent[0].second), "Cat only");
    EXPECT_EQ(RowCount(controller->GetSecondList()), 1) << "the manager's events reload, not the request";
}

TEST_F(CollectionListController, ACreateWhileTheSecondTabShowsSwitchesToTheFirstAndReloads) {
    MakeCollections(Five());
    MakeController();
    Load();
    auto tab = controller->GetTabStrip();
    const SRect second = tab->GetTabRect(RDMaterialCollectionTab::kOtherCollections);
    // A real click on the middle of the tab, so the tab strip's own handling is exercised and not
    // just ShowTab.
    Mouse(*tab, LeftButtonDownEvent, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    ASSERT_TRUE(controller->GetSecondList()->IsVisible());

    answerName = nullptr;
    controller->GetNewButton()->SendSimpleCommand(CollectionNewButtonCommand);
    EXPECT_TRUE(sent.empty()) << "a cancelled name dialog sends nothing";
    EXPECT_TRUE(controller->GetSecondList()->IsVisible());

    answerName = "Brushes";
    // Forgets the batches of the first load, so that only those of the reload after the create are
    // compared.
    batches.clear();
    controller->GetNewButton()->SendSimpleCommand(CollectionNewButtonCommand);
    ASSERT_EQ(SentIds(), (std::vector<uint32_t>{NotifyCollectionCreate.Get()}));
    ZTString name;
    sent[0].second.GetParameters().GetStringValue(ParamCollectionName, name);
    EXPECT_EQ(U8(name), "Brushes");
    // Two questions were asked, the cancelled one and the answered one, though only the second led
    // to a notice.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(controller->GetFirstList()->IsVisible());
    EXPECT_FALSE(controller->GetSecondList()->IsVisible());
    EXPECT_EQ(tab->GetSelectedKind(), RDMaterialCollectionTab::kOwnCollections);
    PumpUntilIdle("the reload");
    EXPECT_EQ(batches, (std::vector<int32_t>{3, 4, 5}));
}

TEST_F(CollectionListController, DropsOnReadOnlyRowsOrOutsideRowsAreRefused) {
    MakeCollections({{"open", 1, "20200102000000"}, {"locked", 1, "20200101000000"}});
    // Comes before the controller's load, which is when the row learns that its collection is
    // read-only.
    SetReadOnly("locked");
    MakeController();
    Load();
    // The newer stamp puts the writable collection in row 0 and the read-only one in row 1; the
    // heights in the cases below count on that.
    ASSERT_EQ(Names(controller->GetFirstList()), (std::vector<std::string>{"Cat open", "Cat locked"}));
    // The second material has a path but an empty uuid, which the last check of this test relies
    // on.
    g_dragItem = MakeMaterialDragData({std::make_shared<ZTString>("C:\\m1"), std::make_shared<ZTString>("C:\\m2")},
                                      {std::make_shared<ZTString>("u1"), std::make_shared<ZTString>("")});
    const auto first = controller->GetFirstList();
    const int32_t h = List(first)->GetRowHeight();
    struct Case {
        const char* what;
        // Measured in row heights: h + h / 2 is the middle of row 1, h / 2 that of row 0, and 5 *
        // h lies below the two rows.
        int32_t y;
        int32_t effect;
    } cases[] = {{"the read-only row", h + h / 2, 0}, {"below every row", 5 * h, 0}, {"the writable row", h / 2, 1}};
    for (const Case& c : cases) {
        int32_t effect = -1;
        // A refused place is still answered with 1: the list handles the event and says no through
        // an effect of 0.
        EXPECT_EQ(Drop(DragOverEvent, first, 200, c.y, effect), 1u) << c.what;
        EXPECT_EQ(effect, c.effect) << c.what;
        EXPECT_EQ(Drop(DropTargetSearchEvent, first, 200, c.y, effect), 1u) << c.what;
        EXPECT_EQ(effect, c.effect) << c.what;
    }
    int32_t effect = 0;
    // The drop itself must be refused again. These two send nothing although no drag-over event
    // came just before them.
    Drop(DropEvent, first, 10, h + h / 2, effect);
    Drop(DropEvent, first, 10, 5 * h, effect);
    EXPECT_TRUE(sent.empty());

    // Far to the right of the name, still on the row.
    Drop(DropEvent, first, List(first)->GetContentWidth() - 2, h / 2, effect);
    ASSERT_EQ(SentIds(), (std::vector<uint32_t>{NotifyCollectionAddMaterials.Get()}));
    EXPECT_EQ(EntryName(sent[0].second), "Cat open");
    std::shared_ptr<std::vector<std::shared_ptr<ZTString>>> paths, uuids;
    ASSERT_TRUE(sent[0].second.GetParameters().GetValue(ParamCollectionDropList1, paths) && paths);
    ASSERT_TRUE(sent[0].second.GetParameters().GetValue(ParamCollectionDropList2, uuids) && uuids);
    EXPECT_EQ(materialtest::Texts(*paths), (std::vector<std::string>{"C:\\m1", "C:\\m2"}));
    // The two lists no longer run in parallel: two paths come with one uuid, so a receiver must
    // not pair them by index.
    EXPECT_EQ(materialtest::Texts(*uuids), (std::vector<std::string>{"u1"})) << "empty uuids are left out";
}

TEST_F(CollectionListController, ASuccessfulAddReloadsAndSaysSo) {
    MakeCollections({{"open", 1, "20200102000000"}});
    MakeController();
    Load();
    g_dragItem = MakeMaterialDragData({std::make_shared<ZTString>("C:\\m1")}, {std::make_shared<ZTString>("u1")});
    // The answer 1 reaches the controller through the notice's result parameter. In the test
    // before it is 0, and there the drop sends the first notice only.
    addAnswer = 1;
    batches.clear();
    int32_t effect = 0;
    Drop(DropEvent, controller->GetFirstList(), 10, 5, effect);
    EXPECT_EQ(SentIds(),
              (std::vector<uint32_t>{NotifyCollectionAddMaterials.Get(), NotifyCollectionMaterialsAdded.Get()}));
    PumpUntilIdle("the reload");
    // The catalog holds one collection, so the reload delivers a single batch with a total of 1.
    EXPECT_EQ(batches, (std::vector<int32_t>{1}));
}

TEST_F(CollectionListController, DragDataWhoseListsDifferInLengthIsRefused) {
    MakeCollections({{"open", 1, "20200102000000"}});
    MakeController();
    Load();
    // Two paths and one uuid, as no drag of this program writes them.
    auto bytes = std::make_shared<ZTData>();
    const unsigned char raw[] = {2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b', 1, 0, 0, 0, 0, 1, 0, 0, 0, 'u'};
    bytes->Append(raw, int32_t(sizeof raw));
    // The format is the genuine one, so the format hook accepts the drag, and the refusal has to
    // come from reading the data.
    g_dragItem = std::make_shared<ZTFreeFormData>(MaterialDragAndDropDataKind.Get(), bytes);
    int32_t effect = -1;
    Drop(DragOverEvent, controller->GetFirstList(), 10, 5, effect);
    EXPECT_EQ(effect, 0);
    Drop(DropEvent, controller->GetFirstList(), 10, 5, effect);
    EXPECT_TRUE(sent.empty());
}

TEST_F(CollectionListController, NarrowingShrinksTheDeleteButtonFirstNeverBelowItsMinimum) {
    MakeController();
    int32_t i1 = 0, i2 = 0;
    GetCollectionButtonWidths(i1, i2);
    auto width = [](const std::shared_ptr<ZTPushButton>& b) { return b->GetFrame().right - b->GetFrame().left; };
    // Exactly wide enough for both buttons at full width, with 2 units at the left, between them
    // and at the right.
    view->SetFrame(SRect{0, 0, 2 + i1 + 2 + i2 + 2, 360});
    EXPECT_EQ(controller->GetNewButton()->GetFrame().left, 2);
    EXPECT_EQ(width(controller->GetNewButton()), i1);
    EXPECT_EQ(width(controller->GetDeleteButton()), i2);
    // Ten units fewer, and the delete button gives up all ten while the new button keeps its
    // width.
    view->SetFrame(SRect{0, 0, 2 + i1 + 2 + i2 + 2 - 10, 360});
    EXPECT_EQ(width(controller->GetNewButton()), i1);
    EXPECT_EQ(width(controller->GetDeleteButton()), i2 - 10);
    // Two buttons of 24 with their gaps need 2 + 24 + 2 + 24 + 2 = 54, more than the 40 given
    // here. The minimum wins over the fit.
    view->SetFrame(SRect{0, 0, 40, 360});
    EXPECT_EQ(width(controller->GetDeleteButton()), 24);
    EXPECT_GE(width(controller->GetNewButton()), 24);
}

TEST_F(CollectionListController, ANewModelsManagerReplacesTheOldOnesEvents) {
    MakeCollections(Five());
    MakeController();
    Load();
    // A second model over the same files, with a manager and an event sender of its own.
    auto other = ZTMaterialManageModel::Create(Win(catalog), Win(folderTags), Win(common), Win(material));
    controller->SetModel(other);
    batches.clear();
    ZTEvent reload(MaterialsReloadEvent);
    manager->GetEventSender().Send(reload);
    // Checked without pumping, since a reload starts its jobs as soon as the event is handled.
    EXPECT_EQ(controller->GetRunningJobCount(), 0u) << "the old manager's events no longer reach the list";
    other->GetManager()->GetEventSender().Send(reload);
    PumpUntilIdle("the reload");
    EXPECT_EQ(batches, (std::vector<int32_t>{3, 4, 5}));
    // Gives the fixture's model back before the local one goes out of scope at the end of the
    // test.
    controller->SetModel(model);
}

TEST_F(CollectionListController, ARemovedSelectedCollectionMovesTheSelectionAndOpensThatDetail) {
    MakeCollections(Five());
    MakeController();
    Load();
    ClickRow(controller->GetFirstList(), 1);  // c3
    sent.clear();
    // Points into the controller's own sources, and the removal below takes this source away. The
    // path and uuid are therefore read before the event is sent.
    const Source* c3 = nullptr;
    for (const auto& s : controller->GetSources())
        if (s->itemData && U8(s->itemData->name) == "Cat c3") c3 = s.get();
    ASSERT_TRUE(c3);
    ZTString path;
    c3->model->GetPath(path);
    auto locations = std::make_shared<std::vector<std::shared_ptr<SMaterialStorageLocation>>>();
    // A location pairs the path with the uuid, so the notice names the same collection in both
    // ways.
    locations->push_back(std::make_shared<SMaterialStorageLocation>(
        SMaterialStorageLocation{path, SMaterialModelTraits::Uuid(*c3->model)}));
    ZTEvent removed(MaterialsRemovedEvent);
    removed.GetParameters().SetValue(StorageLocationsParameter.Get(), locations);
    // Only the notice is sent; the package and its catalog row stay. The row must disappear from
    // the list at once, without a reload or any pumping.
    manager->GetEventSender().Send(removed);
    EXPECT_EQ(Names(controller->GetFirstList()), (std::vector<std::string>{"Cat c4", "Cat c1"}));
    ASSERT_EQ(SentIds(), (std::vector<uint32_t>{NotifyCollectionOpenDetail.Get()}));
    EXPECT_EQ(EntryName(sent[0].second), "Cat c4") << "the row before the removed one";
    EXPECT_EQ(controller->GetSources().size(), 4u);
}

// A reload renumbers the rows: the selection is found again by its uuid, and a collection the reload lost
// leaves nothing selected, so a Delete never reaches the collection that took its number.
TEST_F(CollectionListController, AReloadKeepsTheSelectedCollectionOrNone) {
    // Newest first: c5 c4 c3 c2 c1; c4 c3 c1 in the first list, c5 c2 in the second.
    const struct {
        int32_t row;          // selected in the first list
        const char* removed;  // by another user of the catalog, unseen by this list until it reloads
        const char* deleted;  // the entry a Delete sends after the reload
    } steps[] = {
        {0, "c5", "Cat c4"},  // c4 moves from index 1 to 0
        {1, "c3", nullptr},   // c3 (index 1) is gone; c2 takes index 1, in the other tab
    };
    MakeCollections(Five());
    MakeController();
    Load();
    // The second step starts from what the first left behind: c4, c3, c1 in the first list and c2
    // in the second, so row 1 is c3 and its index over both lists is 1.
    for (const auto& k : steps) {
        SCOPED_TRACE(k.removed);
        ClickRow(controller->GetFirstList(), k.row);
        // Another process's removal: this list hears of it only through its reload.
        testkit::Sqlite3(catalog, std::string("DELETE FROM MaterialModifier WHERE MaterialName = 'Cat ") + k.removed + "';\n");
        Load();
        // Drops the notice that the click sent, so that only what the delete command sends is
        // compared.
        sent.clear();
        controller->GetDeleteButton()->SendSimpleCommand(CollectionDeleteButtonCommand);
        if (!k.deleted) {
            EXPECT_EQ(controller->GetSelectedIndex(), -1);
            // The command was sent although the button is disabled, so the controller too must
            // refuse when nothing is selected.
            EXPECT_FALSE(controller->GetDeleteButton()->IsEnabled());
            EXPECT_TRUE(sent.empty()) << (sent.empty() ? "" : EntryName(sent[0].second));
        } else {
            ASSERT_EQ(SentIds(), (std::vector<uint32_t>{NotifyCollectionDelete.Get()}));
            EXPECT_EQ(EntryName(sent[0].second), k.deleted);
        }
    }
}

TEST_F(CollectionListController, MarkChangedCountsOnlyForACollectionList) {
    MakeController();
    EXPECT_EQ(RDMaterialCollectionListController::MarkChanged(controller), 1);
    EXPECT_EQ(controller->GetTabStrip()->GetChangeCount(), 1);
    // A plain controller is accepted as an argument but is no collection list, so the answer is 0
    // and nothing is counted.
    auto plain = std::make_shared<ZTController>();
    EXPECT_EQ(RDMaterialCollectionListController::MarkChanged(plain), 0);
}

} // namespace collectioncontrollertest
