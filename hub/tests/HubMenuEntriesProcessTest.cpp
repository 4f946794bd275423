// Every entry of the login bar's menus chosen in the running hub, as a user does: each answers with a
// window (alert, question, chooser, dialog), a page of the information area or a page handed to the
// desktop's browser. Each answer is dismissed without letting anything destructive run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/library/catalog/ZTCatalogData.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubDesktopKit.h"
#include "hub/tests/HubProcess.h"

namespace {

using hubtest::HubProcess;
using namespace hubdesktop;
namespace fs = std::filesystem;

// An entry that has not answered within this gave nothing.
constexpr int kAnswerLimitMs = 10000;
constexpr int kDismissLimitMs = 5000;
constexpr int kPackages = 3;

// Mark: the menu, opened again, shows the entry's check mark changed.
enum class Answer { Nothing, Window, Page, Browser, Mark };

const char* Name(Answer a) {
    constexpr const char* kNames[] = {"nothing", "window", "page", "browser", "mark"};
    return kNames[static_cast<int>(a)];
}

struct SEntry {
    const char* command;
    int button;
    // Down keys from the top of the menu, then Right and Downs in its submenu (0: no submenu).
    int downs;
    int subDowns;
    // Nothing: an entry disabled here (Return on it only closes the menu).
    Answer expected;
};

// In menu order; the application menu's quit comes last, as it ends the hub.
const SEntry kEntries[] = {
    {"filepreferencesetting", kApplicationMenuFromRight, 1, 0, Answer::Page},
    {"filecloudsetting", kApplicationMenuFromRight, 2, 0, Answer::Page},
    {"filereload", kApplicationMenuFromRight, 3, 0, Answer::Window},
    {"fileremakefolder", kApplicationMenuFromRight, 4, 0, Answer::Window},
    {"documentreload", kApplicationMenuFromRight, 5, 0, Answer::Window},
    {"documentremakefolder", kApplicationMenuFromRight, 6, 0, Answer::Window},
    {"filematerialbackup", kApplicationMenuFromRight, 7, 0, Answer::Window},
    {"filematerialbackupreturn", kApplicationMenuFromRight, 8, 0, Answer::Window},
    {"filematerialinitialize", kApplicationMenuFromRight, 9, 0, Answer::Window},
    {"filematerialinstall", kApplicationMenuFromRight, 10, 0, Answer::Window},
    {"filematerialconvertillust", kApplicationMenuFromRight, 11, 1, Answer::Nothing},
    {"filematerialconvertcomic4", kApplicationMenuFromRight, 11, 2, Answer::Nothing},
    {"filematerialconvertcomic3", kApplicationMenuFromRight, 11, 3, Answer::Nothing},
    {"filematerialconverttone", kApplicationMenuFromRight, 11, 4, Answer::Nothing},
    {"filematerialconvert3d", kApplicationMenuFromRight, 11, 5, Answer::Nothing},
    {"fileclearnotshowconfirmation", kApplicationMenuFromRight, 12, 0, Answer::Window},
    {"fileusegoogleanalytics", kApplicationMenuFromRight, 13, 0, Answer::Mark},
    {"filekindlesetting", kApplicationMenuFromRight, 14, 0, Answer::Window},
    {"filecloudenvbackup", kApplicationMenuFromRight, 15, 0, Answer::Nothing},
    {"filecloudalldatadownload", kApplicationMenuFromRight, 16, 0, Answer::Window},
    {"filecloudreset", kApplicationMenuFromRight, 17, 0, Answer::Window},
    {"filecloudinstallmaterialinit", kApplicationMenuFromRight, 18, 0, Answer::Window},
    {"filecloudinstallmaterialalldatadownload", kApplicationMenuFromRight, 19, 0, Answer::Window},
    {"filequilstartchangeimage", kApplicationMenuFromRight, 20, 0, Answer::Page},
    {"helpquickmanual", kHelpMenuFromRight, 1, 0, Answer::Window},
    {"helpcreatecatalogguid", kHelpMenuFromRight, 2, 0, Answer::Window},
    {"helpfindmaterialguid", kHelpMenuFromRight, 3, 0, Answer::Browser},
    {"helpFanzineguid", kHelpMenuFromRight, 4, 1, Answer::Browser},
    {"helpKindleguid", kHelpMenuFromRight, 4, 2, Answer::Browser},
    {"helpEpubguid", kHelpMenuFromRight, 4, 3, Answer::Browser},
    {"helpPluginguid", kHelpMenuFromRight, 4, 4, Answer::Browser},
    {"helpPrintguid", kHelpMenuFromRight, 4, 5, Answer::Browser},
    {"helpcloudguid", kHelpMenuFromRight, 4, 6, Answer::Browser},
    {"helpsupport", kHelpMenuFromRight, 5, 0, Answer::Window},
    {"applicationversion", kHelpMenuFromRight, 6, 0, Answer::Window},
    {"infonotification", kInfoMenuFromRight, 1, 0, Answer::Page},
    {"infodirectmessage", kInfoMenuFromRight, 2, 0, Answer::Page},
    {"infovandrelnews", kInfoMenuFromRight, 3, 0, Answer::Browser},
    {"infoyournews", kInfoMenuFromRight, 4, 0, Answer::Browser},
};
constexpr int kQuitEntry = 21;

// The pages a user sees come: each completed page but the loading page, which the engine also prepares
// beside them.
constexpr const char* kLoadingPage = "loading.html";
std::vector<std::string> ShownPages(const std::string& log) {
    std::vector<std::string> pages = CompletedPages(log);
    std::erase(pages, std::string(kLoadingPage));
    return pages;
}

size_t Count(const std::string& log, const std::string& mark) {
    size_t n = 0;
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) ++n;
    return n;
}

