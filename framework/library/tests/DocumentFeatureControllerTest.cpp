// The document panel's controller over a real document catalog: its life with the model, the search box
// typed into through the entry in place, the tag cloud, the folder-tag tree's new, delete, rename and move,
// and documents dropped on folder tags, with the catalog read back by sqlite3.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/document/ZTDocumentDragData.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/lists/ZTDocumentFeatureController.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/library/lists/ZTMaterialFeatureController.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/library/tests/DocumentSetTestKit.h"
#include "framework/library/tests/PanelTestKit.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/AlertTestKit.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "testkit/FullRecordingContext.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SiblingStates.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"

namespace documenttest {

namespace {

using Feature = ZTDocumentFeatureController;
namespace ti = w32c::testinput;

// Joins the titles with commas in list order, so one string comparison checks both content and
// order. A null item or an item without a title shows as "-" instead of crashing the test, so
// {Work, null} gives "Work,-".
std::string Names(const ZTFolderTagTrees& items) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : ",") + (item && item->title ? U8(*item->title) : std::string("-"));
    return out;
}

// Records the image copies and the texts drawn, with their alpha.
class PanelContext : public testkit::FullRecordingContext {
public:
    // Both overrides append here in call order, so a test can compare the whole drawing sequence,
    // background before text, as one list.
    std::vector<std::string> drawn;
    // The image copy is only noted, with its target place and size, the size of the source and its
    // alpha. It is not handed on to the base class, unlike the text below.
    void DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen& source, int32_t, int32_t, int32_t w, int32_t h,
                       const ZTChannel& a, int32_t) override {
        drawn.push_back("Copy " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                        std::to_string(h) + " of " + std::to_string(source.GetWidth()) + "x" +
                        std::to_string(source.GetHeight()) + " alpha " + std::to_string(a.Get8()));
    }
    int32_t DrawTextFitted(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString& text, const ZTFont& f,
                           uint32_t align, uint32_t flags, const ZTRGBColor& c, const ZTChannel& a) override {
        // The text is noted first and then passed to the base, whose return value goes back to the
        // caller, so code that uses the result of the drawing behaves as it would without this
        // class.
        drawn.push_back("Text " + U8(text) + " align " + std::to_string(align) + " alpha " + std::to_string(a.Get8()));
        return FullRecordingContext::DrawTextFitted(l, t, r, b, text, f, align, flags, c, a);
    }
};

// Counts the search requests that reach the list controller's view.
struct RequestCounter {
    // The handler captures this object, so the counter has to stay where it is while connected.
    // The scoped connection ends with the object, and a second Watch lets the former view go.
    int count = 0;
    boost::signals2::scoped_connection connection;
    void Watch(const std::shared_ptr<ZTView>& view) {
        // The handler answers 0, which this suite treats as "not handled", so counting a request
        // does not keep it from the list that has to carry it out.
        connection = view->ConnectSenderHandler(
            [this](ZTEvent&) -> uint32_t {
                ++count;
                return 0;
            },
            Feature::SearchRequestId.Get());
    }
};

