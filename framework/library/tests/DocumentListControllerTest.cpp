// The document list controller over a real document catalog: the item records of 17 kinds of documents,
// id-list searches whose cells are delivered as the list asks for them, folder order against Python's
// sorted and without duplicates across searches, the sort modes with their search flags, header clicks,
// list kinds, the framed bar's display-mode toggles, the commands' enabled states, drag entries and a
// range load cancelled through its progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/ZTCatalogConnections.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentDragData.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/library/lists/ZTDocumentList.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/library/tests/DocumentSetTestKit.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "testkit/FullRecordingContext.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Clock.h"

namespace documenttest {

namespace {

using Child = ZTDocumentChildList;
using Controller = ZTDocumentListController;

// Joins the numbers with single blanks and gives an empty string for an empty vector. Comparing
// one string checks count, values and order at once, and a failure prints the whole list.
std::string Ints(const std::vector<int32_t>& v) {
    std::string out;
    for (int32_t i : v) out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}

// Adds to the document catalog fixture the services a visible list needs and one controller with
// its model, view and child list. A test registers packages with Add, builds the list with
// MakeList, then runs a search. LoadAll fills the model with documents; StartSearch leaves the
// rows as placeholders until something asks for them. What the controller sends upwards is
// gathered in `up`.
class DocumentListControllerTest : public DocumentCatalogTest {
protected:
    // The catalog of the base fixture comes first and the services, fonts and resources on top of
    // it. The screen is fixed at 96 by 96, so the pixel numbers the tests expect do not come from
    // the screen of the machine.
    void SetUp() override {
        DocumentCatalogTest::SetUp();
        InstallPlatformServices();
        texttest::EnsureTestFace();
        // This is a copy of the installed table, so the two replaced entries count only after
        // SetPlatformServices hands it back. The table must be installed before it is copied, or
        // the other entries would be missing.
        SPlatformServices services = GetPlatformServices();
        services.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(96, 96); };
        services.getSystemFontPoints = [](int32_t) { return 9.0; };
        SetPlatformServices(services);
        ResetScreenScaleForTesting();
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        SetResourceLanguage([]() -> int32_t { return 3; });
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
    }
    // Lets go from the outside in: first the connections, whose handlers write into this fixture,
    // then the child list and view, then the controller, and the model it works on last.
    void ReleaseControllers() override {
        upConnections.clear();
        child.reset();
        view.reset();
        controller.reset();
        model.reset();
    }
    // The base part goes first, while the resource and font managers and the platform services
    // still stand. The progress hooks must be emptied here too: one test installs a hook that
    // reports Escape as held, which would otherwise cancel progress in the tests after it.
    void TearDown() override {
        DocumentCatalogTest::TearDown();
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        SetResourceLanguage(nullptr);
        SetProgressHooks(SProgressHooks{});
        DeleteFontManager();
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
    }
    // Registers "<name>" with its tags and system tags; answers its folder.
    std::string Add(const std::string& name, const std::vector<std::string>& tags = {},
                    const std::vector<std::string>& systemTags = {}, int32_t typeCode = 2) {
        const std::string dir = documents + "/" + name;
        // A type code other than 2 only gets its package on disk: nothing is registered and the
        // tags are ignored. The caller has to call AddDocument on the manager itself, as the first
        // test does for "member".
        if (typeCode != 2) MakeDocument(dir, name, typeCode);
        if (typeCode == 2) AddDocument(name, tags, systemTags);
        return dir;
    }
    // Builds a fresh model, controller and view; a test may call it again to get a list with other
    // flags. The view gets its frame before the model is attached. A failed ASSERT here leaves
    // only this helper, not the test that called it.
    void MakeList(int32_t flags, int32_t width = 1000, int32_t height = 400) {
        model = ZTDocumentSetModel::Create(manager, ZTDocumentSetAttribute());
        controller = Controller::Create(flags);
        view = controller->GetView();
        ASSERT_TRUE(view);
        view->SetFrame(SRect{0, 0, width, height});
        controller->SetModel(model);
        child = controller->GetChildList();
        ASSERT_TRUE(child);
        // The notifications share one event kind and differ only in their sender id, so there is
        // one connection for each identifier and the handler drops events that carry another id.
        // The handler keeps a pointer to a static identifier, which outlives the connection.
        for (ZTIdentifier* id : {&Controller::kDocumentListResultsAdded, &Controller::kDocumentListOpenRequest,
                                 &Controller::kDocumentListExportRequest, &Controller::kDocumentListPublishRequest,
                                 &Controller::kDocumentListSelectionForwarded})
            upConnections.emplace_back(view->GetEventSender().ConnectKind(
                [this, id](ZTEvent& e) -> uint32_t {
                    if (GetSenderId(e) != id->Get()) return 0;
                    // Preset to a value no test expects, as is the item id of -1 below, so that a
                    // line such as "results 9" or "open -1" stands out if the event did not supply
                    // the parameter.
                    uint32_t final = 9;
                    e.GetParameters().GetUIntValue(Controller::kDocumentListResultFinal.Get(), final);
                    int32_t item = -1;
                    e.GetParameters().GetIntValue(Controller::kDocumentListItemId.Get(), item);
                    std::string line = id == &Controller::kDocumentListResultsAdded ? "results " + std::to_string(final)
                                       : id == &Controller::kDocumentListOpenRequest ? "open " + std::to_string(item)
                                       : id == &Controller::kDocumentListExportRequest ? "export " + std::to_string(item)
                                       : id == &Controller::kDocumentListPublishRequest ? "publish " + std::to_string(item)
                                                                                        : "selection";
                    // Lines are kept in order of arrival and nothing removes them except a test's
                    // own clear, so a test that compares the whole vector has to empty it first.
                    up.push_back(line);
                    return 0;
                },
                ControlNotificationEvent.Get()));
    }
    // Both conditions are needed. During a write of this thread a restart can be pending while no
    // job runs, as the last test shows with 1 pending and 0 running; waiting for the jobs alone
    // would return before that search had begun.
    void PumpIdle(const char* what) {
        window->PumpUntil([&] { return controller->GetRunningJobCount() == 0 && !controller->IsRestartPending(); },
                          what);
    }
    // Searches with the sort mode the list already has. In the modes that use an id list this
    // yields the count and the ids but no loaded items.
    void StartSearch() {
        view->Notify(Controller::kDocumentListStartSearch.Get());
        PumpIdle("the search");
    }
    // One draw of the child list into a recording context.
    void DrawChild() {
        // The context lives on the stack and is passed with a deleter that does nothing, so nobody
        // may keep it after the dispatch. The recording is not looked at: the draw matters for its
        // side effect, the request for visible cells that are not loaded yet.
        testkit::FullRecordingContext context;
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&context, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(child->GetBounds());
        p.SetColorTable(std::make_shared<std::vector<ZTRGBColor>>(20));
        ZTEvent event;
        p.WriteTo(event);
        child->DispatchEvent(event);
    }
    // Titles in the order of the item vector, which is the order the list shows. An item without a
    // title text appears as "-", so it cannot vanish from the comparison.
    std::string Titles() {
        std::string out;
        for (const auto& item : *child->GetItemVector())
            out += (out.empty() ? "" : ",") + (item->texts[0] ? U8(*item->texts[0]) : std::string("-"));
        return out;
    }
    // Looks only through the documents the model holds, so it needs LoadAll or a similar search
    // before it. It answers the first document with exactly this name, case included, and null if
    // there is none; several tests use the answer without checking it.
    std::shared_ptr<ZTDocumentModel> Result(const std::string& name) {
        for (int32_t i = 0; i < model->GetResultCount(); ++i) {
            ZTString n;
            model->GetResult(i)->GetName(n);
            if (U8(n) == name) return model->GetResult(i);
        }
        return nullptr;
    }
    // Every registered document in the model (a streaming search in folder order).
    void LoadAll() {
        // Choosing the sort mode starts the search by itself, so no start notification is needed.
        // Folder order is used because it delivers whole documents into the model, whereas an
        // id-list search would leave the list empty until it is drawn.
        controller->SetSortMode(Controller::kFolderOrder, 0);
        PumpIdle("the folder-order search");
    }
    bool Enabled(const ZTIdentifier& command) { return view->IsCommandEnabled(command.Get()) != 0; }
    void Execute(const ZTIdentifier& command) { view->SendSimpleCommand(command.Get()); }

