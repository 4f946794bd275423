// The collection detail controller on a real collection package registered in a material catalog on disk:
// it searches the collection's members on the job thread, shows them with their group paths and badges,
// answers the list's requests, moves a member into a group and takes one out after asking the
// information area whether a job still works on it.
#include <gtest/gtest.h>

// The library's package kit names the folder of its oracles, which these tests do not use.
#ifndef QV_LIBRARY_TESTS_DIR
#define QV_LIBRARY_TESTS_DIR "framework/library/tests"
#endif

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialCollectionDetailView.h"
#include "hub/materials/RDMaterialItemInCollectionView.h"
#include "hub/tests/BrowserTestKit.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace collectiondetailcontrollertest {

using materialpackage::MaterialPackageTest;
using packagetest::U16;
using packagetest::U8;
namespace fs = std::filesystem;

// Walks the view tree depth first, a view's own text before its children's, and joins the texts
// without a separator. Callers should therefore search the result for a part and not compare it
// whole. A null view gives an empty string.
std::string TextsOf(const std::shared_ptr<ZTView>& view) {
    if (!view) return "";
    std::string out;
    if (auto text = std::dynamic_pointer_cast<ZTStaticText>(view)) out += U8(text->GetText());
    ZTViewList children;
    view->GetSubviews(children);
    for (const auto& child : children) out += TextsOf(child);
    return out;
}

// What an alert box needs of the headless desktop for the life of one test: the platform application, the
// framework's texts, the modal mode and the window registry; its windows are taken down after.
class AlertDesk {
public:
    AlertDesk() {
        app_.applicationId = ZTString(wintest::kAppId, 38);
        Legacy::SetPlatformApplication(&app_);
        // A ZTException from creating the texts does not stop the set-up. The application name is
        // set by hand right after, whether or not the creation succeeded.
        try {
            CreateFrameworkTexts();
        } catch (const ZTException&) {
        }
        SetFrameworkText(ApplicationNameTextId, ZTString("Quilvane"));
        CreateModalModeManager();
        ZTWindowRegistry::Create();
    }
    ~AlertDesk() {
        // Windows go before the framework that serves them. The list is copied and walked from its
        // end, so destroying a window cannot upset the iteration, and entries without a platform
        // window are passed over.
        if (ZTWindowRegistry* registry = ZTWindowRegistry::Get()) {
            const auto windows = registry->GetAllWindows();
            for (auto it = windows.rbegin(); it != windows.rend(); ++it)
                if ((*it)->GetPlatformWindow()) Legacy::DestroyPlatformWindow((*it)->GetPlatformWindow(), false);
        }
        // The list is empty because the windows were already destroyed above.
        std::vector<Legacy::SPlatformWindow*> none;
        pt::TakeDownFramework(none);
        ZTWindowRegistry::Destroy();
        // The current mode is cleared before its manager is destroyed, so that no pointer to a
        // mode outlives the manager.
        SetCurrentModalMode(nullptr);
        DestroyModalModeManager();
        DestroyFrameworkTexts();
        // The platform holds the address of app_, which dies with this object, so the pointer is
        // withdrawn here.
        Legacy::SetPlatformApplication(nullptr);
    }
    // A copy would run the teardown twice, and the platform application would still point into the
    // first object.
    AlertDesk(const AlertDesk&) = delete;
    AlertDesk& operator=(const AlertDesk&) = delete;

private:
    Legacy::SPlatformApplication app_;
};

// The hub texts the detail shows, told apart by their words.
std::map<uint32_t, std::string> DetailStrings() {
    // Starts from the common hub strings and overrides the ones the detail shows. The badge and
    // group line checks look for these words, for example "Group : Inks:Dot".
    auto strings = browsertest::TestHubStrings();
    strings[0x1b000d] = "Group";
    strings[0x1b000e] = "Cloud";
    strings[0x1b000f] = "Not sent";
    strings[0x1b0010] = "Reserved";
    strings[0x1b0011] = "To upload";
    strings[0x1b0012] = "Local";
    strings[0x1b0013] = "In progress";
    strings[0x1b0016] = "Take out";
    strings[0x1b0018] = "alert-busy";
    return strings;
}