class DocumentFeatureControllerTest : public DocumentCatalogTest {
protected:
    // The base comes first because the catalog and its window are used by everything else. The
    // application record is filled in before it is registered, and the registries, fonts and
    // resources are in place before a test creates a view.
    void SetUp() override {
        DocumentCatalogTest::SetUp();
        ti::SetDesktop("1600x1000@96");
        app.applicationId = ZTString(u"{5A3C1E27-6C84-4D0A-9B13-72E5A8C4F691}");
        // Only the address of the member is registered, so TearDown has to take it back before the
        // fixture is destroyed.
        Legacy::SetPlatformApplication(&app);
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        CreateModalModeManager();
        ZTWindowRegistry::Create();
        alerttest::SetUpAlertServices();
        texttest::EnsureTestFace();
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
    }
    // Lets go from the outside in: first the counter's handler on the list view, then the window
    // showing the panel, then the controller, the model and the documents held for the manager.
    // Windows still registered after that are destroyed directly.
    void ReleaseControllers() override {
        counter.connection.disconnect();
        if (shown) shown->Close();
        shown.reset();
        feature.reset();
        model.reset();
        kept.clear();
        if (ZTWindowRegistry* registry = ZTWindowRegistry::Get()) {
            // This is a copy of the registry's list, so destroying windows cannot upset the
            // iteration. It is walked from the end to the front, and entries without a platform
            // window are passed over.
            const auto windows = registry->GetAllWindows();
            for (auto it = windows.rbegin(); it != windows.rend(); ++it)
                if ((*it)->GetPlatformWindow()) Legacy::DestroyPlatformWindow((*it)->GetPlatformWindow(), false);
        }
    }
    // The base is torn down while the windows, fonts and resources still exist, and the services
    // follow. Taking them away first would leave the base to close its objects without them.
    void TearDown() override {
        DocumentCatalogTest::TearDown();
        alerttest::TearDownAlertServices();
        ZTWindowRegistry::Destroy();
        SetCurrentModalMode(nullptr);
        DestroyModalModeManager();
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        DeleteFontManager();
        SetProgressHooks(SProgressHooks{});
        Legacy::SetPlatformApplication(nullptr);
        ti::Reset();
    }
    // A document "<name>" filed under the given folder-tag paths, with its tags and system tags.
    void Make(const std::string& name, const std::vector<std::string>& folders,
              const std::vector<std::string>& systemTags = {}) {
        // The name serves as package directory, document name and, in Register, as catalog id. The
        // package is made first because EditFacts changes the facts of an existing one. Folder
        // paths use a colon between levels, as in "Old:Inner". Nothing reaches the catalog until
        // Register is called.
        const std::string dir = documents + "/" + name;
        MakeDocument(dir, name);
        EditFacts(dir, [&](SCatalogInfo& info) {
            info.name = std::make_shared<ZTString>(U16(name));
            info.type = std::make_shared<ZTString>("document");
            info.folderTags = std::make_shared<ZTStringList>();
            for (const auto& f : folders) info.folderTags->push_back(std::make_shared<ZTString>(U16(f)));
            info.systemTags = std::make_shared<ZTStringList>();
            for (const auto& t : systemTags) info.systemTags->push_back(std::make_shared<ZTString>(U16(t)));
        });
        // Register walks this list in order, so kept[0] is the document of the first Make call,
        // kept[1] that of the second, and so on. Tests that use kept by index depend on it.
        made.push_back(name);
    }
    // The folder trees made from the packages, then the packages registered.
    void Register() {
        // The remake answers at once with 1, but the tree arrives later, so the window's messages
        // are pumped until a root folder tag exists. Only then are the documents added, which lets
        // them be filed under tags that are already there.
        ASSERT_EQ(manager->RemakeFolderTags(manager, nullptr, nullptr), 1);
        window->PumpUntil([&] { return manager->GetFirstRootFolderTag() != nullptr; }, "the new folder tree");
        for (const auto& name : made) {
            const std::string dir = documents + "/" + name;
            SCatalogInfo info;
            InitCatalogInfo(info);
            // The two ids are kept apart on purpose: for "one" the catalog id is "one" and the
            // other "it-one", so a mix-up of the two would not go unnoticed.
            info.catalogUuid = std::make_shared<ZTString>(U16(name));
            info.uuid = std::make_shared<ZTString>(U16("it-" + name));
            auto document = manager->AddDocument(Win(dir), Win(dir + "/page.qvd"), info, true, 1, false, true, true,
                                                 false, false);
            ASSERT_TRUE(document) << name;
            // Held as the list's results hold them, so that the manager keeps them.
            kept.push_back(document);
        }
    }
    // The hub's creation order of the views, the model attached first.
    void MakeFeature(bool listMode = false) {
        // Builds the panel the tests drive. It needs Register before it, since the tree is filled
        // from the manager's folder tags, and it ends with every row open so that each tag can be
        // found by its row number.
        model = ZTDocumentSetModel::Create(manager, ZTDocumentSetAttribute());
        feature = Feature::Create();
        feature->GetView()->SetFrame(SRect{0, 0, 900, 600});
        feature->SetModel(model);
        feature->CreateFolderTagTree()->SetFrame(SRect{0, 0, 200, 600});
        // Bit 0x10 makes the tree a flat list, and the 5 keeps the other two bits, among them bit
        // 1 for single selection. It is set before the first rebuild, so the rows are laid out in
        // that mode from the start.
        if (listMode) FolderTagTreeSetFlags(feature->GetFolderTagTree(), 5 | 0x10);
        // The box spans 200 to 900 and 0 to 24, which is the 700x24 that the drawing test expects
        // in its recorded calls.
        feature->CreateSearchBox(1)->SetFrame(SRect{200, 0, 900, 24});
        feature->CreateTagCloud(4)->SetFrame(SRect{200, 24, 900, 80});
        feature->CreateDocumentList(int32_t(0x81000FFC))->SetFrame(SRect{200, 80, 900, 600});
        // The list view exists only from the line above on. Requests sent while the rest of the
        // panel is set up are counted too, so tests take the count afterwards and compare the
        // difference.
        counter.Watch(feature->GetDocumentListView());
        for (const auto& v : {feature->GetFolderTagTree(), feature->GetSearchBox(), feature->GetTagCloud(),
                              feature->GetDocumentListView()})
            feature->GetView()->AddSubview(v);
        model->RefreshTreeState(nullptr);
        ShowTree();
    }
    // Every entry opened, as a user who expanded the whole tree.
    void ShowTree() {
        // A std::function is used because the lambda calls itself for the children. Each tag is
        // marked open in the model before its children are visited; the view learns of it only
        // through the rebuild and the relayout below.
        std::function<void(const ZTFolderTagTrees&)> open = [&](const ZTFolderTagTrees& items) {
            for (const auto& item : items) {
                model->SetTagOpened(item, true);
                open(item->children);
            }
        };
        open(manager->GetFolderTagTrees());
        feature->RebuildFolderTagTree();
        FolderTagTreeRelayout(feature->GetFolderTagTree());
    }
    std::shared_ptr<SFolderTagTreeItem> Folder(const std::string& path) {
        return manager->FindFolderTagByPath(ZTString(U16(path)));
    }
    // A row number holds only for the present layout. After a rebuild, a deletion or an opened or
    // closed folder it has to be looked up again, which is why most tests call this right where
    // the row is needed.
    int32_t RowOf(const std::shared_ptr<SFolderTagTreeItem>& item) {
        return FolderTagTreeFindRowOfItem(feature->GetFolderTagTree(), item);
    }
    int32_t RowOf(const std::string& path) { return RowOf(Folder(path)); }
    // The next box: its texts are kept, then the button of the command is pressed.
    void Answer(uint32_t command) { paneltest::AnswerNextBox(script, messages, command); }
    // The next entry in place: the keys typed one by one, then Return or Escape; a loop the keys did not end
    // fails instead of hanging.
    void Type(std::u16string keys, bool confirm, bool clear = false) {
        // This only queues the step, and it must be called before the action that opens the entry,
        // because that action does not return until the entry has ended. The arguments are
        // captured by value since the lambda runs after Type has returned.
        script.Then([this, keys, confirm, clear](Legacy::SPlatformWindow* record) {
            SetForegroundWindow(record->handle);
            // Synthetic keys go to the window with the focus, so the entry is brought forward and
            // the resulting messages are worked off before the first key.
            SetFocus(record->handle);
            Settle();
            bool ended = false;
            auto popup = ZTWindow::FromPlatformWindow(record);
            // The entry reports its end, by Return or by Escape, as an executed command. The
            // handler writes to a local variable, so it is disconnected before the lambda returns.
            auto connection = popup->GetEventSender().Connect([&ended](ZTEvent& e) -> uint32_t {
                if (e.GetKind() == CommandExecuteEvent) ended = true;
                return 0;
            });
            // One Backspace has to clear the whole old title, so this relies on the entry opening
            // with its text selected. Without it the new letters would have to replace the
            // selection themselves.
            if (clear) ti::Key(VK_BACK);
            for (char16_t unit : keys) {
                // The messages are worked off after each letter, so every letter is a text change
                // of its own. The search test counts on this: "ab" has to give two requests, not
                // one.
                ti::Type(std::u16string(1, unit));
                Settle();
            }
            ti::Key(confirm ? VK_RETURN : VK_ESCAPE);
            Settle();
            connection.disconnect();
            if (!ended) {
                ADD_FAILURE() << "the entry did not end";
                // Leaves the modal loop by hand after the failure is noted, so the call that
                // opened the entry returns and the test can go on to its end.
                Legacy::EndModalLoop(record, 4242);
            }
        });
    }
    void Settle() {
        // Stops at the first round that handles nothing. The limit of 20 rounds keeps a message
        // that posts itself again from holding the test for ever.
        for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
        }
        Legacy::DrainPendingMessages(&app);
    }
    // The panel in a real window of the stand-in, shown headless.
    void ShowInWindow() {
        shown = ZTWindow::Create(SWindowDescription{1, 0x1, 1, 0});
        // 100 to 1000 and 100 to 700 give 900x600, the frame MakeFeature sets for the panel's
        // view, so the views keep their places inside the window.
        shown->SetFrame(SRect{100, 100, 1000, 700});
        shown->GetContentView()->AddSubview(feature->GetView());
        shown->Show(true);
        Settle();
    }
    // Reads the file through the sqlite3 tool and not through the manager, so the tests see what
    // was really stored. Each row ends with a newline; a group_concat over no rows is NULL and
    // prints as an empty line, hence the bare "\n" expected for an empty folder.
    std::string Sql(const std::string& query) { return testkit::Sqlite3(documentCatalog, query + "\n"); }
    // The tree's request to move a folder below parent, at its end.
    void RequestMove(const std::shared_ptr<SFolderTagTreeItem>& moved, const std::shared_ptr<SFolderTagTreeItem>& parent) {
        // Sends what the tree sends after a drag, without a real drag. The items travel as weak
        // pointers and are kept alive by their owners during the call. The request is handled
        // before this returns, so any box it opens has to be answered in the script beforehand.
        ZTEvent event;
        event.GetParameters().SetValue(FolderTagTreeMovedItemKey.Get(), std::weak_ptr<SFolderTagTreeItem>(moved));
        event.GetParameters().SetValue(FolderTagTreeNewParentKey.Get(), std::weak_ptr<SFolderTagTreeItem>(parent));
        event.GetParameters().SetValue(FolderTagTreeNextSiblingKey.Get(), std::weak_ptr<SFolderTagTreeItem>());
        feature->GetFolderTagTree()->NotifyWith(FolderTagTreeMoveRequest.Get(), event);
    }
    // The move asked while a reader outside the family's lock holds the catalog past the busy wait, so that
    // its unit is not committed; the question is answered OK.
    void MoveWhileCatalogHeld(const std::shared_ptr<SFolderTagTreeItem>& moved,
                              const std::shared_ptr<SFolderTagTreeItem>& parent) {
        // The wait is a static setting shared by every connection of the process, so the old value
        // is kept and put back. With zero, a locked catalog fails at once instead of after the
        // usual wait.
        const auto busyWait = ZTDBSQLite::GetBusyTimeout();
        ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
        {
            // The holder lives only in this block. The catalog is free again before the wait is
            // restored and before the caller reads the result with sqlite3.
            testkit::Sqlite3Holder reader(documentCatalog, true);
            EXPECT_TRUE(reader.IsHeld());
            // Queued before the request, because the box opens and waits inside RequestMove.
            Answer(OkCommand.Get());
            RequestMove(moved, parent);
        }
        ZTDBSQLite::SetBusyTimeout(busyWait);
    }
    std::string FiledNames(const std::string& folder) {
        // The inner query sorts, so the joined names come in a fixed order. The title column holds
        // the whole path, and the match is exact: for "Old" a document filed under "Old:Inner" is
        // not listed.
        return Sql("SELECT group_concat(d.DocumentName, ',') FROM (SELECT d.DocumentName FROM DocumentModifier d "
                   "JOIN TableFolderTagElementMap m ON m.ElementId = d._ZT_ID JOIN FolderTag f ON f._ZT_ID = m.TagId "
                   "WHERE f.Title = '" + folder + "' ORDER BY d.DocumentName) d;");
    }
    // Every document in the catalog, sorted by name whatever the order of the Make calls, so a
    // deletion shows as a name gone from the string.
    std::string AllNames() {
        return Sql("SELECT group_concat(DocumentName, ',') FROM (SELECT DocumentName FROM DocumentModifier ORDER BY "
                   "DocumentName);");
    }
    uint32_t QueryTreeCommand(const ZTIdentifier& id) {
        // Any answer but 0 counts as enabled and becomes 1, so the tests need not know which value
        // the tree returns.
        return feature->GetFolderTagTree()->IsCommandEnabled(id.Get()) != 0 ? 1u : 0u;
    }

    Legacy::SPlatformApplication app;
    // Steps are taken from here one per modal loop, in the order they were queued. A rename that
    // ends in a warning therefore needs Type first and Answer second.
    testkit::ScriptedModal script;
    // The texts of the boxes closed through Answer, oldest first. Boxes handled by a script.Then
    // step of a test's own are not added here, so such tests check no message.
    std::vector<std::string> messages;
    std::vector<std::string> made;
    // Filled in the order of the Make calls. Dropping these would leave the manager free to let
    // the documents go while a test still uses them.
    std::vector<std::shared_ptr<ZTDocumentModel>> kept;
    std::shared_ptr<ZTDocumentSetModel> model;
    std::shared_ptr<Feature> feature;
    std::shared_ptr<ZTWindow> shown;
    RequestCounter counter;
};

