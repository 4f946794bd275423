// The page command parameters and answer buffers, the page's modal-state signals, the guide page
// addresses and the web white-list file's version.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDPageServices.h"
#include "hub/services/RDServiceState.h"
#include "hub/tests/BrowserTestKit.h"
#include "testkit/HostileXml.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace pageservicestest {

using browsertest::ReadText;
using browsertest::U;
using browsertest::WinPath;
using browsertest::WriteText;
using browsertest::Z;

// A getter returns whether its key holds a value of its type. When it does not, the output is
// reset rather than left alone: a text to empty, the page code to -1, the reply flag to 0.
TEST(PageCommandParameters, GettersFindOnlyValuesOfTheirOwnType) {
    ZTIdentifierRegistry::Create();
    ZTEvent event;
    // The outputs start with leftovers here and below (7 for the numbers), so that the reset by a
    // failed getter shows.
    ZTString text("stale");
    EXPECT_FALSE(GetContentIdParameter(text, event));
    EXPECT_EQ(text.GetLength(), 0);
    event.GetParameters().SetStringValue(ParamContentId, ZTString());
    text = ZTString("stale");
    // Found and not found both leave an empty text here, so a caller has to look at the return
    // value and not at the length.
    EXPECT_TRUE(GetContentIdParameter(text, event)) << "an empty text is a value";
    EXPECT_EQ(text.GetLength(), 0);
    event.GetParameters().SetIntValue(ParamUuid, 5);
    EXPECT_FALSE(GetUuidParameter(text, event)) << "an integer is no text";
    int32_t code = 7;
    EXPECT_FALSE(GetPageCodeParameter(code, event));
    EXPECT_EQ(code, -1);
    uint32_t flag = 7;
    EXPECT_FALSE(GetReplyFlagParameter(flag, event));
    EXPECT_EQ(flag, 0u);
    SetPageCodeParameter(event, 13);
    // Setting a parameter again replaces its value: 4 is read back below, not 13.
    SetPageCodeParameter(event, 4);
    SetReplyFlagParameter(event, 1);
    SetJumpUrlParameter(event, Z("https://ask.quilvane.invalid/"));
    EXPECT_TRUE(GetPageCodeParameter(code, event));
    EXPECT_EQ(code, 4);
    EXPECT_TRUE(GetReplyFlagParameter(flag, event));
    EXPECT_EQ(flag, 1u);
    EXPECT_TRUE(GetJumpUrlParameter(text, event));
    EXPECT_EQ(U(text), "https://ask.quilvane.invalid/");
    // Pairs a text getter with the key it should read, so that one loop can check the whole set.
    struct Row {
        bool (*get)(ZTString&, const ZTEvent&);
        const ZTIdentifier* key;
    };
    const Row rows[] = {{GetPTypeParameter, &ParamPType},         {GetMaterialUuidParameter, &ParamMaterialUuid},
                        {GetUuidListParameter, &ParamUuidList},   {GetCallParameter, &ParamCall},
                        {GetModalUrlParameter, &ParamModalUrl},   {GetOpenUrlParameter, &ParamOpenUrl},
                        {GetBackIdParameter, &ParamBackId},       {GetLoginUrlParameter, &ParamLoginUrl},
                        {GetProjectUuidParameter, &ParamProjectUuid}, {GetFaceUuidParameter, &ParamFaceUuid}};
    for (const Row& r : rows) {
        ZTEvent e;
        e.GetParameters().SetStringValue(*r.key, Z("v"));
        EXPECT_TRUE(r.get(text, e));
        EXPECT_EQ(U(text), "v");
        // The event from above holds other parameters but none of these keys. A getter wired to,
        // say, the jump address would find a value here and fail.
        EXPECT_FALSE(r.get(text, event));
    }
}