    std::shared_ptr<ZTDocumentSetModel> model;
    std::shared_ptr<Controller> controller;
    std::shared_ptr<ZTView> view;
    std::shared_ptr<Child> child;
    std::vector<boost::signals2::scoped_connection> upConnections;
    // One text line for each upward notification, such as "open 12" or "results 1", written by the
    // handlers connected in MakeList.
    std::vector<std::string> up;
};

// Compares each field of the item record with the tags and system tags the document was registered
// with. The third document belongs to a package of another type and covers the title made of two
// parts.
TEST_F(DocumentListControllerTest, ItemDataAsATableOfEdgeCases) {
    Add("plain", {"a"}, {"Favorite", "Animation", "Monochrome"});
    Add("tagged", {"a", "b", "c"});
    Add("member", {}, {}, 1);
    {
        // The member of a catalog of catalogs is registered like the others.
        SCatalogInfo info;
        InitCatalogInfo(info);
        info.catalogUuid = std::make_shared<ZTString>(U16("member"));
        // The package is named by the catalog uuid and the document inside it by this uuid. Plain
        // documents are registered with an empty one.
        info.uuid = std::make_shared<ZTString>("it-member");
        ASSERT_TRUE(manager->AddDocument(Win(documents + "/member"), Win(documents + "/member/page.qvd"), info, true, 1,
                                         false, true, true, false, false));
    }
    MakeList(0);
    LoadAll();
    ASSERT_EQ(model->GetResultCount(), 3);

    const auto plain = controller->MakeItemData(*Result("plain"));
    EXPECT_EQ(U8(plain->title), "plain");
    EXPECT_EQ(U8(plain->tags), "a");
    EXPECT_EQ(plain->favorite, 1) << "the system tag Favorite, labelled or not";
    // The expected text is put together from the same label lookup the resources offer, so the
    // test does not depend on the wording of a language. Monochrome has to fail the lookup, or the
    // expectation below about its absence would prove nothing.
    ZTString favorite, animation, none;
    ASSERT_TRUE(GetMaterialKindLabel(favorite, ZTString("Favorite")));
    ASSERT_TRUE(GetMaterialKindLabel(animation, ZTString("Animation")));
    ASSERT_FALSE(GetMaterialKindLabel(none, ZTString("Monochrome")));
    EXPECT_EQ(U8(plain->systemTags), U8(favorite) + ", " + U8(animation)) << "Monochrome has no label";
    EXPECT_EQ(U8(plain->fileKind), "qvd file");
    EXPECT_EQ(plain->fileMissing, 0);
    EXPECT_EQ(plain->serial, Result("plain")->GetSerialNumber());

    const auto tagged = controller->MakeItemData(*Result("tagged"));
    EXPECT_EQ(U8(tagged->tags), "a, b, c");
    EXPECT_EQ(tagged->favorite, 0);
    EXPECT_EQ(U8(tagged->systemTags), "");

    // Declared outside the loop so that the length can be checked after it. Without that check the
    // test would pass unnoticed if no result had a member title, because the comparison inside
    // would never run.
    ZTString memberTitle, memberName;
    for (int32_t i = 0; i < model->GetResultCount(); ++i)
        if (model->GetResult(i)->GetMemberTitle(memberTitle) && memberTitle.GetLength()) {
            model->GetResult(i)->GetName(memberName);
            const auto member = controller->MakeItemData(*model->GetResult(i));
            EXPECT_EQ(U8(member->title), U8(memberTitle) + "-" + U8(memberName)) << "no blank around the dash";
        }
    EXPECT_GT(memberTitle.GetLength(), 0) << "the member has a package title";
}

// All eight documents are loaded while their packages are intact. Only then are records changed,
// marker files written and pages removed, so every name can still be found in the model when its
// item record is made.
TEST_F(DocumentListControllerTest, KindsExternalLinksPlaceholdersAndMissingFiles) {
    for (const char* name : {"work", "workcollab", "tdvlinked", "tdv", "other", "husk", "gone", "synced"}) Add(name);
    MakeList(0);
    LoadAll();
    // Changes the catalog record held by the document in the model: it reads the record, replaces
    // kind and cloud values and sets it back. No search runs afterwards, so MakeItemData has to
    // pick the values up from the document itself.
    auto kindOf = [&](const char* name, const char* kind, int32_t cloudSync = 0, int32_t error = 0) {
        const auto document = Result(name);
        ZTCatalogDocumentDBItem record;
        document->GetCatalogMetaData(record);
        record.SetKind(std::make_shared<ZTString>(kind));
        record.SetCloudSync(cloudSync);
        record.SetCloudSyncError(error);
        document->SetCatalogMetaData(record);
        return document;
    };
    kindOf("work", "velmorawork");
    Write(documents + "/workcollab/CollaborateLocal.tclo", "x");
    kindOf("workcollab", "velmorawork2");
    // "tdvlinked" and "tdv" share the kind "tdv". The one with an external link id in its folder
    // is expected as 0 for applicationDocument, the one without as 1.
    WriteExternalLinkId(Win(documents + "/tdvlinked"), 5);
    kindOf("tdvlinked", "tdv");
    kindOf("tdv", "tdv", 1);
    kindOf("other", "velmorapagex");
    // "husk" and "gone" both lose their page file. The marker makes the difference: "husk" still
    // counts as present with fileMissing 0, while "gone" gets 1.
    CreateMarkerFile(Win(documents + "/husk"), ZTString("cloud_husk.dat"));
    fs::remove(documents + "/husk/page.qvd");
    fs::remove(documents + "/gone/page.qvd");
    // The page file of "synced" stays in place, yet fileMissing is expected as 1, because the sync
    // error alone is enough. Its cloudSync is 0, so cloudState stays 0; "tdv" shows the opposite
    // pair, 1 for the state and 0 for missing.
    kindOf("synced", "ostranebg", 0, 1);
    struct Case {
        const char* name;
        int32_t application, cloudState, fileMissing;
    } cases[] = {{"work", 1, 0, 0},     {"workcollab", 0, 0, 0}, {"tdvlinked", 0, 0, 0}, {"tdv", 1, 1, 0},
                 {"other", 0, 0, 0},    {"husk", 0, 0, 0},       {"gone", 0, 0, 1},      {"synced", 1, 0, 1}};
    for (const Case& c : cases) {
        const auto data = controller->MakeItemData(*Result(c.name));
        EXPECT_EQ(data->applicationDocument, c.application) << c.name;
        EXPECT_EQ(data->cloudState, c.cloudState) << c.name;
        EXPECT_EQ(data->fileMissing, c.fileMissing) << c.name;
    }
}

// The seconds are cut off, not rounded: 09:05:59 has to give 09:05. The other cases are the last
// minute of a year and midnight on a leap day.
TEST_F(DocumentListControllerTest, TheUpdateTimeIsTheStoredMinuteAsPythonFormatsIt) {
    Add("dated");
    MakeList(0);
    LoadAll();
    const auto document = Result("dated");
    ASSERT_TRUE(document->GetModifier());
    struct Case {
        SDateTime t;
    } cases[] = {{{2015, 3, 7, 9, 5, 59}}, {{1999, 12, 31, 23, 59, 0}}, {{2024, 2, 29, 0, 0, 1}}};
    std::vector<std::string> lines;
    std::vector<std::string> ours;
    for (const Case& c : cases) {
        // The time is replaced in the document the model holds and the item record made anew for
        // each case, so one document serves all three. The same values go to Python as one line of
        // six numbers, in the same order.
        document->GetModifier()->SetUpdateTime(c.t, false);
        ours.push_back(U8(controller->MakeItemData(*document)->updateTime));
        lines.push_back(std::to_string(c.t.year) + " " + std::to_string(c.t.month) + " " + std::to_string(c.t.day) +
                        " " + std::to_string(c.t.hour) + " " + std::to_string(c.t.minute) + " " +
                        std::to_string(c.t.second));
    }
    const auto expected = testkit::RunPython("import sys, datetime\n"
                                             "for line in sys.stdin:\n"
                                             "    v = [int(x) for x in line.split()]\n"
                                             "    print(datetime.datetime(*v).strftime('%Y-%m-%d %H:%M'))\n"
                                             "    sys.stdout.flush()\n",
                                             lines);
    EXPECT_EQ(ours, expected);
    // A fixed text next to the comparison with Python, so that the format is also pinned
    // independently of the script.
    EXPECT_EQ(ours[0], "2015-03-07 09:05");
}

// The height of 36 + 67 * 3 leaves room for the header of 36 and exactly three rows of 67, so the
// cells a draw asks for can be named in advance.
TEST_F(DocumentListControllerTest, AnIdListSearchDeliversOnlyTheCellsTheListAsksFor) {
    for (int i = 0; i < 12; ++i) Add("s" + std::to_string(10 + i));
    MakeList(0, 1000, 36 + 67 * 3);
    StartSearch();
    // 287 is 0x11F. Folder order uses 31, or 0x1F, so the two kinds of search differ in the bit
    // 0x100 alone.
    EXPECT_EQ(controller->GetFlags(), 287u);
    EXPECT_EQ(child->GetMinimumCount(), 12) << "placeholders up to the count";
    EXPECT_EQ(child->GetCount(), 12);
    EXPECT_TRUE(child->GetItemVector()->empty()) << "nothing loaded before it is asked for";
    DrawChild();
    // Drawing only notes which indexes are wanted; the items arrive with the request that PumpIdle
    // waits for. The three rows in view are 0, 1 and 2.
    EXPECT_EQ(Ints(child->GetPendingIndexes()), "0 1 2");
    PumpIdle("the item request");
    EXPECT_EQ(child->GetItemVector()->size(), 3u);
    for (const auto& item : *child->GetItemVector()) EXPECT_LE(item->index, 2);
    EXPECT_FALSE(up.empty());
    // Scrolling further asks for the next rows only.
    ZTScrollView::SetScrollPosition(controller->GetListView()->GetScrollView(), 0, 67 * 6);
    // The scroll position is 67 * 6 = 402, which puts row 6 at the top and rows 6 to 8 in view.
    // Rows 3 to 5 were jumped over and never drawn, so they must stay unloaded, while the first
    // three are kept.
    DrawChild();
    PumpIdle("the second request");
    std::vector<int32_t> indexes;
    for (const auto& item : *child->GetItemVector()) indexes.push_back(item->index);
    EXPECT_EQ(Ints(indexes), "0 1 2 6 7 8");
}

// The rows build on each other, so their order matters: the header kind of modes 1, 3 and 42 is
// whatever the row before left. Mode 1 keeps 0 from mode 0, mode 3 keeps 5 from mode 2, and 42
// keeps 4 from mode 7.
TEST_F(DocumentListControllerTest, SortModesGiveTheirKeysOrdersAndSearchFlags) {
    Add("x");
    MakeList(0);
    // Modes 0 to 2 give the key mode + 1, modes 4 to 7 give their own number, and an unknown mode
    // such as 42 falls back to key 1. The order is 1 for ascending and 2 for descending. Mode 3,
    // folder order, has key 0 and order 0 whatever the direction, and is the one row with flags
    // 31.
    struct Case {
        int32_t mode, descending;
        int32_t key, order;
        uint32_t flags;
        int32_t headerKind;
    } cases[] = {{0, 0, 1, 1, 287, 0},  {1, 1, 2, 2, 287, 0},  {2, 1, 3, 2, 287, 5}, {3, 1, 0, 0, 31, 5},
                 {4, 0, 4, 1, 287, 1},  {5, 1, 5, 2, 287, 2},  {6, 0, 6, 1, 287, 3}, {7, 1, 7, 2, 287, 4},
                 {42, 0, 1, 1, 287, 4}};
    for (const Case& c : cases) {
        controller->SetSortMode(c.mode, c.descending);
        PumpIdle("the sorted search");
        EXPECT_EQ(model->GetConditions()->GetSortKey(), c.key) << c.mode;
        EXPECT_EQ(model->GetConditions()->GetSortOrder(), c.order) << c.mode;
        EXPECT_EQ(controller->GetFlags(), c.flags) << c.mode;
        EXPECT_EQ(controller->GetSearchMask(), c.flags) << c.mode;
        int32_t key = 0, order = 0;
        controller->GetAttributeSortOrder(key, order);
        EXPECT_EQ(key, c.key) << "one body with the browser's name";
        EXPECT_EQ(controller->GetListView()->GetSortKind(), c.headerKind) << c.mode << ": modes 1, 3 and others keep it";
    }
}

// Needs no documents, since only the settings are compared. A new list stands at choice 1
// ascending, which translates to key 2 and order 1.
TEST_F(DocumentListControllerTest, TheBrowsersSortChoicesAsATable) {
    MakeList(0);
    int32_t choice = -1, direction = -1, key = -1, order = -1;
    controller->GetSortOrder(choice, direction);
    controller->GetAttributeSortOrder(key, order);
    EXPECT_EQ(std::to_string(choice) + "/" + std::to_string(direction), "1/0") << "a new list";
    EXPECT_EQ(std::to_string(key) + "/" + std::to_string(order), "2/1");
    EXPECT_EQ(controller->GetSearchMask(), 0x11Fu);
    // Choices outside the known range, 8 and -4 here, are translated like choice 0 to key 1, but
    // GetSortOrder still gives back the number that was set. Choice 4 with direction 5 becomes
    // "4/2", because any direction other than 0 means descending. Choice 3 ignores the direction
    // and gives "0/0".
    struct Case {
        int32_t choice, direction;
        const char* translated;
        uint32_t mask;
    } cases[] = {{3, 0, "0/0", 0x1F}, {3, 1, "0/0", 0x1F}, {8, 0, "1/1", 0x11F},
                 {-4, 1, "1/2", 0x11F}, {4, 5, "4/2", 0x11F}, {0, 0, "1/1", 0x11F}};
    for (const Case& c : cases) {
        controller->SetSortOrder(c.choice, c.direction);
        PumpIdle("the sorted search");
        controller->GetSortOrder(choice, direction);
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(direction != 0, c.direction != 0) << "any direction but 0 is descending";
        controller->GetAttributeSortOrder(key, order);
        EXPECT_EQ(std::to_string(key) + "/" + std::to_string(order), c.translated) << c.choice << "/" << c.direction;
        EXPECT_EQ(controller->GetSearchMask(), c.mask) << c.choice;
    }
}

// The deletion is all or nothing: one document of a version that is not supported keeps the others
// from being deleted as well.
TEST_F(DocumentListControllerTest, ADeletionRequestWithAnUnsupportedDocumentDeletesNone) {
    Add("kept");
    Add("newer");
    MakeList(0);
    LoadAll();
    ASSERT_EQ(model->GetResultCount(), 2);
    controller->DeleteDocumentsIfAllowed({});
    EXPECT_EQ(model->GetResultCount(), 2) << "an empty list deletes nothing";
    // A package written by a newer program.
    {
        // The version is changed in the package on disk. The block ends the life of this package
        // object before the document in the model reads the package again.
        ZTCatalogData data;
        const ZTString path = Win(documents + "/newer");
        ASSERT_EQ(data.Open(&path, 1, ZTString()), 1);
        data.documents.GetArchive()->version = ZTString("99.0.0");
        ASSERT_TRUE(data.Save());
    }
    const auto newer = Result("newer");
    const auto kept = Result("kept");
    ASSERT_TRUE(newer && kept);
    // The document may already hold its package as it was before the version changed. Dropping it
    // and fetching it again makes the version check see what was just saved.
    newer->ResetCatalogDocument();
    newer->GetCatalogDocument();
    ASSERT_EQ(newer->IsVersionSupported(), 0);
    // The deletable document comes first in the list. If the controller checked each document only
    // when its turn came, "kept" would already be gone by the time "newer" was refused.
    controller->DeleteDocumentsIfAllowed({kept->GetSerialNumber(), newer->GetSerialNumber()});
    EXPECT_EQ(model->GetResultCount(), 2);
    // The rows in the database are counted as well as the model's results, because a deletion
    // could reach one without the other.
    EXPECT_EQ(Sql("SELECT count(*) FROM DocumentModifier;"), "2\n");
}

TEST_F(DocumentListControllerTest, HeaderClicksChooseTheSortAndASecondClickReverses) {
    Add("x");
    MakeList(0);
    // Sends what the list sends when a heading is clicked, waits for the search this starts, and
    // answers "mode/descending".
    auto click = [&](int32_t kind) {
        ZTEvent event;
        event.GetParameters().SetInt64Value(ZTDocumentList::kDocListParamColumnKind.Get(), kind);
        controller->GetListView()->NotifyWith(ZTDocumentList::kDocListHeaderClicked.Get(), event);
        PumpIdle("the sorted search");
        return std::to_string(controller->GetSortMode()) + "/" + std::to_string(controller->GetDescending());
    };
    // The column kinds are not the sort modes: kind 1 gives mode 4, kind 3 gives mode 6, kind 5
    // gives mode 2 and kind 0 gives mode 0. A new list is in mode 1, which belongs to none of
    // these clicks, so the first one cannot count as a repeat.
    EXPECT_EQ(click(1), "4/0") << "kind 1 starts ascending";
    EXPECT_EQ(click(1), "4/1") << "the same heading reverses";
    EXPECT_EQ(click(3), "6/1") << "kinds 2 to 5 start descending";
    EXPECT_EQ(click(5), "2/1");
    EXPECT_EQ(click(5), "2/0");
    EXPECT_EQ(click(0), "0/0");
}

// The three names are registered in an order that no sort by name would give, since "Alpha" would
// come before "beta". This tells the delivery order apart from a sorted one.
TEST_F(DocumentListControllerTest, WithoutAFolderTreeFolderOrderKeepsTheListsOrder) {
    for (const auto& n : {"beta", "Alpha", "gamma"}) Add(n);
    MakeList(0);
    LoadAll();
    // Guards the precondition: with a folder tree present, the list would be sorted and the next
    // line would test something else.
    ASSERT_TRUE(manager->GetFolderTagTrees().empty());
    EXPECT_EQ(Titles(), "beta,Alpha,gamma") << "no order is handed on: the delivery order, renumbered";
}

// The names and folders are chosen for their case: "Alpha" and "alpha" share a folder, "comics:b"
// has to be taken as "Comics:B", and two documents have no folder at all.
TEST_F(DocumentListControllerTest, FolderOrderFollowsPythonsSortAndAddsNoDuplicate) {
    struct Doc {
        const char* name;
        const char* folder;
    } docs[] = {{"beta", "Comics:B"}, {"Alpha", "Comics:A"}, {"alpha", "Comics:A"}, {"gamma", ""},
                {"Beta", "Other"},    {"delta", "comics:b"}, {"eta", "Comics:B"},  {"Zeta", ""}};
    // The packages first, then the folder tree made from them, then the registrations.
    for (const Doc& d : docs) {
        // Only makes the package. The folder tree is built from the facts inside the packages, so
        // they must carry their folder before RemakeFolderTags runs.
        MakeDocument(documents + "/" + d.name, d.name);
        EditFacts(documents + "/" + d.name, [&](SCatalogInfo& info) {
            info.name = std::make_shared<ZTString>(U16(d.name));
            info.type = std::make_shared<ZTString>("document");
            // Without a folder the tag list stays unset instead of holding an empty path. Name and
            // type are already written at this point.
            if (!*d.folder) return;
            info.folderTags = std::make_shared<ZTStringList>();
            info.folderTags->push_back(std::make_shared<ZTString>(U16(d.folder)));
        });
    }
    ASSERT_EQ(manager->RemakeFolderTags(manager, nullptr, nullptr), 1);
    // The call above returns before the new tree can be relied on, so the test pumps until a
    // folder of it can be found. Registering and searching earlier could run against no tree.
    window->PumpUntil([&] { return manager->FindFolderTagByPath(ZTString("Comics:A")) != nullptr; }, "the new folder tree");
    for (const Doc& d : docs) {
        const std::string dir = documents + "/" + d.name;
        SCatalogInfo info;
        InitCatalogInfo(info);
        info.catalogUuid = std::make_shared<ZTString>(U16(d.name));
        info.uuid = std::make_shared<ZTString>("");
        ASSERT_TRUE(manager->AddDocument(Win(dir), Win(dir + "/page.qvd"), info, true, 1, false, true, true, false,
                                         false));
    }
    MakeList(0);
    LoadAll();
    ASSERT_EQ(model->GetResultCount(), 8);
    // Both lists grow from root to root, so a path's index is its place in the whole forest and
    // not within one tree.
    ZTStringList first, second;
    for (const auto& root : manager->GetFolderTagTrees()) manager->CollectFolderTagPaths(root, first, second);
    // An empty list is written as "-", since an empty line could not be told from a list that
    // holds one empty path. Paths are separated by tabs, which the script splits on.
    auto joined = [](const ZTStringList& list) {
        std::string out;
        for (const auto& p : list) out += (out.empty() ? "" : "\t") + (p ? U8(*p) : std::string());
        return out.empty() ? std::string("-") : out;
    };
    // The oracle gets the two path lists, then one "serial<TAB>name<TAB>first folder tag" line a document.
    std::vector<std::string> lines{joined(first), joined(second)};
    for (int32_t i = 0; i < model->GetResultCount(); ++i) {
        const auto document = model->GetResult(i);
        ZTString name;
        document->GetName(name);
        // Only the first folder tag decides where a document is placed. Without one the field
        // stays empty, and the script gives that document position -1.
        ZTFolderTagItemList folders;
        std::string folder;
        if (document->GetFolderTags(folders) > 0 && folders[0]) folder = U8(folders[0]->GetTitle());
        lines.push_back(std::to_string(document->GetSerialNumber()) + "\t" + U8(name) + "\t" + folder);
    }
    // The sort key is folder position, then name, then serial. A path found in the second list
    // takes its index there, else its index in the first, else -1, so documents without a folder
    // lead. Paths are compared without case, so "beta", "delta" and "eta" fall into one folder.
    // Names are compared by their UTF-16 units, which puts capitals first: "Zeta" before "gamma"
    // and "Alpha" before "alpha".
    const auto expected = testkit::RunPython(
        "import sys\n"
        "lines = sys.stdin.read().split('\\n')\n"
        "first = [p.casefold() for p in lines[0].split('\\t')] if lines[0] != '-' else []\n"
        "second = [p.casefold() for p in lines[1].split('\\t')] if lines[1] != '-' else []\n"
        "def position(path):\n"
        "    p = first.index(path.casefold()) if path and path.casefold() in first else -1\n"
        "    return second.index(path.casefold()) if path and path.casefold() in second else p\n"
        "rows = [l.split('\\t') for l in lines[2:] if l]\n"
        "for s, n, f in sorted(rows, key=lambda r: (position(r[2]), r[1].encode('utf-16-be'), int(r[0]))):\n"
        "    print(n)\n",
        lines);
    std::vector<std::string> ours;
    for (const auto& item : *child->GetItemVector()) ours.push_back(U8(*item->texts[0]));
    EXPECT_EQ(ours, expected);
    ASSERT_GE(ours.size(), 2u);
    EXPECT_TRUE(ours[0] == "Zeta" && ours[1] == "gamma") << "documents without a folder come first, by name";
    std::vector<int32_t> indexes;
    // After sorting, the indexes must be renumbered without gaps to match the places in the
    // vector, since the list finds its rows by index.
    for (const auto& item : *child->GetItemVector()) indexes.push_back(item->index);
    EXPECT_EQ(Ints(indexes), "0 1 2 3 4 5 6 7");
    // The same search again finds the same documents: none is listed twice.
    view->Notify(Controller::kDocumentListStartSearch.Get());
    PumpIdle("the second folder-order search");
    // If the second search added its finds again, there would be 16 items. The minimum count of 0
    // shows that folder order works without placeholders, whereas an id-list search sets it to the
    // number of finds.
    EXPECT_EQ(child->GetItemVector()->size(), 8u);
    EXPECT_EQ(child->GetMinimumCount(), 0);
}

// The framed bar is 26 high, so the list ends at 374. A list kind other than 0 moves that to 394.
// Going from kind 1 to kind 2 must not add the 20 again, which would give 414.
TEST_F(DocumentListControllerTest, ListKindsMoveTheListOverTheBarOnce) {
    MakeList(int32_t(Controller::kFlagFramedBar));
    const int32_t bottom = controller->GetListView()->GetFrame().bottom;
    EXPECT_EQ(bottom, 400 - 26);
    // Chosen before the list kind is set so that the saved mode differs both from the details a
    // new list starts with and from the tiles a list kind forces. Otherwise saving and restoring
    // could not be told from doing nothing.
    controller->SetDisplayMode(Child::kModeSmallGrid);
    controller->SetListKind(1);
    controller->SetListKind(2);
    EXPECT_EQ(controller->GetListView()->GetFrame().bottom, bottom + 20) << "moved down once";
    EXPECT_FALSE(controller->GetDisplayModeToggle(0)->IsVisible());
    int32_t mode = 0;
    controller->GetDisplayMode(mode);
    EXPECT_EQ(mode, Child::kModeSmallGrid) << "the saved mode while a kind is on";
    EXPECT_EQ(child->GetDisplayMode(), Child::kModeTiles);
    // Kind 0 undoes everything: the frame moves back up, the toggles show again and the saved mode
    // returns to the child list.
    controller->SetListKind(0);
    EXPECT_EQ(controller->GetListView()->GetFrame().bottom, bottom);
    EXPECT_TRUE(controller->GetDisplayModeToggle(2)->IsVisible());
    EXPECT_EQ(child->GetDisplayMode(), Child::kModeSmallGrid);
    EXPECT_EQ(controller->GetListKind(), 0);
}

TEST_F(DocumentListControllerTest, TheFramedBarsTogglesChooseTheDisplayMode) {
    MakeList(int32_t(Controller::kFlagFramedBar));
    EXPECT_EQ(child->GetDisplayMode(), Child::kModeDetails) << "the list starts in details";
    EXPECT_EQ(controller->GetDisplayModeToggle(2)->GetState(), 1);
    EXPECT_EQ(controller->GetListView()->GetScrollView()->GetFrame().top, 36) << "room for the header";
    // Command 1, 2 or 3 belongs to toggle 0, 1 or 2. The table leaves details first and comes back
    // to it last, so the room of 36 for the header is seen both to disappear and to return.
    struct Case {
        ZTIdentifier* command;
        int32_t mode;
        int32_t checked;
    } cases[] = {{&Controller::kDocumentListDisplayModeCommand2, Child::kModeSmallGrid, 1},
                 {&Controller::kDocumentListDisplayModeCommand1, Child::kModeThumbnails, 0},
                 {&Controller::kDocumentListDisplayModeCommand3, Child::kModeDetails, 2}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Enabled(*c.command));
        Execute(*c.command);
        EXPECT_EQ(child->GetDisplayMode(), c.mode);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(controller->GetDisplayModeToggle(k)->GetState(), k == c.checked ? 1 : 0) << c.mode << " " << k;
        // The scroll step has to follow the item height of the new mode, or a step would no longer
        // move by whole rows.
        EXPECT_EQ(ZTScrollView::GetVerticalStep(controller->GetListView()->GetScrollView()), child->GetItemHeight());
        EXPECT_EQ(controller->GetListView()->GetScrollView()->GetFrame().top, c.mode == Child::kModeDetails ? 36 : 0);
    }
    // Tiles has no toggle of its own, so setting it from code has to release the one that was
    // checked.
    controller->SetDisplayMode(Child::kModeTiles);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(controller->GetDisplayModeToggle(k)->GetState(), 0) << k;
    EXPECT_EQ(child->GetDisplayMode(), Child::kModeTiles);
    // Every hide bit: no bar, the list fills the view.
    MakeList(int32_t(Controller::kFlagFramedBar | 0xF70));
    // MakeList has replaced the controller with one whose hide bits are all set. With no bar the
    // list reaches the full height of 400, and the delete button is not made at all, so its getter
    // answers null.
    EXPECT_EQ(controller->GetBarHeight(), 0);
    EXPECT_EQ(controller->GetListView()->GetFrame().bottom, 400);
    EXPECT_FALSE(controller->GetDeleteButton());
}

