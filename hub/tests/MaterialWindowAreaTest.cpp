// The material window inside the information area: a folder deletion asks the area about each material
// of the folder and stops on a busy or refused one, the update button's rules with and without an open
// collection, the collection detail taking the list's place, the material controller's layout keys and
// its search model, the windows the area builds (with and without the module switch) and switches
// between, and the one-time traditional-Chinese conversion of the folder tags.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ui/ZTJobManagementBaseController.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/library/lists/ZTMaterialListController.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/library/tags/ZTSplitViewContainer.h"
#include "framework/ui/window/ZTContextMenu.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/foundation/ZTUuid.h"
#include "hub/documents/RDDocumentController.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "hub/services/RDUserFolders.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/documents/RDDocumentFeatureController.h"
#include "hub/services/RDFlatButton.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialCollectionListView.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/tests/AppRegistryTestKit.h"
#include "hub/tests/LocalCatalogKit.h"
#include "hub/tests/MaterialWindowTestKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace materialwindowtest;
namespace fs = std::filesystem;

// A material window whose folder-tag deletion is recorded instead of made.
class DeletionProbe : public RDMaterialFeatureController {
public:
    // Only the row is noted and the base method is not called, so the manager's folder tree stays
    // as it was and the length of `deleted` tells how often the window got as far as deleting.
    void DeleteFolderTag(int32_t row) override { deleted.push_back(row); }
    std::vector<int32_t> deleted;
};

// The fixture builds its state in a fixed order: `FolderWith` fills the controller, the manager,
// the probe and its set, `AnswerJobQuestions` then connects to the probe's view, and
// `PressDeleteFolder` sends the command. The last two dereference `probe_` without a check, so a
// test has to call `FolderWith` first and assert on its result.
class MaterialWindowArea : public MaterialWindow {
protected:
    void SetUp() override {
        // The base fixture goes first, and its teardown runs before the colours and the cursor
        // table are destroyed, so both tables are still there while the base lets go of its window
        // and controllers.
        MaterialWindow::SetUp();
        // The collection detail's links take their cursor from the table.
        CreateCursorTable();
        CreateApplicationColors();
        // The collection list and the material list search on it.
        StartJobThread();
    }
    void TearDown() override {
        // The question handler captures `this` and hangs on the probe's view, so it is cut before
        // anything it could touch goes. The probe is then dropped before its set, the set before
        // the manager and the manager before the area's controller, which is the reverse of the
        // order in `FolderWith`.
        connection_.disconnect();
        probe_.reset();
        set_.reset();
        manager_.reset();
        c_.reset();
        MaterialWindow::TearDown();
        DestroyApplicationColors();
        DestroyCursorTable();
    }
    // A window over the area's manager whose tree shows a folder below the top folder holding the
    // materials named.
    std::shared_ptr<SFolderTagTreeItem> FolderWith(const std::vector<std::string>& names) {
        // Two material windows share one manager here: the area's own, inside `c_`, and the probe,
        // which gets a set model of its own over the same manager. The deletion tests talk to the
        // probe only.
        c_ = ControllerWithModel();
        manager_ = c_->GetMaterialManageModel()->GetManager();
        probe_ = std::make_shared<DeletionProbe>();
        // The probe comes from `make_shared` and not from a `Create` function, so the creation
        // step is called by hand, before the view is asked for.
        ZTController::CompleteCreation(probe_);
        auto view = probe_->GetView();
        view->SetFrame(SRect{0, 0, 760, 560});
        window_->AddSubview(view);
        set_ = ZTMaterialSetModel::Create(manager_, ZTMaterialSetAttribute());
        probe_->SetModel(set_);
        const auto top = manager_->GetTopFolderTagItem();
        EXPECT_TRUE(top) << "the default tree is loaded";
        // A googletest `ASSERT_` macro can only be used in a function returning void. This helper
        // returns the folder, so it records the failure with `EXPECT_TRUE` and gives back null,
        // which the caller turns into a stop with `ASSERT_TRUE`.
        if (!top) return nullptr;
        auto folder = std::make_shared<SFolderTagTreeItem>();
        // The counter goes up with each call, giving "Busy folder 1", then "Busy folder 2". The
        // materials are tied to a folder through its title further down, so two folders of one
        // test must not share a title.
        folder->title = std::make_shared<ZTString>(Z("Busy folder " + std::to_string(++folders_)));
        folder->alternateTitle = folder->title;
        folder->uuid = std::make_shared<ZTUuid>();
        folder->IsEditable = 1;
        EXPECT_EQ(manager_->AddChildFolderTagItem(top, folder, 0), 1);
        // Materials are attached by the title the manager reports for the folder, not by the item
        // object, so the folder has to be in the manager's tree before this call. The path is
        // filled in as well but not used here.
        ZTString title, path;
        manager_->GetFolderTagPath(folder, title, path);
        for (const auto& name : names) {
            auto material = Material(manager_, name);
            EXPECT_TRUE(material) << name;
            if (material) manager_->AddFolderTag(*material, title, 1, 0);
        }
        // The folder and its tags went into the manager, which neither the set nor the tree view
        // has heard of. The set reads the tags again, the tree takes the set's roots and lays its
        // rows out, and only then can a row be looked up for the new folder.
        set_->RefreshFolderTags(nullptr);
        FolderTagTreeSetItems(probe_->GetFolderTree(), set_->GetFolderTagRoots());
        FolderTagTreeRelayout(probe_->GetFolderTree());
        const int32_t row = FolderTagTreeFindRowOfItem(probe_->GetFolderTree(), folder);
        EXPECT_GE(row, 0);
        // The two named values are the last arguments of the selection call. The row is selected
        // without a notification, since the delete command needs just a selected row and no search
        // for the folder's materials.
        const bool notify = false, force = true;
        FolderTagTreeSelectRow(probe_->GetFolderTree(), row, 0, notify, force);
        return folder;
    }
    // Answers the job question from the window with the answers in turn (1 once they run out).
    void AnswerJobQuestions(std::vector<int32_t> answers) {
        // Assigning to the scoped connection drops the one held before, so a second call replaces
        // the handler instead of adding another that would answer too. The list of questions
        // starts empty again for the same reason.
        answers_ = std::move(answers);
        asked_.clear();
        connection_ = probe_->GetView()->ConnectSenderHandler(
            [this](ZTEvent& event) -> uint32_t {
                ZTString path;
                event.GetParameters().GetStringValue(ParamMaterialPath, path);
                asked_.push_back(U(path));
                // The path was added just above, so `asked_.size()` counts from one: with the
                // answers {1, 0} the first question reads index 0 and gets 1, the second reads
                // index 1 and gets 0, and a third finds no entry and gets 1.
                const int32_t answer = asked_.size() <= answers_.size() ? answers_[asked_.size() - 1] : 1;
                event.GetParameters().SetIntValue(ParamJobFreeResult, answer);
                // Returning 1 marks the question as handled; the answer itself travels in the
                // event's parameters.
                return 1;
            },
            NotifyQueryMaterialJobFree.Get());
    }
    // The command is handed straight to the window's folder command handler, as the Delete
    // button's press would arrive, without going through a button. The folder it acts on is the
    // row selected in the tree.
    void PressDeleteFolder() {
        ZTCommandEventParameter execute(CommandExecuteEvent);
        execute.SetCommand(MaterialFolderDeleteCommand.Get());
        ZTEvent event;
        execute.WriteTo(event);
        probe_->OnFolderCommand(event);
    }

    std::shared_ptr<ProbeController> c_;
    std::shared_ptr<ZTMaterialManager> manager_;
    std::shared_ptr<DeletionProbe> probe_;
    std::shared_ptr<ZTMaterialSetModel> set_;
    // Answers still to be given are read by position and never removed, so this vector stays as
    // the test set it, while `asked_` grows by one path with each question.
    std::vector<int32_t> answers_;
    std::vector<std::string> asked_;
    int folders_ = 0;
    // Declared last, so it is destroyed first: the handler that uses `answers_` and `asked_` is
    // disconnected before those vectors go, even where the teardown did not get to it.
    boost::signals2::scoped_connection connection_;
};

// The answers to the job question, the questions asked, whether the busy alert shows and whether the
// folder is deleted.
struct SDeletionCase {
    // An answer of 1 lets the deletion go on to the next material, 0 means a job is using the
    // material and brings the alert, and 2 stops the deletion without one. `asked` is therefore
    // the position of the first answer other than 1, or the number of materials if there is none.
    std::vector<int32_t> answers;
    size_t asked;
    bool alert;
    bool deleted;
};

class FolderDeletion : public MaterialWindowArea, public ::testing::WithParamInterface<SDeletionCase> {};

// Each case runs with the same folder of two materials. The number of questions shows where the
// deletion stopped, the alert tells a busy material from a refused one, and the probe's record
// shows whether the folder deletion was reached.
TEST_P(FolderDeletion, StopsAtTheFirstBusyOrRefusedMaterial) {
    const SDeletionCase& c = GetParam();
    ASSERT_TRUE(FolderWith({"first", "second"}));
    AnswerJobQuestions(c.answers);
    std::vector<std::string> alerts;
    {
        // The script is in force only while the command runs. An alert is scripted only for the
        // cases that expect one, so an alert in another case meets a modal loop with no answer
        // prepared for it.
        testkit::ScriptedModal script;
        if (c.alert)
            script.Then([&alerts](Legacy::SPlatformWindow* record) {
                alerts.push_back(hubwebviewtest::AlertBoxes::Text(record));
                Legacy::EndModalLoop(record, 1);
            });
        PressDeleteFolder();
    }
    EXPECT_EQ(asked_.size(), c.asked);
    // This is an assertion that stops the test, because the next block reads `alerts[0]`.
    ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u);
    if (c.alert) {
        EXPECT_NE(alerts[0].find("background job"), std::string::npos) << alerts[0];
    }
    EXPECT_EQ(probe_->deleted.size(), c.deleted ? 1u : 0u);
}

// With {1, 1} both materials are free, both are asked about and the folder goes. {0, 1} stops at
// the first with an alert and {2, 1} stops there silently, so the second answer is never used. {1,
// 0} shows that one free material is not enough: the second is asked about too, and nothing is
// deleted.
INSTANTIATE_TEST_SUITE_P(Answers, FolderDeletion,
                         ::testing::Values(SDeletionCase{{1, 1}, 2, false, true}, SDeletionCase{{0, 1}, 1, true, false},
                                           SDeletionCase{{2, 1}, 1, false, false},
                                           SDeletionCase{{1, 0}, 2, true, false}));

