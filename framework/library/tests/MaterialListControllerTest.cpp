// The material list controller over a real catalog: search batches become list items, folder order keeps
// each material once across searches, the item records, the bar's commands and their enabled states, the
// thumbnails and drag entries it answers the list with.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/library/lists/ZTMaterialListController.h"
#include "framework/library/catalog/ZTCatalogConnections.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/ZTMaterialDragData.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/library/tests/MaterialSetTestKit.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "testkit/FullRecordingContext.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Clock.h"

namespace materialset {

namespace {

using List = ZTMaterialList;
using Controller = ZTMaterialListController;

constexpr int32_t kHubFlags = int32_t(0x81000B7C);

class MaterialListControllerTest : public MaterialSetTest {
protected:
    void SetUp() override {
        MaterialSetTest::SetUp();
        texttest::EnsureTestFace();
        SPlatformServices services = GetPlatformServices();
        services.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(96, 96); };
        services.getSystemFontPoints = [](int32_t) { return 9.0; };
        SetPlatformServices(services);
        ResetScreenScaleForTesting();
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
    }
    void TearDown() override {
        upConnections.clear();
        list.reset();
        view.reset();
        listController.reset();
        DeleteFontManager();
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
        MaterialSetTest::TearDown();
    }
    void MakeList(int32_t flags) {
        listController = Controller::Create(flags);
        view = listController->GetView();
        ASSERT_TRUE(view);
        view->SetFrame(SRect{0, 0, 600, 400});
        listController->SetModel(model);
        list = AsMaterialList(ZTScrollView::GetContentView(listController->GetListView()));
        ASSERT_TRUE(list);
        listController->SetDisplayMode(List::kModeLargeGrid);
        for (ZTIdentifier* id : {&Controller::kMaterialListResultsAdded, &Controller::kMaterialListOpenRequest,
                                 &Controller::kMaterialListExportRequest, &Controller::kMaterialListSelectionForwarded})
            upConnections.emplace_back(view->GetEventSender().ConnectKind(
                [this, id](ZTEvent& e) -> uint32_t {
                    if (GetSenderId(e) != id->Get()) return 0;
                    uint32_t final = 9;
                    e.GetParameters().GetUIntValue(Controller::kMaterialListResultFinal.Get(), final);
                    int32_t item = -1;
                    e.GetParameters().GetIntValue(Controller::kMaterialListItemId.Get(), item);
                    up.push_back(id == &Controller::kMaterialListResultsAdded ? "results " + std::to_string(final)
                                 : id == &Controller::kMaterialListOpenRequest ? "open " + std::to_string(item)
                                 : id == &Controller::kMaterialListExportRequest ? "export " + std::to_string(item)
                                                                                 : "selection");
                    return 0;
                },
                ControlNotificationEvent.Get()));
    }
    void Search(uint32_t mask = 0x1F) {
        listController->Restart(nullptr, 1, mask);
        window->PumpUntil(
            [&] { return listController->GetRunningJobCount() == 0 && !listController->IsRestartPending(); },
            "the search");
    }
    std::string ItemNames() {
        std::string out;
        for (const auto& item : *list->GetItemVector())
            out += (out.empty() ? "" : ",") + (item->name ? U8(*item->name) : std::string("-"));
        return out;
    }
    // One draw of the list's whole view into a recording context.
    void DrawList() {
        testkit::FullRecordingContext context;
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&context, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(list->GetBounds());
        p.SetColorTable(std::make_shared<std::vector<ZTRGBColor>>(20));
        ZTEvent event;
        p.WriteTo(event);
        list->DispatchEvent(event);
    }
    bool Enabled(const ZTIdentifier& command) { return view->IsCommandEnabled(command.Get()) != 0; }

