// The hub's start, cloud and header pages as installed, in the real page engine: each loads without a
// console message (script errors and refused loads arrive as such), asks the hub its questions, sends the
// right command from its main control, and looks as its checked-in picture does.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hub/browser/RDPageBridge.h"
#include "hub/tests/WebEngineTestKit.h"
#include "testkit/PythonOracle.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace enginetest {

namespace {

// The colour of a page's main control while it can be used.
constexpr uint32_t kPrimaryBlue = 0x4A7FB5;
constexpr uint32_t kMagenta = 0xFF00FF;
// The start pages' face and the line under their heading.
constexpr uint32_t kStartPageFace = 0xF4F4F2, kBannerLine = 0x8FB0D2;
// The border of the start pages' cards.
constexpr uint32_t kCardBorder = 0xD8D8D4;
// A PNG of one magenta pixel.
constexpr const char* kMagentaPng = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z/AfAAQAAf8iCjrwAAAAAElFTkSuQmCC";

class HubLocalPages : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Room for the pages' columns, as the information area gives them.
        container_->SetFrame(SRect{0, 0, 600, 420});
        Pump();
        CopyInstalledPages();
        console_ = container_->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent || GetSenderId(e) != NotifyConsoleMessage.Get()) return 0;
            ZTString text;
            e.GetParameters().GetStringValue(ParamConsoleText, text);
            console_lines_.push_back(U(text));
            return 0;
        });
    }
    void TearDown() override {
        console_.disconnect();
        EngineTest::TearDown();
    }

    // Every file of the installed page folder, copied where the test's page folder is.
    void CopyInstalledPages() {
        const char* bin = std::getenv("QV_TEST_BIN_DIR");
        ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
        const std::string installed = std::string(bin) + "/Settings/Quilvane2/1.0.9/HTML/";
        DIR* folder = opendir(installed.c_str());
        ASSERT_TRUE(folder) << installed;
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            WritePage(name, browsertest::ReadText(installed + name));
        }
        closedir(folder);
    }

    // The page calls in arrival order, "name/key/value/...".
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        for (const auto& call : calls_) {
            std::string line;
            for (size_t i = 0; i < call.size(); ++i) {
                if (call[i] == kPageCommandNameKey) continue;
                line += (line.empty() ? "" : "/") + call[i];
            }
            out.push_back(line);
        }
        return out;
    }
    bool Sent(const std::string& command) const {
        for (const auto& c : Commands())
            if (c == command) return true;
        return false;
    }

    // Opens a page and waits until it asked its last question, so that its script ran to the end.
    bool OpenAndWaitFor(const std::string& file, const std::string& lastQuestion) {
        calls_.clear();
        console_lines_.clear();
        if (!Open(PageUrl(file))) return false;
        return WaitUntil([&] { return Sent(lastQuestion); }, 15000);
    }

    w32c::testsurface::Capture Shot() const { return w32c::testsurface::CaptureClient(browser_->GetBoardWindow()); }

    // The middle of the pixels of one colour in the board as it shows now, when there are at least a few.
    bool ColourAt(uint32_t colour, POINT& at) const {
        const auto shot = Shot();
        long sx = 0, sy = 0, n = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if ((shot.At(x, y) & 0xFFFFFF) == colour) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        if (n < 40) return false;
        at = POINT{int(sx / n), int(sy / n)};
        return true;
    }

    // The same, looked for in the page as its web process draws it, until it shows there.
    bool FindColour(uint32_t colour, POINT& at, int limitMs) {
        return WaitUntil([&] { return ShowFreshFrame() && ColourAt(colour, at); }, limitMs);
    }

    // A real click on the main control, where the page draws it after everything it was sent; true when
    // the page then sent the command.
    bool ClickPrimaryAndExpect(const std::string& command) {
        POINT at{0, 0};
        if (!FindColour(kPrimaryBlue, at, 15000)) {
            ADD_FAILURE() << "no usable main control is drawn";
            return false;
        }
        ClientToScreen(browser_->GetBoardWindow(), &at);
        w32c::testinput::Click(at.x, at.y);
        return WaitUntil([&] { return Sent(command); }, 15000);
    }

    std::string Console() const {
        std::string out;
        for (const auto& line : console_lines_) out += line + "\n";
        return out;
    }

    boost::signals2::scoped_connection console_;
    std::vector<std::string> console_lines_;
};

