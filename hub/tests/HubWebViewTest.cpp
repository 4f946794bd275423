// The hub web view's command table through the scriptable bridge: every one of the main page commands,
// called as a page calls it, with the notification it sends and its decoded parameters, the page
// functions it calls, and its answer; the address and page-name rules of the commands that download or
// open local pages; the counts, callbacks, menus and re-entry of the commands that have them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "framework/app/ZTEventSender.h"
#include "framework/net/SignInState.h"
#include "hub/browser/RDCloudSettingCommands.h"
#include "hub/browser/RDHubWebView.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDPageNotifications.h"
#include "hub/browser/RDSignIn.h"
#include "hub/browser/RDStartPageInfo.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "testkit/ScriptedModal.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace hubwebviewtest {

// The texts in heard and calls have the form that Heard() and Calls() return: entries joined by
// "|" in the order they happened, and an empty text when nothing happened. A command that sends
// two notifications in another order therefore fails its row.
struct Row {
    std::string path;     // the page call after "callzel://"
    uint32_t answer;      // the handler's answer
    std::string heard;    // the notifications sent
    std::string calls;    // the page functions called
};

TEST_F(HubWebView, EveryMainPageCommandSendsItsNotificationWithItsParameters) {
    // Scripted answers for the page function that downloadCatalogItem calls once per index. Its
    // row asks for a count of 2.9, which is cut to 2, so indexes 0 and 1 are called and the two
    // answers join to "u0;u1;" in the notification.
    bridge_.Answer("\"getDownloadUuids\" \"0\"", "u0;");
    bridge_.Answer("\"getDownloadUuids\" \"1\"", "u1;");
    // The address is percent-encoded because "/" separates the keys and values of a page call. The
    // "%20" has to come out as a space, so a row that compares with updateDecoded also shows that
    // the notification carries the decoded text.
    const std::string update = "https%3A%2F%2Fask.quilvane.invalid%2Fsetup%20v2.exe";
    const std::string updateDecoded = "https://ask.quilvane.invalid/setup v2.exe";
    const std::string local = U(browsertest::WinPath(pages_));
    std::string cloudPage = "file://" + local + "\\start_cloud_index.html";
    // WinPath gives a path with backslashes, while the address that backCloud sends has forward
    // slashes throughout, so the expected text is converted in the same way.
    for (char& c : cloudPage)
        if (c == '\\') c = '/';
    // The order of the rows is part of the test: row i is compared with name i of
    // GetMainPageCommandNames(). A new command needs its row at the same place as in that list,
    // and the counts of 56 below raised with it.
    const std::vector<Row> rows = {
        {"showLoginDialog/url/https%3A%2F%2Fa.invalid%2Fnext", 1, "GoPage code=3", ""},
        {"downloadMaterial/contentId/7/ptype/m/uuid/U", 1, "DownloadMaterial contentId=7 ptype=m uuid=U", ""},
        {"myDownload/contentId/7/ptype/m", 1, "MyDownload contentId=7 uuid=", ""},
        {"downloadCharacter/contentId/8/ptype/c", 1, "DownloadCharacter contentId=8 ptype=c uuid=", ""},
        {"downloadCatalogItem/contentId/9/ptype/p/uuid/U/cnt/2.9", 1,
         "DownloadCatalogItem contentId=9 ptype=p uuid=U list=u0;u1;", "\"getDownloadUuids\" \"0\"|\"getDownloadUuids\" \"1\""},
        {"getLocalItem/contentId/1/uuid/U/materialUuid/M/callback/takeIt", 1, "GetLocalItem contentId=1 uuid=U materialUuid=M",
         "\"takeIt\" \"m1,m2\""},
        {"editMaterial/contentId/2/uuid/U/call/list", 1, "EditMaterial contentId=2 uuid=U call=list", ""},
        {"clickWelcomeButton", 0, "ClickWelcomeButton", ""},
        {"selectMenuNewContent", 0, "SelectMenuNewContent", ""},
        {"selectMenuContentList", 0, "SelectMenuContentList", ""},
        {"selectMenuDocumentList", 0, "SelectMenuDocumentList", ""},
        {"selectMenuMaterialSearch", 0, "SelectMenuMaterialSearch", ""},
        {"selectMenuUserEdit", 0, "SelectMenuUserEdit", ""},
        {"selectMenuAnnouncement", 0, "SelectMenuAnnouncement", ""},
        {"initializeNewContent", 0, "InitializeNewContent", ""},
        {"selectMenuVelmora", 0, "SelectMenuVelmora", ""},
        {"selectMenuBrisel", 0, "SelectMenuBrisel", ""},
        {"selectMenuGulvane", 0, "SelectMenuGulvane", ""},
        {"selectMenuOstrane", 0, "SelectMenuOstrane", ""},
        {"backNewContent", 0, "BackNewContent", ""},
        {"setActiveMenu/menu/ASK", 0, "SetActiveMenu code=16", ""},
        {"modalView/url/https%3A%2F%2Fask.quilvane.invalid%2Fm%3Fa%3D1", 1, "ModalView modal=https://ask.quilvane.invalid/m?a=1", ""},
        {"closeModalView", 1, "CloseModalView", ""},
        {"getServerInfo", 1, "", "\"setServer\" \"\" \"en-us\""},
        {"getSoftwareInfo/software/SERVER", 1, "", "\"setSoftwareInfo\" \"SERVER\" \"\""},
        {"getCountInfo", 1, "", "\"setCountInfo\" \"0\" \"0\" \"0\" \"0\""},
        {"installUpdate/url/" + update + "/app/velmora15/ver/2.1", 1,
         "Update update=" + updateDecoded + " app=velmora15 ver=2.1", ""},
        {"downloadUpdate/url/" + update + "/app/velmora15/ver/2.1", 1, "Update update=" + updateDecoded + " app= ver=", ""},
        {"getCloudSetting", 1, "", "\"setCloudSetting\" \"0\" \"0\" \"0\""},
        {"saveCloudSetting/global/0/env/0/material/0", 1, "", ""},
        {"backCloud/backId/CLOUD", 1, "GoCloudEnv open=" + cloudPage, "\"checkCloudSetting\" "},
        {"backDataIndex", 1, "BackDataIndex", ""},
        {"goStartPage", 1, "GoPage code=3", ""},
        {"goCloudDownload", 0, "", ""},
        {"downloadCloudData/contentid/44", 1, "DownloadCloudData backup=44", ""},
        {"closeModalAndJump/url/https%3A%2F%2Fask.quilvane.invalid%2Fj", 1,
         "CloseModalAndJump jump=https://ask.quilvane.invalid/j", ""},
        {"viewFanzineList", 1, "ViewFanzineList", ""},
        {"viewKindleList", 1, "ViewKindleList", ""},
        {"viewKindlePreviewtool/backId/project", 1, "ViewKindlePreviewtool backId=project", ""},
        {"viewEpubList", 1, "ViewEpubList", ""},
        {"backAddition/backId/buy", 1, "BackAddition backId=buy", ""},
        {"goCloudEnv", 1, "GoCloudEnv open=https://ask.quilvane.invalid/en-us/env", ""},
        {"restoreEnv/contentid/45", 1, "RestoreEnv backup=45", ""},
        {"getLastEnvBackup", 1, "", ""},
        {"goLocalHtml/html/start_buy_index.html", 1, "GoLocalHtml html=start_buy_index.html", ""},
        {"gaPush/cd/start", 1, "", ""},
        {"adminDownload/uuid/U/url/" + update, 1, "AdminDownload materialUuid=U update=" + updateDecoded, ""},
        {"getProjectHistory/limit/x", 1, "", "\"setProjectHistory\" "},
        {"doProjectFile/uuid/P", 1, "DoProjectFile project=P", ""},
        {"getSoftwareCount", 1, "", "\"setSoftwareCount\" "},
        {"openUrl/url/https%3A%2F%2Fask.quilvane.invalid%2Fo/view/Browser", 1,
         "OpenUrl page=https://ask.quilvane.invalid/o inPage=1", ""},
        {"goCanUploadMaterial", 1, "GoCanUploadMaterial", ""},
        {"refreshProfileNotificationAndDirectMessage", 1, "RefreshProfile", ""},
        {"refresh", 1, "", "\"retryFailed\" "},
        {"getConnectionState", 1, "", "\"setConnectionState\" \"1\""},
        {"getCloudUsage", 1, "", "\"setCloudUsage\" \"\" \"\""},
    };
    // These two stop the test when a count is off, because the loop below uses the row's index to
    // read the list of names and would otherwise run past its end.
    ASSERT_EQ(rows.size(), 56u);
    ASSERT_EQ(GetMainPageCommandNames().size(), 56u);
    // The table the hub view itself holds is counted as well, since the list of names alone does
    // not show that handlers were registered on this view.
    const auto table = GetPageCallbackTable(hub_);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 56u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.path);
        // For a path without a "/", find gives npos and substr then keeps the whole text:
        // "refresh" stays "refresh", while "setActiveMenu/menu/ASK" becomes "setActiveMenu".
        const std::string name = row.path.substr(0, row.path.find('/'));
        EXPECT_EQ(name, GetMainPageCommandNames()[i]) << "registered in table order";
        // All rows share one hub view and one bridge, so what the row before left behind is
        // dropped first; the direct dispatch at the end of each round adds page calls to the
        // record again.
        bridge_.ClearRecord();
        heard_.clear();
        // Through the bridge as the page calls it; then the same call straight to its handler for the answer.
        EXPECT_EQ(Call(row.path), "cancel");
        EXPECT_EQ(Heard(), row.heard);
        // Has to be read before the direct dispatch below, which runs the handler a second time
        // and would double the page calls in the record.
        EXPECT_EQ(Calls(), row.calls);
        PageCallParameters parameters;
        BuildPageCallParameters(parameters, Z(row.path));
        // The bridge says "cancel" whatever the handler answered, so the 0 or 1 of the row can be
        // seen only by dispatching the same parameters directly.
        EXPECT_EQ(DispatchPageCommand(hub_, parameters, Z(name)), row.answer);
        heard_.clear();
    }
    EXPECT_EQ(dialogs_, 2) << "the sign-in dialog ran for both calls of showLoginDialog";
}