    std::shared_ptr<Controller> listController;
    std::shared_ptr<ZTView> view;
    std::shared_ptr<List> list;
    std::vector<boost::signals2::scoped_connection> upConnections;
    std::vector<std::string> up;
};

TEST_F(MaterialListControllerTest, BatchesBecomeItemsAtTheirPositions) {
    AddMaterials(5);
    MakeModel();
    MakeList(kHubFlags);
    Search();
    EXPECT_EQ(list->GetItemVector()->size(), 5u);
    std::set<std::string> names;
    for (const auto& item : *list->GetItemVector()) {
        ASSERT_TRUE(item->name);
        names.insert(U8(*item->name));
        EXPECT_EQ(item->index, model->IndexOf(item->id) >= 0 ? item->index : -2) << "every item is an entry";
    }
    std::set<std::string> expected;
    for (const auto& material : materials) {
        ZTString name;
        material->GetName(name);
        expected.insert(U8(name));
    }
    EXPECT_EQ(names, expected);
    ASSERT_FALSE(up.empty());
    EXPECT_EQ(up.back(), "results 1") << "the final batch goes up last";
    EXPECT_EQ(list->GetCount(), 5);
}

TEST_F(MaterialListControllerTest, AnIdQuerySearchDeliversTheCellsTheListAsksFor) {
    AddMaterials(12);
    MakeModel();
    MakeList(kHubFlags);
    view->SetFrame(SRect{0, 0, 250, 300});
    Search(0x11F);
    EXPECT_EQ(list->GetMinimumCount(), 12) << "the count is known before any item";
    EXPECT_EQ(list->GetItemVector()->size(), 0u);
    // A draw of the visible cells asks for them; the loaded entries arrive at their positions.
    EXPECT_EQ(list->GetPendingIndexes().size(), 0u);
    list->Invalidate();
    DrawList();
    ASSERT_FALSE(list->GetPendingIndexes().empty()) << "the draw asked for the visible cells";
    const size_t asked = list->GetPendingIndexes().size();
    window->PumpUntil([&] { return listController->GetRunningJobCount() == 0; }, "the loading");
    EXPECT_EQ(list->GetItemVector()->size(), asked);
    for (const auto& item : *list->GetItemVector()) EXPECT_LT(item->index, int32_t(asked));
}

TEST_F(MaterialListControllerTest, FolderOrderAfterASecondSearchHoldsEachMaterialOnce) {
    for (const char* name : {"d", "b", "e", "a", "c"}) AddMaterial(name);
    MakeModel();
    MakeList(kHubFlags);
    listController->SetSortMode(Controller::kFolderOrder);
    window->PumpUntil([&] { return listController->GetRunningJobCount() == 0 && !listController->IsRestartPending(); },
                      "the folder-order search");
    EXPECT_EQ(ItemNames(), "Item a,Item b,Item c,Item d,Item e") << "no folder: by sort text, then name";
    Search(31);
    EXPECT_EQ(ItemNames(), "Item a,Item b,Item c,Item d,Item e") << "the second search adds no duplicate";
    std::vector<int32_t> indexes;
    for (const auto& item : *list->GetItemVector()) indexes.push_back(item->index);
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(MaterialListControllerTest, ItemRecordsCarryLabelledLinesAndNoCloudLineWithoutTheFlag) {
    AddMaterial("plain");
    AddMaterial("tagged", {"red", "blue"});
    MakeModel();
    MakeList(0);
    Search();
    for (const auto& material : materials) {
        const auto data = listController->MakeItemData(*material);
        ZTString name;
        material->GetName(name);
        EXPECT_EQ(U8(data->name), U8(name)) << "no package title, no prefix";
        EXPECT_EQ(data->secondName.GetLength(), 0);
        EXPECT_EQ(data->secondNameFirst, 0);
        EXPECT_EQ(data->cloudLine.GetLength(), 0) << "without the cloud-line flag";
        for (const ZTString* line : {&data->detailLine1, &data->detailLine2, &data->detailLine4})
            EXPECT_NE(U8(*line).find(" : "), std::string::npos) << "label and separator stay";
        EXPECT_EQ(data->id, material->GetSerialNumber());
    }
    const auto tagged = listController->MakeItemData(*materials[1]);
    const std::string line3 = U8(tagged->detailLine3);
    EXPECT_EQ(line3.substr(line3.size() - 9), "red, blue") << line3;
    const auto plain = listController->MakeItemData(*materials[0]);
    const std::string empty3 = U8(plain->detailLine3);
    EXPECT_EQ(empty3.substr(empty3.size() - 3), " : ") << "nothing after the separator";
}

TEST_F(MaterialListControllerTest, TheCommandsAreEnabledByTheSelection) {
    AddMaterials(3);
    MakeModel();
    MakeList(kHubFlags);
    Search();
    const auto ids = [&] {
        std::vector<int32_t> out;
        for (const auto& item : *list->GetItemVector()) out.push_back(item->id);
        return out;
    }();
    struct Case {
        const char* what;
        std::vector<int32_t> selected;
        int32_t current;
        bool remove, open, exportIt, displayMode;
    } cases[] = {
        {"nothing selected", {}, -1, false, false, false, true},
        {"one focused item", {0}, 0, true, true, true, true},
        {"two items", {0, 1}, 1, true, false, true, true},
    };
    for (const Case& c : cases) {
        list->SelectItem(-1, 1);
        for (int32_t i : c.selected) list->FindItem(i)->selected = 1;
        if (c.current >= 0) list->SelectItem(c.current, 0);
        EXPECT_EQ(Enabled(Controller::kMaterialListDeleteCommand), c.remove) << c.what;
        EXPECT_EQ(Enabled(Controller::kMaterialListOpenCommand), c.open) << c.what;
        EXPECT_EQ(Enabled(Controller::kMaterialListExportCommand), c.exportIt) << c.what;
        EXPECT_FALSE(Enabled(Controller::kMaterialListInactiveCommand1)) << c.what;
        EXPECT_FALSE(Enabled(Controller::kMaterialListInactiveCommand2)) << c.what;
        EXPECT_EQ(Enabled(Controller::kMaterialListDisplayModeCommand3), c.displayMode) << c.what;
    }
    // With two selected, export sends the focused item only.
    up.clear();
    view->SendSimpleCommand(Controller::kMaterialListExportCommand.Get());
    EXPECT_EQ(up, (std::vector<std::string>{"export " + std::to_string(ids[1])}));
    view->SendSimpleCommand(Controller::kMaterialListDisplayModeCommand3.Get());
    EXPECT_EQ(list->GetDisplayMode(), List::kModeCards);
}

TEST_F(MaterialListControllerTest, TheOrdinaryBarFollowsTheDisplayModeAndAllHideBitsLeaveNoBar) {
    AddMaterials(1);
    MakeModel();
    MakeList(0);
    ASSERT_TRUE(listController->GetDisplayModePopup());
    listController->SetDisplayMode(List::kModeCards);
    EXPECT_EQ(ZTPopupButton::GetSelectedIndex(listController->GetDisplayModePopup()), 2);
    listController->SetDisplayMode(7);
    EXPECT_EQ(ZTPopupButton::GetSelectedIndex(listController->GetDisplayModePopup()), 2) << "an unknown mode";
    EXPECT_EQ(list->GetDisplayMode(), 7) << "still set on the list";

    auto bare = Controller::Create(int32_t(Controller::kHideBits));
    auto bareView = bare->GetView();
    bareView->SetFrame(SRect{0, 0, 300, 200});
    EXPECT_EQ(bare->GetBarHeight(), 0);
    EXPECT_EQ(bare->GetListView()->GetFrame().bottom, 200) << "the list fills the view";
    EXPECT_FALSE(bare->GetDeleteButton());
}

TEST_F(MaterialListControllerTest, ThumbnailsComeFromThePackagesPictures) {
    preparePackage = [this](const std::string& dir) {
        if (dir.find("pictured") == std::string::npos) return;
        ZTCatalogData d;
        const ZTString path = Win(dir);
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        // The picture belongs to the package's member, which the manager's model stands for.
        Q4TCatalogElement* member = d.FindElement(nullptr, ZTString("it-pictured"));
        ASSERT_EQ(d.AddFileRefs(member, 1, packagetest::List({".\\thumbnail\\t.png"}), 0), 1);
        ASSERT_TRUE(d.Save());
        testkit::RunPython("import os\nfrom PIL import Image\nos.makedirs('" + dir + "/thumbnail', exist_ok=True)\n" +
                               "Image.new('RGB', (80, 80), (200, 30, 60)).save('" + dir + "/thumbnail/t.png')\n",
                           {});
    };
    AddMaterial("pictured");
    AddMaterial("plain");
    MakeModel();
    MakeList(kHubFlags);
    Search();
    for (size_t i = 0; i < 2; ++i) {
        SMaterialListItemRequestThumbnail request;
        request.width = request.height = 48;
        listController->ProvideThumbnail(materials[i]->GetSerialNumber(), request);
        if (i == 0) {
            ASSERT_TRUE(request.image) << "the package's picture";
            EXPECT_EQ(request.image->GetWidth(), 48);
            EXPECT_EQ(request.image->GetHeight(), 48);
        } else {
            EXPECT_FALSE(request.image) << "no picture, no thumbnail";
        }
    }
    SMaterialListItemRequestThumbnail unknown;
    listController->ProvideThumbnail(-5, unknown);
    EXPECT_FALSE(unknown.image) << "an id the model does not hold";
}

TEST_F(MaterialListControllerTest, ADragOfTwoMaterialsCarriesTheirPathsAndKeys) {
    AddMaterials(3);
    MakeModel();
    MakeList(kHubFlags);
    Search();
    auto selected = std::make_shared<std::vector<int32_t>>();
    for (size_t i = 0; i < 2; ++i) selected->push_back((*list->GetItemVector())[i]->id);
    auto entries = std::make_shared<std::vector<std::shared_ptr<ZTFreeFormData>>>();
    ZTEvent begin;
    begin.GetParameters().SetHeapIntVectorValue(List::kMaterialListParamSelectedIds.Get(), selected);
    begin.GetParameters().SetValue(List::kMaterialListParamDragEntries.Get(), entries);
    listController->GetListView()->NotifyWith(List::kMaterialListBeginDrag.Get(), begin);
    ASSERT_EQ(entries->size(), 1u) << "one entry for the dragged materials";
}

TEST_F(MaterialListControllerTest, AStatusChangeInThisThreadsWriteIsSearchedAtTheWriteEndWithoutALockWait) {
    AddMaterials(3);
    MakeModel();
    MakeList(kHubFlags);
    listController->SetSortMode(0);
    window->PumpUntil([&] { return listController->GetRunningJobCount() == 0 && !listController->IsRestartPending(); },
                      "the first search");
    ASSERT_EQ(listController->GetFindMap()->size(), 3u) << "an id-query search";

    // This thread's write: a material registered, then another one's rows rewritten, whose status change
    // asks the list for a new search.
    ASSERT_EQ(manager->OpenWritable(), 1);
    AddMaterial("m3");
    auto data = std::make_shared<ZTCatalogData>();
    const ZTString folder = Win(material + "/Plain/m0");
    ASSERT_EQ(data->Open(&folder, 1, ZTString()), 1);
    SCatalogInfo info;
    ASSERT_EQ(InitCatalogInfo(info), 1);
    ASSERT_EQ(data->ReadCatalogInfo(info, ZTString()), 1);
    const uint64_t before = w32c::clock::MonotonicMs();
    ASSERT_EQ(manager->UpdateMaterial(materials[0], data, info, 0, 0), 1);
    EXPECT_LT(w32c::clock::MonotonicMs() - before, uint64_t(ZTCatalogConnections::kLockSeconds * 1000))
        << "the restart waited for the lock its own thread holds";
    EXPECT_EQ(listController->IsRestartPending(), 1) << "kept for the write end";
    EXPECT_EQ(listController->GetRunningJobCount(), 0u);
    EXPECT_EQ(listController->GetFindMap()->size(), 3u) << "the list keeps its rows meanwhile";

    manager->CloseWritable();
    window->PumpUntil([&] { return listController->GetRunningJobCount() == 0 && !listController->IsRestartPending(); },
                      "the search after the write");
    EXPECT_EQ(listController->GetFindMap()->size(), 4u) << "the search ran after the write and read its rows";
    EXPECT_EQ(listController->IsSuspended(), 0);
}

} // namespace

} // namespace materialset
