// A document list over a real catalog in a real window of the stand-in: an id-list search on the job
// thread fills the list as it draws; each display mode shows the thumbnails that Pillow wrote as PNG files
// in distinct colours, read back from the window's surface; a heading click sorts; clicks select; the drag
// image stands in a ghost window that follows the drag's feedback.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTDropSourceEventParameter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/foundation/ZTFilePath.h"
#include "win32compat/kernel/Paths.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/lists/ZTDocumentList.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/library/tests/DocumentTestKit.h"
#include "framework/library/tests/PanelTestKit.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/CloudFeature.h"
#include "framework/library/tests/TagWindowTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/tests/AlertTestKit.h"
#include "framework/ui/window/ZTGhostWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace Zantor;
using packagetest::U8;
namespace fs = std::filesystem;
using Child = ZTDocumentChildList;
using Controller = ZTDocumentListController;

// ColourOf and the expected names n1 to n6 depend on this count. A seventh document would get red
// 40 * 6 + 20 = 260, which no longer fits in a byte.
constexpr int32_t kDocuments = 6;

// A mouse event of the view toolkit, dispatched to the view.
void Mouse(ZTView& view, uint32_t kind, int32_t x, int32_t y, int32_t modifiers = 0) {
    ZTEvent event = sashtest::Mouse(kind, x, y, modifiers);
    view.DispatchEvent(event);
}

// Packs red, green and blue as 0xRRGGBB. Document 1 gets 60, 200, 67, that is 0x3CC843. Red runs
// from 20 to 220 in steps of 40, so red alone tells the documents apart.
uint32_t ColourOf(int32_t i) { return uint32_t((40 * i + 20) << 16 | (230 - 30 * i) << 8 | ((i * 67) % 256)); }

// The package helpers of the catalog tests, without their fixture.
struct Packages : documenttest::DocumentPackageTest {
    using DocumentPackageTest::MakeDocument;
    using MaterialCatalogTest::AddThumbnailRef;
    using MaterialCatalogTest::EditFacts;
    // gtest leaves TestBody pure virtual; the empty body makes the type complete, though its
    // helpers are called as static functions without an object.
    void TestBody() override {}
};