TEST_F(DocumentFeatureControllerTest, TheModelIsConnectedOnceAndReplacedWhole) {
    Register();
    auto first = ZTDocumentSetModel::Create(manager, ZTDocumentSetAttribute());
    feature = Feature::Create();
    // No views yet: the list operations answer 0 and leave their outputs alone.
    feature->SetModel(first);
    // The number is checked again after the model is exchanged: six once more means that the old
    // connections were dropped and not added to, which would give twelve.
    EXPECT_EQ(feature->GetModelConnectionCount(), 6u) << "the controller's own view exists from its creation";
    // No sort order or style has the value -7, so finding it unchanged afterwards proves that the
    // calls wrote nothing while there was no list.
    int32_t key = -7, direction = -7, style = -7;
    feature->GetSortOrder(key, direction);
    feature->GetDisplayStyle(style);
    EXPECT_EQ(key, -7);
    EXPECT_EQ(style, -7);
    EXPECT_EQ(feature->GetListMode(), 0);
    EXPECT_EQ(feature->CanActOnSelection(), 0);
    EXPECT_EQ(feature->ActOnFocusedDocument(), 0);
    EXPECT_FALSE(feature->GetSelectedDocument());
    // The working attribute is compared by pointer. The same object after a second SetModel with
    // the same model means an early return, and another object after a new model means the
    // conditions were built again.
    const auto working = feature->GetWorkingAttribute();
    ASSERT_TRUE(working);
    feature->SetModel(first);
    EXPECT_EQ(feature->GetWorkingAttribute(), working) << "the same model runs nothing";

    feature->CreateDocumentList(int32_t(0x81000FFC));
    counter.Watch(feature->GetDocumentListView());
    feature->GetSortOrder(key, direction);
    EXPECT_EQ(key, 1) << "a new list sorts by creation time";
    EXPECT_EQ(direction, 0);
    model = ZTDocumentSetModel::Create(manager, ZTDocumentSetAttribute());
    feature->SetModel(model);
    EXPECT_EQ(feature->GetModelConnectionCount(), 6u);
    EXPECT_NE(feature->GetWorkingAttribute(), working);
    ZTEvent old(ZTDocumentSetModel::DocumentChangedEvent.Get());
    // The old model is still alive here, so a connection left behind would still deliver and raise
    // the count.
    first->GetEventSender().Send(old);
    EXPECT_EQ(counter.count, 0) << "the old model no longer reaches the controller";
    ZTEvent current(ZTDocumentSetModel::DocumentChangedEvent.Get());
    // One change event in the model has to come out as exactly one search request at the list's
    // view; a doubled connection would give two.
    model->GetEventSender().Send(current);
    EXPECT_EQ(counter.count, 1);
    feature->DetachModel();
    EXPECT_EQ(feature->GetModelConnectionCount(), 0u) << "closing lets every model connection go";
}

TEST_F(DocumentFeatureControllerTest, TypingRefreshesAfterEachChangeAndTheMarginOpensNothing) {
    Make("alpha", {});
    Register();
    MakeFeature();
    ShowInWindow();
    const int before = counter.count;
    // A press on the 5-unit margin opens no entry.
    ZTMouseEventParameter margin(LeftButtonDownEvent);
    margin.SetViewLocation(SPointD{2, 2});
    ZTEvent marginEvent;
    margin.WriteTo(marginEvent);
    EXPECT_EQ(feature->OnSearchBoxEvent(marginEvent), 0u);

    // The keys must be queued before the press, since the press opens the entry and does not
    // return until Return has ended it.
    Type(u"ab", true);
    ZTMouseEventParameter press(LeftButtonDownEvent);
    // The place is measured within the 700x24 box, so 300,12 lies well inside the 5-unit margin
    // that the press above hit at 2,2.
    press.SetViewLocation(SPointD{300, 12});
    ZTEvent pressEvent;
    press.WriteTo(pressEvent);
    EXPECT_EQ(feature->OnSearchBoxEvent(pressEvent), 1u);
    EXPECT_EQ(U8(feature->GetSearchText()), "ab");
    EXPECT_EQ(counter.count - before, 2) << "one search per change of the text";
    ASSERT_TRUE(model->GetConditions()->GetFreeWords());
    // The text without a space becomes a single free word, so the conditions hold the finished
    // "ab" and not an entry for each step of typing.
    EXPECT_EQ(model->GetConditions()->GetFreeWords()->size(), 1u);
}

