// The back buttons of the material and project pages: by the page shown and the one it came from, with
// the openers scripted and the leave confirmation refused where a row asks.
#include <gtest/gtest.h>

#include "hub/tests/InfoAreaTestKit.h"
#include "testkit/ScriptedModal.h"

namespace {

using namespace infoareatest;

// Records the openers the back buttons call, answering with the row's result.
class BackProbe : public ProbeController {
public:
    int32_t OpenProjectPage(int32_t kind, int32_t keep, const ZTString& target) override {
        opened.push_back("project:" + std::to_string(kind) + ":" + std::to_string(keep) + ":" + U(target));
        return result;
    }
    int32_t OpenMaterialIndexPage(int32_t kind) override {
        opened.push_back("index:" + std::to_string(kind));
        return result;
    }
    int32_t ConfirmLeavePage(int32_t) override { return mayLeave ? 1 : 0; }
    std::vector<std::string> opened;
    int32_t result = 1;
    bool mayLeave = true;
};

class InfoAreaBackNavigationTest : public InfoAreaTest {
protected:
    std::shared_ptr<BackProbe> Probe() {
        probe_ = std::make_shared<BackProbe>();
        ZTController::CompleteCreation(probe_);
        auto view = probe_->GetView();
        view->SetFrame(SRect{0, 0, 700, 500});
        view->SetVisible(true);
        window_->AddSubview(view);
        Pump();
        return probe_;
    }
    void TearDown() override {
        probe_.reset();
        DestroyIconKindTable();
        InfoAreaTest::TearDown();
    }
    std::shared_ptr<BackProbe> probe_;
};

TEST_F(InfoAreaBackNavigationTest, BackTable) {
    for (const char* name : {"start_fanzine_index.html", "start_kindle_index.html", "start_epub_index.html"})
        browsertest::WriteText(pages_ + "/" + name, "<html></html>");
    PrepareAlertBoxes();
    auto strings = browsertest::TestHubStrings();
    strings[0x160001] = "The material page could not be shown.";
    strings[0x160060] = "The document's data is missing.";
    browsertest::InstallPackages({}, strings);
    // side: "material" or "project"; opens: the openers called, "," between; page: the start page
    // jumped to; shown: the page kind the area was asked to show (0 none); kept: whether the work context
    // is still there afterwards.
    const auto rows = CaseTable(R"([
      {"side": "material", "mode": 1, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "index:2", "alert": 0, "page": "", "after": 1, "shown": 0, "kept": 1},
      {"side": "material", "mode": 3, "sub": 0, "target": "", "result": 0, "leave": 1, "opens": "index:2", "alert": 1, "page": "", "after": 3, "shown": 0, "kept": 1},
      {"side": "material", "mode": 2, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 0, "shown": 5, "kept": 0},
      {"side": "material", "mode": 2, "sub": 0, "target": "", "result": 1, "leave": 0, "opens": "", "alert": 0, "page": "", "after": 0, "shown": 0, "kept": 0},
      {"side": "material", "mode": 6, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 6, "shown": 0, "kept": 1},
      {"side": "project", "mode": 6, "sub": 7, "target": "", "result": 1, "leave": 1, "opens": "project:7:0:", "alert": 0, "page": "", "after": 6, "shown": 0, "kept": 1},
      {"side": "project", "mode": 6, "sub": 7, "target": "", "result": 7, "leave": 1, "opens": "project:7:0:", "alert": 1, "page": "", "after": 6, "shown": 0, "kept": 1},
      {"side": "project", "mode": 6, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 0, "shown": 4, "kept": 0},
      {"side": "project", "mode": 7, "sub": 3, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 0, "shown": 4, "kept": 0},
      {"side": "project", "mode": 7, "sub": 3, "target": "", "result": 1, "leave": 0, "opens": "", "alert": 0, "page": "", "after": 0, "shown": 0, "kept": 0},
      {"side": "project", "mode": 8, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 0, "shown": 4, "kept": 0},
      {"side": "project", "mode": 8, "sub": 10, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 10, "shown": 0, "kept": 0},
      {"side": "project", "mode": 8, "sub": 7, "target": "", "result": 1, "leave": 1, "opens": "project:7:0:", "alert": 0, "page": "", "after": 8, "shown": 0, "kept": 1},
      {"side": "project", "mode": 9, "sub": 8, "target": "", "result": 7, "leave": 1, "opens": "project:8:0:", "alert": 1, "page": "", "after": 9, "shown": 0, "kept": 1},
      {"side": "project", "mode": 10, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "start_fanzine_index.html", "after": 0, "shown": 0, "kept": 1},
      {"side": "project", "mode": 11, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 0, "shown": 4, "kept": 0},
      {"side": "project", "mode": 11, "sub": 12, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 12, "shown": 0, "kept": 0},
      {"side": "project", "mode": 11, "sub": 7, "target": "", "result": 1, "leave": 1, "opens": "project:7:0:", "alert": 0, "page": "", "after": 11, "shown": 0, "kept": 1},
      {"side": "project", "mode": 12, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "start_kindle_index.html", "after": 0, "shown": 0, "kept": 1},
      {"side": "project", "mode": 13, "sub": 11, "target": "kindleIndex", "result": 1, "leave": 1, "opens": "project:11:0:", "alert": 0, "page": "", "after": 11, "shown": 0, "kept": 1},
      {"side": "project", "mode": 13, "sub": 7, "target": "projectKindle", "result": 7, "leave": 1, "opens": "project:11:0:", "alert": 1, "page": "", "after": 7, "shown": 0, "kept": 1},
      {"side": "project", "mode": 13, "sub": 11, "target": "startKindle", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "start_kindle_index.html", "after": 0, "shown": 0, "kept": 1},
      {"side": "project", "mode": 13, "sub": 11, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 13, "shown": 0, "kept": 1},
      {"side": "project", "mode": 13, "sub": 11, "target": "StartKindle", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 13, "shown": 0, "kept": 1},
      {"side": "project", "mode": 14, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 0, "shown": 4, "kept": 0},
      {"side": "project", "mode": 14, "sub": 15, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 15, "shown": 0, "kept": 0},
      {"side": "project", "mode": 14, "sub": 8, "target": "", "result": 1, "leave": 1, "opens": "project:7:0:", "alert": 0, "page": "", "after": 14, "shown": 0, "kept": 1},
      {"side": "project", "mode": 15, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "start_epub_index.html", "after": 0, "shown": 0, "kept": 1},
      {"side": "project", "mode": 16, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 0, "shown": 4, "kept": 0},
      {"side": "project", "mode": 16, "sub": 14, "target": "", "result": 1, "leave": 1, "opens": "project:7:0:", "alert": 0, "page": "", "after": 16, "shown": 0, "kept": 1},
      {"side": "project", "mode": 2, "sub": 0, "target": "", "result": 1, "leave": 1, "opens": "", "alert": 0, "page": "", "after": 2, "shown": 0, "kept": 1}
    ])");
    ASSERT_EQ(rows.size(), 31u);
    testkit::ScriptedModal script;
    for (auto row : rows) {
        SCOPED_TRACE(row["side"] + " mode " + row["mode"] + " from " + row["sub"] + " target " + row["target"] +
                     " result " + row["result"] + " leave " + row["leave"]);
        auto c = Probe();
        c->result = std::stoi(row["result"]);
        c->mayLeave = row["leave"] == "1";
        c->pageMode = std::stoi(row["mode"]);
        c->pageSubMode = std::stoi(row["sub"]);
        c->previewBackTarget = Z(row["target"]);
        c->workCatalog = std::make_shared<ZTCatalogData>();
        c->workPath = Z("C:\\pkg");
        c->localPageFolder = Z("C:\\page");
        int alerts = 0;
        if (row["alert"] == "1")
            script.Then([&alerts](Legacy::SPlatformWindow* record) {
                ++alerts;
                Legacy::EndModalLoop(record, 1);
            });
        bridge_.ClearRecord();
        if (row["side"] == "material")
            c->GoBackFromMaterialPage();
        else
            c->GoBackFromProjectPage();
        Pump();
        std::string opens;
        for (const auto& o : c->opened) opens += (opens.empty() ? "" : ",") + o;
        EXPECT_EQ(opens, row["opens"]);
        EXPECT_EQ(alerts, std::stoi(row["alert"]));
        EXPECT_EQ(c->pageMode, std::stoi(row["after"]));
        EXPECT_EQ(c->GetShownPage(), std::stoi(row["shown"]));
        EXPECT_EQ(bool(c->workCatalog), row["kept"] == "1");
        if (row["kept"] == "0") {
            EXPECT_TRUE(c->localPageFolder.GetLength() == 0);
        }
        if (row["page"].empty()) {
            EXPECT_TRUE(Jumps().empty());
        } else {
            EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl(row["page"])});
            ASSERT_TRUE(c->GetPageView());
            EXPECT_TRUE(c->GetPageView()->IsVisible());
        }
    }
}

} // namespace