// Builds a catalog, a message window and a job thread for each test. Results reach the list
// through messages, so a test has to pump between starting work and checking it. The usual path is
// OpenList for the search, then ShowAll for the cells, then the checks.
class DocumentListWindowTest : public tagwindowtest::TagWindowTest {
protected:
    void SetUp() override {
        TagWindowTest::SetUp();
        // The search runs on a real thread: waits for it go by the system's clock, each with its limit.
        w32c::clock::DisableTestClock();
        SetUpTemporaryRoot(ZTString("{6C1F3A90-2B4D-4E8F-9A71-05D3C2B8E4F6}"));
        dbtest::RegisterPlainSources();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        root = ziptest::Root() + "/lists";
        documents = root + "/Document";
        // The folders are made before the managers that are given paths inside them.
        fs::create_directories(documents + "/Update");
        fs::create_directories(root + "/ddb");
        fs::create_directories(root + "/pref");
        CreateNamedStrings();
        // The named folders are pointed into this test's own root, so packages, updates,
        // preferences and the cloud list are written there and go with it.
        SetNamedString(DocumentFolder.Get(), ziptest::Win(documents));
        SetNamedString(DocumentUpdateFolder.Get(), ziptest::Win(documents + "/Update"));
        SetNamedString(PreferenceFolder.Get(), ziptest::Win(root + "/pref"));
        // Where the deletions list documents for the next cloud pass.
        SetNamedString(DefaultDataFolder.Get(), ziptest::Win(root));
        SetCurrentCatalogVersion(ZTString("2.0.5"));
        CreatePreferenceManager();
        // The message window comes before the job thread and is released after it, because
        // TearDown learns of the thread's end through this window. With runPostedHandlers set,
        // handlers posted to it are run as the messages are pumped.
        messages = std::make_unique<apptest::TestMessageWindow>();
        messages->runPostedHandlers = true;
        ZTJobThread::Create();
        manager = std::make_shared<ZTDocumentManager>(ziptest::Win(root + "/ddb/CatalogDocument.cmdb"),
                                                      ziptest::Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                      ziptest::Win(documents));
        manager->Initialize();
    }
    // Takes things down from the outside in: window and views, then controller and model, then the
    // job thread, and only then the manager and the message window. Process-wide settings are put
    // back last, before the base fixture's own part.
    void TearDown() override {
        // The window is null when a test ended before OpenList made it.
        if (window) window->Close();
        child.reset();
        view.reset();
        controller.reset();
        model.reset();
        if (ZTJobThread::Exists()) {
            // The quit is a request, so the messages are pumped until the thread reports its end;
            // Destroy comes after that.
            ZTJobThread::RequestQuit();
            messages->PumpUntil([&] { return messages->jobThreadEnded; }, "the job thread's end");
            ZTJobThread::Destroy();
        }
        manager.reset();
        messages.reset();
        DestroyPreferenceManager();
        SetCurrentCatalogVersion(ZTString("1.0.0"));
        ReleaseProcessLocks();
        DestroyDBSourceRegistry();
        ReleaseTemporaryRoot();
        w32c::clock::EnableTestClock();
        TagWindowTest::TearDown();
    }
    // Packages d0 to d5 with names in reverse order, each with a thumbnail of its own colour, registered.
    void AddDocuments() {
        // One line per picture for the Python script: path, red, green, blue. Document 1 ends in
        // "/d1/thumbnail/thumbnail.png 60 200 67". The script splits at blanks into exactly four
        // parts, so the path must not contain one.
        std::vector<std::string> lines;
        for (int32_t i = 0; i < kDocuments; ++i) {
            const std::string dir = documents + "/d" + std::to_string(i);
            Packages::MakeDocument(dir, "d" + std::to_string(i));
            const uint32_t c = ColourOf(i);
            lines.push_back(dir + "/thumbnail/thumbnail.png " + std::to_string(c >> 16) + " " +
                            std::to_string((c >> 8) & 255) + " " + std::to_string(c & 255));
        }
        // One Python run writes the whole set. The pictures are a single flat colour, so a
        // thumbnail scaled to any size still shows the exact value ColourOf gives.
        testkit::RunPython("import sys, os\nfrom PIL import Image\n"
                           "for line in sys.stdin:\n"
                           "    p, r, g, b = line.split()\n"
                           "    os.makedirs(os.path.dirname(p), exist_ok=True)\n"
                           "    Image.new('RGB', (300, 300), (int(r), int(g), int(b))).save(p)\n"
                           "print('ok')\n",
                           lines);
        for (int32_t i = 0; i < kDocuments; ++i) {
            const std::string dir = documents + "/d" + std::to_string(i);
            Packages::AddThumbnailRef(dir, ".\\thumbnail\\thumbnail.png");
            // Document 0 is named n6 and document 5 is named n1, so sorting by name gives the
            // reverse of the order of registration and cannot match it by accident.
            const std::string name = "n" + std::to_string(kDocuments - i);
            Packages::EditFacts(dir, [&](SCatalogInfo& info) { info.name = std::make_shared<ZTString>(packagetest::U16(name)); });
            SCatalogInfo info;
            InitCatalogInfo(info);
            // The uuid passed here is the same "d" plus number that MakeDocument was given for the
            // package.
            info.catalogUuid = std::make_shared<ZTString>(packagetest::U16("d" + std::to_string(i)));
            info.uuid = std::make_shared<ZTString>("");
            ASSERT_TRUE(manager->AddDocument(ziptest::Win(dir), ziptest::Win(dir + "/page.qvd"), info, true, 1,
                                             false, true, true, false, false));
        }
    }
    // Both conditions are needed: with a restart pending the job count can be zero although
    // another search is still to come. The text names the wait if it runs out of time.
    void PumpIdle(const char* what) {
        messages->PumpUntil([&] { return controller->GetRunningJobCount() == 0 && !controller->IsRestartPending(); },
                            what);
    }
    // Draws the window until every visible cell is delivered (each draw asks for the missing ones).
    void ShowAll() {
        // A round draws, which sends requests, then waits for the answers. What arrives in the
        // last round comes after that round's draw, so one more Redraw is needed before pixels are
        // read from the window.
        for (int round = 0; round < 3; ++round) {
            Redraw(window);
            PumpIdle("the cells asked for");
        }
        Redraw(window);
    }
    // The window-space centre of an item's thumbnail square.
    SPoint ThumbnailCentre(int32_t index) {
        // Finds the point in three steps: the thumbnail's corner in the list's content space,
        // minus the scroll position, plus the frames of the views around it. The offsets per mode
        // repeat the list's own layout, so a change to that layout has to be made here too.
        const SRect cell = child->GetCellRect(index);
        SPoint scrolled{0, 0};
        ZTScrollView::GetScrollPosition(controller->GetListView()->GetScrollView(), scrolled);
        const int32_t t = child->GetThumbnailSize();
        // Just the left and top of T are used below, which is why some modes leave its right and
        // bottom at 0.
        SRect T{0, 0, 0, 0}, L{0, 0, 0, 0};
        switch (child->GetDisplayMode()) {
        case Child::kModeThumbnails:
            child->GetThumbnailRects(cell, T, L);
            break;
        case Child::kModeDetails:
            // Centred in the cell's height less one pixel. With a cell from 100 to 161 and a size
            // of 40, the top is 100 + (61 - 1 - 40) / 2 = 110, and the centre is at 130.
            T = SRect{cell.left, cell.top + (cell.bottom - cell.top - 1 - t) / 2, cell.left + t, 0};
            break;
        case Child::kModeTiles:
            T = SRect{cell.left + 3, cell.top + (cell.bottom - cell.top - t) / 2, 0, 0};
            break;
        case Child::kModeLargeGrid:
            // Centred across the cell, at a fixed distance from its top: a cell 200 wide with a
            // size of 120 leaves 40 on either side.
            T = SRect{cell.left + (cell.right - cell.left - t) / 2, cell.top + 18, 0, 0};
            break;
        // Serves the small grid, and would serve any mode not named above.
        default:
            T = SRect{cell.left + (cell.right - cell.left - t) / 2, cell.top + 3, 0, 0};
            break;
        }
        SPoint p{T.left + t / 2 - scrolled.x, T.top + t / 2 - scrolled.y};
        SPoint out{0, 0};
        // Content space of the child list to the window's client area.
        out = p;
        (void)out;
        // The list view's frame and the scroll view's frame are added in turn. The controller's
        // view fills the window's content view, so it is taken to add no offset.
        const SRect listFrame = controller->GetListView()->GetFrame();
        const SRect scrollFrame = controller->GetListView()->GetScrollView()->GetFrame();
        out.x += listFrame.left + scrollFrame.left;
        out.y += listFrame.top + scrollFrame.top;
        return out;
    }
    // The documents registered, a list controller's view filling a window, and the id-list search run.
    void OpenList() {
        // The documents are registered before the model and the search exist, so the first search
        // finds the full set.
        AddDocuments();
        window = Shown(1, 0x1, 1, 0, SRect{50, 50, 1050, 650});
        window->GetContentView()->SetMouseAcceptance(0x10);
        model = ZTDocumentSetModel::Create(manager, ZTDocumentSetAttribute());
        controller = Controller::Create(int32_t(Controller::kFlagDraggable | Controller::kFlagOpenByDoubleClick));
        view = controller->GetView();
        view->SetFrame(window->GetContentView()->GetBounds());
        view->SetResizeFlags(15);
        window->GetContentView()->AddSubview(view);
        controller->SetModel(model);
        // The child list is fetched once the model is set. Tests use this pointer directly, and
        // TearDown drops it before the controller.
        child = controller->GetChildList();
        ASSERT_TRUE(child);
        ZTScrollView::SetScrollBarPlacement(controller->GetListView()->GetScrollView(), 0);

        // The notification just starts the search on the job thread; its results are in the list
        // after the pump.
        view->Notify(Controller::kDocumentListStartSearch.Get());
        PumpIdle("the id-list search");
        // The search sets the number of cells, but not their contents. Items enter the item vector
        // as cells are drawn and delivered, which is what ShowAll is for.
        ASSERT_EQ(child->GetMinimumCount(), kDocuments) << "placeholders for every match";
    }
    // Document cloud sync on, in the configuration the deletions read.
    static void TurnCloudSyncOn() {
        // The writer flag is set before the configuration is written. The feature and the flag
        // outlive the fixture, and TearDown leaves them alone, so a test that calls this turns
        // both off at its end.
        SetConfigWriterFlag(1);
        SetCloudFeatureOn(true);
        auto config = std::make_shared<SAppConfig>();
        config->useCloudSync = 1;
        WriteAppConfig(config);
    }
    // The list opened over the registered documents and every cell shown.
    void OpenAndShowAll() {
        OpenList();
        ShowAll();
        // Counts delivered items, where OpenList counted placeholders.
        ASSERT_EQ(child->GetItemVector()->size(), size_t(kDocuments));
    }
    // The next alert box: the button of the command is pressed.
    // The one question DeleteDocuments asked, answered with command.
    std::string DeleteAnswering(const std::vector<int32_t>& serials, uint32_t command) {
        std::vector<std::string> asked;
        // The answer is queued first, because the question is asked and answered inside
        // DeleteDocuments, before that call returns.
        paneltest::AnswerNextBox(script, asked, command);
        controller->DeleteDocuments(serials);
        // gtest's fatal ASSERT macros need a function that returns void, and this one returns the
        // text. It therefore checks with EXPECT and guards against an empty vector itself.
        EXPECT_EQ(asked.size(), 1u) << "one question";
        return asked.empty() ? std::string() : asked.front();
    }
    // Queues a reply for the next box without recording its text, where DeleteAnswering also
    // returns the question. Call it before the command that brings up the box.
    void Answer(uint32_t command) {
        script.Then([command](Legacy::SPlatformWindow* record) {
            std::shared_ptr<ZTWindow> box;
            // The script hands over the platform's record of the box; the registry is searched for
            // the toolkit window that owns it.
            for (const auto& w : ZTWindowRegistry::Get()->GetAllWindows())
                if (w->GetPlatformWindow() == record) box = w;
            ASSERT_TRUE(box);
            // When no button carries the command, it goes to the box's frame view instead, so the
            // box is still answered.
            auto button = FindPushButtonByCommand(box->GetContentView(), command, false);
            if (button) button->SendCommand(command, 0);
            else box->GetFrameView()->SendCommand(command, 0);
        });
    }
    // The document (0 to 5) shown at a list index.
    int32_t IndexOfDocumentAt(int32_t index) {
        // Undoes the naming in AddDocuments: the text "n5" gives 6 - 5 = document 1. An index with
        // no delivered item, or an item without a name, gives -1.
        const auto item = child->FindItem(index);
        return item && item->texts[0] ? kDocuments - std::stoi(U8(*item->texts[0]).substr(1)) : -1;
    }
    // Does nothing when the list has no ghost window.
    static void CloseGhostOf(Child& list) {
        if (const auto& ghost = list.GetGhostWindow()) ghost->Close();
    }
    // The way back from IndexOfDocumentAt: document 0 is looked for as "n6". It searches delivered
    // items, so call ShowAll first; -1 means the document is not among them.
    int32_t IndexOfDocument(int32_t document) {
        for (const auto& item : *child->GetItemVector())
            if (item->texts[0] && U8(*item->texts[0]) == "n" + std::to_string(kDocuments - document)) return item->index;
        return -1;
    }