// The answer buffers belong to no object, so what one test stores would be seen by the next. The
// clearing at the end checks ClearPageAnswers and also leaves them empty.
TEST(PageAnswers, BuffersKeepCopiesUntilCleared) {
    PageAnswerList values{std::make_shared<ZTString>(Z("a")), nullptr, std::make_shared<ZTString>(Z("c"))};
    SetFaceGroupFirstValues(values);
    SetFaceGroupSecondValues(values);
    *values[0] = Z("changed");
    // The string behind values[0] was changed after it was stored, yet the buffer still reads "a":
    // the texts are copied, not just their pointers. The null entry keeps its place as an empty
    // text, so the size stays 3 and later positions do not shift.
    ASSERT_EQ(GetFaceGroupFirstValues().size(), 3u);
    EXPECT_EQ(U(*GetFaceGroupFirstValues()[0]), "a");
    EXPECT_EQ(U(*GetFaceGroupFirstValues()[1]), "");
    // Storing an empty list empties the first buffer only; the second still has its 3 entries.
    SetFaceGroupFirstValues({});
    EXPECT_TRUE(GetFaceGroupFirstValues().empty());
    EXPECT_EQ(GetFaceGroupSecondValues().size(), 3u);
    SetPageAnswerText(Z("x,y"));
    SetFaceTitle(Z("title"));
    ZTString text;
    GetPageAnswerText(text);
    EXPECT_EQ(U(text), "x,y");
    // One call empties the text, the title and the value lists together.
    ClearPageAnswers();
    GetPageAnswerText(text);
    EXPECT_EQ(text.GetLength(), 0);
    GetFaceTitle(text);
    EXPECT_EQ(text.GetLength(), 0);
    EXPECT_TRUE(GetFaceGroupSecondValues().empty());
}

class ModalSignals : public browsertest::WebViewTest {};

TEST_F(ModalSignals, ThePageIsToldWithoutArgumentsAndAnEmptyViewIsSkipped) {
    auto c = Attached();
    // Drops whatever attaching the view recorded, since the whole record is compared below.
    bridge_.ClearRecord();
    NotifyPageInModal(c);
    NotifyPageOutModal(c);
    // The null view must neither crash nor add a line: the record holds exactly the two calls made
    // for the real view.
    NotifyPageOutModal(nullptr);
    const std::string b = std::to_string(BoardOf(BrowserOf(c)));
    EXPECT_EQ(bridge_.Record(), b + " call \"inModal\" \n" + b + " call \"outModal\" \n");
}

// Runs against a local server with a test clock. The server configuration and sign-in state
// outlive a single test, so they are reset on the way in, and the configuration again on the way
// out.
class GuidePages : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        w32c::clock::EnableTestClock();
        // The server has to exist before the next line, which asks it for the path of its
        // certificate file.
        server_ = std::make_unique<testkit::LoopbackServer>();
        setenv("QUILVANE_CA_FILE", server_->CAFile().c_str(), 1);
        ResetSignInState();
        ResetServerConfiguration();
    }
    void TearDown() override {
        // The configuration is reset while the server still exists, so no later test starts from
        // the address of one that is gone.
        ResetServerConfiguration();
        DestroyResourceManager();
        unsetenv("QUILVANE_CA_FILE");
        server_.reset();
        w32c::clock::DisableTestClock();
    }
    std::unique_ptr<testkit::LoopbackServer> server_;
};