// Fixture with a real catalog on disk, a job thread and a window that is pumped by hand.
// MakeCollection writes and registers the package, MakeController connects the controller to it,
// and ShowAndFill runs the jobs that fill the rows.
class CollectionDetailController : public MaterialPackageTest {
protected:
    void SetUp() override {
        MaterialPackageTest::SetUp();
        dbtest::RegisterPlainSources();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        // The folder has to exist before the manage model at the end of SetUp is given the
        // database paths inside it.
        fs::create_directories(root + "/mdb");
        catalog = root + "/mdb/CatalogMaterial.cmdb";
        folderTags = root + "/mdb/MaterialFolderTag.mfta";

        texttest::EnsureTestFace();
        InstallPlatformServices();
        // Resolution and font size are fixed at 96 and 9 points so that the pixel positions in the
        // drawing test do not depend on the machine. The screen scale is reset afterwards, since a
        // value worked out earlier would ignore the new resolution.
        SPlatformServices s = GetPlatformServices();
        s.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(96, 96); };
        s.getSystemFontPoints = [](int32_t) { return 9.0; };
        SetPlatformServices(s);
        ResetScreenScaleForTesting();
        CreateEventPool();
        window = std::make_unique<apptest::TestMessageWindow>();
        window->runPostedHandlers = true;
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        CreateCursorTable();
        CreateApplicationColors();
        browsertest::InstallPackages({}, DetailStrings());
        // The job thread starts after the event pool and the window; TearDown ends it before
        // either of them goes.
        ZTJobThread::Create();
        rootView = viewtest::TestRootView::Create(1);
        rootView->SetFrame(SRect{0, 0, 640, 480});