TEST_F(DocumentFeatureControllerTest, AnEmptySearchTextDrawsThePlaceholderAtHalfAlpha) {
    Register();
    MakeFeature();
    // Sends one draw event through the search box handler and returns the recorded calls, one per
    // line. A fresh context for each call keeps the two drawings apart.
    auto draw = [&] {
        PanelContext context;
        ZTDrawEventParameter p(DrawEvent);
        // The context is on the stack, so the pointer gets a deleter that does nothing. Nothing
        // may keep it after this lambda returns.
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&context, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(feature->GetSearchBox()->GetBounds());
        // All 20 entries are the same colour, so whichever entry the box reads, the colour cannot
        // differ; the two drawings are told apart by text and alpha.
        auto table = std::make_shared<std::vector<ZTRGBColor>>(20, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
        p.SetColorTable(table);
        ZTEvent event;
        p.WriteTo(event);
        EXPECT_EQ(feature->OnSearchBoxEvent(event), 1u);
        std::string text;
        for (const auto& call : context.drawn) text += call + "\n";
        return text;
    };
    EXPECT_EQ(U8(Feature::GetPlaceholder()), "Search documents");
    // 128 of 255 is about one half. The copy of the background stays at 255, so only the text is
    // faded, and a real text below is drawn at the full 255 in the same place.
    EXPECT_EQ(draw(), "Copy 0,0 700x24 of 700x24 alpha 255\nText Search documents align 9 alpha 128\n")
        << "the rounded background, then the placeholder at half alpha";
    feature->SetSearchText(ZTString("dots"));
    EXPECT_EQ(draw(), "Copy 0,0 700x24 of 700x24 alpha 255\nText dots align 9 alpha 255\n");
    // Without a context nothing is handled.
    ZTDrawEventParameter bare(DrawEvent);
    ZTEvent event;
    bare.WriteTo(event);
    EXPECT_EQ(feature->OnSearchBoxEvent(event), 0u);
}

TEST_F(DocumentFeatureControllerTest, ListModesShowTheWorksAndACatalogChangeKeepsThem) {
    Make("work", {}, {"VelmoraWork"});
    Make("plain", {});
    Register();
    MakeFeature();
    auto results = [&] {
        const auto& list = feature->GetDocumentListController();
        // Both conditions are needed: while a restart is pending no job may be running yet, and
        // the count read then would be that of the search before.
        window->PumpUntil([&] { return list->GetRunningJobCount() == 0 && !list->IsRestartPending(); }, "the search");
        // An id-list search: the positions found, loaded as the list shows them.
        return list->GetFindMap() ? int32_t(list->GetFindMap()->size()) : -1;
    };
    feature->Refresh();
    EXPECT_EQ(results(), 2) << "the list searches on the request";
    feature->SetListMode(1);
    EXPECT_EQ(results(), 1) << "only the works";
    feature->SetListMode(0);
    EXPECT_EQ(results(), 2);
    // The list searches only on Refresh. The text is put into the conditions before the mode
    // changes, so that the test can see it leave and come back.
    feature->SetSearchText(ZTString("dots"));
    feature->Refresh();
    feature->SetListMode(1);
    auto systemTags = [&] {
        std::string out;
        if (const auto& tags = model->GetConditions()->GetSystemTags())
            for (const auto& t : *tags) out += U8(t->GetName());
        return out;
    };
    auto words = [&] {
        const auto& w = model->GetConditions()->GetFreeWords();
        return w ? w->size() : 0u;
    };
    EXPECT_EQ(systemTags(), "VelmoraWork");
    EXPECT_EQ(words(), 0u) << "the works view ignores the search text";
    EXPECT_EQ(U8(feature->GetSearchText()), "dots") << "but keeps it";
    // A catalog change builds the conditions again. Built from the working attribute alone, they
    // would drop the system tag while the panel still shows the works.
    ZTEvent changed(ZTDocumentSetModel::CatalogChangedEvent.Get());
    model->GetEventSender().Send(changed);
    EXPECT_EQ(systemTags(), "VelmoraWork") << "a catalog change keeps the works view";
    feature->SetListMode(0);
    EXPECT_EQ(systemTags(), "");
    EXPECT_EQ(words(), 1u) << "the working conditions and the text come back";
}

// The tag cloud filled from a delivery of search-result tags.
void Deliver(Feature& feature, const std::vector<std::string>& tags, const std::vector<std::string>& systemTags) {
    // The two lists stand for user tags and system tags and travel under separate keys. The event
    // goes through the list's view, the way the results of a finished search arrive, so the
    // controller's own handler fills the cloud.
    auto user = std::make_shared<SearchResultDocumentTagItems>();
    for (const auto& t : tags) {
        auto item = std::make_shared<SSearchResultDocumentTagItem>();
        item->tag = std::make_shared<ZTTagCloudItem>();
        item->tag->SetName(ZTString(U16(t)));
        user->push_back(item);
    }
    auto system = std::make_shared<SearchResultDocumentSystemTagItems>();
    for (const auto& t : systemTags) {
        auto item = std::make_shared<SSearchResultDocumentSystemTagItem>();
        item->tag = std::make_shared<ZTSystemTagCloudItem>();
        item->tag->SetName(ZTString(U16(t)));
        system->push_back(item);
    }
    ZTEvent event;
    event.GetParameters().SetValue(ZTDocumentListController::kDocumentListTagItems.Get(), user);
    event.GetParameters().SetValue(ZTDocumentListController::kDocumentListSystemTagItems.Get(), system);
    feature.GetDocumentListView()->NotifyWith(ZTDocumentListController::kDocumentListTagResults.Get(), event);
}

std::string Cloud(Feature& feature) {
    SReceiveTagCloudListItems items;
    GetTagCloudListItems(feature.GetTagCloud(), items);
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : " ") + std::to_string(item->value) + ":" + U8(*item->name) +
               (item->selected ? "*" : "");
    return out;
}

void ClickTag(Feature& feature, int32_t index) {
    SReceiveTagCloudListItems items;
    GetTagCloudListItems(feature.GetTagCloud(), items);
    // A click turns the state over, so a second click on the same tag takes the selection away.
    // The index must be one of the cloud's present items, as it is not checked.
    SetTagCloudListItemSelected(feature.GetTagCloud(), index, items[size_t(index)]->selected ? 0 : 1);
    items.clear();
    // The items are read again so that the event carries the one with its new state, which the
    // controller needs to tell selecting from deselecting.
    GetTagCloudListItems(feature.GetTagCloud(), items);
    ZTEvent event;
    event.GetParameters().SetValue(TagCloudListItemParameter.Get(), items[size_t(index)]);
    feature.GetTagCloud()->NotifyWith(TagCloudListSelectionChanged.Get(), event);
}

