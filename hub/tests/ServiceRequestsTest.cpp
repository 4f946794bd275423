// The hub's status and content requests against the loopback web service: what each sends (body, query,
// token header) and what it makes of the service's answers, failures and garbled replies.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/ui/view/ZTView.h"
#include "hub/app/RDApplication.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDSoftwareRisks.h"
#include "hub/services/RDUserFolders.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/ServiceTest.h"
#include "framework/net/tests/WholeReaderKit.h"
#include "framework/platform/PlatformServicesWin.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceRequests.h"
#include "hub/tests/BrowserTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using nettest::Json;
using nettest::U;
using nettest::Z;

namespace {

// SetUp hands the address of this function to SetResourceLanguage, and TearDown puts nullptr back
// so that no later fixture runs with this test's language.
int32_t English() { return 3; }

// The declaration goes in front of every answer that XmlAnswer builds. The print-service test
// compares stored files with the same string, so the file must match byte for byte, declaration
// included.
std::string Xml(const std::string& inner) { return "<?xml version=\"1.0\"?>" + inner; }

// The fixture for one hub request at a time: a test puts an answer on a route, calls the request,
// then reads what arrived with Sent. The resource manager, the offline mark and the risk request's
// first-call mark are shared by the process, so SetUp and TearDown both put them back.
class ServiceRequests : public ServiceTest {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        ServiceTest::SetUp();
        SetResourceLanguage(&English);
        InstallResourceServices();
        CreateNamedStrings();
        InstallHub("2.1.0", "1");
        // Both marks outlive a single test. If the first-call mark were already used up, the tests
        // of the first risk request would see no offline mark; if the offline mark were still set,
        // requests would send nothing.
        ResetSoftwareRiskFirstCallForTesting();
        SetOffline(0);
    }
    void TearDown() override {
        SetOffline(0);
        ResetSoftwareRiskFirstCallForTesting();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        ServiceTest::TearDown();
    }

    // A hub package of the given version whose service addresses name the loopback server; the framework's
    // addresses stay those the fixture installed.
    void InstallHub(const std::string& version, const std::string& moduleSwitch, const std::string& second = "0",
                    const std::string& riskAddress = "") {
        // Keyed by resource id, so later assignments can add or replace entries. The switches are
        // strings: with `moduleSwitch` "0" RequestUpdates asks nothing, and with `second` "0" the
        // start-up task does not ask for the print-service file.
        std::map<uint32_t, std::string> strings{
            {0x200002, second},
            {0x10002, "Quilvane"}, {0x10003, "Quilvane"}, {0x10004, version},
            {0x10005, ".:VANDREL:Quilvane:" + version}, {0x10006, ".:VANDREL:Quilvane"}, {0x10007, "QuilvaneFamily"},
            {0x200001, moduleSwitch}, {0x200008, "en-us"},
        };
        const std::pair<uint32_t, const char*> addresses[] = {
            {0x220008, "getmetadata.xml"}, {0x220009, "getDownloadItems.xml"}, {0x22000A, "checkVersion.xml"},
            {0x22000F, "deleteFanzine.xml"}, {0x220010, "PrintCoInfo.xml"},  {0x220011, "versionReport"},
            {0x220012, "siblingUpdates.xml"}, {0x220013, "risks.xml"},       {0x220014, "getUpdates.xml"},
        };
        // The %s stays in the packed address and is filled in when a request is made:
        // "/svc/%s/risks.xml" arrives at the server as "/svc/ja/risks.xml", the prefix that Route
        // and Sent use.
        for (const auto& [id, name] : addresses) strings[id] = Url(std::string("/svc/%s/") + name);
        // Must follow the loop, which has already given 0x220013 its loopback address. A non-empty
        // `riskAddress` then points the risk request elsewhere and leaves the other addresses
        // alone.
        if (!riskAddress.empty()) strings[0x220013] = riskAddress;
        const std::string root = testkit::CurrentPrefix(), source = root + "/hub-src-" + version;
        const std::string guid = browsertest::U(ZTString(std::u16string_view(kHubModuleGuid)));
        // Each row of the record gives a field number, a type and a string id. Field 6, for
        // example, holds 0x10004, the id under which `strings` keeps the version. The root record
        // leads to the module record by its id 0x10001.
        browsertest::WritePackageSource(
            source, guid.c_str(), strings,
            "record module 0x10001 \"ZTModuleInfo\" {\n 1 uint32 0x10002\n 2 uint32 0x10003\n"
            " 6 uint32 0x10004\n 8 uint32 0x10005\n 10 uint32 0x10007\n 12 uint32 0x10006\n}\n"
            "root 3 {\n 1 uint32 0x10001\n}\n");
        // A failed ASSERT returns from InstallHub alone, not from the test that called it. Both
        // asserts come before the old resource manager is destroyed, so that manager stays in
        // place when the variable is missing or respack fails.
        const char* bin = std::getenv("QV_TEST_BIN_DIR");
        ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
        const std::string target = root + "/resource-" + version;
        ASSERT_TRUE(testkit::RunProgram({std::string(bin) + "/respack", source, target})) << "respack failed";
        // The old manager goes before the new one is created, which lets a test call InstallHub
        // again halfway through to change the version or a switch.
        DestroyResourceManager();
        ZTResourceManager::Create(nettest::WinPath(target));
    }

