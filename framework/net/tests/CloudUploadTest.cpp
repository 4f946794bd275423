#include <gtest/gtest.h>

#include <map>

#include "framework/foundation/ZTConversion.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/net/CloudUpload.h"
#include "framework/net/tests/CloudServiceTest.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace nettest;

namespace {

SCloudFileInfo Entry(const std::string& key) {
    SCloudFileInfo f;
    SlashPathToLocal(f.path, Z(key));
    return f;
}

class CloudUpload : public CloudServiceTest {
protected:
    // Writes a local file and sends it through add and file part, the latter by the file's local path.
    void AddFile(const SCloudContentInfo& record, const std::string& key, const std::string& bytes) {
        const std::string local = TestFile("local-" + std::to_string(++files_));
        WriteFile(local, bytes);
        ZTString address, message, type;
        ZTStringList names, values;
        GetUploadMimeType(type, Z(key));
        ASSERT_EQ(UploadAdd(message, address, names, values, Z(kToken), record.contentId, record.resourceId, Z(key),
                            type, false),
                  1);
        ASSERT_EQ(UploadFilePart(message, address, names, values, WinPath(local), 0, ContinueProgress()), 1)
            << U(message);
    }

    // A new content with the files (key -> bytes), committed; the committed record.
    SCloudContentInfo NewContent(const std::string& name, const std::map<std::string, std::string>& files) {
        SCloudContentInfo description, record;
        description.name = Z(name);
        description.dataVersion = Z("3");
        description.subPath = Z("works/a");
        ZTString message;
        uint64_t size = 0;
        for (auto& [k, v] : files) size += v.size();
        EXPECT_EQ(UploadPost(message, record, description, Z("key-1"), Z(kToken), {}, false, Z("comic"), false,
                             size, false),
                  1)
            << U(message);
        for (auto& [k, v] : files) AddFile(record, k, v);
        EXPECT_EQ(UploadCommit(message, record, ZTString(), {}, {}, Z(kToken), false), 1) << U(message);
        return record;
    }

    // The content as the listing shows it, with its files.
    SCloudContentInfo Listed(const ZTString& contentId) {
        std::vector<SCloudContentInfo> records;
        ZTString message;
        EXPECT_EQ(FetchContentList(message, records, Z(kToken), contentId, {}, {}, 0, 1, 1, false, false), 1);
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? SCloudContentInfo() : records[0];
    }

    std::map<std::string, std::string> FilesOf(const SCloudContentInfo& record) {
        std::map<std::string, std::string> out;
        for (const auto& f : record.files) {
            ZTString key;
            LocalPathToSlash(key, f.path);
            out[U(key)] = std::to_string(f.size);
        }
        return out;
    }

    int files_ = 0;
};

const std::string kOddKey = "dir one/x&y=z \xF0\x9D\x84\x9E.png";

} // namespace