// Whether every local page the engine began to load has completed or failed.
bool PagesSettled(const std::string& log) {
    return Count(log, "bridge delivers willNavigate file:") <=
           Count(log, "bridge delivers didComplete file:") + Count(log, "bridge delivers errorNavigate file:");
}

std::string HubDocuments() { return testkit::CurrentPrefix() + "/drive_c/Users/root/Documents/VANDREL/QUILVANE"; }

// A few packages written by the catalog code; the once-per-user update of earlier libraries counts as done.
void MakeSmallLibrary() {
    fs::create_directories(HubDocuments() + "/MaterialDB");
    std::ofstream(HubDocuments() + "/MaterialDB/runCopyFileUserAlias.dat").close();
    for (int i = 0; i < kPackages; ++i) {
        const std::string dir = HubDocuments() + "/Material/p0/m" + std::to_string(i);
        fs::create_directories(dir);
        Zantor::ZTCatalogData d;
        char guid[40];
        std::snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012d", i + 1);
        ASSERT_TRUE(d.CreateCatalog(browsertest::WinPath(dir), Zantor::ZTString(guid), 0, Zantor::ZTString("Tone"),
                                    Zantor::ZTString("1.0.0")));
        auto* group = d.AddGroup(nullptr, Zantor::ZTString("Tone"), Zantor::ZTString("image"), true);
        d.AddItem(group, Zantor::ZTString("Tone"), Zantor::ZTString("image"), true);
        ASSERT_TRUE(d.Save());
    }
}

