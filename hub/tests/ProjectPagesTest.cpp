// The document, project index and project output pages through the scriptable bridge: one harness with a
// row set per page (stored values replayed in the page's order, setters before and after, buttons,
// letter case, other pages' commands, a second initialisation, registering again); the cloud words and
// the cloud-sync exchange; page calls from an untrusted origin; the document page's getters, tags, URLs,
// thumbnail choice and image insertion with scripted dialogs and alerts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/ZTEncyclopedia.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/documents/RDDocumentDetailPage.h"
#include "hub/documents/RDProjectIndexPage.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/tests/BrowserTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/testing/TestDialogs.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace projectpagestest {

using browsertest::U;
using browsertest::WinPath;
using browsertest::Z;
namespace td = w32c::testdialogs;
using View = std::shared_ptr<ZTView>;

// One recorded page function: the quoted name, then each argument quoted (the values used here hold no
// space, quote or backslash unless written escaped).
std::string L(const std::string& function, const std::vector<std::string>& arguments = {}) {
    std::string line = "\"" + function + "\"";
    if (arguments.empty()) return line + " ";
    for (const std::string& a : arguments) line += " \"" + a + "\"";
    return line;
}

const std::string kInitialized = L("initializeComplete");

class PageTest : public browsertest::WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        auto strings = browsertest::TestHubStrings();
        strings[0x1F0001] = "Choose a picture";
        strings[0x1F0002] = "Pictures|*.png;*.jpg";
        strings[0x1F0003] = "Thumbnails|*.png";
        strings[0x1F0009] = "The thumbnail must be 240 by 240 pixels.";
        strings[0x1F000A] = "The thumbnail cannot be read.";
        browsertest::InstallPackages({}, strings);
        container_ = Attached();
        board_ = BoardOf(BrowserOf(container_));
        ASSERT_GT(board_, 0);
        container_->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent) return 0;
            notified_.push_back(GetSenderId(e));
            if (GetSenderId(e) == CloudSyncId.Get()) {
                uint32_t request = 9;
                e.GetParameters().GetUIntValue(CloudSyncRequestKey, request);
                requests_.push_back(request);
                if (syncResult_ >= 0) e.GetParameters().SetUnsignedValue(CloudSyncResultKey, uint32_t(syncResult_));
            }
            return 1;
        });
        // A thumbnail whose path holds a space.
        const std::string folder = testkit::CurrentPrefix() + "/drive_c/shots";
        mkdir(folder.c_str(), 0700);
        mkdir((folder + "/a b").c_str(), 0700);
        browsertest::WriteText(folder + "/a b/t.png", "png");
        thumb_ = WinPath(folder + "/a b/t.png");
        ASSERT_EQ(U(thumb_), "C:\\shots\\a b\\t.png");
        folder_ = WinPath(folder);
        td::Reset();
        bridge_.ClearRecord();
    }
    void TearDown() override {
        td::Reset();
        WebViewTest::TearDown();
    }

    // The page's calls since the last clear.
    std::vector<std::string> Calls() {
        std::vector<std::string> lines;
        const std::string prefix = std::to_string(board_) + " call ";
        const std::string record = bridge_.Record();
        for (size_t at = 0; at < record.size();) {
            const size_t end = record.find('\n', at);
            const std::string line = record.substr(at, end - at);
            if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
            at = end == std::string::npos ? record.size() : end + 1;
        }
        bridge_.ClearRecord();
        return lines;
    }
    // A page call as the page's script makes it, from a page of the hub's folder unless told otherwise.
    void PageSends(const std::string& path, const std::string& origin = "") {
        EXPECT_EQ(bridge_.Notify(board_, "willNavigate callzel://" + path,
                                 (origin.empty() ? PageUrl("project.html") : origin).c_str()),
                  "cancel")
            << path;
    }
    std::vector<uint64_t> Notified() {
        auto out = notified_;
        notified_.clear();
        return out;
    }

    int32_t board_ = 0;
    std::vector<uint64_t> notified_;
    std::vector<uint32_t> requests_;
    int syncResult_ = -1;
    ZTString thumb_, folder_;
};

// ---- The harness: one row set per page ----

struct PageRows {
    const char* page;
    std::function<void(const View&)> registerPage;
    const char* initialize;
    // Every setter, with the values of the replay below.
    std::function<void(const View&, const ZTString& thumbnail)> feed;
    std::vector<std::string> replay;
    // What the initialisation sends after registering again without feeding.
    std::vector<std::string> emptyReplay;
    std::function<void(const View&)> later;
    std::string laterCall;
    std::vector<std::pair<const char*, const ZTIdentifier*>> buttons;
    // Commands of other pages (or other letter case) that this page ignores.
    std::vector<const char*> ignored;
};

