// The installed document and project pages in the real page engine: each loads, asks for its values and
// becomes ready; the document page shows what the hub stored and gives it back, markup as plain text.
#include <cstdlib>
#include <string>
#include <vector>

#include "hub/documents/RDDocumentDetailPage.h"
#include "hub/documents/RDProjectIndexPage.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/tests/WebEngineTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace enginetest {

namespace {

class ProjectPagesInTheWebEngine : public EngineTest {
protected:
    // The installed page files, copied where the test's page folder is.
    void CopyInstalledPages() {
        const char* bin = std::getenv("QV_TEST_BIN_DIR");
        ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
        const std::string installed = std::string(bin) + "/Settings/Quilvane2/1.0.9/HTML/";
        for (const char* name : {"project_edit.html", "project_index.html", "project_epub.html", "project_kindle.html",
                                 "project_kindle_previewtool.html", "project_fanzine.html", "project_fanzine_web.html",
                                 "project_print.html", "project_common.js", "project_pages.css"}) {
            const std::string text = browsertest::ReadText(installed + name);
            ASSERT_FALSE(text.empty()) << name << " is not installed";
            WritePage(name, text);
        }
    }
};

TEST_F(ProjectPagesInTheWebEngine, EachPageLoadsInitialisesAndShowsItsValues) {
    CopyInstalledPages();
    const struct {
        const char* file;
        void (*reg)(const std::shared_ptr<ZTView>&);
        ZTIdentifier* ready;
    } pages[] = {
        {"project_index.html", RegisterProjectIndexPage, &ProjectIndexReadyKey},
        {"project_epub.html", RegisterProjectEpubPage, &ProjectEpubReadyId},
        {"project_kindle.html", RegisterProjectKindlePage, &ProjectKindleReadyId},
        {"project_kindle_previewtool.html", RegisterProjectKindlePreviewToolPage, &ProjectKindlePreviewToolReadyId},
        {"project_fanzine.html", RegisterProjectFanzinePage, &ProjectFanzineReadyId},
        {"project_fanzine_web.html", RegisterProjectFanzineWebPage, &ProjectFanzineWebReadyId},
        {"project_print.html", RegisterProjectPrintPage, &ProjectPrintReadyId},
    };
    for (const auto& page : pages) {
        page.reg(container_);
        ASSERT_EQ(IsPageReady(container_, *page.ready), 0u) << page.file;
        ASSERT_TRUE(Open(PageUrl(page.file))) << page.file << " did not load";
        EXPECT_TRUE(WaitUntil([&] { return IsPageReady(container_, *page.ready) != 0; }, 15000))
            << page.file << " never asked for its values";
    }

    // The document page: the stored values are shown and read back from the page as they were given.
    RegisterDocumentDetailPage(container_);
    const std::string title = "Title <b>bold</b> & \"quoted\"", tool = "<i>tool</i>",
                      description = "<img src=x onerror=\"location.href='callzel://injected'\">line 1\nline 2";
    SetDocumentDetailPageTitle(container_, Z(title));
    SetDocumentDetailPageCreatedTool(container_, Z(tool));
    SetDocumentDetailPageDescription(container_, Z(description));
    AddDocumentDetailPageTag(container_, Z("one"));
    AddDocumentDetailPageTag(container_, Z("two, \"three\""));
    calls_.clear();
    ASSERT_TRUE(Open(PageUrl("project_edit.html")));
    ASSERT_TRUE(WaitUntil([&] { return IsDocumentDetailPageReady(container_) != 0; }, 15000))
        << "the document page never asked for its values";
    ZTString out;
    GetDocumentDetailPageTitle(container_, out);
    EXPECT_EQ(U(out), title);
    GetDocumentDetailPageCreatedTool(container_, out);
    EXPECT_EQ(U(out), tool) << "markup is shown as text";
    GetDocumentDetailPageDescription(container_, out);
    EXPECT_EQ(U(out), description);
    ZTStringList tags;
    GetDocumentDetailPageTags(container_, tags);
    std::vector<std::string> names;
    for (const auto& tag : tags) names.push_back(tag ? U(*tag) : "<null>");
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two, \"three\""}));
    // Nothing in the values ran as page script: by a picture the web process draws after the values
    // were read back, a picture of a markup value would have been asked for and failed.
    ASSERT_TRUE(ShowFreshFrame());
    ASSERT_TRUE(ShowFreshFrame());
    Pump();
    for (const auto& call : calls_)
        for (const auto& part : call) EXPECT_EQ(part.find("injected"), std::string::npos);
}

} // namespace

} // namespace enginetest
