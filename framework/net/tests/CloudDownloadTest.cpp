/*
 * Runs the cloud file downloads against a test server and checks the result code, the bytes at the
 * target, the requests sent and the time spent waiting between tries. CloudDownload wraps the two
 * routes, the web API and the static file host, so that a test calls ViaApi or ViaHost and then
 * reads message_. The file host's address comes from the configuration, so FetchHosts has to run
 * before ViaHost. Both wrappers write to one target, t.bin, and SideFiles looks for leftovers next
 * to it.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include "framework/net/CloudFileDownload.h"
#include "framework/net/tests/CloudServiceTest.h"
#include "testkit/FileSizeLimit.h"

using namespace Zantor;
using namespace nettest;

namespace {

class CloudDownload : public CloudServiceTest {
protected:
    int32_t ViaApi(const std::string& id, const std::string& key, bool emptyIsFailure = false, bool alternate = false) {
        // The text starts as "before", so a test can tell a message the download left alone from
        // one it cleared or replaced.
        ZTString message = Z("before");
        const int32_t r = DownloadCloudFile(message, WinPath(TestFile("t.bin")), Z(kToken), Z(id), Z(key),
                                            emptyIsFailure, alternate, 0, ContinueProgress());
        message_ = U(message);
        return r;
    }
    int32_t ViaHost(const std::string& id, const std::string& key, bool emptyIsFailure = false) {
        ZTString message = Z("before");
        const int32_t r = DownloadStaticCloudFile(message, WinPath(TestFile("t.bin")), Z(id), Z(key), emptyIsFailure,
                                                  0, ContinueProgress());
        message_ = U(message);
        return r;
    }
    std::string message_;
};

// Files beside the target that a download would have received into ("t.bin.<n>.saving").
int SideFiles() {
    int count = 0;
    // The dot that ends the prefix keeps t.bin itself out of the count. A folder that cannot be
    // opened counts as 0.
    if (DIR* d = opendir(testkit::CurrentPrefix().c_str())) {
        while (dirent* e = readdir(d)) count += std::string(e->d_name).rfind("t.bin.", 0) == 0;
        closedir(d);
    }
    return count;
}

} // namespace

TEST_F(CloudDownload, TheFileKeyIsEncodedAndTheIdKeptInItsSegment) {
    FetchHosts();
    server_->SetRoutes(R"({"/api/cfile/*": {"responses": [{"body": "x"}]}, "/cfiles/*": {"responses": [{"body": "x"}]}})");
    // In the query the key keeps its slash, a space becomes + and the characters &, = and . are
    // escaped, so the key cannot add a parameter of its own.
    EXPECT_EQ(ViaApi("c1", "a b/c&d=e.png"), 1);
    auto sent = server_->Captures().back();
    EXPECT_EQ(sent.path, "/api/cfile/c1");
    EXPECT_EQ(sent.query, "path=a+b/c%26d%3de%2epng");
    EXPECT_EQ(sent.Header("X-QUIL-AUTH-TOKEN"), kToken);
    EXPECT_EQ(sent.Header("X-ZEL-LANG"), "jpn");

    // An id is a single path segment, so its slash is escaped too: "../c?" cannot climb out of
    // /alt/cfile/ or start a query.
    EXPECT_EQ(ViaApi("../c?", "k", false, true), 1);
    sent = server_->Captures().back();
    EXPECT_EQ(sent.path, "/alt/cfile/%2e%2e%2fc%3f");
    EXPECT_FALSE(sent.HasHeader("X-QUIL-AUTH-TOKEN")) << "the alternative service gets no token";
    EXPECT_EQ(sent.Header("X-ZEL-LANG"), "jpn");

    // A token is set here so that its absence below shows that this route leaves it out, not that
    // there was none to send.
    SetAuthToken(Z(kToken));
    EXPECT_EQ(ViaHost("c/2", "a b/c"), 1);
    sent = server_->Captures().back();
    EXPECT_EQ(sent.path, "/cfiles/c%2f2/a+b/c");
    EXPECT_FALSE(sent.HasHeader("X-QUIL-AUTH-TOKEN"));
    EXPECT_FALSE(sent.HasHeader("X-ZEL-LANG"));
}

TEST_F(CloudDownload, DocumentsOfTheServiceSiteAndBrokenXMLAreRefused) {
    SetServiceWebHost(Z("web.example"));
    struct Case {
        std::string body;
        bool emptyIsFailure;
        int32_t result;
    };
    // A reply that opens with an XML declaration is refused when its root has the web host as ns
    // or when the document is incomplete. The same ns on an inner element, or on a root without
    // the declaration, passes. An empty body passes unless emptyIsFailure is set.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><html ns=\"web.example\"><p>maintenance</p></html>", false, 0},
        {"<?xml version=\"1.0\"?><html ns=\"other.example\"/>", false, 1},
        {"<?xml version=\"1.0\"?><html><p ns=\"web.example\"/></html>", false, 1},
        {"<?xml version=\"1.0\"?><html ns=\"web.example\">", false, 0},
        {"<?xml version=\"1.0\"?>", false, 0},
        {"<html ns=\"web.example\"/>", false, 1},
        {"", false, 1},
        {"", true, 0},
        {"bytes", true, 1},
    };
    for (const Case& c : cases) {
        server_->SetRoutes("{\"/api/cfile/c\": {\"responses\": [{\"body\": " + Json(c.body) + "}]}}");
        // The user's file stands at the target: only an accepted reply replaces it.
        WriteFile(TestFile("t.bin"), "the user's file");
        EXPECT_EQ(ViaApi("c", "k", c.emptyIsFailure), c.result) << c.body;
        // An accepted empty body must replace the old file as well, which leaves an empty target.
        EXPECT_EQ(ReadFile(TestFile("t.bin")), c.result == 1 ? c.body : "the user's file") << c.body;
        EXPECT_EQ(SideFiles(), 0) << "no side file stays";
    }
    // Puts the default back so that the setting does not outlive this test. A failed EXPECT does
    // not return, so this line is still reached.
    SetServiceWebHost(ZTString(kDefaultServiceWebHost));
}

TEST_F(CloudDownload, EachRouteRetriesItsOwnCodes) {
    FetchHosts();
    struct Case {
        bool api;
        std::string responses;
        int32_t result;
        uint64_t waited;
        size_t tries;
    };
    const std::string e504 = "{\"status\": 504}";
    // The waits start at 100 and double: three tries wait 100 + 200 = 300, six wait 100 + 200 +
    // 400 + 800 + 1600 = 3100. A failure that lasts through all six gives 0, while a status that
    // is not retried comes back as the result.
    const Case cases[] = {
        {true, R"({"status": 404})", 404, 0, 1},
        {true, e504 + "," + e504 + "," + e504 + "," + e504 + "," + e504 + R"(, {"body": "ok"})", 1, 3100, 6},
        {true, R"({"status": 502}, {"drop": true}, {"body": "ok"})", 1, 300, 3},
        {true, R"({"status": 502})", 0, 3100, 6},
        {true, R"({"status": 503})", 503, 0, 1},
        {false, R"({"status": 504}, {"body": "ok"})", 1, 100, 2},
        {false, R"({"status": 403})", 403, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new id for each case keeps the tries of earlier cases out of the count below.
        const std::string id = "c" + std::to_string(++n);
        const std::string path = c.api ? "/api/cfile/" + id : "/cfiles/" + id + "/k";
        server_->SetRoutes("{\"" + path + "\": {\"responses\": [" + c.responses + "]}}");
        const SWaited waited;
        EXPECT_EQ(c.api ? ViaApi(id, "k") : ViaHost(id, "k"), c.result) << c.responses;
        EXPECT_EQ(waited.Get(), c.waited) << c.responses;
        EXPECT_EQ(Requests(path).size(), c.tries) << c.responses;
        EXPECT_EQ(message_, c.result == 503 ? "Unavailable" : "before") << c.responses;
    }
}

TEST_F(CloudDownload, ARefusedConnectionIsRetriedOnTheFileHostOnly) {
    const std::string closed = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    // This route must stand before FetchHosts runs, since that is where the file host's address,
    // here a port nobody listens on, is taken from.
    server_->SetRoutes("{\"/config/jpn.xml\": {\"responses\": [" +
                       XmlAnswer("<c><cfileBaseUrl>" + closed + "</cfileBaseUrl></c>") + "]}}");
    FetchHosts();
    SWaited waited;
    EXPECT_EQ(ViaHost("c", "k"), 0);
    EXPECT_EQ(waited.Get(), 3100u);
    nettest::InstallFrameworkStrings({{kWebAPIBaseAddressId, closed}});
    // Starts a new count, so the 3100 of the first download is not carried into the second check.
    waited = SWaited();
    EXPECT_EQ(ViaApi("c", "k"), 12029);
    EXPECT_EQ(waited.Get(), 0u);
}

TEST_F(CloudDownload, AnyAddressIsFetchedOnceWithoutHeadersOrTests) {
    server_->SetRoutes(R"({"/pkg": {"responses": [{"status": 502}, {"body": "<?xml version=\"1.0\"?><x ns=\"www.quilvane.example\"/>"}]}})");
    const ZTString target = WinPath(TestFile("pkg.bin"));
    // The 502 gives 0 without another try. A retry would have taken the second answer and returned
    // 1 here.
    EXPECT_EQ(DownloadURLToFile(target, ZUrl("/pkg"), 0, ContinueProgress()), 0);
    EXPECT_EQ(DownloadURLToFile(target, ZUrl("/pkg"), 0, ContinueProgress()), 1);
    EXPECT_EQ(Requests("/pkg").size(), 2u);
    EXPECT_FALSE(Requests("/pkg")[1].HasHeader("X-ZEL-LANG"));
}

// A disk that fills up while the reply is received: the download answers failure and the user's file
// stays.
TEST_F(CloudDownload, ADownloadCutShortByAFullDiskFailsAndKeepsTheFile) {
    const std::string body(4000, 'x');
    server_->SetRoutes("{\"/api/cfile/c\": {\"responses\": [{\"body\": " + Json(body) + "}, {\"body\": " +
                       Json(body) + "}]}}");
    WriteFile(TestFile("t.bin"), "the user's file");
    // The limit is 4000 - 3 = 3997 bytes, so the end of the body does not fit.
    EXPECT_NE(testkit::RunWithFileSizeLimit(body.size() - 3, [&] { return ViaApi("c", "k") == 1 ? 1 : 0; }), 1);
    EXPECT_EQ(ReadFile(TestFile("t.bin")), "the user's file");
    // The same download with ample room succeeds, which shows that the limit alone caused the
    // failure above.
    EXPECT_EQ(testkit::RunWithFileSizeLimit(1 << 30, [&] { return ViaApi("c", "k") == 1 ? 1 : 0; }), 1);
    EXPECT_EQ(ReadFile(TestFile("t.bin")), body);
}