// The prepared answer is 0, which would stop the deletion with an alert if a question were asked.
// The folder going through shows that no material means no question, not a favourable answer.
TEST_F(MaterialWindowArea, AnEmptyFolderIsDeletedWithoutAQuestion) {
    ASSERT_TRUE(FolderWith({}));
    AnswerJobQuestions({0});
    PressDeleteFolder();
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(probe_->deleted.size(), 1u);
}

// The folder pane's New folder and Delete buttons, pressed in the area's own material window: the tree
// shows the new folder, and every row keeps a place of its own below the one before.
TEST_F(MaterialWindowArea, AFolderMadeOrDeletedLeavesEveryTreeRowInItsOwnPlace) {
    // The probe is not used here, so both commands really change the manager's tree. The rows are
    // read from the tree view itself, before, between and after the two presses, and compared by
    // count and by place.
    auto c = ControllerWithModel();
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature);
    const auto& tree = feature->GetFolderTree();
    // The rows are copied out as text and rectangle on each call, so an earlier result stays valid
    // after the tree has rebuilt its rows. A content view that is not a folder tree gives an empty
    // list, which the first assertion on the size catches.
    const auto rows = [&] {
        std::vector<std::pair<std::string, SRect>> out;
        if (const auto t = AsFolderTagTree(ZTScrollView::GetContentView(tree)))
            for (const auto& row : t->GetRows()) out.emplace_back(row->displayText ? U(*row->displayText) : "", row->rowRect);
        return out;
    };
    const auto stacked = [](const std::vector<std::pair<std::string, SRect>>& shown) {
        // Each row's top is compared with the bottom of the row before it. Rows at 0 to 20 and 20
        // to 40 may touch and add nothing, while a second row starting at 15 adds "second over
        // first; ". An empty result means no overlap, and so does a list of one row or none.
        std::string out;
        for (size_t i = 1; i < shown.size(); ++i)
            if (shown[i].second.top < shown[i - 1].second.bottom) out += shown[i].first + " over " + shown[i - 1].first + "; ";
        return out;
    };
    ASSERT_GT(rows().size(), 1u) << "the default tree is shown";
    ASSERT_EQ(stacked(rows()), "");
    // Unlike in `FolderWith`, the window is told about the selection, since its own commands are
    // to act on the selected row just as after a click.
    const bool notify = true, force = true;
    FolderTagTreeSelectRow(tree, 0, 0, notify, force);
    const size_t before = rows().size();
    const auto press = [&](const ZTIdentifier& command) {
        ZTCommandEventParameter execute(CommandExecuteEvent);
        execute.SetCommand(command.Get());
        ZTEvent event;
        execute.WriteTo(event);
        feature->OnFolderCommand(event);
        // Messages posted by the command are worked off before the caller reads the rows, so that
        // the tree has caught up with the change.
        Pump();
    };
    press(MaterialFolderAddCommand);
    auto shown = rows();
    ASSERT_EQ(shown.size(), before + 1) << "the new folder has a row";
    EXPECT_EQ(stacked(shown), "");
    std::vector<int32_t> selected;
    ASSERT_EQ(FolderTagTreeGetSelectedRows(tree, selected), 1);
    EXPECT_EQ(shown[size_t(selected[0])].first, "New Folder") << "the new folder is the one selected";
    {
        // The real deletion asks for confirmation in a modal window, which the script answers with
        // the Yes command. The script has to be in place before the press, because the press does
        // not return until the modal loop has ended.
        testkit::ScriptedModal script;
        script.Then([](Legacy::SPlatformWindow* record) { Legacy::EndModalLoop(record, intptr_t(YesCommand.Get())); });
        press(MaterialFolderDeleteCommand);
    }
    shown = rows();
    EXPECT_EQ(shown.size(), before);
    EXPECT_EQ(stacked(shown), "");
}

// A right click on the folder tree shows the folder menu; its first item makes a folder in the one selected.
TEST_F(MaterialWindowArea, TheFolderTreesContextMenuMakesAFolder) {
    auto c = ControllerWithModel();
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature);
    const auto& tree = feature->GetFolderTree();
    const auto shown = AsFolderTagTree(ZTScrollView::GetContentView(tree));
    ASSERT_TRUE(shown);
    // Row 0 is the folder the new one is made in. It is selected with a notification, so that both
    // the tree and the window know it before the menu is asked for.
    FolderTagTreeSelectRow(tree, 0, 0, true, true);
    const size_t before = shown->GetRows().size();
    int32_t menus = 0;
    {
        // The popup menu runs a modal loop inside the notification below, so the choice has to be
        // prepared first. If the record has no menu view, the loop is ended with 0 so that the
        // test goes on to its expectations instead of waiting in the menu.
        testkit::ScriptedModal script;
        script.Then([&menus](Legacy::SPlatformWindow* record) {
            ++menus;
            ZTCommandEventParameter choose(CommandExecuteEvent);
            choose.SetCommand(ZTMaterialFeatureController::kFolderTreeNewItemCommand.Get());
            ZTEvent event;
            choose.WriteTo(event);
            // Chosen as a click does: the command reaches the popup's menu view.
            if (const auto view = GetMenuWindowView(ZTWindow::FromPlatformWindow(record)))
                view->GetEventSender().Send(event);
            else
                Legacy::EndModalLoop(record, 0);
        });
        // The request is sent as the tree itself would send it, with the point of the click in its
        // parameters, so the window's handler for the menu is tested without a real mouse message.
        ZTEvent request;
        request.GetParameters().SetValue(FolderTagTreePointKey.Get(), SPoint{20, 10});
        tree->NotifyWith(FolderTagTreeContextMenuRequest.Get(), request);
        Pump();
    }
    EXPECT_EQ(menus, 1) << "no menu was shown";
    ASSERT_EQ(shown->GetRows().size(), before + 1) << "the menu's New made no folder";
    std::vector<int32_t> selected;
    ASSERT_EQ(FolderTagTreeGetSelectedRows(tree, selected), 1);
    // The reference points into the tree's present row list. It is taken after the folder was made
    // and after the selection was read, and nothing changes the tree while it is in use.
    const auto& made = shown->GetRows()[size_t(selected[0])];
    EXPECT_EQ(made->displayText ? U(*made->displayText) : "", "New Folder");
}

// The three states run one after another on the same window: no collection gives an enabled
// button, an open one that cannot be updated disables it, and closing the collection enables it
// again. The last step shows that the disabled state does not stick.
TEST_F(MaterialWindowArea, TheUpdateButtonFollowsTheOpenCollection) {
    auto c = ControllerWithModel();
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature) << "the area built its material window";
    const auto manager = c->GetMaterialManageModel()->GetManager();
    const auto collection = Material(manager, "plain-collection");
    ASSERT_TRUE(collection);
    feature->UpdateControlStates();
    EXPECT_EQ(Enabled(feature->GetUpdateButton()), 1) << "without an open collection";
    // Opening takes the material's modifier as the entry to show. The button is checked without
    // another call to `UpdateControlStates`, so opening and closing the detail have to set it
    // themselves.
    feature->ShowCollectionDetail(true, collection->GetModifier());
    ASSERT_TRUE(feature->GetCollectionDetailController());
    EXPECT_TRUE(feature->GetCollectionDetailController()->GetCollection());
    EXPECT_EQ(Enabled(feature->GetUpdateButton()), 0) << "neither downloaded nor from a service catalog";
    feature->ShowCollectionDetail(false, nullptr);
    EXPECT_EQ(Enabled(feature->GetUpdateButton()), 1);
}

TEST_F(MaterialWindowArea, TheUpdateButtonOfADownloadedCollectionAsksForItsUpdate) {
    auto c = ControllerWithModel();
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature);
    const auto manager = c->GetMaterialManageModel()->GetManager();
    const auto collection = Material(manager, "downloaded-collection");
    ASSERT_TRUE(collection);
    ZTCatalogMaterialDBItem values;
    // The stored values are read, one flag is changed and the whole item is written back, so the
    // collection's other values are kept. This comes before the detail is opened, because the
    // button's state is settled on opening.
    ASSERT_TRUE(collection->GetDBItem(values));
    values.SetDownloaded(1);
    ASSERT_TRUE(collection->SetDBItem(values));
    feature->ShowCollectionDetail(true, collection->GetModifier());
    ASSERT_TRUE(feature->GetCollectionDetailController());
    // The model the detail holds is kept for the comparison further down, which asks for the same
    // object and not just for one with the same content.
    const auto shown = feature->GetCollectionDetailController()->GetCollection();
    ASSERT_TRUE(shown);
    EXPECT_EQ(Enabled(feature->GetUpdateButton()), 1) << "a downloaded collection can be updated";
    std::vector<std::shared_ptr<ZTMaterialModel>> asked;
    // The handler stands in for the area's update and only notes the model it was handed. It is
    // declared after `asked`, so it is disconnected before the vector it refers to is destroyed.
    boost::signals2::scoped_connection updates = feature->GetView()->ConnectSenderHandler(
        [&asked](ZTEvent& event) -> uint32_t {
            std::shared_ptr<ZTMaterialModel> model;
            event.GetParameters().GetValue(ParamCollectionToUpdate.Get(), model);
            asked.push_back(model);
            return 1;
        },
        NotifyUpdateCollection.Get());
    ZTCommandEventParameter execute(CommandExecuteEvent);
    execute.SetCommand(MaterialUpdateCatalogCommand.Get());
    ZTEvent press;
    execute.WriteTo(press);
    EXPECT_EQ(feature->OnListCommand(press), 1u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], shown) << "the open collection goes up to be updated";
    // The same command now takes the other way. With no open collection it sends no update notice,
    // so `asked` keeps its one entry, and it starts the list's search instead.
    feature->ShowCollectionDetail(false, nullptr);
    ZTEvent again;
    execute.WriteTo(again);
    EXPECT_EQ(feature->OnListCommand(again), 1u);
    EXPECT_EQ(asked.size(), 1u) << "without an open collection the button only searches again";
    const auto& lists = feature->GetListController();
    // The search may already run or may still be waiting to be started again, depending on what
    // the list was doing, so either state counts. The wait after it lets the search end before the
    // fixture takes the window apart.
    EXPECT_TRUE(lists->GetRunningJobCount() > 0 || lists->IsRestartPending()) << "a search runs";
    WaitFor([&] { return lists->GetRunningJobCount() == 0 && !lists->IsRestartPending(); }, "the search's end");
}