    // One route answering the responses in order (the last repeats).
    void Route(const std::string& name, const std::string& responses) {
        // Both arguments enter the JSON as they are, so `responses` must already be JSON objects,
        // separated by commas if there are several. Route("risks.xml", "{\"status\": 504}") yields
        // {"/svc/ja/risks.xml": {"responses": [{"status": 504}]}}.
        server_->SetRoutes("{\"/svc/ja/" + name + "\": {\"responses\": [" + responses + "]}}");
    }
    // Json quotes and escapes the document, whose attribute quotes would otherwise end the JSON
    // string early.
    static std::string XmlAnswer(const std::string& inner) { return "{\"xml\": " + Json(Xml(inner)) + "}"; }
    static std::string BodyAnswer(const std::string& body) { return "{\"body\": " + Json(body) + "}"; }
    // Captures pile up over a whole test and a new Route does not clear them. Hence the tests look
    // at back() for the latest request, or compare the size before and after a call to show that
    // nothing was sent.
    std::vector<testkit::LoopbackServer::Capture> Sent(const std::string& name) const {
        return CapturesOf("/svc/ja/" + name);
    }

    static SServerSendSoftwareList Siblings(std::initializer_list<std::pair<const char*, const char*>> list) {
        SServerSendSoftwareList out;
        for (const auto& [word, version] : list)
            out.push_back(std::make_shared<SServerSendSoftware>(SServerSendSoftware{Z(word), Z(version)}));
        return out;
    }

    using FieldList = std::vector<std::pair<std::string, std::string>>;
    // The list keeps the order of the fields in the body, so comparing it checks order as well as
    // names and values.
    static FieldList Fields(const testkit::LoopbackServer::Capture& c) { return nettest::MultipartTextFields(c.Body()); }

    // Used to check that requests which pass their reply through a file in the temporary folder
    // leave none behind.
    static bool TemporaryFileExists(const char* name) {
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderTemporary);
        AppendPath(folder, ZTString(name));
        return PathExists(folder);
    }
};

// The result tells three cases apart: 2 for an XML document, 1 for any other body, even an empty
// one, and 0 when the request fails.
TEST_F(ServiceRequests, TheVersionReportSendsTheSiblingsAndKeepsWhatTheServiceAnswers) {
    // Three kinds of entry: "Velmora" must be sent in lower case as velmora_ver, "other" is no
    // known sibling and must be left out, and "gulvane" goes through unchanged.
    const auto siblings = Siblings({{"Velmora", "4.0.1"}, {"other", "9.9.9"}, {"gulvane", "1.2.0"}});
    const struct {
        std::string answer;
        int32_t result;
        std::string kept;
    } cases[] = {
        {XmlAnswer("<r errno=\"0\"/>"), 2, "<?xml"},
        {BodyAnswer("plain text"), 1, "plain text"},
        {BodyAnswer(""), 1, ""},
        {"{\"status\": 503}", 0, ""},
    };
    for (const auto& c : cases) {
        Route("versionReport", c.answer);
        // The buffer starts with "old" so that each row also proves the former content is gone,
        // even after a 503, where the reply must end up empty.
        ZTData reply(reinterpret_cast<const uint8_t*>("old"), 3);
        EXPECT_EQ(ReportInstalledVersions(reply, siblings), c.result) << c.answer;
        EXPECT_EQ(U(reply), c.kept) << c.answer;
    }
    const auto sent = Sent("versionReport");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(Fields(sent[0]), (FieldList{{"quilvane_ver", "2.1.0"}, {"os", "windows"}, {"velmora_ver", "4.0.1"},
                                          {"gulvane_ver", "1.2.0"}}));
    EXPECT_FALSE(sent[0].HasHeader("X-QUIL-AUTH-TOKEN"));

    // Offline nothing is sent.
    SetOffline(1);
    ZTData reply;
    EXPECT_EQ(ReportInstalledVersions(reply, siblings), 0);
    SetOffline(0);
    EXPECT_EQ(Sent("versionReport").size(), 4u);
}

// "2.1" has two numbers where the report needs three, so the call returns 0 before anything is
// sent. The route is set up all the same, so an empty capture list cannot be blamed on a missing
// answer.
TEST_F(ServiceRequests, TheVersionReportNeedsThreeNumbersInTheHubsVersion) {
    InstallHub("2.1", "1");
    Route("versionReport", BodyAnswer("x"));
    ZTData reply;
    EXPECT_EQ(ReportInstalledVersions(reply, {}), 0);
    EXPECT_TRUE(Sent("versionReport").empty());
}