const std::string kThumbUrl = "file://C:/shots/a\\ b/t.png";

std::vector<PageRows> AllPages() {
    const ZTString name("Name"), time("2026-01-02"), out("2026-03-04"), up("2026-05-06");
    return {
        {"epub",
         RegisterProjectEpubPage,
         "initializeProjectEpub",
         [=](const View& v, const ZTString& t) {
             SetProjectEpubPageThumbnailPath(v, t);
             SetProjectEpubPageEpub(v, out);
             SetProjectEpubPageProject(v, name, time);
         },
         {L("setProject", {"Name", "2026-01-02"}), L("setEpub", {"2026-03-04"}), L("setProjectThumbnailPath", {kThumbUrl}),
          kInitialized},
         {L("setProject", {"", ""}), L("setEpub", {""}), kInitialized},
         [](const View& v) { SetProjectEpubPageEpub(v, ZTString("later")); },
         L("setEpub", {"later"}),
         {{"backProject", &ProjectBackId}, {"outputEpub", &OutputEpubId}, {"openEpubFolder", &OpenEpubFolderId}},
         {"outputKindle", "OutputEpub", "initializeProjectKindle", "insert_image_path"}},
        {"fanzine",
         RegisterProjectFanzinePage,
         "initializeProjectFanzine",
         [=](const View& v, const ZTString& t) {
             SetProjectFanzinePageUuid(v, ZTString("U1"));
             SetProjectFanzinePageThumbnailPath(v, t);
             SetProjectFanzinePageFanzine(v, out, up);
             SetProjectFanzinePageProject(v, name, time);
         },
         {L("setProject", {"Name", "2026-01-02"}), L("setFanzine", {"2026-03-04", "2026-05-06"}),
          L("setProjectThumbnailPath", {kThumbUrl}), L("setUuid", {"U1"}), kInitialized},
         {L("setProject", {"", ""}), L("setFanzine", {"", ""}), L("setUuid", {""}), kInitialized},
         [](const View& v) { SetProjectFanzinePageUuid(v, ZTString("U2")); },
         L("setUuid", {"U2"}),
         {{"backProject", &ProjectBackId},
          {"outputFanzine", &OutputFanzineId},
          {"openFanzineFolder", &OpenFanzineFolderId},
          {"openFanzine3dPreview", &OpenFanzine3dPreviewId},
          {"uploadFanzine", &UploadFanzineId},
          {"viewFanzineWeb", &ViewFanzineWebId}},
         {"copyWebViewUrl", "deleteFanzine", "uploadfanzine", "initializeProjectFanzineWeb"}},
        {"fanzine web",
         RegisterProjectFanzineWebPage,
         "initializeProjectFanzineWeb",
         [=](const View& v, const ZTString& t) {
             SetProjectFanzineWebPageThumbnailPath(v, t);
             SetProjectFanzineWebPageWebView(v, ZTString("https://w.invalid/f"));
             SetProjectFanzineWebPageUuid(v, ZTString("U1"));
             SetProjectFanzineWebPageFanzine(v, out, up);
             SetProjectFanzineWebPageProject(v, name, time);
         },
         {L("setProject", {"Name", "2026-01-02"}), L("setFanzine", {"2026-03-04", "2026-05-06"}), L("setUuid", {"U1"}),
          L("setWebView", {"https://w.invalid/f"}), L("setProjectThumbnailPath", {kThumbUrl}), kInitialized},
         {L("setProject", {"", ""}), L("setFanzine", {"", ""}), L("setUuid", {""}), L("setWebView", {""}), kInitialized},
         [](const View& v) { SetProjectFanzineWebPageWebView(v, ZTString("https://w.invalid/g")); },
         L("setWebView", {"https://w.invalid/g"}),
         {{"backProject", &ProjectBackId}, {"copyWebViewUrl", &CopyWebViewUrlId}, {"deleteFanzine", &DeleteFanzineId}},
         {"uploadFanzine", "outputFanzine", "initializeProjectFanzine", "BackProject"}},
        {"kindle",
         RegisterProjectKindlePage,
         "initializeProjectKindle",
         [=](const View& v, const ZTString& t) {
             SetProjectKindlePageThumbnailPath(v, t);
             SetProjectKindlePageKindle(v, out);
             SetProjectKindlePageProject(v, name, time);
         },
         {L("setProject", {"Name", "2026-01-02"}), L("setKindle", {"2026-03-04"}), L("setProjectThumbnailPath", {kThumbUrl}),
          kInitialized},
         {L("setProject", {"", ""}), L("setKindle", {""}), kInitialized},
         [](const View& v) { SetProjectKindlePageProject(v, ZTString("N2"), ZTString("T2")); },
         L("setProject", {"N2", "T2"}),
         {{"backProject", &ProjectBackId},
          {"outputKindle", &OutputKindleId},
          {"openKindleFolder", &OpenKindleFolderId},
          {"openKindlePreview", &OpenKindlePreviewId}},
         {"outputEpub", "openkindlefolder", "initializeProjectKindlePreviewtool"}},
        {"kindle preview tool",
         RegisterProjectKindlePreviewToolPage,
         "initializeProjectKindlePreviewtool",
         [](const View& v, const ZTString&) { SetProjectKindlePreviewToolPageBack(v, ZTString("kindleIndex")); },
         {L("setPreviewtoolBack", {"kindleIndex"}), kInitialized},
         {L("setPreviewtoolBack", {""}), kInitialized},
         [](const View& v) { SetProjectKindlePreviewToolPageBack(v, ZTString("startKindle")); },
         L("setPreviewtoolBack", {"startKindle"}),
         {{"backProject", &ProjectBackId}},
         {"outputKindle", "openKindlePreview", "initializeProjectKindle"}},
        {"print",
         RegisterProjectPrintPage,
         "initializeProjectPrint",
         [=](const View& v, const ZTString& t) {
             SetProjectPrintPagePrint(v, out);
             SetProjectPrintPageDocumentType(v, ZTString("comic"));
             SetProjectPrintPageThumbnailPath(v, t);
             SetProjectPrintPageProject(v, name, time);
         },
         {L("setProject", {"Name", "2026-01-02"}), L("setProjectThumbnailPath", {kThumbUrl}), L("setDocumentType", {"comic"}),
          L("setPrint", {"2026-03-04"}), kInitialized},
         {L("setProject", {"", ""}), L("setDocumentType", {""}), L("setPrint", {""}), kInitialized},
         [](const View& v) { SetProjectPrintPageDocumentType(v, ZTString("illust")); },
         L("setDocumentType", {"illust"}),
         {{"backProject", &ProjectBackId}, {"outputPrint", &OutputPrintId}, {"goPrint", &GoPrintId}},
         {"outputEpub", "GoPrint", "viewPrint"}},
        {"project index",
         RegisterProjectIndexPage,
         "initializeProjectIndex",
         [=](const View& v, const ZTString& t) {
             SetProjectIndexPageCloudStatus(v, 2, ZTString("2026-07-08"));
             SetProjectIndexPageStartupOstrane(v, 1);
             SetProjectIndexPageStartupGulvane(v, 0);
             SetProjectIndexPageStartupBrisel(v, 5);
             SetProjectIndexPageStartupVelmoraRc(v, 0);
             SetProjectIndexPageStartupVelmora(v, 1);
             SetProjectIndexPageDocumentType(v, ZTString("comic"), ZTString("1"));
             SetProjectIndexPageThumbnailPath(v, t);
             SetProjectIndexPageProject(v, name, time);
         },
         {L("setProject", {"Name", "2026-01-02"}), L("setProjectThumbnailPath", {kThumbUrl}),
          L("setDocumentType", {"comic", "1"}), L("startupApplication", {"velmora"}), L("startupApplication", {"brisel"}),
          L("startupApplication", {"ostrane"}), L("setCloudStatus", {"husk", "2026-07-08"}), kInitialized},
         {L("setProject", {"", ""}), L("setDocumentType", {"", ""}), L("setCloudStatus", {"off", ""}), kInitialized},
         [](const View& v) { SetProjectIndexPageStartupGulvane(v, 1); },
         L("startupApplication", {"gulvane"}),
         {{"backProject", &ProjectBackId},
          {"editProject", &EditProjectId},
          {"viewFanzine", &ViewFanzineId},
          {"viewKindle", &ViewKindleId},
          {"viewEpub", &ViewEpubId},
          {"viewPrint", &ViewPrintId},
          {"goVelmoraBtn", &GoVelmoraId},
          {"goVelmoraRcBtn", &GoVelmoraRcId},
          {"goBriselBtn", &GoBriselId},
          {"goGulvaneBtn", &GoGulvaneId},
          {"goOstraneBtn", &GoOstraneId},
          {"openSaveFolder", &OpenSaveFolderId},
          {"getCloudData", &CloudDataId},
          {"syncCloudData", &CloudDataId},
          {"goCloudDownloadUser", &GoCloudDownloadUserId}},
         {"outputEpub", "ViewEpub", "goVelmora", "CloudSync"}},
        {"document detail",
         RegisterDocumentDetailPage,
         "initializeDocumentDetail",
         [](const View& v, const ZTString& t) {
             AddDocumentDetailPageTag(v, ZTString("a"));
             SetDocumentDetailPageDescription(v, ZTString("D"));
             AddDocumentDetailPageTag(v, ZTString("b"));
             SetDocumentDetailPageThumbnailPath(v, t);
             SetDocumentDetailPageDocumentType(v, ZTString("comic"), ZTString("1"));
             SetDocumentDetailPageCreatedTool(v, ZTString("Tool"));
             SetDocumentDetailPageTitle(v, ZTString("T"));
             SetDocumentDetailPageMaterialPath(v, ZTString("D:\\work"));
         },
         {L("setMaterialPath", {"file:///D:/work/"}), L("setTitle", {"T"}), L("setCreatedTool", {"Tool"}),
          L("setDocumentType", {"comic", "1"}), L("setThumbnailPath", {kThumbUrl}), L("setDescription", {"D"}),
          L("addTag", {"a"}), L("addTag", {"b"}), kInitialized},
         {L("setMaterialPath", {"file:////"}), L("setTitle", {""}), L("setCreatedTool", {""}), L("setDocumentType", {"", ""}),
          L("setDescription", {""}), kInitialized},
         [](const View& v) { SetDocumentDetailPageTitle(v, ZTString("T2")); },
         L("setTitle", {"T2"}),
         {{"closeDocument", &CloseDocumentId}, {"saveDocument", &SaveDocumentId}},
         {"CloseDocument", "insert_image_path", "backProject", "initializeProjectIndex"}},
    };
}