        manageModel = ZTMaterialManageModel::Create(Win(catalog), Win(folderTags), Win(common), Win(material));
        manager = manageModel->GetManager();
    }
    void TearDown() override {
        // The order matters: the controller lets go of the set model first, then the models go,
        // and then the job thread, with the services they use still in place.
        DropController();
        setModel.reset();
        manageModel.reset();
        manager.reset();
        if (ZTJobThread::Exists()) {
            // The quit is a request. The window is pumped until the thread has reported its end,
            // and the thread object is destroyed after that.
            ZTJobThread::RequestQuit();
            window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
            ZTJobThread::Destroy();
        }
        // After the job thread: taking the framework down drains the thread's queue.
        desk.reset();
        rootView.reset();
        DestroyApplicationColors();
        DestroyCursorTable();
        DestroyResourceManager();
        DeleteFontManager();
        window.reset();
        DestroyEventPool();
        // Replaces the table that holds the fixed resolution and font size, and resets the scale
        // again so that the next test does not start with this one's.
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
        ReleaseProcessLocks();
        DestroyDBSourceRegistry();
        MaterialPackageTest::TearDown();
    }

    // The collection "set": the groups Inks and Pens, and one member per name in Inks, each an item in its
    // own material group; "reserved" members wait for an upload. The collection and its members are
    // registered in the catalog as the material library registers a catalog of catalogs.
    void MakeCollection(const std::vector<std::string>& members, const std::vector<std::string>& reserved = {},
                        uint32_t contentId = 0) {
        dir = material + "/set";
        fs::create_directories(dir);
        {
            // The block closes this catalog object before the facts are edited and Register opens
            // the same package again.
            ZTCatalogData d;
            ASSERT_TRUE(d.CreateCatalog(Win(dir), U16("set-uuid"), 1, U16("My set"), U16("2.0.2")));
            // With contentId 0 the element keeps what CreateCatalog gave it.
            if (contentId) d.GetCatalogElement()->contentId = U16(std::to_string(contentId));
            auto* inks = d.AddGroup(nullptr, U16("Inks"), U16("group"), false);
            inks->uuid = U16("g-inks");
            auto* pens = d.AddGroup(nullptr, U16("Pens"), U16("group"), false);
            pens->uuid = U16("g-pens");
            // Each name yields a group and an item inside it. "Blot" becomes the group m-Blot
            // under Inks holding the item it-Blot, which is why its group path reads Inks:Blot.
            // The fixed uuids let GroupOf and the SQL below find them.
            for (const std::string& name : members) {
                auto* group = d.AddGroup(inks, U16(name), U16("material"), false);
                group->uuid = U16("m-" + name);
                auto* item = d.AddItem(group, U16(name), U16("tone"), false);
                item->uuid = U16("it-" + name);
                // A reserveId other than zero is what makes the member wait for its upload; the
                // first test sees it as state 4.
                if (std::find(reserved.begin(), reserved.end(), name) != reserved.end()) item->reserveId = 7;
            }
            ASSERT_TRUE(d.Save());
        }
        Write(dir + "/created.dat", "");
        // The empty member name registers the collection itself, as an alias and marked as created
        // here. The members further down are registered with the opposite values: no alias, inside
        // a catalog, not created.
        collection = Register("", 1, 0, 1);
        int n = 0;
        for (const std::string& name : members) {
            // The kind is written before Register, which reads the facts back from the package and
            // hands them to the manager.
            EditFacts(dir, [](SCatalogInfo& info) { info.materialKind = std::make_shared<ZTString>("tone"); },
                      "it-" + name);
            // The creation times count down from the ninth: with Blot and Dot, Blot gets
            // 20200109000000 and Dot 20200108000000, so Blot is listed first. The day's last digit
            // is 9 minus the position, which gives room for ten names.
            members_[name] = Register("it-" + name, 0, 1, 0);
            // Newest first: the first member was created last.
            testkit::Sqlite3(catalog, "UPDATE MaterialModifier SET CreateTime = '2020010" + std::to_string(9 - n++) +
                                          "000000' WHERE MaterialUuid = 'it-" + name + "';\n");
        }
    }
    // Reads the facts of one member, or of the package itself for an empty name, from the folder
    // in dir and adds them to the manager. Failures are recorded without stopping, so the result
    // can be null.
    std::shared_ptr<ZTMaterialModel> Register(const std::string& member, int32_t alias, int32_t inCatalog,
                                              int32_t created) {
        ZTCatalogData d;
        const ZTString path = Win(dir);
        EXPECT_EQ(d.Open(&path, 1, ZTString()), 1);
        SCatalogInfo info;
        EXPECT_EQ(InitCatalogInfo(info), 1);
        EXPECT_EQ(d.ReadCatalogInfo(info, U16(member)), 1) << member;
        auto model = manager->AddMaterial(path, info, 1, alias, inCatalog, created, 0, 0, 0);
        EXPECT_TRUE(model) << member;
        return model;
    }
    // The controller in the window's root view, over a set model of the catalog; what it sends from its
    // view is recorded, and the job query is answered with jobAnswer (none when negative).
    void MakeController() {
        // The view is placed and its handlers connected before the model is set, so that nothing
        // sent from then on is missed.
        controller = RDMaterialCollectionDetailController::Create();
        view = controller->GetView();
        ASSERT_TRUE(view);
        view->SetFrame(SRect{0, 0, 640, 480});
        rootView->AddSubview(view);
        for (const ZTIdentifier* id : {&NotifyCollectionLocate, &NotifyCollectionMaterialOpen, &NotifyCollectionDownload,
                                       &NotifyQueryMaterialJobFree, &NotifyCollectionItemsRemoved})
            view->ConnectSenderHandler(
                [this, id](ZTEvent& e) -> uint32_t {
                    // Described before the answer is written into it, so the record shows the
                    // event as the controller sent it.
                    sent.push_back(Describe(*id, e));
                    // The reply goes back in the event's own parameters. A negative jobAnswer adds
                    // none, which leaves the question unanswered.
                    if (id == &NotifyQueryMaterialJobFree && jobAnswer >= 0)
                        e.GetParameters().SetIntValue(ParamJobFreeResult, jobAnswer);
                    return 1;
                },
                id->Get());
        setModel = ZTMaterialSetModel::Create(manager, ZTMaterialSetAttribute());
        controller->SetModel(setModel);
    }
    void DropController() {
        // TearDown calls this for every test, so having no controller must be harmless. Otherwise
        // the model is taken away while the view still exists, and the view leaves its parent
        // before both are released.
        if (!controller) return;
        controller->SetModel(std::shared_ptr<ZTMaterialSetModel>());
        if (view) view->RemoveFromParent();
        view.reset();
        controller.reset();
    }
    std::string Describe(const ZTIdentifier& id, ZTEvent& e) {
        // The last word covers the one remaining identifier that MakeController connects,
        // NotifyCollectionItemsRemoved. Another connected identifier would need its own word here,
        // or it would be recorded as "removed".
        std::string out = id == NotifyCollectionLocate           ? "locate"
                          : id == NotifyCollectionMaterialOpen   ? "open"
                          : id == NotifyCollectionDownload       ? "download"
                          : id == NotifyQueryMaterialJobFree     ? "job?"
                                                                 : "removed";
        std::shared_ptr<ZTMaterialModel> material;
        if (e.GetParameters().GetValue(ParamCollectionMaterial.Get(), material) && material) {
            ZTString name;
            material->GetName(name);
            out += " " + U8(name);
        }
        ZTString path;
        if (e.GetParameters().GetStringValue(ParamMaterialPath.Get(), path)) out += " " + Unix(path);
        std::shared_ptr<ZTStringList> paths;
        // A list that is present but empty gives "removed []", while a missing list adds no
        // brackets, so the two can be told apart.
        if (e.GetParameters().GetValue(ParamRemovedPaths.Get(), paths) && paths) {
            out += " [";
            for (size_t i = 0; i < paths->size(); ++i) out += (i ? " " : "") + Unix(*(*paths)[i]);
            out += "]";
        }
        return out;
    }
    static std::string Unix(const ZTString& windowsPath) {
        return w32c::ToUnixPath(std::u16string_view(windowsPath.GetBuffer(), size_t(windowsPath.GetLength())), true);
    }
    // Gives null when the scroll view holds some other content. The helpers below use the result
    // unchecked, so they need a controller whose views exist.
    RDMaterialItemInCollectionView* List() {
        return dynamic_cast<RDMaterialItemInCollectionView*>(
            ZTScrollView::GetContentView(controller->GetItemScrollView()).get());
    }
    // Paints the whole list into a recording context and returns its calls as text. Painting has
    // an effect too: visible rows that are not filled yet ask for their content.
    std::vector<std::string> DrawList() {
        controltest::ControlContext context;
        ZTDrawEventParameter p(DrawEvent);
        // The context lives on the stack, so the shared pointer gets a deleter that does nothing.
        // This holds as long as nobody keeps the pointer beyond this call.
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&context, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(List()->GetBounds());
        p.SetDrawFlags(1);
        auto colors = std::make_shared<std::vector<ZTRGBColor>>();
        for (int32_t i = 0; i < 20; ++i) colors->push_back(controltest::Entry(i));
        p.SetColorTable(colors);
        ZTEvent event;
        p.WriteTo(event);
        List()->Draw(event);
        return context.calls;
    }
    void PumpUntilIdle(const char* what) {
        // Both conditions are needed: a restart may be pending at a moment when no job is running,
        // and stopping there would leave the result incomplete.
        window->PumpUntil([&] { return controller->GetRunningJobCount() == 0 && !controller->IsRestartPending(); },
                          what);
    }
    // Shows the collection and fills the visible rows as a first paint asks for them.
    void ShowAndFill() {
        // Two rounds of jobs are needed. The search finds the members, and the paint then makes
        // the visible rows ask for names and paths, which the second wait collects. The recorded
        // drawing itself is not used.
        controller->ShowCollection(collection->GetModifier());
        PumpUntilIdle("the member search");
        DrawList();
        PumpUntilIdle("the rows");
    }
    // The filled rows as "name|group path|state|button flag", in row order.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        // Rows without an item are left out, so the result can be shorter than the list's total
        // count.
        for (int32_t row = 0; row < List()->GetTotalCount(); ++row)
            if (const auto item = List()->FindRow(row))
                out.push_back(U8(item->name) + "|" + U8(item->groupPath) + "|" + std::to_string(item->state) + "|" +
                              std::to_string(item->buttonFlag));
        return out;
    }
    int64_t IdOf(const std::string& name) {
        for (int32_t row = 0; row < List()->GetTotalCount(); ++row)
            if (const auto item = List()->FindRow(row); item && U8(item->name) == name) return item->itemId;
        // Records a failure and returns -1, so the test continues with an id that no row has.
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    void SendFromList(const ZTIdentifier& id, int64_t item, int64_t category = -2) {
        ZTEvent e;
        e.GetParameters().SetInt64Value(ParamCollectionItemId, item);
        // The default of -2 leaves the category parameter out. It cannot be -1, because a test
        // sends that value as an invalid category.
        if (category != -2) e.GetParameters().SetInt64Value(ParamCollectionCategory, category);
        controller->GetItemScrollView()->NotifyWith(id.Get(), e);
    }
    // Opens the package again from disk, so it shows what was saved and not what the controller or
    // its list holds in memory.
    std::string GroupOf(const char* uuid) {
        ZTCatalogData d;
        const ZTString path = Win(dir);
        EXPECT_EQ(d.Open(&path, 1, ZTString()), 1);
        ZTString group;
        d.GetGroupPath(group, U16(uuid));
        return U8(group);
    }
    // Hands over the events recorded since the last call and clears them, so each check covers one
    // step.
    std::vector<std::string> Take() {
        auto out = sent;
        sent.clear();
        return out;
    }

    // Register and GroupOf work on whatever package dir names; the cloud status test points it at
    // one package after another.
    std::string catalog, folderTags, dir;
    std::shared_ptr<ZTMaterialModel> collection;
    std::shared_ptr<ZTMaterialSetModel> setModel;
    std::shared_ptr<RDMaterialCollectionDetailController> controller;
    std::shared_ptr<ZTView> view;
    std::vector<std::string> sent;
    // What the information area replies: 0 for busy, 1 for free and 2 for refused. A negative
    // value gives no reply.
    int32_t jobAnswer = 1;
    // Made by the one test that opens an alert. For the others it stays null and resetting it does
    // nothing.
    std::unique_ptr<AlertDesk> desk;
    std::map<std::string, std::shared_ptr<ZTMaterialModel>> members_;
    std::unique_ptr<apptest::TestMessageWindow> window;
    std::shared_ptr<viewtest::TestRootView> rootView;
    std::shared_ptr<ZTMaterialManageModel> manageModel;
    std::shared_ptr<ZTMaterialManager> manager;
};