    std::string root, documents;
    // TearDown resets these by hand because the job thread has to end between the release of the
    // model and that of the manager, which plain member destruction could not arrange.
    std::unique_ptr<apptest::TestMessageWindow> messages;
    std::shared_ptr<ZTDocumentManager> manager;
    std::shared_ptr<ZTDocumentSetModel> model;
    std::shared_ptr<Controller> controller;
    std::shared_ptr<ZTView> view;
    std::shared_ptr<Child> child;
    std::shared_ptr<ZTWindow> window;
};

// One long run whose steps build on each other: the sort leaves the order n1 to n6, and the
// selection and ghost image checks rely on it.
TEST_F(DocumentListWindowTest, AListOverARealCatalogInItsFiveModes) {
    OpenList();
    // Each mode draws every delivered document's own thumbnail where its square stands.
    for (int32_t mode : {Child::kModeDetails, Child::kModeThumbnails, Child::kModeTiles, Child::kModeLargeGrid,
                         Child::kModeSmallGrid}) {
        // Cells are shown anew after every change of mode, since each mode has its own layout and
        // thumbnail size.
        controller->SetDisplayMode(mode);
        ShowAll();
        ASSERT_EQ(child->GetItemVector()->size(), size_t(kDocuments)) << mode;
        for (int32_t d = 0; d < kDocuments; ++d) {
            const int32_t index = IndexOfDocument(d);
            // Stops at -1, which is no index for ThumbnailCentre to use.
            ASSERT_GE(index, 0) << mode << " document " << d;
            const SPoint p = ThumbnailCentre(index);
            EXPECT_EQ(Pixel(window, p.x, p.y), ColourOf(d)) << "mode " << mode << ", document " << d;
        }
    }

    // The header sorts: a click on the name heading (kind 0) sorts by name, ascending; the search runs again.
    controller->SetDisplayMode(Child::kModeDetails);
    ShowAll();
    const auto list = controller->GetListView();
    // The heading belongs to the list view, so the click goes there and not to the child list.
    // Down and up together make the click.
    Mouse(*list, LeftButtonDownEvent, 100, 10);
    Mouse(*list, LeftButtonUpEvent, 100, 10);
    PumpIdle("the sorted search");
    EXPECT_EQ(controller->GetSortMode(), 0);
    EXPECT_EQ(list->GetSortKind(), 0);
    // The two numberings differ: heading kind 0 stands for sort key 1 in the search conditions.
    EXPECT_EQ(model->GetConditions()->GetSortKey(), 1);
    // The sorted search brings new results, so the cells must be delivered again before their
    // names are read.
    ShowAll();
    std::vector<std::string> names;
    for (const auto& item : *child->GetItemVector()) names.push_back(U8(*item->texts[0]));
    EXPECT_EQ(names, (std::vector<std::string>{"n1", "n2", "n3", "n4", "n5", "n6"})) << "sorted by name";
    const ZTRGBColor sortBlue(uint8_t(68), uint8_t(166), uint8_t(242));
    EXPECT_EQ(Pixel(window, 4, 4), drawtest::Rgb(sortBlue)) << "the name heading carries the sort mark";

    // Clicks select: a row, then Control on another.
    const SRect scrollFrame = list->GetScrollView()->GetFrame();
    // Events go straight to the child list, so the point stays in its content space, with none of
    // the frame and scroll offsets ThumbnailCentre applies.
    auto rowPoint = [&](int32_t i) { return SPoint{150, child->GetCellRect(i).top + 20}; };
    Mouse(*child, LeftButtonDownEvent, rowPoint(1).x, rowPoint(1).y);
    Mouse(*child, LeftButtonUpEvent, rowPoint(1).x, rowPoint(1).y);
    Mouse(*child, LeftButtonDownEvent, rowPoint(3).x, rowPoint(3).y, Child::kControlBit);
    Mouse(*child, LeftButtonUpEvent, rowPoint(3).x, rowPoint(3).y, Child::kControlBit);
    std::vector<int32_t> selection;
    controller->GetSelection(selection);
    ASSERT_EQ(selection.size(), 2u);
    // GetSelection returns ids, not list indexes, so the expected values are looked up through the
    // items.
    EXPECT_EQ(selection[0], child->FindItem(1)->id);
    EXPECT_EQ(selection[1], child->FindItem(3)->id);
    Redraw(window);
    // Reads two points in the same column, in row 1, which is selected, and in row 2, which lies
    // between the selected rows and is not. The scroll view's top turns the cell's position into a
    // window position.
    const uint32_t highlighted = Pixel(window, 900, scrollFrame.top + child->GetCellRect(1).top + 5);
    const uint32_t plain = Pixel(window, 900, scrollFrame.top + child->GetCellRect(2).top + 5);
    EXPECT_NE(highlighted, plain) << "the selected row is highlighted";

    // The ghost image of the drag: the current thumbnail, a count badge for two or more documents, hidden
    // until the first feedback.
    auto badgeShown = [&] {
        // Alpha, then blue, green, red and the fourth byte.
        const auto px = imagetest::ReadPixel(*child->GetLastGhostImage(), 5, 5);
        // The size is checked first so that the indexes stay in range. The badge is pure red,
        // while the thumbnails' green is never below 80, so a thumbnail cannot pass for a badge at
        // this point.
        return px.size() == 5 && px[1] == 0 && px[2] == 0 && px[3] == 255;
    };
    // Brings the selection of two back to one row, so that the first image is made for a single
    // document.
    child->SelectItem(1, true);
    child->CreateDragImage();
    ASSERT_TRUE(child->GetLastGhostImage());
    EXPECT_FALSE(badgeShown()) << "one document: no count";
    // The thumbnail starts 3 pixels in, so its centre is at 3 plus half its size. Index 3 is red,
    // which is enough to tell the documents apart: row 1 holds n2, document 4, with red 180.
    EXPECT_EQ(imagetest::ReadPixel(*child->GetLastGhostImage(), 3 + child->GetThumbnailSize() / 2,
                                   3 + child->GetThumbnailSize() / 2)[3],
              ColourOf(IndexOfDocumentAt(1)) >> 16)
        << "the current document's thumbnail";
    CloseGhostOf(*child);
    // Sets the mark on the item directly, so row 1 stays current and the image still shows its
    // thumbnail, now with a second document to count.
    child->FindItem(3)->selected = 1;
    child->CreateDragImage();
    EXPECT_TRUE(badgeShown()) << "two documents: the red count";
    const auto& ghost = child->GetGhostWindow();
    ASSERT_TRUE(ghost);
    EXPECT_FALSE(ghost->IsVisible());
    ASSERT_TRUE(child->GetLastGhostImage());
    // The thumbnail's size plus a margin of 3 pixels on both sides.
    EXPECT_EQ(child->GetLastGhostImage()->GetWidth(), child->GetThumbnailSize() + 6);
    ZTDropSourceEventParameter feedback(DragFeedbackQuestionEvent);
    feedback.SetLocation(SPointD{400.0, 300.0});
    ZTEvent question;
    feedback.WriteTo(question);
    // The first feedback both shows the ghost and places it; the 1 returned is the list's answer
    // to the question.
    EXPECT_EQ(child->OnDragFeedback(question), 1u);
    EXPECT_TRUE(ghost->IsVisible());
    const SPoint hot = child->GetGhostHotSpot();
    // The window stands so that its hot spot lies under the pointer: with a hot spot of (20, 20),
    // a pointer at (400, 300) puts its corner at (380, 280).
    EXPECT_EQ(ghost->GetFrame().left, 400 - hot.x);
    EXPECT_EQ(ghost->GetFrame().top, 300 - hot.y);
    ghost->Close();
}