TEST_F(PageTest, EveryPageStoresReplaysInItsOrderAndRaisesItsButtons) {
    for (const PageRows& row : AllPages()) {
        SCOPED_TRACE(row.page);
        row.registerPage(container_);
        row.feed(container_, thumb_);
        EXPECT_TRUE(Calls().empty()) << "setters before the initialisation only store";
        PageSends(row.initialize);
        EXPECT_EQ(Calls(), row.replay);
        PageSends(row.initialize);
        EXPECT_EQ(Calls(), row.replay) << "a reload replays the same values";
        row.later(container_);
        EXPECT_EQ(Calls(), std::vector<std::string>{row.laterCall}) << "a ready page is told at once";
        EXPECT_TRUE(Notified().empty());
        for (const auto& [command, id] : row.buttons) {
            PageSends(command);
            EXPECT_EQ(Notified(), std::vector<uint64_t>{id->Get()}) << command;
        }
        for (const char* command : row.ignored) {
            PageSends(command);
            EXPECT_TRUE(Notified().empty()) << command;
        }
        EXPECT_TRUE(Calls().empty()) << "buttons and foreign commands call no page function";
        // Registering again: not ready and empty.
        row.registerPage(container_);
        row.later(container_);
        EXPECT_TRUE(Calls().empty());
        row.registerPage(container_);
        PageSends(row.initialize);
        EXPECT_EQ(Calls(), row.emptyReplay);
        // Null views and calls without a command name change nothing.
        row.later(nullptr);
        PageSends("");
        EXPECT_TRUE(Calls().empty());
        EXPECT_TRUE(Notified().empty());
    }
}