// The cached copy is first made to look current although the catalog's text has changed. The test
// checks that the old name is still read, then presses Update and expects the cache gone and the
// new name read.
TEST_F(MaterialWindowArea, UpdateWithoutAnOpenCollectionReadsACatalogAnotherProgramChangedAgain) {
    auto c = ControllerWithModel();
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature);
    const std::string dir = Materials() + "/m/shared-collection";
    fs::create_directories(dir);
    {
        // The block closes the catalog data before anything else opens the directory, so the first
        // reading below starts from the saved file.
        ZTCatalogData data;
        ASSERT_TRUE(data.CreateCatalog(browsertest::WinPath(dir), Z("cat-shared"), 1, Z("Before"), Z("2.0.2")));
        ASSERT_TRUE(data.Save());
    }
    // Each call opens the catalog afresh, so the result depends on the files on disk at that
    // moment and not on an object kept from before. A catalog that cannot be opened or read, or
    // one without a name, gives "-", which equals none of the expected names.
    auto name = [&] {
        const auto data = OpenCatalogData(browsertest::WinPath(dir), 0, ZTString());
        SCatalogInfo info;
        InitCatalogInfo(info);
        return data && data->ReadCatalogInfo(info, ZTString()) == 1 && info.name ? U(*info.name) : std::string("-");
    };
    EXPECT_EQ(name(), "Before");
    ASSERT_TRUE(fs::exists(dir + "/catalog.cac")) << "the opening cached the catalog";
    // Another program renames it within the timestamps' resolution: the cache looks as new as the catalog.
    std::string xml = browsertest::ReadText(dir + "/catalog.xml");
    // "Before" and "Beyond" both have six letters, so the file keeps its length and only its text
    // differs. The loop ends because the replacement does not contain the word searched for.
    for (size_t at; (at = xml.find("Before")) != std::string::npos;) xml.replace(at, 6, "Beyond");
    browsertest::WriteText(dir + "/catalog.xml", xml);
    // The catalog is given exactly the cache's time of change, so comparing the two times cannot
    // show that the catalog was rewritten. The next expectation confirms that the old name still
    // comes from the cache before Update is tried.
    fs::last_write_time(dir + "/catalog.xml", fs::last_write_time(dir + "/catalog.cac"));
    EXPECT_EQ(name(), "Before") << "read from the cache";

    ZTCommandEventParameter execute(CommandExecuteEvent);
    execute.SetCommand(MaterialUpdateCatalogCommand.Get());
    ZTEvent press;
    execute.WriteTo(press);
    EXPECT_EQ(feature->OnListCommand(press), 1u);
    EXPECT_FALSE(fs::exists(dir + "/catalog.cac"));
    EXPECT_EQ(name(), "Beyond");
    const auto& lists = feature->GetListController();
    EXPECT_TRUE(lists->GetRunningJobCount() > 0 || lists->IsRestartPending()) << "a search runs";
    WaitFor([&] { return lists->GetRunningJobCount() == 0 && !lists->IsRestartPending(); }, "the search's end");
}

TEST_F(MaterialWindowArea, AnOpenCollectionTakesTheListsPlaceAndHidesTwoButtons) {
    auto c = ControllerWithModel();
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature);
    const auto manager = c->GetMaterialManageModel()->GetManager();
    const auto collection = Material(manager, "shown-collection");
    ASSERT_TRUE(collection);
    ASSERT_TRUE(feature->GetCollectionListController());
    // The collection is opened through the list's own notification and not by calling
    // `ShowCollectionDetail`, so the link between the list and the window is covered as well. The
    // closing further down calls the method directly.
    const auto listView = feature->GetCollectionListController()->GetView();
    ZTEvent open;
    open.GetParameters().SetValue(ParamCollectionEntry.Get(), collection->GetModifier());
    EXPECT_EQ(listView->NotifyWith(NotifyCollectionOpenDetail.Get(), open), 1u);
    const auto detail = feature->GetCollectionDetailController();
    ASSERT_TRUE(detail);
    // The view is held in a variable because the detail controller is dropped on closing. The
    // check on its parent afterwards then shows that the view was taken out of the right panel,
    // not just hidden.
    const auto detailView = detail->GetView();
    EXPECT_EQ(detailView->GetParent(), feature->GetRightPanel());
    EXPECT_TRUE(detailView->IsVisible());
    EXPECT_EQ(detailView->GetFrame().top, feature->GetListSplit()->GetFrame().top) << "in the list's place";
    EXPECT_FALSE(feature->GetListSplit()->IsVisible());
    EXPECT_FALSE(feature->GetShowDetailButton()->IsVisible());
    EXPECT_FALSE(feature->GetDeleteButton()->IsVisible());
    EXPECT_TRUE(feature->GetUpdateButton()->IsVisible());
    // An event without the entry has nothing to open, and 0 says that it was not handled, in
    // contrast to the 1 for the event with the entry.
    ZTEvent noEntry;
    EXPECT_EQ(listView->NotifyWith(NotifyCollectionOpenDetail.Get(), noEntry), 0u) << "without its entry";

    feature->ShowCollectionDetail(false, nullptr);
    EXPECT_FALSE(feature->GetCollectionDetailController());
    EXPECT_FALSE(detailView->GetParent());
    EXPECT_TRUE(feature->GetListSplit()->IsVisible());
    EXPECT_TRUE(feature->GetShowDetailButton()->IsVisible());
    EXPECT_TRUE(feature->GetDeleteButton()->IsVisible());
    // Both buttons are measured after the details button is shown again, so its place must have
    // been worked out anew from the update button's right edge. The expected gap goes through
    // `ScaleX`, like other widths that follow the screen's resolution.
    EXPECT_EQ(feature->GetShowDetailButton()->GetFrame().left - feature->GetUpdateButton()->GetFrame().right,
              ScaleX(14)) << "the details button follows the update button after its gap";
}

// The window's New button: the name asked for is made into a collection through the area, and the
// collection list shows it among the user's own collections, then and after the list loads again.
TEST_F(MaterialWindowArea, ACollectionMadeWithTheNewButtonIsListedAsTheUsersOwn) {
    // The temporary root needs its parent directory, which a fresh test prefix may lack, so the
    // directory is made first. The root is set up before the controller exists and is released as
    // the last step of the test.
    ZTString temporary;
    GetSpecialFolderPath(temporary, 5);
    fs::create_directories(w32c::ToUnixPath(temporary.GetView(), true));
    SetUpTemporaryRoot(ZTString("{2D7A9E43-5C18-4B6F-A0E2-8F31C7D94B65}"));
    auto c = ControllerWithModel();
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature);
    const auto list = feature->GetCollectionListController();
    ASSERT_TRUE(list);
    // The asker takes the place of the dialog that asks for the name: it fills in the name and
    // returns 1 for a confirmed entry. It has to be set before the button is pressed, as the press
    // asks for the name.
    list->SetNameAsker([](ZTString& name) {
        name = Z("Sketches");
        return 1;
    });
    // Names are read from the first of the list's views, the one for the user's own collections.
    // If the content view is of another type, the cast gives null, the loop condition fails at
    // once and the result is empty.
    const auto rows = [&] {
        std::vector<std::string> names;
        const auto* view = dynamic_cast<RDMaterialCollectionListView*>(ZTScrollView::GetContentView(list->GetFirstList()).get());
        for (int32_t r = 0; view && r < view->GetItemCount(); ++r) names.push_back(U(*view->GetItemAt(r)->name));
        return names;
    };
    // No running job is not enough, since a reload can be waiting to start. Both have to be over
    // before the rows are taken as the final ones.
    const auto idle = [&] { return list->GetRunningJobCount() == 0 && !list->IsReloadPending(); };
    list->GetNewButton()->SendSimpleCommand(CollectionNewButtonCommand);
    ASSERT_EQ(feature->GetLocationCount(), 1) << "the area made the collection";
    // The list is also idle before its load has begun, so the wait asks for rows as well. Idle
    // alone could end it with the list still empty.
    ASSERT_TRUE(WaitFor([&] { return idle() && !rows().empty(); }, "the new collection in the list", 10000))
        << "the list stays empty";
    EXPECT_EQ(rows(), std::vector<std::string>{"Sketches"});
    // Loading again builds the rows from what was stored, so the same single name afterwards shows
    // that the collection was kept as the user's own and is listed once.
    list->Reload();
    ASSERT_TRUE(WaitFor([&] { return idle() && !rows().empty(); }, "the list loaded again", 10000));
    EXPECT_EQ(rows(), std::vector<std::string>{"Sketches"});
    ReleaseTemporaryRoot();
}

// ---- the material controller ----

ZTEvent DescriptionEvent(uint32_t kind, const ZTDictionary* dictionary) {
    // The kind is given both to the parameter block and to the event. A null dictionary leaves the
    // block without one, as for collecting and resetting, where the caller has no values to pass
    // in.
    ZTDescriptionEventParameter parameter(kind);
    if (dictionary) parameter.SetDictionary(*dictionary);
    ZTEvent event(kind);
    parameter.WriteTo(event);
    return event;
}

TEST_F(MaterialWindowArea, SavedLayoutKeysRestoreTheLayoutAndAStyleAloneChangesOnlyTheStyle) {
    auto controller = RDMaterialController::Create();
    auto view = controller->GetView();
    view->SetFrame(SRect{0, 0, 760, 560});
    window_->AddSubview(view);
    const auto& feature = controller->GetFeatureController();
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature->GetView()->GetParent(), view);
    // All four values differ from those the reset brings, for instance 230 against `ScaleX(210)`
    // and 258 against 257. A restore that did nothing would therefore show up.
    feature->SetRootSplitterPosition(230);
    feature->SetFolderSplitterPosition(310);
    feature->SetListSplitterPosition(120);
    feature->SetListStyle(258);
    ZTEvent save = DescriptionEvent(DescriptionCollectEvent, nullptr);
    EXPECT_EQ(view->DispatchEvent(save), 1u);
    ZTDictionary saved;
    // The collect event is answered in place: the controller writes its dictionary into the same
    // event, and it is read back from there once the dispatch has returned.
    ZTDescriptionEventParameter(save).GetDictionary(saved);
    int64_t value = 0;
    for (const auto& [key, expected] : std::vector<std::pair<const char*, int64_t>>{
             {"materialrootsplitterpos", 230}, {"materialfoldersplitterpos", 310},
             {"materiallistsplitterpos", 120}, {"materialliststyle", 258}}) {
        EXPECT_TRUE(saved.GetInt64(value, Z(key))) << key;
        EXPECT_EQ(value, expected) << key;
    }
    // The reset stands between saving and restoring so that the values checked after the restore
    // must come from the saved dictionary and not from the window's earlier state.
    ZTEvent reset = DescriptionEvent(DescriptionResetEvent, nullptr);
    EXPECT_EQ(view->DispatchEvent(reset), 1u);
    EXPECT_EQ(feature->GetRootSplitterPosition(), ScaleX(210));
    EXPECT_EQ(feature->GetListStyle(), 257);
    ZTEvent restore = DescriptionEvent(DescriptionApplyEvent, &saved);
    EXPECT_EQ(view->DispatchEvent(restore), 1u);
    EXPECT_EQ(feature->GetRootSplitterPosition(), 230);
    EXPECT_EQ(feature->GetFolderSplitterPosition(), 310);
    EXPECT_EQ(feature->GetListSplitterPosition(), 120);
    EXPECT_EQ(feature->GetListStyle(), 258);
    // The stored style and the mode the list really shows are two things. `GetListStyle` gives the
    // first and this call the second, so both are checked after a restore.
    int32_t mode = 0;
    feature->GetDisplayMode(mode);
    EXPECT_EQ(mode, 258) << "the restored style is applied to the list";

    // The dictionary has a single key. Missing splitter keys must leave the positions alone, so
    // after this event the style is 257 while 230, 310 and 120 stay as restored before.
    ZTDictionary styleOnly;
    styleOnly.SetInt64(Z("materialliststyle"), 257);
    ZTEvent style = DescriptionEvent(DescriptionApplyEvent, &styleOnly);
    EXPECT_EQ(view->DispatchEvent(style), 1u);
    EXPECT_EQ(feature->GetListStyle(), 257);
    feature->GetDisplayMode(mode);
    EXPECT_EQ(mode, 257);
    EXPECT_EQ(feature->GetRootSplitterPosition(), 230);
    EXPECT_EQ(feature->GetFolderSplitterPosition(), 310);
    EXPECT_EQ(feature->GetListSplitterPosition(), 120);
}