TEST_F(DocumentListControllerTest, CommandsAreEnabledByTheSelection) {
    for (int i = 0; i < 3; ++i) Add("c" + std::to_string(i));
    MakeList(0);
    LoadAll();
    for (ZTIdentifier* c : {&Controller::kDocumentListDeleteCommand, &Controller::kDocumentListOpenCommand,
                            &Controller::kDocumentListExportCommand, &Controller::kDocumentListPublishCommand,
                            &Controller::kDocumentListInactiveCommand1, &Controller::kDocumentListInactiveCommand2})
        EXPECT_FALSE(Enabled(*c)) << "nothing selected";
    EXPECT_TRUE(Enabled(Controller::kDocumentListDisplayModeCommand1));
    child->SelectItem(0, true);
    EXPECT_TRUE(Enabled(Controller::kDocumentListOpenCommand));
    EXPECT_TRUE(Enabled(Controller::kDocumentListDeleteCommand));
    // The flag is set directly on the item, which makes two items selected while the focus stays
    // on item 0. The export check below relies on this difference between focus and selection.
    child->FindItem(2)->selected = 1;
    EXPECT_FALSE(Enabled(Controller::kDocumentListOpenCommand)) << "two selected";
    EXPECT_FALSE(Enabled(Controller::kDocumentListPublishCommand));
    EXPECT_TRUE(Enabled(Controller::kDocumentListExportCommand));
    EXPECT_FALSE(Enabled(Controller::kDocumentListInactiveCommand1));
    // Loading may already have written lines, and the next check compares the whole vector.
    up.clear();
    Execute(Controller::kDocumentListExportCommand);
    EXPECT_EQ(up, std::vector<std::string>{"export " + std::to_string(child->FindItem(0)->id)})
        << "export names the focused item, not the selection";
    // Opening: an id of -1 changes nothing; a single selection opens the focused document.
    up.clear();
    ZTEvent none;
    none.GetParameters().SetInt64Value(Child::kDocChildListParamDocumentId.Get(), -1);
    ContentNotifyScrollViewWith(child, Child::kDocChildListOpenItem.Get(), none);
    EXPECT_TRUE(up.empty());
    child->SelectItem(1, true);
    ZTEvent open;
    // The event is the one the child list sends when an item is opened; it carries the document's
    // serial, not its index. The vector has not been cleared since the ignored -1, so the exact
    // comparison also shows that neither that event nor the selection sent anything up.
    open.GetParameters().SetInt64Value(Child::kDocChildListParamDocumentId.Get(), child->FindItem(1)->id);
    ContentNotifyScrollViewWith(child, Child::kDocChildListOpenItem.Get(), open);
    EXPECT_EQ(up, std::vector<std::string>{"open " + std::to_string(child->FindItem(1)->id)});
}