struct PageCase {
    const char* file;
    std::vector<std::string> questions;
};

const std::vector<PageCase>& Pages() {
    static const std::vector<PageCase> pages = {
        {"start_index.html", {"getServerInfo", "getConnectionState", "getSoftwareInfo/software/velmora",
                              "getSoftwareInfo/software/brisel", "getSoftwareInfo/software/ostrane",
                              "getSoftwareInfo/software/gulvane", "getProjectHistory/limit/6", "getCountInfo"}},
        {"start_velmora_index.html", {"getServerInfo", "getConnectionState", "getSoftwareInfo/software/velmora",
                                      "getProjectHistory/limit/6", "getCountInfo"}},
        {"start_brisel_index.html", {"getServerInfo", "getConnectionState", "getSoftwareInfo/software/brisel",
                                     "getProjectHistory/limit/6", "getCountInfo"}},
        {"start_ostrane_index.html", {"getServerInfo", "getConnectionState", "getSoftwareInfo/software/ostrane",
                                      "getProjectHistory/limit/6", "getCountInfo"}},
        {"start_kindle_index.html", {"getServerInfo", "getConnectionState", "getSoftwareInfo/software/velmora",
                                     "getProjectHistory/limit/6"}},
        {"start_epub_index.html", {"getServerInfo", "getConnectionState", "getSoftwareInfo/software/velmora",
                                   "getProjectHistory/limit/6"}},
        {"start_fanzine_index.html", {"getServerInfo", "getConnectionState", "getSoftwareInfo/software/velmora",
                                      "getProjectHistory/limit/6"}},
        {"start_pixiv_index.html", {"getServerInfo", "getConnectionState", "getSoftwareInfo/software/velmora",
                                    "getProjectHistory/limit/6"}},
        {"start_cloud_index.html", {"getServerInfo", "getConnectionState", "getCloudUsage", "getLastEnvBackup"}},
        {"cloud_setting.html", {"getServerInfo", "getCloudSetting"}},
        {"start_buy_index.html", {"getServerInfo", "getConnectionState"}},
        {"project_fanzine_header.html", {"getServerInfo"}},
        {"project_kindle_header.html", {"getServerInfo"}},
        {"project_epub_header.html", {"getServerInfo"}},
    };
    return pages;
}

TEST_F(HubLocalPages, AScriptErrorOnAPageReachesTheHubAsAConsoleMessage) {
    WritePage("broken.html", "<!DOCTYPE html><html><body><script>noSuchFunction();</script>"
                             "<script>location.href = 'callzel://ran';</script></body></html>");
    ASSERT_TRUE(OpenAndWaitFor("broken.html", "ran"));
    ASSERT_TRUE(WaitUntil([&] { return !console_lines_.empty(); }, 15000)) << "the script error never arrived";
    // The engine keeps the details of a local page's error to the page ("Script error."): that one came
    // is what counts.
    EXPECT_EQ(console_lines_[0].rfind("error ", 0), 0u) << Console();
    EXPECT_EQ(console_lines_.size(), 1u) << Console();
}

TEST_F(HubLocalPages, EveryPageLoadsWithoutAConsoleMessageAndAsksItsQuestionsInOrder) {
    for (const PageCase& page : Pages()) {
        SCOPED_TRACE(page.file);
        ASSERT_TRUE(OpenAndWaitFor(page.file, page.questions.back())) << "did not load or never asked its questions";
        // The hub answers as a signed-out hub on a machine without the siblings would.
        Call("setServer", {"", "en-us"});
        Call("setConnectionState", {"0"});
        Call("setProjectHistory", {});
        Call("setCloudSetting", {"0", "0", "0"});
        EXPECT_EQ(Commands(), page.questions);
        // Whatever the page still reports arrives before a later call of ours is answered.
        Call("pageState");
        EXPECT_EQ(Console(), "");
    }
}