TEST_F(DocumentListWindowTest, TheDeleteCommandAsksAndRemovesOnlyWhenConfirmed) {
    // The alert services are needed before the first box comes up, and the test takes them down
    // itself at its end.
    alerttest::SetUpAlertServices();
    OpenList();
    ShowAll();
    ASSERT_EQ(child->GetItemVector()->size(), size_t(kDocuments));
    child->SelectItem(2, true);
    // The id is kept because list indexes can shift once a document is removed.
    const int32_t serial = child->FindItem(2)->id;
    EXPECT_TRUE(view->IsCommandEnabled(Controller::kDocumentListDeleteCommand.Get()));
    // Queued ahead of the command: the box is answered while SendSimpleCommand is still running,
    // so the checks can follow it directly.
    Answer(NoCommand.Get());
    view->SendSimpleCommand(Controller::kDocumentListDeleteCommand.Get());
    EXPECT_TRUE(child->FindItemById(serial)) << "answered no: nothing removed";
    // FindResultBySerial gives a position of 0 or more, or a negative number when the model no
    // longer has the document.
    EXPECT_GE(model->FindResultBySerial(serial), 0);
    Answer(YesCommand.Get());
    view->SendSimpleCommand(Controller::kDocumentListDeleteCommand.Get());
    EXPECT_FALSE(child->FindItemById(serial)) << "answered yes: the list lets it go";
    EXPECT_LT(model->FindResultBySerial(serial), 0);
    // The removed document was the current one, and no neighbour takes its place.
    EXPECT_EQ(child->GetCurrentIndex(), -1);
    alerttest::TearDownAlertServices();
}