TEST_F(MaterialWindowArea, AModelGivenBeforeTheViewMakesNoSearchModelTheNextChangeDoes) {
    auto area = ControllerWithModel();
    const auto model = area->GetMaterialManageModel();
    auto controller = RDMaterialController::Create();
    // The controller has no view yet, so the model is taken without a search model being made.
    // Asking for the view does not make up for it, and the null in between is what turns the next
    // call with the same model into a change.
    controller->SetModel(model);
    EXPECT_FALSE(controller->GetSetModel());
    auto view = controller->GetView();
    EXPECT_FALSE(controller->GetSetModel()) << "the view alone makes none";
    controller->SetModel(nullptr);
    EXPECT_FALSE(controller->GetSetModel());
    controller->SetModel(model);
    ASSERT_TRUE(controller->GetSetModel());
    EXPECT_EQ(controller->GetSetModel()->GetManager(), model->GetManager());
    EXPECT_EQ(controller->GetFeatureController()->GetSetModel(), controller->GetSetModel());
    // The collection list gets the manage model itself, while the material list works on the set
    // model made from it, so the two are compared with different objects.
    EXPECT_EQ(controller->GetFeatureController()->GetCollectionListController()->GetTypedModel(), model);
}

TEST_F(MaterialWindowArea, TheControllerRelaysListMaterialsAndDropsThoseWithout) {
    auto area = ControllerWithModel();
    const auto model = area->GetMaterialManageModel();
    const auto material = Material(model->GetManager(), "relayed");
    auto controller = RDMaterialController::Create();
    auto view = controller->GetView();
    std::vector<std::pair<uint32_t, bool>> relayed;
    // The handler notes who sent the notice and whether it still carries a material. Pointers are
    // listed because an initializer list cannot hold references, and the loop needs the three
    // identifiers themselves.
    for (const ZTIdentifier* id : {&NotifyMaterialListA, &NotifyMaterialListB, &NotifyMaterialListC})
        view->ConnectSenderHandler(
            [&relayed](ZTEvent& e) -> uint32_t {
                relayed.emplace_back(uint32_t(GetSenderId(e)), e.GetParameters().Contains(ParamMaterialWindowModel.Get()));
                return 1;
            },
            id->Get());
    const auto featureView = controller->GetFeatureController()->GetView();
    // The first notice carries a material and is passed on with it. The second is of a kind that
    // needs one and comes without, so it is answered with 1 but goes no further. The third is
    // passed on although it carries nothing, which leaves two entries in `relayed`.
    ZTEvent with;
    with.GetParameters().SetValue(ParamMaterialWindowModel.Get(), material);
    EXPECT_EQ(featureView->NotifyWith(NotifyMaterialListA.Get(), with), 1u);
    ZTEvent without;
    EXPECT_EQ(featureView->NotifyWith(NotifyMaterialListB.Get(), without), 1u) << "dropped but handled";
    ZTEvent plain;
    EXPECT_EQ(featureView->NotifyWith(NotifyMaterialListC.Get(), plain), 1u);
    ASSERT_EQ(relayed.size(), 2u);
    EXPECT_EQ(relayed[0], std::make_pair(NotifyMaterialListA.Get(), true));
    EXPECT_EQ(relayed[1], std::make_pair(NotifyMaterialListC.Get(), false));
}

// ---- the information area's windows ----

TEST_F(MaterialWindowArea, TheWindowsAttachmentBringsTheSavedLocalCatalogListBack) {
    ZTString folder;
    GetNamedString(MaterialDBFolder.Get(), folder);
    const std::string list = w32c::ToUnixPath(folder.GetView(), true) + "/LocalCatalogList.dat";
    {
        // The first area lives only in this block. Dropping the fixture's controller and model,
        // and with the closing brace the local pointer too, ends it, so the second one below can
        // know the list only from the file.
        auto c = ControllerWithModel();
        const auto feature = GetMaterialFeatureController(c->materialController);
        ASSERT_TRUE(feature) << "the area built its material window";
        EXPECT_EQ(feature->GetLocationCount(), 0) << "no list saved yet";
        // The entries differ in all three values so that none can be mixed up when read back. They
        // are compared as text with the values joined by slashes: the first becomes
        // "coll-1/0/Mine(2)".
        feature->AddLocation({Z("coll-1"), 0, Z("Mine(2)")});
        feature->AddLocation({Z("coll-2"), 31, Z("Shared(0)")});
        c->SaveLocalCatalogList();
        controller_.reset();
        model_.reset();
    }
    ASSERT_TRUE(fs::exists(list));
    auto c = ControllerWithModel();
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature);
    EXPECT_EQ(infoareatest::LocalCatalogEntries(*feature), "coll-1/0/Mine(2),coll-2/31/Shared(0)");
    // The window's list and the area's copy are filled separately from the file, so each is
    // checked.
    EXPECT_EQ(c->GetLocalCatalogs().size(), 2u) << "the area's own copy follows";
}

TEST_F(MaterialWindowArea, WithoutTheModuleSwitchTheAreaHasNoDocumentWindow) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // The switch has to be set before the controller is made, because the area decides on its
        // windows while it is being built. For the same reason each pass ends by dropping the
        // controller and the model.
        UseProgramResourcesWithModuleSwitch(on);
        auto c = ControllerWithModel();
        ASSERT_TRUE(c->materialController);
        EXPECT_EQ(bool(c->documentController), on);
        ZTViewList children;
        c->GetView()->GetSubviews(children);
        // The material window is looked for among the area's direct subviews, and its frame must
        // equal the area's bounds. Being hidden at the start must not keep it from being added or
        // sized.
        const auto material = c->materialController->GetView();
        EXPECT_NE(std::find(children.begin(), children.end(), material), children.end());
        EXPECT_FALSE(material->IsVisible()) << "the windows start hidden";
        EXPECT_EQ(material->GetFrame(), c->GetView()->GetBounds());
        if (on) {
            EXPECT_FALSE(c->documentController->GetView()->IsVisible());
        }
        controller_.reset();
        model_.reset();
    }
}

TEST_F(MaterialWindowArea, TheWindowsNotificationsReachTheDispatcherOnce) {
    auto c = ControllerWithModel();
    ASSERT_TRUE(c->materialController);
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature);
    // Building the area already sends notices, so the record is emptied first. The count of
    // exactly one below is then for this question alone and would show a notice delivered by both
    // the window's view and the area's.
    c->received.clear();
    ZTEvent question;
    question.GetParameters().SetStringValue(ParamMaterialPath, Z("C:\\nowhere"));
    feature->GetView()->NotifyWith(NotifyQueryMaterialJobFree.Get(), question);
    EXPECT_EQ(std::count(c->received.begin(), c->received.end(), NotifyQueryMaterialJobFree.Get()), 1)
        << "the window's view serves it; the area's own view leaves it";
    int32_t answer = -1;
    // The question event comes back with the answer in it. What is checked is that an answer was
    // written at all, not which one.
    EXPECT_TRUE(question.GetParameters().GetIntValue(ParamJobFreeResult.Get(), answer));
}

TEST_F(MaterialWindowArea, TheAreaShowsTheMaterialWindowOnARealCatalogAndSwitchesBetweenTheWindows) {
    auto c = ControllerWithModel();
    c->GetView()->SetVisible(true);
    const auto manager = c->GetMaterialManageModel()->GetManager();
    for (const char* name : {"first", "second", "third"}) ASSERT_TRUE(Material(manager, name));
    // Packages of a kind, as the installer leaves them.
    testkit::Sqlite3(CatalogFile(), "UPDATE CatalogMetaData SET MaterialKind = 'image';\n");
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature && c->documentController);
    const auto materialView = c->materialController->GetView(), documentView = c->documentController->GetView();

    EXPECT_EQ(c->ShowPageKind(kPageMaterials), 1);
    EXPECT_TRUE(materialView->IsVisible());
    EXPECT_FALSE(documentView->IsVisible());
    // The conditions the window's search runs with select the catalog's three materials.
    feature->ClearSearch(0);
    // These are the conditions the window's own search uses, not a set made for the test. Counting
    // with them in a separate enumerator gives the catalog's answer without waiting for the list's
    // job.
    const auto conditions = feature->GetSetModel()->GetConditions();
    ASSERT_TRUE(conditions);
    ZTMaterialEnumerator search(manager);
    search.SetAttribute(*conditions);
    EXPECT_EQ(search.Count(true), 3);
    ASSERT_TRUE(conditions->GetExcludedKinds());
    EXPECT_EQ(U(*conditions->GetExcludedKinds()->at(0)), "3dmodel") << "the hub's filter is part of them";
    std::vector<int32_t> roots;
    FolderTagTreeGetTopLevelRows(feature->GetFolderTree(), roots);
    EXPECT_FALSE(roots.empty()) << "the folder tree shows the catalog's folders";
    const auto collections = feature->GetCollectionListController()->GetView();
    EXPECT_TRUE(collections->IsVisible());
    EXPECT_EQ(collections->GetParent(), feature->GetFolderSplit());
    EXPECT_EQ(feature->GetListView()->GetParent(), feature->GetListSplit());

    // Going to the documents and back shows that each switch both shows one window and hides the
    // other, with the window first shown able to return.
    EXPECT_EQ(c->ShowPageKind(kPageDocuments), 1);
    EXPECT_TRUE(documentView->IsVisible());
    EXPECT_FALSE(materialView->IsVisible());
    EXPECT_EQ(c->ShowPageKind(kPageMaterials), 1);
    EXPECT_TRUE(materialView->IsVisible());
    EXPECT_FALSE(documentView->IsVisible());
}

