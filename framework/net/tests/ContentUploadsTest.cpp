/*
 * Runs the print, material, fanzine, backup, catalog, info and item calls against a loopback
 * server and checks three things: the returned code, the strings handed back, and the requests the
 * server captured. SetRoutes scripts the answers of a path; where a test sets none for it, the
 * server's own service answers, so a content uploaded first can be asked for later by its id. Out
 * strings are mostly seeded with a marker such as "old" before a call, which tells an untouched
 * value from an emptied one. Captures pile up during a test, so counts are taken as differences or
 * in a known order. Several upload tests end by looking for reply files left in the temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "framework/net/ContentUploads.h"
#include "framework/net/PrintDataUpload.h"
#include "framework/net/tests/CloudServiceTest.h"
#include "testkit/PythonOracle.h"
#include "testkit/ServiceReplies.h"

using namespace Zantor;
using namespace nettest;

namespace {

// The fixture adds one check to the shared server set-up. It belongs at the end of a test, after
// threads are joined, because a call still running may rightly have its reply file there.
class ContentUploads : public CloudServiceTest {
protected:
    // Nothing of ours stays in the temporary folder after a call.
    void ExpectNoReplyFiles() {
        // The three fragments are matched as spelled here. A reply file renamed in the upload code
        // has to be renamed here too, or the loop passes without seeing it.
        for (const std::string& n : FilesBelow(TemporaryFolder()))
            EXPECT_TRUE(n.find("responce") == std::string::npos && n.find("uploadFanzine") == std::string::npos &&
                        n.find("UploadPrintData") == std::string::npos)
                << n;
    }
};

// A complete list holds these four names together. The announcement cases put it behind, before
// and beneath other elements to show where it counts.
const std::string kAllParams = "<params><param>ticket</param><param>request_id</param><param>num</param>"
                               "<param>data</param></params>";

} // namespace

// The full print path: the announcement hands out requestId, api and ticket, and each part upload
// needs all three. A failed announcement therefore ends the test with ASSERT instead of sending
// parts with empty values.
TEST_F(ContentUploads, PrintDataIsAnnouncedSentInPartsAndReassembled) {
    std::string whole;
    // The lines are numbered so that no two are alike: parts joined in the wrong order, or one
    // sent twice, change the hash. The text comes to 43890 bytes.
    for (int i = 0; i < 3000; ++i) whole += "part data " + std::to_string(i) + "\n";
    ZTString requestId, api, ticket;
    ASSERT_EQ(RequestPrintUpload(requestId, api, ticket, Z(kToken), 3, uint64_t(whole.size()), Z("print & go.zip")), 1);
    // Rounds up, so three pieces always cover the text. Here (43890 + 2) / 3 gives 14630 and the
    // parts are equal; with one byte more it would give 14631, and the last piece would be 14629
    // bytes.
    const size_t piece = (whole.size() + 2) / 3;
    for (int num = 1; num <= 3; ++num) {
        const std::string part = TestFile("part" + std::to_string(num));
        // Part numbers start at 1 and offsets at 0, hence num - 1. substr stops at the end of the
        // text, so a shorter last piece needs no case of its own.
        WriteFile(part, whole.substr(size_t(num - 1) * piece, piece));
        EXPECT_EQ(UploadPrintData(api, ticket, Z(kToken), requestId, num, WinPath(part), 0, ContinueProgress()), 1);
    }
    // The server names its result after the request id, so the file is found only if the id handed
    // back is the one the server gave out. The hash in it covers the joined parts.
    const std::string result = ReadFile(server_->DataFolder() + "/print-" + U(requestId) + ".json");
    EXPECT_NE(result.find(Sha256Hex(whole)), std::string::npos) << result;
    // The name holds a space and an ampersand; both have to reach the server as they are, neither
    // escaped nor cut at the ampersand.
    EXPECT_NE(result.find("\"filename\": \"print & go.zip\""), std::string::npos) << result;

    const auto announce = Requests("/print/ja/request");
    ASSERT_EQ(announce.size(), 1u);
    EXPECT_EQ(announce[0].Header("X-QUIL-AUTH-TOKEN"), kToken);
    // The announcement goes without the language header, unlike the environment backup further
    // down, which sends "jpn".
    EXPECT_FALSE(announce[0].HasHeader("X-ZEL-LANG"));
    const auto parts = Requests("/print/upload");
    ASSERT_EQ(parts.size(), 3u);
    // A multipart field is its name, an empty line, the value and a line break. Matching through
    // the closing break keeps 1 from also matching 10. The first capture is part 1 because the
    // parts were sent one after another.
    EXPECT_NE(parts[0].Body().find("name=\"num\"\r\n\r\n1\r\n"), std::string::npos);
    EXPECT_EQ(parts[0].Header("X-QUIL-AUTH-TOKEN"), kToken);
    ExpectNoReplyFiles();
}

TEST_F(ContentUploads, AnnouncementsNeedOneCompleteParameterList) {
    // The expected ticket also tells whether the outputs were written: "t" means all three were
    // taken from the reply, "old" that they were left alone.
    struct Case {
        std::string reply;
        int32_t result;
        std::string ticket;
    };
    const std::string head = "<r errno=\"0\"><requestId>q</requestId><api>https://p/</api><ticket>t</ticket>";
    // A reply can return 0 and still fill the outputs: the first row lacks only "data" and yields
    // ticket "t". An incomplete list beside a complete one does no harm in either order. A list
    // beneath <x>, an errno of 1 or a reply cut short leaves the outputs as they were.
    const Case cases[] = {
        {head + "<params><param>ticket</param><param>request_id</param><param>num</param></params></r>", 0, "t"},
        {head + "<params><param>num</param></params>" + kAllParams + "</r>", 1, "t"},
        {head + kAllParams + "<params><param>num</param></params></r>", 1, "t"},
        {head + "<x>" + kAllParams + "</x></r>", 0, "old"},
        {"<r errno=\"1\"><requestId>q</requestId>" + kAllParams + "</r>", 0, "old"},
        {"<r errno=\"0\"", 0, "old"},
    };
    for (const Case& c : cases) {
        server_->SetRoutes("{\"/print/ja/request\": {\"responses\": [" + XmlAnswer(c.reply) + "]}}");
        // Seeded anew in each round, or the values of an accepted reply would carry over into a
        // refused one and pass for its own.
        ZTString requestId = Z("old"), api = Z("old"), ticket = Z("old");
        // The size is 5 GiB, 5368709120 bytes, which does not fit in 32 bits: cut to 32 bits it
        // would be announced as 1073741824. The check after the loop looks for the full number.
        EXPECT_EQ(RequestPrintUpload(requestId, api, ticket, Z(kToken), 1, uint64_t(5) << 30, Z("f")), c.result) << c.reply;
        EXPECT_EQ(U(ticket), c.ticket) << c.reply;
        if (c.ticket == "t") {
            EXPECT_EQ(U(requestId) + U(api), "qhttps://p/");
        }
    }
    const auto sent = Requests("/print/ja/request").back();
    EXPECT_NE(sent.Body().find("name=\"filesize\"\r\n\r\n5368709120\r\n"), std::string::npos);
}

// A part counts as sent only if the reply carries errno 0. The first four calls reach the server
// and differ in its answer; the last two have to be refused before a request is made.
TEST_F(ContentUploads, PartUploadsNeedAFileAnHttpsAddressAndAnAcceptingReply) {
    const std::string part = TestFile("p.bin");
    WriteFile(part, "data");
    WriteFile(TestFile("empty.bin"), "");
    // In order: an empty body under a good status, a refusal by errno, an acceptance, and a
    // failing status. Only /print/c may return 1, so the good status of /print/a alone is not
    // enough.
    server_->SetRoutes(R"({"/print/a": {"responses": [{"body": ""}]}, "/print/b": {"responses": [{"xml": "<r errno=\"2\"/>"}]},
                          "/print/c": {"responses": [{"xml": "<r errno=\"0\"/>"}]}, "/print/d": {"responses": [{"status": 500}]}})");
    const std::pair<const char*, int32_t> cases[] = {{"/print/a", 0}, {"/print/b", 0}, {"/print/c", 1}, {"/print/d", 0}};
    for (auto [path, result] : cases)
        EXPECT_EQ(UploadPrintData(ZUrl(path), Z("t"), Z(kToken), Z("q"), 7, WinPath(part), 0, ContinueProgress()), result)
            << path;
    // Taken after the four answered calls. The same number at the end proves that neither the http
    // address nor the empty file caused a request; a return of 0 alone would not.
    const size_t before = server_->Captures().size();
    EXPECT_EQ(UploadPrintData(ZUrl("/print/c", testkit::LoopbackServer::kHttp), Z("t"), Z(kToken), Z("q"), 1,
                              WinPath(part), 0, ContinueProgress()),
              0)
        << "the token never goes to a plain address";
    // The address is the accepting one, so the empty file is the only reason left for the 0.
    EXPECT_EQ(UploadPrintData(ZUrl("/print/c"), Z("t"), Z(kToken), Z("q"), 1, WinPath(TestFile("empty.bin")), 0,
                              ContinueProgress()),
              0);
    EXPECT_EQ(server_->Captures().size(), before);
    ExpectNoReplyFiles();
}

TEST_F(ContentUploads, MaterialAndFanzineUploadsReadTheirReplies) {
    const std::string file = TestFile("mat.zip");
    WriteFile(file, "zip bytes");
    ZTString message, contentId;
    // The bool picks the address: true goes to material/a, false to material/b, as the two request
    // counts show.
    ASSERT_EQ(UploadMaterialFile(message, contentId, Z(kToken), List({"name", "note"}), List({"Brush & co", "a=b"}),
                                 {{Z("package"), WinPath(file)}}, true, 0, ContinueProgress()),
              1);
    EXPECT_FALSE(IsEmpty(contentId));
    EXPECT_EQ(Requests("/svc/ja/material/a").size(), 1u);
    // The second upload leaves out "name". The service's error text has to replace this marker, so
    // the message can be told from one that was never written.
    message = Z("kept");
    ASSERT_EQ(UploadMaterialFile(message, contentId, Z(kToken), List({"note"}), List({"x"}), {}, false, 0,
                                 ContinueProgress()),
              0);
    EXPECT_EQ(U(message), "name required");
    EXPECT_EQ(Requests("/svc/ja/material/b").size(), 1u);

    struct Case {
        std::string reply;
        int32_t result;
        std::string message, viewer;
    };
    // Success needs errno 0 and a viewerURL that is not empty. Errno 9500 is a result of its own,
    // 2, and leaves the message alone although the reply has an error text; errno 7 returns 0 and
    // hands its text over. An empty or broken reply returns 0 with the message kept.
    const Case cases[] = {
        {"<r errno=\"0\"><viewerURL>https://v/1</viewerURL></r>", 1, "m", "https://v/1"},
        {"<r errno=\"0\"><viewerURL></viewerURL></r>", 0, "m", ""},
        {"<r errno=\"0\"/>", 0, "m", ""},
        {"<r errno=\"9500\"><error>refused</error></r>", 2, "m", ""},
        {"<r errno=\"7\"><error>bad</error></r>", 0, "bad", ""},
        {"", 0, "m", ""},
        {"<r", 0, "m", ""},
    };
    for (const Case& c : cases) {
        server_->SetRoutes("{\"/svc/ja/fanzine\": {\"responses\": [" + XmlAnswer(c.reply) + "]}}");
        // The two outputs behave differently: m keeps its value unless an error text is taken,
        // while viewer is emptied by each failure, so "old" must not survive in any row.
        ZTString m = Z("m"), viewer = Z("old");
        EXPECT_EQ(UploadFanzine(m, viewer, Z(kToken), List({"title"}), List({"t"}), {}, 0, ContinueProgress()), c.result)
            << c.reply;
        EXPECT_EQ(U(m), c.message) << c.reply;
        EXPECT_EQ(U(viewer), c.viewer) << c.reply;
    }
    // A failing status takes the same path as a refused reply: the result is 0 and the old viewer
    // address is gone.
    server_->SetRoutes(R"({"/svc/ja/fanzine": {"responses": [{"status": 500}]}})");
    ZTString m, viewer = Z("old");
    EXPECT_EQ(UploadFanzine(m, viewer, Z(kToken), {}, {}, {}, 0, ContinueProgress()), 0);
    EXPECT_EQ(U(viewer), "");
    ExpectNoReplyFiles();
}

TEST_F(ContentUploads, TwoMaterialUploadsAtOnceKeepTheirRepliesApart) {
    // Both replies come after both requests are in, so both reply files exist at the same time.
    server_->SetRoutes(R"({"/svc/ja/material/a": {"responses": [{"delay_ms": 150, "service": true}]}})");
    // Each thread writes only its own slot of the three arrays, so they need no lock. Slot 1 may
    // be read only after the join.
    ZTString ids[2], messages[2];
    int32_t results[2] = {};
    std::thread other([&] {
        results[1] = UploadMaterialFile(messages[1], ids[1], Z(kToken), List({"name"}), List({"second"}), {}, true, 0,
                                        ContinueProgress());
    });
    results[0] = UploadMaterialFile(messages[0], ids[0], Z(kToken), List({"name"}), List({"first"}), {}, true, 0,
                                    ContinueProgress());
    // The thread refers to the arrays on this stack, so it must end before they are read or go out
    // of scope.
    other.join();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    EXPECT_FALSE(IsEmpty(ids[0]));
    EXPECT_FALSE(IsEmpty(ids[1]));
    // Had both calls used one reply file, one of them could have read the other's id; both would
    // then return 1 with the same id, and only this line would show it.
    EXPECT_NE(U(ids[0]), U(ids[1]));
    ExpectNoReplyFiles();
}

TEST_F(ContentUploads, EnvironmentBackupsSendTheFilesThatExist) {
    const std::string a = TestFile("a.db"), b = TestFile("b.db");
    WriteFile(a, "first");
    WriteFile(b, "second");
    // Keys and paths pair up by index: one with a.db, gone with a file that does not exist, two
    // with b.db, and x with a null pointer. Only the first and third pair may be sent.
    ZTStringList keys = List({"one", "gone", "two", "x"}), paths = List({"", "", "", ""});
    *paths[0] = WinPath(a);
    *paths[1] = WinPath(TestFile("missing.db"));
    *paths[2] = WinPath(b);
    // A null entry, not an empty string: the upload has to test the pointer before it reads the
    // path.
    paths[3].reset();
    ZTString message = Z("before");
    EXPECT_EQ(UploadEnvironmentBackup(message, keys, paths, Z(kToken), Z("My & env"), Z("a"), Z("b=c"), Z("d"), Z("e"),
                                      0, ContinueProgress()),
              1);
    // Success empties the message; "before" must not be left to be shown as an error.
    EXPECT_EQ(U(message), "");
    auto sent = Requests("/api/content").back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.Header("X-QUIL-AUTH-TOKEN"), kToken);
    EXPECT_EQ(sent.Header("X-ZEL-LANG"), "jpn");
    const std::string body = sent.Body();
    // The four values after the name are joined with slashes into one key: "a", "b=c", "d" and "e"
    // give a/b=c/d/e. The equals sign inside a value must not split it.
    EXPECT_NE(body.find("name=\"key\"\r\n\r\na/b=c/d/e\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"name\"\r\n\r\nMy & env\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"cfiles[one]\""), std::string::npos);
    EXPECT_NE(body.find("name=\"cfiles[two]\""), std::string::npos);
    EXPECT_EQ(body.find("cfiles[gone]"), std::string::npos);
    EXPECT_EQ(body.find("cfiles[x]"), std::string::npos);

    // Empty lists and empty key values are no error: the request is still made and accepted.
    EXPECT_EQ(UploadEnvironmentBackup(message, {}, {}, Z(kToken), Z("empty"), {}, {}, {}, {}, 0, ContinueProgress()), 1);
    EXPECT_NE(Requests("/api/content").back().Body().find("environment"), std::string::npos);

    // The dropped connection is tried again after a wait of 100; the 503 then ends the call
    // without another wait. The result is the status itself, not 0, so callers of this function
    // cannot test for 0 alone.
    server_->SetRoutes(R"({"/api/content": {"responses": [{"drop": true}, {"status": 503}]}})");
    const SWaited waited;
    EXPECT_EQ(UploadEnvironmentBackup(message, {}, {}, Z(kToken), Z("n"), {}, {}, {}, {}, 0, ContinueProgress()), 503);
    EXPECT_EQ(waited.Get(), 100u);
    EXPECT_EQ(U(message), "Unavailable");
}

TEST_F(ContentUploads, CatalogInformationAndItemsComeByContentId) {
    const std::string file = TestFile("mat.png");
    WriteFile(file, "picture");
    ZTString message, id;
    // Stores the content that the later calls ask for. The id handed back here ties them together,
    // and "img" is the name under which the picture is fetched again.
    ASSERT_EQ(UploadMaterialFile(message, id, Z(kToken), List({"name"}), List({"M"}), {{Z("img"), WinPath(file)}}, true,
                                 0, ContinueProgress()),
              1);
    const ZTString reply = WinPath(TestFile("reply.xml"));
    // The service's own reply for a content it holds no catalog document of is an errno document: refused.
    EXPECT_EQ(FetchContentCatalog(reply, Z(kToken), id), 0);
    EXPECT_EQ(FetchContentInfo(reply, Z(kToken), id, Z("u-1")), 1);
    // The token is passed in, yet the info request must go out without its header.
    EXPECT_FALSE(Requests("/svc/ja/info").back().HasHeader("X-QUIL-AUTH-TOKEN"));
    EXPECT_EQ(FetchContentInfo(reply, Z(kToken), Z("nope"), Z("u-1")), 0);
    EXPECT_EQ(DownloadContentItem(message, reply, Z(kToken), id, Z("img"), 0, ContinueProgress()), 1);
    // The same target file was used by the calls before, so this also shows that an item replaces
    // what the file held instead of being added to it.
    EXPECT_EQ(ReadFile(TestFile("reply.xml")), "picture");
    // Result 2 means that the service answered with an error text, which is now in message; 0
    // would mean there was nothing to show.
    EXPECT_EQ(DownloadContentItem(message, reply, Z(kToken), id, Z("none"), 0, ContinueProgress()), 2);
    EXPECT_EQ(U(message), "item not found");
    EXPECT_NE(Requests("/svc/ja/item").back().Body().find("name=\"idref\"\r\n\r\nnone\r\n"), std::string::npos);

    server_->SetRoutes(R"({"/svc/ja/catalog": {"responses": [{"body": ""}]}})");
    EXPECT_EQ(FetchContentCatalog(reply, Z(kToken), id), 0);
}

// Only a catalog document counts as the content's catalog; an error document, a page, a JSON error or a
// document cut short does not, whatever the status.
TEST_F(ContentUploads, OnlyACatalogDocumentIsTheContentsCatalog) {
    const std::string catalog =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><archive version=\"2.0.2\"><catalog><uuid>u-1</uuid></catalog></archive>";
    // Each route breaks one condition. An errno on the archive root refuses it even at 0, and an
    // archive without a catalog beneath it is refused as well. The cut takes off 20 characters,
    // which are exactly </catalog> and </archive>, so all the content is there and only the end
    // tags are missing.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"{\"xml\": " + nettest::Json(catalog) + "}", 1},
        {R"({"xml": "<r errno=\"3\"/>"})", 0},
        {R"({"xml": "<archive errno=\"0\"><catalog/></archive>"})", 0},
        {R"({"body": "<html><body>Maintenance</body></html>"})", 0},
        {R"({"json": "{\"error\": 1}"})", 0},
        {"{\"xml\": " + nettest::Json(catalog.substr(0, catalog.size() - 20)) + "}", 0},
        {R"({"xml": "<archive version=\"2.0.2\"/>"})", 0},
    };
    const ZTString reply = WinPath(TestFile("catalog.xml"));
    for (const auto& [route, result] : cases) {
        SCOPED_TRACE(route);
        server_->SetRoutes("{\"/svc/ja/catalog\": {\"responses\": [" + route + "]}}");
        EXPECT_EQ(FetchContentCatalog(reply, Z(kToken), Z("7")), result);
    }
}

// A package of 50,000 files has a catalog and an information document of some 5 MiB: both are fetched
// and taken, as the short replies' 1 MiB tree limit would not let them be.
TEST_F(ContentUploads, TheDocumentsOfAPackageOfFiftyThousandFilesAreFetched) {
    const std::string catalog = testkit::PackageDocumentText("archive", " version=\"2.0.2\"", testkit::kLargestPackageFiles);
    const std::string info = testkit::PackageDocumentText("r", " errno=\"0\"", testkit::kLargestPackageFiles);
    // Guards the test itself: if the generated text were below the limit for short replies, the
    // two fetches would pass without proving anything.
    ASSERT_GT(catalog.size(), size_t(4) << 20);
    server_->SetRoutes("{\"/svc/ja/catalog\": {\"responses\": [" + XmlAnswer(catalog) + "]}, \"/svc/ja/info\": " +
                       "{\"responses\": [" + XmlAnswer(info) + "]}}");
    const ZTString target = WinPath(TestFile("package.xml"));
    EXPECT_EQ(FetchContentCatalog(target, Z(kToken), Z("7")), 1) << "a catalog of " << catalog.size() / 1024 << " KiB";
    // The result alone could hide a file cut short, so its size is compared with the text that was
    // served.
    EXPECT_EQ(ReadFile(TestFile("package.xml")).size(), catalog.size());
    EXPECT_EQ(FetchContentInfo(target, Z(kToken), Z("7"), Z("u")), 1) << "an information document of " << info.size() / 1024
                                                                       << " KiB";
}

TEST_F(ContentUploads, ItemRepliesAreTheItemUnlessTheyCarryAnError) {
    struct Case {
        std::string body;
        int32_t result;
        std::string message;
    };
    // Only a reply that begins as XML can turn into an error. Errno 5 with a text gives 2, errno 5
    // without one gives 0, and errno 0 is an item even if it holds an error element. Text that is
    // no XML is an item too, while an empty body is not.
    const Case cases[] = {
        {"not xml at all", 1, ""},
        {"<?xml version=\"1.0\"?><item/>", 1, ""},
        {"<?xml version=\"1.0\"?><item errno=\"0\"><error>x</error></item>", 1, ""},
        {"<?xml version=\"1.0\"?><r errno=\"5\"><error>bad</error></r>", 2, "bad"},
        {"<?xml version=\"1.0\"?><r errno=\"5\"/>", 0, ""},
        {"<?xml version=\"1.0\"?><r", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        server_->SetRoutes("{\"/svc/ja/item\": {\"responses\": [{\"body\": " + Json(c.body) + "}]}}");
        // None of the rows expects this marker back: the call empties the message or fills it with
        // the error text.
        ZTString message = Z("before");
        EXPECT_EQ(DownloadContentItem(message, WinPath(TestFile("item")), Z(kToken), Z("c"), Z("i"), 0,
                                      ContinueProgress()),
                  c.result)
            << c.body;
        EXPECT_EQ(U(message), c.message) << c.body;
    }
}

TEST_F(ContentUploads, ItemRequestsFollowRuleB) {
    struct Case {
        std::string responses;
        int32_t result;
        uint64_t waited;
        size_t tries;
    };
    // The wait doubles from 100 and there are at most four tries. Four failures wait 100 + 200 +
    // 400 = 700; two failures before a good answer wait 100 + 200 = 300. A dropped connection is
    // retried like a 5xx status.
    const Case cases[] = {
        {R"({"status": 500}, {"status": 500}, {"status": 500}, {"status": 500})", 0, 700, 4},
        {R"({"status": 502}, {"drop": true}, {"body": "item"})", 1, 300, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        server_->SetRoutes("{\"/svc/ja/item\": {\"responses\": [" + c.responses + "]}}");
        const size_t before = Requests("/svc/ja/item").size();
        ZTString message;
        // Made anew in each round, right before the call, so that it tells the waits of this case
        // alone.
        const SWaited waited;
        EXPECT_EQ(DownloadContentItem(message, WinPath(TestFile("item" + std::to_string(++n))), Z(kToken), Z("c"),
                                      Z("i"), 0, ContinueProgress()),
                  c.result)
            << c.responses;
        EXPECT_EQ(waited.Get(), c.waited) << c.responses;
        EXPECT_EQ(Requests("/svc/ja/item").size() - before, c.tries) << c.responses;
    }
    // An answer that does not come in time ends the tries at once (120 s: 120 ms of real time).
    SetHTTPTimeoutScaleForTests(1);
    server_->SetRoutes(R"({"/svc/ja/item": {"responses": [{"delay_ms": 250, "body": "late"}]}})");
    ZTString message;
    const SWaited waited;
    EXPECT_EQ(DownloadContentItem(message, WinPath(TestFile("late")), Z(kToken), Z("c"), Z("i"), 0, ContinueProgress()), 0);
    EXPECT_EQ(waited.Get(), 0u);
    // Four tries and three tries from the cases, and a single one for the late answer: a time-out
    // is not tried again.
    EXPECT_EQ(Requests("/svc/ja/item").size(), 4u + 3u + 1u);
}

// A reply received into a file to be parsed keeps to the reply limit as an in-memory reply does; an item of
// the user's, of any size, is read only for its root and its first error, with memory flat.
TEST_F(ContentUploads, ParsedFileRepliesKeepToTheReplyLimitAndItemsAreReadByTheirRoot) {
    std::string pad;
    for (int i = 0; i < (1 << 17); ++i) pad += "<p/>"; // 512 KiB of elements
    // One reply serves four of the calls: errno 0 is enough for the print part and the info,
    // contentid is there for the material and viewerURL for the fanzine. Only the catalog needs a
    // text of its own.
    const std::string reply = "<?xml version=\"1.0\"?><r errno=\"0\"><contentid>5</contentid>"
                              "<viewerURL>https://v/1</viewerURL>" + pad + "</r>";
    const std::string catalog =
        "<?xml version=\"1.0\"?><archive version=\"2.0.2\"><catalog><uuid>u</uuid></catalog>" + pad + "</archive>";
    const std::string part = TestFile("part.bin");
    WriteFile(part, "data");
    const ZTString target = WinPath(TestFile("reply.xml"));
    // The call is held as a function because it runs twice, under the usual limit and under the
    // lowered one. The lambdas refer to the locals above, which therefore have to outlive the
    // table.
    struct SCase {
        const char* route;
        const std::string* body;
        std::function<int32_t()> call;
    };
    ZTString message, out;
    const SCase cases[] = {
        {"/print/c", &reply,
         [&] { return UploadPrintData(ZUrl("/print/c"), Z("t"), Z(kToken), Z("q"), 1, WinPath(part), 0, ContinueProgress()); }},
        {"/svc/ja/material/a", &reply,
         [&] { return UploadMaterialFile(message, out, Z(kToken), List({"name"}), List({"M"}), {}, true, 0, ContinueProgress()); }},
        {"/svc/ja/fanzine", &reply,
         [&] { return UploadFanzine(message, out, Z(kToken), List({"title"}), List({"t"}), {}, 0, ContinueProgress()); }},
        {"/svc/ja/catalog", &catalog, [&] { return FetchContentCatalog(target, Z(kToken), Z("7")); }},
        {"/svc/ja/info", &reply, [&] { return FetchContentInfo(target, Z(kToken), Z("7"), Z("u")); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.route);
        server_->SetRoutes("{\"" + std::string(c.route) + "\": {\"responses\": [" + XmlAnswer(*c.body) + "]}}");
        EXPECT_EQ(c.call(), 1) << "within the limit";
        // Lives until the end of the round, so the next route's first call runs under the usual
        // limit again. The body is a little over 512 KiB: inside the 1 MiB for short replies, but
        // past these 256 KiB.
        const ZTReplyLimitScope limit(int64_t(256) << 10);
        EXPECT_EQ(c.call(), 0) << "past the limit";
    }
    ExpectNoReplyFiles();

    // Eight pads make 4 MiB, and the error text comes after them, so the reader has to go through
    // the whole file to find it.
    std::string item = "<?xml version=\"1.0\"?><r errno=\"5\">";
    for (int i = 0; i < 8; ++i) item += pad;
    item += "<error>bad</error></r>";
    server_->SetRoutes("{\"/svc/ja/item\": {\"responses\": [" + XmlAnswer(item) + "]}}");
    // Sixteen times smaller than the item, and the call still returns 2: the limit does not hold
    // for items.
    const Zantor::ZTReplyLimitScope limit(int64_t(256) << 10);
    // The peak has to be reset after the item text is built, or building it would hide the growth
    // of the call itself.
    ResetPeak();
    const long before = PeakKiB();
    message = Z("before");
    EXPECT_EQ(DownloadContentItem(message, WinPath(TestFile("item")), Z(kToken), Z("c"), Z("i"), 0, ContinueProgress()),
              2);
    EXPECT_EQ(U(message), "bad");
    const long growth = PeakKiB() - before;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)growth; // the sanitizers park freed blocks or shadow them, so resident memory says nothing here
#else
    // The item holds 1048576 empty elements. A tree with only 32 bytes for each would already fill
    // the 32 MiB allowed here, so the bound tells reading along from building a tree.
    EXPECT_LT(growth, 32 * 1024) << "peak memory grew by " << growth << " KiB for a 4 MiB item";
#endif
}