// The count is taken as a number, while the siblings' values become flags: 2 and 1.5 both read as
// 1. A count of "x" reads as 0, which still gives result 1 if a flag was set and 0 if nothing was
// found. A missing errno counts as a refusal, and a body that is no document gives 2.
TEST_F(ServiceRequests, SiblingUpdatesReadTheCountAndTheFlags) {
    const auto siblings = Siblings({{"velmora", "4.0.1"}, {"GULVANE", "1.2.0"}});
    const struct {
        std::string answer;
        int32_t result, updates, velmora, brisel, gulvane;
    } cases[] = {
        {XmlAnswer("<r errno=\"0\"><update>3</update><brisel>0</brisel></r>"), 1, 3, 0, 0, 0},
        {XmlAnswer("<r errno=\"0\"><velmora>2</velmora><gulvane>1.5</gulvane><update>x</update></r>"), 1, 0, 1, 0, 1},
        {XmlAnswer("<r errno=\"0\"><update>x</update><other>4</other></r>"), 0, 0, 0, 0, 0},
        {XmlAnswer("<r errno=\"1\"><update>3</update></r>"), 0, 0, 0, 0, 0},
        {XmlAnswer("<r><update>3</update></r>"), 0, 0, 0, 0, 0},
        {BodyAnswer("no document"), 2, 0, 0, 0, 0},
        {BodyAnswer(""), 0, 0, 0, 0, 0},
        {"{\"status\": 500}", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Route("siblingUpdates.xml", c.answer);
        // No row expects 7, so each comparison proves that the request wrote the value itself,
        // also on the rows where it fails.
        int32_t updates = 7, velmora = 7, brisel = 7, ostrane = 7, gulvane = 7;
        EXPECT_EQ(RequestSiblingUpdates(updates, velmora, brisel, ostrane, gulvane, siblings), c.result) << c.answer;
        EXPECT_EQ(updates, c.updates) << c.answer;
        EXPECT_EQ(velmora, c.velmora) << c.answer;
        EXPECT_EQ(brisel, c.brisel) << c.answer;
        EXPECT_EQ(ostrane, 0) << c.answer;
        EXPECT_EQ(gulvane, c.gulvane) << c.answer;
    }
    // The first row's request is enough here, as all rows send the same siblings. "GULVANE"
    // arrives as "gulvane".
    EXPECT_EQ(Fields(Sent("siblingUpdates.xml").front()), (FieldList{{"velmora", "4.0.1"}, {"gulvane", "1.2.0"}}));
    // Without siblings the body is empty and the request still goes out.
    Route("siblingUpdates.xml", XmlAnswer("<r errno=\"0\"/>"));
    int32_t u, v, b, o, g;
    EXPECT_EQ(RequestSiblingUpdates(u, v, b, o, g, {}), 0);
    EXPECT_TRUE(Fields(Sent("siblingUpdates.xml").back()).empty());
    // A value from the registry cannot add a field of its own.
    RequestSiblingUpdates(u, v, b, o, g, Siblings({{"brisel", "1.0&update=99"}}));
    // The ampersand stays inside the value: one field named brisel arrives, and no field named
    // update.
    EXPECT_EQ(Fields(Sent("siblingUpdates.xml").back()), (FieldList{{"brisel", "1.0&update=99"}}));
}

TEST_F(ServiceRequests, SoftwareRisksAreReadAndOnlyTheFirstCallCanMarkTheServiceOffline) {
    // Five characters over the 20000 that the reader keeps of a message; the length check on
    // risks[1] below sees the cut.
    const std::string longMessage(20005, 'm');
    // One answer holds several edge cases: markup inside a message, unknown elements (extra,
    // note), an id that is no number, an over-long message, and a second riskdata without a
    // datetime.
    Route("risks.xml", XmlAnswer("<r errno=\"0\"><riskdata datetime=\"2026-12-01 10:00:00\">"
                                 "<data id=\"12\" risk_level=\"2\"><software>velmora</software>"
                                 "<version_min>1.0.0</version_min><version_max>1.9.9</version_max>"
                                 "<product_code>PC1</product_code><os>win</os><message>Update <b>now</b></message>"
                                 "<url>https://www.quilvane.invalid/r</url><extra>x</extra></data>"
                                 "<data id=\"x\"><message>" + longMessage + "</message></data><note/></riskdata>"
                                 "<riskdata><data id=\"13\"/></riskdata></r>"));
    ZTString last(Z("kept"));
    SSoftwareRiskList risks;
    ASSERT_EQ(RequestSoftwareRisks(last, risks, Z("20261101")), 1);
    // The date comes from the first riskdata. The second has no datetime attribute and must not
    // wipe out the one already read.
    EXPECT_EQ(U(last), "2026-12-01 10:00:00");
    // The rows of both riskdata elements are collected in document order: 12 and "x" from the
    // first, 13 from the second.
    ASSERT_EQ(risks.size(), 3u);
    EXPECT_EQ(risks[0]->riskId, 12);
    EXPECT_EQ(risks[0]->riskLevel, 2);
    EXPECT_EQ(U(risks[0]->software), "velmora");
    EXPECT_EQ(U(risks[0]->versionMin), "1.0.0");
    EXPECT_EQ(U(risks[0]->versionMax), "1.9.9");
    EXPECT_EQ(U(risks[0]->productCode), "PC1");
    EXPECT_EQ(U(risks[0]->os), "win");
    // The <b> tags are dropped and their text is joined to the rest of the message.
    EXPECT_EQ(U(risks[0]->message), "Update now");
    EXPECT_EQ(U(risks[0]->url), "https://www.quilvane.invalid/r");
    // An id of "x" reads as 0, and the row is kept rather than skipped.
    EXPECT_EQ(risks[1]->riskId, 0);
    EXPECT_EQ(risks[1]->message.GetLength(), 20000);
    EXPECT_EQ(risks[2]->riskId, 13);
    EXPECT_EQ(Fields(Sent("risks.xml").back()), (FieldList{{"last_datetime", "20261101"}}));

    // errno other than "0": a document, so 1, but nothing read and the date kept.
    Route("risks.xml", XmlAnswer("<r errno=\"1\"><riskdata datetime=\"x\"><data id=\"1\"/></riskdata></r>"));
    // Emptied by the test, so that an empty list after the call means that the refused answer
    // added no row.
    risks.clear();
    EXPECT_EQ(RequestSoftwareRisks(last, risks, ZTString()), 1);
    EXPECT_TRUE(risks.empty());
    EXPECT_EQ(U(last), "2026-12-01 10:00:00");
    EXPECT_TRUE(Fields(Sent("risks.xml").back()).empty());
    EXPECT_FALSE(IsOffline()) << "later failures never mark the service offline";
    // The same 504 would mark the service offline on a first call. The first call of this test has
    // already been made, so here it merely fails.
    Route("risks.xml", "{\"status\": 504}");
    EXPECT_EQ(RequestSoftwareRisks(last, risks, ZTString()), 0);
    EXPECT_FALSE(IsOffline());
}

// A 504 and a reply that is not XML, the empty one included, set the offline mark; a 503 does not.
// The request returns 0 in every row, so the mark is the one thing that tells them apart.
TEST_F(ServiceRequests, TheFirstRiskRequestMarksTheServiceOfflineOnATimeOutOrAGarbledReply) {
    const struct {
        std::string answer;
        bool offline;
    } cases[] = {
        {"{\"status\": 504}", true},
        {"{\"status\": 503}", false},
        {BodyAnswer("not xml"), true},
        {BodyAnswer(""), true},
    };
    for (const auto& c : cases) {
        // Needed in each row: the request of the row before used up the first call, and the end of
        // that row left the service offline.
        ResetSoftwareRiskFirstCallForTesting();
        SetOffline(0);
        Route("risks.xml", c.answer);
        ZTString last;
        SSoftwareRiskList risks;
        EXPECT_EQ(RequestSoftwareRisks(last, risks, ZTString()), 0) << c.answer;
        EXPECT_EQ(IsOffline() != 0, c.offline) << c.answer;
        // Offline, nothing more is sent.
        const size_t before = Sent("risks.xml").size();
        // Set by hand because the 503 row is still online at this point. The capture count must
        // then stay the same after another call.
        SetOffline(1);
        EXPECT_EQ(RequestSoftwareRisks(last, risks, ZTString()), 0);
        EXPECT_EQ(Sent("risks.xml").size(), before);
    }
}

TEST_F(ServiceRequests, AServiceThatRefusesTheFirstRiskRequestIsMarkedOffline) {
    // The risk address names a port on which nothing listens, so the connection itself is refused.
    // No route is set, since no request can reach the server.
    InstallHub("2.1.0", "1", "0",
               "https://127.0.0.1:" + std::to_string(testkit::LoopbackServer::ClosedPort()) + "/svc/%s/risks.xml");
    ZTString last;
    SSoftwareRiskList risks;
    EXPECT_EQ(RequestSoftwareRisks(last, risks, ZTString()), 0);
    EXPECT_TRUE(IsOffline()) << "a service that cannot be reached at all is offline";
}

TEST_F(ServiceRequests, TryAgainLiftsTheOfflineMarkAndGoesToTheStartPageOnlyWhenTheServiceAnswers) {
    // The start page's address comes from the service base, which the framework's package names.
    InstallAddresses(testkit::LoopbackServer::kHttps);
    auto page = ZTView::Create();
    std::vector<std::string> heard;
    // Declared after `heard`, so it is destroyed first: the page is disconnected before the vector
    // that the lambda writes to goes away.
    boost::signals2::scoped_connection listening = page->GetEventSender().ConnectKind(
        [&heard](ZTEvent& e) -> uint32_t {
            ZTString name;
            // Events from other senders, or without the page name among their parameters, are
            // passed over, so `heard` lists just the requests to show a local page.
            if (GetSenderId(e) == NotifyGoLocalHtml.Get() && e.GetParameters().GetStringValue(ParamLocalHtml, name))
                heard.push_back(U(name));
            return 0;
        },
        ControlNotificationEvent);
    PageCallParameters retry;
    BuildPageCallParameters(retry, Z("refresh"));
    SetOffline(1);
    // With no routes the server has no answer for the base address, which stands for a service
    // that is still down. The request itself is captured, and the check below relies on that.
    server_->SetRoutes("{}");
    EXPECT_EQ(OnRetryPage(page, retry), 1u);
    EXPECT_TRUE(heard.empty()) << "no start page without the service";
    EXPECT_TRUE(IsOffline()) << "still offline";
    EXPECT_FALSE(CapturesOf("/base/ja.xml").empty()) << "the retry asked the service although it was marked offline";
    // The retry takes two steps: the base document names the service address, and startUrl.xml is
    // then fetched below that address. Both must be answered before the page is sent to the start
    // page.
    server_->SetRoutes("{\"/base/ja.xml\": {\"responses\": [" + XmlAnswer("<base><url>" + Url("/svc") + "</url></base>") +
                       "]}, \"/svc/ja/startUrl.xml\": {\"responses\": [" +
                       XmlAnswer("<start><url>https://ask.quilvane.invalid/start</url></start>") + "]}}");
    // The result is 1 as it was while the service was down: it says that the command was handled,
    // not that the service answered. The success shows in `heard` and in the lifted mark.
    EXPECT_EQ(OnRetryPage(page, retry), 1u);
    EXPECT_EQ(heard, std::vector<std::string>{"start_index.html"});
    EXPECT_FALSE(IsOffline());
    EXPECT_EQ(OnRetryPage(page, {}), 0u) << "a call without its command name";
}

// An errno of 0 gives 1, the held file is current. An errno of 9999, a garbled body or a failed
// request gives 0. A document with another errno, or with none, gives 2, a new document.
TEST_F(ServiceRequests, PrintCompanyInformationSaysWhetherTheHeldFileIsCurrent) {
    const std::string target = testkit::CurrentPrefix() + "/PrintCoInfo.tmp";
    const struct {
        std::string answer;
        int32_t result;
    } cases[] = {
        {XmlAnswer("<info version=\"4\"/>"), 2},
        {XmlAnswer("<info errno=\"0\"/>"), 1},
        {XmlAnswer("<info errno=\"9999\"/>"), 0},
        {XmlAnswer("<info errno=\"5\"/>"), 2},
        {BodyAnswer("garbled"), 0},
        {"{\"status\": 503}", 0},
    };
    for (const auto& c : cases) {
        Route("PrintCoInfo.xml", c.answer);
        EXPECT_EQ(RequestPrintCompanyInfo(Z("3"), nettest::WinPath(target)), c.result) << c.answer;
    }
    const auto sent = Sent("PrintCoInfo.xml");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].query, "ver=3");
    // Offline the result is 1, as for a current file, whereas a failed request such as the 503
    // gives 0. Nothing is sent.
    SetOffline(1);
    EXPECT_EQ(RequestPrintCompanyInfo(Z("3"), nettest::WinPath(target)), 1);
    EXPECT_EQ(Sent("PrintCoInfo.xml").size(), sent.size());
}