TEST_F(CloudUpload, ANewContentIsPostedFilledCommittedListedAndDownloadedByBothRoutes) {
    FetchHosts();
    const std::map<std::string, std::string> files{
        {"a.xml", "<?xml version=\"1.0\"?><doc ns=\"elsewhere\"/>"}, {kOddKey, std::string(70000, 'p')},
        {"data/b.zip", "PK\x03\x04 zipped"}};
    const SCloudContentInfo committed = NewContent("Book & one = \xF0\x9D\x84\x9E", files);
    EXPECT_EQ(U(committed.revision), "1");

    const SCloudContentInfo listed = Listed(committed.contentId);
    EXPECT_EQ(U(listed.name), "Book & one = \xF0\x9D\x84\x9E");
    EXPECT_EQ(U(listed.subPath), "works/a");
    EXPECT_EQ(U(listed.contentSubType), "comic");
    ASSERT_EQ(listed.files.size(), 3u);
    for (const auto& f : listed.files) {
        ZTString key;
        LocalPathToSlash(key, f.path);
        const std::string& bytes = files.at(U(key));
        EXPECT_EQ(f.size, int64_t(bytes.size()));
        const std::string viaApi = TestFile("api.bin"), viaHost = TestFile("host.bin");
        ZTString message;
        EXPECT_EQ(DownloadCloudFile(message, WinPath(viaApi), Z(kToken), committed.contentId, key, true, false, 0,
                                    ContinueProgress()),
                  1);
        EXPECT_EQ(DownloadStaticCloudFile(message, WinPath(viaHost), committed.contentId, key, true, 0,
                                          ContinueProgress()),
                  1);
        EXPECT_EQ(Sha256Hex(ReadFile(viaApi)), Sha256Hex(bytes)) << U(key);
        EXPECT_EQ(Sha256Hex(ReadFile(viaHost)), Sha256Hex(bytes)) << U(key);
    }
    // Only the web API sees the token and the language.
    for (const auto& c : server_->Captures()) {
        const bool api = c.path.rfind("/api/", 0) == 0;
        EXPECT_EQ(c.HasHeader("X-QUIL-AUTH-TOKEN"), api) << c.path;
        if (!api) {
            EXPECT_FALSE(c.HasHeader("X-ZEL-LANG")) << c.path;
        }
    }
    // The storage host got the copy under the file's own name.
    const auto stored = Requests("/storage/");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_NE(stored[0].Body().find("filename=\"local-"), std::string::npos);
    // No copy is left behind.
    for (const std::string& n : FilesBelow(TemporaryFolder())) EXPECT_EQ(n.find("local-"), std::string::npos) << n;
}

TEST_F(CloudUpload, AnExistingContentIsBegunChangedAndCommittedUnderItsNewRevision) {
    const SCloudContentInfo first = NewContent("Book", {{"keep.png", "k"}, {"old.png", "o"}, {"gone.png", "g"}});
    SCloudContentInfo record = first;
    ZTString message, revision;
    ASSERT_EQ(UploadBegin(message, revision, record, 12, Z(kToken), false), 1);
    EXPECT_EQ(U(revision), "1");
    EXPECT_NE(U(record.resourceId), U(first.resourceId));
    AddFile(record, "old.png", "replaced!");
    ASSERT_EQ(UploadRemoves(message, {Entry("gone.png")}, record.contentId, record.resourceId, Z(kToken), false), 1);
    ASSERT_EQ(UploadCommit(message, record, revision, {Entry("old.png")}, {}, Z(kToken), false), 1) << U(message);
    EXPECT_EQ(U(record.revision), "2");

    const SCloudContentInfo listed = Listed(record.contentId);
    EXPECT_EQ(U(listed.revision), "2");
    EXPECT_EQ(FilesOf(listed), (std::map<std::string, std::string>{{"keep.png", "1"}, {"old.png", "9"}}));
    const auto removes = Requests("/api/upload/removes/");
    ASSERT_EQ(removes.size(), 1u);
    EXPECT_EQ(nettest::MultipartTextFields(removes[0].Body()), (std::vector<std::pair<std::string, std::string>>{{"removes[]", "gone.png"}}));
    const auto commits = Requests("/api/upload/commit/");
    EXPECT_EQ(nettest::MultipartTextFields(commits.back().Body()),
              (std::vector<std::pair<std::string, std::string>>{
                  {"name", "Book"}, {"data_version", "3"}, {"cfile_keys[]", "old.png"}, {"revision", "1"}}));

    // A commit against a revision that moved on is refused with the service's code.
    SCloudContentInfo stale = first;
    ASSERT_EQ(UploadBegin(message, revision, stale, 0, Z(kToken), false), 1);
    EXPECT_EQ(UploadCommit(message, stale, ZTString("1"), {}, {}, Z(kToken), false), 5);
    EXPECT_EQ(U(message), "the content changed meanwhile");
}