TEST_F(HubLocalPages, ThePagesThatCameEarlierLoadWithoutAConsoleMessageToo) {
    const struct {
        const char* file;
        const char* question;  // empty: the page asks nothing
    } pages[] = {
        {"online.html", ""}, {"offline.html", ""}, {"error.html", ""}, {"loading.html", ""},
        {"common_setting.html", "getCommonLocation"}, {"material_index.html", "initializeMaterialIndex"},
        {"material_detail.html", "initializeMaterialDetail"}, {"material_edit.html", "initializeMaterialDetail"},
        {"material_growth.html", "initializeGrowthDetail"}, {"project_index.html", "initializeProjectIndex"},
        {"project_edit.html", "initializeDocumentDetail"}, {"project_epub.html", "initializeProjectEpub"},
        {"project_fanzine.html", "initializeProjectFanzine"}, {"project_fanzine_web.html", "initializeProjectFanzineWeb"},
        {"project_kindle.html", "initializeProjectKindle"},
        {"project_kindle_previewtool.html", "initializeProjectKindlePreviewtool"},
        {"project_print.html", "initializeProjectPrint"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.file);
        calls_.clear();
        console_lines_.clear();
        ASSERT_TRUE(Open(PageUrl(page.file)));
        if (*page.question) {
            EXPECT_TRUE(WaitUntil([&] { return Sent(page.question); }, 15000));
        }
        Call("pageState");
        EXPECT_EQ(Console(), "");
    }
}

struct ControlCase {
    const char* file;
    const char* lastQuestion;
    std::vector<std::vector<std::string>> answers;  // page functions and their arguments, first the name
    const char* command;                            // what the main control sends
};

TEST_F(HubLocalPages, EachPagesMainControlSendsItsCommandWithItsParameters) {
    const std::vector<ControlCase> cases = {
        {"start_velmora_index.html", "getCountInfo", {{"setSoftwareInfo", "velmora", "1.5.0"}}, "selectMenuVelmora"},
        {"start_brisel_index.html", "getCountInfo", {{"setSoftwareInfo", "brisel", "1.5.0"}}, "selectMenuBrisel"},
        {"start_ostrane_index.html", "getCountInfo", {{"setSoftwareInfo", "ostrane", "1.0.0"}}, "selectMenuOstrane"},
        {"start_index.html", "getCountInfo", {{"setSoftwareInfo", "gulvane", "1.5.0"}}, "selectMenuGulvane"},
        {"start_kindle_index.html", "getProjectHistory/limit/6", {}, "viewKindleList"},
        {"start_epub_index.html", "getProjectHistory/limit/6", {}, "viewEpubList"},
        {"start_fanzine_index.html", "getProjectHistory/limit/6", {}, "viewFanzineList"},
        {"start_cloud_index.html", "getLastEnvBackup", {{"setCloudUsage", "1073741824", "268435456"}},
         "goLocalHtml/html/cloud_setting.html"},
        {"cloud_setting.html", "getCloudSetting", {{"setCloudSetting", "1", "0", "1"}},
         "saveCloudSetting/global/1/env/0/material/1"},
        {"start_buy_index.html", "getConnectionState", {{"setConnectionState", "1"}}, "selectMenuMaterialSearch"},
        {"project_kindle_header.html", "getServerInfo", {}, "backProject"},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(OpenAndWaitFor(c.file, c.lastQuestion));
        for (const auto& answer : c.answers)
            Call(answer[0], std::vector<std::string>(answer.begin() + 1, answer.end()));
        EXPECT_TRUE(ClickPrimaryAndExpect(c.command)) << "sent instead: " << testing::PrintToString(Commands());
        EXPECT_EQ(Console(), "");
    }
}

TEST_F(HubLocalPages, ALaunchButtonWaitsForItsApplicationAndARecentProjectOpensByItsUuid) {
    ASSERT_TRUE(OpenAndWaitFor("start_velmora_index.html", "getCountInfo"));
    Call("setSoftwareInfo", {"velmora", ""});
    POINT at{0, 0};
    ASSERT_TRUE(ShowFreshFrame());
    EXPECT_FALSE(ColourAt(kPrimaryBlue, at)) << "a usable launch button for an application that is not installed";
    // A recent project whose picture is one magenta pixel, and a name that is markup: shown as text.
    Call("setProjectHistory", {std::string(R"({"0":{"thumb":"data:image/png;base64,)") + kMagentaPng +
                                   R"(","name":"<img src=x onerror=\"location.href='callzel://injected'\">","uuid":"U-1"},)"
                                   R"("1":{"thumb":"","name":"Second","uuid":"U-2"}})"});
    ASSERT_TRUE(FindColour(kMagenta, at, 15000)) << "the recent project's picture is not drawn";
    ClientToScreen(browser_->GetBoardWindow(), &at);
    w32c::testinput::Click(at.x, at.y);
    EXPECT_TRUE(WaitUntil([&] { return Sent("doProjectFile/uuid/U-1"); }, 15000)) << testing::PrintToString(Commands());
    Call("setSoftwareInfo", {"velmora", "1.5.0"});
    EXPECT_TRUE(ClickPrimaryAndExpect("selectMenuVelmora"));
    EXPECT_FALSE(Sent("injected")) << "a name ran as markup";
    EXPECT_EQ(Console(), "");
}

