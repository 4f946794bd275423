// Local pages in the real engine whatever their folders are called (the engine tests' data root holds
// " ", "#", "%" and Japanese letters): a folder name holding them stays part of the page's address, and a failed navigation is
// answered with the error page once, even when the error page itself cannot be shown.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "hub/tests/WebEngineTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace enginetest {

namespace {

std::string Page(const std::string& name) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>function who() { return '" + name +
           "'; }</script></head><body>" + name + "</body></html>";
}

} // namespace

class EngineLocalPages : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        browser_->GetEventSender().ConnectKind(
            [this](ZTEvent& e) -> uint32_t {
                ZTString line;
                GetBoardRequestText(e, line);
                if (U(line).rfind("errorNavigate ", 0) == 0) errors_.push_back(U(line));
                return 0;
            },
            BoardMessageEvent.Get());
    }
    std::vector<std::string> errors_;
};

TEST_F(EngineLocalPages, PagesInFoldersWithSpacesMarksAndJapaneseNamesLoad) {
    // (No folder of a drive can hold "?": the address forms' own test has it in the data root.)
    const std::vector<std::string> folders = {"a b", "hash#mark", "per%cent", "per%zz",
                                              "\u65e5\u672c\u8a9e \u30da\u30fc\u30b8", "all #% \u7d20\u6750"};
    for (const auto& folder : folders) {
        const std::string path = pages_ + "/" + folder;
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << folder;
        browsertest::WriteText(path + "/page.html", Page(folder));
        const size_t before = loaded_.size();
        OpenLocalFileInWebView(container_, WinPath(path + "/page.html"));
        ASSERT_TRUE(WaitUntil([&] { return loaded_.size() > before; })) << folder << " never loaded";
        EXPECT_EQ(loaded_.back(), U(MakeFileUrl(WinPath(path + "/page.html")))) << folder;
        EXPECT_EQ(Call("who"), folder);
    }
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(EngineLocalPages, AFailedNavigationGetsTheErrorPageOnceEvenWhenTheErrorPageFails) {
    // An error page in a folder whose name holds "%" is shown.
    const std::string shown = pages_ + "/err%zz #1";
    ASSERT_EQ(mkdir(shown.c_str(), 0700), 0);
    browsertest::WriteText(shown + "/error.html", Page("error"));
    SetErrorPagePath(WinPath(shown + "/error.html"));
    const size_t before = loaded_.size();
    Rhodane::OpenUrlInWebView(container_, Z(PageUrl("missing.html")));
    ASSERT_TRUE(WaitUntil([&] { return loaded_.size() > before; })) << "the error page never showed";
    EXPECT_EQ(loaded_.back(), U(MakeFileUrl(WinPath(shown + "/error.html"))));
    EXPECT_EQ(Call("who"), "error");
    EXPECT_EQ(errors_.size(), 1u);

    // An error page that cannot be shown (outside the folders pages may load) is tried once.
    std::string outside = "/tmp/qverror-XXXXXX";
    ASSERT_TRUE(mkdtemp(outside.data()));
    browsertest::WriteText(outside + "/error.html", Page("outside"));
    SetErrorPagePath(WinPath(outside + "/error.html"));
    errors_.clear();
    Rhodane::OpenUrlInWebView(container_, Z(PageUrl("missing.html")));
    EXPECT_TRUE(WaitUntil([&] { return errors_.size() >= 2; })) << errors_.size();
    browsertest::WriteText(pages_ + "/next.html", Page("next"));
    ASSERT_TRUE(Open(PageUrl("next.html")));
    EXPECT_EQ(Call("who"), "next");
    EXPECT_EQ(errors_.size(), 2u) << "the error page was answered with itself";
    testkit::RemoveTree(outside);
}

} // namespace enginetest