TEST_F(DocumentFeatureControllerTest, TheListsResetRequestClearsTheConditionsAndARestoredStateMayWait) {
    Register();
    MakeFeature();
    // Counted from before the text is set, so the one event expected further down covers the text,
    // the click on the tag and the reset together.
    int changedEvents = 0;
    auto connection = feature->GetEventSender().ConnectKind(
        [&](ZTEvent&) -> uint32_t {
            ++changedEvents;
            return 0;
        },
        Feature::ListChangedEvent.Get());
    feature->SetSearchText(ZTString("dots"));
    Deliver(*feature, {"Red"}, {});
    ClickTag(*feature, 0);
    ASSERT_EQ(Cloud(*feature), "0:Red*");
    const int before = counter.count;
    feature->GetDocumentListView()->Notify(ZTDocumentChildList::kDocChildListMessageClicked.Get());
    EXPECT_EQ(U8(feature->GetSearchText()), "");
    EXPECT_EQ(Cloud(*feature), "0:Red");
    EXPECT_EQ(counter.count - before, 1);
    EXPECT_EQ(changedEvents, 1);
    // No tag list and an empty tag list are both accepted; either way no tag limits the search.
    EXPECT_FALSE(model->GetConditions()->GetTags() && !model->GetConditions()->GetTags()->empty());
    // A saved state applied without reload builds the conditions but asks for no search.
    ZTDocumentSetAttribute saved;
    ZTTagCloudItem blue;
    blue.SetName(ZTString("Blue"));
    saved.AddTag(blue);
    // The conditions are checked while the count still stands at 1. Applying the same state again
    // with reload brings it to 2, so the reload alone makes the difference.
    feature->ApplyAttribute(saved, nullptr, false);
    EXPECT_EQ(counter.count - before, 1);
    ASSERT_TRUE(model->GetConditions()->GetTags());
    EXPECT_EQ(model->GetConditions()->GetTags()->size(), 1u);
    feature->ApplyAttribute(saved, nullptr, true);
    EXPECT_EQ(counter.count - before, 2) << "with reload the list searches";
}

TEST_F(DocumentFeatureControllerTest, TheTagCloudKeepsOneSelectionOfExactNameAndKind) {
    Register();
    MakeFeature();
    Deliver(*feature, {"Red", "Blue"}, {"Favorite", "Red", ""});
    // Five names are delivered and four items appear. System tags come in front of user tags,
    // which puts the system Red at index 1 and the user Red at index 2 for the clicks below.
    EXPECT_EQ(Cloud(*feature), "1:Favorite 1:Red 0:Red 0:Blue") << "an empty system tag gives no item";
    ClickTag(*feature, 2);
    ClickTag(*feature, 1);
    EXPECT_EQ(Cloud(*feature), "1:Favorite 1:Red* 0:Red 0:Blue") << "a system tag of the same name is another item";
    const auto& systemTags = model->GetConditions()->GetSystemTags();
    ASSERT_TRUE(systemTags);
    ASSERT_EQ(systemTags->size(), 1u);
    // The selection goes back to the user tag Red before the next delivery. With the system tag
    // selected, the user tags delivered there could not carry it.
    ClickTag(*feature, 2);
    Deliver(*feature, {"red", "Red"}, {});
    EXPECT_EQ(Cloud(*feature), "0:red 0:Red*") << "only the same case carries the selection";
    Deliver(*feature, {"RED"}, {});
    EXPECT_EQ(Cloud(*feature), "0:RED");
    FolderTagTreeSetFlags(feature->GetFolderTagTree(), 5 | 0x10);
    Deliver(*feature, {}, {"favorite", "Red"});
    // The lower-case "favorite" is left out as well, so that comparison ignores case, unlike the
    // one that carries the selection over.
    EXPECT_EQ(Cloud(*feature), "1:Red") << "a flat tree shows the favourites itself";
}

TEST_F(DocumentFeatureControllerTest, NewFolderTagsTakeTheNextFreeNumber) {
    Make("a", {"Work"});
    Register();
    MakeFeature();
    const auto work = Folder("Work");
    ASSERT_TRUE(work);
    for (const char* expected : {"New Folder", "New Folder 2", "New Folder 3"}) {
        // Escape without typing ends the entry and keeps the folder under the name it was given,
        // which is the name this test is about.
        Type(u"", false);
        feature->NewFolderTag(RowOf(work));
        // The search for "New Folder" would also match "New Folder 2", so this only checks that
        // the name is there. The exact list with its order, newest in front, is compared after the
        // loop.
        EXPECT_EQ(Names(Folder("Work")->children).find(expected) != std::string::npos, true) << expected;
    }
    EXPECT_EQ(Names(Folder("Work")->children), "New Folder 3,New Folder 2,New Folder");
    // A freed number is taken again, and a sibling in other case blocks the name.
    const auto second = Folder("Work:New Folder 2");
    ASSERT_TRUE(second);
    // With number 2 gone, the tree holds "New Folder" and "New Folder 3". The next name has to
    // fill the gap and not go on to 4.
    manager->RemoveFolderTagItem(second);
    Folder("Work:New Folder")->title = std::make_shared<ZTString>("NEW FOLDER");
    // The second lookup already uses the new title, since paths are found by the titles as they
    // stand. Both title fields are set to the same string so that neither still holds the old
    // spelling.
    Folder("Work:NEW FOLDER")->alternateTitle = Folder("Work:NEW FOLDER")->title;
    ShowTree();
    Type(u"", false);
    feature->NewFolderTag(RowOf("Work"));
    // If case counted, plain "New Folder" would be free again and would have been taken instead of
    // "New Folder 2".
    EXPECT_EQ(Names(Folder("Work")->children), "New Folder 2,New Folder 3,NEW FOLDER");
}

TEST_F(DocumentFeatureControllerTest, DeletingAFolderTagRemovesExactlyItsDocuments) {
    // The names are chosen for SQL patterns: in LIKE an underscore stands for any one character
    // and a percent sign for any run. A pattern made from "a_b" would also match "axb", and so
    // delete "four".
    Make("one", {"a_b"});
    Make("two", {"a_b:sub"});
    Make("three", {"a_b%"});
    Make("four", {"axb"});
    Register();
    MakeFeature();
    ASSERT_EQ(AllNames(), "four,one,three,two\n");
    // The all-documents entry is refused.
    Answer(OkCommand.Get());
    feature->DeleteFolderTag(0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This folder cannot be deleted.");
    const int32_t row = RowOf("a_b");
    ASSERT_GE(row, 0);
    // The selected row lies inside the tag to be deleted and is not that tag itself. The deletion
    // goes by the row it is given, and the selection has to leave the whole branch.
    FolderTagTreeSelectRow(feature->GetFolderTagTree(), RowOf("a_b:sub"), 0, true, true);
    Answer(YesCommand.Get());
    feature->DeleteFolderTag(row);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("\"a_b\""), std::string::npos) << messages[1];
    // "one" was filed on the tag and "two" on its subfolder, so both go.
    EXPECT_EQ(AllNames(), "four,three\n") << "the sibling folders named with % and _ keep theirs";
    EXPECT_FALSE(Folder("a_b"));
    EXPECT_TRUE(Folder("a_b%"));
    std::vector<int32_t> rows;
    FolderTagTreeGetSelectedRows(feature->GetFolderTagTree(), rows);
    ASSERT_EQ(rows.size(), 1u) << "the selection moved off the deleted tag";
}