// With this flag, opening an item acts like pressing OK in a dialog: the view sends the OK
// command, and no open request goes up.
TEST_F(DocumentListControllerTest, WithTheOkFlagActivatingSendsOkAndNeverOpens) {
    Add("ok");
    MakeList(int32_t(Controller::kFlagOpenSendsOK));
    LoadAll();
    int oks = 0;
    upConnections.emplace_back(view->ConnectCommandHandler(
        [&](ZTEvent& e) -> uint32_t {
            // The handler receives the query about the enabled state as well as the command
            // itself. It answers the query by writing enabled back into the event, and it counts
            // only the real command, so the expected number is 1.
            if (e.GetKind() == CommandQueryEvent.Get()) {
                ZTCommandEventParameter p(e);
                p.SetEnabled(1);
                p.WriteTo(e);
            } else {
                ++oks;
            }
            return 1;
        },
        OkCommand.Get()));
    child->SelectItem(0, true);
    ZTEvent open;
    open.GetParameters().SetInt64Value(Child::kDocChildListParamDocumentId.Get(), child->FindItem(0)->id);
    ContentNotifyScrollViewWith(child, Child::kDocChildListOpenItem.Get(), open);
    EXPECT_EQ(oks, 1);
    // Other lines, such as the results of loading, are allowed. The test only rules out lines that
    // begin with "open".
    EXPECT_TRUE(std::none_of(up.begin(), up.end(), [](const std::string& s) { return s.rfind("open", 0) == 0; }));
}