TEST_F(ServiceRequests, CheckVersionAsksForEveryIdAndReadsTheNewerOnes) {
    // Starts with an entry so that the first call shows the list being emptied even when there are
    // no ids to ask about. That call succeeds without sending a request.
    std::vector<int32_t> newer{5};
    EXPECT_EQ(RequestCheckVersion(newer, {}), 1);
    EXPECT_TRUE(newer.empty());
    EXPECT_TRUE(server_->Captures().empty());

    Route("checkVersion.xml", XmlAnswer("<r errno=\"0\"><content_id>12</content_id><other>4</other>"
                                        "<content_id>x</content_id></r>"));
    // The ids are given as 7 and 3 but leave in ascending order, so the query starts with
    // content_id[3].
    ASSERT_EQ(RequestCheckVersion(newer, {{7, Z("b2")}, {3, Z("a1")}}), 1);
    // The text "x" becomes 0 and keeps its place in the list, while the element named other is
    // ignored.
    EXPECT_EQ(newer, (std::vector<int32_t>{12, 0}));
    EXPECT_EQ(Sent("checkVersion.xml").back().query, "content_id[3]=a1&content_id[7]=b2");
    EXPECT_FALSE(TemporaryFileExists("checkVersion.xml")) << "the reply file is removed";
    // An id from a page cannot add a parameter.
    RequestCheckVersion(newer, {{1, Z("9&content_id[2]=8")}});
    // Inside a value, &, [, ] and = are percent-coded, so the server still sees one parameter. The
    // brackets around the id in the parameter's own name stay plain.
    EXPECT_EQ(Sent("checkVersion.xml").back().query, "content_id[1]=9%26content_id%5b2%5d%3d8");

    Route("checkVersion.xml", XmlAnswer("<r errno=\"1\"><content_id>12</content_id></r>"));
    // A refusal by errno counts as an answered request: the result is 1, and the entries that the
    // call before left in `newer` are cleared.
    EXPECT_EQ(RequestCheckVersion(newer, {{1, Z("a")}}), 1);
    EXPECT_TRUE(newer.empty());
    for (const std::string& answer : {std::string("{\"status\": 503}"), BodyAnswer(""), BodyAnswer("<<")}) {
        Route("checkVersion.xml", answer);
        EXPECT_EQ(RequestCheckVersion(newer, {{1, Z("a")}}), 0) << answer;
    }
}