TEST_F(HubLocalPages, TheCloudSettingPageEditsTheSwitchesItWasGivenAndSaysWhetherTheyAreSaved) {
    ASSERT_TRUE(OpenAndWaitFor("cloud_setting.html", "getCloudSetting"));
    Call("setCloudSetting", {"1", "0", "1"});
    EXPECT_EQ(Call("getSettingValue"), "1,0,1");
    EXPECT_EQ(Call("checkCloudSetting"), "1") << "as given";
    // The lowest row of the switches' card: the "Saved." note below the buttons makes it longer.
    const auto cardEnd = [&](int& row) {
        return WaitUntil([&] {
            if (!ShowFreshFrame()) return false;
            const auto shot = Shot();
            row = -1;
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width && row != y; ++x)
                    if ((shot.At(x, y) & 0xFFFFFF) == kCardBorder) row = y;
            return row >= 0;
        }, 15000);
    };
    int unsaved = -1;
    ASSERT_TRUE(cardEnd(unsaved)) << "no card";
    ASSERT_TRUE(ClickPrimaryAndExpect("saveCloudSetting/global/1/env/0/material/1"));
    // Back from Save to the material switch, which a space turns off.
    w32c::testinput::KeyDown(VK_SHIFT);
    w32c::testinput::Key(VK_TAB);
    w32c::testinput::KeyUp(VK_SHIFT);
    w32c::testinput::Key(VK_SPACE);
    ASSERT_TRUE(WaitUntil([&] { return Call("getSettingValue") == "1,0,0"; }, 15000)) << Call("getSettingValue");
    EXPECT_EQ(Call("checkCloudSetting"), "0") << "changed and not saved";
    calls_.clear();
    ASSERT_TRUE(ClickPrimaryAndExpect("saveCloudSetting/global/1/env/0/material/0"));
    EXPECT_EQ(Call("checkCloudSetting"), "1") << "saved";
    int saved = -1;
    ASSERT_TRUE(cardEnd(saved));
    EXPECT_GT(saved, unsaved) << "the page does not say Saved.";
    // The hub's answer after a refused change puts the switches back, and the page no longer says Saved.
    Call("setCloudSetting", {"0", "0", "0", "1"});
    EXPECT_EQ(Call("getSettingValue"), "0,0,0");
    EXPECT_EQ(Call("checkCloudSetting"), "1") << "the switches the hub keeps";
    int refused = -1;
    ASSERT_TRUE(cardEnd(refused));
    EXPECT_EQ(refused, unsaved) << "the page says Saved. after the hub refused the change";
    EXPECT_EQ(Console(), "");
}

// Preferences looks as the other local pages: their face and their heading's banner line, and a change
// button only once a new folder was chosen.
TEST_F(HubLocalPages, ThePreferencesPageIsStyledAsTheOtherLocalPages) {
    ASSERT_TRUE(OpenAndWaitFor("common_setting.html", "getCommonLocation"));
    Call("setLocationPath", {"/home/user/QuilvaneData", "current", "1"});
    POINT at{0, 0};
    EXPECT_TRUE(FindColour(kStartPageFace, at, 15000)) << "the page has not the local pages' face";
    EXPECT_TRUE(FindColour(kBannerLine, at, 15000)) << "the page has no heading";
    EXPECT_FALSE(ColourAt(kPrimaryBlue, at)) << "a usable change button before a folder was chosen";
    Call("setLocationPath", {"/home/user/Elsewhere", "new", "1"});
    EXPECT_TRUE(FindColour(kPrimaryBlue, at, 15000)) << "the change button is not there once a folder was chosen";
    EXPECT_EQ(Console(), "");
}