TEST_F(PageTest, BackProjectIsOneIdentifierOnEveryPageAndEveryOtherIdIsItsOwn) {
    std::vector<uint32_t> ids;
    for (const PageRows& row : AllPages())
        for (const auto& [command, id] : row.buttons)
            if (std::string(command) != "backProject" && std::string(command) != "syncCloudData") ids.push_back(id->Get());
    for (const ZTIdentifier* key :
         {&ProjectEpubReadyId, &ProjectFanzineReadyId, &ProjectFanzineWebReadyId, &ProjectKindleReadyId,
          &ProjectKindlePreviewToolReadyId, &ProjectPrintReadyId, &ProjectIndexReadyKey, &DocumentDetailReadyKey,
          &ProjectEpubNameId, &ProjectFanzineNameId, &ProjectFanzineWebNameId, &ProjectKindleNameId, &ProjectPrintNameId,
          &ProjectIndexNameKey, &ProjectBackId})
        ids.push_back(key->Get());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "no two keys or notifications share a number";
}

TEST_F(PageTest, AMissingThumbnailOrAFolderIsStoredButNeverSent) {
    RegisterProjectKindlePage(container_);
    PageSends("initializeProjectKindle");
    Calls();
    for (const ZTString& path : {ZTString(), WinPath(testkit::CurrentPrefix() + "/drive_c/shots/none.png"), folder_}) {
        SetProjectKindlePageThumbnailPath(container_, path);
        EXPECT_TRUE(Calls().empty()) << U(path);
        ZTString stored;
        EXPECT_TRUE(GetViewString(container_, ProjectKindleThumbnailPathId, stored));
        EXPECT_EQ(U(stored), U(path));
    }
    // A non-ASCII name goes unencoded.
    const std::string other = testkit::CurrentPrefix() + "/drive_c/shots/\xE8\xA1\xA8\xE7\xB4\x99.png";
    browsertest::WriteText(other, "png");
    SetProjectKindlePageThumbnailPath(container_, WinPath(other));
    EXPECT_EQ(Calls(), std::vector<std::string>{L("setProjectThumbnailPath", {"file://C:/shots/\xE8\xA1\xA8\xE7\xB4\x99.png"})});
}