TEST_F(CloudUpload, PostFieldsArriveWholeInTheirOrder) {
    const std::string thumb = TestFile("thumb.png");
    WriteFile(thumb, "png!");
    SCloudContentInfo description, record;
    description.name = Z("a&b=c d \xF0\x9D\x84\x9E");
    description.dataVersion = Z("v=1");
    description.subPath = Z("x/y z");
    ZTString message;
    const uint64_t fiveGiB = uint64_t(5) << 30;
    ASSERT_EQ(UploadPost(message, record, description, Z("k&1"), Z(kToken), WinPath(thumb), true, Z("sub"), false,
                         fiveGiB, false),
              1);
    EXPECT_EQ(record.size, int64_t(fiveGiB));
    EXPECT_FALSE(IsEmpty(record.resourceId));
    EXPECT_FALSE(IsEmpty(record.contentId));
    auto post = Requests("/api/upload/post").back();
    EXPECT_EQ(nettest::MultipartTextFields(post.Body()), (std::vector<std::pair<std::string, std::string>>{
                                           {"content_type", "material"},
                                           {"content_sub_type", "sub"},
                                           {"name", "a&b=c d \xF0\x9D\x84\x9E"},
                                           {"key", "k&1"},
                                           {"husk", "1"},
                                           {"data_version", "v=1"},
                                           {"sub_path", "x/y z"},
                                           {"size", "5368709120"}}));
    EXPECT_NE(post.Body().find("name=\"thumbnail\"; filename=\"thumb.png\""), std::string::npos);

    // No thumbnail file: no part, the body still goes; notHusk sends 0 and a document is "content".
    ASSERT_EQ(UploadPost(message, record, description, Z("k"), Z(kToken), WinPath(TestFile("none.png")), false,
                         Z("sub"), true, 1, false),
              1);
    post = Requests("/api/upload/post").back();
    const auto fields = nettest::MultipartTextFields(post.Body());
    EXPECT_EQ(fields[0].second, "content");
    EXPECT_EQ(fields[4].second, "0");
    EXPECT_EQ(post.Body().find("thumbnail"), std::string::npos);
    EXPECT_EQ(post.Header("X-QUIL-AUTH-TOKEN"), kToken);
    EXPECT_EQ(post.Header("X-ZEL-LANG"), "jpn");
}