TEST_F(CollectionDetailController, ShowsARealCollectionsMembersWithTheirGroupPathsAndBadges) {
    MakeCollection({"Blot", "Dot"}, {"Blot"});
    MakeController();
    ShowAndFill();
    // Newest first; Blot waits for its upload in a writable collection (state 4); both may be taken out.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Blot|Inks:Blot|4|1", "Dot|Inks:Dot|0|1"}));
    EXPECT_EQ(U8(controller->GetHeader().title), "My set");
    EXPECT_EQ(controller->GetHeader().flags[0], 1) << "writable";
    EXPECT_EQ(controller->GetHeader().flags[8], 1) << "made here, not in the cloud";
    std::vector<std::string> categories;
    for (const auto& c : controller->GetCategories()) categories.push_back(U8(c.name));
    EXPECT_EQ(categories, (std::vector<std::string>{"Inks", "Pens"})) << "the groups, not the members' own";

    const auto calls = DrawList();
    // Finds a drawing call that begins with the given text and holds the second text somewhere, so
    // a box and its colour can be checked without spelling out the whole call.
    auto has = [&](const std::string& prefix, const std::string& part) {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) {
            return c.rfind(prefix, 0) == 0 && c.find(part) != std::string::npos;
        });
    };
    // The text column starts at 80, after a margin of 10, a picture of 60 and another 10. The
    // badges end at the picture's lower edge, 70, and are 18 high, so in the first row they reach
    // from 52 to 70.
    const int32_t rowHeight = List()->GetRowHeight(), left = 10 + 60 + 10, base = 10 + 60;
    // The widths come from the list's own measuring, which keeps the expected boxes independent of
    // the test font's metrics.
    const int32_t cloud = List()->MeasureBadge(ZTString("Cloud")), upload = List()->MeasureBadge(ZTString("To upload"));
    const int32_t local = List()->MeasureBadge(ZTString("Local"));
    auto box = [](int32_t l, int32_t t, int32_t r, int32_t b) {
        return "F " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b);
    };
    EXPECT_TRUE(has(box(left, base - 18, left + cloud, base), "61 171 76")) << "Blot's green badge";
    // The second badge begins exactly where the first one ends, with no gap between them.
    EXPECT_TRUE(has(box(left + cloud, base - 18, left + cloud + upload, base), "183 40 44")) << "and its red one";
    // Dot is in the second row, so its box is the same shape moved down by one row height.
    EXPECT_TRUE(has(box(left, rowHeight + base - 18, left + local, rowHeight + base), "77 77 77")) << "Dot's grey badge";
    EXPECT_TRUE(has("Text '" + testkit::Units(ZTString("Group : Inks:Dot")) + "'", "")) << "Dot's group line";
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Face", 0) == 0; }))
        << "the take-out buttons";
}

