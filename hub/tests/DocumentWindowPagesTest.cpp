// The document window's page pane through the scriptable bridge: modes 1 to 3 load their project header
// pages, mode 4 loads none, and the header page's "backProject" climbs from the window once.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/documents/RDDocumentFeatureController.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/tests/BrowserTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

class DocumentWindowPages : public browsertest::WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        // The program folder's packages: the folder tree draws the framework's own pictures.
        DestroyResourceManager();
        InstallResourceServices();
        ZTResourceManager::Create();
        ForgetBuiltInFiltersForTests();
        for (const char* page : {"project_fanzine_header.html", "project_kindle_header.html", "project_epub_header.html"})
            browsertest::WriteText(pages_ + "/" + page, "<html></html>");
        feature = RDDocumentFeatureController::Create();
        parent = ZTView::Create();
        parent->SetFrame(SRect{0, 0, 800, 600});
        parent->SetVisible(true);
        const auto view = feature->GetView();
        view->SetFrame(parent->GetBounds());
        view->SetVisible(true);
        parent->AddSubview(view);
        window_->AddSubview(parent);
        feature->Start();
        Pump();
    }
    void TearDown() override {
        if (parent) parent->RemoveFromParent();
        parent.reset();
        feature.reset();
        WebViewTest::TearDown();
    }
    std::shared_ptr<ZTView> PageView() {
        ZTViewList children;
        feature->GetPagePane()->GetSubviews(children);
        return children.empty() ? nullptr : children.front();
    }

    std::shared_ptr<RDDocumentFeatureController> feature;
    std::shared_ptr<ZTView> parent;
};

TEST_F(DocumentWindowPages, EachPickingModeLoadsItsHeaderPageAndModeFourNone) {
    ASSERT_TRUE(PageView()) << "the page pane holds the hub's web view";
    const struct {
        int32_t mode;
        const char* page;
    } modes[] = {{1, "project_fanzine_header.html"}, {2, "project_kindle_header.html"},
                 {3, "project_epub_header.html"},    {4, nullptr}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        feature->SetListMode(0);
        Pump();
        bridge_.ClearRecord();
        feature->SetListMode(m.mode);
        Pump();
        const std::string record = bridge_.Record();
        EXPECT_TRUE(feature->GetPagePane()->IsVisible());
        if (m.page) {
            EXPECT_NE(record.find("jump \"file://C:/pages/" + std::string(m.page) + "\""), std::string::npos) << record;
        } else {
            EXPECT_EQ(record.find("_header.html"), std::string::npos) << record;
        }
    }
}

TEST_F(DocumentWindowPages, TheHeaderPagesBackClimbsFromTheWindowOnce) {
    feature->SetListMode(2);
    Pump();
    int backs = 0;
    auto connection = parent->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            ++backs;
            EXPECT_EQ(GetSenderView(e), feature->GetView());
            return 1;
        },
        ProjectBackId.Get());
    const int32_t board = BoardOf(BrowserOf(PageView()));
    ASSERT_GT(board, 0);
    EXPECT_EQ(bridge_.Notify(board, "willNavigate callzel://backProject", PageUrl("project_kindle_header.html").c_str()),
              "cancel");
    Pump();
    EXPECT_EQ(backs, 1);
    connection.disconnect();
}

} // namespace