TEST_F(DocumentListControllerTest, DragEntriesNameTheDocumentsStillInTheModel) {
    for (int i = 0; i < 2; ++i) Add("g" + std::to_string(i));
    MakeList(0);
    LoadAll();
    // The event carries an empty vector that the controller fills. Event and test share it through
    // the pointer, so the entries can be read after the notification returns.
    auto drag = [&](const std::vector<int32_t>& serials) {
        auto entries = std::make_shared<std::vector<std::shared_ptr<ZTFreeFormData>>>();
        ZTEvent event;
        event.GetParameters().SetHeapIntVectorValue(Child::kDocChildListParamSelectedIds.Get(),
                                                    std::make_shared<std::vector<int32_t>>(serials));
        event.GetParameters().SetValue(Child::kDocChildListParamDragEntries.Get(), entries);
        ContentNotifyScrollViewWith(child, Child::kDocChildListBeginDrag.Get(), event);
        return entries;
    };
    const int32_t first = model->GetResult(0)->GetSerialNumber();
    // 999999 is a serial the model does not hold. The documents of one drag travel together in a
    // single entry, so the entry count alone would not show whether the unknown serial was left
    // out; the decoded path list does.
    auto entries = drag({first, 999999});
    ASSERT_EQ(entries->size(), 1u);
    auto paths = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    auto uuids = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    ZTData bytes;
    ASSERT_TRUE((*entries)[0]->GetData(bytes));
    DecodeDocumentDragData(paths, uuids, bytes);
    ASSERT_EQ(paths->size(), 1u) << "the serial that left the model gives no entry";
    ZTString path;
    model->GetResult(0)->GetPath(path);
    EXPECT_EQ(U8(*(*paths)[0]), U8(path));
    // If no serial is known, no entry is added at all, rather than one with an empty path list.
    EXPECT_TRUE(drag({999999})->empty());
}