namespace {

using namespace infoareatest;

// The preview-tool page needs no package; every other project page refuses without one and leaves the
// page as it was.
TEST_F(InfoAreaTest, PreviewToolPageOpensWithoutAPackageAndKeepsItsBackTarget) {
    browsertest::WriteText(pages_ + "/project_kindle_previewtool.html", "<html></html>");
    auto c = Controller();
    c->pageMode = 11;
    c->pageSubMode = 7;
    for (int32_t kind : {7, 8, 9, 11, 14, 16, 10}) {
        SCOPED_TRACE(kind);
        const auto before = c->GetPageView();
        bridge_.ClearRecord();
        EXPECT_EQ(c->OpenProjectPage(kind, 0, ZTString()), 0);
        Pump();
        EXPECT_EQ(c->GetPageView(), before);
        EXPECT_TRUE(Jumps().empty());
        EXPECT_EQ(c->pageMode, 11);
    }
    bridge_.ClearRecord();
    ASSERT_EQ(c->OpenProjectPage(13, 0, Z("startKindle")), 1);
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("project_kindle_previewtool.html")});
    EXPECT_EQ(c->pageMode, 13);
    EXPECT_EQ(c->pageSubMode, 7);
    EXPECT_EQ(U(c->previewBackTarget), "startKindle");
    ASSERT_TRUE(c->GetPageView());
    EXPECT_TRUE(c->GetPageView()->IsVisible());
    // Its back button then leads to the Kindle start page.
    browsertest::WriteText(pages_ + "/start_kindle_index.html", "<html></html>");
    bridge_.ClearRecord();
    c->GoBackFromProjectPage();
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("start_kindle_index.html")});
    EXPECT_EQ(c->pageMode, 0);
}

} // namespace