// The reply is read from top to bottom. In the first row a later uuids replaces the earlier one,
// which leaves "u3". In the second "u1" is already taken when contentId 43 differs from the asked
// 42; reading stops with result 0, "u1" stays and "u9" is not read. An errno of 1 gives 1 with no
// uuids.
TEST_F(ServiceRequests, DownloadItemsBelongToTheAskedContent) {
    const struct {
        std::string answer;
        int32_t result;
        std::string uuids;
    } cases[] = {
        {XmlAnswer("<r errno=\"0\"><contentId>42</contentId><uuids>u1,u2</uuids><uuids>u3</uuids></r>"), 1, "u3"},
        {XmlAnswer("<r errno=\"0\"><uuids>u1</uuids><contentId>43</contentId><uuids>u9</uuids></r>"), 0, "u1"},
        {XmlAnswer("<r errno=\"1\"><uuids>u1</uuids></r>"), 1, ""},
        {BodyAnswer("garbled"), 0, ""},
        {"{\"status\": 404}", 0, ""},
    };
    for (const auto& c : cases) {
        Route("getDownloadItems.xml", c.answer);
        // The former text must be gone in every row, also when the request fails.
        ZTString uuids(Z("old"));
        EXPECT_EQ(RequestDownloadItems(uuids, Z("42"), Z("tok-5")), c.result) << c.answer;
        EXPECT_EQ(U(uuids), c.uuids) << c.answer;
    }
    const auto sent = Sent("getDownloadItems.xml");
    EXPECT_EQ(sent[0].query, "contentid=42");
    EXPECT_EQ(sent[0].Header("X-QUIL-AUTH-TOKEN"), "tok-5");
    ZTString uuids;
    RequestDownloadItems(uuids, Z("42"), ZTString());
    // An empty token still sends the header, with the word "none" as its value.
    EXPECT_EQ(Sent("getDownloadItems.xml").back().Header("X-QUIL-AUTH-TOKEN"), "none");
    EXPECT_FALSE(TemporaryFileExists("getDownloadItems.xml"));
}