// At the default split the tag pane shows its first three rows of tags whole, and one line further down
// the next three.
TEST_F(MaterialWindowArea, TheTagPaneShowsWholeRowsAtTheDefaultSplit) {
    auto c = ControllerWithModel();
    c->GetView()->SetVisible(true);
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature);
    ASSERT_EQ(c->ShowPageKind(kPageMaterials), 1);
    feature->ResetSplitterPositions();
    // The page's search fills the cloud with the catalog's tags when it ends: the test's tags go in after.
    const auto& lists = feature->GetListController();
    ASSERT_TRUE(WaitFor([&] { return lists->GetRunningJobCount() == 0 && !lists->IsRestartPending(); },
                        "the search's end"));
    Pump();
    const auto& pane = feature->GetTagFilterList();
    ASSERT_TRUE(pane);
    STagCloudListItems items;
    // Forty tags are enough to wrap into more rows than the pane can show. Their names are one or
    // two digits apart in length, so a row's height does not depend on the text.
    for (int i = 0; i < 40; ++i) {
        auto item = std::make_shared<STagCloudListItem>();
        item->name = std::make_shared<ZTString>(Z("tag " + std::to_string(i)));
        items.push_back(item);
    }
    ASSERT_TRUE(SetTagCloudListItems(pane, items));
    Pump();
    ASSERT_TRUE(LayoutTagCloudList(pane));
    const auto cloud = AsTagCloudList(ZTScrollView::GetContentView(pane));
    ASSERT_TRUE(cloud);
    std::vector<SRect> rows;
    // The tags come row by row, so a change of the top edge starts a new row. Only its first tag
    // is kept, and its rectangle gives the top and bottom of the whole row.
    for (const auto& tag : cloud->GetTags())
        if (rows.empty() || tag->tagRect.top != rows.back().top) rows.push_back(tag->tagRect);
    ASSERT_GE(rows.size(), 5u) << "enough tags for hidden rows";
    SSize visible{0, 0};
    ASSERT_TRUE(ZTScrollView::GetVisibleSize(pane, visible));
    const int32_t step = ZTScrollView::GetVerticalStep(pane);
    // The first row to check is the scroll distance divided by the step. A distance of 0 checks
    // rows 0 to 2, and one step checks rows 1 to 3. Subtracting the distance turns a row's place
    // in the content into its place in the pane, which must lie between 0 and the visible height.
    for (const int32_t scrolled : {0, step})
        for (size_t k = size_t(scrolled / step); k < size_t(scrolled / step) + 3; ++k) {
            EXPECT_GE(rows[k].top - scrolled, 0) << "row " << k << " scrolled by " << scrolled;
            EXPECT_LE(rows[k].bottom - scrolled, visible.height)
                << "row " << k << " scrolled by " << scrolled << " in a pane " << visible.height << " high";
        }
}

// The names of the materials the window's list shows, sorted.
std::vector<std::string> ListedNames(const std::shared_ptr<RDMaterialFeatureController>& feature) {
    std::vector<std::string> names;
    const auto list = AsMaterialList(ZTScrollView::GetContentView(feature->GetListController()->GetListView()));
    if (!list) return names;
    // An item that is there but has no name yet counts as "-", so the length of the result is
    // still the number of items. Sorting makes comparisons independent of the list's order.
    for (const auto& item : *list->GetItemVector()) names.push_back(item && item->name ? U(*item->name) : "-");
    std::sort(names.begin(), names.end());
    return names;
}

// The area's material window listing the catalog's three materials.
class FilledWindow : public MaterialWindowArea {
protected:
    // The materials are in the catalog and have their kind before the page is shown and searched.
    // The final wait makes sure that a test starts with three listed materials and no search
    // running, so later changes can be put down to the test itself.
    void SetUp() override {
        MaterialWindowArea::SetUp();
        c_ = ControllerWithModel();
        c_->GetView()->SetVisible(true);
        manager_ = c_->GetMaterialManageModel()->GetManager();
        // The assignment inside the assertion both stores the material under its name and stops
        // the setup if none was made.
        for (const char* name : {"first", "second", "third"}) ASSERT_TRUE(materials_[name] = Material(manager_, name));
        testkit::Sqlite3(CatalogFile(), "UPDATE CatalogMetaData SET MaterialKind = 'image';\n");
        feature_ = GetMaterialFeatureController(c_->materialController);
        ASSERT_TRUE(feature_);
        ASSERT_EQ(c_->ShowPageKind(kPageMaterials), 1);
        set_ = feature_->GetSetModel();
        feature_->ClearSearch(0);
        ASSERT_TRUE(WaitFor([&] { return ShownAndIdle(3); }, "the three materials in the list"))
            << set_->GetEntryCount() << " entries";
    }
    // The feature controller and the materials are released while the area is still there. The
    // base teardown then drops the set, the manager and the controller in its own order.
    void TearDown() override {
        feature_.reset();
        materials_.clear();
        MaterialWindowArea::TearDown();
    }
    // The list asks for the rows it draws; the window draws what the search brought.
    bool ShownAndIdle(int32_t count) {
        // Updating the window makes the list draw, and drawing makes it ask for its rows. Without
        // this the search could be over while the list still holds fewer items than were found,
        // and a wait on this method would not end.
        window_->Update();
        const auto& lists = feature_->GetListController();
        // The count of entries in the set, the idle search and the number of listed items are all
        // needed: the set can be filled while a job still runs, and the list follows the set only
        // after drawing.
        return set_->GetEntryCount() == count && lists->GetRunningJobCount() == 0 && !lists->IsRestartPending() &&
               ListedNames(feature_).size() == size_t(count);
    }
    std::map<std::string, std::shared_ptr<ZTMaterialModel>> materials_;
    std::shared_ptr<RDMaterialFeatureController> feature_;
};

// Each step first puts the delete button into the wrong state by hand and then does the thing that
// should correct it. A path that leaves the buttons alone would keep the wrong state and be
// noticed.
TEST_F(FilledWindow, ShowingTheWindowsSetsTheirButtonsAsTheSelectionSays) {
    const auto list = AsMaterialList(ZTScrollView::GetContentView(feature_->GetListController()->GetListView()));
    ASSERT_TRUE(list);
    const auto& remove = feature_->GetDeleteButton();
    ASSERT_TRUE(remove);
    // Nothing selected: a button left on goes off as the window is shown.
    remove->SetEnabled(true);
    ASSERT_EQ(c_->ShowPageKind(kPageMaterials), 1);
    EXPECT_FALSE(remove->IsEnabled());
    list->SelectItem(0, 1);
    remove->SetEnabled(false);
    ASSERT_EQ(c_->ShowPageKind(kPageMaterials), 1);
    EXPECT_TRUE(remove->IsEnabled()) << "one material selected";

    // The document window: its buttons with an empty selection, and a project header page given up.
    const auto documents = GetDocumentFeatureController(c_->documentController);
    ASSERT_TRUE(documents);
    documents->GetDeleteButton()->SetEnabled(true);
    // The document window is put into display mode 2 first, so that showing the documents page has
    // something to give up. The mode must then be 0, with the folder pane visible and the page
    // pane hidden.
    ASSERT_EQ(SetDocumentDisplayMode(documents, 2), 1);
    ASSERT_EQ(GetDocumentDisplayMode(documents), 2);
    ASSERT_EQ(c_->ShowPageKind(kPageDocuments), 1);
    EXPECT_FALSE(documents->GetDeleteButton()->IsEnabled());
    EXPECT_EQ(GetDocumentDisplayMode(documents), 0);
    EXPECT_TRUE(documents->GetFolderPane()->IsVisible());
    EXPECT_FALSE(documents->GetPagePane()->IsVisible());

    // A project list: the window shows the list of that kind, its buttons asked again.
    documents->GetDeleteButton()->SetEnabled(true);
    // The event is built like the notification of the pressed control, with the command as its
    // sender. `HandleCommand` must both set the page mode to 12 and switch the document window to
    // mode 2.
    ZTEvent kindle;
    kindle.SetKind(ControlNotificationEvent.Get());
    SetSenderId(kindle, kCmdViewKindleList.Get());
    EXPECT_EQ(c_->HandleCommand(kindle), 1u);
    EXPECT_EQ(c_->pageMode, 12);
    EXPECT_EQ(GetDocumentDisplayMode(documents), 2) << "the Kindle list";
    EXPECT_FALSE(documents->GetDeleteButton()->IsEnabled());
    EXPECT_TRUE(c_->documentController->GetView()->IsVisible());
    // The document feature list reloaded asks the buttons again as well.
    documents->GetDeleteButton()->SetEnabled(true);
    c_->ReloadDocumentFeatureList();
    EXPECT_FALSE(documents->GetDeleteButton()->IsEnabled());
}

TEST_F(FilledWindow, AJobsPageRefreshBringsTheCatalogsNewMaterialIntoTheList) {
    // The material goes into the catalog through the manager, which does not tell the window. Its
    // kind is then set directly in the database, as for the three made in the setup, before the
    // list is made to search again.
    ASSERT_TRUE(materials_["fourth"] = Material(manager_, "fourth"));
    testkit::Sqlite3(CatalogFile(), "UPDATE CatalogMetaData SET MaterialKind = 'image';\n");
    // Working off the messages several times gives a reload that was already on its way the chance
    // to show. Three materials still listed means that the fourth can come only from the refresh
    // below.
    for (int i = 0; i < 20; ++i) Pump();
    EXPECT_TRUE(ShownAndIdle(3)) << "nothing told the window yet";
    feature_->GetDeleteButton()->SetEnabled(true);
    ZTEvent refresh(MaterialPageRefreshEvent.Get());
    EXPECT_EQ(c_->HandleJobEvent(refresh), 1u);
    EXPECT_FALSE(feature_->GetDeleteButton()->IsEnabled()) << "nothing selected";
    EXPECT_TRUE(WaitFor([&] { return ShownAndIdle(4); }, "the four materials in the list"));
}