class HubMenuEntries : public HubDesktop {
protected:
    void SetUp() override {
        opened_ = testkit::CurrentPrefix() + "/opened.txt";
        opener_ = testkit::CurrentPrefix() + "/opener.sh";
        std::ofstream(opener_) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_ << "'\n";
        chmod(opener_.c_str(), 0700);
    }
    int OpenedCount() {
        std::ifstream in(opened_);
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    // The menu's face once drawn (two looks alike), before any entry is selected.
    std::vector<uint32_t> Face(unsigned long menu) {
        const Geometry m = GeometryOf(menu);
        std::vector<uint32_t> last, now;
        WaitUntil([&] {
            last.swap(now);
            now = xvfb::Screenshot(display_, menu, m.width, m.height);
            return !now.empty() && now == last;
        }, kDismissLimitMs);
        return now;
    }
    // Chooses the entry with the keys; the menu's windows (a submenu's too), empty when none opened.
    std::vector<unsigned long> Choose(unsigned long window, const SEntry& e, std::vector<uint32_t>* face = nullptr) {
        const unsigned long menu = OpenMenu(window, e.button);
        if (!menu) return {};
        if (face) *face = Face(menu);
        std::vector<unsigned long> menus{menu};
        for (int i = 0; i < e.downs; ++i) Key(XK_Down);
        if (e.subDowns > 0) {
            Key(XK_Right);
            unsigned long sub = 0;
            WaitUntil([&] { return (sub = TopWindowOtherThan(window)) != menu; }, kDismissLimitMs);
            menus.push_back(sub);
            for (int i = 1; i < e.subDowns; ++i) Key(XK_Down);
        }
        Key(XK_Return);
        return menus;
    }
    // What the entry gave within the limit, with a description for the table.
    Answer Watch(HubProcess& hub, unsigned long window, const std::vector<unsigned long>& menus, size_t pages,
                 int opened, std::string& seen) {
        Answer got = Answer::Nothing;
        unsigned long shown = 0;
        WaitUntil([&] {
            shown = TopWindowOtherThan(window);
            if (shown != 0 && std::find(menus.begin(), menus.end(), shown) == menus.end()) got = Answer::Window;
            else if (ShownPages(hub.Stderr()).size() > pages) got = Answer::Page;
            else if (OpenedCount() > opened) got = Answer::Browser;
            return got != Answer::Nothing || hub.WaitExit(0) != -1000;
        }, kAnswerLimitMs);
        if (got == Answer::Window) {
            const Geometry s = GeometryOf(shown);
            char* title = nullptr;
            seen = "window \"" + std::string(XFetchName(display_, shown, &title) && title ? title : "") + "\" " +
                   std::to_string(s.width) + "x" + std::to_string(s.height);
            if (title) XFree(title);
        } else if (got == Answer::Page) {
            seen = "page " + ShownPages(hub.Stderr()).back();
        } else if (got == Answer::Browser) {
            std::ifstream in(opened_);
            for (std::string line; std::getline(in, line);) seen = "browser " + line;
        }
        return got;
    }
    // Escape answers the window with its cancel button (No on a question); a window without one is closed
    // as with its title bar's button, which also answers No or Cancel. Windows that follow are answered
    // the same way until only the main window is left.
    bool DismissAll(unsigned long window, std::string& seen) {
        for (int round = 0; round < 4; ++round) {
            const unsigned long shown = TopWindowOtherThan(window);
            if (!shown) return true;
            Key(XK_Escape);
            if (WaitUntil([&] { return TopWindowOtherThan(window) != shown; }, kDismissLimitMs)) continue;
            SendDelete(shown);
            if (!WaitUntil([&] { return TopWindowOtherThan(window) != shown; }, kDismissLimitMs)) return false;
            seen += " (closed)";
        }
        return TopWindowOtherThan(window) == 0;
    }

    std::string opener_, opened_;
};

TEST_F(HubMenuEntries, EveryEntryAnswersTheUser) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    MakeSmallLibrary();
    HubProcess hub({}, HubEnvironment({"QUILVANE_OPENER=" + opener_, "QV_WEBENGINE_TRACE=1"}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    if (!OfflinePageCompleted(hub)) GTEST_SKIP() << "the page engine did not start here";
    std::string table;
    for (const SEntry& e : kEntries) {
        SCOPED_TRACE(e.command);
        // The page an entry before asked for is not this entry's answer.
        WaitUntil([&] { return PagesSettled(hub.Stderr()); }, kAnswerLimitMs);
        const size_t pages = ShownPages(hub.Stderr()).size();
        const int opened = OpenedCount();
        std::vector<uint32_t> before;
        const std::vector<unsigned long> menus = Choose(window, e, &before);
        ASSERT_FALSE(menus.empty()) << "the menu did not open";
        std::string seen = "nothing";
        Answer got = Watch(hub, window, menus, pages, opened, seen);
        ASSERT_EQ(hub.WaitExit(0), -1000) << "the entry ended the hub: " << hub.Stderr();
        bool dismissed = DismissAll(window, seen);
        if (got == Answer::Nothing && dismissed) {
            const unsigned long menu = OpenMenu(window, e.button);
            ASSERT_NE(menu, 0u) << "the menu did not open again";
            if (Face(menu) != before) {
                got = Answer::Mark;
                seen = "the menu's check mark changed";
            }
            dismissed = DismissAll(window, seen);
        }
        table += std::string(e.command) + " -> " + seen + "\n";
        EXPECT_EQ(Name(got), std::string(Name(e.expected))) << seen;
        ASSERT_TRUE(dismissed) << "the answer stayed up: " << seen << " " << hub.DescribeWindows();
    }
    // Quit ends the hub.
    Choose(window, SEntry{"applicationquit", kApplicationMenuFromRight, kQuitEntry, 0, Answer::Nothing});
    EXPECT_EQ(hub.WaitExit(20000), 0) << hub.DescribeWindows();
    table += "applicationquit -> the hub ended\n";
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
    std::printf("%s", table.c_str());
}

} // namespace
