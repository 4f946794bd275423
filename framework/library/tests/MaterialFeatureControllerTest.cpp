// The material window's feature controller over a real catalog: the search box and the tag filter rebuild
// the conditions, the hub command reaches a registered sibling stand-in once per second, and the folder
// operations (new, delete, drop) change the catalog, checked by sqlite3.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/lists/ZTMaterialFeatureController.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/library/lists/ZTMaterialListController.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialDragData.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/library/tests/MaterialSetAlertTestKit.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "testkit/SiblingStates.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/ole/Ole.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/ui/window/ZTWindow.h"

namespace materialset {

namespace {

using Feature = ZTMaterialFeatureController;
using settingstest::Drive;
using settingstest::Host;
using settingstest::Narrow;
using settingstest::ReadHostFile;
using settingstest::WriteHostFile;

// Flags that MakeFeature hands to CreateMaterialList, so the list is built the same way in the
// tests that go through that helper.
constexpr int32_t kHubFlags = int32_t(0x81000B7C);

// The payload of the drag that DropMaterials is running. It is set there before UseOwnDrag and
// reset at the end, so it is empty between drops.
std::shared_ptr<ZTFreeFormData> g_dragged;

// A root on which the framework key 103 is held.
class KeyHeldRoot : public viewtest::TestRootView {
public:
    // CompleteCreation takes the shared pointer, so the object must already be owned by one when
    // it runs. That is why the step sits in this factory and not in a constructor.
    static std::shared_ptr<KeyHeldRoot> Create() {
        auto root = std::make_shared<KeyHeldRoot>();
        ZTView::CompleteCreation(root);
        root->SetIdentifier(1);
        return root;
    }
    // Answers a non-zero state for kAddKey1 and 0 for any other code. The drop test puts the
    // feature's view below this root, so the tree's IsKeyPressed finds the key held without real
    // keyboard input.
    uint32_t IsKeyDown(int32_t code) override { return code == ZTMaterialFeatureController::kAddKey1 ? 0x8001 : 0; }
};

// The fixture drives a feature controller against a real catalog. A test usually calls
// MakeFeature, adds folders with AddFolder, calls ShowTree so that they get rows, and then
// addresses them with RowOf. Results are read from three places that must agree: the catalog rows
// (Sql, FiledOn), the packages on disk (PackageFolders) and the model in memory.
class MaterialFeatureControllerTest : public MaterialSetAlertTest {
protected:
    // The base fixture comes first, then the test font face, then the font manager and the
    // interface font that use it. The controllers' views are built later, in MakeFeature, and find
    // fonts and resources in place.
    void SetUp() override {
        MaterialSetAlertTest::SetUp();
        texttest::EnsureTestFace();
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        // The tick of the last hub command is kept by the class and not by an instance, so it
        // outlives a controller. Without the reset, a command sent in one test could hold back the
        // first command of the next.
        Feature::ResetCommandTicks();
    }
    // The controller goes first, while the resource and font managers still stand, and the root
    // that may hold its view goes after it. The services are then taken down in about the reverse
    // of the order in SetUp.
    void ReleaseControllers() override {
        feature.reset();
        root.reset();
        DestroyResourceManager();
        // Installing an empty set of functions is how the image services are withdrawn.
        SetResourceImageServices(SResourceImageServices{});
        DeleteFontManager();
        // Runs for each test, also for those that did not create a registry.
        DestroyAppRegistry();
    }
    // Builds the default folder tree, the model and the controller with its four parts, then fills
    // the tree. It returns void because the ASSERT_ macros leave the function they stand in with a
    // plain return.
    void MakeFeature() {
        // The tree must exist before MakeModel and before Top() is used, since the tests hang
        // their folders below the top item.
        ASSERT_EQ(BuildMaterialFolderTagTree(manager, std::make_shared<ZTStringList>()), 1) << "the default tree";
        ASSERT_TRUE(manager->GetTopFolderTagItem());
        MakeModel();
        feature = Feature::Create();
        feature->GetView()->SetFrame(SRect{0, 0, 800, 600});
        // The parts tile the 800 by 600 view: the tree takes the left 200 pixels, and the other
        // 600 hold the search box (0 to 24), the tag filter (24 to 80) and the list (80 to 600).
        // The tree needs a real frame because the drop tests read its row rectangles.
        feature->CreateFolderTree()->SetFrame(SRect{0, 0, 200, 600});
        feature->CreateSearchBox()->SetFrame(SRect{200, 0, 800, 24});
        feature->CreateTagFilterList()->SetFrame(SRect{200, 24, 800, 80});
        feature->CreateMaterialList(kHubFlags)->SetFrame(SRect{200, 80, 800, 600});
        // The model is set after the parts were created, so the controller already has its tree,
        // search box, filter and list when it receives it.
        feature->SetModel(model);
        // The model gathers its folder roots here, and the next line hands those roots to the
        // tree. In the other order the tree would be given the roots from before the refresh.
        model->RefreshFolderTags(nullptr);
        FolderTagTreeSetItems(feature->GetFolderTree(), model->GetFolderTagRoots());
        FolderTagTreeRelayout(feature->GetFolderTree());
    }
    // A folder below the tree's first root, with its row.
    std::shared_ptr<SFolderTagTreeItem> AddFolder(const std::shared_ptr<SFolderTagTreeItem>& parent, const char* name) {
        // Makes an editable node with the same text as title and alternate title and adds it below
        // parent. The node is returned even if the add fails, which is reported with EXPECT_EQ
        // because ASSERT_ cannot be used in a function that returns a value. The tree view is not
        // touched, so call ShowTree before asking for its row.
        auto node = std::make_shared<SFolderTagTreeItem>();
        node->title = std::make_shared<ZTString>(name);
        node->alternateTitle = std::make_shared<ZTString>(name);
        node->uuid = std::make_shared<ZTUuid>();
        // Makes the delete and rename commands available for the folder; the test of the tree
        // commands sets it back to 0 to see them disabled.
        node->IsEditable = 1;
        EXPECT_EQ(manager->AddChildFolderTagItem(parent, node, 0), 1) << name;
        return node;
    }
    std::shared_ptr<SFolderTagTreeItem> Top() { return manager->GetTopFolderTagItem(); }
    // Gives the tree the model's roots again and lays the rows out. Needed after AddFolder and
    // before RowOf, which looks the node up among the rows the tree holds.
    void ShowTree() {
        FolderTagTreeSetItems(feature->GetFolderTree(), model->GetFolderTagRoots());
        FolderTagTreeRelayout(feature->GetFolderTree());
    }
    // Answers -1 for a node without a row, which the deletion tests use to see that a folder has
    // gone.
    int32_t RowOf(const std::shared_ptr<SFolderTagTreeItem>& node) {
        return FolderTagTreeFindRowOfItem(feature->GetFolderTree(), node);
    }
    // Returns the title that GetFolderTagPath forms for the node's present place, and this is the
    // text under which materials are filed. It changes when the folder is moved or renamed, so a
    // test that needs the old one must take it beforehand. The result code is dropped here; a test
    // that needs it calls the manager itself.
    ZTString TitlePath(const std::shared_ptr<SFolderTagTreeItem>& node) {
        ZTString title, path;
        manager->GetFolderTagPath(node, title, path);
        return title;
    }
    // The titles of the direct children in their stored order, joined by commas, with "-" for a
    // child without a title. Three children give "Before,Moved,After" and a folder without
    // children gives an empty string, so one comparison checks both content and order.
    std::string Children(const std::shared_ptr<SFolderTagTreeItem>& node) {
        std::string out;
        for (const auto& child : node->children)
            out += (out.empty() ? "" : ",") + (child && child->title ? U8(*child->title) : std::string("-"));
        return out;
    }
    // Runs the query with the sqlite3 tool on the catalog file, past the manager and its open
    // connections, so it sees what was really committed. The answer keeps its line end, which is
    // why counts are compared with texts such as "2\n".
    std::string Sql(const std::string& query) { return testkit::Sqlite3(catalog, query + "\n"); }
    // The tree's request to move a folder below parent, at its end.
    void RequestMove(const std::shared_ptr<SFolderTagTreeItem>& moved, const std::shared_ptr<SFolderTagTreeItem>& parent) {
        ZTEvent event;
        // The event carries weak pointers, so the caller must keep the nodes alive until the
        // request has been handled.
        event.GetParameters().SetValue(FolderTagTreeMovedItemKey.Get(), std::weak_ptr<SFolderTagTreeItem>(moved));
        event.GetParameters().SetValue(FolderTagTreeNewParentKey.Get(), std::weak_ptr<SFolderTagTreeItem>(parent));
        // The sibling key is still set, with an empty pointer; this is how the request says that
        // no folder follows the moved one.
        event.GetParameters().SetValue(FolderTagTreeNextSiblingKey.Get(), std::weak_ptr<SFolderTagTreeItem>());
        // Sent from the tree, as a user's drag would send it, so that the controller's own handler
        // takes it up. The move is finished on return, and the tests check the results right
        // after.
        feature->GetFolderTree()->NotifyWith(FolderTagTreeMoveRequest.Get(), event);
    }
    // The materials dragged over the folder's row and dropped there; the effect the drag-over answered.
    int32_t DropMaterials(const std::vector<std::shared_ptr<ZTString>>& paths,
                          const std::vector<std::shared_ptr<ZTString>>& keys,
                          const std::shared_ptr<SFolderTagTreeItem>& target) {
        // paths and keys are parallel lists: entry i of both describes the same material.
        g_dragged = MakeMaterialDragData(paths, keys);
        EXPECT_TRUE(g_dragged);
        paneltest::UseOwnDrag(g_dragged);
        // The folder tree is wrapped in a scroll view; the rows and their rectangles belong to the
        // content view inside it.
        const auto tree = AsFolderTagTree(ZTScrollView::GetContentView(feature->GetFolderTree()));
        const SRect rowRect = tree->GetRows()[size_t(RowOf(target))]->rowRect;
        // Gives the event a platform drag pointer that is not null. The payload does not come from
        // it but from UseOwnDrag above.
        static const int kDrag = 0;
        // Starts at -1, which no handled drag answers in these tests, so a drag-over that is left
        // out would show in the comparison.
        int32_t effect = -1;
        // A drop is preceded by a drag-over at the same point, as in a real drag. Both events get
        // a fresh parameter block, so the drop does not inherit the answer written for the
        // drag-over.
        for (uint32_t kind : {DragOverEvent.Get(), DropEvent.Get()}) {
            ZTDropTargetEventParameter drop(kind);
            drop.SetPlatformDrag(reinterpret_cast<const Legacy::SLegacyDrag*>(&kDrag));
            // 30 pixels from the row's left edge and 5 below its top, which is a point inside the
            // target's row.
            drop.SetViewLocation(SPointD{double(rowRect.left + 30), double(rowRect.top + 5)});
            ZTEvent event;
            drop.WriteTo(event);
            feature->HandleFolderTreeEvent(event);
            // The parameter block is read back from the event, since the handler writes its answer
            // there and not into the local drop object.
            if (kind == DragOverEvent.Get()) effect = ZTDropTargetEventParameter(event).GetEffect();
        }
        // Two holders keep the payload alive, this global and the test kit's own drag slot, and
        // both must let go before the next drop.
        g_dragged.reset();
        paneltest::OwnDragData().reset();
        return effect;
    }
    // How many materials the catalog rows file under the folder path.
    std::string FiledOn(const std::string& path) {
        // Counts the rows that link an element to the folder whose stored title equals path. A
        // folder missing from the table gives "0\n", just like a folder without materials, so a
        // moved or renamed folder's old path can be asked for as well.
        return Sql("SELECT COUNT(*) FROM TableFolderTagElementMap m JOIN FolderTag t ON m.TagId = t._ZT_ID WHERE "
                   "t.Title = '" + path + "';");
    }
    // The folders a package's own catalog files name, comma-separated.
    static std::string PackageFolders(const std::string& dir) {
        // Reads the facts from the package directory, apart from the manager's model and the
        // database. The tests can therefore see when package and rows disagree. A package without
        // folders gives an empty string.
        const SCatalogInfo info = FactsOf(dir);
        std::string out;
        if (info.folderTags)
            for (const auto& tag : *info.folderTags)
                out += (out.empty() ? "" : ",") + (tag ? U8(*tag) : std::string("-"));
        return out;
    }