TEST_F(ServiceRequests, UpdatesCountWhatIsNewSinceTheDate) {
    Route("getUpdates.xml", XmlAnswer("<r errno=\"0\"><material>5</material><vandrel_info>1</vandrel_info>"
                                      "<my_info>2</my_info><addition>3</addition><cloudDownload>4</cloudDownload>"
                                      "<other>x</other></r>"));
    int32_t counts[5] = {9, 9, 9, 9, 9};
    // The five counts are passed in the order material, vandrel_info, my_info, addition,
    // cloudDownload, and the unknown element with the value "x" does no harm.
    ASSERT_EQ(RequestUpdates(counts[0], counts[1], counts[2], counts[3], counts[4], Z("2026-12-01 00:00")), 1);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 5), (std::vector<int32_t>{5, 1, 2, 3, 4}));
    // In the query the space of the date becomes + and the colon becomes %3a.
    EXPECT_EQ(Sent("getUpdates.xml").back().query, "datetime=2026-12-01+00%3a00");

    // Reading stops at the first known count that is no number: my_info is read as 2, material
    // fails on "five", and addition after it stays 0 although its value is valid. The result is 0.
    Route("getUpdates.xml", XmlAnswer("<r errno=\"0\"><my_info>2</my_info><material>five</material>"
                                      "<addition>3</addition></r>"));
    EXPECT_EQ(RequestUpdates(counts[0], counts[1], counts[2], counts[3], counts[4], ZTString()), 0);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 5), (std::vector<int32_t>{0, 0, 2, 0, 0}));
    Route("getUpdates.xml", XmlAnswer("<r errno=\"2\"><material>5</material></r>"));
    EXPECT_EQ(RequestUpdates(counts[0], counts[1], counts[2], counts[3], counts[4], ZTString()), 1);
    EXPECT_EQ(counts[0], 0);

    // With the module switch off nothing is asked and the counts stay.
    InstallHub("2.1.0", "0");
    // The refused answer just before left 0 here. Setting 9 again shows that a call with the
    // switch off does not touch the count, though it returns 1.
    counts[0] = 9;
    const size_t before = server_->Captures().size();
    EXPECT_EQ(RequestUpdates(counts[0], counts[1], counts[2], counts[3], counts[4], ZTString()), 1);
    EXPECT_EQ(counts[0], 9);
    EXPECT_EQ(server_->Captures().size(), before);
}

// The status is found at any depth and compared with its case, so "OK" is not "ok" and gives 4, as
// does a missing status. With an errno of 1 the error text "Not material" gives 5 and another text
// 0. A reply without errno gives 0 even if it holds a status.
TEST_F(ServiceRequests, ContentMetadataNamesTheContentsState) {
    const struct {
        std::string answer;
        int32_t status;
    } cases[] = {
        {XmlAnswer("<r errno=\"0\"><item><status>ok</status></item></r>"), 1},
        {XmlAnswer("<r errno=\"0\"><status>versionup</status></r>"), 2},
        {XmlAnswer("<r errno=\"0\"><status>judging</status></r>"), 3},
        {XmlAnswer("<r errno=\"0\"><status>OK</status></r>"), 4},
        {XmlAnswer("<r errno=\"0\"/>"), 4},
        {XmlAnswer("<r errno=\"1\"><error>Not material</error></r>"), 5},
        {XmlAnswer("<r errno=\"1\"><error>Other</error></r>"), 0},
        {XmlAnswer("<r><status>ok</status></r>"), 0},
        {"{\"status\": 500}", 0},
    };
    for (const auto& c : cases) {
        Route("getmetadata.xml", c.answer);
        EXPECT_EQ(RequestContentMetadata(Z("77")), c.status) << c.answer;
    }
    EXPECT_EQ(Sent("getmetadata.xml").front().query, "contentid=77");
    EXPECT_FALSE(Sent("getmetadata.xml").front().HasHeader("X-QUIL-AUTH-TOKEN"));
}

TEST_F(ServiceRequests, DeletingAWebFanzineSucceedsOnlyOnErrnoZero) {
    const std::pair<std::string, int32_t> cases[] = {
        {XmlAnswer("<r errno=\"0\"/>"), 1},
        {XmlAnswer("<r errno=\"1\"/>"), 0},
        {BodyAnswer("x"), 0},
        {"{\"status\": 403}", 0},
    };
    for (const auto& [answer, result] : cases) {
        Route("deleteFanzine.xml", answer);
        EXPECT_EQ(RequestDeleteFanzine(Z("tok-3"), Z("ab/c?d")), result) << answer;
    }
    const auto sent = Sent("deleteFanzine.xml");
    // The slash may stand in a query value and stays; the question mark is coded as %3f.
    EXPECT_EQ(sent[0].query, "uuid=ab/c%3fd");
    EXPECT_EQ(sent[0].Header("X-QUIL-AUTH-TOKEN"), "tok-3");
}