TEST_F(CollectionDetailController, HeaderClicksAndOpenedMembersAreSentWithTheirMaterial) {
    MakeCollection({"Blot"});
    MakeController();
    ZTEvent early;
    // A result of 1 with nothing recorded: the controller takes the click, but without a
    // collection it has no material to send on.
    EXPECT_EQ(controller->GetDetailView()->NotifyWith(NotifyCollectionDetailOpen.Get(), early), 1u)
        << "handled while no collection is shown";
    EXPECT_TRUE(Take().empty());
    ShowAndFill();
    for (const ZTIdentifier* id : {&NotifyCollectionDetailLocate, &NotifyCollectionDetailOpen, &NotifyCollectionDetailStatus}) {
        ZTEvent e;
        controller->GetDetailView()->NotifyWith(id->Get(), e);
    }
    SendFromList(NotifyCollectionItemOpen, IdOf("Blot"));
    // No member has this id. The expected list below ends with "open Blot", so the request was
    // dropped.
    SendFromList(NotifyCollectionItemOpen, 999999);
    EXPECT_EQ(Take(), (std::vector<std::string>{"locate My set", "open My set", "download My set", "open Blot"}));
}

TEST_F(CollectionDetailController, AMemberMovesOnlyIntoAnExistingCategoryAndLandsThere) {
    MakeCollection({"Blot"});
    MakeController();
    ShowAndFill();
    const int64_t blot = IdOf("Blot");
    const std::string before = Read(dir + "/catalog.xml");
    const int64_t count = int64_t(controller->GetCategories().size());
    // With Inks and Pens the valid indexes are 0 and 1, so -1 and 2 lie just outside on either
    // side.
    for (int64_t index : {int64_t(-1), count}) SendFromList(NotifyCollectionItemMove, blot, index);
    // Here the category is valid and the member is unknown, the other way a move can be refused.
    SendFromList(NotifyCollectionItemMove, 999999, 1);
    EXPECT_EQ(Read(dir + "/catalog.xml"), before) << "nothing written";
    SendFromList(NotifyCollectionItemMove, blot, 1);
    // The member's own group is what moves, and the item goes along inside it: m-Blot now lies
    // directly in Pens, and it-Blot is found under Pens:Blot.
    EXPECT_EQ(GroupOf("m-Blot"), "Pens") << "read back from the saved catalog";
    EXPECT_EQ(GroupOf("it-Blot"), "Pens:Blot");
}