    // Made by MakeFeature, or by the test itself when it wants a controller without parts, and
    // released in ReleaseControllers.
    std::shared_ptr<Feature> feature;
    // Set only in the drop test's case with the key held, where it becomes the parent of the
    // feature's view.
    std::shared_ptr<KeyHeldRoot> root;
};

// The conditions come from two inputs, the free word and the switched-on tags. The test sets both,
// rebuilds and reads them from the model, then clears the search and expects both to be gone.
TEST_F(MaterialFeatureControllerTest, TheSearchBoxAndTheTagFilterRebuildTheConditions) {
    AddMaterial("m0", {"red"});
    MakeFeature();
    ZTMaterialSetAttribute plain;
    int32_t changed = 0;
    feature->AddConditions(plain, changed);
    EXPECT_EQ(changed, 0) << "an empty free word adds nothing";
    // A missing list and an empty list both count as no free word.
    EXPECT_FALSE(plain.GetFreeWords() && !plain.GetFreeWords()->empty());

    feature->SetFreeWord(ZTString("dots"));
    auto red = std::make_shared<STagCloudListItem>();
    red->value = Feature::kTagEntry;
    red->name = std::make_shared<ZTString>("red");
    // Red is switched on and blue is left as it was created, so a rebuild that took over all
    // entries would give two tags and fail the size check below.
    red->selected = 1;
    auto blue = std::make_shared<STagCloudListItem>();
    blue->value = Feature::kTagEntry;
    blue->name = std::make_shared<ZTString>("blue");
    SetTagCloudListItems(feature->GetTagFilterList(), {red, blue});
    // Collects the free word and the filter's selection into the model's conditions, which are
    // fetched afterwards so that the test looks at the rebuilt ones.
    feature->RebuildModelConditions();
    const auto conditions = model->GetConditions();
    ASSERT_TRUE(conditions->GetFreeWords());
    ASSERT_EQ(conditions->GetFreeWords()->size(), 1u);
    ASSERT_TRUE(conditions->GetTags());
    ASSERT_EQ(conditions->GetTags()->size(), 1u) << "only the switched-on tag";
    EXPECT_EQ(U8((*conditions->GetTags())[0]->GetName()), "red");

    // Clearing the search drops the word and switches the filter off.
    feature->ClearSearch(0);
    // The free word is checked in the controller, the selection in the filter list and the tags in
    // the model, because ClearSearch has to bring all three into step.
    EXPECT_EQ(feature->GetFreeWord().GetLength(), 0);
    SReceiveTagCloudListItems on;
    GetSelectedTagCloudListItems(feature->GetTagFilterList(), on);
    EXPECT_TRUE(on.empty());
    EXPECT_FALSE(model->GetConditions()->GetTags() && !model->GetConditions()->GetTags()->empty());
}

// A sibling of the family registered as the hub: it records each start in a count file, then signals.
struct HubStandIn {
    std::string host = testkit::CurrentPrefix() + "/quilvane";
    HubStandIn() {
        // The .exe is an empty file that the registry entry can point to, and the .version file
        // holds its product facts. What does the work is the script of the same name without an
        // ending.
        WriteHostFile(host + ".exe", "");
        WriteHostFile(host + ".version", "ProductName=Hub\nProductVersion=1.0\n");
        // The script adds its first argument as a line to the count file and then writes to the
        // fifo. The count comes first, so a test woken by the fifo already finds the start
        // counted.
        WriteHostFile(host, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.count\"\necho done > \"$0.fifo\"\n");
        // The owner needs the execute right, or the script could not be started.
        chmod(host.c_str(), 0700);
        // Opening a fifo for writing blocks until a reader opens it, so the script waits at its
        // last step until WaitForStart comes. A start is therefore not missed when the script is
        // faster than the test.
        mkfifo((host + ".fifo").c_str(), 0600);
    }
    // Waits for one start, with a limit.
    bool WaitForStart() {
        // With O_NONBLOCK the open returns at once even if no script has the other end open yet;
        // the waiting is left to poll, which can give up.
        const int fd = open((host + ".fifo").c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        pollfd p{fd, POLLIN, 0};
        // Waits at most 30000 ms, so a hub that is not started fails the test and does not hang
        // it.
        const int ready = poll(&p, 1, 30000);
        char buffer[16];
        // Takes the "done" line out of the fifo; its five bytes fit the buffer. The content does
        // not matter, only that something arrived.
        if (ready == 1) (void)!read(fd, buffer, sizeof buffer);
        close(fd);
        return ready == 1;
    }
    // Each start appends one line, so the number of line ends is the number of starts. Before the
    // first start the text is empty and the answer is 0.
    int Starts() {
        const std::string text = ReadHostFile(host + ".count");
        return int(std::count(text.begin(), text.end(), '\n'));
    }
};

// Sends are limited to one a second, counted from the last command that really went out. The test
// moves its clock by hand, so the limit is checked without waiting.
TEST_F(MaterialFeatureControllerTest, OpenMaterialReachesTheHubOncePerSecond) {
    SetCommandFolder(ZTString("QuilvaneCommand"), ZTString("VANDREL"));
    HubStandIn hub;
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
    AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
    CreateFolderTree(folder);
    WriteHostFile(Host(folder) + "/quilvane15.txt", "\"AppPath\"=\"" + Narrow(Drive(hub.host + ".exe")) + "\";");
    CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
    // The fixture runs on the test clock; the ticks below are its.
    MakeFeature();

    feature->OpenMaterial();
    // Also shows that a call without a target does not use up the second: the next call follows at
    // the same clock time and must go out.
    EXPECT_EQ(hub.Starts(), 0) << "no target path, no command";
    feature->SetTargetPath(ZTString("C:\\materials\\one"));
    feature->OpenMaterial();
    ASSERT_TRUE(hub.WaitForStart()) << "the hub stand-in did not start";
    // The first command went out at 0. The call at 500 ms is dropped, and the one at 500 + 700 =
    // 1200 ms goes out. It would be dropped if the refused call had restarted the second, as only
    // 700 ms would have passed since then.
    w32c::clock::Advance(500);
    feature->OpenMaterial();
    w32c::clock::Advance(700);
    feature->OpenMaterial();
    ASSERT_TRUE(hub.WaitForStart());
    // Two starts from three calls with a target. The count is read after the second wait, so the
    // last script has already written its line.
    EXPECT_EQ(hub.Starts(), 2) << "the call 500 ms after the first sent nothing";
    feature->OpenMaterialDetail(0);
    EXPECT_EQ(hub.Starts(), 2) << "content number 0 sends nothing";
}

// The once-per-second limit counts on a clock that does not wrap: a command a second and more after
// the last one goes out also when the 32-bit tick count wrapped between them.
TEST_F(MaterialFeatureControllerTest, OpenMaterialReachesTheHubAcrossTheTickCountsWrap) {
    SetCommandFolder(ZTString("QuilvaneCommand"), ZTString("VANDREL"));
    HubStandIn hub;
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
    AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
    CreateFolderTree(folder);
    WriteHostFile(Host(folder) + "/quilvane15.txt", "\"AppPath\"=\"" + Narrow(Drive(hub.host + ".exe")) + "\";");
    CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
    // Starts the clock 300 ms before 2^32, at 4294966996. After the 1200 ms below it stands at
    // 4294968196, whose low 32 bits are 900, a smaller number than at the first command. On the
    // full 64 bits the difference is still 1200, so the second command must go out. The clock has
    // to be set before the first command.
    w32c::clock::EnableTestClock(uint64_t(0x100000000) - 300);
    MakeFeature();
    feature->SetTargetPath(ZTString("C:\\materials\\one"));
    feature->OpenMaterial();
    ASSERT_TRUE(hub.WaitForStart()) << "the hub stand-in did not start";
    w32c::clock::Advance(1200);
    feature->OpenMaterial();
    ASSERT_TRUE(hub.WaitForStart()) << "the command after the wrap was dropped";
    EXPECT_EQ(hub.Starts(), 2);
}

// The plain name is taken and so is number 2, so the new folder must become "New Folder 3". The
// unnumbered folder counts as the first, which is why no "New Folder 1" appears.
TEST_F(MaterialFeatureControllerTest, ANewFolderTakesTheNextFreeNumber) {
    MakeFeature();
    const auto parent = AddFolder(Top(), "Parent");
    AddFolder(parent, "New Folder");
    AddFolder(parent, "New Folder 2");
    ShowTree();
    const int32_t row = RowOf(parent);
    // A row of -1 would mean that the parent is not shown, and the call below needs a row that
    // exists.
    ASSERT_GE(row, 0);
    feature->NewFolderTag(row);
    std::vector<std::string> names;
    for (const auto& child : parent->children) names.push_back(U8(*child->title));
    // Sorted because the test settles the names and not the place at which the new folder is put
    // in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"New Folder", "New Folder 2", "New Folder 3"}));
}

// With a kind excluded in the conditions, deleting the folder must take away the folder alone. The
// number of rows in MaterialModifier before and after shows that no material went with it.
TEST_F(MaterialFeatureControllerTest, DeletingAFolderOfExcludedKindsRemovesOnlyTheFolder) {
    AddMaterials(2);
    MakeFeature();
    const auto folder = AddFolder(Top(), "Tones");
    // Files both materials in the folder first, so that there is something a wrong deletion could
    // remove.
    for (const auto& material : materials) manager->AddFolderTag(*material, TitlePath(folder), 1, 0);
    ShowTree();
    const int32_t row = RowOf(folder);
    ASSERT_GE(row, 0);
    model->GetConditions()->SetExcludedKinds({std::make_shared<ZTString>("tone")});
    const std::string before = Sql("SELECT COUNT(*) FROM MaterialModifier;");
    // The answer is queued before the call, because DeleteFolderTag asks its question and waits
    // for the reply before it returns.
    Answer(YesCommand.Get());
    feature->DeleteFolderTag(row);
    ASSERT_EQ(messages.size(), 1u) << "the question";
    EXPECT_NE(messages[0].find("Tones"), std::string::npos) << messages[0];
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier;"), before) << "the materials stay";
    EXPECT_EQ(RowOf(folder), -1);
    EXPECT_EQ(Children(Top()).find("Tones"), std::string::npos) << "the folder went";
    // Zero means that the manager has closed its writable open again. A catalog left open for
    // writing would keep other writers out.
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

// GetFolderMaterials may answer the whole list or a null pointer, but not a part. The test reads
// the folder under each state of the sibling table and then while another program writes the
// catalog.
TEST_F(MaterialFeatureControllerTest, AFolderReadUnderEveryCatalogStateGivesItsWholeListOrNone) {
    AddMaterials(3);
    MakeFeature();
    const auto folder = AddFolder(Top(), "Kept");
    for (const auto& material : materials) manager->AddFolderTag(*material, TitlePath(folder), 1, 0);
    ShowTree();
    const std::string rows = Sql("SELECT COUNT(*) FROM MaterialModifier;");
    ASSERT_EQ(rows, "3\n");
    for (const auto& row : testkit::kCatalogStates) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<ZTMaterialModelList> listed;
        {
            // The state holds only inside this block. It must have ended before Sql below counts
            // the rows, which shows that neither the state nor the read changed them.
            testkit::CatalogStateHold state(row, testkit::MaterialCatalogPlace("VANDREL", catalog));
            listed = feature->GetFolderMaterials(RowOf(folder));
        }
        // The folder deletion's guard decides on this list: a part of it would let it check only that part.
        EXPECT_TRUE(!listed || listed->size() == 3u) << "a list read part-way: " << listed->size();
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier;"), rows);
    }
    // A catalog file another program writes outside the family's lock: the open succeeds, its reads fail.
    const auto busyWait = ZTDBSQLite::GetBusyTimeout();
    // With no busy wait a locked read fails at once. The setting is static and would carry over
    // into later tests, so the old value is kept and put back after the block.
    ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
    std::shared_ptr<ZTMaterialModelList> listed;
    {
        testkit::Sqlite3Holder writer(catalog);
        EXPECT_TRUE(writer.IsHeld());
        // The list lives outside the block so that it can be checked after the other writer has
        // let go.
        listed = feature->GetFolderMaterials(RowOf(folder));
    }
    ZTDBSQLite::SetBusyTimeout(busyWait);
    // A failed read must give a null pointer. An empty list would say that the folder holds no
    // materials, which is a different answer and one a deletion could act on.
    EXPECT_FALSE(listed) << "a read that failed answered " << listed->size() << " materials";
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

// A folder without a usable path must not turn into a condition that matches everything. The test
// checks this for reading its materials, for choosing it and for deleting it.
TEST_F(MaterialFeatureControllerTest, AFolderWithoutATitleSelectsAndDeletesNoMaterial) {
    AddMaterials(4);
    MakeFeature();
    // A folder whose path cannot be formed: an empty title, and a child below it.
    const auto blank = AddFolder(Top(), "");
    // The child shows later that the deletion takes the whole branch, since its row must be gone
    // as well.
    const auto below = AddFolder(blank, "x");
    ShowTree();
    ZTString title, path;
    ASSERT_EQ(manager->GetFolderTagPath(blank, title, path), 0) << "the blank folder has no path";
    const std::string rows = Sql("SELECT COUNT(*) FROM MaterialModifier;");
    ASSERT_EQ(rows, "4\n");
    const auto selected = feature->GetFolderMaterials(RowOf(blank));
    // Here the pointer must be set and the list empty: the read worked and found nothing. A null
    // pointer stands for a read that failed, as in the test before.
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->size(), 0u) << "the blank folder selects nothing";
    feature->ChooseFolder(blank);
    const auto shown = model->GetConditions()->GetFolderTags();
    // One folder condition has to remain even though the folder has no path. With none, the search
    // would have no folder to narrow it and would show the whole catalog.
    EXPECT_TRUE(shown && shown->size() == 1u) << "choosing the blank folder searches by it, not the whole catalog";
    Answer(YesCommand.Get());
    feature->DeleteFolderTag(RowOf(blank));
    // The rows and the package directories are checked separately, because removing a material
    // would touch both.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier;"), rows) << "no material removed";
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::filesystem::exists(material + "/Plain/m" + std::to_string(i))) << "package m" << i;
    EXPECT_EQ(RowOf(below), -1) << "the folder itself went";
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

// The question is answered with No, so the rows and the folder's place in the tree must be as
// before.
TEST_F(MaterialFeatureControllerTest, DeletingAFolderAnsweredNoChangesNothing) {
    AddMaterials(1);
    MakeFeature();
    const auto folder = AddFolder(Top(), "Keep");
    manager->AddFolderTag(*materials[0], TitlePath(folder), 1, 0);
    ShowTree();
    const std::string before = Sql("SELECT COUNT(*) FROM MaterialModifier;");
    Answer(NoCommand.Get());
    feature->DeleteFolderTag(RowOf(folder));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier;"), before);
    EXPECT_GE(RowOf(folder), 0);
}

// Two requests for the same folder: the first goes to a parent that already has a child called
// "Moved" and is refused with a message, the second goes through. After it the materials must be
// filed under the new path and none under the old one.
TEST_F(MaterialFeatureControllerTest, AMovedFolderTakesItsMaterialsAlongAndRefusesATakenName) {
    // The kind given to materials made from here on, so it has to be set before AddMaterials.
    nextKind = "image";
    AddMaterials(2);
    MakeFeature();
    const auto from = AddFolder(Top(), "From");
    const auto moved = AddFolder(from, "Moved");
    const auto into = AddFolder(Top(), "Into");
    const auto clash = AddFolder(Top(), "Clash");
    AddFolder(clash, "Moved");
    for (const auto& material : materials) manager->AddFolderTag(*material, TitlePath(moved), 1, 0);
    // Taken before the move, since afterwards TitlePath gives the folder's new path.
    const std::string oldPath = U8(TitlePath(moved));
    ShowTree();
    auto request = [&](const std::shared_ptr<SFolderTagTreeItem>& parent) {
        ZTEvent event;
        event.GetParameters().SetValue(FolderTagTreeMovedItemKey.Get(), std::weak_ptr<SFolderTagTreeItem>(moved));
        event.GetParameters().SetValue(FolderTagTreeNewParentKey.Get(), std::weak_ptr<SFolderTagTreeItem>(parent));
        event.GetParameters().SetValue(FolderTagTreeNextSiblingKey.Get(), std::weak_ptr<SFolderTagTreeItem>());
        feature->GetFolderTree()->NotifyWith(FolderTagTreeMoveRequest.Get(), event);
    };
    const std::string filedOn = "SELECT COUNT(*) FROM TableFolderTagElementMap m JOIN FolderTag t ON m.TagId = t._ZT_ID "
                                "WHERE t.Title = ";
    // The refusal shows a box that waits for OK; the answer must be ready before the request is
    // sent.
    Answer(OkCommand.Get());
    request(clash);
    ASSERT_EQ(messages.size(), 1u) << "the name is taken below Clash";
    EXPECT_EQ(Children(from), "Moved") << "nothing moved";
    request(into);
    EXPECT_EQ(Children(into), "Moved");
    EXPECT_EQ(Children(from), "");
    const std::string newPath = U8(TitlePath(moved));
    EXPECT_NE(newPath, oldPath);
    // Looking at both paths tells a move from a copy: 2 under the new path and 0 under the old
    // one.
    EXPECT_EQ(Sql(filedOn + "'" + newPath + "';"), "2\n") << "both materials follow the folder";
    EXPECT_EQ(Sql(filedOn + "'" + oldPath + "';"), "0\n");
    EXPECT_EQ(manager->IsWritableOpen(), 0) << "the writable open is closed again";
}

// A save step that fails from its nth call on: the packages saved after that point cannot be written.
class FailingSaves {
public:
    // With once, only the nth save fails and the package can be written again after it.
    explicit FailingSaves(int failFrom, bool once = false) {
        // Installs one hook for all catalog saves and captures this, so the object has to live as
        // long as saves may run. Keep it in a block around the action that is meant to fail.
        SetCatalogSaveStepHook([this, failFrom, once](const char* step) {
            // A save reports several steps by name. Counting just this one makes the count equal
            // the number of catalog.xml writes, whatever other steps there are.
            if (std::string(step) != "write catalog.xml") return;
            ++m_count;
            // The count starts at 1. With failFrom 3, calls 1 and 2 pass and calls 3, 4 and so on
            // throw; with once set, call 3 throws and call 4 passes again. The second form lets
            // the code under test write a package back after the failure.
            if (once ? m_count == failFrom : m_count >= failFrom)
                throw ZTException(1, __FILE__, __LINE__, "the package cannot be written");
        });
    }
    // Takes the hook out again, also when the test leaves the block early, so that no later save
    // calls into a destroyed object.
    ~FailingSaves() { SetCatalogSaveStepHook(nullptr); }
    // Not copyable: the hook points to one object, and the destructor of a copy would remove it
    // while the first is still in use.
    FailingSaves(const FailingSaves&) = delete;
    FailingSaves& operator=(const FailingSaves&) = delete;

private:
    // Runs on across packages and is not reset between them, which lets a test choose a save by
    // its place in the whole move.
    int m_count = 0;
};

// Two materials move with their folder, the second's package cannot be written: the first follows the
// folder in its package and its rows, the second stays filed under the old path in both, and the box that
// ends the move names it.
TEST_F(MaterialFeatureControllerTest, AMoveLeavesAMaterialWhosePackageCannotBeWrittenWhereItWasAndSaysSo) {
    nextKind = "image";
    AddMaterials(2);
    MakeFeature();
    const auto moved = AddFolder(AddFolder(Top(), "From"), "Moved");
    const std::string oldPath = U8(TitlePath(moved));
    for (const auto& material : materials) ASSERT_TRUE(manager->AddFolderTag(*material, TitlePath(moved), 1, 0));
    const auto into = AddFolder(Top(), "Into");
    ShowTree();
    // Prepared for the box that names the materials left behind, which appears at the end of the
    // move.
    Answer(OkCommand.Get());
    {
        // Each material's package is saved twice (the new folder in, the old one out): the third save is
        // the second material's first.
        FailingSaves failing(3);
        RequestMove(moved, into);
    }
    const std::string newPath = U8(TitlePath(moved));
    ASSERT_NE(newPath, oldPath);
    std::vector<std::string> stored;
    for (const std::string name : {"m0", "m1"}) stored.push_back(PackageFolders(material + "/Plain/" + name));
    // Which of the two materials is handled first is not settled here, so both lists are sorted
    // and only their contents are compared.
    std::sort(stored.begin(), stored.end());
    std::vector<std::string> expected{newPath, oldPath};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected) << "one package follows the folder, the other keeps the old path";
    EXPECT_EQ(FiledOn(newPath), "1\n") << "the rows follow only the saved package";
    EXPECT_EQ(FiledOn(oldPath), "1\n");
    // Finds out afterwards which material was left: if m0's package still names the old path it is
    // index 0, otherwise index 1. The name expected in the message follows from this.
    const size_t left = PackageFolders(material + "/Plain/m0") == oldPath ? 0 : 1;
    ZTString leftName;
    materials[left]->GetName(leftName);
    // The third place to agree with package and rows: the material in memory must have its old
    // folder and not the new one.
    EXPECT_EQ(materials[left]->HasFolderTag(ZTString(oldPath.c_str())), 1) << "the model agrees with its package";
    EXPECT_EQ(materials[left]->HasFolderTag(ZTString(newPath.c_str())), 0);
    ASSERT_EQ(messages.size(), 1u) << "the user hears which were left";
    EXPECT_NE(messages[0].find("could not be filed"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("'" + U8(leftName) + "'"), std::string::npos) << messages[0];
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

// A material filed in the moved folder and in its subfolder, whose package takes the first step and not the
// second: it is named as left, so it keeps both old paths, in its package and in its rows; and when the
// catalog does not commit the move, its package goes back with the rows.
class MaterialPartlyMovedTest : public MaterialFeatureControllerTest {
protected:
    // Runs the same partial failure with and without a commit. In both cases the material must end
    // with its two old paths in its package and its rows; what differs is who undoes the change.
    // The error box is answered with OK and must come exactly once.
    void Run(bool commitRefused) {
        nextKind = "image";
        AddMaterials(1);
        MakeFeature();
        const auto moved = AddFolder(AddFolder(Top(), "From"), "Moved");
        const auto sub = AddFolder(moved, "Sub");
        // Both paths are taken before the move, because the subfolder's path changes along with
        // its parent's.
        const std::string oldPath = U8(TitlePath(moved)), oldSub = U8(TitlePath(sub));
        ASSERT_TRUE(manager->AddFolderTag(*materials[0], TitlePath(moved), 1, 0));
        ASSERT_TRUE(manager->AddFolderTag(*materials[0], TitlePath(sub), 1, 0));
        const auto into = AddFolder(Top(), "Into");
        ShowTree();
        const auto busyWait = ZTDBSQLite::GetBusyTimeout();
        // Without a busy wait the commit gives up at once on the reader's lock. The old value
        // comes back after the block.
        if (commitRefused) ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
        {
            // The holder exists only when the commit is to be refused. As a local of this block it
            // lets go of the catalog before the queries below, and being declared before the save
            // hook it is destroyed after it.
            std::optional<testkit::Sqlite3Holder> reader;
            if (commitRefused) reader.emplace(catalog, true);
            Answer(OkCommand.Get());
            // The first path's two saves go through; the second path's first save fails, once.
            FailingSaves failing(3, true);
            RequestMove(moved, into);
        }
        ZTDBSQLite::SetBusyTimeout(busyWait);
        std::vector<std::string> expected{oldPath, oldSub}, got;
        std::sort(expected.begin(), expected.end());
        const std::string folders = PackageFolders(material + "/Plain/m0");
        size_t from = 0;
        // Cuts the comma-separated text into paths; the piece after the last comma is added below
        // the loop. With "a,b" the loop adds "a" and the next line adds "b". Sorting then makes
        // the comparison independent of the order in the package.
        for (size_t at; (at = folders.find(',', from)) != std::string::npos; from = at + 1)
            got.push_back(folders.substr(from, at - from));
        got.push_back(folders.substr(from));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "the package keeps the folders it had";
        EXPECT_EQ(FiledOn(oldPath), "1\n");
        EXPECT_EQ(FiledOn(oldSub), "1\n");
        EXPECT_EQ(materials[0]->HasFolderTag(ZTString(oldPath.c_str())), 1) << "the model agrees with its package";
        ASSERT_EQ(messages.size(), 1u);
        // Checked only when the move was committed. After a refused commit the folder is back in
        // its old place, so TitlePath(moved) would be the old path again, where the material is
        // rightly filed.
        if (!commitRefused) {
            EXPECT_EQ(FiledOn(U8(TitlePath(moved))), "0\n") << "the rows follow the package";
            EXPECT_NE(messages[0].find("could not be filed"), std::string::npos) << messages[0];
        }
        EXPECT_EQ(manager->IsWritableOpen(), 0);
    }
};

// The catalog commits, so the folder itself moves and just this material stays behind.
TEST_F(MaterialPartlyMovedTest, AMaterialWhosePackageTakesOnlyPartOfAMoveKeepsEveryOldPath) { Run(false); }

// The catalog refuses, so the rows fall back by themselves and the package has to be written back
// to match them.
TEST_F(MaterialPartlyMovedTest, AnUncommittedMoveTakesBackThePackageOfAMaterialItLeftPartlyMoved) { Run(true); }

// A move whose catalog unit is not committed (a reader outside the family's lock holds the catalog past
// the busy wait): the folder goes back where it was, the user hears that nothing was stored, and neither
// the folder store nor the catalog shows the move.
TEST_F(MaterialFeatureControllerTest, AMoveTheCatalogDoesNotCommitPutsTheFolderBackAndTellsTheUser) {
    nextKind = "image";
    AddMaterials(2);
    MakeFeature();
    const auto from = AddFolder(Top(), "From");
    // The siblings on both sides show whether the folder returns to its exact place; with "Moved"
    // alone, a return to the end of the list would look the same.
    AddFolder(from, "Before");
    const auto moved = AddFolder(from, "Moved");
    AddFolder(from, "After");
    const auto into = AddFolder(Top(), "Into");
    for (const auto& material : materials) manager->AddFolderTag(*material, TitlePath(moved), 1, 0);
    // Stores the folder tree first, so that the store has a state with which it can be compared
    // after the refused move.
    ASSERT_TRUE(WriteMaterialFolderTagTrees(manager));
    const std::string oldPath = U8(TitlePath(moved));
    ShowTree();
    const std::string filedOn = "SELECT COUNT(*) FROM TableFolderTagElementMap m JOIN FolderTag t ON m.TagId = t._ZT_ID "
                                "WHERE t.Title = ";
    // Lists the folders that are not system ones together with their parents, as in "Moved in
    // From", by joining the table to itself over the parent's id. It reads the store's file
    // directly, so a move written there too early would show.
    const auto userFolders = [&] {
        return testkit::Sqlite3(folderTags,
                                "SELECT group_concat(c.Title || ' in ' || p.Title, ', ') FROM TagCloudList c "
                                "JOIN TagCloudList p ON c.ParentId = p._ZT_ID WHERE c.IsSystem = 0;\n");
    };
    const std::string storeBefore = userFolders();
    const auto busyWait = ZTDBSQLite::GetBusyTimeout();
    ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
    {
        testkit::Sqlite3Holder reader(catalog, true);
        EXPECT_TRUE(reader.IsHeld());
        Answer(OkCommand.Get());
        // The reader must still hold the catalog while this runs, as the refusal comes at the
        // commit. The block ends right after it, before the rows are queried.
        RequestMove(moved, into);
    }
    ZTDBSQLite::SetBusyTimeout(busyWait);
    EXPECT_EQ(messages.size(), 1u) << "the user hears of it";
    // The order matters here: the folder has to be between its old neighbours again.
    EXPECT_EQ(Children(from), "Before,Moved,After") << "back in its place";
    EXPECT_EQ(Children(into), "");
    EXPECT_EQ(U8(TitlePath(moved)), oldPath);
    EXPECT_EQ(Sql(filedOn + "'" + oldPath + "';"), "2\n") << "the materials stay filed where they were";
    for (const std::string name : {"m0", "m1"})
        EXPECT_EQ(PackageFolders(material + "/Plain/" + name), oldPath) << name << "'s package too";
    EXPECT_EQ(userFolders(), storeBefore) << "the store shows no move";
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

// Renames through the tree's real entry in place, with typed keys, and then checks two things: the
// materials are filed under the new path, and the catalog can be opened for writing by someone
// else.
TEST_F(MaterialFeatureControllerTest, ARenameRefilesTheMaterialsAndGivesTheCatalogLockBack) {
    nextKind = "image";
    AddMaterials(2);
    MakeFeature();
    const auto old = AddFolder(Top(), "Old");
    for (const auto& material : materials) manager->AddFolderTag(*material, TitlePath(old), 1, 0);
    const std::string oldPath = U8(TitlePath(old));
    // The tree in a real window, so that its entry in place runs and takes the typed name.
    auto shown = ZTWindow::Create(SWindowDescription{1, 0x1, 1, 0});
    shown->SetFrame(SRect{100, 100, 500, 400});
    shown->Show(true);
    Legacy::DrainPendingMessages(&app);
    shown->GetContentView()->AddSubview(feature->GetFolderTree());
    feature->GetFolderTree()->SetFrame(SRect{0, 0, 250, 250});
    ShowTree();
    // Handles the queued input and then the remaining messages. It stops when a round finds
    // nothing, and after 20 rounds at the latest, so input that keeps producing input cannot hang
    // the test.
    auto settle = [this] {
        for (int i = 0; i < 20 && w32c::testinput::Pump() > 0; ++i) {
        }
        Legacy::DrainPendingMessages(&app);
    };
    // The typing is registered before RenameFolderTag because that call does not return until the
    // entry has ended. The script runs meanwhile and receives the window that has come up.
    script.Then([&](Legacy::SPlatformWindow* record) {
        SetForegroundWindow(record->handle);
        SetFocus(record->handle);
        settle();
        // The backspace clears the old name, so the result is "Renamed" and not the old text with
        // the new one added. Return then accepts the entry.
        w32c::testinput::Key(VK_BACK);
        w32c::testinput::Type(u"Renamed");
        w32c::testinput::Key(VK_RETURN);
        settle();
    });
    feature->RenameFolderTag(RowOf(old));
    EXPECT_EQ(U8(*old->title), "Renamed");
    // Taken after the rename; the same node now gives a different path.
    const std::string newPath = U8(TitlePath(old));
    const std::string filedOn = "SELECT COUNT(*) FROM TableFolderTagElementMap m JOIN FolderTag t ON m.TagId = t._ZT_ID "
                                "WHERE t.Title = ";
    EXPECT_EQ(Sql(filedOn + "'" + newPath + "';"), "2\n") << "both materials carry the new name";
    EXPECT_EQ(Sql(filedOn + "'" + oldPath + "';"), "0\n");
    EXPECT_EQ(manager->IsWritableOpen(), 0) << "the writable open is closed after the loop";
    // Once the search the rename started has ended, another writer takes the catalog's lock at once.
    const auto lists = feature->GetListController();
    // The rename starts a search that reads the catalog. Pumping until no job runs and no restart
    // is pending makes sure that the checks below look at a catalog at rest.
    this->window->PumpUntil([&] { return lists->GetRunningJobCount() == 0 && !lists->IsRestartPending(); },
                            "the search after the rename");
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    // A second manager over the same four places plays the other program that wants to write.
    auto other = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(folderTags), Win(common), Win(material));
    other->Initialize();
    std::atomic<int> opened{-1};
    // The open is tried from another thread, because a lock that counts by thread would let its
    // own holder in again and prove nothing.
    std::thread writer([&] {
        opened = other->OpenWritable();
        if (opened == 1) other->CloseWritable();
    });
    // The join must come before opened is read; until then the value may still be the -1 it
    // started with.
    writer.join();
    EXPECT_EQ(opened, 1) << "the lock was given back";
    // The controller still owns the tree, so the tree is taken out of the window before the window
    // closes.
    feature->GetFolderTree()->RemoveFromParent();
    shown->Close();
}

// The whole way of a drag with simulated mouse input: press on a selected cell of the list, move
// over the folder's row and release. It needs OLE, the modal loop notifier and the format table,
// which the other drop tests do without because they hand events to the controller directly.
TEST_F(MaterialFeatureControllerTest, TwoMaterialsDraggedFromTheListOntoAFolderAreFiledThere) {
    // The drag format is registered when a manager starts with the format table standing.
    CreateFormDataFormatTable();
    OleInitialize(nullptr);
    CreateModalLoopNotifier();
    // Replaces the fixture's manager with one that starts after the format table was made. The
    // materials and the model created below belong to this one.
    manager = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(folderTags), Win(common), Win(material));
    manager->Initialize();
    nextKind = "image";
    AddMaterials(3);
    MakeFeature();
    const auto target = AddFolder(Top(), "Target");
    auto shown = ZTWindow::Create(SWindowDescription{1, 0x1, 1, 0});
    shown->SetFrame(SRect{100, 100, 700, 500});
    shown->Show(true);
    Legacy::DrainPendingMessages(&app);
    const auto tree = feature->GetFolderTree();
    const auto listView = feature->GetListView();
    shown->GetContentView()->AddSubview(tree);
    shown->GetContentView()->AddSubview(listView);
    tree->SetFrame(SRect{0, 0, 200, 380});
    listView->SetFrame(SRect{200, 0, 600, 380});
    ShowTree();
    const auto lists = feature->GetListController();
    lists->SetDisplayMode(ZTMaterialList::kModeLargeGrid);
    // A streamed search: every result arrives as an item.
    lists->Restart(nullptr, 1, 0x1F);
    // The list is filled as results stream in, so the items can be used only after the jobs have
    // ended.
    this->window->PumpUntil([&] { return lists->GetRunningJobCount() == 0 && !lists->IsRestartPending(); },
                            "the search");
    auto list = AsMaterialList(ZTScrollView::GetContentView(lists->GetListView()));
    ASSERT_TRUE(list);
    auto settle = [this] {
        for (int i = 0; i < 20 && w32c::testinput::Pump() > 0; ++i) {
        }
        Legacy::DrainPendingMessages(&app);
    };
    // Has the window painted before positions are read, so that the cells and rows are at their
    // final places when the mouse goes there.
    shown->Invalidate(shown->GetFrameView()->GetBounds());
    shown->Update();
    settle();
    ASSERT_GE(list->GetItemVector()->size(), 3u);
    // The first item is selected through the list and the second by its flag, which gives a
    // selection of two without simulating a second click.
    list->SelectItem(0, 1);
    list->FindItem(1)->selected = 1;
    const SRect cell = list->GetCellRect(0);
    SPoint from{0, 0}, to{0, 0};
    // The simulated mouse works in screen coordinates, while cells and rows are known in their
    // views' own. Both ends of the drag are converted beforehand.
    ASSERT_TRUE(list->ConvertPointToScreen(from, SPoint{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
    const auto content = ZTScrollView::GetContentView(tree);
    const SRect row = AsFolderTagTree(content)->GetRows()[size_t(RowOf(target))]->rowRect;
    ASSERT_TRUE(content->ConvertPointToScreen(to, SPoint{row.left + 40, row.top + 6}));
    w32c::clock::Advance(1000);
    w32c::testinput::MoveTo(from.x, from.y);
    settle();
    w32c::testinput::ButtonDown();
    settle();
    // The drag loop runs inside the move past 15 pixels; a key of no meaning to the drag separates moves.
    w32c::testinput::MoveTo(from.x + 20, from.y);
    w32c::testinput::Key(VK_SHIFT);
    w32c::testinput::MoveTo(to.x, to.y);
    w32c::testinput::Key(VK_SHIFT);
    // One more pixel within the same row gives the target another move before the button is
    // released.
    w32c::testinput::MoveTo(to.x, to.y + 1);
    w32c::testinput::Key(VK_SHIFT);
    w32c::testinput::ButtonUp();
    settle();
    const std::string filedOn = "SELECT COUNT(*) FROM TableFolderTagElementMap m JOIN FolderTag t ON m.TagId = t._ZT_ID "
                                "WHERE t.Title = ";
    // The list holds three materials and the drag carries the two selected ones, so 3 would mean
    // that the selection was ignored.
    EXPECT_EQ(Sql(filedOn + "'" + U8(TitlePath(target)) + "';"), "2\n") << "the two selected materials";
    EXPECT_FALSE(list->GetDragWindow()) << "the drag image goes with the drag";
    // The views leave the window before it closes, and the services end in the reverse of the
    // order in which they were started.
    tree->RemoveFromParent();
    listView->RemoveFromParent();
    shown->Close();
    DestroyModalLoopNotifier();
    OleUninitialize();
    DestroyFormDataFormatTable();
}

// Each click moves the selection from one folder to another: the list searches the folder clicked, never
// the one it leaves, whichever way the user goes.
TEST_F(MaterialFeatureControllerTest, AClickedFolderIsTheOneTheListSearches) {
    MakeFeature();
    const auto color = AddFolder(Top(), "Color");
    const auto mono = AddFolder(Top(), "Monochrome");
    const auto comic = AddFolder(Top(), "Comic");
    ShowTree();
    const auto tree = feature->GetFolderTree();
    const auto searched = [&] {
        const auto tags = model->GetConditions()->GetFolderTags();
        return tags && tags->size() == 1u && tags->front() ? U8(tags->front()->GetTitle()) : std::string("<none>");
    };
    // Monochrome and Color each come up twice, reached from different neighbours, so moves both
    // down and up the tree are covered.
    for (const auto& node : {color, mono, comic, mono, color}) {
        FolderTagTreeSelectRow(tree, RowOf(node), 0, true, false);
        EXPECT_EQ(searched(), U8(TitlePath(node))) << "after a click on " << U8(*node->title);
    }
}

// A new folder needs exactly one selected folder, editable or not, because it is put below that
// one. Delete and rename also need that folder to be editable.
TEST_F(MaterialFeatureControllerTest, TheTreeCommandsFollowTheSelectionAndTheEditableFlag) {
    MakeFeature();
    const auto editable = AddFolder(Top(), "Mine");
    const auto fixed = AddFolder(Top(), "Fixed");
    // Changed before ShowTree and before any command is asked for, so the commands see the flag as
    // it is now.
    fixed->IsEditable = 0;
    ShowTree();
    const auto tree = feature->GetFolderTree();
    // Rename has no column of its own, as it is expected to be enabled exactly when delete is.
    struct Case {
        const char* what;
        std::vector<int32_t> rows;
        bool create, remove;
    } cases[] = {{"an editable folder", {RowOf(editable)}, true, true},
                 {"a folder not editable", {RowOf(fixed)}, true, false},
                 {"two folders", {RowOf(editable), RowOf(fixed)}, false, false}};
    for (const Case& c : cases) {
        // The first row replaces the selection left by the case before; the further rows pass 4
        // and are added to it.
        FolderTagTreeSelectRow(tree, c.rows[0], 0, false, true);
        for (size_t k = 1; k < c.rows.size(); ++k) FolderTagTreeSelectRow(tree, c.rows[k], 4, false, true);
        std::vector<int32_t> selected;
        FolderTagTreeGetSelectedRows(tree, selected);
        if (selected.size() != c.rows.size()) continue;  // a tree in single selection cannot hold two
        EXPECT_EQ(tree->IsCommandEnabled(Feature::kFolderTreeNewItemCommand.Get()) != 0, c.create) << c.what;
        EXPECT_EQ(tree->IsCommandEnabled(Feature::kFolderTreeDeleteItemCommand.Get()) != 0, c.remove) << c.what;
        EXPECT_EQ(tree->IsCommandEnabled(Feature::kFolderTreeRenameItemCommand.Get()) != 0, c.remove) << c.what;
    }
}

// The drop files materials of kinds the controller knows and leaves out the others. Without the
// key the material's old folders are replaced, and with it they stay.
TEST_F(MaterialFeatureControllerTest, DroppedMaterialsOfKnownKindsAreFiledOnTheFolder) {
    nextKind = "image";
    AddMaterials(2);
    // The material made next has a kind that the drop does not accept; it becomes index 2 in the
    // cases below.
    nextKind = "tone";
    AddMaterial("unknown");
    MakeFeature();
    const auto target = AddFolder(Top(), "Target");
    const auto other = AddFolder(Top(), "Other");
    manager->AddFolderTag(*materials[0], TitlePath(other), 1, 0);
    ShowTree();
    const std::string filedOn = "SELECT COUNT(*) FROM TableFolderTagElementMap m JOIN FolderTag t ON m.TagId = t._ZT_ID "
                                "WHERE t.Title = ";
    struct Case {
        const char* what;
        std::vector<size_t> dragged;
        bool addKey;
        int32_t effect;
        const char* onTarget;
        const char* onOther;
    } cases[] = {
        {"an unknown kind alone gives no effect and files nothing", {2}, false, 0, "0\n", "1\n"},
        {"a move replaces the old folders; the unknown one is left out", {0, 1, 2}, false, 2, "2\n", "0\n"},
        {"with key 103 held the old folders stay", {0}, true, 2, "2\n", "1\n"},
    };
    // The cases build on one another. At first material 0 is on Other (0 and 1). The second case
    // moves 0 and 1 to Target (2 and 0). The third files 0 on Other again and drops it with the
    // key held, so Other keeps its 1 and Target stays at 2, as 0 was already there.
    for (const Case& c : cases) {
        if (c.addKey) {
            // Refiled on Other first, then dropped with the key held.
            manager->AddFolderTag(*materials[0], TitlePath(other), 1, 0);
            root = KeyHeldRoot::Create();
            // The key state is asked for up the chain of views, so the tree has to hang below the
            // feature's view and that below the root which reports the key as held.
            root->AddSubview(feature->GetView());
            feature->GetView()->AddSubview(feature->GetFolderTree());
            ASSERT_EQ(Sql(filedOn + "'" + U8(TitlePath(other)) + "';"), "1\n") << "refiled";
            // Checks the arrangement itself before the drop. If the tree did not reach the root,
            // the case would fail for a reason that has nothing to do with filing.
            ASSERT_NE(feature->GetFolderTree()->IsKeyPressed(Feature::kAddKey1), 0) << "the key reads held";
        }
        std::vector<std::shared_ptr<ZTString>> paths, keys;
        for (size_t i : c.dragged) {
            paths.push_back(std::make_shared<ZTString>());
            keys.push_back(std::make_shared<ZTString>());
            materials[i]->GetPath(*paths.back());
            materials[i]->GetMaterialUuid(*keys.back());
        }
        // The effect is 0 when nothing in the drag can be filed and 2 when something can, and it
        // is 2 with the key held as well. The rows are what tell adding from moving.
        EXPECT_EQ(DropMaterials(paths, keys, target), c.effect) << c.what;
        EXPECT_EQ(Sql(filedOn + "'" + U8(TitlePath(target)) + "';"), c.onTarget) << c.what;
        EXPECT_EQ(Sql(filedOn + "'" + U8(TitlePath(other)) + "';"), c.onOther) << c.what;
        EXPECT_EQ(manager->IsWritableOpen(), 0) << c.what;
    }
}

// A filing the catalog does not commit (a reader outside the family's lock holds it): the user hears that
// nothing was stored, and the packages keep the folders they had, as the rows do.
TEST_F(MaterialFeatureControllerTest, AnUncommittedFilingLeavesThePackagesInTheFoldersTheyHad) {
    nextKind = "image";
    AddMaterials(2);
    MakeFeature();
    const auto target = AddFolder(Top(), "Target");
    const auto other = AddFolder(Top(), "Other");
    const std::string otherPath = U8(TitlePath(other));
    // One material starts in a folder and the other in none, so the test covers putting a folder
    // back as well as taking a new one out again.
    ASSERT_TRUE(manager->AddFolderTag(*materials[0], TitlePath(other), 1, 0));
    ShowTree();
    std::vector<std::shared_ptr<ZTString>> paths, keys;
    for (const auto& m : materials) {
        paths.push_back(std::make_shared<ZTString>());
        keys.push_back(std::make_shared<ZTString>());
        m->GetPath(*paths.back());
        m->GetMaterialUuid(*keys.back());
    }
    const auto busyWait = ZTDBSQLite::GetBusyTimeout();
    ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
    {
        testkit::Sqlite3Holder reader(catalog, true);
        EXPECT_TRUE(reader.IsHeld());
        Answer(OkCommand.Get());
        // The drag-over still answers 2, because whether the catalog can commit is not known until
        // the drop has been carried out.
        EXPECT_EQ(DropMaterials(paths, keys, target), 2);
    }
    ZTDBSQLite::SetBusyTimeout(busyWait);
    EXPECT_EQ(messages.size(), 1u) << "the user hears that nothing was stored";
    EXPECT_EQ(FiledOn(U8(TitlePath(target))), "0\n");
    EXPECT_EQ(FiledOn(otherPath), "1\n");
    // The packages are files and do not fall back with the database, so they are checked apart
    // from the rows.
    EXPECT_EQ(PackageFolders(material + "/Plain/m0"), otherPath) << "m0's package keeps its folder";
    EXPECT_EQ(PackageFolders(material + "/Plain/m1"), "") << "m1's package stays unfiled";
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

// The controller passes selection, mode and request calls on to its list controller. The test
// checks the answers for several selections and records the requests that come out of the list
// view.
TEST_F(MaterialFeatureControllerTest, TheListControllersSelectionAndModesShowThroughTheForwarders) {
    AddMaterials(3);
    MakeFeature();
    feature->SetDisplayMode(ZTMaterialList::kModeLargeGrid);
    const auto lists = feature->GetListController();
    lists->Restart(nullptr, 1, 0x1F);
    window->PumpUntil([&] { return lists->GetRunningJobCount() == 0 && !lists->IsRestartPending(); }, "the search");
    const auto list = AsMaterialList(ZTScrollView::GetContentView(lists->GetListView()));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetItemVector()->size(), 3u);
    std::vector<int32_t> ids;
    // The ids in list order. The cases name materials by their index, and sent and the loop below
    // turn an index into an id through this list.
    for (const auto& item : *list->GetItemVector()) ids.push_back(item->id);
    // The second material may not be published.
    const auto unpublishable = feature->GetEntryById(ids[1]);
    ASSERT_TRUE(unpublishable);
    const auto catalogMaterial = unpublishable->GetCatalogMaterial();
    ASSERT_TRUE(catalogMaterial);
    ZTCatalogMaterialDBItem item;
    catalogMaterial->GetDBItem(item);
    // Clears this one flag and leaves the others. The item is a copy, so it takes the SetDBItem
    // call below to bring the change into the material.
    item.SetFlags(item.GetFlags() & ~ZTCatalogMaterialDBItem::kFlagUploadable);
    catalogMaterial->SetDBItem(item);

    std::vector<std::string> up;
    // Records the requests the list view sends, in order. The connection is declared after up,
    // which its handler writes to, so it is cut before up is destroyed.
    boost::signals2::scoped_connection recorder = feature->GetListView()->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            // Stays -1 for a request that carries no item id, and the record is then the bare
            // name, "plain", and not a name with a number.
            int32_t id = -1;
            e.GetParameters().GetIntValue(ZTMaterialListController::kMaterialListItemId.Get(), id);
            const uint64_t sender = GetSenderId(e);
            for (const auto& [name, request] :
                 {std::pair{"open", &ZTMaterialListController::kMaterialListOpenRequest},
                  std::pair{"export", &ZTMaterialListController::kMaterialListExportRequest},
                  std::pair{"publish", &ZTMaterialListController::kMaterialListPublishRequest},
                  std::pair{"plain", &ZTMaterialListController::kMaterialListPlainRequest}})
                if (sender == request->Get()) up.push_back(std::string(name) + (id >= 0 ? " " + std::to_string(id) : ""));
            return 0;
        },
        ControlNotificationEvent.Get());
    // Builds the expected records from names and indexes, in the form the handler writes: the
    // request's name, a space and the item's id.
    const auto sent = [&](std::initializer_list<std::pair<const char*, int32_t>> requests) {
        std::vector<std::string> out;
        for (const auto& [name, index] : requests) out.push_back(std::string(name) + " " + std::to_string(ids[size_t(index)]));
        return out;
    };

    // single, any, remove and publish are the answers about the selection; opened, exported and
    // published are the return values of the request calls; up holds the requests expected from
    // the view.
    struct Case {
        const char* what;
        std::vector<int32_t> selected;
        int32_t current;
        int32_t single, any, remove, publish;
        int32_t opened, exported, published;
        std::vector<std::string> up;
    } cases[] = {
        {"nothing selected", {}, -1, 0, 0, 0, 0, 0, 0, 0, {}},
        {"the publishable item focused", {0}, 0, 1, 1, 1, 1, 1, 1, 1,
         sent({{"open", 0}, {"export", 0}, {"publish", 0}})},
        {"the unpublishable item focused", {1}, 1, 1, 1, 1, 0, 1, 1, 1, sent({{"open", 1}, {"export", 1}, {"publish", 1}})},
        {"two items, the second focused", {0, 1}, 1, 0, 1, 1, 0, 0, 1, 1, sent({{"export", 1}, {"publish", 1}})},
    };
    for (const Case& c : cases) {
        // Index -1 clears what the case before left selected. The flags are set next, and the
        // focus comes last with 0 as the second argument, which leaves the other selected items
        // alone.
        list->SelectItem(-1, 1);
        for (int32_t i : c.selected) list->FindItem(i)->selected = 1;
        if (c.current >= 0) list->SelectItem(c.current, 0);
        EXPECT_EQ(feature->IsSingleSelection(), c.single) << c.what;
        EXPECT_EQ(feature->HasSelection(), c.any) << c.what;
        EXPECT_EQ(feature->CanDelete(), c.remove) << c.what;
        // Export is offered in every case, even with nothing selected, so it has no column in the
        // table.
        EXPECT_EQ(feature->CanExport(), 1) << c.what;
        EXPECT_EQ(feature->CanPublish(), c.publish) << c.what;
        // Starts with a value that is no expected id. If GetSelection only appended, the -9 would
        // remain and the comparison would fail.
        std::vector<int32_t> selection{-9}, expected;
        for (int32_t i : c.selected) expected.push_back(ids[size_t(i)]);
        feature->GetSelection(selection);
        std::sort(selection.begin(), selection.end());
        EXPECT_EQ(selection, expected) << c.what;
        up.clear();
        EXPECT_EQ(feature->OpenFocused(), c.opened) << c.what;
        EXPECT_EQ(feature->ExportFocused(), c.exported) << c.what;
        // PublishFocused sends its request for the focused item even where CanPublish says 0, as
        // in the second case. CanPublish is there to ask first; the call itself does not check it.
        EXPECT_EQ(feature->PublishFocused(), c.published) << c.what;
        EXPECT_EQ(up, c.up) << c.what;
    }
    up.clear();
    feature->SendPlainRequest();
    EXPECT_EQ(up, (std::vector<std::string>{"plain"}));

    ZTString names;
    // The ids are given as second, first, and the text must follow that order and not the list's.
    // Each name stands in quotes, with a line break between them and none at the end.
    feature->GetMaterialListText({ids[1], ids[0]}, names);
    EXPECT_EQ(U8(names), "'" + U8(*list->GetItemVector()->at(1)->name) + "'\r\n'" +
                             U8(*list->GetItemVector()->at(0)->name) + "'");

    feature->SetDisplayMode(ZTMaterialList::kModeCards);
    int32_t mode = -1;
    feature->GetDisplayMode(mode);
    EXPECT_EQ(mode, ZTMaterialList::kModeCards);
    // The mode is read back from the controller and from the list itself, so a value that was only
    // remembered and not passed on would show.
    EXPECT_EQ(list->GetDisplayMode(), ZTMaterialList::kModeCards);
    feature->SetSortMode(3);
    EXPECT_EQ(lists->GetSortMode(), 3);

    list->SelectItem(-1, 1);
    list->SelectItem(2, 0);
    const std::string name = U8(*list->GetItemVector()->at(2)->name);
    // Counted just before the deletion, and compared at the end with exactly one fewer. std::stoi
    // stops at the line end that the answer carries.
    const std::string before = Sql("SELECT COUNT(*) FROM MaterialModifier;");
    Answer(YesCommand.Get());
    feature->DeleteSelection();
    ASSERT_EQ(messages.size(), 1u) << "the question";
    // The question has to name the material, so that the user sees what is about to be deleted.
    EXPECT_NE(messages[0].find(name), std::string::npos) << messages[0];
    EXPECT_EQ(model->IndexOf(ids[2]), -1) << "the selected material left the set";
    EXPECT_EQ(std::stoi(Sql("SELECT COUNT(*) FROM MaterialModifier;")), std::stoi(before) - 1);
}

// Built without MakeFeature, so no list was created and there is no list controller. The calls
// must then do nothing, and those with an output parameter must leave it untouched.
TEST_F(MaterialFeatureControllerTest, WithoutAListControllerTheForwardersAnswerNothing) {
    MakeModel();
    feature = Feature::Create();
    feature->SetModel(model);
    ASSERT_FALSE(feature->GetListController());
    for (int32_t answer : {feature->IsSingleSelection(), feature->HasSelection(), feature->CanDelete(),
                           feature->CanExport(), feature->CanPublish(), feature->OpenFocused(), feature->ExportFocused(),
                           feature->PublishFocused()})
        EXPECT_EQ(answer, 0);
    feature->DeleteSelection();
    feature->SendPlainRequest();
    feature->SetDisplayMode(ZTMaterialList::kModeCards);
    feature->SetSortMode(3);
    // The outputs start with values that can be recognised: 7, -1 and "kept". Clearing them would
    // be a change too, and would fail the checks.
    std::vector<int32_t> selection{7};
    feature->GetSelection(selection);
    EXPECT_EQ(selection, std::vector<int32_t>{7}) << "left as it was";
    int32_t mode = -1;
    feature->GetDisplayMode(mode);
    EXPECT_EQ(mode, -1);
    ZTString names("kept");
    feature->GetMaterialListText({1, 2}, names);
    EXPECT_EQ(U8(names), "kept");
}

// The hover row of the tree marks the folder that would take the drop. The steps run in order, and
// each starts from the mark the one before left.
TEST_F(MaterialFeatureControllerTest, TheDropMarkFollowsADragOfMaterialsAndGoesOnLeaveAndDrop) {
    nextKind = "image";
    AddMaterials(1);
    MakeFeature();
    const auto target = AddFolder(Top(), "Target");
    const auto other = AddFolder(Top(), "Other");
    ShowTree();
    // The events go in at the scroll view's coordinates while the mark is kept by the tree inside
    // it, so the test needs both views.
    const auto scroll = feature->GetFolderTree();
    const auto tree = AsFolderTagTree(ZTScrollView::GetContentView(scroll));
    ASSERT_TRUE(tree);
    // A point at the middle of a row of the tree, as the scroll view receives it.
    const auto pointOn = [&](int32_t row) {
        const SRect r = tree->GetRows()[size_t(row)]->rowRect;
        // Takes the row's middle in the tree's coordinates and goes through the window's to the
        // scroll view's. The two views need not share an origin, for example once the tree is
        // scrolled.
        SPoint inTree{r.left + 30, (r.top + r.bottom) / 2}, inWindow{0, 0}, inScroll{0, 0};
        tree->ConvertPointToWindow(inWindow, inTree);
        scroll->ConvertPointFromWindow(inScroll, inWindow);
        return inScroll;
    };
    // 100 pixels below the middle of the last row, where no folder lies.
    const SPoint belowRows = [&] {
        SPoint p = pointOn(int32_t(tree->GetRows().size()) - 1);
        p.y += 100;
        return p;
    }();
    std::vector<std::shared_ptr<ZTString>> paths{std::make_shared<ZTString>()}, keys{std::make_shared<ZTString>()};
    materials[0]->GetPath(*paths[0]);
    materials[0]->GetMaterialUuid(*keys[0]);
    const auto materialDrag = MakeMaterialDragData(paths, keys);
    ASSERT_TRUE(materialDrag);
    // Carries plain text and no materials, so the tree must not mark a row for it.
    const auto otherDrag = std::make_shared<ZTFreeFormData>(std::make_shared<ZTString>("a text"));
    const int32_t targetRow = RowOf(target), otherRow = RowOf(other);
    // data points to one of the two payloads above, and markedRow is the hover row expected after
    // the event, with -1 for none.
    struct Step {
        const char* what;
        const std::shared_ptr<ZTFreeFormData>* data;
        uint32_t kind;
        SPoint point;
        int32_t markedRow;
    } steps[] = {
        {"a drag of other data marks nothing", &otherDrag, DragEnteredEvent.Get(), pointOn(targetRow), -1},
        {"entering on a folder marks it", &materialDrag, DropTargetSearchEvent.Get(), pointOn(targetRow), targetRow},
        {"the mark follows the drag", &materialDrag, DragOverEvent.Get(), pointOn(otherRow), otherRow},
        {"off the rows nothing is marked", &materialDrag, DragOverEvent.Get(), belowRows, -1},
        {"back on a folder", &materialDrag, DragOverEvent.Get(), pointOn(targetRow), targetRow},
        {"leaving takes the mark away", &materialDrag, DragLeftEvent.Get(), pointOn(targetRow), -1},
        {"entering again", &materialDrag, DragEnteredEvent.Get(), pointOn(targetRow), targetRow},
        {"a drop takes the mark away", &materialDrag, DropEvent.Get(), pointOn(targetRow), -1},
    };
    static const int kDrag = 0;
    for (const Step& step : steps) {
        // Set for each step, since the payload in place decides whether the controller treats the
        // drag as one of materials.
        paneltest::UseOwnDrag(*step.data);
        ZTDropTargetEventParameter drop(step.kind);
        drop.SetPlatformDrag(reinterpret_cast<const Legacy::SLegacyDrag*>(&kDrag));
        drop.SetViewLocation(SPointD{double(step.point.x), double(step.point.y)});
        ZTEvent event;
        drop.WriteTo(event);
        feature->HandleFolderTreeEvent(event);
        // Checked after each event and not just at the end, so that the text in what names the
        // step that went wrong.
        EXPECT_EQ(tree->GetHoverRow(), step.markedRow) << step.what;
    }
    paneltest::OwnDragData().reset();
    const std::string filedOn = "SELECT COUNT(*) FROM TableFolderTagElementMap m JOIN FolderTag t ON m.TagId = t._ZT_ID "
                                "WHERE t.Title = ";
    // Confirms that the last step really was a drop and did not just take the mark away as leaving
    // does.
    EXPECT_EQ(Sql(filedOn + "'" + U8(TitlePath(target)) + "';"), "1\n") << "the drop filed the material";
}

} // namespace

} // namespace materialset