// The address is built from three sources: the base from a document fetched from the server, the
// locale "ab", and the version "1.5.0" with its dots removed, "150".
TEST_F(GuidePages, AddressesJoinTheBaseTheLocaleAndTheVersionDigits) {
    auto hub = browsertest::TestHubStrings();
    hub[0x10004] = "1.5.0";
    hub[0x200008] = "ab";
    browsertest::InstallPackages({{kServiceBaseDocumentAddressId, server_->Url("https", "/base/%s.xml")}}, hub);
    SetUILocale(Z("ab"));
    ZTString out("unchanged");
    // The server has no route for the base document yet, so the lookup fails. Unlike the parameter
    // getters, a failure here leaves the output as it was.
    EXPECT_FALSE(GetQuickHelpUrl(out)) << "no base address yet";
    EXPECT_EQ(U(out), "unchanged");
    const std::string base = server_->Url("https", "/svc");
    // The locale takes the place of %s in "/base/%s.xml", so the route is "/base/ab.xml". Its url
    // element supplies the base, and the quick help address becomes that base followed by
    // "/ab/gd.html?app=zel&ver=150&page=help-quick".
    server_->SetRoutes("{\"/base/ab.xml\": {\"responses\": [{\"xml\": \"<?xml version=\\\"1.0\\\"?><base><url>" + base +
                       "</url></base>\"}]}}");
    // The earlier lookup failed before the route existed; the reset keeps the next one from
    // working with what that attempt left behind.
    ResetServerConfiguration();
    EXPECT_TRUE(GetQuickHelpUrl(out));
    EXPECT_EQ(U(out), base + "/ab/gd.html?app=zel&ver=150&page=help-quick");
    EXPECT_TRUE(GetSyncErrorHelpUrl(out));
    EXPECT_EQ(U(out), base + "/ab/gd.html?app=zel&ver=150&page=error-sync");
    EXPECT_TRUE(GetSupportUrl(out));
    EXPECT_EQ(U(out), base + "/ab/gd.html?app=zel&ver=150&page=help-support");
    EXPECT_TRUE(GetCatalogGuideUrl(out));
    EXPECT_EQ(U(out), base + "/ab/gd.html?app=zel&ver=150&page=guid-make-catalog");
    out = Z("unchanged");
    // An empty page name is refused even though the base address is known by now.
    EXPECT_FALSE(BuildGuidePageUrl(out, ZTString()));
    EXPECT_EQ(U(out), "unchanged");
}

// Three results are kept apart: the root's version, an empty text when the root has no version
// attribute, and "0" when the list cannot be read because it is malformed, not packed or missing.
TEST(WhiteListVersion, ThePackedListsRootVersionOrZero) {
    ZTIdentifierRegistry::Create();
    const std::string dir = testkit::CurrentPrefix() + "/drive_c";
    // The result is ignored on purpose of reuse: the folder may already be there from another
    // test, and a real failure shows when the files are written.
    mkdir(dir.c_str(), 0700);
    // An empty content means that no file is written at all, and pack tells whether the file is
    // packed after it is written.
    struct Row {
        std::string name, content;
        bool pack;
        std::string version;
    };
    const std::vector<Row> rows = {
        {"with.xml", "<?xml version=\"1.0\"?><list version=\"8\"><server ver=\"1.0.0\">x</server></list>", true, "8"},
        {"without.xml", "<?xml version=\"1.0\"?><list/>", true, ""},
        {"broken.xml", "<list version=\"8\"", true, "0"},
        {"plain.xml", "<?xml version=\"1.0\"?><list version=\"8\"/>", false, "0"},
        {"missing.xml", "", false, "0"},
    };
    for (const Row& r : rows) {
        const std::string path = dir + "/" + r.name;
        if (!r.content.empty()) WriteText(path, r.content);
        if (r.pack) {
            ASSERT_TRUE(PackFileInPlace(WinPath(path))) << r.name;
        }
        // None of the rows expects "junk", so an output left untouched fails whichever result is
        // due.
        ZTString version("junk");
        ReadWebWhiteListVersion(version, WinPath(path));
        EXPECT_EQ(U(version), r.version) << r.name;
        // Checked for the failing rows too: the copy must not stay behind when the reading breaks
        // off.
        EXPECT_FALSE(PathExists(WinPath(path + ".unpacked"))) << "the unpacked copy is gone";
    }
}