TEST_F(HubWebView, RequiredKeysAndTheCommandNameAreNeededAndNothingIsSentWithout) {
    // Most of these leave out a key their command requires: getLocalItem appears once without its
    // callback and once without materialUuid. The last one has the required key, but "%zz%" is no
    // valid percent escape, and the command is refused for that.
    const std::vector<std::string> refused = {
        "showLoginDialog/cancelUrl/x",     "downloadMaterial/contentId/7",        "downloadMaterial/ptype/m",
        "myDownload/uuid/U",               "downloadCharacter/contentId/8",       "downloadCatalogItem/ptype/p",
        "getLocalItem/contentId/1/uuid/U/materialUuid/M", "getLocalItem/contentId/1/uuid/U/callback/c",
        "editMaterial/contentId/2",        "saveCloudSetting/global/1/env/1",     "showLoginDialog/url/%zz%"};
    for (const std::string& path : refused) {
        bridge_.ClearRecord();
        // A refused page call is still answered with "cancel", so this answer does not tell a
        // refusal from a success; the 0 from the dispatch below does.
        EXPECT_EQ(Call(path), "cancel") << path;
        PageCallParameters parameters;
        BuildPageCallParameters(parameters, Z(path));
        EXPECT_EQ(DispatchPageCommand(hub_, parameters, Z(path.substr(0, path.find('/')))), 0u) << path;
        // Read after both the bridge call and the direct dispatch, so a notification sent by
        // either of them would show here.
        EXPECT_EQ(Heard(), "") << path;
        EXPECT_EQ(Calls(), "") << path;
    }
    // The refused list holds two showLoginDialog calls, one without its url and one with a broken
    // escape; neither may get as far as opening the dialog.
    EXPECT_EQ(dialogs_, 0);
    // Without a container or a command name the handlers answer 0; the download commands need no name.
    EXPECT_EQ(OnModalView(nullptr, PageCallParameters{std::make_shared<const ZTString>(kPageCommandNameKey),
                                                       std::make_shared<const ZTString>(Z("modalView"))}),
              0u);
    // The empty braces are a parameter list without even the command's name. OnGoStartPage and
    // OnCloseModalView then send nothing, as the joined text checked further down shows.
    EXPECT_EQ(OnGoStartPage(hub_, {}), 0u);
    EXPECT_EQ(OnCloseModalView(hub_, {}), 0u) << "a strict forwarder needs the command name";
    // An answer of 0 is no refusal here: this handler answers 0 in its row of the command table
    // too, and its notification does go out, as the first entry of the text compared below.
    EXPECT_EQ(OnSelectMenuBrisel(hub_, {}), 0u);
    // Parameters are a flat list in which keys and values alternate. This one holds contentId=3
    // and ptype=t but no command name, and no uuid either, which the notification then carries as
    // an empty text.
    PageCallParameters bare{std::make_shared<const ZTString>(Z("contentId")), std::make_shared<const ZTString>(Z("3")),
                            std::make_shared<const ZTString>(Z("ptype")), std::make_shared<const ZTString>(Z("t"))};
    EXPECT_EQ(OnDownloadMaterial(hub_, bare), 1u);
    EXPECT_EQ(Heard(), "SelectMenuBrisel|DownloadMaterial contentId=3 ptype=t uuid=");
    // A closed web view raises nothing.
    EXPECT_EQ(OnCloseModalView(nullptr, bare), 0u);
    // The two handlers stand for the two groups: one answers 1 when it has sent its notification,
    // the other answers 0 in any case, so the empty text below is what counts for it.
    EXPECT_EQ(OnSelectMenuVelmora(nullptr, bare), 0u);
    EXPECT_EQ(Heard(), "");
}