// The tree is rebuilt while the question is open (a folder above closed, so the rows move up): the
// selection still moves off the deleted tag, found by its row as it stands.
TEST_F(DocumentFeatureControllerTest, TheSelectionLeavesADeletedTagWhoseRowMovedDuringTheQuestion) {
    Make("one", {"A:Inner"});
    Make("two", {"B"});
    Register();
    MakeFeature();
    const int32_t asked = RowOf("B");
    FolderTagTreeSelectRow(feature->GetFolderTagTree(), asked, 0, true, true);
    // A step of its own is used instead of Answer because the tree must change while the question
    // is still open. With A closed, the row of Inner disappears and B moves up.
    script.Then([&](Legacy::SPlatformWindow* record) {
        model->SetTagOpened(Folder("A"), false);
        manager->NotifyFolderTagsEdited();
        EXPECT_LT(RowOf("B"), asked) << "the rows moved";
        Legacy::EndModalLoop(record, intptr_t(YesCommand.Get()));
    });
    feature->DeleteFolderTag(asked);
    EXPECT_EQ(AllNames(), "one\n");
    std::vector<int32_t> rows;
    FolderTagTreeGetSelectedRows(feature->GetFolderTagTree(), rows);
    ASSERT_EQ(rows.size(), 1u) << "the selection moved off the deleted tag";
    // The row gives a weak pointer. An item that is gone or has no title passes too; the test only
    // rules out that B is still selected.
    const auto selected = FolderTagTreeGetRowItem(feature->GetFolderTagTree(), rows[0]).lock();
    EXPECT_FALSE(selected && selected->title && U8(*selected->title) == "B");
}

TEST_F(DocumentFeatureControllerTest, InListModeTheNextSiblingTakesTheSelectionOfADeletedTag) {
    Make("one", {"A"});
    Make("two", {"B"});
    Make("three", {"C"});
    Register();
    MakeFeature(true);
    // Gives the title of the single selected row, or the number of rows if it is not exactly one,
    // so that a failure shows which of the two went wrong.
    auto selectedTitle = [&] {
        std::vector<int32_t> rows;
        FolderTagTreeGetSelectedRows(feature->GetFolderTagTree(), rows);
        if (rows.size() != 1) return std::string("rows: ") + std::to_string(rows.size());
        const auto item = FolderTagTreeGetRowItem(feature->GetFolderTagTree(), rows[0]).lock();
        return item && item->title ? U8(*item->title) : std::string("-");
    };
    // B stands between A and C, so both neighbours could take the selection. C is expected now,
    // and A only later, when C is deleted with nothing after it.
    FolderTagTreeSelectRow(feature->GetFolderTagTree(), RowOf("B"), 0, true, true);
    Answer(YesCommand.Get());
    feature->DeleteFolderTag(RowOf("B"));
    EXPECT_EQ(selectedTitle(), "C") << "the sibling after it";
    EXPECT_EQ(AllNames(), "one,three\n");
    Answer(YesCommand.Get());
    feature->DeleteFolderTag(RowOf("C"));
    EXPECT_EQ(selectedTitle(), "A") << "the last one gives way to the one before";
    EXPECT_EQ(AllNames(), "one\n");
}

TEST_F(DocumentFeatureControllerTest, TheDocumentListsItemButtonsReachTheOwnerWithTheDocument) {
    Make("one", {});
    Register();
    MakeFeature();
    // The button events carry only a serial number, and the document is looked up among the
    // model's results, so it has to be there first.
    model->AddResult(kept[0]);
    std::vector<std::string> seen;
    auto connection = feature->GetView()->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            std::shared_ptr<ZTDocumentModel> document;
            e.GetParameters().GetValue(Feature::DocumentKey2.Get(), document);
            ZTString name;
            if (document) document->GetName(name);
            seen.push_back(U8(name));
            return 1;
        },
        Feature::ItemButton2Id.Get());
    auto badge = [&](int64_t serial) {
        ZTEvent event;
        event.GetParameters().SetInt64Value(ZTDocumentChildList::kDocChildListParamDocumentId.Get(), serial);
        return feature->GetDocumentListView()->NotifyWith(ZTDocumentChildList::kDocChildListBadgeB.Get(), event);
    };
    badge(kept[0]->GetSerialNumber());
    // No result has this serial. The handler would add a name, even an empty one, if it were
    // called, so a single entry in the list proves that nothing was sent.
    badge(999999);
    EXPECT_EQ(seen, (std::vector<std::string>{"one"})) << "an unknown serial sends nothing";
}