// A job that registered a collection's members, or marked them lost, says so through the job controller:
// the job list frame hands the notice on and the area reloads its material lists.
TEST_F(FilledWindow, AJobsCatalogChangedNoticeReloadsTheLists) {
    ASSERT_TRUE(materials_["fourth"] = Material(manager_, "fourth"));
    testkit::Sqlite3(CatalogFile(), "UPDATE CatalogMetaData SET MaterialKind = 'image';\n");
    for (int i = 0; i < 20; ++i) Pump();
    EXPECT_TRUE(ShownAndIdle(3)) << "nothing told the window yet";
    const auto jobs = c_->GetJobManagementController();
    ASSERT_TRUE(jobs && c_->GetJobListController());
    // A second handler on the job list controller counts the notice as it passes. It returns 0, so
    // it does not take the event away from the area's own handler, which does the reload.
    int framed = 0;
    boost::signals2::scoped_connection frame = c_->GetJobListController()->GetEventSender().ConnectKind(
        [&](ZTEvent&) -> uint32_t {
            ++framed;
            return 0;
        },
        CatalogChangedEvent.Get());
    ZTEvent changed(CatalogChangedEvent.Get());
    // The notice enters at the job controller, where a job would send it, and the test follows it
    // along the whole way: handled there, seen once at the job list frame, and visible in the end
    // as the fourth material in the list.
    EXPECT_EQ(jobs->SendToUIThread(changed), 1u);
    EXPECT_EQ(framed, 1) << "the job list frame hands it on";
    EXPECT_TRUE(WaitFor([&] { return ShownAndIdle(4); }, "the four materials in the list"));
}

TEST_F(FilledWindow, TheJobsCollectionEventsReachTheWindowAndLeaveTheEventToLaterHandlers) {
    // The vector starts with -1, which stands for a handler that was not called. The test sets it
    // again before the last part, where it must stay unchanged.
    std::vector<int32_t> handed{-1};
    feature_->SetCollectionHandler([&](std::vector<int32_t>& ids, const std::map<int32_t, ZTString>&) {
        handed = ids;
        return true;
    });
    const auto list = AsMaterialList(ZTScrollView::GetContentView(feature_->GetListController()->GetListView()));
    ASSERT_TRUE(list);
    list->SelectItem(1, 1);
    std::vector<int32_t> selected;
    feature_->GetListController()->GetSelection(selected);
    ZTEvent command(MaterialCollectionCommandEvent.Get());
    // A result of 0 does not mean that nothing happened: the handler was given the selected ids,
    // and the 0 leaves the event to the handlers after this one.
    EXPECT_EQ(c_->HandleJobEvent(command), 0u);
    EXPECT_EQ(handed, selected);
    ASSERT_EQ(handed.size(), 1u);

    // The detail of a material: the collection detail shows its entry.
    feature_->ShowCollectionDetail(true, materials_["first"]->GetModifier());
    ASSERT_TRUE(feature_->GetCollectionDetailController());
    ZTEvent detail(MaterialDetailModelEvent.Get());
    detail.GetParameters().SetValue(MaterialModelParam.Get(), materials_["second"]);
    EXPECT_EQ(c_->HandleJobEvent(detail), 0u);
    const auto shown = feature_->GetCollectionDetailController()->GetCollection();
    ASSERT_TRUE(shown);
    ZTString uuid;
    shown->GetCatalogUuid(uuid);
    EXPECT_EQ(U(uuid), "cat-second");
    ZTEvent again(MaterialDetailRefreshEvent.Get());
    EXPECT_EQ(c_->HandleJobEvent(again), 0u);
    ASSERT_TRUE(feature_->GetCollectionDetailController()->GetCollection());
    feature_->ShowCollectionDetail(false, nullptr);

    // Without the window nothing is done.
    const auto held = c_->materialController;
    c_->materialController.reset();
    handed = {-1};
    ZTEvent none(MaterialCollectionCommandEvent.Get());
    EXPECT_EQ(c_->HandleJobEvent(none), 0u);
    EXPECT_EQ(handed, std::vector<int32_t>{-1});
    c_->materialController = held;
}

TEST_F(FilledWindow, TheListsFifthAndSixthNoticesGoUpWithTheirMaterial) {
    const auto list = AsMaterialList(ZTScrollView::GetContentView(feature_->GetListController()->GetListView()));
    ASSERT_TRUE(list);
    list->SelectItem(2, 1);
    std::vector<int32_t> selected;
    feature_->GetListController()->GetSelection(selected);
    ASSERT_EQ(selected.size(), 1u);
    // The list's notices carry only the item's id. The entry found here for that id is what the
    // window must put into the notice it sends on, and the comparison below asks for the same
    // object.
    const auto entry = feature_->GetEntryById(selected[0]);
    ASSERT_TRUE(entry);
    for (const ZTIdentifier* id : {&NotifyMaterialListE, &NotifyMaterialListF}) {
        // The record and the connection are made anew for each of the two notices, so each must
        // arrive once under its own identifier and a handler from the first pass cannot answer the
        // second.
        std::vector<std::shared_ptr<ZTMaterialModel>> carried;
        boost::signals2::scoped_connection watch = feature_->GetView()->ConnectSenderHandler(
            [&](ZTEvent& e) -> uint32_t {
                std::shared_ptr<ZTMaterialModel> model;
                e.GetParameters().GetValue(ParamMaterialWindowModel.Get(), model);
                carried.push_back(model);
                return 1;
            },
            id->Get());
        ZTEvent notice;
        notice.GetParameters().SetIntValue(ZTMaterialListController::kMaterialListItemId.Get(), selected[0]);
        EXPECT_EQ(feature_->GetListView()->NotifyWith(id->Get(), notice), 1u);
        EXPECT_EQ(carried, std::vector<std::shared_ptr<ZTMaterialModel>>{entry});
    }
}

TEST_F(FilledWindow, ThePressedCloudMarkOfTheListReachesTheAreaWithItsItem) {
    const auto list = AsMaterialList(ZTScrollView::GetContentView(feature_->GetListController()->GetListView()));
    ASSERT_TRUE(list);
    std::vector<int64_t> reached;
    // This handler listens to all control notifications of the material window's view, so it
    // checks the sender and the presence of the item id before it notes anything. Returning 0 lets
    // the area's own handlers see the event too.
    boost::signals2::scoped_connection watch = c_->materialController->GetView()->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            int64_t item = -1;
            if (uint32_t(GetSenderId(e)) == kCmdMaterialListCloudMark.Get() &&
                e.GetParameters().GetInt64Value(kParamListItemId.Get(), item))
                reached.push_back(item);
            return 0;
        },
        ControlNotificationEvent.Get());
    // As the list sends it when the mark of an item waiting for synchronisation is pressed.
    ZTEvent pressed;
    // The number 7 is not taken from the list. It only has to come out unchanged after being
    // carried from the list's parameter into the window's, which is a different one.
    pressed.GetParameters().SetInt64Value(ZTMaterialList::kMaterialListParamItemId.Get(), 7);
    ContentNotifyScrollViewWith(list, ZTMaterialList::kMaterialListCloudMarkClicked.Get(), pressed);
    EXPECT_EQ(reached, std::vector<int64_t>{7});
}

TEST_F(FilledWindow, TheListShowsTheCatalogsMaterialsAndAFolderNarrowsThem) {
    const auto& feature = feature_;
    const auto& manager = manager_;
    const auto& set = set_;
    EXPECT_EQ(ListedNames(feature), (std::vector<std::string>{"first", "second", "third"}));

    // A folder holding two of them, chosen in the tree.
    const auto top = manager->GetTopFolderTagItem();
    ASSERT_TRUE(top);
    auto folder = std::make_shared<SFolderTagTreeItem>();
    folder->title = std::make_shared<ZTString>(Z("Chosen"));
    folder->alternateTitle = folder->title;
    folder->uuid = std::make_shared<ZTUuid>();
    folder->IsEditable = 1;
    ASSERT_EQ(manager->AddChildFolderTagItem(top, folder, 0), 1);
    ZTString title, path;
    ASSERT_TRUE(manager->GetFolderTagPath(folder, title, path));
    // Only "first" and "third" are tagged with the folder's title, so a list that ignored the
    // folder would keep three entries and one that took a wrong tag would not show these two
    // names.
    for (const char* name : {"first", "third"}) manager->AddFolderTag(*materials_[name], title, 1, 0);
    set->RefreshFolderTags(nullptr);
    FolderTagTreeSetItems(feature->GetFolderTree(), set->GetFolderTagRoots());
    FolderTagTreeRelayout(feature->GetFolderTree());
    const int32_t row = FolderTagTreeFindRowOfItem(feature->GetFolderTree(), folder);
    ASSERT_GE(row, 0);
    // The notification is wanted here: it is what tells the window that a folder was chosen and
    // makes it search again.
    const bool notify = true, force = true;
    FolderTagTreeSelectRow(feature->GetFolderTree(), row, 0, notify, force);
    EXPECT_TRUE(WaitFor([&] { return ShownAndIdle(2); }, "the folder's two materials in the list"))
        << set->GetEntryCount() << " entries";
    EXPECT_EQ(ListedNames(feature), (std::vector<std::string>{"first", "third"}));
}