// A packed list whose document type would make it grow as it is read gives no version and no server.
TEST(WhiteListEntries, AListOfAHostileDocumentTypeGivesNothing) {
    ZTIdentifierRegistry::Create();
    const std::string dir = testkit::CurrentPrefix() + "/drive_c";
    mkdir(dir.c_str(), 0700);
    WriteText(dir + "/outside.txt", "OUTSIDE");
    const std::string path = dir + "/webWhiteList.xml";
    // The same server element goes into the ordinary list and the hostile ones, so the document
    // type is what makes the difference.
    const std::string content = "<server showbar=\"1\" ver=\"1.0.0\">https://a\\.invalid/.*</server>";
    WriteText(path, "<?xml version=\"1.0\"?><list version=\"8\">" + content + "</list>");
    ASSERT_TRUE(PackFileInPlace(WinPath(path)));
    RDWebViewFilterList entries;
    LoadWebWhiteList(entries, WinPath(path));
    // The control case: without a hostile document type this content gives one entry. That entry
    // also stays in the list for the first round of the loop, which must remove it.
    ASSERT_EQ(entries.size(), 1u);
    for (const testkit::SHostileXml& h :
         testkit::HostileXmlDocuments("list", content, dir + "/outside.txt", " version=\"8\"")) {
        SCOPED_TRACE(h.what);
        // Packing replaced the file in place, so each round writes the plain bytes anew and packs
        // them again before reading.
        WriteText(path, h.bytes);
        ASSERT_TRUE(PackFileInPlace(WinPath(path)));
        ZTString version("junk");
        ReadWebWhiteListVersion(version, WinPath(path));
        EXPECT_EQ(U(version), "0");
        LoadWebWhiteList(entries, WinPath(path));
        EXPECT_TRUE(entries.empty());
    }
}

// Only elements named exactly "server" count: "note" and "Server" are passed over, so five
// elements give three entries, in document order.
TEST(WhiteListEntries, TheServersOfThePackedListWithTheirFlags) {
    ZTIdentifierRegistry::Create();
    const std::string dir = testkit::CurrentPrefix() + "/drive_c";
    mkdir(dir.c_str(), 0700);
    const std::string path = dir + "/webWhiteList.xml";
    WriteText(path, "<?xml version=\"1.0\"?><list version=\"8\"><server showbar=\"1\" addtoken=\"1\" ver=\"1.2.0\">"
                    "https://a\\.invalid/.*</server><note>x</note><server showbar=\"true\" addtoken=\"0\">"
                    "https://b\\.invalid/.*</server><Server showbar=\"1\">c</Server><server/></list>");
    ASSERT_TRUE(PackFileInPlace(WinPath(path)));
    RDWebViewFilterList entries;
    LoadWebWhiteList(entries, WinPath(path));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(U(entries[0]->pattern), "https://a\\.invalid/.*");
    EXPECT_EQ(entries[0]->showBar, 1);
    EXPECT_EQ(entries[0]->addToken, 1);
    EXPECT_EQ(U(entries[0]->version), "1.2.0");
    EXPECT_EQ(U(entries[1]->pattern), "https://b\\.invalid/.*");
    // The flag is compared as text, so "true" counts as off.
    EXPECT_EQ(entries[1]->showBar, 0) << "only \"1\" turns the bar on";
    EXPECT_EQ(entries[1]->addToken, 0);
    EXPECT_EQ(entries[1]->version.GetLength(), 0);
    // The empty server element is not dropped; it gives an entry with an empty pattern.
    EXPECT_EQ(entries[2]->pattern.GetLength(), 0);
    EXPECT_FALSE(PathExists(WinPath(path + ".unpacked")));

    // A missing or unreadable file empties the list.
    LoadWebWhiteList(entries, WinPath(dir + "/missing.xml"));
    EXPECT_TRUE(entries.empty());
    // The server element is complete and only the closing list tag is missing, yet no entry may
    // come of it: a malformed document counts as a whole.
    WriteText(dir + "/broken.xml", "<list><server>a</server>");
    ASSERT_TRUE(PackFileInPlace(WinPath(dir + "/broken.xml")));
    // The load before left the list empty, so an entry is added first; otherwise the last check
    // would hold even if the load did nothing.
    entries.push_back(std::make_shared<RDWebViewFilter>());
    LoadWebWhiteList(entries, WinPath(dir + "/broken.xml"));
    EXPECT_TRUE(entries.empty());
}

} // namespace pageservicestest