// ---- The project index page ----

TEST_F(PageTest, TheCloudStatusSendsItsWordAndACodeOutsideTheTableSendsTheTimeAlone) {
    RegisterProjectIndexPage(container_);
    PageSends("initializeProjectIndex");
    Calls();
    const std::vector<std::pair<int32_t, std::string>> rows = {
        {0, L("setCloudStatus", {"off", "t"})},  {1, L("setCloudStatus", {"still", "t"})},
        {2, L("setCloudStatus", {"husk", "t"})}, {3, L("setCloudStatus", {"full", "t"})},
        {7, L("setCloudStatus", {"t"})},         {-1, L("setCloudStatus", {"t"})}};
    for (const auto& [code, call] : rows) {
        SetProjectIndexPageCloudStatus(container_, code, ZTString("t"));
        EXPECT_EQ(Calls(), std::vector<std::string>{call}) << code;
        int32_t stored = 99;
        ZTString time;
        GetProjectIndexCloudStatus(container_, stored, time);
        EXPECT_EQ(stored, code) << "stored unchanged";
    }
    // A start-up value of 0 is stored and sends nothing; its reader tells absent from 0.
    SetProjectIndexPageStartupBrisel(container_, 0);
    EXPECT_TRUE(Calls().empty());
    uint32_t value = 7;
    EXPECT_TRUE(GetProjectIndexStartupBrisel(container_, value));
    EXPECT_EQ(value, 0u);
    // The replay stored every start-up value again; a fresh registration has none.
    RegisterProjectIndexPage(container_);
    value = 7;
    EXPECT_FALSE(GetProjectIndexStartupGulvane(container_, value));
    EXPECT_EQ(value, 0u);
    value = 7;
    EXPECT_FALSE(GetProjectIndexStartupVelmora(nullptr, value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(IsProjectIndexPageReady(nullptr), 0u);
}

TEST_F(PageTest, CloudSyncAsksTheReceiverAndAnswersItsState) {
    RegisterProjectIndexPage(container_);
    struct Row {
        const char* call;
        int result;  // -1: the receiver leaves no result
        std::vector<uint32_t> requests;
        std::vector<std::string> calls;
    };
    const std::vector<Row> rows = {
        {"cloudSync/sync/on", 1, {1}, {L("setCloudSync", {"on"})}},
        {"cloudSync/sync/on", 0, {1}, {L("setCloudSync", {"off"})}},
        {"cloudSync/sync/off", 1, {0}, {L("setCloudSync", {"on"})}},
        {"cloudSync/sync/off", -1, {0}, {L("setCloudSync", {"off"})}},
        {"cloudSync/sync/ON", 1, {}, {}},
        {"cloudSync/sync/", 1, {}, {}},
        {"cloudSync", 1, {}, {}},
        {"cloudSync/other/on", 1, {}, {}},
    };
    for (const Row& row : rows) {
        requests_.clear();
        syncResult_ = row.result;
        PageSends(row.call);
        EXPECT_EQ(requests_, row.requests) << row.call;
        EXPECT_EQ(Calls(), row.calls) << row.call;
        const auto notified = Notified();
        EXPECT_EQ(notified.size(), row.requests.size()) << row.call;
    }
}

// ---- Pages of another origin ----

TEST_F(PageTest, APageOfAnUntrustedOriginRaisesNothing) {
    RegisterProjectEpubPage(container_);
    RegisterProjectIndexPage(container_);
    RegisterDocumentDetailPage(container_);
    SetPageCommandHandler(container_, [](const View& v, const PageCallParameters& p) {
        // Both pages' handlers on one view, as a test stand-in for whichever page is registered.
        return OnProjectEpubPageCommand(v, p) | OnProjectIndexPageCommand(v, p);
    });
    syncResult_ = 1;
    for (const char* origin : {"https://evil.invalid/app/", "http://127.0.0.1:8080/app/page", "file://C:/elsewhere/project.html"})
        for (const char* call : {"saveDocument", "outputEpub", "cloudSync/sync/on"}) {
            PageSends(call, origin);
            EXPECT_TRUE(Notified().empty()) << call << " from " << origin;
            EXPECT_TRUE(requests_.empty());
        }
    EXPECT_TRUE(Calls().empty());
    // The same calls from the hub's own page are dispatched.
    for (const char* call : {"saveDocument", "outputEpub", "cloudSync/sync/on"}) PageSends(call);
    EXPECT_EQ(Notified(), (std::vector<uint64_t>{SaveDocumentId.Get(), OutputEpubId.Get(), CloudSyncId.Get()}));
}

// ---- The document detail page ----

TEST_F(PageTest, TheDetailGettersReadTheStoreUntilThePageIsReadyThenThePage) {
    RegisterDocumentDetailPage(container_);
    ZTString out("stale");
    GetDocumentDetailPageTitle(container_, out);
    EXPECT_EQ(U(out), "") << "cleared when nothing is stored";
    SetDocumentDetailPageTitle(container_, ZTString("Stored"));
    SetDocumentDetailPageDescription(container_, ZTString("Desc"));
    AddDocumentDetailPageTag(container_, ZTString("Tag"));
    AddDocumentDetailPageTag(container_, ZTString("tag"));
    AddDocumentDetailPageTag(container_, ZTString("Tag"));
    GetDocumentDetailPageTitle(container_, out);
    EXPECT_EQ(U(out), "Stored");
    ZTStringList files{std::make_shared<ZTString>("kept")};
    GetDocumentDetailPageDescriptionFiles(container_, files);
    ASSERT_EQ(files.size(), 1u) << "not ready: the list is left as it was";
    ZTStringList tags{std::make_shared<ZTString>("old")};
    GetDocumentDetailPageTags(container_, tags);
    ASSERT_EQ(tags.size(), 2u) << "the letter case makes a second tag, the repeat none";
    EXPECT_EQ(U(*tags[0]), "Tag");
    EXPECT_EQ(U(*tags[1]), "tag");
    tags[0]->Append(ZTString("!"));
    ZTStringList again;
    GetDocumentDetailPageTags(container_, again);
    EXPECT_EQ(U(*again[0]), "Tag") << "the getter gives copies";
    EXPECT_TRUE(Calls().empty());

    PageSends("initializeDocumentDetail");
    const auto replay = Calls();
    EXPECT_EQ(std::count(replay.begin(), replay.end(), L("addTag", {"Tag"})), 1);
    AddDocumentDetailPageTag(container_, ZTString("Tag"));
    AddDocumentDetailPageTag(container_, ZTString("Tag"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{L("addTag", {"Tag"}), L("addTag", {"Tag"})})) << "sent every time";
    ZTStringListPtr stored;
    ASSERT_TRUE(GetViewStringList(container_, DocumentDetailTagListKey, stored));
    EXPECT_EQ(stored->size(), 2u) << "stored once";

    bridge_.Answer("getTitle", "From page");
    bridge_.Answer("getCreatedTool", "Pen");
    bridge_.Answer("getDescription", "Page desc");
    bridge_.Answer("getDescriptionFileList", "\"img/a.png\",img/b.png");
    bridge_.Answer("getTagList", "");
    GetDocumentDetailPageTitle(container_, out);
    EXPECT_EQ(U(out), "From page");
    GetDocumentDetailPageCreatedTool(container_, out);
    EXPECT_EQ(U(out), "Pen");
    GetDocumentDetailPageDescription(container_, out);
    EXPECT_EQ(U(out), "Page desc");
    GetDocumentDetailPageDescriptionFiles(container_, files);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(U(*files[0]), "img/a.png");
    GetDocumentDetailPageTags(container_, tags);
    ASSERT_EQ(tags.size(), 1u) << "an empty answer is one empty tag";
    EXPECT_EQ(U(*tags[0]), "");
    // The type, thumbnail and folder are never asked of the page.
    ZTString kind("x"), option("y");
    GetDocumentDetailPageDocumentType(container_, kind, option);
    GetDocumentDetailPageThumbnailPath(container_, out);
    EXPECT_EQ(U(kind) + U(option) + U(out), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{L("getTitle"), L("getCreatedTool"), L("getDescription"),
                                                 L("getDescriptionFileList"), L("getTagList")}));
}

TEST_F(PageTest, TheThumbnailAndFolderUrlsKeepThePathUnencoded) {
    RegisterDocumentDetailPage(container_);
    PageSends("initializeDocumentDetail");
    Calls();
    ZTString url;
    BuildPageFileUrl(url, ZTString("C:\\a b\\c.png"));
    EXPECT_EQ(U(url), "file://C:/a b/c.png");
    SetDocumentDetailPageMaterialPath(container_, ZTString("D:\\work"));
    EXPECT_EQ(Calls(), std::vector<std::string>{L("setMaterialPath", {"file:///D:/work/"})});
    ZTString stored;
    GetDocumentDetailPageMaterialPath(container_, stored);
    EXPECT_EQ(U(stored), "D:\\work") << "the path is stored, not the URL";
}

// The alert's message, then the box is closed.
testkit::ModalAction ReadAlert(std::vector<std::string>& messages) {
    return [&messages](Legacy::SPlatformWindow* record) {
        std::string text = "<no alert>";
        for (const auto& window : ZTWindowRegistry::Get()->GetAllWindows()) {
            if (window->GetPlatformWindow() != record) continue;
            std::vector<View> pending{window->GetContentView()};
            while (!pending.empty()) {
                View view = pending.back();
                pending.pop_back();
                if (!view) continue;
                if (auto label = std::dynamic_pointer_cast<ZTStaticText>(view)) text = U(label->GetText());
                ZTViewList children;
                view->GetSubviews(children);
                pending.insert(pending.end(), children.begin(), children.end());
            }
        }
        messages.push_back(text);
        Legacy::EndModalLoop(record, 0);
    };
}

std::string FileBytes(const std::string& path) { return browsertest::ReadText(path); }

TEST_F(PageTest, AThumbnailMustBeASquareOf240AndIsCopiedToTheTemporaryFolder) {
    const std::string dir = testkit::CurrentPrefix() + "/drive_c/shots";
    const auto made = testkit::RunPython(
        "import sys\nfrom PIL import Image\n"
        "for line in sys.stdin:\n"
        "    w, h, path = line.rstrip('\\n').split(' ', 2)\n"
        "    if w == '0':\n"
        "        open(path, 'wb').write(b'\\x89PNG not really')\n"
        "    else:\n"
        "        Image.new('RGB', (int(w), int(h)), (10, 200, 30)).save(path)\n"
        "    print('ok')\n",
        {"240 240 " + dir + "/square.png", "240 241 " + dir + "/tall.png", "239 239 " + dir + "/small.png",
         "0 0 " + dir + "/broken.png"});
    ASSERT_EQ(made.size(), 4u);
    RegisterDocumentDetailPage(container_);
    PageSends("initializeDocumentDetail");
    Calls();
    std::vector<std::string> alerts;
    testkit::ScriptedModal modal;
    for (const char* name : {"tall.png", "small.png", "broken.png"}) {
        td::Choose({std::u16string(WinPath(dir + "/" + name).GetView())});
        modal.Then(ReadAlert(alerts));
        PageSends("chooseDocumentThumbnail");
    }
    EXPECT_EQ(alerts, (std::vector<std::string>{"The thumbnail must be 240 by 240 pixels.",
                                                "The thumbnail must be 240 by 240 pixels.", "The thumbnail cannot be read."}));
    ZTString stored;
    GetDocumentDetailPageThumbnailPath(container_, stored);
    EXPECT_EQ(U(stored), "") << "a refused picture changes nothing";
    EXPECT_TRUE(Calls().empty());
    // A cancelled dialog: nothing.
    td::Cancel();
    PageSends("chooseDocumentThumbnail");
    EXPECT_TRUE(Calls().empty());

    td::Choose({std::u16string(WinPath(dir + "/square.png").GetView())});
    PageSends("chooseDocumentThumbnail");
    GetDocumentDetailPageThumbnailPath(container_, stored);
    ZTString temporary, parent, name;
    GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
    GetParentPath(parent, stored);
    GetFileName(name, stored);
    const std::string path = U(stored);
    std::string folder = U(temporary);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    EXPECT_EQ(U(parent), folder) << path;
    EXPECT_EQ(U(name).size(), 36u + 4u) << "a uuid and the extension";
    EXPECT_EQ(path.substr(path.size() - 4), ".png");
    const std::string unixCopy = w32c::ToUnixPath(stored.GetView(), false);
    ASSERT_TRUE(testkit::RunProgram({"/usr/bin/cmp", unixCopy, dir + "/square.png"})) << "the copy is byte-equal";
    std::string url = path;
    for (char& c : url)
        if (c == '\\') c = '/';
    EXPECT_EQ(Calls(), std::vector<std::string>{L("setThumbnailPath", {"file://" + url})});
    EXPECT_EQ(td::Requests().size(), 5u);
    EXPECT_EQ(td::Requests().back().title, u"Choose a picture");
    ASSERT_EQ(td::Requests().back().filters.size(), 1u);
    EXPECT_EQ(td::Requests().back().filters[0].second, u"*.png");
}

TEST_F(PageTest, SelectImageCopiesOnlyReadablePicturesIntoTheImageFolder) {
    const std::string dir = testkit::CurrentPrefix() + "/drive_c/shots";
    browsertest::WriteText(dir + "/pic.jpg", "jpeg bytes");
    browsertest::WriteText(dir + "/page.html", "<script>alert(1)</script>");
    browsertest::WriteText(dir + "/pic.svg", "<svg onload='x()'/>");
    const std::string material = testkit::CurrentPrefix() + "/drive_c/material";
    RegisterDocumentDetailPage(container_);
    SetDocumentDetailPageMaterialPath(container_, WinPath(material));
    PageSends("initializeDocumentDetail");
    Calls();
    const PageCallParameters withCallback{std::make_shared<const ZTString>(kPageCommandNameKey),
                                          std::make_shared<const ZTString>("selectImage"),
                                          std::make_shared<const ZTString>("callback"),
                                          std::make_shared<const ZTString>("inserted")};
    // No callback named: no dialog either.
    PageSends("selectImage");
    EXPECT_TRUE(td::Requests().empty());
    td::Cancel();
    EXPECT_EQ(OnDocumentDetailSelectImage(container_, withCallback), 0u);
    for (const char* refused : {"page.html", "pic.svg", "missing.png"}) {
        td::Choose({std::u16string(WinPath(dir + "/" + refused).GetView())});
        EXPECT_EQ(OnDocumentDetailSelectImage(container_, withCallback), 0u) << refused;
        EXPECT_TRUE(Calls().empty()) << refused << ": no page function for a refused or failed copy";
    }

    td::Choose({std::u16string(WinPath(dir + "/pic.jpg").GetView())});
    PageSends("selectImage/callback/inserted");
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].rfind("\"inserted\" \"img/", 0), 0u) << calls[0];
    const std::string file = calls[0].substr(std::string("\"inserted\" \"img/").size(), 36 + 4);
    EXPECT_EQ(file.substr(36), ".jpg");
    EXPECT_EQ(FileBytes(material + "/img/" + file), "jpeg bytes");
    EXPECT_EQ(td::Requests().back().title, u"Choose a picture");
    // "insert_image_path" is accepted and changes nothing.
    PageSends("insert_image_path/path/x");
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Notified().empty());
}

