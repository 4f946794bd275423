/*
 * Checks the cloud listing calls against a test server: content lists, published lists, totals,
 * list information and deletion. A typical test sets the server's routes, makes the call, then
 * compares the result code, the captured requests and the time waited between tries. Web API calls
 * carry a language header, while calls to the list host carry neither language nor token and need
 * FetchHosts first to learn that host's address. The errno of a reply decides the result, and one
 * number can mean different results for a list and for a deletion.
 */
#include <gtest/gtest.h>

#include "framework/net/CloudContentListing.h"
#include "framework/net/HTTPSendServices.h"
#include "win32compat/kernel/Errors.h"
#include "framework/net/tests/CloudServiceTest.h"

using namespace Zantor;
using namespace nettest;

namespace {

class CloudListing : public CloudServiceTest {};

// Builds the query a list request is expected to carry, in the exact order of its parameters. The
// text goes in as it is, so callers pass type and key already encoded. An empty type drops
// content_type altogether, but an empty key still leaves "key=": Query("", "", 0, 20, 0, true)
// gives "key=&sort=update_date_d&offset=0&limit=20&response_cfiles=0&enable=1".
std::string Query(const std::string& contentType, const std::string& key, int offset, int limit, int withFiles,
                  bool enabledOnly, const std::string& sort = "update_date_d") {
    std::string q = contentType.empty() ? "" : "content_type=" + contentType + "&";
    return q + "key=" + key + "&sort=" + sort + "&offset=" + std::to_string(offset) + "&limit=" +
           std::to_string(limit) + "&response_cfiles=" + std::to_string(withFiles) +
           "&enable=" + (enabledOnly ? "1" : "all");
}

// Two records stand directly under the root and three inside PermittedContent. The id x belongs to
// an Other element and must not turn up among the results, nor may Stray disturb the reading.
const char* const kFiveRecords =
    "<?xml version=\"1.0\"?><r errno=\"0\"><Content><id>a</id></Content><Content><id>b</id></Content>"
    "<PermittedContent><Content><id>c</id></Content><Other><id>x</id></Other><Content><id>d</id></Content>"
    "<Content><id>e</id></Content></PermittedContent><Stray/></r>";

// Reduces the records to their ids, so that one comparison covers number, order and identity.
std::vector<std::string> Ids(const std::vector<SCloudContentInfo>& records) {
    std::vector<std::string> ids;
    for (const auto& r : records) ids.push_back(U(r.contentId));
    return ids;
}

} // namespace

TEST_F(CloudListing, QueriesStandInTheirOrderWithOutsideTextEncoded) {
    struct Case {
        const char* subPath;
        const char* type;
        const char* key;
        int offset, limit, withFiles;
        bool enabledOnly, alternate;
        std::string path, query;
    };
    // The alternative service differs in two ways: its path begins with /alt and it sorts by
    // husk_a in place of update_date_d.
    const Case cases[] = {
        {"", "", "", 0, 20, 0, true, false, "/api/content", Query("", "", 0, 20, 0, true)},
        {"", "material", "k1", 5, 10, 1, false, false, "/api/content", Query("material", "k1", 5, 10, 1, false)},
        {"c9", "", "", 0, 1, 1, false, false, "/api/content/c9", Query("", "", 0, 1, 1, false)},
        {"", "", "", 0, 3, 0, true, true, "/alt/content", Query("", "", 0, 3, 0, true, "husk_a")},
        // An id or key from outside cannot leave its segment, start a query or add a parameter.
        {"a/../x?y#z", "t&limit=9", "a&b=c d", 0, 1, 0, true, false, "/api/content/a%2f%2e%2e%2fx%3fy%23z",
         Query("t%26limit%3d9", "a%26b%3dc+d", 0, 1, 0, true)},
    };
    for (const Case& c : cases) {
        std::vector<SCloudContentInfo> records;
        ZTString message;
        // The result is left unchecked because only the request matters here.
        FetchContentList(message, records, Z(kToken), Z(c.subPath), Z(c.type), Z(c.key), c.offset, c.limit,
                         c.withFiles, c.enabledOnly, c.alternate);
        const auto sent = server_->Captures().back();
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.path, c.path);
        EXPECT_EQ(sent.query, c.query);
    }
}