// Each request whole, given the test kit's long and cut replies and the hostile answers (tokens no request
// could carry, a token for no user): none takes a long or cut reply for its values, none signs anyone in or
// out, and none costs more than a small multiple of the reply and the tree cap.
TEST_F(ServiceRequests, EveryReaderRefusesLongAndCutRepliesAndTouchesNoSignInWithinItsMemory) {
    const auto siblings = Siblings({{"velmora", "4.0.1"}});
    const std::string target = testkit::CurrentPrefix() + "/PrintCoInfo.tmp";
    const struct {
        const char* name;
        const char* route;
        // True when the request took the reply for its values.
        std::function<bool()> takes;
    } readers[] = {
        {"the siblings' updates", "siblingUpdates.xml",
         [&] {
             // A result of 2 is not counted as taking the reply, since that is what this request
             // returns for a body that is no document. A result of 1, or a count or flag other
             // than 0, is.
             int32_t updates = 0, velmora = 0, brisel = 0, ostrane = 0, gulvane = 0;
             return RequestSiblingUpdates(updates, velmora, brisel, ostrane, gulvane, siblings) == 1 || updates != 0 ||
                    velmora != 0;
         }},
        {"the software risks", "risks.xml",
         [] {
             // A known starting text makes a changed date visible even when no risk row was added.
             ZTString last(Z("kept"));
             SSoftwareRiskList risks;
             RequestSoftwareRisks(last, risks, ZTString());
             // Only the first call may mark the service offline; every row is a first call here.
             ResetSoftwareRiskFirstCallForTesting();
             // A garbled reply to a first call marks the service offline. Left in place, the mark
             // would keep the next reply's request from being sent, and that reply would pass
             // untested.
             SetOffline(0);
             return !risks.empty() || U(last) != "kept";
         }},
        {"the print-company file", "PrintCoInfo.xml",
         [&] { return RequestPrintCompanyInfo(Z("3"), nettest::WinPath(target)) != 0; }},
    };
    for (const auto& reader : readers) {
        // The readers share one loop, so the trace names the one that was running when a check
        // fails.
        SCOPED_TRACE(reader.name);
        nettest::RunReaderThroughServiceReplies(
            false, [&](const std::string& response) { Route(reader.route, response); }, reader.takes);
    }
}

TEST_F(ServiceRequests, PlainDownloadsWriteTheFile) {
    server_->SetRoutes("{\"/files/a.png\": {\"responses\": [{\"body\": \"PNGDATA\"}]}, \"/files/missing\": "
                       "{\"responses\": [{\"status\": 404}]}}");
    const std::string target = testkit::CurrentPrefix() + "/a.png";
    int32_t reports = 0;
    // Counts a report only if it carries the 77 given to DownloadFileWithProgress, which proves
    // that the caller's value comes back unchanged. It returns 1 each time, and the download runs
    // to its end.
    ZTHTTPProgressFunction progress = [&](int32_t, int64_t, int64_t, uint64_t user) {
        if (user == 77) ++reports;
        return 1;
    };
    ASSERT_TRUE(DownloadFile(nettest::WinPath(target), Z(Url("/files/a.png")), {}));
    EXPECT_EQ(nettest::ReadFile(target), "PNGDATA");
    // A 404 must return false and leave no file at the target, not even an empty one.
    EXPECT_FALSE(DownloadFile(nettest::WinPath(testkit::CurrentPrefix() + "/b.png"), Z(Url("/files/missing")), {}));
    EXPECT_FALSE(PathExists(nettest::WinPath(testkit::CurrentPrefix() + "/b.png")));
    const std::string second = testkit::CurrentPrefix() + "/c.png";
    ASSERT_TRUE(DownloadFileWithProgress(nettest::WinPath(second), Z(Url("/files/a.png")), 77, progress));
    EXPECT_EQ(nettest::ReadFile(second), "PNGDATA");
    EXPECT_GT(reports, 0);
}

// The application's checks over these requests: the software-risk list kept in "AppRisk.sqlite", the
// siblings' update state and the print-service file of the start-up task.
class InstalledSoftwareChecks : public ServiceRequests {
protected:
    // The base fixture goes first, because it creates the named strings that are given folders
    // here. The stored risks, flags, count and check mark belong to the process and are cleared
    // before the application is built, so that it starts from nothing.
    void SetUp() override {
        ServiceRequests::SetUp();
        RegisterDatabaseSources();
        const std::string root = testkit::CurrentPrefix();
        for (const char* name : {"/Notification", "/WhiteList", "/PrintCoInfo"}) mkdir((root + name).c_str(), 0700);
        SetNamedString(NotificationFolderId, nettest::WinPath(root + "/Notification"));
        SetNamedString(WebWhiteListFolderId, nettest::WinPath(root + "/WhiteList"));
        SetNamedString(PrintCoInfoFolder, nettest::WinPath(root + "/PrintCoInfo"));
        ResetStoredSoftwareRisks();
        SetSiblingNoticeFlags(0, 0, 0, 0);
        SetSiblingUpdateCount(0);
        SetRiskCheckRun(0);
        application = std::make_unique<RDApplication>(nullptr);
    }
    void TearDown() override {
        // The application goes first, while the database registries and the resources of the base
        // fixture still exist.
        application.reset();
        ResetStoredSoftwareRisks();
        ReleaseDatabaseRegistries();
        ServiceRequests::TearDown();
    }
    // Puts several routes into one table, for application calls that make more than one request.
    // `json` starts as "{", so a size above 1 means that an entry is already there and a comma
    // must come before the next one.
    void Routes(const std::map<std::string, std::string>& answers) {
        std::string json = "{";
        for (const auto& [name, answer] : answers)
            json += (json.size() > 1 ? ", " : "") + Json("/svc/ja/" + name) + ": {\"responses\": [" + answer + "]}";
        server_->SetRoutes(json + "}");
    }
    std::unique_ptr<RDApplication> application;
};