TEST_F(DocumentListWindowTest, TheDeletionQuestionNamesMissingDataAndYesRemovesTheRows) {
    alerttest::SetUpAlertServices();
    OpenList();
    ShowAll();
    ASSERT_EQ(child->GetItemVector()->size(), size_t(kDocuments));
    const std::string catalog = root + "/ddb/CatalogDocument.cmdb";
    // Counts rows in the database file with the SQLite tool, independently of the manager. The
    // tool's output ends in a line break, so six documents read "6\n".
    auto rows = [&] { return testkit::Sqlite3(catalog, "SELECT count(*) FROM DocumentModifier;\n"); };
    ASSERT_EQ(rows(), std::to_string(kDocuments) + "\n");
    const int32_t first = child->FindItem(1)->id, second = child->FindItem(2)->id;
    // The main data of the first one goes missing.
    {
        // Asks the package's own catalog for its main data file and removes just that file, so the
        // package still opens. The block ends the reader's life before any deletion is asked for.
        ZTString path;
        model->GetResult(model->FindResultBySerial(first))->GetPath(path);
        ZTCatalogData data;
        ASSERT_EQ(data.Open(&path, 1, ZTString()), 1);
        ZTString relative, mainData;
        data.GetMainDataPath(relative);
        ResolveRelativePath(mainData, relative, path);
        ASSERT_TRUE(PathExists(mainData)) << packagetest::U8(mainData);
        fs::remove(w32c::ToUnixPath(mainData.GetView(), false));
        ASSERT_FALSE(PathExists(mainData));
    }
    struct Case {
        std::vector<int32_t> serials;
        const char* question;
    };
    // A sound document, one with missing data, and both together each get their own wording.
    const Case cases[] = {
        {{second}, "Delete these documents?"},
        {{first}, "The data of these documents is missing. Remove them from the list?"},
        {{first, second}, "The data of some of these documents is missing. Delete them anyway?"},
    };
    for (const auto& c : cases) {
        // Answering no leaves everything in place, so the same two documents can serve every case.
        const std::string asked = DeleteAnswering(c.serials, NoCommand.Get());
        EXPECT_NE(asked.find(c.question), std::string::npos) << asked;
        EXPECT_EQ(rows(), std::to_string(kDocuments) + "\n") << "answered no: " << c.question;
    }
    DeleteAnswering({first, second}, YesCommand.Get());
    EXPECT_LT(model->FindResultBySerial(first), 0);
    EXPECT_LT(model->FindResultBySerial(second), 0);
    // Six documents less two leaves "4\n".
    EXPECT_EQ(rows(), std::to_string(kDocuments - 2) + "\n") << "answered yes: both rows gone";
    alerttest::TearDownAlertServices();
}