// A folder that holds nothing says so on the list's message line, which still clears the conditions when
// clicked; a folder that lists materials shows no message while nothing else narrows it.
TEST_F(FilledWindow, AnEmptyFolderSaysSoAndItsMessageStillClearsTheConditions) {
    const auto top = manager_->GetTopFolderTagItem();
    ASSERT_TRUE(top);
    // Each call refreshes the set and gives the tree its roots again, so a folder made later in
    // the test has a row before `choose` looks for it.
    auto makeFolder = [&](const char* name) {
        auto folder = std::make_shared<SFolderTagTreeItem>();
        folder->title = std::make_shared<ZTString>(Z(name));
        folder->alternateTitle = folder->title;
        folder->uuid = std::make_shared<ZTUuid>();
        folder->IsEditable = 1;
        EXPECT_EQ(manager_->AddChildFolderTagItem(top, folder, 0), 1);
        set_->RefreshFolderTags(nullptr);
        FolderTagTreeSetItems(feature_->GetFolderTree(), set_->GetFolderTagRoots());
        FolderTagTreeRelayout(feature_->GetFolderTree());
        return folder;
    };
    // An assertion that fails inside a lambda leaves only the lambda. The calls are therefore
    // wrapped in `ASSERT_NO_FATAL_FAILURE`, which ends the test as well and keeps later steps from
    // running on the wrong folder.
    auto choose = [&](const std::shared_ptr<SFolderTagTreeItem>& folder, int32_t count) {
        const int32_t row = FolderTagTreeFindRowOfItem(feature_->GetFolderTree(), folder);
        ASSERT_GE(row, 0);
        const bool notify = true, force = true;
        FolderTagTreeSelectRow(feature_->GetFolderTree(), row, 0, notify, force);
        ASSERT_TRUE(WaitFor([&] { return ShownAndIdle(count); }, "the folder's materials in the list"))
            << set_->GetEntryCount() << " entries";
    };
    auto search = [&](const char* word, int32_t count) {
        feature_->SetFreeWord(ZTString(word));
        feature_->ApplySearch(0, 1);
        ASSERT_TRUE(WaitFor([&] { return ShownAndIdle(count); }, "the search's materials in the list"));
    };
    ZTString text;
    GetResourceString(text, 0x1B0068, GetFrameworkResource());
    ASSERT_FALSE(IsEmpty(text));
    const auto listView = feature_->GetListController()->GetListView();
    SRect line;
    // The text is returned and the line's rectangle is left in `line`, so `line` belongs to the
    // latest call. If there is no material list, the callback does not run and "<no list>" stays,
    // which differs both from the message and from no message at all.
    auto messageLine = [&] {
        std::string shown = "<no list>";
        WithMaterialList(listView, [&](ZTMaterialList& list) {
            shown = U(list.GetMessageText());
            line = list.GetMessageRect();
        });
        return shown;
    };

    const auto filled = makeFolder("Filled");
    ZTString title, path;
    ASSERT_TRUE(manager_->GetFolderTagPath(filled, title, path));
    for (const char* name : {"first", "third"}) manager_->AddFolderTag(*materials_[name], title, 1, 0);
    ASSERT_NO_FATAL_FAILURE(choose(filled, 2));
    EXPECT_EQ(messageLine(), "") << "a folder that lists materials";

    const auto empty = makeFolder("Nothing yet");
    ASSERT_NO_FATAL_FAILURE(choose(empty, 0));
    EXPECT_EQ(messageLine(), U(text)) << "an empty folder";
    EXPECT_FALSE(line.IsEmpty()) << "the line is laid out";

    // With a word the line shows as before; its click clears the word, and the folder, still empty, still
    // says so.
    ASSERT_NO_FATAL_FAILURE(search("nowhere", 0));
    EXPECT_EQ(messageLine(), U(text));
    ZTEvent click;
    // The click is sent as the list's notification. The count is 0 before and after it, so the
    // cleared word, checked both in the window and in the search conditions, is what shows that it
    // worked.
    listView->NotifyWith(ZTMaterialList::kMaterialListMessageClicked.Get(), click);
    ASSERT_TRUE(WaitFor([&] { return ShownAndIdle(0); }, "the cleared search"));
    EXPECT_EQ(U(feature_->GetFreeWord()), "");
    // The conditions may hold no word list at all or an empty one, and both mean that no word is
    // searched for.
    const auto& words = set_->GetConditions()->GetFreeWords();
    EXPECT_TRUE(!words || words->empty()) << "the word is gone from the search";
    EXPECT_EQ(messageLine(), U(text));
}

// The answers to the job question for the three selected materials, the questions asked, and whether
// the deletion goes on to the list's own confirmation.
struct SMaterialDeletionCase {
    // The answers mean the same as for a folder: 1 goes on, 0 and 2 stop. Here neither stop shows
    // an alert, so the case has no field for one.
    std::vector<int32_t> answers;
    size_t asked;
    bool goesOn;
};

class MaterialDeletion : public FilledWindow, public ::testing::WithParamInterface<SMaterialDeletionCase> {};

TEST_P(MaterialDeletion, StopsSilentlyAtTheFirstBusyOrRefusedMaterial) {
    const SMaterialDeletionCase& c = GetParam();
    const auto list = AsMaterialList(ZTScrollView::GetContentView(feature_->GetListController()->GetListView()));
    ASSERT_TRUE(list);
    // The mark is set on the items directly, so all three materials are selected without three
    // separate clicks.
    for (const auto& item : *list->GetItemVector()) item->selected = 1;
    std::vector<int32_t> answers = c.answers;
    size_t asked = 0;
    boost::signals2::scoped_connection questions = feature_->GetView()->ConnectSenderHandler(
        [&](ZTEvent& event) -> uint32_t {
            ++asked;
            // The counter was raised before this line, so it counts from one and the answer is at
            // `asked - 1`: for {1, 0} the second question reads index 1. Once the answers run out
            // the material counts as free.
            event.GetParameters().SetIntValue(ParamJobFreeResult, asked <= answers.size() ? answers[asked - 1] : 1);
            return 1;
        },
        NotifyQueryMaterialJobFree.Get());
    int32_t removedNotices = 0;
    boost::signals2::scoped_connection removed = feature_->GetView()->ConnectSenderHandler(
        [&](ZTEvent&) -> uint32_t {
            ++removedNotices;
            return 1;
        },
        NotifyCollectionItemsRemoved.Get());
    int32_t confirmations = 0;
    {
        // A modal loop with nothing scripted fails the test: the stops show nothing.
        testkit::ScriptedModal script;
        if (c.goesOn)
            script.Then([&confirmations](Legacy::SPlatformWindow* record) {
                ++confirmations;
                // The confirmation is ended with 0, which declines it. The count in the catalog
                // therefore stays 3 even in the case that gets past all the questions.
                Legacy::EndModalLoop(record, 0);
            });
        ZTCommandEventParameter execute(CommandExecuteEvent);
        execute.SetCommand(MaterialDeleteCommand.Get());
        ZTEvent event;
        execute.WriteTo(event);
        EXPECT_EQ(feature_->OnListCommand(event), 1u);
    }
    // A deletion that goes on brings the confirmation once and the notice about removed items
    // once, although the confirmation is declined. One that stops at a question brings neither.
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(confirmations, c.goesOn ? 1 : 0);
    EXPECT_EQ(removedNotices, c.goesOn ? 1 : 0);
    EXPECT_EQ(testkit::Sqlite3(CatalogFile(), "SELECT COUNT(*) FROM CatalogMetaData;\n"), "3\n")
        << "nothing deleted without the confirmation";
}

// One answer is enough to stop at the first material, and {1, 0} and {1, 1, 2} stop at the second
// and third, so every position is covered. Only {1, 1, 1} frees all three and reaches the
// confirmation.
INSTANTIATE_TEST_SUITE_P(Answers, MaterialDeletion,
                         ::testing::Values(SMaterialDeletionCase{{0}, 1, false}, SMaterialDeletionCase{{2}, 1, false},
                                           SMaterialDeletionCase{{1, 0}, 2, false},
                                           SMaterialDeletionCase{{1, 1, 2}, 3, false},
                                           SMaterialDeletionCase{{1, 1, 1}, 3, true}));

// ---- the traditional-Chinese folder tags ----

class FolderTagConversionArea : public MaterialWindowArea {
protected:
    void SetUp() override {
        MaterialWindowArea::SetUp();
        // The conversion is replaced by one that notes each title and reports success or failure
        // as `fail_` says at that moment, so a test can change the outcome between two starts. It
        // is set before any area is made, because the conversion runs while one starts.
        SetFolderTagConversion([this](const std::shared_ptr<ZTMaterialManager>&, const ZTString& title, const ZTString&) {
            converted_.push_back(U(title));
            return !fail_;
        });
    }
    void TearDown() override {
        // The stored function captures the fixture, so it is taken out before the fixture is torn
        // down.
        SetFolderTagConversion(nullptr);
        MaterialWindowArea::TearDown();
    }
    // The marker lies in the same folder as the catalog file. Its presence is what tells a later
    // start that the conversion is done.
    static std::string Marker() { return fs::path(CatalogFile()).parent_path().string() + "/changeFolderTag"; }
    // A start of the area: its controller made and dropped again.
    void Start() {
        // Making the controller with its model is what sets the conversion off. The fixture's
        // controller and model are dropped afterwards so that the next call is a new start and not
        // a second use of the same area.
        ControllerWithModel();
        controller_.reset();
        model_.reset();
    }
    std::vector<std::string> converted_;
    bool fail_ = false;
};

// Two conditions have to hold together, and each part leaves one out: first the language fits and
// the product does not, then the product fits and the language does not. Neither may convert a tag
// or leave the marker.
TEST_F(FolderTagConversionArea, AnotherProductConvertsNothing) {
    hubtest::RegisterFamilyAppEntries({{"quilvane15", "2.0.0", "VANDREL", ""}});
    Language(5);
    Start();
    EXPECT_TRUE(converted_.empty());
    EXPECT_FALSE(fs::exists(Marker()));
    hubtest::RegisterFamilyAppEntries({{"quilvane15", "2.0.0", "VANDREL_TC", ""}});
    Language(3);
    Start();
    EXPECT_TRUE(converted_.empty()) << "only the Traditional Chinese interface converts";
    EXPECT_FALSE(fs::exists(Marker()));
}

TEST_F(FolderTagConversionArea, WithoutAConversionTableNothingIsMarkedAndALaterTableStillRuns) {
    hubtest::RegisterFamilyAppEntries({{"quilvane15", "2.0.0", "VANDREL_TC", ""}});
    Language(5);
    // With no conversion set there is nothing to run, and the marker must not be written either,
    // or the later start with a conversion would take the work for done.
    SetFolderTagConversion(nullptr);
    Start();
    EXPECT_FALSE(fs::exists(Marker())) << "nothing was converted";
    SetFolderTagConversion([this](const std::shared_ptr<ZTMaterialManager>&, const ZTString& title, const ZTString&) {
        converted_.push_back(U(title));
        return true;
    });
    Start();
    EXPECT_FALSE(converted_.empty());
    EXPECT_TRUE(fs::exists(Marker()));
}

TEST_F(FolderTagConversionArea, AConversionRunsUntilEveryTagConvertedAndThenNeverAgain) {
    hubtest::RegisterFamilyAppEntries({{"quilvane15", "2.0.0", "VANDREL_TC", ""}});
    Language(5);
    fail_ = true;
    Start();
    EXPECT_FALSE(converted_.empty()) << "the tags of the default tree";
    EXPECT_FALSE(fs::exists(Marker())) << "a failed tag leaves the marker out";
    // The failed run's number of titles is kept for comparison. The second run converting just as
    // many shows two things: the first failure did not stop the first run, and the tags were all
    // taken up again.
    const size_t tags = converted_.size();
    converted_.clear();
    fail_ = false;
    Start();
    EXPECT_EQ(converted_.size(), tags) << "the next start converts again";
    EXPECT_TRUE(fs::exists(Marker()));
    // The record is emptied before the third start, so that anything in it afterwards would be a
    // conversion made in spite of the marker.
    converted_.clear();
    Start();
    EXPECT_TRUE(converted_.empty()) << "with the marker nothing is converted";
}