TEST_F(InstalledSoftwareChecks, TheStartUpRefreshStoresTheRiskListAndTheSiblingsState) {
    Routes({{"risks.xml", XmlAnswer("<r errno=\"0\"><riskdata datetime=\"2026-12-01 10:00:00\"><data id=\"4\" "
                                    "risk_level=\"1\"><software>quilvane</software></data></riskdata></r>")},
            {"siblingUpdates.xml", XmlAnswer("<r errno=\"0\"><update>5</update><velmora>2</velmora>"
                                             "<gulvane>0</gulvane></r>")}});
    // Runs both requests against the routes above. The risk answer must end up in the database
    // file, and the sibling answer in the notice flags and the update count.
    application->RefreshInstalledSoftwareState(1, 1);
    SSoftwareRiskList stored;
    GetStoredSoftwareRisks(stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->riskId, 4);
    EXPECT_TRUE(PathExists(nettest::WinPath(testkit::CurrentPrefix() + "/Notification/AppRisk.sqlite")));
    EXPECT_EQ(HasRiskCheckRun(), 0) << "refreshing the cache is not the check";
    int32_t flags[4];
    GetSiblingNoticeFlags(flags[0], flags[1], flags[2], flags[3]);
    // The flags come in the order velmora, brisel, ostrane, gulvane. The velmora value 2 is stored
    // as 1; the gulvane value 0 and the two siblings missing from the answer give 0.
    EXPECT_EQ(std::vector<int32_t>(flags, flags + 4), (std::vector<int32_t>{1, 0, 0, 0}));
    EXPECT_EQ(GetSiblingUpdateCount(), 5);
    EXPECT_TRUE(Fields(Sent("risks.xml").back()).empty()) << "no stored list: no date";

    // The periodic check asks for what is newer than the stored list and marks that it ran; a failed
    // sibling request leaves the flags as they were.
    Routes({{"risks.xml", XmlAnswer("<r errno=\"0\"/>")}, {"siblingUpdates.xml", "{\"status\": 503}"}});
    application->CheckSoftwareRisks(0);
    // The date sent is the datetime of the riskdata stored by the first refresh, so it was read
    // back from the stored list.
    EXPECT_EQ(Fields(Sent("risks.xml").back()), (FieldList{{"last_datetime", "2026-12-01 10:00:00"}}));
    EXPECT_EQ(HasRiskCheckRun(), 1);
    application->RefreshInstalledSoftwareState(0, 0);
    GetSiblingNoticeFlags(flags[0], flags[1], flags[2], flags[3]);
    // The 503 must change neither the flag nor the count: both still hold what the first answer
    // gave, 1 and 5.
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(GetSiblingUpdateCount(), 5);
}

TEST_F(InstalledSoftwareChecks, ThePrintServiceFileIsAskedWithItsVersionAndReplacedOnlyByANewDocument) {
    // The second switch must be "1" here, as the fixture installs the hub with "0" and the
    // start-up task would then ask for nothing.
    InstallHub("2.1.0", "1", "1");
    const std::string held = testkit::CurrentPrefix() + "/PrintCoInfo/PrintCoInfo.xml";
    Routes({{"PrintCoInfo.xml", XmlAnswer("<info version=\"4\">new</info>")}});
    ZTEvent event;
    application->RunStartupConfiguration(event);
    // With no stored file to take a version from, the request sends 100.
    EXPECT_EQ(Sent("PrintCoInfo.xml").back().query, "ver=100") << "without a stored file";
    EXPECT_EQ(nettest::ReadFile(held), Xml("<info version=\"4\">new</info>"));

    // Puts a file of version 3 in place of the downloaded one. Each of the three answers below
    // must be asked for with ver=3 and must leave this text as it is: one says that the file is
    // current, one refuses with 9999 and one fails.
    nettest::WriteFile(held, Xml("<info version=\"3\">held</info>"));
    for (const std::string& answer : {XmlAnswer("<info errno=\"0\"/>"), XmlAnswer("<info errno=\"9999\"/>"),
                                      std::string("{\"status\": 500}")}) {
        Routes({{"PrintCoInfo.xml", answer}});
        application->RunStartupConfiguration(event);
        EXPECT_EQ(Sent("PrintCoInfo.xml").back().query, "ver=3") << answer;
        EXPECT_EQ(nettest::ReadFile(held), Xml("<info version=\"3\">held</info>")) << answer;
    }
    // With the second switch off the file is not asked for.
    InstallHub("2.1.0", "1", "0");
    // Counted after the hub is installed again and before the start-up task runs, so that an
    // unchanged size means the task sent no request for the file.
    const size_t before = Sent("PrintCoInfo.xml").size();
    application->RunStartupConfiguration(event);
    EXPECT_EQ(Sent("PrintCoInfo.xml").size(), before);
}

} // namespace