TEST_F(CloudUpload, StepAddressesKeepOutsideIdsInTheirSegment) {
    server_->SetRoutes(R"({"/api/upload/*": {"responses": [{"xml": "<r errno=\"0\"/>"}]}})");
    ZTString message, address;
    ZTStringList names, values;
    UploadAdd(message, address, names, values, Z(kToken), Z("../c?x"), Z("r/1#"), Z("k"), Z("text/xml"), false);
    EXPECT_EQ(server_->Captures().back().path, "/api/upload/add/%2e%2e%2fc%3fx/r%2f1%23");
    SCloudContentInfo record;
    record.contentId = Z("c 1");
    record.resourceId = Z("r");
    UploadCommit(message, record, {}, {}, {}, {}, true);
    EXPECT_EQ(server_->Captures().back().path, "/alt/upload/commit/c%201/r");
    EXPECT_EQ(server_->Captures().back().Header("X-QUIL-AUTH-TOKEN"), "none");
}

TEST_F(CloudUpload, AddRepliesGiveTheLastAddressAndEveryHiddenInput) {
    const std::string reply =
        "<r errno=\"0\"><form action=\"https://one/\"><input type=\"hidden\" name=\"a\" value=\"1\"/>"
        "<input type=\"text\" name=\"t\" value=\"x\"/><input type=\"Hidden\" name=\"h\" value=\"y\"/></form>"
        "<other/><form action=\"https://two/\"><input type=\"hidden\" name=\"b\" value=\"2 &amp; =\"/>"
        "<p><input type=\"hidden\" name=\"deep\" value=\"z\"/></p></form></r>";
    ZTString address;
    ZTStringList names, values;
    ASSERT_EQ(ParseUploadAddReply(address, names, values, ZTData(reply.data(), int32_t(reply.size()))), 1);
    EXPECT_EQ(U(address), "https://two/");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(U(*names[0]) + "=" + U(*values[0]), "a=1");
    EXPECT_EQ(U(*names[1]) + "=" + U(*values[1]), "b=2 & =");

    const std::string noAction = "<r errno=\"0\"><form action=\"https://one/\"/><form/></r>";
    ASSERT_EQ(ParseUploadAddReply(address, names, values, ZTData(noAction.data(), int32_t(noAction.size()))), 1);
    EXPECT_EQ(U(address), "");
}

TEST_F(CloudUpload, ErrorNumbersMapPerStep) {
    struct Case {
        const char* errorNumber;
        const char* message;
        int32_t post, begin, add, removes, commit;
    };
    const Case cases[] = {
        {"2001", "m", 2, 2, 0, 2, 2},          {"2002", "m", 3, 3, 0, 3, 3},
        {"2003", "m", 5, 0, 0, 5, 5},          {"9000", "m", 9000, 9000, 9000, 9000, 9000},
        {"1000", "m", -1, -1, -1, -1, -1},     {"3001", "name required.", 4, 0, 0, 4, 4},
        {"3001", "Name required.", 0, 0, 0, 0, 0}, {"", "name required.", 4, 0, 0, 4, 4},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<r errno=\"") + c.errorNumber + "\"><message>" + c.message + "</message></r>";
        server_->SetRoutes("{\"/api/upload/*\": {\"responses\": [" + XmlAnswer(xml) + "]}}");
        SCloudContentInfo record, description;
        record.contentId = record.resourceId = Z("x");
        ZTString message = Z("before"), revision, address;
        ZTStringList names, values;
        EXPECT_EQ(UploadPost(message, record, description, {}, Z(kToken), {}, false, {}, false, 0, false), c.post) << xml;
        EXPECT_EQ(U(message), c.message);
        EXPECT_EQ(UploadBegin(message, revision, record, 0, Z(kToken), false), c.begin) << xml;
        message = Z("before");
        EXPECT_EQ(UploadAdd(message, address, names, values, Z(kToken), Z("x"), Z("x"), Z("k"), Z("t"), false), c.add)
            << xml;
        EXPECT_EQ(U(message), "before") << "the add reply's message is not read";
        EXPECT_EQ(UploadRemoves(message, {Entry("a")}, Z("x"), Z("x"), Z(kToken), false), c.removes) << xml;
        EXPECT_EQ(UploadCommit(message, record, {}, {}, {}, Z(kToken), false), c.commit) << xml;
    }
}

TEST_F(CloudUpload, FileTransfersTakeTheirAnswerAndRetryTheirOwnCodes) {
    const std::string local = TestFile("one.bin");
    WriteFile(local, "bytes");
    WriteFile(TestFile("empty.bin"), "");
    struct Case {
        std::string responses;
        int32_t result;
        uint64_t waited;
        size_t tries;
    };
    const Case cases[] = {
        {R"({"status": 204})", 1, 0, 1},
        {R"({"status": 200})", 1, 0, 1},
        {R"({"status": 403})", 403, 0, 1},
        {R"({"status": 502}, {"status": 504}, {"drop": true}, {"status": 204})", 1, 700, 4},
        {R"({"status": 503})", 503, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = "/storage/s" + std::to_string(++n);
        server_->SetRoutes("{\"" + path + "\": {\"responses\": [" + c.responses + "]}}");
        ZTString message;
        const SWaited waited;
        EXPECT_EQ(UploadFilePart(message, ZUrl(path), List({"k", "p"}), List({"v 1", "&="}), WinPath(local), 0,
                                 ContinueProgress()),
                  c.result)
            << c.responses;
        EXPECT_EQ(waited.Get(), c.waited) << c.responses;
        const auto sent = Requests(path);
        ASSERT_EQ(sent.size(), c.tries) << c.responses;
        EXPECT_FALSE(sent[0].HasHeader("X-QUIL-AUTH-TOKEN"));
        EXPECT_FALSE(sent[0].HasHeader("X-ZEL-LANG"));
        EXPECT_EQ(nettest::MultipartTextFields(sent[0].Body()), (std::vector<std::pair<std::string, std::string>>{{"k", "v 1"}, {"p", "&="}}));
    }
    // A storage answer that carries an error document refuses the file whatever its status; a document of
    // no error, or none, is the host's acknowledgement.
    const struct {
        std::string xml;
        int32_t result;
        const char* message;
    } documents[] = {
        {"<response errno=\\\"2003\\\"><message>not kept</message></response>", 0, "not kept"},
        {"<Error errno=\\\"9000\\\"><message>maintenance</message></Error>", 9000, "maintenance"},
        {"<response errno=\\\"1000\\\"/>", -1, ""},
        {"<response errno=\\\"0\\\"/>", 1, ""},
        {"<x/>", 1, ""},
    };
    for (const auto& d : documents) {
        const std::string path = "/storage/s" + std::to_string(++n);
        server_->SetRoutes("{\"" + path + "\": {\"responses\": [{\"xml\": \"" + d.xml + "\"}]}}");
        ZTString message;
        EXPECT_EQ(UploadFilePart(message, ZUrl(path), List({"k"}), List({"v"}), WinPath(local), 0, ContinueProgress()),
                  d.result)
            << d.xml;
        EXPECT_EQ(U(message), d.message) << d.xml;
        EXPECT_EQ(Requests(path).size(), 1u) << "an answer is not tried again: " << d.xml;
    }
    ZTString message;
    const size_t before = server_->Captures().size();
    EXPECT_EQ(UploadFilePart(message, ZUrl("/storage/x"), {}, {}, WinPath(TestFile("empty.bin")), 0, ContinueProgress()), 0);
    EXPECT_EQ(UploadFilePart(message, ZUrl("/storage/x"), {}, {}, WinPath(TestFile("missing.bin")), 0, ContinueProgress()), 0);
    EXPECT_EQ(UploadFilePart(message, ZUrl("/storage/x"), {}, {}, WinPath(TestFile("")), 0, ContinueProgress()), 0);
    EXPECT_EQ(server_->Captures().size(), before);
}

TEST_F(CloudUpload, ACommitAnsweredLateOr504IsNotRetried) {
    server_->SetRoutes(R"({"/api/upload/commit/c/late": {"responses": [{"xml": "<r errno=\"0\"/>"},
                              {"delay_ms": 150, "xml": "<r errno=\"0\"/>"}]},
                          "/api/upload/commit/c/busy": {"responses": [{"status": 504}]}})");
    SCloudContentInfo record;
    record.contentId = Z("c");
    record.resourceId = Z("late");
    ZTString first;
    // The connection is made first, at full time-out.
    ASSERT_EQ(UploadCommit(first, record, {}, {}, {}, Z(kToken), false), 1);
    SetHTTPTimeoutScaleForTests(10);  // 6 s: 60 ms of real time
    for (const char* resource : {"late", "busy"}) {
        record.resourceId = Z(resource);
        ZTString message;
        const SWaited waited;
        EXPECT_EQ(UploadCommit(message, record, {}, {Entry("a"), Entry("b/c"), Entry("d")}, {}, Z(kToken), false), 504);
        EXPECT_EQ(waited.Get(), 0u);
        EXPECT_EQ(Requests(std::string("/api/upload/commit/c/") + resource).size(), resource[0] == 'l' ? 2u : 1u);
    }
    EXPECT_EQ(nettest::MultipartTextFields(Requests("/api/upload/commit/c/busy")[0].Body()),
              (std::vector<std::pair<std::string, std::string>>{
                  {"name", ""}, {"data_version", ""}, {"cfile_keys[]", "a"}, {"cfile_keys[]", "b/c"}, {"cfile_keys[]", "d"}}));
}

TEST_F(CloudUpload, MimeTypesFollowTheExtensionWithItsLetterCase) {
    const std::pair<const char*, const char*> cases[] = {{"a.jpg", "image/jpeg"}, {"a.PNG", "Application/Octet-Stream"},
                                                         {"thumbnail.JPG", "Application/Octet-Stream"}, {"x.png", "image/png"},
                                                         {"dir.png\\a", "Application/Octet-Stream"},
                                                         {"d/a.xml", "text/xml"}, {"a.zip", "application/zip"},
                                                         {"a.jpeg", "Application/Octet-Stream"}, {"a", "Application/Octet-Stream"}};
    for (auto [name, type] : cases) {
        ZTString out;
        GetUploadMimeType(out, Z(name));
        EXPECT_EQ(U(out), type) << name;
    }
}

TEST_F(CloudUpload, ListsTotalsAndDeletionFollowTheCommittedContents) {
    FetchHosts();
    const SCloudContentInfo a = NewContent("A", {{"a.png", "a"}});
    const SCloudContentInfo b = NewContent("B", {{"b.png", "bb"}});
    const SCloudContentInfo c = NewContent("C", {{"c.png", "ccc"}});
    ZTString message, revision;
    int64_t total = 0;
    ASSERT_EQ(FetchStaticListInfo(message, total, revision), 1);
    EXPECT_EQ(total, 3);
    std::vector<SCloudContentInfo> all, page, named;
    EXPECT_EQ(FetchStaticContentList(message, all, revision, {}, 0, true), 1);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(FetchStaticContentList(message, page, revision, {}, 1, false), 1);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(U(page[0].name), "C");
    EXPECT_EQ(FetchStaticContentList(message, named, revision, Z("content"), 0, false), 1);
    EXPECT_EQ(named.size(), 3u);

    ZTString apiRevision;
    ASSERT_EQ(FetchContentTotals(message, total, apiRevision, Z(kToken), Z("content"), false), 1);
    EXPECT_EQ(total, 3);
    ASSERT_EQ(DeleteCloudContent(message, b.contentId, {}, Z(kToken), false), 1);
    EXPECT_EQ(DeleteCloudContent(message, b.contentId, {}, Z(kToken), false), 0);
    EXPECT_EQ(U(message), "content not found");
    ASSERT_EQ(FetchContentTotals(message, total, apiRevision, Z(kToken), {}, false), 1);
    EXPECT_EQ(total, 2);
    // The lists moved to a new revision folder; the old one is gone.
    ZTString newRevision;
    ASSERT_EQ(FetchStaticListInfo(message, total, newRevision), 1);
    EXPECT_NE(U(newRevision), U(revision));
    std::vector<SCloudContentInfo> stale;
    EXPECT_EQ(FetchStaticContentList(message, stale, revision, {}, 0, true), 404);
    std::vector<SCloudContentInfo> mine;
    ASSERT_EQ(FetchContentList(message, mine, Z(kToken), {}, {}, {}, 0, 10, 0, true, false), 1);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(U(mine[0].contentId), U(c.contentId)) << "newest first";
    EXPECT_EQ(U(mine[1].contentId), U(a.contentId));
}

// A redirect that would turn an upload step into a GET is no upload: its target hears nothing, and the
// step answers 0 whatever the target would say.
TEST_F(CloudUpload, ARedirectedStepIsNotReportedDone) {
    for (int status : {302, 303}) {
        server_->SetRoutes("{\"/api/upload/*\": {\"responses\": [{\"redirect\": \"/moved\", \"status\": " +
                           std::to_string(status) + "}]}, \"/moved\": {\"responses\": [" +
                           XmlAnswer("<r errno=\"0\"/>") + "]}}");
        SCloudContentInfo record, description;
        record.contentId = record.resourceId = Z("x");
        ZTString message, revision;
        EXPECT_EQ(UploadPost(message, record, description, {}, Z(kToken), {}, false, {}, false, 0, false), 0) << status;
        EXPECT_EQ(UploadBegin(message, revision, record, 0, Z(kToken), false), 0) << status;
        EXPECT_EQ(UploadCommit(message, record, {}, {}, {}, Z(kToken), false), 0) << status;
        EXPECT_TRUE(Requests("/moved").empty()) << status;
    }
}