// Trees the folder-tag store did not take (another program's reader held it past the busy wait) leave the
// marker out: the next start converts again.
TEST_F(FolderTagConversionArea, TreesTheStoreDidNotTakeLeaveTheMarkerOutAndConvertAgain) {
    hubtest::RegisterFamilyAppEntries({{"quilvane15", "2.0.0", "VANDREL_TC", ""}});
    Language(5);
    ZTString common, material, catalog, tags;
    GetMaterialCatalogPaths(common, material, catalog, tags);
    const std::string store = w32c::ToUnixPath(tags.GetView(), true);
    // The busy wait is a setting of the whole database class, so its value is kept here and put
    // back after the start. It is restored before the assertions, which could otherwise leave the
    // test with the wait still at zero.
    const auto busyWait = ZTDBSQLite::GetBusyTimeout();
    std::unique_ptr<testkit::Sqlite3Holder> reader;
    SetFolderTagConversion([&](const std::shared_ptr<ZTMaterialManager>&, const ZTString& title, const ZTString&) {
        converted_.push_back(U(title));
        // The first title converted opens a reader on the store and keeps it open, so the
        // conversion starts normally and only the saving afterwards meets a held file. With a busy
        // wait of zero the saving gives up at once instead of waiting for the reader.
        if (!reader) {
            ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
            reader = std::make_unique<testkit::Sqlite3Holder>(store, true);
        }
        return true;
    });
    Start();
    ZTDBSQLite::SetBusyTimeout(busyWait);
    ASSERT_TRUE(reader && reader->IsHeld());
    // The reader lets go of the store here, so that the second start can save its trees.
    reader.reset();
    EXPECT_FALSE(converted_.empty());
    EXPECT_FALSE(fs::exists(Marker())) << "the trees were not stored";
    converted_.clear();
    // The first function refers to `reader`, which is null again, and would hold the store a
    // second time. The replacement only notes the titles, and it captures nothing but the fixture,
    // so it can outlive the test's local variables.
    SetFolderTagConversion([this](const std::shared_ptr<ZTMaterialManager>&, const ZTString& title, const ZTString&) {
        converted_.push_back(U(title));
        return true;
    });
    Start();
    EXPECT_FALSE(converted_.empty()) << "the next start converts again";
    EXPECT_TRUE(fs::exists(Marker()));
}

} // namespace


namespace {

using namespace materialwindowtest;

// A fresh data root has no document folder-tag store: the document window's folder pane shows the
// default folders all the same, and the store is written with them.
TEST_F(MaterialWindowArea, TheDocumentWindowsFolderPaneShowsItsRootOnAFreshDataRoot) {
    ZTString common, catalog, store;
    GetDocumentCatalogPaths(common, catalog, store);
    const std::string storeFile = w32c::ToUnixPath(store.GetView(), true);
    // This check comes before the controller is made: the store must be absent at first for its
    // presence at the end to mean that the window wrote it.
    ASSERT_FALSE(fs::exists(storeFile));
    auto c = ControllerWithModel();
    ASSERT_TRUE(c->documentController);
    const auto document = std::dynamic_pointer_cast<RDDocumentController>(c->documentController);
    ASSERT_TRUE(document && document->GetFeatureController());
    EXPECT_EQ(c->ShowPageKind(kPageDocuments), 1);
    Pump();
    std::vector<int32_t> roots;
    FolderTagTreeGetTopLevelRows(document->GetFeatureController()->GetFolderTagTree(), roots);
    EXPECT_FALSE(roots.empty()) << "the folder pane is empty";
    EXPECT_TRUE(fs::exists(storeFile)) << "the default folders became the store";
}

// The document window opens at the first folder its palette file names: the folder is selected and the
// search is narrowed to it. Without the file, or with a file that is no palette, it opens at the root
// and searches everything, as before; closing keeps the window's folder in the palette and leaves a file
// that is no palette alone.
TEST_F(MaterialWindowArea, TheDocumentWindowOpensAtTheFirstFolderItsPaletteNames) {
    const std::string settings = testkit::CurrentPrefix() + "/document-settings";
    fs::create_directories(settings);
    // The folder for the settings has to be named before a controller exists, since the document
    // window reads its palette when it is given its model.
    SetNamedString(DocumentSettingsFolderId.Get(), browsertest::WinPath(settings));
    const std::string palette = settings + "/DocumentPalette00.mfts";
    enum { kNoFile, kNotAPalette, kAFolder };
    // Each pass starts without a palette file and then sets up its own state, so a file left by
    // the pass before cannot decide where the window opens.
    for (const int kind : {kNoFile, kNotAPalette, kAFolder}) {
        SCOPED_TRACE(kind);
        fs::remove(palette);
        std::string folderTitle;
        if (kind == kNotAPalette) {
            std::ofstream(palette) << "not a palette";
        } else if (kind == kAFolder) {
            // The palette as the window keeps it, naming the root's first folder; the first window is
            // closed before, as it writes the file when it closes.
            std::shared_ptr<ZTDocumentManager> manager;
            {
                auto first = ControllerWithModel();
                const auto document = std::dynamic_pointer_cast<RDDocumentController>(first->documentController);
                ASSERT_TRUE(document && document->GetSetModel());
                // The manager is held by its own pointer, so the folder tree can still be used to
                // write a palette after the first area is gone.
                manager = document->GetSetModel()->GetManager();
                controller_.reset();
                model_.reset();
            }
            std::shared_ptr<SFolderTagTreeItem> folder;
            // The folder taken is the first child of a root tree that has children. It must not be
            // the root itself, or the window opening there could not be told from the default.
            for (const auto& tree : manager->GetFolderTagTrees())
                if (tree && tree->IsRoot && !tree->children.empty()) folder = tree->children.front();
            ASSERT_TRUE(folder && folder->title);
            folderTitle = U(*folder->title);
            // Closing the first window wrote a palette of its own. It is removed so that the file
            // read below holds only the folder selected through `keeper`.
            fs::remove(palette);
            auto keeper = ZTDocumentSetModel::Create(manager, ZTDocumentSetAttribute());
            // Selecting the folder and saving the tree state writes a palette in the window's own
            // format, so the test does not have to know how the file is laid out.
            keeper->SetTagSelected(folder, true);
            keeper->SaveTreeState(browsertest::WinPath(palette));
            keeper->Close();
        }
        {
            auto c = ControllerWithModel();
            const auto document = std::dynamic_pointer_cast<RDDocumentController>(c->documentController);
            ASSERT_TRUE(document && document->GetSetModel());
            const auto set = document->GetSetModel();
            ASSERT_FALSE(set->GetSelectedTags().empty());
            // The set keeps its selected tags as weak pointers. The lock gives a pointer that
            // holds the folder during the checks and is null if the folder is already gone.
            const auto selected = set->GetSelectedTags().front().lock();
            ASSERT_TRUE(selected && selected->title);
            const auto& narrowed = set->GetConditions()->GetFolderTagsWithSubTags();
            ZTString title;
            std::shared_ptr<SFolderTagTreeItem> entry;
            // The palette's first entry and the set's selection are reached by two ways, and both
            // must lead to the same item object.
            ASSERT_TRUE(document->GetFirstPaletteEntry(title, entry));
            EXPECT_EQ(entry, selected);
            if (kind == kAFolder) {
                EXPECT_EQ(U(*selected->title), folderTitle);
                EXPECT_EQ(U(title), folderTitle);
                // Narrowing means exactly one folder condition, with the folder's title. At the
                // root there must be none, and a missing list counts the same as an empty one.
                ASSERT_TRUE(narrowed && narrowed->size() == 1u) << "the search is narrowed to the folder";
                EXPECT_EQ(U(narrowed->front()->GetTitle()), folderTitle);
            } else {
                EXPECT_TRUE(selected->IsRoot) << "the window opens at the root";
                EXPECT_TRUE(!narrowed || narrowed->empty()) << "everything is searched";
            }
            // Dropping the controller and the model closes the window, which is when the palette
            // is written. The file can therefore be checked only after this block.
            controller_.reset();
            model_.reset();
        }
        if (kind == kNotAPalette) {
            std::ifstream in(palette);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a palette");
        } else {
            ASSERT_TRUE(fs::exists(palette));
            // The kept folder is read from the palette's database itself. For the folder below the
            // root, its path is just its title, followed by the line end the tool prints. Without
            // a file at the start, any path will do.
            const std::string kept = testkit::Sqlite3(palette, "SELECT TagPath FROM SelectedTag;\n");
            if (kind == kAFolder) EXPECT_EQ(kept, folderTitle + "\n");
            else EXPECT_NE(kept, "");
        }
    }
}

} // namespace

namespace {

using namespace materialwindowtest;

std::string ListMessage(const std::shared_ptr<ZTView>& listView) {
    // The starting text stays if the view holds no material list, so a missing list cannot be
    // taken for a list with an empty message line.
    std::string text = "<no list>";
    WithMaterialList(listView, [&](ZTMaterialList& list) { text = U(list.GetMessageText()); });
    return text;
}

// The list's message line clears the search conditions. A free word brings it at once; an empty catalog
// says through it that it lists nothing, with or without conditions, once its search is done.
TEST_F(MaterialWindowArea, TheListsMessageLineShowsWhileConditionsNarrowItOrNothingIsListed) {
    auto c = ControllerWithModel();
    const auto feature = GetMaterialFeatureController(c->materialController);
    ASSERT_TRUE(feature);
    EXPECT_EQ(c->ShowPageKind(kPageMaterials), 1);
    ZTString clear;
    GetResourceString(clear, 0x1B0068, GetFrameworkResource());
    ASSERT_FALSE(IsEmpty(clear));
    const auto& lists = feature->GetListController();
    // The wait asks for the message as well as for the end of the search, since a search not yet
    // started also looks idle. The message is the same resource text that is read above.
    auto searched = [&] {
        return lists->GetRunningJobCount() == 0 && !lists->IsRestartPending() &&
               ListMessage(lists->GetListView()) == U(clear);
    };
    feature->ClearSearch(0);
    EXPECT_TRUE(WaitFor(searched, "an empty catalog without conditions saying so"));
    feature->SetFreeWord(ZTString("tone"));
    feature->ApplySearch(0, 1);
    // This is checked straight after the search is asked for, with no wait, because a free word
    // brings the line at once. The message about an empty result, in contrast, has to wait for the
    // search's end.
    EXPECT_EQ(ListMessage(lists->GetListView()), U(clear)) << "a free word";
    feature->ClearSearch(0);
    EXPECT_TRUE(WaitFor(searched, "the cleared empty catalog saying so"));
}

} // namespace