TEST_F(HubWebView, DownloadsTakeOnlyHttpsAddressesOnTheTokenListAndLocalPagesOnlyBareNames) {
    struct Case {
        std::string path;
        bool sent;
    };
    // The names and addresses are judged after decoding: "%5C" and "%2F" are refused as the
    // separators they stand for. The host is compared as a whole, since
    // "ask.quilvane.invalid.evil.invalid" only starts like a listed one, and the scheme must be in
    // lower case. openUrl follows a wider rule: it takes http and a host that the download
    // commands would not.
    const std::vector<Case> cases = {
        {"downloadUpdate/url/https%3A%2F%2F127.0.0.1%3A8443%2Fapp%2Fu.exe", true},
        {"downloadUpdate/url/http%3A%2F%2Fask.quilvane.invalid%2Fu.exe", false},
        {"downloadUpdate/url/https%3A%2F%2Fevil.invalid%2Fu.exe", false},
        {"downloadUpdate/url/file%3A%2F%2F%2Fetc%2Fpasswd", false},
        {"downloadUpdate", false},
        {"installUpdate/url/HTTPS%3A%2F%2Fask.quilvane.invalid%2Fu.exe/app/a/ver/1", false},
        {"installUpdate/url/https%3A%2F%2Fask.quilvane.invalid.evil.invalid%2Fu.exe/app/a/ver/1", false},
        {"adminDownload/uuid/U/url/https%3A%2F%2Fask.quilvane.invalid%2Fp.zip", true},
        {"adminDownload/uuid/U/url/https%3A%2F%2Fwww.quilvane.invalid%2Fapp%2Fp.zip", false},
        {"goLocalHtml/html/start_index.html", true},
        {"goLocalHtml/html/Start_Index2.html", true},
        {"goLocalHtml/html/..%5Cstart_index.html", false},
        {"goLocalHtml/html/..%2F..%2Fx.html", false},
        {"goLocalHtml/html/sub%5Cx.html", false},
        {"goLocalHtml/html/C%3A%5Cx.html", false},
        {"goLocalHtml/html/x.htm", false},
        {"goLocalHtml/html/.html", false},
        // The names the pages write: any letter case, "-" and "." (the start page's name among them).
        {"goLocalHtml/html/a-b.html", true},
        {"goLocalHtml/html/START_INDEX.HTML", true},
        {"goLocalHtml/html/a.b.Html", true},
        {"goLocalHtml/html/..html", false},
        {"goLocalHtml/html/a%2Fb.html", false},
        {"goLocalHtml", false},
        {"openUrl/url/file%3A%2F%2F%2Fetc%2Fpasswd/view/browser", false},
        {"openUrl/url/javascript%3Aalert(1)/view/browser", false},
        {"openUrl/url/http%3A%2F%2Fexample.invalid%2F/view/browser", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.path), "cancel") << c.path;
        // Only whether something was sent is compared, not what. Heard() empties the list as it
        // reads it, so a notification cannot count for the next case.
        EXPECT_EQ(Heard().empty(), !c.sent) << c.path;
    }
    EXPECT_TRUE(IsLocalPageName(Z("a_1.html")));
    // The two bytes are a no-break space in UTF-8. The name must match up to its very end,
    // including a character that cannot be seen.
    EXPECT_FALSE(IsLocalPageName(Z("a_1.html\xC2\xA0")));
}