TEST_F(CollectionDetailController, TakingOutAsksWhetherAJobWorksOnTheMember) {
    MakeCollection({"Blot", "Dot"});
    MakeController();
    ShowAndFill();
    const int64_t blot = IdOf("Blot");
    // Members have no folder of their own, so the job question and the removal both carry the path
    // of the collection's package.
    const std::string path = Unix(Win(dir));

    // Busy: the alert, nothing removed.
    jobAnswer = 0;
    std::vector<std::string> alerts;
    // The alert needs the modal mode and the window registry, so the desk must stand before the
    // button is sent.
    desk = std::make_unique<AlertDesk>();
    {
        testkit::ScriptedModal modal;
        // The script receives the platform record alone; the registry is searched for the window
        // that belongs to it, to read the texts before the box is closed.
        modal.Then([&](Legacy::SPlatformWindow* record) {
            for (const auto& w : ZTWindowRegistry::Get()->GetAllWindows())
                if (w->GetPlatformWindow() == record) alerts.push_back(TextsOf(w->GetContentView()));
            Legacy::EndModalLoop(record, 1);
        });
        SendFromList(NotifyCollectionItemButton, blot);
    }
    // Must stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("alert-busy"), std::string::npos) << alerts[0];
    EXPECT_EQ(Take(), (std::vector<std::string>{"job? " + path}));
    EXPECT_EQ(Rows().size(), 2u);

    // Refused: silently nothing.
    jobAnswer = 2;
    // The scripted modal has gone out of scope, so nothing here would answer a box.
    SendFromList(NotifyCollectionItemButton, blot);
    EXPECT_EQ(Take(), (std::vector<std::string>{"job? " + path}));
    EXPECT_EQ(Rows().size(), 2u);

    // Free: the row goes and the path is sent on.
    jobAnswer = 1;
    SendFromList(NotifyCollectionItemButton, blot);
    EXPECT_EQ(Take(), (std::vector<std::string>{"job? " + path, "removed [" + path + "]"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Dot|Inks:Dot|0|1"}));
    // The member has left the set model as well, not just the visible list.
    EXPECT_EQ(setModel->IndexOf(int32_t(blot)), -1);

    // A member the set does not know: no question, an empty list.
    SendFromList(NotifyCollectionItemButton, 999999);
    EXPECT_EQ(Take(), (std::vector<std::string>{"removed []"}));
}

TEST_F(CollectionDetailController, AThumbnailRequestHoldingAnImageIsLeftAsItIs) {
    MakeCollection({"Blot"});
    MakeController();
    ShowAndFill();
    auto request = std::make_shared<SMaterialItemInCollectionRequestThumbnail>();
    request->width = request->height = 60;
    request->image = std::make_shared<SCollectionItemImage>();
    // The image is empty; what counts is its identity. A picture loaded by the controller would be
    // another object, and the comparison at the end would fail.
    const auto held = ZTVOffscreen::Create();
    request->image->image = held;
    ZTEvent e;
    e.GetParameters().SetInt64Value(ParamCollectionItemId, IdOf("Blot"));
    e.GetParameters().SetValue(ParamCollectionItemThumbnailRequest.Get(), request);
    EXPECT_EQ(controller->GetItemScrollView()->NotifyWith(NotifyCollectionItemThumbnailRequest.Get(), e), 1u);
    EXPECT_EQ(request->image->image, held);
}

TEST_F(CollectionDetailController, AModelSetBeforeTheViewsStillReachesTheList) {
    MakeCollection({"Blot", "Dot"});
    controller = RDMaterialCollectionDetailController::Create();
    setModel = ZTMaterialSetModel::Create(manager, ZTMaterialSetAttribute());
    // The reverse of MakeController's order: the model arrives before GetView has been called, so
    // the list has to pick it up once it exists.
    controller->SetModel(setModel);
    view = controller->GetView();
    view->SetFrame(SRect{0, 0, 640, 480});
    rootView->AddSubview(view);
    ShowAndFill();
    ASSERT_EQ(Rows().size(), 2u);
    // The entry is removed from the set model directly, without any event from the list. That the
    // row disappears shows that the list is listening to this model.
    setModel->RemoveEntries(ZTMaterialIdList{int32_t(IdOf("Blot"))}, 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Dot|Inks:Dot|0|1"}));
}

TEST_F(CollectionDetailController, ACollectionThatIsItselfAMemberIsSearchedButLeavesTheHeader) {
    MakeCollection({"Blot", "Dot"});
    MakeController();
    ShowAndFill();
    ASSERT_EQ(U8(controller->GetHeader().title), "My set");
    // The member's row names the collection's catalog: its members are searched again.
    controller->ShowCollection(members_["Dot"]->GetModifier());
    PumpUntilIdle("the member search");
    DrawList();
    PumpUntilIdle("the rows");
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(U8(controller->GetHeader().title), "My set") << "the header stays as it was";
    EXPECT_EQ(controller->GetCollection(), members_["Dot"]);
}

TEST_F(CollectionDetailController, TheCloudStatusOfRegisteredCollections) {
    // alias 101 (a cloud placeholder), 1 and 0 by Created and the catalog row's content id: 2, 3, 1, 0.
    // The alias codes are the ones the library registers such packages with.
    const struct {
        const char* name;
        int32_t typeCode, alias;
        bool husk, created;
        uint32_t contentId;
        int32_t status;
    } cases[] = {{"husk", 1, 101, true, true, 40, 2},  {"full", 1, 1, false, true, 41, 3},
                 {"still", 1, 1, false, true, 0, 1},   {"plain", 0, 0, false, true, 42, 0},
                 {"old", 1, 1, false, false, 43, 0}};
    // One controller shows all five in turn, so each status also has to replace the one before it.
    MakeController();
    for (const auto& c : cases) {
        const std::string folder = material + "/" + c.name;
        MakePackage(folder, c.name, c.typeCode);
        EditFacts(folder, [&](SCatalogInfo& info) { info.materialKind = std::make_shared<ZTString>("catalog"); });
        if (c.contentId) {
            // The content id is saved to the package before Register reads it, and the block
            // closes this catalog object first.
            ZTCatalogData d;
            const ZTString path = Win(folder);
            ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
            d.GetCatalogElement()->contentId = U16(std::to_string(c.contentId));
            ASSERT_TRUE(d.Save());
        }
        if (c.husk) Write(folder + "/cloud_husk.dat", "");
        if (c.created) Write(folder + "/created.dat", "");
        // Register takes its package from dir, so it must be redirected before the call.
        dir = folder;
        auto registered = Register("", c.alias, 0, c.created);
        ASSERT_TRUE(registered) << c.name;
        controller->ShowCollection(registered->GetModifier());
        PumpUntilIdle("the search");
        // flags[8] is the same header flag that the first test expects to be 1 for a collection
        // made here and not in the cloud.
        EXPECT_EQ(controller->GetHeader().flags[8], c.status) << c.name;
    }
}

} // namespace collectiondetailcontrollertest