// Needs an id-list search first: the eight rows exist as placeholders and none is loaded, so every
// item that appears later comes from the range request.
TEST_F(DocumentListControllerTest, ARangeLoadIsCancelledThroughItsProgressOrDeliveredAtOnce) {
    for (int i = 0; i < 8; ++i) Add("r" + std::to_string(i));
    MakeList(0);
    StartSearch();
    ASSERT_EQ(child->GetMinimumCount(), 8);
    // Escape held: the progress is cancelled at its first refresh, before any position is read.
    SProgressHooks hooks;
    hooks.isEscapeDown = []() { return true; };
    SetProgressHooks(hooks);
    ZTEvent range;
    range.GetParameters().SetHeapIntVectorValue(Child::kDocChildListParamIndexes.Get(),
                                                std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{2, 3, 4, 5}));
    // The answer is 1 even though the load was cancelled: it says that the request was taken, not
    // that items arrived.
    EXPECT_EQ(ContentNotifyScrollViewWith(child, Child::kDocChildListRequestRange.Get(), range), 1u);
    EXPECT_TRUE(child->GetItemVector()->empty()) << "cancelled: nothing loaded";
    // Without the cancel the range is loaded and delivered before the notification returns.
    SetProgressHooks(SProgressHooks{});
    // There is no PumpIdle here on purpose. The items must be in the list as soon as the call
    // returns, which a load in the background would not ensure. The same event serves again for
    // indexes 2 to 5.
    EXPECT_EQ(ContentNotifyScrollViewWith(child, Child::kDocChildListRequestRange.Get(), range), 1u);
    std::vector<int32_t> indexes;
    for (const auto& item : *child->GetItemVector()) indexes.push_back(item->index);
    EXPECT_EQ(Ints(indexes), "2 3 4 5");
    // Folder order does not take range requests.
    controller->SetSortMode(Controller::kFolderOrder, 0);
    PumpIdle("the folder-order search");
    // The answer 0 means the request was not taken. Folder order delivers all its documents in the
    // search, so no range is left to load.
    EXPECT_EQ(ContentNotifyScrollViewWith(child, Child::kDocChildListRequestRange.Get(), range), 0u);
}

