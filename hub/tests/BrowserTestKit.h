/*
 * Builds resource packages from string maps, packs them with the respack program and restarts the
 * process's resource manager on the result, then gives web view tests a window and a bridge
 * library they can script. A test derives from WebViewTest, makes its container with Attached,
 * steers the library through Bridge and reads back what the library recorded. InstallPackages can
 * be called again within a test to swap the resources, which replaces them for the whole process.
 * It needs QV_TEST_BIN_DIR to name the folder that holds respack.
 */
#pragma once
// The web view tests: a real window on the headless desktop, resource packages of the test's own (the
// framework's service addresses and the hub's built-in white list naming the loopback server), the page
// folders under the data root, and the scriptable bridge library loaded through the start-up seam.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/platform/ZTModule.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDUserFolders.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Modules.h"
#include "win32compat/kernel/Paths.h"

namespace browsertest {

using namespace Zantor;

inline ZTString Z(const std::string& utf8) {
    ZTString s;
    UTF8ToString(s, utf8.data(), int32_t(utf8.size()));
    return s;
}

// The length comes from the converted data and not from a search for a terminator.
inline std::string U(const ZTString& s) {
    ZTData bytes;
    StringToUTF8(bytes, s);
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
}

inline ZTString WinPath(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

// The Windows path of a file of the program folder.
inline ZTString ProgramFolderFile(const char16_t* name) {
    WCHAR self[1024] = {};
    const DWORD n = GetModuleFileNameW(nullptr, self, 1024);
    std::u16string path(self, n);
    // Keeps everything up to and including the last backslash: "C:\t\run.exe" with "a.dll" gives
    // "C:\t\a.dll". Without a backslash rfind returns npos, adding 1 wraps it to 0, and the bare
    // name is left.
    path = path.substr(0, path.rfind(u'\\') + 1) + name;
    return ZTString(std::u16string_view(path));
}

// Replaces an existing file. The temporary stream closes at the end of the statement, so the text
// is on disk before a program started next reads it.
inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The bridge's form of one call's text, written here independently: quoted, with a backslash before every
// blank, double quote and backslash.
inline std::string BridgeQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == ' ' || c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The test server's application path and the local development host join the built-in lists here.
inline std::map<uint32_t, std::string> TestHubStrings() {
    // The module record written by InstallPackages refers to the ids 0x10002 to 0x10007, so a map
    // used in place of this one needs them too. In the patterns, four backslashes in the source
    // are two in the string, and two are what lands in strings.txt.
    return {
        {0x10002, "Quilvane"},
        {0x10003, "Quilvane"},
        {0x10004, "2.1.0"},
        {0x10005, ".:VANDREL:Quilvane:2.1.0"},
        {0x10006, ".:VANDREL:QuilvaneVer2_1_0"},
        {0x10007, "QuilvaneFamily"},
        {0x200008, "en-us"},
        {0x220100, "https?://(sta\\\\d?-)?ask\\\\.quilvane\\\\.invalid(/.*)?"},
        {0x220101, "https?://(sta\\\\d?\\\\.)?www\\\\.quilvane\\\\.invalid/app(/.*)?"},
        {0x220102, "https?://127\\\\.0\\\\.0\\\\.1(:\\\\d+)?/app(/.*)?"},
        {0x220103, "https?://localhost(:\\\\d+)?(/.*)?"},
        {0x220140, "https?://(sta\\\\d?-)?ask\\\\.quilvane\\\\.invalid(/.*)?"},
        {0x220160, "https?://(sta\\\\d?-)?ask\\\\.quilvane\\\\.invalid(/.*)?"},
        {0x220161, "https?://127\\\\.0\\\\.0\\\\.1(:\\\\d+)?/app(/.*)?"},
        {0x220162, "https?://localhost(:\\\\d+)?(/.*)?"},
        // The page pull's refusal, which a pull from a page that stops answering tells.
        {0x1F0080, "alert-pull-refused"},
    };
}

inline void WritePackageSource(const std::string& folder, const char* guid, const std::map<uint32_t, std::string>& strings,
                               const std::string& records) {
    // mkdir makes one level only, so the package folder comes before its subfolders and its parent
    // must exist. Its result is ignored because a second install in the same test finds the
    // folders already there and just rewrites the files.
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/common").c_str(), 0700);
    mkdir((folder + "/other").c_str(), 0700);
    WriteText(folder + "/package.txt", std::string("module ") + guid + "\n");
    std::string lines;
    char id[32];
    for (const auto& [k, v] : strings) {
        // The entry {0x10004, "2.1.0"} becomes the line "0x10004 = 2.1.0". The value is written as
        // it stands, so a line break in it would start a new line of the file; escaping is up to
        // the caller.
        std::snprintf(id, sizeof id, "0x%X = ", k);
        lines += id + v + "\n";
    }
    WriteText(folder + "/common/strings.txt", lines);
    if (!records.empty()) WriteText(folder + "/common/records.txt", records);
    WriteText(folder + "/other/strings.txt", "\n");
}

// Packs both packages into the data root and makes them the resource manager's; the hub's package holds
// the records given besides its module record.
inline void InstallPackages(const std::map<uint32_t, std::string>& framework, const std::map<uint32_t, std::string>& hub,
                            const std::string& hubRecords = "") {
    const std::string root = testkit::CurrentPrefix(), target = root + "/resource";
    WritePackageSource(root + "/fw-src", kFrameworkModuleGuid, framework, "");
    std::string guid = U(ZTString(std::u16string_view(Rhodane::kHubModuleGuid)));
    // The record holds string ids, not texts: its field 6, for instance, points at 0x10004, the
    // version string. The caller's records follow the root entry unchanged and so must be in the
    // same notation.
    WritePackageSource(root + "/hub-src", guid.c_str(), hub,
                       "record module 0x10001 \"ZTModuleInfo\" {\n 1 uint32 0x10002\n 2 uint32 0x10003\n"
                       " 6 uint32 0x10004\n 8 uint32 0x10005\n 10 uint32 0x10007\n 12 uint32 0x10006\n}\n"
                       "root 3 {\n 1 uint32 0x10001\n}\n" + hubRecords);
    // The ASSERT macros return from the function on failure, so it has to stay void. When one
    // fails here, the previous resource manager is still in place, because the swap starts only
    // after both packages are packed.
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
    for (const char* source : {"/fw-src", "/hub-src"})
        ASSERT_TRUE(testkit::RunProgram({std::string(bin) + "/respack", root + source, target})) << "respack failed";
    DestroyResourceManager();
    InstallResourceServices();
    ZTResourceManager::Create(WinPath(target));
    // The built-in lists come from the hub package's strings; without this, lists read from an
    // earlier package could outlive it.
    Rhodane::ForgetBuiltInFiltersForTests();
}

// The scriptable bridge's test entry points.
struct Bridge {
    // Holds the library loaded; it must be set before any other member is used, and the function
    // pointers from Get are good only while the library stays loaded.
    std::shared_ptr<ZTModule> module;
    template <class F>
    F Get(const char* name) const {
        // The cast is unchecked, so F has to match the export's real signature. A missing export
        // fails the test with its name.
        auto f = w32c::ProcAs<F>(module->FindExport(ZTString(name)));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    std::string Record() const {
        auto record = Get<int32_t (*)(char*, int32_t)>("qvbridge_record");
        // Asked twice: with no buffer the export returns the length without the terminator, then
        // it fills a buffer one larger. For a record of 5 characters that is 6 bytes, and pop_back
        // drops the terminator again.
        std::string text(size_t(record(nullptr, 0)) + 1, '\0');
        record(text.data(), int32_t(text.size()));
        text.pop_back();
        return text;
    }
    void ClearRecord() const { Get<void (*)()>("qvbridge_clear_record")(); }
    void Reset() const { Get<void (*)()>("qvbridge_reset")(); }
    void Answer(const std::string& key, const std::string& reply) const {
        Get<void (*)(const char*, const char*)>("qvbridge_answer")(key.c_str(), reply.c_str());
    }
    void SetCallMs(uint32_t ms) const { Get<void (*)(uint32_t)>("qvbridge_set_call_ms")(ms); }
    void SetCallsAnswered(int32_t calls) const { Get<void (*)(int32_t)>("qvbridge_set_calls_answered")(calls); }
    // The host's reply; "<none>" when the board is unknown to the library.
    std::string Notify(int32_t board, const std::string& line, const char* origin = nullptr) const {
        char reply[4096] = {};
        const int32_t n = Get<int32_t (*)(int32_t, const char*, const char*, char*, int32_t)>("qvbridge_notify")(
            board, line.c_str(), origin, reply, int32_t(sizeof reply));
        return n < 0 ? "<none>" : std::string(reply);
    }
    std::string Page(int32_t board) const {
        char page[4096] = {};
        // The returned count is not looked at: the buffer starts zeroed, so the result is an empty
        // string when the library writes nothing.
        Get<int32_t (*)(int32_t, char*, int32_t)>("qvbridge_page")(board, page, int32_t(sizeof page));
        return page;
    }
};

class WebViewTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        InstallPackages({}, TestHubStrings());
        // The table of named strings has to exist before the two page folders are registered in it
        // below.
        CreateNamedStrings();
        pages_ = testkit::CurrentPrefix() + "/drive_c/pages";
        local_ = testkit::CurrentPrefix() + "/drive_c/localpages";
        mkdir((testkit::CurrentPrefix() + "/drive_c").c_str(), 0700);
        mkdir(pages_.c_str(), 0700);
        mkdir(local_.c_str(), 0700);
        SetNamedString(Rhodane::InstallHtmlFolderId, WinPath(pages_));
        SetNamedString(Rhodane::HtmlFolderId, WinPath(local_));
        bridge_.module = std::make_shared<ZTModule>(ProgramFolderFile(u"QvTestBridge.dll"));
        // Loaded from the same path the hub is given below, since answers set through bridge_ must
        // reach the library the hub calls. The reset comes first so that the hub starts with none
        // of an earlier test's script.
        bridge_.Reset();
        Rhodane::LoadBrowserBridgeFrom(ProgramFolderFile(u"QvTestBridge.dll"), Z("Agent/1 test"),
                                       Rhodane::EditDeleteCommand);
        window_ = Shown(1, 0x16, 1, 0, SRect{0, 0, 800, 600});
    }
    void TearDown() override {
        // Views go before the window, and the hub's web view globals before bridge_ lets go of the
        // library, so the code they may still call stays loaded until they are released.
        container_.reset();
        window_.reset();
        WindowTest::TearDown();
        Rhodane::ReleaseWebViewGlobals();
        if (bridge_.module) bridge_.Reset();
        bridge_.module.reset();
        DestroyResourceManager();
    }

    // A container in the window, its board made.
    std::shared_ptr<Rhodane::RDWebViewContainerView> Attached() {
        auto c = Rhodane::CreateWebViewContainer();
        c->SetFrame(SRect{0, 0, 600, 400});
        window_->AddSubview(c);
        // The board is made while messages are handled, so BoardOf would have nothing to report
        // before this.
        Pump();
        return c;
    }

    // The link is weak: null comes back when no browser view is linked or it is already gone, and
    // the returned pointer keeps the view alive while the test holds it.
    static std::shared_ptr<ZTView> BrowserOf(const std::shared_ptr<ZTView>& container) {
        std::weak_ptr<ZTView> out;
        GetViewLinkedView(out, container, Rhodane::PropBrowserView);
        return out.lock();
    }
    static std::shared_ptr<ZTView> LoadingOf(const std::shared_ptr<ZTView>& container) {
        std::weak_ptr<ZTView> out;
        GetViewLinkedView(out, container, Rhodane::PropLoadingView);
        return out.lock();
    }
    // Zero stands for a null view as well as for one that has no board window yet.
    static int32_t BoardOf(const std::shared_ptr<ZTView>& view) {
        return view && view->GetBoardWindow() ? GetDlgCtrlID(view->GetBoardWindow()) : 0;
    }

    // The Windows path goes in as it is, backslashes included and nothing escaped, so names should
    // need no escaping.
    std::string PageUrl(const std::string& name) const { return "file://" + U(WinPath(pages_ + "/" + name)); }

    // Unix paths for writing page files; the named strings hold the same folders in Windows form,
    // pages_ as the installed pages and local_ as the local ones.
    std::string pages_, local_;
    Bridge bridge_;
    std::shared_ptr<ZTWindow> window_;
    std::shared_ptr<Rhodane::RDWebViewContainerView> container_;
};

} // namespace browsertest