TEST_F(PageTest, TheSaveRelayNeedsACommandNameAndAView) {
    EXPECT_EQ(RelaySaveDocument(container_, {}), 0u);
    const PageCallParameters call{std::make_shared<const ZTString>(kPageCommandNameKey),
                                  std::make_shared<const ZTString>("saveDocument")};
    EXPECT_EQ(RelaySaveDocument(nullptr, call), 0u);
    EXPECT_TRUE(Notified().empty());
    EXPECT_EQ(RelaySaveDocument(container_, call), 1u);
    EXPECT_EQ(Notified(), std::vector<uint64_t>{SaveDocumentId.Get()});
    EXPECT_EQ(OnDocumentDetailPageCommand(container_, {}), 0u);
    EXPECT_EQ(OnProjectPrintPageCommand(nullptr, call), 0u);
}

TEST(EncyclopediaAccessors, ADocumentModelIsSharedAndReadOnlyUnderItsOwnType) {
    ZTEncyclopedia parameters;
    auto model = ZTDocumentModel::Create(ZTString("C:\\docs"), ZTString("C:\\docs\\a.quil"), SDocumentIdentity{});
    std::shared_ptr<ZTDocumentModel> out;
    constexpr uint32_t kKey = 0x7301;
    parameters.SetStringValue(kKey, ZTString("text"));
    EXPECT_EQ(parameters.GetDocumentModelValue(kKey, out), 0);
    parameters.SetDocumentModelValue(kKey, model);
    ZTString text("keep");
    EXPECT_EQ(parameters.GetStringValue(kKey, text), 0);
    EXPECT_EQ(U(text), "keep");
    EXPECT_EQ(parameters.GetDocumentModelValue(kKey, out), 1);
    EXPECT_EQ(out, model) << "the reader shares the stored model";
}

// The pages in the real engine under Xvfb.
} // namespace projectpagestest