// The model is changed directly, not through the controller, and the list is checked without
// pumping, so the changes have to reach it within the call.
TEST_F(DocumentListControllerTest, RemovalsAndChangesFromTheModelReachTheList) {
    for (int i = 0; i < 3; ++i) Add("m" + std::to_string(i));
    MakeList(0);
    LoadAll();
    ASSERT_EQ(child->GetItemVector()->size(), 3u);
    child->SelectItem(1, true);
    // An item's id is the serial number of its document, which is why the model can be given this
    // value.
    const int32_t serial = child->FindItem(1)->id;
    model->RemoveResults({serial}, 0);
    EXPECT_EQ(child->GetItemVector()->size(), 2u);
    EXPECT_FALSE(child->FindItemById(serial));
    EXPECT_EQ(child->GetCurrentIndex(), -1) << "selection cleared";
    model->ClearResults();
    EXPECT_TRUE(child->GetItemVector()->empty()) << "the empty flag empties the list";
}

TEST_F(DocumentListControllerTest, AChangedItemIsRebuiltAndItsThumbnailAskedAgain) {
    Add("changed");
    MakeList(0);
    LoadAll();
    const auto document = Result("changed");
    const int32_t serial = document->GetSerialNumber();
    // A thumbnail is planted so that its absence at the end proves it was dropped, and not simply
    // never loaded.
    child->FindItemById(serial)->thumbnail = ZTVOffscreen::Create();
    ZTCatalogDocumentDBItem record;
    document->GetCatalogMetaData(record);
    record.SetExportKindle(1);
    document->SetCatalogMetaData(record);
    // Changing the document's record alone leaves the shown item as it was. Only the notification
    // below makes the controller build it again.
    EXPECT_EQ(child->FindItemById(serial)->badges[Child::kBadgeB].shown, 0);
    ZTEvent event;
    event.GetParameters().SetIntValue(Controller::kDocumentListChangedItemId.Get(), serial);
    EXPECT_EQ(view->NotifyWith(Controller::kDocumentListItemChanged.Get(), event), 1u);
    EXPECT_EQ(child->FindItemById(serial)->badges[Child::kBadgeB].shown, 1) << "the record is rebuilt";
    EXPECT_FALSE(child->FindItemById(serial)->thumbnail) << "and the thumbnail dropped";
    // A serial the model does not hold changes nothing and is still answered.
    ZTEvent unknown;
    unknown.GetParameters().SetIntValue(Controller::kDocumentListChangedItemId.Get(), 999999);
    EXPECT_EQ(view->NotifyWith(Controller::kDocumentListItemChanged.Get(), unknown), 1u);
}