TEST_F(CloudListing, TokenHeaderOnlyWithATokenAndTheLanguageAlways) {
    std::vector<SCloudContentInfo> records;
    ZTString message;
    EXPECT_EQ(FetchContentList(message, records, Z(kToken), {}, {}, {}, 0, 20, 0, true, false), 1);
    // A missing token does not stop the call: the request still goes out, and the -1 is the
    // outcome of the server's reply.
    EXPECT_EQ(FetchContentList(message, records, ZTString(), {}, {}, {}, 0, 20, 0, true, false), -1);
    const auto sent = Requests("/api/content");
    // Has to be an ASSERT, since the lines below index both entries and would read past the end if
    // one were missing.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Header("X-QUIL-AUTH-TOKEN"), kToken);
    EXPECT_EQ(sent[0].Header("X-ZEL-LANG"), "jpn");
    EXPECT_FALSE(sent[1].HasHeader("X-QUIL-AUTH-TOKEN"));
    EXPECT_EQ(sent[1].Header("X-ZEL-LANG"), "jpn");
}

TEST_F(CloudListing, ReplyReaderAppendsContentsInDocumentOrder) {
    // One record is already there, which shows that the reader appends to the caller's vector and
    // does not clear it.
    std::vector<SCloudContentInfo> records(1);
    records[0].contentId = Z("kept");
    ZTString message = Z("before");
    EXPECT_EQ(ParseContentListReply(message, records, ZTData(kFiveRecords, int32_t(strlen(kFiveRecords)))), 1);
    EXPECT_EQ(Ids(records), (std::vector<std::string>{"kept", "a", "b", "c", "d", "e"}));
    // A successful reply without a message leaves the caller's text as it was.
    EXPECT_EQ(U(message), "before");
}

TEST_F(CloudListing, ErrorNumbersMapToResultsWithTheFirstMessage) {
    struct Case {
        std::string reply;
        int32_t result;
        std::string message;
    };
    // For a list, 2001 becomes 2, 1000 becomes -1, 9000 stays itself, and other or missing numbers
    // become 0. The first message in document order wins, even from a nested element, so "gone"
    // beats "second". A well-formed reply without one clears the text, whereas a reply that cannot
    // be parsed leaves "before" in place. The cut-off errno="0" also gives 0, so success needs a
    // complete document.
    const Case cases[] = {
        {"<r errno=\"2001\"><a><message>gone</message></a><message>second</message></r>", 2, "gone"},
        {"<r errno=\"9000\"><message>maintenance</message></r>", 9000, "maintenance"},
        {"<r errno=\"1000\"><message>expired</message></r>", -1, "expired"},
        {"<r errno=\"2002\"><message>other</message></r>", 0, "other"},
        {"<r><message>no number</message></r>", 0, "no number"},
        {"<r errno=\"5\"/>", 0, ""},
        {"<r errno=\"0\"", 0, "before"},
        {"plain text", 0, "before"},
    };
    for (const Case& c : cases) {
        std::vector<SCloudContentInfo> records;
        ZTString message = Z("before");
        EXPECT_EQ(ParseContentListReply(message, records, ZTData(c.reply.data(), int32_t(c.reply.size()))), c.result)
            << c.reply;
        EXPECT_EQ(U(message), c.message) << c.reply;
        EXPECT_TRUE(records.empty());
    }
}