TEST_F(DocumentListWindowTest, WithCloudSyncAPackageKeptInTheCloudGetsTheCloudQuestion) {
    alerttest::SetUpAlertServices();
    // Switched on before the list opens, so the configuration is in place when the deletions read
    // it.
    TurnCloudSyncOn();
    OpenAndShowAll();
    const int32_t plain = child->FindItem(1)->id, synced = child->FindItem(2)->id;
    ZTString path;
    model->GetResult(model->FindResultBySerial(synced))->GetPath(path);
    // The mark file in the package's folder is what makes this document count as kept in the
    // cloud; the other one gets none.
    ziptest::WriteFile(w32c::ToUnixPath(path.GetView(), false) + "/cloud_sync.dat", "1");
    struct Case {
        std::vector<int32_t> serials;
        const char* question;
    };
    // The wording follows the size of the selection, not the number of marked documents: one
    // marked document among two already gives the plural.
    const Case cases[] = {
        {{synced}, "This document is also kept in the cloud."},
        {{plain, synced}, "These documents are also kept in the cloud."},
        {{plain}, "Delete these documents?"},
    };
    for (const auto& c : cases) {
        const std::string asked = DeleteAnswering(c.serials, NoCommand.Get());
        EXPECT_NE(asked.find(c.question), std::string::npos) << asked;
        EXPECT_GE(model->FindResultBySerial(synced), 0) << "answered no";
    }
    ZTString syncedUuid;
    // The uuid is read now because the model's entry for the document is gone after the deletion.
    model->GetResult(model->FindResultBySerial(synced))->GetCatalogUuid(syncedUuid);
    ASSERT_GT(syncedUuid.GetLength(), 0);
    // Clears the list first, so whatever is read back comes from the deletion below.
    DeleteCatalogCloudUpdateList();
    DeleteAnswering({plain, synced}, YesCommand.Get());
    EXPECT_LT(model->FindResultBySerial(plain), 0);
    EXPECT_LT(model->FindResultBySerial(synced), 0);
    std::vector<std::shared_ptr<ZTString>> listed;
    ReadCatalogCloudUpdateList(listed, false);
    std::vector<std::string> names;
    // An empty entry is kept as a blank name, so it would show up as a difference and not be
    // passed over.
    for (const auto& entry : listed) names.push_back(entry ? packagetest::U8(*entry) : "");
    EXPECT_EQ(names, std::vector<std::string>{packagetest::U8(syncedUuid)}) << "only the cloud one, for the next pass";
    SetCloudFeatureOn(false);
    SetConfigWriterFlag(0);
    alerttest::TearDownAlertServices();
}

} // namespace