// The test thread holds the write itself, so a search started within it would wait for a lock that
// cannot be released until the wait ends. The restart therefore has to be kept until the write is
// closed.
TEST_F(DocumentListControllerTest, AStatusChangeInThisThreadsWriteIsSearchedAtTheWriteEndWithoutALockWait) {
    for (int i = 0; i < 3; ++i) Add("w" + std::to_string(i));
    MakeList(0);
    LoadAll();
    const auto document = Result("w0");
    ASSERT_TRUE(document);
    // LoadAll was needed to get the document objects, but it leaves the list in folder order. Mode
    // 1 brings back the id-list search, whose find map the checks below count.
    controller->SetSortMode(1, 0);
    PumpIdle("the default sort's search");
    ASSERT_EQ(controller->GetFindMap()->size(), 3u) << "the default sort's id-list search";

    // This thread's write, as the information area's cloud reset makes it: a document registered, then
    // another one's rows rewritten, whose status change asks the list for a new search.
    ASSERT_EQ(manager->OpenWritable(), 1);
    // Registered within the open write. The list must not show this document until the write is
    // closed, which makes 3 and 4 the numbers to tell before from after.
    Add("w3");
    const ZTString folder = Win(documents + "/w0");
    ZTCatalogData data;
    ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
    SCatalogInfo info;
    InitCatalogInfo(info);
    ASSERT_EQ(data.ReadCatalogInfo(info, ZTString()), 1);
    // The identity the registration gave it, so that its own row is rewritten.
    info.catalogUuid = std::make_shared<ZTString>("w0");
    info.uuid = std::make_shared<ZTString>("");
    const uint64_t before = w32c::clock::MonotonicMs();
    ASSERT_EQ(manager->UpdateDocument(*document, data, info, false, 0), 1);
    // A search that waited for the lock would use up the full lock time, kLockSeconds in
    // milliseconds, before giving up. Staying below that shows there was no such wait.
    EXPECT_LT(w32c::clock::MonotonicMs() - before, uint64_t(ZTCatalogConnections::kLockSeconds * 1000))
        << "the restart waited for the lock its own thread holds";
    EXPECT_EQ(controller->IsRestartPending(), 1) << "kept for the write end";
    // Zero jobs together with a pending restart means that the search was put off, not started and
    // blocked.
    EXPECT_EQ(controller->GetRunningJobCount(), 0u);
    EXPECT_EQ(controller->GetFindMap()->size(), 3u) << "the list keeps its rows meanwhile";

    manager->CloseWritable();
    // Only works after CloseWritable. While the write is open the restart stays pending, and this
    // wait would not come to an end.
    PumpIdle("the search after the write");
    // The three documents from the start and "w3", which was registered inside the write.
    EXPECT_EQ(controller->GetFindMap()->size(), 4u) << "the search ran after the write and read its rows";
    EXPECT_EQ(controller->IsSuspended(), 0);
}

} // namespace

} // namespace documenttest