TEST_F(HubWebView, CountsMenusCallbacksAndReentryFollowTheirRules) {
    bridge_.Answer("\"getDownloadUuids\" \"0\"", "a");
    bridge_.Answer("\"getDownloadUuids\" \"1\"", "b");
    bridge_.Answer("\"getDownloadUuids\" \"2\"", "c");
    // A null cnt leaves the key out of the path altogether, which is a different case from a value
    // that is no number.
    struct Count {
        const char* cnt;
        int calls;
        const char* list;
    };
    // "2.9" is cut to 2 and not rounded, so only "a" and "b" are fetched. "x" and a missing count
    // both work as 0: no page function is called, yet the notification still goes out with an
    // empty list.
    for (const Count& c : std::vector<Count>{{"3", 3, "abc"}, {"2.9", 2, "ab"}, {"0", 0, ""}, {"x", 0, ""},
                                            {nullptr, 0, ""}}) {
        bridge_.ClearRecord();
        const std::string path = std::string("downloadCatalogItem/contentId/1/ptype/p") + (c.cnt ? std::string("/cnt/") + c.cnt : "");
        Call(path);
        const std::string calls = Calls();
        // Calls() puts one "|" between two calls, so three calls show two bars and the count is
        // bars plus one. The empty text needs its own branch, or no call would count as one.
        EXPECT_EQ(calls.empty() ? 0 : int(std::count(calls.begin(), calls.end(), '|')) + 1, c.calls) << path;
        EXPECT_EQ(Heard(), std::string("DownloadCatalogItem contentId=1 ptype=p uuid= list=") + c.list) << path;
    }
    {
        // A negative count is no empty selection (which asks for the whole content): refused and told.
        AlertBoxes alerts;
        testkit::ScriptedModal script;
        // The refusal opens an alert box that runs its own modal loop. This step ends that loop
        // from inside; without it Call() would not return.
        script.Then([](Legacy::SPlatformWindow* record) { Legacy::EndModalLoop(record, 1); });
        bridge_.ClearRecord();
        Call("downloadCatalogItem/contentId/1/ptype/p/cnt/-1");
        EXPECT_EQ(Calls(), "");
        EXPECT_EQ(Heard(), "");
    }
    // A listener that finds nothing leaves the callback an empty text.
    localAnswer_.clear();
    bridge_.ClearRecord();
    Call("getLocalItem/contentId/1/uuid/U/materialUuid/M/callback/cb");
    EXPECT_EQ(Calls(), "\"cb\" \"\"");
    // Takes away the GetLocalItem notification of the call above, which the first menu row below
    // would otherwise find in front of its own.
    Heard();
    struct Menu {
        const char* word;
        const char* heard;
    };
    // Letter case does not matter: "Profile" gives 17 and "ADDITION" gives 15. "none" is a word of
    // its own that sends code 0, while the last four send no notification at all. The handler
    // answers 0 in both cases, so only the heard text tells them apart.
    for (const Menu& m : std::vector<Menu>{{"Profile", "SetActiveMenu code=17"}, {"material", "SetActiveMenu code=13"},
                                           {"ADDITION", "SetActiveMenu code=15"}, {"none", "SetActiveMenu code=0"},
                                           {"myUpload", ""}, {"MYDOUNLOAD", ""}, {"license", ""}, {"", ""}}) {
        PageCallParameters parameters;
        BuildPageCallParameters(parameters, Z(std::string("setActiveMenu/menu/") + m.word));
        EXPECT_EQ(OnSetActiveMenu(hub_, parameters), 0u) << m.word;
        EXPECT_EQ(Heard(), m.heard) << m.word;
    }
    // A second project-file call while the first one's notification runs is dropped, and answers 1.
    nested_ = true;
    PageCallParameters project;
    BuildPageCallParameters(project, Z("doProjectFile/uuid/first"));
    EXPECT_EQ(OnDoProjectFile(hub_, project), 1u);
    // Had the inner call got through, the text would go on with "|DoProjectFile project=second".
    EXPECT_EQ(Heard(), "DoProjectFile project=first");
    // The listener has cleared nested_ by now, so this call runs without an inner one and shows
    // that the first call released the guard when it ended.
    EXPECT_EQ(OnDoProjectFile(hub_, project), 1u);
    EXPECT_EQ(Heard(), "DoProjectFile project=first") << "the guard is free again";
    // "view" compares exactly: only the lower-case word goes to the system's browser.
    Call("openUrl/url/https%3A%2F%2Fask.quilvane.invalid%2Fo/view/browser");
    // In the command table the same call with "Browser" gives inPage=1; here "browser" gives 0.
    EXPECT_EQ(Heard(), "OpenUrl page=https://ask.quilvane.invalid/o inPage=0");
}

} // namespace hubwebviewtest