// The picture of each page family, against its checked-in reference (QV_UPDATE_PAGE_REFERENCES=1 writes
// them anew): a blank or broken page differs in most of its pixels.
TEST_F(HubLocalPages, EachPageFamilyLooksAsItsReference) {
    const struct {
        const char* family;
        const char* file;
        const char* lastQuestion;
        std::vector<std::vector<std::string>> answers;
    } families[] = {
        {"start", "start_index.html", "getCountInfo", {{"setSoftwareInfo", "velmora", "1.5.0"}}},
        {"application", "start_velmora_index.html", "getCountInfo",
         {{"setSoftwareInfo", "velmora", "1.5.0"}, {"setCountInfo", "3", "0", "0", "0"}}},
        {"output", "start_kindle_index.html", "getProjectHistory/limit/6", {}},
        {"cloud", "start_cloud_index.html", "getLastEnvBackup", {{"setCloudUsage", "1073741824", "268435456"}}},
        {"cloud_setting", "cloud_setting.html", "getCloudSetting", {{"setCloudSetting", "1", "1", "0"}}},
        {"header", "project_epub_header.html", "getServerInfo", {}},
        {"japanese", "start_fanzine_index.html", "getProjectHistory/limit/6", {{"setServer", "", "ja-jp"}}},
    };
    const char* source = std::getenv("QV_SOURCE_DIR");
    ASSERT_TRUE(source) << "QV_SOURCE_DIR is not set";
    const std::string references = std::string(source) + "/hub/tests/references/";
    const bool update = std::getenv("QV_UPDATE_PAGE_REFERENCES") != nullptr;
    std::vector<std::string> lines;
    for (const auto& f : families) {
        SCOPED_TRACE(f.family);
        ASSERT_TRUE(OpenAndWaitFor(f.file, f.lastQuestion));
        Call("setConnectionState", {"0"});
        Call("setProjectHistory", {});
        for (const auto& answer : f.answers)
            Call(answer[0], std::vector<std::string>(answer.begin() + 1, answer.end()));
        // The page is drawn once its last answer shows: two pictures in a row, each as the web process
        // draws the page then, that agree (a picture it still decodes changes the second).
        w32c::testsurface::Capture shot;
        ASSERT_TRUE(WaitUntil([&] {
            if (!ShowFreshFrame()) return false;
            const auto first = Shot();
            if (!ShowFreshFrame()) return false;
            shot = Shot();
            return shot.width > 0 && first.width == shot.width && first.height == shot.height && first.pixels == shot.pixels;
        }, 15000)) << "the page never settled";
        const std::string raw = testkit::CurrentPrefix() + "/" + f.family + ".rgba";
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(shot.pixels.data()), std::streamsize(shot.pixels.size() * 4));
        // Tab-separated: the data root's name holds spaces.
        lines.push_back(std::string(update ? "write" : "compare") + "\t" + f.family + "\t" + std::to_string(shot.width) +
                        "\t" + std::to_string(shot.height) + "\t" + raw + "\t" + references + f.family + ".png");
    }
    // Pixels are 0xAARRGGBB words (little-endian bytes B, G, R, A). Tolerance: a mean difference of at most
    // 6 per channel and at most 3% of the pixels off by more than 48 in a channel.
    const std::vector<std::string> answers = testkit::RunPython(R"(
import sys
import numpy
from PIL import Image
for line in sys.stdin:
    verb, family, w, h, raw, reference = line.rstrip('\n').split('\t')
    w, h = int(w), int(h)
    words = numpy.fromfile(raw, dtype='<u4').reshape(h, w)
    rgb = numpy.stack([(words >> 16) & 255, (words >> 8) & 255, words & 255], axis=-1).astype(numpy.uint8)
    if verb == 'write':
        Image.fromarray(rgb, 'RGB').save(reference)
        print(family, 'written')
        continue
    try:
        want = numpy.asarray(Image.open(reference).convert('RGB'))
    except OSError as error:
        print(family, 'no reference', error)
        continue
    if want.shape != rgb.shape:
        print(family, 'size', rgb.shape, 'instead of', want.shape)
        continue
    diff = numpy.abs(want.astype(int) - rgb.astype(int))
    mean = diff.mean()
    off = (diff.max(axis=-1) > 48).mean()
    print(family, 'ok' if mean <= 6 and off <= 0.03 else 'differs', 'mean %.2f off %.4f' % (mean, off))
)", lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (const std::string& answer : answers) {
        const std::string word = answer.substr(answer.find(' ') + 1);
        EXPECT_TRUE(word.rfind(update ? "written" : "ok", 0) == 0) << answer;
    }
}

} // namespace

} // namespace enginetest