TEST_F(CloudListing, TransferFailuresRetryOnly12019) {
    struct Case {
        std::string responses;
        int32_t result;
        uint64_t waited;
        size_t tries;
        std::string message;
    };
    const std::string drop = "{\"drop\": true}";
    // Only the dropped connection is tried again: six tries wait 100 + 200 + 400 + 800 + 1600 =
    // 3100 and end in 0. HTTP statuses come back at once as the result, including 502, which the
    // published lists do retry. Of these statuses, 503 alone brings a message.
    const Case cases[] = {
        {drop + "," + drop + "," + drop + "," + drop + "," + drop + "," + drop, 0, 3100, 6, "before"},
        {drop + ", {\"service\": true}", 2, 100, 2, "content not found"},
        {"{\"status\": 503}", 503, 0, 1, "Unavailable"},
        {"{\"status\": 403}", 403, 0, 1, "before"},
        {"{\"status\": 502}", 502, 0, 1, "before"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = "/api/content/case" + std::to_string(++n);
        server_->SetRoutes("{\"" + path + "\": {\"responses\": [" + c.responses + "]}}");
        std::vector<SCloudContentInfo> records;
        ZTString message = Z("before");
        const SWaited waited;
        // "/api/content/" is 13 characters long, so substr(13) leaves just the id, such as
        // "case1".
        EXPECT_EQ(FetchContentList(message, records, Z(kToken), Z(path.substr(13)), {}, {}, 0, 1, 1, false, false),
                  c.result)
            << c.responses;
        EXPECT_EQ(waited.Get(), c.waited) << c.responses;
        EXPECT_EQ(Requests(path).size(), c.tries) << c.responses;
        EXPECT_EQ(U(message), c.message) << c.responses;
    }
}

TEST_F(CloudListing, PublishedListsAskTheirFileWithoutHeaders) {
    FetchHosts();
    // The token is set so that its absence from the requests proves something.
    SetAuthToken(Z(kToken));
    server_->SetRoutes(R"({"/list/*": {"responses": [{"xml": "<l errno=\"0\"/>"}]}})");
    struct Case {
        const char* folder;
        const char* name;
        int page;
        bool all;
        const char* path;
    };
    // A name takes precedence over both page and all, so "material" with page 3 and all set asks
    // for material.xml. Without a name, all selects list_all.xml, and otherwise the page number
    // goes into the file name. Folder and name are escaped as single segments, while the added
    // ".xml" stays plain.
    const Case cases[] = {
        {"rev4", "", 3, false, "/list/rev4/list_3.xml"},
        {"rev4", "", 3, true, "/list/rev4/list_all.xml"},
        {"rev4", "material", 3, true, "/list/rev4/material.xml"},
        {"../x", "a/b", 0, false, "/list/%2e%2e%2fx/a%2fb.xml"},
    };
    for (const Case& c : cases) {
        std::vector<SCloudContentInfo> records;
        ZTString message;
        EXPECT_EQ(FetchStaticContentList(message, records, Z(c.folder), Z(c.name), c.page, c.all), 1);
        const auto sent = server_->Captures().back();
        EXPECT_EQ(sent.path, c.path);
        EXPECT_FALSE(sent.HasHeader("X-QUIL-AUTH-TOKEN"));
        EXPECT_FALSE(sent.HasHeader("X-ZEL-LANG"));
    }
}

TEST_F(CloudListing, PublishedListsRetryTheListHostFailures) {
    FetchHosts();
    struct Case {
        std::string responses;
        int32_t result;
        uint64_t waited;
        size_t tries;
    };
    // Here 502, 504 and a dropped connection are all retried: three failures before the good
    // answer wait 100 + 200 + 400 = 700. A 502 that never clears gives 0 after six tries, while
    // 404 and 403 are returned after one.
    const Case cases[] = {
        {R"({"status": 502}, {"status": 504}, {"drop": true}, {"xml": "<l errno=\"0\"/>"})", 1, 700, 4},
        {R"({"status": 502})", 0, 3100, 6},
        {R"({"status": 404})", 404, 0, 1},
        {R"({"status": 403})", 403, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder, so the requests counted below are its own.
        const std::string folder = "f" + std::to_string(++n);
        server_->SetRoutes("{\"/list/" + folder + "/list_0.xml\": {\"responses\": [" + c.responses + "]}}");
        std::vector<SCloudContentInfo> records;
        ZTString message;
        const SWaited waited;
        EXPECT_EQ(FetchStaticContentList(message, records, Z(folder), {}, 0, false), c.result) << c.responses;
        EXPECT_EQ(waited.Get(), c.waited) << c.responses;
        EXPECT_EQ(Requests("/list/" + folder).size(), c.tries) << c.responses;
    }
}

TEST_F(CloudListing, DeletionPostsTheMethodFieldAndMapsItsReply) {
    server_->SetRoutes(R"({"/api/content/abc": {"responses": [{"xml": "<r errno=\"0\"/>"},
        {"xml": "<r errno=\"2001\"><message>none</message></r>"}, {"xml": "<r errno=\"9000\"><message>m</message></r>"},
        {"xml": "<r errno=\"1000\"/>"}]}})");
    // These match the four replies in turn. For a deletion 2001 gives 0, not the 2 it gives for a
    // list.
    const int32_t expected[] = {1, 0, 9000, -1};
    for (int32_t e : expected) {
        ZTString message = Z("before");
        EXPECT_EQ(DeleteCloudContent(message, Z("abc"), {}, ZTString(), false), e);
        // The old text does not survive: with success, and with a 1000 that brings no message, it
        // is cleared.
        EXPECT_EQ(U(message), e == 1 ? "" : e == 0 ? "none" : e == 9000 ? "m" : "");
    }
    const auto sent = Requests("/api/content/abc");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].method, "POST");
    // With an empty token a deletion sends the header with the word "none", where a list request
    // omits the header.
    EXPECT_EQ(sent[0].Header("X-QUIL-AUTH-TOKEN"), "none");
    EXPECT_EQ(sent[0].Header("X-ZEL-LANG"), "jpn");
    const std::string body = sent[0].Body();
    // The request is a POST whose form field _method names the real operation, so this field is
    // what makes it a deletion.
    EXPECT_NE(body.find("name=\"_method\"\r\n\r\nDELETE\r\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("content_type"), std::string::npos);

    ZTString message;
    // An empty id is accepted when a content type is given: the request then goes to /api/content
    // itself, with the type as a form field.
    EXPECT_EQ(DeleteCloudContent(message, {}, Z("material"), Z(kToken), false), 1);
    const auto typed = server_->Captures().back();
    EXPECT_EQ(typed.path, "/api/content");
    EXPECT_NE(typed.Body().find("name=\"content_type\"\r\n\r\nmaterial\r\n"), std::string::npos);
}

// A listing entry without an identifier gives an empty one: no request may go to the collection itself.
TEST_F(CloudListing, DeletingWithoutAnIdentifierSendsNothing) {
    // Both spellings of the collection's address would answer success, so a request that slipped
    // through would show up as a result of 1 as well as in the captures.
    server_->SetRoutes(R"({"/api/content/": {"responses": [{"xml": "<r errno=\"0\"/>"}]},
                           "/api/content": {"responses": [{"xml": "<r errno=\"0\"/>"}]}})");
    for (bool twin : {false, true}) {
        ZTString message;
        EXPECT_EQ(twin ? DeleteCloudContentTwin(message, {}, {}, Z(kToken), false)
                       : DeleteCloudContent(message, {}, {}, Z(kToken), false),
                  0);
    }
    EXPECT_TRUE(server_->Captures().empty());
}

// A redirect that would turn the deletion into a GET is no deletion: nothing goes to its target, and the
// call answers 0 whatever the target would say.
TEST_F(CloudListing, ARedirectedDeletionIsNotReportedDone) {
    for (int status : {301, 302, 303}) {
        // The target would answer errno 0, so a call that followed the redirect would wrongly
        // count the deletion as done.
        server_->SetRoutes(R"({"/api/content/abc": {"responses": [{"redirect": "/api/content/moved", "status": )" +
                           std::to_string(status) + R"(}]}, "/api/content/moved": {"responses": [{"xml": "<r errno=\"0\"/>"}]}})");
        ZTString message;
        EXPECT_EQ(DeleteCloudContent(message, Z("abc"), {}, Z(kToken), false), 0) << status;
        EXPECT_TRUE(Requests("/api/content/moved").empty()) << status;
        EXPECT_FALSE(Requests("/api/content/abc").empty()) << "the deletion was sent";
    }
}

TEST_F(CloudListing, TheTwinDeletionGivesUpSooner) {
    server_->SetRoutes(R"({"/api/content/slow": {"responses": [{"xml": "<r errno=\"0\"/>"},
                          {"delay_ms": 80, "xml": "<r errno=\"0\"/>"}]}})");
    ZTString message;
    // The connection is made first, at full time-out.
    EXPECT_EQ(DeleteCloudContent(message, Z("slow"), {}, Z(kToken), false), 1);
    // 20 s and 6 s become 200 ms and 60 ms of real time; the answer comes after 80 ms.
    SetHTTPTimeoutScaleForTests(10);
    // The 80 ms answer falls between the two scaled limits: it arrives within this call's 200 ms
    // but after the twin's 60 ms, and the twin then returns 1000.
    EXPECT_EQ(DeleteCloudContent(message, Z("slow"), {}, Z(kToken), false), 1);
    EXPECT_EQ(DeleteCloudContentTwin(message, Z("slow"), {}, Z(kToken), false), 1000);
}

// A deadline the caller set that is tighter than one asked for within stays in force.
TEST_F(CloudListing, AScopeWithinNeverLoosensTheDeadlineAround) {
    // This check must come before the scope below, while no outer deadline is in force and the 120
    // passes through unchanged.
    EXPECT_EQ(TighterExchangeDeadline(120), 120);
    // The smaller value wins from here on: 120 is cut to 5, while 2 is already tighter and stays.
    const ZTExchangeDeadlineScope outer(5);
    EXPECT_EQ(TighterExchangeDeadline(120), 5);
    EXPECT_EQ(TighterExchangeDeadline(2), 2);
}

TEST_F(CloudListing, TotalsReadTheirNumbersAndRevision) {
    struct Case {
        std::string reply;
        int32_t result;
        int64_t total;
        std::string revision;
    };
    // A fraction is cut, so 12.9 reads as 12. Of the three totals "", 3 and x the outcome is 0, so
    // the valid one in the middle does not count. A refused reply gives 0 even though it carries a
    // total of 12. The revision changes only where a successful reply names one.
    const Case cases[] = {
        {"<r errno=\"0\"><total>12</total><revision>r5</revision></r>", 1, 12, "r5"},
        // A total past 32 bits comes whole.
        {"<r errno=\"0\"><total>5000000000</total></r>", 1, 5000000000, "old"},
        {"<r errno=\"0\"><total>12.9</total></r>", 1, 12, "old"},
        {"<r errno=\"0\"><total></total><total>3</total><total>x</total></r>", 1, 0, "old"},
        {"<r errno=\"2001\"><total>12</total><message>m</message></r>", 2, 0, "old"},
        {"<r errno=\"1000\"/>", -1, 0, "old"},
        {"not xml", 0, 0, "old"},
    };
    for (const Case& c : cases) {
        server_->SetRoutes("{\"/api/content\": {\"responses\": [" + XmlAnswer(c.reply) + "]}}");
        ZTString message, revision = Z("old");
        // Starting from 77 shows that total is written on failure too, as every failing case
        // expects 0.
        int64_t total = 77;
        EXPECT_EQ(FetchContentTotals(message, total, revision, Z(kToken), {}, false), c.result) << c.reply;
        EXPECT_EQ(total, c.total) << c.reply;
        EXPECT_EQ(U(revision), c.revision) << c.reply;
    }
    ZTString message, revision;
    int64_t total = 0;
    FetchContentTotals(message, total, revision, {}, Z("material"), false);
    const auto sent = server_->Captures().back();
    // A totals request asks with limit=0, and it has no key, offset or response_cfiles parameter.
    EXPECT_EQ(sent.query, "content_type=material&sort=update_date_d&limit=0&enable=1");
    EXPECT_FALSE(sent.HasHeader("X-QUIL-AUTH-TOKEN"));
    EXPECT_EQ(sent.Header("X-ZEL-LANG"), "jpn");
}

TEST_F(CloudListing, ListInformationGoesWithoutHeadersAndRetriesTheListHost) {
    FetchHosts();
    SetAuthToken(Z(kToken));
    // After the one listed 502 the server's own answer takes over, so the call succeeds on its
    // second try with a single wait of 100.
    server_->SetRoutes(R"({"/list/info.xml": {"responses": [{"status": 502}], "then_service": true}})");
    ZTString message, revision;
    int64_t total = 5;
    const SWaited waited;
    EXPECT_EQ(FetchStaticListInfo(message, total, revision), 1);
    EXPECT_EQ(waited.Get(), 100u);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(U(revision), "rev1");
    // The loop covers the retry as well as the first try, so neither may add a header.
    for (const auto& c : Requests("/list/info.xml")) {
        EXPECT_FALSE(c.HasHeader("X-QUIL-AUTH-TOKEN"));
        EXPECT_FALSE(c.HasHeader("X-ZEL-LANG"));
    }
    server_->SetRoutes(R"({"/list/info.xml": {"responses": [{"status": 403}]}})");
    EXPECT_EQ(FetchStaticListInfo(message, total, revision), 403);
}

TEST_F(CloudListing, ARefusedConnectionIsRetriedOnTheListHostOnly) {
    const std::string closed = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    // The route has to be set before FetchHosts, which takes the list host's address from it.
    server_->SetRoutes("{\"/config/jpn.xml\": {\"responses\": [" +
                       XmlAnswer("<c><listBaseUrl>" + closed + "</listBaseUrl></c>") + "]}}");
    FetchHosts();
    ZTString message, revision;
    int64_t total = 0;
    SWaited waited;
    EXPECT_EQ(FetchStaticListInfo(message, total, revision), 0);
    EXPECT_EQ(waited.Get(), 3100u);

    // Now the web API's base address points to the closed port as well. There the refusal is
    // returned at once as 12029, with no wait, while the list host used up all its tries and gave
    // 0.
    nettest::InstallFrameworkStrings({{kWebAPIBaseAddressId, closed}});
    waited = SWaited();
    EXPECT_EQ(FetchContentTotals(message, total, revision, Z(kToken), {}, false), 12029);
    EXPECT_EQ(waited.Get(), 0u);
}