namespace {

// How a package of the selection is broken: its folder gone, or its catalog files unreadable.
enum class DocumentBreakage { kFolderRemoved, kCatalogDamaged };

struct SBrokenDocumentCase {
    size_t place;  // of the broken one among the first four items
    bool cloudSync;
    DocumentBreakage breakage;
};

// Adds a parameter to the existing fixture. That fixture already derives from gtest's Test, so the
// parameter interface is mixed in on its own.
class DocumentListBrokenDeletionTest : public DocumentListWindowTest,
                                       public ::testing::WithParamInterface<SBrokenDocumentCase> {};

// One broken package in a selection of four: the question counts it as missing data (or, with its cloud mark,
// asks the cloud question), and every one of them goes.
TEST_P(DocumentListBrokenDeletionTest, EverySoundDocumentGoesAndTheBrokenOneToo) {
    const SBrokenDocumentCase c = GetParam();
    alerttest::SetUpAlertServices();
    if (c.cloudSync) TurnCloudSyncOn();
    OpenAndShowAll();
    const std::string catalog = root + "/ddb/CatalogDocument.cmdb";
    auto rows = [&] { return testkit::Sqlite3(catalog, "SELECT count(*) FROM DocumentModifier;\n"); };
    std::vector<int32_t> serials;
    for (int32_t k = 0; k < 4; ++k) serials.push_back(child->FindItem(k)->id);
    const int32_t broken = serials[c.place];
    // Folder and uuid are taken from the model while the package is still whole.
    ZTString folder, brokenUuid;
    const auto document = model->GetResult(model->FindResultBySerial(broken));
    document->GetPath(folder);
    document->GetCatalogUuid(brokenUuid);
    const std::string dir = w32c::ToUnixPath(folder.GetView(), false);
    // A removed folder has no place for a mark file, so only the damaged packages with cloud sync
    // on are marked: 4 of the 16 cases.
    const bool marked = c.cloudSync && c.breakage == DocumentBreakage::kCatalogDamaged;
    if (c.breakage == DocumentBreakage::kFolderRemoved) {
        fs::remove_all(dir);
    } else {
        // Overwrites every file named "catalog", whatever its extension, so no sound copy is left
        // to open.
        for (const auto& file : fs::directory_iterator(dir))
            if (file.path().stem() == "catalog") ziptest::WriteFile(file.path().string(), "not a catalog");
        if (marked) ziptest::WriteFile(dir + "/cloud_sync.dat", "1");
    }
    {
        ZTCatalogData data;
        // Makes sure the breakage took effect; if the package still opened, the test would be
        // checking an ordinary deletion.
        ASSERT_NE(data.Open(&folder, 1, ZTString()), 1) << dir << " still opens";
    }
    DeleteCatalogCloudUpdateList();
    std::vector<std::string> asked;
    paneltest::AnswerNextBox(script, asked, YesCommand.Get());
    controller->DeleteDocuments(serials);
    ASSERT_EQ(asked.size(), 1u) << "the question, and no box: nothing was left in the list";
    // The cloud question takes precedence: a marked package gets it even though its catalog cannot
    // be read.
    EXPECT_NE(asked[0].find(marked ? "These documents are also kept in the cloud."
                                   : "The data of some of these documents is missing. Delete them anyway?"),
              std::string::npos)
        << asked[0];
    for (size_t i = 0; i < 4; ++i) EXPECT_LT(model->FindResultBySerial(serials[i]), 0) << "the one at " << i << " goes";
    // A package whose folder is gone leaves the list; the catalog keeps its row for the rebuild to find.
    const int32_t kept = c.breakage == DocumentBreakage::kFolderRemoved ? 1 : 0;
    EXPECT_EQ(rows(), std::to_string(kDocuments - 4 + kept) + "\n") << "the sound ones' rows are gone";
    std::vector<std::shared_ptr<ZTString>> listed;
    ReadCatalogCloudUpdateList(listed, false);
    std::vector<std::string> names;
    for (const auto& entry : listed) names.push_back(entry ? U8(*entry) : "");
    // With cloud sync on but no mark, nothing is listed, so the setting alone does not put a
    // document on the list.
    EXPECT_EQ(names, marked ? std::vector<std::string>{U8(brokenUuid)} : std::vector<std::string>{})
        << "only a marked document that went is listed for the cloud pass";
    if (c.cloudSync) {
        SetCloudFeatureOn(false);
        SetConfigWriterFlag(0);
    }
    alerttest::TearDownAlertServices();
}

// A catalog another writer holds refuses the removals: the entries stay, and the box names each of them.
TEST_F(DocumentListWindowTest, RemovalsTheCatalogRefusesAreNamedInTheBox) {
    alerttest::SetUpAlertServices();
    OpenAndShowAll();
    const int32_t first = child->FindItem(0)->id, second = child->FindItem(1)->id;
    // A second manager over the same files, opened for writing, stands in for another program that
    // holds the catalog.
    auto other = std::make_shared<ZTDocumentManager>(ziptest::Win(root + "/ddb/CatalogDocument.cmdb"),
                                                     ziptest::Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                     ziptest::Win(documents));
    other->Initialize();
    ASSERT_EQ(other->OpenWritable(), 1);
    std::vector<std::string> asked;
    // Two replies are queued in the order of the boxes: yes to the question, then OK to the report
    // of what failed.
    paneltest::AnswerNextBox(script, asked, YesCommand.Get());
    paneltest::AnswerNextBox(script, asked, OkCommand.Get());
    controller->DeleteDocuments({first, second});
    // Released only after DeleteDocuments has returned, so the catalog stays held through both
    // removals.
    other->CloseWritable();
    ASSERT_EQ(asked.size(), 2u) << "the question, then the box";
    EXPECT_NE(asked[1].find("could not be deleted"), std::string::npos) << asked[1];
    for (int32_t serial : {first, second}) {
        EXPECT_GE(model->FindResultBySerial(serial), 0) << "the entry stays";
        ZTString name;
        model->GetResult(model->FindResultBySerial(serial))->GetName(name);
        // The name is looked for with its quotes, so that n1 could not be found inside a longer
        // name such as n10.
        EXPECT_NE(asked[1].find("'" + U8(name) + "'"), std::string::npos) << asked[1];
    }
    alerttest::TearDownAlertServices();
}

// Two breakages, cloud sync off and on, and four places make 16 cases. The place matters because
// the documents before and after the broken one must go as well.
std::vector<SBrokenDocumentCase> BrokenDocumentCases() {
    std::vector<SBrokenDocumentCase> cases;
    for (DocumentBreakage breakage : {DocumentBreakage::kFolderRemoved, DocumentBreakage::kCatalogDamaged})
        for (bool cloudSync : {false, true})
            for (size_t place = 0; place < 4; ++place) cases.push_back({place, cloudSync, breakage});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPlaceWithAndWithoutCloudSync, DocumentListBrokenDeletionTest,
                         ::testing::ValuesIn(BrokenDocumentCases()),
                         [](const ::testing::TestParamInfo<SBrokenDocumentCase>& info) {
                             // gtest wants names that are unique and made of letters and digits.
                             // All three fields go in, giving for example "RemovedAt0NoSync" or
                             // "DamagedAt3CloudSync".
                             const SBrokenDocumentCase& c = info.param;
                             return std::string(c.breakage == DocumentBreakage::kFolderRemoved ? "Removed"
                                                                                               : "Damaged") +
                                    "At" + std::to_string(c.place) + (c.cloudSync ? "CloudSync" : "NoSync");
                         });

} // namespace