TEST_F(DocumentFeatureControllerTest, ANonEditableTagBelowRefusesTheDeletion) {
    Make("one", {"Top:Fixed"});
    Register();
    MakeFeature();
    // Only the child is made fixed while Top stays editable, so the refusal has to come from
    // looking at the whole branch below the tag.
    Folder("Top:Fixed")->IsEditable = 0;
    Answer(OkCommand.Get());
    feature->DeleteFolderTag(RowOf("Top"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(AllNames(), "one\n");
}

TEST_F(DocumentFeatureControllerTest, RenamingRefilesTheDocumentsAndOtherCaseDoesNothing) {
    Make("one", {"Old"});
    Make("two", {"Old:Inner"});
    Make("three", {"Taken"});
    Register();
    MakeFeature();
    // Two steps are queued for one call: the entry takes the first and the warning about the name
    // takes the second.
    Type(u"taken", true, true);
    Answer(OkCommand.Get());
    feature->RenameFolderTag(RowOf("Old"));
    ASSERT_EQ(messages.size(), 1u) << "a sibling holds the name in other case";
    EXPECT_EQ(messages[0], "A folder of that name already exists here.");
    EXPECT_EQ(FiledNames("Old"), "one\n");
    // No answer is queued here, because a name that differs only in case is expected to end
    // without a box.
    Type(u"OLD", true, true);
    feature->RenameFolderTag(RowOf("Old"));
    EXPECT_TRUE(Folder("Old")) << "other case only is no rename";
    Type(u"New", true, true);
    feature->RenameFolderTag(RowOf("Old"));
    EXPECT_FALSE(Folder("Old"));
    ASSERT_TRUE(Folder("New:Inner"));
    EXPECT_EQ(FiledNames("New"), "one\n");
    // The path of the subfolder changes with its parent, so "two" has to be filed again although
    // its own folder was not renamed.
    EXPECT_EQ(FiledNames("New:Inner"), "two\n");
}

// A rename whose documents the catalog does not refile (another program holds it) is told to the user;
// the documents stay filed where the catalog has them.
TEST_F(DocumentFeatureControllerTest, ARenameTheCatalogDoesNotTakeIsTold) {
    Make("one", {"Old"});
    Register();
    MakeFeature();
    ZTInterProcessLock other{ZTString("ReadDBProcessLockD")};
    // A wait of zero seconds only tries the lock, so the test fails here at once if something else
    // holds it.
    ASSERT_TRUE(other.TimedLock(true, ZTTimeSecond(0.0)));
    Type(u"New", true, true);
    Answer(OkCommand.Get());
    feature->RenameFolderTag(RowOf("Old"));
    // Released before the checks, and before anything else in the test or its teardown needs the
    // catalog.
    other.Unlock(true);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The change could not be stored: the catalog is in use by another program, or the disk is "
                           "full. Please try again later.");
    EXPECT_EQ(FiledNames("Old"), "one\n");
    EXPECT_EQ(FiledNames("New"), "\n");
}

TEST_F(DocumentFeatureControllerTest, InListModeARenamedNestedTagComesUpToTheTopLevel) {
    Make("one", {"Top:Inner"});
    Make("two", {"Other"});
    Register();
    MakeFeature(true);
    Type(u"Moved", true, true);
    feature->RenameFolderTag(RowOf("Top:Inner"));
    EXPECT_TRUE(Folder("Moved"));
    EXPECT_FALSE(Folder("Top:Inner"));
    std::vector<std::string> names;
    for (const auto& tree : manager->GetFolderTagTrees())
        if (tree->kind == 0 && tree->IsRoot)
            for (const auto& child : tree->children) names.push_back(U8(*child->title));
    // If "Moved" were not at the top level, find would give the end of the list and the comparison
    // would fail, so this checks both that it is there and that it comes first.
    EXPECT_EQ(std::find(names.begin(), names.end(), "Moved") < std::find(names.begin(), names.end(), "Top"), true)
        << "in front of its former top ancestor: " << testing::PrintToString(names);
    EXPECT_EQ(FiledNames("Moved"), "one\n");
}

TEST_F(DocumentFeatureControllerTest, AMoveOntoAFolderHoldingTheNameChangesNothing) {
    Make("one", {"A:Same"});
    Make("two", {"B:same"});
    Make("three", {"C"});
    Register();
    MakeFeature();
    // Takes paths and looks both folders up at the time of the call, so the second move works on
    // the tree as the refused first one left it.
    auto move = [&](const std::string& moved, const std::string& parent) {
        ZTEvent event;
        event.GetParameters().SetValue(FolderTagTreeMovedItemKey.Get(), std::weak_ptr<SFolderTagTreeItem>(Folder(moved)));
        event.GetParameters().SetValue(FolderTagTreeNewParentKey.Get(), std::weak_ptr<SFolderTagTreeItem>(Folder(parent)));
        event.GetParameters().SetValue(FolderTagTreeNextSiblingKey.Get(), std::weak_ptr<SFolderTagTreeItem>());
        feature->GetFolderTagTree()->NotifyWith(FolderTagTreeMoveRequest.Get(), event);
    };
    Answer(OkCommand.Get());
    move("A:Same", "B");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The target folder already has a folder of that name.");
    EXPECT_TRUE(Folder("A:Same"));
    EXPECT_EQ(FiledNames("A:Same"), "one\n");
    // C has no folder of that name, so the same request goes through. No answer is queued for it,
    // as no box is expected.
    move("A:Same", "C");
    EXPECT_TRUE(Folder("C:Same"));
    EXPECT_EQ(FiledNames("C:Same"), "one\n");
    EXPECT_EQ(FiledNames("A:Same"), "\n");
}

// A move whose catalog unit is not committed (a reader outside the family's lock holds the catalog past
// the busy wait): the folder goes back before the one that followed it, the user hears that nothing was
// stored, and the documents stay filed where they were, in their rows and in their packages.
TEST_F(DocumentFeatureControllerTest, AMoveTheCatalogDoesNotCommitPutsTheFolderBack) {
    Make("one", {"A:Moved"});
    Make("two", {"A:After"});
    Make("three", {"C"});
    Register();
    MakeFeature();
    // The pointer is kept so that the check after the move can tell the same item put back from a
    // new one made under the old name.
    const auto before = Folder("A:Moved");
    ASSERT_TRUE(before);
    MoveWhileCatalogHeld(before, Folder("C"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The change could not be stored: the catalog is in use by another program, or the disk is "
                           "full. Please try again later.");
    EXPECT_EQ(Folder("A:Moved"), before);
    EXPECT_FALSE(Folder("C:Moved"));
    std::string order;
    for (const auto& child : Folder("A")->children) order += U8(*child->title) + ",";
    // A folder put back at the end would give "After,Moved,", so the order shows that its old
    // place was remembered.
    EXPECT_EQ(order, "Moved,After,");
    EXPECT_EQ(FiledNames("A:Moved"), "one\n");
    EXPECT_EQ(FiledNames("C:Moved"), "\n");
    // The package is read by itself because it stores folder tags of its own. If only the catalog
    // rows went back, a later remake of the folder tree from the packages would bring the move up
    // again.
    const SCatalogInfo facts = FactsOf(documents + "/one");
    std::string folders;
    if (facts.folderTags)
        for (const auto& tag : *facts.folderTags) folders += (folders.empty() ? "" : ",") + (tag ? U8(*tag) : "-");
    EXPECT_EQ(folders, "A:Moved") << "the package goes back with the rows";
}

// A move whose documents' packages cannot be written: the documents stay filed where they were and the user
// hears that the change was not stored, instead of the move passing for done.
TEST_F(DocumentFeatureControllerTest, AMoveTheDocumentsPackagesCannotTakeSaysSo) {
    Make("one", {"A:Moved"});
    Make("three", {"C"});
    Register();
    MakeFeature();
    const auto moved = Folder("A:Moved");
    ASSERT_TRUE(moved);
    Answer(OkCommand.Get());
    // The hook is global and throws at the first save step that is reached. It is taken off right
    // after the request, so no later save in the test or the teardown runs into it.
    SetCatalogSaveStepHook([](const char*) { throw ZTException(1, __FILE__, __LINE__, "the package cannot be written"); });
    RequestMove(moved, Folder("C"));
    SetCatalogSaveStepHook(nullptr);
    EXPECT_EQ(FiledNames("A:Moved"), "one\n") << "the rows follow the package";
    EXPECT_EQ(FiledNames("C:Moved"), "\n");
    ASSERT_EQ(messages.size(), 1u) << "the user hears of it";
    EXPECT_EQ(messages[0], "The change could not be stored: the catalog is in use by another program, or the disk is "
                           "full. Please try again later.");
}

TEST_F(DocumentFeatureControllerTest, AFolderTagWhoseDocumentsCouldNotBeReadIsNotDeleted) {
    Make("one", {"Kept"});
    Make("two", {"Kept"});
    Register();
    MakeFeature();
    const std::string names = AllNames();
    ASSERT_EQ(names, "one,two\n");
    const int32_t row = RowOf("Kept");
    ASSERT_GE(row, 0);
    for (const auto& state : testkit::kCatalogStates) {
        SCOPED_TRACE(state.name);
        ZTDocumentModelList listed;
        bool ok = false;
        {
            // The state is held only for this block, so the names read afterwards come from a
            // catalog that can be read again.
            testkit::CatalogStateHold hold(state, testkit::DocumentCatalogPlace("VANDREL", documentCatalog));
            ok = feature->CollectFolderTagDocuments(listed, Folder("Kept"), true);
        }
        // The folder deletion's guard decides on this list: a part of it would let it check only that part.
        EXPECT_TRUE(!ok || listed.size() == 2u) << "a list read part-way: " << listed.size();
        EXPECT_EQ(AllNames(), names);
    }
    // A catalog file another program writes outside the family's lock: the open succeeds, its reads fail.
    const auto busyWait = ZTDBSQLite::GetBusyTimeout();
    ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
    {
        testkit::Sqlite3Holder writer(documentCatalog);
        EXPECT_TRUE(writer.IsHeld());
        // Yes is queued so that, if the question is asked, the user's answer is not what keeps the
        // folder.
        Answer(YesCommand.Get());
        feature->DeleteFolderTag(row);
    }
    ZTDBSQLite::SetBusyTimeout(busyWait);
    EXPECT_TRUE(Folder("Kept")) << "a folder whose documents were not seen";
    EXPECT_EQ(AllNames(), names);
    EXPECT_EQ(FiledNames("Kept"), "one,two\n");
}

TEST_F(DocumentFeatureControllerTest, TheTreeCommandsFollowTheSelection) {
    Make("one", {"A"});
    Make("two", {"B"});
    Register();
    MakeFeature();
    const auto& newItem = ZTMaterialFeatureController::kFolderTreeNewItemCommand;
    const auto& deleteItem = ZTMaterialFeatureController::kFolderTreeDeleteItemCommand;
    const auto& renameItem = ZTMaterialFeatureController::kFolderTreeRenameItemCommand;
    // Row 0 is the all-documents entry: a new folder can be made from there, but it cannot be
    // deleted.
    FolderTagTreeSelectRow(feature->GetFolderTagTree(), 0, 0, false, true);
    EXPECT_EQ(QueryTreeCommand(newItem), 1u);
    EXPECT_EQ(QueryTreeCommand(deleteItem), 0u) << "the all-documents entry is not editable";
    FolderTagTreeSelectRow(feature->GetFolderTagTree(), RowOf("A"), 0, false, true);
    EXPECT_EQ(QueryTreeCommand(deleteItem), 1u);
    EXPECT_EQ(QueryTreeCommand(renameItem), 1u);
    // Two rows selected (the single-selection flag taken off for it).
    FolderTagTreeSetFlags(feature->GetFolderTagTree(), 4);
    // The 4 given here adds the row to the selection, where the 0 used elsewhere selects the row
    // alone; the count of two below depends on it.
    FolderTagTreeSelectRow(feature->GetFolderTagTree(), RowOf("B"), 4, false, true);
    std::vector<int32_t> rows;
    FolderTagTreeGetSelectedRows(feature->GetFolderTagTree(), rows);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto* id : {&newItem, &deleteItem, &renameItem}) EXPECT_EQ(QueryTreeCommand(*id), 0u);
    // The menu of the tree names the three commands.
    std::shared_ptr<ZTMenu> menu;
    GetResourceMenu(menu, 0x220001, GetFrameworkResource());
    ASSERT_TRUE(menu);
    std::vector<uint32_t> commands;
    for (int32_t i = 0; i < menu->GetCount(); ++i) commands.push_back(menu->GetItem(i)->GetCommand());
    // The order is compared as well, so moving an entry in the menu resource makes this fail.
    EXPECT_EQ(commands, (std::vector<uint32_t>{newItem.Get(), deleteItem.Get(), renameItem.Get()}));
}

// A drag event of this process carrying the given documents, on a point of the tree's content; the
// answer plus 10 when the drop effect was set.
uint32_t DragOn(Feature& feature, uint32_t kind, const std::vector<std::shared_ptr<ZTDocumentModel>>& documents,
                const SPoint& point) {
    // Paths and ids are two lists matched by index, so every document adds to both. A null
    // document keeps the made-up path and id, which belong to no document in the catalog.
    auto paths = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    auto ids = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    for (const auto& document : documents) {
        paths->push_back(std::make_shared<ZTString>("C:\\nowhere"));
        ids->push_back(std::make_shared<ZTString>("nothing"));
        if (!document) continue;
        // Overwrites the made-up entry just added, so real and unknown documents can be mixed in
        // one drag.
        document->GetPath(*paths->back());
        document->GetDocumentUuid(*ids->back());
    }
    const auto dragged = EncodeDocumentDragData(paths, ids);
    EXPECT_TRUE(dragged);
    paneltest::UseOwnDrag(dragged);
    // The dragged data come from UseOwnDrag above, so the drag pointer is only the address of a
    // static int and must not be read as a real drag object.
    static const int kDrag = 0;
    ZTDropTargetEventParameter drop(kind);
    drop.SetPlatformDrag(reinterpret_cast<const Legacy::SLegacyDrag*>(&kDrag));
    drop.SetViewLocation(SPointD{double(point.x), double(point.y)});
    ZTEvent event;
    drop.WriteTo(event);
    const uint32_t result = feature.OnFolderTagTreeEvent(event);
    paneltest::OwnDragData().reset();
    // The effect is read back from the event, where the handler left it. So 11 means accepted with
    // the effect set, 1 accepted without it, and 0 refused.
    return result + (ZTDropTargetEventParameter(event).GetEffect() == 2 ? 10 : 0);
}

TEST_F(DocumentFeatureControllerTest, DroppedDocumentsAreFiledOnTheFolderTagOrTheFavourites) {
    Make("one", {"A"});
    Make("two", {"B"}, {"favorite"});
    Make("three", {"C"});
    Register();
    MakeFeature();
    ShowInWindow();
    // The row's rectangle is read from the tree's content view each time it is needed. The point
    // lies 40 to the right of the row's left edge and 6 below its top, inside the row.
    auto at = [&](int32_t row) {
        const auto tree = AsFolderTagTree(ZTScrollView::GetContentView(feature->GetFolderTagTree()));
        const SRect r = tree->GetRows()[size_t(row)]->rowRect;
        return SPoint{r.left + 40, r.top + 6};
    };
    EXPECT_EQ(DragOn(*feature, DragOverEvent.Get(), {nullptr}, at(RowOf("C"))), 0u)
        << "all unknown: never accepted";
    const auto markedRow = [&] {
        return AsFolderTagTree(ZTScrollView::GetContentView(feature->GetFolderTagTree()))->GetHoverRow();
    };
    // One known document among the dragged ones is enough for the tree to accept: 1 for handled
    // plus 10 for the effect.
    EXPECT_EQ(DragOn(*feature, DragOverEvent.Get(), {nullptr, kept[0]}, at(RowOf("C"))), 11u);
    EXPECT_EQ(markedRow(), RowOf("C")) << "the drop mark";
    EXPECT_EQ(DragOn(*feature, DropEvent.Get(), {kept[0], kept[1]}, at(RowOf("C"))), 1u);
    EXPECT_EQ(markedRow(), -1) << "the drop takes the mark away";
    EXPECT_EQ(FiledNames("C"), "one,three,two\n");
    EXPECT_EQ(FiledNames("A"), "\n") << "without Alt the old folder tag goes";
    // With Alt held the folder tag is added to the ones the document has.
    ti::KeyDown(VK_LMENU);
    Settle();
    ASSERT_TRUE(feature->GetFolderTagTree()->IsKeyPressed(Feature::kAddKey1)) << "the Alt key reads held";
    EXPECT_EQ(DragOn(*feature, DropEvent.Get(), {kept[0]}, at(RowOf("A"))), 1u);
    ti::KeyUp(VK_LMENU);
    Settle();
    EXPECT_EQ(FiledNames("A"), "one\n");
    EXPECT_EQ(FiledNames("C"), "one,three,two\n");
    // The document is on both A and C at this point. The drop removes A and keeps C, without
    // filing it on C a second time.
    EXPECT_EQ(DragOn(*feature, DropEvent.Get(), {kept[0]}, at(RowOf("C"))), 1u);
    EXPECT_EQ(FiledNames("A"), "\n") << "a plain drop on a tag it has leaves that tag alone";
    EXPECT_EQ(FiledNames("C"), "one,three,two\n");
    // On the favourites entry: "favorite" in other case is kept as it is.
    const auto favourites = model->GetFolderTagTrees()[1];
    ASSERT_EQ(favourites->kind, 2);
    EXPECT_EQ(DragOn(*feature, DropEvent.Get(), {kept[0], kept[1]}, at(RowOf(favourites))), 1u);
    // "one" had no such tag and gets "Favorite". "two" already had "favorite", which counts as the
    // same tag, so it gets no second row and keeps its spelling.
    EXPECT_EQ(Sql("SELECT d.DocumentName || ':' || t.Title FROM DocumentModifier d JOIN TableSystemTagElementMap m "
                  "ON m.ElementId = d._ZT_ID JOIN SystemTag t ON t._ZT_ID = m.TagId ORDER BY d.DocumentName;"),
              "one:Favorite\ntwo:favorite\n");
}

} // namespace

} // namespace documenttest
